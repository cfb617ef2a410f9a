/*
 * Turns camera settings and masks into JSON or bytes and back. Cameras are written by visitors
 * that pull from a CameraSource and print element by element; they are read by nested object and
 * array readers that push each member into a builder as it is parsed, so a failed parse can leave
 * the builder partly filled. readSettings() puts the request and the length-prefixed reply in
 * front of that parser. Rectangular masks go through parsed JSON values, while circular masks use
 * a big-endian block whose decoder checks each count and length against the bytes left.
 */
#include "hosts/VhCameraCodec.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhErrorScope.h"

namespace VhStoreProtocol {

// The offset counts from the start of the parsed text. Without a target handler the message is
// dropped.
void RelayErrorMessage::error(VtJSonParser& parser, const std::string& message) {
  if (to_) to_->error(message + " at position " + std::to_string(parser.position - parser.start));
}

void RelayErrorMessage::warning(VtJSonParser& parser, const std::string& message) {
  if (to_) to_->warning(message + " at position " + std::to_string(parser.position - parser.start));
}

void FlagErrorHandler::warning(const std::string& message) { std::cerr << message << "\n"; }

void ReadSettingsErrorHandler::error(const std::string& message) {
  VtGlobalExceptionHandler().addError(VtStr(message.c_str()));
}

void ReadSettingsErrorHandler::warning(const std::string& message) {
  std::cerr << "Warning reading settings: " << message << "\n";
}

void SettingsCamera::visitNumberSettings(NumberSettingVisitor& visitor) const {
  for (const NumberSetting& s : s_.numberSettings) visitor.visit(s);
}

void SettingsCameraSource::visitCameras(CameraVisitor& visitor) const {
  for (const VhCameraSettings& s : v_) {
    SettingsCamera c(s);
    // The camera object lives for one turn of the loop, so a visitor must not keep a reference to
    // it. Returning false stops the walk.
    if (!visitor.visit(c)) return;
  }
}

// ------------------------------------------------------------------ writers

void BasicValueWriter<int>::write(VtJSonPrinter& p) { p.writeNumber(double(*value_)); }

void BasicValueWriter<VtDArray<int>>::write(VtJSonPrinter& p) {
  p.writeRaw('[');
  for (int i = 0; i < value_->count(); ++i) {
    if (i) p.writeRaw(',');
    p.writeNumber(double((*value_)[i]));
  }
  p.writeRaw(']');
}

void BasicValueWriter<VtStr>::write(VtJSonPrinter& p) {
  p.writeString(value_->chars(), size_t(value_->length()));
}

void BasicValueWriter<VtDArray<VtStr>>::write(VtJSonPrinter& p) {
  p.writeRaw('[');
  for (int i = 0; i < value_->count(); ++i) {
    if (i) p.writeRaw(',');
    p.writeString((*value_)[i].chars(), size_t((*value_)[i].length()));
  }
  p.writeRaw(']');
}

void BasicValueWriter<VtGlobImageRegion>::write(VtJSonPrinter& p) { writeRegionTo(p, *value_); }

namespace {

// The name goes out raw, without escaping, so it must be plain text; first leaves out the comma
// that would otherwise follow the opening brace.
void member(VtJSonPrinter& p, const char* name, bool first) {
  if (!first) p.writeRaw(',');
  p.writeRaw('"');
  p.writeRaw(name);
  p.writeRaw("\":");
}

// An all-zero region stands for "not set", and writeCameraTo() leaves it out.
bool isZero(const VtGlobImageRegion& r) {
  return r.left_edge_x == 0 && r.right_edge_x == 0 && r.top_edge_y == 0 && r.bottom_edge_y == 0;
}

// Prints only the elements and their commas; the caller writes the brackets and needs a new
// visitor for each array, since first_ is never reset.
class PrintNumberSettingVisitor : public NumberSettingVisitor {
 public:
  explicit PrintNumberSettingVisitor(VtJSonPrinter& p) : p_(p) {}
  void visit(const NumberSetting& s) override {
    if (!first_) p_.writeRaw(',');
    first_ = false;
    BasicValueWriter<NumberSetting> w(&s);
    w.write(p_);
  }

