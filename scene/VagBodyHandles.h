#pragma once
// Handles that turn and move a body of an animation in a 3-D view: each is
// a manipulator of the graphics base (rings or arrows) and a drawable on
// the body, so it is drawn in the body's frame and follows it. A drag on a
// handle attached to a body is written into the animation's motion at the
// current frame, through the body's map.
//
// Names of the animation this uses: the handles attach with
// VagAnim::addBodyDrawable (the body's id); the see-through list is the
// animation's overlayDrawables (addOverlayDrawable, removeOverlayDrawable);
// a body's pose is written with setBodyFrameFromTransform (body, M, f,
// false) for the current frame f; the current motion frame with fall-back
// is currentMotionFrame (false). The mapping's held variables are
// VaLoadedMapping::lockedVariables. The graphics base's acceptsModifiers
// is the press admission (only a press without modifiers grabs a handle),
// and the rings are VgRotHandle::axisEnabled.
#include <cstdint>

#include "animation/VagDrawable.h"
#include "graphics/VgAxesManip.h"
#include "graphics/VgRotHandle.h"

class VagAnim;
class VagBody;
class VaGraphicMapping;
class VaUnlockedTransform;

class VagRotHandle : public VgRotHandle, public VagDrawable {
 public:
  typedef void (*Notify)(VagRotHandle* handle, void* data);
  static constexpr uint64_t kMagic = 0xFDCA9;

  VagRotHandle();
  VagRotHandle(const VagRotHandle&) = delete;
  VagRotHandle& operator=(const VagRotHandle&) = delete;
  // Leaves the animation's lists alone.
  ~VagRotHandle() override;

  // 2.0 (a miss) when the attached body cannot be posed now.
  float hitTest(int x, int y) override;
  void release() override;
  void deactivate() override;
  // Attached to a body: the rotation turns the body's pose at the current
  // frame instead of the handle.
  void setTransform(const VtCoordSystem& m) override;
  virtual void removeFromAnimation();
  void draw(bool pushMatrix) override;
  virtual void reservedHook() {}

  // With lockAxes the rings are those of the driven rotations (all three,
  // and the handle grey, when none is driven).
  void attach(VagAnim* anim, VagBody* body, bool lockAxes);
  void attachSeeThrough(VagAnim* anim);
  // The base matrix undoes the tracked rotation at the current frame.
  void syncToBody();

  uint64_t magic = kMagic;
  const VaUnlockedTransform* trackedRotation = nullptr;
  const VaGraphicMapping* trackedMapping = nullptr;
  Notify afterChange = nullptr;
  Notify beforeChange = nullptr;
  Notify released = nullptr;
  void* clientData = nullptr;
  bool attached = false;

 private:
  void chooseTrackedRotation(const VagBody& body);
};

class VagTransHandle : public VgAxesManip, public VagDrawable {
 public:
  typedef void (*Notify)(VagTransHandle* handle, void* data);

  VagTransHandle();
  VagTransHandle(const VagTransHandle&) = delete;
  VagTransHandle& operator=(const VagTransHandle&) = delete;
  ~VagTransHandle() override = default;

  float hitTest(int x, int y) override;
  void drag(int x, int y) override;
  void release() override;
  void deactivate() override;
  // With driveBody the move goes into the body's pose at the current frame.
  void setPosition(const VtPoint& delta) override;
  virtual void removeFromAnimation();
  void draw(bool pushMatrix) override;

  // Enabled when the body's map drives a translation.
  void attach(VagAnim* anim, VagBody* body);
  void attachSeeThrough(VagAnim* anim);

  bool attached = false;
  Notify positionChanged = nullptr;
  Notify dragged = nullptr;
  Notify released = nullptr;
  void* clientData = nullptr;
  bool driveBody = false;
};

// Whether a handle on the drawable's body can be grabbed now: false when
// the animation is missing or has no model, or plays a motion without a
// frame now.
bool VagHandleBodyPosable(const VagDrawable& handle);
