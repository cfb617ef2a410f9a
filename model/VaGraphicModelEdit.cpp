// Editing operations of the graphic model: deleting, adding and replacing a
// body's elements, renumbering and removing bodies, triangulating, moving a
// subtree into another model, and the materials no element uses.
#include <map>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "model/VaOwnedList.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Frees the elements in one of the model's lists and empties it. The bodies' lists hold the same
// pointers, so callers must clear those first.
template <class T>
void deleteArray(VtDArray<T*>& a) {
  for (T* e : a) delete e;
  a.clear();
}

// Cuts off the empty slots at the end, keeping at least one slot.
void trimBodySlots(VtDArray<VaBody*>& bodies) {
  // Slots [root, null, body 2, null, null] shrink from 5 to 3. The hole at slot 1 stays, because a
  // body's slot number is its id. An empty table stays empty.
  int n = bodies.count();
  while (n > 1 && !bodies[n - 1]) --n;
  bodies.setCount(n);
}

// Reports and refuses an id that is out of range or taken by another body. The body's own slot
// passes, and an id at or beyond the table's end counts as free.
bool validNewId(const VtDArray<VaBody*>& bodies, int newId, const VaBody* self) {
  if (newId < 0 || newId > VaMaxBodyId) {
    VtReportError("Body id %d is outside the range 0 to %d.", newId, VaMaxBodyId);
    return false;
  }
  if (newId < bodies.count() && bodies[newId] && bodies[newId] != self) {
    VtReportError("The model already holds a body with id %d.", newId);
    return false;
  }
  return true;
}

template <class T>
void moveKind(VtDArray<T*>& from, VtDArray<T*>& to, const std::set<int>& ids) {
  // Compacts in place: kept never passes i, so no unread entry is overwritten. If entries 1 and 3
  // of five move, entries 0, 2 and 4 end up in slots 0 to 2 in their old order. Null entries stay
  // behind.
  int kept = 0;
  for (int i = 0; i < from.count(); ++i) {
    T* e = from[i];
    if (e && ids.count(e->bodyId))
      to.append(e);
    else
      from[kept++] = e;
  }
  from.setCount(kept);
}

