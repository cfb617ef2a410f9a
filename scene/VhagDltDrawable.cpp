/*
 * Turns a camera calibration into cached geometry and draws it with OpenGL. setCalibration fills
 * the footprint corners, the palette with its materials, and the common volume from a calibration
 * set to one frame, then loads the same frame's coefficients into dlt. draw only reads these
 * results, so a change of groundHeight shows fully only after another setCalibration. The free
 * functions supply the ray and frustum geometry for that step, and those at the end read the
 * finished drawable to give corners, positions and points triangulated from two cameras.
 */
#include "scene/VhagDltDrawable.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "animation/VagMaterial.h"
#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "graphics/VgGL.h"
#include "graphics/VgRotHandle.h"
#include "model/VaMaterial.h"
#include "scene/VagModelMaterials.h"
#include "toolkit/math/VtClip.h"
#include "toolkit/math/VtGeometry.h"

namespace {

VtPoint toPoint(const VhDlt_t::Double3& d) { return VtPoint(float(d.x), float(d.y), float(d.z)); }

// The camera colours as (red, green, blue) bytes.
const unsigned char kCameraColors[VhagDltDrawable::kColorCount][3] = {
    {0, 66, 159},   {86, 108, 127},  {172, 190, 74}, {206, 121, 73},
    {112, 71, 190}, {143, 114, 160}, {79, 230, 250}, {74, 178, 98},
};

// Entry i of a palette of n colours, the last one left out as the table
// has always done; -1 for an empty palette.
int paletteIndex(int64_t i, int n) {
  if (n <= 0) return -1;
  // With 8 colours, index 6 gives 6, 7 gives 0 and 8 gives 1. A single colour is handled apart
  // because the remainder by 0 is undefined.
  return n > 1 ? int(i % (n - 1)) : 0;
}

// The tolerance absorbs the rounding left when VhagGroundPoint computes a corner from its ray.
bool onGround(const VtPoint& p, float height) { return std::fabs(p.y - height) <= 0.0001f; }

VtPoint unit(const VtPoint& v) {
  const float length = v.length();
  return v / length;
}

// Passes the address of x as an array of three floats, so VtPoint must keep x, y and z next to
// each other.
void vertex(const VtPoint& p) { VgVertex3fv(&p.x); }

}  // namespace

VtGlobImageRegion VhagImageRegion(const VhCalibrationData::ExtraParameters& parameters) {
  if (parameters.imageRegion.isNull()) return VtGlobImageRegion(0, 512, 0, 512);
  return parameters.imageRegion;
}

VtPoint VhagGroundPoint(const VhCalibration& calibration, int c, float x, float y, float height) {
  VtPoint o, d;
  calibration.imagePointRay(o, d, c, x, y);
  // From a height of 3 with d.y = -0.5, the ground at 0 is met at t = 6; a rising ray gives a
  // negative t.
  float t = (height - o.y) / d.y;
  // A level ray gives no finite meeting point: it never reaches the ground
  // either.
  if (t < 0 || !std::isfinite(t)) t = VhagDltDrawable::kFarDistance;
  return o + t * d;
}

VtPoint VhagFarPoint(const VhCalibration& calibration, int c, float x, float y) {
  VtPoint o, d;
  calibration.imagePointRay(o, d, c, x, y);
  return o + unit(d) * VhagDltDrawable::kFarDistance;
}

void VhagCameraFrustum(const VhCalibration& calibration, int c, VtDArray<VtDArray<VtPoint>>& out) {
  const VtGlobImageRegion r = VhagImageRegion(calibration.extraParameters(c));
  const float x0 = r.left_edge_x, x1 = r.right_edge_x, y0 = r.top_edge_y, y1 = r.bottom_edge_y;
  const VtPoint p = calibration.position(c);
  const VtPoint f00 = VhagFarPoint(calibration, c, x0, y0), f01 = VhagFarPoint(calibration, c, x0, y1);
  const VtPoint f11 = VhagFarPoint(calibration, c, x1, y1), f10 = VhagFarPoint(calibration, c, x1, y0);
  // The apex triangles leave their fourth slot unused. All five faces run round the pyramid in the
  // same sense, each shared edge being walked in opposite directions by its two faces;
  // computeVolume depends on this to find the inner side from the normal.
  const VtPoint faces[5][4] = {
      {p, f11, f10}, {p, f10, f00}, {p, f00, f01}, {p, f01, f11}, {f00, f10, f11, f01},
  };
  out.resize(5);
  for (int i = 0; i < 5; ++i) {
    const int n = i < 4 ? 3 : 4;
    out[i].resize(n);
    for (int k = 0; k < n; ++k) out[i][k] = faces[i][k];
  }
}

