// The tree list on its grid: rows kept in step with the items, the buttons
// and move arrows, selection, expansion, the ancestor highlight, pattern
// selection and a screenshot of a cameras tree.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiProbe.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwHList2.h"
#include "widgets/VwResource.h"
#include "widgets/VwTreeGrid.h"

namespace {

// A tree item that owns its label text. The helpers below cast list items to Node without a check,
// so a list under test must hold nothing but Nodes.
class Node : public VwHListItem {
 public:
  // isLeaf belongs to the base class and so cannot stand in the initializer list; it is assigned
  // in the body.
  Node(std::string n, bool leaf) : name(std::move(n)) { isLeaf = leaf; }
  VtStr label() const override { return name.c_str(); }
  // The name and leaf flag go through the constructor, and the base class assignment then brings
  // over the VwHListItem part. That assignment cannot reach name, which is why it is passed
  // separately. The item must be a Node.
  VwHListItem* copyItem(const VwHListItem* item) const override {
    auto* copy = new Node(static_cast<const Node*>(item)->name, item->isLeaf);
    static_cast<VwHListItem&>(*copy) = *item;
    return copy;
  }
  // Public so that a test can rename an item behind the list's back and then ask for updateRow.
  std::string name;
};

// Both helpers return a bare new Node. A set can be expanded, a cam is a leaf; once a test removes
// one from the list, the test has to delete it.
Node* set(const char* name) { return new Node(name, false); }
Node* cam(const char* name) { return new Node(name, true); }

// A null item reads as "-", so logs and failure messages can name an item that is not there.
std::string nameOf(const VwHListItem* item) { return item ? static_cast<const Node*>(item)->name : "-"; }

// Joins the names in row order. Rows hidden below a collapsed item are in the table too, so a
// freshly filled tree with closed sets still lists its cameras.
std::string rowNames(const VwHList2& l) {
  std::string out;
  for (VwHListItem* item : l.rows()) out += (out.empty() ? "" : ",") + nameOf(item);
  return out;
}

// The names come out in row order, not in the order of selecting: choosing Cam3 and then Cam1
// gives "Cam1,Cam3".
std::string selectedNames(const VwHList2& l) {
  std::string out;
  for (VwHListItem* item : l.selectedItems()) out += (out.empty() ? "" : ",") + nameOf(item);
  return out;
}

// What the grid shows in a row.
struct GridRow {
  std::string text;
  // Zero is a real level for top-level rows without the level base, so -1 marks a level that was
  // not read.
  int level = -1;
  bool expands = false;
  bool expanded = false;
  Pixel background = 0;
};

GridRow gridRow(Widget tree, int row) {
  GridRow r;
  XmString s = nullptr;
  // Xt writes a value of the resource's own type through each pointer, so Boolean locals are
  // needed here and are converted to bool afterwards.
  Boolean expands = False, expanded = False;
  XtVaGetValues(tree, XmNrow, row, XmNcolumn, 0, XmNcellString, &s, XmNrowLevel, &r.level, XmNrowExpands,
                &expands, XmNrowIsExpanded, &expanded, XmNcellBackground, &r.background, nullptr);
  r.text = s ? VwXmStringText(s) : "";
  // The grid hands out a copy of the cell string, which the caller frees.
  if (s) XmStringFree(s);
  r.expands = expands;
  r.expanded = expanded;
  return r;
}

// Counts the steps from the item up to root, leaving root out: Cam1 in Set1 below the root gives
// 2, and root itself gives 0. If root is not an ancestor, the count runs to the top of the item's
// tree.
int depthBelow(const VwHListItem* item, const VwHListItem* root) {
  int d = 0;
  for (const VwHListItem* p = item; p && p != root; p = p->parent()) ++d;
  return d;
}

// The grid shows the rows table: same length, order, texts, levels and
// expand state; and every item below root names its parent.
::testing::AssertionResult agrees(const VwHList2& l) {
  const int n = int(l.rows().size());
  // The lengths are compared first, because the loop below asks the grid for every row number of
  // the table.
  if (l.rowCount() != n)
    return ::testing::AssertionFailure() << "grid has " << l.rowCount() << " rows, table " << n;
  for (int i = 0; i < n; ++i) {
    VwHListItem* item = l.rows()[size_t(i)];
    GridRow g = gridRow(l.tree, i);
    // With the level base, top-level items sit at level 1 and Cam1 in Set1 at 2; without it they
    // are at 0 and 1.
    const int level = depthBelow(item, l.root()) - (l.levelBase ? 0 : 1);
    // The expanded state is compared for sets alone; a leaf's flag has nothing to show in the
    // grid.
    if (g.text != nameOf(item) || g.level != level || g.expands != !item->isLeaf ||
        (g.expands && g.expanded != item->expanded))
      return ::testing::AssertionFailure() << "row " << i << ": grid " << g.text << " level " << g.level
                                           << ", item " << nameOf(item) << " level " << level;
  }
  // Looked up from the end, so the row index is rebuilt out of order.
  for (int i = n - 1; i >= 0; --i)
    if (l.rowIndexOf(l.rows()[size_t(i)]) != i)
      return ::testing::AssertionFailure() << "row of " << nameOf(l.rows()[size_t(i)]) << " is "
                                           << l.rowIndexOf(l.rows()[size_t(i)]) << ", not " << i;
  // Checked last, after the comparisons that can name the row at fault.
  if (!l.checkParentLinks()) return ::testing::AssertionFailure() << "parent links broken";
  return ::testing::AssertionSuccess();
}

// Counts XtSetValues calls on one widget through the display's hook object.
class SetValuesCounter {
 public:
  // Changes are counted from construction on, so a test builds the counter after its setup and
  // just before the calls it wants to measure.
  explicit SetValuesCounter(Widget w) : w_(w), hooks_(XtHooksOfDisplay(XtDisplay(w))) {
    XtAddCallback(hooks_, XtNchangeHook, changed, this);
  }
  // Must pass the same function and data as the constructor did. A callback left behind would
  // write to a counter that no longer exists.
  ~SetValuesCounter() { XtRemoveCallback(hooks_, XtNchangeHook, changed, this); }
  int count = 0;

