// What a newcomer sees first on the sample project, read back from the
// views: after Generate Raw Data the globs' overlays stand out from the
// blobs they are drawn on, before and after Id From Motion, at the 2-D
// view's first zoom; and the 3D View and the Problem Setup viewer open on
// the upright skeleton with every marker in the picture, without a drag.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <GL/gl.h>
#include <X11/IntrinsicP.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "graphics/VgRect.h"
#include "mainwindow/View2DMapping.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "scene/VagScene.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// The colour both 3-D viewers draw unselected markers in, as read back.
const uint32_t kMarkerPixel = 0xff007fff;

// The largest difference of one channel between two 0xRRGGBBAA pixels.
int channelDifference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {24, 16, 8}) d = std::max(d, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
  return d;
}

// The sample as the generator writes it by default (what scripts/run
// opens), in a shown main window.
class SampleFirstLook : public pvtest::SuiteSampleWindow<SampleFirstLook> {
 public:
  static SampleSettings sampleSettings() { return SampleSettings(); }

 protected:
  SampleFirstLook() : scene(SampleSettings()) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openSample(700, 560));
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
  }
  void TearDown() override {
    closeWindow();
    VtGlobalExceptionHandler().clear();
  }

  void goTo(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  // Tools > Generate Raw Data... over the whole take, then Id From Motion
  // on frame 1 in every camera; ends on frame 1 of camera 1.
  void generateRawData() {
    const int last = scene.settings().frames;
    XmTextFieldSetString(mw->firstMarkText, const_cast<char*>("1"));
    XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(std::to_string(last).c_str()));
    mw->_markTimesFromFrames(1, last);
    testing::internal::CaptureStderr();
    mw->generateRawData();
    pvtest::drain();
    testing::internal::GetCapturedStderr();
    goTo(1);
    mw->_setCurrentCamera(0);
    pvtest::drain();
  }
  void idFromMotion() {
    testing::internal::CaptureStderr();
    for (int c = scene.settings().cameras - 1; c >= 0; --c) {
      mw->_setCurrentCamera(c);
      pvtest::drain();
      mw->idFromMotion();
    }
    pvtest::drain();
    testing::internal::GetCapturedStderr();
  }

  // The 2-D view as its draw callback paints it, read back bottom row first.
  std::vector<uint32_t> draw2D() {
    mw->_viewSize(vw, vh);
    VgwGLWidget::Window& view = mw->glView.normal;
    view.beginDrawing();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mw->draw2DView();
    glFinish();
    glReadBuffer(GL_BACK);
    std::vector<uint32_t> pixels(size_t(vw) * size_t(vh), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, vw, vh, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, pixels.data());
    view.swapBuffers();
    view.endDrawing();
    return pixels;
  }

  // For every glob of frame 1 in camera 1: its id (0 unidentified), how
  // many view pixels around it the glob overlay draws, and how many view
  // pixels there show a colour clearly apart from the blob of the camera's
  // picture under them.
  struct GlobLook {
    int id = 0;
    int overlay = 0;
    int clearlyOnBlob = 0;
  };
  std::vector<GlobLook> lookAtGlobs() {
    mw->showGlobs = false;
    const std::vector<uint32_t> without = draw2D();
    mw->showGlobs = true;
    const std::vector<uint32_t> shown = draw2D();
    View2DPlacement p;
    mw->imagePlacement(p.left, p.right, p.bottom, p.top);
    const float z = mw->_imageZoom(set), s = mw->_imageYScale(set);
    const int w = set->imageBufferWidth, h = set->imageBufferHeight;
    // The camera's own picture under a view pixel, bottom row first as drawn.
    auto under = [&](int x, int y, uint32_t& out) {
      const int i = int(std::floor((float(x) + 0.5f - float(p.left)) / z));
      const int j = int(std::floor((float(y) + 0.5f - float(p.bottom)) / (z * s)));
      if (i < 0 || j < 0 || i >= w || j >= h) return false;
      out = set->image[size_t(j) * size_t(w) + size_t(i)];
      return true;
    };
    const float reach = float(mw->globSize) / 2 + 1;
    std::vector<GlobLook> out;
    const VhRDCamera* globs = mw->_rawDataCameraAt(1, 1, set);
    const VhGIDFrameCam* record = mw->_globIdRecord(1, 1, set);
    if (!globs) return out;
    for (int g = 0; g < globs->globs.count(); ++g) {
      GlobLook look;
      look.id = record && g < record->ids.count() ? record->ids[g] : 0;
      float ix = 0, iy = 0;
      VtReferenceToImage(globs->globs[g].x, globs->globs[g].y, w, h, 0.0f, ix, iy);
      const float vx = float(p.left) + ix * z, vy = float(p.bottom) + iy * z * s;
      for (int y = int(vy - reach * z) - 1; y <= int(vy + reach * z) + 1; ++y)
        for (int x = int(vx - reach * z) - 1; x <= int(vx + reach * z) + 1; ++x) {
          uint32_t picture = 0;
          if (x < 0 || y < 0 || x >= vw || y >= vh || !under(x, y, picture)) continue;
          const size_t k = size_t(y) * size_t(vw) + size_t(x);
          look.overlay += shown[k] != without[k];
          // On the blob: nearer the marker colour than the background.
          const bool blob = channelDifference(picture, kSampleMarkerColor) <
                            channelDifference(picture, kSampleBackgroundColor);
          if (blob && channelDifference(shown[k], picture) >= 128) ++look.clearlyOnBlob;
        }
      out.push_back(look);
    }
    return out;
  }

  // A 3-D viewer's picture, 0xRRGGBBAA, bottom row first.
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
  };
  static Picture read(VgwGLWidget& widget) {
    widget.normal.redrawNow();
    VgLRect image;
    Picture out;
    if (!widget.normal.readPixels(image)) return out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.assign(image.pixels, image.pixels + image.pixelCount());
    return out;
  }
  // The pixels of a picture that the model draws, and their bounds (y from
  // the bottom).
  struct ModelPixels {
    int width = 0, height = 0;
    std::vector<bool> drawn;
    std::vector<uint32_t> colours;  // the picture
    int count = 0;
    int left = 0, right = -1, bottom = 0, top = -1;
    bool near(int x, int y, int radius) const {
      for (int j = y - radius; j <= y + radius; ++j)
        for (int i = x - radius; i <= x + radius; ++i)
          if (i >= 0 && j >= 0 && i < width && j < height && drawn[size_t(j) * size_t(width) + size_t(i)])
            return true;
      return false;
    }
    // Some pixel within radius of (x, y) shows the colour (0xRRGGBBAA).
    bool shows(int x, int y, int radius, uint32_t colour) const {
      for (int j = y - radius; j <= y + radius; ++j)
        for (int i = x - radius; i <= x + radius; ++i)
          if (i >= 0 && j >= 0 && i < width && j < height &&
              channelDifference(colours[size_t(j) * size_t(width) + size_t(i)], colour) <= 8)
            return true;
      return false;
    }
  };
  // Those that differ from the picture without the model.
  static ModelPixels modelPixels(const Picture& with, const Picture& without) {
    ModelPixels out;
    out.width = with.width;
    out.height = with.height;
    out.drawn.assign(with.pixels.size(), false);
    out.colours = with.pixels;
    out.left = out.width;
    out.bottom = out.height;
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x) {
        const size_t k = size_t(y) * size_t(with.width) + size_t(x);
        if (k < without.pixels.size() && with.pixels[k] == without.pixels[k]) continue;
        out.drawn[k] = true;
        ++out.count;
        out.left = std::min(out.left, x);
        out.right = std::max(out.right, x);
        out.bottom = std::min(out.bottom, y);
        out.top = std::max(out.top, y);
      }
    return out;
  }
  // A viewer that draws only the model: the pixels that differ from the
  // colour most pixels show.
  static ModelPixels modelPixels(const Picture& with) {
    std::map<uint32_t, int> counts;
    for (uint32_t p : with.pixels) ++counts[p];
    uint32_t background = 0;
    for (const auto& c : counts)
      if (c.second > counts[background]) background = c.first;
    Picture plain = with;
    std::fill(plain.pixels.begin(), plain.pixels.end(), background);
    return modelPixels(with, plain);
  }
  // The window pixel (y from the bottom) where a viewer shows a scene point.
  static void pixelOf(VagSceneManip& viewer, VgwGLWidget& widget, const VtPoint& p, int& x, int& y) {
    viewer.beginDrawing();
    VtCoordSystem m;
    viewer.sceneToClipMatrix(m);
    viewer.endDrawing();
    VtPoint ndc;
    VagScene::projectPoint(ndc, p, m);
    x = int(std::lround((ndc.x + 1) / 2 * float(widget.normal.width - 1)));
    y = int(std::lround((ndc.y + 1) / 2 * float(widget.normal.height - 1)));
  }
  // The skeleton upright and whole in the picture: taller than wide, a good
  // part of the picture's height, at least 2% of its pixels, and every
  // marker well inside it and shown in the markers' colour, not hidden
  // behind the skin.
  static void expectWholeUprightModel(const ModelPixels& model, VagSceneManip& viewer, VgwGLWidget& widget,
                                      const std::vector<VtPoint>& markers) {
    ASSERT_GT(model.count, 0);
    const int w = model.right - model.left + 1, h = model.top - model.bottom + 1;
    EXPECT_GT(h, w) << "not upright: " << w << " x " << h;
    EXPECT_GT(h, model.height * 35 / 100) << "small in the picture: " << h << " of " << model.height;
    const int margin = 4;
    for (size_t m = 0; m < markers.size(); ++m) {
      int x = 0, y = 0;
      pixelOf(viewer, widget, markers[m], x, y);
      EXPECT_TRUE(x >= margin && y >= margin && x < model.width - margin && y < model.height - margin)
          << "marker " << m + 1 << " at " << x << ", " << y;
      EXPECT_TRUE(model.near(x, y, 2)) << "marker " << m + 1 << " not drawn at " << x << ", " << y;
      EXPECT_TRUE(model.shows(x, y, 2, kMarkerPixel))
          << "marker " << m + 1 << " hidden at " << x << ", " << y;
    }
    // A meaningful share of the picture, not a few lines and dots.
    const double percent = 100.0 * model.count / (double(model.width) * double(model.height));
    EXPECT_GE(percent, 2.0) << model.count << " of " << model.width << " x " << model.height << " pixels";
    ::testing::Test::RecordProperty("modelPercent", std::to_string(percent));
  }

  SampleScene scene;
  CameraSet* set = nullptr;
  int vw = 0, vh = 0;
};

