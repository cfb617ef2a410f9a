// Marker tracking on the sample project: the track-analyse step against
// the truth, the same with one and with several workers, frame rates of
// the tracked set, replacing, search regions, and the close-glob rule.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/WorkerPool.h"
#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "app/tests/FakeMainWindow.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "windows/TrackingWindow.h"

namespace {

using pvtest::FakeMainWindow;
typedef MainWindow::Impl Impl;

int countOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The sample take opened in a controller without a window, as the tests
// need it: the fake's motion hooks answer the true marker positions of
// every frame, every marker is selected, frame 1 has a glob with the
// marker's id wherever the marker is inside a picture, and each marker's
// template is taken from frame 1 of the first camera that sees it.
class SampleTracking {
 public:
  // Used both to write the project in SetUp and to build the scene that supplies the truth, so the
  // two agree. The frame count bounds how far a test may step: ten steps from frame 1 end on 11 of
  // 12.
  static SampleSettings settings() {
    SampleSettings s;
    s.cameras = 2;
    s.frames = 12;
    s.width = 160;
    s.height = 120;
    return s;
  }

  SampleTracking() : scene(settings()) {}

  // Returns false as soon as a stage fails, and set may be used only after it returned true. The
  // order matters: the project is read first, then the frame range is taken from the controller
  // and fed back through the fake's hooks, and globs and templates come last because they need the
  // set and its images.
  bool open(const pvtest::TempDir& dir) {
    fake.importTakeResult = true;
    fake.readTakeFiles = true;
    if (!fake.openProject(dir.file(kSampleProjectFile).c_str())) return false;
    testing::internal::CaptureStderr();
    set = fake.cameraSets.sets.count() ? fake.cameraSets.sets[0] : nullptr;
    if (!set || set->cameraCount() != settings().cameras) return false;
    if (!set->rawData.data) set->rawData.data = new VhRawData();
    const Impl::FrameRange range = fake._cameraSetFrameRange(set);
    fake.playRangeStartResult = range.first;
    fake.playRangeEndResult = range.second;
    fake.cameraSetFrameRangeResult = range;
    fake.frameScaleRangeResult = range;
    fake.sceneFrameResult = 1;
    // Marker ids start at 1 while the scene's positions are indexed from 0, so id 1 gets world[0].
    // Frames start at 1 as well; frame 0 has no motion, which the region tests rely on.
    for (int f = 1; f <= settings().frames; ++f) {
      const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
      for (int m = 0; m < scene.markerCount(); ++m) fake.motionFrames[f].push_back({m + 1, world[size_t(m)]});
    }
    for (int m = 1; m <= scene.markerCount(); ++m) fake.markerSelection.append(m);
    // The two calls number cameras differently: _addGlob takes them from 1 and _setGlobId from 0.
    // For the first camera c is 0, so the glob is added to camera 1 and its id is set on camera 0.
    for (int c = 0; c < set->cameraCount(); ++c)
      for (int m = 1; m <= scene.markerCount(); ++m) {
        if (!inside(1, c, m)) continue;
        const VtPoint2D r = truthReference(1, c, m);
        const int glob = fake._addGlob(r, set, c + 1, 1);
        fake._setGlobId(glob, m, set, c, 1);
      }
    // Markers are the outer loop here so that the break can stop at the first camera that sees the
    // marker. A marker outside every picture of frame 1 gets neither glob nor template. The
    // template's position is in pixels, unlike the globs above, which are in reference units.
    for (int m = 1; m <= scene.markerCount(); ++m)
      for (int c = 0; c < set->cameraCount(); ++c) {
        if (!inside(1, c, m)) continue;
        WorkingImage image;
        if (!runFrameLoad(fake._frameLoadJob(1, set, c), image)) return false;
        float px, py;
        scene.projectToPixel(world(1, m), c, px, py);
        set->imageTrackers[m].grabTemplate(1, fake.templateSize, image.width, image.height, image.pixels,
                                           ImagePoint{px, py});
        break;
      }
    testing::internal::GetCapturedStderr();
    return true;
  }

  VtPoint world(int frame, int m) const { return scene.markerPositions(scene.pose(frame))[size_t(m - 1)]; }
  VtPoint2D truthReference(int frame, int c, int m) const {
    VtPoint2D r;
    scene.project(world(frame, m), c, r.x, r.y);
    return r;
  }
  bool inside(int frame, int c, int m) const {
    float px, py;
    scene.projectToPixel(world(frame, m), c, px, py);
    return scene.insidePicture(px, py);
  }

  // The steps' standard error output.
  std::string track(int steps, int step = 1) {
    // With the default step, ten calls from frame 1 leave the scene on frame 11. The captured text
    // is returned so that tests can compare it or count its messages. No other capture of standard
    // error may be open meanwhile, since the test library allows one at a time.
    testing::internal::CaptureStderr();
    for (int i = 0; i < steps; ++i) fake._trackAnalyze(step, false);
    return testing::internal::GetCapturedStderr();
  }

  SampleScene scene;
  FakeMainWindow fake;
  CameraSet* set = nullptr;
};

class TrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), SampleTracking::settings()))
        << pvtest::newestMessage();
    ASSERT_TRUE(sample.open(dir)) << pvtest::newestMessage();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  pvtest::TempDir dir;
  SampleTracking sample;
};

// Compares the match state and three images of every tracker for exact equality, with no
// tolerance, since a parallel run has to repeat the serial results value for value. Equal map
// sizes plus finding every key of a in b prove that both hold the same markers. Settings such as
// maxError are not compared.
bool sameTrackers(const CameraSet& a, const CameraSet& b) {
  if (a.imageTrackers.size() != b.imageTrackers.size()) return false;
  for (const auto& entry : a.imageTrackers) {
    auto it = b.imageTrackers.find(entry.first);
    if (it == b.imageTrackers.end()) return false;
    const ImageTracker& x = entry.second;
    const ImageTracker& y = it->second;
    for (int i = 0; i < 9; ++i)
      if (x.matchState[i] != y.matchState[i]) return false;
    const FloatImage* images[2][3] = {{&x.currentControlPoints, &x.referenceControlPoints, &x.templateImage},
                                      {&y.currentControlPoints, &y.referenceControlPoints, &y.templateImage}};
    for (int k = 0; k < 3; ++k) {
      const FloatImage& p = *images[0][k];
      const FloatImage& q = *images[1][k];
      if (p.width != q.width || p.height != q.height) return false;
      for (uint64_t n = 0; n < p.pixelCount(); ++n)
        if (p.pixels[n].r != q.pixels[n].r || p.pixels[n].g != q.pixels[n].g ||
            p.pixels[n].b != q.pixels[n].b || p.pixels[n].a != q.pixels[n].a)
          return false;
    }
  }
  return true;
}

