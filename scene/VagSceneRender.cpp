// The scene's frame: the depth-only pre-pass, lights, floor and axes, the
// contents, the wire-frame overlay, the transparent pass with the caller's
// drawing, the see-through pass and the translucent hidden bodies. The same
// frame runs in GL selection mode for a pick, without what cannot be
// picked.
//
// The passes drive the animations through their drawing entry points:
// drawTreeDepthOnly, drawNormalPass, setWireOverlayPass (the overlay flag),
// drawTransparent (each animation's transparentDrawables), needsOverlayPass
// and drawOverlays (the see-through list is overlayDrawables),
// hasHiddenBodies with the tree-wide alpha override and
// drawTreeHiddenBodies.
#include <GL/gl.h>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagLight.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "scene/MWScene.h"
#include "scene/VagScene.h"

namespace {

// Every body of every animation with a model, depth-only ones excepted.
void forShadowBodies(VagAnim* anim, bool build) {
  if (!anim) return;
  if (anim->graphicModel() && !anim->depthOnly) {
    VagGraphicModel* model = anim->graphicModel();
    for (int i = 0; i < model->bodies.count(); ++i)
      if (VagBody* b = model->bodies[i]) {
        if (build)
          b->buildShadowVolume();
        else
          b->deleteShadowVolume();
      }
  }
  for (VagAnim* c : anim->children) forShadowBodies(c, build);
}

bool treeWireFrame(const VagAnim* anim) { return anim->drawOptions.wireFrame; }

const float kHiddenAlpha = 0.35f;

}  // namespace

long VagScene::render(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData) {
  if (preRenderCallback) preRenderCallback(this, preRenderData, drawCallback, drawData);
  VagPickContext& pick = VagProgramPickContext();
  pick.resetEntries();
  renderScene(view, drawCallback, drawData);
  VagMaterial::endCurrent();
  return postRenderCallback ? postRenderCallback(this, postRenderData) : 0;
}

void VagScene::setShadowMode(int mode) {
  const bool wasOn = shadowMode != 0, on = mode != 0;
  shadowMode = mode;
  if (wasOn != on) forShadowBodies(this, on);
}

