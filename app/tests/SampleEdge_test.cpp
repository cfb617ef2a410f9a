// The generator and the picture's edge: blobs that the edge cuts are
// counted and told, and a size at which most blobs leave is refused.
#include <gtest/gtest.h>

#include <string>

#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

SampleSettings take(int cameras, int frames, int width, int height) {
  SampleSettings s;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  return s;
}

TEST(SampleEdge, ABlobIsCutWhenThePictureShowsOnlyPartOfIt) {
  const SampleScene scene(take(1, 1, 320, 240));
  // A blob reaches 4 pixels from its centre.
  const struct {
    float x, y;
    bool cut;
  } cases[] = {
      {160, 120, false}, {4, 120, false},  {3.5f, 120, true}, {-3.5f, 120, true},
      {-4, 120, false},  {160, 237, true}, {317, 2, true},    {160, 236, false},
  };
  for (const auto& c : cases) EXPECT_EQ(scene.cutByEdge(c.x, c.y), c.cut) << c.x << ", " << c.y;
}

// Sixteen cameras at 240 x 180: the feet's blobs touch the bottom edge of a
// few cameras, and the report says how often.
TEST(SampleEdge, TheLayoutCountsAndTellsTheCutBlobs) {
  const SampleLayout layout = SampleScene(take(16, 60, 240, 180)).layout();
  EXPECT_EQ(layout.blobs, 16 * 60 * 12);
  EXPECT_EQ(layout.blobsOutside, 0);
  EXPECT_GT(layout.blobsCut, 0);
  const std::string cut = std::to_string(layout.blobsCut) + " of " + std::to_string(layout.blobs) +
                          " blobs are cut by the picture's edge.\n";
  EXPECT_NE(layout.report().find(cut), std::string::npos) << layout.report();
  EXPECT_EQ(SampleScene(take(4, 60, 320, 240)).layout().blobsCut, 0);
}

TEST(SampleEdge, SizesAtWhichMostBlobsLeaveThePictureAreRefused) {
  for (const SampleSettings& s : {take(16, 2, 16, 4096), take(4, 2, 16, 4096)}) {
    pvtest::TempDir dir;
    const std::string folder = dir.file("made");
    SampleLayout layout;
    EXPECT_FALSE(writeSampleProject(folder.c_str(), s, &layout));
    EXPECT_GT(2 * layout.blobsOutside, layout.blobs);
    const VtExceptionHandler::Entry* newest = VtGlobalExceptionHandler().newestEntry();
    ASSERT_TRUE(newest);
    const std::string text = newest->message().chars();
    EXPECT_NE(text.find("blobs leave the picture; most blobs must stay inside."), std::string::npos) << text;
    EXPECT_TRUE(pvtest::TempDir::read(folder + "/sample.pvp").empty());
  }
}

}  // namespace
