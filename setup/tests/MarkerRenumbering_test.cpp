// Marker ids after deletions: the table, and a camera set's glob ids and
// image trackers following it.
#include "setup/MarkerRenumbering.h"

#include <gtest/gtest.h>

#include <vector>

#include "setup/CameraSet.h"

namespace {

TEST(MarkerRenumbering, TableClosesUpOverTheRemovedIds) {
  struct Case {
    std::vector<int> removed;
    int realCount;
    std::vector<int> ids, expected;
  } cases[] = {
      // Unsorted, with a repeat: 1, 3, 5 close up to 1, 2, 3.
      {{4, 2, 4}, 5, {1, 2, 3, 4, 5}, {1, 0, 2, 0, 3}},
      // A control point above the problem's markers goes alone; the next
      // keeps its id, and so do the problem's markers.
      {{201}, 5, {1, 5, 201, 202}, {1, 5, 0, 202}},
      // Mixed: only removed problem markers shift the others.
      {{2, 201}, 5, {1, 3, 201, 202}, {1, 2, 0, 202}},
      // Nothing removed, and ids outside 1..n that were never markers.
      {{}, 3, {0, -1, 1, 3, 4}, {0, -1, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    VtDArray<int> removed;
    for (int id : c.removed) removed.append(id);
    const MarkerRenumbering table(removed, c.realCount);
    for (size_t i = 0; i < c.ids.size(); ++i)
      EXPECT_EQ(table(c.ids[i]), c.expected[i]) << "id " << c.ids[i] << " of case " << &c - cases;
  }
}

// Two records of ids and one tracker per marker, the tracker tagged with
// its old id.
void fill(CameraSet& set, const std::vector<int>& trackerIds) {
  for (int camera : {1, 2}) {
    VhGIDFrameCam* r = set.globIds.data->list.newFrameCam(1, camera, 6);
    const short ids[6] = {1, 2, 3, 4, 5, 201};
    for (int i = 0; i < 6; ++i) r->ids[i] = ids[i];
  }
  for (int id : trackerIds) set.imageTrackers[id].adaptivePercent = id;
}

std::vector<int> idsOf(const CameraSet& set, int camera) {
  const VhGIDFrameCam* r = set.globIds.data->list.findRecord(1, camera);
  return r ? std::vector<int>(r->ids.begin(), r->ids.end()) : std::vector<int>();
}

TEST(MarkerRenumbering, GlobIdsAndTrackersFollowInEverySet) {
  CameraSet a(kCameraSetRawData, "a"), b(kCameraSetRawData, "b");
  fill(a, {2, 3, 5, 201});
  fill(b, {1, 4});
  VtDArray<int> removed;
  removed.append(4);
  removed.append(2);
  const MarkerRenumbering table(removed, 5);
  table.apply(a);
  table.apply(b);
  for (const CameraSet* set : {&a, &b})
    for (int camera : {1, 2}) EXPECT_EQ(idsOf(*set, camera), (std::vector<int>{1, 0, 2, 0, 3, 201}));

  // Trackers of 3 and 5 now sit under 2 and 3; that of 2 is gone.
  ASSERT_EQ(a.imageTrackers.size(), 3u);
  EXPECT_EQ(a.imageTrackers.at(2).adaptivePercent, 3);
  EXPECT_EQ(a.imageTrackers.at(3).adaptivePercent, 5);
  EXPECT_EQ(a.imageTrackers.at(201).adaptivePercent, 201);
  ASSERT_EQ(b.imageTrackers.size(), 1u);
  EXPECT_EQ(b.imageTrackers.at(1).adaptivePercent, 1);
}

TEST(MarkerRenumbering, ADeletedControlPointLeavesItsGlobsUnidentified) {
  CameraSet set(kCameraSetRawData, "a");
  fill(set, {201});
  VtDArray<int> removed;
  removed.append(201);
  MarkerRenumbering(removed, 5).apply(set);
  EXPECT_EQ(idsOf(set, 1), (std::vector<int>{1, 2, 3, 4, 5, 0}));
  EXPECT_TRUE(set.imageTrackers.empty());
}

}  // namespace
