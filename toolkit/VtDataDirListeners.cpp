#include "toolkit/VtDataDirListeners.h"

#include <algorithm>

namespace {
std::vector<void*>* lists[2] = {nullptr, nullptr};
}

std::vector<void*>* VtDataDirListenerList(VtDataDirListenerKind kind) { return lists[kind]; }

void VtSetDataDirListenerList(VtDataDirListenerKind kind, std::vector<void*>* list) { lists[kind] = list; }

void VtAddDataDirListener(VtDataDirListenerKind kind, void* object) {
  std::vector<void*>* list = lists[kind];
  if (list && std::find(list->begin(), list->end(), object) == list->end()) list->push_back(object);
}

void VtRemoveDataDirListener(VtDataDirListenerKind kind, void* object) {
  std::vector<void*>* list = lists[kind];
  if (list) list->erase(std::remove(list->begin(), list->end(), object), list->end());
}
