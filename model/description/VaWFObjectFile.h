/*
 * Declares the passage between OBJ text and the graphic model, in both directions. For import, the
 * functions take a VaWFObjectFile, an object with its material library, and hand its faces, curves
 * and surfaces to a VaMDGeometryBuilder, which holds points, texture coordinates and material
 * groups for a model description. VaWFConversion carries the builder, scale and coordinate system
 * to the single converters. For export, bodies are added to an object through coordinate maps that
 * give positions and texture pairs their OBJ indices, and materials become library records.
 */
#pragma once
// An OBJ file with its material library, and its conversion into and out of
// the graphic model through the model description.
#include <map>
#include <utility>

#include "model/VaElementIndexer.h"
#include "model/VaGraphicModelData.h"
#include "model/description/VaModelDescription.h"
#include "model/description/VaWFMaterialLib.h"
#include "model/description/VaWFObject.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VaWFObjectFile {
 public:
  VaWFObjectFile() = default;
  // Works through the members' own copying: the object gets new records and groups, so a VaWFGroup
  // pointer taken from the source does not belong to the copy, and the library's directory starts
  // null in the copy.
  VaWFObjectFile(const VaWFObjectFile& other) = default;
  VaWFObjectFile& operator=(const VaWFObjectFile& other);
  ~VaWFObjectFile() { library.clear(); }

  // True when the process-wide chain holds an error afterwards.
  bool read(const char* path, bool skipNormals);
  void readMaterialLibrary(const char* objPath, VtExceptionHandler& handler);
  // Reports to the handler the caller passes, where read() leaves its errors on the process-wide
  // chain.
  void readMaterialLibraryFrom(const VtStr& directory, VtExceptionHandler& handler);

  // The model's surfaces as OBJ faces and its materials as library records.
  void fromGraphicModel(const VaGraphicModelData& model, int bodyId, float scale);
  void nameMaterialGroups(const VtList<VaMaterial*>& materials);

  VaWFObject object;
  VaWFMaterialLib library;
};

class VaMDGeometryBuilder {
 public:
  VaMDGeometryBuilder(const VtStr& bodyName, VaModelDescription& description);
  void flush();

  VaMDGeometry* geometry = nullptr;
  VtStr bodyName;
  VaModelDescription* description;
  // Keyed by material name, so faces naming the same material can share one group however they are
  // spread over the file.
  std::map<VtStr, VaMDMaterialGroup*> materialGroups;
  VtDArray<VtPoint> points;
  VtDArray<VaTextureCoords> textureCoords;
  std::map<int, int> vertexIndexMap;
  // Matches exact float pairs: two texture coordinates that differ in the last bit are different
  // keys, while 0 and -0 are the same one.
  std::map<std::pair<float, float>, int> textureIndexMap;

  // The group of a material, made on first use.
  VaMDMaterialGroup* materialGroup(const VtStr& materialName);
};

// Holds plain pointers and deletes nothing: the builder and the coordinate system must outlive it.
struct VaWFConversion {
  VaMDGeometryBuilder* builder;
  bool transform;
  float scale;
  const VtCoordSystem* coordSystem;
};

// Borrows the model and the description in the same way; both must stay alive while it is used.
struct VaWFMaterialResolver {
  VaGraphicModelData* model;
  VaModelDescription* description;

  int defaultMaterialId(bool* created);
  int materialId(const VaWFObjectFile& file, const VtStr& name, bool* created);
};

VaMDGeometry* VaMDNewGeometry(const VtStr& bodyName, VaModelDescription& description);

void VaImportWFObject(VaGraphicModelData& model, int bodyId, const VaWFObjectFile& file,
                      bool removeDuplicates, bool verbose, float scale);
void VaImportWFObjectIntoDescription(VaModelDescription& description, int bodyId, const VaWFObjectFile& file,
                                     bool removeDuplicates, bool verbose, float scale);
int VaImportWFGroup(VaGraphicModelData& model, const VaWFObjectFile& file, int bodyId, const VaWFGroup* group,
                    bool transform, float scale, bool removeDuplicates, bool verbose);
int VaImportWFGroupIntoDescription(VaModelDescription& description, const VaWFObjectFile& file, int bodyId,
                                   const VaWFGroup* group, bool transform, float scale, bool removeDuplicates,
                                   bool verbose);
// Here scale comes before verbose, the reverse of VaImportWFObject(). A float and a bool convert
// into each other silently, so a call with the two swapped still compiles.
int VaWFAddObjectToDescription(VaGraphicModelData& model, VaModelDescription& description, int bodyId,
                               const VaWFObjectFile& file, bool removeDuplicates, float scale, bool verbose);
