// Picking in the 2-D view: the display-free choices as tables, then what a
// release, a box, a digitize key and the Marker menu do in a main window on
// a test display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "mainwindow/Picking.h"

#include <X11/keysym.h>
#include <Xm/MessageB.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"
#include "mainwindow/MotifMainWindow.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

VhRDCamera* cameraWith(std::initializer_list<VtPoint2D> points) {
  auto* c = new VhRDCamera(1);
  for (const VtPoint2D& p : points) c->globs.append(VhRDGlob{5, p.x, p.y});
  return c;
}

std::string joined(const VtDArray<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

TEST(PickingChoices, BoxNearestAndCombination) {
  std::unique_ptr<VhRDCamera> c(cameraWith({{10, 10}, {20, 20}, {30, 30}, {20, 40}}));
  // Corners in any order, bounds included.
  const float boxes[4][4] = {{10, 10, 20, 20}, {20, 20, 10, 10}, {10, 20, 20, 10}, {20, 10, 10, 20}};
  for (const auto& b : boxes) EXPECT_EQ(joined(globsInBox(c.get(), b)), "0 1 ") << b[0] << "," << b[1];
  const float none[4] = {40, 40, 50, 50};
  EXPECT_EQ(joined(globsInBox(c.get(), none)), "");
  EXPECT_EQ(joined(globsInBox(nullptr, boxes[0])), "");

  // Equal distances: the first wins.
  EXPECT_EQ(nearestGlob(c.get(), 15, 15), 0);
  EXPECT_EQ(nearestGlob(c.get(), 21, 39), 3);
  std::unique_ptr<VhRDCamera> empty(cameraWith({}));
  EXPECT_EQ(nearestGlob(empty.get(), 1, 1), -1);
  const VtDArray<VtPoint2D> projected{VtPoint2D(0, 0), VtPoint2D(2, 0), VtPoint2D(5, 5)};
  const VtDArray<int> ids{7, 3, 9};
  EXPECT_EQ(nearestCandidate(projected, ids, 1, 0), 7);
  EXPECT_EQ(nearestCandidate(projected, ids, 1.5f, 0), 3);
  EXPECT_EQ(nearestCandidate(VtDArray<VtPoint2D>(), VtDArray<int>(), 1, 0), 0);

  struct Case {
    int mode;
    const char* want;
  } cases[] = {{kSelectReplace, "2 5 "}, {kSelectAdd, "1 2 3 5 "}, {kSelectSubtract, "1 3 "}};
  for (const Case& k : cases) {
    VtDArray<int> selection{1, 2, 3};
    combineSelection(selection, VtDArray<int>{2, 5}, k.mode);
    EXPECT_EQ(joined(selection), k.want) << k.mode;
  }
  EXPECT_EQ(selectionModeOf(0), kSelectReplace);
  EXPECT_EQ(selectionModeOf(1), kSelectAdd);
  EXPECT_EQ(selectionModeOf(4), kSelectSubtract);
}

Ray ray(int camera, VtPoint from, VtPoint through) {
  Ray r;
  r.camera = camera;
  r.pos = from;
  r.dir = through - from;
  return r;
}

TEST(PickingChoices, RayErrors) {
  const VtPoint p(1, 2, 3);
  // Three rays through one point: no error, a largest ratio of 0.
  RayStats stats;
  VtDArray<Ray> meeting{ray(1, VtPoint(11, 2, 3), p), ray(2, VtPoint(1, -8, 3), p),
                        ray(3, VtPoint(1, 2, 13), p)};
  EXPECT_NEAR(markerRayError(meeting, 4, stats), 0.0, 1e-9);
  EXPECT_NEAR(stats.ratio, 0.0f, 1e-9f);
  EXPECT_EQ(stats.marker, 4);

  // One ray has no point: nothing counts, nothing is named (and no NaN).
  RayStats lone;
  EXPECT_EQ(markerRayError(VtDArray<Ray>{meeting[0]}, 5, lone), 0.0);
  EXPECT_EQ(lone.ratio, -1.0f);
  EXPECT_EQ(lone.marker, 0);

  // Parallel rays have no closest point either.
  RayStats parallel;
  VtDArray<Ray> twin{ray(1, VtPoint(0, 0, 0), VtPoint(1, 0, 0)), ray(2, VtPoint(0, 1, 0), VtPoint(1, 1, 0))};
  const double e = markerRayError(twin, 6, parallel);
  EXPECT_TRUE(std::isfinite(e));

  // A ray turned off the point: the largest ratio names its camera, and a
  // larger earlier ratio is kept.
  VtDArray<Ray> off = meeting;
  off[1] = ray(2, VtPoint(1, -8, 3), VtPoint(1.5f, 2, 3));
  RayStats named;
  EXPECT_GT(markerRayError(off, 8, named), 0.0);
  EXPECT_EQ(named.camera, 2);
  EXPECT_EQ(named.marker, 8);
  RayStats larger;
  larger.ratio = 10;
  larger.marker = 1;
  markerRayError(off, 8, larger);
  EXPECT_EQ(larger.marker, 1);
}

// A frame's rays grouped by marker: ids in any order across cameras, ids
// without rays or with one glob, and a second frame after clearing, each
// giving what the markers' own ray lists give.
TEST(PickingChoices, MarkerRaysGroupByIdInOrder) {
  const VtPoint p(1, 2, 3), q(-4, 0, 7);
  struct Glob {
    int id;
    bool withRay;
    Ray ray;
  };
  const std::vector<Glob> first = {
      {9, true, ray(1, VtPoint(11, 2, 3), p)},
      {4, true, ray(1, VtPoint(0, 9, 7), q)},
      {7, false, Ray()},
      {4, true, ray(2, VtPoint(-4, -5, 9), VtPoint(-4, 0.5f, 7))},
      {9, true, ray(2, VtPoint(1, -8, 3), VtPoint(1.5f, 2, 3))},
      {7, true, ray(2, VtPoint(3, 3, 3), p)},
      {5, true, ray(3, VtPoint(2, 2, 2), q)},
      {9, true, ray(3, VtPoint(1, 2, 13), p)},
  };
  const std::vector<Glob> second = {{4, true, ray(1, VtPoint(0, 9, 7), q)},
                                    {4, true, ray(2, VtPoint(-4, -5, 9), q)}};
  auto expected = [](const std::vector<Glob>& globs, RayStats& stats) {
    std::map<int, VtDArray<Ray>> byId;
    std::map<int, int> counts;
    for (const Glob& g : globs) {
      ++counts[g.id];
      if (g.withRay) byId[g.id].append(g.ray);
    }
    double e = 0;
    for (auto& [id, list] : byId)
      if (counts[id] > 1) e += markerRayError(list, id, stats);
    return e;
  };
  MarkerRays rays;
  for (const std::vector<Glob>* frame : {&first, &second}) {
    rays.clear();
    for (const Glob& g : *frame) {
      if (g.withRay)
        rays.addRay(g.id, g.ray);
      else
        rays.addGlob(g.id);
    }
    RayStats got, want;
    EXPECT_EQ(rays.error(got), expected(*frame, want));
    EXPECT_EQ(got.ratio, want.ratio);
    EXPECT_EQ(got.camera, want.camera);
    EXPECT_EQ(got.marker, want.marker);
  }
}

// Rays cast camera by camera and worked out several markers side by side
// give, bit for bit, what each marker's own rays give: through a distorting
// lens, with a placement shift, over more markers than are worked out at a
// time, with markers of one ray, one glob, a camera without rays, repeated
// and unidentified ids, and rays that meet exactly.
TEST(PickingChoices, CastRaysMatchEachMarkersOwnRays) {
  SampleSettings settings;
  settings.cameras = 3;
  const SampleScene scene(settings);
  VhCalibrationData data;
  scene.calibration().toCalibrationData(data);
  for (int c = 0; c < 3; ++c) {
    VtLensDistortion lens;
    lens.k1 = 0.05f + 0.01f * float(c);
    lens.k2 = -0.01f;
    lens.k3 = 0.002f;
    lens.p1 = 0.001f;
    lens.p2 = -0.002f;
    lens.cx = 250.0f + float(c);
    lens.cy = 260.0f;
    lens.fx = 300.0f;
    lens.fy = 320.0f;
    data.extraParameters(c).setLens(lens);
  }
  const VhCalibration calibration(data);
  GlobShift shift;
  shift.width = 320;
  shift.height = 240;
  shift.dx = 3.5f;
  shift.dy = -2.0f;

  // Frames in a row on the same storage: one camera seeing a marker twice
  // (worked out ray by ray), then cameras seeing each marker once (worked
  // out camera row by camera row), with a camera without rays, and with a
  // camera missing a marker between two that see it.
  struct Frame {
    int markers;
    bool twice;       // marker 9 twice in camera 2
    bool thirdRays;   // camera 3 gives rays
    int missed;       // a marker camera 2 misses, 0 for none
  };
  const Frame frames[] = {{21, true, true, 0}, {5, false, false, 0}, {21, false, true, 11}, {3, false, true, 2}};
  MarkerRays rays;
  for (int frame = 0; frame < int(std::size(frames)); ++frame) {
    const Frame& f = frames[frame];
    const int markers = f.markers;
    std::vector<std::vector<VhRDGlob>> globs(3);
    std::vector<std::vector<short>> ids(3);
    for (int m = 1; m <= markers; ++m) {
      const VtPoint p(float(m % 5) * 3 - 6, float(m / 5) * 2 - 4, 30 + float(m % 3));
      for (int c = 0; c < 3; ++c) {
        if (m == 7 && c > 0) continue;  // one camera only
        if (m == f.missed && c == 1) continue;
        float x = 0, y = 0;
        calibration.projectPoint(p, c, x, y);
        // Off the true point by camera and marker, except marker 4.
        if (m != 4) x += 0.02f * float((m * 3 + c + frame) % 7) - 0.06f;
        globs[size_t(c)].push_back(VhRDGlob{6, x, y});
        ids[size_t(c)].push_back(short(m));
        if (f.twice && m == 9 && c == 1) {
          globs[size_t(c)].push_back(VhRDGlob{6, x + 1.5f, y});
          ids[size_t(c)].push_back(short(m));
        }
      }
    }
    for (short unknown : {0, -1}) {
      globs[0].push_back(VhRDGlob{6, 100, 100});
      ids[0].push_back(unknown);
    }
    rays.clear();
    std::map<int, VtDArray<Ray>> byId;
    std::map<int, int> globCounts;
    for (int c = 0; c < 3; ++c) {
      const bool withRays = c < 2 || f.thirdRays;
      const VhImageRayCaster caster = calibration.rayCaster(c);
      const GlobShift* moved = c == 2 ? &shift : nullptr;
      rays.addCamera(c + 1, withRays ? &caster : nullptr, globs[size_t(c)].data(), ids[size_t(c)].data(),
                     int(globs[size_t(c)].size()), moved);
      for (size_t g = 0; g < globs[size_t(c)].size(); ++g) {
        const int id = ids[size_t(c)][g];
        if (id <= 0) continue;
        ++globCounts[id];
        if (!withRays) continue;
        float x = globs[size_t(c)][g].x, y = globs[size_t(c)][g].y;
        if (moved) moved->apply(x, y);
        Ray r;
        r.camera = c + 1;
        calibration.imagePointRay(r.pos, r.dir, c, x, y);
        byId[id].append(r);
      }
    }
    RayStats want, got;
    double expected = 0;
    for (auto& [id, list] : byId)
      if (globCounts[id] >= 2) expected += markerRayError(list, id, want);
    EXPECT_GT(expected, 0.0) << frame;
    EXPECT_EQ(rays.error(got), expected) << frame;
    EXPECT_EQ(got.ratio, want.ratio) << frame;
    EXPECT_EQ(got.camera, want.camera) << frame;
    EXPECT_EQ(got.marker, want.marker) << frame;
  }
}

// A shown main window whose current set has four globs on frame 1 of its
// camera 1; glob 1 carries marker 3.
class Picking : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, pvtest::XtTestApp::get().shell,
                                 XtNwidth, 700, XtNheight, 600, nullptr);
    window.buildWidgets(shell);
    window.manage();
    XtPopup(shell, XtGrabNone);
    pvtest::pumpUntil([this] { return pvtest::isViewable(shell); });
    set = mw()->_createCameraSet(kCameraSetRawData, "raw");
    set->setImage(new uint32_t[64 * 48](), 64, 48, true);
    VhRDFrame frame;
    frame.number = 1;
    frame.cameras.append(cameraWith({{100, 100}, {200, 200}, {300, 300}, {400, 100}}));
    set->rawData.data->addFrame(frame);
    set->globIds.data->resizeToRawData(*set->rawData.data);
    set->currentFrame = 1;
    set->currentCamera = 0;
    mw()->cameraSets.current = set;
    mw()->_setGlobId(1, 3, set, 0, 1);
    pvtest::drain();
  }
  void TearDown() override {
    mw()->cameraSets.current = nullptr;
    for (CameraSet* s : mw()->cameraSets.sets) delete s;
    mw()->cameraSets.sets.clear();
    XtDestroyWidget(shell);
    pvtest::drain();
    VtGlobalExceptionHandler().clear();
  }
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }
  // The view pixel over a reference point.
  void viewPixelOf(float rx, float ry, int& a, int& b) {
    // Searched, so that the test does not restate the mapping: coarsely,
    // then pixel by pixel around the best.
    int vw = 0, vh = 0;
    mw()->_viewSize(vw, vh);
    float best = 1e30f;
    for (int y = 0; y < vh; y += 8)
      for (int x = 0; x < vw; x += 8) {
        const VtPoint2D r = mw()->_viewPixelToReference(x, y);
        const float d = (r.x - rx) * (r.x - rx) + (r.y - ry) * (r.y - ry);
        if (d < best) {
          best = d;
          a = x;
          b = y;
        }
      }
    const int ca = a, cb = b;
    for (int y = cb - 8; y <= cb + 8; ++y)
      for (int x = ca - 8; x <= ca + 8; ++x) {
        const VtPoint2D r = mw()->_viewPixelToReference(x, y);
        const float d = (r.x - rx) * (r.x - rx) + (r.y - ry) * (r.y - ry);
        if (d < best) {
          best = d;
          a = x;
          b = y;
        }
      }
  }
  void release(int button, unsigned state, float rx, float ry) {
    int a = 0, b = 0;
    viewPixelOf(rx, ry, a, b);
    mw()->viewButtonReleased(button, state, a, b);
  }
  int globCount() { return mw()->_rawDataCameraAt(1, 1, set)->globs.count(); }

  Widget shell = nullptr;
  MotifMainWindow window;
  CameraSet* set = nullptr;
};

