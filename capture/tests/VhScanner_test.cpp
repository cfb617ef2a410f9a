/*
 * Exercises VhScanner on small tagged texts fed through string streams. Each test builds its own
 * scanner and moves a current position down with openValue or openValueAt and back up with
 * closeValue, reading text or checking the kind of value in between. Problems show up as a false
 * result or as messages in the global exception handler, so most tests end by comparing the
 * handler's chain. That handler is shared by all the tests and has to be emptied between them.
 */
#include "capture/VhScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

// The chain's messages, newest first, each with its kind.
using pvtest::chain;

class ScannerTest : public ::testing::Test {
 protected:
  // Messages left by an earlier test would break the exact chain comparisons.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Several tests share this text, so an added or renamed tag changes their expected counts, paths
// and unknown-value warnings.
const char kText[] =
    "NAME: 1\n"
    "BLOCK {\n"
    "  ITEM: 2\n"
    "  # a comment\n"
    "  INNER {\n"
    "    DEEP: 4\n"
    "  }\n"
    "}\n"
    "NAME: 3\n"
    "ONE: 5 6\n"
    "UNTOUCHED {\n"
    "  X: 1\n"
    "}\n";

TEST_F(ScannerTest, RepeatedTagsAreCountedAndRefusedAsSingle) {
  VtISStream in(kText);
  VhScanner s(in);
  EXPECT_EQ(s.count("NAME"), 2);
  EXPECT_TRUE(s.has("BLOCK"));
  EXPECT_FALSE(s.has("name"));  // tags differ by case
  // A refused open does not move the position, so no closeValue is owed here.
  EXPECT_FALSE(s.openValue("NAME"));
  EXPECT_EQ(chain(), std::vector<std::string>{"E Multiple values specified for NAME."});

  // The index counts from zero: 1 picks the second NAME, whose text is 3.
  s.openValueAt("NAME", 1);
  ASSERT_TRUE(s.readValue());
  EXPECT_STREQ(s.valueText().chars(), "3");
  EXPECT_STREQ(s.path().chars(), "NAME");
  s.closeValue();
  EXPECT_STREQ(s.path().chars(), "");
  s.closeValue();  // the root stays open
  EXPECT_EQ(s.count("NAME"), 2);
}

TEST_F(ScannerTest, PathsNameNestedValues) {
  VtISStream in(kText);
  VhScanner s(in);
  ASSERT_TRUE(s.openValue("BLOCK"));
  ASSERT_TRUE(s.expectSection());
  ASSERT_TRUE(s.openValue("ITEM"));
  ASSERT_TRUE(s.readValue());
  EXPECT_STREQ(s.valueText().chars(), "2");
  EXPECT_STREQ(s.path().chars(), "BLOCK.ITEM");
  s.closeValue();
  ASSERT_TRUE(s.openValue("INNER"));
  ASSERT_TRUE(s.openValue("DEEP"));
  EXPECT_STREQ(s.path().chars(), "BLOCK.INNER.DEEP");
  s.closeValue();
  // The failed open stays in INNER, so the two closes below leave INNER and then BLOCK.
  EXPECT_FALSE(s.openValue("MISSING"));
  s.closeValue();
  s.closeValue();
  EXPECT_FALSE(s.openValue("ABSENT"));
  EXPECT_EQ(chain(), (std::vector<std::string>{"E No value specified for ABSENT.",
                                               "E No value specified for BLOCK.INNER.MISSING."}));
}

TEST_F(ScannerTest, KindMismatchesAreErrors) {
  VtISStream in(kText);
  VhScanner s(in);
  ASSERT_TRUE(s.openValue("BLOCK"));
  EXPECT_FALSE(s.readValue());
  s.closeValue();
  ASSERT_TRUE(s.openValue("ONE"));
  EXPECT_FALSE(s.expectSection());
  EXPECT_EQ(chain(), (std::vector<std::string>{"E ONE specifies a single value, but should be a section.",
                                               "E Invalid value specified for BLOCK."}));
}

TEST_F(ScannerTest, ExtraCharactersAfterAValueWarn) {
  struct Case {
    const char* text;
    bool warns;
  } cases[] = {{"A: 5 6\n", true}, {"A: 5   \n", false}, {"A: 5 \\\n# note\n", false}, {"A: 5x\n", true}};
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case, so the chain is emptied here too.
    VtGlobalExceptionHandler().clear();
    VtISStream in(c.text);
    VhScanner s(in);
    ASSERT_TRUE(s.openValue("A")) << c.text;
    ASSERT_TRUE(s.readValue());
    int v = 0;
    // For "5x" the integer still reads as 5, and the x left behind is what draws the warning.
    ASSERT_TRUE(s.valueText().parseInt(&v));
    EXPECT_EQ(v, 5);
    s.checkNoExtra();
    if (c.warns)
      EXPECT_EQ(chain(), std::vector<std::string>{"W Extra characters after value for A."}) << c.text;
    else
      EXPECT_TRUE(chain().empty()) << c.text;
  }
}

TEST_F(ScannerTest, UnusedValuesWarnAndUnaskedSectionsStayUnparsed) {
  VtISStream in(kText);
  VhScanner s(in);
  // Opening one NAME is enough to mark the tag as used: the second NAME draws no warning below.
  s.openValueAt("NAME", 0);
  s.closeValue();
  ASSERT_TRUE(s.openValue("BLOCK"));
  ASSERT_TRUE(s.openValue("ITEM"));
  s.closeValue();
  // Reports on the open section only, here INNER; the call at the root reports ONE and UNTOUCHED.
  EXPECT_TRUE(s.warnUnknown());
  s.closeValue();
  const VhScanner::Value::List* untouched = s.lookUp("UNTOUCHED");
  ASSERT_NE(untouched, nullptr);
  EXPECT_FALSE((*untouched)[0]->isParsed());
  EXPECT_TRUE(s.warnUnknown());
  EXPECT_EQ(chain(), (std::vector<std::string>{"W Unknown value: UNTOUCHED.", "W Unknown value: ONE.",
                                               "W Unknown value: BLOCK.INNER."}));
}

TEST_F(ScannerTest, AFailedParseLooksEmpty) {
  // JUNK has neither a colon nor a brace, which stops the parse between the two good tags.
  VtISStream in("GOOD: 1\nJUNK\nLATER: 2\n");
  VhScanner s(in);
  EXPECT_EQ(s.count("GOOD"), 1);
  EXPECT_EQ(s.count("LATER"), 0);
  EXPECT_EQ(s.current(), nullptr);
  EXPECT_FALSE(s.openValue("LATER"));
  std::vector<std::string> messages = chain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "E No value specified for LATER.");
  // Only the kind of the parse error is checked, not its wording.
  EXPECT_EQ(messages[1].substr(0, 2), "E ");
}

TEST_F(ScannerTest, AValueStreamHandsTheTextToAnotherReader) {
  VtISStream in("T {\n  TYPE: flat\n}\n");
  VhScanner s(in);
  ASSERT_TRUE(s.openValue("T"));
  std::string text;
  // The stream begins at the section's first tag, past the brace and the indentation.
  std::getline(s.top()->stream(), text);
  EXPECT_EQ(text, "TYPE: flat");
}

}  // namespace
