#pragma once
// Lights and lighting models: an id, an on flag and an ordered list of owned
// attributes (adding appends; look-ups take the first of a slot), with the
// "I" and "G" records of the version-1 model file.
#include <iosfwd>

#include "toolkit/VtColor.h"
#include "toolkit/VtList.h"
#include "toolkit/math/VtHomogenCoord.h"
#include "toolkit/math/VtPoint.h"

class Va_LightAttr {
 public:
  explicit Va_LightAttr(int s) : slot(s) {}
  virtual ~Va_LightAttr() = default;
  virtual int kindCode() const = 0;
  virtual float* pack(float* buffer) const = 0;

  int slot;
};

class Va_LightRGBAttr : public Va_LightAttr, public VtFColor {
 public:
  Va_LightRGBAttr(int s, float r, float g, float b) : Va_LightAttr(s), VtFColor(r, g, b) {}
  float* pack(float* buffer) const override;
};

class Va_LightVectorAttr : public Va_LightAttr, public VtPoint {
 public:
  Va_LightVectorAttr(int s, float px, float py, float pz) : Va_LightAttr(s), VtPoint(px, py, pz) {}
  float* pack(float* buffer) const override;
};

class VaLightDiffuseAttr : public Va_LightRGBAttr {
 public:
  VaLightDiffuseAttr(float r, float g, float b) : Va_LightRGBAttr(0, r, g, b) {}
  int kindCode() const override { return 101; }
};

class VaLightAmbientAttr : public Va_LightRGBAttr {
 public:
  VaLightAmbientAttr(float r, float g, float b) : Va_LightRGBAttr(1, r, g, b) {}
  int kindCode() const override { return 2; }
};

class VaLightSpecularAttr : public Va_LightRGBAttr {
 public:
  VaLightSpecularAttr(float r, float g, float b) : Va_LightRGBAttr(2, r, g, b) {}
  int kindCode() const override { return 101; }
};

class VaLightPosAttr : public Va_LightAttr, public VtHomogenCoord {
 public:
  VaLightPosAttr(float px, float py, float pz, float pw) : Va_LightAttr(3), VtHomogenCoord(px, py, pz, pw) {}
  int kindCode() const override { return 102; }
  float* pack(float* buffer) const override;
};

class VaLightLocalViewerAttr : public Va_LightAttr {
 public:
  explicit VaLightLocalViewerAttr(float v) : Va_LightAttr(4), value(v) {}
  int kindCode() const override { return 201; }
  float* pack(float* buffer) const override;
  float value;
};

class VaLightAttenuationAttr : public Va_LightAttr {
 public:
  VaLightAttenuationAttr(float c, float l, float q) : Va_LightAttr(5), constant(c), linear(l), quadratic(q) {}
  int kindCode() const override { return 202; }
  // The quadratic factor is not packed.
  float* pack(float* buffer) const override;
  float constant;
  float linear;
  float quadratic;
};

class VaLightSpotDirectionAttr : public Va_LightVectorAttr {
 public:
  VaLightSpotDirectionAttr(float px, float py, float pz) : Va_LightVectorAttr(6, px, py, pz) {}
  int kindCode() const override { return 103; }
};

class VaLightSpotLightAttr : public Va_LightAttr {
 public:
  VaLightSpotLightAttr(float e, float c) : Va_LightAttr(7), exponent(e), cutoff(c) {}
  int kindCode() const override { return 104; }
  float* pack(float* buffer) const override;
  float exponent;
  float cutoff;
};

// A new attribute of the class of the given one's slot with its values; null
// for a slot outside 0-7.
Va_LightAttr* VaCloneLightAttr(const Va_LightAttr& attr);

class VaLightingModel {
 public:
  VaLightingModel() = default;
  // Copies id, on and the attributes of slots 1, 4 and 5.
  VaLightingModel(const VaLightingModel& other);
  VaLightingModel& operator=(const VaLightingModel&) = delete;
  virtual ~VaLightingModel();

  void clear();
  // Appends a copy; a slot above 7 stores nothing.
  void setAttribute(const Va_LightAttr& attr);
  Va_LightAttr* ambientAttr() const;
  void read(std::istream& in);
  void write(std::ostream& out) const;

  int id = 0;
  bool on = false;
  VtList<Va_LightAttr*> attributes;
};

class VaLight {
 public:
  VaLight() = default;
  // Copies id, on, the three flags and every attribute the light can hold.
  VaLight(const VaLight& other);
  VaLight& operator=(const VaLight&) = delete;
  virtual ~VaLight();

  void clear();
  // Appends a copy for slots 0-3 and 5-7; local viewer and others are ignored.
  void setAttribute(const Va_LightAttr& attr);
  Va_LightAttr* findAttribute(int slot) const;
  Va_LightAttr* diffuseAttr() const { return findAttribute(0); }
  Va_LightAttr* specularAttr() const { return findAttribute(2); }
  Va_LightAttr* positionAttr() const { return findAttribute(3); }
  Va_LightAttr* attenuationAttr() const { return findAttribute(5); }
  Va_LightAttr* spotDirectionAttr() const { return findAttribute(6); }
  Va_LightAttr* spotLightAttr() const { return findAttribute(7); }

  void setPointLightDefaults();
  void setDirectionalLightDefaults();
  void setSpotLightDefaults();
  void setAmbientLightDefaults();

  void read(std::istream& in);
  void write(std::ostream& out) const;

  int id = 0;
  bool on = false;
  bool castsShadows = false;
  bool coloredShadows = false;
  bool eyeFixed = false;
  VtList<Va_LightAttr*> attributes;
};
