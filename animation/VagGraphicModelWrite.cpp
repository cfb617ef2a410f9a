// Writing a drawable graphic model back: as a version-2 model description
// (what a save writes), as version-1 model data, or as model bodies.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagLight.h"
#include "animation/VagMaterial.h"
#include "animation/VagSliderGroup.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "model/VaPolygon.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/math/VtEuler.h"

// A null name comes back null, so callers can still tell it from an empty one. Bytes are replaced
// one for one: "left arm" becomes "left_arm", while punctuation such as "-" or "." stays. Two
// different names can therefore end up equal, which savedMaterialName resolves for materials.
VtStr VagMDName(const VtStr& name) {
  if (name.isNull()) return name;
  std::string s(name.chars());
  // Blanks, and whatever else a description name may not hold (version-1
  // names can carry any byte), become "_", so that the saved file reads.
  for (char& c : s) {
    // The ctype functions are undefined for negative values, which a plain char holds for bytes
    // above 127 where char is signed, hence the cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || (!std::isalnum(u) && !std::ispunct(u))) c = '_';
  }
  return VtStr(s.c_str());
}

namespace {

// The name a material is saved under: its description name, and one of its
// own: names that become one there (a version-1 model's names can differ
// only in bytes that become "_") take the material's id after them, so that
// the saved description reads.
VtStr savedMaterialName(const VtDArray<VagMaterial*>& materials, const VagMaterial* material) {
  // Names are handed out afresh from the start of the list on each call, up to the material asked
  // for. The result depends only on the list, so the material entry and the geometry groups that
  // refer to it get the same name. With "a b" (id 3) before "a_b" (id 7), the first is saved as
  // "a_b" and the second as "a_b_7".
  std::set<std::string> taken;
  for (const VagMaterial* m : materials) {
    if (!m) continue;
    VtStr name = VagMDName(m->name);
    // insert reports false when the name is taken. The id is then appended again on each round
    // until the name is free, and a null name counts as an empty one.
    while (!taken.insert(name.isNull() ? std::string() : std::string(name.chars())).second) {
      VtStr longer;
      longer.format("%s_%d", name.isNull() ? "" : name.chars(), m->id);
      name = longer;
    }
    if (m == material) return name;
  }
  // A material that is not in the list gets its plain description name, with no check against the
  // others.
  return VagMDName(material ? material->name : VtStr());
}

}  // namespace

// ---- Saving ----

bool VagGraphicModel::save(const VtStr& path) const {
  // Tested first, so that a path that cannot be written is turned down before the document is
  // opened for output.
  if (!VtCheckWritable(path)) return false;
  return VtSaveDocument(path, std::ios_base::out, "Unable to save file \"%s\".",
                        "Unable to save file \"%s\".", [this](std::ostream& out) { return write(out); });
}

// The whole description is built in memory before any of it goes to the stream. Passing false asks
// for materials, slider groups and geometry as well as bodies.
bool VagGraphicModel::write(std::ostream& out) const {
  VaModelDescription d;
  toModelDescription(d, false);
  return d.write(out);
}

// ---- Into a model description ----

void VagGraphicModel::toModelDescription(VaModelDescription& d, bool bodiesOnly) const {
  // Lengths are copied below without conversion, so the scales stay at 1 and the units only label
  // the figures.
  d.combineVertexNormals = combineVertexNormalsFlag;
  d.lengthUnits = VtStr("INCHES");
  d.lengthScale = 1.0f;
  d.angleUnits = VtStr("RADIANS");
  d.angleScale = 1.0f;
  if (!bodiesOnly) {
    for (const VagMaterial* m : materials) {
      if (!m) continue;
      VaMDMaterial md;
      m->toMDMaterial(md);
      md.name = savedMaterialName(materials, m);
      d.addMaterial(md);
    }
    for (const VagSliderGroup* g : sliderGroups) {
      if (!g) continue;
      VaMDSliderGroup mg;
      g->toMDSliderGroup(mg);
      d.addSliderGroup(mg);
    }
  }
  // Body 0 is the root and gets no entry of its own: its children are written as top-level bodies
  // under "GLOBAL". Without a body 0 no bodies are written.
  if (VagBody* root = body(0))
    for (VagBody* c : root->children)
      if (c) toModelDescriptionBody(d, *c, bodiesOnly);
}

