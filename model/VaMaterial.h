#pragma once
// Materials of the graphic model: ordered lists of owned surface attributes
// (several of one slot may coexist; look-ups take the first), textures and a
// transparency flag, with the "M" record of the version-1 model file.
#include <cstdint>
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtColor.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

enum VaMatAttrSlot {
  VA_EMISSION_SLOT = 0,
  VA_AMBIENT_SLOT = 1,
  VA_DIFFUSE_SLOT = 2,
  VA_SPECULAR_SLOT = 3,
  VA_SHININESS_SLOT = 4,
  VA_ALPHA_SLOT = 5,
};

class Va_MatAttr {
 public:
  explicit Va_MatAttr(int s) : slot(s) {}
  virtual ~Va_MatAttr() = default;
  virtual int kindCode() const = 0;
  // Writes the kind code (as a float) and the values; returns the position
  // after them.
  virtual float* pack(float* buffer) const = 0;
  virtual Va_MatAttr* clone() const = 0;
  // Copies the values (not the slot) of an attribute of the same shape.
  virtual void assign(const Va_MatAttr& other) = 0;

  int slot;
};

class Va_MatRGBAttr : public Va_MatAttr, public VtFColor {
 public:
  Va_MatRGBAttr(int s, float r, float g, float b) : Va_MatAttr(s), VtFColor(r, g, b) {}
  Va_MatRGBAttr(int s, const VtFColor& c) : Va_MatAttr(s), VtFColor(c.red, c.green, c.blue) {}
  explicit Va_MatRGBAttr(int s) : Va_MatAttr(s) {}
  float* pack(float* buffer) const override;
  void assign(const Va_MatAttr& other) override;
};

class Va_MatFAttr : public Va_MatAttr {
 public:
  Va_MatFAttr(int s, float v) : Va_MatAttr(s), value(v) {}
  float* pack(float* buffer) const override;
  void assign(const Va_MatAttr& other) override;

  float value;
};

#define VA_RGB_ATTR(Name, Slot, Code)                                         \
  class Name : public Va_MatRGBAttr {                                         \
   public:                                                                    \
    Name() : Va_MatRGBAttr(Slot) {}                                           \
    Name(float r, float g, float b) : Va_MatRGBAttr(Slot, r, g, b) {}         \
    explicit Name(const VtFColor& c) : Va_MatRGBAttr(Slot, c) {}              \
    int kindCode() const override { return Code; }                            \
    Va_MatAttr* clone() const override { return new Name(red, green, blue); } \
  };
VA_RGB_ATTR(VaMatEmissionAttr, VA_EMISSION_SLOT, 1)
VA_RGB_ATTR(VaMatAmbientAttr, VA_AMBIENT_SLOT, 2)
VA_RGB_ATTR(VaMatDiffuseAttr, VA_DIFFUSE_SLOT, 3)
VA_RGB_ATTR(VaMatSpecularAttr, VA_SPECULAR_SLOT, 4)
#undef VA_RGB_ATTR

class VaMatShininessAttr : public Va_MatFAttr {
 public:
  explicit VaMatShininessAttr(float v = 0) : Va_MatFAttr(VA_SHININESS_SLOT, v) {}
  int kindCode() const override { return 5; }
  Va_MatAttr* clone() const override { return new VaMatShininessAttr(value); }
};

class VaMatAlphaAttr : public Va_MatFAttr {
 public:
  explicit VaMatAlphaAttr(float v = 1) : Va_MatFAttr(VA_ALPHA_SLOT, v) {}
  int kindCode() const override { return 7; }
  Va_MatAttr* clone() const override { return new VaMatAlphaAttr(value); }
};

// The kind code of a slot (1-5, 7), 0 for no slot.
int VaMatAttrCodeOfSlot(int slot);

class VaTexture {
 public:
  static constexpr uint64_t kMarker = 0x9827A;
  VaTexture() = default;
  VaTexture(const VaTexture& other) = default;
  VaTexture& operator=(const VaTexture& other) = default;
  ~VaTexture() { marker = 0; }
  bool operator==(const VaTexture& other) const;
  bool operator!=(const VaTexture& other) const { return !(*this == other); }

  // The texture attribute of an "M" record, code 100 included.
  void writeSpec(std::ostream& out) const;
  // The image specification after the code 100.
  void readSpec(std::istream& in);

  uint64_t marker = kMarker;
  int imageKind = 0;    // 0 image file, 1 explicit image
  int textureType = 0;  // 0 two-dimensional, 1 sphere map, 2 cube map
  int unit = -1;
  VtStr imageFile;
  VtStr alphaImageFile;
};

template <>
struct VtBytewiseMovable<VaTexture> : std::true_type {};

struct VaMDMaterial;

class VaMaterial {
 public:
  static constexpr uint64_t kMarker = 0xFF0972;
  VaMaterial() = default;
  // The description material's name, present attributes and textures;
  // no other attributes (defined with the model description).
  explicit VaMaterial(const VaMDMaterial& md);
  VaMaterial(const VaMaterial& other);
  VaMaterial& operator=(const VaMaterial& other);
  ~VaMaterial();

  // id 0, null name, no attributes; fileVersion, textures and the flag stay.
  void clear();
  // Appends a copy of the attribute (of its slot's class); null for a slot
  // outside 0-5, storing nothing.
  Va_MatAttr* setAttribute(const Va_MatAttr& attr);
  VaMatEmissionAttr* newEmissionAttr();
  VaMatAmbientAttr* newAmbientAttr();
  VaMatDiffuseAttr* newDiffuseAttr();
  VaMatSpecularAttr* newSpecularAttr();
  VaMatShininessAttr* newShininessAttr();
  VaMatAlphaAttr* newAlphaAttr();
  // Deletes every attribute of the slot.
  void removeAttributesOfSlot(int slot);
  // The six attributes, id and name of the bone material ("bone_material")
  // and of the default material ("default_material"), each slot replaced.
  void setBoneMaterial(int id);
  void setDefaultMaterial(int id);
  // The first attribute of the slot, or null.
  Va_MatAttr* attributeOfSlot(int slot) const;

  // Transparent flag and attributes, by position, floats exactly.
  bool operator==(const VaMaterial& other) const;
  bool operator!=(const VaMaterial& other) const { return !(*this == other); }

  // The "M" record; read starts after the letter.
  void write(std::ostream& out) const;
  void read(std::istream& in);

  uint64_t marker = kMarker;
  float fileVersion = 0;
  int id = 0;
  VtStr name;
  VtList<Va_MatAttr*> attributes;
  VtDArray<VaTexture> textures;
  bool transparent = false;

 private:
  void copyFrom(const VaMaterial& other);
};

// Each attribute pointer of the material, in order.
template <class F>
void VaForEachAttribute(const VaMaterial& m, F f) {
  for (VtDLListReadRange r(m.attributes); r.begin() != r.end(); r.begin().next())
    f(*VtList<Va_MatAttr*>::item(r.begin()));
}

VtStr VaBoneMaterialName();
VtStr VaDefaultMaterialName();
