#pragma once
// Loading a frame image into a private buffer, without the main window:
// what marker tracking reads, on worker threads, for every camera of a
// step. A job is made on the main thread from the camera set (no shared
// object is touched while it runs but the set's own movie, which one job
// at a time uses); running it reads the file, channel or movie frame and
// applies the frame's transform. Errors go to the running thread's chain.
#include <cstdint>
#include <string>

#include "app/FrameImageTransform.h"
#include "toolkit/VtByteBuffer.h"

class TakeData;
class VgSeekableVideo;
class VtStr;

// An owned image (new[] pixels, bottom row first); empty when nothing was
// loaded.
struct WorkingImage {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;

  WorkingImage() = default;
  WorkingImage(const WorkingImage&) = delete;
  WorkingImage& operator=(const WorkingImage&) = delete;
  WorkingImage(WorkingImage&& other) noexcept { *this = static_cast<WorkingImage&&>(other); }
  WorkingImage& operator=(WorkingImage&& other) noexcept;
  ~WorkingImage() { delete[] pixels; }
  void reset();
};

struct FrameLoadJob {
  enum Source { kNone, kImageFile, kLocalChannel, kHostChannel, kMovie };
  Source source = kNone;
  std::string path;     // image file, channel file or host path
  std::string channel;  // channel name
  std::string host;
  int frame = 0;  // channel frame index from 0, or movie frame from 1
  VgSeekableVideo* movie = nullptr;
  FrameImageTransform transform;
};

// False (an empty image) when nothing could be read.
bool runFrameLoad(const FrameLoadJob& job, WorkingImage& out);

// The field, rotation and scale of the transform applied to an image in
// place: owned buffers are replaced, others copied first (the result is
// then owned). Without pixels only the size follows the transform.
void transformFrameImage(uint32_t*& pixels, int& width, int& height, bool& owned,
                         const FrameImageTransform& transform);

// A channel of a take at a frame index: from the channel file named in the
// take, or from its acquisition host. False with the reason on the chain.
bool readTakeChannelFrame(const TakeData& take, const VtStr& channel, int frameIndex, VtByteBuffer& header,
                          VtByteBuffer& frame);
// Where a channel of a take is read; false when the take does not name it.
bool findTakeChannel(const TakeData& take, const VtStr& name, VtStr& host, VtStr& path);