// Two controllers opened from one project run the same ten steps, one with a single worker and one
// with four. They must agree exactly in log, globs, ids and trackers, and the result must also lie
// near the scene's true positions, because two equal runs could both be wrong.
TEST_F(TrackingTest, ParallelStepsEqualSerialOnesAndFollowTheTruth) {
  SampleTracking parallel;
  ASSERT_TRUE(parallel.open(dir));
  sample.fake.trackingWorkers = 1;
  parallel.fake.trackingWorkers = 4;
  const std::string serialLog = sample.track(10);
  const std::string parallelLog = parallel.track(10);
  EXPECT_EQ(serialLog, parallelLog);
  EXPECT_EQ(sample.fake.sceneFrameResult, 11);
  EXPECT_EQ(countOf(serialLog, "found at"), countOf(serialLog, "Finding glob"));

  const VhRawData& a = *sample.set->rawData.data;
  const VhRawData& b = *parallel.set->rawData.data;
  ASSERT_EQ(a.lastFrameId(), 11);
  ASSERT_EQ(b.lastFrameId(), 11);
  int tracked = 0;
  for (int f = 1; f <= 11; ++f)
    for (int c = 1; c <= 2; ++c) {
      const VhRDCamera* ca = a.frame(f)->cameras[c - 1];
      const VhRDCamera* cb = b.frame(f)->cameras[c - 1];
      ASSERT_EQ(ca->globs.count(), cb->globs.count()) << f << " " << c;
      for (int g = 0; g < ca->globs.count(); ++g) {
        EXPECT_EQ(ca->globs[g].x, cb->globs[g].x);
        EXPECT_EQ(ca->globs[g].y, cb->globs[g].y);
        EXPECT_EQ(sample.fake._globIdRecord(f, c, sample.set)->ids[g],
                  parallel.fake._globIdRecord(f, c, parallel.set)->ids[g]);
      }
      if (f == 1) continue;
      for (int m = 1; m <= sample.scene.markerCount(); ++m) {
        // Only markers inside the picture both in frame f and in frame 1, where open gave them a
        // glob, are required to be found; nothing is claimed for the others.
        if (!sample.inside(f, c - 1, m) || !sample.inside(1, c - 1, m)) continue;
        const VtNullable<VtPoint2D> p = sample.fake._globPositionWithId(m, f, c - 1, sample.set);
        ASSERT_FALSE(p.isNull()) << "marker " << m << " frame " << f << " camera " << c;
        float px, py, tx, ty;
        VtReferenceToImage(p.value().x, p.value().y, 160, 120, 0.0f, px, py);
        sample.scene.projectToPixel(sample.world(f, m), c - 1, tx, ty);
        EXPECT_LT(std::hypot(px - tx, py - ty), 0.3f) << "marker " << m << " frame " << f << " camera " << c;
        ++tracked;
      }
    }
  // Guards against a loop that skipped nearly everything. Ten frames and two cameras give at most
  // 20 checks per marker, so more than half of them must have taken place.
  EXPECT_GT(tracked, 10 * sample.scene.markerCount());
  EXPECT_TRUE(sameTrackers(*sample.set, *parallel.set));
}

