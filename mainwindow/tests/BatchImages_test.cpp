// The display-free decisions of the batch image commands: output and
// export names, colour picks, neighbourhoods and painted runs.
#include "mainwindow/images/BatchImages.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "mainwindow/images/GlobFinding.h"

namespace {

// Only the last extension is replaced, so the frame number in 12.1.jpeg survives. The processed
// image goes beside its source, the linear one into the current directory.
TEST(BatchImages, OutputNames) {
  struct Case {
    const char* image;
    const char* processed;
    const char* linear;
  } cases[] = {
      {"/data/take/12.1.jpeg", "/data/take/processed_12.1.jpg", "./linear_12.1.rgb"},
      {"/data/seq/shot.7.rgb", "/data/seq/processed_shot.7.jpg", "./linear_shot.7.rgb"},
      {"frame", "processed_frame.jpg", "./linear_frame.rgb"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(batchProcessedPath(c.image).chars(), c.processed);
    EXPECT_STREQ(batchLinearPath(c.image).chars(), c.linear);
  }
  EXPECT_TRUE(batchProcessedPath(VtStr()).isNull());
  EXPECT_STREQ(batchCompositeName(3).chars(), "comp.3.rgb");
}

// The raw data's folder wins over the image folder, and the capture folder under the given
// directory is the fallback. The last row passes a take, yet its name carries no take prefix.
TEST(BatchImages, ExportProposals) {
  struct Case {
    const char *raw, *imageDir, *take, *ext, *folder, *name;
  } cases[] = {
      {nullptr, nullptr, "run1", "jpeg", "/d/capture", "run1.12.3.jpeg"},
      {nullptr, "/shots", nullptr, "rgb", "/shots", "12.3.rgb"},
      {nullptr, nullptr, nullptr, "rgb", "/d/capture", "12.3.rgb"},
      // Never the raw-data file's own name, which accepting would overwrite.
      {"/raw/take.rd", "/shots", "run1", "jpeg", "/raw", "12.3.jpeg"},
  };
  for (const Case& c : cases) {
    VtStr folder, name;
    exportImageProposal(c.raw ? VtStr(c.raw) : VtStr(), c.imageDir ? VtStr(c.imageDir) : VtStr(), "/d",
                        c.take ? VtStr(c.take) : VtStr(), 12, 3, c.ext, folder, name);
    EXPECT_STREQ(folder.chars(), c.folder);
    EXPECT_STREQ(name.chars(), c.name);
  }
}

TEST(BatchImages, ColourPicksAndNeighbourhoods) {
  ColorData colors;
  colors.backgroundColors = VtDArray<unsigned long>{0x101010FFul, 0xFF0000FFul, 0xFF0000FFul};
  // A pick moves one listing at a time: of the two reds in the background, one is left.
  pickColorInto(colors, 4, 0xFF0000FFul);
  ASSERT_EQ(colors.backgroundColors.count(), 2);
  EXPECT_EQ(colors.backgroundColors[0], 0x101010FFul);
  EXPECT_EQ(colors.backgroundColors[1], 0xFF0000FFul);
  ASSERT_EQ(colors.markerColors.count(), 1);
  EXPECT_EQ(colors.markerColors[0], 0xFF0000FFul);
  pickColorInto(colors, 4, 0xFF0000FFul);  // twice is listed twice
  EXPECT_EQ(colors.markerColors.count(), 2);
  // Picking with 5 goes the other way, taking one of the two marker listings and appending the
  // colour to the background.
  pickColorInto(colors, 5, 0xFF0000FFul);
  EXPECT_EQ(colors.markerColors.count(), 1);
  EXPECT_EQ(colors.backgroundColors.last(), 0xFF0000FFul);

  // After the pick red counts as a marker colour.
  IntensityLUT lut;
  // The background is given as grey alone, because the picks above have put red back into the
  // colours' own background list.
  lut.build(colors.markerColors, VtDArray<unsigned long>{0x101010FFul});
  EXPECT_GT(lut.at(32, 0, 0), 250);

  // Pixels print as six hex digits without their lowest byte. Around the corner 0, 0, neighbours
  // outside the image print as zeros.
  const uint32_t image[4] = {0x112233FFu, 0x445566FFu, 0x778899FFu, 0xAABBCCFFu};
  EXPECT_STREQ(neighbourhoodText(image, 2, 2, 0, 0).chars(),
               "000000 000000 000000\n000000 112233 445566\n000000 778899 aabbcc\n");

  uint32_t pixels[6] = {0, 0, 0, 0, 0, 0};
  const GlobRun runs[] = {{0, 1, 5}, {1, 0, 1}, {-1, 0, 0}};
  // The first run reaches past the width of 3 and must be cut there: spilling into the next row
  // would paint pixel 4. The count of 2 keeps the third run, with its row of -1, out of this call.
  paintRuns(pixels, 3, 2, runs, 2, 0xFFFF00FFu);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], 0xFFFF00FFu);
  EXPECT_EQ(pixels[2], 0xFFFF00FFu);
  EXPECT_EQ(pixels[3], 0xFFFF00FFu);
  EXPECT_EQ(pixels[4], 0u);
}

}  // namespace
