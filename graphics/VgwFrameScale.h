/*
 * Joins three parts: the scale's base class, which holds the frame logic, an event handler that
 * sorts pointer input into gestures, and a GL widget that supplies window and events. An event
 * goes from the widget to handleEvent, and the overrides turn the resulting gesture into a call on
 * the scale.
 */
#pragma once
// The frame scale on the screen: drawn in a GL widget, its pointer input
// turned into picks, pans and zooms.
#include "graphics/VgFrameScale.h"
#include "graphics/VgwGLWidget.h"
#include "widgets/VwInputEventHandler.h"

class VwArgList;

class VgwFrameScale : public VgFrameScale, public VwInputEventHandler {
 public:
  VgwFrameScale() = default;
  ~VgwFrameScale() override = default;

  void redraw() override { requestRedraw(); }
  // Realized here means that GL is initialised, which comes later than the creation of the widget.
  bool isRealized() override { return glWidget.normal.glInitialised; }
  void setBackgroundColor(int packed) override { glWidget.normal.backgroundColor = packed; }
  void getSize(int* width, int* height) const override;
  void updateProjection() override;
  void requestRedraw() override;

  Display* display() override;
  ::Window window() override;
  XtAppContext appContext() override;
  // Press and drag make the same call, so a plain click works like a drag of no length.
  void button1Press(int x, int) override { pickFrame(x); }
  void button1Drag(int x, int, int, int) override { pickFrame(x); }
  void ctrlButton1Press(int x, int) override { pickFirstMark(x); }
  void ctrlButton1Drag(int x, int, int, int) override { pickFirstMark(x); }
  void ctrlButton3Press(int x, int) override { pickLastMark(x); }
  void ctrlButton3Drag(int x, int, int, int) override { pickLastMark(x); }
  void altButton2Begin(int x, int) override { beginPan(x); }
  void altButton2Drag(int x, int, int, int) override { pan(x); }
  void altButton2End(int, int) override { endPan(); }
  void altButtons12Begin(int x, int) override { beginZoom(x); }
  void altButtons12Drag(int x, int, int, int) override { zoom(x); }
  void altButtons12End(int, int) override { endZoom(); }

  void create(Widget parent, const char* name, const VwArgList& args);
  static void drawCallback(VgwGLWidget* owner, void* data);
  static void projectionCallback(VgDrawingArea* area, void* data);
  static void inputCallback(VgwGLWidget* owner, void* data, XEvent* event);

  // create gives this widget raw pointers to the enclosing object, which must therefore not move
  // while the widget lives.
  VgwGLWidget glWidget;
};
