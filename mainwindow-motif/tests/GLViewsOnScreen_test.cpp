// GL views opened from the main window's menus over its 2-D view, judged by
// what the screen shows at each view's place, bare, under twm and under
// openbox, nothing moved: the colour chooser's swatches, hexagon and ramps,
// the 3-D view over the problem set-up window and the set-up window over the
// 3-D view, the flip book after it rendered and while it plays, and the
// tracking window's views while it tracks. A view's own window is read only
// to know what it drew; the screen must show at least 0.9 of that, in the
// root's pixels and in a screen dump.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// clang-format off
#include "graphics/GLwMotif.h"
// clang-format on
#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MenuItems.h"
#include "mainwindow-motif/tests/ShownSample.h"
#include "testsupport/Desktops.h"
#include "testsupport/ScreenDump.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "tracking/ShapedImage.h"
#include "windows/motif/VagwSceneManip.h"

namespace {

// The GL views shown under a widget.
std::vector<Widget> glViewsUnder(Widget w) {
  std::vector<Widget> views;
  pvtest::forEachObject(w, [&](Widget o) {
    if (XtIsWidget(o) && XtIsSubclass(o, glwMDrawingAreaWidgetClass) && XtIsManaged(o) &&
        pvtest::isViewable(o))
      views.push_back(o);
  });
  return views;
}

bool overlaps(const pvtest::ScreenRect& a, const pvtest::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The sample opened in a shown main window that covers most of the screen,
// so that the windows it opens lie over its 2-D view.
class GLViewsOnScreen : public pvtest::OnDesktop, protected pvtest::ShownSample {
 protected:
  void SetUp() override {
    pvtest::OnDesktop::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(openSample(1200, 960, true));
    mw->redraw2DViewNow();
    pvtest::drain();
    const pvtest::ScreenImage beneath =
        pvtest::imageOfWindow(XtDisplay(shell), XtWindow(mw->glView.widget()));
    ASSERT_GT(beneath.drawnShare(0, 0, beneath.width, beneath.height), 0.02)
        << "the 2-D view beneath shows nothing";
  }
  void TearDown() override {
    closeSample();
    pvtest::OnDesktop::TearDown();
  }

  void choose(const char* label) { ASSERT_TRUE(pvtest::chooseMenuItem(shell, label)) << "no menu item " << label; }

  // Waits until every view is shown and has drawn since: once its window
  // is viewable, its expose is in, and the redraw it asked for has run.
  static void waitDrawn(const std::vector<VgwGLWidget*>& views) {
    pvtest::pumpUntil([&] {
      for (VgwGLWidget* v : views)
        if (!v->normal.glInitialised || !pvtest::isViewable(v->widget())) return false;
      return true;
    });
    pvtest::drain();
    pvtest::pumpUntil([&] {
      for (VgwGLWidget* v : views)
        if (v->normal.redrawState != 0) return false;
      return true;
    });
  }

  // For every view: what its window holds, and what the screen shows at its
  // place, read from the root's pixels and from a screen dump: at least 0.9
  // of the view's pixels, and of those of them not black, must be there as
  // the view drew them. The dump is saved for review.
  void expectOnScreen(const std::vector<VgwGLWidget*>& views, const std::string& what,
                      bool overTheMainWindow = true) {
    ASSERT_FALSE(views.empty());
    Display* dpy = XtDisplay(views[0]->widget());
    XSync(dpy, False);
    const pvtest::ScreenImage root = pvtest::rootPixels(dpy);
    const pvtest::ScreenImage dump = pvtest::dumpScreen(dpy);
    ASSERT_TRUE(root.ok()) << root.error;
    ASSERT_TRUE(dump.ok()) << dump.error;
    const pvtest::ScreenRect beneath = pvtest::screenRectOf(dpy, XtWindow(mw->glView.widget()));
    bool anyOver = false;
    for (VgwGLWidget* view : views) {
      Widget v = view->widget();
      const pvtest::ScreenImage own = pvtest::imageOfWindow(dpy, XtWindow(v));
      ASSERT_TRUE(own.ok()) << own.error;
      const pvtest::ScreenRect r = pvtest::screenRectOf(dpy, XtWindow(v));
      anyOver = anyOver || overlaps(r, beneath);
      std::ostringstream at;
      at << what << ", view " << XtName(v) << " " << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
      EXPECT_GT(own.drawnShare(0, 0, own.width, own.height), 0.0)
          << at.str() << ": its window holds no picture";
      for (const auto& screen :
           {std::make_pair(&root, "the root's pixels"), std::make_pair(&dump, "the screen dump")}) {
        EXPECT_GE(screen.first->sameShare(own, r.x, r.y), 0.9) << at.str() << ": " << screen.second;
        EXPECT_GE(screen.first->sameShare(own, r.x, r.y, true), 0.9)
            << at.str() << ": " << screen.second << ", where the view is not black";
      }
    }
    if (overTheMainWindow) {
      EXPECT_TRUE(anyOver) << what << " did not open over the 2-D view";
    }
    pvtest::saveScreenImage(dump, shotName(what));
  }
};

TEST_P(GLViewsOnScreen, GlobColorChooserShowsSwatchesHexagonAndRamps) {
  choose("Glob Color...");
  VgwColorChooserDialog2& c = mw->colorDialog;
  const std::vector<VgwGLWidget*> views = {&c.storedSwatch, &c.currentSwatch,  &c.hexagon,
                                           &c.hueRamp,      &c.saturationRamp, &c.valueRamp};
  waitDrawn(views);
  EXPECT_EQ(glViewsUnder(c.dialog).size(), views.size()) << "the chooser shows other GL views";
  expectOnScreen(views, "glob-color-chooser");
}

TEST_P(GLViewsOnScreen, ThreeDViewAfterTheProblemSetupAndTheSetupAfterTheThreeDView) {
  choose("Problem Setup...");
  const std::vector<VgwGLWidget*> setupViews = {&mw->setupDialog.glWidget()};
  waitDrawn(setupViews);
  choose("3D View...");
  auto* viewer = dynamic_cast<VagwSceneManip*>(&mw->threeDDialog.scene());
  ASSERT_TRUE(viewer);
  const std::vector<VgwGLWidget*> threeDViews = {&viewer->glWidget};
  waitDrawn(threeDViews);
  expectOnScreen(threeDViews, "three-d-after-setup");
  mw->threeDDialog.hide();
  mw->setupDialog.hide();
  pvtest::drain();

  // The other way round, each shown again where it was.
  choose("3D View...");
  waitDrawn(threeDViews);
  choose("Problem Setup...");
  waitDrawn(setupViews);
  expectOnScreen(setupViews, "setup-after-three-d");
  mw->threeDDialog.hide();
  mw->setupDialog.hide();
}

TEST_P(GLViewsOnScreen, FlipBookShowsItsImageAfterRenderAndWhilePlaying) {
  mw->frameScale.scale._markPicked(0, 1);
  mw->frameScale.scale._markPicked(1, settings.frames);
  choose("Flip Book...");
  VagwFlipBookDialog& book = mw->flipBookDialog;
  const std::vector<VgwGLWidget*> views = {&book.view};
  waitDrawn(views);
  book.renderButtonPressed();
  ASSERT_EQ(book.pages.count(), settings.frames);
  waitDrawn(views);
  expectOnScreen(views, "flip-book-rendered");

  // The play loop runs timers between its steps: looked at from one, once
  // it has turned a page.
  book.setRate(5);
  book.goFirstFrame();
  const int first = book.currentPage;
  bool looked = false;
  XtIntervalId pending = 0;
  std::function<void()> look = [&] {
    pending = 0;
    if (book.isPlaying() && book.currentPage != first) {
      expectOnScreen(views, "flip-book-playing");
      looked = true;
    } else {
      pending = pvtest::after(5, look);
    }
  };
  pending = pvtest::after(5, look);
  book.playForward();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return !book.isPlaying(); }));
  if (pending) XtRemoveTimeOut(pending);
  EXPECT_TRUE(looked) << "it stopped before it turned a page";
  book.closePressed();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return !book.isShown(); }));
}

