// The camera-set tree: its entries on a plain list of records, and on the
// kit's tree list inside the cameras dialog, with selection, panes and the
// popup menus.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/CameraSetHList.h"

#include <Xm/LabelG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>

#include <memory>
#include <string>
#include <vector>

#include "widgets/VwTreeGrid.h"
#include "windows/motif/CamerasDialogLocalData.h"
#include "windows/motif/MotifCamerasDialog.h"
#include "windows/motif/tests/CamerasTestClient.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

using Calls = std::vector<std::string>;

// Keeps the entries in a vector of rows, in the order they were added.
class FakeList : public BasicCameraSetHList<VwHListItem> {
 public:
  // Emptied here and not left to the base class: once this destructor is done, root and rows are
  // gone and virtual calls no longer reach these overrides.
  ~FakeList() override { removeAll(); }
  void addTopItem(Item* item) override {
    root.appendChild(item);
    rows.push_back(item);
  }
  void addChildItem(Item* parent, Item* item) override {
    parent->appendChild(item);
    rows.push_back(item);
  }
  void removeItem(Item* item) override {
    item->parent()->removeChild(item);
    drop(item);
  }
  // Takes the first child again on each pass instead of walking along siblings, because every
  // removal changes the chain. The item itself stays in the tree and in rows.
  void removeChildren(Item* item) override {
    while (VwHListItem* child = item->firstChild()) {
      item->removeChild(child);
      drop(child);
    }
  }
  // Quiet selections change only selected. The counter lets a test tell them from those that would
  // inform a listener.
  void selectItem(Item* item, bool notify) override {
    selected = item;
    if (notify) ++notifications;
  }
  void removeAll() override {
    while (VwHListItem* child = root.firstChild()) {
      root.removeChild(child);
      drop(child);
    }
    selected = nullptr;
  }
  void notifySelection() override { ++notifications; }
  Item* selectedItem() const override { return selected; }

  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (VwHListItem* r : rows) out.push_back(r->label().chars());
    return out;
  }

  // Parent of the top items. It is not in rows, so labels() leaves it out.
  VwHList2_RootItem root;
  // Order of adding, not tree order: a child added late stands at the end, even behind the entries
  // of other sets.
  std::vector<VwHListItem*> rows;
  Item* selected = nullptr;
  int notifications = 0;

 private:
  // Takes the item and its descendants out of rows. After an erase the next row slides into the
  // same index, so i steps back once before the loop advances it: erasing index 2 leaves i at 1,
  // and ++i returns to 2. At index 0 the unsigned i wraps around and ++i brings it back to 0.
  void drop(VwHListItem* item) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == item || item->isAncestorOf(rows[i])) rows.erase(rows.begin() + long(i--));
    if (selected == item) selected = nullptr;
  }
};

void addModel(CameraSet& set, const char* path) {
  auto* a = new AnimSet;
  a->animData.setModel(path);
  set.anims.children.append(a);
}

// Two sets with different roles and contents: take is the master and has three named channels,
// movie is the current set and has two models but no channel names. Their entries make 8 rows:
// take with 3 cameras, then movie with one camera, which gets the name "camera 1", and 2 models.
class CameraSetTree : public testing::Test {
 protected:
  void SetUp() override {
    take = new CameraSet(kCameraSetTake, "take");
    take->channelNames = VtDArray<VtStr>(VtArray<VtStr>{"left", "right", "top"});
    movie = new CameraSet(kCameraSetMovie, "movie");
    addModel(*movie, "/models/hero.mdl");
    addModel(*movie, "/models/props/chair.mdl");
    sets.sets.append(take);
    sets.sets.append(movie);
    sets.master = take;
    sets.current = movie;
  }
  void TearDown() override {
    for (CameraSet* s : sets.sets) delete s;
  }
  CameraSets sets;
  CameraSet* take = nullptr;
  CameraSet* movie = nullptr;
};

TEST_F(CameraSetTree, EntriesOfEverySet) {
  FakeList list;
  list.refresh(sets);
  EXPECT_EQ(list.labels(), (std::vector<std::string>{"take (master)", "left", "right", "top", "movie",
                                                     "camera 1", "hero.mdl", "chair.mdl"}));
  // The current set is selected without telling anyone.
  ASSERT_NE(list.selected, nullptr);
  EXPECT_EQ(list.selected, list.items[movie]);
  EXPECT_EQ(list.lastSelected, list.items[movie]);
  EXPECT_EQ(list.notifications, 0);

  // The master's suffix moves with a refresh.
  sets.master = movie;
  list.refresh(sets);
  EXPECT_EQ(list.labels()[0], "take");
  // Index 4 is movie, because take and its three cameras fill 0 to 3.
  EXPECT_EQ(list.labels()[4], "movie (master)");
}

