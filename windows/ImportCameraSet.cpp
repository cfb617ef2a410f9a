/*
 * Turns view events into model calls; a failed read returns before the listing, leaving the view's
 * names alone.
 */
#include "windows/ImportCameraSet.h"

bool ImportCameraSetController::projectPathEntered(const VtStr& path) {
  if (!model->readProject(path)) return false;
  view->listCameraSets(*model);
  return true;
}

void ImportCameraSetController::importPressed() {
  const VtDArray<int> positions = view->selectedCameraSets();
  model->importCameraSets(positions);
  view->hide();
}
