// Editing the motion an animation plays: transforming a body's motion,
// filling gaps, re-timing, smoothing, spreading offsets, splicing with a
// cross-fade (also over animation trees), motion-group trees, blending
// edited frames and resampling through an animation-tree node.
#include <cmath>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "model/VaAnimTreeNode.h"
#include "motion/VaBodyMotionCopy.h"
#include "motion/VaEditedFrames.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaMotionGroupRef.h"
#include "motion/VaRetime.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtInterpolate.h"

namespace {

// The product goes into a fresh matrix, so a caller may assign the result to one of its own
// operands. The left factor is applied to a point first and the right one after it, and the pre-
// and post-transform functions below depend on this order.
VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  return out;
}

// Without a curve, or with an empty one, t comes back as it is, which gives linear progress. The
// curve's result is not clamped here, so a curve that leaves 0 to 1 makes its callers extrapolate.
float eased(const VtInterpCurve* easing, float t) {
  return easing && !easing->isEmpty() ? easing->value(t) : t;
}

const VaSetFrameOptions kFrameOptions{false, true, 0.1f};
constexpr float kTranslationTolerance = 0.1f;

// The mapping with a lock set, as interpolation needs it: the animation's
// own when it is a loaded mapping, else a copy made once per operation.
class LoadedMapping {
 public:
  // When the mapping passed in is not a loaded one, loaded_ points at this object's own copy_. A
  // member-wise copy of the object would point into the original, so it is used as a local that
  // stays where it was built. A null mapping leaves copy_ as default-built, and get() still has
  // something to return.
  explicit LoadedMapping(const VaGraphicMapping* mapping) {
    loaded_ = dynamic_cast<const VaLoadedMapping*>(mapping);
    if (!loaded_ && mapping) copy_ = VaLoadedMapping(*mapping);
    if (!loaded_) loaded_ = &copy_;
  }
  const VaLoadedMapping& get() const { return *loaded_; }

 private:
  const VaLoadedMapping* loaded_ = nullptr;
  VaLoadedMapping copy_;
};

// The wrapper is given addresses inside the mapping, so the mapping has to outlive it. The body
// map may be null for a body that is not mapped; callers either test for that first or leave it to
// the function they call.
VaWritableBodyMapWrapper wrapperOf(const VaLoadedMapping& mapping, int bodyId) {
  return VaWritableBodyMapWrapper(mapping.bodyMap(bodyId), &mapping.lockedVariables);
}

// No callback counts as consent. A false answer means stop, and callers pass it up as their own
// false result.
bool ask(VagAnim::VagAnimCallback callback, VagAnim* anim, VaMotion* output, void* data, int frame) {
  return !callback || callback(anim, output, data, frame);
}

// Every id of [first, last] is a frame of the motion; otherwise an error.
bool framesPresent(const VaMotion& motion, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (!motion.frame(id)) {
      VtReportError("Frame %d is missing from the motion; nothing was changed.", id);
      return false;
    }
  return true;
}

// A copy with n values (new ones 0).
VaFrame padded(const VaFrame& f, int n) {
  VaFrame copy(f);
  // The count is raised and never cut, so a frame with more than n values keeps them all.
  if (copy.numSysVars() < n) copy.setNumSysVars(n);
  return copy;
}

}  // namespace

// ---- transforming a body's motion ----

bool VagAnim::setBodyFrameFromTransform(const VagBody& body, const VtCoordSystem& m, int frame,
                                        bool useReference) {
  VaFrame* target = motionFrame(frame);
  const int id = body.id();
  if (!target || id < 0 || id >= writableBodyMaps.count() || !writableBodyMaps[id]) return false;
  const VaFrame* reference = target;
  if (useReference) {
    // The frame before this one becomes the reference if there is one; at the start of the motion
    // the target is its own reference. The transform loops go upwards through the frames, so
    // within a range the reference has already been given its new values.
    const int previous = previousOwnFrame(frame);
    if (previous != -1 && motionFrame(previous)) reference = motionFrame(previous);
  }
  return VaSetFrameFromCoordSystem(m, *target, *writableBodyMaps[id].get(), reference, kFrameOptions,
                                   kTranslationTolerance);
}

// The body's local transform is read from the frame, multiplied and written back to the same
// frame. With m on the left it acts before the body's own motion, in the space of the body itself.
// Numbers without a frame are passed over, and -1 from nextOwnFrame ends the walk.
void VagAnim::preTransformBodyMotion(const VagBody& body, const VtCoordSystem& m, int first, int last) {
  if (!graphicMapping) return;
  for (int f = first; f != -1 && f <= last; f = nextOwnFrame(f)) {
    const VaFrame* frame = motionFrame(f);
    if (!frame) continue;
    VtCoordSystem local;
    bodyLocalTransform(local, *frame, *graphicMapping, body);
    setBodyFrameFromTransform(body, product(m, local), f, true);
  }
}

