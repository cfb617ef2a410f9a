/*
 * Ties markers to their bones and computes how far each one lies from its target in bone
 * coordinates. Construction appends a marker to its bone's list, while enabling puts it on a
 * separate chain that the solver walks. When a bone's chain gains its first marker or loses its
 * last, the change travels up through the parents' neededCount and from there into the variable
 * set. Offsets are computed from the measured and predicted positions, which must be current by
 * then. The two mapping functions at the end are inverses of each other, so a change to one needs
 * the matching change in the other.
 */
#include "solver/VpMarker.h"

#include <cmath>

#include "solver/VpBone.h"
#include "solver/VpVariableSet.h"

namespace {

// Indexed by the marker type, so the order must follow VpMarkerType.
const char* const kTypeWords[] = {"Real",      "Fixed",           "Double",        "Artificial",
                                  "Scaling",   "GlobalDirection", "DirectionPair", "OneGlobalComponent",
                                  "Duplicate", "Generated"};

// p turned about the unit axis a by theta.
VpPosVector turn(const VpPosVector& p, const VpPosVector& a, double theta) {
  // Rodrigues' formula. The part of p along a stays as it is: d·c + d·(1 − c) = d. Turning (1,0,0)
  // about (0,0,1) by a quarter turn gives (0,1,0).
  double c = std::cos(theta), s = std::sin(theta), d = VpDot(a, p);
  return p * c + VpCross(a, p) * s + a * (d * (1.0 - c));
}

// A Fixed marker counts as seen even without rays.
bool seen(const VpMarker* m) { return m->type == VpMarkerFixed || m->rays.count() > 0; }

// The bone's own variables and its ancestors', through a scratch set.
template <class F>
void forBoneVariables(const VpVariableSet& vars, const VpBone* bone, F f) {
  // Selecting in a scratch set leaves the caller's selection untouched. The list holds indexes
  // from 0, while f receives variable numbers from 1.
  VpVariableSet tmp(vars.count);
  tmp.selectForBone(bone);
  for (int e = 0; e < tmp.selectedCount; ++e) f(tmp.selectedList[e] + 1);
}

// neededCount is the number of bones, at or below this one, that have a marker on their enabled
// chain. Only the first marker on a bone therefore changes the counts. The marker must not be on
// the chain already, as pushing the head again would link it to itself.
void enableOnBone(VpMarker* m, VpVariableSet& vars) {
  VpBone* b = m->bone;
  bool wasEmpty = b->firstEnabledMarker == nullptr;
  m->nextEnabled = b->firstEnabledMarker;
  b->firstEnabledMarker = m;
  if (!wasEmpty) return;
  for (VpBone* v = b; v && v->depth != 0; v = v->parent) {
    // The variables are registered on the step from 0 to 1, so the test has to come before the
    // increment.
    if (v->neededCount == 0)
      forBoneVariables(vars, v, [&](unsigned k) {
        vars.addBone(k, v);
        vars.select(k);
      });
    ++v->neededCount;
  }
}

// The marker must be on the chain: with an empty chain the counts would be lowered a second time.
void disableOnBone(VpMarker* m, VpVariableSet& vars) {
  VpBone* b = m->bone;
  if (b->firstEnabledMarker == m) {
    b->firstEnabledMarker = m->nextEnabled;
  } else {
    for (VpMarker* p = b->firstEnabledMarker; p; p = p->nextEnabled)
      if (p->nextEnabled == m) {
        p->nextEnabled = m->nextEnabled;
        break;
      }
  }
  m->nextEnabled = nullptr;
  if (b->firstEnabledMarker) return;
  for (VpBone* v = b; v && v->depth != 0; v = v->parent) {
    if (--v->neededCount != 0) continue;
    forBoneVariables(vars, v, [&](unsigned k) {
      // A variable is deselected when removeBone returns false for it; one that is already
      // deselected is left alone.
      if (vars.selected[k - 1] && !vars.removeBone(k, v)) vars.deselect(k);
    });
  }
}

// Sets flags through the whole tree of dependents without touching chains or counts. The
// dependents must not form a cycle, or the recursion would not end.
void setDependents(VpMarkerNode* list, bool on) {
  for (VpMarkerNode* n = list; n; n = n->next) {
    VpMarker* m = n->marker;
    m->enabled = on;
    if (m->pair) m->pair->enabled = on;
    setDependents(m->dependents, on);
  }
}

}  // namespace

