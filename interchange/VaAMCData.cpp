/*
 * Holds motion data in memory: a header with units, constants, scales and offsets, a bone index,
 * and samples kept in ascending number order. Header records are looked up by bone name, and a
 * null name marks the record that belongs to no bone. Constants, scale operations and skeletons
 * are held by raw pointer, so copying clones them and removing deletes them. Samples point into
 * the bone index of their VaAMCData, which is why changes to names or samples end in bindAll().
 * Binary searches over the samples serve lookup, stepping and deletion.
 */
#include "interchange/VaAMCData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "capture/VhErrorScope.h"
#include "toolkit/math/VtEuler.h"

namespace {

// The cast matters: std::toupper is undefined for a negative char, which bytes above 127 can be.
// Bone lookup uses this form as its key, so it ignores case.
std::string upper(const VtStr& s) {
  std::string u(s.chars(), size_t(s.length()));
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Equal names; a null name equals only a null name.
bool sameName(const VtStr& a, const VtStr& b) { return a == b; }

// Returns a pointer into the list, or null. A null bone finds the record without a bone, which the
// header uses for its global scale and default offsets.
template <class List, class Record>
Record* findByBone(List& list, const VtStr& bone) {
  for (Record& r : list)
    if (sameName(r.bone, bone)) return &r;
  return nullptr;
}

// Removes one record at most and returns at once, so the index is not used after the list has
// shifted.
template <class List>
bool removeFirstByBone(List& list, const VtStr& bone) {
  for (int i = 0; i < list.count(); ++i)
    if (sameName(list[i].bone, bone)) {
      list.removeAt(i);
      return true;
    }
  return false;
}

// False for NaN, since every comparison with NaN fails.
bool nearZero(float v) { return std::fabs(v) <= 1e-4f; }

}  // namespace

// ---- Values ---------------------------------------------------------------------------

bool VaAMCValueIsNonFinite(const VaAMCChannelValue& v) {
  // A float channel is tested after narrowing, because its number is stored wider: 1e39 is finite
  // as a double but infinite as a float.
  if (v.kind == VaAMCFloat) return !std::isfinite(float(v.number));
  if (v.kind == VaAMCDouble) return !std::isfinite(v.number);
  return false;
}

// ---- :asf-scale ---------------------------------------------------------------------------

bool VaAMCASFScale::UniformFactor::differs(const ScaleOperation& other) const {
  // The kind is checked before the cast; an operation of another kind always differs. Factors are
  // compared exactly, without tolerance.
  return !other.isUniformFactor() || static_cast<const UniformFactor&>(other).factor != factor;
}

bool VaAMCASFScale::NonUniformFactor::differs(const ScaleOperation& other) const {
  if (!other.isNonUniformFactor()) return true;
  const NonUniformFactor& o = static_cast<const NonUniformFactor&>(other);
  return o.x != x || o.y != y || o.z != z;
}

bool VaAMCASFScale::Direction::differs(const ScaleOperation& other) const {
  if (!other.isDirection()) return true;
  const Direction& o = static_cast<const Direction&>(other);
  return o.x != x || o.y != y || o.z != z;
}

void VaAMCASFScale::Direction::apply(VtMatrix3& m) const {
  const float length = std::sqrt(x * x + y * y + z * z);
  // Written as !(length > 0) so that NaN is caught along with zero. Such a direction leaves the
  // matrix as it was.
  if (!(length > 0) || !std::isfinite(length)) return;
  m.scaleAlong(VtPoint(x, y, z));
}

// An entry owns its operations, so they are cloned. Without the self-assignment check,
// clearOperations() would delete the very operations about to be copied.
VaAMCASFScale::Entry& VaAMCASFScale::Entry::operator=(const Entry& other) {
  if (this == &other) return *this;
  clearOperations();
  bone = other.bone;
  compensate = other.compensate;
  for (const ScaleOperation* op : other.operations) operations.append(op->clone());
  return *this;
}

void VaAMCASFScale::Entry::clearOperations() { VaAMCDeleteScaleOperations(operations); }

void VaAMCASFScale::Entry::apply(VtMatrix3& m) const {
  for (const ScaleOperation* op : operations) op->apply(m);
}

// Compensation for Parent or Both counts as an effect by itself. Otherwise the operations are
// applied to a fresh matrix and the result is compared with tolerance, so operations that cancel
// each other count as no effect.
bool VaAMCASFScale::Entry::hasEffect() const {
  if (compensate == Parent || compensate == Both) return true;
  VtMatrix3 m;
  apply(m);
  return !m.almostEqual(VtMatrix3());
}

// Takes out every occurrence of the pointer before deleting it, so the list keeps no dangling
// copy. Walking backwards keeps the remaining indices valid after removeAt().
void VaAMCASFScale::Entry::removeOperation(ScaleOperation* op) {
  for (int i = operations.count() - 1; i >= 0; --i)
    if (operations[i] == op) operations.removeAt(i);
  delete op;
}

// Deletes the operations listed and empties ops. The argument must be a separate list, not this
// entry's own, because removeOperation() shortens the entry's list during the loop.
void VaAMCASFScale::Entry::removeOperations(VtDArray<ScaleOperation*>& ops) {
  for (ScaleOperation* op : ops) removeOperation(op);
  ops.clear();
}

void VaAMCDeleteScaleOperations(VtDArray<VaAMCASFScale::ScaleOperation*>& ops) {
  for (VaAMCASFScale::ScaleOperation* op : ops) delete op;
  ops.clear();
}

VaAMCASFScale::Entry* VaAMCASFScale::findEntry(const VtStr& bone) {
  for (Entry& e : entries)
    if (sameName(e.bone, bone)) return &e;
  return nullptr;
}

bool VaAMCASFScale::removeEntry(const VtStr& bone) {
  for (int i = 0; i < entries.count(); ++i)
    if (sameName(entries[i].bone, bone)) {
      entries.removeAt(i);
      return true;
    }
  return false;
}

bool VaAMCASFScale::hasEffect() const {
  if (factor != 1.0f) return true;
  for (const Entry& e : entries)
    if (e.hasEffect()) return true;
  return false;
}

// Finds the first scale with an entry for the bone; the scale's own root name plays no part.
VaAMCASFScale* VaAMCFindASFScaleForBone(VtDArray<VaAMCASFScale>& list, const VtStr& bone) {
  for (VaAMCASFScale& s : list)
    if (s.findEntry(bone)) return &s;
  return nullptr;
}

// Order counts: scales, entries and operations are compared position by position, so the same
// entries in another order are different. The counts are compared first, which keeps the indexing
// into b within range.
bool VaAMCSameASFScales(const VtDArray<VaAMCASFScale>& a, const VtDArray<VaAMCASFScale>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    const VaAMCASFScale& p = a[i];
    const VaAMCASFScale& q = b[i];
    if (p.factor != q.factor || !sameName(p.root, q.root) || p.entries.count() != q.entries.count())
      return false;
    for (int k = 0; k < p.entries.count(); ++k) {
      const VaAMCASFScale::Entry& e = p.entries[k];
      const VaAMCASFScale::Entry& f = q.entries[k];
      if (!sameName(e.bone, f.bone) || e.compensate != f.compensate ||
          e.operations.count() != f.operations.count())
        return false;
      for (int o = 0; o < e.operations.count(); ++o)
        if (e.operations[o]->differs(*f.operations[o])) return false;
    }
  }
  return true;
}

