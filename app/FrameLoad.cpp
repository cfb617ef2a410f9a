#include "app/FrameLoad.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/MainWindow.h"
#include "app/WorkerPool.h"
#include "hosts/VhChannelFrame.h"
#include "hosts/VhIPHost.h"
#include "hosts/VhSocket.h"
#include "media/VgImageFile.h"
#include "media/VgPixelImage.h"
#include "media/VgVideoObject.h"
#include "setup/ChannelFile.h"
#include "toolkit/VtPath.h"
#include "setup/TakeData.h"
#include "toolkit/VtExceptionHandler.h"
#include "tracking/PackedImage.h"

WorkingImage& WorkingImage::operator=(WorkingImage&& other) noexcept {
  if (this != &other) {
    delete[] pixels;
    pixels = other.pixels;
    width = other.width;
    height = other.height;
    other.pixels = nullptr;
    other.width = other.height = 0;
  }
  return *this;
}

void WorkingImage::reset() {
  delete[] pixels;
  pixels = nullptr;
  width = height = 0;
}

namespace {

bool fits(int width, int height) {
  return width >= 0 && height >= 0 && uint64_t(width) * uint64_t(height) <= MainWindow::Impl::kMaxImageWords;
}

// The buffer of an image that takes part in the transforms: owned ones are
// handed on, others copied first.
struct Stage {
  uint32_t* pixels;
  int width;
  int height;
  bool owned;

  void replace(uint32_t* p, int w, int h) {
    if (owned) delete[] pixels;
    pixels = p;
    width = w;
    height = h;
    owned = true;
  }
  PackedImage view() const { return PackedImage::borrow(width, height, pixels); }
  // Takes the result's buffer over.
  void take(PackedImage& result) {
    uint32_t* p = result.pixels;
    const int w = result.width, h = result.height;
    result.pixels = nullptr;
    result.width = result.height = 0;
    replace(p, w, h);
  }
};

}  // namespace

void transformFrameImage(uint32_t*& pixels, int& width, int& height, bool& owned,
                         const FrameImageTransform& transform) {
  Stage image{pixels, width, height, owned};
  if (transform.fieldMode == 2 || transform.fieldMode == 3) {
    if (image.pixels) {
      PackedImage out;
      image.view().interpolateField(out, transform.fieldMode == 2 ? 1 : 0);
      image.take(out);
    }
  }
  if (transform.rotation >= 1 && transform.rotation <= 3) {
    const bool quarter = transform.rotation != 3;
    if (image.pixels) {
      VgPixelImage source;
      source.pixels = image.pixels;
      source.width = image.width;
      source.height = image.height;
      VgPixelImage turned;
      source.rotate(turned, transform.rotation);
      source.pixels = nullptr;  // still the stage's
      const int w = turned.width, h = turned.height;
      image.replace(turned.release(), w, h);
    } else if (quarter) {
      std::swap(image.width, image.height);
    }
  }
  for (int n = 0; n < transform.scaleLevel; ++n) {
    if (image.pixels) {
      PackedImage out;
      image.view().downres(out);
      image.take(out);
    } else {
      image.width /= 2;
      image.height /= 2;
    }
  }
  for (int n = 0; n > transform.scaleLevel; --n) {
    if (image.width > (1 << 15) || image.height > (1 << 15) || !fits(image.width * 2, image.height * 2))
      break;
    if (image.pixels) {
      PackedImage out;
      image.view().upres(out);
      image.take(out);
    } else {
      image.width *= 2;
      image.height *= 2;
    }
  }
  pixels = image.pixels;
  width = image.width;
  height = image.height;
  owned = image.owned;
}