// A set at twice the master's rate is walked over two of its frames per
// camera in each step, the second matched from the first: the adaptation
// after each frame and the match of the next one run in one batch, so the
// parallel walk must still give the serial one's log, globs and templates.
TEST_F(TrackingTest, ParallelStepsOverTwoFramesPerCameraEqualSerialOnes) {
  SampleTracking parallel;
  ASSERT_TRUE(parallel.open(dir));
  std::string logs[2];
  SampleTracking* runs[2] = {&sample, &parallel};
  // Both runs get the same preparation and differ only in the number of workers, 1 and 3. The new
  // blank set becomes the master at 30 frames per second and the sample's set is given 60, so one
  // master step of 1/30 s spans two frames of the sample's set.
  for (int k = 0; k < 2; ++k) {
    SampleTracking& s = *runs[k];
    CameraSet* master = s.fake._createCameraSet(kCameraSetBlank, "master");
    master->frameRate = 30.0f;
    s.fake.cameraSets.master = master;
    s.set->frameRate = 60.0f;
    s.fake.trackingWorkers = k == 0 ? 1 : 3;
    for (int step = 1; step <= 4; ++step) {
      // The scene frame is set in every round, so each step starts from a known master frame. The
      // step from 1 visits the set's frames 2 and 3, the step from 2 visits 4 and 5, and the
      // fourth ends on 9, within the sample's 12.
      s.fake.sceneFrameResult = step;
      logs[k] += s.track(1);
    }
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_GT(countOf(logs[0], "found at"), 0);
  // Four steps, two frames each and two cameras make 16 loads. More would mean that a frame was
  // loaded twice, fewer that one was left out.
  EXPECT_EQ(countOf(logs[0], "Loading image for frame"), 4 * 2 * SampleTracking::settings().cameras);
  const VhRawData& a = *sample.set->rawData.data;
  const VhRawData& b = *parallel.set->rawData.data;
  ASSERT_EQ(a.lastFrameId(), b.lastFrameId());
  for (int f = 1; f <= a.lastFrameId(); ++f)
    for (int c = 1; c <= SampleTracking::settings().cameras; ++c) {
      const VhRDCamera* ca = a.frame(f)->cameras[c - 1];
      const VhRDCamera* cb = b.frame(f)->cameras[c - 1];
      ASSERT_EQ(ca->globs.count(), cb->globs.count()) << f << " " << c;
      for (int g = 0; g < ca->globs.count(); ++g) {
        EXPECT_EQ(ca->globs[g].x, cb->globs[g].x);
        EXPECT_EQ(ca->globs[g].y, cb->globs[g].y);
      }
    }
  EXPECT_TRUE(sameTrackers(*sample.set, *parallel.set));
}

// With adaptive templates, each camera's match sees the template as the
// cameras before it adapted it: the parallel step gives what the plain
// sequence of the controller's own pieces gives, camera by camera.
TEST_F(TrackingTest, EachCameraMatchesTheTemplateTheCamerasBeforeAdapted) {
  SampleTracking plain;
  ASSERT_TRUE(plain.open(dir));
  int marker = 0;
  // The marker has to be in the first camera's picture in frame 1, where its template comes from,
  // and in both pictures of frame 2, so that both cameras take part in the adaptation.
  for (int m = 1; m <= sample.scene.markerCount() && !marker; ++m)
    if (sample.inside(1, 0, m) && sample.inside(2, 0, m) && sample.inside(2, 1, m)) marker = m;
  ASSERT_GT(marker, 0);
  for (SampleTracking* s : {&sample, &plain}) {
    s->fake.markerSelection.clear();
    s->fake.markerSelection.append(marker);
    // Without adaptation the order of the cameras would not show in the templates, and the test
    // could not tell a right order from a wrong one.
    s->set->imageTrackers[marker].adaptivePercent = 60;
  }
  sample.fake.trackingWorkers = 3;
  sample.track(2);

  VtDArray<int> ids;
  ids.append(marker);
  testing::internal::CaptureStderr();
  // The reference is worked out piece by piece on plain: for each frame and camera in turn it
  // loads, predicts, matches, stores the glob and adapts the template. Two rounds of from match
  // the two steps that sample took above, to frames 2 and 3.
  for (int from = 1; from <= 2; ++from)
    for (int c = 0; c < SampleTracking::settings().cameras; ++c) {
      const Impl::MarkerMotion motion = plain.fake._markerMotion(from, 1, ids);
      WorkingImage image;
      ASSERT_TRUE(runFrameLoad(plain.fake._frameLoadJob(from + 1, plain.set, c), image));
      const Impl::ImageView view{image.pixels, image.width, image.height};
      const VtNullable<Impl::SearchRegion> region =
          plain.fake._predictSearchRegion(motion, 0, 1, plain.set, c, from, view);
      ASSERT_FALSE(region.isNull());
      // Looked up before the new glob exists and deleted before it is added: the index holds only
      // while the frame's list is unchanged, and the frame must not end up with two globs of one
      // id.
      const int old = plain.fake._globIndexWithId(marker, from + 1, c + 1, plain.set);
      std::ostringstream log;
      const Impl::TrackResult r = plain.fake._trackMarker(region.value(), marker, plain.set, c, view, log);
      // A relative error below 1 is a match; at 1 or above the marker counts as not found.
      ASSERT_LT(r.relativeError, 1) << log.str();
      if (old >= 0) {
        VtDArray<int> gone;
        gone.append(old);
        plain.fake._deleteGlobs(gone, from + 1, plain.set, c + 1);
      }
      plain.fake._setGlobId(plain.fake._addGlob(r.position, plain.set, c + 1, from + 1), marker, plain.set, c,
                            from + 1);
      plain.fake._updateTemplate(marker, plain.set, c, r.position, view);
    }
  testing::internal::GetCapturedStderr();
  for (int f = 2; f <= 3; ++f)
    for (int c = 0; c < SampleTracking::settings().cameras; ++c) {
      const VtNullable<VtPoint2D> a = sample.fake._globPositionWithId(marker, f, c, sample.set);
      const VtNullable<VtPoint2D> b = plain.fake._globPositionWithId(marker, f, c, plain.set);
      ASSERT_FALSE(a.isNull() || b.isNull()) << f << " " << c;
      EXPECT_EQ(a.value().x, b.value().x) << f << " " << c;
      EXPECT_EQ(a.value().y, b.value().y) << f << " " << c;
    }
  EXPECT_TRUE(sameTrackers(*sample.set, *plain.set));
}

// Of two markers matched to one blob the close-glob check keeps one: the
// other keeps its template as its match left it, though a worker may have
// adapted a copy of it meanwhile.
TEST_F(TrackingTest, ADroppedGlobKeepsItsTemplateUnadapted) {
  SampleTracking plain;
  ASSERT_TRUE(plain.open(dir));
  const int cameras = SampleTracking::settings().cameras;
  // All cameras must see the marker in frames 1 and 2, so that the twins meet, and one of them is
  // dropped, in each camera. The count of log messages below depends on it.
  int marker = 0;
  for (int m = 1; m <= sample.scene.markerCount() && !marker; ++m) {
    bool seen = true;
    for (int c = 0; c < cameras; ++c) seen = seen && sample.inside(1, c, m) && sample.inside(2, c, m);
    if (seen) marker = m;
  }
  ASSERT_GT(marker, 0);
  // Marker 99 is a twin of the marker: same motion, globs and template.
  const int twin = 99;
  for (SampleTracking* s : {&sample, &plain}) {
    s->fake.markerSelection.clear();
    s->fake.markerSelection.append(marker);
    s->fake.markerSelection.append(twin);
    for (int f = 1; f <= SampleTracking::settings().frames; ++f)
      s->fake.motionFrames[f].push_back({twin, s->world(f, marker)});
    for (int c = 0; c < cameras; ++c)
      s->fake._setGlobId(s->fake._addGlob(s->truthReference(1, c, marker), s->set, c + 1, 1), twin, s->set, c,
                         1);
    // The percentage is set before the copy, so both trackers start equal, settings included. With
    // the same motion, glob and template both matches land on the same blob, which is what the
    // close-glob check acts on.
    s->set->imageTrackers[marker].adaptivePercent = 60;
    s->set->imageTrackers[twin] = s->set->imageTrackers[marker];
  }
  sample.fake.trackingWorkers = 3;
  const std::string log = sample.track(1);
  EXPECT_EQ(countOf(log, "are too close together"), cameras) << log;

  VtDArray<int> ids;
  ids.append(marker);
  ids.append(twin);
  testing::internal::CaptureStderr();
  const Impl::MarkerMotion motion = plain.fake._markerMotion(1, 1, ids);
  for (int c = 0; c < cameras; ++c) {
    WorkingImage image;
    ASSERT_TRUE(runFrameLoad(plain.fake._frameLoadJob(2, plain.set, c), image));
    const Impl::ImageView view{image.pixels, image.width, image.height};
    // Matching both markers, dropping one, then storing and adapting: these stages must stay
    // apart. If a template were adapted straight after its match, a glob that the check drops a
    // moment later would already have changed its template.
    std::vector<Impl::TrackResult> results(2);
    std::ostringstream log;
    for (int k = 0; k < 2; ++k) {
      const VtNullable<Impl::SearchRegion> region =
          plain.fake._predictSearchRegion(motion, k, 1, plain.set, c, 1, view);
      ASSERT_FALSE(region.isNull());
      results[size_t(k)] = plain.fake._trackMarker(region.value(), ids[k], plain.set, c, view, log);
    }
    plain.fake._dropCloseGlobs(ids, results, view, plain.set, c, log);
    ASSERT_EQ(int(results[0].relativeError < 1) + int(results[1].relativeError < 1), 1) << log.str();
    for (int k = 0; k < 2; ++k) {
      if (!(results[size_t(k)].relativeError < 1)) continue;
      const VtPoint2D at = results[size_t(k)].position;
      plain.fake._setGlobId(plain.fake._addGlob(at, plain.set, c + 1, 2), ids[k], plain.set, c, 2);
      plain.fake._updateTemplate(ids[k], plain.set, c, at, view);
    }
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(sameTrackers(*sample.set, *plain.set));
}

// Which of the set's frames a master step visits, by the images it loads.
TEST_F(TrackingTest, SetsAtOtherRatesAndStartsAreWalkedOverTheirOwnFrames) {
  struct Case {
    float rate;
    float start;
    std::vector<std::set<int>> loaded;  // per master step from frame 1, 2, ...: the frames loaded
  };
  // A master step lasts 1/30 s. At 60 frames per second that is two frames of the set, so the step
  // from master frame 1 loads frames 2 and 3. At 15 it is half a frame, so every second step loads
  // nothing. In the last row the two steps end at 2/30 s, far short of the set's start at 2 s.
  const Case cases[] = {
      {60.0f, 0.0f, {{2, 3}, {4, 5}}},
      {15.0f, 0.0f, {{2}, {}, {3}, {}}},
      // Starts 2 s after the master: nothing of it lies in the steps, and
      // each step ends.
      {30.0f, 2.0f, {{}, {}}},
  };
  for (const Case& k : cases) {
    SampleTracking s;
    ASSERT_TRUE(s.open(dir));
    CameraSet* master = s.fake._createCameraSet(kCameraSetBlank, "master");
    master->frameRate = 30.0f;
    s.fake.cameraSets.master = master;
    s.set->frameRate = k.rate;
    s.set->startTime = k.start;
    const int framesBefore = s.set->rawData.data->lastFrameId();
    for (size_t step = 0; step < k.loaded.size(); ++step) {
      s.fake.sceneFrameResult = int(step) + 1;
      const std::string log = s.track(1);
      // Both cameras load the same frame, and the set keeps each number once. stoi reads the
      // digits that follow the message text and stops at the first other character.
      std::set<int> loaded;
      const std::string word = "Loading image for frame ";
      for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1))
        loaded.insert(std::stoi(log.substr(at + word.size())));
      EXPECT_EQ(loaded, k.loaded[step]) << k.rate << " " << k.start << " step " << step;
      // Loading alone is not enough: marker 1 must have been found in the first camera on each
      // visited frame.
      for (int f : k.loaded[step]) EXPECT_FALSE(s.fake._globPositionWithId(1, f, 0, s.set).isNull()) << f;
    }
    if (k.start > 0) {
      EXPECT_EQ(s.set->rawData.data->lastFrameId(), framesBefore);
    }
  }
}

