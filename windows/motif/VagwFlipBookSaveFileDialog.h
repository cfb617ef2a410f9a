#pragma once
// The flip book's file dialog for its outputs: the kit's file dialog with
// an options area below it, the frame rate and image quality of a movie,
// or a note that the output type has none.
#include <X11/Intrinsic.h>

#include "widgets/VwFSDialog.h"
#include "widgets/VwScaleText.h"

class VagwFlipBookDialog_SaveFileDialog : public VwFSDialog {
 public:
  VagwFlipBookDialog_SaveFileDialog() : VwFSDialog("FlipBook") {}
  ~VagwFlipBookDialog_SaveFileDialog() override = default;

  // The file dialog's own widgets, then the options area.
  void create(Widget parent, const char* name);
  void showMovieOptions();
  void showNoOptions();
  void setFrameRate(float rate);
  // The scale's value once it exists, else the stored quality.
  int currentQuality() const;
  // Reads the frame-rate field: a rate in [1, FLT_MAX] is kept, anything
  // else is replaced by the kept rate.
  void frameRateEntered();

  int quality = 75;
  float frameRate = 60.0f;
  VwScaleText qualityScale;
  Widget frameRateText = nullptr;
  Widget nullOptionsForm = nullptr;
  Widget mjpegOptionsForm = nullptr;
};
