#pragma once
// The one program-wide state of an OpenGL selection pick. A pick begins
// around the pointer, the scene is drawn again while every drawn body
// registers itself and loads its registration index as its GL name, and the
// end of the pick reads back which registered bodies were hit and at what
// depth. Picks do not nest; drawing code asks isPicking whether to register.
#include <cfloat>
#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/VtVec.h"

class VagAnim;
class VagBody;

// A registered body: the animation drawing it, the body, and the depth of
// its nearest hit (FLT_MAX until hit).
struct VagPickAnimBody {
  VagAnim* anim = nullptr;
  VagBody* body = nullptr;
  float depth = FLT_MAX;
};

class VagPickContext {
 public:
  static constexpr int kInitialEntries = 250;
  static constexpr int kGrowth = 25;

  VagPickContext();
  VagPickContext(const VagPickContext&) = delete;
  VagPickContext& operator=(const VagPickContext&) = delete;
  ~VagPickContext();

  void setRegionSize(float width, float height);
  // Enters GL selection mode with a pick matrix around (x, y), window
  // coordinates bottom-up; the projection in force is kept for the end.
  void beginPick(float x, float y);
  // An entry for the body and the innermost animation being drawn (null
  // when none); its index is the GL name to load.
  int registerBody(VagBody* body);
  // Leaves selection mode, restores the projection and marks the hits.
  void endPick();
  // The hit entries in name (drawing) order.
  void results(VtDArray<VagPickAnimBody>& out) const;
  bool isPicking() const { return selectBuffer != nullptr; }
  // What every render and pick starts with: exactly 250 entries (those
  // beyond dropped, the others kept until reused) and the next name 0.
  void resetEntries();
  // Marks the hits of `hits` select records in a buffer of `size` words.
  // Only records wholly inside the buffer are read; names that were never
  // registered in this pick are ignored.
  void markHits(const uint32_t* buffer, int size, int hits);

  float regionWidth = 4;
  float regionHeight = 4;
  VtVec<VagAnim*> animStack;  // innermost last
  VtDArray<VagPickAnimBody> entries;
  VtDArray<int> hitFlags;
  int nextName = 0;
  int hitCount = 0;
  float savedProjection[16] = {};
  uint32_t* selectBuffer = nullptr;
};

// The size of the select buffer, in names.
int& VagSelectBufferSize();
VagPickContext& VagProgramPickContext();
