// Body drawing: the tree walk of one pass, the opaque, transparent, hidden
// and pick passes of one body, the boxes, axes and bones, and a transform
// applied through GL's matrix stack (the classification of its elements
// and the overrides: animation/VagBodyClassify.cpp).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/Vag_BodyElement.h"
#include "graphics/VgGL.h"
#include "graphics/VgRotHandle.h"
#include "model/VaMaterial.h"
#include "scene/VagPickContext.h"

namespace {

bool picking() { return VagProgramPickContext().isPicking(); }

// The override colour's alpha after the program-wide colour override.
int overrideAlpha(unsigned colour) { return int(VgApplyColorOverride(colour) >> 24); }

// Puts length into component axis of the vector, so axis 1 with length 10 gives (0, 10, 0). A null
// table, or a null entry in it, leaves the current material in force.
void arrow(int axis, float length, float halfWidth, bool labelled, VagMaterial** materials) {
  static const char* const labels[3] = {"X", "Y", "Z"};
  if (materials && materials[axis]) VagUseMaterial(materials[axis]);
  VgArrow a;
  float v[3] = {0, 0, 0};
  v[axis] = length;
  a.vector = VtPoint(v[0], v[1], v[2]);
  a.end = a.vector;
  a.length = length;
  a.lineWidth = 0;
  a.shaftHalfWidth = halfWidth;
  a.head = true;
  a.label = labelled ? labels[axis] : nullptr;
  a.draw();
}

}  // namespace

// size is a percentage: 100 gives arrows 10 long with a shaft half-width of 0.15, and 50 gives 5
// and 0.075.
void VagDrawFixedAxes(bool labelled, VagMaterial** axisMaterials, float size) {
  for (int axis = 0; axis < 3; ++axis)
    arrow(axis, 10 * size / 100, 0.15f * size / 100, labelled, axisMaterials);
}

// ---- Tree and passes ----

void VagBody::drawTree(VagBodyDrawContext* context, bool pushMatrix) {
  // Returning here also leaves out the children, so hasTransparentParts has to account for the
  // whole subtree. Nothing has been pushed yet, so there is no matrix to restore.
  if (context->transparentPass && !context->hiddenPass && !hasTransparentParts) return;
  int depth = 0;
  // Without pushMatrix the body multiplies straight into the caller's matrix and leaves it
  // changed, so the caller must have no further use for it.
  if (pushMatrix) depth = VgPushMatrix();
  VgMultMatrix(drawMatrix.data());
  const bool thisPass = hidden == context->hiddenPass;
  if (pickable && thisPass && picking() && (elementCount > 0 || !bones.isEmpty()))
    VgLoadName(unsigned(VagProgramPickContext().registerBody(this)));
  if (context->preDraw) {
    VtCoordSystem pose;
    const bool posed = context->preDraw(this, context, pose, context->preDrawData);
    // hidden is read afresh, so a change made by the callback counts. Vertices are deformed only
    // for a skin shown as elements, since the box style draws from the bounds. The normals come
    // second because the vertices have to be in place first.
    if (hidden == context->hiddenPass && !boundingBoxStyle && showSkin && !effectVertices.isEmpty()) {
      deformAllVertices(posed ? &pose : nullptr);
      if (context->flexibleNormals) recomputeNormals();
    }
  }
  // Coming after drawMatrix, the scale acts on the vertices before it: S · drawMatrix · parent in
  // row-vector order. It stays in force for the children, while preDraw has run without it.
  VgScale(scaleFactor, scaleFactor, scaleFactor);
  if (context->hiddenPass || !context->transparentPass || !transparentElements.isEmpty() ||
      hasTransparentBones())
    draw(context);
  if (context->postDraw) context->postDraw(this, context, !children.isEmpty(), context->postDrawData);
  // The last child gets no push, because this body's matrix is not needed after it. Of three
  // children, the first two push and pop; the third works directly on this matrix, and the nearest
  // caller that pushed restores it.
  for (int i = 0; i < children.count(); ++i)
    if (children[i]) children[i]->drawTree(context, i + 1 < children.count());
  // This state lasts for one walk, so another pass over the tree needs it set again. The reset has
  // to stay behind draw, which reads these flags.
  boundingBoxStyle = wireFrame = flatShading = showBones = showSkin = highlightBox = hidden = bonesPickOnly =
      false;
  axesMode = 0;
  pickable = true;
  if (pushMatrix) VgPopMatrix(depth);
}

