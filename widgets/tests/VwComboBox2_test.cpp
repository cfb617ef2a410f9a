// The combo box on a private display: items and choices, Up and Down with
// the bell, removal, and the popup driven by real pointer input (XTEST).
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwComboBox2.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/TextF.h>

#include <memory>
#include <string>

#include "GuiKeys.h"
#include "GuiProbe.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"

namespace {

void count(VwComboBox2*, void* c) { ++*static_cast<int*>(c); }

void* key(uintptr_t k) { return reinterpret_cast<void*>(k); }

}  // namespace

TEST(VwComboBox2Placement, BelowOrAboveAndNeverLeftOfTheScreen) {
  int x, y, w;
  VwComboBox2::placement(1024, 100, 200, 30, 150, 200, &x, &y, &w);
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 230);
  EXPECT_EQ(w, 154);
  VwComboBox2::placement(1024, 2, 900, 30, 150, 200, &x, &y, &w);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 700);  // would end below the screen: above the field
}

class VwComboBox2Gui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  void build(VwComboBox2& box, bool editable) {
    box.editable = editable;
    box.columns = 12;
    box.label = "Context:";
    box.selectionCallback = count;
    box.clientData = &notified;
    VwArgList a;
    a.attachForm("LRT").add(XmNheight, 36);
    box.create(window.form, "contextComboBox", a);
    box.manage();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(box.textField); });
  }
  void fill(VwComboBox2& box) {
    for (uintptr_t i = 1; i <= 4; ++i) box.addItem(("item " + std::to_string(i)).c_str(), key(i));
  }
  pvtest::TestWindow window{300, 200};
  int notified = 0;
};

TEST_F(VwComboBox2Gui, TheFirstItemShowsInAReadOnlyBoxOnly) {
  VwComboBox2 readOnly;
  build(readOnly, false);
  readOnly.addItem("first", key(1));
  EXPECT_STREQ(readOnly.text().chars(), "first");
  EXPECT_EQ(readOnly.selectedPosition, 1);
  EXPECT_EQ(notified, 0);
  VwComboBox2 editable;
  build(editable, true);
  editable.setText("typed");
  editable.addItem("first", key(1));
  EXPECT_STREQ(editable.text().chars(), "typed");
  EXPECT_EQ(editable.selectedPosition, 0);
}

TEST_F(VwComboBox2Gui, WidgetsDestroyedFirstAreForgotten) {
  auto box = std::make_unique<VwComboBox2>();
  build(*box, false);
  fill(*box);
  ASSERT_NE(box->topShell, nullptr);
  XtDestroyWidget(box->form);
  pvtest::drain();
  EXPECT_EQ(box->form, nullptr);
  EXPECT_EQ(box->textField, nullptr);
  EXPECT_EQ(box->topShell, nullptr);
  box.reset();  // touches none of the destroyed widgets
  // The window lives on; its configure events no longer reach the box.
  XtVaSetValues(window.shell, XmNwidth, 320, nullptr);
  pvtest::drain();
}

TEST_F(VwComboBox2Gui, ChoosingTheSameItemNotifiesOnlyWhenAsked) {
  VwComboBox2 box;
  build(box, false);
  fill(box);
  box.popup();
  box.popdown(true);
  EXPECT_EQ(notified, 0);
  box.alwaysNotify = 1;
  box.popup();
  box.popdown(true);
  EXPECT_EQ(notified, 1);
  box.selectKey(key(3), true);
  EXPECT_EQ(notified, 2);
  EXPECT_STREQ(box.text().chars(), "item 3");
}

