/*
 * Reads, writes and edits polygons and triangle meshes as text records, keeping texture
 * coordinates and swap flags lined up with the vertices by index. VaPolygon runs the record and
 * leaves the letter, the vertex line and the entry moves to hooks, which the textured polygon
 * replaces to carry its coordinates along. Meshes go through readMesh and writeMesh instead, with
 * a coordinate list or null. A reader that fails reports it and returns early, leaving what it has
 * read so far in place.
 */
#include "model/VaPolygon.h"

#include <iostream>

#include "toolkit/VtExceptionHandler.h"

namespace {

// End of input alone is no failure, so a last vertex that runs up to the end of the file is
// accepted.
bool failed(const std::ios& s) { return s.fail() || s.bad(); }

// Compacts the list so that no vertex equals its predecessor, then drops the
// last when it equals the first. remove(from, count) drops the tail entries,
// move(to, from) moves one entry down; the callback counts each removal.
template <class Move, class Truncate, class Note>
int removeRepeated(VtDArray<VaVertex>& v, Move move, Truncate truncate, Note note) {
  // Each entry is compared with the last one kept, so a run collapses to its first vertex. For A A
  // B B A, B moves to 1 and the final A to 2; that A then equals v[0] and is dropped, leaving A B
  // and a result of 3.
  const int n = v.count();
  if (n == 0) return 0;
  int kept = 1;
  for (int k = 1; k < n; ++k) {
    if (VaSamePosition(v[k], v[kept - 1])) {
      note();
      continue;
    }
    // Entries stay put until the first gap, which avoids moving one onto itself.
    if (kept != k) move(kept, k);
    ++kept;
  }
  if (VaSamePosition(v[0], v[kept - 1])) {
    note();
    --kept;
  }
  const int removed = n - kept;
  if (removed) truncate(kept);
  return removed;
}

bool readInt(std::istream& in, int& v) { return VaReadInt(in, v); }

// Body id, material id and vertex count, with their messages.
bool readElementHeader(std::istream& in, int32_t& bodyId, int32_t& materialId, int& n) {
  // Stops at the first bad number; fields read before it keep their new values.
  if (!readInt(in, bodyId)) {
    VtReportError("Unable to read body id.");
    return false;
  }
  if (!readInt(in, materialId)) {
    VtReportError("Unable to read material id.");
    return false;
  }
  // A negative count is unreadable too.
  if (!readInt(in, n) || n < 0) {
    VtReportError("Unable to read the number of vertices.");
    return false;
  }
  return true;
}

// A triangle mesh: its header, then per vertex the texture coordinates of
// a textured mesh (given its list), the swap flag and the vertex.
void readMesh(std::istream& in, VaTMesh& mesh, VtDArray<VaTextureCoords>* coords) {
  int n;
  if (!readElementHeader(in, mesh.bodyId, mesh.materialId, n)) return;
  // Reached only with a good header, so a bad one leaves the old lists alone.
  mesh.vertices.clear();
  mesh.swapFlags.clear();
  if (coords) coords->clear();
  for (int j = 0; j < n; ++j) {
    if (coords) {
      VaTextureCoords c;
      if (!VaReadReal(in, c.s) || !VaReadReal(in, c.t)) {
        VtReportError("Unable to read texture coordinates.");
        return;
      }
      // The lists grow in step, so index j means the same vertex in each. If the swap flag of
      // vertex 2 is unreadable, three coordinates remain beside two flags and two vertices.
      coords->append(c);
    }
    int flag;
    if (!readInt(in, flag)) {
      VtReportError("Unable to read swap flag.");
      return;
    }
    mesh.swapFlags.append(flag);
    mesh.vertices.append(VaVertex());
    mesh.vertices[j].read(in);
    if (failed(in)) {
      VtReportError("Unable to read vertex.");
      return;
    }
  }
}

// The header line under its letter, then per vertex the texture
// coordinates of a textured mesh, the swap flag and the vertex.
void writeMesh(std::ostream& out, const VaTMesh& mesh, char letter, const VtDArray<VaTextureCoords>* coords) {
  out << letter << "  " << mesh.bodyId << "  " << mesh.materialId << "  " << mesh.vertices.count() << '\n';
  // The flush brings a write failure out before the vertices start.
  out.flush();
  if (failed(out)) {
    VtReportError("Unable to write body id material id and number of vertices.");
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  for (int j = 0; j < mesh.vertices.count(); ++j) {
    if (coords) {
      // The header has announced the vertex count, so short lists are filled up with default
      // coordinates here and with flag 0 below.
      const VaTextureCoords c = j < coords->count() ? (*coords)[j] : VaTextureCoords();
      out << c.s << "  " << c.t << "  ";
    }
    out << (j < mesh.swapFlags.count() ? mesh.swapFlags[j] : 0) << "  ";
    mesh.vertices[j].write(out);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Polygons

VaPolygon::VaPolygon(const VaPolygon& o)
    : bodyId(o.bodyId),
      materialId(o.materialId),
      numVertices(o.vertices.count()),
      swapFlag(o.swapFlag),
      vertices(o.vertices) {}

VaPolygon& VaPolygon::operator=(const VaPolygon& o) {
  if (this == &o) return *this;
  bodyId = o.bodyId;
  materialId = o.materialId;
  swapFlag = o.swapFlag;
  vertices = o.vertices;
  // Taken from the copied array and not from the other polygon's field, so that count and array
  // agree.
  numVertices = vertices.count();
  return *this;
}

VaPolygon::~VaPolygon() {
  bodyId = 0;
  materialId = 0;
  marker = 0;
}

// Called by read() with indexes rising from 0; the plain polygon has no use for the index.
void VaPolygon::readVertex(VaVertex& vertex, int, std::istream& in) { vertex.read(in); }

void VaPolygon::writeLetter(std::ostream& out) const { out << (swapFlag ? "SF" : "F"); }

void VaPolygon::writeVertex(const VaVertex& vertex, int, std::ostream& out) const { vertex.write(out); }

void VaPolygon::renameBody(int oldId, int newId) {
  if (bodyId == oldId) bodyId = newId;
  renameFlex2Body(oldId, newId);
}

void VaPolygon::renameFlex2Body(int oldId, int newId) {
  for (VaVertex& v : vertices) v.renameFlex2Body(oldId, newId);
}

void VaPolygon::setVertices(const VtDArray<VaVertex>& v) {
  vertices = v;
  numVertices = vertices.count();
}

void VaPolygon::reverse() {
  const int n = vertices.count();
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(vertices[i], vertices[j]);
}

void VaPolygon::removeVertexEntries(int from, int) { vertices.setCount(from); }

// The source is left moved-from, which is fine because removeRepeated later overwrites it or cuts
// it off.
void VaPolygon::moveVertexEntry(int to, int from) { vertices[to] = std::move(vertices[from]); }

void VaPolygon::read(std::istream& in) {
  int n;
  if (!readElementHeader(in, bodyId, materialId, n)) return;
  vertices.clear();
  // The array grows as vertices arrive, never from the count alone.
  for (int j = 0; j < n; ++j) {
    vertices.append(VaVertex());
    // Kept current inside the loop so that an early return leaves it right, with the half-read
    // vertex counted.
    numVertices = vertices.count();
    readVertex(vertices[j], j, in);
    if (failed(in)) {
      VtReportError("Unable to read vertex.");
      return;
    }
  }
  numVertices = vertices.count();
  // Moves and cuts go through the hooks so that a textured polygon shifts its coordinates too. The
  // count passed on is worked out from the length before the cut.
  removeRepeated(
      vertices, [this](int to, int from) { moveVertexEntry(to, from); },
      [this](int kept) { removeVertexEntries(kept, vertices.count() - kept); },
      [] { VtReportWarning("Duplicate vertex removed in polygon."); });
  numVertices = vertices.count();
  // Too few vertices only cause a warning; the polygon is kept.
  if (numVertices < 3) VtReportWarning("Degnerate polygon in model.");
}

void VaPolygon::write(std::ostream& out) const {
  out.setf(std::ios::fixed, std::ios::floatfield);
  writeLetter(out);
  out << "   " << bodyId << "   " << materialId << "   " << vertices.count() << '\n';
  out.flush();
  if (failed(out)) {
    VtReportError("Unable to write body id material id and number of vertices.");
    return;
  }
  for (int j = 0; j < vertices.count(); ++j) {
    writeVertex(vertices[j], j, out);
    if (VtHasError()) {
      VtReportError("Unable to write vertex.");
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Textured polygons

void VaTexturedPolygon::setTextureCoords(const VaTextureCoords* coords) {
  // The list is sized by the vertices, so set those first; coords must hold at least that many
  // entries.
  textureCoords.setCount(vertices.count());
  for (int i = 0; i < vertices.count(); ++i) textureCoords[i] = VaTextureCoords(coords[i].s, coords[i].t);
}

void VaTexturedPolygon::reverse() {
  VaPolygon::reverse();
  // The shorter count keeps the swaps inside the coordinate list.
  const int n = vertices.count() < textureCoords.count() ? vertices.count() : textureCoords.count();
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(textureCoords[i], textureCoords[j]);
}

void VaTexturedPolygon::readVertex(VaVertex& vertex, int index, std::istream& in) {
  if (textureCoords.count() <= index) textureCoords.setCount(index + 1);
  VaTextureCoords& c = textureCoords[index];
  // Coordinates stand before the position, the order in which writeVertex puts them.
  if (!VaReadReal(in, c.s) || !VaReadReal(in, c.t)) return;
  vertex.read(in);
}

void VaTexturedPolygon::writeLetter(std::ostream& out) const { out << (swapFlag ? "SP" : "P"); }

void VaTexturedPolygon::writeVertex(const VaVertex& vertex, int index, std::ostream& out) const {
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  const VaTextureCoords c = index < textureCoords.count() ? textureCoords[index] : VaTextureCoords();
  out << c.s << "   " << c.t << "   ";
  vertex.write(out);
}

void VaTexturedPolygon::removeVertexEntries(int from, int count) {
  VaPolygon::removeVertexEntries(from, count);
  // The test keeps setCount from lengthening a list that is already short enough.
  if (textureCoords.count() > from) textureCoords.setCount(from);
}

void VaTexturedPolygon::moveVertexEntry(int to, int from) {
  VaPolygon::moveVertexEntry(to, from);
  // The target lies below the source, so it is in range whenever the source is.
  if (from < textureCoords.count()) textureCoords[to] = textureCoords[from];
}

// ---------------------------------------------------------------------------
// Triangle meshes

void VaTMesh::renameBody(int oldId, int newId) {
  if (bodyId == oldId) bodyId = newId;
  renameFlex2Body(oldId, newId);
}

void VaTMesh::renameFlex2Body(int oldId, int newId) {
  for (VaVertex& v : vertices) v.renameFlex2Body(oldId, newId);
}

// The null list means that no coordinates are expected before the swap flags.
void VaTMesh::read(std::istream& in) { readMesh(in, *this, nullptr); }

void VaTMesh::write(std::ostream& out) const { writeMesh(out, *this, 'T', nullptr); }

void VaTexturedTMesh::setTextureCoords(const VaTextureCoords* coords) {
  // Emptied before coords is read, so coords must not point into this list. It needs one entry for
  // each vertex.
  textureCoords.clear();
  textureCoords.setCount(vertices.count());
  for (int i = 0; i < vertices.count(); ++i) textureCoords[i] = VaTextureCoords(coords[i].s, coords[i].t);
}

void VaTexturedTMesh::read(std::istream& in) { readMesh(in, *this, &textureCoords); }

void VaTexturedTMesh::write(std::ostream& out) const { writeMesh(out, *this, 't', &textureCoords); }

// ---------------------------------------------------------------------------
// Free functions

bool VaRemoveDuplicateVertices(VtDArray<VaVertex>& vertices, VtDArray<VaTextureCoords>* coords) {
  // The same compaction as in VaPolygon::read, but silent and on separate lists; vertices without
  // coordinates just move alone. The result is true when at least one vertex was removed.
  return removeRepeated(
             vertices,
             [&](int to, int from) {
               vertices[to] = std::move(vertices[from]);
               if (coords && from < coords->count()) (*coords)[to] = (*coords)[from];
             },
             [&](int kept) {
               vertices.setCount(kept);
               if (coords && coords->count() > kept) coords->setCount(kept);
             },
             [] {}) > 0;
}

// The first match wins, and the pointer returned is the list's own entry, not a copy. Material
// equality leaves textures out, so they are compared here on request, by count and then position
// by position; the same textures in another order do not match.
VaMaterial* VaFindMatchingMaterial(const VtList<VaMaterial*>& materials, const VaMaterial& material,
                                   bool compareTextures) {
  for (VtDLListReadRange r(materials); r.begin() != r.end(); r.begin().next()) {
    VaMaterial* m = *VtList<VaMaterial*>::item(r.begin());
    if (!m || !(*m == material)) continue;
    if (!compareTextures) return m;
    if (m->textures.count() != material.textures.count()) continue;
    bool same = true;
    for (int i = 0; i < m->textures.count() && same; ++i) same = m->textures[i] == material.textures[i];
    if (same) return m;
  }
  return nullptr;
}
