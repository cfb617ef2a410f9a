#pragma once
// The model description: the text-level form of a 3-D model, everything
// named by text as the version-2 graphic model file spells it. Each list
// owns its records; copies are deep. Nothing here reads files, and no add
// operation checks names or ids (the reader does).
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "model/VaPolygon.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

struct VaMDCoordSystem {
  VtPoint translation;
  VtPoint rotation;  // angles about X, Y and Z
  // Axis numbers 1 = X, 2 = Y, 3 = Z in the order the rotations compose.
  VtDArray<int> rotationOrder{3, 2, 1};

  void setRotation(const float* angles) { rotation = VtPoint(angles[0], angles[1], angles[2]); }
  // The COORDINATE_SYSTEM block; false after reporting.
  bool read(const VtStr& text);
  // Rotation from the angles in their order, translation row, last column 0 0 0 1.
  VtCoordSystem toCoordSystem() const;
};

struct VaMDBody {
  VtStr name;
  VtNullable<int> id;
  VaMDCoordSystem coordSystem;
  VtStr parentName;  // "GLOBAL": directly below the reference body

  // The BODY block; false after reporting.
  bool read(const VtStr& text);
  // The text and " for body \"<name>\"." (or "." while the body has no name).
  void reportError(const char* text) const;

  // The body's transform (the Part's VaMDBody::coordSystem operation; the
  // member of that name is the record).
  VtCoordSystem coordSystemMatrix() const { return coordSystem.toCoordSystem(); }
};

struct VaMDSliderGroup {
  VtStr name;
  VtDArray<VtStr> sliders;
  VtDArray<int> order;  // indexes into sliders, by ascending slider name

  void setSliders(const VtArray<VtStr>& names);
  // The index into sliders of the named slider, or -1.
  int sliderIndex(const VtStr& name) const;
  bool read(const VtStr& text);
};

struct VaMDTexture {
  VtStr name;
  VtStr alphaOverrideImage;
  int type = 0;  // 0 "2D_DECAL", 1 "2D_ENV", 2 "CUBE_ENV"
  int unit = -1;

  // Names are expanded and, when relative, joined to the directory.
  bool read(const VtStr& text, const VtStr& directory);
};

template <>
struct VtBytewiseMovable<VaMDTexture> : std::true_type {};

struct VaMDMaterial {
  VtStr name;
  VtNullable<VtPoint> emission;
  VtNullable<VtPoint> ambient;
  VtNullable<VtPoint> diffuse;
  VtNullable<VtPoint> specular;
  VtNullable<float> shininess;
  VtNullable<float> alpha;
  VtDArray<VaMDTexture> textures;

  // The six values and the name of "default_material".
  void setDefaultMaterial();
  // Name, the first attribute of each slot, and the textures of a material.
  void setFrom(const VaMaterial& material);
  bool read(const VtStr& text, const VtStr& directory);
};

struct VaMDFlexVEffects {
  struct Weight {
    float weight;
    int vertexIndex;  // 1-based
  };
  VtStr bodyName;
  VtDArray<Weight> weights;

  bool hasUniqueVertices() const;
  bool read(const VtStr& text);
};

struct VaMDBlendVEffects {
  struct Vector {
    float x, y, z;
    int vertexIndex;  // 1-based
  };
  VtStr sliderGroupName;
  VtStr sliderName;
  VtDArray<Vector> vectors;

  bool read(const VtStr& text);
};

class VaMDVertexEffects {
 public:
  VaMDVertexEffects() = default;
  VaMDVertexEffects(const VaMDVertexEffects& other) { append(other, true); }
  VaMDVertexEffects& operator=(const VaMDVertexEffects& other);
  ~VaMDVertexEffects() { clear(); }

  void addFlex(const VaMDFlexVEffects& e) { flex.append(new VaMDFlexVEffects(e)); }
  void addBlend(const VaMDBlendVEffects& e) { blend.append(new VaMDBlendVEffects(e)); }
  // Copies of the other's blend effects, then of its flex effects.
  void append(const VaMDVertexEffects& other) { append(other, false); }
  void offsetVertexIndices(int delta);
  void clear();
  bool read(const VtStr& text);
  void renameFlexBodies(const std::map<VtStr, VtStr>& map);

