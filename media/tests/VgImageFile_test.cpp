/*
 * Tests reading, writing and in-memory encoding of picture files, and the pixel helpers that go
 * with them. Input is either a sample file from the data directory or bytes built here, down to
 * damaged headers; output goes to a temporary directory that belongs to the test. Errors are not
 * returned but collected in a process-wide handler, so tests clear it and then compare its
 * messages, outermost first, with the expected ones. Image limits are process-wide too, and tests
 * that change them put the defaults back through a destructor. Pixels are words 0xRRGGBBAA with
 * the bottom row first.
 */
#include "media/VgImageFile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/tests/IffBuilder.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

using namespace pvtest;

namespace {

// The build has to define the macro as a string literal. Tests only read from this directory.
const std::string kData = PV_TEST_DATA_DIR;

// No pixels means the read was refused.
struct Picture {
  std::vector<uint32_t> pixels;
  int width = -1, height = -1;
};

// Copies the pixels and frees them, so callers have nothing to release. Whatever the read reported
// stays in the global handler for the caller to look at.
Picture readPicture(const std::string& path) {
  Picture p;
  uint32_t* px = VgReadImage(VtStr(path.c_str()), p.width, p.height);
  if (px) {
    p.pixels.assign(px, px + size_t(p.width) * p.height);
    delete[] px;
  }
  return p;
}

// Names come in whatever order the directory yields them, so sort before comparing. Hidden files
// are listed too, which lets a leftover temporary file be noticed; a directory that can't be
// opened gives an empty list.
std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Errors left by an earlier test in the same process would otherwise count against the next one.
// The directory is a member, so it lasts exactly as long as its test.
class VgImageFile : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  TempDir dir;
};

// The first three words are the lower row of the file. They include a half transparent grey and a
// fully transparent green, whose colours must come back unchanged from a PNG32.
TEST_F(VgImageFile, FirstRowIsTheBottomAndWritingBackKeepsThePicture) {
  const Picture p = readPicture(kData + "/rgba_3x2.png");
  ASSERT_EQ(p.pixels.size(), 6u) << newestMessage();
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  const std::vector<uint32_t> expected = {0xFFFFFFFF, 0x000000FF, 0x80808040,   // bottom row
                                          0xFF0000FF, 0x00FF0080, 0x0000FF00};  // top row
  EXPECT_EQ(p.pixels, expected);

  VgWriteImage(VtStr(dir.file("back.png").c_str()), 3, 2, 100, p.pixels.data(), VG_IMAGE_PNG32);
  EXPECT_FALSE(VtHasError()) << newestMessage();
  EXPECT_EQ(readPicture(dir.file("back.png")).pixels, expected);

  VgWriteImage(VtStr(dir.file("opaque.png").c_str()), 3, 2, 100, p.pixels.data(), VG_IMAGE_PNG24);
  const Picture opaque = readPicture(dir.file("opaque.png"));
  ASSERT_EQ(opaque.pixels.size(), 6u);
  // PNG24 drops alpha without blending: 0x80808040 returns as 0x808080FF.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(opaque.pixels[i], expected[i] | 0xFF) << i;
  // Only the targets are left: the temporary files were renamed.
  std::vector<std::string> names = listDir(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"back.png", "opaque.png"}));
}

// The code passed in, not the name, selects the format: a file called sgi.png starts with the SGI
// magic, and reading it back works because its bytes are looked at as well.
TEST_F(VgImageFile, FormatCodeDecidesTheFileKind) {
  const uint32_t px[4] = {0x102030FF, 0x405060FF, 0x708090FF, 0xA0B0C0FF};
  VgWriteImage(VtStr(dir.file("sgi.png").c_str()), 2, 2, 50, px, VG_IMAGE_SGI);
  const std::string sgi = TempDir::read(dir.file("sgi.png"));
  ASSERT_GE(sgi.size(), 2u);
  EXPECT_EQ(sgi.substr(0, 2), "\x01\xDA");
  EXPECT_EQ(readPicture(dir.file("sgi.png")).pixels, std::vector<uint32_t>(px, px + 4));

  VgWritePPM(VtStr(dir.file("p.ppm").c_str()), 2, 2, px);
  EXPECT_EQ(TempDir::read(dir.file("p.ppm")).substr(0, 2), "P6");
  VgWriteImage(VtStr(dir.file("j.jpg").c_str()), 2, 2, 90, px, VG_IMAGE_JPEG);
  EXPECT_EQ(TempDir::read(dir.file("j.jpg")).substr(0, 2), "\xFF\xD8");

  // Codes that VgWriteImage does not write are ignored: no file and also no message, so a caller
  // gets no sign that nothing was saved.
  for (int code : {3, 4, 9, -1}) {
    const std::string path = dir.file("none" + std::to_string(code) + ".png");
    VgWriteImage(VtStr(path.c_str()), 2, 2, 100, px, code);
    EXPECT_FALSE(VtFileExists(path.c_str())) << code;
    EXPECT_TRUE(messages().empty()) << code;
  }
}

