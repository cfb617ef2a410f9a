/*
 * Feeds short ASF fragments from string streams through a VaASFTokenizer to the unit, axis-order
 * and documentation readers, and checks the writers and the inch and kilogram conversions the
 * other way. The helpers readUnits and readDoc each clear the global exception handler, run one
 * read and return its result together with the newest message. Tests compare records built as
 * factor, multiply flag and unit code, and exact message texts, line numbers included. A failed
 * read is expected to leave the caller's old value in place.
 */
#include "interchange/VaASFUnit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaASFSkin.h"
#include "interchange/VaASFTokenizer.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The exception handler is global, so messages left by one test would be seen by the next; it is
// emptied on both sides of each test.
class VaASFUnitTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

struct UnitsRead {
  bool ok;
  // Default-built before the read, so a quantity the section doesn't mention still equals
  // VaASFUnit() afterwards.
  VaASFUnit mass, length, angle;
  std::string message;
};

UnitsRead readUnits(const std::string& text) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(":units\n" + text + "\n:next\n");
  VaASFTokenizer t(&in);
  char token[81];
  // Consumes ":units" itself; VaASFReadUnits expects to start behind the section keyword.
  t.readTokenSkippingNewlines(token, sizeof token);
  UnitsRead r;
  r.ok = VaASFReadUnits(t, r.mass, r.length, r.angle);
  r.message = pvtest::newestMessage();
  return r;
}

TEST_F(VaASFUnitTest, ReadsUnitsSection) {
  // Blanks, letter case and even a line break before the factor make no difference to the record.
  for (const char* text : {"length mm*10", "length mm * 10", "  LENGTH MM *\n 10"}) {
    UnitsRead r = readUnits(text);
    ASSERT_TRUE(r.ok) << text << ": " << r.message;
    EXPECT_EQ(r.length, VaASFUnit(10, true, 1)) << text;
    EXPECT_EQ(r.mass, VaASFUnit()) << "untouched";
    // One file unit is 1 * 10 = 10 mm, which is 1 cm, or about 0.3937 inches.
    EXPECT_FLOAT_EQ(r.length.fromFileLength(1), 10.0f / 10.0f / 2.54f);
  }
  // The quantities may come in another order, and one without a scale gets factor 1 with the
  // multiply flag set.
  UnitsRead r = readUnits("mass KG\nangle rad / 2\nlength in");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.mass, VaASFUnit(1, true, 3));
  EXPECT_EQ(r.angle, VaASFUnit(2, false, 2));
  EXPECT_FLOAT_EQ(r.angle.effectiveFactor(), 0.5f);
  EXPECT_EQ(r.length, VaASFUnit(1, true, 4));
  // The lookup itself is case-sensitive: "MM" gives 0, the code that stands for no unit, although
  // the section reader above accepts "MM". Real codes start at 1.
  EXPECT_EQ(VaASFLengthUnitCode("MM"), 0);
  EXPECT_EQ(VaASFLengthUnitCode("yd"), 6);
}

