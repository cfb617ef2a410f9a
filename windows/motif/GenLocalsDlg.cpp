/*
 * Wraps an owned FrameChoice that is constructed with 1, so that its menu also offers "Key
 * Frames".
 */
#include "windows/motif/GenLocalsDlg.h"

#include "windows/motif/FrameChoice.h"

GenLocalsDlg::GenLocalsDlg() : choice_(new FrameChoice(1)) {
  setTitle("Generate Locals");
  setButtons(2);
}

GenLocalsDlg::~GenLocalsDlg() { delete choice_; }

int GenLocalsDlg::frames() const { return choice_->frames(); }

void GenLocalsDlg::createContents(Widget childArea) { choice_->createMenu(childArea); }
