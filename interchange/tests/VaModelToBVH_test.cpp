/*
 * Checks the way from an animation (model, mapping and motion) to a BVH hierarchy with frames, and
 * two steps around it: adding End Sites to leaves and moving base rotations into the motion. Tests
 * fill the fixture's members, call convert(), which forwards them with defaults, and read the
 * result from bvh. Motion angles are in radians and BVH angles in degrees, hence the factor
 * 57.295776. bvh lives on between conversions in one test, which lets two tests show that a
 * refused conversion leaves it alone. The baking tests compare global poses from before and after.
 */
#include "interchange/VaModelToBVH.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaBVHModel.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "model/VaPolygon.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "motion/VaTransform.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

using C = VaBVHJoint::Channel;

class VaModelToBVHTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    model.addReferenceSystemZero();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Each body is named after its id, as in "b7", which is the name that joints and error messages
  // show.
  VaBody* body(int id, int parent, VtPoint at = VtPoint(), const VtMatrix3& r = VtMatrix3()) {
    return model.createBody(id, parent, ("b" + std::to_string(id)).c_str(), VtCoordSystem(r, at));
  }
  // A body map of plain transforms: (code, id) pairs in order.
  void map(int bodyId, std::vector<std::pair<int, int>> transforms) {
    VaExtBodyMap m;
    m.bodyId = bodyId;
    for (auto& t : transforms) m.appendTransform(t.first, t.second);
    // Inside a helper a failed ASSERT ends just the helper; the test goes on with the failure
    // recorded.
    ASSERT_NE(mapping.addBodyMap(m), nullptr);
  }
  // The first value is system variable 1, so an id given to map() is one higher than the index
  // here.
  void frame(int id, std::vector<float> values) {
    VtDArray<VaVar> v;
    for (float x : values) v.append(x);
    motion.insertFrame(VaFrame(id, v));
  }
  bool convert(bool forceRotations = false, bool fillGaps = false, float scale = 1, bool addOffsets = true) {
    return VaAnimationToBVH(bvh, model, mapping, motion, forceRotations, fillGaps, 0.04f, scale, addOffsets);
  }
  std::vector<float> values(int f) const {
    const VtDArray<float>& v = bvh.motion.frames[f].values;
    return std::vector<float>(v.begin(), v.end());
  }

  VaGraphicModelData model;
  VaGraphicMapping mapping;
  VaMotion motion;
  VaBVHData bvh;
};

std::vector<C> channels(const VaBVHJoint& j) { return std::vector<C>(j.channels.begin(), j.channels.end()); }

TEST_F(VaModelToBVHTest, DrivenTransformsBecomeChannelsInMapOrder) {
  body(1, 0);
  body(2, 1, VtPoint(0, 5, 0));
  map(1, {{VA_DOF_TX, 1}, {VA_DOF_TY, 2}, {VA_DOF_TZ, 3}, {VA_DOF_RZ, 4}, {VA_DOF_RX, 5}, {VA_DOF_RY, 6}});
  // A combination without terms drives nothing: no channel, no value.
  VaExtBodyMap m;
  m.bodyId = 2;
  m.appendCombTransform(VA_DOF_RX, VtArray<int>{}, VtArray<float>{}, 0.5f);
  // Variable 7 is 0.25 in the frame below; times 2 that is 0.5 radians, about 28.65 degrees, the
  // last value expected.
  m.appendCombTransform(VA_DOF_RY, VtArray<int>{7}, VtArray<float>{2}, 0);
  // Variable id 0 means undriven, so Z gives no channel either and Y is the child's only one.
  m.appendTransform(VA_DOF_RZ, 0);
  mapping.addBodyMap(m);
  frame(1, {1, 2, 3, 0.5f, 0, 0, 0.25f});
  ASSERT_TRUE(convert());
  EXPECT_EQ(bvh.motion.frameTime, 0.04f);
  ASSERT_EQ(bvh.roots.count(), 1);
  const VaBVHJoint& root = bvh.roots[0];
  EXPECT_EQ(root.name, "b1");
  EXPECT_EQ(channels(root),
            (std::vector<C>{VaBVHJoint::Xposition, VaBVHJoint::Yposition, VaBVHJoint::Zposition,
                            VaBVHJoint::Zrotation, VaBVHJoint::Xrotation, VaBVHJoint::Yrotation}));
  ASSERT_EQ(root.children.count(), 1);
  EXPECT_EQ(channels(root.children[0]), std::vector<C>{VaBVHJoint::Yrotation});
  EXPECT_TRUE(VaSamePosition(root.children[0].offset, VtPoint(0, 5, 0)));
  ASSERT_EQ(bvh.motion.frames.count(), 1);
  // Six values for the root, then one for the child, in channel order. Positions pass unchanged at
  // scale 1; rotations become degrees.
  EXPECT_EQ(values(0), (std::vector<float>{1, 2, 3, 0.5f * 57.295776f, 0, 0, 0.5f * 57.295776f}));
}

