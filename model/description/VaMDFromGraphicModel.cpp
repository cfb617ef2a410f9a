// Graphic model data into a model description: per body a vertex set of
// its distinct positions and a geometry whose elements index it.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/VaElementIndexer.h"
#include "model/VaGraphicModelData.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/math/VtEuler.h"

// The distinct vertex positions of one body, in order of first appearance.
class VaMDVertexCollector {
 public:
  // With merge set, vertices at one position share an entry; without it every addVertex call
  // appends. id is that of the body the vertices come from.
  VaMDVertexCollector(int id, bool merge) : bodyId(id), merge_(merge) {}
  // Returns a zero-based index, to which addGeometryOf adds 1. When positions merge, only the
  // first vertex is stored, so its effects are the ones addVerticesOf writes.
  int addVertex(const VaVertex& v) {
    if (merge_) {
      auto it = positions.find(v);
      if (it != positions.end()) return it->second;
    }
    const int index = vertices.count();
    vertices.append(v);
    positions.insert({v, index});
    return index;
  }
  // Looks up a position, not a particular vertex; addGeometryOf calls it after collect has taken
  // in every element it will write.
  int indexOf(const VtPoint& p) const { return positions.numberOf(p); }

  VaVertexIndexMap positions;
  VtDArray<VaVertex> vertices;
  int32_t bodyId;

 private:
  bool merge_;
};

namespace {

VtStr spaced(const VtStr& name) {
  // The name as it is written: up to a zero byte (a version-1 file can hold
  // one), so that names are told apart, and their last byte judged, as the
  // file will have them.
  VtStr s = name.isNull() ? name : VtStr(name.chars());
  // The name "left arm" becomes "left_arm". addBodyOf, addVerticesOf and addGeometryOf all write
  // body names this way, so their references to a body agree.
  if (!s.isNull()) s.replaceAll(" ", "_");
  // Written at the end of its line, a final backslash would continue the
  // line: the version-2 reader refuses it, so it becomes "_" as a blank does.
  if (!s.isNull() && s.length() > 0 && s.chars()[s.length() - 1] == '\\') {
    std::string t(s.chars());
    t.back() = '_';
    s = VtStr(t.c_str());
  }
  return s;
}

// The name a material of the model is written under: spaced, and one of its
// own (a version-1 model may give two materials one name, which a
// description, naming its materials, cannot hold): a later material of a name
// already taken gets its id after it.
VtStr materialNameIn(const VaGraphicModelData& model, const VaMaterial& material) {
  // Replays the naming from the first material on, so every caller gets the same name for the same
  // material. Two materials named "steel" with the ids 1 and 4 become "steel" and "steel_4"; were
  // "steel_4" taken by then, the second would become "steel_4_4".
  std::set<std::string> taken;
  VtStr found;
  bool done = false;
  VaForEach(model.materials, [&](VaMaterial* m) {
    if (done || !m) return;
    VtStr name = spaced(m->name);
    // insert both tests and reserves the name; the id is added again until a free name is found.
    while (!taken.insert(name.isNull() ? std::string() : std::string(name.chars())).second) {
      VtStr longer;
      longer.format("%s_%d", name.isNull() ? "" : name.chars(), m->id);
      name = longer;
    }
    // Compared by address, so material must be the model's own object; a copy falls through to its
    // plain spaced name.
    if (m == &material) {
      found = name;
      done = true;
    }
  });
  return done ? found : spaced(material.name);
}

// collect and both walks over the meshes in addGeometryOf ask this, and they must agree: a strip
// written but not collected would have no vertex indices to refer to.
bool usesMesh(const VaTMesh* m) { return m->vertices.count() >= 3; }

void collect(VaMDVertexCollector& c, const VaBody& body) {
  for (VaPolygon* p : body.polygons)
    for (const VaVertex& v : p->vertices) c.addVertex(v);
  for (VaTexturedPolygon* p : body.texturedPolygons)
    for (const VaVertex& v : p->vertices) c.addVertex(v);
  // A mesh of fewer than three vertices has no triangle and is left out.
  for (VaTMesh* m : body.tMeshes)
    if (usesMesh(m))
      for (const VaVertex& v : m->vertices) c.addVertex(v);
  for (VaTexturedTMesh* m : body.texturedTMeshes)
    if (usesMesh(m))
      for (const VaVertex& v : m->vertices) c.addVertex(v);
  for (VaLine* l : body.lines)
    for (const VaVertex& v : l->vertices) c.addVertex(v);
}

// Texture coordinate pairs, each distinct pair once.
class CoordTable {
 public:
  // Equal means exactly equal in both floats. The pairs (0, 0), (1, 0), (0, 0) return 0, 1, 0 and
  // leave two entries in coords.
  int indexOf(const VaTextureCoords& c) {
    const auto key = std::make_pair(c.s, c.t);
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    const int i = coords.count();
    coords.append(c);
    index_[key] = i;
    return i;
  }
  VtDArray<VaTextureCoords> coords;

