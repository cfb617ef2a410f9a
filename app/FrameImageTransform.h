#pragma once
// What is done to every frame image as it is loaded: the field kept of an
// interlaced frame (1 the whole frame, 2 the rows 1, 3, 5 ..., 3 the rows
// 0, 2, 4 ...), the rotation code of the camera set and a power-of-two
// scale level. The identity is (1, 0, 0).
struct FrameImageTransform {
  int fieldMode = 1;
  int rotation = 0;
  int scaleLevel = 0;
};
