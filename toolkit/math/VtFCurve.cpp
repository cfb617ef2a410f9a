/*
 * Keeps an animation curve as keys sorted by time, joined by cubic Hermite segments and continued
 * as straight lines outside the first and last key, and bundles three such curves for points.
 * Edits to key values, key types and slopes only mark the slopes stale; queries such as evaluate,
 * slopeAt, range and slope recompute them first, so const calls may write to the state behind the
 * curve. A time passes through findKey and bracket to a pair of keys, whose segment gives the
 * result. The type a caller asked for is stored apart from the type the slope computation uses,
 * and setTangentType writes both. Tangent specs carry one key's tangents to and from documents.
 */
#include "toolkit/math/VtFCurve.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/math/VtFCurveFile.h"

namespace {

// The keys carry their own codes for the slope computation.
enum KeyCode { KeyNone = 0, KeyFlat = 1, KeySpline = 2, KeyFixed = 3, KeyLinear = 4 };

// Indexed by the public type, so the order of the entries must follow the numeric values of the
// VtTangent codes; keyToPublic is indexed by KeyCode and has to stay its inverse.
const int publicToKey[5] = {KeyNone, KeySpline, KeyFixed, KeyFlat, KeyLinear};
const int keyToPublic[5] = {VtTangentNone, VtTangentFlat, VtTangentSpline, VtTangentFixed, VtTangentLinear};

// A type outside the table becomes KeyNone, which leaves a stored slope alone.
int toKeyCode(int type) { return type >= 0 && type <= 4 ? publicToKey[type] : KeyNone; }
int toPublicCode(int code) { return code >= 0 && code <= 4 ? keyToPublic[code] : VtTangentNone; }

// The largest finite float; range starts from it so that the first value taken becomes both
// bounds.
const float kHuge = 3.4028235e38f;

void checkSide(int side) {
  // Side codes come only from program code.
  if (side < VtSideIn || side > VtSideBoth) std::abort();
}

// Two separate tests, not an else: with min at kHuge and max at -kHuge one value has to set both.
void take(float v, float& min, float& max) {
  if (v < min) min = v;
  if (v > max) max = v;
}

}  // namespace

// keys, times and tangents are parallel arrays: index i means the same key in all three, in
// ascending time. An insert, removal or swap has to be made in each of them.
class VtFCurve::Impl {
 public:
  typedef VtBasicCurve<float>::Key Key;
  // The types as callers see them. The key holds the codes that drive the slopes; the two differ
  // when a caller sets a type outside the known range, which is recorded here only. While unified
  // is set, a type given for one side goes to both.
  struct Tangent {
    bool unified;
    int inType;   // public code
    int outType;  // public code
  };

  VtDArray<Key> keys;
  // Overrides the in side of the first key and the out side of the last one. KeyNone lets the end
  // keys' own types decide.
  int endMode = KeyFlat;
  // Used for an outer side of type fixed; while null, such a side keeps its stored slope.
  VtNullable<float> defaultEndSlope;
  // How a spline key inside the curve gets its slope: 1 takes the slope between its neighbours, 2
  // the harmonic mean of the two adjoining secants.
  int splineMode = 1;
  // Set when stored slopes may no longer match the values, times or types. Call update() before
  // relying on inSlope or outSlope.
  bool dirty = true;
  VtDArray<Tangent> tangents;
  // The key times once more, packed, so that the search touches as little
  // memory as possible; kept in step with every change of keys.
  VtDArray<float> times;
  // Only a guess: findKey tests it against the current times before use, so inserts, removals and
  // copies need not reset it.
  mutable int hint = 0;  // the index findKey gave last

  void copyFrom(const Impl& o) {
    keys = o.keys;
    times = o.times;
    endMode = o.endMode;
    splineMode = o.splineMode;
    dirty = o.dirty;
    tangents = o.tangents;
  }

  int count() const { return keys.count(); }

  void update() {
    if (dirty) _updateSlopes();
  }

  // The first key whose time is not less than t. Playback asks for nearby
  // times again and again, so the segment found last is tried first; the
  // binary search's steps are data-independent moves, so that scattered
  // queries do not stall on mispredictions. A NaN time compares as not
  // greater than any key and finds index 0.
  int findKey(float t, bool& exact) const {
    const int n = times.count();
    const float* k = times.items();
    int first;
    int h = hint;
    // The bounds on h guard the two array reads and must short-circuit; the two comparisons are
    // joined with a plain & so that they cost one branch. An index of 0 or n is never accepted
    // from the hint and is searched again.
    if (h > 0 && h < n && (int(t > k[h - 1]) & int(t <= k[h]))) {
      first = h;
    } else if (n == 0) {
      first = 0;
    } else {
      const float* base = k;
      // The answer stays within base and the len keys from it, or just past them. With times 0,
      // 10, 20 and t = 15: len 3 moves base to 10, len 2 moves it to 20, and 15 > 20 fails, so
      // first is 2. For t = 25 the last test adds one and first is 3, the key count.
      for (int len = n; len > 1;) {
        int half = len / 2;
        base += half * int(t > base[half - 1]);
        len -= half;
      }
      first = int(base - k) + int(t > *base);
      hint = first;
    }
    // first equals n when t lies after the last key, so the bound must be tested before the read.
    exact = first < n && k[first] == t;
    return first;
  }

