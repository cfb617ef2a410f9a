// The flip-book window on the private display: the render size from the X
// resources, the sampling resource, zoom, the frame text and scale, timed
// playback with an injected clock, refusing to close while busy, a render
// started as the window opens, the transparency checkerboard, the output
// toggles, hiding, and the render-size dialog.
// clang-format off
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/VagwFlipBookDialog.h"

#include <GL/gl.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/VgDrawable.h"
#include "media/VgImageFile.h"
#include "media/VgVideoFile.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"
#include "windows/motif/VagwFlipBookSizeDialog.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

// The leading "*" is a loose binding, so the name is found at any depth below top. The result is
// null when no such widget exists, which the tests use to check that a widget is absent.
Widget named(Widget top, const char* name) { return XtNameToWidget(top, (std::string("*") + name).c_str()); }

// Takes a whole "name: value" line and puts it in the database of the test shell's screen. A line
// with the same name replaces the earlier value, and the entry stays for every dialog created
// later in the process.
void putLine(const char* line) {
  XrmDatabase db = XtScreenDatabase(XtScreen(pvtest::XtTestApp::get().shell));
  XrmPutLineResource(&db, line);
}

// XmTextFieldGetString hands over an allocated copy, so the text is copied into the string before
// XtFree releases it. A null result reads as empty text.
std::string fieldText(Widget field) {
  char* s = XmTextFieldGetString(field);
  std::string t = s ? s : "";
  XtFree(s);
  return t;
}

// Stands in for typing and pressing Return without key events: the text is replaced, then the
// activate callbacks run before this returns. They get null call data, so an activate callback on
// such a field must not read it.
void typeAndReturn(Widget field, const char* text) {
  XmTextFieldSetString(field, const_cast<char*>(text));
  XtCallCallbacks(field, XmNactivateCallback, nullptr);
}

// XtVaGetValues writes as many bytes as the resource has, so the variable must be a Dimension and
// not an int.
Dimension widthOf(Widget w) {
  Dimension d = 0;
  XtVaGetValues(w, XmNwidth, &d, nullptr);
  return d;
}

Dimension heightOf(Widget w) {
  Dimension d = 0;
  XtVaGetValues(w, XmNheight, &d, nullptr);
  return d;
}

// A page colour per image number: red rising with the number.
uint32_t colourOf(int number) { return (uint32_t(number * 20) << 24) | 0x000000ffu; }

