// The stencil shadow passes of one light: the volumes of the shadow-casting
// bodies brought up to date for the light, then drawn several times with
// the stencil operations of the depth-pass or depth-fail method.
#include "scene/VagShadowVolumeRenderer.h"

#include <GL/gl.h>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagLight.h"
#include "animation/VagMaterial.h"
#include "animation/VagShadowVolume.h"
#include "animation/VagVertex.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"

namespace {

void readModelView(VtCoordSystem& out) { glGetFloatv(GL_MODELVIEW_MATRIX, out.data()); }

// The vertex sent away from the light to infinity.
void vertexAtInfinity(const VagVertex* v, const VtHomogenCoord& l) {
  // The w of 0 makes this a direction, not a point: for a light at (0, 10, 0), vertex (1, 2, 0)
  // goes to (1, -8, 0, 0). The plain subtraction takes l.w as 1, so drawVolume handles directional
  // lights, whose w is 0, apart.
  glVertex4f(v->x - l.x, v->y - l.y, v->z - l.z, 0.0f);
}

void vertex(const VagVertex* v) { glVertex3f(v->x, v->y, v->z); }

// One walk over the volumes: the culled side, the three stencil operations and the flags that
// castShadows copies into the members drawVolume reads.
struct Pass {
  GLenum cull;
  GLenum fail, depthFail, depthPass;
  bool sides, nearCaps, farCaps, offset, zPassShells;
};

// GL_INCR and GL_DECR clamp, so for each kind of shell the rows that count up come first: a
// decrement at 0 would be lost, and the later increment would stay as a false shadow. The first
// two rows take the depth-pass shells, the other four the rest.
const Pass kDepthPass[] = {
    {GL_BACK, GL_KEEP, GL_KEEP, GL_INCR, true, false, false, false, true},
    {GL_FRONT, GL_KEEP, GL_KEEP, GL_DECR, true, false, false, false, true},
    {GL_FRONT, GL_KEEP, GL_INCR, GL_INCR, false, true, true, false, false},
    {GL_FRONT, GL_KEEP, GL_INCR, GL_KEEP, true, false, false, false, false},
    {GL_BACK, GL_KEEP, GL_DECR, GL_KEEP, false, true, false, false, false},
    {GL_BACK, GL_KEEP, GL_DECR, GL_KEEP, true, false, false, false, false},
};

// Counts where the depth test fails. For a surface inside a volume only the back faces lie behind
// it, which gives 1; for one in front of the volume both sides fail, and +1 - 1 gives 0. Caps are
// drawn because an open end would leave such counts unbalanced.
const Pass kDepthFail[] = {
    {GL_FRONT, GL_KEEP, GL_INCR, GL_KEEP, true, true, true, true, true},
    {GL_FRONT, GL_KEEP, GL_INCR, GL_KEEP, true, true, true, true, false},
    {GL_BACK, GL_KEEP, GL_DECR, GL_KEEP, true, true, true, true, true},
    {GL_BACK, GL_KEEP, GL_DECR, GL_KEEP, true, true, true, true, false},
};

}  // namespace

void VagShadowVolumeRenderer::castShadows(VagLight* light, int slot, const VtCoordSystem& sceneTransform,
                                          const VgGLConfig& view, bool zFailAll) {
  if (!light) return;
  VagMaterial::endCurrent();
  if (light->eyeFixed) {
    light->apply(slot);
  } else {
    const int depth = VgPushMatrix();
    VgMultMatrix(sceneTransform.data());
    light->apply(slot);
    // Must be undone before prepareLight, which multiplies sceneTransform onto the current matrix
    // itself; otherwise it would count twice.
    VgPopMatrix(depth);
  }
  frustum[0] = view.left;
  frustum[1] = view.right;
  frustum[2] = view.bottom;
  frustum[3] = view.top;
  frustum[4] = view.closest;
  frustum[5] = view.farthest;
  // Needs the frustum filled in above, and must precede the passes, which draw the volumes without
  // updating them.
  prepareLight(light, sceneTransform);
  glEnable(GL_CULL_FACE);
  // The stencil test cannot fail, so only the depth result picks the operation and the first one
  // of each row never acts.
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilMask(~0u);
  const Pass* passes = zFailAll ? kDepthFail : kDepthPass;
  // These are the row counts of the two tables; a row added there needs its count changed here.
  const int count = zFailAll ? 4 : 6;
  for (int i = 0; i < count; ++i) {
    const Pass& p = passes[i];
    glCullFace(p.cull);
    glStencilOp(p.fail, p.depthFail, p.depthPass);
    drawSides = p.sides;
    drawNearCaps = p.nearCaps;
    drawFarCaps = p.farCaps;
    nearCapOffset = p.offset;
    zPassShells = p.zPassShells;
    drawVolumes();
  }
}