TEST_F(VaModelToBVHTest, ForcedRotationsFollowTheJointsOwnChannels) {
  body(1, 0);
  body(2, 1);
  map(1, {{VA_DOF_RY, 1}});
  map(2, {{VA_DOF_RX, 2}, {VA_DOF_RZ, 3}, {VA_DOF_RY, 4}});
  frame(1, {1, 1, 1, 1});
  ASSERT_TRUE(convert(true));
  // The root's map has just Y, so the missing X and Z are appended after it and filled with 0. The
  // child has all three and keeps its own order.
  EXPECT_EQ(channels(bvh.roots[0]),
            (std::vector<C>{VaBVHJoint::Yrotation, VaBVHJoint::Xrotation, VaBVHJoint::Zrotation}));
  EXPECT_EQ(channels(bvh.roots[0].children[0]),
            (std::vector<C>{VaBVHJoint::Xrotation, VaBVHJoint::Zrotation, VaBVHJoint::Yrotation}));
  const float d = 57.295776f;
  EXPECT_EQ(values(0), (std::vector<float>{d, 0, 0, d, d, d}));
}

TEST_F(VaModelToBVHTest, TranslationsWithAndWithoutOffsets) {
  struct Case {
    bool addOffsets;
    float scale;
    float y;
  };
  body(1, 0, VtPoint(0, 35, 0));
  map(1, {{VA_DOF_TY, 1}});
  frame(1, {2});
  // The written height is (35 + 2) * scale with the offset added and 2 * scale without it: 37, 2,
  // 74 and 4. The joint's own offset is 35 * scale either way.
  for (const Case& c : {Case{true, 1, 37}, Case{false, 1, 2}, Case{true, 2, 74}, Case{false, 2, 4}}) {
    SCOPED_TRACE(testing::Message() << c.addOffsets << " " << c.scale);
    ASSERT_TRUE(convert(false, false, c.scale, c.addOffsets));
    EXPECT_EQ(values(0), std::vector<float>{c.y});
    EXPECT_TRUE(VaSamePosition(bvh.roots[0].offset, VtPoint(0, 35 * c.scale, 0)));
  }
}

