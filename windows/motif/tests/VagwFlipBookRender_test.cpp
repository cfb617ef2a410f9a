// The flip book's render loops on the private Xvfb: pages per frame, the
// accumulation antialiasing against a manual accumulation of the same
// passes, an empty range, a stop request, resampled and one-image renders,
// alpha buffers, the overlays, movies, the bracket scripts and the Render
// button's labels.
#include <gtest/gtest.h>
// gtest before the X headers, whose macros clash with its names.
#include <GL/gl.h>
#include <lqt/quicktime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "graphics/VgGLFont.h"
#include "graphics/VgxContext.h"
#include "media/VgImageFile.h"
#include "media/VgVideoFile.h"
#include "media/VtAudioSamples.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"
#include "motion/tests/MotionTestSupport.h"
#include "scene/tests/SceneGl.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"
#include "windows/motif/VagwFlipBookDialog.h"

namespace {

// Pages hold 0xRRGGBBAA words (read as ABGR bytes).

// Frames 1..frames; each draws a white triangle with a slanted edge whose
// position moves with the frame, in an orthographic view of one unit a pixel.
class TriangleHandler : public VaguFlipBookDialog_SceneHandler {
 public:
  explicit TriangleHandler(int frames) : frames_(frames) {}
  void setScene(VagAnim*, void*, VgDrawingArea*) override {}
  VagAnim* scene() override { return nullptr; }
  void setFrame(int frame) override { frame_ = frame; }
  // Counts every call, even one that draws no triangle, so a test can tell passes from images. The
  // clear uses whatever clear colour the caller has set, and only the modelview matrix is reset,
  // which leaves the caller's projection and its jitter in force.
  void render(float time) override {
    ++renders;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The overlay tests switch the triangle off here, so that only the background and the overlays
    // leave pixels.
    if (!drawTriangle) return;
    // The time may be fractional, so a resampled image lands between two frames. At time 5 the
    // corners are (-15, -20), (15, -17) and (-8, 20).
    const float x = -20.0f + time;
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    glVertex3f(x, -20, 0);
    glVertex3f(x + 30, -17, 0);
    glVertex3f(x + 7, 20, 0);
    glEnd();
  }
  int currentFrame() override { return frame_; }
  // Both ends are included. With ten frames, 1 to 3 gives 3, while 20 to 30 gives 0, the empty
  // range that makes the dialog ring its bell.
  int frameCount(int first, int last) override {
    int n = 0;
    for (int f = first; f <= last; ++f) n += hasFrame(f);
    return n;
  }
  // Gives the next frame that exists or -1 past the end. With ten frames, 0 and -5 both give 1, 9
  // gives 10 and 10 gives -1.
  int nextFrame(int frame) override { return frame + 1 <= frames_ ? (frame < 1 ? 1 : frame + 1) : -1; }
  // The mirror of nextFrame: a frame past the end falls back to the last one. With ten frames, 25
  // gives 10, 2 gives 1, and 1 or less gives -1.
  int previousFrame(int frame) override {
    return frame - 1 >= 1 ? (frame > frames_ ? frames_ : frame - 1) : -1;
  }
  bool hasFrame(int frame) override { return frame >= 1 && frame <= frames_; }
  void audioFormat(int* c, int* r, int* b) override { *c = *r = *b = 0; }

  // Passes drawn, not images: an antialiased image adds eight.
  int renders = 0;
  bool drawTriangle = true;

 private:
  int frames_;
  int frame_ = 0;
};

class FlipBookRender : public scenetest::SceneGl {
 protected:
  // The first movie of the process makes libquicktime write its codec list
  // into $HOME: a home of this test's own.
  pvtest::TempDir home_;
  // Must stay below home_, whose path it reads when it is constructed. Members are destroyed in
  // reverse, so this goes before the folder does.
  pvtest::ScopedEnv homeEnv_{"HOME", home_.path().c_str()};
  void SetUp() override {
    // The message list is shared by the whole process, so messages left by an earlier test would
    // otherwise fail the checks of this one.
    VtGlobalExceptionHandler().clear();
    open(64, 48);
    config.orthoMode = 1;
    config.setSize(64, 48, 3600);
    dialog.display = display_;
    dialog.shareCell = &shareCell_;
    dialog.config = &config;
    dialog.sceneHandler = &handler;
    dialog.renderWidth = 64;
    dialog.renderHeight = 48;
    dialog.setSamplingMethod(VAG_SAMPLE_EVERY);
  }
  void TearDown() override {
    VtGlobalExceptionHandler().clear();
    scenetest::SceneGl::TearDown();
  }
  // Renders the frames first to last, both included. startRender returns once the render has
  // ended, so the tests look at the pages straight away. Both first-frame fields are set, since
  // the dialog keeps the requested one apart from the one it renders from.
  void render(int first, int last) {
    dialog.requestedFirst = dialog.renderFirst = first;
    dialog.renderLast = last;
    dialog.startRender();
  }
  // Saves the page under <build>/screenshots/<name>.png.
  static void show(const VagFramePage& page, const char* name) {
    // The folder may be there from an earlier test, so the result of mkdir is ignored.
    const std::string folder = pvtest::buildFolder() + "/screenshots";
    mkdir(folder.c_str(), 0777);
    // Leaves only this write's messages for the check below. It also drops those of the render
    // before it, so a test that checks them has to do so before it calls show.
    VtGlobalExceptionHandler().clear();
    VgWriteImage(VtStr((folder + "/" + name + ".png").c_str()), page.width(), page.height(), 100, page.pixels,
                 VG_IMAGE_PNG24);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << name;
  }

