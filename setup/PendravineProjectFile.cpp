// The set-up project file: header, project-level entries, documents inline
// or by reference, and the paths under the data directory.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ios>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "capture/VhErrorScope.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

const char* const PendravineProject::kMagic = "Vyr Pendravine Project File";

namespace {

const char* const kDataVariable = "VYR_DATA_DIR";
// Camera numbers beyond this are refused: they size a list.
const int kMaxCameraId = 4096;

// ---- Values -----------------------------------------------------------------

std::string number(double v) {
  std::ostringstream out;  // default form: general notation, six significant digits
  out << v;
  return out.str();
}

std::string colorText(int c) {
  char text[16];
  snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
  return text;
}

// A path as a value line: a line break, a NUL or a trailing '\' would
// change what the file says after it, so such a path is refused (the save
// fails) instead of being written.
bool representable(const VtStr& text) {
  const char* p = text.chars();
  const int n = text.length();
  for (int i = 0; i < n; ++i)
    if (p[i] == '\n' || p[i] == '\r' || p[i] == '\0') return false;
  return n == 0 || p[n - 1] != '\\';
}

std::string pathText(const VtStr& path, bool* ok) {
  VtStr p = path;
  p.collapseEnv(kDataVariable);
  if (!representable(p)) {
    VtReportError("Cannot write the path '%s' to a project file.", p.chars());
    *ok = false;
  }
  return std::string(p.chars(), size_t(p.length()));
}

VtStr expanded(const VtStr& value) {
  VtStr p = value;
  p.expandEnvKeepSlash();
  return p;
}

bool parseInt(VtStr v, int* out) { return v.parseInt(out); }
bool parseFloat(VtStr v, float* out) { return v.parseFloat(out); }

bool parseBool(const VtStr& v, bool* out) {
  if (v == "YES") {
    *out = true;
  } else if (v == "NO") {
    *out = false;
  } else {
    VtReportError("Invalid boolean value.");
    return false;
  }
  return true;
}

bool parseColor(const VtStr& v, int* out) {
  unsigned r, g, b;
  if (v.length() < 1 || v[0] != '#' || sscanf(v.chars() + 1, "%02x%02x%02x", &r, &g, &b) != 3) {
    VtReportError("Missing '#' before color.");
    return false;
  }
  *out = int((r & 0xff) | (g & 0xff) << 8 | (b & 0xff) << 16);
  return true;
}

bool parsePoint(VtStr v, VtPoint* out) {
  if (!v.parsePoint(out)) return false;
  v.trimLeft();
  if (!v.isEmpty()) {
    VtReportError("Extra characters after vector.");
    return false;
  }
  return true;
}

// Entries of a block body (or of the file after its header), one at a time.
class Entries {
 public:
  explicit Entries(const VtStr& body) : text_(body), stream_(new VtISStream(text_.chars())), in_(*stream_) {}
  explicit Entries(std::istream& in) : in_(in) {}
  ~Entries() { delete stream_; }
  Entries(const Entries&) = delete;
  Entries& operator=(const Entries&) = delete;

  // False at the end or after a tag-reader error (failed() tells).
  bool next() {
    tag = VtStr();
    value = VtStr();
    isValue = false;
    if (!VtReadTag(in_, tag, value, &isValue)) {
      failed_ = true;
      return false;
    }
    return !tag.isNull();
  }
  bool failed() const { return failed_; }

  VtStr tag, value;
  bool isValue = false;