TEST_F(VaModelToBVHTest, FramesWithGapsAndIdsBelowOne) {
  struct Case {
    std::vector<int> ids;
    bool fillGaps;
    std::vector<float> written;  // the first value of each BVH frame: the source frame's id
  };
  // Filling starts at id 1, or at the first id if that is lower, and repeats the latest earlier
  // frame for a missing id. Ids 3 and 5 thus give five frames: 1 and 2 borrow frame 3, and 4
  // repeats it.
  const Case cases[] = {
      {{1, 2, 4}, false, {1, 2, 4}},
      {{1, 2, 4}, true, {1, 2, 2, 4}},
      // Before the first frame the first one stands in.
      {{3, 5}, true, {3, 3, 3, 3, 5}},
      // Ids below 1 are written too, in order, not left as empty frames.
      {{-1, 0, 2}, false, {-1, 0, 2}},
      {{-1, 0, 2}, true, {-1, 0, 0, 2}},
      {{-3, -1}, true, {-3, -3, -1}},
  };
  body(1, 0);
  map(1, {{VA_DOF_RX, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ids.size() << " ids, fill " << c.fillGaps << ", first " << c.ids[0]);
    // Frames of the previous case have to go, or they would be converted along with the new ones.
    motion.clear();
    // The angle is chosen so that its value in degrees equals the frame's id: id 4 is stored as
    // about 0.0698 and written as 4, which shows the source of each BVH frame.
    for (int id : c.ids) frame(id, {float(id) / 57.295776f});
    ASSERT_TRUE(convert(false, c.fillGaps));
    ASSERT_EQ(bvh.motion.frames.count(), int(c.written.size()));
    for (size_t f = 0; f < c.written.size(); ++f)
      EXPECT_NEAR(bvh.motion.frames[int(f)].values[0], c.written[f], 1e-4) << f;
  }
  // No frames: the hierarchy alone.
  motion.clear();
  ASSERT_TRUE(convert(false, true));
  EXPECT_EQ(bvh.roots.count(), 1);
  EXPECT_EQ(bvh.motion.frames.count(), 0);
}

TEST_F(VaModelToBVHTest, FilledGapsBeyondWhatABVHHoldsAreRefused) {
  body(1, 0);
  map(1, {{VA_DOF_RX, 1}});
  // Ids 0 to 10000000, both included, make 10000001 frames once the gap is filled, one more than
  // allowed.
  frame(0, {0});
  frame(VaBVHMaxFrames, {0});
  // A marker: the refused conversion must leave bvh untouched, down to the frame time.
  bvh.motion.frameTime = 7;
  EXPECT_FALSE(convert(false, true));
  EXPECT_EQ(pvtest::newestMessage(),
            "The motion gives 10000001 BVH frames, more than the 10000000 a BVH file holds.");
  EXPECT_EQ(bvh.roots.count(), 0);
  EXPECT_EQ(bvh.motion.frameTime, 7);
  // Without filling the two frames are two BVH frames.
  EXPECT_TRUE(convert(false, false));
  // The limit applies to the frames written, not to the span of their ids.
  EXPECT_EQ(bvh.motion.frames.count(), 2);
}

TEST_F(VaModelToBVHTest, EndSitesFromALeafsOnlyBone) {
  struct Case {
    std::vector<VtPoint> bones;
    bool child;
    bool endSite;
  };
  // The converter gives a leaf an End Site when it has exactly one bone and that bone has a
  // length. A second bone, a bone of length 0, no bone at all or a child body each prevent it.
  const Case cases[] = {
      {{VtPoint(0, 10, 0)}, false, true}, {{VtPoint(0, 10, 0), VtPoint(1, 0, 0)}, false, false},
      {{VtPoint(0, 0, 0)}, false, false}, {{}, false, false},
      {{VtPoint(0, 10, 0)}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bones.size() << " bones, child " << c.child);
    model.clear();
    // After clear() body 0 has to be added again before body 1 can hang from it.
    model.addReferenceSystemZero();
    body(1, 0);
    for (const VtPoint& end : c.bones) model.addBone(VaBone(1, 1, VtPoint(), end));
    if (c.child) body(2, 1);
    // Scale 2 applies to End Sites too, so the bone end (0, 10, 0) is expected as (0, 20, 0).
    ASSERT_TRUE(convert(false, false, 2));
    ASSERT_EQ(bvh.roots[0].endSite.isNull(), !c.endSite);
    if (c.endSite) {
      EXPECT_TRUE(VaSamePosition(bvh.roots[0].endSite.value(), VtPoint(0, 20, 0)));
    }
  }
}

// Every leaf gets an End Site: its longest bone's end, the reach of its
// geometry along the way it hangs from its parent, or its own offset again;
// a leaf's own End Site and the joints with children stay as they were.
TEST_F(VaModelToBVHTest, EveryLeafGetsAnEndSite) {
  body(1, 0);
  body(2, 1, VtPoint(0, 5, 0));   // two bones: the longer one's end
  body(3, 1, VtPoint(4, 0, 0));   // no bones, a triangle reaching 6 along x
  body(4, 1, VtPoint(0, -3, 0));  // nothing: its offset once more
  body(5, 1, VtPoint(0, 0, 2));   // one bone: the converter's own End Site
  model.addBone(VaBone(1, 1, VtPoint(), VtPoint(0, 5, 0)));
  model.addBone(VaBone(2, 1, VtPoint(), VtPoint(0, 2, 0)));
  // From (0, 1, 0) to (3, 1, 4) is a length of 5, against 2 for the other bone. The End Site takes
  // the bone's end point, not the vector along it: (3, 1, 4) at scale 2 is (6, 2, 8).
  model.addBone(VaBone(2, 1, VtPoint(0, 1, 0), VtPoint(3, 1, 4)));
  model.addBone(VaBone(5, 1, VtPoint(), VtPoint(0, 0, 7)));
  VaPolygon p;
  // Body 3 hangs from its parent along X, and the vertex reaching farthest that way has x = 6. At
  // scale 2 this gives (12, 0, 0); the y of that vertex does not count.
  p.setVertices(VtDArray<VaVertex>{VaVertex(1, 0, 0), VaVertex(6, 1, 0), VaVertex(2, -1, 0.5f)});
  ASSERT_NE(model.addPolygon(3, p), nullptr);
  ASSERT_TRUE(convert(false, false, 2));
  // Works on the converted hierarchy, so it needs the same scale as the conversion. Body 5 already
  // has its End Site by now and keeps it.
  VaAddBVHEndSites(bvh, model, 2);
  const VaBVHJoint& root = bvh.roots[0];
  EXPECT_TRUE(root.endSite.isNull());
  ASSERT_EQ(root.children.count(), 4);
  // In the order of bodies 2 to 5. Body 4 has neither bones nor geometry, so its offset (0, -3, 0)
  // is used again, scaled to (0, -6, 0).
  const VtPoint want[] = {VtPoint(6, 2, 8), VtPoint(12, 0, 0), VtPoint(0, -6, 0), VtPoint(0, 0, 14)};
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(root.children[i].endSite.isNull()) << root.children[i].name.chars();
    EXPECT_TRUE(VaSamePosition(root.children[i].endSite.value(), want[i]))
        << root.children[i].name.chars() << " " << root.children[i].endSite.value().x << " "
        << root.children[i].endSite.value().y << " " << root.children[i].endSite.value().z;
  }
}

