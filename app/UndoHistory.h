#pragma once
// The history of the changes to a project that Undo takes back and Redo
// does again: one step per command, each holding only what its command
// changed, with the steps' bytes held under a bound (the oldest go first).
// Plain data: the controller records the steps, the window shows them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// What one step changed, able to put the project back to either side.
class UndoChange {
 public:
  virtual ~UndoChange() = default;
  // The project as it was before the command (forward false) or after it.
  virtual void apply(bool forward) = 0;
  // The memory the change holds.
  virtual size_t bytes() const = 0;
};

class UndoHistory {
 public:
  static constexpr size_t kDefaultLimit = size_t(256) << 20;

  // Adds a step after the current position; the steps that were undone go.
  // Returns the notes for the message area: steps dropped to stay within
  // the bound, or the history cleared for a step larger than the bound
  // (that step itself is not kept then).
  std::vector<std::string> push(const std::string& name, std::unique_ptr<UndoChange> change);

  bool canUndo() const { return position_ > 0; }
  bool canRedo() const { return position_ < steps_.size(); }
  // Empty when there is nothing to take back or to do again.
  std::string undoName() const { return canUndo() ? steps_[position_ - 1].name : std::string(); }
  std::string redoName() const { return canRedo() ? steps_[position_].name : std::string(); }
  // False, and nothing changes, when there is nothing to undo or redo.
  bool undo();
  bool redo();
  // Undoes or redoes until `position` steps are done (0: all taken back).
  void moveTo(size_t position);

  // The names of all the steps, oldest first; the first `position()` are done.
  std::vector<std::string> names() const;
  size_t position() const { return position_; }
  size_t count() const { return steps_.size(); }
  size_t bytes() const { return bytes_; }
  // How many steps were ever pushed: tells a caller whether its record made one.
  size_t pushes() const { return pushes_; }

  size_t limit() const { return limit_; }
  // A smaller bound drops the oldest steps at once; returns the notes.
  std::vector<std::string> setLimit(size_t bytes);

  // The position that the last save left: the project is saved exactly
  // when the history stands there again.
  void markSaved() { saved_ = long(position_); }
  bool atSaved() const { return saved_ == long(position_); }
  void clear();

 private:
  struct Step {
    std::string name;
    std::unique_ptr<UndoChange> change;
    size_t bytes = 0;
  };
  void dropRedoSteps();
  std::vector<std::string> trim();

  std::vector<Step> steps_;
  size_t position_ = 0;
  size_t bytes_ = 0;
  size_t pushes_ = 0;
  size_t limit_ = kDefaultLimit;
  // -1 when no position of the history is the saved state (it was dropped
  // or undone past and replaced).
  long saved_ = 0;
};