// 32767 and 32768 lie on either side of the middle of the 16-bit range and must land on 0x7F and
// 0x80 when the picture is read at 8 bits. Grey is repeated in red, green and blue.
TEST_F(VgImageFile, GreyImages) {
  const uint16_t grey[3] = {65535, 32767, 32768};
  VgWriteGreyPNG(VtStr(dir.file("g16.png").c_str()), 3, 1, grey, 16);
  ASSERT_FALSE(VtHasError()) << newestMessage();
  const Picture g = readPicture(dir.file("g16.png"));
  EXPECT_EQ(g.pixels, (std::vector<uint32_t>{0xFFFFFFFF, 0x7F7F7FFF, 0x808080FF}));

  VgWriteGreyImage(VtStr(dir.file("g8.png").c_str()), 3, 1, 0, grey, VG_IMAGE_GREY8_PNG);
  EXPECT_TRUE(VtFileExists(dir.file("g8.png").c_str()));
  // The grey writer takes only its own format codes; a colour code such as PNG32 leaves no file
  // behind.
  VgWriteGreyImage(VtStr(dir.file("gx.png").c_str()), 3, 1, 0, grey, VG_IMAGE_PNG32);
  EXPECT_FALSE(VtFileExists(dir.file("gx.png").c_str()));

  EXPECT_EQ(readPicture(kData + "/grey_2x1.png").pixels, (std::vector<uint32_t>{0x0A0A0AFF, 0xC8C8C8FF}));
  // The second sample has an alpha channel: grey 0x0A with alpha 0x32 keeps both, where the plain
  // grey file above became opaque.
  EXPECT_EQ(readPicture(kData + "/greyalpha_2x1.png").pixels,
            (std::vector<uint32_t>{0x0A0A0A32, 0xC8C8C8FF}));
}

TEST_F(VgImageFile, UnreadableFiles) {
  // Odd values that no file here has, to show that failed calls leave the caller's size alone.
  int w = 11, h = 12;
  // The readability check's own messages.
  const std::string missing = dir.file("missing.png");
  const std::vector<std::string> notThere = {"Unable to open \"" + missing + "\".", "File does not exist."};
  EXPECT_EQ(VgReadImage(VtStr(missing.c_str()), w, h), nullptr);
  EXPECT_EQ(messages(), notThere);
  VgReadImageSize(VtStr(missing.c_str()), w, h);
  EXPECT_EQ(messages(), notThere);
  EXPECT_EQ(w, 11);
  EXPECT_EQ(h, 12);
  // The .iff and .rgb names would pick a special reader by their ending. The same message for all
  // three shows that the directory check comes before that choice.
  for (const char* name : {"folder", "folder.iff", "folder.rgb"}) {
    const std::string folder = dir.file(name);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(VgReadImage(VtStr(folder.c_str()), w, h), nullptr);
    const std::vector<std::string> isFolder = {folder + " is a directory."};
    EXPECT_EQ(messages(), isFolder);
    VgReadImageSize(VtStr(folder.c_str()), w, h);
    EXPECT_EQ(messages(), isFolder);
    EXPECT_EQ(w, 11);
  }

  const std::string broken = dir.write("p", "this is no picture");
  EXPECT_EQ(VgReadImage(VtStr(broken.c_str()), w, h), nullptr);
  const std::string notPicture = "The file is not in a picture format.";
  EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to open \"" + broken + "\".", notPicture}));
  VgReadImageSize(VtStr(broken.c_str()), w, h);
  // Differs from the message of the full read only by the missing period after the name.
  EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to open \"" + broken + "\"", notPicture}));
  EXPECT_EQ(w, 11);

  const uint32_t px[1] = {0};
  // Writes are checked by messages alone, so those of the reads above have to go first.
  VtGlobalExceptionHandler().clear();
  // The picture is first written to a temporary file next to its target and then renamed, so a
  // missing directory is noticed when that file is made, before any picture data is written.
  VgWriteImage(VtStr(dir.file("no/such/dir/x.png").c_str()), 1, 1, 100, px, VG_IMAGE_PNG32);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Could not write image to file.",
                                                  "Unable to make a temporary file beside \"" +
                                                      dir.file("no/such/dir/x.png") +
                                                      "\" (No such file or directory); nothing was saved."}));
}

// A leading "|" or a "msl:" prefix has a meaning of its own to ImageMagick, but only at the start
// of a name. An absolute path would hide it, so the test works with relative names from inside its
// directory.
TEST_F(VgImageFile, NamesReachImageMagickAsPaths) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // From here to the chdir back only EXPECT checks are used. A failing ASSERT would return at once
  // and leave the process in a directory that is about to be removed.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  dir.write("|touch hit", "not a picture");
  int w = 0, h = 0;
  EXPECT_EQ(VgReadImage(VtStr("|touch hit"), w, h), nullptr);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to open \"|touch hit\".",
                                                  "The file is not in a picture format."}));
  VgReadImageSize(VtStr("|touch hit"), w, h);
  const uint32_t px[1] = {0x000000FF};
  VgWriteImageAs(VtStr("|touch hit2"), 1, 1, 100, px);
  VgWriteImage(VtStr("msl:x.png"), 1, 1, 100, px, VG_IMAGE_PNG32);
  // If the names were run as commands, touch would have created these files. The results are
  // stored now, since relative names mean something else after the chdir back.
  const bool hit = VtFileExists("hit") || VtFileExists("hit2");
  const bool literal = VtFileExists("msl:x.png");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_FALSE(hit);
  EXPECT_TRUE(literal);
}

