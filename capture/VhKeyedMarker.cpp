// Keyed marker property curves and their conversion to and from the
// capture project's stored form.
#include "capture/VhKeyedMarker.h"

#include <cmath>

#include "capture/VhProject.h"

namespace {

// Rounded to the nearest whole frame.
int frameOf(float time) { return int(std::floor(double(time) + 0.5)); }

// This relies on the known tangent types being consecutive values, spline lowest and linear
// highest; applySide ignores a type outside that run.
bool knownType(int type) { return type >= VtTangentSpline && type <= VtTangentLinear; }

// Linear search by id. The pointer is to the element inside the array, so edits through it change
// the array; fetch it again after an append or a removal.
template <class Marker>
Marker* findEntry(VtDArray<Marker>& markers, int markerId) {
  for (Marker& m : markers)
    if (m.markerId == markerId) return &m;
  return nullptr;
}

template <class Marker>
const Marker* findEntry(const VtDArray<Marker>& markers, int markerId) {
  for (const Marker& m : markers)
    if (m.markerId == markerId) return &m;
  return nullptr;
}

template <class Marker, class T>
int setMarkerKey(VtDArray<Marker>& markers, int markerId, float frame, const T& value) {
  Marker* m = findEntry(markers, markerId);
  if (!m) {
    Marker added;
    added.markerId = markerId;
    markers.append(added);
    // append copied the local, so m must point at the array's own element; a key added to the
    // local would be lost.
    m = &markers.last();
  }
  return m->curve.addKey(VtTangentSpline, nullptr, frame, value);
}

template <class Marker>
void removeMarkerKey(VtDArray<Marker>& markers, int markerId, float frame) {
  for (int i = 0; i < markers.count(); ++i) {
    if (markers[i].markerId != markerId) continue;
    // Without a key exactly here the element is left alone, so a frame of 10 does not remove a key
    // at 10.4.
    if (!markers[i].curve.hasKeyAt(frame)) return;
    markers[i].curve.removeKeyAt(frame);
    if (markers[i].curve.keyCount() == 0) markers.removeAt(i);
    return;
  }
}

template <class Curve>
VtDArray<int> curveKeyFrames(const Curve& curve) {
  VtDArray<int> frames;
  frames.setCount(curve.keyCount());
  for (int i = 0; i < frames.count(); ++i) frames[i] = frameOf(curve.keyTime(i));
  return frames;
}

// Sets one side's type, and its slope when the type is fixed. A type the
// curves do not know leaves the side a spline.
template <class Curve, class T>
void applySide(Curve& curve, int index, int side, int type, const T& value) {
  if (!knownType(type)) return;
  curve.setTangentType(index, side, type);
  if (type == VtTangentFixed) curve.setSlope(index, side, value);
}

template <class Curve, class Stored>
Curve curveFromStored(const Stored& stored) {
  Curve curve;
  for (const auto& key : stored.keys) {
    // The index comes from addKey, not from the loop, so the tangents below go to the key just
    // added, wherever the curve placed it.
    const int index = curve.addKey(VtTangentSpline, nullptr, float(key.frameId), key.value);
    if (key.tangents.isNull()) continue;
    const auto& t = key.tangents.value();
    curve.setTangentFlag(index, t.unified);
    // For a unified key only the in half is read; storedTangents writes both halves alike, so
    // nothing is lost.
    if (t.unified) {
      applySide(curve, index, VtSideBoth, t.inType, t.inValue);
    } else {
      applySide(curve, index, VtSideIn, t.inType, t.inValue);
      applySide(curve, index, VtSideOut, t.outType, t.outValue);
    }
  }
  return curve;
}

// Types outside 0 to 4 are stored as 0: 3 stays 3, while 7 and -1 become 0.
int storedType(int type) { return type >= 0 && type <= 4 ? type : 0; }

// Describes key e's tangents in stored form. A unified key is read from both sides together unless
// the curve's end mode overrides it; an end key under such a mode is read from the side facing the
// curve, and a broken key from each side separately.
template <class Spec, class Curve>
Spec storedTangents(const Curve& curve, int e) {
  const int n = curve.keyCount();
  const int end = curve.endTangentType();
  const bool flag = curve.tangentFlag(e);
  // In a curve of four keys, 1 and 2 are inner; a lone key is both first and last, so it is not.
  const bool inner = e != 0 && e != n - 1;
  Spec spec;
  if (flag &&
      (inner || end == VtTangentNone || (end != VtTangentFixed && end == curve.tangentType(e, VtSideBoth)))) {
    spec.unified = true;
    spec.inType = spec.outType = storedType(curve.tangentType(e, VtSideBoth));
    spec.inValue = spec.outValue = curve.slope(e, VtSideBoth);
  } else if (flag) {
    // An end key governed by the end mode: its inner side speaks for it.
    const int side = e == 0 ? VtSideOut : VtSideIn;
    spec.unified = true;
    spec.inType = spec.outType = storedType(curve.tangentType(e, side));
    spec.inValue = spec.outValue = curve.slope(e, side);
  } else {
    spec.unified = false;
    spec.inType = storedType(curve.tangentType(e, VtSideIn));
    spec.outType = storedType(curve.tangentType(e, VtSideOut));
    spec.inValue = curve.slope(e, VtSideIn);
    spec.outValue = curve.slope(e, VtSideOut);
  }
  // Only a fixed side's slope is data; the others follow from the keys and
  // are not kept by the project file, so they are stored as 0 and a curve
  // read back from the file compares equal to the one it was saved from.
  typedef decltype(spec.inValue) Value;
  // Each side is tested on its own: a linear in side with slope 3 and a fixed out side with slope
  // 2 are stored with 0 and 2.
  if (spec.inType != VtTangentFixed) spec.inValue = Value();
  if (spec.outType != VtTangentFixed) spec.outValue = Value();
  return spec;
}

template <class Stored, class Marker>
VtArray<Stored> toStored(const VtDArray<Marker>& markers) {
  typedef typename Stored::TangentSpec Spec;
  VtArray<Stored> out;
  for (const Marker& m : markers) {
    Stored stored;
    stored.markerId = m.markerId;
    const int n = m.curve.keyCount();
    stored.keys.resize(n);
    for (int e = 0; e < n; ++e) {
      auto& key = stored.keys[e];
      key.frameId = frameOf(m.curve.keyTime(e));
      // The value is taken at the rounded frame, so the stored key still lies on the curve: a key
      // at 10.4 is stored at 10 with the curve's value at 10.
      key.value = m.curve.evaluate(float(key.frameId));
      const Spec spec = storedTangents<Spec>(m.curve, e);
      // Two spline sides are stored as null tangents, which curveFromStored takes as the plain
      // spline key that addKey makes; the unified flag is not kept for them.
      if (spec.inType == VtTangentSpline && spec.outType == VtTangentSpline)
        key.tangents.setNull();
      else
        key.tangents = spec;
    }
    out.append(stored);
  }
  return out;
}

template <class Marker, class Stored>
void fromStored(VtDArray<Marker>& markers, const VtArray<Stored>& stored) {
  // Everything is built aside and assigned at the end, so the old elements are replaced, not
  // merged, and an empty stored array empties markers.
  VtDArray<Marker> fresh;
  for (const Stored& s : stored) {
    Marker m;
    m.markerId = s.markerId;
    m.curve = curveFromStored<decltype(m.curve)>(s);
    fresh.append(m);
  }
  markers = fresh;
}

}  // namespace

