/*
 * Keeps an array of 64-bit keys in step with the rows of a Motif list: a call made with a key is
 * turned into a position, and the position into an XmList call. Inserting, deleting and moving
 * change the array and the widget together, and the edits check positions against the key count,
 * so both must hold the same rows in the same order. The selection lives in the widget; operations
 * that rewrite rows save it as keys, clear it and select it again. Calls with many keys build one
 * hash map first instead of searching the array for every key.
 */
#include "widgets/VwKeyedList.h"

#include <Xm/List.h>
#include <Xm/ListP.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "widgets/VwArgList.h"

int VwKeyArray::positionOf(uint64_t key) const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return int(i + 1);
  return 0;
}

// One pass over the keys, then a cheap look-up for each key asked. Keys 7, 9, 7 give 7 at position
// 1 and 9 at 2, so the map answers as positionOf does.
std::unordered_map<uint64_t, int> VwKeyArray::index() const {
  std::unordered_map<uint64_t, int> map;
  map.reserve(keys_.size());
  for (size_t i = 0; i < keys_.size(); ++i) map.emplace(keys_[i], int(i + 1));  // the first match stays
  return map;
}

void VwKeyArray::insert(int position, const uint64_t* keys, int n) {
  if (n <= 0) return;
  // Anything below 1 becomes 1 and anything past the end becomes count + 1: with 3 keys, 9 turns
  // into 4 and the insertion point is end().
  position = std::max(1, std::min(position, count() + 1));
  keys_.insert(keys_.begin() + (position - 1), keys, keys + n);
}

void VwKeyArray::remove(int position) {
  if (position >= 1 && position <= count()) keys_.erase(keys_.begin() + (position - 1));
}

std::vector<int> VwKeyArray::validPositions(const int* positions, int n, int count) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i)
    if (positions[i] >= 1 && positions[i] <= count) v.push_back(positions[i]);
  // unique drops equal neighbours only, so the sort has to come first. With a count of 6, the
  // input 5, 2, 9, 2 comes out as 2, 5.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// Compacts the array in one pass. The positions must be distinct and ascending, as validPositions
// returns them: next waits at one entry until its position comes by, so an entry out of order
// would be missed and would block those after it. Keys A B C D with 2, 4 leave A C.
void VwKeyArray::removePositions(const std::vector<int>& ascending) {
  size_t out = 0, next = 0;
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (next < ascending.size() && ascending[next] == int(i + 1)) {
      ++next;
      continue;
    }
    keys_[out++] = keys_[i];
  }
  keys_.resize(out);
}

void VwKeyArray::move(int from, int to) {
  if (from == to) return;
  const uint64_t k = keys_[size_t(from - 1)];
  // The key is taken out first, so to - 1 is its final index in either direction. In A B C D,
  // move(2, 4) goes through A C D to A C D B, and move(4, 2) through A B C to A D B C.
  keys_.erase(keys_.begin() + (from - 1));
  keys_.insert(keys_.begin() + (to - 1), k);
}

VwKeyedList::VwKeyedList(Widget w) : list(w) {}

// Lets the object outlive its widget: the cleared marker and list make isInvalid true from here
// on. The list widget itself is not destroyed.
void VwKeyedList::release() {
  marker = 0;
  list = nullptr;
  keyArray.clear();
  XtFree(text_);
  text_ = nullptr;
}

bool VwKeyedList::isInvalid() const {
  return marker != kMarker || !list || !XtIsObject(list) || !XtIsSubclass(list, xmListWidgetClass);
}

void VwKeyedList::replaceKey(uint64_t oldKey, uint64_t newKey) {
  if (int p = positionOfKey(oldKey)) setKeyAt(p, newKey);
}

uint64_t* VwKeyedList::keys(int* n) {
  *n = count();
  return keyArray.data();
}

namespace {
// Xt writes as many bytes as the resource has, so this suits int resources only; a narrower one
// would fill just part of v.
int intResource(Widget w, const char* name) {
  int v = 0;
  XtVaGetValues(w, name, &v, nullptr);
  return v;
}
}  // namespace

int VwKeyedList::itemCount() const { return intResource(list, XmNitemCount); }
int VwKeyedList::topItemPosition() const { return intResource(list, XmNtopItemPosition); }
int VwKeyedList::visibleItemCount() const { return intResource(list, XmNvisibleItemCount); }