void VhagDrawTriangle(const VtPoint& p, const VtPoint& u, const VtPoint& w) {
  const VtPoint n = VtCross(w - u, p - u);
  const float length = n.length();
  // Written as a negated comparison so that a NaN length is rejected along with zero.
  if (!(length > 0) || !std::isfinite(length)) return;
  const VtPoint normal = n / length;
  VgBeginPolygon();
  VgNormal3fv(&normal.x);
  vertex(p);
  vertex(u);
  vertex(w);
  VgEndPolygon();
}

void VhagDrawSegment(const VtPoint& a, const VtPoint& b) {
  VgBeginLineStrip();
  vertex(a);
  vertex(b);
  VgEndLineStrip();
}

namespace {

// From a ground corner g towards a corner o off the ground: where the line
// from g's far point to o crosses the ground.
VtPoint groundCut(const VtPoint& g, const VtPoint& o, const VtPoint& position, float farDistance,
                  float height) {
  const VtPoint far = position + unit(g - position) * farDistance;
  // The two corner rays span a plane that holds far and o, so the cut lies where that plane meets
  // the ground, on the same line as g. With the ground at 0, far.y = -100 and o.y = 300, t is 100
  // / 400 = 0.25.
  float t = (height - far.y) / (o.y - far.y);
  // Equal heights give no cut point; like a cut behind, it is left at -1.
  if (t < 0 || !std::isfinite(t)) t = -1;
  return far + t * (o - far);
}

}  // namespace

void VhagDrawFootprintEdge(const VtPoint& a, const VtPoint& b, const VtPoint& position, float farDistance,
                           float groundHeight) {
  // An edge with neither corner on the ground draws nothing; with one there, the segment runs from
  // it to the cut.
  const bool aDown = onGround(a, groundHeight), bDown = onGround(b, groundHeight);
  if (aDown && bDown)
    VhagDrawSegment(a, b);
  else if (aDown)
    VhagDrawSegment(a, groundCut(a, b, position, farDistance, groundHeight));
  else if (bDown)
    VhagDrawSegment(groundCut(b, a, position, farDistance, groundHeight), b);
}

VhagDltDrawable::~VhagDltDrawable() { deleteMaterials(); }

// The drawable owns its materials. Emptying the array keeps a later call, or the destructor, from
// deleting them twice.
void VhagDltDrawable::deleteMaterials() {
  for (int i = 0; i < materials.count(); ++i) delete materials[i];
  materials.resize(0);
}

// The range test comes first, so camera number 0, passed as index -1, is simply not calibrated.
bool VhagDltDrawable::isCalibrated(int camera) const {
  if (camera < 0 || camera >= dlt.cameraCount()) return false;
  return dlt.isCameraValid(camera);
}

void VhagDltDrawable::setCalibration(const VhCalibrationData& data, int frame) {
  static const VhCalibrationData kNoCameras;
  // Incomplete data is replaced by an empty set, so the steps below clear the former cameras
  // instead of keeping them.
  const VhCalibrationData& source = data.isComplete() ? data : kNoCameras;
  const int n = source.cameraCount();
  dlt.setCameraCount(n);
  const int old = extents.count();
  extents.resize(n);
  // Only added cameras get fresh corners; those kept from before are overwritten below if valid.
  for (int c = old; c < n; ++c) extents[c] = Extents(4);

  VhCalibration calibration(source);
  calibration.setFrame(frame);
  computeFromCalibration(calibration);

  dlt.setFromCalibrationData(source);
  VtArray<float> coefficients;
  for (int c = 0; c < n; ++c) {
    source.frameCoefficients(coefficients, c, frame);
    // A frame with too few coefficients is filled up with zeros, so no value of the former
    // calibration remains.
    for (int k = 0; k < VhDlt_t::kCoefficientCount; ++k)
      dlt.setCoefficient(c, k, k < coefficients.count() ? coefficients[k] : 0.0f);
  }
  // Must follow the loop, so that the matrices are derived from this frame's coefficients.
  dlt.computeCameraMatrices();
}

