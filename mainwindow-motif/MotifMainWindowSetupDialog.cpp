// The problem set-up dialog of the main window, built once at start-up
// with the controller's client, and the Body menu's hide options.
#include "mainwindow-motif/MotifMainWindow.h"

typedef MotifMainWindow::Impl MW;

void MW::createProblemSetupWindow() {
  if (setupDialog.isBuilt()) return;
  setupDialog.setSharedContextSlot(&sharedContext);
  setupDialog.setClient(&setupDialogClient);
  setupDialog.create(setupDialog, mainForm, "setupDialog", VwArgList());
}

// Null until the widgets exist, like the cameras window: the controller
// keeps the marker selection itself meanwhile.
ProblemSetupWindow* MW::problemSetupWindow() { return setupDialog.isBuilt() ? &setupDialog : nullptr; }

void MW::showSetupWindow() { _showProblemSetupWindow(true); }

void MW::postSetupWindowUpdate(Transaction& t) {
  if (setupDialog.isBuilt()) setupDialog.postRedraw(t);
}

void MW::refreshSetupWindow() {
  Transaction t;
  postSetupWindowUpdate(t);
}

bool MW::setupWindowWasOpen() { return setupDialog.isOpen(); }
void MW::restoreSetupWindowState(const WindowState& state) { setupDialog.restore(state); }

void MW::HideOptionsClient::hiddenChanged() {
  Transaction t;
  impl->postRedraw2DView(t);
}