const char* VwKeyedList::itemText(int position) {
  XmStringTable items = nullptr;
  int n = 0;
  XtVaGetValues(list, XmNitems, &items, XmNitemCount, &n, nullptr);
  // The text of the previous call is freed before the range check, so an older pointer is dead
  // even when this call returns null. The table in items belongs to the widget and must not be
  // freed.
  XtFree(text_);
  text_ = nullptr;
  if (position < 1 || position > n) return nullptr;
  // XtNewString evaluates its argument more than once: one call, kept.
  const char* text = VwXmStringText(items[position - 1]);
  text_ = XtNewString(text);
  return text_;
}

const char* VwKeyedList::itemTextOfKey(uint64_t key) {
  int p = positionOfKey(key);
  return p ? itemText(p) : nullptr;
}

bool VwKeyedList::itemExists(const char* text) const {
  XmString s = VwCreateXmString(text);
  bool r = XmListItemExists(list, s);
  XmStringFree(s);
  return r;
}

int VwKeyedList::itemPosition(const char* text) const {
  XmString s = VwCreateXmString(text);
  int r = XmListItemPos(list, s);
  XmStringFree(s);
  return r;
}

void VwKeyedList::insertItem(const char* text, uint64_t key, int position) {
  insertItems(&text, &key, 1, position);
}

void VwKeyedList::appendItem(const char* text, uint64_t key) { insertItem(text, key, count() + 1); }

void VwKeyedList::insertItemBeforeKey(const char* text, uint64_t key, uint64_t beforeKey) {
  int p = positionOfKey(beforeKey);
  insertItem(text, key, p ? p : count() + 1);
}

void VwKeyedList::insertItems(const char* const* texts, const uint64_t* keys, int n, int position) {
  if (n <= 0) return;
  position = std::max(1, std::min(position, count() + 1));
  // Taken before the keys go in, because the insertion raises count(). Motif calls the end
  // position 0: with 3 rows, a request for 9 is clamped to 4 and passed on as 0.
  const bool atEnd = position > count();
  keyArray.insert(position, keys, n);
  std::vector<XmString> items(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) items[size_t(i)] = VwCreateXmString(texts[i]);
  // Unselected, so a new row whose text equals that of a selected one does not become selected
  // too. Motif copies the strings, hence the frees below.
  XmListAddItemsUnselected(list, items.data(), n, atEnd ? 0 : position);
  for (XmString s : items) XmStringFree(s);
}

void VwKeyedList::deletePosition(int position) {
  // The lower bound matters most: Motif reads position 0 as the last item, so an absent key passed
  // through unchecked would delete that row.
  if (position < 1 || position > count()) return;
  keyArray.remove(position);
  XmListDeletePos(list, position);
}

void VwKeyedList::deleteKey(uint64_t key) {
  if (int p = positionOfKey(key)) deletePosition(p);
}

void VwKeyedList::deletePositions(const int* positions, int n) {
  std::vector<int> valid = VwKeyArray::validPositions(positions, n, count());
  if (valid.empty()) return;
  // Both calls take positions as they were before any deletion, so the one list serves the widget
  // and the key array alike.
  XmListDeletePositions(list, valid.data(), int(valid.size()));
  keyArray.removePositions(valid);
}

void VwKeyedList::deleteKeys(const uint64_t* keys, int n) {
  if (n == 1) {
    deleteKey(keys[0]);
    return;
  }
  if (count() == 0 || n <= 0) return;
  // The map is built once, before anything is deleted, so its positions stay valid while they are
  // collected. Absent keys are skipped, a key given twice collapses in deletePositions, and where
  // several rows share a key only the first of them goes.
  const std::unordered_map<uint64_t, int> index = keyArray.index();
  std::vector<int> positions;
  for (int i = 0; i < n; ++i) {
    auto it = index.find(keys[i]);
    if (it != index.end()) positions.push_back(it->second);
  }
  deletePositions(positions.data(), int(positions.size()));
}

void VwKeyedList::deleteAllItems() {
  XmListDeleteAllItems(list);
  keyArray.clear();
}

void VwKeyedList::deleteFirstSelected() {
  if (int p = firstSelectedPosition()) deletePosition(p);
}

// The selection is carried across the replacement by key, since Motif ties selected items to their
// texts. The caller keeps ownership of items. The keys are left as they are, so each new text
// takes over the key of the row it replaces.
void VwKeyedList::replaceItems(XmString* items, int n, int position) {
  uint64_t* selected = nullptr;
  int m = 0;
  selectedKeys(&selected, &m);
  XmListDeselectAllItems(list);
  XmListReplaceItemsPos(list, items, n, position);
  reselect(selected, m);
  free(selected);
}

