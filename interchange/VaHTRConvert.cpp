/*
 * Turns HTR data into bodies, a variable mapping and frames, and turns such an animation back into
 * HTR data. On the way in, the hierarchy becomes bodies first; buildMapping then sets base
 * positions and bones and hands out system variables from one running counter; last, the frames
 * are filled through those variable ids. The way back walks the hierarchy and undoes the same
 * scaling and turning for each segment. Failures go to the process-wide exception chain: the
 * importing functions remember its newest entry at the start and give up once a step has added
 * another.
 */
#include "interchange/VaHTRConvert.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "capture/VhErrorScope.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "motion/VaBodyMap.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaTransform.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtEuler.h"

namespace {

// p·Rᵀ and p·R in the row-vector convention.
VtPoint timesTransposed(const VtPoint& p, const VtMatrix3& r) {
  // Each component is the dot product of p with one row of r. For a rotation matrix this undoes
  // times(): with the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), times() takes (1, 0, 0) to (0, 1, 0)
  // and this takes it back. The import uses this one and the export the other.
  return VtPoint(p.x * r[0][0] + p.y * r[0][1] + p.z * r[0][2], p.x * r[1][0] + p.y * r[1][1] + p.z * r[1][2],
                 p.x * r[2][0] + p.y * r[2][1] + p.z * r[2][2]);
}
VtPoint times(const VtPoint& p, const VtMatrix3& r) {
  return VtPoint(p.x * r[0][0] + p.y * r[1][0] + p.z * r[2][0], p.x * r[0][1] + p.y * r[1][1] + p.z * r[2][1],
                 p.x * r[0][2] + p.y * r[1][2] + p.z * r[2][2]);
}

// A vector's component along a BoneLengthAxis (0 for no axis).
float alongBoneAxis(char axis, const VtPoint& v) {
  // VaAnimationToHTR uses only the sign of the result, so the 0 for a missing or unknown letter
  // leaves a bone length positive.
  switch (axis) {
    case 'X':
    case 'x':
      return v.x;
    case 'Y':
    case 'y':
      return v.y;
    case 'Z':
    case 'z':
      return v.z;
    default:
      return 0;
  }
}

// The header's rotation order as axis codes; ZYX when the header has none.
bool rotationOrder(const VaHTRHeader& h, VtArray<int>& order) {
  // The default is in place before a letter is read. After a refused order the array may already
  // hold some of the header's codes, so callers must not use it on false.
  order = VtArray<int>{3, 2, 1};
  if (h.EulerRotationOrder.isNull()) return true;
  const char* o = h.EulerRotationOrder.chars();
  bool seen[4] = {false, false, false, false};
  if (h.EulerRotationOrder.length() == 3) {
    for (int i = 0; i < 3; ++i) {
      // Clearing bit 0x20 makes an ASCII letter upper case: 'x' (0x78) is taken as 'X' (0x58).
      const char c = char(o[i] & ~0x20);
      const int code = c == 'X' ? 1 : c == 'Y' ? 2 : c == 'Z' ? 3 : 0;
      // A wrong or repeated letter ends the scan with some axis unseen, which leads to the error
      // below: "XXY" stops at its second X.
      if (!code || seen[code]) break;
      seen[code] = true;
      order[i] = code;
    }
    if (seen[1] && seen[2] && seen[3]) return true;
  }
  VtReportError("Invalid EulerRotationOrder \"%s\".", o);
  return false;
}

// Radians per file unit (toFile false) or file units per radian.
bool rotationFactor(const VaHTRHeader& h, bool toFile, float& f) {
  const VtStr& u = h.RotationUnits;
  if (u.compareNoCase("DEGREES") == 0 || u.compareNoCase("DEGREE") == 0) {
    // 180/pi and pi/180: 90 degrees in the file become about 1.5708 radians on the way in.
    f = toFile ? 57.295776f : 0.017453292f;
    return true;
  }
  if (u.compareNoCase("RADIANS") == 0 || u.compareNoCase("RADIAN") == 0) {
    f = 1;
    return true;
  }
  VtReportError("Unsupported RotationUnits \"%s\".", u.chars());
  return false;
}

// Variable ids count from 1, the values array from 0. An id outside the frame reads as 0 here and
// is ignored by setVariable.
float variable(const VaFrame& frame, int id) {
  return id >= 1 && id <= frame.values.count() ? float(frame.values[id - 1].value) : 0.0f;
}
void setVariable(VaFrame& frame, int id, float v) {
  if (id >= 1 && id <= frame.values.count()) frame.values[id - 1] = v;
}

}  // namespace

