#pragma once
// A drawable body: one node of a drawable graphic model's skeleton tree. It
// owns the geometry attached to that body (vertices, elements, bones), the
// matrices that place it at rest and in the current pose, the table of the
// vertices that deform at draw time, and the GL arrays and render elements
// built from its geometry. It does not own its parent, its children (the
// model owns every body), its materials or the model. Its drawing is the
// drawing library's (drawing/VagBodyDraw.cpp).
//
// Matrices are row-vector matrices: a posed world matrix is
// S · pose · restLocal · parent's poseWorld, S the body's uniform scale.
#include <cfloat>
#include <cstdint>
#include <iosfwd>

#include "animation/VagBone.h"
#include "animation/Vag_BodyRenderElement.h"
#include "animation/Vag_ModelComponent.h"
#include "model/VaBody.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtSortedSet.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtVec.h"
#include "toolkit/math/VtCoordSystem.h"

struct VaMDBone;
class VagGraphicModel;
class VagMaterial;
class VagShadowVolume;
class VagVertex;
class VagVertexVisitor;
class VagPolygon;
class VagTexturedPolygon;
class VagTMesh;
class VagTexturedTMesh;
class VagSliderGroup;
struct VagBodyVertexTable;
class VaFlexiblePolygon;
class VaPolygon;
class VaTexturedPolygon;
class VaTMesh;
class VaTexturedTMesh;
struct VaMDMaterialGroup;
struct VaMDVertices;
class VaTextureCoords;
class Vag_BodyElement;
class Vag_BodyRenderElement;
class VagBodyUpdateBatch;
class VaBodyScaling;
class VaGraphicMapping;
class VaFrame;

// A vertex that carries effects, with the rest state its deformation
// starts from.
struct VagBody_EffectVertex {
  float restPosition[3];
  float restNormal[3];
  VagVertex* vertex;
};

class VagBody;

// What the animation hands down the body tree for one drawing pass.
struct VagBodyDrawContext {
  // Called for each body after its drawMatrix is applied: sets the body's
  // per-frame members, multiplies the body's pose onto the GL matrix and
  // returns true when it produced a pose (it gets an identity to fill).
  bool (*preDraw)(VagBody* body, VagBodyDrawContext* context, VtCoordSystem& pose, void* data) = nullptr;
  void* preDrawData = nullptr;
  // Called after the body is drawn and before its children.
  void (*postDraw)(VagBody* body, VagBodyDrawContext* context, bool hasChildren, void* data) = nullptr;
  void* postDrawData = nullptr;
  bool transparentPass = false;
  bool flexibleNormals = false;
  bool axesOnHiddenBodies = false;
  // This pass draws the hidden bodies, and only those.
  bool hiddenPass = false;
  bool wireOverlayPass = false;
  // Eight per-face materials for the bones, or null.
  const VtDArray<VagMaterial*>* palette = nullptr;
};

class VagBody : public VaGenericBody, public Vag_ModelComponent {
 public:
  static constexpr uint64_t kMagic = 0xEE8A9F;

  VagBody();
  VagBody(const VagBody&) = delete;
  VagBody& operator=(const VagBody&) = delete;
  ~VagBody() override;

  // VaGenericBody. parentId prefers the linked parent.
  const VtStr& name() const override { return bodyName; }
  int parentId() const override;
  int id() const override { return bodyId; }
  VaGenericBody* parent() const override;
  int numChildren() const override { return children.count(); }
  // Null for an index outside the children.
  VaGenericBody* child(int index) const override;
  void coordSystem(VtCoordSystem& out) const override { out = restLocal; }
  float scale() const override { return scaleFactor; }

  // Tree links.
  // Unlinks every child of that id (parent null, rest matrices updated,
  // stored parent id -1); the others keep their order.
  void removeChildrenWithId(int id);
  // restWorld = restLocal · parent's restWorld (the model copied from the
  // parent), rows 0-2 scaled by the body's scale; then every child.
  void updateRestWorld();

  // Elements.
  // Stores the element (owned) after the live ones, growing the array by
  // 500 null slots when it is full.
  void addElement(Vag_BodyElement* element);
  // Takes the element out of its pass list and out of the element array,
  // and deletes it; false when the body does not hold it. The render data
  // is not rebuilt.
  bool removeElement(Vag_BodyElement* element);
  // The element array shortened to the live elements.
  void trimElements();