 private:
  static void changed(Widget, XtPointer client, XtPointer call) {
    auto* c = static_cast<SetValuesCounter*>(client);
    auto* d = static_cast<XtChangeHookDataRec*>(call);
    // The hook reports changes of every widget on the display, and other kinds of change besides
    // set-values, so both the widget and the type are tested. The type is compared as text, not by
    // address.
    if (d->widget == c->w_ && std::string(d->type) == XtHsetValues) ++c->count;
  }
  Widget w_;
  Widget hooks_;
};

// Callbacks for the list that write to one shared log, so a test can check their order as well as
// their number. The data pointer registered with each of them must be a Calls that outlives its
// use by the list.
struct Calls {
  std::vector<std::string> log;
  static void selection(VwHList2*, void* d) { static_cast<Calls*>(d)->log.push_back("selection"); }
  static void leaf(VwHList2*, void* d) { static_cast<Calls*>(d)->log.push_back("leaf"); }
  static void open(VwHList2*, void* d) { static_cast<Calls*>(d)->log.push_back("open"); }
  static void remove(VwHList2*, void* d) { static_cast<Calls*>(d)->log.push_back("remove"); }
  static void expand(VwHList2*, VwHListItem* item, void* d) {
    static_cast<Calls*>(d)->log.push_back("expand " + nameOf(item));
  }
  static void collapse(VwHList2*, VwHListItem* item, void* d) {
    static_cast<Calls*>(d)->log.push_back("collapse " + nameOf(item));
  }
  static void afterMove(VwHList2*, void* d, int direction) {
    static_cast<Calls*>(d)->log.push_back("after " + std::to_string(direction));
  }
  // Logs the question before answering it, so a refused move still leaves "allow" in the log,
  // without an "after".
  static bool allow(VwHList2*, void* d, int direction) {
    auto* c = static_cast<Calls*>(d);
    c->log.push_back("allow " + std::to_string(direction));
    return c->allowMoves;
  }
  // The returned number decides the sensitivity of the arrows; a test that sets state to 3 expects
  // the whole control to go insensitive.
  static int moveState(VwHList2*, void* d) {
    auto* c = static_cast<Calls*>(d);
    c->log.push_back("state");
    return c->state;
  }
  bool allowMoves = true;
  int state = 2;
};

// Button 1 or 2 events on the tree's window, sent inside this client.
void sendButton(Widget tree, int type, unsigned int button, int x, int y, unsigned int state, Time time) {
  XEvent e = {};
  e.xbutton.type = type;
  e.xbutton.display = XtDisplay(tree);
  e.xbutton.window = XtWindow(tree);
  e.xbutton.root = RootWindowOfScreen(XtScreen(tree));
  e.xbutton.button = button;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.state = state;
  // The caller picks the time stamp, so whether two presses count as a double click depends on
  // these numbers and not on how fast the test runs.
  e.xbutton.time = time;
  e.xbutton.same_screen = True;
  // The event goes through the server to clients that selected this kind of event on the window,
  // and does not propagate to parents. The drain then lets Xt dispatch it before the caller looks
  // at the result.
  XSendEvent(XtDisplay(tree), XtWindow(tree), False,
             type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  pvtest::drain();
}

void sendMotion(Widget tree, int x, int y, unsigned int state) {
  XEvent e = {};
  e.xmotion.type = MotionNotify;
  e.xmotion.display = XtDisplay(tree);
  e.xmotion.window = XtWindow(tree);
  e.xmotion.root = RootWindowOfScreen(XtScreen(tree));
  e.xmotion.x = x;
  e.xmotion.y = y;
  e.xmotion.state = state;
  e.xmotion.same_screen = True;
  // Both masks are given, so the event arrives whether the window selected all motion or motion
  // with a button held.
  XSendEvent(XtDisplay(tree), XtWindow(tree), False, PointerMotionMask | ButtonMotionMask, &e);
  pvtest::drain();
}

XRectangle cellOf(Widget tree, int row) {
  XRectangle r = {};
  // An EXPECT, since a fatal assertion cannot be used in a function that returns a value. After a
  // failure the caller goes on with whatever is in the rectangle.
  EXPECT_EQ(XmLGridRowColumnToXY(tree, XmCONTENT, row, XmCONTENT, 0, False, &r), 0) << row;
  return r;
}

// Runs the grid's expand or collapse callback as a press on the control
// would, with the row's state already changed.
void pressExpandControl(Widget tree, int row, bool expand, unsigned int state, int eventType = ButtonPress) {
  // The grid's state is changed and the item's flag left alone, so a test can see whether the
  // list's callback carries the change over to the item.
  XtVaSetValues(tree, XmNrow, row, XmNcolumn, 0, XmNrowIsExpanded, Boolean(expand), nullptr);
  XEvent e = {};
  e.xbutton.type = eventType;
  e.xbutton.state = state;
  e.xbutton.button = 1;
  XmLGridCallbackStruct cb = {};
  cb.reason = expand ? XmCR_EXPAND_ROW : XmCR_COLLAPSE_ROW;
  // Event type 0 stands for a callback without any event; the other types pass the event built
  // above.
  cb.event = eventType ? &e : nullptr;
  cb.rowType = XmCONTENT;
  cb.row = row;
  cb.columnType = XmCONTENT;
  XtCallCallbacks(tree, expand ? XmNexpandCallback : XmNcollapseCallback, &cb);
}

Pixel pixelAt(Widget w, int x, int y) {
  // Reads what is on the window in the server. The point must lie inside a viewable window, and
  // the drawing must have been requested before; the round trip then makes sure that it has been
  // done.
  XImage* image = XGetImage(XtDisplay(w), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
  // A failed read gives a pixel with all bits set instead of stopping the test.
  if (!image) return ~Pixel(0);
  Pixel p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return p;
}

}  // namespace

// Two camera sets: Set1 with Cam1..Cam3, Set2 with Cam4 and Cam5.
class VwHList2Gui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // The id is kept so that TearDown can remove the timer before the window it was given goes
    // away.
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  // Creates the list with its callback logging to calls. Tests add their buttons and hooks before
  // calling this, so that they are in place when the widgets are made. The tests use policy 1 as
  // browse and policy 2 as multiple selection.
  void build(int policy = 1) {
    list.selectionPolicy = policy;
    list.title = "Camera Sets";
    list.visibleRows = 10;
    list.showSelectionButtons = list.showUnselectButton = list.showPatternButton = true;
    list.setSelectionChangedCallback(Calls::selection, &calls);
    VwArgList a;
    a.attachForm("LRTB");
    list.create(window.form, "cameraSetList", a);
    list.manage();
    // Sent events and pixel reads need a window that is on screen, so this waits for the map to
    // take effect.
    pvtest::pumpUntil([this]() { return pvtest::isViewable(list.tree); });
  }
  // Gives the rows Set1 0, Cam1 to Cam3 1 to 3, Set2 4, Cam4 5 and Cam5 6. Both sets start closed,
  // so the cameras have rows that are not shown. The tests' literal row numbers rest on this
  // layout.
  void fill() {
    set1 = set("Set1");
    set2 = set("Set2");
    list.addTopLevelItem(set1);
    list.addTopLevelItem(set2);
    for (const char* n : {"Cam1", "Cam2", "Cam3"}) list.addItem(set1, cam(n));
    for (const char* n : {"Cam4", "Cam5"}) list.addItem(set2, cam(n));
  }
  // Finds the first row with that name, hidden rows included, or null. It searches the present
  // rows, so a removed item is no longer found and its pointer has to be taken beforehand.
  VwHListItem* item(const char* name) {
    for (VwHListItem* i : list.rows())
      if (nameOf(i) == name) return i;
    return nullptr;
  }
  int row(const char* name) { return list.rowIndexOf(item(name)); }
  // Sets the flag on the item and lets updateRow carry it to the grid, without going through the
  // grid's expand callback.
  void expand(VwHListItem* i) {
    i->expanded = true;
    list.updateRow(i);
    pvtest::drain();
  }
  void click(const char* name, unsigned int state = 0) {
    XRectangle r = cellOf(list.tree, row(name));
    // Ten pixels in from the right edge keeps the click clear of the expand control, which sits at
    // the left of the cell.
    const int x = r.x + r.width - 10, y = r.y + r.height / 2;
    // A full second between clicks keeps two of them from being taken for a double click.
    clock += 1000;
    sendButton(list.tree, ButtonPress, Button1, x, y, state, clock);
    // X reports the state from just before an event, so the release still has the button's own bit
    // set.
    sendButton(list.tree, ButtonRelease, Button1, x, y, state | Button1Mask, clock + 10);
  }
  void applyPattern(const char* text) {
    // The dialog comes into being with the first press of the pattern button. Without that press
    // there would be no text field to fill; later calls reuse the dialog.
    if (!list.patternDialog.dialogWidget()) XtCallCallbacks(list.patternBtn, XmNactivateCallback, nullptr);
    XmTextFieldSetString(list.patternDialog.patternText, const_cast<char*>(text));
    list.selectByPattern(&list.patternDialog);
    pvtest::drain();
  }

  // Members are destroyed in reverse order: the list goes first, while the log it reports to and
  // the window that holds it still exist.
  pvtest::TestWindow window{320, 420};
  XtIntervalId dog = 0;
  Calls calls;
  VwHList2 list;
  VwHListItem* set1 = nullptr;
  VwHListItem* set2 = nullptr;
  // Made-up event time in milliseconds. It has to keep growing from event to event, as server time
  // does.
  Time clock = 100000;
};

// ---- Items and rows ---------------------------------------------------------------

TEST_F(VwHList2Gui, AddingPlacesSubtreesInPreOrderAtTheirLevels) {
  build();
  VwHListItem* a = set("A");
  list.addTopLevelItem(a);
  EXPECT_EQ(list.rowIndexOf(a), 0);
  VwHListItem* c1 = set("c1");
  list.addItem(a, c1);
  list.addItem(c1, cam("g1"));
  list.addItem(c1, cam("g2"));
  list.addTopLevelItem(set("B"));
  // The second child lands after its brother's children.
  list.addItem(a, cam("c2"));
  EXPECT_EQ(rowNames(list), "A,c1,g1,g2,c2,B");
  EXPECT_TRUE(agrees(list));
  // Row 2 is g1, below c1, below A: level 3 with top-level items at level 1.
  EXPECT_EQ(gridRow(list.tree, 2).level, 3);
  // An index equal to the child count appends, as addItem does.
  list.insertItem(a, 2, cam("c3"));
  // A null parent means the top level, and the index counts siblings, not rows. AB at index 1
  // therefore lands after A and all six rows below it.
  list.insertItem(nullptr, 1, set("AB"));
  list.insertFirstItem(c1, cam("g0"));
  EXPECT_EQ(rowNames(list), "A,c1,g0,g1,g2,c2,c3,AB,B");
  EXPECT_TRUE(agrees(list));
  // A subtree added at once keeps its own order.
  VwHListItem* d = set("D");
  d->appendChild(cam("d1"));
  d->appendChild(cam("d2"));
  VtList<VwHListItem*> many;
  many.append(d);
  many.append(cam("E"));
  // D arrives with two children already attached, so adding two items makes four rows, 9 becoming
  // 13.
  list.addItems(nullptr, many);
  EXPECT_EQ(rowNames(list), "A,c1,g0,g1,g2,c2,c3,AB,B,D,d1,d2,E");
  EXPECT_TRUE(agrees(list));
}

TEST_F(VwHList2Gui, ItemsAddedBeforeCreateGetTheirRows) {
  VwHListItem* a = set("A");
  list.addTopLevelItem(a);
  list.addItem(a, cam("a1"));
  // The list counts rows before it has a grid; create then has to fill the grid from them.
  EXPECT_EQ(list.rowCount(), 2);
  build();
  EXPECT_EQ(rowNames(list), "A,a1");
  EXPECT_TRUE(agrees(list));
}

TEST_F(VwHList2Gui, TopLevelRowsStartAtLevelZeroWithoutTheLevelBase) {
  list.levelBase = false;
  build();
  VwHListItem* a = set("A");
  list.addTopLevelItem(a);
  VwHListItem* b = set("b");
  list.addItem(a, b);
  list.addItem(b, cam("g"));
  list.insertItem(a, 0, cam("b0"));
  EXPECT_EQ(gridRow(list.tree, 0).level, 0);
  // The rows are now A, b0, b and g, so row 3 is two levels below the top.
  EXPECT_EQ(gridRow(list.tree, 3).level, 2);
  EXPECT_TRUE(agrees(list));
}

TEST_F(VwHList2Gui, RemovingAnItemTakesItsWholeSubtreesRows) {
  build();
  fill();
  VwHListItem* extra = set("Set3");
  list.addTopLevelItem(extra);
  expand(set1);
  // An expanded item with three descendants: four rows.
  list.removeTopLevelItem(set1);
  // Set1 has four rows, Set2 three and Set3 one. Removing Set1 leaves 8 - 4 = 4.
  EXPECT_EQ(list.rowCount(), 6 - 2);
  EXPECT_EQ(rowNames(list), "Set2,Cam4,Cam5,Set3");
  EXPECT_TRUE(agrees(list));
  // A collapsed one's hidden rows go all the same.
  VwHListItem* sub = set("Sub");
  list.addItem(set2, sub);
  list.addItem(sub, cam("Deep"));
  list.removeItem(set2, sub);
  VwHListItem* cam4 = item("Cam4");
  list.removeItem(set2, cam4);
  EXPECT_EQ(rowNames(list), "Set2,Cam5,Set3");
  EXPECT_TRUE(agrees(list));
  list.removeAllChildren(nullptr);
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_TRUE(agrees(list));
  // Removed items stay the caller's.
  for (VwHListItem* i : {set1, set2, sub, cam4, extra}) {
    // Each removed item is freed together with the children it still has. Sub and Cam4 were taken
    // out of Set2 earlier, so freeing Set2's children does not reach them and they need their own
    // place in the list.
    i->deleteChildren();
    delete i;
  }
}

TEST_F(VwHList2Gui, UpdateRowSetsOnlyWhatChanged) {
  build();
  fill();
  {
    SetValuesCounter sets(list.tree);
    list.updateRow(set1);
    list.updateRow(item("Cam2"));
    // The grid already shows these values, so updateRow must not touch it; a needless set would
    // cost a redraw.
    EXPECT_EQ(sets.count, 0);
  }
  SetValuesCounter sets(list.tree);
  static_cast<Node*>(item("Cam2"))->name = "Front";
  // The lookup uses the new name because item() reads the Node, while the grid still shows the old
  // text at this point.
  list.updateRow(item("Front"));
  EXPECT_EQ(sets.count, 1);
  EXPECT_EQ(gridRow(list.tree, 2).text, "Front");
  set1->expanded = true;
  list.updateRow(set1);
  EXPECT_TRUE(gridRow(list.tree, 0).expanded);
  EXPECT_TRUE(agrees(list));
}

TEST_F(VwHList2Gui, ASubtreeAsRootAndBack) {
  build();
  fill();
  list.setRoot(set1);
  // The new root gets no row of its own; its children become the top level, at level 1.
  EXPECT_EQ(rowNames(list), "Cam1,Cam2,Cam3");
  EXPECT_EQ(gridRow(list.tree, 0).level, 1);
  EXPECT_TRUE(agrees(list));
  list.resetRoot();
  EXPECT_EQ(list.ownRoot()->childCount(), 0);
  // The rows are rebuilt from the list's own root, which is empty by now, so none are left.
  list.refresh();
  EXPECT_EQ(list.rowCount(), 0);
  // The sets left the tree list's own root; they are the test's again.
  set1->deleteChildren();
  delete set1;
  set2->deleteChildren();
  delete set2;
}

TEST_F(VwHList2Gui, ScriptedEditsKeepGridAndRowsInStep) {
  build();
  fill();
  std::vector<VwHListItem*> dropped;
  // Each step looks its items up when it runs, since some of them are made by earlier steps: Set0
  // exists only from the fifth step on. The steps build on each other, so their order matters.
  std::vector<std::function<void()>> steps = {
      [&] { expand(set2); },
      [&] { list.insertItem(set1, 1, cam("CamX")); },
      [&] { list.addItem(item("Cam4"), cam("Lens")); },
      [&] { list.removeItem(set1, item("Cam1")); },
      [&] { list.insertFirstItem(nullptr, set("Set0")); },
      [&] { list.addItem(item("Set0"), cam("Cam0")); },
      [&] { list.moveSelected(1); },
      [&] { list.refresh(); },
      [&] { list.removeTopLevelItem(set2); },
      [&] { list.ensureVisible(item("Cam3")); },
      [&] { list.insertItem(set1, 0, set2); },
      [&] {
        // The pointers are collected before the removal, as afterwards the parent no longer leads
        // to them.
        for (int i = 0; i < set1->childCount(); ++i) dropped.push_back(set1->childAt(i));
        list.removeAllChildren(set1);
      },
  };
  // Taken before the loop, because the fourth step removes Cam1 from the rows and item() could not
  // find it later.
  VwHListItem* cam1 = item("Cam1");
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i]();
    pvtest::drain();
    EXPECT_TRUE(agrees(list)) << "after step " << i << ": " << rowNames(list);
  }
  // The ensureVisible step opened Set1 to show Cam3, and emptying the set later does not close it.
  EXPECT_TRUE(set1->isExpanded());
  EXPECT_EQ(rowNames(list), "Set0,Cam0,Set1");
  // Emptying an item with rows after it takes its rows out in one piece.
  VwHListItem* set0 = item("Set0");
  // The rows are now Set0, Cam0, Lens0, CamY and Set1, so the removal has to cut out three rows
  // from the middle, one of them a grandchild.
  list.addItem(item("Cam0"), cam("Lens0"));
  list.addItem(set0, cam("CamY"));
  for (int i = 0; i < set0->childCount(); ++i) dropped.push_back(set0->childAt(i));
  list.removeAllChildren(set0);
  pvtest::drain();
  EXPECT_TRUE(agrees(list)) << rowNames(list);
  EXPECT_EQ(rowNames(list), "Set0,Set1");
  EXPECT_EQ(set0->childCount(), 0);
  // What was removed is the test's to free; Set2 went into Set1 and out again.
  EXPECT_EQ(set1->childCount(), 0);
  dropped.push_back(cam1);
  for (VwHListItem* i : dropped) {
    i->deleteChildren();
    delete i;
  }
}