void VaHTRChannelUse(const VaHTRSegMotion& motion, VtArray<int>& flags) {
  flags.setCount(7, 0);
  int set = 0;
  for (const VaHTRFrame& f : motion.frames) {
    const float v[7] = {f.Tx, f.Ty, f.Tz, f.Rx, f.Ry, f.Rz, f.SF};
    // The negated comparison also counts a NaN as moving, since NaN equals nothing. A flag already
    // set is not counted again, so set reaches 7 exactly when every channel has moved and the
    // remaining frames can be skipped.
    for (int k = 0; k < 7; ++k)
      if (!flags[k] && !(v[k] == (k == 6 ? 1.0f : 0.0f))) {
        flags[k] = 1;
        ++set;
      }
    if (set == 7) break;
  }
}

void VaHTRToModelBodies(VaGraphicModelData& model, const VaHTRData& htr) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Entries under GLOBAL hang on parent 0, so body 0 has to be there before the loop.
  model.addReferenceSystemZero();
  int id = 1;
  for (const VaHTRHierarchyEntry& e : htr.hierarchy) {
    int parent = 0;
    if (e.parentName.compareNoCase("GLOBAL") != 0) {
      // Only bodies made from earlier entries can be found, so a parent must be listed before its
      // children; HTRReader accepts no other order. On a failure the bodies made so far stay in
      // the model.
      const VaBody* p = model.bodyByName(e.parentName.chars());
      if (!p) {
        VtReportError("Parent \"%s\" does not exist for \"%s\".", e.parentName.chars(), e.childName.chars());
        return;
      }
      parent = p->id();
    }
    // Bodies start with a default coordinate system; buildMapping puts in the base position when
    // it is asked to place bodies.
    model.createBody(id++, parent, e.childName.chars(), VtCoordSystem());
    if (VhErrorAddedSince(mark)) return;
  }
}

// The counter runs on from segment to segment, so no two share a variable. With the next id 7, Ty
// and Rz moving and the order Z, Y, X, translation codes 1 to 3 get variables 7, 8 and 9, rotation
// code 6 gets 10, and the counter is left at 11.
void VaHTRSegmentToBodyMap(VaGraphicMapping& mapping, int& nextSysVarId, int bodyId,
                           const VtArray<int>& rotationOrder, const VaHTRSegMotion& motion) {
  VtArray<int> flags;
  VaHTRChannelUse(motion, flags);
  bool any = false;
  for (int f : flags) any = any || f;
  // A motionless segment gets no body map, which later keeps its frames out of the motion. SF
  // counts as motion here although no variable is handed out for it.
  if (!any) return;
  VaExtBodyMap map;
  map.bodyId = bodyId;
  if (flags[0] || flags[1] || flags[2])
    for (int code = 1; code <= 3; ++code) map.appendTransform(code, nextSysVarId++);
  for (int axis : rotationOrder)
    if (axis >= 1 && axis <= 3 && flags[2 + axis]) map.appendTransform(3 + axis, nextSysVarId++);
  map.completeDofs();
  mapping.addBodyMap(map);
}