namespace {

// Texture-coordinate numbers, each distinct (s, t) pair once in order of
// first appearance.
class TexCoordNumbers {
 public:
  // The table is held by reference and filled as numbers are given out, so it has to outlive this
  // object and must not be appended to elsewhere meanwhile.
  explicit TexCoordNumbers(VtDArray<VaTextureCoords>& table) : table_(table) {}
  int number(const VaTextureCoords& c) {
    uint32_t s, t;
    // The key is the bit pattern, not the float value. This gives the map a strict order even for
    // NaN, and it keeps 0.0 and -0.0 as two entries.
    std::memcpy(&s, &c.s, 4);
    std::memcpy(&t, &c.t, 4);
    // The count is taken before the append, so a new pair gets the index it is about to fill, and
    // a known pair keeps its old one. The pairs (0,0), (1,0), (0,0) give 0, 1, 0.
    const auto found = numbers_.emplace(std::make_pair(s, t), table_.count());
    if (found.second) table_.append(VaTextureCoords(c.s, c.t));
    return found.first->second;
  }

 private:
  VtDArray<VaTextureCoords>& table_;
  std::map<std::pair<uint32_t, uint32_t>, int> numbers_;
};

}  // namespace

// Writes b and then everything below it, so a parent's entry precedes those of its children, which
// name it as their parent.
void VagGraphicModel::toModelDescriptionBody(VaModelDescription& d, VagBody& b, bool bodiesOnly) const {
  VaMDBody entry;
  entry.name = VagMDName(b.bodyName);
  entry.id = b.id();
  // The translation sits in the fourth row of the matrix.
  entry.coordSystem.translation = VtPoint(b.restLocal.m[3][0], b.restLocal.m[3][1], b.restLocal.m[3][2]);
  // One order list serves both the split into angles and the saved entry. They must agree, or the
  // angles would rebuild a different rotation.
  entry.coordSystem.rotationOrder = VtDArray<int>{3, 2, 1};
  VtPoint angles;
  VtMatrixToEuler(angles, entry.coordSystem.rotationOrder, b.restLocal.getRotation());
  entry.coordSystem.rotation = angles;
  // The linked parent is preferred, with a look-up by id when there is no link. Parent id 0, or a
  // parent that cannot be found, is written as "GLOBAL".
  const VagBody* parent = b.parentBody ? b.parentBody : body(b.parentId());
  entry.parentName = b.parentId() != 0 && parent ? VagMDName(parent->bodyName) : VtStr("GLOBAL");
  d.addBody(entry);

  if (!bodiesOnly) {
    // Effects are saved apart from the positions, as weights and offsets, so the vertices are
    // reset before their coordinates are copied.
    b.resetAllEffectVertices();
    // Zero-based place of each vertex in the body's list. Numbers in the description start at 1,
    // hence the + 1 wherever one is written.
    std::map<const VagVertex*, int> number;
    VaMDVertices set;
    set.name =
        VagMDName(VtStr((std::string(b.bodyName.isNull() ? "" : b.bodyName.chars()) + "_vertices").c_str()));
    for (int i = 0; i < b.vertices.count(); ++i) {
      number[b.vertices[i]] = i;
      set.coordinates.append(*b.vertices[i]);
    }
    // Flex groups, one per followed body in first-seen order.
    std::vector<const VagBody*> targets;
    // A flex effect follows the body's parent, and a flex2 effect follows the body whose id it
    // holds. Null means that the effect is of another kind or that its body does not exist, and it
    // then starts no group.
    auto targetOf = [&](const Vag_VertexEffect* e) -> const VagBody* {
      if (e->type == VA_FLEX_EFFECT) return b.parentBody;
      if (e->type == VA_FLEX2_EFFECT) return body(static_cast<const VagVertexFlex2Effect*>(e)->bodyId);
      return nullptr;
    };
    for (const VagVertex* v : b.vertices)
      for (const Vag_VertexEffect* e : v->effects)
        if (const VagBody* t = targetOf(e))
          if (std::find(targets.begin(), targets.end(), t) == targets.end()) targets.push_back(t);
    // Both effect kinds can land in one group: a flex2 effect that names the parent joins the
    // plain flex effects, because the target is the same body. The vertices are walked in order,
    // so the weights come out by rising vertex number.
    for (const VagBody* t : targets) {
      VaMDFlexVEffects group;
      group.bodyName = VagMDName(t->bodyName);
      for (int i = 0; i < b.vertices.count(); ++i)
        for (const Vag_VertexEffect* e : b.vertices[i]->effects) {
          float w;
          if (e->type == VA_FLEX_EFFECT && t == b.parentBody)
            w = static_cast<const VagVertexFlexEffect*>(e)->weight;
          else if (e->type == VA_FLEX2_EFFECT &&
                   static_cast<const VagVertexFlex2Effect*>(e)->bodyId == t->id())
            w = static_cast<const VagVertexFlex2Effect*>(e)->weight;
          else
            continue;
          group.weights.append(VaMDFlexVEffects::Weight{w, i + 1});
        }
      if (!group.weights.isEmpty()) set.effects.addFlex(group);
    }
    // Blend groups, by slider group and slider of the model.
    std::map<std::pair<const VagSliderGroup*, int>, VtDArray<VaMDBlendVEffects::Vector>> blends;
    for (int i = 0; i < b.vertices.count(); ++i)
      for (const Vag_VertexEffect* e : b.vertices[i]->effects) {
        if (e->type != VA_BLEND_EFFECT) continue;
        const auto* blend = static_cast<const VagVertexBlendEffect*>(e);
        // An effect whose slider cannot be resolved has no name to be saved under and is left out.
        if (!blend->slider()) continue;
        blends[{blend->group, blend->sliderIndex}].append(
            VaMDBlendVEffects::Vector{blend->offset.x, blend->offset.y, blend->offset.z, i + 1});
      }
    // Groups are written in the model's order rather than the map's. The map sorts by pointer,
    // which would let the order in the file change from run to run. A blend whose slider group is
    // not in the model is dropped here.
    for (const VagSliderGroup* g : sliderGroups) {
      if (!g) continue;
      for (int k = 0; k < g->sliders().count(); ++k) {
        const auto found = blends.find({g, k});
        if (found == blends.end() || found->second.isEmpty()) continue;
        VaMDBlendVEffects group;
        group.sliderGroupName = g->name;
        group.sliderName = g->sliders()[k].name;
        group.vectors = found->second;
        set.effects.addBlend(group);
      }
    }
    // A body without vertices gets no vertex set, and its geometry then names none.
    const bool withSet = !set.coordinates.isEmpty();
    if (withSet) d.addVertices(set);

    VaMDGeometry geometry;
    geometry.bodyName = VagMDName(b.bodyName);
    if (withSet) geometry.verticesName = set.name;
    // Shared by all material groups of the body, since they index the one coordinate table of the
    // geometry.
    TexCoordNumbers texNumbers(geometry.textureCoords);
    VtDArray<VagMaterial*> used;
    b.collectMaterials(used);
    for (VagMaterial* m : used) {
      VaMDMaterialGroup group;
      // Goes through the same naming as the material entries, so the reference matches even where
      // an id was appended.
      group.materialName = savedMaterialName(materials, m);
      for (const VagBone& bone : b.bones)
        if (bone.material == m) group.bones.append(VaMDBone{bone.start, bone.end});
      // Lines of further widths go into groups of their own.
      std::vector<std::pair<int, VaMDMaterialGroup>> lineGroups;
      // Both limits are needed: elementCount can be lower than the array's length, and entries can
      // be null.
      for (int i = 0; i < b.elementCount && i < b.elements.count(); ++i) {
        const Vag_BodyElement* e = b.elements[i];
        if (!e || e->material != m) continue;
        std::vector<int> plain;
        std::vector<VaMDTVertexIndex> textured;
        // Only used in the cases below whose kinds are vertex lists; for other kinds the pointer
        // is left alone.
        const auto* list = static_cast<const Vag_VertexListElement*>(e);
        switch (e->kind) {
          case VAG_POLYGON:
          case VAG_TMESH:
          case VAG_LINE:
            // Each vertex has to be in the body's own list, because the map yields 0 for an
            // unknown one.
            for (const VagVertex* v : list->vertices) plain.push_back(number[v] + 1);
            break;
          case VAG_TEXTURED_POLYGON:
          case VAG_TEXTURED_TMESH:
            for (int k = 0; k < list->count(); ++k)
              textured.push_back(VaMDTVertexIndex{number[list->vertices[k]] + 1,
                                                  texNumbers.number(*VagElementTexCoords(*e, k)) + 1});
            break;
          default:
            break;
        }
        if (e->kind == VAG_POLYGON) group.polygons.addElement(plain.data(), int(plain.size()));
        if (e->kind == VAG_TMESH) group.triangleStrips.addElement(plain.data(), int(plain.size()));
        if (e->kind == VAG_TEXTURED_POLYGON)
          group.texturedPolygons.addElement(textured.data(), int(textured.size()));
        if (e->kind == VAG_TEXTURED_TMESH)
          group.texturedTriangleStrips.addElement(textured.data(), int(textured.size()));
        if (e->kind == VAG_LINE) {
          const int width = static_cast<const VagLine*>(e)->width;
          // True only for the first line of this material, which fixes the group's width. With
          // widths 1, 2, 1, 3, the main group takes both lines of width 1, and widths 2 and 3 get
          // a group each.
          if (group.lines.count() == 0 && lineGroups.empty()) group.lineWidth = width;
          if (width == group.lineWidth) {
            group.lines.addElement(plain.data(), int(plain.size()));
          } else {
            auto g = std::find_if(
                lineGroups.begin(), lineGroups.end(),
                [width](const std::pair<int, VaMDMaterialGroup>& x) { return x.first == width; });
            if (g == lineGroups.end()) {
              VaMDMaterialGroup extra;
              extra.materialName = group.materialName;
              extra.lineWidth = width;
              lineGroups.emplace_back(width, extra);
              // Growing the vector can move its storage, so the iterator is taken again after the
              // insertion.
              g = lineGroups.end() - 1;
            }
            g->second.lines.addElement(plain.data(), int(plain.size()));
          }
        }
      }
      // The main group may be empty when the material has no elements here that can be written.
      // The extra groups are created together with their first line, so they need no such test.
      if (group.hasElements() || !group.bones.isEmpty()) geometry.addMaterialGroup(group);
      for (const auto& extra : lineGroups) geometry.addMaterialGroup(extra.second);
    }
    if (geometry.materialGroups.count() > 0) d.addGeometry(geometry);
  }
  // The bodies-only choice is passed down, so it holds for the whole tree.
  for (VagBody* c : b.children)
    if (c) toModelDescriptionBody(d, *c, bodiesOnly);
}