// A marker picked and its template set, then Track/Analyze Forward and Track
// Forward frame after frame: after each step the template, the patch and the
// match show on the screen.
TEST_P(GLViewsOnScreen, TrackingWindowShowsItsViewsWhileTracking) {
  testing::internal::CaptureStderr();
  mw->idFromMotion();
  pvtest::drain();
  choose("Tracking...");
  TrackingDialog& dialog = mw->trackingDialog;
  TrackingDialog_LocalData& local = *dialog.localData();
  const std::vector<VgwGLWidget*> views = {&local.templateView.gl, &local.currentView.gl,
                                           &local.matchView.gl};
  waitDrawn(views);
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
  for (int frame = 2; frame <= settings.frames; ++frame) {
    if (frame == 2)
      mw->trackAnalyzeForward();
    else
      mw->trackForward();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return mw->trackStep == 0 && !mw->idleWorkInstalled; }));
    ASSERT_EQ(set->currentFrame, frame);
    ASSERT_GE(mw->_globIndexWithId(marker, frame, 1, set), 0);
    waitDrawn(views);
    expectOnScreen(views, "tracking-frame-" + std::to_string(frame));
  }
  testing::internal::GetCapturedStderr();
  dialog.hide();
}

PV_INSTANTIATE_ON_DESKTOPS(GLViewsOnScreen);

}  // namespace
