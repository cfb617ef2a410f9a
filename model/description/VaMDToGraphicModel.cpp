// A model description into graphic model data: bodies by id, materials
// with ids, and per body its elements with their own vertices and effects.
#include <map>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

// Only values the description gives become attributes; a null colour, shininess or alpha leaves
// its slot without one.
VaMaterial::VaMaterial(const VaMDMaterial& md) {
  // No default attributes: they would come first and win every look-up.
  name = md.name;
  auto rgb = [this](const VtNullable<VtPoint>& c, int slot) {
    if (c.isNull()) return;
    const VtPoint& v = c.value();
    switch (slot) {
      case VA_EMISSION_SLOT:
        setAttribute(VaMatEmissionAttr(v.x, v.y, v.z));
        break;
      case VA_AMBIENT_SLOT:
        setAttribute(VaMatAmbientAttr(v.x, v.y, v.z));
        break;
      case VA_DIFFUSE_SLOT:
        setAttribute(VaMatDiffuseAttr(v.x, v.y, v.z));
        break;
      default:
        setAttribute(VaMatSpecularAttr(v.x, v.y, v.z));
        break;
    }
  };
  rgb(md.emission, VA_EMISSION_SLOT);
  rgb(md.ambient, VA_AMBIENT_SLOT);
  rgb(md.diffuse, VA_DIFFUSE_SLOT);
  rgb(md.specular, VA_SPECULAR_SLOT);
  if (!md.shininess.isNull()) setAttribute(VaMatShininessAttr(md.shininess.value()));
  if (!md.alpha.isNull()) {
    setAttribute(VaMatAlphaAttr(md.alpha.value()));
    // An alpha of exactly 1 leaves the flag as it is; 0.99 sets it.
    if (md.alpha.value() < 1.0f) transparent = true;
  }
  for (const VaMDTexture& t : md.textures) {
    VaTexture texture;
    texture.imageKind = 0;
    texture.textureType = t.type;
    texture.unit = -1;
    texture.imageFile = t.name;
    texture.alphaImageFile = t.alphaOverrideImage;
    textures.append(texture);
  }
}

// Bodies and materials have to be in the model before the geometries, which look both up by name.
void VaModelDescription::toGraphicModel(VaGraphicModelData& model) const {
  convertBodiesAndMaterials(model);
  convertToGraphicModel(model, true);
}

void VaModelDescription::convertBodiesAndMaterials(VaGraphicModelData& model) const {
  model.combineVertexNormals = combineVertexNormals;
  model.setSliderGroups(sliderGroups);
  // The units travel with the model, so that a METERS model saved again
  // stays METERS.
  model.lengthUnit = lengthUnits;
  model.lengthScale = lengthScale;
  model.angleUnit = angleUnits;
  model.angleScale = angleScale;
  addMaterialsTo(model, true, false);
  addBodiesTo(model);
}

// Adds a material for each one described. skipExisting goes by name, so when the model already
// holds one of that name it stays and the description's values are not used.
void VaModelDescription::addMaterialsTo(VaGraphicModelData& model, bool includeBoneMaterial,
                                        bool skipExisting) const {
  for (const VaMDMaterial* md : materials) {
    if (!md) continue;
    if (!includeBoneMaterial && md->name == "bone_material") continue;
    if (skipExisting && model.materialByName(md->name.chars())) continue;
    VaMaterial m(*md);
    // Asked afresh each time, since the material just added has taken the last free id.
    m.id = model.firstFreeMaterialId();
    model.addMaterial(m);
  }
}