TEST_F(VwHList2Gui, EnsureVisibleOpensTheAncestorsAndScrollsThere) {
  build();
  for (int s = 0; s < 8; ++s) {
    VwHListItem* si = set(("S" + std::to_string(s)).c_str());
    list.addTopLevelItem(si);
    // Eight sets of four cameras make 40 rows, far more than the ten visible ones. C72 is the
    // third camera of S7, at row 7 * 5 + 3 = 38.
    for (int c = 0; c < 4; ++c) list.addItem(si, cam(("C" + std::to_string(s * 10 + c)).c_str()));
  }
  VwHListItem* target = item("C72");
  EXPECT_FALSE(list.isItemVisible(target));
  list.scrollToItem(target, 0);
  pvtest::drain();
  EXPECT_TRUE(target->parent()->isExpanded());
  EXPECT_TRUE(gridRow(list.tree, list.rowIndexOf(target->parent())).expanded);
  EXPECT_TRUE(list.isItemVisible(target));
  EXPECT_EQ(list.itemAtRow(-1), nullptr);
  // Row numbers just outside both ends give null and not a failure.
  EXPECT_EQ(list.itemAtRow(int(list.rows().size())), nullptr);
}

TEST(VwHList2Death, AnItemWithoutARowIsAProgrammingError) {
  // The fast style forks the running process for each check, so the statement runs in the child
  // and the list in this process stays as it was.
  testing::FLAGS_gtest_death_test_style = "fast";
  VwHList2 list;
  // Lives on the stack and never joins the list, so each use of it must hit the missing-row
  // failure.
  Node stray("stray", true);
  EXPECT_DEATH(list.updateRow(&stray), "cannot find closure\\.");
  EXPECT_DEATH(list.setSelectionPolicy(4), "Invalid selection policy\\.");
  EXPECT_DEATH(list.addItem(&stray, cam("x")), "cannot find closure");
}

