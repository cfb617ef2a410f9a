/*
 * Flattens body trees into lists of anim and body pairs, expands or groups such lists, and finds
 * the system variables whose sliders drive nothing in a model. Collecting and expanding both rest
 * on the same pre-order walk, while sets and maps keyed by pointer remove duplicates or gather
 * bodies under their anim. The slider search first has a visitor gather the blend sliders that
 * vertices use, then matches them by name against the anim's graphic mapping.
 */
#include "animation/VagAnimBodyLists.h"

#include <functional>
#include <map>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagSliderGroup.h"
#include "motion/VaGraphicMapping.h"

namespace {

using Pair = std::pair<VagAnim*, VagBody*>;

// std::less gives a total order even for pointers to unrelated objects, which the built-in < does
// not promise.
struct PairLess {
  bool operator()(const Pair& a, const Pair& b) const {
    if (a.first != b.first) return std::less<VagAnim*>()(a.first, b.first);
    return std::less<VagBody*>()(a.second, b.second);
  }
};

}  // namespace

void VagAppendBodyTree(VtArray<VagAnimBody_t>& list, VagAnim* anim, VagBody* body) {
  if (!body) return;
  // Pre-order with a stack of its own: a chain as long as a model holds.
  std::vector<VagBody*> stack{body};
  while (!stack.empty()) {
    VagBody* b = stack.back();
    stack.pop_back();
    list.append(VagAnimBody_t{anim, b});
    // Children are pushed last to first so that the first is popped first. For children A and B
    // the stack takes B, then A, and A's whole subtree is listed before B.
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (b->children[i]) stack.push_back(b->children[i]);
  }
}

void VagCollectAnimBodies(VtArray<VagAnimBody_t>& list, VagAnim* anim, bool withChildren) {
  if (!anim) return;
  // Body 0 serves only as the root: its children's trees are listed, but it is not.
  if (VagBody* zero = anim->model ? anim->model->body(0) : nullptr)
    for (VagBody* c : zero->children)
      if (c) VagAppendBodyTree(list, anim, c);
  if (withChildren)
    for (VagAnim* child : anim->children) VagCollectAnimBodies(list, child, true);
}

// Each pair comes out once, even if the input holds both a parent and its child. The result is
// ordered by pointer value, not by tree or input order. A pair with a null body is kept but not
// expanded.
void VagExpandWithDescendants(VtArray<VagAnimBody_t>& out, const VtArray<VagAnimBody_t>& in) {
  std::set<Pair, PairLess> set;
  for (const VagAnimBody_t& p : in) set.insert({p.anim, p.body});
  for (const VagAnimBody_t& p : in) {
    if (!p.body) continue;
    VtDArray<VagAnimBody_t> below;
    VagAppendBodyTree(below, p.anim, p.body);
    for (const VagAnimBody_t& d : below) set.insert({d.anim, d.body});
  }
  out.setCount(int(set.size()));
  int i = 0;
  for (const Pair& p : set) out[i++] = VagAnimBody_t{p.first, p.second};
}

// Appends to both lists without clearing them; each new anim and its bodies go in at the same
// step. Within a group, bodies keep their input order and duplicates.
void VagGroupBodiesByAnim(VtList<VagAnim*>& anims, VtList<VtDArray<VagBody*>>& bodies,
                          const VtArray<VagAnimBody_t>& in) {
  std::map<VagAnim*, VtDArray<VagBody*>, std::less<VagAnim*>> groups;
  for (const VagAnimBody_t& p : in) groups[p.anim].append(p.body);
  for (const auto& g : groups) {
    anims.append(g.first);
    bodies.append(g.second);
  }
}

void UsedSlidersVisitor::visit(VagVertex& vertex) {
  for (const Vag_VertexEffect* e : vertex.effects) {
    // The type test must precede the static_cast, which checks nothing itself.
    if (e->type != VA_BLEND_EFFECT) continue;
    const auto* b = static_cast<const VagVertexBlendEffect*>(e);
    if (b->group) used_->insert({b->group, b->sliderIndex});
  }
}

void VagUnusedSliderVariables(VtDArray<int>& out, const VagAnim& anim) {
  out.clear();
  const VaGraphicMapping* mapping = anim.graphicMapping;
  if (!anim.model || !mapping) return;
  const int n = mapping->numSysVars;
  // Ids start at 1, so id 1 lives in slot 0; a negative count gives an empty table.
  std::vector<bool> used(n > 0 ? size_t(n) : 0, false);
  auto mark = [&](int id) {
    if (id >= 1 && id <= n) used[size_t(id - 1)] = true;  // ids from a file: bounded
  };
  std::set<std::pair<const VagSliderGroup*, int>> blends;
  UsedSlidersVisitor visitor(&blends);
  anim.model->visitVertices(visitor);
  for (const auto& b : blends) {
    const VagSliderGroup* g = b.first;
    // The visitor stores slider indices unchecked, so they are bounded here before the lookup.
    if (b.second < 0 || b.second >= g->sliders().count()) continue;
    const VtStr& slider = g->sliders()[b.second].name;
    for (const VaBlendEffectMap& map : mapping->blendEffectMaps) {
      if (map.sliderGroup != g->name) continue;
      for (const VaBlendEffectSlider& s : map.sliders)
        if (s.name == slider && s.sysVarId > 0) mark(s.sysVarId);
    }
  }
  std::set<int> all;
  for (const VaBlendEffectMap& map : mapping->blendEffectMaps)
    for (const VaBlendEffectSlider& s : map.sliders) {
      // A variable that a body map uses counts as used even if no vertex blends with its slider.
      for (const VaUnlockedBodyMap* bm : mapping->bodyMaps)
        if (bm && bm->usesSysVar(s.sysVarId)) mark(s.sysVarId);
      all.insert(s.sysVarId);
    }
  // The set yields ascending ids without repeats. With n = 5, ids 2, 3 and 9 and only 3 used, out
  // receives just 2, as 9 is out of range.
  for (int id : all)
    if (id >= 1 && id <= n && !used[size_t(id - 1)]) out.append(id);
}
