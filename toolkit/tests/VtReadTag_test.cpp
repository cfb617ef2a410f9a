/*
 * Feeds small documents to the tag reader and compares the entries, the error messages and the
 * position at which the stream is left. Most tests go through readAll(), which collects one level
 * of entries, while readTree() also opens each block's body as a stream of its own and descends to
 * the leaves. Errors are read back from the global handler, which must therefore be cleared before
 * each case that checks it. Two stream buffers defined here deliver the same text in awkward ways,
 * to show that the result does not depend on buffering. The chunk list that can be inserted into a
 * string and the version line reader are tested at the end.
 */
#include "toolkit/VtReadTag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

// Messages of a chain, oldest first.
std::vector<std::string> messages(const VtExceptionHandler& handler) {
  return pvtest::messagesOldestFirst(handler);
}

// One result of VtReadTag(): for "TAG: text" the value is the text, for "TAG {" it is the whole
// body, ready to be read again.
struct Entry {
  std::string tag, value;
  bool isValue;
  bool operator==(const Entry& o) const { return tag == o.tag && value == o.value && isValue == o.isValue; }
};

// GoogleTest prints entries with this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << (e.isValue ? "value " : "block ") << e.tag << " = [" << e.value << "]";
}

// Reads entries the way every reader does: stop at the first failure, or
// when the stream has reached its end after a true result.
struct Reading {
  std::vector<Entry> entries;
  // False once a read has failed; the entries read before the failure are kept.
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
    // This test comes before the entry is stored, since a true result at the end of the stream
    // carries no entry. An entry on a last line without a newline must therefore be returned with
    // eof still clear.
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
  // The version is the one the application supports. A higher fraction is accepted (3.99 against
  // 3.00) and a higher whole number is refused (4.00 against 3.00). A line without the 'v' counts
  // as version 0.00, which an application at 1.00 refuses too.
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
    // Header errors go to the handler passed in, and nothing may leak into the global one.
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  }
}

TEST_F(VtReadTagTest, HeaderLeavesTheStreamAtTheFirstEntry) {
  // The first line is 317 characters long. Its unread rest must be skipped, or the x's would be
  // taken for the version line.
  std::istringstream in("Vyr Project File " + std::string(300, 'x') + "\nv1.00\nNAME: take\n");
  VtExceptionHandler handler;
  VtReadDataFileHeader(in, "Vyr Project File", handler, 1.0f);
  EXPECT_FALSE(handler.hasMessages());
  Reading r = readAll(in);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"NAME", "take", true}}));
}