TEST_F(VaASFUnitTest, UnitsSectionErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"mass kg\nmass g", "Line 3:  Duplicate mass specification in :units section."},
      {"mass kg % 2", "Line 2:  Invalid operator \"%\" for mass in :units section.."},
      {"length mm * 0", "Line 2:  Invalid scale factor for length in :units section."},
      {"length mm / -1", "Line 2:  Invalid scale factor for length in :units section."},
      {"length mm * x", "Line 2:  Unable to read scale factor for length in :units section."},
      {"length furlong", "Line 2:  Invalid length unit type \"furlong\" in :units section."},
      {"mass lb", "Line 2:  Invalid mass unit type \"lb\" in :units section."},
      {"angle grad", "Line 2:  Invalid angle unit type \"grad\" in :units section."},
      {"weight 3", "Line 2:  Unexpected 'weight' in :units section."},
  };
  for (const Case& c : cases) {
    UnitsRead r = readUnits(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
  // The failed quantity keeps its record; "Invalid number." comes first.
  UnitsRead r = readUnits("length mm * x");
  // The unit name "mm" had already been accepted when the factor failed, yet the record is still
  // the default one.
  EXPECT_EQ(r.length, VaASFUnit());
  // Messages are listed newest first, so back() is the original cause and the section message lies
  // on top of it.
  EXPECT_EQ(pvtest::messages().back(), "Invalid number.");
}

TEST_F(VaASFUnitTest, ReadsOneLengthUnit) {
  std::istringstream in("CM / 4\n");
  VaASFTokenizer t(&in);
  VaASFUnit unit;
  ASSERT_TRUE(VaASFReadLengthUnit(t, unit));
  EXPECT_EQ(unit, VaASFUnit(4, false, 2));
  std::istringstream bad("parsec\n");
  VaASFTokenizer t2(&bad);
  EXPECT_FALSE(VaASFReadLengthUnit(t2, unit));
  EXPECT_EQ(pvtest::newestMessage(), "Line 1:  Invalid length unit type \"parsec\".");
  // The refused "parsec" leaves the record of the earlier successful read.
  EXPECT_EQ(unit, VaASFUnit(4, false, 2));
}

TEST_F(VaASFUnitTest, WritesUnits) {
  struct Case {
    VaASFUnit unit;
    const char* mass;
    const char* length;
    // Null where the code has no angle unit: angles know 1 (deg) and 2 (rad), so code 3 is tried
    // for mass and length alone.
    const char* angle;
  } cases[] = {
      {{1, true, 1}, "mass mg", "length mm", "angle deg"},
      {{2.5f, false, 2}, "mass g/2.5", "length cm/2.5", "angle rad/2.5"},
      {{10, true, 3}, "mass kg*10", "length m*10", nullptr},
  };
  for (const Case& c : cases) {
    std::ostringstream mass, length, angle;
    EXPECT_TRUE(c.unit.writeMass(mass));
    EXPECT_EQ(mass.str(), c.mass);
    // A null label writes the default word "length". A factor of 1 is left out of the text, and a
    // cleared multiply flag gives "/2.5" instead of "*2.5".
    EXPECT_TRUE(VaASFWriteLengthUnit(c.unit, length, nullptr));
    EXPECT_EQ(length.str(), c.length);
    if (c.angle) {
      EXPECT_TRUE(c.unit.writeAngle(angle));
      EXPECT_EQ(angle.str(), c.angle);
    }
  }
  std::ostringstream labelled;
  VaASFWriteLengthUnit(VaASFUnit(1, true, 5), labelled, "units");
  EXPECT_EQ(labelled.str(), "units ft");
}

// A code outside a quantity's range makes a writer return false without output and a conversion
// return 0, each with a message. The ranges differ: mass ends at 3, angle at 2 and length at 6.
TEST_F(VaASFUnitTest, UnknownCodesReportInsteadOfEnding) {
  std::ostringstream out;
  EXPECT_FALSE(VaASFUnit(1, true, 0).writeMass(out));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid mass unit code 0.");
  EXPECT_FALSE(VaASFUnit(1, true, 3).writeAngle(out));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid angle unit code 3.");
  EXPECT_FALSE(VaASFWriteLengthUnit(VaASFUnit(1, true, 7), out, nullptr));
  // The stream is shared by the three refused writes, so this covers them all.
  EXPECT_EQ(out.str(), "");
  VtGlobalExceptionHandler().clear();
  EXPECT_EQ(VaASFUnit(1, true, 0).fromFileLength(5), 0.0f);
  EXPECT_EQ(pvtest::newestMessage(), "Invalid length unit code 0.");
  EXPECT_EQ(VaASFUnit(1, true, 7).toFileLength(5), 0.0f);
  EXPECT_EQ(VaASFUnit(1, true, 4).fromFileMass(5), 0.0f);
  EXPECT_EQ(pvtest::newestMessage(), "Invalid mass unit code 4.");
}

TEST_F(VaASFUnitTest, LengthConversionsInvertEachOther) {
  struct Case {
    int code;
    float inchesPerUnit;
  } cases[] = {{1, 1 / 25.4f}, {2, 1 / 2.54f}, {3, 1 / 0.0254f}, {4, 1}, {5, 12}, {6, 36}};
  for (const Case& c : cases) {
    for (VaASFUnit unit : {VaASFUnit(1, true, c.code), VaASFUnit(4, false, c.code)}) {
      const float inches = unit.fromFileLength(3.0f);
      // For code 5 with a divisor of 4, 3 file units are 3 * 0.25 * 12 = 9 inches. The tolerance
      // scales with the result because the codes span very different sizes.
      EXPECT_NEAR(inches, 3.0f * unit.effectiveFactor() * c.inchesPerUnit, 1e-4f * inches) << c.code;
      EXPECT_NEAR(unit.toFileLength(inches), 3.0f, 1e-5f) << c.code;
    }
  }
  VaASFUnit grams(2, true, 2);
  // 500 file units of 2 g each are 1000 g, and the converted mass is in kilograms, hence 1.
  EXPECT_FLOAT_EQ(grams.fromFileMass(500), 1.0f);
  EXPECT_FLOAT_EQ(grams.toFileMass(1), 500.0f);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// Axes are coded x = 1, y = 2, z = 3 in the order written. A refused text gives an empty array, so
// callers can test count().
TEST_F(VaASFUnitTest, AxisOrders) {
  VtDArray<int> zyx = VaASFReadAxisOrder("zyx", "axis");
  ASSERT_EQ(zyx.count(), 3);
  EXPECT_EQ(zyx[0], 3);
  EXPECT_EQ(zyx[1], 2);
  EXPECT_EQ(zyx[2], 1);
  std::ostringstream out;
  EXPECT_TRUE(VaASFWriteAxisOrder(out, zyx));
  EXPECT_EQ(out.str(), "zyx");

  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"xXy", "Duplicate x axis specified in value for axis."},
      {"zYz", "Duplicate z axis specified in value for axis."},
      {"xy", "Invalid value for axis."},
      {"xyzx", "Invalid value for axis."},
      {"xyw", "Invalid axis specification."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VaASFReadAxisOrder(c.text, "axis").count(), 0) << c.text;
    EXPECT_EQ(pvtest::newestMessage(), c.message);
  }
  // The second argument is just the label that the message puts after "Invalid value for".
  EXPECT_EQ(VaASFReadAxisOrder(VtStr(), "rotorder").count(), 0);
  EXPECT_EQ(pvtest::newestMessage(), "Invalid value for rotorder.");

  std::ostringstream bad;
  EXPECT_FALSE(VaASFWriteAxisOrder(bad, VtDArray<int>{1, 4, 3}));
  // The writer skips the bad entry and goes on, so the stream holds a partial order; the false
  // result is what marks it as unusable.
  EXPECT_EQ(bad.str(), "xz");
  EXPECT_EQ(pvtest::newestMessage(), "Invalid axis \"4\".");
}