 private:
  std::map<std::pair<float, float>, int> index_;
};

}  // namespace

// Bodies and materials go in first, then the vertex sets of all bodies, then the geometries that
// index them. Only the slider groups are emptied beforehand; bodies, materials, vertex sets and
// geometries are added to the description as it stands.
void VaModelDescription::fromGraphicModel(const VaGraphicModelData& model, bool mergeVertices) {
  combineVertexNormals = model.combineVertexNormals;
  for (VaMDSliderGroup* g : sliderGroups) delete g;
  sliderGroups.clear();
  VaForEach(model.sliderGroups, [this](VaMDSliderGroup* g) {
    if (g) addSliderGroup(*g);
  });
  lengthUnits = model.lengthUnit;
  lengthScale = model.lengthScale;
  angleUnits = model.angleUnit;
  angleScale = model.angleScale;
  addBodiesOf(model);
  addMaterialsOf(model);
  // One slot per entry of model.bodies, null where the body is missing or has no geometry, so a
  // filled slot also proves that the body exists.
  std::vector<VaMDVertexCollector*> collectors(size_t(model.bodies.count()), nullptr);
  for (int i = 0; i < model.bodies.count(); ++i) {
    const VaBody* b = model.bodies[i];
    if (!b || !b->hasGeometry()) continue;
    collectors[size_t(i)] = new VaMDVertexCollector(b->id(), mergeVertices);
    collect(*collectors[size_t(i)], *b);
  }
  for (int i = 0; i < model.bodies.count(); ++i)
    if (collectors[size_t(i)]) addVerticesOf(model, *model.bodies[i], *collectors[size_t(i)]);
  for (int i = 0; i < model.bodies.count(); ++i) {
    const VaBody* b = model.bodies[i];
    // A body with bones but no geometry is written too, with a null collector and hence no vertex
    // set name.
    if (b && (b->hasGeometry() || !b->bones.isEmpty())) addGeometryOf(model, *b, collectors[size_t(i)]);
  }
  for (VaMDVertexCollector* c : collectors) delete c;
}

void VaModelDescription::addBodyOf(const VaGraphicModelData& model, const VaBody& body) {
  VaMDBody r;
  r.name = spaced(body.name());
  r.id = body.id();
  const int p = body.parentId();
  // Body 0 is written as GLOBAL, the word that addBodiesTo turns back into parent id 0.
  if (p == 0) {
    r.parentName = "GLOBAL";
  } else {
    const VaBody* parent = p >= 0 && p < model.bodies.count() ? model.bodies[p] : body.parent();
    r.parentName = parent ? spaced(parent->name()) : VtStr("GLOBAL");
  }
  const VtCoordSystem& cs = body.coordSystem();
  r.coordSystem.translation = cs.getTranslation();
  r.coordSystem.rotationOrder = VtDArray<int>{3, 2, 1};
  VtMatrixToEuler(r.coordSystem.rotation, r.coordSystem.rotationOrder, cs.getRotation());
  addBody(r);
}

// Parents are written before their children, since addBodiesTo finds a parent only among the
// bodies the model already holds.
void VaModelDescription::addBodyTreeOf(const VaGraphicModelData& model, const VaBody& body) {
  addBodyOf(model, body);
  for (int i = 0; i < body.numChildren(); ++i)
    if (const VaBody* c = body.child(i)) addBodyTreeOf(model, *c);
}

// Starts from the children of body 0. Body 0 itself is not written, as addBodiesTo adds one where
// it is missing.
void VaModelDescription::addBodiesOf(const VaGraphicModelData& model) {
  for (const VaBody* b : model.bodies)
    if (b && b->id() != 0 && b->parentId() == 0) addBodyTreeOf(model, *b);
}