namespace {

// The segments in placing order: those with a base position (each once, at
// its first line), then those the file gave none, in hierarchy order.
struct Placement {
  // Both pointers lead into the arrays of the HTR data, which must not change while placements are
  // in use.
  const VaHTRHierarchyEntry* segment;
  const VaHTRBasePosition* base;  // null: at its parent's origin, no bone
};

void placements(const VaHTRData& htr, VtDArray<Placement>& out) {
  std::unordered_map<std::string, bool> placed;
  for (const VaHTRBasePosition& b : htr.basePositions) {
    const VaHTRHierarchyEntry* s = htr.findSegment(b.segmentName.chars());
    // Lines for unknown segments and repeated lines are passed over. Hierarchy A, B, C with base
    // lines C, A, C gives C, A, B, with no base for B. The order matters because buildMapping
    // numbers the system variables in it.
    if (!s || placed[b.segmentName.chars()]) continue;
    placed[b.segmentName.chars()] = true;
    out.append(Placement{s, &b});
  }
  for (const VaHTRHierarchyEntry& e : htr.hierarchy)
    if (!placed[e.childName.chars()]) {
      placed[e.childName.chars()] = true;
      out.append(Placement{&e, nullptr});
    }
}

// The bodies must already be in the model; a segment without one is skipped. With placeBodies
// false only the mapping is filled and both factors go unused.
bool buildMapping(VaGraphicModelData& model, VaGraphicMapping& mapping, const VaHTRData& htr,
                  const VtArray<int>& order, float lengthFactor, float rotation, bool placeBodies) {
  VtDArray<Placement> order_;
  placements(htr, order_);
  int nextSysVarId = 1;
  for (const Placement& p : order_) {
    VaBody* body = model.bodyByName(p.segment->childName.chars());
    if (!body) continue;
    if (placeBodies && p.base) {
      const VaHTRBasePosition& b = *p.base;
      VtMatrix3 r;
      VtEulerToMatrix(r, VtPoint(rotation * b.Rx, rotation * b.Ry, rotation * b.Rz), order);
      body->setCoordSystem(VtCoordSystem(r, lengthFactor * VtPoint(b.Tx, b.Ty, b.Tz)));
      // The sign of BoneLength is kept, so a negative one puts the bone's end on the far side of
      // the axis: -400 mm along Y ends at about y = -15.75 inches.
      const float length = lengthFactor * b.BoneLength;
      VtPoint end;
      switch (htr.header.BoneLengthAxis) {
        case 'X':
        case 'x':
          end = VtPoint(length, 0, 0);
          break;
        case 'Y':
        case 'y':
          end = VtPoint(0, length, 0);
          break;
        case 'Z':
        case 'z':
          end = VtPoint(0, 0, length);
          break;
        default:
          break;
      }
      model.addBone(VaBone(body->id(), 1, VtPoint(), end));
    }
    // A segment with no motion section gets no body map but keeps its body.
    if (const VaHTRSegMotion* m = htr.findSegmentMotion(p.segment->childName.chars()))
      VaHTRSegmentToBodyMap(mapping, nextSysVarId, body->id(), order, *m);
  }
  return true;
}

}  // namespace

void VaHTRToMapping(VaGraphicMapping& mapping, const VaHTRData& htr) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VtArray<int> order;
  if (!rotationOrder(htr.header, order)) return;
  // This model serves only to turn segment names into body ids and is then dropped. Ids and
  // variable numbers come out as in VaHTRToAnimation, because both run the same two steps over the
  // same data.
  VaGraphicModelData model;
  VaHTRToModelBodies(model, htr);
  if (VhErrorAddedSince(mark)) return;
  buildMapping(model, mapping, htr, order, 1, 1, false);
}

