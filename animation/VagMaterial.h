#pragma once
// The drawable material: a model material's colours compiled into one
// display list, with its textures (held, not owned: the texture cache owns
// them). One material at a time is current, so consecutive elements of one
// material call its list once; every unlit colour goes through VgPlainColor,
// which ends the current material first so that its lighting and textures do
// not leak into the colour. The GL work is the drawing library's
// (drawing/VagMaterialDraw.cpp).
#include <cstdint>

#include "animation/Vag_ModelComponent.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtColor.h"
#include "toolkit/VtList.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

class Va_MatAttr;
class Va_MatRGBAttr;
class Va_MatFAttr;
class VaMaterial;
class VaTexture;
class VgTexture;
struct VaMDMaterial;

class VagMaterial : public Vag_ModelComponent {
 public:
  static constexpr uint32_t kMarker = 0x12e2f1;

  VagMaterial();
  // Id, name, clones of the attributes, and each texture record through the
  // texture cache.
  explicit VagMaterial(const VaMaterial& material);
  // The description's present values as attributes, its textures through
  // the texture cache.
  VagMaterial(const VaMDMaterial& material, int id);
  // Shares the source's textures; builds a display list when the source has
  // one.
  VagMaterial(const VagMaterial& other);
  VagMaterial& operator=(const VagMaterial&) = delete;
  ~VagMaterial() override;

  // Ends this material when it is current, deletes its attributes and its
  // display list; id becomes 0.
  void release();

  // GL state; the drawing area's context must be current.
  void compile();
  void build();
  void apply();
  void bindTextures();
  void loadTextures();
  void deleteDisplayList();
  static void endCurrent();
  // The drawing library's halves of build, deleteDisplayList and endCurrent
  // (which hand their GL work to the drawer).
  void buildGL();
  void deleteDisplayListGL();
  static void endCurrentGL();
  static VagMaterial* current;

  // New attributes of a slot, colour (0, 0, 0), for the caller to fill.
  Va_MatRGBAttr* addEmission();
  Va_MatRGBAttr* addAmbient();
  Va_MatRGBAttr* addDiffuse();
  Va_MatRGBAttr* addSpecular();
  Va_MatFAttr* addShininess();
  Va_MatFAttr* addAlpha();
  // Assigns to the first attribute of the slot, or appends a clone.
  void setAttribute(const Va_MatAttr& attr);
  Va_MatAttr* findAttribute(int slot) const;
  void copyAttributes(const VtList<Va_MatAttr*>& attributes);
  void clearAttributes();
  const VtList<Va_MatAttr*>& attributes() const { return attributes_; }

  // Each returns whether anything changed.
  bool setAlphaOverride(float alpha);
  bool clearAlphaOverride();
  const VtNullable<float>& alphaOverride() const { return alphaOverride_; }
  bool setTint(float red, float green, float blue, float factor);
  const VtFColor& tintColor() const { return tintColor_; }
  float tintFactor() const { return tintFactor_; }

  void addTexture(VgTexture* texture);
  // The record's texture from the cache; an unreadable one costs only itself
  // (its error becomes a warning, then "Could not read texture.").
  void addTexture(const VaTexture& record);
  void removeTexture(VgTexture* texture);
  void clearTextures();
  bool updateTextureAlpha();
  const VtDArray<VgTexture*>& textures() const { return textures_; }
  bool textureAlpha() const { return textureAlpha_; }

  // The transparency rule; stores the result and returns it.
  bool computeTransparent();
  bool transparent() const { return transparent_; }

  void toModelMaterial(VaMaterial& out) const;
  void toMDMaterial(VaMDMaterial& out) const;
  static VagMaterial* newContrasting(const VagMaterial& source, int id, const VtStr& name);

  int displayList() const { return displayList_; }

  uint32_t marker = kMarker;
  // 1-based number in the model's table, 0 for none.
  int id = 0;
  VtStr name;
  // A packed colour 0x00BBGGRR: when set the material draws unlit in it.
  VtNullable<int> plainColor;
  bool texturesEnabled = true;

 private:
  int displayList_ = 0;
  VtList<Va_MatAttr*> attributes_;
  VtNullable<float> alphaOverride_;
  VtFColor tintColor_;
  float tintFactor_ = 0;
  VtDArray<VgTexture*> textures_;
  bool textureAlpha_ = false;
  bool transparent_ = false;
};

// A material of one diffuse colour: 0 red, 1 green, 2 blue, others black.
VagMaterial* VagPrimaryMaterial(int code);

// Ends the current material, then sets the unlit colour (0x00BBGGRR) and
// alpha byte through the colour mask and override.
void VgPlainColor(int packedColour, int alpha);
// The same with channels and alpha in [0, 1].
void VgPlainColorF(float red, float green, float blue, float alpha);
