// The scene's body selection: the ordered pairs, the primary body, and the
// selected and primary marks in the animations kept in step with them.
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "scene/VagScene.h"

namespace {

// The body of that id in the animation's model, or null.
VagBody* modelBody(const VagAnim* anim, int id) {
  if (!anim || !anim->graphicModel()) return nullptr;
  VagBody* body = anim->graphicModel()->body(id);
  // The id is compared as well, so a lookup that answers with some other body counts as a miss.
  return body && body->id() == id ? body : nullptr;
}

// The body, then its parent and so on, without the model's root (id 0).
std::vector<VagBody*> ancestorList(VagBody* body) {
  std::vector<VagBody*> out;
  for (VagBody* b = body; b && b->id() != 0; b = b->parentBody) out.push_back(b);
  return out;
}

// Depth first from each direct child, each animation before its children.
void collectAnimations(VagAnim* anim, std::vector<VagAnim*>& out) {
  out.push_back(anim);
  for (VagAnim* child : anim->children) collectAnimations(child, out);
}

}  // namespace

// With no filter set, every body is allowed.
bool VagScene::bodyAllowed(VagAnim* anim, int bodyId) {
  return !bodyFilter || bodyFilter(this, anim, bodyId, bodyFilterData);
}

int VagScene::selectionIndex(const VagAnim* anim, const VagBody* body) const {
  for (int i = 0; i < selection.count(); ++i)
    if (selection[i].anim == anim && selection[i].body == body) return i;
  return -1;
}

void VagScene::forgetPrimary() {
  if (primaryAnim) primaryAnim->clearCurrentBody();
  primaryAnim = nullptr;
  primaryBody = nullptr;
}

// Picks the body with the highest selection serial among the animations below the scene, so
// serials must be comparable between animations. With serials 5 and 9, the body with 9 wins. If
// nothing is selected the primary is left as it is, which is why callers run forgetPrimary first.
void VagScene::electPrimary() {
  std::vector<VagAnim*> anims;
  for (VagAnim* child : children) collectAnimations(child, anims);
  VagAnim* bestAnim = nullptr;
  VagBody* bestBody = nullptr;
  uint64_t bestSerial = 0;
  for (VagAnim* anim : anims) {
    VagBody* body = nullptr;
    uint64_t serial = 0;
    anim->lastSelectedBody(body, serial);
    if (body && (!bestBody || serial > bestSerial)) {
      bestAnim = anim;
      bestBody = body;
      bestSerial = serial;
    }
  }
  if (!bestBody) return;
  bestAnim->setCurrentBody(bestBody->id());
  primaryAnim = bestAnim;
  primaryBody = bestBody;
}

void VagScene::clearSelection() {
  // The marks are cleared through the pairs, so this must run before the list is emptied.
  for (const VagAnimBody_t& p : selection) p.anim->deselectBody(p.body->id());
  selection.clear();
  forgetPrimary();
}

// Empties the list without touching the listed animations or bodies, so their selected marks stay.
// The primary animation is still called, through forgetPrimary.
void VagScene::forgetSelection() {
  selection.clear();
  forgetPrimary();
}

// The animation's own mark guards against duplicates, so mark and list must change together. The
// primary is left to the caller.
void VagScene::addToSelection(VagAnim* anim, VagBody* body) {
  if (!anim || !body || anim->isBodySelected(body->id())) return;
  anim->selectBody(body->id());
  selection.append(VagAnimBody_t{anim, body});
}

void VagScene::removeFromSelection(VagAnim* anim, VagBody* body) {
  const int at = selectionIndex(anim, body);
  if (at < 0) return;
  // Deselecting comes before the election; otherwise the body being removed could be elected
  // again.
  anim->deselectBody(body->id());
  selection.removeAt(at);
  if (anim == primaryAnim && body == primaryBody) {
    forgetPrimary();
    electPrimary();
  }
}

// Unmarks and drops the animation's pairs while the others keep their order. The election waits
// until all the marks are cleared, because it reads the animations and not the list.
void VagScene::dropAnimationPairs(VagAnim* anim) {
  VtDArray<VagAnimBody_t> kept;
  for (const VagAnimBody_t& p : selection) {
    if (p.anim == anim)
      anim->deselectBody(p.body->id());
    else
      kept.append(p);
  }
  selection = kept;
  if (anim == primaryAnim) {
    forgetPrimary();
    electPrimary();
  }
}

