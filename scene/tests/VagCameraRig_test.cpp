// The camera rig: loading, recognition, channels and camera values.
#include "animation/VagCameraRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "interchange/VaCameraModel.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"

namespace {

// Takes a camera rig from building and recognition to moving camera values in and out of a frame.
// A model and its mapping come first; the channels are then bound to the pose body, and film, lens
// and image values pass through them to a VaFrame and back. Later tests build bodies and transform
// lists by hand to pin down which names and shapes count as a rig and what a held variable does to
// a write. The global exception handler is cleared around each test, so an error left by one
// cannot fail the next.
class CameraRig : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(CameraRig, LoadedRig) {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  loadCameraRig(model, mapping, 5);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError());
  EXPECT_EQ(0x00FF04u, cameraRigColour(model));
  EXPECT_EQ(0x00FF04u, defaultCameraRigColour());
  EXPECT_TRUE(isCameraRigModel(&model));
  // The two recognisers exclude each other: a full rig does not also pass as a basic one.
  EXPECT_FALSE(isBasicCameraRigModel(&model));
  EXPECT_TRUE(isCameraRigMapping(&mapping));
  EXPECT_FALSE(isCameraRigMapping(nullptr));
  setCameraRigColour(model, 0x0000FF);
  EXPECT_EQ(0x0000FFu, cameraRigColour(model));
  EXPECT_TRUE(cameraRigAlwaysTrue());

  // Film back 4 x 3 through the bound channels.
  VagBody* pose = model.findBody("CameraPose");
  ASSERT_NE(nullptr, pose);
  CameraRigChannels channels;
  bindCameraRig(channels, *pose, mapping);
  ASSERT_TRUE(channels.filmBackX.isBound());
  EXPECT_EQ(CameraRigChannel::kMagic, channels.filmBackX.magic);
  VaFrame frame(1, VaCameraSysVarCount());
  // The array counts from zero and variable ids from one, so these are variables 7 and 8. With 4
  // and 3 the aspect is 4 / 3 = 1.3333334 and the diagonal is sqrt(16 + 9) = 5.
  frame.values[6].value = 4;
  frame.values[7].value = 3;
  CameraRigFilmValues film;
  ASSERT_TRUE(readRigFilmBack(film, channels, frame));
  EXPECT_EQ(1.3333334f, film.aspect);
  EXPECT_EQ(5.0f, film.diagonal);
  // Zeroed so that the write has to restore both sides from the film values: 5 / sqrt(1 + 1.3333²)
  // = 3 for the height, then 3 x 1.3333 = 4 for the width.
  frame.values[6].value = frame.values[7].value = 0;
  ASSERT_TRUE(writeRigFilmBack(frame, channels, film));
  EXPECT_NEAR(4.0f, frame.values[6].value, 1e-5);
  EXPECT_NEAR(3.0f, frame.values[7].value, 1e-5);

  CameraRigLensValues lens{35};
  ASSERT_TRUE(writeRigFocalLength(frame, channels, lens));
  // Cleared so that the 35 checked below can only have come from the frame.
  lens.focalLength = 0;
  ASSERT_TRUE(readRigFocalLength(lens, channels, frame));
  EXPECT_EQ(35.0f, lens.focalLength);
  CameraRigImageValues image{2, 3, 0.5f, -0.5f};
  writeRigImageTransform(frame, channels, image);
  CameraRigImageValues back;
  ASSERT_TRUE(readRigImageTransform(back, channels, frame));
  EXPECT_EQ(3.0f, back.scaleY);
  EXPECT_EQ(-0.5f, back.offsetY);

  // A held focal-length variable is never written.
  mapping.lockedVariables.active = true;
  // Id 9 is values[8]. The channels were bound before this lock was set, so the test passes only
  // if they consult the mapping's own set at write time; the mapping must therefore outlive them.
  mapping.lockedVariables.ids.insert(9);
  lens.focalLength = 50;
  writeRigFocalLength(frame, channels, lens);
  EXPECT_EQ(35.0f, frame.values[8].value);
}

TEST_F(CameraRig, BasicRigHasNoImageChannels) {
  VaGraphicModelData data;
  VaBuildReducedCameraModel(data);
  VagGraphicModel model;
  model.buildFromModelData(data);
  VaLoadedMapping mapping;
  VaBuildReducedCameraMapping(mapping);
  EXPECT_TRUE(isBasicCameraRigModel(&model));
  EXPECT_TRUE(isBasicCameraRigMapping(&mapping));
  CameraRigChannels channels;
  bindCameraRig(channels, *model.findBody("CameraPose"), mapping);
  VaFrame frame(1, VaReducedCameraSysVarCount());
  // Nines differ from every expected default. The read returns false but still fills in scale 1
  // and offset 0, so a caller that ignores the result gets an image transform that changes
  // nothing.
  CameraRigImageValues image{9, 9, 9, 9};
  EXPECT_FALSE(readRigImageTransform(image, channels, frame));
  EXPECT_EQ(1.0f, image.scaleX);
  EXPECT_EQ(1.0f, image.scaleY);
  EXPECT_EQ(0.0f, image.offsetX);
  EXPECT_EQ(0.0f, image.offsetY);
  // A body that is no pose body leaves the channels as they were.
  CameraRigChannels untouched;
  bindCameraRig(untouched, *model.findBody("CameraFilmBack"), mapping);
  EXPECT_FALSE(untouched.filmBackX.isBound());
}

