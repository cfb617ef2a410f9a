#pragma once
// The value model and drag logic of a thumb wheel, without Motif: turning
// with button 1 changes an integer value within a range mapped onto a
// limited angle, or without limit; the pointer is put back after every move.
struct VwThumbWheelCallbackData {
  int reason;  // 0 value settled, 1 pressed, 2 dragged, 3 released
  bool shift, control, alt;
  int value;
  int delta;
};

class VuThumbWheel {
 public:
  typedef void (*Callback)(VuThumbWheel* wheel, void* clientData, VwThumbWheelCallbackData* data);

  virtual void setHomeVisible(bool on) = 0;
  virtual void setPointerVisible(bool on) = 0;
  virtual void warpPointer(int x, int y) = 0;
  virtual void showFrame(int index) = 0;

  // Limited: maximum differs from minimum and the angle gives a travel of at
  // least one pixel each way (below 4 degrees the wheel counts as
  // unlimited, instead of dividing by zero).
  bool isLimited() const;
  int valueToPosition(int value) const;
  int positionToValue(int position) const;
  static int frameOf(int position);
  void buttonPressed(int x, int y);
  void pointerMoved(bool button1, bool shift, bool control, bool alt, int x, int y);
  void buttonReleased();
  void goHome();

  bool showHome = true;
  int homeValue = 50;
  int maximum = 100;
  int minimum = 0;
  int unitsPerTurn = 300;
  int angleRange = 150;
  int position = 0;
  int startPosition = 0;
  bool dragging = false;
  bool pressed = false;
  int pressX = 0;
  int lastX = 0, lastY = 0;
  short frame = 0;
  Callback pressCallback = nullptr, dragCallback = nullptr, releaseCallback = nullptr,
           valueCallback = nullptr;
  void* pressData = nullptr;
  void* dragData = nullptr;
  void* releaseData = nullptr;
  void* valueData = nullptr;
  // The process-wide pointer switch (on) and its suppression (off).
  static bool pointerSwitch;
  static bool suppressPointerSwitch;

 protected:
  ~VuThumbWheel() = default;

 private:
  void bounds(int* lo, int* hi) const;
  bool pointerSwitchOn() const { return pointerSwitch && !suppressPointerSwitch; }
  void call(Callback c, void* data, int reason, int value, int delta = 0, bool shift = false,
            bool control = false, bool alt = false);
};
