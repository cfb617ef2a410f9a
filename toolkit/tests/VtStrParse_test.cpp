/*
 * Checks the parse methods of VtStr, which read from the front of a string and remove what they
 * took, so one string can be followed through several calls. A failed parse returns false and
 * leaves a message in the handler passed in, or in the global one when none is given. The tests
 * therefore look at four things: the result, the output value, the remaining text and the list of
 * messages.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"

namespace {

std::vector<std::string> messages(const VtExceptionHandler& handler) {
  return pvtest::messagesOldestFirst(handler);
}

class VtStrParseTest : public testing::Test {
 protected:
  // Tests compare the whole global list, so a message left by an earlier test would make them
  // fail.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  static std::vector<std::string> global() { return messages(VtGlobalExceptionHandler()); }
  // Null gets a text of its own here, so that a comparison with "" also proves that the string is
  // empty and not null.
  static std::string rest(const VtStr& s) { return s.isNull() ? "<null>" : s.chars(); }
};

TEST_F(VtStrParseTest, Numbers) {
  VtStr s("  -12abc");
  int i = 99;
  EXPECT_TRUE(s.parseInt(&i));
  EXPECT_EQ(i, -12);
  EXPECT_EQ(rest(s), "abc");
  EXPECT_FALSE(s.parseInt(&i));
  // The failed parse left the earlier value alone.
  EXPECT_EQ(i, -12);
  EXPECT_EQ(global(), std::vector<std::string>{"Invalid integer value."});

  struct Case {
    const char* text;
    unsigned long value;
    const char* rest;
  } unsignedCases[] = {{"0x1F", 31, ""}, {"010", 8, ""}, {" 42 7", 42, " 7"}, {"0X10z", 16, "z"}};
  // The prefix picks the base as in C: "010" is octal 8 and "0x1F" is 31. Reading stops at the
  // first character that is no digit of that base, so "0X10z" gives 16 and leaves "z".
  for (const Case& c : unsignedCases) {
    VtStr u(c.text);
    unsigned long v = 0;
    EXPECT_TRUE(u.parseUnsigned(&v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(rest(u), c.rest) << c.text;
  }
  VtStr u("0x1F");
  int asInt = 0;
  EXPECT_TRUE(u.parseUnsigned(&asInt));
  EXPECT_EQ(asInt, 31);

  VtStr l("\n\t 123456789012 x");
  long big = 0;
  EXPECT_TRUE(l.parseLong(&big));
  // The value does not fit 32 bits, so the test relies on a 64-bit long.
  EXPECT_EQ(big, 123456789012L);
  EXPECT_EQ(rest(l), " x");
}

TEST_F(VtStrParseTest, FloatingPoint) {
  VtStr s(" 1.5e3 -0.25");
  double d = 0;
  float f = 0;
  // The flag asks for a message on failure; the loop below passes false and expects none.
  EXPECT_TRUE(s.parseDouble(&d, true));
  EXPECT_EQ(d, 1500.0);
  EXPECT_TRUE(s.parseFloat(&f));
  EXPECT_EQ(f, -0.25f);
  EXPECT_EQ(rest(s), "");

  // Leading blanks are consumed even when the parse fails: "  nan 1" leaves "nan 1". Text that is
  // only blanks counts as no value rather than an invalid one, and "1e999" is refused instead of
  // becoming infinity.
  struct Case {
    const char* text;
    const char* message;
    const char* rest;
  } failures[] = {
      {"inf", "Invalid floating point value.", "inf"},
      {"  nan 1", "Invalid floating point value.", "nan 1"},
      {"1e999", "Invalid floating point value.", "1e999"},
      {"x1", "Invalid floating point value.", "x1"},
      {"", "No value given.", ""},
      {" \n ", "No value given.", ""},
  };
  for (const Case& c : failures) {
    VtExceptionHandler handler;
    VtStr t(c.text);
    EXPECT_FALSE(t.parseDouble(&d, true, handler)) << c.text;
    EXPECT_EQ(messages(handler), std::vector<std::string>{c.message}) << c.text;
    EXPECT_EQ(rest(t), c.rest) << c.text;
    VtExceptionHandler quiet;
    VtStr q(c.text);
    EXPECT_FALSE(q.parseDouble(&d, false, quiet));
    EXPECT_FALSE(quiet.hasMessages());
  }
  // The failures went to the handlers passed in, so the global one stays empty.
  EXPECT_FALSE(global().size());
}

// Numbers a double or a long holds but the narrower field does not: kept,
// they would be written back as "inf" or as another number.
TEST_F(VtStrParseTest, NumbersBeyondTheNarrowerRangeAreRefused) {
  // The largest float is about 3.4028235e38. The last entry lies just far enough above it to round
  // to infinity, although a double holds it easily.
  struct Case {
    const char* text;
    const char* rest;
  } floats[] = {{"3.5e38", "3.5e38"},
                {"-3.5e38", "-3.5e38"},
                {"1e39", "1e39"},
                {"  -1e300 2", "-1e300 2"},
                {"3.4028236e38", "3.4028236e38"}};
  for (const Case& c : floats) {
    VtExceptionHandler handler;
    VtStr s(c.text);
    // Start value that no case would produce, so a write on failure shows.
    float f = 7;
    EXPECT_FALSE(s.parseFloat(&f, handler)) << c.text;
    EXPECT_EQ(f, 7) << c.text;
    EXPECT_EQ(messages(handler), std::vector<std::string>{"Invalid floating point value."}) << c.text;
    EXPECT_EQ(rest(s), c.rest) << c.text;
  }
  // 4294967297 is 2^32 + 1 and would turn into 1 if it were simply cut to 32 bits.
  const char* const ints[] = {"2147483648", "-2147483649", "4294967297 1", "99999999999999"};
  for (const char* text : ints) {
    VtExceptionHandler handler;
    VtStr s(text);
    int i = 7;
    EXPECT_FALSE(s.parseInt(&i, handler)) << text;
    EXPECT_EQ(i, 7) << text;
    EXPECT_EQ(messages(handler), std::vector<std::string>{"Invalid integer value."}) << text;
    EXPECT_EQ(rest(s), text) << text;
  }
  // The edges of the ranges still read.
  VtStr edges(" 3.4028234e38 -3.4028234e38 1e-50 2147483647 -2147483648");
  float f = 0;
  int i = 0;
  EXPECT_TRUE(edges.parseFloat(&f));
  EXPECT_EQ(f, 3.4028234e38f);
  EXPECT_TRUE(edges.parseFloat(&f));
  EXPECT_EQ(f, -3.4028234e38f);
  EXPECT_TRUE(edges.parseFloat(&f));
  // 1e-50 is too small for a float and reads as zero: underflow is accepted where overflow is
  // refused.
  EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(edges.parseInt(&i));
  EXPECT_EQ(i, 2147483647);
  EXPECT_TRUE(edges.parseInt(&i));
  // Written as a difference because 2147483648 by itself does not fit an int.
  EXPECT_EQ(i, -2147483647 - 1);
  EXPECT_EQ(rest(edges), "");
  EXPECT_FALSE(global().size());
}

TEST_F(VtStrParseTest, QuotedText) {
  VtExceptionHandler handler;
  VtStr s("\"a\\\"b\" rest");
  VtStr out;
  EXPECT_TRUE(s.parseQuotedString(out, handler));
  // The backslash before the inner quote is dropped, and that quote does not end the text.
  EXPECT_EQ(rest(out), "a\"b");
  EXPECT_EQ(rest(s), " rest");

  // Each escaped backslash yields one. The last pair must be taken together, or its second half
  // would escape the closing quote and the text would seem unclosed.
  VtStr backslashes("  \"c:\\\\dir\\\\\"");
  EXPECT_TRUE(backslashes.parseQuotedString(out, handler));
  EXPECT_EQ(rest(out), "c:\\dir\\");
  EXPECT_EQ(rest(backslashes), "");

  VtStr single("'it\\'s' x");
  EXPECT_TRUE(single.parseQuoted(out));
  EXPECT_EQ(rest(out), "it's");
  EXPECT_FALSE(handler.hasMessages());

  // The two failures report to different places: a missing closing quote goes to the handler
  // passed in, a missing opening quote to the global one even though a handler was given.
  struct Case {
    const char* text;
    std::vector<std::string> handlerMessages, globalMessages;
  } failures[] = {
      {"\"open", {"No closing '\"' found."}, {}},
      {"\"ends in a lone backslash\\", {"No closing '\"' found."}, {}},
      {"\"\\", {"No closing '\"' found."}, {}},
      {"\"a\\", {"No closing '\"' found."}, {}},      // the terminator ends the block's capacity
      {"\"opens\\", {"No closing '\"' found."}, {}},  // likewise
      {"no quote", {}, {"'\"' expected."}},
  };
  for (const Case& c : failures) {
    VtGlobalExceptionHandler().clear();
    VtExceptionHandler h;
    // A block of its own; with a length of 3 or 7 it ends right at the terminator,
    // so that a read past it shows under the address sanitizer.
    VtStr t(std::string(c.text).c_str());
    VtStr o("unchanged");
    EXPECT_FALSE(t.parseQuotedString(o, h)) << c.text;
    EXPECT_EQ(messages(h), c.handlerMessages) << c.text;
    EXPECT_EQ(global(), c.globalMessages) << c.text;
    // Nothing is consumed and the output keeps its old text, so a caller can try another reading
    // of the same input.
    EXPECT_EQ(rest(t), c.text) << c.text;
    EXPECT_EQ(rest(o), "unchanged");
  }
}

TEST_F(VtStrParseTest, TokensWordsAndIdentifiers) {
  VtExceptionHandler handler;
  VtStr s("a, b");
  VtStr token;
  EXPECT_TRUE(s.parseToken(" ,", token, handler));
  EXPECT_EQ(rest(token), "a");
  EXPECT_TRUE(s.parseToken(" ,", token, handler));
  EXPECT_EQ(rest(token), "b");
  // Taking the last token leaves the string null, not empty.
  EXPECT_TRUE(s.isNull());
  EXPECT_FALSE(s.parseToken(" ,", token, handler));
  // A failed parseToken clears its output, unlike parseQuotedString, which leaves it alone.
  EXPECT_EQ(rest(token), "");
  EXPECT_EQ(messages(handler), std::vector<std::string>{"Expecting token."});

  VtExceptionHandler ids;
  VtStr id("  _name9-x");
  EXPECT_EQ(id.identifierLength(), 0);  // counts from the front as it stands
  // parseIdentifier skips the leading blanks that identifierLength stops at, and ends before the
  // '-'.
  EXPECT_EQ(rest(id.parseIdentifier(ids)), "_name9");
  EXPECT_EQ(rest(id), "-x");
  EXPECT_TRUE(id.parseIdentifier(ids).isNull());
  VtStr empty("  ");
  EXPECT_TRUE(empty.parseIdentifier(ids).isNull());
  // The messages tell the cases apart: "-x" has text that starts no identifier, while the blank
  // string has nothing left.
  EXPECT_EQ(messages(ids), (std::vector<std::string>{"Invalid identifier.", "Expecting identifier."}));

  VtStr b(" Yes, no");
  bool flag = false;
  EXPECT_TRUE(b.parseBool(&flag));
  EXPECT_TRUE(flag);
  // The word ends at the comma, which stays in front and makes the next parseBool fail.
  EXPECT_EQ(rest(b), ", no");
  EXPECT_FALSE(b.parseBool(&flag));
  EXPECT_EQ(global(), std::vector<std::string>{"Invalid boolean value."});
}

TEST_F(VtStrParseTest, ColoursRatesAndExpect) {
  VtStr c(" #ff8000 next");
  int colour = 0;
  EXPECT_TRUE(c.parseColor(&colour));
  // The six hex digits become one number with the first pair highest: ff, 80, 00.
  EXPECT_EQ(colour, 0xff8000);
  EXPECT_EQ(rest(c), " next");
  EXPECT_FALSE(c.parseColor(&colour));
  EXPECT_EQ(global(), std::vector<std::string>{"Invalid color value."});

  VtExceptionHandler handler;
  VtStr r("29.97df\tmore");
  int code = -1;
  EXPECT_TRUE(r.parseTimecodeRate(&code, handler));
  EXPECT_EQ(code, VT_TC_RATE_29_97_DF);
  EXPECT_EQ(rest(r), "\tmore");
  // What is left is "more" after a tab, which is no rate.
  EXPECT_FALSE(r.parseTimecodeRate(&code, handler));
  EXPECT_EQ(messages(handler), std::vector<std::string>{"Unsupported timecode rate."});

  VtExceptionHandler expectations;
  VtStr e("  = 5");
  // Blanks before the expected text are skipped and the text itself is consumed, so the second
  // call finds "5" instead.
  EXPECT_TRUE(e.expect("=", expectations));
  EXPECT_EQ(rest(e), " 5");
  EXPECT_FALSE(e.expect("=", expectations));
  EXPECT_EQ(messages(expectations), std::vector<std::string>{"'=' expected."});
}

TEST_F(VtStrParseTest, UntilLinesAndBlanks) {
  VtStr s("key = value");
  VtStr out;
  EXPECT_TRUE(s.parseUntil('=', out));
  // The text is taken as it stands, including its trailing blank, and the delimiter remains at the
  // front of the string.
  EXPECT_EQ(rest(out), "key ");
  EXPECT_EQ(rest(s), "= value");
  EXPECT_FALSE(s.parseUntil(';', out));
  EXPECT_EQ(global(), std::vector<std::string>{"';' expected."});

  VtStr lines("one\ntwo");
  lines.skipLine();
  EXPECT_EQ(rest(lines), "two");
  lines.skipLine();
  // The last line has no newline; skipping it leaves an empty string.
  EXPECT_EQ(rest(lines), "");

  VtStr blanks("  # c1\n  # c2\n  x");
  // With true, line ends and '#' comments are skipped along with the blanks. The second flag, used
  // below, stops at the first line end, and false leaves the comment where it is.
  blanks.skipBlanks(true);
  EXPECT_EQ(rest(blanks), "x");
  VtStr stop("  \n# c\nx");
  stop.skipBlanks(true, true);
  EXPECT_EQ(rest(stop), "\n# c\nx");
  VtStr keep("  # c\nx");
  keep.skipBlanks(false);
  EXPECT_EQ(rest(keep), "# c\nx");
}

TEST_F(VtStrParseTest, Options) {
  // A dash that starts a number, as in "-5" or "-1e3", is no option, so negative values can stand
  // among arguments. "-inf" does not count as a number, and a dash alone is an option.
  struct Case {
    const char* text;
    bool option;
  } cases[] = {{"-v", true},   {"-", true},  {"-5", false}, {"-1e3", false},
               {"-inf", true}, {"v", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(VtStr(c.text).isOption(), c.option) << c.text;
  EXPECT_FALSE(VtStr().isOption());
}

}  // namespace

namespace {

// A whole int at the front of a text: a number that runs on into more of
// a number, or lies beyond the int range, is none.
TEST(VtLeadingWholeInt, TakesOnlyAWholeWordWithinTheIntRange) {
  // "1e38" and "2.5" would give 1 and 2 if reading simply stopped at the first non-digit. The
  // twenty-digit entry exceeds even a 64-bit long, so overflow has to be noticed during the
  // conversion itself.
  struct Case {
    const char* text;
    bool whole;
    int value;
  } cases[] = {
      {"12", true, 12},
      {"  -7 rest", true, -7},
      {"3\t", true, 3},
      {"2147483647", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"1e38", false, 0},
      {"2.5", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"x1", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    int v = -99;
    EXPECT_EQ(VtLeadingWholeInt(VtStr(c.text), &v), c.whole) << c.text;
    // On refusal the start value -99 must still be there.
    EXPECT_EQ(v, c.whole ? c.value : -99) << c.text;
  }
}

}  // namespace