// Here m stands on the right, so it acts after the body's local motion but before the rest
// placement that bodyTransformAt multiplies on afterwards. To give m in model space, go through
// transformBodyMotionInModel.
void VagAnim::postTransformBodyMotion(const VagBody& body, const VtCoordSystem& m, int first, int last,
                                      bool useReference) {
  if (!graphicMapping) return;
  for (int f = first; f != -1 && f <= last; f = nextOwnFrame(f)) {
    const VaFrame* frame = motionFrame(f);
    if (!frame) continue;
    VtCoordSystem local;
    bodyLocalTransform(local, *frame, *graphicMapping, body);
    setBodyFrameFromTransform(body, product(local, m), f, useReference);
  }
}

void VagAnim::transformBodyMotionInModel(const VagBody& body, const VtCoordSystem& m, int first, int last,
                                         bool useReference) {
  VtCoordSystem q;
  restBodyTransform(q, body);
  const float s = body.scale();
  // bodyTransformAt begins with the body's own scale, while the local transform is multiplied in
  // after that scale. Dividing it out leaves the part of the rest chain that follows the local
  // transform. A scale of 0 is left in, as it cannot be divided out.
  if (s != 0) q.preScale(1 / s, 1 / s, 1 / s);
  VtCoordSystem inverse;
  inverse.setAffineInverse(q);
  // Read from left to right: q takes the result of the local motion to model space, m acts there,
  // and the inverse comes back. When the rest chain q is multiplied on later, the inverse cancels
  // it and local · q · m remains, provided the rest chain can be inverted.
  postTransformBodyMotion(body, product(product(q, m), inverse), first, last, useReference);
}

// ---- filling and re-timing ----

bool VagAnim::fillMotionGaps(int first, int last, VaMotion& output, const VtInterpCurve* easing,
                             VagAnimCallback callback, void* data) {
  if (!playedMotion) return true;
  const LoadedMapping mapping(graphicMapping);
  int f = firstOwnFrame();
  for (; f != -1 && f < first; f = nextOwnFrame(f)) output.appendFrame(*motionFrame(f));
  if (f == -1) return true;
  int c = -1, d = -1;
  // Filling starts at the first frame present at or after first. Numbers between first and that
  // frame stay empty, since c, the left neighbour, is set once a present frame has been met inside
  // the range.
  int b = f;
  for (; b < last; ++b) {
    if (hasMotionFrame(b)) {
      output.appendFrame(*motionFrame(b));
      c = b;
      // c and d are the present frames on either side of the hole that may follow. They are
      // renewed at each present frame, so one pair serves all the missing numbers between them.
      d = nextOwnFrame(b);
      continue;
    }
    // Beyond the last frame with data there is no right neighbour: nothing
    // is made up there.
    if (c == -1 || d == -1) break;
    if (!ask(callback, this, &output, data, b)) return false;
    // The new frame begins as a copy of the left neighbour and gets its own number before the
    // values are interpolated. With frames 10 and 14 present, frame 12 gets (12 - 10) / (14 - 10)
    // = 0.5 before easing.
    VaFrame made(*motionFrame(c));
    made.id = b;
    made.interpolate(*motionFrame(c), *motionFrame(d), mapping.get(), 0,
                     eased(easing, float(b - c) / float(d - c)));
    output.appendFrame(made);
  }
  // The loop above stops short of last, so copying resumes at last itself if it is present and
  // otherwise at the next frame after it. This also holds when the loop broke off early.
  for (int g = hasMotionFrame(last) ? last : nextOwnFrame(last); g != -1; g = nextOwnFrame(g))
    output.appendFrame(*motionFrame(g));
  return true;
}

// Rewrites the frames strictly between first and last in output, reading from the played motion.
// The output must already hold those frames, for values are set in place and none are appended.
// With a body just that body's variables are written, without one the whole frame is.
bool VagAnim::retimeBodyMotion(VaMotion& output, const VagBody* body, bool recursive, int first, int last,
                               const VtInterpCurve* easing, VagAnimCallback callback, void* data) {
  if (!playedMotion || last <= first) return true;
  // Every frame read must be there before anything is written.
  if (!framesPresent(*playedMotion, first, last) || !framesPresent(output, first + 1, last - 1)) return false;
  const LoadedMapping mapping(graphicMapping);
  return retimeBodyTree(output, body, recursive, first, last, easing, callback, data, mapping.get());
}

