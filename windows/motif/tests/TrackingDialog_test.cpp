// The "Tracking" dialog on a private display: the settings fields, scales
// and toggles as the controller fills them and as the user edits them, the
// error text, and the image views' pixels read back.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/TrackingDialog.h"

#include <GL/gl.h>
#include <Xm/MessageB.h>
#include <Xm/Scale.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/VgRect.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwTextField.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/tests/DialogProbe.h"
#include "windows/tests/TrackingTestClient.h"

namespace {

using pvtest::child;
using pvtest::text;

// A grey ramp, so that no pixel of an image is the diamond's yellow.
PackedImage ramp(int w, int h) {
  // Red and green are both 10 * x and blue is 20 * y, so pixel (3, 2) is 30, 30, 40. The channels
  // stay within 255 up to 26 columns and 13 rows; at the 11 columns used below, red and green peak
  // at 100.
  PackedImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = packPixel(10 * x, 10 * x, 20 * y, 255);
  return image;
}

class TrackingDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // The client is attached before build(), so the widgets must pick up its values when they are
    // created.
    dialog.setClient(&client);
  }
  void TearDown() override { pvtest::drain(); }
  void build() {
    dialog.create(dialog, pvtest::XtTestApp::get().shell, "trackingDialog", VwArgList());
    dialog.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(dialog.shell()); });
    // A GL view can initialise only once its window exists, so being viewable is not enough. Tests
    // that set images need this second wait.
    pvtest::pumpUntil([&]() { return data().matchView.gl.normal.glInitialised; });
    pvtest::drain();
  }
  TrackingDialog_LocalData& data() { return *dialog.localData(); }
  Widget w(const char* name) { return child(dialog.dialogWidget(), name); }
  void enter(Widget field, const char* value) {
    VwSetTextFieldString(field, value);
    // Runs the activate callbacks directly, as Return in the field would, so the entry does not
    // depend on which widget has the keyboard focus.
    XtCallCallbacks(field, XmNactivateCallback, nullptr);
  }
  // The message of the error box an entry shows, lines joined.
  std::string errorOf(Widget field, const char* value) {
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    pvtest::answerBox(dialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    enter(field, value);
    // The message doubles as the signal that the box has come up and been answered; it starts
    // empty.
    pvtest::pumpUntil([&]() { return !message.empty(); });
    // Message text may be broken over lines, even inside a field name such as "Max Error". With
    // spaces in place of the breaks a plain find() works.
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }
  void pick(const char* buttonName) {
    Widget b = w(buttonName);
    // A real click would make the option menu remember the chosen button. Calling the callback
    // alone bypasses that, so the history is set by hand first.
    XtVaSetValues(data().preprocessingMenu.optionMenu, XmNmenuHistory, b, nullptr);
    XtCallCallbacks(b, XmNactivateCallback, nullptr);
  }
  // Reports a drag position to the callbacks without moving the slider itself, so the value sent
  // on can only come from the callback structure.
  void drag(VwScaleText& scale, int value) {
    XmScaleCallbackStruct cbs = {};
    cbs.reason = XmCR_DRAG;
    cbs.value = value;
    XtCallCallbacks(scale.scale, XmNdragCallback, &cbs);
  }

  // Declared before the dialog and therefore destroyed after it: the dialog holds a pointer to
  // this client until it goes.
  pvtest::RecordingTrackingClient client;
  TrackingDialog dialog;
};