void VagShadowVolumeRenderer::prepareLight(VagLight* light, const VtCoordSystem& sceneTransform) {
  // Without a position attribute the light is directional, shining from +z.
  VtHomogenCoord position(0, 0, 1, 0);
  if (auto* p = static_cast<VaLightPosAttr*>(light->positionAttr())) position = *p;
  if (!light->eyeFixed) {
    VtCoordSystem modelView, m;
    readModelView(modelView);
    // Gives the matrix under which castShadows applied the light, so the volumes and the lighting
    // agree on its position. An eye-fixed light is in eye coordinates already.
    VtCoordSystemMultiply(m, sceneTransform, modelView);
    float out[4];
    VtMultiply4(out, position.data(), m);
    position.set(out);
  }
  this->light = position;
  hasLight = true;
  showVolume = light->showsShadowVolume;
  if (auto* d = static_cast<Va_LightRGBAttr*>(light->diffuseAttr()))
    lightColour = VtPoint(d->red, d->green, d->blue);
  walkAnimation(scene, true);
  hasLight = false;
}

void VagShadowVolumeRenderer::drawVolumes() {
  hasLight = false;
  walkAnimation(scene, false);
}

void VagShadowVolumeRenderer::walkAnimation(VagAnim* anim, bool update) {
  if (!anim) return;
  skipLitFaces = anim->drawOptions.backfaceRemoval;
  const int depth = VgPushMatrix();
  VgMultMatrix(anim->transform.data());
  // Hiding drops just this node's own bodies; its children are still walked, under its transform.
  if (anim->graphicModel() && !anim->hidden) walkBody(anim, anim->graphicModel()->body(0), update);
  for (VagAnim* child : anim->children) walkAnimation(child, update);
  VgPopMatrix(depth);
}

void VagShadowVolumeRenderer::walkBody(VagAnim* anim, VagBody* body, bool update) {
  if (!body) return;
  const int depth = VgPushMatrix();
  VgMultMatrix(body->restLocal.data());
  if (const VaFrame* frame = anim->hasMotion() ? anim->currentMotionFrame(false) : nullptr) {
    VtCoordSystem pose;
    if (anim->bodyPoseTransform(pose, *body, *frame)) VgMultMatrix(pose.data());
  }
  // The scale comes after rest and pose transforms, and the children, walked before the pop,
  // inherit all three.
  VgScale(body->scaleFactor, body->scaleFactor, body->scaleFactor);
  if (body->shadowVolume && anim->castsShadow(body->id())) {
    skipLitFaces = anim->drawOptions.backfaceRemoval;
    if (update) {
      VagShadowRendererState state;
      // The matrix now maps this body's coordinates to the eye, the space in which the light is
      // held.
      readModelView(state.modelView);
      state.light = light;
      state.left = frustum[0], state.right = frustum[1], state.bottom = frustum[2], state.top = frustum[3];
      state.near = frustum[4], state.far = frustum[5];
      body->shadowVolume->update(state);
    } else {
      drawVolume(*body->shadowVolume);
    }
  }
  for (VagBody* child : body->children) walkBody(anim, child, update);
  VgPopMatrix(depth);
}

