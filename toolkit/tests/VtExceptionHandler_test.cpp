/*
 * Exercises a chain of error and warning entries, newest first, both in separate handler objects
 * and through the process-wide chain that the free functions share. Entries are added, then read
 * back through newestEntry() and next(), or printed as one block whose prefix follows the kind of
 * the newest entry. A pointer to an entry serves as a mark: printing, taking or downgrading since
 * it touches just what was added later, and a null mark stands for the whole chain. The global
 * chain, the cancel hook and the event pump outlive a test, so the fixture resets them before each
 * of its tests. The VtCStr tests cover C string helpers and share no state.
 */
#include "toolkit/VtExceptionHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"

namespace {

class VtExceptionHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    // The cancel hook and the event pump are process-wide too; without the reset a test would
    // start with whatever an earlier one had registered.
    VtSetCancelHook(nullptr, nullptr);
    VtSetEventPump(nullptr);
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // With noWrap 0 long messages are broken at the column limit; with 1 only the newlines inside a
  // message start a new line.
  static std::string printed(const VtExceptionHandler& h, int noWrap = 0) {
    std::ostringstream out;
    h.print(out, noWrap);
    return out.str();
  }
};

TEST_F(VtExceptionHandlerTest, EmptyChain) {
  VtExceptionHandler h;
  EXPECT_FALSE(h.hasError());
  EXPECT_FALSE(h.hasWarning());
  EXPECT_FALSE(h.hasMessages());
  EXPECT_EQ(nullptr, h.newestEntry());
  std::ostringstream out;
  // The result tells whether an error was on top, not whether something was printed, so it is
  // false here as well as for a chain topped by a warning.
  EXPECT_FALSE(h.printAndClear(out));
  EXPECT_EQ("", out.str());
  EXPECT_EQ(h.toStr(), "");
}

TEST_F(VtExceptionHandlerTest, PrintsErrorChainExactly) {
  // The cause is reported first and the wider failure after it. The later one becomes the newest
  // entry and is therefore printed first.
  VtReportError("File does not exist.");
  VtReportError("Unable to open file.");
  testing::internal::CaptureStderr();
  bool wasError = VtPrintExceptions();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(wasError);
  EXPECT_EQ("\n\nERROR: Unable to open file.\n       File does not exist.\n\n", err);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VtExceptionHandlerTest, PrintingSinceAMarkKeepsTheOlderEntries) {
  VtReportError("Earlier trouble.");
  // The mark is the address of an entry, so it can be used only while that entry stays on the
  // chain. The calls below remove newer entries only.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(VtPrintExceptionsSince(mark));  // nothing newer: nothing printed
  VtReportWarning("Odd header.");
  EXPECT_FALSE(VtPrintExceptionsSince(mark));
  VtReportWarning("Odd size.");
  VtReportError("Unable to read.");
  EXPECT_TRUE(VtPrintExceptionsSince(mark));
  // The first block is the lone warning, printed and removed by the second call. In the last block
  // the newest entry is an error, so "Odd size." appears under ERROR although it was added as a
  // warning.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n\nWARNING: Odd header.\n\n\n\nERROR: Unable to read.\n       Odd size.\n\n");
  ASSERT_TRUE(VtGlobalExceptionHandler().hasMessages());
  // The same address is on top again, so the older part of the chain was left in place and not
  // rebuilt.
  EXPECT_EQ(VtGlobalExceptionHandler().newestEntry(), mark);
  EXPECT_FALSE(mark->hasNext());
  // A null mark prints everything.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(VtPrintExceptionsSince(nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nERROR: Earlier trouble.\n\n");
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VtExceptionHandlerTest, TakingSinceAMarkMovesTheNewerEntries) {
  VtExceptionHandler h;
  h.addError("Earlier trouble.");
  const VtExceptionHandler::Entry* mark = h.newestEntry();
  // Nothing lies above the mark yet, so an empty chain comes back and h keeps its entry.
  EXPECT_FALSE(h.takeSince(mark).hasMessages());
  h.addWarning("Odd header.");
  h.addError("Unable to read.");
  const VtExceptionHandler taken = h.takeSince(mark);
  EXPECT_EQ(pvtest::messages(taken), (std::vector<std::string>{"Unable to read.", "Odd header."}));
  // Moved entries keep their kind as well as their order: the error is on top and the warning
  // below it.
  EXPECT_TRUE(taken.newestEntry()->next()->isWarning());
  EXPECT_EQ(h.newestEntry(), mark);
  EXPECT_FALSE(mark->hasNext());
  // A null mark takes everything.
  EXPECT_EQ(pvtest::messages(h.takeSince(nullptr)), (std::vector<std::string>{"Earlier trouble."}));
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VtExceptionHandlerTest, DowngradingSinceAMarkSparesTheOlderEntries) {
  VtReportError("Earlier trouble.");
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VtReportError("File does not exist.");
  VtReportWarning("Odd header.");
  VtReportError("Unable to open file.");
  EXPECT_TRUE(VtErrorAddedSince(mark));
  VtDowngradeErrorsSince(mark);
  EXPECT_FALSE(VtErrorAddedSince(mark));
  // The two errors above the mark have become warnings and the warning between them is unchanged.
  // The E on the oldest entry shows that the mark itself is not part of the range.
  EXPECT_EQ(pvtest::chain(), (std::vector<std::string>{"W Unable to open file.", "W Odd header.",
                                                       "W File does not exist.", "E Earlier trouble."}));
  // A null mark takes the whole chain; an empty one is left alone.
  VtDowngradeErrorsSince(nullptr);
  EXPECT_FALSE(VtErrorAddedSince(nullptr));
  VtExceptionHandler empty;
  empty.downgradeSince(nullptr);
  EXPECT_FALSE(empty.hasMessages());
}

