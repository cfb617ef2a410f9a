// The flip book over the sample project in a shown main window: every page
// it renders shows what the 2-D view shows for that frame, the frame's
// picture with the model drawn over it through the camera's calibration,
// the first page and the pages of frames other than the current one alike.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <GL/gl.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"
#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "media/VgImageFile.h"
#include "motion/VaMotion.h"
#include "testsupport/Screenshot.h"
#include "windows/motif/VagwFlipBookDialog.h"

namespace {

// A picture read back, and where the current camera's image lies in it.
struct Picture {
  int width = 0, height = 0;
  int left = 0, bottom = 0;  // the image's first pixel
  float zoom = 1, yScale = 1;
  std::vector<uint32_t> pixels;
  // The pixel that shows image pixel (x, y), 0 outside the picture.
  uint32_t atImage(int x, int y) const {
    const int px = left + int(std::floor((float(x) + 0.5f) * zoom));
    const int py = bottom + int(std::floor((float(y) + 0.5f) * zoom * yScale));
    if (px < 0 || py < 0 || px >= width || py >= height) return 0;
    return pixels[size_t(py) * size_t(width) + size_t(px)];
  }
};

class FlipBookSample : public pvtest::SuiteSampleWindow<FlipBookSample> {
 public:
  static SampleSettings sampleSettings() {
    SampleSettings s;
    s.cameras = 2;
    s.frames = 4;
    return s;
  }

 protected:
  void SetUp() override {
    openSample(900, 800);
    if (HasFatalFailure()) return;
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    ASSERT_EQ(set->currentFrame, 1);
    ASSERT_EQ(set->currentCamera, 0);
    ASSERT_TRUE(mw->currentCameraCalibrated());
    // The motion the solver finds from the sample: the truth's pose on every
    // frame (the sample itself holds frame 1 only).
    VaMotion& motion = *mw->motion.data;
    for (int f = 1; f <= sampleSettings().frames; ++f) {
      const std::vector<float> pose = truth.pose(f);
      VaFrame frame(f, int(pose.size()));
      for (size_t k = 0; k < pose.size(); ++k) frame.values[int(k)] = pose[k];
      if (!motion.updateFrame(frame)) motion.insertFrame(frame);
    }
    mw->_setSceneMotion(mw->modelAnims, &motion);
    // The marker, raw-point and glob overlays would cover the model.
    for (int toggle : {3, 4, 5}) XmToggleButtonSetState(mw->showToggles[toggle], False, False);
    showModel(true);
  }
  void TearDown() override {
    if (mw) mw->flipBookDialog.hide();
    closeWindow();
  }

  // Show > Skin and Show > Bones together.
  void showModel(bool shown) {
    for (int toggle : {0, 1}) XmToggleButtonSetState(mw->showToggles[toggle], shown ? True : False, False);
    mw->showTogglesChanged();
  }
  void goTo(int frame) {
    {
      Transaction t;
      mw->_setCurrentFrameId(t, frame);
    }
    pvtest::drain();
  }

  // The 2-D view at the current frame, read back.
  Picture view2D() {
    Picture p;
    mw->_viewSize(p.width, p.height);
    int right = 0, top = 0;
    mw->imagePlacement(p.left, right, p.bottom, top);
    p.zoom = mw->_imageZoom(set);
    p.yScale = mw->_imageYScale(set);
    VgwGLWidget::Window& view = mw->glView.normal;
    view.beginDrawing();
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mw->draw2DView();
    glFinish();
    glReadBuffer(GL_BACK);
    p.pixels.assign(size_t(p.width) * size_t(p.height), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, p.pixels.data());
    view.swapBuffers();
    view.endDrawing();
    return p;
  }

  // Tools > Flip Book... over the frames and Render: the pages as the flip
  // book keeps them, the image placed as its scene handler places it.
  std::vector<Picture> flipBookPages(int first, int last) {
    mw->frameScale.scale._markPicked(0, first);
    mw->frameScale.scale._markPicked(1, last);
    mw->flipBook();
    VagwFlipBookDialog& book = mw->flipBookDialog;
    pvtest::pumpUntil([&] { return book.view.normal.glInitialised; });
    book.startRender();
    EXPECT_TRUE(book.shownErrors.empty());
    std::vector<Picture> pages;
    for (int i = 0; i < book.pages.count(); ++i) {
      const VagFramePage& page = *book.pages[i];
      EXPECT_EQ(page.frame, first + i);
      if (page.isEmpty()) return {};
      Picture p;
      p.width = page.width();
      p.height = page.height();
      p.zoom = mw->_imageZoom(set);
      p.yScale = mw->_imageYScale(set);
      p.left = int((float(p.width) - float(set->imageBufferWidth) * p.zoom) / 2);
      p.bottom = int((float(p.height) - float(set->imageBufferHeight) * p.zoom * p.yScale) / 2);
      p.pixels.assign(page.pixels, page.pixels + page.pixelCount());
      pages.push_back(std::move(p));
    }
    return pages;
  }

