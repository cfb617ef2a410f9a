/*
 * Stores lines, bones, muscles and flexible polygons with their body ids, and moves all but lines
 * to and from text records. The writers of bones, muscles and polygons begin with a record letter,
 * while the matching readers expect the stream to stand just after it. Failures are passed to
 * VtReportError and end the method early, so an object whose reading failed keeps the fields
 * filled up to then. A bone's bounding box is taken from the ring points of its tube.
 */
#include "model/VaLine.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtGeometry.h"

namespace {

// End of input alone does not count: a number that ends exactly at the end of the stream is still
// a good one.
bool failed(const std::ios& s) { return s.fail() || s.bad(); }

}  // namespace

// ---------------------------------------------------------------------------
// Lines

VaLine& VaLine::operator=(const VaLine& o) {
  if (this == &o) return *this;
  bodyId = o.bodyId;
  materialId = o.materialId;
  // Goes through setVertices so that numVertices follows the new array.
  setVertices(o.vertices);
  return *this;
}

VaLine::~VaLine() {
  bodyId = 0;
  materialId = 0;
  marker = 0;
}

// The vertices are renamed even when the line itself belongs to another body, as they carry body
// ids of their own.
void VaLine::renameBody(int oldId, int newId) {
  if (bodyId == oldId) bodyId = newId;
  renameFlex2Body(oldId, newId);
}

void VaLine::renameFlex2Body(int oldId, int newId) {
  for (VaVertex& v : vertices) v.renameFlex2Body(oldId, newId);
}

void VaLine::setVertices(const VtDArray<VaVertex>& v) {
  vertices = v;
  numVertices = vertices.count();
}

// Swaps from both ends towards the middle: with 5 vertices 0-4 and 1-3 change places and 2 stays.
// With none, j starts at -1 and nothing runs.
void VaLine::reverse() {
  for (int i = 0, j = vertices.count() - 1; i < j; ++i, --j) std::swap(vertices[i], vertices[j]);
}

// ---------------------------------------------------------------------------
// Bones

void VaBoneTubePoints(VtDArray<VtPoint>& out, const VtPoint& first, const VtPoint& second, int n, float r) {
  // The first n points ring the first end and the next n the second. Points j and n + j share one
  // offset, so they face each other along the tube.
  out.setCount(n > 0 ? 2 * n : 0);
  const VtPoint d = second - first;
  VtPoint u, v, c1 = first, c2 = second;
  const float length = d.length();
  if (!(length < 0.00001f)) {
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    VtPoint e;
    // Picks an axis other than the dominant one of d, so the cross product cannot vanish. For d =
    // (2, 1, 0) that is z, giving u = (1, -2, 0) and v = (0, 0, -5), both at right angles to d,
    // before they are scaled to length r.
    if (ax >= ay && ax >= az)
      e = VtPoint(0, 0, 1);
    else if (ay >= ax && ay >= az)
      e = VtPoint(1, 0, 0);
    else
      e = VtPoint(0, 1, 0);
    u = VtCross(d, e);
    v = VtCross(d, u);
    u *= r / u.length();
    v *= r / v.length();
  } else {
    // A bone of almost no length has no direction to build a ring around. It becomes a small
    // upright box instead: for r = 1 and n = 4 about 2.12 wide in x and y, and 3 high for
    // coinciding ends.
    u = VtPoint(1.5f * r, 0, 0);
    v = VtPoint(0, 1.5f * r, 0);
    c1.z -= 1.5f * r;
    c2.z += 1.5f * r;
  }
  for (int j = 0; j < n; ++j) {
    // The half step puts the points between the axes u and v: n = 4 gives 45, 135, 225 and 315
    // degrees, a tube with flat sides towards u and v.
    const float a = (float(j) + 0.5f) * 6.2831855f / float(n);
    const VtPoint o = std::sin(a) * v + std::cos(a) * u;
    out[j] = c1 + o;
    out[n + j] = c2 + o;
  }
}

// Measures the ring points, not the ideal round tube. A bone along x with r = 1 and n = 4 reaches
// only about 0.71 to each side in y and z.
void VaBone::boundingBox(float r, int n, float& minX, float& maxX, float& minY, float& maxY, float& minZ,
                         float& maxZ) const {
  VtDArray<VtPoint> points;
  VaBoneTubePoints(points, first, second, n, r);
  VtBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points);
}