// ---- Into version-1 model data ----

void VagGraphicModel::toModelData(VaGraphicModelData& out) const {
  out.combineVertexNormals = combineVertexNormalsFlag;
  out.addReferenceSystemZero();
  for (const VagMaterial* m : materials) {
    if (!m) continue;
    VaMaterial mm;
    m->toModelMaterial(mm);
    out.addMaterial(mm);
  }
  for (const VagLight* l : lights)
    if (l) out.addLight(*l);
  for (const VagLightingModel* lm : lightingModels)
    if (lm) out.addLightingModel(*lm);
  if (VagBody* root = body(0)) toModelDataBodies(out, *root);
}

// Writes the children of b and not b itself, unlike toModelDescriptionBody, so calling it with the
// root leaves the root out.
void VagGraphicModel::toModelDataBodies(VaGraphicModelData& out, VagBody& b) const {
  for (VagBody* c : b.children) {
    if (!c) continue;
    VaBody entry;
    c->toModelBody(entry);
    out.addBody(entry);
    c->resetAllEffectVertices();
    // One list for all elements of the body, begun anew for each body and handed to every vertex
    // conversion.
    VtDArray<VagSliderGroup*> seen;
    auto convert = [&](const VtArray<VagVertex*>& from, VtDArray<VaVertex>& to) {
      VagVertex::toModelVertices(from, to, -2, -2, -1, -1, nullptr, seen);
    };
    const int id = c->id();
    for (int i = 0; i < c->elementCount && i < c->elements.count(); ++i) {
      const Vag_BodyElement* e = c->elements[i];
      if (!e) continue;
      // Id 0 stands for no material, here and for the bones below.
      const int materialId = e->material ? e->material->id : 0;
      VtDArray<VaVertex> v;
      switch (e->kind) {
        case VAG_POLYGON: {
          const auto& p = static_cast<const VagPolygon&>(*e);
          VaPolygon record;
          convert(p.vertices, v);
          record.bodyId = id;
          record.materialId = materialId;
          record.swapFlag = p.facesViewer;
          record.setVertices(v);
          out.addPolygon(id, record);
          break;
        }
        case VAG_TEXTURED_POLYGON: {
          const auto& p = static_cast<const VagTexturedPolygon&>(*e);
          VaTexturedPolygon record;
          convert(p.vertices, v);
          record.bodyId = id;
          record.materialId = materialId;
          record.swapFlag = p.facesViewer;
          record.setVertices(v);
          VtDArray<VaTextureCoords> coords;
          // One pair per vertex in vertex order, so that pair k belongs to vertex k.
          for (int k = 0; k < p.count(); ++k) coords.append(*VagElementTexCoords(p, k));
          record.setTextureCoords(coords);
          out.addTexturedPolygon(id, record);
          break;
        }
        case VAG_TMESH:
        case VAG_TEXTURED_TMESH: {
          // Plain and textured strips are read through the same type; the kind only decides which
          // record is filled and whether coordinates go with it.
          const auto& m = static_cast<const VagTMesh&>(*e);
          convert(m.vertices, v);
          if (e->kind == VAG_TMESH) {
            VaTMesh record;
            record.bodyId = id;
            record.materialId = materialId;
            record.vertices = v;
            record.swapFlags = m.swapFlags;
            out.addTMesh(id, record);
          } else {
            VaTexturedTMesh record;
            record.bodyId = id;
            record.materialId = materialId;
            record.vertices = v;
            record.swapFlags = m.swapFlags;
            VtDArray<VaTextureCoords> coords;
            for (int k = 0; k < m.count(); ++k) coords.append(*VagElementTexCoords(m, k));
            record.setTextureCoords(coords);
            out.addTexturedTMesh(id, record);
          }
          break;
        }
        case VAG_LINE: {
          // The version-1 line has no width.
          const auto& l = static_cast<const VagLine&>(*e);
          VaLine record;
          convert(l.vertices, v);
          record.bodyId = id;
          record.materialId = materialId;
          record.setVertices(v);
          out.addLine(id, record);
          break;
        }
        default:
          break;
      }
    }
    for (const VagBone& bone : c->bones)
      out.addBone(VaBone(id, bone.material ? bone.material->id : 0, bone.start, bone.end));
    toModelDataBodies(out, *c);
  }
}

void VagGraphicModel::toBodyObjs(VaBodyObjTable& table) const {
  VaBodyObjTable made;
  // The table is sized in advance and filled with null, so a gap in the model's list stays a gap
  // and entry i still stands for body i.
  made.bodies.setCount(bodies.count(), nullptr);
  for (int i = 0; i < bodies.count(); ++i) {
    if (!bodies[i]) continue;
    auto* obj = new VaBodyObj;
    bodies[i]->toModelBody(*obj);
    made.bodies[i] = obj;
  }
  table.assign(made);
}
