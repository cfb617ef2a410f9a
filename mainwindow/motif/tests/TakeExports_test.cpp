// The take's exports on the sample: marker paths as C3D and TRC against
// what Export Tovera Marker Paths writes, and the solved motion as BVH,
// ASF/AMC and HTR read back through the foreign-format loader.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "mainwindow/export/TakeExports.h"

#include <cmath>
#include <map>
#include <string>

#include "app/sample/SampleScene.h"
#include "drawing/VagAnim.h"
#include "drawing/VagBody.h"
#include "drawing/VagGraphicModel.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "mainwindow/motif/tests/SuiteSampleWindow.h"
#include "mainwindow/motif/tests/TruthGlobs.h"
#include "motion/VaAnimData.h"
#include "problem/VhMarkerDef.h"
#include "scene/VagAnimFromDescription.h"
#include "scene/VagForeignAnim.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

namespace {

class TakeExports : public pvtest::SuiteSampleWindow<TakeExports> {
 public:
  static SampleSettings sampleSettings() { return SampleSettings(); }

 protected:
  TakeExports() : scene(SampleSettings()) {}
  void SetUp() override {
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
};

// Every marker and frame of the C3D and TRC files lies within 0.01 mm of
// the Tovera export's position, with its label, the take's rate and first
// frame, and gaps where the Tovera file has no position.
TEST_F(TakeExports, MarkerPathsMatchTheToveraExport) {
  solvedTake();
  // Marker 3 loses its globs on frames 2 and 3.
  for (int f : {2, 3})
    for (int c = 0; c < scene.settings().cameras; ++c) mw->_setGlobId(2, 0, mw->cameraSets.master, c, f);
  const std::string tovera = file("take.markers"), c3dPath = file("take.c3d"), trcPath = file("take.trc");
  ASSERT_TRUE(mw->exportMarkerPaths(VtStr(tovera.c_str())));
  ASSERT_TRUE(exportMarkerPathsC3D(*mw, VtStr(c3dPath.c_str()), ExportProgress())) << pvtest::newestMessage();
  ASSERT_TRUE(exportMarkerPathsTRC(*mw, VtStr(trcPath.c_str()), ExportProgress())) << pvtest::newestMessage();
  VtMDData markers;
  ASSERT_TRUE(markers.load(VtStr(tovera.c_str())));
  pvtest::C3DContents c3d;
  pvtest::TRCContents trc;
  std::string why;
  ASSERT_TRUE(pvtest::readC3D(pvtest::TempDir::read(c3dPath), c3d, why)) << why;
  ASSERT_TRUE(pvtest::readTRC(pvtest::TempDir::read(trcPath), trc, why)) << why;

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
  int gaps = 0;
  for (int i = 0; i < markers.unboundPaths.count(); ++i) {
    const VtMDUnboundPath& path = *markers.unboundPaths.at(i);
    const std::string label = path.name.chars();
    EXPECT_EQ(c3d.labels[size_t(i)], label);
    std::map<int, const VtMDPosition*> byFrame;
    for (int k = 0; k < path.positions.count(); ++k)
      byFrame[path.positions.at(k)->frame] = path.positions.at(k);
    for (int f = 1; f <= frames; ++f) {
      const pvtest::C3DPoint& p = c3d.data[size_t(f - 1)][size_t(i)];
      const pvtest::TRCContents::Row& row = trc.rows[size_t(f - 1)];
      EXPECT_EQ(row.frame, f);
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
      // Below the residual byte's unit, the smallest a measured point has.
      EXPECT_LE(p.residual, -c3d.scale * 1.0001f) << label << " frame " << f;
    }
  }
  EXPECT_EQ(gaps, 2);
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

// The solved motion written in each format and read back by the
// foreign-format loader poses every joint where the solve has it.
TEST_F(TakeExports, SolvedMotionReadsBackInEveryFormat) {
  solvedTake();
  struct Case {
    MotionExportFormat format;
    const char* file;
    void (*describe)(VaAnimData&, const VtStr&);
  };
  const Case cases[] = {
      {MotionExportFormat::Bvh, "solve.bvh",
       [](VaAnimData& d, const VtStr& p) {
         d.kind = VA_ANIM_BVH;
         d.bvh.path = p;
       }},
      {MotionExportFormat::AsfAmc, "solve.asf",
       [](VaAnimData& d, const VtStr& p) {
         d.kind = VA_ANIM_ASF;
         d.asf.path = p;
         d.amc.path = amcPathBeside(p);
       }},
      {MotionExportFormat::Htr, "solve.htr",
       [](VaAnimData& d, const VtStr& p) {
         d.kind = VA_ANIM_HTR;
         d.htr.path = p;
       }},
  };
  const VagAnim& solved = *mw->modelAnims.anims[0];
  const VagGraphicModel& model = *solved.graphicModel();
  for (const Case& k : cases) {
    const VtStr path(file(k.file).c_str());
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(exportSolvedMotion(*mw, k.format, path, ExportProgress()))
        << k.file << ": " << pvtest::newestMessage();
    VaAnimData description;
    k.describe(description, path);
    VagAnim back;
    VagAnimLoadInfo info;
    ASSERT_TRUE(VagLoadForeignAnim(back, description, info)) << k.file << ": " << pvtest::newestMessage();
    ASSERT_TRUE(back.graphicModel() && back.motion()) << k.file;
    int compared = 0;
    for (int f : {1, 30, 60})
      for (int id = 1; id < model.bodies.count(); ++id) {
        const VagBody* body = model.body(id);
        if (!body) continue;
        // An Acclaim 1.10 skeleton calls its root "root".
        const VagBody* other = back.graphicModel()->findBody(body->name());
        if (!other && body->parentBody && body->parentBody->bodyId == 0)
          other = back.graphicModel()->findBody("root");
        ASSERT_TRUE(other) << k.file << ": no joint " << body->name().chars();
        VtCoordSystem want, got;
        solved.bodyTransform(want, *body, f);
        back.bodyTransform(got, *other, f);
        for (int a = 0; a < 3; ++a)
          EXPECT_NEAR(got.m[3][a], want.m[3][a], 1e-3)
              << k.file << " " << body->name().chars() << " frame " << f << " axis " << a;
        ++compared;
      }
    EXPECT_GT(compared, 9) << k.file;
    VagClearAnim(back);
  }
  // The ASF export writes its motion beside the skeleton.
  EXPECT_FALSE(pvtest::TempDir::read(file("solve.amc")).empty());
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

}  // namespace
