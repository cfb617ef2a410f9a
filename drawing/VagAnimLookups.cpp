// What an animation reads of its graphic model. The drawable graphic model
// is not part of the library yet, so no animation can hold one and these
// answer for "no model"; they become the model's body table, body count
// and slider groups when it comes in.
#include "drawing/VagAnim.h"

void VagAnim::modelSlotIds(const VagGraphicModel*, VtDArray<int>& slotIds) { slotIds.clear(); }

int VagAnim::modelBodyCount(const VagGraphicModel*) { return 0; }

const VtArray<VagSliderGroup*>* VagAnim::modelSliderGroups(const VagGraphicModel*) { return nullptr; }

VagBody* VagAnim::modelBodyAt(const VagGraphicModel*, int) { return nullptr; }
