#pragma once
// The range bar under the frame scale: a bevelled thumb over the viewed part
// of the full frame range, a grip at each end, dark end caps; dragged,
// paged, moved with the arrow keys or set exactly in "Edit Viewed Range".
#include "graphics/VguRangeBar.h"
#include "graphics/VgwGLWidget.h"
#include "widgets/VwDialog.h"
#include "widgets/VwInputEventHandler.h"

class VwArgList;

class RBRangeDialog : public VwDialog<RBRangeDialog> {
 public:
  RBRangeDialog();
  void createContents(Widget parent) override;
  void setValues(int minTotal, int minViewed, int maxViewed, int maxTotal);
  // An integer in 1 .. 2147483647, or the field's old value back.
  bool readField(Widget field, const char* name, int old, int& value);
  void minViewedChanged();
  void maxViewedChanged();
  void maxTotalChanged();

  Widget minViewedText = nullptr;
  Widget maxViewedText = nullptr;
  Widget maxTotalText = nullptr;
  bool showMaxTotal = false;
  int minTotal = 0;
  int minViewed = 0;
  int maxViewed = 0;
  int maxTotal = 0;
  void (*changeCallback)(void* clientData) = nullptr;
};

class VgwRangeBar : public VguRangeBar, public VwInputEventHandler {
 public:
  typedef void (*BarCallback)(VgwRangeBar* bar, void* clientData);
  typedef void (*PopupCallback)(VgwRangeBar* bar, Widget menu, void* clientData);

  VgwRangeBar();
  ~VgwRangeBar() override;

  void setViewedRange(int viewFirst, int viewLast, bool notify) override;
  void setRange(int first, int viewFirst, int viewLast, int last, bool notify) override;
  void setLocked(bool locked) override;
  void viewAll() override;
  void redraw() override;

  Display* display() override;
  ::Window window() override;
  XtAppContext appContext() override;
  void button1Press(int x, int y) override { pressed(x, y); }
  void button1Drag(int x, int y, int, int) override { dragged(x, y); }
  void button1End(int x, int y) override { released(x, y); }
  void button3Press(int x, int y) override { postPopup(x, y); }
  void keyPress(KeySym key) override { keyPressed(key); }
  void ctrlKeyPress(KeySym key) override { controlKeyPressed(key); }

  virtual void pressed(int x, int y);
  virtual void released(int x, int y);
  virtual void dragged(int x, int y);
  virtual void postPopup(int x, int y);
  virtual void keyPressed(KeySym key);
  virtual void controlKeyPressed(KeySym key);

  void setFullRange(int first, int last, bool notify);
  void lockChanged();
  void notifyViewedRange();
  void enableMaxTotal() { rangeDialog->showMaxTotal = true; }
  int length() const;
  void lengthAndThickness(int& length, int& thickness) const;
  void create(Widget parent, const char* name, const VwArgList& args);
  void editRange();
  static void dialogChanged(void* bar);
  static void draw(VgwGLWidget* owner, void* data);

  // False while the bar cannot place a thumb: under 36 pixels, not yet
  // sized, or without a full range.
  bool hasGeometry() const;
  void thumbGeometry(int& firstHandleStart, int& thumbStart, int& thumbEnd, int& lastHandleEnd) const;
  int frameOffsetAtPixel(int p) const;
  void pageBy(int delta);
  void moveFirst(int d);
  void moveRange(int d);
  void moveLast(int d);

  RBRangeDialog* rangeDialog;
  Widget form = nullptr;
  VgwGLWidget glWidget;
  Widget popupMenu = nullptr;
  Widget viewAllButton = nullptr;
  Widget editButton = nullptr;
  Widget lockedToggle = nullptr;
  int vertical = 0;
  bool showLabels = true;
  int capWidth = 18;
  int dragStart = 0;
  int dragFirst = 0;
  int dragLast = 0;
  int dragMode = 0;
  int backgroundColor = 0x4F4F4F;
  int capColor = 0x3F3F3F;
  int labelColor = 0;
  int faceColor = 0xF0F0F0;
  int lightColor = 0xFFFFFF;
  int darkColor = 0xCFCFCF;
  BarCallback viewedRangeCallback = nullptr;
  BarCallback lockCallback = nullptr;
  PopupCallback popupCallback = nullptr;
  void* clientData = nullptr;

 private:
  int along(int x, int y) const;
  void shiftBy(int delta);
  void changed();
};

// A bevelled box in pixel coordinates (x and y exchanged when swap).
void VgBevelBox(float x0, float y0, float x1, float y1, int face, int topLeft, float w, int bottomRight, bool swap);
