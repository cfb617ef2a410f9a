/*
 * Implements two colour pickers on top of the GL widget class: a gradient band with a triangular
 * marker, and a hexagon of hue and saturation with a ring. An X event reaches a static input
 * function, which finds its object in the client data and passes the event to followDrag; the pick
 * stores new state, asks for a redraw and leaves the client callbacks to followDrag. Drawing later
 * reads that stored state. Each widget uses one layout function for both picking and drawing, so
 * pointer and mark agree.
 */
#include "graphics/VgwColorRamp.h"

#include <Xm/Xm.h>

#include <cmath>

#include "graphics/VgGL.h"
#include "toolkit/VtColor.h"
#include "widgets/VwArgList.h"

namespace {

void rgbColour(float r, float g, float b) { glColor3f(r, g, b); }
void byteColour(int r, int g, int b) { glColor3ub(GLubyte(r), GLubyte(g), GLubyte(b)); }
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The drag both pickers share: a first-button press picks at the pointer and
// starts it, motion picks and reports the change in progress, the release
// ends it and reports the change.
template <class Widget, class Pick>
void followDrag(Widget& w, XEvent* e, Pick pick) {
  // Picking comes before the callback so that the client reads the new value. The release does not
  // pick: it reports what the last press or motion left. Other buttons neither start nor end a
  // drag.
  switch (e->type) {
    case ButtonPress:
      if (e->xbutton.button != Button1) return;
      pick(e->xbutton.x, e->xbutton.y);
      w.dragging = 1;
      return;
    case MotionNotify:
      if (w.dragging != 1) return;
      pick(e->xmotion.x, e->xmotion.y);
      if (w.changingCallback) w.changingCallback(&w, w.changingData);
      return;
    case ButtonRelease:
      if (e->xbutton.button != Button1 || !w.dragging) return;
      w.dragging = 0;
      if (w.changedCallback) w.changedCallback(&w, w.changedData);
      return;
    default:
      return;
  }
}

}  // namespace

// ---- Ramp ----

VgwColorRamp::VgwColorRamp() {
  stops.append(Stop(1.0f, VtPoint(1, 1, 1)));
  stops.append(Stop(0.0f, VtPoint(0, 0, 0)));
  normal.setDrawCallback(draw, this);
  normal.setInitCallback(initCallback, this);
  setInputCallback(input);
  setClientData(this);
}

VgwColorRamp::~VgwColorRamp() {
  changingCallback = changedCallback = clientInitCallback = nullptr;
  stops.clear();
}

void VgwColorRamp::create(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell) {
  normal.backgroundColor = 0x808080;
  VgwGLWidget::create(parent, name, args, shareCell);
}

void VgwColorRamp::create(Widget parent, const char* name, GLXContext* shareCell) {
  create(parent, name, VwArgList(), shareCell);
}

void VgwColorRamp::setStops(const VtDArray<Stop>& s) { stops = s; }

void VgwColorRamp::setValue(float v) {
  value = v;
  if (widget()) updateMarkerColor(v);
}

// Blends the colours of the neighbouring stops that enclose x. Between black at 0 and white at 1,
// x = 0.25 gives f = 0.25, a quarter of white. If no pair encloses x, the old colour stays.
void VgwColorRamp::updateMarkerColor(float x) {
  for (int i = 0; i + 1 < stops.count(); ++i) {
    const Stop& a = stops[i];
    const Stop& b = stops[i + 1];
    if (a.first <= x && x <= b.first) {
      // Two stops may share a position to make a hard edge; the test keeps their zero distance out
      // of the division.
      const float f = b.first > a.first ? (x - a.first) / (b.first - a.first) : 0;
      markerColor_ = a.second + (b.second - a.second) * f;
    }
  }
  if (widget() && XtIsRealized(widget()) && isManaged()) normal.requestRedraw();
}

// Returns a borrowed handle: with created cleared, the copy does not claim the context, which
// stays with the normal window.
VgxContext VgwColorRamp::contextCell() const {
  VgxContext c;
  c.context = const_cast<VgwColorRamp*>(this)->normal.contextCell()->context;
  c.created = false;
  return c;
}

// With border 2 and width 200, start is 9 and length 181, so values 0 to 1 span pixels 9 to 190.
// Both outputs are set even when the result is false.
bool VgwColorRamp::bandGeometry(int& start, int& length) const {
  start = border + 7;
  length = normal.width - 2 * border - 15;
  return length > 0;
}

