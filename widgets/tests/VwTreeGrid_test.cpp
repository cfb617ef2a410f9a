// The kit's tree grid: rows with levels, hidden rows under collapsed ones,
// selection policies and notification, cell values, focus, geometry queries
// and what is drawn, read back from the display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwTreeGrid.h"

#include <X11/Xutil.h>
#include <Xm/ScrollBar.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiKeys.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace {

// A row as the tests write it down. The text pointer only has to live until add() returns, because
// add() turns it into an XmString of its own.
struct RowSpec {
  int level;
  bool expands;
  bool expanded;
  const char* text;
};

// What is kept of one callback. The fields are copied out because the event behind the callback's
// pointer cannot be relied on after the callback returns.
struct Call {
  int reason;
  int row;
  int eventType;  // 0: no event
  unsigned int state;
};

// One function serves all six callback lists. The client data is the vector to append to, so the
// order across different callbacks is kept. The state is read through xbutton for key and motion
// events as well, which works because Xlib lays out these three event structures alike up to that
// field.
void record(Widget, XtPointer client, XtPointer call) {
  auto* cbs = static_cast<XmLGridCallbackStruct*>(call);
  static_cast<std::vector<Call>*>(client)->push_back({cbs->reason, cbs->row,
                                                      cbs->event ? cbs->event->type : 0,
                                                      cbs->event ? cbs->event->xbutton.state : 0u});
}

// Reduces the recorded calls to their reasons in order of arrival, so that a test can compare the
// whole sequence at once and a missing, extra or misplaced call shows.
std::vector<int> reasons(const std::vector<Call>& calls) {
  std::vector<int> r;
  for (const Call& c : calls) r.push_back(c.reason);
  return r;
}

// Returns the pixel of the colour the screen really gave, not of the exact one in the colour
// database, so it can be compared with what XGetPixel reads back.
Pixel namedPixel(const char* name) {
  Display* d = pvtest::XtTestApp::get().display;
  XColor exact, screen;
  XAllocNamedColor(d, DefaultColormap(d, DefaultScreen(d)), name, &screen, &exact);
  return screen.pixel;
}

}  // namespace

// Each test gets a new window of 320 by 260 with one grid attached on all four sides, so the form
// decides the grid's size. The selection policy is left at its default, which the tests expect to
// be browse until they set another.
class VwTreeGridGui : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body but TearDown still runs, which is harmless as
    // resetting an empty pointer does nothing.
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    window = std::make_unique<pvtest::TestWindow>(320, 260);
    VwArgList a;
    a.attachForm("LRTB");
    a.add(XmNshadowThickness, 2);
    tree = XmLCreateTree(window->form, const_cast<char*>("tree"), a.args(), a.count());
    for (const char* list : std::initializer_list<const char*>{
             XmNselectCallback, XmNdeselectCallback, XmNrowSelectionChangedCallback, XmNactivateCallback,
             XmNexpandCallback, XmNcollapseCallback})
      XtAddCallback(tree, const_cast<char*>(list), record, &calls);
    XtManageChild(tree);
    // Events are sent to the grid's window and its pixels are read back, and XGetImage fails on a
    // window that is not viewable, so no test may start before this.
    pvtest::pumpUntil([this]() { return pvtest::isViewable(tree); });
    black = namedPixel("black");
    white = namedPixel("white");
    // Fixed colours make the drawing tests independent of the resource defaults: black and white
    // are the pixels they compare against.
    XtVaSetValues(tree, XmNforeground, black, XmNbackground, white, nullptr);
  }
  void TearDown() override { window.reset(); }

  // Builds the definitions, inserts them in one call and then frees its own strings. The tests
  // that read texts back afterwards therefore depend on the grid holding copies.
  void add(std::vector<RowSpec> specs, int position) {
    std::vector<XmLTreeRowDefinition> defs(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      defs[i].level = specs[i].level;
      defs[i].expands = specs[i].expands;
      defs[i].isExpanded = specs[i].expanded;
      // The constant for "no pixmap" is not zero, so the zeroed elements of the vector would not
      // mean a row without an icon.
      defs[i].pixmap = XmUNSPECIFIED_PIXMAP;
      defs[i].pixmask = XmUNSPECIFIED_PIXMAP;
      defs[i].string = VwCreateXmString(specs[i].text);
    }
    XmLTreeAddRows(tree, defs.data(), static_cast<int>(defs.size()), position);
    for (auto& d : defs) VwFreeXmString(d.string);
  }
  int rows() {
    // Starts at a value no count can have, so a resource that is not answered does not look like
    // an empty grid.
    int n = -1;
    XtVaGetValues(tree, XmNrows, &n, nullptr);
    return n;
  }
  // Reads column 0 through row and column pointers instead of indexes. The string handed out
  // belongs to the caller and is freed here; a cell without one gives "<null>".
  std::string text(int row) {
    XmString s = nullptr;
    XtVaGetValues(tree, XmNrowPtr, XmLGridGetRow(tree, XmCONTENT, row), XmNcolumnPtr,
                  XmLGridGetColumn(tree, XmCONTENT, 0), XmNcellString, &s, nullptr);
    std::string t = s ? VwXmStringText(s) : "<null>";
    if (s) XmStringFree(s);
    return t;
  }
  // Joins the texts of the content rows, hidden ones included, with single spaces: rows a, d and e
  // give "a d e", and an empty grid gives an empty string.
  std::string texts() {
    std::string all;
    for (int i = 0; i < rows(); ++i) all += (i ? " " : "") + text(i);
    return all;
  }
  // The array is sized from the count first because XmLGridGetSelectedRows refuses any other size.
  // With nothing selected the call is left out, as the vector may have no storage to point to.
  std::vector<int> selected() {
    std::vector<int> r(XmLGridGetSelectedRowCount(tree));
    if (!r.empty()) {
      EXPECT_EQ(0, XmLGridGetSelectedRows(tree, r.data(), static_cast<int>(r.size())));
    }
    return r;
  }
  // The rectangle is in the coordinates of the grid's window and is not clipped, so a row scrolled
  // out of view still has one. For a row hidden under a collapsed one the call fails, which fails
  // the test and leaves the rectangle zero.
  XRectangle cell(int row) {
    XRectangle r{};
    EXPECT_EQ(0, XmLGridRowColumnToXY(tree, XmCONTENT, row, XmCONTENT, 0, False, &r)) << row;
    return r;
  }
  // Sends a made-up Button1 event straight to the grid's window and handles what follows before
  // returning, so callers can look at the result at once.
  void button(int x, int y, unsigned int state = 0, bool press = true) {
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = XtDisplay(tree);
    e.xbutton.window = XtWindow(tree);
    e.xbutton.root = RootWindowOfScreen(XtScreen(tree));
    e.xbutton.x = x;
    e.xbutton.y = y;
    // X reports the buttons as they were just before the event, so a release carries Button1Mask
    // and a press does not.
    e.xbutton.state = state | (press ? 0 : Button1Mask);
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    // Times are made up so that separate clicks stay separate. From 100000 the first press is at
    // 101000, its release at 101010 and the next press at 102010, a full second later and too late
    // for a double click.
    e.xbutton.time = clock += press ? 1000 : 10;
    XSendEvent(XtDisplay(tree), XtWindow(tree), True, press ? ButtonPressMask : ButtonReleaseMask, &e);
    pvtest::drain();
  }
  // Presses and releases near the right end of the row, away from the expand control at the left.
  // The row has to be in view, since cell() also gives positions outside the window.
  void click(int row, unsigned int state = 0) {
    XRectangle r = cell(row);
    button(r.x + r.width - 10, r.y + r.height / 2, state);
    button(r.x + r.width - 10, r.y + r.height / 2, state, false);
  }
  // The middle of the expand control of a row at that level.
  void clickControl(int row, int level, unsigned int state = 0) {
    XRectangle r = cell(row);
    // A margin of 2, then 16 pixels for each level, then half of the 14 pixels kept for the
    // control. At level 1 that is 2 + 16 + 7 = 25 pixels from the left edge of the cell.
    button(r.x + 2 + level * 16 + 7, r.y + r.height / 2, state);
    button(r.x + 2 + level * 16 + 7, r.y + r.height / 2, state, false);
  }
  // Has pending drawing done first, so it reads the final picture. It therefore cannot tell
  // whether something was drawn without being asked; a test of that has to read the window
  // directly.
  Pixel pixel(int x, int y) {
    XmLGridRedrawNow(tree);
    XSync(XtDisplay(tree), False);
    XImage* image = XGetImage(XtDisplay(tree), XtWindow(tree), x, y, 1, 1, AllPlanes, ZPixmap);
    Pixel p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
  }
  // Takes the cell borders away for rows of all types, so that a probed pixel near a cell's edge
  // shows the background or the contents and not a border line.
  void noBorders() {
    XtVaSetValues(tree, XmNrowType, XmALL_TYPES, XmNcellLeftBorderType, XmBORDER_NONE, XmNcellRightBorderType,
                  XmBORDER_NONE, XmNcellTopBorderType, XmBORDER_NONE, XmNcellBottomBorderType, XmBORDER_NONE,
                  nullptr);
  }

  // Owns the window that the grid is created in. TearDown resets it, so the grid goes before the
  // other members of the fixture do.
  std::unique_ptr<pvtest::TestWindow> window;
  Widget tree = nullptr;
  // Its address is the client data of the callbacks, so it has to outlive the grid. Tests clear it
  // before the step whose calls they check.
  std::vector<Call> calls;
  // The time of the last event sent, in milliseconds. It moves on with each event; the
  // double-click test sets it back to bring two presses together.
  Time clock = 100000;
  Pixel black = 0, white = 0;
};

