#pragma once
// A command that runs over frames and cameras (Generate Raw Data, the batch
// image commands, the optimisations) meets frames it cannot load: a missing
// channel file fails on every frame of its camera. The run tells each
// camera's trouble once: the first failure keeps the loader's messages, the
// later ones of the same camera are only counted, and when the run has
// ended the messages go on the chain together, so that no box opens over
// the work dialog while it works. The frames that load are still processed.
#include <set>
#include <string>
#include <vector>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"

class FrameFailures {
 public:
  // A frame of the camera (named as the closing message names it) could
  // not be loaded; messages are what the load put on the chain, possibly
  // nothing. A frame already counted for the camera counts once.
  void add(const VtStr& camera, int frame, const VtExceptionHandler& messages);
  bool empty() const { return cameras_.empty(); }
  // The frames the camera lost so far.
  int failures(const VtStr& camera) const;
  // A source (a take's channel) whose host gave no answer within its
  // deadline: the rest of the run asks it no more.
  void markSilent(const VtStr& source) { silent_.insert(source.isNull() ? "" : source.chars()); }
  bool isSilent(const VtStr& source) const {
    return silent_.count(source.isNull() ? "" : source.chars()) > 0;
  }

  // Puts on the chain, for each camera in the order of its first failure,
  // the messages of that failure; then one closing message with a line
  // "N frames of camera C could not be loaded." for each camera that lost
  // more frames than that one or whose failure said nothing. Empties the
  // collector; true when it put anything.
  bool report(VtExceptionHandler& chain);

 private:
  struct Camera {
    VtStr name;
    VtExceptionHandler first;
    std::set<int> frames;
  };
  std::vector<Camera> cameras_;
  std::set<std::string> silent_;
};

// While a run lives, the frame loads of the controller report to its
// collector (through the slot the controller reads) instead of to the
// operator. A run begun inside another joins it, so that the outermost one
// reports once for all.
class FrameFailureRun {
 public:
  explicit FrameFailureRun(FrameFailures*& active);
  ~FrameFailureRun() { finish(); }
  FrameFailureRun(const FrameFailureRun&) = delete;
  FrameFailureRun& operator=(const FrameFailureRun&) = delete;

  // Ends the collecting; the outermost run then puts the messages on the
  // process-wide chain, or on the one given. True when it put any (once).
  bool finish() { return finish(VtGlobalExceptionHandler()); }
  bool finish(VtExceptionHandler& chain);

 private:
  FrameFailures*& active_;
  FrameFailures own_;
  bool outermost_;
  bool finished_ = false;
};