  // Needs at least one key. Gives lo == hi on a key, before the first key and after the last one;
  // otherwise the two neighbours of t. With times 0, 10, 20: 15 gives 1 and 2, 10 gives 1 and 1,
  // 25 gives 2 and 2. It also updates the slopes, so callers can read them straight away.
  void bracket(float t, int& lo, int& hi) {
    update();
    bool exact;
    int index = findKey(t, exact);
    if (exact) {
      lo = hi = index;
      return;
    }
    lo = index == 0 ? 0 : index - 1;
    hi = index == keys.count() ? keys.count() - 1 : index;
  }

  // Divides by the time difference, so the keys must have different times. The end keys call it
  // unguarded and rely on insertKey, which reuses a key already found at the same time.
  static float secant(const Key& a, const Key& b) { return (b.value - a.value) / (b.time - a.time); }

  // For keys with a neighbour on both sides. Sides of type fixed or none match no case and keep
  // their stored slope.
  void updateInnerKey(int i) {
    Key& k = keys[i];
    const Key& p = keys[i - 1];
    const Key& q = keys[i + 1];
    if (k.inType == KeySpline && k.outType == KeySpline) {
      float u = 0.0f;
      if (splineMode == 1) {
        // With neighbours (0, 0) and (20, 10) the slope is 10 / 20 = 0.5, whatever the key's own
        // value.
        float dt = q.time - p.time;
        u = dt == 0.0f ? 0.0f : (q.value - p.value) / dt;
      } else if (splineMode == 2) {
        float l = k.time - p.time == 0.0f ? 1.0f : secant(p, k);
        float r = q.time - k.time == 0.0f ? 1.0f : secant(k, q);
        // Secants of 1 and 3 give 2 · 3 / 4 = 1.5, nearer to the flatter side than their average
        // of 2.
        u = (l + l) * r / (l + r);
      }
      k.inSlope = k.outSlope = u;
      return;
    }
    if (k.inType == KeyFlat) k.inSlope = 0.0f;
    if (k.outType == KeyFlat) k.outSlope = 0.0f;
    if (k.inType == KeyLinear) k.inSlope = k.time > p.time ? secant(p, k) : 0.0f;
    if (k.outType == KeyLinear) k.outSlope = q.time > k.time ? secant(k, q) : 0.0f;
    // A spline side facing another type continues that side's slope. This has to come after the
    // flat and linear cases, which settle the slope being copied.
    if (k.inType == KeySpline) k.inSlope = k.outSlope;
    if (k.outType == KeySpline) k.outSlope = k.inSlope;
  }

  // The outer slope of an end key under its (possibly overridden) type.
  void outerSlope(int type, float& slope) {
    if (type == KeyFlat || type == KeyLinear)
      slope = 0.0f;
    else if (type == KeyFixed && !defaultEndSlope.isNull())
      slope = defaultEndSlope.value();
  }

  void _updateSlopes() {
    int n = keys.count();
    // dirty stays set on an empty curve, so the first key added is still computed.
    if (n == 0) return;
    for (int i = 1; i <= n - 2; ++i) updateInnerKey(i);

    Key& f = keys[0];
    // With a single key f and e are the same object; the neighbour lookups below are therefore
    // kept behind n > 1 or n == 1.
    Key& e = keys[n - 1];
    int fIn = endMode != KeyNone ? endMode : f.inType;
    int eOut = endMode != KeyNone ? endMode : e.outType;
    outerSlope(fIn, f.inSlope);
    outerSlope(eOut, e.outSlope);
    // The sides of the end keys that face into the curve; updateInnerKey does not run for these
    // keys.
    if (n > 1) {
      if (f.outType == KeyLinear) f.outSlope = secant(f, keys[1]);
      if (f.outType == KeyFlat) f.outSlope = 0.0f;
      if (e.inType == KeyLinear) e.inSlope = secant(keys[n - 2], e);
      if (e.inType == KeyFlat) e.inSlope = 0.0f;
    }
    // With both sides spline the end key aims at its neighbour: keys (0, 0) and (10, 5) give 0.5.
    // A spline outer side facing another type extends the inner slope instead.
    if (fIn == KeySpline) {
      if (f.outType == KeySpline)
        f.inSlope = f.outSlope = n == 1 ? 0.0f : secant(f, keys[1]);
      else
        f.inSlope = f.outSlope;
    } else if (f.outType == KeySpline) {
      // The inner spline side follows the outer slope. With the initial flat end mode a spline
      // curve thus leaves its first key horizontally.
      f.outSlope = f.inSlope;
    }
    if (eOut == KeySpline) {
      if (e.inType == KeySpline)
        e.inSlope = e.outSlope = n == 1 ? 0.0f : secant(keys[n - 2], e);
      else
        e.outSlope = e.inSlope;
    } else if (e.inType == KeySpline) {
      e.inSlope = e.outSlope;
    }
    dirty = false;
  }