bool VagAnim::retimeBodyTree(VaMotion& output, const VagBody* body, bool recursive, int first, int last,
                             const VtInterpCurve* easing, VagAnimCallback callback, void* data,
                             const VaLoadedMapping& mapping) {
  const int span = last - first;
  // A body without a map has nothing to re-time, but the walk still goes on to its children. As
  // the frame loop runs once per mapped body, the callback sees the same frame numbers again for
  // each of them.
  const bool own = !body || mapping.bodyMap(body->id());
  if (own) {
    for (int i = 1; i <= span - 1; ++i) {
      const int e = first + i;
      if (!ask(callback, this, &output, data, e)) return false;
      // The eased share of the span gives a fractional place in the source. With first 10, last 20
      // and an eased value of 0.25 the position is 12.5, so h is 12, x is 0.5, and the result lies
      // halfway between frames 12 and 13.
      const float position = float(first) + float(span) * eased(easing, float(i) / float(span));
      const int h = int(std::floor(position));
      const float x = position - float(h);
      VaFrame* out = output.frame(e);
      const VaFrame* a = playedMotion->frame(h);
      const VaFrame* b2 = playedMotion->frame(h + 1);
      if (!out || !a) continue;
      if (body) {
        if (b2) VaInterpolateBody(*out, *a, *b2, wrapperOf(mapping, body->id()), x);
      } else if (x > 0 && b2) {
        out->interpolate(*a, *b2, mapping, 0, x);
      } else {
        // A position that falls exactly on a source frame, or has no frame after it, takes the
        // values of that frame without interpolation.
        out->setValues(a->values);
      }
    }
  }
  if (!body || !recursive) return true;
  for (const VagBody* child : body->children)
    if (child && !retimeBodyTree(output, child, true, first, last, easing, callback, data, mapping))
      return false;
  return true;
}

// Redraws one body between the two end frames. Frames that exist strictly between them are
// overwritten and none are added, so holes remain holes. Nothing happens if an end frame or the
// body map is missing.
void VagAnim::reinterpolateRange(VaMotion& motion, int first, int last, const VaWritableBodyMapWrapper& map,
                                 const VtInterpCurve* easing) {
  const VaFrame* a = motion.frame(first);
  const VaFrame* b = motion.frame(last);
  if (!a || !b || !map.bodyMap || last <= first) return;
  // The ends are copied first, so that the interpolation reads from fixed values and not from the
  // motion it is writing to. For first 10 and last 20, frame 15 gets weight 0.5 before easing.
  const VaFrame from(*a), to(*b);
  for (int c = motion.nextFrameId(first, 1); c != -1 && c < last; c = motion.nextFrameId(c, 1))
    VaInterpolateBody(*motion.frame(c), from, to, map, eased(easing, float(c - first) / float(last - first)));
}

void VagAnim::reinterpolateBodyTree(const VagBody& body, VaMotion& motion, const VaLoadedMapping& mapping,
                                    int first, int last, bool recursive, const VtInterpCurve* easing) {
  // An explicit stack replaces recursion. Children are pushed from last to first, so they come off
  // in their listed order, each followed by its own subtree. Without recursive the loop ends after
  // the starting body.
  std::vector<const VagBody*> stack{&body};
  while (!stack.empty()) {
    const VagBody* b = stack.back();
    stack.pop_back();
    if (mapping.bodyMap(b->id()))
      reinterpolateRange(motion, first, last, wrapperOf(mapping, b->id()), easing);
    if (!recursive) break;
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (b->children[i]) stack.push_back(b->children[i]);
  }
}

// ---- smoothing ----

void VagAnim::extrapolateTransform(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b) {
  VtMatrix3 ra, rb;
  a.getRotation(ra);
  b.getRotation(rb);
  VtMatrix3 rat = ra;
  rat.transpose();
  VtMatrix3 r;
  VtMatrix3Multiply(r, rb, rat);
  // r is both an operand and the result, so this relies on the multiplication accepting that.
  VtMatrix3Multiply(r, r, rb);
  const VtPoint ta = a.getTranslation(), tb = b.getTranslation();
  out = VtCoordSystem();
  out.setRotation(r);
  out.setTranslation(tb * 2 - ta);
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
  out.m[3][3] = 1;
}