struct Spec {
  int id;
  int parent;
  const char* name;
};

// Builds a throwaway model from the list under a body 0, which the pose names as its parent, and
// asks the full or the basic recogniser about it.
bool recognised(const std::vector<Spec>& bodies, bool full) {
  VaGraphicModelData data;
  data.createBody(0, -1, "ReferenceSystemZero", VtCoordSystem());
  for (const Spec& s : bodies) data.createBody(s.id, s.parent, s.name, VtCoordSystem());
  VagGraphicModel model;
  model.buildFromModelData(data);
  return full ? isCameraRigModel(&model) : isBasicCameraRigModel(&model);
}

TEST_F(CameraRig, Recognition) {
  const std::vector<Spec> basic = {
      {1, 0, "CameraPose"}, {2, 1, "CameraFilmBack"}, {3, 1, "CameraFocalLength"}};
  // One unrelated body is enough to lose recognition, so the basic check is exact and not a search
  // for the three names.
  std::vector<Spec> extra = basic;
  extra.push_back({4, 1, "Other"});
  std::vector<Spec> full = basic;
  full.push_back({4, 1, "CameraImageOffset"});
  full.push_back({5, 1, "CameraImageScale"});
  // The focal length comes before the film back here because it is that body's parent. The model
  // is still recognised, so this check does not insist on the film back being a direct child of
  // the pose.
  const std::vector<Spec> filmElsewhere = {
      {1, 0, "CameraPose"}, {3, 1, "CameraFocalLength"}, {2, 3, "CameraFilmBack"}};
  struct Case {
    const char* what;
    std::vector<Spec> bodies;
    bool basic, full;
  };
  const Case cases[] = {
      {"the three bodies", basic, true, false},
      {"a fourth body", extra, false, false},
      {"the full rig", full, false, true},
      {"the film back under another parent", filmElsewhere, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.basic, recognised(c.bodies, false));
    EXPECT_EQ(c.full, recognised(c.bodies, true));
  }
  EXPECT_FALSE(isBasicCameraRigModel(nullptr));
}

TEST_F(CameraRig, PoseBodiesWithPrefixAndSuffix) {
  VagBody pose, film, focal, plainFilm;
  pose.bodyName = "left_CameraPose_2";
  film.bodyName = "left_CameraFilmBack_2";
  focal.bodyName = "left_CameraFocalLength_2";
  plainFilm.bodyName = "CameraFilmBack";
  // The plain film back goes in first, so a search that ignored the pose's "left_" and "_2" would
  // find it and wrongly accept the rig.
  pose.children.append(&plainFilm);
  pose.children.append(&focal);
  EXPECT_FALSE(isCameraRigPoseBody(pose));  // a plain film back is not this rig's
  pose.children.append(&film);
  EXPECT_TRUE(isCameraRigPoseBody(pose));
  CameraRigBodies found;
  ASSERT_TRUE(findCameraRigBodies(pose, false, found));
  EXPECT_EQ(&film, found.filmBack);
  EXPECT_EQ(&focal, found.focalLength);
  EXPECT_EQ(nullptr, found.imageOffset);
  // Asking for the image bodies as well makes the search fail, since this pose has none.
  EXPECT_FALSE(findCameraRigBodies(pose, true, found));
  EXPECT_EQ(&film, found.filmBack);  // written only on success
  // This lookup takes the name literally and adds no prefix or suffix from the pose.
  EXPECT_EQ(&plainFilm, childBodyByName(pose, "CameraFilmBack"));
  // The pose is declared first and so destroyed last; emptying its list keeps it from holding
  // pointers to children that are already gone.
  pose.children.clear();
}

TEST_F(CameraRig, ChannelWrites) {
  // 2p + q + 0.5 with q held: writing y moves only p, by (y - f) / 2.
  VaLockedVariables set;
  set.active = true;
  set.ids.insert(2);
  VaUnlockedTransformList list;
  list.appendCombTransform(1, VtDArray<int>{1, 2}, VtDArray<float>{2, 1}, 0.5f);
  CameraRigChannel channel(&list, &set, 1);
  ASSERT_TRUE(channel.isBound());
  VaFrame frame(1, VtFloatArray{1, 3});
  const float f = channel.value(frame);
  // 2 x 1 + 3 + 0.5 = 5.5.
  EXPECT_EQ(5.5f, f);
  channel.setValue(frame, 9.5f);
  // p becomes 1 + (9.5 - 5.5) / 2 = 3, and 2 x 3 + 3 + 0.5 gives the requested 9.5.
  EXPECT_NEAR(1 + (9.5f - f) / 2, frame.values[0].value, 1e-5);
  EXPECT_EQ(3.0f, frame.values[1].value);

  VaUnlockedTransformList undriven;
  // The transform exists but names variable 0, and ids start at one, so there is nothing to write
  // to and the channel stays unbound.
  undriven.appendTransform(1, 0);
  EXPECT_FALSE(CameraRigChannel(&undriven, &set, 1).isBound());
  EXPECT_FALSE(CameraRigChannel(nullptr, &set, 1).isBound());
  // A bare list does not own its transforms.
  list.deleteAll();
  undriven.deleteAll();
}

}  // namespace
