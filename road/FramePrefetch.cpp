/*
 * Reads frames ahead on worker threads and hands each finished picture to the caller that asks for
 * its key. An entry goes from queued to started to done, and the map, the queue and these flags
 * change under one mutex while the reading itself runs outside it. A caller that gets false from
 * take reads the frame itself.
 */
#include "road/FramePrefetch.h"

#include "toolkit/VtExceptionHandler.h"

FramePrefetch::FramePrefetch(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

FramePrefetch::~FramePrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  // Workers finish the read they are in before they end; only after the joins can no thread still
  // write to an entry.
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  for (auto& e : entries_) release(e.second->image);
}

std::string FramePrefetch::keyOf(const FrameLoadJob& job) {
  switch (job.source) {
    case FrameLoadJob::kLocalChannel:
      return "channel " + job.channel + " " + std::to_string(job.frame) + " " + job.path;
    case FrameLoadJob::kImageFile:
      return "file " + job.path;
    default:
      // An empty key marks a source that is not read ahead; add ignores such a job.
      return "";
  }
}

void FramePrefetch::release(FrameSourceImage& image) {
  if (image.owned) delete[] image.pixels;
  image = FrameSourceImage();
}

void FramePrefetch::add(const FrameLoadJob& job) {
  const std::string key = keyOf(job);
  if (key.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A key already queued, being read or waiting to be taken is not read twice.
    if (stopping_ || entries_.count(key)) return;
    auto entry = std::make_shared<Entry>();
    entry->job = job;
    entries_[key] = entry;
    queue_.push_back(key);
  }
  work_.notify_one();
}

bool FramePrefetch::take(const std::string& key, FrameSourceImage& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  std::shared_ptr<Entry> entry = found->second;
  if (!entry->started) {
    // Not begun: this thread reads it as it would have anyway.
    entries_.erase(found);
    for (auto q = queue_.begin(); q != queue_.end(); ++q)
      if (*q == key) {
        queue_.erase(q);
        break;
      }
    return false;
  }
  done_.wait(lock, [&] { return entry->done; });
  // Erased by key, since the map may have changed while the wait had the mutex released.
  entries_.erase(key);
  if (!entry->ok) return false;
  out = entry->image;
  // The pixels now belong to the caller, so the entry must forget them.
  entry->image = FrameSourceImage();
  return true;
}

void FramePrefetch::clear() {
  std::unique_lock<std::mutex> lock(mutex_);
  queue_.clear();
  // Reads under way end first: their entries are theirs until then.
  done_.wait(lock, [&] {
    for (const auto& e : entries_)
      if (e.second->started && !e.second->done) return false;
    return true;
  });
  for (auto& e : entries_) release(e.second->image);
  entries_.clear();
}

size_t FramePrefetch::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

size_t FramePrefetch::reading() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  // Entries still queued count too, not only those a thread has begun.
  for (const auto& e : entries_) n += !e.second->done;
  return n;
}

void FramePrefetch::run() {
  // Reports of this thread's reads stay on a chain of its own.
  VtExceptionHandler chain;
  VtSetThreadExceptionHandler(&chain);
  for (;;) {
    std::shared_ptr<Entry> entry;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        // The chain is a local of this function, so the thread must let go of it before returning.
        VtSetThreadExceptionHandler(nullptr);
        return;
      }
      const auto found = entries_.find(queue_.front());
      queue_.pop_front();
      if (found == entries_.end()) continue;
      entry = found->second;
      // Set under the same lock as the look-up, so take either withdraws the entry or waits for
      // it.
      entry->started = true;
    }
    FrameSourceImage image;
    const bool ok = readFrameSource(entry->job, image);
    // What a failed read reported is the load's to tell, when it reads the
    // frame again itself.
    chain.clear();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      entry->ok = ok;
      entry->image = image;
      entry->done = true;
      if (!ok) release(entry->image);
    }
    done_.notify_all();
  }
}
