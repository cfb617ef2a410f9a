/*
 * Manages materials: an ordered list of owned attributes plus textures and a transparency flag,
 * with copying, comparison and a text record. Adding an attribute appends it, and look-ups return
 * the first one of a slot, so an older value hides a newer one until its slot is emptied. The
 * reader turns numeric codes into attributes until it meets a 0, and the writer produces the same
 * codes in list order, followed by the textures and the flag. Errors travel through VtReportError,
 * and callers of the texture methods ask VtHasError afterwards. The reader consults fileVersion,
 * which therefore has to be set before it runs.
 */
#include "model/VaMaterial.h"

#include <cmath>
#include <iostream>

#include "model/VaVertex.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool failed(const std::ios& s) { return s.fail() || s.bad(); }

const char* const kAttrWords[6] = {"emission", "ambient", "diffuse", "specular", "shininess", "alpha"};

}  // namespace

// ---------------------------------------------------------------------------
// Attributes

float* Va_MatRGBAttr::pack(float* buffer) const {
  // Writes four floats, the kind code and the colour, and returns the position after them, so that
  // the next attribute can be packed there. The caller provides the room.
  buffer[0] = float(kindCode());
  buffer[1] = red;
  buffer[2] = green;
  buffer[3] = blue;
  return buffer + 4;
}

// Only the kind of value has to match, not the slot: a diffuse attribute can take the colour of an
// ambient one. An attribute that holds no colour changes nothing.
void Va_MatRGBAttr::assign(const Va_MatAttr& other) {
  if (auto* o = dynamic_cast<const Va_MatRGBAttr*>(&other)) {
    red = o->red;
    green = o->green;
    blue = o->blue;
  }
}

float* Va_MatFAttr::pack(float* buffer) const {
  buffer[0] = float(kindCode());
  buffer[1] = value;
  return buffer + 2;
}

// Leaves the value alone when the other attribute is not a single-number one.
void Va_MatFAttr::assign(const Va_MatAttr& other) {
  if (auto* o = dynamic_cast<const Va_MatFAttr*>(&other)) value = o->value;
}

// Codes are slot + 1 except for alpha, slot 5, which has code 7. The 0 for an unknown slot is also
// the end mark of a material record, so it must not be written as an attribute code.
int VaMatAttrCodeOfSlot(int slot) {
  static const int codes[6] = {1, 2, 3, 4, 5, 7};
  return slot >= 0 && slot < 6 ? codes[slot] : 0;
}

// ---------------------------------------------------------------------------
// Textures

bool VaTexture::operator==(const VaTexture& o) const {
  return imageKind == o.imageKind && textureType == o.textureType && unit == o.unit &&
         imageFile == o.imageFile && alphaImageFile == o.alphaImageFile;
}

// Of the texture's fields only the kind and imageFile enter the record. A file texture is written
// as 100 1, the quoted name, and a -1 that closes its parameter list.
void VaTexture::writeSpec(std::ostream& out) const {
  out << "100 ";
  if (failed(out)) {
    VtReportError("Unable to write texture type id.");
    return;
  }
  if (imageKind == 0) {
    out << "1 \"";
    // The reader takes a backslash as an escape, so quotes, backslashes
    // and line breaks (a bare one ends the name unterminated) in the name
    // get one in front.
    for (const char* c = imageFile.chars(); *c; ++c) {
      // The name a"b goes out as "a\"b", which the reader turns back into a"b.
      if (*c == '"' || *c == '\\' || *c == '\n') out << '\\';
      out << *c;
    }
    out << "\"\n";
    if (failed(out)) {
      VtReportError("Unable to write texture file name.");
      return;
    }
    out << "-1\n";
  } else if (imageKind == 1) {
    out << "2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n";
    if (failed(out)) {
      VtReportError("Unable to write explicit texture image data.");
      return;
    }
    out << "-1\n";
  } else {
    out << "-1\n";
  }
}