// Adds to both sets while recursing through the children. A body's lists are read without a null
// test, unlike the model's lists, so they must not hold nulls.
void collectSubtree(VaBody* body, std::set<int>& ids, std::set<int>& materialIds) {
  ids.insert(body->id());
  for (VaPolygon* p : body->polygons) materialIds.insert(p->materialId);
  for (VaBone* b : body->bones) materialIds.insert(b->materialId);
  for (VaTexturedPolygon* p : body->texturedPolygons) materialIds.insert(p->materialId);
  for (VaTMesh* m : body->tMeshes) materialIds.insert(m->materialId);
  for (VaTexturedTMesh* m : body->texturedTMeshes) materialIds.insert(m->materialId);
  for (int i = 0; i < body->numChildren(); ++i)
    if (VaBody* c = body->child(i)) collectSubtree(c, ids, materialIds);
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole-model deletions

void VaGraphicModelData::deleteAllBones() {
  // The bodies' lists are emptied before the bones are freed, so that no body is left pointing at
  // a deleted bone.
  for (VaBody* b : bodies)
    if (b) b->clearBones();
  deleteArray(bones);
}

void VaGraphicModelData::deleteLights() { VaDeleteAll(lights); }

void VaGraphicModelData::deleteSurfaces() {
  for (VaBody* b : bodies) {
    if (!b) continue;
    b->clearPolygons();
    b->clearTexturedPolygons();
    b->clearFlexiblePolygons();
    b->clearTMeshes();
    b->clearTexturedTMeshes();
  }
  deleteArray(polygons);
  deleteArray(texturedPolygons);
  deleteArray(flexiblePolygons);
  deleteArray(tMeshes);
  deleteArray(texturedTMeshes);
}

// ---------------------------------------------------------------------------
// Bodies

bool VaGraphicModelData::changeBodyId(int slot, int newId) {
  if (slot < 0 || slot >= bodies.count() || !bodies[slot]) return false;
  return changeBodyId(bodies[slot], newId);
}

// A body's id is also its index in bodies and the bodyId its elements carry, so body, elements and
// table have to change together. The refusals come before the first change, and oldId is saved
// because setId overwrites it.
bool VaGraphicModelData::changeBodyId(VaBody* body, int newId) {
  const int oldId = body->id();
  if (oldId < 0 || oldId >= bodies.count() || bodies[oldId] != body) {
    VtReportError("Body %d is not in the model.", oldId);
    return false;
  }
  if (!validNewId(bodies, newId, body)) return false;
  if (newId == oldId) return true;
  body->setId(newId);
  for (VaPolygon* p : polygons)
    if (p) p->renameBody(oldId, newId);
  for (VaTexturedPolygon* p : texturedPolygons)
    if (p) p->renameBody(oldId, newId);
  for (VaBone* b : bones)
    if (b && b->bodyId == oldId) b->bodyId = newId;
  for (VaFlexiblePolygon* f : flexiblePolygons)
    if (f && f->bodyId == oldId) f->bodyId = newId;
  for (VaTMesh* m : tMeshes)
    if (m) m->renameBody(oldId, newId);
  for (VaTexturedTMesh* m : texturedTMeshes)
    if (m) m->renameBody(oldId, newId);
  for (VaMuscle* m : muscles)
    if (m) m->renameBody(oldId, newId);
  // Changing id 2 to 7 in a table of 5 slots empties slot 2 and grows the table to 8. Changing it
  // back empties slot 7, and the trim cuts the table down to its last body.
  bodies[oldId] = nullptr;
  if (newId >= bodies.count()) bodies.setCount(newId + 1, nullptr);
  bodies[newId] = body;
  trimBodySlots(bodies);
  return true;
}

bool VaGraphicModelData::removeBody(VaBody* body) {
  const int id = body->id();
  if (id < 0 || id >= bodies.count() || bodies[id] != body) {
    VtReportError("Body %d is not in the model.", id);
    return false;
  }
  VaBody* parent = body->parent();
  if (!parent) {
    VtReportError("Body %d has no parent and cannot be removed.", id);
    return false;
  }
  // Every element of the body goes with it, so that no element is left
  // without its body (copies and saved files rely on that).
  deleteElementsOf<VaBone>(id);
  deleteElementsOf<VaPolygon>(id);
  deleteElementsOf<VaTexturedPolygon>(id);
  deleteElementsOf<VaFlexiblePolygon>(id);
  deleteElementsOf<VaTMesh>(id);
  deleteElementsOf<VaTexturedTMesh>(id);
  deleteElementsOf<VaLine>(id);
  // Vertices of the remaining bodies may still flex towards the removed id; those effects are
  // taken out of the elements that survived the deletions above.
  auto dropFlex2 = [id](VtDArray<VaVertex>& vs) {
    for (VaVertex& v : vs) v.removeFlex2EffectsTo(id);
  };
  for (VaPolygon* p : polygons)
    if (p) dropFlex2(p->vertices);
  for (VaTexturedPolygon* p : texturedPolygons)
    if (p) dropFlex2(p->vertices);
  for (VaTMesh* m : tMeshes)
    if (m) dropFlex2(m->vertices);
  for (VaTexturedTMesh* m : texturedTMeshes)
    if (m) dropFlex2(m->vertices);
  for (VaLine* l : lines)
    if (l) dropFlex2(l->vertices);
  for (VaFlexiblePolygon* f : flexiblePolygons)
    if (f)
      for (VaFlexibleVertex& v : f->vertices) v.removeFlex2EffectsTo(id);

  parent->removeChild(body);
  // The children are reached through the body, so they are relinked before it is deleted. Their
  // parent id, their parent pointer and the new parent's child list have to agree, so the three
  // are updated together.
  for (int i = 0; i < body->numChildren(); ++i) {
    VaBody* c = body->child(i);
    if (!c) continue;
    c->setParentId(parent->id());
    c->setParent(parent);
    parent->addChild(c);
  }
  delete body;
  bodies[id] = nullptr;
  trimBodySlots(bodies);
  return true;
}

// Builds temporary meshes from the object's world meshes and passes them to addElementsTo. They
// are deleted here afterwards, so the model must not keep these very pointers.
void VaGraphicModelData::addTMeshesFromGeoObj(int bodyId, int materialId, Vt_GeoObj& object) {
  VtArray<VtTMeshData> data = object.worldMeshes();
  VtDArray<VaTMesh*> made;
  for (const VtTMeshData& d : data) {
    auto* mesh = new VaTMesh;
    mesh->bodyId = bodyId;
    mesh->materialId = materialId;
    mesh->vertices.setCount(d.points.count());
    for (int i = 0; i < d.points.count(); ++i) mesh->vertices[i].setPosition(d.points[i]);
    mesh->swapFlags = d.indices;
    made.append(mesh);
  }
  addElementsTo(bodyId, made);
  for (VaTMesh* m : made) delete m;
}

VaBody* VaGraphicModelData::createBodyFromGeoObj(int id, int parentId, const char* name,
                                                 const VtCoordSystem& cs, int materialId, Vt_GeoObj& object) {
  VaBody* body = createBody(id, parentId, name, cs);
  if (!body || VtHasError()) return nullptr;
  addTMeshesFromGeoObj(id, materialId, object);
  return body;
}

namespace {

// The fan (0, k, k + 1) of a polygon's vertices.
template <class Keep, class Make>
void fan(int n, Keep keep, Make make) {
  // Five vertices give k = 1, 2, 3 and so the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4). Fewer
  // than three vertices give none.
  for (int k = 1; k + 1 < n; ++k)
    if (keep(k)) make(k);
}

}  // namespace

// Handles plain, textured and flexible polygons in turn. Each pass builds its whole replacement
// list before the originals are deleted, because the triangles are made from the old vertices. A
// pending error skips the passes that remain.
void VaGraphicModelData::triangulateBody(VaBody* body) {
  const int id = body->id();
  if (!VtHasError()) {
    VtDArray<VaPolygon*> made;
    for (VaPolygon* p : body->polygons) {
      const VtDArray<VaVertex>& v = p->vertices;
      if (v.count() < 4) {
        made.append(new VaPolygon(*p));
        continue;
      }
      // The cross product's length is twice the triangle's area, so triangles without area are
      // dropped. For (0,0,0), (1,0,0), (2,0,0), (0,1,0) the triangle (0, 1, 2) goes and (0, 2, 3)
      // stays.
      fan(
          v.count(), [&](int k) { return VtCross(v[k] - v[0], v[k + 1] - v[0]).length() > 0; },
          [&](int k) {
            auto* t = new VaPolygon;
            t->bodyId = p->bodyId;
            t->materialId = p->materialId;
            t->swapFlag = p->swapFlag;
            t->setVertices(VtDArray<VaVertex>{v[0], v[k], v[k + 1]});
            made.append(t);
          });
    }
    // The deletion has to come first: the new triangles carry the same body id and would be
    // deleted too. The ones in made are freed here, so they serve setElementsOf merely as a
    // source.
    deleteElementsOf<VaPolygon>(id);
    setElementsOf(id, made);
    for (VaPolygon* p : made) delete p;
  }
  if (!VtHasError()) {
    VtDArray<VaTexturedPolygon*> made;
    for (VaTexturedPolygon* p : body->texturedPolygons) {
      const VtDArray<VaVertex>& v = p->vertices;
      if (v.count() < 4) {
        made.append(new VaTexturedPolygon(*p));
        continue;
      }
      // A polygon may have fewer texture coordinates than vertices. A missing one becomes a
      // default-constructed value instead of a read past the end.
      auto coord = [p](int i) {
        return i < p->textureCoords.count() ? p->textureCoords[i] : VaTextureCoords();
      };
      // Unlike the plain polygons' test, this drops a triangle just for coinciding corners; three
      // distinct points on one line still give a triangle.
      fan(
          v.count(),
          [&](int k) {
            return !VaSamePosition(v[0], v[k]) && !VaSamePosition(v[0], v[k + 1]) &&
                   !VaSamePosition(v[k], v[k + 1]);
          },
          [&](int k) {
            auto* t = new VaTexturedPolygon;
            t->bodyId = p->bodyId;
            t->materialId = p->materialId;
            t->swapFlag = p->swapFlag;
            t->setVertices(VtDArray<VaVertex>{v[0], v[k], v[k + 1]});
            t->setTextureCoords(VtDArray<VaTextureCoords>{coord(0), coord(k), coord(k + 1)});
            made.append(t);
          });
    }
    deleteElementsOf<VaTexturedPolygon>(id);
    setElementsOf(id, made);
    for (VaTexturedPolygon* p : made) delete p;
  }
  if (!VtHasError()) {
    VtDArray<VaFlexiblePolygon*> made;
    for (VaFlexiblePolygon* p : body->flexiblePolygons) {
      const VtDArray<VaFlexibleVertex>& v = p->vertices;
      if (v.count() < 4) {
        made.append(new VaFlexiblePolygon(*p));
        continue;
      }
      fan(
          v.count(), [](int) { return true; },
          [&](int k) {
            auto* t = new VaFlexiblePolygon;
            t->bodyId = p->bodyId;
            t->materialId = p->materialId;
            t->otherBodyId = p->otherBodyId;
            t->vertices = VtDArray<VaFlexibleVertex>{v[0], v[k], v[k + 1]};
            made.append(t);
          });
    }
    deleteElementsOf<VaFlexiblePolygon>(id);
    setElementsOf(id, made);
    for (VaFlexiblePolygon* p : made) delete p;
  }
}

void VaGraphicModelData::triangulate() {
  for (int i = 0; i < bodies.count(); ++i)
    if (bodies[i]) triangulateBody(bodies[i]);
}

// Changes the models' flat lists. The bodies' own lists hold the same pointers and travel with the
// bodies, so they need no change here.
void VaGraphicModelData::moveElementsTo(VaGraphicModelData& target, const std::set<int>& ids) {
  moveKind(polygons, target.polygons, ids);
  moveKind(texturedPolygons, target.texturedPolygons, ids);
  moveKind(flexiblePolygons, target.flexiblePolygons, ids);
  moveKind(tMeshes, target.tMeshes, ids);
  moveKind(texturedTMeshes, target.texturedTMeshes, ids);
  moveKind(lines, target.lines, ids);
  moveKind(bones, target.bones, ids);
}

bool VaGraphicModelData::moveSubtreeTo(VaGraphicModelData& target, int slot, bool keepPlacement) {
  if (slot < 0 || slot >= bodies.count() || !bodies[slot]) {
    VtReportError("The model holds no body %d.", slot);
    return false;
  }
  VaBody* body = bodies[slot];
  VaBody* parent = body->parent();
  if (!parent) {
    VtReportError("Body %d has no parent and cannot be moved.", body->id());
    return false;
  }
  std::set<int> ids, materialIds;
  collectSubtree(body, ids, materialIds);
  // Check every collision first, so that a refusal changes nothing.
  for (int id : ids) {
    if (id < target.bodies.count() && target.bodies[id]) {
      VtReportError("The target model already holds a body with id %d.", id);
      return false;
    }
  }
  std::map<int, int> map;
  std::vector<VaMaterial*> toCopy;
  // Decides what each material id becomes in the target. Say id 5 is named "bone". If the target
  // has a "bone" with id 2, map[5] is 2 and nothing is copied. If it has neither that name nor id
  // 5, map[5] is 5 and the material is copied. If a differently named material there has id 5, the
  // move is refused. A namesake with id 0 is not reused.
  for (int mid : materialIds) {
    VaMaterial* m = materialById(mid);
    if (!m) continue;
    VaMaterial* same = target.materialByName(m->name.chars());
    if (same && same->id != 0) {
      map[mid] = same->id;
      continue;
    }
    if (target.materialById(mid)) {
      VtReportError("The target model already holds a material with id %d.", mid);
      return false;
    }
    map[mid] = mid;
    toCopy.push_back(m);
  }

  // The body will hang directly below the target's body 0, so its placement relative to the root
  // becomes its own coordinate system. This has to happen while its old chain of parents is still
  // attached.
  if (keepPlacement) {
    VtCoordSystem placement;
    VaMultiplyToRoot(placement, body);
    body->setCoordSystem(placement);
  }
  if (target.bodies.count() == 0 || !target.bodies[0]) target.addReferenceSystemZero();
  // The set is sorted and holds at least the body itself, so this is the largest moved id. With 4
  // target slots and a highest id of 9, the table grows to 10.
  const int highest = *ids.rbegin();
  if (target.bodies.count() < highest + 1) target.bodies.setCount(highest + 1, nullptr);
  VaMoveBodySubtree(bodies, target.bodies, body);
  parent->removeChild(body);
  body->setParentId(0);
  body->setParent(target.bodies[0]);
  target.bodies[0]->addChild(body);
  moveElementsTo(target, ids);
  // A copy can still meet a namesake in the target: one with id 0, or one copied earlier in this
  // loop. It then takes the first free name from "name_2" upwards, so that a lookup by name finds
  // one material.
  for (VaMaterial* m : toCopy) {
    VaMaterial* copy = target.addMaterial(*m);
    VaMaterial* same = target.materialByName(m->name.chars());
    if (same && same != copy) {
      VtStr name;
      for (int k = 2;; ++k) {
        name.format("%s_%d", m->name.chars(), k);
        if (!target.materialByName(name.chars())) break;
      }
      copy->name = name;
    }
  }
  VaRemapMaterialIds(body, map);
  // Vertices may flex towards bodies that stayed behind. Removing those effects gives a warning
  // but does not make the move fail.
  if (body->removeFlex2EffectsOutside(ids))
    VtReportWarning("Removed invalid vertex effects that were flexing to bodies that do not exist.");
  return true;
}

// ---------------------------------------------------------------------------
// Materials

void VaPartitionMaterials(VtList<VaMaterial*>& referenced, VtList<VaMaterial*>& unreferenced,
                          const VtList<VaMaterial*>& materials, const VtDArray<VaPolygon*>& polygons,
                          const VtDArray<VaBone*>& bones,
                          const VtDArray<VaTexturedPolygon*>& texturedPolygons,
                          const VtDArray<VaFlexiblePolygon*>& flexiblePolygons,
                          const VtDArray<VaMuscle*>& muscles, const VtDArray<VaTMesh*>& tMeshes,
                          const VtDArray<VaTexturedTMesh*>& texturedTMeshes, const VtDArray<VaLine*>& lines) {
  // Gathers the ids in use first, then sorts the materials by lookup, so two materials with the
  // same id land in the same list. The output lists are appended to, not cleared, and null
  // materials go into neither.
  std::set<int> used;
  auto take = [&used](const auto& list) {
    for (auto* e : list)
      if (e) used.insert(e->materialId);
  };
  take(polygons);
  take(bones);
  take(texturedPolygons);
  take(flexiblePolygons);
  take(muscles);
  take(tMeshes);
  take(texturedTMeshes);
  take(lines);
  VaForEach(materials, [&](VaMaterial* m) {
    if (!m) return;
    (used.count(m->id) ? referenced : unreferenced).append(m);
  });
}

void VaGraphicModelData::partitionMaterials(VtList<VaMaterial*>& referenced,
                                            VtList<VaMaterial*>& unreferenced) const {
  VaPartitionMaterials(referenced, unreferenced, materials, polygons, bones, texturedPolygons,
                       flexiblePolygons, muscles, tMeshes, texturedTMeshes, lines);
}

void VaGraphicModelData::referencedMaterials(VtList<VaMaterial*>& out) const {
  VtList<VaMaterial*> other;
  partitionMaterials(out, other);
}

void VaGraphicModelData::unreferencedMaterials(VtList<VaMaterial*>& out) const {
  VtList<VaMaterial*> other;
  partitionMaterials(other, out);
}

// Looks at the body's own lists, not at its children's. A bad or empty slot leaves out unchanged;
// otherwise materials are appended in the model's order.
void VaGraphicModelData::referencedMaterialsOfBody(int slot, VtList<VaMaterial*>& out) const {
  if (slot < 0 || slot >= bodies.count() || !bodies[slot]) return;
  const VaBody& b = *bodies[slot];
  std::set<int> used;
  auto take = [&used](const auto& list) {
    for (auto* e : list) used.insert(e->materialId);
  };
  take(b.polygons);
  take(b.bones);
  take(b.texturedPolygons);
  take(b.flexiblePolygons);
  take(b.tMeshes);
  take(b.texturedTMeshes);
  take(b.lines);
  VaForEach(materials, [&](VaMaterial* m) {
    if (m && used.count(m->id)) out.append(m);
  });
}

// Frees the unused materials and, if asked, closes the gaps in the ids. With nothing unused it
// returns at once, and the ids then stay as they are even when renumber is set.
void VaGraphicModelData::deleteUnreferencedMaterials(bool renumber) {
  VtList<VaMaterial*> unused;
  unreferencedMaterials(unused);
  if (unused.count() == 0) return;
  std::set<VaMaterial*> doomed;
  VaForEach(unused, [&](VaMaterial* m) { doomed.insert(m); });
  for (VtDLListCursor c(materials); !c.atEnd(); c.next()) {
    VaMaterial* m = *VtList<VaMaterial*>::item(c);
    if (doomed.count(m)) {
      delete m;
      materials.erase(c);
    }
  }
  if (!renumber) return;
  // One map from each remaining old id (ascending) to 1, 2, ..., applied
  // once, so that no renumbered id is taken for another's old one.
  std::set<int> oldIds;
  VaForEach(materials, [&](VaMaterial* m) {
    if (m) oldIds.insert(m->id);
  });
  std::map<int, int> map;
  int next = 1;
  for (int id : oldIds) map[id] = next++;
  // Remaining ids 2, 5 and 9 become 1, 2 and 3. An id without a map entry, because no material has
  // it, stays unchanged.
  auto remap = [&map](int32_t& id) {
    auto it = map.find(id);
    if (it != map.end()) id = it->second;
  };
  VaForEach(materials, [&](VaMaterial* m) {
    if (m) remap(m->id);
  });
  // These are the same eight element kinds that VaPartitionMaterials looks at. A new kind with a
  // materialId has to be added in both places, or its material may be deleted or its id left at
  // the old number.
  for (VaPolygon* e : polygons)
    if (e) remap(e->materialId);
  for (VaBone* e : bones)
    if (e) remap(e->materialId);
  for (VaTexturedPolygon* e : texturedPolygons)
    if (e) remap(e->materialId);
  for (VaFlexiblePolygon* e : flexiblePolygons)
    if (e) remap(e->materialId);
  for (VaMuscle* e : muscles)
    if (e) remap(e->materialId);
  for (VaTMesh* e : tMeshes)
    if (e) remap(e->materialId);
  for (VaTexturedTMesh* e : texturedTMeshes)
    if (e) remap(e->materialId);
  for (VaLine* e : lines)
    if (e) remap(e->materialId);
}
