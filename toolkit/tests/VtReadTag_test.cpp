#include "toolkit/VtReadTag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

// Messages of a chain, oldest first.
std::vector<std::string> messages(const VtExceptionHandler& handler) {
  std::vector<std::string> out;
  for (const VtExceptionHandler::Entry* e = handler.newestEntry(); e; e = e->next())
    out.insert(out.begin(), e->message().chars());
  return out;
}

struct Entry {
  std::string tag, value;
  bool isValue;
  bool operator==(const Entry& o) const { return tag == o.tag && value == o.value && isValue == o.isValue; }
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << (e.isValue ? "value " : "block ") << e.tag << " = [" << e.value << "]";
}

// Reads entries the way every reader does: stop at the first failure, or
// when the stream has reached its end after a true result.
struct Reading {
  std::vector<Entry> entries;
  bool ok = true;
};

Reading readAll(std::istream& in) {
  Reading r;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) {
      r.ok = false;
      return r;
    }
    if (in.eof()) return r;
    r.entries.push_back({tag.chars(), value.chars(), isValue});
  }
}

Reading readAll(const std::string& text) {
  std::istringstream in(text);
  return readAll(in);
}

class VtReadTagTest : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  static std::vector<std::string> globalMessages() { return messages(VtGlobalExceptionHandler()); }
};

TEST_F(VtReadTagTest, HeaderChecks) {
  struct Case {
    const char* text;
    float version;
    std::vector<std::string> messages;
  } cases[] = {
      {"Vyr Project File extra\nv3.00\n", 3.0f, {}},
      {"Vyr Project File\nv3.99\n", 3.0f, {}},
      {"Vyr Project File\r\n  v3.50 trailing\r\n", 3.0f, {}},
      {"Vyr Projec\nv3.00\n", 3.0f, {"Invalid datafile header id.", "File is not a Vyr Project File"}},
      {"Vyr Project File\nv4.00\n",
       3.0f,
       {"Unsupported datafile version 4.00. Application uses version 3.00."}},
      {"Vyr Project File\n1.00\n",
       1.0f,
       {"Unsupported datafile version 0.00. Application uses version 1.00."}},
      {"Vyr Project File\nvx\n", 1.0f, {"Unable to read data file version."}},
      {"Vyr Project File\n", 1.0f, {"Unable to read data file version."}},
      {"", 1.0f, {"Unable to read data file header.", "File is not a Vyr Project File"}},
      {"\nVyr Project File\n", 1.0f, {"Unable to read data file header.", "File is not a Vyr Project File"}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    VtExceptionHandler handler;
    VtReadDataFileHeader(in, "Vyr Project File", handler, c.version);
    EXPECT_EQ(messages(handler), c.messages) << c.text;
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  }
}

TEST_F(VtReadTagTest, HeaderLeavesTheStreamAtTheFirstEntry) {
  std::istringstream in("Vyr Project File " + std::string(300, 'x') + "\nv1.00\nNAME: take\n");
  VtExceptionHandler handler;
  VtReadDataFileHeader(in, "Vyr Project File", handler, 1.0f);
  EXPECT_FALSE(handler.hasMessages());
  Reading r = readAll(in);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"NAME", "take", true}}));
}

TEST_F(VtReadTagTest, ValueEntries) {
  Reading r = readAll(
      "\n# comment\n   \nNAME: a:b\n  SIZE :  12  \nTEXT: first\\\nsecond\nOPEN: x {\nEMPTY:\r\nLAST: no "
      "newline");
  ASSERT_TRUE(r.ok) << testing::PrintToString(globalMessages());
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"NAME", "a:b", true},
                                           {"SIZE", "12", true},
                                           {"TEXT", "first\nsecond", true},
                                           {"OPEN", "x {", true},
                                           {"EMPTY", "", true},
                                           {"LAST", "no newline", true}}));
}

