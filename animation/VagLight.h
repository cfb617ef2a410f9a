#pragma once
// The drawable light and lighting model: a model light or lighting model that
// can put itself into OpenGL state (apply is the drawing library's,
// drawing/VagLightDraw.cpp).
#include "model/VaLight.h"

class VagLight : public VaLight {
 public:
  VagLight() = default;
  explicit VagLight(const VaLight& light) : VaLight(light) {}
  VagLight(const VagLight& other);
  VagLight& operator=(const VagLight&) = delete;
  ~VagLight() override = default;

  // Sets GL_LIGHT0 + index from the attributes in list order and enables it;
  // a light that is off leaves GL as it is. The colours are scaled by
  // intensity, the position is taken with the current model-view matrix.
  // An index outside 0-7 is a caller's error and aborts; an attribute kind
  // this code does not know (they come from model files) is skipped.
  void apply(int index);

  // The GL light last enabled, -1 before the first apply.
  int glLight = -1;
  float intensity = 1.0f;
  // The scene draws this light's shadow volume for inspection.
  bool showsShadowVolume = false;
};

class VagLightingModel : public VaLightingModel {
 public:
  VagLightingModel() = default;
  explicit VagLightingModel(const VaLightingModel& model) : VaLightingModel(model) {}
  VagLightingModel(const VagLightingModel& other) : VaLightingModel(other) {}
  VagLightingModel& operator=(const VagLightingModel&) = delete;
  ~VagLightingModel() override = default;

  // GL_LIGHT_MODEL_AMBIENT from the ambient attribute with alpha 1, or
  // (0, 0, 0, 1) when the model has none.
  void apply() const;
};
