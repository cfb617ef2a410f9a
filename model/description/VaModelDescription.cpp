#include "model/description/VaModelDescription.h"

#include <cstring>

#include "model/VaOwnedList.h"
#include "toolkit/math/VtEuler.h"

namespace {

template <class T>
void deleteRecords(VtDArray<T*>& list) {
  for (T* r : list) delete r;
  list.clear();
}

template <class T>
void copyRecords(VtDArray<T*>& to, const VtDArray<T*>& from) {
  to.reallocate(from.count());
  for (int i = 0; i < from.count(); ++i) to[i] = from[i] ? new T(*from[i]) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

VtCoordSystem VaMDCoordSystem::toCoordSystem() const {
  VtMatrix3 r;
  VtEulerToMatrix(r, rotation, rotationOrder);
  return VtCoordSystem(r, translation);
}

void VaMDSliderGroup::setSliders(const VtArray<VtStr>& names) {
  sliders = names;
  order.setCount(sliders.count());
  for (int i = 0; i < order.count(); ++i) order[i] = i;
  const VtDArray<VtStr>& s = sliders;
  order.sort([&s](const int* a, const int* b) { return std::strcmp(s[*a].chars(), s[*b].chars()); });
}

int VaMDSliderGroup::sliderIndex(const VtStr& name) const {
  int low = 0, high = order.count() - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int index = order[middle];
    const int c = std::strcmp(sliders[index].chars(), name.chars());
    if (c == 0) return index;
    if (c < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return -1;
}

bool VaMDFlexVEffects::hasUniqueVertices() const {
  for (int i = 0; i < weights.count(); ++i)
    for (int j = i + 1; j < weights.count(); ++j)
      if (weights[i].vertexIndex == weights[j].vertexIndex) return false;
  return true;
}

VaMDVertexEffects& VaMDVertexEffects::operator=(const VaMDVertexEffects& other) {
  if (this == &other) return *this;
  clear();
  append(other, true);
  return *this;
}

void VaMDVertexEffects::append(const VaMDVertexEffects& other, bool flexFirst) {
  if (flexFirst) VaAppendCopies(flex, other.flex);
  VaAppendCopies(blend, other.blend);
  if (!flexFirst) VaAppendCopies(flex, other.flex);
}

void VaMDVertexEffects::offsetVertexIndices(int delta) {
  VaForEach(flex, [delta](VaMDFlexVEffects* f) {
    if (f)
      for (auto& w : f->weights) w.vertexIndex += delta;
  });
  VaForEach(blend, [delta](VaMDBlendVEffects* b) {
    if (b)
      for (auto& v : b->vectors) v.vertexIndex += delta;
  });
}

void VaMDVertexEffects::clear() {
  VaDeleteAll(flex);
  VaDeleteAll(blend);
}

void VaMDVertices::clear() {
  name = VtStr();
  coordinates.clear();
  effects.clear();
}

void VaMDMaterialGroup::clear() {
  materialName = VtStr();
  bones.clear();
  polygons.clear();
  triangleStrips.clear();
  texturedPolygons.clear();
  texturedTriangleStrips.clear();
  lines.clear();
  lineWidth = 1;
}

int VaMDMaterialGroup::elementCount() const {
  return bones.count() + polygons.count() + triangleStrips.count() + texturedPolygons.count() +
         texturedTriangleStrips.count() + lines.count();
}

bool VaMDMaterialGroup::hasElements() const { return elementCount() > bones.count(); }

VaMDGeometry::VaMDGeometry(const VaMDGeometry& o)
    : bodyName(o.bodyName), verticesName(o.verticesName), textureCoords(o.textureCoords) {
  VaAppendCopies(materialGroups, o.materialGroups);
}

VaMDGeometry& VaMDGeometry::operator=(const VaMDGeometry& o) {
  if (this == &o) return *this;
  bodyName = o.bodyName;
  verticesName = o.verticesName;
  textureCoords = o.textureCoords;
  VaDeleteAll(materialGroups);
  VaAppendCopies(materialGroups, o.materialGroups);
  return *this;
}

VaMDGeometry::~VaMDGeometry() { VaDeleteAll(materialGroups); }

VaMDMaterialGroup* VaMDGeometry::addMaterialGroup(const VaMDMaterialGroup& group) {
  auto* g = new VaMDMaterialGroup(group);
  materialGroups.append(g);
  return g;
}

VaMDMaterialGroup* VaMDGeometry::findMaterialGroup(const VtStr& materialName) const {
  return VaFindFirst(materialGroups, [&](VaMDMaterialGroup* g) { return g->materialName == materialName; });
}

// ---------------------------------------------------------------------------
// The container

VaModelDescription::VaModelDescription(const VaModelDescription& other) { copyFrom(other); }

VaModelDescription& VaModelDescription::operator=(const VaModelDescription& other) {
  if (this == &other) return *this;
  clear();
  copyFrom(other);
  return *this;
}

void VaModelDescription::copyFrom(const VaModelDescription& o) {
  bodiesExternal = o.bodiesExternal;
  materialsExternal = o.materialsExternal;
  lengthUnits = o.lengthUnits;
  lengthScale = o.lengthScale;
  angleUnits = o.angleUnits;
  angleScale = o.angleScale;
  combineVertexNormals = o.combineVertexNormals;
  copyRecords(bodies, o.bodies);
  copyRecords(sliderGroups, o.sliderGroups);
  copyRecords(materials, o.materials);
  copyRecords(vertices, o.vertices);
  copyRecords(geometries, o.geometries);
  copyRecords(includes, o.includes);
}

void VaModelDescription::clear() {
  deleteRecords(bodies);
  deleteRecords(sliderGroups);
  deleteRecords(materials);
  deleteRecords(vertices);
  deleteRecords(geometries);
  deleteRecords(includes);
  lengthUnits = VtStr();
  angleUnits = VtStr();
}

VaMDBody* VaModelDescription::addBody(const VaMDBody& body) {
  bodies.append(new VaMDBody(body));
  return bodies.last();
}

VaMDMaterial* VaModelDescription::addMaterial(const VaMDMaterial& material) {
  materials.append(new VaMDMaterial(material));
  return materials.last();
}

VaMDVertices* VaModelDescription::addVertices(const VaMDVertices& v) {
  vertices.append(new VaMDVertices(v));
  return vertices.last();
}

VaMDGeometry* VaModelDescription::addGeometry(const VaMDGeometry& g) {
  geometries.append(new VaMDGeometry(g));
  return geometries.last();
}

void VaModelDescription::addSliderGroup(const VaMDSliderGroup& group) {
  sliderGroups.append(new VaMDSliderGroup(group));
}

void VaModelDescription::addInclude(const VaMDInclude& include) { includes.append(new VaMDInclude(include)); }

void VaModelDescription::setSliderGroups(const VtArray<VaMDSliderGroup>& groups) {
  deleteRecords(sliderGroups);
  for (const VaMDSliderGroup& g : groups) addSliderGroup(g);
}

VaMDMaterial* VaModelDescription::findMaterial(const VtStr& name) const {
  for (VaMDMaterial* m : materials)
    if (m && m->name == name) return m;
  return nullptr;
}

VaMDBody* VaModelDescription::findBody(const VtStr& name) const {
  for (VaMDBody* b : bodies)
    if (b && b->name == name) return b;
  return nullptr;
}

VaMDVertices* VaModelDescription::findVertices(const VtStr& name) const {
  for (VaMDVertices* v : vertices)
    if (v && !v->name.isNull() && v->name == name) return v;
  return nullptr;
}

void VaModelDescription::geometriesForBody(VtArray<VaMDGeometry*>& out, const VtStr& bodyName) const {
  for (VaMDGeometry* g : geometries)
    if (g && !g->bodyName.isNull() && g->bodyName == bodyName) out.append(g);
}

void VaModelDescription::childBodies(VtArray<VaMDBody*>& out, const VtStr& name) const {
  for (VaMDBody* b : bodies)
    if (b && b->parentName == name) out.append(b);
}

VaMDBody* VaModelDescription::findBodyById(int id) const {
  for (VaMDBody* b : bodies)
    if (b && !b->id.isNull() && b->id.value() == id) return b;
  return nullptr;
}

int VaModelDescription::maxBodyId() const {
  int highest = 0;
  for (VaMDBody* b : bodies)
    if (b && !b->id.isNull() && b->id.value() > highest) highest = b->id.value();
  return highest;
}

bool VaModelDescription::isEmpty() const {
  return bodies.isEmpty() && sliderGroups.isEmpty() && materials.isEmpty() && vertices.isEmpty() &&
         geometries.isEmpty();
}

bool VaModelDescription::isEmptyWithIncludes() const { return isEmpty() && includes.isEmpty(); }

void VaModelDescription::textureNames(VtArray<VtStr>& out) const {
  for (VaMDMaterial* m : materials)
    if (m)
      for (const VaMDTexture& t : m->textures) out.append(t.name);
}

void VaModelDescription::removeVertices(const VtStr& name) {
  int kept = 0;
  for (int i = 0; i < vertices.count(); ++i) {
    VaMDVertices* v = vertices[i];
    if (v && v->name == name)
      delete v;
    else
      vertices[kept++] = v;
  }
  vertices.setCount(kept);
}

void VaModelDescription::clearIncludes() { deleteRecords(includes); }

void VaModelDescription::forEachBodyVertices(VaMDBodyVerticesVisitor& visitor) {
  for (VaMDBody* b : bodies) {
    if (!b) continue;
    VtArray<VaMDGeometry*> found;
    geometriesForBody(found, b->name);
    for (VaMDGeometry* g : found)
      if (VaMDVertices* v = findVertices(g->verticesName)) visitor.visit(*b, *v);
  }
}

void VaModelDescription::forEachBodyGeometry(VaMDBodyGeometryVisitor& visitor) {
  for (VaMDBody* b : bodies) {
    if (!b) continue;
    VtArray<VaMDGeometry*> found;
    geometriesForBody(found, b->name);
    for (VaMDGeometry* g : found) visitor.visit(*b, *g);
  }
}

void VaMDMaterial::setDefaultMaterial() {
  name = "default_material";
  emission = VtPoint(0, 0, 0);
  ambient = VtPoint(0.1402f, 0.1429f, 0.1429f);
  diffuse = VtPoint(0.5f, 0.5f, 0.5f);
  specular = VtPoint(0.1959f, 0.1959f, 0.1959f);
  shininess = 60.0f;
  alpha = 1.0f;
}

VaMDMaterial* VaModelDescription::addDefaultMaterial() {
  VaMDMaterial m;
  m.setDefaultMaterial();
  return addMaterial(m);
}

VtStr VaMDVerticesName(const VtStr& bodyName) { return bodyName + "_vertices"; }
