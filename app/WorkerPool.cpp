#include "app/WorkerPool.h"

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
  std::vector<VtExceptionHandler> reports(static_cast<size_t>(count));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    reports_ = &reports;
    count_ = count;
    next_ = 0;
    unfinished_ = count;
    ++batch_;
  }
  wake_.notify_all();
  // The caller takes tasks as well: the batch starts at once, however long
  // the sleeping workers take to wake. Its tasks report to a chain of their
  // own too, so that the reports still follow task order.
  {
    VtExceptionHandler* previous = VtThreadExceptionHandler();
    VtExceptionHandler own;
    VtSetThreadExceptionHandler(&own);
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_ < count_) {
      const int i = next_++;
      lock.unlock();
      own.clear();
      // As on the workers' threads, a task that throws ends the program:
      // the other threads are still at the batch.
      [&]() noexcept { task(i); }();
      reports[size_t(i)] = own;
      own.clear();
      lock.lock();
      --unfinished_;
    }
    VtSetThreadExceptionHandler(previous);
    done_.wait(lock, [this] { return unfinished_ == 0; });
    task_ = nullptr;
    reports_ = nullptr;
  }
  for (const VtExceptionHandler& r : reports) appendChainEntries(VtGlobalExceptionHandler(), r);
}

void WorkerPool::workerLoop() {
  VtExceptionHandler own;
  VtSetThreadExceptionHandler(&own);
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (batch_ != seen && next_ < count_); });
    if (stopping_) break;
    while (next_ < count_) {
      const int i = next_++;
      const std::function<void(int)>& task = *task_;
      std::vector<VtExceptionHandler>& reports = *reports_;
      lock.unlock();
      VtExceptionHandler& chain = VtGlobalExceptionHandler();
      chain.clear();
      task(i);
      reports[size_t(i)] = chain;
      chain.clear();
      lock.lock();
      if (--unfinished_ == 0) done_.notify_all();
    }
    seen = batch_;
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
