#include "interchange/VaMarkerTrajectories.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// ---- Checks ----------------------------------------------------------------------------------

const size_t kMaxLabel = 127;

bool isPrintable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

bool checkLabel(const std::string& label) {
  if (label.empty() || label.size() > kMaxLabel || !isPrintable(label) || label.front() == ' ' ||
      label.back() == ' ') {
    VtReportError(
        "The marker label \"%.127s\" cannot be written: it must be 1 to 127 printable characters "
        "without blanks at either end.",
        label.c_str());
    return false;
  }
  return true;
}

bool checkDescription(const std::string& description) {
  if (description.size() > 255 || !isPrintable(description)) {
    VtReportError("The marker description \"%.255s\" cannot be written.", description.c_str());
    return false;
  }
  return true;
}

// ---- Little-endian bytes ---------------------------------------------------------------------

class Bytes {
 public:
  void byte(int v) { data.push_back(uint8_t(v & 0xff)); }
  void word(int v) {
    byte(v);
    byte(v >> 8);
  }
  void real(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    word(int(u & 0xffff));
    word(int(u >> 16));
  }
  void text(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); }
  void setWord(size_t at, int v) {
    data[at] = uint8_t(v & 0xff);
    data[at + 1] = uint8_t((v >> 8) & 0xff);
  }
  void padToBlock() { data.resize((data.size() + 511) / 512 * 512, 0); }
  std::vector<uint8_t> data;
};

// ---- C3D parameters --------------------------------------------------------------------------

// Element types of a parameter record.
enum : int { kChar = -1, kInt16 = 2, kFloat = 4 };

struct Parameter {
  std::string name;
  int type = kInt16;
  std::vector<int> dims;
  Bytes values;
  std::string description;
};

struct Group {
  std::string name;
  int id;
  std::string description;
  std::vector<Parameter> parameters;
};

Parameter int16Parameter(const char* name, const std::vector<int>& values, const char* description) {
  Parameter p;
  p.name = name;
  p.type = kInt16;
  if (values.size() != 1) p.dims.push_back(int(values.size()));
  for (int v : values) p.values.word(v);
  p.description = description;
  return p;
}

Parameter floatParameter(const char* name, float value, const char* description) {
  Parameter p;
  p.name = name;
  p.type = kFloat;
  p.values.real(value);
  p.description = description;
  return p;
}

// A character array of one row per text, each padded with blanks to the
// longest (at least one character wide).
Parameter textParameter(const std::string& name, const std::vector<std::string>& texts,
                        const char* description, bool oneText) {
  Parameter p;
  p.name = name;
  p.type = kChar;
  size_t width = 1;
  for (const std::string& t : texts) width = std::max(width, t.size());
  if (oneText) {
    width = texts.empty() ? 0 : texts[0].size();
    p.dims.push_back(int(width));
  } else {
    p.dims.push_back(int(width));
    p.dims.push_back(int(texts.size()));
  }
  for (const std::string& t : texts) {
    p.values.text(t);
    for (size_t i = t.size(); i < width; ++i) p.values.byte(' ');
  }
  p.description = description;
  return p;
}

// LABELS, LABELS2, LABELS3, ...: at most 255 rows each, as a dimension is
// one byte.
void appendTextChunks(Group& group, const char* base, const std::vector<std::string>& texts,
                      const char* description) {
  const size_t kRows = 255;
  size_t first = 0;
  int index = 1;
  do {
    const size_t end = std::min(texts.size(), first + kRows);
    const std::vector<std::string> chunk(texts.begin() + long(first), texts.begin() + long(end));
    const std::string name = index == 1 ? std::string(base) : std::string(base) + std::to_string(index);
    group.parameters.push_back(textParameter(name, chunk, description, false));
    first = end;
    ++index;
  } while (first < texts.size());
}

