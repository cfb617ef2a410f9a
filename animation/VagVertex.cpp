/*
 * Carries the effects that move a vertex from its rest position, from building them out of model
 * effects to writing flex and blend effects back. A vertex owns its effects and deforms by running
 * them in list order, each on the result of the one before. Edits of flex weights go through a map
 * from body to share: flexWeights fills it, setFlexEffects turns it back into effects. In that map
 * the vertex's own body holds whatever the other bodies leave of 1, so its share is derived and
 * not stored as an effect.
 */
#include "animation/VagVertex.h"

#include <cstdio>

#include "animation/VagSliderGroup.h"
#include "model/VaLine.h"

namespace {

bool isFlex(const Vag_VertexEffect* e) { return e->type == VA_FLEX_EFFECT; }
bool isFlex2(const Vag_VertexEffect* e) { return e->type == VA_FLEX2_EFFECT; }
bool isFlexOrFlex2(const Vag_VertexEffect* e) { return isFlex(e) || isFlex2(e); }

// The drawable form of one model effect, or null when it has none.
Vag_VertexEffect* drawableEffect(const Va_VertexEffect* model, const VtArray<VagSliderGroup*>& groups) {
  // The unsigned cast makes negative types large, so one comparison rejects both ends. It also
  // guards the default branch below, which casts what remains to a blend effect.
  if (uint32_t(model->type) > VA_BLEND_EFFECT) {
    std::fputs("Unknown vertex effect\n", stdout);
    std::fflush(stdout);
    return nullptr;
  }
  switch (model->type) {
    case VA_MORPH_L1V2_EFFECT:
      return new VagVertexMorphL1V2Effect(*static_cast<const VaVertexMorphL1V2Effect*>(model));
    case VA_BULGE_EFFECT:
      return new VagVertexBulgeEffect(*static_cast<const VaVertexBulgeEffect*>(model));
    case VA_FLEX_EFFECT: {
      const float w = static_cast<const VaVertexFlexEffect*>(model)->weight;
      // A weight of 0 would leave the point where it is, so no effect is made and the caller skips
      // the null.
      return w != 0.0f ? new VagVertexFlexEffect(w) : nullptr;
    }
    case VA_FLEX2_EFFECT: {
      const auto* f = static_cast<const VaVertexFlex2Effect*>(model);
      return f->weight != 0.0f ? new VagVertexFlex2Effect(f->weight, f->bodyId) : nullptr;
    }
    default: {
      const auto* b = static_cast<const VaVertexBlendEffect*>(model);
      auto* e = new VagVertexBlendEffect;
      e->offset = b->offset;
      for (VagSliderGroup* g : groups) {
        if (g && g->name == b->sliderGroupName) {
          e->group = g;
          // An unknown slider name stores -1, which slider() answers with null; the effect itself
          // is still kept.
          e->sliderIndex = g->findSlider(b->sliderName);
          break;
        }
      }
      return e;
    }
  }
}

}  // namespace

void VagVertexFlexEffect::apply(VagVertex& p, const VtCoordSystem& frame) const {
  const float w = weight;
  // Takes the point relative to the frame's origin in row 3, then projects it on the axes in rows
  // 0 to 2, giving its coordinates in that frame. The weight blends these with the old position:
  // origin (10, 0, 0), unit axes, x = 12 and weight 0.5 give 2 * 0.5 + 12 * 0.5 = 7.
  const float dx = p.x - frame.m[3][0], dy = p.y - frame.m[3][1], dz = p.z - frame.m[3][2];
  const float nx = (dx * frame.m[0][0] + dy * frame.m[0][1] + dz * frame.m[0][2]) * w + p.x * (1 - w);
  const float ny = (dx * frame.m[1][0] + dy * frame.m[1][1] + dz * frame.m[1][2]) * w + p.y * (1 - w);
  const float nz = (dx * frame.m[2][0] + dy * frame.m[2][1] + dz * frame.m[2][2]) * w + p.z * (1 - w);
  p.x = nx;
  p.y = ny;
  p.z = nz;
}

const VagSlider* VagVertexBlendEffect::slider() const {
  // The index is checked at each use because the group's sliders can be replaced by a shorter list
  // after the effect was made.
  if (!group || sliderIndex < 0 || sliderIndex >= group->sliders().count()) return nullptr;
  return &group->sliders()[sliderIndex];
}

VagVertex::VagVertex(const VaVertex& model, const VtArray<VagSliderGroup*>& groups)
    : VtPoint(model.x, model.y, model.z), marker(kMarker) {
  for (const Va_VertexEffect* m : model.effects)
    if (Vag_VertexEffect* e = drawableEffect(m, groups)) addEffect(e);
}

VagVertex::VagVertex(const VagVertex& other) : VtPoint(other), marker(kMarker), normal(other.normal) {
  // Effects are cloned, never shared, since both vertices delete their own.
  for (const Vag_VertexEffect* e : other.effects) addEffect(e->cloneDrawable());
}

