#include "interchange/VaASFTokenizer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class VaASFTokenizerTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// Every token up to the end of the input.
std::vector<std::string> tokensOf(const std::string& text, bool operators = false, int size = 1025) {
  std::istringstream in(text);
  VaASFTokenizer t(&in);
  t.operatorTokens = operators;
  std::vector<std::string> out;
  std::vector<char> buffer(size);
  for (int guard = 0; guard < 1000; ++guard) {
    t.readToken(buffer.data(), size);
    if (!buffer[0]) break;
    out.push_back(buffer.data());
  }
  EXPECT_TRUE(in.eof());
  return out;
}

using Tokens = std::vector<std::string>;

TEST_F(VaASFTokenizerTest, CutsTextIntoTokens) {
  struct Case {
    std::string text;
    bool operators;
    Tokens tokens;
  } cases[] = {
      {":version 1.10\n:name x\n", false, {":version", "1.10", "\n", "\x01", ":name", "x", "\n"}},
      {"a(b,c)", false, {"a", "b", "c"}},
      {"a# comment\nb", false, {"a", "\n", "b"}},
      {"1/2.54", true, {"1", "/", "2.54"}},
      {"1/2.54", false, {"1/2.54"}},
      {"mm*10", true, {"mm", "*", "10"}},
      {"<rx ry>", false, {"<", "rx", "ry", ">"}},
      {"\n\n:a\n", false, {":a", "\n"}},
      // A ':' word inside a line is an ordinary token.
      {"x :y\n", false, {"x", ":y", "\n"}},
      {"\"a \\\"b\\\" c\" d", false, {"\"a \\\"b\\\" c\"", "d"}},
      {"a \"cut\nnext", false, {"a", "\"cut", "\n", "next"}},
      {"\"\" e", false, {"\"\"", "e"}},
      // Zero bytes separate words; inside quoted text they are dropped, and
      // the text still ends at its closing quote, so that a rewrite keeps
      // the tokens apart.
      {std::string("a\0b \"q\0r\"", 9), false, {"a", "b", "\"qr\""}},
      {std::string("\"L\0_\" \"l\"", 10), false, {"\"L_\"", "\"l\""}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokensOf(c.text, c.operators), c.tokens) << c.text;
}

TEST_F(VaASFTokenizerTest, RunsOfLineEndsGiveOneNewlineAndCountEveryLine) {
  std::istringstream in("one\n\n\n# comment\ntwo");
  VaASFTokenizer t(&in);
  char token[81];
  t.readToken(token, sizeof token);
  EXPECT_STREQ(token, "one");
  EXPECT_EQ(t.lineNumber, 1);
  t.readToken(token, sizeof token);
  EXPECT_STREQ(token, "\n");
  t.readToken(token, sizeof token);
  EXPECT_STREQ(token, "two");
  EXPECT_EQ(t.lineNumber, 5);
  t.readToken(token, sizeof token);
  EXPECT_STREQ(token, "");
  EXPECT_TRUE(in.eof());
}

TEST_F(VaASFTokenizerTest, LongTokensAreCutToTheBuffer) {
  const std::string word(100, 'w');
  Tokens tokens = tokensOf(word + " \"" + std::string(30, 'q') + "\"", false, 16);
  ASSERT_GE(tokens.size(), 2u);
  for (const std::string& t : tokens) EXPECT_LE(t.size(), 15u);
  EXPECT_EQ(tokens[0], std::string(15, 'w'));
}

TEST_F(VaASFTokenizerTest, SkippingNewlinesAndLineTokens) {
  std::istringstream in("\n a b\n\n c\n");
  VaASFTokenizer t(&in);
  char token[81];
  t.readTokenSkippingNewlines(token, sizeof token);
  EXPECT_STREQ(token, "a");
  VtDArray<VtStr> rest = VaASFReadLineTokens(t);
  ASSERT_EQ(rest.count(), 1);
  EXPECT_STREQ(rest[0].chars(), "b");
  rest = VaASFReadLineTokens(t);
  ASSERT_EQ(rest.count(), 1);
  EXPECT_STREQ(rest[0].chars(), "c");
}

TEST_F(VaASFTokenizerTest, RestOfLineDropsTheCommentAndStopsAtSections) {
  std::istringstream in("  some text   # note\r\n\tnext\n:name x\n");
  VaASFTokenizer t(&in);
  VtStr line;
  ASSERT_TRUE(t.readRestOfLine(line, false));
  EXPECT_STREQ(line.chars(), "  some text");
  char token[81];
  t.readToken(token, sizeof token);  // the line end left in the stream
  EXPECT_STREQ(token, "\n");
  EXPECT_EQ(t.lineNumber, 2);
  ASSERT_TRUE(t.readRestOfLine(line, true));
  EXPECT_STREQ(line.chars(), "next");  // the token skipped the tab
  EXPECT_EQ(t.lineNumber, 3);
  line = "kept";
  EXPECT_FALSE(t.readRestOfLine(line, true));
  EXPECT_STREQ(line.chars(), "kept");
}

TEST_F(VaASFTokenizerTest, LinePrefix) {
  std::istringstream in(std::string(11, '\n') + "x");
  VaASFTokenizer t(&in);
  char token[81];
  t.readToken(token, sizeof token);
  ASSERT_EQ(t.lineNumber, 12);
  VtReportError("Bad value.");
  t.addLinePrefix(0);
  EXPECT_EQ(pvtest::newestMessage(), "Line 12:  Bad value.");
  VtReportError("Earlier line.");
  t.addLinePrefix(-1);
  EXPECT_EQ(pvtest::newestMessage(), "Line 11:  Earlier line.");
  t.noLinePrefix = true;
  VtReportError("Plain.");
  t.addLinePrefix(0);
  EXPECT_EQ(pvtest::newestMessage(), "Plain.");
}

}  // namespace
