/*
 * Turns pointer drags into wheel positions and positions into integer values, 300 pixels making a
 * full turn. The position is the state that is kept; callbacks get a value derived from it by
 * positionToValue. A drag runs from buttonPressed through pointerMoved to buttonReleased, and each
 * move is measured from startPosition and pressX, so moves without a press are ignored.
 */
#include "widgets/VuThumbWheel.h"

#include <climits>
#include <cmath>

bool VuThumbWheel::pointerSwitch = true;
bool VuThumbWheel::suppressPointerSwitch = false;

namespace {
// floor(x) as int, kept within int: beyond it the cast is undefined.
int floorToInt(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  if (f <= double(INT_MIN)) return INT_MIN;
  if (f >= double(INT_MAX)) return INT_MAX;
  return int(f);
}
}  // namespace

// Both ends round toward zero, so the travel stays inside the angle: 150 degrees give 62.5 pixels
// each way, hence -62 to 62.
void VuThumbWheel::bounds(int* lo, int* hi) const {
  const int h = angleRange / 2;
  *lo = int(std::ceil(float(-h) / 360.0f * 300.0f));
  *hi = int(std::floor(float(h) / 360.0f * 300.0f));
}

bool VuThumbWheel::isLimited() const {
  if (maximum == minimum || angleRange == 0) return false;
  int lo, hi;
  bounds(&lo, &hi);
  return hi != lo;
}

int VuThumbWheel::valueToPosition(int v) const {
  if (isLimited()) {
    int lo, hi;
    bounds(&lo, &hi);
    // With the range 0 to 100 and travel -62 to 62, value 75 gives 124 x 0.75 - 62 = 31.
    const float t = float(hi - lo) * (float(v - minimum) / float(maximum - minimum)) + float(lo);
    return floorToInt(double(t) + 0.5);
  }
  if (unitsPerTurn == 0) return 0;
  const float t = float(v) / float(unitsPerTurn) * 300.0f;
  return floorToInt(double(t) + 0.5);
}

int VuThumbWheel::positionToValue(int p) const {
  if (isLimited()) {
    int lo, hi;
    bounds(&lo, &hi);
    const float t = float(maximum - minimum) * (float(p - lo) / float(hi - lo)) + float(minimum);
    return floorToInt(double(t) + 0.5);
  }
  const float t = float(unitsPerTurn) * (float(p) / 300.0f);
  return floorToInt(double(t) + 0.5);
}

// The four frames repeat in the same order across zero, where a plain remainder would turn
// negative: -1 gives 3, -4 gives 0 and -5 gives 3.
int VuThumbWheel::frameOf(int p) { return p >= 0 ? (p & 3) : ((p + 1) % 4) + 3; }

void VuThumbWheel::call(Callback c, void* data, int reason, int value, int delta, bool shift, bool control,
                        bool alt) {
  if (!c) return;
  VwThumbWheelCallbackData d{reason, shift, control, alt, value, delta};
  c(this, data, &d);
}

void VuThumbWheel::buttonPressed(int x, int y) {
  if (pointerSwitchOn()) setPointerVisible(false);
  pressed = true;
  pressX = lastX = x;
  lastY = y;
  dragging = true;
  startPosition = position;
  call(pressCallback, pressData, 1, positionToValue(position));
}

void VuThumbWheel::pointerMoved(bool button1, bool shift, bool control, bool alt, int x, int y) {
  if (!pressed) return;
  if (!button1) {
    pressed = false;
    return;
  }
  long long n;
  if (pointerSwitchOn()) {
    // Putting the pointer back causes a motion event of its own at this very place.
    if (x == lastX && y == lastY) return;
    warpPointer(lastX, lastY);
    n = (long long)startPosition + (x - pressX);
    // Shifts the base by the distance the pointer was put back, so travel adds up. Pressed at 100,
    // a move to 105 gives +5 and base 95; the next move to 103 then gives +8.
    pressX += lastX - x;
  } else {
    n = (long long)startPosition + (x - pressX);
  }
  if (isLimited()) {
    const int a = valueToPosition(minimum), b = valueToPosition(maximum);
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    // The base is not limited along with n, so travel beyond an end has to be undone before the
    // wheel turns back.
    if (n < lo) n = lo;
    if (n > hi) n = hi;
  }
  // The position stays within int however long the drag.
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  if (int(n) == position) return;
  const int old = positionToValue(position);
  position = int(n);
  frame = short(frameOf(position));
  showFrame(frame);
  const int now = positionToValue(position);
  // Several pixels can share one value, so the picture may turn without a callback.
  if (now != old) call(dragCallback, dragData, 2, now, now - old, shift, control, alt);
}

void VuThumbWheel::buttonReleased() {
  if (pointerSwitchOn()) setPointerVisible(true);
  pressed = false;
  const int v = positionToValue(position);
  // Runs while dragging is still set; the release callback after it sees the flag cleared.
  call(valueCallback, valueData, 0, v);
  dragging = false;
  call(releaseCallback, releaseData, 3, v);
}

void VuThumbWheel::goHome() {
  const int home = valueToPosition(homeValue);
  if (position != home) {
    position = home;
    frame = short(frameOf(position));
    showFrame(frame);
  }
  call(valueCallback, valueData, 0, positionToValue(position));
}
