// The merged calibration at every playback step: setCurrentFrame over
// 1,000 master frames with 8 camera sets of 8 cameras, each camera with 100
// calibration frames and their transforms, beside a bare loop of as many
// 4x4 inverses and products. A 60 Hz frame period is 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "setup/CameraSets.h"
#include "toolkit/math/VtPose.h"

namespace {

const int kSets = 8;
const int kCameras = 8;
const int kCalibrationFrames = 100;
const int kMasterFrames = 1000;

struct Project {
  std::vector<std::unique_ptr<CameraSet>> owned;
  CameraSets sets;

  Project() {
    const float base[11] = {31.2f, -8.5f,  12.25f, 3.5f,    4.75f,  40.1f,
                            -6.2f, -2.25f, 0.021f, -0.013f, -0.085f};
    for (int s = 0; s < kSets; ++s) {
      CameraSet* set = new CameraSet(kCameraSetRawData, "set");
      set->rawData.data->cameraCount = kCameras;
      set->frameRate = s % 2 ? 60.0f : 30.0f;
      set->startTime = 0.001f * float(s);
      VhCalibration& cal = *set->calibration.data;
      cal.setCameraCount(kCameras);
      for (int c = 0; c < kCameras; ++c)
        for (int f = 1; f <= kCalibrationFrames; ++f) {
          float l[11];
          for (int k = 0; k < 11; ++k) l[k] = base[k] * (1.0f + 0.001f * float(c + f));
          cal.setCameraCoefficients(c, l);
          cal.storeFrame(c, f);
        }
      set->rebuildCameraTransforms();
      for (int c = 0; c < kCameras; ++c)
        for (int f = 0; f < kCalibrationFrames; ++f) {
          const float pose[6] = {0.01f * f, 0.02f * c, 0.0f, 0.1f * f, 0.2f * c, 0.05f * f};
          poseToMatrix(set->cameraTransforms[c][f], pose);
        }
      const float placement[6] = {1.0f * s, 2.0f, 3.0f, 10.0f * s, 5.0f, -5.0f};
      poseToMatrix(set->placementTransform, placement);
      owned.emplace_back(set);
      sets.sets.append(set);
    }
    sets.master = sets.combined.master = sets.sets[0];
  }
};

void BM_CameraSetsSetCurrentFrame(benchmark::State& state) {
  static Project project;
  int f = 1;
  for (auto _ : state) {
    project.sets.combined.setCurrentFrame(f);
    benchmark::DoNotOptimize(project.sets.combined.merged.coefficient(0, 0));
    f = f % kMasterFrames + 1;
  }
}
BENCHMARK(BM_CameraSetsSetCurrentFrame)->Unit(benchmark::kMicrosecond);

// Per camera: two inverses and two products, as the merged camera needs.
void BM_CameraSetsBareInversesAndProducts(benchmark::State& state) {
  VtCoordSystem a, b, m;
  const float pose[6] = {1, 2, 3, 10, 20, 30};
  poseToMatrix(a, pose);
  poseToMatrix(b, pose);
  for (auto _ : state) {
    for (int n = 0; n < kSets * kCameras; ++n) {
      VtCoordSystem inverse;
      inverse.setInverse(a);
      VtCoordSystemMultiply(m, inverse, b);
      inverse.setInverse(m);
      VtCoordSystemMultiply(m, inverse, a);
      benchmark::DoNotOptimize(m.m[0][0]);
    }
  }
}
BENCHMARK(BM_CameraSetsBareInversesAndProducts)->Unit(benchmark::kMicrosecond);

}  // namespace
