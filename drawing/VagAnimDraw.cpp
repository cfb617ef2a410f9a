// Drawing an animation: the entry points, the passes that the scene runs,
// the per-body set-up done before each body is drawn, the drawables drawn
// after it, texture frames from the motion, display lists, the palette and
// the alpha override. The pick context's animation stack is innermost last:
// drawContents appends its animation at the end and removes the last entry
// before it returns, and does the same with the null entry around its own
// drawables; registerBody reads the last entry.
#include <GL/gl.h>

#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VgTexture.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "scene/VagPickContext.h"

namespace {

bool picking() { return VagProgramPickContext().isPicking(); }

// Null entries count as skipped, and pickability matters only while a pick is running.
bool skipped(const VagDrawable* d) { return !d || d->hidden || (picking() && !d->isPickable()); }

// Draws the list's drawables that are not skipped: push for all but the
// list's last element, which gets lastPush.
void drawList(const VtList<VagDrawable*>& list, bool lastPush) {
  // The count includes skipped entries. With three drawables and the third skipped, the first two
  // are both drawn with push true and none receives lastPush.
  const int n = list.count();
  int i = 0;
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next(), ++i) {
    VagDrawable* d = *VtList<VagDrawable*>::item(r.begin());
    if (!skipped(d)) d->draw(i == n - 1 ? lastPush : true);
  }
}

// Unlike skipped, this ignores pickability, so the answer is the same inside and outside a pick.
bool anyVisible(const VtList<VagDrawable*>& list) {
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next()) {
    const VagDrawable* d = *VtList<VagDrawable*>::item(r.begin());
    if (d && !d->hidden) return true;
  }
  return false;
}

}  // namespace

// ---- entry points ----

void VagAnim::drawGL(bool pushMatrix) {
  // The override material needs its display list before the bodies are drawn with it.
  updateOverrideMaterial();
  drawContents(pushMatrix, false, false, false);
}

void VagAnim::drawAtFrameGL(bool pushMatrix, int f) {
  // The frame is set through frameRef and not put back, so f stays the current frame after the
  // draw.
  updateOverrideMaterial();
  *frameRef = f;  // the children keep their frames
  drawContents(pushMatrix, false, false, false);
}

void VagAnim::updateOverrideMaterial() {
  VagMaterial* m = drawOptions.overrideMaterial;
  // Zero means that no display list exists yet; a material that already has one is not built
  // again.
  if (m && m->displayList() == 0) m->build();
}

// The draw context holds plain callbacks, so the animation travels as the data pointer. drawBodies
// sets it to this, which is what makes the cast here and in postDrawThunk valid.
bool VagAnim::preDrawThunk(VagBody* body, VagBodyDrawContext* context, VtCoordSystem& pose, void* data) {
  return static_cast<VagAnim*>(data)->preDrawBody(body, context, &pose);
}

void VagAnim::postDrawThunk(VagBody* body, VagBodyDrawContext* context, bool hasChildren, void* data) {
  static_cast<VagAnim*>(data)->postDrawBody(body, context, hasChildren);
}

// ---- passes ----

void VagAnim::drawContentsGL(bool pushMatrix, bool transparentPass, bool depthOnlyPass, bool hiddenPass) {
  // These early returns come before the stack and the matrices are touched, so there is nothing to
  // undo.
  if (!pickable && picking()) return;
  // The hidden-body pass also runs with transparentPass set, so it is exempted here; otherwise a
  // model without transparent parts would never show its hidden bodies.
  if (transparentPass && !hiddenPass && (!model || !model->hasTransparentParts())) return;
  if (paletteDirty) {
    buildPalette();
    paletteDirty = false;
  }
  VagPickContext& pick = VagProgramPickContext();
  pick.animStack.push_back(this);
  // Minus one records that nothing was pushed, which the matching test at the end relies on.
  int projectionDepth = -1;
  if (depthOffset) {
    // The offset is worked into a copy of the projection matrix, with the original kept on the
    // stack. The mode must return to 0 afterwards, or the animation's transform would be
    // multiplied onto the projection.
    VgMatrixMode(1);
    projectionDepth = VgPushMatrix();
    VtCoordSystem projection;
    VgGetCurrentMatrix(projection.data());
    VgApplyDepthOffset(projection, 1);
    VgLoadMatrix(projection.data());
    VgMatrixMode(0);
  }
  const int modelviewDepth = pushMatrix ? VgPushMatrix() : -1;
  // Without pushMatrix this transform is still on the current matrix at return, so the caller must
  // hold a push of its own if it draws anything further.
  VgMultMatrix(transform.data());
  // An animation marked depthOnly draws its bodies in the depth-only pass alone, and an unmarked
  // one draws them in the other passes alone.
  if (depthOnlyPass == depthOnly && model) drawBodies(transparentPass, hiddenPass);
  if (drawDrawables && !transparentPass && !depthOnlyPass) {
    pick.animStack.push_back(nullptr);
    drawList(drawables, false);
    pick.animStack.pop_back();
  }
  if (projectionDepth >= 0) {
    // Push and pop act on the selected matrix stack, so the projection mode has to be chosen again
    // before its pop.
    VgMatrixMode(1);
    VgPopMatrix(projectionDepth);
    VgMatrixMode(0);
  }
  if (pushMatrix) VgPopMatrix(modelviewDepth);
  pick.animStack.pop_back();
}

