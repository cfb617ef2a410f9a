// Texture images, the texture classes and the texture cache with its frame
// sequences: packed rows, size limits, uploads and bindings in a pbuffer,
// cache keys, and numbered sequences.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/VgGL.h"
#include "animation/VgTexture.h"
#include "animation/VgTextureImage.h"
#include "animation/VgTextureKey.h"
#include "graphics/tests/GlTestSupport.h"
#include "media/VgImageFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Pixel words 0xRRGGBBAA, rows bottom-up.
std::string writePng(const std::string& path, int w, int h, uint32_t colour, bool withAlpha = false) {
  // Widening before the multiplication keeps the product out of int range. Without withAlpha the
  // file is 24-bit and the low byte of colour is not stored.
  std::vector<uint32_t> px(size_t(w) * h, colour);
  VgWriteImage(VtStr(path.c_str()), w, h, 100, px.data(), withAlpha ? VG_IMAGE_PNG32 : VG_IMAGE_PNG24);
  return path;
}

std::string writeGreyPng(const std::string& path, int w, int h, uint16_t grey) {
  // Samples are 16-bit but stored as 8-bit, so callers pass value * 257: 100 * 257 is 0x6464,
  // which comes back as 100.
  std::vector<uint16_t> g(size_t(w) * h, grey);
  VgWriteGreyPNG(VtStr(path.c_str()), w, h, g.data(), 8);
  return path;
}

