#include "app/WorkerPool.h"

#include <chrono>
#include <climits>
#include <memory>

namespace {

// How long an idle worker of an open batch looks for the next task before
// it sleeps: about what the caller needs between two frames' tasks.
constexpr std::chrono::microseconds kSpin(300);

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

void WorkerPool::Batch::await(int task) const {
  while (!pool_.finished_[size_t(task)].load()) std::this_thread::yield();
}

void WorkerPool::Batch::finish(int first, int end) {
  if (end > added_) end = added_;
  if (first < end) pool_.finish(first, end);
}

void WorkerPool::open(const std::function<void(int)>& task, int capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  task_ = &task;
  reports_.assign(size_t(capacity), VtExceptionHandler());
  finished_.reset(new std::atomic<char>[size_t(capacity)]);
  for (int i = 0; i < capacity; ++i) finished_[size_t(i)].store(0, std::memory_order_relaxed);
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
  finished_.reset();
  reported_.clear();
}

// Neither handing out nor finishing a task takes the mutex: a thread that
// holds it and is put aside by the system would stop the others. The mutex
// only guards going to sleep, against a task or an end that comes then.
void WorkerPool::release(int count) {
  released_.store(count);
  if (sleepers_.load() > 0) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_one();
  }
}

int WorkerPool::take(int limit) {
  int i = next_.load();
  for (;;) {
    const int released = released_.load();
    if (i >= released || i >= limit) return -1;
    if (next_.compare_exchange_weak(i, i + 1)) return i;
  }
}

void WorkerPool::markDone(int i) {
  finished_[size_t(i)].store(1);
  finishedCount_.fetch_add(1);
  if (callerWaits_.load()) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    done_.notify_all();
  }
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
    if (!finished_[size_t(i)].load()) return false;
  return true;
}

void WorkerPool::finish(int first, int end) {
  for (int i; (i = take(end)) >= 0;) runOnCaller(i);
  // The caller is what the next tasks wait for: it looks a moment for the
  // last ones to end before it sleeps.
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (int seen = -1;;) {
    const int count = finishedCount_.load();
    if (count != seen) {
      seen = count;
      if (allDone(first, end)) break;
    }
    if (std::chrono::steady_clock::now() >= until) {
      std::unique_lock<std::mutex> lock(mutex_);
      callerWaits_.store(true);
      done_.wait(lock, [&] { return allDone(first, end); });
      callerWaits_.store(false);
      break;
    }
    std::this_thread::yield();
  }
  for (int i = first; i < end; ++i)
    if (!reported_[size_t(i)]) {
      reported_[size_t(i)] = 1;
      appendChainEntries(VtGlobalExceptionHandler(), reports_[size_t(i)]);
    }
}

// ---- The workers ----

bool WorkerPool::awaitTask() const {
  // Yielding, not pausing: on a busy machine the thread that adds the
  // tasks may be waiting for this very core.
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (open_.load(std::memory_order_relaxed)) {
    if (next_.load(std::memory_order_relaxed) < released_.load(std::memory_order_relaxed)) return true;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::yield();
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
    sleepers_.fetch_add(1);
    wake_.wait(lock, [this] { return stopping_ || next_.load() < released_.load(); });
    sleepers_.fetch_sub(1);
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
