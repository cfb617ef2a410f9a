/*
 * Keeps one record per camera name, in order of first failure, and replays the records onto a
 * chain when the run ends. FrameFailureRun puts its own collector in the caller's slot if that is
 * empty; a nested run leaves the slot alone. Finishing the outermost run empties the slot, then
 * reports.
 */
#include "app/FrameFailures.h"

#include <vector>

namespace {

// The entries of a chain, oldest first.
std::vector<const VtExceptionHandler::Entry*> oldestFirst(const VtExceptionHandler& chain) {
  std::vector<const VtExceptionHandler::Entry*> entries;
  for (const VtExceptionHandler::Entry* e = chain.newestEntry(); e; e = e->next())
    entries.insert(entries.begin(), e);
  return entries;
}

}  // namespace

void FrameFailures::add(const VtStr& camera, int frame, const VtExceptionHandler& messages) {
  // A null name and an empty one share a record.
  const VtStr name = camera.isNull() ? VtStr("") : camera;
  for (Camera& c : cameras_)
    if (c.name == name) {
      c.frames.insert(frame);
      return;
    }
  Camera c;
  c.name = name;
  c.first = messages;
  c.frames.insert(frame);
  cameras_.push_back(c);
}

int FrameFailures::failures(const VtStr& camera) const {
  const VtStr name = camera.isNull() ? VtStr("") : camera;
  for (const Camera& c : cameras_)
    if (c.name == name) return int(c.frames.size());
  return 0;
}

bool FrameFailures::report(VtExceptionHandler& chain) {
  if (cameras_.empty()) return false;
  VtStr closing;
  for (const Camera& c : cameras_) {
    for (const VtExceptionHandler::Entry* e : oldestFirst(c.first)) {
      if (e->isWarning())
        chain.addWarning(e->message());
      else
        chain.addError(e->message());
    }
    const int frames = int(c.frames.size());
    // A single failed frame that left messages needs no closing line: frames {7} add none, while
    // {7, 8, 9} give "3 frames of camera ...".
    if (frames == 1 && c.first.hasMessages()) continue;
    VtStr line;
    if (frames == 1)
      line.format("1 frame of camera %s could not be loaded.", c.name.chars());
    else
      line.format("%d frames of camera %s could not be loaded.", frames, c.name.chars());
    closing = closing.isNull() ? line : closing + "\n" + line;
  }
  // Newest, so that the box shows it first; the reasons are below it.
  if (!closing.isNull()) chain.addError(closing);
  // Sources marked silent stay marked.
  cameras_.clear();
  return true;
}

FrameFailureRun::FrameFailureRun(FrameFailures*& active) : active_(active), outermost_(active == nullptr) {
  if (outermost_) active_ = &own_;
}

bool FrameFailureRun::finish(VtExceptionHandler& chain) {
  // The destructor calls this again after an explicit finish; without the flag it would clear a
  // slot that a later run may have taken.
  if (finished_) return false;
  finished_ = true;
  if (!outermost_) return false;
  active_ = nullptr;
  return own_.report(chain);
}
