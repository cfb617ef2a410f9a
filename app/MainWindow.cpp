#include "app/MainWindow.h"

#include <cstdlib>

bool MainWindow::hasSelectedGlobs() const { return constImpl()->selectedGlobs.count() > 0; }

int MainWindow::selectedGlobCount() const { return constImpl()->selectedGlobs.count(); }

int MainWindow::currentFrameId() const { return constImpl()->cameraSets.current->currentFrame; }

MainWindow::Impl::Impl() : trackingWindowClient(this), setupDialogClient(this), markerDialogClient(this) {}

MainWindow::Impl::~Impl() {
  free(globRuns);
  globRuns = nullptr;
  free(matchBuffer);
  matchBuffer = nullptr;
}
