// The main window's share of the model edits: markers deleted, moved and
// bound, the model checked against the problem definition, the motion
// re-timed to a new master set, and the main animation's mapping rebuilt.
#include <algorithm>
#include <cmath>

#include "app/DefaultMapping.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "motion/VaAnimData.h"
#include "motion/VaMotion.h"
#include "animation/VagAnimFromDescription.h"
#include "animation/VagForeignAnim.h"
#include "setup/MarkerRenumbering.h"
#include "toolkit/VtExceptionHandler.h"

// Carries edits of markers, bodies and the master camera set through to the data and views that
// depend on them. Marker edits change the problem set-up, the analysis manager or the camera sets
// first, and post predicted positions and redraws afterwards. remapAnimation and
// remapMotionToMasterCameraSet replace an object the scene's drawables point to: they build the
// new one, detach the old, delete it and attach the new. addSecondaryAnimations hangs further
// animations under a parent set, a pair of drawables for each description.
typedef MotifMainWindow::Impl MW;

void MW::deleteMarker(Transaction& t, int marker) {
  VtDArray<int> one;
  one.append(marker);
  deleteMarkers(t, one);
}

void MW::deleteMarkers(Transaction& t, const VtDArray<int>& markers) {
  // The analysis manager still has the count from before the deletion.
  const MarkerRenumbering table(markers, analyzeManager.realMarkerCount());
  for (CameraSet* set : cameraSets.sets)
    if (set) table.apply(*set);
  _updateGlobIdField();
  {
    // This block ends own's life before the marker dialog is rebuilt; the redraws below go into
    // the caller's t, which lives on.
    Transaction own;
    postReconfigureAnalyzeManager(own);
    postUpdateMeasuredPositions(own);
    postUpdatePredictedPositions(own);
  }
  if (markerDialog.isCreated()) markerDialog.rebuild();
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// A real marker, numbered 1 to realMarkerCount, is written to both the analysis manager and the
// body definition, so the two keep the same position. Any other number is looked up as a local
// marker; if there is none, only the dialog's details are refreshed.
void MW::setMarkerPosition(int marker, const VtPoint& point) {
  if (marker >= 1 && marker <= analyzeManager.realMarkerCount()) {
    analyzeManager.setLocalPosition(marker, point.x, point.y, point.z);
    problemSetup.setBodyDefMarkerPosition(marker, point);
  } else if (Marker* local = _localMarker(marker)) {
    local->local = point;
  }
  markerDialog.refreshDetails();
}

void MW::markersChanged() {
  markerDialog.refreshDetails();
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}

// Name and position both go into problemSetup before the analysis manager is reconfigured and the
// dialog rebuilt. markersChanged comes last because it posts the redraws.
void MW::markerEdited(int marker, const VtStr& name, const VtPoint& point) {
  problemSetup.setRealMarkerBodyName(marker, name);
  problemSetup.setBodyDefMarkerPosition(marker, point);
  _reconfigureAnalyzeManager();
  if (markerDialog.isCreated()) markerDialog.rebuild();
  _updateMeasuredPositions();
  markersChanged();
}

void MW::remapAnimation() {
  VagAnim* main = modelAnims.anims[0];
  VagGraphicModel* model = main ? main->graphicModel() : nullptr;
  if (!model || !problemSetup.probDef.data) return;
  VaLoadedMapping* mapping = makeMappingFromProblemDefinition(*model, *problemSetup.probDef.data);
  // Without a new mapping the old one stays in use; nothing has been detached yet.
  if (!mapping) return;
  VaGraphicMapping* old = main->mapping();
  // The drawables share one mapping, so all of them let go of it before the delete; one left out
  // would keep a dangling pointer.
  for (VagAnim* anim : modelAnims.anims)
    if (anim) anim->setMapping(nullptr);
  delete old;
  for (VagAnim* anim : modelAnims.anims)
    if (anim) anim->setMapping(mapping);
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// Stops at the first body that is missing or differs, so one call reports at most one problem.
void MW::checkModelAgainstProblemDefinition() {
  const VagAnim* main = modelAnims.anims[0];
  const VagGraphicModel* model = main ? main->graphicModel() : nullptr;
  const VhProbDefData* problem = problemSetup.probDef.data;
  const VhBodyDefData* bodies = problemSetup.bodyDef.data;
  if (!model || !problem) return;
  for (const VhPDDBodyMap* map : problem->bodyMaps) {
    if (!map) continue;
    const VagBody* body = model->findBody(map->name);
    if (!body) {
      VtReportError("The graphic model does not have body (%s) which is specified in the problem definition.",
                    map->name.chars());
      reportPendingError();
      return;
    }
    const VhBDBody* defined = bodies ? bodies->findBody(map->name) : nullptr;
    // A body without a body definition has nothing to be compared with and is passed over.
    if (!defined) continue;
    VtCoordSystem base;
    body->coordSystem(base);
    float largest = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        largest = std::max(largest, std::fabs(base.m[i][j] - defined->baseMatrix.m[i][j]));
    // A NaN element counts as different too.
    if (largest > 1e-4f || std::isnan(largest)) {
      VtReportWarning("The body definition base matrix for %s (%d) is different in the graphic model.",
                      map->name.chars(), map->id);
      reportPendingError();
      return;
    }
  }
}

// Rebuilds the motion on the new master's frame numbers by matching times. It must run while
// cameraSets.master is still the old set, since the old frames are found through that set. Without
// a motion, a new master or an old one, nothing changes.
void MW::remapMotionToMasterCameraSet(CameraSet* newMaster) {
  VagAnim* main = modelAnims.anims[0];
  const VaMotion* old = main ? main->motion() : nullptr;
  const CameraSet* oldMaster = cameraSets.master;
  if (!old || !newMaster || !oldMaster) return;
  auto* remapped = new VaMotion(old->numSysVars(), 0);
  const std::pair<int, int> range = newMaster->frameRange();
  for (int i = range.first; i <= range.second; ++i) {
    const int source = _frameAtTime(oldMaster, 3, newMaster->frameToTime(i));
    // New frames with no counterpart in the old motion are left out, so the result can have gaps.
    if (source <= 0) continue;
    const VaFrame* frame = old->frame(source);
    if (!frame) continue;
    // Copied because several new frames may match one old frame. If new frame 10 falls at the time
    // of old frame 20, frame 20's data is appended with id 10.
    VaFrame copy(*frame);
    copy.id = i;
    remapped->appendFrame(copy);
  }
  // The drawables drop their motion before it is deleted and get the new one only once motion.data
  // holds it.
  _setSceneMotion(modelAnims, nullptr);
  delete motion.data;
  motion.data = remapped;
  _setSceneMotion(modelAnims, motion.data);
}

namespace {

bool isForeignKind(int kind) { return kind == VA_ANIM_BVH || kind == VA_ANIM_HTR || kind == VA_ANIM_ASF; }

}  // namespace

// Returns a new animation that the caller must free, or null on failure.
VagAnim* MW::_newSecondaryAnim(const VaAnimData& description) {
  // BVH, HTR and ASF/AMC come in through the foreign-format loader, which
  // the description loader refuses them for.
  if (!isForeignKind(description.kind)) return VagNewAnimFromDescription(description, false);
  auto* anim = new VagAnim;
  VagAnimLoadInfo info;
  if (!VagLoadForeignAnim(*anim, description, info)) {
    // A failed load may have filled the animation in part, so it is cleared before the delete.
    VagClearAnim(*anim);
    delete anim;
    return nullptr;
  }
  return anim;
}

// Each description stands alone: one that fails is reported and skipped, and the rest are still
// added.
void MW::addSecondaryAnimations(AnimSet& parent, const VtDArray<VaAnimData>& descriptions) {
  for (const VaAnimData& description : descriptions) {
    // Remembered so that an error already pending does not by itself count as a failure of this
    // description.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    VagAnim* built = _newSecondaryAnim(description);
    const bool failed =
        !built || (VtGlobalExceptionHandler().newestEntry() != mark && VtGlobalExceptionHandler().hasError());
    if (failed) {
      // An animation can be built and still have raised an error; it is then freed here, as
      // nothing else holds it yet.
      if (built) {
        VagClearAnim(*built);
        delete built;
      }
      reportPendingError();
      continue;
    }
    // A parent without drawables gets an empty pair to hang its children on.
    if (!parent.anims[0] || !parent.anims[1]) {
      // Only the empty places are filled. The parent joins the scenes here, so one that already
      // has both drawables is not added again.
      for (VagAnim*& anim : parent.anims)
        if (!anim) anim = new VagAnim;
      addAnimationToScenes(parent);
    }
    VtPoint translation, rotation, scale(1, 1, 1);
    description.getTranslation(translation);
    description.getRotation(rotation);
    description.getScale(scale);
    auto* set = new AnimSet;
    // The drawables in this set come from new, so the set is told to free them with a plain
    // delete.
    set->freeAnim = [](VagAnim* anim) { delete anim; };
    // Both drawables show the one model; the main scene's in wire frame.
    set->anims[0] = built;
    set->anims[1] = new VagAnim;
    set->anims[1]->copyModelFrom(*built);
    // The transform is set on both drawables, so the model stands in the same place in each.
    for (VagAnim* anim : set->anims) anim->setTransformFromAngles(translation, rotation, scale);
    built->drawOptions.flagsSet = true;
    built->drawOptions.wireFrame = true;
    // A BVH, HTR or ASF skeleton has bones and no skin: they are what shows,
    // drawn over the solved model's skin, which would hide them where the
    // two agree.
    if (isForeignKind(description.kind))
      for (VagAnim* anim : set->anims) {
        anim->showBones = true;
        anim->drawOptions.flagsSet = true;
        anim->drawOptions.bonesPickOnly = true;
      }
    // Matching indices keep each child under the parent drawable of its own scene.
    for (int i = 0; i < 2; ++i) parent.anims[i]->addChild(set->anims[i]);
    parent.children.append(set);
    set->animData = description;
  }
}
