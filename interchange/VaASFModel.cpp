#include "interchange/VaASFModel.h"

#include "capture/VhErrorScope.h"
#include "toolkit/VtExceptionHandler.h"

void VaASFRootCoordSystem(VtCoordSystem& out, const VaASFRoot& root) {
  VtMatrix3 r;
  VaASFAxisToMatrix(r, root.orientation, root.axis);
  out = VtCoordSystem(r, VtPoint(root.position[0], root.position[1], root.position[2]));
}

bool VaASFBoneToBodies(VaASFModelContext& context, const VaASFBone& bone,
                       const VtCoordSystem& parentInverse) {
  struct Pending {
    const VaASFBone* bone;
    VtCoordSystem parentInverse;
  };
  std::vector<Pending> stack{{&bone, parentInverse}};
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    const VaASFBone& b = *p.bone;
    VtCoordSystem axis, local;
    VaASFComputeBoneFrames(axis, local, b, p.parentInverse);
    const int parentId = b.parentBone ? b.parentBone->id : context.rootBodyId;
    if (!context.model->createBody(b.id, parentId, b.name.chars(), local)) return false;
    VtCoordSystem inverse;
    inverse.setRigidInverse(axis);
    VtPoint end;
    VtTransformPoint(end,
                     VtPoint(b.direction[0] * b.length, b.direction[1] * b.length, b.direction[2] * b.length),
                     inverse);
    if (!context.model->addBone(VaBone(b.id, context.boneMaterialId, VtPoint(), end))) return false;
    auto found = context.children.find(&b);
    if (found == context.children.end()) continue;
    // Last child pushed first, so that bodies are made depth first in
    // bone-array order.
    const std::vector<const VaASFBone*>& kids = found->second;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(Pending{*it, inverse});
  }
  return true;
}

bool VaBuildASFModel(VaGraphicModelData& model, const VaASFSkeleton& skeleton) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  model.clear();
  if (!model.addReferenceSystemZero()) return false;
  VaASFModelContext context;
  context.model = &model;
  context.boneMaterialId = model.firstFreeMaterialId();
  model.addBoneMaterial(context.boneMaterialId);
  for (const VaASFBone* b : skeleton.bones)
    if (b->parentBone) context.children[b->parentBone].push_back(b);
  for (const VaASFRoot* root : skeleton.roots) {
    VtCoordSystem cs;
    VaASFRootCoordSystem(cs, *root);
    if (!model.createBody(root->id, 0, root->name.chars(), cs)) return false;
    if (!model.addBone(VaBone(root->id, context.boneMaterialId, VtPoint(), VtPoint()))) return false;
    VtCoordSystem inverse;
    inverse.setRigidInverse(cs);
    context.rootBodyId = root->id;
    for (const VaASFBone* b : skeleton.bones) {
      if (b->parentBone || b->parentRoot != root) continue;
      if (!VaASFBoneToBodies(context, *b, inverse)) return false;
    }
  }
  return !VhErrorAddedSince(mark);
}