bool VagAnim::smoothBodyMotion(VaMotion& output, const VaMotion& input, int first, int last,
                               const VaWritableBodyMapWrapper& map) {
  // The window needs five frames, two on each side of the one being smoothed. A shorter range,
  // such as 10 to 13, counts as done with nothing changed. In a long enough range the first two
  // and last two frames keep their values.
  if (!map.bodyMap || first + 3 >= last) return true;
  if (!framesPresent(input, first, last) || !framesPresent(output, first + 2, last - 2)) return false;
  auto local = [&](int id) {
    VtCoordSystem l;
    localTransform(l, *input.frame(id), *map.bodyMap);
    return l;
  };
  // The window holds the transforms of frames b - 2 to b + 2, with b in w[2]. They come from input
  // while results go to output, so as long as those are two motions, a smoothed frame does not
  // influence the next one.
  VtCoordSystem w[5];
  for (int k = 0; k < 5; ++k) w[k] = local(first + k);
  for (int b = first + 2; b + 1 < last; ++b) {
    VtCoordSystem e1, e2, a, bb, k, d;
    // Each outer pair is continued towards the middle, the left one forwards and the right one
    // backwards, which gives two guesses for frame b made from its neighbours alone.
    extrapolateTransform(e1, w[0], w[1]);
    extrapolateTransform(e2, w[4], w[3]);
    VtInterpolateCoordSystem(a, e1, e2, 0.5f);
    VtInterpolateCoordSystem(bb, w[1], w[3], 0.5f);
    // One third of the extrapolated guess goes with two thirds of the neighbours' midpoint, and
    // then half of the frame itself. For linearly interpolated positions 0, 0, 6, 0, 0 the middle
    // becomes 3, while an even run 0, 1, 2, 3, 4 keeps its 2.
    VtInterpolateCoordSystem(k, bb, a, 0.33333334f);
    VtInterpolateCoordSystem(d, k, w[2], 0.5f);
    VaSetFrameFromCoordSystem(d, *output.frame(b), map, input.frame(b), kFrameOptions, kTranslationTolerance);
    if (b + 2 >= last) break;  // the window would read past the range
    // The window moves on by one, so a single new transform is computed per step. The next centre
    // is b + 1, whose right edge is b + 3; the break above ensures that this is no later than
    // last.
    for (int j = 0; j < 4; ++j) w[j] = w[j + 1];
    w[4] = local(b + 3);
  }
  return true;
}

bool VagAnim::smoothBodyTree(VaMotion& output, const VagBody& body, bool recursive, int first, int last,
                             int pass, VagAnimCallback callback, void* data) {
  const LoadedMapping mapping(graphicMapping);
  std::vector<const VagBody*> stack{&body};
  while (!stack.empty()) {
    const VagBody* b = stack.back();
    stack.pop_back();
    if (mapping.get().bodyMap(b->id())) {
      if (!smoothBodyMotion(output, *playedMotion, first, last, wrapperOf(mapping.get(), b->id())))
        return false;
      // The callback is asked once per smoothed body, and the number it receives is the pass, not
      // a frame.
      if (!ask(callback, this, &output, data, pass)) return false;
    }
    if (!recursive) break;
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (b->children[i]) stack.push_back(b->children[i]);
  }
  return true;
}

bool VagAnim::smoothMotion(VaMotion& output, const VagBody& body, bool recursive, int first, int last,
                           int passes, VagAnimCallback callback, void* data) {
  if (!playedMotion) return false;
  // Output starts as a full copy, so frames and bodies that the smoothing does not touch are
  // carried over, and zero passes give the motion unchanged.
  output = *playedMotion;
  if (passes <= 0) return true;
  if (!smoothBodyTree(output, body, recursive, first, last, 1, callback, data)) return false;
  VaMotion* own = playedMotion;
  bool ok = true;
  for (int pass = 2; pass <= passes && ok; ++pass) {
    // smoothBodyTree reads from playedMotion, so each later pass points it at a copy of the
    // previous result. The copy is needed because output is being written meanwhile. A callback
    // that looks at playedMotion during these passes sees this temporary copy and must not keep
    // the pointer.
    VaMotion previous(output);
    playedMotion = &previous;
    ok = smoothBodyTree(output, body, recursive, first, last, pass, callback, data);
    playedMotion = own;  // restored after every pass, also on an abort
  }
  return ok;
}

bool VagAnim::smoothMotion(VaMotion& output, int first, int last, int passes, VagAnimCallback callback,
                           void* data) {
  VagBody* zero = model ? model->body(0) : nullptr;
  if (!zero) {
    if (playedMotion) output = *playedMotion;
    // Without a body 0 there is nothing to smooth from. The motion is still copied to output, but
    // the call succeeds only if no passes were asked for.
    return passes <= 0 && playedMotion;
  }
  return smoothMotion(output, *zero, true, first, last, passes, callback, data);
}

