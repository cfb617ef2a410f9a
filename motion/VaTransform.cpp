/*
 * Moves a coordinate system by transforms whose amounts come from a frame's values, and handles
 * the codes, names and printed form of those transforms. A plain transform takes its amount from
 * one system variable; a combination takes a constant plus a sum of coefficient times value.
 * Shared code branches on the type tag and then casts, so the tag must match the object's real
 * class. Ids start at 1 and index the frame's values at id - 1; an id outside the frame counts as
 * 0 or is passed over. The wrapper views a transform through its locks, separating variables still
 * free from those held fixed.
 */
#include "motion/VaTransform.h"

#include <strings.h>

#include <cmath>
#include <ostream>

#include "motion/VaFrame.h"
#include "toolkit/math/VtCoordSystem.h"

namespace {

// Any axis other than 0 or 1 prints as ZAxis, so the result is never null.
const char* axisWord(int axis) { return axis == 0 ? "XAxis" : axis == 1 ? "YAxis" : "ZAxis"; }

// The frame's value of a variable, 0 for an id outside the frame.
inline float valueOf(const VaFrame& frame, int id) {
  return id >= 1 && id <= frame.values.count() ? frame.values[id - 1].value : 0.0f;
}

}  // namespace

// An axis outside 0 to 2 leaves the coordinate system unchanged; VaPreRotate keeps the same rule.
void VaPreTranslate(VtCoordSystem& cs, int axis, float d) {
  switch (axis) {
    case 0:
      cs.preTranslateX(d);
      break;
    case 1:
      cs.preTranslateY(d);
      break;
    case 2:
      cs.preTranslateZ(d);
      break;
    default:
      break;
  }
}

