/*
 * Checks the camera's model, its mapping, the tests that recognise them, and the functions that
 * read and write camera values in a frame. Body 1 carries the pose in variables 1 to 6, body 2 the
 * film back in 7 and 8, body 3 the focal length in 9, body 4 the image offset in 10 and 11, body 5
 * the image scale in 12 and 13. The reduced camera stops at body 3 and variable 9. Accessors find
 * the variable through the body map, then use the frame, where variable n is values[n - 1].
 */
#include "interchange/VaCameraModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "model/VaMaterial.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtIntArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtEuler.h"

namespace {

// Many cases assert that the global handler is empty or compare its whole message list, so
// messages from an earlier test would make them fail.
class VaCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// (dof code, system-variable id) of every transform of the body map in order.
std::vector<std::pair<int, int>> transformsOf(const VaUnlockedBodyMap& map) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < map.count(); ++i) {
    // A transform that is not plain yields -99, an id in none of the expected lists, so an
    // unexpected combination shows as a mismatch. A plain transform that drives nothing yields 0.
    const auto* plain = dynamic_cast<const VaPlainTransform*>(map[i]);
    out.emplace_back(map[i]->dofCode(), plain ? plain->sysVarId : -99);
  }
  return out;
}

// Each body sits in the slot of its id, and bodies 2 to 5 hang side by side below the pose body.
// The slot count is 6 because it includes the reference body, which bodyCount leaves out.
TEST_F(VaCameraModelTest, FullModelHasTheCameraBodiesMaterialAndSolid) {
  VaGraphicModelData model;
  VaBuildCameraModel(model);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << VtGlobalExceptionHandler().toStr().chars();

  const std::vector<std::tuple<int, std::string, int>> bodies = {
      {0, "ReferenceSystemZero", -1}, {1, "CameraPose", 0},        {2, "CameraFilmBack", 1},
      {3, "CameraFocalLength", 1},    {4, "CameraImageOffset", 1}, {5, "CameraImageScale", 1}};
  ASSERT_EQ(model.bodies.count(), 6);
  for (const auto& [id, name, parent] : bodies) {
    const VaBody* b = model.bodies[id];
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->id(), id);
    EXPECT_STREQ(b->name().chars(), name.c_str());
    EXPECT_EQ(b->parentId(), parent) << name;
  }
  EXPECT_EQ(model.bodyCount(), 5);

  ASSERT_EQ(model.materials.count(), 1);
  const VaMaterial* m = model.materialByName("camera");
  ASSERT_NE(m, nullptr);
  // The id matters as well as the name, since the polygons refer to their material by this number.
  EXPECT_EQ(m->id, 2);
  const float expected[4] = {0, 0.082353f, 0.082353f, 0.082353f};
  // The slot constant indexes expected directly, which relies on the slots from emission to
  // specular lying within 0 to 3.
  for (int slot = VA_EMISSION_SLOT; slot <= VA_SPECULAR_SLOT; ++slot) {
    const auto* c = dynamic_cast<const Va_MatRGBAttr*>(m->attributeOfSlot(slot));
    ASSERT_NE(c, nullptr) << slot;
    EXPECT_FLOAT_EQ(c->red, expected[slot]);
    EXPECT_FLOAT_EQ(c->green, expected[slot]);
    EXPECT_FLOAT_EQ(c->blue, expected[slot]);
  }
  const auto* shininess = dynamic_cast<const Va_MatFAttr*>(m->attributeOfSlot(VA_SHININESS_SLOT));
  ASSERT_NE(shininess, nullptr);
  EXPECT_FLOAT_EQ(shininess->value, 8.43f);
  // Alpha has no attribute at all, rather than one holding a default value.
  EXPECT_EQ(m->attributeOfSlot(VA_ALPHA_SLOT), nullptr);

  // The solid, by vertex number, in the order it must be drawn.
  const VtPoint points[20] = {
      {-2.99378f, -2.00471f, -3.99089f},    {2.99378f, -2.00471f, -3.99089f},
      {-2.99378f, 2.00471f, -3.99089f},     {2.99378f, 2.00471f, -3.99089f},
      {-1.65275f, -1.27f, -2.25904f},       {1.65275f, -1.27f, -2.25904f},
      {-1.65275f, 1.27f, -2.25904f},        {1.65275f, 1.27f, -2.25904f},
      {-2.38021f, -2.21916f, -0.00481838f}, {2.38021f, -2.21916f, -0.00481838f},
      {-1.65275f, -1.27f, -0.00481838f},    {1.65275f, -1.27f, -0.00481838f},
      {-1.65275f, 1.27f, -0.00481838f},     {1.65275f, 1.27f, -0.00481838f},
      {-2.38021f, 3.92378f, -0.00481838f},  {2.38021f, 3.92378f, -0.00481838f},
      {-2.38021f, -2.21916f, 8.35096f},     {2.38021f, -2.21916f, 8.35096f},
      {-2.38021f, 3.92378f, 8.35096f},      {2.38021f, 3.92378f, 8.35096f},
  };
  // Corners are vertex numbers counted from 1, hence the - 1 at the lookup: the leading 13 means
  // points[12], which is (-1.65275, 1.27, -0.00481838). The order of the polygons and of the
  // corners within each is part of what is checked.
  const int polygons[17][4] = {{13, 14, 8, 7},   {5, 6, 12, 11},   {12, 6, 8, 14},   {5, 11, 13, 7},
                               {7, 8, 4, 3},     {8, 6, 2, 4},     {6, 5, 1, 2},     {5, 7, 3, 1},
                               {19, 15, 9, 17},  {10, 16, 20, 18}, {18, 17, 9, 10},  {18, 20, 19, 17},
                               {20, 16, 15, 19}, {9, 15, 13, 11},  {15, 16, 14, 13}, {16, 10, 12, 14},
                               {10, 9, 11, 12}};
  ASSERT_EQ(model.polygons.count(), 17);
  // The polygons must be entered with the pose body as well as in the model's own list.
  EXPECT_EQ(model.bodies[1]->polygons.count(), 17);
  // Holds exact coordinates, unlike the almostEqual comparison. If two polygons stored a shared
  // corner with slightly different values, the set would grow beyond 20.
  std::set<std::tuple<float, float, float>> distinct;
  for (int i = 0; i < 17; ++i) {
    const VaPolygon* p = model.polygons[i];
    EXPECT_EQ(p->bodyId, 1) << i;
    EXPECT_EQ(p->materialId, 2) << i;
    ASSERT_EQ(p->vertices.count(), 4) << i;
    for (int j = 0; j < 4; ++j) {
      const VtPoint& want = points[polygons[i][j] - 1];
      const VaVertex& got = p->vertices[j];
      EXPECT_TRUE(got.almostEqual(want)) << "polygon " << i << " corner " << j;
      distinct.insert({got.x, got.y, got.z});
    }
  }
  EXPECT_EQ(distinct.size(), 20u);
  EXPECT_TRUE(model.lines.count() == 0 && model.tMeshes.count() == 0 && model.bones.count() == 0);
}