TEST_F(CameraSetTree, RefillRebuildsOnlyThatSet) {
  FakeList list;
  list.refresh(sets);
  // Kept to prove by pointer that refilling movie leaves the entries of take alone.
  VwHListItem* left = list.items[take]->firstChild();
  addModel(*movie, "/models/cup.mdl");
  // The result counts the models, not the camera row: hero, chair and cup make 3, while take below
  // has cameras only and gives 0. The new rows keep their place in labels() because movie is the
  // last set; its children are appended at the end of rows.
  EXPECT_EQ(list.fillCameraSetContents(movie), 3);
  EXPECT_EQ(list.items[take]->firstChild(), left);
  EXPECT_EQ(list.labels(), (std::vector<std::string>{"take (master)", "left", "right", "top", "movie",
                                                     "camera 1", "hero.mdl", "chair.mdl", "cup.mdl"}));
  EXPECT_EQ(list.fillCameraSetContents(take), 0);
  // An entry removed by the refill is no longer the remembered selection.
  list.selectItem(dynamic_cast<FakeList::Item*>(list.items[movie]->firstChild()), false);
  // Set by hand, since selectItem() of the fake list records the item in selected only.
  list.lastSelected = list.items[movie]->firstChild();
  list.fillCameraSetContents(movie);
  EXPECT_EQ(list.lastSelected, nullptr);
}

TEST_F(CameraSetTree, SelectingARemovingAndKinds) {
  FakeList list;
  list.refresh(sets);
  list.selectCameraSet(take);
  EXPECT_EQ(list.notifications, 1);
  EXPECT_EQ(list.selected, list.items[take]);
  using L = BasicCameraSetHList<VwHListItem>;
  // Child positions start at 0. In take, child 1 is the camera "right"; in movie, child 0 is the
  // camera row, so child 1 is the first model, hero.mdl.
  VwHListItem* camera = list.items[take]->childAt(1);
  VwHListItem* model = list.items[movie]->childAt(1);
  EXPECT_EQ(L::cameraSetOf(camera), take);
  EXPECT_EQ(L::cameraSetOf(model), movie);
  EXPECT_EQ(L::cameraSetOf(list.items[movie]), movie);
  EXPECT_EQ(L::cameraSetOf(nullptr), nullptr);
  EXPECT_EQ(dynamic_cast<L::CameraItem*>(camera)->index, 1);
  EXPECT_EQ(dynamic_cast<L::Item*>(camera)->order(*dynamic_cast<L::Item*>(model)), 0);
  // A copy keeps the kind and its data; another kind gives none.
  std::unique_ptr<VwHListItem> copy(camera->copyItem(camera));
  ASSERT_NE(dynamic_cast<L::CameraItem*>(copy.get()), nullptr);
  EXPECT_EQ(copy->label(), "right");
  EXPECT_EQ(camera->copyItem(model), nullptr);

  list.removeCameraSet(take);
  EXPECT_EQ(list.items.count(take), 0u);
  EXPECT_EQ(list.lastSelected, nullptr);
  EXPECT_EQ(list.labels()[0], "movie");
  list.removeCameraSet(take);  // no entry: nothing
  list.clear();
  EXPECT_TRUE(list.items.empty());
  EXPECT_TRUE(list.rows.empty());
}

// ---- In the dialog ---------------------------------------------------------------------

