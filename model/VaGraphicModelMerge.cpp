// One graphic model taken into another with an id offset and a name suffix.
#include "capture/VhErrorScope.h"
#include "model/VaGraphicModelData.h"
#include "model/VaOwnedList.h"
#include "toolkit/VtExceptionHandler.h"

bool VaGraphicModelData::merge(const VaGraphicModelData& other, int offset, const char* suffix) {
  // Keyed by id: a version-1 model may hold a material id near 2^31.
  std::map<int, int> map;
  bool ok = true;
  VaForEach(other.materials, [&](VaMaterial* m) {
    if (!m) return;
    const int e = findEqualMaterialId(*m, true);
    VaMaterial* same = e ? materialById(e) : nullptr;
    if (same && same->name == m->name) {
      map[m->id] = e;
      return;
    }
    const int highest = highestMaterialId();
    if (highest == INT32_MAX) {
      VtReportError("No material id is left for material %s.", m->name.chars());
      ok = false;
      return;
    }
    VaMaterial copy(*m);
    copy.id = highest + 1;
    map[m->id] = copy.id;
    if (suffix && materialByName(copy.name.chars())) copy.name += suffix;
    if (materialByName(copy.name.chars())) {
      const VtStr base = copy.name;
      for (int k = 2;; ++k) {
        copy.name.format("%s_%d", base.chars(), k);
        if (!materialByName(copy.name.chars())) break;
      }
    }
    addMaterial(copy);
  });
  if (!ok) return false;
  if (other.bodies.count() > 0 && other.bodies[0]) {
    const VaBody& root = *other.bodies[0];
    for (int i = 0; i < root.numChildren(); ++i) {
      const VaBody* c = root.child(i);
      if (c && !mergeBody(*c, offset, suffix, map)) return false;
    }
  }
  appendSliderGroups(other.sliderGroups);
  return true;
}

namespace {

int mapped(const std::map<int, int>& map, int id) {
  auto it = map.find(id);
  return it == map.end() ? 0 : it->second;
}

// Every flex2 reference of an original id D becomes D + offset (0 stays 0).
void shiftFlex2(VtDArray<VaVertex>& vertices, int offset) {
  for (VaVertex& v : vertices)
    for (Va_VertexEffect* e : v.effects)
      if (e && e->type == VA_FLEX2_EFFECT) {
        auto* f = static_cast<VaVertexFlex2Effect*>(e);
        if (f->bodyId != 0) f->bodyId += offset;
      }
}

}  // namespace

bool VaGraphicModelData::mergeBody(const VaBody& b, int offset, const char* suffix,
                                   const std::map<int, int>& materialMap) {
  if (b.id() != 0) {
    const long long n = (long long)b.id() + offset;
    const long long parent = b.parentId() > 0 ? (long long)b.parentId() + offset : 0;
    if (n < 1 || n > VaMaxBodyId || parent > VaMaxBodyId) {
      VtReportError(
          "Using the specified body id offset (%d) would give body %s the id %lld, outside the range 1 to "
          "%d.",
          offset, b.name().chars(), n, VaMaxBodyId);
      return false;
    }
    const int id = int(n);
    if (id < bodies.count() && bodies[id]) {
      VtReportError(
          "Using the specified body id offset (%d) would result in a duplicate body id for body %d (%s).",
          offset, id, b.name().chars());
      return false;
    }
    const VtStr name = suffix ? b.name() + suffix : b.name();
    if (bodyByName(name.chars())) {
      VtReportErrorStr(VtStr("Using the specified body suffix (") + (suffix ? suffix : "") +
                       ")  would result in a duplicate body name (" + name + ").");
      return false;
    }
    if (!createBody(id, int(parent), name.chars(), b.coordSystem())) return false;
    for (const VaBone* e : b.bones) {
      VaBone copy(*e);
      copy.bodyId = id;
      copy.materialId = mapped(materialMap, e->materialId);
      addBone(copy);
    }
    // Each copy keeps its flex2 references as in the other model until
    // shiftFlex2 maps every original id exactly once.
    for (const VaPolygon* e : b.polygons) {
      VaPolygon copy(*e);
      copy.setBodyId(id);
      copy.materialId = mapped(materialMap, e->materialId);
      shiftFlex2(copy.vertices, offset);
      addPolygon(id, copy);
    }
    for (const VaTexturedPolygon* e : b.texturedPolygons) {
      VaTexturedPolygon copy(*e);
      copy.setBodyId(id);
      copy.materialId = mapped(materialMap, e->materialId);
      shiftFlex2(copy.vertices, offset);
      addTexturedPolygon(id, copy);
    }
    for (const VaTMesh* e : b.tMeshes) {
      VaTMesh copy(*e);
      copy.bodyId = id;
      copy.materialId = mapped(materialMap, e->materialId);
      shiftFlex2(copy.vertices, offset);
      addTMesh(id, copy);
    }
    for (const VaTexturedTMesh* e : b.texturedTMeshes) {
      VaTexturedTMesh copy(*e);
      copy.bodyId = id;
      copy.materialId = mapped(materialMap, e->materialId);
      shiftFlex2(copy.vertices, offset);
      addTexturedTMesh(id, copy);
    }
  }
  for (int i = 0; i < b.numChildren(); ++i) {
    const VaBody* c = b.child(i);
    if (c && !mergeBody(*c, offset, suffix, materialMap)) return false;
  }
  return true;
}
