// GLX contexts and pbuffers: share cells, the frame-buffer configuration
// attempts, failures that must not end the program, nesting across
// pbuffers, and what a pbuffer can hold.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/VgGL.h"
#include "graphics/VgxContext.h"
#include "graphics/tests/GlTestSupport.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// May be null when there is no display, so the tests check it before they use GLX.
Display* display() { return pvtest::glDisplay(); }

// Needs a current context. The position counts from the lower left corner, and out receives red,
// green, blue and alpha.
void readRGBA(int x, int y, unsigned char out[4]) {
  glFinish();
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

TEST(VgxPBuffer, SetUpReadsDepthBitsAndReleaseWhileCurrentLeavesNoContext) {
  ASSERT_NE(display(), nullptr);
  // The cell starts as null; setUp creates a context and stores it here. A later pbuffer given the
  // same cell shares display lists with it.
  GLXContext cell = nullptr;
  VgxPBuffer pb;
  EXPECT_FALSE(pb.isReady());
  ASSERT_TRUE(pb.setUp(display(), 32, 16, &cell));
  EXPECT_TRUE(pb.isReady());
  EXPECT_TRUE(pb.rgba);
  EXPECT_EQ(pb.width, 32);
  EXPECT_GE(pb.depthBits, 16);
  EXPECT_EQ(cell, pb.contextCell()->context);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);  // setUp hands back what was current
  pb.beginDrawing();
  EXPECT_EQ(glXGetCurrentContext(), cell);
  // Released between beginDrawing and endDrawing on purpose: the pbuffer must let go of the
  // context and clear the current drawing area by itself.
  pb.release();
  EXPECT_EQ(VgDrawingArea::current, nullptr);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_FALSE(pb.isReady());
  // No endDrawing follows the release, so the shared nesting depth is put back by hand; otherwise
  // the next test would start one level deep.
  VgDrawingArea::nestingDepth = 0;
}

// The inner endDrawing must make the outer pbuffer current again, and the outer one must leave
// nothing current and a depth of 0.
TEST(VgxPBuffer, NestingAcrossTwoPBuffersEndsWithNothingCurrent) {
  ASSERT_NE(display(), nullptr);
  GLXContext cell = nullptr;
  VgxPBuffer a, b;
  ASSERT_TRUE(a.setUp(display(), 8, 8, &cell));
  ASSERT_TRUE(b.setUp(display(), 8, 8, &cell));
  a.beginDrawing();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  b.beginDrawing();
  EXPECT_EQ(glXGetCurrentDrawable(), b.drawable());
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  b.endDrawing();
  EXPECT_EQ(glXGetCurrentDrawable(), a.drawable());
  unsigned char p[4];
  readRGBA(2, 2, p);  // A's pixels, untouched by B's clear
  // Red at 255 and blue at 0 are A's own clear colour. Had B's clear landed here, the two would be
  // the other way round.
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[2], 0);
  a.endDrawing();
  EXPECT_EQ(VgDrawingArea::current, nullptr);
  EXPECT_EQ(VgDrawingArea::nestingDepth, 0);
  a.release();
  b.release();
}

TEST(VgxPBuffer, ContextsOnOneShareCellSeeOneDisplayList) {
  ASSERT_NE(display(), nullptr);
  GLXContext shared = nullptr, own = nullptr;
  VgxPBuffer first, second, third;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(first.setUp(display(), 8, 8, &shared));
  ASSERT_TRUE(second.setUp(display(), 8, 8, &shared));
  ASSERT_TRUE(third.setUp(display(), 8, 8, &own));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shared, first.contextCell()->context);
  EXPECT_EQ(own, third.contextCell()->context);
  first.beginDrawing();
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  // While a list is being compiled, glEnd is recorded and not executed, so it needs no glBegin
  // here. The list just has to exist.
  glEnd();
  glEndList();
  first.endDrawing();
  second.beginDrawing();
  EXPECT_TRUE(glIsList(list));
  second.endDrawing();
  third.beginDrawing();
  // The third pbuffer was set up on its own cell, so the list's name means nothing in its context.
  EXPECT_FALSE(glIsList(list));
  third.endDrawing();
  first.release();
  second.release();
  third.release();
}