// A picture from elsewhere whose bytes or name ask for a vector or text
// reader is refused before any outside program (a renderer the library would
// start through a shell) can run; the outside programs here only leave a mark.
TEST_F(VgImageFile, ContentThatWouldStartAnOutsideProgramIsNotRead) {
  const std::string bin = dir.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  const std::string mark = dir.file("ran");
  for (const char* program : {"inkscape", "rsvg-convert", "gs", "gsx", "gsc", "convert", "magick"}) {
    const std::string path =
        dir.write("bin/" + std::string(program), "#!/bin/sh\necho \"$0\" >> " + mark + "\n");
    // Without the execute bit the shell would pass over the script and find the real program
    // further down the path.
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
  }
  const char* oldPath = getenv("PATH");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string keep = oldPath ? oldPath : "";
  setenv("PATH", (bin + ":" + keep).c_str(), 1);
  const std::string svg =
      "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
      "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>\n";
  // The same SVG text comes under raster names, without an ending and under its own name, so
  // neither the bytes nor the name alone can let it through. The last rows turn this round: there
  // the ending also asks for a vector or text reader.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"frame.rgb", svg},
      {"frame.png", svg},
      {"frame0001", svg},
      {"drawing.svg", svg},
      {"page.png", "%!PS-Adobe-3.0\n0 0 moveto showpage\n"},
      {"page.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 4 4\nshowpage\n"},
      {"draw.mvg", "viewbox 0 0 4 4\nfill red rectangle 0 0 3 3\n"},
      {"notes.txt", "four by four\n"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write(c.name, c.bytes);
    VtGlobalExceptionHandler().clear();
    EXPECT_TRUE(readPicture(path).pixels.empty()) << c.name;
    int w = -3, h = -3;
    VgReadImageSize(VtStr(path.c_str()), w, h);
    EXPECT_EQ(w, -3) << c.name;
    EXPECT_EQ(VgReadMagickImage(VtStr(path.c_str()), true), nullptr) << c.name;
  }
  // The loop above uses only EXPECT checks, so this line is reached even when a case fails.
  setenv("PATH", keep.c_str(), 1);
  EXPECT_FALSE(VtFileExists(mark.c_str())) << TempDir::read(mark);
  // Pictures still read, by their bytes whatever their names.
  const std::string png = TempDir::read(kData + "/rgba_3x2.png");
  EXPECT_EQ(readPicture(dir.write("picture.png", png)).pixels.size(), 6u);
  // The same bytes without a known ending still read, so the refusals above do not come from a
  // strict rule about names.
  EXPECT_EQ(readPicture(dir.write("picture0001", png)).pixels.size(), 6u);
}

TEST_F(VgImageFile, IffNamesGoToTheIffReader) {
  const uint32_t px[2] = {0x11223344, 0x55667788};
  const std::string iff = iffRawRGBA(2, 1, px);
  // ".iff" alone is an IFF name; "x.IFF" is not, so ImageMagick reads it.
  EXPECT_EQ(readPicture(dir.write(".iff", iff)).pixels, std::vector<uint32_t>(px, px + 2));
  int w = 0, h = 0;
  VgReadImageSize(VtStr(dir.file(".iff").c_str()), w, h);
  EXPECT_EQ(w, 2);
  // The upper-case ending is not taken for IFF, and the PNG inside is recognised by its bytes.
  VgWriteImage(VtStr(dir.file("x.IFF").c_str()), 2, 1, 100, px, VG_IMAGE_PNG32);
  EXPECT_EQ(readPicture(dir.file("x.IFF")).pixels, std::vector<uint32_t>(px, px + 2));

  // With a lower-case ".iff" the name decides alone: the PNG inside is not tried as a PNG. The
  // reader's complaint goes to stderr, and the handler gets a general message.
  const std::string pngAsIff = dir.write("x.iff", TempDir::read(kData + "/grey_2x1.png"));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(readPicture(pngAsIff).pixels.empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\"" + pngAsIff + "\": could not read iff header");
  EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to read .iff image"}));
}

// An SGI file: header fields, the header cut to headerBytes, then
// dataBytes of pixels (by default all that the header asks for).
std::string sgiFile(int storage, int bytes, int dimension, int width, int height, int channels,
                    uint32_t colourMap = 0, size_t headerBytes = 512, int64_t dataBytes = -1) {
  // SGI headers are big-endian. The fields up to the channel count take 12 bytes, the three
  // numbers 12 and the name 80, so the colour map lies at offset 104; 404 more bytes make 512.
  std::string h = be16(0x01DA) + char(storage) + char(bytes) + be16(uint32_t(dimension)) +
                  be16(uint32_t(width)) + be16(uint32_t(height)) + be16(uint32_t(channels)) + be32(0) +
                  be32(255) + be32(0) + std::string(80, '\0') + be32(colourMap) + std::string(404, '\0');
  // Cuts the header short for tests of truncated files; a value above 512 would pad it with zeros.
  h.resize(headerBytes);
  // Starting with size_t keeps the product out of int. A zero width, height or channel count gives
  // no data, which is why those cases pass 36 bytes themselves, as many as a 4 x 3 picture of
  // three channels.
  const size_t data = dataBytes < 0 ? size_t(width) * height * channels * bytes : size_t(dataBytes);
  return h + std::string(data, '\x40');
}

// An RLE SGI file of one grey level: each row one run and its end.
std::string sgiRle(int width, int height, int channels) {
  std::string offsets, lengths, rows;
  // Two tables follow the header, row offsets and row lengths, each with four bytes for a row of a
  // channel. For 4 x 3 with 4 channels that is 12 rows, so the first row starts at 512 + 96 = 608
  // and row i at 608 + 3i.
  const uint32_t first = 512 + 8 * uint32_t(height * channels);
  for (int i = 0; i < height * channels; ++i) {
    offsets += be32(first + 3 * uint32_t(i));
    lengths += be32(3);
    // A count with its top bit clear repeats the next byte that many times, and a zero ends the
    // row. The width must therefore stay between 1 and 127.
    rows += std::string{char(width), '\x30', '\0'};
  }
  return sgiFile(1, 1, 3, width, height, channels, 0, 512, 0) + offsets + lengths + rows;
}