TEST_F(VwTreeGridGui, RowsAreInsertedAtAClampedPositionAndDeletedByRange) {
  add({{0, false, false, "b"}, {0, false, false, "c"}}, 0);
  // A negative position counts as 0, giving a b c. The next insertion at 1000 counts as the end,
  // giving a b c e, and position 3 then puts d before e.
  add({{0, false, false, "a"}}, -5);
  add({{0, false, false, "e"}}, 1000);
  add({{0, false, false, "d"}}, 3);
  EXPECT_EQ("a b c d e", texts());
  EXPECT_EQ(5, rows());
  // The arguments are the first row and a count: b and c go.
  XmLGridDeleteRows(tree, XmCONTENT, 1, 2);
  EXPECT_EQ("a d e", texts());
  XmLGridDeleteRows(tree, XmCONTENT, 2, 10);  // clamped to the rows there
  EXPECT_EQ("a d", texts());
  XmLGridDeleteRows(tree, XmHEADING, 0, 1);  // only content rows go
  // A range that starts past the last row deletes nothing, unlike the one above that only ends
  // past it.
  XmLGridDeleteRows(tree, XmCONTENT, 5, 1);
  EXPECT_EQ("a d", texts());
  XmLGridDeleteAllRows(tree, XmCONTENT);
  EXPECT_EQ(0, rows());
  EXPECT_EQ(nullptr, XmLGridGetRow(tree, XmCONTENT, 0));
}

TEST_F(VwTreeGridGui, RowsBelowACollapsedRowAreKeptButNotShown) {
  // cam2 is expanded but lies under the collapsed set1. Its child "model" must be hidden all the
  // same, so the state of the direct parent is not enough to decide whether a row shows.
  add({{0, true, false, "set1"},
       {1, false, false, "cam1"},
       {1, true, true, "cam2"},
       {2, false, false, "model"},
       {0, true, true, "set2"},
       {1, false, false, "cam3"}},
      0);
  // The row count and the row numbers include hidden rows; set2 stays row 4 although it is the
  // second one shown.
  EXPECT_EQ(6, rows());
  EXPECT_TRUE(XmLGridRowIsVisible(tree, 0));
  for (int hidden : {1, 2, 3}) {
    EXPECT_FALSE(XmLGridRowIsVisible(tree, hidden)) << hidden;
    XRectangle r;
    // A hidden row has no place at all, even when the rectangle is asked for without clipping.
    EXPECT_EQ(-1, XmLGridRowColumnToXY(tree, XmCONTENT, hidden, XmCONTENT, 0, False, &r));
  }
  EXPECT_EQ(cell(0).y + cell(0).height, cell(4).y);  // set2 right below set1
  EXPECT_EQ(cell(4).y + cell(4).height, cell(5).y);

  // Expanding by program shows the children; the expanded grandparent of
  // "model" (cam2) shows it too.
  XtVaSetValues(tree, XmNrow, 0, XmNcolumn, 0, XmNrowIsExpanded, True, nullptr);
  for (int row = 0; row < 6; ++row) EXPECT_TRUE(XmLGridRowIsVisible(tree, row)) << row;
  EXPECT_EQ(cell(2).y + cell(2).height, cell(3).y);
  EXPECT_TRUE(calls.empty()) << "setting a resource calls no callback";

  // A row that does not expand hides nothing.
  XtVaSetValues(tree, XmNrow, 2, XmNrowExpands, False, XmNrowIsExpanded, False, nullptr);
  // cam2 is marked as not expanded here, yet "model" stays visible: a row hides its children only
  // if it can expand and is collapsed.
  EXPECT_TRUE(XmLGridRowIsVisible(tree, 3));
}

