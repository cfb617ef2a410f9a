// The frame-camera operations of the glob-id commands on hand-made globs
// and records.
#include "mainwindow/GlobIdOperations.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/sample/SampleScene.h"

namespace {

// The first field is 1 for every glob here, so a test can tell globs apart only by their
// positions, which is how the deletion test sees which ones survive.
VhRDCamera cameraWith(const std::vector<std::pair<float, float>>& globs) {
  VhRDCamera c(1);
  for (const auto& g : globs) c.globs.append(VhRDGlob{1, g.first, g.second});
  return c;
}

// Holds one id per glob, in glob order, with 0 for a glob that has none. The modified flag is
// cleared last, so a non-zero value seen later comes from the operation under test.
VhGIDFrameCam recordWith(const std::vector<short>& ids) {
  VhGIDFrameCam r(1, 1, int(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) r.ids[int(i)] = ids[i];
  r.modified = 0;
  return r;
}

std::vector<short> idsOf(const VhGIDFrameCam& r) {
  std::vector<short> out;
  for (short id : r.ids) out.push_back(id);
  return out;
}

TEST(GlobIdOperations, UnidTestSwapAndDeleteOnOneRecord) {
  VhRDCamera raw = cameraWith({{1, 1}, {2, 2}, {3, 3}});
  struct Case {
    const char* name;
    std::vector<short> before;
    std::vector<short> after;
    bool goesOn;
    bool modified;
  };
  // Each case gets a fresh record but shares raw, so these operations must leave the camera's
  // globs alone. The returned bool says whether the walk over further records goes on.
  auto run = [&](FrameCamOperation& op, const Case& k) {
    VhGIDFrameCam r = recordWith(k.before);
    EXPECT_EQ(op.apply(raw, &r), k.goesOn) << k.name;
    EXPECT_EQ(idsOf(r), k.after) << k.name;
    EXPECT_EQ(r.modified != 0, k.modified) << k.name;
    // Without a record nothing happens and the walk goes on.
    EXPECT_TRUE(op.apply(raw, nullptr)) << k.name;
  };
  VtDArray<int> three4;
  three4.append(3);
  three4.append(4);
  UnidGlobOperation unid(three4);
  // Each listed id is taken away once per record: the 3 and the 4 become 0, while the second 3
  // stays.
  run(unid, {"unid 3 and 4: the first 3 only", {3, 4, 3}, {0, 0, 3}, true, true});
  run(unid, {"unid: neither id", {1, 2, 5}, {1, 2, 5}, true, false});
  CanChangeIdsOperation can(5, 9);
  // Finding both ids in one record settles the question, so the walk stops here. One id alone
  // leaves it open, and the record is never changed.
  run(can, {"both ids", {5, 0, 9}, {5, 0, 9}, false, false});
  run(can, {"from alone", {5, 0, 1}, {5, 0, 1}, true, false});
  run(can, {"to alone", {9, 0, 1}, {9, 0, 1}, true, false});
  SwapIdsOperation swap(5, 9);
  run(swap, {"swap both", {5, 0, 9}, {9, 0, 5}, true, true});
  // One id of the pair is enough: 9 becomes 5 although there is no 5 to turn into 9.
  run(swap, {"only 9 becomes 5", {9, 2, 0}, {5, 2, 0}, true, true});
  SwapIdsOperation same(5, 5);
  run(same, {"equal ids", {5, 0, 9}, {5, 0, 9}, true, false});
}

TEST(GlobIdOperations, DeleteUnidedKeepsIdentifiedGlobsInOrder) {
  VhRDCamera raw = cameraWith({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  VhGIDFrameCam r = recordWith({0, 7, 0, 3});
  DeleteUnidedOperation del;
  // Globs and ids must shrink in step, since they are matched by index. Indices 1 and 3 survive
  // with ids 7 and 3, in glob order and not sorted by id.
  EXPECT_TRUE(del.apply(raw, &r));
  ASSERT_EQ(raw.globs.count(), 2);
  EXPECT_EQ(raw.globs[0].x, 2.0f);
  EXPECT_EQ(raw.globs[1].x, 4.0f);
  EXPECT_EQ(idsOf(r), (std::vector<short>{7, 3}));
  // No record: every glob of the camera goes.
  EXPECT_TRUE(del.apply(raw, nullptr));
  EXPECT_EQ(raw.globs.count(), 0);
}

TEST(GlobIdOperations, AutoIdGivesEachGlobTheCheapestNearMarker) {
  SampleSettings settings;
  settings.cameras = 1;
  const SampleScene scene(settings);
  const VhCalibration& cal = scene.calibration();
  const VtPoint a(0.0f, 0.0f, 1.0f), b(0.05f, 0.0f, 1.0f), far(0.8f, 0.5f, 1.0f);
  float ax, ay, bx, by, fx, fy;
  cal.projectPoint(a, 0, ax, ay);
  cal.projectPoint(b, 0, bx, by);
  cal.projectPoint(far, 0, fx, fy);
  // Checks the scene itself: 400 is 20 squared, so both markers are in reach of glob 0 and only
  // their distance can decide between them.
  ASSERT_LT((ax - bx) * (ax - bx) + (ay - by) * (ay - by), 400.0f);
  // Glob 0 lies on a's projection with b within 20 of it too; glob 1 is
  // beyond 20 of every marker and loses its old id.
  VhRDCamera raw = cameraWith({{ax + 0.5f, ay}, {fx + 40, fy}});
  VhGIDFrameCam r = recordWith({0, 12});
  VtDArray<AutoIdOperation::MarkerPoint> markers;
  for (const auto& m : {std::make_pair(3, a), std::make_pair(4, b)}) {
    AutoIdOperation::MarkerPoint p;
    p.id = m.first;
    p.position = m.second;
    markers.append(p);
  }
  AutoIdOperation op(markers, &cal, 0);
  EXPECT_TRUE(op.apply(raw, &r));
  EXPECT_EQ(idsOf(r), (std::vector<short>{3, 0}));
  // A camera the calibration lacks keeps its ids.
  AutoIdOperation none(markers, &cal, 5);
  // The calibration has one camera, so index 5 is outside it. The 12 that the run above cleared
  // must survive here.
  VhGIDFrameCam s = recordWith({0, 12});
  EXPECT_TRUE(none.apply(raw, &s));
  EXPECT_EQ(idsOf(s), (std::vector<short>{0, 12}));
}

}  // namespace