  // Hermite coefficients of the segment from k0 to k1.
  struct Segment {
    // The segment is y(s) = c3·s³ + c2·s² + m0·s + y0 with s running from 0 to 1. Slopes are per
    // unit of time, so they are multiplied by h to become slopes per unit of s. At s = 1 the
    // coefficients add up to y1.
    float h, m0, y0, c2, c3;
    Segment(const Key& k0, const Key& k1) {
      h = k1.time - k0.time;
      m0 = k0.outSlope * h;
      float m1 = k1.inSlope * h;
      y0 = k0.value;
      float y1 = k1.value;
      c2 = 3.0f * y1 - m1 - 2.0f * m0 - 3.0f * y0;
      c3 = -2.0f * y1 + m1 + m0 + 2.0f * y0;
    }
    float at(float s) const { return ((c3 * s + c2) * s + m0) * s + y0; }
  };

  float evaluate(float t) {
    if (keys.count() == 0) return 0.0f;
    int lo, hi;
    bracket(t, lo, hi);
    const Key& k0 = keys[lo];
    const Key& k1 = keys[hi];
    // Before the first key the curve is a straight line along the outer slope.
    if (t < k0.time) return k0.value + (t - k0.time) * k0.inSlope;
    // Also takes a time exactly on a key, where lo == hi; it has to return here because a segment
    // from a key to itself has h = 0 and would divide by zero.
    if (t >= k1.time) return k1.value + (t - k1.time) * k1.outSlope;
    Segment seg(k0, k1);
    return seg.at((t - k0.time) / seg.h);
  }

  float slopeAt(float t) {
    if (keys.count() == 0) return 0.0f;
    int lo, hi;
    bracket(t, lo, hi);
    const Key& k0 = keys[lo];
    const Key& k1 = keys[hi];
    if (t < k0.time) return k0.inSlope;
    if (t > k1.time) return k1.outSlope;
    // On a key the two sides may disagree, so the answer is their mean: an in slope of 0 and an
    // out slope of 1 give 0.5.
    if (lo == hi) return (k0.inSlope + k0.outSlope) * 0.5f;
    Segment seg(k0, k1);
    float s = (t - k0.time) / seg.h;
    // The derivative by s, divided by h because s advances by 1/h per unit of time.
    return ((3.0f * seg.c3 * s + 2.0f * seg.c2) * s + seg.m0) / seg.h;
  }

  // Widens min and max by the part of one segment that lies within [a, b]. Extremes can sit where
  // the derivative is zero, on a key or at a cut made by a or b, so just these points are
  // evaluated.
  void segmentRange(int lo, int hi, float a, float b, float& min, float& max) {
    const Key& k0 = keys[lo];
    const Key& k1 = keys[hi];
    Segment seg(k0, k1);
    float t0 = k0.time;
    float t1 = k1.time;
    float roots[2];
    int rootCount = 0;
    if (seg.c3 != 0.0f) {
      // Discriminant of 3·c3·s² + 2·c2·s + m0 = 0. When it is negative the segment has no turning
      // point.
      float disc = (2.0f * seg.c2) * (2.0f * seg.c2) - 4.0f * (3.0f * seg.c3) * seg.m0;
      if (disc >= 0.0f) {
        float p = (2.0f * seg.c2) / (-2.0f * (3.0f * seg.c3));
        float q = float(std::sqrt(double(disc)) / double(2.0f * (3.0f * seg.c3)));
        roots[rootCount++] = p - q;
        roots[rootCount++] = p + q;
      }
    } else if (seg.c2 != 0.0f) {
      // Without a cubic term the derivative has one root. Keys (0, 0) with out slope 1 and (10, 0)
      // with in slope -1 give m0 = 10, c2 = -10, c3 = 0: the root is s = 0.5 and the value there
      // 2.5.
      roots[rootCount++] = seg.m0 / (-2.0f * seg.c2);
    }
    for (int i = 0; i < rootCount; ++i) {
      float s = roots[i];
      // Written as a negation so that a NaN root is skipped as well.
      if (!(s >= 0.0f && s <= 1.0f)) continue;
      float time = (1.0f - s) * t0 + s * t1;
      // Strictly inside, since the values at a, at b and on the keys are taken below.
      if (time > a && time < b) take(seg.at(s), min, max);
    }
    if (a <= t0 && t0 <= b) take(k0.value, min, max);
    if (a <= t1 && t1 <= b) take(k1.value, min, max);
    // The range begins inside this segment, so the value at the cut counts; the next line does the
    // same for b.
    if (a > t0) take(seg.at((a - t0) / seg.h), min, max);
    if (t1 > b) take(seg.at((b - t0) / seg.h), min, max);
  }

  // Expects a <= b. Splits the interval into the line before the first key, the segments and the
  // line after the last key, and widens the same min and max from each.
  void range(float a, float b, float& min, float& max) {
    if (keys.count() == 0) {
      min = max = 0.0f;
      return;
    }
    int loA, hiA, loB, hiB;
    bracket(a, loA, hiA);
    bracket(b, loB, hiB);
    int endKey = hiB;
    if (a == b && loA == hiB) {
      min = max = keys[loA].value;
      endKey = loA;
    } else {
      min = kHuge;
      max = -kHuge;
    }
    const Key& first = keys[loA];
    if (first.time > a) {
      float t0 = first.time;
      float y0 = first.value;
      float s0 = first.inSlope;
      // A straight line has its extremes at its ends, so two points suffice: the value at a, and
      // the one at the first key or at b if that comes sooner.
      take(y0 + (a - t0) * s0, min, max);
      take(b >= t0 ? y0 : y0 + (b - t0) * s0, min, max);
    }
    const Key& last = keys[endKey];
    if (b > last.time) {
      float t1 = last.time;
      float y1 = last.value;
      float s1 = last.outSlope;
      take(t1 >= a ? y1 : y1 + (a - t1) * s1, min, max);
      take(y1 + (b - t1) * s1, min, max);
    }
    // Runs from the segment holding a to the one holding b; no pass is made when both fall on the
    // same key or beyond the same end.
    for (int i = loA; i < hiB; ++i) segmentRange(i, i + 1, a, b, min, max);
  }

