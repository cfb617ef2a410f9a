// Installing the graphic model, the problem set-up documents and the
// motion together. A refused document never costs the operator the motion
// already held: it is set aside first and put back on any failure.
#include <iostream>
#include <utility>

#include "app/DefaultMapping.h"
#include "app/KeptMessages.h"
#include "app/MainWindow.h"
#include "capture/VhProject.h"
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/MarkerWindow.h"
#include "windows/ProblemSetupWindow.h"

namespace {

// Swaps what two holders hold: data, snapshot and path.
template <class T>
void swapHolders(FileObj<T>& a, FileObj<T>& b) {
  // The pointers change hands without copying a document, so each object keeps exactly one holder
  // throughout the exchange.
  std::swap(a.data, b.data);
  std::swap(a.snapshot, b.snapshot);
  std::swap(a.path, b.path);
}

// Configures a throwaway manager, so a refused combination of documents leaves the window's own
// analyzeManager as it was. The verdict comes from the messages reported during configure, not
// from a return value.
bool configureTrial(const VhProbDefData& problem, const VhBodyDefData& bodies, const VhLimitData& limits,
                    const VhSearchData& search) {
  VhpAnalyzeManager trial;
  KeptMessages keep;
  trial.configure(problem, bodies, limits, search, VtGlobalExceptionHandler());
  if (!keep.stepFailed()) return true;
  std::cerr << "Error configuring analyze manager\n";
  return false;
}

}  // namespace

// Order matters: loading the model clears the whole problem set-up, the body definition is read
// against the problem definition, and the limits are tried against the documents already
// installed. After a failure the later steps are skipped through ok.
void MainWindow::Impl::_installProblemSetup(const VtStr& graphicModel, const VtStr& graphicScaling,
                                            const FileSource& problemDef, const FileSource& bodyDef,
                                            const FileSource& searchParams, const FileSource& limits) {
  // The animations let go of the motion before its holder is emptied, since later steps delete
  // whatever the holder then contains.
  _setSceneMotion(modelAnims, nullptr);
  FileObj<VaMotion> aside;
  swapHolders(aside, motion);

  bool ok = true;
  if (graphicModel.isNull()) {
    _clearGraphicModel();
  } else {
    _loadGraphicModel(graphicModel);
    // The model and scaling loaders return nothing, so their failure shows only in the global
    // error chain.
    ok = !VtGlobalExceptionHandler().hasError();
    // Recorded after the load because _setGraphicModel resets both path fields.
    if (ok) graphicModelPath = graphicModel;
    if (ok && !graphicScaling.isNull()) {
      _loadGraphicScaling(graphicScaling);
      ok = !VtGlobalExceptionHandler().hasError();
      if (ok) graphicScalingPath = graphicScaling;
    }
    // The body definition governs this whole branch: without it the problem definition, search
    // parameters and limits are not read at all.
    const bool hasBodyDef = !bodyDef.contents.isNull() || !bodyDef.path.isNull();
    if (ok && hasBodyDef) {
      if (problemDef.contents.isNull() && problemDef.path.isNull()) {
        VtReportError("BODY_DEF specified without PROBLEM_DEF.");
        ok = false;
      } else {
        ok = _loadProblemAndBodyDefinition(problemDef, bodyDef);
      }
      if (ok) {
        if (searchParams.contents.isNull() && searchParams.path.isNull())
          VtReportWarning("BODY_DEF specified without SEARCH_PARAMS.");
        else
          ok = _loadSearchParameters(searchParams);
      }
      if (ok && (!limits.contents.isNull() || !limits.path.isNull())) ok = _loadLimits(limits);
    }
  }

  if (ok) {
    {
      // The inner block ends the transaction before _setMotion reads the variable count from the
      // analyze manager.
      Transaction t;
      postReconfigureAnalyzeManager(t);
    }
    // False here means the operator declined the change of variable count; aside is then still
    // intact for the restore below.
    if (_setMotion(aside)) return;
  }
  // Refused or failed: the motion held before comes back as it was (a new
  // graphic model may have emptied the holder in between).
  _setSceneMotion(modelAnims, nullptr);
  swapHolders(aside, motion);
  _setSceneMotion(modelAnims, motion.data);
}