bool VagAnim::anyBodySelectedOrCarrying() const {
  for (const VagAnimBodyData_t& r : bodyTable)
    if (r.selected || r.childAnims.count() > 0) return true;
  return false;
}

void VagAnim::drawBodies(bool transparentPass, bool hiddenPass) {
  // Even with all bodies hidden, a selected body or one carrying child animations still has to be
  // visited. The hidden pass does not take this shortcut.
  if (allBodiesHidden && !hiddenPass && !anyBodySelectedOrCarrying()) return;
  const VaFrame* frame = nullptr;
  if (hasMotion()) {
    // Frames count from 1; with a motion and frame 0 or lower, no body is drawn.
    if (*frameRef <= 0) return;
    const VaFrame* current = currentMotionFrame(false);
    if (!current) return;
    // Without a mapping the motion cannot be applied to the model, so the frame stays null and the
    // bodies are drawn without motion.
    if (graphicMapping) frame = current;
  }
  // Poses the whole tree ahead of the draw only when overlays, animations attached to bodies, or a
  // shown skin call for it. Style 2 is the bounding box style, which leaves the skin out.
  if (needsOverlayPass(this, true) || hasBodyChildAnims() || (drawOptions.style != 2 && showSkin))
    poseBodyTree(model->body(0), frame);
  applySliders(frame);
  if (frame) applyTextureFrames(*frame);
  VagBodyDrawContext context;
  context.preDraw = preDrawThunk;
  context.preDrawData = this;
  context.postDraw = postDrawThunk;
  context.postDrawData = this;
  context.transparentPass = transparentPass;
  context.flexibleNormals = drawOptions.flexibleNormals;
  context.axesOnHiddenBodies = axesOnHiddenBodies;
  context.hiddenPass = hiddenPass;
  context.wireOverlayPass = wireOverlayPass;
  // The palette is handed on only when it has exactly 8 entries; otherwise the bodies get none.
  context.palette = usePalette && palette.count() == 8 ? &palette : nullptr;
  // Kept in a member because postDrawBodyGL puts the same culling state back after each drawable.
  cullBackfaces = hiddenPass ? true : drawOptions.backfaceRemoval;
  VgSetBackfaceCulling(cullBackfaces);
  VgShadeModel(flatShading);
  model->draw(&context);
}

void VagAnim::applyTextureFrames(const VaFrame& frame) {
  if (!graphicMapping) return;
  for (const VaMaterialTextureIndexMap& entry : graphicMapping->materialTextureIndexMaps) {
    VagMaterial* m = model->material(entry.materialId);
    // sysVarId counts from 1, hence the minus one below. An id outside the frame's variables
    // leaves the material's textures on their previous frame.
    if (!m || entry.sysVarId < 1 || entry.sysVarId > frame.numSysVars()) continue;
    const float v = frame.values[entry.sysVarId - 1].value;
    for (VgTexture* t : m->textures()) {
      if (!t) continue;
      const int n = t->frames().count();
      if (n <= 0) continue;
      // Truncated toward zero, clamped to 1..n; NaN counts as the first.
      int k = v >= 1 ? (v < float(n) ? int(v) : n) : 1;
      // The motion counts texture frames from 1 and the texture from 0. With four frames, a value
      // of 2.9 becomes 2 and sets index 1, while 9 is held to 4 and sets index 3.
      t->setFrame(k - 1);
    }
  }
}

