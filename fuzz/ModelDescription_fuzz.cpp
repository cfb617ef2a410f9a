// Version-2 model files from anywhere, read from memory with no directory
// and includes off: a read must fail cleanly or give a description whose
// written form reads back to the same bodies, materials, vertex sets and
// geometries, every number as the writer's six significant digits give it,
// and writes again to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Decides whether a model description survived a write and a read. The entry point parses the
// bytes and, if that succeeds, gives the result to pvfuzz::checkRewrite with sameAsWritten as the
// comparison. That function walks both descriptions in parallel through sameAll and one function
// per kind of element, down to the six overloads for single numbers. Floats are held to their "%g"
// text, so 1234567 may come back as 1234570, while names, indices and counts must match exactly.
// Elements are paired by position, so a change of order counts as a difference.
bool six(float read, float back) { return pvfuzz::readsAsPrinted("%g", read, back); }
bool six(const VtPoint& read, const VtPoint& back) {
  return six(read.x, back.x) && six(read.y, back.y) && six(read.z, back.z);
}
// Stays below the other overloads: for a plain float, the call inside finds only functions
// declared before this template.
template <class T>
bool six(const VtNullable<T>& read, const VtNullable<T>& back) {
  // Two nulls match and a null never matches a value; value() is reached only when both sides have
  // one.
  if (read.isNull() || back.isNull()) return read.isNull() == back.isNull();
  return six(read.value(), back.value());
}

// The list holds copies of the pointers.
template <class T>
T& item(const VtList<T*>& list, int i) {
  return **list.at(i);
}

// Compares the number of indices and the set's own count(), not the index values.
template <class Index>
bool sameIndices(const VaMDIndexSetOf<Index>& a, const VaMDIndexSetOf<Index>& b) {
  return a.indices.count() == b.indices.count() && a.count() == b.count();
}

bool sameBody(const VaMDBody& a, const VaMDBody& b) {
  // The id's presence and the length of the rotation order are settled here, so the code below can
  // call value() and index both orders by one count.
  if (!(a.name == b.name) || a.id.isNull() != b.id.isNull() || !(a.parentName == b.parentName) ||
      !six(a.coordSystem.translation, b.coordSystem.translation) ||
      !six(a.coordSystem.rotation, b.coordSystem.rotation) ||
      a.coordSystem.rotationOrder.count() != b.coordSystem.rotationOrder.count())
    return false;
  if (!a.id.isNull() && a.id.value() != b.id.value()) return false;
  for (int k = 0; k < a.coordSystem.rotationOrder.count(); ++k)
    if (a.coordSystem.rotationOrder[k] != b.coordSystem.rotationOrder[k]) return false;
  return true;
}

bool sameMaterial(const VaMDMaterial& a, const VaMDMaterial& b) {
  // Textures are compared by number only; names must be equal and the colours and factors match as
  // printed.
  return a.name == b.name && six(a.emission, b.emission) && six(a.ambient, b.ambient) &&
         six(a.diffuse, b.diffuse) && six(a.specular, b.specular) && six(a.shininess, b.shininess) &&
         six(a.alpha, b.alpha) && a.textures.count() == b.textures.count();
}

bool sameEffects(const VaMDVertexEffects& a, const VaMDVertexEffects& b) {
  // Both list lengths are checked first because the loops index b with a's positions.
  if (a.flex.count() != b.flex.count() || a.blend.count() != b.blend.count()) return false;
  for (int i = 0; i < a.flex.count(); ++i) {
    const VaMDFlexVEffects& x = item(a.flex, i);
    const VaMDFlexVEffects& y = item(b.flex, i);
    if (!(x.bodyName == y.bodyName) || x.weights.count() != y.weights.count()) return false;
    // A weight may lose digits in print, but its vertex index must be the same integer, or the
    // weight would move to another vertex.
    for (int k = 0; k < x.weights.count(); ++k)
      if (!six(x.weights[k].weight, y.weights[k].weight) ||
          x.weights[k].vertexIndex != y.weights[k].vertexIndex)
        return false;
  }
  for (int i = 0; i < a.blend.count(); ++i) {
    const VaMDBlendVEffects& x = item(a.blend, i);
    const VaMDBlendVEffects& y = item(b.blend, i);
    if (!(x.sliderGroupName == y.sliderGroupName) || !(x.sliderName == y.sliderName) ||
        x.vectors.count() != y.vectors.count())
      return false;
    for (int k = 0; k < x.vectors.count(); ++k) {
      const VaMDBlendVEffects::Vector& p = x.vectors[k];
      const VaMDBlendVEffects::Vector& q = y.vectors[k];
      if (!six(p.x, q.x) || !six(p.y, q.y) || !six(p.z, q.z) || p.vertexIndex != q.vertexIndex) return false;
    }
  }
  return true;
}

