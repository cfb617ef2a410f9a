#pragma once
// Globs on the sample's truth: every marker's projection in every camera of
// the master set on every frame, identified with its marker.
#include "app/sample/SampleScene.h"
#include "mainwindow/motif/MotifMainWindow.h"

namespace pvtest {

inline void placeTruthGlobs(MotifMainWindow::Impl& mw, const SampleScene& scene) {
  const SampleSettings& settings = scene.settings();
  CameraSet* set = mw.cameraSets.master;
  VhRawData& raw = *set->rawData.data;
  for (int f = 1; f <= settings.frames; ++f) {
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    VhRDFrame frame;
    frame.number = f;
    frame.setCameraCount(settings.cameras);
    for (int c = 0; c < settings.cameras; ++c) {
      frame.cameras[c] = new VhRDCamera(c + 1);
      for (const VtPoint& p : world) {
        float x, y;
        scene.project(p, c, x, y);
        frame.cameras[c]->globs.append(VhRDGlob{5, x, y});
      }
    }
    raw.addFrame(frame);
  }
  set->globIds.data->resizeToRawData(raw);
  for (int f = 1; f <= settings.frames; ++f)
    for (int c = 0; c < settings.cameras; ++c)
      for (int m = 0; m < scene.markerCount(); ++m) mw._setGlobId(m, m + 1, set, c, f);
}

}  // namespace pvtest