TEST_F(VwTreeGridGui, TheExpandControlExpandsAndCollapsesWithItsEvent) {
  add({{0, true, false, "set1"}, {1, false, false, "cam1"}, {0, false, false, "leaf"}}, 0);
  clickControl(0, 0, ControlMask);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(XmCR_EXPAND_ROW, calls[0].reason);
  // The number itself is checked besides the name, so a change of the constant's value is noticed.
  EXPECT_EQ(951, calls[0].reason);
  EXPECT_EQ(0, calls[0].row);
  EXPECT_EQ(ButtonPress, calls[0].eventType);
  // The callback gets the event of the press, so the Control key held during the click can be read
  // from it.
  EXPECT_TRUE(calls[0].state & ControlMask);
  Boolean expanded = False;
  XtVaGetValues(tree, XmNrow, 0, XmNrowIsExpanded, &expanded, nullptr);
  EXPECT_TRUE(expanded);
  EXPECT_TRUE(XmLGridRowIsVisible(tree, 1));
  EXPECT_EQ(0, XmLGridGetSelectedRowCount(tree)) << "the control does not select";

  clickControl(0, 0);
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(XmCR_COLLAPSE_ROW, calls[1].reason);
  EXPECT_EQ(950, calls[1].reason);
  EXPECT_FALSE(XmLGridRowIsVisible(tree, 1));

  // A leaf's control place is an ordinary part of the row.
  calls.clear();
  XRectangle leaf = cell(2);
  // The same spot where a level 0 control would be. A press without a release is enough, since
  // selection happens on the press.
  button(leaf.x + 2 + 7, leaf.y + leaf.height / 2);
  EXPECT_EQ((std::vector<int>{XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}), reasons(calls));
}

// One policy, the clicks made under it and what must hold afterwards. The reasons cover the last
// click alone, because the calls are cleared before each one.
struct PolicyCase {
  const char* name;
  unsigned char policy;
  std::vector<std::pair<int, unsigned int>> clicks;  // row, modifier state
  std::vector<int> selected;
  std::vector<int> lastCallReasons;  // of the last click
};

// All cases run on the same four rows. An expected sequence lists the rows deselected, then those
// selected, then one "selection changed". In the shift case row 1 is already selected, so
// extending to row 3 reports two selections, for rows 2 and 3.
TEST_F(VwTreeGridGui, ClicksSelectAsThePolicySays) {
  const std::vector<PolicyCase> cases = {
      {"browse replaces",
       XmSELECT_BROWSE_ROW,
       {{0, 0}, {2, 0}},
       {2},
       {XmCR_DESELECT_ROW, XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}},
      {"browse on the selected row", XmSELECT_BROWSE_ROW, {{1, 0}, {1, 0}}, {1}, {}},
      {"single replaces",
       XmSELECT_SINGLE_ROW,
       {{0, 0}, {3, 0}},
       {3},
       {XmCR_DESELECT_ROW, XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}},
      {"single control-click clears",
       XmSELECT_SINGLE_ROW,
       {{3, 0}, {3, ControlMask}},
       {},
       {XmCR_DESELECT_ROW, XmCR_ROW_SELECTION_CHANGED}},
      {"multiple control adds",
       XmSELECT_MULTIPLE_ROW,
       {{0, 0}, {2, ControlMask}},
       {0, 2},
       {XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}},
      {"multiple control toggles off",
       XmSELECT_MULTIPLE_ROW,
       {{0, 0}, {2, ControlMask}, {0, ControlMask}},
       {2},
       {XmCR_DESELECT_ROW, XmCR_ROW_SELECTION_CHANGED}},
      {"multiple shift extends from the anchor",
       XmSELECT_MULTIPLE_ROW,
       {{1, 0}, {3, ShiftMask}},
       {1, 2, 3},
       {XmCR_SELECT_ROW, XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}},
      {"multiple plain click keeps one",
       XmSELECT_MULTIPLE_ROW,
       {{1, 0}, {3, ShiftMask}, {0, 0}},
       {0},
       {XmCR_DESELECT_ROW, XmCR_DESELECT_ROW, XmCR_DESELECT_ROW, XmCR_SELECT_ROW,
        XmCR_ROW_SELECTION_CHANGED}},
      {"none", XmSELECT_NONE, {{1, 0}}, {}, {}},
  };
  add({{0, false, false, "a"}, {0, false, false, "b"}, {0, false, false, "c"}, {0, false, false, "d"}}, 0);
  for (const PolicyCase& c : cases) {
    // Empties the selection left by the case before, without callbacks, so that each case starts
    // from nothing selected.
    XmLGridDeselectAllRows(tree, False);
    XtVaSetValues(tree, XmNselectionPolicy, c.policy, nullptr);
    for (const auto& [row, state] : c.clicks) {
      calls.clear();
      // Two clicks on one row are a second apart by the event clock. Closer together they would
      // count as a double click and add an activate call.
      click(row, state);
    }
    EXPECT_EQ(c.selected, selected()) << c.name;
    EXPECT_EQ(c.lastCallReasons, reasons(calls)) << c.name;
    // The calls must come from the press; none may carry the release that click() sends after it.
    for (const Call& call : calls) EXPECT_EQ(ButtonPress, call.eventType) << c.name;
  }
}