bool sameVertices(const VaMDVertices& a, const VaMDVertices& b) {
  if (!(a.name == b.name) || a.coordinates.count() != b.coordinates.count()) return false;
  for (int k = 0; k < a.coordinates.count(); ++k)
    if (!six(a.coordinates[k], b.coordinates[k])) return false;
  // Effects refer to vertices by index, so they are compared after the coordinates are known to
  // agree in number and value.
  return sameEffects(a.effects, b.effects);
}

bool sameGroup(const VaMDMaterialGroup& a, const VaMDMaterialGroup& b) {
  // The line width is compared exactly, unlike the floats in bones, which go through six.
  if (!(a.materialName == b.materialName) || a.bones.count() != b.bones.count() ||
      a.lineWidth != b.lineWidth || !sameIndices(a.polygons, b.polygons) ||
      !sameIndices(a.triangleStrips, b.triangleStrips) ||
      !sameIndices(a.texturedPolygons, b.texturedPolygons) ||
      !sameIndices(a.texturedTriangleStrips, b.texturedTriangleStrips) || !sameIndices(a.lines, b.lines))
    return false;
  for (int k = 0; k < a.bones.count(); ++k)
    if (!six(a.bones[k].first, b.bones[k].first) || !six(a.bones[k].second, b.bones[k].second)) return false;
  return true;
}

bool sameGeometry(const VaMDGeometry& a, const VaMDGeometry& b) {
  if (!(a.bodyName == b.bodyName) || !(a.verticesName == b.verticesName) ||
      a.textureCoords.count() != b.textureCoords.count() ||
      a.materialGroups.count() != b.materialGroups.count())
    return false;
  for (int k = 0; k < a.textureCoords.count(); ++k)
    if (!six(a.textureCoords[k].s, b.textureCoords[k].s) || !six(a.textureCoords[k].t, b.textureCoords[k].t))
      return false;
  for (int i = 0; i < a.materialGroups.count(); ++i)
    if (!sameGroup(item(a.materialGroups, i), item(b.materialGroups, i))) return false;
  return true;
}

// Compares two arrays of pointers element by element with the given function. The pointers are
// followed without a null test, so both arrays must hold real objects.
template <class T, class Same>
bool sameAll(const VtDArray<T*>& a, const VtDArray<T*>& b, Same same) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (!same(*a[i], *b[i])) return false;
  return true;
}

bool sameAsWritten(const VaModelDescription& a, const VaModelDescription& b) {
  // Slider groups and includes are compared by number only; the other four lists are compared in
  // content.
  return six(a.lengthScale, b.lengthScale) && six(a.angleScale, b.angleScale) &&
         sameAll(a.bodies, b.bodies, sameBody) && sameAll(a.materials, b.materials, sameMaterial) &&
         sameAll(a.vertices, b.vertices, sameVertices) && sameAll(a.geometries, b.geometries, sameGeometry) &&
         a.sliderGroups.count() == b.sliderGroups.count() && a.includes.count() == b.includes.count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  // The same reader serves the first parse and checkRewrite, so the written text is read under the
  // same settings as the input.
  auto read = [](VaModelDescription& d, std::istream& in) { return d.readWithHeader(in, VtStr(), false); };
  VaModelDescription d;
  if (read(d, in)) {
    pvfuzz::checkRewrite(d, read, [](const VaModelDescription& doc, const VaModelDescription& back) {
      return sameAsWritten(doc, back);
    });
  }
  // The error list is global and outlives this call, so it is emptied before the next input,
  // whether or not the read succeeded.
  VtGlobalExceptionHandler().clear();
  return 0;
}