// The records one after the other; each record's offset word counts the
// bytes from itself to the next record, and the last one's is 0.
void writeRecords(Bytes& out, const std::vector<Group>& groups) {
  size_t lastOffset = 0;
  auto record = [&](int nameLength, int id, const std::string& name) {
    out.byte(nameLength);
    out.byte(id);
    out.text(name);
    lastOffset = out.data.size();
    out.word(0);
  };
  auto closeRecord = [&](size_t offsetAt) {
    const size_t next = out.data.size();
    out.setWord(offsetAt, int(next - offsetAt));
  };
  for (const Group& g : groups) {
    record(int(g.name.size()), -g.id, g.name);
    const size_t at = lastOffset;
    out.byte(int(g.description.size()));
    out.text(g.description);
    closeRecord(at);
  }
  for (const Group& g : groups)
    for (const Parameter& p : g.parameters) {
      record(int(p.name.size()), g.id, p.name);
      const size_t at = lastOffset;
      out.byte(p.type);
      out.byte(int(p.dims.size()));
      for (int d : p.dims) out.byte(d);
      out.data.insert(out.data.end(), p.values.data.begin(), p.values.data.end());
      out.byte(int(p.description.size()));
      out.text(p.description);
      closeRecord(at);
    }
  if (lastOffset) out.setWord(lastOffset, 0);
}