// Contrasts two ways of tracking a marker whose match fails. The single-glob call leaves the old
// glob in place, whereas the step with trackReplace on removes it. A marker without a template is
// different again: it cannot be matched at all, and its old glob stays even in the step.
TEST_F(TrackingTest, ReplacingRemovesTheGlobOfAFailedMarkerOnlyInTheStep) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  CameraSet* set = sample.set;
  ASSERT_TRUE(sample.inside(2, 0, 1) && sample.inside(2, 0, 2));
  // Marker 1 cannot match (no error is below its limit); marker 2 has no
  // template. Both already have a glob on frame 2 of camera 1.
  ImageTracker& failing = set->imageTrackers[1];
  // The tracker must stop following the defaults, otherwise its own limit of 0 would not be the
  // one used.
  failing.usesDefaultSettings = false;
  failing.maxError = 0.0f;
  set->imageTrackers.erase(2);
  for (int m : {1, 2}) {
    const int g = sample.fake._addGlob(sample.truthReference(2, 0, m), set, 1, 2);
    sample.fake._setGlobId(g, m, set, 0, 2);
  }

  // A single glob's track keeps the old glob when the match fails.
  set->currentFrame = 2;
  set->currentCamera = 0;
  // _trackGlob works on the set's current frame, camera and image, so all three are installed by
  // hand. image still holds the pixels, so the set has to let go of them again before image goes
  // away.
  WorkingImage image;
  ASSERT_TRUE(runFrameLoad(sample.fake._frameLoadJob(2, set, 0), image));
  set->setImage(image.pixels, image.width, image.height, false);
  set->imageBufferWidth = image.width;
  set->imageBufferHeight = image.height;
  Impl::SearchRegion region;
  region.radius = 10;
  testing::internal::CaptureStderr();
  EXPECT_EQ(sample.fake._trackGlob(region, 1, true), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error is too high: "), std::string::npos);
  EXPECT_GE(sample.fake._globIndexWithId(1, 2, 1, set), 0);
  set->setImage(nullptr, 0, 0, false);

  sample.fake.trackReplace = true;
  const std::string log = sample.track(1);
  EXPECT_LT(sample.fake._globIndexWithId(1, 2, 1, set), 0) << log;
  EXPECT_GE(sample.fake._globIndexWithId(2, 2, 1, set), 0);
  // Once per camera, as each camera's pass comes to marker 2 anew.
  EXPECT_EQ(countOf(log, "  Marker 2 has no tracking template\n"), 2) << log;
  EXPECT_EQ(countOf(log, "_trackAnalyze: Switching to camera set "), 2);
  // Every other marker was found again.
  EXPECT_GE(sample.fake._globIndexWithId(3, 2, 1, set), 0);
}