TEST_F(Picking, ReleasesByButtonModifierAndMode) {
  MotifMainWindow::Impl::ViewPixel p;
  mw()->pressPosition = p;
  // Alt: only the press is forgotten.
  release(1, 8, 200, 200);
  EXPECT_TRUE(mw()->pressPosition.isNull());
  EXPECT_EQ(mw()->selectedGlobs.count(), 0);
  // Buttons 2 and 3 do nothing.
  release(2, 0, 200, 200);
  release(3, 0, 200, 200);
  EXPECT_EQ(mw()->selectedGlobs.count(), 0);

  // Select Glob: the nearest glob and its marker.
  release(1, 0, 190, 210);
  ASSERT_EQ(mw()->selectedGlobs.count(), 1);
  EXPECT_EQ(mw()->selectedGlobs[0], 1);
  EXPECT_EQ(joined(mw()->_selectedMarkers()), "3 ");

  // Shift in Select Marker picks the nearest glob with add: with marker 3
  // selected it is identified as 3, and the raw path is stale.
  mw()->mouseMode = MainWindow::Impl::kSelectMarker;
  mw()->rawPathValid = true;
  release(1, 1, 310, 290);
  EXPECT_EQ(mw()->selectedGlobs[0], 2);
  EXPECT_EQ(mw()->_globIdOf(2), 3);
  EXPECT_EQ(mw()->_globIdOf(1), 0);  // the id moved
  EXPECT_FALSE(mw()->rawPathValid);
  EXPECT_TRUE(mw()->_hasTemplate(3, set)) << "made at its new glob";
  // With several markers selected an add changes nothing.
  mw()->_setSelectedMarkers(VtDArray<int>{3, 4});
  mw()->_clickGlob(0, true);
  EXPECT_EQ(mw()->selectedGlobs[0], 2);
  EXPECT_EQ(mw()->_globIdOf(0), 0);

  // Control digitizes: a new glob at the pointer, given the one selected
  // marker's id; in Digitize mode without Control too.
  mw()->_selectGlob(-1);
  mw()->_setSelectedMarkers(VtDArray<int>{5});
  release(1, 4, 250, 50);
  ASSERT_EQ(globCount(), 5);
  EXPECT_EQ(mw()->selectedGlobs[0], 4);
  EXPECT_EQ(mw()->_globIdOf(4), 5);
  EXPECT_TRUE(mw()->_hasTemplate(5, set));
  EXPECT_NEAR(mw()->_rawDataCameraAt(1, 1, set)->globs[4].x, 250, 10);
  // With a glob selected the new one drops the marker selection.
  mw()->mouseMode = MainWindow::Impl::kDigitize;
  release(1, 0, 50, 250);
  EXPECT_EQ(globCount(), 6);
  EXPECT_EQ(mw()->selectedGlobs[0], 5);
  EXPECT_EQ(mw()->_globIdOf(5), 0);
  EXPECT_EQ(mw()->_selectedMarkers().count(), 0);
  // Shift replaces the selected glob.
  release(1, 1, 60, 260);
  EXPECT_EQ(globCount(), 6);
}

