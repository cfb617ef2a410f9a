/*
 * Collects what the steps report as prefixed lines of text and carries the window states from the
 * project opened to the one saved. Messages come in through showError, reportPendingError and a
 * failed importImageSet, all by way of collect, and go out through takeMessages.
 */
#include "road/HeadlessController.h"

#include "animation/VagGraphicModel.h"
#include "toolkit/VtExceptionHandler.h"

HeadlessController::HeadlessController() = default;
HeadlessController::~HeadlessController() = default;

std::vector<std::string> HeadlessController::takeMessages() {
  std::vector<std::string> out;
  // The swap leaves the member empty, so each message is handed over once.
  out.swap(messages_);
  return out;
}

void HeadlessController::collect(const char* prefix, const VtStr& text) {
  // chars() may be null, and a std::string can't be built from a null pointer; such a text leaves
  // the prefix alone.
  messages_.push_back(std::string(prefix) + (text.chars() ? text.chars() : ""));
}

void HeadlessController::setFrameScaleRange(FrameRange range, FrameRange viewRange, int frame) {
  frameScaleRange_ = range;
  frameScaleView_ = viewRange;
  frameScaleFrame_ = frame;
}

void HeadlessController::frameScaleRange(int& first, int& last) {
  first = frameScaleRange_.first;
  last = frameScaleRange_.second;
}

void HeadlessController::viewBounds(int& x0, int& x1, int& y0, int& y1) {
  x0 = 0;
  x1 = 639;
  y0 = 0;
  y1 = 479;
}

bool HeadlessController::reportPendingError() {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Read before the chain is cleared below, since warnings are collected too but only an error
  // makes the result true.
  const bool error = chain.hasError();
  // Oldest first, as they happened.
  std::vector<const VtExceptionHandler::Entry*> entries;
  // The chain runs from newest to oldest, hence the list that is then walked backwards.
  for (const VtExceptionHandler::Entry* e = chain.newestEntry(); e; e = e->next()) entries.push_back(e);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    collect((*it)->isError() ? "ERROR: " : "WARNING: ", (*it)->message());
  // The entries gathered above are pointers into the chain, so it is cleared only once their texts
  // have been copied.
  chain.clear();
  return error;
}

void HeadlessController::showError(const VtStr& text) { collect("ERROR: ", text); }

void HeadlessController::deleteGraphicModel(VagGraphicModel* model) { delete model; }

bool HeadlessController::importImageSet(const VtStr& pattern, int first, int last, bool deinterlace) {
  // The newest entry before the import serves as a mark: on failure a message is collected only if
  // the import itself added one, not for an entry that was already there.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const bool found = _importImageSet(pattern, first, last, deinterlace);
  if (!found && VtGlobalExceptionHandler().newestEntry() != mark)
    collect("ERROR: ", VtGlobalExceptionHandler().newestEntry()->message());
  return found;
}

void HeadlessController::selectedBody(AnimSet*& animSet, int& bodyId) {
  // Null and 0 stand for no selection.
  animSet = nullptr;
  bodyId = 0;
}

void HeadlessController::restoreThreeDViewState(const ThreeDViewOptions& options) {
  states_.threeDViewOptions = options;
}

void HeadlessController::saveWindowStates(PendravineProject& project) {
  project.threeDViewOptions = states_.threeDViewOptions;
  project.camerasOptions = states_.camerasOptions;
  project.problemSetupOptions = states_.problemSetupOptions;
  project.markerOptions = states_.markerOptions;
  project.varOptions = states_.varOptions;
  project.trackingOptions = states_.trackingOptions;
  project.keyFramesOptions = states_.keyFramesOptions;
  project.colorCubeOptions = states_.colorCubeOptions;
}
