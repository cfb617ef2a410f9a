#pragma once
// "Delete Unidentified Globs": over which frames and cameras the globs that
// carry no marker id are deleted. Its window state is not kept; the main
// window's OK action reads the two choices and does the work.
#include "widgets/VwDialog.h"

class FrameCamChoice;

class DeleteGlobsDlg : public VwDialog<DeleteGlobsDlg> {
 public:
  DeleteGlobsDlg();
  ~DeleteGlobsDlg() override;

  // Frames 1 current, 3 marked, 4 all; cameras 1 current camera, 2 current
  // camera set, 3 all cameras (0 before the widgets exist).
  int frames() const;
  int cameras() const;
  void createContents(Widget childArea) override;

 private:
  FrameCamChoice* choice_;
};
