// The controller's clients of the tracking, marker and cameras windows,
// checked by what they change and what they post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/FakeMainWindow.h"
#include "capture/VhProbSpecData.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Fixture that starts each test with an empty exception handler and a new controller. The tests
// add the camera sets they need through frames().
class DialogClients : public ::testing::Test {
 protected:
  // The exception handler is global, so messages left by an earlier test in the same process would
  // otherwise still be in it.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  // Makes an image-sequence set whose frames are numbered 1 to count. The controller creates the
  // set, so a test must not delete it.
  CameraSet* frames(const char* name, float rate, float start, int count) {
    CameraSet* s = c._createCameraSet(kCameraSetImageSequence, name);
    s->frameRate = rate;
    s->startTime = start;
    for (int f = 1; f <= count; ++f) {
      s->imageFiles.append(VtStr("frame.rgb"));
      s->imageFrames.append(f);
    }
    s->currentCamera = 0;
    return s;
  }
  pvtest::FakeMainWindow c;
};

// Frame 31 of a is (31 - 1) / 30 = 1.0 s. In b that is (1.0 - 0.5) * 25 = 12.5 frames after frame
// 1, so 13.5, which rounds up to 14.
TEST_F(DialogClients, CameraSetChangeKeepsTheTime) {
  CameraSet* a = frames("a", 30.0f, 0.0f, 100);
  CameraSet* b = frames("b", 25.0f, 0.5f, 100);
  a->currentFrame = 31;
  c.cameraSets.current = a;
  MainWindow::Impl::CamerasWindowClient client(&c);
  client.cameraSetChanged(b, 0);
  EXPECT_EQ(c.cameraSets.current, b);
  EXPECT_EQ(b->currentFrame, 14);
}

TEST_F(DialogClients, TrackingClientForwardsToTheSettings) {
  MainWindow::Impl::TrackingWindowClient& t = c.trackingWindowClient;
  t.setTemplateSize(14);
  EXPECT_EQ(c.templateSize, 14);
  EXPECT_EQ(t.templateSize(), 14);
  t.setMaxError(0.25f);
  EXPECT_FLOAT_EQ(c.trackingMaxError, 0.25f);
  t.setAdaptivePercent(30);
  EXPECT_EQ(c.trackingAdaptivePercent, 30);
  t.setPreprocessing(2);
  EXPECT_EQ(c.trackingNormalization, 2);
  // The setters above may have recorded hooks of their own. Clearing here makes the count below
  // cover setSearchExtension alone.
  c.clearCalls();
  t.setSearchExtension(12);
  EXPECT_EQ(c.trackingSearchExtension, 12);
  EXPECT_EQ(c.callCount("postRedraw2DView"), 0);  // no search-radius toggle on
}

TEST_F(DialogClients, MarkerClientAnswersForLocalMarkers) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  CameraSet* a = frames("a", 30.0f, 0.0f, 10);
  Marker m;
  m.id = 7;
  m.local = VtPoint(1, 2, 3);
  m.weight = 0.5f;
  a->markers.append(m);
  MainWindow::Impl::MarkerDialogClient& k = c.markerDialogClient;
  // An assertion that stops the test, because the next line reads value() and needs a result that
  // is not null.
  ASSERT_FALSE(k.markerLocal(7).isNull());
  EXPECT_FLOAT_EQ(k.markerLocal(7).value().y, 2.0f);
  EXPECT_TRUE(k.markerLocal(8).isNull());  // no set holds it
  // Capture starts just before the one call under test, since the comparison below is with the
  // whole captured text.
  testing::internal::CaptureStderr();
  k.setMarkerWeight(7, 0.75f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MarkerDialogClient::setMarkerWeight\n");
  EXPECT_FLOAT_EQ(a->markers[0].weight, 0.75f);
  EXPECT_FLOAT_EQ(k.markerWeight(7).value(), 0.75f);
}

// The set-up window's three "loaded" reports reconfigure the solver and
// bring the views and the window itself up to date, in that order.
TEST_F(DialogClients, SetupClientLoadedReportsUpdateEverything) {
  MainWindow::Impl::SetupDialogClient& k = c.setupDialogClient;
  // Pointers to member functions let one loop put the three reports through the same check.
  void (MainWindow::Impl::SetupDialogClient::*reports[])() = {
      &MainWindow::Impl::SetupDialogClient::bodyDefinitionLoaded,
      &MainWindow::Impl::SetupDialogClient::limitsLoaded,
      &MainWindow::Impl::SetupDialogClient::searchParamsLoaded,
  };
  for (auto report : reports) {
    // Each report must produce the three hooks by itself, so the calls of the round before are
    // dropped first.
    c.clearCalls();
    testing::internal::CaptureStderr();  // the unconfigured solver's complaint
    (k.*report)();
    testing::internal::GetCapturedStderr();
    std::vector<std::string> hooks;
    // Keeps just the three hooks of interest, in the order called. Other hooks may come between
    // them, but a repeated or swapped one fails the comparison.
    for (const std::string& call : c.calls)
      if (call == "postRedraw2DView" || call == "postRedraw3DView" || call == "postSetupWindowUpdate")
        hooks.push_back(call);
    EXPECT_EQ(hooks,
              (std::vector<std::string>{"postRedraw2DView", "postRedraw3DView", "postSetupWindowUpdate"}));
  }
}

TEST_F(DialogClients, SetupClientForwardsToTheHooks) {
  MainWindow::Impl::SetupDialogClient& k = c.setupDialogClient;
  Transaction t;
  k.markerMoved(t, 3, VtPoint(1, 2, 3));
  // The transaction t is still open here, so both hooks were called by markerMoved itself and did
  // not wait for the transaction to end. The position is written before the change is announced.
  EXPECT_EQ(c.calls, (std::vector<std::string>{"setMarkerPosition", "markersChanged"}));
  c.clearCalls();
  k.problemDefinitionMappingImported();
  k.bodySelectionChanged();
  VhProbSpecData spec;
  k.problemSpecOpened(spec);
  EXPECT_EQ(c.calls,
            (std::vector<std::string>{"remapAnimation", "showSetupSelection", "installProblemSetup"}));
  c.markerSize = 0.7f;
  EXPECT_FLOAT_EQ(k.markerSize(), 0.7f);
}

}  // namespace
