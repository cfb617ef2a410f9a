// The model hooks over the sample project on a test display: deleting
// markers renumbers every set's globs and trackers, the model checked
// against the problem definition, and the motion re-timed to a new master.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <GL/gl.h>
#include <Xm/Text.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "media/VgImageFile.h"
#include "motion/VaAnimData.h"
#include "motion/VaMotion.h"
#include "setup/PendravineProject.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/ProblemSetupWindow.h"

namespace {

// Calls the main window's operations on markers, motion, selection, saving and images directly
// through mw and checks mostly the data they leave behind, with pixels compared only for the
// rotate handle. Each test gets its own temporary directory, into which SetUp writes the sample
// project before opening it, so a test may change the model freely. Checks that expect an error
// box run the action through shownBy, which closes the box and returns its text. The global
// exception handler outlives a single test, so it is cleared on both sides of each one.
class ModelHooks : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), SampleSettings()));
    showMainWindow(pvtest::sizedShell(900, 800), false);
    // Only one stderr capture can be active at a time in gtest, so this one has to end before a
    // test body starts its own.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
    testing::internal::GetCapturedStderr();
    // Cleared again after the open, so that a later hasMessages() check speaks only of what the
    // test itself did.
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override {
    closeMainWindow();
    VtGlobalExceptionHandler().clear();
  }
  // The text of the exception dialog that the action shows, closed.
  std::string shownBy(const std::function<void()>& action) {
    std::string shown;
    // The answer is registered before the action runs, so it is waiting whether the box comes up
    // during the action or in the pumping after it.
    pvtest::whenShown(mw->mainForm, "exceptionDialog", [&](Widget d) {
      char* t = XmTextGetString(XtNameToWidget(d, "*text"));
      shown = t;
      XtFree(t);
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
    action();
    // The pump's result is not checked: with no box the text stays empty, and it is the caller's
    // search for the expected message that fails.
    pvtest::pumpUntil([&] { return !shown.empty(); });
    // The dialog wraps long lines.
    for (char& ch : shown)
      if (ch == '\n') ch = ' ';
    return shown;
  }

  // As a fixture member it is destroyed after TearDown, so the project's files are still there
  // while the window closes.
  pvtest::TempDir dir;
};

TEST_F(ModelHooks, DeletingMarkersRenumbersEverySetsGlobsAndTrackers) {
  ASSERT_GE(mw->analyzeManager.realMarkerCount(), 5);
  // A second set, so that the renumbering is seen to reach more than the current one.
  CameraSet* other = mw->_createCameraSet(kCameraSetBlank, "other");
  ASSERT_GE(mw->cameraSets.sets.count(), 2);
  const short ids[6] = {1, 2, 3, 4, 5, 0};
  for (CameraSet* set : mw->cameraSets.sets) {
    VhGIDFrameCam* r = set->globIds.data->list.newFrameCam(99, 1, 6);
    for (int i = 0; i < 6; ++i) r->ids[i] = ids[i];
    // Each tracker carries its old id as its percentage, which shows after the renumbering which
    // tracker ended up under which id.
    set->imageTrackers.clear();
    for (int id : {2, 3, 5}) set->imageTrackers[id].adaptivePercent = id;
  }
  Transaction t;
  // Both ids are in the numbering before the deletion. Marker 1 stays, 2 and 4 become 0, 3 has one
  // deleted marker below it and becomes 2, 5 has two and becomes 3. So the globs 1 2 3 4 5 0 turn
  // into 1 0 2 0 3 0, and of the trackers 2, 3 and 5 the first goes while the others move to 2 and
  // 3.
  mw->deleteMarkers(t, VtDArray<int>{4, 2});
  EXPECT_TRUE(t.isPending(mw->redraw2DView));
  EXPECT_TRUE(t.isPending(mw->redraw3DView));
  // The redraws were only to be requested, so none is left pending when t goes out of scope.
  t.pending.clear();
  for (CameraSet* set : mw->cameraSets.sets) {
    SCOPED_TRACE(set->name.chars());
    const VhGIDFrameCam* r = set->globIds.data->list.findRecord(99, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<int>(r->ids.begin(), r->ids.end()), (std::vector<int>{1, 0, 2, 0, 3, 0}));
    // The size is asserted first because at() throws on a missing key.
    ASSERT_EQ(set->imageTrackers.size(), 2u);
    EXPECT_EQ(set->imageTrackers.at(2).adaptivePercent, 3);
    EXPECT_EQ(set->imageTrackers.at(3).adaptivePercent, 5);
  }
  (void)other;
}

TEST_F(ModelHooks, ModelIsCheckedAgainstTheProblemDefinition) {
  VhProbDefData* problem = mw->problemSetup.probDef.data;
  VhBodyDefData* bodies = mw->problemSetup.bodyDef.data;
  ASSERT_TRUE(problem && bodies && problem->bodyMaps.count() > 0);
  // The sample agrees with itself: nothing is shown.
  mw->checkModelAgainstProblemDefinition();
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  VhPDDBodyMap* map = problem->bodyMaps.last();
  VhBDBody* body = bodies->findBody(map->name);
  ASSERT_NE(body, nullptr);
  // Row 3 of the matrix holds the translation, so this moves the body by 0.0002 in y: a small
  // difference, but one that must be reported. The definition is the window's own data, not a
  // copy, so the check sees the edit.
  body->baseMatrix.m[3][1] += 2e-4f;
  const std::string expected = "The body definition base matrix for " + std::string(map->name.chars()) +
                               " (" + std::to_string(map->id) + ") is different in the graphic model.";
  const std::string warned = shownBy([&] { mw->checkModelAgainstProblemDefinition(); });
  EXPECT_NE(warned.find(expected), std::string::npos) << warned;
  // Taken back before the next case, or the matrix message could come up along with the one about
  // the missing body.
  body->baseMatrix.m[3][1] -= 2e-4f;

  const VtStr name = map->name;
  // Only the problem definition's entry is renamed. The graphic model keeps its bodies, so the
  // lookup by name finds none.
  map->name = VtStr("nowhere");
  EXPECT_NE(shownBy([&] { mw->checkModelAgainstProblemDefinition(); })
                .find("The graphic model does not have body (nowhere) which is specified in the problem "
                      "definition."),
            std::string::npos);
  map->name = name;
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(ModelHooks, MotionIsRetimedToTheNewMaster) {
  CameraSet* master = mw->cameraSets.master;
  ASSERT_NE(master, nullptr);
  master->frameRate = 30;
  CameraSet* fast = mw->_createCameraSet(kCameraSetImageSequence, "fast");
  // Fifty frames at 60 per second last longer than the twenty old ones at 30, so the last new
  // frames have no old motion to take.
  for (int f = 1; f <= 50; ++f) {
    fast->imageFrames.append(f);
    fast->imageFiles.append("missing.rgb");
  }
  fast->frameRate = 60;
  struct Case {
    float startShift;                       // in old frames
    std::vector<std::pair<int, int>> kept;  // new frame, old frame (0: none)
  } cases[] = {
      {0, {{1, 1}, {19, 10}, {39, 20}, {50, 0}}},
      // One old frame earlier: new frame 1 falls on old frame 0.
      {-1, {{1, 0}, {3, 1}, {21, 10}, {50, 0}}},
  };
  // New frame n falls on old frame 1 + (n - 1) / 2 + startShift. Without a shift 19 gives 10 and
  // 39 gives 20, while 50 gives 25.5, past the last old frame, so it must be absent. With a shift
  // of -1, 3 gives 1 and 21 gives 10. The listed frames that are kept are odd, so they land
  // exactly on an old frame, where the value is its id.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startShift);
    // A motion of frames 1..20 whose value is the frame's id.
    auto* old = new VaMotion(1, 0);
    for (int f = 1; f <= 20; ++f) {
      VaFrame frame(f, 1);
      frame.values[0] = float(f);
      old->appendFrame(frame);
    }
    // The animations point at the motion too, so they are detached before it is deleted and
    // attached again once the new one is in place.
    mw->_setSceneMotion(mw->modelAnims, nullptr);
    delete mw->motion.data;
    mw->motion.data = old;
    mw->_setSceneMotion(mw->modelAnims, old);
    // Start times are in seconds, so a shift counted in old frames is divided by the old rate: -1
    // starts the new set 1/30 s earlier.
    fast->startTime = master->startTime + c.startShift / 30.0f;

    mw->remapMotionToMasterCameraSet(fast);
    // The remapped motion must be both the window's own and the one the model's animation plays;
    // the pointer old is not used after the call.
    const VaMotion* now = mw->modelAnims.anims[0]->motion();
    ASSERT_EQ(now, mw->motion.data);
    for (const auto& k : c.kept) {
      const VaFrame* f = now->frame(k.first);
      if (k.second == 0) {
        EXPECT_EQ(f, nullptr) << k.first;
        continue;
      }
      ASSERT_NE(f, nullptr) << k.first;
      EXPECT_EQ(f->values[0].value, float(k.second)) << k.first;
    }
  }
}

TEST_F(ModelHooks, SelectedBodiesAndTheirHandles) {
  VagAnim* main = mw->modelAnims.anims[0];
  ASSERT_TRUE(main && main->graphicModel());
  // Both start with values that are not the answer, so the checks show that selectedBody
  // overwrites them even with nothing selected.
  AnimSet* set = &mw->secondaryAnims;
  int id = -1;
  mw->selectedBody(set, id);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(mw->selectedMainBody(), nullptr);

  VagBody* body = main->graphicModel()->findBody(mw->problemSetup.probDef.data->bodyMaps.last()->name);
  ASSERT_NE(body, nullptr);
  mw->scene.selectBody(main, body->id(), 0);
  EXPECT_EQ(mw->selectedMainBody(), body);
  mw->selectedBody(set, id);
  EXPECT_EQ(set, &mw->modelAnims);
  EXPECT_EQ(id, body->id());

  // Each handle only in its own mouse mode, and one at a time.
  const auto rotating = [&] { return mw->manipHandler.contains(&mw->rotateHandle); };
  const auto moving = [&] { return mw->manipHandler.contains(&mw->translateHandle); };
  // The handles go by the mouse mode: 8 lets the rotate handle attach, 9 the translate handle, and
  // 1 neither, even though a body is selected.
  mw->mouseMode = 1;
  EXPECT_EQ(mw->attachRotateHandle(), nullptr);
  EXPECT_EQ(mw->attachTranslateHandle(), nullptr);
  EXPECT_FALSE(rotating() || moving());
  mw->mouseMode = 8;
  EXPECT_EQ(mw->attachRotateHandle(), main);
  EXPECT_EQ(mw->attachTranslateHandle(), nullptr);
  EXPECT_TRUE(rotating());
  // A drag's report reads the pose back into the solver.
  ASSERT_TRUE(mw->frameHasMotion(mw->sceneFrame()));
  // Cleared first, so that finding it set afterwards proves the callback loaded the frame. The
  // callback is called by hand with the handle's own client data, and needs a frame that has
  // motion.
  mw->analysisFrameLoaded = false;
  ASSERT_NE(mw->rotateHandle.afterChange, nullptr);
  mw->rotateHandle.afterChange(&mw->rotateHandle, mw->rotateHandle.clientData);
  EXPECT_TRUE(mw->analysisFrameLoaded);
  mw->mouseMode = 9;
  // Asking for the handle of the other mode returns null, and after the two calls the rotate
  // handle is gone from the handler, not just inactive.
  EXPECT_EQ(mw->attachRotateHandle(), nullptr);
  EXPECT_EQ(mw->attachTranslateHandle(), main);
  EXPECT_FALSE(rotating());
  EXPECT_TRUE(moving());
  EXPECT_TRUE(mw->translateHandle.active);
  // The mode still allows the translate handle, but without a selected body the attach call takes
  // it away.
  mw->scene.clearSelection();
  EXPECT_EQ(mw->attachTranslateHandle(), nullptr);
  EXPECT_FALSE(moving());
}

TEST_F(ModelHooks, SetupSelectionIsShownInBothScenes) {
  VagAnim* main = mw->modelAnims.anims[0];
  ProblemSetupWindow* setup = mw->problemSetupWindow();
  ASSERT_TRUE(main && main->graphicModel() && setup);
  VagBody* body = main->graphicModel()->findBody(mw->problemSetup.probDef.data->bodyMaps.last()->name);
  ASSERT_NE(body, nullptr);
  // The selection starts in the setup window and is carried over by showSetupSelection. The main
  // scene shows the body on the model's animation 0 and the 3-D dialog on animation 1, so there
  // the body is compared by id and not by pointer.
  setup->impl()->selectBodyById(body->id());
  mw->showSetupSelection();
  EXPECT_EQ(mw->selectedMainBody(), body);
  VagSceneManip& threeD = mw->threeDDialog.scene();
  ASSERT_NE(threeD.selectedBody(), nullptr);
  EXPECT_EQ(threeD.selectedBody()->id(), body->id());
  EXPECT_EQ(threeD.selectedAnim(), mw->modelAnims.anims[1]);
}

TEST_F(ModelHooks, CameraSetRootNeedsASubAnimationWithAModel) {
  CameraSet* set = mw->cameraSets.current;
  ASSERT_NE(set, nullptr);
  set->anims.children.clear();
  testing::internal::CaptureStderr();
  mw->selectCameraSetRoot(set);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No sub-anims on camera set.\n");
  auto* child = new AnimSet;
  child->anims[0] = new VagAnim;
  // The child's animation was made with plain new above, so the set is given a matching delete to
  // free it with.
  child->freeAnim = [](VagAnim* anim) { delete anim; };
  set->anims.children.append(child);
  testing::internal::CaptureStderr();
  mw->selectCameraSetRoot(set);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No model for sub-anim\n");
  EXPECT_FALSE(mw->scene.hasSelection());
}

TEST_F(ModelHooks, SecondaryAnimationsGoOnPastABadDescription) {
  CameraSet* set = mw->_createCameraSet(kCameraSetBlank, "props");
  VtDArray<VaAnimData> descriptions;
  descriptions.setCount(3);
  descriptions[0].setModel(dir.file(kSampleModelFile).c_str());
  descriptions[1].setModel(dir.file("missing.vgm").c_str());
  descriptions[2].setModel(dir.file(kSampleModelFile).c_str());
  // The translation marks the third description, so that it can be recognised after the bad one
  // has dropped out.
  descriptions[2].setTranslation(VtPoint(1, 2, 3));
  testing::internal::CaptureStderr();
  const std::string shown = shownBy([&] { mw->addSecondaryAnimations(set->anims, descriptions); });
  testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("missing.vgm"), std::string::npos) << shown;
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  // The bad description leaves no empty place: the first becomes child 0 and the third child 1.
  ASSERT_EQ(set->anims.children.count(), 2);
  ASSERT_TRUE(set->anims.anims[0] && set->anims.anims[1]);
  // A child has two drawables sharing one graphic model, the first in wire frame and the second
  // not, and each hangs under the set's drawable of the same index.
  for (const AnimSet* child : set->anims.children) {
    ASSERT_TRUE(child->anims[0] && child->anims[1]);
    EXPECT_NE(child->anims[0]->graphicModel(), nullptr);
    EXPECT_EQ(child->anims[1]->graphicModel(), child->anims[0]->graphicModel());
    EXPECT_TRUE(child->anims[0]->drawOptions.wireFrame);
    EXPECT_FALSE(child->anims[1]->drawOptions.wireFrame);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(child->anims[i]->parent, set->anims.anims[i]);
  }
  // The description travels with its set, and its placement with both drawables.
  VtPoint at;
  ASSERT_TRUE(set->anims.children[1]->animData.getTranslation(at));
  EXPECT_EQ(at.x, 1.0f);
  EXPECT_EQ(at.z, 3.0f);
  VtCoordSystem m;
  set->anims.children[1]->anims[1]->getTransform(m);
  EXPECT_EQ(m.m[3][0], 1.0f);
  EXPECT_EQ(m.m[3][2], 3.0f);
  // The set's drawables are in the main scene.
  EXPECT_EQ(set->anims.anims[0]->parent, &mw->scene);
}