  // Deletes every element and vertex, then classifies again (both lists
  // empty, the render data rebuilt) and updates.
  void clearElements();
  // Keeps only the bone elements, in their order.
  void removeSkin();

  // One body's scaling (VagBodyScaling.cpp): apply moves every vertex v to
  // v·Rᵀ·S·R and each listed child's translation t to t·R·S·Rᵀ (its
  // vertices the same way); undo uses S⁻¹ (a factor of 0 counts as 1), so
  // apply then undo is a round trip.
  void makeScalingRecord(const VaBodyScaling& scaling, VaBodyScaling& out) const;
  void setScalingTranslation(const VaBodyScaling& scaling);
  void restoreScalingTranslation();
  void applyBodyScaling(const VaBodyScaling& scaling, const VtArray<VagBody*>& table, bool undo);
  void applyBodyScaling(const VaBodyScaling& scaling, const VtArray<VagBody*>& table,
                        const VaBodyScaling& parent, bool undo);
  // The rest positions of the deforming vertices under both scalings;
  // flex2 effects are not scaled (a line on standard error each). The
  // number of entries.
  int scaleEffectRestPositions(const VtPoint& ownScale, const VtMatrix3& ownRotation,
                               const VtPoint& translation, const VtPoint& parentScale,
                               const VtMatrix3& parentRotation);

  // Drawing (VagBodyDraw.cpp), with the view's GL context current.
  // The body and its subtree for one pass.
  void drawTree(VagBodyDrawContext* context, bool pushMatrix);
  // The body alone for one pass, in the current GL matrix.
  void draw(VagBodyDrawContext* context);
  void drawAlone();
  // Fills the opaque and transparent lists (and the render data).
  void classifyElements(VagBodyUpdateBatch* batch = nullptr);
  void classifyTree(VagBodyUpdateBatch* batch = nullptr);
  // Packed colour with the alpha in the top byte.
  void setOverrideColour(unsigned colour);
  void clearOverrideColour();
  void setOverrideMaterial(VagMaterial* material, bool alsoBones, bool noReclassify);
  void clearOverrideMaterial(bool noReclassify);
  // computeBounds, then the render data.
  void update(VagBodyUpdateBatch* batch = nullptr);
  // The most used element material, the first of equally used ones.
  void updateMainMaterial();
  bool hasTransparentMaterial() const;
  bool hasTransparentBones() const;
  bool isBoneTransparent(const VagBone& bone) const;
  void drawSolidBox();
  // The bounds grown by the margin, or -2..2 for a body with neither
  // elements nor bones.
  void drawWireBox(float margin);
  void drawBoxOutline();
  void drawHighlightBox();
  void drawAxes(bool labelled);
  void drawBones(bool all, bool transparentPass, const VtDArray<VagMaterial*>* palette, bool boundingBoxStyle,
                 bool wire, bool flat, VagMaterial* override);
  void drawElements(VtDArray<Vag_BodyElement*>& list, bool useMaterials, bool flat);
  // Farthest first, by the eye depth of each element's box centre.
  void sortByDepth(VtDArray<Vag_BodyElement*>& list);
  void applyOverrideMaterial();

  // Bones.
  void clearBones();
  // One bone per record (first and second end point), with the material.
  void addBones(const VtArray<VaMDBone>& records, VagMaterial* material);
  void addBone(const VagBone& bone);
  void addModelBone(const VaBone& model, VagMaterial* material);
  void updateBones();
  // Taken on at each bone's next rebuild.
  void setBoneSides(int sides);

  // Posing (the matrices of VagBodyPose.cpp).
  // poseWorld = S · pose · restLocal · parent's poseWorld.
  void setPoseMatrix(const VtCoordSystem& pose);
  // drawMatrix = drawMatrix · m, restLocal the same; computed on the GL
  // matrix stack, so a GL context must be current.
  void applyTransform(const VtCoordSystem& m);

  // The effect-vertex table: one entry per vertex with effects, in vertex
  // order, holding the rest state the deformation starts from.
  void buildEffectVertexTable();
  void rebuildEffectVertexTable();
  void captureRestState();

  // Deformation over the entries [first, first + count) of the table.
  void resetEffectVertices(int first, int count);
  void resetAllEffectVertices();
  // Reset, blend, flex (only with a pose), flex2; nothing while
  // skipDeformation is set.
  void deformVertices(int first, int count, const VtCoordSystem* pose);
  void deformAllVertices(const VtCoordSystem* pose);
  void applyBlendEffects(int first, int count);
  void applyFlexEffects(int first, int count, const VtCoordSystem& pose);
  void applyFlex2Effects(int first, int count);