void VagShadowVolumeRenderer::drawVolume(VagShadowVolume& volume) {
  lightInBody = volume.lightPosition;
  const VtHomogenCoord& l = lightInBody;
  for (const VagShadowShell& shell : volume.shells) {
    // An open shell never counts as a depth-pass one, whatever needsZFail says.
    const bool zPass = shell.closed && !shell.needsZFail;
    if (zPass != zPassShells) continue;
    if (showVolume) {
      glPushAttrib(0xFFFFF);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      VgSetColorOverride(0xFF000000u, 0x3F000000u);
      VgSetColor(uint32_t(VtPackColor(lightColour.x, lightColour.y, lightColour.z)), 255);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (int f : shell.faces) {
      const VagShadowFace& face = volume.faces[f];
      const int n = int(face.vertices.size());
      // Leaves out the face's silhouette edges as well as its caps.
      if (face.lit && skipLitFaces) continue;
      if (face.lit) {
        if (drawNearCaps) {
          glBegin(GL_POLYGON);
          for (int k = 0; k < n; ++k) vertex(face.vertices[k]);
          glEnd();
        }
        // From a directional light all vertices go to the same point at infinity, so a far cap
        // would have no area. The order is reversed because this end faces away from the light.
        if (drawFarCaps && l.w != 0) {
          glBegin(GL_POLYGON);
          for (int k = n - 1; k >= 0; --k) vertexAtInfinity(face.vertices[k], l);
          glEnd();
        }
      } else {
        if (drawFarCaps && l.w != 0) {
          glBegin(GL_POLYGON);
          for (int k = 0; k < n; ++k) vertexAtInfinity(face.vertices[k], l);
          glEnd();
        }
        // An unlit face has its back to the light, so its windings are the reverse of a lit
        // face's; culling relies on this to tell the volume's front from its back.
        if (drawNearCaps) {
          int projectionDepth = -1;
          // This cap lies in the plane of the body's own face, where equal depths would be decided
          // by rounding; a changed projection shifts it for this one polygon.
          if (nearCapOffset) {
            VgMatrixMode(VG_PROJECTION);
            projectionDepth = VgPushMatrix();
            VtCoordSystem projection;
            glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
            VgApplyDepthOffset(projection, -1);
            VgLoadMatrix(projection.data());
            VgMatrixMode(VG_MODELVIEW);
          }
          glBegin(GL_POLYGON);
          for (int k = n - 1; k >= 0; --k) vertex(face.vertices[k]);
          glEnd();
          if (nearCapOffset) {
            VgMatrixMode(VG_PROJECTION);
            VgPopMatrix(projectionDepth);
            // The walks push and pop the modelview matrix, so that mode must be current again.
            VgMatrixMode(VG_MODELVIEW);
          }
        }
      }
      if (!drawSides) continue;
      for (const VagShadowEdge& e : face.edges) {
        if (!e.silhouette) continue;
        const VagVertex* a = e.start;
        const VagVertex* b = e.end;
        // Both far corners would coincide, so the side shrinks to a triangle: light (0, 0, 1, 0)
        // puts its tip at (0, 0, -1, 0).
        if (l.w == 0) {
          glBegin(GL_TRIANGLES);
          if (face.lit) {
            vertex(b);
            vertex(a);
          } else {
            vertex(a);
            vertex(b);
          }
          glVertex4f(-l.x, -l.y, -l.z, 0.0f);
          glEnd();
        } else {
          glBegin(GL_QUADS);
          if (face.lit) {
            vertex(b);
            vertex(a);
            vertexAtInfinity(a, l);
            vertexAtInfinity(b, l);
          } else {
            vertex(a);
            vertex(b);
            vertexAtInfinity(b, l);
            vertexAtInfinity(a, l);
          }
          glEnd();
        }
      }
    }
    if (showVolume) {
      VgSetColorOverride(0, 0);
      glPopAttrib();
    }
  }
}
