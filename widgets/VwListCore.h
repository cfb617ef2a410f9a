#pragma once
// The selection policy and the keyed list of a list control, with the bulk
// operations: selection as positions, keys or texts, selecting, inserting,
// deleting and replacing several items at once.
#include <Xm/Xm.h>

#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "widgets/VwKeyedList.h"

struct VwListPosItem_t {
  int32_t position = 0;
  VtStr text;
};
struct VwListClosureItem_t {
  uint64_t key = 0;
  VtStr text;
};

class VwListCore {
 public:
  VwListCore() = default;
  ~VwListCore();
  VwListCore(const VwListCore&) = delete;
  VwListCore& operator=(const VwListCore&) = delete;

  // A new keyed list over the XmList, owned by the core.
  void adopt(Widget list);
  void setSelectionPolicy(int policy);
  void hide();
  void show();
  int selectedItemCount() const;
  VtDArray<VtStr> selectedItems() const;
  VtDArray<int> selectedPositions() const;
  VtDArray<void*> selectedKeys() const;
  VtArray<void*> keys() const;
  bool selectPositions(const VtDArray<int>& positions, bool notify);
  bool selectKeys(const VtDArray<void*>& keys, bool notify);
  void insertItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys, int position);
  void deleteKeys(const VtDArray<void*>& keys);
  void deletePositions(const VtDArray<int>& positions);
  void setKeyText(void* key, const char* text, bool reselect);
  void replaceItemsAt(const VtDArray<VwListPosItem_t>& items);
  void replaceItemsOf(const VtDArray<VwListClosureItem_t>& items);

  int ownsKeyedList = 0;
  int selectionPolicy = XmBROWSE_SELECT;
  VwKeyedList* keyedList = nullptr;
};
