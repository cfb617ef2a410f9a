/*
 * Reads and writes model vertices as text and manages the deformation effects each vertex owns.
 * Numbers come in through VaReadReal and VaReadInt, which mark the stream failed on bad input; the
 * effect readers turn that into a VtReportError. VaVertex::read dispatches on an effect id, lets
 * the new effect read its own fields, then asks the global exception handler whether that worked;
 * VaVertex::write is its mirror. Effects are raw pointers deleted by the list's clear(), so code
 * that takes one out of the list must delete it or pass it on.
 */
#include "model/VaVertex.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtGeometry.h"

namespace {

bool failed(const std::ostream& out) { return out.fail() || out.bad(); }

// Writes values separated by three spaces.
template <class... T>
void writeSpaced(std::ostream& out, const T&... values) {
  // The fold runs left to right and sep is empty just for the first value, so 1, 2, 3 comes out as
  // "1   2   3" with no trailing gap.
  const char* sep = "";
  ((out << sep << values, sep = "   "), ...);
}

}  // namespace

namespace {

// Takes the int that sgetc() returns, so the end-of-file value is simply not a digit and ends the
// digit loops.
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Takes the characters of one decimal number off the stream buffer, as the
// stream's number extraction would (sign, digits, point, exponent), without
// its locale machinery: the version-1 files are millions of numbers.
int takeNumber(std::istream& in, char* buf, int size, bool real) {
  // The sentry skips leading whitespace, newlines included, so the readers don't depend on how the
  // writers space their fields.
  std::istream::sentry ok(in);
  if (!ok) return 0;
  std::streambuf* sb = in.rdbuf();
  int n = 0;
  int c = sb->sgetc();
  // Stores the current character and steps to the next. Storing stops at size - 1, which keeps
  // room for the closing zero.
  auto take = [&]() {
    if (n < size - 1) buf[n++] = char(c);
    c = sb->snextc();
  };
  if (c == '+' || c == '-') take();
  int digits = 0;
  while (isDigit(c)) {
    take();
    ++digits;
  }
  // An integer read stops at the first non-digit: "12.5" yields 12 and leaves ".5" in the stream.
  if (real) {
    if (c == '.') {
      take();
      while (isDigit(c)) {
        take();
        ++digits;
      }
    }
    // An exponent counts only after a digit. "1e" is still taken whole, and VaReadReal then
    // rejects it because strtod stops before the 'e'.
    if (digits && (c == 'e' || c == 'E')) {
      take();
      if (c == '+' || c == '-') take();
      while (isDigit(c)) take();
    }
  }
  // Going through the buffer directly bypasses the stream's state, so the end must be recorded by
  // hand. A number ending exactly there is still good; the next read fails.
  if (c == std::char_traits<char>::eof()) in.setstate(std::ios::eofbit);
  buf[n] = 0;
  // A lone sign or point has no digits and counts as no number, though its characters are already
  // consumed.
  return digits ? n : 0;
}

}  // namespace