void VaPreRotate(VtCoordSystem& cs, int axis, float a) {
  switch (axis) {
    case 0:
      cs.rotateX(a);
      break;
    case 1:
      cs.rotateY(a);
      break;
    case 2:
      cs.rotateZ(a);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------- VaUnlockedTransform

bool VaUnlockedTransform::operator==(const VaUnlockedTransform& other) const {
  return type == other.type && axis == other.axis;
}

// Copies by the type tag, so the copy has the full derived class. The object is allocated with
// new, and an unknown type gives nullptr.
VaUnlockedTransform* VaUnlockedTransform::clone() const {
  switch (type) {
    case VA_TRANSLATION:
      return new VaTranslation(static_cast<const VaTranslation&>(*this));
    case VA_ROTATION:
      return new VaRotation(static_cast<const VaRotation&>(*this));
    case VA_COMB_TRANSLATION:
      return new VaCombTranslation(static_cast<const VaCombTranslation&>(*this));
    case VA_COMB_ROTATION:
      return new VaCombRotation(static_cast<const VaCombRotation&>(*this));
    default:
      return nullptr;
  }
}

// Looks only at the stored id, not at the wrapper's locks. A combination counts as unlocked even
// if it has no terms.
bool VaUnlockedTransform::isUnlocked() const {
  return isCombination() || static_cast<const VaPlainTransform*>(this)->sysVarId != 0;
}

// Codes 1 to 3 are translations and 4 to 6 rotations along X, Y, Z: a rotation about Y (axis 1)
// gives 5.
int VaUnlockedTransform::dofCode() const { return isTranslation() ? axis + 1 : axis + 4; }

// Unlike dofCode, this order starts at 0 and puts rotations first: a rotation about Y gives 1, a
// translation along Y gives 4.
int VaUnlockedTransform::canonicalIndex() const { return isRotation() ? axis : axis + 3; }

bool VaUnlockedTransform::usesSysVar(int id) const {
  if (!isCombination()) {
    const int own = static_cast<const VaPlainTransform*>(this)->sysVarId;
    // Id 0 means no variable, so asking for 0 must not match a plain transform that has none.
    return own != 0 && own == id;
  }
  // The pointer is used unchecked, so isCombination() must hold for exactly the types that
  // VaCombinationOf recognises.
  const VaSysVarComb* c = VaCombinationOf(*this);
  for (int i : c->sysVarIds)
    if (i == id) return true;
  return false;
}

// A combination is left as it is, since it has a list of ids and no single one to replace.
void VaUnlockedTransform::setSysVarId(int id) {
  if (!isCombination()) static_cast<VaPlainTransform*>(this)->sysVarId = id;
}

VtStr VaUnlockedTransform::typeName(bool shortForm) const { return VaTransformTypeName(type, shortForm); }

// ---------------------------------------------------------- plain transforms

float VaPlainTransform::value(const VaFrame& frame) const { return valueOf(frame, sysVarId); }

// Without a variable inside the frame there is nowhere to store the value, and the call does
// nothing.
void VaPlainTransform::setValue(VaFrame& frame, float v) const {
  if (sysVarId >= 1 && sysVarId <= frame.values.count()) frame.values[sysVarId - 1].value = v;
}

bool VaPlainTransform::operator==(const VaUnlockedTransform& other) const {
  // The base comparison has to come first: equal types are what make the cast of the other object
  // valid.
  return VaUnlockedTransform::operator==(other) &&
         sysVarId == static_cast<const VaPlainTransform&>(other).sysVarId;
}

void VaTranslation::apply(const VaFrame& frame, VtCoordSystem& cs) const {
  if (sysVarId >= 1 && sysVarId <= frame.values.count())
    VaPreTranslate(cs, axis, frame.values[sysVarId - 1].value);
}

void VaRotation::apply(const VaFrame& frame, VtCoordSystem& cs) const {
  if (sysVarId >= 1 && sysVarId <= frame.values.count())
    VaPreRotate(cs, axis, frame.values[sysVarId - 1].value);
}

void VaTranslation::print(std::ostream& out) const {
  out << "Translation  " << axisWord(axis) << "  " << sysVarId;
}

void VaRotation::print(std::ostream& out) const { out << "Rotation  " << axisWord(axis) << "  " << sysVarId; }

// --------------------------------------------------------------- combinations

VaSysVarComb::VaSysVarComb(const VtArray<float>& c, const VtArray<int>& ids, float k)
    : constant(k), coefficients(c), sysVarIds(ids) {}

// Reduces a combination to its free variables by folding the locked terms, at their values in the
// frame, into the constant. With constant 1, terms 2*v3 + 0.5*v4, and v3 locked at 10, the result
// is constant 21 and the single term 0.5*v4.
VaSysVarComb::VaSysVarComb(const VaTransformWrapper& view, const VaSysVarComb& comb, const VaFrame& frame) {
  float sum = 0.0f;
  for (int i = 0; i < comb.numTerms() && i < comb.sysVarIds.count(); ++i) {
    const int id = comb.sysVarIds[i];
    if (view.isLocked(id))
      sum += comb.coefficients[i] * valueOf(frame, id);
    else
      addTerm(id, comb.coefficients[i]);
  }
  constant = sum + comb.constant;
}

float VaSysVarComb::value(const VaFrame& frame) const {
  float v = constant;
  const int n = frame.values.count();
  // Terms pair up by position, so if the lists differ in length the surplus entries are ignored.
  const int terms = coefficients.count() < sysVarIds.count() ? coefficients.count() : sysVarIds.count();
  for (int i = 0; i < terms; ++i) {
    const int id = sysVarIds[i];
    if (id >= 1 && id <= n) v += coefficients[i] * frame.values[id - 1].value;
  }
  return v;
}

// Changes the variables so that the combination comes to w, sharing the difference in proportion
// to the coefficients. This is the smallest change, in the sum of squares, that reaches w when the
// ids are distinct.
void VaSysVarComb::setValue(VaFrame& frame, float w) const {
  const int n = frame.values.count();
  const int terms = coefficients.count() < sysVarIds.count() ? coefficients.count() : sysVarIds.count();
  float c = constant, s = 0.0f;
  for (int i = 0; i < terms; ++i) {
    const int id = sysVarIds[i];
    // Ids outside the frame must be skipped in both passes, or s would count terms that cannot
    // move.
    if (id < 1 || id > n) continue;
    c += coefficients[i] * frame.values[id - 1].value;
    s += coefficients[i] * coefficients[i];
  }
  // With no usable term or only zero coefficients nothing can be adjusted, and the division below
  // would be by zero.
  if (!(s > 0.0f)) return;
  const float d = (w - constant) - (c - constant);
  for (int i = 0; i < terms; ++i) {
    const int id = sysVarIds[i];
    // For coefficients 3 and 4, constant 0, both values 0 and w = 25: s is 25 and d is 25, so the
    // values become 3 and 4, and 3*3 + 4*4 = 25.
    if (id >= 1 && id <= n) frame.values[id - 1].value += d * coefficients[i] / s;
  }
}

void VaSysVarComb::addTerm(int id, float coefficient) {
  sysVarIds.append(id);
  coefficients.append(coefficient);
}

// Each list checks the position for itself, so lists of unequal length are handled and a bad
// position does nothing.
void VaSysVarComb::removeTerm(int position) {
  if (position >= 0 && position < coefficients.count()) coefficients.removeAt(position);
  if (position >= 0 && position < sysVarIds.count()) sysVarIds.removeAt(position);
}

// Exact comparison, term by term: the same terms in another order are not equal.
bool VaSysVarComb::operator==(const VaSysVarComb& other) const {
  if (!(constant == other.constant)) return false;
  if (coefficients.count() != other.coefficients.count() || sysVarIds.count() != other.sysVarIds.count())
    return false;
  for (int i = 0; i < coefficients.count(); ++i)
    if (!(coefficients[i] == other.coefficients[i])) return false;
  for (int i = 0; i < sysVarIds.count(); ++i)
    if (sysVarIds[i] != other.sysVarIds[i]) return false;
  return true;
}

namespace {

void printComb(std::ostream& out, const char* word, int axis, const VaSysVarComb& c) {
  out << word << "  " << axisWord(axis) << "  \n  System Variables:\n";
  for (int id : c.sysVarIds) out << "  " << id << '\n';
  out << "  Coefficients:\n";
  for (int i = 0; i < c.coefficients.count(); ++i) {
    // Line ends go between coefficients only, so the text stops without one, as the plain print
    // methods do.
    if (i) out << '\n';
    out << "  " << c.coefficients[i];
  }
}

}  // namespace

void VaCombTranslation::apply(const VaFrame& frame, VtCoordSystem& cs) const {
  // Unlike a plain transform, a combination is applied even when no id lies in the frame; the
  // constant alone then gives the amount.
  VaPreTranslate(cs, axis, VaSysVarComb::value(frame));
}

void VaCombRotation::apply(const VaFrame& frame, VtCoordSystem& cs) const {
  VaPreRotate(cs, axis, VaSysVarComb::value(frame));
}

void VaCombTranslation::print(std::ostream& out) const { printComb(out, "CombTranslation", axis, *this); }
void VaCombRotation::print(std::ostream& out) const { printComb(out, "CombRotation", axis, *this); }

bool VaCombTranslation::operator==(const VaUnlockedTransform& other) const {
  return VaUnlockedTransform::operator==(other) &&
         VaSysVarComb::operator==(static_cast<const VaCombTranslation&>(other).combination());
}

bool VaCombRotation::operator==(const VaUnlockedTransform& other) const {
  return VaUnlockedTransform::operator==(other) &&
         VaSysVarComb::operator==(static_cast<const VaCombRotation&>(other).combination());
}

// Casts to the concrete class before asking for the combination. A plain transform gives nullptr,
// which callers use as the test for the kind.
const VaSysVarComb* VaCombinationOf(const VaUnlockedTransform& t) {
  if (t.type == VA_COMB_TRANSLATION) return &static_cast<const VaCombTranslation&>(t).combination();
  if (t.type == VA_COMB_ROTATION) return &static_cast<const VaCombRotation&>(t).combination();
  return nullptr;
}

// ------------------------------------------------------------------ factories

VaUnlockedTransform* VaNewTransformForDof(int code, int id) {
  // The reverse of dofCode: code 5 makes a rotation with axis 1. Other codes give nullptr.
  if (code >= 1 && code <= 3) return new VaTranslation(code - 1, id);
  if (code >= 4 && code <= 6) return new VaRotation(code - 4, id);
  return nullptr;
}

VaUnlockedTransform* VaNewCombTransformForDof(int code, const VtArray<int>& ids,
                                              const VtArray<float>& coefficients, float constant) {
  // The constructors take coefficients before ids, the opposite of this function's order.
  if (code >= 1 && code <= 3) return new VaCombTranslation(code - 1, coefficients, ids, constant);
  if (code >= 4 && code <= 6) return new VaCombRotation(code - 4, coefficients, ids, constant);
  return nullptr;
}

// A plain transform without a variable yields an empty list, so callers can loop over either kind.
VtDArray<int> VaTransformSysVarIds(const VaUnlockedTransform& t) {
  if (const VaSysVarComb* c = VaCombinationOf(t)) return c->sysVarIds;
  VtDArray<int> ids;
  const int id = static_cast<const VaPlainTransform&>(t).sysVarId;
  if (id > 0) ids.append(id);
  return ids;
}

// ------------------------------------------------------------------- names

VtStr VaTransformTypeName(int type, bool shortForm) {
  // Indexed by type, with each combination directly after its plain form; effectiveType relies on
  // that order when it adds 1.
  static const char* const kLong[4] = {"Translation", "Combination Translation", "Rotation",
                                       "Combination Rotation"};
  static const char* const kShort[4] = {"T", "CT", "R", "CR"};
  if (type < 0 || type > 3) return VtStr();
  return VtStr(shortForm ? kShort[type] : kLong[type]);
}

VtStr VaAxisName(const VaUnlockedTransform& t, bool shortForm) {
  static const char* const kNames[3] = {"X", "Y", "Z"};
  if (t.axis < 0 || t.axis > 2) return shortForm ? VtStr() : VtStr("Axis");
  VtStr name(kNames[t.axis]);
  if (!shortForm) name += "Axis";
  return name;
}

namespace {
// The order follows the codes from dofCode, entry i standing for code i + 1.
const char* const kDofShortNames[6] = {"tx", "ty", "tz", "rx", "ry", "rz"};
}

VtStr VaDofShortName(int code) { return code >= 1 && code <= 6 ? VtStr(kDofShortNames[code - 1]) : VtStr(); }

// Ignores case, so "RY" gives 5. A null or unknown name gives -1.
int VaDofFromShortName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < 6; ++i)
    if (strcasecmp(name, kDofShortNames[i]) == 0) return i + 1;
  return -1;
}