// Adds to whatever is selected, so callers clear the selection first. Keys no longer in the list
// are skipped, and False keeps the selection callbacks from running.
void VwKeyedList::reselect(const uint64_t* keys, int n) {
  if (n <= 0) return;
  if (n == 1) {
    if (int p = positionOfKey(keys[0])) XmListSelectPos(list, p, False);
    return;
  }
  const std::unordered_map<uint64_t, int> index = keyArray.index();
  for (int i = 0; i < n; ++i) {
    auto it = index.find(keys[i]);
    if (it != index.end()) XmListSelectPos(list, it->second, False);
  }
}

void VwKeyedList::setItemText(int position, const char* text, bool reselectPositions) {
  if (position < 1 || position > count()) return;
  int* positions = nullptr;
  int n = 0;
  // Saved as positions besides the keys that replaceItems saves. With two rows of key 7 and the
  // second selected, restoring by key selects the first row; the call to selectPositions below
  // puts the selection back on the second.
  selectedPositions(&positions, &n);
  XmString s = VwCreateXmString(text);
  replaceItems(&s, 1, position);
  XmStringFree(s);
  if (reselectPositions && n) selectPositions(positions, n, false);
  free(positions);
}

void VwKeyedList::setKeyText(uint64_t key, const char* text) {
  if (int p = positionOfKey(key)) setItemText(p, text, true);
}

// The selection still comes back, but by key alone, through replaceItems; what is left out is the
// second restoring by position.
void VwKeyedList::setKeyTextNoReselect(uint64_t key, const char* text) {
  if (int p = positionOfKey(key)) setItemText(p, text, false);
}

void VwKeyedList::swapPositions(int a, int b) {
  if (a < 1 || b < 1 || a > count() || b > count() || a == b) return;
  // Copied into strings because every itemText call frees the text of the one before.
  std::string ta = itemText(a) ? itemText(a) : "";
  std::string tb = itemText(b) ? itemText(b) : "";
  setItemText(a, tb.c_str());
  setItemText(b, ta.c_str());
  // The keys change places last. setItemText restores the selected positions, so the selection
  // stays on the rows and does not travel with the keys.
  uint64_t ka = keyAt(a);
  setKeyAt(a, keyAt(b));
  setKeyAt(b, ka);
}

void VwKeyedList::swapKeys(uint64_t a, uint64_t b) {
  int pa = positionOfKey(a), pb = positionOfKey(b);
  if (pa && pb) swapPositions(pa, pb);
}

void VwKeyedList::moveKeyToPosition(uint64_t key, int target) {
  const int from = positionOfKey(key);
  if (!from || count() == 0) return;
  target = std::max(1, std::min(target, count()));
  if (from == target) return;
  // Texts of the run between the two positions, moved in one replacement:
  // nothing is deleted or added, so scrolling and other selections stay.
  const int lo = std::min(from, target), hi = std::max(from, target);
  XmStringTable items = nullptr;
  XtVaGetValues(list, XmNitems, &items, nullptr);
  std::vector<XmString> run;
  // Copies are needed because the table and its strings are the widget's own, and the replacement
  // below puts these strings in their place.
  for (int p = lo; p <= hi; ++p) run.push_back(XmStringCopy(items[p - 1]));
  // Moving down takes the first of the run to its end, moving up the last to its front. From 2 to
  // 4, B C D becomes C D B; from 4 to 2 it becomes D B C.
  if (from < target)
    std::rotate(run.begin(), run.begin() + 1, run.end());
  else
    std::rotate(run.begin(), run.end() - 1, run.end());
  // The keys first: replaceItems keeps the selection by key.
  uint64_t* selected = nullptr;
  int m = 0;
  // Read while keys and rows still agree. After keyArray.move the same positions would give other
  // keys, and the selection would land on the wrong rows.
  selectedKeys(&selected, &m);
  keyArray.move(from, target);
  XmListDeselectAllItems(list);
  XmListReplaceItemsPos(list, run.data(), int(run.size()), lo);
  reselect(selected, m);
  free(selected);
  for (XmString s : run) XmStringFree(s);
}

void VwKeyedList::moveKeyAfter(uint64_t key, uint64_t referenceKey) {
  const int ref = positionOfKey(referenceKey), from = positionOfKey(key);
  if (!from) return;
  if (!ref) {
    moveKeyToPosition(key, 1);
    return;
  }
  // Taking the key out from above the reference pulls the reference up by one. In A B C D, A after
  // C goes to 3, giving B C A D; D after A goes to 2, giving A D B C.
  moveKeyToPosition(key, from < ref ? ref : ref + 1);
}