// ---- Constants ------------------------------------------------------------------------------

VaAMCConstant* VaAMCNewConstant(const VtStr& name, const VtStr& text, const VtStr& bone, float number) {
  if (!text.isNull()) return new VaAMCStrConstant(name, bone, text);
  return new VaAMCFloatConstant(name, bone, number);
}

namespace {

// Name and bone together are the key, so a constant of the same name may exist once without a bone
// and again for a bone.
int indexOfConstant(const VaAMCConstants& list, const VtStr& name, const VtStr& bone) {
  for (int i = 0; i < list.count(); ++i)
    if (sameName(list[i]->name, name) && sameName(list[i]->bone, bone)) return i;
  return -1;
}

// The base name and attribute word of a name split at its first '.', when
// that point is neither first nor last.
bool attributeParts(const VtStr& name, VtStr* base, VtStr* word) {
  int dot;
  // "mass.type" splits into "mass" and "type", while ".type" and "mass." are refused. On refusal
  // the outputs are left untouched, and either output may be null.
  if (!name.findChar('.', &dot) || dot == 0 || dot == name.length() - 1) return false;
  if (base) *base = name.left(dot);
  if (word) *word = name.tail(dot + 1);
  return true;
}

}  // namespace

// Changes an existing constant and returns false when there is none; it does not add one. If the
// kind stays the same the object is kept and just its value changes. A change between number and
// text needs another class, so the object is replaced in the same position and earlier pointers to
// it become invalid.
bool VaAMCSetConstant(VaAMCConstants& list, const VtStr& name, const VtStr& text, const VtStr& bone,
                      float number) {
  const int i = indexOfConstant(list, name, bone);
  if (i < 0) return false;
  VaAMCConstant* c = list[i];
  if (text.isNull() && c->isFloat()) {
    static_cast<VaAMCFloatConstant*>(c)->value = number;
  } else if (!text.isNull() && c->isStr()) {
    static_cast<VaAMCStrConstant*>(c)->value = text;
  } else {
    delete c;
    list[i] = VaAMCNewConstant(name, text, bone, number);
  }
  return true;
}

void VaAMCRemoveConstant(VaAMCConstants& list, const VtStr& name, const VtStr& bone) {
  const int i = indexOfConstant(list, name, bone);
  if (i < 0) return;
  delete list[i];
  list.removeAt(i);
}

void VaAMCRemoveConstantAndAttribute(VaAMCConstants& list, const VtStr& name, const VtStr& bone) {
  // The dot belongs to the prefix, so removing "mass" does not touch a constant called "massive".
  const VtStr prefix = name + ".";
  for (int i = 0; i < list.count(); ++i)
    if (sameName(list[i]->bone, bone) && list[i]->name.compareStart(prefix.chars()) == 0) {
      delete list[i];
      list.removeAt(i);
      break;
    }
  VaAMCRemoveConstant(list, name, bone);
}

// The set drops repeated bones and sorts the rest by byte order. Constants without a bone are left
// out, and names are added to what out already holds.
void VaAMCConstantBones(const VaAMCConstants& list, VtDArray<VtStr>& out) {
  std::set<std::string> bones;
  for (const VaAMCConstant* c : list)
    if (!c->bone.isNull()) bones.insert(std::string(c->bone.chars()));
  for (const std::string& b : bones) out.append(VtStr(b.c_str(), int(b.size())));
}

VaAMCConstant* VaAMCHeader::findConstant(const VtStr& n, const VtStr& bone) const {
  const int i = indexOfConstant(constants, n, bone);
  return i < 0 ? nullptr : constants[i];
}

// Removes all matches, unlike VaAMCRemoveConstant, which stops at the first; the backward walk
// allows removal on the way.
void VaAMCHeader::removeOverride(const VtStr& n, const VtStr& bone) {
  for (int i = overrides.count() - 1; i >= 0; --i)
    if (sameName(overrides[i]->name, n) && sameName(overrides[i]->bone, bone)) {
      delete overrides[i];
      overrides.removeAt(i);
    }
}

