#pragma once
// The camera sets of the open project, and the view of all their cameras
// as one list: camera numbers run from 0 set after set (a blank set takes
// none). The master set is the time base: a master frame becomes a time,
// and each camera's own set turns that time into its own frame.
//
// Every operation that takes a camera number checks that it belongs to a
// set and changes nothing otherwise (no transforms, an invalid camera):
// numbers also come from project files.
#include <functional>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "setup/CameraSet.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class CombinedCameras {
 public:
  explicit CombinedCameras(VtDArray<CameraSet*>* sets) : sets(sets) {}
  CombinedCameras(const CombinedCameras&) = delete;
  CombinedCameras& operator=(const CombinedCameras&) = delete;

  int cameraCount() const;
  // The set index and camera index of camera n; (-1, -1) and a line on
  // standard error when no set holds it. True when it was placed.
  bool splitCameraNumber(int n, int& set, int& camera) const;

  // Camera n's calibration-frame transforms (entry k - 1 for frame k); null
  // for a number no set holds.
  VtDArray<VtCoordSystem>* cameraTransforms(int n) const;
  // The placement of camera n's set; the identity for an unplaced number.
  const VtCoordSystem& placementOf(int n) const;
  // Calibration frames of camera n in its set's calibration; 0 when the
  // calibration lacks the camera.
  int calibrationFrameCount(int n) const;
  // Camera n's frame transform at master frame f, interpolated between
  // calibration frames; the last one past the end, the identity for a
  // camera without transforms.
  void cameraTransformAt(VtCoordSystem& out, int n, int f) const;
  // Camera matrix m of camera n in its set's coordinates becomes one in
  // common coordinates (frame transform and placement undone first).
  void toWorldCameraMatrix(VtCoordSystem& m, int n, int f) const;
  // Camera n of `merged` back into its set's calibration as calibration
  // frame k (k one past the last appends, with an identity transform).
  bool storeCameraInSet(int n, int k);

  // The first master frame not before the last calibration frame of any
  // camera of `merged`; 0 when none has frames or there is no master.
  int lastCalibrationMasterFrame() const;
  void buildCamera(VhCalibration& target, int n, int f) const;
  void buildForFrame(VhCalibration& target, int f) const;
  // Target, built by buildForFrame for a frame from 1 on, becomes the build
  // for frame f (from 1 on): only the cameras with calibration frames are
  // built again, as no other camera's build depends on the frame.
  void rebuildForFrame(VhCalibration& target, int f) const;
  void buildCalibrationSequence(VhCalibration& out) const;
  bool writeCalibrationFile(const VtStr& path) const;

  // merged follows currentFrame and the master.
  void update();
  void setCurrentFrame(int f);

  bool isCameraValid(int n) const;
  bool allCamerasValid() const;
  void rebuildCameraTransforms();

  // Spreads the cameras of a calibration file over the sets in camera
  // order; more cameras in the file than in the sets is an error and
  // changes nothing.
  bool loadCalibrationFile(const VtStr& path);
  bool distributeCalibration(const VhCalibrationData& data);

  VtDArray<CameraSet*>* sets;  // not owned
  CameraSet* master = nullptr;
  VhCalibration merged;
  int currentFrame = 0;

 private:
  // The set holding camera n, or null; *camera is its index there.
  CameraSet* setOf(int n, int* camera) const;
  // Set s's frame at master frame f (its own frame numbers without a master).
  float setFrameAt(const CameraSet& s, int f) const;
};

class CameraSets {
 public:
  CameraSets() : combined(&sets) {}
  CameraSets(const CameraSets&) = delete;
  CameraSets& operator=(const CameraSets&) = delete;

  int indexOf(const CameraSet* set) const;
  CameraSet* cameraSet(int i) const { return i >= 0 && i < sets.count() ? sets[i] : nullptr; }
  VhCalibration* calibration(int i) const { return cameraSet(i) ? cameraSet(i)->calibration.data : nullptr; }
  VhCalibration* calibrationOf(int i) const { return calibration(i); }
  VtDArray<CameraSet*>* cameraSetArray() { return &sets; }

  VtDArray<CameraSet*> sets;  // the controller creates and deletes the sets
  VtDArray<VtStr> syncPointNames;
  CameraSet* current = nullptr;
  CombinedCameras combined;
  CameraSet* master = nullptr;
  // Set by the controller: hands a set's placement transform to its two
  // animation drawables.
  std::function<void(CameraSet&, const VtCoordSystem&)> setDrawablesTransform;
};

// The camera numbers of set `index`: first is the sum of the camera counts
// before it, last = first + its count - 1; unchanged for an index outside.
void cameraNumberRange(int& first, int& last, const VtDArray<CameraSet*>& sets, int index);
// pose: translation x, y, z and angles x, y, z in degrees.
void setCameraSetPlacement(CameraSets& sets, CameraSet& set, const float pose[6]);
void setCameraSetTranslationRotation(CameraSets& sets, CameraSet& set, const VtPoint& translation,
                                     const VtPoint& rotation);
void cameraSetPlacementTransform(VtCoordSystem& out, const CameraSet& set);