VagVertex& VagVertex::operator=(const VagVertex& other) {
  // Self-assignment would otherwise delete the effects before they are cloned.
  if (this == &other) return *this;
  VtPoint::operator=(other);
  normal = other.normal;
  deleteEffects();
  for (const Vag_VertexEffect* e : other.effects) addEffect(e->cloneDrawable());
  return *this;
}

VagVertex::~VagVertex() {
  deleteEffects();
  marker = 0;
}

void VagVertex::deleteEffects() { effects.deleteAll(); }

// The vertex takes ownership: the effect must come from new and belong to no other vertex.
void VagVertex::addEffect(Vag_VertexEffect* effect) { effects.append(effect); }

void VagVertex::removeEffect(Vag_VertexEffect* effect) {
  for (int i = 0; i < effects.count(); ++i) {
    if (effects[i] != effect) continue;
    // The last entry fills the gap, so removing B from A, B, C, D leaves A, D, C. An effect not in
    // the list is not deleted.
    effects[i] = effects.last();
    effects.setCount(effects.count() - 1);
    delete effect;
    return;
  }
}

bool VagVertex::hasEffect(const Vag_VertexEffect* effect) const {
  for (const Vag_VertexEffect* e : effects)
    if (e == effect) return true;
  return false;
}

bool VagVertex::effectsValid() const {
  for (const Vag_VertexEffect* e : effects)
    if (e->marker != Va_VertexEffect::kMarker) return false;
  return true;
}

void VagVertex::deform(const VtPoint& rest, const VtCoordSystem& frame) {
  // Starting from the rest position on each call keeps deformations from piling up over frames.
  x = rest.x;
  y = rest.y;
  z = rest.z;
  for (const Vag_VertexEffect* e : effects) e->apply(*this, frame);
}

void VagVertex::renameFlex2Body(int from, int to) {
  for (Vag_VertexEffect* e : effects) {
    auto* f = isFlex2(e) ? static_cast<VagVertexFlex2Effect*>(e) : nullptr;
    if (f && f->bodyId == from) f->bodyId = to;
  }
}

float VagVertex::flexWeightSum() const {
  float sum = 0;
  for (const Vag_VertexEffect* e : effects) {
    if (isFlex(e))
      sum += static_cast<const VagVertexFlexEffect*>(e)->weight;
    else if (isFlex2(e))
      sum += static_cast<const VagVertexFlex2Effect*>(e)->weight;
  }
  return sum;
}

// A plain flex effect carries no body id; it stands for flexBody, which the caller supplies, so it
// goes when that is the body being removed.
void VagVertex::removeFlexEffectsFor(int body, int flexBody) {
  int i = 0;
  while (i < effects.count()) {
    Vag_VertexEffect* e = effects[i];
    const bool remove = (isFlex2(e) && static_cast<VagVertexFlex2Effect*>(e)->bodyId == body) ||
                        (isFlex(e) && body == flexBody);
    if (!remove) {
      ++i;
      continue;
    }
    // The last entry fills the place, which is then examined again.
    effects[i] = effects.last();
    effects.setCount(effects.count() - 1);
    delete e;
  }
}

void VagVertex::removeFlexEffects() {
  // Compacts in place, which keeps the remaining effects in their order.
  int kept = 0;
  for (int i = 0; i < effects.count(); ++i) {
    if (isFlexOrFlex2(effects[i]))
      delete effects[i];
    else
      effects[kept++] = effects[i];
  }
  effects.setCount(kept);
}

// Entries already in the map are counted too, so pass an empty one to get this vertex's weights
// alone. With own body 1, a flex weight 0.25 for flexBody 3 and a flex2 weight 0.25 for body 5,
// the result is 3: 0.25, 5: 0.25 and 1: 0.5. Several effects for one body add up.
void VagVertex::flexWeights(VagFlexWeightMap& map, int ownBody, int flexBody) const {
  for (const Vag_VertexEffect* e : effects) {
    if (isFlex(e)) {
      map[flexBody] += static_cast<const VagVertexFlexEffect*>(e)->weight;
    } else if (isFlex2(e)) {
      const auto* f = static_cast<const VagVertexFlex2Effect*>(e);
      // An effect naming the own body is passed over, as that share is computed from the others
      // below.
      if (f->bodyId != ownBody) map[f->bodyId] += f->weight;
    }
  }
  if (map.empty()) {
    map[ownBody] = 1;
    return;
  }
  float others = 0;
  for (const auto& entry : map)
    if (entry.first != ownBody) others += entry.second;
  // A remainder of exactly 0 adds no entry for the own body.
  if (1 - others == 0) return;
  map[ownBody] = 1 - others;
}