  // Normals.
  void computeFaceNormals();
  void accumulateVertexNormals();
  void normalizeVertexNormals();
  void computeVertexNormals();
  void recomputeNormals();

  // Render data (VagBodyRenderData.cpp). With a deferring batch the body is
  // only remembered in it.
  void rebuildRenderData(VagBodyUpdateBatch* batch = nullptr);
  // Elements of one material made contiguous, in order of first appearance;
  // then the render data.
  void sortElementsByMaterial(VagBodyUpdateBatch* batch = nullptr);
  // Appends the render elements of one pass list at renderElements[counter].
  void buildRenderElements(const VtDArray<Vag_BodyElement*>& list, int pass, const VagBody_VertexKeyMap& keys,
                           int& counter);

  // Bounds in the body's own coordinates.
  void computeBounds();
  void boundsWithBones(float& minXOut, float& maxXOut, float& minYOut, float& maxYOut, float& minZOut,
                       float& maxZOut, float radius, int sideCount);
  float largestExtent();
  float largestCoordinate();
  // "<name> (<id>): minX maxX, minY maxY, minZ maxZ" and a line end.
  void print(std::ostream& out);

  // Geometry construction (VagBodyGeometry.cpp).
  // Factories: the element built from a version-1 record, sharing vertices
  // by position through vertexSet, with the material, appended.
  VagPolygon* newPolygonFromFlexible(const VaFlexiblePolygon& model, VagMaterial* material,
                                     const VtArray<VagSliderGroup*>& groups);
  VagPolygon* newPolygon(const VaPolygon& model, VagMaterial* material,
                         const VtArray<VagSliderGroup*>& groups);
  VagTexturedPolygon* newTexturedPolygon(const VaTexturedPolygon& model, VagMaterial* material,
                                         const VtArray<VagSliderGroup*>& groups);
  VagTMesh* newTMesh(const VaTMesh& model, VagMaterial* material, const VtArray<VagSliderGroup*>& groups);
  VagTexturedTMesh* newTexturedTMesh(const VaTexturedTMesh& model, VagMaterial* material,
                                     const VtArray<VagSliderGroup*>& groups);
  // The body's geometry from a model description's material groups, its
  // vertex set (or null) and texture-coordinate table. Vertices are shared
  // within one group, not between groups. A face or strip whose vertex or
  // texture index lies outside its table (or that has no vertex set) is
  // skipped with an error naming the body and the index.
  void buildGeometry(const VtList<VaMDMaterialGroup*>& records, const VaMDVertices* vertexRecord,
                     const VtArray<VaTextureCoords>& textureCoords, const VtArray<VagBody*>& bodies,
                     const VtArray<VagMaterial*>& materials, const VtArray<VagSliderGroup*>& sliderGroups);
  void addPolygons(const VaMDMaterialGroup& record, VagBodyVertexTable& table, VagMaterial* material);
  void addLines(const VaMDMaterialGroup& record, VagBodyVertexTable& table, VagMaterial* material);
  void addTMeshes(const VaMDMaterialGroup& record, VagBodyVertexTable& table, VagMaterial* material);
  void addTexturedPolygons(const VaMDMaterialGroup& record, VagBodyVertexTable& table,
                           const VtArray<VaTextureCoords>& textureCoords, VagMaterial* material);
  void addTexturedTMeshes(const VaMDMaterialGroup& record, VagBodyVertexTable& table,
                          const VtArray<VaTextureCoords>& textureCoords, VagMaterial* material);
  // Weight groups named after the parent (or after no body) give flex
  // effects, groups named after another body flex2 effects toward it.
  void addFlexEffects(const VaMDVertices& record, const VtArray<VagBody*>& bodies,
                      const VagBodyVertexTable& table);
  void addBlendEffects(const VaMDVertices& record, const VagBodyVertexTable& table,
                       const VtArray<VagSliderGroup*>& sliderGroups);
  // The set's vertices appended to vertices in set order, the set emptied,
  // the element array trimmed and the effect table rebuilt.
  void finishVertices(VtSortedSet& set);
  void finishVertices();
  // A polygon or mesh at that index replaced by its textured form with (0, 0)
  // per vertex; other kinds returned as they are; null outside the elements.
  Vag_BodyElement* makeElementTextured(int index);
  // Takes the listed elements of this body out of the element array and
  // the pass lists, and deletes them.
  void removeElements(const VtArray<Vag_BodyElement*>& list);
  // Joins the vertices of surface elements at equal positions, averaging
  // their flex weights per body; nothing on a body without a parent.
  void mergeCoincidentVertices();
  // Deletes the vertices no element uses, with their effect-table entries.
  void purgeUnusedVertices();
  // Textured meshes over partly transparent texels become triangles.
  void splitTransparentMeshes();
  // A copy in this body of a polygon or mesh of another body (effects taken
  // relative to the source body and its parent); null for other kinds.
  Vag_BodyElement* copyElement(const Vag_BodyElement& element, int sourceBodyId, int sourceParentId,
                               const VtCoordSystem* transform = nullptr);