TEST_F(VwTreeGridGui, ABrowseSelectionFollowsTheDraggingPointer) {
  add({{0, false, false, "a"}, {0, false, false, "b"}, {0, false, false, "c"}}, 0);
  XRectangle r0 = cell(0), r2 = cell(2);
  // Pressed and not released, so that the motion events that follow belong to a drag.
  button(r0.x + 40, r0.y + 2);
  // Sends a motion event with Button1 held, at a fixed x, so only the height decides which row the
  // pointer is on.
  auto motion = [&](int y) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = XtDisplay(tree);
    e.xmotion.window = XtWindow(tree);
    e.xmotion.root = RootWindowOfScreen(XtScreen(tree));
    e.xmotion.x = r0.x + 40;
    e.xmotion.y = y;
    e.xmotion.state = Button1Mask;
    e.xmotion.same_screen = True;
    e.xmotion.time = clock += 10;
    XSendEvent(XtDisplay(tree), XtWindow(tree), True, Button1MotionMask, &e);
    pvtest::drain();
  };
  calls.clear();
  // Jumps from row 0 to row 2 in one event. Row 1 was not touched and must not be reported: one
  // row is deselected and one selected.
  motion(r2.y + 2);
  EXPECT_EQ((std::vector<int>{2}), selected());
  EXPECT_EQ((std::vector<int>{XmCR_DESELECT_ROW, XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}),
            reasons(calls));
  calls.clear();
  motion(r2.y + 4);    // the same row: nothing
  motion(r2.y + 200);  // below the rows: stays on the last
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ((std::vector<int>{2}), selected());
}

TEST_F(VwTreeGridGui, SelectionByProgramNotifiesOnlyWhenAsked) {
  add({{0, false, false, "a"}, {0, false, false, "b"}, {0, false, false, "c"}}, 0);
  XmLGridSelectRow(tree, 1, False);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ((std::vector<int>{1}), selected());
  XmLGridSelectRow(tree, 2, True);  // browse: replaces
  EXPECT_EQ((std::vector<int>{XmCR_DESELECT_ROW, XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}),
            reasons(calls));
  // A change made by program has no event behind it, which record() stores as type 0.
  EXPECT_EQ(0, calls[0].eventType);
  EXPECT_EQ(2, calls[2].row);
  calls.clear();
  XmLGridSelectRow(tree, 2, True);  // no change, no call
  XmLGridSelectRow(tree, 7, True);  // no such row
  EXPECT_TRUE(calls.empty());

  XtVaSetValues(tree, XmNselectionPolicy, XmSELECT_MULTIPLE_ROW, nullptr);
  XmLGridSelectRow(tree, 0, False);
  // Changing the policy kept row 2 selected, and under the multiple policy selecting row 0 adds to
  // it instead of replacing it.
  EXPECT_EQ((std::vector<int>{0, 2}), selected());
  EXPECT_TRUE(XmLGridRowIsSelected(tree, 0));
  EXPECT_FALSE(XmLGridRowIsSelected(tree, 1));
  int two[3];
  // Two rows are selected but three are asked for. The count must match exactly; a larger array is
  // not filled in part.
  EXPECT_EQ(-1, XmLGridGetSelectedRows(tree, two, 3)) << "a count that is not the selected-row count";
  XmLGridDeselectRow(tree, 0, True);
  EXPECT_EQ((std::vector<int>{XmCR_DESELECT_ROW, XmCR_ROW_SELECTION_CHANGED}), reasons(calls));
  calls.clear();
  XmLGridSelectAllRows(tree, False);
  // Each of the three rows is reported as deselected, followed by a single "selection changed" for
  // the whole operation.
  XmLGridDeselectAllRows(tree, True);
  EXPECT_EQ(
      (std::vector<int>{XmCR_DESELECT_ROW, XmCR_DESELECT_ROW, XmCR_DESELECT_ROW, XmCR_ROW_SELECTION_CHANGED}),
      reasons(calls));
  EXPECT_EQ(0, XmLGridGetSelectedRowCount(tree));

  // Deleting a selected row takes it out of the selection, silently.
  XmLGridSelectRow(tree, 1, False);
  XmLGridSelectRow(tree, 2, False);
  calls.clear();
  XmLGridDeleteRows(tree, XmCONTENT, 1, 1);
  // Rows 1 and 2 were selected. With row 1 deleted, the former row 2 is now row 1 and still
  // selected.
  EXPECT_EQ((std::vector<int>{1}), selected());
  EXPECT_TRUE(calls.empty());

  // Selected rows move with the rows inserted and deleted before them.
  add({{0, false, false, "x"}, {0, false, false, "y"}}, 0);  // x y a c, c selected
  EXPECT_EQ((std::vector<int>{3}), selected());
  XmLGridSelectRow(tree, 1, False);
  XmLGridDeleteRows(tree, XmCONTENT, 0, 2);  // a c
  // Rows 1 (y) and 3 (c) were selected. Deleting rows 0 and 1 takes y out of the selection and
  // moves c from 3 to 1.
  EXPECT_EQ((std::vector<int>{1}), selected());
  XtVaSetValues(tree, XmNselectionPolicy, XmSELECT_BROWSE_ROW, nullptr);
  add({{0, false, false, "z"}}, 2);  // a c z
  XmLGridSelectRow(tree, 0, False);
  // Row 1 was still selected from the time of the multiple policy and has since kept its place.
  // Selecting under browse must clear it too, so that one row is left.
  EXPECT_EQ((std::vector<int>{0}), selected());
  XmLGridSelectRow(tree, 2, False);
  EXPECT_EQ((std::vector<int>{2}), selected());
}

