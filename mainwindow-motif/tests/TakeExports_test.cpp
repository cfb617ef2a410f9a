// The take's exports on the sample: marker paths as C3D and TRC against
// what Export Tovera Marker Paths writes, and the solved motion as BVH,
// ASF/AMC and HTR read back by readers written from the formats'
// descriptions.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "mainwindow/export/TakeExports.h"

#include <X11/IntrinsicP.h>
#include <Xm/PushBG.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "mainwindow-motif/tests/MenuItems.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "mainwindow-motif/tests/TruthGlobs.h"
#include "motion/VaAnimData.h"
#include "problem/VhMarkerDef.h"
#include "scene/VagFloor.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ExportChecks.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ScreenDump.h"
#include "testsupport/Screenshot.h"
#include "testsupport/SolvedSkeleton.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"
#include "widgets/VwFSDialog.h"
#include "windows/Transaction.h"
#include "windows/motif/SecondaryAnimsDialog.h"

namespace {

class TakeExports : public pvtest::SuiteSampleWindow<TakeExports> {
 public:
  static SampleSettings sampleSettings() { return SampleSettings(); }

 protected:
  TakeExports() : scene(SampleSettings()) {}
  void SetUp() override {
    // The dialogs' data folders are the test's own.
    VtSetDataDir(VtStr(dir.path().c_str()));
    ASSERT_NO_FATAL_FAILURE(openSample(500, 400));
    pvtest::drain();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    closeWindow();
    VtGlobalExceptionHandler().clear();
  }
  // Globs on the truth in every camera, and the truth as the solved motion.
  void solvedTake() {
    pvtest::placeTruthGlobs(*mw, scene);
    VaMotion& motion = *mw->motion.data;
    for (int f = 1; f <= scene.settings().frames; ++f) {
      VtDArray<VaVar> values;
      for (float v : scene.pose(f)) values.append(VaVar(v));
      const VaFrame frame(f, values);
      if (motion.frame(f))
        motion.updateFrame(frame);
      else
        motion.insertFrame(frame);
    }
    for (VagAnim* a : mw->modelAnims.anims)
      if (a) a->motionChanged();
  }
  std::string file(const char* name) const { return dir.file(name); }

