/*
 * Turns a view description into GL matrices and offers helpers that read or adjust them.
 * loadProjection goes to glOrtho directly or through setPerspective and setFrustum to glFrustum,
 * then loads viewMatrix as the modelview. The centre enters the projection in orthographic mode
 * but the view matrix in perspective mode, so the two matrices belong together. The GL calls act
 * on the current context, and setFrustum multiplies into whatever matrix is current, so a caller
 * must first select and reset the projection matrix.
 */
#include "graphics/VgGLConfig.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "graphics/VgDrawingArea.h"
#include "graphics/VgGL.h"

void VgGLConfig::reset() {
  for (float& v : center) v = 0;
  for (float& v : size) v = 0;
  aspectRatio = 1;
  viewingAngle = 45;
  imageShift[0] = imageShift[1] = 0;
  imageAAShift[0] = imageAAShift[1] = 0;
  regionSize[0] = regionSize[1] = 0;
  orthoMode = 0;
  left = right = bottom = top = closest = farthest = 0;
}

void VgGLConfig::setCenter(float x, float y, float z) {
  center[0] = x;
  center[1] = y;
  center[2] = z;
}

void VgGLConfig::setSize(float x, float y, float z) {
  size[0] = x;
  size[1] = y;
  size[2] = z;
}

// Perspective depths are measured from the eye and start at 1 whatever nearClip holds;
// orthographic ones are scene z values around the centre.
float VgGLConfig::nearDepth() const { return orthoMode ? center[2] - 0.5f * size[2] : 1.0f; }
float VgGLConfig::farDepth() const { return orthoMode ? center[2] + 0.5f * size[2] : 1.0f + size[2]; }

void VgGLConfig::loadProjection(int width, int height) {
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  // A region size of 0 stands for the full window in that direction.
  float rw = regionSize[0] != 0 ? regionSize[0] : float(width);
  float rh = regionSize[1] != 0 ? regionSize[1] : float(height);
  const float sx = imageShift[0] + imageAAShift[0];
  const float sy = imageShift[1] + imageAAShift[1];
  // The shorter side of the region shows the configured size and the longer one shows more. With
  // size 144 x 144 in a 200 x 100 window, o is 144 * 200 / 100 = 288 and r stays 144.
  if (orthoMode) {
    float o, r;
    if (rw < rh) {
      o = size[0];
      r = size[1] * rh / rw;
    } else {
      o = size[0] * rw / rh;
      r = size[1];
    }
    // o / rw is the scene width of one pixel, so moving the centre back by sx of them moves the
    // image forward by sx pixels.
    const float cx = center[0] - sx * o / rw;
    const float cy = center[1] - sy * r / rh;
    // glScalef below enlarges scene depth as well, so the clip range grows with it; factors under
    // 1 leave the range at size[2].
    const float k = std::max(scalingFactor, 1.0f);
    glOrtho(cx - 0.5f * o * width / rw, cx + 0.5f * o * width / rw, cy - 0.5f * r * height / rh,
            cy + 0.5f * r * height / rh, center[2] - 0.5f * size[2] * k, center[2] + 0.5f * size[2] * k);
    glScalef(scalingFactor, scalingFactor, scalingFactor);
  } else {
    const float aspect = viewingAspect != 0 ? viewingAspect : aspectRatio;
    const bool narrow = rw / rh < aspectRatio;
    const float rw0 = rw, rh0 = rh;
    // Without a region, the viewing angle spans the largest rectangle of aspectRatio that fits the
    // window. At aspect 1 in 200 x 100 that is 100 x 100, and setFrustum then doubles the
    // horizontal extent to fill the window.
    if (regionSize[0] == 0) rw = narrow ? rw0 : rh0 * aspectRatio;
    if (regionSize[1] == 0) rh = narrow ? rw0 / aspectRatio : rh0;
    setPerspective(width, height, viewingAngle, aspect, nearClip, farClip, sx, sy, rw, rh);
  }
  VgMatrixMode(VG_MODELVIEW);
  VgLoadMatrix(viewMatrix().data());
}

// The angle is the full horizontal one in degrees. With near 1, angle 90 and aspect 2 the frustum
// runs from -1 to 1 across and -0.5 to 0.5 up.
void VgGLConfig::setPerspective(int width, int height, float angle, float aspect, float near, float far, float sx,
                                float sy, float rw, float rh) {
  const float half = near * std::tan(angle / 2 * 3.1415927f / 180);
  setFrustum(width, height, -half, half, -half / aspect, half / aspect, near, far, sx, sy, rw, rh);
}

void VgGLConfig::setPerspectiveVertical(int width, int height, float angle, float aspect, float near, float far,
                                        float sx, float sy, float rw, float rh) {
  const float half = near * std::tan(angle / 2 * 3.1415927f / 180);
  setFrustum(width, height, -aspect * half, aspect * half, -half, half, near, far, sx, sy, rw, rh);
}