// A PNG of only a header: ImageMagick pings its size, but it holds no
// picture to decode.
uint32_t crc32(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is mixed
    // in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
void put32(std::vector<unsigned char>& v, uint32_t x) {
  // Most significant byte first, as PNG wants it: 0x12345678 is pushed as 12 34 56 78. The shift
  // count is signed so that the loop can end below 0.
  for (int s = 24; s >= 0; s -= 8) v.push_back((x >> s) & 0xff);
}
std::string writePngHeaderOnly(const std::string& path, uint32_t w, uint32_t h) {
  std::vector<unsigned char> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Type and data are gathered apart from the file because a PNG chunk's CRC covers these two but
  // not the length in front of them.
  std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
  put32(chunk, w);
  put32(chunk, h);
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
  // The length counts the data alone, 4 + 4 + 5 = 13 bytes, without the four letters of the type.
  put32(f, 13);
  f.insert(f.end(), chunk.begin(), chunk.end());
  put32(f, crc32(chunk.data(), chunk.size()));
  const unsigned char iend[] = {'I', 'E', 'N', 'D'};
  put32(f, 0);
  f.insert(f.end(), iend, iend + 4);
  put32(f, crc32(iend, 4));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(f.data(), 1, f.size(), out);
  // Closing flushes the bytes; a reader opening the path earlier could find a short file.
  std::fclose(out);
  return path;
}

class VgTextureImageTest : public ::testing::Test {
 protected:
  // The error handler is shared by the whole process, so an error left by an earlier test would
  // spoil the hasError checks.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  pvtest::TempDir dir;
  std::string at(const char* name) { return dir.path() + "/" + name; }
};

TEST_F(VgTextureImageTest, ComponentsRowsAndOrder) {
  int w, h, c;
  const std::string grey = writeGreyPng(at("g.png"), 5, 2, 100 * 257);
  unsigned char* p = VgReadTexturePixels(VtStr(grey.c_str()), w, h, c, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(c, 1);
  // Rows are padded to a multiple of 4 bytes, GL's default unpack alignment: 5 grey bytes become
  // 8, and 5 RGB pixels, 15 bytes, become 16. Index by row bytes, not by width * components.
  EXPECT_EQ(VgTextureRowBytes(5, 1), 8);
  EXPECT_EQ(p[4], 100);  // the fifth pixel's grey in a row of 8 bytes
  EXPECT_EQ(p[8 + 4], 100);  // second row starts at byte 8
  VgFreeTextureImage(p);
  // The grey file has no alpha, so this reader adds a second component, filled with 255. The
  // earlier block had to be freed first, since p is reused.
  p = VgReadTexturePixelsWithAlpha(VtStr(grey.c_str()), w, h, c, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(c, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(VgImageAlphaAt(p, w, h, c, x, y), 255);
  VgFreeTextureImage(p);

  // Red bottom row, blue top row (pixel buffers are bottom-up).
  std::vector<uint32_t> px(10);
  for (int x = 0; x < 5; ++x) {
    px[x] = 0xFF0000FFu;
    px[5 + x] = 0x0000FFFFu;
  }
  VgWriteImage(VtStr(at("rgb.png").c_str()), 5, 2, 100, px.data(), VG_IMAGE_PNG24);
  p = VgReadTexturePixels(VtStr(at("rgb.png").c_str()), w, h, c, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(VgTextureRowBytes(5, 3), 16);
  EXPECT_EQ(p[0], 255);        // bottom row first: red
  EXPECT_EQ(p[16 + 2], 255);   // then the top row: blue
  EXPECT_EQ(p[12], 255);       // fifth pixel of the row at byte 12
  EXPECT_FALSE(VgImageHasTransparency(p, w, h, c));
  VgFreeTextureImage(p);
  // The last argument turns the row order round: the top row now comes first in memory.
  p = VgReadTexturePixels(VtStr(at("rgb.png").c_str()), w, h, c, true);
  EXPECT_EQ(p[2], 255);  // top-down: blue first
  VgFreeTextureImage(p);
}

TEST_F(VgTextureImageTest, GreyReadResizesToTheTarget) {
  const std::string colour = writePng(at("c.png"), 100, 100, 0x804020FFu);
  int w, h, c;
  // The size asked for wins over the picture's shape: 100 x 100 becomes 64 x 32, and w and h
  // report the new size.
  unsigned char* p = VgReadTextureGray(VtStr(colour.c_str()), w, h, c, false, 64, 32);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(c, 1);
  VgFreeTextureImage(p);
  const std::string withAlpha = writePng(at("ca.png"), 100, 100, 0x80402080u, true);
  // Alpha in the file is kept beside the grey, which makes two components even when resizing.
  p = VgReadTextureGray(VtStr(withAlpha.c_str()), w, h, c, false, 64, 32);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(c, 2);
  VgFreeTextureImage(p);
}

TEST_F(VgTextureImageTest, OversizedAndUnsafeInputIsRefusedBeforeDecoding) {
  int w = -1, h = -1, c = -1;
  // A very long side, a large area (16385 x 16385 is 268,468,225 pixels) and a zero side. The
  // files hold no picture data, so the size in the header is all there is to judge.
  for (auto size : {std::pair<uint32_t, uint32_t>{65537, 1}, {16385, 16385}, {0, 5}}) {
    // Cleared on each pass, so that hasError speaks for this size and not the one before.
    VtGlobalExceptionHandler().clear();
    const std::string big = writePngHeaderOnly(at("big.png"), size.first, size.second);
    EXPECT_EQ(VgReadTexturePixels(VtStr(big.c_str()), w, h, c, false), nullptr);
    EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  }
  // Refused reads leave the outputs alone: w still has its starting value.
  EXPECT_EQ(w, -1);
  // 5000 characters are more than the file system takes for a name; the read has to fail cleanly
  // with null.
  const std::string longName(5000, 'a');
  EXPECT_EQ(VgReadTexturePixels(VtStr((dir.path() + "/" + longName).c_str()), w, h, c, false), nullptr);
  // Opening a FIFO for reading waits for a writer, and there is none here, so a reader that simply
  // opened the path would hang the test.
  mkfifo(at("fifo.png").c_str(), 0600);
  VtGlobalExceptionHandler().clear();
  EXPECT_EQ(VgReadTextureGray(VtStr(at("fifo.png").c_str()), w, h, c, false, 4, 4), nullptr);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

TEST(VgTextureImagePixels, AlphaAccessAndTransparency) {
  unsigned char block[8 * 2] = {};  // 2 x 2, 4 components, rows of 8 bytes
  for (int i = 0; i < 16; ++i) block[i] = 255;
  EXPECT_FALSE(VgImageHasTransparency(block, 2, 2, 4));
  // Alpha is cut to its low byte, 0x1F0 to 0xF0. Pixel (1, 1) has its alpha at 8 + 1 * 4 + 3 = 15,
  // the last byte.
  VgImageSetAlpha(block, 2, 2, 4, 1, 1, 0x1F0);
  EXPECT_EQ(block[8 + 7], 0xF0);
  EXPECT_EQ(VgImageAlphaAt(block, 2, 2, 4, 1, 1), 0xF0);
  EXPECT_TRUE(VgImageHasTransparency(block, 2, 2, 4));
  // The same bytes read as RGB, whose rows of 6 are also padded to 8. With no alpha component the
  // picture counts as opaque, and the alpha asked for below is 255.
  EXPECT_FALSE(VgImageHasTransparency(block, 2, 2, 3));
  EXPECT_EQ(VgImageAlphaAt(block, 2, 2, 3, 0, 0), 255);
  // Grey is answered for grey pictures; for four components the result is 0, not a mean of the
  // colours.
  EXPECT_EQ(VgImageGrayAt(block, 2, 2, 4, 0, 0), 0);
  // Setting alpha where there is none does nothing, so the grey value in byte 0 is not
  // overwritten.
  VgImageSetAlpha(block, 2, 2, 1, 0, 0, 7);
  EXPECT_EQ(block[0], 255);
}

TEST(VgTextureImageOrder, NaturalCompareGivesTheSignOnly) {
  struct Case {
    const char *a, *b;
    int sign;
  };
  // Runs of digits compare as numbers, so 9 comes before 10 and leading zeros do not count. The
  // 20-digit case exceeds 64 bits, so runs cannot simply be parsed into an integer. A result of 0
  // does not mean equal text: frame007 and frame7 tie.
  const Case cases[] = {{"a9", "a10", -1},
                        {"a10", "b1", -1},
                        {"a1x", "a1y", -1},
                        {"frame007", "frame7", 0},
                        {"frame2.png", "frame10.png", -1},
                        {"20231219120000", "20231219120001", -1},
                        {"99999999999999999999", "100000000000000000000", -1},
                        {"abc", "abcd", -1},
                        {"abc", "abc", 0},
                        {"b", "a", 1}};
  for (const Case& c : cases) {
    const int r = VgNaturalCompare(c.a, c.b);
    // Reduces r to -1, 0 or 1, so this check is about direction; the next one limits the size of r
    // itself.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_LE(std::abs(r), 1);
  }
}

// ---- Classes and cache in GL ----

class VgTextureGL : public pvtest::PBufferFixture {
 protected:
  void SetUp() override {
    pvtest::PBufferFixture::SetUp();
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override {
    VgTexture::unbindAll();
    VgTextureKey::clearCache();
    VgSetTextureProxyFunc(nullptr);
    VgSetTextureUnitsFunc(nullptr);
    VgSetCubeMapSupportFunc(nullptr);
    pvtest::PBufferFixture::TearDown();
  }
  // Tests do not delete the pointer they get; clearCache in TearDown ends its use.
  VgTexture* cached(const std::string& path, int type = 0) { return VgTextureKey(VtStr(path.c_str())).texture(type); }
  static GLint level(GLenum target, int lvl, GLenum what) {
    GLint v = 0;
    // Asks about whatever is bound to the target at that moment, so the texture has to be bound
    // first.
    glGetTexLevelParameteriv(target, lvl, what, &v);
    return v;
  }
  pvtest::TempDir dir;
  std::string at(const char* name) { return dir.path() + "/" + name; }
};

TEST_F(VgTextureGL, OneRowImageIsAOneDimensionalTexture) {
  VgTexture* t = cached(writePng(at("strip.png"), 256, 1, 0x00FF00FFu));
  ASSERT_NE(t, nullptr);
  // Height 1 is what selects the one-dimensional target; the caller asked for the same type 0 as
  // for ordinary pictures.
  t->loadIntoGL();
  t->bind();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_1D));
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
  EXPECT_EQ(level(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH), 256);
  VgTexture::unbindAll();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
  EXPECT_EQ(VgBoundTexture(0), nullptr);
}

TEST_F(VgTextureGL, RefusedSizesAreScaledToPowersOfTwoAndMipmapped) {
  // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is 296.
  // This proxy therefore turns down 300 x 200.
  VgSetTextureProxyFunc([](unsigned, int w, int h) { return (w & (w - 1)) == 0 && (h & (h - 1)) == 0; });
  VgTexture* t = cached(writePng(at("npot.png"), 300, 200, 0xFF0000FFu));
  ASSERT_NE(t, nullptr);
  t->loadIntoGL();
  // Bound with plain GL, past the binding that VgTexture remembers, because only the level sizes
  // are wanted.
  glBindTexture(GL_TEXTURE_2D, t->glName());
  // Each side goes down to a power of two: 300 to 256, and 200 to 128 although 256 is nearer.
  // Level 1 at half the width shows that mipmaps were made.
  EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 256);
  EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 128);
  EXPECT_EQ(level(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 128);
  VgSetTextureProxyFunc(nullptr);

  // Wider than the GL's largest texture (played by the proxy seam: the
  // system's ImageMagick policy refuses pictures wider than llvmpipe's 16384).
  VgSetTextureProxyFunc([](unsigned, int w, int h) { return w <= 8192 && h <= 8192; });
  VgTexture* wide = cached(writePng(at("wide.png"), 10000, 2, 0x0000FFFFu));
  ASSERT_NE(wide, nullptr);
  wide->loadIntoGL();
  glBindTexture(GL_TEXTURE_2D, wide->glName());
  // Only the side that is too long shrinks; the height of 2 stays.
  EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 8192);
  EXPECT_EQ(level(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 2);
  EXPECT_EQ(level(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 4096);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_FALSE(VgCheckGLErrors("upload"));
}

TEST_F(VgTextureGL, NearlyOpaqueAlphaIsOpaqueAndAnOverrideIsResized) {
  // Alpha 0xFC (252) still counts as opaque, while 0xF0 (240) counted as transparent in the pixel
  // test above.
  VgTexture* t = cached(writePng(at("almost.png"), 8, 8, 0xFFFFFFFCu, true));
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->hasTransparency());

  const std::string base = writePng(at("base.png"), 128, 128, 0xFF8040FFu);
  const std::string mask = writeGreyPng(at("mask.png"), 64, 64, 100 * 257);
  // The second path supplies the alpha. The 64 x 64 mask is stretched to the base's 128 x 128, so
  // even the far corner (127, 127) has a value; the tolerance of 2 allows for resampling.
  VgTexture* over = VgTextureKey(VtStr(base.c_str()), VtStr(mask.c_str())).texture(0);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->components(), 4);
  EXPECT_TRUE(over->hasTransparency());
  EXPECT_NEAR(VgImageAlphaAt(over->pixels(), 128, 128, 4, 127, 127), 100, 2);
  EXPECT_NE(over, cached(base));  // same image without the override: another texture

  // An override that cannot be read is a warning; the texture goes on.
  VtGlobalExceptionHandler().clear();
  VgTexture* missing = VgTextureKey(VtStr(base.c_str()), VtStr(at("none.png").c_str())).texture(0);
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
  EXPECT_FALSE(missing->hasTransparency());

  // A colour override is read as grey, so it too gives the alpha.
  const std::string colourMask = writePng(at("cmask.png"), 64, 64, 0x102030FFu);
  VtGlobalExceptionHandler().clear();
  VgTexture* coloured = VgTextureKey(VtStr(base.c_str()), VtStr(colourMask.c_str())).texture(0);
  ASSERT_NE(coloured, nullptr);
  EXPECT_TRUE(pvtest::messages().empty());
  // The mask's largest channel is 0x30 (48), so any weighted grey stays under 64. The mask's own
  // alpha of 255 would fail here.
  EXPECT_LT(VgImageAlphaAt(coloured->pixels(), 128, 128, 4, 5, 5), 64);
}

TEST_F(VgTextureGL, BindingIsRememberedPerUnit) {
  VgTexture* t = cached(writePng(at("b.png"), 4, 4, 0xFF00FFFFu));
  ASSERT_NE(t, nullptr);
  t->loadIntoGL();
  t->bind();
  EXPECT_EQ(VgBoundTexture(0), t);
  // Switched off behind the texture's back: had bind run in full again, it would have been
  // switched on. Code that changes GL state directly must therefore unbind first.
  glDisable(GL_TEXTURE_2D);
  t->bind();  // already bound: bindTarget is not run again
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  VgTexture::unbindAll();
  EXPECT_EQ(VgBoundTexture(0), nullptr);

  // With two units the valid ones are 0 and 1. Binding on unit 3 is ignored, and nothing is
  // recorded for it.
  VgSetTextureUnitsFunc([] { return 2; });
  t->unit = 3;
  t->bind();
  EXPECT_EQ(VgBoundTexture(3), nullptr);
  t->unit = 0;
}

TEST_F(VgTextureGL, CubeMapsAndTheirFaces) {
  // The face suffix goes before the extension, and the directory stays: index 0 gives _r, 5 gives
  // _b.
  EXPECT_EQ(VgTextureCube::faceFileName(VtStr("sky.png"), 0), VtStr("sky_r.png"));
  EXPECT_EQ(VgTextureCube::faceFileName(VtStr("/a/sky.png"), 5), VtStr("/a/sky_b.png"));
  for (const char* f : {"_r", "_l", "_u", "_d", "_f", "_b"})
    writePng(dir.path() + "/sky" + f + ".png", 16, 16, 0x808080FFu);
  // sky.png itself is never written; for type 2 the path is just the stem from which the six face
  // names are made.
  VgTexture* cube = cached(at("sky.png"), 2);
  ASSERT_NE(cube, nullptr) << pvtest::newestMessage();
  cube->loadIntoGL();
  cube->bind();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
  VgTexture::unbindAll();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
  // GL_NORMALIZE stays on after unbinding, unlike the cube map target.
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));

  VgSetCubeMapSupportFunc([] { return false; });
  VtGlobalExceptionHandler().clear();
  // No faces exist for other.png, yet the message is about support, so that check comes before any
  // file is looked for.
  EXPECT_EQ(VgTextureKey(VtStr(at("other.png").c_str())).texture(2), nullptr);
  EXPECT_EQ(pvtest::newestMessage(), "System does not support cube mapping");
}

TEST_F(VgTextureGL, CacheKeysShareTexturesAndNoticeChanges) {
  const std::string path = writePng(at("tex.png"), 4, 4, 0x112233FFu);
  VgTexture* a = cached(path);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cached(path), a);
  EXPECT_EQ(cached(path, 1), a);  // the type is not part of the key
  {
    pvtest::ScopedEnv home("HOME", dir.path().c_str());
    // Variables in the path are expanded before the lookup, so both spellings share one entry.
    EXPECT_EQ(VgTextureKey(VtStr("$HOME/tex.png")).texture(0), a);
  }
  // The contents stay the same and just the file's time moves, which shows that the time is part
  // of the key. Rewriting the file could fall within the same second and go unnoticed.
  struct utimbuf later = {time(nullptr) + 100, time(nullptr) + 100};
  utime(path.c_str(), &later);
  VgTexture* b = cached(path);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  // The changed file adds an entry; the old texture stays cached, so a remains a valid pointer.
  EXPECT_EQ(VgTextureKey::cacheSize(), 2);

  VtGlobalExceptionHandler().clear();
  EXPECT_EQ(cached(path, 7), b);  // cached: returned whatever the type
  // x.png does not exist either, but the single message names the type: it is checked before the
  // file is touched, and the failure adds no entry.
  EXPECT_EQ(VgTextureKey(VtStr(at("x.png").c_str())).texture(7), nullptr);
  EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Not a valid texture type: 7"});

  // A stale error left by another step does not fail a good texture.
  VtReportError("something else failed");
  // Success is judged by what this load reports, not by whether the handler already held an error.
  EXPECT_NE(cached(writePng(at("fresh.png"), 2, 2, 0xFFFFFFFFu)), nullptr);
  // Three entries by now: a, b and fresh.png. The key takes the file's present time, so b goes and
  // two remain.
  VgTextureKey::removeFromCache(VgTextureKey(VtStr(path.c_str())));
  EXPECT_EQ(VgTextureKey::cacheSize(), 2);
}

