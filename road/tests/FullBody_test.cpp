// The whole human on the road, opened without a window: Analyze solving
// its 41 variables from the rays, the marker paths against the truth, and
// the solved skeleton through every export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/sample/RecordedMotion.h"
#include "app/sample/SampleProject.h"
#include "app/tests/RecordedWalk.h"
#include "app/tests/TruthGlobs.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "mainwindow/export/TakeExports.h"
#include "motion/VaMotion.h"
#include "road/HeadlessController.h"
#include "road/LabelRange.h"
#include "road/RoadSteps.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ExportChecks.h"
#include "testsupport/SolvedSkeleton.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

SampleSettings fullBody(int cameras, int frames, int width, int height) {
  SampleSettings s;
  s.figure = SampleFigure::Full;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  return s;
}

// The 95th percentile of the values.
float percentile95(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(std::ceil(0.95 * double(v.size()))) - 1)];
}

class FullBodyRoad : public testing::Test {
 protected:
  void open(const SampleSettings& s) {
    VtGlobalExceptionHandler().clear();
    scene.reset(new SampleScene(s));
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s)) << pvtest::newestMessage();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(dir.file(kSampleProjectFile).c_str())) << pvtest::newestMessage();
    c.takeMessages();
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  // Per variable, the solve's distance from the truth on frames first to
  // last, at the 95th percentile over the frames: inches and degrees.
  void expectWithinTolerance(int first, int last) {
    std::vector<bool> rotation(scene->sysVarNames().size(), false);
    for (const SampleBody& b : scene->bodies())
      for (const SampleDof& d : b.dofs) rotation[size_t(d.sysVar - 1)] = d.code >= 4;
    for (size_t k = 0; k < rotation.size(); ++k) {
      std::vector<float> errors;
      for (int f = first; f <= last; ++f) {
        const VaFrame* frame = c.motion.data->frame(f);
        ASSERT_TRUE(frame) << "frame " << f;
        const float e = std::fabs(frame->values[int(k)] - scene->pose(f)[k]);
        errors.push_back(rotation[k] ? e * float(180.0 / M_PI) : e);
      }
      EXPECT_LT(percentile95(errors), rotation[k] ? 1.0f : 0.5f) << scene->sysVarNames()[k];
    }
  }

  // Each glob identified with the marker it lies on, as a careful operator
  // labels a person: a glob where two markers' blobs meet stays
  // unidentified, since its centre is neither marker's.
  void identifyCarefully() {
    CameraSet* set = c.cameraSets.master;
    const VhRawData& raw = *set->rawData.data;
    set->globIds.data->resizeToRawData(raw);
    const float apart = 2.0f * SampleScene::kBlobRadius + SampleScene::kBlobEdge + 2.0f;
    for (int f = 1; f <= scene->settings().frames; ++f) {
      const std::vector<VtPoint> world = scene->markerPositions(scene->pose(f));
      for (int cam = 0; cam < scene->settings().cameras; ++cam) {
        std::vector<VtPoint2D> ref(world.size()), pixel(world.size());
        for (size_t m = 0; m < world.size(); ++m) {
          scene->project(world[m], cam, ref[m].x, ref[m].y);
          scene->projectToPixel(world[m], cam, pixel[m].x, pixel[m].y);
        }
        const auto& globs = raw.frame(f)->cameras[cam]->globs;
        for (int g = 0; g < globs.count(); ++g)
          for (size_t m = 0; m < world.size(); ++m) {
            if (std::hypot(ref[m].x - globs[g].x, ref[m].y - globs[g].y) >= 2.0f) continue;
            bool alone = true;
            for (size_t o = 0; o < world.size(); ++o)
              alone &= o == m || std::hypot(pixel[o].x - pixel[m].x, pixel[o].y - pixel[m].y) >= apart;
            if (alone) c._setGlobId(g, int(m) + 1, set, cam, f);
            break;
          }
      }
    }
  }

  // The C3D's and the TRC's markers under their conventional names, and
  // the C3D's points within a median 1.5 mm of the truth; with `every`,
  // every marker placed on every frame.
  void expectMarkerPathsNearTheTruth(int frames, bool every) {
    const std::string path = dir.file("walk.c3d");
    ASSERT_TRUE(exportMarkerPathsC3D(c, VtStr(path.c_str()), ExportProgress())) << pvtest::newestMessage();
    pvtest::C3DContents c3d;
    std::string why;
    ASSERT_TRUE(pvtest::readC3D(pvtest::TempDir::read(path), c3d, why)) << why;
    ASSERT_EQ(c3d.data.size(), size_t(frames));
    std::vector<std::string> names;
    for (int m = 0; m < scene->markerCount(); ++m) names.push_back(scene->markerName(m));
    EXPECT_EQ(c3d.labels, names);
    const std::string trcPath = dir.file("walk.trc");
    ASSERT_TRUE(exportMarkerPathsTRC(c, VtStr(trcPath.c_str()), ExportProgress())) << pvtest::newestMessage();
    pvtest::TRCContents trc;
    ASSERT_TRUE(pvtest::readTRC(pvtest::TempDir::read(trcPath), trc, why)) << why;
    EXPECT_EQ(trc.labels, names);
    std::vector<float> errors;
    for (int f = 1; f <= frames; ++f) {
      const std::vector<VtPoint> truth = scene->markerPositions(scene->pose(f));
      for (int m = 0; m < scene->markerCount(); ++m) {
        const pvtest::C3DPoint& p = c3d.data[size_t(f - 1)][size_t(m)];
        if (every) {
          EXPECT_TRUE(p.valid) << scene->markerName(m) << " frame " << f;
        }
        if (!p.valid) continue;
        errors.push_back(std::hypot(p.x - truth[size_t(m)].x * 25.4f, p.y - truth[size_t(m)].y * 25.4f,
                                    p.z - truth[size_t(m)].z * 25.4f));
      }
    }
    std::sort(errors.begin(), errors.end());
    ASSERT_FALSE(errors.empty());
    std::printf("C3D: %zu of %d points placed, median %.3f mm, 95th percentile %.3f mm, worst %.3f mm\n",
                errors.size(), frames * scene->markerCount(), double(errors[errors.size() / 2]),
                double(errors[std::min(errors.size() - 1, errors.size() * 95 / 100)]), double(errors.back()));
    EXPECT_LE(errors[errors.size() / 2], 1.5f);
    // No point a centimetre off: one ray of a glob labelled with another
    // marker puts its point inches away.
    EXPECT_LT(errors.back(), 10.0f);
  }

  std::unique_ptr<SampleScene> scene;
  pvtest::TempDir dir;
  HeadlessController c;
};

