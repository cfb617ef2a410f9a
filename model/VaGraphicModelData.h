#pragma once
// The in-memory 3-D model: bodies indexed by id, and beside them the
// model-wide arrays of every element, the materials, lights and slider
// groups, and the units. The model owns everything; bodies only refer to
// their elements.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

#include "model/VaBody.h"
#include "model/VaElementIndexer.h"
#include "model/VaLight.h"
#include "model/VaLine.h"
#include "model/VaMaterial.h"
#include "model/VaPolygon.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtGeometry.h"

class VaVertexVisitor;
class VaGraphicMapping;
class VaGraphicScaling;
class VaFrame;
class VaConstVertexVisitor;

class VaGraphicModelData {
 public:
  static constexpr uint64_t kMarker = 0x985E1B;
  VaGraphicModelData() = default;
  // Units included.
  VaGraphicModelData(const VaGraphicModelData& other);
  // Deep copy of everything but the units.
  VaGraphicModelData& operator=(const VaGraphicModelData& other);
  ~VaGraphicModelData();

  // Deletes everything owned; fileVersion, combineVertexNormals and units stay.
  void clear();

  // Stores a copy in the slot of its id, linked to its parent when that slot
  // is filled. Refuses (error, null) an id below 0 or above VaMaxBodyId and
  // a slot that is already filled.
  VaBody* addBody(const VaBody& body);
  VaBody* createBody(int id, int parentId, const char* name, const VtCoordSystem& cs);
  VaBody* addReferenceSystemZero();
  VaMaterial* addMaterial(const VaMaterial& material);
  void addLightingModel(const VaLightingModel& model);
  void addLight(const VaLight& light);
  // The element operations refuse (error, null or false) an element whose
  // body slot is empty or missing; for a bone the slot is its body id.
  bool addBone(const VaBone& bone);
  VaPolygon* addPolygon(int bodySlot, const VaPolygon& polygon);
  VaTexturedPolygon* addTexturedPolygon(int bodySlot, const VaTexturedPolygon& polygon);
  VaTMesh* addTMesh(int bodySlot, const VaTMesh& mesh);
  VaTexturedTMesh* addTexturedTMesh(int bodySlot, const VaTexturedTMesh& mesh);
  VaLine* addLine(int bodySlot, const VaLine& line);

  void setSliderGroups(const VtList<VaMDSliderGroup*>& groups);
  void setSliderGroups(const VtDArray<VaMDSliderGroup*>& groups);
  void appendSliderGroups(const VtList<VaMDSliderGroup*>& groups);

  VaBody* bodyByName(const char* name) const;
  VaMaterial* materialById(int id) const;
  VaMaterial* materialByName(const char* name) const;
  int findEqualMaterialId(const VaMaterial& material, bool compareTextures) const;
  int highestMaterialId() const;
  int firstFreeMaterialId() const;
  // Names of every body below slot 0, each before its children.
  void collectBodyNames(std::set<VtStr>& names) const;
  void collectTextureFileNames(VtList<VtStr>& names) const;
  // Plain copies of the bodies, through the table's assignment and checks.
  void copyBodyObjects(VaBodyObjTable& table) const;

  // The graphic model file: version 1 here, version 2 through the model
  // description. Readers clear the process-wide chain at their entry and
  // return whether their own operation added no error; a failed read leaves
  // an empty model. Writers save through a temporary file.
  static bool checkHeader(std::istream& in, float* version);
  static bool checkFileHeader(const char* path, float* version);
  bool readFile(const char* path);
  bool readStream(std::istream& in, const VtStr& directory, const VtStr& fileName);
  bool readStream(std::istream& in, const VtStr& directory);
  // The version-1 records after the header (fileVersion already set).
  bool read(std::istream& in);
  bool write(std::ostream& out) const;
  bool writeFile(const char* path) const;
  bool writeVersion2File(const char* path) const;

  // Model-wide body and element operations.
  void _linkParents();
  bool isEmpty() const { return bodies.count() == 0; }
  // Filled slots from 1 up (the root is not counted).
  int numBodies() const;
  // The bodies other than body 0.
  int bodyCount() const { return numBodies(); }
  void collectLeafBodies(VtList<VaBody*>& leaves) const;
  void swapBodyIds(int a, int b);
  int numVertices() const;
  void collectVertexPointers(VtDArray<VaVertex*>& out) const;
  // Takes the body's polygon at the index out of the body and the model and
  // deletes it.
  void removeBodyPolygon(int bodyIndex, int polygonIndex, VaElementIndexer<VaPolygon>* indexer = nullptr);
  void removeBodyTexturedPolygon(int bodyIndex, int polygonIndex,
                                 VaElementIndexer<VaTexturedPolygon>* indexer = nullptr);
  VaMDSliderGroup* findSliderGroup(const VtStr& name) const;
  void removeSliderGroup(const VtStr& name);

