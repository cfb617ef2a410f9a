// What the cameras dialog changes in the working model, on a controller
// without a window: deinterlacing, deres, camera motion, moving and
// removing sets, and the image settings that reload the frame image.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tests/FakeMainWindow.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class CameraSetEdits : public ::testing::Test {
 protected:
  // The handler is shared by the whole process. The lens test reads its newest entry, which must
  // not come from an earlier test.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  // A raw-data set of one camera: frame f holds globs[f - 1] globs, the
  // first of them identified as marker f.
  CameraSet* rawSet(const char* name, const std::vector<int>& globs) {
    CameraSet* s = c._createCameraSet(kCameraSetRawData, name);
    VhRawData& raw = *s->rawData.data;
    for (size_t f = 0; f < globs.size(); ++f) {
      VhRDFrame frame;
      frame.number = int(f) + 1;
      frame.setCameraCount(1);
      frame.cameras[0] = new VhRDCamera(1);
      // x counts the globs as 10, 20, 30, and y is the frame's number less one, so a glob still
      // tells which frame it came from after a split.
      for (int g = 0; g < globs[f]; ++g)
        frame.cameras[0]->globs.append(VhRDGlob{3, float(10 * (g + 1)), float(f)});
      raw.addFrame(frame);
    }
    s->globIds.data->resizeToRawData(raw);
    // Frames without globs get no id record. In the others the first glob gets the frame's number
    // as its marker id.
    for (size_t f = 0; f < globs.size(); ++f)
      if (globs[f] > 0) s->globIds.data->newFrameCam(int(f) + 1, 1, globs[f])->ids[0] = short(f + 1);
    s->currentCamera = 0;
    return s;
  }
  // Makes a set with frames numbered from 1 and camera 0 current. Like rawSet it goes through the
  // controller, so the set joins c.cameraSets.sets.
  CameraSet* imageSet(const char* name, int frames) {
    CameraSet* s = c._createCameraSet(kCameraSetImageSequence, name);
    s->imageDir = "/nowhere";
    for (int f = 1; f <= frames; ++f) {
      s->imageFiles.append(VtStr("frame.rgb"));
      s->imageFrames.append(f);
    }
    s->currentCamera = 0;
    s->currentFrame = 1;
    return s;
  }
  // gtest builds the fixture anew for each test, so sets and recorded calls do not carry over.
  pvtest::FakeMainWindow c;
};

// A refusal must leave everything as it was: the flag, the rate and the number of frames. The flag
// is set directly here, without the split, which is why the rate is still 30.
TEST_F(CameraSetEdits, DeinterlaceIsRefusedOffWhileTheSetHasGlobs) {
  CameraSet* s = rawSet("raw", {2, 1});
  s->deinterlace = true;
  c.cameraSets.current = s;
  EXPECT_EQ(std::string(c._setDeinterlace(false).chars()),
            "Deinterlacing cannot be disabled if this camera set has globs.");
  EXPECT_TRUE(s->deinterlace);
  EXPECT_FLOAT_EQ(s->frameRate, 30.0f);
  EXPECT_EQ(s->rawData.data->lastFrameId(), 2);
}