// Only the image offset and image scale bodies go; pose, film back and focal length remain, which
// with the reference body fills 4 slots.
TEST_F(VaCameraModelTest, ReducedModelDropsImageBodiesKeepsSolid) {
  VaGraphicModelData full, reduced;
  VaBuildCameraModel(full);
  VaBuildReducedCameraModel(reduced);
  ASSERT_EQ(reduced.bodies.count(), 4);
  EXPECT_EQ(reduced.bodyCount(), 3);
  EXPECT_EQ(reduced.bodyByName("CameraImageOffset"), nullptr);
  EXPECT_EQ(reduced.bodyByName("CameraImageScale"), nullptr);
  // The counts must agree before the loop, which indexes both lists by the full model's count.
  ASSERT_EQ(reduced.polygons.count(), full.polygons.count());
  for (int i = 0; i < full.polygons.count(); ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_TRUE(reduced.polygons[i]->vertices[j].almostEqual(full.polygons[i]->vertices[j]));
  ASSERT_NE(reduced.materialByName("camera"), nullptr);
}

// The count is of filled slots, not the highest id: bodies 1 and 4 give 2, although slot 4 is in
// use. The reference body adds nothing, so a model holding it alone still counts 0.
TEST(VaGraphicModelDataBodyCountTest, CountsFilledSlotsOtherThanTheRoot) {
  VaGraphicModelData model;
  EXPECT_EQ(model.bodyCount(), 0);
  model.addReferenceSystemZero();
  EXPECT_EQ(model.bodyCount(), 0);
  model.createBody(1, 0, "a", VtCoordSystem());
  model.createBody(4, 1, "gap", VtCoordSystem());  // slots 2 and 3 stay empty
  EXPECT_EQ(model.bodyCount(), 2);
}

// The order code changes only the sequence of the rotations in the body map. Order 5 lists dof
// codes 6, 5, 4 and order 0 lists 4, 5, 6, yet code 6 drives variable 6 in both, so a frame keeps
// its layout whatever the order.
TEST_F(VaCameraModelTest, MappingDrivesRotationsByAxisInTheOrderGiven) {
  // Rotation variables belong to the axis: X 4, Y 5, Z 6 whatever the order.
  const std::vector<std::pair<int, std::vector<std::pair<int, int>>>> cases = {
      {5, {{1, 1}, {2, 2}, {3, 3}, {6, 6}, {5, 5}, {4, 4}}},
      {0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
      {1, {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {4, 4}}},
      {3, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}, {5, 5}}},
  };
  for (const auto& [order, pose] : cases) {
    VaGraphicMapping m;
    ASSERT_TRUE(VaBuildCameraMapping(m, order));
    EXPECT_EQ(m.numSysVars, 13) << order;
    ASSERT_NE(VaCameraPoseMap(m), nullptr);
    EXPECT_EQ(transformsOf(*VaCameraPoseMap(m)), pose) << "order " << order;
  }

  // The other bodies also carry six transforms in the sequence of order 5, with variable 0 where
  // nothing is driven. Body 2, for example, has 7 and 8 on its first two translations and 0 on the
  // rest.
  VaGraphicMapping m;
  ASSERT_TRUE(VaBuildCameraMapping(m, 5));
  const std::vector<std::pair<int, std::vector<int>>> others = {
      {2, {7, 8, 0, 0, 0, 0}}, {3, {9, 0, 0, 0, 0, 0}}, {4, {10, 11, 0, 0, 0, 0}}, {5, {12, 13, 0, 0, 0, 0}}};
  for (const auto& [body, ids] : others) {
    const VaUnlockedBodyMap* map = m.bodyMap(body);
    ASSERT_NE(map, nullptr) << body;
    const std::vector<int> codes = {1, 2, 3, 6, 5, 4};
    std::vector<std::pair<int, int>> want;
    for (int i = 0; i < 6; ++i) want.emplace_back(codes[i], ids[i]);
    EXPECT_EQ(transformsOf(*map), want) << body;
    EXPECT_EQ(map->attributes.count(), 0);
    // No body scale is driven either: the image scale travels in the first two translations of
    // body 5, as variables 12 and 13.
    EXPECT_EQ(map->scaleXSysVarId + map->scaleYSysVarId + map->scaleZSysVarId, 0);
  }

  const VaUnlockedBodyMap& pose = *VaCameraPoseMap(m);
  const char* names[] = {"focus", "f_stop", "shutter_angle", "shutter_time", "near_clip", "far_clip"};
  ASSERT_EQ(pose.attributes.count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(pose.attributes[i].name.chars(), names[i]);
    // The lens attributes are declared but bound to no variable, so they add nothing to the 13.
    EXPECT_EQ(pose.attributes[i].sysVarId, -1);
    EXPECT_EQ(pose.attributes[i].type, VaBodyMapAttribute::DOUBLE);
  }
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// Leaving out bodies 4 and 5 takes away variables 10 to 13, and 13 - 4 = 9. The lookups for those
// bodies then give null, and the pose uses the rotation sequence of order 5.
TEST_F(VaCameraModelTest, ReducedMappingHasNineVariablesAndThreeBodies) {
  VaGraphicMapping m;
  VaBuildReducedCameraMapping(m);
  EXPECT_EQ(m.numSysVars, 9);
  EXPECT_NE(VaCameraFocalLengthMap(m), nullptr);
  EXPECT_EQ(VaCameraImageOffsetMap(m), nullptr);
  EXPECT_EQ(VaCameraImageScaleMap(m), nullptr);
  EXPECT_EQ(transformsOf(*VaCameraPoseMap(m)),
            (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {6, 6}, {5, 5}, {4, 4}}));
  EXPECT_EQ(VaReducedCameraSysVarCount(), 9);
  EXPECT_EQ(VaCameraSysVarCount(), 13);
}