void VaMDMaterial::setFrom(const VaMaterial& m) {
  name = m.name;
  // The first attribute of a slot wins and later ones are skipped. The slot numbers 0 to 3 index
  // target below, so the order there matters.
  bool seen[6] = {false, false, false, false, false, false};
  VaForEachAttribute(m, [&](Va_MatAttr* a) {
    if (!a || a->slot < 0 || a->slot > 5 || seen[a->slot]) return;
    seen[a->slot] = true;
    if (auto* c = dynamic_cast<const Va_MatRGBAttr*>(a)) {
      const VtPoint v(c->red, c->green, c->blue);
      VtNullable<VtPoint>* target[4] = {&emission, &ambient, &diffuse, &specular};
      if (a->slot < 4) *target[a->slot] = v;
    } else if (auto* f = dynamic_cast<const Va_MatFAttr*>(a)) {
      if (a->slot == VA_SHININESS_SLOT) shininess = f->value;
      if (a->slot == VA_ALPHA_SLOT) alpha = f->value;
    }
  });
  for (const VaTexture& t : m.textures) {
    VaMDTexture x;
    x.name = t.imageFile;
    x.type = t.textureType;
    x.alphaOverrideImage = t.alphaImageFile;
    x.unit = -1;
    textures.append(x);
  }
}

void VaModelDescription::addMaterialOf(const VaMaterial& material) {
  VaMDMaterial m;
  m.setFrom(material);
  m.name = spaced(m.name);
  addMaterial(m);
}

void VaModelDescription::addMaterialsOf(const VaGraphicModelData& model) {
  VaForEach(model.materials, [this, &model](VaMaterial* m) {
    if (!m) return;
    VaMDMaterial d;
    d.setFrom(*m);
    d.name = materialNameIn(model, *m);
    addMaterial(d);
  });
}

// Effects are turned round here: vertices hold them one by one, while the set lists flex weights
// per target body with one-based vertex indices, so a weight on the vertex at i = 0 is written for
// vertex 1. Each blend effect is passed on by itself.
void VaModelDescription::addVerticesOf(const VaGraphicModelData& model, const VaBody& body,
                                       const VaMDVertexCollector& c) {
  VaMDVertices set;
  set.name = VaMDVerticesName(spaced(body.name()));
  set.coordinates.setCount(c.vertices.count());
  std::map<int, VtDArray<VaMDFlexVEffects::Weight>> flex;
  for (int i = 0; i < c.vertices.count(); ++i) {
    const VaVertex& v = c.vertices[i];
    set.coordinates[i] = v;
    for (Va_VertexEffect* e : v.effects) {
      if (!e) continue;
      if (e->type == VA_FLEX_EFFECT) {
        // This effect names no target because it means the parent, so it joins any flex2 effects
        // toward that body in one list.
        flex[body.parentId()].append({static_cast<VaVertexFlexEffect*>(e)->weight, i + 1});
      } else if (e->type == VA_FLEX2_EFFECT) {
        auto* f = static_cast<VaVertexFlex2Effect*>(e);
        flex[f->bodyId].append({f->weight, i + 1});
      } else if (e->type == VA_BLEND_EFFECT) {
        auto* b = static_cast<VaVertexBlendEffect*>(e);
        VaMDBlendVEffects blend;
        blend.sliderGroupName = b->sliderGroupName;
        blend.sliderName = b->sliderName;
        blend.vectors.append({b->offset.x, b->offset.y, b->offset.z, i + 1});
        set.effects.addBlend(blend);
      }
    }
  }
  for (const auto& [id, weights] : flex) {
    if (id < 0 || id >= model.bodies.count() || !model.bodies[id]) continue;
    VaMDFlexVEffects f;
    f.bodyName = spaced(model.bodies[id]->name());
    f.weights = weights;
    set.effects.addFlex(f);
  }
  addVertices(set);
}

namespace {

// Finds the group of a material or makes it, so repeated calls for one id give the same group.
VaMDMaterialGroup& groupFor(VaMDGeometry& g, std::map<int, VaMDMaterialGroup*>& groups, int materialId,
                            const VaGraphicModelData& model, VaModelDescription& md) {
  auto it = groups.find(materialId);
  if (it != groups.end()) return *it->second;
  VaMDMaterialGroup group;
  if (VaMaterial* m = model.materialById(materialId)) {
    group.materialName = materialNameIn(model, *m);
  } else {
    // An element without its material: a default one of that id's name
    // keeps the description readable.
    group.materialName.format("material_%d", materialId);
    // Another body may have added this default already; the check keeps it to one.
    if (!md.findMaterial(group.materialName)) {
      VaMDMaterial fallback;
      fallback.setDefaultMaterial();
      fallback.name = group.materialName;
      md.addMaterial(fallback);
    }
  }
  // group is a local, so the map must hold the pointer to the one stored in g.
  VaMDMaterialGroup* stored = g.addMaterialGroup(group);
  groups[materialId] = stored;
  return *stored;
}

}  // namespace

