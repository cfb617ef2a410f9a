/*
 * Compares the exact text VtDataFileWriter produces with what VtReadTag makes of it, and puts
 * VtKeyNode trees, VtByteBuffer files and two small value checks through similar tests. Text
 * usually goes into a string stream, is compared letter by letter and is then read back, so writer
 * and reader cannot drift apart unnoticed. Failures are reported on the process-wide handler,
 * which the fixture clears before and after each test.
 */
#include "toolkit/VtDataFileWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtKeyNode.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

class VtDataFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Every entry of a text, as "tag=value" lines.
  static std::string entries(const std::string& text) {
    // An entry whose reading leaves the stream at its end is not counted. Callers therefore add
    // "NEXT: 1" after a value, which also shows that the value did not swallow the line behind it.
    std::istringstream in(text);
    std::string out;
    VtStr tag, value;
    while (VtReadTag(in, tag, value, nullptr) && !in.eof())
      out += std::string(tag.chars()) + "=" + value.chars() + "|";
    return out;
  }
};

TEST_F(VtDataFileWriterTest, Header) {
  std::ostringstream out;
  // The odd settings are deliberate: the version must come out as v3.00 in spite of them, and the
  // caller's precision and flags must be as before afterwards.
  out.precision(5);
  out.setf(std::ios_base::scientific, std::ios_base::floatfield);
  VtWriteDataFileHeader(out, "Vyr Project File", 3);
  EXPECT_EQ(out.str(), "Vyr Project File\nv3.00\n");
  EXPECT_EQ(out.precision(), 5);
  EXPECT_TRUE(out.flags() & std::ios_base::scientific);

  std::ostringstream bad;
  // A null title is reported through the stream's bad state.
  VtWriteDataFileHeader(bad, nullptr, 1);
  EXPECT_TRUE(bad.bad());

  // What the reader of the same version accepts.
  std::istringstream in("Vyr Project File\nv3.00\n");
  VtExceptionHandler h;
  VtReadDataFileHeader(in, "Vyr Project File", h, 3.0f);
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VtDataFileWriterTest, ValuesReadBack) {
  struct Case {
    const char* value;
    const char* written;
    // Null means that reading back is not checked for this case.
    const char* readBack;
  } cases[] = {
      {"a\n\nb", "NAME: a\\\nb\n", "a\nb"},
      {"", "NAME: \n", nullptr},
      {"plain", "NAME: plain\n", "plain"},
      {"C:\\dir\\", "NAME: C:\\dir\\ \n", "C:\\dir\\"},  // no continuation into the next line
      {"x\\\ny", "NAME: x\\\\\ny\n", "x\\\ny"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    VtDataFileWriter w(out);
    // writeValue() drops empty lines, so "a", an empty line and "b" come back as two lines. A
    // backslash at the very end gets a space behind it, or it would join the next entry to the
    // value.
    w.writeValue("NAME", c.value);
    EXPECT_EQ(out.str(), c.written) << c.value;
    if (c.readBack) {
      EXPECT_EQ(entries(out.str() + "NEXT: 1\n"), std::string("NAME=") + c.readBack + "|NEXT=1|");
    }
  }
}

// Whole values read back as they were, at the top and inside a block.
TEST_F(VtDataFileWriterTest, WholeValuesKeepEveryLine) {
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {
      {"a\n\nb", "NAME: a\\\n\\\nb\n"},
      {"C:\\dir\\", "NAME: C:\\dir\\ \n"},
      {"x\\\ny", "NAME: x\\\\\ny\n"},
      {"a\n\\\n\n  b {\n}", "NAME: a\\\n\\\\\n\\\n  b {\\\n}\n"},
      {"", "NAME: \n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    // Every newline in the value becomes a backslash and a newline, so an empty line is written as
    // a lone backslash and survives, unlike with writeValue().
    VtDataFileWriter(out).writeWholeValue("NAME", c.value);
    EXPECT_EQ(out.str(), c.written) << c.value;
    EXPECT_EQ(entries(out.str() + "NEXT: 1\n"), std::string("NAME=") + c.value + "|NEXT=1|");

    std::ostringstream block;
    VtDataFileWriter w(block);
    // Inside a block the braces in a value are the risk: a line "}" must not close GROUP early.
    // The body is read as one value, then parsed by itself, and NEXT must be all that remains in
    // the stream.
    w.beginBlock("GROUP");
    w.writeWholeValue("NAME", c.value);
    w.endBlock();
    std::istringstream in(block.str() + "NEXT: 1\n");
    VtStr tag, body;
    ASSERT_TRUE(VtReadTag(in, tag, body, nullptr)) << block.str();
    EXPECT_EQ(entries(body.chars()), std::string("NAME=") + c.value + "|") << block.str();
    EXPECT_EQ(entries(std::string(std::istreambuf_iterator<char>(in), {})), "NEXT=1|") << block.str();
  }
}

TEST_F(VtDataFileWriterTest, Blocks) {
  std::ostringstream out;
  VtDataFileWriter w(out, "  ");
  // Each body line gets one level more than the writer's own two spaces. Nesting within the text
  // is not looked at, so "B: 2" stands as deep as "SUB {", and the empty line is dropped.
  w.writeBlock("GROUP", "A: 1\n\nSUB {\nB: 2\n}\n");
  // A null body still writes the opening and closing lines.
  w.writeBlock("EMPTY", VtStr());
  w.writeValue("AFTER", "x");
  EXPECT_EQ(out.str(), "  GROUP {\n    A: 1\n    SUB {\n    B: 2\n    }\n  }\n  EMPTY {\n  }\n  AFTER: x\n");
  // The deeper indentation used for the blocks must be undone, or later entries would drift to the
  // right.
  EXPECT_EQ(w.indent, "  ");
}

TEST_F(VtDataFileWriterTest, PathsInsideTheDataFolderBecomeReferences) {
  pvtest::ScopedEnv data("ZENTU_DATA_DIR", "/data/");
  pvtest::ScopedEnv other("VYR_DATA_DIR", nullptr);
  std::ostringstream out;
  VtDataFileWriter w(out);
  // The folder is set with a slash at its end, yet the reference has just one slash after the
  // name. Paths outside the folder stay as they are.
  w.writePath("FILE", "/data/shots/a.c3d");
  w.writePath("OTHER", "/elsewhere/b.c3d");
  EXPECT_EQ(out.str(), "FILE: $ZENTU_DATA_DIR/shots/a.c3d\nOTHER: /elsewhere/b.c3d\n");

  std::istringstream in(out.str());
  VtStr tag, value;
  ASSERT_TRUE(VtReadTag(in, tag, value, nullptr));
  EXPECT_EQ(VtStrExpandEnv(value), "/data/shots/a.c3d");
}

TEST_F(VtDataFileWriterTest, KeyTreeReadAndWrittenBack) {
  VtKeyNode root;
  VtISStream in("P: 1\nQ {\n  R: 2\n}\nS {\n}\n");
  root.read(in);
  // Two children and not three, because the empty block S leaves no node.
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].name, "P");
  EXPECT_EQ(root.children[0].value, "1");
  EXPECT_TRUE(root.children[1].value.isNull());
  // A dot steps down one level, so "Q.R" is the entry R in block Q.
  EXPECT_EQ(root.find("Q.R")->value, "2");
  EXPECT_EQ(root.find("S"), nullptr);

  std::ostringstream out;
  root.writeChildren(out, nullptr);
  EXPECT_EQ(out.str(), "P: 1\nQ {\n  R: 2\n}\n");
  std::ostringstream deeper;
  VtStr four("    ");
  // The second argument is the indentation to start from: Q stands at four spaces and its child at
  // six.
  root.children[1].write(deeper, &four);
  EXPECT_EQ(deeper.str(), "    Q {\n      R: 2\n    }\n");

  // What was written reads back as an equal tree.
  VtKeyNode again;
  std::string written = out.str();  // the stream reads the text in place
  VtISStream in2(written.c_str());
  again.read(in2);
  EXPECT_TRUE(again == root);
  // The change is made two levels down, so equality has to compare whole subtrees.
  again.find("Q.R")->value = "3";
  EXPECT_FALSE(again == root);

  // Names that begin with 'X' deep down: each block's body loses its
  // indentation, yet none of them becomes a marked line.
  VtKeyNode xs;
  xs.setValue("A.XB.XC.XD", "1");
  xs.setValue("A.XB.XC.E", "x{");
  std::ostringstream xOut;
  xs.writeChildren(xOut, nullptr);
  const std::string xText = xOut.str();
  VtISStream xIn(xText.c_str());
  VtKeyNode xBack;
  xBack.read(xIn);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << xText;
  EXPECT_TRUE(xBack == xs) << xText;
}