TEST_F(TrackingTest, WithoutEarlierDataRegionsAreCentredOnWhatIsKnown) {
  CameraSet* set = sample.set;
  // Prediction needs only the picture's size here, so the view carries no pixels. The size has to
  // be the sample's own, or the regions would be scaled differently from the true positions they
  // are compared with.
  const Impl::ImageView view{nullptr, 160, 120};
  const int m = 1;
  ASSERT_TRUE(sample.inside(1, 0, m));
  float tx, ty;
  sample.scene.projectToPixel(sample.world(1, m), 0, tx, ty);

  // Frame 1 starts the glob's track: no previous glob.
  const VtNullable<Impl::SearchRegion> flat = sample.fake._predictFromGlobDisplacement(m, 1, 1, set, 0, view);
  ASSERT_FALSE(flat.isNull());
  EXPECT_NEAR(flat.value().x, tx, 1e-3f);
  EXPECT_NEAR(flat.value().y, ty, 1e-3f);
  EXPECT_EQ(flat.value().radius, 10.0f);
  EXPECT_EQ(flat.value().maxError, 0.01f);

  // The motion lacks frame 0: the marker stands still at frame 1's place.
  VtDArray<int> ids;
  ids.append(m);
  // A velocity needs the position one step earlier. From frame 1 that would be frame 0, which
  // motionFrames lacks, so the velocity must come out as zero while the motion itself stays
  // usable.
  const Impl::MarkerMotion motion = sample.fake._markerMotion(1, 1, ids);
  ASSERT_FALSE(motion.isNull);
  EXPECT_EQ(motion.velocities[0].x, 0.0f);
  const VtNullable<Impl::SearchRegion> solid = sample.fake._predictFromMotion(motion, 0, set, 0, 2, view);
  ASSERT_FALSE(solid.isNull());
  EXPECT_NEAR(solid.value().x, tx, 1e-2f);
  EXPECT_NEAR(solid.value().y, ty, 1e-2f);
  EXPECT_FLOAT_EQ(solid.value().radius, 10.0f);

  // Two regions with one centre merge into that centre.
  const VtNullable<Impl::SearchRegion> merged =
      sample.fake._predictSearchRegion(motion, 0, 1, set, 0, 1, view);
  ASSERT_FALSE(merged.isNull());
  EXPECT_NEAR(merged.value().x, tx, 1e-2f);
  EXPECT_GT(merged.value().radius, 0.0f);

  // With a motion that moves, the 3-D region is where the motion goes.
  const Impl::MarkerMotion moving = sample.fake._markerMotion(2, 1, ids);
  // Frames 1 and 2 are both known now, so the movement between them, carried on for one more
  // frame, should reach the true place in frame 3. The limit of 0.1 pixel leaves room for a path
  // that is not quite straight. The radius must exceed the 10 pixels of the marker that stood
  // still.
  ASSERT_FALSE(moving.isNull);
  const VtNullable<Impl::SearchRegion> ahead = sample.fake._predictFromMotion(moving, 0, set, 0, 3, view);
  float nx, ny;
  sample.scene.projectToPixel(sample.world(3, m), 0, nx, ny);
  ASSERT_FALSE(ahead.isNull());
  EXPECT_NEAR(ahead.value().x, nx, 0.1f);
  EXPECT_NEAR(ahead.value().y, ny, 0.1f);
  EXPECT_GT(ahead.value().radius, 10.0f);
}

// The tracking window's logic with hooks that do nothing, so that what the
// controller hands it can be read back.
struct QuietTrackingImpl : TrackingWindow::Impl {
  bool isCreated() override { return true; }
  void redrawCurrentView() override {}
  void redrawMatchView() override {}
  void redrawTemplateView() override {}
  void showWindow() override { shown = true; }
  void hideWindow() override { shown = false; }
  bool isWindowShown() override { return shown; }
  void setAutoSetToggle(int, bool) override {}
  bool autoSetToggle(int) override { return false; }
  void setTemplateControlsMapped(bool) override {}
  void setErrorText(const VtStr&) override {}
  void setTemplateSizeSensitive(bool) override {}
  void setTemplateSize(int size) override { scale = size; }
  void showSettings(const TrackingSettingsView&) override {}
  bool shown = false;
  int scale = 0;
};

struct QuietTrackingWindow : TrackingWindow {
  Impl* impl() override { return &logic; }
  // Built after the TrackingWindow part and destroyed before it, so impl may be called only while
  // the whole object exists.
  QuietTrackingImpl logic;
};

// Looks at the red, green and blue of the template alone, leaving out alpha, match state and
// control points, so that a template the controller made can be compared with one freshly grabbed
// in the test. Two empty images, 0 by 0, count as the same.
bool sameTemplate(const ImageTracker& a, const ImageTracker& b) {
  const FloatImage& p = a.templateImage;
  const FloatImage& q = b.templateImage;
  if (p.width != q.width || p.height != q.height) return false;
  for (uint64_t n = 0; n < p.pixelCount(); ++n)
    if (p.pixels[n].r != q.pixels[n].r || p.pixels[n].g != q.pixels[n].g || p.pixels[n].b != q.pixels[n].b)
      return false;
  return true;
}

// Templates of markers with a glob in frame 1 of the first camera, with the
// frame's image current and no tracker to begin with.
class TrackingTemplatesTest : public TrackingTest {
 protected:
  // The base fixture has already opened the project. The trackers that open grabbed are thrown
  // away once the image is in place, so a template seen afterwards was made by the controller or
  // by the test itself. The asserts on camera and frame hold the premise of installImage, which
  // reads frame 1 of camera 0.
  void SetUp() override {
    TrackingTest::SetUp();
    for (int m = 1; m <= sample.scene.markerCount() && seen.size() < 2; ++m)
      if (sample.inside(1, 0, m)) seen.push_back(m);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(sample.set->currentCamera, 0);
    ASSERT_EQ(sample.set->currentFrame, 1);
    installImage();
    ASSERT_NE(sample.fake._currentImageView().pixels, nullptr);
    sample.set->imageTrackers.clear();
    select({seen[0]});
    sample.fake.trackingWindowResult = &window;
  }
  // The fake's own image hooks load nothing: frame 1 is read here.
  void installImage() {
    // A failed load returns quietly; SetUp notices because the current view then has no pixels. On
    // success the pixels are handed to the controller, and image drops its pointer so that they do
    // not have two owners.
    WorkingImage image;
    if (!runFrameLoad(sample.fake._frameLoadJob(1, sample.set, 0), image)) return;
    sample.fake._setCurrentImage(image.pixels, image.width, image.height, true);
    image.pixels = nullptr;
  }
  void select(std::initializer_list<int> ids) {
    sample.fake.markerSelection.clear();
    for (int id : ids) sample.fake.markerSelection.append(id);
  }
  // A tracker whose template is taken `dx` pixels right of the marker's
  // glob: a template made at the glob differs from it.
  ImageTracker grabbedBeside(int m, float dx, int size, int mode = 1) const {
    // The glob's position is in reference units and is turned into picture pixels before dx is
    // added. With dx 0 this yields the template that the controller is expected to make; with dx 3
    // it yields a different one, which shows whether a template was made again.
    const Impl::ImageView image = sample.fake._currentImageView();
    float x = 0, y = 0;
    sample.fake._globPosition(sample.fake._globWithId(m), x, y);
    const VtPoint2D at = sample.fake._referenceToView(VtPoint2D(x, y), image, sample.set, 0);
    ImageTracker t;
    t.grabTemplate(mode, size, image.width, image.height, image.pixels, ImagePoint{at.x + dx, at.y});
    return t;
  }
  // Uses find because indexing the map would create the very tracker whose absence the tests
  // check. Null means no tracker at all, which differs from a tracker with hasTemplate false.
  const ImageTracker* tracker(int m) const {
    auto it = sample.set->imageTrackers.find(m);
    return it == sample.set->imageTrackers.end() ? nullptr : &it->second;
  }

