#include "model/VaLight.h"

#include <iostream>

#include "model/VaVertex.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool failed(const std::ios& s) { return s.fail() || s.bad(); }

void deleteAll(VtList<Va_LightAttr*>& list) {
  while (list.count() > 0) {
    auto** a = static_cast<Va_LightAttr**>(list.remove(list.lastNode()));
    delete *a;
    delete a;
  }
}

template <class F>
void forEach(const VtList<Va_LightAttr*>& list, F f) {
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next()) {
    Va_LightAttr* a = *VtList<Va_LightAttr*>::item(r.begin());
    if (a && !f(a)) return;
  }
}

Va_LightAttr* first(const VtList<Va_LightAttr*>& list, int slot) {
  Va_LightAttr* found = nullptr;
  forEach(list, [&](Va_LightAttr* a) {
    if (a->slot != slot) return true;
    found = a;
    return false;
  });
  return found;
}

// A boolean number: 0 or 1; anything else fails.
bool readFlag(std::istream& in, bool& v) {
  int i;
  if (!(in >> i) || (i != 0 && i != 1)) return false;
  v = i != 0;
  return true;
}

bool readReals(std::istream& in, float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!VaReadReal(in, v[i])) return false;
  return true;
}

}  // namespace

float* Va_LightRGBAttr::pack(float* b) const {
  b[0] = float(kindCode());
  b[1] = red;
  b[2] = green;
  b[3] = blue;
  return b + 4;
}

float* Va_LightVectorAttr::pack(float* b) const {
  b[0] = float(kindCode());
  b[1] = x;
  b[2] = y;
  b[3] = z;
  return b + 4;
}

float* VaLightPosAttr::pack(float* b) const {
  b[0] = float(kindCode());
  b[1] = x;
  b[2] = y;
  b[3] = z;
  b[4] = w;
  return b + 5;
}

float* VaLightLocalViewerAttr::pack(float* b) const {
  b[0] = float(kindCode());
  b[1] = value;
  return b + 2;
}

float* VaLightAttenuationAttr::pack(float* b) const {
  b[0] = float(kindCode());
  b[1] = constant;
  b[2] = linear;
  return b + 3;
}

float* VaLightSpotLightAttr::pack(float* b) const {
  b[0] = float(kindCode());
  b[1] = exponent;
  b[2] = cutoff;
  return b + 3;
}

