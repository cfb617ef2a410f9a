#pragma once
// The ordered transforms of one body (the first nearest the parent), the
// body map built on them with the body's scale variables and attributes,
// and the canonical order every body map is brought into.
#include <iosfwd>

#include "motion/VaTransform.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtIntArray.h"

class VaFrame;
struct VtQuaternion;

// Pointers to transforms in order of application. The list frees only its
// array; a body map owns the transforms of its list. Copies are clones.
class VaUnlockedTransformList : public VtDArray<VaUnlockedTransform*> {
 public:
  VaUnlockedTransformList() = default;
  VaUnlockedTransformList(const VaUnlockedTransformList& other);
  VaUnlockedTransformList& operator=(const VaUnlockedTransformList& other);
  ~VaUnlockedTransformList() override = default;

  void appendCopies(const VaUnlockedTransformList& other);
  void appendTransform(int code, int id);
  void appendCopy(const VaUnlockedTransform& t);
  void appendCombTransform(int code, const VtArray<int>& ids, const VtArray<float>& coefficients,
                           float constant);
  void insertTransform(int position, int code, int id);
  void insertCombTransform(int position, int code, const VtArray<int>& ids,
                           const VtArray<float>& coefficients, float constant);
  // After the first transform of the canonical index; false (not inserted) when there is none.
  bool insertAfter(int canonicalIndex, VaUnlockedTransform* t);
  // Puts a clone at the position and destroys the transform that was there.
  void replaceTransform(int position, const VaUnlockedTransform& t);
  void renumberSysVars(const VtArray<int>& map);
  void completeDofs();
  void normalizeOrder();

  VaUnlockedTransform* findTranslationX() const { return findTransform(VA_TRANSLATION, 0); }
  VaUnlockedTransform* findTranslationY() const { return findTransform(VA_TRANSLATION, 1); }
  VaUnlockedTransform* findTranslationZ() const { return findTransform(VA_TRANSLATION, 2); }
  VaUnlockedTransform* findRotationX() const { return findTransform(VA_ROTATION, 0); }
  VaUnlockedTransform* findRotationY() const { return findTransform(VA_ROTATION, 1); }
  VaUnlockedTransform* findRotationZ() const { return findTransform(VA_ROTATION, 2); }
  VaUnlockedTransform* findTransformForDof(int code) const;
  VaUnlockedTransform* findTransform(int type, int axis) const;
  VaUnlockedTransform* firstWithCanonicalIndex(int index) const;

  // The id of the first plain transform on the axis; 0 without one.
  int translationXSysVarId() const { return plainSysVarId(findTranslationX()); }
  int translationYSysVarId() const { return plainSysVarId(findTranslationY()); }
  int translationZSysVarId() const { return plainSysVarId(findTranslationZ()); }
  int rotationXSysVarId() const { return plainSysVarId(findRotationX()); }
  int rotationYSysVarId() const { return plainSysVarId(findRotationY()); }
  int rotationZSysVarId() const { return plainSysVarId(findRotationZ()); }

  int dofCodeAt(int position) const;
  void dofCodes(VtIntArray& out) const;
  // Axis codes (1 X, 2 Y, 3 Z) of the rotations among the first six positions.
  void rotationOrder(VtIntArray& out) const;
  // Axis codes of every rotation, in list order.
  void rotationAxes(VtIntArray& out) const;
  // Of the first three rotations (or as many as there are), the axis codes of the driven ones.
  void drivenRotationAxes(VtIntArray& out) const;

  bool hasUnlockedRotationX() const { return hasUnlocked(true, 0); }
  bool hasUnlockedRotationY() const { return hasUnlocked(true, 1); }
  bool hasUnlockedRotationZ() const { return hasUnlocked(true, 2); }
  bool hasUnlockedRotation() const { return hasUnlocked(true, -1); }
  bool hasUnlockedTranslationX() const { return hasUnlocked(false, 0); }
  bool hasUnlockedTranslationY() const { return hasUnlocked(false, 1); }
  bool hasUnlockedTranslationZ() const { return hasUnlocked(false, 2); }
  bool hasUnlockedTranslation() const { return hasUnlocked(false, -1); }
  bool usesSysVar(int id) const;
  void transformsUsingSysVar(int id, VaUnlockedTransformList& out) const;

  void sysVarIds(VtDArray<int>& out) const;
  void rotationSysVarIds(VtDArray<int>& out) const;
  void translationSysVarIds(VtDArray<int>& out) const;

