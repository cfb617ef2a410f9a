#pragma once
// One private X display with a realized shell and a Form, for the
// benchmarks of the widget kit.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Form.h>
#include <benchmark/benchmark.h>

#include "testsupport/XvfbDisplay.h"

namespace pvbench {

struct BenchDisplay {
  BenchDisplay() {
    if (!xvfb.ok()) return;
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 1;
    static char name[] = "pvbench";
    static char* argv[] = {name, nullptr};
    Display* dpy = XtOpenDisplay(app, xvfb.name().c_str(), "pvbench", "PvBench", nullptr, 0, &argc, argv);
    if (!dpy) return;
    shell = XtVaAppCreateShell("pvbench", "PvBench", applicationShellWidgetClass, dpy, XtNwidth, 300,
                               XtNheight, 200, nullptr);
    form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
    XtManageChild(form);
    XtRealizeWidget(shell);
  }
  // Room for a main window of 1920 x 1080.
  pvtest::XvfbDisplay xvfb{"1920x1200x24"};
  XtAppContext app = nullptr;
  Widget shell = nullptr;
  Widget form = nullptr;
};

inline BenchDisplay& benchDisplay() {
  static BenchDisplay* d = new BenchDisplay;
  return *d;
}

// False, with the benchmark marked skipped, where no display could be opened.
inline bool haveDisplay(benchmark::State& state) {
  if (benchDisplay().form) return true;
  state.SkipWithError("no display");
  return false;
}

}  // namespace pvbench