  SampleScene scene;
  pvtest::TempDir dir;
  pvtest::ScopedEnv zentuData{"ZENTU_DATA_DIR", nullptr};
  pvtest::ScopedEnv vyrData{"VYR_DATA_DIR", nullptr};
  pvtest::ScopedEnv toData{"TO_DATA_DIR", nullptr};
};

// Every marker and frame of the C3D and TRC files lies within 0.01 mm of
// the Tovera export's position, with its label, the take's rate and first
// frame, and gaps where the Tovera file has no position; and each label
// follows one marker of the scene, every frame within 0.01 mm of where the
// scene puts it (the truth the globs were made from), seen by every camera
// with rays that meet. What a miss does to the residual is
// SolvedExports.MarkerPathsOfATakeWhoseRaysMissByAKnownDistance.
TEST_F(TakeExports, MarkerPathsMatchTheToveraExport) {
  solvedTake();
  // Marker 3 loses its globs on frames 2 and 3.
  for (int f : {2, 3})
    for (int c = 0; c < scene.settings().cameras; ++c) mw->_setGlobId(2, 0, mw->cameraSets.master, c, f);
  const std::string tovera = file("take.markers");
  ASSERT_TRUE(mw->exportMarkerPaths(VtStr(tovera.c_str())));
  pvtest::C3DContents c3d;
  pvtest::TRCContents trc;
  ASSERT_NO_FATAL_FAILURE(
      pvtest::exportMarkerPathsAndReadBack(*mw, file("take.c3d"), file("take.trc"), c3d, trc));
  VtMDData markers;
  ASSERT_TRUE(markers.load(VtStr(tovera.c_str())));

  const int frames = scene.settings().frames;
  EXPECT_EQ(c3d.frames, frames);
  EXPECT_EQ(c3d.firstFrame, 1);
  EXPECT_FLOAT_EQ(c3d.rate, SampleSettings::kFrameRate);
  EXPECT_EQ(c3d.units, "mm");
  EXPECT_EQ(trc.header["OrigDataStartFrame"], "1");
  EXPECT_EQ(trc.header["DataRate"], "30");
  ASSERT_EQ(trc.rows.size(), size_t(frames));
  ASSERT_EQ(int(c3d.labels.size()), markers.unboundPaths.count());
  EXPECT_EQ(c3d.labels, trc.labels);
  ASSERT_EQ(int(c3d.labels.size()), scene.markerCount());
  // The scene's marker positions of every frame, in millimetres.
  std::vector<std::vector<VtPoint>> truth(size_t(frames) + 1);
  for (int f = 1; f <= frames; ++f) truth[size_t(f)] = scene.markerPositions(scene.pose(f));
  const auto mmFrom = [&](int f, int m, float x, float y, float z) {
    const VtPoint& t = truth[size_t(f)][size_t(m)];
    return std::sqrt(std::pow(x - t.x * 25.4, 2) + std::pow(y - t.y * 25.4, 2) + std::pow(z - t.z * 25.4, 2));
  };
  std::vector<int> followed;
  int gaps = 0;
  for (int i = 0; i < markers.unboundPaths.count(); ++i) {
    const VtMDUnboundPath& path = *markers.unboundPaths.at(i);
    const std::string label = path.name.chars();
    EXPECT_EQ(c3d.labels[size_t(i)], label);
    std::map<int, const VtMDPosition*> byFrame;
    for (int k = 0; k < path.positions.count(); ++k)
      byFrame[path.positions.at(k)->frame] = path.positions.at(k);
    int marker = -1;  // the scene's marker the label follows
    for (int f = 1; f <= frames; ++f) {
      const pvtest::C3DPoint& p = c3d.data[size_t(f - 1)][size_t(i)];
      const pvtest::TRCContents::Row& row = trc.rows[size_t(f - 1)];
      EXPECT_EQ(row.frame, f);
      if (p.valid && marker < 0) {
        double best = 1e30;
        for (int m = 0; m < scene.markerCount(); ++m)
          if (mmFrom(f, m, p.x, p.y, p.z) < best) {
            best = mmFrom(f, m, p.x, p.y, p.z);
            marker = m;
          }
        followed.push_back(marker);
      }
      if (p.valid) {
        EXPECT_LT(mmFrom(f, marker, p.x, p.y, p.z), 0.01) << label << " frame " << f;
        EXPECT_LT(mmFrom(f, marker, row.x[size_t(i)], row.y[size_t(i)], row.z[size_t(i)]), 0.01)
            << label << " frame " << f;
      }
      auto it = byFrame.find(f);
      ASSERT_EQ(p.valid, it != byFrame.end()) << label << " frame " << f;
      ASSERT_EQ(bool(row.valid[size_t(i)]), p.valid) << label << " frame " << f;
      if (!p.valid) {
        ++gaps;
        continue;
      }
      const VtMDPosition& t = *it->second;
      for (auto xyz : {std::make_pair(p.x, t.x), std::make_pair(p.y, t.y), std::make_pair(p.z, t.z)})
        EXPECT_NEAR(xyz.first, xyz.second * 25.4, 0.01) << label << " frame " << f;
      EXPECT_NEAR(row.x[size_t(i)], t.x * 25.4, 0.01) << label << " frame " << f;
      EXPECT_NEAR(row.y[size_t(i)], t.y * 25.4, 0.01) << label << " frame " << f;
      EXPECT_NEAR(row.z[size_t(i)], t.z * 25.4, 0.01) << label << " frame " << f;
      // Every camera sees every truth glob; the rays meet at the point.
      EXPECT_EQ(p.cameras, 0xf) << label << " frame " << f;
      // The rays meet at the truth: the residual byte holds its smallest
      // measured value, one unit of |POINT:SCALE|; no more, and no less,
      // since 0 would call the measured point interpolated.
      EXPECT_NEAR(p.residual, -c3d.scale, -c3d.scale * 1e-4) << label << " frame " << f;
    }
  }
  EXPECT_EQ(gaps, 2);
  // One label for each marker of the scene.
  std::sort(followed.begin(), followed.end());
  EXPECT_TRUE(std::adjacent_find(followed.begin(), followed.end()) == followed.end());
  EXPECT_EQ(int(followed.size()), scene.markerCount());
}

// A callback that stops the gathering fails the export, says so and leaves
// the old file; the analysis frame is the scene's again.
TEST_F(TakeExports, StoppingAnExportKeepsTheOldFile) {
  solvedTake();
  const std::string path = dir.write("take.c3d", "old");
  int calls = 0;
  const ExportProgress stopAtFive = [&calls](int done, int) {
    ++calls;
    return done < 5;
  };
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(exportMarkerPathsC3D(*mw, VtStr(path.c_str()), stopAtFive));
  EXPECT_EQ(pvtest::newestMessage(), kExportStoppedMessage);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(pvtest::TempDir::read(path), "old");
  EXPECT_TRUE(mw->analysisFrameLoaded);
}

// The solved motion written in each format and read back by readers of
// the formats' own (testsupport/SkeletonFileReaders.h, which says what
// each format leaves to the writer) poses every joint of every frame
// where the solve has it.
TEST_F(TakeExports, SolvedMotionReadsBackInEveryFormat) {
  solvedTake();
  pvtest::expectEveryFormatOnTheSolve(*mw, dir, "solve", scene.settings().frames, pvtest::leafTips(scene));
  // The ASF export writes its motion beside the skeleton.
  EXPECT_FALSE(pvtest::TempDir::read(file("solve.amc")).empty());
}

// The sample's BVH, imported again, draws over the solved skeleton in the
// 3D View: a root-window screenshot for review, and the view's picture
// changes where the imported skeleton's bones lie.
TEST_F(TakeExports, TheImportedBVHDrawsOverTheSolvedSkeleton) {
  solvedTake();
  {
    Transaction t;
    mw->_setCurrentFrameId(t, 30);
  }
  pvtest::drain();
  mw->showThreeDWindow();
  MotifThreeDDialog& threeD = mw->threeDDialog;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(threeD.shell()); }));
  Display* display = XtDisplay(threeD.shell());
  auto picture = [&](const char* name) {
    threeD.localData->lookThroughCamera();
    threeD.localData->viewer.glWidget.normal.redrawNow();
    pvtest::drain();
    std::string written;
    EXPECT_TRUE(pvtest::saveScreenshot(display, DefaultRootWindow(display), name, &written));
    return pvtest::TempDir::read(written);
  };
  const std::string before = picture("TakeExportsSolvedSkeleton");
  // The view's own pixels without the floor, whose grid covers the view:
  // the background is then one colour, the corner's.
  auto withoutFloor = [&] {
    VagFloor& floor = threeD.scene().floor;
    const bool surface = floor.drawSurface, grid = floor.drawGrid;
    floor.drawSurface = floor.drawGrid = false;
    threeD.localData->lookThroughCamera();
    threeD.localData->viewer.glWidget.normal.redrawNow();
    pvtest::drain();
    pvtest::ScreenImage image = pvtest::imageOfWindow(display, threeD.localData->viewer.glWidget.normal.drawable());
    floor.drawSurface = surface;
    floor.drawGrid = grid;
    return image;
  };
  const pvtest::ScreenImage solvedView = withoutFloor();
  ASSERT_TRUE(solvedView.ok()) << solvedView.error;
  const std::string path = file("sample.bvh");
  ASSERT_TRUE(exportSolvedMotion(*mw, MotionExportFormat::Bvh, VtStr(path.c_str()), ExportProgress()));
  ASSERT_TRUE(mw->importAnimationFile(VtStr(path.c_str()))) << pvtest::newestMessage();
  pvtest::drain();
  const std::string after = picture("TakeExportsImportedBVHOverSolvedSkeleton");
  EXPECT_FALSE(after.empty());
  EXPECT_TRUE(before != after) << "the imported skeleton left the 3D View as it was";
  // Over the solved skeleton: the view changes, and only where the solved
  // skeleton was drawn (within a few pixels), since both take one pose.
  const pvtest::ScreenImage both = withoutFloor();
  ASSERT_TRUE(both.ok()) << both.error;
  ASSERT_EQ(both.width, solvedView.width);
  ASSERT_EQ(both.height, solvedView.height);
  const uint32_t background = solvedView.at(0, 0);
  const int reach = 3;
  int changed = 0, away = 0;
  for (int y = 0; y < both.height; ++y)
    for (int x = 0; x < both.width; ++x) {
      if (both.at(x, y) == solvedView.at(x, y)) continue;
      ++changed;
      bool nearSkeleton = false;
      for (int dy = -reach; dy <= reach && !nearSkeleton; ++dy)
        for (int dx = -reach; dx <= reach && !nearSkeleton; ++dx) {
          const int u = x + dx, v = y + dy;
          nearSkeleton = u >= 0 && v >= 0 && u < both.width && v < both.height && solvedView.at(u, v) != background;
        }
      away += !nearSkeleton;
    }
  EXPECT_GT(changed, 20) << "the imported skeleton is not drawn";
  EXPECT_EQ(away, 0) << "of " << changed << " changed pixels, these lie away from the solved skeleton";
}