TEST_F(VwTreeGridGui, CellValuesAreSetByRowAndColumnAndReadThroughPointers) {
  add({{0, true, false, "set"}, {1, false, false, "cam"}}, 0);
  Pixmap pix = XCreatePixmap(XtDisplay(tree), XtWindow(tree), 8, 8, DefaultDepthOfScreen(XtScreen(tree)));
  Pixel red = namedPixel("red");
  XmString s = VwCreateXmString("Camera 1");
  // Row and column numbers in the argument list choose the cell that the resources after them
  // apply to. One call sets cell values and row values together.
  XtVaSetValues(tree, XmNrow, 1, XmNcolumn, 0, XmNcellString, s, XmNcellPixmap, pix, XmNrowExpands, True,
                XmNrowIsExpanded, True, XmNcellBackground, red, nullptr);
  VwFreeXmString(s);
  XmString got = nullptr;
  Pixmap gotPix = 0;
  Boolean expands = False, expanded = False;
  Pixel bg = 0;
  int level = -1;
  // The same cell, now chosen by pointers. The level was not part of the call above and must still
  // be the 1 given when the row was added.
  XtVaGetValues(tree, XmNrowPtr, XmLGridGetRow(tree, XmCONTENT, 1), XmNcolumnPtr,
                XmLGridGetColumn(tree, XmCONTENT, 0), XmNcellString, &got, XmNcellPixmap, &gotPix,
                XmNrowExpands, &expands, XmNrowIsExpanded, &expanded, XmNcellBackground, &bg, XmNrowLevel,
                &level, nullptr);
  EXPECT_STREQ("Camera 1", VwXmStringText(got));
  XmStringFree(got);
  EXPECT_EQ(pix, gotPix);
  EXPECT_TRUE(expands);
  EXPECT_TRUE(expanded);
  EXPECT_EQ(red, bg);
  EXPECT_EQ(1, level);

  // Row 0 kept its own values; an unset background reads as the grid's.
  XtVaGetValues(tree, XmNrow, 0, XmNcolumn, 0, XmNcellPixmap, &gotPix, XmNcellBackground, &bg, nullptr);
  EXPECT_EQ(static_cast<Pixmap>(XmUNSPECIFIED_PIXMAP), gotPix);
  EXPECT_EQ(white, bg);
  // The grid has a single column here, so there is no column 1.
  EXPECT_EQ(nullptr, XmLGridGetColumn(tree, XmCONTENT, 1));
  // Rows and columns that do not exist change nothing.
  s = VwCreateXmString("x");
  XtVaSetValues(tree, XmNrow, 9, XmNcolumn, 0, XmNcellString, s, nullptr);
  XtVaSetValues(tree, XmNrow, 0, XmNcolumn, 4, XmNcellString, s, nullptr);
  VwFreeXmString(s);
  EXPECT_EQ("set Camera 1", texts());
  // Texts come back as they were given, line breaks and all.
  s = VwCreateXmString("two\nlines");
  // No column is named here, and the text must still land in column 0.
  XtVaSetValues(tree, XmNrow, 0, XmNcellString, s, nullptr);
  VwFreeXmString(s);
  EXPECT_EQ("two\nlines", text(0));
  XFreePixmap(XtDisplay(tree), pix);
}

TEST_F(VwTreeGridGui, FocusFollowsCallsClicksAndDeletions) {
  add({{0, false, false, "a"}, {0, false, false, "b"}, {0, false, false, "c"}}, 0);
  // Starts at 0, so the -1 below must have been written by the grid: no row has the focus at
  // first.
  int row = 0, column = 0;
  XmLGridGetFocus(tree, &row, &column, nullptr);
  EXPECT_EQ(-1, row);
  EXPECT_EQ(0, XmLGridSetFocus(tree, 2, 0));
  // Rows 0 to 2 and column 0 exist. A cell outside them is refused and the focus stays at row 2,
  // as read back below.
  EXPECT_EQ(-1, XmLGridSetFocus(tree, 3, 0));
  EXPECT_EQ(-1, XmLGridSetFocus(tree, 1, 1));
  XmLGridGetFocus(tree, &row, &column, nullptr);
  EXPECT_EQ(2, row);
  EXPECT_EQ(0, column);
  add({{0, false, false, "new"}}, 0);
  XmLGridGetFocus(tree, &row, nullptr, nullptr);
  EXPECT_EQ(3, row) << "the focus stays on its row";
  XmLGridDeleteRows(tree, XmCONTENT, 3, 1);
  XmLGridGetFocus(tree, &row, nullptr, nullptr);
  // The focus row was the last of four. Once it is deleted the focus goes to the row that is now
  // last, number 2.
  EXPECT_EQ(2, row);
  click(1);
  XmLGridGetFocus(tree, &row, nullptr, nullptr);
  EXPECT_EQ(1, row);

  // The grid takes the keyboard focus by traversal.
  XSetInputFocus(XtDisplay(tree), XtWindow(window->shell), RevertToParent, CurrentTime);
  // The shell's focus change has to be handled before the traversal below can give the keyboard
  // focus to a widget inside it.
  pvtest::drain();
  EXPECT_TRUE(XmProcessTraversal(tree, XmTRAVERSE_CURRENT));
  pvtest::drain();
  Boolean in = False;
  XmLGridGetFocus(tree, nullptr, nullptr, &in);
  EXPECT_EQ(tree, XmGetFocusWidget(tree));
  EXPECT_TRUE(in);
}

TEST_F(VwTreeGridGui, ADoubleClickActivatesARow) {
  add({{0, false, false, "a"}, {0, false, false, "b"}}, 0);
  XRectangle r = cell(1);
  int x = r.x + 40, y = r.y + r.height / 2;
  button(x, y);
  button(x, y, 0, false);
  // The release was at 101010. Going back 990 gives 100020, and the next press adds 1000, which
  // makes 101020.
  clock -= 990;  // the second press 10 ms after the first release
  calls.clear();
  button(x, y);
  EXPECT_EQ((std::vector<int>{XmCR_ACTIVATE}), reasons(calls));
  EXPECT_EQ(1, calls[0].row);
  calls.clear();
  button(x, y, 0, false);
  button(x, y);  // a second later: a plain click
  // The row is already selected under browse, so a plain click on it changes nothing. An empty
  // list shows that the press was not taken for another activation.
  EXPECT_TRUE(calls.empty());
}