// Every marker seen by every camera of eight around the circle, the whole
// walk of four seconds: every frame solved, every variable within half an
// inch and a degree of the truth at the 95th percentile.
TEST_F(FullBodyRoad, AnalyzeSolvesEveryVariableOfTheWalkFromTheRays) {
  const int frames = 120;
  ASSERT_NO_FATAL_FAILURE(open(fullBody(8, 1, 320, 240)));
  ASSERT_GE(scene->sysVarNames().size(), 40u);
  pvtest::placeTruthGlobs(c, *scene, 1, frames);
  const road::Result r = road::analyzeRange(c, {1, frames}, nullptr);
  EXPECT_EQ(r.solved, frames) << r.warning;
  expectWithinTolerance(1, frames);
}

// The solved skeleton, all sixteen segments, through the BVH, ASF/AMC and
// HTR exports, read back by the formats' own readers: every joint on every
// frame, and the ends of the head and hands, where the solve has it. The
// feet point forwards, off their bodies' y axes: an HTR segment's bone
// lies along its BoneLengthAxis, so their ends are not compared.
TEST_F(FullBodyRoad, EveryExportWritesTheWholeSkeleton) {
  ASSERT_NO_FATAL_FAILURE(open(fullBody(2, 20, 320, 240)));
  pvtest::setTruthMotion(c, *scene);
  std::map<std::string, VtPoint> ends = pvtest::leafTips(*scene);
  ASSERT_EQ(ends.size(), 5u);
  ends.erase("LeftFoot");
  ends.erase("RightFoot");
  pvtest::expectEveryFormatOnTheSolve(c, dir, "walk", 20, ends);
}

// Blender (scripts/install-deps --interop) imports the whole skeleton's
// BVH with its own importer and finds every joint where the solve has it
// on frames 1, 30 and 60, within 1e-3 in. The test exists only where
// Blender is installed.
class BlenderReadsTheWholeSkeleton : public FullBodyRoad {
  void TestBody() override {
    ASSERT_NO_FATAL_FAILURE(open(fullBody(2, 60, 320, 240)));
    pvtest::setTruthMotion(c, *scene);
    const std::string bvh = dir.file("walk.bvh");
    ASSERT_TRUE(exportSolvedMotion(c, MotionExportFormat::Bvh, VtStr(bvh.c_str()), ExportProgress()))
        << pvtest::newestMessage();
    pvtest::expectBlenderFindsTheSolve(*c.modelAnims.anims[0], dir, bvh);
  }
};

