/*
 * Exercises the problem set-up window's logic with its display hooks replaced by a log. A call on
 * window.logic changes the shared ProblemSetupData, updates the window's selected markers, tells
 * the client and posts a redraw that runs when the transaction ends. The tests therefore check
 * four places: the data, the selection, the client's log and the logic's log. Marker ids are
 * positions counted from 1, so a deletion renumbers the later ones, and the selection has to
 * follow.
 */
#include "windows/ProblemSetupWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/VaBody.h"
#include "problem/VhProbDefData.h"
#include "setup/ProblemSetupData.h"
#include "windows/tests/SetupTestClient.h"

namespace {

// The hooks as a log; a body's frame is its scene frame moved by (10, 0, 0).
struct HeadlessSetupImpl : ProblemSetupWindow::Impl {
  using Impl::Impl;
  void redraw() override { log.push_back("redraw"); }
  VagGraphicModel* graphicModel() override { return nullptr; }
  void clearBodySelection() override { log.push_back("clearBodySelection"); }
  void setGraphicModel(VagGraphicModel* m) override {
    log.push_back(m ? "setGraphicModel" : "setGraphicModel null");
  }
  void updateHideOptions() override { log.push_back("updateHideOptions"); }
  // Scene point (11, 2, 3) becomes (1, 2, 3) for a body, while a null body leaves the point alone.
  // The shift makes a forgotten conversion show up in the stored position.
  VtPoint toBodyCoordinates(const VtPoint& p, VaGenericBody* body) override {
    return body ? VtPoint(p.x - 10.0f, p.y, p.z) : p;
  }
  void showError(const VtStr& text) override { log.push_back(std::string("showError ") + text.chars()); }
  // Returns whatever the test put in body; its null default means that no body is selected.
  VaGenericBody* selectedBody() override { return body; }
  void selectBody(int id) override { log.push_back("selectBody " + std::to_string(id)); }

  VaGenericBody* body = nullptr;
  std::vector<std::string> log;
};

struct HeadlessSetupWindow : ProblemSetupWindow {
  explicit HeadlessSetupWindow(ProblemSetupData* data) : logic(data) {}
  bool isBuilt() override { return false; }
  void show() override {}
  void hide() override {}
  Impl* impl() override { return &logic; }
  HeadlessSetupImpl logic;
};

// Pelvis, Thigh under it, Shin under that: none of them in the problem
// definition at first.
class ProblemSetupWindowTest : public ::testing::Test {
 protected:
  // The ids skip 2, so a body's id cannot be mistaken for its place in the chain. The parent links
  // are what addMarkerAt follows to find missing ancestors.
  void SetUp() override {
    root.setName("Pelvis");
    root.setId(1);
    thigh.setName("Thigh");
    thigh.setId(3);
    thigh.setParent(&root);
    shin.setName("Shin");
    shin.setId(4);
    shin.setParent(&thigh);
    window.setClient(&client);
  }
  std::vector<int> selection() {
    const VtDArray<int>& s = window.selectedMarkers();
    return std::vector<int>(s.begin(), s.end());
  }
  void addMarkers(int n) {
    // Each marker gets its own x, 0 for marker 1 and 4 for marker 5, so it can still be recognised
    // after its id changes.
    for (int i = 0; i < n; ++i) data.addRealMarker("Pelvis", VtPoint(float(i), 0, 0));
  }