// ---- Buttons and move arrows ----------------------------------------------------------

TEST_F(VwHList2Gui, ButtonGroupsAndSensitivityFollowingTheSelection) {
  // The 1 ties the button's sensitivity to the selection, and the final true makes it a default
  // button, one that a double click runs.
  VwHList2Button* open = list.addButton("Open", Calls::open, &calls, 1, true);
  list.addButtonBreak();
  VwHList2Button* make = list.addButton("Make Master", Calls::remove, &calls, 0, false);
  list.enableMoveButtons("Move", Calls::afterMove, &calls, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
  build();
  fill();
  // The widgets are named by the order in which the buttons were added, and the move control has a
  // fixed name.
  Widget b0 = XtNameToWidget(list.btnForm, "button0");
  Widget b1 = XtNameToWidget(list.btnForm, "button1");
  Widget arrows = XtNameToWidget(list.btnForm, "moveButton");
  ASSERT_TRUE(b0 && b1 && arrows);
  EXPECT_EQ(open->widget, b0);
  EXPECT_EQ(make->widget, b1);
  EXPECT_EQ(pvtest::xmStringResource(b1, XmNlabelString), "Make Master");
  Position y0 = 0, y1 = 0, ya = 0, x1 = 0, xa = 0;
  XtVaGetValues(b0, XmNy, &y0, nullptr);
  XtVaGetValues(b1, XmNy, &y1, XmNx, &x1, nullptr);
  XtVaGetValues(arrows, XmNy, &ya, XmNx, &xa, nullptr);
  // The break puts the second button on a lower line; the arrows join it there, to its right.
  EXPECT_GT(y1, y0);
  EXPECT_EQ(ya, y1);
  EXPECT_GT(xa, x1);
  // Kind 1 follows the selection, kind 0 keeps its state.
  EXPECT_FALSE(XtIsSensitive(b0));
  EXPECT_TRUE(XtIsSensitive(b1));
  list.selectItem(item("Cam1"), true);
  EXPECT_TRUE(XtIsSensitive(b0));
  list.deselectAll(true);
  EXPECT_FALSE(XtIsSensitive(b0));
  EXPECT_TRUE(XtIsSensitive(b1));
}

TEST_F(VwHList2Gui, MovingTheSecondCameraUpKeepsItSelectedAndTheOtherSetUntouched) {
  list.enableMoveButtons("Move", Calls::afterMove, &calls, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
  build();
  fill();
  expand(set1);
  expand(set2);
  const GridRow before4 = gridRow(list.tree, row("Cam4"));
  VwHListItem* cam2 = item("Cam2");
  list.selectItem(cam2, false);
  XtCallCallbacks(list.moveButton.upButton, XmNactivateCallback, nullptr);
  EXPECT_EQ(rowNames(list), "Set1,Cam2,Cam1,Cam3,Set2,Cam4,Cam5");
  EXPECT_EQ(cam2->indexInParent(), 0);
  EXPECT_EQ(selectedNames(list), "Cam2");
  // The camera was selected without notification, and moving it reports the move but no change of
  // selection.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"after 0"}));
  EXPECT_EQ(gridRow(list.tree, row("Cam4")).text, before4.text);
  // Set1 and its three cameras take rows 0 to 3 and Set2 row 4, so a move inside Set1 leaves Cam4
  // at row 5.
  EXPECT_EQ(row("Cam4"), 5);
  EXPECT_TRUE(agrees(list));
  // The camera is still selected after the first move, so the down arrow takes the same one back
  // to its old place.
  XtCallCallbacks(list.moveButton.downButton, XmNactivateCallback, nullptr);
  EXPECT_EQ(rowNames(list), "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5");
  EXPECT_TRUE(agrees(list));
}

TEST_F(VwHList2Gui, ArrowsThatCannotMoveStillRecomputeTheirState) {
  list.enableMoveButtons("Move", Calls::afterMove, &calls, Calls::allow, &calls, Calls::moveState, &calls,
                         nullptr, nullptr);
  build();
  fill();
  expand(set1);
  // When there is nowhere to go, the permission hook is not asked and "state" is logged alone. A
  // refused move logs "allow" and "state", a completed one has "after" in between. The case that
  // really moves a camera comes last, because the tree is shared by all of them.
  struct Case {
    const char* selected;  // null: nothing
    bool up;
    bool allowed;
    std::vector<std::string> log;
    const char* rows;
  } cases[] = {
      {nullptr, true, true, {"state"}, "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5"},
      {nullptr, false, true, {"state"}, "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5"},
      {"Cam3", false, true, {"state"}, "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5"},
      {"Cam1", true, true, {"state"}, "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5"},
      {"Set2", false, true, {"state"}, "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5"},
      {"Cam2", true, false, {"allow 0", "state"}, "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5"},
      {"Cam2", false, true, {"allow 1", "after 1", "state"}, "Set1,Cam1,Cam3,Cam2,Set2,Cam4,Cam5"},
  };
  for (const Case& c : cases) {
    list.deselectAll(false);
    if (c.selected) list.selectItem(item(c.selected), false);
    calls.allowMoves = c.allowed;
    // Cleared after the selecting, so the log holds what moveSelected itself caused.
    calls.log.clear();
    calls.state = 3;
    // Made sensitive again each time; otherwise the check below could pass on what the previous
    // case left behind.
    XtSetSensitive(list.moveButton.form, True);
    list.moveSelected(c.up ? 0 : 1);
    EXPECT_EQ(calls.log, c.log) << (c.selected ? c.selected : "none");
    EXPECT_EQ(rowNames(list), c.rows);
    // State 3: the whole control insensitive.
    EXPECT_FALSE(XtIsSensitive(list.moveButton.form));
  }
}

TEST_F(VwHList2Gui, UnselectButtonClearsWithOneNotification) {
  build(2);
  fill();
  list.selectItem(set1, false);
  list.selectItem(set2, false);
  calls.log.clear();
  // Two rows lose their selection, yet the owner is told once.
  XtCallCallbacks(list.unselectBtn, XmNactivateCallback, nullptr);
  EXPECT_FALSE(list.hasSelection());
  EXPECT_EQ(calls.log, (std::vector<std::string>{"selection"}));
}

TEST_F(VwHList2Gui, DoubleClickRunsSensitiveDefaultButtonsThenTheLeafHook) {
  list.addButton("Open", Calls::open, &calls, 1, true);
  // This button is a default one too, but its hook disables it, so "remove" must not turn up in
  // the log of a double click.
  VwHList2Button* off = list.addButtonWithEnableHook(
      "Remove", Calls::remove, [](VwHList2*, void*) { return false; }, &calls, true);
  list.leafActivatedHook = Calls::leaf;
  list.leafActivatedData = &calls;
  build();
  fill();
  expand(set1);
  struct Case {
    const char* name;
    std::vector<std::string> log;
  } cases[] = {{"Cam2", {"selection", "open", "leaf"}}, {"Set2", {"selection", "open"}}};
  for (const Case& c : cases) {
    calls.log.clear();
    XRectangle r = cellOf(list.tree, row(c.name));
    const int x = r.x + r.width - 10, y = r.y + r.height / 2;
    // Five seconds apart, so the second case's first press does not join the first case's double
    // click.
    clock += 5000;
    sendButton(list.tree, ButtonPress, Button1, x, y, 0, clock);
    sendButton(list.tree, ButtonRelease, Button1, x, y, Button1Mask, clock + 20);
    // The second press comes 60 ms after the first, within Xt's usual multi-click time of 200 ms.
    sendButton(list.tree, ButtonPress, Button1, x, y, 0, clock + 60);
    sendButton(list.tree, ButtonRelease, Button1, x, y, Button1Mask, clock + 80);
    // "selection" appears once for both clicks, and before "open", which needs a selection to be
    // sensitive. Set2 is not a leaf, so its double click ends without the leaf hook.
    EXPECT_EQ(calls.log, c.log) << c.name;
  }
  EXPECT_FALSE(XtIsSensitive(off->widget));
}

// ---- Selection and expansion -----------------------------------------------------------

TEST_F(VwHList2Gui, OneNotificationPerClickAndNoneWhenQuiet) {
  build();
  fill();
  click("Set2");
  EXPECT_EQ(calls.log, (std::vector<std::string>{"selection"}));
  EXPECT_EQ(selectedNames(list), "Set2");
  calls.log.clear();
  // The flag decides about the notification: with false the row is selected silently, with true
  // the callback runs even if the selection stays the same.
  list.selectItem(set1, false);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_TRUE(list.isSelected(set1));
  list.selectItem(set2, true);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"selection"}));
  // Nothing changes, the owner still hears of the request once.
  list.selectItem(set2, true);
  EXPECT_EQ(calls.log.size(), 2u);
  EXPECT_EQ(list.firstSelectedRow(), 4);
  EXPECT_EQ(list.selectedItem(), set2);
}

