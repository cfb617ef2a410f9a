// The definitions the camera-motion solve builds: the global body, its
// variables and the markers it adds.
#include "app/CameraOptimisation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/VtExceptionHandler.h"

namespace {

// Body n is named "Bn" and has graphics number n; the list order becomes the order of bodyMaps.
VhProbDefData withBodies(std::vector<int> numbers) {
  VhProbDefData d;
  for (int n : numbers) d.addBody(VtStr(("B" + std::to_string(n)).c_str()), "ReferenceSystemZero", n);
  return d;
}

// The lowest unused number wins, whatever the order of the bodies: a gap at the start gives 1, {3,
// 1} gives 2, and no bodies at all gives 1.
TEST(CameraOptimisation, GlobalBodyTakesTheFirstFreeGraphicsNumber) {
  struct Case {
    std::vector<int> numbers;
    const char* name;
  } cases[] = {{{1, 2, 3}, "Global_4"}, {{2, 3}, "Global_1"}, {{3, 1}, "Global_2"}, {{}, "Global_1"}};
  for (const Case& c : cases) EXPECT_STREQ(globalBodyName(withBodies(c.numbers)).chars(), c.name);
}

// Real markers 1 to 10 and world markers 12 and 13: a filler 11 of weight
// 0 keeps the ids, the axis markers follow, and the fix, double and
// artificial markers move up by six.
TEST(CameraOptimisation, WorldAndAxisMarkersFollowTheRealOnes) {
  VtGlobalExceptionHandler().clear();
  VhProbDefData d = withBodies({1, 2});
  // B2 hangs below B1, so B1 alone is a root. The global body must slip in above B1 and leave B2's
  // parent as it is.
  d.bodyMaps[1]->parentName = "B1";
  // Variable 1 is taken, so the six new ones should be 2 to 7.
  d.sysVars.append(new VhPDDSysVar(1, "v1"));
  d.bodyMaps[0]->setVariableMapping(0, 1);
  VhBodyDefData b;
  for (int id = 1; id <= 10; ++id) {
    d.realMarkers.append(new VhPDDRealMarker(id, 0, 1.0f, "B2"));
    VhBDMarker m;
    m.id = id;
    b.addRealMarker(m);
  }
  // These markers carry on the real markers' numbering from 11 to 14. The real list grows by six
  // (one filler, two world and three axis markers), which is why they have to move.
  d.fixMarkers.append(new VhPDDFixMarker(11, 1.0f, "B1"));
  d.doubleMarkers.append(new VhPDDDoubleMarker(12, 1, 1.0f, "B1"));
  d.artificialMarkers.append(new VhPDDArtificialMarker(13, 14, 1.0f, "B1", "B2"));
  VtDArray<Marker> world;
  for (int id : {12, 13}) {
    Marker m;
    m.id = id;
    m.local = VtPoint(float(id), 0, 1);
    world.append(m);
  }
  // The weight 0.5 is for the axis markers and 2 for the world markers, as the checks at indices
  // 13 and 11 show.
  const CameraOptimisationMarkers ids = addCameraOptimisationBodies(d, b, world, 0.5f, 2.0f);

  const VhPDDBodyMap* global = d.findBody("Global_3");
  ASSERT_NE(global, nullptr);
  EXPECT_STREQ(global->parentName.chars(), "ReferenceSystemZero");
  EXPECT_STREQ(d.bodyMaps[0]->parentName.chars(), "Global_3");
  EXPECT_STREQ(d.bodyMaps[1]->parentName.chars(), "B1");
  EXPECT_EQ(ids.firstVariable, 2);
  // The variables are numbered TX to RZ in a row, but the transformation order has its last three
  // entries reversed: 6, 5, 4.
  for (int k = 0; k < 6; ++k) {
    static const char* const kNames[6] = {"TX", "TY", "TZ", "RX", "RY", "RZ"};
    const VhPDDSysVar* v = d.findSysVar(2 + k);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v->description.chars()), std::string("Global_3") + kNames[k]);
    EXPECT_EQ(global->transformationOrder[k], (std::vector<int>{1, 2, 3, 6, 5, 4})[size_t(k)]);
  }
  EXPECT_EQ(std::vector<int>(ids.world.begin(), ids.world.end()), (std::vector<int>{12, 13}));
  EXPECT_EQ((std::vector<int>{ids.axis[0], ids.axis[1], ids.axis[2]}), (std::vector<int>{14, 15, 16}));
  // 10 real + 1 filler + 2 world + 3 axis markers. Ids run without a gap, so id n sits at index n
  // - 1.
  ASSERT_EQ(d.realMarkers.count(), 16);
  EXPECT_EQ(d.realMarkers[10]->weight, 0.0f);  // the filler 11
  EXPECT_EQ(d.realMarkers[11]->weight, 2.0f);
  EXPECT_EQ(d.realMarkers[13]->weight, 0.5f);
  EXPECT_STREQ(d.realMarkers[11]->bodyName.chars(), "Global_3");
  EXPECT_EQ(d.fixMarkers[0]->id, 17);
  EXPECT_EQ(d.doubleMarkers[0]->id, 18);
  // An artificial marker holds two ids, and both must shift: 13 to 19 and 14 to 20.
  EXPECT_EQ(d.artificialMarkers[0]->id, 19);
  EXPECT_EQ(d.artificialMarkers[0]->otherId, 20);
  // The body definition must grow in step with the problem definition. Each world marker's x was
  // set to its id, so x shows that the right point arrived.
  ASSERT_EQ(b.realMarkers.count(), 16);
  EXPECT_EQ(b.realMarkers[11]->id, 12);
  EXPECT_EQ(b.realMarkers[11]->x, 12.0f);
  EXPECT_EQ(b.realMarkers[12]->x, 13.0f);
  ASSERT_GT(b.bodies.count(), 0);
  EXPECT_STREQ(b.bodies.last()->name.chars(), "Global_3");
}

}  // namespace