TEST_F(VwTreeGridGui, PointsAndCellsConvertBothWays) {
  std::vector<RowSpec> many;
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < 40; ++i) names.push_back("row" + std::to_string(i));
  // The specs point into the strings of "names", so all names are made in a loop of their own
  // first; adding more later could move the strings and leave the pointers stale.
  for (int i = 0; i < 40; ++i) many.push_back({0, false, false, names[i].c_str()});
  add(many, 0);
  XRectangle r = cell(3);
  unsigned char rowType = 0, columnType = 0;
  int row = -1, column = -1;
  ASSERT_EQ(0, XmLGridXYToRowColumn(tree, r.x + 5, r.y + r.height - 1, &rowType, &row, &columnType, &column));
  EXPECT_EQ(XmCONTENT, rowType);
  EXPECT_EQ(3, row);
  EXPECT_EQ(0, column);
  // The shadow is 2 pixels thick, so the window's corner belongs to no cell.
  EXPECT_EQ(-1, XmLGridXYToRowColumn(tree, 0, 0, &rowType, &row, &columnType, &column)) << "on the shadow";
  XRectangle last = cell(39);
  EXPECT_GT(last.y, 260) << "unclipped, a row out of view lies outside the window";
  EXPECT_EQ(-1, XmLGridRowColumnToXY(tree, XmCONTENT, 39, XmCONTENT, 0, True, &last));
  EXPECT_FALSE(XmLGridRowIsVisible(tree, 39));
  Widget vsb = nullptr;
  XtVaGetValues(tree, XmNverticalScrollBar, &vsb, nullptr);
  ASSERT_TRUE(vsb);
  EXPECT_TRUE(XtIsManaged(vsb));

  // Scrolling: "scrollRow" is clamped so that the view stays full.
  XtVaSetValues(tree, XmNscrollRow, 20, nullptr);
  int top = -1, visible = 0;
  XtVaGetValues(tree, XmNscrollRow, &top, XmNvisibleRows, &visible, nullptr);
  EXPECT_EQ(20, top);
  // The number of rows that fit depends on the font, so it is only bounded. It has to stay under
  // 20 so that scrolling to row 20 leaves a full view below it.
  EXPECT_GT(visible, 5);
  EXPECT_LT(visible, 20);
  EXPECT_TRUE(XmLGridRowIsVisible(tree, 20));
  EXPECT_FALSE(XmLGridRowIsVisible(tree, 19));
  EXPECT_EQ(0, XmLGridXYToRowColumn(tree, r.x + 5, cell(20).y + 1, &rowType, &row, &columnType, &column));
  EXPECT_EQ(20, row);
  XtVaSetValues(tree, XmNscrollRow, 1000, nullptr);
  XtVaGetValues(tree, XmNscrollRow, &top, nullptr);
  // With 40 rows the last full view starts at 40 less the visible ones; with 10 visible, for
  // example, that would be row 30.
  EXPECT_EQ(40 - visible, top);
  EXPECT_TRUE(XmLGridRowIsVisible(tree, 39));
  // Below the last row there is no cell.
  XmLGridDeleteRows(tree, XmCONTENT, 2, 38);
  XtVaGetValues(tree, XmNscrollRow, &top, nullptr);
  // Deleting 38 rows leaves two, which fit in the window, so the view has to return to the top by
  // itself and the scroll bar goes.
  EXPECT_EQ(0, top);
  EXPECT_EQ(-1, XmLGridXYToRowColumn(tree, r.x + 5, cell(1).y + cell(1).height + 2, &rowType, &row,
                                     &columnType, &column));
  EXPECT_FALSE(XtIsManaged(vsb));
}

TEST_F(VwTreeGridGui, AWideRowScrollsSideways) {
  Widget hsb = nullptr;
  XtVaGetValues(tree, XmNhorizontalScrollBar, &hsb, nullptr);
  ASSERT_TRUE(hsb);
  add({{0, false, false, "short"}}, 0);
  // Brings the layout up to date at once, so that the scroll bar's state can be checked without
  // waiting for events.
  XmLGridRedrawNow(tree);
  EXPECT_FALSE(XtIsManaged(hsb));
  // Wider than the 320 pixel window in any usual font: at only 3 pixels a letter it is already
  // 360, and the indentation of level 3 comes on top.
  std::string wide(120, 'W');
  add({{3, false, false, wide.c_str()}}, 1);
  XmLGridRedrawNow(tree);
  ASSERT_TRUE(XtIsManaged(hsb));
  const int x0 = cell(0).x;
  int maximum = 0, slider = 0;
  XtVaGetValues(hsb, XmNmaximum, &maximum, XmNsliderSize, &slider, nullptr);
  EXPECT_EQ(cell(1).width, maximum);
  // The last argument asks for the scroll bar's callbacks. Without it the slider would move but
  // the grid would not be told to scroll.
  XmScrollBarSetValues(hsb, 40, slider, 10, slider, True);
  EXPECT_EQ(x0 - 40, cell(0).x);
  XmLGridDeleteRows(tree, XmCONTENT, 1, 1);
  XmLGridRedrawNow(tree);
  EXPECT_FALSE(XtIsManaged(hsb));
  EXPECT_EQ(x0, cell(0).x) << "nothing left to scroll";
}

TEST_F(VwTreeGridGui, HeadingsSitAboveTheRows) {
  // The headings are given as one string with a bar between columns. The tree rows added below
  // fill column 0, so the text for column 1 is set separately.
  XtVaSetValues(tree, XmNcolumns, 2, XmNsimpleHeadings, "Name|Kind", XmNheadingRows, 1, nullptr);
  add({{0, false, false, "a"}}, 0);
  XmString s = VwCreateXmString("camera");
  XtVaSetValues(tree, XmNrow, 0, XmNcolumn, 1, XmNcellString, s, nullptr);
  VwFreeXmString(s);
  XRectangle head{}, first = cell(0), second{};
  ASSERT_EQ(0, XmLGridRowColumnToXY(tree, XmHEADING, 0, XmCONTENT, 0, False, &head));
  EXPECT_EQ(head.y + head.height, first.y);
  ASSERT_EQ(0, XmLGridRowColumnToXY(tree, XmCONTENT, 0, XmCONTENT, 1, False, &second));
  EXPECT_EQ(first.x + first.width, second.x);
  unsigned char rowType = 9;
  int row = -1, column = -1;
  // A point in the second column but at the height of the heading. The column type is not wanted,
  // and a null pointer is passed for it.
  ASSERT_EQ(0, XmLGridXYToRowColumn(tree, second.x + 3, head.y + 2, &rowType, &row, nullptr, &column));
  EXPECT_EQ(XmHEADING, rowType);
  EXPECT_EQ(1, column);
}