void VagAnim::postDrawBodyGL(VagBody* body, VagBodyDrawContext*, bool hasChildren) {
  if (!drawDrawables || !body) return;
  const VagAnimBodyData_t* record = findBodyData(body->id());
  if (!record) return;
  const int n = record->drawables.count();
  int i = 0;
  for (VtDLListReadRange r(record->drawables); r.begin() != r.end(); r.begin().next(), ++i) {
    VagDrawable* d = *VtList<VagDrawable*>::item(r.begin());
    // The last drawable pushes only if the body has children, which still need the matrix after
    // it.
    if (!skipped(d)) d->draw(i == n - 1 ? hasChildren : true);
    // A drawable may change culling or shading, so both are restored for the next drawable and the
    // bodies that follow.
    VgSetBackfaceCulling(cullBackfaces);
    VgShadeModel(flatShading);
  }
}

void VagAnim::drawOverlaysGL(bool pushMatrix) {
  if (!needsOverlayPass(this, true)) return;
  const int depth = pushMatrix ? VgPushMatrix() : -1;
  VgMultMatrix(transform.data());
  // Children attached to a body are left out here; the body loop below draws them under that
  // body's pose.
  for (VagAnim* c : children)
    if (c && !c->hidden && !c->parentBody) c->drawOverlays(true);
  for (VtDLListReadRange r(overlayDrawables); r.begin() != r.end(); r.begin().next()) {
    VagDrawable* d = *VtList<VagDrawable*>::item(r.begin());
    if (!skipped(d)) d->draw(true);
  }
  const VaFrame* frame = hasMotion() ? currentMotionFrame(false) : nullptr;
  // With a motion but no current frame there is no pose to place body overlays by, so they are
  // left out. An animation without a motion still draws them.
  if (!hasMotion() || frame) {
    if (model) poseBodyTree(model->body(0), graphicMapping ? frame : nullptr);
    const bool bonesOverlay = drawOptions.bonesPickOnly && showBones;
    for (VagAnimBodyData_t& record : bodyTable) {
      // Bodies with nothing to add are passed over before any matrix work.
      if (!bonesOverlay && record.overlayDrawables.count() == 0 && record.childAnims.count() == 0) continue;
      VagBody* body = model ? model->body(record.bodyId) : nullptr;
      if (!body) continue;
      // Each poseWorld is relative to the animation and not to the body before it, so every body
      // starts again from the same matrix.
      const int bodyDepth = VgPushMatrix();
      VgMultMatrix(body->poseWorld.data());
      for (VtDLListReadRange r(record.childAnims); r.begin() != r.end(); r.begin().next())
        if (VagAnim* c = *VtList<VagAnim*>::item(r.begin())) c->drawOverlays(true);
      drawList(record.overlayDrawables, false);
      if (!record.hidden && bonesOverlay)
        body->drawBones(true, false, usePalette && palette.count() == 8 ? &palette : nullptr, false,
                        drawOptions.wireFrame, false, nullptr);
      VgPopMatrix(bodyDepth);
    }
  }
  if (pushMatrix) VgPopMatrix(depth);
}

void VagAnim::drawTransparent(VagAnim* anim, bool pushMatrix) {
  if (!anim || !hasTransparentContent(anim)) return;
  // Called with a push because the transform is multiplied in again below for the drawables and
  // children; without it they would be transformed twice.
  anim->drawTransparentPass(true);
  const int depth = pushMatrix ? VgPushMatrix() : -1;
  VgMultMatrix(anim->transform.data());
  for (VtDLListReadRange r(anim->transparentDrawables); r.begin() != r.end(); r.begin().next()) {
    VagDrawable* d = *VtList<VagDrawable*>::item(r.begin());
    if (!skipped(d)) d->draw(true);
  }
  const int n = int(anim->children.size());
  for (int i = 0; i < n; ++i) {
    VagAnim* c = anim->children[size_t(i)];
    if (!c || c->hidden) continue;
    if (!c->parentBody) {
      // The last child can do without its own push, since only the closing pop follows it.
      drawTransparent(c, i != n - 1);
    } else {
      const int childDepth = VgPushMatrix();
      VgMultMatrix(c->parentBody->poseWorld.data());
      drawTransparent(c, false);
      VgPopMatrix(childDepth);
    }
  }
  if (pushMatrix) VgPopMatrix(depth);
}

void VagAnim::drawNormalPass(bool pushMatrix) { drawContents(pushMatrix, false, false, false); }