namespace {

// A name between two equal delimiters; null when unterminated or unreadable.
VtStr readDelimited(std::istream& in) {
  // An int, so that EOF stays distinct from every character; it is narrowed only when added to the
  // name.
  int c;
  do {
    c = in.get();
    if (c == EOF) {
      VtReportError("Unable to read character.");
      return VtStr();
    }
  } while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
  // Whatever character comes first after the white space is the delimiter, so 'wood.rgb' works as
  // well as "wood.rgb".
  const int delimiter = c;
  // Starts empty rather than null, because a null string is the sign of failure; two delimiters in
  // a row thus give an empty name.
  VtStr name("");
  for (;;) {
    c = in.get();
    if (c == EOF) {
      VtReportError("Unable to read character.");
      return VtStr();
    }
    if (c == '\n') return VtStr();
    if (c == delimiter) return name;
    // The next character is taken as it stands, even a delimiter or a line break. There are no
    // letter escapes: a backslash before n yields a plain n.
    if (c == '\\') {
      c = in.get();
      if (c == EOF) {
        VtReportError("Unable to read character.");
        return VtStr();
      }
    }
    name += char(c);
  }
}

}  // namespace

void VaTexture::readSpec(std::istream& in) {
  int spec;
  if (!(in >> spec)) {
    VtReportError("Unable to read texture data type.");
    return;
  }
  if (spec == 1) {
    imageKind = 0;
    imageFile = readDelimited(in);
    // The end of the input is reported inside readDelimited, whereas a bare line break only
    // returns null. Hence two checks.
    if (VtHasError()) {
      VtReportError("Unable to read texture file name.");
      return;
    }
    if (imageFile.isNull()) {
      VtReportError("Unterminated texture file name.");
      return;
    }
    // Parameters are read and dropped up to the closing -1: "5 7 -1" skips 5 and 7. A missing -1
    // would make this loop consume the codes that follow the texture.
    for (;;) {
      int parameter;
      if (!(in >> parameter)) {
        VtReportError("Unable to read texture parameter type.");
        return;
      }
      if (parameter == -1) return;
    }
  }
  if (spec == 2) {
    imageKind = 1;
    VtReportError("Explicit texture images not implemented.");
    return;
  }
  VtReportError("Unknown texture image specification.");
}

// ---------------------------------------------------------------------------
// Materials

VaMaterial::VaMaterial(const VaMaterial& other) { copyFrom(other); }

VaMaterial& VaMaterial::operator=(const VaMaterial& other) {
  // Without this test, clear would destroy the source before it is copied.
  if (this == &other) return *this;
  clear();
  copyFrom(other);
  return *this;
}

VaMaterial::~VaMaterial() {
  // The list holds plain pointers, so the attributes have to be deleted here.
  clear();
  marker = 0;
}

// Expects an empty attribute list, as after construction or clear; otherwise the copies would
// queue up behind the old values and look-ups would still find those.
void VaMaterial::copyFrom(const VaMaterial& other) {
  fileVersion = other.fileVersion;
  id = other.id;
  name = other.name;
  transparent = other.transparent;
  // Makes new attributes through setAttribute, so the two materials share none. One with a slot
  // that setAttribute does not know is dropped.
  VaForEachAttribute(other, [this](Va_MatAttr* a) {
    if (a) setAttribute(*a);
  });
  textures = other.textures;
}

// Leaves textures, transparent and fileVersion alone; assignment replaces them through copyFrom.
void VaMaterial::clear() {
  id = 0;
  name = VtStr();
  while (attributes.count() > 0) {
    // Each node yields a heap cell that holds the attribute pointer, so both the attribute and the
    // cell are deleted.
    Va_MatAttr** a = static_cast<Va_MatAttr**>(attributes.remove(attributes.lastNode()));
    delete *a;
    delete a;
  }
}

