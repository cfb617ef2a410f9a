#include "model/VaLight.h"

#include <algorithm>
#include <initializer_list>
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

// The frame both records share: "<tag>   <id>   <on>", each attribute that
// `one` writes (it returns the message for a failed write, null for an
// attribute the record does not store), then the closing "0" unless a write
// failed.
template <class Record, class F>
void writeRecord(std::ostream& out, const Record& r, const char* tag, const char* headerFailure, F one) {
  out << tag << "   " << r.id << "   " << (r.on ? 1 : 0) << '\n';
  if (failed(out)) {
    VtReportError("%s", headerFailure);
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  const std::streamsize precision = out.precision(6);
  bool ok = true;
  forEach(r.attributes, [&](Va_LightAttr* a) {
    const char* failure = one(a);
    if (failure && failed(out)) {
      VtReportError("%s", failure);
      ok = false;
    }
    return ok;
  });
  out.precision(precision);
  if (ok) out << "0\n";
}

// An attribute code a reader knows: how many reals follow it, the message when
// they cannot be read, and the attribute they make (given the record's id).
struct AttrRecord {
  int code;
  int count;
  const char* failure;
  Va_LightAttr* (*make)(float* v, int id);
};

struct RecordTexts {
  const char* id;
  const char* flag;
  const char* code;
};

// Reads "<id> <on>" and the attribute records up to the closing 0. Returns a
// code that no row knows, for the caller's own message, or 0 once the record
// has ended: at its closing 0, or at a failure reported here.
template <class Record, size_t N>
int readRecord(std::istream& in, Record& r, const RecordTexts& texts, const AttrRecord (&rows)[N]) {
  if (!(in >> r.id)) {
    VtReportError("%s", texts.id);
    return 0;
  }
  if (!readFlag(in, r.on)) {
    VtReportError("%s", texts.flag);
    return 0;
  }
  for (;;) {
    int code;
    if (!(in >> code)) {
      VtReportError("%s", texts.code);
      return 0;
    }
    if (code == 0) return 0;
    const AttrRecord* row =
        std::find_if(rows, rows + N, [code](const AttrRecord& a) { return a.code == code; });
    if (row == rows + N) return code;
    float v[4];
    if (!readReals(in, v, row->count)) {
      VtReportError("%s", row->failure);
      return 0;
    }
    r.attributes.append(row->make(v, r.id));
  }
}

// The attribute's kind code and then its values; the end of what was packed.
float* packed(float* b, int kindCode, std::initializer_list<float> values) {
  *b++ = float(kindCode);
  for (float v : values) *b++ = v;
  return b;
}

}  // namespace

float* Va_LightRGBAttr::pack(float* b) const { return packed(b, kindCode(), {red, green, blue}); }
float* Va_LightVectorAttr::pack(float* b) const { return packed(b, kindCode(), {x, y, z}); }
float* VaLightPosAttr::pack(float* b) const { return packed(b, kindCode(), {x, y, z, w}); }
float* VaLightLocalViewerAttr::pack(float* b) const { return packed(b, kindCode(), {value}); }
float* VaLightAttenuationAttr::pack(float* b) const { return packed(b, kindCode(), {constant, linear}); }
float* VaLightSpotLightAttr::pack(float* b) const { return packed(b, kindCode(), {exponent, cutoff}); }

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
  writeRecord(out, *this, "G",
              "Unable to write id and flag indicating whether the lighting model is on or off.",
              [&](Va_LightAttr* a) -> const char* {
                if (a->slot == 4) {
                  out << 201 << "   " << static_cast<VaLightLocalViewerAttr*>(a)->value << '\n';
                  return "Unable to write local viewer attribute data.";
                }
                if (a->slot == 5) {
                  auto* t = static_cast<VaLightAttenuationAttr*>(a);
                  out << 202 << "   " << t->constant << "   " << t->linear << '\n';
                  return "Unable to write attenuation attribute data.";
                }
                if (a->slot == 1) {
                  auto* c = static_cast<Va_LightRGBAttr*>(a);
                  out << 2 << "   " << c->red << "   " << c->green << "   " << c->blue << '\n';
                  return "Unable to write ambient attribute data.";
                }
                return nullptr;
              });
}

