/*
 * Runs the JSON parser, the printer and the two mask types on small inputs and compares whole
 * results, messages included. Most parser tests go through parse(), which gathers the success
 * flag, the value, the reported messages and the unread text in one Parsed. Printer tests build a
 * tree by hand or parse one, then compare the text or read it back. The last test checks which
 * points circular and rectangular masks contain.
 */
#include "hosts/VtJSon.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hosts/VhMasks.h"

namespace {

// Collects what the parser reports, "E " or "W " in front.
struct Recorder : VtJSonParser::ErrorHandler {
  void error(VtJSonParser&, const std::string& m) override { messages.push_back("E " + m); }
  void warning(VtJSonParser&, const std::string& m) override { messages.push_back("W " + m); }
  std::vector<std::string> messages;
};

struct Parsed {
  bool ok;
  VtJSonValue value;
  std::vector<std::string> messages;
  std::string rest;
};

// The recorder and the parser live just for this call, so the messages and the unread text are
// copied out. p.position points into text, which is often a temporary of the caller.
Parsed parse(const std::string& text) {
  Recorder r;
  VtJSonParser p(text.c_str(), &r);
  Parsed out;
  out.ok = parseJSonValue(p, out.value);
  out.messages = r.messages;
  out.rest = p.position;
  return out;
}

TEST(VtJSonParser, TextsAndTheirMessages) {
  // The row for "[1" gives its message with an explicit length of 38, because the reported
  // character is the terminating NUL and a plain literal would be cut off there. An unfinished
  // string is reported as "end of string" instead.
  struct Case {
    std::string text;
    bool ok;
    std::string message;  // "" none
  } cases[] = {
      {"[]", true, ""},
      {"[ ]", true, ""},
      {"{ }", true, ""},
      {" [ 1 , 2 ] ", true, ""},
      {"{ \"a\" : 1 , \"b\" :[ ] }", true, ""},
      {"[1 2]", false, "E Expecting ',' or ']', but found '2'."},
      {"[1,]", false, "E Unexpected character ']'."},
      {"true", false, "E Unexpected character 't'."},
      {"nul", false, "E Unexpected character 'n'."},
      {"[1", false, std::string("E Expecting ',' or ']', but found '\0'.", 38)},
      {"\"abc", false, "E Expecting \", but found end of string."},
      {"{\"a\" 1}", false, "E Expecting ':', but found '1'."},
      {"{\"a\":1;", false, "E Expecting '}' or ',', but found ';'."},
      {"{1:2}", false, "E Expecting string, but found '1'."},
      {"-", false, "E Expecting number, but found '-'."},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.text);
    EXPECT_EQ(p.ok, c.ok) << c.text;
    std::vector<std::string> expected;
    // Comparing the whole list also catches a second message: a failing text must report exactly
    // one, a good text none.
    if (!c.message.empty()) expected.push_back(c.message);
    EXPECT_EQ(p.messages, expected) << c.text;
  }
  EXPECT_EQ(parse("[ ]").value.count(), 0);
  EXPECT_TRUE(parse("{ }").value.isObject());
}

TEST(VtJSonParser, StringsHaveNoEscapes) {
  // The text holds a backslash and an n, not a line break, and all four characters a, \, n, b come
  // back unchanged.
  Parsed p = parse("\"a\\nb\"");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.value.string(), "a\\nb");
  // A backslash before a quote ends the string after the backslash.
  p = parse("\"a\\\"b");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.value.string(), "a\\");
  EXPECT_EQ(p.rest, "b");
}

