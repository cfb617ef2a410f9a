// The windows show the selection they are given, on the sample project in
// a shown main window: the Markers window each picked marker's own weight
// and local position, the glob-id field the selected marker after Find Id
// and nothing after File > New, and a box of globs in Select Glob mode
// selects their markers, so Auto Id Forward Range and Track Forward to Mark
// carry every boxed marker over the range, checked against the truth.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/TextF.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"
#include "mainwindow-motif/tests/SampleWindow.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/VwTextField.h"
#include "windows/motif/MotifMarkerDialog.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

class SampleSelections : public pvtest::SampleWindow {
 protected:
  void SetUp() override {
    SampleWindow::SetUp();
    if (HasFatalFailure()) return;
    scene = std::make_unique<SampleScene>(settings);
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    expectQuestion();
  }
  void TearDown() override {
    if (mw) {
      stopTracking();
    }
    SampleWindow::TearDown();
  }

  // Marker m's truth on camera c (from 0) in pixels, and a glob's pixel.
  VtPoint2D truthPixel(int frame, int c, int m) const {
    VtPoint2D p;
    scene->projectToPixel(scene->markerPositions(scene->pose(frame))[size_t(m - 1)], c, p.x, p.y);
    return p;
  }
  VtPoint2D pixelOf(const VhRDGlob& g) const {
    VtPoint2D p;
    VtReferenceToImage(g.x, g.y, settings.width, settings.height, 0.0f, p.x, p.y);
    return p;
  }
  // The markers whose blob lies wholly inside camera c's picture.
  std::vector<int> visible(int frame, int c) const {
    const float reach = SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f;
    std::vector<int> out;
    for (int m = 1; m <= scene->markerCount(); ++m) {
      const VtPoint2D p = truthPixel(frame, c, m);
      if (p.x >= reach && p.y >= reach && p.x <= settings.width - reach && p.y <= settings.height - reach)
        out.push_back(m);
    }
    return out;
  }
  // The camera that sees the most markers on every frame, and those markers.
  int bestCamera(std::vector<int>& markers) const {
    int best = 0;
    markers.clear();
    for (int c = 0; c < settings.cameras; ++c) {
      std::vector<int> always = visible(1, c);
      for (int f = 2; f <= settings.frames; ++f) {
        const std::vector<int> seen = visible(f, c);
        always.erase(
            std::remove_if(always.begin(), always.end(),
                           [&](int m) { return std::find(seen.begin(), seen.end(), m) == seen.end(); }),
            always.end());
      }
      if (always.size() > markers.size()) {
        markers = always;
        best = c;
      }
    }
    return best;
  }
  // Marker m's glob on the frame of camera c: its distance from the truth,
  // a large value without one.
  float error(int frame, int c, int m) {
    const int g = mw->_globIndexWithId(m, frame, c + 1, set);
    if (g < 0) return 1e9f;
    const VtPoint2D p = pixelOf(set->rawData.data->frame(frame)->cameras[c]->globs[g]);
    const VtPoint2D t = truthPixel(frame, c, m);
    return std::hypot(p.x - t.x, p.y - t.y);
  }
  int identifiedOn(int frame, int c) {
    const VhGIDFrameCam* record = mw->_globIdRecord(frame, c + 1, set);
    if (!record) return 0;
    return int(std::count_if(record->ids.begin(), record->ids.end(), [](short id) { return id != 0; }));
  }