TEST_F(VtExceptionHandlerTest, WarningOnTopDecidesThePrefix) {
  VtExceptionHandler h;
  h.addError("File does not exist.");
  h.addWarning("Unable to open %s.", "file");
  EXPECT_FALSE(h.hasError());
  EXPECT_TRUE(h.hasWarning());
  EXPECT_TRUE(h.newestIsWarning());
  EXPECT_TRUE(h.hasMessages());
  // The indent is as wide as the prefix: "WARNING: " has nine characters, so the next line begins
  // with nine spaces, against seven for "ERROR: ".
  EXPECT_EQ("\n\nWARNING: Unable to open file.\n         File does not exist.\n\n", printed(h));
  EXPECT_EQ(h.toStr(), printed(h).c_str());
  std::ostringstream out;
  EXPECT_FALSE(h.printAndClear(out));
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VtExceptionHandlerTest, HasErrorLooksAtTheNewestEntryOnly) {
  VtReportError("Broken.");
  EXPECT_TRUE(VtHasError());
  // Changing the kind of the top entry in place changes the answer for the whole chain; no message
  // is added or removed.
  VtGlobalExceptionHandler().newestEntry()->setWarning();
  EXPECT_FALSE(VtHasError());
  EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(VtPrintExceptions());
  EXPECT_EQ("\n\nWARNING: Broken.\n\n", testing::internal::GetCapturedStderr());

  VtExceptionHandler h;
  h.addError("old error");
  h.addWarning("newer warning");
  EXPECT_FALSE(h.hasError());
  h.newestEntry()->setError();
  EXPECT_TRUE(h.hasError());
}

TEST_F(VtExceptionHandlerTest, WrapsEachMessageAtSeventyColumns) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i % 10) + " ";  // 120 characters
  words.pop_back();
  VtExceptionHandler h;
  h.addError("%s", words.c_str());
  // A short message between two long ones shows that each entry starts its own line and is wrapped
  // by itself.
  h.addError("short");
  h.addError("%s", words.c_str());
  std::string line1 = words.substr(0, 65);  // 11 words: 65 columns; the 12th would pass 70
  // Index 65 is the space at the break, which the newline replaces. The second line holds the
  // remaining nine words, 53 characters.
  std::string line2 = words.substr(66);
  std::string expected = "\n\nERROR: " + line1 + "\n       " + line2 + "\n       short\n       " + line1 +
                         "\n       " + line2 + "\n\n";
  // Only message text counts towards the limit: with the seven characters of the prefix the first
  // line is 72 wide.
  EXPECT_EQ(expected, printed(h));
  // Unwrapped, but a message's own newlines are still indented.
  h.appendLine("second %d", 2);
  // appendLine() extended the newest message, so "second 2" follows the first copy of the words
  // and not the end of the output.
  std::string unwrapped = printed(h, 1);
  EXPECT_EQ("\n\nERROR: " + words + "\n       second 2\n       short\n       " + words + "\n\n", unwrapped);
}

TEST_F(VtExceptionHandlerTest, TabStopsEveryEight) {
  VtExceptionHandler h;
  // 8 tabs reach column 64; "abcdefg" would end at 71.
  h.addError("\t\t\t\t\t\t\t\tabcdefg");
  // The break takes the place of the eighth tab, the last white space before the word, so seven
  // tabs are left on the first line.
  EXPECT_EQ("\n\nERROR: \t\t\t\t\t\t\t\n       abcdefg\n\n", printed(h));
}

