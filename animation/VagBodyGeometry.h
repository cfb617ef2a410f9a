#pragma once
// Helpers of a body's geometry construction: the vertex table of one
// model-description geometry record, the removal of repeated vertices from
// a face, and material look-up by name.
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

struct VaMDVertices;
class VaTextureCoords;
class VagMaterial;
class VagVertex;

// While one geometry record is built: the body vertex of each model vertex
// of the record's vertex set, made on first use. The running count belongs
// to the whole build and is carried from record to record, so that new
// vertices go after the body's existing ones.
struct VagBodyVertexTable {
  VagBodyVertexTable(const VaMDVertices* record, VtDArray<VagVertex*>& bodyVertices, int& runningCount);

  // Model index i (0-based) must be inside the record.
  VagVertex* getVertex(int i);
  bool hasIndex(int i) const { return i >= 0 && i < indexMap.count(); }

  VtDArray<int> indexMap;  // body vertex index per model vertex, -1 until used
  const VaMDVertices* record;
  VtDArray<VagVertex*>& vertices;
  int& count;
};

// Drops each vertex equal in position to the one before it (walking on
// after a removal, so of three equal neighbours only the middle one goes),
// then the last one when it repeats the first; texture coordinates go with
// their vertices. True when something was removed.
bool VagRemoveRepeatedVertices(VtDArray<VagVertex*>& vertices, VtDArray<VaTextureCoords>* coords = nullptr);

// The first non-null material of that name, or null.
VagMaterial* findMaterialByName(const VtArray<VagMaterial*>& materials, const VtStr& name);
