// The dialogs' small widget helpers: toggles set quietly, forms hidden while
// managed, widgets built from a spec.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/WidgetHelpers.h"

#include <Xm/Form.h>
#include <Xm/ToggleB.h>

#include "testsupport/XtTestApp.h"

namespace {

class WidgetHelpersGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
  pvtest::TestWindow window;
};

// The client data must point to an int that lives as long as the callback is attached.
void countChange(Widget, XtPointer client, XtPointer) { ++*static_cast<int*>(client); }

TEST_F(WidgetHelpersGui, ToggleSetWithoutCallback) {
  Widget toggle = XmCreateToggleButton(window.form, const_cast<char*>("toggle"), nullptr, 0);
  XtManageChild(toggle);
  int changes = 0;
  // Attached before the state is changed, so any notification from the two calls of VwSetToggle
  // would be counted.
  XtAddCallback(toggle, XmNvalueChangedCallback, countChange, &changes);
  EXPECT_FALSE(VwToggleIsSet(toggle));
  VwSetToggle(toggle, true);
  EXPECT_TRUE(VwToggleIsSet(toggle));
  VwSetToggle(toggle, false);
  EXPECT_FALSE(VwToggleIsSet(toggle));
  EXPECT_EQ(changes, 0);
}

TEST_F(WidgetHelpersGui, UnmappedFormStaysManaged) {
  VwWidgetSpec spec;
  spec.name = "hiddenForm";
  spec.args.add(XmNwidth, 50).add(XmNheight, 40);
  Widget form = VwCreateFromSpec(spec, XmCreateForm, window.form);
  EXPECT_STREQ(XtName(form), "hiddenForm");
  EXPECT_EQ(XtParent(form), window.form);
  // The helper creates the widget but leaves managing it to the caller.
  EXPECT_FALSE(XtIsManaged(form));
  XtManageChild(form);
  pvtest::pumpUntil([form]() { return pvtest::isViewable(form); });
  // Takes the form's window off the screen without unmanaging it, so it stays in its parent's
  // layout. Unmanaging would hide it too but could make the parent rearrange its other children.
  VwSetMappedWhenManaged(form, false);
  pvtest::drain();
  EXPECT_TRUE(XtIsManaged(form));
  EXPECT_FALSE(pvtest::isViewable(form));
  VwSetMappedWhenManaged(form, true);
  EXPECT_TRUE(pvtest::pumpUntil([form]() { return pvtest::isViewable(form); }));
}

}  // namespace
