// Keyed lists: the key array without a display, then the XmList kept in
// step with its keys.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwKeyedList.h"

#include <Xm/List.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"
#include "widgets/VwListCore.h"

namespace {

// Positions count from 1 up to and including count(), as in an XmList.
std::vector<uint64_t> keysOf(const VwKeyArray& a) {
  std::vector<uint64_t> out;
  for (int p = 1; p <= a.count(); ++p) out.push_back(a.at(p));
  return out;
}

}  // namespace

TEST(VwKeyArray, InsertRemoveMoveAndLookUp) {
  VwKeyArray a;
  const uint64_t first[] = {10, 20, 30};
  a.insert(1, first, 3);
  // Leaves 10 and 30, so inserting at 2 puts 25 between them.
  a.remove(a.positionOf(20));
  const uint64_t k25 = 25;
  a.insert(2, &k25, 1);
  EXPECT_EQ(keysOf(a), (std::vector<uint64_t>{10, 25, 30}));
  // 0 means "not found" and is no valid position, so the result can be passed to remove()
  // unchecked.
  EXPECT_EQ(a.positionOf(99), 0);
  a.remove(0);  // absent: nothing
  a.remove(4);
  EXPECT_EQ(a.count(), 3);
  const uint64_t more[] = {40, 50};
  a.insert(99, more, 2);  // clamped: appended
  // The target is the position after the move: 10 is taken out first and then stands third, behind
  // 25 and 30.
  a.move(1, 3);
  EXPECT_EQ(keysOf(a), (std::vector<uint64_t>{25, 30, 10, 40, 50}));
  a.move(5, 1);
  EXPECT_EQ(keysOf(a), (std::vector<uint64_t>{50, 25, 30, 10, 40}));
  const int positions[] = {2, 2, 0, 9, 4};
  // Of 2, 2, 0, 9 and 4 with five keys, 2 and 4 remain. They name the keys 25 and 10 in the order
  // before any removal.
  a.removePositions(VwKeyArray::validPositions(positions, 5, a.count()));
  EXPECT_EQ(keysOf(a), (std::vector<uint64_t>{50, 30, 40}));
}

// A test gets an empty list widget with a VwKeyedList on it. Two things must agree after every
// operation: the items in the widget and the key array beside them.
class VwKeyedListGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    list = XmCreateScrolledList(window.form, const_cast<char*>("list"), nullptr, 0);
    XtManageChild(list);
    k = new VwKeyedList(list);
  }
  void TearDown() override {
    k->release();
    delete k;
  }
  // Items are named after their keys, so each key must sit on its own text.
  void expectInStep(const char* step) {
    // The counts are compared first, since the loop below may not ask for positions that one side
    // lacks.
    ASSERT_EQ(k->itemCount(), k->count()) << step;
    for (int p = 1; p <= k->count(); ++p)
      EXPECT_EQ(std::string(k->itemText(p)), std::to_string(k->keyAt(p))) << step << " position " << p;
  }
  void add(uint64_t key) { k->appendItem(std::to_string(key).c_str(), key); }
  // Sets the policy on the widget directly, so the keyed list has to cope with changes it was not
  // told about.
  void setPolicy(unsigned char policy) { XtVaSetValues(list, XmNselectionPolicy, policy, nullptr); }
  std::vector<int> selected() {
    int* p = nullptr;
    int n = 0;
    // The positions come in an allocated array that the caller frees. With nothing selected the
    // pointer may stay null, which gives an empty vector.
    k->selectedPositions(&p, &n);
    std::vector<int> out(p, p + n);
    free(p);
    return out;
  }
  pvtest::TestWindow window;
  Widget list = nullptr;
  VwKeyedList* k = nullptr;
};

TEST_F(VwKeyedListGui, TheDocumentedCases) {
  for (uint64_t key : {10, 20, 30}) add(key);
  k->deleteKey(20);
  k->insertItem("25", 25, 2);
  expectInStep("insert 25 at 2");
  EXPECT_EQ(k->keyAt(2), 25u);
  k->deleteAllItems();
  add(7);
  k->deletePosition(1);
  // Starts at -1 to show that keys() writes the count of 0 as well as returning null for an empty
  // list.
  int n = -1;
  EXPECT_EQ(k->keys(&n), nullptr);
  EXPECT_EQ(n, 0);

  for (uint64_t key : {1, 2, 3, 4, 5}) add(key);
  // The order becomes 2, 3, 1, 4, 5.
  k->moveKeyToPosition(1, 3);
  expectInStep("move 1 to 3");
  EXPECT_EQ(k->keyAt(1), 2u);
  EXPECT_EQ(k->keyAt(3), 1u);

  const char* first = k->itemText(1);
  // The text is copied before itemText() is called again; the pointer itself is not relied on
  // beyond that call.
  std::string copy = first;
  k->itemText(2);
  EXPECT_EQ(copy, "2");
}