// File > Save Project keeps naming an animation whose model the open could
// not read, in its place among those shown, the project's and a set's.
TEST_F(ModelHooks, SaveKeepsTheAnimationsTheOpenCouldNotShow) {
  PendravineProject project;
  ASSERT_TRUE(project.readFile(VtStr(dir.file(kSampleProjectFile).c_str())));
  ASSERT_EQ(project.cameraSets.size(), 1u);
  const std::vector<std::string> names = {"first", "gone", "last"};
  // The unreadable animation stands between two good ones, so a save that put it at the end would
  // give first, last, gone and fail the comparison of names.
  for (const std::string& name : names) {
    VaAnimData a;
    a.setModel(dir.file(name == "gone" ? "gone.vgm" : kSampleModelFile).c_str());
    a.setName(VtStr(name.c_str()));
    project.animations.append(a);
    project.cameraSets[0].animations.append(a);
  }
  const std::string path = dir.file("animations.pvp");
  ASSERT_TRUE(project.writeFile(VtStr(path.c_str())));
  // Each animation that cannot be shown has its box; every box is closed.
  std::string shown;
  std::function<void(Widget)> close = [&](Widget d) {
    char* t = XmTextGetString(XtNameToWidget(d, "*text"));
    shown += t;
    XtFree(t);
    XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
    // An answer serves one box, so it registers itself again for the next: the project's list and
    // the set's each have an unreadable animation.
    pvtest::whenShown(mw->mainForm, "exceptionDialog", close);
  };
  // One answer is still waiting when the test ends. This is declared after shown and close, so it
  // is destroyed before the variables that answer refers to.
  pvtest::AnswerScope answers;
  pvtest::whenShown(mw->mainForm, "exceptionDialog", close);
  testing::internal::CaptureStderr();
  window->openProject(VtStr(path.c_str()));
  pvtest::pumpUntil([&] { return !shown.empty(); });
  testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("gone.vgm"), std::string::npos) << shown;
  // Only the two readable animations are shown. The third name has to reach the saved file by
  // another way than the scene.
  EXPECT_EQ(mw->secondaryAnims.children.count(), 2);

  const std::string saved = dir.file("saved.pvp");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(mw->saveProjectAs(VtStr(saved.c_str()))) << pvtest::newestMessage();
  testing::internal::GetCapturedStderr();
  PendravineProject read;
  ASSERT_TRUE(read.readFile(VtStr(saved.c_str())));
  ASSERT_EQ(read.cameraSets.size(), 1u);
  const auto namesOf = [](const VtDArray<VaAnimData>& list) {
    std::vector<std::string> out;
    for (const VaAnimData& a : list) out.push_back(a.name().chars());
    return out;
  };
  EXPECT_EQ(namesOf(read.animations), names);
  EXPECT_EQ(namesOf(read.cameraSets[0].animations), names);
}

