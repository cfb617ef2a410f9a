// The list control with its title bar, item buttons, move arrows, pattern
// selection, tool tips and the arrow pair.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwList.h"

#include <X11/extensions/XTest.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuiProbe.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"

namespace {

// Drives the list control by running its widgets' callbacks and then compares selection, item
// text, keys and the hooks that ran. A test adds its buttons first, then calls build(), which sets
// the options and creates the list, and then fill(), which gives the items keys counting from 1.
// The hooks append their names to the fixture's Log, so both the calls and their order can be
// checked. The bubble tests send crossing events in the same way, while the held arrow needs real
// button state and goes through XTest.
struct Log {
  std::vector<std::string> calls;
  // The hooks reach the Log through the data pointer that build() stores beside each one; the cast
  // holds only while that pointer is a Log.
  static void deselect(VwList*, void* d) { static_cast<Log*>(d)->calls.push_back("deselect"); }
  static void extended(VwList*, void* d) { static_cast<Log*>(d)->calls.push_back("extended"); }
  static void browse(VwList*, void* d) { static_cast<Log*>(d)->calls.push_back("browse"); }
  static void single(VwList*, void* d) { static_cast<Log*>(d)->calls.push_back("single"); }
};

void fill(VwList& l, std::initializer_list<const char*> names) {
  VtDArray<VtStr> texts;
  VtDArray<void*> keys;
  uintptr_t k = 1;
  for (const char* n : names) {
    texts.append(VtStr(n));
    // The key is the item's first position, counted from 1, so a test can tell where an item came
    // from after a move.
    keys.append(reinterpret_cast<void*>(k++));
  }
  l.appendItems(texts, keys);
}

// Copied into a std::vector so that gtest can compare and print it. Positions count from 1.
std::vector<int> selection(VwList& l) {
  VtDArray<int> s = l.selectedPositions();
  return std::vector<int>(s.begin(), s.begin() + s.count());
}

// The leading "*" finds the widget at any depth below top. The result is null when there is none,
// which the tests use to assert on.
Widget named(Widget top, const char* name) { return XtNameToWidget(top, (std::string("*") + name).c_str()); }

}  // namespace

class VwListGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  // Runs before the window member is destroyed, so the timer cannot fire later for a form that is
  // gone.
  void TearDown() override { XtRemoveTimeOut(dog); }
  // Options and hooks are set before create(). Buttons have to be added by the test before this
  // call, as the widgets are made here.
  void build(VwList& l, int type) {
    l.selectionType = type;
    l.title.title = "Markers";
    l.title.showSelectionButtons = l.title.showUnselectButton = l.title.showPatternButton = true;
    l.deselectHook = Log::deselect;
    l.deselectData = &log;
    l.extendedHook = Log::extended;
    l.extendedData = &log;
    l.browseHook = Log::browse;
    l.browseData = &log;
    l.singleHook = Log::single;
    l.singleData = &log;
    VwArgList a;
    a.attachForm("LRTB");
    l.create(window.form, "markerList", a);
    l.manage();
  }
  pvtest::TestWindow window{400, 360};
  XtIntervalId dog = 0;
  // Belongs to the fixture, so it outlives the lists, which are locals of the test bodies and hold
  // its address.
  Log log;
};

TEST_F(VwListGui, UnselectButtonBySelectionType) {
  struct Case {
    // The deselect hook runs for each type and comes first. Type 1 then reports through browse and
    // type 3 through extended, while type 0 has no second call.
    int type;
    std::vector<std::string> calls;
  } cases[] = {{0, {"deselect"}}, {1, {"deselect", "browse"}}, {3, {"deselect", "extended"}}};
  for (const Case& c : cases) {
    VwList l;
    build(l, c.type);
    fill(l, {"a", "b"});
    Widget u = named(l.outerForm, "unselectBtn");
    ASSERT_NE(u, nullptr);
    XtCallCallbacks(u, XmNactivateCallback, nullptr);  // nothing selected: nothing
    EXPECT_TRUE(log.calls.empty()) << c.type;
    // Selecting with false runs no hook; otherwise the exact comparison below would find an extra
    // entry.
    l.keyedList()->selectPosition(1, false);
    XtCallCallbacks(u, XmNactivateCallback, nullptr);
    EXPECT_EQ(log.calls, c.calls) << c.type;
    EXPECT_FALSE(l.hasSelection());
    // The log is shared by the cases, so what is left in it would fail the next one's empty check.
    log.calls.clear();
  }
}