struct DocRead {
  bool ok;
  VtStr text;
  std::string message;
};

DocRead readDoc(const std::string& lines, float version) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(lines);
  VaASFTokenizer t(&in);
  t.version = version;
  t.lineNumber = 4;
  // The preset text shows whether a failed read touched the caller's string.
  DocRead r{false, VtStr("old"), ""};
  r.ok = VaASFReadDocumentation(t, r.text);
  r.message = pvtest::newestMessage();
  return r;
}

TEST_F(VaASFUnitTest, ReadsDocumentation) {
  DocRead r = readDoc(" first\n   second # note\n:name x\n", 2.1f);
  ASSERT_TRUE(r.ok) << r.message;
  // The first line's single blank is removed from both lines, so the second keeps two of its
  // three. The "#" comment goes together with the blank before it, and ":name" ends the text.
  EXPECT_STREQ(r.text.chars(), "first\n  second");

  r = readDoc(" first\nsecond\n", 2.1f);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Line 5:  Expecting white-space at the beginning of document line.");
  EXPECT_STREQ(r.text.chars(), "old");

  // At version 1.1 unindented lines are accepted. The three lines "first", "second" and an empty
  // one are joined by line ends, which leaves one trailing newline.
  r = readDoc("first\nsecond\n\n", 1.1f);
  ASSERT_TRUE(r.ok);
  EXPECT_STREQ(r.text.chars(), "first\nsecond\n");
}

// Text whose first line has no indent gets two blanks before each line, since the reader wants
// leading white-space; text that is already indented is written as it stands.
TEST_F(VaASFUnitTest, WritesDocumentationThatReadsBack) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"line one\n  two", ":documentation\n  line one\n    two\n"},
      {" a\n\tb", ":documentation\n a\n\tb\n"},
      {nullptr, ":documentation\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    VaASFWriteDocumentation(out, VtStr(c.text));
    EXPECT_EQ(out.str(), c.written);
  }
  std::ostringstream out;
  VaASFWriteDocumentation(out, "plain\n  indented");
  // readDoc starts behind the keyword, so the header line is cut off before reading back.
  std::string body = out.str().substr(std::string(":documentation\n").size());
  DocRead r = readDoc(body, 2.2f);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_STREQ(r.text.chars(), "plain\n  indented");
}

TEST_F(VaASFUnitTest, NewSkinIsInCentimetres) {
  VaASFSkin skin;
  EXPECT_EQ(skin.units, VaASFUnit(1, true, 2));
  EXPECT_TRUE(skin.name.isNull());
  EXPECT_TRUE(skin.path.path.isNull());
}

}  // namespace