TEST_F(VaModelToBVHTest, BodyTreeDeeperThanABVHHoldsIsRefused) {
  // The accepted depth has to come first, because the refused cases check that bvh still holds its
  // result.
  for (int depth : {VaBVHMaxJointDepth, VaBVHMaxJointDepth + 1, 50000}) {
    SCOPED_TRACE(depth);
    VtGlobalExceptionHandler().clear();
    model.clear();
    model.addReferenceSystemZero();
    // One chain in which a body's level equals its id, so b1001 is the first body too deep, and
    // the message names it for a depth of 50000 as well.
    for (int id = 1; id <= depth; ++id) body(id, id - 1, VtPoint(0, 1, 0));
    const bool ok = convert();
    EXPECT_EQ(ok, depth <= VaBVHMaxJointDepth);
    if (ok) {
      EXPECT_EQ(bvh.roots[0].depth(), depth);
    } else {
      EXPECT_EQ(pvtest::newestMessage(),
                "The body 'b1001' lies more than 1000 levels deep, deeper than a BVH hierarchy holds.");
      EXPECT_EQ(bvh.roots[0].depth(), VaBVHMaxJointDepth);  // the earlier result is kept
    }
  }
}

TEST_F(VaModelToBVHTest, ModelWithoutBodyZeroIsRefused) {
  // Unlike the fixture's model, this one gets no addReferenceSystemZero().
  VaGraphicModelData empty;
  EXPECT_FALSE(VaAnimationToBVH(bvh, empty, mapping, motion, false, false, 0.1f, 1, true));
  EXPECT_EQ(pvtest::newestMessage(), "The model has no body 0 to hang the BVH joints from.");
}