TEST_F(Picking, BoxesSelectGlobsWithTheModifiers) {
  auto box = [&](float x0, float y0, float x1, float y1, unsigned state) {
    mw()->selectionBox[0] = x0;
    mw()->selectionBox[1] = y0;
    mw()->selectionBox[2] = x1;
    mw()->selectionBox[3] = y1;
    mw()->selectionBoxShown = true;
    release(1, state, x1, y1);
    EXPECT_FALSE(mw()->selectionBoxShown);
  };
  box(450, 50, 150, 150, 0);
  EXPECT_EQ(joined(mw()->selectedGlobs), "3 ");
  box(150, 150, 350, 350, 1);  // Shift adds
  EXPECT_EQ(joined(mw()->selectedGlobs), "3 1 2 ");
  box(50, 50, 250, 250, 4);  // Control takes away
  EXPECT_EQ(joined(mw()->selectedGlobs), "3 2 ");
}

TEST_F(Picking, WithoutCalibrationOrMarkersNothingIsPicked) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(mw()->_closestPos(VtDArray<VtPoint>{VtPoint(0, 0, 0)}, VtDArray<int>{1}, 10, 10), 0);
  mw()->mouseMode = MainWindow::Impl::kSelectPoint;
  release(1, 0, 100, 100);
  const MotifMainWindow::Impl::RawPath path = mw()->_calcRawPath(201);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("_closestPos: No calibration\n"), std::string::npos);
  EXPECT_NE(err.find("_closestPoint: ids=[  ]\n_closestPoint: global_poss=[  ]\n"), std::string::npos);
  EXPECT_NE(err.find("No closest point\n"), std::string::npos);
  EXPECT_NE(err.find("_calcRawPath: invalid marker 201\n"), std::string::npos);
  EXPECT_EQ(path.first, 1);
  EXPECT_EQ(path.last, 0);
  EXPECT_EQ(path.points.count(), 0);

  // Stats with no marker seen twice: the error line alone.
  mw()->cameraSets.master = set;
  testing::internal::CaptureStderr();
  mw()->stats();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Current error: 0\n");
  mw()->cameraSets.master = nullptr;
}

