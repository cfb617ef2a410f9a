/*
 * Does the arithmetic behind the solver's vectors, points and 3x3 matrices. A VpVector owns its
 * block: assign and resize drop the old one through release before they take a new one, so a
 * pointer kept to items goes stale on either call. The element loops trust the operand to be long
 * enough and check nothing. VpMultiply writes its result while it still reads its inputs, so the
 * in-place matrix products work from local copies.
 */
#include "solver/VpVector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "motion/VaFrame.h"
#include "toolkit/VtSStream.h"

VpVector::VpVector(unsigned n) : count(n) {
  if (n > 0) items = new double[n]();
}

// The in-class initialisers have already set items to null and count to 0, so the release inside
// assign has nothing to free here.
VpVector::VpVector(const VpVector& other) { assign(other); }

VpVector& VpVector::operator=(const VpVector& other) {
  if (this != &other) assign(other);
  return *this;
}

VpVector::~VpVector() { release(); }

void VpVector::assign(const VpVector& other) {
  // Without this test release would free the very block that is about to be copied.
  if (this == &other) return;
  release();
  items = new double[other.count];
  // Set only after the allocation: if new throws, the vector is left empty and consistent, with
  // count 0 and no block.
  count = other.count;
  for (unsigned i = 0; i < count; ++i) items[i] = other.items[i];
}

// The old values never survive, not even when n equals the present count.
void VpVector::resize(unsigned n) {
  release();
  if (n > 0) items = new double[n]();
  count = n;
}

void VpVector::release() {
  delete[] items;
  items = nullptr;
  count = 0;
}

void VpVector::add(const VpVector& other) {
  for (unsigned i = 0; i < count; ++i) items[i] += other.items[i];
}

void VpVector::subtract(const VpVector& other) {
  for (unsigned i = 0; i < count; ++i) items[i] -= other.items[i];
}

double VpVector::dot(const VpVector& other) const {
  double s = 0.0;
  for (unsigned i = 0; i < count; ++i) s += items[i] * other.items[i];
  return s;
}

void VpVector::scale(double s) {
  for (unsigned i = 0; i < count; ++i) items[i] *= s;
}

double VpVector::norm() const {
  double s = 0.0;
  for (unsigned i = 0; i < count; ++i) s += items[i] * items[i];
  return std::sqrt(s);
}

double VpVector::normalize() {
  double n = norm();
  if (n == 0.0) return n;
  scale(1.0 / n);
  return n;
}

void VpVector::assignFrom(const double* values) {
  for (unsigned i = 0; i < count; ++i) items[i] = values[i];
}

void VpVector::assignFromFrame(const VaFrame& frame) {
  // A count above INT_MAX would turn negative as an int and make min pick it, so it is capped
  // first.
  const int vectorCount = count > unsigned(INT_MAX) ? INT_MAX : int(count);
  const int n = std::min(frame.numSysVars(), vectorCount);
  for (int i = 0; i < n; ++i) items[i] = double(frame.values[i].value);
}

void VpVector::print(std::ostream& out) const {
  // The caller's precision is kept and put back at the end, so printing leaves no trace on the
  // stream's format.
  std::streamsize saved = out.precision(14);
  out << count << std::endl;
  for (unsigned i = 0; i < count; ++i) {
    out << items[i] << "  " << (i + 1);
    if (i + 1 < count) out << std::endl;
  }
  out.precision(saved);
}

// n must be positive, because the sum is divided by it. For {3, 4} the result is sqrt(25 / 2),
// about 3.54.
double VpRms(int n, const double* values) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += values[i] * values[i];
  return std::sqrt(s / n);
}

int VpPosVector::normalize() {
  double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0.0) return -1;
  x /= len;
  y /= len;
  z /= len;
  return 0;
}

void VpPosVector::print(std::ostream& out) const {
  VtWriteDouble(out, x);
  out << "  ";
  VtWriteDouble(out, y);
  out << "  ";
  VtWriteDouble(out, z);
}

void VpMatrix3::zero() {
  for (auto& r : m)
    for (double& v : r) v = 0.0;
}

void VpMatrix3::setIdentity() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

void VpMatrix3::setSymmetric(double a00, double a01, double a02, double a11, double a12, double a22) {
  m[0][0] = a00;
  m[0][1] = m[1][0] = a01;
  m[0][2] = m[2][0] = a02;
  m[1][1] = a11;
  m[1][2] = m[2][1] = a12;
  m[2][2] = a22;
}

void VpMatrix3::transpose() {
  std::swap(m[0][1], m[1][0]);
  std::swap(m[0][2], m[2][0]);
  std::swap(m[1][2], m[2][1]);
}

