// The camera-parameter file: a tagged data file whose numbers carry unit
// words, so that files from other tools may give lengths in inches,
// centimetres or millimetres and angles in degrees or radians.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "setup/CameraParams.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

// 64 bits wide, to match the id that readFrame compares with it.
constexpr int64_t kMaxFrameId = kCameraParamsMaxFrameId;

// Conversion is allowed within one kind; NONE is a kind of its own, so a bare number does not pass
// for a length or an angle.
enum UnitKind { kKindNone, kKindAngle, kKindLength };

struct UnitInfo {
  const char* name;
  UnitKind kind;
  float factor;  // metres or radians per unit
};

// Indexed by ParamUnit, and unitWord turns an index back into the enum, so the rows must keep the
// order of the enum's values.
const UnitInfo kUnits[] = {
    {"NONE", kKindNone, 1.0f},    {"DEG", kKindAngle, 0.017453292f}, {"RAD", kKindAngle, 1.0f},
    {"IN", kKindLength, 0.0254f}, {"CM", kKindLength, 0.01f},        {"MM", kKindLength, 0.001f},
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
}

// A unit word that is the whole rest of a value.
bool unitWord(const char* rest, ParamUnit* unit) {
  // The match is exact, including case and anything after the word: "IN" is a unit, while "in" or
  // "IN 3" is not.
  for (int i = 0; i < int(sizeof kUnits / sizeof kUnits[0]); ++i)
    if (strcmp(rest, kUnits[i].name) == 0) {
      *unit = ParamUnit(i);
      return true;
    }
  return false;
}

using TagMap = std::multimap<std::string, VtStr>;

// Every entry of the stream, equal keys in file order.
bool readTagMap(std::istream& in, TagMap& map) {
  for (;;) {
    VtStr tag, value;
    // On a syntax error the entries read before it stay in the map, which readFrame makes use of.
    if (!VtReadTag(in, tag, value, nullptr)) return false;
    if (tag.isNull()) return true;
    // Inserting at the upper bound puts an entry behind those with the same key. The FRAME blocks
    // depend on this, as their order decides which calibration frames each one fills.
    map.emplace_hint(map.upper_bound(tag.chars()), tag.chars(), value);
  }
}

// The one value of a key: null when absent. ok turns false (after the
// message) for an absent required key or a repeated one.
VtStr tagMapValue(const TagMap& map, const char* key, bool optional, bool* ok) {
  *ok = true;
  auto range = map.equal_range(key);
  if (range.first == range.second) {
    if (!optional) {
      VtReportError("No value specified for %s.", key);
      *ok = false;
    }
    return VtStr();
  }
  // A second entry under the key is an error even for an optional one, because there is no telling
  // which value was meant.
  if (std::next(range.first) != range.second) {
    VtReportError("Multiple values specified for %s.", key);
    *ok = false;
    return VtStr();
  }
  return range.first->second;
}

void reportInvalidValue(const char* key) { VtReportError("Invalid value specified for %s.", key); }

// Reads numbers up to the end of the value or a closing unit word, then converts them to the
// internal unit. "5.08 CM" read as inches gives 5.08 * 0.01 / 0.0254 = 2. values changes only when
// set comes back true, so a caller keeps its default for an absent key.
bool readFloatsWithUnit(const TagMap& map, int count, ParamUnit internal, ParamUnit defaultUnit,
                        const char* key, bool optional, VtArray<float>& values, bool* set) {
  *set = false;
  bool ok = true;
  VtStr rest = tagMapValue(map, key, optional, &ok);
  VtDArray<float> numbers;
  ParamUnit unit = defaultUnit;
  for (;;) {
    const char* p = skipBlanks(rest.chars());
    if (!*p) break;
    if (unitWord(p, &unit)) break;
    float v = 0.0f;
    // Each pass relies on parseFloat taking the number it reads off the front of rest. A word that
    // is neither number nor unit is reported and ends the loop, and the numbers before it still go
    // through the checks below; readFile fails in that case because it also looks at the error
    // chain.
    if (!rest.parseFloat(&v)) {
      reportInvalidValue(key);
      break;
    }
    numbers.append(v);
  }
  // Having no numbers is accepted for an optional key alone. ok is tested as well because a
  // repeated key also yields no numbers, and that must fail.
  if (numbers.count() == 0 && optional && ok) return true;
  if (numbers.count() != count) {
    VtReportError("%d values should have been specified for %s, but only %d were actually specified.", count,
                  key, numbers.count());
    return false;
  }
  float factor = 1.0f;
  // This is where a missing unit word is refused: with the default NONE and an internal unit of
  // inches the kinds differ. A field of view passes, as its default is DEG.
  if (!unitFactor(unit, internal, &factor)) {
    VtReportError("Invalid units (%s) specified for %s.", unitName(unit), key);
    return false;
  }
  for (float& v : numbers) v *= factor;
  values = numbers;
  *set = true;
  return true;
}

