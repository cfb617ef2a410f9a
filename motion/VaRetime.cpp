/*
 * Builds frames at times between existing ones and uses them to assemble motions with a stretched,
 * shortened or eased span. A retiming fills the destination in ascending ids: the frames before
 * the span, the new frames inside it, then the rest moved to new ids. VaRetimeSpanBySpeeds derives
 * a frame count and an ease curve and passes them to VaRetimeSpan; each new frame comes from
 * VaMotionFrameAt, which finds its two neighbours and blends them through VaFrame::interpolate and
 * VaInterpolateBody. VaMotionResample stands apart: it copies the nearest source frames without
 * blending.
 */
#include "motion/VaRetime.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "motion/VaBodyValues.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"
#include "toolkit/math/VtGeometry.h"
#include "toolkit/math/VtInterpolate.h"

float VtInterpFloatArrayCurve::value(float x) const { return VtTableComplement(table, x); }

// ------------------------------------------------------------- frames

void VaInterpolateBody(VaFrame& out, const VaFrame& a, const VaFrame& b, const VaWritableBodyMapWrapper& map,
                       float s) {
  // Without a body map out keeps what it holds. Otherwise translations are written axis by axis
  // inside the loop, while rotations are only gathered there, because how they blend depends on
  // all of them together.
  if (!map.bodyMap) return;
  const VaUnlockedBodyMap& m = *map.bodyMap;
  float rotation[3] = {0, 0, 0};
  float rotationInA[3] = {0, 0, 0};
  int order[3];
  int noted = 0;
  for (const VaUnlockedTransform* t : m) {
    if (!t->isUnlocked() || t->axis < 0 || t->axis > 2) continue;
    const float va = t->value(a), vb = t->value(b);
    const float v = va + s * (vb - va);
    if (t->isTranslation()) {
      float values[3] = {0, 0, 0};
      // Only this transform's axis: set through the one-axis form of the set operation.
      values[t->axis] = v;
      VaUnlockedBodyMap single;
      single.append(const_cast<VaUnlockedTransform*>(t));
      VaSetTranslationValues(out, VaWritableBodyMapWrapper(&single, map.lockedVariables), values);
      single.setCount(0);  // the transform stays the body map's
    } else {
      // Axes are noted as 1 to 3 in transform order, so axes 2, 0, 1 give 3, 1, 2. The count runs
      // on past three while the array does not, so a fourth rotation rules out the matrix path
      // below.
      if (noted < 3) order[noted] = t->axis + 1;
      ++noted;
      rotation[t->axis] = v;
      rotationInA[t->axis] = va;
    }
  }
  // Three rotations about three different axes make up a full orientation and are blended as
  // matrices, since blending the angles singly would not follow the turn from one orientation to
  // the other. Any other set of rotations is blended angle by angle.
  if (noted == 3 && order[0] != order[1] && order[1] != order[2] && order[0] != order[2]) {
    VtMatrix3 ra, rb, r;
    VaDrivenRotationMatrix(ra, a, m);
    VaDrivenRotationMatrix(rb, b, m);
    VtInterpolateRotation(r, ra, rb, s);
    float angles[3], nearest[3];
    VtMatrixToEuler(angles, order, r);
    // Several angle triples describe the same matrix, so the result is matched against the angles
    // of a before it is stored.
    VtEulerNearest(nearest, rotationInA, angles, order);
    VaSetRotationValues(out, map, nearest);
  } else if (noted > 0) {
    VaSetRotationValues(out, map, rotation);
  }
  VtPoint sa, sb;
  a.getScale(m, sa);
  b.getScale(m, sb);
  out.setScale(m, VtPoint(sa.x + s * (sb.x - sa.x), sa.y + s * (sb.y - sa.y), sa.z + s * (sb.z - sa.z)));
  for (const VaBodyMapAttribute& attr : m.attributes) {
    if (!attr.isNumeric()) continue;
    double x, y;
    const bool hasA = attr.value(&x, m.bodyId, a), hasB = attr.value(&y, m.bodyId, b);
    if (hasA && hasB)
      attr.setValue(out, m.bodyId, x + s * (y - x));
    else if (hasA)
      attr.setValue(out, m.bodyId, x);
    else if (hasB)
      attr.setValue(out, m.bodyId, y);
  }
}

