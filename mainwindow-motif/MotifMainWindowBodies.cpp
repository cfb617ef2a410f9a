// The bodies of the main scene: which one is selected, the set-up window's
// choice shown there and in the 3-D view, and the handles that turn and
// move the selected body in the 2-D view.
#include <iostream>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "windows/ProblemSetupWindow.h"

// Keeps the main scene's selection, the rotate and translate handles and the 3-D view's selection
// in step. Code that changes the selection then calls _showMainSelectionEverywhere, which attaches
// the handle the mouse mode asks for and passes the body's id to the 3-D view. Dragging a handle
// comes back through its callback to _bodyMovedByHandle, which refreshes what depends on the pose.
// Handles go only on bodies of modelAnims.anims[0]; with a selection in another animation they
// stay detached.
typedef MotifMainWindow::Impl MW;

namespace {

// The set, at or below the given one, whose main-scene animation it is.
AnimSet* animSetOf(AnimSet* set, const VagAnim* anim) {
  if (!set || !anim) return nullptr;
  // Only slot 0 is compared, so an animation held in slot 1 of a set is not found.
  if (set->anims[0] == anim) return set;
  for (AnimSet* child : set->children)
    if (AnimSet* found = animSetOf(child, anim)) return found;
  return nullptr;
}

// Rotate Body and Translate Body of the Mouse Mode menu.
constexpr int kRotateBodyMode = 8;
constexpr int kTranslateBodyMode = 9;

}  // namespace

void MW::_setUpHandles() {
  manipHandler.attach(&glView);
  // The lambdas capture nothing, so the object reaches them through clientData and must outlive
  // any callback.
  rotateHandle.afterChange = [](VagRotHandle*, void* data) { static_cast<MW*>(data)->_bodyMovedByHandle(); };
  rotateHandle.clientData = this;
  translateHandle.positionChanged = [](VagTransHandle*, void* data) {
    static_cast<MW*>(data)->_bodyMovedByHandle();
  };
  translateHandle.clientData = this;
}

void MW::_bodyMovedByHandle() {
  _reloadAnalysisFrame();
  refreshVariablesWindow();
  Transaction t;
  postRedraw3DView(t);
}

VagBody* MW::selectedMainBody() {
  // The null test on slot 0 matters: without it a null selected animation would match an empty
  // slot.
  if (!scene.hasSelection() || !modelAnims.anims[0] || scene.selectedAnim() != modelAnims.anims[0])
    return nullptr;
  return scene.selectedBody();
}

void MW::selectedBody(AnimSet*& animSet, int& bodyId) {
  // Both outputs are reset first, so every early return reports no set. Callers must test animSet,
  // as an id of 0 also comes back when the set is found but no body is selected.
  animSet = nullptr;
  bodyId = 0;
  if (!scene.hasSelection() || !scene.selectedAnim()) return;
  const VagAnim* anim = scene.selectedAnim();
  AnimSet* found = animSetOf(&modelAnims, anim);
  if (!found) found = animSetOf(&secondaryAnims, anim);
  for (int i = 0; !found && i < cameraSets.sets.count(); ++i)
    if (cameraSets.sets[i]) found = animSetOf(&cameraSets.sets[i]->anims, anim);
  if (!found) return;
  animSet = found;
  bodyId = scene.selectedBody() ? scene.selectedBody()->id() : 0;
}

VagAnim* MW::attachRotateHandle() {
  // Detaching comes before the mode and selection tests, so a change of either removes the old
  // handle even when no new one is attached.
  detachRotateHandle();
  if (mouseMode != kRotateBodyMode) return nullptr;
  VagBody* body = selectedMainBody();
  if (!body) return nullptr;
  VagAnim* anim = modelAnims.anims[0];
  rotateHandle.attach(anim, body, true);
  rotateHandle.setReferenceBody(body);
  manipHandler.addManipulator(&rotateHandle);
  return anim;
}

void MW::detachRotateHandle() {
  // Being attached and being registered are checked separately, so a handle in just one of the two
  // states is still cleaned up.
  if (!rotateHandle.attached && !manipHandler.contains(&rotateHandle)) return;
  if (manipHandler.contains(&rotateHandle)) manipHandler.removeManipulator(&rotateHandle);
  rotateHandle.removeFromAnimation();
}

VagAnim* MW::attachTranslateHandle() {
  detachTranslateHandle();
  if (mouseMode != kTranslateBodyMode) return nullptr;
  VagBody* body = selectedMainBody();
  if (!body) return nullptr;
  VagAnim* anim = modelAnims.anims[0];
  translateHandle.attach(anim, body);
  translateHandle.driveBody = true;
  translateHandle.active = true;
  translateHandle.setReferenceBody(nullptr);
  manipHandler.addManipulator(&translateHandle);
  return anim;
}

void MW::detachTranslateHandle() {
  if (!translateHandle.attached && !manipHandler.contains(&translateHandle)) return;
  if (manipHandler.contains(&translateHandle)) manipHandler.removeManipulator(&translateHandle);
  translateHandle.removeFromAnimation();
}

void MW::_showMainSelectionEverywhere() {
  // Each call detaches its own handle first and then checks the mode, so at most one ends up
  // attached: in mode 8 the second call only detaches.
  attachRotateHandle();
  attachTranslateHandle();
  hideOptions.updateSensitivity();
  // The 3-D view shows the same body of the model's other animation.
  VagSceneManip& threeD = threeDDialog.scene();
  // Cleared first, so a selection outside the model's main animation leaves nothing selected in
  // the 3-D view.
  threeD.clearSelection();
  if (VagBody* body = selectedMainBody())
    if (modelAnims.anims[1]) threeD.selectBody(modelAnims.anims[1], body->id(), 0);
  Transaction t;
  postRedraw3DView(t);
}

void MW::showSetupSelection() {
  ProblemSetupWindow* setup = problemSetupWindow();
  VaGenericBody* chosen = setup ? setup->impl()->selectedBody() : nullptr;
  // Only the id crosses over from the set-up window's body. With no window or no choice there, the
  // main selection is emptied.
  if (chosen && modelAnims.anims[0])
    scene.selectBody(modelAnims.anims[0], chosen->id(), 0);
  else
    scene.clearSelection();
  _showMainSelectionEverywhere();
}

void MW::selectCameraSetRoot(CameraSet* cameraSet) {
  if (!cameraSet || cameraSet->anims.children.count() == 0 || !cameraSet->anims.children[0]) {
    std::cerr << "No sub-anims on camera set.\n";
    return;
  }
  VagAnim* anim = cameraSet->anims.children[0]->anims[0];
  // A null animation gives a null model, so the test below covers both. Each early return leaves
  // the previous selection as it was.
  VagGraphicModel* model = anim ? anim->graphicModel() : nullptr;
  if (!model) {
    std::cerr << "No model for sub-anim\n";
    return;
  }
  const VagBody* root = model->body(0);
  if (!root || root->numChildren() == 0) {
    std::cerr << "No roots\n";
    return;
  }
  // Body 0 itself is not selected but its first child, hence the check for children above.
  scene.selectBody(anim, root->child(0)->id(), 0);
  _showMainSelectionEverywhere();
}