// A failed readInt still writes its target: 2.5 leaves 2, while an out-of-range or missing number
// leaves 0. The lowest int is spelled -2147483647 - 1 because 2147483648 does not fit an int
// literal.
TEST(VtJSonParser, NumbersAndIntegers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
    std::string message;
  } cases[] = {
      {"3.0", true, 3, ""},
      {"2.5", false, 2, "E Expecting integer, but found 2.5."},
      {"3e9", false, 0, "E Expecting integer, but found 3e+09."},
      {"-2147483648", true, -2147483647 - 1, ""},
      {"2147483648", false, 0, "E Expecting integer, but found 2.14748e+09."},
      {"x", false, 0, "E Expecting number, but found 'x'."},
  };
  for (const Case& c : cases) {
    Recorder r;
    VtJSonParser p(c.text, &r);
    // No row expects -1, so a call that left v alone would show.
    int v = -1;
    EXPECT_EQ(p.readInt(&v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    std::vector<std::string> expected;
    if (!c.message.empty()) expected.push_back(c.message);
    EXPECT_EQ(r.messages, expected) << c.text;
  }
  Recorder r;
  VtJSonParser p("-0.5e2", &r);
  double d = 0;
  EXPECT_TRUE(p.readNumber(&d));
  EXPECT_EQ(d, -50.0);
  // The second parser shares the recorder, so the single message expected below also proves that
  // reading -0.5e2 reported nothing.
  VtJSonParser q("a", &r);
  EXPECT_FALSE(q.readNumber(&d));
  EXPECT_EQ(r.messages, std::vector<std::string>{"E Expecting number, but found 'a'."});
}

// Returns true for member x without reading it; reads y.
struct LazyReader : VtJSonParser::ObjectReader {
  // Returning true without moving the parser is allowed: readObject then warns and skips the value
  // itself. The last branch skips first and then reports the name, so it gets the other warning.
  bool readMember(const std::string& name, VtJSonParser& p) override {
    if (name == "x") return true;
    if (name == "y") return p.readNumber(&y);
    p.skipValue();
    p.unknownMember(name);
    return true;
  }
  double y = 0;
};

TEST(VtJSonParser, MemberReadersThatReadNothingAreWarnedAndSkipped) {
  Recorder r;
  VtJSonParser p("{\"x\":[1,{\"z\":2}],\"y\":4,\"q\":5} tail", &r);
  LazyReader reader;
  EXPECT_TRUE(p.readObject(reader));
  EXPECT_EQ(reader.y, 4);
  EXPECT_EQ(r.messages,
            (std::vector<std::string>{"W Unhandled value for member x.", "W Unknown member 'q'."}));
  // Parsing stops right behind the closing brace, so the text after it, blank included, is left
  // for the caller.
  EXPECT_STREQ(p.position, " tail");
}

TEST(VtJSonParser, RepeatedMemberKeepsTheLaterValue) {
  Parsed p = parse("{\"a\":1,\"a\":\"two\"}[3]");
  ASSERT_TRUE(p.ok);
  ASSERT_NE(p.value.member("a"), nullptr);
  EXPECT_TRUE(p.value.member("a")->isString("two"));
  EXPECT_EQ(p.value.object().size(), 1u);
  EXPECT_EQ(p.rest, "[3]");
}

TEST(VtJSonParser, DeepNestingFailsThroughTheHandler) {
  // The depth limit must stop this long before 100000 levels, and with one message rather than one
  // for each open level.
  std::string deep(100000, '[');
  Parsed p = parse(deep);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.messages, std::vector<std::string>{"E Nesting too deep."});
  // As deep as allowed still reads.
  std::string ok = std::string(VtJSonParser::kMaxDepth, '[') + std::string(VtJSonParser::kMaxDepth, ']');
  EXPECT_TRUE(parse(ok).ok);
  // One bracket pair more than kMaxDepth is refused, which fixes the limit exactly.
  EXPECT_FALSE(parse("[" + ok + "]").ok);
}

std::string print(const VtJSonValue& v) {
  bool ok = false;
  std::string s = VtJSonText(v, &ok);
  EXPECT_TRUE(ok);
  return s;
}