// The slot decides the class and the dynamic casts fetch the values. If the value kind does not
// fit the slot, a default is used: VtFColor's own, 0 for shininess, 1 for alpha. The material owns
// the result; an unknown slot appends nothing and returns null.
Va_MatAttr* VaMaterial::setAttribute(const Va_MatAttr& attr) {
  Va_MatAttr* made = nullptr;
  auto rgb = dynamic_cast<const Va_MatRGBAttr*>(&attr);
  auto f = dynamic_cast<const Va_MatFAttr*>(&attr);
  VtFColor c = rgb ? VtFColor(rgb->red, rgb->green, rgb->blue) : VtFColor();
  switch (attr.slot) {
    case VA_EMISSION_SLOT:
      made = new VaMatEmissionAttr(c);
      break;
    case VA_AMBIENT_SLOT:
      made = new VaMatAmbientAttr(c);
      break;
    case VA_DIFFUSE_SLOT:
      made = new VaMatDiffuseAttr(c);
      break;
    case VA_SPECULAR_SLOT:
      made = new VaMatSpecularAttr(c);
      break;
    case VA_SHININESS_SLOT:
      made = new VaMatShininessAttr(f ? f->value : 0.0f);
      break;
    case VA_ALPHA_SLOT:
      made = new VaMatAlphaAttr(f ? f->value : 1.0f);
      break;
    default:
      return nullptr;
  }
  attributes.append(made);
  return made;
}

// Like its five siblings below, appends an attribute with default values for the caller to fill
// in. The material keeps ownership, and an earlier attribute of the same slot still wins look-ups.
VaMatEmissionAttr* VaMaterial::newEmissionAttr() {
  auto* a = new VaMatEmissionAttr;
  attributes.append(a);
  return a;
}
VaMatAmbientAttr* VaMaterial::newAmbientAttr() {
  auto* a = new VaMatAmbientAttr;
  attributes.append(a);
  return a;
}
VaMatDiffuseAttr* VaMaterial::newDiffuseAttr() {
  auto* a = new VaMatDiffuseAttr;
  attributes.append(a);
  return a;
}
VaMatSpecularAttr* VaMaterial::newSpecularAttr() {
  auto* a = new VaMatSpecularAttr;
  attributes.append(a);
  return a;
}
VaMatShininessAttr* VaMaterial::newShininessAttr() {
  auto* a = new VaMatShininessAttr;
  attributes.append(a);
  return a;
}
VaMatAlphaAttr* VaMaterial::newAlphaAttr() {
  auto* a = new VaMatAlphaAttr;
  attributes.append(a);
  return a;
}

// Pointers to these attributes obtained earlier from setAttribute, attributeOfSlot or the new...
// methods are dangling afterwards.
void VaMaterial::removeAttributesOfSlot(int slot) {
  for (VtDLListCursor c(attributes); !c.atEnd(); c.next()) {
    Va_MatAttr* a = *VtList<Va_MatAttr*>::item(c);
    if (a && a->slot == slot) {
      delete a;
      attributes.erase(c);
    }
  }
}

VtStr VaBoneMaterialName() { return VtStr("bone_material"); }
VtStr VaDefaultMaterialName() { return VtStr("default_material"); }

namespace {

// Look-ups take the first attribute of a slot, so each slot is emptied
// before its new value goes in.
void setSixSlots(VaMaterial& m, const float ambient[3], const float diffuse[3], const float specular[3],
                 float shininess) {
  for (int slot = 0; slot < 6; ++slot) m.removeAttributesOfSlot(slot);
  // Added in slot order. Since comparison goes by position, two materials filled here with the
  // same numbers have matching lists.
  m.setAttribute(VaMatEmissionAttr(0, 0, 0));
  m.setAttribute(VaMatAmbientAttr(ambient[0], ambient[1], ambient[2]));
  m.setAttribute(VaMatDiffuseAttr(diffuse[0], diffuse[1], diffuse[2]));
  m.setAttribute(VaMatSpecularAttr(specular[0], specular[1], specular[2]));
  m.setAttribute(VaMatShininessAttr(shininess));
  m.setAttribute(VaMatAlphaAttr(1));
}

}  // namespace

// Replaces the six attributes, id and name; textures and the transparency flag stay as they were.
void VaMaterial::setBoneMaterial(int newId) {
  const float ambient[3] = {0.7f, 0.7f, 0.7f}, diffuse[3] = {0.7f, 0.7f, 0.7f}, specular[3] = {0, 0, 0};
  setSixSlots(*this, ambient, diffuse, specular, 30);
  id = newId;
  name = VaBoneMaterialName();
}