// Frames 1..n; each fills the buffer with colourOf(frame).
class ColourHandler : public VaguFlipBookDialog_SceneHandler {
 public:
  void setScene(VagAnim*, void*, VgDrawingArea*) override {}
  VagAnim* scene() override { return nullptr; }
  // Only notes the number; render() then takes its colour from it, so the frame must be set before
  // the draw.
  void setFrame(int f) override { frame = f; }
  void render(float) override {
    // Gives the same red as colourOf() once stored in eight bits: frame 3 clears to 60/255 and
    // reads back as 60. Numbers up to 12 keep the red within a byte (240); 13 would give 260.
    glClearColor(float(frame * 20) / 255.0f, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  int currentFrame() override { return frame; }
  // Counts the frames present from first to last, both included. A range reaching past the ends
  // counts just the existing part, for example 4 to 9 with five frames gives 2, and a reversed
  // range gives 0.
  int frameCount(int first, int last) override {
    int n = 0;
    for (int f = first; f <= last; ++f) n += hasFrame(f);
    return n;
  }
  // A number below the range enters it at 1, and the last frame or anything beyond gives -1. With
  // five frames, 0 gives 1, 4 gives 5 and 5 gives -1.
  int nextFrame(int f) override { return f < frames ? (f < 1 ? 1 : f + 1) : -1; }
  // The mirror of nextFrame(): a number past the end comes back to the last frame, and 1 or less
  // gives -1. With five frames, 9 gives 5.
  int previousFrame(int f) override { return f > 1 ? (f > frames ? frames : f - 1) : -1; }
  bool hasFrame(int f) override { return f >= 1 && f <= frames; }
  void audioFormat(int*, int*, int*) override {}

  int frames = 5;
  int frame = 0;
};

// One clock reading a frame period after the last; each reading notes the
// page shown and may act.
class PeriodClock : public VtPlayClock {
 public:
  explicit PeriodClock(VagwFlipBookDialog& d) : dialog(d) {}
  // The page is noted before onTick runs, so an action that looks at shown.size() counts the
  // present reading too. Time moves just by being read, which makes playback independent of the
  // machine's speed; the first reading returns 100.
  int64_t ticks() override {
    shown.push_back(dialog.currentFrame());
    if (onTick) onTick();
    return now += 100;
  }
  int64_t ticksPerSecond() override { return 6000; }  // 100 ticks a period at 60 a second

  VagwFlipBookDialog& dialog;
  int64_t now = 0;
  std::vector<int> shown;
  // Empty unless a test sets it. It runs in the middle of playback, which is how a test can act on
  // the dialog while it is playing.
  std::function<void()> onTick;
};

// Each test gets a new fixture and so a new dialog, but the X display, the resource database and
// the global exception handler are shared by the whole process. SetUp() and TearDown() clear the
// messages at both ends, and putLine() entries remain.
class FlipBookDialog : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test goes on to build widgets
    // without a display.
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override {
    // Xrm cannot take a resource out again, and the test application's
    // database outlives the test: a sampling method put for a test is
    // overridden by the one the dialog takes when there is none, so that
    // later renders sample every frame. (The size resources have no such
    // value; the tests of their absence or of one alone run in a process
    // of their own.)
    if (samplingPut) putLine("*flipBookSamplingMethod: SampleEvery");
    VtGlobalExceptionHandler().clear();
  }

  // A resource for this test's dialogs.
  void put(const char* line) {
    putLine(line);
    // Once set, the flag stays set whatever lines follow, so TearDown() knows that an override is
    // due even if the sampling line was not the last one put.
    samplingPut = samplingPut || strstr(line, "flipBookSamplingMethod");
  }

  // A width of 0 or less leaves the render size unset, so that the dialog takes it from the
  // resources. Otherwise the size is given before the widgets are built, and they come up with it.
  void create(int width = 64, int height = 48) {
    if (width > 0) dialog.setRenderSize(width, height);
    dialog.create(pvtest::XtTestApp::get().shell, "flipBookDlg");
  }
  // The view cannot draw until its window is up and its GL state initialised, which takes events
  // from the server. Tests that read pixels or page state go through here first; the last drain
  // handles what the wait left in the queue.
  void showAndWait() {
    dialog.show();
    pvtest::pumpUntil([this]() { return dialog.view.normal.glInitialised && dialog.viewReady; });
    pvtest::drain();
  }
  // Pages straight into the frame store, each of its colour.
  void putPages(std::vector<int> numbers) {
    // Old pages go before memory is reserved for the new count, so a test can call this again with
    // another set. The assertions leave just this helper when they fail, not the calling test.
    dialog.clearPages();
    ASSERT_TRUE(dialog.reserveFrameMemory(int(numbers.size()), VtStr()));
    int w = 0, h = 0;
    dialog.renderSize(&w, &h);
    for (size_t i = 0; i < numbers.size(); ++i) {
      VagFramePage* p = dialog.newPage();
      // The corners are inclusive, so a 64 x 48 page runs from 0,0 to 63,47 and holds the 3072
      // pixels that the next loop fills.
      ASSERT_TRUE(p->allocate(0, 0, w - 1, h - 1));
      for (int k = 0; k < w * h; ++k) p->pixels[k] = colourOf(numbers[i]);
      p->frame = numbers[i];
      ASSERT_TRUE(dialog.addPage(p, int(i)));
    }
    // This is a position in the store and not a frame number: after putPages({1, 2, 5}) position 2
    // is frame 5.
    dialog.currentPage = 0;
  }
  // Red of a view pixel counted from the bottom left.
  int viewRed(int x, int yFromBottom) { return viewPixel(x, yFromBottom) >> 16 & 0xff; }
  // Reads back what is really on the screen. XSync makes the server finish the requests sent so
  // far. X counts rows from the top and GL from the bottom, so in a view 96 high row 2 from the
  // bottom is X row 93. The window must be viewable and the pixel inside it. viewRed() takes bits
  // 16 to 23 as red, so the visual must have that layout.
  unsigned long viewPixel(int x, int yFromBottom) {
    Widget v = dialog.view.widget();
    XSync(XtDisplay(v), False);
    const int h = heightOf(v);
    XImage* image = XGetImage(XtDisplay(v), XtWindow(v), x, h - 1 - yFromBottom, 1, 1, AllPlanes, ZPixmap);
    // A failed read gives 0, which a caller sees as black.
    if (!image) return 0;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
  }
  Widget w(const char* name) { return named(dialog.dialogWidget(), name); }
  // Once the view's window has the zoomed size, drawn again.
  void settle() {
    int width = 0, height = 0;
    dialog.renderSize(&width, &height);
    const int zoomed = int(float(width) * dialog.zoom);
    // The widget takes its new size at once, but the GL view learns of it through an event, so its
    // own width lags behind. Drawing before the two agree would leave the picture at the old zoom.
    // A 64 wide page at zoom 2 waits for 128.
    pvtest::pumpUntil([&]() { return dialog.view.normal.width == zoomed; });
    dialog.view.normal.redrawNow();
    pvtest::drain();
  }

  VagwFlipBookDialog dialog;
  ColourHandler handler;
  bool samplingPut = false;
};

TEST_F(FlipBookDialog, RenderSizeWithoutResourcesIs320By240) {
  // The test display's resources cannot be taken out again: in a fresh process.
  if (!pvtest::inFreshProcess()) return;
  create(0, 0);
  int width = 0, height = 0;
  dialog.renderSize(&width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_EQ(widthOf(dialog.view.widget()), 320);
  // The scrolled window is 32 larger than the view in both directions: 320 + 32 and 240 + 32.
  EXPECT_EQ(widthOf(w("scrolledWindow")), 352);
  EXPECT_EQ(heightOf(w("scrolledWindow")), 272);
}

TEST_F(FlipBookDialog, RenderSizeFromTheFallbackResource) {
  // Without the size resources other tests put: in a fresh process.
  if (!pvtest::inFreshProcess()) return;
  put("*flipBookSize: 200");
  // With no width or height resource of its own, the one size serves for both directions, which
  // makes the render size square.
  create(0, 0);
  int width = 0, height = 0;
  dialog.renderSize(&width, &height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 200);
}

// The width resource takes precedence over the general size even when its value cannot be
// converted: the width becomes 0 and does not fall back to 200, while the height still takes 200.
// The mistake then shows up as an error at render time.
TEST_F(FlipBookDialog, NonIntegerSizeResourceGivesZeroAndTheRenderSaysSo) {
  put("*flipBookSize: 200");
  put("*flipBookWidth: wide");
  // The conversion happens inside create(), so the capture has to begin before it to catch the Xt
  // warning.
  testing::internal::CaptureStderr();
  create(0, 0);
  const std::string warned = testing::internal::GetCapturedStderr();
  EXPECT_NE(warned.find("String to Int conversion failed."), std::string::npos) << warned;
  // Starts at -1 so that the 0 expected below can only have been written by renderSize().
  int width = -1, height = 0;
  dialog.renderSize(&width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 200);
  dialog.setSceneHandlers(&handler, nullptr);
  dialog.setFirstFrame(1);
  dialog.setLastFrame(3);
  dialog.startRender();
  // Fatal, because the next line indexes the first error. The message carries the size at fault,
  // and no page may have been made.
  ASSERT_EQ(dialog.shownErrors.size(), 1u);
  EXPECT_NE(dialog.shownErrors[0].find("0 x 200"), std::string::npos) << dialog.shownErrors[0];
  EXPECT_EQ(dialog.pages.count(), 0);
}

// An unknown method leaves the sampling unset and the resample options hidden. A known one is
// accepted with a trailing blank, which the resource database keeps as part of the value, and sets
// the menu and both rates.
TEST_F(FlipBookDialog, SamplingResource) {
  struct Case {
    const char* value;
    int method;
    const char* label;
    bool resampleMapped;
  } cases[] = {
      {"*flipBookSamplingMethod: fastest", VAG_SAMPLE_UNSET, nullptr, false},
      {"*flipBookSamplingMethod: sample60to24 ", VAG_SAMPLE_60_TO_24, "60->24 fps", true},
  };
  for (const Case& c : cases) {
    put(c.value);
    // Every case needs a dialog of its own, as the resource is taken up when the dialog is
    // created. The second line replaces the first in the database.
    VagwFlipBookDialog d;
    d.setRenderSize(32, 24);
    d.create(pvtest::XtTestApp::get().shell, "flipBookDlg");
    EXPECT_EQ(d.samplingMethod(), c.method) << c.value;
    Boolean mapped = True;
    // The frame is hidden by not mapping it, so it stays managed and can be found by name in
    // either state; testing for its presence would prove nothing.
    XtVaGetValues(d.resampleOptionsFrame, XmNmappedWhenManaged, &mapped, nullptr);
    EXPECT_EQ(bool(mapped), c.resampleMapped) << c.value;
    if (c.label) {
      Widget history = nullptr;
      // The menu history is the button chosen last, so its label is what the closed option menu
      // shows.
      XtVaGetValues(d.sampleOptionMenu, XmNmenuHistory, &history, nullptr);
      ASSERT_NE(history, nullptr);
      EXPECT_EQ(pvtest::xmStringResource(history, XmNlabelString), c.label);
      EXPECT_EQ(d.sourceRate, 60);
      EXPECT_EQ(d.targetRate, 24);
    }
  }
}

TEST_F(FlipBookDialog, WidgetsByTheirNames) {
  create();
  for (const char* name : {"fileCascadeFlipBook",
                           "openBtn",
                           "saveAsBtn",
                           "closeBtn",
                           "optionsCascade",
                           "zoomDownBtn",
                           "windowSizeBtn",
                           "antiAliasToggle",
                           "includeAlphaMaskToggle",
                           "renderToDiskToggle",
                           "rgbToggle",
                           "jpegToggle",
                           "ppmToggle",
                           "sampleOptionMenu",
                           "button_0",
                           "button_11",
                           "renderStopBtn",
                           "frameText",
                           "frameScale",
                           "player",
                           "anchorFrameText",
                           "resampleOptionsFrame",
                           "scrolledWindow",
                           "mdraw"})
    EXPECT_NE(w(name), nullptr) << name;
  // The hook-only toggles are absent without their hooks.
  for (const char* name : {"useMWHUDToggle", "lockFilmPlateScaleToggle", "renderOverscanAreaToggle"})
    EXPECT_EQ(w(name), nullptr) << name;
  EXPECT_EQ(pvtest::xmStringResource(dialog.zoomUpButton, XmNlabelString), "Zoom Up");
  // The Zoom Up button also bears the name zoomDownBtn, so a lookup by that name says nothing
  // about which button it finds. The tests use the zoomUpButton and zoomDownButton fields instead.
  // Renaming it would break resource settings that use the name.
  EXPECT_STREQ(XtName(dialog.zoomUpButton), "zoomDownBtn");
  // The fourth output toggle writes a movie although its name speaks of jpeg. Tests therefore pick
  // the output toggles by index.
  EXPECT_STREQ(XtName(dialog.outputToggles[3]), "jpegToggle");
  EXPECT_EQ(pvtest::xmStringResource(dialog.outputToggles[3], XmNlabelString),
            "Output Quicktime (MJPEG) File");
  EXPECT_STREQ(dialog.anchorFrameBubble.text.chars(),
               "The scene frame that will be used as image frame 1. The\nanchor frame can be outside of the "
               "rendered frame range.\nImage frame 1 is never the result of interpolation.");

  // The hooks are set before create(), because the matching toggles are built only for hooks that
  // are present by then.
  VagwFlipBookDialog hooked;
  hooked.useMainWindowHUDChanged = [](VagwFlipBookDialog*, void*) {};
  hooked.lockFilmPlateScaleChanged = [](VagwFlipBookDialog*, void*) {};
  hooked.renderOverscanChanged = [](VagwFlipBookDialog*, void*) {};
  hooked.setRenderSize(32, 24);
  hooked.create(pvtest::XtTestApp::get().shell, "flipBookDlg");
  for (const char* name : {"useMWHUDToggle", "lockFilmPlateScaleToggle", "renderOverscanAreaToggle"})
    EXPECT_NE(named(hooked.dialogWidget(), name), nullptr) << name;
  // Overscan is only offered while the scale is not locked.
  EXPECT_FALSE(XtIsSensitive(hooked.renderOverscanToggle));
  // The last argument runs the toggle's value-changed callbacks. Without it the button would look
  // switched off, but the dialog would not hear of it and the overscan toggle would stay
  // insensitive.
  XmToggleButtonSetState(hooked.lockFilmPlateScaleToggle, False, True);
  EXPECT_FALSE(hooked.lockFilmPlateScale());
  EXPECT_TRUE(XtIsSensitive(hooked.renderOverscanToggle));
}

TEST_F(FlipBookDialog, ZoomSizesTheViewAndTheScrolledWindow) {
  create();
  showAndWait();
  // At zoom 1 a press of Zoom Down changes nothing; 1 is the lower limit.
  pvtest::press(dialog.zoomDownButton);
  EXPECT_EQ(dialog.zoom, 1.0f);
  dialog.zoomUp();
  dialog.zoomUp();
  EXPECT_EQ(dialog.zoom, 3.0f);
  EXPECT_EQ(widthOf(dialog.view.widget()), 192);
  EXPECT_EQ(heightOf(dialog.view.widget()), 144);
  // 3 is the upper limit: the button goes insensitive, and a direct call of zoomUp() further down
  // leaves the zoom as it is.
  EXPECT_FALSE(XtIsSensitive(dialog.zoomUpButton));
  EXPECT_TRUE(XtIsSensitive(dialog.zoomDownButton));
  // The 32 extra pixels do not grow with the zoom: 64 * 3 + 32 is 224, and after zooming down to 2
  // the width is 160.
  EXPECT_EQ(widthOf(dialog.scrolledWindow), 64 * 3 + 32);
  EXPECT_EQ(heightOf(dialog.scrolledWindow), 48 * 3 + 32);
  dialog.zoomUp();
  EXPECT_EQ(dialog.zoom, 3.0f);
  dialog.zoomDown();
  EXPECT_EQ(widthOf(dialog.scrolledWindow), 64 * 2 + 32);
}

// A typed number that falls in a gap goes to the next page after it, so with pages 1, 2 and 5 the
// number 3 leads to 5 although 2 is closer. Numbers outside the range go to the first or last
// page. Text that is no number, or none at all, rings the bell once and puts the current number
// back.
TEST_F(FlipBookDialog, FrameTextGoesToTheNearestPage) {
  create();
  showAndWait();
  putPages({1, 2, 5});
  // The order of the cases matters: "x" and the empty text expect 5 because "99" before them left
  // page 5 current.
  struct Case {
    const char* typed;
    int shown;
  } cases[] = {{"4", 5}, {"3", 5}, {"0", 1}, {"-40", 1}, {"2", 2}, {"99", 5}, {"x", 5}, {"", 5}};
  for (const Case& c : cases) {
    // The bell count runs on for the life of the dialog, so each case looks at the difference.
    const int bells = dialog.bellCount;
    typeAndReturn(dialog.frameText, c.typed);
    EXPECT_EQ(dialog.currentFrame(), c.shown) << c.typed;
    EXPECT_EQ(fieldText(dialog.frameText), std::to_string(c.shown)) << c.typed;
    EXPECT_EQ(dialog.bellCount - bells, c.typed[0] == 'x' || !c.typed[0] ? 1 : 0) << c.typed;
  }
  pvtest::drain();
  EXPECT_EQ(viewRed(10, 10), 100);  // page 5
}

TEST_F(FlipBookDialog, FrameScalePicksThePageOfTheNumber) {
  create();
  showAndWait();
  putPages({1, 2, 5});
  // The range is set by hand to span the page numbers, as no render has filled the controls here.
  XtVaSetValues(dialog.frameScale, XmNminimum, 1, XmNmaximum, 5, nullptr);
  XmScaleCallbackStruct call{};
  for (int value : {4, 1, 5}) {
    call.value = value;
    // Calling the callbacks does not move the slider; the value travels in the call data.
    XtCallCallbacks(dialog.frameScale, XmNvalueChangedCallback, &call);
    // In a gap the scale takes the page before the number, so 4 gives page 2, while the frame text
    // would go on to 5.
    EXPECT_EQ(dialog.currentFrame(), value == 4 ? 2 : value);
  }
}

TEST_F(FlipBookDialog, PlaybackKeepsTheGapsAsTime) {
  create();
  showAndWait();
  putPages({1, 2, 5});
  PeriodClock clock(dialog);
  dialog.setClock(&clock);
  // playForward() returns only after the last page has been reached, so the result can be checked
  // at once without pumping events.
  dialog.playForward();
  EXPECT_FALSE(dialog.isPlaying());
  // Page 2 for the three periods up to 5, then playing ends at the last.
  EXPECT_EQ(clock.shown, (std::vector<int>{1, 1, 2, 2, 2, 5}));
  EXPECT_EQ(fieldText(dialog.frameText), "5");

  putPages({1, 2, 3, 4});
  clock.shown.clear();
  dialog.playForward();
  EXPECT_EQ(clock.shown, (std::vector<int>{1, 1, 2, 3, 4}));
  // The clock is a local of this test, so the dialog must let go of it before it goes out of
  // scope.
  dialog.setClock(nullptr);
}

TEST_F(FlipBookDialog, CloseIsRefusedWhilePlayingOrRendering) {
  create();
  showAndWait();
  putPages({1, 2, 3, 4, 5, 6});
  PeriodClock clock(dialog);
  dialog.setClock(&clock);
  int bells = 0;
  clock.onTick = [&]() {
    // Acts once, at the third reading, when playback is well under way. The refusal must ring the
    // bell and leave the window open.
    if (clock.shown.size() != 3) return;
    dialog.close();
    bells = dialog.bellCount;
  };
  dialog.playForward();
  EXPECT_EQ(bells, 1);
  EXPECT_TRUE(dialog.isShown());
  dialog.setClock(nullptr);

  dialog.setSceneHandlers(&handler, nullptr);
  dialog.setFirstFrame(1);
  dialog.setLastFrame(3);
  // The hook below is a lambda without captures, so the client data is its only way to reach the
  // local counter.
  dialog.clientData = &bells;
  dialog.beforeFrame = [](VagwFlipBookDialog* d, void* data, int frame) {
    if (frame != 2) return;
    d->close();
    *static_cast<int*>(data) = d->bellCount;
  };
  dialog.startRender();
  // The count is cumulative: one bell from playback and one from the render.
  EXPECT_EQ(bells, 2);
  EXPECT_TRUE(dialog.isShown());
  // The refused close did not cut the render short; all three frames are there. With nothing
  // running, the close below goes through.
  EXPECT_EQ(dialog.pages.count(), 3);

  dialog.close();
  EXPECT_FALSE(dialog.isShown());
}

TEST_F(FlipBookDialog, RenderFromTheButtonFillsTheControlsAndShowsAtZoomTwo) {
  create();
  dialog.setSceneHandlers(&handler, nullptr);
  dialog.setFirstFrame(1);
  dialog.setLastFrame(5);
  showAndWait();
  EXPECT_EQ(pvtest::xmStringResource(dialog.renderButton, XmNlabelString), "Render\n1 - 5");
  // There is nothing to save until a render has made pages; the same button is checked as
  // sensitive after the render.
  EXPECT_FALSE(XtIsSensitive(dialog.saveAsButton));
  // The render runs to its end within the press, so the pages can be counted straight away.
  pvtest::press(dialog.renderButton);
  ASSERT_EQ(dialog.pages.count(), 5);
  EXPECT_EQ(dialog.currentFrame(), 1);
  EXPECT_TRUE(XtIsSensitive(dialog.saveAsButton));
  EXPECT_TRUE(XtIsSensitive(dialog.frameScale));
  EXPECT_TRUE(XtIsSensitive(dialog.frameText));
  int minimum = 0, maximum = 0, value = 0;
  XtVaGetValues(dialog.frameScale, XmNminimum, &minimum, XmNmaximum, &maximum, XmNvalue, &value, nullptr);
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 5);
  EXPECT_EQ(value, 1);
  typeAndReturn(dialog.frameText, "3");
  dialog.zoomUp();
  settle();
  // Frame 3 has red 60. The two points lie near the bottom-left corner and on the very last pixel
  // of the 128 x 96 view, so the picture must fill the whole zoomed window.
  EXPECT_EQ(viewRed(2, 2), 60);
  EXPECT_EQ(viewRed(127, 95), 60);
  pvtest::saveScreenshot(XtDisplay(dialog.shell()), XtWindow(dialog.shell()), "flipbook_window_zoom2");
}

// Drawn last at every draw of the view: notes whether the dialog had a page
// to show and the red of the picture about to be swapped onto the screen.
struct ViewDrawProbe : VgDrawable {
  explicit ViewDrawProbe(VagwFlipBookDialog& d) : dialog(d) {}
  void draw(bool) override {
    // During a render the page being made counts, otherwise the current one; a negative current
    // frame means that there is none.
    const bool page = dialog.rendering ? dialog.renderingPage != nullptr : dialog.currentFrame() >= 0;
    unsigned char rgba[4] = {};
    // Reads the middle pixel of the picture just drawn, which works because draw() is called with
    // the view's context current. The buffer starts at zero, so a read that yields nothing counts
    // as black.
    glReadPixels(dialog.view.normal.width / 2, dialog.view.normal.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba);
    draws.push_back({page, rgba[0]});
  }
  struct Draw {
    bool page;
    int red;
  };
  VagwFlipBookDialog& dialog;
  std::vector<Draw> draws;
};

// A render that starts the moment the window opens makes its first page
// before the view's first draw has come: that draw must show the page too.
TEST_F(FlipBookDialog, ARenderStartedAsTheWindowOpensShowsAPageAtEveryDrawOnceItHasOne) {
  create();
  dialog.setSceneHandlers(&handler, nullptr);
  dialog.setFirstFrame(1);
  dialog.setLastFrame(5);
  ViewDrawProbe probe(dialog);
  // Added before the window is shown, so that the very first draw is noted too.
  dialog.view.normal.addOverlayDrawable(&probe);
  dialog.show();
  // Called directly, with no events handled since show(), so the render begins before the view has
  // had its first draw.
  dialog.renderButtonPressed();
  pvtest::drain();
  // The probe is a local object and the view holds its address, so it is taken out before the test
  // ends.
  dialog.view.normal.removeOverlayDrawable(&probe);
  ASSERT_EQ(dialog.pages.count(), 5);
  std::string trace;
  int withPage = 0, blank = 0;
  for (const ViewDrawProbe::Draw& d : probe.draws) {
    trace += (d.page ? "page:" : "none:") + std::to_string(d.red) + " ";
    withPage += d.page;
    // The handler's frames have reds from 20 to 100, so a red of 0 while there is a page means
    // that the page was not drawn.
    blank += d.page && d.red == 0;
  }
  EXPECT_GE(withPage, 5) << trace;
  EXPECT_EQ(blank, 0) << "the view drew no page while it had one: " << trace;
}

TEST_F(FlipBookDialog, TransparencyDiscardsPagesAndDrawsTheCheckerboard) {
  create();
  showAndWait();
  putPages({1, 2, 3});
  dialog.setFirstFrame(1);
  dialog.setLastFrame(3);
  // Switching transparency with notification drops the three pages at once, since they were made
  // under the other setting. The empty view then shows the checkerboard.
  XmToggleButtonSetState(dialog.includeAlphaToggle, True, True);
  EXPECT_TRUE(dialog.includeAlpha());
  EXPECT_EQ(dialog.pages.count(), 0);
  dialog.zoomUp();
  settle();
  // Squares of 20 pixels at zoom 2, 0.4 grey at the bottom-left corner.
  struct Case {
    int x, y, red;
  } cases[] = {{0, 0, 102},   {19, 19, 102},  {20, 0, 152},  {0, 20, 152},
               {20, 20, 102}, {127, 95, 102}, {110, 95, 152}};
  // A square is dark when x / 20 + y / 20, each rounded down, is even. At 127,95 that is 6 + 4, so
  // 102 (0.4 * 255); at 110,95 it is 5 + 4, so 152.
  for (const Case& c : cases) EXPECT_EQ(viewRed(c.x, c.y), c.red) << c.x << "," << c.y;
}

TEST_F(FlipBookDialog, OutputTogglesAreOneOfFour) {
  create();
  XmToggleButtonSetState(dialog.includeAlphaToggle, True, True);
  // The pages come after the transparency toggle, because switching that on would have discarded
  // them.
  putPages({1, 2});
  XmToggleButtonSetState(dialog.outputToggles[0], True, True);
  EXPECT_EQ(dialog.outputType(), VAG_OUTPUT_RGB);
  EXPECT_TRUE(dialog.includeAlpha());
  // Choosing RGB kept transparency on, but choosing PPM turns it off. The toggle at index 2 must
  // then be the only one set, though no test code clears the others.
  XmToggleButtonSetState(dialog.outputToggles[2], True, True);
  EXPECT_EQ(dialog.outputType(), VAG_OUTPUT_PPM);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bool(XmToggleButtonGetState(dialog.outputToggles[i])), i == 2);
  // Switched off without its notification: the pages stay.
  EXPECT_FALSE(dialog.includeAlpha());
  EXPECT_EQ(dialog.pages.count(), 2);
}