void VpMarker::init(int id_, int type_, const VpPosVector& local_, VpBone* bone_) {
  validity = kValid;
  id = id_;
  type = type_;
  local = originalLocal = local_;
  localOffset.zero();
  offsetSum.zero();
  weightSum = 0.0;
  bone = originalBone = bone_;
  weight = 1.0;
  pair = reference = nullptr;
  dependents = nullptr;
  // Read by queries and the evaluation before a frame sets them.
  measured.zero();
  predicted.zero();
  direction.zero();
  twistTerm.zero();
  stretchTerm.zero();
  enabled = true;
  nextOnBone = nextEnabled = nullptr;
  // A marker without a bone is on no list, and it cannot be enabled or disabled, since both
  // dereference the bone.
  if (!bone) return;
  try {
    // The last node is read before the append because its marker is the one whose nextOnBone must
    // lead here.
    VtDLListNode* last = bone->markers.lastNode();
    if (last)
      static_cast<VpMarker*>(last->data)->nextOnBone = this;
    else
      bone->firstMarker = this;
    bone->markers.append(this);
  } catch (...) {
    validity = 0;
    throw;
  }
}

VpMarker::VpMarker(int id_, int type_, const VpPosVector& local_, VpBone* bone_) {
  init(id_, type_, local_, bone_);
}

VpMarker::VpMarker(int id_, int type_, const VpPosVector& local_, VpBone* bone_, VpMarker* pair_) {
  init(id_, type_, local_, bone_);
  pair = pair_;
  if (pair_) pair_->pair = this;
}

VpMarker::~VpMarker() {
  // A partner that has since been paired with another marker keeps that link.
  if (pair && pair->pair == this) pair->pair = nullptr;
  // The nodes belong to this marker, the markers they point to do not.
  while (dependents) {
    VpMarkerNode* n = dependents;
    dependents = n->next;
    delete n;
  }
  rays.clear();
  rayWeights.clear();
  rayPoints.clear();
  validity = 0;
}

void VpMarker::addDependent(VpMarker* m) { dependents = new VpMarkerNode{m, dependents}; }

void VpMarker::dump(std::ostream& out) const {
  out << "Marker Id = " << id << "\n";
  out << "Marker Type = ";
  if (type >= 0 && type <= 9) out << kTypeWords[type];
  // The stream's precision is put back at the end, so the caller's later output keeps its format.
  std::streamsize saved = out.precision(14);
  out << "\n";
  out << "Local Coordinates = ";
  local.print(out);
  out << "\n";
  out << "Attached to " << (bone ? bone->name : "") << "\n";
  out << "Weight = " << weight << "\n";
  if (pair)
    out << "Pair marker Id = " << pair->id << "   attached to body " << (pair->bone ? pair->bone->name : "")
        << "\n";
  out.precision(saved);
}

// The constructor sets enabled although the marker is on no chain yet, so the flag does not tell
// whether this call is still needed. Dependents receive the flag alone.
void VpMarker::enable(VpVariableSet& vars) {
  enableOnBone(this, vars);
  if (pair) enableOnBone(pair, vars);
  enabled = true;
  if (pair) pair->enabled = true;
  if (dependents) enableDependents();
}

void VpMarker::disable(VpVariableSet& vars) {
  disableOnBone(this, vars);
  if (pair) disableOnBone(pair, vars);
  enabled = false;
  if (pair) pair->enabled = false;
  if (dependents) disableDependents();
}

void VpMarker::enableDependents() { setDependents(dependents, true); }
void VpMarker::disableDependents() { setDependents(dependents, false); }

VpPosVector VpMarker::worldToBoneLocal(const VpFrame& frame, const VpVector& x,
                                       const VpPosVector& point) const {
  return VpBoneWorldToLocal(frame, bone, x, point);
}