  // The dialog keeps plain pointers to the configuration and the handler. Declared after them, it
  // is destroyed first and they outlive it.
  VgGLConfig config;
  TriangleHandler handler{10};
  VagwFlipBookDialog dialog;
};

TEST_F(FlipBookRender, TenFramesGiveTenPagesNumberedAsTheirFrames) {
  render(1, 10);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages());
  ASSERT_EQ(dialog.pages.count(), 10);
  EXPECT_EQ(handler.renders, 10);
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(dialog.pages[i], nullptr);
    EXPECT_EQ(dialog.pages[i]->frame, i + 1);
    EXPECT_EQ(dialog.pages[i]->width(), 64);
    EXPECT_EQ(dialog.pages[i]->height(), 48);
  }
  EXPECT_EQ(dialog.currentPage, 0);
  // pageNumbered turns a frame number into an index in the pages: frame 7 is the seventh page,
  // index 6.
  EXPECT_EQ(dialog.pageNumbered(7), 6);
  // The triangle moves one pixel a frame: the pages differ.
  EXPECT_NE(dialog.pages[0]->pixel(20, 24), dialog.pages[9]->pixel(20, 24));
  show(*dialog.pages[4], "flipbook_frame5");
}

TEST_F(FlipBookRender, AntialiasedImageIsTheMeanOfTheEightJitteredPasses) {
  dialog.setAntialias(true);
  render(3, 3);
  ASSERT_EQ(dialog.pages.count(), 1);
  EXPECT_EQ(handler.renders, 8);
  const VagFramePage& page = *dialog.pages[0];
  show(page, "flipbook_antialiased");

  // The same eight passes accumulated by hand in the fixture's buffer.
  glEnable(GL_DEPTH_TEST);
  // The handler's render clears with this colour in each pass below. The accumulation buffer has
  // to be emptied as well, or its old contents would be added to the sum.
  glClearColor(0, 0, 0, 0);
  glClearAccum(0, 0, 0, 0);
  glClear(GL_ACCUM_BUFFER_BIT);
  // The shift has to be set before loadProjection, which carries it into the projection matrix.
  // The handler then draws with that matrix untouched, so each pass covers slightly different
  // pixels along the edges.
  for (const auto& offset : VagwFlipBookDialog::kJitter) {
    config.imageAAShift[0] = offset[0];
    config.imageAAShift[1] = offset[1];
    glViewport(0, 0, 64, 48);
    config.loadProjection(64, 48);
    handler.render(3.0f);
    // Eight passes at a weight of 0.125 add up to exactly 1, so the sum is already the mean and is
    // returned with a factor of 1.
    glAccum(GL_ACCUM, 0.125f);
  }
  glAccum(GL_RETURN, 1.0f);
  glFinish();
  std::vector<uint32_t> manual(64 * 48);
  // ABGR bytes read as a little-endian 32-bit word put red in the top byte, the same layout as the
  // pages, so words can be compared channel by channel.
  glReadPixels(0, 0, 64, 48, GL_ABGR_EXT, GL_UNSIGNED_BYTE, manual.data());
  int partial = 0, worst = 0;
  for (int i = 0; i < 64 * 48; ++i) {
    const uint32_t a = page.pixels[i], b = manual[size_t(i)];
    // Shifts of 8, 16 and 24 bits pick blue, green and red. Alpha, the lowest byte, is left out of
    // the comparison.
    for (int c = 1; c < 4; ++c) {
      const int va = int(a >> (8 * c) & 0xFF), vb = int(b >> (8 * c) & 0xFF);
      worst = std::max(worst, std::abs(va - vb));
    }
    const int g = int(a >> 16 & 0xFF);
    // The triangle is white, so green stands for all three colours. A pixel covered in one pass of
    // eight comes to about 32 and in seven of eight to about 223, both well inside these limits.
    partial += g > 10 && g < 245;
  }
  // One level of difference is allowed for rounding in the accumulation.
  EXPECT_LE(worst, 1);
  // Edge pixels are blends, which a single pass never gives.
  EXPECT_GT(partial, 10);
}

TEST_F(FlipBookRender, WithoutAntialiasingOnePassPerImageAndNoBlends) {
  render(1, 4);
  EXPECT_EQ(handler.renders, 4);
  // Frame 3 again, the one the antialiasing test renders. Here each pixel must be fully black or
  // fully white.
  const VagFramePage& page = *dialog.pages[2];
  for (size_t i = 0; i < page.pixelCount(); ++i) {
    const int g = int(page.pixels[i] >> 16 & 0xFF);
    ASSERT_TRUE(g == 0 || g == 255) << i;
  }
}