TEST_F(VwComboBox2Gui, UpAndDownRingTheBellAtTheEnds) {
  pvtest::BellWatch bells;
  ASSERT_TRUE(bells.ok());
  VwComboBox2 box;
  build(box, true);
  bells.rings();
  box.step(true);  // no items: Down rings too
  EXPECT_EQ(bells.rings(), 1);
  fill(box);
  box.step(false);
  EXPECT_EQ(bells.rings(), 1);
  box.step(true);  // nothing chosen: Down takes the first
  EXPECT_EQ(box.selectedPosition, 1);
  box.selectPosition(4, false);
  notified = 0;
  box.step(true);
  EXPECT_EQ(bells.rings(), 1);
  EXPECT_EQ(box.selectedPosition, 4);
  EXPECT_EQ(notified, 0);
  box.step(false);
  EXPECT_EQ(box.selectedPosition, 3);
  EXPECT_EQ(notified, 1);
  // Through real keys; with the arrow insensitive nothing happens.
  pvtest::focus(window.shell);
  XmProcessTraversal(box.textField, XmTRAVERSE_CURRENT);
  pvtest::drain();
  box.setSensitive(false);
  pvtest::tapKey(XK_Down);
  pvtest::drain();
  EXPECT_EQ(box.selectedPosition, 3);
  box.setSensitive(true);
  pvtest::tapKey(XK_Down);
  pvtest::pumpUntil([&]() { return box.selectedPosition == 4; });
}

TEST_F(VwComboBox2Gui, RemovalKeepsTheChosenItem) {
  VwComboBox2 box;
  build(box, true);
  fill(box);
  box.selectPosition(3, false);
  box.removePosition(1);
  EXPECT_EQ(box.selectedPosition, 2);
  EXPECT_STREQ(box.text().chars(), "item 3");
  box.removeKey(key(3));
  EXPECT_EQ(box.selectedPosition, 0);
  EXPECT_STREQ(box.text().chars(), "");
  box.clear();
  fill(box);
  box.selectPosition(4, false);
  box.removeItems(key(1), 2);  // two items above the chosen one
  EXPECT_EQ(box.selectedPosition, 2);
  box.removePosition(2);  // the chosen one: the field empties, nothing else goes
  EXPECT_STREQ(box.text().chars(), "");
  EXPECT_EQ(box.list.keyedList()->count(), 1);
  box.removePosition(1);
  int maxLength = 0;
  XtVaGetValues(box.textField, XmNmaxLength, &maxLength, nullptr);
  EXPECT_GT(maxLength, 1);  // an emptied editable box still takes long texts
}

TEST_F(VwComboBox2Gui, ThePopupUnderRealPointerInput) {
  VwComboBox2 box;
  build(box, false);
  fill(box);
  Display* dpy = XtDisplay(box.form);
  box.popup();
  pvtest::pumpUntil([&]() { return pvtest::isViewable(box.shell); });
  Dimension innerWidth = 0, shellWidth = 0;
  XtVaGetValues(box.innerForm, XmNwidth, &innerWidth, nullptr);
  XtVaGetValues(box.shell, XmNwidth, &shellWidth, nullptr);
  EXPECT_EQ(shellWidth, innerWidth + 4);
  pvtest::drain();
  EXPECT_TRUE(pvtest::saveScreenshot(dpy, XtWindow(window.shell), "combo_box_form"));
  EXPECT_TRUE(pvtest::saveScreenshot(dpy, XtWindow(box.shell), "combo_box_list"));

  // A press outside closes without taking the list's selection.
  box.list.keyedList()->selectPosition(3, false);
  XTestFakeMotionEvent(dpy, -1, 1200, 1000, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  pvtest::pumpUntil([&]() { return !box.popupUp; });
  EXPECT_STREQ(box.text().chars(), "item 1");
  EXPECT_EQ(box.selectedPosition, 1);

  // The arrow while the list is up closes it and takes the selection.
  box.popup();
  box.list.keyedList()->selectPosition(2, false);
  pvtest::drain();
  Position ax = 0, ay = 0;
  XtTranslateCoords(box.arrowButton, 3, 3, &ax, &ay);
  XTestFakeMotionEvent(dpy, -1, ax, ay, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  pvtest::pumpUntil([&]() { return !box.popupUp; });
  EXPECT_STREQ(box.text().chars(), "item 2");
  EXPECT_EQ(box.selectedPosition, 2);
  pvtest::drain();
}
