/*
 * Checks the store of glob ids, in which a sorted list holds the records and an index of pointers
 * by frame and camera finds them. Numbers start at 1 and index slots at 0, so frame 100 lies in
 * slot 99. newFrameCam enters a record in both and widens the index as needed; records placed
 * straight in the list can be indexed by validate, which also compares them with the raw data. The
 * tests feed in records by text or by call, and then compare keys, ids, messages and snapshots.
 */
#include "setup/GlobIdData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

#include "setup/tests/SetupFixtures.h"

namespace {

using setuptest::globIdText;
using setuptest::keys;
using setuptest::rawData;
using setuptest::Record;

class GlobIdDataTest : public setuptest::Test {};

bool readInto(GlobIdData& g, const std::string& text, const VhRawData& raw) {
  std::istringstream in(text);
  return g.read(in, raw);
}

TEST_F(GlobIdDataTest, ValidateNamesTheFirstMisfit) {
  const VhRawData full = rawData(1, 100, 4, 4);
  const VhRawData gap = rawData(1, 100, 4, 4, 50);
  const VhRawData none;
  const std::string a = "There are glob ids for frame %d, but that frame is not in the raw data.";
  // A camera that the raw data lacks is reported with the same words as a missing frame, and the
  // text names the frame alone: camera 5 on frame 10 gives the message for frame 10.
  auto notIn = [&](int f) {
    char m[200];
    snprintf(m, sizeof m, a.c_str(), f);
    return std::string(m);
  };
  // Records straight into the list: the file reader itself refuses frame
  // and camera numbers below 1.
  struct Case {
    const char* what;
    const VhRawData* raw;
    std::vector<Record> records;
    std::string error;
  } cases[] = {
      {"frame past the raw data", &full, {{3, 1, {1, 0, 0, 0}}, {101, 1, {1, 0, 0, 0}}}, notIn(101)},
      {"camera past the raw data", &full, {{10, 5, {1, 0, 0, 0}}}, notIn(10)},
      {"missing raw frame", &gap, {{50, 1, {1, 0, 0, 0}}}, notIn(50)},
      {"glob count",
       &full,
       {{7, 2, {1, 2, 3}}},
       "On frame 7, camera 2 has 4 globs in the raw data, but 3 globs in the glob ids."},
      {"frame 0", &full, {{0, 1, {1, 0, 0, 0}}}, notIn(0)},
      {"camera 0", &full, {{8, 0, {1, 0, 0, 0}}}, notIn(8)},
      {"frame -1", &full, {{-1, 1, {1, 0, 0, 0}}}, notIn(-1)},
      {"raw data without frames", &none, {{1, 1, {1}}}, notIn(1)},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    GlobIdData g;
    for (const Record& r : c.records) {
      VhGIDFrameCam* rec = g.list.newFrameCam(r.frame, r.camera, int(r.ids.size()));
      for (size_t k = 0; k < r.ids.size(); ++k) rec->ids[int(k)] = r.ids[k];
    }
    EXPECT_FALSE(g.validate(*c.raw)) << c.what;
    EXPECT_EQ(pvtest::newestMessage(), c.error) << c.what;
    // A failure empties index and list together. In the first case the record of frame 3 fits, yet
    // it goes too because frame 101 does not.
    EXPECT_EQ(g.count(), 0) << c.what;
    EXPECT_EQ(g.list.count(), 0) << c.what;
  }
  // The same through the reader.
  GlobIdData g;
  EXPECT_FALSE(readInto(g, globIdText({{101, 1, {1, 0, 0, 0}}}), full));
  EXPECT_EQ(pvtest::newestMessage(), notIn(101));
}

TEST_F(GlobIdDataTest, ValidateIndexesEveryRecord) {
  const VhRawData raw = rawData(1, 100, 4, 4);
  GlobIdData g;
  ASSERT_TRUE(readInto(g, globIdText({{7, 2, {1, 0, 2, 0}}, {9, 4, {0, 0, 0, 3}}}), raw));
  // The index is sized by the raw data, 100 frames of 4 cameras, and not by the two records.
  ASSERT_EQ(g.count(), 100);
  for (const VtDArray<VhGIDFrameCam*>& f : g) ASSERT_EQ(f.count(), 4);
  ASSERT_NE(g.record(7, 2), nullptr);
  EXPECT_EQ(setuptest::ids(g.record(7, 2)->ids), (std::vector<short>{1, 0, 2, 0}));
  EXPECT_EQ(g.record(9, 4)->ids[3], 3);
  EXPECT_EQ(g.record(7, 1), nullptr);

  GlobIdData empty;
  ASSERT_TRUE(empty.validate(raw));
  EXPECT_EQ(empty.count(), 100);
  EXPECT_EQ(empty[99].count(), 4);
  EXPECT_EQ(empty[99][3], nullptr);

  GlobIdData noFrames;
  EXPECT_TRUE(noFrames.validate(VhRawData()));
  EXPECT_EQ(noFrames.count(), 0);
}

TEST_F(GlobIdDataTest, AnEmptyCameraSlotHasNoGlobs) {
  VhRawData raw = rawData(1, 3, 2, 4);
  delete raw.frames[1]->cameras[1];
  // Set to null right after the delete, so that nothing later, the destructor included, follows
  // the freed pointer.
  raw.frames[1]->cameras[1] = nullptr;
  GlobIdData g;
  g.list.newFrameCam(2, 2, 0);
  EXPECT_TRUE(g.validate(raw));
  EXPECT_TRUE(readInto(g, globIdText({{2, 2, {1, 2}}}), raw) == false);
  EXPECT_EQ(pvtest::newestMessage(),
            "On frame 2, camera 2 has 0 globs in the raw data, but 2 globs in the glob ids.");
}

TEST_F(GlobIdDataTest, ADuplicatedRecordGivesNoGlobIds) {
  GlobIdData g;
  std::string text = globIdText({{4, 1, {1, 0}}, {4, 1, {2, 0}}});
  EXPECT_FALSE(readInto(g, text, rawData(1, 5, 2, 2)));
  // Looks at the oldest message, the cause; whatever is added on the way out comes after it.
  EXPECT_EQ(pvtest::messagesOldestFirst(VtGlobalExceptionHandler()).at(0),
            "Frame 4, camera 1 is duplicated.");
  EXPECT_EQ(g.list.count(), 0);
}

TEST_F(GlobIdDataTest, ResizeIndex) {
  GlobIdData g;
  g.resizeIndex(0, 3);
  ASSERT_EQ(g.count(), 1);
  EXPECT_EQ(g[0].count(), 3);
  EXPECT_EQ(g[0][2], nullptr);

  GlobIdData sized(10, 4);
  VhGIDFrameCam* r = sized.newFrameCam(3, 2, 1);
  sized.resizeIndex(5, 2);
  EXPECT_EQ(sized.count(), 5);
  EXPECT_EQ(sized.record(3, 2), r) << "entries that stay keep their records";
  // Frame 3 no longer has a slot, but the list still holds its record: the index points at records
  // and does not own them.
  sized.resizeIndex(2, 1);
  EXPECT_EQ(sized.list.count(), 1) << "dropped entries do not delete records";

  GlobIdData toRaw(2, 1);
  toRaw.resizeToRawData(rawData(1, 6, 3, 1));
  EXPECT_EQ(toRaw.count(), 6);
  for (const VtDArray<VhGIDFrameCam*>& f : toRaw) EXPECT_EQ(f.count(), 3);
}

TEST_F(GlobIdDataTest, NewFrameCamGrowsTheIndexAndReplacesARecord) {
  GlobIdData g(10, 4);
  g.newFrameCam(3, 1, 2);
  VhGIDFrameCam* r = g.newFrameCam(12, 2, 5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(g.count(), 12);
  for (const VtDArray<VhGIDFrameCam*>& f : g) EXPECT_EQ(f.count(), 4);
  EXPECT_EQ(g.record(12, 2), r);
  EXPECT_EQ(setuptest::ids(r->ids), std::vector<short>(5, 0));
  // These two arrive after (12, 2) but sort before it: the list stays ordered by frame, then by
  // camera.
  g.newFrameCam(12, 1, 1);
  g.newFrameCam(11, 4, 1);
  EXPECT_EQ(keys(g.list), (std::vector<std::pair<int, int>>{{3, 1}, {11, 4}, {12, 1}, {12, 2}}));

  // The 7 would show through if the replacement kept old ids. From the next call on, use the
  // returned pointer and not r.
  r->ids[0] = 7;
  VhGIDFrameCam* again = g.newFrameCam(12, 2, 3);
  EXPECT_EQ(g.list.count(), 4) << "one record of (12, 2)";
  EXPECT_EQ(g.record(12, 2), again);
  EXPECT_EQ(setuptest::ids(again->ids), std::vector<short>(3, 0));

  // Beyond the camera slots every frame grows; an empty index grows too.
  g.newFrameCam(2, 6, 1);
  // Camera 6 widens all twelve frames from 4 to 6 slots, not just frame 2, so the frames keep one
  // common width.
  for (const VtDArray<VhGIDFrameCam*>& f : g) EXPECT_EQ(f.count(), 6);
  GlobIdData fresh;
  ASSERT_NE(fresh.newFrameCam(3, 2, 1), nullptr);
  EXPECT_EQ(fresh.count(), 3);
  EXPECT_EQ(fresh[0].count(), 2);
  EXPECT_EQ(fresh.newFrameCam(0, 1, 1), nullptr);
  EXPECT_EQ(fresh.newFrameCam(1, 0, 1), nullptr);
}

TEST_F(GlobIdDataTest, InsertOrderDoesNotMatter) {
  const int frames = 40, cameras = 3;
  std::vector<std::pair<int, int>> order;
  for (int f = 1; f <= frames; ++f)
    for (int c = 1; c <= cameras; ++c) order.push_back({f, c});
  std::vector<std::pair<int, int>> backward(order.rbegin(), order.rend());
  std::vector<std::pair<int, int>> shuffled = order;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  for (const auto* sequence : {&order, &backward, &shuffled}) {
    GlobIdData g(1, cameras);
    // f % 4 gives records of 0 to 3 ids, so records without ids are replaced in the second pass
    // too.
    for (auto [f, c] : *sequence) g.newFrameCam(f, c, f % 4);
    // Again, in the same order: every record is replaced, none added.
    for (auto [f, c] : *sequence) g.newFrameCam(f, c, 1);
    EXPECT_EQ(keys(g.list), order);
    for (auto [f, c] : order) ASSERT_EQ(g.record(f, c)->ids.count(), 1);
  }
  // Records in the list but not yet in the index are found and reused.
  GlobIdData g;
  g.list.newFrameCam(5, 1, 2);
  g.list.newFrameCam(9, 1, 2);
  g.list.newFrameCam(7, 1, 2);
  // Nine frames of one camera leave room for frames 5, 7 and 9. The calls after it must find the
  // listed records, or the count would rise from 3 to 5.
  g.resizeIndex(9, 1);
  g.newFrameCam(7, 1, 4);
  g.newFrameCam(5, 1, 4);
  EXPECT_EQ(g.list.count(), 3);
  EXPECT_EQ(g.record(7, 1)->ids.count(), 4);
}

TEST_F(GlobIdDataTest, AddFrameCamAndSetFrameStayInsideTheIndex) {
  GlobIdData g(5, 2);
  VtArray<short> ids{1, 2, 3};
  // Unlike newFrameCam, addFrameCam does not grow the index: frame 6 of 5, camera 3 of 2 and frame
  // 0 all give null and add nothing to the list.
  EXPECT_EQ(g.addFrameCam(6, 1, ids), nullptr);
  EXPECT_EQ(g.addFrameCam(1, 3, ids), nullptr);
  EXPECT_EQ(g.addFrameCam(0, 1, ids), nullptr);
  EXPECT_EQ(g.list.count(), 0);
  VhGIDFrameCam* r = g.addFrameCam(2, 2, ids);
  ASSERT_NE(r, nullptr);
  // A second add for the same place keeps the record and swaps its ids, here three for one, so r
  // stays valid.
  EXPECT_EQ(g.addFrameCam(2, 2, VtArray<short>{4}), r);
  EXPECT_EQ(g.list.count(), 1);
  EXPECT_EQ(setuptest::ids(r->ids), std::vector<short>{4});

  GIDFrame outside(g, 9);
  EXPECT_EQ(outside.frame, 9);
  EXPECT_EQ(outside.cameras.count(), 0);

  g.addFrameCam(3, 1, VtArray<short>{5, 6});
  GIDFrame snap(g, 3);
  ASSERT_EQ(snap.cameras.count(), 2);
  ASSERT_NE(snap.cameras[0], nullptr);
  EXPECT_EQ(snap.cameras[1], nullptr);
  // The argument decides the frame written: snap was taken from frame 3 and goes to frame 4. Its
  // null second camera leaves that place without a record.
  ASSERT_TRUE(g.setFrame(4, snap));
  EXPECT_EQ(g.record(4, 2), nullptr);
  ASSERT_NE(g.record(4, 1), nullptr);
  // The copy is independent of its source, both ways.
  g.record(4, 1)->ids[0] = 99;
  EXPECT_EQ(g.record(3, 1)->ids[0], 5);
  EXPECT_EQ((*snap.cameras[0])[0], 5);
  // setFrame again replaces; a frame outside the index is refused whole.
  ASSERT_TRUE(g.setFrame(4, snap));
  EXPECT_EQ(g.record(4, 1)->ids[0], 5);
  int before = g.list.count();
  EXPECT_FALSE(g.setFrame(6, snap));
  EXPECT_EQ(g.list.count(), before);
  snap.deleteCameras();
}

}  // namespace

namespace {

// A change of any kind in the records shows against a snapshot.
TEST_F(GlobIdDataTest, SnapshotsTellEveryChangeOfTheRecords) {
  auto fill = [](GlobIdData& g) {
    g.resizeIndex(5, 2);
    g.newFrameCam(1, 1, 2)->ids[1] = 4;
    g.newFrameCam(3, 2, 3)->ids[0] = 1;
    // A record without ids: when a case changes its camera number, no id differs, so the keys
    // themselves have to be compared.
    g.newFrameCam(5, 1, 0);
  };
  struct Case {
    const char* what;
    void (*edit)(GlobIdData&);
    bool same;
  } cases[] = {
      {"nothing", [](GlobIdData&) {}, true},
      {"index cleared", [](GlobIdData& g) { g.clearIndex(); }, true},
      {"flag word", [](GlobIdData& g) { g.record(3, 2)->incomplete = true; }, true},
      {"an id", [](GlobIdData& g) { g.record(3, 2)->ids[2] = 9; }, false},
      {"id count", [](GlobIdData& g) { g.newFrameCam(5, 1, 1); }, false},
      {"a record more", [](GlobIdData& g) { g.newFrameCam(4, 1, 0); }, false},
      {"a camera number", [](GlobIdData& g) { g.record(5, 1)->camera = 2; }, false},
      {"a frame number", [](GlobIdData& g) { g.record(1, 1)->frame = 2; }, false},
      {"ids moved between records",
       [](GlobIdData& g) {
         // The total stays at five ids, 2 + 3 + 0 before and 3 + 2 + 0 after, so a check of the
         // total number would miss the move.
         g.newFrameCam(1, 1, 3);
         g.newFrameCam(3, 2, 2);
       },
       false},
  };
  for (const Case& c : cases) {
    GlobIdData g;
    fill(g);
    std::unique_ptr<GlobIdData> saved(g.snapshot());
    EXPECT_TRUE(saved->isSnapshot());
    // A snapshot keeps its copy outside the list, so code that walks list finds no records in it;
    // compare it through sameRecords.
    EXPECT_EQ(saved->list.count(), 0);
    c.edit(g);
    EXPECT_EQ(g.sameRecords(*saved), c.same) << c.what;
    EXPECT_EQ(saved->sameRecords(g), c.same) << c.what;
    std::unique_ptr<GlobIdData> again(g.snapshot());
    EXPECT_EQ(again->sameRecords(*saved), c.same) << c.what;
    // A snapshot of a snapshot must equal it, so the copy cannot be taken from the empty list.
    std::unique_ptr<GlobIdData> copy(again->snapshot());
    EXPECT_TRUE(copy->sameRecords(*again)) << c.what;
    GlobIdData reference;
    fill(reference);
    EXPECT_EQ(g.sameRecords(reference), c.same) << c.what;
  }
}

}  // namespace

namespace {

// Records of a frame leave list and index; its neighbours stay, whether
// the list was read (no fingers) or built in the program.
TEST_F(GlobIdDataTest, RemoveFrameRecordsLeavesTheOtherFrames) {
  const VhRawData raw = rawData(1, 6, 3, 4);
  GlobIdData read;
  ASSERT_TRUE(readInto(
      read,
      globIdText({{1, 1, {1, 0, 0, 0}}, {2, 1, {1, 0, 0, 0}}, {2, 3, {2, 0, 0, 0}}, {3, 2, {3, 0, 0, 0}}}),
      raw));
  GlobIdData built(6, 3);
  for (int f : {3, 1, 2})
    for (int c : {2, 1, 3}) built.newFrameCam(f, c, 4);
  for (GlobIdData* g : {&read, &built}) {
    // Worked out before the removal from the keys themselves: two records remain of the four read,
    // and six of the nine built.
    std::vector<std::pair<int, int>> expected;
    for (const auto& k : keys(g->list))
      if (k.first != 2) expected.push_back(k);
    g->removeFrameRecords(2);
    EXPECT_EQ(keys(g->list), expected);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(g->record(2, c), nullptr);
    // The frame takes new records in their place.
    ASSERT_TRUE(g->newFrameCam(2, 2, 4));
    g->removeFrameRecords(1);
    g->removeFrameRecords(3);
    EXPECT_EQ(keys(g->list), (std::vector<std::pair<int, int>>{{2, 2}}));
    g->removeFrameRecords(5);
    EXPECT_EQ(keys(g->list).size(), 1u);
  }
}

}  // namespace