TEST_F(FlipBookRender, RangeWithoutFramesRingsTheBellAndKeepsThePages) {
  render(1, 3);
  ASSERT_EQ(dialog.pages.count(), 3);
  VagFramePage* before = dialog.pages[0];
  // The handler has frames 1 to 10, so this range holds none of them. The render has to find that
  // out before it drops the pages it already has.
  render(20, 30);
  EXPECT_EQ(dialog.bellCount, 1);
  ASSERT_EQ(dialog.pages.count(), 3);
  // Compares addresses, not contents: the page must be the same object, not an identical one drawn
  // again.
  EXPECT_EQ(dialog.pages[0], before);
}

TEST_F(FlipBookRender, StopAfterThreeImagesLeavesThreePlayablePages) {
  struct Counter {
    int seen = 0;
  } counter;
  dialog.clientData = &counter;
  // The counter reaches the callback through clientData, which comes back as the void pointer. It
  // is a local, which is enough because the render ends before the test does.
  dialog.beforeFrame = [](VagwFlipBookDialog* d, void* data, int) {
    if (++static_cast<Counter*>(data)->seen == 3) d->stopRequest = 1;
  };
  render(1, 10);
  // The request is made just before the third image, and there are still three pages: the image in
  // hand is finished and the loop ends before the fourth.
  ASSERT_EQ(dialog.pages.count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog.pages[i]->frame, i + 1);
  EXPECT_EQ(dialog.pageNumbered(3), 2);
  EXPECT_EQ(dialog.frameStepInterval(true), 1);
  EXPECT_FALSE(dialog.rendering);
}

TEST_F(FlipBookRender, SizeBeyondTheBufferLimitIsReportedAndRendersNothing) {
  // 1 << 20 is 1048576, the width named in the expected message.
  dialog.renderWidth = 1 << 20;
  dialog.renderHeight = 8;
  // Frame memory for this size is refused or the buffer is: either way a
  // message and no page, and the program goes on.
  render(1, 2);
  ASSERT_EQ(dialog.shownErrors.size(), 1u);
  // rfind with position 0 can only match at the very start, so this tests for a prefix and lets
  // the message go on with details.
  EXPECT_EQ(dialog.shownErrors[0].rfind("The render size 1048576 x 8 does not fit in an offscreen buffer", 0),
            0u)
      << dialog.shownErrors[0];
  EXPECT_EQ(dialog.pages.count(), 0);
  // The failed start must also drop the rendering state, or the dialog would go on as if a render
  // were running.
  EXPECT_FALSE(dialog.rendering);
}

// The program's X error handler ends the program on any error; this one
// counts them instead, so the test sees what would have ended it.
int xErrors = 0;
// Xlib passes no user data to an error handler, hence the global counter. It ignores the value
// returned.
int countXErrors(Display*, XErrorEvent* e) {
  ADD_FAILURE() << "X error " << int(e->error_code) << " on request " << int(e->request_code) << "."
                << int(e->minor_code);
  ++xErrors;
  return 0;
}

// Without the fixture's own buffer, whose flushes would be counted too.
TEST(FlipBookRenderAlpha, AlphaBufferRaisesNoXError) {
  VtGlobalExceptionHandler().clear();
  Display* display = pvtest::glDisplay();
  ASSERT_NE(display, nullptr);
  // Starts empty, so the render has no context to share with and must cope with that.
  GLXContext shareCell = nullptr;
  VgGLConfig config;
  config.orthoMode = 1;
  config.setSize(64, 48, 3600);
  TriangleHandler handler(4);
  VagwFlipBookDialog dialog;
  dialog.display = display;
  dialog.shareCell = &shareCell;
  dialog.config = &config;
  dialog.sceneHandler = &handler;
  dialog.renderWidth = 64;
  dialog.renderHeight = 48;
  dialog.setSamplingMethod(VAG_SAMPLE_EVERY);
  dialog.setIncludeAlpha(true);
  // Green, so that a clear to the background colour instead of 0 would show in the corner pixel.
  dialog.backgroundColour = 0x00FF00;
  xErrors = 0;
  // X reports errors some time after the request. This round trip delivers those of earlier
  // requests to the old handler, so they are not counted as the render's.
  XSync(display, False);
  auto previous = XSetErrorHandler(countXErrors);
  dialog.requestedFirst = dialog.renderFirst = 1;
  dialog.renderLast = 2;
  dialog.startRender();
  // Waits for the render's own errors while the counting handler is still in place. Without it a
  // late one would reach the previous handler and be missed.
  XSync(display, False);
  XSetErrorHandler(previous);
  EXPECT_EQ(xErrors, 0);
  ASSERT_EQ(dialog.pages.count(), 2) << ::testing::PrintToString(dialog.shownErrors);
  // With alpha the background is cleared to 0 whatever its colour; the
  // triangle is opaque.
  EXPECT_EQ(dialog.pages[0]->pixel(0, 0), 0u);
  // Taking the view as centred on the origin, this pixel lies near x = -11.5 at mid height. In
  // frame 1 the left edge is near x = -15.4 there, so the pixel is inside the triangle.
  EXPECT_EQ(dialog.pages[0]->pixel(20, 24), 0xFFFFFFFFu);
  // The buffer filled the empty share cell and emptied it again, so a second
  // render does not share lists with a destroyed context.
  EXPECT_EQ(shareCell, nullptr);
  // The range is unchanged, and the count stays at 2 because a new render replaces the pages
  // instead of adding to them.
  dialog.startRender();
  EXPECT_EQ(dialog.pages.count(), 2);
}