TEST_F(VwHList2Gui, SelectingSeveralItemsNotifiesOnce) {
  build(2);
  fill();
  expand(set1);
  VtArray<VwHListItem*> some;
  some.append(item("Cam3"));
  some.append(item("Cam1"));
  Node stray("stray", true);
  EXPECT_TRUE(list.selectItems(some, true));
  EXPECT_EQ(selectedNames(list), "Cam1,Cam3");
  EXPECT_EQ(calls.log.size(), 1u);
  some.append(&stray);
  // One item without a row makes the call return false, but the two that have rows are still
  // selected.
  EXPECT_FALSE(list.selectItems(some, false));
  EXPECT_EQ(list.selectedRowCount(), 2);
}

TEST_F(VwHList2Gui, ControlExpandOpensCollapsedDescendantsAndKeepsOpenSubtrees) {
  list.expandHook = Calls::expand;
  list.expandData = &calls;
  list.collapseHook = Calls::collapse;
  list.collapseData = &calls;
  build();
  VwHListItem* s = set("S");
  VwHListItem* a = set("A");
  VwHListItem* am = set("Am");
  VwHListItem* b = set("B");
  VwHListItem* bm = set("Bm");
  // The whole tree is joined up before S goes into the list, so one add brings in all seven rows,
  // with B already open.
  s->appendChild(a);
  a->appendChild(am);
  am->appendChild(cam("Am1"));
  s->appendChild(b);
  b->appendChild(bm);
  bm->appendChild(cam("Bm1"));
  b->expanded = true;
  list.addTopLevelItem(s);
  // A real Control-click on the set's expand control (level 1: the grid
  // puts it 2 + 16 pixels per level into the cell).
  XRectangle r = cellOf(list.tree, 0);
  // The control begins 2 + 16 = 18 pixels into the cell at level 1; 7 more land inside it.
  sendButton(list.tree, ButtonPress, Button1, r.x + 2 + 16 + 7, r.y + r.height / 2, ControlMask, clock);
  sendButton(list.tree, ButtonRelease, Button1, r.x + 2 + 16 + 7, r.y + r.height / 2,
             ControlMask | Button1Mask, clock + 10);
  // Opening goes down through closed items: A and then Am. B was open already, so its subtree is
  // left alone and Bm stays closed. The hook hears of S alone.
  EXPECT_TRUE(s->expanded && a->expanded && am->expanded && b->expanded);
  EXPECT_FALSE(bm->expanded);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"expand S"}));
  EXPECT_TRUE(agrees(list));
  // A plain collapse leaves the children as they are.
  pressExpandControl(list.tree, list.rowIndexOf(a), false, 0);
  EXPECT_FALSE(a->expanded);
  EXPECT_TRUE(am->expanded);
  // Control-collapse: A, already closed, keeps its open child.
  pressExpandControl(list.tree, 0, false, ControlMask);
  EXPECT_FALSE(s->expanded || b->expanded || bm->expanded);
  // A was closed by the step before, so the Control-collapse does not go below it and Am keeps its
  // open state.
  EXPECT_TRUE(am->expanded);
  EXPECT_TRUE(agrees(list));
}

