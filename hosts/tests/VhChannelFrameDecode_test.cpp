/*
 * Gives header and frame bytes to VhDecodeChannelFrame() and checks the pixels, or the text pushed
 * on the global handler when the bytes are refused. Frames arrive top row first, while the image
 * holds its bottom row first, each pixel packed as red, green, blue and a full last byte. After a
 * successful decode the caller frees the pixels with delete[]; after a refusal the pointer is
 * null. A separate test covers the reply that packs header and frame together, where each length
 * is tried at and just past its bound.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosts/VhChannelFrame.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

VtByteBuffer bytes(const std::string& s) {
  VtByteBuffer b;
  if (s.empty()) return b;
  char* p = static_cast<char*>(malloc(s.size()));
  memcpy(p, s.data(), s.size());
  // The buffer takes over the malloc'ed block, so it is not freed here.
  b.adopt(p, s.size());
  return b;
}

class ChannelFrameDecode : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // The newest message after a failed decode.
  std::string failure(const std::string& header, const std::string& frame) {
    // Cleared first, so the message returned can't stem from an earlier case in the same test.
    VtGlobalExceptionHandler().clear();
    VhChannelImage image;
    EXPECT_FALSE(VhDecodeChannelFrame(bytes(header), bytes(frame), image));
    EXPECT_EQ(image.pixels, nullptr);
    return pvtest::newestMessage();
  }
};

TEST_F(ChannelFrameDecode, ColourRowsArriveTopFirst) {
  // 2 x 2: top row red, green; bottom row blue, white.
  const std::string frame("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
  VhChannelImage image;
  // The header is i for image, c for colour, then width and height in two bytes each, high byte
  // first. Bytes after the twelve that 2 x 2 needs are ignored, though one too few is refused
  // further down.
  ASSERT_TRUE(
      VhDecodeChannelFrame(bytes(std::string("ic\x00\x02\x00\x02", 6)), bytes(frame + "extra"), image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.kind, 1);
  EXPECT_EQ(image.pixels[0], 0x0000FFFFu);  // bottom row first
  EXPECT_EQ(image.pixels[1], 0xFFFFFFFFu);
  EXPECT_EQ(image.pixels[2], 0xFF0000FFu);
  EXPECT_EQ(image.pixels[3], 0x00FF00FFu);
  delete[] image.pixels;
}

// Every size of a few pixels, each pixel's bytes its own: the pixels read
// four bytes at a time and the frame's last one, read alone, come out alike.
TEST_F(ChannelFrameDecode, ColourPixelsOfEverySmallSizeKeepTheirBytes) {
  for (int w = 1; w <= 5; ++w)
    for (int h = 1; h <= 3; ++h) {
      std::string frame;
      // 17 is odd, so 17 * k + 3 repeats modulo 256 only after 256 steps; with at most 45 bytes no
      // two are equal, and a swapped or shifted byte shows.
      for (int k = 0; k < 3 * w * h; ++k) frame += char(17 * k + 3);
      std::string header("ic", 2);
      header += {char(0), char(w), char(0), char(h)};
      VhChannelImage image;
      ASSERT_TRUE(VhDecodeChannelFrame(bytes(header), bytes(frame), image)) << w << " x " << h;
      for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
          // Image row r is frame row h - 1 - r. For 2 x 3 pixels, r = 0 and x = 1 give byte 3 * (2
          // * 2 + 1) = 15, the last pixel of the frame.
          const unsigned char* p =
              reinterpret_cast<const unsigned char*>(frame.data()) + 3 * ((h - 1 - r) * w + x);
          // For a single pixel the bytes are 3, 20 and 37, which makes 0x031425FF.
          const uint32_t want = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFFu;
          EXPECT_EQ(image.pixels[r * w + x], want) << w << " x " << h << " at " << x << ", " << r;
        }
      delete[] image.pixels;
    }
}

TEST_F(ChannelFrameDecode, GreyValuesFillAllThreeChannels) {
  VhChannelImage image;
  // Format b has one byte per pixel, so 1 x 1 needs a single byte, and 0x40 is repeated for red,
  // green and blue.
  ASSERT_TRUE(VhDecodeChannelFrame(bytes(std::string("ib\x00\x01\x00\x01", 6)), bytes("\x40"), image));
  EXPECT_EQ(image.kind, 2);
  EXPECT_EQ(image.pixels[0], 0x404040FFu);
  delete[] image.pixels;
}

TEST_F(ChannelFrameDecode, BadBlocksAreRefusedWithTheirTexts) {
  struct Case {
    std::string header, frame;
    const char* message;
  };
  // The size cases sit one byte short: 4 x 4 grey needs 16 and gets 15, and 640 x 480 colour gets
  // 921599. 65535 x 65535 x 3 is more than 32 bits hold and must still count as larger than 16. A
  // 0 x 0 frame needs no bytes, so its length matches and a check of its own refuses it.
  const Case cases[] = {
      {"", "", "Camera channel contained no image data."},
      {"t", "", "Camera channel contained timecode data."},
      {"x", "", "Unknown channel type."},
      {"i", "", "Invalid image type data."},
      {"iq", "", "Unknown pixel format."},
      {"ic\x01", "", "Can't get image width."},
      {std::string("ic\x00\x02\x00", 5), "", "Can't get image height."},
      {std::string("ib\x00\x04\x00\x04", 6), std::string(15, 'a'), "Frame data does not match type."},
      {std::string("ic\x02\x80\x01\xe0", 6), std::string(640 * 480 * 3 - 1, 'a'),
       "Frame data does not match type."},
      {std::string("ic\xff\xff\xff\xff", 6), std::string(16, 'a'), "Frame data does not match type."},
      {std::string("ic\x00\x00\x00\x00", 6), "", "The frame is 0 x 0 pixels, which has no picture."},
      {std::string("ib\x00\x00\x00\x04", 6), "", "The frame is 0 x 4 pixels, which has no picture."},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.header, c.frame), c.message) << c.message;
  // With the channel given, the message names it.
  VhChannelImage image;
  EXPECT_FALSE(
      VhDecodeChannelFrame(bytes(std::string("ic\x00\x05\x00\x00", 6)), bytes(""), image, nullptr, "cam3"));
  EXPECT_EQ(pvtest::newestMessage(), "Channel cam3 sent a frame of 5 x 0 pixels, which has no picture.");
}

// A reply's header and frame lengths may reach exactly to what the reply
// holds; one byte more is refused before anything is copied.
TEST(ChannelFrameReply, LengthsUpToTheBytesHeldAreTakenAndOnePastRefused) {
  const std::string header("ic\0\1\0\1", 6), frame = "abc";
  const std::string good = VhEncodeChannelFrameReply(header, frame);
  // good: 't', u16 header length, header, 'f', u32 frame length, frame.
  auto withHeaderLength = [&](int n) {
    std::string r = good;
    r[1] = char(n >> 8);
    r[2] = char(n);
    return r;
  };
  auto withFrameLength = [&](uint32_t n) {
    std::string r = good;
    for (int i = 0; i < 4; ++i) r[10 + i] = char(n >> (24 - 8 * i));
    return r;
  };
  struct Case {
    const char* what;
    std::string reply;
    const char* error;  // null: taken
    size_t frameBytes;  // when taken
  } cases[] = {
      {"as written", good, nullptr, 3},
      {"frame shorter than the reply", withFrameLength(2), nullptr, 2},
      // The header running to the reply's end leaves no 'f'.
      {"header to the end", withHeaderLength(int(good.size() - 3)), "Communication error.", 0},
      {"header one past the end", withHeaderLength(int(good.size() - 2)), "Communication error", 0},
      {"frame one past the end", withFrameLength(4), "Communication error", 0},
      {"frame length with the top bit", withFrameLength(0x80000003u), "Communication error", 0},
  };
  // The two error texts differ by their full stop: with it when no f follows the header, without
  // it when a length runs past the reply. 0x80000003 keeps the true length 3 in its low bits, so
  // dropping the top bit would wrongly accept it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtByteBuffer h, f;
    const char* error = VhParseChannelFrameReply(c.reply.data(), c.reply.size(), h, f);
    EXPECT_STREQ(error, c.error);
    if (!c.error) {
      EXPECT_EQ(std::string(h.start, h.size()), header);
      EXPECT_EQ(f.size(), c.frameBytes);
    }
  }
}

TEST_F(ChannelFrameDecode, TheTwoTextsForAnImmediateBoxAreFlagged) {
  VhChannelImage image;
  bool atOnce = false;
  VhDecodeChannelFrame(bytes("t"), bytes(""), image, &atOnce);
  EXPECT_TRUE(atOnce);
  // The flag is still true from the call before, so the decoder has to write false and not just
  // leave it alone.
  VhDecodeChannelFrame(bytes("iq"), bytes(""), image, &atOnce);
  EXPECT_FALSE(atOnce);
}

}  // namespace
