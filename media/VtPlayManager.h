#pragma once
// The transport behind every play button: stepping, jumping and timed
// playing over a frame list that a subclass describes. No timers or
// threads: playing is driven by the blocking loop run() or by a caller that
// calls advance() repeatedly. Time is counted in clock ticks.
#include <cstdint>

// Where the transport reads the time; tests supply their own.
class VtPlayClock {
 public:
  virtual ~VtPlayClock() = default;
  virtual int64_t ticks() = 0;
  virtual int64_t ticksPerSecond() = 0;
};

class VtPlayManager {
 public:
  // Once stops at the end in the play direction, Cycle jumps to the other
  // end, Bounce reverses.
  enum VtPlayMode : int { Once = 0, Cycle = 1, Bounce = 2 };

  VtPlayManager() = default;
  virtual ~VtPlayManager() = default;

  virtual void goFirst();
  virtual void stepBack();
  virtual void stepForward();
  virtual void goLast();
  virtual void playForward();
  virtual void playBackward();
  virtual void setRate(int framesPerSecond);
  virtual int currentFrame() = 0;
  // Frame periods that the next step in the play direction takes.
  virtual int stepLength();
  virtual void setCurrentFrame(int frame) = 0;
  virtual bool isFirstFrame() = 0;
  virtual bool isLastFrame() = 0;
  virtual void goFirstFrame() = 0;
  virtual void goLastFrame() = 0;
  // The neighbours of a frame; -1 when there is none.
  virtual int nextFrame(int frame) = 0;
  virtual int previousFrame(int frame) = 0;
  // Told once per advance after playing moved the frame.
  virtual void frameChanged() = 0;
  // Called once per turn of run().
  virtual void idle() {}
  // Called when advance() ends playing.
  virtual void stopped() {}

  // The first existing frame at or after rangeStart; the last at or before rangeEnd.
  int rangeStartFrame();
  int rangeEndFrame();
  bool atStart();
  bool atEnd();
  void goStart();
  void goEnd();
  // To where playing in the current direction begins.
  void rewind();
  // Whether playing cannot step further; a frame beyond the bound in the
  // play direction is put back first.
  bool atLimit();
  // One play step; false when playing ends.
  bool step(bool& moved);
  // One timed turn of playing.
  void advance();
  void start();
  // Plays until playing ends; a call from inside idle() returns at once.
  void run();

  // Null: VtClockTicks and the system's tick rate.
  void setClock(VtPlayClock* clock) { clock_ = clock; }

  VtPlayMode mode = Once;
  int backward = 0;  // 1 plays towards lower frames
  int rate = 0;      // frames per second; 0 steps once per advance
  bool playing = false;
  bool stopRequested = false;
  int rangeStart = 0;       // 0: unset
  int rangeEnd = 0;         // 0: unset
  int stopFrame = 0;        // 0: none
  int64_t accumulator = 0;  // 1/100 tick x rate
  int64_t lastTicks = 0;    // clock reading of the last start or advance
  bool inRun = false;

 private:
  int64_t nowTicks();
  int64_t tickRate();
  VtPlayClock* clock_ = nullptr;
};

using VtPlayMode = VtPlayManager::VtPlayMode;