// Keeps textures and the transparency flag, like setBoneMaterial.
void VaMaterial::setDefaultMaterial(int newId) {
  const float ambient[3] = {0.1402f, 0.1429f, 0.1429f}, diffuse[3] = {0.5f, 0.5f, 0.5f},
              specular[3] = {0.1959f, 0.1959f, 0.1959f};
  setSixSlots(*this, ambient, diffuse, specular, 60);
  id = newId;
  name = VaDefaultMaterialName();
}

// The pointer still belongs to the material and is valid only until the attribute is removed or
// the material cleared. Null means the slot has no attribute.
Va_MatAttr* VaMaterial::attributeOfSlot(int slot) const {
  for (VtDLListReadRange r(attributes); r.begin() != r.end(); r.begin().next()) {
    Va_MatAttr* a = *VtList<Va_MatAttr*>::item(r.begin());
    if (a && a->slot == slot) return a;
  }
  return nullptr;
}

namespace {

// Two nulls are equal, a null and an attribute are not. Values are compared exactly, without a
// tolerance, so a NaN makes an attribute differ even from itself.
bool sameValues(const Va_MatAttr* a, const Va_MatAttr* b) {
  if (!a || !b) return a == b;
  if (a->slot != b->slot) return false;
  auto ra = dynamic_cast<const Va_MatRGBAttr*>(a);
  auto rb = dynamic_cast<const Va_MatRGBAttr*>(b);
  if (ra && rb) return ra->red == rb->red && ra->green == rb->green && ra->blue == rb->blue;
  auto fa = dynamic_cast<const Va_MatFAttr*>(a);
  auto fb = dynamic_cast<const Va_MatFAttr*>(b);
  return fa && fb && fa->value == fb->value;
}

}  // namespace

// Id, name, textures and file version do not count, so two materials with different names can be
// equal. Order does count: ambient, diffuse differs from diffuse, ambient even with the same
// colours.
bool VaMaterial::operator==(const VaMaterial& other) const {
  if (transparent != other.transparent) return false;
  if (attributes.count() != other.attributes.count()) return false;
  VtDLListReadRange a(attributes), b(other.attributes);
  for (; a.begin() != a.end() && b.begin() != b.end(); a.begin().next(), b.begin().next())
    if (!sameValues(*VtList<Va_MatAttr*>::item(a.begin()), *VtList<Va_MatAttr*>::item(b.begin())))
      return false;
  return true;
}