TEST_F(VtDataFileWriterTest, KeyTreeStopsAtABadEntry) {
  VtKeyNode root;
  VtISStream in("A: 1\nJUNK\nB: 2\n");
  root.read(in);
  // Reading ends at JUNK. What came before is kept, B is not reached, and the error is on the
  // process-wide handler.
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].name, "A");
  EXPECT_TRUE(VtHasError());
}

TEST_F(VtDataFileWriterTest, KeyTreePaths) {
  struct Case {
    const char* component;
    const char* name;
    int ordinal;
  } cases[] = {{"A10", "A", 9},          {"A0", "A0", 0},        {"10", "10", 0},
               {"FCURVE2", "FCURVE", 1}, {"X", "X", 0},          {"A99999999", "A99999999", 0},
               {"A10000", "A", 9999},    {"A10001", "A10001", 0}};
  for (const Case& c : cases) {
    VtStr name;
    int ordinal = -1;
    // A number at the end counts from 1 and becomes an ordinal from 0: "A10" is the tenth A,
    // ordinal 9. It stays part of the name when it is 0, when it is above 10000 or when nothing
    // stands before it.
    VtKeyNode::splitIndex(c.component, &name, &ordinal);
    EXPECT_EQ(name, c.name) << c.component;
    EXPECT_EQ(ordinal, c.ordinal) << c.component;
  }

  VtKeyNode root;
  // Asking for the third Y creates the first two as well, so the count is 3.
  VtKeyNode* y3 = root.findOrCreate("X.Y3");
  ASSERT_NE(y3, nullptr);
  EXPECT_EQ(y3->name, "Y");
  EXPECT_EQ(root.count("X.Y"), 3);
  EXPECT_EQ(root.count("X"), 1);
  EXPECT_EQ(root.count("Z.Y"), 0);
  EXPECT_EQ(root.find("X.Y3"), y3);
  EXPECT_EQ(root.find(""), nullptr);
  root.remove("X.Y3");
  EXPECT_EQ(root.count("X.Y"), 2);
  root.remove("X.Y2");
  // With its last child gone X is empty and is removed too, which leaves the root without
  // children.
  root.remove("X.Y");
  EXPECT_EQ(root.find("X"), nullptr);
  EXPECT_TRUE(root.children.empty());

  root.setValue("M.COLOR", "red");
  root.setValueFormat("M.SIZE", "%d", 12);
  EXPECT_EQ(root.find("M.SIZE")->value, "12");
  // Setting an empty or null value removes the node. M stays as long as it has SIZE and goes
  // together with it.
  root.setValue("M.COLOR", "");
  EXPECT_EQ(root.find("M.COLOR"), nullptr);
  EXPECT_NE(root.find("M"), nullptr);
  root.setValue("M.SIZE", VtStr());
  EXPECT_EQ(root.find("M"), nullptr);

  VtKeyNode* added = root.add("G.ITEM2");  // taken whole: a child named ITEM2
  EXPECT_EQ(added->name, "ITEM2");
  // add() makes a new node each time, where findOrCreate() would return the existing one.
  root.add("G.ITEM");
  root.add("G.ITEM");
  EXPECT_EQ(root.count("G.ITEM"), 2);
  EXPECT_EQ(root.count("G.ITEM2"), 1);
}