  void setKeyTypes(int index, int inCode, int outCode) {
    // A side that becomes fixed keeps the slope in force.
    if ((inCode == KeyFixed || outCode == KeyFixed) && dirty) _updateSlopes();
    // Writes the computing codes only; the tangents entry is the caller's to change.
    keys[index].inType = inCode;
    keys[index].outType = outCode;
    dirty = true;
  }

  void setTangentType(int index, int side, int type) {
    checkSide(side);
    // Every other value is accepted. One outside spline to linear is recorded in the tangent and
    // reported back, but leaves the key's slope computation as it is.
    if (type == VtTangentNone) std::abort();
    Tangent& r = tangents[index];
    bool known = type >= VtTangentSpline && type <= VtTangentLinear;
    if (r.unified || side == VtSideBoth) {
      r.inType = r.outType = type;
      if (!known) return;
      // Linear sides each follow their own segment and can differ in slope, so the key cannot stay
      // unified.
      if (type == VtTangentLinear) r.unified = false;
      setKeyTypes(index, toKeyCode(type), toKeyCode(type));
      return;
    }
    // A spline side never faces another type on the same key: it is frozen
    // as fixed instead.
    if (side == VtSideIn) {
      r.inType = type;
      if (!known) return;
      // Asking for spline on one side turns the other side into spline too.
      if (type == VtTangentSpline) {
        r.outType = VtTangentSpline;
        setKeyTypes(index, KeySpline, KeySpline);
        return;
      }
      // Setting the in side of a spline key to flat leaves the out side fixed at the slope the
      // spline had there; setKeyTypes brings that slope up to date before the type changes.
      int out = keys[index].outType;
      if (out == KeySpline) {
        r.outType = VtTangentFixed;
        out = KeyFixed;
      }
      setKeyTypes(index, toKeyCode(type), out);
    } else {
      r.outType = type;
      if (!known) return;
      if (type == VtTangentSpline) {
        r.inType = VtTangentSpline;
        setKeyTypes(index, KeySpline, KeySpline);
        return;
      }
      int in = keys[index].inType;
      if (in == KeySpline) {
        r.inType = VtTangentFixed;
        in = KeyFixed;
      }
      setKeyTypes(index, in, toKeyCode(type));
    }
  }

  // The key must already be in keys, because setTangentType writes to it. The out side is applied
  // last and so has the final say: flat in with spline out ends as spline on both sides, while
  // spline in with flat out ends as fixed in and flat out.
  void insertTangent(int index, int inType, int outType, bool unified) {
    tangents.insertAt(index, Tangent{unified, inType, outType});
    setTangentType(index, VtSideIn, inType);
    setTangentType(index, VtSideOut, outType);
  }
  void insertTangent(int index, int type) { insertTangent(index, type, type, true); }

  // At a time that already has a key only the value is replaced: the given types and unified flag
  // are ignored and isNew becomes false.
  int insertKey(int inType, int outType, bool* isNew, bool unified, float time, float value) {
    bool exact;
    int index = findKey(time, exact);
    if (!exact) {
      // The key starts without types; insertTangent sets them once all three arrays have their new
      // entry.
      keys.insertAt(index, Key{0.0f, time, 0.0f, 0.0f, KeyNone, KeyNone});
      times.insertAt(index, time);
      dirty = true;
    }
    keys[index].value = value;
    dirty = true;
    if (isNew) *isNew = !exact;
    if (!exact) insertTangent(index, inType, outType, unified);
    return index;
  }

  float slope(int index, int side) {
    checkSide(side);
    update();
    // VtSideBoth reads the in side.
    return side == VtSideOut ? keys[index].outSlope : keys[index].inSlope;
  }

  void setSlope(int index, int side, float s) {
    checkSide(side);
    update();
    if (side != VtSideOut) keys[index].inSlope = s;
    if (side != VtSideIn) keys[index].outSlope = s;
    // The next update computes the slope anew for flat, linear and spline sides, so the value
    // lasts on a fixed side, and on an outer side only if the end type allows it. Set the type
    // before the slope.
    dirty = true;
  }

  void setTangentFlag(int index, bool unified) {
    Tangent& r = tangents[index];
    if (r.unified == unified) return;
    r.unified = unified;
    // Splitting a key changes nothing but the flag. Joining needs one type and one slope for both
    // sides, so differing types, linear sides or fixed sides with different slopes are replaced by
    // spline.
    if (!unified) return;
    bool differ = r.inType != r.outType;
    bool linear = r.inType == VtTangentLinear && r.outType == VtTangentLinear;
    bool fixedApart = r.inType == VtTangentFixed && r.outType == VtTangentFixed &&
                      slope(index, VtSideIn) != slope(index, VtSideOut);
    if (differ || linear || fixedApart) setTangentType(index, VtSideBoth, VtTangentSpline);
  }

