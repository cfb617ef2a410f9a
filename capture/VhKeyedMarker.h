#pragma once
// Per-marker property curves in their working form: a marker's weight (a
// float) or its local position on its body (a VtPoint) keyed at frames,
// edited key by key and evaluated at any frame. The capture project stores
// them in a plain key form ("Marker weight fcurves", "Marker local
// fcurves"); fromProject and toProject convert between the two.
//
// An array holds at most one element per marker id, in the order the
// elements were added. Curve time is the frame number.
#include "toolkit/VtArray.h"
#include "toolkit/math/VtFCurve.h"
#include "toolkit/math/VtPoint.h"

class VhProject;

struct VhKeyedMarkerFloat {
  typedef VtDArray<VhKeyedMarkerFloat> Array;

  int markerId = 0;  // the marker's point number
  VtFCurve curve;

  // The marker's element, or null.
  static VhKeyedMarkerFloat* entryFor(Array& markers, int markerId);
  static const VhKeyedMarkerFloat* entryFor(const Array& markers, int markerId);
  // Adds the marker's element when it has none; a new key gets spline
  // tangents, an existing one only a new value. Gives the key's index.
  static int setKey(Array& markers, int markerId, float frame, float value);
  // Removes the key exactly at the frame, and the element with its last key.
  static void removeKey(Array& markers, int markerId, float frame);
  static float valueAt(const VhKeyedMarkerFloat& marker, float frame);
  // The key times in key order, rounded to the nearest frame.
  static VtDArray<int> keyFrames(const VtFCurve& curve);
  static VtDArray<int> keyFrames(const VhKeyedMarkerFloat& marker);
  // From and to the project's marker weight curves; the project notes a
  // change only when the curves differ from the ones it holds.
  static void fromProject(Array& markers, const VhProject& project);
  static void toProject(const Array& markers, VhProject& project);
};

struct VhKeyedMarkerPoint {
  typedef VtDArray<VhKeyedMarkerPoint> Array;

  int markerId = 0;
  VtPointFCurve curve;

  static VhKeyedMarkerPoint* entryFor(Array& markers, int markerId);
  static const VhKeyedMarkerPoint* entryFor(const Array& markers, int markerId);
  static int setKey(Array& markers, int markerId, float frame, const VtPoint& value);
  static void removeKey(Array& markers, int markerId, float frame);
  static VtPoint valueAt(const VhKeyedMarkerPoint& marker, float frame);
  static VtDArray<int> keyFrames(const VtPointFCurve& curve);
  static VtDArray<int> keyFrames(const VhKeyedMarkerPoint& marker);
  // From and to the project's marker local curves.
  static void fromProject(Array& markers, const VhProject& project);
  static void toProject(const Array& markers, VhProject& project);
};
