/*
 * Checks how glob patterns become regular expressions, how both kinds match, and how text is
 * escaped to stand for itself. setPattern takes the pattern, whether it is a glob and whether to
 * ignore case; for a glob it keeps the expression that globToRegex also gives, and matches then
 * works on what was compiled. A failed compile leaves the matcher matching nothing.
 */
#include "toolkit/VtStrMatcher.h"

#include <gtest/gtest.h>

namespace {

// Each alternative between '|' gets its own anchors: with one pair around the whole,
// "^.*\.c|.*\.h$" would bind each anchor to one side only. '*' turns into ".*" and '?' into ".",
// other special characters are escaped, and a bracket set passes through as it is.
TEST(VtStrMatcherTest, GlobBecomesAnchoredExpression) {
  struct Case {
    const char* glob;
    const char* expression;
  } cases[] = {
      {"*.c|*.h", "^.*\\.c$|^.*\\.h$"},
      {"frame.?.rgb", "^frame\\..\\.rgb$"},
      {"a+b$^(x)", "^a\\+b\\$\\^\\(x\\)$"},
      {"[ab]*", "^[ab].*$"},
      {"", "^$"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VtStrMatcher::globToRegex(c.glob), c.expression) << c.glob;
    VtStrMatcher m;
    m.setPattern(c.glob, true, false);
    EXPECT_EQ(m.expression(), c.expression) << c.glob;
  }
}

// Near misses show the translation at work: "a.ch" fails on the anchor after "c", "frame.12.jpg"
// because '?' takes exactly one character, "frameX1.jpg" because the dot is literal, and "aab"
// because '+' does not repeat.
TEST(VtStrMatcherTest, MatchesGlobsAndExpressions) {
  struct Case {
    const char* pattern;
    bool isGlob;
    bool ignoreCase;
    const char* text;
    bool expected;
  } cases[] = {
      {"*.RGB", true, true, "x.rgb", true},
      {"*.RGB", true, false, "x.rgb", false},
      {"*.c|*.h", true, false, "a.c", true},
      {"*.c|*.h", true, false, "b.h", true},
      {"*.c|*.h", true, false, "a.ch", false},
      {"frame.?.jpg", true, false, "frame.1.jpg", true},
      {"frame.?.jpg", true, false, "frame.12.jpg", false},
      {"frame.?.jpg", true, false, "frameX1.jpg", false},
      {"a+b", true, false, "a+b", true},
      {"a+b", true, false, "aab", false},
      {"[ab]x", true, false, "bx", true},
      {"[ab]x", true, false, "cx", false},
      {"(x)", true, false, "(x)", true},
      {"*.jpeg", true, false, "x.JPEG", false},
      {"ab+", false, false, "xabbb", true},  // expressions are not anchored
      {"^ab$", false, false, "xab", false},
  };
  for (const Case& c : cases) {
    VtStrMatcher m;
    m.setPattern(c.pattern, c.isGlob, c.ignoreCase);
    EXPECT_EQ(m.matches(c.text), c.expected) << c.pattern << " on " << c.text;
  }
}

TEST(VtStrMatcherTest, WithoutCompiledExpressionNothingMatches) {
  VtStrMatcher fresh;
  EXPECT_FALSE(fresh.isCompiled());
  // Even the empty text does not match while nothing is compiled.
  EXPECT_FALSE(fresh.matches(""));
  EXPECT_FALSE(fresh.matches("x"));

  VtStrMatcher m;
  m.setPattern("*.c", true, false);
  EXPECT_TRUE(m.matches("a.c"));
  m.setPattern("a[", false, false);  // does not compile: the old one is gone too
  EXPECT_FALSE(m.isCompiled());
  EXPECT_FALSE(m.matches("a.c"));
  EXPECT_FALSE(m.matches("a["));
}

TEST(VtStrMatcherTest, EscapeRegexMakesTextLiteral) {
  EXPECT_EQ(VtEscapeRegex("a.b*c(d)+$^?"), "a\\.b\\*c\\(d\\)\\+\\$\\^\\?");
  // Backslash, brackets, braces and '|' are left alone.
  EXPECT_EQ(VtEscapeRegex("\\[x]{2}|y"), "\\[x]{2}|y");
  VtStrMatcher m;
  // Expressions are not anchored by setPattern, so the anchors are added by hand around the
  // escaped text. The joined temporary lives until the call ends, which keeps chars() valid.
  m.setPattern(("^" + VtEscapeRegex("shot(1).c3d") + "$").chars(), false, false);
  EXPECT_TRUE(m.matches("shot(1).c3d"));
  // Unescaped, the parentheses would form a group and the dot would take the "x", so this text
  // would match.
  EXPECT_FALSE(m.matches("shot1xc3d"));
}

}  // namespace
