#pragma once
// A drawable body: one node of a drawable graphic model's skeleton tree. It
// owns the geometry attached to that body (vertices, elements, bones), the
// matrices that place it at rest and in the current pose, the table of the
// vertices that deform at draw time, and the GL arrays and render elements
// built from its geometry. It does not own its parent, its children (the
// model owns every body), its materials or the model.
//
// Matrices are row-vector matrices: a posed world matrix is
// S · pose · restLocal · parent's poseWorld, S the body's uniform scale.
#include <cfloat>
#include <cstdint>
#include <iosfwd>

#include "drawing/VagBone.h"
#include "model/VaBody.h"
#include "scene/Vag_ModelComponent.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtSortedSet.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"

struct VaMDBone;
class VagGraphicModel;
class VagMaterial;
class VagShadowVolume;
class VagVertex;
class VagVertexVisitor;
class VaTextureCoords;
class Vag_BodyElement;
class Vag_BodyRenderElement;

// A vertex that carries effects, with the rest state its deformation
// starts from.
struct VagBody_EffectVertex {
  float restPosition[3];
  float restNormal[3];
  VagVertex* vertex;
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

  // Bones.
  void clearBones();
  // One bone per record (first and second end point), with the material.
  void addBones(const VtArray<VaMDBone>& records, VagMaterial* material);
  void addBone(const VagBone& bone);
  void addModelBone(const VaBone& model, VagMaterial* material);
  void updateBones();
  // Taken on at each bone's next rebuild.
  void setBoneSides(int sides);

  // Bounds in the body's own coordinates.
  void computeBounds();
  void boundsWithBones(float& minXOut, float& maxXOut, float& minYOut, float& maxYOut, float& minZOut,
                       float& maxZOut, float radius, int sideCount);
  float largestExtent();
  float largestCoordinate();
  // "<name> (<id>): minX maxX, minY maxY, minZ maxZ" and a line end.
  void print(std::ostream& out);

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

 protected:
  // Deletes the elements, the vertices and the render data, without the
  // classification and update that follow in the public clears.
  void deleteGeometry();
  void freeRenderData();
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

// Pads a box without elements: a bone's extremes plus this much.
constexpr float kVagBoneBoundsPadding = 0.06f;
