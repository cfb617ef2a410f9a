/*
 * Turns a skeleton read from ASF data into the bodies and bone records of a graphic model, then
 * imports the skins chosen for it. The bodies are built first and skins are imported only once
 * they stand. The frames travel downwards: a root's inverse frame goes to its bones, and a bone's
 * inverse goes on to its children. Failures travel on the process-wide chain, which the building
 * functions mark at their start and compare at their end.
 */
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
    // axis is the bone's global frame and local the same frame seen from its parent, hence the
    // parent's inverse. The body takes local, while axis is needed again for the end point and the
    // children.
    VaASFComputeBoneFrames(axis, local, b, p.parentInverse);
    const int parentId = b.parentBone ? b.parentBone->id : context.rootBodyId;
    if (!context.model->createBody(b.id, parentId, b.name.chars(), local)) return false;
    VtCoordSystem inverse;
    inverse.setRigidInverse(axis);
    VtPoint end;
    // The bone's direction is given in global axes, so direction times length is carried by the
    // inverse into the body's own frame, where the bone starts at the origin.
    VtTransformPoint(end,
                     VtPoint(b.direction[0] * b.length, b.direction[1] * b.length, b.direction[2] * b.length),
                     inverse);
    if (!context.model->addBone(VaBone(b.id, context.boneMaterialId, VtPoint(), end))) return false;
    auto found = context.children.find(&b);
    if (found == context.children.end()) continue;
    // Last child pushed first, so that bodies are made depth first in
    // bone-array order.
    const std::vector<const VaASFBone*>& kids = found->second;
    // Children A, B, C go on as C, B, A, so A is popped next and its whole subtree is built before
    // B.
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
      // Bones below another bone can carry a parentRoot too, so parentBone is tested first: they
      // are reached through context.children, and starting them here would create their bodies
      // twice.
      if (b->parentBone || b->parentRoot != root) continue;
      if (!VaASFBoneToBodies(context, *b, inverse)) return false;
    }
  }
  return !VhErrorAddedSince(mark);
}

namespace {

bool selected(const VtDArray<bool>* selection, int i) {
  // A flag index past the end of the selection counts as not selected.
  return !selection || (i < selection->count() && (*selection)[i]);
}

}  // namespace

bool VaCollectASFSkins(VtDArray<VaSkinFileParams>& out, const VaASFSkeleton& skeleton, const char* skinFile,
                       const VtDArray<VaASFSkin>* extraSkins, const VtDArray<bool>* selection, float scale) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  if (skeleton.version == 1) {
    auto add = [&](const VtStr& path) {
      VaSkinFileParams p;
      p.path = path;
      p.units = scale;
      out.append(p);
    };
    if (skinFile) {
      if (!selection || (selection->count() > 0 && (*selection)[0])) add(skinFile);
    } else {
      for (int i = 0; i < skeleton.skinPaths.count(); ++i)
        if (selected(selection, i)) add(skeleton.skinPaths[i].path);
    }
    return !VhErrorAddedSince(mark);
  }
  auto add = [&](const VaASFSkin& skin) {
    VaSkinFileParams p;
    if (p.setFromASFSkin(skin)) out.append(p);
  };
  const int own = skeleton.skins.count();
  for (int i = 0; i < own; ++i)
    if (skeleton.skins[i] && selected(selection, i)) add(*skeleton.skins[i]);
  // With 2 skins of its own, the skeleton uses flags 0 and 1 and the first extra skin flag 2; a
  // null entry still takes up its index.
  for (int j = 0; extraSkins && j < extraSkins->count(); ++j)
    if (selected(selection, own + j)) add((*extraSkins)[j]);
  return !VhErrorAddedSince(mark);
}

bool VaBuildASFModelWithSkins(VaGraphicModelData& model, const VaASFSkeleton& skeleton, const char* skinFile,
                              bool collectPaths, const VtDArray<VaASFSkin>* extraSkins,
                              const VtDArray<bool>* selection, float scale, int importFlag) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  if (!VaBuildASFModel(model, skeleton)) {
    VtReportError("Unable to build model.");
    return false;
  }
  VtDArray<VaSkinFileParams> skins;
  // The result is not tested here: a skin left out has put its error on the chain, so the others
  // are still imported and the final test returns false.
  VaCollectASFSkins(skins, skeleton, skinFile, extraSkins, selection, scale);
  if (skins.count() > 0) {
    VtDArray<VtPath> paths(skins.count());
    VaImportSkinFiles(model, skins, collectPaths ? &paths : nullptr, true, false, importFlag != 0);
  }
  return !VhErrorAddedSince(mark);
}

bool VaReadASFModel(VaGraphicModelData& model, const char* path, int importFlag, float scale) {
  VaASFSkeleton skeleton;
  if (!skeleton.read(path)) return false;
  return VaBuildASFModelWithSkins(model, skeleton, nullptr, false, nullptr, nullptr, scale, importFlag);
}
