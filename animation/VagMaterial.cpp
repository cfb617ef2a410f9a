/*
 * Builds drawable materials from version-1 records, description entries or other materials, and
 * converts them back. Attributes are clones owned by the material and found by slot, while
 * textures are held as pointers it does not delete. Attribute copying and clearing, texture
 * changes and the alpha override all end in computeTransparent, which refreshes the cached flag
 * that the version-1 record receives. OpenGL work is passed to the current VagDrawer.
 */
#include "animation/VagMaterial.h"

#include "animation/VagDrawer.h"
#include "animation/VgTexture.h"
#include "animation/VgTextureKey.h"
#include "model/VaMaterial.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

VagMaterial* VagMaterial::current = nullptr;

namespace {

VtFColor colourOf(const Va_MatAttr* a) {
  // The cast is unchecked, so the caller must have made sure that the slot is one of the four
  // colour slots.
  const auto* c = static_cast<const Va_MatRGBAttr*>(a);
  return VtFColor(c->red, c->green, c->blue);
}

float valueOf(const Va_MatAttr* a) { return static_cast<const Va_MatFAttr*>(a)->value; }

// Any slot other than the three named gives a specular attribute; the caller passes only 0 to 3.
Va_MatRGBAttr* newColourAttr(int slot, float r, float g, float b) {
  switch (slot) {
    case VA_EMISSION_SLOT:
      return new VaMatEmissionAttr(r, g, b);
    case VA_AMBIENT_SLOT:
      return new VaMatAmbientAttr(r, g, b);
    case VA_DIFFUSE_SLOT:
      return new VaMatDiffuseAttr(r, g, b);
    default:
      return new VaMatSpecularAttr(r, g, b);
  }
}

}  // namespace

VagMaterial::VagMaterial() : Vag_ModelComponent(0) {}

VagMaterial::VagMaterial(const VaMaterial& m) : Vag_ModelComponent(0) {
  id = m.id;
  name = m.name;
  copyAttributes(m.attributes);
  for (const VaTexture& t : m.textures) addTexture(t);
  // Transparency is worked out from the attributes and textures, not taken from the record's own
  // flag.
  computeTransparent();
}

VagMaterial::VagMaterial(const VaMDMaterial& m, int materialId) : Vag_ModelComponent(0) {
  id = materialId;
  name = m.name;
  // The order must match the slot numbers, because the index is passed on as the slot.
  const VtNullable<VtPoint>* colours[4] = {&m.emission, &m.ambient, &m.diffuse, &m.specular};
  for (int slot = 0; slot < 4; ++slot) {
    // A colour the description does not give leaves no attribute, which keeps "not set" apart from
    // black.
    if (colours[slot]->isNull()) continue;
    const VtPoint& c = colours[slot]->value();
    attributes_.append(newColourAttr(slot, c.x, c.y, c.z));
  }
  if (!m.shininess.isNull()) attributes_.append(new VaMatShininessAttr(m.shininess.value()));
  if (!m.alpha.isNull()) attributes_.append(new VaMatAlphaAttr(m.alpha.value()));
  for (const VaMDTexture& t : m.textures) {
    // Turned into a version-1 record so that both sources share one loading path. A texture that
    // cannot be read costs a warning, and the material is built without it.
    VaTexture record;
    record.textureType = t.type;
    record.unit = t.unit;
    record.imageFile = t.name;
    record.alphaImageFile = t.alphaOverrideImage;
    addTexture(record);
  }
  computeTransparent();
}

VagMaterial::VagMaterial(const VagMaterial& o) : Vag_ModelComponent(o) {
  id = o.id;
  name = o.name;
  plainColor = o.plainColor;
  alphaOverride_ = o.alphaOverride_;
  tintColor_ = o.tintColor_;
  tintFactor_ = o.tintFactor_;
  textureAlpha_ = o.textureAlpha_;
  transparent_ = o.transparent_;
  VaForEach(o.attributes_, [this](Va_MatAttr* a) {
    if (a) attributes_.append(a->clone());
  });
  // The copy gets its own display list, and only if the source had one. The attributes have to be
  // in place by now; the texture pointers, shared with the source, follow afterwards.
  if (o.displayList_ != 0) build();
  textures_ = o.textures_;
}

VagMaterial::~VagMaterial() {
  release();
  textures_.clear();
  marker = 0;
}

// Also run by the destructor. The material is ended as the current one before its display list is
// deleted, so that current is not left pointing at a released object.
void VagMaterial::release() {
  id = 0;
  VaDeleteAll(attributes_);
  if (current == this) endCurrent();
  deleteDisplayList();
}

// ---- GL state: the drawing library's drawer does it ----

