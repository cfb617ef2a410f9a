#pragma once
// Two small GL widgets of the colour chooser: a colour gradient with a
// marker dragged along it, and the hue/saturation hexagon at the current
// value with a ring dragged over it. Both report while dragging and once on
// release. While too small to lay out they draw nothing and ignore input.
#include <utility>

#include "graphics/VgwGLWidget.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

class VwArgList;

class VgwColorRamp : public VgwGLWidget {
 public:
  typedef void (*Callback)(VgwColorRamp* ramp, void* data);
  typedef std::pair<float, VtPoint> Stop;

  VgwColorRamp();
  ~VgwColorRamp();

  void create(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell);
  void create(Widget parent, const char* name, GLXContext* shareCell);
  void setStops(const VtDArray<Stop>& stops);
  void setValue(float v);
  void updateMarkerColor(float x);
  const VtPoint& markerColor() const { return markerColor_; }
  VgxContext contextCell() const;
  // Band start and length; false while the ramp is too small for a band.
  bool bandGeometry(int& start, int& length) const;
  float valueAtPixel(int x) const;
  void handleInput(XEvent* event);

  static void draw(VgwGLWidget* owner, void* data);
  static void initCallback(VgwGLWidget* owner, void* data);
  static void input(VgwGLWidget* owner, void* data, XEvent* event);

  VtDArray<Stop> stops;
  float value = 0;
  int border = 2;
  int dragging = 0;
  Callback changingCallback = nullptr;
  void* changingData = nullptr;
  Callback changedCallback = nullptr;
  void* changedData = nullptr;
  Callback clientInitCallback = nullptr;
  void* clientInitData = nullptr;

 private:
  VtPoint markerColor_;
};

class VgwHueHexagon : public VgwGLWidget {
 public:
  typedef void (*Callback)(VgwHueHexagon* hexagon, void* data);

  VgwHueHexagon() = default;
  ~VgwHueHexagon();

  void create(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell);
  void setHsv(float h, float s, float v);
  void setHue(float h);
  void setSaturation(float s);
  void setValue(float v);
  void setRgb(const VtPoint& rgb);
  VtPoint hsv() const { return VtPoint(hue, saturation, value); }
  VtPoint rgb() const;
  void manage();
  VgxContext contextCell() const;

  struct Geometry {
    int m, t, cx, cy, q, left, right, bottom, top;
  };
  // False while the hexagon is too small to draw.
  bool geometry(Geometry& g) const;
  void pickAt(int x, int y);
  void handleInput(XEvent* event);

  static void draw(VgwGLWidget* owner, void* data);
  static void initCallback(VgwGLWidget* owner, void* data);
  static void input(VgwGLWidget* owner, void* data, XEvent* event);

  Callback changingCallback = nullptr;
  void* changingData = nullptr;
  Callback changedCallback = nullptr;
  void* changedData = nullptr;
  Callback clientInitCallback = nullptr;
  void* clientInitData = nullptr;
  int dragging = 0;
  float hue = 0;
  float saturation = 0;
  float value = 0;

 private:
  void changedView();
};

// The hexagon point of a hue and saturation, and back (the value kept).
void VgHueSatToHexagon(float h, float s, float& a, float& b);
void VgHexagonToHsv(float a, float b, float v, float& h, float& s, float& outV);
