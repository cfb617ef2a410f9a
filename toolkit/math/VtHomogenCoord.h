#pragma once
// Homogeneous coordinates (x, y, z, w) and 4x4 matrices of them: a point has
// w = 1, a direction w = 0. Row vectors multiplied on the left, as
// everywhere in the toolkit.
#include <iosfwd>

class VtHomogenMatrix;

class VtHomogenCoord {
 public:
  VtHomogenCoord() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  VtHomogenCoord(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
  VtHomogenCoord(const VtHomogenCoord& o) = default;
  VtHomogenCoord& operator=(const VtHomogenCoord& o) = default;
  virtual ~VtHomogenCoord();

  void set(float px, float py, float pz, float pw);
  void set(const float v[4]);
  // x, y, z, w in that order.
  void get(float out[4]) const;

  // Coordinate j: 0 x, 1 y, 2 z, 3 w.
  float& operator[](int j) { return (&x)[j]; }
  float operator[](int j) const { return (&x)[j]; }
  // The four coordinates as one array, for VtMultiply4.
  float* data() { return &x; }
  const float* data() const { return &x; }

  // h = h·M.
  VtHomogenCoord& operator*=(const VtHomogenMatrix& m);

  float x;
  float y;
  float z;
  float w;
};

// "[ x  y  z  w ]" with the stream's own number formatting.
std::ostream& operator<<(std::ostream& os, const VtHomogenCoord& h);

enum VtTranspose { VtTransposed };

class VtHomogenMatrix {
 public:
  VtHomogenCoord row[4];

  // Four zero rows.
  VtHomogenMatrix() = default;
  // Kind 1 is the zero matrix, any other kind the identity.
  explicit VtHomogenMatrix(int kind);
  VtHomogenMatrix(const VtHomogenCoord& r0, const VtHomogenCoord& r1, const VtHomogenCoord& r2,
                  const VtHomogenCoord& r3);
  VtHomogenMatrix(const VtHomogenMatrix& o) = default;
  VtHomogenMatrix& operator=(const VtHomogenMatrix& o) = default;
  // Row i of the new matrix is column i of the other.
  VtHomogenMatrix(const VtHomogenMatrix& o, VtTranspose);

  static const VtHomogenMatrix identity;
  static const VtHomogenMatrix zero;

  VtHomogenCoord& operator[](int i) { return row[i]; }
  const VtHomogenCoord& operator[](int i) const { return row[i]; }

  // Row i from floats 4i .. 4i + 3, and back.
  void set(const float v[16]);
  void get(float out[16]) const;
};

std::ostream& operator<<(std::ostream& os, const VtHomogenMatrix& m);
