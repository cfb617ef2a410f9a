/*
 * Holds the records of one OBJ file and copies, merges, scales and writes them. Records refer to
 * groups by pointer, so copying and merging first create the groups by name and then rebuild the
 * group lists of geometric vertices and elements on this object's own pointers. write() goes
 * through vertices, texture vertices, normals and then elements, putting out a group or material
 * line only where it changes. writeFile() sends that text through a compressed stream and reports
 * failures on the process-wide chain.
 */
#include "model/description/VaWFObject.h"

#include <cstdio>
#include <ostream>
#include <unordered_map>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"

// Copy on write: a list shared with other records is cloned before the push, so adding a group to
// one vertex leaves the others that came from the same "g" statement as they were.
void VaWFGroupList::append(VaWFGroup* group) {
  if (!list_)
    list_ = std::make_shared<std::vector<VaWFGroup*>>();
  else if (list_.use_count() > 1)
    list_ = std::make_shared<std::vector<VaWFGroup*>>(*list_);
  list_->push_back(group);
}

// Compares names, not pointers, so a list of one object can be searched for a group of another.
// Null entries are passed over.
VaWFGroup* VaWFFindGroup(const VaWFGroupList& list, const VtStr& name) {
  for (VaWFGroup* g : list)
    if (g && g->name == name) return g;
  return nullptr;
}

bool VaWFHasGroup(const VaWFGroupList& list, const VtStr& name) {
  return VaWFFindGroup(list, name) != nullptr;
}

// Order does not matter: {a, b} and {b, a} are the same, and so are two empty lists. A null entry
// in a makes the lists differ.
bool VaWFSameGroups(const VaWFGroupList& a, const VaWFGroupList& b) {
  if (a.count() != b.count()) return false;
  for (VaWFGroup* g : a)
    if (!g || !VaWFHasGroup(b, g->name)) return false;
  return true;
}

void VaWFElement::addVertexIndex(int index) {
  vertexIndices.append(index);
  ++vertexCount;
}

namespace {

// Pads with 0 up to the last vertex, then overwrites its entry. If the third vertex is the first
// with a texture index, say 7, the array becomes 0, 0, 7. Before any vertex is added there is no
// entry to set and the call does nothing.
void setLast(VtDArray<int>& indices, int count, int index) {
  if (count <= 0) return;
  while (indices.count() < count) indices.append(0);
  indices[count - 1] = index;
}

}  // namespace

void VaWFElement::setTextureIndex(int index) { setLast(textureIndices, vertexCount, index); }
void VaWFElement::setNormalIndex(int index) { setLast(normalIndices, vertexCount, index); }

VaWFObject::VaWFObject(const VaWFObject& other) { *this = other; }

VaWFObject::~VaWFObject() {
  clear();
  marker = 0;
}

// The records held by pointer are owned and deleted here, so element and group pointers taken from
// the object end with this call.
void VaWFObject::clear() {
  materialLibrary = VtStr();
  materialNames.clear();
  vertices.clear();
  textureVertices.clear();
  normals.clear();
  for (VaWFParamVertex* p : paramVertices) delete p;
  paramVertices.clear();
  for (VaWFElement* e : elements) delete e;
  elements.clear();
  for (VaWFSurface* s : surfaces) delete s;
  surfaces.clear();
  for (VaWFCurve* c : bezierCurves) delete c;
  bezierCurves.clear();
  for (VaWFCurve* c : bsplineCurves) delete c;
  bsplineCurves.clear();
  for (VaWFGroup* g : groups) delete g;
  groups.clear();
}

// Looks each name up in this object and drops names it has no group for, so callers must add the
// groups before they remap any list.
VaWFGroupList VaWFObject::ownGroups(const VaWFGroupList& list) {
  VaWFGroupList own;
  for (VaWFGroup* g : list) {
    if (!g) continue;
    VaWFGroup* mine = findGroup(g->name);
    if (mine) own.append(mine);
  }
  return own;
}