 private:
  VtStr text_;
  VtISStream* stream_ = nullptr;
  std::istream& in_;
  bool failed_ = false;
};

void unknownTag(const VtStr& tag) { VtReportError("Unknown tag %s.", tag.chars()); }

void errorReading(const char* key) { VtReportError("Error reading %s\n", key); }

// ---- Nested blocks ----

bool readWindow(const VtStr& body, WindowState& w) {
  Entries e(body);
  while (e.next()) {
    bool ok;
    int v = 0;
    bool b = false;
    if (e.tag == "IS_OPEN") {
      if ((ok = parseBool(e.value, &b))) w.isOpen = b;
    } else if (e.tag == "X") {
      if ((ok = parseInt(e.value, &v))) w.x = v;
    } else if (e.tag == "Y") {
      if ((ok = parseInt(e.value, &v))) w.y = v;
    } else if (e.tag == "WIDTH") {
      if ((ok = parseInt(e.value, &v))) w.width = v;
    } else if (e.tag == "HEIGHT") {
      if ((ok = parseInt(e.value, &v))) w.height = v;
    } else {
      unknownTag(e.tag);
      return false;
    }
    if (!ok) {
      errorReading(e.tag.chars());
      return false;
    }
  }
  return !e.failed();
}

bool readOptions(const VtStr& body, WindowState& w, const char* key) {
  Entries e(body);
  while (e.next()) {
    if (e.tag != "WINDOW") {
      unknownTag(e.tag);
      errorReading(key);
      return false;
    }
    if (!readWindow(e.value, w)) {
      errorReading("WINDOW");
      errorReading(key);
      return false;
    }
  }
  if (e.failed()) errorReading(key);
  return !e.failed();
}

template <class T>
bool readNullable(const VtStr& value, VtNullable<T>& out, bool (*parse)(const VtStr&, T*)) {
  T v{};
  if (!parse(value, &v)) return false;
  out = v;
  return true;
}

bool intValue(const VtStr& v, int* out) { return parseInt(v, out); }
bool floatValue(const VtStr& v, float* out) { return parseFloat(v, out); }

bool readFloor(const VtStr& body, ThreeDViewOptions::Floor& f) {
  Entries e(body);
  while (e.next()) {
    bool ok;
    if (e.tag == "DRAW_SURFACE")
      ok = readNullable(e.value, f.drawSurface, parseBool);
    else if (e.tag == "SURFACE_COLOR")
      ok = readNullable(e.value, f.surfaceColor, parseColor);
    else if (e.tag == "DRAW_GRID")
      ok = readNullable(e.value, f.drawGrid, parseBool);
    else if (e.tag == "GRID_COLOR")
      ok = readNullable(e.value, f.gridColor, parseColor);
    else if (e.tag == "SURFACE_AREA")
      ok = readNullable(e.value, f.surfaceArea, floatValue);
    else if (e.tag == "GRID_SPACING")
      ok = readNullable(e.value, f.gridSpacing, floatValue);
    else if (e.tag == "RIGHT_OFFSET")
      ok = readNullable(e.value, f.rightOffset, floatValue);
    else if (e.tag == "UP_OFFSET")
      ok = readNullable(e.value, f.upOffset, floatValue);
    else if (e.tag == "FORWARD_OFFSET")
      ok = readNullable(e.value, f.forwardOffset, floatValue);
    else {
      unknownTag(e.tag);
      return false;
    }
    if (!ok) {
      errorReading(e.tag.chars());
      return false;
    }
  }
  return !e.failed();
}

bool readShow(const VtStr& body, ThreeDViewOptions::Show& s) {
  struct Flag {
    const char* key;
    VtNullable<bool> ThreeDViewOptions::Show::*member;
  };
  static const Flag flags[] = {{"SKIN", &ThreeDViewOptions::Show::skin},
                               {"BONES", &ThreeDViewOptions::Show::bones},
                               {"HIDDEN_BODIES", &ThreeDViewOptions::Show::hiddenBodies},
                               {"MARKERS", &ThreeDViewOptions::Show::markers},
                               {"POINTS", &ThreeDViewOptions::Show::points},
                               {"RAYS", &ThreeDViewOptions::Show::rays},
                               {"CAMERAS", &ThreeDViewOptions::Show::cameras},
                               {"CAMERA_PATHS", &ThreeDViewOptions::Show::cameraPaths},
                               {"RAW_PATH", &ThreeDViewOptions::Show::rawPath}};
  Entries e(body);
  while (e.next()) {
    const Flag* found = nullptr;
    for (const Flag& f : flags)
      if (e.tag == f.key) found = &f;
    if (!found) {
      unknownTag(e.tag);
      return false;
    }
    if (!readNullable(e.value, s.*(found->member), parseBool)) {
      errorReading(e.tag.chars());
      return false;
    }
  }
  return !e.failed();
}

bool readThreeDView(const VtStr& body, ThreeDViewOptions& o) {
  const char* key = "THREE_D_VIEW_OPTIONS";
  Entries e(body);
  while (e.next()) {
    if (e.tag == "FLOOR") {
      if (!readFloor(e.value, o.floor)) {
        errorReading("FLOOR");
        errorReading(key);
        return false;
      }
    } else if (e.tag == "WINDOW") {
      if (!readWindow(e.value, o.window)) {
        errorReading("WINDOW");
        errorReading(key);
        return false;
      }
    } else if (e.tag == "SHOW") {
      if (!readShow(e.value, o.show)) {
        errorReading("SHOW");
        errorReading(key);
        return false;
      }
    } else if (e.tag == "BACKGROUND_COLOR") {
      if (!readNullable(e.value, o.backgroundColor, parseColor)) {
        errorReading("BACKGROUND_COLOR");
        errorReading(key);
        return false;
      }
    } else {
      unknownTag(e.tag);
      errorReading(key);
      return false;
    }
  }
  if (e.failed()) errorReading(key);
  return !e.failed();
}

bool readFrame(const VtStr& body, int cameraId, FrameTransform& ft) {
  Entries e(body);
  bool haveId = false;
  auto fail = [cameraId]() {
    VtReportError("Error reading FRAME for camera %d.", cameraId);
    return false;
  };
  while (e.next()) {
    if (e.tag == "FRAME_ID") {
      int id = 0;
      VhErrorMark mark;
      if (!parseInt(e.value, &id) || id <= 0) {
        VtReportError("Invalid FRAME_ID");
        return fail();
      }
      ft.frameId = id;
      haveId = true;
    } else if (e.tag == "TRANSLATION" || e.tag == "ROTATION") {
      VtPoint p;
      if (!parsePoint(e.value, &p)) {
        VtReportError("Invalid %s for frame %d", e.tag.chars(), ft.frameId);
        return fail();
      }
      (e.tag == "TRANSLATION" ? ft.translation : ft.rotation) = p;
    } else {
      unknownTag(e.tag);
      if (haveId) VtReportError("Error reading frame %d", ft.frameId);
      return fail();
    }
  }
  if (e.failed()) return fail();
  if (!haveId) {
    VtReportError("No value specified for FRAME_ID.");
    return fail();
  }
  return true;
}

bool readCameraFrameTransforms(const VtStr& body, PendravineProject& p) {
  Entries e(body);
  int cameraId = 0;
  VtDArray<FrameTransform> frames;
  while (e.next()) {
    if (e.tag == "CAMERA_ID") {
      int id = 0;
      if (!parseInt(e.value, &id)) {
        VtReportError("Error reading CAMERA_ID");
        return false;
      }
      if (id <= 0 || id > kMaxCameraId) {
        VtReportError("Invalid value %d for CAMERA_ID in CAMERA_FRAME_TRANSFORMS", id);
        return false;
      }
      cameraId = id;
    } else if (e.tag == "FRAME") {
      FrameTransform ft;
      if (!readFrame(e.value, cameraId, ft)) return false;
      frames.append(ft);
    } else {
      unknownTag(e.tag);
      return false;
    }
  }
  if (e.failed()) return false;
  if (cameraId == 0) {
    VtReportError("No value specified for CAMERA_ID.");
    return false;
  }
  if (p.cameraFrameTransforms.count() < cameraId) p.cameraFrameTransforms.setCount(cameraId);
  p.cameraFrameTransforms[cameraId - 1] = frames;
  return true;
}

bool readKeyFrames(VtStr text, VtDArray<int>& frames) {
  for (;;) {
    text.skipBlanks(true);
    if (text.isEmpty()) return true;
    int v = 0;
    if (!text.parseInt(&v)) return false;
    frames.append(v);
  }
}

void readSyncPointNames(const VtStr& body, VtDArray<VtStr>& names) {
  const char* p = body.chars();
  const char* end = p + body.length();
  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    VtStr line = VtStr::fromBytes(p, int(lineEnd - p));
    p = lineEnd + 1;
    line.trimLeft();
    line.trimRight();
    if (line.isEmpty()) continue;
    VtStr name;
    if (!line.parseQuotedString(name, VtGlobalExceptionHandler())) name = VtStr();
    names.append(name);
  }
}