  // Tree queries (VagBodyQueries.cpp). Walks up end at a body with id 0 or
  // at a body without a parent.
  // From the top of the chain (a body with id 0, or a parentless one) down
  // to this body.
  void ancestorList(VtDArray<VagBody*>& list);
  // Body 0 is never reported as an ancestor.
  bool isDescendantOf(const VagBody& other) const;
  bool hasChildWithId(int id) const;
  // Depth first, the body before its children.
  VagBody* findById(int id);
  // The OR over the body and every descendant; every body is called.
  bool anyInTree(bool (VagBody::*op)());
  // The same over the descendants only.
  bool anyInChildren(bool (VagBody::*op)());
  // The vertices of the body, then of each child's tree.
  void visitVertices(VagVertexVisitor& visitor);

  // Materials and texture coordinates of the live elements and bones.
  // Distinct, bones' first, in order of first use.
  void collectMaterials(VtDArray<VagMaterial*>& out) const;
  bool usesMaterial(const VagMaterial* material) const;
  // The first element without a material; its kind to kind when given.
  bool firstElementWithoutMaterial(int* kind = nullptr) const;
  // Appends the (s, t) records of the textured polygons and strips, in
  // element and vertex order.
  void collectTextureCoords(VtDArray<VaTextureCoords>& out) const;

  // Vertices and model data.
  void transformVertexSet(const VtCoordSystem& m);
  void appendVertexSet(VtDArray<VagVertex*>& out) const;
  // Stored parent id, id, name and rest placement.
  void toModelBody(VaBodyObj& out) const;
  void restRotation(VtMatrix3& out) const;
  // Flex2 effects toward body k, and every flex effect when k is the stored
  // parent.
  void removeEffectsToward(int k);
  // Each vertex moves its weight from one body to another (moveFlexWeight).
  void retargetVertexEffects(int flexBodyBefore, int fromBody, int flexBodyAfter, int toBody);

  // Bones from the hierarchy (VagModelBodyEdit.cpp): one to the mean
  // origin of the children, then one from there to each child elsewhere;
  // a leaf gets a zero-length bone when boneForLeaf (unless it has exactly
  // one bone). Nothing for a null material or body 0.
  void makeBones(VagMaterial* material, bool boneForLeaf);
  // Product of scale · restLocal from the body up to, not including, body 0.
  VtCoordSystem modelSpaceTransform() const;
  // Moves a polygon or mesh to the target keeping its model-space place;
  // false, with an error and the element left where it is, for an element
  // the target cannot copy.
  bool moveElementTo(Vag_BodyElement* element, VagBody& target);
  // The rest placement takes the body's local pose at the frame (through
  // its body map), for the body and then every child, depth first.
  void bakeFramePose(const VaGraphicMapping& mapping, const VaFrame& frame);
  // Every vertex through m (with the divide by w), then captureRestState;
  // the descendant form does it for every body below, depth first, each
  // updated after.
  void transformVertices(const VtCoordSystem& m);
  void transformDescendantVertices(const VtCoordSystem& m);

  // Shadow data, made on request.
  void buildShadowVolume();
  void deleteShadowVolume();

  // Markers of the body, its elements, vertices, texture coordinates and
  // override material, and every child, valid.
  bool isValid() const;

