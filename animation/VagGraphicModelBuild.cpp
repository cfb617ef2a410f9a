// Building a drawable graphic model from a model description or version-1
// model data: the tables, bodies with their ids and parent links, slider
// groups, geometry, and the finishing passes (normals combined across body
// seams, materials, transparency, render data built once per body).
#include <cstdio>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagBodyGeometry.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagSliderGroup.h"
#include "animation/VagVertex.h"
#include "animation/VtSortedBoxNearestFunc.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Turns description records into a table where a body's index is its id, then runs finishing
// passes over it. buildFromModelData converts its data and hands it to buildFromDescription, which
// fills materials, bodies and slider groups before geometry, because buildGeometry is given all
// three tables. finishBodies, prepareBodies and updateTransparency then run in that order on a
// tree whose parent links are complete. mergeModelData adds elements to bodies already present and
// repeats those passes. A material or body that reports an error clears the model, so no
// half-built one remains.
VtStr trimmed(const VtStr& s) {
  VtStr t = s;
  if (t.isNull()) return t;
  t.trimLeft();
  t.trimRight();
  return t;
}

const char* text(const VtStr& s) { return s.isNull() ? "" : s.chars(); }

// p times the matrix (affine).
VtPoint transformPoint(const VtPoint& p, const VtCoordSystem& m) {
  // Points are row vectors, so the translation sits in row 3: with an identity upper part and row
  // 3 of (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
  return VtPoint(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                 p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                 p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}
VtPoint rotate(const VtPoint& v, const VtCoordSystem& m) {
  return VtPoint(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}
// v times the transpose of the upper 3x3.
VtPoint rotateBack(const VtPoint& v, const VtCoordSystem& m) {
  // The transpose undoes rotate only while the upper 3x3 is a pure rotation. With row 0 (0, 1, 0)
  // and row 1 (-1, 0, 0), rotate takes (1, 0, 0) to (0, 1, 0), and this takes it back.
  return VtPoint(v.x * m.m[0][0] + v.y * m.m[0][1] + v.z * m.m[0][2],
                 v.x * m.m[1][0] + v.y * m.m[1][1] + v.z * m.m[1][2],
                 v.x * m.m[2][0] + v.y * m.m[2][1] + v.z * m.m[2][2]);
}

}  // namespace

// Walks the tree with an explicit stack, so deep trees cost no call stack. A body is handled
// before its children are pushed, so its entry is ready when a child multiplies by it. When the
// walk starts below the root, the caller must already have filled the parent's entry.
void VagWorldMatrices(VtArray<VtCoordSystem>& matrices, const VagBody& body) {
  std::vector<const VagBody*> stack{&body};
  while (!stack.empty()) {
    const VagBody* b = stack.back();
    stack.pop_back();
    const int id = b->id();
    if (id > 0 && id < matrices.count()) {
      const int parent = b->parentId();
      matrices[id] = b->restLocal;
      if (parent >= 0 && parent < matrices.count()) matrices[id] *= matrices[parent];
    }
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (b->children[i]) stack.push_back(b->children[i]);
  }
}

// ---- Tables ----

void VagGraphicModel::addReferenceSystemZero() {
  auto* root = new VagBody;
  root->bodyId = 0;
  root->bodyName = VtStr("ReferenceSystemZero");
  root->model = this;
  root->updateRestWorld();
  bodies.deleteAll();
  bodies.append(root);
}

void VagGraphicModel::initTables() {
  addReferenceSystemZero();
  bodies.setCount(101, nullptr);
  primaryMaterials.deleteAll();
  for (int code = 0; code < 3; ++code) primaryMaterials.append(VagPrimaryMaterial(code));
}

// Rebuilds the table by position. A null record still gets an empty group, so later groups keep
// their ids: the record at index 2 becomes id 3 even when index 1 is null.
void VagGraphicModel::setSliderGroups(const VtArray<VaMDSliderGroup*>& groups) {
  sliderGroups.deleteAll();
  for (int j = 0; j < groups.count(); ++j) {
    auto* g = new VagSliderGroup;
    if (groups[j]) g->set(*groups[j]);
    g->id = j + 1;
    sliderGroups.append(g);
  }
}

// ---- Building from a description ----

bool VagGraphicModel::buildBodies(const VaModelDescription& d) {
  // The first pass looks at explicit ids alone, before any body is made. Explicit ids 4 and 9 give
  // a table size of 10.
  int size = 1;
  for (const VaMDBody* b : d.bodies) {
    if (!b || b->id.isNull()) continue;
    const int id = b->id.value();
    // Slot 0 is the root's; the model library holds no id beyond its bound.
    if (id < 1 || id > VaMaxBodyId) {
      VtReportError("Body \"%s\" has the id %d, outside 1 to %d.", text(b->name), id, VaMaxBodyId);
      return false;
    }
    if (id + 1 > size) size = id + 1;
  }
  bodies.setCount(size, nullptr);
  // Levels below the root by id: parents come earlier in the list, so each
  // body's level is known when it is met.
  std::vector<int> levels(size_t(size), 0);
  // A record without an id takes the one after the previous record's, starting from 1: the ids 5,
  // none, none, 2, none come out as 5, 6, 7, 2, 3.
  int running = 1, highest = 0;
  for (const VaMDBody* db : d.bodies) {
    if (!db) continue;
    if (!db->id.isNull()) running = db->id.value();
    const int id = running++;
    const VtStr name = trimmed(db->name);
    // Counting on from an explicit id can pass the bound checked in the first pass. The lower
    // bound needs no second test, since counting starts at 1 and smaller explicit ids were
    // refused.
    if (id > VaMaxBodyId) {
      VtReportError("Body \"%s\" has the id %d, outside 1 to %d.", text(name), id, VaMaxBodyId);
      return false;
    }
    // A counted id can collide too: the ids 2, none, 3 become 2, 3, 3, and the third body is
    // refused.
    if (id < bodies.count() && bodies[id]) {
      VtReportError("Body \"%s\" has the id %d, which another body already has.", text(name), id);
      return false;
    }
    int parent = -1;
    if (db->parentName == VtStr("GLOBAL")) {
      parent = 0;
    } else {
      for (const VagBody* b : bodies)
        if (b && b->bodyName == trimmed(db->parentName)) {
          parent = b->id();
          break;
        }
    }
    if (parent < 0) {
      VtReportError("Body \"%s\" (id %d) names a parent \"%s\" that no earlier body has.", text(name), id,
                    text(db->parentName));
      // Bodies made so far stay in the table on failure; the caller has to clear the model.
      return false;
    }
    // Drawing and posing walk down the tree: bounded as every model reader bounds it.
    const int level = levels[size_t(parent)] + 1;
    if (level > VaMaxBodyDepth) {
      VtReportError("Body \"%s\" lies more than %d levels below the reference body.", text(name),
                    VaMaxBodyDepth);
      return false;
    }
    auto* b = new VagBody;
    b->bodyId = id;
    b->storedParentId = parent;
    b->bodyName = name;
    b->restLocal = db->coordSystemMatrix();
    b->drawMatrix = b->restLocal;
    b->updateRestWorld();
    // Counted ids can lie beyond the size found in the first pass. Ten spare slots save a resize
    // for each body: id 7 in a table of 1 gives 18 slots.
    if (id >= bodies.count()) bodies.setCount(id + 11, nullptr);
    if (size_t(id) >= levels.size()) levels.resize(size_t(id) + 11, 0);
    levels[size_t(id)] = level;
    bodies[id] = b;
    ++bodyCount;
    if (id > highest) highest = id;
  }
  bodies.setCount(highest + 1, nullptr);
  for (int i = 1; i < bodies.count(); ++i) {
    VagBody* b = bodies[i];
    if (!b) continue;
    VagBody* parent = bodies[b->storedParentId];
    b->parentBody = parent;
    b->model = parent->model;
    b->updateRestWorld();
    b->storedParentId = parent->id();
    parent->children.append(b);
  }
  return true;
}

// A material group that names no material would give elements without one,
// which no body may hold: they get the gray default material, made once.
void VagGraphicModel::addDefaultMaterialForGroupsWithout(const VaModelDescription& d) {
  bool missing = false;
  for (const VaMDGeometry* g : d.geometries)
    if (g)
      VaForEach(g->materialGroups, [&](const VaMDMaterialGroup* record) {
        if (record && !findMaterialByName(materials, record->materialName)) missing = true;
      });
  if (!missing || findMaterialByName(materials, VaDefaultMaterialName())) return;
  VaMaterial gray;
  // Keeps id n at index n - 1: with 3 materials the gray one gets id 4 and is appended at index 3.
  gray.setDefaultMaterial(materials.count() + 1);
  materials.append(new VagMaterial(gray));
}

// Replaces the whole model. The skin file test comes before clear, so that refusal leaves the
// present model as it was, while a material or body that fails leaves it empty.
void VagGraphicModel::buildFromDescription(const VaModelDescription& d) {
  if (d.bodiesExternal) {
    VtReportError("A skin file cannot be loaded as a model.");
    return;
  }
  clear();
  initTables();
  combineVertexNormalsFlag = d.combineVertexNormals;
  materials.setCount(d.materials.count(), nullptr);
  for (int j = 1; j <= d.materials.count(); ++j) {
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    if (d.materials[j - 1]) materials[j - 1] = new VagMaterial(*d.materials[j - 1], j);
    if (VtErrorAddedSince(mark)) {
      clear();
      return;
    }
  }
  if (!buildBodies(d)) {
    clear();
    return;
  }
  addDefaultMaterialForGroupsWithout(d);
  setSliderGroups(d.sliderGroups);
  for (const VaMDGeometry* g : d.geometries) {
    if (!g) continue;
    VagBody* b = findBody(g->bodyName);
    if (!b) continue;
    const VaMDVertices* record = nullptr;
    // Two null names count as a match, so geometry that names no vertices takes the first unnamed
    // record. Without a match, record stays null and is passed on that way.
    for (const VaMDVertices* v : d.vertices)
      if (v && v->name.isNull() == g->verticesName.isNull() &&
          (v->name.isNull() || v->name == g->verticesName)) {
        record = v;
        break;
      }
    b->buildGeometry(g->materialGroups, record, g->textureCoords, bodies, materials, sliderGroups);
  }
  // One batch goes through all the passes, and its deferral ends after the last of them, when
  // normals, materials and transparency are settled.
  VagBodyUpdateBatch batch(true);
  finishBodies(&batch);
  prepareBodies(&batch);
  updateTransparency(&batch);
  batch.setDeferred(false);
  isEmpty = false;
}

void VagGraphicModel::buildFromModelData(const VaGraphicModelData& data) {
  VaModelDescription d;
  d.fromGraphicModel(data, true);
  buildFromDescription(d);
}

// ---- Finishing ----

void VagGraphicModel::finishBodies(VagBodyUpdateBatch* batch) {
  while (bodies.count() > 1 && !bodies.last()) bodies.setCount(bodies.count() - 1);
  while (!materials.isEmpty() && !materials.last()) materials.setCount(materials.count() - 1);
  for (VagBody* b : bodies)
    if (b) b->trimElements();
  int withVertices = 0;
  // Normals are accumulated here and normalized in finishNormals, because combineVertexNormals has
  // to add to them in between. Normalizing sooner would change how much each body's share weighs
  // in the sum.
  for (int i = 1; i < bodies.count(); ++i) {
    VagBody* b = bodies[i];
    if (!b) continue;
    b->finishVertices();
    b->accumulateVertexNormals();
    b->sortElementsByMaterial(batch);
    withVertices += !b->vertices.isEmpty();
  }
  if (combineVertexNormalsFlag && withVertices > 1) combineVertexNormals();
  finishNormals();
  assignBodyMaterials();
  classifyTexturedElements();
}

void VagGraphicModel::finishNormals() {
  for (int i = 1; i < bodies.count(); ++i)
    if (VagBody* b = bodies[i]) {
      b->normalizeVertexNormals();
      b->captureRestState();
    }
}

void VagGraphicModel::assignBodyMaterials() {
  for (VagBody* b : bodies)
    if (b) {
      // Bodies do not own these materials: they point into the storage of primaryMaterials, so
      // replacing or growing that table means setting the pointers again.
      b->axesMaterials = primaryMaterials.items();
      b->updateMainMaterial();
    }
}

void VagGraphicModel::classifyTexturedElements() {
  for (VagBody* b : bodies)
    if (b) b->splitTransparentMeshes();
}

void VagGraphicModel::prepareBodies(VagBodyUpdateBatch* batch) {
  for (int i = 1; i < bodies.count(); ++i)
    if (VagBody* b = bodies[i]) b->update(batch);
}

void VagGraphicModel::updateTransparency(VagBodyUpdateBatch* batch) {
  if (VagBody* root = body(0)) root->classifyTree(batch);
}

// Evens out the shading where bodies meet. Vertices are brought into model space at rest, those of
// different bodies within 0.01 of each other add each other's normals, and the sums are turned
// back into body space. Their lengths are not corrected here, so finishNormals must follow.
void VagGraphicModel::combineVertexNormals() {
  VagBody* root = body(0);
  if (!root) return;
  VtDArray<VtCoordSystem> world;
  world.setCount(bodies.count());
  for (VtCoordSystem& m : world) m = VtCoordSystem::identity;
  VagWorldMatrices(world, *root);
  struct VertexInfo {
    VagVertex* vertex;
    int body;
    VtPoint sum;
    VtPoint normal;
  };
  VtDArray<VtPoint> points;
  std::vector<VertexInfo> info;
  for (int i = 1; i < bodies.count(); ++i) {
    const VagBody* b = bodies[i];
    if (!b) continue;
    for (VagVertex* v : b->vertices) {
      points.append(transformPoint(*v, world[i]));
      const VtPoint n = rotate(v->normal, world[i]);
      info.push_back({v, i, n, n});
    }
  }
  VtSortedBoxNearestFunc<VtDArray<VtPoint>>(points).forEachPairWithin(
      [&](int a, int b) {
        if (info[size_t(a)].body == info[size_t(b)].body) return;
        // Adds the stored normal and not the running sum, so the order of pairs does not matter:
        // three bodies meeting at one point with normals a, b and c all end with a + b + c.
        info[size_t(a)].sum += info[size_t(b)].normal;
        info[size_t(b)].sum += info[size_t(a)].normal;
      },
      0.01f);
  for (const VertexInfo& v : info) v.vertex->setNormal(rotateBack(v.sum, world[v.body]));
}

// ---- Merging version-1 data ----

void VagGraphicModel::mergeModelData(const VaGraphicModelData& data) {
  // Body ids in the data are taken as ids of this model, while material ids are shifted past the
  // present ones. An error in a material clears the whole model, including what was there before
  // the merge.
  combineVertexNormalsFlag = data.combineVertexNormals;
  // With 4 as the highest id present, material 2 of the data becomes id 6 at index 5.
  const int offset = maxMaterialId();
  for (VtDLListReadRange r(data.materials); r.begin() != r.end(); r.begin().next()) {
    const VaMaterial* m = *VtList<VaMaterial*>::item(r.begin());
    if (!m) continue;
    const int id = offset + m->id;
    if (id < 1) continue;
    if (materials.count() < id) materials.setCount(id, nullptr);
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    auto* made = new VagMaterial(*m);
    made->id = id;
    delete materials[id - 1];
    materials[id - 1] = made;
    // Tested once the material is in the table, so that clear deletes it as well.
    if (VtErrorAddedSince(mark)) {
      clear();
      return;
    }
  }
  auto target = [&](int bodyId, int materialId, VagMaterial*& m) -> VagBody* {
    m = material(offset + materialId);
    return body(bodyId);
  };
  VagMaterial* m = nullptr;
  for (const VaPolygon* p : data.polygons)
    if (p)
      if (VagBody* b = target(p->bodyId, p->materialId, m)) b->newPolygon(*p, m, sliderGroups);
  for (const VaTexturedPolygon* p : data.texturedPolygons)
    if (p)
      if (VagBody* b = target(p->bodyId, p->materialId, m)) b->newTexturedPolygon(*p, m, sliderGroups);
  for (const VaFlexiblePolygon* p : data.flexiblePolygons)
    if (p)
      if (VagBody* b = target(p->bodyId, p->materialId, m)) b->newPolygonFromFlexible(*p, m, sliderGroups);
  for (const VaTMesh* t : data.tMeshes)
    if (t)
      if (VagBody* b = target(t->bodyId, t->materialId, m)) b->newTMesh(*t, m, sliderGroups);
  for (const VaTexturedTMesh* t : data.texturedTMeshes)
    if (t)
      if (VagBody* b = target(t->bodyId, t->materialId, m)) b->newTexturedTMesh(*t, m, sliderGroups);
  finishBodies();
  prepareBodies();
  updateTransparency();
  // Merged elements keep the raw body ids of their flex2 effects: those
  // toward bodies the model does not have are dropped.
  if (!checkFlex2References()) {
    for (VagBody* b : bodies) {
      if (!b) continue;
      bool changed = false;
      // Effects are walked from last to first, so that removing one does not shift those still to
      // be looked at.
      for (VagVertex* v : b->vertices)
        for (int k = v->effects.count() - 1; k >= 0; --k) {
          const Vag_VertexEffect* e = v->effects[k];
          if (e->type != VA_FLEX2_EFFECT || body(static_cast<const VagVertexFlex2Effect*>(e)->bodyId))
            continue;
          v->removeEffect(v->effects[k]);
          changed = true;
        }
      if (changed) b->rebuildEffectVertexTable();
    }
  }
  isEmpty = false;
}

bool VagGraphicModel::checkFlex2References() const {
  bool ok = true;
  for (const VagBody* b : bodies) {
    if (!b) continue;
    for (const VagVertex* v : b->vertices)
      for (const Vag_VertexEffect* e : v->effects) {
        if (e->type != VA_FLEX2_EFFECT) continue;
        const int id = static_cast<const VagVertexFlex2Effect*>(e)->bodyId;
        if (body(id)) continue;
        std::fprintf(stderr, "Flex2 effect on \"%s\" references a non-existent body id (%d).\n",
                     text(b->bodyName), id);
        ok = false;
      }
  }
  return ok;
}