TEST_F(VtReadTagTest, ContinuationCutOffByTheEnd) {
  Reading r = readAll("A: one\\\ntwo\\\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"A", "one\ntwo", true}}));
}

TEST_F(VtReadTagTest, OnlyBlankAndCommentLines) {
  std::istringstream in("\n  \n# one\n\t# two\n");
  VtStr tag("kept"), value("kept");
  bool isValue = true;
  EXPECT_TRUE(VtReadTag(in, tag, value, &isValue));
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(tag, "kept");
  EXPECT_EQ(value, "kept");
}

TEST_F(VtReadTagTest, BlockBody) {
  Reading r = readAll("GROUP {\n  A: 1\n  # note\n  SUB {\n    B: 2\n  }\n}\nAFTER: 3\n");
  ASSERT_TRUE(r.ok) << testing::PrintToString(globalMessages());
  EXPECT_EQ(r.entries,
            (std::vector<Entry>{{"GROUP", "A: 1\n\nSUB {\nB: 2\n}\n", false}, {"AFTER", "3", true}}));

  // The body reads again as entries, and its nested block in turn.
  VtISStream body(r.entries[0].value.c_str());
  Reading inner = readAll(body);
  ASSERT_TRUE(inner.ok);
  EXPECT_EQ(inner.entries, (std::vector<Entry>{{"A", "1", true}, {"SUB", "B: 2\n", false}}));
}

TEST_F(VtReadTagTest, BlockDetails) {
  // A comment after a nested '{', a continued line that looks like a closer,
  // carriage returns, a value ending in '{' and a body line longer than the
  // line source's buffer.
  const std::string longLine = "LONG: " + std::string(200, 'z');
  Reading r =
      readAll("G { # opens G\r\n  N { # nested\r\n  }\r\n  T: a\\\n}\n  V: ends {\n  " + longLine + "\n}\n");
  ASSERT_TRUE(r.ok) << testing::PrintToString(globalMessages());
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].value, "N { # nested\n}\nT: a\\\n}\nV: ends {\n" + longLine + "\n");

  VtISStream body(r.entries[0].value.c_str());
  Reading inner = readAll(body);
  ASSERT_TRUE(inner.ok);
  EXPECT_EQ(inner.entries, (std::vector<Entry>{{"N", "", false},
                                               {"T", "a\n}", true},
                                               {"V", "ends {", true},
                                               {"LONG", std::string(200, 'z'), true}}));
}

TEST_F(VtReadTagTest, MarkedDocumentLinesKeepTheDepth) {
  // An inline document inside a block: every line marked with 'X' in column 1.
  const char* text =
      "CAMERA_SET {\n"
      "  RAW_DATA {\n"
      "XKEY {\n"
      "X  A: 1\n"
      "X}\n"
      "X# not a comment\n"
      "X\n"
      "  }\n"
      "  NAME: cams\n"
      "}\n"
      "NEXT: 1\n";
  Reading r = readAll(text);
  ASSERT_TRUE(r.ok) << testing::PrintToString(globalMessages());
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[1], (Entry{"NEXT", "1", true}));

  VtISStream set(r.entries[0].value.c_str());
  Reading inner = readAll(set);
  ASSERT_TRUE(inner.ok) << testing::PrintToString(globalMessages());
  EXPECT_EQ(inner.entries,
            (std::vector<Entry>{{"RAW_DATA", "XKEY {\nX  A: 1\nX}\nX# not a comment\nX\n", false},
                                {"NAME", "cams", true}}));
}

TEST_F(VtReadTagTest, StreamStandsAfterTheClosingLine) {
  std::istringstream in("B {\n  x: 1\n} # done\nrest of file\n");
  VtStr tag, value;
  ASSERT_TRUE(VtReadTag(in, tag, value, nullptr));
  std::string next;
  std::getline(in, next);
  EXPECT_EQ(next, "rest of file");
}

TEST_F(VtReadTagTest, LastBlockWithoutNewlineIsStillRead) {
  Reading r = readAll("A {\n  B: 1\n}");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"A", "B: 1\n", false}}));
}

TEST_F(VtReadTagTest, Failures) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"JUNK\n", "No ':' or '{' following tag 'JUNK'."},
      {"  100% junk\n", "No ':' or '{' following tag '100% junk'."},
      {"GROUP { A: 1\n", "Invalid characters trailing '{' for 'GROUP'."},
      {"GROUP {\n  A: 1\n} x\n", "Invalid character ('x') trailing '}' for 'GROUP'."},
      {"GROUP {\n  SUB {\n  } x\n}\n", "Invalid character ('x') trailing '}' for 'GROUP'."},
      {"GROUP {\n  A: 1\n", "Hit end of file without reading '}' for tag GROUP"},
      {"GROUP {\n  SUB {\n}\n", "Hit end of file without reading '}' for tag GROUP"},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(c.text);
    VtStr tag, value;
    bool isValue = true;
    EXPECT_FALSE(VtReadTag(in, tag, value, &isValue)) << c.text;
    EXPECT_FALSE(isValue) << c.text;
    EXPECT_EQ(globalMessages(), std::vector<std::string>{c.message}) << c.text;
  }
}