[[maybe_unused]] const bool blenderTestRegistered =
    pvtest::blenderInstalled() &&
    (testing::RegisterTest("FullBodyRoad", "BlenderReadsTheWholeSkeleton", nullptr, nullptr, __FILE__,
                           __LINE__, []() -> FullBodyRoad* { return new BlenderReadsTheWholeSkeleton; }),
     true);

// The skeleton's own ASF/AMC export drives the figure again as a recorded
// motion: the Acclaim names (its root "root") matched, every variable back.
TEST_F(FullBodyRoad, ItsOwnAsfAndAmcDriveTheFigureAgain) {
  ASSERT_NO_FATAL_FAILURE(open(fullBody(2, 20, 320, 240)));
  pvtest::setTruthMotion(c, *scene);
  const std::string asf = dir.file("walk.asf");
  ASSERT_TRUE(exportSolvedMotion(c, MotionExportFormat::AsfAmc, VtStr(asf.c_str()), ExportProgress()))
      << pvtest::newestMessage();
  RecordedPoses recorded;
  ASSERT_TRUE(readRecordedMotion(amcPathBeside(VtStr(asf.c_str())).chars(), 0, &recorded))
      << pvtest::newestMessage();
  ASSERT_EQ(recorded.poses.size(), 20u);
  for (int f = 1; f <= 20; ++f)
    for (size_t v = 0; v < recorded.poses[0].size(); ++v)
      EXPECT_NEAR(recorded.poses[size_t(f - 1)][v], scene->pose(f)[v], v < 3 ? 1e-3 : 1e-4)
          << scene->sysVarNames()[v] << " frame " << f;
  // The AMC does not give its rate: Acclaim's 120 frames a second.
  EXPECT_EQ(recorded.frameRate, 120.0f);
}

