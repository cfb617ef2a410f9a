// The thumb wheel's value model and drag logic through a subclass that
// records frames, warps and pointer changes.
#include "widgets/VuThumbWheel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Wheel : public VuThumbWheel {
 public:
  void setHomeVisible(bool) override {}
  // Pointer changes and warps share one list, which also records their order.
  void setPointerVisible(bool on) override { log.push_back(on ? "pointer on" : "pointer off"); }
  void warpPointer(int x, int y) override {
    log.push_back("warp " + std::to_string(x) + " " + std::to_string(y));
  }
  void showFrame(int i) override { frames.push_back(i); }
  std::vector<std::string> log;
  std::vector<int> frames;
  std::vector<std::string> calls;
  // Each entry reads reason:value:delta. The cast holds because the callbacks are installed by
  // this class's own constructor.
  static void record(VuThumbWheel* w, void*, VwThumbWheelCallbackData* d) {
    static_cast<Wheel*>(w)->calls.push_back(std::to_string(d->reason) + ":" + std::to_string(d->value) + ":" +
                                            std::to_string(d->delta));
  }
  Wheel() { pressCallback = dragCallback = releaseCallback = valueCallback = record; }
};

}  // namespace

TEST(VuThumbWheel, MappingAndFrames) {
  Wheel w;
  // The default range 0 to 100 has its middle, 50, at position 0, with 62 positions to either
  // side.
  EXPECT_EQ(w.valueToPosition(50), 0);
  EXPECT_EQ(w.valueToPosition(0), -62);
  EXPECT_EQ(w.valueToPosition(100), 62);
  EXPECT_EQ(w.positionToValue(62), 100);
  std::vector<int> frames;
  // Frames repeat every four positions and go on below zero: -1 gives 3 and -5 gives 3 again,
  // where a plain % 4 would give -1.
  for (int p : {-1, -2, -3, -4, -5, 0, 1, 4}) frames.push_back(VuThumbWheel::frameOf(p));
  EXPECT_EQ(frames, (std::vector<int>{3, 2, 1, 0, 3, 0, 1, 0}));
  w.angleRange = 3;  // no travel: unlimited, no division by zero
  EXPECT_FALSE(w.isLimited());
  w.unitsPerTurn = 0;
  EXPECT_EQ(w.valueToPosition(1000), 0);
  EXPECT_EQ(w.positionToValue(1000), 0);
  w.unitsPerTurn = 300;
  w.minimum = w.maximum = 0;
  EXPECT_EQ(w.positionToValue(17), 17);  // one per pixel
  // The product of 2000000000 and 300 does not fit in int, so the mapping must not form it there.
  EXPECT_EQ(w.valueToPosition(2000000000), 2000000000);
}

TEST(VuThumbWheel, DragsStopAtTheEndsAndPutThePointerBack) {
  Wheel w;
  w.buttonPressed(100, 8);
  EXPECT_EQ(w.log, (std::vector<std::string>{"pointer off"}));
  // The pointer is put back to 100 after a move, so each event at 101 is a fresh pixel to the
  // right. Position 62 is reached long before 200 moves, and the rest change nothing.
  for (int i = 0; i < 200; ++i) w.pointerMoved(true, false, false, false, 101, 8);
  EXPECT_EQ(w.position, 62);
  EXPECT_EQ(w.log.back(), "warp 100 8");
  w.pointerMoved(false, false, false, false, 101, 8);  // no button: the drag ends silently
  EXPECT_FALSE(w.pressed);
  w.calls.clear();
  // The release still reports after the drag has ended: reason 0, then reason 3, both at value 100
  // with delta 0.
  w.buttonReleased();
  EXPECT_EQ(w.calls, (std::vector<std::string>{"0:100:0", "3:100:0"}));
  w.buttonPressed(10, 8);
  // From 62 to -62 takes 124 moves; the others push against the lower end.
  for (int i = 0; i < 300; ++i) w.pointerMoved(true, false, false, false, 9, 8);
  EXPECT_EQ(w.position, -62);
  w.buttonReleased();
}

TEST(VuThumbWheel, FramesWithoutValueChangesCallNothingAndHome) {
  Wheel w;
  w.minimum = w.maximum = 0;
  w.unitsPerTurn = 30;  // ten pixels per unit
  w.buttonPressed(50, 5);
  // Entries from the press are dropped, so the list shows just what the move causes.
  w.calls.clear();
  // One pixel is a tenth of a unit: the picture advances to frame 1 while the value stays 0, so no
  // callback is due.
  w.pointerMoved(true, false, false, false, 51, 5);
  EXPECT_EQ(w.frames.back(), 1);
  EXPECT_TRUE(w.calls.empty());
  w.buttonReleased();
  Wheel h;
  h.calls.clear();
  h.goHome();  // already there: still reports
  EXPECT_EQ(h.calls, (std::vector<std::string>{"0:50:0"}));
}