 private:
  VtJSonPrinter& p_;
  bool first_ = true;
};

}  // namespace

bool CameraArrayElementWriter::visit(const ConstCamera& c) {
  if (!first_) p_.writeRaw(',');
  first_ = false;
  writeCameraTo(p_, c);
  // The walk always continues; a failed stream does not end it.
  return true;
}

void writeRegionTo(VtJSonPrinter& p, const VtGlobImageRegion& r) {
  p.writeRaw('{');
  member(p, "left_edge_x", true);
  p.writeNumber(r.left_edge_x);
  member(p, "right_edge_x", false);
  p.writeNumber(r.right_edge_x);
  member(p, "top_edge_y", false);
  p.writeNumber(r.top_edge_y);
  member(p, "bottom_edge_y", false);
  p.writeNumber(r.bottom_edge_y);
  p.writeRaw('}');
}

// Values that mean "no limit" or "no precision" are left out: name gain, value 2 and nothing else
// set gives {"name":"gain","value":2}. A limit of 0 is a real limit and is written.
void BasicValueWriter<NumberSetting>::write(VtJSonPrinter& p) {
  const NumberSetting& s = *value_;
  p.writeRaw('{');
  member(p, "name", true);
  p.writeString(s.name);
  member(p, "value", false);
  p.writeNumber(s.value);
  if (s.minimum != -DBL_MAX) {
    member(p, "minimum", false);
    p.writeNumber(s.minimum);
  }
  if (s.maximum != DBL_MAX) {
    member(p, "maximum", false);
    p.writeNumber(s.maximum);
  }
  if (s.precision != 0) {
    member(p, "precision", false);
    // Every digit: the number form keeps six (2000001 would be 2e+06).
    p.writeRaw(std::to_string(s.precision).c_str());
  }
  p.writeRaw('}');
}

void writeCameraTo(VtJSonPrinter& p, const ConstCamera& c) {
  p.writeRaw('{');
  member(p, "name", true);
  // The local copy keeps the characters alive while they are printed, since name() returns by
  // value.
  VtStr name = c.name();
  p.writeString(name.chars(), size_t(name.length()));
  VtGlobImageRegion r = c.imageRegion();
  if (!isZero(r)) {
    member(p, "image_region", false);
    writeRegionTo(p, r);
  }
  r = c.acquireImageRegion();
  if (!isZero(r)) {
    member(p, "acquire_image_region", false);
    writeRegionTo(p, r);
  }
  // Written only when true, so a camera without this member is an enabled one.
  if (c.disabled()) {
    member(p, "disabled", false);
    p.writeNumber(1);
  }
  // Always present, as [] when the camera has no settings.
  member(p, "number_settings", false);
  p.writeRaw('[');
  PrintNumberSettingVisitor v(p);
  c.visitNumberSettings(v);
  p.writeRaw(']');
  p.writeRaw('}');
}

void BasicValueWriter<ConstCamera>::write(VtJSonPrinter& p) { writeCameraTo(p, *value_); }

void writeCamera(std::ostream& out, const ConstCamera& camera) {
  VtJSonPrinter p(&out);
  writeCameraTo(p, camera);
}

void writeCameraArray(std::ostream& out, const CameraSource& source) {
  VtJSonPrinter p(&out);
  p.writeRaw('[');
  CameraArrayElementWriter v(p);
  source.visitCameras(v);
  p.writeRaw(']');
}

// ------------------------------------------------------------------ readers

namespace {

// Members may come in any order, and the reader does not insist on all four.
class ImageRegionReader : public VtJSonParser::ObjectReader {
 public:
  bool readMember(const std::string& name, VtJSonParser& p) override {
    float* field = name == "left_edge_x"     ? &region.left_edge_x
                   : name == "right_edge_x"  ? &region.right_edge_x
                   : name == "top_edge_y"    ? &region.top_edge_y
                   : name == "bottom_edge_y" ? &region.bottom_edge_y
                                             : nullptr;
    if (!field) {
      // The unknown value must be consumed before returning true, so that parsing can go on with
      // the next member; a newer writer's extra members thus do no harm.
      if (!p.skipValue()) return false;
      p.unknownMember(name);
      return true;
    }
    double v = 0;
    if (!p.readNumber(&v)) return false;
    *field = float(v);
    return true;
  }
  VtGlobImageRegion region;
};

class NumberSettingReader : public VtJSonParser::ObjectReader {
 public:
  bool readMember(const std::string& name, VtJSonParser& p) override {
    // Each value lands directly in setting, so an absent member keeps its initial value and a
    // repeated one takes the last.
    if (name == "name") return p.readString(&setting.name);
    if (name == "value") return p.readNumber(&setting.value);
    if (name == "minimum") return p.readNumber(&setting.minimum);
    if (name == "maximum") return p.readNumber(&setting.maximum);
    if (name == "precision") {
      double v = 0;
      if (!p.readNumber(&v)) return false;
      // Halves round upward: 2.5 gives 3 and -2.5 gives -2. The range test below is negated so
      // that a NaN, for which both comparisons are false, is refused as well.
      double rounded = std::floor(v + 0.5);
      // Out of range: converting would be undefined.
      if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        char text[64];
        snprintf(text, sizeof text, "%g", v);
        return p.expecting("integer", text);
      }
      setting.precision = int(rounded);
      return true;
    }
    if (!p.skipValue()) return false;
    p.unknownMember(name);
    return true;
  }
  NumberSetting setting;
};

class NumberSettingsReader : public VtJSonParser::ArrayReader {
 public:
  explicit NumberSettingsReader(CameraBuilder& camera) : camera_(camera) {}
  bool readElement(VtJSonParser& p) override {
    // A new reader for each element keeps a limit or precision from carrying over into the next
    // setting.
    NumberSettingReader r;
    if (!p.readObject(r)) return false;
    // Reached only after the whole object has parsed, so the builder never gets half a setting.
    camera_.addNumberSetting(r.setting);
    return true;
  }

