/*
 * Moves four-float coordinates and the 4x4 matrices made of four such rows to and from plain
 * arrays, multiplies a row vector by a matrix, and prints both. The matrix functions go row by row
 * through the coordinate's own set, get and stream operator, so element order and number format
 * are settled there.
 */
#include "toolkit/math/VtHomogenCoord.h"

#include <ostream>

const VtHomogenMatrix VtHomogenMatrix::identity(0);
const VtHomogenMatrix VtHomogenMatrix::zero(1);

VtHomogenCoord::~VtHomogenCoord() = default;

void VtHomogenCoord::set(float px, float py, float pz, float pw) {
  x = px;
  y = py;
  z = pz;
  w = pw;
}

void VtHomogenCoord::set(const float v[4]) { set(v[0], v[1], v[2], v[3]); }

void VtHomogenCoord::get(float out[4]) const {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

VtHomogenCoord& VtHomogenCoord::operator*=(const VtHomogenMatrix& m) {
  const float v[4] = {x, y, z, w};
  // All four sums are finished in r before set() stores them, so the product is right even when
  // this coordinate is itself a row of m.
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
  set(r);
  return *this;
}

std::ostream& operator<<(std::ostream& os, const VtHomogenCoord& h) {
  return os << "[ " << double(h.x) << "  " << double(h.y) << "  " << double(h.z) << "  " << double(h.w)
            << " ]";
}

VtHomogenMatrix::VtHomogenMatrix(int kind) {
  // The default constructor of each row has already stored zeros, so kind 1 needs nothing more and
  // the identity only its diagonal.
  if (kind == 1) return;
  for (int i = 0; i < 4; ++i) row[i][i] = 1.0f;
}

VtHomogenMatrix::VtHomogenMatrix(const VtHomogenCoord& r0, const VtHomogenCoord& r1, const VtHomogenCoord& r2,
                                 const VtHomogenCoord& r3)
    : row{r0, r1, r2, r3} {}

VtHomogenMatrix::VtHomogenMatrix(const VtHomogenMatrix& o, VtTranspose) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) row[i][j] = o.row[j][i];
}

void VtHomogenMatrix::set(const float v[16]) {
  for (int i = 0; i < 4; ++i) row[i].set(v + 4 * i);
}

void VtHomogenMatrix::get(float out[16]) const {
  for (int i = 0; i < 4; ++i) row[i].get(out + 4 * i);
}

std::ostream& operator<<(std::ostream& os, const VtHomogenMatrix& m) {
  os << "[" << std::endl;
  for (const VtHomogenCoord& r : m.row) os << "  " << r << std::endl;
  return os << "]" << std::endl;
}
