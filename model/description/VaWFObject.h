#pragma once
// Wavefront OBJ text: the contents of one file (vertices, texture vertices,
// normals, parameter-space vertices, faces and lines, groups, material names,
// B-spline and Bezier curves and B-spline surfaces), the reader of the OBJ
// subset the mesh import uses, the writer, and merging of two files.
#include <iosfwd>
#include <memory>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

struct VaWFGroup {
  explicit VaWFGroup(const VtStr& n) : name(n) {}
  ~VaWFGroup() { marker = 0; }
  VaWFGroup(const VaWFGroup&) = delete;
  VaWFGroup& operator=(const VaWFGroup&) = delete;

  int marker = 43969;
  VtStr name;
};

// A sequence of groups, not owned. Copies share their storage until one of
// them changes, so the many vertices and elements read under one "g"
// statement hold one list between them.
class VaWFGroupList {
 public:
  int count() const { return list_ ? int(list_->size()) : 0; }
  VaWFGroup* operator[](int i) const { return (*list_)[size_t(i)]; }
  void append(VaWFGroup* group);
  void clear() { list_.reset(); }
  VaWFGroup* const* begin() const { return list_ ? list_->data() : nullptr; }
  VaWFGroup* const* end() const { return list_ ? list_->data() + list_->size() : nullptr; }

 private:
  std::shared_ptr<std::vector<VaWFGroup*>> list_;
};

// The first group of that name, or null.
VaWFGroup* VaWFFindGroup(const VaWFGroupList& list, const VtStr& name);
bool VaWFHasGroup(const VaWFGroupList& list, const VtStr& name);
// Same size, and every group of a has a namesake in b.
bool VaWFSameGroups(const VaWFGroupList& a, const VaWFGroupList& b);

struct VaWFVertex {
  VaWFVertex() = default;
  VaWFVertex(float px, float py, float pz) : x(px), y(py), z(pz) {}
  void addGroup(VaWFGroup* group) { groups.append(group); }

  float x = 0, y = 0, z = 0;
  int marker = 623019;
  VaWFGroupList groups;  // geometric vertices only: the groups current when read
};

struct VaWFParamVertex {
  VaWFVertex vertex;  // u, v, w in x, y, z
  int coordinateCount = 3;
};

class VaWFElement {
 public:
  VaWFElement() = default;
  VaWFElement(const VaWFElement&) = default;
  VaWFElement& operator=(const VaWFElement&) = default;
  ~VaWFElement() { marker = 0; }

  void addVertexIndex(int index);
  // Index of the last vertex added; earlier vertices without one hold 0.
  void setTextureIndex(int index);
  void setNormalIndex(int index);
  void addGroup(VaWFGroup* group) { groups.append(group); }

  int marker = 38940;
  int kind = 0;  // 1 line, 2 face
  VtStr materialName;
  VtDArray<int> vertexIndices;   // 1-based
  VtDArray<int> normalIndices;   // empty, or one per vertex (0: none given)
  VtDArray<int> textureIndices;  // the same rules
  VaWFGroupList groups;
  int vertexCount = 0;
};

struct VaWFCurve {
  int degree = 0;
  bool rational = false;
  VaWFElement controlPoints;  // geometric ("curv") or parameter-space ("curv2") indices
  float startParameter = 0;
  float endParameter = 0;
  bool twoDimensional = false;
  VtDArray<float> parameterValues;
  VtDArray<int> specialPoints;
};

struct VaWFSurface {
  bool rational = false;
  int degreeU = 0;
  int degreeV = 0;
  VaWFElement controlPoints;
  float startU = 0, endU = 0, startV = 0, endV = 0;
  VtDArray<float> parameterValuesU;
  VtDArray<float> parameterValuesV;
  VtDArray<int> specialPoints;
  VtDArray<int> secondList;  // no statement fills it
};

class VaWFObject {
 public:
  VaWFObject() = default;
  VaWFObject(const VaWFObject& other);
  VaWFObject& operator=(const VaWFObject& other);
  ~VaWFObject();

  void clear();
  // Clears the process-wide chain first; false with the reasons there.
  bool readFile(const char* path, bool skipNormals);
  // The statement loop, into an empty object; false with the message on the
  // process-wide chain (the records read before the failure stay).
  bool parse(std::istream& in, bool skipNormals);
  // Saves through the compressed stream, which keeps the old file when the
  // save fails.
  bool writeFile(const char* path) const;
  void write(std::ostream& out) const;

  void addVertex(const VaWFVertex& v) { vertices.append(v); }
  void addTextureVertex(const VaWFVertex& v) { textureVertices.append(v); }
  void addNormal(const VaWFVertex& v) { normals.append(v); }
  void addElement(const VaWFElement& e) { elements.append(new VaWFElement(e)); }
  // A new group, without looking for one of that name.
  VaWFGroup* addGroup(const VtStr& name);
  VaWFGroup* findGroup(const VtStr& name) const;
  void addMaterialName(const VtStr& name) { materialNames.append(name); }

  bool isEmpty() const;
  void scale(float factor);
  void merge(const VaWFObject& other);

  int marker = 65001;
  VtStr materialLibrary;
  VtDArray<VtStr> materialNames;
  VtDArray<VaWFVertex> vertices;
  VtDArray<VaWFVertex> textureVertices;
  VtDArray<VaWFVertex> normals;
  VtDArray<VaWFParamVertex*> paramVertices;
  VtDArray<VaWFElement*> elements;
  VtDArray<VaWFSurface*> surfaces;
  VtDArray<VaWFCurve*> bezierCurves;
  VtDArray<VaWFCurve*> bsplineCurves;
  VtDArray<VaWFGroup*> groups;

 private:
  // The list of this object's groups named as those of list.
  VaWFGroupList ownGroups(const VaWFGroupList& list);
};

// A geometric vertex as the writer writes it, after "g" alone (no groups) or
// its group line.
void VaWFWriteVertex(const VaWFVertex& vertex, std::ostream& out);