// Inverts the marker placement in draw. Pixels beyond either end clamp to 0 or 1, so a drag may
// leave the band; without a band the current value comes back and nothing is divided.
float VgwColorRamp::valueAtPixel(int x) const {
  int start, length;
  if (!bandGeometry(start, length)) return value;
  return clamp01(float(x - start) / float(length));
}

void VgwColorRamp::handleInput(XEvent* e) {
  int start, length;
  if (!bandGeometry(start, length)) return;
  followDrag(*this, e, [this](int x, int) {
    value = valueAtPixel(x);
    updateMarkerColor(value);
  });
}

void VgwColorRamp::input(VgwGLWidget*, void* data, XEvent* e) {
  static_cast<VgwColorRamp*>(data)->handleInput(e);
}

void VgwColorRamp::initCallback(VgwGLWidget*, void* data) {
  VgwColorRamp* r = static_cast<VgwColorRamp*>(data);
  glShadeModel(GL_SMOOTH);
  if (r->clientInitCallback) r->clientInitCallback(r, r->clientInitData);
}

void VgwColorRamp::draw(VgwGLWidget*, void* data) {
  VgwColorRamp* r = static_cast<VgwColorRamp*>(data);
  int start, L;
  if (!r->bandGeometry(start, L)) return;
  const float W = float(r->normal.width), H = float(r->normal.height), B = float(r->border);
  const int savedWidth = VgGetLineWidth();
  VgLineWidth(1);
  glDisable(GL_LIGHTING);
  byteColour(0, 0, 0);
  glBegin(GL_LINE_LOOP);
  glVertex2f(B + 6, H - B - 2);
  glVertex2f(B + 6, B + 1);
  glVertex2f(W - B - 7, B + 1);
  glVertex2f(W - B - 7, H - B - 2);
  glEnd();
  glShadeModel(GL_SMOOTH);
  for (int i = 0; i + 1 < r->stops.count(); ++i) {
    const Stop& a = r->stops[i];
    const Stop& b = r->stops[i + 1];
    // The extra half pixel at both ends makes neighbouring segments overlap by one pixel, so no
    // gap shows at a shared stop. A stop drawn at 99.5 ends one segment at 100 and starts the next
    // at 99.
    const float x0 = a.first * L + B + 7 - 0.5f, x1 = b.first * L + B + 7 + 0.5f;
    glBegin(GL_POLYGON);
    rgbColour(a.second.x, a.second.y, a.second.z);
    glVertex2f(x0, H - B - 2.5f);
    glVertex2f(x0, B + 1.5f);
    rgbColour(b.second.x, b.second.y, b.second.z);
    glVertex2f(x1, B + 1.5f);
    glVertex2f(x1, H - B - 2.5f);
    glEnd();
  }
  // The tip t falls on a whole pixel. For value 0.5, length 181 and border 2, floor(90.5 + 9.5) is
  // 100, so m is 93.5, rr is 106.5 and t is 100.
  const float m = std::floor(r->value * L + B + 7 + 0.5f) - 6.5f;
  const float rr = m + 13, t = m + 6.5f, e = B + 1, o = float(int(H) / 2 + 2), d = o - e, u = B;
  if (d > 0) {
    // These place a smaller triangle inside the marker, inset by the border width, to leave room
    // for the bevel faces. The test on d guards the divisions when the widget is very low.
    const float k = u * 6.5f / d, v = m + u + k, q = rr - u - k, w = e + u, A = o - u * d / 6.5f;
    auto poly = [](std::initializer_list<std::pair<float, float>> pts) {
      glBegin(GL_POLYGON);
      for (const auto& p : pts) glVertex2f(p.first, p.second);
      glEnd();
    };
    byteColour(0, 0, 0);
    poly({{m - 1 - 6.5f / d, e - 1}, {rr + 1 + 6.5f / d, e - 1}, {t, o + d / 6.5f}});
    byteColour(240, 240, 240);
    poly({{m, e}, {v, w}, {t, A}, {t, o}});
    byteColour(64, 64, 64);
    poly({{m, e}, {rr, e}, {q, w}, {v, w}});
    poly({{q, w}, {rr, e}, {t, o}, {t, A}});
    byteColour(192, 192, 192);
    poly({{v, w}, {q, w}, {t, A}});
  }
  for (int i = 0; i < r->border; ++i) {
    const float fi = float(i);
    byteColour(15, 15, 15);
    glBegin(GL_LINE_STRIP);
    glVertex2f(fi, fi);
    glVertex2f(fi, H - 1 - fi);
    glVertex2f(W - 1 - fi + 0.5f, H - 1 - fi + 0.5f);
    glEnd();
    byteColour(240, 240, 240);
    glBegin(GL_LINE_STRIP);
    glVertex2f(W - 1 - fi + 0.5f, H - 1 - fi + 0.5f);
    glVertex2f(W - 1 - fi, fi);
    glVertex2f(fi, fi);
    glEnd();
  }
  VgLineWidth(savedWidth);
}