void VaAMCHeader::removeBoneConstants(const VtStr& bone) {
  for (int i = constants.count() - 1; i >= 0; --i)
    if (sameName(constants[i]->bone, bone)) {
      delete constants[i];
      constants.removeAt(i);
    }
}

// The old constants are deleted before the new ones are cloned, so list must not be this header's
// own constants. The clones keep the bone stored in them; the bone argument just selects what is
// removed.
void VaAMCHeader::setBoneConstants(const VaAMCConstants& list, const VtStr& bone) {
  removeBoneConstants(bone);
  for (const VaAMCConstant* c : list) constants.append(c->clone());
}

void VaAMCHeader::clearConstants() {
  for (VaAMCConstant* c : constants) delete c;
  constants.clear();
}

void VaAMCHeader::clearOverrides() {
  for (VaAMCConstant* c : overrides) delete c;
  overrides.clear();
}

VtStr VaAMCHeader::constantTypeAttribute(const VtStr& n, const VtStr& bone) const {
  const VaAMCConstant* c = findConstant(n + ".type", bone);
  return c && c->isStr() ? static_cast<const VaAMCStrConstant*>(c)->value : VtStr();
}

// The attribute "<name>.type" decides first: "double" is reported as "float", and a word not known
// here as "string". Without a string attribute the stored kind decides, and a constant that does
// not exist counts as "float". A name that is itself a type attribute is judged by its stored kind
// alone.
const char* VaAMCHeader::constantType(const VtStr& n, const VtStr& bone) const {
  const VaAMCConstant* c = findConstant(n, bone);
  VtStr word;
  if (attributeParts(n, nullptr, &word) && word == "type") return c && c->isStr() ? "string" : "float";
  const VaAMCConstant* type = findConstant(n + ".type", bone);
  if (type && type->isStr()) {
    const VtStr& t = static_cast<const VaAMCStrConstant*>(type)->value;
    if (t == "float" || t == "double") return "float";
    if (t == "boolean") return "boolean";
    if (t == "int") return "int";
    return "string";
  }
  return c && c->isStr() ? "string" : "float";
}

// Returns true when an error was found and reported, and stops at the first one.
bool VaAMCHeader::checkConstantTypes() const {
  for (const VaAMCConstant* c : constants) {
    VtStr base, word;
    if (!attributeParts(c->name, &base, &word) || word != "type") continue;
    if (!c->isStr()) {
      VtReportError("Value for \"%s\" must be a double quoted string.", c->name.chars());
      return true;
    }
    const VaAMCConstant* b = findConstant(base, c->bone);
    // A type attribute without its constant is accepted, and so is a constant stored as a number,
    // whatever type is declared. Just text values need checking below.
    if (!b || base.isEmpty() || !b->isStr()) continue;
    const VtStr& type = static_cast<const VaAMCStrConstant*>(c)->value;
    const VtStr& value = static_cast<const VaAMCStrConstant*>(b)->value;
    if (type == "int" || type == "float" || type == "double") {
      if (c->bone.isNull())
        VtReportError("Expecting numeric value for constant \"%s\".", base.chars());
      else
        VtReportError("Expecting numeric value for \"%s\" constant \"%s\".", c->bone.chars(), base.chars());
      return true;
    }
    if (type == "boolean" && !(value == "true" || value == "false" || value == "yes" || value == "no")) {
      if (c->bone.isNull())
        VtReportError("Invalid boolean value \"%s\" for constant \"%s\".", value.chars(), base.chars());
      else
        VtReportError("Invalid boolean value \"%s\" for \"%s\" constant \"%s\".", value.chars(),
                      c->bone.chars(), base.chars());
      return true;
    }
  }
  return false;
}

// Constants missing here are cloned in. Where both sides hold text, replace takes the other value;
// otherwise the two are joined, so "a" and "b" become "a|b". If either side is a number, the
// header's constant stays as it is, even with replace set.
void VaAMCHeader::mergeConstants(const VaAMCConstants& other, bool replace) {
  for (const VaAMCConstant* c : other) {
    VaAMCConstant* h = findConstant(c->name, c->bone);
    if (!h) {
      constants.append(c->clone());
      continue;
    }
    if (!h->isStr() || !c->isStr()) continue;
    VaAMCStrConstant* hs = static_cast<VaAMCStrConstant*>(h);
    const VtStr& cv = static_cast<const VaAMCStrConstant*>(c)->value;
    if (replace) {
      hs->value = cv;
      continue;
    }
    VtStr word;
    // Joining two type words would give a word no type check knows, so the existing one stays.
    if (attributeParts(h->name, nullptr, &word) && word == "type") continue;
    const VtStr type = constantTypeAttribute(h->name, h->bone);
    // Values declared as a number or boolean are not joined, since "1|2" would no longer fit the
    // type.
    if (type.isNull() || type == "string") hs->value = hs->value + "|" + cv;
  }
}

// ---- Header lifecycle ---------------------------------------------------------------------

VaAMCHeader::VaAMCHeader() { reset(); }

VaAMCHeader::VaAMCHeader(const VaASFUnit& m, const VaASFUnit& l, const VaASFUnit& a) {
  reset();
  mass = m;
  length = l;
  angle = a;
}

VaAMCHeader::VaAMCHeader(const VaAMCHeader& other) { *this = other; }

VaAMCHeader::~VaAMCHeader() {
  freeOwned();
  marker = 0;
}

