// Typing marker ids: the digit keys, Return and the glob-id field on a test
// display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/TextF.h>

#include <string>

#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiKeys.h"

namespace {

TEST(GlobIdText, OnlyAWholeBase10IntIsTaken) {
  struct Case {
    const char* text;
    bool taken;
    int value;
  } cases[] = {
      {"7", true, 7},     {"0", true, 0},  {"-3", true, -3},          {"7x", false, 0},
      {" 7", false, 0},   {"", false, 0},  {"99999999999", false, 0}, {"2147483647", true, 2147483647},
      {"0x10", false, 0}, {"7 ", false, 0}};
  for (const Case& c : cases) {
    int v = 0;
    EXPECT_EQ(parseGlobId(c.text, v), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

class GlobIdEntry : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    buildMainWindow(pvtest::sizedShell(700, 600));
    set = mw->_createCameraSet(kCameraSetRawData, "raw");
    VhRDFrame frame;
    frame.number = 1;
    VhRDCamera* camera = new VhRDCamera(1);
    camera->globs.append(VhRDGlob{5, 100.0f, 100.0f});
    camera->globs.append(VhRDGlob{5, 200.0f, 200.0f});
    frame.cameras.append(camera);
    set->rawData.data->addFrame(frame);
    set->globIds.data->resizeToRawData(*set->rawData.data);
    set->currentFrame = 1;
    set->currentCamera = 0;
    mw->cameraSets.current = set;
  }
  void TearDown() override {
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }
  std::string field() {
    char* t = XmTextFieldGetString(mw->globIdField);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
  }
  std::string typeDigits(const char* digits) {
    testing::internal::CaptureStderr();
    for (const char* d = digits; *d; ++d)
      mw->typeNumberInto(mw->lastFocusedTextField ? mw->lastFocusedTextField : mw->globIdField,
                         unsigned(*d - '0'));
    return testing::internal::GetCapturedStderr();
  }
  std::string enter(const char* text) {
    XmTextFieldSetString(mw->globIdField, const_cast<char*>(text));
    testing::internal::CaptureStderr();
    mw->globIdEntered();
    return testing::internal::GetCapturedStderr();
  }

  CameraSet* set = nullptr;
};

TEST_F(GlobIdEntry, DigitsGoToTheGlobIdFieldOnlyWhileItIsEditable) {
  mw->setGlobIdText("");
  mw->setGlobIdEditable(false);
  EXPECT_EQ(typeDigits("4"), "typeNumberInto: not editable\n");
  EXPECT_EQ(field(), "");
  mw->activateLastFocusedTextField();  // nothing had focus: nothing happens
  mw->setGlobIdEditable(true);
  EXPECT_EQ(typeDigits("123"), "");
  EXPECT_EQ(field(), "123");
  EXPECT_EQ(typeDigits("4"), "typeNumberInto: no room\n");
  // The selection needs the window on the screen and a server time.
  XtPopup(shell, XtGrabNone);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell); }));
  pvtest::drain();
  XmTextFieldSetSelection(mw->globIdField, 0, 3, XtLastTimestampProcessed(XtDisplay(shell)));
  char* selected = XmTextFieldGetSelection(mw->globIdField);
  ASSERT_TRUE(selected);
  XtFree(selected);
  EXPECT_EQ(typeDigits("9"), "");
  EXPECT_EQ(field(), "9");
  XtSetSensitive(mw->globIdField, False);
  EXPECT_EQ(typeDigits("1"), "typeNumberInto: not sensitive\n");
}

TEST_F(GlobIdEntry, ReturnAssignsClearsOrRestores) {
  mw->_setSelectedGlobs(VtDArray<int>{1});
  EXPECT_EQ(enter("7"), "");
  EXPECT_EQ(mw->_globIdOf(1), 7);
  ASSERT_EQ(mw->_selectedMarkers().count(), 1);
  EXPECT_EQ(mw->_selectedMarkers()[0], 7);

  // Not a whole number: not taken, the field shows the id again.
  enter("7x");
  EXPECT_EQ(mw->_globIdOf(1), 7);
  EXPECT_EQ(field(), "7");

  // 0 clears the marker selection and changes no glob.
  enter("0");
  EXPECT_EQ(mw->_selectedMarkers().count(), 0);
  EXPECT_EQ(mw->_globIdOf(1), 7);

  // Empty with several globs selected: no glob to unidentify, markers cleared.
  mw->_setSelectedMarkers(VtDArray<int>{7});
  mw->_setSelectedGlobs(VtDArray<int>{0, 1});
  EXPECT_NE(enter("").find("No glob is selected.\n"), std::string::npos);
  EXPECT_EQ(mw->_selectedMarkers().count(), 0);
  EXPECT_EQ(mw->_globIdOf(1), 7);

  // Empty with the one glob selected unidentifies it.
  mw->_setSelectedGlobs(VtDArray<int>{1});
  enter("");
  EXPECT_EQ(mw->_globIdOf(1), 0);
}