// Removes one leading 'X' from every line that has one.
VtStr unmarkDocumentLines(const VtStr& body) {
  std::string out;
  out.reserve(size_t(body.length()));
  const char* p = body.chars();
  const char* end = p + body.length();
  bool lineStart = true;
  for (; p < end; ++p) {
    if (lineStart && *p == 'X') {
      lineStart = false;
      continue;
    }
    out += *p;
    lineStart = *p == '\n';
  }
  return VtStr::fromBytes(out.data(), int(out.size()));
}

FileSource* documentOf(PendravineProject& p, const VtStr& tag, bool* isFile) {
  struct Doc {
    const char* key;
    FileSource PendravineProject::*member;
  };
  static const Doc docs[] = {{"PROBLEM_DEF", &PendravineProject::problemDefinition},
                             {"BODY_DEF", &PendravineProject::bodyDefinition},
                             {"LIMITS", &PendravineProject::limits},
                             {"SEARCH_PARAMS", &PendravineProject::searchParameters},
                             {"MOTION", &PendravineProject::motion}};
  for (const Doc& d : docs) {
    const int n = int(strlen(d.key));
    if (tag == d.key) {
      *isFile = false;
      return &(p.*(d.member));
    }
    if (tag.length() == n + 5 && tag.compareN(d.key, n) == 0 && strcmp(tag.chars() + n, "_FILE") == 0) {
      *isFile = true;
      return &(p.*(d.member));
    }
  }
  return nullptr;
}

