#pragma once
// The controller's side of Undo: what a save writes, as it stood after the
// last step, against which the next step is told. A step keeps only what
// differs: the raw data and glob ids by frame (all cameras of a frame
// together), the motion by frame, and the small documents and settings
// (calibrations, problem set-up, camera-set parameters, options) whole.
//
// Any command records itself with one call: an UndoScope over its work,
// or, for a command that runs on over idle turns, startUndoStep at its
// start and recordUndoStep once it ends (a Stop part-way included).
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/UndoHistory.h"

class UndoRecorder {
 public:
  explicit UndoRecorder(MainWindow::Impl& impl);
  ~UndoRecorder();
  UndoRecorder(const UndoRecorder&) = delete;
  UndoRecorder& operator=(const UndoRecorder&) = delete;

  // The changes since the last step become one step of that name; nothing
  // when nothing a save writes changed. Notes for the message area come
  // back (steps dropped, history cleared).
  std::vector<std::string> record(const std::string& name);
  // The history starts over from the model as it stands (an open, New).
  void reset();

  UndoHistory history;

  // What the model held after the last step (the baseline), per part.
  struct Baseline;
  struct Change;

 private:
  friend struct Change;
  void capture();
  MainWindow::Impl& impl_;
  std::unique_ptr<Baseline> baseline_;
};

// Records the changes made during its life as one step of the name; what
// was changed before it, unrecorded, becomes a step of its own first.
class UndoScope {
 public:
  UndoScope(MainWindow::Impl& impl, const char* name) : impl_(impl) { impl_.startUndoStep(name); }
  ~UndoScope() { impl_.recordUndoStep(); }
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;

 private:
  MainWindow::Impl& impl_;
};