void VhagDltDrawable::computeFromCalibration(const VhCalibration& calibration) {
  for (int c = 0; c < calibration.cameraCount() && c < extents.count(); ++c) {
    // An invalid camera's corners are left as they were; draw and VhagCameraCorners ask
    // isCalibrated before using them.
    if (!calibration.isCameraValid(c)) continue;
    const VtGlobImageRegion r = VhagImageRegion(calibration.extraParameters(c));
    const float x0 = r.left_edge_x, x1 = r.right_edge_x, y0 = r.top_edge_y, y1 = r.bottom_edge_y;
    Extents& e = extents[c];
    e.resize(4);
    // The corners go round the image, left top, left bottom, right bottom, right top, so that
    // drawRays can join neighbours into an outline.
    e[0] = VhagGroundPoint(calibration, c, x0, y0, groundHeight);
    e[1] = VhagGroundPoint(calibration, c, x0, y1, groundHeight);
    e[2] = VhagGroundPoint(calibration, c, x1, y1, groundHeight);
    e[3] = VhagGroundPoint(calibration, c, x1, y0, groundHeight);
  }
  // Has to come before the new pointers are stored, or the old materials would leak.
  deleteMaterials();
  colors.resize(kColorCount);
  materials.resize(kColorCount);
  for (int i = 0; i < kColorCount; ++i) {
    // Red is in the lowest byte: (0, 66, 159) becomes 0x9F4200.
    colors[i] = unsigned(kCameraColors[i][0]) | unsigned(kCameraColors[i][1]) << 8 |
                unsigned(kCameraColors[i][2]) << 16;
    materials[i] = VagNewColorMaterial(colors[i]);
  }
  computeVolume(calibration);
}

namespace {

// The faces in front of the plane, the cut closed with a face tagged capTag.
void clipVolume(VtDArray<VtDArray<VtPoint>>& faces, VtDArray<int64_t>& tags, const VtPoint& planePoint,
                const VtPoint& normal, int64_t capTag) {
  // The tags travel through the clipper as void pointers but are plain numbers, never addresses to
  // follow.
  VtPolyhedronClipper clipper(planePoint, normal);
  for (int i = 0; i < faces.count(); ++i)
    clipper.addPolygon(faces[i], reinterpret_cast<void*>(intptr_t(tags[i])));
  VtArray<VtDArray<VtPoint>> kept;
  VtArray<void*> keptTags;
  clipper.result(kept, reinterpret_cast<void*>(intptr_t(capTag)), keptTags);
  faces.resize(kept.count());
  tags.resize(kept.count());
  for (int i = 0; i < kept.count(); ++i) {
    faces[i] = kept[i];
    tags[i] = int64_t(reinterpret_cast<intptr_t>(keptTags[i]));
  }
}

}  // namespace

void VhagDltDrawable::computeVolume(const VhCalibration& calibration) {
  volume.resize(0);
  volumeTags.resize(0);
  int first = 0;
  while (first < calibration.cameraCount() && !calibration.isCameraValid(first)) ++first;
  // With no valid camera the volume stays empty, and drawVolume draws nothing.
  if (first >= calibration.cameraCount()) return;

  VhagCameraFrustum(calibration, first, volume);
  volumeTags.resize(volume.count());
  // Tag 0 marks the first valid camera's faces and the ground cut; later cuts carry the index of
  // the camera that made them.
  for (int i = 0; i < volumeTags.count(); ++i) volumeTags[i] = 0;
  clipVolume(volume, volumeTags, VtPoint(0, 0, 0), VtPoint(0, 1, 0), 0);

  VtDArray<VtDArray<VtPoint>> sides;
  for (int j = first + 1; j < calibration.cameraCount(); ++j) {
    if (!calibration.isCameraValid(j)) continue;
    VhagCameraFrustum(calibration, j, sides);
    for (int s = 0; s < sides.count(); ++s) {
      VtPoint normal;
      VtPolygonNormal(normal, sides[s]);
      // The negated normal keeps what lies inside this side. Clipping by all five sides of each
      // further camera leaves the intersection: three valid cameras take 1 ground clip and 2 * 5
      // side clips.
      clipVolume(volume, volumeTags, sides[s][0], -normal, j);
    }
  }
}