// Expects the body's matrix to be in place already. Bones come first, then the skin as a box or as
// elements; the axes and the highlight box lie outside the hidden test and have conditions of
// their own.
void VagBody::draw(VagBodyDrawContext* context) {
  const bool transparentPass = context->transparentPass;
  if (hidden == context->hiddenPass) {
    if (picking() && pickable && (elementCount > 0 || !bones.isEmpty()))
      VgLoadName(unsigned(VagProgramPickContext().registerBody(this)));
    if (wireFrame && !boundingBoxStyle) {
      VgPolygonMode(VG_LINE);
      VgLineWidth(1);
    }
    if (showBones && (picking() || !bonesPickOnly))
      drawBones(false, transparentPass, context->palette, boundingBoxStyle, wireFrame, flatShading,
                overrideMaterial);
    if (showSkin && elementCount > 0) {
      if (boundingBoxStyle) {
        VagMaterial* m = overrideMaterial ? overrideMaterial : mainMaterial;
        if (m) {
          // The box is sent without texture coordinates, so its material is used with textures
          // off. computeTransparent follows both switches so that transparent() is worked out for
          // the setting in force, and the textures come back on even when the box belongs to the
          // other pass.
          m->texturesEnabled = false;
          m->computeTransparent();
        }
        // An override colour, or no material at all, makes the box count as opaque: it is drawn
        // with alpha 255 in the opaque pass and skipped in the transparent one.
        const bool boxTransparent = overrideColour.isNull() && m && m->transparent();
        if (boxTransparent == transparentPass) {
          if (!overrideColour.isNull())
            VgPlainColor(int(overrideColour.value() & 0xFFFFFF), 255);
          else if (m)
            VagUseMaterial(m);
          else
            VgPlainColor(0xFFFFFF, 255);  // no material anywhere: a white box
          if (wireFrame)
            drawBoxOutline();
          else
            drawSolidBox();
        }
        if (m) {
          m->texturesEnabled = true;
          m->computeTransparent();
        }
      } else {
        // The colour source of the pass: the override material, the
        // elements' own materials, or the override colour.
        bool draws = true, own = false;
        // The override material wins over the override colour. own stays false for both, so the
        // elements do not replace what is set here with their own materials.
        if (overrideMaterial) {
          draws = overrideMaterial->transparent() == transparentPass;
          if (draws) applyOverrideMaterial();
        } else if (overrideColour.isNull()) {
          own = true;
        } else {
          // An alpha of 128 sends the skin to the transparent pass, drawn with that alpha; 255
          // sends it to the opaque pass.
          const int alpha = overrideAlpha(overrideColour.value());
          draws = (alpha != 255) == transparentPass;
          if (draws) VgPlainColor(int(overrideColour.value() & 0xFFFFFF), transparentPass ? alpha : 255);
        }
        if (draws && transparentPass) {
          if (context->hiddenPass && hidden) {
            sortByDepth(opaqueElements);
            drawElements(opaqueElements, own, flatShading);
          }
          sortByDepth(transparentElements);
          drawElements(transparentElements, own, flatShading);
        } else if (draws) {
          // Render elements apply their own material when drawn flat, which would undo an
          // override, so flat drawing under an override goes to the elements themselves.
          if (flatShading && !own) {
            for (int i = 0; i < elementCount; ++i)
              if (elements[i]) elements[i]->drawFlat();
          } else {
            drawRenderElements(flatShading, own);
          }
        }
      }
    }
    if (wireFrame) VgPolygonMode(VG_FILL);
  }
  if (axesMode != 0 && !transparentPass && (!hidden || context->axesOnHiddenBodies)) drawAxes(axesMode == 2);
  if (highlightBox && !transparentPass) drawHighlightBox();
  skipDeformation = false;
}

