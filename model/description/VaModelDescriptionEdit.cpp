// Edits of whole model descriptions and of their geometries.
#include "model/VaOwnedList.h"
#include "model/description/VaModelDescription.h"

namespace {

bool listHolds(const VtList<VtStr>& names, const VtStr& name) {
  for (VtDLListReadRange r(names); r.begin() != r.end(); r.begin().next())
    if (*VtList<VtStr>::item(r.begin()) == name) return true;
  return false;
}

// Deletes the records the predicate picks and closes the gaps in order.
template <class T, class P>
void removeIf(VtDArray<T*>& list, P pick) {
  // The write index kept trails the read index i, so the survivors keep their order and nothing is
  // overwritten before it is looked at. With {a, b, c, d} and b and d picked, a goes to 0 and c to
  // 1, and the list is cut to 2. Null entries are kept, and the predicate does not see them.
  int kept = 0;
  for (int i = 0; i < list.count(); ++i) {
    T* r = list[i];
    if (r && pick(r))
      delete r;
    else
      list[kept++] = r;
  }
  list.setCount(kept);
}

void appendUntextured(const VaMDVertexIndexSet& from, VaMDIndexSet& to) {
  for (int k = 0; k < from.count(); ++k) {
    for (unsigned long i = from.offsets[k]; i < from.offsets[k + 1]; ++i)
      to.indices.append(from.indices[int(i)].vertexIndex);
    // The new end offset closes the element just copied, and the texture indices are dropped on
    // the way. Offsets {0, 3} in the target and one textured element of 4 vertices give {0, 3, 7}.
    to.offsets.append(static_cast<unsigned long>(to.indices.count()));
  }
}

}  // namespace

// Adds to the names already in the list without clearing it, so a caller can collect over several
// descriptions or preload names that removeMaterialsNotIn should spare.
void VaModelDescription::usedMaterialNames(VtList<VtStr>& names) const {
  for (const VaMDGeometry* g : geometries) {
    if (!g) continue;
    VaForEach(g->materialGroups, [&](VaMDMaterialGroup* grp) {
      if (grp && !listHolds(names, grp->materialName)) names.append(grp->materialName);
    });
  }
}

void VaModelDescription::removeMaterialsNotIn(const VtList<VtStr>& names) {
  removeIf(materials, [&](VaMDMaterial* m) { return !listHolds(names, m->name); });
}

// Groups refer to their material by name, so the material records and the groups must change
// together, or the groups would point at a name that no longer exists.
void VaModelDescription::renameMaterial(const char* oldName, const char* newName) {
  for (VaMDMaterial* m : materials)
    if (m && m->name == oldName) m->name = newName;
  for (VaMDGeometry* g : geometries) {
    if (!g) continue;
    VaForEach(g->materialGroups, [&](VaMDMaterialGroup* grp) {
      if (grp && grp->materialName == oldName) grp->materialName = newName;
    });
  }
}

void VaModelDescription::removeGeometries(const char* bodyName) {
  removeIf(geometries, [&](VaMDGeometry* g) { return g->bodyName == bodyName; });
}

void VaModelDescription::clearGeometry() {
  for (VaMDGeometry* g : geometries) delete g;
  geometries.clear();
  for (VaMDVertices* v : vertices) delete v;
  vertices.clear();
}

void VaModelDescription::forEachBodyMaterialGroup(VaMDBodyGroupVisitor& visitor) {
  for (VaMDBody* b : bodies) {
    if (!b) continue;
    VtArray<VaMDGeometry*> found;
    geometriesForBody(found, b->name);
    for (VaMDGeometry* g : found)
      VaForEach(g->materialGroups, [&](VaMDMaterialGroup* grp) {
        if (grp) visitor.visit(*b, *grp);
      });
  }
}

bool VaMDGeometry::hasElements() const {
  return VaFindFirst(materialGroups, [](VaMDMaterialGroup* g) { return g->hasElements(); }) != nullptr;
}

void VaMDGeometry::clear() {
  VaDeleteAll(materialGroups);
  bodyName = VtStr();
  verticesName = VtStr();
  textureCoords.clear();
}

void VaMDMaterialGroup::removeTextures() {
  appendUntextured(texturedPolygons, polygons);
  appendUntextured(texturedTriangleStrips, triangleStrips);
  texturedPolygons.clear();
  texturedTriangleStrips.clear();
}

// The groups drop their texture indices first; after that nothing in them refers to textureCoords
// and the array can be emptied.
void VaMDGeometry::removeTextures() {
  VaForEach(materialGroups, [](VaMDMaterialGroup* g) {
    if (g) g->removeTextures();
  });
  textureCoords.clear();
}

void VaMDGeometry::forEachElement(VaMDElementVisitor& visitor) const {
  VaForEach(materialGroups, [&](VaMDMaterialGroup* g) {
    if (!g) return;
    // Element k spans offsets[k] up to but not including offsets[k + 1]: offsets {0, 3, 7} and k =
    // 1 give a start of 3 and a length of 4. The pointer leads straight into the group's array, so
    // a visitor must not keep it beyond a change to the group. Line elements are not visited.
    auto range = [](const auto& set, int k) {
      return std::make_pair(set.indices.items() + set.offsets[k], int(set.offsets[k + 1] - set.offsets[k]));
    };
    for (int k = 0; k < g->polygons.count(); ++k) {
      auto r = range(g->polygons, k);
      visitor.polygon(r.first, r.second);
    }
    for (int k = 0; k < g->texturedPolygons.count(); ++k) {
      auto r = range(g->texturedPolygons, k);
      visitor.texturedPolygon(r.first, r.second);
    }
    for (int k = 0; k < g->triangleStrips.count(); ++k) {
      auto r = range(g->triangleStrips, k);
      visitor.triangleStrip(r.first, r.second);
    }
    for (int k = 0; k < g->texturedTriangleStrips.count(); ++k) {
      auto r = range(g->texturedTriangleStrips, k);
      visitor.texturedTriangleStrip(r.first, r.second);
    }
  });
}
