/*
 * Evaluates a spline through key poses. The constructor reduces the keys to a list of usable
 * knots, and evaluate reaches poses and parameters through that list alone. Up to three knots take
 * a direct formula; more are blended from two three-point curves over a four-knot window.
 */
#include "motion/VtCatmullRomSpline.h"

#include "toolkit/math/VtInterpolate.h"

VtCatmullRomSpline<VtCoordSystem>::VtCatmullRomSpline(const VtArray<float>& p,
                                                      const VtArray<VtCoordSystem>* v)
    : parameters(p), values(v) {
  const int n = values ? (p.count() < values->count() ? p.count() : values->count()) : 0;
  // Only neighbours are compared, so equal parameters must be adjacent: 0, 1, 1, 2 give the knots
  // 0, 2, 3.
  for (int i = 0; i < n; ++i) {
    if (knots_.count() && parameters[knots_.last()] == parameters[i])
      knots_.last() = i;
    else
      knots_.append(i);
  }
}

void VtCatmullRomSpline<VtCoordSystem>::evaluate(VtCoordSystem& out, float t) const {
  const int n = knots_.count();
  if (n == 0) {
    out = VtCoordSystem();
    return;
  }
  if (n == 1) {
    out = value(0);
    return;
  }
  if (n == 2) {
    VtInterpolateCoordSystem(out, value(0), value(1), (t - param(0)) / (param(1) - param(0)));
    return;
  }
  if (n == 3) {
    VtInterpolateCoordSystem3(out, value(0), value(1), value(2), param(0), param(1), param(2), t);
    return;
  }
  // k is the first knot of the window, whose middle interval should hold t: with six knots and t
  // between param(2) and param(3), k is 1.
  int k = 0;
  if (t <= param(2)) {
    k = 0;
  } else if (t >= param(n - 3)) {
    k = n - 4;
  } else {
    for (int i = 2; i <= n - 4; ++i)
      if (param(i) <= t && t <= param(i + 1)) k = i - 1;  // the later segment wins on a knot
  }
  const float s0 = param(k), s1 = param(k + 1), s2 = param(k + 2), s3 = param(k + 3);
  // Before the second knot or after the second last, only one three-point curve applies.
  if (t < s1) {
    VtInterpolateCoordSystem3(out, value(k), value(k + 1), value(k + 2), s0, s1, s2, t);
  } else if (t > s2) {
    VtInterpolateCoordSystem3(out, value(k + 1), value(k + 2), value(k + 3), s1, s2, s3, t);
  } else {
    VtCoordSystem a, b, aa, bb;
    VtInterpolateCoordSystem3(a, value(k), value(k + 1), value(k + 2), s0, s1, s2, t);
    VtInterpolateCoordSystem3(b, value(k + 1), value(k + 2), value(k + 3), s1, s2, s3, t);
    aa = a;
    bb = b;
    adjust(a, aa);
    adjust(b, bb);
    VtInterpolateCoordSystem(out, aa, bb, (t - s1) / (s2 - s1));
  }
}
