#include "app/WorkerPool.h"

#include <chrono>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// How long an idle worker of an open batch looks for the next task before
// it sleeps: about what the caller needs between two frames' tasks.
constexpr std::chrono::microseconds kSpin(300);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WorkerPool::WorkerPool(int workers) : workers_(workers < 1 ? 1 : workers) {
  // The caller's thread is one of the workers.
  threads_.reserve(size_t(workers_ - 1));
  for (int i = 1; i < workers_; ++i) threads_.emplace_back([this] { workerLoop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int WorkerPool::coreCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
}

void WorkerPool::run(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (threads_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  Batch batch(*this, task, count);
  for (int i = 0; i < count; ++i) batch.add();
  batch.finish(0, count);
}

// ---- Batches ----

WorkerPool::Batch::Batch(WorkerPool& pool, const std::function<void(int)>& task, int capacity) : pool_(pool) {
  pool_.open(task, capacity);
}

WorkerPool::Batch::~Batch() {
  finish(0, added_);
  pool_.close();
}

int WorkerPool::Batch::add() {
  const int i = added_++;
  pool_.release(added_);
  return i;
}

void WorkerPool::Batch::finish(int first, int end) {
  if (end > added_) end = added_;
  if (first < end) pool_.finish(first, end);
}

void WorkerPool::open(const std::function<void(int)>& task, int capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  task_ = &task;
  reports_.assign(size_t(capacity), VtExceptionHandler());
  finished_.assign(size_t(capacity), 0);
  reported_.assign(size_t(capacity), 0);
  next_.store(0);
  released_.store(0);
  finishedCount_.store(0);
  open_.store(true);
}

void WorkerPool::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.store(false);
  released_.store(0);
  next_.store(0);
  task_ = nullptr;
  reports_.clear();
  finished_.clear();
  reported_.clear();
}

void WorkerPool::release(int count) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_.store(count, std::memory_order_release);
    wake = sleepers_ > 0;
  }
  if (wake) wake_.notify_one();
}

int WorkerPool::take(int limit) {
  int i = next_.load(std::memory_order_acquire);
  for (;;) {
    const int released = released_.load(std::memory_order_acquire);
    if (i >= released || i >= limit) return -1;
    if (next_.compare_exchange_weak(i, i + 1, std::memory_order_acq_rel)) return i;
  }
}

void WorkerPool::markDone(int i) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_[size_t(i)] = 1;
    wake = callerWaits_;
  }
  finishedCount_.fetch_add(1, std::memory_order_release);
  if (wake) done_.notify_all();
}

void WorkerPool::runOnWorker(int i) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  chain.clear();
  (*task_)(i);
  reports_[size_t(i)] = chain;
  chain.clear();
  markDone(i);
}

void WorkerPool::runOnCaller(int i) {
  // The caller's tasks report to a chain of their own too, so that the
  // reports still follow task order.
  VtExceptionHandler* previous = VtThreadExceptionHandler();
  VtExceptionHandler own;
  VtSetThreadExceptionHandler(&own);
  // As on the workers' threads, a task that throws ends the program: the
  // other threads are still at the batch.
  [&]() noexcept { (*task_)(i); }();
  VtSetThreadExceptionHandler(previous);
  reports_[size_t(i)] = own;
  markDone(i);
}

bool WorkerPool::allDone(int first, int end) const {
  for (int i = first; i < end; ++i)
    if (!finished_[size_t(i)]) return false;
  return true;
}

void WorkerPool::finish(int first, int end) {
  for (int i; (i = take(end)) >= 0;) runOnCaller(i);
  // The caller is what the next tasks wait for: it looks a moment for the
  // last ones to end before it sleeps.
  const auto until = std::chrono::steady_clock::now() + kSpin;
  int seen = -1;
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  for (;;) {
    const int count = finishedCount_.load(std::memory_order_acquire);
    if (count != seen) {
      seen = count;
      lock.lock();
      if (allDone(first, end)) break;
      lock.unlock();
    }
    if (std::chrono::steady_clock::now() >= until) {
      lock.lock();
      callerWaits_ = true;
      done_.wait(lock, [&] { return allDone(first, end); });
      callerWaits_ = false;
      break;
    }
    for (int k = 0; k < 16; ++k) relax();
  }
  for (int i = first; i < end; ++i)
    if (!reported_[size_t(i)]) {
      reported_[size_t(i)] = 1;
      appendChainEntries(VtGlobalExceptionHandler(), reports_[size_t(i)]);
    }
}

// ---- The workers ----

bool WorkerPool::awaitTask() const {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (open_.load(std::memory_order_relaxed)) {
    for (int k = 0; k < 64; ++k) {
      if (next_.load(std::memory_order_relaxed) < released_.load(std::memory_order_relaxed)) return true;
      relax();
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return false;
}

void WorkerPool::workerLoop() {
  VtExceptionHandler own;
  VtSetThreadExceptionHandler(&own);
  for (;;) {
    const int i = take(INT_MAX);
    if (i >= 0) {
      runOnWorker(i);
      continue;
    }
    if (awaitTask()) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    ++sleepers_;
    wake_.wait(lock, [this] { return stopping_ || next_.load() < released_.load(); });
    --sleepers_;
    if (stopping_) break;
  }
  VtSetThreadExceptionHandler(nullptr);
}

void appendChainEntries(VtExceptionHandler& to, const VtExceptionHandler& from) {
  std::vector<const VtExceptionHandler::Entry*> entries;
  for (const VtExceptionHandler::Entry* e = from.newestEntry(); e; e = e->next()) entries.push_back(e);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if ((*it)->isWarning())
      to.addWarning((*it)->message());
    else
      to.addError((*it)->message());
  }
}