// Each pointer is set to null after deletion, so a second call does no harm; both reset() and the
// destructor come through here.
void VaAMCHeader::freeOwned() {
  delete effectiveUnits;
  effectiveUnits = nullptr;
  delete asf;
  asf = nullptr;
  delete referenceASF;
  referenceASF = nullptr;
  clearConstants();
  clearOverrides();
}

// The owned objects go first, then the plain fields get their defaults. Version 1.1 lies below
// 2.1, so on a fresh header the setters for global scale and default offsets refuse and loadASFs()
// has nothing to do.
void VaAMCHeader::reset() {
  freeOwned();
  comments = name = documentation = asfPath = referenceText = directory = VtStr();
  version = 1.1f;
  samplesPerSecond = -1;
  sampleOffset = 0;
  startUnknown = endUnknown = true;
  start = end = rangeRate = 0;
  mass = length = angle = VaASFUnit(1.0f, true, 0);
  dataFormat = 0;
  timecodeSpecs.clear();
  scales.clear();
  asfScales.clear();
  translateOffsets.clear();
  rotateOffsets.clear();
}

VaAMCHeader& VaAMCHeader::operator=(const VaAMCHeader& o) {
  // Needed for more than speed: on self-assignment the deletes and clearConstants() below would
  // destroy the source.
  if (this == &o) return *this;
  comments = o.comments;
  version = o.version;
  name = o.name;
  asfPath = o.asfPath;
  referenceText = o.referenceText;
  documentation = o.documentation;
  samplesPerSecond = o.samplesPerSecond;
  sampleOffset = o.sampleOffset;
  mass = o.mass;
  length = o.length;
  angle = o.angle;
  dataFormat = o.dataFormat;
  startUnknown = o.startUnknown;
  start = o.start;
  end = o.end;
  endUnknown = o.endUnknown;
  rangeRate = o.rangeRate;
  directory = o.directory;
  scales = o.scales;
  asfScales = o.asfScales;
  rotateOffsets = o.rotateOffsets;
  translateOffsets = o.translateOffsets;
  timecodeSpecs = o.timecodeSpecs;
  // The skeletons, units and constants are copied as new objects, so each header deletes its own.
  delete asf;
  asf = o.asf ? new VaASFSkeleton(*o.asf) : nullptr;
  delete referenceASF;
  referenceASF = o.referenceASF ? new VaASFSkeleton(*o.referenceASF) : nullptr;
  delete effectiveUnits;
  effectiveUnits = o.effectiveUnits ? new VaASFUnits(*o.effectiveUnits) : nullptr;
  clearConstants();
  for (const VaAMCConstant* c : o.constants) constants.append(c->clone());
  clearOverrides();
  for (const VaAMCConstant* c : o.overrides) overrides.append(c->clone());
  return *this;
}

// ---- Header lists -------------------------------------------------------------------------

VaAMCTimecodeSpec* VaAMCHeader::findTimecodeSpec(const VtStr& n, int* position) {
  for (int i = 0; i < timecodeSpecs.count(); ++i)
    if (sameName(timecodeSpecs[i].name, n)) {
      if (position) *position = i;
      return &timecodeSpecs[i];
    }
  if (position) *position = -1;
  return nullptr;
}

void VaAMCHeader::removeTimecodeSpec(const VtStr& n) {
  int position;
  if (findTimecodeSpec(n, &position)) timecodeSpecs.removeAt(position);
}

VaAMCScale* VaAMCHeader::findScale(const VtStr& bone) {
  return findByBone<VtDArray<VaAMCScale>, VaAMCScale>(scales, bone);
}
bool VaAMCHeader::removeScale(const VtStr& bone) { return removeFirstByBone(scales, bone); }
VaAMCTranslateOffset* VaAMCHeader::findTranslateOffset(const VtStr& bone) {
  return findByBone<VtDArray<VaAMCTranslateOffset>, VaAMCTranslateOffset>(translateOffsets, bone);
}
VaAMCRotateOffset* VaAMCHeader::findRotateOffset(const VtStr& bone) {
  return findByBone<VtDArray<VaAMCRotateOffset>, VaAMCRotateOffset>(rotateOffsets, bone);
}
bool VaAMCHeader::removeTranslateOffset(const VtStr& bone) {
  return removeFirstByBone(translateOffsets, bone);
}
bool VaAMCHeader::removeRotateOffset(const VtStr& bone) { return removeFirstByBone(rotateOffsets, bone); }

// Returns true when the header changed, so a caller can tell whether there is something to save. A
// factor of 1 is expressed by having no record: with 2.0 stored, passing 1.00005 removes the
// record, and passing 2.00005 changes nothing.
bool VaAMCHeader::setGlobalScale(float factor) {
  if (version < 2.1f) return false;
  VaAMCScale* global = findScale(VtStr());
  if (!global) {
    if (factor == 1.0f) return false;
    VaAMCScale s;
    s.factor = factor;
    scales.append(s);
    return true;
  }
  if (std::fabs(factor - 1.0f) <= 1e-4f) {
    if (std::fabs(global->factor - 1.0f) <= 1e-4f) return false;
    removeScale(VtStr());
    return true;
  }
  if (std::fabs(factor - global->factor) <= 1e-4f) return false;
  global->factor = factor;
  return true;
}

