// The limits files: the tagged and the column format, includes, writing
// and their failures.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "problem/VhSysVarLimits.h"
#include "problem/tests/DocFileSupport.h"
#include "problem/tests/ProbDefBuilders.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

using namespace pvtest;

const std::string kData = PV_TEST_DATA_DIR;
// The two lines that open a tagged text. Cases append their blocks to it; texts that do not start
// with a V go through the column reader instead.
const std::string kHeader = "Vyr System Variable Limits File\nv2.00\n";
const char* const kNotValid = "Not a valid Vyr System Variable Limits File.";

// Keeps the order of the entries and any duplicates, so comparing the result checks the order as
// well as the ids.
std::vector<int> limitIds(const VhLimitData& d) {
  std::vector<int> out;
  for (const VhSysVarLimit* l : d.limitEntries()) out.push_back(l->id);
  return out;
}

// The newest messages, as many as expected.
std::vector<std::string> newest(size_t n) {
  std::vector<std::string> m = messages();
  // A chain shorter than n is padded with empty strings, so a missing message shows as a mismatch.
  // With n of 0 the result is empty whatever was reported.
  m.resize(n);
  return m;
}

std::string variable(int id) {
  // An upper bound of 1 and nothing else, so the entry reads with mode 1.
  return "VARIABLE {\n  ID: " + std::to_string(id) + "\n  UPPER {\n    VALUE: 1\n  }\n}\n";
}

// Makes a temporary directory the data directory for the length of each test, so
// $VYR_DATA_DIR/sub.lim in a limits text means the file written with dir.write("sub.lim", ...).
class SysVarLimitsFile : public ProbDefTest {
 protected:
  void SetUp() override {
    ProbDefTest::SetUp();
    dataDir_.reset(new DataDirScope(dir.path()));
  }
  void TearDown() override { dataDir_.reset(); }

  static bool readText(VhLimitData& d, const std::string& text) {
    // The stream gets only a character pointer, so the text ends at its first zero byte. Tests
    // with zero bytes inside the text need a std::istringstream.
    VtISStream in(text.c_str());
    // The false leaves include entries in the set unexpanded, so tests can look at them without
    // the named files existing.
    return d.read(in, false);
  }
  static std::string written(const VhLimitData& d) {
    std::ostringstream out;
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_TRUE(d.write(out));
    return out.str();
  }

  // Declared before dataDir_, so it is destroyed after it and the directory outlives the scope
  // that points to it.
  TempDir dir;

 private:
  std::unique_ptr<DataDirScope> dataDir_;
};

// ---- The column format ----

TEST_F(SysVarLimitsFile, ColumnEntries) {
  VhLimitData d;
  // An entry is a mode, an id and the bounds that mode calls for. Mode 2 in the file means both
  // bounds and is stored as 3; the stored mode adds 1 for an upper and 2 for a lower bound. The
  // last line needs no line end.
  ASSERT_TRUE(readText(d, "1\n2 7 -0.5 0.5")) << newestMessage();
  ASSERT_EQ(std::vector<int>{7}, limitIds(d));
  // Refers to an entry inside d, so it must not be used after the next read, which replaces the
  // entries.
  const VhSysVarLimit& l = *d.findLimit(7);
  EXPECT_EQ(3, l.mode);
  EXPECT_EQ(-0.5f, l.lower);
  EXPECT_EQ(0.5f, l.upper);
  EXPECT_TRUE(l.lowerWeight.isNull() && l.upperWeight.isNull());

  // File mode -1 is a lower bound alone and is stored as 2, 0 has no bounds, and 1 is an upper
  // bound alone. The last entry is spread over three lines, so line ends count as any other white
  // space between values.
  ASSERT_TRUE(readText(d, "            1               Field Number\n -1 8 0.1\n  0 3\n  1\n 4\n 2.5\n"));
  EXPECT_EQ((std::vector<int>{8, 3, 4}), limitIds(d));
  EXPECT_EQ(2, d.findLimit(8)->mode);
  EXPECT_EQ(0.1f, d.findLimit(8)->lower);
  EXPECT_EQ(0, d.findLimit(3)->mode);
  EXPECT_EQ(1, d.findLimit(4)->mode);
  EXPECT_EQ(2.5f, d.findLimit(4)->upper);

  // Whatever the first character, other than the tagged format's V.
  for (const char* text : {" 1\n2 7 -0.5 0.5\n", "# limits\n2 7 -0.5 0.5\n"}) {
    // The first line is passed over as a heading, whether it holds a number or a remark; entries
    // start on the second.
    ASSERT_TRUE(readText(d, text)) << text << newestMessage();
    EXPECT_EQ(std::vector<int>{7}, limitIds(d)) << text;
  }
  // An empty text is a good file without limits, and it still replaces the limit 7 left by the
  // previous read.
  ASSERT_TRUE(readText(d, ""));
  EXPECT_EQ(0, d.limitCount());
  EXPECT_TRUE(messages().empty());
}