TEST_F(FlipBookDialog, HidingResetsTheRangeConfigurationAndPages) {
  create();
  showAndWait();
  putPages({1, 2});
  dialog.setFirstFrame(4);
  dialog.setLastFrame(9);
  dialog.glConfig().aspectRatio = 2.0f;
  dialog.hide();
  EXPECT_EQ(dialog.renderFirst, -1);
  EXPECT_EQ(dialog.renderLast, -1);
  // Compared with a newly made configuration, so the check holds whatever the default aspect ratio
  // is.
  EXPECT_EQ(dialog.glConfig().aspectRatio, VgGLConfig().aspectRatio);
  EXPECT_EQ(dialog.pages.count(), 0);
  EXPECT_EQ(dialog.base, nullptr);
}

// ---- The render-size dialog ----

class FlipBookSizeDialog : public FlipBookDialog {
 protected:
  void SetUp() override {
    FlipBookDialog::SetUp();
    create(64, 48);
    showAndWait();
    // The hook has no captures and counts through the client data, so sizeChanges tells how often
    // the dialog announced a new render size.
    dialog.clientData = &sizeChanges;
    dialog.renderSizeChanged = [](VagwFlipBookDialog*, void* data) { ++*static_cast<int*>(data); };
  }
  // The size dialog is reached through a pointer, which is followed only after the button press
  // has opened it.
  VagwFlipBookDialog_SizeDialog& open() {
    pvtest::press(w("windowSizeBtn"));
    return *dialog.sizeDialog;
  }
  int sizeChanges = 0;
};

