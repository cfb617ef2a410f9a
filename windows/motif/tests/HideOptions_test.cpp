// The Body menu's hide options: the entries, their sensitivity with and
// without a selection, and what each entry hides in a scene of two
// animations (and a child animation), with the client told once each time.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "windows/motif/HideOptions.h"

#include <Xm/RowColumn.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "scene/VagScene.h"
#include "testsupport/XtTestApp.h"

namespace {

// Fires the activate callbacks of the HideOptions menu entries on a scene built by hand and reads
// back which body ids are hidden. The fixture links three animations to small body trees, gives
// the scene and a counting client to the options object and has it build the pulldown. A test then
// selects a body, activates an entry by widget name and compares ids and client calls. The scene's
// drawing does nothing, since no picture is checked.
class TestScene : public VagScene {
 public:
  void renderScene(VgGLConfig&, VagSceneDrawCallback, void*) override {}
};

// Body k has parent parents[k]; body 0 is the root.
VagGraphicModel* treeModel(std::initializer_list<int> parents) {
  // The caller owns the returned model; the fixture keeps each one in a unique_ptr.
  auto* m = new VagGraphicModel;
  int id = 0;
  for (int p : parents) {
    auto* b = new VagBody;
    b->bodyId = id++;
    // A parent is looked up among the bodies already appended, so it must come earlier in the list
    // than its children. {-1, 0, 1, 2, 0} gives body 0 the children 1 and 4, body 1 the child 2,
    // and body 2 the child 3.
    if (p >= 0) {
      b->parentBody = m->bodies[p];
      b->storedParentId = p;
      m->bodies[p]->children.append(b);
    }
    m->bodies.append(b);
  }
  return m;
}

struct CountingClient : HideOptions::Client {
  void hiddenChanged() override { ++calls; }
  int calls = 0;
};

// Animations A and B with the tree 0 - {1 - 2 - 3, 4}; C, a child of A,
// with 0 - 1.
class HideOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(200, 100, "hideWindow");
    modelA.reset(treeModel({-1, 0, 1, 2, 0}));
    modelB.reset(treeModel({-1, 0, 1, 2, 0}));
    modelC.reset(treeModel({-1, 0}));
    a.setModel(modelA.get());
    b.setModel(modelB.get());
    c.setModel(modelC.get());
    scene.addChild(&a);
    scene.addChild(&b);
    // C hangs below A and not directly below the scene, so an entry reaches it only by going down
    // the animation tree.
    a.addChild(&c);
    options.setScene(&scene);
    options.setClient(&client);
    pulldown = XmCreatePulldownMenu(window->form, const_cast<char*>("bodyMenu"), nullptr, 0);
    options.buildMenu(pulldown);
  }
  // The lists hold addresses of fixture members. Clearing them and the parent pointers leaves no
  // links between the animations and the scene when the members are destroyed in reverse order.
  void TearDown() override {
    scene.forgetSelection();
    a.children.clear();
    scene.children.clear();
    a.parent = b.parent = c.parent = nullptr;
  }
  // The default count fits the five bodies of A and B; pass 2 for C.
  std::vector<int> hidden(const VagAnim& anim, int count = 5) const {
    std::vector<int> out;
    for (int id = 0; id < count; ++id)
      if (anim.isBodyHidden(id)) out.push_back(id);
    return out;
  }
  Widget entry(const char* name) const { return XtNameToWidget(pulldown, name); }
  // Runs the callbacks directly, so the menu need not be posted. Xt does not check sensitivity
  // here.
  void activate(const char* name) { XtCallCallbacks(entry(name), XmNactivateCallback, nullptr); }

  std::unique_ptr<pvtest::TestWindow> window;
  std::unique_ptr<VagGraphicModel> modelA, modelB, modelC;
  VagAnim a, b, c;
  TestScene scene;
  CountingClient client;
  HideOptions options;
  Widget pulldown = nullptr;
};

// Kept in menu order, because the first test compares it with the pulldown's children index by
// index.
const char* const kNames[] = {"hideBtn",          "hideWithDescBtn", "hideRootWithDescBtn", "hideToRootBtn",
                              "hideAllOthersBtn", "unhideBtn",       "unhideAllBtn"};

