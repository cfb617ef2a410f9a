// Message boxes answered from Xt timers: buttons, the window manager's
// close, an abandoned wait, nested boxes and the show-again toggle.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwMessageBox.h"

#include <Xm/MessageB.h>
#include <Xm/ToggleB.h>

#include <string>

#include "GuiKeys.h"
#include "GuiProbe.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"

// Checks what the message box calls return for each way a box can end. Such a call does not come
// back until its box is answered, so a test first arranges the answer with a timer or a when-shown
// callback and only then asks. Both find the box by its widget name below a given parent. The
// watchdog covers the whole test, and TearDown removes it while the window still exists.
class VwMessageBoxGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  pvtest::TestWindow window;
  XtIntervalId dog = 0;
};

TEST_F(VwMessageBoxGui, ButtonsGiveTheirAnswers) {
  Widget p = window.form;
  struct Case {
    const char* what;
    // The OK, Cancel and Help slots of the Motif box carry the first, second and third button,
    // whatever their labels say.
    unsigned char button;
    std::function<int()> ask;
    // The answer is not the button's place in the row: the first gives 1, the second 0 and the
    // third 2.
    int answer;
  } cases[] = {
      {"question first", XmDIALOG_OK_BUTTON, [&]() { return VwAskQuestion(p, "Q?", "A", "B", "C", 50); }, 1},
      {"question second", XmDIALOG_CANCEL_BUTTON, [&]() { return VwAskQuestion(p, "Q?", "A", "B", "C", 50); },
       0},
      {"question third", XmDIALOG_HELP_BUTTON, [&]() { return VwAskQuestion(p, "Q?", "A", "B", "C", 50); },
       2},
      {"yes", XmDIALOG_OK_BUTTON, [&]() { return VwAskYesNo(p, "Sure?"); }, 1},
      {"no", XmDIALOG_CANCEL_BUTTON, [&]() { return VwAskYesNo(p, "Sure?"); }, 0},
      {"cancel", XmDIALOG_HELP_BUTTON, [&]() { return VwAskYesNoCancel(p, "Save?"); }, 2},
  };
  for (const Case& c : cases) {
    // Has to come before the ask, which blocks until the box is answered.
    pvtest::answerBox(p, "questionMessageBox", c.button);
    EXPECT_EQ(c.ask(), c.answer) << c.what;
  }
  // A fourth button has no Motif slot, so it is found by its own name and activated directly.
  pvtest::whenShown(p, "noToAllBtn", [](Widget b) { XtCallCallbacks(b, XmNactivateCallback, nullptr); });
  EXPECT_EQ(VwAskYesNoToAll(p, "Overwrite?"), 3);
  // A box left behind would also be found by the next search for the same name.
  EXPECT_EQ(XtNameToWidget(p, "*questionMessageBox"), nullptr);  // destroyed after each call
}

TEST_F(VwMessageBoxGui, WindowManagerCloseAnswersTheThirdButtonElseTheSecond) {
  Widget p = window.form;
  auto closeBox = [p](const char* name) {
    // The close message goes to the box's parent, the dialog shell, since that is the window the
    // window manager knows.
    pvtest::whenShown(p, name, [](Widget box) { pvtest::sendDeleteWindow(XtParent(box)); });
  };
  closeBox("questionMessageBox");
  // With a third button the close means Cancel, 2; the yes/no question below has none and gives
  // its second answer, 0.
  EXPECT_EQ(VwAskYesNoCancel(p, "Save?"), 2);
  closeBox("questionMessageBox");
  EXPECT_EQ(VwAskYesNo(p, "Sure?"), 0);
  closeBox("infoMessageBox");
  VwShowInformation(p, "Done.");  // returns: dismissed
}

// Escape is the key of "never mind": it must not answer the second button
// of a three-button question (Don't Save, Replace), only the third.
TEST_F(VwMessageBoxGui, EscapeAnswersAsClosingTheWindowDoes) {
  Widget p = window.form;
  struct Case {
    const char* what;
    std::function<int()> ask;
    int answer;
  } cases[] = {
      {"save question", [p]() { return VwAskQuestion(p, "Save?", "Save", "Don't Save", "Cancel", 50); }, 2},
      {"yes/no", [p]() { return VwAskYesNo(p, "Sure?"); }, 0},
  };
  for (const Case& c : cases) {
    pvtest::whenShown(p, "questionMessageBox", [](Widget box) {
      // The key goes to whichever window has the focus, so the shell must have it first.
      pvtest::focus(XtParent(box));
      pvtest::tapKey(XK_Escape);
    });
    EXPECT_EQ(c.ask(), c.answer) << c.what;
  }
}