class CameraSetTreeGui : public CameraSetTree {
 protected:
  // The sets and the client are handed over before create(), so that the tree is filled while the
  // dialog is being built. The wait for a viewable shell matters because later steps use real
  // windows, such as XtWindow() of the tree.
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    CameraSetTree::SetUp();
    dialog.setCameraSets(&sets);
    dialog.setMotifClient(&client, &client);
    dialog.create(dialog, pvtest::XtTestApp::get().shell, "camerasDialog", VwArgList());
    d = dialog.localData();
    XtVaSetValues(dialog.shell(), XmNwidth, 420, XmNheight, 700, nullptr);
    dialog.show();
    ASSERT_TRUE(pvtest::pumpUntil([this]() { return pvtest::isViewable(dialog.shell()); }));
    pvtest::drain();
    dog = pvtest::watchdog(dialog.dialogWidget());
  }
  // gtest calls this even when SetUp() stopped at a failed assertion, so the dialog may have no
  // widget yet. The widgets go and the pending events are drained before the base class deletes
  // the sets that the tree entries refer to.
  void TearDown() override {
    XtRemoveTimeOut(dog);
    if (dialog.dialogWidget()) XtDestroyWidget(dialog.shell());
    pvtest::drain();
    CameraSetTree::TearDown();
  }
  VwHListItem* entry(CameraSet* s) { return d->tree.items[s]; }
  void select(VwHListItem* item) { d->tree.list.selectItem(item, true); }
  // Reads the resource, not the state of the window. The dialog hides a pane by turning this
  // resource off, so the answer does not depend on the X server having caught up.
  bool mapped(Widget w) {
    Boolean b = False;
    XtVaGetValues(w, XmNmappedWhenManaged, &b, nullptr);
    return b;
  }
  // Gives "set/-" for a camera set, "-/camera" for a camera and "-/-" when neither pane is mapped,
  // as for a model.
  std::string panes() {
    return std::string(mapped(d->cameraSetPane) ? "set" : "-") + "/" +
           (mapped(d->cameraPane) ? "camera" : "-");
  }
  // Hands a made-up event straight to the tree's handler. The list does not see a click, so the
  // menu depends on what was selected before, not on the pointer position.
  void rightClick() {
    XEvent e = {};
    e.xbutton.type = ButtonPress;
    e.xbutton.button = 3;
    e.xbutton.display = XtDisplay(d->tree.list.tree);
    e.xbutton.window = XtWindow(d->tree.list.tree);
    e.xbutton.x_root = 50;
    e.xbutton.y_root = 50;
    d->tree.buttonPressed(&e);
  }
  // Names every menu that is up and takes it down again, so that the next call starts from none.
  // Two menus up at once would give a joined name such as "setcamera" and fail the comparison.
  std::string postedMenu() {
    const struct {
      Widget menu;
      const char* name;
    } menus[] = {{d->cameraSetMenu, "set"}, {d->cameraMenu, "camera"}, {d->modelMenu, "model"}};
    std::string posted;
    for (const auto& m : menus)
      if (XtIsManaged(m.menu)) {
        posted += m.name;
        XtUnmanageChild(m.menu);
      }
    pvtest::drain();
    return posted;
  }
  std::vector<std::string> menuButtons(Widget menu) {
    // Xt returns a pointer to the menu's own child array here, so it is read only and not freed.
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    std::vector<std::string> out;
    for (Cardinal i = 0; i < n; ++i) {
      // A separator has no label string to ask for and appears as "|separator".
      std::string label = XmIsLabelGadget(children[i]) && !XmIsSeparatorGadget(children[i])
                              ? pvtest::xmStringResource(children[i], XmNlabelString)
                              : "";
      out.push_back(label + "|" + XtName(children[i]));
    }
    return out;
  }
  template <class Action>
  std::string errorOf(Action action) {
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    // Registered before the action, since the box comes up while the action runs. If no box
    // appears, the wait ends with an empty message and the caller's comparison fails.
    pvtest::answerBox(dialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    action();
    pvtest::pumpUntil([&]() { return !message.empty(); });
    return message;
  }

  pvtest::CamerasTestClient client;
  MotifCamerasDialog dialog;
  CamerasDialog_LocalData* d = nullptr;
  XtIntervalId dog = 0;
};

TEST_F(CameraSetTreeGui, BuiltWithTheCollectionAndItsCurrentSet) {
  EXPECT_STREQ(XtName(d->tree.list.form), "cameraSetList");
  EXPECT_EQ(d->tree.list.rowCount(), 8);
  EXPECT_EQ(d->tree.list.selectedItem(), entry(movie));
  EXPECT_TRUE(client.calls.empty());  // selected quietly
  EXPECT_EQ(d->tree.popupMenus.count(), 3);
  for (Widget m : {d->cameraSetMenu, d->cameraMenu, d->modelMenu}) EXPECT_STREQ(XtName(m), "popupMenu");
  EXPECT_EQ(
      menuButtons(d->cameraSetMenu),
      (std::vector<std::string>{"Open Model...|openModelBtn", "Open Calibration...|openCalibBtn",
                                "Save Glob Ids As...|exportGlobIdsBtn", "|separator", "Remove|removeBtn"}));
  EXPECT_EQ(menuButtons(d->cameraMenu),
            (std::vector<std::string>{"Import Camera Params...|importCameraParamsBtn",
                                      "Export Camera Params...|exportCameraParamsBtn",
                                      "Export Baked Camera Params...|exportCameraParamsBtn",
                                      "Export Image Features (2dt)...|exportCameraParamsBtn"}));
  EXPECT_EQ(menuButtons(d->modelMenu), (std::vector<std::string>{"Remove|removeBtn"}));
}

