// The frame searches over an animation tree, written once on the range
// finder's per-animation answers: a child's frame c is frame c + its offset
// in the parent, and only results at or after the parent's first frame
// number count.
#include <cstdio>
#include <cstdlib>

#include "animation/VagAnim.h"
#include "animation/VagRangeFinder.h"

namespace {

int startOf(const VagAnim* anim) { return anim->firstFrameNumber; }

// Between the earlier p and the later n around f, -1 for a missing one.
int nearestOf(int f, int p, int n, int direction) {
  if (p == -1 && n == -1) return -1;
  if (p == -1) return n;
  if (n == -1) return p;
  // The smaller distance wins: for f = 10, p = 7 and n = 12 the distances are 3 and 2, so 12 is
  // returned.
  if (f - p < n - f) return p;
  if (f - p > n - f) return n;
  // Reached on a tie, such as p = 8 and n = 12 around 10: direction 0 takes the later frame, 1 the
  // earlier. Another value aborts, but not before a tie occurs.
  if (direction == 0) return n;
  if (direction == 1) return p;
  fprintf(stderr, "Invalid search direction.\n");
  abort();
}

}  // namespace

// A count of 0 returns the frame unchecked, and running out of frames ends the walk with -1.
int VagRangeFinder::stepOwn(const VagAnim* anim, int frame, int count) {
  int f = frame;
  for (int i = 0; i < count && f != -1; ++i) f = nextFrame(anim, f);
  return f;
}

bool VagRangeFinder::hasOwnData(const VagAnim* anim, int frame) {
  // The search is strictly after the frame it is given, so starting one earlier finds this very
  // frame if it has data.
  return nextFrame(anim, frame - 1) == frame;
}

int VagRangeFinder::nearestOwn(const VagAnim* anim, int frame, int direction) {
  if (hasOwnData(anim, frame)) return frame;
  return nearestOf(frame, previousFrame(anim, frame), nextFrame(anim, frame), direction);
}

int VagRangeFinder::previousInTree(const VagAnim* anim, int frame) {
  int r = previousFrame(anim, frame);
  for (const VagAnim* c : anim->children) {
    // The offset is subtracted going down and added coming back: with offset 10, frame 25 is asked
    // of the child as 15, and its answer 12 returns as 22.
    const int p = previousInTree(c, frame - c->frameOffset);
    if (p == -1) continue;
    const int q = p + c->frameOffset;
    if (q >= startOf(anim) && (r == -1 || q > r)) r = q;
  }
  return r;
}

int VagRangeFinder::nextInTree(const VagAnim* anim, int frame) {
  // Without raising the start, a child could answer with a frame before the parent's first one,
  // which is rejected below and hides a later valid one. With parent start 0, offset -5 and child
  // frames 1 and 8, a search from -10 would get 1, that is -4; from -1 it gets 8, that is 3.
  const int g = frame < startOf(anim) ? startOf(anim) - 1 : frame;
  int r = nextFrame(anim, g);
  for (const VagAnim* c : anim->children) {
    const int n = nextInTree(c, g - c->frameOffset);
    if (n == -1) continue;
    const int q = n + c->frameOffset;
    if (q >= startOf(anim) && (r == -1 || q < r)) r = q;
  }
  return r;
}

bool VagRangeFinder::hasDataInTree(const VagAnim* anim, int frame) {
  return nextInTree(anim, frame - 1) == frame;
}

int VagRangeFinder::stepInTree(const VagAnim* anim, int frame, int count) {
  if (frame == -1) return -1;
  int g = frame;
  for (int i = 0; i < count; ++i) g = nextInTree(anim, g);
  if (g != frame) return g;
  // A root without motion of its own (a scene) still answers for the tree.
  return hasDataInTree(anim, frame) ? frame : -1;
}

int VagRangeFinder::firstInTree(const VagAnim* anim) { return nextInTree(anim, startOf(anim) - 1); }

int VagRangeFinder::lastInTree(const VagAnim* anim) {
  if (firstInTree(anim) == -1) return -1;
  int r = hasData(anim) ? lastFrame(anim) : 0;
  for (const VagAnim* c : anim->children) {
    // An empty child's -1 plus its offset would pass for a real frame: offset 20 would give 19.
    if (firstInTree(c) == -1) continue;
    const int q = lastInTree(c) + c->frameOffset;
    if (q > r) r = q;
  }
  return r;
}

int VagRangeFinder::countInRange(const VagAnim* anim, int first, int last) {
  if (first == -1 || last == -1 || firstInTree(anim) == -1) return 0;
  // One before the first frame to count, since nextInTree looks strictly after d. With start 1,
  // range 0 to 5 and frames 1, 3, 5, 8, d starts at 0 and the count is 3. A frame shared by
  // several children counts once.
  int d = (first > startOf(anim) ? first : startOf(anim)) - 1;
  if (d >= last) return 0;
  int count = 0;
  while (d < last) {
    d = nextInTree(anim, d);
    if (d == -1 || d > last) break;
    ++count;
  }
  return count;
}

int VagRangeFinder::nearestInTree(const VagAnim* anim, int frame, int direction) {
  if (hasDataInTree(anim, frame)) return frame;
  return nearestOf(frame, previousInTree(anim, frame), nextInTree(anim, frame), direction);
}

void VagRangeFinder::frameRanges(std::map<const VagAnim*, std::pair<int, int>>& ranges, const VagAnim* anim) {
  int first = nextFrame(anim, startOf(anim) - 1);
  int last = lastFrame(anim);
  for (const VagAnim* c : anim->children) {
    // The child's range must be in the map before it is read on the next line.
    frameRanges(ranges, c);
    const std::pair<int, int> child = ranges[c];
    if (child.first == -1) continue;
    const int o = c->frameOffset;
    // Computed before first, because both lines test first == -1 to see whether a range exists
    // yet. A parent range 5 to 20 and a child range 1 to 30 at offset 10 give 5 to 40.
    last = (first == -1 || child.second + o >= last) ? child.second + o : last;
    first = (first == -1 || child.first + o < first) ? child.first + o : first;
  }
  ranges.insert({anim, {first, last}});
}