  void removeKeyAt(float time) {
    int n = keys.count();
    if (n == 0) return;
    bool exact;
    int index = findKey(time, exact);
    // No exact match is needed: the first key at or after the time goes, or the last key when
    // there is none. With keys at 0, 10 and 20, a time of 5 removes the key at 10 and 25 the one
    // at 20.
    if (index == n) index = n - 1;
    keys.removeAt(index);
    times.removeAt(index);
    tangents.removeAt(index);
    dirty = true;
  }

  void reverse() {
    int n = keys.count();
    if (n == 0) return;
    float a = keys[0].time;
    float b = keys[n - 1].time;
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
      std::swap(keys[i], keys[j]);
      std::swap(tangents[i], tangents[j]);
    }
    for (int i = 0; i < n; ++i) {
      Key& k = keys[i];
      // Mirrors the time within the old span: keys at 0, 4, 10 end up at 0, 6, 10. The swap above
      // has already turned the order around, so the times still ascend.
      k.time = b - k.time + a;
      times[i] = k.time;
      float in = k.inSlope;
      // Running backwards turns the in side into the out side and changes the sign of each slope.
      k.inSlope = -k.outSlope;
      k.outSlope = -in;
      std::swap(k.inType, k.outType);
      std::swap(tangents[i].inType, tangents[i].outType);
    }
  }

  bool isOuterSide(int index, int side) const {
    return (side == VtSideIn && index == 0) || (side == VtSideOut && index == keys.count() - 1);
  }

  // Compares up to 0.0001 in time, value and slope, with the slopes of both curves updated first.
  // The end type and the default end slope are not compared.
  bool isClose(Impl& o) {
    if (this == &o) return true;
    if (keys.count() != o.keys.count()) return false;
    update();
    o.update();
    for (int i = 0; i < keys.count(); ++i) {
      const Key& p = keys[i];
      const Key& q = o.keys[i];
      if (p.inType != q.inType || p.outType != q.outType) return false;
      // Each test is a negated <=, so a NaN difference counts as not close.
      if (!(std::fabs(p.time - q.time) <= 0.0001f) || !(std::fabs(p.value - q.value) <= 0.0001f) ||
          !(std::fabs(p.inSlope - q.inSlope) <= 0.0001f) || !(std::fabs(p.outSlope - q.outSlope) <= 0.0001f))
        return false;
    }
    return true;
  }

  bool sameTangents(const Impl& o) const {
    if (tangents.count() != o.tangents.count()) return false;
    for (int i = 0; i < tangents.count(); ++i) {
      const Tangent& p = tangents[i];
      const Tangent& q = o.tangents[i];
      if (p.unified != q.unified || p.inType != q.inType || p.outType != q.outType) return false;
    }
    return true;
  }

  // Exact comparison of the stored fields, slopes included, without an update beforehand.
  bool operator==(const Impl& o) const {
    if (keys.count() != o.keys.count()) return false;
    for (int i = 0; i < keys.count(); ++i) {
      const Key& p = keys[i];
      const Key& q = o.keys[i];
      if (p.value != q.value || p.time != q.time || p.inSlope != q.inSlope || p.outSlope != q.outSlope ||
          p.inType != q.inType || p.outType != q.outType)
        return false;
    }
    return sameTangents(o);
  }
};

// ---------------------------------------------------------------------------
// VtFCurve

VtFCurve::VtFCurve() : impl_(new Impl) {}

VtFCurve::VtFCurve(const VtFCurve& other) : impl_(new Impl) { impl_->copyFrom(*other.impl_); }

VtFCurve& VtFCurve::operator=(const VtFCurve& other) {
  if (this != &other) impl_->copyFrom(*other.impl_);
  return *this;
}

VtFCurve::~VtFCurve() { delete impl_; }

int VtFCurve::keyCount() const { return impl_->count(); }

void VtFCurve::getKey(float& time, float& value, int index) const {
  time = impl_->keys[index].time;
  value = impl_->keys[index].value;
}

float VtFCurve::keyTime(int index) const {
  impl_->update();
  return impl_->keys[index].time;
}

float VtFCurve::keyValue(int index) const {
  impl_->update();
  return impl_->keys[index].value;
}

void VtFCurve::setKeyValue(int index, float value) {
  impl_->keys[index].value = value;
  impl_->dirty = true;
}

void VtFCurve::setValueAt(float time, float value) {
  bool exact;
  // Changes the first key at or after the time, not just an exact match: with keys at 0 and 10, a
  // time of 5 sets the key at 10.
  int index = impl_->findKey(time, exact);
  // A time after the last key addresses no key.
  if (index >= impl_->count()) return;
  impl_->keys[index].value = value;
  impl_->dirty = true;
}

bool VtFCurve::timeRange(float& first, float& last) const {
  int n = impl_->count();
  if (n == 0) return false;
  first = impl_->keys[0].time;
  last = impl_->keys[n - 1].time;
  return true;
}

bool VtFCurve::hasKeyAt(float time) const { return keyIndexAt(time) >= 0; }