// The three sums are complete before out is written, so v and out may be the same object. The same
// holds for the two transposed products below.
void VpMatrix3::times(const VpPosVector& v, VpPosVector& out) const {
  double x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z;
  double y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z;
  double z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z;
  out.set(x, y, z);
}

VpPosVector VpMatrix3::times(const VpPosVector& v) const {
  VpPosVector out;
  times(v, out);
  return out;
}

void VpMatrix3::transposeTimes(const VpPosVector& v, VpPosVector& out) const {
  double x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0];
  double y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1];
  double z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2];
  out.set(x, y, z);
}

VpPosVector VpMatrix3::transposeTimes(const VpPosVector& v) const {
  VpPosVector out;
  transposeTimes(v, out);
  return out;
}

void VpMatrix3::transposeTimesAdd(const VpPosVector& v, VpPosVector& out) const {
  double x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0];
  double y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1];
  double z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2];
  out.x += x;
  out.y += y;
  out.z += z;
}

void VpMultiply(VpMatrix3& out, const VpMatrix3& a, const VpMatrix3& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
}

// b must be another matrix than this one, since it is read while this one is being overwritten.
void VpMatrix3::leftMultiply(const VpMatrix3& b) {
  VpMatrix3 a = *this;
  VpMultiply(*this, b, a);
}

void VpMatrix3::rightMultiply(const VpMatrix3& b) {
  VpMatrix3 a = *this;
  VpMultiply(*this, a, b);
}

void VpMatrix3::conjugate(const VpMatrix3& a) {
  VpMatrix3 t;
  VpMultiply(t, a, *this);
  // The transposed copy is taken before the last product overwrites this matrix, so a may even be
  // this matrix itself.
  VpMatrix3 at = a;
  at.transpose();
  VpMultiply(*this, t, at);
}

void VpMatrix3::crossColumns(const VpPosVector& p) {
  for (int j = 0; j < 3; ++j) {
    // column(j) returns a copy, so writing the three entries back cannot disturb the cross
    // product.
    VpPosVector c = VpCross(p, column(j));
    m[0][j] = c.x;
    m[1][j] = c.y;
    m[2][j] = c.z;
  }
}

void VpMatrix3::crossRows(const VpPosVector& p) {
  for (int i = 0; i < 3; ++i) setRow(i, VpCross(p, row(i)));
}

// A point mass adds w·(|p|²·I − p·pᵀ) to the tensor; the term for p is taken out and the one for q
// put in. With w = 2, p = (1, 0, 0) and q = (0, 3, 0) the diagonal changes by +18, −2 and +16.
void VpMatrix3::moveMass(const VpPosVector& p, const VpPosVector& q, double w) {
  double pp = VpDot(p, p);
  m[0][0] -= w * (pp - p.x * p.x);
  m[1][1] -= w * (pp - p.y * p.y);
  m[2][2] -= w * (pp - p.z * p.z);
  m[0][1] += w * (p.x * p.y);
  m[1][2] += w * (p.y * p.z);
  m[2][0] += w * (p.z * p.x);
  double qq = VpDot(q, q);
  m[0][0] += w * (qq - q.x * q.x);
  m[1][1] += w * (qq - q.y * q.y);
  m[2][2] += w * (qq - q.z * q.z);
  m[0][1] -= w * (q.x * q.y);
  m[1][2] -= w * (q.y * q.z);
  m[2][0] -= w * (q.z * q.x);
  // Only m01, m12 and m20 were updated above; their mirror entries are overwritten from them,
  // whatever they held before.
  m[1][0] = m[0][1];
  m[2][1] = m[1][2];
  m[0][2] = m[2][0];
}

// Inverts a scaled rotation only if the rows are perpendicular to one another and none is zero.
// For the row (0, 2, 0) and v = (0, 6, 0) the coordinate is 12 / 4 = 3.
VpPosVector VpMatrix3::rowCoordinates(const VpPosVector& v) const {
  VpPosVector out;
  for (int i = 0; i < 3; ++i) {
    VpPosVector r = row(i);
    out[i] = VpDot(r, v) / VpDot(r, r);
  }
  return out;
}

static void printRows(const VpMatrix3& a, std::ostream& out, bool flush) {
  for (int i = 0; i < 3; ++i) {
    out << a.m[i][0] << "  " << a.m[i][1] << "  " << a.m[i][2];
    if (i < 2) {
      if (flush)
        out << std::endl;
      else
        out << "\n";
    }
  }
}

void VpMatrix3::print(std::ostream& out) const { printRows(*this, out, true); }
void VpMatrix3::printPlain(std::ostream& out) const { printRows(*this, out, false); }