namespace {

// One frame of a channel of a local channel file.
bool readLocalChannel(VtStr path, const VtStr& name, int frameIndex, VtByteBuffer& header,
                      VtByteBuffer& frame) {
  path.expandEnvKeepSlash();
  ChannelFile file;
  file.path = path;
  if (!file.open()) {
    VtReportError("Could not open channel file '%s'.", path.chars());
    return false;
  }
  int index = -1;
  for (int i = 0; i < file.channelInfos.count() && index < 0; ++i)
    if (file.channelInfos[i].name == name) index = i;
  bool ok = false;
  if (index < 0) {
    VtReportError("Channel %s is not in file '%s'.", name.chars(), path.chars());
  } else if (!file.readFrame(index, frameIndex, frame)) {
    VtReportError("No frame %d in channel file '%s'.", frameIndex + 1, path.chars());
  } else {
    header = VtByteBuffer(file.channelInfos[index].description);
    ok = true;
  }
  file.close();
  return ok;
}

// One fetch with a client of its own: no connection outlives the load.
// timedOut tells a failure that came only when the host's deadline had
// passed: the host gave no answer in time.
bool fetchFromHost(const VtStr& host, const VtStr& path, const VtStr& channel, int frameIndex,
                   VtByteBuffer& header, VtByteBuffer& frame, int cancel, bool* timedOut) {
  const auto started = std::chrono::steady_clock::now();
  struct Timing {
    std::chrono::steady_clock::time_point started;
    bool* timedOut;
    bool ok = true;
    ~Timing() {
      if (timedOut)
        *timedOut =
            !ok && std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >=
                       VhHostDeadlineSeconds();
    }
  } timing{started, timedOut};
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VhIPHost client;
  client.setHosts(host.chars(), 4000);
  client.setCancelDescriptor(cancel);
  if (!VtErrorAddedSince(mark)) client.connectAll();
  if (!VtErrorAddedSince(mark))
    client.fetchChannelFrame(host.chars(), path.chars(), channel.chars(), uint32_t(frameIndex), header,
                             frame);
  client.closeAll();
  timing.ok = !VtErrorAddedSince(mark);
  return timing.ok;
}

// The waiter and the thread it serves.
struct InstalledWaiter {
  std::mutex mutex;
  HostFetchWaiter* waiter = nullptr;
  std::thread::id thread;
};
InstalledWaiter& installedWaiter() {
  static InstalledWaiter w;
  return w;
}

// What a fetch on its own thread shares with the thread that waits for it;
// the last of the two to let go frees it, so a stopped fetch may finish on
// its own, within its deadline, after its waiter has gone.
struct BackgroundFetch {
  std::string host, path, channel;
  int frameIndex = 0;
  int wake[2] = {-1, -1};    // written once the fetch is done
  int cancel[2] = {-1, -1};  // written to stop it
  std::atomic<bool> done{false};
  bool ok = false;
  bool timedOut = false;
  VtByteBuffer header, frame;
  VtExceptionHandler reports;
  ~BackgroundFetch() {
    for (int fd : {wake[0], wake[1], cancel[0], cancel[1]})
      if (fd >= 0) close(fd);
  }
};

bool readHostChannel(const VtStr& host, const VtStr& path, const VtStr& channel, int frameIndex,
                     VtByteBuffer& header, VtByteBuffer& frame, bool* timedOut) {
  if (timedOut) *timedOut = false;
  HostFetchWaiter* waiter = nullptr;
  {
    InstalledWaiter& w = installedWaiter();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.waiter && w.thread == std::this_thread::get_id()) waiter = w.waiter;
  }
  auto f = std::make_shared<BackgroundFetch>();
  if (!waiter || pipe2(f->wake, O_CLOEXEC) != 0 || pipe2(f->cancel, O_CLOEXEC) != 0)
    return fetchFromHost(host, path, channel, frameIndex, header, frame, -1, timedOut);
  // The thread gets copies of its own: strings share their text unlocked.
  f->host = host.chars();
  f->path = path.isNull() ? "" : path.chars();
  f->channel = channel.isNull() ? "" : channel.chars();
  f->frameIndex = frameIndex;
  std::thread([f] {
    // A chain of the thread's own: the process-wide one belongs to the
    // waiting thread, which keeps reporting to it and clearing it while the
    // window handles its events, and a stopped fetch may still be ending
    // while the next one runs.
    VtExceptionHandler chain;
    VtSetThreadExceptionHandler(&chain);
    f->ok = fetchFromHost(VtStr(f->host.c_str()), VtStr(f->path.c_str()), VtStr(f->channel.c_str()),
                          f->frameIndex, f->header, f->frame, f->cancel[0], &f->timedOut);
    VtSetThreadExceptionHandler(nullptr);
    appendChainEntries(f->reports, chain);
    f->done = true;
    const char byte = 1;
    if (write(f->wake[1], &byte, 1) < 0) {
      // The waiter then finds the fetch done at its next look.
    }
  }).detach();
  const bool waited = waiter->wait(f->wake[0], [f] { return f->done.load(); });
  if (!waited || !f->done) {
    // Stopped: the fetch ends at once on its own thread, its result unused.
    const char byte = 1;
    if (write(f->cancel[1], &byte, 1) < 0) {
      // A fetch that cannot be told still ends at its deadline.
    }
    VtReportError("Stopped waiting for the host: channel %s host %s path %s.", f->channel.c_str(),
                  f->host.c_str(), f->path.c_str());
    return false;
  }
  appendChainEntries(VtGlobalExceptionHandler(), f->reports);
  if (timedOut) *timedOut = f->timedOut;
  if (!f->ok) return false;
  header = f->header;
  frame = f->frame;
  return true;
}