void VagScene::drawScene(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData) {
  if (hidden) return;
  const bool picking = VagProgramPickContext().isPicking();
  const bool shadows = !picking && shadowMode != 0 && !usesOrthographicView();
  glPushAttrib(0xFFFFF);
  glEnable(GL_RESCALE_NORMAL);
  if (shadows) {
    // The view's frustum with the far plane at infinity, so that no shadow
    // volume is cut off.
    const double l = view.left, r = view.right, b = view.bottom, t = view.top, n = view.closest;
    double m[16] = {0};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -0.9998;
    m[11] = -1;
    m[14] = -1.9998 * n;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(m);
    glMatrixMode(GL_MODELVIEW);
  }

  // Depth-only animations hide what lies behind them without being seen.
  if (hasDepthOnlyTree()) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    drawTreeDepthOnly(true);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LESS);
  }

  applyLights(true, shadows && shadowMode != 2);
  int depth = VgPushMatrix();
  VgMultMatrix(transform.data());
  applyLights(false, shadows && shadowMode != 2);
  if (!picking) {
    if (!floor.hidden) floor.draw(true);
    if (!axes.hidden) axes.draw(true);
  }
  VgPopMatrix(depth);

  int overlayDepth = -1;
  if (wireOverlayMode == 1) overlayDepth = VgPushMatrix();
  if (fogEnabled) {
    glEnable(GL_FOG);
    glFogf(GL_FOG_DENSITY, fogDensity);
    const float colour[4] = {float(fogColour & 0xFF) / 255.0f, float(fogColour >> 8 & 0xFF) / 255.0f,
                             float(fogColour >> 16 & 0xFF) / 255.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
  }
  if (isPickable() || !picking) drawNormalPass(true);
  if (fogEnabled) glDisable(GL_FOG);

  if (wireOverlayMode == 1) {
    VgPopMatrix(overlayDepth);
    const bool wasDrawOnTop = depthOffset;
    depthOffset = true;
    setWireOverlayPass(true, true);
    const bool wasWire = treeWireFrame(this);
    if (!wasWire) setWireFrame(true, true);
    const int wasFlat = flatShading;
    flatShading = 1;
    if (isPickable() || !picking) drawNormalPass(true);
    if (!wasWire) setWireFrame(false, true);
    flatShading = wasFlat;
    setWireOverlayPass(false, true);
    depthOffset = wasDrawOnTop;
  }

  if (shadows) drawShadows(view);

  // Transparent contents and attached drawables, then the caller's drawing.
  if (transparencyBlendMode == 1) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  }
  VagAnim::drawTransparent(this, true);
  if (drawCallback) drawCallback(this, drawData);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  // See-through drawables show faintly where they lie behind bodies.
  if (VagAnim::needsOverlayPass(this, true)) {
    VgSetColorOverride(0xFF000000u, 0x3F000000u);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawOverlays(true);
    VgSetColorOverride(0, 0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    drawOverlays(true);
  }

  // Hidden bodies, translucent, when asked for and there are any.
  if (showHiddenBodies && hasHiddenBodies(true)) {
    VagMaterial::endCurrent();
    deleteDisplayLists(true);
    applyAlphaOverride(kHiddenAlpha, true);
    compileAllDisplayLists();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawTreeHiddenBodies(true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    VagMaterial::endCurrent();
    deleteDisplayLists(true);
    reapplyAlphaOverride(true);
    compileAllDisplayLists();
  }

  for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
  if (shadows) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  glPopAttrib();
  VagMaterial::endCurrent();
}

void VagScene::drawShadows(VgGLConfig& view) {
  GLfloat ambient[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat none[4] = {0, 0, 0, 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glEnable(GL_BLEND);
  glEnable(GL_STENCIL_TEST);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);
  const int slots = highestLightSlot() + 1;
  for (int i = 0; i < slots && i < 8; ++i)
    if (VagLight* light = lightAt(i))
      if (!light->castsShadows) glDisable(GLenum(GL_LIGHT0 + i));
  int64_t width = 0, height = 0;
  VgGetViewportSize(width, height);
  shadowRenderer.scene = this;
  for (int i = 0; i < slots && i < 8; ++i) {
    VagLight* light = lightAt(i);
    if (!light || !light->on || !light->castsShadows) continue;
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    shadowRenderer.castShadows(light, i, transform, view, shadowMode == 2);
    if (shadowMode == 1) {
      // The light's own pass, where its stencil count is zero.
      glEnable(GL_LIGHTING);
      glStencilFunc(GL_EQUAL, 0, ~0u);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      glDepthFunc(GL_EQUAL);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glShadeModel(GL_SMOOTH);
      if (fogEnabled) {
        const GLfloat black[4] = {0, 0, 0, 1};
        glEnable(GL_FOG);
        glFogf(GL_FOG_DENSITY, fogDensity);
        glFogfv(GL_FOG_COLOR, black);
      }
      drawTreeWithoutDrawables(true);
      glDisable(GL_FOG);
    } else {
      // Darken the marked pixels with one black polygon over the view.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthMask(GL_FALSE);
      glDisable(GL_DEPTH_TEST);
      glEnable(GL_STENCIL_TEST);
      glStencilMask(0);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glStencilFunc(GL_NOTEQUAL, 0, ~0u);
      VgPlainColor(0, int(shadowAlpha * 255 + 0.5f));
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      glOrtho(0, double(width), 0, double(height), -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadIdentity();
      glBegin(GL_POLYGON);
      glVertex3f(0, 0, 0.0001f);
      glVertex3f(float(width), 0, 0.0001f);
      glVertex3f(float(width), float(height), 0.0001f);
      glVertex3f(0, float(height), 0.0001f);
      glEnd();
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
      glStencilMask(~0u);
      glEnable(GL_DEPTH_TEST);
    }
    glDepthFunc(GL_LESS);
    glDisable(GLenum(GL_LIGHT0 + i));
  }
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  for (int i = 0; i < slots && i < 8; ++i)
    if (VagLight* light = lightAt(i))
      if (light->on) glEnable(GLenum(GL_LIGHT0 + i));
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
}

void MWScene::renderScene(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData) {
  drawScene(view, drawCallback, drawData);
}