  void goTo(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  void onCamera(int c) {
    mw->_setCurrentCamera(c);
    pvtest::drain();
  }
  void setMarks(int first, int last) {
    XmTextFieldSetString(mw->firstMarkText, const_cast<char*>(std::to_string(first).c_str()));
    XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(std::to_string(last).c_str()));
    mw->_markTimesFromFrames(first, last);
  }
  // Generate Raw Data over frames 1 to last, then Id From Motion on frame 1
  // of camera c.
  void findAndIdentify(int last, int c) {
    setMarks(1, last);
    mw->generateRawData();
    pvtest::drain();
    goTo(1);
    onCamera(c);
    mw->idFromMotion();
    pvtest::drain();
  }
  // A click on the glob of the marker in Select Glob mode.
  void clickGlobOf(int marker) {
    const int g = mw->_globWithId(marker);
    ASSERT_GE(g, 0) << "marker " << marker;
    const VhRDGlob& glob =
        mw->_rawDataCameraAt(mw->_currentFrameId(), set->currentCamera + 1, set)->globs[g];
    mw->selectGlobNear(VtPoint2D(glob.x, glob.y), false);
    pvtest::drain();
  }
  // A box dragged over the whole picture and released in Select Glob mode.
  void boxOverEveryGlob() {
    ASSERT_EQ(mw->mouseMode, MainWindow::Impl::kSelectGlob);
    const float whole[4] = {-1.0f, -1.0f, 513.0f, 441.0f};
    std::copy(whole, whole + 4, mw->selectionBox);
    mw->selectionBoxShown = true;
    mw->viewButtonReleased(1, 0, 10, 10);
    pvtest::drain();
  }
  std::vector<int> selectedMarkers() {
    const VtDArray<int> ids = mw->_selectedMarkers();
    std::vector<int> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string globIdText() {
    char* s = XmTextFieldGetString(mw->globIdField);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
  }
  bool globIdEditable() {
    Boolean editable = False;
    XtVaGetValues(mw->globIdField, XmNeditable, &editable, nullptr);
    return editable;
  }
  // Runs a job to its end and returns what it wrote to the standard error.
  std::string runJob(const std::function<void()>& start) {
    testing::internal::CaptureStderr();
    start();
    pvtest::pumpUntil(
        [this] { return mw->trackStep == 0 && mw->autoIdStep == 0 && !mw->idleWorkInstalled; }, pvtest::waitMs() * 2);
    pvtest::drain();
    return testing::internal::GetCapturedStderr();
  }

  std::unique_ptr<SampleScene> scene;
  CameraSet* set = nullptr;
};

double number(Widget field) {
  char* s = XmTextFieldGetString(field);
  const double v = s && *s ? std::atof(s) : NAN;
  XtFree(s);
  return v;
}

TEST_F(SampleSelections, EachPickedMarkerShowsItsOwnWeightAndLocalPosition) {
  mw->showMarkerWindow();
  MotifMarkerDialog::LocalData& data = *mw->markerDialog.localData();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(mw->markerDialog.shell()); }));
  auto pick = [&](int id) {
    data.list.selectKeys(VtDArray<void*>{reinterpret_cast<void*>(intptr_t(id))}, true);
    pvtest::drain();
  };
  auto expectDetails = [&](int id, double weight) {
    EXPECT_NEAR(number(data.weightField.textField), weight, 0.005) << "marker " << id;
    const VtPoint& local = scene->markerLocal(id - 1);
    EXPECT_NEAR(number(data.localFields.xText), local.x, 0.0005) << "marker " << id;
    EXPECT_NEAR(number(data.localFields.yText), local.y, 0.0005) << "marker " << id;
    EXPECT_NEAR(number(data.localFields.zText), local.z, 0.0005) << "marker " << id;
  };
  for (int id = 1; id <= scene->markerCount(); ++id) {
    pick(id);
    expectDetails(id, 1.0);
    EXPECT_EQ(globIdText(), std::to_string(id));  // the main window follows the pick
  }
  pvtest::saveShot(mw->markerDialog, "sample_markers_window");

  // A weight typed for marker 5 stays marker 5's: marker 7 then shows its
  // own, and an Enter there gives marker 7 its own weight again.
  pick(5);
  VwSetTextFieldString(data.weightField.textField, "2");
  XtCallCallbacks(data.weightField.textField, XmNactivateCallback, nullptr);
  pvtest::drain();
  expectDetails(5, 2.0);
  pick(7);
  expectDetails(7, 1.0);
  XtCallCallbacks(data.weightField.textField, XmNactivateCallback, nullptr);
  pvtest::drain();
  EXPECT_NEAR(mw->_markerWeight(7).value(), 1.0, 1e-6);
  EXPECT_NEAR(mw->_markerWeight(5).value(), 2.0, 1e-6);

  // Two picked: no single marker's values to show or apply.
  data.list.selectKeys(
      VtDArray<void*>{reinterpret_cast<void*>(intptr_t(5)), reinterpret_cast<void*>(intptr_t(7))}, true);
  pvtest::drain();
  EXPECT_EQ(pvtest::text(data.weightField.textField), "");
  EXPECT_EQ(pvtest::text(data.localFields.xText), "");
}

TEST_F(SampleSelections, GlobIdFieldShowsTheFoundMarkerAndIsEmptyAfterNew) {
  findAndIdentify(1, 0);
  const std::vector<int> seen = visible(1, 0);
  ASSERT_GE(seen.size(), 2u);
  const int first = seen.front(), found = seen.back();
  clickGlobOf(first);
  EXPECT_EQ(globIdText(), std::to_string(first));

  mw->findId();
  EXPECT_EQ(mw->findIdDialog.value(), first);
  mw->findIdDialog.setValue(found);
  mw->findIdDialog.pressButton(VwDialogOk);
  pvtest::drain();
  EXPECT_EQ(selectedMarkers(), std::vector<int>{found});
  EXPECT_EQ(globIdText(), std::to_string(found));
  ASSERT_EQ(mw->selectedGlobs.count(), 1);
  EXPECT_EQ(mw->selectedGlobs[0], mw->_globWithId(found));
  EXPECT_TRUE(globIdEditable());

  // A marker this camera does not see: its id, with no glob to edit.
  std::vector<int> unseen;
  for (int m = 1; m <= scene->markerCount(); ++m)
    if (std::find(seen.begin(), seen.end(), m) == seen.end()) unseen.push_back(m);
  if (!unseen.empty()) {
    mw->findId();
    mw->findIdDialog.setValue(unseen.front());
    mw->findIdDialog.pressButton(VwDialogOk);
    pvtest::drain();
    EXPECT_EQ(globIdText(), std::to_string(unseen.front()));
    EXPECT_EQ(mw->selectedGlobs.count(), 0);
    EXPECT_FALSE(globIdEditable());
  }

  clickGlobOf(first);
  ASSERT_EQ(globIdText(), std::to_string(first));
  clearProject();
  EXPECT_EQ(globIdText(), "");
  EXPECT_FALSE(globIdEditable());
  EXPECT_TRUE(selectedMarkers().empty());
}