TEST_F(VtReadTagTest, GroupOpenerWithCommentIsABlock) {
  Reading r = readAll("GROUP {   # a comment\n  A: 1\n}\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"GROUP", "A: 1\n", false}}));
}

TEST_F(VtReadTagTest, LargeBodySpansManyChunks) {
  std::string text = "BIG {\n";
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "P" + std::to_string(i) + ": " + std::to_string(i * 3) + " 1.5 -2";
    text += "    " + line + "\n";
    expected += line + "\n";
  }
  text += "}\n";
  Reading r = readAll(text);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].value, expected);
}

// A stream buffer without a get area: every character through underflow and uflow.
class UnbufferedText : public std::streambuf {
 public:
  explicit UnbufferedText(const std::string& text) : text_(text) {}

 protected:
  int_type underflow() override {
    return at_ < text_.size() ? traits_type::to_int_type(text_[at_]) : traits_type::eof();
  }
  int_type uflow() override {
    return at_ < text_.size() ? traits_type::to_int_type(text_[at_++]) : traits_type::eof();
  }

 private:
  std::string text_;
  size_t at_ = 0;
};

std::string nestedDocument(int takes) {
  std::string text;
  for (int t = 0; t < takes; ++t) {
    text += "TAKE {\n  NAME: take" + std::to_string(t) + "\n";
    for (int m = 0; m < 40; ++m)
      text += "  MARKER {\n    POSITION: " + std::to_string(t * 0.5 + m) + " 2 3 # where\n  }\n";
    text += "}\nBETWEEN: " + std::to_string(t) + "\n";
  }
  return text;
}

TEST_F(VtReadTagTest, SameEntriesFromEveryKindOfStreamBuffer) {
  const std::string text = nestedDocument(60);  // well over a file buffer's size
  const Reading expected = readAll(text);
  ASSERT_TRUE(expected.ok);
  ASSERT_EQ(expected.entries.size(), 120u);

  pvtest::TempDir dir;
  std::ifstream file(dir.write("takes.txt", text));
  Reading fromFile = readAll(file);
  EXPECT_TRUE(fromFile.ok);
  EXPECT_EQ(fromFile.entries, expected.entries);

  UnbufferedText unbuffered(text);
  std::istream in(&unbuffered);
  Reading fromUnbuffered = readAll(in);
  EXPECT_TRUE(fromUnbuffered.ok);
  EXPECT_EQ(fromUnbuffered.entries, expected.entries);

  UnbufferedText stop("B {\n  x: 1\n}\nrest\n");
  std::istream stopIn(&stop);
  VtStr tag, value;
  ASSERT_TRUE(VtReadTag(stopIn, tag, value, nullptr));
  std::string next;
  std::getline(stopIn, next);
  EXPECT_EQ(next, "rest");
}

TEST(VtChunkList, SizeAndCopyAcrossChunks) {
  VtChunkList list;
  EXPECT_EQ(list.size(), 0);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const char c = char('a' + i % 26);
    list.put(c);
    expected += c;
  }
  list.put("tail", 4);
  expected += "tail";
  EXPECT_EQ(list.size(), int64_t(expected.size()));
  std::string copy(expected.size(), '?');
  list.copyTo(&copy[0]);
  EXPECT_EQ(copy, expected);

  VtStr s("<>");
  s.insertChunks(1, list);
  EXPECT_EQ(std::string(s.chars()), "<" + expected + ">");
  VtStr shared = s;
  VtChunkList small;
  small.put("!", 1);
  shared.insertChunks(0, small);  // copies before changing a shared block
  EXPECT_EQ(s.chars()[0], '<');
  EXPECT_EQ(shared.chars()[0], '!');
}

}  // namespace
