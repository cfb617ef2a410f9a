// Click selection over the scene's pick: the nearest body under a click,
// and repeated clicks at one spot stepping to the bodies behind it.
#include "drawing/VagBody.h"
#include "scene/VagScene.h"

void VagScene::pickAt(VagAnim*& anim, VagBody*& body, bool reset, float x, float y) {
  anim = nullptr;
  body = nullptr;
  const bool cycle = hasSelection() && !reset;
  VtDArray<VagPickAnimBody> hits;
  pick(hits, pickHiddenBodies, x - 2, y - 2, x + 2, y + 2);
  if (hits.count() == 0) return;
  int answer = 0;
  if (cycle)
    for (int i = 0; i + 1 < hits.count(); ++i)
      if (hits[i].anim == primaryAnim && hits[i].body == primaryBody) {
        answer = i + 1;
        break;
      }
  anim = hits[answer].anim;
  body = hits[answer].body;
}

void VagScene::selectAt(int mode, void*, float x, float y) {
  if (mode == 1) {
    VtDArray<VagPickAnimBody> hits;
    pick(hits, pickHiddenBodies, x - 2, y - 2, x + 2, y + 2);
    for (const VagPickAnimBody& hit : hits) {
      if (!hit.anim || !hit.body || !bodyAllowed(hit.anim, hit.body->id())) continue;
      if (hit.anim->isBodySelected(hit.body->id())) {
        removeFromSelection(hit.anim, hit.body);
      } else {
        addToSelection(hit.anim, hit.body);
        if (primaryAnim) primaryAnim->clearCurrentBody();
        hit.anim->setCurrentBody(hit.body->id());
        primaryAnim = hit.anim;
        primaryBody = hit.body;
      }
      return;
    }
    return;
  }
  const long now = clockTicks ? clockTicks() : 0;
  const long perSecond = clockTicksPerSecond > 0 ? clockTicksPerSecond : 1;
  const bool reset = (now - lastClickTicks) / perSecond > 2;
  lastClickTicks = now;
  VagAnim* anim = nullptr;
  VagBody* body = nullptr;
  pickAt(anim, body, reset, x, y);
  if (body)
    selectBody(anim, body->id(), mode);
  else
    clearSelection();
}