// VgReadImageSize has to agree with a full read about which files are pictures and how large they
// are, without decoding their pixels. Each file goes through both, and the two outcomes are
// compared.
TEST_F(VgImageFile, SizesComeFromHeadersAndAreRefusedWhereTheReadIs) {
  const uint32_t px[6] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0x05060708};
  const std::string png = TempDir::read(kData + "/rgba_3x2.png");
  VgWriteImage(VtStr(dir.file("w.jpg").c_str()), 3, 2, 90, px, VG_IMAGE_JPEG);
  const std::string jpeg = TempDir::read(dir.file("w.jpg"));
  // The baseline frame header: after the marker come two bytes of length and one of precision, so
  // the height is at offsets 5 and 6. Setting it to zero makes a JPEG without rows.
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  std::string jpegNoRows = jpeg;
  jpegNoRows[sof + 5] = jpegNoRows[sof + 6] = '\0';
  std::string pngNoWidth = png;
  // The width is the first field of the IHDR chunk, behind the 8-byte signature, the 4-byte chunk
  // length and the 4-byte chunk name.
  pngNoWidth.replace(16, 4, std::string(4, '\0'));
  const std::string rgb8 = iffTableHeader(3, 2, 1, 0, 1, 0);
  const std::string tile = iffTile(0, 0, 2, 1, std::string(18, '\x20'));
  // Which cases read: 1 both, 0 neither, -1 as the full read does (the
  // image library's policy decides), 2 the size only (damaged pixels).
  struct Case {
    // The name is part of the case. The same SGI bytes read as .rgb, as .png or without an ending,
    // but are refused as .raw.
    const char* name;
    // Some files sit exactly on an edge. At 612 x 255 = 156060 pixels, 10404 x 15 just fits and
    // 10421 x 15 = 156315 does not. A bitmap 9 wide needs two bytes a row, so two rows take four
    // bytes and three are too few. A maximum value of 256 means two bytes a sample, so 2 x 1 RGB
    // needs 12 and 11 fail; 65536 means four, so two grey samples need 8.
    std::string file;
    // The value 2 is for an IFF whose second tile is bad: the header check looks only at the first
    // tile, so the size is reported although decoding fails.
    int reads;
  } cases[] = {
      {"u8.rgb", sgiFile(0, 1, 3, 4, 3, 3), 1},
      {"u16.sgi", sgiFile(0, 2, 3, 4, 3, 3), 1},
      {"rle.rgb", sgiRle(4, 3, 4), 1},
      {"one-dimension.bw", sgiFile(0, 1, 1, 4, 3, 1), 1},
      {"two-channels.int", sgiFile(0, 1, 2, 4, 3, 2), 1},
      {"alpha.rgba", sgiFile(0, 1, 3, 4, 3, 4), 1},
      {"inta.inta", sgiFile(0, 1, 3, 2, 2, 2), 1},
      {"frame0001", sgiFile(0, 1, 3, 4, 3, 3), 1},
      {"sgi-named.png", sgiFile(0, 1, 3, 4, 3, 3), 1},
      {"storage2.rgb", sgiFile(2, 1, 3, 4, 3, 3), 0},
      {"bytes0.rgb", sgiFile(0, 0, 3, 4, 3, 3), 0},
      {"bytes3.rgb", sgiFile(0, 3, 3, 4, 3, 3), 0},
      {"dimension0.rgb", sgiFile(0, 1, 0, 4, 3, 3), 0},
      {"dimension4.rgb", sgiFile(0, 1, 4, 4, 3, 3), 0},
      {"channels0.rgb", sgiFile(0, 1, 3, 4, 3, 0, 0, 512, 36), 0},
      {"channels5.rgb", sgiFile(0, 1, 3, 4, 3, 5), 0},
      {"colourmap.rgb", sgiFile(0, 1, 3, 4, 3, 3, 1), 0},
      {"width0.rgb", sgiFile(0, 1, 3, 0, 3, 3, 0, 512, 36), 0},
      {"height0.rgb", sgiFile(0, 1, 3, 4, 0, 3, 0, 512, 36), 0},
      {"header511.rgb", sgiFile(0, 1, 3, 4, 3, 3, 0, 511, 0), 0},
      {"header100.rgb", sgiFile(0, 1, 3, 4, 3, 3, 0, 100, 0), 0},
      // 612 bytes hold at most 612 x 255 pixels for the image library.
      {"larger-than-its-file.rgb", sgiFile(0, 1, 3, 10421, 15, 1, 0, 512, 100), 0},
      {"as-large-as-its-file.rgb", sgiFile(0, 1, 3, 10404, 15, 1, 0, 512, 100), 1},
      {"beyond-the-policy.rgb", sgiFile(0, 1, 3, 65535, 1, 1), -1},
      {"sgi-named.raw", sgiFile(0, 1, 3, 4, 3, 3), 0},
      {"empty.rgb", "", 0},
      {"magic-only.rgb", be16(0x01DA), 0},
      {"pixels-cut.rgb", sgiFile(0, 1, 3, 4, 3, 3, 0, 512, 5), 1},
      {"a.iff", iffFile(rgb8, tile), 1},
      // Chunks to skip and a text to keep, well beyond the first 4 kB.
      {"far-tiles.iff",
       iffChunk("JUNK", std::string(5000, 'j')) +
           iffFile(rgb8, tile,
                   iffChunk("AUTH", std::string(10001, 'a')) + iffChunk("XTRA", std::string(9001, 'x'))),
       1},
      {"sixteen.iff", iffFile(iffTableHeader(1, 1, 1, 1, 1, 0), iffTile(0, 0, 0, 0, std::string(6, 'a'))), 1},
      {"tbhd28.iff", iffFile(iffTableHeader(3, 2, 1, 0, 1, 0, 28), tile), 0},
      {"no-tiles.iff", iffFile(iffTableHeader(3, 2, 1, 0, 0, 0), tile), 0},
      {"compression2.iff", iffFile(iffTableHeader(3, 2, 1, 0, 1, 2), tile), 0},
      {"tile-too-wide.iff", iffFile(rgb8, iffTile(0, 0, 3, 1, std::string(24, 'a'))), 0},
      {"depth.iff", iffFile(iffTableHeader(1, 1, 4, 0, 1, 0), iffTile(0, 0, 0, 0, "abcd")), 0},
      {"png-named.iff", png, 0},
      {"cut-header.iff", iffFile(rgb8, tile).substr(0, 30), 0},
      {"second-tile-bad.iff",
       iffFile(iffTableHeader(3, 2, 1, 0, 2, 0), tile + iffTile(2, 0, 1, 0, std::string(8, 'a'))), 2},
      {"good.png", png, 1},
      {"no-width.png", pngNoWidth, 0},
      {"cut.png", png.substr(0, 20), 0},
      {"good.jpg", jpeg, 1},
      {"no-rows.jpg", jpegNoRows, 0},
      {"cut.jpg", jpeg.substr(0, 100), 0},
      {"good.ppm", "P6\n2 1\n255\n" + std::string(6, 'a'), 1},
      {"empty.ppm", "P6\n0 0\n255\n", 0},
      {"maxval0.ppm", "P6\n2 1\n0\n" + std::string(6, 'a'), 0},
      {"wide.ppm", "P6\n65535 1\n255\n" + std::string(196605, 'a'), -1},
      // The header read here refuses what the full reader refuses.
      {"comments.ppm", "P6\n# made here\n2#x\n 1\n255\n" + std::string(6, 'a'), 1},
      {"crlf.ppm", "P6\r\n2 1\r\n255\r\n" + std::string(6, 'a'), 1},
      {"on-one-line.ppm", "P6 2 1 255 " + std::string(6, 'a'), 1},
      {"comment-after-maxval.ppm", "P6\n2 1\n255#c\n" + std::string(6, 'a'), 1},
      {"sixteen-bit.pgm", "P5\n2 1\n65535\n" + std::string(4, 'a'), 1},
      {"thirty-two-bit-cut.pgm", "P5\n2 1\n65536\n" + std::string(4, 'a'), 0},
      {"thirty-two-bit.pgm", "P5\n2 1\n65536\n" + std::string(8, 'a'), 1},
      {"maxval-past-32-bits.pgm", "P5\n2 1\n99999999999999999999\n" + std::string(8, 'a'), 1},
      {"pixels-cut.ppm", "P6\n2 1\n255\n" + std::string(5, 'a'), 0},
      {"sixteen-bit-cut.ppm", "P6\n2 1\n256\n" + std::string(11, 'a'), 0},
      {"much-too-few.ppm", "P6\n100 100\n255\n" + std::string(100, 'a'), 0},
      {"header-cut.ppm", "P6\n2 1\n", 0},
      {"no-separator.ppm", "P6\n2 1\n255" + std::string(6, 'a'), 0},
      {"any-character-ends-a-value.ppm", "P6\n2x 1,255\t" + std::string(6, 'a'), 1},
      {"a-value-begins-with-a-digit.ppm", "P6\n+2 1\n255\n" + std::string(6, 'a'), 0},
      {"maxval-no-number.ppm", "P6\n2 1\nx255\n" + std::string(6, 'a'), 0},
      {"negative.ppm", "P6\n-2 1\n255\n" + std::string(6, 'a'), 0},
      {"bitmap.pbm", "P4\n9 2\n" + std::string(4, 'a'), 1},
      {"bitmap-cut.pbm", "P4\n9 2\n" + std::string(3, 'a'), 0},
      {"text.pbm", "P1\n3 1\n101\n", 1},
      {"text.pgm", "P2\n2 2\n255\n1 2 3 4\n", 1},
      {"text-too-few.ppm", "P3\n2 2\n255\n1 2 3\n", 0},
      {"text-too-few.pbm", "P1\n4 4\n1\n\n\n\n\n\n\n\n\n\n\n\n\n\n", 0},
      // Any character but a blank starts a plain picture's sample.
      {"text-of-letters.pgm", "P2\n2 1\n255\na b\n", 1},
      {"text-run-ends-with-any-character.pgm", "P2\n2 1\n255\n1,2\n", 1},
      {"text-vertical-tab-is-a-sample.pgm", "P2\n2 1\n255\n\v 1\n", 1},
      {"text-one-letter-and-one-run-of-three.pgm", "P2\n3 1\n255\nx1\n", 0},
      {"text-bitmap-of-any-character.pbm", "P1\n3 1\n1x1\n", 1},
      {"text-bitmap-comment-after-a-sample.pbm", "P1\n2 1\n1#c\n1\n", 1},
      {"text-past-32-bits.pgm", "P2\n2 1\n99999999999\n1 2\n", 1},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write(c.name, c.file);
    VtGlobalExceptionHandler().clear();
    testing::internal::CaptureStderr();
    const Picture full = readPicture(path);
    const std::string fullStderr = testing::internal::GetCapturedStderr();
    // Saved before the size call, which reports through the same handler.
    const std::vector<std::string> fullMessages = messages();
    int w = -3, h = -3;
    testing::internal::CaptureStderr();
    VgReadImageSize(VtStr(path.c_str()), w, h);
    const std::string sizeStderr = testing::internal::GetCapturedStderr();
    // The size call returns nothing, so a width that is no longer -3 is the sign that it
    // succeeded.
    const bool read = !full.pixels.empty(), sized = w != -3;
    if (c.reads >= 0) {
      EXPECT_EQ(read, c.reads == 1) << c.name << ": " << (fullMessages.empty() ? "" : fullMessages[0]);
      EXPECT_EQ(sized, c.reads >= 1) << c.name;
    } else {
      // Whether the picture reads depends on the machine's policy, so only the agreement of the
      // two calls is checked.
      EXPECT_EQ(sized, read) << c.name;
    }
    if (sized) {
      EXPECT_TRUE(messages().empty()) << c.name;
      if (read) {
        EXPECT_EQ(w, full.width) << c.name;
        EXPECT_EQ(h, full.height) << c.name;
      }
      continue;
    }
    // Width and height are set together or not at all.
    EXPECT_EQ(h, -3) << c.name;
    const bool iff = std::string(c.name).find(".iff") != std::string::npos;
    // The IFF reader's complaints are the same; other refusals are said
    // without the reader's final period, over the reason.
    const std::vector<std::string> m = messages();
    if (iff) {
      EXPECT_EQ(m, fullMessages) << c.name;
    } else {
      ASSERT_EQ(m.size(), 2u) << c.name;
      EXPECT_EQ(m[0], "Unable to open \"" + path + "\"") << c.name;
      // rfind with position 0 tests the beginning of the string. The reason differs from format to
      // format, so only its first word is compared.
      EXPECT_EQ(m[1].rfind("The ", 0), 0u) << c.name << ": " << m[1];
    }
    // Only the IFF reader writes to stderr, and for a refused file it must print the same text in
    // both calls.
    EXPECT_EQ(sizeStderr, iff ? fullStderr : "") << c.name;
  }
}