// Codes 0 to 5 cover the six sequences of three axes. Any of the other codes tried must give
// false, leave the mapping empty and report one message that names the code.
TEST_F(VaCameraModelTest, RotationOrderOutsideTheTableIsRefused) {
  for (int order : {-1, 6, 99}) {
    // Cleared for each order, because the whole message list is compared below.
    VtGlobalExceptionHandler().clear();
    VaGraphicMapping m;
    EXPECT_FALSE(VaBuildCameraMapping(m, order));
    EXPECT_EQ(m.bodyMaps.count(), 0) << order;
    EXPECT_EQ(m.numSysVars, 0);
    EXPECT_EQ(pvtest::messages(),
              std::vector<std::string>{"Rotation order " + std::to_string(order) + " is not one of 0 to 5."});
  }
  VtGlobalExceptionHandler().clear();
  VaLoadedMapping loaded;
  // Here the target already holds a camera. The order has to be checked before the old contents
  // are given up, or a refused call would destroy them.
  ASSERT_TRUE(VaMakeCameraMapping(loaded, 0));
  EXPECT_FALSE(VaAssignCameraMapping(loaded, 7));
  EXPECT_EQ(loaded.numSysVars, 13);  // left as it was
}

// Names match without regard to case, so FOCUS counts as focus and keeps its place and its
// variable 7. Only the other five are appended, in their usual order, and a second call finds all
// six and adds none.
TEST_F(VaCameraModelTest, AttributesAlreadyPresentAreNotAddedTwice) {
  VaUnlockedBodyMap map;
  map.addAttribute(VaBodyMapAttribute(VtStr("FOCUS"), 7, VaBodyMapAttribute::FLOAT));
  VaAddCameraAttributes(map);
  ASSERT_EQ(map.attributes.count(), 6);
  EXPECT_STREQ(map.attributes[0].name.chars(), "FOCUS");
  EXPECT_EQ(map.attributes[0].sysVarId, 7);
  EXPECT_STREQ(map.attributes[1].name.chars(), "f_stop");
  EXPECT_STREQ(map.attributes[5].name.chars(), "far_clip");
  VaAddCameraAttributes(map);
  EXPECT_EQ(map.attributes.count(), 6);
}