void VaHTRToAnimation(VaGraphicModelData& model, VaGraphicMapping& mapping, VaMotion& motion,
                      const VaHTRData& htr) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  model.addBoneMaterial(1);
  float rotation = 1;
  // An early return from here on leaves motion as it was, but the model may already hold the bone
  // material and some bodies.
  if (!rotationFactor(htr.header, false, rotation)) return;
  const float lengthFactor = htr.header.inchesPerUnit();
  if (VhErrorAddedSince(mark)) return;
  VtArray<int> order;
  if (!rotationOrder(htr.header, order)) return;
  VaHTRToModelBodies(model, htr);
  if (VhErrorAddedSince(mark)) return;
  buildMapping(model, mapping, htr, order, lengthFactor, rotation, true);

  // The motion holds as many frames as the longest mapped segment stores;
  // each segment gives only the frames it has.
  struct Mapped {
    // The pointers lead into htr and mapping, so neither may change while the frames are built;
    // the base rotation is a copy.
    const VaHTRSegMotion* segment;
    const VaUnlockedBodyMap* map;
    VtMatrix3 base;
  };
  VtDArray<Mapped> mapped;
  int frames = 0;
  for (const VaHTRSegMotion& m : htr.segMotions) {
    if (m.segmentName.isNull()) continue;
    const VaBody* body = model.bodyByName(m.segmentName.chars());
    const VaUnlockedBodyMap* map = body ? mapping.bodyMap(body->id()) : nullptr;
    if (!map) continue;
    mapped.append(Mapped{&m, map, body->coordSystem().getRotation()});
    frames = std::max(frames, m.frames.count());
  }
  const int numSysVars = mapping.numSysVars;
  VaMotion built(numSysVars, 0);
  for (int f = 0; f < frames; ++f) {
    // f + 1 is only a starting id: each index below frames has a mapped segment with a frame
    // there, whose own number replaces it. Where segments disagree, the last one in section order
    // wins.
    VaFrame frame(f + 1, numSysVars);
    for (const Mapped& m : mapped) {
      if (f >= m.segment->frames.count()) continue;
      const VaHTRFrame& u = m.segment->frames[f];
      frame.id = u.frameNumber;
      // Testing X is enough for all three, because translation variables are handed out as a
      // triple. The vector is scaled to inches and turned by the transpose of the base rotation;
      // VaAnimationToHTR turns it back with the rotation itself.
      if (m.map->hasUnlockedTranslationX()) {
        const VtPoint t = timesTransposed(lengthFactor * VtPoint(u.Tx, u.Ty, u.Tz), m.base);
        setVariable(frame, m.map->translationXSysVarId(), t.x);
        setVariable(frame, m.map->translationYSysVarId(), t.y);
        setVariable(frame, m.map->translationZSysVarId(), t.z);
      }
      // Rotations go into their variables in radians, without the base rotation. An axis left
      // without a variable was 0 in every frame, so nothing is lost.
      if (m.map->hasUnlockedRotationX()) setVariable(frame, m.map->rotationXSysVarId(), rotation * u.Rx);
      if (m.map->hasUnlockedRotationY()) setVariable(frame, m.map->rotationYSysVarId(), rotation * u.Ry);
      if (m.map->hasUnlockedRotationZ()) setVariable(frame, m.map->rotationZSysVarId(), rotation * u.Rz);
    }
    built.insertFrame(frame);
  }
  built.setNumSysVars(numSysVars);
  if (htr.header.DataFrameRate > 0) built.setFrameRate(htr.header.DataFrameRate);
  motion = built;
}