// The default unit is NONE, so a point kept in inches or radians must carry a unit word in the
// file, while one kept as NONE must not.
bool readPointWithUnit(const TagMap& map, ParamUnit internal, const char* key, bool optional,
                       VtNullable<VtPoint>& point) {
  VtDArray<float> v;
  bool set = false;
  if (!readFloatsWithUnit(map, 3, internal, kUnitNone, key, optional, v, &set)) return false;
  if (set) point = VtPoint(v[0], v[1], v[2]);
  return true;
}

// The key is treated as optional, so when it is absent this returns true and value keeps what it
// held.
bool readFloatWithUnit(const TagMap& map, ParamUnit internal, ParamUnit defaultUnit, const char* key,
                       VtNullable<float>& value) {
  VtDArray<float> v;
  bool set = false;
  if (!readFloatsWithUnit(map, 1, internal, defaultUnit, key, true, v, &set)) return false;
  if (set) value = v[0];
  return true;
}

// The counterpart of readFloatsWithUnit for plain integers. No unit word is accepted, and the
// first word that is not an integer fails the read at once.
bool readInts(const TagMap& map, int count, const char* key, bool optional, VtArray<int>& values, bool* set) {
  *set = false;
  bool ok = true;
  VtStr rest = tagMapValue(map, key, optional, &ok);
  VtDArray<int> numbers;
  for (;;) {
    if (!*skipBlanks(rest.chars())) break;
    int v = 0;
    if (!rest.parseInt(&v)) {
      reportInvalidValue(key);
      return false;
    }
    numbers.append(v);
  }
  if (numbers.count() == 0 && optional && ok) return true;
  if (numbers.count() != count) {
    VtReportError("Wrong number of values specified for %s\n", key);
    return false;
  }
  values = numbers;
  *set = true;
  return true;
}

bool readInt(const TagMap& map, const char* key, bool optional, int* value) {
  VtDArray<int> v;
  bool set = false;
  if (!readInts(map, 1, key, optional, v, &set)) return false;
  if (set) *value = v[0];
  return true;
}

// Each row must stand on a line of its own. Text after the third number of a line, or after the
// third line, is not looked at. m may be partly filled on failure, so the caller passes a
// temporary.
bool readRotationMatrix(const VtStr& text, VtMatrix3& m) {
  const char* p = text.chars();
  for (int i = 0; i < 3; ++i) {
    if (!*p) {
      VtReportError("Could not read row %d\n", i + 1);
      return false;
    }
    const char* nl = strchr(p, '\n');
    VtStr line(std::string(p, nl ? size_t(nl - p) : strlen(p)).c_str());
    // The last line has no newline, so p moves to the terminator and a further row is then
    // reported as missing: two lines of text give "Could not read row 3".
    p = nl ? nl + 1 : p + strlen(p);
    for (int j = 0; j < 3; ++j)
      if (!line.parseFloat(&m[i][j])) {
        reportInvalidValue("ROTATION_MATRIX");
        return false;
      }
  }
  return true;
}

// 0 marks a letter that is not an axis; axisLetter turns it back into '-'.
int axisCode(char c) { return c == 'X' ? 1 : c == 'Y' ? 2 : c == 'Z' ? 3 : 0; }