  VtList<VaMDFlexVEffects*> flex;
  VtList<VaMDBlendVEffects*> blend;

 private:
  void append(const VaMDVertexEffects& other, bool flexFirst);
};

struct VaMDVertices {
  VtStr name;  // null: an unnamed set
  VtDArray<VtPoint> coordinates;
  VaMDVertexEffects effects;

  void clear();
  void clearEffects() { effects.clear(); }
  void appendEffects(const VaMDVertexEffects& other) { effects.append(other); }
  bool read(const VtStr& text);
  bool readCoordinates(const VtStr& text);
  void renameBodies(const std::map<VtStr, VtStr>& map);
};

// A flat list of elements: element k uses indices[offsets[k]] up to
// indices[offsets[k + 1]].
template <class Index>
struct VaMDIndexSetOf {
  VtDArray<Index> indices;
  VtDArray<unsigned long> offsets{0ul};

  int count() const { return offsets.count() > 0 ? offsets.count() - 1 : 0; }
  // Appends one element of n indices.
  void addElement(const Index* first, int n) {
    for (int i = 0; i < n; ++i) indices.append(first[i]);
    offsets.append(static_cast<unsigned long>(indices.count()));
  }
  void clear() {
    indices.clear();
    offsets.clear();
    offsets.append(0ul);
  }
};

struct VaMDTVertexIndex {
  int vertexIndex;   // 1-based
  int textureIndex;  // 1-based
};

using VaMDIndexSet = VaMDIndexSetOf<int>;
using VaMDVertexIndexSet = VaMDIndexSetOf<VaMDTVertexIndex>;

struct VaMDBone {
  VtPoint first;
  VtPoint second;
};

class VaMDElementVisitor {
 public:
  virtual ~VaMDElementVisitor() = default;
  virtual void polygon(const int* indices, int n) = 0;
  virtual void texturedPolygon(const VaMDTVertexIndex* indices, int n) = 0;
  virtual void triangleStrip(const int* indices, int n) = 0;
  virtual void texturedTriangleStrip(const VaMDTVertexIndex* indices, int n) = 0;
};

struct VaMDMaterialGroup {
  // Textured polygons and strips become plain ones (appended after them).
  void removeTextures();
  // The MATERIAL_GROUP block; materials null under MATERIALS: EXTERNAL.
  bool read(const VtStr& text, const VtDArray<VaMDMaterial*>* materials);
  // False, after reporting, for an element index above the vertex count.
  bool checkVertexIndices(int vertexCount) const;

  VtStr materialName;
  VtDArray<VaMDBone> bones;
  VaMDIndexSet polygons;
  VaMDIndexSet triangleStrips;
  VaMDVertexIndexSet texturedPolygons;
  VaMDVertexIndexSet texturedTriangleStrips;
  VaMDIndexSet lines;
  int lineWidth = 1;

  void clear();
  // Bones plus the elements of the five element lists.
  int elementCount() const;
  // Any element of the five lists (bones do not count).
  bool hasElements() const;
};

class VaMDGeometry {
 public:
  VaMDGeometry() = default;
  VaMDGeometry(const VaMDGeometry& other);
  VaMDGeometry& operator=(const VaMDGeometry& other);
  ~VaMDGeometry();

  VaMDMaterialGroup* addMaterialGroup(const VaMDMaterialGroup& group);
  int textureCoordCount() const { return textureCoords.count(); }
  VaMDMaterialGroup* findMaterialGroup(const VtStr& materialName) const;
  // Any group with an element (bones do not count).
  bool hasElements() const;
  void clear();
  void removeTextures();
  void forEachElement(VaMDElementVisitor& visitor) const;
  bool read(const VtStr& text, const VtDArray<VaMDMaterial*>* materials);

  VtStr bodyName;
  VtStr verticesName;  // null: no vertex set
  VtDArray<VaTextureCoords> textureCoords;
  VtList<VaMDMaterialGroup*> materialGroups;
};

struct VaMDInclude {
  VtStr fileName;
  int bodyIdOffset = 0;
  VtStr bodyNameSuffix{""};