TEST_F(TrackingDialogGui, WidgetsCarryTheirNamesAndTheTemplateRowHidesWhileManaged) {
  dialog.showAutoSetMode(1);  // before the widgets: nothing happens
  EXPECT_FALSE(dialog.isCreated());
  build();
  for (const char* name : {"errorForm",
                           "errorLabel",
                           "errorValueText",
                           "maxErrorLabel",
                           "maxErrorText",
                           "searchExtensionLabel",
                           "searchExtensionText",
                           "trackingAreaScale",
                           "preprocessingOptMenu",
                           "updateTemplate",
                           "setTemplateForm",
                           "setTemplateButton",
                           "clearTemplateButton",
                           "autoSetWhenSelectedLabel",
                           "setTemplateWhenSelectedOnToggle",
                           "setTemplateWhenSelectedOffToggle",
                           "glForm",
                           "templateGLWidget",
                           "currentGLWidget",
                           "matchGLWidget",
                           "mixedBtn",
                           "intensityOnlyBtn"})
    EXPECT_NE(nullptr, w(name)) << name;
  EXPECT_EQ(8u, pvtest::entryNames(dialog.dialogWidget(), "preprocessingOptMenu").size());

  // Hidden by unmapping, not unmanaging: the row stays managed, so it keeps its place in the
  // layout while it is invisible.
  dialog.setTemplateControlsMapped(false);
  pvtest::drain();
  EXPECT_TRUE(XtIsManaged(w("setTemplateForm")));
  EXPECT_FALSE(pvtest::isViewable(w("setTemplateForm")));
  dialog.setTemplateControlsMapped(true);
  pvtest::drain();
  EXPECT_TRUE(pvtest::isViewable(w("setTemplateForm")));

  pvtest::press(w("setTemplateButton"));
  pvtest::press(w("clearTemplateButton"));
  EXPECT_EQ((std::vector<std::string>{"setTemplate", "clearTemplate"}), client.log);
}

TEST_F(TrackingDialogGui, MixedSettingsShowAsMixedAndAreNeverSent) {
  build();
  TrackingSettingsView view;  // markers that disagree on everything
  // The one setting given a value. The others stay unset, which the dialog shows as "(mixed)" in
  // the menu and as empty text fields.
  view.adaptivePercent = 40;
  dialog.showSettings(view);
  EXPECT_EQ("(mixed)", pvtest::shown(dialog.dialogWidget(), "preprocessingOptMenu"));
  EXPECT_EQ("", text(w("maxErrorText")));
  EXPECT_EQ("", text(w("searchExtensionText")));
  EXPECT_EQ(40, data().adaptiveScale.scaleValue());
  // The mixed entry only displays a state, so picking it sends nothing. A real entry does send:
  // redOnlyBtn arrives as preprocessing 2.
  pick("mixedBtn");
  EXPECT_TRUE(client.log.empty());
  pick("redOnlyBtn");
  EXPECT_EQ((std::vector<std::string>{"setPreprocessing 2"}), client.log);

  enter(w("maxErrorText"), "");  // emptied with no common value: stays empty
  EXPECT_EQ("", text(w("maxErrorText")));
  enter(w("maxErrorText"), "2.5");
  EXPECT_EQ("setMaxError 2.500000", client.log.back());
  // A blank counts as emptied. By now 2.5 has been committed, so the field returns to it with
  // three decimals, whereas the empty entry above had no earlier value to return to.
  enter(w("maxErrorText"), " ");  // emptied: the last value again
  EXPECT_EQ("2.500", text(w("maxErrorText")));

  dialog.showSettings(TrackingSettingsView());  // no selection
  EXPECT_EQ(0, data().adaptiveScale.scaleValue());
}

TEST_F(TrackingDialogGui, OutOfRangeNumbersAreRefusedByName) {
  build();
  TrackingSettingsView view;
  view.maxError = 0.25f;
  view.searchExtension = 6;
  view.preprocessing = 5;
  dialog.showSettings(view);
  EXPECT_EQ("0.250", text(w("maxErrorText")));
  EXPECT_EQ("6", text(w("searchExtensionText")));
  EXPECT_EQ("Hue Only", pvtest::shown(dialog.dialogWidget(), "preprocessingOptMenu"));

  EXPECT_NE(std::string::npos, errorOf(w("maxErrorText"), "-1").find("Max Error"));
  EXPECT_NE(std::string::npos, errorOf(w("searchExtensionText"), "-1").find("Search Extension"));
  // One more than the largest 32-bit int. It must be refused rather than wrapped; 2147483647 is
  // accepted further down.
  EXPECT_NE(std::string::npos, errorOf(w("searchExtensionText"), "2147483648").find("Search Extension"));
  EXPECT_TRUE(client.log.empty());
  // Zero is the lowest accepted error, where -1 was refused. The emptied search extension that
  // follows goes back to 6 and sends nothing, so the log holds just two entries.
  enter(w("maxErrorText"), "0");
  enter(w("searchExtensionText"), "");
  EXPECT_EQ("6", text(w("searchExtensionText")));
  enter(w("searchExtensionText"), "2147483647");
  EXPECT_EQ((std::vector<std::string>{"setMaxError 0.000000", "setSearchExtension 2147483647"}), client.log);
}