TEST_F(FlipBookSizeDialog, WithoutSizesOfferedTheUseSizeOfFrameIsAbsent) {
  VagwFlipBookDialog_SizeDialog& d = open();
  EXPECT_FALSE(XtIsManaged(d.sizeFromFrame));
  unsigned char top = 0;
  XtVaGetValues(d.springBox.form, XmNtopAttachment, &top, nullptr);
  // With the frame for the offered sizes gone, the fields below attach to the top of the form, so
  // no gap is left where it would be.
  EXPECT_EQ(top, XmATTACH_FORM);
  EXPECT_EQ(fieldText(d.noMatchWidth.text), "64");
  EXPECT_EQ(fieldText(d.noMatchHeight.text), "48");
  EXPECT_STREQ(XtName(d.noMatchHeight.text), "noMatchHeightFormText");
  EXPECT_STREQ(XtName(d.matchWidth.text), "matchWidthText");
  pvtest::saveShot(d, "flipbook_size_dialog");
  d.hide();

  // A film plate of 0 x 0 beside a viewpoint rectangle: the frame shows,
  // the film plate button stays insensitive.
  dialog.setViewpointAspectSize(160, 90);
  dialog.setFilmPlateSize(0, 0);
  // Opened again after hiding so that the sizes set above are taken up. The reference d from the
  // first opening still serves, as the same dialog is used again.
  open();
  EXPECT_TRUE(XtIsManaged(d.sizeFromFrame));
  EXPECT_TRUE(XtIsSensitive(d.viewpointButton));
  EXPECT_FALSE(XtIsSensitive(d.filmPlateButton));
  // The button fills both sets of fields, the matching and the free ones, which is why a width
  // from one and a height from the other are checked.
  pvtest::press(d.viewpointButton);
  EXPECT_EQ(fieldText(d.noMatchWidth.text), "160");
  EXPECT_EQ(fieldText(d.matchHeight.text), "90");
  d.hide();
}

