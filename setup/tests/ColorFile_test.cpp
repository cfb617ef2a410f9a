/*
 * Checks the text form of the marker and background colour lists by writing to and reading from
 * string streams. Colours are held as 32-bit values with red in the top byte, and only the upper
 * three bytes reach the text. A bad colour line is reported and skipped, whereas an unknown block
 * fails the read and leaves the caller's lists untouched.
 */
#include "setup/ColorFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "setup/tests/SetupFixtures.h"

namespace {

class ColorFileTest : public setuptest::Test {};

// Copies into a std::vector, which googletest can compare and print on failure.
std::vector<unsigned long> list(const VtArray<unsigned long>& a) {
  return std::vector<unsigned long>(a.begin(), a.end());
}

bool readText(const std::string& text, ColorData& colors) {
  std::istringstream in(text);
  return readColorData(in, colors);
}

TEST_F(ColorFileTest, WriteAndReadBack) {
  ColorData colors;
  // The second colour has a low byte of 00. It is written as ff0000 and comes back as 0xff0000ff,
  // because reading always sets that byte to ff.
  colors.markerColors = VtDArray<unsigned long>{0x12ab34ffUL, 0xff000000UL};
  colors.backgroundColors = VtDArray<unsigned long>{0x000102ffUL};
  std::ostringstream out;
  ASSERT_TRUE(writeColorData(out, colors, 0));
  EXPECT_EQ(out.str(), "MARKER_COLORS {\n  12ab34\n  ff0000\n}\nBACKGROUND_COLORS {\n  000102\n}\n");
  ColorData back;
  ASSERT_TRUE(readText(out.str(), back));
  EXPECT_EQ(list(back.markerColors), (std::vector<unsigned long>{0x12ab34ffUL, 0xff0000ffUL}));
  EXPECT_EQ(list(back.backgroundColors), std::vector<unsigned long>{0x000102ffUL});

  std::ostringstream nested;
  // The last argument is a nesting level, not a number of spaces: level 2 indents by four.
  ASSERT_TRUE(writeColorData(nested, colors, 2));
  EXPECT_EQ(nested.str(),
            "    MARKER_COLORS {\n      12ab34\n      ff0000\n    }\n    BACKGROUND_COLORS {\n      000102\n "
            "   }\n");

  std::ostringstream empty;
  ASSERT_TRUE(writeColorData(empty, ColorData(), 0));
  EXPECT_EQ(empty.str(), "MARKER_COLORS {\n}\nBACKGROUND_COLORS {\n}\n");
  // back still holds colours from the earlier read, so this also shows that empty blocks clear
  // them.
  ASSERT_TRUE(readText(empty.str(), back));
  EXPECT_TRUE(back.markerColors.isEmpty() && back.backgroundColors.isEmpty());

  std::ostringstream bad;
  bad.setstate(std::ios::failbit);
  EXPECT_FALSE(writeColorData(bad, colors, 0));
}

TEST_F(ColorFileTest, ColourLines) {
  // Six hex digits in either case are needed, and words after them are ignored. There is no short
  // form and no comment syntax. The offending line must appear unchanged in the message, percent
  // signs included, and an empty line is skipped silently.
  struct Case {
    const char* line;
    std::vector<unsigned long> colors;
    std::string error;
  } cases[] = {
      {"12AB34", {0x12ab34ffUL}, ""},
      {"  ff0000 word  ", {0xff0000ffUL}, ""},
      {"f00", {}, "Invalid color: f00\n"},
      {"%s%n", {}, "Invalid color: %s%n\n"},
      {"# comment", {}, "Invalid color: # comment\n"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtDArray<unsigned long> colors;
    readColorList(c.line, colors);
    EXPECT_EQ(list(colors), c.colors) << c.line;
    EXPECT_EQ(pvtest::newestMessage(), c.error) << c.line;
  }
  // An invalid line does not fail the read; repeated blocks add up.
  ColorData colors;
  ASSERT_TRUE(readText("MARKER_COLORS {\n  f00\n  00ff00\n}\nMARKER_COLORS {\n  0000ff\n}\n", colors));
  EXPECT_EQ(list(colors.markerColors), (std::vector<unsigned long>{0x00ff00ffUL, 0x0000ffffUL}));
}

TEST_F(ColorFileTest, BlocksReplaceBothListsOrNothing) {
  ColorData colors;
  colors.markerColors = VtDArray<unsigned long>{1};
  colors.backgroundColors = VtDArray<unsigned long>{2};
  // The first block is valid, yet its colour must not reach the lists once the second block fails.
  EXPECT_FALSE(readText("MARKER_COLORS {\n  ffffff\n}\nOTHER_COLORS {\n}\n", colors));
  EXPECT_EQ(pvtest::newestMessage(), "Unknown keyword: OTHER_COLORS\n");
  EXPECT_EQ(list(colors.markerColors), std::vector<unsigned long>{1});
  EXPECT_EQ(list(colors.backgroundColors), std::vector<unsigned long>{2});

  ASSERT_TRUE(readText("BACKGROUND_COLORS {\n  102030\n}\n", colors));
  // A successful read replaces both lists, so a block absent from the text empties its list.
  EXPECT_TRUE(colors.markerColors.isEmpty());
  EXPECT_EQ(list(colors.backgroundColors), std::vector<unsigned long>{0x102030ffUL});
}

}  // namespace
