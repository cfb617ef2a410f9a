// A body's geometry: elements made from version-1 records through the
// factories (vertices shared by position) or from model-description
// geometry (vertices shared within one record), vertex effects, finishing,
// and the edits that merge and purge vertices, split partly transparent
// meshes and copy elements between bodies.
#include "animation/VagBodyGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagSliderGroup.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "animation/VgTexture.h"
#include "animation/VgTextureImage.h"
#include "model/VaLine.h"
#include "model/VaOwnedList.h"
#include "model/VaPolygon.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtGeometry.h"

// ---- helpers ----

VagBodyVertexTable::VagBodyVertexTable(const VaMDVertices* r, VtDArray<VagVertex*>& bodyVertices,
                                       int& runningCount)
    : record(r), vertices(bodyVertices), count(runningCount) {
  // Without a record the map is empty, so hasIndex refuses any index and itemVertices stops before
  // it calls getVertex.
  indexMap.setCount(r ? r->coordinates.count() : 0, -1);
}

// The first request for a model vertex makes a body vertex and later requests return the same
// object, so the faces of one record share it. Just the position is set here; effects are attached
// after the record's elements are made. Callers test hasIndex first, because this method does no
// range check of its own.
VagVertex* VagBodyVertexTable::getVertex(int i) {
  if (indexMap[i] >= 0) return vertices[indexMap[i]];
  auto* v = new VagVertex;
  const VtPoint& p = record->coordinates[i];
  v->x = p.x, v->y = p.y, v->z = p.z;
  // The array grows 100 slots at a time, so for a while it is longer than count and ends in nulls.
  // With 8 existing vertices the first new one stretches it to 108, takes slot 8 and makes count
  // 9; buildGeometry cuts the array back to count when the record's elements are made.
  if (count >= vertices.count()) vertices.setCount(vertices.count() + 100, nullptr);
  vertices[count] = v;
  indexMap[i] = count++;
  return v;
}

// The list gets shorter but no vertex is deleted: the vertices stay in the body, where other faces
// may hold them. Positions are compared, not pointers, so two different model vertices at the same
// place count as a repeat too.
bool VagRemoveRepeatedVertices(VtDArray<VagVertex*>& vertices, VtDArray<VaTextureCoords>* coords) {
  bool removed = false;
  auto removeAt = [&](int i) {
    vertices.removeAt(i);
    // The coordinate list may be shorter than the vertex list; a vertex beyond its end has nothing
    // to remove.
    if (coords && i < coords->count()) coords->removeAt(i);
    removed = true;
  };
  for (int i = 1; i < vertices.count(); ++i)
    if (VaSamePosition(*vertices[i], *vertices[i - 1])) removeAt(i);
  // A list of one vertex compares that vertex with itself and ends up empty; the callers test the
  // remaining count afterwards.
  if (!vertices.isEmpty() && VaSamePosition(*vertices[0], *vertices.last())) removeAt(vertices.count() - 1);
  return removed;
}

VagMaterial* findMaterialByName(const VtArray<VagMaterial*>& materials, const VtStr& name) {
  for (VagMaterial* m : materials)
    if (m && m->name == name) return m;
  return nullptr;
}

// ---- factories ----

namespace {

// Common path of the version-1 factories: the element builds itself through the body's vertexSet,
// gets its material and joins the body. New vertices wait in that set and reach the body's vertex
// array when finishVertices runs, so that call has to follow the last factory call.
template <class Element, class Model>
Element* made(VagBody& body, Element* e, const Model& model, VagMaterial* material,
              const VtArray<VagSliderGroup*>& groups) {
  e->buildFromModel(model, body.vertexSet, groups);
  e->material = material;
  body.addElement(e);
  return e;
}

}  // namespace

// Takes the same steps as made, but reads a flexible model through buildFromFlexibleModel; the
// element that results is a plain VagPolygon.
VagPolygon* VagBody::newPolygonFromFlexible(const VaFlexiblePolygon& model, VagMaterial* material,
                                            const VtArray<VagSliderGroup*>& groups) {
  auto* p = new VagPolygon;
  p->buildFromFlexibleModel(model, vertexSet, groups);
  p->material = material;
  addElement(p);
  return p;
}

VagPolygon* VagBody::newPolygon(const VaPolygon& model, VagMaterial* material,
                                const VtArray<VagSliderGroup*>& groups) {
  return made(*this, new VagPolygon, model, material, groups);
}

