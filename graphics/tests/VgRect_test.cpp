// Pixel rectangles: buffers through their callbacks, frame-buffer reads,
// drawing back at a position and depth, image files and XPM text.
#include "graphics/VgRect.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "graphics/VgGL.h"
#include "graphics/tests/GlTestSupport.h"
#include "media/VgImageFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// A pool that counts what it hands out and can be told to refuse.
struct Pool {
  int allocations = 0;
  int frees = 0;
  // Counts describe granted requests: a refusal returns from alloc before allocations and
  // lastCount are touched.
  size_t lastCount = 0;
  bool refuse = false;
  // A copy keeps the callbacks but not the user data: it lands here.
  static Pool& shared() {
    // Lives until the program ends, so its counts run on from test to test; compare differences,
    // not absolute values.
    static Pool pool;
    return pool;
  }
  // A null user pointer is a normal case here: a copied rectangle calls back without user data.
  static Pool* of(void* user) { return user ? static_cast<Pool*>(user) : &shared(); }
  static uint32_t* alloc(size_t count, void* user) {
    Pool* p = of(user);
    if (p->refuse) return nullptr;
    ++p->allocations;
    p->lastCount = count;
    return new uint32_t[count];
  }
  // The release must match new[] in alloc, hence delete[].
  static void free(uint32_t* buffer, void* user) {
    ++of(user)->frees;
    delete[] buffer;
  }
};

std::vector<uint32_t> pattern(int n) {
  std::vector<uint32_t> v(n);
  // The product's low byte is 0, so the OR just sets alpha to 255: i = 0 gives 0x010203FF, i = 1
  // gives 0x020406FF. The words differ from one another, so a misplaced pixel shows up.
  for (int i = 0; i < n; ++i) v[i] = 0x01020300u * uint32_t(i + 1) | 0xFFu;
  return v;
}

TEST(VgLRect, BuffersComeFromTheCallbacksAndAreReusedWhenTheCountMatches) {
  Pool pool;
  VgLRect target;
  target.setCallbacks(Pool::alloc, Pool::free, &pool);
  // Bounds are inclusive: 0 to 3 on both axes is 4 x 4, the 16 words checked next.
  ASSERT_TRUE(target.allocate(0, 0, 3, 3));
  EXPECT_EQ(pool.lastCount, 16u);
  std::vector<uint32_t> src = pattern(100);
  VgLRect big(src.data(), 0, 9, 0, 9);
  // The count goes from 16 to 100, so the old block is freed and a second one requested, both
  // through the target's own callbacks. Word 99 is 9 * 10 + 9, pixel (9, 9).
  target = big;
  EXPECT_EQ(pool.frees, 1);
  EXPECT_EQ(pool.allocations, 2);
  EXPECT_EQ(pool.lastCount, 100u);
  EXPECT_EQ(target.pixel(9, 9), src[99]);
  EXPECT_EQ(target.width(), 10);

  const int sharedBefore = Pool::shared().allocations, sharedFreesBefore = Pool::shared().frees;
  {
    // The inner scope matters: the copy's destructor has to return its block before the shared
    // free count is checked below.
    VgLRect copy(target);
    EXPECT_EQ(copy.allocator, &Pool::alloc);
    EXPECT_EQ(copy.userData, nullptr);
    EXPECT_EQ(Pool::shared().allocations, sharedBefore + 1);
    EXPECT_EQ(copy.pixel(3, 4), target.pixel(3, 4));
  }
  EXPECT_EQ(Pool::shared().frees, sharedFreesBefore + 1);
}

TEST(VagFramePage, PixelsFromOutsideAreNotFreedWithThePage) {
  // Static storage outlives the page, so the words can still be read after the delete.
  static uint32_t block[64];
  // It captures nothing, which lets it convert to the plain function pointer that setCallbacks
  // takes.
  auto carve = [](size_t count, void*) -> uint32_t* { return count <= 64 ? block : nullptr; };
  auto* page = new VagFramePage;
  EXPECT_EQ(page->frame, -1);
  page->setCallbacks(carve, VagFramePage::releasePixels, nullptr);
  ASSERT_TRUE(page->allocate(0, 0, 7, 7));
  EXPECT_EQ(page->pixels, block);
  page->setPixel(7, 7, 0xABCDEF01u);
  delete page;  // would be a bad free without the release function
  EXPECT_EQ(block[63], 0xABCDEF01u);
}

