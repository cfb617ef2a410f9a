#pragma once
// A few threads that run numbered tasks for the controller's per-camera and
// per-marker work. The caller's thread is one of the workers: it takes
// tasks as well while it waits for them. Tasks must touch only what is
// theirs. What a task reports on its thread's error chain is carried back
// and added to the caller's chain when the caller finishes the task, in
// task order, so that the chain reads as if the tasks had run one after
// another.
//
// A batch may also be fed while it runs: the caller adds tasks one by one
// and goes on with its own work while the workers start on them, then
// finishes the tasks it needs. Between the tasks of an open batch, idle
// workers wait a moment before they sleep, so that the next task added
// starts at once.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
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

  // A batch of up to `capacity` tasks, numbered from 0 in the order they
  // are added; one batch at a time per pool. With one worker the tasks run
  // when they are finished, in order: finishing a task first runs those
  // added before it that have not run.
  class Batch {
   public:
    Batch(WorkerPool& pool, const std::function<void(int)>& task, int capacity);
    // Finishes every task added.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // The next task may start; its number.
    int add();
    int added() const { return added_; }
    // For a task: back when the task added before it is done. Tasks are
    // handed out in the order added, so that one is under way already.
    void await(int task) const;
    // Back when the tasks numbered from `first` to before `end` are done,
    // having helped with them; their reports are added then, in task order
    // (those of other tasks when those are finished).
    void finish(int first, int end);

   private:
    WorkerPool& pool_;
    int added_ = 0;
  };

  // The number of cores, at least 1.
  static int coreCount();

 private:
  void open(const std::function<void(int)>& task, int capacity);
  void release(int count);
  // The next task to run below `limit`, or -1.
  int take(int limit);
  void runOnWorker(int i);
  void runOnCaller(int i);
  void markDone(int i);
  bool allDone(int first, int end) const;
  void finish(int first, int end);
  void close();
  // Waits a moment, yielding, while a batch is open: true when a task came.
  bool awaitTask() const;
  void workerLoop();

  int workers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* task_ = nullptr;
  bool stopping_ = false;
  // Per task of the open batch.
  std::vector<VtExceptionHandler> reports_;
  std::unique_ptr<std::atomic<char>[]> finished_;
  std::vector<char> reported_;  // the caller's
  std::atomic<int> sleepers_{0};
  std::atomic<bool> callerWaits_{false};
  // The tasks released to the workers, and the next one to hand out.
  std::atomic<int> released_{0};
  std::atomic<int> next_{0};
  std::atomic<int> finishedCount_{0};
  std::atomic<bool> open_{false};
};

// The entries of `from`, oldest first, appended to `to` with their kinds.
void appendChainEntries(VtExceptionHandler& to, const VtExceptionHandler& from);
