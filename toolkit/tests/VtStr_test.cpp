/*
 * Checks a string class whose copies share one counted block until one of them changes, while each
 * string has its own offset into that block. Taking a tail, or assigning a string its own tail,
 * moves only the offset; writing into a shared block copies it first. Many tests therefore look at
 * share counts and at the other sharer as well as at the text. Null and empty are different
 * values, and reading or cutting lines and tokens uses null to say that nothing is left.
 */
#include "toolkit/VtStr.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads one line ahead and stops at the null string. An empty line is not null, so it is collected
// and does not end the loop.
std::vector<std::string> readLines(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  VtStr line;
  for (line.getLine(in); !line.isNull(); line.getLine(in)) lines.push_back(line.chars());
  return lines;
}

TEST(VtStrNull, NullAndEmptyAreDistinct) {
  VtStr null;
  VtStr empty("");
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(empty.isNull());
  EXPECT_EQ(0, empty.length());
  EXPECT_NE(null, empty);
  EXPECT_FALSE(null == empty);
  EXPECT_TRUE(null == static_cast<const char*>(nullptr));
  EXPECT_FALSE(empty == static_cast<const char*>(nullptr));
  EXPECT_TRUE(empty == "");
  // Null equals only a null pointer or another null, not the empty text, even though chars() gives
  // "" for it.
  EXPECT_FALSE(null == "");
  EXPECT_FALSE("" == null);
  EXPECT_TRUE(VtStr(static_cast<const char*>(nullptr)).isNull());
  VtStr s("x");
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.isNull());
  EXPECT_STREQ("", null.chars());
}

TEST(VtStrSharing, CopySharesUntilFirstChange) {
  VtStr a("hello");
  VtStr b(a);
  EXPECT_EQ(2, a.shareCount());
  EXPECT_TRUE(a.sharesBlockWith(b));
  // Indexing a string that is not const counts as a change, so b gets its own block before the
  // character is written.
  b[0] = 'j';
  EXPECT_STREQ("hello", a.chars());
  EXPECT_STREQ("jello", b.chars());
  EXPECT_EQ(1, a.shareCount());
  EXPECT_EQ(1, b.shareCount());
  EXPECT_FALSE(a.sharesBlockWith(b));
}

TEST(VtStrSharing, RightSharesAndToUpperCopiesFirst) {
  VtStr a("abcdef");
  // The last three characters end where the block's text ends, so they need only an offset of 3
  // and no copy.
  VtStr r = a.right(3);
  EXPECT_STREQ("def", r.chars());
  EXPECT_TRUE(a.sharesBlockWith(r));
  EXPECT_EQ(2, a.shareCount());
  r.toUpper();
  EXPECT_STREQ("DEF", r.chars());
  EXPECT_STREQ("abcdef", a.chars());
  EXPECT_FALSE(a.sharesBlockWith(r));
  VtStr t = a.tail(2);
  // The other way round: the string the tail came from changes, and the tail keeps the old
  // letters.
  a.toUpper();
  EXPECT_STREQ("ABCDEF", a.chars());
  EXPECT_STREQ("cdef", t.chars());
}

TEST(VtStrSharing, AssignmentReleasesOldBlock) {
  VtStr a("one");
  VtStr b("two");
  VtStr c(b);
  EXPECT_EQ(2, b.shareCount());
  // c leaves the block of b and joins that of a, so one count falls as the other rises.
  c = a;
  EXPECT_EQ(1, b.shareCount());
  EXPECT_EQ(2, a.shareCount());
  const VtStr& self = c;
  c = self;  // self-assignment changes nothing
  EXPECT_EQ(2, a.shareCount());
}

TEST(VtStrSharing, AssigningOwnTailOnlyMovesOffset) {
  VtStr a("abcdef");
  VtStr other(a);
  // The pointer lies inside the string's own block, so the assignment moves the offset by 2 and
  // the block stays shared.
  a = a.chars() + 2;
  EXPECT_STREQ("cdef", a.chars());
  EXPECT_TRUE(a.sharesBlockWith(other));
  EXPECT_STREQ("abcdef", other.chars());
}