TEST_F(GlobIdEntry, AnAssignedIdMakesItsMarkersTemplate) {
  // A 128 x 110 image with a bright square under glob 1 (reference 200, 200).
  const int w = 128, h = 110;
  uint32_t* pixels = new uint32_t[w * h];
  for (int i = 0; i < w * h; ++i) pixels[i] = 0x202020ffu;
  const VtPoint2D at =
      mw->_referenceToView(VtPoint2D(200, 200), MainWindow::Impl::ImageView{pixels, w, h}, set, 0);
  for (int y = int(at.y) - 2; y <= int(at.y) + 2; ++y)
    for (int x = int(at.x) - 2; x <= int(at.x) + 2; ++x) pixels[y * w + x] = 0xe0e0e0ffu;
  mw->_setCurrentImage(pixels, w, h, true);
  ImageTracker expected;
  expected.grabTemplate(mw->trackingNormalization, mw->templateSize, w, h, pixels, ImagePoint{at.x, at.y});
  ASSERT_TRUE(expected.hasTemplate);

  mw->_setSelectedGlobs(VtDArray<int>{1});
  enter("7");
  ASSERT_EQ(set->imageTrackers.count(7), 1u);
  const ImageTracker& made = set->imageTrackers[7];
  ASSERT_TRUE(made.hasTemplate);
  ASSERT_EQ(made.templateImage.width, expected.templateImage.width);
  for (uint64_t n = 0; n < made.templateImage.pixelCount(); ++n)
    ASSERT_EQ(made.templateImage.pixels[n].r, expected.templateImage.pixels[n].r) << n;
  EXPECT_TRUE(made.usesDefaultSettings);

  // A marker that keeps its template keeps it when its id is given to
  // another glob; a glob id of 0 makes no tracker.
  auto brightness = [&] {
    const FloatImage& t = set->imageTrackers[7].templateImage;
    double sum = 0;
    for (uint64_t n = 0; n < t.pixelCount(); ++n) sum += t.pixels[n].r;
    return sum;
  };
  set->imageTrackers[7].usesDefaultSettings = false;
  const double before = brightness();
  mw->_setSelectedGlobs(VtDArray<int>{0});
  enter("7");
  EXPECT_EQ(mw->_globIdOf(0), 7);
  EXPECT_EQ(brightness(), before);
  // Following the defaults it is taken again, at the dark glob.
  set->imageTrackers[7].usesDefaultSettings = true;
  mw->_setSelectedGlobs(VtDArray<int>{1});
  enter("");
  mw->_setSelectedGlobs(VtDArray<int>{0});
  enter("7");
  EXPECT_NE(brightness(), before);
  enter("0");
  EXPECT_EQ(set->imageTrackers.count(0), 0u);
}

// Keys typed on the server reach the fields through the hidden menu's
// digit and Return entries.
TEST_F(GlobIdEntry, TypedKeysThroughTheHiddenMenu) {
  const pvtest::PointerKept pointer;
  XtPopup(shell, XtGrabNone);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(shell); }));
  Display* dpy = XtDisplay(shell);
  XRaiseWindow(dpy, XtWindow(shell));
  pvtest::drain();
  // The keys go to the window under the pointer, or to the focus.
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, XtWindow(mw->glView.widget()), DefaultRootWindow(dpy), 20, 20, &rx, &ry, &child);
  XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
  XSetInputFocus(dpy, XtWindow(shell), RevertToParent, CurrentTime);
  pvtest::drain();
  auto key = [&](KeySym k) {
    const KeyCode code = XKeysymToKeycode(dpy, k);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
  };
  auto text = [](Widget w) {
    char* t = XmTextFieldGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
  };

  // A selected glob makes the id field editable: 7 and Return give its id.
  mw->_setSelectedGlobs(VtDArray<int>{1});
  mw->_updateGlobIdField();
  key(XK_7);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return field() == "7"; })) << field();
  key(XK_Return);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return mw->_globIdOf(1) == 7; }));

  // After the first-mark field had the focus the digits go there, and
  // Return goes to the marks, leaving the glob's id alone.
  XmTextFieldSetString(mw->firstMarkText, const_cast<char*>(""));
  XmProcessTraversal(mw->firstMarkText, XmTRAVERSE_CURRENT);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return mw->lastFocusedTextField == mw->firstMarkText; }));
  key(XK_1);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return text(mw->firstMarkText) == "1"; })) << text(mw->firstMarkText);
  EXPECT_EQ(mw->_globIdOf(1), 7);
  XmTextFieldSetString(mw->globIdField, const_cast<char*>("9"));
  XmTextFieldSetString(mw->lastMarkText, const_cast<char*>("1"));
  testing::internal::CaptureStderr();
  key(XK_Return);
  pvtest::drain();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(mw->_globIdOf(1), 7);
  EXPECT_EQ(text(mw->firstMarkText), "1");
}

}  // namespace