// Follows the camera index through the calls. Child 0 of take is already the current camera, so
// only the pane changes; child 2 is reported as "take 2". After a visit to movie, returning to
// take reports 2 again, because the index is kept per set.
TEST_F(CameraSetTreeGui, SelectionPicksTheSetCameraAndPane) {
  take->currentCamera = 0;
  select(entry(take));
  EXPECT_EQ(client.take(), Calls{"cameraSetChanged take 0"});
  EXPECT_EQ(d->cameraSet, take);
  EXPECT_EQ(panes(), "set/-");
  select(entry(take));  // the same row again: nothing
  EXPECT_TRUE(client.take().empty());
  // A camera of the selected set: only another index is news.
  select(entry(take)->childAt(0));
  EXPECT_TRUE(client.take().empty());
  EXPECT_EQ(panes(), "-/camera");
  select(entry(take)->childAt(2));
  EXPECT_EQ(client.take(), Calls{"cameraSetChanged take 2"});
  EXPECT_EQ(d->currentCamera(), 2);
  // A model: its parent's set, both panes unmapped.
  select(entry(movie)->childAt(1));
  EXPECT_EQ(client.take(), Calls{"cameraSetChanged movie 0"});
  EXPECT_EQ(panes(), "-/-");
  // selectCameraSet tells the handler once, even for the selected set.
  dialog.selectCameraSet(take);
  EXPECT_EQ(client.take(), Calls{"cameraSetChanged take 2"});
  EXPECT_EQ(panes(), "set/-");
  dialog.selectCameraSet(take);
  EXPECT_TRUE(client.take().empty());
}

// The names of the sync points belong to the collection and the frames to each set. The row
// therefore stays when the selection moves to movie, which has no frame for it and shows dashes.
TEST_F(CameraSetTreeGui, SyncRowsFollowTheSelection) {
  sets.syncPointNames.append("clap");
  take->syncPointFrames.append(12);
  select(entry(take));
  ASSERT_EQ(d->syncList.items().count(), 1);
  EXPECT_STREQ(d->syncList.items()[0].chars(), "clap                     12");
  select(entry(movie));
  EXPECT_STREQ(d->syncList.items()[0].chars(), "clap                  -----");
}

TEST_F(CameraSetTreeGui, PopupMenuOfTheSelection) {
  d->tree.list.deselectAll(false);
  rightClick();
  EXPECT_EQ(postedMenu(), "");
  select(entry(movie)->childAt(2));
  rightClick();
  EXPECT_EQ(postedMenu(), "model");
  select(entry(take)->childAt(0));
  rightClick();
  EXPECT_EQ(postedMenu(), "camera");
  select(entry(take));
  rightClick();
  EXPECT_EQ(postedMenu(), "set");
  // Button 1 opens nothing.
  XEvent e = {};
  e.xbutton.type = ButtonPress;
  e.xbutton.button = 1;
  d->tree.buttonPressed(&e);
  EXPECT_EQ(postedMenu(), "");
}