TEST_F(VwListGui, ButtonRowsAndMoveArrows) {
  VwList l;
  l.addButton("Add", nullptr, nullptr, 0, false);
  // Starts a second row: button1 and the move arrows both hang below button0.
  l.addButtonBreak();
  l.addButton("Remove", nullptr, nullptr, 1, false);
  l.addMoveButtons("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  build(l, 1);
  // Buttons are named by the order they were added; the break takes no number.
  Widget b0 = named(l.outerForm, "button0"), b1 = named(l.outerForm, "button1"),
         move = named(l.outerForm, "moveButton");
  ASSERT_NE(b0, nullptr);
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(move, nullptr);
  Widget top = nullptr;
  XtVaGetValues(b1, XmNtopWidget, &top, nullptr);
  EXPECT_EQ(top, b0);
  XtVaGetValues(move, XmNtopWidget, &top, nullptr);
  EXPECT_EQ(top, b0);
  // The x positions mean something only after the form has laid out its children.
  pvtest::drain();
  Position x1 = 0, xm = 0;
  XtVaGetValues(b1, XmNx, &x1, nullptr);
  XtVaGetValues(move, XmNx, &xm, nullptr);
  // Both share a top widget, so being further right puts the arrows in the same row, after
  // button1.
  EXPECT_GT(xm, x1);
  EXPECT_FALSE(XtIsSensitive(b1));
  fill(l, {"a", "b"});
  // Remove was added with 1 where Add has 0: it stays insensitive until an item is selected.
  l.keyedList()->selectPosition(1, true);
  EXPECT_TRUE(XtIsSensitive(b1));
}

TEST_F(VwListGui, DoubleClickRunsSensitiveDefaultButtons) {
  // Static, because lambdas without captures can still reach them. They keep their values between
  // runs in one process, hence the reset below.
  static bool enabled;
  static int selects;
  enabled = false;
  selects = 0;
  VwList l;
  l.addButton(
      "Select Body", [](VwList*, void*, VwListButton*) { ++selects; },
      [](VwList*, void*, VwListButton*) { return enabled; }, nullptr, true);
  build(l, 1);
  fill(l, {"a", "b"});
  XmListCallbackStruct cbs;
  // The callback gets a hand-made structure with only the reason set, so no double-click timing is
  // involved.
  memset(&cbs, 0, sizeof cbs);
  cbs.reason = XmCR_DEFAULT_ACTION;
  l.keyedList()->selectPosition(1, true);
  XtCallCallbacks(l.widget(), XmNdefaultActionCallback, &cbs);
  EXPECT_EQ(selects, 0);
  enabled = true;
  // A new selection follows the change of enabled, before the second double click. The count ends
  // at 1 because the first one ran nothing.
  l.keyedList()->selectPosition(2, true);
  XtCallCallbacks(l.widget(), XmNdefaultActionCallback, &cbs);
  EXPECT_EQ(selects, 1);
}

TEST_F(VwListGui, MoveArrowsExchangeItemsAndKeys) {
  static bool allow;
  static int afterMoves;
  allow = true;
  afterMoves = 0;
  VwList l;
  // The first hook runs after a move that took place; the second is asked before it and can
  // refuse.
  l.addMoveButtons(
      "Move", [](VwList*, void*, bool) { ++afterMoves; }, nullptr, [](VwList*, void*, bool) { return allow; },
      nullptr, nullptr, nullptr, nullptr, nullptr);
  build(l, 1);
  fill(l, {"a", "b", "c", "d", "e"});
  Widget down = named(l.outerForm, "decBtn"), up = named(l.outerForm, "incBtn");
  l.keyedList()->selectPosition(2, false);
  // Moving "b" down exchanges positions 2 and 3: key 2 goes to position 3, key 3 to position 2,
  // and the selection follows the item.
  XtCallCallbacks(down, XmNactivateCallback, nullptr);
  EXPECT_EQ(selection(l), (std::vector<int>{3}));
  EXPECT_STREQ(l.keyedList()->itemText(3), "b");
  EXPECT_EQ(l.keyedList()->keyAt(3), 2u);
  EXPECT_EQ(l.keyedList()->keyAt(2), 3u);
  EXPECT_EQ(afterMoves, 1);
  allow = false;
  // A refused move changes no item and does not run the after-move hook, so the count stays 1.
  XtCallCallbacks(up, XmNactivateCallback, nullptr);
  EXPECT_STREQ(l.keyedList()->itemText(3), "b");
  EXPECT_EQ(afterMoves, 1);
  allow = true;
  l.keyedList()->selectPosition(5, false);
  // The last item has nothing below it to change places with, so it stays even though moves are
  // allowed.
  XtCallCallbacks(down, XmNactivateCallback, nullptr);
  EXPECT_STREQ(l.keyedList()->itemText(5), "e");
}

TEST_F(VwListGui, PatternSelection) {
  VwList l;
  build(l, 3);
  fill(l, {"Hip", "LeftHip", "Knee"});
  // The dialog's fields exist only after the button was pressed, which the assertion on
  // patternText checks.
  XtCallCallbacks(named(l.outerForm, "patternBtn"), XmNactivateCallback, nullptr);
  VwPatternDialog& d = l.title.patternDialog;
  ASSERT_NE(d.patternText, nullptr);
  auto apply = [&](const char* pattern, bool partial) {
    XmTextFieldSetString(d.patternText, const_cast<char*>(pattern));
    XmToggleButtonSetState(d.partialToggle, partial, False);
    // Calls the apply hook directly, as the dialog would, after filling its field and toggle.
    d.applyHook(&d, d.userData);
  };
  // Case is ignored. A partial match takes "Hip" and "LeftHip"; a whole match, as below, takes
  // only "Hip".
  apply("hip", true);
  EXPECT_EQ(selection(l), (std::vector<int>{1, 2}));
  apply("hip", false);
  EXPECT_EQ(selection(l), (std::vector<int>{1}));
  apply("", false);
  EXPECT_EQ(selection(l), (std::vector<int>{1, 2, 3}));
  log.calls.clear();
  // A pattern without a match clears the old selection and still reports it, deselect before
  // extended.
  apply("zzz", true);
  EXPECT_TRUE(selection(l).empty());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"deselect", "extended"}));
  std::string message;
  // Arranged before apply(), because the error box waits for its answer inside the hook.
  pvtest::answerBox(d.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  apply("[", false);
  EXPECT_EQ(message, "Invalid pattern.");

  l.setSelectionType(1);
  l.keyedList()->selectPosition(1, false);
  // With one selectable item the pattern steps to the next match: from 1 to 2, and the second call
  // wraps round to 1.
  apply("hip", true);
  EXPECT_EQ(selection(l), (std::vector<int>{2}));
  apply("hip", true);
  EXPECT_EQ(selection(l), (std::vector<int>{1}));
}