// ---- spreading an offset ----

void VagAnim::distributeBodyOffset(const VaMotion& other, int first, int last,
                                   const VaWritableBodyMapWrapper& map, int mode,
                                   const VtInterpCurve* easing) {
  if (!map.bodyMap || !playedMotion) return;
  const VaFrame* aFirst = motionFrame(first);
  const VaFrame* aLast = motionFrame(last);
  const VaFrame* oFirst = other.frame(first);
  const VaFrame* oLast = other.frame(last);
  if (!aFirst || !aLast || !oFirst || !oLast) return;
  if (first >= lastOwnFrame()) return;
  const int next = nextOwnFrame(first);
  // With no frame of its own strictly between first and last there is nothing to spread over.
  if (next == -1 || next >= last) return;
  VtMatrix3 r0, r1;
  VtPoint t0, t1;
  VaRelativeRotationTranslation(r0, t0, *map.bodyMap, *aFirst, *oFirst, mode);
  VaRelativeRotationTranslation(r1, t1, *map.bodyMap, *aLast, *oLast, mode);
  const VtMatrix3 identity;
  auto isIdentity = [&](const VtMatrix3& r) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (r[i][j] != identity[i][j]) return false;
    return true;
  };
  const VtPoint zero(0, 0, 0);
  auto isZero = [&](const VtPoint& t) { return t.x == zero.x && t.y == zero.y && t.z == zero.z; };
  // The comparison is exact. Even a tiny difference at one end counts as an offset and causes the
  // frames between to be rewritten.
  if (isIdentity(r0) && isIdentity(r1) && isZero(t0) && isZero(t1)) return;
  for (int l = next; l != -1 && l < last; l = nextOwnFrame(l)) {
    VaFrame* target = motionFrame(l);
    const VaFrame* base = other.frame(l);
    if (!target || !base) continue;
    const float t = eased(easing, float(l - first) / float(last - first));
    VtMatrix3 r;
    VtInterpolateRotation(r, r0, r1, t);
    // The translation fades linearly in t while the rotation is interpolated as a rotation. With
    // offsets 2 and 4 at the ends, a frame with t = 0.5 gets 3. The base comes from other, so this
    // animation's own frame is just the place where the result is stored.
    const VtPoint offset = t0 * (1 - t) + t1 * t;
    VaSetFrameFromRelative(*target, map, r, offset, *base, mode);
  }
}

void VagAnim::distributeOffsets(const VaMotion& other, int first, int last, int mode,
                                const VtInterpCurve* easing) {
  if (!graphicMapping) return;
  for (const VaUnlockedBodyMap* m : graphicMapping->bodyMaps) {
    // Each mapped body is handled on its own. It is skipped if the model has no such body or if
    // there is no writable map through which its values could be stored.
    if (!m || !(model && model->body(m->bodyId))) continue;
    if (m->bodyId >= writableBodyMaps.count() || !writableBodyMaps[m->bodyId]) continue;
    distributeBodyOffset(other, first, last, *writableBodyMaps[m->bodyId].get(), mode, easing);
  }
}

// ---- splicing ----