VaWFObject& VaWFObject::operator=(const VaWFObject& other) {
  // Without this test, clear() below would empty the source of a self-assignment.
  if (this == &other) return *this;
  clear();
  materialLibrary = other.materialLibrary;
  materialNames = other.materialNames;
  // Must come before any remapping, which finds groups by name. "other" is not changed during the
  // copy.
  for (VaWFGroup* g : other.groups) addGroup(g->name);
  // Lists are remapped once per distinct source list, so that records read
  // under one "g" statement keep sharing one list in the copy.
  std::unordered_map<const void*, VaWFGroupList> cache;
  auto remap = [&](const VaWFGroupList& list) {
    // The storage address identifies a shared list: records of one "g" statement give the same key
    // and receive the same mapped list. An empty list has a null address and needs no entry.
    const void* key = list.begin();
    if (!key) return VaWFGroupList();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    VaWFGroupList mapped = ownGroups(list);
    cache.emplace(key, mapped);
    return mapped;
  };
  vertices = other.vertices;
  for (VaWFVertex& v : vertices) v.groups = remap(v.groups);
  textureVertices = other.textureVertices;
  normals = other.normals;
  for (const VaWFParamVertex* p : other.paramVertices) paramVertices.append(new VaWFParamVertex(*p));
  for (const VaWFElement* e : other.elements) {
    VaWFElement* copy = new VaWFElement(*e);
    // The copy constructor has copied pointers to the other object's groups; they are replaced
    // before the element is stored.
    copy->groups = remap(e->groups);
    elements.append(copy);
  }
  for (const VaWFSurface* s : other.surfaces) {
    VaWFSurface* copy = new VaWFSurface(*s);
    copy->controlPoints.groups = remap(s->controlPoints.groups);
    surfaces.append(copy);
  }
  for (const VaWFCurve* c : other.bezierCurves) {
    VaWFCurve* copy = new VaWFCurve(*c);
    copy->controlPoints.groups = remap(c->controlPoints.groups);
    bezierCurves.append(copy);
  }
  for (const VaWFCurve* c : other.bsplineCurves) {
    VaWFCurve* copy = new VaWFCurve(*c);
    copy->controlPoints.groups = remap(c->controlPoints.groups);
    bsplineCurves.append(copy);
  }
  return *this;
}

VaWFGroup* VaWFObject::addGroup(const VtStr& name) {
  VaWFGroup* g = new VaWFGroup(name);
  groups.append(g);
  return g;
}

VaWFGroup* VaWFObject::findGroup(const VtStr& name) const {
  for (VaWFGroup* g : groups)
    if (g->name == name) return g;
  return nullptr;
}

// Only geometry and named groups count. An object with nothing but a material library and material
// names is empty, and the reader refuses such a file.
bool VaWFObject::isEmpty() const {
  if (vertices.count() || textureVertices.count() || normals.count() || paramVertices.count() ||
      elements.count() || surfaces.count() || bezierCurves.count() || bsplineCurves.count())
    return false;
  // A group without a name (from two blanks in a "g" line) cannot be
  // written alone: it counts as no group.
  for (const VaWFGroup* g : groups)
    if (g && g->name != "[ungrouped]" && !g->name.isEmpty()) return false;
  return true;
}

// Scales geometric positions only; normals, texture coordinates and parameter-space vertices keep
// their values.
void VaWFObject::scale(float factor) {
  if (factor == 1.0f) return;
  for (VaWFVertex& v : vertices) {
    v.x *= factor;
    v.y *= factor;
    v.z *= factor;
  }
}

// Groups and material names are matched by name and added once; the material library name stays
// this object's. "other" must be a different object, since its lists are walked while these grow.
void VaWFObject::merge(const VaWFObject& other) {
  for (const VaWFGroup* g : other.groups)
    if (!findGroup(g->name)) addGroup(g->name);
  for (const VtStr& name : other.materialNames) {
    bool known = false;
    for (const VtStr& mine : materialNames) known = known || mine == name;
    if (!known) materialNames.append(name);
  }
  // Taken before anything is appended, because these counts are the offsets for the other object's
  // indices.
  const int nv = vertices.count(), nt = textureVertices.count(), nn = normals.count();
  for (const VaWFVertex& v : other.vertices) {
    vertices.append(v);
    vertices.last().groups = ownGroups(v.groups);
  }
  for (const VaWFVertex& v : other.textureVertices) {
    textureVertices.append(v);
    textureVertices.last().groups = ownGroups(v.groups);
  }
  for (const VaWFVertex& v : other.normals) {
    normals.append(v);
    normals.last().groups = ownGroups(v.groups);
  }
  for (const VaWFElement* e : other.elements) {
    VaWFElement* copy = new VaWFElement(*e);
    copy->groups = ownGroups(e->groups);
    // With 8 vertices here, the other object's face 1 2 3 becomes 9 10 11.
    for (int& i : copy->vertexIndices) i += nv;
    for (int& i : copy->textureIndices) i += nt;
    for (int& i : copy->normalIndices) i += nn;
    elements.append(copy);
  }
  for (const VaWFSurface* s : other.surfaces) {
    VaWFSurface* copy = new VaWFSurface(*s);
    copy->controlPoints.groups = ownGroups(s->controlPoints.groups);
    surfaces.append(copy);
  }
  for (const VaWFCurve* c : other.bezierCurves) {
    VaWFCurve* copy = new VaWFCurve(*c);
    copy->controlPoints.groups = ownGroups(c->controlPoints.groups);
    bezierCurves.append(copy);
  }
  for (const VaWFCurve* c : other.bsplineCurves) {
    VaWFCurve* copy = new VaWFCurve(*c);
    copy->controlPoints.groups = ownGroups(c->controlPoints.groups);
    bsplineCurves.append(copy);
  }
}

// ---- Writing ----------------------------------------------------------------