TEST_F(Picking, TheDigitizeKeyOnlyActsOnDOverTheView) {
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = XtDisplay(shell);
  Position rx = 0, ry = 0;
  XtTranslateCoords(mw()->glView.widget(), 0, 0, &rx, &ry);
  auto press = [&](KeySym key, int x, int y) {
    e.xkey.keycode = XKeysymToKeycode(e.xkey.display, key);
    e.xkey.x_root = rx + x;
    e.xkey.y_root = ry + y;
    testing::internal::CaptureStderr();
    mw()->digitizeKeyPressed(&e);
    return testing::internal::GetCapturedStderr();
  };
  testing::internal::CaptureStderr();
  mw()->digitizeKeyPressed(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No event pointer\n");
  EXPECT_EQ(press(XK_e, 20, 20), "");
  EXPECT_EQ(press(XK_d, -3, 20), "");
  EXPECT_EQ(press(XK_d, 20, 20), "No current marker id\n");

  // The marker's glob is tracked to the pointer: without a template
  // nothing moves and nothing is added.
  mw()->_setSelectedMarkers(VtDArray<int>{3});
  int a = 0, b = 0;
  viewPixelOf(120, 330, a, b);
  EXPECT_EQ(press(XK_d, a, b), "Marker 3 has no tracking template.\n");
  pvtest::drain();
  const VhRDGlob& g = mw()->_rawDataCameraAt(1, 1, set)->globs[1];
  EXPECT_EQ(g.x, 200);
  EXPECT_EQ(g.y, 200);
  EXPECT_EQ(globCount(), 4);
}

TEST_F(Picking, GenerateLocalNeedsAMarkerAndAMotionFrame) {
  auto shown = [&](const std::function<void()>& action) {
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    pvtest::answerBox(mw()->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    action();
    pvtest::pumpUntil([&]() { return !message.empty(); });
    return message;
  };
  mw()->_setSelectedMarkers(VtDArray<int>());
  EXPECT_EQ(shown([&] { mw()->generateLocal(); }), "No marker is selected.");
  mw()->_setSelectedMarkers(VtDArray<int>{3});
  EXPECT_EQ(shown([&] { mw()->generateLocal(); }), "This frame has no motion.");
}

}  // namespace