TEST_F(CameraSetEdits, DeinterlaceSplitsEveryFrameIntoTwoFieldsAndKeepsTheTime) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  CameraSet* s = rawSet("raw", {2, 1, 3});
  s->currentFrame = 2;
  c.cameraSets.current = s;
  // Taken before the split, since frame numbers mean something else afterwards.
  const float time = s->frameToTime(2);
  // Searching backwards from position 0 can match only at the start, so the check below compares a
  // prefix.
  testing::internal::CaptureStderr();
  EXPECT_EQ(std::string(c._setDeinterlace(true).chars()), "");
  // The frame image's own lines (a raw-data set without images) follow.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Raw data contains 3 frames.\n", 0), 0u);
  EXPECT_TRUE(s->deinterlace);
  EXPECT_FLOAT_EQ(s->frameRate, 60.0f);
  const VhRawData& raw = *s->rawData.data;
  ASSERT_EQ(raw.lastFrameId(), 6);
  const int globs[] = {2, 1, 3};
  // Frame n becomes fields 2n - 1 and 2n: frame 2, with one glob, becomes fields 3 and 4. Both
  // fields carry the frame's globs and ids in full.
  for (int n = 1; n <= 3; ++n)
    for (int field : {2 * n - 1, 2 * n}) {
      SCOPED_TRACE(field);
      ASSERT_NE(raw.frame(field), nullptr);
      EXPECT_EQ(raw.frame(field)->cameras[0]->globs.count(), globs[n - 1]);
      // y was n - 1 in the source frame, so this tells a copy of the right frame from one that
      // merely has the right count.
      EXPECT_FLOAT_EQ(raw.frame(field)->cameras[0]->globs[0].y, float(n - 1));
      const VhGIDFrameCam* ids = s->globIds.data->record(field, 1);
      ASSERT_NE(ids, nullptr);
      EXPECT_EQ(ids->ids.count(), globs[n - 1]);
      EXPECT_EQ(ids->ids[0], n);
    }
  // The current frame may land on either field near the old time. At 60 frames a second the
  // tolerance is half a frame, about 0.008 s.
  EXPECT_NEAR(s->frameToTime(s->currentFrame), time, 0.5f / s->frameRate);
  EXPECT_FALSE(s->rawData.isUnchangedSinceSaved());
}

TEST_F(CameraSetEdits, DeinterlaceOffHalvesTheRateAndAnEqualFlagChangesNothing) {
  CameraSet* s = imageSet("images", 10);
  c.cameraSets.current = s;
  // The flag is already off, so the rate must stay at 30 and not be halved to 15.
  EXPECT_EQ(std::string(c._setDeinterlace(false).chars()), "");
  EXPECT_FLOAT_EQ(s->frameRate, 30.0f);
  // Sets up the deinterlaced state by hand. The set has no globs, so this time switching off is
  // allowed.
  s->deinterlace = true;
  s->frameRate = 60.0f;
  EXPECT_EQ(std::string(c._setDeinterlace(false).chars()), "");
  EXPECT_FALSE(s->deinterlace);
  EXPECT_FLOAT_EQ(s->frameRate, 30.0f);
}

TEST_F(CameraSetEdits, DeresScalesTheZoomByTwoPerLevel) {
  CameraSet* s = imageSet("images", 3);
  c.cameraSets.current = s;
  s->zoom = 1.5f;
  // Going from level 0 to 2 multiplies the zoom by 2 twice, 1.5 to 6; going back to 0 divides it
  // by 4 again.
  c._setDeres(2);
  EXPECT_EQ(s->deres, 2);
  EXPECT_FLOAT_EQ(s->zoom, 6.0f);
  c._setDeres(0);
  EXPECT_FLOAT_EQ(s->zoom, 1.5f);
}

TEST_F(CameraSetEdits, CameraMotionNeedsTheMasterAndCalibrationFrames) {
  CameraSet* master = imageSet("master", 3);
  CameraSet* other = imageSet("other", 3);
  c.cameraSets.master = master;
  c.cameraSets.current = other;
  EXPECT_EQ(std::string(c._setCameraMotion(VtPoint(1, 2, 3), VtPoint()).chars()),
            "Only a camera from the master camera set can have motion.");
  // The right set is not enough: without transforms for its camera there is still no motion to
  // read or change.
  c.cameraSets.current = master;
  VtPoint t, r;
  EXPECT_FALSE(c._cameraMotion(t, r));
  EXPECT_EQ(std::string(c._setCameraMotion(VtPoint(1, 2, 3), VtPoint()).chars()),
            "The current camera has no motion.");

  // The transforms are indexed by camera, then by frame: one camera with three calibration frames,
  // all without motion yet.
  master->cameraTransforms.setCount(1);
  master->cameraTransforms[0].setCount(3, VtCoordSystem::identity);
  master->currentFrame = 2;
  EXPECT_EQ(std::string(c._setCameraMotion(VtPoint(1, 2, 3), VtPoint(0, 0, 30)).chars()), "");
  ASSERT_TRUE(c._cameraMotion(t, r));
  EXPECT_FLOAT_EQ(t.y, 2.0f);
  // The angle is read back from a stored coordinate system, so it is compared with a tolerance.
  EXPECT_NEAR(r.z, 30.0f, 1e-3f);
  // The edit was made at frame 2 alone, so frame 1 must still have the identity's zero offset.
  master->currentFrame = 1;  // another calibration frame
  ASSERT_TRUE(c._cameraMotion(t, r));
  EXPECT_FLOAT_EQ(t.y, 0.0f);
}