// Types that lack the pair or observation they need return early and leave localOffset at its
// previous value.
void VpMarker::updateLocalOffset(const VpFrame& frame, const VpVector& x) {
  auto midpoint = [&] { return (predicted + pair->predicted) * 0.5; };
  VpPosVector t;
  bool rotationOnly = false;
  switch (type) {
    case VpMarkerReal:
      if (rays.count() > 0)
        t = measured;
      else if (pair)
        t = midpoint();
      else
        return;
      break;
    case VpMarkerFixed:
      t = measured;
      break;
    case VpMarkerDouble:
      if (!pair) return;
      t = seen(pair) ? pair->measured : midpoint();
      break;
    case VpMarkerArtificial:
      if (!pair) return;
      t = midpoint();
      break;
    case VpMarkerGlobalDirection:
      t = measured;
      rotationOnly = true;
      break;
    case VpMarkerDirectionPair:
      if (!pair) return;
      t = predicted + pair->predicted;
      t.normalize();
      rotationOnly = true;
      break;
    case VpMarkerOneGlobalComponent: {
      VpPosVector p;
      if (!reference)
        p = measured;
      else if (seen(reference))
        p = reference->measured;
      else
        return;
      // Moves the predicted point along direction until it is level with p and keeps its other
      // components. With direction (0,0,1), predicted (1,2,3) and p (5,6,7) the target is (1,2,7).
      // This relies on direction having unit length.
      t = predicted - direction * VpDot(predicted - p, direction);
      break;
    }
    case VpMarkerDuplicate:
      if (!pair) return;
      t = seen(pair) ? pair->measured : pair->predicted;
      break;
    case VpMarkerGenerated:
      if (!pair) return;
      t = pair->predicted;
      break;
    default:  // Scaling and unknown types
      return;
  }
  // A direction has no position, so translation, stretch and twist do not apply to it.
  VpPosVector mapped = rotationOnly ? frame.rotation.times(t) : VpBoneWorldToLocal(frame, bone, x, t);
  localOffset = mapped - local;
}

VpPosVector VpBoneWorldToLocal(const VpFrame& frame, const VpBone* bone, const VpVector& x,
                               const VpPosVector& w) {
  VpPosVector p;
  VpFrame::toLocal(p, frame, w);
  const VpPosVector& a = bone->bodyAxis;
  // The forward map twists, then stretches: undo the stretch first.
  if (bone->bodyType & 2) {
    // The forward map multiplies the part along the axis by 1 + f, so the inverse removes f / (1 +
    // f) of it. With f = 0.25 a length of 10 becomes 12.5, and taking off 0.2 · 12.5 gives 10
    // again. An f of −1 has no inverse.
    double f = x.items[bone->stretchVariable - 1] / bone->stretchLength;
    double g = f / (1 + f);
    p = p - a * (g * VpDot(a, p));
  }
  if (bone->bodyType & 1) {
    // The angle depends on the distance along the axis, which the twist itself does not change but
    // the stretch does. That is why the stretch must already be undone here.
    double theta = -x.items[bone->twistVariable - 1] * VpDot(a, p) / bone->foreArmLength;
    p = turn(p, a, theta);
  }
  return p;
}

VpPosVector VpBoneLocalToWorld(const VpFrame& frame, const VpBone* bone, const VpVector& x,
                               const VpPosVector& p0) {
  VpPosVector p = p0;
  const VpPosVector& a = bone->bodyAxis;
  if (bone->bodyType & 1) {
    // The twist grows linearly along the bone: a variable of 0.6 turns a point halfway along
    // foreArmLength by 0.3.
    double theta = x.items[bone->twistVariable - 1] * VpDot(a, p) / bone->foreArmLength;
    p = turn(p, a, theta);
  }
  if (bone->bodyType & 2)
    p = p + a * (VpDot(a, p) * x.items[bone->stretchVariable - 1] / bone->stretchLength);
  VpPosVector out = frame.translation;
  // The product is added to out, which therefore has to start as the translation.
  frame.rotation.transposeTimesAdd(p, out);
  return out;
}
