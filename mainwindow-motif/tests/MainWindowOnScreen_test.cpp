// The main window and the windows it opens, read back from the screen with
// and without a window manager, nothing moved to make them draw: View > Aim
// At Selected Glob shows the re-centred picture as soon as the command
// returns; the flip book shows its frames while it renders and plays, and
// the main window takes input again once it is closed; the 3-D view opened
// over the problem set-up window draws and redraws.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/ShownSample.h"
#include "testsupport/Desktops.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "tracking/ShapedImage.h"
#include "windows/motif/VagwSceneManip.h"

namespace {

// The screen's pixels of a widget's window, as 0xRRGGBB.
std::vector<unsigned long> screenPixels(Widget w) {
  std::vector<unsigned long> out;
  XWindowAttributes a;
  if (!XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a)) return out;
  XImage* image =
      XGetImage(XtDisplay(w), XtWindow(w), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.push_back(XGetPixel(image, x, y) & 0xffffff);
  XDestroyImage(image);
  return out;
}

size_t colours(Widget w) {
  const std::vector<unsigned long> p = screenPixels(w);
  return std::set<unsigned long>(p.begin(), p.end()).size();
}

// Whether a button press on the widget gets through to it: a modal
// dialog's grab throws it away.
bool takesInput(Widget w) {
  static int presses;
  presses = 0;
  auto count = [](Widget, XtPointer, XEvent*, Boolean*) { ++presses; };
  XtAddEventHandler(w, ButtonPressMask, False, count, nullptr);
  Display* dpy = XtDisplay(w);
  XEvent e = {};
  e.xbutton.type = ButtonPress;
  e.xbutton.display = dpy;
  e.xbutton.window = XtWindow(w);
  e.xbutton.root = DefaultRootWindow(dpy);
  e.xbutton.button = Button3;
  e.xbutton.same_screen = True;
  XSendEvent(dpy, XtWindow(w), True, ButtonPressMask, &e);
  // And the release, so that no grab the press started outlives the test.
  e.xbutton.type = ButtonRelease;
  XSendEvent(dpy, XtWindow(w), True, ButtonReleaseMask, &e);
  pvtest::drain();
  XtRemoveEventHandler(w, ButtonPressMask, False, count, nullptr);
  return presses > 0;
}

unsigned long rgbOf(int packed) {
  return (unsigned long)(packed & 0xff) << 16 | (unsigned long)(packed & 0xff00) | ((packed >> 16) & 0xff);
}

// What a flip book's view showed at each look.
// The page is stored a moment before the view draws it; after the first
// picture, every look must find one.
struct Looks {
  int looks = 0, pictures = 0, blanksAfterFirstPicture = 0;
  std::string trace;
  bool on = true;
};

void lookAgain(std::shared_ptr<Looks> l, VagwFlipBookDialog& book, Widget view) {
  pvtest::after(3, [l, &book, view] {
    if (!l->on) return;
    bool rendered = false;
    for (int i = 0; i < book.pages.count(); ++i)
      rendered = rendered || (book.pages[i] && !book.pages[i]->isEmpty());
    if (rendered) {
      const size_t c = colours(view);
      ++l->looks;
      if (c > 4)
        ++l->pictures;
      else if (l->pictures > 0)
        ++l->blanksAfterFirstPicture;
      l->trace += std::to_string(book.currentPage) + ":" + std::to_string(c) + " ";
    }
    lookAgain(l, book, view);
  });
}

// The sample opened in a shown main window, frame 1's globs found.
class MainWindowOnScreen : public pvtest::OnDesktop, protected pvtest::ShownSample {
 protected:
  void SetUp() override {
    pvtest::OnDesktop::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(openSample(900, 800));
    {
      Transaction t;
      mw->_setCurrentFrameId(t, 1);
    }
    set->zoom = 3;
    mw->redraw2DViewNow();
    pvtest::drain();
  }
  void TearDown() override {
    if (looks) looks->on = false;
    closeSample();
    pvtest::OnDesktop::TearDown();
  }

