/*
 * Parses C3D and TRC files held in memory into plain structs that a test can compare with what it
 * expected to be written. readC3D takes the header block, walks the parameter records, ties them
 * to their groups, and only then reads the points, whose place, count and scale come from those
 * parameters. readTRC checks the five header lines and then holds each row to the column count
 * they imply. Both reset their result first and return false with a reason at the first problem,
 * leaving the result partly filled. The c3dread helpers do no bounds checks on raw reads, so
 * callers test sizes beforehand.
 */
#pragma once
// Readers of C3D and TRC marker files for the tests and the fuzz target,
// written from the published descriptions of the formats (C3D.org's user
// guide; OpenSim's TRC layout) rather than from our writers, so that a
// writer that misreads the format does not agree with itself. Header only:
// the fuzz target includes it too.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pvtest {

// One parameter as stored. The bytes stay undecoded until number, longWord or rows reads them
// according to type.
struct C3DParameter {
  int type = 0;  // -1 char, 1 byte, 2 int16, 4 float
  // The first dimension varies fastest, so for text it is the width of a row. Empty for a single
  // value.
  std::vector<int> dims;
  std::vector<uint8_t> data;
  std::string description;
};

// An invalid point still has the coordinates found in the file, but its residual and cameras stay
// 0.
struct C3DPoint {
  bool valid = false;
  float x = 0, y = 0, z = 0;
  float residual = 0;  // in the file's units
  int cameras = 0;
};

// The header... fields come from the first block and the others mostly from the parameters. The
// reader does not compare the two, so a test that needs them to agree must do so itself.
struct C3DContents {
  int processor = 0;
  int headerPoints = 0;
  int headerFirstFrame = 0;
  int headerLastFrame = 0;
  float headerScale = 0;
  float headerRate = 0;
  int headerDataStart = 0;
  std::map<std::string, C3DParameter> parameters;  // "GROUP:NAME"
  int points = 0;
  // The count after the TRIAL range has been applied, so it can exceed 65535.
  int frames = 0;
  int firstFrame = 0;
  float scale = 0;
  float rate = 0;
  std::vector<std::string> labels;
  std::vector<std::string> descriptions;
  std::string units;
  std::vector<std::vector<C3DPoint>> data;  // [frame][point]

  // The key must match in case, as in "POINT:USED". The pointer is into the map and null when the
  // key is absent.
  const C3DParameter* find(const std::string& key) const {
    auto it = parameters.find(key);
    return it == parameters.end() ? nullptr : &it->second;
  }
};

