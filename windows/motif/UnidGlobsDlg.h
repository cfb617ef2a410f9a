#pragma once
// "Unidentify Globs": over which frames and cameras the identification of
// the selected markers' globs is removed. The dialog only collects the
// choice; the main window's OK hook reads it back and does the work.
#include "toolkit/VtArray.h"
#include "widgets/VwArgList.h"
#include "widgets/VwDialog.h"

class UnidGlobsDlg : public VwDialog<UnidGlobsDlg> {
 public:
  UnidGlobsDlg();
  ~UnidGlobsDlg() override;

  // An exact copy of the ids.
  void setMarkerIds(const VtArray<int>& ids);
  VtDArray<int> markerIds() const;
  // The table values of the two menus (0 before the widgets exist).
  int frames() const;
  int cameras() const;

  bool okAllowed() override { return true; }
  void createContents(Widget childArea) override;

  // Widget helpers kept beside the dialog; its contents are the two menus
  // only. A managed text field, 3 columns whatever the extra resources say.
  static Widget createTextField(Widget parent, const char* name, const VwArgList& extra);
  // A managed label gadget with the text, then the extra resources.
  static Widget createLabel(Widget parent, const char* name, const char* text, const VwArgList& extra);

 private:
  struct LocalData;
  LocalData* d_;
};