TEST_F(VgTextureGL, NumberedSequencesTakeOnlyWholeMatches) {
  // %N stands for digits, and the whole name must match: f.png has none, old_f3.png has text in
  // front and f3.png.bak has text behind.
  for (const char* n : {"f1.png", "f2.png", "f10.png", "f.png", "old_f3.png", "f3.png.bak"})
    writePng(dir.path() + "/" + n, 2, 2, 0xFFFFFFFFu);
  std::FILE* notes = std::fopen(at("notes.txt").c_str(), "w");
  std::fclose(notes);
  VgTexture* seq = cached(at("f%N.png"));
  ASSERT_NE(seq, nullptr) << pvtest::newestMessage();
  ASSERT_EQ(seq->frames().count(), 3);
  // Numeric order; a plain text sort would put f10.png before f2.png.
  const char* expected[] = {"f1.png", "f2.png", "f10.png"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<VgTexture2d*>(seq->frames()[i])->imagePath().path, VtStr(at(expected[i]).c_str()));
  seq->loadIntoGL();
  // Binding a sequence binds its current frame, so the remembered texture is the frame and not the
  // sequence.
  seq->setFrame(2);
  seq->bind();
  EXPECT_EQ(VgBoundTexture(0), seq->frames()[2]);

  // "%" not followed by N: one file of that name.
  writePng(at("g%x.png"), 2, 2, 0xFFFFFFFFu);
  VgTexture* single = cached(at("g%x.png"));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->frames().count(), 0);
}