namespace c3dread {

// The casts stop a char above 0x7f from being sign-extended. Bytes 0x34 0x12 give 0x1234, low byte
// first.
inline int u16(const std::string& b, size_t at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
inline int s16(const std::string& b, size_t at) { return int16_t(uint16_t(u16(b, at))); }
inline float f32(const std::string& b, size_t at) {
  // Puts the bits together from little-endian words, so the result does not depend on the byte
  // order of the machine.
  const uint32_t u = uint32_t(u16(b, at)) | (uint32_t(u16(b, at + 2)) << 16);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
inline float f32(const std::vector<uint8_t>& d, size_t at) {
  return f32(std::string(d.begin() + long(at), d.begin() + long(at) + 4), 0);
}
inline int u16(const std::vector<uint8_t>& d, size_t at) { return d[at] | (d[at + 1] << 8); }

// A parameter's first value as a number (int16 read unsigned, as counts are).
inline bool number(const C3DParameter* p, double& out) {
  // Null is accepted so that the result of find() can be passed straight in. On false, out is left
  // alone.
  if (!p) return false;
  // Bytes FF FF give 65535 and not -1, which the frame count test in readC3D depends on.
  if (p->type == 2 && p->data.size() >= 2)
    out = u16(p->data, 0);
  else if (p->type == 4 && p->data.size() >= 4)
    out = f32(p->data, 0);
  else if (p->type == 1 && p->data.size() >= 1)
    out = p->data[0];
  else
    return false;
  return true;
}

// A 32-bit frame number from two words, low first.
inline bool longWord(const C3DParameter* p, long long& out) {
  if (!p || p->type != 2 || p->data.size() < 4) return false;
  // Words 4464 and 1 give 4464 + 65536 = 70000.
  out = (long long)u16(p->data, 0) | ((long long)u16(p->data, 2) << 16);
  return true;
}

inline std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The rows of a two-dimensional character array, blanks at the end cut.
inline std::vector<std::string> rows(const C3DParameter& p) {
  std::vector<std::string> out;
  if (p.type != -1 || p.dims.size() != 2) return out;
  const size_t width = size_t(p.dims[0]), count = size_t(p.dims[1]);
  // With dims 4 and 3 the rows are bytes 0-3, 4-7 and 8-11. A row the data does not fully cover is
  // dropped, so nothing is read past the end.
  for (size_t i = 0; i < count && (i + 1) * width <= p.data.size(); ++i)
    out.push_back(
        rtrim(std::string(p.data.begin() + long(i * width), p.data.begin() + long((i + 1) * width))));
  return out;
}

// LABELS, then LABELS2, LABELS3, ... while they are there.
inline std::vector<std::string> chunks(const C3DContents& c, const std::string& key) {
  std::vector<std::string> all;
  for (int i = 1;; ++i) {
    const C3DParameter* p = c.find(i == 1 ? key : key + std::to_string(i));
    // The first gap ends the walk: with LABELS and LABELS3 but no LABELS2, only LABELS is read.
    if (!p) break;
    for (const std::string& r : rows(*p)) all.push_back(r);
  }
  return all;
}

}  // namespace c3dread

// False, with the reason, for anything that is not an Intel C3D file this
// reader understands (3-D points, no analog channels needed).
inline bool readC3D(const std::string& b, C3DContents& c, std::string& why) {
  using namespace c3dread;
  c = C3DContents();
  auto fail = [&why](const char* reason) {
    why = reason;
    return false;
  };
  // Also covers the fixed header reads below, which stay within the first 24 bytes.
  if (b.size() < 512) return fail("shorter than the header block");
  const int parameterBlock = uint8_t(b[0]);
  if (uint8_t(b[1]) != 0x50) return fail("the second byte is not 0x50");
  if (parameterBlock < 2) return fail("the parameter pointer is before block 2");
  // Blocks count from 1 and have 512 bytes, so block 2 starts at byte 512. A pointer below 2 would
  // land in the header, or below zero for 0.
  const size_t sectionStart = size_t(parameterBlock - 1) * 512;
  if (b.size() < sectionStart + 512) return fail("the parameter section is missing");
  c.processor = uint8_t(b[sectionStart + 3]);
  if (c.processor != 84) return fail("not Intel byte order");
  // The section gives its own length in blocks. It is cut to the file's size, so the checks
  // against sectionEnd also guard the end of b.
  const size_t sectionEnd = std::min(b.size(), sectionStart + size_t(uint8_t(b[sectionStart + 2])) * 512);
  c.headerPoints = u16(b, 2);
  c.headerFirstFrame = u16(b, 6);
  c.headerLastFrame = u16(b, 8);
  c.headerScale = f32(b, 12);
  c.headerDataStart = u16(b, 16);
  c.headerRate = f32(b, 20);
  const int analogPerFrame = u16(b, 4);

  std::map<int, std::string> groups;
  // Parameters wait here because a file may list one before the group it belongs to.
  std::vector<std::pair<int, std::pair<std::string, C3DParameter>>> pending;
  size_t at = sectionStart + 4;
  while (at + 2 <= sectionEnd) {
    // The sign of the length is a lock mark and not part of the size, hence the abs. A length of 0
    // ends the records.
    const int nameLength = std::abs(int(int8_t(b[at])));
    const int id = int8_t(b[at + 1]);
    if (nameLength == 0) break;
    size_t p = at + 2;
    // The 2 is the offset word after the name.
    if (p + size_t(nameLength) + 2 > sectionEnd) return fail("a record runs past the section");
    const std::string name = b.substr(p, size_t(nameLength));
    p += size_t(nameLength);
    const size_t offsetAt = p;
    const int offset = s16(b, p);
    p += 2;
    // A negative id defines a group, and the parameters of that group carry the same number as a
    // positive id.
    if (id < 0) {
      if (p + 1 > sectionEnd) return fail("a group runs past the section");
      groups[-id] = name;
    } else {
      C3DParameter param;
      if (p + 2 > sectionEnd) return fail("a parameter runs past the section");
      param.type = int8_t(b[p]);
      const int dimCount = uint8_t(b[p + 1]);
      p += 2;
      if (p + size_t(dimCount) > sectionEnd) return fail("dimensions run past the section");
      // Starts at 1 so that a parameter with no dimensions holds one element. A dimension of 0
      // gives no data at all.
      size_t elements = 1;
      for (int d = 0; d < dimCount; ++d) {
        param.dims.push_back(uint8_t(b[p + size_t(d)]));
        elements *= size_t(param.dims.back());
      }
      p += size_t(dimCount);
      // The type's magnitude is the element size: type 2 with dims 3 and 4 takes 12 × 2 = 24
      // bytes, and -1 is one byte per character.
      const size_t bytes = elements * size_t(std::abs(param.type));
      // The extra 1 is the description's length byte, read just below.
      if (p + bytes + 1 > sectionEnd) return fail("parameter data runs past the section");
      param.data.assign(b.begin() + long(p), b.begin() + long(p + bytes));
      p += bytes;
      const size_t descriptionLength = uint8_t(b[p]);
      if (p + 1 + descriptionLength > sectionEnd) return fail("a description runs past the section");
      param.description = b.substr(p + 1, descriptionLength);
      pending.push_back({id, {name, param}});
    }
    if (offset == 0) break;
    if (offset < 0) return fail("a record points backwards");
    // The offset counts from its own position, not from the start of the record. Being positive
    // here, it moves at forward each time, so the loop must end.
    at = offsetAt + size_t(offset);
  }
  for (auto& entry : pending) {
    auto g = groups.find(entry.first);
    if (g == groups.end()) return fail("a parameter of no group");
    // If a name occurs twice in a group, the later record replaces the earlier.
    c.parameters[g->second + ":" + entry.second.first] = entry.second.second;
  }

  double value = 0;
  if (!number(c.find("POINT:USED"), value)) return fail("no POINT:USED");
  c.points = int(value);
  if (!number(c.find("POINT:SCALE"), value)) return fail("no POINT:SCALE");
  c.scale = float(value);
  if (!number(c.find("POINT:RATE"), value)) return fail("no POINT:RATE");
  c.rate = float(value);
  if (!number(c.find("POINT:DATA_START"), value)) return fail("no POINT:DATA_START");
  const int dataStart = int(value);
  if (!number(c.find("POINT:FRAMES"), value)) return fail("no POINT:FRAMES");
  long long frames = (long long)value;
  long long start = 0, end = 0;
  const bool trial =
      longWord(c.find("TRIAL:ACTUAL_START_FIELD"), start) && longWord(c.find("TRIAL:ACTUAL_END_FIELD"), end);
  // The guide's reading rules: 65535 hands the count to the TRIAL range.
  if (frames == 65535 && trial) frames = end - start + 1;
  c.frames = int(frames);
  c.firstFrame = trial ? int(start) : c.headerFirstFrame;
  c.labels = chunks(c, "POINT:LABELS");
  c.descriptions = chunks(c, "POINT:DESCRIPTIONS");
  if (const C3DParameter* u = c.find("POINT:UNITS"))
    c.units = rtrim(std::string(u->data.begin(), u->data.end()));

  // A negative scale marks floating-point data. Written as a negation so that NaN is refused too.
  if (!(c.scale < 0)) return fail("integer data is not read here");
  if (dataStart < 1) return fail("no data block");
  const size_t dataAt = size_t(dataStart - 1) * 512;
  // A point is four floats, 16 bytes. The analog values follow the points of each frame and are
  // stepped over, not read.
  const size_t frameBytes = size_t(c.points) * 16 + size_t(analogPerFrame) * 4;
  // Divides the bytes at hand instead of multiplying the frame count, which could overflow. The
  // max avoids dividing by zero when a frame has no data, and the earlier tests keep the
  // subtraction from wrapping.
  if (frames < 0 || dataAt > b.size() ||
      (b.size() - dataAt) / std::max<size_t>(frameBytes, 1) < size_t(frames))
    return fail("the data section is short");
  // The sign only tells the data format; the size still scales the residuals. Coordinates are
  // taken as they stand.
  const float unit = std::fabs(c.scale);
  c.data.resize(size_t(frames));
  for (long long f = 0; f < frames; ++f) {
    std::vector<C3DPoint>& row = c.data[size_t(f)];
    row.resize(size_t(c.points));
    for (int m = 0; m < c.points; ++m) {
      const size_t q = dataAt + size_t(f) * frameBytes + size_t(m) * 16;
      C3DPoint& pt = row[size_t(m)];
      pt.x = f32(b, q);
      pt.y = f32(b, q + 4);
      pt.z = f32(b, q + 8);
      const float word = f32(b, q + 12);
      // The fourth float holds a 16-bit word as a number. -1 marks an invalid point; 773 is
      // 0x0305, so 3 in the camera bits and a residual of 5 × unit.
      const int w = int(int16_t(int(word)));
      pt.valid = w >= 0;
      if (pt.valid) {
        pt.cameras = (w >> 8) & 0x7f;
        pt.residual = float(w & 0xff) * unit;
      }
    }
  }
  return true;
}

// ---- TRC -------------------------------------------------------------------------------------

struct TRCContents {
  std::string fileName;
  std::map<std::string, std::string> header;  // the second line's keys, the third's values
  std::vector<std::string> labels;
  // The four lists are indexed like labels. An absent marker has valid false and zeros for its
  // coordinates.
  struct Row {
    int frame = 0;
    double time = 0;
    std::vector<bool> valid;
    std::vector<float> x, y, z;
  };
  std::vector<Row> rows;
};

inline std::vector<std::string> splitTabs(const std::string& line) {
  // Begins with one empty field, so the result is never empty and f[0] can be read even for an
  // empty line. Dropping '\r' lets CRLF files pass.
  std::vector<std::string> out(1);
  for (char ch : line)
    if (ch == '\t')
      out.emplace_back();
    else if (ch != '\r')
      out.back() += ch;
  return out;
}

// A row's fields as the field's TRC readers count them (OpenSim's among
// them): split at tabs, with no empty field after a tab that ends the line.
inline size_t trcColumnCount(const std::string& line) {
  std::vector<std::string> f = splitTabs(line);
  // Only one field is dropped: a line ending in two tabs still counts one empty column.
  if (f.size() > 1 && f.back().empty()) f.pop_back();
  return f.size();
}

// Also refuses a row whose column count differs from the Frame#, Time and
// X/Y/Z columns the header promises.
inline bool readTRC(const std::string& text, TRCContents& c, std::string& why) {
  c = TRCContents();
  auto fail = [&why](const char* reason) {
    why = reason;
    return false;
  };
  std::istringstream in(text);
  std::string l1, l2, l3, l4, l5, line;
  if (!std::getline(in, l1) || !std::getline(in, l2) || !std::getline(in, l3) || !std::getline(in, l4) ||
      !std::getline(in, l5))
    return fail("fewer than five header lines");
  const std::vector<std::string> first = splitTabs(l1);
  if (first.size() < 3 || first[0] != "PathFileType" || first[1] != "4" || first[2] != "(X/Y/Z)")
    return fail("not PathFileType 4 (X/Y/Z)");
  if (first.size() > 3) c.fileName = first[3];
  const std::vector<std::string> keys = splitTabs(l2), values = splitTabs(l3);
  if (keys.size() != values.size()) return fail("header keys and values differ in number");
  for (size_t i = 0; i < keys.size(); ++i) c.header[keys[i]] = values[i];
  const std::vector<std::string> names = splitTabs(l4);
  if (names.size() < 2 || names[0] != "Frame#" || names[1] != "Time") return fail("no Frame#/Time columns");
  // A name heads three columns, so names stand in fields 2, 5, 8 and so on. An empty field there
  // adds no marker.
  for (size_t i = 2; i < names.size(); i += 3)
    if (!names[i].empty()) c.labels.push_back(names[i]);
  const std::vector<std::string> axes = splitTabs(l5);
  for (size_t m = 0; m < c.labels.size(); ++m) {
    const std::string n = std::to_string(m + 1);
    const size_t k = 2 + 3 * m;
    // The second marker must have X2, Y2 and Z2 in fields 5 to 7. The length test comes first so
    // that a short line is not read past its end.
    if (k + 2 >= axes.size() || axes[k] != "X" + n || axes[k + 1] != "Y" + n || axes[k + 2] != "Z" + n)
      return fail("the X/Y/Z row does not match the labels");
  }
  while (std::getline(in, line)) {
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> f = splitTabs(line);
    // One marker needs 5 columns. A row that leaves its marker blank must still have the tabs for
    // them.
    if (trcColumnCount(line) != 2 + 3 * c.labels.size()) {
      why = "row " + f[0] + " has " + std::to_string(trcColumnCount(line)) + " columns for " +
            std::to_string(2 + 3 * c.labels.size());
      return false;
    }
    TRCContents::Row row;
    char* end = nullptr;
    row.frame = int(std::strtol(f[0].c_str(), &end, 10));
    // When end has not moved, strtol found no digits, which tells a missing number from a real 0.
    if (f.size() < 2 || end == f[0].c_str()) return fail("a row without a frame number");
    row.time = std::strtod(f[1].c_str(), nullptr);
    for (size_t m = 0; m < c.labels.size(); ++m) {
      const size_t k = 2 + 3 * m;
      // The X field alone decides: if it is empty the marker is absent, whatever Y and Z hold.
      const bool present = k + 2 < f.size() && !f[k].empty();
      row.valid.push_back(present);
      row.x.push_back(present ? std::strtof(f[k].c_str(), nullptr) : 0.0f);
      row.y.push_back(present ? std::strtof(f[k + 1].c_str(), nullptr) : 0.0f);
      row.z.push_back(present ? std::strtof(f[k + 2].c_str(), nullptr) : 0.0f);
    }
    c.rows.push_back(row);
  }
  return true;
}

}  // namespace pvtest
