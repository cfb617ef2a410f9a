// The memory estimate of a take from its cameras, pictures and frames, and
// the default number of jobs it allows.
#include "road/batch/BatchCost.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/FrameLoad.h"
#include "app/WorkerPool.h"
#include "road/CameraTrack.h"
#include "road/HeadlessController.h"
#include "road/batch/BatchTake.h"
#include "setup/ChannelFile.h"
#include "toolkit/VtExceptionHandler.h"

using batch::jobsFor;
using batch::openWithoutAskingHosts;
using batch::QuietStreams;

namespace {

// The pictures' size of a camera of the set: a take's channel files say it
// in their headers, which are read without a frame; other sets have it
// from their first picture once opened.
void pictureSize(const HeadlessController& c, const CameraSet* set, int camera, int& width, int& height) {
  width = set->imageWidth;
  height = set->imageHeight;
  if (set->kind != kCameraSetTake) return;
  const road::FrameRange range = c._cameraSetFrameRange(const_cast<CameraSet*>(set));
  const FrameLoadJob job = c._frameLoadJob(range.first, set, camera);
  if (job.source != FrameLoadJob::kLocalChannel) return;
  VtStr path(job.path.c_str());
  path.expandEnvKeepSlash();
  ChannelFile file;
  file.path = path;
  if (!file.open()) return;
  for (int k = 0; k < file.channelInfos.count(); ++k) {
    const ChannelFile::ChannelInfo& info = file.channelInfos[k];
    if (std::string(info.name.chars() ? info.name.chars() : "") != job.channel) continue;
    const unsigned char* d = reinterpret_cast<const unsigned char*>(info.description.start);
    if (info.description.size() >= 6 && d[0] == 'i') {
      width = (d[2] << 8) | d[3];
      height = (d[4] << 8) | d[5];
    }
  }
  file.close();
}

}  // namespace

BatchTakeCost estimateBatchTake(const std::string& project, int trackingWorkers) {
  BatchTakeCost cost;
  HeadlessController c;
  VtGlobalExceptionHandler().clear();
  const bool opened = openWithoutAskingHosts(c, project);
  VtGlobalExceptionHandler().clear();
  c.takeMessages();
  if (!opened) return cost;
  // Measured on the sample take: about 31 MB for the program, 16 bytes a
  // pixel of one camera's picture (its image, copies and match buffer), a
  // kilobyte a camera-frame (globs, ids, the motion and the saved text),
  // and 16 MB for each different colour table, which is expanded.
  const uint64_t MiB = uint64_t(1) << 20;
  uint64_t bytes = 48 * MiB;
  for (const CameraSet* set : c.cameraSets.sets) {
    const int cameras = std::max(0, set->cameraCount());
    uint64_t pixels = 0;
    for (int i = 0; i < cameras; ++i) {
      int width = 0, height = 0;
      pictureSize(c, set, i, width, height);
      pixels = std::max(pixels, uint64_t(std::max(0, width)) * uint64_t(std::max(0, height)));
    }
    const road::FrameRange range = c._cameraSetFrameRange(const_cast<CameraSet*>(set));
    const uint64_t frames = uint64_t(std::max(0, range.second - range.first + 1));
    int tables = 0;
    for (int i = 0; i < cameras; ++i) {
      bool shared = false;
      for (int k = 0; k < i && !shared && i < set->colorData.count(); ++k)
        shared = set->colorData[k].markerColors.count() == set->colorData[i].markerColors.count() &&
                 set->colorData[k].backgroundColors.count() == set->colorData[i].backgroundColors.count() &&
                 std::equal(set->colorData[k].markerColors.items(),
                            set->colorData[k].markerColors.items() + set->colorData[k].markerColors.count(),
                            set->colorData[i].markerColors.items()) &&
                 std::equal(
                     set->colorData[k].backgroundColors.items(),
                     set->colorData[k].backgroundColors.items() + set->colorData[k].backgroundColors.count(),
                     set->colorData[i].backgroundColors.items());
      tables += !shared;
    }
    bytes += uint64_t(std::min(tables, 16)) * 16 * MiB + pixels * 16 + frames * uint64_t(cameras) * 1024;
    // Tracking's buffers: the frames its workers read ahead, 4 bytes a
    // pixel, and the workers' own (80 to 90 MiB at 4096 x 4096: 6 bytes a
    // pixel, rounded up); or, the cameras tracking side by side, each one's.
    const uint64_t readAhead = uint64_t(readAheadWindow(trackingWorkers, pixels)) * pixels * 4 + pixels * 6;
    const uint64_t sideBySide = uint64_t(road::camerasTrackingAtOnce(trackingWorkers, cameras)) * pixels *
                                road::kCameraTrackBytesPerPixel;
    bytes += std::max(readAhead, sideBySide);
    cost.work += double(frames) * cameras * double(std::max<uint64_t>(pixels, 1));
  }
  cost.bytes = bytes;
  return cost;
}

uint64_t estimateBatchJobBytes(const std::string& project) {
  // A take tracks on every core once the others have ended.
  return estimateBatchTake(project, WorkerPool::coreCount()).bytes;
}

namespace batch {

QuietStreams::QuietStreams() {
  fflush(stdout);
  fflush(stderr);
  out_ = dup(1);
  err_ = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
}

QuietStreams::~QuietStreams() {
  fflush(stdout);
  fflush(stderr);
  if (out_ >= 0) dup2(out_, 1), close(out_);
  if (err_ >= 0) dup2(err_, 2), close(err_);
}

long coreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores < 1 ? 1 : cores;
}

int jobsFor(uint64_t need, size_t takes) {
  uint64_t available = 0;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string key; meminfo >> key;) {
    uint64_t kb = 0;
    meminfo >> kb;
    meminfo.ignore(64, '\n');
    if (key == "MemAvailable:") available = kb * 1024;
  }
  long jobs = coreCount();
  if (need > 0 && available > 0) jobs = std::min<long>(jobs, long(available * 8 / 10 / need));
  jobs = std::min<long>(jobs, long(takes));
  return int(std::max<long>(jobs, 1));
}

}  // namespace batch

int defaultBatchJobs(const std::vector<std::string>& projects) {
  uint64_t need = 0;
  {
    QuietStreams quiet;
    for (const std::string& p : projects) need = std::max(need, estimateBatchJobBytes(p));
  }
  return jobsFor(need, projects.size());
}