// This frame must already have its values, since only values.count() of them are filled, and it
// must be neither a nor b: the first loop overwrites values that VaInterpolateBody then reads
// again from both.
void VaFrame::interpolate(const VaFrame& a, const VaFrame& b, const VaLoadedMapping& mapping, int mode,
                          float s) {
  for (int i = 0; i < values.count(); ++i) {
    // Never past either frame's values: a missing one stands for the other.
    const float current = values[i].value;
    const float va =
        i < a.values.count() ? a.values[i].value : (i < b.values.count() ? b.values[i].value : current);
    const float vb = i < b.values.count() ? b.values[i].value : va;
    values[i] = va * (1 - s) + s * vb;
  }
  // Mode 0 takes these fields whole from the nearer frame, b from s = 0.5 on. It has to come
  // before the body loop, which writes the blended numeric attributes on top.
  if (mode == 0) {
    const VaFrame& from = s >= 0.5f ? b : a;
    masterTimecode = from.masterTimecode;
    subframe = from.subframe;
    attributes.assign(from.attributes, true);
  }
  VaStreamNameSet numeric;
  for (const VaUnlockedBodyMap* m : mapping.bodyMaps) {
    VaInterpolateBody(*this, a, b, VaWritableBodyMapWrapper(m, nullptr), s);
    for (const VaBodyMapAttribute& attr : m->attributes)
      if (attr.isNumeric()) numeric.insert(VaBodyMapAttributeKey(attr, m->bodyId));
  }
  if (!a.masterTimecode.isNull() && !b.masterTimecode.isNull()) {
    VtTimecode tc;
    float sub;
    VaInterpolateTimecode(a, b, s, &tc, &sub);
    masterTimecode = tc;
    subframe = sub;
  }
  if (mode != 0) {
    addAttributesRenamed(a, &numeric);
    addAttributesRenamed(b, &numeric);
  }
}

// ------------------------------------------------------------ motions

int VaMotionCopyFrames(VaMotion& destination, const VaMotion& source, int first, int last) {
  // A first id that is no frame moves on to the next one that is. A last id below it copies
  // nothing, which VaRetimeSpan relies on when the span starts at the motion's first frame.
  int id = source.frame(first) ? first : source.nextFrameId(first, 1);
  while (id != -1 && id <= last) {
    destination.appendFrame(*source.frame(id));
    id = source.nextFrameId(id, 1);
  }
  return id;
}

// With frames 10 and 14 but none between, a = 10, b = 14 and x = 0.375 give the time 11.5; the
// neighbours are 10 and 14, and s is 1.5 / 4 = 0.375. The id left in out is that of a source
// frame, so callers set their own.
bool VaMotionFrameAt(VaFrame& out, const VaMotion& motion, const VaLoadedMapping& mapping, int a, int b,
                     const VtInterpCurve* curve, float x) {
  if (motion.isEmpty()) return false;
  if (curve && !curve->isEmpty()) x = curve->value(x);
  const double c = a + double(b - a) * x;
  // The nearest frames that exist before and after the time, never a missing one.
  int index;
  const int floorId = int(std::floor(c));
  const VaFrame* exact = motion.findFrame(floorId, &index);
  const VaFrame* before = exact ? exact : (index > 0 ? motion.frames[index - 1] : nullptr);
  const int afterIndex = exact ? index + 1 : index;
  const VaFrame* after = afterIndex < motion.frameCount() ? motion.frames[afterIndex] : nullptr;
  if (exact && c - floorId == 0) {
    out = *exact;
    return true;
  }
  // Beyond the first or last frame the end frame is used as it is. One of the two exists because
  // an empty motion was refused above.
  if (!before || !after) {
    out = before ? *before : *after;
    return true;
  }
  out = *before;
  const float s = float((c - before->id) / double(after->id - before->id));
  if (s > 0) out.interpolate(*before, *after, mapping, 0, s);
  return true;
}