  // Editing. The element families work on one kind each, chosen by the
  // element type: VaPolygon, VaTexturedPolygon, VaFlexiblePolygon, VaTMesh,
  // VaTexturedTMesh, VaBone (and VaLine where the model has the kind).
  void deleteAllBones();
  void deleteLights();
  void deleteSurfaces();
  // Moves the model's elements of the body into the array (body lists untouched).
  template <class T>
  void _extractElements(VtDArray<T*>& out, int bodyId);
  // Empties the body's list of the kind and deletes those elements; nothing
  // for an id that names no body.
  template <class T>
  void deleteElementsOf(int bodyId);
  // Copies the elements into the body (each copy takes its id).
  template <class T>
  void addElementsTo(int bodyId, const VtDArray<T*>& elements);
  // Copies the elements into the model; the body's list holds exactly them.
  template <class T>
  void setElementsOf(int bodyId, const VtDArray<T*>& elements);

  // Refused (error, nothing changed) for a new id outside 0 to VaMaxBodyId or
  // whose slot holds another body. True when done.
  bool changeBodyId(VaBody* body, int newId);
  bool changeBodyId(int slot, int newId);
  // Deletes the body and every element of it, removes the flex2 effects
  // toward it, and hangs its children under its parent. A body without a
  // parent (body 0 among them) is refused.
  bool removeBody(VaBody* body);
  void addTMeshesFromGeoObj(int bodyId, int materialId, Vt_GeoObj& object);
  VaBody* createBodyFromGeoObj(int id, int parentId, const char* name, const VtCoordSystem& cs,
                               int materialId, Vt_GeoObj& object);
  void triangulateBody(VaBody* body);
  void triangulate();
  void moveElementsTo(VaGraphicModelData& target, const std::set<int>& bodyIds);
  // Moves the body in the slot and its descendants, with their elements and
  // copies of their materials, under the target's reference body. Refused
  // (error, nothing changed) for a body without a parent, or when the target
  // holds a slot a moved body needs or a material with a copied one's id.
  bool moveSubtreeTo(VaGraphicModelData& target, int bodySlot, bool keepPlacement);

  void partitionMaterials(VtList<VaMaterial*>& referenced, VtList<VaMaterial*>& unreferenced) const;
  void referencedMaterials(VtList<VaMaterial*>& out) const;
  void unreferencedMaterials(VtList<VaMaterial*>& out) const;
  void referencedMaterialsOfBody(int slot, VtList<VaMaterial*>& out) const;
  // Deletes the materials no element uses; with renumber the rest are
  // numbered 1, 2, ... in ascending order of their old ids.
  void deleteUnreferencedMaterials(bool renumber);

  // Takes in a copy of another model's bodies (ids shifted by the offset,
  // names extended by the suffix), their elements, materials and slider
  // groups. False after the first refusal.
  bool merge(const VaGraphicModelData& other, int offset, const char* suffix);
  bool mergeBody(const VaBody& body, int offset, const char* suffix, const std::map<int, int>& materialMap);

  // Vertex flexing: neighbour flexing of every body with a parent (only
  // those listed, when the list is not empty), and moving polygons to the
  // body their vertices follow most.
  bool smoothFlex(const std::vector<int>& bodyIds, float tolerance);
  void rehomePolygons();

  // Vertex walks and builders.
  void visitVertices(VaBody& body, VaVertexVisitor& visitor);
  void visitVertices(const VaBody& body, VaConstVertexVisitor& visitor);
  void localizeVertices();
  void boundingSphere(const VaBody& body, VtPoint& centre, float& radius);
  // Body-local positions into the pose the mapping and frame give (the rest
  // pose, effects ignored, without a mapping).
  void moveVertices(const VaGraphicMapping* mapping, const VaFrame* frame);
  // Resizes the model body by body to the scaling; vertices that follow
  // other bodies through flex effects are carried along.
  void applyScaling(const VaGraphicScaling& scaling);
  // The mass (box volume of a body and its descendants) each system variable moves.
  void systemVariableMasses(VtDArray<float>& out, const VaGraphicMapping& mapping);
  VaMaterial* addBoneMaterial(int id);
  VaMaterial* addDefaultMaterial(int id);
  void addBones(int parentId, int materialId, bool leafBones, bool leafBonesAtOrigin);
  void addSkeletonBones(int materialId, bool leafBones, bool leafBonesAtOrigin) {
    addBones(0, materialId, leafBones, leafBonesAtOrigin);
  }