// Takes inches, stores the offset in the header's length unit and returns whether anything
// changed. As with the global scale, zero is expressed by removing the record without a bone.
bool VaAMCHeader::setDefaultTranslateOffset(const VtPoint& inches) {
  if (version < 2.1f) return false;
  // The offset is kept in the values' length unit, which needs a known unit.
  if (!effectiveUnits || !VaASFLengthCodeIsKnown(effectiveUnits->length.code)) return false;
  const VtPoint p(effectiveUnits->lengthFromInches(inches.x), effectiveUnits->lengthFromInches(inches.y),
                  effectiveUnits->lengthFromInches(inches.z));
  // Tested after the conversion, so the tolerance applies to the stored unit, as it does in the
  // comparison with the old offset.
  const bool zero = p.almostEqual(VtPoint());
  VaAMCTranslateOffset* entry = findTranslateOffset(VtStr());
  if (entry) {
    const VtPoint old(entry->x, entry->y, entry->z);
    if (zero) {
      if (old.almostEqual(VtPoint())) return false;
      removeTranslateOffset(VtStr());
      return true;
    }
    if (p.almostEqual(old)) return false;
    entry->x = p.x;
    entry->y = p.y;
    entry->z = p.z;
    return true;
  }
  if (zero) return false;
  VaAMCTranslateOffset t;
  t.x = p.x;
  t.y = p.y;
  t.z = p.z;
  translateOffsets.append(t);
  return true;
}

// Takes radians with their rotation order and returns whether the default offset changed. A new
// record takes over the given order. An existing record keeps its own, and the angles are
// recomputed to give the same rotation in that order.
bool VaAMCHeader::setDefaultRotateOffset(const VtPoint& radians, const VtIntArray& order) {
  if (version < 2.1f) return false;
  if (!effectiveUnits || !VaASFAngleCodeIsKnown(effectiveUnits->angle.code) || order.count() < 3)
    return false;
  const VaASFUnit& unit = effectiveUnits->angle;
  // The unit factor is undone first, by division if the unit multiplies and by multiplication if
  // it divides. For code 1 the result then goes from radians to degrees: with factor 1, 1.5708
  // becomes about 90.
  auto convert = [&unit](float a) {
    float v = unit.multiply ? a / unit.factor : a * unit.factor;
    return unit.code == 1 ? v * 57.295776f : v;
  };
  const bool zero = nearZero(radians.x) && nearZero(radians.y) && nearZero(radians.z);
  VaAMCRotateOffset* entry = findRotateOffset(VtStr());
  if (entry) {
    if (zero) {
      if (nearZero(entry->x) && nearZero(entry->y) && nearZero(entry->z)) return false;
      removeRotateOffset(VtStr());
      return true;
    }
    VtPoint angles = radians;
    bool sameOrder = entry->order.count() >= 3;
    for (int i = 0; i < 3 && sameOrder; ++i) sameOrder = entry->order[i] == order[i];
    // Angles cannot simply be swapped between orders, so they go through a matrix. Both orders are
    // handed over reversed, last axis first; the two arrays must stay reversed alike, or the
    // rotation changes.
    if (!sameOrder) {
      const int given[3] = {order[2], order[1], order[0]};
      const int target[3] = {entry->order[2], entry->order[1], entry->order[0]};
      const float a[3] = {radians.x, radians.y, radians.z};
      VtMatrix3 m;
      VtEulerToMatrix(m, a, given);
      float out[3] = {0, 0, 0};
      VtMatrixToEuler(out, target, m);
      angles = VtPoint(out[0], out[1], out[2]);
    }
    const VtPoint converted(convert(angles.x), convert(angles.y), convert(angles.z));
    if (converted.almostEqual(VtPoint(entry->x, entry->y, entry->z))) return false;
    entry->x = converted.x;
    entry->y = converted.y;
    entry->z = converted.z;
    return true;
  }
  if (zero) return false;
  VaAMCRotateOffset r;
  r.x = convert(radians.x);
  r.y = convert(radians.y);
  r.z = convert(radians.z);
  r.order = order;
  rotateOffsets.append(r);
  return true;
}

VaAMCASFScale* VaAMCHeader::findASFScale(const VtStr& root) {
  for (VaAMCASFScale& s : asfScales)
    if (sameName(s.root, root)) return &s;
  return nullptr;
}

bool VaAMCHeader::hasASFScaleEntries() const {
  for (const VaAMCASFScale& s : asfScales)
    if (s.entries.count()) return true;
  return false;
}

bool VaAMCHeader::hasASFScaleEffect() const {
  for (const VaAMCASFScale& s : asfScales)
    if (s.hasEffect()) return true;
  return false;
}

// Drops the factor of a root but keeps its bone entries. A scale without entries is removed whole,
// and the one without a root gets factor 1. For a named root, the entries move to the scale
// without a root, which is created if needed, and its factor then governs them. False means that
// no scale has this root.
bool VaAMCHeader::removeASFScaleFactor(const VtStr& root) {
  int at = -1;
  for (int i = 0; i < asfScales.count() && at < 0; ++i)
    if (sameName(asfScales[i].root, root)) at = i;
  if (at < 0) return false;
  if (asfScales[at].entries.count() == 0) {
    asfScales.removeAt(at);
    return true;
  }
  if (asfScales[at].root.isNull()) {
    asfScales[at].factor = 1.0f;
    return true;
  }
  // Copied before removeAt(), which destroys the originals. The global scale is looked up after
  // it, because the removal may shift the list.
  const VtDArray<VaAMCASFScale::Entry> moved = asfScales[at].entries;
  asfScales.removeAt(at);
  VaAMCASFScale* global = findASFScale(VtStr());
  if (!global) {
    asfScales.append(VaAMCASFScale());
    global = &asfScales.last();
  }
  for (const VaAMCASFScale::Entry& e : moved) global->entries.append(e);
  return true;
}