// The axis paths the 3-D view draws went with the old transforms, and an
// optimisation's solved and smoothed sets with them.
TEST_F(CameraSetEdits, EditedOrResetCameraMotionDropsTheAxisPaths) {
  CameraSet* master = imageSet("master", 3);
  c.cameraSets.master = master;
  c.cameraSets.current = master;
  master->cameraTransforms.setCount(1);
  master->cameraTransforms[0].setCount(3, VtCoordSystem::identity);
  const std::function<void()> edits[] = {
      [&] { EXPECT_EQ(std::string(c._setCameraMotion(VtPoint(1, 2, 3), VtPoint()).chars()), ""); },
      [&] { c._resetCameraMotion(); },
  };
  // The paths are filled again before each edit, because the one before has emptied them.
  for (const auto& edit : edits) {
    for (VtDArray<VtDArray<VtPoint>>* paths : {&c.cameraAxisPaths1, &c.cameraAxisPaths2, &c.cameraAxisPaths3})
      paths->setCount(3);
    edit();
    EXPECT_EQ(c.cameraAxisPaths1.count(), 0);
    EXPECT_EQ(c.cameraAxisPaths2.count(), 0);
    EXPECT_EQ(c.cameraAxisPaths3.count(), 0);
  }
}

TEST_F(CameraSetEdits, MoveCameraSetStaysInsideTheList) {
  CameraSet* a = imageSet("a", 3);
  CameraSet* b = imageSet("b", 3);
  CameraSet* s3 = imageSet("c", 3);
  const std::vector<CameraSet*> order = {a, b, s3};
  // Reads the controller's list afresh at each call, so one helper serves before and after a move.
  auto sets = [this] { return std::vector<CameraSet*>(c.cameraSets.sets.begin(), c.cameraSets.sets.end()); };
  c._moveCameraSet(1);  // no current set
  EXPECT_EQ(sets(), order);
  c.cameraSets.current = s3;
  c._moveCameraSet(1);  // past the end
  EXPECT_EQ(sets(), order);
  c.cameraSets.current = a;
  c._moveCameraSet(-1);  // before the start
  EXPECT_EQ(sets(), order);
  // Forgets the calls made so far, so that the single redraw of each view belongs to the move that
  // succeeds.
  c.clearCalls();
  c._moveCameraSet(1);
  EXPECT_EQ(sets(), (std::vector<CameraSet*>{b, a, s3}));
  EXPECT_EQ(c.callCount("postRedraw2DView"), 1);
  EXPECT_EQ(c.callCount("postRedraw3DView"), 1);
}

TEST_F(CameraSetEdits, RemovingTheMasterGivesItUpFirst) {
  CameraSet* a = imageSet("a", 3);
  imageSet("b", 3);
  // One set is master, master of the combined sets and current at once, so removing it has to
  // clear three pointers.
  c.cameraSets.master = a;
  c.cameraSets.combined.master = a;
  c.cameraSets.current = a;
  c.clearCalls();
  c._removeCameraSetFromModel(a);
  EXPECT_EQ(c.cameraSets.master, nullptr);
  EXPECT_EQ(c.cameraSets.combined.master, nullptr);
  EXPECT_EQ(c.cameraSets.current, nullptr);
  // The other set stays in the list.
  EXPECT_EQ(c.cameraSets.sets.count(), 1);
  EXPECT_EQ(c.callCount("masterCameraSetChanged"), 1);
  EXPECT_EQ(c.callCount("removeAnimationFromScenes"), 1);
}