// ---- Resampled renders ----

// Times where the triangle handler has frames, drawn at the time.
class TriangleTimes : public VaguFlipBookDialog_ResampleHandler {
 public:
  explicit TriangleTimes(TriangleHandler& frames) : frames_(frames) {}
  VagAnim* scene() override { return nullptr; }
  void setTime(float t) override { time_ = t; }
  // Goes through the triangle handler, so its counter also counts the resampled passes.
  void render() override { frames_.render(time_); }
  void finishTime() override { ++finished; }
  // Stops at 8 although the handler has ten frames, so that a render of 1 to 10 meets times it has
  // to skip.
  bool hasTime(float t) override { return t >= 1 && t <= 8; }
  int finished = 0;

 private:
  TriangleHandler& frames_;
  float time_ = 0;
};

TEST_F(FlipBookRender, ResampledRenderNumbersPagesByImageAndSkipsMissingTimes) {
  TriangleTimes times(handler);
  dialog.resampleHandler = &times;
  dialog.setSamplingMethod(VAG_SAMPLE_60_TO_24);
  struct Case {
    bool antialias;
    int passes;
  } cases[] = {{false, 1}, {true, 8}};
  for (const Case& c : cases) {
    dialog.setAntialias(c.antialias);
    // Both counters only ever grow, so they are reset for each case: one pass an image first, then
    // eight.
    handler.renders = 0;
    times.finished = 0;
    VtDArray<float> t;
    VtDArray<int> images;
    VtDArray<bool> valid;
    // Asks the dialog for its own list of times and takes the number of usable ones as the
    // expected page count. The refused times are the last ones, so the first entries of images
    // match the pages one for one.
    const int expected = dialog.resampleTimes(1, 10, &times, t, images, valid);
    ASSERT_LT(expected, t.count());  // times past 8 are refused
    render(1, 10);
    ASSERT_EQ(dialog.pages.count(), expected);
    for (int i = 0; i < expected; ++i) EXPECT_EQ(dialog.pages[i]->frame, images[i]);
    EXPECT_EQ(handler.renders, expected * c.passes);
    EXPECT_EQ(times.finished, expected * c.passes);
    // Skipped times must not end the render by way of a stop request, which would be left set
    // here.
    EXPECT_EQ(dialog.stopRequest, 0);
  }
}

TEST_F(FlipBookRender, OneImageMakesAOnePageFlipBook) {
  render(1, 3);
  // Frame 4 is set in the handler, 17 is the number given to the page, and 4.0 is the time drawn.
  // The number is not tied to the scene's frames, which end at 10. The three pages from before are
  // replaced.
  ASSERT_TRUE(dialog.renderOneImage(4, 17, 4.0f));
  ASSERT_EQ(dialog.pages.count(), 1);
  EXPECT_EQ(dialog.pages[0]->frame, 17);
  EXPECT_EQ(dialog.pageNumbered(17), 0);
  // One page of 64 by 48 pixels at 4 bytes each, 12288 bytes.
  EXPECT_EQ(dialog.length, 64u * 48u * 4u);
  EXPECT_EQ(handler.currentFrame(), 4);  // no saved frame is restored
}

// ---- Overlays ----

TEST(FlipBookTimecodeText, Table) {
  VaMotion motion;
  // Frame 5 carries a timecode and frame 6 has none, while 99 in the table is not in the motion at
  // all. The last two have to give the same dashes as a null scene.
  VaFrame withCode(5, 0), without(6, 0);
  withCode.setTimecode("master", pvtest::timecodeOf("01:02:03:04"), 0);
  motion.appendFrame(withCode);
  motion.appendFrame(without);
  VagAnim anim;
  anim.setMotion(&motion);
  struct Case {
    VagAnim* anim;
    int frame;
    bool drop;
    const char* text;
  } cases[] = {
      {nullptr, 5, false, "--:--:--:--"}, {&anim, 6, false, "--:--:--:--"}, {&anim, 99, false, "--:--:--:--"},
      {&anim, 5, false, "01:02:03:04"},   {&anim, 5, true, "01:02:03;04"},  {&anim, 6, true, "--:--:--;--"},
  };
  // The drop flag changes only the last separator, from a colon to a semicolon, and does so in the
  // dashes too.
  for (const Case& c : cases)
    EXPECT_STREQ(VagwFlipBookDialog::timecodeText(c.anim, c.frame, c.drop).chars(), c.text)
        << c.frame << " " << c.drop;
  // The motion is a local of this test, so the scene lets go of it before either is destroyed.
  anim.setMotion(nullptr);
}

