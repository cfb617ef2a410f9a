#pragma once
// Helpers for VtList<T*> lists whose entries the holder owns.
#include "toolkit/VtList.h"

// Each element pointer of the list, in order (null entries included).
template <class T, class F>
void VaForEach(const VtList<T*>& list, F f) {
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next()) f(*VtList<T*>::item(r.begin()));
}

// Deletes every element and empties the list, from its last entry to its first.
template <class T>
void VaDeleteAll(VtList<T*>& list) {
  while (list.count() > 0) {
    T** p = static_cast<T**>(list.remove(list.lastNode()));
    delete *p;
    delete p;
  }
}

// Appends a copy of every element of another list (a null entry stays null).
template <class T>
void VaAppendCopies(VtList<T*>& to, const VtList<T*>& from) {
  VaForEach(from, [&](T* e) { to.append(e ? new T(*e) : nullptr); });
}

// The first element for which the predicate holds, or null.
template <class T, class P>
T* VaFindFirst(const VtList<T*>& list, P pred) {
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next()) {
    T* e = *VtList<T*>::item(r.begin());
    if (e && pred(e)) return e;
  }
  return nullptr;
}