VagTexturedPolygon* VagBody::newTexturedPolygon(const VaTexturedPolygon& model, VagMaterial* material,
                                                const VtArray<VagSliderGroup*>& groups) {
  return made(*this, new VagTexturedPolygon, model, material, groups);
}

VagTMesh* VagBody::newTMesh(const VaTMesh& model, VagMaterial* material,
                            const VtArray<VagSliderGroup*>& groups) {
  return made(*this, new VagTMesh, model, material, groups);
}

VagTexturedTMesh* VagBody::newTexturedTMesh(const VaTexturedTMesh& model, VagMaterial* material,
                                            const VtArray<VagSliderGroup*>& groups) {
  return made(*this, new VagTexturedTMesh, model, material, groups);
}

// ---- model description ----

namespace {

// The body vertices of one item of an index list; false (after one error)
// when an index lies outside the vertex record, or there is none.
bool itemVertices(const VagBody& body, VagBodyVertexTable& table, const int* indices, int n,
                  VtDArray<VagVertex*>& out) {
  out.clear();
  for (int k = 0; k < n; ++k) {
    // Indices in the record start at 1 and the table at 0: index 1 reads entry 0, and an index of
    // 0 becomes -1, which hasIndex refuses. When a later index fails, vertices already made for
    // the item stay in the body although this element is dropped.
    const int i = indices[k] - 1;
    if (!table.record) {
      VtReportErrorStr(VtStr("Body ") + body.bodyName + " has elements but no vertex set; they are skipped.");
      return false;
    }
    if (!table.hasIndex(i)) {
      VtReportError("Body %s: vertex index %d is outside its vertex set; the element is skipped.",
                    body.bodyName.chars(), indices[k]);
      return false;
    }
    out.append(table.getVertex(i));
  }
  return true;
}

// Texture indices are checked for the whole item before itemVertices makes any vertex, so a bad
// one adds nothing to the body. On success out and coords hold one entry per index in the same
// order, which lets VagRemoveRepeatedVertices drop them in pairs.
bool texturedItem(const VagBody& body, VagBodyVertexTable& table,
                  const VtArray<VaTextureCoords>& textureCoords, const VaMDTVertexIndex* items, int n,
                  VtDArray<VagVertex*>& out, VtDArray<VaTextureCoords>& coords) {
  coords.clear();
  VtDArray<int> indices;
  indices.setCount(n);
  for (int k = 0; k < n; ++k) {
    indices[k] = items[k].vertexIndex;
    const int t = items[k].textureIndex - 1;
    if (t < 0 || t >= textureCoords.count()) {
      VtReportError(
          "Body %s: texture coordinate index %d is outside the geometry's table; the element is skipped.",
          body.bodyName.chars(), items[k].textureIndex);
      return false;
    }
    coords.append(VaTextureCoords(textureCoords[t].s, textureCoords[t].t));
  }
  return itemVertices(body, table, indices.items(), n, out);
}

// Item k of a list, as a pointer and a count; false for broken offsets.
template <class Index>
bool item(const VaMDIndexSetOf<Index>& list, int k, const Index*& first, int& n) {
  // Item k runs from offsets[k] up to, but not including, offsets[k + 1], so a list needs one more
  // offset than it has items. With offsets 0, 3, 7, item 1 starts at index 3 and has 4 entries.
  // Equal offsets give an empty item, which passes here and is dropped later by its vertex count.
  const unsigned long a = list.offsets[k], b = list.offsets[k + 1];
  if (b < a || b > static_cast<unsigned long>(list.indices.count())) return false;
  first = list.indices.items() + a;
  n = int(b - a);
  return true;
}

}  // namespace

void VagBody::addPolygons(const VaMDMaterialGroup& record, VagBodyVertexTable& table, VagMaterial* material) {
  VtDArray<VagVertex*> list;
  for (int k = 0; k < record.polygons.count(); ++k) {
    const int* first;
    int n;
    // A broken item is skipped by itself; the rest of the record still builds. Broken offsets are
    // passed over silently, while a bad vertex index has been reported by itemVertices.
    if (!item(record.polygons, k, first, n) || !itemVertices(*this, table, first, n, list)) continue;
    VagRemoveRepeatedVertices(list);
    // The count is tested after the repeats are gone: corners A, B, B shrink to A, B and make no
    // face, while A, A, B, C still make a triangle.
    if (list.count() <= 2) continue;
    auto* p = new VagPolygon;
    p->setVertices(list);
    p->material = material;
    addElement(p);
  }
}