TEST_F(VwKeyedListGui, AbsentKeysNeverActOnTheLastItem) {
  for (uint64_t key : {1, 2, 3}) add(key);
  // An absent key has position 0, which many XmList calls take to mean the last item. Each call
  // must therefore stop before it reaches Motif, or item 3 would be deleted, renamed or selected.
  k->deleteKey(99);
  k->setKeyText(99, "x");
  k->setKeyTextNoReselect(99, "x");
  k->swapKeys(1, 99);
  k->moveKeyToPosition(99, 1);
  k->selectKey(99, false);
  k->setTopKey(99);
  k->deleteFirstSelected();  // nothing selected
  EXPECT_EQ(k->itemTextOfKey(99), nullptr);
  EXPECT_FALSE(k->deselectKey(99));
  expectInStep("absent keys");
  EXPECT_EQ(k->count(), 3);
  EXPECT_FALSE(k->hasSelection());
  k->insertItemBeforeKey("4", 4, 99);  // still appends
  EXPECT_EQ(k->keyAt(4), 4u);
  expectInStep("insert before an absent key");
}

TEST_F(VwKeyedListGui, DeletingPositionsDropsDuplicatesAndStrays) {
  for (uint64_t key : {1, 2, 3, 4, 5}) add(key);
  // Keys 2 and 4 go, so 1, 3 and 5 stay. Deleting position 2 twice in turn would take key 3 too,
  // and position 0 would mean the last item.
  const int positions[] = {2, 2, 0, 7, 4};
  k->deletePositions(positions, 5);
  expectInStep("delete positions");
  EXPECT_EQ(k->count(), 3);
  EXPECT_EQ(k->keyAt(2), 3u);
}

TEST_F(VwKeyedListGui, MoveKeyAfterLandsRightAfterTheReference) {
  // The landing place depends on the direction. Moving 1 after 2 takes 1 out first, which shifts 2
  // up, so 1 lands on the old position of 2. Moving 4 after 1 shifts nothing before the reference,
  // so it lands one further. An absent reference puts the key first.
  struct Case {
    uint64_t key, reference;
    std::vector<uint64_t> order;
  } cases[] = {{1, 2, {2, 1, 3, 4}}, {4, 1, {1, 4, 2, 3}}, {1, 4, {2, 3, 4, 1}}, {3, 99, {3, 1, 2, 4}}};
  for (const Case& c : cases) {
    k->deleteAllItems();
    for (uint64_t key : {1, 2, 3, 4}) add(key);
    k->moveKeyAfter(c.key, c.reference);
    std::vector<uint64_t> order;
    for (int p = 1; p <= k->count(); ++p) order.push_back(k->keyAt(p));
    EXPECT_EQ(order, c.order) << c.key << " after " << c.reference;
    expectInStep("move after");
  }
}

TEST_F(VwKeyedListGui, SelectionByPositionsAndPolicies) {
  for (uint64_t key : {1, 2, 3, 4, 5}) add(key);
  setPolicy(XmEXTENDED_SELECT);
  const int two[] = {2, 4};
  EXPECT_TRUE(k->selectPositions(two, 2, false));
  EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
  // Selecting several positions must leave the policy as the caller set it.
  unsigned char policy = 0;
  XtVaGetValues(list, XmNselectionPolicy, &policy, nullptr);
  EXPECT_EQ(policy, XmEXTENDED_SELECT);
  // Replacing a selected text keeps it selected and runs no callback.
  int callbacks = 0;
  XtAddCallback(
      list, XmNextendedSelectionCallback, [](Widget, XtPointer c, XtPointer) { ++*static_cast<int*>(c); },
      &callbacks);
  k->setItemText(2, "2");
  EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
  EXPECT_EQ(callbacks, 0);

  setPolicy(XmBROWSE_SELECT);
  const int zero[] = {0};
  // With no valid position in the set the result is false, and the selection from before is
  // cleared nonetheless.
  EXPECT_FALSE(k->selectPositions(zero, 1, false));
  EXPECT_TRUE(selected().empty());
  k->selectPosition(3, false);
  // An empty set is a valid request, so null with a count of 0 returns true and deselects
  // everything.
  EXPECT_TRUE(k->selectPositions(nullptr, 0, false));
  EXPECT_TRUE(selected().empty());
}