namespace {

// Six decimals are kept, so 0.0000001 is written as 0.000000. Three numbers are written even for
// texture vertices.
void writeCoordinates(std::ostream& out, const char* keyword, const VaWFVertex& v) {
  char line[200];
  int n =
      std::snprintf(line, sizeof line, "%s %.6f %.6f %.6f\n", keyword, double(v.x), double(v.y), double(v.z));
  if (n >= int(sizeof line)) {
    // Only values near the float range need more room.
    out << keyword;
    for (float c : {v.x, v.y, v.z}) {
      char number[64];
      std::snprintf(number, sizeof number, " %.6f", double(c));
      out << number;
    }
    out << '\n';
    return;
  }
  out.write(line, n);
}

void writeGroupLine(std::ostream& out, const VaWFGroupList& groups) {
  out << 'g';
  for (const VaWFGroup* g : groups) out << ' ' << (g ? g->name.chars() : "");
  out << '\n';
}

}  // namespace

// Puts a group line before every vertex, where VaWFObject::write() does so only on a change.
void VaWFWriteVertex(const VaWFVertex& vertex, std::ostream& out) {
  if (vertex.groups.count() == 0)
    out << "g\n";
  else
    writeGroupLine(out, vertex.groups);
  writeCoordinates(out, "v", vertex);
}

void VaWFObject::write(std::ostream& out) const {
  out << "# Wavefront object file\n#\n#\n\n";
  if (!materialLibrary.isNull()) out << "\nmtllib " << materialLibrary.chars() << '\n';
  VaWFGroupList last;
  for (int i = 0; i < vertices.count(); ++i) {
    const VaWFVertex& v = vertices[i];
    // An empty list equals the empty "last", so the comparison below would write nothing for a
    // first vertex without groups; the bare "g" is written explicitly.
    if (i == 0 && v.groups.count() == 0) {
      out << "g\n";
    } else if (!VaWFSameGroups(v.groups, last)) {
      writeGroupLine(out, v.groups);
      last = v.groups;
    }
    writeCoordinates(out, "v", v);
  }
  for (const VaWFVertex& v : textureVertices) writeCoordinates(out, "vt", v);
  for (const VaWFVertex& v : normals) writeCoordinates(out, "vn", v);
  // Groups reach the text only through the vertices and elements in them.
  // An object of named groups alone would otherwise write as an empty
  // file, which the reader refuses: its groups get a line of their own.
  if (vertices.count() == 0 && textureVertices.count() == 0 && normals.count() == 0 &&
      elements.count() == 0) {
    VaWFGroupList named;
    for (VaWFGroup* g : groups)
      if (g && g->name != "[ungrouped]") named.append(g);
    if (named.count() > 0) writeGroupLine(out, named);
  }
  out << "# " << vertices.count() << " vertices\n\n# 0 vertex parms\n\n# " << textureVertices.count()
      << " texture vertices\n\n# " << normals.count() << " normals\n\n# default smoothing group\ns 1\n\n";
  // Forgets the groups of the last vertex, so the first element that has groups gets its own line
  // even if they are the same.
  last.clear();
  VtStr lastMaterial;
  for (const VaWFElement* e : elements) {
    if (e->materialName != lastMaterial) {
      // A null name has no statement; the reader keeps the last one then.
      if (!e->materialName.isNull()) out << "usemtl " << e->materialName.chars() << '\n';
      lastMaterial = e->materialName;
    }
    if (!VaWFSameGroups(e->groups, last)) {
      writeGroupLine(out, e->groups);
      last = e->groups;
    }
    if (e->kind == 1)
      out << 'l';
    else if (e->kind == 2)
      out << 'f';
    const bool hasTexture = e->textureIndices.count() > 0;
    const bool hasNormal = e->normalIndices.count() > 0;
    for (int k = 0; k < e->vertexIndices.count(); ++k) {
      // Indices are stored 1-based, as OBJ text wants them, so they go out unshifted.
      out << ' ' << e->vertexIndices[k];
      // A vertex that gave no index (0) gets none written, so the text
      // reads back: 0 is no valid index.
      const int t = hasTexture && k < e->textureIndices.count() ? e->textureIndices[k] : 0;
      const int n = hasNormal && k < e->normalIndices.count() ? e->normalIndices[k] : 0;
      // Vertex 3 with texture 4 and normal 5 gives 3/4/5, with the texture alone 3/4, and with the
      // normal alone 3//5.
      if (t != 0) out << '/' << t;
      if (n != 0) out << (t != 0 ? "/" : "//") << n;
    }
    out << '\n';
  }
  out << "# " << elements.count() << " elements\n";
}

bool VaWFObject::writeFile(const char* path) const {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Errors that were on the chain before this save must not make it fail, so only entries newer
  // than this one count.
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  VtCompOFStream out;
  out.open(path, chain);
  if (out.fail() || VhErrorAddedSince(mark)) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  write(out);
  out.flush();
  bool ok = !out.fail();
  // fail() is also true when only badbit is set; failbit is added before close() so that both
  // cases look alike to it.
  if (!ok) out.setstate(std::ios_base::failbit);
  // close() stands first so that it runs even after a failed write.
  ok = out.close() && ok;
  if (!ok) VtReportError("Unable to write '%s'.", path);
  return ok;
}
