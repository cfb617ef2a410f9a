#pragma once
// Slider groups of a drawable graphic model and the maps that link them to a
// motion. A blend effect moves a vertex by its offset times the value of one
// slider; an animation writes the sliders' values from system variables on
// every frame through its group maps.
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

struct VaMDSliderGroup;
struct VaBlendEffectMap;

struct VagSlider {
  int index = -1;  // position in the group
  VtStr name{""};
  float value = 0.0f;
};

template <>
struct VtBytewiseMovable<VagSlider> : std::true_type {};

// A named group of sliders with an index of the slider positions sorted by
// name. The sliders and the index change only together, so both are read
// through accessors; values may be set freely.
class VagSliderGroup {
 public:
  // Takes the declared group: id back to -1, the declared name, one slider
  // per declared name. Kept sliders keep their values, new ones start at 0.
  void set(const VaMDSliderGroup& declared);
  void setSliders(const VtArray<VagSlider>& sliders);
  // The position of the slider with that name, or -1. With equal names any
  // one of them.
  int findSlider(const VtStr& name) const;
  // The value at each position that both arrays have.
  void setValues(const VtArray<float>& values);
  // False (nothing set) for a position outside the group.
  bool setValue(int position, float value);
  void toMDSliderGroup(VaMDSliderGroup& out) const;

  const VtDArray<VagSlider>& sliders() const { return sliders_; }
  const VtDArray<int>& sortedIndex() const { return sortedIndex_; }

  int id = -1;  // the graphic model numbers its groups from 1
  VtStr name{""};

 private:
  void rebuildSortedIndex(const VtArray<VagSlider>& sliders);

  VtDArray<VagSlider> sliders_;
  VtDArray<int> sortedIndex_;
};

struct VagSliderMap {
  int sliderIndex = 0;  // position in the group's sliders
  int sysVarId = 0;     // system variable numbered from 1
};

template <>
struct VtBytewiseMovable<VagSliderMap> : std::true_type {};

// The sliders of one group that a mapping drives, with their variables.
class VagSliderGroupMap : public VtDArray<VagSliderMap> {
 public:
  // Rebuilds the map from one blend-effect map of a mapping. A group the
  // model lacks is an error on the process-wide chain (empty map, null
  // group); a slider the group lacks is a warning and is left out.
  void set(const VaBlendEffectMap& entry, const VtArray<VagSliderGroup*>& groups);

  VagSliderGroup* group = nullptr;  // not owned
};