// Only the entry's own messages decide: one left on the chain by an
// earlier operation does not fail a good file.
TEST_F(SysVarLimitsFile, StaleMessagesDoNotFailColumnEntries) {
  VtReportWarning("An earlier note.");
  VhLimitData d;
  VtISStream in("1\n2 7 -0.5 0.5");
  // Calls the column reader directly, with a message already on the chain. The read must neither
  // take that message for its own failure nor remove it.
  EXPECT_TRUE(d.readColumns(in));
  ASSERT_EQ(std::vector<int>{7}, limitIds(d));
  EXPECT_EQ(3, d.findLimit(7)->mode);
  EXPECT_EQ(std::vector<std::string>{"An earlier note."}, messages());

  // The same with an error instead of a warning. The set is used again, and limit 7 must give way
  // to 8.
  VtReportError("An earlier failure.");
  VtISStream again("1\n-1 8 0.1\n");
  EXPECT_TRUE(d.readColumns(again));
  EXPECT_EQ(std::vector<int>{8}, limitIds(d));
}

// A failing column read keeps the entries that came before the bad one, unlike the tagged format,
// where a failure leaves the set as it was. In the first case id 8 is read, then mode 3 is
// refused, since the file's modes run from -1 to 2, and 8 stays.
TEST_F(SysVarLimitsFile, ColumnFailures) {
  struct Case {
    std::string text;
    std::vector<std::string> errors;  // the newest first
    std::vector<int> kept;
  } cases[] = {
      {"1\n-1 8 0.1\n3 9\n",
       {"Unable to read var limits.  Last read was var id 8.", "Invalid limit mode of 3."},
       {8}},
      {"1\n3 9\n", {"Unable to read first var limit.", "Invalid limit mode of 3."}, {}},
      {"1\n2 7 0.5 -0.5\n",
       {"Unable to read first var limit.", "The lower limit for var id 7 is greater than the upper limit."},
       {}},
      {"1\nmode\n", {"Unable to read first var limit.", "Unable to read mode for limit."}, {}},
      {"1\n0 4\n2 x\n",
       {"Unable to read var limits.  Last read was var id 4.", "Unable to read var id for limit."},
       {4}},
      {"1\n-1 7 low\n", {"Unable to read first var limit.", "Unable to read lower bound for limit."}, {}},
      {"1\n2 7 0.5\n", {"Unable to read first var limit.", "Unable to read upper bound for limit."}, {}},
      // Beyond the float range: kept, it would be written as "inf".
      {"1\n-1 7 -1e39\n", {"Unable to read first var limit.", "Unable to read lower bound for limit."}, {}},
      {"1\n0 3\n2 7 0 3.5e38\n",
       {"Unable to read var limits.  Last read was var id 3.", "Unable to read upper bound for limit."},
       {3}},
      {"1\n1 -3 4\n",
       {"Unable to read first var limit.", "Unable to read var id for limit.",
        "System variable id -3 is not between 0 and 10000000."},
       {}},
      {"1\n1 99999999 4\n",
       {"Unable to read first var limit.", "Unable to read var id for limit.",
        "System variable id 99999999 is not between 0 and 10000000."},
       {}},
  };
  for (const Case& c : cases) {
    // The chain outlives each case, so it is emptied to keep one case's messages out of the next.
    VtGlobalExceptionHandler().clear();
    VhLimitData d;
    // No case expects 99 afterwards: the old contents are dropped even when the read fails on its
    // first entry.
    d.setUpper(99, 1.0f);
    EXPECT_FALSE(readText(d, c.text)) << c.text;
    // Compares just as many messages as the case lists, the outermost first and its cause after
    // it.
    EXPECT_EQ(c.errors, newest(c.errors.size())) << c.text;
    EXPECT_EQ(c.kept, limitIds(d)) << c.text;
  }

  // Through readFile the same failure gets one more message on top, which names the file.
  const std::string path = dir.write("bad.lim", "1\n3 9\n");
  VhLimitData d;
  EXPECT_FALSE(d.readFile(path.c_str()));
  EXPECT_EQ("Unable to read limit data file \"" + path + "\".", newestMessage());
}

