#pragma once
// The thumb wheel on Motif: a 120 x 16 ridged picture in a frame, turned by
// dragging with button 1, with an optional home button beside it. The
// ridges move through four pictures whose colours follow the frame's.
#include <X11/Intrinsic.h>

#include "widgets/VuThumbWheel.h"
#include "widgets/VwArgList.h"
#include "widgets/VwAutoRepeat.h"

// The channels of a pixel in [0, 1] through Xt's Pixel-to-Color conversion;
// a pixel that does not convert ends the program through Xt's error handler.
void GetRGBBFromPixel(Widget w, Pixel pixel, float* r, float* g, float* b);

// The built-in pictures: the four frames and the home image.
extern const char* const* const vwThumbWheelXpm[4];
extern const char* const vwThumbWheelHomeXpm[];

class VwThumbWheel : public VuThumbWheel {
 public:
  static constexpr int kMarker = 195935983;

  VwThumbWheel();
  ~VwThumbWheel();
  VwThumbWheel(const VwThumbWheel&) = delete;
  VwThumbWheel& operator=(const VwThumbWheel&) = delete;

  // The top widget (the form), unmanaged.
  Widget create(Widget parent, const char* name, const VwArgList& args = VwArgList());
  void manage();
  void unmanage();
  void setHomeVisible(bool on) override;
  void setPointerVisible(bool on) override;
  void warpPointer(int x, int y) override;
  void showFrame(int index) override;
  void setNavigationNone();

  int marker = kMarker;
  // Null until created and again once the drawing area was destroyed.
  Widget form = nullptr;
  Widget frameWidget = nullptr;
  Widget drawingArea = nullptr;
  Widget homeButton = nullptr;
  Pixmap framePixmaps[4] = {0, 0, 0, 0};
  VwLabelPixmaps homePixmaps;
  int layout = 0;  // 0 frame at the left edge, 1 centred, 2 at the right edge

 private:
  void makeFramePixmaps();
  void freePixmaps();
  static void destroyed(Widget, XtPointer, XtPointer);
  static void input(Widget, XtPointer, XtPointer);
  static void motion(Widget, XtPointer, XEvent*, Boolean*);
  static void home(Widget, XtPointer, XtPointer);
  Display* display_ = nullptr;
};
