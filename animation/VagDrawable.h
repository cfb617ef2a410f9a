#pragma once
// The drawable that an animation takes into its lists: attached to the
// animation as a whole or to one body of its model, with the rotation that
// lines a handle up with a reference body.
#include "animation/VgDrawable.h"
#include "toolkit/math/VtCoordSystem.h"

class VagAnim;
class VagBody;

class VagDrawable : public VgDrawable {
 public:
  VagDrawable() = default;
  VagDrawable(const VagDrawable&) = default;
  VagDrawable& operator=(const VagDrawable&) = default;
  ~VagDrawable() override = default;

  // A drawable that answers false is left out of pick passes.
  virtual bool isPickable() const;
  // Called by the animation's list operations; a null body attaches to the
  // animation as a whole.
  virtual void attachTo(VagAnim* anim, VagBody* body);
  virtual void detach();
  // The rotation (zero translation row) from the attached body's frame to
  // the reference body's; mode 1 also takes out the reference's current
  // motion pose, mode 2 gives the identity on the reference body itself.
  virtual void attachmentTransform(VtCoordSystem& out);

  void setReferenceBody(VagBody* body) { referenceBody = body; }
  // Null when not attached, attached to the whole animation, or when the
  // animation has no model or no body at attachedBodyId.
  VagBody* attachedBody() const;

  // The posed world matrices the transform is made of; null for a body
  // that is not there. referenceLocal is the reference body's local matrix
  // at the current motion frame, null when mode 1 has none to take out.
  struct AttachmentPoses {
    const VtCoordSystem* body = nullptr;
    const VtCoordSystem* reference = nullptr;
    bool sameBody = true;
    const VtCoordSystem* referenceLocal = nullptr;
  };
  static void composeAttachmentTransform(VtCoordSystem& out, const AttachmentPoses& poses, int attachMode);

  VagAnim* attachedAnim = nullptr;
  int attachedBodyId = -1;
  VagBody* referenceBody = nullptr;
  int attachMode = 2;

 private:
  // What this class reads of bodies and animations, in one source
  // (VagDrawableLookups.cpp), so that the class does not need their layout.
  static int bodyIdOf(const VagBody* body);
  static const VtCoordSystem* poseWorldOf(const VagBody* body);
  static VagBody* modelBodyOf(const VagAnim* anim, int id);
  // The reference body's local matrix at the animation's current motion
  // frame, through its body map; false when there is no map or no frame.
  static bool referenceLocalOf(const VagAnim* anim, const VagBody* reference, VtCoordSystem& local);
};
