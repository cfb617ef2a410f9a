#pragma once
// The cameras window without its user interface: the controller drives it
// through CamerasWindow, the logic lives in CamerasWindow::Impl, which
// reaches the widgets only through its pure hooks, and the window reports
// back through CamerasWindow::Client.
//
// The logic places each camera set's frames on the master's time axis: a
// set's frame f lies at (f - 1) / frameRate + startTime, and its start time
// (and, when asked, its rate) is fitted so that its sync frames fall at the
// master's times of the same sync points.
#include "setup/CameraSet.h"
#include "setup/CameraSets.h"
#include "toolkit/VtArray.h"

// One pair of the sync fit: a frame of the edited set and the master's time
// of the same sync point.
struct FrameTime {
  int frame = 0;
  float time = 0.0f;
};

class CamerasWindow {
 public:
  class Impl;
  class Client;

  virtual ~CamerasWindow();
  // True while the window's widgets have not been built.
  virtual bool hasNoWidget() = 0;
  virtual Impl* impl() = 0;

  // Called once by the controller; the list is refreshed only when the
  // widgets exist.
  void setCameraSets(CameraSets* sets);
  void selectCameraSet(CameraSet* set);
  // Rebuilds the entries below the set; returns its number of models.
  int fillCameraSetContents(CameraSet* set);
};

class CamerasWindow::Client {
 public:
  // A set's timing or placement was changed in the window.
  virtual void camerasChanged() = 0;
  // The operator picked another camera set or camera.
  virtual void cameraSetChanged(CameraSet* set, int camera) = 0;

 protected:
  ~Client() = default;
};

class CamerasWindow::Impl {
 public:
  virtual ~Impl();

  // ---- User-interface hooks ----
  // Rebuilds the list from cameraSets and selects the current set in it.
  virtual void refreshCameraSetList() = 0;
  // Shows cameraSet's values, or empty fields when it is null.
  virtual void updateCameraSetFields() = 0;
  virtual Client* client() = 0;
  // The entered values; false when an entry does not parse (the user has
  // been told).
  virtual bool readStartTime(float& value) = 0;
  virtual bool readFrameRate(float& value) = 0;
  // Translation x, y, z and rotation x, y, z.
  virtual bool readPlacement(float placement[6]) = 0;
  virtual void selectCameraSet(CameraSet* set) = 0;
  // Rebuilds the entries below the set; returns its number of models.
  virtual int fillCameraSetContents(CameraSet* set) = 0;

  // ---- Logic used by the user interface ----
  CameraSet* masterCameraSet() const;
  bool isMasterSelected() const;
  // The set's sync frame at the index; 0 when it has no entry there.
  int syncFrame(const CameraSet* set, int index) const;
  // Writes the entered start time, frame rate and placement into cameraSet;
  // an entry that does not parse (or a rate that is not above 0) leaves its
  // value unchanged.
  void applyTimingAndPlacement();
  // Fits cameraSet's start time (and, unless keepRate, its frame rate) to
  // the master's times of the shared sync points; nothing for the master.
  void syncTiming(bool keepRate);
  // Committing the start-time or frame-rate field.
  void commitTiming(bool frameRateEdited);

  CameraSets* cameraSets = nullptr;
  CameraSet* cameraSet = nullptr;

 private:
  void gatherSyncPairs(VtDArray<FrameTime>& pairs) const;
};