// The two blocks of a channel job's frame.
bool readChannelBlocks(const FrameLoadJob& job, VtByteBuffer& header, VtByteBuffer& frame,
                       bool* timedOut = nullptr) {
  const VtStr channel(job.channel.c_str());
  switch (job.source) {
    case FrameLoadJob::kLocalChannel:
      return readLocalChannel(VtStr(job.path.c_str()), channel, job.frame, header, frame);
    case FrameLoadJob::kHostChannel:
      return readHostChannel(VtStr(job.host.c_str()), VtStr(job.path.c_str()), channel, job.frame, header,
                             frame, timedOut);
    default:
      VtReportError("Cannot find channel %s", channel.chars());
      return false;
  }
}

// Where a channel of a take is read; false when the take does not name it.
bool findTakeChannel(const TakeData& take, const VtStr& name, VtStr& host, VtStr& path) {
  for (const HostChannels& group : take.hosts)
    for (const HostChannels::ChannelInfo& channel : group.channels)
      if (!name.isNull() && !channel.name.isNull() && channel.name == name) {
        host = group.host;
        path = channel.path;
        return true;
      }
  return false;
}

}  // namespace

void setHostFetchWaiter(HostFetchWaiter* waiter) {
  InstalledWaiter& w = installedWaiter();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.waiter = waiter;
  w.thread = std::this_thread::get_id();
}

FrameLoadJob FrameLoadJob::imageFile(const char* path) {
  FrameLoadJob job;
  job.source = kImageFile;
  job.path = path ? path : "";
  return job;
}

FrameLoadJob FrameLoadJob::movieFrame(VgSeekableVideo* movie, int frame) {
  FrameLoadJob job;
  job.source = kMovie;
  job.movie = movie;
  job.frame = frame;
  return job;
}

FrameLoadJob FrameLoadJob::takeChannel(const TakeData& take, const VtStr& channel, int frameIndex) {
  FrameLoadJob job;
  job.source = kUnlistedChannel;
  job.channel = channel.isNull() ? "" : channel.chars();
  job.frame = frameIndex;
  VtStr host, path;
  if (!findTakeChannel(take, channel, host, path)) return job;
  job.source = host.isNull() ? kLocalChannel : kHostChannel;
  job.path = path.isNull() ? "" : path.chars();
  job.host = host.isNull() ? "" : host.chars();
  return job;
}

