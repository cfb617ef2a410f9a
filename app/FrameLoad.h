#pragma once
// Loading a frame's image without the main window. A job names the file,
// channel or movie frame and its transform; what it reads becomes the 2-D
// view's background image, and marker tracking takes it, transformed, into
// private buffers on worker threads. A job is made on the main thread from
// the camera set (no shared object is touched while it runs but the set's
// own movie, which one job at a time uses). Errors go to the running
// thread's chain.
#include <cstdint>
#include <functional>
#include <string>

#include "app/FrameImageTransform.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtStr.h"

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

// Where one frame's image comes from, and the transform it then takes. The
// 2-D view and marker tracking both have their jobs made by the controller's
// `_frameLoadJob`, so that the two read the same source for a frame.
struct FrameLoadJob {
  // kUnlistedChannel: a take's camera whose channel the take does not list.
  enum Source { kNone, kImageFile, kLocalChannel, kHostChannel, kUnlistedChannel, kMovie };
  Source source = kNone;
  std::string path;     // image file, channel file or host path
  std::string channel;  // channel name
  std::string host;
  int frame = 0;  // channel frame index from 0, or movie frame from 1
  VgSeekableVideo* movie = nullptr;
  FrameImageTransform transform;

  static FrameLoadJob imageFile(const char* path);
  // The movie's frame; the movie's own buffer is read.
  static FrameLoadJob movieFrame(VgSeekableVideo* movie, int frame);
  // A channel of a take at a frame index: from the channel file named in
  // the take, or from its acquisition host.
  static FrameLoadJob takeChannel(const TakeData& take, const VtStr& channel, int frameIndex);
};

// A frame's image as its source gives it, before the job's transform.
struct FrameSourceImage {
  uint32_t* pixels = nullptr;  // new[] when owned; a movie's are the movie's own
  int width = 0;
  int height = 0;
  int kind = 0;  // 1 colour, 2 grey
  bool owned = false;
};

// Reads what the job names, untransformed. False when nothing could be read,
// with the reason on the running thread's chain (a movie frame outside the
// movie's range has none); the movie is left at the frame.
bool readFrameSource(const FrameLoadJob& job, FrameSourceImage& out);

// The job's image, transformed, in a buffer of its own. False (an empty
// image) when nothing could be read.
bool runFrameLoad(const FrameLoadJob& job, WorkingImage& out);

// The field, rotation and scale of the transform applied to an image in
// place: owned buffers are replaced, others copied first (the result is
// then owned). Without pixels only the size follows the transform.
void transformFrameImage(uint32_t*& pixels, int& width, int& height, bool& owned,
                         const FrameImageTransform& transform);

// How the thread that installed it waits for an acquisition host's reply.
// The fetch then runs on a thread of its own, so that no host can hold the
// window: the main window's waiter keeps redrawing and answering its menus
// meanwhile and offers Stop. Elsewhere (worker threads, programs without a
// window) the fetch runs where it is called.
class HostFetchWaiter {
 public:
  virtual ~HostFetchWaiter() = default;
  // Back once finished() is true, which is worth asking whenever `wake`
  // has become readable, or once the user has stopped the wait: false then.
  // A waiter may refuse to wait inside a wait of its own (false at once).
  virtual bool wait(int wake, const std::function<bool()>& finished) = 0;
};
// The calling thread's waiter, or null to remove it.
void setHostFetchWaiter(HostFetchWaiter* waiter);

// The frames every local channel file of the take's channels holds (the
// least of them), or -1 when none of the channels is a local file that
// opens.
int takeChannelFileFrames(const TakeData& take, const VtDArray<VtStr>& channels);

// The two blocks of a channel frame of a take. False with the reason on the
// chain; hostTimedOut then tells a host that gave no answer within its
// deadline.
bool readTakeChannelFrame(const TakeData& take, const VtStr& channel, int frameIndex, VtByteBuffer& header,
                          VtByteBuffer& frame, bool* hostTimedOut = nullptr);