// ---- Hexagon ----

void VgHueSatToHexagon(float h, float s, float& a, float& b) {
  // Brightness is fixed at 1 because the plane holds just hue and saturation. Red (1, 0, 0) lands
  // at (1, 0), green at (-0.5, 1), blue at (-0.5, -1) and white at the centre.
  const float hsv[3] = {h, s, 1};
  float rgb[3];
  VtHSVToRGB(rgb, hsv);
  a = (2 * rgb[0] - rgb[1] - rgb[2]) * 0.5f;
  b = rgb[1] - rgb[2];
}

void VgHexagonToHsv(float a, float b, float v, float& h, float& s, float& outV) {
  // A point outside the hexagon is pulled straight towards the centre until it meets the edge,
  // which keeps its hue. In each test f exceeds 1 when the point is beyond that edge. For (1, 1)
  // the fourth test gives f = 1.5, and the point becomes (0.667, 0.667).
  if (b < -1 || b > 1) {
    const float f = std::fabs(b);
    a /= f;
    b /= f;
  }
  if (a + 1 - 0.5f * b < 0) {
    const float f = 0.5f * b - a;
    a /= f;
    b /= f;
  }
  if (a + 1 + 0.5f * b < 0) {
    const float f = -(0.5f * b + a);
    a /= f;
    b /= f;
  }
  if (-0.5f * b - (a - 1) < 0) {
    const float f = 0.5f * b + a;
    a /= f;
    b /= f;
  }
  if (0.5f * b - (a - 1) < 0) {
    const float f = a - 0.5f * b;
    a /= f;
    b /= f;
  }
  // Here d is red minus green, e red minus blue and b green minus blue. Their signs show which
  // channel is largest; that one is set to 1 and the others follow. The point (0.667, 0.667) gives
  // d = 0.333 and e = 1, hence (1, 0.667, 0).
  const float d = (2 * a - b) / 2, e = (2 * a + b) / 2;
  float rgb[3];
  if (d >= 0 && e >= 0) {
    rgb[0] = 1;
    rgb[1] = 1 - d;
    rgb[2] = 1 - e;
  } else if (d < 0 && b >= 0) {
    rgb[0] = d + 1;
    rgb[1] = 1;
    rgb[2] = 1 - b;
  } else {
    rgb[0] = e + 1;
    rgb[1] = b + 1;
    rgb[2] = 1;
  }
  for (float& c : rgb) c = clamp01(c);
  float hsv[3];
  VtRGBToHSV(hsv, rgb);
  h = hsv[0];
  s = hsv[1];
  outV = v;
}

VgwHueHexagon::~VgwHueHexagon() { changingCallback = changedCallback = clientInitCallback = nullptr; }

void VgwHueHexagon::create(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell) {
  normal.setDrawCallback(draw, this);
  normal.setInitCallback(initCallback, this);
  setInputCallback(input);
  setClientData(this);
  VgwGLWidget::create(parent, name, args, shareCell);
  VgwGLWidget::manage();
  // The surroundings of the hexagon take the parent's background. A pixel is no colour by itself,
  // so the colormap translates it into 16-bit channels, hence the division by 65535.
  Pixel background = 0;
  Colormap map = 0;
  XtVaGetValues(parent, XmNbackground, &background, XmNcolormap, &map, nullptr);
  XColor c;
  c.pixel = background;
  if (map && XQueryColor(XtDisplay(parent), map, &c))
    normal.backgroundColor = VtPackColor(c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f);
}

void VgwHueHexagon::changedView() {
  if (widget() && XtIsRealized(widget()) && isManaged()) normal.requestRedraw();
}

void VgwHueHexagon::setHsv(float h, float s, float v) {
  hue = h;
  saturation = s;
  value = v;
  changedView();
}
void VgwHueHexagon::setHue(float h) {
  hue = h;
  changedView();
}
void VgwHueHexagon::setSaturation(float s) {
  saturation = s;
  changedView();
}
void VgwHueHexagon::setValue(float v) {
  value = v;
  changedView();
}

void VgwHueHexagon::setRgb(const VtPoint& rgb) {
  const float c[3] = {rgb.x, rgb.y, rgb.z};
  float hsv[3];
  VtRGBToHSV(hsv, c);
  setHsv(hsv[0], hsv[1], hsv[2]);
}

