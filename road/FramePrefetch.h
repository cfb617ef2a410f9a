#pragma once
// Frames read and decoded ahead on threads of their own, while the thread
// that tracks works on the frame before: the load that the step then makes
// takes the picture that is ready instead of reading it itself. Pictures
// are kept as their source gives them, before the camera set's transform,
// so that the load installs them exactly as it would have read them. A read
// that failed is not kept: the load reads that frame itself, so that its
// messages are the usual ones and go where they always go.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameLoad.h"

class FramePrefetch {
 public:
  explicit FramePrefetch(int threads);
  ~FramePrefetch();
  FramePrefetch(const FramePrefetch&) = delete;
  FramePrefetch& operator=(const FramePrefetch&) = delete;

  int threads() const { return int(threads_.size()); }
  // The key a load of the job is found by; empty for sources that are not
  // read ahead (a movie, whose reader is shared, and an acquisition host,
  // which is asked once per frame and step).
  static std::string keyOf(const FrameLoadJob& job);
  // The job's picture is read as soon as a thread is free; a key already
  // queued or read is left as it is.
  void add(const FrameLoadJob& job);
  // The picture read for the key, waiting for its read to end; false when
  // it was not queued or its read failed. A picture is taken once.
  bool take(const std::string& key, FrameSourceImage& out);
  // Drops what is queued and what was read and not taken.
  void clear();
  // The pictures read or queued and not taken.
  size_t pending() const;
  // The reads queued or under way.
  size_t reading() const;

 private:
  struct Entry {
    FrameLoadJob job;
    FrameSourceImage image;
    bool started = false;
    bool done = false;
    bool ok = false;
  };
  void run();
  static void release(FrameSourceImage& image);

  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::map<std::string, std::shared_ptr<Entry>> entries_;
  std::deque<std::string> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
