// The key-frame array steps: ascending without repeats through every edit.
#include "windows/KeyFrameArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends in the order given and neither sorts nor drops repeats, so a test that skips
// KeyFramesNormalize has to pass values that already ascend.
VtDArray<int> arrayOf(std::vector<int> v) {
  VtDArray<int> a;
  for (int x : v) a.append(x);
  return a;
}

std::vector<int> vectorOf(const VtDArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

}  // namespace

TEST(KeyFrameArray, NormalizeSortsAndDropsRepeats) {
  struct Case {
    std::vector<int> in, out;
  } cases[] = {
      {{20, 10, 10}, {10, 20}}, {{}, {}}, {{5}, {5}}, {{3, 3, 3}, {3}}, {{9, 1, 5, 1, 9}, {1, 5, 9}}};
  for (const Case& c : cases) {
    VtDArray<int> a = arrayOf(c.in);
    KeyFramesNormalize(a);
    EXPECT_EQ(vectorOf(a), c.out);
  }
}

TEST(KeyFrameArray, InsertKeepsOrderAndRefusesRepeats) {
  VtDArray<int> a = arrayOf({10, 20});
  // The result is the index where the value landed: 15 goes between 10 and 20, hence 1. A value
  // already present gives -1 and leaves the array as it was.
  EXPECT_EQ(KeyFramesInsert(a, 15), 1);
  EXPECT_EQ(vectorOf(a), (std::vector<int>{10, 15, 20}));
  EXPECT_EQ(KeyFramesInsert(a, 15), -1);
  EXPECT_EQ(KeyFramesInsert(a, 10), -1);
  EXPECT_EQ(KeyFramesInsert(a, 25), 3);
  EXPECT_EQ(KeyFramesInsert(a, 1), 0);
  EXPECT_EQ(vectorOf(a), (std::vector<int>{1, 10, 15, 20, 25}));
  VtDArray<int> empty;
  EXPECT_EQ(KeyFramesLowerBound(empty, 7), 0);
  EXPECT_EQ(KeyFramesInsert(empty, 7), 0);
  EXPECT_EQ(vectorOf(empty), std::vector<int>{7});
}

TEST(KeyFrameArray, RemoveByValueReleasesAnEmptiedArray) {
  VtDArray<int> a = arrayOf({10, 15, 20});
  EXPECT_TRUE(KeyFramesRemove(a, 10));
  EXPECT_FALSE(KeyFramesRemove(a, 10));
  EXPECT_TRUE(KeyFramesRemove(a, 20));
  EXPECT_EQ(vectorOf(a), std::vector<int>{15});
  EXPECT_TRUE(KeyFramesRemove(a, 15));
  EXPECT_EQ(a.count(), 0);
  // A count of zero is not enough here: items() must be null too, so removing the last value gives
  // up the storage. A further remove on the empty array just returns false.
  EXPECT_EQ(a.items(), nullptr);
  EXPECT_FALSE(KeyFramesRemove(a, 15));
}