 private:
  CameraBuilder& camera_;
};

// Passes each member to the builder as soon as it is read, except that a region is handed over
// only when its whole object has parsed.
class CameraReader : public VtJSonParser::ObjectReader {
 public:
  explicit CameraReader(CameraBuilder& camera) : camera_(camera) {}
  bool readMember(const std::string& name, VtJSonParser& p) override {
    if (name == "name") {
      std::string text;
      if (!p.readString(&text)) return false;
      camera_.setName(text);
      return true;
    }
    if (name == "number_settings") {
      NumberSettingsReader r(camera_);
      return p.readArray(r);
    }
    if (name == "image_region" || name == "acquire_image_region") {
      ImageRegionReader r;
      if (!p.readObject(r)) return false;
      if (name == "image_region")
        camera_.setImageRegion(r.region);
      else
        camera_.setAcquireImageRegion(r.region);
      return true;
    }
    if (name == "disabled") {
      // Any other value is left unread, so the parser warns and skips it.
      if (!p.atNumber()) return true;
      // Any nonzero integer disables the camera; the writer uses 1.
      int v = 0;
      if (!p.readInt(&v)) return false;
      camera_.setDisabled(v != 0);
      return true;
    }
    if (!p.skipValue()) return false;
    p.reportWarning("Unknown camera member '" + name + "'.");
    return true;
  }

 private:
  CameraBuilder& camera_;
};

class CameraArrayReader : public VtJSonParser::ArrayReader {
 public:
  explicit CameraArrayReader(CameraArrayBuilder& builder) : builder_(builder) {}
  bool readElement(VtJSonParser& p) override {
    // The camera is added before its reader asks for camera(), and endCamera() follows only when
    // the object has parsed. A failure therefore leaves the last camera added but not ended.
    builder_.addCamera();
    CameraReader r(builder_.camera());
    if (!p.readObject(r)) return false;
    builder_.endCamera();
    return true;
  }

 private:
  CameraArrayBuilder& builder_;
};

}  // namespace

bool readCameraObject(VtJSonParser& parser, CameraBuilder& camera) {
  CameraReader r(camera);
  return parser.readObject(r);
}

bool readCameraArray(VtJSonParser& parser, CameraArrayBuilder& builder) {
  CameraArrayReader r(builder);
  return parser.readArray(r);
}

bool parseCameraArray(const char*& cursor, CameraArrayBuilder& builder, ErrorHandler& errorHandler) {
  RelayErrorMessage relay(&errorHandler);
  VtJSonParser parser(cursor, &relay);
  bool ok = readCameraArray(parser, builder);
  // The cursor moves on failure too, so the caller can see where parsing stopped; after success it
  // can go on reading from there.
  cursor = parser.position;
  return ok;
}

