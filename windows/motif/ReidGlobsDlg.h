#pragma once
// "Reid Unidentified Globs": the id of the selected marker (shown, not
// editable), the id its globs get, and the frames and cameras over which
// the main window's OK action swaps them.
#include "widgets/VwDialog.h"

class ReidGlobsDlg : public VwDialog<ReidGlobsDlg> {
 public:
  ReidGlobsDlg();
  ~ReidGlobsDlg() override;

  void setFromId(int id);
  int fromId() const;
  // Set by the OK check only.
  int newId() const;
  // The table values of the frame and camera menus.
  int frameScope() const;
  int cameraScope() const;

  bool okAllowed() override { return _verifyOk(); }
  void createContents(Widget childArea) override { build(childArea); }
  void build(Widget parent);
  // Reads "toText" as the new id (1 and up); a refusal shows the kit's
  // error box naming "New Id" and keeps the dialog open.
  bool _verifyOk();

 private:
  struct Private;
  Private* p_;
};