void VaAnimationToHTR(VaHTRData& htr, const VaHTRHeader& header,
                      const VtDArray<VaHTRHierarchyEntry>& hierarchy, const VaGraphicModelData& model,
                      const VaGraphicMapping& mapping, const VaMotion& motion) {
  float rotation = 1;
  if (!rotationFactor(header, true, rotation)) return;
  // 0 marks a unit that the tests below do not find. The factors are file units per inch, the
  // reverse of inchesPerUnit().
  float lengthFactor = 0;
  const VtStr& u = header.CalibrationUnits;
  if (u.compareNoCase("MM") == 0)
    lengthFactor = 25.4f;
  else if (u.compareNoCase("CM") == 0)
    lengthFactor = 2.54f;
  else if (u.compareNoCase("FEET") == 0 || u.compareNoCase("FOOT") == 0)
    lengthFactor = 0.083333336f;
  // "in" is the reader's own word for inches, so such files write back.
  else if (u.compareNoCase("INCH") == 0 || u.compareNoCase("INCHES") == 0 || u.compareNoCase("IN") == 0)
    lengthFactor = 1;
  if (lengthFactor == 0) {
    VtReportError("Unsupported CalibrationUnits \"%s\".", u.chars());
    return;
  }
  VtArray<int> order;
  if (!rotationOrder(header, order)) return;
  // Every segment is checked before htr is touched, and the main loop relies on this when it uses
  // body without a null test.
  for (const VaHTRHierarchyEntry& e : hierarchy)
    if (!model.bodyByName(e.childName.chars())) {
      VtReportError("Segment \"%s\" has no body in the model.", e.childName.chars());
      return;
    }

  htr.header = header;
  htr.hierarchy = hierarchy;
  htr.basePositions.clear();
  htr.segMotions.clear();
  for (const VaHTRHierarchyEntry& e : hierarchy) {
    const VaBody* body = model.bodyByName(e.childName.chars());
    // This rotation is written out as the base angles and also turns the segment's translations
    // below.
    const VtMatrix3 r = body->coordSystem().getRotation();
    VaHTRBasePosition b;
    b.segmentName = body->name();
    const VtPoint t = lengthFactor * body->coordSystem().getTranslation();
    b.Tx = t.x;
    b.Ty = t.y;
    b.Tz = t.z;
    VtPoint angles;
    VtMatrixToEuler(angles, order, r);
    b.Rx = rotation * angles.x;
    b.Ry = rotation * angles.y;
    b.Rz = rotation * angles.z;
    // The first bone of some length gives the segment's length, negative
    // where the bone lies on the far side of the BoneLengthAxis (a leg
    // down a Y axis), so that readers, which draw BoneLength along the
    // axis, draw the bone on the model's side.
    for (const VaBone* bone : body->bones) {
      const VtPoint d(bone->second.x - bone->first.x, bone->second.y - bone->first.y,
                      bone->second.z - bone->first.z);
      const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      // Bones of practically no length are passed over. With axis Y and millimetres, a bone from
      // the origin to (0, -16, 0) gives -406.4.
      if (length > 0.0001f) {
        b.BoneLength =
            alongBoneAxis(header.BoneLengthAxis, d) < 0 ? -lengthFactor * length : lengthFactor * length;
        break;
      }
    }
    htr.basePositions.append(b);

    VaHTRSegMotion m;
    m.segmentName = body->name();
    const VaUnlockedBodyMap* map = mapping.bodyMap(body->id());
    VtIntArray axes;
    if (map) {
      // The map's own axes come first, in its order. A map that rotates only about Z gives 3, then
      // 1 and 2 are added; these turn by 0, so their place has no effect.
      map->rotationAxes(axes);
      // Axes the map does not rotate about complete the order at angle 0.
      for (int a = 1; a <= 3 && axes.count() < 3; ++a)
        if (std::find(axes.begin(), axes.end(), a) == axes.end()) axes.append(a);
      if (axes.count() > 3) axes.setCount(3);
    }
    // Each segment gets one entry per motion frame. Without a body map the entry carries just the
    // frame number and default channels.
    for (int j = 0; j < motion.frameCount(); ++j) {
      const VaFrame& frame = *motion.frameAt(j);
      VaHTRFrame f;
      f.frameNumber = frame.id;
      if (map) {
        if (map->hasUnlockedTranslationX()) {
          const VtPoint p = times(lengthFactor * VtPoint(variable(frame, map->translationXSysVarId()),
                                                         variable(frame, map->translationYSysVarId()),
                                                         variable(frame, map->translationZSysVarId())),
                                  r);
          f.Tx = p.x;
          f.Ty = p.y;
          f.Tz = p.z;
        }
        const bool driven[3] = {map->hasUnlockedRotationX(), map->hasUnlockedRotationY(),
                                map->hasUnlockedRotationZ()};
        VtPoint a;
        float* slot[3] = {&a.x, &a.y, &a.z};
        for (int k = 0; k < 3; ++k)
          if (driven[k])
            if (const VaUnlockedTransform* t = map->findTransformForDof(4 + k)) *slot[k] = t->value(frame);
        VtMatrix3 mr;
        // The angles pass through a matrix because the map may rotate in another order than the
        // header asks for. A matrix keeps no count of whole turns: 370 degrees cannot be told from
        // 10, so a written angle can differ from the one in the frame.
        VtEulerToMatrix(mr, a, VtArray<int>(axes));
        VtPoint out;
        VtMatrixToEuler(out, order, mr);
        f.Rx = rotation * out.x;
        f.Ry = rotation * out.y;
        f.Rz = rotation * out.z;
      }
      m.frames.append(f);
    }
    htr.segMotions.append(std::move(m));
  }
  float rate = 0;
  // A motion without a frame rate leaves the rate of the given header.
  if (motion.getFrameRate(&rate)) htr.header.DataFrameRate = rate;
}