// On failure v keeps its old value and failbit makes the following reads fail too.
bool VaReadReal(std::istream& in, float& v) {
  char buf[128];
  if (!takeNumber(in, buf, sizeof buf, true)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  char* end;
  const double d = std::strtod(buf, &end);
  // A value beyond the float range would be written as "inf", which no
  // reader takes back.
  if (*end != 0 || !std::isfinite(float(d))) {
    in.setstate(std::ios::failbit);
    return false;
  }
  v = float(d);
  return true;
}

bool VaReadInt(std::istream& in, int& v) {
  char buf[64];
  if (!takeNumber(in, buf, sizeof buf, false)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a good
  // number. The limits catch what fits long long but not int, such as 2147483648.
  errno = 0;
  char* end;
  const long long x = std::strtoll(buf, &end, 10);
  if (*end != 0 || errno == ERANGE || x < INT_MIN || x > INT_MAX) {
    in.setstate(std::ios::failbit);
    return false;
  }
  v = int(x);
  return true;
}

// ---------------------------------------------------------------------------
// Effect fields

void VaVertexFlexEffect::read(std::istream& in) {
  if (!VaReadReal(in, weight)) VtReportError("Unable to read weight for morph effect.");
}

void VaVertexFlexEffect::write(std::ostream& out) const { out << weight; }

// Weight first, then body id, in the order write() puts them out. The early return avoids a second
// report for the same failed stream.
void VaVertexFlex2Effect::read(std::istream& in) {
  if (!VaReadReal(in, weight)) {
    VtReportError("Unable to read weight for flex2 effect.");
    return;
  }
  if (!VaReadInt(in, bodyId)) VtReportError("Unable to read body ID for flex2 effect.");
}

void VaVertexFlex2Effect::write(std::ostream& out) const { out << weight << ' ' << bodyId; }

void VaVertexBulgeEffect::read(std::istream& in) {
  if (!VaReadReal(in, bo.x) || !VaReadReal(in, bo.y) || !VaReadReal(in, bo.z)) {
    VtReportError("Unable to read bo x,y,z coords for bulge effect.");
    return;
  }
  if (!VaReadReal(in, bc.x) || !VaReadReal(in, bc.y) || !VaReadReal(in, bc.z)) {
    VtReportError("Unable to read bc x,y,z coords for bulge effect.");
    return;
  }
  if (!VaReadReal(in, br) || !(in >> vn) || !VaReadReal(in, fv))
    VtReportError("Unable to read br, vn and fv for bulge effect.");
}

void VaVertexBulgeEffect::write(std::ostream& out) const {
  writeSpaced(out, bo.x, bo.y, bo.z, bc.x, bc.y, bc.z, br, vn, fv);
  out << '\n';
  // Flushing first lets an error held back by buffering show in the stream state tested next.
  out.flush();
  if (failed(out)) VtReportError("Unable to write effect data.");
}

void VaVertexMorphL1V2Effect::read(std::istream& in) {
  if (!VaReadReal(in, op.x) || !VaReadReal(in, op.y) || !VaReadReal(in, op.z)) {
    VtReportError("Unable to read op x,y,z coords for morph effect.");
    return;
  }
  if (!(in >> vn) || !VaReadReal(in, lv) || !VaReadReal(in, uv))
    VtReportError("Unable to read vn, lv and uv for morph effect.");
}

void VaVertexMorphL1V2Effect::write(std::ostream& out) const {
  writeSpaced(out, op.x, op.y, op.z, vn, lv, uv);
  out << '\n';
  out.flush();
  if (failed(out)) VtReportError("Unable to write morph effect data.");
}

// ---------------------------------------------------------------------------
// Effect lists

VaVertexEffects::VaVertexEffects(const VaVertexEffects& other) : VtDArray<Va_VertexEffect*>() {
  // The base starts empty rather than copied: shared pointers would be deleted by both owners.
  // Null entries stay null, so indices match the source.
  reallocate(other.count());
  for (int i = 0; i < other.count(); ++i) (*this)[i] = other[i] ? other[i]->clone() : nullptr;
}

VaVertexEffects& VaVertexEffects::operator=(VaVertexEffects&& other) noexcept {
  if (this != &other) {
    // The old effects must go before the base takes over the other's storage, or nothing would
    // delete them. The source must end up without the moved pointers, since its vertex deletes
    // whatever it still holds.
    clear();
    VtDArray<Va_VertexEffect*>::operator=(std::move(other));
  }
  return *this;
}

void VaVertexEffects::assign(const VaVertexEffects& other) {
  // Without this test, self-assignment would delete the effects it is about to clone.
  if (this == &other) return;
  clear();
  reallocate(other.count());
  for (int i = 0; i < other.count(); ++i) (*this)[i] = other[i] ? other[i]->clone() : nullptr;
}

void VaVertexEffects::clear() {
  for (Va_VertexEffect* e : *this) delete e;
  VtDArray<Va_VertexEffect*>::clear();
}

// ---------------------------------------------------------------------------
// Vertex

VaVertex& VaVertex::operator=(const VaVertex& other) {
  if (this == &other) return *this;
  setPosition(other);
  effects.assign(other.effects);
  return *this;
}

VaVertex& VaVertex::operator=(VaVertex&& other) noexcept {
  if (this == &other) return *this;
  setPosition(other);
  effects = std::move(other.effects);
  return *this;
}

VaVertex::~VaVertex() { reset(); }

void VaVertex::transform(const VtCoordSystem& t) {
  const auto& m = t.m;
  // The old coordinates are saved because x is overwritten before y and z are computed from it.
  // Row 3 of the matrix holds the translation.
  const float px = x, py = y, pz = z;
  x = px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0];
  y = px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1];
  z = px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2];
}

void VaVertex::addEffect(Va_VertexEffect* effect) { effects.append(effect); }

// The argument must be a VaVertexFlexEffect, as the cast is unchecked. With 0.25 present, adding
// 0.5 leaves one effect of 0.75 and returns false.
bool VaVertex::addFlexEffect(Va_VertexEffect* effect) {
  for (Va_VertexEffect* e : effects) {
    if (e && e->type == VA_FLEX_EFFECT) {
      static_cast<VaVertexFlexEffect*>(e)->weight += static_cast<VaVertexFlexEffect*>(effect)->weight;
      return false;
    }
  }
  addEffect(effect);
  return true;
}

