/*
 * Loading runs in stages: a file is read into a description, the description is built into a tree
 * of nodes, and VagBuildAnimFromTree moves each node's documents into an animation, recursing for
 * children. A pointer that has moved is nulled in the node, so the clean-up after the build frees
 * only what was left behind. VagClearAnim is the reverse and also disposes of a child that could
 * not be attached.
 */
#include "animation/VagAnimFromDescription.h"

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "capture/VhErrorScope.h"
#include "model/VaAnimTreeNode.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

VagAnim* VagNewAnimFromDescription(const VaAnimData& description, bool withSubAnimations) {
  auto* anim = new VagAnim;
  if (VagBuildAnimFromDescription(*anim, description, withSubAnimations)) return anim;
  delete anim;
  return nullptr;
}

// The node is cleaned up on failure too, because a partly built tree may already hold documents.
bool VagBuildAnimFromDescription(VagAnim& anim, const VaAnimData& description, bool withSubAnimations) {
  VaAnimTreeNode node;
  const bool built = node.build(description, withSubAnimations);
  if (built) VagBuildAnimFromTree(anim, node);
  // Whatever the tree still holds is freed with it; its children go with
  // the node.
  node.deleteDocuments();
  return built;
}

namespace {

bool readDescription(VaAnimData& description, const VtStr& path, bool withSubAnimations) {
  // The reader clears the chain first: any error on it is this read's.
  description.readFile(path);
  // Stops before sub-animations are loaded from a description that did not read.
  if (VhHoldsError(VtGlobalExceptionHandler())) return false;
  description.fileName = path;
  if (withSubAnimations) description.loadSubAnimations();
  return !VhHoldsError(VtGlobalExceptionHandler());
}

}  // namespace

bool VagLoadAnimFile(VagAnim& anim, const VtStr& path, bool withSubAnimations) {
  VaAnimData description;
  if (!readDescription(description, path, withSubAnimations)) return false;
  return VagBuildAnimFromDescription(anim, description, withSubAnimations);
}

VagAnim* VagNewAnimFromFile(const VtStr& path, bool withSubAnimations) {
  VaAnimData description;
  if (!readDescription(description, path, withSubAnimations)) return nullptr;
  return VagNewAnimFromDescription(description, withSubAnimations);
}

void VagBuildAnimFromTree(VagAnim& anim, VaAnimTreeNode& node) {
  if (node.model) {
    auto* model = new VagGraphicModel;
    model->buildFromModelData(*node.model);
    anim.setModel(model);
  }
  // Comes after setModel because setMapping sets up the sliders, which stay empty while there is
  // no model.
  anim.setMapping(node.mapping);
  node.mapping = nullptr;
  anim.setMotion(node.motion);
  node.motion = nullptr;
  anim.setBodyScalings(node.scaling);
  node.scaling = nullptr;
  anim.setTransformFromAngles(node.translation, node.rotation, node.scale);
  for (VtDLListReadRange r(node.children); r.begin() != r.end(); r.begin().next()) {
    VaAnimTreeNode& childNode = *VtList<VaAnimTreeNode>::item(r.begin());
    auto* child = new VagAnim;
    VagBuildAnimFromTree(*child, childNode);
    const bool attached = (childNode.parentBody && anim.addChildToBody(childNode.parentBody->id(), child)) ||
                          anim.addChild(child);
    // Reached only when both the named body and the animation as a whole refused the child.
    if (!attached) {
      // Never attached: its documents go with it.
      VagClearAnim(*child);
      delete child;
    }
  }
  // The graphic model was built from this data, which has no further owner once the children are
  // done.
  delete node.model;
  node.model = nullptr;
}

void VagClearAnim(VagAnim& anim) {
  while (!anim.children.empty()) {
    VagAnim* child = anim.children.back();
    VagClearAnim(*child);
    // A child on a body is also in that body's lists: take it out there.
    if (child->parentBody)
      anim.removeChildFromBody(child->parentBody->id(), child);
    else
      anim.removeChild(child);
    // Guarantees progress: if the removal left the child in the list, the loop would meet a
    // deleted pointer.
    if (!anim.children.empty() && anim.children.back() == child) anim.children.pop_back();
    delete child;
  }
  // Each document is detached before it is deleted, so the animation never points at freed memory.
  VaGraphicScaling* scalings = anim.bodyScalings();
  anim.setBodyScalings(nullptr);
  delete scalings;
  VaMotion* motion = anim.motion();
  anim.setMotion(nullptr);
  delete motion;
  VaGraphicMapping* mapping = anim.mapping();
  anim.setMapping(nullptr);
  delete mapping;
  VagGraphicModel* model = anim.graphicModel();
  anim.setModel(nullptr);
  delete model;
}