void VagScene::removeAnimationFromSelection(VagAnim* anim) {
  if (anim) dropAnimationPairs(anim);
}

// Children are dropped as well. The primary may pass to a child's body for a moment and move on
// when that child's turn comes.
void VagScene::animationRemoved(VagAnim* anim) {
  if (!anim) return;
  dropAnimationPairs(anim);
  for (VagAnim* child : anim->children) animationRemoved(child);
}

// Lists the bodies from the primary up to the common ancestor and down to the target. If the
// primary's chain is 5, 3, 1 and the target's is 4, 3, 1, the path is 5, 3, 4.
void VagScene::selectionPath(VtDArray<VagAnimBody_t>& out, VagAnim* toAnim, VagBody* toBody) const {
  out.clear();
  // This also covers the root body, whose ancestor list is empty.
  if (primaryAnim == toAnim && primaryBody == toBody) {
    out.append(VagAnimBody_t{toAnim, toBody});
    return;
  }
  const std::vector<VagBody*> first = ancestorList(primaryBody);
  const std::vector<VagBody*> second = ancestorList(toBody);
  // The lowest common ancestor, within one animation only.
  int common = -1, commonInSecond = int(second.size());
  if (primaryAnim == toAnim)
    for (int i = 0; i < int(first.size()) && common < 0; ++i)
      for (int j = 0; j < int(second.size()); ++j)
        if (first[size_t(i)] == second[size_t(j)]) {
          common = i;
          commonInSecond = j;
          break;
        }
  // Without a common ancestor, as between two animations or two branches that meet at the root,
  // both chains are listed in full, the second from its top down.
  const int firstEnd = common < 0 ? int(first.size()) : common;
  for (int i = 0; i < firstEnd; ++i) out.append(VagAnimBody_t{primaryAnim, first[size_t(i)]});
  if (common >= 0) out.append(VagAnimBody_t{primaryAnim, first[size_t(common)]});
  for (int j = commonInSecond - 1; j >= 0; --j) out.append(VagAnimBody_t{toAnim, second[size_t(j)]});
}

// Mode 0 replaces the selection, mode 1 toggles the body and mode 2 adds the path from the primary
// to it. With no primary there is nothing to extend, so the selection is replaced whatever the
// mode.
void VagScene::selectBody(VagAnim* anim, int bodyId, int mode) {
  if (!bodyAllowed(anim, bodyId)) return;
  // Ids come from picks and dialogs: one the model lacks changes nothing.
  VagBody* body = modelBody(anim, bodyId);
  if (!body) return;
  if (mode == 0 || !primaryBody) {
    clearSelection();
    addToSelection(anim, body);
  } else if (mode == 1) {
    if (anim->isBodySelected(bodyId)) {
      removeFromSelection(anim, body);
      // Returns early because removeFromSelection has already settled the primary; going on would
      // make the deselected body primary.
      return;
    }
    if (primaryAnim) primaryAnim->clearCurrentBody();
    addToSelection(anim, body);
  } else if (mode == 2) {
    VtDArray<VagAnimBody_t> path;
    selectionPath(path, anim, body);
    for (const VagAnimBody_t& p : path) addToSelection(p.anim, p.body);
  }
  if (primaryAnim) primaryAnim->clearCurrentBody();
  anim->setCurrentBody(bodyId);
  primaryAnim = anim;
  primaryBody = body;
}

void VagScene::copySelection(VtDArray<VagAnimBody_t>& out) const { out = selection; }

// Groups the pairs by animation; the order in which they were selected is not carried over.
void VagScene::selectionByAnimation(VagSceneSelectionMap& out) const {
  out.clear();
  for (const VagAnimBody_t& p : selection) out[p.anim].insert(p.body);
}

// The first body replaces the old selection and the others are toggled on. lastBody is held back
// to the end because each selectBody makes its body primary. An empty set with no last body leaves
// the selection unchanged.
void VagScene::selectBodySet(const VagSceneSelectionMap& set, VagAnim* lastAnim, VagBody* lastBody) {
  bool first = true;
  for (const auto& entry : set)
    for (VagBody* body : entry.second) {
      if (body == lastBody) continue;
      selectBody(entry.first, body->id(), first ? 0 : 1);
      first = false;
    }
  if (lastAnim && lastBody) selectBody(lastAnim, lastBody->id(), first ? 0 : 1);
}