// Keeps the gaps between source ids: frames 20, 21 and 25 copied to id 30 become 30, 31 and 35. A
// source id of -1 copies nothing.
void VaMotionCopyShifted(int i, const VaMotion& source, int j, VaMotion& destination) {
  if (i != -1 && !source.frame(i)) i = source.nextFrameId(i, 1);
  while (i != -1) {
    VaFrame copy(*source.frame(i));
    copy.id = j;
    destination.appendFrame(copy);
    const int n = source.nextFrameId(i, 1);
    if (n == -1) break;
    j += n - i;
    i = n;
  }
}

namespace {

bool checkSpan(const VaMotion& source, int a, int b) {
  if (source.isEmpty()) {
    VtReportError("The motion to retime has no frames.");
    return false;
  }
  if (!source.frame(a) || !source.frame(b) || a >= b) {
    VtReportError("The retiming span %d to %d is not a span of frames of the motion.", a, b);
    return false;
  }
  return true;
}

}  // namespace

// For a count of 2 or more, count includes both ends: a keeps its id and b lands on a + count - 1.
// With a = 10, b = 20 and count = 6, the new ids 11 to 14 show the times 12, 14, 16 and 18, and b
// becomes 15.
bool VaRetimeSpan(const VaMotion& source, const VaLoadedMapping& mapping, int a, int b, int count,
                  VaMotion& destination, const VtInterpCurve* curve, VaRetimeCallback callback, void* node,
                  void* context) {
  if (!checkSpan(source, a, b)) return false;
  const int first = source.firstFrameId();
  if (count >= 2)
    VaMotionCopyFrames(destination, source, first, a);
  else
    VaMotionCopyFrames(destination, source, first, a - 1);
  // A span squeezed to one frame shows its middle under the id of a, and the frame after b follows
  // at a + 1 whatever gap stood there.
  if (count == 1) {
    VaFrame f;
    VaMotionFrameAt(f, source, mapping, a, b, curve, 0.5f);
    f.id = a;
    destination.appendFrame(f);
    VaMotionCopyShifted(source.nextFrameId(b, 1), source, a + 1, destination);
    return true;
  }
  for (int i = 1; i <= count - 2; ++i) {
    // A refusal leaves the frames appended so far in the destination.
    if (callback && !callback(node, destination, context, a + i, float(count))) return false;
    VaFrame f;
    VaMotionFrameAt(f, source, mapping, a, b, curve, float(i) / float(count - 1));
    f.id = a + i;
    destination.appendFrame(f);
  }
  if (count >= 2)
    VaMotionCopyShifted(b, source, a + count - 1, destination);
  else
    VaMotionCopyShifted(source.nextFrameId(b, 1), source, a + count, destination);
  return true;
}

bool VaRetimeSpanByCount(const VaMotion& source, const VaLoadedMapping& mapping, int a, int b,
                         VaMotion& destination, const VtInterpCurve* curve, VaRetimeCallback callback,
                         float count, void* node, void* context) {
  if (!checkSpan(source, a, b)) return false;
  VaMotionCopyFrames(destination, source, source.firstFrameId(), a);
  // The count may be fractional: 5.5 gives four new frames at i / 4.5 of the span. The division
  // needs no guard, since the loop is entered only when count - 1 is at least 1.
  for (int i = 1; i <= count - 1; ++i) {
    if (callback && !callback(node, destination, context, a + i, count - 1)) return false;
    VaFrame f;
    VaMotionFrameAt(f, source, mapping, a, b, curve, float(i) / (count - 1));
    f.id = a + i;
    destination.appendFrame(f);
  }
  const int next = source.nextFrameId(b, 1);
  // The gap after b is kept. With a = 10 and count = 5.5, int(14.5) is 14, so a frame directly
  // after b gets id 15.
  if (next != -1) VaMotionCopyShifted(next, source, int(a + count - 1) + (next - b), destination);
  return true;
}

