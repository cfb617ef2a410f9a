// The calibration drawable recomputes footprints and clips the common view
// volume on every redraw of the 3-D view with cameras shown: 8 and 32
// cameras in a ring looking down at the origin. One 60 Hz frame period is
// 16.7 ms; read the figures beside BM_SceneFrame (SceneRender_bench.cpp),
// the drawScene of a 60-body scene that the same redraw pays for:
//   pv_bench --benchmark_filter='CalibrationDrawable|BM_SceneFrame$'
#include <benchmark/benchmark.h>

#include <cmath>

#include "capture/VhCalibrationData.h"
#include "capture/VhDltSet.h"
#include "scene/VhagDltDrawable.h"

namespace {

VtCoordSystem lookAt(const VtPoint& eye, const VtPoint& target) {
  const VtPoint back = (eye - target) / (eye - target).length();
  VtPoint right = VtCross(VtPoint(0, 1, 0), back);
  right = right / right.length();
  const VtPoint up = VtCross(back, right);
  VtCoordSystem pose;
  const VtPoint rows[4] = {right, up, back, eye};
  for (int i = 0; i < 4; ++i) {
    pose.m[i][0] = rows[i].x;
    pose.m[i][1] = rows[i].y;
    pose.m[i][2] = rows[i].z;
  }
  return pose;
}

VhCalibrationData ring(int n) {
  VhDlt_t set;
  set.setCameraCount(n);
  for (int c = 0; c < n; ++c) {
    const float a = 6.2831853f * float(c) / float(n);
    const VtPoint eye(400 * std::cos(a), 250 + 20 * float(c % 3), 400 * std::sin(a));
    set.setCameraGeometry(c, lookAt(eye, VtPoint(0, 40, 0)), 0.8f, 0.7f, 1, 1);
    set.setCoefficientsFromGeometry(c);
  }
  VhCalibrationData data;
  set.toCalibrationData(data);
  return data;
}

void BM_CalibrationDrawableSetCalibration(benchmark::State& state) {
  const VhCalibrationData data = ring(int(state.range(0)));
  VhagDltDrawable drawable;
  for (auto _ : state) {
    drawable.setCalibration(data, 1);
    benchmark::DoNotOptimize(drawable.volume.count());
  }
  state.counters["volumeFaces"] = double(drawable.volume.count());
}
BENCHMARK(BM_CalibrationDrawableSetCalibration)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