  // The model's array and a body's list of one element kind.
  template <class T>
  VtDArray<T*>& elementArray();
  template <class T>
  static VaElementRefs<T>& bodyList(VaBody& body);

  uint64_t marker = kMarker;
  float fileVersion = 0;
  bool combineVertexNormals = true;
  VtDArray<VaBody*> bodies;
  VtList<VaLightingModel*> lightingModels;
  VtList<VaLight*> lights;
  VtList<VaMaterial*> materials;
  VtDArray<VaPolygon*> polygons;
  VtDArray<VaBone*> bones;
  VtDArray<VaTexturedPolygon*> texturedPolygons;
  VtDArray<VaFlexiblePolygon*> flexiblePolygons;
  VtDArray<VaTMesh*> tMeshes;
  VtDArray<VaTexturedTMesh*> texturedTMeshes;
  VtDArray<VaLine*> lines;
  VtDArray<VaMuscle*> muscles;
  VtList<VaMDSliderGroup*> sliderGroups;
  VtStr lengthUnit{"INCHES"};
  float lengthScale = 1.0f;
  VtStr angleUnit{"RADIANS"};
  float angleScale = 1.0f;

 private:
  bool readStream(std::istream& in, const VtStr& directory, const VtStr& fileName, bool nested);
  // The body in the slot, or null (with an error) when there is none.
  VaBody* bodyForElement(int slot) const;
};

// Every childless body of the subtree, depth first in child order.
void VaCollectLeafBodies(VaBody* body, VtList<VaBody*>& leaves);
// Moves the body and its descendants from one body array to another, by id.
void VaMoveBodySubtree(VtDArray<VaBody*>& from, VtDArray<VaBody*>& to, VaBody* body);
// m = m · (each body's coordinate system) from the body up to, not
// including, the root.
void VaMultiplyToRoot(VtCoordSystem& m, const VaBody* body);
// New material ids for the elements of the body and its descendants.
void VaRemapMaterialIds(VaBody* body, const std::map<int, int>& map);
// Every material of the list to the first destination when some element
// uses its id, to the second otherwise (the same pointers).
void VaPartitionMaterials(VtList<VaMaterial*>& referenced, VtList<VaMaterial*>& unreferenced,
                          const VtList<VaMaterial*>& materials, const VtDArray<VaPolygon*>& polygons,
                          const VtDArray<VaBone*>& bones,
                          const VtDArray<VaTexturedPolygon*>& texturedPolygons,
                          const VtDArray<VaFlexiblePolygon*>& flexiblePolygons,
                          const VtDArray<VaMuscle*>& muscles, const VtDArray<VaTMesh*>& tMeshes,
                          const VtDArray<VaTexturedTMesh*>& texturedTMeshes, const VtDArray<VaLine*>& lines);
// Tolerance flexing of the start body and its descendants: vertices of
// different bodies within the tolerance follow each other's bodies. A
// tolerance of 0 or below, or a position too far out for it, is refused
// with an error, changing nothing. False on error.
bool VaFlexVertices(VaGraphicModelData& model, VaBody* start, const std::vector<int>& bodyIds,
                    float tolerance);
// The body the vertices follow most (the lowest id on ties), -1 when none;
// total is the winning total.
int VaDominantBody(const VtDArray<VaVertex>& vertices, const VaBody& body, float& total);
// The tolerance the flexing operations use: 0.001 until one of them sets it.
float VaFlexTolerance();
// The body's coordinate system times its ancestors', stopping below body 0.
VtCoordSystem VaBodyGlobalCoordSystem(const VaBody& body);
void VaDeletePolygons(VtDArray<VaPolygon*>& polygons);
void VaDeleteTexturedPolygons(VtDArray<VaTexturedPolygon*>& polygons);
void VaDeleteBones(VtDArray<VaBone*>& bones);

// ---------------------------------------------------------------------------
// The element families