// Divides the span by the mean speed, adds 1 for the starting frame and rounds. For 30 source
// frames at speeds 1 and 2 this is int(30 / 1.5 + 1.5) = 21 frames, or 20 steps.
int VaRetimeFrameCount(int a, int b, float p, float q) { return int(float(b - a) / ((p + q) * 0.5f) + 1.5f); }

VtInterpFloatArrayCurve VaRetimeEaseCurve(int d, int count, float p, float q) {
  VtDArray<float> t(100, 0.0f);
  const float fd = float(d), f = float(count - 1);
  const float g = (-2 * fd / f + p + q) / f;
  const float e = 3 * fd / f - 2 * p - q;
  t[0] = 1;
  t[99] = 0;
  for (int i = 1; i <= 98; ++i) {
    const float tau = float(i) * f / 99;
    float h = ((g * tau + e) * tau / f + p) * tau;
    // Speeds far from the mean can push the cubic outside the span; h is held between 0 and d so
    // that no time falls before a or after b.
    if (h < 0) h = 0;
    t[i] = 1 - std::min(fd, h) / fd;
  }
  return VtInterpFloatArrayCurve(t);
}

bool VaRetimeSpanBySpeeds(const VaMotion& source, const VaLoadedMapping& mapping, int a, int b, float p,
                          float q, VaMotion& destination, VaRetimeCallback callback, void* node,
                          void* context) {
  // Written as a negated test so that a NaN speed is refused too.
  if (!(p > 0) || !(q > 0)) {
    VtReportError("The retiming speeds must be greater than zero.");
    return false;
  }
  if (!checkSpan(source, a, b)) return false;
  const int count = VaRetimeFrameCount(a, b, p, q);
  // High speeds over a short span can round to a single frame, for which the ease curve would
  // divide by zero.
  if (count < 2)
    return VaRetimeSpan(source, mapping, a, b, count, destination, nullptr, callback, node, context);
  const VtInterpFloatArrayCurve curve = VaRetimeEaseCurve(b - a, count, p, q);
  return VaRetimeSpan(source, mapping, a, b, count, destination, &curve, callback, node, context);
}

// Output id d takes the source frame nearest to d * q / r. From rate 120 to 30, ids 1 and 2 take 4
// and 8; from 30 to 60, ids 1, 2 and 3 take 1, 1 and 2. Frames already in the destination stay
// unless their id is written again.
bool VaMotionResample(VaMotion& destination, const VaMotion& source, float r, float q) {
  if (!(r > 0) || !(q > 0) || !std::isfinite(r) || !std::isfinite(q)) {
    VtReportError("The frame rates for resampling must be greater than zero.");
    return false;
  }
  if (source.isEmpty()) {
    VtReportError("The motion to resample has no frames.");
    return false;
  }
  const float k = q / r;
  const int last = source.lastFrameId();
  for (long long d = 1;; ++d) {
    const float x = float(d) * k + 0.5f;  // in single precision
    const double id = std::floor(double(x));
    // Compared as a double before the conversion to int, so a very large id ends the loop instead
    // of overflowing.
    if (id > last || d > VaFrame::kMaxId) break;
    const VaFrame* f = id >= 1 ? source.frame(int(id)) : nullptr;
    // A missing source frame leaves a gap in the output ids rather than being filled from a
    // neighbour.
    if (!f) continue;
    VaFrame copy(*f);
    copy.id = int(d);
    // A doubled id would make the saved motion unreadable.
    if (!destination.updateFrame(copy)) destination.insertFrame(copy);
  }
  return true;
}
