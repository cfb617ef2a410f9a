#pragma once
// Frames between frames, and motions retimed over a span (evenly or along
// an ease curve of start and end speeds) or resampled to another rate.
#include <memory>

#include "motion/VaMotion.h"
#include "toolkit/VtArray.h"

class VaLoadedMapping;
class VaWritableBodyMapWrapper;

// A mapping of a fraction in [0, 1] to a fraction.
class VtInterpCurve {
 public:
  virtual ~VtInterpCurve() = default;
  virtual bool isEmpty() const = 0;
  virtual float value(float x) const = 0;
  virtual VtInterpCurve* clone() const = 0;
};

// n samples at x = i/(n - 1), each holding 1 minus the curve's value.
class VtInterpFloatArrayCurve : public VtInterpCurve {
 public:
  VtInterpFloatArrayCurve() = default;
  explicit VtInterpFloatArrayCurve(const VtDArray<float>& t) : table(t) {}
  bool isEmpty() const override { return table.count() == 0; }
  float value(float x) const override;
  VtInterpCurve* clone() const override { return new VtInterpFloatArrayCurve(*this); }

  VtDArray<float> table;
};

void VaInterpolateBody(VaFrame& out, const VaFrame& a, const VaFrame& b, const VaWritableBodyMapWrapper& map,
                       float s);
// Appends copies of the frames from first to last; the next id, or -1.
int VaMotionCopyFrames(VaMotion& destination, const VaMotion& source, int first, int last);
// The motion at a + (b - a)·x (x through the curve when given), between
// the nearest frames that exist; false for a motion without frames.
bool VaMotionFrameAt(VaFrame& out, const VaMotion& motion, const VaLoadedMapping& mapping, int a, int b,
                     const VtInterpCurve* curve, float x);
void VaMotionCopyShifted(int sourceId, const VaMotion& source, int destinationId, VaMotion& destination);

// Asked before each frame a retiming adds; false stops it.
typedef bool (*VaRetimeCallback)(void* node, VaMotion& built, void* context, int frameId, float count);

// The retiming steps over a source motion and its mapping; a node's members
// forward to them. Each refuses (error, destination unchanged) a source
// without frames and span ends that are not frames or do not ascend.
bool VaRetimeSpan(const VaMotion& source, const VaLoadedMapping& mapping, int a, int b, int count,
                  VaMotion& destination, const VtInterpCurve* curve, VaRetimeCallback callback, void* node,
                  void* context);
bool VaRetimeSpanByCount(const VaMotion& source, const VaLoadedMapping& mapping, int a, int b,
                         VaMotion& destination, const VtInterpCurve* curve, VaRetimeCallback callback,
                         float count, void* node, void* context);
// Speeds in source frames per output frame; both must be above 0.
bool VaRetimeSpanBySpeeds(const VaMotion& source, const VaLoadedMapping& mapping, int a, int b,
                          float startSpeed, float endSpeed, VaMotion& destination, VaRetimeCallback callback,
                          void* node, void* context);
int VaRetimeFrameCount(int a, int b, float startSpeed, float endSpeed);
// The 100-sample ease curve of a span of d source frames in count output frames.
VtInterpFloatArrayCurve VaRetimeEaseCurve(int d, int count, float startSpeed, float endSpeed);
// Rebuilds the motion at rate r from a source at rate q (both above 0).
bool VaMotionResample(VaMotion& destination, const VaMotion& source, float r, float q);