  std::vector<int> seen;
  QuietTrackingWindow window;
};

TEST_F(TrackingTemplatesTest, OnlyTheTemplateRowsMakeTemplates) {
  struct Case {
    const char* posted;
    bool made, shown;  // a template made; the tracking window shows it
  };
  const Case cases[] = {
      {"CurrentFrameIdChanged", false, false},
      {"UpdateSelectedGlob", false, false},
      {"UpdateTemplateTransforms", false, false},
      {"UpdateTrackingWindowTemplate", false, false},
      {"MaybeUpdateTrackingTemplates", true, false},
      {"UpdateSelectedGlob MaybeUpdateTrackingTemplates", true, false},
      {"MaybeUpdateTrackingTemplates UpdateTrackingWindowTemplate", true, true},
  };
  Impl& c = sample.fake;
  for (const Case& k : cases) {
    sample.set->imageTrackers.clear();
    installImage();
    window.clearTemplate();
    const std::string posted = k.posted;
    testing::internal::CaptureStderr();
    {
      // The end of this block destroys the transaction, and the posted updates are expected to
      // have run by then; checks inside the block could come too early.
      Transaction t;
      if (posted.find("CurrentFrameIdChanged") != std::string::npos) c.postCurrentFrameIdChanged(t);
      if (posted.find("UpdateSelectedGlob") != std::string::npos) c.postUpdateSelectedGlob(t);
      if (posted.find("UpdateTemplateTransforms") != std::string::npos) c.postUpdateTemplateTransforms(t);
      if (posted.find("MaybeUpdateTrackingTemplates") != std::string::npos)
        c.postMaybeUpdateTrackingTemplates(t);
      if (posted.find("UpdateTrackingWindowTemplate") != std::string::npos)
        c.postUpdateTrackingWindowTemplate(t);
    }
    testing::internal::GetCapturedStderr();
    const ImageTracker* t = tracker(seen[0]);
    EXPECT_EQ(t && t->hasTemplate, k.made) << k.posted;
    // clearTemplate at the top of the round emptied the window's image, so a width seen now was
    // put there by this transaction.
    EXPECT_EQ(window.logic.templateImage.width, k.shown ? c.templateSize : 0) << k.posted;
    if (!k.made) continue;
    // A fresh template at the glob, of the set size, still following the
    // defaults; the window's scale shows its size.
    ASSERT_TRUE(t);
    EXPECT_TRUE(sameTemplate(*t, grabbedBeside(seen[0], 0, c.templateSize))) << k.posted;
    EXPECT_EQ(t->templateImage.width, c.templateSize);
    EXPECT_TRUE(t->usesDefaultSettings);
    EXPECT_EQ(window.logic.scale, c.templateSize);
    EXPECT_EQ(tracker(seen[1]), nullptr) << "an unselected marker";
  }
}

TEST_F(TrackingTemplatesTest, OnSelectionAKeptTemplateOnlyFollowsItsGlob) {
  Impl& c = sample.fake;
  // automatic is the tracker's usesDefaultSettings. Such a tracker gets a new template at its
  // glob, so the one taken 3 pixels beside it must be gone; a tracker with settings of its own
  // keeps it.
  for (bool automatic : {true, false}) {
    ImageTracker& t = sample.set->imageTrackers[seen[0]];
    t = grabbedBeside(seen[0], 3, c.templateSize);
    t.usesDefaultSettings = automatic;
    const ImageTracker before = t;
    // The default is 1 and the tracker says 4, so the value left afterwards shows what happened:
    // still 1 when the template was made again, 4 when the kept tracker handed its value on.
    c.trackingNormalization = 1;
    t.preprocessing = 4;
    {
      Transaction tr;
      c.postMaybeUpdateTrackingTemplates(tr);
    }
    EXPECT_EQ(sameTemplate(t, before), !automatic) << automatic;
    if (automatic) {
      EXPECT_TRUE(sameTemplate(t, grabbedBeside(seen[0], 0, c.templateSize)));
      EXPECT_EQ(c.trackingNormalization, 1);
    } else {
      // The kept tracker's preprocessing becomes the default.
      EXPECT_EQ(c.trackingNormalization, 4);
    }
  }

  // Without a current camera nothing is made.
  sample.set->imageTrackers.clear();
  sample.set->currentCamera = -1;
  {
    Transaction tr;
    c.postMaybeUpdateTrackingTemplates(tr);
  }
  EXPECT_EQ(tracker(seen[0]), nullptr);
}

