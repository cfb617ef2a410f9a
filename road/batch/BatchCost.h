#pragma once
// What a take costs to run, in memory and in work, and the number of jobs
// the machine's cores and memory allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The memory a job of the project needs, from its cameras, frame size (read
// from its pictures' files) and frames; 0 when the project cannot be read.
uint64_t estimateBatchJobBytes(const std::string& project);
// What a take costs to run, for the order the takes start in: its memory,
// with the buffers of the tracking workers it may be given, and its
// camera-frames times the pixels of a frame. estimateBatchJobBytes counts
// every core as a tracking worker.
struct BatchTakeCost {
  uint64_t bytes = 0;
  double work = 0;
};
BatchTakeCost estimateBatchTake(const std::string& project, int trackingWorkers);
// The default number of jobs: the cores, bounded by the memory available
// over the largest take's need, at least 1 and at most the takes.
int defaultBatchJobs(const std::vector<std::string>& projects);

namespace batch {

// Opening a project traces on the standard streams, which here show the
// progress: they go nowhere meanwhile.
class QuietStreams {
 public:
  QuietStreams();
  ~QuietStreams();
  QuietStreams(const QuietStreams&) = delete;
  QuietStreams& operator=(const QuietStreams&) = delete;

 private:
  int out_ = -1, err_ = -1;
};

// The cores this process may run on: a Slurm task or a taskset gets fewer
// than the machine has.
long coreCount();
// The jobs the cores and the memory available allow for takes that each
// need need bytes, at least 1 and at most the takes.
int jobsFor(uint64_t need, size_t takes);

}  // namespace batch
