/*
 * Exercises the raw capture model, in which a set holds frames in numbered slots, a frame holds
 * cameras and a camera holds globs. The first tests build small sets with makeFrame and
 * makeRawData, change them through the set's own methods, and check slots, counts, equality and
 * sorting. The later ones build frames with sharedFrame, where one allocation holds the globs of
 * several cameras, and use expectGlobs to recognise each glob by the value globAt gave it. Those
 * tests delete, move and resize parts in awkward orders, because the storage has to last as long
 * as anything still uses it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "capture/VhRawData.h"
#include "capture/tests/RawDataFixtures.h"

namespace {

using rawtest::makeFrame;
using rawtest::makeRawData;

class RawDataModel : public rawtest::Test {};

// Null slots are passed over, so a set with slots {null, 2, null, null, 5} gives {2, 5}. One
// comparison then checks both which frames exist and their order.
std::vector<int> present(const VhRawData& d) {
  std::vector<int> out;
  for (int i = 0; i < d.frames.count(); ++i)
    if (d.frames[i]) out.push_back(d.frames[i]->number);
  return out;
}

TEST_F(RawDataModel, NewSetIsEmptyAndClearKeepsTheFormat) {
  VhRawData d;
  EXPECT_EQ(d.frames.count(), 0);
  EXPECT_EQ(d.frameCount, 0);
  EXPECT_EQ(d.cameraCount, 0);
  EXPECT_EQ(d.fileFormat, 1);

  d = makeRawData({1, 2}, 3);
  // The value 2 differs from the initial 1, so the check after clear() can tell a kept format from
  // a reset one.
  d.fileFormat = 2;
  d.clear();
  EXPECT_EQ(d.frames.count(), 0);
  EXPECT_EQ(d.frameCount, 0);
  EXPECT_EQ(d.cameraCount, 0);
  EXPECT_EQ(d.fileFormat, 2);
}

TEST_F(RawDataModel, FramesSitInTheSlotOfTheirNumberAndNavigationSkipsGaps) {
  VhRawData d;
  // Frame number n goes to index n - 1. Number 5 therefore stretches the array to five slots, four
  // of them null, while frameCount counts only the occupied one. The empty set takes its camera
  // count from this frame.
  d.addFrame(makeFrame(5, {{{1, 1, 1}}, {}, {}}));
  EXPECT_EQ(d.frames.count(), 5);
  EXPECT_EQ(d.frameCount, 1);
  EXPECT_EQ(d.cameraCount, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.frames[i], nullptr) << i;

  // Number 2 falls into an existing null slot, so the array stays at five while frameCount rises
  // to 2.
  d.addFrame(makeFrame(2, {{}, {}, {}}));
  EXPECT_EQ(d.frames.count(), 5);
  EXPECT_EQ(d.frameCount, 2);
  EXPECT_EQ(present(d), (std::vector<int>{2, 5}));
  EXPECT_EQ(d.firstFrameId(), 2);
  EXPECT_EQ(d.previousFrameId(5), 2);
  EXPECT_EQ(d.nextFrameId(2), 5);
  // Zero means that there is no such frame, which works because frame numbers start at 1. The
  // argument itself need not be a present frame: 0 searches from before the first slot, and 6 lies
  // past the end of the array.
  EXPECT_EQ(d.nextFrameId(5), 0);
  EXPECT_EQ(d.previousFrameId(2), 0);
  EXPECT_EQ(d.previousFrameId(1), 0);
  EXPECT_EQ(d.nextFrameId(0), 2);
  EXPECT_EQ(d.previousFrameId(6), 5);
}

TEST_F(RawDataModel, ReplaceFrameKeepsTheCounts) {
  VhRawData d = makeRawData({1, 2}, 2);
  VhRDFrame f = makeFrame(2, {{{7, 3, 4}}, {}});
  d.replaceFrame(f);
  EXPECT_EQ(d.frameCount, 2);
  ASSERT_EQ(d.frames[1]->cameras[0]->globs.count(), 1);
  EXPECT_EQ(d.frames[1]->cameras[0]->globs[0].pixels, 7);
}

TEST_F(RawDataModel, AppendRenumbersAfterTheLastFrame) {
  VhRawData d = makeRawData({1, 3}, 2);
  VhRawData other = makeRawData({1, 2}, 2);
  EXPECT_TRUE(d.append(other));
  // The appended numbers are shifted by the slot count of d, which is 3, so 1 and 2 become 4 and
  // 5. The gap at number 2 stays open.
  EXPECT_EQ(present(d), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(d.frameCount, 4);
  EXPECT_TRUE(*d.frames[3] == *other.frames[0]);  // numbers are not compared
  EXPECT_TRUE(*d.frames[4] == *other.frames[1]);
  EXPECT_EQ(d.frames[4]->number, 5);
}

TEST_F(RawDataModel, AppendingDifferentCameraCountsIsRefused) {
  VhRawData d = makeRawData({1}, 2);
  // This copy is taken before the refused append, so the comparison below shows that the refusal
  // left no partial change.
  VhRawData before(d);
  EXPECT_FALSE(d.append(makeRawData({1}, 3)));
  EXPECT_EQ(rawtest::newest(), "Cannot append raw data with differing number of cameras.");
  EXPECT_TRUE(d == before);
  EXPECT_EQ(d.cameraCount, 2);
}

TEST_F(RawDataModel, AppendingToAnEmptySetCopiesTheOther) {
  VhRawData d;
  VhRawData other = makeRawData({4, 6}, 3);
  EXPECT_TRUE(d.append(other));
  EXPECT_EQ(present(d), (std::vector<int>{4, 6}));
  EXPECT_EQ(d.cameraCount, 3);
  EXPECT_TRUE(d == other);

  // The shift is the slot count 6, so 4 and 6 come back as 10 and 12. The append must not pick up
  // the frames it is adding, or it would go on past 12.
  EXPECT_TRUE(d.append(d));  // itself: a copy of what it held
  EXPECT_EQ(present(d), (std::vector<int>{4, 6, 10, 12}));
}

TEST_F(RawDataModel, AddCamerasGivesEveryFrameEmptyCamerasNumberedOn) {
  VhRawData d = makeRawData({1, 3}, 3);
  d.addCameras(2);
  EXPECT_EQ(d.cameraCount, 5);
  // Number 2 is a gap with a null slot, so only 1 and 3 can be dereferenced.
  for (int n : {1, 3}) {
    const VhRDFrame* f = d.frames[n - 1];
    ASSERT_EQ(f->cameras.count(), 5);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(f->cameras[c]->number, c + 1);
    EXPECT_EQ(f->cameras[3]->globs.count(), 0);
    EXPECT_EQ(f->cameras[4]->globs.count(), 0);
    EXPECT_EQ(f->cameras[2]->globs.count(), 3);
  }
}

TEST_F(RawDataModel, EqualityLooksAtSlotsAndGlobsOnly) {
  VhRawData a = makeRawData({1, 2}, 2);
  VhRawData b(a);
  b.fileFormat = 2;
  // A frameCount of 99 contradicts the two frames present, yet equality holds because it compares
  // the slots and not the stored count.
  b.frameCount = 99;
  EXPECT_TRUE(a == b);

  VhRawData gap = makeRawData({1}, 2);
  // Slot 1 is null in gap, while full holds a frame there whose cameras have no globs. A missing
  // frame and an empty frame are different things to the comparison.
  gap.addFrame(makeFrame(3, {{}, {}}));
  VhRawData full(gap);
  full.addFrame(makeFrame(2, {{}, {}}));
  EXPECT_FALSE(gap == full);

  VhRawData withNaN = makeRawData({1}, 1);
  // NaN is unequal to itself, so one such coordinate makes a set differ even from its own copy. A
  // bytewise comparison would call the two equal.
  withNaN.frames[0]->cameras[0]->globs[0].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(withNaN == VhRawData(withNaN));

  VhRawData timecoded(a);
  timecoded.frames[0]->timecode = 1234;
  EXPECT_FALSE(a == timecoded);
}

TEST_F(RawDataModel, CopiesAreDeep) {
  VhRawData a = makeRawData({1, 2}, 2);
  VhRawData b(a);
  b.frames[0]->cameras[1]->globs[0].x = -5.0f;
  EXPECT_FALSE(a == b);
  VhRawData c;
  c = a;
  // Copy construction was checked above and this checks assignment: emptying a camera of c must
  // leave the same camera of a with its glob.
  c.frames[1]->cameras[0]->clearGlobs();
  EXPECT_EQ(a.frames[1]->cameras[0]->globs.count(), 1);
}

TEST_F(RawDataModel, SetCameraCountDeletesOrAddsEmptySlots) {
  VhRDFrame f = makeFrame(1, {{{1, 1, 1}}, {}, {}});
  // Shrinking removes cameras from the end. Growing again adds null slots and not cameras, so code
  // that walks a grown frame must check for null.
  f.setCameraCount(1);
  EXPECT_EQ(f.cameras.count(), 1);
  EXPECT_EQ(f.cameras[0]->globs.count(), 1);
  f.setCameraCount(3);
  EXPECT_EQ(f.cameras.count(), 3);
  EXPECT_EQ(f.cameras[1], nullptr);
  EXPECT_EQ(f.cameras[2], nullptr);
}

TEST_F(RawDataModel, SetGlobsFromAListKeepsTheirOrder) {
  VtList<VhRDGlob> list;
  list.append({3, 1, 2});
  list.append({4, 5, 6});
  VhRDCamera c(7);
  c.setGlobs(list);
  ASSERT_EQ(c.globs.count(), 2);
  EXPECT_EQ(c.globs[0].pixels, 3);
  EXPECT_EQ(c.globs[1].y, 6.0f);
  EXPECT_EQ(c.number, 7);
}

std::vector<float> ys(const VtArray<VhRDGlob>& g) {
  std::vector<float> out;
  for (const VhRDGlob& x : g) out.push_back(x.y);
  return out;
}

TEST_F(RawDataModel, SortGlobsByY) {
  struct Case {
    std::vector<float> in;
    // 0 sorts upwards and 1 downwards.
    int mode;
    std::vector<float> out;
  } cases[] = {
      {{3, 1, 2}, 0, {1, 2, 3}},
      {{3, 1, 2}, 1, {3, 2, 1}},
      {{5, 4, 3, 2, 1, 0}, 0, {0, 1, 2, 3, 4, 5}},
      {{2, 2, 1, 2}, 0, {1, 2, 2, 2}},
      {{}, 0, {}},
  };
  for (const Case& c : cases) {
    VtArray<VhRDGlob> g;
    for (float y : c.in) g.append({1, 0, y});
    // Both bounds are inclusive. The empty case therefore passes 0 and -1, a range that must be
    // left alone.
    VhSortGlobsByY(g, c.mode, 0, g.count() - 1);
    EXPECT_EQ(ys(g), c.out);
  }

  // Any other mode moves nothing ahead of the pivot: only the pivots are
  // swapped to the front of their ranges.
  VtArray<VhRDGlob> g;
  for (float y : {3.0f, 1.0f, 2.0f}) g.append({1, 0, y});
  VhSortGlobsByY(g, 7, 0, 2);
  // The 1 comes to the front of {3, 1, 2}, and the remaining range {3, 2} stays as it is.
  EXPECT_EQ(ys(g), (std::vector<float>{1, 3, 2}));

  // A part of the array only.
  VtArray<VhRDGlob> part;
  for (float y : {9.0f, 3.0f, 1.0f, 2.0f, 0.0f}) part.append({1, 0, y});
  // Indices 1 to 3 are sorted. The 9 and the 0 lie outside and keep their places, although a full
  // sort would swap them.
  VhSortGlobsByY(part, 0, 1, 3);
  EXPECT_EQ(ys(part), (std::vector<float>{9, 1, 2, 3, 0}));
}

TEST_F(RawDataModel, SortingManyGlobsMatchesAReferenceSort) {
  VtArray<VhRDGlob> g;
  unsigned seed = 12345;
  std::vector<float> expected;
  for (int i = 0; i < 5000; ++i) {
    // A fixed seed and wrapping unsigned arithmetic give the same sequence on each run. The shift
    // binds tighter than the mask, so y is a ten-bit value from 0 to 1023, and 5000 globs are
    // certain to contain duplicates.
    seed = seed * 1103515245u + 12345u;
    float y = float(seed >> 16 & 0x3ff);
    g.append({i, 0, y});
    expected.push_back(y);
  }
  std::sort(expected.begin(), expected.end());
  VhRDCamera c;
  c.setGlobs(g);
  c.sortGlobsByY();
  EXPECT_EQ(ys(c.globs), expected);
}

// ---- Frames whose cameras share one allocation -----------------------------------

// Globs whose values tell camera and index apart.
VhRDGlob globAt(int camera, int k) { return {camera * 100 + k, float(camera) + 0.5f * k, -float(k)}; }

// A frame built in shared storage, camera c (from 1) with counts[c - 1]
// globs (a negative count leaves the slot empty).
VhRDFrame* sharedFrame(const std::vector<int>& counts) {
  VhRDFrame* f = new VhRDFrame;
  f->number = 3;
  // makeCameras returns the start of the glob block, and the caller fills it camera after camera.
  // A count of 0 or -1 makes the inner loop run zero times, so g stays where the next camera's
  // globs begin.
  VhRDGlob* g = f->makeCameras(int(counts.size()), counts.data());
  for (size_t c = 0; c < counts.size(); ++c)
    for (int k = 0; k < counts[c]; ++k) *g++ = globAt(int(c) + 1, k);
  return f;
}

// A fatal assertion here leaves only this helper, and the calling test carries on. The number
// serves twice, as the expected camera number and as the key to the values from globAt.
void expectGlobs(const VhRDCamera* camera, int number, int count) {
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->number, number);
  ASSERT_EQ(camera->globs.count(), count);
  for (int k = 0; k < count; ++k) {
    const VhRDGlob want = globAt(number, k);
    EXPECT_EQ(camera->globs[k].pixels, want.pixels) << number << " " << k;
    EXPECT_EQ(camera->globs[k].x, want.x) << number << " " << k;
  }
}

TEST_F(RawDataModel, MakeCamerasLaysTheGlobsOutInCameraOrder) {
  std::unique_ptr<VhRDFrame> f(sharedFrame({2, 0, -1, 5}));
  ASSERT_EQ(f->cameras.count(), 4);
  expectGlobs(f->cameras[0], 1, 2);
  expectGlobs(f->cameras[1], 2, 0);
  EXPECT_EQ(f->cameras[2], nullptr);
  expectGlobs(f->cameras[3], 4, 5);
  // Cameras 2 and 3 take no room, so camera 4 starts right after the two globs of camera 1. The
  // block holds 2 + 0 + 0 + 5 = 7 globs.
  EXPECT_EQ(f->cameras[3]->globs.items(), f->cameras[0]->globs.items() + 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f->cameras[0]->globs.items()) % 16, 0u);
  EXPECT_EQ(f->globCount(), 7);

  // It replaces the first n cameras and keeps the others.
  VhRDFrame g = makeFrame(1, {{{1, 1, 1}}, {}, {{7, 7, 7}}});
  const int counts[] = {1, 1};
  g.makeCameras(2, counts);
  ASSERT_EQ(g.cameras.count(), 3);
  EXPECT_EQ(g.cameras[0]->number, 1);
  EXPECT_EQ(g.cameras[1]->globs.count(), 1);
  EXPECT_EQ(g.cameras[2]->globs[0].pixels, 7);
  const int none[] = {-1};
  // With no glob to place there is no block to point to, so the result is null. The camera that
  // was in the slot is gone as well.
  EXPECT_EQ(g.makeCameras(1, none), nullptr);
  EXPECT_EQ(g.cameras[0], nullptr);
}

// The cameras of a shared frame are owned, replaced, deleted and edited
// like cameras made one by one; AddressSanitizer watches the storage.
TEST_F(RawDataModel, SharedCamerasLiveAndDieOneByOne) {
  VhRDFrame* f = sharedFrame({3, 4, 2});

  // A camera taken out of the frame outlives the frame.
  VhRDCamera* kept = f->cameras[1];
  // The frame deletes whatever its slots hold, so the slot gets a new camera and the old one
  // passes to the test.
  f->cameras[1] = new VhRDCamera(2);
  delete f->cameras[0];
  // Without the null the frame would delete this camera a second time.
  f->cameras[0] = nullptr;
  f->setCameraCount(1);
  delete f;
  expectGlobs(kept, 2, 4);
  delete kept;

  // Growing moves the globs out of the shared storage; shrinking does not.
  VhRDFrame* g = sharedFrame({3, 4});
  VhRDGlob* before = g->cameras[0]->globs.items();
  g->cameras[0]->globs.setCount(2);
  EXPECT_EQ(g->cameras[0]->globs.items(), before);
  g->cameras[0]->globs.append(g->cameras[1]->globs[3]);
  // The argument refers to an element of the array being changed, so its value must survive the
  // shift or reallocation. The result is {203, 100, 101, 203}.
  g->cameras[0]->globs.insertAt(0, g->cameras[0]->globs[2]);
  g->cameras[1]->globs.removeAt(0);
  // Removing the first glob leaves 3 of 4, so growing to 5 adds two copies of the given value.
  g->cameras[1]->globs.setCount(5, globAt(9, 9));
  delete g->cameras[1];
  g->cameras[1] = nullptr;
  ASSERT_EQ(g->cameras[0]->globs.count(), 4);
  EXPECT_EQ(g->cameras[0]->globs[0].pixels, 203);
  EXPECT_EQ(g->cameras[0]->globs[1].pixels, 100);
  EXPECT_EQ(g->cameras[0]->globs[2].pixels, 101);
  EXPECT_EQ(g->cameras[0]->globs[3].pixels, 203);
  g->cameras[0]->globs.clear();
  EXPECT_EQ(g->cameras[0]->globs.count(), 0);
  delete g;

  // A glob array moved out of a camera keeps its storage alive.
  VhRDFrame* h = sharedFrame({2});
  VhRDGlobArray moved(std::move(h->cameras[0]->globs));
  EXPECT_EQ(h->cameras[0]->globs.count(), 0);
  delete h;
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved[1].pixels, 101);
  VhRDGlobArray assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.last().pixels, 101);
}

TEST_F(RawDataModel, CopiesOfSharedFramesAreDeepAndEqual) {
  std::unique_ptr<VhRDFrame> f(sharedFrame({3, -1, 2}));
  f->timecode = 77;
  f->cameras[0]->number = 9;  // a copy keeps the camera numbers as they are
  VhRDFrame copy(*f);
  EXPECT_TRUE(copy == *f);
  EXPECT_EQ(copy.cameras[0]->number, 9);
  EXPECT_EQ(copy.cameras[1], nullptr);
  EXPECT_EQ(copy.timecode.value(), 77);
  // The original's glob keeps the y that globAt gave index 1, which is -1.
  copy.cameras[2]->globs[1].y = 1000.0f;
  EXPECT_EQ(f->cameras[2]->globs[1].y, -1.0f);

  // Assigning to a frame with cameras assigns camera by camera, to an empty
  // frame it copies whole; both give the same frame.
  VhRDFrame filled = makeFrame(1, {{}, {{1, 2, 3}}, {}, {}});
  // The null slot is filled first, so f now has three cameras to assign. The target filled has
  // four and must lose its last one.
  f->cameras[1] = new VhRDCamera(2);
  filled = *f;
  VhRDFrame empty;
  empty = *f;
  EXPECT_TRUE(filled == *f);
  EXPECT_TRUE(empty == *f);
  EXPECT_EQ(filled.cameras.count(), 3);
  EXPECT_EQ(empty.cameras[0]->number, 9);

  // The toolkit's array and the camera's glob array convert both ways.
  VtDArray<VhRDGlob> plain = f->cameras[0]->globs;
  ASSERT_EQ(plain.count(), 3);
  EXPECT_EQ(plain[2].pixels, 102);
  VhRDCamera c;
  c.setGlobs(plain);
  EXPECT_TRUE(c == *f->cameras[0]);
}

}  // namespace