bool readFrame(const VtStr& body, int baseFrame, CameraParams& params) {
  TagMap map;
  {
    VtISStream in(body.chars());
    readTagMap(in, map);  // a syntax error is on the chain; the entries before it count
  }
  // Filled locally and handed to params at the very end, so a frame that fails adds nothing to the
  // list.
  CameraParams::Frame frame;
  int64_t id = 0;
  int fileId = 0;
  bool ok = readPointWithUnit(map, kUnitIn, "TRANSLATION", false, frame.translation) &&
            readPointWithUnit(map, kUnitRad, "ROTATION", false, frame.rotation) &&
            readInt(map, "FRAME_ID", false, &fileId);
  // id stays 0 until FRAME_ID has been read, which lets the error branch below tell whether it has
  // a number to show.
  if (ok) id = fileId;
  ok = ok && readFloatWithUnit(map, kUnitIn, kUnitNone, "FOCAL_LENGTH", frame.focalLength) &&
       readFloatWithUnit(map, kUnitRad, kUnitDeg, "FOV_X", frame.fovX) &&
       readFloatWithUnit(map, kUnitRad, kUnitDeg, "FOV_Y", frame.fovY);
  if (ok) {
    // Ids in the file count from BASE_FRAME, stored ones from 1: with a base of 100, FRAME_ID 101
    // becomes 2. The sum is done in 64 bits because two extreme int values could overflow an int.
    id = id - baseFrame + 1;
    if (id <= 0 || id > kMaxFrameId) {
      VtReportError("Invalid frame id.");
      ok = false;
    }
  }
  if (!ok) {
    // Without a usable id the message places the frame by the one stored before it, or calls it
    // the first.
    if (id != 0)
      VtReportError("Error reading frame %lld.", (long long)id);
    else if (params.frames.count() > 0)
      VtReportError("Error reading frame after frame %d.", params.frames[params.frames.count() - 1]->frameId);
    else
      VtReportError("Error reading first frame.");
    return false;
  }
  frame.frameId = int(id);
  *params.addFrame(frame.frameId) = frame;
  return true;
}

char axisLetter(int code) { return code == 1 ? 'X' : code == 2 ? 'Y' : code == 3 ? 'Z' : '-'; }

// The three letters of an order; '-' for an unknown code or a missing step.
std::string rotationOrderString(const VtArray<int>& order) {
  std::string s;
  for (int i = 0; i < 3; ++i) s += axisLetter(i < order.count() ? order[i] : 0);
  return s;
}

// Values are written in the file's units: a finite value may overflow the
// float range there, and an infinite or NaN one would be written as a word
// the reader refuses. The first such value reports; the save then fails.
bool writable(float v, bool* ok) {
  if (*ok) *ok = VtWritableFloats({v});
  return *ok;
}

// Writes eight significant digits and then restores the stream's precision, so the plain float
// writer is not affected. An unwritable value still goes to the stream; ok makes the save fail
// afterwards.
void writePrecise(std::ostream& out, float v, bool* ok) {
  writable(v, ok);
  std::streamsize old = out.precision(8);
  out << v;
  out.precision(old);
}

void writeIntValue(VtDataFileWriter& w, const char* key, int v) {
  w.out << w.indent << key << ": " << v << '\n';
}

// Falls back to 1 when the kinds differ, so callers must pass two units of the same kind.
float factorOf(ParamUnit from, ParamUnit to) {
  float f = 1.0f;
  unitFactor(from, to, &f);
  return f;
}

// The check is applied to the converted number, since that is what the reader will meet. A
// coordinate of 2 inches is written as 5.08 CM.
void writePointWithUnit(VtDataFileWriter& w, const char* key, const VtPoint& p, ParamUnit internal,
                        ParamUnit unit, bool* ok) {
  const float f = factorOf(internal, unit);
  w.out << w.indent << key << ": ";
  writePrecise(w.out, p.x * f, ok);
  w.out << ' ';
  writePrecise(w.out, p.y * f, ok);
  w.out << ' ';
  writePrecise(w.out, p.z * f, ok);
  w.out << ' ' << unitName(unit) << '\n';
}

void writeFloatWithUnit(VtDataFileWriter& w, const char* key, const VtNullable<float>& v, ParamUnit internal,
                        ParamUnit unit, bool* ok) {
  // A null writes no line at all, and reading the file back leaves the value null.
  if (v.isNull()) return;
  const float written = v.value() * factorOf(internal, unit);
  writable(written, ok);
  w.out << w.indent << key << ": " << written << ' ' << unitName(unit) << '\n';
}

}  // namespace