void VagAnim::drawTransparentPass(bool pushMatrix) { drawContents(pushMatrix, true, false, false); }

void VagAnim::drawHiddenBodies(bool pushMatrix) {
  for (const VagAnimBodyData_t& r : bodyTable)
    if (r.hidden) {
      // One call covers all hidden bodies, so the loop stops at the first one found.
      drawContents(pushMatrix, true, false, true);
      return;
    }
}

void VagAnim::drawWithoutDrawables(bool pushMatrix) {
  // Both drawContentsGL and postDrawBodyGL read this flag, so lowering it leaves out the
  // animation's own drawables and those on its bodies. It is raised again only if it was on
  // before.
  const bool was = drawDrawables;
  drawDrawables = false;
  drawContents(pushMatrix, false, false, false);
  if (was) drawDrawables = true;
}

void VagAnim::drawFrame(bool pushMatrix, int f) {
  *frameRef = f;
  drawNormalPass(pushMatrix);
}

// ---- pass queries ----

bool VagAnim::needsOverlayPass(const VagAnim* anim, bool recursive) {
  // Child lists may hold null entries, which the recursion below passes straight in.
  if (!anim) return false;
  if (anyVisible(anim->overlayDrawables)) return true;
  if (anim->drawOptions.bonesPickOnly && anim->model) return true;
  for (const VagAnimBodyData_t& r : anim->bodyTable)
    if (anyVisible(r.overlayDrawables)) return true;
  if (recursive)
    for (const VagAnim* c : anim->children)
      if (needsOverlayPass(c, true)) return true;
  return false;
}

// ---- per-body set-up ----

bool VagAnim::preDrawBodyGL(VagBody* body, VagBodyDrawContext* context, VtCoordSystem* pose) {
  if (!body) return false;
  // A copy, so that the body's own settings can be laid over the animation's without changing them
  // for other bodies.
  VagDrawOptions_t options = drawOptions;
  const VagAnimBodyData_t* record = findBodyData(body->id());
  if (record) {
    const VagDrawOptions_t& own = record->drawOptions;
    // Style and flags are replaced as separate groups. A body with only styleSet takes its own
    // style but keeps the animation's wireFrame setting.
    if (own.styleSet) options.style = own.style;
    if (own.flagsSet) {
      options.wireFrame = own.wireFrame;
      options.flexiblePolygons = own.flexiblePolygons;
      options.flexibleNormals = own.flexibleNormals;
      options.backfaceRemoval = own.backfaceRemoval;
    }
    if (!own.overrideColour.isNull()) options.overrideColour = own.overrideColour;
    if (own.overrideMaterial) options.overrideMaterial = own.overrideMaterial;
    if (record->selected && !picking()) {
      body->highlightBox = true;
      body->highlightColour = record->current ? 0x00FFFF : 0xFFFFFF;
    }
  }
  if (!options.flexiblePolygons) body->skipDeformation = true;
  body->axesSize = axesSize;
  if (record && record->hidden) body->hidden = true;
  if (record && record->showAxes) body->axesMode = labelAxes ? 2 : 1;
  const bool hiddenPass = context && context->hiddenPass;
  // Body 0 is the root that poseBodyTree starts from; it gets no drawing style, override or skin
  // and bone settings.
  if (body->id() != 0) {
    if (options.style == 1) body->flatShading = true;
    if (options.style == 2) body->boundingBoxStyle = true;
    if (options.wireFrame) body->wireFrame = true;
    // A colour wins over a material. With neither, both are cleared so that an override from an
    // earlier draw does not linger on the body.
    if (!options.overrideColour.isNull()) {
      body->setOverrideColour(options.overrideColour.value());
    } else if (options.overrideMaterial) {
      body->setOverrideMaterial(options.overrideMaterial, !usePalette, hiddenPass);
    } else {
      body->clearOverrideColour();
      body->clearOverrideMaterial(hiddenPass);
    }
    body->showSkin = showSkin;
    body->showBones = showBones;
    body->bonesPickOnly = drawOptions.bonesPickOnly;
  }
  // True is returned only when the motion's pose has been multiplied onto the matrix; every false
  // return leaves the matrix as it was.
  if (!graphicMapping || !hasMotion() || !pose) return false;
  const VaFrame* frame = currentMotionFrame(false);
  if (!frame || !bodyPoseTransform(*pose, *body, *frame)) return false;
  VgMultMatrix(pose->data());
  return true;
}

