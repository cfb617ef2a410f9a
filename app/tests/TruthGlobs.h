#pragma once
// The sample's truth on an open sample project: globs on every marker's
// projection in every camera of the master set on every frame, identified
// with its marker, and the true poses as the solved motion.
#include "app/MainWindow.h"
#include "app/sample/SampleScene.h"
#include "animation/VagAnim.h"
#include "motion/VaMotion.h"

namespace pvtest {

// Frames first to last (every frame of the take by default); they may lie
// past the take, since what reads them reads the globs, not the pictures.
inline void placeTruthGlobs(MainWindow::Impl& mw, const SampleScene& scene, int first = 1, int last = 0) {
  const SampleSettings& settings = scene.settings();
  if (last == 0) last = settings.frames;
  CameraSet* set = mw.cameraSets.master;
  VhRawData& raw = *set->rawData.data;
  for (int f = first; f <= last; ++f) {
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
  for (int f = first; f <= last; ++f)
    for (int c = 0; c < settings.cameras; ++c)
      for (int m = 0; m < scene.markerCount(); ++m) mw._setGlobId(m, m + 1, set, c, f);
}

// The true pose of every frame as the project's motion.
inline void setTruthMotion(MainWindow::Impl& mw, const SampleScene& scene) {
  VaMotion& motion = *mw.motion.data;
  for (int f = 1; f <= scene.settings().frames; ++f) {
    VtDArray<VaVar> values;
    for (float v : scene.pose(f)) values.append(VaVar(v));
    const VaFrame frame(f, values);
    if (motion.frame(f))
      motion.updateFrame(frame);
    else
      motion.insertFrame(frame);
  }
  for (VagAnim* a : mw.modelAnims.anims)
    if (a) a->motionChanged();
}

}  // namespace pvtest