// Blender (scripts/install-deps --interop) imports the solved motion's BVH
// with its own importer and finds every joint where the solve has it at
// frames 1, 30 and 60. The test exists only where Blender is installed:
// the whole runs fail on a skipped test, and CI goes without Blender.
class BlenderImportsTheSolvedBVH : public TakeExports {
  void TestBody() override;
};

[[maybe_unused]] const bool blenderTestRegistered =
    pvtest::blenderInstalled() &&
    (testing::RegisterTest("TakeExports", "BlenderImportsTheSolvedBVH", nullptr, nullptr, __FILE__, __LINE__,
                           []() -> TakeExports* { return new BlenderImportsTheSolvedBVH; }),
     true);

void BlenderImportsTheSolvedBVH::TestBody() {
  solvedTake();
  const std::string bvh = file("solve.bvh");
  ASSERT_TRUE(exportSolvedMotion(*mw, MotionExportFormat::Bvh, VtStr(bvh.c_str()), ExportProgress()));
  pvtest::expectBlenderFindsTheSolve(*mw->modelAnims.anims[0], dir, bvh);
}

// Without a solved motion there is nothing to write, and nothing is written.
TEST_F(TakeExports, NoMotionNoMotionFile) {
  VaMotion& motion = *mw->motion.data;
  while (motion.frameCount() > 0) motion.deleteFrame(motion.frames[0]->id, false);
  for (VagAnim* a : mw->modelAnims.anims)
    if (a) a->motionChanged();
  VtGlobalExceptionHandler().clear();
  const std::string path = file("none.bvh");
  EXPECT_FALSE(exportSolvedMotion(*mw, MotionExportFormat::Bvh, VtStr(path.c_str()), ExportProgress()));
  EXPECT_EQ(pvtest::newestMessage(), "There is no solved motion to export.");
  EXPECT_TRUE(pvtest::TempDir::read(path).empty());
}