class FlipBookOverlays : public FlipBookRender {
 protected:
  // The base set-up has to run first, since the sizes here replace the ones it sets. The text
  // functions are global and are put back in TearDown.
  void SetUp() override {
    FlipBookRender::SetUp();
    VgTextFunctions f;
    f.drawString = VgBitmapDrawString;
    f.fontHeight = VgBitmapFontHeight;
    f.stringWidth = VgBitmapStringWidth;
    f.ascent = VgBitmapFontAscent;
    f.adjustedAscent = VgBitmapFontAscent;
    f.descent = VgBitmapFontDescent;
    VgSetTextFunctions(f);
    handler.drawTriangle = false;
    // Neither cyan nor black, so the text and its shadows can be counted apart from the
    // background.
    dialog.backgroundColour = 0x808080;
    dialog.renderWidth = 160;
    dialog.renderHeight = 64;
    // Kept equal to the render size, so that one unit stays one pixel and the overlay positions
    // can be checked in pixels.
    config.setSize(160, 64, 3600);
  }
  void TearDown() override {
    VgSetTextFunctions(VgTextFunctions());
    FlipBookRender::TearDown();
  }
  // Drops the alpha byte: 0x00FFFFFF becomes 0x00FFFF, which is cyan.
  static uint32_t rgb(const VagFramePage& p, int x, int y) { return p.pixel(x, y) >> 8; }
  // Pixels of colour inside [x0, x1] x [y0, y1], and anywhere.
  static int count(const VagFramePage& p, uint32_t colour, int x0, int x1, int y0, int y1) {
    int n = 0;
    // Both ends are included, so callers pass the last column and row, 159 and 63 here, not the
    // size. Row 0 is the bottom one.
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += rgb(p, x, y) == colour;
    return n;
  }
  static constexpr uint32_t kCyan = 0x00FFFF, kBlack = 0x000000;
};

TEST_F(FlipBookOverlays, TimecodeIsCyanAtTenTenOverBlackShadows) {
  // This scene has no motion and therefore no timecode to look up, yet text is still expected on
  // the page.
  VagAnim anim;
  dialog.showTimecodes = true;
  dialog.timecodeAnim1 = &anim;
  render(1, 1);
  ASSERT_EQ(dialog.pages.count(), 1);
  const VagFramePage& p = *dialog.pages[0];
  show(p, "flipbook_timecode");
  const int w = p.width() - 1, h = p.height() - 1;
  // The font metrics depend on the current size, so it is set before the height and descent are
  // read.
  VgSetFontSize(1);
  const int top = 10 + VgBitmapFontHeight();
  // The text has its baseline at row 10. Its pixels must lie between the descent below that and
  // the font height above, and the next two checks make sure that none lie left of or above this
  // box.
  EXPECT_GT(count(p, kCyan, 10, w, 10 - VgBitmapFontDescent(), top), 20);
  EXPECT_EQ(count(p, kCyan, 0, 9, 0, h), 0);
  EXPECT_EQ(count(p, kCyan, 0, w, top + 1, h), 0);
  // The shadows lie right of and below the text, one and two pixels away.
  EXPECT_GT(count(p, kBlack, 11, w, 0, top), 10);
  // The nearest shadow is one pixel to the right of text starting at column 10, so column 11 is
  // the first that may be black.
  EXPECT_EQ(count(p, kBlack, 0, 10, 0, h), 0);
}

TEST_F(FlipBookOverlays, CaptionIsCyanAtTheTopLeft) {
  dialog.showCaption = true;
  dialog.caption = "Take 7";
  render(1, 1);
  const VagFramePage& p = *dialog.pages[0];
  show(p, "flipbook_caption");
  const int w = p.width() - 1, h = p.height() - 1;
  EXPECT_GT(count(p, kCyan, 10, w / 2, h / 2, h), 20);
  // The last row is 63, so h / 2 is 31 and the lower half has to stay free of text.
  EXPECT_EQ(count(p, kCyan, 0, w, 0, h / 2), 0);
  EXPECT_EQ(count(p, kCyan, 0, 9, 0, h), 0);
  // Unlike the timecode, the caption has no shadows.
  EXPECT_EQ(count(p, kBlack, 0, w, 0, h), 0);
  // An empty caption draws nothing.
  dialog.caption = "";
  render(1, 1);
  // The page is fetched from the dialog again, because p refers to the page of the first render,
  // which this one replaced.
  EXPECT_EQ(count(*dialog.pages[0], kCyan, 0, w, 0, h), 0);
}

// ---- Movies ----