TEST(VgxPBuffer, StencilAlphaAndAccumulationBuffersWork) {
  ASSERT_NE(display(), nullptr);
  GLXContext cell = nullptr;
  VgxPBuffer pb;
  // Stencil and alpha are asked for before setUp, because they decide which frame-buffer
  // configuration it looks for.
  pb.setStencil(true);
  pb.setAlpha(true);
  ASSERT_TRUE(pb.setUp(display(), 64, 64, &cell));
  pb.beginDrawing();
  glViewport(0, 0, 64, 64);
  EXPECT_GE(VgStencilBits(), 8);
  GLint alphaBits = 0, accumBits = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
  glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
  EXPECT_GE(alphaBits, 8);
  EXPECT_GE(accumBits, 4);
  glClearColor(0.5f, 0.25f, 0.0f, 0.5f);
  glClearStencil(3);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  unsigned char p[4];
  readRGBA(1, 1, p);
  EXPECT_NEAR(p[0], 128, 2);
  EXPECT_NEAR(p[3], 128, 2);
  GLint stencil = 0;
  glReadPixels(1, 1, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
  EXPECT_EQ(stencil, 3);
  glClearAccum(0, 0, 0, 0);
  glClear(GL_ACCUM_BUFFER_BIT);
  // Each call adds half of the 0.5 red, so the two bring the sum back to 0.5.
  glAccum(GL_ACCUM, 0.5f);
  glAccum(GL_ACCUM, 0.5f);
  // The colour buffer is blackened before the sum is returned, so the 128 read below can come just
  // from the accumulation buffer.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glAccum(GL_RETURN, 1.0f);
  readRGBA(1, 1, p);
  EXPECT_NEAR(p[0], 128, 12);  // 4-bit accumulation steps
  EXPECT_FALSE(VgCheckGLErrors("accum"));
  pb.endDrawing();
  pb.release();
}

// The chooser seam plays a server that answers from a script.
struct ChooserScript {
  std::vector<std::vector<int>> asked;
  // Counted from 1: with 3, the first two attempts get nothing and the third goes to the real GLX
  // call.
  int answerFromAttempt = 0;  // 0: never
};
// The chooser is a plain function with no argument for user data, so it finds its script here. It
// must be set before the chooser runs.
ChooserScript* script = nullptr;

GLXFBConfig* scriptedChooser(Display* d, int screen, const int* attributes, int* count) {
  std::vector<int> a;
  // The attributes come as name and value pairs ended by None. They are copied so that the test
  // can look at them after setUp has returned.
  for (const int* p = attributes; *p != None; p += 2) a.insert(a.end(), {p[0], p[1]});
  script->asked.push_back(a);
  // The attempt has just been recorded, so the size of the list is its number.
  if (int(script->asked.size()) == script->answerFromAttempt) return glXChooseFBConfig(d, screen, attributes, count);
  *count = 0;
  return nullptr;
}

// Names sit at the even positions, so stepping by two keeps a value from being taken for a name.
// An attribute that is missing gives false.
bool asks(const std::vector<int>& a, int attribute, int value) {
  for (size_t i = 0; i + 1 < a.size(); i += 2)
    if (a[i] == attribute) return a[i + 1] == value;
  return false;
}
// Tells a missing attribute from one with another value, which asks() cannot do.
bool mentions(const std::vector<int>& a, int attribute) {
  for (size_t i = 0; i < a.size(); i += 2)
    if (a[i] == attribute) return true;
  return false;
}

TEST(VgxPBuffer, ConfigurationAttemptsRunInOrderAndAFailureIsReportedNotFatal) {
  ASSERT_NE(display(), nullptr);
  ChooserScript s;
  script = &s;
  VgxSetChooseFBConfigFunc(scriptedChooser);
  GLXContext cell = nullptr;
  VgxPBuffer pb;
  pb.setAlpha(true);
  pb.setStencil(true);
  // Each retry asks for less: the second drops the double-buffer attribute, and the third drops
  // the alpha size but still asks for an accumulation buffer with alpha.
  s.answerFromAttempt = 3;
  ASSERT_TRUE(pb.setUp(display(), 8, 8, &cell));
  ASSERT_EQ(s.asked.size(), 3u);
  EXPECT_TRUE(asks(s.asked[0], GLX_DOUBLEBUFFER, False));
  EXPECT_TRUE(asks(s.asked[0], GLX_ALPHA_SIZE, 8));
  EXPECT_TRUE(asks(s.asked[0], GLX_STENCIL_SIZE, 8));
  EXPECT_EQ(s.asked[0][0], GLX_DOUBLEBUFFER);  // the first attribute asked
  EXPECT_FALSE(mentions(s.asked[1], GLX_DOUBLEBUFFER));
  EXPECT_TRUE(asks(s.asked[1], GLX_ALPHA_SIZE, 8));
  EXPECT_FALSE(mentions(s.asked[2], GLX_ALPHA_SIZE));
  EXPECT_TRUE(asks(s.asked[2], GLX_ACCUM_ALPHA_SIZE, 4));
  pb.release();

  // Older messages are cleared so that the newest one must come from the failure below.
  VtGlobalExceptionHandler().clear();
  s.asked.clear();
  s.answerFromAttempt = 0;
  VgxPBuffer none;
  EXPECT_FALSE(none.setUp(display(), 8, 8, &cell));
  EXPECT_EQ(s.asked.size(), 1u + 1u);  // no alpha asked: two attempts
  EXPECT_EQ(pvtest::newestMessage(), "Error: init - Couldn't get fbconfig");
  EXPECT_FALSE(none.isReady());
  // The chooser is taken out before the script pointer is cleared, since it uses that pointer
  // without a check, and the script itself ends with this test.
  VgxSetChooseFBConfigFunc(nullptr);
  script = nullptr;
}

TEST(VgxGLX, ExtensionNamesAreCaseSensitive) {
  ASSERT_NE(display(), nullptr);
  const char* text = glXQueryExtensionsString(display(), DefaultScreen(display()));
  ASSERT_NE(text, nullptr);
  // Which extensions exist depends on the server, so either of the two names will do.
  EXPECT_TRUE(VgxHasGLXExtension(display(), DefaultScreen(display()), "GLX_SGIX_pbuffer") ||
              VgxHasGLXExtension(display(), DefaultScreen(display()), "GLX_ARB_multisample"));
  EXPECT_FALSE(VgxHasGLXExtension(display(), DefaultScreen(display()), "glx_arb_multisample"));
  // A mere beginning of a name must not match, although it occurs all over the extension string;
  // whole names are compared.
  EXPECT_FALSE(VgxHasGLXExtension(display(), DefaultScreen(display()), "GLX_"));
}

TEST(VgxGLX, SwapIntervalWithoutExtensionsIsQuiet) {
  ASSERT_NE(display(), nullptr);
  GLXContext cell = nullptr;
  VgxPBuffer pb;
  ASSERT_TRUE(pb.setUp(display(), 8, 8, &cell));
  pb.beginDrawing();
  ::testing::internal::CaptureStderr();
  // Called with the pbuffer's context current. Whatever the server supports, the call must not
  // print a complaint about something missing.
  VgxSetSwapInterval(display(), pb.drawable(), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Missing"), std::string::npos);
  pb.endDrawing();
  pb.release();
}

}  // namespace