void VgGLConfig::setFrustum(int width, int height, float l, float r, float b, float t, float near, float far,
                            float sx, float sy, float rw, float rh) {
  const float xs = rw != 0 ? width / rw : 1;
  const float ys = rh != 0 ? height / rh : 1;
  closest = near;
  farthest = far;
  // The shift is taken before scaling by xs and ys, so it comes out as exactly sx and sy window
  // pixels. Width and height must not be 0.
  const float dx = -(r - l) * sx / width;
  const float dy = -(t - b) * sy / height;
  left = (l + dx) * xs;
  right = (r + dx) * xs;
  bottom = (b + dy) * ys;
  top = (t + dy) * ys;
  glFrustum(left, right, bottom, top, near, far);
}

VtCoordSystem VgGLConfig::viewMatrix() const {
  VtCoordSystem m;
  if (!orthoMode) {
    // At this distance size[1] just fills the viewing angle: 144 at 45 degrees gives 72 / 0.4142,
    // about 173.8.
    const float d = 0.5f * size[1] / std::tan(viewingAngle / 2 * 3.1415927f / 180);
    if (zup)
      VgLookAtMatrix(m, center[0] + d, center[1], center[2], center[0], center[1], center[2], 90);
    else
      VgLookAtMatrix(m, center[0], center[1], center[2] + d, center[0], center[1], center[2], 0);
  } else if (zup) {
    m.rotateY(-3.1415927f / 2);
    m.rotateX(-3.1415927f / 2);
  }
  return m;
}

void VgGLConfig::print(std::ostream& out) const {
  out << "GLConfig:\n";
  out << "  center: " << center[0] << ", " << center[1] << ", " << center[2] << "\n";
  out << "  size: " << size[0] << ", " << size[1] << ", " << size[2] << "\n";
  out << "  aspect ratio: " << aspectRatio << "\n";
  out << "  viewing aspect: " << viewingAspect << "\n";
  out << "  scaling factor: " << scalingFactor << "\n";
  out << "  viewing angle: " << viewingAngle << "\n";
  out << "  near clip: " << nearClip << "\n";
  out << "  far clip: " << farClip << "\n";
  out << "  image shift: " << imageShift[0] << ", " << imageShift[1] << "\n";
  out << "  image aa shift: " << imageAAShift[0] << ", " << imageAAShift[1] << "\n";
  out << "  region size: " << regionSize[0] << ", " << regionSize[1] << "\n";
  out << "  ortho mode: " << orthoMode << "\n";
  out << "  zup: " << zup << "\n";
  // loadProjection does not update these values in orthographic mode.
  out << "  frustrum dimensions:\n";
  out << "    left: " << left << "\n";
  out << "    right: " << right << "\n";
  out << "    bottom: " << bottom << "\n";
  out << "    top: " << top << "\n";
  out << "    closest: " << closest << "\n";
  out << "    farthest: " << farthest << "\n";
}

void VgGetProjectionMatrix(float* m) { glGetFloatv(GL_PROJECTION_MATRIX, m); }
void VgGetModelviewMatrix(float* m) { glGetFloatv(GL_MODELVIEW_MATRIX, m); }

VtCoordSystem VgGetProjModelviewMatrix() {
  VtCoordSystem projection, modelview, out;
  VgGetProjectionMatrix(projection.data());
  VgGetModelviewMatrix(modelview.data());
  // The modelview stack serves as a calculator; its contents are restored, but the matrix mode
  // stays on modelview.
  VgMatrixMode(VG_MODELVIEW);
  const int count = VgPushMatrix();
  VgLoadMatrix(projection.data());
  VgMultMatrix(modelview.data());
  VgGetModelviewMatrix(out.data());
  VgPopMatrix(count);
  return out;
}

void VgApplyDepthOffset(VtCoordSystem& projection, int steps) {
  int bits = VgDrawingArea::current ? VgDrawingArea::current->depthBits : 16;
  if (bits <= 0 || bits > 16) bits = 16;
  VtCoordSystem d;
  // Normalized depth is 2 units deep, hence the factor 2. One step at 16 bits is -64 / 65536,
  // about -0.00098.
  d.m[3][2] = float(steps * 32) * -2.0f / float(1 << bits);
  VtCoordSystem out;
  VtCoordSystemMultiply(out, projection, d);
  projection = out;
}

// A zero vector is passed through unchanged, and out may be the same object as p.
void VgNormalize(const VtPoint& p, VtPoint& out) {
  const float l = p.length();
  out = l > 0 ? p * (1.0f / l) : p;
}

void VgDrawTriangle(const VtPoint& p0, const VtPoint& p1, const VtPoint& p2) {
  VtPoint n;
  VgNormalize(VtCross(p2 - p1, p0 - p1), n);
  VgBeginPolygon();
  VgNormal3fv(&n.x);
  VgVertex3fv(&p0.x);
  VgVertex3fv(&p1.x);
  VgVertex3fv(&p2.x);
  VgEndPolygon();
}