  VaBodyObj root, thigh, shin;
  // Must stay above client and window: members are built in declaration order, and both of those
  // take this object when they are built.
  ProblemSetupData data;
  RecordingSetupClient client{data};
  HeadlessSetupWindow window{&data};
};

TEST_F(ProblemSetupWindowTest, AMarkerNeedsASelectedBody) {
  window.logic.addMarkerAt(VtPoint(1, 2, 3));
  EXPECT_EQ((std::vector<std::string>{"showError No body is selected."}), window.logic.log);
  EXPECT_EQ(0, data.realMarkerCount());
  EXPECT_TRUE(client.log.empty());
}

TEST_F(ProblemSetupWindowTest, ANewMarkerBringsItsBodyAndMissingAncestorsParentsFirst) {
  data.addBody(root);  // the pelvis is there already
  addMarkers(2);
  window.logic.body = &shin;
  // Shin and its parent Thigh have no body map yet, Pelvis does. Thigh has to be added before Shin
  // so that a parent precedes its child, and Pelvis must not appear twice. With two markers
  // present, the new one gets id 3.
  window.logic.addMarkerAt(VtPoint(11, 2, 3));
  std::vector<std::string> maps;
  for (const VhPDDBodyMap* m : data.probDef.data->bodyMaps) maps.push_back(m->name.chars());
  EXPECT_EQ((std::vector<std::string>{"Pelvis", "Thigh", "Shin"}), maps);
  EXPECT_EQ(3, data.realMarkerCount());
  EXPECT_EQ("Shin", std::string(data.realMarkerBodyName(3).chars()));
  EXPECT_FLOAT_EQ(1.0f, data.bodyDefMarkerPosition(3).x);  // in the body's frame
  EXPECT_EQ((std::vector<int>{3}), selection());
  EXPECT_EQ((std::vector<std::string>{"markerAdded 3"}), client.log);
  EXPECT_EQ((std::vector<std::string>{"redraw"}), window.logic.log);  // one transaction, one redraw
}

TEST_F(ProblemSetupWindowTest, SeveralChangesInOneTransactionRedrawOnce) {
  {
    // The inner scope ends the transaction. Both posts leave the log empty until then, and
    // together they cause one redraw.
    Transaction t;
    window.logic.postRedraw(t);
    window.logic.postRedraw(t);
    EXPECT_TRUE(window.logic.log.empty());
  }
  EXPECT_EQ((std::vector<std::string>{"redraw"}), window.logic.log);
  EXPECT_STREQ("SetupDialogRedraw", window.logic.redrawEvent.name());
}

TEST_F(ProblemSetupWindowTest, SelectingAndDeletingKeepTheSelectionOnTheSameMarkers) {
  addMarkers(6);
  window.logic.selectMarker(5);
  EXPECT_EQ((std::vector<int>{5}), selection());
  // Ids start at 1, so 0 selects nothing. Clearing the selection notifies the client just as
  // selecting does.
  window.logic.selectMarker(0);
  EXPECT_TRUE(selection().empty());
  EXPECT_EQ((std::vector<std::string>{"selectedMarkerChanged", "selectedMarkerChanged"}), client.log);

  // Markers 2 and 4 go: 5 is the third marker now, 6 the fourth.
  const float x5 = data.bodyDefMarkerPosition(5).x, x6 = data.bodyDefMarkerPosition(6).x;
  window.logic.setSelectedMarkers(VtArray<int>{4, 5, 6});
  client.log.clear();
  window.logic.log.clear();
  // Of the six markers only two go, since 2 is repeated and 99 does not exist. The selection 4, 5,
  // 6 loses 4; both 5 and 6 have two deleted markers before them and become 3 and 4.
  window.logic.deleteMarkers(VtArray<int>{2, 4, 2, 99});
  EXPECT_EQ(4, data.realMarkerCount());
  EXPECT_EQ((std::vector<int>{3, 4}), selection());
  EXPECT_FLOAT_EQ(x5, data.bodyDefMarkerPosition(3).x);
  EXPECT_FLOAT_EQ(x6, data.bodyDefMarkerPosition(4).x);
  // The client receives the ids as they were requested, with the repeat and the unknown one, and
  // no separate selectedMarkerChanged although the selection was renumbered.
  EXPECT_EQ((std::vector<std::string>{"markersDeleted 2 4 2 99"}), client.log);
  EXPECT_EQ((std::vector<std::string>{"redraw"}), window.logic.log);
}

TEST_F(ProblemSetupWindowTest, BodySelectionFollowsTheController) {
  window.logic.bodySelected(&thigh);
  window.logic.bodySelected(nullptr);
  data.addBody(root);
  data.addBody(thigh);
  window.logic.selectBodyByName("Thigh");
  window.logic.selectBodyByName("Nowhere");
  // Both a body and null end with updateHideOptions. The name "Thigh" leads to id 3, and the
  // unknown name leaves no trace in the log.
  EXPECT_EQ((std::vector<std::string>{"selectBody 3", "updateHideOptions", "clearBodySelection",
                                      "updateHideOptions", "selectBody 3", "updateHideOptions"}),
            window.logic.log);
}

TEST_F(ProblemSetupWindowTest, ClearEmptiesTheSetupTheSelectionAndTheModel) {
  addMarkers(2);
  window.logic.setSelectedMarker(2);
  window.logic.clear();
  EXPECT_EQ(0, data.realMarkerCount());
  EXPECT_TRUE(selection().empty());
  // Dropping the model is the only hook called: neither selecting the marker nor clearing causes a
  // redraw here.
  EXPECT_EQ((std::vector<std::string>{"setGraphicModel null"}), window.logic.log);
}

TEST(CompareInts, OrdersTwoInts) {
  struct Case {
    // The last case rules out comparing by subtraction: the smallest int minus the largest
    // overflows, and wrapped to 32 bits it would be 1, the wrong sign.
    int a, b, expected;
  } cases[] = {{1, 2, -1}, {2, 2, 0}, {3, -7, 1}, {-2147483647 - 1, 2147483647, -1}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, compareInts(&c.a, &c.b)) << c.a << " " << c.b;
}

}  // namespace