TEST(VgLRect, FailedAllocationLeavesTheTargetEmpty) {
  Pool pool;
  pool.refuse = true;
  std::vector<uint32_t> src = pattern(6);
  VgLRect source(src.data(), 0, 2, 0, 1);
  VgLRect target;
  target.setCallbacks(Pool::alloc, Pool::free, &pool);
  target = source;
  EXPECT_TRUE(target.isEmpty());
  // The bounds are taken over even though no buffer came, so x1 alone does not tell whether a
  // rectangle has pixels; ask isEmpty.
  EXPECT_EQ(target.x1, 2);

  VgLRect empty;
  // This rectangle lies over the vector's memory. The vector frees it, so the assignment below
  // must merely let go of it.
  VgLRect other(src.data(), 0, 2, 0, 1);
  other = empty;
  EXPECT_TRUE(other.isEmpty());
}

TEST(VgLRect, ReplaceValueTouchesOnlyTheSharedBlock) {
  std::vector<uint32_t> a(6, 7u), b = pattern(6);
  VgLRect wide(a.data(), 0, 2, 0, 1);  // 3 x 2
  VgLRect tall(b.data(), 0, 1, 0, 2);  // 2 x 3
  // The shared block is x 0 to 1, y 0 to 1. Column 2 of the wide one keeps its 7, and row 2 of the
  // tall one has no place to go.
  wide.replaceValue(tall, 7u);
  EXPECT_EQ(wide.pixel(0, 0), tall.pixel(0, 0));
  EXPECT_EQ(wide.pixel(1, 1), tall.pixel(1, 1));
  EXPECT_EQ(wide.pixel(2, 0), 7u);
  EXPECT_EQ(wide.pixel(2, 1), 7u);
}

TEST(VgLRect, EmptyRectangleGivesNoXpm) {
  // The handler is global; clearing it makes sure the message read below comes from this
  // conversion.
  VtGlobalExceptionHandler().clear();
  VgLRect empty;
  VtStr out;
  EXPECT_FALSE(empty.toXpm(out));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to convert image.");
  std::vector<uint32_t> src = pattern(4);
  VgLRect some(src.data(), 0, 1, 0, 1);
  ASSERT_TRUE(some.toXpm(out));
  EXPECT_NE(std::string(out.chars()).find("XPM"), std::string::npos);
}

TEST(VgLRect, Png32WriteAndReadGiveTheSameWords) {
  pvtest::TempDir dir;
  std::vector<uint32_t> src = pattern(12);
  // Word 5 is pixel (1, 1) in rows of 4. Its alpha of 0x80 shows that colour survives unscaled
  // beside partial alpha.
  src[5] = 0x80402010u;  // partly transparent
  VgLRect rect(src.data(), 0, 3, 0, 2);
  const VtStr path = VtStr((dir.path() + "/r.png").c_str());
  rect.writeImage(path, VG_IMAGE_PNG32, 100);
  VgLRect back;
  ASSERT_TRUE(back.readImage(path));
  ASSERT_EQ(back.width(), 4);
  ASSERT_EQ(back.height(), 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back.pixels[i], src[i]) << i;

  VgLRect missing;
  EXPECT_FALSE(missing.readImage(VtStr((dir.path() + "/none.png").c_str())));
  EXPECT_TRUE(missing.isEmpty());
  // A failed read leaves the bounds of a fresh rectangle as they were.
  EXPECT_EQ(missing.x1, 0);
}

TEST(VgPresetBuffer, ReadsIntoTheCallersBufferOrRefusesALargerPicture) {
  pvtest::TempDir dir;
  std::vector<uint32_t> src = pattern(12);
  VgLRect rect(src.data(), 0, 3, 0, 2);
  const VtStr path = VtStr((dir.path() + "/p.png").c_str());
  rect.writeImage(path, VG_IMAGE_PNG32, 100);
  std::vector<uint32_t> mine(12, 0);
  int w = 0, h = 0;
  // On success the result is the caller's own pointer, so there is nothing extra to free.
  EXPECT_EQ(VgReadImageInto(path, w, h, mine.data(), mine.size()), mine.data());
  EXPECT_EQ(mine[11], src[11]);
  // One word short of the 4 x 3 picture: the read gives null instead of writing past the end.
  std::vector<uint32_t> small(11, 0);
  EXPECT_EQ(VgReadImageInto(path, w, h, small.data(), small.size()), nullptr);
  VgPresetBuffer preset;
  preset.buffer = small.data();
  preset.pixels = small.size();
  EXPECT_EQ(VgPresetBufferAllocator(12, &preset), nullptr);
  // The capacity is inclusive: 11 pixels fit a buffer of 11, 12 do not.
  EXPECT_EQ(VgPresetBufferAllocator(11, &preset), small.data());
}