// One settings entry of the project level; false after its messages.
bool readSetting(const Entries& e, PendravineProject& p, bool* matched) {
  *matched = true;
  const VtStr& t = e.tag;
  struct Window {
    const char* key;
    WindowState PendravineProject::*member;
  };
  static const Window windows[] = {{"CAMERAS_OPTIONS", &PendravineProject::camerasOptions},
                                   {"MARKER_OPTIONS", &PendravineProject::markerOptions},
                                   {"VAR_OPTIONS", &PendravineProject::varOptions},
                                   {"PROBLEM_SETUP_OPTIONS", &PendravineProject::problemSetupOptions},
                                   {"TRACKING_OPTIONS", &PendravineProject::trackingOptions},
                                   {"KEY_FRAMES_OPTIONS", &PendravineProject::keyFramesOptions},
                                   {"COLOR_CUBE_OPTIONS", &PendravineProject::colorCubeOptions}};
  if (t == "THREE_D_VIEW_OPTIONS") return readThreeDView(e.value, p.threeDViewOptions);
  for (const Window& w : windows)
    if (t == w.key) return readOptions(e.value, p.*(w.member), w.key);
  bool ok;
  if (t == "TRACKING_MAX_ERROR") {
    ok = readNullable(e.value, p.trackingMaxError, floatValue);
  } else if (t == "TRACKING_SEARCH_EXTENSION") {
    long v = 0;
    VtStr value = e.value;
    ok = value.parseLong(&v);
    if (ok && v < 0) {
      VtReportError("Value cannot be negative.");
      ok = false;
    }
    if (ok) p.trackingSearchExtension = uint64_t(v);
  } else if (t == "TRACKING_TEMPLATE_ADAPTIVE_PERCENT") {
    ok = readNullable(e.value, p.trackingAdaptivePercent, intValue);
  } else if (t == "TEMPLATE_SIZE") {
    ok = readNullable(e.value, p.templateSize, intValue);
  } else if (t == "MARKER_SIZE") {
    ok = readNullable(e.value, p.markerSize, floatValue);
  } else if (t == "GLOB_SIZE") {
    ok = readNullable(e.value, p.globSize, intValue);
  } else if (t == "MARKED_RANGE") {
    VtStr value = e.value;
    double a = 0, b = 0;
    ok = value.parseDouble(&a, true) && value.parseDouble(&b, true);
    if (ok) p.markedRange = std::make_pair(a, b);
  } else {
    *matched = false;
    return false;
  }
  if (!ok) errorReading(t.chars());
  return ok;
}

// ---- Writing ----