  std::shared_ptr<Looks> looks;
};

TEST_P(MainWindowOnScreen, AimAtSelectedGlobShowsTheRecentredPictureAtOnce) {
  const VhRDCamera* globs = mw->_rawDataCameraAt(1, 1, set);
  ASSERT_TRUE(globs && globs->globs.count() > 1);
  Widget view = mw->glView.widget();
  // The glob farthest from the view's centre, so that the picture moves.
  int far = 0;
  float farthest = -1;
  for (int g = 0; g < globs->globs.count(); ++g) {
    const VtPoint2D at = mw->_referenceToImage(VtPoint2D(globs->globs[g].x, globs->globs[g].y), set, 0);
    const float d = std::abs(at.x / float(set->imageBufferWidth) - mw->viewCentreX) +
                    std::abs(at.y / float(set->imageBufferHeight) - mw->viewCentreY);
    if (d > farthest) {
      farthest = d;
      far = g;
    }
  }
  mw->_selectGlob(far);
  mw->redraw2DViewNow();
  pvtest::drain();
  const std::vector<unsigned long> before = screenPixels(view);

  mw->aimAtSelectedGlob();
  XSync(XtDisplay(view), False);
  const std::vector<unsigned long> atOnce = screenPixels(view);
  EXPECT_NE(atOnce, before) << "the view still shows the picture before the aim";
  Display* dpy = XtDisplay(view);
  pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), shotName("view2d-aim-at-once"));

  // What a full redraw of the re-centred view shows is what was there.
  pvtest::drain();
  mw->redraw2DViewNow();
  XSync(XtDisplay(view), False);
  EXPECT_EQ(screenPixels(view), atOnce);
}

TEST_P(MainWindowOnScreen, FlipBookShowsItsFramesWhileItRendersAndPlaysThenLetsGo) {
  mw->frameScale.scale._markPicked(0, 1);
  mw->frameScale.scale._markPicked(1, settings.frames);
  mw->flipBook();
  VagwFlipBookDialog& book = mw->flipBookDialog;
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(book.view.widget()); }));
  Widget view = book.view.widget();
  // Looked at from timers, which the render and play loops run between
  // their steps, once the first page has been rendered.
  looks = std::make_shared<Looks>();
  lookAgain(looks, book, view);
  book.renderButtonPressed();
  EXPECT_EQ(book.pages.count(), settings.frames);
  const int renderPictures = looks->pictures;
  EXPECT_GT(renderPictures, 0) << "the view was blank while it rendered: " << looks->trace;
  EXPECT_EQ(looks->blanksAfterFirstPicture, 0) << "the view went blank while it rendered: " << looks->trace;
  Display* dpy = XtDisplay(view);
  pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), shotName("flip-book-rendered"));

  book.setRate(10);
  book.playForward();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return !book.isPlaying(); }));
  looks->on = false;
  EXPECT_GT(looks->pictures, renderPictures) << "the view was blank while it played: " << looks->trace;
  EXPECT_EQ(looks->blanksAfterFirstPicture, 0) << "the view went blank while it played: " << looks->trace;
  EXPECT_GT(colours(view), 4u);

  // Modal while it is open; the main window takes input once it is closed.
  Widget mainForm = mw->mainForm;
  ASSERT_TRUE(mainForm);
  EXPECT_FALSE(takesInput(mainForm));
  book.closePressed();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return !book.isShown(); }));
  EXPECT_TRUE(takesInput(mainForm));
}

TEST_P(MainWindowOnScreen, ThreeDViewOpenedOverTheProblemSetupDrawsAndRedraws) {
  mw->showSetupWindow();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(mw->setupDialog.shell()); }));
  mw->showThreeDWindow();
  auto* viewer = dynamic_cast<VagwSceneManip*>(&mw->threeDDialog.scene());
  ASSERT_TRUE(viewer);
  Widget view = viewer->glWidget.widget();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return view && pvtest::isViewable(view); }));
  // Its own clear colour in the corner (an undrawn window shows what lay
  // beneath it), and a scene over it.
  const unsigned long background = rgbOf(viewer->glWidget.normal.backgroundColor);
  auto drawn = [&] {
    const std::vector<unsigned long> p = screenPixels(view);
    return !p.empty() && p[0] == background && p.back() == background && colours(view) > 4;
  };
  EXPECT_TRUE(pvtest::pumpUntil(drawn)) << "the 3-D view was not drawn";
  Display* dpy = XtDisplay(view);
  pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), shotName("three-d-over-setup"));

  // A new background colour, as Options > Background Color... sets it.
  const std::vector<unsigned long> before = screenPixels(view);
  pvtest::after(0, [&] {
    viewer->glWidget.normal.backgroundColor = 0x00804020;
    viewer->requestRedraw();
  });
  EXPECT_TRUE(pvtest::pumpUntil([&] {
    const std::vector<unsigned long> now = screenPixels(view);
    return now != before && !now.empty() && now[0] == 0x204080ul;
  })) << "the 3-D view did not redraw";
  mw->threeDDialog.hide();
  mw->setupDialog.hide();
}