// normals and texCoords mirror the GL client states, so GL is called just where neighbouring
// elements differ in what they need. The states are off again on return.
void VagBody::drawRenderElements(bool flat, bool ownMaterials) {
  if (vertices.isEmpty()) return;
  const bool arrays = vertexArray != nullptr;
  bool normals = false, texCoords = false;
  if (arrays) {
    glEnableClientState(GL_VERTEX_ARRAY);
    if (!flat) {
      glEnableClientState(GL_NORMAL_ARRAY);
      normals = true;
    }
    glVertexPointer(3, GL_FLOAT, 0, vertexArray);
    glNormalPointer(GL_FLOAT, 0, normalArray);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoordArray);
  }
  bool unitSelected = false;
  for (int i = 0; i < renderElementCount; ++i) {
    Vag_BodyRenderElement* r = renderElements[i];
    if (!r || r->pass != 0) continue;
    if (arrays) {
      const bool wantCoords = r->isTextured();
      if (wantCoords != texCoords) {
        // The coordinate array's state belongs to the active client texture unit, so the unit is
        // selected once, before the first switch.
        if (!unitSelected) {
          glClientActiveTexture(GL_TEXTURE0);
          unitSelected = true;
        }
        if (wantCoords)
          glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
          glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        texCoords = wantCoords;
      }
      // A flat polygon group sets one normal by hand for each triangle, and an enabled normal
      // array would take its place.
      if (flat && r->needsNormalArrayWhenFlat() != normals) {
        normals = !normals;
        if (normals)
          glEnableClientState(GL_NORMAL_ARRAY);
        else
          glDisableClientState(GL_NORMAL_ARRAY);
      }
    }
    if (flat)
      r->drawFlat();
    else
      r->drawSmooth(ownMaterials);
  }
  if (texCoords) {
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if (arrays) {
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
}

// Unlike drawTree, this runs no callbacks, visits no children and leaves the per-frame flags that
// drawTree resets as they are.
void VagBody::drawAlone() {
  VagBodyDrawContext context;
  const int depth = VgPushMatrix();
  VgMultMatrix(drawMatrix.data());
  draw(&context);
  VgPopMatrix(depth);
}

// With useMaterials false, the colour or material set by the caller stays in force for the whole
// list.
void VagBody::drawElements(VtDArray<Vag_BodyElement*>& list, bool useMaterials, bool flat) {
  for (Vag_BodyElement* e : list) {
    if (!e) continue;
    if (useMaterials) VagUseMaterial(e->material);
    if (flat)
      e->drawFlat();
    else
      e->drawSmooth();
  }
}

// Sorts back to front by the centre of each element's box, seen through the current matrix, so the
// body's matrix must be loaded. The list is rewritten in place and loses its null entries;
// elements of equal depth may come out in either order.
void VagBody::sortByDepth(VtDArray<Vag_BodyElement*>& list) {
  float m[16];
  VgGetCurrentMatrix(m);
  std::vector<std::pair<float, Vag_BodyElement*>> keyed;
  keyed.reserve(size_t(list.count()));
  for (Vag_BodyElement* e : list) {
    if (!e) continue;
    const float c[3] = {(e->minX() + e->maxX()) / 2, (e->minY() + e->maxY()) / 2,
                        (e->minZ() + e->maxZ()) / 2};
    const float z = c[0] * m[2] + c[1] * m[6] + c[2] * m[10] + m[14];
    const float w = c[0] * m[3] + c[1] * m[7] + c[2] * m[11] + m[15];
    // The division matters for a matrix that yields a w other than 1; a w of 0 keeps the plain z.
    keyed.emplace_back(w != 0 && w != 1 ? z / w : z, e);
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const std::pair<float, Vag_BodyElement*>& a, const std::pair<float, Vag_BodyElement*>& b) {
              // The viewer looks down negative z, so ascending order puts the farthest first: a
              // centre at -50 is drawn before one at -10.
              return a.first < b.first;
            });
  list.clear();
  for (const auto& k : keyed) list.append(k.second);
}

// ---- Classification and overrides ----

void VagBody::applyOverrideMaterial() { VagUseMaterial(overrideMaterial); }

// Unless all is set, a bone is drawn in the one pass that matches its transparency. The two
// unnamed flags, box style and flat shading, have no effect on bones.
void VagBody::drawBones(bool all, bool transparentPass, const VtDArray<VagMaterial*>* palette, bool,
                        bool wire, bool, VagMaterial* override) {
  for (VagBone& b : bones) {
    if (!all && isBoneTransparent(b) != transparentPass) continue;
    if (wire)
      b.drawWire(palette, override);
    else
      b.draw(palette, override);
  }
}

// ---- Boxes and axes ----

