// The controller's frame images, headless: which source a frame names, the
// image lists, the transforms of the background image and the image-set
// import.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/FakeMainWindow.h"
#include "media/VgImageFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Drives the controller's image code through a fake main window that records each loader call and
// its last arguments and hands back results the test sets beforehand. The message chain is global
// to the process, so it is cleared on both sides of a test; a leftover message would otherwise
// fail the next one.
class FrameImages : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // Also makes the new set current, since _setBackgroundImage is given no set and the tests look
  // for its result in this one.
  CameraSet* add(CameraSetKind kind) {
    CameraSet* s = c._createCameraSet(kind, "set");
    c.cameraSets.current = s;
    return s;
  }
  // An image of w x h words whose value is its index.
  static uint32_t* numbered(int w, int h) {
    uint32_t* p = new uint32_t[size_t(w) * size_t(h)];
    // The index sits above a full low byte, so word 9 is 0x000009FF and a misplaced pixel can be
    // told by its value.
    for (int i = 0; i < w * h; ++i) p[i] = uint32_t(i) << 8 | 0xFF;
    return p;
  }
  // Writes a plain grey SGI image whatever the extension says, which will do where only the name
  // is looked up. Call it while the message chain is empty, because any earlier message trips the
  // check. That ASSERT leaves only this helper; the test itself goes on.
  void writeImage(const std::string& path, int w, int h) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0x808080FF);
    VgWriteImage(path.c_str(), w, h, 90, pixels.data(), VG_IMAGE_SGI);
    ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages());
  }

  pvtest::FakeMainWindow c;
  pvtest::TempDir dir;
};

TEST_F(FrameImages, FrameZeroInstallsAnEmptyImage) {
  CameraSet* s = add(kCameraSetTake);
  s->imageWidth = 640;
  s->imageHeight = 480;
  EXPECT_EQ(c._loadFrameImage(0, false, s, 0), 0);
  EXPECT_EQ(s->image, nullptr);
  // Zero although the set is 640 wide: frame 0 gets a truly empty image, unlike a missing frame,
  // whose placeholder takes the set's size.
  EXPECT_EQ(s->imageBufferWidth, 0);
  EXPECT_EQ(c.callCount("loadChannelImage"), 0);
}

TEST_F(FrameImages, DeinterlacedFramesShareTheirSourceFrame) {
  CameraSet* s = add(kCameraSetTake);
  s->channelNames.append(VtStr("cam1"));
  s->deinterlace = true;
  s->fieldDominance = 1;
  c.loadChannelImageResult = true;
  // Two shown frames come from one source frame: 1 and 2 both load index 0, with field modes 2 and
  // 3. Dominance 2 swaps the order, so frame 1 then gets mode 3.
  EXPECT_EQ(c._loadFrameImage(1, false, s, 0), 1);
  EXPECT_EQ(c.lastChannel, "cam1");
  EXPECT_EQ(c.lastFrameIndex, 0);
  EXPECT_EQ(c.lastTransform.fieldMode, 2);
  c._loadFrameImage(2, false, s, 0);
  EXPECT_EQ(c.lastFrameIndex, 0);
  EXPECT_EQ(c.lastTransform.fieldMode, 3);
  s->fieldDominance = 2;
  c._loadFrameImage(1, false, s, 0);
  EXPECT_EQ(c.lastTransform.fieldMode, 3);
}

TEST_F(FrameImages, DeinterlacedSetWithAnOffsetLoadsASourceFrameForEveryFrameOfItsRange) {
  CameraSet* s = add(kCameraSetTake);
  s->channelNames.append(VtStr("cam1"));
  s->take.firstFrame = 1;
  s->take.lastFrame = 5;
  s->deinterlace = true;
  s->imageFrameOffset = 2;
  const auto range = s->frameRange();
  // Five source frames give ten fields, 1 to 10, and the offset of 2 moves them to 3 to 12. The
  // offset has to come off before halving: frame 3 is field 1 of source frame 1, whereas halving
  // first would give 2 - 2 = 0, outside the take.
  EXPECT_EQ(range, std::make_pair(3, 12));
  c.loadChannelImageResult = true;
  for (int f = range.first; f <= range.second; ++f) {
    c._loadFrameImage(f, false, s, 0);
    EXPECT_GE(c.lastFrameIndex + 1, 1) << f;
    EXPECT_LE(c.lastFrameIndex + 1, 5) << f;
  }
}

