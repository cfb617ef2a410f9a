/*
 * Carries out list operations on several items at once by turning the kit's arrays into the plain
 * arrays and counts that the keyed list and Motif take, and by copying results back. All of it
 * rests on keyedList, so adopt() comes first: only the destructor, adopt() and
 * setSelectionPolicy() test that pointer for null. Positions count from 1. Operations that look up
 * several keys build one index from key to position for the whole call.
 */
#include "widgets/VwListCore.h"

#include <Xm/List.h>

#include <cstdlib>
#include <vector>

#include "widgets/VwArgList.h"

// With ownsKeyedList at 0 the keyed list belongs to someone else, and the pointer is merely
// dropped.
VwListCore::~VwListCore() {
  if (ownsKeyedList && keyedList) {
    keyedList->release();
    delete keyedList;
  }
  keyedList = nullptr;
  ownsKeyedList = 0;
}

// May be called again, but pointers to the former keyed list dangle afterwards. The remembered
// selectionPolicy is not applied to the new list here; that takes a call of setSelectionPolicy().
void VwListCore::adopt(Widget list) {
  if (ownsKeyedList && keyedList) {
    keyedList->release();
    delete keyedList;
  }
  keyedList = new VwKeyedList(list);
  ownsKeyedList = 1;
}

// Without a list the policy is only remembered.
void VwListCore::setSelectionPolicy(int policy) {
  selectionPolicy = policy;
  if (keyedList) XtVaSetValues(keyedList->widget(), XmNselectionPolicy, (unsigned char)policy, nullptr);
}

void VwListCore::hide() { XtUnmanageChild(keyedList->widget()); }
void VwListCore::show() { XtManageChild(keyedList->widget()); }

int VwListCore::selectedItemCount() const {
  int n = 0;
  XtVaGetValues(keyedList->widget(), XmNselectedItemCount, &n, nullptr);
  return n;
}

VtDArray<VtStr> VwListCore::selectedItems() const {
  XmStringTable items = nullptr;
  int n = 0;
  // XtVaGetValues hands out the widget's own string table, not a copy, so it is read at once and
  // must not be freed.
  XtVaGetValues(keyedList->widget(), XmNselectedItems, &items, XmNselectedItemCount, &n, nullptr);
  VtDArray<VtStr> out;
  for (int i = 0; i < n; ++i) out.append(VtStr(VwXmStringText(items[i])));
  return out;
}

VtDArray<int> VwListCore::selectedPositions() const {
  int* p = nullptr;
  int n = 0;
  keyedList->selectedPositions(&p, &n);
  VtDArray<int> out;
  for (int i = 0; i < n; ++i) out.append(p[i]);
  // The array is this caller's to free. It starts as null, which free() accepts.
  free(p);
  return out;
}

VtDArray<void*> VwListCore::selectedKeys() const {
  uint64_t* k = nullptr;
  int n = 0;
  keyedList->selectedKeys(&k, &n);
  VtDArray<void*> out;
  for (int i = 0; i < n; ++i) out.append(reinterpret_cast<void*>(k[i]));
  free(k);
  return out;
}

VtArray<void*> VwListCore::keys() const {
  VtArray<void*> out;
  // Runs from 1 through count(), so out[0] is the key of position 1.
  for (int p = 1; p <= keyedList->count(); ++p) out.append(reinterpret_cast<void*>(keyedList->keyAt(p)));
  return out;
}

bool VwListCore::selectPositions(const VtDArray<int>& positions, bool notify) {
  return keyedList->selectPositions(positions.begin(), positions.count(), notify);
}

bool VwListCore::selectKeys(const VtDArray<void*>& keys, bool notify) {
  const std::unordered_map<uint64_t, int> index = keyedList->keyArray.index();
  VtDArray<int> positions;
  positions.setCount(keys.count());
  for (int i = 0; i < keys.count(); ++i) {
    auto it = index.find(reinterpret_cast<uint64_t>(keys[i]));
    // Keeps positions parallel to keys: with A at 1, C at 3 and X not in the list, the keys A, X,
    // C give 1, 0, 3.
    positions[i] = it == index.end() ? 0 : it->second;
  }
  return selectPositions(positions, notify);
}

void VwListCore::insertItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys, int position) {
  if (texts.isEmpty()) return;
  std::vector<const char*> t;
  std::vector<uint64_t> k;
  for (int i = 0; i < texts.count(); ++i) {
    // Only the pointer is stored; it stays good because texts outlives the call below.
    t.push_back(texts[i].chars());
    // Three texts with two keys give the third item key 0; surplus keys are ignored.
    k.push_back(i < keys.count() ? reinterpret_cast<uint64_t>(keys[i]) : 0);
  }
  keyedList->insertItems(t.data(), k.data(), int(t.size()), position);
}

void VwListCore::deleteKeys(const VtDArray<void*>& keys) {
  if (keys.isEmpty()) return;
  std::vector<uint64_t> k;
  for (int i = 0; i < keys.count(); ++i) k.push_back(reinterpret_cast<uint64_t>(keys[i]));
  keyedList->deleteKeys(k.data(), int(k.size()));
}

void VwListCore::deletePositions(const VtDArray<int>& positions) {
  if (positions.isEmpty()) return;
  keyedList->deletePositions(positions.begin(), positions.count());
}

void VwListCore::setKeyText(void* key, const char* text, bool reselect) {
  if (reselect)
    keyedList->setKeyText(reinterpret_cast<uint64_t>(key), text);
  else
    keyedList->setKeyTextNoReselect(reinterpret_cast<uint64_t>(key), text);
}

void VwListCore::replaceItemsAt(const VtDArray<VwListPosItem_t>& items) {
  const int n = items.count();
  if (n == 0) return;
  std::vector<int> positions;
  std::vector<XmString> texts;
  for (int i = 0; i < n; ++i) {
    // A key that is not in the list has position 0, which is no item.
    if (items[i].position < 1 || items[i].position > keyedList->count()) continue;
    positions.push_back(items[i].position);
    texts.push_back(VwCreateXmString(items[i].text.chars()));
  }
  // Taken before the replacement, which may change the selection; it is put back afterwards
  // without notifying.
  VtDArray<int> selected = selectedPositions();
  if (positions.empty()) return;
  XmListReplacePositions(keyedList->widget(), positions.data(), texts.data(), int(positions.size()));
  if (!selected.isEmpty())
    selectPositions(selected, false);
  else if (keyedList->hasSelection())
    keyedList->deselectAll();
  // The list widget makes its own copies of the strings, so these are freed here.
  for (XmString s : texts) XmStringFree(s);
}

void VwListCore::replaceItemsOf(const VtDArray<VwListClosureItem_t>& items) {
  const std::unordered_map<uint64_t, int> index = keyedList->keyArray.index();
  VtDArray<VwListPosItem_t> at;
  at.setCount(items.count());
  for (int i = 0; i < items.count(); ++i) {
    auto it = index.find(items[i].key);
    at[i].position = it == index.end() ? 0 : it->second;
    at[i].text = items[i].text;
  }
  // Keys that were not found arrive with position 0 and are skipped there.
  replaceItemsAt(at);
}
