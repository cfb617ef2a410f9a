#pragma once
// The drawable graphic model: the table of drawable bodies indexed by body
// id (body 0 the root "ReferenceSystemZero", free ids null), which the
// model owns.
#include <cstdint>

#include "toolkit/VtArray.h"

class VagBody;

class VagGraphicModel {
 public:
  static constexpr uint32_t kMarker = 0x661774a;

  VagGraphicModel() = default;
  VagGraphicModel(const VagGraphicModel&) = delete;
  VagGraphicModel& operator=(const VagGraphicModel&) = delete;
  ~VagGraphicModel();

  // Null for an index outside the table or a free id.
  VagBody* body(int index) const { return index >= 0 && index < bodies.count() ? bodies[index] : nullptr; }

  uint32_t marker = kMarker;
  VtDArray<VagBody*> bodies;  // owned
};