TEST_F(FrameImages, TransformsRotateBeforeTheyScale) {
  CameraSet* s = add(kCameraSetImageSequence);
  FrameImageTransform t;
  t.rotation = 1;
  t.scaleLevel = 1;
  c._setBackgroundImage(numbered(640, 480), 640, 480, 1, true, t, true);
  // The quarter turn makes 640 x 480 into 480 x 640, and scale level 1 halves that to 240 x 320.
  // Level -1 below doubles instead.
  EXPECT_EQ(s->imageBufferWidth, 240);
  EXPECT_EQ(s->imageBufferHeight, 320);
  EXPECT_TRUE(s->ownsImage);
  EXPECT_EQ(c.imageKind, 1);
  FrameImageTransform up;
  up.scaleLevel = -1;
  c._setBackgroundImage(numbered(320, 240), 320, 240, 1, true, up, true);
  EXPECT_EQ(s->imageBufferWidth, 640);
  EXPECT_EQ(s->imageBufferHeight, 480);
  // Without pixels only the size changes.
  c._setBackgroundImage(nullptr, 640, 480, 0, false, t, true);
  EXPECT_EQ(s->imageBufferWidth, 240);
  EXPECT_EQ(s->imageBufferHeight, 320);
  EXPECT_EQ(c.imageKind, 0);
}

TEST_F(FrameImages, FieldModeTwoKeepsTheOddRowsAndAveragesTheOthers) {
  CameraSet* s = add(kCameraSetImageSequence);
  // One column of four rows, grey 10, 20, 30, 40 from the bottom.
  uint32_t* p = new uint32_t[4];
  // The multiplication copies the grey into the three colour bytes and the addition fills the
  // lowest one: 10 becomes 0x0A0A0AFF. Reading the top byte back is therefore enough.
  for (int r = 0; r < 4; ++r) p[r] = uint32_t(10 * (r + 1)) * 0x01010100u + 0xFF;
  FrameImageTransform t;
  t.fieldMode = 2;
  c._setBackgroundImage(p, 1, 4, 2, true, t, true);
  ASSERT_NE(s->image, nullptr);
  auto grey = [&](int r) { return int(s->image[r] >> 24); };
  EXPECT_EQ(grey(0), 20);  // from its one neighbour
  EXPECT_EQ(grey(1), 20);
  EXPECT_EQ(grey(2), 30);  // mean of 20 and 40
  EXPECT_EQ(grey(3), 40);
}

TEST_F(FrameImages, AnImageTooLargeToBelieveGivesThePlaceholder) {
  CameraSet* s = add(kCameraSetImageSequence);
  // 2^40 pixels would need 4 TiB, and the product wraps to 0 in 32 bits, so a size test made in
  // int arithmetic would let it through. Kind 1 is asked for, but the placeholder reports kind 0.
  c._setBackgroundImage(nullptr, 1 << 20, 1 << 20, 1, false, FrameImageTransform(), true);
  EXPECT_EQ(s->image, nullptr);
  EXPECT_EQ(c.imageKind, 0);
}

TEST_F(FrameImages, InstallingAnImageDropsTheMatchStateAndTheToggle) {
  CameraSet* s = add(kCameraSetImageSequence);
  // Match buffer and run count are filled by hand to stand for state left from an earlier image,
  // which must not outlive it.
  c.matchBuffer = static_cast<uint8_t*>(malloc(16));
  c.globRunCount = 3;
  c._setBackgroundImage(numbered(4, 4), 4, 4, 1, true, FrameImageTransform(), true);
  EXPECT_EQ(c.matchBuffer, nullptr);
  EXPECT_EQ(c.globRunCount, 0);
  EXPECT_EQ(c.callCount("setMatchModeToggle"), 1);
  EXPECT_EQ(c.callCount("applyImageAdjustments"), 1);
  EXPECT_TRUE(c._hasBackgroundImage());
  (void)s;
}

