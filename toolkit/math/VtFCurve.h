#pragma once
// Scalar animation curves: keys sorted by time, cubic Hermite between keys,
// straight-line extrapolation outside them. The slope of each side of each
// key follows from a tangent type (spline, fixed, flat, linear); the slopes
// are cached and recomputed all at once, lazily, after any change.
//
// Public tangent codes (every operation, file and record): 0 none, 1 spline,
// 2 fixed, 3 flat, 4 linear. Sides: 1 in, 2 out, 3 both.
//
// Queries refresh the cached slopes, so even reads of one curve must not run
// concurrently.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

class VtFCurveFile;
struct VtTangentSpec;

enum VtTangentType {
  VtTangentNone = 0,
  VtTangentSpline = 1,
  VtTangentFixed = 2,
  VtTangentFlat = 3,
  VtTangentLinear = 4,
};

enum VtTangentSide {
  VtSideIn = 1,
  VtSideOut = 2,
  VtSideBoth = 3,
};

template <class T>
struct VtBasicCurve {
  // One key; inType and outType hold the curve's private key codes.
  struct Key {
    T value;
    float time;
    float inSlope;
    float outSlope;
    int inType;
    int outType;
  };
};

class VtFCurve {
 public:
  class Impl;

  VtFCurve();
  // The copy has no default end slope.
  VtFCurve(const VtFCurve& other);
  // The target keeps its own default end slope.
  VtFCurve& operator=(const VtFCurve& other);
  ~VtFCurve();

  // Keys. Indices are 0-based and not checked.
  int keyCount() const;
  void getKey(float& time, float& value, int index) const;
  float keyTime(int index) const;
  float keyValue(int index) const;
  void setKeyValue(int index, float value);
  // Sets the value of the first key whose time is not less than the time.
  void setValueAt(float time, float value);
  bool timeRange(float& first, float& last) const;
  bool hasKeyAt(float time) const;
  int keyIndexAt(float time) const;        // -1 when none
  int previousKeyIndex(float time) const;  // last key before the time, -1
  int nextKeyIndex(float time) const;      // first key after the time, -1

  // Adds a key, or sets the value of the key already at the time (which
  // keeps its tangents); isNew may be null. Returns the key's index.
  int addKey(int type, bool* isNew, float time, float value);
  int addKey(int inType, int outType, bool* isNew, float time, float value);
  // Adds a key on the curve without changing its shape there.
  int insertKeyAt(int type, bool* isNew, float time);
  // Copies one key of another curve to its time plus the offset.
  void copyKey(const VtFCurve& source, int sourceIndex, float timeOffset);
  void removeKeyAt(float time);
  void clear();

  // Tangents.
  int tangentType(int index, int side) const;
  void setTangentType(int index, int side, int type);
  bool tangentFlag(int index) const;  // true: both sides edited as one
  void setTangentFlag(int index, bool unified);
  float slope(int index, int side) const;
  // Survives the next update only on sides whose type is fixed.
  void setSlope(int index, int side, float slope);
  int endTangentType() const;
  void setEndTangentType(int type);
  float defaultEndSlope() const;
  void setDefaultEndSlope(float slope);

  // Evaluation. An empty curve gives 0 everywhere.
  float evaluate(float time) const;
  float slopeAt(float time) const;
  // Least and greatest value over [from, to] (from <= to), extrapolation
  // included.
  void range(float from, float to, float& min, float& max) const;
  void reverse();

  long memorySize() const;
  // Keys within 0.0001 (after a slope update) and equal tangent records.
  bool operator==(const VtFCurve& other) const;
  bool operator!=(const VtFCurve& other) const { return !(*this == other); }
  // Exact equality of keys, stored slopes and tangent records.
  bool isIdentical(const VtFCurve& other) const;

  // File side (VtFCurveFile.cpp).
  static int toSpecType(int type);
  static int fromSpecType(int type);
  bool isTangentSpecUnified(int index) const;
  VtTangentSpec tangentSpec(int index) const;
  void applyTangentSpec(int index, const VtTangentSpec& spec);
  void getKeys(VtFCurveFile& file) const;
  void setKeys(const VtFCurveFile& file);
  // The keys as an f-curve file body at level 0 (no header, no name).
  void write(std::ostream& out) const;

 private:
  Impl* impl_;
};

// Three curves (x, y, z) sharing key times.
class VtPointFCurve {
 public:
  VtPointFCurve();
  VtPointFCurve(const VtPointFCurve& other);
  VtPointFCurve& operator=(const VtPointFCurve& other);
  ~VtPointFCurve();

  VtFCurve& x() { return curves_[0]; }
  VtFCurve& y() { return curves_[1]; }
  VtFCurve& z() { return curves_[2]; }
  const VtFCurve& x() const { return curves_[0]; }
  const VtFCurve& y() const { return curves_[1]; }
  const VtFCurve& z() const { return curves_[2]; }

  bool operator==(const VtPointFCurve& other) const;
  bool operator!=(const VtPointFCurve& other) const { return !(*this == other); }
  bool isIdentical(const VtPointFCurve& other) const;

  // Answered by the x curve.
  int keyCount() const;
  float keyTime(int index) const;
  bool timeRange(float& first, float& last) const;
  bool hasKeyAt(float time) const;
  int keyIndexAt(float time) const;
  int previousKeyIndex(float time) const;
  int nextKeyIndex(float time) const;
  int tangentType(int index, int side) const;
  bool tangentFlag(int index) const;
  int endTangentType() const;

  void getKey(float& time, VtPoint& value, int index) const;
  VtPoint keyValue(int index) const;
  VtPoint evaluate(float time) const;
  VtPoint slope(int index, int side) const;
  void setKeyValue(int index, const VtPoint& value);
  void setValueAt(float time, const VtPoint& value);
  void setSlope(int index, int side, const VtPoint& slope);

  int addKey(int type, bool* isNew, float time, const VtPoint& value);
  int insertKeyAt(int type, bool* isNew, float time);
  void removeKeyAt(float time);
  void clear();
  void reverse();
  void setTangentType(int index, int side, int type);
  void setTangentFlag(int index, bool unified);
  void setEndTangentType(int type);

  long memorySize() const;

 private:
  VtFCurve* curves_;
};