TEST(VtStrEdit, RemoveAtFrontFollowsOffsetRule) {
  VtStr a("abcdefgh");
  const char* before = a.chars();
  a.remove(0, 3);  // 3 < 8 / 2: offset only
  EXPECT_STREQ("defgh", a.chars());
  // The same address plus three proves that no character was moved.
  EXPECT_EQ(before + 3, a.chars());
  VtStr b("abcdefgh");
  b.remove(0, 4);  // characters move down (the block may shrink)
  EXPECT_STREQ("efgh", b.chars());
  b.remove(0, 1);
  EXPECT_STREQ("fgh", b.chars());
  VtStr c("abcdefgh");
  VtStr shared(c);
  // Six of eight is past the half, where characters would normally move down, but moving them
  // would spoil the text of the other sharer.
  c.remove(0, 6);  // shared: offset only, block untouched
  EXPECT_STREQ("gh", c.chars());
  EXPECT_STREQ("abcdefgh", shared.chars());
  EXPECT_TRUE(c.sharesBlockWith(shared));
}

TEST(VtStrEdit, RemoveElsewhereCopiesSharedBlock) {
  VtStr a("abcdef");
  VtStr b(a);
  b.remove(2, 2);
  EXPECT_STREQ("abef", b.chars());
  EXPECT_STREQ("abcdef", a.chars());
  // A count that runs past the end is cut, so only the "f" goes; a position past the end, as
  // below, removes nothing.
  b.remove(3, 100);
  EXPECT_STREQ("abe", b.chars());
  b.remove(10, 1);
  EXPECT_STREQ("abe", b.chars());
}

// The result is computed while the table is built, and the name only labels a failure.
struct DerivedCase {
  const char* name;
  VtStr result;
  const char* expected;
};

TEST(VtStrDerived, TableOfSubStrings) {
  VtStr abc("abc");
  VtStr ab("ab");
  // The methods treat excess lengths differently: sub and left pad with blanks, so sub(1,5) is
  // "bc" and three blanks, while right and tail stop at the text. Negative lengths differ too:
  // sub(1,-1) gives the whole string, but left(-2) and right(-1) give an empty one.
  const DerivedCase cases[] = {
      {"right(10)", abc.right(10), "abc"},
      {"right(0)", abc.right(0), ""},
      {"right(-1)", abc.right(-1), ""},
      {"right(2)", abc.right(2), "bc"},
      {"tail(5)", abc.tail(5), ""},
      {"tail(1)", abc.tail(1), "bc"},
      {"sub(1,5)", abc.sub(1, 5), "bc   "},
      {"sub(1,0)", abc.sub(1, 0), ""},
      {"sub(1,-1)", abc.sub(1, -1), "abc"},
      {"sub(0,2)", abc.sub(0, 2), "ab"},
      {"left(5)", ab.left(5), "ab   "},
      {"left(1)", ab.left(1), "a"},
      {"left(-2)", ab.left(-2), ""},
      {"chop(1)", abc.chop(1), "ab"},
      {"without(1,1)", abc.without(1, 1), "ac"},
      {"token", VtStr(" ,a,b").token(" ,"), "a"},
  };
  for (const DerivedCase& c : cases) EXPECT_STREQ(c.expected, c.result.chars()) << c.name;
  EXPECT_STREQ("abc", abc.chars());
  // Text made of delimiters alone has no token, which is reported as null and not as empty.
  EXPECT_TRUE(VtStr(" , ").token(" ,").isNull());
  EXPECT_TRUE(VtStr().token(" ").isNull());
}

