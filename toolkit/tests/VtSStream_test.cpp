/*
 * Checks the text streams and number writers by comparing the exact characters they produce. The
 * output stream is read through str() between writes, so its text must be complete at any such
 * moment and still be extendable afterwards. The number writers take any standard output stream
 * and must neither obey nor alter its format settings.
 */
#include "toolkit/VtSStream.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

#include "testsupport/TempDir.h"

namespace {

TEST(VtOSStreamText, GrowsPastTheFirstBlock) {
  VtOSStream out;
  std::string block(1024, 'a');
  out << block;
  EXPECT_EQ(block, out.str());
  std::string more(5000, 'b');
  out << more;
  EXPECT_EQ(block + more, out.str());
  // 1024 + 5000 characters; the terminator that str() needs is not counted.
  EXPECT_EQ(6024u, out.length());
}

TEST(VtOSStreamText, StrCanBeCalledAgainAfterMoreWrites) {
  VtOSStream out;
  EXPECT_STREQ("", out.str());
  out << "abc";
  EXPECT_STREQ("abc", out.str());
  // The next write must start where the terminator of the earlier str() stands, or the text would
  // stop at "abc".
  out << "de";
  EXPECT_STREQ("abcde", out.str());
  out << 42 << ' ' << 1.5;
  EXPECT_STREQ("abcde42 1.5", out.str());
  EXPECT_TRUE(out.good());
}

TEST(VtOSStreamText, SetTextReplacesTheText) {
  VtOSStream out;
  out << "something long";
  // Writing continues after the replacement: 'z' lands at index 2, and nothing of the longer old
  // text shows.
  out.sstreamBuf()->setText("xy");
  out << "z";
  EXPECT_STREQ("xyz", out.str());
  std::string big(3000, 'q');
  out.sstreamBuf()->setText(big.c_str());
  EXPECT_EQ(big, out.str());
  out << "!";
  EXPECT_EQ(big + "!", out.str());
}

TEST(VtOSStreamText, CannotBeRead) {
  VtOSStream out;
  out << "abc";
  std::istream in(out.rdbuf());
  EXPECT_EQ(std::char_traits<char>::eof(), in.get());
}

TEST(VtISStreamText, ReadsTheCallersTextInPlace) {
  VtISStream empty("");
  EXPECT_EQ(std::char_traits<char>::eof(), empty.get());
  EXPECT_TRUE(empty.eof());
  const char* text = "12 34";
  VtISStream in(text);
  int a = 0, b = 0;
  in >> a >> b;
  EXPECT_EQ(12, a);
  EXPECT_EQ(34, b);
  EXPECT_TRUE(in.eof());
  VtISStream words("alpha beta");
  std::string w;
  words >> w;
  EXPECT_EQ("alpha", w);
  words >> w;
  EXPECT_EQ("beta", w);
  // A null pointer reads like an empty text.
  VtISStream null(nullptr);
  EXPECT_EQ(std::char_traits<char>::eof(), null.get());
}

TEST(VtWriteNumbers, FixedPrecisionRules) {
  struct Case {
    const char* name;
    void (*write)(std::ostream&);
    const char* expected;
  };
  // The digits show the precision: 1/3 gets 16 significant digits, a float 9, which exposes the
  // rounding in 0.1f. A tie goes to the even digit, so 2.5 without decimals gives "2".
  const Case cases[] = {
      {"double 0.1", [](std::ostream& o) { VtWriteDouble(o, 0.1); }, "0.1"},
      {"double 1/3", [](std::ostream& o) { VtWriteDouble(o, 1.0 / 3); }, "0.3333333333333333"},
      {"double 1e20", [](std::ostream& o) { VtWriteDouble(o, 1e20); }, "1e+20"},
      {"float 0.1", [](std::ostream& o) { VtWriteFloat(o, 0.1f); }, "0.100000001"},
      {"float 2", [](std::ostream& o) { VtWriteFloat(o, 2.0f); }, "2"},
      {"fixed 2 of 1.5", [](std::ostream& o) { VtWriteFixed(o, 2, 1.5); }, "1.50"},
      {"fixed 3 of 1.5f", [](std::ostream& o) { VtWriteFixed(o, 3, 1.5f); }, "1.500"},
      {"fixed 0 of 2.5", [](std::ostream& o) { VtWriteFixed(o, 0, 2.5); }, "2"},
  };
  for (const Case& c : cases) {
    VtOSStream out;
    // The stream's own settings must play no part and stay as they were.
    out << std::fixed << std::setprecision(3);
    std::ios::fmtflags flags = out.flags();
    c.write(out);
    EXPECT_STREQ(c.expected, out.str()) << c.name;
    EXPECT_EQ(3, out.precision()) << c.name;
    EXPECT_EQ(flags, out.flags()) << c.name;
  }
}

TEST(VtWriteNumbers, FloatKeepsStreamFlagsWhenFixedWasSet) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(2);
  VtWriteFloat(out, 0.1f);
  // Printing 0.5 as "0.50" proves that fixed notation and precision 2 are in force again.
  out << ' ' << 0.5;
  EXPECT_EQ("0.100000001 0.50", out.str());
}

TEST(VtOFStreamFile, TruncatesAndWrites) {
  pvtest::TempDir dir;
  std::string path = dir.write("out.txt", "old content that is long");
  {
    // The inner scope closes the file, so its content is flushed before it is read back.
    VtOFStream out(path.c_str());
    ASSERT_TRUE(out.good());
    out << "new";
  }
  EXPECT_EQ("new", pvtest::TempDir::read(path));
  // A missing folder is not created; the failure shows in the stream's state.
  VtOFStream bad((dir.path() + "/missing/x.txt").c_str());
  EXPECT_TRUE(bad.fail());
}

}  // namespace