TEST_F(TrackingTemplatesTest, PlacedTemplatesReachTheWindowOnlyForTheOneSelectedMarker) {
  Impl& c = sample.fake;
  for (int m : seen) sample.set->imageTrackers[m] = grabbedBeside(m, 0, c.templateSize);
  struct Case {
    const char* what;
    std::vector<int> markers;
    bool shown;
  };
  const Case cases[] = {
      {"its marker alone", {seen[0]}, true},
      {"another marker", {seen[1]}, false},
      {"two markers", {seen[0], seen[1]}, false},
  };
  // Both markers have a template already, and the selected glob is that of seen[0] in every row;
  // only the marker selection differs. With seen[1] selected, or both, the window must stay empty.
  for (const Case& k : cases) {
    sample.fake.markerSelection.clear();
    for (int m : k.markers) sample.fake.markerSelection.append(m);
    c.selectedGlobs.clear();
    c.selectedGlobs.append(c._globWithId(seen[0]));
    window.clearTemplate();
    {
      Transaction t;
      c.postUpdateTemplateTransforms(t);
    }
    EXPECT_EQ(window.logic.templateImage.width > 0, k.shown) << k.what;
  }
}

TEST_F(TrackingTemplatesTest, SetAndClearTemplateButtons) {
  Impl& c = sample.fake;
  // Defaults other than the tracker's own, as a project for larger
  // pictures gives them: the tracker keeps tracking with them.
  c.trackingMaxError = 0.02f;
  c.trackingAdaptivePercent = 30;
  c.trackingSearchExtension = 45;
  c.selectedGlobs.clear();
  c.selectedGlobs.append(c._globWithId(seen[0]));
  // Makes the template at the selected glob, gives the tracker its own copy of the current
  // defaults and stops it following them. A later change of the default extension to 12 must
  // therefore leave its 45 alone.
  c.resetTemplates();
  const ImageTracker* t = tracker(seen[0]);
  ASSERT_TRUE(t && t->hasTemplate);
  // Set: the picture around the selected glob, and no other marker's.
  EXPECT_TRUE(sameTemplate(*t, grabbedBeside(seen[0], 0, c.templateSize)));
  EXPECT_EQ(tracker(seen[1]), nullptr) << "an unselected marker";
  EXPECT_FALSE(t->usesDefaultSettings) << "kept from now on";
  const Impl::TrackerSettings kept = c._imageTrackerSettings(seen[0], sample.set);
  EXPECT_EQ(kept.maxError, 0.02f);
  EXPECT_EQ(kept.adaptivePercent, 30);
  EXPECT_EQ(kept.searchExtension, 45);
  EXPECT_EQ(kept.normalization, c.trackingNormalization);
  // Once its own, they no longer follow the defaults.
  c.trackingSearchExtension = 12;
  EXPECT_EQ(c._imageTrackerSettings(seen[0], sample.set).searchExtension, 45);
  EXPECT_EQ(window.logic.templateImage.width, c.templateSize);
  // Clear: the selected marker's template goes; another marker keeps its own.
  sample.set->imageTrackers[seen[1]] = grabbedBeside(seen[1], 0, c.templateSize);
  const ImageTracker other = *tracker(seen[1]);
  t = tracker(seen[0]);
  c.clearTemplates();
  // Clearing takes the template but not the tracker: the entry stays, still with settings of its
  // own.
  EXPECT_FALSE(t->hasTemplate);
  EXPECT_FALSE(t->usesDefaultSettings);
  EXPECT_EQ(window.logic.templateImage.width, 0) << "the template view empties";
  ASSERT_NE(tracker(seen[1]), nullptr);
  EXPECT_TRUE(tracker(seen[1])->hasTemplate) << "an unselected marker";
  EXPECT_TRUE(sameTemplate(*tracker(seen[1]), other));
}

TEST_F(TrackingTemplatesTest, NewSizeOrPreprocessingMakesTheSelectedTemplatesAgain) {
  Impl& c = sample.fake;
  struct Case {
    const char* what;
    void (*change)(Impl&);
    int size, mode;
  };
  const Case cases[] = {
      {"size", [](Impl& i) { i.setTemplateSize(14); }, 14, 1},
      {"preprocessing", [](Impl& i) { i.setNormalizationMethod(2); }, 10, 2},
  };
  for (const Case& k : cases) {
    c.templateSize = 10;
    c.trackingNormalization = 1;
    sample.set->imageTrackers.clear();
    // Both templates start 3 pixels beside their globs. The selected one must come back centred on
    // its glob and the other must still be off it, which shows that only the selected marker was
    // touched.
    sample.set->imageTrackers[seen[0]] = grabbedBeside(seen[0], 3, 10);
    sample.set->imageTrackers[seen[1]] = grabbedBeside(seen[1], 3, 10);
    const ImageTracker other = *tracker(seen[1]);
    select({seen[0], seen[1] + 1000});  // the second has no glob and no tracker
    // Earlier redraws are forgotten, so the count below belongs to this change: one redraw, though
    // two ids are selected.
    sample.fake.clearCalls();
    k.change(c);
    const ImageTracker* t = tracker(seen[0]);
    ASSERT_TRUE(t && t->hasTemplate) << k.what;
    EXPECT_EQ(t->templateImage.width, k.size) << k.what;
    EXPECT_TRUE(sameTemplate(*t, grabbedBeside(seen[0], 0, k.size, k.mode))) << k.what;
    EXPECT_TRUE(sameTemplate(*tracker(seen[1]), other)) << k.what << ": not selected";
    EXPECT_EQ(tracker(seen[1] + 1000), nullptr) << k.what;
    // The size row leaves the scale at 14, so the second row also shows that the window goes back
    // to 10.
    EXPECT_EQ(window.logic.scale, k.size) << k.what;
    EXPECT_EQ(sample.fake.callCount("postRedraw2DView"), 1) << k.what;
  }
  // A selected marker without a template gets none from a new size.
  sample.set->imageTrackers.clear();
  select({seen[0]});
  c.setTemplateSize(12);
  EXPECT_EQ(tracker(seen[0]), nullptr);
}

