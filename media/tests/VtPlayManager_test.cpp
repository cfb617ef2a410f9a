#include "media/VtPlayManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class TestClock : public VtPlayClock {
 public:
  int64_t ticks() override { return now; }
  int64_t ticksPerSecond() override { return 100; }
  int64_t now = 1000;
};

// A transport over a sorted frame list, recording what it is told.
class TestPlayer : public VtPlayManager {
 public:
  explicit TestPlayer(std::vector<int> list = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) : frames(std::move(list)) {
    current = frames.front();
    setClock(&clock);
  }

  int currentFrame() override { return current; }
  void setCurrentFrame(int frame) override {
    current = frame;
    ++sets;
  }
  bool isFirstFrame() override { return current == frames.front(); }
  bool isLastFrame() override { return current == frames.back(); }
  void goFirstFrame() override { setCurrentFrame(frames.front()); }
  void goLastFrame() override { setCurrentFrame(frames.back()); }
  int nextFrame(int f) override {
    auto it = std::upper_bound(frames.begin(), frames.end(), f);
    return it == frames.end() ? -1 : *it;
  }
  int previousFrame(int f) override {
    auto it = std::lower_bound(frames.begin(), frames.end(), f);
    return it == frames.begin() ? -1 : *(it - 1);
  }
  int stepLength() override { return length; }
  void frameChanged() override {
    ++changes;
    seen.push_back(current);
  }
  void stopped() override { ++stops; }
  void idle() override {
    ++idles;
    clock.now += 1;
    if (idleHook) idleHook(*this);
  }

  // Calls advance once per tick until playing ends or the ticks run out;
  // the ticks (after start) at which the frame moved.
  std::vector<int> tickSteps(int ticks) {
    std::vector<int> at;
    for (int t = 1; t <= ticks && playing; ++t) {
      clock.now += 1;
      const int before = current;
      advance();
      if (current != before) at.push_back(t);
    }
    return at;
  }

  std::vector<int> frames;
  int current;
  int length = 1;
  int sets = 0, changes = 0, stops = 0, idles = 0;
  std::vector<int> seen;
  void (*idleHook)(TestPlayer&) = nullptr;
  TestClock clock;
};

TEST(VtPlayManager, StepsFollowTheTickTiming) {
  TestPlayer p;
  p.setRate(30);
  p.playForward();
  EXPECT_EQ(p.tickSteps(15), (std::vector<int>{2, 5, 9, 12, 15}));

  // A caller that fell behind gets several steps and one notice.
  TestPlayer late;
  late.setRate(30);
  late.playForward();
  late.clock.now += 10;
  late.advance();
  EXPECT_EQ(late.current, 4);
  EXPECT_EQ(late.changes, 1);

  // A step of three frame periods (sparse frames) costs three times as much.
  TestPlayer sparse;
  sparse.length = 3;
  sparse.setRate(30);
  sparse.playForward();
  sparse.clock.now += 8;  // 5000 + 24000 < 30000
  sparse.advance();
  EXPECT_EQ(sparse.current, 1);
  sparse.clock.now += 1;  // 32000
  sparse.advance();
  EXPECT_EQ(sparse.current, 2);
}

TEST(VtPlayManager, RateZeroStepsOncePerAdvance) {
  TestPlayer p;
  p.playForward();
  for (int64_t gap : {0, 0, 500, 3}) {
    const int before = p.current;
    p.clock.now += gap;
    p.advance();
    EXPECT_EQ(p.current, before + 1) << gap;
  }
}

TEST(VtPlayManager, PlayModesAtTheEnd) {
  // Once at the last frame starts again from the first and stops at the end.
  TestPlayer once;
  once.current = 10;
  once.playForward();
  EXPECT_EQ(once.current, 1);
  once.tickSteps(100);
  EXPECT_EQ(once.current, 10);
  EXPECT_FALSE(once.playing);
  EXPECT_EQ(once.stops, 1);

  // Bounce spends one step reversing, then steps back.
  TestPlayer bounce;
  bounce.mode = VtPlayManager::Bounce;
  bounce.setRate(10);  // one step every 10 ticks, the first after 5
  bounce.current = 9;
  bounce.playForward();
  EXPECT_EQ(bounce.tickSteps(5), (std::vector<int>{5}));
  EXPECT_EQ(bounce.current, 10);
  EXPECT_EQ(bounce.tickSteps(10), std::vector<int>{});
  EXPECT_EQ(bounce.backward, 1);
  EXPECT_EQ(bounce.tickSteps(10), (std::vector<int>{10}));
  EXPECT_EQ(bounce.current, 9);

  // Cycle jumps to the first frame, or to the range start.
  for (int rangeStart : {0, 3}) {
    TestPlayer cycle;
    cycle.mode = VtPlayManager::Cycle;
    cycle.rangeStart = rangeStart;
    cycle.rangeEnd = rangeStart ? 8 : 0;
    cycle.current = rangeStart ? 8 : 10;
    cycle.backward = 0;
    cycle.playing = true;  // already playing at the end
    cycle.advance();
    EXPECT_EQ(cycle.current, rangeStart ? 3 : 1);
    EXPECT_EQ(cycle.changes, 1);
    EXPECT_TRUE(cycle.playing);
  }
}