  // The image pixels where the picture with the model differs from the one
  // without.
  std::vector<bool> modelMask(const Picture& with, const Picture& without) const {
    const int w = set->imageBufferWidth, h = set->imageBufferHeight;
    std::vector<bool> mask(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        mask[size_t(y) * size_t(w) + size_t(x)] = with.atImage(x, y) != without.atImage(x, y);
    return mask;
  }
  // Whether the mask holds a pixel within the radius of an image point.
  bool maskNear(const std::vector<bool>& mask, float px, float py, float radius) const {
    const int w = set->imageBufferWidth, h = set->imageBufferHeight;
    for (int y = int(std::floor(py - radius)); y <= int(std::ceil(py + radius)); ++y)
      for (int x = int(std::floor(px - radius)); x <= int(std::ceil(px + radius)); ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h || !mask[size_t(y) * size_t(w) + size_t(x)]) continue;
        if (std::hypot(float(x) + 0.5f - px, float(y) + 0.5f - py) <= radius) return true;
      }
    return false;
  }

  const SampleScene truth{sampleSettings()};
  CameraSet* set = nullptr;
};

// Rendered while the main window stays on frame 1: the model on each page
// lies where the 2-D view draws it on that frame, its bones reach the
// frame's own markers, and the picture is the frame's own.
TEST_F(FlipBookSample, EachPageShowsTheModelWhereThe2DViewShowsItOnThatFrame) {
  const int frames = sampleSettings().frames;
  const int w = set->imageBufferWidth, h = set->imageBufferHeight;
  // The page holds the whole image.
  ASSERT_EQ(mw->_imageZoom(set), 1.0f);
  showModel(false);
  const std::vector<Picture> bare = flipBookPages(1, frames);
  showModel(true);
  const std::vector<Picture> pages = flipBookPages(1, frames);
  ASSERT_EQ(int(bare.size()), frames);
  ASSERT_EQ(int(pages.size()), frames);
  EXPECT_EQ(set->currentFrame, 1);

  const std::string folder = pvtest::buildFolder() + "/screenshots";
  mkdir(folder.c_str(), 0777);
  const Picture& last = pages.back();
  VgWriteImage(VtStr((folder + "/flip-book-sample-page-" + std::to_string(frames) + ".png").c_str()),
               last.width, last.height, 100, last.pixels.data(), VG_IMAGE_PNG24);
  // The flip book showing that page, a frame the main window is not on.
  mw->flipBookDialog.setCurrentFrame(frames);
  Display* dpy = XtDisplay(mw->flipBookDialog.shell());
  XSync(dpy, False);
  pvtest::drain();
  pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), "flip-book-sample-rendered");

  for (int f = 1; f <= frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Picture& page = pages[size_t(f - 1)];
    goTo(f);
    showModel(false);
    const Picture viewBare = view2D();
    showModel(true);
    const Picture view = view2D();

    int pictureDiffers = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pictureDiffers += bare[size_t(f - 1)].atImage(x, y) != viewBare.atImage(x, y);
    EXPECT_EQ(pictureDiffers, 0) << "the page's picture is not the frame's";

    const std::vector<bool> inView = modelMask(view, viewBare), inPage = modelMask(page, bare[size_t(f - 1)]);
    int both = 0, differ = 0;
    for (size_t i = 0; i < inView.size(); ++i) {
      both += inView[i] && inPage[i];
      differ += inView[i] != inPage[i];
    }
    EXPECT_GT(both, 500) << "no model on the page";
    EXPECT_LE(differ, both / 100) << "the page's model is not where the 2-D view draws it";

    int seen = 0;
    const std::vector<VtPoint> markers = truth.markerPositions(truth.pose(f));
    for (size_t m = 0; m < markers.size(); ++m) {
      float px = 0, py = 0;
      truth.projectToPixel(markers[m], 0, px, py);
      if (!truth.insidePicture(px, py)) continue;
      ++seen;
      EXPECT_TRUE(maskNear(inPage, px, py, 1.5f)) << "no bone ends at marker " << m + 1;
    }
    EXPECT_GE(seen, 6);
  }
}

}  // namespace