void VwKeyedList::selectedPositions(int** positions, int* n) const {
  int* p = nullptr;
  int m = 0;
  *positions = nullptr;
  *n = 0;
  if (!XmListGetSelectedPos(list, &p, &m) || m <= 0) return;
  *positions = static_cast<int*>(malloc(sizeof(int) * size_t(m)));
  // Copied from Motif's array, which has to go back through XtFree, into malloc memory, so that
  // callers can use plain free.
  memcpy(*positions, p, sizeof(int) * size_t(m));
  *n = m;
  XtFree(reinterpret_cast<char*>(p));
}

void VwKeyedList::selectedKeys(uint64_t** keys, int* n) const {
  int* p = nullptr;
  int m = 0;
  selectedPositions(&p, &m);
  *keys = nullptr;
  *n = 0;
  if (!m) return;
  *keys = static_cast<uint64_t*>(malloc(sizeof(uint64_t) * size_t(m)));
  // Counts only the positions that have a key, so the result can be shorter than the selection
  // when the list holds more rows than keys.
  int k = 0;
  for (int i = 0; i < m; ++i)
    if (p[i] >= 1 && p[i] <= count()) (*keys)[k++] = keyAt(p[i]);
  *n = k;
  free(p);
}

bool VwKeyedList::hasSelection() const { return firstSelectedPosition() != 0; }

int VwKeyedList::firstSelectedPosition() const {
  int* p = nullptr;
  int m = 0;
  selectedPositions(&p, &m);
  int first = m ? p[0] : 0;
  free(p);
  return first;
}

// 0 means no selection, but a row stored with key 0 gives the same answer; hasSelection tells the
// two apart.
uint64_t VwKeyedList::firstSelectedKey() const {
  int p = firstSelectedPosition();
  return p && p <= count() ? keyAt(p) : 0;
}

const char* VwKeyedList::firstSelectedText() {
  int p = firstSelectedPosition();
  return p ? itemText(p) : nullptr;
}

// Motif takes position 0 for the last item. The check makes an absent key, which arrives here as 0
// from isKeySelected, count as not selected.
bool VwKeyedList::isPositionSelected(int position) const {
  return position >= 1 && XmListPosSelected(list, position);
}

bool VwKeyedList::isKeySelected(uint64_t key) const { return isPositionSelected(positionOfKey(key)); }

void VwKeyedList::selectPosition(int position, bool notify) {
  if (position >= 1) XmListSelectPos(list, position, notify);
}

void VwKeyedList::selectKey(uint64_t key, bool notify) {
  if (int p = positionOfKey(key)) XmListSelectPos(list, p, notify);
}

void VwKeyedList::selectKeys(const uint64_t* keys, int n, bool notify) {
  if (n <= 1) {
    if (n == 1) selectKey(keys[0], notify);
    return;
  }
  const std::unordered_map<uint64_t, int> index = keyArray.index();
  unsigned char policy = XmBROWSE_SELECT;
  XtVaGetValues(list, XmNselectionPolicy, &policy, nullptr);
  if (policy != XmMULTIPLE_SELECT && policy != XmEXTENDED_SELECT) {
    // Each selection replaces the one before: the last key counts.
    for (int i = n - 1; i >= 0; --i) {
      // Going backwards finds the last key that is present. With A, B and an absent X, B is
      // selected, but quietly: the notification belongs to the last key given, at n - 1.
      auto it = index.find(keys[i]);
      if (it != index.end()) {
        XmListSelectPos(list, it->second, notify && i == n - 1);
        return;
      }
    }
    return;
  }
  // Added to the present selection at once; the last key selected again
  // with the notification.
  int* current = nullptr;
  int m = 0;
  selectedPositions(&current, &m);
  std::vector<int> all(current, current + m);
  free(current);
  int last = 0;
  for (int i = 0; i < n; ++i) {
    auto it = index.find(keys[i]);
    if (it == index.end()) continue;
    all.push_back(it->second);
    if (i == n - 1) last = it->second;
  }
  // selectAscending needs distinct ascending positions, and the old selection may overlap the new
  // keys.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // The positions array set over a selection made Motif read the selected
  // texts it had just freed.
  XmListDeselectAllItems(list);
  selectAscending(all);
  if (notify && last) XmListSelectPos(list, last, True);
}

