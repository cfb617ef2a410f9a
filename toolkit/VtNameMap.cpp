/*
 * Applies the renaming rule: map() first looks the name up in the keep-set, then runs the prefix
 * rule and feeds its result to the suffix rule. The set holds heap copies of the names, which the
 * destructor frees.
 */
#include "toolkit/VtNameMap.h"

#include <cstring>

namespace {

int compareNames(const void* a, const void* b) {
  return strcmp(static_cast<const VtStr*>(a)->chars(), static_cast<const VtStr*>(b)->chars());
}

void destroyName(void* element, void*) { delete static_cast<VtStr*>(element); }

// Null and "" are the same here: no text.
bool sameText(const VtStr& a, const VtStr& b) { return strcmp(a.chars(), b.chars()) == 0; }

}  // namespace

VtNameMap::~VtNameMap() { keep.clear(destroyName, nullptr); }

void VtNameMap::keepName(const VtStr& name) {
  VtStr* copy = new VtStr(name);
  // Getting back another pointer means an equal name was already in the set, so the copy was not
  // taken over.
  if (keep.findOrInsert(copy, compareNames) != copy) delete copy;
}

bool VtNameMap::isKept(const VtStr& name) const { return keep.findEqual(&name, compareNames) != nullptr; }

bool VtNameMap::isActive() const {
  return !sameText(prefixFrom, prefixTo) || !sameText(suffixFrom, suffixTo);
}

// With prefix "L_" to "Left" and suffix "_jnt" to "", "L_arm_jnt" becomes "Leftarm_jnt" and then
// "Leftarm".
VtStr VtNameMap::map(const VtStr& name) const {
  if (name.isNull() || isKept(name)) return name;
  VtStr r(name);
  if (!sameText(prefixFrom, prefixTo)) {
    if (prefixFrom.isEmpty()) {
      r = prefixTo + r;
    } else if (r.compareStart(prefixFrom.chars()) == 0) {
      r = prefixTo + r.tail(prefixFrom.length());
    }
  }
  if (!sameText(suffixFrom, suffixTo)) {
    if (suffixFrom.isEmpty()) {
      r += suffixTo.chars();
    } else if (r.endsWith(suffixFrom)) {
      r = r.left(r.length() - suffixFrom.length()) + suffixTo;
    }
  }
  return r.isEmpty() ? name : r;
}