TEST_F(VwHList2Gui, ExpandCallbacksWithoutAButtonPressChangeNothing) {
  list.expandHook = Calls::expand;
  list.expandData = &calls;
  build();
  fill();
  for (int type : {0, KeyPress, ButtonRelease}) {
    pressExpandControl(list.tree, 0, true, ControlMask, type);
    // The helper has opened the row in the grid and the list ignored it, so the row is closed
    // again by hand to match the item before the next round.
    XtVaSetValues(list.tree, XmNrow, 0, XmNcolumn, 0, XmNrowIsExpanded, False, nullptr);
    EXPECT_FALSE(set1->expanded) << type;
  }
  XmLGridCallbackStruct cb = {};
  XEvent e = {};
  e.type = ButtonPress;
  cb.reason = XmCR_COLLAPSE_ROW;  // the wrong reason for this list
  cb.event = &e;
  XtCallCallbacks(list.tree, XmNexpandCallback, &cb);
  EXPECT_FALSE(set1->expanded);
  EXPECT_TRUE(calls.log.empty());
}

TEST_F(VwHList2Gui, AncestorHighlightPaintsTheSetAndCameraRowsAndRestoresThem) {
  list.highlightAncestors = true;
  build();
  fill();
  expand(set1);
  expand(set2);
  pvtest::drain();
  const Pixel dark = VwStringToPixel(list.tree, "dark gray");
  const Pixel plain = list.background;
  // Looks the row up at each call and asks the grid for the cell's colour, so it tests the
  // resource and not yet the picture.
  auto background = [&](const char* name) { return gridRow(list.tree, row(name)).background; };
  list.selectItem(item("Cam2"), true);
  EXPECT_EQ(background("Cam2"), dark);
  EXPECT_EQ(background("Set1"), dark);
  EXPECT_NE(background("Cam1"), dark);
  EXPECT_NE(background("Set2"), dark);
  // Draws at once instead of waiting for an expose, so that the pixel read next shows the new
  // colour.
  XmLGridRedrawNow(list.tree);
  XRectangle r = cellOf(list.tree, row("Set1"));
  // Three pixels in from the right edge, where the short name leaves plain background.
  EXPECT_EQ(pixelAt(list.tree, r.x + r.width - 3, r.y + r.height / 2), dark);
  list.selectItem(item("Cam5"), true);
  // Browse selection moves from Cam2 to Cam5, so the old row and its set must get the list's own
  // background back.
  EXPECT_EQ(background("Set1"), plain);
  EXPECT_EQ(background("Cam2"), plain);
  EXPECT_EQ(background("Set2"), dark);
  XmLGridRedrawNow(list.tree);
  // The old rectangle is still good, since no row has moved since it was taken.
  EXPECT_NE(pixelAt(list.tree, r.x + r.width - 3, r.y + r.height / 2), dark);
  list.deselectAll(false);
  EXPECT_EQ(background("Set2"), plain);
}