TEST_F(VwTreeGridGui, VisibleRowsSetTheHeightAlsoWithTallIcons) {
  // A second grid whose height is its own: attached at the top only.
  VwArgList a;
  // Without a bottom attachment the form does not stretch the grid, so its height comes from the
  // four visible rows asked for.
  a.attachForm("LRT");
  a.add(XmNvisibleRows, 4);
  Widget own = XmLCreateTree(window->form, const_cast<char*>("own"), a.args(), a.count());
  XtManageChild(own);
  // The fixture's grid fills the same form and would share the space with the second one.
  XtUnmanageChild(tree);
  pvtest::pumpUntil([own]() { return pvtest::isViewable(own); });
  Pixmap tall = XCreatePixmap(XtDisplay(own), XtWindow(own), 4, 24, DefaultDepthOfScreen(XtScreen(own)));
  // First rows without an icon, then rows with one of 24 pixels. The grid must work out its height
  // again when taller rows replace the lower ones.
  for (Pixmap icon : {static_cast<Pixmap>(XmUNSPECIFIED_PIXMAP), tall}) {
    XmLGridDeleteAllRows(own, XmCONTENT);
    std::vector<XmLTreeRowDefinition> defs(10, {0, False, False, icon, XmUNSPECIFIED_PIXMAP, nullptr});
    XmLTreeAddRows(own, defs.data(), 10, 0);
    // Lets the new height take effect before the geometry is read.
    pvtest::drain();
    int visible = 0;
    XtVaGetValues(own, XmNvisibleRows, &visible, nullptr);
    EXPECT_EQ(4, visible);
    EXPECT_TRUE(XmLGridRowIsVisible(own, 3)) << icon;
    EXPECT_FALSE(XmLGridRowIsVisible(own, 4)) << icon;
    XRectangle r{};
    XmLGridRowColumnToXY(own, XmCONTENT, 3, XmCONTENT, 0, False, &r);
    Dimension height = 0, shadow = 0;
    XtVaGetValues(own, XmNheight, &height, XmNshadowThickness, &shadow, nullptr);
    // The position of row 3 already includes the shadow at the top, so adding the row's height and
    // the lower shadow must give the full height, with no part of a fifth row.
    EXPECT_EQ(height, r.y + r.height + shadow) << "four whole rows and the shadow";
  }
  XFreePixmap(XtDisplay(own), tall);
}

TEST_F(VwTreeGridGui, KeysMoveTheFocusAndActivate) {
  add({{0, false, false, "a"}, {0, false, false, "b"}, {0, false, false, "c"}}, 0);
  // The shell needs the keyboard focus before traversal can direct keys to the grid.
  pvtest::focus(window->shell);
  ASSERT_TRUE(XmProcessTraversal(tree, XmTRAVERSE_CURRENT));
  pvtest::drain();
  auto key = [&](KeySym sym) {
    pvtest::tapKey(sym);
    pvtest::drain();
  };
  // The very first key has nothing to move from, so it picks row 0 instead of going on to row 1.
  key(XK_Down);  // no focus row yet: the first row
  EXPECT_EQ((std::vector<int>{0}), selected());
  calls.clear();
  key(XK_Down);
  EXPECT_EQ((std::vector<int>{1}), selected()) << "browse: the selection follows the focus";
  EXPECT_EQ((std::vector<int>{XmCR_DESELECT_ROW, XmCR_SELECT_ROW, XmCR_ROW_SELECTION_CHANGED}),
            reasons(calls));
  calls.clear();
  key(XK_Up);
  key(XK_Up);  // stays on the first row
  EXPECT_EQ((std::vector<int>{0}), selected());
  calls.clear();
  key(XK_Return);
  EXPECT_EQ((std::vector<int>{XmCR_ACTIVATE}), reasons(calls));
  EXPECT_EQ(0, calls[0].row);
  // Activation by Return hands the key event to the callback, where a double click hands over the
  // button press.
  EXPECT_EQ(KeyPress, calls[0].eventType);
}

// ---- What is drawn ------------------------------------------------------------

TEST_F(VwTreeGridGui, IndentationFollowsTheLevel) {
  noBorders();
  Display* d = XtDisplay(tree);
  Pixel red = namedPixel("red");
  // A plain red square as the icon gives each row a mark whose left edge can be found by reading
  // pixels. The rows have no text.
  Pixmap pix = XCreatePixmap(d, XtWindow(tree), 6, 6, DefaultDepthOfScreen(XtScreen(tree)));
  GC gc = XCreateGC(d, pix, 0, nullptr);
  XSetForeground(d, gc, red);
  XFillRectangle(d, pix, gc, 0, 0, 6, 6);
  XFreeGC(d, gc);
  std::vector<XmLTreeRowDefinition> defs(3);
  int levels[] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) defs[i] = {levels[i], False, False, pix, XmUNSPECIFIED_PIXMAP, nullptr};
  XmLTreeAddRows(tree, defs.data(), 3, 0);
  std::vector<int> firstRed;
  for (int row = 0; row < 3; ++row) {
    XRectangle r = cell(row);
    // Walks right along the middle of the row until the first red pixel. The walk stops at 120, so
    // a row without its icon gives 120, which the first check below rejects.
    int y = r.y + r.height / 2, x = r.x;
    while (x < r.x + 120 && pixel(x, y) != red) ++x;
    firstRed.push_back(x - r.x);
  }
  EXPECT_LT(firstRed[0], 120);
  // Differences are compared so that margins and the space for the control cancel out. One level
  // makes 16 pixels, and level 3 makes 3 * 16 = 48.
  EXPECT_EQ(16, firstRed[1] - firstRed[0]);
  EXPECT_EQ(48, firstRed[2] - firstRed[0]);
  XFreePixmap(d, pix);
}