const char* unitName(ParamUnit unit) {
  int i = int(unit);
  return i >= 0 && i < int(sizeof kUnits / sizeof kUnits[0]) ? kUnits[i].name : "NONE";
}

bool unitFactor(ParamUnit from, ParamUnit to, float* factor) {
  if (from == to) {
    *factor = 1.0f;
    return true;
  }
  const int n = int(sizeof kUnits / sizeof kUnits[0]);
  // Both values index kUnits, so the range must be checked before the kinds are compared.
  if (int(from) < 0 || int(from) >= n || int(to) < 0 || int(to) >= n) return false;
  if (kUnits[from].kind != kUnits[to].kind) return false;
  *factor = kUnits[from].factor / kUnits[to].factor;
  return true;
}

// Failures do not throw and need not set the stream's state; the caller has to compare the error
// chain before and after construction, as readFile does. The general message is added only if the
// path itself passes the readability check.
TagFileStream::TagFileStream(const char* path, const char* id, float version) : std::ifstream(path) {
  if (is_open()) {
    VtReadDataFileHeader(*this, id, VtGlobalExceptionHandler(), version);
  } else if (VtCheckReadable(path)) {
    VtReportErrorStr(VtStr("Could not open ") + path + ".");
  }
}

bool CameraParams::readFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  // Marks the chain after clearing it, so that every entry added from here on counts as belonging
  // to this read.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  TagFileStream in(path.chars(), kFileMagic, 1.0f);
  if (VtErrorAddedSince(mark)) return false;
  // The second test catches errors that read reports without returning false, such as a syntax
  // error inside a FRAME block.
  return read(in) && !VtErrorAddedSince(mark);
}

bool CameraParams::read(std::istream& in) {
  TagMap map;
  if (!readTagMap(in, map)) return false;

  VtDArray<float> pair;
  bool set = false;
  if (!readFloatsWithUnit(map, 2, kUnitIn, kUnitNone, "CAMERA_APERTURE", true, pair, &set)) return false;
  if (set) cameraAperture = FloatPair{pair[0], pair[1]};
  if (!readPointWithUnit(map, kUnitIn, "TRANSLATION", true, translation)) return false;
  // POSITION is another key for the translation and is read second, so it wins when both are
  // present. Its numbers are taken as they stand, and a unit word on it is an error.
  if (!readPointWithUnit(map, kUnitNone, "POSITION", true, translation)) return false;
  if (!readPointWithUnit(map, kUnitRad, "ROTATION", true, rotation)) return false;
  bool ok = true;
  const VtStr order = tagMapValue(map, "ROTATION_ORDER", true, &ok);
  if (!ok) return false;
  VtDArray<int> ints;
  if (!readInts(map, 2, "IMAGE_SIZE", true, ints, &set)) return false;
  if (set) imageSize = IntPair{ints[0], ints[1]};
  if (!readFloatWithUnit(map, kUnitIn, kUnitNone, "FOCAL_LENGTH", focalLength)) return false;
  const VtStr matrixText = tagMapValue(map, "ROTATION_MATRIX", true, &ok);
  if (!ok) return false;
  if (!matrixText.isNull()) {
    VtMatrix3 m;
    if (!readRotationMatrix(matrixText, m)) return false;
    // Set only after all nine numbers have been read, so a bad matrix leaves rotationMatrix as it
    // was.
    rotationMatrix = m;
  }
  if (!readFloatWithUnit(map, kUnitRad, kUnitDeg, "FOV_X", fovX)) return false;
  if (!readFloatWithUnit(map, kUnitRad, kUnitDeg, "FOV_Y", fovY)) return false;
  int baseFrame = 1;
  if (!readInt(map, "BASE_FRAME", true, &baseFrame)) return false;

  // A file without ROTATION_ORDER gets X, Y, Z. Either way three codes are stored, the number
  // cameraParamsToMatrix asks for before it uses angles.
  rotationOrder.setCount(3);
  if (order.isNull()) {
    for (int i = 0; i < 3; ++i) rotationOrder[i] = i + 1;
  } else {
    if (order.length() != 3) {
      VtReportError("Invalid value specified for ROTATION_ORDER");
      return false;
    }
    for (int i = 0; i < 3; ++i) rotationOrder[i] = axisCode(order.chars()[i]);
  }

  // Frames are added in file order, and the first bad one stops the read with the earlier ones
  // already in the list.
  auto range = map.equal_range("FRAME");
  for (auto it = range.first; it != range.second; ++it)
    if (!readFrame(it->second, baseFrame, *this)) return false;
  return true;
}