void VagBody::addLines(const VaMDMaterialGroup& record, VagBodyVertexTable& table, VagMaterial* material) {
  VtDArray<VagVertex*> list;
  for (int k = 0; k < record.lines.count(); ++k) {
    const int* first;
    int n;
    if (!item(record.lines, k, first, n) || !itemVertices(*this, table, first, n, list)) continue;
    VagRemoveRepeatedVertices(list);
    // A line needs two different ends, one vertex fewer than a face.
    if (list.count() <= 1) continue;
    auto* line = new VagLine;
    line->setVertices(list);
    line->width = record.lineWidth;
    line->material = material;
    addElement(line);
  }
}

void VagBody::addTMeshes(const VaMDMaterialGroup& record, VagBodyVertexTable& table, VagMaterial* material) {
  VtDArray<VagVertex*> list;
  for (int k = 0; k < record.triangleStrips.count(); ++k) {
    const int* first;
    int n;
    if (!item(record.triangleStrips, k, first, n) || !itemVertices(*this, table, first, n, list)) continue;
    VagRemoveRepeatedVertices(list);
    if (list.count() <= 2) continue;
    auto* m = new VagTMesh;
    // One swap flag per vertex, all 0. The list is sized after the repeats are removed, so that
    // flags and vertices match in number.
    m->setVertices(list, VtDArray<int>(list.count(), 0));
    m->material = material;
    addElement(m);
  }
}

void VagBody::addTexturedPolygons(const VaMDMaterialGroup& record, VagBodyVertexTable& table,
                                  const VtArray<VaTextureCoords>& textureCoords, VagMaterial* material) {
  VtDArray<VagVertex*> list;
  VtDArray<VaTextureCoords> coords;
  for (int k = 0; k < record.texturedPolygons.count(); ++k) {
    const VaMDTVertexIndex* first;
    int n;
    if (!item(record.texturedPolygons, k, first, n) ||
        !texturedItem(*this, table, textureCoords, first, n, list, coords))
      continue;
    // The coordinates go along, so that entry i of coords still belongs to entry i of list after a
    // removal.
    VagRemoveRepeatedVertices(list, &coords);
    if (list.count() <= 2) continue;
    auto* p = new VagTexturedPolygon;
    p->setVertices(list);
    p->setTexCoords(coords);
    p->material = material;
    addElement(p);
  }
}

void VagBody::addTexturedTMeshes(const VaMDMaterialGroup& record, VagBodyVertexTable& table,
                                 const VtArray<VaTextureCoords>& textureCoords, VagMaterial* material) {
  VtDArray<VagVertex*> list;
  VtDArray<VaTextureCoords> coords;
  for (int k = 0; k < record.texturedTriangleStrips.count(); ++k) {
    const VaMDTVertexIndex* first;
    int n;
    if (!item(record.texturedTriangleStrips, k, first, n) ||
        !texturedItem(*this, table, textureCoords, first, n, list, coords))
      continue;
    VagRemoveRepeatedVertices(list, &coords);
    if (list.count() <= 2) continue;
    auto* m = new VagTexturedTMesh;
    // Flags and coordinates both match the shortened vertex list, because
    // VagRemoveRepeatedVertices has already cut list and coords together.
    m->setVertices(list, VtDArray<int>(list.count(), 0));
    m->setTexCoords(coords);
    m->material = material;
    addElement(m);
  }
}

// Must run after the elements of the same record are built: the table then tells which model
// vertices became body vertices, and effects are attached to those.
void VagBody::addFlexEffects(const VaMDVertices& record, const VtArray<VagBody*>& bodies,
                             const VagBodyVertexTable& table) {
  const VtStr parentName = parentBody ? parentBody->bodyName : VtStr();
  VaForEach(record.effects.flex, [&](const VaMDFlexVEffects* group) {
    if (!group) return;
    const VagBody* target = nullptr;
    // target stays null for a group that names the parent, and also for a name that no body in the
    // list has. Both cases give a plain flex effect, which mergeCoincidentVertices counts toward
    // the parent; a body that is found gives a flex2 effect carrying its id.
    if (!(parentBody && group->bodyName == parentName)) {
      for (const VagBody* b : bodies)
        if (b && b->bodyName == group->bodyName) {
          target = b;
          break;
        }
    }
    for (const VaMDFlexVEffects::Weight& w : group->weights) {
      const int i = w.vertexIndex - 1;
      // A weight of 0 would move nothing, so it gets no effect. An indexMap entry of -1 is a
      // vertex that no element of this record used.
      if (w.weight == 0.0f || !table.hasIndex(i) || table.indexMap[i] < 0) continue;
      VagVertex* v = vertices[table.indexMap[i]];
      if (target)
        v->addEffect(new VagVertexFlex2Effect(w.weight, target->id()));
      else
        v->addEffect(new VagVertexFlexEffect(w.weight));
    }
  });
}