TEST_F(VtReadTagTest, ValueEntries) {
  // Blank and comment lines yield no entry, and spaces around tag and value are trimmed. The first
  // ':' splits the line, so "a:b" stays whole and "x {" is a value, not a block. A backslash at
  // the end of a line joins the next one with a newline between them.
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
  // The second backslash asks for a line that does not exist; the value ends with "two" and gains
  // no trailing newline.
  Reading r = readAll("A: one\\\ntwo\\\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"A", "one\ntwo", true}}));
}

TEST_F(VtReadTagTest, OnlyBlankAndCommentLines) {
  std::istringstream in("\n  \n# one\n\t# two\n");
  // The preset texts show that reaching the end without an entry leaves both arguments untouched;
  // a true result with eof set is the end signal that readAll() relies on.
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
  // Indentation is removed and the comment line becomes an empty one, so the body keeps its number
  // of lines. The nested '}' belongs to the body, the outer one does not.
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
  // Depth by line: "G {" opens 1, "N {" opens 2 and its '}' returns to 1. The '}' after "T: a\"
  // continues the value and closes nothing, "V: ends {" opens nothing because of its ':', and the
  // last '}' closes G.
  Reading r =
      readAll("G { # opens G\r\n  N { # nested\r\n  }\r\n  T: a\\\n}\n  V: ends {\n  " + longLine + "\n}\n");
  ASSERT_TRUE(r.ok) << testing::PrintToString(globalMessages());
  ASSERT_EQ(r.entries.size(), 1u);
  // The backslash stays in the body, because the next reading needs it to join "a" and "}" into
  // one value again.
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
  // NEXT comes out as a separate entry only if "XKEY {" opened no level: "X}" does not start with
  // '}', so nothing would have closed that level and the block would have run to the end.
  EXPECT_EQ(r.entries[1], (Entry{"NEXT", "1", true}));

  VtISStream set(r.entries[0].value.c_str());
  Reading inner = readAll(set);
  ASSERT_TRUE(inner.ok) << testing::PrintToString(globalMessages());
  // Marked lines are passed on byte for byte: the spaces after the 'X' and the '#' survive, while
  // the unmarked lines around them lose their indentation.
  EXPECT_EQ(inner.entries,
            (std::vector<Entry>{{"RAW_DATA", "XKEY {\nX  A: 1\nX}\nX# not a comment\nX\n", false},
                                {"NAME", "cams", true}}));
}

TEST_F(VtReadTagTest, StreamStandsAfterTheClosingLine) {
  struct Case {
    const char* text;
    const char* next;  // the next line read from the stream
  } cases[] = {
      {"B {\n  x: 1\n} # done\nrest of file\n", "rest of file"},
      {"B {\nN {\n}\n}\nrest\n", "rest"},
      // The carriage return ends the closing line; its newline stays.
      {"B {\r\n  x: 1\r\n}\r\nrest\r\n", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    VtStr tag, value;
    // The last argument may be null when the caller does not need to know the kind of entry.
    ASSERT_TRUE(VtReadTag(in, tag, value, nullptr)) << c.text;
    std::string next;
    // For the first two cases the whole closing line, comment included, must be consumed; in the
    // third, getline() meets the newline that was left and returns an empty line.
    std::getline(in, next);
    EXPECT_EQ(next, c.next) << c.text;
  }
}

TEST_F(VtReadTagTest, NestedBlocksInBodies) {
  // Bodies as they are read again: no indentation, so whole stretches of
  // lines go into the inner body unchanged.
  struct Case {
    const char* text;
    std::vector<Entry> entries;
  } cases[] = {
      {"G {\nN {\nV: 1\n}\nW: 2\n}\nAFTER: 3\n",
       {{"G", "N {\nV: 1\n}\nW: 2\n", false}, {"AFTER", "3", true}}},
      // A ':' before the '{' makes it a value: the first '}' closes G.
      {"G {\nOPEN: x {\nV: 1\n}\nAFTER: 3\n", {{"G", "OPEN: x {\nV: 1\n", false}, {"AFTER", "3", true}}},
      {"G {\nN {  \n}\t# shut\n}   # end\nA: 1\n", {{"G", "N {  \n}\n", false}, {"A", "1", true}}},
      {"G {\r\nN {\r\nV: 1\r\n}\r\n}\r\nA: 1\r\n", {{"G", "N {\nV: 1\n}\n", false}, {"A", "1", true}}},
      {"G {\n\tV: 1\n  # note\n\n  \n}\n", {{"G", "V: 1\n\n\n\n", false}}},
      // A comment after the '{' (its ':' and '{' included) still opens.
      {"G {\nN { # a: b {\n}\n}\n", {{"G", "N { # a: b {\n}\n", false}}},
      {"G {\nN { x {\n}\n}\nA: 1\n", {{"G", "N { x {\n}\n", false}, {"A", "1", true}}},
      {"G {\nA: 1 }\n{\n}\n}\n", {{"G", "A: 1 }\n{\n}\n", false}}},
  };
  for (const Case& c : cases) {
    // In a body, a comment after a nested '}' is dropped but one after a nested '{' is kept. The
    // lines "# note", "" and "  " each leave an empty line behind. In the last case the '}' in "A:
    // 1 }" is value text, while the bare "{" opens a level that needs its own closer.
    Reading r = readAll(c.text);
    ASSERT_TRUE(r.ok) << c.text << testing::PrintToString(globalMessages());
    EXPECT_EQ(r.entries, c.entries) << c.text;
  }
}

using namespace std::string_literals;

// A zero byte would cut the text wherever it is read again, so the entry
// that holds one is refused with the line it is on, from a stream over a
// file, over a string or over text in memory alike; entries before it stay.
TEST_F(VtReadTagTest, ZeroBytesAreRefusedWithTheirLine) {
  struct Case {
    // Held as std::string and written with the s suffix, because a plain C string would end at the
    // zero byte.
    std::string text;
    size_t entriesBefore;
    int line;
  } cases[] = {
      {"A: x\0y\n"s, 0, 1},
      {"A: 1\nB: x\0y\n"s, 1, 2},
      {"A: 1\n\nB: x\0y"s, 1, 3},  // the last line, without a newline
      {"A\0Z: 1\n"s, 0, 1},        // in a tag
      {"A: 1\nB: first\\\nse\0cond\\\nthird\nC: 2\n"s, 1, 3},
      {"A: 1\nB {\n  C: p\0q\n  D: 2\n}\nE: 3\n"s, 1, 3},
      {"B {\n  C: 1\n  SUB {\n    # note\n    D: \0\n  }\n  E: 2\n}\n"s, 0, 5},
      {"B {\r\n  C: 1\r\n  D\0: 2\r\n}\r\n"s, 0, 3},
      {"B {\n  C: 1\n}\nG\0H {\n  D: 2\n}\n"s, 1, 4},  // in a block's tag
      {"B {\n  X\0marked line\n}\n"s, 0, 2},
  };
  pvtest::TempDir dir;
  for (const Case& c : cases) {
    const std::string expected =
        "Line " + std::to_string(c.line) + " holds a NUL byte, which a text file cannot hold.";
    std::istringstream fromString(c.text);
    std::ifstream fromFile(dir.write("zero.txt", c.text), std::ios::binary);
    std::istream* streams[] = {&fromString, &fromFile};
    for (std::istream* in : streams) {
      // Both streams must report exactly one message, so the one from the previous stream has to
      // go first.
      VtGlobalExceptionHandler().clear();
      Reading r = readAll(*in);
      EXPECT_FALSE(r.ok) << testing::PrintToString(c.text);
      EXPECT_EQ(r.entries.size(), c.entriesBefore) << testing::PrintToString(c.text);
      EXPECT_EQ(globalMessages(), std::vector<std::string>{expected}) << testing::PrintToString(c.text);
    }
  }
}

TEST_F(VtReadTagTest, LastBlockWithoutNewlineIsStillRead) {
  // The closing '}' is the last byte of the text. The reader meets the end right after it and must
  // still return the block with eof clear, or readAll() would drop it.
  Reading r = readAll("A {\n  B: 1\n}");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"A", "B: 1\n", false}}));
}