// The globs found on the first frame are drawn over their blobs in a
// colour of their own: the glob colour while unidentified, blue once Id
// From Motion has named them, each clearly apart from the blob's colour.
TEST_F(SampleFirstLook, FoundGlobsStandOutFromTheirBlobs) {
  generateRawData();
  const float zoom = mw->_imageZoom(set);
  struct Stage {
    const char* name;
    bool identified;
  };
  for (const Stage& stage : {Stage{"found", false}, Stage{"identified", true}}) {
    SCOPED_TRACE(stage.name);
    if (stage.identified) {
      idFromMotion();
      mw->_setCurrentCamera(0);
      pvtest::drain();
    }
    const std::vector<GlobLook> looks = lookAtGlobs();
    ASSERT_GE(looks.size(), size_t(scene.markerCount() - 2));
    for (size_t g = 0; g < looks.size(); ++g) {
      SCOPED_TRACE(testing::Message() << "glob " << g << " id " << looks[g].id << " zoom " << zoom);
      EXPECT_EQ(looks[g].id >= 1, stage.identified);
      EXPECT_GT(looks[g].overlay, 0);
      // The ring of a glob lies inside its blob, and most of it shows.
      EXPECT_GE(looks[g].clearlyOnBlob, 6);
    }
  }
  // The main window as the operator has it now (the README's picture).
  mw->glView.normal.redrawNow();
  pvtest::drain();
  pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), "SampleFirstLookIdentified");
}