// Exact float equality; a time that is off by a rounding error finds no key and gives -1.
int VtFCurve::keyIndexAt(float time) const {
  bool exact;
  int index = impl_->findKey(time, exact);
  return exact ? index : -1;
}

int VtFCurve::previousKeyIndex(float time) const {
  bool exact;
  int index = impl_->findKey(time, exact);
  // The last key strictly before the time, or -1 if there is none. With keys at 0, 10, 20 both 10
  // and 5 give 0.
  return index - 1;
}

int VtFCurve::nextKeyIndex(float time) const {
  bool exact;
  int index = impl_->findKey(time, exact);
  // An exact hit is the key itself, so the next one is one further: with keys at 0, 10, 20, a time
  // of 10 gives 2 and 20 gives -1.
  if (exact) ++index;
  return index < impl_->count() ? index : -1;
}

// A linear key starts with independent sides; other types start unified.
int VtFCurve::addKey(int type, bool* isNew, float time, float value) {
  return impl_->insertKey(type, type, isNew, type != VtTangentLinear, time, value);
}

int VtFCurve::addKey(int inType, int outType, bool* isNew, float time, float value) {
  return impl_->insertKey(inType, outType, isNew, false, time, value);
}

// Adds a key on the curve as it stands, so value and slope are read before the insert changes the
// segments. A key already at that time is left untouched, its type included.
int VtFCurve::insertKeyAt(int type, bool* isNew, float time) {
  float value = evaluate(time);
  int existing = keyIndexAt(time);
  if (existing >= 0) {
    if (isNew) *isNew = false;
    return existing;
  }
  float slopeThere = slopeAt(time);
  bool fresh = false;
  int index = addKey(type, &fresh, time, value);
  if (isNew) *isNew = fresh;
  // A fixed key would otherwise keep whatever slope it got on insertion; this gives it the slope
  // the curve had at that time.
  if (fresh && type == VtTangentFixed) setSlope(index, VtSideBoth, slopeThere);
  return index;
}

void VtFCurve::copyKey(const VtFCurve& source, int sourceIndex, float timeOffset) {
  // Everything is read first: the source may be this very curve.
  const Impl::Tangent r = source.impl_->tangents[sourceIndex];
  float value = source.keyValue(sourceIndex);
  float time = source.keyTime(sourceIndex) + timeOffset;
  float inSlope = source.slope(sourceIndex, VtSideIn);
  float outSlope = source.slope(sourceIndex, VtSideOut);

  int index = keyIndexAt(time);
  if (index >= 0) {
    setKeyValue(index, value);
    // The flag comes first: setTangentType changes both sides of a unified key, so copying
    // separate sides needs the flag cleared and copying a joint tangent needs it set.
    if (r.unified) {
      if (!tangentFlag(index)) setTangentFlag(index, true);
      setTangentType(index, VtSideBoth, r.inType);
      if (r.inType == VtTangentFixed) setSlope(index, VtSideBoth, inSlope);
    } else {
      if (tangentFlag(index)) setTangentFlag(index, false);
      setTangentType(index, VtSideIn, r.inType);
      if (r.inType == VtTangentFixed) setSlope(index, VtSideIn, inSlope);
      setTangentType(index, VtSideOut, r.outType);
      if (r.outType == VtTangentFixed) setSlope(index, VtSideOut, outSlope);
    }
    return;
  }
  if (r.unified) {
    index = addKey(r.inType, nullptr, time, value);
    if (r.inType == VtTangentFixed) setSlope(index, VtSideBoth, inSlope);
  } else {
    index = addKey(r.inType, r.outType, nullptr, time, value);
    if (r.inType == VtTangentFixed) setSlope(index, VtSideIn, inSlope);
    if (r.outType == VtTangentFixed) setSlope(index, VtSideOut, outSlope);
  }
}

void VtFCurve::removeKeyAt(float time) { impl_->removeKeyAt(time); }

// The end type and the default end slope stay as they are.
void VtFCurve::clear() {
  impl_->keys.clear();
  impl_->times.clear();
  impl_->tangents.clear();
  impl_->dirty = true;
}

int VtFCurve::tangentType(int index, int side) const {
  checkSide(side);
  const Impl::Tangent& r = impl_->tangents[index];
  // The key's own type as it was set; an end type that overrides the outer side does not show
  // here.
  return side == VtSideOut ? r.outType : r.inType;
}

void VtFCurve::setTangentType(int index, int side, int type) { impl_->setTangentType(index, side, type); }

bool VtFCurve::tangentFlag(int index) const { return impl_->tangents[index].unified; }

void VtFCurve::setTangentFlag(int index, bool unified) { impl_->setTangentFlag(index, unified); }

float VtFCurve::slope(int index, int side) const { return impl_->slope(index, side); }

void VtFCurve::setSlope(int index, int side, float s) { impl_->setSlope(index, side, s); }

int VtFCurve::endTangentType() const { return toPublicCode(impl_->endMode); }

void VtFCurve::setEndTangentType(int type) {
  int code = toKeyCode(type);
  // The outer slopes in force stay when the ends become fixed.
  if (code == KeyFixed) impl_->update();
  impl_->endMode = code;
}

float VtFCurve::defaultEndSlope() const { return impl_->defaultEndSlope.value(); }

