/*
 * Implements 3x3 and 4x4 float matrices for points written as row vectors, with the translation in
 * row 3. Operations named pre, and the plain rotate calls, multiply on the left by combining rows;
 * those named post multiply on the right by combining columns. Angles pass through one sine and
 * cosine helper into shared row-pair and column-pair rotations, so both matrix types turn the same
 * way. Products and transposes build their result in a local where an output may also be an input;
 * the plain sixteen-float product does not.
 */
#include "toolkit/math/VtCoordSystem.h"

#include <cmath>
#include <iomanip>
#include <ostream>

const VtMatrix3 VtMatrix3::identity;
const VtCoordSystem VtCoordSystem::identity;

// Starts at the plain product by constant initialisation, so it is already set when other static
// objects are constructed. A replacement has to keep the argument order: output, left factor,
// right factor.
void (*VtCoordSystemMultiplyFunc)(VtCoordSystem&, const VtCoordSystem&,
                                  const VtCoordSystem&) = &VtCoordSystemMultiply;

namespace {

// The tolerance is absolute. Near 10000 neighbouring floats are about 0.001 apart, so there only
// equal values pass. A not-a-number fails, and so do two equal infinities, whose difference is not
// a number.
bool withinTolerance(float a, float b) { return std::fabs(double(float(a - b))) <= 0.0001; }

void sinCos(float angle, float& s, float& c) { ::sincosf(angle, &s, &c); }

// Rows of R(u, angle), the rotation about the unit axis u.
VtMatrix3 axisRotation(const VtPoint& u, float angle) {
  // The axis must have length 1, or the result also scales and shears. For u = (0, 0, 1) and a
  // quarter turn, s = 1, c = 0 and t = 1, so the rows are (0,1,0), (-1,0,0), (0,0,1) and the row
  // vector (1,0,0) goes to (0,1,0).
  float s, c;
  sinCos(angle, s, c);
  const float t = 1.0f - c;
  return VtMatrix3(VtPoint(c + u.x * u.x * t, u.x * u.y * t + u.z * s, u.x * u.z * t - u.y * s),
                   VtPoint(u.y * u.x * t - u.z * s, c + u.y * u.y * t, u.y * u.z * t + u.x * s),
                   VtPoint(u.z * u.x * t + u.y * s, u.z * u.y * t - u.x * s, c + u.z * u.z * t));
}

// Rows a, b of the first three columns become c·a + s·b and c·b − s·a.
void rotateRowPair(float* a, float* b, float c, float s) {
  // Both old values are saved first, since the second line still needs a[j] after it has been
  // overwritten. Column 3 of a 4x4 matrix is left alone.
  for (int j = 0; j < 3; ++j) {
    const float aj = a[j];
    const float bj = b[j];
    a[j] = c * aj + s * bj;
    b[j] = c * bj - s * aj;
  }
}

// Columns a, b of `rows` rows become c·a − s·b and s·a + c·b.
template <typename M>
void rotateColumnPair(M& m, int rows, int a, int b, float c, float s) {
  for (int i = 0; i < rows; ++i) {
    const float ai = m[i][a];
    const float bi = m[i][b];
    m[i][a] = c * ai - s * bi;
    m[i][b] = s * ai + c * bi;
  }
}

// out (first `rows` rows, columns 0..2) = in·R, from a copy of in.
template <typename M>
void postMultiplyColumns(M& m, int rows, const VtMatrix3& r) {
  // For four rows this is the product with R extended by a 1 in the corner, which leaves column 3
  // unchanged whatever it holds.
  for (int i = 0; i < rows; ++i) {
    const float a0 = m[i][0], a1 = m[i][1], a2 = m[i][2];
    for (int j = 0; j < 3; ++j) m[i][j] = a0 * r[0][j] + a1 * r[1][j] + a2 * r[2][j];
  }
}

// Reads n * n floats lying back to back, row by row. The width is set again for every number
// because a stream drops it after one output.
void printMatrix(std::ostream& os, const float* m, int n) {
  os << "[\n";
  for (int i = 0; i < n; ++i) {
    if (i > 0) os << "\n ";
    os << "[";
    for (int j = 0; j < n; ++j) os << std::setw(14) << double(m[i * n + j]) << "  ";
    os << "]";
    os.flush();
  }
  os << "\n]";
  os.flush();
}

// Unlike printMatrix, this sets no column width and does not flush.
void streamMatrix(std::ostream& os, const float* m, int n) {
  os << "[\n";
  for (int i = 0; i < n; ++i) {
    os << "  [ ";
    for (int j = 0; j < n; ++j) os << double(m[i * n + j]) << " ";
    os << "]\n";
  }
  os << "\n]";
}

}  // namespace

