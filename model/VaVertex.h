#pragma once
// Model vertices and the effects by which they deform when the model is
// posed: flex (follow the parent body), flex2 (follow another body), bulge,
// morph and blend. A vertex owns its effects; copies clone them.
#include <cstdint>
#include <iosfwd>
#include <set>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// Type codes of the effect kinds (not their ids in the version-1 file).
enum VaVertexEffectType {
  VA_MORPH_L1V2_EFFECT = 0,
  VA_BULGE_EFFECT = 1,
  VA_FLEX_EFFECT = 2,
  VA_FLEX2_EFFECT = 3,
  VA_BLEND_EFFECT = 4,
};

class Va_VertexEffect {
 public:
  static constexpr uint64_t kMarker = 0x821714;
  virtual ~Va_VertexEffect() { marker = 0; }
  // Reads the kind's fields in their version-1 form; failures go to the
  // process-wide chain.
  virtual void read(std::istream& in) = 0;
  virtual void write(std::ostream& out) const = 0;
  virtual Va_VertexEffect* clone() const = 0;

  uint64_t marker;
  const int32_t type;

 protected:
  explicit Va_VertexEffect(int32_t typeCode) : marker(kMarker), type(typeCode) {}
  Va_VertexEffect(const Va_VertexEffect& other) : marker(kMarker), type(other.type) {}
  Va_VertexEffect& operator=(const Va_VertexEffect&) { return *this; }
};

class VaVertexMorphL1V2Effect : public Va_VertexEffect {
 public:
  VaVertexMorphL1V2Effect() : Va_VertexEffect(VA_MORPH_L1V2_EFFECT) {}
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Va_VertexEffect* clone() const override { return new VaVertexMorphL1V2Effect(*this); }

  VtPoint op;
  int32_t vn = 0;
  float lv = 0;
  float uv = 0;
};

class VaVertexBulgeEffect : public Va_VertexEffect {
 public:
  VaVertexBulgeEffect() : Va_VertexEffect(VA_BULGE_EFFECT) {}
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Va_VertexEffect* clone() const override { return new VaVertexBulgeEffect(*this); }

  VtPoint bo;
  VtPoint bc;
  float br = 0;
  int32_t vn = 0;
  float fv = 0;
};

class VaVertexFlexEffect : public Va_VertexEffect {
 public:
  explicit VaVertexFlexEffect(float w = 0) : Va_VertexEffect(VA_FLEX_EFFECT), weight(w) {}
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Va_VertexEffect* clone() const override { return new VaVertexFlexEffect(*this); }

  float weight;
};

class VaVertexFlex2Effect : public Va_VertexEffect {
 public:
  explicit VaVertexFlex2Effect(float w = 0, int32_t body = 0)
      : Va_VertexEffect(VA_FLEX2_EFFECT), weight(w), bodyId(body) {}
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Va_VertexEffect* clone() const override { return new VaVertexFlex2Effect(*this); }

  float weight;
  int32_t bodyId;
};

class VaVertexBlendEffect : public Va_VertexEffect {
 public:
  VaVertexBlendEffect() : Va_VertexEffect(VA_BLEND_EFFECT) {}
  // Nothing of a blend effect is stored in the version-1 file.
  void read(std::istream&) override {}
  void write(std::ostream&) const override {}
  Va_VertexEffect* clone() const override { return new VaVertexBlendEffect(*this); }

  VtPoint offset;
  VtStr sliderGroupName;
  VtStr sliderName;
};

// The effect list of a vertex. Copy construction clones the entries; the
// destructor frees only the pointer storage (the vertex deletes the effects).
class VaVertexEffects : public VtDArray<Va_VertexEffect*> {
 public:
  VaVertexEffects() = default;
  VaVertexEffects(const VaVertexEffects& other);
  VaVertexEffects(VaVertexEffects&& other) noexcept = default;
  VaVertexEffects& operator=(const VaVertexEffects& other) {
    assign(other);
    return *this;
  }
  VaVertexEffects& operator=(VaVertexEffects&& other) noexcept;
  ~VaVertexEffects() override = default;
  // Deletes the own effects, then clones the other list's.
  void assign(const VaVertexEffects& other);
  // Deletes every effect and empties the list.
  void clear();
};

class VaVertex : public VtPoint {
 public:
  VaVertex() = default;
  explicit VaVertex(const VtPoint& p) : VtPoint(p) {}
  VaVertex(float px, float py, float pz) : VtPoint(px, py, pz) {}
  VaVertex(const VaVertex& other) = default;
  VaVertex(VaVertex&& other) noexcept = default;
  VaVertex& operator=(const VaVertex& other);
  VaVertex& operator=(VaVertex&& other) noexcept;
  virtual ~VaVertex();

  void setPosition(const VtPoint& p) {
    x = p.x;
    y = p.y;
    z = p.z;
  }
  // p = p·M in the row-vector convention; effects unchanged.
  void transform(const VtCoordSystem& m);
  // Takes ownership.
  void addEffect(Va_VertexEffect* effect);
  // Merges into an existing flex (flex2 of the same body) effect and returns
  // false, leaving the new effect to the caller; otherwise appends it.
  bool addFlexEffect(Va_VertexEffect* effect);
  bool addFlex2Effect(Va_VertexEffect* effect);
  // Takes the effect out (the last entry moves into its place) without
  // deleting it.
  void removeEffect(Va_VertexEffect* effect);
  void renameFlex2Body(int oldId, int newId);
  void normalizeFlex2Weights();
  bool hasDistinctFlex2Bodies() const;
  void collectFlex2Bodies(VtList<int>& ids) const;
  // Appends a flex effect when the other body is the parent of the vertex's
  // body, a flex2 effect toward it otherwise.
  void addFlexToBody(int otherBodyId, int parentId, float weight);
  // Removes and deletes every flex2 effect toward the body.
  void removeFlex2EffectsTo(int bodyId);
  // Appends a clone of each effect of the list.
  void addEffectClones(const VtList<Va_VertexEffect*>& list);
  void reset();

  // The version-1 vertex fragment: x y z, effects, -1.
  void read(std::istream& in);
  void write(std::ostream& out) const;

  VaVertexEffects effects;
};

// Vertices move bytewise when their array grows: the effect list is a plain
// pointer block and the rest is plain data.
template <>
struct VtBytewiseMovable<VaVertex> : std::true_type {};

// Removes from every vertex each flex2 effect toward a body outside the set;
// true when any was removed.
bool VaRemoveFlex2EffectsOutside(VtDArray<VaVertex>& vertices, const std::set<int>& bodyIds);
// Unit normal of the polygon through the vertices; zero when degenerate.
VtPoint VaVertexListNormal(const VtDArray<VaVertex>& vertices);

// Exact float equality of the positions (a NaN equals nothing).
inline bool VaSamePosition(const VtPoint& a, const VtPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Formatted reads of the version-1 records: a real is read as a decimal
// number and stored as a float. True when the stream is still good.
bool VaReadReal(std::istream& in, float& v);
// A decimal int, failing (stream failed) on overflow.
bool VaReadInt(std::istream& in, int& v);
inline bool VaReadRealTriple(std::istream& in, float& a, float& b, float& c) {
  return VaReadReal(in, a) && VaReadReal(in, b) && VaReadReal(in, c);
}