// With c null the geometry names no vertex set. Otherwise c must have been filled from this same
// body, as every vertex index comes from it.
void VaModelDescription::addGeometryOf(const VaGraphicModelData& model, const VaBody& body,
                                       const VaMDVertexCollector* c) {
  VaMDGeometry g;
  g.bodyName = spaced(body.name());
  if (c) g.verticesName = VaMDVerticesName(g.bodyName);
  CoordTable table;
  auto coordOf = [](const VtDArray<VaTextureCoords>& coords, int i) {
    return i < coords.count() ? coords[i] : VaTextureCoords();
  };
  // Material groups in order of first appearance over the element kinds.
  std::vector<int> order;
  auto see = [&order](int id) {
    for (int o : order)
      if (o == id) return;
    order.push_back(id);
  };
  for (VaBone* b : body.bones) see(b->materialId);
  for (VaPolygon* p : body.polygons) see(p->materialId);
  for (VaTexturedPolygon* p : body.texturedPolygons) see(p->materialId);
  for (VaTMesh* m : body.tMeshes)
    if (usesMesh(m)) see(m->materialId);
  for (VaTexturedTMesh* m : body.texturedTMeshes)
    if (usesMesh(m)) see(m->materialId);
  for (VaLine* l : body.lines) see(l->materialId);
  std::map<int, VaMDMaterialGroup*> groups;
  // All groups are made before any element is written. That fixes their order, since the map alone
  // would sort by id, and it ensures that every groups[...] below finds a pointer instead of
  // inserting a null one.
  for (int id : order) groupFor(g, groups, id, model, *this);

  // Zero-based inside, one-based in the description: the fourth collected vertex, index 3, is
  // written as 4.
  auto index = [c](const VaVertex& v) { return c ? c->indexOf(v) + 1 : 0; };
  std::vector<int> plain;
  std::vector<VaMDTVertexIndex> pairs;
  for (VaBone* b : body.bones) groups[b->materialId]->bones.append({b->first, b->second});
  for (VaPolygon* p : body.polygons) {
    plain.clear();
    for (const VaVertex& v : p->vertices) plain.push_back(index(v));
    groups[p->materialId]->polygons.addElement(plain.data(), int(plain.size()));
  }
  for (VaTexturedPolygon* p : body.texturedPolygons) {
    pairs.clear();
    for (int i = 0; i < p->vertices.count(); ++i)
      pairs.push_back({index(p->vertices[i]), table.indexOf(coordOf(p->textureCoords, i)) + 1});
    groups[p->materialId]->texturedPolygons.addElement(pairs.data(), int(pairs.size()));
  }
  for (VaTMesh* m : body.tMeshes) {
    if (!usesMesh(m)) continue;
    plain.clear();
    for (const VaVertex& v : m->vertices) plain.push_back(index(v));
    groups[m->materialId]->triangleStrips.addElement(plain.data(), int(plain.size()));
  }
  for (VaTexturedTMesh* m : body.texturedTMeshes) {
    if (!usesMesh(m)) continue;
    pairs.clear();
    for (int i = 0; i < m->vertices.count(); ++i)
      pairs.push_back({index(m->vertices[i]), table.indexOf(coordOf(m->textureCoords, i)) + 1});
    groups[m->materialId]->texturedTriangleStrips.addElement(pairs.data(), int(pairs.size()));
  }
  for (VaLine* l : body.lines) {
    plain.clear();
    for (const VaVertex& v : l->vertices) plain.push_back(index(v));
    groups[l->materialId]->lines.addElement(plain.data(), int(plain.size()));
  }
  // Moved only now, when the elements have added all their pairs.
  g.textureCoords = std::move(table.coords);
  addGeometry(g);
}