TEST_F(FlipBookSizeDialog, MatchingTheAspectDerivesTheHeightAndApplies) {
  // Set before the dialog opens. The height comes from the width divided by the ratio: 640 / 1.333
  // is about 480.1, which becomes 480.
  dialog.glConfig().aspectRatio = 1.333f;
  VagwFlipBookDialog_SizeDialog& d = open();
  XmToggleButtonSetState(d.matchToggle, True, True);
  Boolean mapped = False;
  XtVaGetValues(d.matchDimForm, XmNmappedWhenManaged, &mapped, nullptr);
  EXPECT_TRUE(mapped);
  // Return does two things here: it derives the other dimension and applies the size, so the view
  // and the scrolled window have already changed when this returns.
  typeAndReturn(d.matchWidth.text, "640");
  EXPECT_EQ(fieldText(d.matchHeight.text), "480");
  int width = 0, height = 0;
  dialog.renderSize(&width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(sizeChanges, 1);
  EXPECT_EQ(widthOf(dialog.view.widget()), 640);
  EXPECT_EQ(widthOf(dialog.scrolledWindow), 672);
  d.hide();
}

TEST_F(FlipBookSizeDialog, ApplyingTheCurrentSizeOnlyResizesTheScrolledWindow) {
  VagwFlipBookDialog_SizeDialog& d = open();
  // Pulls the scrolled window out of step with the view. Applying an unchanged size still brings
  // it back to 64 + 32, but must not announce a change.
  XtVaSetValues(dialog.scrolledWindow, XmNwidth, 300, nullptr);
  EXPECT_TRUE(d.applyPressed());
  EXPECT_EQ(sizeChanges, 0);
  EXPECT_EQ(widthOf(dialog.scrolledWindow), 96);
  d.hide();
}

TEST_F(FlipBookSizeDialog, ANonNumberWidthNamesTheField) {
  VagwFlipBookDialog_SizeDialog& d = open();
  std::string message;
  // The answer is arranged before the entry is made, because the error box comes up while that
  // entry is being handled.
  pvtest::answerBox(d.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  typeAndReturn(d.noMatchWidth.text, "abc");
  pvtest::pumpUntil([&]() { return !message.empty(); });
  EXPECT_EQ(message, "Invalid input for Width.");
  EXPECT_EQ(sizeChanges, 0);
  int width = 0;
  // Either pointer may be null when just one dimension is wanted.
  dialog.renderSize(&width, nullptr);
  EXPECT_EQ(width, 64);
  d.hide();
}

// Each size field refuses a bad entry with the reason and shows the size in
// force again; nothing is applied.
TEST_F(FlipBookSizeDialog, ABadSizeIsRefusedByNameAndTheOldSizeShown) {
  dialog.glConfig().aspectRatio = 1.333f;
  VagwFlipBookDialog_SizeDialog& d = open();
  // Each case fails for a reason of its own: text that is no number, a number below the limit, an
  // empty field, and a number with a letter behind it. They cover width and height in both modes.
  struct Case {
    bool matching;
    bool widthRow;
    Widget field;
    const char* typed;
    const char* message;
    const char* oldText;
  };
  const Case cases[] = {
      {false, true, d.noMatchWidth.text, "abc", "Invalid input for Width.", "64"},
      {false, false, d.noMatchHeight.text, "-1", "The value of Height must be greater than or equal to 0.", "48"},
      {true, true, d.matchWidth.text, "", "No value entered for Width.", "64"},
      {true, false, d.matchHeight.text, "4x", "Invalid input for Height.", "48"},
  };
  for (const Case& c : cases) {
    XmToggleButtonSetState(d.matchToggle, c.matching, True);
    // In matching mode one row drives the other, so the row under test is chosen first.
    if (c.matching) d.chooseMatchRow(c.widthRow);
    std::string message;
    // Declared after message and so destroyed before it: an answer still pending can no longer
    // write to a string that is gone.
    pvtest::AnswerScope answers;
    pvtest::answerBox(d.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    typeAndReturn(c.field, c.typed);
    pvtest::pumpUntil([&]() { return !message.empty(); });
    for (char& ch : message)
      if (ch == '\n') ch = ' ';
    EXPECT_EQ(message, c.message) << XtName(c.field);
    EXPECT_EQ(fieldText(c.field), c.oldText) << XtName(c.field);
    EXPECT_EQ(sizeChanges, 0) << XtName(c.field);
  }
  d.hide();
}

}  // namespace

// ---- The save-images dialog ----

namespace {

class FlipBookSaveImages : public FlipBookDialog {
 protected:
  void SetUp() override {
    FlipBookDialog::SetUp();
    create(16, 12);
    showAndWait();
  }
  // Runs the check with the next error box answered and its text kept.
  bool refusedWith(VagwFlipBookSaveImgsDialog& d, const char* pattern, std::string* message) {
    // The text is cleared first because a filled message is the sign that the box was answered.
    // The wait is made only after a refusal; an accepted pattern raises no box and there would be
    // nothing to wait for.
    XmTextFieldSetString(d.patternField, const_cast<char*>(pattern));
    message->clear();
    pvtest::answerBox(d.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, message);
    const bool refused = !d.okAllowed();
    if (refused) pvtest::pumpUntil([&]() { return !message->empty(); });
    return refused;
  }
  pvtest::TempDir dir;
};

}  // namespace

TEST_F(FlipBookSaveImages, PatternFollowsTheOutputTypeAndTheRuleIsChecked) {
  dialog.setOutputType(VAG_OUTPUT_RGB);
  dialog.openSaveImagesDialog(false);
  VagwFlipBookSaveImgsDialog& d = dialog.saveImagesDialog;
  EXPECT_EQ(fieldText(d.patternField), "#.rgb");
  pvtest::saveShot(d, "flipbook_save_images_dialog");
  // Neither folder exists yet, so the accepted case also shows that checking the entry creates the
  // whole path.
  XmTextFieldSetString(d.dirSelector.textField, const_cast<char*>((dir.path() + "/a/b").c_str()));
  // The extension is compared without regard to case, so "#.RGB" passes for RGB output, while
  // ".tif" is refused with the extension that was expected.
  struct Case {
    const char* pattern;
    const char* message;  // null: accepted
  } cases[] = {
      {"##.rgb", "There must be one '#' character in the file pattern."},
      {"a/#.rgb", "The file pattern cannot contain the '/' character."},
      {"#.tif", "Expecting \".rgb\" at the end of the file pattern."},
      {"", "Enter a file pattern."},
      {"#.RGB", nullptr},
  };
  for (const Case& c : cases) {
    std::string message;
    if (!c.message) {
      XmTextFieldSetString(d.patternField, const_cast<char*>(c.pattern));
      EXPECT_TRUE(d.okAllowed()) << c.pattern;
      continue;
    }
    EXPECT_TRUE(refusedWith(d, c.pattern, &message)) << c.pattern;
    // The box wraps long lines.
    for (char& ch : message)
      if (ch == '\n') ch = ' ';
    EXPECT_EQ(message, c.message);
  }
  // The accepted check made the missing folder with its parent.
  EXPECT_TRUE(VtIsDirectory((dir.path() + "/a/b").c_str()));
  d.hide();

  // The pattern left in the field is adapted when the dialog opens again: a known extension is
  // replaced by that of the new output type, and a missing one is added. The part before it is
  // kept.
  XmTextFieldSetString(d.patternField, const_cast<char*>("shot#.rgb"));
  dialog.setOutputType(VAG_OUTPUT_JPEG);
  dialog.openSaveImagesDialog(false);
  EXPECT_EQ(fieldText(d.patternField), "shot#.jpg");
  d.hide();
  XmTextFieldSetString(d.patternField, const_cast<char*>("take#"));
  dialog.openSaveImagesDialog(false);
  EXPECT_EQ(fieldText(d.patternField), "take#.jpg");
  d.hide();
}

TEST_F(FlipBookSaveImages, SavingRenumbersFromTheStartImage) {
  // Numbers with gaps on purpose: renumbering from 1 closes them, so 3, 4 and 9 become 0001, 0002
  // and 0003.
  putPages({3, 4, 9});
  dialog.setOutputType(VAG_OUTPUT_RGB);
  pvtest::press(dialog.saveAsButton);
  VagwFlipBookSaveImgsDialog& d = dialog.saveImagesDialog;
  ASSERT_TRUE(d.isShown());
  XmTextFieldSetString(d.dirSelector.textField, const_cast<char*>(dir.path().c_str()));
  XmToggleButtonSetState(d.renumberToggle, True, True);
  EXPECT_TRUE(XtIsSensitive(d.renumberForm));
  XmTextFieldSetString(d.startField, const_cast<char*>("1"));
  // Return in the pattern field acts as OK: the files are written and the dialog closes. The
  // single "#" becomes the number in four digits.
  typeAndReturn(d.patternField, "#.rgb");
  EXPECT_FALSE(d.isShown());
  for (const char* name : {"0001.rgb", "0002.rgb", "0003.rgb"})
    EXPECT_TRUE(VtFileExists((dir.path() + "/" + name).c_str())) << name;
  EXPECT_FALSE(VtFileExists((dir.path() + "/0004.rgb").c_str()));
  EXPECT_FALSE(VtFileExists((dir.path() + "/0009.rgb").c_str()));
  // What was written loads back with the pixels of its page.
  VaguFlipBookFrameStore back;
  VtDArray<int> failed;
  ASSERT_EQ(back.loadFlipBookFiles(VtStr(dir.path().c_str()), 1, 3, failed), 3);
  // The third file must hold the page that was frame 9, which shows that the numbers changed and
  // the order did not.
  EXPECT_EQ(back.pages[2]->pixels[5], colourOf(9));
}

TEST_F(FlipBookSaveImages, RenderToDiskAsImagesGoesThroughTheDialog) {
  dialog.setSceneHandlers(&handler, nullptr);
  dialog.setFirstFrame(2);
  dialog.setLastFrame(4);
  XmToggleButtonSetState(dialog.renderToDiskToggle, True, True);
  // The dots in the label tell the user that a dialog comes before the render.
  EXPECT_EQ(pvtest::xmStringResource(dialog.renderButton, XmNlabelString), "Render to Disk\n2 - 4...");
  XmToggleButtonSetState(dialog.outputToggles[2], True, True);
  pvtest::press(dialog.renderButton);
  VagwFlipBookSaveImgsDialog& d = dialog.saveImagesDialog;
  ASSERT_TRUE(d.isShown());
  EXPECT_EQ(fieldText(d.patternField), "#.ppm");
  XmTextFieldSetString(d.dirSelector.textField, const_cast<char*>(dir.path().c_str()));
  // The press of the render button just opened the dialog; the frames are rendered and written
  // from here, with their own numbers 2 to 4.
  d.okPressed();
  EXPECT_FALSE(d.isShown());
  for (const char* name : {"0002.ppm", "0003.ppm", "0004.ppm"})
    EXPECT_TRUE(VtFileExists((dir.path() + "/" + name).c_str())) << name;
  // Rendering to disk keeps a single page in memory, the last one rendered, however long the range
  // is.
  EXPECT_EQ(dialog.pages.count(), 1);
  EXPECT_EQ(dialog.currentFrame(), 4);
}

// ---- Opening a flip book ----

namespace {

class FlipBookOpen : public FlipBookSaveImages {
 protected:
  // A 6 x 4 SGI image of the number's colour.
  void image(const std::string& name, int number) {
    // 24 is 6 * 4, one entry for each pixel; the two must change together.
    std::vector<uint32_t> pixels(24, colourOf(number));
    VgWriteImage(VtStr((dir.path() + "/" + name).c_str()), 6, 4, 100, pixels.data(), 0);
    ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages()) << name;
  }
  void openFolder(const std::string& path) {
    dialog.setDirectory(VtStr(dir.path().c_str()));
    dialog.openFlipBook();
    ASSERT_TRUE(dialog.openDialog.isShown());
    // Overwrites what the dialog chose when it opened, so the tests can select a folder or a plain
    // file alike.
    XmTextFieldSetString(dialog.openDialog.selectionText, const_cast<char*>(path.c_str()));
  }
  // The text of the error box that the action raises under parent.
  std::string boxOf(Widget parent, const std::function<void()>& action) {
    std::string message;
    // Both the answer and the wait use message, so it must be declared first; the scope ends any
    // pending answer before the string goes away.
    pvtest::AnswerScope answers;  // gone before the message is
    pvtest::answerBox(parent, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    action();
    pvtest::pumpUntil([&]() { return !message.empty(); });
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }
};

}  // namespace

TEST_F(FlipBookOpen, NumbersWithGapsLoadAndMapToTheEarlierPage) {
  image("1.rgb", 1);
  image("2.rgb", 2);
  image("10.rgb", 10);
  openFolder(dir.path());
  dialog.openSelected();
  ASSERT_TRUE(dialog.rangeDialog.isShown());
  EXPECT_EQ(fieldText(dialog.rangeDialog.firstText), "1");
  EXPECT_EQ(fieldText(dialog.rangeDialog.lastText), "10");
  dialog.rangeDialog.okPressed();
  EXPECT_FALSE(dialog.rangeDialog.isShown());
  EXPECT_FALSE(dialog.openDialog.isShown());
  ASSERT_EQ(dialog.pages.count(), 3);
  EXPECT_EQ(dialog.pages[2]->frame, 10);
  // The index runs from 0 for number 1, so number n is at n - 1. The missing numbers 3 to 9 point
  // to position 1, the page of frame 2.
  for (int n = 3; n <= 9; ++n) EXPECT_EQ(dialog.frameIndex[n - 1], 1) << n;
  int width = 0, height = 0;
  dialog.renderSize(&width, &height);
  // The dialog was created at 16 x 12; loading changes the render size to that of the images.
  EXPECT_EQ(width, 6);
  EXPECT_EQ(height, 4);
  EXPECT_EQ(dialog.currentFrame(), 1);
  EXPECT_TRUE(XtIsSensitive(dialog.frameScale));
  EXPECT_FALSE(dialog.loading);
  EXPECT_EQ(pvtest::xmStringResource(dialog.renderButton, XmNlabelString), " ");
  typeAndReturn(dialog.frameText, "7");
  // Typing goes forward over a gap to frame 10, although the index above maps 7 to the earlier
  // page.
  EXPECT_EQ(dialog.currentFrame(), 10);
}

TEST_F(FlipBookOpen, TheChosenRangeMustHaveItsFiles) {
  // The lowest number found is offered as the first frame even when it is 0, which the range
  // dialog then refuses. The name with three digits does not fit beside the four-digit ones, so
  // frame 8 counts as having no file.
  image("0000.rgb", 1);
  image("0007.rgb", 7);
  image("008.rgb", 8);
  openFolder(dir.path());
  dialog.openSelected();
  ASSERT_TRUE(dialog.rangeDialog.isShown());
  EXPECT_EQ(fieldText(dialog.rangeDialog.firstText), "0");
  // First 0 is below the dialog's minimum.
  const std::string belowMinimum =
      boxOf(dialog.rangeDialog.dialogWidget(), [&]() { dialog.rangeDialog.okPressed(); });
  EXPECT_FALSE(belowMinimum.empty());
  EXPECT_EQ(dialog.pages.count(), 0);
  dialog.rangeDialog.setRange(7, 8);
  EXPECT_EQ(boxOf(dialog.rangeDialog.dialogWidget(), [&]() { dialog.rangeDialog.okPressed(); }),
            "The file for frame 8 does not exist.");
  // A refused range leaves the dialog open, so the user can correct it; the next attempt uses the
  // same dialog.
  EXPECT_TRUE(dialog.rangeDialog.isShown());
  dialog.rangeDialog.setRange(7, 7);
  dialog.rangeDialog.okPressed();
  ASSERT_EQ(dialog.pages.count(), 1);
  EXPECT_EQ(dialog.pages[0]->frame, 7);
}

TEST_F(FlipBookOpen, ASelectionThatIsNoFlipBookIsRefused) {
  image("notes.txt", 1);
  openFolder(dir.path() + "/notes.txt");
  EXPECT_EQ(boxOf(dialog.openDialog.dialogWidget(), [&]() { dialog.openSelected(); }),
            "The selection must be a directory.");
  // A real directory with no images in it gets past the first check and meets the second. Neither
  // refusal may lead on to the range dialog.
  mkdir((dir.path() + "/empty").c_str(), 0700);
  XmTextFieldSetString(dialog.openDialog.selectionText, const_cast<char*>((dir.path() + "/empty").c_str()));
  EXPECT_EQ(boxOf(dialog.openDialog.dialogWidget(), [&]() { dialog.openSelected(); }),
            "There are no images of the form \"####.rgb\" in the selected directory.");
  EXPECT_FALSE(dialog.rangeDialog.isShown());
}

// ---- Movies from the window ----

namespace {

class FlipBookMovies : public FlipBookSaveImages {
 protected:
  // The first movie of the process makes libquicktime write its codec list
  // into $HOME: a home of this test's own.
  pvtest::TempDir home_;
  // Declared after home_, so the folder exists when HOME is pointed at it, and HOME is put back
  // before the folder is removed.
  pvtest::ScopedEnv homeEnv_{"HOME", home_.path().c_str()};
  void SetUp() override {
    FlipBookSaveImages::SetUp();
    dialog.setDirectory(VtStr(dir.path().c_str()));
    dialog.setSceneHandlers(&handler, nullptr);
    dialog.setFirstFrame(1);
    dialog.setLastFrame(4);
    XmToggleButtonSetState(dialog.outputToggles[3], True, True);
  }
  std::string moviePath() const { return dir.path() + "/take.mov"; }
  // Opens the finished file anew, so the count comes from what was written and not from the
  // dialog's own state.
  int movieFrames() {
    VgVideoFile movie(moviePath().c_str(), true);
    return movie.frameCount();
  }
  // A missing file gives -1, which cannot be mistaken for an empty one.
  off_t sizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
  }
};

}  // namespace

TEST_F(FlipBookMovies, SaveAsAMovieAsksBeforeReplacingOne) {
  dialog.startRender();
  ASSERT_EQ(dialog.pages.count(), 4);
  {
    // The older file is plain text of 13 bytes and is closed before the dialog runs, so its size
    // later tells whether it was touched.
    FILE* f = fopen(moviePath().c_str(), "w");
    fputs("an older take", f);
    fclose(f);
  }
  pvtest::press(dialog.saveAsButton);
  VwFSDialog& d = dialog.saveAsDialog;
  ASSERT_TRUE(d.isShown());
  Boolean mapped = False;
  XtVaGetValues(dialog.saveAsDialog.mjpegOptionsForm, XmNmappedWhenManaged, &mapped, nullptr);
  EXPECT_TRUE(mapped);
  pvtest::saveShot(d, "flipbook_save_movie_dialog");
  XmTextFieldSetString(d.selectionText, const_cast<char*>(moviePath().c_str()));
  std::string question;
  pvtest::answerBox(d.dialogWidget(), "questionMessageBox", XmDIALOG_CANCEL_BUTTON, &question);
  d.okPressed();
  EXPECT_EQ(question, "File exists, overwrite?");
  // Cancelling the question must leave the older file as it was. The second try answers OK, and
  // the file then opens as a movie with four frames.
  EXPECT_EQ(sizeOf(moviePath()), 13);
  pvtest::answerBox(d.dialogWidget(), "questionMessageBox", XmDIALOG_OK_BUTTON, &question);
  d.okPressed();
  EXPECT_EQ(movieFrames(), 4);
  EXPECT_STREQ(dialog.lastOutput().path.chars(), moviePath().c_str());
}

TEST_F(FlipBookMovies, RenderToDiskAsAMovieTakesItsPathFromTheDialog) {
  XmToggleButtonSetState(dialog.renderToDiskToggle, True, True);
  VwFSDialog& d = dialog.renderDirDialog;
  std::string rate;
  // Arranged before the press, because the press does not return until this dialog has been dealt
  // with. The frame rate is read while the dialog is up, before OK closes it.
  pvtest::whenShown(dialog.dialogWidget(), "renderDirDialog", [&](Widget) {
    rate = fieldText(dialog.renderDirDialog.frameRateText);
    XmTextFieldSetString(d.selectionText, const_cast<char*>(moviePath().c_str()));
    d.okPressed();
  });
  XtIntervalId guard = pvtest::watchdog(dialog.dialogWidget());
  pvtest::press(dialog.renderButton);
  // The guard timer is removed as soon as the press has returned, so that it cannot go off in a
  // later test.
  XtRemoveTimeOut(guard);
  EXPECT_EQ(rate, "60.000");
  EXPECT_EQ(movieFrames(), 4);
  // As with images, a single page stays in memory after rendering to disk, though the movie holds
  // all four frames.
  EXPECT_EQ(dialog.pages.count(), 1);
  EXPECT_STREQ(dialog.lastOutput().path.chars(), moviePath().c_str());
}