TEST_F(VtReadTagTest, Failures) {
  // Nested blocks are only counted, so an error inside SUB names GROUP, the entry being read. In
  // the last case the single '}' closes SUB, which leaves GROUP open until the end.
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
    // Preset to true so that the check below proves a failed read resets it.
    bool isValue = true;
    EXPECT_FALSE(VtReadTag(in, tag, value, &isValue)) << c.text;
    EXPECT_FALSE(isValue) << c.text;
    EXPECT_EQ(globalMessages(), std::vector<std::string>{c.message}) << c.text;
  }
}

TEST_F(VtReadTagTest, GroupOpenerWithCommentIsABlock) {
  // Only a comment may follow the '{'; other text there, as in "GROUP { A: 1", is an error.
  Reading r = readAll("GROUP {   # a comment\n  A: 1\n}\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{"GROUP", "A: 1\n", false}}));
}

TEST_F(VtReadTagTest, LargeBodySpansManyChunks) {
  std::string text = "BIG {\n";
  std::string expected;
  // Each line goes into the text with four spaces of indentation and into the expected body
  // without them; i = 2 gives "P2: 6 1.5 -2".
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
  // Peeks without moving on, so repeated calls return the same character.
  int_type underflow() override {
    return at_ < text_.size() ? traits_type::to_int_type(text_[at_]) : traits_type::eof();
  }
  // The inherited uflow() advances the get pointer, which is null here because setg() is never
  // called, so the position is advanced by hand.
  int_type uflow() override {
    return at_ < text_.size() ? traits_type::to_int_type(text_[at_++]) : traits_type::eof();
  }

 private:
  std::string text_;
  size_t at_ = 0;
};

// A stream buffer that hands out its text a few bytes at a time, so that
// lines and blocks run across the ends of its get area.
class ChunkedText : public std::streambuf {
 public:
  ChunkedText(const std::string& text, size_t chunk) : text_(text), chunk_(chunk) {}

 protected:
  // Called when the get area is used up. The get pointer then stands at the next unread byte, so
  // its distance from the start of the text is the position; it is null before the first call,
  // which means 0.
  int_type underflow() override {
    const size_t at = gptr() ? size_t(gptr() - text_.data()) : 0;
    if (at >= text_.size()) return traits_type::eof();
    char* start = &text_[0];
    // With 12 bytes and a chunk of 5 the areas end at 5, 10 and 12. The start stays at the first
    // byte, so all text already read can still be put back.
    setg(start, start + at, start + at + std::min(chunk_, text_.size() - at));
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  size_t chunk_;
};

// Each take yields 83 entries in readTree(): the block, its name, 40 markers with a position each,
// and the BETWEEN value after it.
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

// Every entry down to the leaves, each body read again from a VtISStream.
void readTree(std::istream& in, std::vector<Entry>& out, bool& ok) {
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) {
      // The flag is only ever lowered, so callers must start it at true. A failure inside a body
      // ends that level alone; the levels above read on, but the flag stays false.
      ok = false;
      return;
    }
    if (in.eof()) return;
    // A block is stored before its contents, so the flat list keeps document order and two lists
    // can be compared directly.
    out.push_back({tag.chars(), value.chars(), isValue});
    if (!isValue) {
      VtISStream body(value.chars());
      readTree(body, out, ok);
    }
  }
}

