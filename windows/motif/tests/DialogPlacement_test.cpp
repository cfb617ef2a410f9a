// Dialog positions through save and reopen: the position captured from a
// shown dialog, restored in a new dialog (the next run) or in the same one
// (the project opened again), puts the dialog where it stood and captures
// as the same numbers, on a display without a window manager and on one
// that twm manages, whose frames move a window by their edges.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/Xlib.h>
#include <Xm/Label.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "testsupport/XvfbDisplay.h"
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

// An Xt context on one display: its parent shell and a wait with a deadline.
struct Screen {
  virtual ~Screen() = default;
  virtual bool ok() const = 0;
  virtual Widget parent() const = 0;
  virtual bool pumpUntil(const std::function<bool()>& condition) = 0;
  virtual const char* name() const = 0;
};

// The tests' shared display, without a window manager.
struct BareScreen : Screen {
  bool ok() const override { return pvtest::XtTestApp::get().ok(); }
  Widget parent() const override { return pvtest::XtTestApp::get().shell; }
  bool pumpUntil(const std::function<bool()>& condition) override {
    const bool met = pvtest::pumpUntil(condition);
    pvtest::drain();
    return met;
  }
  const char* name() const override { return "without a window manager"; }
};

// A display of its own with twm running on it, started with a deadline and
// judged ready once it has framed a probe window. Lives to the end of the
// process, as the shared one does; both servers go with the process.
class TwmScreen : public Screen {
 public:
  static TwmScreen& get() {
    static TwmScreen* screen = new TwmScreen;
    return *screen;
  }
  bool ok() const override { return shell_ != nullptr; }
  Widget parent() const override { return shell_; }
  const char* name() const override { return "under twm"; }
  bool pumpUntil(const std::function<bool()>& condition) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "condition not met within 10 s under twm";
        return false;
      }
      pumpOnce();
    }
    for (int i = 0; i < 3; ++i) {
      XSync(display_, False);
      while (XtAppPending(app_)) XtAppProcessEvent(app_, XtIMAll);
    }
    return true;
  }

 private:
  TwmScreen() {
    // The toolkit is initialised once per process, by the shared display.
    if (!pvtest::XtTestApp::get().ok() || !xvfb_.ok() || !startTwm()) return;
    app_ = XtCreateApplicationContext();
    int argc = 1;
    static char name[] = "pvtest";
    static char* argv[] = {name, nullptr};
    display_ = XtOpenDisplay(app_, xvfb_.name().c_str(), "pvtest", "PvTest", nullptr, 0, &argc, argv);
    if (!display_ || !twmFramesWindows()) return;
    shell_ = XtVaAppCreateShell("pvtest", "PvTest", applicationShellWidgetClass, display_, XtNwidth, 200,
                                XtNheight, 100, nullptr);
    XtRealizeWidget(shell_);
  }
  bool startTwm() {
    // Placement from the programs' own positions, never interactive.
    const std::string rc = config_.write("twmrc", "UsePPosition \"on\"\nRandomPlacement\nNoGrabServer\n");
    twm_ = fork();
    if (twm_ < 0) return false;
    if (twm_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      setenv("DISPLAY", xvfb_.name().c_str(), 1);
      setenv("HOME", config_.path().c_str(), 1);
      // Its complaints about missing fonts are not the test's output.
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      execlp("twm", "twm", "-f", rc.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }
  // A plain window mapped and waited for until twm has put it in a frame.
  bool twmFramesWindows() {
    const Window root = DefaultRootWindow(display_);
    const Window probe = XCreateSimpleWindow(display_, root, 10, 10, 50, 50, 0, 0, 0);
    XSizeHints hints{};
    hints.flags = PPosition;
    hints.x = hints.y = 10;
    XSetWMNormalHints(display_, probe, &hints);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool framed = false;
    while (!framed && std::chrono::steady_clock::now() < end) {
      // Mapped again until a running twm catches the request.
      XMapWindow(display_, probe);
      XSync(display_, False);
      Window r = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (XQueryTree(display_, probe, &r, &parent, &children, &n)) framed = parent != root;
      if (children) XFree(children);
      if (!framed) usleep(20000);
    }
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    if (!framed) ADD_FAILURE() << "twm did not frame a window within 10 s";
    return framed;
  }
  void pumpOnce() {
    XSync(display_, False);
    if (!XtAppPending(app_))
      XtAppAddTimeOut(
          app_, 1, [](XtPointer, XtIntervalId*) {}, nullptr);
    XtAppProcessEvent(app_, XtIMAll);
  }

  pvtest::XvfbDisplay xvfb_;
  pvtest::TempDir config_;
  pid_t twm_ = -1;
  XtAppContext app_ = nullptr;
  Display* display_ = nullptr;
  Widget shell_ = nullptr;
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

class DialogPlacement : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    screen = GetParam() == 0 ? static_cast<Screen*>(&bare) : &TwmScreen::get();
    ASSERT_TRUE(screen->ok()) << "no display " << screen->name();
  }
  void TearDown() override {
    for (auto& d : dialogs) {
      if (d->dialogWidget()) XtDestroyWidget(XtParent(d->dialogWidget()));
    }
    dialogs.clear();
    screen->pumpUntil([] { return true; });
  }
  // A dialog of a new run: the state restored before its widgets exist.
  PlacedDialog& opened(const WindowState* state) {
    dialogs.push_back(std::make_unique<PlacedDialog>());
    PlacedDialog& d = *dialogs.back();
    if (state) d.restore(*state);
    d.create(d, screen->parent(), "placedDlg", VwArgList());
    show(d);
    return d;
  }
  void show(PlacedDialog& d) {
    d.show();
    Widget shell = XtParent(d.dialogWidget());
    EXPECT_TRUE(screen->pumpUntil([shell] { return pvtest::isViewable(shell); })) << screen->name();
    settle(shell);
  }
  // A window manager may still move a window it has just framed: wait until
  // the window has stood still for a moment before it is measured.
  void settle(Widget shell) {
    int lastX = -1, lastY = -1, still = 0;
    screen->pumpUntil([&] {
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

  BareScreen bare;
  Screen* screen = nullptr;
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
      EXPECT_EQ(text(saved1), text(stored)) << screen->name();
    }
    const std::string place = standing(run1);
    PlacedDialog& run2 = opened(&saved1);
    const WindowState saved2 = run2.capture();
    EXPECT_EQ(text(saved2), text(saved1)) << screen->name();
    EXPECT_EQ(standing(run2), place) << screen->name();
    PlacedDialog& run3 = opened(&saved2);
    EXPECT_EQ(text(run3.capture()), text(saved1)) << screen->name();
    EXPECT_EQ(standing(run3), place) << screen->name();
    TearDown();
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
    EXPECT_EQ(text(saved), text(stored)) << screen->name() << " round " << round;
    d.restore(saved);
    screen->pumpUntil([] { return true; });
    EXPECT_EQ(text(d.capture()), text(stored)) << screen->name() << " shown, round " << round;
    EXPECT_EQ(standing(d), place) << screen->name() << " round " << round;
  }

  // Moved while shown: captured as asked, and still once asked again.
  const WindowState elsewhere = placedAt(500, 300);
  d.restore(elsewhere);
  screen->pumpUntil([] { return true; });
  EXPECT_EQ(text(d.capture()), text(elsewhere)) << screen->name() << " moved while shown";
  const std::string there = standing(d);
  d.restore(d.capture());
  screen->pumpUntil([] { return true; });
  EXPECT_EQ(text(d.capture()), text(elsewhere)) << screen->name() << " moved while shown";
  EXPECT_EQ(standing(d), there) << screen->name() << " moved while shown";
  d.restore(stored);
  screen->pumpUntil([] { return true; });

  d.hide();
  screen->pumpUntil([&d] { return !pvtest::isViewable(XtParent(d.dialogWidget())); });
  const WindowState closed = d.capture();
  ASSERT_FALSE(closed.isOpen.isNull());
  EXPECT_FALSE(closed.isOpen.value());
  EXPECT_EQ(text(closed), text(stored)) << screen->name() << " closed";
  d.restore(closed);
  show(d);
  EXPECT_EQ(text(d.capture()), text(stored)) << screen->name() << " shown again";
  const std::string back = standing(d);

  // Closed and shown again with nothing restored in between.
  d.hide();
  screen->pumpUntil([&d] { return !pvtest::isViewable(XtParent(d.dialogWidget())); });
  show(d);
  EXPECT_EQ(text(d.capture()), text(stored)) << screen->name() << " shown again, not restored";
  EXPECT_EQ(standing(d), back) << screen->name() << " shown again, not restored";

  // Moved elsewhere while hidden: shown there, and captured as asked.
  d.hide();
  screen->pumpUntil([&d] { return !pvtest::isViewable(XtParent(d.dialogWidget())); });
  const WindowState moved = placedAt(420, 260);
  d.restore(moved);
  EXPECT_EQ(text(d.capture()), text(moved)) << screen->name() << " hidden, moved";
  show(d);
  EXPECT_EQ(text(d.capture()), text(moved)) << screen->name() << " shown, moved";
}

INSTANTIATE_TEST_SUITE_P(Displays, DialogPlacement, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("Bare") : std::string("Twm");
                         });

}  // namespace