// Each File menu entry asks for its file in a dialog of its own, titled
// after the entry and offering its extension, and writes the file there.
TEST_F(TakeExports, FileMenuEntriesWriteTheirFiles) {
  solvedTake();
  // The dialogs start in the data folders of the exports.
  for (const VtStr& folder : {VtMarkerDir(), VtMotionDir()}) ASSERT_TRUE(VtMakeDirectories(folder, nullptr));
  struct Case {
    const char* pulldown;
    const char* entry;
    const char* dialog;
    VwFSDialog MotifMainWindow::Impl::*fsDialog;
    const char* title;
    const char* file;
    const char* begins;
  };
  const Case cases[] = {
      {"filePulldown", "Export Marker Paths (C3D)...", "exportC3DDlg",
       &MotifMainWindow::Impl::exportC3DDialog, "Export Marker Paths (C3D)", "menu.c3d", "\x02P"},
      {"filePulldown", "Export Marker Paths (TRC)...", "exportTRCDlg",
       &MotifMainWindow::Impl::exportTRCDialog, "Export Marker Paths (TRC)", "menu.trc",
       "PathFileType\t4\t(X/Y/Z)\tmenu.trc\n"},
      {"exportMotionMenu", "BVH...", "exportBVHDlg", &MotifMainWindow::Impl::exportBVHDialog,
       "Export Motion As BVH", "menu.bvh", "HIERARCHY"},
      {"exportMotionMenu", "ASF/AMC...", "exportASFDlg", &MotifMainWindow::Impl::exportASFDialog,
       "Export Motion As ASF/AMC", "menu.asf", ""},
      {"exportMotionMenu", "HTR...", "exportHTRDlg", &MotifMainWindow::Impl::exportHTRDialog,
       "Export Motion As HTR", "menu.htr", ""},
  };
  for (const Case& k : cases) {
    Widget pulldown = XtNameToWidget(mw->mainForm, (std::string("*") + k.pulldown).c_str());
    ASSERT_NE(pulldown, nullptr) << k.pulldown;
    Widget entry = pvtest::menuEntry(pulldown, k.entry);
    ASSERT_NE(entry, nullptr) << k.entry;
    const std::string path = file(k.file);
    std::string title, pattern;
    VwFSDialog& dialog = mw->*k.fsDialog;
    pvtest::whenShown(mw->mainForm, k.dialog, [&](Widget w) {
      title = pvtest::xmStringResource(w, XmNdialogTitle);
      pattern = dialog.fileNamePattern.chars();
      XmTextFieldSetString(dialog.selectionText, const_cast<char*>(path.c_str()));
      dialog.pressButton(VwDialogOk);
    });
    // The program's own model exports without a warning box.
    std::string warning;
    const unsigned long first = pvtest::lastAnswerSerial() + 1;
    pvtest::whenShown(mw->mainForm, "exceptionDialog", [&warning](Widget d) {
      char* text = XmTextGetString(XtNameToWidget(d, "*text"));
      warning = text;
      XtFree(text);
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
    XtCallCallbacks(entry, XmNactivateCallback, nullptr);
    pvtest::drain();
    pvtest::disarmAnswersFrom(first);
    EXPECT_EQ(warning, "") << k.entry;
    EXPECT_EQ(title, k.title) << k.entry;
    EXPECT_EQ(pattern, "*" + std::string(k.file).substr(4)) << k.entry;
    const std::string written = pvtest::TempDir::read(path);
    ASSERT_FALSE(written.empty()) << k.entry << ": " << pvtest::newestMessage();
    const std::string begins = k.begins;
    EXPECT_EQ(written.substr(0, begins.size()), begins) << k.entry;
  }
  EXPECT_FALSE(pvtest::TempDir::read(file("menu.amc")).empty());
}

// An imported BVH joins the secondary animations, is drawn in both views,
// and is listed by the Window menu's dialog; one that cannot be read shows
// the reader's message and adds nothing.
TEST_F(TakeExports, ImportedAnimationsJoinTheSecondaryAnimations) {
  solvedTake();
  const std::string path = file("reference.bvh");
  ASSERT_TRUE(exportSolvedMotion(*mw, MotionExportFormat::Bvh, VtStr(path.c_str()), ExportProgress()));
  const int before = mw->secondaryAnims.children.count();
  ASSERT_TRUE(mw->importAnimationFile(VtStr(path.c_str()))) << pvtest::newestMessage();
  ASSERT_EQ(mw->secondaryAnims.children.count(), before + 1);
  const AnimSet& added = *mw->secondaryAnims.children[before];
  for (VagAnim* a : added.anims) {
    ASSERT_TRUE(a && a->graphicModel() && a->motion());
    EXPECT_EQ(a->graphicModel(), added.anims[0]->graphicModel());
  }
  EXPECT_EQ(added.animData.kind, VA_ANIM_BVH);
  Widget windowMenu = XtNameToWidget(mw->mainForm, "*windowPulldown");
  ASSERT_NE(windowMenu, nullptr);
  Widget entry = pvtest::menuEntry(windowMenu, "Secondary Animations...");
  ASSERT_NE(entry, nullptr);
  XtCallCallbacks(entry, XmNactivateCallback, nullptr);
  pvtest::drain();
  ASSERT_NE(mw->secondaryAnimsDialog.dialogWidget(), nullptr);
  EXPECT_EQ(SecondaryAnimsDialog::listName(added.animData), "reference.bvh");

  const std::string broken = dir.write("broken.bvh", "HIERARCHY\nROOT\n");
  std::string shown;
  pvtest::whenShown(mw->mainForm, "exceptionDialog", [&shown](Widget d) {
    char* s = XmTextGetString(XtNameToWidget(d, "*text"));
    shown = s;
    XtFree(s);
    XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
  });
  EXPECT_FALSE(mw->importAnimationFile(VtStr(broken.c_str())));
  pvtest::drain();
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(mw->secondaryAnims.children.count(), before + 1);
}

// An AMC whose skeleton has another name (one skeleton for many motions, as
// motion libraries ship them) is imported through the question for its
// skeleton, asked in the AMC's folder among its ".asf" files; cancelling
// the question imports nothing and says nothing.
TEST_F(TakeExports, AnAMCImportsWithASkeletonOfAnotherName) {
  solvedTake();
  const std::string asf = file("solve.asf");
  ASSERT_TRUE(exportSolvedMotion(*mw, MotionExportFormat::AsfAmc, VtStr(asf.c_str()), ExportProgress()));
  ASSERT_TRUE(VtMakeDirectories(VtStr(file("library").c_str()), nullptr));
  const std::string skeleton = dir.write("library/body.asf", pvtest::TempDir::read(asf));
  const std::string motion = dir.write("library/walk_01.amc", pvtest::TempDir::read(file("solve.amc")));
  const int before = mw->secondaryAnims.children.count();

  std::string title, folder, pattern;
  auto answerWith = [&](const std::string& chosen) {
    pvtest::whenShown(mw->mainForm, "importSkeletonDlg", [&, chosen](Widget w) {
      title = pvtest::xmStringResource(w, XmNdialogTitle);
      folder = mw->importSkeletonDialog.directory().chars();
      pattern = mw->importSkeletonDialog.fileNamePattern.chars();
      if (chosen.empty()) {
        XmUpdateDisplay(w);
        XSync(XtDisplay(w), False);
        pvtest::saveScreenshot(XtDisplay(w), DefaultRootWindow(XtDisplay(w)),
                               "ImportAnimationAsksForTheSkeleton");
        mw->importSkeletonDialog.pressButton(VwDialogClose);
        return;
      }
      XmTextFieldSetString(mw->importSkeletonDialog.selectionText, const_cast<char*>(chosen.c_str()));
      mw->importSkeletonDialog.pressButton(VwDialogOk);
    });
  };
  std::string shown;
  const unsigned long first = pvtest::lastAnswerSerial() + 1;
  pvtest::whenShown(mw->mainForm, "exceptionDialog", [&shown](Widget d) {
    char* s = XmTextGetString(XtNameToWidget(d, "*text"));
    shown = s;
    XtFree(s);
    XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
  });
  answerWith("");
  EXPECT_FALSE(mw->importAnimationFile(VtStr(motion.c_str())));
  EXPECT_EQ(title, "Skeleton (ASF) of walk_01.amc");
  EXPECT_EQ(folder, file("library") + "/");
  EXPECT_EQ(pattern, "*.asf");
  EXPECT_EQ(mw->secondaryAnims.children.count(), before);

  answerWith(skeleton);
  ASSERT_TRUE(mw->importAnimationFile(VtStr(motion.c_str()))) << pvtest::newestMessage();
  pvtest::drain();
  pvtest::disarmAnswersFrom(first);
  EXPECT_EQ(shown, "");
  ASSERT_EQ(mw->secondaryAnims.children.count(), before + 1);
  const AnimSet& added = *mw->secondaryAnims.children[before];
  EXPECT_EQ(added.animData.kind, VA_ANIM_ASF);
  EXPECT_EQ(std::string(added.animData.asf.path.chars()), skeleton);
  EXPECT_EQ(std::string(added.animData.amc.path.chars()), motion);
  ASSERT_TRUE(added.anims[0] && added.anims[0]->motion());
  EXPECT_EQ(added.anims[0]->motion()->frameCount(), scene.settings().frames);
}

}  // namespace