// ---- points

VtPoint& VtPoint::operator*=(const VtMatrix3& m) {
  // Passing the same point as input and output works because VtMultiply copies the input before
  // writing.
  VtMultiply(*this, *this, m);
  return *this;
}

VtPoint& VtPoint::leftMultiply(const VtMatrix3& m) {
  VtMultiply(*this, m, *this);
  return *this;
}

VtPoint& VtPoint::operator*=(const VtCoordSystem& t) {
  VtTransformPoint(*this, *this, t);
  return *this;
}

VtPoint& VtPoint::leftMultiply(const VtCoordSystem& t) {
  VtTransformPointColumn(*this, t, *this);
  return *this;
}

// Row vector times matrix: each output component is the point against one column. The overload
// below puts the point on the right and uses the rows, which equals multiplying by the transpose.
void VtMultiply(VtPoint& out, const VtPoint& v, const VtMatrix3& m) {
  const VtPoint p = v;
  out.x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0];
  out.y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1];
  out.z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2];
}

void VtMultiply(VtPoint& out, const VtMatrix3& m, const VtPoint& v) {
  const VtPoint p = v;
  out.x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
  out.y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
  out.z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z;
}

// Divides by the homogeneous w, which is 1 when column 3 is (0, 0, 0, 1); a w of zero gives
// non-finite results. With identity rows and (5, 0, 0) in row 3, the point (1, 2, 3) becomes (6,
// 2, 3).
void VtTransformPoint(VtPoint& out, const VtPoint& p, const VtCoordSystem& t) {
  const float x = p.x, y = p.y, z = p.z;
  const float w = x * t[0][3] + y * t[1][3] + z * t[2][3] + t[3][3];
  out.x = (x * t[0][0] + y * t[1][0] + z * t[2][0] + t[3][0]) / w;
  out.y = (x * t[0][1] + y * t[1][1] + z * t[2][1] + t[3][1]) / w;
  out.z = (x * t[0][2] + y * t[1][2] + z * t[2][2] + t[3][2]) / w;
}

// Treats the point as a column, so the translation is read from column 3 and w from row 3, the
// reverse of VtTransformPoint.
void VtTransformPointColumn(VtPoint& out, const VtCoordSystem& t, const VtPoint& p) {
  const float x = p.x, y = p.y, z = p.z;
  const float w = t[3][0] * x + t[3][1] * y + t[3][2] * z + t[3][3];
  out.x = (t[0][0] * x + t[0][1] * y + t[0][2] * z + t[0][3]) / w;
  out.y = (t[1][0] * x + t[1][1] * y + t[1][2] * z + t[1][3]) / w;
  out.z = (t[2][0] * x + t[2][1] * y + t[2][2] * z + t[2][3]) / w;
}

// Keeps all four components and does not divide by the last one. The local array lets out and v be
// the same storage.
void VtMultiply4(float out[4], const float v[4], const VtCoordSystem& m) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
  VtCopy4(out, r);
}

void VtMultiply4(float out[4], const VtCoordSystem& m, const float v[4]) {
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] + m[i][3] * v[3];
  VtCopy4(out, r);
}

void VtCopy4(float out[4], const float v[4]) {
  for (int i = 0; i < 4; ++i) out[i] = v[i];
}

// ---- VtMatrix3

VtMatrix3& VtMatrix3::setIdentity(float v) {
  *this = VtMatrix3(v);
  return *this;
}

// Off-diagonal elements keep their values.
void VtMatrix3::setDiagonal(float v) {
  row[0].x = v;
  row[1].y = v;
  row[2].z = v;
}

VtMatrix3& VtMatrix3::operator+=(const VtMatrix3& o) {
  VtMatrix3Add(*this, *this, o);
  return *this;
}

VtMatrix3& VtMatrix3::operator*=(float s) {
  VtMatrix3Scale(*this, *this, s);
  return *this;
}

// The local result is needed when out is also a factor, as in VtCoordSystem::preRotate, since each
// row of b is read for every row of the output.
void VtMatrix3Multiply(VtMatrix3& out, const VtMatrix3& a, const VtMatrix3& b) {
  VtMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  out = r;
}

