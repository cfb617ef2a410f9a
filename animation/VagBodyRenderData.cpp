// A body's render data: the GL arrays over its distinct (vertex, texture
// coordinates, normal) keys and the render elements drawn from them, and
// the batch that defers the rebuilds of many bodies to one point.
#include <algorithm>
#include <unordered_set>

#include "animation/VagBody.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"

// ---- VagBodyUpdateBatch ----

bool VagBodyUpdateBatch::visit(VagBody* body) {
  // False tells the caller to rebuild now; true means the body is queued and the caller must leave
  // its render data alone. A body that asks ten times while rebuilds are deferred is queued once
  // and so rebuilt once.
  if (!deferred_) return false;
  if (std::find(pending_.begin(), pending_.end(), body) == pending_.end()) pending_.push_back(body);
  return true;
}

void VagBodyUpdateBatch::setDeferred(bool deferred) {
  deferred_ = deferred;
  if (!deferred_) {
    // Taken first: a rebuild must not find the list it is walked from.
    VtVec<VagBody*> bodies;
    bodies.swap(pending_);
    // deferred_ is already false here, so visit() declines and the bodies really are rebuilt,
    // although the batch is passed along.
    for (VagBody* b : bodies) b->rebuildRenderData(this);
  }
  pending_.clear();
}

// ---- Keys ----

namespace {

// Enters a key; a new key takes the next slot.
void enterKey(VagBody_VertexKeyMap& keys, VagVertex* v, const VaTextureCoords* coords,
              const VtPoint& normal) {
  // emplace leaves a known key with the slot it has, and the size is read before the insertion.
  // The slots therefore have no gaps: n distinct keys take the slots 0 to n - 1, which the arrays
  // in rebuildRenderData are sized for.
  keys.emplace(VagBody_VertexKey(v, coords, normal), int(keys.size()));
}

void collectKeys(const Vag_BodyElement& e, VagBody_VertexKeyMap& keys) {
  // Elements with vertex effects stay out of the shared arrays; buildRenderElements gives them a
  // VagBasicRenderElement, which is made without the keys.
  if (e.hasVertexEffects()) return;
  switch (e.kind) {
    case VAG_POLYGON:
    case VAG_TEXTURED_POLYGON: {
      const auto& p = static_cast<const VagPolygon&>(e);
      for (int i = 0; i < p.count(); ++i)
        enterKey(keys, p.vertices[i], VagElementTexCoords(e, i), p.vertices[i]->normal);
      break;
    }
    case VAG_TMESH:
    case VAG_TEXTURED_TMESH: {
      const auto& m = static_cast<const VagTMesh&>(e);
      for (int i = 0; i < m.count(); ++i) {
        const VaTextureCoords* coords = VagElementTexCoords(e, i);
        enterKey(keys, m.vertices[i], coords, m.vertices[i]->normal);
        // A strip vertex is entered twice, with its own normal and with the strip's, so both are
        // in the map when strip->build(keys) runs. Vertices beyond the end of stripNormals use a
        // default point as the second normal.
        enterKey(keys, m.vertices[i], coords, i < m.stripNormals.count() ? m.stripNormals[i] : VtPoint());
      }
      break;
    }
    default:
      break;
  }
}

// A run of polygons of one material (and, textured, one transparency).
template <class P>
struct Run {
  VtVec<P*> polygons;
  VagMaterial* material = nullptr;
  bool transparent = false;
};

bool transparentOf(const VagTexturedPolygon* p) { return p->transparent; }

}  // namespace

// ---- Rebuilding ----

