#pragma once
// Drawable vertices and their effects. A drawable body keeps its geometry as
// VagVertex objects that its elements share by pointer; each vertex has a
// current position and normal, reset to the rest shape and deformed on every
// drawn frame, and owns the drawable forms of the model vertex's effects.
//
// Flex weights: a vertex follows its own body with whatever weight its flex
// and flex2 effects leave over. A flex effect follows the body's flex body
// (the one a caller names, usually the parent), a flex2 effect the body it
// names. The weight maps below give one weight per body id.
#include <cstdint>
#include <map>

#include "model/VaVertex.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VaFlexibleVertex;
class VagSliderGroup;
struct VagSlider;
class VagVertex;

// Body id to weight, in ascending body-id order.
using VagFlexWeightMap = std::map<int, float>;

class Vag_VertexEffect : public Va_VertexEffect {
 public:
  // The version-1 record belongs to the model's effects; drawable effects
  // neither read nor write it.
  void read(std::istream&) override {}
  void write(std::ostream&) const override {}
  Va_VertexEffect* clone() const override { return cloneDrawable(); }
  // A new effect of the same class with the same members, owned by the caller.
  virtual Vag_VertexEffect* cloneDrawable() const = 0;
  // Deforms the vertex's position in place under the frame.
  virtual void apply(VagVertex&, const VtCoordSystem&) const {}

 protected:
  explicit Vag_VertexEffect(int32_t typeCode) : Va_VertexEffect(typeCode) {}
  Vag_VertexEffect(const Vag_VertexEffect&) = default;
};

class VagVertexMorphL1V2Effect : public Vag_VertexEffect {
 public:
  VagVertexMorphL1V2Effect() : Vag_VertexEffect(VA_MORPH_L1V2_EFFECT) {}
  explicit VagVertexMorphL1V2Effect(const VaVertexMorphL1V2Effect& e)
      : Vag_VertexEffect(VA_MORPH_L1V2_EFFECT), op(e.op), vn(e.vn), lv(e.lv), uv(e.uv) {}
  Vag_VertexEffect* cloneDrawable() const override { return new VagVertexMorphL1V2Effect(*this); }

  VtPoint op;
  int32_t vn = 0;
  float lv = 0;
  float uv = 0;
};

class VagVertexBulgeEffect : public Vag_VertexEffect {
 public:
  VagVertexBulgeEffect() : Vag_VertexEffect(VA_BULGE_EFFECT) {}
  explicit VagVertexBulgeEffect(const VaVertexBulgeEffect& e)
      : Vag_VertexEffect(VA_BULGE_EFFECT), bo(e.bo), bc(e.bc), br(e.br), vn(e.vn), fv(e.fv) {}
  Vag_VertexEffect* cloneDrawable() const override { return new VagVertexBulgeEffect(*this); }

  VtPoint bo;
  VtPoint bc;
  float br = 0;
  int32_t vn = 0;
  float fv = 0;
};

class VagVertexFlexEffect : public Vag_VertexEffect {
 public:
  explicit VagVertexFlexEffect(float w) : Vag_VertexEffect(VA_FLEX_EFFECT), weight(w) {}
  Vag_VertexEffect* cloneDrawable() const override { return new VagVertexFlexEffect(*this); }
  // Blends the vertex toward the inverse of the frame applied to it.
  void apply(VagVertex& vertex, const VtCoordSystem& frame) const override;

  float weight;
};

class VagVertexFlex2Effect : public Vag_VertexEffect {
 public:
  VagVertexFlex2Effect(float w, int32_t body) : Vag_VertexEffect(VA_FLEX2_EFFECT), weight(w), bodyId(body) {}
  Vag_VertexEffect* cloneDrawable() const override { return new VagVertexFlex2Effect(*this); }

  float weight;
  int32_t bodyId;
};

class VagVertexBlendEffect : public Vag_VertexEffect {
 public:
  VagVertexBlendEffect() : Vag_VertexEffect(VA_BLEND_EFFECT) {}
  Vag_VertexEffect* cloneDrawable() const override { return new VagVertexBlendEffect(*this); }
  // The slider the effect follows, or null when its group or slider was not
  // found (or the group has since shrunk): such an effect stays on the vertex
  // but moves nothing and is not written back.
  const VagSlider* slider() const;