void VhagDltDrawable::draw(bool) {
  // selectedCamera is a number counted from 1, so 0 selects none.
  auto glyphShown = [&](int i) { return showAllCameras || (rayMode == 1 && selectedCamera == i + 1); };
  for (int i = 0; i < int(dlt.cameraCount()); ++i) {
    if (!isCalibrated(i)) continue;
    const VtPoint p = toPoint(dlt.position(i));
    const bool selected = rayMode == 1 && selectedCamera == i + 1;
    if (glyphShown(i)) drawGlyph(i, p);
    // Mode 2 shows the rays of every calibrated camera, mode 1 those of the selected one.
    if (rayMode == 2 || selected) drawRays(i, p);
  }
  if (showVolume) drawVolume();
  // A number is no target to pick or to feed back: in those modes a bitmap
  // only reports where its raster position lies.
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  if (mode != GL_RENDER) return;
  for (int i = 0; i < int(dlt.cameraCount()); ++i)
    if (isCalibrated(i) && glyphShown(i)) drawLabel(i, toPoint(dlt.position(i)));
}

namespace {

// The glyph's size: its apex to its image rectangle.
float glyphScale(const VtPoint& axis) {
  const float length = axis.length();
  // An axis 6 long gets scale 2, so each glyph is 12 deep whatever the calibration's units; a zero
  // axis avoids the division.
  return length == 0 ? 1.0f : 12.0f / length;
}

}  // namespace

void VhagDltDrawable::glyphCorners(int camera, const VtPoint& p, VtPoint c[4]) const {
  const VtGlobImageRegion r = VhagImageRegion(dlt.extraParameters(camera));
  const VtPoint a = toPoint(dlt.axisPoint(camera)) - p;
  const VtPoint imageX = toPoint(dlt.axisU(camera)), imageY = toPoint(dlt.axisV(camera));
  const float s = glyphScale(a);
  // Image point (256, 256) falls on the axis, and y is subtracted because it grows downwards in
  // the image. Everything is scaled by the same s, which keeps the camera's viewing angles.
  auto corner = [&](float x, float y) { return p + s * a + (x - 256) * s * imageX - (y - 256) * s * imageY; };
  c[0] = corner(r.left_edge_x, r.top_edge_y);
  c[1] = corner(r.left_edge_x, r.bottom_edge_y);
  c[2] = corner(r.right_edge_x, r.bottom_edge_y);
  c[3] = corner(r.right_edge_x, r.top_edge_y);
}

void VhagDltDrawable::drawGlyph(int camera, const VtPoint& p) {
  const VtPoint imageX = toPoint(dlt.axisU(camera)), imageY = toPoint(dlt.axisV(camera));
  const float s = glyphScale(toPoint(dlt.axisPoint(camera)) - p);
  VtPoint c[4];
  glyphCorners(camera, p, c);
  if (showFrustum) {
    VagMaterial white;
    Va_MatRGBAttr* diffuse = white.addDiffuse();
    diffuse->red = diffuse->green = diffuse->blue = 1.0f;
    white.build();
    if (VagMaterial::current != &white) white.apply();
    // Only the four sides are drawn, the image rectangle staying open; the remainder pairs the
    // last corner with the first.
    for (int k = 0; k < 4; ++k) VhagDrawTriangle(p, c[k], c[(k + 1) % 4]);
  }
  if (showAxes) {
    const VtPoint vectors[2] = {256 * s * imageX, 256 * s * imageY};
    // Red for the image's x axis and green for its y axis, in the byte order of the palette.
    const int colours[2] = {0x0000FF, 0x00FF00};
    for (int k = 0; k < 2; ++k) {
      VgPlainColor(colours[k], 255);
      VgArrow arrow;
      arrow.start = p;
      arrow.vector = vectors[k];
      arrow.end = p + vectors[k];
      arrow.length = vectors[k].length();
      arrow.shaftHalfWidth = 0.1f;
      arrow.head = true;
      arrow.draw();
    }
  }
}