void VagBody::rebuildRenderData(VagBodyUpdateBatch* batch) {
  // Asked before anything is touched, so a deferred body keeps its present render data and its
  // rebuild count until the batch lets go.
  if (batch && batch->visit(this)) return;
  ++renderDataRebuilds;
  freeRenderData();
  if (elementCount == 0) return;

  VagBody_VertexKeyMap keys;
  for (int i = 0; i < elementCount && i < elements.count(); ++i)
    if (elements[i]) collectKeys(*elements[i], keys);
  const size_t n = keys.size();
  if (n > 0) {
    // The trailing parentheses zero the arrays, so a key without texture coordinates keeps 0, 0.
    // Slot 2 takes the floats 6 to 8 in the vertex and normal arrays and 4 and 5 in the texture
    // array.
    vertexArray = new float[3 * n]();
    normalArray = new float[3 * n]();
    texCoordArray = new float[2 * n]();
    for (const auto& entry : keys) {
      const VagBody_VertexKey& k = entry.first;
      const size_t slot = size_t(entry.second);
      for (int axis = 0; axis < 3; ++axis) {
        vertexArray[3 * slot + axis] = (*k.vertex)[axis];
        normalArray[3 * slot + axis] = k.normal[axis];
      }
      if (k.hasTexCoords) {
        texCoordArray[2 * slot] = k.s;
        texCoordArray[2 * slot + 1] = k.t;
      }
    }
  }
  // One entry per element is only a starting size, which append extends if needed. Grouping
  // usually fills fewer and leaves nulls at the end, so renderElementCount tells how many entries
  // are in use.
  renderElements.setCount(elements.count(), nullptr);
  int counter = 0;
  // One counter runs through both calls, which puts the opaque render elements ahead of the
  // transparent ones.
  buildRenderElements(opaqueElements, 0, keys, counter);
  buildRenderElements(transparentElements, 1, keys, counter);
  renderElementCount = counter;
}

// Polygons join a group while their material stays the same: materials A, A, B give two groups.
// Plain and textured runs are kept apart, so a textured polygon between two plain ones does not
// end the plain run. Strips and basic elements are appended at once and can therefore come before
// a run that began earlier.
void VagBody::buildRenderElements(const VtDArray<Vag_BodyElement*>& list, int pass,
                                  const VagBody_VertexKeyMap& keys, int& counter) {
  auto append = [&](Vag_BodyRenderElement* r) {
    if (counter >= renderElements.count()) renderElements.setCount(counter + 1, nullptr);
    renderElements[counter++] = r;
  };
  Run<VagPolygon> plain;
  Run<VagTexturedPolygon> textured;
  auto closePlain = [&] {
    if (!plain.polygons.empty()) {
      auto* group = new VagPolyGroupRenderElement(pass);
      group->build(keys, plain.polygons);
      append(group);
    }
    plain.polygons.clear();
  };
  auto closeTextured = [&] {
    if (!textured.polygons.empty()) {
      auto* group = new VagTPolyGroupRenderElement(pass);
      group->build(keys, textured.polygons);
      append(group);
    }
    textured.polygons.clear();
  };
  for (Vag_BodyElement* e : list) {
    if (!e) continue;
    if (e->hasVertexEffects()) {
      append(new VagBasicRenderElement(e, pass));
      continue;
    }
    switch (e->kind) {
      case VAG_POLYGON: {
        auto* p = static_cast<VagPolygon*>(e);
        if (plain.material && plain.material != p->material) closePlain();
        plain.polygons.push_back(p);
        plain.material = p->material;
        break;
      }
      case VAG_TEXTURED_POLYGON: {
        auto* p = static_cast<VagTexturedPolygon*>(e);
        // The first textured polygon opens the run; after that both material and transparency must
        // match.
        const bool joins = !textured.material ||
                           (textured.material == p->material && textured.transparent == transparentOf(p));
        if (!joins) closeTextured();
        textured.polygons.push_back(p);
        textured.material = p->material;
        textured.transparent = transparentOf(p);
        break;
      }
      case VAG_TMESH:
      case VAG_TEXTURED_TMESH: {
        auto* strip = new VagTMeshRenderElement(static_cast<VagTMesh*>(e), pass);
        strip->build(keys);
        append(strip);
        break;
      }
      default:
        append(new VagBasicRenderElement(e, pass));
        break;
    }
  }
  // A run whose last polygon has no material gets no render element.
  if (plain.material) closePlain();
  if (textured.material) closeTextured();
}

// Groups the elements by material in the order in which the materials first appear, by swapping in
// place. Materials A, B, A, C, B become A, A, B, C, B in the first round and A, A, B, B, C in the
// second. The swaps can change the order of elements that share a material, so nothing may rely on
// it.
void VagBody::sortElementsByMaterial(VagBodyUpdateBatch* batch) {
  const int n = std::min(elementCount, elements.count());
  for (int i = 0; i < n;) {
    VagMaterial* m = elements[i] ? elements[i]->material : nullptr;
    int next = i + 1;
    for (int j = i + 1; j < n; ++j) {
      if (!elements[j] || elements[j]->material != m) continue;
      std::swap(elements[j], elements[next]);
      ++next;
    }
    i = next;
  }
  rebuildRenderData(batch);
}
