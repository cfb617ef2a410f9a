// "Secondary Animations": list names from an animation's files and the
// placement of the selected one, on a private display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/SecondaryAnimsDialog.h"

#include <Xm/List.h>

#include <string>
#include <vector>

#include "windows/motif/tests/DialogProbe.h"

namespace {

// Owns the animations by value and hands out references into the vector. Such a reference ends
// when the vector reallocates, so the list is filled before the set is given to a dialog.
struct Anims : SecondaryAnimsDialog::AnimSet {
  int count() const override { return int(list.size()); }
  const VaAnimData& animData(int i) const override { return list[size_t(i)]; }
  std::vector<VaAnimData> list;
};

// A null argument leaves that part of the animation as constructed, which is how the cases below
// express "not set".
VaAnimData anim(const char* file, const char* motion, const char* model) {
  VaAnimData a;
  if (file) a.fileName = file;
  if (motion) a.setMotion(motion);
  if (model) a.setModel(model);
  return a;
}

}  // namespace

TEST(SecondaryAnimsDialog, ListNameFromTheAnimationsFiles) {
  // The animation's own file wins over the motion, and the motion over the model; just the last
  // path component is shown. With /takes/walk.sv and /models/hero.gm but no file the name is
  // walk.sv, and with none of the three it is the fixed text.
  struct Case {
    const char *file, *motion, *model, *expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "[Animation]"},
      {nullptr, nullptr, "/models/hero.gm", "hero.gm"},
      {nullptr, "/takes/walk.sv", "/models/hero.gm", "walk.sv"},
      {nullptr, "/takes/walk.sv", nullptr, "walk.sv"},
      {"/anims/crowd.anim", "/takes/walk.sv", "/models/hero.gm", "crowd.anim"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(SecondaryAnimsDialog::listName(anim(c.file, c.motion, c.model)).chars(), c.expected);
}

class SecondaryAnimsDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // The timer id is kept because TearDown has to remove the timeout; otherwise it would stay
    // registered after this test's window is gone.
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  Widget build(SecondaryAnimsDialog& d) {
    d.create(window.form, "secondaryAnimsDlg");
    d.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d.shell()); });
    pvtest::drain();
    // "animList" is the outer widget. The leading * lets XtNameToWidget find the actual list at
    // whatever depth below it.
    return XtNameToWidget(pvtest::child(d.dialogWidget(), "animList"), "*scrolledList");
  }
  std::vector<std::string> fields(SecondaryAnimsDialog& d, const char* group) {
    Widget g = pvtest::child(d.dialogWidget(), group);
    std::vector<std::string> out;
    for (const char* f : {"xText", "yText", "zText"}) out.push_back(pvtest::text(pvtest::child(g, f)));
    return out;
  }
  pvtest::TestWindow window{400, 300};
  XtIntervalId dog = 0;
};

TEST_F(SecondaryAnimsDialogGui, WithoutACollectionTheListStaysEmpty) {
  SecondaryAnimsDialog d;
  Widget list = build(d);
  ASSERT_NE(list, nullptr);
  // Starts at a value no list can report, so a count that was never written cannot pass for an
  // empty list.
  int n = -1;
  XtVaGetValues(list, XmNitemCount, &n, nullptr);
  EXPECT_EQ(n, 0);
  d.showAnimation(0);  // nothing to show
  EXPECT_EQ(fields(d, "transTextFields"), (std::vector<std::string>{"", "", ""}));
}

TEST_F(SecondaryAnimsDialogGui, SelectionShowsThePlacementOfThatAnimation) {
  Anims anims;
  anims.list.push_back(anim(nullptr, nullptr, nullptr));
  anims.list.push_back(anim(nullptr, "/takes/walk.sv", "/models/hero.gm"));
  anims.list.back().setRotation(VtPoint(1, 2.5f, -3));
  anims.list.back().setTranslation(VtPoint(10, 0, -0.25f));
  SecondaryAnimsDialog d;
  d.setAnimations(&anims);
  Widget list = build(d);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(d.title(), "Secondary Animations");
  XmStringTable items = nullptr;
  int n = 0;
  XtVaGetValues(list, XmNitems, &items, XmNitemCount, &n, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(VwXmStringText(items[0]), "[Animation]");
  EXPECT_STREQ(VwXmStringText(items[1]), "walk.sv");

  // Motif list positions start at 1, so position 2 is animation index 1. The True asks for the
  // selection callback, through which the dialog fills its fields; with False just the highlight
  // would change.
  XmListSelectPos(list, 2, True);
  EXPECT_EQ(fields(d, "transTextFields"), (std::vector<std::string>{"10.000", "0.000", "-0.250"}));
  EXPECT_EQ(fields(d, "rotTextFields"), (std::vector<std::string>{"1.000", "2.500", "-3.000"}));
  pvtest::saveShot(d, "SecondaryAnimsDialog");
  XmListSelectPos(list, 1, True);  // no TRANSLATION or ROTATION: zeros
  EXPECT_EQ(fields(d, "transTextFields"), (std::vector<std::string>{"0.000", "0.000", "0.000"}));
  EXPECT_EQ(fields(d, "rotTextFields"), (std::vector<std::string>{"0.000", "0.000", "0.000"}));
  // Puts non-zero values back first, so that the next checks can tell "left alone" from "cleared".
  // With two animations the valid indices are 0 and 1; -1 and 2 lie just outside on either side,
  // and both leave the fields as they were.
  d.showAnimation(1);
  for (int outside : {-1, 2}) {
    d.showAnimation(outside);
    EXPECT_EQ(fields(d, "rotTextFields"), (std::vector<std::string>{"1.000", "2.500", "-3.000"})) << outside;
  }
  d.hide();
  pvtest::drain();
}