namespace {

// The current transforms and viewport, to place text in window pixels.
struct WindowTransform {
  GLdouble modelview[16], projection[16];
  GLint viewport[4];
  WindowTransform() {
    // Copies the state once, so an object must be made while the scene's transforms are current.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
  }
  // False for a point at or behind the eye.
  bool toWindow(const VtPoint& p, double& x, double& y) const {
    const double in[4] = {p.x, p.y, p.z, 1};
    double eye[4] = {0, 0, 0, 0}, clip[4] = {0, 0, 0, 0};
    // OpenGL stores matrices by columns, so row i of column k is at k * 4 + i.
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) eye[i] += modelview[k * 4 + i] * in[k];
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) clip[i] += projection[k * 4 + i] * eye[k];
    if (!(clip[3] > 0)) return false;
    // Maps -1 to 1 onto the viewport: 0.5 in one that starts at 0 and is 800 wide gives 600.
    // Window y counts from the bottom.
    x = viewport[0] + (clip[0] / clip[3] + 1) / 2 * viewport[2];
    y = viewport[1] + (clip[1] / clip[3] + 1) / 2 * viewport[3];
    return std::isfinite(x) && std::isfinite(y);
  }
  // The raster position at window pixel (x, y). A raster position set
  // through the scene's transforms is lost, with the whole text, when its
  // point lies outside the view; the viewport's centre never does, and
  // the move from there in pixels keeps it valid wherever it ends.
  void setRasterPosition(double x, double y) const {
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    VgRasterPos2f(0, 0);
    // Restoring the matrices does not move the raster position, which was transformed when it was
    // set.
    glLoadMatrixd(modelview);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GLenum(matrixMode));
    const double cx = viewport[0] + viewport[2] / 2.0, cy = viewport[1] + viewport[3] / 2.0;
    // An empty bitmap draws nothing but moves the raster position: with the centre at (400, 300),
    // target (600, 150) is a move of (200, -150).
    glBitmap(0, 0, 0, 0, float(std::floor(x) - cx), float(std::floor(y) - cy), nullptr);
  }
};

// Pixels between a glyph's upper right corner on the screen and its number.
const double kLabelGap = 2;

}  // namespace