// Bodies must stand after their parents in the list, for a parent is looked up by name among those
// the model already holds. On false the bodies added up to then remain.
bool VaModelDescription::addBodiesTo(VaGraphicModelData& model) const {
  if (model.bodies.count() == 0 || !model.bodies[0]) model.addReferenceSystemZero();
  std::map<int, int> depth{{0, 0}};
  // A body without an id takes the one after the body before it: none, 5, none gives 1, 5, 6. The
  // wide type lets any int id be counted up without overflow before the range test.
  long long counter = 1;
  for (const VaMDBody* r : bodies) {
    if (!r) continue;
    if (!r->id.isNull()) counter = r->id.value();
    VtStr message;
    if (counter < 1 || counter > VaMaxBodyId) {
      message.format("Body \"%s\" has the id %lld, outside the range 1 to %d.", r->name.chars(), counter,
                     VaMaxBodyId);
      VtReportErrorStr(message);
      return false;
    }
    // Narrowed only after the range test above, so the value is kept and can serve as an index.
    const int id = int(counter);
    if (id < model.bodies.count() && model.bodies[id]) {
      message.format("Body \"%s\" has the id %d, which another body already has.", r->name.chars(), id);
      VtReportErrorStr(message);
      return false;
    }
    int parentId = -1;
    if (r->parentName == "GLOBAL") {
      parentId = 0;
    } else {
      // The first body of that name in id order is taken.
      for (VaBody* b : model.bodies) {
        if (b && b->name() == r->parentName) {
          parentId = b->id();
          break;
        }
      }
    }
    if (parentId < 0) {
      message.format("Body \"%s\" specifies a parent body, \"%s\", that does not exist.", r->name.chars(),
                     r->parentName.chars());
      VtReportErrorStr(message);
      return false;
    }
    const auto pd = depth.find(parentId);
    // The parent's level plus one. Only body 0 and the bodies added by this call have a level
    // here; another parent counts as level 0.
    const int d = (pd == depth.end() ? 0 : pd->second) + 1;
    if (d > VaMaxBodyDepth) {
      message.format("Body \"%s\" lies more than %d levels below the reference body.", r->name.chars(),
                     VaMaxBodyDepth);
      VtReportErrorStr(message);
      return false;
    }
    VaBody body;
    body.setId(id);
    body.setParentId(parentId);
    body.setName(r->name);
    body.setCoordSystem(r->coordSystem.toCoordSystem());
    if (!model.addBody(body)) return false;
    depth[id] = d;
    ++counter;
  }
  return true;
}

namespace {

// One geometry's conversion, with its per-vertex effect lists.
class GeometryConverter {
 public:
  GeometryConverter(const VaModelDescription& md, VaGraphicModelData& model, const VaMDGeometry& g,
                    bool withBones)
      : md_(md), model_(model), g_(g), withBones_(withBones) {}
  // effects_ owns its effects and the vertices only get clones, so the originals are freed here
  // after success and failure alike.
  ~GeometryConverter() {
    for (auto& list : effects_)
      for (Va_VertexEffect* e : list) delete e;
  }

  // The body and vertex set are found first, then the effects are sorted by vertex, then the
  // groups are converted; build and vertex rely on set_ and effects_ being filled by that point.
  // On false, elements already added stay in the model.
  bool run() {
    body_ = model_.bodyByName(g_.bodyName.chars());
    VtStr message;
    if (!body_ || g_.bodyName.isNull()) {
      message.format("GEOMETRY section specifies a body, \"%s\", that does not exist.", g_.bodyName.chars());
      VtReportErrorStr(message);
      return false;
    }
    for (const VaMDVertices* v : md_.vertices) {
      if (!v) continue;
      // A geometry that names no set takes the first unnamed one.
      if (g_.verticesName.isNull() ? v->name.isNull() : v->name == g_.verticesName) {
        set_ = v;
        break;
      }
    }
    if (!set_) {
      bool elements = false;
      // A missing set is accepted as long as no group has elements.
      VaForEach(g_.materialGroups, [&](VaMDMaterialGroup* grp) { elements |= grp && grp->hasElements(); });
      if (elements) {
        message.format("GEOMETRY section for body \"%s\" has elements but no vertex set.",
                       g_.bodyName.chars());
        VtReportErrorStr(message);
        return false;
      }
    } else {
      // One list per vertex, sized before fillEffects, which indexes it directly.
      effects_.resize(size_t(set_->coordinates.count()));
      if (!fillEffects()) return false;
    }
    bool ok = true;
    VaForEach(g_.materialGroups, [&](VaMDMaterialGroup* grp) {
      // The lambda cannot end the walk, so ok keeps the groups after a failure from being
      // converted.
      if (ok && grp) ok = convertGroup(*grp);
    });
    return ok;
  }

 private:
  int vertexCount() const { return set_ ? set_->coordinates.count() : 0; }

  // Indices count from 1. Without a set vertexCount is 0, so every index is refused before
  // coordinates are read.
  bool checkVertex(int index) {
    if (index >= 1 && index <= vertexCount()) return true;
    VtStr message;
    message.format("Vertex index %d in the GEOMETRY section for body \"%s\" is outside its %d vertices.",
                   index, g_.bodyName.chars(), vertexCount());
    VtReportErrorStr(message);
    return false;
  }