TEST(VtPlayManager, StopFramesAndStopRequests) {
  TestPlayer p;
  p.current = 4;
  p.stopFrame = 4;
  p.playForward();
  p.advance();
  EXPECT_FALSE(p.playing);
  EXPECT_EQ(p.current, 4);
  EXPECT_EQ(p.stopFrame, 0);
  EXPECT_EQ(p.stops, 1);
  p.playForward();
  p.tickSteps(20);
  EXPECT_EQ(p.current, 10);

  TestPlayer q;
  q.setRate(30);
  q.playForward();
  q.stopRequested = true;
  q.clock.now += 1;
  q.advance();
  EXPECT_FALSE(q.playing);
  EXPECT_EQ(q.stops, 1);
  q.playForward();
  EXPECT_FALSE(q.stopRequested);
}

TEST(VtPlayManager, RangesOverSparseFrames) {
  TestPlayer p({1, 5, 9});
  struct Case {
    int bound, start, end;
  } cases[] = {{3, 5, 1}, {9, 9, 9}, {12, 12, 9}, {5, 5, 5}, {7, 9, 5}};
  for (const Case& c : cases) {
    p.rangeStart = p.rangeEnd = c.bound;
    EXPECT_EQ(p.rangeStartFrame(), c.start) << c.bound;
    EXPECT_EQ(p.rangeEndFrame(), c.end) << c.bound;
  }
  // Nothing between the bounds: rewind stays put.
  p.rangeStart = 6;
  p.rangeEnd = 8;
  p.current = 5;
  p.rewind();
  EXPECT_EQ(p.sets, 0);
  p.rangeEnd = 9;
  p.rewind();
  EXPECT_EQ(p.current, 6);  // the raw bound
}

TEST(VtPlayManager, OneBoundSetUsesTheListsOwnEnd) {
  // Only an end bound: playing forward from below it is not "outside".
  TestPlayer p;
  p.rangeEnd = 6;
  p.current = 3;
  p.playForward();
  EXPECT_EQ(p.current, 3);
  EXPECT_EQ(p.changes, 0);
  p.tickSteps(20);
  EXPECT_EQ(p.current, 6);

  // Only an end bound in Cycle: the jump goes to the first frame, not 0.
  TestPlayer c;
  c.mode = VtPlayManager::Cycle;
  c.rangeEnd = 6;
  c.current = 6;
  c.playing = true;
  c.advance();
  EXPECT_EQ(c.current, 1);
  // Backward with only a start bound: from below it to the last frame.
  TestPlayer b;
  b.mode = VtPlayManager::Cycle;
  b.rangeStart = 4;
  b.current = 4;
  b.backward = 1;
  b.playing = true;
  b.advance();
  EXPECT_EQ(b.current, 10);
}

TEST(VtPlayManager, JumpsAndStepsAtTheEndsDoNothing) {
  TestPlayer p;
  p.current = 10;
  p.stepForward();
  EXPECT_EQ(p.sets, 0);
  p.current = 1;
  p.stepBack();
  EXPECT_EQ(p.sets, 0);
  p.stepForward();
  EXPECT_EQ(p.current, 2);
  p.goLast();
  EXPECT_EQ(p.current, 10);
  p.goFirst();
  EXPECT_EQ(p.current, 1);
  p.rangeStart = 3;
  p.rangeEnd = 7;
  p.goEnd();
  EXPECT_EQ(p.current, 7);
  EXPECT_TRUE(p.atEnd());
  p.goStart();
  EXPECT_EQ(p.current, 3);
  EXPECT_TRUE(p.atStart());
  EXPECT_EQ(p.changes, 0);
}

TEST(VtPlayManager, RunReturnsWhenPlayingEnds) {
  TestPlayer p;
  p.mode = VtPlayManager::Cycle;  // plays until asked to stop
  p.setRate(30);
  p.idleHook = [](TestPlayer& t) {
    if (t.idles == 40) t.stopRequested = true;
  };
  p.run();
  EXPECT_FALSE(p.playing);
  EXPECT_FALSE(p.inRun);
  EXPECT_EQ(p.idles, 41);  // the advance after the request ends it
  EXPECT_EQ(p.stops, 1);

  // A run from inside idle returns at once.
  TestPlayer q;
  q.idleHook = [](TestPlayer& t) {
    const int before = t.idles;
    t.run();
    EXPECT_EQ(t.idles, before);
  };
  q.run();
  EXPECT_EQ(q.current, 10);
  EXPECT_EQ(q.stops, 1);
}

}  // namespace