// The pixels of a view that are neither its cleared background nor the
// yellow diamond drawn over every picture.
size_t pictureArea(Widget w) {
  size_t n = 0;
  for (unsigned long p : screenPixels(w)) n += p != 0 && p != 0xffff00ul;
  return n;
}

// Window > Tracking..., a marker picked and its template set, then Track
// Forward frame after frame: after each step the window shows the marker's
// template, the new frame's patch under its glob and their match.
TEST_P(MainWindowOnScreen, TrackingWindowShowsTemplatePatchAndMatchWhileTracking) {
  testing::internal::CaptureStderr();
  mw->idFromMotion();
  pvtest::drain();
  mw->showTrackingWindow();
  TrackingDialog& dialog = mw->trackingDialog;
  TrackingDialog_LocalData& local = *dialog.localData();
  VgwGLWidget* views[] = {&local.templateView.gl, &local.currentView.gl, &local.matchView.gl};
  ASSERT_TRUE(pvtest::pumpUntil([&] {
    for (VgwGLWidget* v : views)
      if (!v->normal.glInitialised || !pvtest::isViewable(v->widget())) return false;
    return true;
  }));
  const VhRDCamera* globs = mw->_rawDataCameraAt(1, 1, set);
  ASSERT_TRUE(globs);
  int glob = -1;
  for (int g = 0; g < globs->globs.count() && glob < 0; ++g)
    if (mw->_globIdOf(g) > 0) glob = g;
  ASSERT_GE(glob, 0) << "no glob was identified";
  const int marker = mw->_globIdOf(glob);
  mw->_clickGlob(glob, false);
  mw->resetTemplates();
  pvtest::drain();
  ASSERT_EQ(mw->_selectedMarkers().count(), 1);

  auto drawn = [&] {
    for (VgwGLWidget* v : views)
      if (v->normal.redrawState != 0) return false;
    return true;
  };
  Display* dpy = XtDisplay(dialog.shell());
  // One Track/Analyze Forward step (the sample's motion has its first
  // frame only), then Track Forward frame after frame.
  for (int frame = 2; frame <= settings.frames; ++frame) {
    if (frame == 2)
      mw->trackAnalyzeForward();
    else
      mw->trackForward();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return mw->trackStep == 0 && !mw->idleWorkInstalled; }));
    ASSERT_EQ(set->currentFrame, frame) << testing::internal::GetCapturedStderr();
    ASSERT_GE(mw->_globIndexWithId(marker, frame, 1, set), 0);
    ASSERT_TRUE(pvtest::pumpUntil(drawn));
    XSync(dpy, False);
    EXPECT_GT(pictureArea(views[0]->widget()), 0u) << "no template at frame " << frame;
    EXPECT_GT(pictureArea(views[1]->widget()), 0u) << "no current patch at frame " << frame;
    EXPECT_GT(pictureArea(views[2]->widget()), 0u) << "no match at frame " << frame;
    // The patch is the frame's, under the tracked glob: it matches.
    EXPECT_LT(templateMatchError(local.templateImage, local.currentImage),
              mw->_imageTrackerSettings(marker, set).maxError)
        << "frame " << frame;
  }
  testing::internal::GetCapturedStderr();
  pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), shotName("tracking-window-while-tracking"));
  mw->trackingDialog.hide();
}

PV_INSTANTIATE_ON_DESKTOPS(MainWindowOnScreen);

}  // namespace