  VtPoint offset;
  int32_t sliderIndex = -1;
  VagSliderGroup* group = nullptr;  // not owned
};

class VagVertex : public VtPoint {
 public:
  static constexpr uint64_t kMarker = 0x11937A;

  VagVertex() : marker(kMarker) {}
  // Position from the model vertex, its effects made drawable; blend effects
  // find their slider by group and slider name among the groups.
  VagVertex(const VaVertex& model, const VtArray<VagSliderGroup*>& groups);
  // Copies clone the effects.
  VagVertex(const VagVertex& other);
  VagVertex& operator=(const VagVertex& other);
  virtual ~VagVertex();

  // Takes ownership.
  void addEffect(Vag_VertexEffect* effect);
  // Deletes the effect when the vertex has it; the last entry takes its place.
  void removeEffect(Vag_VertexEffect* effect);
  bool hasEffects() const { return !effects.isEmpty(); }
  bool hasEffect(const Vag_VertexEffect* effect) const;
  // Every effect is alive (true without effects).
  bool effectsValid() const;
  void setNormal(const VtPoint& n) { normal = n; }
  // Position back to rest, then every effect applied in list order.
  void deform(const VtPoint& rest, const VtCoordSystem& frame);

  void renameFlex2Body(int from, int to);
  float flexWeightSum() const;
  // Deletes the flex2 effects toward body and, when body is the flex body,
  // the flex effects too.
  void removeFlexEffectsFor(int body, int flexBody);
  // Deletes every flex and flex2 effect; the others keep their order.
  void removeFlexEffects();
  // Adds the vertex's weight per body into the map; the own body gets what
  // the others leave.
  void flexWeights(VagFlexWeightMap& map, int ownBody, int flexBody) const;
  // Replaces the flex and flex2 effects by those of the map (the own body's
  // entry gives none).
  void setFlexEffects(const VagFlexWeightMap& map, int ownBody, int flexBody);
  void moveFlexWeight(int from, int to, int ownBody, int flexBodyBefore, int flexBodyAfter);

  // Writes the vertex back as a model vertex (its effects replaced). Flex
  // effects go toward flexTarget, flex2 effects toward their body; bodyIdMap
  // (when given) renumbers the targets, ids beyond it becoming -1; targets
  // equal to skipBody are left out; a weight toward outFlexBody is written as
  // a flex effect. What the flex weights leave goes to the own body. Blend
  // effects are written with their group and slider names, and their groups
  // added to groupsSeen once each. The model's save passes (-2, -2, -1, -1,
  // no map), which writes every flex and flex2 effect back as it is.
  void toModelVertex(VaVertex& out, int ownBody, int skipBody, int flexTarget, int outFlexBody,
                     const VtArray<int>* bodyIdMap, VtDArray<VagSliderGroup*>& groupsSeen) const;
  // The same for each vertex, into an array of the same count.
  static void toModelVertices(const VtArray<VagVertex*>& vertices, VtDArray<VaVertex>& out, int ownBody,
                              int skipBody, int flexTarget, int outFlexBody, const VtArray<int>* bodyIdMap,
                              VtDArray<VagSliderGroup*>& groupsSeen);

  VtDArray<Vag_VertexEffect*> effects;  // owned, in the order added
  uint64_t marker;
  VtPoint normal;

 protected:
  void deleteEffects();
};

class VagFlexibleVertex : public VagVertex {
 public:
  VagFlexibleVertex() = default;
  VagFlexibleVertex(const VaFlexibleVertex& model, const VtArray<VagSliderGroup*>& groups);
  VagFlexibleVertex(const VagFlexibleVertex&) = default;
  VagFlexibleVertex& operator=(const VagFlexibleVertex&) = default;
  ~VagFlexibleVertex() override = default;

  int mode = 0;
};

// Visits drawable vertices (a body tree's, a model's).
class VagVertexVisitor {
 public:
  virtual ~VagVertexVisitor() = default;
  virtual void visit(VagVertex& vertex) = 0;
};

// A model flex effect of that weight when body is the flex body, else a
// model flex2 effect toward body. Owned by the caller.
Va_VertexEffect* makeModelFlexEffect(int body, int flexBody, float weight);