TEST_F(VwMessageBoxGui, AnAbandonedQuestionAnswersAsClosingItsWindow) {
  struct Case {
    const char* what;
    std::function<int(Widget)> ask;
    // A question with a third button gives 2, as for Cancel. One with two gives -1, which is
    // neither answer but is not zero, so a caller has to compare with 1 to find a yes.
    int answer;
  } cases[] = {
      {"yes/no", [](Widget p) { return VwAskYesNo(p, "Sure?"); }, -1},
      {"choice", [](Widget p) { return VwAskChoice(p, "Which?", "A", "B", 50); }, -1},
      {"yes/no/cancel", [](Widget p) { return VwAskYesNoCancel(p, "Save?"); }, 2},
      {"yes/no to all", [](Widget p) { return VwAskYesNoToAll(p, "Overwrite?"); }, 2},
  };
  for (const Case& c : cases) {
    // Each case gets a parent of its own, since the callback takes that parent off the screen
    // while the box waits.
    Widget inner = XmCreateForm(window.form, const_cast<char*>("inner"), nullptr, 0);
    XtManageChild(inner);
    pvtest::whenShown(inner, "questionMessageBox", [inner](Widget) { XtUnmanageChild(inner); });
    EXPECT_EQ(c.ask(inner), c.answer) << c.what;
    XtDestroyWidget(inner);
  }
}

TEST_F(VwMessageBoxGui, ANestedBoxDoesNotEndTheOuterWait) {
  Widget p = window.form;
  // No box returns -5, so it would show that the inner question never ran.
  int inner = -5;
  pvtest::whenShown(p, "questionMessageBox", [&](Widget outerBox) {
    // Opened while the outer question waits; answered Yes.
    Widget child = XmCreateForm(p, const_cast<char*>("child"), nullptr, 0);
    XtManageChild(child);
    // Both boxes have the same name; searching below the child form keeps this from answering the
    // outer one.
    pvtest::answerBox(child, "questionMessageBox", XmDIALOG_OK_BUTTON);
    // Blocks inside the outer box's callback, so two waits are active at once.
    inner = VwAskYesNo(child, "Inner?");
    // The outer box is still waiting; answer it No.
    pvtest::after(20, [outerBox]() { pvtest::pressBoxButton(outerBox, XmDIALOG_CANCEL_BUTTON); });
  });
  EXPECT_EQ(VwAskYesNo(p, "Outer?"), 0);
  EXPECT_EQ(inner, 1);
}

TEST_F(VwMessageBoxGui, LongWordsKeepTheirLine) {
  const std::string word(60, 'w');
  std::string shown;
  pvtest::answerBox(window.form, "questionMessageBox", XmDIALOG_OK_BUTTON, &shown);
  VwAskYesNo(window.form, (word + " and more words here").c_str());
  // The 60-letter word is not split. The line breaks at the space after it, and the newline takes
  // that space's place.
  EXPECT_EQ(shown, word + "\nand more words here");
}

TEST_F(VwMessageBoxGui, ShowAgainToggle) {
  bool showAgain = false;
  // No answer is arranged here: with the flag false no box may appear, or the call would wait for
  // one.
  VwShowWarning(window.form, "Never shown.", &showAgain);  // returns at once
  showAgain = true;
  pvtest::whenShown(window.form, "warningMessageBox", [](Widget box) {
    Widget toggle = XtNameToWidget(box, "*showAgainToggle");
    ASSERT_NE(toggle, nullptr);
    // The toggle starts from the caller's flag, which is true now.
    EXPECT_TRUE(XmToggleButtonGetState(toggle));
    // Changes the toggle without running its callbacks, so the new state must be read from the
    // widget when the box closes.
    XmToggleButtonSetState(toggle, False, False);
    pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
  });
  VwShowWarning(window.form, "Careful.", &showAgain);
  EXPECT_FALSE(showAgain);
}

TEST_F(VwMessageBoxGui, ToggleQuestionsTakeTheStateBack) {
  int state = 1;
  pvtest::whenShown(window.form, "questionMessageBox", [](Widget box) {
    Widget toggle = XtNameToWidget(box, "*toggleBtn");
    ASSERT_NE(toggle, nullptr);
    XmToggleButtonSetState(toggle, False, False);
    pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
  });
  // The answer and the toggle are separate: the first button gives 1 while the state goes from 1
  // to 0.
  EXPECT_EQ(VwAskChoiceWithToggle(window.form, "Apply?", "Remember", &state, "Apply", "Skip"), 1);
  EXPECT_EQ(state, 0);
}

TEST_F(VwMessageBoxGui, ScreenshotOfAQuestion) {
  std::string path;
  bool saved = false;
  pvtest::whenShown(window.form, "questionMessageBox", [&](Widget box) {
    // Taken of the whole dialog shell, and before the button is pressed, because the answer ends
    // the box.
    saved = pvtest::saveScreenshot(XtDisplay(box), XtWindow(XtParent(box)), "question_box", &path);
    pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
  });
  VwAskYesNoCancel(window.form, "Save the changes to the project before closing it?");
  // Checked after the call returned; it also fails if the box was never shown, as saved then stays
  // false.
  EXPECT_TRUE(saved) << path;
}