// Runs the close-glob rule on its own, with made-up results. No camera set is passed: positions,
// errors and the view decide. A match has a relative error below 1, and the loser is marked by
// raising its error to 2. Equal errors of 0.5 keep the second marker. A marker that had already
// failed, with 2, is not compared, so nothing is logged.
TEST(CloseGlobs, TheWorseOfTwoMatchesCloserThanFivePixelsIsDropped) {
  FakeMainWindow fake;
  // 512 x 440 pixels: one pixel per reference unit.
  const Impl::ImageView view{nullptr, 512, 440};
  struct Case {
    float gap, errorA, errorB;
    float keptA, keptB;  // relative errors afterwards
    const char* log;
  };
  const Case cases[] = {
      {3, 0.2f, 0.5f, 0.2f, 2,
       "Globs for markers 7 and 9 are too close together: 3 pixels.\nRelative error for glob 7 = 0.2\n"
       "Relative error for glob 9 = 0.5\nKeeping 7\n"},
      {3, 0.5f, 0.5f, 2, 0.5f,
       "Globs for markers 7 and 9 are too close together: 3 pixels.\nRelative error for glob 7 = 0.5\n"
       "Relative error for glob 9 = 0.5\nKeeping 9\n"},
      {3, 0.6f, 0.1f, 2, 0.1f,
       "Globs for markers 7 and 9 are too close together: 3 pixels.\nRelative error for glob 7 = 0.6\n"
       "Relative error for glob 9 = 0.1\nKeeping 9\n"},
      {6, 0.2f, 0.5f, 0.2f, 0.5f, ""},
      {3, 2, 0.5f, 2, 0.5f, ""},
  };
  for (const Case& k : cases) {
    VtDArray<int> ids;
    ids.append(7);
    ids.append(9);
    std::vector<Impl::TrackResult> results(2);
    results[0].position = VtPoint2D(100, 100);
    results[0].relativeError = k.errorA;
    results[1].position = VtPoint2D(100 + k.gap, 100);
    results[1].relativeError = k.errorB;
    std::ostringstream log;
    fake._dropCloseGlobs(ids, results, view, nullptr, 0, log);
    EXPECT_EQ(results[0].relativeError, k.keptA) << k.gap << " " << k.errorA;
    EXPECT_EQ(results[1].relativeError, k.keptB) << k.gap << " " << k.errorA;
    EXPECT_EQ(log.str(), k.log);
  }
}

// One worker and four must give the same chain of messages. Several threads finish tasks in no
// fixed order, so the chain has to be put together by task number. Task 0 reports an error and
// then a note, task 3 only an error and task 5 only a note.
TEST(WorkerPool, RunsEveryTaskAndHandsReportsBackInTaskOrder) {
  for (int workers : {1, 4}) {
    VtGlobalExceptionHandler().clear();
    // What the caller reported before stays before the batch's reports,
    // also for the tasks the caller's own thread takes.
    VtReportWarning("before");
    WorkerPool pool(workers);
    // Each task touches only its own element, so no lock is needed; a count other than 1 shows a
    // task left out or run twice.
    std::vector<int> done(50, 0);
    pool.run(50, [&](int i) {
      ++done[size_t(i)];
      if (i % 3 == 0) VtReportError("task %d", i);
      if (i % 5 == 0) VtReportWarning("note %d", i);
    });
    EXPECT_EQ(done, std::vector<int>(50, 1));
    std::vector<std::string> messages;
    for (const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
      messages.insert(messages.begin(), std::string(e->isError() ? "E " : "W ") + e->message().chars());
    std::vector<std::string> expected{"W before"};
    for (int i = 0; i < 50; ++i) {
      if (i % 3 == 0) expected.push_back("E task " + std::to_string(i));
      if (i % 5 == 0) expected.push_back("W note " + std::to_string(i));
    }
    EXPECT_EQ(messages, expected) << workers;
    // A second batch on the same threads.
    pool.run(3, [&](int i) { done[size_t(i)] += 1; });
    EXPECT_EQ(done[0] + done[1] + done[2], 6);
  }
  VtGlobalExceptionHandler().clear();
}

std::vector<std::string> chainMessages() {
  std::vector<std::string> messages;
  // The chain runs from the newest entry to the oldest, and inserting at the front turns it round.
  for (const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
    messages.insert(messages.begin(), e->message().chars());
  return messages;
}

// Ranges are half open and come out in the order given: {5, 10} and {0, 5} give tasks 5 to 9, then
// 0 to 4.
std::vector<std::string> taskMessages(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<std::string> out;
  for (const auto& r : ranges)
    for (int i = r.first; i < r.second; ++i) out.push_back("task " + std::to_string(i));
  return out;
}

// A batch fed while it runs: each finished range is done when finish is
// back, each task's report is added once, in task order within the range,
// and what was never finished is finished at the end.
TEST(WorkerPool, AFedBatchFinishesRangesAndReportsEachTaskOnce) {
  for (int workers : {1, 4}) {
    VtGlobalExceptionHandler().clear();
    WorkerPool pool(workers);
    std::vector<int> done(20, 0);
    const std::function<void(int)> task = [&](int i) {
      ++done[size_t(i)];
      VtReportError("task %d", i);
    };
    {
      WorkerPool::Batch batch(pool, task, 20);
      for (int i = 0; i < 10; ++i) EXPECT_EQ(batch.add(), i);
      // Tasks 0 to 4 may have run by now as well, so only elements 5 to 9 are read; a worker could
      // still be writing the others. Their reports stay held back until their own range is
      // finished.
      batch.finish(5, 10);
      EXPECT_EQ(std::vector<int>(done.begin() + 5, done.begin() + 10), std::vector<int>(5, 1)) << workers;
      EXPECT_EQ(chainMessages(), taskMessages({{5, 10}})) << workers;
      for (int i = 10; i < 20; ++i) batch.add();
      // This range covers 5 to 9 again. Their reports are already in the chain and must not be
      // added twice, so only those of 0 to 4 and 10 to 14 follow.
      batch.finish(0, 15);
      EXPECT_EQ(chainMessages(), taskMessages({{5, 10}, {0, 5}, {10, 15}})) << workers;
    }
    // Tasks 15 to 19 were added but lie in no finished range, so the end of the batch has to run
    // them and add their reports.
    EXPECT_EQ(done, std::vector<int>(20, 1)) << workers;
    EXPECT_EQ(chainMessages(), taskMessages({{5, 10}, {0, 5}, {10, 15}, {15, 20}})) << workers;

    // With threads, a task added starts while the caller is elsewhere.
    if (workers > 1) {
      // Atomic because a worker sets it while this thread polls it, and declared before the batch
      // so that it outlives the task. finish is not called before the check, and the deadline ends
      // the wait if no thread takes the task up.
      std::atomic<bool> started{false};
      const std::function<void(int)> mark = [&](int) { started = true; };
      WorkerPool::Batch batch(pool, mark, 1);
      batch.add();
      const auto deadline = pvtest::waitDeadline();
      while (!started && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      EXPECT_TRUE(started);
    }
  }
  VtGlobalExceptionHandler().clear();
}

}  // namespace