void VaLightingModel::read(std::istream& in) {
  static const AttrRecord rows[] = {
      {201, 1, "Unable to read lighting model local viewer attribute.",
       [](float* v, int) -> Va_LightAttr* { return new VaLightLocalViewerAttr(v[0]); }},
      {202, 2, "Unable to read lighting model attenuation attribute.",
       [](float* v, int) -> Va_LightAttr* { return new VaLightAttenuationAttr(v[0], v[1], 0); }},
      {2, 3, "Unable to read lighting model ambient attribute.",
       [](float* v, int) -> Va_LightAttr* { return new VaLightAmbientAttr(v[0], v[1], v[2]); }},
  };
  const RecordTexts texts = {"Unable to read lighting model id.",
                             "Unable to read lighting model on/off status.",
                             "Unable to read lighting model attribute type."};
  if (const int code = readRecord(in, *this, texts, rows))
    VtReportError("Unknown lighting model attribute type %d.", code);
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
  writeRecord(out, *this, "I", "Unable to write id and flag indicating whether the light is on or off.",
              [&](Va_LightAttr* a) -> const char* {
                switch (a->slot) {
                  case 0:
                  case 1: {
                    auto* c = static_cast<Va_LightRGBAttr*>(a);
                    out << (a->slot == 0 ? 101 : 2) << "   " << c->red << "   " << c->green << "   "
                        << c->blue << '\n';
                    return a->slot == 0 ? "Unable to write color attribute data."
                                        : "Unable to write ambient attribute data.";
                  }
                  case 3: {
                    auto* p = static_cast<VaLightPosAttr*>(a);
                    out << 102 << "   " << p->x << "   " << p->y << "   " << p->z << "   " << p->w << '\n';
                    return "Unable to write position attribute data.";
                  }
                  case 6: {
                    auto* d = static_cast<Va_LightVectorAttr*>(a);
                    out << a->kindCode() << "   " << d->x << "   " << d->y << "   " << d->z << '\n';
                    return "Unable to write spot direction attribute data.";
                  }
                  case 7: {
                    auto* s = static_cast<VaLightSpotLightAttr*>(a);
                    out << a->kindCode() << "   " << s->exponent << "   " << s->cutoff << '\n';
                    return "Unable to write spot light attribute data.";
                  }
                  default:
                    return nullptr;
                }
              });
}

// An exponent outside 0-128 is clipped with a warning; the read goes on.
static Va_LightAttr* makeSpotLight(float* v, int id) {
  const float read = v[0];
  if (v[0] < 0 || v[0] > 128) {
    v[0] = v[0] < 0 ? 0.0f : 128.0f;
    VtReportWarning("Spot light exponent (%f) should be between 0.0 and 128.0.  Value clipped to %f.",
                    double(read), double(v[0]));
    VtGlobalExceptionHandler().prependLine("Warning while reading light id %i.", id);
  }
  return new VaLightSpotLightAttr(v[0], v[1]);
}

void VaLight::read(std::istream& in) {
  static const AttrRecord rows[] = {
      {2, 3, "Unable to read light ambient attribute.",
       [](float* v, int) -> Va_LightAttr* { return new VaLightAmbientAttr(v[0], v[1], v[2]); }},
      {101, 3, "Unable to read light color attribute.",
       [](float* v, int) -> Va_LightAttr* { return new VaLightDiffuseAttr(v[0], v[1], v[2]); }},
      {102, 4, "Unable to read light position attribute.",
       [](float* v, int) -> Va_LightAttr* { return new VaLightPosAttr(v[0], v[1], v[2], v[3]); }},
      {103, 3, "Unable to read light spot direction attribute.",
       [](float* v, int) -> Va_LightAttr* { return new VaLightSpotDirectionAttr(v[0], v[1], v[2]); }},
      {104, 2, "Unable to read light spot light attribute.", makeSpotLight},
  };
  const RecordTexts texts = {"Unable to read light id.", "Unable to read light on/off status.",
                             "Unable to read light attribute status."};
  if (readRecord(in, *this, texts, rows)) VtReportError("Invalid light attribute.");
}