// Globs > Label Range (the batch's label step) on the whole human: on the
// range's second frame no motion carries the prediction yet, and a swinging
// foot or hand has moved inches; where two markers' blobs meet in a camera,
// that camera labels neither. Every label on its marker, every frame it
// labels solved within the tolerances.
TEST_F(FullBodyRoad, LabelRangeLabelsTheWalkAsACarefulOperatorDoes) {
  const int frames = 12;
  ASSERT_NO_FATAL_FAILURE(open(fullBody(8, frames, 1280, 720)));
  const road::FrameRange all(1, frames);
  c._markTimesFromFrames(1, frames);
  ASSERT_EQ(road::generateRawData(c, all, c.processingOperation, nullptr).frames, frames);
  road::idFromMotion(c, 1, nullptr);
  const road::Result labelled = road::labelRange(c, all, road::projectLabelSettings(c), nullptr);
  EXPECT_EQ(labelled.warning, "");
  CameraSet* set = c.cameraSets.master;
  int right = 0, wrong = 0;
  for (int f = 2; f <= frames; ++f) {
    const std::vector<VtPoint> world = scene->markerPositions(scene->pose(f));
    for (int cam = 0; cam < 8; ++cam) {
      const VhGIDFrameCam* rec = set->globIds.data->record(f, cam + 1);
      const auto& globs = set->rawData.data->frame(f)->cameras[cam]->globs;
      for (int g = 0; rec && g < globs.count() && g < rec->ids.count(); ++g) {
        if (rec->ids[g] <= 0) continue;
        float x, y;
        scene->project(world[size_t(rec->ids[g] - 1)], cam, x, y);
        (std::hypot(x - globs[g].x, y - globs[g].y) < 2.0f ? right : wrong)++;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Most of the 39 markers in most of the 8 cameras: the rest are hidden
  // or meet another marker's blob.
  EXPECT_GT(right, (frames - 1) * 8 * 39 * 8 / 10);
  const road::Result r = road::analyzeRange(c, all, nullptr);
  EXPECT_EQ(r.solved, frames);
  // The first frame's labels are Id From Motion's, merged blobs and all.
  expectWithinTolerance(2, frames);
}

// The default road of the batch on the whole human, eight cameras at
// 1280 x 720 for 300 frames, on the built-in walk and on a recorded BVH of
// a walk with a side turn and an arm swing, at 120 frames a second:
// generate, id-from-motion,
// auto-id, track, analyze. Every frame solved, every variable within half
// an inch and a degree of the truth at the 95th percentile, and the C3D's
// points within a median 1.5 mm. It prints how many of the labels each
// step placed lie on their markers. The sanitized build runs the first 30
// frames: it is there for its reports, at a tenth of the speed.
// FULL_BODY_FRAMES sets the frames, BVH_RATE the recorded walk's rate.
struct RoadCase {
  const char* name;
  bool recorded;
};

class FullBodyDefaultRoad : public FullBodyRoad, public testing::WithParamInterface<RoadCase> {};

TEST_P(FullBodyDefaultRoad, SolvesEveryFrameWithinTheTolerances) {
#if defined(__SANITIZE_ADDRESS__)
  int frames = 30;
#else
  int frames = 300;
#endif
  if (const char* given = std::getenv("FULL_BODY_FRAMES")) frames = std::atoi(given);
  SampleSettings s = fullBody(8, frames, 1280, 720);
  RecordedPoses recorded;
  if (GetParam().recorded) {
    // At a studio's 120 frames a second the 300 frames last 2.5 s, and the
    // walk, straight on at 45 inches a second, stays inside the cameras.
    const double rate = std::getenv("BVH_RATE") ? std::atof(std::getenv("BVH_RATE")) : 120.0;
    const std::string bvh = dir.write(
        "walk.bvh", pvtest::bvhOf(pvtest::walkWithATurn(frames, rate), rate, pvtest::figureOrder()));
    ASSERT_TRUE(readRecordedMotion(bvh.c_str(), 0, &recorded)) << pvtest::newestMessage();
    s.recorded = &recorded;
  }
  ASSERT_NO_FATAL_FAILURE(open(s));
  const road::FrameRange all(1, frames);
  c._markTimesFromFrames(1, frames);
  ASSERT_EQ(road::generateRawData(c, all, c.processingOperation, nullptr).frames, frames);
  auto labels = [&](const char* step) {
    CameraSet* set = c.cameraSets.master;
    int right = 0, wrong = 0;
    for (int f = 1; f <= frames; ++f) {
      const std::vector<VtPoint> world = scene->markerPositions(scene->pose(f));
      for (int cam = 0; cam < 8; ++cam) {
        const VhGIDFrameCam* rec = set->globIds.data->record(f, cam + 1);
        const auto& globs = set->rawData.data->frame(f)->cameras[cam]->globs;
        for (int g = 0; rec && g < globs.count() && g < rec->ids.count(); ++g) {
          const int id = rec->ids[g];
          if (id <= 0) continue;
          float x, y;
          scene->project(world[size_t(id - 1)], cam, x, y);
          (std::hypot(x - globs[g].x, y - globs[g].y) < 2.0f ? right : wrong)++;
        }
      }
    }
    std::printf("%s: %d labels on their markers, %d elsewhere, of %d\n", step, right, wrong,
                frames * 8 * scene->markerCount());
  };
  road::idFromMotion(c, 1, nullptr);
  labels("id-from-motion");
  road::autoIdForward(c, all, nullptr);
  labels("auto-id");
  road::trackForward(c, all, nullptr);
  labels("track");
  const road::Result r = road::analyzeRange(c, all, nullptr);
  std::printf("analyze: %d of %d frames solved, mean error %g\n", r.solved, frames, r.meanError());
  EXPECT_EQ(r.solved, frames);
  expectWithinTolerance(1, frames);
  expectMarkerPathsNearTheTruth(frames, false);
}

INSTANTIATE_TEST_SUITE_P(Walks, FullBodyDefaultRoad,
                         testing::Values(RoadCase{"BuiltIn", false}, RoadCase{"RecordedBvh", true}),
                         [](const testing::TestParamInfo<RoadCase>& i) { return std::string(i.param.name); });

}  // namespace

// The globs found in eight HD pictures, merged where two markers' blobs
// meet as a person's do, identified as a careful operator would: every
// frame solved, within the tolerances, every marker placed and the C3D's
// points within a median 1.5 mm of the truth.
TEST_F(FullBodyRoad, PicturesGiveTheWalkAndItsMarkerPaths) {
  const int frames = 10;
  ASSERT_NO_FATAL_FAILURE(open(fullBody(8, frames, 1280, 720)));
  const road::FrameRange all(1, frames);
  c._markTimesFromFrames(1, frames);
  ASSERT_EQ(road::generateRawData(c, all, c.processingOperation, nullptr).frames, frames);
  identifyCarefully();
  const road::Result r = road::analyzeRange(c, all, nullptr);
  ASSERT_EQ(r.solved, frames) << r.warning;
  expectWithinTolerance(1, frames);
  expectMarkerPathsNearTheTruth(frames, true);
}