// A document whose lines end in a carriage return and a newline reads as
// the one with newlines only, continued values in blocks included.
TEST_F(VtReadTagTest, CarriageReturnLineEndsReadAsNewlines) {
  const std::string documents[] = {
      "A: first\\\n  second\nB: 2\n",
      "B {\n  NAME: a\\\n  PATH: /d/c.chn\n}\nC: 3\n",
      "B {\n  NOTE {  # n\n    T: x\\\n    # kept\n  }\n  P: q\\\n  r\n}\nD: 4\n",
  };
  for (const std::string& lf : documents) {
    std::string crlf;
    // The carriage return also lands between a backslash and its newline, so the continuation has
    // to be recognised there too.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::vector<Entry> fromLf, fromCrlf;
    bool okLf = true, okCrlf = true;
    std::istringstream a(lf), b(crlf);
    readTree(a, fromLf, okLf);
    readTree(b, fromCrlf, okCrlf);
    EXPECT_TRUE(okLf && okCrlf) << lf;
    EXPECT_EQ(fromCrlf, fromLf) << testing::PrintToString(crlf);
  }
}

// A continued line longer than the line reader's 255-byte parts keeps a
// carriage return that falls at the end of a part: it is a byte of the
// line, neither its end (the rest read as an entry of its own) nor lost.
TEST_F(VtReadTagTest, LongContinuedLinesKeepInnerCarriageReturns) {
  // After 255 x's the carriage return is byte 256, just past a full part; after 254 it is the last
  // byte of one. In the last two cases it stands right before the newline, so it belongs to the
  // line end and is dropped.
  struct Case {
    std::string line;
    std::string value;
  } cases[] = {
      {std::string(255, 'x') + "\ryz", std::string(255, 'x') + "\ryz"},
      {std::string(254, 'x') + "\ry", std::string(254, 'x') + "\ry"},
      {std::string(255, 'x') + "\r", std::string(255, 'x')},
      {std::string(300, 'x') + "\r", std::string(300, 'x')},
  };
  for (const Case& c : cases) {
    // The entry B after the long line shows that no part of that line was read as an entry.
    Reading r = readAll("A: a\\\n" + c.line + "\nB: 1\n");
    ASSERT_TRUE(r.ok) << testing::PrintToString(globalMessages());
    EXPECT_EQ(r.entries, (std::vector<Entry>{{"A", "a\n" + c.value, true}, {"B", "1", true}}))
        << c.line.size();
  }
}