TEST_F(SampleFirstLook, TheThreeDViewOpensOnTheUprightSkeleton) {
  mw->showThreeDWindow();
  MotifThreeDDialog& d = mw->threeDDialog;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(d.shell()); }));
  VgwGLWidget& widget = d.localData->viewer.glWidget;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return widget.normal.glInitialised; }));
  pvtest::drain();
  const Picture first = read(widget);
  pvtest::saveScreenshot(XtDisplay(d.shell()), XtWindow(d.shell()), "SampleFirstLookThreeDView");
  // The same picture without the model (the cameras stay).
  const int modelToggles[] = {ThreeDDialog_LocalData::kSkin, ThreeDDialog_LocalData::kBones,
                              ThreeDDialog_LocalData::kMarkers};
  for (int t : modelToggles) XmToggleButtonSetState(d.localData->showToggles[t].toggle, False, True);
  const Picture without = read(widget);
  for (int t : modelToggles) XmToggleButtonSetState(d.localData->showToggles[t].toggle, True, True);
  // The scene shows frame 1, the pose the project's motion holds.
  expectWholeUprightModel(modelPixels(first, without), d.localData->viewer, widget,
                          scene.markerPositions(scene.pose(1)));
}

TEST_F(SampleFirstLook, TheProblemSetupViewerOpensOnTheUprightSkeleton) {
  mw->showSetupWindow();
  Widget dialog = XtNameToWidget(mw->mainForm, "*setupDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); }));
  VgwGLWidget& widget = mw->setupDialog.glWidget();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return widget.normal.glInitialised; }));
  pvtest::drain();
  const Picture first = read(widget);
  pvtest::saveScreenshot(XtDisplay(dialog), XtWindow(XtParent(dialog)), "SampleFirstLookProblemSetup");
  // The viewer shows the bodies at rest, where the set-up puts the markers.
  std::vector<VtPoint> markers;
  for (int id = 1; id <= scene.markerCount(); ++id)
    markers.push_back(mw->setupDialog.localData->markerGlobalPosition(id, false));
  expectWholeUprightModel(modelPixels(first), mw->setupDialog.scene(), widget, markers);
}

}  // namespace