TEST(VwPatternMatches, GlobAlternativesAndCase) {
  VtStrMatcher m;
  VtDArray<VtStr> items;
  for (const char* t : {"A", "B", "AB", "xa", "bx"}) items.append(VtStr(t));
  std::vector<int> hits;
  // Each alternative has to match the whole item, so "AB" is not a hit for a|b.
  ASSERT_TRUE(VwPatternMatches(m, "a|b", items, &hits));
  EXPECT_EQ(hits, (std::vector<int>{1, 2}));
  // "*a" takes "A" and "xa", "b*" takes "B" and "bx"; "AB" fits neither. The earlier hits are
  // replaced, not added to.
  ASSERT_TRUE(VwPatternMatches(m, "*a|b*", items, &hits));
  EXPECT_EQ(hits, (std::vector<int>{1, 2, 4, 5}));
  EXPECT_FALSE(VwPatternMatches(m, "[", items, &hits));
}

TEST(VwBubblePlacement, CentredAndClippedAtZero) {
  int x = -1, y = -1;
  // The margin of 5 counts on both sides: the bubble is 30 + 10 = 40 wide, so its left edge is 20
  // left of the target's centre at 120. With true it goes below the target, at 50 + 20 = 70.
  VwBubble::centredPosition(100, 50, 40, 20, 30, 10, 5, 0, true, &x, &y);
  EXPECT_EQ(x, 100 + 20 - 20);
  EXPECT_EQ(y, 70);
  // With false it goes above. A bubble 30 high over a target at y 5 would start off the screen, as
  // would one 100 wide centred at x 5, so both are cut to 0.
  VwBubble::centredPosition(0, 5, 10, 20, 100, 30, 5, 2, false, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

namespace {
void crossing(Widget w, int type) {
  XEvent e;
  // The zeroed mode and detail mean NotifyNormal and NotifyAncestor, an ordinary crossing.
  memset(&e, 0, sizeof e);
  e.xcrossing.type = type;
  e.xcrossing.display = XtDisplay(w);
  e.xcrossing.window = XtWindow(w);
  XtDispatchEvent(&e);
}
}  // namespace

TEST_F(VwListGui, BubbleDelayFastModeAndCondition) {
  Widget a = XmCreatePushButton(window.form, const_cast<char*>("a"), nullptr, 0);
  Widget b = XmCreatePushButton(window.form, const_cast<char*>("b"), nullptr, 0);
  XtManageChild(a);
  XtManageChild(b);
  pvtest::drain();
  VwBubble ba, bb;
  ba.create(a, "bubbleA");
  bb.create(b, "bubbleB");
  ba.setText("first", false);
  bb.setText("second", false);
  // One flag shared by all bubbles, so a value left by an earlier test must be cleared.
  VwBubbleFastMode = false;
  // Leaving before the delay: never shown, fast mode stays off.
  crossing(a, EnterNotify);
  crossing(a, LeaveNotify);
  bool waited = false;
  // Waits long enough for a delay timer that survived the leave to fire and show up in the checks.
  pvtest::after(1000, [&]() { waited = true; });
  pvtest::pumpUntil([&]() { return waited; });
  EXPECT_FALSE(ba.shown);
  EXPECT_FALSE(VwBubbleFastMode);
  // Resting shows it; then another target shows at once.
  crossing(a, EnterNotify);
  pvtest::pumpUntil([&]() { return ba.shown; });
  EXPECT_TRUE(VwBubbleFastMode);
  crossing(a, LeaveNotify);
  crossing(b, EnterNotify);
  // Checked without pumping events: in fast mode the bubble must appear inside the enter event
  // itself.
  EXPECT_TRUE(bb.shown);
  crossing(b, LeaveNotify);
  // Fast mode outlasts the leave for a while. The next step has to start with it off, to see that
  // a hidden bubble does not turn it on.
  pvtest::pumpUntil([&]() { return !VwBubbleFastMode; });
  // A false condition keeps it hidden and fast mode off.
  bb.condition = [](VwBubble*, void*) { return false; };
  crossing(b, EnterNotify);
  waited = false;
  pvtest::after(1000, [&]() { waited = true; });
  pvtest::pumpUntil([&]() { return waited; });
  EXPECT_FALSE(bb.shown);
  EXPECT_FALSE(VwBubbleFastMode);
  crossing(b, LeaveNotify);
}

TEST_F(VwListGui, ItemToolTips) {
  VwList l;
  // Set before build(), which creates the list.
  l.itemToolTips = true;
  build(l, 1);
  fill(l, {"alpha", "beta", "gamma"});
  // Rows count from 1, like list positions.
  EXPECT_STREQ(l.bubble.itemText(2, 1).chars(), "beta");
  EXPECT_STREQ(l.bubble.itemText(4, 1).chars(), "");
  static int hookRow;
  l.bubble.textHook = [](VwListItemBubbleHandler*, VtStr& t, int row, void*) {
    hookRow = row;
    t = "from hook";
  };
  // A hook's text replaces the item's own, "gamma" here.
  EXPECT_STREQ(l.bubble.itemText(3, 1).chars(), "from hook");
  EXPECT_EQ(hookRow, 3);
  hookRow = 0;
  EXPECT_STREQ(l.bubble.itemText(9, 1).chars(), "");
  // The hook is not asked about a row past the last item.
  EXPECT_EQ(hookRow, 0);
}

TEST_F(VwListGui, AHeldArrowRepeats) {
  VwArrowPair pair;
  static int downs;
  downs = 0;
  pair.downHook = [](VwArrowPair*, void*) { ++downs; };
  VwArgList attach;
  attach.attachForm("LT").add(XmNwidth, 120).add(XmNheight, 30);
  pair.create(window.form, "arrows", attach);
  EXPECT_STREQ(pvtest::xmStringResource(pair.labelWidget, XmNlabelString).c_str(), "arrows");
  pair.manage();
  // A window that is not yet viewable receives no pointer events.
  EXPECT_TRUE(pvtest::pumpUntil([&]() { return pvtest::isViewable(pair.downButton); })) << "viewable";
  Display* dpy = XtDisplay(pair.downButton);
  Position x = 0, y = 0;
  pvtest::drain();
  Dimension w = 0, h = 0;
  XtVaGetValues(pair.downButton, XmNwidth, &w, XmNheight, &h, nullptr);
  // The button's centre in root coordinates, which XTest needs.
  XtTranslateCoords(pair.downButton, Position(w / 2), Position(h / 2), &x, &y);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  // Goes through the server, so this moves the real pointer and holds the real button down until
  // the release below.
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  EXPECT_TRUE(pvtest::pumpUntil([&]() { return downs >= 1; })) << "first";
  // One press must give four calls, so at least three come from the repeat.
  EXPECT_TRUE(pvtest::pumpUntil([&]() { return downs >= 4; })) << "repeats " << downs;
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  // The pair is a local; waiting here lets the repeat end before it is destroyed.
  pvtest::pumpUntil([&]() { return pair.downRepeat.stopped; });
}

// The move-state codes the list owners answer with, as the arrows show them.
TEST_F(VwListGui, MoveStateCodesSetTheArrows) {
  VwArrowPair pair;
  VwArgList attach;
  attach.attachForm("LT");
  pair.create(window.form, "arrows", attach);
  pair.manage();
  struct Case {
    // State 0 allows only up, 1 only down and 2 both. State 3 turns the whole form off but leaves
    // the arrows' own flags on, and 7, outside that range, acts as 0.
    int state;
    bool all, up, down;
  } cases[] = {{0, true, true, false},
               {1, true, false, true},
               {2, true, true, true},
               {3, false, true, true},
               {7, true, true, false}};
  // A widget's own flag: an arrow under an insensitive form keeps its own.
  auto own = [](Widget w) {
    Boolean on = False;
    // XtIsSensitive would also count the ancestors and report both arrows off in state 3.
    XtVaGetValues(w, XtNsensitive, &on, nullptr);
    return bool(on);
  };
  for (const Case& c : cases) {
    // One pair goes through all states in turn, so each must set every flag anew: 7 has to turn
    // the form back on after 3.
    pair.followMoveState(c.state);
    EXPECT_EQ(own(pair.form), c.all) << c.state;
    EXPECT_EQ(own(pair.upButton), c.up) << c.state;
    EXPECT_EQ(own(pair.downButton), c.down) << c.state;
  }
}

TEST_F(VwListGui, ScreenshotOfAListWithTitleButtonsAndArrows) {
  VwList l;
  l.addButton("Add", nullptr, nullptr, 0, false);
  l.addButton("Remove", nullptr, nullptr, 1, false);
  l.addMoveButtons("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  build(l, 1);
  fill(l, {"Hip", "LeftHip", "RightHip", "Knee", "Ankle"});
  l.keyedList()->selectPosition(2, true);
  pvtest::pumpUntil([&]() { return pvtest::isViewable(l.widget()); });
  pvtest::drain();
  // Checks only that the picture was saved, not what it shows.
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(l.widget()), XtWindow(window.shell), "list_with_buttons"));
}