VtPoint VgwHueHexagon::rgb() const {
  const float hsv[3] = {hue, saturation, value};
  float out[3];
  VtHSVToRGB(out, hsv);
  return VtPoint(out[0], out[1], out[2]);
}

void VgwHueHexagon::manage() {
  if (widget()) VgwGLWidget::manage();
}

VgxContext VgwHueHexagon::contextCell() const {
  VgxContext c;
  c.context = const_cast<VgwHueHexagon*>(this)->normal.contextCell()->context;
  c.created = false;
  return c;
}

// Fits the largest hexagon of fixed proportions that leaves 10 pixels spare each way. In 210 by
// 100 the height decides: m = int(90 / 0.8944272) = 100 and t = 89. The final test also protects
// pickAt, which divides by m - 1 and t - 1.
bool VgwHueHexagon::geometry(Geometry& g) const {
  const int W = normal.width, H = normal.height;
  g.m = W - 10;
  if (g.m > (H - 10) / 0.8944272) g.m = int((H - 10) / 0.8944272);
  g.t = int(0.8944272 * g.m);
  g.cx = W / 2;
  g.cy = H / 2;
  g.q = g.m / 4;
  g.left = (W - g.m) / 2;
  g.right = g.m + g.left - 1;
  g.bottom = (H - g.t) / 2;
  g.top = g.t + g.bottom - 1;
  return g.m - 1 > 0 && g.t - 1 > 0;
}

void VgwHueHexagon::pickAt(int x, int y) {
  Geometry g;
  if (!geometry(g)) return;
  const float a = float(x - g.left) / float(g.m - 1) * 2 - 1;
  // X counts y downwards and the drawing counts it upwards, hence the flip. Results beyond -1 to 1
  // are fine, as VgHexagonToHsv pulls them in.
  const float b = float(normal.height - y - g.bottom) / float(g.t - 1) * 2 - 1;
  float v;
  VgHexagonToHsv(a, b, value, hue, saturation, v);
  changedView();
}

void VgwHueHexagon::handleInput(XEvent* e) {
  Geometry g;
  if (!geometry(g)) return;
  followDrag(*this, e, [this](int x, int y) { pickAt(x, y); });
}

void VgwHueHexagon::input(VgwGLWidget*, void* data, XEvent* e) {
  static_cast<VgwHueHexagon*>(data)->handleInput(e);
}

void VgwHueHexagon::initCallback(VgwGLWidget*, void* data) {
  VgwHueHexagon* h = static_cast<VgwHueHexagon*>(data);
  if (h->clientInitCallback) h->clientInitCallback(h, h->clientInitData);
}

void VgwHueHexagon::draw(VgwGLWidget*, void* data) {
  VgwHueHexagon* h = static_cast<VgwHueHexagon*>(data);
  Geometry g;
  if (!h->geometry(g)) return;
  const float v = h->value;
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glBegin(GL_TRIANGLE_FAN);
  rgbColour(v, v, v);
  glVertex2f(float(g.cx), float(g.cy));
  // The six pure hues at the current value, with the first repeated to close the fan. The outline
  // takes six, since GL_LINE_LOOP closes itself.
  const struct {
    float x, y, r, gg, b;
  } corners[7] = {
      {float(g.left + g.q), float(g.bottom), 0, 0, v}, {float(g.right - g.q), float(g.bottom), v, 0, v},
      {float(g.right), float(g.cy), v, 0, 0},          {float(g.right - g.q), float(g.top), v, v, 0},
      {float(g.left + g.q), float(g.top), 0, v, 0},    {float(g.left), float(g.cy), 0, v, v},
      {float(g.left + g.q), float(g.bottom), 0, 0, v}};
  for (const auto& c : corners) {
    rgbColour(c.r, c.gg, c.b);
    glVertex2f(c.x, c.y);
  }
  glEnd();
  const int savedWidth = VgGetLineWidth();
  VgLineWidth(1);
  byteColour(255, 255, 255);
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 6; ++i) glVertex2f(corners[i].x, corners[i].y);
  glEnd();
  float a, b;
  // Runs the mapping of pickAt backwards, so the ring lands where the pointer picked, apart from
  // rounding.
  VgHueSatToHexagon(h->hue, h->saturation, a, b);
  if (v < 0.5f)
    byteColour(255, 255, 255);
  else
    byteColour(0, 0, 0);
  VgDrawCircle(std::floor((a + 1) * 0.5f * (g.m - 1) + g.left + 0.5f),
               std::floor((b + 1) * 0.5f * (g.t - 1) + g.bottom + 0.5f), 3);
  VgLineWidth(savedWidth);
}
