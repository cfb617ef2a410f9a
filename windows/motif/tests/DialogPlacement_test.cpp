// Dialog positions through save and reopen: the position captured from a
// shown dialog, restored in a new dialog (the next run) or in the same one
// (the project opened again), puts the dialog where it stood and captures
// as the same numbers, on a display without a window manager and on one
// that twm manages, whose frames move a window by their edges.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/Label.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/Desktops.h"
#include "widgets/VwButtonRow.h"
#include "widgets/VwShellPlacement.h"
#include "widgets/VwTextField.h"
#include "windows/motif/PVDialog.h"

namespace {

class PlacedDialog : public PVDialog<PlacedDialog> {
 public:
  PlacedDialog() {
    setTitle("Placed Dialog");
    setModal(false);
    setButtons(VwNoButtons);
  }
  void createContents(Widget area) override {
    VwArgList args;
    args.add(XmNlabelString, XtArgVal(args.addXmString("Where it stands"))).attachForm("LRTB");
    VwCreateManagedWidget(XmCreateLabel, area, "placedLabel", args);
  }
};

WindowState placedAt(int x, int y) {
  WindowState s;
  s.isOpen = true;
  s.x = x;
  s.y = y;
  s.width = 260;
  s.height = 140;
  return s;
}

std::string text(const WindowState& s) {
  auto field = [](const VtNullable<int>& v) {
    return v.isNull() ? std::string("-") : std::to_string(v.value());
  };
  return field(s.x) + "," + field(s.y) + " " + field(s.width) + "x" + field(s.height);
}

class DialogPlacement : public pvtest::OnDesktop {
 protected:
  void TearDown() override {
    closeAll();
    pvtest::OnDesktop::TearDown();
  }
  void closeAll() {
    for (auto& d : dialogs) {
      if (d->dialogWidget()) XtDestroyWidget(XtParent(d->dialogWidget()));
    }
    dialogs.clear();
    pumpUntil([] { return true; });
  }
  // Waits with a deadline, then lets what the wait set off run its course.
  static bool pumpUntil(const std::function<bool()>& condition) {
    const bool met = pvtest::pumpUntil(condition);
    pvtest::drain();
    return met;
  }
  const char* name() const { return GetParam().windowManager ? "under twm" : "without a window manager"; }
  // A dialog of a new run: the state restored before its widgets exist.
  PlacedDialog& opened(const WindowState* state) {
    dialogs.push_back(std::make_unique<PlacedDialog>());
    PlacedDialog& d = *dialogs.back();
    if (state) d.restore(*state);
    d.create(d, pvtest::XtTestApp::get().shell, "placedDlg", VwArgList());
    show(d);
    return d;
  }
  void show(PlacedDialog& d) {
    d.show();
    Widget shell = XtParent(d.dialogWidget());
    EXPECT_TRUE(pumpUntil([shell] { return pvtest::isViewable(shell); })) << name();
    settle(shell);
  }
  // A window manager may still move a window it has just framed: wait until
  // the window has stood still for a moment before it is measured.
  void settle(Widget shell) {
    int lastX = -1, lastY = -1, still = 0;
    pumpUntil([&] {
      int x = 0, y = 0;
      if (!VwShellRootPosition(shell, x, y)) return false;
      still = (x == lastX && y == lastY) ? still + 1 : 0;
      lastX = x;
      lastY = y;
      if (still < 3) usleep(20000);
      return still >= 3;
    });
  }
  // Where the window stands on the screen, frame or no frame.
  std::string standing(PlacedDialog& d) {
    int x = 0, y = 0;
    EXPECT_TRUE(VwShellRootPosition(XtParent(d.dialogWidget()), x, y));
    return std::to_string(x) + "," + std::to_string(y);
  }

  std::vector<std::unique_ptr<PlacedDialog>> dialogs;
};

// Saved, reopened in the next run, saved again: twice, from a stored
// position and from Motif's own placement of a dialog never saved.
TEST_P(DialogPlacement, SaveAndReopenInANewRunKeepsThePosition) {
  const WindowState stored = placedAt(800, 25);
  for (const WindowState* first : {&stored, static_cast<const WindowState*>(nullptr)}) {
    PlacedDialog& run1 = opened(first);
    const WindowState saved1 = run1.capture();
    if (first) {
      EXPECT_EQ(text(saved1), text(stored)) << name();
    }
    const std::string place = standing(run1);
    PlacedDialog& run2 = opened(&saved1);
    const WindowState saved2 = run2.capture();
    EXPECT_EQ(text(saved2), text(saved1)) << name();
    EXPECT_EQ(standing(run2), place) << name();
    PlacedDialog& run3 = opened(&saved2);
    EXPECT_EQ(text(run3.capture()), text(saved1)) << name();
    EXPECT_EQ(standing(run3), place) << name();
    closeAll();
  }
}

// The project opened again in the same run restores the shown dialog, a
// hidden one, and one shown again after it was closed.
TEST_P(DialogPlacement, ReopenInTheSameRunKeepsThePosition) {
  const WindowState stored = placedAt(300, 200);
  PlacedDialog& d = opened(&stored);
  const std::string place = standing(d);
  for (int round = 0; round < 2; ++round) {
    const WindowState saved = d.capture();
    EXPECT_EQ(text(saved), text(stored)) << name() << " round " << round;
    d.restore(saved);
    pumpUntil([] { return true; });
    EXPECT_EQ(text(d.capture()), text(stored)) << name() << " shown, round " << round;
    EXPECT_EQ(standing(d), place) << name() << " round " << round;
  }

  // Moved while shown: captured as asked, and still once asked again.
  const WindowState elsewhere = placedAt(500, 300);
  d.restore(elsewhere);
  pumpUntil([] { return true; });
  EXPECT_EQ(text(d.capture()), text(elsewhere)) << name() << " moved while shown";
  const std::string there = standing(d);
  d.restore(d.capture());
  pumpUntil([] { return true; });
  EXPECT_EQ(text(d.capture()), text(elsewhere)) << name() << " moved while shown";
  EXPECT_EQ(standing(d), there) << name() << " moved while shown";
  d.restore(stored);
  pumpUntil([] { return true; });

  d.hide();
  pumpUntil([&d] { return !pvtest::isViewable(XtParent(d.dialogWidget())); });
  const WindowState closed = d.capture();
  ASSERT_FALSE(closed.isOpen.isNull());
  EXPECT_FALSE(closed.isOpen.value());
  EXPECT_EQ(text(closed), text(stored)) << name() << " closed";
  d.restore(closed);
  show(d);
  EXPECT_EQ(text(d.capture()), text(stored)) << name() << " shown again";
  const std::string back = standing(d);

  // Closed and shown again with nothing restored in between.
  d.hide();
  pumpUntil([&d] { return !pvtest::isViewable(XtParent(d.dialogWidget())); });
  show(d);
  EXPECT_EQ(text(d.capture()), text(stored)) << name() << " shown again, not restored";
  EXPECT_EQ(standing(d), back) << name() << " shown again, not restored";

  // Moved elsewhere while hidden: shown there, and captured as asked.
  d.hide();
  pumpUntil([&d] { return !pvtest::isViewable(XtParent(d.dialogWidget())); });
  const WindowState moved = placedAt(420, 260);
  d.restore(moved);
  EXPECT_EQ(text(d.capture()), text(moved)) << name() << " hidden, moved";
  show(d);
  EXPECT_EQ(text(d.capture()), text(moved)) << name() << " shown, moved";
}

PV_INSTANTIATE_ON_DESKTOPS(DialogPlacement);

}  // namespace
