// The camera paths the 3-D view makes when Camera Paths is first drawn for
// a camera (and again after its transforms change): the three axis paths
// of a moving camera with 3,000 calibration frames, in a set of 8 cameras.
// The draws after that reuse them.
#include <benchmark/benchmark.h>

#include <memory>

#include "setup/CameraAxisPaths.h"
#include "setup/CameraSets.h"
#include "toolkit/math/VtPose.h"

namespace {

const int kCameras = 8;
const int kCalibrationFrames = 3000;

struct Project {
  std::unique_ptr<CameraSet> set = std::make_unique<CameraSet>(kCameraSetRawData, "set");
  CameraSets sets;

  Project() {
    const float base[11] = {31.2f, -8.5f,  12.25f, 3.5f,    4.75f,  40.1f,
                            -6.2f, -2.25f, 0.021f, -0.013f, -0.085f};
    set->rawData.data->cameraCount = kCameras;
    VhCalibration& cal = *set->calibration.data;
    cal.setCameraCount(kCameras);
    float l[11];
    for (int c = 0; c < kCameras; ++c) {
      for (int k = 0; k < 11; ++k) l[k] = base[k] * (1.0f + 0.01f * float(c));
      cal.setCameraCoefficients(c, l);
    }
    for (int f = 1; f <= kCalibrationFrames; ++f) {
      for (int k = 0; k < 11; ++k) l[k] = base[k];
      l[3] += 0.001f * float(f);
      cal.setCameraCoefficients(0, l);
      cal.storeFrame(0, f);
    }
    set->rebuildCameraTransforms();
    for (int f = 0; f < kCalibrationFrames; ++f) {
      const float pose[6] = {0.001f * f, 0.0f, 0.0f, 0.01f * f, 0.0f, 0.0f};
      poseToMatrix(set->cameraTransforms[0][f], pose);
    }
    sets.sets.append(set.get());
    sets.master = sets.combined.master = set.get();
  }
};

void BM_CameraAxisPaths(benchmark::State& state) {
  static Project project;
  VtDArray<VtDArray<VtPoint>> paths;
  for (auto _ : state) {
    computeCameraAxisPaths(paths, project.sets.combined, 0);
    benchmark::DoNotOptimize(paths[2][kCalibrationFrames - 1].x);
  }
  state.SetItemsProcessed(state.iterations() * kCalibrationFrames);
}
BENCHMARK(BM_CameraAxisPaths)->Unit(benchmark::kMillisecond);

}  // namespace