  uint64_t magic = kMagic;
  int bodyId = -1;
  int storedParentId = -1;
  VtStr bodyName;
  // Per-frame drawing state, set by the animation before each draw.
  bool hidden = false;
  bool pickable = true;
  bool highlightBox = false;
  int axesMode = 0;  // 0 none, 1 axes, 2 labelled axes
  bool boundingBoxStyle = false;
  bool wireFrame = false;
  bool flatShading = false;
  bool showSkin = false;
  bool showBones = false;
  bool skipDeformation = false;
  bool bonesPickOnly = false;
  unsigned highlightColour = 0xFFFFFF;
  float axesSize = 100;
  float minX = FLT_MAX, maxX = -FLT_MAX;
  float minY = FLT_MAX, maxY = -FLT_MAX;
  float minZ = FLT_MAX, maxZ = -FLT_MAX;
  bool boundsValid = false;
  VagBody* parentBody = nullptr;
  VtCoordSystem restLocal;
  float scaleFactor = 1.0f;
  VtDArray<VagBody*> children;
  VagShadowVolume* shadowVolume = nullptr;  // owned
  VtPoint savedTranslation;
  VtCoordSystem drawMatrix;
  VagGraphicModel* model = nullptr;
  VtCoordSystem restWorld;
  VtCoordSystem poseWorld;
  VagMaterial** axesMaterials = nullptr;  // the model's three (x, y, z)
  VagMaterial* mainMaterial = nullptr;
  VagMaterial* overrideMaterial = nullptr;
  VtNullable<unsigned> overrideColour;  // alpha in the top byte
  VtSortedSet vertexSet;
  VtDArray<VagVertex*> vertices;  // owned
  VtDArray<VagBody_EffectVertex> effectVertices;
  // Owned; may be longer than elementCount, the tail holding nulls.
  VtDArray<Vag_BodyElement*> elements;
  VtDArray<Vag_BodyElement*> transparentElements;
  VtDArray<Vag_BodyElement*> opaqueElements;
  VtDArray<Vag_BodyRenderElement*> renderElements;  // owned
  int renderElementCount = 0;
  bool hasTransparentParts = false;
  VtDArray<VagBone> bones;
  int elementCount = 0;
  bool normalsComputed = false;
  float* vertexArray = nullptr;
  float* normalArray = nullptr;
  float* texCoordArray = nullptr;
  bool hasMovingVertices = false;
  // How often the render data was built (deferred rebuilds not counted).
  int renderDataRebuilds = 0;

 protected:
  // Deletes the elements, the vertices and the render data, without the
  // classification and update that follow in the public clears.
  void deleteGeometry();
  void freeRenderData();

 private:
  // The render elements of pass 0 with the client arrays they need.
  void drawRenderElements(bool flat, bool ownMaterials);
};

// Free forms of the tree queries.
// The last body both ancestor lists share from the top; null when their
// tops differ or a body is null.
VagBody* VagCommonAncestor(VagBody* a, VagBody* b);
// Null for an empty list, the body itself for one.
VagBody* VagCommonAncestor(const VtArray<VagBody*>& bodies);
// isDescendantOf through the generic body interface.
bool VagIsDescendantOf(const VaGenericBody& body, const VaGenericBody& other);
// Every entry becomes the mass of its body's whole subtree; the subtree's
// mass is returned (a body without an entry passes its children's sum up).
struct VaBodyMass;
float VagAccumulateMasses(VagBody& body, VtArray<VaBodyMass>& masses);

// Three arrows from the origin, length 10 x size / 100, in the axis
// materials (x, y, z; none applied when null).
void VagDrawFixedAxes(bool labelled, VagMaterial** axisMaterials, float size);

// The rest frame of a body mapped into the frame of body 0, through the
// bodies' scales and coordinate systems; works on any body of the model
// interface.
void VagRestTransformToRoot(const VaGenericBody& body, VtCoordSystem& out);

// Defers the render-data rebuilds of many bodies to one point: while it
// defers, a rebuild only remembers the body; turning the deferral off
// rebuilds each remembered body once.
class VagBodyUpdateBatch {
 public:
  VagBodyUpdateBatch() = default;
  explicit VagBodyUpdateBatch(bool deferred) : deferred_(deferred) {}
  VagBodyUpdateBatch(const VagBodyUpdateBatch&) = delete;
  VagBodyUpdateBatch& operator=(const VagBodyUpdateBatch&) = delete;

  // True when the batch defers; the body is then remembered.
  bool visit(VagBody* body);
  void setDeferred(bool deferred);
  bool deferred() const { return deferred_; }
  int pendingCount() const { return int(pending_.size()); }

 private:
  bool deferred_ = false;
  VtVec<VagBody*> pending_;  // each body once, in the order first seen
};

// Pads a box without elements: a bone's extremes plus this much.
constexpr float kVagBoneBoundsPadding = 0.06f;