// The largest coordinate over 32000, the scale the format asks for; its
// magnitude is also the unit of the residual byte.
float pointScale(const VaTrajectorySet& set) {
  float largest = 0;
  for (const VaTrajectory& t : set.trajectories)
    for (const VaTrajectorySample& s : t.samples)
      if (s.valid) largest = std::max({largest, std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  const float scale = largest / 32000.0f;
  return scale > 0 && std::isfinite(scale) ? scale : 1.0f / 32000.0f;
}

// The fourth word: the camera mask in the high byte, the residual in units
// of the scale in the low byte (at least 1: 0 marks a point that was not
// measured), or -1 for a gap; 0 for an interpolated point, which no camera
// saw.
float residualWord(const VaTrajectorySample& s, float scale) {
  if (!s.valid) return -1.0f;
  if (s.interpolated) return 0.0f;
  float units = s.residual > 0 ? std::round(s.residual / scale) : 1.0f;
  if (!(units >= 1.0f)) units = 1.0f;
  if (units > 255.0f) units = 255.0f;
  return float(((s.cameras & 0x7f) << 8) | int(units));
}

std::vector<Group> c3dGroups(const VaTrajectorySet& set, float scale, int dataStart) {
  const int frames = set.frameCount();
  const int markers = int(set.trajectories.size());
  const int last = set.firstFrame + std::max(frames, 1) - 1;
  std::vector<std::string> labels, descriptions;
  for (const VaTrajectory& t : set.trajectories) {
    labels.push_back(t.label);
    descriptions.push_back(t.description);
  }
  Group point{"POINT", 1, "3-D point parameters", {}};
  point.parameters.push_back(int16Parameter("USED", {markers}, "Number of markers"));
  if (frames < 65535)
    point.parameters.push_back(int16Parameter("FRAMES", {frames}, "Number of frames"));
  else
    point.parameters.push_back(floatParameter("FRAMES", float(frames), "Number of frames"));
  point.parameters.push_back(floatParameter("SCALE", -scale, "3-D scale factor"));
  point.parameters.push_back(floatParameter("RATE", set.frameRate, "3-D frame rate"));
  point.parameters.push_back(
      int16Parameter("DATA_START", {dataStart}, "Number of the first block of 3-D data"));
  appendTextChunks(point, "LABELS", labels, "Marker labels");
  appendTextChunks(point, "DESCRIPTIONS", descriptions, "Marker descriptions");
  point.parameters.push_back(textParameter("UNITS", {set.units}, "Units of length", true));
  point.parameters.push_back(textParameter("X_SCREEN", {set.xScreen}, "Axis shown to the right", true));
  point.parameters.push_back(textParameter("Y_SCREEN", {set.yScreen}, "Axis shown upwards", true));

  Group analog{"ANALOG", 2, "Analog data parameters", {}};
  analog.parameters.push_back(int16Parameter("USED", {0}, "Number of analog channels"));
  analog.parameters.push_back(floatParameter("RATE", set.frameRate, "Analog sample rate"));

  // The first and last frame as two words each, low word first, for
  // readers that take the frame count from here past 65535 frames.
  const uint32_t first = uint32_t(set.firstFrame), end = uint32_t(last);
  Group trial{"TRIAL", 3, "Trial parameters", {}};
  trial.parameters.push_back(
      int16Parameter("ACTUAL_START_FIELD", {int(first & 0xffff), int(first >> 16)}, "First frame"));
  trial.parameters.push_back(
      int16Parameter("ACTUAL_END_FIELD", {int(end & 0xffff), int(end >> 16)}, "Last frame"));
  return {point, analog, trial};
}

// The parameter section as whole blocks: its four-byte header (processor
// type 84, Intel) and the records.
Bytes parameterSection(const VaTrajectorySet& set, float scale, int dataStart) {
  Bytes p;
  p.byte(1);
  p.byte(0x50);
  p.byte(0);  // block count, set below
  p.byte(84);
  writeRecords(p, c3dGroups(set, scale, dataStart));
  p.padToBlock();
  p.data[2] = uint8_t(p.data.size() / 512);
  return p;
}

Bytes c3dHeader(const VaTrajectorySet& set, float scale, int dataStart) {
  const int frames = set.frameCount();
  const long long last = (long long)set.firstFrame + std::max(frames, 1) - 1;
  Bytes h;
  h.byte(2);  // the parameters start at block 2
  h.byte(0x50);
  h.word(int(set.trajectories.size()));
  h.word(0);  // analog measurements per frame
  // Sixteen-bit frame numbers: a take beyond them gives 1 to its count
  // (at most 65535); TRIAL holds the real range.
  if (set.firstFrame >= 1 && last <= 65535) {
    h.word(set.firstFrame);
    h.word(int(last));
  } else {
    h.word(1);
    h.word(std::min(std::max(frames, 1), 65535));
  }
  h.word(0);  // largest interpolation gap
  h.real(-scale);
  h.word(dataStart);
  h.word(1);  // analog samples per frame
  h.real(set.frameRate);
  h.data.resize(512, 0);
  return h;
}

bool writeC3D(std::ostream& out, const VaTrajectorySet& set) {
  const float scale = pointScale(set);
  // The section's size does not depend on DATA_START's value.
  const int blocks = int(parameterSection(set, scale, 0).data.size() / 512);
  if (blocks > 255) {
    VtReportError("The marker labels and descriptions do not fit a C3D parameter section.");
    return false;
  }
  const int dataStart = 2 + blocks;
  const Bytes header = c3dHeader(set, scale, dataStart);
  const Bytes parameters = parameterSection(set, scale, dataStart);
  out.write(reinterpret_cast<const char*>(header.data.data()), std::streamsize(header.data.size()));
  out.write(reinterpret_cast<const char*>(parameters.data.data()), std::streamsize(parameters.data.size()));
  const int frames = set.frameCount();
  uint64_t written = 0;
  Bytes row;
  for (int f = 0; f < frames && out; ++f) {
    row.data.clear();
    for (const VaTrajectory& t : set.trajectories) {
      const VaTrajectorySample& s = t.samples[size_t(f)];
      row.real(s.valid ? s.x : 0.0f);
      row.real(s.valid ? s.y : 0.0f);
      row.real(s.valid ? s.z : 0.0f);
      row.real(residualWord(s, scale));
    }
    out.write(reinterpret_cast<const char*>(row.data.data()), std::streamsize(row.data.size()));
    written += row.data.size();
  }
  // The file is whole blocks.
  const std::vector<char> pad((512 - written % 512) % 512, 0);
  out.write(pad.data(), std::streamsize(pad.size()));
  return bool(out);
}

// ---- TRC -------------------------------------------------------------------------------------

// Nine significant digits give every float back.
void number(std::string& line, double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  line += buffer;
}

// A rate held as a float, as the decimal it was given as: the fewest digits
// that read back as the same float (29.97, not 29.9699993), as the BVH and
// HTR writers give it.
double decimalRate(float rate) {
  for (int digits = 1; digits <= 9; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, double(rate));
    const double candidate = std::strtod(text, nullptr);
    if (float(candidate) == rate) return candidate;
  }
  return rate;
}

bool writeTRC(std::ostream& out, const VaTrajectorySet& set, const std::string& fileName) {
  const double rate = decimalRate(set.frameRate);
  const int frames = set.frameCount();
  const size_t markers = set.trajectories.size();
  std::string line = "PathFileType\t4\t(X/Y/Z)\t" + fileName + "\n";
  line +=
      "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n";
  number(line, rate);
  line += "\t";
  number(line, rate);
  line += "\t" + std::to_string(frames) + "\t" + std::to_string(markers) + "\t" + set.units + "\t";
  number(line, rate);
  line += "\t" + std::to_string(set.firstFrame) + "\t" + std::to_string(frames) + "\n";
  line += "Frame#\tTime";
  for (const VaTrajectory& t : set.trajectories) line += "\t" + t.label + "\t\t";
  line += "\n\t";
  for (size_t i = 1; i <= markers; ++i) {
    const std::string n = std::to_string(i);
    line += "\tX" + n + "\tY" + n + "\tZ" + n;
  }
  line += "\n\n";
  out << line;
  for (int f = 0; f < frames && out; ++f) {
    line = std::to_string(set.firstFrame + f) + "\t";
    number(line, set.startTime + double(f) / rate);
    for (const VaTrajectory& t : set.trajectories) {
      const VaTrajectorySample& s = t.samples[size_t(f)];
      if (!s.valid) {
        line += "\t\t\t";
        continue;
      }
      for (float v : {s.x, s.y, s.z}) {
        line += "\t";
        number(line, v);
      }
    }
    // Every row ends with a tab: readers that split at tabs drop an empty
    // field after the last one, so a gap in the last marker would lose a
    // column (OpenSim then refuses the whole file).
    line += "\t\n";
    out << line;
  }
  return bool(out);
}

}  // namespace