// A group is passed over whole when its slider group or its slider is not found, so the effects
// made here have a valid slider index at that moment.
void VagBody::addBlendEffects(const VaMDVertices& record, const VagBodyVertexTable& table,
                              const VtArray<VagSliderGroup*>& sliderGroups) {
  VaForEach(record.effects.blend, [&](const VaMDBlendVEffects* group) {
    if (!group) return;
    VagSliderGroup* sliders = nullptr;
    for (VagSliderGroup* g : sliderGroups)
      if (g && g->name == group->sliderGroupName) {
        sliders = g;
        break;
      }
    if (!sliders) return;
    const int slider = sliders->findSlider(group->sliderName);
    if (slider < 0) return;
    for (const VaMDBlendVEffects::Vector& e : group->vectors) {
      const int i = e.vertexIndex - 1;
      if (!table.hasIndex(i) || table.indexMap[i] < 0) continue;
      auto* blend = new VagVertexBlendEffect;
      blend->offset = VtPoint(e.x, e.y, e.z);
      // The effect stores where the slider is, not its value: blendVertex reads the value anew on
      // each pass, so moving the slider needs no rebuild.
      blend->sliderIndex = slider;
      blend->group = sliders;
      vertices[table.indexMap[i]]->addEffect(blend);
    }
  });
}

void VagBody::buildGeometry(const VtList<VaMDMaterialGroup*>& records, const VaMDVertices* vertexRecord,
                            const VtArray<VaTextureCoords>& textureCoords, const VtArray<VagBody*>& bodies,
                            const VtArray<VagMaterial*>& materials,
                            const VtArray<VagSliderGroup*>& sliderGroups) {
  // Counting starts behind the vertices the body already has, so those keep their indices.
  int running = vertices.count();
  VaForEach(records, [&](const VaMDMaterialGroup* record) {
    if (!record) return;
    // A fresh table per record means that two records using the same model vertex get separate
    // body vertices. mergeCoincidentVertices can join them later.
    VagBodyVertexTable table(vertexRecord, vertices, running);
    VagMaterial* material = findMaterialByName(materials, record->materialName);
    // If the default material is not in the list either, material stays null and the elements are
    // built without one.
    if (!material) material = findMaterialByName(materials, VaDefaultMaterialName());
    addBones(record->bones, material);
    addPolygons(*record, table, material);
    addTexturedPolygons(*record, table, textureCoords, material);
    addTMeshes(*record, table, material);
    addTexturedTMeshes(*record, table, textureCoords, material);
    addLines(*record, table, material);
    // Cuts off the null slots that getVertex added in advance. It has to happen before the next
    // record and before code that follows the pointers without a null test, such as
    // purgeUnusedVertices.
    vertices.setCount(running);
    if (vertexRecord) {
      addFlexEffects(*vertexRecord, bodies, table);
      addBlendEffects(*vertexRecord, table, sliderGroups);
    }
  });
}

// ---- finishing and editing ----

void VagBody::finishVertices(VtSortedSet& set) {
  // The set's vertices are appended behind those already in the array, in the set's order.
  // Clearing the set afterwards keeps a second call from appending them again and leaves it empty
  // for mergeCoincidentVertices.
  for (VtSortedSetIterator it(set); it.more();) vertices.append(static_cast<VagVertex*>(it.next()));
  set.clear();
  trimElements();
  // Comes last because the table is built from the vertex array, which must already hold the new
  // vertices. It takes their present positions and normals as the rest state.
  buildEffectVertexTable();
}

void VagBody::finishVertices() { finishVertices(vertexSet); }

namespace {

void replaceIn(VtDArray<Vag_BodyElement*>& list, Vag_BodyElement* from, Vag_BodyElement* to) {
  for (Vag_BodyElement*& e : list)
    if (e == from) e = to;
}

// Flexible polygons and lines are left out: their vertices do not take part in choosing which
// coincident vertex is kept, and copyElement refuses them. The argument must not be null.
bool isSurface(const Vag_BodyElement* e) {
  return e->kind == VAG_POLYGON || e->kind == VAG_TEXTURED_POLYGON || e->kind == VAG_TMESH ||
         e->kind == VAG_TEXTURED_TMESH;
}

// Guards the casts to Vag_VertexListElement; an element of another kind must not reach them.
bool hasVertexList(const Vag_BodyElement* e) {
  return isSurface(e) || e->kind == VAG_FLEXIBLE_POLYGON || e->kind == VAG_LINE;
}

}  // namespace