// The error box takes the focus from the field it refuses; that focus loss
// commits nothing more (no second box over the first).
TEST_F(TrackingDialogGui, TheFocusLossOfARefusalCommitsNothing) {
  build();
  XtIntervalId dog = pvtest::watchdog(dialog.dialogWidget());
  int boxes = 0;
  Widget field = w("maxErrorText");
  pvtest::whenShown(dialog.dialogWidget(), "errorMessageBox", [&](Widget box) {
    ++boxes;
    // Calls the focus-loss callbacks by hand while the box is still up, which fixes the moment:
    // after the refusal and before OK is pressed.
    XtCallCallbacks(field, XmNlosingFocusCallback, nullptr);
    pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
  });
  enter(field, "-1");
  pvtest::pumpUntil([&]() { return boxes > 0; });
  pvtest::drain();
  XtRemoveTimeOut(dog);
  EXPECT_EQ(1, boxes);
  EXPECT_TRUE(client.log.empty());
}

TEST_F(TrackingDialogGui, ScalesFollowTheClientAndSendEveryChange) {
  build();
  EXPECT_TRUE(XtIsSensitive(data().templateSizeScale.form));
  EXPECT_EQ(15, data().templateSizeScale.scaleValue());  // the client's size, not sent back
  EXPECT_TRUE(client.log.empty());
  dialog.setClient(nullptr);
  EXPECT_FALSE(XtIsSensitive(data().templateSizeScale.form));
  // Changed while no client is attached, so the dialog can show 31 only by asking the client again
  // in setClient.
  client.size = 31;
  dialog.setClient(&client);
  EXPECT_EQ(31, data().templateSizeScale.scaleValue());

  // Two drags in a row on one scale must arrive as two calls, in order: intermediate positions are
  // neither merged nor held back until release.
  drag(data().templateSizeScale, 20);
  drag(data().templateSizeScale, 21);
  drag(data().adaptiveScale, 70);
  EXPECT_EQ((std::vector<std::string>{"setTemplateSize 20", "setTemplateSize 21", "setAdaptivePercent 70"}),
            client.log);
}

TEST_F(TrackingDialogGui, TheAutoSetTogglesActAsAPressedPair) {
  build();
  Widget on = w("setTemplateWhenSelectedOnToggle"), off = w("setTemplateWhenSelectedOffToggle");
  struct Case {
    int mode;
    // Modes 1 and 0 light one toggle each. Any other number, here 5, leaves both off, so the pair
    // can show that no single mode applies.
    bool on, off;
  } modes[] = {{1, true, false}, {0, false, true}, {5, false, false}};
  for (const Case& c : modes) {
    dialog.showAutoSetMode(c.mode);
    EXPECT_EQ(c.on, bool(XmToggleButtonGetState(on))) << c.mode;
    EXPECT_EQ(c.off, bool(XmToggleButtonGetState(off))) << c.mode;
  }
  EXPECT_TRUE(client.log.empty());

  dialog.showAutoSetMode(0);
  // The last argument makes Motif run the value-changed callback, as a click does. Without it
  // neither the other toggle nor the client would hear of the change.
  XmToggleButtonSetState(on, True, True);  // the user presses "On"
  EXPECT_FALSE(XmToggleButtonGetState(off));
  // Motif has already switched the toggle off when the callback runs, so the dialog has to set it
  // again. The log still has one entry, since the mode did not change.
  XmToggleButtonSetState(on, False, True);  // and clicks it again
  EXPECT_TRUE(XmToggleButtonGetState(on));
  EXPECT_EQ((std::vector<std::string>{"setAutoSetTemplate 1"}), client.log);
}

