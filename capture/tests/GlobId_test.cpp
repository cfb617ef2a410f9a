/*
 * Exercises the records that hold marker ids per frame and camera, and the list that keeps them
 * ordered by frame and then camera. Tests add records through newFrameCam or build them with the
 * fixture's helper and pass them to insertSorted, then read the order back as pairs. Destroying a
 * list frees its cells but not its records, so lists that own records are emptied with deleteAll.
 * The last test hands bare records to VhCollectGlobIds, which regroups their positions by marker.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "capture/VhGlobId.h"
#include "capture/tests/RawDataFixtures.h"

namespace {

class GlobIdRecords : public rawtest::Test {
 protected:
  void TearDown() override {
    // Frees the records a test left in the list. Anything allocated outside it, refused records
    // and other lists included, the test must free itself.
    list.deleteAll();
    rawtest::Test::TearDown();
  }
  // Follows the stored order and keeps duplicates, so one comparison checks order and count
  // together.
  static std::vector<std::pair<int, int>> keys(const GlobIdList& l) {
    std::vector<std::pair<int, int>> out;
    for (VtDLListReadRange r(l); r.begin() != r.end(); r.begin().next())
      out.push_back({GlobIdList::record(r.begin())->frame, GlobIdList::record(r.begin())->camera});
    return out;
  }
  // The caller owns the result until insertSorted returns true. The constructor already sizes ids,
  // so the loop only assigns: {0, 7} gives a count of 2 with ids[1] equal to 7.
  static VhGIDFrameCam* record(int frame, int camera, std::vector<short> ids) {
    VhGIDFrameCam* r = new VhGIDFrameCam(frame, camera, int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) r->ids[int(i)] = ids[i];
    return r;
  }
  GlobIdList list;
};

using Keys = std::vector<std::pair<int, int>>;

TEST_F(GlobIdRecords, ListStaysSortedByFrameThenCamera) {
  list.newFrameCam(5, 2, 1);
  list.newFrameCam(3, 1, 1);
  // Added last but placed in the middle: frame 5 puts it after (3, 1) and camera 1 before (5, 2).
  // The 4 is the number of ids, not an id.
  VhGIDFrameCam* r = list.newFrameCam(5, 1, 4);
  EXPECT_EQ(keys(list), (Keys{{3, 1}, {5, 1}, {5, 2}}));
  EXPECT_EQ(r->ids.count(), 4);
  EXPECT_EQ(r->ids[3], 0);
  EXPECT_FALSE(r->incomplete);

  // newFrameCam does not look for equals: a second (5, 1) goes after the first.
  VhGIDFrameCam* again = list.newFrameCam(5, 1, 0);
  EXPECT_EQ(keys(list), (Keys{{3, 1}, {5, 1}, {5, 1}, {5, 2}}));
  // Among equal keys the lookup returns the one nearer the front, here the older record.
  EXPECT_EQ(list.findRecord(5, 1), r);
  EXPECT_NE(again, r);
}

TEST_F(GlobIdRecords, InsertSortedRefusesDuplicates) {
  list.newFrameCam(5, 2, 0);
  list.newFrameCam(5, 3, 0);
  list.newFrameCam(6, 1, 0);
  EXPECT_TRUE(list.insertSorted(record(5, 1, {})));
  EXPECT_EQ(keys(list), (Keys{{5, 1}, {5, 2}, {5, 3}, {6, 1}}));

  // The three keys match a record in the middle, at the end and at the front of the list, so each
  // place where the search can stop is covered.
  for (std::pair<int, int> dup : {std::make_pair(5, 2), std::make_pair(6, 1), std::make_pair(5, 1)}) {
    VtGlobalExceptionHandler().clear();
    VhGIDFrameCam* r = record(dup.first, dup.second, {});
    EXPECT_FALSE(list.insertSorted(r));
    EXPECT_EQ(rawtest::newest(), "Frame " + std::to_string(dup.first) + ", camera " +
                                     std::to_string(dup.second) + " is duplicated.");
    // A refused record never entered the list, so deleteAll would not reach it.
    delete r;
  }
  EXPECT_EQ(keys(list), (Keys{{5, 1}, {5, 2}, {5, 3}, {6, 1}}));
  EXPECT_TRUE(list.insertSorted(record(7, 1, {})));
  EXPECT_TRUE(list.insertSorted(record(1, 9, {})));
  EXPECT_EQ(keys(list).front(), std::make_pair(1, 9));
  EXPECT_EQ(keys(list).back(), std::make_pair(7, 1));
}

TEST_F(GlobIdRecords, IdentifiedIdsAndTheirPositions) {
  // Only positive ids count as identified: {0, -1} has none, and its maxId is 0, not the largest
  // negative value.
  struct Case {
    std::vector<short> ids;
    bool identified;
    int maxId;
  } cases[] = {
      {{0, 0, 0}, false, 0}, {{0, -1}, false, 0}, {{0, 7}, true, 7}, {{}, false, 0}, {{3, 12, 5}, true, 12},
  };
  for (const Case& c : cases) {
    VhGIDFrameCam* r = record(1, 1, c.ids);
    EXPECT_EQ(r->hasIdentified(), c.identified);
    EXPECT_EQ(r->maxId(), c.maxId);
    delete r;
  }
  VhGIDFrameCam* r = record(1, 1, {0, 7, 7});
  int position = -1;
  // The first match wins: in 0, 7, 7 the id 7 is found at position 1, not 2.
  EXPECT_TRUE(r->findId(7, &position));
  EXPECT_EQ(position, 1);
  position = -1;
  EXPECT_FALSE(r->findId(8, &position));
  EXPECT_EQ(position, -1);
  EXPECT_TRUE(r->findId(0));

  VtList<int> values;
  values.append(4);
  values.append(70000);  // narrowed to 16 bits
  r->setIds(values);
  ASSERT_EQ(r->ids.count(), 2);
  EXPECT_EQ(r->ids[0], 4);
  // With a 16-bit short this is 70000 - 65536 = 4464.
  EXPECT_EQ(r->ids[1], short(70000));
  delete r;
}

TEST_F(GlobIdRecords, ListQueries) {
  EXPECT_EQ(list.maxFrame(), 0);
  EXPECT_EQ(list.maxCamera(), 0);
  EXPECT_EQ(list.maxId(), 0);
  EXPECT_FALSE(list.hasIdentified());
  list.insertSorted(record(4, 2, {0, -3}));
  list.insertSorted(record(2, 5, {0, 0}));
  EXPECT_EQ(list.maxFrame(), 4);
  // The order is by frame first, so the largest camera can sit anywhere. Here it is in the first
  // record, while the largest frame is in the last.
  EXPECT_EQ(list.maxCamera(), 5);
  EXPECT_EQ(list.maxId(), 0);
  EXPECT_FALSE(list.hasIdentified());
  list.insertSorted(record(3, 1, {9}));
  EXPECT_EQ(list.maxId(), 9);
  EXPECT_TRUE(list.hasIdentified());
  EXPECT_TRUE(list.hasFrame(3));
  EXPECT_FALSE(list.hasFrame(1));
  EXPECT_EQ(list.findRecord(3, 2), nullptr);
  const GlobIdList& constList = list;
  EXPECT_EQ(constList.findRecord(3, 1)->ids[0], 9);

  EXPECT_FALSE(list.anyIncomplete());
  list.findRecord(2, 5)->incomplete = true;
  EXPECT_TRUE(list.anyIncomplete());
  list.clearIncomplete();
  EXPECT_FALSE(list.anyIncomplete());

  VtArray<VhGIDFrameCam*> array;
  array.append(list.findRecord(4, 2));
  // Null entries are skipped, so callers may pass arrays with gaps.
  array.append(nullptr);
  array.append(list.findRecord(3, 1));
  EXPECT_EQ(VhMaxGlobId(array), 9);
  EXPECT_EQ(VhMaxGlobId(VtArray<VhGIDFrameCam*>()), 0);
}

TEST_F(GlobIdRecords, CopiesCompareByFrameCameraAndIds) {
  list.insertSorted(record(1, 1, {1, 2}));
  list.insertSorted(record(2, 1, {0, 3}));
  // Set on the source to show that copying makes new records with the flag cleared; equality
  // ignores the flag too.
  list.findRecord(2, 1)->incomplete = true;
  GlobIdList copy(list);
  EXPECT_TRUE(copy == list);
  EXPECT_FALSE(copy.anyIncomplete());
  EXPECT_NE(copy.findRecord(1, 1), list.findRecord(1, 1));

  copy.findRecord(1, 1)->incomplete = true;
  EXPECT_TRUE(copy == list);
  copy.findRecord(2, 1)->ids[1] = 4;
  EXPECT_FALSE(copy == list);

  GlobIdList assigned;
  assigned.newFrameCam(9, 9, 1);
  assigned = list;
  EXPECT_TRUE(assigned == list);
  GlobIdList& same = assigned;
  // Self-assignment must keep both records, so the operator cannot simply empty its target before
  // copying.
  assigned = same;
  EXPECT_EQ(assigned.count(), 2);
  assigned.addCopy(*list.findRecord(1, 1));
  EXPECT_FALSE(assigned == list);

  copy.deleteAll();
  assigned.deleteAll();
}

TEST_F(GlobIdRecords, SelectFrameSharesTheRecords) {
  list.insertSorted(record(1, 1, {1}));
  list.insertSorted(record(2, 2, {2}));
  list.insertSorted(record(2, 1, {3}));
  // The selection has its own cells but points at the same records. Delete the returned list, but
  // do not call deleteAll on it, which would free records that the source still holds.
  GlobIdList* two = list.selectFrame(2);
  EXPECT_EQ(keys(*two), (Keys{{2, 1}, {2, 2}}));
  EXPECT_EQ(two->findRecord(2, 2), list.findRecord(2, 2));
  delete two;  // its cells only
  GlobIdList* none = list.selectFrame(3);
  EXPECT_EQ(none->count(), 0);
  delete none;
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.findRecord(2, 1)->ids[0], 3);

  VtArray<VhGIDFrameCam*> array;
  array.append(list.findRecord(1, 1));
  array.append(nullptr);
  GlobIdList copies;
  copies.addCopies(array);
  EXPECT_EQ(keys(copies), (Keys{{1, 1}}));
  copies.deleteAll();
}

TEST_F(GlobIdRecords, CollectGlobIdsByMarker) {
  VhGIDFrameCam* a = record(1, 1, {3, 0, 3});
  VhGIDFrameCam* b = record(1, 2, {3});
  VtArray<VhGIDFrameCam*> records;
  records.append(a);
  records.append(nullptr);
  records.append(b);
  VtArray<VtDArray<int>> globs(3), cameras(3);
  for (int m = 0; m < 3; ++m) {
    globs[m].setCount(4, 0);
    cameras[m].setCount(4, 0);
  }
  // The 99 shows that the call resets the counts before counting.
  VtArray<int> counts(3, 99);
  // Marker id 3 goes to index 2. Record a holds it at positions 0 and 2 for camera 1, and b at
  // position 0 for camera 2, which gives positions 0, 2, 0 and cameras 1, 1, 2. The 0 in a is
  // counted nowhere.
  ASSERT_TRUE(VhCollectGlobIds(globs, cameras, counts, records));
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 3);
  EXPECT_EQ((std::vector<int>{globs[2][0], globs[2][1], globs[2][2]}), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ((std::vector<int>{cameras[2][0], cameras[2][1], cameras[2][2]}), (std::vector<int>{1, 1, 2}));

  // Ids beyond the arrays, negative ids and more occurrences than room are
  // refused instead of written past the arrays.
  struct Case {
    short id;
    int room;
    const char* message;
  } cases[] = {
      {4, 4, "Glob id 4 on frame 1, camera 2 is outside 1 to 3."},
      {-2, 4, "Glob id -2 on frame 1, camera 2 is outside 1 to 3."},
      {3, 2, "Glob id 3 occurs more than 2 times on frame 1."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    // Record a keeps its two 3s, so in the last case the 3 in b is the third occurrence where only
    // two fit.
    b->ids[0] = c.id;
    for (int m = 0; m < 3; ++m) {
      globs[m].setCount(c.room, 0);
      cameras[m].setCount(c.room, 0);
    }
    EXPECT_FALSE(VhCollectGlobIds(globs, cameras, counts, records));
    EXPECT_EQ(rawtest::newest(), c.message);
  }
  delete a;
  delete b;
}

}  // namespace