  bool checkTexture(int index) {
    if (index >= 1 && index <= g_.textureCoords.count()) return true;
    VtStr message;
    message.format(
        "Texture coordinate index %d in the GEOMETRY section for body \"%s\" is outside its %d texture "
        "coordinates.",
        index, g_.bodyName.chars(), g_.textureCoords.count());
    VtReportErrorStr(message);
    return false;
  }

  // Turns the set's lists per target body into lists per vertex, the reverse of addVerticesOf. An
  // index is checked before it is used: vertex 1 goes to effects_[0], and 0 is an error.
  bool fillEffects() {
    bool ok = true;
    const int parentId = body_->parentId();
    VaForEach(set_->effects.flex, [&](VaMDFlexVEffects* f) {
      if (!ok || !f) return;
      VaBody* target = model_.bodyByName(f->bodyName.chars());
      if (!target) {
        VtStr message;
        message.format("A flexible vertex effect on body \"%s\" flexes to a non-existing body \"%s\".",
                       g_.bodyName.chars(), f->bodyName.chars());
        VtReportErrorStr(message);
        ok = false;
        return;
      }
      for (const VaMDFlexVEffects::Weight& w : f->weights) {
        if (!(ok = checkVertex(w.vertexIndex))) return;
        auto& list = effects_[size_t(w.vertexIndex - 1)];
        // Flexing to the parent has its own effect type, which is given no body id; all other
        // targets need theirs.
        if (target->id() == parentId)
          list.push_back(new VaVertexFlexEffect(w.weight));
        else
          list.push_back(new VaVertexFlex2Effect(w.weight, target->id()));
      }
    });
    VaForEach(set_->effects.blend, [&](VaMDBlendVEffects* b) {
      if (!ok || !b) return;
      for (const VaMDBlendVEffects::Vector& v : b->vectors) {
        if (!(ok = checkVertex(v.vertexIndex))) return;
        auto* e = new VaVertexBlendEffect;
        e->offset = VtPoint(v.x, v.y, v.z);
        e->sliderGroupName = b->sliderGroupName;
        e->sliderName = b->sliderName;
        effects_[size_t(v.vertexIndex - 1)].push_back(e);
      }
    });
    return ok;
  }

  // Each corner gets clones, because one vertex of the set can serve several elements while the
  // originals stay with effects_. index must have passed checkVertex.
  void vertex(VaVertex& out, int index) const {
    out.setPosition(set_->coordinates[index - 1]);
    for (Va_VertexEffect* e : effects_[size_t(index - 1)]) out.addEffect(e->clone());
  }

  // The vertices of element k of a plain set; false (with an error) for an
  // index out of range.
  bool build(const VaMDIndexSet& s, int k, VtDArray<VaVertex>& out) {
    const unsigned long from = s.offsets[k], to = s.offsets[k + 1];
    // Checked before the subtraction, which is unsigned: from 5 to 3 would wrap round to a huge
    // count.
    if (to < from || to > static_cast<unsigned long>(s.indices.count())) return badOffsets();
    // out is reused for element after element; emptying it first keeps the effects of the last one
    // from piling up on its vertices.
    out.clear();
    out.setCount(int(to - from));
    for (unsigned long i = from; i < to; ++i) {
      if (!checkVertex(s.indices[int(i)])) return false;
      vertex(out[int(i - from)], s.indices[int(i)]);
    }
    return true;
  }

  // Fills out and coords in step, so that corner i of the element has its texture coordinates at
  // coords[i].
  bool build(const VaMDVertexIndexSet& s, int k, VtDArray<VaVertex>& out, VtDArray<VaTextureCoords>& coords) {
    const unsigned long from = s.offsets[k], to = s.offsets[k + 1];
    if (to < from || to > static_cast<unsigned long>(s.indices.count())) return badOffsets();
    out.clear();
    out.setCount(int(to - from));
    coords.setCount(int(to - from));
    for (unsigned long i = from; i < to; ++i) {
      const VaMDTVertexIndex& x = s.indices[int(i)];
      if (!checkVertex(x.vertexIndex) || !checkTexture(x.textureIndex)) return false;
      vertex(out[int(i - from)], x.vertexIndex);
      coords[int(i - from)] = g_.textureCoords[x.textureIndex - 1];
    }
    return true;
  }

  bool badOffsets() {
    VtStr message;
    message.format("The element lists of the GEOMETRY section for body \"%s\" are inconsistent.",
                   g_.bodyName.chars());
    VtReportErrorStr(message);
    return false;
  }