// Writing carries on after a value that cannot be represented; ok remembers it and the result is
// false at the end.
bool CameraParams::write(std::ostream& out) const {
  bool ok = true;
  VtWriteDataFileHeader(out, kFileMagic, 1.0f);
  VtDataFileWriter w(out, "");
  if (!cameraAperture.isNull()) {
    writable(cameraAperture.value().width, &ok);
    writable(cameraAperture.value().height, &ok);
    // The unit word is required, because the reader has no default length unit for this key. The
    // numbers are already in inches and need no factor.
    out << "CAMERA_APERTURE: " << cameraAperture.value().width << ' ' << cameraAperture.value().height
        << " IN\n";
  }
  if (!translation.isNull()) writePointWithUnit(w, "TRANSLATION", translation.value(), kUnitIn, kUnitCm, &ok);
  if (!rotation.isNull()) writePointWithUnit(w, "ROTATION", rotation.value(), kUnitRad, kUnitDeg, &ok);
  out << "ROTATION_ORDER: " << rotationOrderString(rotationOrder) << '\n';
  if (!imageSize.isNull())
    out << "IMAGE_SIZE: " << imageSize.value().width << ' ' << imageSize.value().height << '\n';
  writeFloatWithUnit(w, "FOCAL_LENGTH", focalLength, kUnitIn, kUnitMm, &ok);
  if (!rotationMatrix.isNull()) {
    // One row per line, as readRotationMatrix expects.
    w.beginBlock("ROTATION_MATRIX");
    const VtMatrix3& m = rotationMatrix.value();
    for (int i = 0; i < 3; ++i) {
      out << w.indent;
      for (int j = 0; j < 3; ++j) {
        if (j) out << ' ';
        writePrecise(out, m[i][j], &ok);
      }
      out << '\n';
    }
    w.endBlock();
  }
  writeFloatWithUnit(w, "FOV_X", fovX, kUnitRad, kUnitDeg, &ok);
  writeFloatWithUnit(w, "FOV_Y", fovY, kUnitRad, kUnitDeg, &ok);
  // Stored ids already count from 1, so the base is written as 1. A file read with a base of 100
  // is therefore saved with its frame 101 as 2.
  writeIntValue(w, "BASE_FRAME", 1);
  for (const Frame* f : frames) {
    w.beginBlock("FRAME");
    writeIntValue(w, "FRAME_ID", f->frameId);
    if (!f->translation.isNull())
      writePointWithUnit(w, "TRANSLATION", f->translation.value(), kUnitIn, kUnitCm, &ok);
    if (!f->rotation.isNull())
      writePointWithUnit(w, "ROTATION", f->rotation.value(), kUnitRad, kUnitDeg, &ok);
    writeFloatWithUnit(w, "FOCAL_LENGTH", f->focalLength, kUnitIn, kUnitMm, &ok);
    writeFloatWithUnit(w, "FOV_X", f->fovX, kUnitRad, kUnitDeg, &ok);
    writeFloatWithUnit(w, "FOV_Y", f->fovY, kUnitRad, kUnitDeg, &ok);
    w.endBlock();
  }
  return ok && bool(out);
}

bool CameraParams::writeFile(const VtStr& path) const {
  // The target is checked before the output is opened, and a failed check ends the save with
  // nothing written.
  if (!VtCheckWritable(path, VtGlobalExceptionHandler())) return false;
  VtCompOFStream out;
  out.open(path, VtGlobalExceptionHandler());
  if (!out) {
    VtReportErrorStr("Could not open " + path + ".");
    return false;
  }
  std::cerr << "rotation_order_str=" << rotationOrderString(rotationOrder) << '\n';
  bool ok = write(out);
  // Must come before close, which is the point where the new contents would take the old file's
  // place.
  if (!ok) out.setstate(std::ios::failbit);  // keeps the old file
  // Closing can fail by itself, so success is not known until it has returned.
  if (!out.close()) ok = false;
  if (!ok) VtReportErrorStr("Error writing file '" + path + "'.");
  return ok;
}