// The pixels can go to memory of the caller's choice, and a refusal from that side must end as an
// ordinary error with a null result.
TEST_F(VgImageFile, AllocatorsAndBuffers) {
  const std::string path = kData + "/rgba_3x2.png";
  int w = 0, h = 0;
  auto refuse = [](size_t, void*) -> uint32_t* { return nullptr; };
  EXPECT_EQ(VgReadImageAlloc(VtStr(path.c_str()), w, h, refuse, nullptr), nullptr);
  EXPECT_TRUE(VtHasError());

  std::vector<uint32_t> buffer(6, 0);
  // The capacity is counted in pixels, not bytes. On success the function returns the caller's own
  // buffer, so there is nothing extra to free.
  EXPECT_EQ(VgReadImageInto(VtStr(path.c_str()), w, h, buffer.data(), buffer.size()), buffer.data());
  EXPECT_EQ(buffer[0], 0xFFFFFFFFu);
  std::vector<uint32_t> small(5, 0);
  // Five places for six pixels: refused as a whole, and the zeros checked below show that not even
  // the part that fits was written.
  EXPECT_EQ(VgReadImageInto(VtStr(path.c_str()), w, h, small.data(), small.size()), nullptr);
  EXPECT_TRUE(VtHasError());
  EXPECT_EQ(small, std::vector<uint32_t>(5, 0));
}

