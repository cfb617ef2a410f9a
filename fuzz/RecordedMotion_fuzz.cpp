// Recorded motions from anywhere driving the whole human: a BVH must fail
// cleanly or give poses of one finite value per variable of the figure, at
// a rate above 0.
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/sample/RecordedMotion.h"
#include "app/sample/SampleScene.h"
#include "fuzz/FuzzSupport.h"

using pvfuzz::check;

namespace {

const std::string& folder() {
  static std::string path = [] {
    std::string name = pvfuzz::scratchFolder() + "/pv_recordedfuzz_XXXXXX";
    if (!mkdtemp(&name[0])) abort();
    return name;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = folder() + "/input.bvh";
  FILE* f = fopen(input.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  pvfuzz::QuietStderr quiet;
  RecordedPoses poses;
  if (!readRecordedMotion(input.c_str(), 0, &poses)) return 0;
  check(!poses.poses.empty() && poses.frameRate > 0);
  const size_t variables = fullBodyFigure().sysVarNames.size();
  for (const std::vector<float>& pose : poses.poses) {
    check(pose.size() == variables);
    for (float v : pose) check(std::isfinite(v));
  }
  return 0;
}
