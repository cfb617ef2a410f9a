#pragma once
// The drawable graphic model: the table of drawable bodies indexed by body
// id (body 0 the root "ReferenceSystemZero", free ids null), the materials
// (id n at index n - 1), the slider groups (id i + 1 at index i), lights and
// lighting models, all owned. It is opened from a graphic model file of
// either version and built into linked, finished and classified bodies.
#include <cstdint>
#include <iosfwd>
#include <set>

#include "animation/VagBone.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"

class VaBodyObjTable;
class VaGraphicModelData;
class VaGraphicScaling;
class VaMaterial;
class VaModelDescription;
class VaMuscle;
class VaASFSkeleton;
class VaAMCASFScale;
class VaFrame;
class VaGraphicMapping;
class VhProbDefData;
class VagBody;
class VagBodyUpdateBatch;
class VagLight;
class VagLightingModel;
class VagMaterial;
class VagSliderGroup;
class VagVertexVisitor;
struct VagBodyDrawContext;
struct VaMDSliderGroup;

class VagGraphicModel {
 public:
  static constexpr uint32_t kMarker = 0x661774a;

  VagGraphicModel();
  VagGraphicModel(const VagGraphicModel&) = delete;
  VagGraphicModel& operator=(const VagGraphicModel&) = delete;
  ~VagGraphicModel();

  // Deletes every body, material, slider group, light and lighting model,
  // muscle and the body scaling; the model is empty again.
  void clear();

  // Files. Both clear the process-wide chain first and judge by what their
  // own work adds. A file that cannot be read leaves the model empty; one
  // that cannot be opened leaves it as it was.
  void open(const VtStr& path);
  void read(std::istream& in, const VtStr& directory, const VtStr& fileName);
  // Always a version-2 description; through a temporary file beside the
  // target, so a failed save leaves the old file as it was.
  bool save(const VtStr& path) const;
  bool write(std::ostream& out) const;

  // Writing back (VagGraphicModelWrite.cpp). The rest shape is written.
  void toModelDescription(VaModelDescription& out, bool bodiesOnly) const;
  void toModelDescriptionBody(VaModelDescription& out, VagBody& body, bool bodiesOnly) const;
  void toModelData(VaGraphicModelData& out) const;
  void toModelDataBodies(VaGraphicModelData& out, VagBody& body) const;
  void toBodyObjs(VaBodyObjTable& table) const;

  // Materials, ids from 1.
  VagMaterial* material(int id) const;
  // Into the first free id; the material's own id is not used.
  int addMaterial(const VaMaterial& material);
  void deleteMaterial(int id);
  int maxMaterialId() const;
  int numMaterials() const;
  void materialsNamed(const VtStr& name, VtList<VagMaterial*>& out) const;
  void materialList(VtList<VagMaterial*>& out) const;
  bool bodyUsesMaterial(int id, int bodyIndex) const;
  bool isMaterialUsed(int id) const;
  void purgeMaterials();
  int matchingMaterialId(const VaMaterial& material, bool compareTextures) const;
  bool materialsValid() const;
  bool texturesModified() const;
  void updateTextureStamps();

  // GL preparation, with the drawing area's context current.
  void buildMaterials();
  void deleteDisplayLists();
  // GL lights 0 to 6 to the lights that are on, in order.
  void setupLights();
  void prepareGL();
  int numLightsOn() const;

  // Alpha overrides of the materials without display lists (callers delete
  // the lists first and build them again after).
  bool setAlphaOverride(float alpha);
  bool clearAlphaOverrides();
  bool hasAlphaOverride() const;

  // Bodies.
  VagBody* body(int index) const { return index >= 0 && index < bodies.count() ? bodies[index] : nullptr; }
  VagBody* findBody(const VtStr& name) const;
  // Every body of the problem definition is in the model; the first that
  // is not is reported (scene/VagModelMaterials.cpp).
  bool checkProblemDefinition(const VhProbDefData& problem) const;

