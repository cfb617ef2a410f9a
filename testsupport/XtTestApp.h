#pragma once
// One private X display, one Xt application context and one realized
// application shell for the GUI tests of a process, and waits with a
// deadline instead of sleeps. Header-only.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "testsupport/Wait.h"
#include "testsupport/XvfbDisplay.h"

namespace pvtest {

class XtTestApp {
 public:
  // Started on first use; lives until the process ends.
  static XtTestApp& get() {
    static XtTestApp* app = new XtTestApp;
    return *app;
  }
  bool ok() const { return shell != nullptr; }

  XtAppContext app = nullptr;
  Display* display = nullptr;
  Widget shell = nullptr;

 private:
  XtTestApp() {
    if (!xvfb_.ok()) return;
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 1;
    static char name[] = "pvtest";
    static char* argv[] = {name, nullptr};
    display = XtOpenDisplay(app, xvfb_.name().c_str(), "pvtest", "PvTest", nullptr, 0, &argc, argv);
    if (!display) return;
    shell = XtVaAppCreateShell("pvtest", "PvTest", applicationShellWidgetClass, display, XtNwidth, 400,
                               XtNheight, 300, XmNmappedWhenManaged, True, nullptr);
    XtRealizeWidget(shell);
  }
  XvfbDisplay xvfb_;
};

// Dispatches events until the condition holds; a deadline passed fails the
// test and gives false.
inline bool pumpUntil(const std::function<bool()>& condition, int deadlineMs = waitMs()) {
  XtTestApp& t = XtTestApp::get();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "condition not met within " << deadlineMs << " ms";
      return false;
    }
    XSync(t.display, False);
    // With nothing pending, a 1 ms timer bounds the wait in which Xt also
    // runs its idle-time work procedures.
    if (!XtAppPending(t.app))
      XtAppAddTimeOut(
          t.app, 1, [](XtPointer, XtIntervalId*) {}, nullptr);
    XtAppProcessEvent(t.app, XtIMAll);
  }
  return true;
}

// Every pending event dispatched after a round trip to the server.
inline void drain() {
  XtTestApp& t = XtTestApp::get();
  for (int i = 0; i < 3; ++i) {
    XSync(t.display, False);
    while (XtAppPending(t.app)) XtAppProcessEvent(t.app, XtIMAll);
  }
}

// Runs the action from an Xt timer, so that it happens inside a wait that
// starts after this call.
// The actions of pending timers, by timer id: a timer removed with
// XtRemoveTimeOut never runs, and its action stays here (reachable, not
// leaked) until its id is given out again.
inline std::map<XtIntervalId, std::unique_ptr<std::function<void()>>>& pendingActions() {
  static std::map<XtIntervalId, std::unique_ptr<std::function<void()>>> actions;
  return actions;
}

inline XtIntervalId after(unsigned long ms, std::function<void()> action) {
  auto held = std::make_unique<std::function<void()>>(std::move(action));
  std::function<void()>* raw = held.get();
  XtIntervalId id = XtAppAddTimeOut(
      XtTestApp::get().app, ms,
      [](XtPointer client, XtIntervalId* fired) {
        auto& actions = pendingActions();
        auto it = actions.find(*fired);
        std::unique_ptr<std::function<void()>> f;
        if (it != actions.end() && it->second.get() == client) {
          f = std::move(it->second);
          actions.erase(it);
        }
        (*static_cast<std::function<void()>*>(client))();
      },
      raw);
  pendingActions()[id] = std::move(held);
  return id;
}

// An answer armed for a window still to show (whenViewable, whenShown):
// it re-arms its timer until the window is there, so it may outlive the case
// that armed it, and must then not run on what that case left behind (its
// strings, its windows). Each holds a flag; an answer that has run, or whose
// case has ended, is disarmed.
struct ArmedAnswer {
  unsigned long serial = 0;
  std::shared_ptr<bool> live;
  bool armed() const { return live && *live; }
};

inline std::map<unsigned long, std::shared_ptr<bool>>& armedAnswers() {
  static std::map<unsigned long, std::shared_ptr<bool>> answers;
  return answers;
}
inline unsigned long& lastAnswerSerial() {
  static unsigned long serial = 0;
  return serial;
}