TEST_F(VgImageFile, ImageMagickWorksInAnyOrderOfCalls) {
  // Each test runs in a process of its own: the size comes first here.
  const std::string path = kData + "/rgba_3x2.png";
  int w = 0, h = 0;
  VgReadImageSize(VtStr(path.c_str()), w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(readPicture(path).width, 3);
  // Set back before each size call, since a 3 left from the last one would hide a call that did
  // nothing.
  w = 0;
  VgReadImageSize(VtStr(path.c_str()), w, h);
  EXPECT_EQ(w, 3);
  const uint32_t px[1] = {0xFF00FFFF};
  VgWriteImage(VtStr(dir.file("a.png").c_str()), 1, 1, 100, px, VG_IMAGE_PNG24);
  w = 0;
  VgReadImageSize(VtStr(path.c_str()), w, h);
  EXPECT_EQ(w, 3);
  unsigned char* xpm = nullptr;
  size_t n = 0;
  VgEncodeXPM(px, 1, 1, &xpm, &n);
  ASSERT_NE(xpm, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(xpm), 9), "/* XPM */");
  // Frees the encoded bytes and sets the pointer to null, so it can't be used or freed again by
  // mistake.
  VgFreeEncoded(&xpm);
  EXPECT_EQ(xpm, nullptr);
  EXPECT_TRUE(messages().empty());
}

