/*
 * Runs the string helpers for wrapping, splitting, unindenting, comparing and numbering over small
 * tables of input and expected output. Most loops print the input with a failure, which names the
 * row that broke.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/VtTextLayout.h"

namespace {

// In the first row "aaa bbb" takes 7 columns and " ccc" would make 11, more than 10, so the break
// falls at the second blank.
TEST(VtStrWordWrapTest, BreaksAtBlanks) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"aaa bbb ccc", 10, "aaa bbb\nccc"},
      {"abcdefghijklmnop", 5, "abcdefghijklmnop"},  // a long word runs past the width
      {"abcdefghij klm", 5, "abcdefghij\nklm"},
      {"short", 70, "short"},
      {"one\ntwo", 70, "one\ntwo"},
      {"one\n\ntwo", 70, "one\n\ntwo"},  // the blank line is carried into the next line
      {"aa bb", 3, "aa\nbb"},            // the blank at the break vanishes
      {"", 10, ""},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(c.expected, VtStrWordWrap(VtStr(c.text), c.width, 8).chars()) << c.text;
  // With tab stops every 8 columns the tab ends at column 8 and "b" at 9, which just fits; " c" no
  // longer does.
  EXPECT_STREQ("a\tb\nc", VtStrWordWrap(VtStr("a\tb c"), 9, 8).chars());
}

// A text with n newlines gives n + 1 pieces, so a final newline adds an empty one and the empty
// text is one empty piece.
TEST(VtStrSplitLinesTest, Pieces) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {{"a\nb", {"a", "b"}}, {"a\n", {"a", ""}}, {"", {""}}, {"\n", {"", ""}}};
  for (const Case& c : cases) {
    VtDArray<VtStr> lines = VtStrSplitLines(VtStr(c.text));
    std::vector<std::string> got;
    for (const VtStr& l : lines) got.push_back(l.chars());
    EXPECT_EQ(c.expected, got) << c.text;
  }
}

TEST(VtStrRemoveIndentTest, CommonIndentation) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"    a\n      b\n", "a\n  b\n"},
      {"\n  x", "x"},
      {"  \t\ta\n  \t\tb", "a\nb"},  // spaces then tabs: two passes
      {"a\n  b", "a\n  b"},
      {"  a\n\n  b", "a\n\nb"},  // empty lines do not count
  };
  for (const Case& c : cases) {
    VtStr s(c.text);
    EXPECT_STREQ(c.expected, s.removeIndent().chars()) << c.text;
  }
}

TEST(VtStrNaturalCompareTest, NumbersByValue) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"take2", "take10", -1}, {"img2", "img10", -1}, {"file9", "file10", -1}, {"a10b", "a10", 1},
      {"a01", "a1", 0},        {"abc", "abd", -1},    {"x", "x", 0},           {"a2b3", "a2b10", -1},
      {"b1", "a2", 1},         {"9", "10", -1},       {"10", "9", 1},
  };
  for (const Case& c : cases) {
    int r = VtStrNaturalCompare(VtStr(c.a), VtStr(c.b));
    // Only the sign of the result is compared. Zero does not mean equal texts: "a01" and "a1" have
    // the same value.
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
  }
}

TEST(VtStrNumberedNames, NextAndSplit) {
  struct Case {
    const char* name;
    const char* next;
  };
  const Case cases[] = {{"Camera", "Camera2"}, {"Camera7", "Camera8"}, {"take09", "take10"},
                        {"12", "13"},          {"x0", "x1"},           {"", "2"}};
  // A name without a number counts as number 1, so its successor ends in 2. Leading zeros keep the
  // width: "take09" becomes "take10".
  for (const Case& c : cases) EXPECT_STREQ(c.next, VtStrNextNumbered(VtStr(c.name)).chars()) << c.name;
  VtStr stem;
  int n = 0;
  stem.splitTrailingNumber(&n, VtStr("cam042"));
  EXPECT_EQ(stem, "cam");
  EXPECT_EQ(42, n);
  // n still holds 42 here, so the 1 shows that the default is written.
  stem.splitTrailingNumber(&n, VtStr("cam"));
  EXPECT_EQ(stem, "cam");
  EXPECT_EQ(1, n);
}

TEST(VtStrNumbers, DigitsAndLeadingNumber) {
  int pos = -1, value = -1, digits = -1;
  EXPECT_TRUE(VtStr("ab3c").findDigit(&pos));
  EXPECT_EQ(2, pos);
  EXPECT_FALSE(VtStr("abc").findDigit(&pos));
  EXPECT_TRUE(VtStr(" -12x").leadingNumber(&value, &digits));
  EXPECT_EQ(-12, value);
  // The count covers all characters used, blank and sign included: " -12" is 4.
  EXPECT_EQ(4, digits);
  // No number at all is still a success, with value 0 and 0 characters; a number too large for an
  // int is the failure.
  EXPECT_TRUE(VtStr("x").leadingNumber(&value, &digits));
  EXPECT_EQ(0, value);
  EXPECT_EQ(0, digits);
  EXPECT_FALSE(VtStr("99999999999999999999999").leadingNumber(&value, &digits));
}

TEST(VtStrWithSlashTest, AppendsOnce) {
  EXPECT_STREQ("/", VtStrWithSlash(VtStr("")).chars());
  EXPECT_STREQ("a/", VtStrWithSlash(VtStr("a")).chars());
  EXPECT_STREQ("a/", VtStrWithSlash(VtStr("a/")).chars());
}

}  // namespace