TEST_F(VtReadTagTest, SameEntriesFromEveryKindOfStreamBuffer) {
  // Combines both line ends, marked lines with braces, a long line and a last line without a
  // newline, so that chunk ends fall in many delicate places.
  const std::string tricky =
      "G {\r\n  N {  # n: {\r\n\tV: 1\r\n  }\r\n  # note\r\n  T: a\\\n  b\r\n}\r\n"
      "XKEY {\nA: 1 }\nOPEN: x {\nM {\n}\n}\n"
      "H {\n  RAW {\nXK: }\nXV:  {\n  }\n  L: " +
      std::string(300, 'l') + "\n}\nEND: 1";
  for (const std::string& text : {nestedDocument(60), tricky}) {  // the first well over a file buffer
    std::vector<Entry> expected;
    bool expectedOk = true;
    {
      std::istringstream in(text);
      readTree(in, expected, expectedOk);
    }
    // The string stream's result is the reference for the others, so it must itself be complete.
    ASSERT_TRUE(expectedOk) << testing::PrintToString(globalMessages());
    ASSERT_GT(expected.size(), 5u);

    pvtest::TempDir dir;
    std::ifstream file(dir.write("takes.txt", text));
    UnbufferedText unbuffered(text);
    std::istream fromUnbuffered(&unbuffered);
    // Declared before the streams that point to them, so the buffers are destroyed after those
    // streams. Each is allocated on its own, which keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<ChunkedText>> chunked;
    std::vector<std::unique_ptr<std::istream>> fromChunked;
    // A chunk of 1 puts a buffer end between all neighbouring characters; the other sizes shift
    // the ends against the lines.
    for (size_t chunk : {1, 5, 16, 33}) {
      chunked.emplace_back(new ChunkedText(text, chunk));
      fromChunked.emplace_back(new std::istream(chunked.back().get()));
    }
    std::vector<std::istream*> streams = {&file, &fromUnbuffered};
    for (auto& in : fromChunked) streams.push_back(in.get());
    for (std::istream* in : streams) {
      std::vector<Entry> entries;
      bool ok = true;
      readTree(*in, entries, ok);
      EXPECT_TRUE(ok);
      EXPECT_EQ(entries, expected);
    }
  }

  // Checks the stopping point as well: a reader that took one character too many from either
  // buffer would return "est" here.
  UnbufferedText stop("B {\n  x: 1\n}\nrest\n");
  ChunkedText stopChunked("B {\n  x: 1\n}\nrest\n", 3);
  for (std::streambuf* buffer : std::vector<std::streambuf*>{&stop, &stopChunked}) {
    std::istream stopIn(buffer);
    VtStr tag, value;
    ASSERT_TRUE(VtReadTag(stopIn, tag, value, nullptr));
    std::string next;
    std::getline(stopIn, next);
    EXPECT_EQ(next, "rest");
  }
}

TEST_F(VtReadTagTest, ZeroBytesInAStreamThatCannotSeekNameTheirEntry) {
  // This buffer does not override seekoff(), and the inherited one always fails. With no way back
  // to count lines, the message names the entry instead of a line number.
  UnbufferedText pipe("A: 1\nB {\n  C: \0\n}\n"s);
  std::istream in(&pipe);
  Reading r = readAll(in);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(globalMessages(),
            std::vector<std::string>{"The entry 'B' holds a NUL byte, which a text file cannot hold."});
}

TEST(VtChunkList, SizeAndCopyAcrossChunks) {
  VtChunkList list;
  EXPECT_EQ(list.size(), 0);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // The letters repeat every 26 characters (i = 27 gives 'b'), so a lost or misplaced piece
    // shows up in the comparison.
    const char c = char('a' + i % 26);
    list.put(c);
    expected += c;
  }
  // A block put must continue right after the single characters, for a total of 3004.
  list.put("tail", 4);
  expected += "tail";
  EXPECT_EQ(list.size(), int64_t(expected.size()));
  // copyTo() is given no length, so the target must already have room for size() bytes.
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
  VtStr null;
  null.insertChunks(0, list);
  EXPECT_EQ(std::string(null.chars()), expected);
  VtChunkList none;
  // Made null again, since the insertion above filled it; inserting an empty list then gives an
  // empty text.
  null = VtStr();
  EXPECT_EQ(null.insertChunks(0, none), "");
}

}  // namespace

TEST(VtReadVersionTag, VersionLineAfterTheMagic) {
  struct Case {
    const char* text;
    bool ok;
    double version;
    const char* message;
  };
  const Case cases[] = {{"v 1.10\n", true, 1.10, ""},
                        {"", false, 0, "Unable to read version identifier."},
                        {"x 1.0\n", false, 0, "Version identifier not found."},
                        {"v one\n", false, 0, "Unable to read datafile version number."}};
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(c.text);
    double v = 0;
    EXPECT_EQ(VtReadVersionTag(in, v), c.ok) << c.text;
    // The version is compared only after success; the 0 in the failing rows is a placeholder.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.version);
    }
    // After a successful read the expected message is empty, so this also shows that nothing was
    // reported.
    EXPECT_EQ(pvtest::newestMessage(), c.message) << c.text;
  }
}
