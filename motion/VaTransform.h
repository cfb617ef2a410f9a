#pragma once
// The elementary transforms through which system variables move a body
// relative to its parent: translations along and rotations about one axis,
// each driven by one system variable or by a constant plus a weighted sum
// of them. Coordinate systems are row-vector matrices; a transform
// pre-multiplies (M = T·M), so the first of a list is nearest the parent.
#include <cstdint>
#include <iosfwd>
#include <set>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VaFrame;
class VtCoordSystem;

// Degree-of-freedom codes: 1-3 translation along X, Y, Z; 4-6 rotation
// about X, Y, Z; 8-10 the X, Y, Z scale of a body.
enum VaDof {
  VA_DOF_TX = 1,
  VA_DOF_TY = 2,
  VA_DOF_TZ = 3,
  VA_DOF_RX = 4,
  VA_DOF_RY = 5,
  VA_DOF_RZ = 6,
  VA_DOF_SX = 8,
  VA_DOF_SY = 9,
  VA_DOF_SZ = 10
};

enum VaTransformType { VA_TRANSLATION = 0, VA_COMB_TRANSLATION = 1, VA_ROTATION = 2, VA_COMB_ROTATION = 3 };

// The lock set of a mapping: while active, the variables it holds count as
// constants taken from the current frame.
struct VaLockedVariables {
  bool active = false;
  std::set<int> ids;
  bool isLocked(int id) const { return active && ids.count(id) != 0; }
};

class VaUnlockedTransform {
 public:
  VaUnlockedTransform(int type, int axis) : type(type), axis(axis) {}
  virtual ~VaUnlockedTransform() = default;

  virtual void apply(const VaFrame& frame, VtCoordSystem& cs) const = 0;
  virtual float value(const VaFrame& frame) const = 0;
  virtual void setValue(VaFrame& frame, float v) const = 0;
  virtual void print(std::ostream& out) const = 0;
  virtual bool operator==(const VaUnlockedTransform& other) const;
  bool operator!=(const VaUnlockedTransform& other) const { return !(*this == other); }

  // A new copy of the class given by type; null for an unknown type.
  VaUnlockedTransform* clone() const;

  bool isCombination() const { return type == VA_COMB_TRANSLATION || type == VA_COMB_ROTATION; }
  bool isRotation() const { return type == VA_ROTATION || type == VA_COMB_ROTATION; }
  bool isTranslation() const { return type == VA_TRANSLATION || type == VA_COMB_TRANSLATION; }
  // A combination, or a plain transform with a system variable.
  bool isUnlocked() const;
  int dofCode() const;
  // 0-2 rotation about X, Y, Z; 3-5 translation along X, Y, Z.
  int canonicalIndex() const;
  bool usesSysVar(int id) const;
  // Plain transforms only.
  void setSysVarId(int id);
  VtStr typeName(bool shortForm) const;

  int32_t type;
  int32_t axis;
};

// Moves a coordinate system by d along, or a about, one axis (M = T·M).
void VaPreTranslate(VtCoordSystem& cs, int axis, float d);
void VaPreRotate(VtCoordSystem& cs, int axis, float a);

// A plain transform: driven by one system variable (0: not driven). An id
// of 0 or beyond the frame reads as 0 and is never written.
class VaPlainTransform : public VaUnlockedTransform {
 public:
  VaPlainTransform(int type, int axis, int id) : VaUnlockedTransform(type, axis), sysVarId(id) {}
  float value(const VaFrame& frame) const override;
  void setValue(VaFrame& frame, float v) const override;
  bool operator==(const VaUnlockedTransform& other) const override;

  int32_t sysVarId;
};

class VaTranslation : public VaPlainTransform {
 public:
  explicit VaTranslation(int axis, int id = 0) : VaPlainTransform(VA_TRANSLATION, axis, id) {}
  void apply(const VaFrame& frame, VtCoordSystem& cs) const override;
  void print(std::ostream& out) const override;
};

class VaRotation : public VaPlainTransform {
 public:
  VaRotation(int axis, int id) : VaPlainTransform(VA_ROTATION, axis, id) {}
  void apply(const VaFrame& frame, VtCoordSystem& cs) const override;
  void print(std::ostream& out) const override;
};

class VaTransformWrapper;