// Sends the three request bytes, then reads a length and that many bytes of JSON. It returns false
// on a short transfer, a length out of range, an error reported on the way or a parse failure.
bool readSettings(CameraArrayBuilder& builder, ReadWriteInterface& readWrite) {
  VhErrorMark mark;
  for (char c : {'c', 'g', 's'})
    if (readWrite.write(&c, 1) != 1) return false;
  // The 64-bit type holds every u32 value and leaves negative numbers apart, which the test below
  // refuses.
  int64_t length = readUInt32Exactly(readWrite);
  // A lying length never sizes a buffer.
  if (length < 0 || length > kMaxJSonLength) return false;
  // One byte more than the text, for the terminating zero: the parser is given only a pointer, not
  // a length. It also keeps the buffer non-empty when the length is 0.
  std::vector<char> text(size_t(length) + 1);
  if (length > 0 && readWrite.read(text.data(), int(length)) != int(length)) return false;
  // Catches an error reported during the transfer even though the byte counts came out right.
  if (mark.errorSince()) return false;
  text[size_t(length)] = 0;
  ReadSettingsErrorHandler handler;
  const char* cursor = text.data();
  return parseCameraArray(cursor, builder, handler);
}

// ------------------------------------------------------------------ masks

std::string rectangularMaskJSon(const VhRectangularMask& m) {
  std::ostringstream out;
  VtJSonPrinter p(&out);
  p.writeRaw("{\"x1\":");
  p.writeNumber(m.x1);
  p.writeRaw(",\"y1\":");
  p.writeNumber(m.y1);
  p.writeRaw(",\"x2\":");
  p.writeNumber(m.x2);
  p.writeRaw(",\"y2\":");
  p.writeNumber(m.y2);
  p.writeRaw('}');
  return out.str();
}

std::string rectangularMaskListJSon(const VtArray<VhRectangularMask>& list) {
  std::string s = "[";
  for (int i = 0; i < list.count(); ++i) {
    if (i) s += ',';
    s += rectangularMaskJSon(list[i]);
  }
  return s + "]";
}

// Keeps "no list" apart from "empty list": the first is null, the second [].
// parseRectangularMaskLists() makes the same distinction.
std::string optionalRectangularMaskListJSon(const VtNullable<VtDArray<VhRectangularMask>>& list) {
  return list.isNull() ? std::string("null") : rectangularMaskListJSon(list.value());
}

// All four members must be present and numeric, and mask is set only on success.
bool parseRectangularMask(const VtJSonValue& value, VhRectangularMask& mask) {
  if (!value.isObject()) return false;
  VhRectangularMask m;
  // This order must match names below, since the two arrays are paired by index.
  float* fields[] = {&m.x1, &m.x2, &m.y1, &m.y2};
  const char* names[] = {"x1", "x2", "y1", "y2"};
  for (int i = 0; i < 4; ++i) {
    const VtJSonValue* v = value.member(names[i]);
    if (!v || !v->isNumber()) return false;
    *fields[i] = float(v->number());
  }
  // Corners must be in order, but equal ones pass: x1 = x2 = 5 is accepted, x1 = 6 with x2 = 5 is
  // not.
  if (m.x1 > m.x2 || m.y1 > m.y2) return false;
  mask = m;
  return true;
}

// Fills a local list and assigns it at the end, so a bad element leaves the caller's lists as they
// were.
bool parseRectangularMaskLists(const VtJSonValue& value,
                               VtDArray<VtNullable<VtDArray<VhRectangularMask>>>& lists) {
  if (!value.isArray()) return false;
  VtDArray<VtNullable<VtDArray<VhRectangularMask>>> out;
  for (const VtJSonValue& e : value.array()) {
    // An entry is appended before its type is looked at, so positions match the input: [null,[]]
    // gives a null entry and then an empty list.
    out.append(VtNullable<VtDArray<VhRectangularMask>>());
    if (e.isNull()) continue;
    if (!e.isArray()) return false;
    VtDArray<VhRectangularMask> list;
    for (const VtJSonValue& m : e.array()) {
      VhRectangularMask mask;
      if (!parseRectangularMask(m, mask)) return false;
      list.append(mask);
    }
    out.last() = list;
  }
  lists = out;
  return true;
}

