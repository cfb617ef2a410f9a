// What a drawable reads of the bodies and the animation it is attached to.
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagDrawable.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"

// The body must not be null; attachTo tests it first.
int VagDrawable::bodyIdOf(const VagBody* body) { return body->id(); }

// The pointer leads into the body itself, so it is good only while the body lives.
const VtCoordSystem* VagDrawable::poseWorldOf(const VagBody* body) { return &body->poseWorld; }

VagBody* VagDrawable::modelBodyOf(const VagAnim* anim, int id) {
  const VagGraphicModel* model = anim->graphicModel();
  return model ? model->body(id) : nullptr;
}

// Mapping, body map, motion and frame are tested in turn, and local is written only when all are
// there.
bool VagDrawable::referenceLocalOf(const VagAnim* anim, const VagBody* reference, VtCoordSystem& local) {
  const VaGraphicMapping* mapping = anim->mapping();
  if (!mapping) return false;
  const VaUnlockedBodyMap* map = mapping->bodyMap(reference->id());
  if (!map || !anim->hasMotion()) return false;
  const VaFrame* frame = anim->currentMotionFrame(false);
  if (!frame) return false;
  VaComputeLocalCoordSystem(local, *frame, *map);
  return true;
}