void VtFCurve::setDefaultEndSlope(float s) {
  impl_->defaultEndSlope = s;
  impl_->dirty = true;
}

float VtFCurve::evaluate(float time) const { return impl_->evaluate(time); }

float VtFCurve::slopeAt(float time) const { return impl_->slopeAt(time); }

void VtFCurve::range(float from, float to, float& min, float& max) const { impl_->range(from, to, min, max); }

void VtFCurve::reverse() { impl_->reverse(); }

// Counts the stored keys, tangents and packed times, not spare room in the arrays.
long VtFCurve::memorySize() const {
  return long(sizeof(Impl)) +
         long(impl_->count()) * long(sizeof(Impl::Key) + sizeof(Impl::Tangent) + sizeof(float));
}

bool VtFCurve::operator==(const VtFCurve& other) const {
  return impl_->isClose(*other.impl_) && impl_->sameTangents(*other.impl_);
}

bool VtFCurve::isIdentical(const VtFCurve& other) const { return *impl_ == *other.impl_; }

// ---------------------------------------------------------------------------
// Tangent specs: the tangents of one key as documents store them.

int VtFCurve::toSpecType(int type) { return type >= 0 && type <= 4 ? type : 0; }

int VtFCurve::fromSpecType(int type) { return type >= 0 && type <= 4 ? type : 0; }

// Whether one type and slope can speak for both sides. For an end key the end type may govern the
// outer side, so the key counts as unified only if there is no end type or it equals the key's
// own. A fixed end type never qualifies, as its slope can differ from the inner one.
bool VtFCurve::isTangentSpecUnified(int index) const {
  if (!tangentFlag(index)) return false;
  int n = keyCount();
  if (index != 0 && index != n - 1) return true;
  int end = endTangentType();
  if (end == VtTangentNone) return true;
  if (end == VtTangentFixed) return false;
  return end == tangentType(index, VtSideBoth);
}

VtTangentSpec VtFCurve::tangentSpec(int index) const {
  VtTangentSpec spec;
  if (isTangentSpecUnified(index)) {
    spec.unified = true;
    spec.inType = spec.outType = toSpecType(tangentType(index, VtSideBoth));
    // The slope is stored for every type, though applyTangentSpec uses it for fixed sides only.
    spec.inValue = spec.outValue = slope(index, VtSideBoth);
  } else if (tangentFlag(index)) {
    // An end key whose outer side follows the end override: its inner side
    // speaks for the key.
    int side = index == 0 ? VtSideOut : VtSideIn;
    spec.unified = true;
    spec.inType = spec.outType = toSpecType(tangentType(index, side));
    spec.inValue = spec.outValue = slope(index, side);
  } else {
    spec.unified = false;
    spec.inType = toSpecType(tangentType(index, VtSideIn));
    spec.outType = toSpecType(tangentType(index, VtSideOut));
    spec.inValue = slope(index, VtSideIn);
    spec.outValue = slope(index, VtSideOut);
  }
  return spec;
}

void VtFCurve::applyTangentSpec(int index, const VtTangentSpec& spec) {
  // Flag, then type, then slope: the flag decides whether a type reaches one side or both, and a
  // slope set before the type could be overwritten by the recomputation.
  setTangentFlag(index, spec.unified);
  if (spec.unified) {
    int type = fromSpecType(spec.inType);
    setTangentType(index, VtSideBoth, type);
    if (type == VtTangentFixed) setSlope(index, VtSideBoth, spec.inValue);
    return;
  }
  int in = fromSpecType(spec.inType);
  setTangentType(index, VtSideIn, in);
  if (in == VtTangentFixed) setSlope(index, VtSideIn, spec.inValue);
  int out = fromSpecType(spec.outType);
  setTangentType(index, VtSideOut, out);
  if (out == VtTangentFixed) setSlope(index, VtSideOut, spec.outValue);
}

// Hands over time, value and tangents of each key; the end type and the default end slope are not
// part of it.
void VtFCurve::getKeys(VtFCurveFile& file) const {
  std::vector<VtFCurveFileKey> keys;
  keys.reserve(size_t(keyCount()));
  for (int i = 0; i < keyCount(); ++i)
    keys.push_back(VtFCurveFileKey{keyTime(i), keyValue(i), tangentSpec(i)});
  file.setKeys(keys);
}

void VtFCurve::setKeys(const VtFCurveFile& file) {
  clear();
  for (const VtFCurveFileKey& key : file.keys()) {
    // The spline type is provisional, as applyTangentSpec replaces it. Two file keys with the same
    // time merge into one, with the value and tangents of the later.
    addKey(VtTangentSpline, nullptr, key.time, key.value);
    int index = keyIndexAt(key.time);
    // A key whose time is NaN is never found again, so it gets no spec.
    if (index >= 0) applyTangentSpec(index, key.tangents);
  }
}

void VtFCurve::write(std::ostream& out) const {
  VtFCurveFile file;
  getKeys(file);
  file.writeBody(out, 0);
}

// ---------------------------------------------------------------------------
// VtPointFCurve

VtPointFCurve::VtPointFCurve() : curves_(new VtFCurve[3]) {}

VtPointFCurve::VtPointFCurve(const VtPointFCurve& other) : curves_(new VtFCurve[3]) {
  for (int i = 0; i < 3; ++i) curves_[i] = other.curves_[i];
}

