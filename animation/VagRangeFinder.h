#pragma once
// Where the frames with data of an animation are: first, last, the one
// before or after a frame. The per-animation answers are virtual; the
// searches over a whole animation tree (children shifted by their frame
// offsets) are non-virtual operations built on them
// (animation/VagTreeFrameSearch.cpp). -1 means no frame throughout.
//
// The animation's wrappers of the searches are VagAnim's (animation/VagAnim.h):
// previousInTree is previousFrameWithData, stepInTree stepFrame, firstInTree
// and lastInTree firstFrameWithData and lastFrameWithData, hasDataInTree
// hasFrameWithDataAt, nearestOwn nearestOwnFrame, nearestInTree
// nearestFrameWithData, countInRange countFramesWithData.
#include <map>
#include <utility>

class VagAnim;

class VagRangeFinder {
 public:
  virtual ~VagRangeFinder() = default;
  virtual int firstFrame(const VagAnim* anim);
  virtual int lastFrame(const VagAnim* anim) { return _lastFrame(anim); }
  virtual bool hasData(const VagAnim* anim) = 0;
  virtual int previousFrame(const VagAnim* anim, int frame) = 0;
  virtual int nextFrame(const VagAnim* anim, int frame) = 0;
  virtual int _lastFrame(const VagAnim* anim) = 0;

  // ---- Searches over the animation alone ----
  int stepOwn(const VagAnim* anim, int frame, int count);
  bool hasOwnData(const VagAnim* anim, int frame);
  // Ties go to the later frame with direction 0, to the earlier with 1;
  // another direction aborts.
  int nearestOwn(const VagAnim* anim, int frame, int direction);

  // ---- Searches over the animation and its descendants ----
  int previousInTree(const VagAnim* anim, int frame);
  int nextInTree(const VagAnim* anim, int frame);
  bool hasDataInTree(const VagAnim* anim, int frame);
  int stepInTree(const VagAnim* anim, int frame, int count);
  int firstInTree(const VagAnim* anim);
  int lastInTree(const VagAnim* anim);
  int countInRange(const VagAnim* anim, int first, int last);
  int nearestInTree(const VagAnim* anim, int frame, int direction);
  // Every animation of the tree with its (first, last), children widened by
  // their offsets; an entry already there stays.
  void frameRanges(std::map<const VagAnim*, std::pair<int, int>>& ranges, const VagAnim* anim);
};

// Answers from the animation's motion and frame index.
class VagDefaultRangeFinder : public VagRangeFinder {
 public:
  bool hasData(const VagAnim* anim) override;
  int previousFrame(const VagAnim* anim, int frame) override;
  int nextFrame(const VagAnim* anim, int frame) override;
  int _lastFrame(const VagAnim* anim) override;
};
