#pragma once
// The in-memory 3-D model: bodies indexed by id, and beside them the
// model-wide arrays of every element, the materials, lights and slider
// groups, and the units. The model owns everything; bodies only refer to
// their elements.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>

#include "model/VaBody.h"
#include "model/VaElementIndexer.h"
#include "model/VaLight.h"
#include "model/VaLine.h"
#include "model/VaMaterial.h"
#include "model/VaPolygon.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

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

  // Model-wide body and element operations.
  void _linkParents();
  bool isEmpty() const { return bodies.count() == 0; }
  // Filled slots from 1 up (the root is not counted).
  int numBodies() const;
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
void VaDeletePolygons(VtDArray<VaPolygon*>& polygons);
void VaDeleteTexturedPolygons(VtDArray<VaTexturedPolygon*>& polygons);
void VaDeleteBones(VtDArray<VaBone*>& bones);