// Make and assign must give equal results for the same order, with a lock set that is active but
// empty.
TEST_F(VaCameraModelTest, MakeAndAssignGiveALoadedMappingWithActiveEmptyLocks) {
  VaLoadedMapping made;
  ASSERT_TRUE(VaMakeCameraMapping(made, 2));
  EXPECT_TRUE(made.lockedVariables.active);
  EXPECT_TRUE(made.lockedVariables.ids.empty());
  EXPECT_EQ(made.numSysVars, 13);

  // The target starts out different in each respect: reduced bodies, inactive locks and variable 3
  // locked. Anything that assign failed to reset would break the final comparison.
  VaLoadedMapping assigned;
  VaBuildReducedCameraMapping(assigned);
  assigned.lockedVariables.active = false;
  assigned.lockedVariables.ids.insert(3);
  ASSERT_TRUE(VaAssignCameraMapping(assigned, 2));
  EXPECT_TRUE(assigned.lockedVariables.active);
  EXPECT_TRUE(assigned.lockedVariables.ids.empty());
  EXPECT_TRUE(assigned == made);
}

// The rotation order is not fixed in advance, so the check has to compare a mapping with the
// camera of that mapping's own order. A full mapping must not pass as reduced, nor the reverse.
TEST_F(VaCameraModelTest, CameraMappingIsRecognisedInEveryOrder) {
  for (int order = 0; order <= 5; ++order) {
    VaGraphicMapping m;
    ASSERT_TRUE(VaBuildCameraMapping(m, order));
    EXPECT_TRUE(VaIsCameraMapping(&m)) << order;
    EXPECT_FALSE(VaIsReducedCameraMapping(&m)) << order;
  }
  VaGraphicMapping reduced;
  VaBuildReducedCameraMapping(reduced);
  EXPECT_FALSE(VaIsCameraMapping(&reduced));
  EXPECT_TRUE(VaIsReducedCameraMapping(&reduced));
  EXPECT_FALSE(VaIsCameraMapping(nullptr));

  VaGraphicMapping empty;
  EXPECT_FALSE(VaIsCameraMapping(&empty));
  // Slots but no body map for body 1.
  VaGraphicMapping withoutPose;
  ASSERT_TRUE(VaBuildCameraMapping(withoutPose, 5));
  // The rotation order is read from the pose map, so the check must cope with its absence while
  // bodies 2 to 5 are still mapped.
  withoutPose.removeBodyMap(1);
  EXPECT_FALSE(VaIsCameraMapping(&withoutPose));

  // A changed variable or a missing lens attribute is not the camera.
  VaGraphicMapping changed;
  ASSERT_TRUE(VaBuildCameraMapping(changed, 5));
  // Only the focal length's variable changes, from 9 to 14; bodies and dof codes stay those of the
  // camera, so the variable ids must be compared too.
  changed.bodyMap(3)->setTransforms(VtIntArray({1, 2, 3, 6, 5, 4}), VtIntArray({14, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(VaIsCameraMapping(&changed));
  VaGraphicMapping noLens;
  ASSERT_TRUE(VaBuildCameraMapping(noLens, 5));
  noLens.bodyMap(1)->attributes.clear();
  EXPECT_FALSE(VaIsCameraMapping(&noLens));
  // Not being a camera is an ordinary answer, so none of these checks may leave a message.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VaCameraModelTest, PoseRotationsOutsideTheTableAreComparedWithOrderFive) {
  // Rotations X, X, Y: no order code; the order-5 camera differs, so false,
  // and the check reports nothing.
  VaGraphicMapping m;
  ASSERT_TRUE(VaBuildCameraMapping(m, 5));
  VaUnlockedBodyMap* pose = m.bodyMap(1);
  // The repeated X rotation is accepted and all six transforms are present, so the mapping is
  // turned down for its rotations and not for a missing transform.
  pose->setTransforms(VtIntArray({1, 2, 3, 4, 4, 5}), VtIntArray({1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(pose->count(), 6);
  EXPECT_FALSE(VaIsCameraMapping(&m));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// The check exists for both pointer types. Given a loaded mapping it compares the lock set as
// well; given a plain mapping it cannot see one.
TEST_F(VaCameraModelTest, ReducedMappingCheckComparesTheLockSet) {
  const VaLoadedMapping& shared = VaReducedCameraMapping();
  // Each call returns the same const object, so the cases below copy it before they change
  // anything.
  EXPECT_EQ(&shared, &VaReducedCameraMapping());
  EXPECT_TRUE(shared.lockedVariables.active);
  EXPECT_TRUE(VaIsReducedCameraMapping(&shared));
  // A bare nullptr would fit both overloads equally well, so the casts choose one.
  EXPECT_FALSE(VaIsReducedCameraMapping(static_cast<const VaLoadedMapping*>(nullptr)));
  EXPECT_FALSE(VaIsReducedCameraMapping(static_cast<const VaGraphicMapping*>(nullptr)));

  VaLoadedMapping locked(shared);
  // The transforms still equal the shared mapping's; the lock on variable 9 is the only difference
  // and is enough for false.
  locked.lockedVariables.ids.insert(9);
  EXPECT_FALSE(VaIsReducedCameraMapping(&locked));
  VaLoadedMapping inactive(shared);
  inactive.lockedVariables.active = false;
  EXPECT_FALSE(VaIsReducedCameraMapping(&inactive));
  // Seen as a plain mapping it is wrapped with a fresh lock set again.
  EXPECT_TRUE(VaIsReducedCameraMapping(static_cast<const VaGraphicMapping*>(&locked)));
}

// Strict checks want the exact model, with the same ids and no further bodies. Loose checks look
// for the camera's bodies by name and parent, and accept other ids and additional bodies.
TEST_F(VaCameraModelTest, ModelChecksStrictAndLoose) {
  VaGraphicModelData full, reduced;
  VaBuildCameraModel(full);
  VaBuildReducedCameraModel(reduced);
  VaGraphicModelData extra;
  VaBuildCameraModel(extra);
  extra.createBody(6, 1, "Lens", VtCoordSystem());

  // The camera bodies under other ids, with the right parents.
  VaGraphicModelData moved;
  // No material or polygons are added here, so passing the loose checks shows that they do not ask
  // for the solid.
  moved.addReferenceSystemZero();
  moved.createBody(7, 0, "CameraPose", VtCoordSystem());
  moved.createBody(8, 7, "CameraFilmBack", VtCoordSystem());
  moved.createBody(9, 7, "CameraFocalLength", VtCoordSystem());
  moved.createBody(10, 7, "CameraImageOffset", VtCoordSystem());
  moved.createBody(11, 7, "CameraImageScale", VtCoordSystem());

  // The scale body hung below the film back.
  VaGraphicModelData misplaced;
  misplaced.addReferenceSystemZero();
  misplaced.createBody(1, 0, "CameraPose", VtCoordSystem());
  misplaced.createBody(2, 1, "CameraFilmBack", VtCoordSystem());
  misplaced.createBody(3, 1, "CameraFocalLength", VtCoordSystem());
  misplaced.createBody(4, 1, "CameraImageOffset", VtCoordSystem());
  misplaced.createBody(5, 2, "CameraImageScale", VtCoordSystem());

  struct Case {
    const char* name;
    const VaGraphicModelData* model;
    bool strict, looseFull, strictReduced, looseReduced;
  };
  // The full camera passes the loose reduced check because it contains the three reduced bodies.
  // With the scale body under the film back the full checks fail, but the reduced one does not
  // look at that body and still passes. A null model is false throughout.
  const Case cases[] = {
      {"full", &full, true, true, false, true},
      {"reduced", &reduced, false, false, true, true},
      {"one more body", &extra, false, true, false, true},
      {"other ids", &moved, false, true, false, true},
      {"scale under film back", &misplaced, false, false, false, true},
      {"null", nullptr, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VaIsCameraModelStrict(c.model), c.strict) << c.name;
    EXPECT_EQ(VaIsCameraModel(c.model), c.looseFull) << c.name;
    EXPECT_EQ(VaIsReducedCameraModelStrict(c.model), c.strictReduced) << c.name;
    EXPECT_EQ(VaIsReducedCameraModel(c.model), c.looseReduced) << c.name;
  }
}

// The comparison is for equality, not for at least as many: 13 variables do not pass as the
// reduced 9. A motion without variables and a null pointer both give false.
TEST_F(VaCameraModelTest, MotionVariableCounts) {
  VaMotion nine(9, 2), thirteen(13, 2), none;
  EXPECT_TRUE(VaHasReducedCameraSysVarCount(&nine));
  EXPECT_FALSE(VaHasCameraSysVarCount(&nine));
  EXPECT_TRUE(VaHasCameraSysVarCount(&thirteen));
  EXPECT_FALSE(VaHasReducedCameraSysVarCount(&thirteen));
  EXPECT_FALSE(VaHasCameraSysVarCount(&none));
  EXPECT_FALSE(VaHasCameraSysVarCount(nullptr));
  EXPECT_FALSE(VaHasReducedCameraSysVarCount(nullptr));
}

TEST_F(VaCameraModelTest, InitCameraMotionNumbersFramesFirstToLast) {
  // By variable: the pose is 0, the film back is 23.495 by 15.0899, the focal length is 35, the
  // image offset is 0 and the image scale is 1 in both directions.
  const std::vector<float> initial = {0, 0, 0, 0, 0, 0, 23.495f, 15.0899f, 35, 0, 0, 1, 1};
  struct Case {
    int first, last;
    std::vector<int> ids;
  };
  // Both ends count, so 10 to 12 makes three frames. Frame ids cannot start below 1: the range 0
  // to 1 keeps its two frames but numbers them 1 and 2. A last frame before the first gives no
  // frames.
  const Case cases[] = {{10, 12, {10, 11, 12}}, {1, 2, {1, 2}}, {0, 1, {1, 2}}, {5, 4, {}}};
  for (const Case& c : cases) {
    // Starts with 3 variables and 7 frames, so the call has to replace the old width and the old
    // frames rather than add to them.
    VaMotion m(3, 7);
    VaInitCameraMotion(m, c.first, c.last);
    EXPECT_EQ(m.numSysVars(), 13);
    ASSERT_EQ(m.frameCount(), static_cast<int>(c.ids.size())) << c.first << ".." << c.last;
    for (int i = 0; i < m.frameCount(); ++i) {
      const VaFrame& f = *m.frameAt(i);
      EXPECT_EQ(f.id, c.ids[i]);
      ASSERT_EQ(f.numSysVars(), 13);
      for (int k = 0; k < 13; ++k) EXPECT_FLOAT_EQ(f.values[k], initial[k]) << "variable " << k + 1;
    }
  }
}

// Widening from 9 to 13 adds the image offset and image scale. The offset may stay 0, but the
// scale, values 11 and 12, has to be set to 1 in each frame.
TEST_F(VaCameraModelTest, SetCameraMotionSysVarsWidensToThirteenWithUnitScale) {
  VaMotion m(9, 2);
  // A focal length of 50 in the second frame shows that the first nine values survive the
  // widening.
  m.frameAt(1)->values[8] = 50;
  VaSetCameraMotionSysVars(m);
  EXPECT_EQ(m.numSysVars(), 13);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(m.frameAt(i)->numSysVars(), 13);
    EXPECT_FLOAT_EQ(m.frameAt(i)->values[11], 1);
    EXPECT_FLOAT_EQ(m.frameAt(i)->values[12], 1);
    EXPECT_FLOAT_EQ(m.frameAt(i)->values[9], 0);
  }
  EXPECT_FLOAT_EQ(m.frameAt(1)->values[8], 50);
}

// The setters are given no variable numbers; they look them up in the mapping. All four write
// before anything is read back, so one that wrote into another's variable would show.
TEST_F(VaCameraModelTest, FrameAccessorsSetAndGetBack) {
  VaGraphicMapping m;
  ASSERT_TRUE(VaBuildCameraMapping(m, 5));
  VaFrame f(1, 13);
  EXPECT_TRUE(VaSetCameraFocalLength(f, m, 50));
  EXPECT_TRUE(VaSetCameraFilmBack(f, m, 36, 24));
  EXPECT_TRUE(VaSetCameraImageOffset(f, m, 0.25f, -0.5f));
  EXPECT_TRUE(VaSetCameraImageScale(f, m, 2, 3));
  float x = 0, y = 0;
  EXPECT_FLOAT_EQ(VaGetCameraFocalLength(f, m), 50);
  VaGetCameraFilmBack(f, m, x, y);
  EXPECT_FLOAT_EQ(x, 36);
  EXPECT_FLOAT_EQ(y, 24);
  VaGetCameraImageOffset(f, m, x, y);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_FLOAT_EQ(y, -0.5f);
  VaGetCameraImageScale(f, m, x, y);
  EXPECT_FLOAT_EQ(x, 2);
  EXPECT_FLOAT_EQ(y, 3);
  // Each lands in its own system variable.
  const std::vector<float> want = {0, 0, 0, 0, 0, 0, 36, 24, 50, 0.25f, -0.5f, 2, 3};
  // The focal length, variable 9, is found at values[8]. The pose was never set, so its six values
  // are still 0.
  for (int k = 0; k < 13; ++k) EXPECT_FLOAT_EQ(f.values[k], want[k]) << "variable " << k + 1;
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// Follows a pose from the setter through the frame and the body map to a coordinate system, for
// each rotation order.
TEST_F(VaCameraModelTest, PoseGivesTheLocalCoordinateSystemInTheMappingsOrder) {
  const VtPoint position(1.5f, -2, 30);
  const VtPoint angles(0.3f, -0.7f, 1.1f);
  for (int order = 0; order <= 5; ++order) {
    VaGraphicMapping m;
    ASSERT_TRUE(VaBuildCameraMapping(m, order));
    VaFrame f(1, 13);
    ASSERT_TRUE(VaSetCameraPose(f, m, position, angles));
    // Angles are stored by axis: the x angle goes to variable 4 and the z angle to variable 6 for
    // every order, though the body map lists the rotations differently.
    EXPECT_FLOAT_EQ(f.values[3], angles.x);
    EXPECT_FLOAT_EQ(f.values[5], angles.z);
    VtCoordSystem cs;
    VaComputeLocalCoordSystem(cs, f, *VaCameraPoseMap(m));
    VtPoint t;
    cs.getTranslation(t);
    EXPECT_TRUE(t.almostEqual(position)) << order;
    VtMatrix3 rotation, expected;
    cs.getRotation(rotation);
    // Builds the same rotation apart from the mapping, using the axes of this order. The three
    // angles differ and none is 0, so combining them in the wrong sequence gives another matrix.
    VtEulerToMatrix(expected, angles, VtRotationOrderAxes(order));
    EXPECT_TRUE(rotation.almostEqual(expected)) << "order " << order;
  }
}

// Image values can be missing in two ways: the mapping has no body 4 or 5, or the frame ends
// before variable 10. Both count as normal here, so the getters give scale 1 and offset 0 and
// report nothing.
TEST_F(VaCameraModelTest, ReducedMappingAndShortFramesGiveDefaultImageValues) {
  VaGraphicMapping reduced, full;
  VaBuildReducedCameraMapping(reduced);
  ASSERT_TRUE(VaBuildCameraMapping(full, 5));
  VaFrame nine(4, 9), thirteen(5, 13);
  // The 7s expose a getter that goes by variable number alone: under the reduced mapping it must
  // return the defaults even though the frame does have 13 values.
  for (int k = 0; k < 13; ++k) thirteen.values[k] = 7;
  struct Case {
    const char* name;
    const VaGraphicMapping* mapping;
    const VaFrame* frame;
  };
  const Case cases[] = {{"reduced, 13 values", &reduced, &thirteen},
                        {"reduced, 9 values", &reduced, &nine},
                        {"full, 9 values", &full, &nine}};
  for (const Case& c : cases) {
    // Starting from -1 shows that the getters write their outputs when they fall back to defaults,
    // too.
    float x = -1, y = -1;
    VaGetCameraImageScale(*c.frame, *c.mapping, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.0f, 1.0f)) << c.name;
    VaGetCameraImageOffset(*c.frame, *c.mapping, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0f, 0.0f)) << c.name;
  }
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  // The 9-value frame still has its focal length under the full mapping.
  nine.values[8] = 28;
  EXPECT_FLOAT_EQ(VaGetCameraFocalLength(nine, full), 28);
}

// A setter can fail because the body has no map, because its transforms drive no variable, or
// because the variable lies past the end of the frame. Each time it returns false, reports the
// reason and leaves the frame as it was.
TEST_F(VaCameraModelTest, AccessorsWithoutTheirVariableChangeNothingAndReport) {
  VaGraphicMapping empty, reduced, undriven;
  VaBuildReducedCameraMapping(reduced);
  ASSERT_TRUE(VaBuildCameraMapping(undriven, 5));
  // Focal length and film back bodies whose translations drive nothing.
  const VtIntArray codes({1, 2, 3, 6, 5, 4}), none({0, 0, 0, 0, 0, 0});
  // Both maps stay in place with variable 0 throughout, which separates an undriven body from one
  // without a map.
  undriven.bodyMap(2)->setTransforms(codes, none);
  undriven.bodyMap(3)->setTransforms(codes, none);

  VaFrame nine(3, 9);
  // The values run from 1 to 9, so a write to any of them that changed its value would be caught
  // when the frame is compared with the copy.
  for (int k = 0; k < 9; ++k) nine.values[k] = float(k + 1);
  const VaFrame before(nine);

  EXPECT_FALSE(VaSetCameraPose(nine, empty, VtPoint(1, 2, 3), VtPoint(1, 2, 3)));
  EXPECT_EQ(pvtest::newestMessage(), "The camera mapping has no body map for body 1.");
  EXPECT_FALSE(VaSetCameraImageScale(nine, reduced, 2, 2));
  EXPECT_EQ(pvtest::newestMessage(), "The camera mapping has no body map for body 5.");
  VaGraphicMapping full;
  ASSERT_TRUE(VaBuildCameraMapping(full, 5));
  EXPECT_FALSE(VaSetCameraImageOffset(nine, full, 2, 2));
  EXPECT_EQ(pvtest::newestMessage(), "Camera system variable 10 is beyond the 9 values of frame 3.");
  EXPECT_FALSE(VaSetCameraFocalLength(nine, undriven, 50));
  EXPECT_EQ(pvtest::newestMessage(),
            "The camera mapping has no system variable for the focal length of body 3.");
  EXPECT_FALSE(VaSetCameraFilmBack(nine, undriven, 1, 1));
  EXPECT_TRUE(nine == before);

  VtGlobalExceptionHandler().clear();
  // Unlike the image values, a missing focal length or film back is reported by its getter, which
  // then gives 0.
  EXPECT_FLOAT_EQ(VaGetCameraFocalLength(nine, undriven), 0);
  EXPECT_EQ(pvtest::messages().size(), 1u);
  // The -1 start values must be overwritten with 0 even though the mapping has no film back body.
  float w = -1, h = -1;
  VaGetCameraFilmBack(nine, empty, w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(pvtest::newestMessage(), "The camera mapping has no body map for body 2.");
  EXPECT_EQ(VaCameraPoseMap(empty), nullptr);
}

}  // namespace