void VagBody::drawSolidBox() {
  // Without geometry there is no box: the limits start out inverted, FLT_MAX to -FLT_MAX.
  if (elementCount == 0 && bones.isEmpty()) return;
  if (!boundsValid) computeBounds();
  const float x0 = minX, x1 = maxX, y0 = minY, y1 = maxY, z0 = minZ, z1 = maxZ;
  // Each row holds the outward normal, then four corners counter-clockwise as seen from outside.
  // Changing the corner order would turn a face's front inward.
  const float faces[6][5][3] = {
      {{0, 0, -1}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
      {{0, 0, 1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}},
      {{-1, 0, 0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
      {{1, 0, 0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}},
      {{0, 1, 0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},
      {{0, -1, 0}, {x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}},
  };
  for (const auto& f : faces) {
    VgBeginPolygon();
    VgNormal3fv(f[0]);
    for (int k = 1; k < 5; ++k) VgVertex3fv(f[k]);
    VgEndPolygon();
  }
}

// A body without geometry gets a fixed box from -2 to 2, without the margin. Otherwise a margin of
// 0.5 turns limits of 0 and 10 into -0.5 and 10.5.
void VagBody::drawWireBox(float margin) {
  float x0 = -2, x1 = 2, y0 = -2, y1 = 2, z0 = -2, z1 = 2;
  if (elementCount > 0 || !bones.isEmpty()) {
    if (!boundsValid) computeBounds();
    x0 = minX - margin;
    x1 = maxX + margin;
    y0 = minY - margin;
    y1 = maxY + margin;
    z0 = minZ - margin;
    z1 = maxZ + margin;
  }
  const VtPoint centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
  const VtPoint p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                        {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  auto corner = [&](int i) {
    VtPoint n = p[i] - centre;
    const float length = n.length();
    // A box shrunk to a point has its corners at the centre; the zero vector is then left
    // undivided.
    if (length > 0) n /= length;
    VgNormal3fv(&n.x);
    VgVertex3fv(&p[i].x);
  };
  VgBeginLineLoop();
  for (int i : {0, 1, 2, 3}) corner(i);
  VgEndLineLoop();
  VgBeginLineLoop();
  for (int i : {6, 7, 4, 5}) corner(i);
  VgEndLineLoop();
  // The two loops cover the low and high z faces; these pairs are the four edges between them.
  const int segments[4][2] = {{0, 4}, {3, 7}, {2, 6}, {1, 5}};
  for (const auto& s : segments) {
    VgBeginLineStrip();
    corner(s[0]);
    corner(s[1]);
    VgEndLineStrip();
  }
}

void VagBody::drawBoxOutline() {
  VgLineWidth(1);
  drawWireBox(0);
}

void VagBody::drawHighlightBox() {
  VgPlainColor(int(highlightColour), 255);
  VgLineWidth(1);
  drawWireBox(0.5f);
}

void VagBody::drawAxes(bool labelled) {
  if (!boundsValid) computeBounds();
  if (bodyId == 0) {
    VagDrawFixedAxes(labelled, axesMaterials, 100);
    return;
  }
  if (elementCount == 0) {
    VagDrawFixedAxes(labelled, axesMaterials, axesSize);
    return;
  }
  const float low[3] = {minX, minY, minZ}, high[3] = {maxX, maxY, maxZ};
  float d = FLT_MAX;
  for (int axis = 0; axis < 3; ++axis) {
    // The reach is the distance to the nearer face when the origin lies within the limits, else to
    // the farther one. Limits of -2 to 30, -5 to 5 and 4 to 20 give 2, 5 and 20, so d becomes 2.
    float reach;
    if (low[axis] <= 0 && high[axis] >= 0)
      reach = std::min(std::fabs(low[axis]), std::fabs(high[axis]));
    else if (low[axis] > 0)
      reach = std::fabs(high[axis]);
    else
      reach = std::fabs(low[axis]);
    d = std::min(d, reach);
  }
  // With d at 2 and axesSize at 100 the arrows are 10 long, 8 beyond the smallest reach, with a
  // shaft half-width of 0.1.
  const float length = (d + 8) * axesSize / 100;
  for (int axis = 0; axis < 3; ++axis) arrow(axis, length, axesSize / 100 * 0.1f, labelled, axesMaterials);
}

// Borrows the matrix stack to compute drawMatrix · m in row-vector order, then restores the stack.
// The result becomes both the draw and the rest placement; restWorld is not touched here.
void VagBody::applyTransform(const VtCoordSystem& m) {
  const int depth = VgPushMatrix();
  VgLoadMatrix(m.data());
  VgMultMatrix(drawMatrix.data());
  VgGetCurrentMatrix(drawMatrix.data());
  VgPopMatrix(depth);
  restLocal = drawMatrix;
}