TEST_F(TrackingDialogGui, ErrorTextAndScreenshotWithAllThreeImages) {
  build();
  PackedImage templ, current;
  pvtest::workedErrorPair(templ, current);
  TrackingSettingsView view;
  view.maxError = 0.05f;
  dialog.showSettings(view);
  dialog.setTemplate(templ, VtPoint2D(1.0f, 1.0f));
  dialog.setCurrentImage(current);
  // The text depends on both the template and the current image. Replacing just the current image
  // is enough to recompute it, or to empty it as the next step shows.
  EXPECT_EQ("0.02334", text(w("errorValueText")));
  dialog.setCurrentImage(ramp(3, 2));
  EXPECT_EQ("", text(w("errorValueText")));

  PackedImage big = ramp(11, 11), patch = ramp(11, 11);
  // Five pixels, x from 3 to 7 in row 6, turn red, so two otherwise equal ramps differ in a known
  // spot and the match view has something to show.
  for (int x = 3; x < 8; ++x) patch.at(x, 6) = packPixel(250, 40, 40, 255);
  dialog.setTemplate(big, VtPoint2D(5.5f, 5.5f));
  dialog.setCurrentImage(patch);
  EXPECT_FALSE(text(w("errorValueText")).empty());
  dialog.flushRedraws();
  // Flushing alone does not prove that the views have finished. Waiting for the redraw state to
  // fall to 0 keeps the screenshot from being taken too early.
  pvtest::pumpUntil([&]() { return data().templateView.gl.normal.redrawState == 0; });
  pvtest::pumpUntil([&]() { return data().matchView.gl.normal.redrawState == 0; });
  pvtest::drain();
  pvtest::saveShot(dialog, "tracking_dialog");
}

// Deleted with its widgets up, images shown and "maxErrorText" holding the
// focus: nothing reaches the client (run under ASan).
TEST_F(TrackingDialogGui, DeletedWithItsWidgetsShown) {
  // On the heap so that the test chooses the moment of deletion, while the fixture's client is
  // still alive to record stray calls.
  auto shown = std::make_unique<TrackingDialog>();
  shown->setClient(&client);
  shown->create(*shown, pvtest::XtTestApp::get().shell, "trackingDialog", VwArgList());
  shown->show();
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return pvtest::isViewable(shown->shell()); }));
  PackedImage templ, current;
  pvtest::workedErrorPair(templ, current);
  shown->setTemplate(templ, VtPoint2D(1, 1));
  shown->setCurrentImage(current);
  shown->flushRedraws();
  // Destroying a text field that has the focus can trigger its focus-loss handling, which normally
  // commits the entry. The focus is placed here to bring that path into play.
  XmProcessTraversal(XtNameToWidget(shown->dialogWidget(), "*maxErrorText"), XmTRAVERSE_CURRENT);
  pvtest::drain();
  // Drops what the set-up may have sent, so that the final check covers the deletion and the
  // events handled after it.
  client.log.clear();
  shown.reset();
  pvtest::drain();
  EXPECT_TRUE(client.log.empty());
}

// One view alone in a 400 x 400 window, drawn straight into its back buffer.
class TestView : public RectWidget {
 public:
  TestView() : RectWidget(nullptr) {}
  // Returns the member itself, so a test changes what the next draw shows by assigning picture;
  // spot works the same way, though by value.
  const PackedImage& image() override { return picture; }
  VtPoint2D hotSpot() override { return spot; }
  PackedImage picture;
  VtPoint2D spot;
};

class RectWidgetGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    window = std::make_unique<pvtest::TestWindow>(400, 400, "viewWindow");
    VwArgList args;
    args.attachForm("LRTB");
    view.create(window->form, "templateGLWidget", args, &shareCell);
    ASSERT_TRUE(pvtest::pumpUntil([this] { return view.gl.normal.glInitialised; }));
    pvtest::drain();
  }
  void TearDown() override {
    // The view's widgets live inside the window, so they go first, while their parent still
    // exists. The view object itself is a fixture member and outlives both.
    view.gl.destroyWidgets();
    window.reset();
  }
  // The view as drawn, pixel words 0xRRGGBBAA, bottom row first.
  VgLRect drawn() {
    VgLRect out;
    VgDrawingArea& area = view.gl.normal;
    area.beginDrawing();
    area.clear();
    // Calls the drawing routine directly instead of waiting for an expose event, with the view
    // passed as the callback's own data.
    RectWidget::draw(&view.gl, &view);
    glFinish();
    // Reads before any buffer swap, since the back buffer's contents are undefined after one. The
    // glFinish above makes sure that the drawing has been carried out.
    glReadBuffer(GL_BACK);
    // The last two arguments are the far corner, inclusive: a 400 pixel view is read from 0 to
    // 399.
    out.readPixels(0, 0, area.width - 1, area.height - 1);
    area.endDrawing();
    return out;
  }

  GLXContext shareCell = nullptr;
  std::unique_ptr<pvtest::TestWindow> window;
  TestView view;
};

// In the 0xRRGGBBAA order of the pixels read back: full red, full green, no blue, opaque.
constexpr uint32_t kYellow = 0xFFFF00FFu;

TEST_F(RectWidgetGui, TheTemplateFillsTheViewAtItsZoomWithTheDiamondOnTheHotSpot) {
  ASSERT_EQ(400, view.gl.normal.width);
  ASSERT_EQ(400, view.gl.normal.height);
  view.picture = ramp(11, 11);
  view.spot = VtPoint2D(5.5f, 5.5f);  // the view's centre
  VgLRect out = drawn();
  // About 36.36 screen pixels per image pixel. Screen point (80, 150) gives 2.2 and 4.1, hence
  // image pixel (2, 4). The sample points stay clear of the centre, where the diamond covers the
  // image.
  const float zoom = 400.0f / 11.0f;
  for (int y : {3, 60, 150, 330, 396})
    for (int x : {2, 80, 260, 397}) {
      const int tx = int(float(x) / zoom), ty = int(float(y) / zoom);
      EXPECT_EQ(view.picture.at(tx, ty), out.pixel(x, y)) << x << "," << y;
    }

  // The bounds start inside out, so a drawing without a yellow pixel leaves 400 and -1 and fails
  // the checks below. The hot spot 5.5 times the zoom is 200, and the diamond reaches 5 pixels to
  // each side; the tolerance of 1 allows for rasterisation.
  int minX = 400, maxX = -1, minY = 400, maxY = -1;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (out.pixel(x, y) == kYellow) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_NEAR(195, minX, 1);
  EXPECT_NEAR(205, maxX, 1);
  EXPECT_NEAR(195, minY, 1);
  EXPECT_NEAR(205, maxY, 1);
}

TEST_F(RectWidgetGui, AWideImageIsCentredAndNoImageLeavesTheClearColour) {
  view.picture = ramp(11, 5);  // zoom 400 / 11: 182 rows high, from row 109
  // Moves the diamond to the image's corner, away from column 200, where the samples below are
  // taken.
  view.spot = VtPoint2D(0.0f, 0.0f);
  VgLRect out = drawn();
  // Taken from the picture itself rather than written as a constant: row 20 lies below the image
  // and row 380 above it, so both must show the same background.
  const uint32_t clearColour = out.pixel(200, 20);
  EXPECT_EQ(clearColour, out.pixel(200, 380));
  // The image covers roughly rows 109.1 to 290.9. Row 112 is 2.9 pixels in, still image row 0; row
  // 287 is 177.9 in, which divided by 36.36 gives row 4; row 295 is already past the top edge.
  EXPECT_EQ(view.picture.at(5, 0), out.pixel(200, 112));
  EXPECT_EQ(view.picture.at(5, 4), out.pixel(200, 287));
  EXPECT_EQ(clearColour, out.pixel(200, 295));

  // An empty image must suppress the diamond too, not just the picture. Steps of 7 are narrower
  // than the diamond, so the grid would meet it wherever it lay fully in view.
  view.picture = PackedImage();
  out = drawn();
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 400; x += 7) ASSERT_EQ(clearColour, out.pixel(x, y)) << x << "," << y;
}

}  // namespace
