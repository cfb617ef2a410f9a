#pragma once
// Handles in a GL view that the user grabs with the mouse, and the handler
// of one view that routes a press to the nearest hit handle and the drag and
// release after it. All geometry is in the handle's local frame: the pick
// matrix captured at the last draw maps local points to clip space, and its
// inverse turns a window position into a local pick ray.
#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VgManipulator {
 public:
  static const uint64_t kMarker = 0xAB8CD;
  VgManipulator() = default;
  VgManipulator(const VgManipulator&) = delete;
  VgManipulator& operator=(const VgManipulator&) = delete;
  virtual ~VgManipulator();

  virtual bool acceptsModifiers(int modifiers) const { return modifiers == 0; }
  // The normalised device depth of the hit; 2.0 and above for a miss.
  virtual float hitTest(int x, int y) = 0;
  virtual void beginDrag() = 0;
  virtual void drag(int x, int y) = 0;
  virtual void release() = 0;
  virtual void activate() { active = true; }
  virtual void deactivate() { active = false; }
  virtual void resetTransform() { transform_ = VtCoordSystem(); }
  virtual void setPosition(const VtPoint& delta);
  virtual void setTransform(const VtCoordSystem& m);

  float pick(int x, int y, int modifiers);
  void computePickRay(int x, int y);
  VtPoint unproject(float x, float y, float depth) const;
  void project(const VtPoint& p, float& x, float& y, float& depth) const;
  VtPoint pointOnRay(float t) const { return rayOrigin + rayDirection * t; }
  // Reads GL's matrices; the handle's context must be current.
  VtCoordSystem computePickMatrix() const;
  void screenScale(bool useStored, float& sx, float& sy);
  VtPoint position() const;
  VtMatrix3 rotation() const;
  VtCoordSystem& transform() { return transform_; }
  VtCoordSystem& dragMatrix() { return dragMatrix_; }
  void setTranslation(const VtPoint& t) { transform_.setTranslation(t); }
  void setRotation(const VtMatrix3& r);
  void setMatrix(const VtCoordSystem& m) { transform_ = m; }
  void commitDragMatrix();
  void applyParentTransform(const VtCoordSystem& m);
  void rotateX(float angle);
  void rotateY(float angle);
  void rotateZ(float angle);
  void rotateAbout(const VtPoint& axis, float angle);
  bool intersectDragPlane(const VtPoint& p, const VtPoint& u, const VtPoint& v, const VtPoint& o,
                          const VtPoint& d, VtPoint& hit, float* depth, float* uv) const;
  // The window point of segment a-b nearest to (x, y): its local point,
  // depth, parameter and pixel distance.
  void closestPointOnScreenLine(const VtPoint& a, const VtPoint& b, int x, int y, VtPoint& point, float& depth,
                                float& t, float& distance) const;
  bool hitCube(const VtPoint& centre, float& depth) const;
  bool hitFace(const VtPoint& v0, const VtPoint& v1, const VtPoint& v2, float& depth) const;
  // Stores the pick matrix, its inverse and the viewport of a draw.
  void capturePickMatrix(const VtCoordSystem& pick, int64_t width, int64_t height);
  bool isValid() const { return marker_ == kMarker; }

  VtPoint dragPlane[3];
  int modifiers = 0;
  float scale = 1.0f;
  bool enabled = true;
  bool active = false;
  VtCoordSystem pickMatrix;
  VtCoordSystem inversePickMatrix;
  int64_t viewportWidth = 0;
  int64_t viewportHeight = 0;
  VtPoint rayOrigin;
  VtPoint rayDirection;
  float angleFactor = 1.0f;

 protected:
  VtCoordSystem dragMatrix_;
  VtCoordSystem transform_;

 private:
  uint64_t marker_ = kMarker;
};

// Ray geometry in a local frame (origin o, direction d).
VtNullable<float> VgRayPlaneHit(const VtPoint& o, const VtPoint& d, const VtPoint& point, const VtPoint& normal);
bool VgRaySphereHits(const VtPoint& o, const VtPoint& d, float r, float& t1, float& t2);
float VgRaySphereNearest(const VtPoint& o, const VtPoint& d, float r);
bool VgRayCylinderHit(const VtPoint& o, const VtPoint& d, const VtPoint& a, const VtPoint& b, float r, float& t);
float VgRayParameter(const VtPoint& o, const VtPoint& d, const VtPoint& p);
bool VgRayHitsCube(const VtPoint& o, const VtPoint& d, const VtPoint& centre, float size, float& t);
void VgDrawPointCube(const VtPoint& p);
void VgDrawCross(const VtPoint& p, float a);
void VgDrawWireCube(const VtPoint& centre, float a);
void VgDrawCube(const VtPoint& centre, float a, bool coloured, const uint32_t colours[6]);
void VgDrawColoredCube(const VtPoint& centre, float a, const uint32_t colours[6]);
void VgDrawSolidCube(const VtPoint& centre, float a);

class VgManipHandler {
 public:
  typedef void (*ChangeCallback)(VgManipHandler* handler, void* user);
  VgManipHandler() = default;
  VgManipHandler(const VgManipHandler&) = delete;
  VgManipHandler& operator=(const VgManipHandler&) = delete;
  virtual ~VgManipHandler();
  virtual void addManipulator(VgManipulator* m);
  virtual void requestRedraw() {}

  void removeManipulator(VgManipulator* m);
  bool contains(VgManipulator* m) const;
  void setChangeCallback(ChangeCallback f, void* user) {
    callback_ = f;
    user_ = user;
  }
  // Window coordinates, y from the bottom.
  void buttonPress(int x, int y, int modifiers);
  void drag(int x, int y);
  void buttonRelease();
  void notifyChanged();
  VgManipulator* current() const { return current_; }

 private:
  VtDoubleLinkedList manipulators_;
  ChangeCallback callback_ = nullptr;
  void* user_ = nullptr;
  VgManipulator* current_ = nullptr;
};