// Each element depends only on the elements at its own position, so out may be a or b without a
// temporary.
void VtMatrix3Add(VtMatrix3& out, const VtMatrix3& a, const VtMatrix3& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][j] + b[i][j];
}

void VtMatrix3Subtract(VtMatrix3& out, const VtMatrix3& a, const VtMatrix3& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][j] - b[i][j];
}

void VtMatrix3AddScalar(VtMatrix3& out, const VtMatrix3& m, float s) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m[i][j] + s;
}

void VtMatrix3SubtractScalar(VtMatrix3& out, const VtMatrix3& m, float s) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m[i][j] - s;
}

void VtMatrix3Scale(VtMatrix3& out, const VtMatrix3& m, float s) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m[i][j] * s;
}

// Writing straight into m would overwrite [0][1] before [1][0] had read it, and transpose() passes
// the same matrix twice.
void VtMatrix3Transpose(VtMatrix3& out, const VtMatrix3& m) {
  VtMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  out = r;
}

void VtMatrix3::transpose() { VtMatrix3Transpose(*this, *this); }

// Replaces M by Rx·M, so a row vector is turned first and then meets the old matrix.
void VtMatrix3::rotateX(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateRowPair((*this)[1], (*this)[2], c, s);
}

void VtMatrix3::rotateY(float angle) {
  float s, c;
  sinCos(angle, s, c);
  // Ry pairs row 0 with row 2 the other way round: row0' = c·row0 − s·row2.
  rotateRowPair((*this)[2], (*this)[0], c, s);
}

void VtMatrix3::rotateZ(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateRowPair((*this)[0], (*this)[1], c, s);
}

// Replaces M by M·Rx, so the turn comes after the old matrix.
void VtMatrix3::postRotateX(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateColumnPair(*this, 3, 1, 2, c, s);
}

// The pair is (2, 0), not (0, 2): swapping the two columns would reverse the direction of the
// turn.
void VtMatrix3::postRotateY(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateColumnPair(*this, 3, 2, 0, c, s);
}

void VtMatrix3::postRotateZ(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateColumnPair(*this, 3, 0, 1, c, s);
}

void VtMatrix3::postScale(float sx, float sy, float sz) {
  for (int i = 0; i < 3; ++i) {
    row[i].x *= sx;
    row[i].y *= sy;
    row[i].z *= sz;
  }
}

// Multiplies the part of the row along v by v's length and leaves the part across it. For v = (2,
// 0, 0) and row (3, 1, 0), d = 6 and f = 3 * 1 / 2 = 1.5, so the row becomes (6, 1, 0). A length
// of 1 changes nothing, and a zero vector returns early to avoid dividing by zero.
void VtMatrix3::scaleRowAlong(int i, const VtPoint& v) {
  const float len = v.length();
  if (!(len != 0.0f)) return;
  const float d = v.dot(row[i]);
  const float f = (d / len) * (len - 1.0f) / len;
  row[i] += f * v;
}

void VtMatrix3::scaleAlong(const VtPoint& v) {
  for (int i = 0; i < 3; ++i) scaleRowAlong(i, v);
}

// A matrix holding a not-a-number is unequal even to itself, while 0 and -0 compare equal.
bool VtMatrix3::operator==(const VtMatrix3& o) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!((*this)[i][j] == o[i][j])) return false;
  return true;
}

bool VtMatrix3::almostEqual(const VtMatrix3& o) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!withinTolerance((*this)[i][j], o[i][j])) return false;
  return true;
}

// Looks only for not-a-number; infinities pass.
bool VtMatrix3::isValid() const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::isnan((*this)[i][j])) return false;
  return true;
}

void VtMatrix3::print(std::ostream& os) const { printMatrix(os, &row[0].x, 3); }

std::ostream& operator<<(std::ostream& os, const VtMatrix3& m) {
  streamMatrix(os, m[0], 3);
  return os;
}

// ---- VtCoordSystem

VtCoordSystem::VtCoordSystem(const VtMatrix3& r, const VtPoint& t) : VtCoordSystem(1.0f) {
  // These two calls write columns 0 to 2 only, so column 3 stays as the delegated constructor left
  // it.
  setRotation(r);
  setTranslation(t);
}