namespace {

void putFloat(std::string& s, float f) {
  uint32_t bits;
  // Copying the bytes is the defined way to get at a float's bits; a pointer cast would break the
  // aliasing rules. High byte first, 1.0f goes out as 3F 80 00 00.
  std::memcpy(&bits, &f, 4);
  for (int shift = 24; shift >= 0; shift -= 8) s += char(bits >> shift & 0xFF);
}

uint32_t u32At(const unsigned char* p) {
  // Each byte is widened before the shift, because a promoted int would overflow for a first byte
  // of 128 or more.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

float floatAt(const unsigned char* p) {
  uint32_t bits = u32At(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

std::string encodeCircularMasks(const VtArray<VtDArray<VhCircularMask>>& masks) {
  std::string s;
  const int cameras = masks.count();
  // Two bytes, high one first: 300 cameras give 1 and 44. They can hold at most 65535.
  s += char(cameras >> 8 & 0xFF);
  s += char(cameras & 0xFF);
  for (const VtDArray<VhCircularMask>& list : masks) {
    if (list.count() > 0) {
      s += 'c';
      // The length covers the count field and 12 bytes for each mask, but not the kind byte or
      // itself: two masks give 12 * 2 + 4 = 28.
      const uint32_t length = uint32_t(12 * list.count() + 4);
      for (int shift = 24; shift >= 0; shift -= 8) s += char(length >> shift & 0xFF);
      const uint32_t n = uint32_t(list.count());
      for (int shift = 24; shift >= 0; shift -= 8) s += char(n >> shift & 0xFF);
      for (const VhCircularMask& m : list) {
        putFloat(s, m.x);
        putFloat(s, m.y);
        putFloat(s, m.radius);
      }
    }
    // Every camera ends with this byte, even one without masks, for which it is all that is
    // written.
    s += '$';
  }
  return s;
}

// Reads what encodeCircularMasks() writes, and also skips blocks of other kinds by their length.
// The output is changed as it goes, so after a false result it may be partly filled. Bytes after
// the last camera's end are ignored.
bool decodeCircularMasks(const char* bytes, size_t n, VtDArray<VtDArray<VhCircularMask>>& masks) {
  // Unsigned bytes keep values of 128 and above from turning negative in the shifts and
  // comparisons.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  if (n < 2) return false;
  const int cameras = b[0] << 8 | b[1];
  // Every camera's list takes at least its end byte: the count must fit
  // what is left before it sizes anything.
  if (size_t(cameras) > n - 2) return false;
  masks.resize(cameras);
  size_t pos = 2;
  for (int cam = 0; cam < cameras; ++cam) {
    VtDArray<VhCircularMask>& list = masks[cam];
    list.clear();
    if (pos >= n) return false;
    unsigned char kind = b[pos++];
    // A camera may have several blocks before its end byte, and the masks of each 'c' block are
    // added to the same list.
    while (kind != '$') {
      uint64_t length = 0;
      // With fewer than four bytes left the length stays 0 and pos stays put; a 'c' block then
      // fails at its count.
      if (n - pos >= 4) {
        length = u32At(b + pos);
        pos += 4;
      }
      const size_t payload = pos;
      if (kind == 'c') {
        if (n - pos < 4) return false;
        // For one camera with two masks the input is 36 bytes and pos is 11 after the count, so 25
        // bytes are left; 25 / 12 = 2 lets the count of 2 through.
        const uint64_t count = u32At(b + pos);
        pos += 4;
        // The masks must be there before they size the list.
        if (count > (n - pos) / 12) return false;
        for (uint64_t i = 0; i < count; ++i) {
          list.append({floatAt(b + pos), floatAt(b + pos + 4), floatAt(b + pos + 8)});
          pos += 12;
        }
        // The masks must also fit the block's own length: a count of 2 uses 28 bytes, so a stated
        // length of 16 is refused.
        if (pos - payload > length) return false;
      }
      // The next kind byte must lie inside the block.
      if (length >= n - payload) return false;
      // Moving by the stated length, not by what was read, skips extra bytes at the end of a 'c'
      // block and the whole content of an unknown one. In the 36-byte example this is 7 + 28 = 35,
      // the end byte.
      pos = payload + size_t(length);
      kind = b[pos++];
    }
  }
  return true;
}

}  // namespace VhStoreProtocol