// Takes scale before transform, while VaImportWFGroup() and VaWFConvertObject() take transform
// first. The compiler does not catch an exchange of the two.
int VaWFAddGroupToDescription(VaGraphicModelData& model, VaModelDescription& description,
                              const VaWFObjectFile& file, int bodyId, const VaWFGroup* group, float scale,
                              bool transform, bool removeDuplicates, bool verbose);
int VaWFConvertObject(VaGraphicModelData& model, VaMDGeometryBuilder& builder, const VaWFObjectFile& file,
                      int bodyId, const VaWFGroup* group, bool transform, float scale,
                      VtDArray<bool>* faceMarks, VtDArray<bool>* surfaceMarks, VtDArray<bool>* curveMarks,
                      bool removeDuplicates, bool verbose);
void VaWFConvertFace(VaGraphicModelData& model, const VaWFConversion& conv, const VaWFObjectFile& file,
                     const VaWFElement& face, bool removeDuplicates, bool verbose);
// A surface or curve whose counts, indices, order or knots cannot be sampled
// is skipped with a warning; false then.
bool VaWFConvertSurface(VaGraphicModelData& model, const VaWFConversion& conv, const VaWFObjectFile& file,
                        const VaWFSurface& surface);
bool VaWFConvertCurve(VaGraphicModelData& model, const VaWFConversion& conv, const VaWFObjectFile& file,
                      const VaWFCurve& curve);

void VaMaterialFromWF(VaMaterial& material, const VaWFMaterial& source, int id, const VtStr& directory);
VtStr VaWFResolveMapPath(const VtStr& name, const VtStr& directory);
void VaWFReportMissingMaterials(const VaWFMaterialLib& library);
void VaWFSuppressMissingMaterialReport(bool suppress);
bool VaWFMissingMaterialReportSuppressed();
// The process-wide names asked for and not found since the last report.
VtList<VtStr>& VaWFMissingMaterialNames();

VtStr VaBodyNameById(const VaGraphicModelData& model, int id);
VtStr VaMaterialNameById(const VaGraphicModelData& model, int id);
void VaBodyWorldCoordSystem(VtCoordSystem& out, const VaBody& body);
bool VaWFGroupListIndex(const VaWFGroupList& list, const VaWFGroup* group, int* position);
void VaBodyOrigin(VtPoint& out, const VaBody& body);

// Position (x, y, z) or texture pair (s, t, 0) to 1-based OBJ index.
class VaWFCoordIndexMap {
 public:
  int vertexIndex(VaWFObjectFile& file, const VaVertex& vertex, float scale);
  int textureVertexIndex(VaWFObjectFile& file, const VaTextureCoords& coords);

 private:
  // Orders by a, then b, then c, on exact values: (1, 2, 3) comes before (1, 2, 4), and positions
  // that differ by a rounding error remain two keys. The coordinates must be real numbers, because
  // a NaN compares false both ways and would break the ordering the map relies on.
  struct Key {
    float a, b, c;
    bool operator<(const Key& o) const {
      if (a != o.a) return a < o.a;
      if (b != o.b) return b < o.b;
      return c < o.c;
    }
  };
  std::map<Key, int> map_;
};

// The triangles of a triangle mesh as vertex positions, honouring the swap
// flags.
class VaTMeshTriangleWalker {
 public:
  // Keeps a pointer to the mesh, which must outlive the walker and stay unchanged during the walk.
  explicit VaTMeshTriangleWalker(const VaTMesh& mesh) : mesh_(&mesh), strip_(mesh) {}
  // False when the mesh has no more triangles.
  bool next(int& a, int& b, int& c);

 private:
  const VaTMesh* mesh_;
  VaTMeshStripWalker strip_;
};

void VaWFAddBodyToObject(const VaGraphicModelData& model, const VaBody& body, VaWFCoordIndexMap& vertices,
                         VaWFCoordIndexMap& textureVertices, const std::map<int, VaWFGroup*>& materialGroups,
                         VaWFObjectFile& file, float scale);
// The map is ordered by the address of the group, so walking it gives an order that can differ
// from run to run and follows neither names nor ids.
void VaWFAddMaterialsToLibrary(VaWFMaterialLib& library,
                               const std::map<const VaWFGroup*, const VaMaterial*>& groups,
                               const VaWFObject& object);
void VaWFMaterialFromMaterial(VaWFMaterial& record, const VaMaterial& material);
