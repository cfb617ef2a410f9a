// The graphic model's surfaces as OBJ faces and its materials as MTL records.
#include <string>

#include "model/description/VaWFObjectFile.h"

// Writes bodies, meshes and materials of a graphic model as OBJ vertices, faces and groups with
// matching library records. VaWFObjectFile::fromGraphicModel runs the steps in a fixed order:
// material groups, bodies with their subtrees, final group names, library. Two index maps shared
// by all bodies let equal positions and equal texture coordinates be written once. Their keys are
// unscaled coordinates, so one map serves one file and one scale. Indices start at 1, because the
// count is taken after the vertex is added.
int VaWFCoordIndexMap::vertexIndex(VaWFObjectFile& file, const VaVertex& vertex, float scale) {
  Key key{vertex.x, vertex.y, vertex.z};
  auto it = map_.find(key);
  if (it != map_.end()) return it->second;
  file.object.addVertex(VaWFVertex(vertex.x * scale, vertex.y * scale, vertex.z * scale));
  int index = file.object.vertices.count();
  map_.emplace(key, index);
  return index;
}

// Needs a map of its own: in the map of positions, coordinates (1, 0) would find the point (1, 0,
// 0) and return an index into the wrong list.
int VaWFCoordIndexMap::textureVertexIndex(VaWFObjectFile& file, const VaTextureCoords& coords) {
  Key key{coords.s, coords.t, 0.0f};
  auto it = map_.find(key);
  if (it != map_.end()) return it->second;
  file.object.addTextureVertex(VaWFVertex(coords.s, coords.t, 0.0f));
  int index = file.object.textureVertices.count();
  map_.emplace(key, index);
  return index;
}

// Once the strip's next vertex lies past the mesh's last one, gives false and leaves a, b and c as
// they were.
bool VaTMeshTriangleWalker::next(int& a, int& b, int& c) {
  if (strip_.nextVertex() >= mesh_->vertices.count()) return false;
  int out[3];
  strip_.next(out);
  a = out[0];
  b = out[1];
  c = out[2];
  return true;
}

namespace {

// A face with the element's material name and groups; vertices come later.
VaWFElement newFace(const VaGraphicModelData& model, int materialId, VaWFGroup* bodyGroup,
                    const std::map<int, VaWFGroup*>& materialGroups) {
  VaWFElement e;
  e.kind = 2;
  e.materialName = VaMaterialNameById(model, materialId);
  e.addGroup(bodyGroup);
  auto it = materialGroups.find(materialId);
  // The material group is added only if the map and the model both know the id; otherwise the face
  // carries just its body group. Faces refer to the group object, so a later renaming reaches
  // them.
  if (it != materialGroups.end() && model.materialById(materialId)) e.addGroup(it->second);
  return e;
}

// Serves both mesh types; each triangle of the strip becomes a face of its own. The corners index
// mesh.vertices and coords alike, so coords must be null or at least as long as the vertices.
template <class Mesh>
void addMesh(const VaGraphicModelData& model, const Mesh& mesh, const VaTextureCoords* coords,
             VaWFGroup* bodyGroup, VaWFCoordIndexMap& vertices, VaWFCoordIndexMap& textureVertices,
             const std::map<int, VaWFGroup*>& materialGroups, VaWFObjectFile& file, float scale) {
  VaTMeshTriangleWalker walker(mesh);
  int corner[3];
  while (walker.next(corner[0], corner[1], corner[2])) {
    VaWFElement e = newFace(model, mesh.materialId, bodyGroup, materialGroups);
    for (int k : corner) {
      e.addVertexIndex(vertices.vertexIndex(file, mesh.vertices[k], scale));
      // Follows its vertex at once, so that the texture index goes with that corner.
      if (coords) e.setTextureIndex(textureVertices.textureVertexIndex(file, coords[k]));
    }
    file.object.addElement(e);
  }
}

}  // namespace

void VaWFAddBodyToObject(const VaGraphicModelData& model, const VaBody& body, VaWFCoordIndexMap& vertices,
                         VaWFCoordIndexMap& textureVertices, const std::map<int, VaWFGroup*>& materialGroups,
                         VaWFObjectFile& file, float scale) {
  VaWFGroup* bodyGroup = file.object.addGroup(body.name());
  for (const VaPolygon* p : body.polygons) {
    VaWFElement e = newFace(model, p->materialId, bodyGroup, materialGroups);
    for (int i = 0; i < p->vertices.count(); ++i)
      e.addVertexIndex(vertices.vertexIndex(file, p->vertices[i], scale));
    file.object.addElement(e);
  }
  for (const VaTexturedPolygon* p : body.texturedPolygons) {
    VaWFElement e = newFace(model, p->materialId, bodyGroup, materialGroups);
    for (int i = 0; i < p->vertices.count(); ++i) {
      e.addVertexIndex(vertices.vertexIndex(file, p->vertices[i], scale));
      // With 4 vertices and 3 texture coordinates, the last corner gets no texture index.
      if (i < p->textureCoords.count())
        e.setTextureIndex(textureVertices.textureVertexIndex(file, p->textureCoords[i]));
    }
    file.object.addElement(e);
  }
  for (const VaTMesh* m : body.tMeshes)
    addMesh(model, *m, nullptr, bodyGroup, vertices, textureVertices, materialGroups, file, scale);
  for (const VaTexturedTMesh* m : body.texturedTMeshes) {
    // All or nothing, unlike the polygons: a mesh short of texture coordinates is written without
    // any, because addMesh does not check the length for each corner.
    const VaTextureCoords* coords =
        m->textureCoords.count() >= m->vertices.count() ? m->textureCoords.items() : nullptr;
    addMesh(model, *m, coords, bodyGroup, vertices, textureVertices, materialGroups, file, scale);
  }
  // Children go into the same file and maps, each under a group of its own name, so a vertex
  // shared with the parent is not repeated.
  for (int i = 0; i < body.numChildren(); ++i)
    VaWFAddBodyToObject(model, *body.child(i), vertices, textureVertices, materialGroups, file, scale);
}