TEST_F(HideOptionsTest, EntriesAndTheirSensitivity) {
  WidgetList kids = nullptr;
  Cardinal count = 0;
  XtVaGetValues(pulldown, XmNchildren, &kids, XmNnumChildren, &count, nullptr);
  ASSERT_EQ(count, 7u);
  for (Cardinal i = 0; i < count; ++i) EXPECT_STREQ(XtName(kids[i]), kNames[i]);
  XmString label = nullptr;
  XtVaGetValues(entry("hideRootWithDescBtn"), XmNlabelString, &label, nullptr);
  char* text = nullptr;
  XmStringGetLtoR(label, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
  EXPECT_STREQ(text, "Hide Root With Descendants");
  XtFree(text);
  XmStringFree(label);

  // Nothing is selected yet, so only "unhideAllBtn" may be sensitive.
  for (const char* n : kNames)
    EXPECT_EQ(bool(XtIsSensitive(entry(n))), std::string(n) == "unhideAllBtn") << n;
  scene.selectBody(&a, 2, 0);
  options.updateSensitivity();
  for (const char* n : kNames) EXPECT_TRUE(XtIsSensitive(entry(n))) << n;
  scene.clearSelection();
  options.updateSensitivity();
  EXPECT_FALSE(XtIsSensitive(entry("hideBtn")));
  EXPECT_TRUE(XtIsSensitive(entry("unhideAllBtn")));
}

TEST_F(HideOptionsTest, EachEntryHidesOverTheSelectionAndTellsTheClientOnce) {
  struct Case {
    const char* entry;
    int selected;
    std::vector<int> hiddenInA;
  };
  // Body 3 has the chain 3, 2, 1, 0. "hideToRootBtn" hides that chain but stops before body 0, so
  // on body 4 it hides just 4. "hideRootWithDescBtn" climbs to 1, the body below 0, and hides its
  // whole branch. "hideAllOthersBtn" does hide body 0.
  const Case cases[] = {
      {"hideBtn", 2, {2}},
      {"hideWithDescBtn", 1, {1, 2, 3}},
      {"hideRootWithDescBtn", 3, {1, 2, 3}},
      {"hideToRootBtn", 3, {1, 2, 3}},
      {"hideToRootBtn", 4, {4}},
      {"hideAllOthersBtn", 2, {0, 1, 3, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.entry) + " on " + std::to_string(k.selected));
    // Bodies hidden by the previous case would spoil this one. The count is reset after the set-up
    // calls, so it covers the entry alone.
    scene.unhideAllBodies(true);
    scene.selectBody(&a, k.selected, 0);
    client.calls = 0;
    activate(k.entry);
    EXPECT_EQ(hidden(a), k.hiddenInA);
    EXPECT_TRUE(hidden(b).empty());
    EXPECT_EQ(client.calls, 1);
    // The selection stays; "Unhide" brings the selected body back.
    EXPECT_EQ(scene.selectedBody(), modelA->bodies[k.selected]);
    // In the last case body 2 was never hidden, yet the client is still told.
    activate("unhideBtn");
    EXPECT_FALSE(a.isBodyHidden(k.selected));
    EXPECT_EQ(client.calls, 2);
  }
}

TEST_F(HideOptionsTest, HideAllOthersKeepsTheOtherAnimationAndUnhideAllReachesChildren) {
  scene.selectBody(&b, 1, 0);
  scene.selectBody(&a, 2, 1);
  ASSERT_EQ(scene.selectedBody(), modelA->bodies[2]);
  activate("hideAllOthersBtn");
  EXPECT_EQ(hidden(a), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_TRUE(hidden(b).empty());
  c.hideBody(1);
  // "Unhide All" has to work with no selection.
  scene.clearSelection();
  client.calls = 0;
  activate("unhideAllBtn");
  EXPECT_TRUE(hidden(a).empty());
  EXPECT_TRUE(hidden(c, 2).empty());
  EXPECT_EQ(client.calls, 1);
}

}  // namespace