void VaBone::read(std::istream& in) {
  if (!(in >> bodyId)) {
    VtReportError("Unable to read body id.");
    return;
  }
  if (!(in >> materialId)) {
    VtReportError("Unable to read material id.");
    return;
  }
  // Read into a temporary first, so a triple that cannot be read leaves the stored end point as it
  // was.
  VtPoint p;
  if (!VaReadRealTriple(in, p.x, p.y, p.z)) {
    VtReportError("Unable to read first bone coordinate.");
    return;
  }
  first = p;
  if (!VaReadRealTriple(in, p.x, p.y, p.z)) {
    VtReportError("Unable to read second bone coordinate.");
    return;
  }
  second = p;
}

void VaBone::write(std::ostream& out) const {
  out << "B  " << bodyId;
  if (failed(out)) {
    VtReportError("Unable to write body id.");
    return;
  }
  out << "  " << materialId;
  if (failed(out)) {
    VtReportError("Unable to write material id.");
    return;
  }
  out << '\n';
  out.flush();
  out << first.x << "  " << first.y << "  " << first.z << "  ";
  if (failed(out)) {
    VtReportError("Unable to write first bone coordinate.");
    return;
  }
  out << second.x << "  " << second.y << "  " << second.z << '\n';
  // Flushed before the check, so that a write error held back by buffering shows in the stream
  // state.
  out.flush();
  if (failed(out)) VtReportError("Unable to write second bone coordinate.");
}

// ---------------------------------------------------------------------------
// Muscles

VaMuscle::VaMuscle(const VaMuscle& o) : name(o.name), materialId(o.materialId) {
  for (VtDLListReadRange r(o.bodyIds); r.begin() != r.end(); r.begin().next())
    bodyIds.append(*VtList<int>::item(r.begin()));
}

VaMuscle& VaMuscle::operator=(const VaMuscle& o) {
  // Without this test, self-assignment would empty the list below before copying from it.
  if (this == &o) return *this;
  name = o.name;
  materialId = o.materialId;
  while (bodyIds.count() > 0) delete static_cast<int*>(bodyIds.remove(bodyIds.lastNode()));
  for (VtDLListReadRange r(o.bodyIds); r.begin() != r.end(); r.begin().next())
    bodyIds.append(*VtList<int>::item(r.begin()));
  return *this;
}

bool VaMuscle::hasBody(int id) const {
  for (VtDLListReadRange r(bodyIds); r.begin() != r.end(); r.begin().next())
    if (*VtList<int>::item(r.begin()) == id) return true;
  return false;
}

// Changes each match in place and merges nothing: renaming 3 to 5 in the list 3, 5 leaves 5, 5.
void VaMuscle::renameBody(int oldId, int newId) {
  for (VtDLListReadRange r(bodyIds); r.begin() != r.end(); r.begin().next()) {
    int* id = VtList<int>::item(r.begin());
    if (*id == oldId) *id = newId;
  }
}

void VaMuscle::read(std::istream& in) {
  if (!(in >> materialId)) {
    VtReportError("Unable to read material id for muscle data.");
    return;
  }
  // The name starts after the blanks that separate it from the id.
  while (in.peek() == ' ' || in.peek() == '\t') in.get();
  VtStr text;
  text.read(in, 80, '\n');
  if (failed(in)) {
    VtReportError("Unable to read name for muscle data.");
    return;
  }
  // The rest of a long name's line is skipped whole, so that the next line
  // still holds the body ids.
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  // Up to a zero byte only, as the writer prints it; a name that is then
  // empty could not be read back after a save.
  text = VtStr(text.chars());
  text.trimLeft();
  text.trimRight();
  if (text.isEmpty()) {
    VtReportError("Unable to read name for muscle data.");
    return;
  }
  // Stored only once it has proved usable; the earlier error exits leave the old name in place.
  name = text;
  // Takes ids up to the end of the line, so "  3  7" appends 3 and 7 after whatever the list
  // already holds. Since only the newline ends it normally, a last line without one is reported as
  // an error.
  for (;;) {
    const int c = in.get();
    if (c == EOF) {
      VtReportError("Error reading muscle data.");
      return;
    }
    if (c == '\n') return;
    if (c == ' ') continue;
    // The character belongs to the number, so it goes back before the id is parsed.
    in.putback(char(c));
    int id;
    if (!(in >> id)) {
      VtReportError("Error reading body id for muscle.");
      return;
    }
    bodyIds.append(id);
  }
}

