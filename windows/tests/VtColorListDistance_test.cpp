// The colour-list distance: squared RGB distance to the nearest colour,
// never above 65025.
#include "windows/VtColorListDistance.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

VtDArray<unsigned long> listOf(std::vector<unsigned long> v) {
  VtDArray<unsigned long> a;
  for (unsigned long c : v) a.append(c);
  return a;
}

}  // namespace

TEST(VtColorListDistance, NearestColourOfTheList) {
  const VtDArray<unsigned long> list = listOf({0x102030FF, 0x80808000, 0xFF0000FF});
  struct Case {
    int r, g, b, expected;
  } cases[] = {
      {0x10, 0x20, 0x30, 0},                                        // in the list
      {0x11, 0x22, 0x33, 1 + 4 + 9},                                // nearest the first
      {0x80, 0x80, 0x78, 64},                                       // nearest the second
      {0xF0, 0x05, 0x00, 15 * 15 + 5 * 5},                          // nearest the third
      {0x50, 0x60, 0x70, 0x30 * 0x30 + 0x20 * 0x20 + 0x10 * 0x10},  // against the second
  };
  for (const Case& c : cases) EXPECT_EQ(VtColorListDistance(c.r, c.g, c.b, list), c.expected) << c.r;
}

TEST(VtColorListDistance, EmptyListAndFarColoursGiveTheCap) {
  EXPECT_EQ(VtColorListDistance(0, 0, 0, VtDArray<unsigned long>()), 65025);
  EXPECT_EQ(VtColorListDistance(0, 0, 0, listOf({0xFFFFFFFF})), 65025);  // 3 * 65025 capped
  EXPECT_EQ(VtColorListDistance(0, 0, 0, listOf({0xFF000000})), 65025);  // exactly 255^2
  EXPECT_EQ(VtColorListDistance(0, 0, 1, listOf({0xFF000000})), 65025);
  EXPECT_EQ(VtColorListDistance(1, 0, 0, listOf({0xFF000000})), 254 * 254);
}

TEST(VtColorListDistance, LowByteAndHighBitsPlayNoPart) {
  for (int r : {0, 0x10, 0x40})
    EXPECT_EQ(VtColorListDistance(r, 0x21, 0x33, listOf({0x10203000})),
              VtColorListDistance(r, 0x21, 0x33, listOf({0x102030FF})));
  // Bits above the low 32 of a 64-bit element are not a colour.
  EXPECT_EQ(VtColorListDistance(0x10, 0x20, 0x30, listOf({0xAB000000102030FFul})), 0);
}