bool VagAnim::spliceMotions(const VaMotion& target, int first, int last, const VaMotion& source,
                            int sourceStart, const VaGraphicMapping* mappingIn, VaMotion& output,
                            VagAnimCallback callback, VagAnim* anim, void* data,
                            const VtInterpCurve* easing) {
  const LoadedMapping mapping(mappingIn);
  // Both motions are brought to the larger number of variables, so that two frames being mixed
  // hold values for the same ones.
  const int n = std::max(target.numSysVars(), source.numSysVars());
  for (const VaFrame* f : target.frames)
    if (f && f->id <= first) output.appendFrame(padded(*f, n));
  // sourceStart pairs with first, and since first itself comes from the target, the source is used
  // from the frame after sourceStart. If there is none, the result ends at first.
  int g = source.nextFrameId(sourceStart, 1);
  if (g == -1) return true;
  int e = target.nextFrameId(first, 1);
  int nextId;
  if (e != -1) {
    for (; e != -1 && e < last; e = target.nextFrameId(e, 1)) {
      if (!ask(callback, anim, &output, data, e)) return false;
      const VaFrame a = padded(*target.frame(e), n);
      const VaFrame b = padded(*source.frame(g), n);
      VaFrame made(a);
      // With first 10, last 14 and no easing, target frames 11, 12 and 13 take 0.25, 0.5 and 0.75
      // of the source.
      const float t = last > first ? eased(easing, float(e - first) / float(last - first)) : 0.0f;
      made.interpolate(a, b, mapping.get(), 0, t);
      // The own-attributes form: the target frame's attributes and timecode.
      made.attributes = a.attributes;
      made.masterTimecode = a.masterTimecode;
      made.subframe = a.subframe;
      output.appendFrame(made);
      // The source moves on by one present frame for each target frame, whatever the numbers of
      // either. If it runs out during the fade, the result ends there and the call still succeeds.
      g = source.nextFrameId(g, 1);
      if (g == -1) return true;
    }
    nextId = e != -1 ? e : last;
  } else {
    // Nothing of the target after first: the source goes on from first + 1.
    nextId = first + 1;
  }
  for (int previousSource = g; g != -1; previousSource = g, g = source.nextFrameId(g, 1)) {
    // The first copied frame takes nextId as it stands. Later ones move on by the distance between
    // source numbers, so holes in the source are kept: source frames 4, 5 and 8 starting at 14
    // become 14, 15 and 18.
    if (g != previousSource) nextId += g - previousSource;
    VaFrame copy = padded(*source.frame(g), n);
    copy.id = nextId;
    output.appendFrame(copy);
  }
  return true;
}

namespace {

bool hasMaster(const VaMotion* m) { return m && m->hasTimecodeStream("master"); }

bool spliceable(const VagAnim* a) {
  const VaMotion* m = a->playedMotion;
  return m && m->frameCount() >= 1 && m->frameCount() >= a->firstFrameNumber;
}

}  // namespace

// Splices node by node, matching children by their position in the three trees. A refusal by the
// callback ends the walk, but the outputs of nodes finished before it keep their new motion.
bool VagAnim::spliceMotionTree(VagAnim* output, int first, int length, VagAnim* source, int sourceStart,
                               VagAnimCallback callback, void* data, const VtInterpCurve* easing,
                               VtList<VagSpliceRecord>* log) {
  if (!output || !source) return true;
  if (spliceable(this) && spliceable(source)) {
    // The range is inclusive, hence the - 1: first 10 with length 5 ends at 14. Both motions must
    // reach the end of their stretch, otherwise this node is left as it is and the children are
    // still visited.
    const int c = first + length - 1;
    if (playedMotion->lastFrameId() >= c && source->playedMotion->lastFrameId() >= length + sourceStart - 1) {
      VaMotion spliced;
      if (!spliceMotions(*playedMotion, first, c, *source->playedMotion, sourceStart, graphicMapping, spliced,
                         callback, this, data, easing))
        return false;
      // An existing motion object is overwritten in place, so pointers to it remain valid; a new
      // one is made only where output has none.
      if (output->playedMotion)
        *output->playedMotion = spliced;
      else
        output->setMotion(new VaMotion(spliced));
      if (log)
        log->append(VagSpliceRecord{this, first, c, hasMaster(playedMotion), source, sourceStart,
                                    c + sourceStart - first, hasMaster(source->playedMotion), output});
      output->motionChanged();
    }
  }
  for (size_t i = 0; i < children.size(); ++i) {
    if (i >= source->children.size() || i >= output->children.size()) break;
    VagAnim* child = children[i];
    VagAnim* sourceChild = source->children[i];
    if (!child || !sourceChild) continue;
    // A child counts its frames from its own offset, so a parent's number becomes the child's by
    // subtraction. Frame 50 is frame 30 in a child with offset 20. Target and source children each
    // use their own offset.
    if (!child->spliceMotionTree(output->children[i], first - child->frameOffset, length, sourceChild,
                                 sourceStart - sourceChild->frameOffset, callback, data, easing, log))
      return false;
  }
  return true;
}

bool VagAnim::spliceOwnMotionTree(int first, int last, int sourceStart, VagAnimCallback callback, void* data,
                                  const VtInterpCurve* easing, VtList<VagSpliceRecord>* log) {
  VaMotion* m = playedMotion;
  if (m && m->frameCount() > 0 && m->lastFrameId() >= last &&
      m->lastFrameId() >= last + sourceStart - first) {
    // The same motion is both target and source, so the result is built apart and assigned at the
    // end. Writing straight into it would change frames that are still to be read.
    VaMotion spliced;
    if (!spliceMotions(*m, first, last, *m, sourceStart, graphicMapping, spliced, callback, this, data,
                       easing))
      return false;
    // Noted before the assignment, because the spliced motion replaces the one whose stream is
    // being asked about.
    const bool master = hasMaster(m);
    *m = spliced;
    if (log)
      log->append(VagSpliceRecord{this, first, last, master, this, sourceStart, last + sourceStart - first,
                                  master, this});
    motionChanged();
  }
  for (VagAnim* child : children)
    if (child && !child->spliceOwnMotionTree(first - child->frameOffset, last - child->frameOffset,
                                             sourceStart - child->frameOffset, callback, data, easing, log))
      return false;
  return true;
}