// Gives null for an index outside the live elements and the element itself when it is neither a
// plain polygon nor a plain strip. Otherwise the old element is deleted, so pointers to it held
// outside the body become invalid. The new one starts with coordinate (0, 0) at each vertex.
Vag_BodyElement* VagBody::makeElementTextured(int index) {
  if (index < 0 || index >= elementCount) return nullptr;
  Vag_BodyElement* old = elements[index];
  Vag_BodyElement* made = nullptr;
  if (old->kind == VAG_POLYGON) {
    auto* p = new VagTexturedPolygon(*static_cast<VagPolygon*>(old));
    p->setTexCoords(VtDArray<VaTextureCoords>(p->count(), VaTextureCoords(0, 0)));
    made = p;
  } else if (old->kind == VAG_TMESH) {
    auto* m = new VagTexturedTMesh(*static_cast<VagTMesh*>(old));
    m->setTexCoords(VtDArray<VaTextureCoords>(m->count(), VaTextureCoords(0, 0)));
    made = m;
  } else {
    return old;
  }
  // The pass lists must not keep the deleted element.
  replaceIn(transparentElements, old, made);
  replaceIn(opaqueElements, old, made);
  elements[index] = made;
  delete old;
  return made;
}

// Takes the elements out of the element array and both pass lists first and deletes them last.
// Their vertices stay in the body; purgeUnusedVertices removes those that nothing else uses.
void VagBody::removeElements(const VtArray<Vag_BodyElement*>& list) {
  std::set<Vag_BodyElement*> gone(list.begin(), list.end());
  auto keep = [&gone](VtDArray<Vag_BodyElement*>& array, int live) {
    // Compacts in place and keeps the order: A, B, C, D without B becomes A, C, D and the result
    // is 3. The slots behind the result still hold old pointers, which the caller has to clear or
    // cut off.
    int kept = 0;
    for (int i = 0; i < live; ++i)
      if (!gone.count(array[i])) array[kept++] = array[i];
    return kept;
  };
  // Only elements of this body are deleted, each once.
  std::vector<Vag_BodyElement*> owned;
  // Collected before the compaction overwrites the slots, since afterwards the removed pointers
  // can no longer be read from the array.
  for (int i = 0; i < elementCount; ++i)
    if (gone.count(elements[i])) owned.push_back(elements[i]);
  const int live = keep(elements, elementCount);
  // The element array keeps its length; elementCount marks the live part and the slots freed
  // behind it are set to null.
  for (int i = live; i < elementCount; ++i) elements[i] = nullptr;
  elementCount = live;
  transparentElements.setCount(keep(transparentElements, transparentElements.count()));
  opaqueElements.setCount(keep(opaqueElements, opaqueElements.count()));
  std::sort(owned.begin(), owned.end());
  owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
  for (Vag_BodyElement* e : owned) delete e;
}