TEST(VtStrEdit, InsertReplaceAndFill) {
  VtStr s("held");
  s.insert(2, "llo wor");
  EXPECT_STREQ("hello world", s.chars());
  // The insert shifts or replaces the very characters it reads from, so "world" has to survive
  // that.
  s.insert(0, s.chars() + 6);  // text inside its own block
  EXPECT_STREQ("worldhello world", s.chars());
  s = "abc";
  // The third argument limits the inserted text to its first two characters.
  s.insert(1, "xyz", 2);
  EXPECT_STREQ("axybc", s.chars());
  s = "a-b-c";
  // The replacement contains the searched text. What was put in is not searched again, or this
  // would never end.
  s.replaceAll("-", "--");
  EXPECT_STREQ("a--b--c", s.chars());
  // An empty search text would match everywhere; it changes nothing instead.
  s.replaceAll("", "x");
  EXPECT_STREQ("a--b--c", s.chars());
  s.replaceFirst("--", "+");
  EXPECT_STREQ("a+b--c", s.chars());
  s.replaceFirst("b", "B");
  EXPECT_STREQ("a+B--c", s.chars());
  s.replace(1, 1, "plus");
  EXPECT_STREQ("aplusB--c", s.chars());
  s.replace(1, 4, "");
  EXPECT_STREQ("aB--c", s.chars());
  s.removeText("--");
  EXPECT_STREQ("aBc", s.chars());
  s.appendFill(2, '.').prependFill(1, '>');
  EXPECT_STREQ(">aBc..", s.chars());
  // The field is four wide, so "xy" is followed by two blanks.
  s.appendField("xy", 4);
  EXPECT_STREQ(">aBc..xy  ", s.chars());
  s = "  a b\t\nc ";
  s.removeWhiteSpace();
  EXPECT_STREQ("abc", s.chars());
  // Source and target are the same string, so growing the block must not lose the text being
  // appended.
  s += s;
  EXPECT_STREQ("abcabc", s.chars());
  // The range is half open: characters 1 to 3 of "abcabc" go, and the returned iterator stands
  // where the text closed up.
  VtStrIterator it = s.erase(VtStrIterator{&s, 1}, VtStrIterator{&s, 4});
  EXPECT_EQ(1, it.index);
  EXPECT_STREQ("abc", s.chars());
  s.insert(VtStrIterator{&s, 3}, '!');
  EXPECT_STREQ("abc!", s.chars());
}

TEST(VtStrBytes, FromAndAssignBytesKeepEveryByte) {
  const char bytes[] = {'a', 0, 'b', 'c'};
  VtStr s = VtStr::fromBytes(bytes, 4);
  // The length comes from the argument, so the zero byte inside does not end the text. A
  // terminator is still placed after the fourth byte.
  EXPECT_EQ(4, s.length());
  EXPECT_EQ(std::string(bytes, 4), std::string(s.chars(), 4));
  EXPECT_EQ(0, s.chars()[4]);
  // No bytes, even from a null pointer, make an empty string and not a null one.
  EXPECT_FALSE(VtStr::fromBytes(nullptr, 0).isNull());

  VtStr copy = s;
  s.assignBytes("xyz", 3);  // a shared block is left to its other sharer
  EXPECT_STREQ("xyz", s.chars());
  EXPECT_EQ(std::string(bytes, 4), std::string(copy.chars(), size_t(copy.length())));
  EXPECT_FALSE(s.sharesBlockWith(copy));

  VtStr tail = VtStr("0123456789").tail(4);
  // The tail is "456789" and the source starts at its second character, so source and target
  // overlap.
  tail.assignBytes(tail.chars() + 1, 3);  // from its own block
  EXPECT_STREQ("567", tail.chars());
}

TEST(VtStrBytes, TextsThatShrinkAndGrowInTheirBlock) {
  // Reusing a block for a shorter text, then growing it again, with every
  // length class of the copy.
  const std::string text(300, 'q');
  const int lengths[] = {40, 3, 0, 17, 64, 9, 33, 1, 200, 120, 4, 61, 299, 2};
  VtStr s;
  std::string expected;
  for (int n : lengths) {
    std::string next = text.substr(0, size_t(n));
    // The letters depend on both position and length, so bytes left from an earlier round would
    // not pass for the new text.
    for (int i = 0; i < n; ++i) next[size_t(i)] = char('a' + (i * 7 + n) % 26);
    s.assignBytes(next.data(), n);
    EXPECT_EQ(next, std::string(s.chars(), size_t(s.length()))) << n;
    EXPECT_EQ(0, s.chars()[n]) << n;
    s += "+tail";
    EXPECT_EQ(next + "+tail", s.chars()) << n;
    // For 40 this keeps 20 characters and then appends 40 dots; for 0 and 1 it cuts the text to
    // nothing before growing again.
    s.resize(n / 2);
    EXPECT_EQ(next.substr(0, size_t(n / 2)), s.chars()) << n;
    s.appendFill(n, '.');
    EXPECT_EQ(next.substr(0, size_t(n / 2)) + std::string(size_t(n), '.'), s.chars()) << n;
  }
}