// ---- motion-group trees ----

namespace {

void sizeChildren(VaMotionGroupRef& node, size_t n) {
  VtDArray<VaMotionGroupRef>& c = node.children();
  while (c.count() < int(n)) c.resize(c.count() + 10);
  c.resize(int(n));
}

}  // namespace

void VagAnim::motionsToGroup(VaMotionGroupRef& node) const {
  sizeChildren(node, children.size());
  // A missing child leaves its slot in place, so a node's index and a child's index keep meaning
  // the same thing when the group is read back.
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i]) children[i]->motionsToGroup(node.children()[int(i)]);
  if (playedMotion)
    node.setMotion(*playedMotion);
  else
    node.clearMotion();
}

void VagAnim::setMotionsFromGroup(const VaMotionGroupRef& node) {
  for (size_t i = 0; i < children.size() && int(i) < node.children().count(); ++i)
    if (children[i]) children[i]->setMotionsFromGroup(node.children()[int(i)]);
  // A motion is replaced where both sides have one. An animation without a motion does not receive
  // one from the group, and a node without a motion does not clear the animation's.
  if (playedMotion && node.motion()) {
    *playedMotion = *node.motion();
    motionChanged();
  }
}

void VagAnim::frameToGroup(VaMotionGroupRef& node, int frame) const {
  sizeChildren(node, children.size());
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i]) children[i]->frameToGroup(node.children()[int(i)], frame - children[i]->frameOffset);
  if (!playedMotion) {
    node.clearMotion();
    return;
  }
  // If the animation has a motion but not this frame, the node gets an empty motion. That differs
  // from the cleared node of an animation without a motion, and groupMatchesFrame reads a missing
  // stored frame as "the frame was absent".
  VaMotion holder;
  if (const VaFrame* f = motionFrame(frame)) holder.appendFrame(*f);
  node.setMotion(holder);
}

bool VagAnim::groupMatchesFrame(const VaMotionGroupRef& node, int groupFrameId, int frame) const {
  for (size_t i = 0; i < children.size(); ++i) {
    if (!children[i]) continue;
    if (int(i) >= node.children().count()) return false;
    // Frames and group ids alike are in each child's own numbers.
    const int offset = children[i]->frameOffset;
    if (!children[i]->groupMatchesFrame(node.children()[int(i)], groupFrameId - offset, frame - offset))
      return false;
  }
  if (!playedMotion) return true;
  const VaFrame* stored = node.motion() ? node.motion()->frame(groupFrameId) : nullptr;
  const VaFrame* own = motionFrame(frame);
  // Absent on both sides counts as equal; absent on one side is a difference.
  if (!stored) return !own;
  return own && *own == *stored;
}

void VagAnim::groupToFrame(const VaMotionGroupRef& node, int groupFrameId, int frame) {
  for (size_t i = 0; i < children.size() && int(i) < node.children().count(); ++i)
    if (children[i]) {
      const int offset = children[i]->frameOffset;
      children[i]->groupToFrame(node.children()[int(i)], groupFrameId - offset, frame - offset);
    }
  if (!playedMotion || !hasMotionFrame(frame) || !node.motion()) return;
  const VaFrame* stored = node.motion()->frame(groupFrameId);
  VaFrame* target = playedMotion->frame(groupFrameId);
  if (stored && target) *target = *stored;
}

// ---- edited frames ----

void VagAnim::fitBodyTreeFrames(const VagBody& body, VaMotion& motion, const VaLoadedMapping& mapping,
                                const VtDArray<int>& frameIds, bool recursive) {
  std::vector<const VagBody*> stack{&body};
  while (!stack.empty()) {
    const VagBody* b = stack.back();
    stack.pop_back();
    if (mapping.bodyMap(b->id())) VaFitBodyMapFrames(motion, frameIds, wrapperOf(mapping, b->id()));
    if (!recursive) break;
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (b->children[i]) stack.push_back(b->children[i]);
  }
}

