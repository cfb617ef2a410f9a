/*
 * Checks colour packing, blending, text forms and HSV conversion against worked values. A packed
 * colour keeps red in its lowest byte while the text form puts red first, so a swap of red and
 * blue stands between the two.
 */
#include "toolkit/VtColor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

TEST(VtColor, PackingIsBlueGreenRedWithRounding) {
  // Green 0.5 is 127.5 of 255 and rounds up to 0x80, so unpacking returns 128/255 rather than 0.5.
  EXPECT_EQ(VtPackColor(1.0f, 0.5f, 0.0f), 0x000080ff);
  EXPECT_EQ(VtPackColor(0.0f, 0.0f, 1.0f), 0x00ff0000);
  float r, g, b;
  VtUnpackColor(&r, &g, &b, 0x000080ff);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);
}

TEST(VtColor, BlendingAndBytes) {
  const int red = 0x0000ff, blue = 0xff0000;
  float c[3];
  VtBlendColors(c, red, blue, 0.5f);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 0.5f);
  // Blending packed colours cuts the fraction off, unlike packing, which rounds: 0x7f here, not
  // 0x80.
  EXPECT_EQ(VtBlendPackedColors(red, blue, 0.5f), 0x7f007f);  // 127.5 truncated
  // A weight of 2 acts as 1 and gives the second colour alone.
  VtBlendColors(c, red, blue, 2.0f);                          // clamped
  EXPECT_FLOAT_EQ(c[0], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 1.0f);

  VtFColor f = VtBlendFColors(VtFColor(1, 0, 0), VtFColor(0, 0, 1), 0.25f);
  EXPECT_FLOAT_EQ(f.red, 0.75f);
  EXPECT_FLOAT_EQ(f.blue, 0.25f);

  unsigned char hi, mid, lo;
  // The bytes come highest first, whatever colour they stand for.
  VtSplitColorBytes(&hi, &mid, &lo, 0x123456);
  EXPECT_EQ(hi, 0x12);
  EXPECT_EQ(mid, 0x34);
  EXPECT_EQ(lo, 0x56);
  int joined;
  VtJoinColorBytes(&joined, hi, mid, lo);
  EXPECT_EQ(joined, 0x123456);
  EXPECT_EQ(VtSwapRedBlue(0x123456), 0x563412);
  int swapped;
  VtSwapRedBlue(&swapped, 0x563412);
  EXPECT_EQ(swapped, 0x123456);
}

TEST(VtColor, TextRoundTrip) {
  EXPECT_EQ(VtColorToStr(0x123456), "#123456");
  for (int v : {0x000000, 0xffffff, 0x0a0b0c, 0x80ff01, 0x123456}) {
    int back = -1;
    ASSERT_TRUE(VtParseColor(&back, VtColorToStr(v).chars()));
    EXPECT_EQ(back, v);
  }
  // Files hold red first: a packed colour is swapped before it is written.
  const int packed = VtPackColor(1.0f, 0.5f, 0.0f);
  // Packed, the colour is 0x0080ff; swapped it is 0xff8000, which reads red, green, blue.
  EXPECT_EQ(VtColorToStr(VtSwapRedBlue(packed)), "#ff8000");
}

TEST(VtColor, ParsingColourNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int value, start, end;
  } cases[] = {
      {"  #a0B1c2 ", true, 0xa0b1c2, 2, 9},
      {"0x1", true, 1, 0, 3},
      {"0xff8000\tmore", true, 0xff8000, 0, 8},
      {"#12345", false, 0, 0, 0},
      {"#1234567", false, 0, 0, 0},
      {"#12345g", false, 0, 0, 0},
      {"0x12g", false, 0, 0, 0},
      {"0X12", false, 0, 0, 0},
      {"red", false, 0, 0, 0},
      {"#", false, 0, 0, 0},
      {"0x", false, 0, 0, 0},
      {"   ", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int value = -1, start = -1, end = -1;
    // '#' needs exactly six digits, while "0x" also takes fewer. start is the index of the prefix
    // and end the one after the last digit: 2 and 9 for the first row.
    EXPECT_EQ(VtParseColorText(&value, &start, &end, c.text), c.ok) << c.text;
    // After a failed parse the outputs are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
  int v = 0;
  // This variant takes the number alone and refuses blanks around it.
  EXPECT_FALSE(VtParseColor(&v, "  #a0B1c2 "));
  EXPECT_TRUE(VtParseColor(&v, "#a0B1c2"));
}

TEST(VtColor, HsvConversions) {
  struct Case {
    float h, s, v, r, g, b;
  } cases[] = {
      {0, 1, 1, 1, 0, 0},           {1.0f / 3.0f, 1, 1, 0, 1, 0},
      {2.0f / 3.0f, 1, 1, 0, 0, 1}, {0.3f, 0, 0.4f, 0.4f, 0.4f, 0.4f},
      {0.5f, 1, 0, 0, 0, 0},        {1.5f, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const float hsv[3] = {c.h, c.s, c.v};
    float rgb[3];
    // Hue counts one full turn as 1, so green is 1/3. Saturation 0 gives grey at any hue, and a
    // hue of 1.5 gives black instead of wrapping round.
    VtHSVToRGB(rgb, hsv);
    EXPECT_NEAR(rgb[0], c.r, 1e-6) << c.h;
    EXPECT_NEAR(rgb[1], c.g, 1e-6) << c.h;
    EXPECT_NEAR(rgb[2], c.b, 1e-6) << c.h;
  }
  float hsv[3];
  const float yellow[3] = {1, 1, 0};
  VtRGBToHSV(hsv, yellow);
  EXPECT_FLOAT_EQ(hsv[0], 1.0f / 6.0f);  // red wins the tie with green
  const float blue[3] = {0, 0, 1};
  VtRGBToHSV(hsv, blue);
  EXPECT_FLOAT_EQ(hsv[0], 2.0f / 3.0f);
  EXPECT_EQ(VtHSVToPackedColor(0, 1, 1), 0x0000ff);
}

TEST(VtColor, HsvRoundTripWithinOneStep) {
  // The steps of 5, 7 and 3 cut the 16 million colours down to 165464 and still mix the channels.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 7)
      for (int b = 0; b < 256; b += 3) {
        const int packed = r | (g << 8) | (b << 16);
        float rgb[3], hsv[3], back[3];
        VtUnpackColor(&rgb[0], &rgb[1], &rgb[2], packed);
        VtRGBToHSV(hsv, rgb);
        VtHSVToRGB(back, hsv);
        const int again = VtPackColor(back[0], back[1], back[2]);
        // Compared byte by byte, because a difference of one step in a higher channel would be
        // large in the packed number.
        for (int shift = 0; shift < 24; shift += 8)
          ASSERT_LE(std::abs(((packed >> shift) & 0xff) - ((again >> shift) & 0xff)), 1)
              << std::hex << packed << " came back as " << again;
      }
}

TEST(VtColor, PrintedForm) {
  std::ostringstream out;
  out << VtFColor(1.0f, 0.5f, 0.0f);
  EXPECT_EQ(out.str(), "[ 1, 0.5, 0 ]");
}

}  // namespace
