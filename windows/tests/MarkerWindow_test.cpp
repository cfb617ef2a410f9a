/*
 * Runs the marker window's logic without a display, with vectors in place of the list and the
 * detail fields. Data moves two ways: rebuild and update bring ids, names and the selection from
 * the client into the list, while userSelectionChanged sends the list's selection to the client
 * and shows the details. Two logs keep these apart: window.logic.log holds what was shown,
 * client.log what was sent. Tests clear a log just before the step they check, so that preparing
 * calls do not count.
 */
#include "windows/MarkerWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "windows/tests/MarkerTestClient.h"

namespace {

// The list and fields as plain data.
struct HeadlessMarkerImpl : MarkerWindow::Impl {
  bool hasSelection() override { return !selection.empty(); }
  void deselectAll() override {
    selection.clear();
    log.push_back("deselectAll");
  }
  // Adds to the selection without replacing it, so the window has to call deselectAll first or old
  // picks would stay.
  void selectMarkers(const VtArray<int>& ids) override {
    for (int id : ids) selection.push_back(id);
  }
  bool containsMarker(int id) override {
    return std::any_of(items.begin(), items.end(), [id](const auto& item) { return item.second == id; });
  }
  // Logs x alone, which is enough to tell the markers apart; std::to_string prints six decimals,
  // so 1 becomes "showLocal 1.000000".
  void showLocal(const VtNullable<VtPoint>& local) override {
    log.push_back(local.isNull() ? "showLocal null" : "showLocal " + std::to_string(local.value().x));
  }
  void showWeight(const VtNullable<float>& weight) override {
    log.push_back(weight.isNull() ? "showWeight null" : "showWeight " + std::to_string(weight.value()));
  }
  VtDArray<int> selectedMarkers() override {
    VtDArray<int> out;
    // Walks the list and not the selection, so the ids come out in list order and a selected id
    // that is not listed is left out.
    for (const auto& item : items)
      if (std::count(selection.begin(), selection.end(), item.second)) out.append(item.second);
    return out;
  }
  void clearList() override { items.clear(); }
  void addMarkerItem(const VtStr& text, int id) override { items.emplace_back(text.chars(), id); }

  std::vector<std::pair<std::string, int>> items;
  std::vector<int> selection;
  std::vector<std::string> log;
};

// Created and shown are separate flags because the window treats a built but hidden state
// differently from both others. They start false, and the fixture turns them on.
struct HeadlessMarkerWindow : MarkerWindow {
  bool isShown() override { return shown; }
  bool isCreated() override { return created; }
  Impl* impl() override { return &logic; }
  HeadlessMarkerImpl logic;
  bool shown = false, created = false;
};

class MarkerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ids overlap on purpose: 1 to 4 come from the highest id, 3 and 7 from the positioned
    // markers, so 3 arrives from both sources. Marker 7 has a weight but no local position, and 1,
    // 2 and 4 have no record at all.
    client.highestGlobId = 4;
    client.positioned = {3, 7};
    client.markers[3] = {"LKnee", 0.5f, VtPoint(1, 2, 3)};
    client.markers[7] = {"RHeel", 2.0f, VtNullable<VtPoint>()};
    window.setClient(&client);
    window.created = window.shown = true;
  }
  std::vector<int> listedIds() const {
    std::vector<int> ids;
    for (const auto& item : window.logic.items) ids.push_back(item.second);
    return ids;
  }

  pvtest::RecordingMarkerClient client;
  HeadlessMarkerWindow window;
};

TEST_F(MarkerWindowTest, ListsTheUnionOfGlobIdsAndPositionedMarkersOnce) {
  window.rebuild();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 7}), listedIds());
  EXPECT_EQ("    1  ", window.logic.items[0].first);  // no name: the padded id alone
  // The id is right-aligned to five characters and followed by two spaces. "(LKnee)" takes 7
  // characters, and 43 spaces bring the name part to 50.
  EXPECT_EQ("    3  (LKnee)" + std::string(43, ' '), window.logic.items[2].first);

  client.highestGlobId = 0;  // positioned markers alone
  client.positioned = {2, 100000};
  window.rebuild();
  EXPECT_EQ((std::vector<int>{2, 100000}), listedIds());
  EXPECT_EQ("100000  ", window.logic.items[1].first);  // wider than 5: not cut
}

