/*
 * Fills the dialog's child area with its one scale control.
 */
#include "windows/motif/ScaleTextDialog.h"

void ScaleTextDialog::createContents(Widget childArea) {
  VwArgList args;
  args.attachForm("LRTB");
  scale.create(childArea, "scaleText", args);
  scale.manage();
}