bool VagAnim::blendEditedFrames(const VaMotion& other, const VtDArray<int>& frameIds,
                                const VtArray<VagBody*>& editedBodies, int mode) {
  if (!playedMotion || frameIds.isEmpty()) return false;
  // Equal neighbours are rejected as well as descending ones. The code after this takes the first
  // and last entries as the limits of the range.
  for (int i = 1; i < frameIds.count(); ++i)
    if (frameIds[i] <= frameIds[i - 1]) {
      VtReportError("The edited frames must be listed in ascending order.");
      return false;
    }
  const LoadedMapping mapping(graphicMapping);
  const int first = frameIds[0], last = frameIds.last();
  VaMotion offsets;
  // Offsets get a frame for every number from first to last, not just the edited ones, so looking
  // up an edited id there cannot fail. They have as many variables as the played motion, so the
  // same body maps fit both.
  for (int id = first; id <= last; ++id) offsets.appendFrame(VaFrame(id, playedMotion->numSysVars()));
  for (const VagBody* body : editedBodies) {
    if (!body || !mapping.get().bodyMap(body->id())) continue;
    const VaWritableBodyMapWrapper map = wrapperOf(mapping.get(), body->id());
    for (int id : frameIds) {
      const VaFrame* own = playedMotion->frame(id);
      const VaFrame* base = other.frame(id);
      if (own && base) VaBlendEditedFrame(*offsets.frame(id), map, *own, *base, mode);
    }
    // The fitting works on the offsets alone. Writing to the played motion waits for the second
    // loop, so a failure here returns with the motion as it was.
    if (!VaFitBodyMapFrames(offsets, frameIds, map)) return false;
  }
  for (const VagBody* body : editedBodies)
    if (body && mapping.get().bodyMap(body->id()))
      VaWriteEditedFrames(*body, mapping.get(), *playedMotion, offsets, first, last, other, mode);
  return true;
}

// ---- resampling through a tree node ----

namespace {

// Carries the animation's callback through the tree node's untyped context pointer. It lives on
// the stack of the resampling call, so the node may use it only until that call returns.
struct AdapterData {
  VagAnim* anim;
  VagAnim::VagAnimCallback callback;
  void* data;
};

}  // namespace

bool VagAnim::callbackAdapter(void*, VaMotion& built, void* context, int frameId, float) {
  auto* a = static_cast<AdapterData*>(context);
  return !a || !a->callback || a->callback(a->anim, &built, a->data, frameId);
}

template <class Run>
bool VagAnim::throughTreeNode(Run run) {
  // Declared before the node and so destroyed after it, which keeps the mapping alive for as long
  // as the node holds a pointer to it.
  const LoadedMapping mapping(graphicMapping);
  VaAnimTreeNode node;
  node.setMapping(const_cast<VaLoadedMapping*>(&mapping.get()));
  node.motion = playedMotion;
  const bool ok = run(node);
  // The documents are the animation's: the node lets go of them.
  node.setMapping(nullptr);
  node.motion = nullptr;
  return ok;
}

bool VagAnim::resampleRange(int a, int b, int count, VaMotion& output, const VtInterpCurve* curve,
                            VagAnimCallback callback, void* data) {
  // The three resampling functions share this shape: pack the callback, lend the motion and
  // mapping to a temporary node, and let the node build output. They differ in how the new frames
  // are laid out: by a count, by start and end speeds, or by a fractional count.
  AdapterData adapter{this, callback, data};
  return throughTreeNode([&](VaAnimTreeNode& node) {
    return node.retimeSpan(a, b, count, output, curve, callbackAdapter, &adapter);
  });
}

bool VagAnim::resampleRangeBySpeeds(int a, int b, float startSpeed, float endSpeed, VaMotion& output,
                                    VagAnimCallback callback, void* data) {
  AdapterData adapter{this, callback, data};
  return throughTreeNode([&](VaAnimTreeNode& node) {
    return node.retimeSpanBySpeeds(a, b, startSpeed, endSpeed, output, callbackAdapter, &adapter);
  });
}

bool VagAnim::resampleRangeByFactor(int a, int b, float count, VaMotion& output, const VtInterpCurve* curve,
                                    VagAnimCallback callback, void* data) {
  AdapterData adapter{this, callback, data};
  return throughTreeNode([&](VaAnimTreeNode& node) {
    return node.retimeSpanByCount(a, b, output, curve, callbackAdapter, count, &adapter);
  });
}

int VagAnim::framesForSpeeds(int first, int last, float s1, float s2) {
  return VaRetimeFrameCount(first, last, s1, s2);
}

bool VagAnim::validateMotion() const {
  if (playedMotion) playedMotion->checkFrames();
  return true;
}
