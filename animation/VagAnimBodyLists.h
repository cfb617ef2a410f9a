#pragma once
// Queries over an animation tree kept beside the scene's drawing: every
// body of an animation (and its children) as (animation, body) pairs, a
// selection widened by all descendant bodies, a selection grouped by
// animation, and the blend-effect slider variables that nothing uses.
// Pairs are ordered by animation pointer, then body pointer (std::less).
#include <set>
#include <utility>

#include "animation/VagAnim.h"
#include "animation/VagVertex.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"

class VagSliderGroup;

// Depth first, the body before its children.
void VagAppendBodyTree(VtArray<VagAnimBody_t>& list, VagAnim* anim, VagBody* body);
// The bodies below body 0 (not body 0 itself), then each child animation's
// when asked.
void VagCollectAnimBodies(VtArray<VagAnimBody_t>& list, VagAnim* anim, bool withChildren);
// The input pairs and every descendant of their bodies, each once, in pair
// order.
void VagExpandWithDescendants(VtArray<VagAnimBody_t>& out, const VtArray<VagAnimBody_t>& in);
// Animations in pointer order, each with its bodies in input order.
void VagGroupBodiesByAnim(VtList<VagAnim*>& anims, VtList<VtDArray<VagBody*>>& bodies,
                          const VtArray<VagAnimBody_t>& in);
// The blend-effect slider variables (ascending, once each) that no vertex
// blend effect of the model and no body map uses. Ids outside the mapping's
// variables are left out.
void VagUnusedSliderVariables(VtDArray<int>& out, const VagAnim& anim);

// Collects the (group, slider index) of every linked blend effect visited.
class UsedSlidersVisitor : public VagVertexVisitor {
 public:
  explicit UsedSlidersVisitor(std::set<std::pair<const VagSliderGroup*, int>>* used) : used_(used) {}
  void visit(VagVertex& vertex) override;

 private:
  std::set<std::pair<const VagSliderGroup*, int>>* used_;
};