// Joins surface vertices that compare equal in position. The vertexSet picks the one to keep,
// element lists are redirected to it, flex weights are averaged over the joined vertices, and
// finishVertices puts the set back into the vertex array and rebuilds the effect table.
void VagBody::mergeCoincidentVertices() {
  // The root of a model holds no geometry; without a parent there is no
  // flex body to merge weights toward.
  if (!parentBody) return;
  const int p = parentBody->id();
  std::map<VagVertex*, std::set<VagVertex*>> duplicates;  // kept vertex -> merged ones
  std::map<VagVertex*, VagVertex*> keptFor;               // merged vertex -> kept one
  for (int i = 0; i < elementCount; ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e || !isSurface(e)) continue;
    // The loop runs by reference because the slot itself is redirected. The first vertex met at a
    // position enters the set and is kept. A merged vertex met again in another element finds the
    // same kept one, and the set of duplicates still lists it once.
    for (VagVertex*& v : static_cast<Vag_VertexListElement*>(e)->vertices) {
      auto* held = static_cast<VagVertex*>(vertexSet.findOrInsert(v, VagComparePositions));
      if (held == v) continue;
      duplicates[held].insert(v);
      keptFor[v] = held;
      v = held;
    }
  }
  // Lines and flexible polygons may share a merged vertex: they follow it.
  for (int i = 0; i < elementCount; ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e || isSurface(e) || !hasVertexList(e)) continue;
    for (VagVertex*& v : static_cast<Vag_VertexListElement*>(e)->vertices) {
      auto k = keptFor.find(v);
      if (k != keptFor.end()) v = k->second;
    }
  }
  for (VtSortedSetIterator it(vertexSet); it.more();) {
    auto* v = static_cast<VagVertex*>(it.next());
    const std::set<VagVertex*>& dups = duplicates[v];
    // Weights are summed per followed body, with plain flex counted under the parent's id, so a
    // flex2 effect that names the parent falls into the same sum.
    std::map<int, float> sums;
    auto collect = [&](const VagVertex* from) {
      for (const Vag_VertexEffect* e : from->effects) {
        int body = -1;
        float w = 0;
        if (e->type == VA_FLEX_EFFECT) {
          body = p;
          w = static_cast<const VagVertexFlexEffect*>(e)->weight;
        } else if (e->type == VA_FLEX2_EFFECT) {
          body = static_cast<const VagVertexFlex2Effect*>(e)->bodyId;
          w = static_cast<const VagVertexFlex2Effect*>(e)->weight;
        } else {
          continue;
        }
        // Weights toward ids below 1 are left out, which includes plain flex when the parent's id
        // is 0.
        if (body >= 1) sums[body] += w;
      }
    };
    collect(v);
    for (const VagVertex* d : dups) collect(d);
    v->removeFlexEffects();  // the others keep their order
    // The divisor counts the kept vertex and its duplicates, with or without weights. A weight of
    // 0.5 on one of two joined vertices becomes 0.5 / 2 = 0.25, so the joined vertex follows
    // halfway between the two.
    const float n = float(dups.size() + 1);
    for (const auto& s : sums) {
      if (s.first == p)
        v->addEffect(new VagVertexFlexEffect(s.second / n));
      else
        v->addEffect(new VagVertexFlex2Effect(s.second / n, s.first));
    }
    for (VagVertex* d : dups) {
      // Other effects are cloned, not handed over, because the vertex that holds them is deleted
      // below.
      for (const Vag_VertexEffect* e : d->effects)
        if (e->type != VA_FLEX_EFFECT && e->type != VA_FLEX2_EFFECT) v->addEffect(e->cloneDrawable());
    }
  }
  // Vertices no surface element holds (a line's alone, an unused one) stay.
  std::set<VagVertex*> inSet;
  for (VtSortedSetIterator it(vertexSet); it.more();) inSet.insert(static_cast<VagVertex*>(it.next()));
  VtDArray<VagVertex*> others;
  // Vertices in the set are left out here because finishVertices appends them; listing them now
  // would put them in the array twice.
  for (VagVertex* v : vertices)
    if (v && !inSet.count(v) && !keptFor.count(v)) others.append(v);
  // Deleting has to wait until surfaces, lines and flexible polygons point at the kept vertices.
  // The old effect table may still name deleted ones until finishVertices rebuilds it.
  for (const auto& k : keptFor) delete k.first;
  vertices = others;
  finishVertices(vertexSet);
}

// Uses the vertex normals as marks: x is 0 for unused and 1 for used. The former normals are lost
// in this. The vertex array must hold no null entries when this runs.
void VagBody::purgeUnusedVertices() {
  trimElements();
  for (VagVertex* v : vertices) v->normal = VtPoint(0, 0, 0);
  for (int i = 0; i < elementCount; ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e || !hasVertexList(e)) continue;
    for (VagVertex* v : static_cast<Vag_VertexListElement*>(e)->vertices) v->normal = VtPoint(1, 0, 0);
  }
  int kept = 0;
  // The effect table is filtered before any vertex is deleted, since the test reads the mark
  // through the entry's vertex pointer.
  for (int i = 0; i < effectVertices.count(); ++i)
    if (effectVertices[i].vertex->normal.x != 0) effectVertices[kept++] = effectVertices[i];
  effectVertices.setCount(kept);
  for (int i = 0; i < vertices.count();) {
    VagVertex* v = vertices[i];
    if (v->normal.x != 0) {
      ++i;
      continue;
    }
    // The last vertex fills the gap and i stays put, so the moved one is tested next: with A, B, C
    // and A unused, C goes to slot 0 and is looked at again. The order of the vertices, and with
    // it their indices, can change.
    vertices[i] = vertices.last();
    vertices.setCount(vertices.count() - 1);
    delete v;
  }
  // Replaces the marks with real normals, summed from the face normals the elements already hold;
  // those are not recomputed here.
  if (normalsComputed) computeVertexNormals();
}