// A range job after a click on one glob and a box over all of them.
struct RangeJob {
  const char* name;
  bool rawDataOnEveryFrame;  // tracking finds the globs itself
  void (MotifMainWindow::Impl::*command)();
};

void PrintTo(const RangeJob& job, std::ostream* out) { *out << job.name; }

const RangeJob kRangeJobs[] = {
    {"Auto Id Forward Range", true, &MotifMainWindow::Impl::autoIdForwardRange},
    {"Track Forward to Mark", false, &MotifMainWindow::Impl::trackForwardToMark},
};

class BoxedGlobs : public SampleSelections, public testing::WithParamInterface<RangeJob> {
 protected:
  // Raw data and ids on frame 1 of the camera that sees the most markers
  // throughout; a click on one glob, then the box over all.
  void boxed() {
    camera = bestCamera(markers);
    // A box over every one of the sample's markers.
    ASSERT_EQ(int(markers.size()), scene->markerCount()) << "no camera sees every marker throughout";
    findAndIdentify(GetParam().rawDataOnEveryFrame ? settings.frames : 1, camera);
    setMarks(1, settings.frames);
    for (int m : markers) ASSERT_LT(error(1, camera, m), 0.5f) << "marker " << m;
    clickGlobOf(markers.front());
    EXPECT_EQ(selectedMarkers(), std::vector<int>{markers.front()});
  }
  std::string run() {
    // Through std::invoke: in (mw->*command)() on a data member, GCC's vptr
    // check (ASan builds) calls on a pointer it never loaded.
    return runJob([this] { std::invoke(GetParam().command, mw); });
  }
  void expectCarried(const std::vector<int>& carried, const std::string& log) {
    EXPECT_EQ(set->currentFrame, settings.frames) << GetParam().name << "\n" << log;
    for (int f = 2; f <= settings.frames; ++f) {
      for (int m : carried)
        EXPECT_LT(error(f, camera, m), 0.5f) << "frame " << f << " marker " << m << "\n" << log;
      EXPECT_EQ(identifiedOn(f, camera), int(carried.size())) << "frame " << f;
    }
  }

  int camera = 0;
  std::vector<int> markers;
};

TEST_P(BoxedGlobs, EveryBoxedMarkerIsCarriedOverTheRange) {
  boxed();
  if (HasFatalFailure()) return;
  boxOverEveryGlob();
  EXPECT_EQ(mw->selectedGlobs.count(), int(markers.size()));
  EXPECT_EQ(selectedMarkers(), markers);
  const std::string log = run();
  EXPECT_EQ(log.find("not identified"), std::string::npos) << log;
  EXPECT_EQ(log.find("has no tracking template"), std::string::npos) << log;
  expectCarried(markers, log);
}

TEST_P(BoxedGlobs, ABoxedGlobWithoutAnIdIsNamedOnceAndLeftBehind) {
  boxed();
  if (HasFatalFailure()) return;
  const int dropped = markers[1];
  const int glob = mw->_globWithId(dropped);
  mw->_unidGlobs(VtDArray<int>{glob});
  const VtPoint2D at =
      pixelOf(mw->_rawDataCameraAt(1, camera + 1, set)->globs[glob]);  // the picture's own pixels
  boxOverEveryGlob();
  EXPECT_EQ(mw->selectedGlobs.count(), int(markers.size()));
  std::vector<int> rest = markers;
  rest.erase(std::find(rest.begin(), rest.end(), dropped));
  EXPECT_EQ(selectedMarkers(), rest);

  const std::string log = run();
  const std::string said = "The selected glob at " + std::to_string(std::lround(at.x)) + ", " +
                           std::to_string(std::lround(at.y)) +
                           " is not identified: the job does not carry it.\n";
  const size_t where = log.find(said);
  EXPECT_NE(where, std::string::npos) << log;
  EXPECT_EQ(log.find(said, where == std::string::npos ? 0 : where + 1), std::string::npos) << "said twice\n"
                                                                                           << log;
  expectCarried(rest, log);
}

INSTANTIATE_TEST_SUITE_P(RangeJobs, BoxedGlobs, testing::ValuesIn(kRangeJobs),
                         [](const testing::TestParamInfo<RangeJob>& info) {
                           std::string name = info.param.name;
                           name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                           return name;
                         });

}  // namespace
