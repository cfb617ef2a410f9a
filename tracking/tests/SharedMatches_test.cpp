#include "tracking/SharedMatches.h"

#include <gtest/gtest.h>

namespace {

// Matches of one frame: two on one blob are both refused, a third a blob
// away is not, and a match not kept neither is refused nor refuses others.
TEST(SharedMatches, RefusesBothMatchesOfOneBlobOnly) {
  const std::vector<ImagePoint> at = {{10, 10}, {12, 11}, {20, 10}, {20.5f, 10}};
  EXPECT_EQ(sharedMatches(at, {true, true, true, false}, 8), (std::vector<bool>{true, true, false, false}));
  // Nine pixels apart: two blobs side by side, each with its own marker.
  EXPECT_EQ(sharedMatches({{0, 0}, {9, 0}}, {true, true}, 8), (std::vector<bool>{false, false}));
  EXPECT_TRUE(sharedMatches({}, {}, 8).empty());
}

TEST(SharedMatches, BlobRadiusFromItsArea) {
  EXPECT_NEAR(blobRadius(50), 3.99f, 0.01f);
  EXPECT_EQ(blobRadius(1), 1.0f);
  EXPECT_EQ(blobRadius(-3), 1.0f);
}

// Two markers' blobs that met are larger than a lone marker's by more than
// a lone blob's spread of sizes; without a typical glob nothing is merged.
TEST(SharedMatches, AMergedBlobIsFarLargerThanTheTypicalGlob) {
  EXPECT_TRUE(mergedBlob(90, 50));
  EXPECT_FALSE(mergedBlob(70, 50));
  EXPECT_FALSE(mergedBlob(90, 0));
}

// A marker hidden in the next frame beside a neighbour that no label
// follows: the glob nearest its prediction continues the neighbour's.
TEST(SharedMatches, AGlobContinuesTheGlobNearestItBeforeTheStep) {
  const std::vector<ImagePoint> before = {{10, 10}, {15, 10}};
  EXPECT_TRUE(continuesFrom(before, 0, {2, 0}, {12, 10}));
  EXPECT_FALSE(continuesFrom(before, 0, {0, 0}, {14, 10}));
  // The neighbour's glob moved along by the marker's own step lies nearer.
  EXPECT_FALSE(continuesFrom(before, 0, {3, 0}, {17, 10}));
  // A second glob on its own spot, as a placed glob beside a found one.
  EXPECT_TRUE(continuesFrom({{10, 10}, {10.2f, 10}, {15, 10}}, 0, {2, 0}, {12, 10}));
  // Without its own glob before, nothing tells against it.
  EXPECT_TRUE(continuesFrom(before, -1, {0, 0}, {14, 10}));
}

// Two markers passing each other: the match that went over to the other's
// prediction is refused, the other's own is not; a match not kept neither.
TEST(SharedMatches, AMatchNearerAnotherPredictionWentOver) {
  const std::vector<ImagePoint> predicted = {{10, 10}, {20, 10}, {40, 10}};
  EXPECT_EQ(nearerPredictions({{18, 10}, {20, 11}, {39, 10}}, predicted, {true, true, true}),
            (std::vector<int>{1, -1, -1}));
  EXPECT_EQ(nearerPredictions({{18, 10}, {11, 10}, {39, 10}}, predicted, {false, true, true}),
            (std::vector<int>{-1, 0, -1}));
}

// Claims on the globs nearest each marker's prediction.
TEST(SharedMatches, AClaimStandsAloneOrClearlyNearest) {
  struct Case {
    const char* what;
    std::vector<int> glob;
    std::vector<float> distance;
    std::vector<bool> stands;
  } cases[] = {
      {"different globs", {0, 1, 2}, {3, 4, 5}, {true, true, true}},
      // A hidden marker's claim on its neighbour's glob, the neighbour
      // itself on it: the neighbour keeps it, whichever comes first.
      {"the nearer keeps it", {4, 4}, {6, 1}, {false, true}},
      {"in either order", {4, 4}, {1, 6}, {true, false}},
      // Two markers whose blobs met: the glob's centre is neither's.
      {"neither clearly nearer", {4, 4}, {2, 3}, {false, false}},
      {"three on one", {4, 4, 4}, {1, 3, 1.5f}, {false, false, false}},
      {"no glob claimed", {-1, 4}, {0, 2}, {false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(uncontestedClaims(c.glob, c.distance), c.stands) << c.what;
}

}  // namespace