void VagVertex::setFlexEffects(const VagFlexWeightMap& map, int ownBody, int flexBody) {
  // Effects of other types stay, and the new flex effects are appended after them, so they are
  // applied last.
  removeFlexEffects();
  for (const auto& entry : map) {
    if (entry.first == ownBody) continue;
    if (entry.first == flexBody)
      addEffect(new VagVertexFlexEffect(entry.second));
    else
      addEffect(new VagVertexFlex2Effect(entry.second, entry.first));
  }
}

// The old flex body is needed to read the present effects and the new one to write them, so a
// body's effect can change kind even when from equals to. Moving 5 to 3 in 1: 0.5, 3: 0.25, 5:
// 0.25 gives 1: 0.5, 3: 0.5. Weight moved to the own body is stored by omission.
void VagVertex::moveFlexWeight(int from, int to, int ownBody, int flexBodyBefore, int flexBodyAfter) {
  VagFlexWeightMap map;
  flexWeights(map, ownBody, flexBodyBefore);
  auto source = map.find(from);
  if (from != to && source != map.end()) {
    // Copied before the erase, which invalidates the iterator.
    const float moved = source->second;
    map.erase(source);
    map[to] += moved;
  }
  setFlexEffects(map, ownBody, flexBodyAfter);
}

namespace {

int mappedBody(int id, const VtArray<int>* bodyIdMap) {
  if (!bodyIdMap) return id;
  // An id outside the map becomes -1, so a skipBody of -1 also leaves out bodies the map does not
  // cover.
  return id >= 0 && id < bodyIdMap->count() ? (*bodyIdMap)[id] : -1;
}

}  // namespace

void VagVertex::toModelVertex(VaVertex& out, int ownBody, int skipBody, int flexTarget, int outFlexBody,
                              const VtArray<int>* bodyIdMap, VtDArray<VagSliderGroup*>& groupsSeen) const {
  out.effects.clear();
  out.setPosition(*this);
  float s = 0;
  for (const Vag_VertexEffect* e : effects) {
    if (isFlexOrFlex2(e)) {
      int target;
      float w;
      if (isFlex(e)) {
        target = flexTarget;
        w = static_cast<const VagVertexFlexEffect*>(e)->weight;
      } else {
        target = static_cast<const VagVertexFlex2Effect*>(e)->bodyId;
        w = static_cast<const VagVertexFlex2Effect*>(e)->weight;
      }
      // The sum uses the ids before mapping and includes a skipped body, so its weight does not
      // fall to the own body. With own body 1, weights 0.25 for bodies 3 and 5, skipBody 5 and no
      // id map, 3 is written with 0.25 and 1 with 0.5.
      if (target != ownBody) s += w;
      target = mappedBody(target, bodyIdMap);
      if (target != skipBody) out.addEffect(makeModelFlexEffect(target, outFlexBody, w));
    } else if (e->type == VA_BLEND_EFFECT) {
      const auto* b = static_cast<const VagVertexBlendEffect*>(e);
      const VagSlider* slider = b->slider();
      if (!slider) continue;  // no names to write
      auto* m = new VaVertexBlendEffect;
      m->offset = b->offset;
      m->sliderGroupName = b->group->name;
      m->sliderName = slider->name;
      out.addEffect(m);
      bool seen = false;
      // Lists a group once, in order of first use; toModelVertices passes the same list for all
      // its vertices.
      for (VagSliderGroup* g : groupsSeen) seen = seen || g == b->group;
      if (!seen) groupsSeen.append(b->group);
    }
  }
  const int t = mappedBody(ownBody, bodyIdMap);
  // The model form states the own body's share explicitly, unlike the drawable form, where it is
  // implied.
  if (t != skipBody && 1 - s != 0) out.addEffect(makeModelFlexEffect(t, outFlexBody, 1 - s));
}

void VagVertex::toModelVertices(const VtArray<VagVertex*>& vertices, VtDArray<VaVertex>& out, int ownBody,
                                int skipBody, int flexTarget, int outFlexBody, const VtArray<int>* bodyIdMap,
                                VtDArray<VagSliderGroup*>& groupsSeen) {
  out.resize(vertices.count());
  for (int i = 0; i < vertices.count(); ++i)
    vertices[i]->toModelVertex(out[i], ownBody, skipBody, flexTarget, outFlexBody, bodyIdMap, groupsSeen);
}

VagFlexibleVertex::VagFlexibleVertex(const VaFlexibleVertex& model, const VtArray<VagSliderGroup*>& groups)
    : VagVertex(model, groups), mode(model.mode) {}

Va_VertexEffect* makeModelFlexEffect(int body, int flexBody, float weight) {
  // The plain form stores no body, so whoever reads the model vertex must use the same flexBody to
  // interpret it.
  if (body == flexBody) return new VaVertexFlexEffect(weight);
  return new VaVertexFlex2Effect(weight, body);
}