inline ArmedAnswer armAnswer() {
  ArmedAnswer a{++lastAnswerSerial(), std::make_shared<bool>(true)};
  armedAnswers()[a.serial] = a.live;
  return a;
}
// The answer runs (or gives up) now: it is no longer armed.
inline void answerDone(const ArmedAnswer& a) {
  *a.live = false;
  armedAnswers().erase(a.serial);
}
// Every answer armed from that serial on that has not run never will.
inline void disarmAnswersFrom(unsigned long first) {
  auto& answers = armedAnswers();
  for (auto it = answers.lower_bound(first); it != answers.end(); it = answers.erase(it)) *it->second = false;
}

// Disarms, when it goes, the answers armed while it lived: a case declares
// it after the strings its answers write to, so that none outlives them.
class AnswerScope {
 public:
  AnswerScope() : first_(lastAnswerSerial() + 1) {}
  ~AnswerScope() { disarmAnswersFrom(first_); }
  // Dispatches events until every answer armed meanwhile has run (a wait
  // for its window is a few timers long, which a drain does not wait for).
  bool waitForAnswers(int deadlineMs = waitMs()) {
    return pumpUntil([this] { return armedAnswers().lower_bound(first_) == armedAnswers().end(); },
                     deadlineMs);
  }
  AnswerScope(const AnswerScope&) = delete;
  AnswerScope& operator=(const AnswerScope&) = delete;

 private:
  unsigned long first_;
};

// The actions of the timers still pending do nothing from now on: a timer
// a test set outlives it (a deadline, a step that never came) and must not
// run on what the test left behind when it fires in a later one. (The timers
// stay: their ids may by now name timers of the toolkit's own.)
inline void disarmPendingActions() {
  for (auto& pending : pendingActions()) *pending.second = [] {};
}

// No answer outlives its test: at the end of each, those still armed go, and
// so do the actions of its timers.
class DisarmAnswersAtTestEnd : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    disarmAnswersFrom(0);
    disarmPendingActions();
  }
};
inline const bool kDisarmAnswersAtTestEnd = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new DisarmAnswersAtTestEnd);
  return true;
}();

// Re-arms until the widget's window is viewable, then runs the action.
inline void whenViewable(Widget w, std::function<void()> action, int tries, const ArmedAnswer& armed) {
  after(10, [w, action, tries, armed]() {
    if (!armed.armed()) return;
    XWindowAttributes a;
    bool viewable =
        XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state == IsViewable;
    if (viewable || tries <= 0) {
      answerDone(armed);
      action();
    } else {
      whenViewable(w, action, tries - 1, armed);
    }
  });
}
// Ten milliseconds a try, for as long as any wait.
inline void whenViewable(Widget w, std::function<void()> action, int tries = waitMs() / 10) {
  whenViewable(w, std::move(action), tries, armAnswer());
}

// A stuck modal wait ends: after the deadline the test fails and the widget
// (an ancestor of the waiting dialog) is unmanaged. Cancel with
// XtRemoveTimeOut when the wait ended.
inline XtIntervalId watchdog(Widget ancestor, unsigned long ms = waitMs()) {
  return after(ms, [ancestor]() {
    ADD_FAILURE() << "modal wait did not end";
    XtUnmanageChild(ancestor);
  });
}

inline bool isViewable(Widget w) {
  XWindowAttributes a;
  return XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state == IsViewable;
}

// A top-level window of its own with a Form inside, shown until the object
// goes away.
class TestWindow {
 public:
  explicit TestWindow(int width = 300, int height = 200, const char* name = "testWindow") {
    XtTestApp& t = XtTestApp::get();
    shell = XtVaCreatePopupShell(name, topLevelShellWidgetClass, t.shell, XtNwidth, width, XtNheight, height,
                                 nullptr);
    form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
    XtVaSetValues(form, XmNwidth, width, XmNheight, height, nullptr);
    XtManageChild(form);
    XtPopup(shell, XtGrabNone);
    pumpUntil([this]() { return isViewable(shell); });
  }
  ~TestWindow() {
    XtDestroyWidget(shell);
    drain();
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  Widget shell;
  Widget form;
};

}  // namespace pvtest
