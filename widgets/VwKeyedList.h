#pragma once
// A Motif list with one 64-bit key per item, so that callers address items
// by a key of their own. Positions are Motif positions: 1 is the first item.
// A key that is not in the list (position 0) never acts on the last item.
#include <Xm/Xm.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The keys in item order, without a display: insert, delete, move and
// first-match look-up.
class VwKeyArray {
 public:
  int count() const { return int(keys_.size()); }
  uint64_t at(int position) const { return keys_[size_t(position - 1)]; }
  void set(int position, uint64_t key) { keys_[size_t(position - 1)] = key; }
  // 0 when absent; the first match.
  int positionOf(uint64_t key) const;
  // Clamped to 1..count + 1.
  void insert(int position, const uint64_t* keys, int n);
  void remove(int position);
  // Distinct positions within 1..count, ascending; the others are dropped.
  static std::vector<int> validPositions(const int* positions, int n, int count);
  void removePositions(const std::vector<int>& ascending);
  // The item at from lands at to (both within 1..count), the ones between
  // shift by one.
  void move(int from, int to);
  void clear() { keys_.clear(); }
  // Key to position of its first item, for calls that look up many keys.
  std::unordered_map<uint64_t, int> index() const;
  uint64_t* data() { return keys_.empty() ? nullptr : keys_.data(); }

 private:
  std::vector<uint64_t> keys_;
};

class VwKeyedList {
 public:
  static constexpr int32_t kMarker = 9536115;

  explicit VwKeyedList(Widget list);
  void release();
  Widget widget() const { return list; }
  bool isInvalid() const;

  bool containsKey(uint64_t key) const { return positionOfKey(key) != 0; }
  int positionOfKey(uint64_t key) const { return keyArray.positionOf(key); }
  uint64_t keyAt(int position) const { return keyArray.at(position); }
  void setKeyAt(int position, uint64_t key) { keyArray.set(position, key); }
  void replaceKey(uint64_t oldKey, uint64_t newKey);
  uint64_t* keys(int* n);
  uint64_t firstKey() const { return keyArray.at(1); }
  uint64_t lastKey() const { return keyArray.at(keyArray.count()); }

  int itemCount() const;
  int topItemPosition() const;
  int visibleItemCount() const;
  int bottomItemPosition() const { return topItemPosition() + visibleItemCount() - 1; }
  // Valid until the next call.
  const char* itemText(int position);
  // Null for an absent key.
  const char* itemTextOfKey(uint64_t key);
  bool itemExists(const char* text) const;
  int itemPosition(const char* text) const;
  void insertItem(const char* text, uint64_t key, int position);
  void appendItem(const char* text, uint64_t key);
  // Appends when beforeKey is absent.
  void insertItemBeforeKey(const char* text, uint64_t key, uint64_t beforeKey);
  void insertItems(const char* const* texts, const uint64_t* keys, int n, int position);
  void deletePosition(int position);
  void deleteKey(uint64_t key);
  void deletePositions(const int* positions, int n);
  void deleteKeys(const uint64_t* keys, int n);
  void deleteAllItems();
  void deleteFirstSelected();
  void replaceItems(XmString* items, int n, int position);
  void setItemText(int position, const char* text, bool reselectPositions = true);
  void setKeyText(uint64_t key, const char* text);
  void setKeyTextNoReselect(uint64_t key, const char* text);
  void swapPositions(int a, int b);
  void swapKeys(uint64_t a, uint64_t b);
  void moveKeyToPosition(uint64_t key, int position);
  void moveKeyToTop(uint64_t key) { moveKeyToPosition(key, 1); }
  // Right after the reference (to the top when it is absent).
  void moveKeyAfter(uint64_t key, uint64_t referenceKey);

  // Malloc'ed arrays the caller frees; null and 0 when nothing is selected.
  void selectedPositions(int** positions, int* n) const;
  void selectedKeys(uint64_t** keys, int* n) const;
  bool hasSelection() const;
  int firstSelectedPosition() const;
  uint64_t firstSelectedKey() const;
  const char* firstSelectedText();
  bool isPositionSelected(int position) const;
  bool isKeySelected(uint64_t key) const;
  void selectPosition(int position, bool notify);
  void selectKey(uint64_t key, bool notify);
  void selectKeys(const uint64_t* keys, int n, bool notify);
  bool selectPositions(const int* positions, int n, bool notify);
  void deselectAll();
  bool deselectKey(uint64_t key);
  bool selectItem(const char* text, bool notify);
  void setTopPosition(int position);
  void setBottomPosition(int position);
  void setTopKey(uint64_t key);
  void setBottomKey(uint64_t key);

  int32_t marker = kMarker;
  Widget list;
  VwKeyArray keyArray;
  int32_t count() const { return keyArray.count(); }

 private:
  // Selects the items of the keys again, quietly.
  void reselect(const uint64_t* keys, int n);
  // Selects distinct positions, ascending, in a multiple or extended list
  // with nothing selected, quietly; positions past its items are dropped.
  void selectAscending(const std::vector<int>& ascending);
  char* text_ = nullptr;
};