// Merging goes by body id: weights 0.25 and 0.5 toward body 3 become 0.75, while one toward body 4
// is appended separately.
bool VaVertex::addFlex2Effect(Va_VertexEffect* effect) {
  auto* added = static_cast<VaVertexFlex2Effect*>(effect);
  for (Va_VertexEffect* e : effects) {
    if (e && e->type == VA_FLEX2_EFFECT && static_cast<VaVertexFlex2Effect*>(e)->bodyId == added->bodyId) {
      static_cast<VaVertexFlex2Effect*>(e)->weight += added->weight;
      return false;
    }
  }
  addEffect(effect);
  return true;
}

// Matches by pointer and changes the order: taking b from [a, b, c, d] leaves [a, d, c]. An effect
// not in the list is ignored.
void VaVertex::removeEffect(Va_VertexEffect* effect) {
  for (int i = 0; i < effects.count(); ++i) {
    if (effects[i] == effect) {
      effects[i] = effects.last();
      effects.setCount(effects.count() - 1);
      return;
    }
  }
}

// Effects are not merged, so a vertex that already follows newId can end up with two effects
// toward it; hasDistinctFlex2Bodies() detects that.
void VaVertex::renameFlex2Body(int oldId, int newId) {
  for (Va_VertexEffect* e : effects) {
    if (e && e->type == VA_FLEX2_EFFECT) {
      auto* f = static_cast<VaVertexFlex2Effect*>(e);
      if (f->bodyId == oldId) f->bodyId = newId;
    }
  }
}

void VaVertex::normalizeFlex2Weights() {
  double s = 0;
  for (Va_VertexEffect* e : effects)
    if (e && e->type == VA_FLEX2_EFFECT) s += static_cast<VaVertexFlex2Effect*>(e)->weight;
  // Weights are only ever scaled down: 1.5 and 0.5 sum to 2 and become 0.75 and 0.25, while a sum
  // of 0.6 stays. Flex effects don't count.
  if (s <= 1.0) return;
  const float f = float(1.0 / s);
  for (Va_VertexEffect* e : effects)
    if (e && e->type == VA_FLEX2_EFFECT) static_cast<VaVertexFlex2Effect*>(e)->weight *= f;
}

bool VaVertex::hasDistinctFlex2Bodies() const {
  for (int i = 0; i < effects.count(); ++i) {
    if (!effects[i] || effects[i]->type != VA_FLEX2_EFFECT) continue;
    const int id = static_cast<const VaVertexFlex2Effect*>(effects[i])->bodyId;
    for (int j = i + 1; j < effects.count(); ++j)
      if (effects[j] && effects[j]->type == VA_FLEX2_EFFECT &&
          static_cast<const VaVertexFlex2Effect*>(effects[j])->bodyId == id)
        return false;
  }
  return true;
}

// The list is not cleared first, so calls on several vertices gather the union of their bodies.
void VaVertex::collectFlex2Bodies(VtList<int>& ids) const {
  for (Va_VertexEffect* e : effects) {
    if (!e || e->type != VA_FLEX2_EFFECT) continue;
    const int id = static_cast<const VaVertexFlex2Effect*>(e)->bodyId;
    bool present = false;
    for (VtDLListReadRange r(ids); r.begin() != r.end(); r.begin().next())
      if (*VtList<int>::item(r.begin()) == id) present = true;
    if (!present) ids.append(id);
  }
}

// Appends without merging, unlike addFlexEffect() and addFlex2Effect(); a repeated call for one
// body adds a second effect.
void VaVertex::addFlexToBody(int otherBodyId, int parentId, float weight) {
  if (otherBodyId == parentId)
    addEffect(new VaVertexFlexEffect(weight));
  else
    addEffect(new VaVertexFlex2Effect(weight, otherBodyId));
}

void VaVertex::removeFlex2EffectsTo(int bodyId) {
  // removeEffect() moves the last entry into the gap, so walking the live list would skip that
  // entry. The snapshot has the base array type on purpose: copying a VaVertexEffects would clone
  // the effects, and removeEffect() would not find the clones.
  const VtDArray<Va_VertexEffect*> snapshot(effects);
  for (Va_VertexEffect* e : snapshot) {
    if (e && e->type == VA_FLEX2_EFFECT && static_cast<VaVertexFlex2Effect*>(e)->bodyId == bodyId) {
      removeEffect(e);
      delete e;
    }
  }
}

// The list keeps its own effects; null entries are skipped.
void VaVertex::addEffectClones(const VtList<Va_VertexEffect*>& list) {
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next()) {
    Va_VertexEffect* e = *VtList<Va_VertexEffect*>::item(r.begin());
    if (e) addEffect(e->clone());
  }
}