class Writer {
 public:
  explicit Writer(std::ostream& out) : out(out) {}
  void value(const char* key, const std::string& text) { out << indent << key << ": " << text << '\n'; }
  void begin(const char* key) {
    out << indent << key << " {\n";
    indent += "  ";
  }
  void end() {
    indent.resize(indent.size() - 2);
    out << indent << "}\n";
  }
  int level() const { return int(indent.size() / 2); }

  std::ostream& out;
  std::string indent;
};

bool anySet(const WindowState& w) {
  return !w.isOpen.isNull() || !w.x.isNull() || !w.y.isNull() || !w.width.isNull() || !w.height.isNull();
}

bool anySet(const ThreeDViewOptions::Floor& f) {
  return !f.drawSurface.isNull() || !f.surfaceColor.isNull() || !f.drawGrid.isNull() ||
         !f.gridColor.isNull() || !f.surfaceArea.isNull() || !f.gridSpacing.isNull() ||
         !f.rightOffset.isNull() || !f.upOffset.isNull() || !f.forwardOffset.isNull();
}

bool anySet(const ThreeDViewOptions::Show& s) {
  return !s.skin.isNull() || !s.bones.isNull() || !s.hiddenBodies.isNull() || !s.markers.isNull() ||
         !s.points.isNull() || !s.rays.isNull() || !s.cameras.isNull() || !s.cameraPaths.isNull() ||
         !s.rawPath.isNull();
}

std::string yesNo(bool b) { return b ? "YES" : "NO"; }

void writeWindow(Writer& w, const WindowState& s) {
  if (!anySet(s)) return;
  w.begin("WINDOW");
  if (!s.isOpen.isNull()) w.value("IS_OPEN", yesNo(s.isOpen.value()));
  if (!s.x.isNull()) w.value("X", std::to_string(s.x.value()));
  if (!s.y.isNull()) w.value("Y", std::to_string(s.y.value()));
  if (!s.width.isNull()) w.value("WIDTH", std::to_string(s.width.value()));
  if (!s.height.isNull()) w.value("HEIGHT", std::to_string(s.height.value()));
  w.end();
}

void writeFloatIf(Writer& w, const char* key, const VtNullable<float>& v) {
  if (!v.isNull()) w.value(key, number(v.value()));
}
void writeBoolIf(Writer& w, const char* key, const VtNullable<bool>& v) {
  if (!v.isNull()) w.value(key, yesNo(v.value()));
}
void writeColorIf(Writer& w, const char* key, const VtNullable<int>& v) {
  if (!v.isNull()) w.value(key, colorText(v.value()));
}

void writeThreeDView(Writer& w, const ThreeDViewOptions& o) {
  if (!anySet(o.floor) && !anySet(o.window) && !anySet(o.show) && o.backgroundColor.isNull()) return;
  w.begin("THREE_D_VIEW_OPTIONS");
  if (anySet(o.floor)) {
    const ThreeDViewOptions::Floor& f = o.floor;
    w.begin("FLOOR");
    writeBoolIf(w, "DRAW_SURFACE", f.drawSurface);
    writeColorIf(w, "SURFACE_COLOR", f.surfaceColor);
    writeBoolIf(w, "DRAW_GRID", f.drawGrid);
    writeColorIf(w, "GRID_COLOR", f.gridColor);
    writeFloatIf(w, "SURFACE_AREA", f.surfaceArea);
    writeFloatIf(w, "GRID_SPACING", f.gridSpacing);
    writeFloatIf(w, "RIGHT_OFFSET", f.rightOffset);
    writeFloatIf(w, "UP_OFFSET", f.upOffset);
    writeFloatIf(w, "FORWARD_OFFSET", f.forwardOffset);
    w.end();
  }
  writeWindow(w, o.window);
  writeColorIf(w, "BACKGROUND_COLOR", o.backgroundColor);
  if (anySet(o.show)) {
    const ThreeDViewOptions::Show& s = o.show;
    w.begin("SHOW");
    writeBoolIf(w, "SKIN", s.skin);
    writeBoolIf(w, "BONES", s.bones);
    writeBoolIf(w, "HIDDEN_BODIES", s.hiddenBodies);
    writeBoolIf(w, "MARKERS", s.markers);
    writeBoolIf(w, "POINTS", s.points);
    writeBoolIf(w, "RAYS", s.rays);
    writeBoolIf(w, "CAMERAS", s.cameras);
    writeBoolIf(w, "CAMERA_PATHS", s.cameraPaths);
    writeBoolIf(w, "RAW_PATH", s.rawPath);
    w.end();
  }
  w.end();
}