void VtCoordSystem::setDiagonal(float v) {
  for (int i = 0; i < 4; ++i) m[i][i] = v;
}

// The full product, column 3 included, unlike operator*= below.
void VtCoordSystemMultiply(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  out = r;
}

// A shortened product that takes both column 3s to be (0, 0, 0, 1): it never reads them and leaves
// this one's as it is. Projective matrices need VtCoordSystemMultiply. Translations (1, 2, 3) and
// (4, 5, 6) combine to (5, 7, 9). The result is gathered in r, so b may be this same matrix.
VtCoordSystem& VtCoordSystem::operator*=(const VtCoordSystem& b) {
  float r[4][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
  for (int j = 0; j < 3; ++j)
    r[3][j] = m[3][0] * b.m[0][j] + m[3][1] * b.m[1][j] + m[3][2] * b.m[2][j] + b.m[3][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
  return *this;
}

// Scales m[3][3] as well, so VtTransformPoint, which divides by w, still maps points to the same
// place apart from rounding. Use preScale or postScale to change sizes.
VtCoordSystem& VtCoordSystem::operator*=(float s) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] *= s;
  return *this;
}

void VtCoordSystemAdd(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[i][j] + b.m[i][j];
}

void VtCoordSystemSubtract(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[i][j] - b.m[i][j];
}

void VtCoordSystemAddScalar(VtCoordSystem& out, const VtCoordSystem& m, float s) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = m.m[i][j] + s;
}

void VtCoordSystemTranspose(VtCoordSystem& out, const VtCoordSystem& m) {
  VtCoordSystem r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  out = r;
}

void VtCoordSystem::transpose() { VtCoordSystemTranspose(*this, *this); }

// Copies the upper-left block as it stands, including any scale or shear.
void VtCoordSystem::getRotation(VtMatrix3& out) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m[i][j];
}

VtMatrix3 VtCoordSystem::getRotation() const {
  VtMatrix3 r;
  getRotation(r);
  return r;
}

void VtCoordSystem::setRotation(const VtMatrix3& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
}

// Row 3 is returned without dividing by m[3][3].
void VtCoordSystem::getTranslation(VtPoint& out) const { out = VtPoint(m[3][0], m[3][1], m[3][2]); }

VtPoint VtCoordSystem::getTranslation() const { return VtPoint(m[3][0], m[3][1], m[3][2]); }

void VtCoordSystem::setTranslation(const VtPoint& t) {
  m[3][0] = t.x;
  m[3][1] = t.y;
  m[3][2] = t.z;
}

// T·M: the offset is measured along the matrix's own rows. If M scales by 2, an offset of 1 in x
// moves the origin by 2, where postTranslate would move it by 1.
void VtCoordSystem::preTranslate(float tx, float ty, float tz) {
  for (int j = 0; j < 4; ++j) m[3][j] += tx * m[0][j] + ty * m[1][j] + tz * m[2][j];
}

void VtCoordSystem::preTranslateX(float d) {
  for (int j = 0; j < 4; ++j) m[3][j] += d * m[0][j];
}

void VtCoordSystem::preTranslateY(float d) {
  for (int j = 0; j < 4; ++j) m[3][j] += d * m[1][j];
}

void VtCoordSystem::preTranslateZ(float d) {
  for (int j = 0; j < 4; ++j) m[3][j] += d * m[2][j];
}

// M·T: the offset is added in the output space. When column 3 is (0, 0, 0, 1), only row 3 changes.
// Column 3 is read but not written, so the update can run in place.
void VtCoordSystem::postTranslate(float tx, float ty, float tz) {
  for (int i = 0; i < 4; ++i) {
    m[i][0] += tx * m[i][3];
    m[i][1] += ty * m[i][3];
    m[i][2] += tz * m[i][3];
  }
}

void VtCoordSystem::postTranslateX(float d) {
  for (int i = 0; i < 4; ++i) m[i][0] += d * m[i][3];
}

void VtCoordSystem::postTranslateY(float d) {
  for (int i = 0; i < 4; ++i) m[i][1] += d * m[i][3];
}

void VtCoordSystem::postTranslateZ(float d) {
  for (int i = 0; i < 4; ++i) m[i][2] += d * m[i][3];
}

// Scales rows 0 to 2 and so leaves the translation alone; postScale scales the columns, and the
// translation with them.
void VtCoordSystem::preScale(float sx, float sy, float sz) {
  for (int j = 0; j < 4; ++j) {
    m[0][j] *= sx;
    m[1][j] *= sy;
    m[2][j] *= sz;
  }
}