  bool read(const VtStr& text);
};

// Visitors of VaModelDescription::forEachBodyVertices and forEachBodyGeometry.
class VaMDBodyVerticesVisitor {
 public:
  virtual ~VaMDBodyVerticesVisitor() = default;
  virtual void visit(VaMDBody& body, VaMDVertices& vertices) = 0;
};
class VaMDBodyGeometryVisitor {
 public:
  virtual ~VaMDBodyGeometryVisitor() = default;
  virtual void visit(VaMDBody& body, VaMDGeometry& geometry) = 0;
};

class VaMDBodyGroupVisitor {
 public:
  virtual ~VaMDBodyGroupVisitor() = default;
  virtual void visit(VaMDBody& body, VaMDMaterialGroup& group) = 0;
};

class VaGraphicModelData;
class VaBody;
class VaMDVertexCollector;

class VtExceptionHandler;

class VaModelDescription {
 public:
  VaModelDescription() = default;
  VaModelDescription(const VaModelDescription& other);
  VaModelDescription& operator=(const VaModelDescription& other);
  ~VaModelDescription() { clear(); }

  // Deletes every record; the unit names become null.
  void clear();

  VaMDBody* addBody(const VaMDBody& body);
  VaMDMaterial* addMaterial(const VaMDMaterial& material);
  VaMDVertices* addVertices(const VaMDVertices& vertices);
  VaMDGeometry* addGeometry(const VaMDGeometry& geometry);
  void addSliderGroup(const VaMDSliderGroup& group);
  void addInclude(const VaMDInclude& include);
  void setSliderGroups(const VtArray<VaMDSliderGroup>& groups);
  // Adds a "default_material" made by VaMDMaterial::setDefaultMaterial.
  VaMDMaterial* addDefaultMaterial();

  VaMDMaterial* findMaterial(const VtStr& name) const;
  VaMDBody* findBody(const VtStr& name) const;
  VaMDVertices* findVertices(const VtStr& name) const;
  void geometriesForBody(VtArray<VaMDGeometry*>& out, const VtStr& bodyName) const;
  void childBodies(VtArray<VaMDBody*>& out, const VtStr& name) const;
  VaMDBody* findBodyById(int id) const;
  int maxBodyId() const;
  bool isEmpty() const;
  bool isEmptyWithIncludes() const;
  void textureNames(VtArray<VtStr>& out) const;

  void removeVertices(const VtStr& name);
  void clearIncludes();
  void forEachBodyVertices(VaMDBodyVerticesVisitor& visitor);
  void forEachBodyGeometry(VaMDBodyGeometryVisitor& visitor);
  void forEachBodyMaterialGroup(VaMDBodyGroupVisitor& visitor);

  // Edits of whole descriptions.
  void usedMaterialNames(VtList<VtStr>& names) const;
  void removeMaterialsNotIn(const VtList<VtStr>& names);
  void renameMaterial(const char* oldName, const char* newName);
  void removeGeometries(const char* bodyName);
  void clearGeometry();

  // The version-2 file. Readers clear the process-wide chain at their
  // entry and return whether their own operation added no error.
  bool readFile(const char* path, bool resolve);
  bool readWithHeader(std::istream& in, const VtStr& directory, bool resolve, const VtStr& cacheKey);
  bool readWithHeader(std::istream& in, const VtStr& directory, bool resolve);
  bool read(std::istream& in, const VtStr& directory, bool resolve, const VtStr& cacheKey);
  bool read(std::istream& in, const VtStr& directory, bool resolve);
  // As read, without clearing the process-wide chain: for a reader that
  // reads a description inside its own read.
  bool readContinuing(std::istream& in, const VtStr& directory, bool resolve, const VtStr& cacheKey);
  static bool checkHeader(std::istream& in, float* version = nullptr);
  static bool readFileVersion(const char* fileName, float* version, VtExceptionHandler& handler);
  bool parse(std::istream& in, const VtStr& directory);
  bool readUnits(const VtStr& text);
  bool checkGeometries() const;
  bool checkVertexEffects() const;
  bool checkBlendSliders() const;