// Adds a single body; an index outside the list or an empty entry does nothing. Materials whose
// name is already there are skipped, so several bodies can be added to one description in turn.
void VaModelDescription::addBodyGeometryOf(const VaGraphicModelData& model, int bodyIndex,
                                           bool mergeVertices) {
  if (bodyIndex < 0 || bodyIndex >= model.bodies.count() || !model.bodies[bodyIndex]) return;
  const VaBody& body = *model.bodies[bodyIndex];
  addBodyOf(model, body);
  VtList<VaMaterial*> used;
  model.referencedMaterialsOfBody(bodyIndex, used);
  VaForEach(used, [this, &model](VaMaterial* m) {
    const VtStr name = materialNameIn(model, *m);
    if (findMaterial(name)) return;
    VaMDMaterial d;
    d.setFrom(*m);
    d.name = name;
    addMaterial(d);
  });
  VaMDVertexCollector c(body.id(), mergeVertices);
  collect(c, body);
  addVerticesOf(model, body, c);
  addGeometryOf(model, body, &c);
}

// Two rounds: the first brings in the vertices and notes by how much each set's indices shift, the
// second adds the elements with that shift. Where this description already has 8 vertices under
// the same name, vertex 3 of other becomes 11; a set it lacks is copied with shift 0.
void VaModelDescription::mergeGeometry(const VaModelDescription& other) {
  std::map<VtStr, int> offsets;
  for (const VaMDGeometry* og : other.geometries) {
    if (!og || og->verticesName.isNull()) continue;
    const VaMDVertices* src = other.findVertices(og->verticesName);
    if (!src) continue;
    VaMDVertices* mine = findVertices(og->verticesName);
    if (!mine) {
      addVertices(*src);
      offsets.emplace(og->verticesName, 0);
    } else {
      const int offset = mine->coordinates.count();
      offsets.emplace(og->verticesName, offset);
      for (const VtPoint& p : src->coordinates) mine->coordinates.append(p);
      // other is const, so the effects are shifted in a copy; left unshifted they would act on the
      // first vertices of mine.
      VaMDVertexEffects moved(src->effects);
      moved.offsetVertexIndices(offset);
      mine->effects.append(moved);
    }
  }
  for (const VaMDGeometry* og : other.geometries) {
    if (!og || og->verticesName.isNull()) continue;
    const int vOffset = offsets.count(og->verticesName) ? offsets[og->verticesName] : 0;
    VtArray<VaMDGeometry*> found;
    geometriesForBody(found, og->bodyName);
    VaMDGeometry* target = found.count() ? found[0] : nullptr;
    if (!target) {
      VaMDGeometry empty;
      empty.bodyName = og->bodyName;
      empty.verticesName = og->verticesName;
      target = addGeometry(empty);
    }
    // Read before the append below, or every texture index would be shifted too far.
    const int tOffset = target->textureCoords.count();
    for (const VaTextureCoords& c : og->textureCoords) target->textureCoords.append(c);
    VaForEach(og->materialGroups, [&](VaMDMaterialGroup* src) {
      if (!src) return;
      VaMDMaterialGroup* dst = target->findMaterialGroup(src->materialName);
      if (!dst) {
        VaMDMaterialGroup empty;
        empty.materialName = src->materialName;
        dst = target->addMaterialGroup(empty);
      }
      for (const VaMDBone& b : src->bones) dst->bones.append(b);
      // offsets gives where each element begins and, last, where the final one ends. Adding a quad
      // to a set with the offsets 0, 3 makes them 0, 3, 7.
      auto plain = [vOffset](const VaMDIndexSet& from, VaMDIndexSet& to) {
        for (int k = 0; k < from.count(); ++k) {
          for (unsigned long i = from.offsets[k]; i < from.offsets[k + 1]; ++i)
            to.indices.append(from.indices[int(i)] + vOffset);
          to.offsets.append(static_cast<unsigned long>(to.indices.count()));
        }
      };
      auto textured = [vOffset, tOffset](const VaMDVertexIndexSet& from, VaMDVertexIndexSet& to) {
        for (int k = 0; k < from.count(); ++k) {
          for (unsigned long i = from.offsets[k]; i < from.offsets[k + 1]; ++i) {
            VaMDTVertexIndex x = from.indices[int(i)];
            x.vertexIndex += vOffset;
            x.textureIndex += tOffset;
            to.indices.append(x);
          }
          to.offsets.append(static_cast<unsigned long>(to.indices.count()));
        }
      };
      plain(src->polygons, dst->polygons);
      plain(src->triangleStrips, dst->triangleStrips);
      plain(src->lines, dst->lines);
      textured(src->texturedPolygons, dst->texturedPolygons);
      textured(src->texturedTriangleStrips, dst->texturedTriangleStrips);
    });
  }
}