  // Textured polygons pass their coordinates along so that both arrays shrink together; polygons
  // and lines without texture pass null.
  static void dropRepeats(VtDArray<VaVertex>& v, VtDArray<VaTextureCoords>* coords) {
    if (VaRemoveDuplicateVertices(v, coords))
      VtReportWarning("Duplicate vertex coordinates in polygon removed.");
  }

  // Converts one material's elements kind by kind, with v and coords as shared buffers that build
  // refills each time.
  bool convertGroup(const VaMDMaterialGroup& grp) {
    VaMaterial* material = model_.materialByName(grp.materialName.chars());
    if (!material || grp.materialName.isNull()) {
      VtStr message;
      message.format("MATERIAL_GROUP specifies a material, \"%s\", that does not exist.",
                     grp.materialName.chars());
      VtReportErrorStr(message);
      return false;
    }
    const int bodyId = body_->id(), materialId = material->id;
    if (withBones_)
      for (const VaMDBone& b : grp.bones) model_.addBone(VaBone(bodyId, materialId, b.first, b.second));
    VtDArray<VaVertex> v;
    VtDArray<VaTextureCoords> coords;
    for (int k = 0; k < grp.polygons.count(); ++k) {
      if (!build(grp.polygons, k, v)) return false;
      dropRepeats(v, nullptr);
      // Counted after the repeats are gone: a triangle that loses one corner has two left and is
      // dropped, which is a warning and not a failure.
      if (v.count() < 3) {
        VtReportWarning("Degenerate polygon removed");
        continue;
      }
      VaPolygon p;
      p.setVertices(v);
      p.materialId = materialId;
      p.setBodyId(bodyId);
      model_.addPolygon(bodyId, p);
    }
    for (int k = 0; k < grp.texturedPolygons.count(); ++k) {
      if (!build(grp.texturedPolygons, k, v, coords)) return false;
      dropRepeats(v, &coords);
      if (v.count() < 3) {
        VtReportWarning("Degenerate polygon removed.");
        continue;
      }
      VaTexturedPolygon p;
      p.setBodyId(bodyId);
      p.materialId = materialId;
      p.setVertices(v);
      p.setTextureCoords(coords);
      model_.addTexturedPolygon(bodyId, p);
    }
    for (int k = 0; k < grp.triangleStrips.count(); ++k) {
      if (!build(grp.triangleStrips, k, v)) return false;
      VaTMesh m;
      // Strips skip dropRepeats, because taking a vertex out would change which vertices form the
      // triangles after it.
      m.vertices = std::move(v);
      // Counted on m.vertices, since v has been moved from. Zero flags mean the plain alternating
      // strip.
      m.swapFlags.setCount(m.vertices.count(), 0);
      m.materialId = materialId;
      m.setBodyId(bodyId);
      model_.addTMesh(bodyId, m);
    }
    for (int k = 0; k < grp.texturedTriangleStrips.count(); ++k) {
      if (!build(grp.texturedTriangleStrips, k, v, coords)) return false;
      VaTexturedTMesh m;
      m.vertices = std::move(v);
      m.swapFlags.setCount(m.vertices.count(), 0);
      m.materialId = materialId;
      m.setBodyId(bodyId);
      m.setTextureCoords(coords);
      model_.addTexturedTMesh(bodyId, m);
    }
    for (int k = 0; k < grp.lines.count(); ++k) {
      if (!build(grp.lines, k, v)) return false;
      dropRepeats(v, nullptr);
      // Two vertices are enough here, where a polygon needs three.
      if (v.count() < 2) {
        VtReportWarning("Degenerate line removed.");
        continue;
      }
      VaLine l;
      l.setVertices(v);
      l.materialId = materialId;
      l.setBodyId(bodyId);
      model_.addLine(bodyId, l);
    }
    return true;
  }

  const VaModelDescription& md_;
  VaGraphicModelData& model_;
  const VaMDGeometry& g_;
  bool withBones_;
  VaBody* body_ = nullptr;
  const VaMDVertices* set_ = nullptr;
  // Entry i holds the effects of vertex i + 1.
  std::vector<std::vector<Va_VertexEffect*>> effects_;
};

}  // namespace

// Stops at the first geometry that fails; those converted before it remain in the model. withBones
// false leaves the bones out and converts everything else.
bool VaModelDescription::convertToGraphicModel(VaGraphicModelData& model, bool withBones) const {
  for (const VaMDGeometry* g : geometries) {
    if (!g) continue;
    GeometryConverter converter(*this, model, *g, withBones);
    if (!converter.run()) return false;
  }
  return true;
}