// The first and the last row can be selected by position, by key and in a
// set of positions, and the row past the last cannot.
TEST_F(VwKeyedListGui, SelectsTheFirstAndLastRowsButNoneBeyond) {
  // Keys are the position plus 10, so a key mistaken for a position falls outside the list instead
  // of hitting a row by chance.
  for (uint64_t key : {11, 12, 13, 14, 15}) add(key);
  for (unsigned char policy : {XmBROWSE_SELECT, XmEXTENDED_SELECT}) {
    SCOPED_TRACE(policy == XmBROWSE_SELECT ? "browse" : "extended");
    setPolicy(policy);
    for (int position : {1, 5}) {
      // Cleared before each way of selecting, so that the result comes from that call alone and
      // not from the one before it.
      k->deselectAll();
      k->selectPosition(position, false);
      EXPECT_EQ(selected(), std::vector<int>{position});
      EXPECT_EQ(k->firstSelectedKey(), uint64_t(10 + position));
      EXPECT_STREQ(k->firstSelectedText(), std::to_string(10 + position).c_str());
      k->deselectAll();
      k->selectKey(uint64_t(10 + position), false);
      EXPECT_EQ(selected(), std::vector<int>{position});
      k->deselectAll();
      EXPECT_TRUE(k->selectPositions(&position, 1, false));
      EXPECT_EQ(selected(), std::vector<int>{position});
    }
    // A single position past the end is ignored and row 5 stays selected. The set version below
    // reports the stray by returning false.
    k->selectPosition(6, false);
    EXPECT_EQ(selected(), std::vector<int>{5});
    const int beyond = 6;
    EXPECT_FALSE(k->selectPositions(&beyond, 1, false));
    EXPECT_FALSE(k->isPositionSelected(6));
  }
}

// Selecting many positions at once in the policies that keep several: what
// ends selected, the texts Motif reports for it, the callbacks run (only the
// policy's own, once, when asked).
TEST_F(VwKeyedListGui, SelectingManyPositionsKeepsItsResultsAndCallbacks) {
  // One request: the selection before it, the positions asked for, and what must come out. A stray
  // position makes the result false but does not stop the valid ones: 0, 3, 9 and -1 on six items
  // select 3.
  struct Case {
    const char* what;
    unsigned char policy;
    std::vector<int> before;  // selected first, quietly
    std::vector<int> positions;
    bool notify;
    bool ok;
    std::vector<int> selected;
  };
  const Case cases[] = {
      {"ascending", XmMULTIPLE_SELECT, {}, {2, 4, 5}, false, true, {2, 4, 5}},
      {"unsorted with duplicates", XmMULTIPLE_SELECT, {}, {5, 2, 5, 1}, true, true, {1, 2, 5}},
      {"strays dropped, result false", XmEXTENDED_SELECT, {}, {0, 3, 9, -1}, true, false, {3}},
      {"the earlier selection goes", XmEXTENDED_SELECT, {1, 2}, {4}, false, true, {4}},
      {"a selected item selected again stays", XmMULTIPLE_SELECT, {3}, {3, 4}, false, true, {3, 4}},
      {"every item", XmEXTENDED_SELECT, {}, {1, 2, 3, 4, 5, 6}, true, true, {1, 2, 3, 4, 5, 6}},
      {"none deselects", XmMULTIPLE_SELECT, {2}, {}, true, true, {}},
      {"only strays deselect", XmEXTENDED_SELECT, {2}, {7}, false, false, {}},
  };
  for (uint64_t key : {1, 2, 3, 4, 5, 6}) add(key);
  std::vector<std::string> calls;
  // All four selection callbacks are watched, so that one belonging to another policy would be
  // noticed too.
  const std::pair<const char*, const char*> lists[] = {{XmNsingleSelectionCallback, "single"},
                                                       {XmNmultipleSelectionCallback, "multiple"},
                                                       {XmNextendedSelectionCallback, "extended"},
                                                       {XmNbrowseSelectionCallback, "browse"}};
  struct Log {
    std::vector<std::string>* calls;
    const char* name;
  };
  std::vector<Log> logs;
  // Pointers to the elements are handed to Xt as client data. Without the reserved room, growing
  // the vector would move the elements and leave those pointers dangling.
  logs.reserve(4);
  for (const auto& l : lists) {
    logs.push_back(Log{&calls, l.second});
    XtAddCallback(
        list, l.first,
        [](Widget, XtPointer c, XtPointer) {
          auto* log = static_cast<Log*>(c);
          log->calls->push_back(log->name);
        },
        &logs.back());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setPolicy(c.policy);
    k->deselectAll();
    // The starting selection is made through Motif itself and without callbacks, independent of
    // the code under test.
    for (int p : c.before) XmListSelectPos(list, p, False);
    calls.clear();
    EXPECT_EQ(k->selectPositions(c.positions.data(), int(c.positions.size()), c.notify), c.ok);
    EXPECT_EQ(selected(), c.selected);
    for (int p = 1; p <= 6; ++p)
      EXPECT_EQ(k->isPositionSelected(p), std::count(c.selected.begin(), c.selected.end(), p) == 1) << p;
    // Motif keeps the selected texts apart from the selected positions, so both are checked. The
    // table belongs to the widget and is not freed here.
    XmStringTable items = nullptr;
    int n = 0;
    XtVaGetValues(list, XmNselectedItems, &items, XmNselectedItemCount, &n, nullptr);
    std::vector<int> texts;
    for (int i = 0; i < n; ++i) texts.push_back(std::stoi(VwXmStringText(items[i])));
    EXPECT_EQ(texts, c.selected);
    // One call in total, however many positions were selected, and also when the request merely
    // deselects.
    const std::vector<std::string> expected =
        c.notify ? std::vector<std::string>{c.policy == XmMULTIPLE_SELECT ? "multiple" : "extended"}
                 : std::vector<std::string>{};
    EXPECT_EQ(calls, expected);
  }
}