void VagMaterial::deleteDisplayList() {
  // A material that was never built has nothing to delete and needs no drawer.
  if (displayList_ == 0) return;
  VagDrawer::current("VagMaterial::deleteDisplayList").deleteDisplayList(*this);
}

void VagMaterial::build() { VagDrawer::current("VagMaterial::build").build(*this); }

void VagMaterial::endCurrent() {
  if (!current) return;
  VagDrawer::current("VagMaterial::endCurrent").endCurrentMaterial();
}

// ---- Attributes ----

Va_MatRGBAttr* VagMaterial::addEmission() {
  // Appended without looking for an existing attribute of the same slot; setAttribute is the way
  // to replace one. The list keeps ownership of the returned pointer, here and in the add methods
  // below.
  auto* a = new VaMatEmissionAttr(0, 0, 0);
  attributes_.append(a);
  return a;
}

Va_MatRGBAttr* VagMaterial::addAmbient() {
  auto* a = new VaMatAmbientAttr(0, 0, 0);
  attributes_.append(a);
  return a;
}

Va_MatRGBAttr* VagMaterial::addDiffuse() {
  auto* a = new VaMatDiffuseAttr(0, 0, 0);
  attributes_.append(a);
  return a;
}

Va_MatRGBAttr* VagMaterial::addSpecular() {
  auto* a = new VaMatSpecularAttr(0, 0, 0);
  attributes_.append(a);
  return a;
}

Va_MatFAttr* VagMaterial::addShininess() {
  auto* a = new VaMatShininessAttr(0);
  attributes_.append(a);
  return a;
}

Va_MatFAttr* VagMaterial::addAlpha() {
  // Starts at 1, fully opaque, where the other attributes start at 0.
  auto* a = new VaMatAlphaAttr(1);
  attributes_.append(a);
  return a;
}

// Overwrites the attribute of the same slot or appends a clone, so attr stays the caller's. The
// cached transparency is not refreshed here.
void VagMaterial::setAttribute(const Va_MatAttr& attr) {
  if (Va_MatAttr* a = findAttribute(attr.slot))
    a->assign(attr);
  else
    attributes_.append(attr.clone());
}

Va_MatAttr* VagMaterial::findAttribute(int slot) const {
  return VaFindFirst(attributes_, [slot](Va_MatAttr* a) { return a->slot == slot; });
}

// Adds to what is already there and does not replace it; null entries are skipped.
void VagMaterial::copyAttributes(const VtList<Va_MatAttr*>& list) {
  VaForEach(list, [this](Va_MatAttr* a) {
    if (a) attributes_.append(a->clone());
  });
  computeTransparent();
}

void VagMaterial::clearAttributes() {
  VaDeleteAll(attributes_);
  computeTransparent();
}

// ---- Colour overrides ----

bool VagMaterial::setAlphaOverride(float alpha) {
  // The result tells whether anything changed, so setting the same value twice returns true and
  // then false.
  if (!alphaOverride_.isNull() && alphaOverride_.value() == alpha) return false;
  alphaOverride_ = alpha;
  computeTransparent();
  return true;
}

bool VagMaterial::clearAlphaOverride() {
  if (alphaOverride_.isNull()) return false;
  alphaOverride_.setNull();
  computeTransparent();
  return true;
}

bool VagMaterial::setTint(float red, float green, float blue, float factor) {
  // With a factor of 0 the colour has no effect, so a new colour on an untinted material counts as
  // no change and is not stored.
  if (factor == 0 && tintFactor_ == 0) return false;
  if (factor == tintFactor_ && red == tintColor_.red && green == tintColor_.green && blue == tintColor_.blue)
    return false;
  tintColor_ = VtFColor(red, green, blue);
  tintFactor_ = factor;
  return true;
}

// ---- Textures ----

void VagMaterial::addTexture(VgTexture* texture) {
  textures_.append(texture);
  // Adding can only turn the flag on. Turning it off takes the scan in updateTextureAlpha.
  if (texture->hasTransparency()) textureAlpha_ = true;
  computeTransparent();
}

void VagMaterial::addTexture(const VaTexture& record) {
  // An empty override name is no override, as the texture reader treats it.
  const bool withAlpha = !record.alphaImageFile.isNull() && record.alphaImageFile.length() > 0;
  const VgTextureKey key =
      withAlpha ? VgTextureKey(record.imageFile, record.alphaImageFile) : VgTextureKey(record.imageFile);
  // Judged by what this look-up adds: an error left on the chain by earlier
  // work must not cost a readable texture.
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Remembers the newest entry, so that errors added by this look-up can be told from older ones.
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  VgTexture* texture = key.texture(record.textureType);
  if (VtErrorAddedSince(mark) || !texture) {
    // A missing file leaves more than one message (the open over the
    // existence check): all of them become warnings, so that the model
    // built around the material does not fail on the older one.
    chain.downgradeSince(mark);
    VtReportWarning("Could not read texture.");
    return;
  }
  texture->name = record.imageFile;
  // A texture that is already loaded keeps the unit it has.
  if (!texture->isLoaded()) texture->unit = record.unit;
  addTexture(texture);
}