template <>
inline VtDArray<VaPolygon*>& VaGraphicModelData::elementArray<VaPolygon>() {
  return polygons;
}
template <>
inline VtDArray<VaTexturedPolygon*>& VaGraphicModelData::elementArray<VaTexturedPolygon>() {
  return texturedPolygons;
}
template <>
inline VtDArray<VaFlexiblePolygon*>& VaGraphicModelData::elementArray<VaFlexiblePolygon>() {
  return flexiblePolygons;
}
template <>
inline VtDArray<VaTMesh*>& VaGraphicModelData::elementArray<VaTMesh>() {
  return tMeshes;
}
template <>
inline VtDArray<VaTexturedTMesh*>& VaGraphicModelData::elementArray<VaTexturedTMesh>() {
  return texturedTMeshes;
}
template <>
inline VtDArray<VaLine*>& VaGraphicModelData::elementArray<VaLine>() {
  return lines;
}
template <>
inline VtDArray<VaBone*>& VaGraphicModelData::elementArray<VaBone>() {
  return bones;
}
template <>
inline VaElementRefs<VaPolygon>& VaGraphicModelData::bodyList<VaPolygon>(VaBody& b) {
  return b.polygons;
}
template <>
inline VaElementRefs<VaTexturedPolygon>& VaGraphicModelData::bodyList<VaTexturedPolygon>(VaBody& b) {
  return b.texturedPolygons;
}
template <>
inline VaElementRefs<VaFlexiblePolygon>& VaGraphicModelData::bodyList<VaFlexiblePolygon>(VaBody& b) {
  return b.flexiblePolygons;
}
template <>
inline VaElementRefs<VaTMesh>& VaGraphicModelData::bodyList<VaTMesh>(VaBody& b) {
  return b.tMeshes;
}
template <>
inline VaElementRefs<VaTexturedTMesh>& VaGraphicModelData::bodyList<VaTexturedTMesh>(VaBody& b) {
  return b.texturedTMeshes;
}
template <>
inline VaElementRefs<VaLine>& VaGraphicModelData::bodyList<VaLine>(VaBody& b) {
  return b.lines;
}
template <>
inline VaElementRefs<VaBone>& VaGraphicModelData::bodyList<VaBone>(VaBody& b) {
  return b.bones;
}

namespace va_detail {
// Gives a copied element its body: meshes rename their flex2 references too.
inline void giveBody(VaPolygon* e, int id) { e->setBodyId(id); }
inline void giveBody(VaTMesh* e, int id) { e->setBodyId(id); }
inline void giveBody(VaLine* e, int id) { e->setBodyId(id); }
inline void giveBody(VaFlexiblePolygon* e, int id) { e->bodyId = id; }
inline void giveBody(VaBone* e, int id) { e->bodyId = id; }
}  // namespace va_detail

template <class T>
void VaGraphicModelData::_extractElements(VtDArray<T*>& out, int bodyId) {
  VtDArray<T*>& all = elementArray<T>();
  int kept = 0;
  for (int i = 0; i < all.count(); ++i) {
    T* e = all[i];
    if (e && e->bodyId == bodyId)
      out.append(e);
    else
      all[kept++] = e;
  }
  all.setCount(kept);
}

template <class T>
void VaGraphicModelData::deleteElementsOf(int bodyId) {
  if (bodyId < 0 || bodyId >= bodies.count() || !bodies[bodyId]) return;
  bodyList<T>(*bodies[bodyId]).clear();
  VtDArray<T*> taken;
  _extractElements(taken, bodyId);
  for (T* e : taken) delete e;
}

template <class T>
void VaGraphicModelData::addElementsTo(int bodyId, const VtDArray<T*>& elements) {
  VaBody* body = bodyId >= 0 && bodyId < bodies.count() ? bodies[bodyId] : nullptr;
  if (!body) {
    VtReportError("The model holds no body %d for the element.", bodyId);
    return;
  }
  for (T* e : elements) {
    if (!e) continue;
    T* copy = new T(*e);
    va_detail::giveBody(copy, bodyId);
    elementArray<T>().append(copy);
    bodyList<T>(*body).append(copy);
  }
  body->trimLists();
}

template <class T>
void VaGraphicModelData::setElementsOf(int bodyId, const VtDArray<T*>& elements) {
  VaBody* body = bodyId >= 0 && bodyId < bodies.count() ? bodies[bodyId] : nullptr;
  if (!body) {
    VtReportError("The model holds no body %d for the element.", bodyId);
    return;
  }
  VaElementRefs<T>& list = bodyList<T>(*body);
  list.clear();
  for (T* e : elements) {
    if (!e) continue;
    T* copy = new T(*e);
    elementArray<T>().append(copy);
    list.append(copy);
  }
  body->trimLists();
}