  // ---- Editing the body tree (VagGraphicModelEdit.cpp) ----
  // Ids a body may take: 1 to kMaxBodyId. Each edit refuses, with an error
  // and no change, an id outside them, a taken new id, a missing body or
  // parent, and body 0 where a body of its own is needed.
  static const int kMaxBodyId = 100000;
  // A new empty body under the parent, at the new id; null when refused.
  VagBody* addBody(VagBody* parent, int newId);
  // A new body at the new id between the body and its parent; its flex
  // weights toward the old parent become flex2 weights.
  VagBody* insertParent(VagBody* body, int newId);
  // Its children move to its parent, keeping their rest placement; effects
  // and muscles naming it go.
  bool removeBody(int id);
  bool renumberBody(int oldId, int newId);
  void moveFlexWeights(int flexBodyBefore, int fromId, int flexBodyAfter, int toId);
  // Bones for the bodies below the parent id, depth first; for the whole
  // model with the material of that id, or a new "bone_material" for a
  // negative id (added is set then).
  void makeBonesBelow(int parentId, VagMaterial* material, bool boneForLeaf);
  void makeSkeletonBones(int materialId, bool boneForLeaf, bool* added = nullptr);
  // Moves the body under the new parent, keeping its model-space place
  // when asked. Refuses body 0, a missing body or parent, and a parent that
  // is the body or below it (a cycle), with an error.
  bool reparentBody(int id, int newParentId, bool keepPlacement);
  // The body's surface elements into the target, its vertices first
  // transformed by the matrix; elements that cannot be copied (lines, bones,
  // flexible polygons) stay, with a warning giving their count.
  bool mergeBody(int id, int targetId, const VtCoordSystem& matrix, bool effectsOfTarget);
  // Each surface element to the body its vertices weigh most toward.
  void assignElementsByWeight();
  // Every body deformed to the frame through a temporary animation, the
  // result made the rest shape; baking also takes the frame's poses into
  // the rest placements.
  void deformToFrame(const VaGraphicMapping& mapping, const VaFrame& frame);
  void bakeFrame(const VaGraphicMapping& mapping, const VaFrame& frame);
  // The first material of that name, or -1.
  int materialIdByName(const VtStr& name) const;
  // Bones and children's origins scaled per axis, bones remade from
  // "bone_material" (or "Bone_material") unless the body is a boned leaf.
  void scaleJoints(VagBody* body, float x, float y, float z);
  void transformBody(VagBody* body, const VtCoordSystem& m, bool verticesOnly, float factor);
  // Nothing for a factor of 1.
  void scaleBody(VagBody* body, bool verticesOnly, float factor);
  void scaleDescendantJoints(VagBody* body, float x, float y, float z);
  void scaleBodyTree(VagBody* body, bool verticesOnly, float factor);
  // Scales bones and vertices in place after undoing the scaling set
  // before; bodyScaling holds the undo record until the next set or clear.
  void setBodyScalings(const VaGraphicScaling& scaling);
  void clearBodyScalings();
  void applyBodyScalings(const VaGraphicScaling& scaling);
  // Puts back the shape saved by setBodyScalings; false when the model's
  // bodies, vertices or bones no longer match it.
  bool _restoreUnscaledShape();
  // The undo of the given scaling: reciprocal factors (0 counts as 1) and
  // the bodies' current rest translations.
  void copyBodyScalings(const VaGraphicScaling& given, VaGraphicScaling& undo) const;
  // Masses of the bodies' subtrees spread over the mapping's variables;
  // weights grown and added to.
  void variableMasses(VtDArray<float>& weights, const VaGraphicMapping& mapping);
  // Root-body scales from AMC asf-scale sections (the named ones, then the
  // first unnamed one for the rest); true when a root's scale changed.
  bool applyAsfScales(const VtDArray<VaAMCASFScale>& sections);
  // The body scalings the sections give the skeleton, set (or cleared when
  // there are none); true when the model's scalings were set or cleared.
  bool applyAsfScaling(const VtDArray<VaAMCASFScale>& sections, const VaASFSkeleton& skeleton);
  // One section per root body, or one unnamed section when all roots share
  // their scale.
  void makeAsfScales(VtDArray<VaAMCASFScale>& out) const;
  int firstFreeBodyId() const;
  void topBodies(VtArray<VagBody*>& out) const;
  void bodyNames(VtList<VtStr>& out) const;
  void collectBodyNames(std::set<VtStr>& out) const;
  bool hasElements() const;
  bool hasBones() const;
  bool hasTransparentParts() const;
  bool bodiesValid() const;
  bool isValid() const;
  void printBounds(std::ostream& out) const;

  // Bulk operations over the bodies.
  void clearElements();
  void clearGeometry();
  void updateBones();
  void setBoneSides(int sides);
  void clearOverrideMaterials();
  void visitVertices(VagVertexVisitor& visitor);
  void draw(VagBodyDrawContext* context = nullptr);
  void transformRoot(const VtCoordSystem& m);

  // Building (VagGraphicModelBuild.cpp).
  void buildFromDescription(const VaModelDescription& description);
  // Gives material groups that name no material the gray default one.
  void addDefaultMaterialForGroupsWithout(const VaModelDescription& description);
  void buildFromModelData(const VaGraphicModelData& data);
  void mergeModelData(const VaGraphicModelData& data);
  void initTables();
  void addReferenceSystemZero();
  void setSliderGroups(const VtArray<VaMDSliderGroup*>& groups);
  void finishBodies(VagBodyUpdateBatch* batch = nullptr);
  void combineVertexNormals();
  void finishNormals();
  void assignBodyMaterials();
  void classifyTexturedElements();
  void prepareBodies(VagBodyUpdateBatch* batch = nullptr);
  void updateTransparency(VagBodyUpdateBatch* batch = nullptr);
  // Every flex2 effect names a body of the table; each one that does not is
  // reported on standard error.
  bool checkFlex2References() const;

  uint32_t marker = kMarker;
  VtDArray<VagMaterial*> primaryMaterials;  // red, green, blue: the axes
  VtDArray<VagMaterial*> materials;
  VtDArray<VagLight*> lights;
  VtDArray<VagLightingModel*> lightingModels;
  VtDArray<VagBody*> bodies;
  VtDArray<VaMuscle*> muscles;
  VtDArray<VagSliderGroup*> sliderGroups;
  int bodyCount = 0;  // bodies other than body 0
  bool combineVertexNormalsFlag = true;
  VaGraphicScaling* bodyScaling = nullptr;
  // The unscaled shape that clearBodyScalings puts back: re-applying the
  // reciprocal factors does not undo a vertex blended toward a scaled body.
  struct UnscaledBody {
    VtCoordSystem restLocal;
    VtDArray<VtPoint> vertices;
    VtDArray<VagBone> bones;
  };
  VtDArray<UnscaledBody> unscaledShape;
  bool isEmpty = true;

 private:
  // read without clearing the chain first.
  void readStream(std::istream& in, const VtStr& directory, const VtStr& fileName);
  // The description's bodies into the table; false, with one error naming
  // the body, for an id the table cannot hold or a parent not defined.
  bool buildBodies(const VaModelDescription& description);
};

// The name with every blank, and every byte that is neither a letter, a
// digit nor punctuation, replaced by "_" (description names have none).
VtStr VagMDName(const VtStr& name);

// The world matrix of the body and each descendant: its restLocal times its
// parent's entry. Entry 0 must hold the identity.
void VagWorldMatrices(VtArray<VtCoordSystem>& matrices, const VagBody& body);