TEST_F(FrameImages, ImageSequenceFilesByFrameNumber) {
  writeImage(dir.file("shot.7.rgb"), 8, 6);
  writeImage(dir.file("shot.12.rgb"), 8, 6);
  CameraSet* s = add(kCameraSetImageSequence);
  s->imageDir = dir.path().c_str();
  s->imagePattern = "shot.#.rgb";
  c._buildImageList(s);
  // Ordered by number, not by name: as text, shot.12 would come before shot.7.
  ASSERT_EQ(s->imageFrames.count(), 2);
  EXPECT_EQ(s->imageFrames[0], 7);
  EXPECT_EQ(s->imageFrames[1], 12);
  EXPECT_EQ(s->imageWidth, 8);
  EXPECT_EQ(s->imageHeight, 6);
  EXPECT_EQ(std::string(c._frameImagePath(12, s, 0).chars()), dir.file("shot.12.rgb"));
  c.loadImageFileResult = 1;
  EXPECT_EQ(c._loadFrameImage(7, false, s, 0), 1);
  EXPECT_EQ(c.lastImagePath, dir.file("shot.7.rgb"));
  testing::internal::CaptureStderr();
  // Frame 9 lies between the listed 7 and 12, and neither neighbour is used in its place.
  EXPECT_EQ(c._loadFrameImage(9, false, s, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No image for frame 9\n");
  EXPECT_EQ(s->imageBufferWidth, 8);  // the placeholder has the set's size
  EXPECT_EQ(s->image, nullptr);
}

TEST_F(FrameImages, APatternWithoutHashNamesOneFileForFrameOne) {
  writeImage(dir.file("still.rgb"), 4, 4);
  CameraSet* s = add(kCameraSetImageSequence);
  s->imageDir = dir.path().c_str();
  s->imagePattern = "still.rgb";
  c._buildImageList(s);
  EXPECT_EQ(std::string(c._frameImagePath(1, s, 0).chars()), dir.file("still.rgb"));
  EXPECT_TRUE(c._frameImagePath(2, s, 0).isNull());
}

TEST_F(FrameImages, RawDataImagesAreNamedByFrameAndCamera) {
  writeImage(dir.file("5.1.jpeg"), 4, 4);
  CameraSet* s = add(kCameraSetRawData);
  EXPECT_EQ(s->kind, kCameraSetRawData);
  testing::internal::CaptureStderr();
  // Asked before the directory is set, to show that this case gives a null path and a printed
  // line.
  EXPECT_TRUE(c._frameImagePath(5, s, 0).isNull());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No image directory set in project.\n");
  s->imageDir = dir.path().c_str();
  EXPECT_EQ(std::string(c._frameImagePath(5, s, 0).chars()), dir.file("5.1.jpeg"));
  // Camera indices count from 0 but file names from 1, so index 0 finds 5.1.jpeg while index 1
  // finds nothing here.
  EXPECT_TRUE(c._frameImagePath(5, s, 1).isNull());
}

TEST_F(FrameImages, ImageSizeIsJudgedByItsOwnMessagesOnly) {
  writeImage(dir.file("a.rgb"), 12, 10);
  CameraSet* s = add(kCameraSetImageSequence);
  // Put on the chain after writeImage, which needs it empty. The size must still be read as 12 x
  // 10, so the mere presence of a message cannot count as failure.
  VtReportError("Something else went wrong earlier.");
  c._setImageSizeFromFile(s, dir.file("a.rgb").c_str());
  EXPECT_EQ(s->imageWidth, 12);
  EXPECT_EQ(s->imageHeight, 10);
  testing::internal::CaptureStderr();
  c._setImageSizeFromFile(s, dir.file("missing.rgb").c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  // A failed read falls back to 640 x 480 and does not keep the 12 x 10 of the previous file.
  EXPECT_EQ(s->imageWidth, 640);
  EXPECT_EQ(s->imageHeight, 480);
}

TEST_F(FrameImages, ImportImageSet) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  writeImage(dir.file("1.rgb"), 8, 6);
  writeImage(dir.file("2.rgb"), 8, 6);
  testing::internal::CaptureStderr();
  // Given only a folder, the import works out the pattern itself: 1.rgb and 2.rgb yield #.rgb.
  c._importImageSet(dir.path().c_str(), -1, -1, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "image dir = " + dir.path() + ", pattern=#.rgb\n");
  CameraSet* s = c.cameraSets.sets.last();
  EXPECT_EQ(s->kind, kCameraSetImageSequence);
  EXPECT_EQ(s->imageFrames.count(), 2);
  EXPECT_EQ(s->currentFrame, 1);
  EXPECT_EQ(s->imageWidth, 8);

  testing::internal::CaptureStderr();
  const std::string missing = dir.file("none.#.rgb");
  EXPECT_FALSE(c._importImageSet(missing.c_str(), -1, -1, false));
  testing::internal::GetCapturedStderr();
  // The set stays, with the reason as a warning for its caller to show.
  EXPECT_EQ(pvtest::newestMessage(), "No frames found matching " + missing);
  EXPECT_TRUE(VtGlobalExceptionHandler().newestEntry()->isWarning());
  EXPECT_EQ(c.cameraSets.sets.count(), 2);
  EXPECT_EQ(c.cameraSets.sets.last()->imageWidth, 640);
  EXPECT_EQ(c.cameraSets.sets.last()->imageHeight, 480);
}

TEST_F(FrameImages, TemporaryLoadsLeaveTheFrameImageUnshown) {
  CameraSet* s = add(kCameraSetBlank);
  EXPECT_EQ(c._loadFrameImage(3, true, s, 0), 0);
  EXPECT_FALSE(c.frameImageShown);
  c._loadFrameImage(3, false, s, 0);
  // A blank set has no picture to load, yet an ordinary load still marks the frame image as shown;
  // only the temporary flag prevents it.
  EXPECT_TRUE(c.frameImageShown);
  CameraSet* blank = c._addBlankCameraSet();
  EXPECT_EQ(blank->kind, kCameraSetBlank);
  EXPECT_EQ(blank->currentFrame, 1);
  EXPECT_EQ(blank->imageWidth, 640);
}

TEST_F(FrameImages, PixelOperationsStayInsideTheImage) {
  CameraSet* s = add(kCameraSetImageSequence);
  uint32_t* borrowed = numbered(4, 3);
  // Passed as borrowed, so the first write has to copy the buffer before changing it, and the
  // caller's word 9 stays as it was.
  c._setBackgroundImage(borrowed, 4, 3, 1, false, FrameImageTransform(), false);
  c.setBackgroundPixel(1, 0, 255, 0, 0);  // top row = buffer row 2
  ASSERT_TRUE(s->ownsImage);              // a private copy was made
  EXPECT_EQ(s->image[1 + 2 * 4], 0xFF0000FFu);
  EXPECT_EQ(borrowed[1 + 2 * 4], uint32_t(9) << 8 | 0xFF);
  // Just past the right, top and bottom edges. Unchecked, the first two would both land on word 12
  // of a 12-word image and the third on row -1.
  c.setBackgroundPixel(4, 0, 1, 2, 3);
  c.setBackgroundPixel(0, -1, 1, 2, 3);
  c.setBackgroundPixel(0, 3, 1, 2, 3);
  uint32_t block[4];
  // A 2 x 2 block from column 3, row 2, where rows are buffer rows from the bottom, unlike
  // setBackgroundPixel's. Only its first word lies inside the 4 x 3 image; column 4 and row 3 are
  // outside and read as 0.
  c.copyBackgroundBlock(2, 2, block, 3, 2);
  EXPECT_EQ(block[0], s->image[3 + 2 * 4]);
  EXPECT_EQ(block[1], 0u);
  EXPECT_EQ(block[2], 0u);
  uint32_t sample[1];
  c.sampleBackgroundImage(1, 1, sample, 0.0f, 0.0f);
  EXPECT_EQ(sample[0], s->image[0]);
  // The set never owned this buffer and has used its own copy since the first pixel write, so the
  // test frees it.
  delete[] borrowed;
}

}  // namespace