// Each image setting is stored and the frame image loaded again, in one
// transaction with the 2-D redraw; without a current set nothing happens.
TEST_F(CameraSetEdits, ImageSettingsReloadTheFrameImage) {
  struct Case {
    const char* name;
    std::function<void(MainWindow::Impl&)> edit;
    std::function<bool(const CameraSet&)> stored;
  };
  const Case cases[] = {
      {"gamma", [](MainWindow::Impl& m) { m._setGamma(2.0f); },
       [](const CameraSet& s) { return s.gamma == 2.0f; }},
      {"linearize", [](MainWindow::Impl& m) { m._setLinearize(true); },
       [](const CameraSet& s) { return s.linearize; }},
      {"field dominance", [](MainWindow::Impl& m) { m._setFieldDominance(2); },
       [](const CameraSet& s) { return s.fieldDominance == 2; }},
      {"rotation", [](MainWindow::Impl& m) { m._setRotation(3); },
       [](const CameraSet& s) { return s.imageRotation == 3; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The first pass has no current set and must make no calls at all, not even a redraw.
    c.cameraSets.current = nullptr;
    c.clearCalls();
    k.edit(c);
    EXPECT_TRUE(c.calls.empty());
    // A new set per case, so a setting stored by the case before cannot make this one pass.
    CameraSet* s = imageSet(k.name, 3);
    c.cameraSets.current = s;
    c.clearCalls();
    k.edit(c);
    EXPECT_TRUE(k.stored(*s));
    EXPECT_EQ(c.callCount("postRedraw2DView"), 1);
    // The reload asks for the current camera's image of the current frame.
    EXPECT_EQ(c.callCount("loadImageFile"), 1);
  }
}

// "Go To" of a sync point: the frame scale shows the set's frame; only the
// current set's frame becomes the current frame id.
TEST_F(CameraSetEdits, GoToASetFrame) {
  CameraSet* a = imageSet("a", 10);
  CameraSet* b = imageSet("b", 10);
  c.cameraSets.current = a;
  // b is not the current set: its frame goes to the frame scale, and setCurrentFrame must be the
  // one call made, with no redraw.
  b->currentFrame = 4;
  c.clearCalls();
  c._cameraSetFrameChanged(b);
  EXPECT_EQ(c.calls, std::vector<std::string>{"setCurrentFrame"});
  // For the current set the same call must also redraw the 2-D view.
  a->currentFrame = 6;
  c.clearCalls();
  c._cameraSetFrameChanged(a);
  EXPECT_EQ(c.callCount("setCurrentFrame"), 1);
  EXPECT_EQ(c.callCount("postRedraw2DView"), 1);
  EXPECT_EQ(a->currentFrame, 6);
}

TEST_F(CameraSetEdits, RayWeightIsTheCurrentCamerasWeight) {
  CameraSet* s = imageSet("a", 3);
  c.cameraSets.current = s;
  // An untouched camera weighs 1. The weight is kept per camera, and camera 0 is current, so the
  // new value appears in rayWeights[0].
  EXPECT_FLOAT_EQ(c._cameraValue(), 1.0f);
  c._setCameraValue(0.25f);
  EXPECT_FLOAT_EQ(c._cameraValue(), 0.25f);
  EXPECT_FLOAT_EQ(s->rayWeights[0], 0.25f);
}

TEST_F(CameraSetEdits, AnIncompleteLensOfAnUncalibratedCameraIsRefused) {
  CameraSet* s = imageSet("a", 3);
  c.cameraSets.current = s;
  // A focal length alone leaves the film back's size open, and an uncalibrated camera has no
  // earlier values to complete it.
  CameraLens lens;
  lens.focalLength = 2.0f;
  EXPECT_FALSE(c._setCurrentCameraLens(lens));
  EXPECT_STREQ(VtGlobalExceptionHandler().newestEntry()->message().chars(),
               "The current camera has no calibration.");
  // With both aperture sizes given the lens is complete and is accepted without a calibration.
  lens.apertureWidth = 1.4f;
  lens.apertureHeight = 0.9f;
  EXPECT_TRUE(c._setCurrentCameraLens(lens));
  // An assertion, since the next line would otherwise index a list that may be empty.
  ASSERT_GE(s->cameraParams.count(), 1);
  EXPECT_FLOAT_EQ(s->cameraParams[0].filmBackHeight.value(), 0.9f);
}

}  // namespace
