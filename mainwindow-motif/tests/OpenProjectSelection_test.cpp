// A project that replaces the open one starts from a clean selection: with
// marker 8 of the sample selected, its glob picked and another mouse mode
// chosen, opening a saved copy of the sample, or File > New, leaves no glob
// or marker selected, the Glob Id field empty, nothing highlighted in the
// Markers window and the mouse mode at Select Glob.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/List.h>
#include <Xm/TextF.h>

#include <functional>
#include <ostream>
#include <string>

#include "mainwindow-motif/tests/SampleWindow.h"
#include "windows/motif/MotifMarkerDialog.h"

namespace {

constexpr int kMarker = 8;

class OpenProjectSelection;

// One way of replacing the open project.
struct Replacement {
  const char* name;
  void (OpenProjectSelection::*replace)(const std::string& copy);
  bool camerasAfter;  // whether the new project has a camera set
};

void PrintTo(const Replacement& r, std::ostream* out) { *out << r.name; }

class OpenProjectSelection : public pvtest::SampleWindow, public testing::WithParamInterface<Replacement> {
 public:
  // File > Open Project... on the copy; File > New, agreed to.
  void openCopy(const std::string& copy) {
    answer(copy);
    mw->openProjectCommand();
  }
  void clearToNew(const std::string&) { clearProject(); }

 protected:
  void SetUp() override {
    SampleWindow::SetUp();
    if (HasFatalFailure()) return;
    expectQuestion();
  }

  std::string globIdText() {
    char* s = XmTextFieldGetString(mw->globIdField);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
  }
  MotifMarkerDialog::LocalData& markers() { return *mw->markerDialog.localData(); }
  // What the Markers window's list shows highlighted.
  int highlightedMarkers() {
    int count = -1;
    XtVaGetValues(markers().list.widget(), XmNselectedItemCount, &count, nullptr);
    return count;
  }
  std::string mouseModeShown() {
    Widget shown = nullptr;
    XtVaGetValues(mw->mouseModeOptionMenu, XmNmenuHistory, &shown, nullptr);
    return shown ? XtName(shown) : "";
  }
  std::string selectGlobButton() {
    for (const MotifMainWindow::Impl::MouseModeButton& b : mw->mouseModeButtons)
      if (b.mode == MainWindow::Impl::kSelectGlob) return XtName(b.button);
    return "";
  }
};

TEST_P(OpenProjectSelection, StartsFromACleanSelection) {
  // Globs found and identified on frame 1, marker 8 picked in the Markers
  // window: its glob is selected and its id shown.
  CameraSet* set = mw->cameraSets.current;
  ASSERT_TRUE(set);
  XmTextFieldSetString(mw->firstMarkText, const_cast<char*>("1"));
  XmTextFieldSetString(mw->lastMarkText, const_cast<char*>("1"));
  mw->_markTimesFromFrames(1, 1);
  mw->generateRawData();
  pvtest::drain();
  mw->idFromMotion();
  pvtest::drain();
  mw->showMarkerWindow();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(mw->markerDialog.shell()); }));
  markers().list.selectKeys(VtDArray<void*>{reinterpret_cast<void*>(intptr_t(kMarker))}, true);
  pvtest::drain();
  ASSERT_EQ(mw->_selectedMarkers().count(), 1);
  ASSERT_EQ(mw->_selectedMarkers()[0], kMarker);
  ASSERT_EQ(globIdText(), std::to_string(kMarker));
  ASSERT_EQ(mw->selectedGlobs.count(), 1);
  ASSERT_EQ(mw->_globIdOf(mw->selectedGlobs[0]), kMarker);
  ASSERT_EQ(highlightedMarkers(), 1);
  {
    Transaction t;
    mw->_setMouseMode(MainWindow::Impl::kSelectMarker, t);
  }
  mw->updateMouseModeMenu();
  ASSERT_NE(mouseModeShown(), selectGlobButton());
  // Saved with the Markers window open, which the copy opens again.
  const std::string copy = dir.file("copy.pvp");
  ASSERT_TRUE(mw->saveProjectAs(VtStr(copy.c_str())));

  std::invoke(GetParam().replace, this, copy);
  pvtest::drain();
  ASSERT_EQ(mw->cameraSets.sets.count() > 0, GetParam().camerasAfter);

  EXPECT_EQ(mw->selectedGlobs.count(), 0);
  EXPECT_EQ(mw->_selectedMarkers().count(), 0);
  EXPECT_EQ(globIdText(), "");
  Boolean editable = True;
  XtVaGetValues(mw->globIdField, XmNeditable, &editable, nullptr);
  EXPECT_FALSE(editable);
  EXPECT_EQ(markers().list.selectedItemCount(), 0);
  EXPECT_EQ(highlightedMarkers(), 0);
  EXPECT_EQ(mw->mouseMode, MainWindow::Impl::kSelectGlob);
  EXPECT_EQ(mouseModeShown(), selectGlobButton());

  XSync(XtDisplay(shell), False);
  pvtest::saveScreenshot(XtDisplay(shell), DefaultRootWindow(XtDisplay(shell)),
                         (std::string("replaced-project-selection-") + GetParam().name).c_str());
}

const Replacement kReplacements[] = {
    {"open", &OpenProjectSelection::openCopy, true},
    {"new", &OpenProjectSelection::clearToNew, false},
};

INSTANTIATE_TEST_SUITE_P(Replacements, OpenProjectSelection, testing::ValuesIn(kReplacements),
                         [](const testing::TestParamInfo<Replacement>& info) { return info.param.name; });

}  // namespace