TEST_F(VtDataFileWriterTest, KeyTreeNodesAndCopies) {
  VtKeyNode source;
  source.setValue("A", "1");
  source.setValue("B.C", "2");
  VtKeyNode root;
  root.setValue("T.OLD", "x");
  // The node at T is replaced as a whole: T.OLD disappears, and setting the leaf afterwards
  // removes the children again.
  root.setNode("T", source);
  EXPECT_EQ(root.find("T.OLD"), nullptr);
  EXPECT_EQ(root.find("T.B.C")->value, "2");
  VtKeyNode leaf;
  leaf.value = "v";
  root.setNode("T", leaf);
  EXPECT_EQ(root.find("T")->value, "v");
  EXPECT_TRUE(root.find("T")->children.empty());

  VtKeyNode copy(source);
  EXPECT_TRUE(copy == source);
  copy.find("B.C")->value = "changed";
  EXPECT_EQ(source.find("B.C")->value, "2");
  EXPECT_EQ(copy.validity, VtKeyNode::kValid);

  VtKeyNode* b = source.find("B");
  // The pointer is passed by reference and set to null once the child is removed. A node from
  // another tree is not found, and its pointer stays as it was.
  source.removeChild(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(source.count("B"), 0);
  VtKeyNode* foreign = copy.find("A");
  source.removeChild(foreign);
  EXPECT_NE(foreign, nullptr);
  source.clear();
  EXPECT_TRUE(source.children.empty());
  EXPECT_TRUE(source.value.isNull());
}

TEST_F(VtDataFileWriterTest, ByteBufferAndWholeFiles) {
  VtByteBuffer b;
  char* pos = b.start;
  b.grow(pos, 4);
  memcpy(pos, "abcd", 4);
  pos += 2;  // the user keeps writing at offset 2
  // Room is counted from pos, not from the end: offset 2 plus 3 gives 5 bytes, although 4 were
  // there already. The memory may move, so pos is adjusted and must be used afresh.
  b.grow(pos, 3);
  EXPECT_EQ(b.size(), 5u);
  EXPECT_EQ(pos - b.start, 2);
  EXPECT_EQ(std::string(b.start, 2), "ab");

  pvtest::TempDir tmp;
  // The length is given because the text begins with a zero byte, which would otherwise end it at
  // once.
  std::string bytes("\0\1binary\xff", 9);
  VtByteBuffer src;
  char* p = src.start;
  src.grow(p, unsigned(bytes.size()));
  memcpy(src.start, bytes.data(), bytes.size());
  std::string path = tmp.file("bytes.bin");
  ASSERT_TRUE(VtWriteFileBytes(src, path.c_str()));
  VtByteBuffer back;
  ASSERT_TRUE(VtReadFileBytes(back, path.c_str()));
  EXPECT_EQ(std::string(back.start, back.size()), bytes);

  EXPECT_FALSE(VtReadFileBytes(back, tmp.file("missing").c_str()));
  EXPECT_EQ(std::string(back.start, back.size()), bytes);  // untouched
  EXPECT_STREQ(VtGlobalExceptionHandler().newestEntry()->message().chars(),
               ("Unable to open \"" + tmp.file("missing") + "\".").c_str());
  EXPECT_FALSE(VtWriteFileBytes(src, tmp.file("nodir/x").c_str()));
  if (access("/dev/full", W_OK) == 0) {
    // On Linux this device opens normally but refuses every write for lack of space, so it tests a
    // failure after the open.
    EXPECT_FALSE(VtWriteFileBytes(src, "/dev/full"));
  }
}

TEST_F(VtDataFileWriterTest, GlyphFormat) {
  struct Glyph {
    unsigned long format;
  };
  Glyph bitmap{0x62697473}, outline{0x6f75746c}, other{1};
  Glyph* out = nullptr;
  EXPECT_TRUE(VtCheckGlyphFormat(&bitmap, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(VtCheckGlyphFormat(&outline, &out));
  EXPECT_EQ(out, &outline);
  // Cleared again so that the last call would be caught if it set the pointer for an unknown
  // format.
  out = nullptr;
  EXPECT_FALSE(VtCheckGlyphFormat(&other, &out));
  EXPECT_EQ(out, nullptr);
}

}  // namespace

TEST_F(VtDataFileWriterTest, OnlyFiniteFloatsAreWritable) {
  // These values lie close to the largest and smallest magnitudes of a float, and zero is accepted
  // as well.
  EXPECT_TRUE(VtWritableFloats({0.0, -3.4028234e38, 1e-45}));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  const double refused[] = {HUGE_VAL, -HUGE_VAL, NAN, double(HUGE_VALF)};
  for (double v : refused) {
    VtGlobalExceptionHandler().clear();
    // One bad value refuses the whole list, even with a good one before it, and exactly one
    // message is added.
    EXPECT_FALSE(VtWritableFloats({1.0, v})) << v;
    EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Invalid floating point value."}) << v;
  }
}