// Code 5 gives axis 1 and kind 2; kind is 1 for translations. A code outside 1 to 6 leaves both
// outputs untouched, so set them beforehand.
void VaDofAxisAndKind(int code, int& axis, int& kind) {
  if (code < 1 || code > 6) return;
  axis = (code - 1) % 3;
  kind = code <= 3 ? 1 : 2;
}

// ---------------------------------------------------------- with locked ids

VtDArray<int> VaTransformWrapper::freeSysVarIds() const {
  VtDArray<int> out;
  for (int id : VaTransformSysVarIds(*transform))
    if (!isLocked(id)) out.append(id);
  return out;
}

bool VaTransformWrapper::usesFreeSysVar(int id) const {
  if (!transform->isCombination() && static_cast<const VaPlainTransform*>(transform)->sysVarId == 0)
    return false;
  for (int free : freeSysVarIds())
    if (free == id) return true;
  return false;
}

// A plain transform with a locked variable is a fixed amount, like a combination with only a
// constant, so it reports the combination type of its kind.
int VaTransformWrapper::effectiveType() const {
  if (transform->isCombination()) return transform->type;
  const int id = static_cast<const VaPlainTransform*>(transform)->sysVarId;
  if (id > 0 && isLocked(id)) return transform->type + 1;
  return transform->type;
}

bool VaTransformWrapper::freeSysVarId(int& id) const {
  // Also rules out combinations, which the cast below depends on.
  if (effectiveType() != VA_TRANSLATION && effectiveType() != VA_ROTATION) return false;
  const int own = static_cast<const VaPlainTransform*>(transform)->sysVarId;
  // On false, id keeps its former value.
  if (own <= 0 || isLocked(own)) return false;
  id = own;
  return true;
}

VtStr VaTransformWrapper::typeName(bool shortForm) const {
  return VaTransformTypeName(effectiveType(), shortForm);
}