// Quiet keys add to what is selected, absent ones are passed over.
TEST_F(VwKeyedListGui, SelectingKeysAddsToTheSelection) {
  for (uint64_t key : {10, 20, 30, 40, 50}) add(key);
  for (unsigned char policy : {XmEXTENDED_SELECT, XmMULTIPLE_SELECT}) {
    setPolicy(policy);
    k->deselectAll();
    XmListSelectPos(list, 2, False);
    const uint64_t keys[] = {50, 99, 40};
    // Position 2 was selected before; 40 and 50 add positions 4 and 5 and 99 is passed over. The
    // result is in list order, not in the order of the keys.
    k->selectKeys(keys, 3, false);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4, 5}));
    XmStringTable items = nullptr;
    int n = 0;
    XtVaGetValues(list, XmNselectedItems, &items, XmNselectedItemCount, &n, nullptr);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(VwXmStringText(items[2]), "50");
  }
  // A key the list has no item for selects nothing.
  const uint64_t stray = 60;
  // Puts the array out of step on purpose: six keys on five items. Key 60 is found at position 6,
  // where the widget has no row.
  k->keyArray.insert(6, &stray, 1);
  const uint64_t both[] = {10, 60};
  k->deselectAll();
  k->selectKeys(both, 2, false);
  EXPECT_EQ(selected(), (std::vector<int>{1}));
}

