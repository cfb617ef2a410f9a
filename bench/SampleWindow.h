#pragma once
// A main window over a sample project written to a fresh folder, with
// globs on the truth projections of every frame identified, for the
// benchmarks of the analysis and the optimisations.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/tests/TruthGlobs.h"
#include "bench/BenchDisplay.h"
#include "bench/RemoveAtExit.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvbench {

// A main window of w x h popped up on the bench display, its views' GL
// set up; the shell, or null without a display.
inline Widget popUpMainWindow(MotifMainWindow& window, int w, int h) {
  BenchDisplay& d = benchDisplay();
  if (!d.shell) return nullptr;
  Widget shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, d.shell, XtNwidth, w, XtNheight,
                                      h, nullptr);
  window.buildWidgets(shell);
  window.manage();
  XtPopup(shell, XtGrabNone);
  XSync(XtDisplay(d.shell), False);
  for (int i = 0; i < 100000 && !window.motifImpl()->glView.normal.glInitialised; ++i)
    XtAppProcessEvent(d.app, XtIMAll);
  return shell;
}

struct SampleWindow {
  pvtest::TempDir dir;
  SampleScene scene;
  Widget shell = nullptr;
  MotifMainWindow window;
  bool ok = false;
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }

  explicit SampleWindow(const SampleSettings& settings) : scene(settings) {
    BenchDisplay& d = benchDisplay();
    if (!d.shell || !writeSampleProject(VtStr(dir.path().c_str()), settings)) return;
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, d.shell, XtNwidth, 400, XtNheight,
                                 300, nullptr);
    window.buildWidgets(shell);
    if (!window.openProject(VtStr(dir.file(kSampleProjectFile).c_str())) || !mw()->cameraSets.master) return;
    VtGlobalExceptionHandler().clear();
    truthGlobs();
    ok = mw()->analyzeManager.sysVarCount() > 0;
  }
  // For a window made once for the run and never deleted, as the
  // benchmarks' function-static ones are (their widgets cannot go after the
  // display): its project folder, tens of megabytes, goes when the run ends.
  void removeFolderAtExit() const { removeAtExit(dir.path()); }
  int frames() const { return scene.settings().frames; }
  void truthGlobs() { truthGlobs(1, frames()); }
  // Globs on the truth projections of these frames, identified.
  void truthGlobs(int first, int last) { pvtest::placeTruthGlobs(*mw(), scene, first, last); }
  // The motion holds the true pose of every frame.
  void truthMotion() {
    VaMotion& m = *mw()->motion.data;
    const int n = mw()->analyzeManager.sysVarCount();
    while (m.frameCount() > 0) m.deleteFrame(m.frameAt(0)->id, false);
    m.setNumSysVars(n);
    for (int f = 1; f <= frames(); ++f) {
      const std::vector<float> pose = scene.pose(f);
      VaFrame frame(f, n);
      for (int k = 0; k < n; ++k) frame.values[k] = pose[size_t(k)];
      m.insertFrame(frame);
    }
    mw()->_setSceneMotion(mw()->modelAnims, &m);
  }
};

}  // namespace pvbench
