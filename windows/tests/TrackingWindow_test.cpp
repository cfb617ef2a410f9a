/*
 * Drives a tracking window without a display and checks the state it leaves behind. The fixture
 * gives the window a recording client, a maximum error of 0.1 and an empty hook log, and prepares
 * two 2 x 2 images. Tests then call the window's methods and look in three places: the logic
 * object for images, hot spots and dirty flags, its log for redraws and other hook calls, and the
 * client's log for what was sent out.
 */
#include "windows/TrackingWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/tests/TrackingTestClient.h"

namespace {

using pvtest::RecordingTrackingClient;

// The hooks as a log; the toggles and the error field as plain state.
struct HeadlessTrackingImpl : TrackingWindow::Impl {
  bool isCreated() override { return true; }
  void redrawCurrentView() override { log.push_back("redrawCurrent"); }
  void redrawMatchView() override { log.push_back("redrawMatch"); }
  void redrawTemplateView() override { log.push_back("redrawTemplate"); }
  void showWindow() override { shown = true; }
  void hideWindow() override { shown = false; }
  bool isWindowShown() override { return shown; }
  // Indexes the array directly, so which has to be 0 or 1.
  void setAutoSetToggle(int which, bool on) override { toggles[which] = on; }
  bool autoSetToggle(int which) override { return toggles[which]; }
  void setTemplateControlsMapped(bool mapped) override { log.push_back(mapped ? "mapped" : "unmapped"); }
  void setErrorText(const VtStr& text) override { errorText = text.chars(); }
  void setTemplateSizeSensitive(bool on) override { log.push_back(on ? "sensitive" : "insensitive"); }
  void setTemplateSize(int size) override { log.push_back("templateSize " + std::to_string(size)); }
  void showSettings(const TrackingSettingsView&) override { log.push_back("showSettings"); }

  bool shown = false;
  bool toggles[2] = {false, false};
  // Starts as a word rather than empty, so a text that was never set can be told from one that was
  // set to nothing.
  std::string errorText = "unset";
  std::vector<std::string> log;
};

struct HeadlessTrackingWindow : TrackingWindow {
  // The hooks are a member, so they live as long as the window, and tests inspect the very object
  // the window works on.
  Impl* impl() override { return &logic; }
  HeadlessTrackingImpl logic;
};

class TrackingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pvtest::workedErrorPair(templ, current);
    window.setClient(&client);
    TrackingSettingsView view;
    view.maxError = 0.1f;
    window.showSettings(view);
    // Setting up may already have called hooks. Clearing the log lets each test compare it from
    // empty.
    window.logic.log.clear();
  }
  HeadlessTrackingWindow window;
  RecordingTrackingClient client;
  PackedImage templ, current;
};

TEST_F(TrackingWindowTest, ErrorTextNeedsATemplateAndACurrentImageOfOneSize) {
  window.setTemplate(templ, VtPoint2D(1, 1));
  EXPECT_EQ("unset", window.logic.errorText);  // no current image yet: nothing recomputed
  window.setCurrentImage(current);
  EXPECT_EQ("0.02334", window.logic.errorText);  // 18210 / 195075 / 4
  EXPECT_EQ(1.0f, window.logic.currentHotSpot.x);
  EXPECT_EQ(2, window.logic.matchImage.width);

  // A 3 x 2 image cannot be compared with the 2 x 2 template, so the text is emptied. The hot spot
  // still follows the new image, at half its width: 3 / 2 = 1.5.
  PackedImage wider(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) wider.at(x, y) = packPixel(0, 0, 0, 255);
  window.setCurrentImage(wider);
  EXPECT_EQ("", window.logic.errorText);
  EXPECT_EQ(1.5f, window.logic.currentHotSpot.x);

  window.clearCurrentImage();
  EXPECT_EQ("", window.logic.errorText);
  EXPECT_EQ(0.0f, window.logic.currentHotSpot.x);
  EXPECT_EQ(nullptr, window.logic.matchImage.pixels);
}

TEST_F(TrackingWindowTest, ANewTemplateDropsTheCurrentImage) {
  window.setTemplate(templ, VtPoint2D(1, 1));
  window.setCurrentImage(current);
  // Lowered by hand, so that a flag found up afterwards must have been raised by the second
  // setTemplate and not by the calls before it.
  window.logic.templateDirty = window.logic.currentDirty = window.logic.matchDirty = false;
  window.setTemplate(templ, VtPoint2D(0.5f, 1.5f));
  EXPECT_EQ(nullptr, window.logic.currentImage.pixels);
  EXPECT_EQ(nullptr, window.logic.matchImage.pixels);
  EXPECT_EQ("", window.logic.errorText);
  EXPECT_EQ(0.5f, window.logic.templateHotSpot.x);
  EXPECT_TRUE(window.logic.templateDirty && window.logic.currentDirty && window.logic.matchDirty);

  window.clearTemplate();
  EXPECT_EQ(nullptr, window.logic.templateImage.pixels);
  EXPECT_EQ(0.0f, window.logic.templateHotSpot.x);
}