// Attributes the material lacks leave the record's values as they were. The slot alone decides the
// cast, so each slot must hold the attribute type expected here.
void VaWFMaterialFromMaterial(VaWFMaterial& record, const VaMaterial& material) {
  record.name = material.name;
  VaForEachAttribute(material, [&record](const Va_MatAttr* a) {
    if (!a) return;
    switch (a->slot) {
      case VA_AMBIENT_SLOT:
        record.ambient = *static_cast<const VtFColor*>(static_cast<const Va_MatRGBAttr*>(a));
        break;
      case VA_DIFFUSE_SLOT:
        record.diffuse = *static_cast<const VtFColor*>(static_cast<const Va_MatRGBAttr*>(a));
        break;
      case VA_SPECULAR_SLOT:
        record.specular = *static_cast<const VtFColor*>(static_cast<const Va_MatRGBAttr*>(a));
        break;
      case VA_SHININESS_SLOT:
        record.shininess = static_cast<const Va_MatFAttr*>(a)->value;
        break;
      case VA_ALPHA_SLOT:
        record.alpha = static_cast<const Va_MatFAttr*>(a)->value;
        break;
      default:  // emission has no place in a library record
        break;
    }
  });
}

void VaWFAddMaterialsToLibrary(VaWFMaterialLib& library,
                               const std::map<const VaWFGroup*, const VaMaterial*>& groups,
                               const VaWFObject& object) {
  // In the order the groups were made, which is the model's material order.
  for (const VaWFGroup* g : object.groups) {
    auto it = groups.find(g);
    // Body groups have no entry in the map and give no record.
    if (it == groups.end()) continue;
    VaWFMaterial record;
    VaWFMaterialFromMaterial(record, *it->second);
    // Replaces the material's name by the group's, so nameMaterialGroups has to run first;
    // otherwise every record would end in "_material".
    record.name = g->name;
    library.append(record);
  }
}

void VaWFObjectFile::nameMaterialGroups(const VtList<VaMaterial*>& materials) {
  for (VtDLListReadRange r(materials); r.begin() != r.end(); r.begin().next()) {
    const VaMaterial* m = *VtList<VaMaterial*>::item(r.begin());
    std::string suffixed = std::string(m->name.chars()) + "_material";
    VaWFGroup* group = object.findGroup(VtStr(suffixed.c_str()));
    // Group "skin_material" becomes "skin" unless a group "skin" exists, such as that of a body
    // with this name; then the ending stays and keeps the two apart.
    if (!group || object.findGroup(m->name)) continue;
    group->name = m->name;
  }
}

void VaWFObjectFile::fromGraphicModel(const VaGraphicModelData& model, int bodyId, float scale) {
  // Keyed by material id: ids may be 0 or very large, so no array indexed by
  // them.
  std::map<int, VaWFGroup*> materialGroups;
  // The way back from group to material, by pointer, so that it still holds after the groups are
  // renamed.
  std::map<const VaWFGroup*, const VaMaterial*> groupMaterials;
  for (VtDLListReadRange r(model.materials); r.begin() != r.end(); r.begin().next()) {
    const VaMaterial* m = *VtList<VaMaterial*>::item(r.begin());
    std::string suffixed = std::string(m->name.chars()) + "_material";
    // Made before the body groups, with an ending that keeps the two kinds apart until all names
    // are known.
    VaWFGroup* group = object.addGroup(VtStr(suffixed.c_str()));
    materialGroups[m->id] = group;
    groupMaterials[group] = m;
  }
  VaWFCoordIndexMap vertices, textureVertices;
  // With 4 entries in bodies, id 2 writes body 2 and its subtree, while 0, 9 or an empty entry
  // writes the whole model.
  if (bodyId >= 1 && bodyId < model.bodies.count() && model.bodies[bodyId]) {
    VaWFAddBodyToObject(model, *model.bodies[bodyId], vertices, textureVertices, materialGroups, *this,
                        scale);
  } else {
    // Starts only at bodies directly below body 0; the recursion reaches the others, so none is
    // written twice. Body 0 itself is left out.
    for (const VaBody* b : model.bodies)
      if (b && b->parentId() == 0 && b->id() != 0)
        VaWFAddBodyToObject(model, *b, vertices, textureVertices, materialGroups, *this, scale);
  }
  // Comes after the bodies, whose group names decide which material groups can lose their ending,
  // and before the library, which copies the final names.
  nameMaterialGroups(model.materials);
  VaWFAddMaterialsToLibrary(library, groupMaterials, object);
}