// A BVH file read, converted to an animation and back, then written and read
// again, keeps its hierarchy and values.
TEST_F(VaModelToBVHTest, RoundTripThroughTheAnimation) {
  // Hips has six channels, Chest three and Leg one, which makes ten values per frame. Both leaves
  // have an End Site, which has to survive the way through the model's bones.
  const std::string text =
      "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 35 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation "
      "Xrotation "
      "Yrotation\n  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n    "
      "End "
      "Site\n    {\n      OFFSET 0 8 0\n    }\n  }\n  JOINT Leg\n  {\n    OFFSET 3 -5 0\n    CHANNELS 1 "
      "Xrotation\n    End Site\n    {\n      OFFSET 0 -12 0\n    }\n  }\n}\nMOTION\nFrames: 2\nFrame Time: "
      "0.04\n1 36 3 10 20 30 -40 50 60 70\n-1 34 -3 -10 -20 -30 40 -50 -60 -70\n";
  VaBVHData source;
  std::istringstream in(text);
  ASSERT_TRUE(source.readStream(in, "walk.bvh")) << pvtest::newestMessage();
  VaGraphicModelData m;
  VaBVHToAnimation(m, mapping, motion, source, true, 1);
  // Errors of this conversion are looked up in the global handler, which SetUp() emptied; a
  // message left from earlier would count as a failure here.
  ASSERT_FALSE(VtHasError()) << pvtest::newestMessage();
  ASSERT_TRUE(VaAnimationToBVH(bvh, m, mapping, motion, false, false, 0.04f, 1, true));
  std::ostringstream out;
  ASSERT_TRUE(bvh.writeStream(out));
  VaBVHData back;
  std::istringstream again(out.str());
  ASSERT_TRUE(back.readStream(again, "back.bvh")) << pvtest::newestMessage();

  ASSERT_EQ(back.roots.count(), 1);
  const VaBVHJoint& hips = back.roots[0];
  EXPECT_EQ(hips.name, "Hips");
  EXPECT_EQ(channels(hips), channels(source.roots[0]));
  ASSERT_EQ(hips.children.count(), 2);
  for (int i = 0; i < 2; ++i) {
    const VaBVHJoint& a = source.roots[0].children[i];
    const VaBVHJoint& b = hips.children[i];
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(channels(b), channels(a));
    EXPECT_TRUE(VaSamePosition(b.offset, a.offset));
    ASSERT_FALSE(b.endSite.isNull());
    EXPECT_TRUE(VaSamePosition(b.endSite.value(), a.endSite.value()));
  }
  ASSERT_EQ(back.motion.frames.count(), 2);
  EXPECT_FLOAT_EQ(back.motion.frameTime, 0.04f);
  // The angles go from degrees to radians and back, and through text, so they are compared with a
  // tolerance.
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 10; ++k)
      EXPECT_NEAR(back.motion.frames[f].values[k], source.motion.frames[f].values[k], 1e-4) << f << " " << k;
}

// Global poses of every body in every frame.
std::vector<VtCoordSystem> poses(const VaGraphicModelData& m, const VaGraphicMapping& map,
                                 const VaMotion& mo) {
  // Frames run outside and bodies inside: with four bodies, entry 5 is body 2 in the second frame.
  // Each slot from 1 up is dereferenced, so the model's body ids must have no gaps.
  std::vector<VtCoordSystem> out;
  for (int f = 0; f < mo.frameCount(); ++f)
    for (int id = 1; id < m.bodies.count(); ++id) {
      VtCoordSystem cs;
      VaComputeGlobalCoordSystem(cs, *m.bodies[id], map, *mo.frameAt(f));
      out.push_back(cs);
    }
  return out;
}