// ---- Weights ------------------------------------------------------------------

VhKeyedMarkerFloat* VhKeyedMarkerFloat::entryFor(Array& markers, int markerId) {
  return findEntry(markers, markerId);
}

const VhKeyedMarkerFloat* VhKeyedMarkerFloat::entryFor(const Array& markers, int markerId) {
  return findEntry(markers, markerId);
}

int VhKeyedMarkerFloat::setKey(Array& markers, int markerId, float frame, float value) {
  return setMarkerKey(markers, markerId, frame, value);
}

void VhKeyedMarkerFloat::removeKey(Array& markers, int markerId, float frame) {
  removeMarkerKey(markers, markerId, frame);
}

float VhKeyedMarkerFloat::valueAt(const VhKeyedMarkerFloat& marker, float frame) {
  return marker.curve.evaluate(frame);
}

VtDArray<int> VhKeyedMarkerFloat::keyFrames(const VtFCurve& curve) { return curveKeyFrames(curve); }

VtDArray<int> VhKeyedMarkerFloat::keyFrames(const VhKeyedMarkerFloat& marker) {
  return curveKeyFrames(marker.curve);
}

void VhKeyedMarkerFloat::fromProject(Array& markers, const VhProject& project) {
  fromStored(markers, project.markerWeightFCurves());
}

// The project's setter compares the arrays first, so writing back unchanged curves records no
// change.
void VhKeyedMarkerFloat::toProject(const Array& markers, VhProject& project) {
  project.setMarkerWeightFCurves(toStored<VhProject::MarkerWeightFCurve>(markers));
}

// ---- Local positions ----------------------------------------------------------

VhKeyedMarkerPoint* VhKeyedMarkerPoint::entryFor(Array& markers, int markerId) {
  return findEntry(markers, markerId);
}

const VhKeyedMarkerPoint* VhKeyedMarkerPoint::entryFor(const Array& markers, int markerId) {
  return findEntry(markers, markerId);
}

int VhKeyedMarkerPoint::setKey(Array& markers, int markerId, float frame, const VtPoint& value) {
  return setMarkerKey(markers, markerId, frame, value);
}

void VhKeyedMarkerPoint::removeKey(Array& markers, int markerId, float frame) {
  removeMarkerKey(markers, markerId, frame);
}

VtPoint VhKeyedMarkerPoint::valueAt(const VhKeyedMarkerPoint& marker, float frame) {
  return marker.curve.evaluate(frame);
}

VtDArray<int> VhKeyedMarkerPoint::keyFrames(const VtPointFCurve& curve) { return curveKeyFrames(curve); }

VtDArray<int> VhKeyedMarkerPoint::keyFrames(const VhKeyedMarkerPoint& marker) {
  return curveKeyFrames(marker.curve);
}

// Replaces the whole array, so keys set since the last toProject are lost.
void VhKeyedMarkerPoint::fromProject(Array& markers, const VhProject& project) {
  fromStored(markers, project.markerLocalFCurves());
}

void VhKeyedMarkerPoint::toProject(const Array& markers, VhProject& project) {
  project.setMarkerLocalFCurves(toStored<VhProject::MarkerLocalFCurve>(markers));
}