// The first expectation works out as 0.0513 / 0.1 x 128 + 0.5 = 66.1, cut to 66 and written to all
// three colour channels. Every later change of settings or client is followed by setCurrentImage,
// because the checks are on the match image that this call builds.
TEST_F(TrackingWindowTest, TheMatchImageIsScaledByTheMaximumErrorShown) {
  window.setTemplate(templ, VtPoint2D(1, 1));
  window.setCurrentImage(current);
  // Red difference 100: 10000 / 195075 / 0.1 x 128 + 0.5.
  EXPECT_EQ(packPixel(66, 66, 66, 255), window.logic.matchImage.at(1, 0));

  // No maximum error: nothing to scale by, the match image is emptied.
  window.showSettings(TrackingSettingsView());
  window.setCurrentImage(current);
  EXPECT_EQ(nullptr, window.logic.matchImage.pixels);
  EXPECT_TRUE(window.logic.matchDirty);

  // 0: any difference is full white, none is black.
  TrackingSettingsView zero;
  zero.maxError = 0.0f;
  window.showSettings(zero);
  window.setCurrentImage(current);
  EXPECT_EQ(packPixel(0, 0, 0, 255), window.logic.matchImage.at(0, 0));
  EXPECT_EQ(packPixel(255, 255, 255, 255), window.logic.matchImage.at(1, 0));

  window.setClient(nullptr);  // no client: no match image
  window.setCurrentImage(current);
  EXPECT_EQ(nullptr, window.logic.matchImage.pixels);
}

// The lists are compared whole, so they also fix the order of the redraws and show that show()
// logs nothing of its own.
TEST_F(TrackingWindowTest, FlushRedrawsOnlyDirtyViewsWhileShown) {
  window.setTemplate(templ, VtPoint2D(1, 1));
  window.setCurrentImage(current);
  window.flushRedraws();  // hidden: nothing drawn, flags kept
  EXPECT_TRUE(window.logic.log.empty());
  window.show();
  window.flushRedraws();
  EXPECT_EQ((std::vector<std::string>{"redrawCurrent", "redrawMatch", "redrawTemplate"}), window.logic.log);
  window.logic.log.clear();
  window.flushRedraws();
  EXPECT_TRUE(window.logic.log.empty());
  window.setTemplate(templ, VtPoint2D(1, 1));  // drops the current image: all three again
  window.flushRedraws();
  EXPECT_EQ((std::vector<std::string>{"redrawCurrent", "redrawMatch", "redrawTemplate"}), window.logic.log);
}

TEST_F(TrackingWindowTest, TheTemplateSizeScaleNeedsAClient) {
  window.setClient(nullptr);  // hidden: nothing touched
  EXPECT_TRUE(window.logic.log.empty());
  window.show();
  // Differs from the default of 15, so the 23 in the log can only come from asking this client.
  client.size = 23;
  window.setClient(&client);
  window.setClient(nullptr);
  EXPECT_EQ((std::vector<std::string>{"sensitive", "templateSize 23", "insensitive"}), window.logic.log);
}

TEST_F(TrackingWindowTest, TheAutoSetTogglesActAsARadioPair) {
  // The toggles keep their state from one case to the next: mode 0 must release the toggle that
  // mode 1 pressed, and the unknown mode 5 must release both.
  struct Case {
    int mode;
    bool on, off;
  } modes[] = {{1, true, false}, {0, false, true}, {5, false, false}};
  for (const Case& c : modes) {
    window.showAutoSetMode(c.mode);
    EXPECT_EQ(c.on, window.logic.toggles[0]) << c.mode;
    EXPECT_EQ(c.off, window.logic.toggles[1]) << c.mode;
  }
  // Showing a mode is not a user's choice, so nothing may be sent back to the client.
  EXPECT_TRUE(client.log.empty());

  window.showAutoSetMode(0);
  window.logic.toggles[0] = true;  // the user presses "On"
  window.logic.autoSetToggleChanged(0, true);
  EXPECT_FALSE(window.logic.toggles[1]);
  // Releasing the pressed toggle would leave neither one down, so the window presses it again and
  // sends the client nothing.
  window.logic.toggles[0] = false;  // and clicks it again
  window.logic.autoSetToggleChanged(0, false);
  EXPECT_TRUE(window.logic.toggles[0]);
  window.logic.autoSetToggleChanged(1, true);
  window.logic.autoSetToggleChanged(2, true);  // not one of the pair
  // Four changes give two entries: the release of a pressed toggle and the index outside the pair
  // add none.
  EXPECT_EQ((std::vector<std::string>{"setAutoSetTemplate 1", "setAutoSetTemplate 0"}), client.log);
  EXPECT_FALSE(window.logic.toggles[0]);
}

}  // namespace