bool alwaysCancel(void*) { return true; }

// Cancelling counts as success: the read returns true, and only the message "Read aborted." tells
// that the set is incomplete. With a hook that always cancels, six of the eight entries are in the
// set when the reader stops.
TEST_F(SysVarLimitsFile, CancelledColumnReadKeepsWhatWasRead) {
  std::string text = "1\n";
  for (int id = 1; id <= 8; ++id) text += "0 " + std::to_string(id) + "\n";
  VtSetCancelHook(alwaysCancel, nullptr);
  VhLimitData d;
  const bool ok = readText(d, text);
  // The hook is not tied to a set or a stream, so it is taken out right after the read; left in
  // place it would also cancel later reads.
  VtSetCancelHook(nullptr, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ("Read aborted.", newestMessage());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), limitIds(d));
}

TEST_F(SysVarLimitsFile, ColumnWriter) {
  VhLimitData d;
  d.setLower(7, -0.5f);
  d.setUpper(7, 0.5f);
  d.setUpperWeight(7, 3.0f);  // weights are not part of the format
  d.setLower(8, 0.1f);
  // Creates an entry without bounds. The column writer still writes it, as mode 0 with no bound
  // lines.
  d.limitFor(3);
  d.setUpper(12, 2.5f);
  // The column format has no place for includes, and the expected text below shows none.
  d.addInclude("x.lim", 1);
  std::ostringstream out;
  ASSERT_TRUE(d.writeColumns(out));
  // The mode starts after 13 blanks, so -1 pushes the id one place further right than 2 does. Ids
  // are padded to three characters and bounds to twelve with four decimals, so the bounds chosen
  // here survive the round trip.
  const std::string b13(13, ' '), b10(10, ' ');
  EXPECT_EQ("            1               Field Number\n" + b13 + "2" + b10 +
                "  7\n     -0.5000\n      0.5000\n" + b13 + "-1" + b10 + "  8\n      0.1000\n" + b13 + "0" +
                b10 + "  3\n" + b13 + "1" + b10 + " 12\n      2.5000\n",
            out.str());

  VhLimitData back;
  ASSERT_TRUE(readText(back, out.str())) << newestMessage();
  // The upper weight of 7 was not written, so it has to go from the original before the two sets
  // can be equal.
  d.findLimit(7)->upperWeight.setNull();
  EXPECT_TRUE(back == d);
  // Equality passes over entry 3, which has no bound in force, so the ids are compared as well to
  // show that it came back.
  EXPECT_EQ((std::vector<int>{7, 8, 3, 12}), limitIds(back));
}

// ---- The tagged format ----

TEST_F(SysVarLimitsFile, FixtureRoundTrips) {
  const std::string path = kData + "/limits.lim";
  VhLimitData d;
  // Read without expansion, because the included files need not exist and the include entries
  // themselves are checked.
  ASSERT_TRUE(d.readFile(path.c_str(), false)) << newestMessage();
  EXPECT_EQ((std::vector<int>{1, 2, 7}), limitIds(d));
  const VhSysVarLimit& one = *d.findLimit(1);
  EXPECT_EQ(3, one.mode);
  EXPECT_EQ(-1.5f, one.lower);
  EXPECT_EQ(0.25f, one.lowerWeight.value());
  EXPECT_EQ(2.25f, one.upper);
  EXPECT_EQ(10.0f, one.upperWeight.value());
  EXPECT_EQ(2, d.findLimit(2)->mode);
  EXPECT_TRUE(d.findLimit(2)->lowerWeight.isNull());
  EXPECT_EQ(123457.0f, d.findLimit(7)->upper);
  VtArray<VhLimitInclude*> includes = d.includeEntries();
  ASSERT_EQ(2, includes.count());
  // The name reads as a path under the data directory, here the temporary one. As the written text
  // must equal the file, the writer has to turn such a path back into the form the file uses.
  EXPECT_EQ(dir.path() + "/limits/arm.lim", includes[0]->fileName.chars());
  EXPECT_EQ(10, includes[0]->sysVarIdOffset);
  EXPECT_EQ(std::string("/elsewhere/hand.lim"), includes[1]->fileName.chars());
  EXPECT_EQ(-1, includes[1]->sysVarIdOffset);

  const std::string text = written(d);
  // Byte for byte, so a change to the writer's layout or number format also needs a change to the
  // fixture.
  EXPECT_EQ(TempDir::read(path), text);
  VhLimitData back;
  ASSERT_TRUE(readText(back, text)) << newestMessage();
  EXPECT_TRUE(back == d);
  // Equality does not look at includes, so they are counted separately.
  EXPECT_EQ(2, back.includeCount());

  float version = 0.0f;
  EXPECT_TRUE(VhLimitData::isLimitsFile(path.c_str(), &version));
  EXPECT_EQ(2.0f, version);
  // Only the tagged header counts here: a column file is refused although readFile can read it.
  // The version argument may be left out.
  EXPECT_FALSE(VhLimitData::isLimitsFile(dir.write("c.lim", "1\n0 1\n").c_str()));
}