TEST_F(VwHList2Gui, PatternStepsThroughMatchesOnABrowseTree) {
  build(1);
  for (const char* n : {"Cam1", "Cam2", "Cam3"}) list.addTopLevelItem(cam(n));
  list.selectItem(item("Cam1"), false);
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    // Each run goes on from the selected row and wraps at the end: from Cam1 to Cam2, Cam3 and
    // back to Cam1. The lower-case text without a wildcard matches these names as well.
    applyPattern("cam");
    seen.push_back(selectedNames(list));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Cam2", "Cam3", "Cam1"}));
  EXPECT_EQ(calls.log.size(), 3u);
  std::string message;
  // Armed before the bad pattern is applied, because the box may hold the program in a modal wait
  // until something answers it.
  pvtest::answerBox(list.patternDialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  applyPattern("[");
  pvtest::pumpUntil([&] { return !message.empty(); });
  EXPECT_EQ(message, "Invalid pattern.");
}

TEST_F(VwHList2Gui, PatternMatchesCollapsedItemsOnAMultipleTree) {
  build(2);
  fill();
  applyPattern("cam*");
  // Cameras are selected in both sets although the sets were closed when the search ran.
  EXPECT_EQ(selectedNames(list), "Cam1,Cam2,Cam3,Cam4,Cam5");
  // Only the first match is brought into view.
  EXPECT_TRUE(set1->expanded);
  EXPECT_FALSE(set2->expanded);
  // Five rows change in one step, with one notification.
  EXPECT_EQ(calls.log.size(), 1u);
}

TEST(VwHList2Pattern, NoMatchRingsTheBellAndClearsUnlessSingle) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok());
  pvtest::BellWatch bells;
  struct Case {
    int policy;
    bool keeps;
  } cases[] = {{0, true}, {1, false}, {2, false}};
  // Each policy gets its own window, log and list, as the policy is set before create.
  for (const Case& c : cases) {
    pvtest::TestWindow window(300, 300);
    Calls calls;
    VwHList2 list;
    list.selectionPolicy = c.policy;
    list.showSelectionButtons = list.showPatternButton = true;
    list.setSelectionChangedCallback(Calls::selection, &calls);
    VwArgList a;
    a.attachForm("LRTB");
    list.create(window.form, "cameraSetList", a);
    list.manage();
    for (const char* n : {"Cam1", "Cam2"}) list.addTopLevelItem(cam(n));
    list.selectRow(1, false);
    // Reads off any earlier rings, so the count below belongs to the pattern alone.
    bells.rings();
    XtCallCallbacks(list.patternBtn, XmNactivateCallback, nullptr);
    XmTextFieldSetString(list.patternDialog.patternText, const_cast<char*>("zzz"));
    list.selectByPattern(&list.patternDialog);
    EXPECT_EQ(bells.rings(), 1) << c.policy;
    EXPECT_EQ(list.hasSelection(), c.keeps) << c.policy;
    // Policy 0 keeps its row and stays quiet; the other two lose theirs and report that once.
    EXPECT_EQ(calls.log.size(), c.keeps ? 0u : 1u) << c.policy;
  }
}

// ---- A cameras tree, for review ------------------------------------------------------------