void VaVertex::reset() {
  x = y = z = 0;
  effects.clear();
}

// Effects already held stay, and flex weights read here merge into them; call reset() first for a
// fresh vertex.
void VaVertex::read(std::istream& in) {
  if (!VaReadReal(in, x) || !VaReadReal(in, y) || !VaReadReal(in, z)) {
    VtReportError("Unable to read x,y and z.");
    return;
  }
  VtExceptionHandler& handler = VtGlobalExceptionHandler();
  for (;;) {
    int id;
    if (!VaReadInt(in, id)) {
      VtReportError("Unable to read effect type.");
      return;
    }
    Va_VertexEffect* effect = nullptr;
    const char* failure = nullptr;
    // These ids differ from the type codes: id 0 is bulge, whose type code is 1, and id 1 is
    // morph, whose code is 0. write() holds the reverse mapping, so change both together.
    switch (id) {
      case -1:
        return;
      case 0:
        effect = new VaVertexBulgeEffect;
        failure = "Unable to read bulge effect.";
        break;
      case 1:
        effect = new VaVertexMorphL1V2Effect;
        failure = "Unable to read morph effect.";
        break;
      case 2:
        effect = new VaVertexFlexEffect;
        failure = "Unable to read flex effect.";
        break;
      case 3:
        effect = new VaVertexFlex2Effect;
        failure = "Unable to read flex2 effect.";
        break;
      default:
        VtReportError("Unknown vertex effect type - %d.", id);
        return;
    }
    effect->read(in);
    // read() returns nothing, so the handler is how a failure shows. The effect is not yet in the
    // list and must be deleted here.
    if (handler.hasError()) {
      VtReportError("%s", failure);
      delete effect;
      return;
    }
    // A merged effect was not taken over by the vertex. For "2 0.25 2 0.5 -1" the second object is
    // deleted and one flex effect of 0.75 remains.
    bool kept = true;
    if (id == 2)
      kept = addFlexEffect(effect);
    else if (id == 3)
      kept = addFlex2Effect(effect);
    else
      addEffect(effect);
    if (!kept) delete effect;
  }
}

// A vertex at 1, 2, 3 with one flex effect of 0.5 becomes "1   2   3   2 0.5 -1".
void VaVertex::write(std::ostream& out) const {
  out << x << "   " << y << "   " << z << "   ";
  if (failed(out)) {
    VtReportError("Unable to write x,y and z.");
    return;
  }
  VtExceptionHandler& handler = VtGlobalExceptionHandler();
  for (Va_VertexEffect* e : effects) {
    if (!e) continue;
    int id;
    switch (e->type) {
      case VA_MORPH_L1V2_EFFECT:
        id = 1;
        break;
      case VA_BULGE_EFFECT:
        id = 0;
        break;
      case VA_FLEX_EFFECT:
        id = 2;
        break;
      case VA_FLEX2_EFFECT:
        id = 3;
        break;
      default:
        // Blend effects have no id in this format; leaving them out keeps
        // the fragment readable.
        std::cout << "Unknown effect type" << std::endl;
        continue;
    }
    out << id << ' ';
    e->write(out);
    out << ' ';
    if (handler.hasError()) {
      VtReportError("Unable to write effect.");
      return;
    }
  }
  // The terminator is needed even without effects, as read() keeps asking for ids until it meets
  // -1.
  out << "-1\n";
  out.flush();
}

// ---------------------------------------------------------------------------
// Vertex arrays

bool VaRemoveFlex2EffectsOutside(VtDArray<VaVertex>& vertices, const std::set<int>& bodyIds) {
  bool removed = false;
  for (VaVertex& v : vertices) {
    // As in removeFlex2EffectsTo(), a pointer snapshot keeps the walk steady while entries move.
    // An empty set of ids removes every flex2 effect.
    const VtDArray<Va_VertexEffect*> snapshot(v.effects);
    for (Va_VertexEffect* e : snapshot) {
      if (e && e->type == VA_FLEX2_EFFECT && !bodyIds.count(static_cast<VaVertexFlex2Effect*>(e)->bodyId)) {
        v.removeEffect(e);
        delete e;
        removed = true;
      }
    }
  }
  return removed;
}

VtPoint VaVertexListNormal(const VtDArray<VaVertex>& vertices) {
  VtArray<VtPoint> points(vertices.count());
  // Assigning to a VtPoint copies just the position, so no effects are cloned.
  for (int i = 0; i < vertices.count(); ++i) points[i] = vertices[i];
  VtPoint n;
  VtPolygonNormal(n, points);
  return n;
}