using namespace std::string_literals;

// A FILE_NAME continued onto further lines, or given as a block, is written
// so that it reads back as it was read; one that holds a zero byte, which
// would cut it, is refused with its line.
TEST_F(SysVarLimitsFile, ContinuedIncludeNamesReadBack) {
  {
    VhLimitData d;
    std::istringstream in(kHeader + "INCLUDE {\n  FILE_NAME: /lim/a \\\n\x01\0\0  b \\\n c\n}\n"s);
    EXPECT_FALSE(d.read(in, false));
    const std::vector<std::string> got = pvtest::messagesOldestFirst(VtGlobalExceptionHandler());
    // Looks through the whole chain, so the test does not depend on how many messages are put on
    // top of this one.
    EXPECT_NE(std::find(got.begin(), got.end(), "Line 5 holds a NUL byte, which a text file cannot hold."),
              got.end())
        << testing::PrintToString(got);
  }
  // A name continued onto a second line, a name ending in a backslash and a blank, and a name
  // given as a block whose text spans a line.
  const std::string cases[] = {
      "INCLUDE {\n  FILE_NAME: /lim/a \\\n  b.lim\n  SYSTEM_VARIABLE_ID_OFFSET: 4\n}\n",
      "INCLUDE {\n  FILE_NAME: /lim/e.lim\\ \n}\n",
      // A name given as a block: its text without the last line end.
      "INCLUDE {\n  FILE_NAME {\n    VALUE: 123457\n  }\n}\n",
  };
  for (const std::string& body : cases) {
    VhLimitData d;
    std::istringstream in(kHeader + body);
    ASSERT_TRUE(d.read(in, false)) << newestMessage();
    const std::string text = written(d);
    VhLimitData back;
    ASSERT_TRUE(readText(back, text)) << text << newestMessage();
    ASSERT_EQ(d.includeCount(), back.includeCount()) << text;
    for (int i = 0; i < d.includeCount(); ++i) {
      // The std::string on the left makes this compare the characters; two plain pointers would be
      // compared by address.
      EXPECT_EQ(std::string(d.includeEntries()[i]->fileName.chars()),
                back.includeEntries()[i]->fileName.chars())
          << text;
      EXPECT_EQ(d.includeEntries()[i]->sysVarIdOffset, back.includeEntries()[i]->sysVarIdOffset) << text;
    }
    // Writing what was read back must give the same text again, so repeated saves do not alter the
    // file.
    EXPECT_EQ(written(back), text);
  }
}

TEST_F(SysVarLimitsFile, WritingKeepsOnlyLimitsInForce) {
  VhLimitData d;
  d.limitFor(4)->lowerWeight = 1.0f;  // no bound in force: not written
  // These values have six significant digits. The four decimals of the column format would turn
  // the lower one into -0.1235; the tagged format must give both back.
  d.setLower(5, -0.123456f);
  d.setUpper(5, 98765.4f);
  d.setLowerWeight(5, 0.0625f);
  d.setUpperWeight(5, 12.5f);
  VhLimitData back;
  ASSERT_TRUE(readText(back, written(d))) << newestMessage();
  EXPECT_EQ(std::vector<int>{5}, limitIds(back));
  // The original still holds entry 4, which the file lacks; the sets are equal because equality
  // skips entries without a bound in force.
  EXPECT_TRUE(back == d);
  EXPECT_EQ(0.0625f, back.findLimit(5)->lowerWeight.value());
}