// Everything is loaded into local holders and checked first; problemSetup changes only after the
// trial configuration has succeeded.
bool MainWindow::Impl::_loadProblemAndBodyDefinition(const FileSource& problemDef,
                                                     const FileSource& bodyDef) {
  KeptMessages keep;
  FileObj<VhProbDefData> problem;
  if (!problem.load(problemDef)) return false;
  FileObj<VhBodyDefData> bodies;
  if (!bodies.load(bodyDef, *problem.data)) return false;

  // Without a model there is nothing to compare with, and the body check below lets every map
  // through.
  const VagGraphicModel* model = modelAnims.anims[0] ? modelAnims.anims[0]->graphicModel() : nullptr;
  for (const VhPDDBodyMap* map : problem.data->bodyMaps) {
    if (!map || (model && model->findBody(map->name))) continue;
    VtReportErrorStr(VtStr("Body '") + map->name +
                     VtStr("' is in the problem definition, but not the graphic model."));
    VtReportError("The problem definition is not compatible with the graphic model.");
    return false;
  }
  // The new problem is tried with empty limits, and the same empty limits are installed below, so
  // limits held for the previous problem are not applied to this one.
  const VhLimitData noLimits;
  if (!configureTrial(*problem.data, *bodies.data, noLimits, *problemSetup.searchParams.data)) return false;

  // From here the locals hold the previous documents, so later code must read the new ones through
  // problemSetup.
  swapHolders(problemSetup.probDef, problem);
  swapHolders(problemSetup.bodyDef, bodies);
  delete problemSetup.limits.data;
  problemSetup.limits.data = new VhLimitData(noLimits);
  if (keep.stepFailed()) return false;
  if (model) {
    // Both model animations share one mapping.
    VaGraphicMapping* old = modelAnims.anims[0]->mapping();
    VaLoadedMapping* mapping = makeMappingFromProblemDefinition(*model, *problemSetup.probDef.data);
    for (VagAnim* a : modelAnims.anims)
      if (a) a->setMapping(mapping);
    delete old;
  }
  return true;
}

// No trial configuration is run here; the parameters first meet the other documents in the limits
// trial or in the reconfiguration.
bool MainWindow::Impl::_loadSearchParameters(const FileSource& source) {
  KeptMessages keep;
  FileObj<VhSearchData> search;
  if (!search.load(source) || keep.stepFailed()) return false;
  swapHolders(problemSetup.searchParams, search);
  return true;
}

bool MainWindow::Impl::_loadLimits(const FileSource& source) {
  KeptMessages keep;
  FileObj<VhLimitData> loaded;
  if (!loaded.load(source) || keep.stepFailed()) return false;
  // The candidate limits are tried with the installed documents, so those must be in place before
  // this call.
  if (!configureTrial(*problemSetup.probDef.data, *problemSetup.bodyDef.data, *loaded.data,
                      *problemSetup.searchParams.data))
    return false;
  swapHolders(problemSetup.limits, loaded);
  return true;
}

// A file that fails to open leaves the present model and set-up untouched, because
// _setGraphicModel is reached only after a successful read.
void MainWindow::Impl::_loadGraphicModel(const VtStr& path) {
  KeptMessages keep;
  VagGraphicModel* model = new VagGraphicModel;
  model->open(path);
  if (keep.stepFailed()) {
    delete model;
    return;
  }
  VagAnim* anim = new VagAnim;
  anim->setModel(model);
  _setGraphicModel(anim, VtStr());
}

void MainWindow::Impl::_clearGraphicModel() { _setGraphicModel(new VagAnim, VtStr()); }

// Takes ownership of anim: its model goes to the lasting pair of animations, its motion, if it has
// one, to the holder, and the emptied shell is deleted.
void MainWindow::Impl::_setGraphicModel(VagAnim* anim, const VtStr& motionPath) {
  ProblemSetupWindow* window = problemSetupWindow();
  problemSetup.clear();
  if (window) window->impl()->clearBodySelection();
  analyzeManager.reset();
  graphicScalingPath = VtStr();
  graphicModelPath = VtStr();

  _setSceneMotion(modelAnims, nullptr);
  // During an install the real motion sits in the caller's aside holder, so these deletes do not
  // reach it.
  delete motion.data;
  delete motion.snapshot;
  motion.data = new VaMotion;
  motion.snapshot = new VaMotion;
  motion.path = VtStr();

  clearSceneSelections();
  _clearCameraSetAnimation(modelAnims);
  // The pair is created and added to the scenes once; later models are copied into the same two
  // objects.
  if (!modelAnims.anims[0]) {
    modelAnims.anims[0] = new VagAnim;
    modelAnims.anims[1] = new VagAnim;
    addAnimationToScenes(modelAnims);
  }
  for (VagAnim* a : modelAnims.anims) a->copyModelFrom(*anim);

  if (VaMotion* given = anim->motion()) {
    // Detached from anim first, since the holder becomes the owner and anim is deleted at the end.
    anim->setMotion(nullptr);
    delete motion.data;
    motion.data = given;
  }
  motion.markSaved();
  motion.path = motionPath;

  initSceneGraphics();
  modelAnims.anims[0]->setWireFrame(true, false);
  modelAnims.anims[1]->setWireFrame(false, false);
  if (cameraSets.current) _updateSceneFrame();

  // Must come before anim gives up its model, which is read here.
  if (window) window->impl()->setGraphicModel(anim->graphicModel());
  // The model now belongs to the pair.
  anim->setModel(nullptr);
  delete anim;
}

