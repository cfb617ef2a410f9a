// The exception dialog and the string and scrolled-text dialogs: chain
// formatting without a display, then the dialogs answered from timers.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwExceptionDialog.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>

#include "GuiProbe.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwStrDialog.h"

namespace {

// A chain of the texts, newest first; 'W' marks the newest as a warning.
void fill(VtExceptionHandler& h, bool newestIsWarning, std::initializer_list<const char*> newestFirst) {
  std::vector<const char*> texts(newestFirst);
  // The last text is added first, so that the first one listed ends up newest: {"A", "B", "C"} is
  // added as C, B, A, and newestEntry is then A.
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) h.addError(VtStr(*it));
  if (newestIsWarning) h.newestEntry()->setWarning();
}

}  // namespace

TEST(VwExceptionChainText, SplitAndCompose) {
  // An older entry is shown at once below a warning, but below an error only with details. So W,
  // B, C reads the same both ways, while A, B, C gives just "A" until details add a blank line and
  // the older entries, each indented by two spaces.
  struct Case {
    const char* what;
    bool warning;
    std::initializer_list<const char*> chain;
    const char* plain;
    const char* withDetails;
  } cases[] = {
      {"one error", false, {"A"}, "A", "A"},
      {"warning with older", true, {"W", "B", "C"}, "W\nB\nC", "W\nB\nC"},
      {"error with older", false, {"A", "B", "C"}, "A", "A\n\n  B\n  C"},
  };
  for (const Case& c : cases) {
    VtExceptionHandler h;
    fill(h, c.warning, c.chain);
    VwExceptionDialog::ChainParts p = VwExceptionDialog::splitChain(h.newestEntry());
    EXPECT_EQ(p.hasOlder, c.chain.size() > 1) << c.what;
    EXPECT_EQ(p.newestIsError, !c.warning) << c.what;
    EXPECT_STREQ(VwExceptionDialog::composeText(p, false).chars(), c.plain) << c.what;
    EXPECT_STREQ(VwExceptionDialog::composeText(p, true).chars(), c.withDetails) << c.what;
  }
  VtExceptionHandler h;
  // The older entry is 100 characters, a space and "tail". The formatter breaks it at that space
  // and puts a newline in front; the newest entry, "Top", is not part of the result.
  fill(h, false, {"Top", std::string(100, 'x').append(" tail").c_str()});
  EXPECT_EQ(std::string(VwExceptionDialog::formatOlderEntries(h.newestEntry()).chars()),
            "\n" + std::string(100, 'x') + "\ntail");
}