TEST_F(VaModelToBVHTest, BakedBaseRotationsPoseTheClearedModelAsBefore) {
  VtMatrix3 r1, r3;
  const int xyz[3] = {1, 2, 3};
  const float a1[3] = {0.3f, -0.7f, 1.1f}, a3[3] = {-0.4f, 0.2f, 0.9f};
  VtEulerToMatrix(r1, a1, xyz);
  VtEulerToMatrix(r3, a3, xyz);
  body(1, 0, VtPoint(1, 2, 3), r1);  // rotated, translated and rotated by its map
  body(2, 1, VtPoint(0, 4, 0));      // plain, a combination and a plain rotation
  body(3, 2, VtPoint(2, 0, 0), r3);  // rotated, no map
  body(4, 3, VtPoint(0, 0, 1));      // no map, not rotated: left out
  map(1, {{VA_DOF_TX, 1}, {VA_DOF_TY, 2}, {VA_DOF_TZ, 3}, {VA_DOF_RY, 4}, {VA_DOF_RX, 5}});
  VaExtBodyMap m2;
  m2.bodyId = 2;
  // Variable 4 also turns body 1. Baking gives body 1 new angles, but this combination still has
  // to yield what it did before, or body 2 and the bodies below it would move.
  m2.appendCombTransform(VA_DOF_RZ, VtArray<int>{6, 4}, VtArray<float>{2, 0.5f}, 0.1f);
  m2.appendTransform(VA_DOF_RX, 0);
  m2.appendTransform(VA_DOF_RY, 7);
  mapping.addBodyMap(m2);
  frame(1, {0.5f, -1, 2, 0.3f, -0.2f, 0.15f, 0.8f});
  frame(3, {-2, 1, 0, -1.2f, 0.9f, -0.3f, -0.5f});
  motion.setFrameRate(25);

  VaGraphicMapping baked;
  VaMotion bakedMotion;
  VaBakeBaseRotations(baked, bakedMotion, model, mapping, motion);
  EXPECT_FALSE(VtHasError()) << pvtest::newestMessage();

  // Body 1: three translations and three rotations; body 2 its three
  // transforms, two driven; body 3 three rotations.
  EXPECT_EQ(baked.numSysVars, 6 + 2 + 3);
  EXPECT_EQ(bakedMotion.numSysVars(), 11);
  ASSERT_EQ(bakedMotion.frameCount(), 2);
  // The source frames have ids 1 and 3, and baking keeps them instead of numbering the frames
  // anew.
  EXPECT_EQ(bakedMotion.frameAt(1)->id, 3);
  EXPECT_EQ(bakedMotion.attribute("FRAME_RATE"), motion.attribute("FRAME_RATE"));
  // Body 4 has neither a base rotation nor a map, so it needs none. Body 3 had no map either but
  // gets one to hold its base rotation.
  EXPECT_EQ(baked.bodyMap(4), nullptr);
  ASSERT_NE(baked.bodyMap(3), nullptr);
  VtIntArray codes;
  // The source map turned body 1 about Y and X alone. Together with a base rotation about all
  // three axes that can take three angles, so a turn about Z is now there too.
  baked.bodyMap(1)->dofCodes(codes);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), (std::vector<int>{1, 2, 3, 6, 5, 4}));

  // Only the rotations are reset. The offsets stay in the model, since baking moves just the
  // rotation into the motion.
  VaGraphicModelData cleared(model);
  for (VaBody* b : cleared.bodies)
    if (b) b->coordSystemRef().setRotation(VtMatrix3());
  const std::vector<VtCoordSystem> before = poses(model, mapping, motion);
  const std::vector<VtCoordSystem> after = poses(cleared, baked, bakedMotion);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(after[i][r][c], before[i][r][c], 1e-4) << i << " " << r << c;

  // The baked animation writes as BVH, one rotation triple per rotated body.
  ASSERT_TRUE(VaAnimationToBVH(bvh, cleared, baked, bakedMotion, false, false, 0.04f, 1, true));
  // Six values for body 1, two for body 2 and three for body 3. Body 2's undriven transform and
  // body 4 add none.
  EXPECT_EQ(bvh.motion.frames[0].values.count(), 11);
}

TEST_F(VaModelToBVHTest, BakingIntoItsOwnInputs) {
  // A quarter turn about Z, the same axis that the map drives.
  body(1, 0, VtPoint(), VtMatrix3(VtPoint(0, 1, 0), VtPoint(-1, 0, 0), VtPoint(0, 0, 1)));
  map(1, {{VA_DOF_RZ, 1}});
  frame(1, {0.5f});
  // Copied before the call, which overwrites mapping and motion; the poses from before need the
  // original values.
  const VaGraphicMapping originalMapping(mapping);
  const VaMotion originalMotion(motion);
  // Outputs and inputs are the same objects here, so the function must not lose input data by
  // writing its results too early.
  VaBakeBaseRotations(mapping, motion, model, mapping, motion);
  VaGraphicModelData cleared(model);
  cleared.bodies[1]->coordSystemRef().setRotation(VtMatrix3());
  const std::vector<VtCoordSystem> before = poses(model, originalMapping, originalMotion);
  const std::vector<VtCoordSystem> after = poses(cleared, mapping, motion);
  ASSERT_EQ(after.size(), 1u);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(after[0][r][c], before[0][r][c], 1e-5);
}

}  // namespace
