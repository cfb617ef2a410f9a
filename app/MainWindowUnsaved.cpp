// Unsaved changes: the project counts as changed when a save now would
// write other than what the last open, New or save left. The settings are
// compared as the project file words them, so nothing a save writes can be
// overlooked; the documents, which may be large, are compared with copies
// in memory instead of being written out.
#include <algorithm>
#include <sstream>

#include "app/MainWindow.h"
#include "app/UndoRecorder.h"

namespace {

// The dialogs' places and open flags are written with the project but are
// no work of the operator's: moving a window asks nothing.
void dropWindowPlaces(PendravineProject& project) {
  project.threeDViewOptions.window = WindowState();
  for (WindowState* w :
       {&project.camerasOptions, &project.markerOptions, &project.varOptions, &project.problemSetupOptions,
        &project.trackingOptions, &project.keyFramesOptions, &project.colorCubeOptions})
    *w = WindowState();
}

}  // namespace

std::string MainWindow::Impl::_settingsText() {
  PendravineProject project;
  _fillProject(project, false);
  dropWindowPlaces(project);
  std::ostringstream out;
  // A project the writer refuses cannot be saved as it stands: it never
  // matches, so the question comes and its Save tells why.
  if (!project.write(out)) {
    static unsigned long refusals = 0;
    out << "\nrefused " << ++refusals;
  }
  return out.str();
}

std::vector<const FileObjBase*> MainWindow::Impl::_documentHolders() const {
  std::vector<const FileObjBase*> holders = {&problemSetup.probDef, &problemSetup.bodyDef,
                                             &problemSetup.limits, &problemSetup.searchParams, &motion};
  for (const CameraSet* set : cameraSets.sets) {
    holders.push_back(&set->rawData);
    holders.push_back(&set->globIds);
    holders.push_back(&set->calibration);
  }
  return holders;
}

bool MainWindow::Impl::hasUnsavedChanges() {
  if (!savedStateTaken) return false;
  const std::vector<const FileObjBase*> holders = _documentHolders();
  if (holders.size() != savedDocuments.size()) return true;
  for (size_t i = 0; i < holders.size(); ++i)
    if (!savedDocuments[i]->sameAs(*holders[i])) return true;
  // The writer's messages about the settings belong to a real save.
  const VtExceptionHandler kept(VtGlobalExceptionHandler());
  const bool differs = _settingsText() != savedSettings;
  VtGlobalExceptionHandler() = kept;
  return differs;
}

void MainWindow::Impl::markProjectSaved() {
  // The save holds the changes so far: they are a step before it.
  if (undoRecorder) {
    recordUndoStep();
    undoRecorder->history.markSaved();
  }
  const VtExceptionHandler kept(VtGlobalExceptionHandler());
  savedSettings = _settingsText();
  VtGlobalExceptionHandler() = kept;
  savedDocuments.clear();
  for (const FileObjBase* holder : _documentHolders()) savedDocuments.push_back(holder->copy());
  savedStateTaken = true;
  if (unsavedMarkShown) {
    unsavedMarkShown = false;
    _updateTitle();
  }
}

void MainWindow::Impl::refreshUnsavedMark() {
  const bool changed = hasUnsavedChanges();
  if (changed == unsavedMarkShown) return;
  unsavedMarkShown = changed;
  _updateTitle();
}

VtStr MainWindow::Impl::_projectName() const {
  if (projectPath.isNull()) return VtStr("Untitled");
  const char* chars = projectPath.chars();
  const char* last = chars;
  for (const char* c = chars; *c; ++c)
    if (*c == '/' || *c == '\\') last = c + 1;
  return VtStr(last);
}

bool MainWindow::Impl::mayDropProject(const char* before) {
  if (!hasUnsavedChanges()) return true;
  VtStr question;
  question.format("Save changes to %s before %s?", _projectName().chars(), before);
  switch (askSaveChanges(question)) {
    case kSaveChanges:
      return saveProjectToItsPath();
    case kDropChanges:
      return true;
    default:
      return false;
  }
}

int MainWindow::Impl::identifiedFrameCount(const CameraSet& set, int first, int last) {
  const GlobIdData& ids = *set.globIds.data;
  int frames = 0;
  for (int f = std::max(first, 1); f <= last && f <= ids.count(); ++f) {
    for (int c = 1; c <= ids.cameraSlots(); ++c) {
      const VhGIDFrameCam* record = ids.record(f, c);
      if (record && record->hasIdentified()) {
        ++frames;
        break;
      }
    }
  }
  return frames;
}