TEST_F(VgTextureGL, AFailingFrameFailsTheSequenceButKeepsEarlierFrames) {
  writePng(at("h1.png"), 2, 2, 0xFFFFFFFFu);
  // The name fits the pattern but the contents do not decode, so the failure comes after h1.png
  // has loaded.
  std::FILE* bad = std::fopen(at("h2.png").c_str(), "w");
  std::fputs("not a picture", bad);
  std::fclose(bad);
  EXPECT_EQ(cached(at("h%N.png")), nullptr);
  // Frames are cached under their own paths, so h1.png stays although the sequence as a whole gave
  // null and got no entry.
  EXPECT_EQ(VgTextureKey::cacheSize(), 1);  // h1.png
}

TEST(VgTextureCubeNames, CompleteFaceSetsOnly) {
  // No fixture and no GL context here: picking names out of a list works on the strings alone.
  VgTextureCube cube;
  const VtStr full[] = {"sky1_b.png", "sky1_d.png", "sky1_f.png", "sky1_l.png", "sky1_r.png", "sky1_u.png",
                        "sky2_b.png", "sky2_d.png", "sky2_f.png", "sky2_l.png", "sky2_r.png", "x.png"};
  VtDArray<VtStr> names = cube.fileNames(full, 12);
  // sky1 has all six faces. sky2 lacks _u and x.png has no face suffix, so neither gives a name.
  ASSERT_EQ(names.count(), 1);
  EXPECT_EQ(names[0], VtStr("sky1.png"));
}

}  // namespace
