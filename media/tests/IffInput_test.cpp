/*
 * Checks the IFF reader on images that are put together in memory, written to a temporary
 * directory and read back from there. Many tests go through readIff, which calls VgReadIffImage
 * and keeps the pixels, the size and the captured stderr text together. Others drive an IffInput
 * by hand: open checks the header and fills the layout, readImage then decodes, and decoded and
 * readNativeTile look at the result. Pixels come back as words 0xRRGGBBAA with the bottom row
 * first, while the file stores a pixel's bytes the other way round, blue before red and alpha
 * ahead of both. Failures are pinned down too, by a null result and the exact text on stderr.
 */
#include "media/IffInput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "media/VgImageFile.h"
#include "media/tests/IffBuilder.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

using namespace pvtest;

namespace {

// Takes ints because values above 0x7F, such as 0x82, would be a narrowing error in a list of
// signed chars. Appending one char at a time also keeps zero bytes, at which a string literal
// would end.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

// The size starts at -1, so a read that fails without setting it can't be mistaken for an empty
// picture.
struct Read {
  std::vector<uint32_t> pixels;  // empty on failure
  int width = -1, height = -1;
  std::string stderrText;
};

// The two null arguments are the allocator and the pointer handed to it; without an allocator the
// pixels come from new[] and are the caller's to delete[]. They are copied into the result, so
// nothing here outlives the call, and the temporary directory only has to last for the read.
Read readIff(const std::string& file, const std::string& name = "t.iff") {
  TempDir dir;
  const std::string path = dir.write(name, file);
  Read r;
  // googletest allows one stderr capture at a time, so it is closed right after the read, before
  // anything can return.
  testing::internal::CaptureStderr();
  uint32_t* p = VgReadIffImage(path.c_str(), r.width, r.height, nullptr, nullptr);
  r.stderrText = testing::internal::GetCapturedStderr();
  if (p) {
    r.pixels.assign(p, p + size_t(r.width) * r.height);
    delete[] p;
  }
  return r;
}

// A control byte with its top bit set repeats the next byte (low seven bits + 1) times; with the
// bit clear it copies that many + 1 bytes as they stand. Blue is 0x82 0x10, three times 0x10, then
// 0x01 0x20 0x30, two bytes copied: five in all, one for each pixel. Green and red are one run of
// five each.
TEST(IffInput, RunsExpandEachPlane) {
  // 5x1 RGB: planes blue, green, red.
  const std::string planes =
      bytes({0x82, 0x10, 0x01, 0x20, 0x30}) + bytes({0x84, 0x07}) + bytes({0x84, 0xEE});
  const Read r = readIff(iffFile(iffTableHeader(5, 1, 1, 0, 1, 1), iffTile(0, 0, 4, 0, planes)));
  ASSERT_EQ(r.pixels.size(), 5u) << r.stderrText;
  const uint32_t blues[] = {0x10, 0x10, 0x10, 0x20, 0x30};
  // The constant leaves bits 8 to 15 free for blue, so pixel 3 must be 0xEE0720FF.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.pixels[i], 0xEE0700FFu | blues[i] << 8) << i;
}

// Both headers say compression 0, so only the length of the tile's data can tell the two apart: 4
// x 1 x 3 = 12 bytes are taken as raw pixels, anything shorter as runs. In the second file 0x83
// stands for four copies, three such runs fill the planes after six bytes, and the five nines
// behind them must be ignored.
TEST(IffInput, ChunkSizeDecidesRawOrCompressed) {
  // 4x1 RGB: raw needs 12 bytes; 11 bytes are three RLE planes and a rest.
  const std::string raw = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Read r = readIff(iffFile(iffTableHeader(4, 1, 1, 0, 1, 0), iffTile(0, 0, 3, 0, raw)));
  ASSERT_EQ(r.pixels.size(), 4u);
  EXPECT_EQ(r.pixels[0], 0x030201FFu);
  EXPECT_EQ(r.pixels[3], 0x0C0B0AFFu);
  const std::string rle = bytes({0x83, 0x01, 0x83, 0x02, 0x83, 0x03, 9, 9, 9, 9, 9});
  r = readIff(iffFile(iffTableHeader(4, 1, 1, 0, 1, 0), iffTile(0, 0, 3, 0, rle)));
  ASSERT_EQ(r.pixels.size(), 4u);
  for (uint32_t p : r.pixels) EXPECT_EQ(p, 0x030201FFu);
}

// Without the alpha flag the three bytes are blue, green, red and alpha becomes 0xFF. With it
// alpha comes first, so 0x40 ends up in the lowest byte of the word.
TEST(IffInput, AlphaIsKeptOrOpaque) {
  Read r = readIff(iffFile(iffTableHeader(1, 1, 1, 0, 1, 0), iffTile(0, 0, 0, 0, bytes({0x30, 0x20, 0x10}))));
  ASSERT_EQ(r.pixels.size(), 1u);
  EXPECT_EQ(r.pixels[0], 0x102030FFu);
  r = readIff(
      iffFile(iffTableHeader(1, 1, 3, 0, 1, 0), iffTile(0, 0, 0, 0, bytes({0x40, 0x30, 0x20, 0x10}))));
  ASSERT_EQ(r.pixels.size(), 1u);
  EXPECT_EQ(r.pixels[0], 0x10203040u);
}

// A raw 16-bit pixel keeps both bytes of a component together, as 0xA1 0x01 for alpha, but runs
// split them into separate planes, with the four high planes ahead of the four low ones. Both
// forms must give the same word, and the low bytes 1 to 4 must not show up in it.
TEST(IffInput, SixteenBitComponentsGiveTheirHighByte) {
  // 2x1 RGBA, raw: A B G R big-endian 16-bit each.
  const std::string px = bytes({0xA1, 0x01, 0xB1, 0x02, 0xC1, 0x03, 0xD1, 0x04});
  Read r = readIff(iffFile(iffTableHeader(2, 1, 3, 1, 1, 0), iffTile(0, 0, 1, 0, px + px)));
  ASSERT_EQ(r.pixels.size(), 2u);
  EXPECT_EQ(r.pixels[1], 0xD1C1B1A1u);
  // The same as RLE planes: high bytes of A, B, G, R, then the low bytes.
  std::string planes;
  // Eight runs of three copies take 16 bytes, fewer than the 3 x 8 = 24 of a raw tile, so the data
  // is read as runs.
  for (int v : {0xA1, 0xB1, 0xC1, 0xD1, 0x01, 0x02, 0x03, 0x04}) planes += bytes({0x82, v});
  r = readIff(iffFile(iffTableHeader(3, 1, 3, 1, 1, 1), iffTile(0, 0, 2, 0, planes)));
  ASSERT_EQ(r.pixels.size(), 3u);
  EXPECT_EQ(r.pixels[0], 0xD1C1B1A1u);
}

// Tiles count rows from the bottom and so do the returned pixels, but the decoded image and
// readNativeTile count from the top. The two rows have different colours, so a missing or doubled
// flip shows up at once.
TEST(IffInput, TileRowZeroIsTheBottomRow) {
  // 1x2 RGB in two tiles: y = 0 red, y = 1 blue.
  const std::string tiles =
      iffTile(0, 0, 0, 0, bytes({0, 0, 0xFF})) + iffTile(0, 1, 0, 1, bytes({0xFF, 0, 0}));
  const Read r = readIff(iffFile(iffTableHeader(1, 2, 1, 0, 2, 0), tiles));
  ASSERT_EQ(r.pixels.size(), 2u);
  EXPECT_EQ(r.pixels[0], 0xFF0000FFu);
  EXPECT_EQ(r.pixels[1], 0x0000FFFFu);

  // The decoded image itself starts at the top.
  TempDir dir;
  IffInput in;
  ImageLayout layout;
  ASSERT_TRUE(in.open(dir.write("t.iff", iffFile(iffTableHeader(1, 2, 1, 0, 2, 0), tiles)), layout));
  ASSERT_TRUE(in.readImage());
  // Decoded bytes are in the order red, green, blue, so index 2 is the blue of the first pixel,
  // here file row y = 1.
  EXPECT_EQ(in.decoded()[2], 0xFF);  // blue of the top row
  unsigned char tile[3];
  ASSERT_TRUE(in.readNativeTile(0, 1, 0, tile));
  EXPECT_EQ(tile[0], 0xFF);  // red of row 1 (the bottom)
  // Decoded in the file's order, tiles still count rows from the top.
  IffInput bottomFirst;
  // Reads the file written for the first reader again, so dir has to stay alive until here.
  ASSERT_TRUE(bottomFirst.open(dir.file("t.iff"), layout));
  ASSERT_TRUE(bottomFirst.readImage(false));
  EXPECT_EQ(bottomFirst.decoded()[0], 0xFF);  // red of the bottom row first
  // Row 1 is still the bottom row although it now lies first in memory; readNativeTile has to
  // allow for the order that readImage was given.
  ASSERT_TRUE(bottomFirst.readNativeTile(0, 1, 0, tile));
  EXPECT_EQ(tile[0], 0xFF);
}

// The header promises one tile, and the foreign chunk ahead of it must not use up that count. Its
// three bytes are padded to four, so the reader also has to step over the padding to find the
// tile's id.
TEST(IffInput, OtherChunksAmongTheTilesDoNotCount) {
  const std::string tiles = iffChunk("XTRA", "abc") + iffTile(0, 0, 0, 0, bytes({1, 2, 3}));
  const Read r = readIff(iffFile(iffTableHeader(1, 1, 1, 0, 1, 0), tiles));
  ASSERT_EQ(r.pixels.size(), 1u) << r.stderrText;
  EXPECT_EQ(r.pixels[0], 0x030201FFu);
}

// The position is stored only in the 32-byte table header. For the 24-byte one the builder leaves
// out the 5 and 7 passed to it, and the layout must then report 0, 0.
TEST(IffInput, HeaderFieldsAndTexts) {
  TempDir dir;
  const std::string tile = iffTile(0, 0, 1, 0, bytes({1, 2, 3, 4, 5, 6}));
  struct Case {
    uint32_t size;
    int x, y;
  } cases[] = {{32, 5, 7}, {24, 0, 0}};
  for (const Case& c : cases) {
    IffInput in;
    ImageLayout layout;
    const std::string extra = iffChunk("AUTH", "Someone") + iffChunk("DATE", "today");
    ASSERT_TRUE(in.open(
        dir.write("h.iff", iffFile(iffTableHeader(2, 1, 1, 0, 1, 1, c.size, 5, 7), tile, extra)), layout))
        << c.size;
    EXPECT_EQ(layout.x, c.x);
    EXPECT_EQ(layout.y, c.y);
    EXPECT_EQ(layout.tileWidth, 2);
    EXPECT_EQ(layout.tileHeight, 1);
    const ImageAttribute* artist = layout.findAttribute("artist");
    ASSERT_NE(artist, nullptr);
    // Going through c_str() ends the comparison at the first null byte, so a null kept at the end
    // of the text would make no difference.
    EXPECT_EQ(std::string(artist->text().c_str()), "Someone");
    ASSERT_NE(layout.findAttribute("DateTime"), nullptr);
    EXPECT_EQ(std::string(layout.findAttribute("DateTime")->text().c_str()), "today");
    ASSERT_NE(layout.findAttribute("compression"), nullptr);
    EXPECT_EQ(layout.findAttribute("compression")->text(), "rle");
    // The text was just found without naming a type; asking for it as UINT8 must find nothing.
    EXPECT_EQ(layout.findAttribute("Artist", PixelType(PixelType::UINT8)), nullptr);
  }
  // An author text beyond 64 KiB is skipped, the image still reads.
  const std::string big = iffChunk("AUTH", std::string(70000, 'a'));
  IffInput in;
  ImageLayout layout;
  ASSERT_TRUE(in.open(dir.write("big.iff", iffFile(iffTableHeader(2, 1, 1, 0, 1, 0), tile, big)), layout));
  EXPECT_EQ(layout.findAttribute("Artist"), nullptr);
}

// A null message stands for the common header error; only the depth image gets past the header
// check and names its own reason. The size cases miss one rule at a time. The row of 3000 RGB
// pixels needs 9000 bytes, but the best run gives 128 bytes for two, 64 to 1, and the whole file
// of 84 bytes could yield 5376 at most. The 65536 x 65536 picture would decode to 16 GiB at four
// bytes a pixel.
TEST(IffInput, BadFilesFailWithTheirMessage) {
  const std::string tile1 = iffTile(0, 0, 0, 0, bytes({1, 2, 3}));
  const std::string header = "\"PATH\": could not read iff header";
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"table header of 28 bytes", iffFile(iffTableHeader(1, 1, 1, 0, 1, 0, 28), tile1), nullptr},
      {"width 0", iffFile(iffTableHeader(0, 1, 1, 0, 1, 0), tile1), nullptr},
      {"height above 65536", iffFile(iffTableHeader(1, 65537, 1, 0, 1, 0), tile1), nullptr},
      {"decoded size above 1 GiB", iffFile(iffTableHeader(65536, 65536, 3, 0, 1, 0), tile1), nullptr},
      // More pixels than the file's bytes could encode at the best run length.
      {"image larger than its data", iffFile(iffTableHeader(1027, 65536, 3, 1, 1, 1), tile1), nullptr},
      {"a row larger than its data", iffFile(iffTableHeader(3000, 1, 1, 0, 1, 1), tile1), nullptr},
      {"no tiles", iffFile(iffTableHeader(1, 1, 1, 0, 0, 0), tile1), nullptr},
      {"compression 2", iffFile(iffTableHeader(1, 1, 1, 0, 1, 2), tile1), nullptr},
      {"alpha only", iffFile(iffTableHeader(1, 1, 2, 0, 1, 0), tile1), nullptr},
      {"no channel flags", iffFile(iffTableHeader(1, 1, 8, 0, 1, 0), tile1), nullptr},
      {"tile beyond the width", iffFile(iffTableHeader(1, 1, 1, 0, 1, 0), iffTile(0, 0, 1, 0, "abcdef")),
       nullptr},
      {"tile chunk below 8 bytes", iffFile(iffTableHeader(1, 1, 1, 0, 1, 0), iffChunk("RGBA", "abcd")),
       nullptr},
      {"chunk beyond the end",
       iffGroup("CIMG", iffTableHeader(1, 1, 1, 0, 1, 0)) + "RGBA" + be32(1000) + "abcd", nullptr},
      {"truncated table header", "FOR4" + be32(100) + "CIMGTBHD" + be32(32) + "ab", nullptr},
      {"not an image", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'), nullptr},
      {"empty", std::string(), nullptr},
      {"depth image", iffFile(iffTableHeader(1, 1, 4, 0, 1, 0), iffTile(0, 0, 0, 0, "abcd")),
       "\"PATH\": unsupported number of bits per pixel for tile"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.write("bad.iff", c.file);
    // A value no read can produce, so the checks below show that a refused file leaves the
    // caller's size alone.
    int w = -7, h = -7;
    testing::internal::CaptureStderr();
    uint32_t* p = VgReadIffImage(path.c_str(), w, h, nullptr, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p, nullptr) << c.what;
    // Does nothing for the expected null, and frees the pixels if a bad file is read after all,
    // since the check above does not end the test.
    delete[] p;
    EXPECT_EQ(w, -7) << c.what;
    std::string expected = c.message ? c.message : header;
    // The temporary path is known only now, so it takes the place of the four letters PATH. The
    // comparison is exact: the reader adds no newline.
    expected.replace(expected.find("PATH"), 4, path);
    EXPECT_EQ(err, expected) << c.what;
  }
}

// Each side at its limit reads and one more is refused as a bad header;
// the decoded size at its limit passes the header (the file is extended,
// sparse, so that its length can hold that much) and one row more does not.
TEST(IffInput, SizesAtTheirLimitReadAndOnePastAreRefused) {
  const uint32_t side = kIffMaxSide;
  // A raw tile over the whole picture, three bytes a pixel. The tile's last column and row are
  // stored in 16 bits, so a side of 65536 still fits, as 65535.
  auto rgb = [](uint32_t w, uint32_t h) {
    return iffFile(iffTableHeader(w, h, 1, 0, 1, 0),
                   iffTile(0, 0, uint16_t(w - 1), uint16_t(h - 1), std::string(size_t(w) * h * 3, '\x7f')));
  };
  struct Side {
    const char* what;
    uint32_t width, height;
  } sides[] = {{"width", side, 1}, {"height", 1, side}};
  for (const Side& c : sides) {
    SCOPED_TRACE(c.what);
    const Read at = readIff(rgb(c.width, c.height));
    EXPECT_EQ(at.stderrText, "");
    EXPECT_EQ(at.width, int(c.width));
    EXPECT_EQ(at.height, int(c.height));
    EXPECT_EQ(at.pixels.size(), size_t(side));
    // One more pixel on that side, in a file long enough for the other checks.
    const uint32_t w = c.width == side ? side + 1 : c.width, h = c.height == side ? side + 1 : c.height;
    TempDir dir;
    const std::string path =
        dir.write("past.iff", iffFile(iffTableHeader(w, h, 1, 0, 1, 0), iffTile(0, 0, 0, 0, "abc")) +
                                  std::string(size_t(side) * 3, '\0'));
    int width = -7, height = -7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(VgReadIffImage(path.c_str(), width, height, nullptr, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\"" + path + "\": could not read iff header");
    EXPECT_EQ(width, -7);
  }

  // 4 bytes a pixel: kIffMaxDecodedBytes is this many rows of the widest image.
  const uint32_t rows = uint32_t(kIffMaxDecodedBytes / (uint64_t(side) * 4));
  for (uint32_t h : {rows, rows + 1}) {
    SCOPED_TRACE(h);
    TempDir dir;
    const std::string path = dir.write(
        "big.iff", iffFile(iffTableHeader(side, h, 3, 0, 1, 1), iffTile(0, 0, 0, 0, bytes({0x80, 1}))));
    // Long enough for the best run length to fill the larger of the two.
    ASSERT_EQ(truncate(path.c_str(), off_t(uint64_t(side) * (rows + 1) * 4 / 64 + 4096)), 0);
    IffInput in;
    ImageLayout layout;
    testing::internal::CaptureStderr();
    // Only open is called: the single tile covers one pixel, which is enough for the header check,
    // and no gigabyte is decoded.
    EXPECT_EQ(in.open(path, layout), h == rows);
    testing::internal::GetCapturedStderr();
  }

  // An author text of the largest size is read; one byte more is skipped.
  const std::string tile = iffTile(0, 0, 0, 0, bytes({1, 2, 3}));
  // The limit itself is still allowed. In either case open must succeed, since a skipped text is
  // not an error.
  for (uint32_t n : {kIffMaxTextChunk, kIffMaxTextChunk + 1}) {
    SCOPED_TRACE(n);
    TempDir dir;
    IffInput in;
    ImageLayout layout;
    const std::string extra = iffChunk("AUTH", std::string(n, 'a'));
    ASSERT_TRUE(in.open(dir.write("a.iff", iffFile(iffTableHeader(1, 1, 1, 0, 1, 0), tile, extra)), layout));
    const ImageAttribute* artist = layout.findAttribute("artist");
    if (n == kIffMaxTextChunk) {
      ASSERT_NE(artist, nullptr);
      EXPECT_EQ(artist->text().size(), size_t(n));
    } else {
      EXPECT_EQ(artist, nullptr);
    }
  }
}

// These files pass the header check and fail only while decoding, which gives a null result
// without a message. The cases are a run whose value byte is missing, a copy of 0x7F + 1 = 128
// bytes with two left, and a first column of 1 behind a last column of 0.
TEST(IffInput, DamagedTilesFailQuietly) {
  struct Case {
    const char* what;
    std::string tile;
  } cases[] = {
      {"planes end early", iffTile(0, 0, 3, 0, bytes({0x83, 1, 0x83, 2, 0x81}))},
      {"copy run beyond the data", iffTile(0, 0, 3, 0, bytes({0x83, 1, 0x83, 2, 0x7F, 1, 2}))},
      {"tile bounds reversed", iffTile(1, 0, 0, 0, bytes({1, 2, 3}))},
  };
  for (const Case& c : cases) {
    // The header only checks the first tile: put a good one first.
    const std::string file = iffFile(iffTableHeader(4, 1, 1, 0, 2, 1),
                                     iffTile(0, 0, 3, 0, bytes({0x83, 1, 0x83, 2, 0x83, 3})) + c.tile);
    const Read r = readIff(file);
    EXPECT_TRUE(r.pixels.empty()) << c.what;
    EXPECT_EQ(r.stderrText, "") << c.what;
  }
  // A run that overshoots its plane is cut at the plane's end.
  const Read r = readIff(
      iffFile(iffTableHeader(3, 1, 1, 0, 1, 1), iffTile(0, 0, 2, 0, bytes({0x85, 1, 0x85, 2, 0x85, 3}))));
  ASSERT_EQ(r.pixels.size(), 3u);
  // 0x85 asks for six copies in a plane of three. The other three are dropped and the next plane
  // starts at the next control byte, giving blue 1, green 2, red 3.
  EXPECT_EQ(r.pixels[1], 0x030201FFu);
}

TEST(IffInput, MissingFileAndAllocatorRefusal) {
  int w = 0, h = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(VgReadIffImage("/nonexistent/x.iff", w, h, nullptr, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open file \"/nonexistent/x.iff\"");

  TempDir dir;
  const std::string path =
      dir.write("a.iff", iffFile(iffTableHeader(1, 1, 1, 0, 1, 0), iffTile(0, 0, 0, 0, "abc")));
  // The allocator is a plain function pointer, so the lambda may not capture anything. When it
  // returns null, the read has nowhere to put its pixels and must return null as well.
  auto refuse = [](size_t, void*) -> uint32_t* { return nullptr; };
  EXPECT_EQ(VgReadIffImage(path.c_str(), w, h, refuse, nullptr), nullptr);
}

// Three by two, so that swapped sides or a wrong row order would show, and with an alpha of 0 in
// 0xDDEEFF00, whose colour must survive.
TEST(IffInput, RoundTripsThroughTheRawBuilder) {
  const uint32_t px[6] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0x05060708};
  const Read r = readIff(iffRawRGBA(3, 2, px));
  ASSERT_EQ(r.pixels.size(), 6u);
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.height, 2);
  EXPECT_EQ(std::vector<uint32_t>(px, px + 6), r.pixels);
}

}  // namespace
