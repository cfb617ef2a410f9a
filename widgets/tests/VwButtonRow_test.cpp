// Standard button rows: buttons, names, accessors, Escape and the layout in
// a real Form.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwButtonRow.h"

#include <Xm/PushB.h>

#include <string>
#include <vector>

#include "GuiKeys.h"
#include "testsupport/XtTestApp.h"

namespace {

// The names come out in row order, so comparing this vector with an expected one checks the order
// of the buttons as well as their names.
std::vector<std::string> buttonNames(const VwButtonRow& row) {
  std::vector<std::string> out;
  for (int i = 0; i < row.buttons.count(); ++i) out.push_back(XtName(row.buttons[i]));
  return out;
}

// The client data has to point to an int that outlives the widget the callback is added to.
void count(Widget, XtPointer client, XtPointer) { ++*static_cast<int*>(client); }

// A null widget gives -1 as long as no entry of the row is null, which lets the tables below write
// "this accessor finds no button" as -1.
int indexOf(const VwButtonRow& row, Widget w) {
  for (int i = 0; i < row.buttons.count(); ++i)
    if (row.buttons[i] == w) return i;
  return -1;
}

}  // namespace

class VwButtonRowGui : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test touches widgets without a
  // display.
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
};

TEST_F(VwButtonRowGui, RowTypesGiveTheirButtonsNamesAndRoles) {
  pvtest::TestWindow window;
  // The last four numbers are the positions expected from okButton, applyButton, cancelButton and
  // helpButton. Type 3 with help, for example, gives CloseBtn at 0 and Help...Btn at 1; its close
  // button is the one cancelButton returns, and okButton finds nothing, hence -1.
  struct Case {
    int type;
    bool help;
    std::vector<std::string> names;
    int ok, apply, cancel, helpIndex;
  } cases[] = {
      {0, false, {}, -1, -1, -1, -1},
      {0, true, {"Help...Btn"}, -1, -1, -1, 0},
      {1, false, {"OKBtn"}, 0, -1, -1, -1},
      {2, false, {"OKBtn", "CancelBtn"}, 0, -1, 1, -1},
      {3, true, {"CloseBtn", "Help...Btn"}, -1, -1, 0, 1},
      {4, false, {"OKBtn", "ApplyBtn", "CancelBtn"}, 0, 1, 2, -1},
      {5, false, {"ApplyBtn", "CancelBtn"}, -1, 0, 1, -1},
  };
  for (const Case& c : cases) {
    VwButtonRow row(c.type);
    // Help is a flag of its own beside the type and is set before create, which builds the
    // buttons.
    row.help = c.help;
    EXPECT_EQ(row.okButton(), nullptr);  // nothing before creation
    row.create(window.form, "btnForm");
    EXPECT_STREQ(XtName(row.form), "btnForm");
    EXPECT_FALSE(XtIsManaged(row.form));
    EXPECT_EQ(buttonNames(row), c.names) << "type " << c.type;
    EXPECT_EQ(indexOf(row, row.okButton()), c.ok) << "type " << c.type;
    EXPECT_EQ(indexOf(row, row.applyButton()), c.apply) << "type " << c.type;
    EXPECT_EQ(indexOf(row, row.cancelButton()), c.cancel) << "type " << c.type;
    EXPECT_EQ(indexOf(row, row.helpButton()), c.helpIndex) << "type " << c.type;
    XtDestroyWidget(row.form);
  }
}

TEST_F(VwButtonRowGui, ALabelNamesItsButton) {
  pvtest::TestWindow window;
  VwButtonRow row(2);
  // The label has to be set before create, since the widget name is built from it: "Import"
  // becomes "ImportBtn", while the untouched cancel button keeps "CancelBtn".
  row.okLabel = "Import";
  row.create(window.form, "btnForm");
  EXPECT_EQ(buttonNames(row), (std::vector<std::string>{"ImportBtn", "CancelBtn"}));
}

TEST_F(VwButtonRowGui, EscapePressesTheCancellingButtonOnly) {
  pvtest::TestWindow window;
  // Type 0 with help has a Help button and nothing that cancels, so an Escape that picked just any
  // button would show up in helped.
  VwButtonRow helpOnly(0);
  helpOnly.help = true;
  helpOnly.create(window.form, "helpRow");
  VwButtonRow row(2);
  row.create(window.form, "row");
  row.manage();
  int helped = 0, cancelled = 0;
  // One counter is enough: only the second callback is given, and that is the one Escape must
  // reach.
  row.addCallbacks(nullptr, count, nullptr, &cancelled);
  helpOnly.addHelpCallback(count, &helped);
  pvtest::focus(window.shell);
  pvtest::tapKey(XK_Escape);
  pvtest::pumpUntil([&]() { return cancelled == 1; });
  // Once the row is gone, Escape reaches nobody, Help least of all.
  XtDestroyWidget(row.form);
  pvtest::tapKey(XK_Escape);
  pvtest::drain();
  EXPECT_EQ(helped, 0);
  EXPECT_EQ(cancelled, 1);
}

TEST_F(VwButtonRowGui, LayoutGivesCommonWidthAndEvenSpacing) {
  pvtest::TestWindow window(400, 200);
  VwButtonRow row(4);
  // The long label makes the natural widths of the three buttons differ, so equal widths can only
  // come from the layout.
  row.okLabel = "A much longer OK label";
  row.create(window.form, "btnForm");
  row.manage();
  pvtest::drain();
  row.layout.relayout();
  pvtest::drain();
  Dimension formWidth = 0;
  XtVaGetValues(row.form, XmNwidth, &formWidth, nullptr);
  ASSERT_GT(formWidth, 0);
  Dimension w0 = 0, h0 = 0;
  XtVaGetValues(row.buttons[0], XmNwidth, &w0, XmNheight, &h0, nullptr);
  int start = 0, gap = 0;
  // The expected offsets are computed from the real form and button widths, so the test holds for
  // any font. With a start of 10, a width of 80 and a gap of 5, the buttons would have to lie at
  // 10, 95 and 180.
  VwButtonRowSpacing(formWidth, 3, w0, &start, &gap);
  for (int k = 0; k < 3; ++k) {
    Dimension w = 0, h = 0;
    int offset = -1;
    XtVaGetValues(row.buttons[k], XmNwidth, &w, XmNheight, &h, XmNleftOffset, &offset, nullptr);
    EXPECT_EQ(w, w0) << k;
    EXPECT_EQ(h, h0) << k;
    EXPECT_EQ(offset, start + k * (w0 + gap)) << k;
  }
}