void VagMaterial::removeTexture(VgTexture* texture) {
  for (int i = 0; i < textures_.count(); ++i) {
    if (textures_[i] != texture) continue;
    // Only the first match goes, so a texture added twice stays once. The texture itself is not
    // deleted.
    textures_.removeAt(i);
    break;
  }
  updateTextureAlpha();
  computeTransparent();
}

void VagMaterial::clearTextures() {
  textures_.clear();
  textureAlpha_ = false;
  computeTransparent();
}

// Sets only the texture flag; the caller follows it with computeTransparent.
bool VagMaterial::updateTextureAlpha() {
  textureAlpha_ = false;
  for (VgTexture* t : textures_) {
    if (!t->hasTransparency()) continue;
    textureAlpha_ = true;
    break;
  }
  return textureAlpha_;
}

bool VagMaterial::computeTransparent() {
  // An override decides alone: a value of 1 makes the material opaque even with a transparent
  // texture, and 0.5 makes it transparent whatever its attributes say.
  if (!alphaOverride_.isNull()) {
    transparent_ = alphaOverride_.value() < 1.0f;
  } else {
    const Va_MatAttr* alpha = findAttribute(VA_ALPHA_SLOT);
    // The cast of a null pointer gives null, so a material without an alpha attribute counts as
    // opaque on that side.
    const auto* value = dynamic_cast<const VaMatAlphaAttr*>(alpha);
    transparent_ = (texturesEnabled && textureAlpha_) || (value && value->value < 1.0f);
  }
  return transparent_;
}

// ---- Conversions ----

void VagMaterial::toModelMaterial(VaMaterial& out) const {
  out.id = id;
  out.name = name;
  VaForEach(attributes_, [&out](Va_MatAttr* a) {
    if (a) out.setAttribute(*a);
  });
  for (const VgTexture* t : textures_) {
    VaTexture record;
    record.textureType = t->type();
    record.unit = t->unit;
    record.imageFile = t->name;
    out.textures.append(record);
  }
  out.transparent = transparent_;
}

void VagMaterial::toMDMaterial(VaMDMaterial& out) const {
  out.name = name;
  VaForEach(attributes_, [&out](Va_MatAttr* a) {
    if (!a) return;
    // Indexed by slot, in the same order as in the constructor. Slots without an attribute stay
    // null in the entry.
    VtNullable<VtPoint>* colours[4] = {&out.emission, &out.ambient, &out.diffuse, &out.specular};
    if (a->slot >= 0 && a->slot < 4) {
      const VtFColor c = colourOf(a);
      *colours[a->slot] = VtPoint(c.red, c.green, c.blue);
    } else if (a->slot == VA_SHININESS_SLOT) {
      out.shininess = valueOf(a);
    } else if (a->slot == VA_ALPHA_SLOT) {
      out.alpha = valueOf(a);
    }
  });
  for (const VgTexture* t : textures_) {
    VaMDTexture x;
    x.name = t->name;
    x.type = t->type();
    x.unit = t->unit;
    out.textures.append(x);
  }
}

// Only the ambient colour changes, each channel going to the far end: (0.2, 0.5, 0.9) becomes (1,
// 0, 0). Without an ambient colour the result differs from the source's description only in name
// and id. The caller owns the new material.
VagMaterial* VagMaterial::newContrasting(const VagMaterial& source, int materialId, const VtStr& newName) {
  VaMDMaterial md;
  source.toMDMaterial(md);
  md.name = newName;
  if (!md.ambient.isNull()) {
    VtPoint& c = md.ambient.value();
    c.x = c.x < 0.5f ? 1.0f : 0.0f;
    c.y = c.y < 0.5f ? 1.0f : 0.0f;
    c.z = c.z < 0.5f ? 1.0f : 0.0f;
  }
  return new VagMaterial(md, materialId);
}

// Codes 0, 1 and 2 give red, green and blue; any other code gives black. The caller owns the
// result.
VagMaterial* VagPrimaryMaterial(int code) {
  auto* m = new VagMaterial;
  Va_MatRGBAttr* d = m->addDiffuse();
  d->red = code == 0 ? 1.0f : 0.0f;
  d->green = code == 1 ? 1.0f : 0.0f;
  d->blue = code == 2 ? 1.0f : 0.0f;
  return m;
}