Va_LightAttr* VaCloneLightAttr(const Va_LightAttr& a) {
  auto rgb = dynamic_cast<const Va_LightRGBAttr*>(&a);
  auto vec = dynamic_cast<const Va_LightVectorAttr*>(&a);
  const float r = rgb ? rgb->red : 0, g = rgb ? rgb->green : 0, b = rgb ? rgb->blue : 0;
  switch (a.slot) {
    case 0:
      return new VaLightDiffuseAttr(r, g, b);
    case 1:
      return new VaLightAmbientAttr(r, g, b);
    case 2:
      return new VaLightSpecularAttr(r, g, b);
    case 3: {
      auto p = dynamic_cast<const VaLightPosAttr*>(&a);
      return p ? new VaLightPosAttr(p->x, p->y, p->z, p->w) : new VaLightPosAttr(0, 0, 0, 0);
    }
    case 4: {
      auto v = dynamic_cast<const VaLightLocalViewerAttr*>(&a);
      return new VaLightLocalViewerAttr(v ? v->value : 0);
    }
    case 5: {
      auto t = dynamic_cast<const VaLightAttenuationAttr*>(&a);
      return t ? new VaLightAttenuationAttr(t->constant, t->linear, t->quadratic)
               : new VaLightAttenuationAttr(1, 0, 0);
    }
    case 6:
      return vec ? new VaLightSpotDirectionAttr(vec->x, vec->y, vec->z)
                 : new VaLightSpotDirectionAttr(0, 0, 0);
    case 7: {
      auto s = dynamic_cast<const VaLightSpotLightAttr*>(&a);
      return s ? new VaLightSpotLightAttr(s->exponent, s->cutoff) : new VaLightSpotLightAttr(0, 0);
    }
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Lighting model

VaLightingModel::VaLightingModel(const VaLightingModel& o) : id(o.id), on(o.on) {
  forEach(o.attributes, [this](Va_LightAttr* a) {
    if (a->slot == 1 || a->slot == 4 || a->slot == 5) attributes.append(VaCloneLightAttr(*a));
    return true;
  });
}

VaLightingModel::~VaLightingModel() { clear(); }

void VaLightingModel::clear() {
  id = 0;
  on = false;
  deleteAll(attributes);
}

void VaLightingModel::setAttribute(const Va_LightAttr& attr) {
  if (Va_LightAttr* a = VaCloneLightAttr(attr)) attributes.append(a);
}

Va_LightAttr* VaLightingModel::ambientAttr() const { return first(attributes, 1); }

void VaLightingModel::write(std::ostream& out) const {
  out << "G   " << id << "   " << (on ? 1 : 0) << '\n';
  if (failed(out)) {
    VtReportError("Unable to write id and flag indicating whether the lighting model is on or off.");
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  const std::streamsize precision = out.precision(6);
  bool ok = true;
  forEach(attributes, [&](Va_LightAttr* a) {
    const char* failure = nullptr;
    if (a->slot == 4) {
      out << 201 << "   " << static_cast<VaLightLocalViewerAttr*>(a)->value << '\n';
      failure = "Unable to write local viewer attribute data.";
    } else if (a->slot == 5) {
      auto* t = static_cast<VaLightAttenuationAttr*>(a);
      out << 202 << "   " << t->constant << "   " << t->linear << '\n';
      failure = "Unable to write attenuation attribute data.";
    } else if (a->slot == 1) {
      auto* c = static_cast<Va_LightRGBAttr*>(a);
      out << 2 << "   " << c->red << "   " << c->green << "   " << c->blue << '\n';
      failure = "Unable to write ambient attribute data.";
    }
    if (failure && failed(out)) {
      VtReportError("%s", failure);
      ok = false;
    }
    return ok;
  });
  out.precision(precision);
  if (ok) out << "0\n";
}

void VaLightingModel::read(std::istream& in) {
  if (!(in >> id)) {
    VtReportError("Unable to read lighting model id.");
    return;
  }
  if (!readFlag(in, on)) {
    VtReportError("Unable to read lighting model on/off status.");
    return;
  }
  for (;;) {
    int code;
    if (!(in >> code)) {
      VtReportError("Unable to read lighting model attribute type.");
      return;
    }
    float v[3];
    switch (code) {
      case 0:
        return;
      case 201:
        if (!readReals(in, v, 1)) {
          VtReportError("Unable to read lighting model local viewer attribute.");
          return;
        }
        attributes.append(new VaLightLocalViewerAttr(v[0]));
        break;
      case 202:
        if (!readReals(in, v, 2)) {
          VtReportError("Unable to read lighting model attenuation attribute.");
          return;
        }
        attributes.append(new VaLightAttenuationAttr(v[0], v[1], 0));
        break;
      case 2:
        if (!readReals(in, v, 3)) {
          VtReportError("Unable to read lighting model ambient attribute.");
          return;
        }
        attributes.append(new VaLightAmbientAttr(v[0], v[1], v[2]));
        break;
      default:
        VtReportError("Unknown lighting model attribute type %d.", code);
        return;
    }
  }
}

// ---------------------------------------------------------------------------
// Light

VaLight::VaLight(const VaLight& o)
    : id(o.id),
      on(o.on),
      castsShadows(o.castsShadows),
      coloredShadows(o.coloredShadows),
      eyeFixed(o.eyeFixed) {
  // Everything a light can hold is copied, attenuation included: every preset
  // adds one, and a copied light must light the scene as its source does.
  forEach(o.attributes, [this](Va_LightAttr* a) {
    if (a->slot != 4) setAttribute(*a);
    return true;
  });
}

VaLight::~VaLight() { clear(); }

void VaLight::clear() {
  id = 0;
  on = false;
  eyeFixed = false;
  deleteAll(attributes);
}

void VaLight::setAttribute(const Va_LightAttr& attr) {
  if (attr.slot == 4 || attr.slot < 0 || attr.slot > 7) return;
  if (Va_LightAttr* a = VaCloneLightAttr(attr)) attributes.append(a);
}

Va_LightAttr* VaLight::findAttribute(int slot) const { return first(attributes, slot); }

void VaLight::setPointLightDefaults() {
  setAttribute(VaLightPosAttr(0, 0, 1, 1));
  setAttribute(VaLightAmbientAttr(0, 0, 0));
  setAttribute(VaLightDiffuseAttr(1, 1, 1));
  setAttribute(VaLightSpecularAttr(0, 0, 0));
  setAttribute(VaLightAttenuationAttr(1, 0, 0));
}

void VaLight::setDirectionalLightDefaults() {
  setAttribute(VaLightAmbientAttr(0, 0, 0));
  setAttribute(VaLightDiffuseAttr(1, 1, 1));
  setAttribute(VaLightSpecularAttr(1, 1, 1));
  setAttribute(VaLightAttenuationAttr(1, 0, 0));
  setAttribute(VaLightPosAttr(0, 0, 1, 0));
}

void VaLight::setSpotLightDefaults() {
  setAttribute(VaLightPosAttr(0, 0, 1, 1));
  setAttribute(VaLightSpotDirectionAttr(0, 0, -1));
  setAttribute(VaLightSpotLightAttr(0, 20));
  setAttribute(VaLightAmbientAttr(0, 0, 0));
  setAttribute(VaLightDiffuseAttr(1, 1, 1));
  setAttribute(VaLightSpecularAttr(0, 0, 0));
  setAttribute(VaLightAttenuationAttr(1, 0, 0));
}

void VaLight::setAmbientLightDefaults() {
  setAttribute(VaLightAmbientAttr(1, 1, 1));
  setAttribute(VaLightDiffuseAttr(0, 0, 0));
  setAttribute(VaLightSpecularAttr(0, 0, 0));
}

void VaLight::write(std::ostream& out) const {
  out << "I   " << id << "   " << (on ? 1 : 0) << '\n';
  if (failed(out)) {
    VtReportError("Unable to write id and flag indicating whether the light is on or off.");
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  const std::streamsize precision = out.precision(6);
  bool ok = true;
  forEach(attributes, [&](Va_LightAttr* a) {
    const char* failure = nullptr;
    switch (a->slot) {
      case 0:
      case 1: {
        auto* c = static_cast<Va_LightRGBAttr*>(a);
        out << (a->slot == 0 ? 101 : 2) << "   " << c->red << "   " << c->green << "   " << c->blue << '\n';
        failure = a->slot == 0 ? "Unable to write color attribute data."
                               : "Unable to write ambient attribute data.";
        break;
      }
      case 3: {
        auto* p = static_cast<VaLightPosAttr*>(a);
        out << 102 << "   " << p->x << "   " << p->y << "   " << p->z << "   " << p->w << '\n';
        failure = "Unable to write position attribute data.";
        break;
      }
      case 6: {
        auto* d = static_cast<Va_LightVectorAttr*>(a);
        out << a->kindCode() << "   " << d->x << "   " << d->y << "   " << d->z << '\n';
        failure = "Unable to write spot direction attribute data.";
        break;
      }
      case 7: {
        auto* s = static_cast<VaLightSpotLightAttr*>(a);
        out << a->kindCode() << "   " << s->exponent << "   " << s->cutoff << '\n';
        failure = "Unable to write spot light attribute data.";
        break;
      }
      default:
        break;
    }
    if (failure && failed(out)) {
      VtReportError("%s", failure);
      ok = false;
    }
    return ok;
  });
  out.precision(precision);
  if (ok) out << "0\n";
}

void VaLight::read(std::istream& in) {
  if (!(in >> id)) {
    VtReportError("Unable to read light id.");
    return;
  }
  if (!readFlag(in, on)) {
    VtReportError("Unable to read light on/off status.");
    return;
  }
  for (;;) {
    int code;
    if (!(in >> code)) {
      VtReportError("Unable to read light attribute status.");
      return;
    }
    float v[4];
    switch (code) {
      case 0:
        return;
      case 2:
        if (!readReals(in, v, 3)) {
          VtReportError("Unable to read light ambient attribute.");
          return;
        }
        attributes.append(new VaLightAmbientAttr(v[0], v[1], v[2]));
        break;
      case 101:
        if (!readReals(in, v, 3)) {
          VtReportError("Unable to read light color attribute.");
          return;
        }
        attributes.append(new VaLightDiffuseAttr(v[0], v[1], v[2]));
        break;
      case 102:
        if (!readReals(in, v, 4)) {
          VtReportError("Unable to read light position attribute.");
          return;
        }
        attributes.append(new VaLightPosAttr(v[0], v[1], v[2], v[3]));
        break;
      case 103:
        if (!readReals(in, v, 3)) {
          VtReportError("Unable to read light spot direction attribute.");
          return;
        }
        attributes.append(new VaLightSpotDirectionAttr(v[0], v[1], v[2]));
        break;
      case 104: {
        if (!readReals(in, v, 2)) {
          VtReportError("Unable to read light spot light attribute.");
          return;
        }
        const float read = v[0];
        if (v[0] < 0 || v[0] > 128) {
          v[0] = v[0] < 0 ? 0.0f : 128.0f;
          VtReportWarning("Spot light exponent (%f) should be between 0.0 and 128.0.  Value clipped to %f.",
                          double(read), double(v[0]));
          VtGlobalExceptionHandler().prependLine("Warning while reading light id %i.", id);
        }
        attributes.append(new VaLightSpotLightAttr(v[0], v[1]));
        break;
      }
      default:
        VtReportError("Invalid light attribute.");
        return;
    }
  }
}