TEST_F(CameraSetTreeGui, MenuAndListCommands) {
  select(entry(movie)->childAt(1));
  // Discards the calls caused by selecting, so that the next comparison sees the command alone.
  // The same is done before the other commands in this test.
  client.take();
  pvtest::press(XtNameToWidget(d->modelMenu, "removeBtn"));
  EXPECT_EQ(client.take(), Calls{"removeModel movie"});
  select(entry(take));
  client.take();
  // take is the master, so the command ends in an error box and the client hears nothing.
  EXPECT_EQ(errorOf([&]() { pvtest::press(XtNameToWidget(d->cameraSetMenu, "removeBtn")); }),
            "The master camera set cannot be removed.");
  EXPECT_TRUE(client.take().empty());
  select(entry(movie));
  client.take();
  pvtest::press(XtNameToWidget(d->cameraSetMenu, "removeBtn"));
  // The test client only notes the request. The entry of movie is still in the tree and is
  // selected again further down.
  EXPECT_EQ(client.take(), Calls{"removeCameraSet movie"});

  d->tree.list.buttons()[0]->activateHook(&d->tree.list, d->tree.list.buttons()[0]->userData);
  EXPECT_EQ(client.take(), Calls{"makeMaster"});
  select(entry(take));
  client.take();
  // An argument of 1 moves the selected set down and is reported as 1; 0 moves it up and is
  // reported as -1. take stands first and movie last, so each has a place to go to.
  d->tree.list.moveSelected(1);
  EXPECT_EQ(client.take(), Calls{"moveCameraSet 1"});
  select(entry(movie));
  client.take();
  d->tree.list.moveSelected(0);
  EXPECT_EQ(client.take(), Calls{"moveCameraSet -1"});
}

TEST_F(CameraSetTreeGui, RemovingAndClearingLeaveNoPaneOnAGoneSet) {
  // movie is already selected after SetUp(), so take is selected in between to make movie a real
  // change.
  select(entry(take));
  select(entry(movie));
  EXPECT_EQ(panes(), "set/-");
  dialog.removeCameraSet(movie);
  EXPECT_EQ(d->cameraSet, nullptr);
  EXPECT_EQ(panes(), "-/-");
  EXPECT_EQ(d->tree.items.count(movie), 0u);
  // Four of the 8 rows were movie and its children; take and its three cameras remain.
  EXPECT_EQ(d->tree.list.rowCount(), 4);
  EXPECT_EQ(d->currentCamera(), -1);
  // A new entry selected afterwards is news, whatever its address.
  dialog.addCameraSet(movie);
  select(entry(movie));
  EXPECT_EQ(d->cameraSet, movie);

  select(entry(take)->childAt(1));
  dialog.clearCameraSets();
  EXPECT_TRUE(d->tree.items.empty());
  EXPECT_EQ(d->tree.list.rowCount(), 0);
  EXPECT_EQ(d->cameraSet, nullptr);
  EXPECT_EQ(panes(), "-/-");
}

// The main window deletes its dialogs with their widgets still up: every
// entry and closure goes with the object (run under ASan).
TEST_F(CameraSetTree, DialogDeletedWithItsWidgets) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
  // Declared before the dialog, so that it still exists when the dialog is deleted and can record
  // a late call.
  pvtest::CamerasTestClient client;
  auto dialog = std::make_unique<MotifCamerasDialog>();
  dialog->setCameraSets(&sets);
  dialog->setMotifClient(&client, &client);
  dialog->create(*dialog, pvtest::XtTestApp::get().shell, "camerasDialog", VwArgList());
  dialog->show();
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return pvtest::isViewable(dialog->shell()); }));
  dialog->selectCameraSet(take);
  dialog->localData()->tree.list.selectItem(dialog->localData()->tree.items[take]->firstChild(), true);
  // Puts the keyboard focus into a value field, so that the dialog is deleted while a field is
  // being edited. The earlier calls are then cleared, and the final check shows that losing the
  // field does not reach the client.
  XmProcessTraversal(dialog->localData()->rayWeight.textField, XmTRAVERSE_CURRENT);
  pvtest::drain();
  client.take();
  dialog.reset();
  pvtest::drain();
  EXPECT_TRUE(client.calls.empty());
}

TEST_F(CameraSetTreeGui, Screenshot) {
  // The values are set before the camera is selected, because the selection makes the dialog read
  // and show them.
  client.params.focalLength = 1.2f;
  client.params.apertureWidth = 0.98f;
  client.params.apertureHeight = 0.735f;
  client.transform = TransRot{VtPoint(10, 60, -120), VtPoint(5, 180, 0)};
  VwHListItem* camera = entry(take)->childAt(1);
  entry(take)->setExpanded(true);
  d->tree.list.updateRow(entry(take));
  select(camera);
  EXPECT_EQ(panes(), "-/camera");
  // Draws the grid at once instead of waiting for an expose event, so the picture contains the
  // expanded rows. The image is only saved; the pane check above is what can fail.
  XmLGridRedrawNow(d->tree.list.tree);
  pvtest::drain();
  pvtest::saveShot(dialog, "windows_cameras_tree");
}

}  // namespace