TEST_F(VwHList2Gui, CamerasTreeScreenshot) {
  list.addButton("Make Master", Calls::open, &calls, 0, false);
  list.enableMoveButtons("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  list.highlightAncestors = true;
  build();
  fill();
  expand(set1);
  list.selectItem(item("Cam2"), true);
  XmLGridRedrawNow(list.tree);
  pvtest::drain();
  std::string path;
  EXPECT_TRUE(
      pvtest::saveScreenshot(XtDisplay(window.shell), XtWindow(window.shell), "HList2_cameras", &path));
  EXPECT_TRUE(list.isItemVisible(item("Cam3")));
  // Set2 is still closed, so Cam4 has a row but does not show.
  EXPECT_FALSE(list.isItemVisible(item("Cam4")));
}

// ---- Drag and drop with the middle button -------------------------------------------------

namespace {

// Hooks for the drag tests. Starts and drops go into the log; the check hook just answers, so how
// often it is asked does not matter to a test.
struct Drops {
  std::vector<std::string> log;
  bool startAllowed = true;
  const VwHListItem* refusedParent = nullptr;
  static bool start(VwHList2*, VwHListItem* item, void* d) {
    auto* self = static_cast<Drops*>(d);
    self->log.push_back("start " + nameOf(item));
    return self->startAllowed;
  }
  static bool check(VwHList2*, VwHListItem*, VwHListItem* parent, int, void* d) {
    return parent != static_cast<Drops*>(d)->refusedParent;
  }
  // Records the target and moves nothing, so the rows stay the same and one test can try many
  // drops in turn.
  static void drop(VwHList2*, VwHListItem* dragged, VwHListItem* parent, int index, void* d) {
    static_cast<Drops*>(d)->log.push_back("drop " + nameOf(dragged) + " " + nameOf(parent) + " " +
                                          std::to_string(index));
  }
};

}  // namespace

// Adds drag hooks to the filled list and opens both sets, so that all seven rows can be reached
// with the pointer.
class VwHList2Drag : public VwHList2Gui {
 protected:
  void SetUp() override {
    VwHList2Gui::SetUp();
    // The hooks are set before build, as the buttons are in the other tests.
    list.dragStartHook = Drops::start;
    list.dragStartData = &drops;
    list.dropCheckHook = Drops::check;
    list.dropCheckData = &drops;
    list.dropHook = Drops::drop;
    list.dropData = &drops;
    build();
    fill();
    expand(set1);
    expand(set2);
    // Rows: Set1, Cam1, Cam2, Cam3, Set2, Cam4, Cam5.
  }
  int midX() { return cellOf(list.tree, 0).width / 2; }
  // Relative to the top of a row's cell.
  int yIn(const char* name, int dy) {
    XRectangle r = cellOf(list.tree, row(name));
    // A negative dy counts from the bottom: in a cell 20 pixels high, -2 is pixel 18 and -1 the
    // last one, 19.
    return r.y + (dy < 0 ? r.height + dy : dy);
  }
  int midY(const char* name) { return yIn(name, cellOf(list.tree, row(name)).height / 2); }
  void press(const char* name, unsigned int state = 0) {
    // The middle button starts a drag, and the clock moves on a second so that presses do not pair
    // up.
    sendButton(list.tree, ButtonPress, Button2, midX(), midY(name), state, clock += 1000);
  }
  void moveTo(int y) { sendMotion(list.tree, midX(), y, Button2Mask); }
  void release(int y) { sendButton(list.tree, ButtonRelease, Button2, midX(), y, Button2Mask, clock += 10); }
  // Drags Cam1 to the point and drops it; the log of the drop or "".
  std::string dropAt(int y) {
    // Runs a whole drag of Cam1. The log then also holds "start Cam1", so the loop picks out the
    // entry beginning with "drop"; an empty result means the drop hook was not called.
    drops.log.clear();
    press("Cam1");
    moveTo(y);
    release(y);
    std::string out;
    for (const std::string& s : drops.log)
      if (s.rfind("drop", 0) == 0) out = s;
    return out;
  }
  Drops drops;
};

TEST_F(VwHList2Drag, TargetsOfTheBandsOfARow) {
  struct Case {
    const char* row;
    int dy;  // from the top, or from the bottom when negative
    const char* drop;
  } cases[] = {
      {"Cam2", -2, "drop Cam1 Set1 2"},  // the lower pixels of a leaf
      {"Cam2", -1, "drop Cam1 Set1 2"},
      {"Cam3", 0, "drop Cam1 Set1 2"},  // the next row's top band: after Cam2 all the same
      {"Cam2", -5, ""},                 // a leaf's middle band
      {"Set1", -1, ""},                 // below an open set with children
      {"Set1", 5, "drop Cam1 Set1 0"},  // its middle: first child
      {"Cam1", 0, ""},                  // the first two rows' top band
      {"Cam4", 1, ""},                  // a first child has no previous sibling
      {"Set2", 0, "drop Cam1 Set1 3"},  // after the last child of the open set above
      {"Cam5", -1, "drop Cam1 Set2 2"},
  };
  // The index counts the children with Cam1 still in its place: Cam1 is 0 and Cam2 is 1, so a drop
  // just after Cam2 reports 2, and one after Cam3 reports 3.
  for (const Case& c : cases) EXPECT_EQ(dropAt(yIn(c.row, c.dy)), c.drop) << c.row << " " << c.dy;
  // With Set2 refused as a parent, both a drop after its last child and one on the set itself come
  // to nothing.
  drops.refusedParent = set2;
  EXPECT_EQ(dropAt(yIn("Cam5", -1)), "");
  EXPECT_EQ(dropAt(midY("Set2")), "");
  drops.refusedParent = nullptr;
  // The middle of a set means its first child, index 0, even if it has children already.
  EXPECT_EQ(dropAt(midY("Set2")), "drop Cam1 Set2 0");
  // Nothing moved: the owner does that.
  EXPECT_EQ(rowNames(list), "Set1,Cam1,Cam2,Cam3,Set2,Cam4,Cam5");
  // After the release the drag state is back at its idle values, ready for the next press.
  EXPECT_EQ(list.dragButton, -1);
  EXPECT_EQ(list.lastX, -1);
  EXPECT_EQ(list.draggedItem, nullptr);
}

TEST_F(VwHList2Drag, ControlWithTheMiddleButtonStartsNothing) {
  press("Cam2", ControlMask);
  EXPECT_EQ(list.dragButton, -1);
  EXPECT_EQ(list.draggedItem, nullptr);
  EXPECT_TRUE(drops.log.empty());
  // The press does not even select the row it lands on.
  EXPECT_FALSE(list.hasSelection());
}

TEST_F(VwHList2Drag, ARefusedStartStillSelectsAndNotifies) {
  drops.startAllowed = false;
  calls.log.clear();
  press("Cam3");
  EXPECT_EQ(selectedNames(list), "Cam3");
  EXPECT_EQ(calls.log, (std::vector<std::string>{"selection"}));
  // The button is remembered although the drag was refused; that no item is being dragged is what
  // keeps the release from dropping.
  EXPECT_EQ(list.dragButton, 2);
  EXPECT_EQ(list.draggedItem, nullptr);
  moveTo(midY("Set1"));
  release(midY("Set1"));
  // The start hook is asked once, at the press; the later motion does not ask again.
  EXPECT_EQ(drops.log, (std::vector<std::string>{"start Cam3"}));
}

TEST_F(VwHList2Drag, TheIndicatorIsDrawnInXorAndErased) {
  press("Cam1");
  pvtest::drain();
  // Paints everything first, so that the pixel kept for comparison is the finished row without an
  // indicator.
  XmLGridRedrawNow(list.tree);
  pvtest::drain();
  XRectangle r = cellOf(list.tree, row("Set1"));
  // The top line of the row, where the upper edge of the box will run.
  const int x = midX() + 7, y = r.y;
  const Pixel before = pixelAt(list.tree, x, y);
  moveTo(midY("Set1"));
  // Waits for the indicator, which need not be drawn by the time the motion has been handled.
  EXPECT_TRUE(pvtest::pumpUntil([&] { return list.shownKind == VwHList2::Box; }));
  EXPECT_EQ(list.shownRow, 0);
  // The box is drawn with background XOR foreground, so background turns into foreground and a
  // second drawing restores it. With background 12 and foreground 5 the mask is 9: 12 ^ 9 = 5, and
  // 5 ^ 9 = 12.
  EXPECT_EQ(pixelAt(list.tree, x, y), before ^ (list.background ^ [&] {
                                        Pixel fg = 0;
                                        XtVaGetValues(list.form, XmNforeground, &fg, nullptr);
                                        return fg;
                                      }()));
  // Off the rows: erased, and nothing drawn in its place.
  Dimension height = 0;
  XtVaGetValues(list.tree, XmNheight, &height, nullptr);
  // Three pixels above the bottom of the tree, below the last of its seven rows.
  moveTo(height - 3);
  pvtest::drain();
  EXPECT_EQ(list.shownKind, VwHList2::NoIndicator);
  EXPECT_EQ(pixelAt(list.tree, x, y), before);
  release(height - 3);
  // The one entry is the start; a release away from the rows drops nothing.
  EXPECT_TRUE(drops.log.size() == 1u);
}