class VwDialogsGui : public testing::Test {
 protected:
  // The global handler is shared by the whole program, so it is emptied before and after each
  // test; an entry left behind would otherwise join the next test's chain.
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override {
    XtRemoveTimeOut(dog);
    VtGlobalExceptionHandler().clear();
  }
  // Records the exception dialog's title and text, optionally shows the
  // details first, and closes it.
  void closeExceptionDialog(std::string* title, std::string* text, bool details = false,
                            const char* screenshot = nullptr) {
    // This only registers the callback, so it must be called before the function that shows the
    // dialog and waits. The callback runs during that wait and writes through title and text,
    // which therefore have to live until the wait is over.
    pvtest::whenShown(window.form, "exceptionDialog", [=](Widget d) {
      Widget toggle = XtNameToWidget(d, "*detailsToggle");
      // The last True makes Motif run the toggle's callbacks as a click would. It comes before the
      // text is read, so text holds the version with details.
      if (details && toggle) XmToggleButtonSetState(toggle, True, True);
      Widget t = XtNameToWidget(d, "*text");
      // XmTextGetString returns allocated memory, which is copied into the string and then freed.
      char* s = XmTextGetString(t);
      *text = s;
      XtFree(s);
      *title = pvtest::xmStringResource(d, XmNdialogTitle);
      // A toggle that exists but is unmanaged counts as not shown, as does a missing one.
      toggleShown = toggle && XtIsManaged(toggle);
      // Pending redraws are carried out and flushed to the server first, so that the screenshot
      // shows the finished dialog.
      XmUpdateDisplay(d);
      XSync(XtDisplay(d), False);
      if (screenshot) saved = pvtest::saveScreenshot(XtDisplay(d), XtWindow(XtParent(d)), screenshot);
      // Pressing Close ends the wait in the function under test.
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
  }
  pvtest::TestWindow window{500, 300};
  XtIntervalId dog = 0;
  bool toggleShown = false;
  bool saved = false;
};

TEST_F(VwDialogsGui, ReportPendingErrorShowsAndEmptiesTheChain) {
  EXPECT_FALSE(VwReportPendingError(window.form));  // empty: nothing shown, no wait
  std::string title, text;
  VtReportError("Unable to read \"a.pvp\".");
  closeExceptionDialog(&title, &text);
  EXPECT_TRUE(VwReportPendingError(window.form));
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text, "Unable to read \"a.pvp\".");
  EXPECT_FALSE(toggleShown);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  // A warning is shown and emptied like an error, but the result is false: true is kept for a real
  // error.
  VtReportWarning("Only a warning.");
  closeExceptionDialog(&title, &text);
  EXPECT_FALSE(VwReportPendingError(window.form));
  EXPECT_EQ(title, "Warning");
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VwDialogsGui, DetailsOfAnErrorWithContext) {
  fill(VtGlobalExceptionHandler(), false, {"A", "B", "C"});
  std::string title, text;
  closeExceptionDialog(&title, &text, false);
  // Unlike VwReportPendingError, this leaves the chain in place, which is why the second call
  // below can show the same three entries with details.
  VwShowPendingErrors(window.form);
  EXPECT_EQ(text, "A");
  EXPECT_TRUE(toggleShown);
  EXPECT_EQ(pvtest::messages(), (std::vector<std::string>{"A", "B", "C"}));  // not emptied
  closeExceptionDialog(&title, &text, true, "exception_dialog_details");
  VwShowPendingErrors(window.form);
  EXPECT_EQ(text, "A\n\n  B\n  C");
  EXPECT_TRUE(saved);
  VtGlobalExceptionHandler().clear();
  VwShowPendingErrors(window.form);  // empty: nothing shown
}

TEST_F(VwDialogsGui, ReportPendingErrorFAddsContextOnlyToAnError) {
  // With nothing pending the context is not added either, so the call cannot create an error by
  // itself.
  EXPECT_FALSE(VwReportPendingErrorF(window.form, "Context %d%%", 5));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  VtReportError("Low level.");
  std::string title, text;
  closeExceptionDialog(&title, &text, true);
  // The message goes in as an argument to "%s", so its own percent sign is plain text. It becomes
  // the newest entry and "Low level." moves into the details.
  EXPECT_TRUE(VwReportPendingErrorF(window.form, "%s", "Saving 100% of \"x\" failed."));
  EXPECT_EQ(text, "Saving 100% of \"x\" failed.\n\n  Low level.");
}

TEST_F(VwDialogsGui, HandlerIsEmptyWhileShownAndRestoredAfter) {
  VtExceptionHandler h;
  fill(h, false, {"A", "B"});
  bool emptyMeanwhile = false;
  pvtest::whenShown(window.form, "exceptionDialog", [&](Widget d) {
    // The chain is taken out of the handler while the dialog is up. An entry added in the meantime
    // is lost when the old chain is put back, so A and B alone remain.
    emptyMeanwhile = !h.hasMessages();
    h.addError(VtStr("dropped"));
    XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
  });
  VwShowExceptionHandler(window.form, h);
  EXPECT_TRUE(emptyMeanwhile);
  EXPECT_EQ(pvtest::messages(h), (std::vector<std::string>{"A", "B"}));
}

namespace {
struct OkCount {
  int calls = 0;
  static bool ok(VuStrDialog*, void* client, void*) {
    ++static_cast<OkCount*>(client)->calls;
    return true;
  }
};
}  // namespace

TEST_F(VwDialogsGui, StrDialogInformationSelectionAndReturn) {
  VwStrDialog d;
  // The texts are set before create, which uses informationText to make the label and leaves it
  // null afterwards.
  d.informationText = "Name of the new folder:";
  d.valueLabel = "Folder";
  OkCount count;
  d.okFunction = OkCount::ok;
  d.okClientData = &count;
  d.create(window.form, "newDirDialog");
  ASSERT_NE(d.infoLabel, nullptr);
  EXPECT_TRUE(d.informationText.isNull());  // used once
  d.setValue("takes");
  d.show();
  // show selects the whole value, so that typing replaces it. The selection comes back as an
  // allocated copy, or null if there is none, and the caller frees it.
  char* selected = XmTextFieldGetSelection(d.valueText);
  ASSERT_NE(selected, nullptr);
  EXPECT_STREQ(selected, "takes");
  XtFree(selected);
  // Activating the text field, as Return does, counts as pressing OK.
  XtCallCallbacks(d.valueText, XmNactivateCallback, nullptr);
  EXPECT_EQ(count.calls, 1);
  EXPECT_STREQ(d.value().chars(), "takes");
  d.hide();

  VwStrDialog closeOnly;
  // This row has no OK button, so Return in the field must not reach okFunction. Both dialogs
  // share the counter, which therefore has to stay at 1.
  closeOnly.setButtons(3);
  closeOnly.okFunction = OkCount::ok;
  closeOnly.okClientData = &count;
  closeOnly.create(window.form, "closeOnly");
  EXPECT_EQ(closeOnly.infoLabel, nullptr);
  closeOnly.show();
  XtCallCallbacks(closeOnly.valueText, XmNactivateCallback, nullptr);
  EXPECT_EQ(count.calls, 1);
  char* none = XmTextFieldGetSelection(closeOnly.valueText);
  EXPECT_EQ(none, nullptr);  // an empty field selects nothing
}

TEST_F(VwDialogsGui, ScrolledTextLeavesRoomForTheChildArea) {
  VwScrolledTextDialog d;
  d.childAreaWanted = true;
  d.rows = 4;
  d.create(window.form, "textDialog");
  ASSERT_NE(d.childAreaWidget, nullptr);
  int offset = 0;
  Widget below = nullptr;
  // The text widget sits inside a scrolled window, and the form attachments belong to that parent,
  // so they are read from there. Its bottom must be tied to the child area with 5 pixels between
  // them.
  XtVaGetValues(XtParent(d.textWidget), XmNbottomOffset, &offset, XmNbottomWidget, &below, nullptr);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(below, d.childAreaWidget);
  d.setText("one");
  // append adds no line break of its own; the one in the result comes from the argument.
  d.append("\ntwo");
  EXPECT_STREQ(d.text().chars(), "one\ntwo");
}