// Decides by looking at the texels the polygon covers: one texel below full alpha under it makes
// it transparent. Without a material, textures, texture alpha, three corners or enough coordinates
// it stays opaque.
void VagTexturedPolygon::updateTransparency() {
  transparent = false;
  if (!material || material->textures().isEmpty() || !material->textureAlpha()) return;
  const int n = count();
  if (n < 3 || texCoords.count() < n) return;
  for (const VgTexture* texture : material->textures()) {
    if (!texture || texture->type() != 0 || !texture->pixels()) continue;
    const int w = texture->width(), h = texture->height();
    if (w <= 0 || h <= 0) continue;
    VtDArray<VtPoint2D> flat;
    float minS = 0, maxS = 0, minT = 0, maxT = 0;
    for (int i = 0; i < n; ++i) {
      // Coordinates are turned into texel units of this texture: s = 0.25 on a width of 64 gives
      // 16. They are not wrapped here, so a polygon that repeats the texture keeps its true
      // outline.
      const float s = texCoords[i].s * float(w), t = texCoords[i].t * float(h);
      // Coordinates that are not numbers cover no texel.
      if (!std::isfinite(s) || !std::isfinite(t)) return;
      flat.append(VtPoint2D(s, t));
      minS = i ? std::min(minS, s) : s, maxS = i ? std::max(maxS, s) : s;
      minT = i ? std::min(minT, t) : t, maxT = i ? std::max(maxT, t) : t;
    }
    const double k0 = std::floor(minS), k1 = std::ceil(maxS), j0 = std::floor(minT), j1 = std::ceil(maxT);
    // A rectangle far larger than the texture (or so far out that texel
    // numbers lose their meaning) wraps over every texel many times: it is
    // transparent when any texel is.
    const double far = 1e15;
    // For a 64 by 64 texture the limit is 65536 texels: a rectangle five repeats wide and high has
    // 320 * 320 = 102400 and takes the short way. This also bounds the time the loops below can
    // need.
    if ((k1 - k0) * (j1 - j0) > 16.0 * double(w) * double(h) || std::fabs(k0) > far || std::fabs(k1) > far ||
        std::fabs(j0) > far || std::fabs(j1) > far) {
      if (VgImageHasTransparency(texture->pixels(), w, h, texture->components())) {
        transparent = true;
        return;
      }
      continue;
    }
    // The counters are doubles because the limits may reach 1e15, far beyond an int.
    for (double j = j0; j < j1; ++j)
      for (double k = k0; k < k1; ++k) {
        // The remainder of a negative number is negative in C++, hence the added width: for w =
        // 64, texel -1 gives -1, then 63.
        const int x = int(((int64_t(k) % w) + w) % w), y = int(((int64_t(j) % h) + h) % h);
        if (VgImageAlphaAt(texture->pixels(), w, h, texture->components(), x, y) > 254) continue;
        // The outline is tested at the texel's centre and in unwrapped coordinates, while the
        // alpha came from the wrapped ones. A polygon too thin to cover a centre therefore stays
        // opaque.
        if (VtPointInPolygon(flat, float(k + 0.5), float(j + 0.5))) {
          transparent = true;
          return;
        }
      }
  }
}

// Sets the transparency of textured polygons and strips. A strip that is transparent in some
// triangles and opaque in others is replaced by single textured polygons, each with its own flag.
void VagBody::splitTransparentMeshes() {
  std::vector<Vag_BodyElement*> split;
  // The count is fixed beforehand because copyElement adds elements to this same body; the new
  // triangles already have their flag and need no visit.
  const int live = elementCount;
  for (int i = 0; i < live; ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e) continue;
    if (e->kind == VAG_TEXTURED_POLYGON) {
      static_cast<VagTexturedPolygon*>(e)->updateTransparency();
      continue;
    }
    if (e->kind != VAG_TEXTURED_TMESH) continue;
    auto* mesh = static_cast<VagTexturedTMesh*>(e);
    if (!mesh->material || !mesh->material->textureAlpha()) {
      mesh->transparent = 0;
      continue;
    }
    VtDArray<VagTexturedPolygon*> triangles;
    mesh->splitTexturedTriangles(triangles);
    int transparentCount = 0;
    for (VagTexturedPolygon* t : triangles) {
      t->updateTransparency();
      transparentCount += t->transparent ? 1 : 0;
    }
    if (triangles.isEmpty() || transparentCount == 0) {
      mesh->transparent = 0;
    } else if (transparentCount == triangles.count()) {
      mesh->transparent = 1;
    } else {
      // The strip is just noted here. Removing it inside the loop would shift the elements behind
      // it and the loop would miss one.
      split.push_back(mesh);
      // Source and target are the same body, so its own ids are passed and no transform. The
      // temporary triangles can then be deleted, since the body holds copies.
      for (VagTexturedPolygon* t : triangles) copyElement(*t, bodyId, parentId(), nullptr);
    }
    triangles.deleteAll();
  }
  if (split.empty()) return;
  for (Vag_BodyElement* mesh : split) removeElement(mesh);
  // The order matters: finishVertices moves the copies' vertices into the array and empties the
  // set, which the merge then fills afresh. The purge follows the merge and drops vertices that
  // served the removed strips alone, and the normals are computed on what remains.
  finishVertices();
  mergeCoincidentVertices();
  purgeUnusedVertices();
  recomputeNormals();
}

