#pragma once
// One elementary translation or rotation of a bone relative to its parent,
// driven by a system variable, a constant or a weighted combination.
//
// varRef k > 0: the amount is x[k−1]; −1: the constant coefficients[0];
// −(m+1), m ≥ 1: coefficients[0] + Σ coefficients[i]·x[varIds[i−1] − 1].
#include <cstdint>
#include <ostream>

#include "solver/VpVector.h"

class VtDoubleLinkedList;

class VpTransform {
 public:
  static constexpr int64_t kValid = 0x987ABC;

  VpTransform();
  // For references that need no arrays (varRef ≥ 0).
  VpTransform(int kind, int axis, int varRef);
  // Copies one coefficient for varRef −1; ~varRef ids and −varRef
  // coefficients for varRef ≤ −2; nothing for varRef ≥ 0.
  VpTransform(int kind, int axis, int varRef, const unsigned* ids, const double* coefficients);
  VpTransform(const VpTransform& other);
  VpTransform& operator=(const VpTransform& other);
  ~VpTransform();

  void setVariable(int varRef, const unsigned* ids, const double* coefficients);
  void setVariable(int varRef);
  // The amount for varRef < 0; callers read x[varRef − 1] themselves otherwise.
  double value(const VpVector& x) const;
  void assign(const VpTransform& other);
  void release();
  // One transform in the body-table format, no line end after it.
  void print(std::ostream& out) const;

  int64_t validity;
  int kind;  // 0 translation, 1 rotation
  int axis;  // 0 X, 1 Y, 2 Z
  int varRef;
  unsigned* varIds;
  double* coefficients;
  VpPosVector axisVector;  // current world direction of the axis after posing
  VpPosVector work1;       // rotations: the axis moment of the forward pass
  VpPosVector work2;       // the joint origin of the last pose
  VpTransform* next;

 private:
  void copyArrays(int ref, const unsigned* ids, const double* coefs);
  void setAxisVector();
};

// Every transform of a list of VpTransform*, a line end between two.
void VpPrintTransformList(std::ostream& out, const VtDoubleLinkedList& list);