// Loads the skeleton named by path and the one embedded as text. Old skeletons are dropped first,
// so after a failure none from an earlier load remains. If the embedded text fails, the skeleton
// read from the path stays loaded although the result is false. Below version 2.1, or with neither
// given, there is nothing to load and that counts as success.
bool VaAMCHeader::loadASFs() {
  delete asf;
  asf = nullptr;
  delete referenceASF;
  referenceASF = nullptr;
  if (version < 2.1f) return true;
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  if (!asfPath.isNull()) {
    VaASFSkeleton* s = new VaASFSkeleton();
    // The skeleton's own reader clears the chain; keep what came before.
    VtExceptionHandler before = VtGlobalExceptionHandler();
    const bool ok = s->read(asfPath.chars());
    VtExceptionHandler added = VtGlobalExceptionHandler();
    VtGlobalExceptionHandler() = before;
    if (!ok) {
      // The reader's own messages are put behind the earlier ones, followed by the general
      // message. After a successful read they are dropped.
      VhAppendEntries(VtGlobalExceptionHandler(), added);
      delete s;
      VtReportError("Unable to read the ASF file specified in the AMC.");
      return false;
    }
    asf = s;
  }
  if (!referenceText.isNull()) {
    VaASFSkeleton* s = new VaASFSkeleton();
    std::istringstream in(std::string(referenceText.chars(), size_t(referenceText.length())));
    if (!s->read(in, directory) || VhErrorAddedSince(mark)) {
      delete s;
      VtReportError("Unable to read ASF reference specified in the AMC.");
      return false;
    }
    referenceASF = s;
  }
  return true;
}

void VaAMCHeader::setASF(const VaASFSkeleton& s) {
  // Copied before the delete, so passing the header's own skeleton works.
  VaASFSkeleton* copy = new VaASFSkeleton(s);
  delete asf;
  asf = copy;
}
void VaAMCHeader::setReferenceASF(const VaASFSkeleton& s) {
  VaASFSkeleton* copy = new VaASFSkeleton(s);
  delete referenceASF;
  referenceASF = copy;
  // The text follows the skeleton, which the writer writes from it.
  std::ostringstream text;
  // The error chain is put back after writing, so messages from the writer do not stay. A failed
  // write shows just as a null referenceText, while the skeleton itself is kept.
  VtExceptionHandler aside = VtGlobalExceptionHandler();
  const bool ok = copy->write(text);
  VtGlobalExceptionHandler() = aside;
  referenceText = ok ? VtStr(text.str().c_str(), int(text.str().size())) : VtStr();
}
void VaAMCHeader::clearASF() {
  delete asf;
  asf = nullptr;
}
void VaAMCHeader::clearReferenceASF() {
  delete referenceASF;
  referenceASF = nullptr;
  referenceText = VtStr();
}

// An unknown end of the range may leave its old number in the field; the flag is what counts, and
// frameRange() returns 0 for it. With both ends unknown the rate is cleared as well.
void VaAMCHeader::setFrameRange(const VaAMCFrameRange& r) {
  documentation = r.documentation;
  if (r.startUnknown && r.endUnknown) {
    startUnknown = endUnknown = true;
    start = end = rangeRate = 0;
  } else if (r.startUnknown) {
    startUnknown = true;
    endUnknown = false;
    end = r.end;
    rangeRate = r.rate;
  } else {
    startUnknown = false;
    start = r.start;
    if (r.endUnknown) {
      endUnknown = true;
    } else {
      endUnknown = false;
      end = r.end;
    }
    rangeRate = r.rate;
  }
}

void VaAMCHeader::frameRange(VaAMCFrameRange& r) const {
  r.documentation = documentation;
  r.startUnknown = startUnknown;
  r.endUnknown = endUnknown;
  r.start = startUnknown ? 0 : start;
  r.end = endUnknown ? 0 : end;
  // A negative rate is handed out as 0.
  r.rate = rangeRate < 0 ? 0 : rangeRate;
}

// Records without a bone or root stay that way: a null name means the global record, and renaming
// it would tie the record to a bone.
void VaAMCHeader::rename(const VtRenameRule& rule) {
  for (VaAMCTimecodeSpec& t : timecodeSpecs)
    for (VtStr& a : t.aliases) a = rule.apply(a);
  for (VaAMCScale& s : scales)
    if (!s.bone.isNull()) s.bone = rule.apply(s.bone);
  for (VaAMCASFScale& s : asfScales) {
    if (!s.root.isNull()) s.root = rule.apply(s.root);
    for (VaAMCASFScale::Entry& e : s.entries) e.bone = rule.apply(e.bone);
  }
  for (VaAMCTranslateOffset& t : translateOffsets)
    if (!t.bone.isNull()) t.bone = rule.apply(t.bone);
  for (VaAMCRotateOffset& r : rotateOffsets)
    if (!r.bone.isNull()) r.bone = rule.apply(r.bone);
}

// ---- Bone index and samples -------------------------------------------------------------------

void VaAMCBoneIndex::setNames(const VtArray<VtStr>& list) {
  clear();
  for (const VtStr& n : list) {
    // emplace() keeps an existing key, so of two names that differ just in case the first one is
    // found. The position is the count before the append, which keeps map and list in step.
    positions.emplace(upper(n), names.count());
    names.append(n);
  }
}

// Gives each group the address of its name in the index, matched by position. The index must
// outlive the sample, and bind() must run again after its names change. Groups beyond the last
// name are not given one.
void VaAMCSample::bind(const VaAMCBoneIndex& boneIndex) {
  for (int i = 0; i < groups.count() && i < boneIndex.names.count(); ++i)
    groups[i].name = &boneIndex.names[i];
  index = &boneIndex;
}

void VaAMCSample::setDOFGroups(const VtArray<VaAMCDOFGroup>& list) {
  groups.clear();
  for (const VaAMCDOFGroup& g : list) groups.append(g);
  // The groups were just replaced, so their name pointers have to be set again.
  if (index) bind(*index);
}

