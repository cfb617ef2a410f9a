#pragma once
// How a 3-D view looks at its scene: the point looked at, how much of the
// scene fills the window, perspective or orthographic projection, clip
// planes, which axis is up, and the sub-pixel shifts of anti-aliasing
// passes. Loads the projection and the viewing matrix for a window size.
#include <ostream>

#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VgGLConfig {
 public:
  VgGLConfig() = default;
  VgGLConfig(const VgGLConfig&) = default;
  VgGLConfig& operator=(const VgGLConfig&) = default;
  virtual ~VgGLConfig() = default;
  virtual void setZUp() { zup = 1; }
  virtual void setYUp() { zup = 0; }

  // Centre and size to 0, aspect 1, angle 45, shifts, region, ortho mode and
  // frustum to 0; the clip planes, viewing aspect, scaling and zup stay.
  void reset();
  void setCenter(float x, float y, float z);
  void setSize(float x, float y, float z);
  float nearDepth() const;
  float farDepth() const;
  // The window's GL context must be current.
  void loadProjection(int width, int height);
  void loadProjectionFor(const class VgwGLWidget& widget);
  void setFrustum(int width, int height, float left, float right, float bottom, float top, float near, float far,
                  float sx, float sy, float rw, float rh);
  void setPerspective(int width, int height, float angle, float aspect, float near, float far, float sx, float sy,
                      float rw, float rh);
  void setPerspectiveVertical(int width, int height, float angle, float aspect, float near, float far, float sx,
                              float sy, float rw, float rh);
  VtCoordSystem viewMatrix() const;
  void print(std::ostream& out) const;

  float center[3] = {0, 0, 0};
  float size[3] = {144, 144, 3600};
  float aspectRatio = 1;
  float viewingAspect = 0;
  float scalingFactor = 1;
  float viewingAngle = 45;
  float nearClip = 1;
  float farClip = 3600;
  float imageShift[2] = {0, 0};
  float imageAAShift[2] = {0, 0};
  float regionSize[2] = {0, 0};
  int orthoMode = 0;
  int zup = 0;
  float left = 0, right = 0, bottom = 0, top = 0, closest = 0, farthest = 0;
};

void VgGetProjectionMatrix(float* m);
void VgGetModelviewMatrix(float* m);
// Modelview first, then the projection.
VtCoordSystem VgGetProjModelviewMatrix();
// Moves drawn depth toward the viewer by steps x 32 x 2^-b of the depth
// range, b the current drawing area's depth bits (at most 16).
void VgApplyDepthOffset(VtCoordSystem& projection, int steps);
void VgDrawTriangle(const VtPoint& p0, const VtPoint& p1, const VtPoint& p2);
void VgNormalize(const VtPoint& point, VtPoint& out);
