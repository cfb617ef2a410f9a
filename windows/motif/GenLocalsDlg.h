#pragma once
// "Generate Locals": over which frames the markers' local positions are
// generated; the main window's OK hook reads the choice back.
#include "widgets/VwDialog.h"

class FrameChoice;

class GenLocalsDlg : public VwDialog<GenLocalsDlg> {
 public:
  GenLocalsDlg();
  ~GenLocalsDlg() override;

  // The table value of the menu (0 before the widgets exist).
  int frames() const;
  void createContents(Widget childArea) override;

 private:
  FrameChoice* choice_;
};