// ---- scene passes over the tree ----

void VagAnim::drawTreeWithoutDrawables(bool pushMatrix) {
  const int depth = pushMatrix ? VgPushMatrix() : -1;
  // Pushes for itself, because the next line applies the same transform again for the children.
  drawWithoutDrawables(true);
  VgMultMatrix(transform.data());
  // Collecting the visible children first shows which one is really last. If the third of three is
  // hidden, the second is drawn without a push.
  std::vector<VagAnim*> shown;
  for (VagAnim* c : children)
    if (c && !c->hidden) shown.push_back(c);
  for (size_t i = 0; i < shown.size(); ++i) shown[i]->drawTreeWithoutDrawables(i + 1 < shown.size());
  if (pushMatrix) VgPopMatrix(depth);
}

// Runs one pass on this animation and then on its visible descendants. The pass is called with
// true and must restore the matrix, because the transform is applied again for the children.
void VagAnim::drawTreeWith(bool pushMatrix, void (VagAnim::*pass)(bool)) {
  const int depth = pushMatrix ? VgPushMatrix() : -1;
  (this->*pass)(true);
  VgMultMatrix(transform.data());
  std::vector<VagAnim*> shown;
  for (VagAnim* c : children)
    if (c && !c->hidden) shown.push_back(c);
  for (size_t i = 0; i < shown.size(); ++i) {
    VagAnim* c = shown[i];
    if (c->parentBody) {
      const int childDepth = VgPushMatrix();
      VgMultMatrix(c->parentBody->poseWorld.data());
      // The push around the body's pose already protects the matrix, so the child needs none of
      // its own.
      c->drawTreeWith(false, pass);
      VgPopMatrix(childDepth);
    } else {
      c->drawTreeWith(i + 1 < shown.size(), pass);
    }
  }
  if (pushMatrix) VgPopMatrix(depth);
}

void VagAnim::drawTreeHiddenBodies(bool pushMatrix) { drawTreeWith(pushMatrix, &VagAnim::drawHiddenBodies); }

void VagAnim::drawDepthOnlyContents(bool pushMatrix) { drawContents(pushMatrix, false, true, false); }

void VagAnim::drawTreeDepthOnly(bool pushMatrix) {
  drawTreeWith(pushMatrix, &VagAnim::drawDepthOnlyContents);
}

// ---- display lists and palette ----

void VagAnim::compileDisplayListsGL(bool recursive) {
  // Building display lists needs a current GL context, as does deleting them below.
  if (model) model->buildMaterials();
  if (drawOptions.overrideMaterial && drawOptions.overrideMaterial->displayList() == 0)
    drawOptions.overrideMaterial->build();
  buildPalette();
  if (recursive)
    for (VagAnim* c : children)
      if (c) c->compileDisplayLists(true);
}

void VagAnim::deleteDisplayListsGL(bool recursive) {
  if (model) model->deleteDisplayLists();
  // Zero means there is no list to delete.
  if (drawOptions.overrideMaterial && drawOptions.overrideMaterial->displayList() != 0)
    drawOptions.overrideMaterial->deleteDisplayList();
  deletePaletteDisplayLists();
  if (recursive)
    for (VagAnim* c : children)
      if (c) c->deleteDisplayLists(true);
}

void VagAnim::buildPalette() {
  // Palette slots may be null and are then left unbuilt.
  for (VagMaterial* m : palette)
    if (m) m->build();
}

void VagAnim::deletePaletteDisplayLists() {
  for (VagMaterial* m : palette)
    if (m) m->deleteDisplayList();
}

// ---- alpha override ----

void VagAnim::multLocalTransform(const VaFrame& frame, const VaUnlockedTransformList& list) {
  VtCoordSystem local;
  localTransform(local, frame, list);
  VgMultMatrix(local.data());
}

void VagAnim::initGLContext() {
  // Modulate multiplies the texture by the lit surface colour, so shading stays visible on
  // textured bodies. The setting belongs to the GL context and must be made again for each new
  // one.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  compileAllDisplayLists();
}

void VagAnim::releaseGLContext() {
  // The current material is ended before the display lists are deleted.
  VagMaterial::endCurrent();
  deleteDisplayLists(true);
}

void VagAnim::setupLightsTree() {
  if (model) model->setupLights();
  // Hidden children are included here, unlike in the drawing passes.
  for (VagAnim* c : children) c->setupLightsTree();
}
