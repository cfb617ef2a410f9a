#pragma once
// The 3-D view of Tools > Calibrate Cameras: the cameras a result proposes,
// drawn by the calibration drawable as the 3D View draws a camera set's,
// around the L-frame's four markers on the floor, seen from outside the
// ring of cameras so that the whole rig fills the view. It shows what Apply
// would give and touches nothing of the project.
#include <GL/glx.h>
#include <X11/Intrinsic.h>

#include <cstdint>
#include <vector>

#include "animation/VagDrawable.h"
#include "mainwindow/CalibrationDialog.h"
#include "scene/VhagDltDrawable.h"
#include "toolkit/math/VtPoint.h"
#include "windows/motif/VagwSceneManip.h"

class VhCalibrationData;
class VwArgList;

class CalibrationPreview {
 public:
  // The L-frame's markers and arms, packed 0x00BBGGRR: an orange that
  // neither the floor, the cameras nor their numbers use.
  static const uint32_t kLFrameColour = 0x0090FF;

  CalibrationPreview();
  ~CalibrationPreview();
  CalibrationPreview(const CalibrationPreview&) = delete;
  CalibrationPreview& operator=(const CalibrationPreview&) = delete;

  // A view `size` pixels wide and high unless the args attach it otherwise;
  // sharedContextSlot as the other views of the main window have it.
  void create(Widget parent, const VwArgList& args, int size, GLXContext* sharedContextSlot);
  // The calibration's cameras at the frame around the L-frame (inches),
  // framed; data without a camera shows the L-frame alone.
  void show(const VhCalibrationData& data, int frame, const std::vector<VtPoint>& lFrame);

  // The window pixel (x right, y down) where a scene point is drawn; false
  // for one behind the eye or before the view exists.
  bool pixelOf(const VtPoint& p, int& x, int& y);
  // The calibrated cameras' positions, as drawn.
  std::vector<VtPoint> cameraPositions() const;
  const std::vector<VtPoint>& lFrame() const { return drawable_.lFrame; }
  const CalibrationPreviewView& view() const { return view_; }

  VagwSceneManip viewer;

 private:
  class Drawable : public VagDrawable {
   public:
    void draw(bool pushMatrix) override;
    bool isPickable() const override { return false; }
    VhagDltDrawable cameras;
    std::vector<VtPoint> lFrame;
  };
  void frame();

  Drawable drawable_;
  CalibrationPreviewView view_;
};