namespace {

// The element's vertices as model vertices, their effects relative to the
// source body and its parent; flex weights toward this body's parent become
// flex effects and what stays with the body itself is not written.
VtDArray<VaVertex> modelVertices(const Vag_VertexListElement& e, const VagBody& body, int sourceBodyId,
                                 int sourceParentId, const VtCoordSystem* transform,
                                 VtDArray<VagSliderGroup*>& groups) {
  // groups is filled along with the vertices and has to go to the factory together with them, so
  // that blend effects find their sliders again.
  VtDArray<VaVertex> out;
  VagVertex::toModelVertices(e.vertices, out, sourceBodyId, body.bodyId, sourceParentId, body.parentId(),
                             nullptr, groups);
  if (transform)
    for (VaVertex& v : out) v.transform(*transform);
  return out;
}

}  // namespace

// Goes through a version-1 model and the factories, so the copy gets vertices of this body and
// none of the source's. They wait in vertexSet until finishVertices is called. Lines, flexible
// polygons and other kinds give null. The material pointer is shared with the source.
Vag_BodyElement* VagBody::copyElement(const Vag_BodyElement& element, int sourceBodyId, int sourceParentId,
                                      const VtCoordSystem* transform) {
  if (!isSurface(&element)) return nullptr;
  const auto& list = static_cast<const Vag_VertexListElement&>(element);
  VtDArray<VagSliderGroup*> groups;
  const VtDArray<VaVertex> vs = modelVertices(list, *this, sourceBodyId, sourceParentId, transform, groups);
  const int materialId = element.material ? element.material->id : 0;
  switch (element.kind) {
    case VAG_POLYGON: {
      VaPolygon model;
      model.materialId = materialId;
      model.setVertices(vs);
      return newPolygon(model, element.material, groups);
    }
    case VAG_TEXTURED_POLYGON: {
      const auto& source = static_cast<const VagTexturedPolygon&>(element);
      VaTexturedPolygon model;
      model.materialId = materialId;
      model.setVertices(vs);
      VtDArray<VaTextureCoords> coords;
      for (int i = 0; i < vs.count(); ++i) {
        const float* st = source.texCoordAt(i);
        coords.append(VaTextureCoords(st[0], st[1]));
      }
      model.setTextureCoords(coords);
      VagTexturedPolygon* copy = newTexturedPolygon(model, element.material, groups);
      copy->transparent = source.transparent;
      return copy;
    }
    case VAG_TMESH: {
      const auto& source = static_cast<const VagTMesh&>(element);
      VaTMesh model;
      model.materialId = materialId;
      model.vertices = vs;
      model.swapFlags = source.swapFlags;
      return newTMesh(model, element.material, groups);
    }
    // Only a textured strip can get here, because isSurface lets four kinds through and three have
    // a case above.
    default: {
      const auto& source = static_cast<const VagTexturedTMesh&>(element);
      VaTexturedTMesh model;
      model.materialId = materialId;
      model.vertices = vs;
      model.swapFlags = source.swapFlags;
      VtDArray<VaTextureCoords> coords;
      for (int i = 0; i < vs.count(); ++i) {
        const float* st = source.texCoordAt(i);
        coords.append(VaTextureCoords(st[0], st[1]));
      }
      model.textureCoords = coords;
      VagTexturedTMesh* copy = newTexturedTMesh(model, element.material, groups);
      copy->transparent = source.transparent;
      return copy;
    }
  }
}
