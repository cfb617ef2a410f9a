#pragma once
// The main window's 3-D scene: a scene that draws its frame with the
// scene's passes.
#include "scene/VagScene.h"

class MWScene : public VagScene {
 public:
  MWScene() = default;
  ~MWScene() override = default;

  void renderScene(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData) override;
};