void VaMuscle::write(std::ostream& out) const {
  out << "m " << materialId << " " << name.chars() << '\n';
  out.flush();
  // Does not change how the ids print, but stays set on the caller's stream afterwards.
  out.setf(std::ios::fixed, std::ios::floatfield);
  for (VtDLListReadRange r(bodyIds); r.begin() != r.end(); r.begin().next())
    out << "  " << *VtList<int>::item(r.begin());
  // Needed even when there are no ids, because the reader stops at this newline.
  out << '\n';
  out.flush();
}

// ---------------------------------------------------------------------------
// Flexible polygons

void VaFlexibleVertex::read(std::istream& in) {
  if (!(in >> mode)) {
    VtReportError("Unable to read mode.");
    return;
  }
  VaVertex::read(in);
}

void VaFlexibleVertex::write(std::ostream& out) const {
  out << " " << mode << '\n';
  out.flush();
  if (failed(out)) {
    VtReportError("Unable to write mode.");
    return;
  }
  VaVertex::write(out);
}

void VaVertexStripNormal(VtPoint& out, const VtArray<VaFlexibleVertex>& vertices) {
  float x = 0, y = 0, z = 0;
  // Each cross product is as long as twice its triangle's area, so large triangles weigh more. For
  // a = (1, 0, 0), b = (0, 0, 0), c = (0, 1, 0) the sum is (0, 0, -1); listing the vertices the
  // other way round flips it.
  for (int i = 0; i + 2 < vertices.count(); ++i) {
    const VtPoint& a = vertices[i];
    const VtPoint& b = vertices[i + 1];
    const VtPoint& c = vertices[i + 2];
    x += (c.y - b.y) * (a.z - b.z) - (c.z - b.z) * (a.y - b.y);
    y += (c.z - b.z) * (a.x - b.x) - (a.z - b.z) * (c.x - b.x);
    z += (a.y - b.y) * (c.x - b.x) - (a.x - b.x) * (c.y - b.y);
  }
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero sum has no direction; a zero normal is what drawing and callers can test for.
  if (!(length > 0) || !std::isfinite(length)) {
    out = VtPoint(0, 0, 0);
    return;
  }
  out = VtPoint(x / length, y / length, z / length);
}

void VaFlexiblePolygon::read(std::istream& in) {
  if (!(in >> bodyId)) {
    VtReportError("Unable to read body id.");
    return;
  }
  if (!(in >> materialId)) {
    VtReportError("Unable to read material id.");
    return;
  }
  int n;
  if (!(in >> n) || n < 0) {
    VtReportError("Unable to read number of vertices.");
    return;
  }
  if (!(in >> otherBodyId)) {
    VtReportError("Unable to read other body id.");
    return;
  }
  vertices.clear();
  // Grows as vertices arrive, never from the count alone.
  for (int j = 0; j < n; ++j) {
    // The list was emptied above, so the new vertex has index j. If its reading fails, it stays in
    // the list as the last one.
    vertices.append(VaFlexibleVertex());
    vertices[j].read(in);
    if (failed(in)) {
      VtReportError("Unable to read flexible vertex.");
      return;
    }
  }
}

void VaFlexiblePolygon::write(std::ostream& out) const {
  out.setf(std::ios::fixed, std::ios::floatfield);
  out << "f   " << bodyId << "   " << materialId << "   " << vertices.count() << "   " << otherBodyId << '\n';
  out.flush();
  if (failed(out)) {
    VtReportError("Unable to write body id, material id, numberof vertices, and other body id.");
    return;
  }
  for (const VaFlexibleVertex& v : vertices) {
    v.write(out);
    // The vertex writer returns nothing; its failures are seen only through the error handler.
    if (VtHasError()) {
      VtReportError("Unable to write flexible vertex.");
      return;
    }
  }
}