int takeChannelFileFrames(const TakeData& take, const VtDArray<VtStr>& channels) {
  int frames = -1;
  for (const VtStr& name : channels) {
    VtStr host, path;
    if (!findTakeChannel(take, name, host, path) || !host.isNull()) continue;
    path.expandEnvKeepSlash();
    ChannelFile file;
    file.path = path;
    // A file that is not there, or does not open, is told by the frames
    // that need it.
    if (!VtFileExists(path.chars()) || !file.open()) continue;
    int held = 0;
    for (int i = 0; i < file.channelInfos.count(); ++i)
      if (file.channelInfos[i].name == name) held = file.frameCount(i);
    file.close();
    frames = frames < 0 ? held : std::min(frames, held);
  }
  return frames;
}

bool readTakeChannelFrame(const TakeData& take, const VtStr& channel, int frameIndex, VtByteBuffer& header,
                          VtByteBuffer& frame, bool* hostTimedOut) {
  if (hostTimedOut) *hostTimedOut = false;
  const FrameLoadJob job = FrameLoadJob::takeChannel(take, channel, frameIndex);
  if (job.source == FrameLoadJob::kUnlistedChannel) {
    VtReportError("Cannot find channel %s", channel.chars());
    return false;
  }
  return readChannelBlocks(job, header, frame, hostTimedOut);
}

bool readFrameSource(const FrameLoadJob& job, FrameSourceImage& out) {
  out = FrameSourceImage();
  // Strings are made here from the job's own copies: the system's strings
  // share their text without locking, so none is shared with the main thread.
  switch (job.source) {
    case FrameLoadJob::kImageFile: {
      const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
      int width = 0, height = 0;
      uint32_t* pixels = VgReadImage(VtStr(job.path.c_str()), width, height);
      if (VtErrorAddedSince(mark) || !pixels) {
        delete[] pixels;
        return false;
      }
      out = FrameSourceImage{pixels, width, height, 1, true};
      return true;
    }
    case FrameLoadJob::kLocalChannel:
    case FrameLoadJob::kHostChannel:
    case FrameLoadJob::kUnlistedChannel: {
      VtByteBuffer header, frame;
      VhChannelImage image;
      if (!readChannelBlocks(job, header, frame) ||
          !VhDecodeChannelFrame(header, frame, image, nullptr, job.channel.c_str()))
        return false;
      out = FrameSourceImage{image.pixels, image.width, image.height, image.kind, true};
      return true;
    }
    case FrameLoadJob::kMovie: {
      if (!job.movie) return false;
      int first = 0, last = -1;
      job.movie->frameRange(first, last);
      if (job.frame < first || job.frame > last) return false;
      // A reader already at the frame answers false: its pixels are the
      // frame's all the same.
      job.movie->setFrame(job.frame);
      out = FrameSourceImage{job.movie->image(), job.movie->width(), job.movie->height(), 1, false};
      return true;
    }
    case FrameLoadJob::kNone:
      break;
  }
  return false;
}

bool runFrameLoad(const FrameLoadJob& job, WorkingImage& out) {
  out.reset();
  // Tracking passes over a camera whose channel the take does not list: it
  // has no frame there, which is no fault of the step.
  if (job.source == FrameLoadJob::kUnlistedChannel) return false;
  FrameSourceImage image;
  if (!readFrameSource(job, image)) return false;
  if (!image.owned) {
    // The movie's buffer is the next frame's: the job keeps a copy.
    if (!image.pixels || !fits(image.width, image.height)) return false;
    const size_t words = size_t(image.width) * size_t(image.height);
    uint32_t* copy = new uint32_t[words + 1];
    memcpy(copy, image.pixels, words * sizeof(uint32_t));
    image.pixels = copy;
    image.owned = true;
  }
  transformFrameImage(image.pixels, image.width, image.height, image.owned, job.transform);
  out.pixels = image.pixels;
  out.width = image.width;
  out.height = image.height;
  return true;
}