TEST_F(VwTreeGridGui, ExpandControlsShowPlusMinusOrNothing) {
  noBorders();
  add({{0, true, false, "collapsed"},
       {1, false, false, "child"},
       {0, true, true, "expanded"},
       {0, false, false, "leaf"}},
      0);
  // Box 9 x 9 centred in the 14 pixels after the indentation: its middle
  // column is at 2 + 7 - 1 + ... = x + 2 + 2 + 4.
  auto at = [&](int row, int dx, int dy) {
    XRectangle r = cell(row);
    // The box's upper left corner: (14 - 9) / 2 is 2 in whole numbers, so it starts 4 pixels from
    // the cell's left edge. Offsets run from 0 to 8, with the middle at 4.
    int bx = r.x + 2 + (14 - 9) / 2, by = r.y + (r.height - 9) / 2;
    return pixel(bx + dx, by + dy);
  };
  // Collapsed: frame, horizontal and vertical bar.
  EXPECT_EQ(black, at(0, 0, 0));
  // Offset (2, 4) is on the horizontal bar and (4, 2) on the vertical one, while (1, 1) lies
  // inside the frame but on neither.
  EXPECT_EQ(black, at(0, 2, 4));
  EXPECT_EQ(black, at(0, 4, 2));
  EXPECT_EQ(white, at(0, 1, 1));
  // Expanded (the second shown row): the minus only.
  EXPECT_EQ(black, at(2, 0, 0));
  EXPECT_EQ(black, at(2, 2, 4));
  // The spot where the plus has its vertical bar is background in a minus.
  EXPECT_EQ(white, at(2, 4, 2));
  // A leaf has none.
  for (int dx : {0, 4, 8}) EXPECT_EQ(white, at(3, dx, 4)) << dx;
  XmLGridSelectRow(tree, 3, False);
  XmLGridRedrawNow(tree);
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(tree), XtWindow(window->shell), "tree_grid"));
}

TEST_F(VwTreeGridGui, SelectedRowsAndCellBackgroundsArePainted) {
  noBorders();
  add({{0, false, false, "a"}, {0, false, false, "b"}, {0, false, false, "c"}}, 0);
  Pixel gray = namedPixel("dark gray");
  // One cell gets its own background, to show below that selection paints over it and that it
  // comes back afterwards.
  XtVaSetValues(tree, XmNrow, 2, XmNcolumn, 0, XmNcellBackground, gray, nullptr);
  auto right = [&](int row) {
    XRectangle r = cell(row);
    // Close to the right end, well clear of the one-letter text, so the pixel shows the row's
    // background.
    return pixel(r.x + r.width - 4, r.y + r.height / 2);
  };
  EXPECT_EQ(white, right(0));
  EXPECT_EQ(gray, right(2));
  XmLGridSelectRow(tree, 0, False);
  EXPECT_EQ(black, right(0)) << "selected rows are drawn in reverse";
  XmLGridSelectRow(tree, 2, False);
  EXPECT_EQ(white, right(0));
  // The selected row is drawn in the reverse colour even though the cell has a background of its
  // own.
  EXPECT_EQ(black, right(2));
  XmLGridDeselectAllRows(tree, False);
  EXPECT_EQ(gray, right(2));
  // Below the last row: the grid's background.
  XRectangle r = cell(2);
  EXPECT_EQ(white, pixel(r.x + 20, r.y + r.height + 5));

  // A selection change draws its own rows at once and nothing else, so a
  // mark drawn over another row (a drop indicator) stays. A round during
  // which the window got an exposure or a new size proves nothing and is
  // run again.
  Display* d = XtDisplay(tree);
  Pixel red = namedPixel("red");
  int events = 0;
  // Xt takes a plain function pointer, which a lambda without captures converts to. The counter is
  // therefore passed as client data.
  XtEventHandler count = [](Widget, XtPointer n, XEvent*, Boolean*) { ++*static_cast<int*>(n); };
  XtAddEventHandler(tree, ExposureMask | StructureNotifyMask, False, count, &events);
  // Reads the window without asking for a redraw, unlike pixel(). A forced redraw would wipe out
  // the red line and hide whether the selection was drawn on its own.
  auto raw = [&](int x, int y) {
    XSync(d, False);
    XImage* image = XGetImage(d, XtWindow(tree), x, y, 1, 1, AllPlanes, ZPixmap);
    Pixel p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
  };
  const XRectangle r0 = cell(0);
  bool conclusive = false;
  for (int round = 0; round < 20 && !conclusive; ++round) {
    pvtest::drain();
    XmLGridRedrawNow(tree);
    // Counting starts after waiting events are handled and the grid is redrawn, so that earlier
    // exposures do not spoil the round.
    events = 0;
    GC gc = XCreateGC(d, XtWindow(tree), 0, nullptr);
    XSetForeground(d, gc, red);
    // The mark is a red line across the whole of row 0, which the selection changes below do not
    // involve.
    XDrawLine(d, XtWindow(tree), gc, r0.x, r0.y + 3, r0.x + r0.width - 1, r0.y + 3);
    XFreeGC(d, gc);
    // Alternates between rows 1 and 2. Selecting the same row again would be no change and draw
    // nothing, and using row 0 would rightly paint over the mark.
    const int row = 1 + round % 2;
    XmLGridSelectRow(tree, row, True);
    XRectangle r = cell(row);
    EXPECT_EQ(black, raw(r.x + r.width - 4, r.y + r.height / 2)) << "drawn without waiting";
    int turns = 0;
    // Runs the event loop for some 20 turns, so that any drawing put off until later has its
    // chance to damage the mark before it is read.
    pvtest::pumpUntil([&]() { return ++turns > 20; });
    Pixel mark = raw(r0.x + r0.width - 4, r0.y + 3);
    if (events == 0) {
      conclusive = true;
      EXPECT_EQ(red, mark);
    }
  }
  EXPECT_TRUE(conclusive) << "every round had an exposure";
  // The counter is a local variable while the grid lives on until TearDown, so the handler has to
  // go before the test returns. Xt finds it by the same function and client data.
  XtRemoveEventHandler(tree, ExposureMask | StructureNotifyMask, False, count, &events);
}

TEST_F(VwTreeGridGui, AFrozenLayoutDrawsNothingUntilThawed) {
  noBorders();
  add({{0, false, false, "a"}}, 0);
  XRectangle r = cell(0);
  EXPECT_EQ(white, pixel(r.x + r.width - 4, r.y + 2));
  XtVaSetValues(tree, XmNlayoutFrozen, True, nullptr);
  XmLGridSelectRow(tree, 0, False);
  pvtest::drain();
  // pixel() asks for an immediate redraw, and even that must not show the new selection while the
  // layout is frozen.
  EXPECT_EQ(white, pixel(r.x + r.width - 4, r.y + 2));
  XtVaSetValues(tree, XmNlayoutFrozen, False, nullptr);
  // The selection made during the freeze was kept and is drawn once the grid is thawed, with no
  // second call to select.
  EXPECT_EQ(black, pixel(r.x + r.width - 4, r.y + 2));
}