bool VaCheckTrajectorySet(const VaTrajectorySet& set) {
  if (!(set.frameRate > 0) || !std::isfinite(set.frameRate) || !std::isfinite(set.startTime)) {
    VtReportError("The frame rate %g cannot be written.", double(set.frameRate));
    return false;
  }
  if (set.trajectories.size() > 65535) {
    VtReportError("There are more marker paths (%zu) than a file holds (65535).", set.trajectories.size());
    return false;
  }
  const long long last = (long long)set.firstFrame + set.frameCount() - 1;
  if (set.firstFrame < 0 || last > std::numeric_limits<int32_t>::max()) {
    VtReportError("The frames %d to %lld cannot be numbered in the file.", set.firstFrame, last);
    return false;
  }
  for (const std::string* axis : {&set.units, &set.xScreen, &set.yScreen})
    if (axis->size() > 255 || !isPrintable(*axis)) {
      VtReportError("The setting \"%.255s\" cannot be written.", axis->c_str());
      return false;
    }
  const size_t frames = size_t(set.frameCount());
  for (const VaTrajectory& t : set.trajectories) {
    if (!checkLabel(t.label) || !checkDescription(t.description)) return false;
    if (t.samples.size() != frames) {
      VtReportError("The path of marker %s has %zu frames, not %zu.", t.label.c_str(), t.samples.size(),
                    frames);
      return false;
    }
    for (const VaTrajectorySample& s : t.samples)
      if (s.valid && !(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z))) {
        VtReportError("The path of marker %s holds a position that is not finite.", t.label.c_str());
        return false;
      }
  }
  return true;
}

bool VaWriteC3D(std::ostream& out, const VaTrajectorySet& set) {
  return VaCheckTrajectorySet(set) && writeC3D(out, set);
}

bool VaWriteTRC(std::ostream& out, const VaTrajectorySet& set, const std::string& fileName) {
  if (fileName.find_first_of("\t\r\n") != std::string::npos) {
    VtReportError("The file name \"%s\" cannot be written in a TRC header.", fileName.c_str());
    return false;
  }
  return VaCheckTrajectorySet(set) && writeTRC(out, set, fileName);
}

bool VaSaveC3DFile(const VtStr& path, const VaTrajectorySet& set) {
  if (!VaCheckTrajectorySet(set)) return false;
  return VtSaveDocument(path, std::ios::out | std::ios::binary, "Could not create %s.", "Could not write %s.",
                        [&set](std::ostream& out) { return writeC3D(out, set); });
}

bool VaSaveTRCFile(const VtStr& path, const VaTrajectorySet& set) {
  const VtStr base = VtBaseName(path);
  const std::string name = base.chars() ? base.chars() : "";
  if (!VaCheckTrajectorySet(set)) return false;
  return VtSaveDocument(path, std::ios::out, "Could not create %s.", "Could not write %s.",
                        [&](std::ostream& out) { return VaWriteTRC(out, set, name); });
}