// Must follow the model load, as it scales the model the animations hold now. On success both
// animations receive the same scalings object, so it is not deleted here.
void MainWindow::Impl::_loadGraphicScaling(const VtStr& path) {
  KeptMessages keep;
  VaGraphicScaling* scalings = new VaGraphicScaling;
  scalings->readFile(path, true);
  if (keep.stepFailed()) {
    delete scalings;
    return;
  }
  for (VagAnim* a : modelAnims.anims)
    if (a) a->setBodyScalings(scalings);
  // Both animations show one model: scaling it once scales both views.
  if (VagGraphicModel* model = modelAnims.anims[0] ? modelAnims.anims[0]->graphicModel() : nullptr)
    model->setBodyScalings(*scalings);
}

// Moves the contents of given into the motion holder. A false return happens before anything is
// changed.
bool MainWindow::Impl::_setMotion(FileObj<VaMotion>& given) {
  const int setupCount = analyzeManager.sysVarCount();
  // With 120 frames of 30 variables and a set-up of 36, the operator is asked and acceptance
  // resizes the motion to 36. A motion without frames skips the question.
  if (given.data->frameCount() > 0 && given.data->numSysVars() != setupCount) {
    if (!confirmMotionVariableCount(given.data->numSysVars(), setupCount)) return false;
    given.data->setNumSysVars(setupCount);
  }
  _setSceneMotion(modelAnims, nullptr);
  delete motion.data;
  delete motion.snapshot;
  motion.data = given.data;
  motion.snapshot = given.snapshot;
  // The emptied holder gets fresh objects, so it shares no pointer with motion and its data can
  // still be dereferenced.
  given.data = new VaMotion;
  given.snapshot = new VaMotion;
  motion.path = given.path;
  given.path = VtStr();
  _setSceneMotion(modelAnims, motion.data);
  return true;
}

// Dereferences all four documents, so each holder must have data even when no file was loaded.
// Clearing the flags keeps paths from the earlier configuration from counting as valid.
void MainWindow::Impl::_reconfigureAnalyzeManager() {
  analyzeManager.configure(*problemSetup.probDef.data, *problemSetup.bodyDef.data, *problemSetup.limits.data,
                           *problemSetup.searchParams.data, VtGlobalExceptionHandler());
  rawPathValid = false;
  threeDPathsValid = false;
}

namespace {

// Leaves contents at its default, so the path alone decides whether the installer sees a document
// as given.
FileSource fileOnly(const VtStr& path) {
  FileSource source;
  source.path = path;
  return source;
}

}  // namespace

// The installer returns no result, so the updates after it run for a refused set-up as well and
// show whatever is held then.
void MainWindow::Impl::_installProblemSetupFromPaths(const ProblemSetupPaths& paths) {
  _clearSelectionsAndHandles();
  _installProblemSetup(paths.graphicModel, VtStr(), fileOnly(paths.problemDefinition),
                       fileOnly(paths.bodyDefinition), fileOnly(paths.searchParams), fileOnly(paths.limits));
  if (MarkerWindow* w = markerWindow())
    if (w->isShown()) w->update();
  _updateMeasuredPositions();
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}

// Unlike the route from separate paths, this one also passes a graphic scaling file, and it does
// not refresh the marker window.
void MainWindow::Impl::_installProblemSetupFromCaptureProject(const VhProject& project) {
  _clearSelectionsAndHandles();
  _installProblemSetup(project.graphicsModelFile(), project.graphicScalingFile(),
                       fileOnly(project.problemDefFile()), fileOnly(project.bodyDefFile()),
                       fileOnly(project.searchParamsFile()), fileOnly(project.limitsFile()));
  _updateMeasuredPositions();
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}