TEST_F(VtExceptionHandlerTest, LongFormatsAreCut) {
  std::string big(1500, 'x');
  VtExceptionHandler h;
  h.addError("%s", big.c_str());
  // Formatted text ends after 1023 characters, whichever of the three formatting calls adds it.
  EXPECT_EQ(1023, h.newestEntry()->message().length());
  h.addWarning("%s", big.c_str());
  EXPECT_EQ(1023, h.newestEntry()->message().length());
  VtReportErrorTo(h, "%s", big.c_str());
  EXPECT_EQ(1023, h.newestEntry()->message().length());
  // This call takes a finished string and does no formatting, so all 1500 characters are kept.
  VtReportErrorStrTo(h, VtStr(big.c_str()));
  EXPECT_EQ(1500, h.newestEntry()->message().length());
}

TEST_F(VtExceptionHandlerTest, AppendAndPrependLines) {
  VtExceptionHandler h;
  h.appendLine("ignored on an empty chain");
  h.prependLine("ignored too");
  EXPECT_FALSE(h.hasMessages());
  h.addError("middle");
  h.appendLine("after %d", 1);
  h.prependLine("before");
  // Both calls edit the newest message and join the lines with newlines; the chain still has a
  // single entry.
  EXPECT_EQ(h.newestEntry()->message(), "before\nmiddle\nafter 1");
  EXPECT_FALSE(h.newestEntry()->hasNext());
}

TEST_F(VtExceptionHandlerTest, CopyIsDeep) {
  VtExceptionHandler h;
  h.addError("one");
  h.addWarning("two");
  h.addError("three");
  VtExceptionHandler copy(h);
  // The source is emptied before the copy is read, so entries shared between the two would show up
  // as missing or freed.
  h.clear();
  EXPECT_FALSE(h.hasMessages());
  VtExceptionHandler::Entry* e = copy.newestEntry();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(e->message(), "three");
  EXPECT_TRUE(e->isError());
  ASSERT_TRUE(e->hasNext());
  e = e->next();
  EXPECT_EQ(e->message(), "two");
  EXPECT_TRUE(e->isWarning());
  ASSERT_TRUE(e->hasNext());
  EXPECT_EQ(e->next()->message(), "one");
  EXPECT_FALSE(e->next()->hasNext());
  VtExceptionHandler assigned;
  assigned.addError("replaced");
  // Assignment drops what the target held; "replaced" must not appear in its text.
  assigned = copy;
  EXPECT_EQ(assigned.toStr(), copy.toStr());
}

TEST_F(VtExceptionHandlerTest, ReportContextAndPrint) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(VtReportContextAndPrint("context"));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());

  VtReportWarning("only a warning");
  testing::internal::CaptureStderr();
  // Without an error on top the context text is dropped, but the chain is still printed and
  // emptied.
  EXPECT_FALSE(VtReportContextAndPrint("context"));
  EXPECT_EQ("\n\nWARNING: only a warning\n\n", testing::internal::GetCapturedStderr());

  VtReportErrorStr(VtStr("cause"));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(VtReportContextAndPrint("while %s", "loading"));
  // The exact match also shows that the warning printed by the call before is gone from the chain.
  EXPECT_EQ("\n\nERROR: while loading\n       cause\n\n", testing::internal::GetCapturedStderr());
}

// The hook gets back the pointer that was registered with it, so the test cancels by setting its
// own flag.
bool cancelWhenSet(void* word) { return *static_cast<bool*>(word); }
int pumpTwice(int wait) { return wait + 2; }

TEST_F(VtExceptionHandlerTest, CancelAndEventPumpHooks) {
  EXPECT_FALSE(VtCheckCanceled());
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  bool cancel = false;
  VtSetCancelHook(cancelWhenSet, &cancel);
  EXPECT_FALSE(VtCheckCanceled());
  cancel = true;
  // A true answer from the hook also puts an error on the global chain, so code that only looks at
  // VtHasError() notices the cancel.
  EXPECT_TRUE(VtCheckCanceled());
  EXPECT_TRUE(VtHasError());
  EXPECT_EQ(VtGlobalExceptionHandler().newestEntry()->message(), "Canceled.");

  EXPECT_FALSE(VtHasEventPump());
  // With no pump set the call gives 0. With pumpTwice the argument 1 is passed on and 1 + 2 = 3
  // comes back.
  EXPECT_EQ(0, VtRunEventPump(1));
  VtSetEventPump(pumpTwice);
  EXPECT_TRUE(VtHasEventPump());
  EXPECT_EQ(3, VtRunEventPump(1));
  VtSetEventPump(nullptr);
  EXPECT_FALSE(VtHasEventPump());
}

