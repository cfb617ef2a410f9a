// What an animation reads of its graphic model: its body table (each body
// in the slot of its id), its number of bodies besides body 0, and its
// slider groups.
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"

void VagAnim::modelSlotIds(const VagGraphicModel* model, VtDArray<int>& slotIds) {
  slotIds.clear();
  if (!model) return;
  slotIds.setCount(model->bodies.count(), -1);
  for (int k = 0; k < model->bodies.count(); ++k)
    if (const VagBody* b = model->bodies[k]) slotIds[k] = b->id();
}

int VagAnim::modelBodyCount(const VagGraphicModel* model) { return model ? model->bodyCount : 0; }

const VtArray<VagSliderGroup*>* VagAnim::modelSliderGroups(const VagGraphicModel* model) {
  return model ? &model->sliderGroups : nullptr;
}

VagBody* VagAnim::modelBodyAt(const VagGraphicModel* model, int bodyId) {
  return model ? model->body(bodyId) : nullptr;
}