TEST(VtStrEdit, Trimming) {
  VtStr s(" \t x y \n ");
  s.trimRight();
  EXPECT_STREQ(" \t x y", s.chars());
  s.trimLeft();
  EXPECT_STREQ("x y", s.chars());
  VtStr t("  \n  x");
  // With true the trimming stops at the line end, which stays; with false it goes on through it.
  t.trimLeft(true);
  EXPECT_STREQ("\n  x", t.chars());
  t.trimLeft(false);
  EXPECT_STREQ("x", t.chars());
}

TEST(VtStrFormat, CutsAt1023Characters) {
  std::string big(2000, 'q');
  VtStr s;
  s.format("%s", big.c_str());
  EXPECT_EQ(1023, s.length());
  EXPECT_EQ(std::string(1023, 'q'), s.chars());
  s.format("%d-%s", 7, "x");
  EXPECT_STREQ("7-x", s.chars());
  s.appendFormat("/%03d", 5);
  EXPECT_STREQ("7-x/005", s.chars());
  s.appendFormat("%s", big.c_str());
  // The limit applies to the piece being formatted and not to the whole string, so the seven
  // characters already there are kept in addition.
  EXPECT_EQ(7 + 1023, s.length());
}

TEST(VtStrCompare, Orders) {
  VtStr a("abc");
  EXPECT_LT(a.compare("abd"), 0);
  EXPECT_TRUE(a < "abd");
  EXPECT_TRUE("abb" < a);
  EXPECT_TRUE(a >= VtStr("abc"));
  // Only as many characters as the argument has are compared.
  EXPECT_EQ(0, a.compareStart("ab"));
  EXPECT_EQ(0, a.compareN("abx", 2));
  EXPECT_EQ(0, a.compareNoCase("ABC"));
  // Unlike compare, which is tested only for its sign, this form is expected to give exactly -1, 0
  // or 1. A text that is the start of the other sorts first.
  EXPECT_EQ(-1, a.compareNoCase("ABCD"));
  EXPECT_EQ(1, a.compareNoCase("AB"));
  EXPECT_EQ(-1, a.compareNoCase("ABD"));
  EXPECT_EQ(0, a.compareNoCase("xyz", 0));
  EXPECT_EQ(0, a.compareStartNoCase("AB"));
  EXPECT_TRUE(a.endsWith(VtStr("bc")));
  // A suffix longer than the string must be refused before its start is computed, since that would
  // lie in front of the text.
  EXPECT_FALSE(a.endsWith(VtStr("abcd")));
  // strcmp order works on unsigned bytes.
  EXPECT_TRUE(VtStr("a") < VtStr("\xe9"));
}

TEST(VtStrSearch, Positions) {
  VtStr s("a/b/c//");
  int pos = -1;
  EXPECT_TRUE(s.findChar('/', &pos));
  EXPECT_EQ(1, pos);
  EXPECT_TRUE(s.findLast('b', &pos));
  EXPECT_EQ(2, pos);
  // Counting starts at 1. The slashes stand at 1, 3, 5 and 6, so the third is at 5 and a fifth
  // does not exist.
  EXPECT_TRUE(s.findNth('/', 3, &pos));
  EXPECT_EQ(5, pos);
  EXPECT_FALSE(s.findNth('/', 5, &pos));
  // Not found is the largest int here, not -1, so a test for a negative result would miss it.
  EXPECT_EQ(2147483647, s.lastIndexOf('z'));
  EXPECT_EQ(6, s.lastIndexOf('/'));
  EXPECT_TRUE(s.findText("c/", &pos));
  EXPECT_EQ(4, pos);
  EXPECT_EQ(4, s.count('/'));
  EXPECT_EQ(2, s.countTrailingSlashes());
  VtStr t = s.tail(2);  // positions are relative to the offset
  EXPECT_TRUE(t.findChar('/', &pos));
  EXPECT_EQ(1, pos);
}

