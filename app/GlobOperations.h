#pragma once
// What the controller's glob and glob-id operations hand around: an
// operation applied to one frame and camera, the frames and cameras a
// command covers, and a glob's motion over one frame step.
#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"

// Applied to each frame and camera of a scope; false stops the walk. The
// record is null where the frame and camera have no glob ids.
class FrameCamOperation {
 public:
  virtual bool apply(VhRDCamera& camera, VhGIDFrameCam* record) = 0;
  virtual ~FrameCamOperation() = default;
};

struct FrameCamScope {
  enum Frames { CurrentFrame = 1, KeyFrames = 2, MarkedFrames = 3, AllFrames = 4 };
  enum Cameras { CurrentCamera = 1, CurrentCameraSet = 2, AllCameras = 3 };
  int frames = CurrentFrame;
  int cameras = CurrentCamera;
};

// Reference coordinates.
struct GlobDisplacement {
  bool hasPrevious = false;
  float previousX = 0, previousY = 0;
  float currentX = 0, currentY = 0;
  float predictedX = 0, predictedY = 0;
  float stepLength = 0;
};