TEST(VtJSonPrinter, CompactOrderedAndDefaultNumbers) {
  VtJSonValue a;
  a.setArray();
  EXPECT_EQ(print(a), "[]");
  VtJSonValue o;
  o.setObject();
  EXPECT_EQ(print(o), "{}");
  // Inserted as b, a, ab but printed as a, ab, b: members come out in key order, not in insertion
  // order.
  o.object()["b"] = VtJSonValue(1.0);
  o.object()["a"] = VtJSonValue(0.1);
  o.object()["ab"] = VtJSonValue("x\\y");
  EXPECT_EQ(print(o), "{\"a\":0.1,\"ab\":\"x\\y\",\"b\":1}");
  // The default format keeps six significant digits, so 1234567 prints as 1.23457e+06 and would
  // not read back equal.
  struct Case {
    double v;
    const char* text;
  } numbers[] = {{0.1, "0.1"}, {1e-7, "1e-07"}, {1234567, "1.23457e+06"}, {-50, "-50"}};
  for (const Case& c : numbers) EXPECT_EQ(print(VtJSonValue(c.v)), c.text);
  // Not the default format: the stream's own.
  std::ostringstream out;
  out.precision(10);
  VtJSonPrinter printer(&out);
  printer.writeNumber(1234567);
  EXPECT_EQ(out.str(), "1234567");
}

TEST(VtJSonPrinter, MixedTreeReadsBackEqual) {
  // The numbers here fit in six digits, so equality after printing and parsing is a fair demand.
  Parsed p = parse("{\"k\":[1,-0.5,\"s\",null,{\"z\":[]},1e-07],\"a\":{\"b\":\"c\"}}");
  ASSERT_TRUE(p.ok);
  Parsed again = parse(print(p.value));
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value, p.value);
  VtJSonValue copy(p.value);
  EXPECT_EQ(copy, p.value);
  // The copy must be deep: changing a member of it may not change p.value too, or the two would
  // still be equal.
  copy.object()["a"].setNull();
  EXPECT_NE(copy, p.value);
}

TEST(VtJSonPrinter, RefusesStringsTheDialectCannotHold) {
  // Without escapes, a quote would end the string early and a NUL would end the text. The length 3
  // keeps the NUL inside the second string.
  for (const std::string& s : {std::string("a\"b"), std::string("a\0b", 3)}) {
    VtJSonValue v;
    v.setArray().append(VtJSonValue(s));
    bool ok = true;
    EXPECT_EQ(VtJSonText(v, &ok), "");
    EXPECT_FALSE(ok);
    std::ostringstream out;
    VtJSonPrinter printer(&out);
    // Writing directly to a stream reports the refusal through the stream's fail state and puts
    // out nothing, not even an opening quote.
    printer.writeString(s);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(out.fail());
  }
}

TEST(VhMasks, CirclesAndRectangles) {
  VtDArray<VhCircularMask> circles;
  EXPECT_FALSE(VhCircularMask::containsAny(circles, 0, 0));
  circles.append({10, 10, 0});
  EXPECT_TRUE(VhCircularMask::containsAny(circles, 10, 10));
  EXPECT_FALSE(VhCircularMask::containsAny(circles, 10, 10.001f));
  // The border counts as inside: 3*3 + 4*4 = 25 equals 5*5, whereas 4.01 gives about 25.08. The
  // zero-radius circle above likewise holds its own centre.
  circles.append({0, 0, 5});
  EXPECT_TRUE(VhCircularMask::containsAny(circles, 3, 4));  // on the border
  EXPECT_FALSE(VhCircularMask::containsAny(circles, 3, 4.01f));

  // The left edge 5 lies beyond the right edge 4, so no point can be inside, not even a corner.
  VhRectangularMask backwards{5, 0, 4, 1};
  EXPECT_FALSE(backwards.contains(4.5f, 0.5f));
  EXPECT_FALSE(backwards.contains(5, 0));
  VhRectangularMask r{1, 1, 3, 3};
  EXPECT_TRUE(r.contains(1, 3));
  VhRectangularMask outside{20, 20, 30, 30};
  // Both corners are pulled to the nearest point of the region, here (10, 10), which leaves a
  // rectangle without area.
  VhRectangularMask c = outside.clampedTo(VtGlobImageRegion(0, 10, 0, 10));
  EXPECT_EQ(c, (VhRectangularMask{10, 10, 10, 10}));
  EXPECT_TRUE(c.isEmpty());
  EXPECT_FALSE((VhRectangularMask{7, 7, 8, 8}).isEmpty());
}

}  // namespace