// constant + sum of coefficient_i * value(id_i); terms beyond the frame are skipped.
class VaSysVarComb {
 public:
  VaSysVarComb() = default;
  VaSysVarComb(const VtArray<float>& coefficients, const VtArray<int>& ids, float constant);
  // The combination that the unlocked variables still drive: locked terms
  // are folded into the constant at their values in the frame.
  VaSysVarComb(const VaTransformWrapper& view, const VaSysVarComb& comb, const VaFrame& frame);

  float value(const VaFrame& frame) const;
  // The smallest change of the variables that gives the value v.
  void setValue(VaFrame& frame, float v) const;
  void addTerm(int id, float coefficient);
  void removeTerm(int position);
  int numTerms() const { return coefficients.count(); }
  bool operator==(const VaSysVarComb& other) const;

  float constant = 0.0f;
  VtDArray<float> coefficients;
  VtDArray<int> sysVarIds;
};

class VaCombTranslation : public VaUnlockedTransform, public VaSysVarComb {
 public:
  VaCombTranslation(int axis, const VtArray<float>& coefficients, const VtArray<int>& ids, float constant)
      : VaUnlockedTransform(VA_COMB_TRANSLATION, axis), VaSysVarComb(coefficients, ids, constant) {}
  void apply(const VaFrame& frame, VtCoordSystem& cs) const override;
  float value(const VaFrame& frame) const override { return VaSysVarComb::value(frame); }
  void setValue(VaFrame& frame, float v) const override { VaSysVarComb::setValue(frame, v); }
  void print(std::ostream& out) const override;
  bool operator==(const VaUnlockedTransform& other) const override;
  VaSysVarComb& combination() { return *this; }
  const VaSysVarComb& combination() const { return *this; }
};

class VaCombRotation : public VaUnlockedTransform, public VaSysVarComb {
 public:
  VaCombRotation(int axis, const VtArray<float>& coefficients, const VtArray<int>& ids, float constant)
      : VaUnlockedTransform(VA_COMB_ROTATION, axis), VaSysVarComb(coefficients, ids, constant) {}
  void apply(const VaFrame& frame, VtCoordSystem& cs) const override;
  float value(const VaFrame& frame) const override { return VaSysVarComb::value(frame); }
  void setValue(VaFrame& frame, float v) const override { VaSysVarComb::setValue(frame, v); }
  void print(std::ostream& out) const override;
  bool operator==(const VaUnlockedTransform& other) const override;
  VaSysVarComb& combination() { return *this; }
  const VaSysVarComb& combination() const { return *this; }
};

// The combination part of a transform of a combination type, else null.
const VaSysVarComb* VaCombinationOf(const VaUnlockedTransform& t);

VaUnlockedTransform* VaNewTransformForDof(int code, int id);
VaUnlockedTransform* VaNewCombTransformForDof(int code, const VtArray<int>& ids,
                                              const VtArray<float>& coefficients, float constant);
// The ids the transform reads.
VtDArray<int> VaTransformSysVarIds(const VaUnlockedTransform& t);

VtStr VaTransformTypeName(int type, bool shortForm);
VtStr VaAxisName(const VaUnlockedTransform& t, bool shortForm);
VtStr VaDofShortName(int code);
int VaDofFromShortName(const char* name);
// axis 0-2 and kind 1 (translation) or 2 (rotation); untouched outside 1-6.
void VaDofAxisAndKind(int code, int& axis, int& kind);

// A transform seen with the lock set of its mapping.
class VaTransformWrapper {
 public:
  static constexpr int64_t kMarker = 0xFDCA9;
  VaTransformWrapper(const VaUnlockedTransform* t, const VaLockedVariables* locked)
      : transform(t), lockedVariables(locked) {}
  ~VaTransformWrapper() { marker = 0; }
  VaTransformWrapper(const VaTransformWrapper&) = default;
  VaTransformWrapper& operator=(const VaTransformWrapper&) = default;

  bool isLocked(int id) const { return lockedVariables && lockedVariables->isLocked(id); }
  VtDArray<int> freeSysVarIds() const;
  bool usesFreeSysVar(int id) const;
  int effectiveType() const;
  bool freeSysVarId(int& id) const;
  VtStr typeName(bool shortForm) const;

  int64_t marker = kMarker;
  const VaUnlockedTransform* transform;
  const VaLockedVariables* lockedVariables;
};
