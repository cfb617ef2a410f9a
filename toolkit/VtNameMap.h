#pragma once
// A renaming rule for names: names in a keep-set are never changed; the
// others get a prefix and a suffix replaced. The motion interchange formats
// rename the names held by an AMC motion with it.
#include "toolkit/VtSortedSet.h"
#include "toolkit/VtStr.h"

class VtNameMap {
 public:
  VtNameMap() = default;
  ~VtNameMap();
  VtNameMap(const VtNameMap&) = delete;
  VtNameMap& operator=(const VtNameMap&) = delete;

  // Adds a name that map() leaves alone.
  void keepName(const VtStr& name);
  bool isKept(const VtStr& name) const;
  // False when both rules are inactive (from equals to for each), so that a
  // caller can skip the whole renaming pass.
  bool isActive() const;

  // The mapped name: the prefix rule (an empty prefixFrom prepends
  // prefixTo; otherwise a leading prefixFrom becomes prefixTo), then the
  // suffix rule likewise at the end. A null name, a kept name and a name
  // that would become empty are returned unchanged.
  VtStr map(const VtStr& name) const;

  VtSortedSet keep;  // VtStr elements owned by the map, in strcmp order
  VtStr prefixFrom, prefixTo;
  VtStr suffixFrom, suffixTo;
};
