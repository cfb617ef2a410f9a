#pragma once
// The solver's double-precision values: a run-time sized vector of doubles,
// a point or direction in space, and a 3x3 matrix.
//
// Points are row vectors: a rotation R carries local p to world p·R
// (world_j = sum_i p_i·m_ij), and back by R·w (local_i = row_i · w).
#include <ostream>

class VaFrame;

class VpVector {
 public:
  // count n; for n > 0 a block of n zeros, for n = 0 no block.
  explicit VpVector(unsigned n = 0);
  VpVector(const VpVector& other);
  VpVector& operator=(const VpVector& other);
  ~VpVector();

  // Takes other's count and a block of that size (also when it is 0).
  void assign(const VpVector& other);
  // Releases, then as the constructor: every element 0.0.
  void resize(unsigned n);
  void release();

  // Loops run over this vector's count; the operand must be at least as long.
  void add(const VpVector& other);
  void subtract(const VpVector& other);
  double dot(const VpVector& other) const;
  void scale(double s);
  double norm() const;
  // Leaves the vector as it is when the norm is exactly 0; returns the norm.
  double normalize();
  void assignFrom(const double* values);
  // Value i of the frame (system variable i + 1) into element i, for as
  // many as both hold; the count never changes and later elements keep
  // their values.
  void assignFromFrame(const VaFrame& frame);
  // The count, then one line per element: value, two blanks, 1-based index.
  void print(std::ostream& out) const;

  double& operator[](unsigned i) { return items[i]; }
  double operator[](unsigned i) const { return items[i]; }

  unsigned count = 0;
  double* items = nullptr;
};

// sqrt(sum v_i² / n) over a plain array.
double VpRms(int n, const double* values);

struct VpPosVector {
  VpPosVector() {}  // unset, as a plain value
  VpPosVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

  void set(double a) { x = y = z = a; }
  void set(double x_, double y_, double z_) {
    x = x_;
    y = y_;
    z = z_;
  }
  void zero() { x = y = z = 0.0; }
  // 0, or -1 (vector unchanged) when the length is exactly 0.
  int normalize();
  // x, y, z with 16 significant digits, two blanks apart, no line end.
  void print(std::ostream& out) const;

  double& operator[](int i) { return (&x)[i]; }
  double operator[](int i) const { return (&x)[i]; }

  double x, y, z;
};

inline VpPosVector operator+(const VpPosVector& a, const VpPosVector& b) {
  return VpPosVector(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline VpPosVector operator-(const VpPosVector& a, const VpPosVector& b) {
  return VpPosVector(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline VpPosVector operator*(const VpPosVector& a, double s) {
  return VpPosVector(a.x * s, a.y * s, a.z * s);
}
inline double VpDot(const VpPosVector& a, const VpPosVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VpPosVector VpCross(const VpPosVector& a, const VpPosVector& b) {
  return VpPosVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

class VpMatrix3 {
 public:
  VpMatrix3() {}  // unset, as a plain value

  void zero();
  void setIdentity();
  void setSymmetric(double a00, double a01, double a02, double a11, double a12, double a22);
  void transpose();
  VpPosVector row(int i) const { return VpPosVector(m[i][0], m[i][1], m[i][2]); }
  VpPosVector column(int i) const { return VpPosVector(m[0][i], m[1][i], m[2][i]); }
  void setRow(int i, const VpPosVector& v) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
  }

  // R·v: world to local.
  void times(const VpPosVector& v, VpPosVector& out) const;
  VpPosVector times(const VpPosVector& v) const;
  // v·R: local to world.
  void transposeTimes(const VpPosVector& v, VpPosVector& out) const;
  VpPosVector transposeTimes(const VpPosVector& v) const;
  // out += v·R; with out preset to t this maps a local point to p·R + t.
  void transposeTimesAdd(const VpPosVector& v, VpPosVector& out) const;

  void leftMultiply(const VpMatrix3& b);    // this = B·this
  void rightMultiply(const VpMatrix3& b);   // this = this·B
  void conjugate(const VpMatrix3& a);       // this = A·this·Aᵀ
  void crossColumns(const VpPosVector& p);  // every column c becomes p × c
  void crossRows(const VpPosVector& p);     // every row r becomes p × r
  // Moves a point mass w from p to q in an inertia tensor; the result is symmetric.
  void moveMass(const VpPosVector& p, const VpPosVector& q, double w);
  // (r_i · v) / |r_i|²: undoes a rotation with a scale per axis.
  VpPosVector rowCoordinates(const VpPosVector& v) const;

  // Rows two blanks apart in the stream's own format; rows separated by
  // endl (print) or "\n" (printPlain); no line end after the last.
  void print(std::ostream& out) const;
  void printPlain(std::ostream& out) const;

  double m[3][3];  // m[i][j] is m_ij, by rows
};

// out = A·B; out must be distinct from both.
void VpMultiply(VpMatrix3& out, const VpMatrix3& a, const VpMatrix3& b);