void VaMaterial::write(std::ostream& out) const {
  out << "M   " << id;
  if (failed(out)) {
    VtReportError("Unable to write id.");
    return;
  }
  out << "  ";
  // Written as the reader will take it back (a material without a name
  // gets the reader's "material_<id>"), so that a saved model saves again
  // the same.
  // The reader removes all white space from a name; so does the writer.
  VtStr written(name.chars());
  // "dark red" is written as darkred, and a name of blanks only with id 7 as material_7.
  written.removeWhiteSpace();
  if (!written.isEmpty())
    out << written.chars();
  else
    out << "material_" << id;
  out << '\n';
  if (failed(out)) {
    VtReportError("Unable to write material name.");
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  // Six decimals, so 0.1402 appears as 0.140200. The caller's precision is put back after the
  // attributes; the fixed notation stays set.
  const std::streamsize precision = out.precision(6);
  bool ok = true;
  VaForEachAttribute(*this, [&](Va_MatAttr* a) {
    // The walk cannot be left from inside the lambda, so after a failure ok turns the remaining
    // calls into no-ops. Slots outside 0-5 have neither a word nor a code.
    if (!ok || !a || a->slot < 0 || a->slot > 5) return;
    const char* word = kAttrWords[a->slot];
    out << VaMatAttrCodeOfSlot(a->slot) << "   ";
    if (failed(out)) {
      VtReportError("Unable to write %s attribute type.", word);
      ok = false;
      return;
    }
    auto* rgb = dynamic_cast<const Va_MatRGBAttr*>(a);
    auto* f = dynamic_cast<const Va_MatFAttr*>(a);
    // No value is written that the reader refuses.
    if ((rgb && !VtWritableFloats({rgb->red, rgb->green, rgb->blue})) ||
        (f && !VtWritableFloats({f->value}))) {
      VtReportError("Unable to write %s attribute data.", word);
      ok = false;
      return;
    }
    if (rgb)
      out << rgb->red << "   " << rgb->green << "   " << rgb->blue;
    else if (f)
      out << f->value;
    out << '\n';
    if (failed(out)) {
      VtReportError("Unable to write %s attribute data.", word);
      ok = false;
    }
  });
  out.precision(precision);
  // After a failure the record is left without its closing 0.
  if (!ok) return;
  for (const VaTexture& t : textures) {
    t.writeSpec(out);
    if (VtHasError()) {
      VtReportError("Unable to write texture data.");
      return;
    }
  }
  // Written only when set; a record without this line leaves the flag as it was in the object
  // being read.
  if (transparent) out << "101 1\n";
  // Ends the record; the reader goes on taking codes until it finds this 0.
  out << "0\n";
}

void VaMaterial::read(std::istream& in) {
  if (!(in >> id)) {
    VtReportError("Unable to read id.");
    return;
  }
  VtStr line;
  // Takes the rest of the line the id stands on, so the name has to follow on that same line.
  line.getLine(in);
  if (line.isNull()) {
    VtReportError("Unable to read material name.");
    return;
  }
  line.removeWhiteSpace();
  if (line.isEmpty())
    name.format("material_%d", id);
  else
    name = line;
  // Codes may come in any order and may repeat. Repeats are appended too, and the first one of a
  // slot is the one look-ups return.
  for (;;) {
    int code;
    if (!(in >> code)) {
      VtReportError("Unable to read material attribute type.");
      return;
    }
    if (code == 0) return;
    if (code >= 1 && code <= 4) {
      float r, g, b;
      if (!VaReadRealTriple(in, r, g, b)) {
        // Works for codes 1 to 4, where the word's index is code - 1. Alpha breaks that pattern
        // with code 7 and index 5, so the next branch spells its words out.
        VtReportError("Unable to read material %s attribute.", kAttrWords[code - 1]);
        return;
      }
      Va_MatAttr* a = code == 1   ? static_cast<Va_MatAttr*>(new VaMatEmissionAttr(r, g, b))
                      : code == 2 ? static_cast<Va_MatAttr*>(new VaMatAmbientAttr(r, g, b))
                      : code == 3 ? static_cast<Va_MatAttr*>(new VaMatDiffuseAttr(r, g, b))
                                  : static_cast<Va_MatAttr*>(new VaMatSpecularAttr(r, g, b));
      attributes.append(a);
    } else if (code == 5 || code == 7) {
      // Through the colours' reader: a value beyond the float range is
      // refused here, as no "inf" written from it would read back.
      float v;
      if (!VaReadReal(in, v)) {
        VtReportError("Unable to read material %s attribute.", code == 5 ? "shininess" : "alpha");
        return;
      }
      if (code == 5)
        attributes.append(new VaMatShininessAttr(v));
      else
        attributes.append(new VaMatAlphaAttr(v));
    } else if (code == 100) {
      if (fileVersion < 1.10f) {
        VtReportError(
            "The data file version (%.2f) does not support textures. Support for textures began with "
            "version 1.10.",
            fileVersion);
        return;
      }
      VaTexture texture;
      texture.readSpec(in);
      // Appended before the check, so a texture that failed to read still ends up in the list.
      textures.append(texture);
      if (VtHasError()) {
        VtReportError("Unable to read texture data.");
        return;
      }
    } else if (code == 101) {
      int flag;
      if (!(in >> flag)) {
        VtReportError("Unable to read material transparency.");
        return;
      }
      // Any number but 0 switches transparency on.
      transparent = flag != 0;
    } else {
      // How many values follow an unknown code cannot be told, so there is no way to skip it and
      // go on.
      VtReportError("Unknown material attribute %d.", code);
      return;
    }
    if (VtHasError()) return;
  }
}