// The list shows the new selection at once: a selected row is filled in
// another colour than a row that is not.
TEST_F(VwKeyedListGui, SelectingManyPositionsRedrawsTheRows) {
  for (uint64_t key : {1, 2, 3, 4}) add(key);
  setPolicy(XmMULTIPLE_SELECT);
  // All four rows must be visible, because Motif gives no bounds for a row that is scrolled out of
  // sight.
  XtVaSetValues(list, XmNvisibleItemCount, 4, nullptr);
  ASSERT_TRUE(XtIsRealized(list));
  // Reads one pixel near the right edge of the row at half its height, beyond the short text, so
  // it shows the fill colour. The XSync lets the server finish drawing before the image is
  // fetched.
  auto pixelOf = [&](int position) {
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    EXPECT_TRUE(XmListPosToBounds(list, position, &x, &y, &w, &h));
    XSync(XtDisplay(list), False);
    XImage* image =
        XGetImage(XtDisplay(list), XtWindow(list), x + w - 4, y + h / 2, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
    if (image) XDestroyImage(image);
    return pixel;
  };
  const int some[] = {2, 3};
  k->selectPositions(some, 2, false);
  EXPECT_EQ(pixelOf(2), pixelOf(3));
  EXPECT_NE(pixelOf(1), pixelOf(2));
  EXPECT_EQ(pixelOf(1), pixelOf(4));
  // The second set is the exact opposite of the first, so newly selected rows and rows that lost
  // their selection must both be repainted.
  const int first[] = {1, 4};
  k->selectPositions(first, 2, false);
  EXPECT_EQ(pixelOf(1), pixelOf(4));
  EXPECT_NE(pixelOf(1), pixelOf(2));
  EXPECT_EQ(pixelOf(2), pixelOf(3));
}

TEST_F(VwKeyedListGui, AScriptedRunKeepsKeysOnTheirItems) {
  uint64_t next = 1;
  // A small generator with a fixed start, so a failing step can be met again. It uses the upper
  // bits, as the low bits of such a generator repeat quickly. rnd(n) gives 0 to n - 1, hence the 1
  // + for positions.
  unsigned seed = 7;
  auto rnd = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % unsigned(n));
  };
  for (int step = 0; step < 200; ++step) {
    // An empty list would make rnd(n) divide by zero, so the steps below that need a row check n
    // first. Insertion uses n + 1, which also allows appending.
    const int n = k->count();
    switch (rnd(6)) {
      case 0:
        k->insertItem(std::to_string(next).c_str(), next, 1 + rnd(n + 1));
        ++next;
        break;
      case 1:
        if (n) k->deletePosition(1 + rnd(n));
        break;
      case 2:
        if (n) k->moveKeyToPosition(k->keyAt(1 + rnd(n)), 1 + rnd(n));
        break;
      case 3:
        if (n > 1) k->swapPositions(1 + rnd(n), 1 + rnd(n));
        break;
      case 4:
        if (n) k->moveKeyAfter(k->keyAt(1 + rnd(n)), k->keyAt(1 + rnd(n)));
        break;
      default:
        // The new text may be the name of another key, so the row can be wrong for a moment.
        if (n) k->setKeyText(k->keyAt(1 + rnd(n)), std::to_string(k->keyAt(1 + rnd(n) % n + 0)).c_str());
        break;
    }
    // A replaced text is put back to its key's name.
    for (int p = 1; p <= k->count(); ++p) k->setItemText(p, std::to_string(k->keyAt(p)).c_str());
    expectInStep(("step " + std::to_string(step)).c_str());
  }
}

TEST_F(VwKeyedListGui, ListCoreReplacesTextsKeepingTheSelection) {
  VwListCore core;
  // The core works on the fixture's widget with a keyed list of its own, so the checks go through
  // core.keyedList and not through k.
  core.adopt(list);
  VtDArray<VtStr> texts;
  VtDArray<void*> keys;
  for (int i = 1; i <= 3; ++i) {
    texts.append(VtStr(std::to_string(i).c_str()));
    keys.append(reinterpret_cast<void*>(uintptr_t(i)));
  }
  core.insertItems(texts, keys, 1);
  core.keyedList->selectPosition(2, false);
  VtDArray<VwListClosureItem_t> replace;
  // Key 2 is selected and gets a new text, key 3 gets one without being selected, and key 1 is
  // left out and must keep its own.
  replace.setCount(3);
  replace[0].key = 2;
  replace[0].text = "two";
  replace[1].key = 3;
  replace[1].text = "three";
  replace[2].key = 99;  // absent: skipped
  replace[2].text = "nobody";
  core.replaceItemsOf(replace);
  EXPECT_EQ(core.selectedPositions().count(), 1);
  EXPECT_EQ(core.selectedPositions()[0], 2);
  EXPECT_STREQ(core.keyedList->itemText(2), "two");
  EXPECT_STREQ(core.keyedList->itemText(1), "1");
  core.keyedList->deselectAll();
  EXPECT_EQ(core.selectedKeys().count(), 0);
  // Inserting nothing is allowed and leaves the three items alone.
  core.insertItems(VtDArray<VtStr>(), VtDArray<void*>(), 1);
  EXPECT_EQ(core.keyedList->count(), 3);
}