void VaAMCSample::setDOFGroupCount(int n) {
  while (groups.count() > n) groups.removeAt(groups.count() - 1);
  while (groups.count() < n) groups.append(VaAMCDOFGroup());
}

int VaAMCBoneIndex::positionOf(const char* name) const {
  auto it = positions.find(upper(VtStr(name)));
  return it == positions.end() ? -1 : it->second;
}

VaAMCDOFGroup* VaAMCSample::dofGroup(const char* n) {
  if (!index) return nullptr;
  const int at = index->positionOf(n);
  // The bound is checked because a sample may hold fewer groups than the index has names. An
  // unbound sample finds nothing.
  return at >= 0 && at < groups.count() ? &groups[at] : nullptr;
}

bool VaAMCSample::hasSubframe() const {
  // Subframe 0 does not count, nor does the -1 that clearSubframes() sets.
  for (const VaAMCTimecodeValue& t : timecodes)
    if (t.subframe > 0) return true;
  return false;
}

int VaAMCSampleCompare(const VaAMCSample& a, const VaAMCSample& b) {
  return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

VaAMCData& VaAMCData::operator=(const VaAMCData& other) {
  if (this == &other) return *this;
  header = other.header;
  boneIndex = other.boneIndex;
  samples = other.samples;
  // The samples have to point into this object's own index, not into that of other, which may be
  // destroyed sooner.
  bindAll();
  return *this;
}

void VaAMCData::clear() {
  header.reset();
  boneIndex.clear();
  samples.clear();
}

void VaAMCData::bindAll() {
  for (VaAMCSample& s : samples) s.bind(boneIndex);
}

void VaAMCData::setBoneNames(const VtArray<VtStr>& names) {
  boneIndex.setNames(names);
  if (names.count()) bindAll();
}

void VaAMCData::setSamples(const VtArray<VaAMCSample>& list) {
  samples.clear();
  for (const VaAMCSample& s : list) samples.append(s);
  if (boneIndex.names.count()) bindAll();
}

// Does not sort: number must be above the last sample's, or the binary searches go wrong. The
// sample gets one group for each bone name and is bound after the append, since the list holds a
// copy of s.
VaAMCSample* VaAMCData::appendSample(int number) {
  VaAMCSample s;
  s.number = number;
  s.setDOFGroupCount(boneIndex.names.count());
  samples.append(s);
  samples.last().bind(boneIndex);
  return &samples.last();
}

int VaAMCData::sampleIndex(int number) const {
  // Needs ascending sample numbers; gives -1 when the number is absent or there are no samples.
  int lo = 0, hi = samples.count() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (samples[mid].number == number) return mid;
    if (samples[mid].number < number)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

VaAMCSample* VaAMCData::sample(int number) {
  const int i = sampleIndex(number);
  return i < 0 ? nullptr : &samples[i];
}

namespace {

// Index of the first sample whose number is at least number.
int lowerBound(const VtDArray<VaAMCSample>& samples, int number) {
  // For samples 1, 4, 9 the result is 1 for number 4, 2 for number 5, and 3, the count, for number
  // 10.
  int lo = 0, hi = samples.count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (samples[mid].number < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

// Number of the n-th sample after number, which need not exist itself. With samples 1, 4, 9, both
// 4 and 5 give 9 for n = 1. A step past the end gives -1; n = 0 returns number unchecked.
int VaAMCData::nextSample(int number, int n) const {
  if (n == 0) return number;
  int i = lowerBound(samples, number);
  if (i < samples.count() && samples[i].number == number) ++i;
  i += n - 1;
  return i >= 0 && i < samples.count() ? samples[i].number : -1;
}

int VaAMCData::previousSample(int number, int n) const {
  if (n == 0) return number;
  // The lower bound is the first sample not below number, so going back n lands on the n-th one
  // before it: with samples 1, 4, 9, number 5 gives 2 - 1 = 1, which is sample 4.
  const int i = lowerBound(samples, number) - n;
  return i >= 0 && i < samples.count() ? samples[i].number : -1;
}

// An existing number is returned as it is, and -1 means there are no samples. Direction just
// breaks ties: between 10 and 20, number 15 gives 20 for direction 0 and 10 for 1. Another
// direction ends the program.
int VaAMCData::nearestSample(int number, int direction) const {
  if (direction != 0 && direction != 1) {
    std::fprintf(stderr, "Invalid search direction.\n");
    std::abort();
  }
  if (sampleIndex(number) >= 0) return number;
  const int prev = previousSample(number, 1), next = nextSample(number, 1);
  if (prev < 0) return next;
  if (next < 0) return prev;
  // Widened so that the distance between far-apart numbers cannot overflow.
  const long long dp = (long long)number - prev, dn = (long long)next - number;
  if (dp < dn) return prev;
  if (dn < dp) return next;
  return direction == 0 ? next : prev;
}

// Walks samples and numbers side by side, so numbers must ascend without repeats. When
// renumbering, a kept sample moves down by the count of listed numbers below it: deleting 2 and 4
// from 1 to 5 turns 3 into 2 and 5 into 3. Listed numbers without a sample also count, both for
// this shift and in the result.
int VaAMCData::deleteSamples(const VtArray<int>& numbers, bool renumber) {
  if (numbers.count() == 0 || samples.count() == 0) return 0;
  // The walk can start at the nearest sample, because those before it lie below the first listed
  // number and keep their numbers.
  const int startNumber = nearestSample(numbers[0], 0);
  int s = sampleIndex(startNumber);
  std::vector<bool> deleted(size_t(samples.count()), false);
  int j = 0;
  while (s < samples.count() && j < numbers.count()) {
    const int d = samples[s].number, e = numbers[j];
    if (e < d) {
      ++j;
    } else if (e == d) {
      ++j;
      deleted[size_t(s)] = true;
      ++s;
    } else {
      if (renumber) samples[s].number -= j;
      ++s;
    }
  }
  // The sample the walk stands on when the list runs out is not yet
  // visited: it is renumbered with the rest.
  if (renumber)
    for (; s < samples.count(); ++s) samples[s].number -= j;
  // Deleted samples are closed up in one pass and the tail is cut off afterwards, which avoids
  // shifting the list for each deletion.
  int kept = 0;
  for (int i = 0; i < samples.count(); ++i)
    if (!deleted[size_t(i)]) {
      if (kept != i) samples[kept] = samples[i];
      ++kept;
    }
  while (samples.count() > kept) samples.removeAt(samples.count() - 1);
  return j;
}

// Keeps first to last, in either order, by listing every number outside. With renumber the sample
// at first becomes 1: cropping 3 to 6 down to 4 to 5 lists 1, 2, 3 and 6, so 4 and 5 move down by
// 3.
int VaAMCData::cropSamples(int first, int last, bool renumber) {
  if (first > last) std::swap(first, last);
  if (samples.count() == 0) return 0;
  const int lastNumber = samples.last().number;
  VtDArray<int> numbers;
  for (int n = 1; n < first; ++n) numbers.append(n);
  // The wider counter keeps last + 1 from overflowing when last is the highest int.
  for (long long n = (long long)last + 1; n <= lastNumber; ++n) numbers.append(int(n));
  return deleteSamples(numbers, renumber);
}

// The stream's position among the header's specs is also the position in each sample's timecodes;
// a sample with fewer timecodes is passed over.
void VaAMCData::clearSubframes(const VtStr& stream) {
  int p;
  if (!header.findTimecodeSpec(stream, &p)) return;
  for (VaAMCSample& s : samples)
    if (p < s.timecodes.count()) s.timecodes[p].subframe = -1;
}

void VaAMCData::keepSubframes(const VtArray<VtStr>& streams) {
  VtDArray<VtStr> names;
  for (const VaAMCTimecodeSpec& t : header.timecodeSpecs) names.append(t.name);
  for (const VtStr& n : names) {
    bool keep = false;
    for (const VtStr& k : streams) keep = keep || k == n;
    if (!keep) clearSubframes(n);
  }
}

// Lists, in header order, the streams for which at least one sample has a subframe above 0.
void VaAMCData::subframeStreams(VtDArray<VtStr>& out) const {
  out.clear();
  for (int p = 0; p < header.timecodeSpecs.count(); ++p) {
    bool any = false;
    for (int i = 0; i < samples.count() && !any; ++i)
      any = p < samples[i].timecodes.count() && samples[i].timecodes[p].subframe > 0;
    if (any) out.append(header.timecodeSpecs[p].name);
  }
}

bool VaAMCDOFGroup::checkValues(const VaAMCData& data, VtExceptionHandler& handler) const {
  bool ok = true;
  for (const VaAMCChannelValue& v : values) {
    if (!VaAMCValueIsNonFinite(v)) continue;
    ok = false;
    // With data format 1 each bad channel is reported by name. Otherwise one message for the bone
    // is enough and the loop ends.
    if (data.header.dataFormat == 1) {
      handler.addError("Channel \"%s\" of \"%s\" has an invalid floating point value.", v.name.chars(),
                       nameText());
    } else {
      handler.addError("Bone \"%s\" has an invalid floating point value.", nameText());
      break;
    }
  }
  return ok;
}

// Stops at the first bad group, and VaAMCData::checkValues() at the first bad sample, so one
// sample's number is reported. The details go to handler, this message through VtReportError.
bool VaAMCSample::checkValues(const VaAMCData& data, VtExceptionHandler& handler) const {
  for (const VaAMCDOFGroup& g : groups) {
    if (!g.checkValues(data, handler)) {
      VtReportError("Invalid floating point value in sample %d.", number);
      return false;
    }
  }
  return true;
}

bool VaAMCData::checkValues(VtExceptionHandler& handler) const {
  for (const VaAMCSample& s : samples)
    if (!s.checkValues(*this, handler)) return false;
  return true;
}

void VaAMCData::rename(const VtRenameRule& rule) {
  if (!rule.changesPrefix() && !rule.changesSuffix()) return;
  // Collected in a separate list because setNames() clears the index before it reads its argument.
  // setBoneNames() then binds the samples to the new names.
  VtDArray<VtStr> renamed;
  for (const VtStr& n : boneIndex.names) renamed.append(rule.apply(n));
  setBoneNames(renamed);
  header.rename(rule);
}

// Adds one node's channel names: its degrees of freedom first, its attributes second. A node
// without a name goes under "root". A key already present is kept, so the first node of a name
// wins.
void VaAMCAddNodeChannels(std::map<std::string, std::pair<VtDArray<VtStr>, VtDArray<VtStr>>>& channels,
                          const VaASFNode& node) {
  const std::string key = node.name.isNull() ? std::string("root") : std::string(node.name.chars());
  if (channels.count(key)) return;
  std::pair<VtDArray<VtStr>, VtDArray<VtStr>> entry;
  for (const VaASFDof* d : node.dofs.entries)
    if (VaASFDofName(d->dof)) entry.first.append(VtStr(VaASFDofName(d->dof)));
  for (const VaASFAttr* a : node.attributes)
    if (a) entry.second.append(a->name);
  channels.emplace(key, entry);
}