// Key words are read in any case, and messages repeat them as the file spells them. A message
// names the variable only if its ID came first: with UPPER before ID, the bad value is reported
// without a number.
TEST_F(SysVarLimitsFile, TaggedBlocks) {
  struct Case {
    std::string body;
    std::vector<std::string> errors;  // the newest first; empty: read
  } cases[] = {
      {"VARIABLE {\n  ID: 4\n  UPPER {\n    WEIGHT: 2\n  }\n}\n", {}},
      {"# comment\n\nvariable {\n  id: 4\n  lower {\n    value: 0.25\n  }\n}\n", {}},
      {"VARIABLE {\n  LOWER {\n    VALUE: 1\n  }\n}\n",
       {"Unable to read limits for variable.", "Id not specified for limits."}},
      {"VARIABLE {\n  ID: 4\n  UPPER {\n    VALUE: high\n  }\n}\n",
       {"Unable to read limits for variable.",
        "Unable to read value for the upper limit of system variable 4."}},
      {"VARIABLE {\n  UPPER {\n    VALUE: high\n  }\n  ID: 4\n}\n",
       {"Unable to read limits for variable.", "Unable to read value for the upper limit."}},
      {"VARIABLE {\n  LOWER {\n    WEIGHT: heavy\n  }\n}\n",
       {"Unable to read limits for variable.", "Unable to read weight for the lower limit."}},
      {"VARIABLE {\n  ID: 4\n  ID: 5\n}\n",
       {"Unable to read limits for variable.", "Id specified more than once for system variable id 4."}},
      {"VARIABLE {\n  ID: 4 5\n}\n",
       {"Unable to read limits for variable.", "Unexpected data after the value of id."}},
      {"VARIABLE {\n  ID: four\n}\n",
       {"Unable to read limits for variable.", "Unable to read value for id."}},
      {"VARIABLE {\n  ID: -2\n}\n",
       {"Unable to read limits for variable.", "Unable to read value for id.",
        "System variable id -2 is not between 0 and 10000000."}},
      {"VARIABLE {\n  ID: 4\n  LOWER {\n    VALUE: 2\n  }\n  UPPER {\n    VALUE: 1\n  }\n}\n",
       {"Unable to read limits for variable.",
        "Lower limit is greater than upper limit for system variable 4"}},
      {"VARIABLE {\n  ID: 4\n  MIDDLE: 3\n}\n",
       {"Unable to read limits for variable.", "Unexpected key word \"MIDDLE\"."}},
      {"INCLUDE {\n  FILE_NAME: a.lim\n}\n" + variable(1), {"VARIABLE cannot be after a INCLUDE section."}},
      {"INCLUDE {\n  FILE_NAME: a.lim\n}\nVariable {\n  ID: 1\n}\n",
       {"Variable cannot be after a INCLUDE section."}},
      {"INCLUDE {\n  SYSTEM_VARIABLE_ID_OFFSET: 2\n}\n",
       {"Unable to read INCLUDE section.", "No FILE_NAME specified."}},
      {"INCLUDE {\n  FILE_NAME: a.lim\n  SYSTEM_VARIABLE_ID_OFFSET: x\n}\n",
       {"Unable to read INCLUDE section.", "Invalid value for SYSTEM_VARIABLE_ID_OFFSET."}},
      {"INCLUDE {\n  FILE_NAME: a.lim\n  SYSTEM_VARIABLE_ID_OFFSET: -7\n}\n",
       {"Unable to read INCLUDE section.", "Invalid value for SYSTEM_VARIABLE_ID_OFFSET.",
        "The offset -7 is not between -1 and 10000000."}},
      {"INCLUDE {\n  FILE_NAME: a.lim\n  SUFFIX: _L\n}\n",
       {"Unable to read INCLUDE section.", "Unexpected key word \"SUFFIX\"."}},
      {"LIMIT: 3\n", {"Unexpected key word \"LIMIT\"."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhLimitData d;
    // Old contents that a good read must replace and a failing one must keep, the include as well
    // as the limit.
    d.setUpper(99, 1.0f);
    d.addInclude("old.lim", 2);
    const bool ok = readText(d, kHeader + c.body);
    // A case without expected errors is one that must read.
    EXPECT_EQ(c.errors.empty(), ok) << c.body;
    EXPECT_EQ(c.errors, newest(c.errors.size())) << c.body;
    if (ok) {
      // Both good cases define variable 4, so one check serves them.
      ASSERT_EQ(std::vector<int>{4}, limitIds(d)) << c.body;
      EXPECT_EQ(0, d.includeCount());
    } else {
      // A failing block leaves the set as it was.
      EXPECT_EQ(std::vector<int>{99}, limitIds(d)) << c.body;
      EXPECT_EQ(1, d.includeCount()) << c.body;
    }
  }

  VhLimitData d;
  ASSERT_TRUE(readText(d, kHeader + cases[0].body));
  // A weight without a VALUE puts no bound in force, and the weight itself is dropped on reading.
  EXPECT_EQ(0, d.findLimit(4)->mode);
  EXPECT_TRUE(d.findLimit(4)->upperWeight.isNull());
  ASSERT_TRUE(readText(d, kHeader + cases[1].body));
  EXPECT_EQ(2, d.findLimit(4)->mode);
  EXPECT_EQ(0.25f, d.findLimit(4)->lower);
}

// The largest id reads in both formats and as an include offset; one more
// is refused with the range in the message.
TEST_F(SysVarLimitsFile, IdsAtTheirLimitReadAndOnePastAreRefused) {
  // The texts and messages are built from the constant, so this test follows a change of the
  // range; the tests that spell out 10000000 do not.
  const int max = kVhMaxSysVarId;
  const std::string past = std::to_string(max + 1);
  const std::string range = " is not between 0 and " + std::to_string(max) + ".";
  auto include = [](int offset) {
    return kHeader + "INCLUDE {\n  FILE_NAME: a.lim\n  SYSTEM_VARIABLE_ID_OFFSET: " + std::to_string(offset) +
           "\n}\n";
  };
  struct Case {
    const char* what;
    // Builds a complete limits text around the given number, so each case can be read once with
    // the maximum and once with one more.
    std::function<std::string(int)> text;
    std::vector<std::string> onePast;  // newest first
  };
  const std::vector<Case> cases = {
      {"tagged id",
       [](int id) { return kHeader + variable(id); },
       {"Unable to read limits for variable.", "Unable to read value for id.",
        "System variable id " + past + range}},
      {"column id",
       [](int id) { return "1\n1 " + std::to_string(id) + " 4\n"; },
       {"Unable to read first var limit.", "Unable to read var id for limit.",
        "System variable id " + past + range}},
      {"include offset",
       include,
       {"Unable to read INCLUDE section.", "Invalid value for SYSTEM_VARIABLE_ID_OFFSET.",
        "The offset " + past + " is not between -1 and " + std::to_string(max) + "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtGlobalExceptionHandler().clear();
    VhLimitData d;
    EXPECT_TRUE(readText(d, c.text(max))) << newestMessage();
    // The include case yields no limits and the id cases no includes, so the include count tells
    // which result to check.
    if (d.includeCount())
      EXPECT_EQ(max, d.includeEntries()[0]->sysVarIdOffset);
    else
      EXPECT_EQ(std::vector<int>{max}, limitIds(d));

    VtGlobalExceptionHandler().clear();
    // A fresh set, so that anything found in it after the refused read would have come from that
    // read.
    VhLimitData refused;
    EXPECT_FALSE(readText(refused, c.text(max + 1)));
    EXPECT_EQ(c.onePast, newest(c.onePast.size()));
    EXPECT_EQ(0, refused.includeCount());
    EXPECT_EQ(std::vector<int>{}, limitIds(refused));
  }
}

// Each text starts with a V, so it goes to the tagged reader and is not taken for columns. The 60
// dashes make a first line of 91 characters, which is refused as unreadable, while the 48
// characters of the good header further down are accepted.
TEST_F(SysVarLimitsFile, HeaderFailures) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"Vyr System Variable Limits File\nv3.00\n",
       "Unsupported datafile version 3.00.  Application uses version 2.00."},
      {"Vyr Limits\nv2.00\n", "Invalid datafile header id."},
      {"Vyr System Variable Limits File" + std::string(60, '-') + "\nv2.00\n", "Error reading file."},
      {"Vyr System Variable Limits File\nvx\n", "Unable to read datafile version number."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhLimitData d;
    EXPECT_FALSE(readText(d, c.text));
    // Compares the whole chain, so no message may come before the cause or after the general one.
    EXPECT_EQ((std::vector<std::string>{kNotValid, "Unable to validate datafile header.", c.error}),
              messages());
  }
  // Any version whose whole part is 2 is read.
  VhLimitData d;
  // Text after the header id and a capital V before the version are both accepted.
  EXPECT_TRUE(readText(d, "Vyr System Variable Limits File, written by hand\nV2.75\n" + variable(3)));
  EXPECT_EQ(std::vector<int>{3}, limitIds(d));
}

// ---- Includes ----

TEST_F(SysVarLimitsFile, IncludesAreMergedWithTheirOffsets) {
  dir.write("sub.lim", kHeader + variable(1) + variable(2));
  // Top ids 1 to 3 and included ids 1 and 2 give 11 and 12 with offset 10, and 4 and 5 without an
  // offset. Including the file a second time shifts by 5 and adds 6 and 7.
  const std::string top3 = kHeader + variable(1) + variable(2) + variable(3);
  struct Case {
    std::string include;
    std::vector<int> ids;
  } cases[] = {
      {"INCLUDE {\n  FILE_NAME: $VYR_DATA_DIR/sub.lim\n  SYSTEM_VARIABLE_ID_OFFSET: 10\n}\n",
       {1, 2, 3, 11, 12}},
      {"INCLUDE {\n  file_name: $VYR_DATA_DIR/sub.lim\n}\n", {1, 2, 3, 4, 5}},
      {"INCLUDE {\n  FILE_NAME: $VYR_DATA_DIR/sub.lim\n}\nINCLUDE {\n  FILE_NAME: $VYR_DATA_DIR/sub.lim\n}\n",
       {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("top.lim", top3 + c.include);
    VhLimitData d;
    ASSERT_TRUE(d.readFile(path.c_str())) << newestMessage();
    EXPECT_EQ(c.ids, limitIds(d)) << c.include;
    // Expanded includes leave the list, so they cannot be merged a second time.
    EXPECT_EQ(0, d.includeCount());
  }

  // Included files resolve their own includes first, in either format.
  dir.write("columns.lim", "1\n0 1\n0 2\n");
  // With offset 5 the column ids 1 and 2 become 6 and 7, so this file yields 1, 6 and 7. The top
  // file has ids up to 3 and gives no offset, which turns them into 4, 9 and 10.
  dir.write("mid.lim", kHeader + variable(1) + "INCLUDE {\n  FILE_NAME: " + dir.file("columns.lim") +
                           "\n  SYSTEM_VARIABLE_ID_OFFSET: 5\n}\n");
  const std::string path =
      dir.write("top.lim", top3 + "INCLUDE {\n  FILE_NAME: " + dir.file("mid.lim") + "\n}\n");
  VhLimitData d;
  ASSERT_TRUE(d.readFile(path.c_str())) << newestMessage();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 9, 10}), limitIds(d));

  // Without expansion the entries stay.
  ASSERT_TRUE(d.readFile(path.c_str(), false));
  EXPECT_EQ(1, d.includeCount());
  // Expanding later, as a separate step, gives the same six limits as reading with expansion.
  ASSERT_TRUE(d.expandIncludes()) << newestMessage();
  EXPECT_EQ(6, d.limitCount());
}

TEST_F(SysVarLimitsFile, FailedIncludesKeepTheSetAsRead) {
  dir.write("sub.lim", kHeader + variable(1) + variable(2));
  // Offset 1 turns the included ids 1 and 2 into 2 and 3. Both are taken, and the first clash is
  // the one reported.
  const std::string path = dir.write("top.lim", kHeader + variable(1) + variable(2) + variable(3) +
                                                    "INCLUDE {\n  FILE_NAME: " + dir.file("sub.lim") +
                                                    "\n  SYSTEM_VARIABLE_ID_OFFSET: 1\n}\n");
  VhLimitData d;
  EXPECT_FALSE(d.readFile(path.c_str()));
  EXPECT_EQ((std::vector<std::string>{"Unable to read limit data file \"" + path + "\".",
                                      "Unable to include sub-limits.",
                                      "Sys var id 2 cannot have more than one set of limits."}),
            messages());
  // The file itself was read, so its limits and its include entry stay although the expansion
  // failed.
  EXPECT_EQ((std::vector<int>{1, 2, 3}), limitIds(d));
  EXPECT_EQ(1, d.includeCount());

  dir.write("top.lim", kHeader + "INCLUDE {\n  FILE_NAME: " + dir.file("none.lim") + "\n}\n");
  EXPECT_FALSE(d.readFile(path.c_str()));
  std::vector<std::string> m = messages();
  // The wording of the cause is left open, but there must be one; the check also guards the
  // indexing below.
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ("Unable to read limit data file \"" + path + "\".", m[0]);
  EXPECT_EQ("Unable to include sub-limits.", m[1]);
}

TEST_F(SysVarLimitsFile, IncludeCyclesAreRefused) {
  const std::string a = dir.file("a.lim"), b = dir.file("sub/b.lim");
  // The directory has to exist, or the path through sub/../ in the first case could not be opened
  // at all.
  ASSERT_EQ(0, ::mkdir(dir.file("sub").c_str(), 0755));
  // The same file under another spelling, so comparing the names as text would not find the cycle.
  // The message repeats the name as the include gives it.
  dir.write("a.lim", kHeader + "INCLUDE {\n  FILE_NAME: " + dir.path() + "/sub/../a.lim\n}\n");
  VhLimitData d;
  EXPECT_FALSE(d.readFile(a.c_str()));
  EXPECT_EQ((std::vector<std::string>{"Unable to read limit data file \"" + a + "\".",
                                      "Unable to include sub-limits.",
                                      "Limit data file '" + dir.path() + "/sub/../a.lim' includes itself."}),
            messages());

  dir.write("a.lim", kHeader + variable(1) + "INCLUDE {\n  FILE_NAME: " + b + "\n}\n");
  dir.write("sub/b.lim", kHeader + variable(1) + "INCLUDE {\n  FILE_NAME: " + a + "\n}\n");
  EXPECT_FALSE(d.readFile(a.c_str()));
  std::vector<std::string> m = messages();
  // Two messages for reading a, two for reading b, and the cause: a is found again while it is
  // still being read.
  ASSERT_EQ(5u, m.size());
  EXPECT_EQ("Unable to read limit data file \"" + b + "\".", m[2]);
  EXPECT_EQ("Limit data file '" + a + "' includes itself.", m[4]);
  // Without expansion no include is followed, so a file that is part of a cycle can still be read.
  EXPECT_TRUE(d.readFile(b.c_str(), false));
}

// ---- Files ----

TEST_F(SysVarLimitsFile, WriteFileReplacesOrKeepsTheOldFile) {
  VhLimitData d;
  // Two hundred blocks take far more than the 1000 bytes allowed below, so the limited save must
  // fail partway.
  for (int id = 1; id <= 200; ++id) d.setLower(id, -float(id));
  const std::string path = dir.write("out.lim", "old contents\n");
  ASSERT_TRUE(d.writeFile(path.c_str())) << newestMessage();
  VhLimitData back;
  ASSERT_TRUE(back.readFile(path.c_str())) << newestMessage();
  EXPECT_TRUE(back == d);

  dir.write("out.lim", "old contents\n");
  EXPECT_TRUE(saveFailsUnderSizeLimit(
      1000, [&] { return d.writeFile(path.c_str()); },
      // The system's reason follows the message.
      [&] { return newestMessage() == "Couldn't write file \"" + path + "\". File too large."; }));
  // A failed save must leave the previous file whole, so the target may not be cut short before
  // the new text is complete.
  EXPECT_EQ("old contents\n", TempDir::read(path));
  const int entries = entryCount(dir.path());
  // Only out.lim is left: neither the good save nor the failed one leaves a temporary file behind.
  EXPECT_EQ(1, entries);

  EXPECT_FALSE(d.writeFile(dir.file("missing/out.lim").c_str()));
  EXPECT_FALSE(messages().empty());
}

TEST_F(SysVarLimitsFile, MissingFile) {
  VhLimitData d;
  d.setUpper(1, 2.0f);
  EXPECT_FALSE(d.readFile(dir.file("none.lim").c_str()));
  std::vector<std::string> m = messages();
  ASSERT_FALSE(m.empty());
  // A file that cannot be opened is reported without the usual message on top, which is for files
  // that were opened but not understood.
  EXPECT_EQ(std::string::npos, m[0].find("Unable to read limit data file")) << m[0];
  // Nothing was read, so the old limit stays.
  EXPECT_EQ(std::vector<int>{1}, limitIds(d));
}

}  // namespace