TEST_F(MarkerWindowTest, SelectionFollowsTheControllerAndSkipsMissingMarkers) {
  window.rebuild();
  // Marker 9 is neither within 1 to 4 nor positioned, so it is not listed: update must report it
  // and still select 3 and 7. The old pick of 1 has to disappear.
  client.selected = {3, 9, 7};
  window.logic.selection = {1};
  window.logic.log.clear();
  ::testing::internal::CaptureStderr();
  window.update();
  EXPECT_EQ("Marker 9 is not in the list.\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ((std::vector<int>{3, 7}), window.logic.selection);
  // Two selected: no single marker's details.
  EXPECT_EQ((std::vector<std::string>{"deselectAll", "showLocal null", "showWeight null"}), window.logic.log);
  // An id comes back only when exactly one marker is selected; with two the answer is 0, which is
  // no marker's id.
  EXPECT_EQ(0, window.logic.selectedMarkerId());

  client.selected = {3};
  window.logic.log.clear();
  window.update();
  EXPECT_EQ(3, window.logic.selectedMarkerId());
  EXPECT_EQ((std::vector<std::string>{"deselectAll", "showLocal 1.000000", "showWeight 0.500000"}),
            window.logic.log);
}

// Each pick in the list shows that marker's own values (or none), never the
// values of the marker picked before, which an Enter would then apply.
TEST_F(MarkerWindowTest, EveryUserSelectionShowsItsOwnMarkersDetails) {
  window.rebuild();
  const struct {
    std::vector<int> picked;
    std::string sent, local, weight;
  } picks[] = {
      {{3}, "selectMarkers 3", "showLocal 1.000000", "showWeight 0.500000"},
      {{7}, "selectMarkers 7", "showLocal null", "showWeight 2.000000"},
      {{3, 7}, "selectMarkers 3 7", "showLocal null", "showWeight null"},
      {{1}, "selectMarkers 1", "showLocal null", "showWeight null"},  // nothing stored for 1
      {{}, "selectMarkers", "showLocal null", "showWeight null"},
  };
  for (const auto& pick : picks) {
    // Writing the selection directly plays the user's click; userSelectionChanged then reads it
    // back through the list. Both logs are compared whole, so one message goes out and each field
    // is refreshed once, even when its new value is null.
    window.logic.selection = pick.picked;
    window.logic.log.clear();
    client.log.clear();
    window.logic.userSelectionChanged();
    EXPECT_EQ((std::vector<std::string>{pick.sent}), client.log);
    EXPECT_EQ((std::vector<std::string>{pick.local, pick.weight}), window.logic.log) << pick.sent;
  }
}

TEST_F(MarkerWindowTest, NothingHappensBeforeTheWidgetsExistOrWhileHidden) {
  window.created = window.shown = false;
  // The client does have a marker to offer, so the empty list and log come from the window's state
  // and not from a lack of data.
  client.selected = {3};
  window.rebuild();
  window.update();
  window.refreshDetails();
  EXPECT_TRUE(window.logic.items.empty());
  EXPECT_TRUE(window.logic.log.empty());

  window.created = true;  // built but not shown yet
  window.rebuild();
  // Cleared after rebuild so that the log holds only what refreshDetails does: nothing while
  // hidden, then marker 3's two values once shown is set.
  window.logic.log.clear();
  window.refreshDetails();
  EXPECT_TRUE(window.logic.log.empty());
  window.shown = true;
  window.refreshDetails();
  EXPECT_EQ((std::vector<std::string>{"showLocal 1.000000", "showWeight 0.500000"}), window.logic.log);
}

}  // namespace