TEST_F(VtExceptionHandlerTest, AbortOnErrorSparesWarnings) {
  // The block runs in a child process, so the abort setting never reaches this one, as the last
  // check confirms. The expected text is written after the warning, which proves that the child
  // survived it and died on the error.
  EXPECT_DEATH(
      {
        VtSetAbortOnError(true);
        VtReportWarning("fine");
        std::fputs("after warning", stderr);
        VtReportError("fatal");
      },
      "after warning");
  EXPECT_FALSE(VtAbortOnError());
}

TEST(VtCStr, CopyingHelpersStayInsideTheBuffer) {
  char buf[8];
  VtStrcpy(buf, sizeof buf, "abc");
  EXPECT_STREQ("abc", buf);
  // Three characters and the closing zero leave room for four more in eight bytes, so "defg" is
  // taken and the rest dropped.
  VtStrcat(buf, sizeof buf, "defghij");
  EXPECT_STREQ("abcdefg", buf);
  VtStrcpy(buf, sizeof buf, "far too long");
  EXPECT_STREQ("far too", buf);
  char n[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  VtStrncpy(n, sizeof n, "ab", 4);
  // Up to the count of 4 the rest is filled with zeros; the two bytes behind it keep their x.
  EXPECT_EQ(0, std::memcmp(n, "ab\0\0xx", 6));
  VtStrncpy(n, sizeof n, "abcdef", 3);
  // Three characters are copied, n[3] is zero as it was after the first call, and the last two
  // bytes are again untouched.
  EXPECT_EQ(0, std::memcmp(n, "abc\0xx", 6));
  // As with snprintf(), the result is the full length, 5, while a size of 4 holds three digits and
  // the zero. A result not below the size means that the text was cut.
  EXPECT_EQ(5, VtSnprintf(buf, 4, "%d", 12345));
  EXPECT_STREQ("123", buf);
  char* d = VtStrdup("dup");
  // The returned pointer must replace d, since the old one may no longer be valid; the joined
  // string is released with free().
  d = VtStrcatRealloc(d, "licate");
  EXPECT_STREQ("duplicate", d);
  std::free(d);
}

TEST(VtCStr, CaseComparisonAndTrimming) {
  EXPECT_EQ(0, VtStrcasecmp("Hello", "hELLO"));
  EXPECT_EQ('b' - 'a', VtStrcasecmp("a", "b"));  // reversed sign
  // Where one string ends first, its closing zero takes part in the subtraction, second minus
  // first: 'x' - 0 here and 0 - 'x' in the next line.
  EXPECT_EQ('x', VtStrcasecmp("ab", "abx"));
  EXPECT_EQ(-'x', VtStrcasecmp("abx", "ab"));
  EXPECT_EQ(0, VtStrncasecmp("abcX", "ABCy", 3));
  EXPECT_EQ(0, VtStrncasecmp("a", "b", 0));
  // A count of 0 compares nothing and reports equality, while -1 does not stop the comparison.
  EXPECT_EQ('b' - 'a', VtStrncasecmp("a", "b", -1));
  const char* t = "a/b/c";
  EXPECT_EQ(t + 3, VtStrrchr(t, '/'));
  EXPECT_EQ(nullptr, VtStrrchr(t, 'z'));
  // Unlike strrchr(), a search for the zero character does not find the end of the string.
  EXPECT_EQ(nullptr, VtStrrchr(t, 0));
  char s[] = " \t trim me \n";
  EXPECT_STREQ("trim me", VtTrim(s));
  char r[] = "x  ";
  EXPECT_STREQ("x", VtTrimRight(r));
  char l[] = "  y";
  EXPECT_STREQ("y", VtTrimLeft(l));
}

}  // namespace

namespace {

TEST(VtExceptionHandlerNewest, SetNewestMessageKeepsKindAndOlderEntries) {
  VtExceptionHandler h;
  h.setNewestMessage("ignored on an empty chain");
  EXPECT_FALSE(h.hasMessages());
  h.addError("first");
  h.addWarning("second");
  h.setNewestMessage("Line 3:  second");
  // Only the text of the top entry is replaced; it is still a warning and the error below it is
  // unchanged.
  ASSERT_TRUE(h.hasWarning());
  EXPECT_STREQ(h.newestEntry()->message().chars(), "Line 3:  second");
  EXPECT_STREQ(h.newestEntry()->next()->message().chars(), "first");
}

}  // namespace