VtPointFCurve& VtPointFCurve::operator=(const VtPointFCurve& other) {
  // Needs no test for self-assignment, since each curve makes its own.
  for (int i = 0; i < 3; ++i) curves_[i] = other.curves_[i];
  return *this;
}

VtPointFCurve::~VtPointFCurve() { delete[] curves_; }

bool VtPointFCurve::operator==(const VtPointFCurve& other) const {
  return curves_[0] == other.curves_[0] && curves_[1] == other.curves_[1] && curves_[2] == other.curves_[2];
}

bool VtPointFCurve::isIdentical(const VtPointFCurve& other) const {
  return curves_[0].isIdentical(other.curves_[0]) && curves_[1].isIdentical(other.curves_[1]) &&
         curves_[2].isIdentical(other.curves_[2]);
}

// The first curve answers for times, indices and types on behalf of all three. For times and
// indices this holds while the curves have keys at the same times, so key edits must go to all
// three.
int VtPointFCurve::keyCount() const { return curves_[0].keyCount(); }
float VtPointFCurve::keyTime(int index) const { return curves_[0].keyTime(index); }
bool VtPointFCurve::timeRange(float& first, float& last) const { return curves_[0].timeRange(first, last); }
bool VtPointFCurve::hasKeyAt(float time) const { return curves_[0].hasKeyAt(time); }
int VtPointFCurve::keyIndexAt(float time) const { return curves_[0].keyIndexAt(time); }
int VtPointFCurve::previousKeyIndex(float time) const { return curves_[0].previousKeyIndex(time); }
int VtPointFCurve::nextKeyIndex(float time) const { return curves_[0].nextKeyIndex(time); }
int VtPointFCurve::tangentType(int index, int side) const { return curves_[0].tangentType(index, side); }
bool VtPointFCurve::tangentFlag(int index) const { return curves_[0].tangentFlag(index); }
int VtPointFCurve::endTangentType() const { return curves_[0].endTangentType(); }

void VtPointFCurve::getKey(float& time, VtPoint& value, int index) const {
  curves_[0].getKey(time, value.x, index);
  curves_[1].getKey(time, value.y, index);
  curves_[2].getKey(time, value.z, index);
}

VtPoint VtPointFCurve::keyValue(int index) const {
  return VtPoint(curves_[0].keyValue(index), curves_[1].keyValue(index), curves_[2].keyValue(index));
}

VtPoint VtPointFCurve::evaluate(float time) const {
  return VtPoint(curves_[0].evaluate(time), curves_[1].evaluate(time), curves_[2].evaluate(time));
}

VtPoint VtPointFCurve::slope(int index, int side) const {
  return VtPoint(curves_[0].slope(index, side), curves_[1].slope(index, side), curves_[2].slope(index, side));
}

void VtPointFCurve::setKeyValue(int index, const VtPoint& value) {
  // Components 0, 1 and 2 go to the x, y and z curves, the order used by evaluate and addKey.
  for (int i = 0; i < 3; ++i) curves_[i].setKeyValue(index, value[i]);
}

void VtPointFCurve::setValueAt(float time, const VtPoint& value) {
  for (int i = 0; i < 3; ++i) curves_[i].setValueAt(time, value[i]);
}

void VtPointFCurve::setSlope(int index, int side, const VtPoint& s) {
  for (int i = 0; i < 3; ++i) curves_[i].setSlope(index, side, s[i]);
}

int VtPointFCurve::addKey(int type, bool* isNew, float time, const VtPoint& value) {
  // With shared key times the index and isNew of the x curve stand for the others.
  int index = curves_[0].addKey(type, isNew, time, value.x);
  curves_[1].addKey(type, nullptr, time, value.y);
  curves_[2].addKey(type, nullptr, time, value.z);
  return index;
}

int VtPointFCurve::insertKeyAt(int type, bool* isNew, float time) {
  // Each curve evaluates itself at the time, so the new key takes its x, y and z from the present
  // path.
  int index = curves_[0].insertKeyAt(type, isNew, time);
  curves_[1].insertKeyAt(type, nullptr, time);
  curves_[2].insertKeyAt(type, nullptr, time);
  return index;
}

void VtPointFCurve::removeKeyAt(float time) {
  for (int i = 0; i < 3; ++i) curves_[i].removeKeyAt(time);
}

void VtPointFCurve::clear() {
  for (int i = 0; i < 3; ++i) curves_[i].clear();
}

void VtPointFCurve::reverse() {
  for (int i = 0; i < 3; ++i) curves_[i].reverse();
}

void VtPointFCurve::setTangentType(int index, int side, int type) {
  for (int i = 0; i < 3; ++i) curves_[i].setTangentType(index, side, type);
}

void VtPointFCurve::setTangentFlag(int index, bool unified) {
  for (int i = 0; i < 3; ++i) curves_[i].setTangentFlag(index, unified);
}

void VtPointFCurve::setEndTangentType(int type) {
  for (int i = 0; i < 3; ++i) curves_[i].setEndTangentType(type);
}

long VtPointFCurve::memorySize() const {
  return curves_[0].memorySize() + curves_[1].memorySize() + curves_[2].memorySize();
}