// JPEG is lossy, so the picture read back is compared by size and not by colour.
TEST_F(VgImageFile, JpegInMemory) {
  std::vector<uint32_t> px(8 * 4, 0x336699FF);
  unsigned char* data = nullptr;
  size_t n = 0;
  VgEncodeJPEG(px.data(), 8, 4, 90, &data, &n);
  ASSERT_NE(data, nullptr);
  // Has to end the test on failure, because the checks of the last two bytes index from n.
  ASSERT_GT(n, 4u);
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1], 0xD8);
  EXPECT_EQ(data[n - 2], 0xFF);
  EXPECT_EQ(data[n - 1], 0xD9);
  // Built with an explicit length, as the data may contain zero bytes, and copied before the
  // encoder's buffer is freed.
  const std::string path = dir.write("m.jpg", std::string(reinterpret_cast<char*>(data), n));
  VgFreeEncoded(&data);
  const Picture p = readPicture(path);
  EXPECT_EQ(p.width, 8);
  EXPECT_EQ(p.height, 4);

  data = nullptr;
  n = 0;
  // Without pixels the encoder must leave the output pointer null and report an error.
  VgEncodeJPEG(nullptr, 8, 4, 90, &data, &n);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to allocate image."}));
}

// Kinds 1 and 2 are quarter turns that undo each other, and kind 3 is a half turn. A picture of 3
// x 2 different values tells the directions apart and shows that width and height change places.
TEST(VgPixelImage, TurnsAndFields) {
  VgPixelImage src(3, 2);
  for (int i = 0; i < 6; ++i) src.pixels[i] = uint32_t(i + 1);
  VgPixelImage a, b;
  src.rotate(a, 1);
  EXPECT_EQ(a.width, 2);
  EXPECT_EQ(a.height, 3);
  // (x, y) goes to (h - 1 - y, x): pixel 1 at (0, 0) to (1, 0).
  EXPECT_EQ(std::vector<uint32_t>(a.pixels, a.pixels + 6), (std::vector<uint32_t>{4, 1, 5, 2, 6, 3}));
  a.rotate(b, 2);
  EXPECT_EQ(std::vector<uint32_t>(b.pixels, b.pixels + 6), std::vector<uint32_t>(src.pixels, src.pixels + 6));
  src.rotate(a, 3);
  // Source and target are the same object, so the turn must not overwrite pixels it still has to
  // read. Two half turns give the starting picture again.
  a.rotate(a, 3);  // in place
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(std::vector<uint32_t>(a.pixels, a.pixels + 6), std::vector<uint32_t>(src.pixels, src.pixels + 6));

  VgPixelImage keep(1, 1);
  keep.pixels[0] = 42;
  uint32_t* before = keep.pixels;
  // An unknown kind leaves the target as it was. The pointer is compared too, so freeing and
  // allocating again would also count as a change.
  for (int kind : {0, 4, -1}) src.rotate(keep, kind);
  EXPECT_EQ(keep.pixels, before);
  EXPECT_EQ(keep.width, 1);
  EXPECT_EQ(keep.pixels[0], 42u);

  uint32_t rows[5] = {10, 11, 12, 13, 14};
  int n = -1;
  // One pixel wide and five rows high: the even field has rows 0, 2 and 4, the odd one rows 1 and
  // 3. The row count comes back through the last argument, and the arrays belong to the caller.
  uint32_t* even = VgExtractField(rows, 1, 5, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<uint32_t>(even, even + 3), (std::vector<uint32_t>{10, 12, 14}));
  uint32_t* odd = VgExtractOddField(rows, 1, 5, &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::vector<uint32_t>(odd, odd + 2), (std::vector<uint32_t>{11, 13}));
  delete[] even;
  delete[] odd;
}

TEST(VgPixelImage, GammaAndAlphaScale) {
  VtGlobalExceptionHandler().clear();
  uint32_t px[2] = {0x4000FF80, 0x01020304};
  const uint32_t orig[2] = {px[0], px[1]};
  VgApplyGamma(px, 2, 1, 1.0f);
  EXPECT_EQ(px[0], orig[0]);
  EXPECT_EQ(px[1], orig[1]);
  VgApplyGamma(px, 2, 1, 2.0f);
  // Each colour becomes 255 x (c / 255)^(1 / gamma). For 0x40 = 64 and gamma 2 that is 127.75, cut
  // to 0x7F; 0 and 255 map to themselves, and alpha stays 0x80.
  EXPECT_EQ(px[0], 0x7F00FF80u);
  // NaN fails comparisons of either kind, so a check that only looks for values of zero or less
  // would let it through. All three must report an error and leave the pixel alone.
  for (float g : {0.0f, -1.0f, std::nanf("")}) {
    uint32_t q = 0x40404040;
    VtGlobalExceptionHandler().clear();
    VgApplyGamma(&q, 1, 1, g);
    EXPECT_EQ(q, 0x40404040u);
    EXPECT_TRUE(VtHasError());
  }
  uint32_t a[3] = {0x11223380, 0x112233FF, 0x11223301};
  // Only the lowest byte is scaled. A carry out of it would change blue: 0xFF doubled is 510 and
  // has to stop at 0xFF.
  VgScaleAlpha(a, 3, 1, 2.0f);
  EXPECT_EQ(a[0], 0x112233FFu);  // 256 kept within the byte
  EXPECT_EQ(a[1], 0x112233FFu);
  EXPECT_EQ(a[2], 0x11223302u);
}

}  // namespace