  // The version-2 writer; the file is saved through a temporary file and
  // stored in the current cache. False after reporting.
  bool write(std::ostream& out) const;
  bool writeFile(const char* path) const;

  // Includes and merging.
  bool resolveIncludes();
  bool mergeInclude(const VaModelDescription& sub, int offset, const char* suffix);
  bool checkDuplicateBodyIds(const VaModelDescription& other) const;
  bool checkDuplicateBodyNames(const VaModelDescription& other) const;
  void renameBodies(const std::map<VtStr, VtStr>& map);
  // The name of the first material equal (as graphic-model materials) to
  // the given one, or null.
  VtStr matchingMaterialName(const VaMDMaterial& material, bool compareTextures) const;

  // Into a graphic model: bodies and materials, then the geometries.
  void toGraphicModel(VaGraphicModelData& model) const;
  // Flag, slider groups, units, materials and bodies.
  void convertBodiesAndMaterials(VaGraphicModelData& model) const;
  void addMaterialsTo(VaGraphicModelData& model, bool includeBoneMaterial, bool skipExisting) const;
  // Refuses (error naming the body) an id below 1, above VaMaxBodyId or
  // already taken, and a hierarchy deeper than VaMaxBodyDepth; earlier
  // bodies stay. False on error.
  bool addBodiesTo(VaGraphicModelData& model) const;
  // Indices outside their ranges are refused with an error. False on error.
  bool convertToGraphicModel(VaGraphicModelData& model, bool withBones) const;

  // From a graphic model (adds bodies, materials, vertex sets, geometries;
  // replaces slider groups, units and the flag).
  void fromGraphicModel(const VaGraphicModelData& model, bool mergeVertices);
  void addBodyOf(const VaGraphicModelData& model, const VaBody& body);
  void addBodyTreeOf(const VaGraphicModelData& model, const VaBody& body);
  void addBodiesOf(const VaGraphicModelData& model);
  void addMaterialsOf(const VaGraphicModelData& model);
  void addMaterialOf(const VaMaterial& material);
  void addVerticesOf(const VaGraphicModelData& model, const VaBody& body,
                     const VaMDVertexCollector& collector);
  void addGeometryOf(const VaGraphicModelData& model, const VaBody& body,
                     const VaMDVertexCollector* collector);
  void addBodyGeometryOf(const VaGraphicModelData& model, int bodyIndex, bool mergeVertices);
  void mergeGeometry(const VaModelDescription& other);

  bool bodiesExternal = false;
  bool materialsExternal = false;
  VtStr lengthUnits{"INCHES"};
  float lengthScale = 1.0f;
  VtStr angleUnits{"RADIANS"};
  float angleScale = 1.0f;
  bool combineVertexNormals = true;
  VtDArray<VaMDBody*> bodies;
  VtDArray<VaMDSliderGroup*> sliderGroups;
  VtDArray<VaMDMaterial*> materials;
  VtDArray<VaMDVertices*> vertices;
  VtDArray<VaMDGeometry*> geometries;
  VtDArray<VaMDInclude*> includes;

 private:
  void copyFrom(const VaModelDescription& other);
  bool readFileOnChain(const char* path, bool resolve, std::vector<std::string>& chain);
  bool readOnChain(std::istream& in, const VtStr& directory, bool resolve, const VtStr& cacheKey,
                   std::vector<std::string>& chain);
  bool resolveIncludesOnChain(std::vector<std::string>& chain);
};

// The deepest body hierarchy the conversions accept (their walks recurse).
constexpr int VaMaxBodyDepth = 1000;

// The stored new name of a body, or the name itself.
VtStr VaMDMapName(const std::map<VtStr, VtStr>& map, const VtStr& name);
void VaMDRenameByMap(VtStr& name, const std::map<VtStr, VtStr>& map);
// The element blocks: one element per line.
bool VaMDReadIndexLines(const VtStr& text, VaMDIndexSet& set, bool closed, bool twoSuffice,
                        const char* element);
bool VaMDReadTexturedIndexLines(const VtStr& text, VaMDVertexIndexSet& set, bool closed, const char* element);

// The conventional name of a body's vertex set: the name and "_vertices".
VtStr VaMDVerticesName(const VtStr& bodyName);
