/*
 * Keeps a group's sliders in declared order beside a list of their positions sorted by name, so
 * that names resolve by binary search while values are written by position. Replacing the sliders
 * rebuilds that list in the same call. A group map resolves the slider names of a mapping through
 * it once and stores positions, which setValue can then take directly.
 */
#include "animation/VagSliderGroup.h"

#include <cstring>

#include "model/description/VaModelDescription.h"
#include "motion/VaGraphicMapping.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// A name and the slider position it came from, sorted together.
struct NamedPosition {
  VtStr name;
  int position;
};

}  // namespace

template <>
struct VtBytewiseMovable<NamedPosition> : std::true_type {};

// Sorts copies of the names and keeps the position that travelled with each: sliders named c, a, b
// give the index 1, 2, 0. The sliders themselves stay in order, so positions held by maps and
// effects are not disturbed by the sort.
void VagSliderGroup::rebuildSortedIndex(const VtArray<VagSlider>& sliders) {
  // Names come from files: the sort must not recurse as deep as the group
  // is long, which VtQuickSort guarantees by recursing into the smaller side.
  VtDArray<NamedPosition> names;
  names.resize(sliders.count());
  for (int i = 0; i < sliders.count(); ++i) names[i] = NamedPosition{sliders[i].name, i};
  names.sort([](const NamedPosition* a, const NamedPosition* b) {
    if (a->name < b->name) return -1;
    return b->name < a->name ? 1 : 0;
  });
  sortedIndex_.setCount(names.count());
  for (int i = 0; i < names.count(); ++i) sortedIndex_[i] = names[i].position;
}

void VagSliderGroup::set(const VaMDSliderGroup& declared) {
  id = -1;
  name = declared.name;
  sliders_.resize(declared.sliders.count());
  for (int i = 0; i < sliders_.count(); ++i) {
    // Names are reassigned by position and values are left alone: redeclaring a, b as b, a leaves
    // the old value of a at position 0, which is now b.
    sliders_[i].index = i;
    sliders_[i].name = declared.sliders[i];
  }
  rebuildSortedIndex(sliders_);
}

void VagSliderGroup::setSliders(const VtArray<VagSlider>& sliders) {
  rebuildSortedIndex(sliders);
  sliders_ = sliders;
}

int VagSliderGroup::findSlider(const VtStr& sought) const {
  int lo = 0, hi = sortedIndex_.count() - 1;
  while (hi >= lo) {
    const int mid = (lo + hi) / 2;
    // The search runs over places in the index, but the result is the slider position stored
    // there, since callers address the sliders array.
    const int s = sortedIndex_[mid];
    const VtStr& candidate = sliders_[s].name;
    if (sought == candidate) return s;
    if (sought < candidate)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

void VagSliderGroup::setValues(const VtArray<float>& values) {
  const int n = values.count() < sliders_.count() ? values.count() : sliders_.count();
  for (int i = 0; i < n; ++i) sliders_[i].value = values[i];
}

bool VagSliderGroup::setValue(int position, float value) {
  if (position < 0 || position >= sliders_.count()) return false;
  sliders_[position].value = value;
  return true;
}

void VagSliderGroup::toMDSliderGroup(VaMDSliderGroup& out) const {
  out.name = name;
  VtDArray<VtStr> names;
  names.resize(sliders_.count());
  for (int i = 0; i < sliders_.count(); ++i) names[i] = sliders_[i].name;
  out.setSliders(names);
}

void VagSliderGroupMap::set(const VaBlendEffectMap& entry, const VtArray<VagSliderGroup*>& groups) {
  clear();
  group = nullptr;
  for (VagSliderGroup* g : groups) {
    // Null entries are passed over, and the first group with the name wins.
    if (g && g->name == entry.sliderGroup) {
      group = g;
      break;
    }
  }
  if (!group) {
    VtReportError("The mapping specifies a slider group that doesn't exist in the model.");
    return;
  }
  for (const VaBlendEffectSlider& pair : entry.sliders) {
    const int position = group->findSlider(pair.name);
    if (position == -1) {
      // Composed as a string: a long slider name must not be cut.
      VtReportWarningStr(VtStr("The mapping specifies slider ") + pair.name +
                         ", which doesn't exist in the model.");
      continue;
    }
    append(VagSliderMap{position, pair.sysVarId});
  }
}