TEST_F(ModelHooks, ReopenedProjectShowsItsTitleAndTheMarkersDialogWhereItStood) {
  char* title = nullptr;
  // The string belongs to the shell and is not freed here. It is fetched again after the
  // reopening, when shell is another widget.
  XtVaGetValues(shell, XmNtitle, &title, nullptr);
  ASSERT_NE(title, nullptr);
  EXPECT_NE(std::string(title).find(kSampleProjectFile), std::string::npos) << title;

  WindowState state;
  state.x = 150;
  state.y = 120;
  mw->restoreMarkerWindowState(state);
  mw->showMarkerWindow();
  Widget dialog = XtNameToWidget(mw->mainForm, "*markerDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); }));
  pvtest::drain();
  Position x0 = 0, y0 = 0;
  // The position is read from the dialog's shell, which is what stands on the screen, and only
  // once it is viewable. A window manager may shift it, so the reopened dialog is compared with
  // this reading and not with 150, 120.
  XtVaGetValues(XtParent(dialog), XmNx, &x0, XmNy, &y0, nullptr);
  const std::string saved = dir.file("again.pvp");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(mw->saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
  testing::internal::GetCapturedStderr();

  // Quit, then open the saved project in a new window.
  closeMainWindow();
  showMainWindow(pvtest::sizedShell(900, 800), false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(window->openProject(VtStr(saved.c_str())));
  testing::internal::GetCapturedStderr();
  // The old dialog went with its window, so it is looked up anew. Nothing here asks for the
  // markers dialog: opening the project must bring it up.
  dialog = XtNameToWidget(mw->mainForm, "*markerDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); }));
  pvtest::drain();
  Position x1 = 0, y1 = 0;
  XtVaGetValues(XtParent(dialog), XmNx, &x1, XmNy, &y1, nullptr);
  EXPECT_EQ(x1, x0);
  EXPECT_EQ(y1, y0);
  XtVaGetValues(shell, XmNtitle, &title, nullptr);
  EXPECT_NE(std::string(title).find("again.pvp"), std::string::npos) << title;
}

TEST_F(ModelHooks, LinearizedFrameImageIsResampledThroughTheLens) {
  CameraSet* set = mw->cameraSets.current;
  ASSERT_TRUE(set && set->calibration.data);
  set->currentCamera = 0;
  set->linearize = true;
  set->gamma = 1.0f;
  ASSERT_TRUE(mw->currentCameraCalibrated());
  const int w = 64, h = 55;
  const auto install = [&] {
    uint32_t* pixels = new uint32_t[w * h];
    // With one colour everywhere, a pixel resampled from inside the image keeps its value, and any
    // other value shows that it came from outside.
    for (int i = 0; i < w * h; ++i) pixels[i] = 0x11223344u;
    set->setImage(pixels, w, h, true);
    set->imageBufferWidth = w;
    set->imageBufferHeight = h;
  };
  // K 0: the image stays as it is.
  set->calibration.data->setK(0, 0.0f);
  install();
  mw->applyImageAdjustments();
  EXPECT_EQ(set->image[0], 0x11223344u);
  // A strong K throws the corners out of the 512 x 440 frame; the middle stays.
  set->calibration.data->setK(0, 1e-5f);
  install();
  mw->applyImageAdjustments();
  EXPECT_EQ(set->image[0], 255u);
  EXPECT_EQ(set->image[size_t(w * h - 1)], 255u);
  // The middle pixel is row 27, column 32, index 27 * 64 + 32 = 1760. It stays near the centre of
  // the lens, so it still reads from inside the image.
  EXPECT_EQ(set->image[size_t(h / 2) * w + w / 2], 0x11223344u);
}

TEST_F(ModelHooks, ControlPointIsWhereItsRaysMeet) {
  const VhCalibration& merged = mw->cameraSets.combined.merged;
  ASSERT_GE(merged.cameraCount(), 2);
  // The first id past the real markers, so the position has to come from the rays and not from the
  // model.
  const int local = mw->analyzeManager.realMarkerCount() + 1;
  const VtPoint truth(4.0f, 4.0f, 40.0f);
  // The measured frame: one glob of the control point per camera, on the
  // point's projection.
  const auto measured = [&](int cameras) {
    // The list holds plain pointers made with new below, so clearing it alone would leak the ids
    // of the previous call.
    for (GIDCamera* c : mw->combinedGlobIds) delete c;
    mw->combinedGlobIds.clear();
    mw->combinedFrame.setCameraCount(0);
    mw->combinedFrame.setCameraCount(cameras);
    for (int c = 0; c < cameras; ++c) {
      float x = 0, y = 0;
      merged.projectPoint(truth, c, x, y);
      mw->combinedFrame.cameras[c] = new VhRDCamera(c + 1);
      mw->combinedFrame.cameras[c]->globs.append(VhRDGlob{1, x, y});
      auto* ids = new GIDCamera;
      // The ids run parallel to the camera's globs: the entry at index 0 names the glob at index
      // 0.
      ids->append(short(local));
      mw->combinedGlobIds.append(ids);
    }
  };
  measured(2);
  VtPoint at;
  ASSERT_TRUE(mw->markerPosition(at, local));
  EXPECT_NEAR(at.x, truth.x, 0.05f);
  EXPECT_NEAR(at.y, truth.y, 0.05f);
  EXPECT_NEAR(at.z, truth.z, 0.05f);
  // One ray fixes no point.
  measured(1);
  EXPECT_FALSE(mw->markerPosition(at, local));
}

TEST_F(ModelHooks, MarkerMovesAndBindsReachTheSetupAndTheSolver) {
  const int count = mw->analyzeManager.realMarkerCount();
  ASSERT_GE(count, 10);
  // A problem marker: its body-definition position.
  mw->setMarkerPosition(2, VtPoint(0.5f, -1.0f, 2.0f));
  EXPECT_EQ(mw->problemSetup.bodyDefMarkerPosition(2).z, 2.0f);
  // A control point: its record in its camera set.
  CameraSet* set = mw->cameraSets.current;
  Marker point;
  point.id = mw->_nextLocalMarkerId();
  set->markers.append(point);
  mw->setMarkerPosition(point.id, VtPoint(7, 8, 9));
  EXPECT_EQ(mw->_localMarker(point.id)->local.y, 8.0f);
  // The control point's move must leave the problem marker where it was put.
  EXPECT_EQ(mw->problemSetup.bodyDefMarkerPosition(2).x, 0.5f);
  // Bound to another body: the set-up and the solver both have it there.
  testing::internal::CaptureStderr();
  mw->markerEdited(10, VtStr("LeftLeg"), VtPoint(0, 0, -3));
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(mw->problemSetup.realMarkerBodyName(10).chars(), "LeftLeg");
  EXPECT_EQ(mw->problemSetup.bodyDefMarkerPosition(10).z, -3.0f);
  // The solver was configured again from it.
  EXPECT_EQ(mw->analyzeManager.realMarkerCount(), count);
}

// The 2-D view drawn once, read back bottom row first, and saved.
std::vector<uint32_t> drawView(MotifMainWindow::Impl* mw, const char* name) {
  int vw = 0, vh = 0;
  mw->_viewSize(vw, vh);
  VgwGLWidget::Window& view = mw->glView.normal;
  view.beginDrawing();
  glClearColor(0.25f, 0.25f, 0.25f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  mw->draw2DView();
  glFinish();
  // Read before swapBuffers, since the back buffer's contents are undefined after a swap.
  glReadBuffer(GL_BACK);
  std::vector<uint32_t> pixels(size_t(vw) * size_t(vh), 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // The packed format puts red in the high byte of each uint32_t whatever the machine's byte
  // order. A row of four-byte pixels always fits the alignment of 4, so the vector needs no
  // padding.
  glReadPixels(0, 0, vw, vh, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, pixels.data());
  view.swapBuffers();
  view.endDrawing();
  const std::string folder = pvtest::buildFolder() + "/screenshots";
  // The result is ignored because the folder usually exists already from an earlier picture.
  mkdir(folder.c_str(), 0777);
  VgWriteImage(VtStr((folder + "/" + name + ".png").c_str()), vw, vh, 100, pixels.data(), VG_IMAGE_PNG24);
  return pixels;
}

TEST_F(ModelHooks, RotateHandleIsDrawnOnTheSelectedBody) {
  VagAnim* main = mw->modelAnims.anims[0];
  ASSERT_TRUE(main && main->graphicModel());
  {
    Transaction t;
    mw->_setCurrentFrameId(t, 1);
  }
  pvtest::drain();
  VagBody* body = main->graphicModel()->findBody(mw->problemSetup.probDef.data->bodyMaps.last()->name);
  ASSERT_NE(body, nullptr);
  // Selected before the first picture, so that any marking of the selected body is in both and
  // only the mouse mode differs between them.
  mw->scene.selectBody(main, body->id(), 0);
  testing::internal::CaptureStderr();
  const std::vector<uint32_t> before = drawView(mw, "model-hooks-no-handle");
  {
    Transaction t;
    // Changing the mode attaches the handle by itself; attachRotateHandle is not called here.
    mw->_setMouseMode(8, t);
  }
  ASSERT_TRUE(mw->manipHandler.contains(&mw->rotateHandle));
  const std::vector<uint32_t> after = drawView(mw, "model-hooks-rotate-handle");
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(before.size(), after.size());
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  // More than 50 differing pixels are asked for, so a few stray ones do not pass for a drawn
  // handle.
  EXPECT_GT(changed, 50u);
  pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), "model-hooks-window");
}

}  // namespace
