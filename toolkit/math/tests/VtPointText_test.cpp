// Points parsed from and written to data-file text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"
#include "toolkit/math/VtPoint.h"

namespace {

std::vector<std::string> messages(const VtExceptionHandler& handler) {
  return pvtest::messagesOldestFirst(handler);
}

class VtStrParseTest : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  static std::vector<std::string> global() { return messages(VtGlobalExceptionHandler()); }
  // Text left over after a parse. A null string gets its own marker so that it cannot be mistaken
  // for an empty one.
  static std::string rest(const VtStr& s) { return s.isNull() ? "<null>" : s.chars(); }
};

TEST_F(VtStrParseTest, Points) {
  VtStr s(" 1 2.5\n-3 4");
  VtPoint p;
  EXPECT_TRUE(s.parsePoint(&p));
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 2.5f);
  EXPECT_EQ(p.z, -3.0f);
  // A newline separates components just as a blank does. Parsing stops right after the third
  // number and leaves the blank before the 4 in place.
  EXPECT_EQ(rest(s), " 4");

  // With a handler passed in, the errors split: the low-level reason goes to that handler and the
  // name of the component to the global one. Without one, both land in the global handler, reason
  // first.
  VtExceptionHandler handler;
  VtStr two("1 2");
  VtPoint untouched(7, 8, 9);
  EXPECT_FALSE(two.parsePoint(&untouched, handler));
  EXPECT_EQ(messages(handler), std::vector<std::string>{"No value given."});
  EXPECT_EQ(global(), std::vector<std::string>{"Invalid Z component"});
  // X had already been read as 1, yet the target keeps its 7: a failed parse does not store the
  // components it managed to read.
  EXPECT_EQ(untouched.x, 7.0f);

  VtGlobalExceptionHandler().clear();
  VtStr bad("x");
  EXPECT_FALSE(bad.parsePoint(&p));
  EXPECT_EQ(global(), (std::vector<std::string>{"Invalid floating point value.", "Invalid X component"}));

  // A component beyond the float range would be kept as infinite.
  VtGlobalExceptionHandler().clear();
  // The largest finite float is about 3.4e38.
  VtStr huge("0 1e60 0");
  EXPECT_FALSE(huge.parsePoint(&p));
  EXPECT_EQ(global(), (std::vector<std::string>{"Invalid floating point value.", "Invalid Y component"}));
}

TEST_F(VtStrParseTest, PointLists) {
  // The list holds untyped pointers to points allocated by parsePoints. The test owns them, hence
  // the casts and the deleting loop at the end.
  VtDoubleLinkedList list;
  VtStr s("1 2 3\n4 5 6\n");
  EXPECT_TRUE(s.parsePoints(list));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(static_cast<VtPoint*>(list[1])->z, 6.0f);

  // Parsing appends to the two points already there: 7 8 9 becomes the third, then the second line
  // runs out before its Z.
  VtStr cut("7 8 9\n1 2\n");
  EXPECT_FALSE(cut.parsePoints(list));
  EXPECT_EQ(list.count(), 3);  // the points before the failure stay
  EXPECT_EQ(global().back(), "Invalid Z component");
  while (list.count() > 0) delete static_cast<VtPoint*>(list.remove(list.lastNode()));
}

class VtDataFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(VtDataFileWriterTest, QuotedHexPointTimecode) {
  std::ostringstream out;
  VtDataFileWriter w(out, "  ");
  w.writeQuoted("a\"b");
  // writeQuoted adds neither indent nor line end, unlike the named-value calls below.
  out << '\n';
  w.writeQuotedValue("Q", "back\\slash \"q\"");
  w.writeHex("H", 255, false);
  w.writeHex("H", 255, true);
  // Shows that writeHex puts the stream back to decimal; a leftover hex mode would print "a".
  out << 10 << '\n';
  w.writePoint("P", VtPoint(1.5f, -2.0f, 0.25f));
  VtTimecode tc = 0;
  // The expected text is built with VtTimecodeToStr, so this checks the line around the timecode
  // and not the timecode format itself.
  int fields[5] = {1, 2, 3, 4, 25};
  VtPackTimecode(fields, &tc);
  w.writeTimecode("TC", tc, true);
  EXPECT_EQ(out.str(), std::string("\"a\\\"b\"\n") + "  Q: \"back\\\\slash \\\"q\\\"\"\n" + "  H: ff\n" +
                           "  H: 0xff\n" + "10\n" + "  P: 1.5 -2 0.25\n" +
                           "  TC: " + VtTimecodeToStr(tc, true).chars() + "\n");

  // The quoted form reads back through the reader's parse function.
  std::ostringstream q;
  // The text ends in a backslash. Written unescaped, it would swallow the closing quote when read
  // back.
  VtDataFileWriter(q).writeQuoted("x\\\"y\\");
  VtStr text(q.str().c_str()), back;
  VtExceptionHandler h;
  ASSERT_TRUE(text.parseQuotedString(back, h));
  EXPECT_EQ(back, "x\\\"y\\");
}

}  // namespace