bool containsText(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(FlipBookRender, MovieKeepsOnePageAndReadsBackAsJpegFrames) {
  pvtest::TempDir dir;
  const std::string path = dir.path() + "/take.mov";
  dialog.renderFirst = dialog.requestedFirst = 1;
  dialog.renderLast = 6;
  dialog.renderToFile(VAG_OUTPUT_QUICKTIME, VtStr(path.c_str()), dialog.outputQuality,
                      float(dialog.targetRate));
  // The text after << is evaluated only when the check fails, so shownErrors[0] is never read from
  // an empty list.
  ASSERT_TRUE(dialog.shownErrors.empty()) << dialog.shownErrors[0];
  EXPECT_EQ(handler.renders, 6);
  // A render to a file reuses a single page, which ends up holding the last frame, 6.
  ASSERT_EQ(dialog.pages.count(), 1);
  EXPECT_EQ(dialog.pages[0]->frame, 6);
  EXPECT_EQ(dialog.length, 64u * 48u * 4u);
  EXPECT_STREQ(dialog.lastOutput().path.chars(), path.c_str());

  quicktime_t* qt = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(qt, nullptr);
  EXPECT_STREQ(quicktime_video_compressor(qt, 0), "jpeg");
  quicktime_close(qt);
  {
    VgVideoFile movie(path.c_str());
    EXPECT_EQ(movie.frameCount(), 6);
    EXPECT_EQ(movie.width(), 64);
  }

  // A truncated copy is refused.
  const std::string cut = dir.path() + "/cut.mov";
  {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stream is a temporary that closes at the end of this statement, so the half file is
    // fully on disk before it is opened below.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  VtGlobalExceptionHandler().clear();
  { VgVideoFile movie(cut.c_str()); }
  std::vector<std::string> texts;
  // Goes from the newest message to the oldest and gathers them all, since the refusal may come
  // with others.
  for (auto* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
    texts.push_back(e->message().chars());
  EXPECT_TRUE(containsText(texts, "The movie " + cut + " is damaged: ")) << (texts.empty() ? "" : texts[0]);
}

TEST_F(FlipBookRender, RenderToImageFilesWritesOneFileAnImageAndKeepsOnePage) {
  pvtest::TempDir dir;
  const std::string folder = dir.path() + "/";
  struct Case {
    int type;
    const char* pattern;
    int first, last, start;
    std::vector<std::string> files;
  } cases[] = {
      {VAG_OUTPUT_JPEG, "", 1, 3, -1, {"0001.jpg", "0002.jpg", "0003.jpg"}},
      {VAG_OUTPUT_RGB, "take_#.rgb", 4, 6, 1, {"take_0001.rgb", "take_0002.rgb", "take_0003.rgb"}},
      {VAG_OUTPUT_PPM, "", 8, 9, 0, {"0008.ppm", "0009.ppm"}},
  };
  // With no pattern the files take the frame numbers, padded to four digits, for a start of -1 and
  // of 0 alike. In the second case frames 4 to 6 are numbered from 1 and the # stands for the
  // number.
  for (const Case& c : cases) {
    handler.renders = 0;
    dialog.setFirstFrame(c.first);
    dialog.setLastFrame(c.last);
    dialog.renderToImages(c.type, VtStr(folder.c_str()), VtStr(c.pattern), c.start, 90, false);
    EXPECT_TRUE(dialog.shownErrors.empty()) << ::testing::PrintToString(dialog.shownErrors);
    for (const std::string& f : c.files) EXPECT_TRUE(VtFileExists((folder + f).c_str())) << f;
    EXPECT_EQ(handler.renders, int(c.files.size()));
    ASSERT_EQ(dialog.pages.count(), 1);
    EXPECT_EQ(dialog.pages[0]->frame, c.last);
    uint64_t bytes = 0;
    int capacity = 0;
    dialog.frameMemory(&bytes, &capacity);
    // Room for one page only: each image is written out before the next is drawn over it.
    EXPECT_EQ(capacity, 1);
    EXPECT_EQ(bytes, 64u * 48u * 4u);
    EXPECT_STREQ(dialog.lastOutput().path.chars(), (folder + c.files.back()).c_str());
  }
  // The second file is the frame's image, read back.
  int w = 0, h = 0;
  // Numbering began at 1 for frame 4, so this is the image of frame 5.
  uint32_t* pixels = VgReadImage(VtStr((folder + "take_0002.rgb").c_str()), w, h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 64);
  delete[] pixels;  // the reader allocates with new[]
}

TEST_F(FlipBookRender, AFailedImageFileStopsTheRender) {
  dialog.setFirstFrame(1);
  dialog.setLastFrame(3);
  dialog.renderToImages(VAG_OUTPUT_JPEG, "/nonexistent/folder/", VtStr(), -1, 90, false);
  // The first image is drawn, its file cannot be written, and frames 2 and 3 are never drawn.
  EXPECT_EQ(handler.renders, 1);
  ASSERT_FALSE(dialog.shownErrors.empty());
  // The summary comes last, so messages about the file itself may stand before it.
  EXPECT_EQ(dialog.shownErrors.back(), "Could not save the flip book.");
  EXPECT_FALSE(dialog.rendering);
  // A movie type is refused before anything is drawn.
  dialog.shownErrors.clear();
  dialog.renderToImages(VAG_OUTPUT_QUICKTIME, "/tmp/", VtStr(), -1, 90, false);
  // Still 1 from the render before, which shows that the refused call drew nothing.
  EXPECT_EQ(handler.renders, 1);
  EXPECT_EQ(dialog.shownErrors.size(), 1u);
}

// Frames with 80 sample frames of 16-bit mono sound each, valued by frame.
class SoundHandler : public TriangleHandler {
 public:
  SoundHandler() : TriangleHandler(10) {}
  void audioFormat(int* c, int* r, int* b) override {
    *c = 1;
    *r = 8000;
    *b = 2;
  }
  bool audioForFrame(VtAudioSamples& samples, int frame) override {
    ++sounds;
    samples.setChannels(1);
    samples.setBytesPerSample(2);
    samples.setSampleRate(8000);
    // The value tells which frame a sample came from: frame 2 gives 200 and frame 4 gives 400.
    std::vector<int16_t> data(80, int16_t(frame * 100));
    samples.setData(data.data(), 80);
    return true;
  }
  int sounds = 0;
};

TEST_F(FlipBookRender, MovieCarriesTheScenesSoundFrameByFrame) {
  pvtest::TempDir dir;
  const std::string path = dir.path() + "/sound.mov";
  SoundHandler sound;
  dialog.sceneHandler = &sound;
  dialog.setFirstFrame(2);
  dialog.setLastFrame(4);
  dialog.renderToFile(VAG_OUTPUT_QUICKTIME, VtStr(path.c_str()), 80, 60.0f);
  ASSERT_TRUE(dialog.shownErrors.empty()) << ::testing::PrintToString(dialog.shownErrors);
  EXPECT_EQ(sound.sounds, 3);
  quicktime_t* q = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(quicktime_audio_tracks(q), 1);
  // Three frames of 80 samples. The length follows what the handler delivers, not the 60 images a
  // second of the picture.
  EXPECT_EQ(quicktime_audio_length(q, 0), 240);
  EXPECT_EQ(quicktime_video_length(q, 0), 3);
  quicktime_close(q);
  VgVideoFile movie(path.c_str(), true);
  ASSERT_NE(movie.audioSamples(), nullptr);
  ASSERT_EQ(movie.audioSamples()->frameCount(), 240);
  // The second frame's sound follows the first's.
  const int16_t* samples = reinterpret_cast<const int16_t*>(movie.audioSamples()->data());
  // Frames 2, 3 and 4 fill samples 0 to 79, 80 to 159 and 160 to 239, so these three checks also
  // prove the order.
  EXPECT_EQ(samples[0], 200);
  EXPECT_EQ(samples[80], 300);
  EXPECT_EQ(samples[239], 400);
}

// A scene to move: the handler hands it out and notes its transform and
// the configuration's scaling as each image is drawn.
class SceneMovingHandler : public TriangleHandler {
 public:
  // Holds a reference to the configuration the dialog renders with, so it sees the scaling as it
  // stands during each image.
  SceneMovingHandler(VgGLConfig& c) : TriangleHandler(10), config(c) {}
  VagAnim* scene() override { return &scene_; }
  // Notes the state before drawing, because the dialog changes the scene's transform for an image
  // and puts it back afterwards.
  void render(float time) override {
    VtCoordSystem m;
    scene_.getTransform(m);
    translations.push_back(m.getTranslation().x);
    scalings.push_back(config.scalingFactor);
    TriangleHandler::render(time);
  }
  VagAnim scene_;
  VgGLConfig& config;
  std::vector<float> translations, scalings;
};

TEST_F(FlipBookRender, ACameraViewWithoutMotionLooksFromTheOriginForEachImageOnly) {
  SceneMovingHandler moving(config);
  dialog.sceneHandler = &moving;
  VtCoordSystem placed;
  placed.setTranslation(VtPoint(5, 0, 0));
  // The scene starts at x = 5 with a scaling of 2, both different from the 0 and 1 expected while
  // drawing, so the change for each image can be seen.
  moving.scene_.setTransform(placed);
  config.scalingFactor = 2;
  VagAnim camera;  // no motion: no pose to look from
  VagFlipBookCameraView view;
  view.anim = &camera;
  dialog.setCameraView(view);
  render(1, 2);
  ASSERT_EQ(dialog.pages.count(), 2);
  EXPECT_EQ(moving.translations, (std::vector<float>{0, 0}));
  EXPECT_EQ(moving.scalings, (std::vector<float>{1, 1}));
  VtCoordSystem after;
  moving.scene_.getTransform(after);
  // The scene must be back where it was placed once the render is over.
  EXPECT_EQ(after.getTranslation().x, 5);
}

TEST_F(FlipBookRender, UnwritableMovieIsReportedAndNotRecorded) {
  pvtest::TempDir dir;
  const std::string path = dir.path() + "/missing/take.mov";
  // An earlier entry shows that the failed movie leaves the last output alone.
  dialog.recordOutput("earlier.mov");
  dialog.renderFirst = dialog.requestedFirst = 1;
  dialog.renderLast = 3;
  dialog.renderToFile(VAG_OUTPUT_QUICKTIME, VtStr(path.c_str()), dialog.outputQuality,
                      float(dialog.targetRate));
  // The movie writer's own messages, shown after the render.
  EXPECT_TRUE(containsText(dialog.shownErrors, "File \"" + path + "\" is unwritable."))
      << ::testing::PrintToString(dialog.shownErrors);
  // The movie is opened before the first image is drawn, so a file that cannot be made costs no
  // drawing.
  EXPECT_EQ(handler.renders, 0);
  EXPECT_STREQ(dialog.lastOutput().path.chars(), "earlier.mov");
  EXPECT_FALSE(dialog.rendering);
}

// ---- Scripts ----

class FlipBookScripts : public FlipBookRender {
 protected:
  void TearDown() override {
    // Back to the process's own data folder and variables, as they were.
    VtRestoreStartupDataDir();
    FlipBookRender::TearDown();
  }
  // A data folder under the temporary folder, with its scripts folder.
  std::string dataFolder(const std::string& name) {
    const std::string data = dir_.path() + "/" + name + "/";
    mkdir(data.c_str(), 0777);
    mkdir((data + "scripts").c_str(), 0777);
    VtSetDataDir(VtStr(data.c_str()));
    // Returns the folder as the program reports it, so that the expected messages spell the path
    // the same way.
    return VtDataDir().chars();
  }
  void script(const std::string& data, const char* name, const std::string& body, mode_t mode) {
    const std::string p = data + "scripts/" + name;
    // The temporary stream closes the file here, before its mode is set and before anything tries
    // to run it.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), mode);
  }
  pvtest::TempDir dir_;
  pvtest::ScopedEnv env_{"USE_FLIPBOOK_RENDER_TO_DISK_SCRIPTS", "1"};
};

TEST_F(FlipBookScripts, MissingBeginScriptIsReportedTheRenderRunsAndNoEndScript) {
  const std::string data = dataFolder("data");
  // Present and executable, so the only thing that can keep it from running is the missing begin
  // script.
  script(data, "fb_render_to_disk_end", "touch '" + dir_.path() + "/end-ran'", 0755);
  render(1, 2);
  ASSERT_FALSE(dialog.shownErrors.empty());
  EXPECT_EQ(dialog.shownErrors[0], "Script \"" + data + "scripts/fb_render_to_disk_begin\" does not exist.");
  EXPECT_EQ(dialog.pages.count(), 2);
  EXPECT_FALSE(VtFileExists((dir_.path() + "/end-ran").c_str()));
  EXPECT_FALSE(dialog.beginScriptRan);
}

TEST_F(FlipBookScripts, ScriptsRunAroundTheRenderAndNeedExecutePermission) {
  const std::string data = dataFolder("data");
  script(data, "fb_render_to_disk_begin", "touch '" + dir_.path() + "/begin-ran'", 0755);
  // Mode 0644 lacks the execute bits, so this script is found but refused, while the begin script
  // has already run.
  script(data, "fb_render_to_disk_end", "touch '" + dir_.path() + "/end-ran'", 0644);
  render(1, 2);
  EXPECT_TRUE(VtFileExists((dir_.path() + "/begin-ran").c_str()));
  EXPECT_FALSE(VtFileExists((dir_.path() + "/end-ran").c_str()));
  ASSERT_EQ(dialog.shownErrors.size(), 1u);
  EXPECT_EQ(dialog.shownErrors[0],
            "Script \"" + data + "scripts/fb_render_to_disk_end\" does not have execute permissions.");
}

TEST_F(FlipBookScripts, FolderNamesWithShellCharactersRunNothingElse) {
  // Run from the temporary folder, where an injected relative touch would land.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  const std::string marker = dir_.path() + "/injected";
  const std::string data = dataFolder("a; touch injected; b x");
  // Has to succeed, since the end script runs only after a begin script that ran.
  script(data, "fb_render_to_disk_begin", "exit 0", 0755);
  script(data, "fb_render_to_disk_end", "touch '" + dir_.path() + "/end-ran'", 0755);
  render(1, 1);
  EXPECT_TRUE(dialog.shownErrors.empty()) << dialog.shownErrors[0];
  // Shows that the scripts were really found and run under this name. Without it, a missing marker
  // could just mean that nothing ran.
  EXPECT_TRUE(VtFileExists((dir_.path() + "/end-ran").c_str()));
  EXPECT_FALSE(VtFileExists(marker.c_str()));
  // The working folder belongs to the whole process and has to be put back. The checks since the
  // change are EXPECTs, which go on after a failure, so this line is still reached.
  EXPECT_EQ(chdir(previous), 0);
}

TEST(FlipBookRenderButton, Labels) {
  VagwFlipBookDialog d;
  EXPECT_STREQ(d.renderButtonLabel.chars(), "Render\nXXXX - XXXX");
  struct Case {
    bool rendering, toDisk;
    int first, last;
    const char* label;
    bool mapped;
  } cases[] = {
      {true, false, 1, 10, "Stop\nRendering", true},
      {false, false, 1, 10, "Render\n1 - 10", true},
      {false, true, 1, 10, "Render to Disk\n1 - 10...", true},
      {false, false, 1, 0, " ", false},
      {false, true, -1, -1, " ", false},
  };
  // One dialog serves all the cases, so each one sets every input of the label. A running render
  // wins over the range, and a range that is reversed or -1 to -1 gives a blank label on an
  // unmapped button.
  for (const Case& c : cases) {
    d.rendering = c.rendering;
    d.setRenderToDisk(c.toDisk);
    d.requestedFirst = c.first;
    d.renderLast = c.last;
    d.updateRenderButton();
    EXPECT_STREQ(d.renderButtonLabel.chars(), c.label);
    EXPECT_EQ(d.renderButtonMapped, c.mapped) << c.label;
  }
  // The range is still -1 to -1 from the last case, so loading has to win over an empty range as
  // well.
  d.loading = true;
  d.rendering = false;
  d.updateRenderButton();
  EXPECT_STREQ(d.renderButtonLabel.chars(), "Stop\nLoading");
}

}  // namespace
