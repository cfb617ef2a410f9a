#pragma once
// A few threads that run the numbered tasks of one batch at a time, for
// the controller's per-camera and per-marker work. The caller's thread is
// one of the workers and is back when the batch is done; tasks must touch
// only what is theirs. What a task
// reports on its thread's error chain is carried back and added to the
// caller's chain after the batch, in task order, so that the chain reads
// as if the tasks had run one after another.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/VtExceptionHandler.h"

class WorkerPool {
 public:
  // Up to `workers` tasks at a time: the caller's thread and workers - 1
  // threads. One worker runs every task on the caller's thread, in order.
  explicit WorkerPool(int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int workers() const { return workers_; }
  // task(0) ... task(count - 1), and back when all are done.
  void run(int count, const std::function<void(int)>& task);

  // The number of cores, at least 1.
  static int coreCount();

 private:
  void workerLoop();

  int workers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* task_ = nullptr;
  std::vector<VtExceptionHandler>* reports_ = nullptr;
  int count_ = 0;
  int next_ = 0;
  int unfinished_ = 0;
  unsigned batch_ = 0;
  bool stopping_ = false;
};

// The entries of `from`, oldest first, appended to `to` with their kinds.
void appendChainEntries(VtExceptionHandler& to, const VtExceptionHandler& from);
