#pragma once
// The camera settings a host reports, and the builders through which the
// store protocol's camera reader fills them.
#include <cfloat>
#include <string>

#include "toolkit/VtStr.h"
#include "toolkit/VtVec.h"
#include "toolkit/math/VtLensDistortion.h"

namespace VhStoreProtocol {

class CameraSetting {
 public:
  virtual ~CameraSetting() = default;
  // Same length and bytes.
  virtual bool sameName(const CameraSetting& other) const { return name == other.name; }

  std::string name;
};

class NumberSetting : public CameraSetting {
 public:
  double value = 0.0;
  int precision = 0;  // decimals to show; 0 when not given
  // The extremes mean no such limit.
  double minimum = -DBL_MAX;
  double maximum = DBL_MAX;

  bool operator==(const NumberSetting& o) const {
    return name == o.name && value == o.value && precision == o.precision && minimum == o.minimum &&
           maximum == o.maximum;
  }
};

}  // namespace VhStoreProtocol

struct VhCameraSettings {
  VtStr name;
  VtVec<VhStoreProtocol::NumberSetting> numberSettings;
  VtGlobImageRegion imageRegion;
  VtGlobImageRegion acquireImageRegion;
  bool disabled = false;

  bool operator==(const VhCameraSettings& o) const {
    return name == o.name && numberSettings == o.numberSettings && imageRegion == o.imageRegion &&
           acquireImageRegion == o.acquireImageRegion && disabled == o.disabled;
  }
};

namespace VhStoreProtocol {

class CameraBuilder {
 public:
  virtual void setName(const std::string& name) = 0;
  virtual void setImageRegion(const VtGlobImageRegion& region) = 0;
  virtual void setAcquireImageRegion(const VtGlobImageRegion& region) = 0;
  virtual void setDisabled(bool disabled) = 0;
  virtual void addNumberSetting(const NumberSetting& setting) = 0;

 protected:
  ~CameraBuilder() = default;
};

class CameraArrayBuilder {
 public:
  virtual ~CameraArrayBuilder() = default;
  virtual void addCamera() = 0;
  virtual void endCamera() = 0;
  virtual CameraBuilder& camera() = 0;
};

// Writes into the current record; with no current record (after
// endCamera) every operation does nothing.
template <class Camera>
class BasicCameraWrapper : public CameraBuilder {
 public:
  void setName(const std::string& n) override {
    if (current) current->name = VtStr(n.c_str());
  }
  void setImageRegion(const VtGlobImageRegion& r) override {
    if (current) current->imageRegion = r;
  }
  void setAcquireImageRegion(const VtGlobImageRegion& r) override {
    if (current) current->acquireImageRegion = r;
  }
  void setDisabled(bool d) override {
    if (current) current->disabled = d;
  }
  void addNumberSetting(const NumberSetting& s) override {
    if (current) current->numberSettings.push_back(s);
  }

  Camera* current = nullptr;
};

template <class Vector>
class BasicCameraArrayBuilder : public CameraArrayBuilder {
 public:
  explicit BasicCameraArrayBuilder(Vector* target) : target(target) {}
  void addCamera() override {
    target->emplace_back();
    // The vector may have moved: point at the new last element.
    wrapper.current = &target->back();
  }
  void endCamera() override { wrapper.current = nullptr; }
  CameraBuilder& camera() override { return wrapper; }

  Vector* target;
  BasicCameraWrapper<typename Vector::value_type> wrapper;
};

typedef BasicCameraArrayBuilder<VtVec<VhCameraSettings>> CameraSettingsArrayBuilder;

}  // namespace VhStoreProtocol