  // The list applied to the identity for the frame.
  void coordSystem(const VaFrame& frame, VtCoordSystem& cs) const;
  void orientation(const VaFrame& frame, VtQuaternion& out) const;

 protected:
  // Destroys every transform, from the last to the first, and empties the list.
  void destroyTransforms();

 private:
  static int plainSysVarId(const VaUnlockedTransform* t);
  bool hasUnlocked(bool rotation, int axis) const;
};

class VaBodyMapAttribute {
 public:
  enum Type_t { USER_DEFINED = 0, FLOAT = 1, DOUBLE = 2, INT = 3, BOOL = 4, STRING = 5, TIMECODE = 6 };

  VaBodyMapAttribute() = default;
  VaBodyMapAttribute(const VtStr& name, int sysVarId, int type)
      : name(name), sysVarId(sysVarId), type(type) {}
  bool isNumeric() const { return type >= FLOAT && type <= BOOL; }
  bool operator==(const VaBodyMapAttribute& o) const {
    return name == o.name && sysVarId == o.sysVarId && type == o.type;
  }
  bool operator!=(const VaBodyMapAttribute& o) const { return !(*this == o); }

  // From the bound system variable, or from the frame attribute body<id>.<name>.
  bool value(double* v, int bodyId, const VaFrame& frame) const;
  void setValue(VaFrame& frame, int bodyId, double v) const;

  VtStr name;
  int32_t sysVarId = 0;
  int32_t type = USER_DEFINED;
};

template <>
struct VtBytewiseMovable<VaBodyMapAttribute> : std::true_type {};

// "body%d.%s": where an attribute without a system variable lives in a frame.
VtStr VaBodyMapAttributeKey(const VaBodyMapAttribute& attribute, int bodyId);

// A combination in a mapping file with more terms than this is refused
// before anything is sized.
constexpr int VaMaxCombinationTerms = 100000;

class VaUnlockedBodyMap : public VaUnlockedTransformList {
 public:
  VaUnlockedBodyMap() = default;
  // Six degree-of-freedom codes in order and six ids indexed by code - 1.
  VaUnlockedBodyMap(int bodyId, const VtIntArray& codes, const VtIntArray& ids);
  // A full copy: transforms as clones, body id, scale ids and attributes.
  VaUnlockedBodyMap(const VaUnlockedBodyMap& other);
  // Transforms, body id and attributes; the scale ids stay.
  VaUnlockedBodyMap& operator=(const VaUnlockedBodyMap& other);
  ~VaUnlockedBodyMap() override;

  // Six codes 1-6 with the ids indexed by code - 1; a code outside 1-6 leaves the map empty.
  void setTransforms(const VtIntArray& codes, const VtIntArray& ids);
  // One record of the mapping file, then the canonical order; false after the messages.
  bool read(std::istream& in);
  void addAttribute(const VaBodyMapAttribute& a) { attributes.append(a); }
  void clear();

  const VaBodyMapAttribute* findAttribute(const VtStr& name, int* index = nullptr) const;
  bool hasNumericAttributes() const;
  bool operator==(const VaUnlockedBodyMap& other) const;
  bool operator!=(const VaUnlockedBodyMap& other) const { return !(*this == other); }
  void print(std::ostream& out) const;

  int32_t bodyId = -1;
  int32_t scaleXSysVarId = 0;
  int32_t scaleYSysVarId = 0;
  int32_t scaleZSysVarId = 0;
  VtDArray<VaBodyMapAttribute> attributes;
};

// A body map built from a body map of the problem definition.
class VaExtBodyMap : public VaUnlockedBodyMap {
 public:
  using VaUnlockedBodyMap::VaUnlockedBodyMap;
  VaExtBodyMap() = default;
  explicit VaExtBodyMap(const VaUnlockedBodyMap& other) : VaUnlockedBodyMap(other) {}
  ~VaExtBodyMap() override = default;
};

// A body map with the lock set of its mapping.
class VaWritableBodyMapWrapper {
 public:
  VaWritableBodyMapWrapper(const VaUnlockedBodyMap* map, const VaLockedVariables* locked)
      : bodyMap(map), lockedVariables(locked) {}
  void freeSysVarIds(VtDArray<int>& out) const;
  void freeRotationSysVarIds(VtDArray<int>& out) const;
  void freeTranslationSysVarIds(VtDArray<int>& out) const;
  bool sameLockedVariables(const VaWritableBodyMapWrapper& other) const;

  const VaUnlockedBodyMap* bodyMap;
  const VaLockedVariables* lockedVariables;
};
