/*
 * Keeps the steps in one vector, oldest first, with position_ counting those that are done; steps
 * from position_ on are the ones Redo can apply. push cuts off that tail, appends and lets trim
 * drop from the front. saved_ is a position in the same count, so whatever removes steps must
 * adjust it together with position_ and bytes_.
 */
#include "app/UndoHistory.h"

#include <cstdio>
#include <utility>

namespace {

std::string megabytes(size_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1 << 20));
  return text;
}

}  // namespace

std::vector<std::string> UndoHistory::push(const std::string& name, std::unique_ptr<UndoChange> change) {
  dropRedoSteps();
  ++pushes_;
  const size_t size = change ? change->bytes() : 0;
  // A step that alone exceeds the bound is refused here, since trim would drop the earlier steps
  // one by one and then this one as well.
  if (size > limit_) {
    const bool had = !steps_.empty();
    clear();
    // The step cannot be taken back; what was saved is no longer a state
    // the history can reach.
    saved_ = -1;
    std::vector<std::string> notes;
    notes.push_back("Undo: " + name + " needs " + megabytes(size) + ", more than the history holds (" +
                    megabytes(limit_) + "); it cannot be undone" +
                    (had ? " and the earlier steps were cleared." : "."));
    return notes;
  }
  Step step;
  step.name = name;
  step.change = std::move(change);
  step.bytes = size;
  steps_.push_back(std::move(step));
  bytes_ += size;
  ++position_;
  return trim();
}

bool UndoHistory::undo() {
  if (!canUndo()) return false;
  // The step to take back is at position_ - 1 and the one to redo at position_, so undo moves
  // before it applies and redo after.
  --position_;
  steps_[position_].change->apply(false);
  return true;
}

bool UndoHistory::redo() {
  if (!canRedo()) return false;
  steps_[position_].change->apply(true);
  ++position_;
  return true;
}

void UndoHistory::moveTo(size_t position) {
  if (position > steps_.size()) position = steps_.size();
  while (position_ > position) undo();
  while (position_ < position) redo();
}

std::vector<std::string> UndoHistory::names() const {
  std::vector<std::string> out;
  out.reserve(steps_.size());
  for (const Step& s : steps_) out.push_back(s.name);
  return out;
}

std::vector<std::string> UndoHistory::setLimit(size_t bytes) {
  limit_ = bytes;
  return trim();
}

void UndoHistory::clear() {
  // The saved state stays reachable only if the history stood on it.
  saved_ = atSaved() ? 0 : -1;
  steps_.clear();
  position_ = 0;
  bytes_ = 0;
}

void UndoHistory::dropRedoSteps() {
  // A save among the steps undone can no longer be reached.
  if (saved_ > long(position_)) saved_ = -1;
  while (steps_.size() > position_) {
    bytes_ -= steps_.back().bytes;
    steps_.pop_back();
  }
}

std::vector<std::string> UndoHistory::trim() {
  size_t dropped = 0;
  while (bytes_ > limit_ && !steps_.empty()) {
    bytes_ -= steps_.front().bytes;
    steps_.erase(steps_.begin());
    ++dropped;
    if (position_ > 0) --position_;
    // The saved position moves down with the steps: 3 becomes 2. From 0 it becomes -1, as the
    // state before the oldest step goes with that step.
    saved_ = saved_ > 0 ? saved_ - 1 : -1;
  }
  std::vector<std::string> notes;
  if (dropped > 0)
    notes.push_back("Undo: the " + std::to_string(dropped) + " oldest step" + (dropped == 1 ? "" : "s") +
                    " went to keep the history within " + megabytes(limit_) + ".");
  return notes;
}