using VgLRectGL = pvtest::PBufferFixture;

TEST_F(VgLRectGL, ReadPixelsReusesTheBufferForTheSameCount) {
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  VgLRect rect;
  ASSERT_TRUE(rect.readPixels(0, 0, 3, 2));
  uint32_t* first = rect.pixels;
  EXPECT_EQ(rect.pixel(0, 0), 0x0000FFFFu);  // blue, opaque: bytes A B G R
  // 6 x 2 is 12 pixels, as 4 x 3 was, so the pointer stays the same although the shape changed.
  // The 5 x 5 read below needs 25.
  ASSERT_TRUE(rect.readPixels(0, 0, 5, 1));
  EXPECT_EQ(rect.pixels, first);
  ASSERT_TRUE(rect.readPixels(0, 0, 4, 4));
  EXPECT_EQ(rect.pixelCount(), 25u);
}

TEST_F(VgLRectGL, DrawPutsThePixelsBackWhereTheyWereRead) {
  // The half-pixel shift puts whole coordinates on pixel centres: with a viewport kWidth wide, x =
  // 10 lands at 10.5 in the window, clear of rounding at pixel edges.
  VgSetPixelProjection(-0.5f, kWidth - 0.5f, -0.5f, kHeight - 0.5f);
  VgLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear honours the scissor box, so this paints red into x 10 to 13, y 20 to 23 without any
  // drawing. The test must be off again before drawing, or the copy at (40, 40) would be clipped
  // away.
  glEnable(GL_SCISSOR_TEST);
  glScissor(10, 20, 4, 4);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  VgLRect rect;
  ASSERT_TRUE(rect.readPixels(10, 20, 13, 23));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  rect.draw();
  unsigned char in[4], out[4], moved[4];
  readRGBA(11, 21, in);
  // x = 15 lies past the block's last column, 13, so it must still be black.
  readRGBA(15, 21, out);
  EXPECT_TRUE(rgbNear(in, 255, 0, 0));
  EXPECT_TRUE(rgbNear(out, 0, 0, 0));
  rect.drawAt(40, 40);
  readRGBA(41, 41, moved);
  EXPECT_TRUE(rgbNear(moved, 255, 0, 0));
  EXPECT_FALSE(VgCheckGLErrors("draw"));
}

TEST_F(VgLRectGL, DrawPixelsDepthFollowsTheProjection) {
  // A frustum with near plane 1: a block at depth 1 lies at the front of the
  // depth range, one without depth just before the far plane.
  glEnable(GL_DEPTH_TEST);
  // Depth is written only while the depth test is on, and with GL_LESS the far block (about
  // 0.99995) would lose against the cleared 0.5. GL_ALWAYS lets both blocks through.
  glDepthFunc(GL_ALWAYS);
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  VgFrustum(-1, 1, -1, 1, 1, 100);
  VgMatrixMode(VG_MODELVIEW);
  VgLoadIdentity();
  // 0.5 is neither expected result, so a block that wrote no depth cannot pass by chance.
  glClearDepth(0.5);
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  std::vector<uint32_t> px(4, 0xFFFFFFFFu);
  VgDrawPixels(px.data(), 5, 5, 2, 2, 1.0f, 1.0f);
  // FLT_MAX stands for "no depth given".
  VgDrawPixels(px.data(), 20, 5, 2, 2, FLT_MAX, 1.0f);
  float front = -1, back = -1;
  // The bounds go x0, x1, y0, y1 here, unlike readPixels, which takes x0, y0, x1, y1.
  VgReadDepth(&front, 5, 5, 5, 5);
  VgReadDepth(&back, 20, 20, 5, 5);
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
  EXPECT_NEAR(front, 0.0f, 1e-3);                    // z = 1 in the pixel projection: the front
  EXPECT_NEAR(back, (-0.9999f * -1 + 1) / 2, 1e-3);  // ndc 0.9999
  // Drawing must leave the matrix state as it found it: a single projection entry, modelview
  // current.
  EXPECT_EQ(VgMatrixStackDepth(VG_PROJECTION), 1);
  EXPECT_EQ(VgCurrentMatrixMode(), VG_MODELVIEW);
}

}  // namespace