void VtCoordSystem::postScale(float sx, float sy, float sz) {
  for (int i = 0; i < 4; ++i) {
    m[i][0] *= sx;
    m[i][1] *= sy;
    m[i][2] *= sz;
  }
}

// Gives T(-p)·M·T(p): points are moved so that p is the origin, transformed, then moved back. If M
// has no translation and its column 3 is (0, 0, 0, 1), p itself stays fixed. The two calls work on
// opposite sides of M, so the product does not depend on their order.
void VtCoordSystem::aboutPivot(const VtPoint& p) {
  preTranslate(-p);
  postTranslate(p);
}

// Turns before the old transform and keeps the translation. Column 3 is not combined, so this
// equals the full product only when its entries in the turned rows are equal to zero.
void VtCoordSystem::rotateX(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateRowPair(m[1], m[2], c, s);
}

void VtCoordSystem::rotateY(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateRowPair(m[2], m[0], c, s);
}

void VtCoordSystem::rotateZ(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateRowPair(m[0], m[1], c, s);
}

// All four rows take part, so the translation is turned about the origin too.
void VtCoordSystem::postRotateX(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateColumnPair(m, 4, 1, 2, c, s);
}

void VtCoordSystem::postRotateY(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateColumnPair(m, 4, 2, 0, c, s);
}

void VtCoordSystem::postRotateZ(float angle) {
  float s, c;
  sinCos(angle, s, c);
  rotateColumnPair(m, 4, 0, 1, c, s);
}

// Combines all four columns, unlike rotateX, rotateY and rotateZ. Each new row needs all three old
// ones, hence the copy. The axis must be a unit vector.
void VtCoordSystem::preRotate(const VtPoint& axis, float angle) {
  const VtMatrix3 r = axisRotation(axis, angle);
  float old[3][4];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) old[i][j] = m[i][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = r[i][0] * old[0][j] + r[i][1] * old[1][j] + r[i][2] * old[2][j];
}

void VtCoordSystem::postRotate(const VtPoint& axis, float angle) {
  postMultiplyColumns(m, 4, axisRotation(axis, angle));
}

// Changes only the upper-left block; row 3 and column 3 stay as they are.
void VtCoordSystem::preRotate(const VtMatrix3& r) {
  VtMatrix3 block;
  getRotation(block);
  VtMatrix3Multiply(block, r, block);
  setRotation(block);
}

void VtCoordSystem::postRotate(const VtMatrix3& r) { postMultiplyColumns(m, 4, r); }

bool VtCoordSystem::operator==(const VtCoordSystem& o) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(m[i][j] == o.m[i][j])) return false;
  return true;
}

// Compares every element against the same absolute tolerance, so translations are held to it as
// strictly as rotation entries.
bool VtCoordSystem::almostEqual(const VtCoordSystem& o) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!withinTolerance(m[i][j], o.m[i][j])) return false;
  return true;
}

bool VtCoordSystem::isValid() const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::isnan(m[i][j])) return false;
  return true;
}

void VtCoordSystem::print(std::ostream& os) const { printMatrix(os, data(), 4); }

std::ostream& operator<<(std::ostream& os, const VtCoordSystem& m) {
  streamMatrix(os, m.data(), 4);
  return os;
}

// ---- plain sixteen-float matrices

void VtMatrix4Multiply(float out[16], const float a[16], const float b[16]) {
  // Writes each element as soon as it is computed, so out must not overlap a or b.
  // VtMatrix4MultiplyInPlace goes through a local array for that case.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[4 * i + j] =
          a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
}

void VtMatrix4MultiplyInPlace(float a[16], const float b[16]) {
  float r[16];
  VtMatrix4Multiply(r, a, b);
  VtMatrix4Copy(a, r);
}

void VtMatrix4Copy(float out[16], const float m[16]) {
  for (int i = 0; i < 16; ++i) out[i] = m[i];
}

// Elements are stored row by row, so m[1] = s and m[4] = -s give the same direction of turn as
// rotateZ. The earlier contents are discarded.
void VtMatrix4SetRotationZ(float m[16], float angle) {
  float s, c;
  sinCos(angle, s, c);
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
  m[10] = 1.0f;
  m[15] = 1.0f;
}