// A 3 x 2 picture reads when its width, height and area are each just at
// the limit, and is refused, with the limit, when any one is one short.
TEST_F(VgImageFile, PicturesAtTheLimitsReadAndOnePastAreRefused) {
  // The limits apply to the whole process, so the destructor puts the defaults back even when a
  // failing ASSERT leaves the test early.
  struct Restore {
    ~Restore() { VgSetImageLimits(VgDefaultImageLimits()); }
  } restore;
  const std::string path = kData + "/rgba_3x2.png";
  struct Case {
    uint64_t width, height, area;
    bool reads;
  } cases[] = {
      {3, 2, 6, true},
      {2, 2, 6, false},
      {3, 1, 6, false},
      {3, 2, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.area));
    // Starting from the defaults keeps whatever else the limits hold at its normal value.
    VgImageLimits limits = VgDefaultImageLimits();
    limits.width = c.width;
    limits.height = c.height;
    limits.area = c.area;
    VgSetImageLimits(limits);
    VtGlobalExceptionHandler().clear();
    const Picture p = readPicture(path);
    EXPECT_EQ(p.pixels.size(), c.reads ? 6u : 0u);
    // The message names the picture's size and the limits in force, not which of the three was
    // broken, so one pattern serves all the refused cases.
    const std::vector<std::string> refusal = {"Unable to open \"" + path + "\".",
                                              "The picture is 3 x 2 pixels, larger than the limit of " +
                                                  std::to_string(c.width) + " x " + std::to_string(c.height) +
                                                  " pixels (" + std::to_string(c.area) + " pixels in all)."};
    EXPECT_EQ(messages(), c.reads ? std::vector<std::string>{} : refusal);

    // Writing a picture of that size is refused under the same limits, not
    // aborted inside the library.
    VtGlobalExceptionHandler().clear();
    const uint32_t px[6] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0x05060708};
    const std::string out = dir.file("out.png");
    // Removes the file of the previous round; otherwise a refused write would seem to have
    // produced it. The first time there is nothing to remove, and the result is ignored.
    std::remove(out.c_str());
    VgWriteImage(VtStr(out.c_str()), 3, 2, 90, px, VG_IMAGE_PNG32);
    EXPECT_EQ(messages(), c.reads ? std::vector<std::string>{}
                                  : std::vector<std::string>{"Could not write image to file."});
    // A refused write must not leave a file with content either.
    EXPECT_EQ(!TempDir::read(out).empty(), c.reads);
  }
}

// Small files (PNG, GIF) that decode to enormous pictures: with limits of our own
// below any system policy, both are refused with the reason and the limit,
// before the library spends memory on their pixels.
TEST_F(VgImageFile, PicturesBeyondTheLimitsAreRefusedWithTheLimit) {
  // As in the test above, the defaults return however this test ends.
  struct Restore {
    ~Restore() { VgSetImageLimits(VgDefaultImageLimits()); }
  } restore;
  VgImageLimits limits = VgDefaultImageLimits();
  limits.width = limits.height = 4000;
  limits.area = 16000000;
  VgSetImageLimits(limits);
  // At four bytes a pixel even the smallest of these pictures would take 144 MB, so decoding one
  // would show clearly in the peak memory of the process.
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  for (const char* name : {"bomb_6000x6000.png", "bomb_10000x10000.png", "bomb_10000x10000.gif"}) {
    const std::string path = kData + "/" + name;
    // Cuts the side out of the name: behind the five characters of "bomb_" and up to the first x,
    // so "6000" or "10000".
    const std::string side = std::string(name).substr(5, std::string(name).find('x') - 5);
    const std::string why = "The picture is " + side + " x " + side +
                            " pixels, larger than the limit of 4000 x 4000 pixels (16000000 pixels in all).";
    EXPECT_TRUE(readPicture(path).pixels.empty()) << name;
    EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to open \"" + path + "\".", why})) << name;
    int w = -3, h = -3;
    VgReadImageSize(VtStr(path.c_str()), w, h);
    EXPECT_EQ(w, -3) << name;
    EXPECT_EQ(messages(), (std::vector<std::string>{"Unable to open \"" + path + "\"", why})) << name;
  }
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  // The peak resident size (kilobytes) grew by less than 50 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024);

  // A picture within the limits still reads. One whose header is not read
  // here (a JPEG) is refused by the library itself, with its size and the
  // limit.
  const Picture small = readPicture(kData + "/rgba_3x2.png");
  ASSERT_EQ(small.width, 3);
  const std::string jpeg = dir.file("small.jpg");
  // Written while 3 x 2 is still allowed, because the smaller limits set next would refuse the
  // write as well.
  VgWriteImage(VtStr(jpeg.c_str()), 3, 2, 90, small.pixels.data(), VG_IMAGE_JPEG);
  // The area stays at 16000000, which is why the messages below still quote it beside 2 x 2.
  limits.width = limits.height = 2;
  VgSetImageLimits(limits);
  EXPECT_TRUE(readPicture(kData + "/rgba_3x2.png").pixels.empty());
  EXPECT_EQ(messages()[1].rfind("The picture is 3 x 2 pixels, larger than the limit of 2 x 2 pixels", 0), 0u);
  EXPECT_TRUE(readPicture(jpeg).pixels.empty());
  EXPECT_EQ(
      messages(),
      (std::vector<std::string>{
          "Unable to open \"" + jpeg + "\".",
          "The picture is 3 x 2 pixels, larger than the limit of 2 x 2 pixels (16000000 pixels in all)."}));
}
