// Click selection over the scene's pick: the nearest body under a click,
// and repeated clicks at one spot stepping to the bodies behind it.
#include <algorithm>

#include "animation/VagBody.h"
#include "graphics/VgGLConfig.h"
#include "scene/VagScene.h"

// Draws the scene in picking mode over the given rectangle and returns the allowed hits, nearest
// first. The corners may come in either order. The null callback keeps the caller's own drawing
// out of the pick.
void VagScene::pick(VtDArray<VagPickAnimBody>& out, bool includeHidden, float x0, float y0, float x1,
                    float y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  VagPickContext& context = VagProgramPickContext();
  // Both edges count, so a click widened by 2 on each side gives a region of 5 by 5.
  context.setRegionSize(x1 - x0 + 1, y1 - y0 + 1);
  context.resetEntries();
  context.beginPick((x0 + x1) / 2, (y0 + y1) / 2);
  const bool showHidden = showHiddenBodies;
  // The flag is lowered for this one drawing and must be put back afterwards, or the next frame
  // would lose its hidden bodies. includeHidden does not raise it.
  if (!includeHidden) showHiddenBodies = false;
  VgGLConfig noView;
  renderScene(noView, nullptr, nullptr);
  showHiddenBodies = showHidden;
  context.endPick();
  VtDArray<VagPickAnimBody> hits;
  context.results(hits);
  out.clear();
  for (const VagPickAnimBody& hit : hits)
    if (hit.anim && hit.body && bodyAllowed(hit.anim, hit.body->id())) out.append(hit);
  // Smaller depths come first, and equal ones keep the order in which the context returned them.
  std::stable_sort(out.begin(), out.end(), [](const VagPickAnimBody& a, const VagPickAnimBody& b) {
    return 1 - a.depth > 1 - b.depth;
  });
}

void VagScene::pickAt(VagAnim*& anim, VagBody*& body, bool reset, float x, float y) {
  anim = nullptr;
  body = nullptr;
  const bool cycle = hasSelection() && !reset;
  VtDArray<VagPickAnimBody> hits;
  pick(hits, pickHiddenBodies, x - 2, y - 2, x + 2, y + 2);
  if (hits.count() == 0) return;
  int answer = 0;
  // With hits A, B, C and A as primary, the answer is B, and after B it is C. The loop stops short
  // of the last hit, so from C, or from a primary not under the click, the answer is A.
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
  // This mode toggles the nearest hit without stepping to the bodies behind it, and a miss leaves
  // the selection alone.
  if (mode == 1) {
    VtDArray<VagPickAnimBody> hits;
    pick(hits, pickHiddenBodies, x - 2, y - 2, x + 2, y + 2);
    for (const VagPickAnimBody& hit : hits) {
      if (!hit.anim || !hit.body || !bodyAllowed(hit.anim, hit.body->id())) continue;
      if (hit.anim->isBodySelected(hit.body->id())) {
        removeFromSelection(hit.anim, hit.body);
      } else {
        addToSelection(hit.anim, hit.body);
        // The old mark goes before the new one is set, since both bodies may belong to one
        // animation.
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
  // Whole seconds are compared: at 1000 ticks per second, a gap of 2999 still steps on and 3000
  // starts again from the nearest body.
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