TEST(VtStrConvert, Numbers) {
  int i = 0;
  // The whole string has to be the number: a leading blank is accepted, but trailing text is
  // refused instead of being left over.
  EXPECT_FALSE(VtStr("12x").toInt(&i));
  EXPECT_FALSE(VtStr("").toInt(&i));
  EXPECT_FALSE(VtStr(" ").toInt(&i));
  EXPECT_FALSE(VtStr().toInt(&i));
  EXPECT_TRUE(VtStr(" 12").toInt(&i));
  EXPECT_EQ(12, i);
  EXPECT_TRUE(VtStr("-7").toInt(&i));
  EXPECT_EQ(-7, i);
  for (const char* beyond : {"2147483648", "-2147483649", "4294967297"}) {
    EXPECT_FALSE(VtStr(beyond).toInt(&i)) << beyond;
    // A refused value leaves the -7 of the previous conversion in place.
    EXPECT_EQ(-7, i) << beyond;
  }
  EXPECT_TRUE(VtStr("-2147483648").toInt(&i));
  EXPECT_EQ(INT_MIN, i);
  // The 0x prefix is optional for toHexInt.
  EXPECT_TRUE(VtStr("0x1F").toHexInt(&i));
  EXPECT_EQ(31, i);
  EXPECT_TRUE(VtStr("ff").toHexInt(&i));
  EXPECT_EQ(255, i);
  double d = 0;
  EXPECT_FALSE(VtStr("inf").toDouble(&d));
  EXPECT_FALSE(VtStr("nan").toDouble(&d));
  // The flag admits infinity, which is refused by default.
  EXPECT_TRUE(VtStr("inf").toDouble(&d, true));
  EXPECT_TRUE(VtStr("2.5").toDouble(&d));
  EXPECT_EQ(2.5, d);
  float f = 0;
  EXPECT_TRUE(VtStr("0.25").toFloat(&f));
  EXPECT_EQ(0.25f, f);
  EXPECT_FALSE(VtStr("1e39").toFloat(&f));  // finite double, infinite float
}

TEST(VtStrConvert, Bools) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  // The whole text must be one of the known words in any case; blanks, a leading zero or further
  // letters are refused.
  const Case cases[] = {{"yes", true, true},  {"On", true, true},      {"TRUE", true, true},
                        {"1", true, true},    {"0", true, false},      {"no", true, false},
                        {"Off", true, false}, {"false", true, false},  {" 1", false, false},
                        {"01", false, false}, {"truex", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a success that writes nothing is caught.
    bool v = !c.value;
    EXPECT_EQ(c.ok, VtStr(c.text).toBool(&v)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, v) << c.text;
    }
  }
}

TEST(VtStrStream, GetLineSplitsLines) {
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), readLines("a\r\nb"));
  EXPECT_EQ((std::vector<std::string>{"", ""}), readLines("\n\n"));
  EXPECT_EQ((std::vector<std::string>{}), readLines(""));
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), readLines("x\ny\n"));
  std::string longLine(600, 'z');
  EXPECT_EQ((std::vector<std::string>{longLine, "e"}), readLines((longLine + "\ne").c_str()));
  // Carriage returns at the 255-character part boundaries.
  std::string part(255, 'p');
  // The carriage return is character 256 and arrives with the next part, yet it still has to be
  // dropped as part of the line end.
  EXPECT_EQ((std::vector<std::string>{part, "b"}), readLines((part + "\r\nb").c_str()));
  // Here 254 letters put the carriage return last in the first part. An "x" follows it, so it is
  // text and must be kept.
  EXPECT_EQ((std::vector<std::string>{part.substr(1) + "\rx"}), readLines((part.substr(1) + "\rx\n").c_str()));
  EXPECT_EQ((std::vector<std::string>{"a\rb"}), readLines("a\rb\r\n"));
}