// Motif recomputes its whole selection on every change: each XmListSelectPos
// rebuilds the selected lists from all items, and XmNselectedPositions looks
// every item up in the array, items times positions. So the rows but the
// last are marked here and the last is selected through Motif, which takes
// the marks into its lists, texts and range anchors in one pass, as the
// array did; the array took no primary selection, and neither does this.
void VwKeyedList::selectAscending(const std::vector<int>& ascending) {
  auto* lw = reinterpret_cast<XmListWidget>(list);
  // Only rows the list has: keys the list lost track of mark nothing.
  const auto end = std::upper_bound(ascending.begin(), ascending.end(), lw->list.itemCount);
  // Both searches rely on the ascending order. With 5 items, 2, 5, 9 is cut to 2, 5: row 2 is
  // marked by hand and row 5 goes through XmListSelectPos.
  const auto begin = std::lower_bound(ascending.begin(), end, 1);
  if (begin == end) return;
  for (auto p = begin; p + 1 < end; ++p) {
    ElementPtr row = lw->list.InternalList[*p - 1];
    row->selected = True;
    row->LastTimeDrawn = False;
  }
  // XmListSelectPos may claim the primary selection according to this field, so it is switched off
  // for the one call and then put back.
  const unsigned char ownership = lw->list.PrimaryOwnership;
  lw->list.PrimaryOwnership = XmOWN_NEVER;
  XmListSelectPos(list, *(end - 1), False);
  lw->list.PrimaryOwnership = ownership;
  // Draws the marked rows where they show, scrolled as they were.
  XmListSetPos(list, lw->list.top_position + 1);
}

// Replaces the selection. In a multiple or extended list, positions out of range are dropped and
// make the result false, while the valid ones are still selected; in a single or browse list only
// the first position counts.
bool VwKeyedList::selectPositions(const int* positions, int n, bool notify) {
  int itemCount = 0;
  unsigned char policy = XmBROWSE_SELECT;
  XtVaGetValues(list, XmNitemCount, &itemCount, XmNselectionPolicy, &policy, nullptr);
  bool ok = true;
  if (policy == XmMULTIPLE_SELECT || policy == XmEXTENDED_SELECT) {
    // One resource change selects them all: a call per position costs the
    // whole list each time.
    std::vector<int> valid;
    valid.reserve(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
      if (positions[i] >= 1 && positions[i] <= itemCount)
        valid.push_back(positions[i]);
      else
        ok = false;
    }
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    XmListDeselectAllItems(list);
    selectAscending(valid);
  } else if (n == 0) {
    XmListDeselectAllItems(list);
  } else if (positions[0] >= 1 && positions[0] <= itemCount) {
    XmListSelectPos(list, positions[0], False);
  } else {
    XmListDeselectAllItems(list);
    ok = false;
  }
  // Only the callback list that fits the policy runs, once, even when the result is false or
  // nothing ended up selected.
  if (notify) {
    const char* name = policy == XmSINGLE_SELECT     ? XmNsingleSelectionCallback
                       : policy == XmMULTIPLE_SELECT ? XmNmultipleSelectionCallback
                       : policy == XmEXTENDED_SELECT ? XmNextendedSelectionCallback
                                                     : XmNbrowseSelectionCallback;
    // The callbacks get null call data instead of an XmListCallbackStruct, so those on this list
    // must not read it unchecked.
    XtCallCallbacks(list, name, nullptr);
  }
  return ok;
}

void VwKeyedList::deselectAll() { XmListDeselectAllItems(list); }

bool VwKeyedList::deselectKey(uint64_t key) {
  int p = positionOfKey(key);
  if (!p) return false;
  XmListDeselectPos(list, p);
  return true;
}

// Works on the text alone, without the keys; on a match it also scrolls until the item is the last
// visible row.
bool VwKeyedList::selectItem(const char* text, bool notify) {
  XmString s = VwCreateXmString(text);
  bool found = XmListItemExists(list, s);
  if (found) {
    XmListSelectItem(list, s, notify);
    XmListSetBottomItem(list, s);
  }
  XmStringFree(s);
  return found;
}

void VwKeyedList::setTopPosition(int position) { XmListSetPos(list, position); }
void VwKeyedList::setBottomPosition(int position) { XmListSetBottomPos(list, position); }
void VwKeyedList::setTopKey(uint64_t key) {
  if (int p = positionOfKey(key)) setTopPosition(p);
}
void VwKeyedList::setBottomKey(uint64_t key) {
  if (int p = positionOfKey(key)) setBottomPosition(p);
}