std::string pointText(const VtPoint& p) { return number(p.x) + " " + number(p.y) + " " + number(p.z); }

void writeDocument(Writer& w, const FileSource& d, const char* key, bool* ok) {
  if (d.contents.isNull()) {
    if (!d.path.isNull()) w.value(key, pathText(d.path, ok));
    return;
  }
  w.begin(key);
  const char* p = d.contents.chars();
  const char* end = p + d.contents.length();
  if (strcmp(key, "CALIBRATION") == 0) {
    w.out.write(p, end - p);
    if (p < end && end[-1] != '\n') w.out << '\n';
  } else {
    while (p < end) {
      const char* lineEnd = p;
      while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
      w.out << 'X';
      w.out.write(p, lineEnd - p);
      w.out << '\n';
      p = lineEnd + 1;
    }
  }
  w.end();
  if (!d.path.isNull()) w.value((std::string(key) + "_FILE").c_str(), pathText(d.path, ok));
}

std::string quoted(const VtStr& name) {
  std::string out = "\"";
  for (const char* c = name.chars(); *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

}  // namespace

// ---- PendravineProject --------------------------------------------------------

bool PendravineProject::read(std::istream& in) {
  VtGlobalExceptionHandler().clear();
  clear();
  std::string line;
  if (!std::getline(in, line)) {
    VtReportError("No file type found.");
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kMagic) {
    VtReportError("File is not a %s.", kMagic);
    return false;
  }
  if (!std::getline(in, line)) {
    VtReportError("No version found.");
    return false;
  }
  Entries e(in);
  while (e.next()) {
    const VtStr& t = e.tag;
    bool isFile = false;
    if (t == "CALIBRATION") {
      calibrationPath = expanded(e.value);
    } else if (t == "CAMERA_FRAME_TRANSFORMS") {
      if (!readCameraFrameTransforms(e.value, *this)) return false;
    } else if (t == "GFX_MODEL") {
      graphicModelPath = expanded(e.value);
    } else if (t == "GFX_SCALING") {
      graphicScalingPath = expanded(e.value);
    } else if (FileSource* d = documentOf(*this, t, &isFile)) {
      if (isFile || e.isValue)
        d->path = expanded(e.value);
      else
        d->contents = unmarkDocumentLines(e.value);
    } else if (t == "ANIMATION") {
      animations.append(VaAnimData());
      VtISStream body(e.value.chars());
      animations.last().readEntries(body);
      if (VhHoldsError(VtGlobalExceptionHandler())) {
        VtReportError("Error reading ANIMATION");
        return false;
      }
    } else if (t == "SYNC_POINT_NAMES") {
      readSyncPointNames(e.value, syncPointNames);
    } else if (t == "KEY_FRAMES") {
      if (!readKeyFrames(e.value, keyFrames)) return false;
    } else {
      bool matched = false;
      if (!readSetting(e, *this, &matched)) {
        if (!matched) unknownTag(t);
        return false;
      }
    }
  }
  return !VhHoldsError(VtGlobalExceptionHandler());
}

bool PendravineProject::readFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  if (!VtCheckReadable(path)) return false;
  std::ifstream in(path.chars(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Could not open '%s'.", path.chars());
    return false;
  }
  read(in);
  if (VhHoldsError(VtGlobalExceptionHandler())) {
    VtReportError("Error reading file '%s'.", path.chars());
    return false;
  }
  return true;
}

bool PendravineProject::write(std::ostream& out) const {
  traceImageTrackers();
  Writer w(out);
  out << kMagic << "\nv1.00\n";
  if (!markedRange.isNull())
    w.value("MARKED_RANGE", number(markedRange.value().first) + " " + number(markedRange.value().second));
  if (!globSize.isNull()) w.value("GLOB_SIZE", std::to_string(globSize.value()));
  if (!markerSize.isNull()) w.value("MARKER_SIZE", number(markerSize.value()));
  if (!templateSize.isNull()) w.value("TEMPLATE_SIZE", std::to_string(templateSize.value()));
  if (!trackingSearchExtension.isNull())
    w.value("TRACKING_SEARCH_EXTENSION", std::to_string(trackingSearchExtension.value()));
  if (!trackingMaxError.isNull()) w.value("TRACKING_MAX_ERROR", number(trackingMaxError.value()));
  if (!trackingAdaptivePercent.isNull())
    w.value("TRACKING_TEMPLATE_ADAPTIVE_PERCENT", std::to_string(trackingAdaptivePercent.value()));
  if (!syncPointNames.isEmpty()) {
    w.begin("SYNC_POINT_NAMES");
    for (const VtStr& name : syncPointNames) out << w.indent << quoted(name) << '\n';
    w.end();
  }
  if (!keyFrames.isEmpty()) {
    w.begin("KEY_FRAMES");
    for (int f : keyFrames) out << w.indent << f << '\n';
    w.end();
  }
  writeThreeDView(w, threeDViewOptions);
  const std::pair<const char*, const WindowState*> windows[] = {
      {"CAMERAS_OPTIONS", &camerasOptions},
      {"MARKER_OPTIONS", &markerOptions},
      {"VAR_OPTIONS", &varOptions},
      {"PROBLEM_SETUP_OPTIONS", &problemSetupOptions},
      {"TRACKING_OPTIONS", &trackingOptions},
      {"KEY_FRAMES_OPTIONS", &keyFramesOptions},
      {"COLOR_CUBE_OPTIONS", &colorCubeOptions}};
  for (const auto& entry : windows) {
    if (!anySet(*entry.second)) continue;
    w.begin(entry.first);
    writeWindow(w, *entry.second);
    w.end();
  }
  for (int c = 0; c < cameraFrameTransforms.count(); ++c) {
    if (cameraFrameTransforms[c].isEmpty()) continue;
    w.begin("CAMERA_FRAME_TRANSFORMS");
    w.value("CAMERA_ID", std::to_string(c + 1));
    for (const FrameTransform& ft : cameraFrameTransforms[c]) {
      w.begin("FRAME");
      w.value("FRAME_ID", std::to_string(ft.frameId));
      auto nonZero = [](const VtPoint& p) { return p.x != 0.0f || p.y != 0.0f || p.z != 0.0f; };
      if (nonZero(ft.translation)) w.value("TRANSLATION", pointText(ft.translation));
      if (nonZero(ft.rotation)) w.value("ROTATION", pointText(ft.rotation));
      w.end();
    }
    w.end();
  }
  bool ok = true;
  writeDocument(w, problemDefinition, "PROBLEM_DEF", &ok);
  writeDocument(w, bodyDefinition, "BODY_DEF", &ok);
  writeDocument(w, limits, "LIMITS", &ok);
  writeDocument(w, searchParameters, "SEARCH_PARAMS", &ok);
  writeDocument(w, motion, "MOTION", &ok);
  if (!graphicModelPath.isNull()) w.value("GFX_MODEL", pathText(graphicModelPath, &ok));
  if (!graphicScalingPath.isNull()) w.value("GFX_SCALING", pathText(graphicScalingPath, &ok));
  if (!ok) return false;
  for (const VaAnimData& a : animations) {
    w.begin("ANIMATION");
    if (!a.writeEntries(out, w.level())) return false;
    w.end();
  }
  return bool(out);
}

bool PendravineProject::writeFile(const VtStr& path) const {
  if (!VtCheckWritable(path, VtGlobalExceptionHandler())) return false;
  VtCompOFStream out;
  out.open(path, VtGlobalExceptionHandler());
  if (!out) {
    VtReportError("Could not open '%s'.", path.chars());
    return false;
  }
  bool ok = write(out);
  if (!ok) out.setstate(std::ios::failbit);  // keeps the old file
  if (!out.close()) ok = false;
  if (!ok) VtReportError("Error writing file '%s'.", path.chars());
  return ok;
}