TEST(VtStrStream, GetLineEndsWithNullAtEof) {
  std::istringstream in("a\r\nb");
  VtStr line;
  line.getLine(in);
  EXPECT_EQ(line, "a");
  line.getLine(in);
  // The last line has no newline but still comes back as a line; only the call after it yields
  // null.
  EXPECT_EQ(line, "b");
  line.getLine(in);
  EXPECT_TRUE(line.isNull());
  EXPECT_TRUE(in.eof());
}

TEST(VtStrStream, ReadWordAndPrint) {
  std::string longWord(300, 'w');
  std::istringstream in("  alpha\tbeta\n" + longWord);
  VtStr w;
  in >> w;
  EXPECT_EQ(w, "alpha");
  w.readWord(in);
  EXPECT_EQ(w, "beta");
  w.readWord(in);
  EXPECT_EQ(longWord, w.chars());
  // The long word ends at the end of the input. Since characters were read, the stream has not
  // failed; the next read finds none and fails.
  EXPECT_FALSE(in.fail());
  w.readWord(in);
  EXPECT_TRUE(in.fail());

  std::ostringstream out;
  out << VtStr("ok");
  EXPECT_EQ("ok", out.str());
  out << VtStr();
  // Printing a null string marks the stream bad rather than writing nothing silently.
  EXPECT_TRUE(out.bad());

  std::istringstream in2("abc;def");
  VtStr r;
  r.read(in2, 10, ';');
  EXPECT_EQ(r, "abc");
  r.read(in2, 10, ';');  // stops at once before the delimiter
  EXPECT_EQ(r, "");
  // A read that takes no character can leave the stream failed, as istream::get does, and further
  // reads would then do nothing.
  in2.clear();
  r.read(in2, 3, 'f');  // at most n - 1 characters
  EXPECT_EQ(r, ";d");
}

TEST(VtStrCut, TakeTokenAndTakeLine) {
  VtStr s("a, b");
  VtStr t = s.takeToken(" ,");
  EXPECT_EQ(t, "a");
  // The one delimiter after the token is removed with it. The blank that follows stays and is
  // skipped by the next call.
  EXPECT_EQ(s, " b");
  t = s.takeToken(" ,");
  EXPECT_EQ(t, "b");
  EXPECT_TRUE(s.isNull());
  EXPECT_TRUE(s.takeToken(" ,").isNull());

  VtStr lines("one\n\ntwo");
  EXPECT_EQ(lines.takeLine(), "one");
  // The line between two newlines is empty but not null, so a loop that stops at null does not end
  // early.
  EXPECT_EQ(lines.takeLine(), "");
  EXPECT_EQ(lines.takeLine(), "two");
  // Taking the last line makes the string itself null, which is how a caller sees the end.
  EXPECT_TRUE(lines.isNull());
  EXPECT_TRUE(lines.takeLine().isNull());
}

TEST(VtStrConcat, Operators) {
  VtStr a("ab");
  EXPECT_EQ(a + "cd", "abcd");
  EXPECT_EQ("x" + a, "xab");
  EXPECT_EQ(a + a, "abab");
  // The operators build new strings and leave their operands alone.
  EXPECT_EQ(a, "ab");
  char* dup = a.dupChars();
  EXPECT_STREQ("ab", dup);
  // The copy comes from new[] and belongs to the caller.
  delete[] dup;
}

TEST(VtStrCase, UpperAndLower) {
  VtStr s("MiXeD 1");
  // Both strings start on one block, so lowering one must not affect the letters the other raises
  // later.
  VtStr copy(s);
  s.toLower();
  EXPECT_EQ(s, "mixed 1");
  copy.toUpper();
  EXPECT_EQ(copy, "MIXED 1");
  VtStr null;
  null.toUpper();
  // Changing the case of a null string does not turn it into an empty one.
  EXPECT_TRUE(null.isNull());
}

}  // namespace