void VhagDltDrawable::drawLabel(int camera, const VtPoint& p) {
  const WindowTransform view;
  double left = 0, bottom = 0;
  if (!view.toWindow(p, left, bottom)) return;
  // The box starts as the apex alone and is widened by the corners that lie before the eye.
  double right = left, top = bottom;
  // Beside the glyph as drawn, never over it: there the number would be
  // lost on a glyph of its own colour, or under it in depth.
  if (showFrustum) {
    VtPoint c[4];
    glyphCorners(camera, p, c);
    for (const VtPoint& corner : c) {
      double x = 0, y = 0;
      if (!view.toWindow(corner, x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = std::max(top, y);
    }
  }
  const double viewRight = view.viewport[0] + view.viewport[2], viewTop = view.viewport[1] + view.viewport[3];
  // A glyph out of the view takes its number with it.
  if (right < view.viewport[0] || left > viewRight || top < view.viewport[1] || bottom > viewTop) return;
  char text[16];
  snprintf(text, sizeof text, "%d", camera + 1);
  const double width = VgStringWidth(text), ascent = VgFontAscent();
  // Right of its upper corner; left of the glyph where the view ends
  // first, and inside the view's top and bottom edges.
  double x = right + kLabelGap;
  // With the view ending at 800, a glyph from 760 to 790 and text 16 wide, 792 + 16 is too far, so
  // x becomes 742.
  if (x + width > viewRight) x = left - kLabelGap - width;
  // In a view lower than the text the bottom edge wins, as it is applied last.
  const double y = std::max(double(view.viewport[1]), std::min(top - ascent / 2, viewTop - ascent));
  // Saves the depth test, the colour and the raster position, all changed below.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  // The colour must be set first: a raster position takes on the current colour when it is set,
  // and later colour changes do not reach the text.
  VgPlainColor(int(labelColor), 255);
  view.setRasterPosition(x, y);
  VgDrawString(text);
  glPopAttrib();
}

void VhagDltDrawable::drawRays(int camera, const VtPoint& p) {
  const int colour = paletteIndex(camera, colors.count());
  // Guards against an empty palette and against cameras without four stored corners.
  if (colour < 0 || camera >= extents.count() || extents[camera].count() < 4) return;
  VgPlainColor(int(colors[colour]), 255);
  VgLineWidth(2);
  const Extents& e = extents[camera];
  for (int j = 0; j < 4; ++j) {
    VhagDrawSegment(p, e[j]);
    // The remainder joins the last corner to the first, closing the outline.
    VhagDrawFootprintEdge(e[j], e[(j + 1) % 4], p, kFarDistance, groundHeight);
  }
  VgLineWidth(1);
}

void VhagDltDrawable::drawVolume() {
  for (int i = 0; i < volume.count() && i < volumeTags.count(); ++i) {
    // The same index rule as in drawRays gives a cut face the colour of the rays of the camera
    // that made it.
    const int index = paletteIndex(volumeTags[i], materials.count());
    // Tags are not negative, so this means an empty palette, which holds for the remaining faces
    // too.
    if (index < 0) return;
    VagMaterial* m = materials[index];
    // Materials are built at their first use, here, since computeFromCalibration only creates
    // them.
    if (m->displayList() == 0) m->build();
    if (VagMaterial::current != m) m->apply();
    VtPoint normal;
    VtPolygonNormal(normal, volume[i]);
    VgBeginPolygon();
    VgNormal3fv(&normal.x);
    for (int k = 0; k < volume[i].count(); ++k) vertex(volume[i][k]);
    VgEndPolygon();
  }
}

bool VhagCameraCorners(const VhagDltDrawable& drawable, int cameraNumber, VtPoint& position,
                       VtPoint corners[4]) {
  const int c = cameraNumber - 1;
  // On failure position and corners are left untouched.
  if (!drawable.isCalibrated(c) || c >= drawable.extents.count() || drawable.extents[c].count() < 4)
    return false;
  position = toPoint(drawable.dlt.position(c));
  for (int k = 0; k < 4; ++k) corners[k] = drawable.extents[c][k];
  return true;
}

void VhagCameraPositions(const VhagDltDrawable& drawable, VtDArray<VtPoint>& positions) {
  const int n = int(drawable.dlt.cameraCount());
  positions.resize(n);
  // Uncalibrated cameras keep their entry, so that an index into positions is a camera index.
  for (int c = 0; c < n; ++c) positions[c] = toPoint(drawable.dlt.position(c));
}

VtPoint VhagRawToRay(float rawX, float rawY, int c, const VhagDltDrawable& drawable) {
  // Undoes VhagImageToRaw and measures from the image centre: raw (514, 128) gives h = 0 and l =
  // 0, the ray along the camera's axis.
  const double h = (double(rawX) - 2) * 0.5 - 256, l = 256 - 2 * double(rawY);
  const VhDlt_t& dlt = drawable.dlt;
  const VhDlt_t::Double3 &u = dlt.axisU(c), &v = dlt.axisV(c), &a = dlt.axisPoint(c), &p = dlt.position(c);
  // The direction is not normalised; it reaches from the camera to the image plane, and is
  // narrowed to float only after the sums in double.
  return VtPoint(float(h * u.x + l * v.x + a.x - p.x), float(h * u.y + l * v.y + a.y - p.y),
                 float(h * u.z + l * v.z + a.z - p.z));
}

void VhagImageToRaw(float x, float y, int& rawX, int& rawY) {
  // The 2.5 is an offset of 2 plus 0.5 for rounding: x = 10.3 gives 23. Raw y has half the
  // resolution, so y = 10.3 gives 5, which reads back as 10.
  rawX = int(2 * x + 2.5f);
  rawY = int(0.5f * y + 0.5f);
}

float VhagTriangulate(const VhagDltDrawable& drawable, int c, const VtPoint2D& rawC, int d,
                      const VtPoint2D& rawD, VtPoint& midpoint) {
  // Neither index is checked here, so both must name calibrated cameras.
  const VtPoint p1 = toPoint(drawable.dlt.position(c)), d1 = VhagRawToRay(rawC.x, rawC.y, c, drawable);
  const VtPoint p2 = toPoint(drawable.dlt.position(d)), d2 = VhagRawToRay(rawD.x, rawD.y, d, drawable);
  float s = 0, t = 0;
  VtClosestLineParameters(p1, d1, p2, d2, s, t);
  const VtPoint q1 = p1 + s * d1, q2 = p2 + t * d2;
  midpoint = (q1 + q2) * 0.5f;
  // Zero when the rays meet; points 4 apart give 2, the distance from the midpoint to either ray.
  return (q1 - q2).length() * 0.5f;
}
