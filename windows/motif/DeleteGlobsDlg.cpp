/*
 * Wraps a FrameCamChoice, made in the constructor and owned here, so that both scopes can be read
 * even before createContents builds the menus.
 */
#include "windows/motif/DeleteGlobsDlg.h"

#include "windows/motif/FrameChoice.h"

DeleteGlobsDlg::DeleteGlobsDlg() : choice_(new FrameCamChoice) {
  setTitle("Delete Unidentified Globs");
  setModal(true);
  setButtons(2);
}

DeleteGlobsDlg::~DeleteGlobsDlg() { delete choice_; }

int DeleteGlobsDlg::frames() const { return choice_->frames(); }

int DeleteGlobsDlg::cameras() const { return choice_->cameras(); }

void DeleteGlobsDlg::createContents(Widget childArea) { choice_->createMenus(childArea); }
