// The set-up project file: header, project-level entries, documents inline
// or by reference, and the paths under the data directory.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <ios>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhErrorScope.h"
#include "setup/ColorFile.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"
#include "toolkit/VtTrace.h"
#include "tracking/CachedHiResMatcher.h"

// The first line of a project file. read compares the whole line with it, after dropping a
// trailing carriage return, so a change of one character here makes existing files unreadable.
const char* const PendravineProject::kMagic = "Vyr Pendravine Project File";

namespace {

// Handed to VtStrPathToStore for each path that is written; expanded() is the step back when a
// path is read.
const char* const kDataVariable = "VYR_DATA_DIR";
const int kMaxCameraId = PendravineProject::kMaxCameraId;

// ---- Values -----------------------------------------------------------------

// The general notation with six significant digits (the form files have
// always had) when it reads back as the same value, else with as many more
// as it takes: a start time of 36000.0083 s is a frame more than 36000.
template <class T>
std::string roundTripNumber(T v, int most) {
  std::ostringstream out;
  // 36000.0083 prints as 36000 with six digits, 36000.01 with seven and 36000.008 with eight; as a
  // double it comes back only with nine. The limit also ends the loop for a NaN, which never
  // equals itself.
  for (int digits = 6;; ++digits) {
    out.str("");
    out << std::setprecision(digits) << double(v);
    if (digits >= most || T(std::strtod(out.str().c_str(), nullptr)) == v) return out.str();
  }
}
// Nine significant digits bring any finite float back exactly and seventeen any finite double, so
// stopping at these limits loses nothing.
std::string number(float v) { return roundTripNumber(v, 9); }
std::string number(double v) { return roundTripNumber(v, 17); }

// Red is the low byte of the packed number, so 0x000000ff is written as "#ff0000". Bits above the
// third byte are dropped. parseColor packs in the same order.
std::string colorText(int c) {
  char text[16];
  snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
  return text;
}

// A path as a value line: a line break, a NUL or a trailing '\' would
// change what the file says after it, and the reader trims white space at
// either end of a value, so such a path is refused (the save fails) instead of
// being written.
bool representable(const VtStr& text) {
  const char* p = text.chars();
  const int n = text.length();
  for (int i = 0; i < n; ++i)
    if (p[i] == '\n' || p[i] == '\r' || p[i] == '\0') return false;
  // isspace is defined only for the values of an unsigned char, so a byte above 0x7f must not
  // reach it as a negative char.
  auto blank = [](char c) { return isspace(static_cast<unsigned char>(c)) != 0; };
  // The empty text is let through first, because p[n - 1] would lie before its start.
  return n == 0 || (p[n - 1] != '\\' && !blank(p[0]) && !blank(p[n - 1]));
}

// The text of a path for a value line. A refused path sets *ok to false and a good one leaves it
// alone, so one flag can gather the outcome of many calls. Text is returned in both cases; it is
// the caller that gives up later.
std::string pathText(const VtStr& path, bool* ok) {
  // Relative paths come here already relative to the project's folder.
  if (!projectCanHoldPath(path)) *ok = false;
  const VtStr p = VtStrPathToStore(path, kDataVariable);
  return std::string(p.chars(), size_t(p.length()));
}

// The reading side of pathText: environment references are replaced, in a copy, so the entry's own
// value stays as the file has it.
VtStr expanded(const VtStr& value) {
  VtStr p = value;
  p.expandEnvKeepSlash();
  return p;
}

// The text is taken by value because parseInt consumes what it reads from the front. What follows
// the number is not looked at here; a caller that cares uses intValue.
bool parseInt(VtStr v, int* out) { return v.parseInt(out); }
bool parseFloat(VtStr v, float* out) { return v.parseFloat(out); }

// Only the exact words YES and NO are read. Anything else leaves *out untouched and puts a message
// on the chain.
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
  // "#ff8000" gives red 0xff, green 0x80 and blue 0, packed below as 0x000080ff. The '#' is tested
  // first so that sscanf starts just behind it.
  if (v.length() < 1 || v[0] != '#' || sscanf(v.chars() + 1, "%02x%02x%02x", &r, &g, &b) != 3) {
    VtReportError("Missing '#' before color.");
    return false;
  }
  *out = int((r & 0xff) | (g & 0xff) << 8 | (b & 0xff) << 16);
  return true;
}

bool parsePoint(VtStr v, VtPoint* out) {
  if (!v.parsePoint(out)) return false;
  // parsePoint has taken the three coordinates off the front of the copy, so anything but blanks
  // that is left means the value held more than a vector.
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
  // The order matters: the stream is given the characters of the copy in text_, and in_ refers to
  // the stream. Members are initialised in the order they are declared in, so moving the fields
  // below would have the stream built on a string that does not exist yet.
  explicit Entries(const VtStr& body) : text_(body), stream_(new VtISStream(text_.chars())), in_(*stream_) {}
  // Reads on from where the caller's stream stands; that stream must outlive this object. stream_
  // stays null, so the destructor has nothing to delete.
  explicit Entries(std::istream& in) : in_(in) {}
  ~Entries() { delete stream_; }
  // A copy would delete the same stream a second time.
  Entries(const Entries&) = delete;
  Entries& operator=(const Entries&) = delete;

  // False at the end or after a tag-reader error (failed() tells).
  bool next() {
    // The end of the text shows as a null tag, so the tag of the entry before must not be left
    // standing.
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
  // Set by VtReadTag. The readers of documents go by it: a value is a path, a block is the
  // document itself.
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

// The glob centroid's names, by its number.
const char* const kGlobCentroidNames[2] = {"binary", "weighted"};

// Reads a value into a nullable field through the given parser. The field changes only when the
// parse succeeds, so a bad value leaves what an earlier entry set.
template <class T>
bool readNullable(const VtStr& value, VtNullable<T>& out, bool (*parse)(const VtStr&, T*)) {
  T v{};
  if (!parse(value, &v)) return false;
  out = v;
  return true;
}

// A whole number: "1e38" is refused, not read as 1.
bool intValue(const VtStr& v, int* out) {
  if (VtLeadingWholeInt(v, out)) return true;
  VtReportError("Invalid integer value.");
  return false;
}
bool floatValue(const VtStr& v, float* out) { return parseFloat(v, out); }

// What became of one entry of a nested block.
enum EntryRead { kUnknownEntry, kBadEntry, kEntryRead };
EntryRead entryRead(bool ok) { return ok ? kEntryRead : kBadEntry; }

// The entries of a nested block through read(tag, value); an unknown tag or a
// value that does not read ends the block with its message.
template <class Read>
bool readBlockEntries(const VtStr& body, Read read) {
  Entries e(body);
  while (e.next()) {
    const EntryRead r = read(e.tag, e.value);
    if (r == kUnknownEntry) {
      unknownTag(e.tag);
      return false;
    }
    // The parser has already reported the reason; this adds the entry's name and the callers add
    // the names of the blocks around it, so the chain runs from the inside out.
    if (r == kBadEntry) {
      errorReading(e.tag.chars());
      return false;
    }
  }
  // An error of the tag reader ends the loop just as the end of the body does, so it has to be
  // asked for afterwards.
  return !e.failed();
}

// A window's whole-number entries in file order, after IS_OPEN.
struct WindowSize {
  const char* key;
  VtNullable<int> WindowState::*member;
};
// readWindow and writeWindow both go through this table, so a key cannot be read under one name
// and written under another.
const WindowSize kWindowSizes[] = {{"X", &WindowState::x},
                                   {"Y", &WindowState::y},
                                   {"WIDTH", &WindowState::width},
                                   {"HEIGHT", &WindowState::height}};

bool readWindow(const VtStr& body, WindowState& w) {
  return readBlockEntries(body, [&w](const VtStr& tag, const VtStr& value) {
    if (tag == "IS_OPEN") return entryRead(readNullable(value, w.isOpen, parseBool));
    for (const WindowSize& s : kWindowSizes)
      if (tag == s.key) return entryRead(readNullable(value, w.*(s.member), intValue));
    return kUnknownEntry;
  });
}

// The block may be empty or hold several WINDOW entries, which fill the same state one over the
// other; any other tag ends it. The key serves the messages only.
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

// The FLOOR block's entries in file order, each with its field: flags,
// colours (the int fields) and reals.
template <class Floor, class F>
void forEachFloorEntry(Floor& f, F visit) {
  // Floor is deduced with or without const, so the reader gets fields to fill and the writer
  // fields to look at. An entry added here is read, written and counted by anySet at once.
  visit("DRAW_SURFACE", f.drawSurface);
  visit("SURFACE_COLOR", f.surfaceColor);
  visit("DRAW_GRID", f.drawGrid);
  visit("GRID_COLOR", f.gridColor);
  visit("SURFACE_AREA", f.surfaceArea);
  visit("GRID_SPACING", f.gridSpacing);
  visit("RIGHT_OFFSET", f.rightOffset);
  visit("UP_OFFSET", f.upOffset);
  visit("FORWARD_OFFSET", f.forwardOffset);
}

// The field's type picks the text form. Among the floor options an int is a colour, so a plain
// count added there would be read as "#rrggbb" unless it got a type of its own.
bool readFloorEntry(const VtStr& v, VtNullable<bool>& out) { return readNullable(v, out, parseBool); }
bool readFloorEntry(const VtStr& v, VtNullable<int>& out) { return readNullable(v, out, parseColor); }
bool readFloorEntry(const VtStr& v, VtNullable<float>& out) { return readNullable(v, out, floatValue); }

bool readFloor(const VtStr& body, ThreeDViewOptions::Floor& f) {
  return readBlockEntries(body, [&f](const VtStr& tag, const VtStr& value) {
    EntryRead r = kUnknownEntry;
    // The visit cannot be cut short, so r does that work: once a key has matched, whether its
    // value was good or bad, no later key is compared. If r is still kUnknownEntry at the end, no
    // key matched.
    forEachFloorEntry(f, [&](const char* key, auto& field) {
      if (r == kUnknownEntry && tag == key) r = entryRead(readFloorEntry(value, field));
    });
    return r;
  });
}

// The SHOW block's flags in file order.
struct ShowFlag {
  const char* key;
  VtNullable<bool> ThreeDViewOptions::Show::*member;
};
// Reading, writing and anySet all use this table. A flag of Show that is missing from it would be
// neither saved nor read.
const ShowFlag kShowFlags[] = {{"SKIN", &ThreeDViewOptions::Show::skin},
                               {"BONES", &ThreeDViewOptions::Show::bones},
                               {"HIDDEN_BODIES", &ThreeDViewOptions::Show::hiddenBodies},
                               {"MARKERS", &ThreeDViewOptions::Show::markers},
                               {"POINTS", &ThreeDViewOptions::Show::points},
                               {"RAYS", &ThreeDViewOptions::Show::rays},
                               {"CAMERAS", &ThreeDViewOptions::Show::cameras},
                               {"CAMERA_PATHS", &ThreeDViewOptions::Show::cameraPaths},
                               {"RAW_PATH", &ThreeDViewOptions::Show::rawPath}};

bool readShow(const VtStr& body, ThreeDViewOptions::Show& s) {
  return readBlockEntries(body, [&s](const VtStr& tag, const VtStr& value) {
    for (const ShowFlag& f : kShowFlags)
      if (tag == f.key) return entryRead(readNullable(value, s.*(f.member), parseBool));
    return kUnknownEntry;
  });
}

bool readThreeDView(const VtStr& body, ThreeDViewOptions& o) {
  const char* key = "THREE_D_VIEW_OPTIONS";
  Entries e(body);
  while (e.next()) {
    if (e.tag == "FLOOR") {
      // A floor entry "SURFACE_COLOR: red" leaves four messages: the missing '#', then
      // SURFACE_COLOR, FLOOR and THREE_D_VIEW_OPTIONS. What was read before the failure stays in
      // o.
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
  // Kept apart from the number, so that a block without FRAME_ID can be refused at the end and the
  // unknown-tag message names a frame only once its id is known.
  bool haveId = false;
  // Puts the camera on the chain and answers false, so that each failure below can end in one
  // return. The camera is 0 in the message when FRAME stands before CAMERA_ID in its block.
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
  // Gathered here and stored at the end, because CAMERA_ID may come after the frames it belongs
  // to.
  VtDArray<FrameTransform> frames;
  while (e.next()) {
    if (e.tag == "CAMERA_ID") {
      int id = 0;
      if (!parseInt(e.value, &id)) {
        VtReportError("Error reading CAMERA_ID");
        return false;
      }
      // The id becomes the length of a list below, so it is bounded before it is used;
      // kMaxCameraId itself is still taken.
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
  // A block without frames holds no transforms; it must not lengthen the
  // list, or the project would not read back the same after a save.
  if (p.cameraFrameTransforms.count() < cameraId) {
    if (frames.isEmpty()) return true;
    p.cameraFrameTransforms.setCount(cameraId);
  }
  // Replaces the camera's list: of two blocks for one camera the later one holds, even when it has
  // no frames.
  p.cameraFrameTransforms[cameraId - 1] = frames;
  return true;
}

// Each line of a block's body that is not blank, trimmed, in order, until
// `take` says no more.
template <class Take>
bool forEachBlockLine(const VtStr& body, Take take) {
  const char* p = body.chars();
  const char* end = p + body.length();
  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    VtStr line = VtStr::fromBytes(p, int(lineEnd - p));
    // A last line without a break leaves p beyond end, which the loop's test takes as finished.
    p = lineEnd + 1;
    line.trimLeft();
    line.trimRight();
    // Blank lines are dropped, so a marker without a name has to stand in its block as a quoted
    // empty name; otherwise the names after it would move up to other markers.
    if (!line.isEmpty() && !take(line)) return false;
  }
  return true;
}

// One quoted name a line, marker 1 first.
bool readMarkerNames(const VtStr& body, VtDArray<VtStr>& names) {
  // A second MARKER_NAMES block starts the list over, while readSyncPointNames goes on appending.
  names.setCount(0);
  return forEachBlockLine(body, [&](VtStr& line) {
    VtStr name;
    // parseQuotedString takes the name off the front of the line, so a good line is empty
    // afterwards; a second word behind the closing quote refuses the block.
    if (!line.parseQuotedString(name, VtGlobalExceptionHandler()) || !line.isEmpty()) {
      VtReportError("Error reading MARKER_NAMES: each line holds one quoted name.");
      return false;
    }
    // Tested before the append, so a list of exactly kMaxMarkerNames names is accepted and the
    // next name is refused.
    if (names.count() >= PendravineProject::kMaxMarkerNames) {
      VtReportError("MARKER_NAMES holds more than %d names.", PendravineProject::kMaxMarkerNames);
      return false;
    }
    names.append(name);
    return true;
  });
}

// Each parseInt consumes its number, so the loop moves on with every turn. It answers true at the
// end of the text and false at the first word that is no integer; the frames before that word stay
// in the list.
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
  forEachBlockLine(body, [&](VtStr& line) {
    VtStr name;
    // A line that does not parse still takes its place, with an empty name, so that the names
    // after it keep their positions.
    if (!line.parseQuotedString(name, VtGlobalExceptionHandler())) name = VtStr();
    names.append(name);
    return true;
  });
}

// Removes one leading 'X' from every line that has one.
VtStr unmarkDocumentLines(const VtStr& body) {
  std::string out;
  out.reserve(size_t(body.length()));
  const char* p = body.chars();
  const char* end = p + body.length();
  bool lineStart = true;
  for (; p < end; ++p) {
    // Undoes the mark writeDocument puts before each line. Only the first X goes: "XXyz" becomes
    // "Xyz", because lineStart is false from then on. A line without a mark passes unchanged.
    if (lineStart && *p == 'X') {
      lineStart = false;
      continue;
    }
    out += *p;
    lineStart = *p == '\n';
  }
  return VtStr::fromBytes(out.data(), int(out.size()));
}

// The document a tag names, or null when it names none. *isFile is set only on a match: false for
// the plain key, which can carry the document or its path, and true for the key with _FILE, which
// carries a path.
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
    // 5 is the length of "_FILE": LIMITS has 6 characters, so only a tag of 11 can be LIMITS_FILE.
    // With the length known, the comparison from character n on stays inside the tag.
    if (tag.length() == n + 5 && tag.compareN(d.key, n) == 0 && strcmp(tag.chars() + n, "_FILE") == 0) {
      *isFile = true;
      return &(p.*(d.member));
    }
  }
  return nullptr;
}

// The project's option blocks that hold one window, in file order.
struct OptionsWindow {
  const char* key;
  WindowState PendravineProject::*member;
};
// readSetting finds a block's window here by its key, and write goes through the same table, so a
// new options window needs one line here and its member in the project.
const OptionsWindow kOptionsWindows[] = {{"CAMERAS_OPTIONS", &PendravineProject::camerasOptions},
                                         {"MARKER_OPTIONS", &PendravineProject::markerOptions},
                                         {"VAR_OPTIONS", &PendravineProject::varOptions},
                                         {"PROBLEM_SETUP_OPTIONS", &PendravineProject::problemSetupOptions},
                                         {"TRACKING_OPTIONS", &PendravineProject::trackingOptions},
                                         {"KEY_FRAMES_OPTIONS", &PendravineProject::keyFramesOptions},
                                         {"COLOR_CUBE_OPTIONS", &PendravineProject::colorCubeOptions}};

// MARKER_PATHS { FILL: spline:10,rigid,solve  FILL_MARKERS: 3 7  FILTER: 6
// FILTER_MARKERS: 3 }: a reader that refuses a value names it.
bool readMarkerPaths(const VtStr& body, MarkerPathOptions& o) {
  return readBlockEntries(body, [&o](const VtStr& tag, const VtStr& value) {
    // A null value becomes an empty string, since std::string cannot be built from a null pointer.
    const std::string text = value.isNull() ? std::string() : std::string(value.chars());
    std::string why;
    bool ok = false;
    if (tag == "FILL")
      ok = parseMarkerFill(text, o.fill, why);
    else if (tag == "FILL_MARKERS")
      ok = parseMarkerIds(text, o.fillMarkers);
    else if (tag == "FILTER")
      ok = parseMarkerFilter(text, o.filterHz, why);
    else if (tag == "FILTER_MARKERS")
      ok = parseMarkerIds(text, o.filterMarkers);
    else
      return kUnknownEntry;
    // Only the fill and filter parsers give a reason; for the two lists of ids it stays empty, and
    // the entry's name alone is reported.
    if (!why.empty()) VtReportError("%s", why.c_str());
    return entryRead(ok);
  });
}

// One settings entry of the project level; false after its messages.
bool readSetting(const Entries& e, PendravineProject& p, bool* matched) {
  *matched = true;
  const VtStr& t = e.tag;
  if (t == "THREE_D_VIEW_OPTIONS") return readThreeDView(e.value, p.threeDViewOptions);
  if (t == "MARKER_PATHS") {
    const bool read = readMarkerPaths(e.value, p.markerPaths);
    if (!read) errorReading("MARKER_PATHS");
    return read;
  }
  for (const OptionsWindow& w : kOptionsWindows)
    if (t == w.key) return readOptions(e.value, p.*(w.member), w.key);
  bool ok;
  if (t == "TRACKING_MAX_ERROR") {
    ok = readNullable(e.value, p.trackingMaxError, floatValue);
  } else if (t == "TRACKING_SEARCH_EXTENSION") {
    // Read as a signed number first, so that a minus sign is seen and refused. Put straight into
    // the unsigned field, -1 would become the largest extension there is.
    long v = 0;
    VtStr value = e.value;
    ok = value.parseLong(&v);
    if (ok && v < 0) {
      VtReportError("Value cannot be negative.");
      ok = false;
    }
    if (ok) p.trackingSearchExtension = uint64_t(v);
  } else if (t == "LABEL_TOLERANCE") {
    ok = readNullable(e.value, p.labelTolerance, floatValue);
    // Stated as the negation of the accepted range, so that a NaN, which fails every comparison,
    // is refused as well.
    if (ok && !(p.labelTolerance.value() > 0.0f && p.labelTolerance.value() < 1e6f)) {
      VtReportError("The label tolerance must be above 0.");
      ok = false;
    }
  } else if (t == "TRACKING_TEMPLATE_ADAPTIVE_PERCENT") {
    ok = readNullable(e.value, p.trackingAdaptivePercent, intValue);
  } else if (t == "TEMPLATE_SIZE") {
    ok = readNullable(e.value, p.templateSize, intValue);
  } else if (t == "MARKER_SIZE") {
    ok = readNullable(e.value, p.markerSize, floatValue);
  } else if (t == "GLOB_SIZE") {
    ok = readNullable(e.value, p.globSize, intValue);
  } else if (t == "GLOB_CENTROID") {
    // Failed until one of the names matches. The place in the table is the number stored, so
    // "weighted" gives 1; a digit in the file is not accepted.
    ok = false;
    for (int i = 0; i < 2; ++i)
      if (e.value == kGlobCentroidNames[i]) {
        p.globCentroid = i;
        ok = true;
      }
  } else if (t == "UNDO_HISTORY_MIB") {
    ok = readNullable(e.value, p.undoHistoryMiB, intValue);
    if (ok &&
        (p.undoHistoryMiB.value() < 1 || p.undoHistoryMiB.value() > PendravineProject::kMaxUndoHistoryMiB)) {
      VtReportError("The undo history's size must be 1 to %d MiB.", PendravineProject::kMaxUndoHistoryMiB);
      // readNullable has stored the number already, so one outside the range is taken back to
      // null, which stands for the default.
      p.undoHistoryMiB = VtNullable<int>();
      ok = false;
    }
  } else if (t == "CALIBRATION_WAND" || t == "CALIBRATION_L_FRAME" || t == "CALIBRATION_FRAMES" ||
             t == "CALIBRATION_UNCERTAINTY_LIMIT") {
    const bool wand = t == "CALIBRATION_WAND", frames = t == "CALIBRATION_FRAMES";
    std::vector<double>& out = wand                         ? p.calibrationWandMm
                               : frames                     ? p.calibrationFrames
                               : t == "CALIBRATION_L_FRAME" ? p.calibrationLFrameMm
                                                            : p.calibrationUncertaintyLimit;
    // 12 is four markers of three coordinates, 4 is two pairs of first and last frame, and 2 is a
    // length with an angle. A wand has three numbers or two; the check after the loop lets the
    // shorter form through.
    const size_t size = wand ? 3 : frames ? 4 : t == "CALIBRATION_L_FRAME" ? 12 : 2;
    // The entry replaces whatever an earlier one of the same name gave.
    out.clear();
    VtStr value = e.value;
    // The loop ends at 13 numbers, one more than the longest list, which is enough to tell that a
    // line is too long without reading all of it.
    double v = 0;
    while (out.size() < 13 && value.parseDouble(&v, false)) out.push_back(v);
    ok = value.length() == 0 && (out.size() == size || (wand && out.size() == 2));
    // Frames are held as doubles like the other three lists, but must be whole and below 1e9 in
    // size: 12.5 is refused, 12 is taken. An infinite number or a NaN is refused in any of the
    // lists.
    for (double x : out) ok &= std::isfinite(x) && (!frames || (x == std::floor(x) && std::fabs(x) < 1e9));
    // All or nothing: a refused list is left empty, which stands for not stated.
    if (!ok) out.clear();
  } else if (t == "MARKED_RANGE") {
    VtStr value = e.value;
    double a = 0, b = 0;
    ok = value.parseDouble(&a, true) && value.parseDouble(&b, true);
    // The range is set only when both ends have been read, so half a range never reaches the
    // project.
    if (ok) p.markedRange = std::make_pair(a, b);
  } else {
    *matched = false;
    // False with *matched false means that no setting has this name, and read then reports the
    // unknown tag. False with *matched true means that the messages are on the chain already.
    return false;
  }
  if (!ok) errorReading(t.chars());
  return ok;
}

// ---- Writing ----

class Writer {
 public:
  explicit Writer(std::ostream& out) : out(out) {}
  // The text goes out as it is, so the caller must have made it fit for one line, as pathText does
  // for paths.
  void value(const char* key, const std::string& text) { out << indent << key << ": " << text << '\n'; }
  void begin(const char* key) {
    out << indent << key << " {\n";
    indent += "  ";
  }
  void end() {
    // Takes back the two spaces of the matching begin. The calls must come in pairs: at level 0
    // the subtraction would wrap round to a huge length.
    indent.resize(indent.size() - 2);
    out << indent << "}\n";
  }
  // The depth of nesting, for writeEntries and writeColorData, which take a level instead of the
  // indent text.
  int level() const { return int(indent.size() / 2); }
  // A number whose field the reader takes only finite: an infinite value or
  // a NaN would be written as a word that reads back no more, so the save
  // fails instead (reported once).
  template <class T>
  std::string finite(T v) {
    // Once set, refused stays set and later numbers are no longer tested, which keeps it to one
    // report. Nothing stops here: text is still returned, and write looks at the flag when it has
    // finished.
    if (!refused) refused = !VtWritableFloats({double(v)});
    return number(v);
  }

  std::ostream& out;
  std::string indent;
  bool refused = false;
};

bool anySet(const ThreeDViewOptions::Floor& f) {
  bool any = false;
  forEachFloorEntry(f, [&any](const char*, const auto& field) { any = any || !field.isNull(); });
  return any;
}

bool anySet(const ThreeDViewOptions::Show& s) {
  for (const ShowFlag& f : kShowFlags)
    if (!(s.*(f.member)).isNull()) return true;
  return false;
}

std::string yesNo(bool b) { return b ? "YES" : "NO"; }

void writeWindow(Writer& w, const WindowState& s) {
  if (!s.hasValue()) return;
  w.begin("WINDOW");
  if (!s.isOpen.isNull()) w.value("IS_OPEN", yesNo(s.isOpen.value()));
  for (const WindowSize& size : kWindowSizes)
    if (!(s.*(size.member)).isNull()) w.value(size.key, std::to_string((s.*(size.member)).value()));
  w.end();
}

void writeFloatIf(Writer& w, const char* key, const VtNullable<float>& v) {
  if (!v.isNull()) w.value(key, w.finite(v.value()));
}
void writeBoolIf(Writer& w, const char* key, const VtNullable<bool>& v) {
  if (!v.isNull()) w.value(key, yesNo(v.value()));
}
void writeColorIf(Writer& w, const char* key, const VtNullable<int>& v) {
  if (!v.isNull()) w.value(key, colorText(v.value()));
}
void writeFloorEntry(Writer& w, const char* key, const VtNullable<bool>& v) { writeBoolIf(w, key, v); }
// An int is written as a colour, the counterpart of the int form of readFloorEntry; the two must
// change together.
void writeFloorEntry(Writer& w, const char* key, const VtNullable<int>& v) { writeColorIf(w, key, v); }
void writeFloorEntry(Writer& w, const char* key, const VtNullable<float>& v) { writeFloatIf(w, key, v); }

void writeThreeDView(Writer& w, const ThreeDViewOptions& o) {
  // A view without a single value set gets no block, so the file does not grow by options nobody
  // has stated.
  if (!anySet(o.floor) && !o.window.hasValue() && !anySet(o.show) && o.backgroundColor.isNull()) return;
  w.begin("THREE_D_VIEW_OPTIONS");
  if (anySet(o.floor)) {
    w.begin("FLOOR");
    forEachFloorEntry(o.floor, [&w](const char* key, const auto& field) { writeFloorEntry(w, key, field); });
    w.end();
  }
  writeWindow(w, o.window);
  writeColorIf(w, "BACKGROUND_COLOR", o.backgroundColor);
  if (anySet(o.show)) {
    w.begin("SHOW");
    for (const ShowFlag& f : kShowFlags) writeBoolIf(w, f.key, o.show.*(f.member));
    w.end();
  }
  w.end();
}

// Each coordinate passes through finite, so one NaN among them is enough to fail the save.
std::string pointText(Writer& w, const VtPoint& p) {
  return w.finite(p.x) + " " + w.finite(p.y) + " " + w.finite(p.z);
}

void writeDocument(Writer& w, const FileSource& d, const char* key, bool* ok) {
  // With contents the document goes inline as a block, and its path, if it has one, follows under
  // the key with _FILE. Without contents the path stands as a value under the plain key. With
  // neither, nothing is written. The reader tells the two uses of the plain key apart by isValue.
  if (d.contents.isNull()) {
    if (!d.path.isNull()) w.value(key, pathText(d.path, ok));
    return;
  }
  w.begin(key);
  const char* p = d.contents.chars();
  const char* end = p + d.contents.length();
  // The calibration's text is written without marks, and readCameraSet takes it without removing
  // any; the two have to agree, or a line that begins with X would lose it.
  if (strcmp(key, "CALIBRATION") == 0) {
    w.out.write(p, end - p);
    // The closing brace needs a line of its own, so a text that does not end in a break gets one.
    // An empty text needs none, and end[-1] must not be read for it.
    if (p < end && end[-1] != '\n') w.out << '\n';
  } else {
    while (p < end) {
      const char* lineEnd = p;
      while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
      // Blank lines are marked like the others. A line "Xyz" goes out as "XXyz", and
      // unmarkDocumentLines brings it back whole.
      w.out << 'X';
      // A marked line ends at a carriage return too, which the reader then
      // drops: one inside a line would not read back, so none is written.
      for (const char* c = p; c < lineEnd; ++c)
        if (*c != '\r') w.out << *c;
      w.out << '\n';
      // When the text ends in a line break, p now equals end, so no further empty line is written.
      p = lineEnd + 1;
    }
  }
  w.end();
  if (!d.path.isNull()) w.value((std::string(key) + "_FILE").c_str(), pathText(d.path, ok));
}

std::string quoted(const VtStr& name) {
  std::string out = "\"";
  for (const char* c = name.chars(); *c; ++c) {
    // A quote or a backslash gets a backslash before it, so the name a"b is written as "a\"b".
    // Line breaks are not escaped, which is why write looks for them in the marker names
    // beforehand.
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

// ---- Camera sets ----------------------------------------------------------------

const char* const kPreprocessingNames[7] = {"none",      "increase_contrast", "red_only",      "green_only",
                                            "blue_only", "hue_only",          "intensity_only"};
const int kMinControlPoints = PendravineProject::kMinControlPoints;
const int kMaxControlPoints = PendravineProject::kMaxControlPoints;

bool wholeFloat(const VtStr& v, float* out) { return v.toFloat(out); }

bool readMarker(const VtStr& body, Marker& m) {
  Entries e(body);
  bool haveId = false;
  // Id 0 means not read yet, as the file can only state ids above 0.
  m = Marker{0, VtPoint(), 1.0f};
  bool ok = true;
  while (ok && e.next()) {
    if (e.tag == "ID") {
      int id = 0;
      VtStr v = e.value;
      if (!v.parseInt(&id) || id <= 0) {
        VtReportError("Invalid ID");
        ok = false;
      } else {
        m.id = id;
        haveId = true;
      }
    } else if (e.tag == "LOCAL") {
      if (!parsePoint(e.value, &m.local)) {
        // The marker can be named only when its ID came before LOCAL in the block.
        if (m.id > 0)
          VtReportError("Invalid LOCAL for marker %d.", m.id);
        else
          VtReportError("Invalid LOCAL.");
        ok = false;
      }
    } else {
      unknownTag(e.tag);
      ok = false;
    }
  }
  if (ok && e.failed()) ok = false;
  if (ok && !haveId) {
    VtReportError("No value specified for ID.");
    ok = false;
  }
  // Every failure above comes through here, so the block is named once, after the particular
  // reason.
  if (!ok) VtReportError("Invalid MARKER");
  return ok;
}

bool readColorDataBlock(const VtStr& body, VtDArray<ColorData>& list) {
  Entries e(body);
  // CAMERA_ID has to be the first entry: the rest of the block is not read entry by entry here but
  // passed to readColorData as text.
  bool ok = e.next() && e.tag == "CAMERA_ID";
  int id = 0;
  if (!ok && !e.failed()) VtReportError("Expecting CAMERA_ID.");
  if (ok) {
    long v = 0;
    // The range is tested while the number is still a long, so that a large one cannot wrap into a
    // valid id when it is narrowed to int below.
    if (!e.value.toLong(&v) || v <= 0 || v > kMaxCameraId) {
      VtReportError("Invalid CAMERA_ID.");
      ok = false;
    }
    id = int(v);
  }
  ColorData colors;
  if (ok) {
    // The rest of the block: what follows the CAMERA_ID line.
    const char* text = body.chars();
    // The place is looked up again in the body, because Entries does not tell how far it has read.
    // The text starts on the line after CAMERA_ID; when there is no such line, readColorData gets
    // an empty one.
    const char* rest = strstr(text, "CAMERA_ID");
    rest = rest ? strchr(rest, '\n') : nullptr;
    VtISStream in(rest ? rest + 1 : "");
    ok = readColorData(in, colors);
  }
  if (!ok) {
    VtReportError("Invalid COLOR_DATA");
    return false;
  }
  // Entry id - 1 belongs to the camera, so camera 3 needs a list of three at least. A later block
  // for the same camera replaces the earlier one.
  if (list.count() < id) list.setCount(id);
  list[id - 1] = colors;
  return true;
}

bool readCameraParamsBlock(const VtStr& body, VtDArray<PendravineProject::CameraSet::CameraParams>& list) {
  Entries e(body);
  int id = 0;
  VtNullable<float> filmBack;
  bool ok = true;
  // The loop ends at the first bad entry. A tag other than the two below is passed over without a
  // message, unlike in the MARKER block.
  while (ok && e.next()) {
    if (e.tag == "CAMERA_ID") {
      VtStr v = e.value;
      int n = 0;
      if (!v.parseInt(&n)) {
        ok = false;
      } else if (n <= 0 || n > kMaxCameraId) {
        VtReportError("Invalid value.");
        ok = false;
      }
      if (!ok) errorReading("CAMERA_ID");
      id = n;
    } else if (e.tag == "FILM_BACK_HEIGHT") {
      float f = 0;
      const bool parsed = parseFloat(e.value, &f);
      // A text that does not parse has its message from the parser, so one is added only for a
      // number that is not above 0. The negated comparison catches a NaN too.
      if (!parsed || !(f > 0.0f)) {
        if (parsed) VtReportError("Invalid value.");
        errorReading("FILM_BACK_HEIGHT");
        ok = false;
      } else {
        filmBack = f;
      }
    }
  }
  if (ok && e.failed()) ok = false;
  if (ok && id == 0) {
    VtReportError("No value specified for CAMERA_ID.");
    ok = false;
  }
  if (!ok) {
    VtReportError("Invalid CAMERA_PARAMS");
    return false;
  }
  if (list.count() < id) list.resize(id);  // new entries constructed: a null height
  // The height is null when the block states none. writeCameraSet writes a block for such an entry
  // as well, so the list keeps its length over a save.
  list[id - 1].filmBackHeight = filmBack;
  return true;
}

// The first parseInt shortens the copy, so the second reads the number behind it. *a may have been
// set even when the answer is false.
bool readTwoInts(VtStr v, int* a, int* b) { return v.parseInt(a) && v.parseInt(b); }

// CONTROL_POINTS: false after its messages.
bool readControlPoints(const VtStr& body, FloatImage& image) {
  Entries e(body);
  int w = 0, h = 0;
  bool sized = false, havePixels = false, ok = true;
  struct IndexedPixel {
    // Kept wide and unsigned until they are compared with SIZE, so that a large index in the file
    // cannot wrap into a valid one.
    uint64_t row, column;
    float v[4];
  };
  // The pixels wait here because SIZE may come after PIXELS, and only with both known can rows and
  // columns be checked.
  std::vector<IndexedPixel> pixels;
  while (e.next()) {
    if (e.tag == "SIZE") {
      if (!readTwoInts(e.value, &w, &h)) {
        errorReading("SIZE");
        ok = false;
      }
      sized = true;
    } else if (e.tag == "PIXELS") {
      const char* p = e.value.chars();
      const char* end = p + e.value.length();
      while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        VtStr line = VtStr::fromBytes(p, int(lineEnd - p));
        p = lineEnd + 1;
        line.trimLeft();
        if (line.isEmpty()) continue;
        IndexedPixel px{};
        unsigned long r = 0, c = 0;
        if (!line.parseUnsigned(&r) || !line.parseUnsigned(&c) || !line.parseFloat(&px.v[0]) ||
            !line.parseFloat(&px.v[1]) || !line.parseFloat(&px.v[2]) || !line.parseFloat(&px.v[3])) {
          errorReading("PIXELS");
          ok = false;
          // Leaves the loop over the lines only; the entries after PIXELS are still read, but ok
          // stays false and the block is refused.
          break;
        }
        px.row = r;
        px.column = c;
        pixels.push_back(px);
        havePixels = true;
      }
    }
  }
  if (e.failed()) ok = false;
  (void)sized;
  // Both are 0 when the block gives SIZE 0 0 or no SIZE. That counts as an image without pixels,
  // not as an error, and readTemplate then leaves the tracker's images empty.
  if (ok && w == 0 && h == 0) {
    image = FloatImage();
    return true;
  }
  // A side of 5 is the least because cropTemplate takes 4 off each: 5 control points leave a
  // template one pixel wide.
  if (ok &&
      (w < kMinControlPoints || h < kMinControlPoints || w > kMaxControlPoints || h > kMaxControlPoints)) {
    errorReading("SIZE");
    ok = false;
  }
  if (ok && !havePixels) {
    VtReportError("No value specified for PIXELS.");
    ok = false;
  }
  if (ok) {
    // The image is used as it stands only when it has this size and owns its pixels. Otherwise it
    // is made anew and set to 0, so that a control point the file leaves out has a definite value.
    if (image.width != w || image.height != h || image.borrowed || !image.pixels) {
      image.resize(w, h);
      for (uint64_t i = 0; i < image.pixelCount(); ++i) image.pixels[i] = FloatPixel{0, 0, 0, 0};
    }
    for (const IndexedPixel& px : pixels) {
      // Rows and columns count from 0: with 5 rows, row 4 is the last and row 5 is refused. The
      // conversions to int below rely on both tests.
      if (px.row >= uint64_t(h)) {
        VtReportError("Invalid row.");
        ok = false;
        break;
      }
      if (px.column >= uint64_t(w)) {
        VtReportError("Invalid colunn.");
        ok = false;
        break;
      }
      // The image takes the column first, while a line of the file gives the row first.
      image.at(int(px.column), int(px.row)) = FloatPixel{px.v[0], px.v[1], px.v[2], px.v[3]};
    }
  }
  if (!ok) errorReading("CONTROL_POINTS");
  return ok;
}

// The template proper is control point (r + 2, c + 2): the cubic
// convolution at t = 0 gives the samples exactly.
void cropTemplate(const FloatImage& points, FloatImage& out) {
  float weights[4];
  catmullRomWeights(0.0f, weights);  // 0, 1, 0, 0
  // Two control points border the template on each side, so 9 by 7 points give 5 by 3 pixels. Both
  // sides must be above 4, which readControlPoints has made sure of.
  out.resize(points.width - 4, points.height - 4);
  for (int r = 0; r < out.height; ++r)
    for (int c = 0; c < out.width; ++c) {
      const FloatPixel& s = points.at(c + 2, r + 2);
      out.at(c, r) = FloatPixel{s.r * weights[1], s.g * weights[1], s.b * weights[1], s.a * weights[1]};
    }
}

bool readTemplate(const VtStr& body, ImageTracker& t) {
  Entries e(body);
  // The pair -1 -1 stands for a hot spot that was not given; a block that still has it at the end
  // is refused.
  ImagePoint hot{-1.0f, -1.0f};
  FloatImage points;
  bool ok = true;
  while (e.next()) {
    if (e.tag == "SIZE") {
      // The two numbers are read only to check them. The template's real size follows from the
      // control points, less 4 on each side.
      int a = 0, b = 0;
      if (!readTwoInts(e.value, &a, &b)) errorReading("SIZE");
    } else if (e.tag == "HOT_SPOT") {
      VtStr v = e.value;
      if (!v.parseFloat(&hot.x) || !v.parseFloat(&hot.y)) {
        errorReading("HOT_SPOT");
        ok = false;
      }
    } else if (e.tag == "CONTROL_POINTS") {
      if (!readControlPoints(e.value, points)) ok = false;
    }
  }
  if (e.failed()) ok = false;
  if (ok && hot.x == -1.0f && hot.y == -1.0f) {
    VtReportError("No value specified for HOT_SPOT.");
    ok = false;
  }
  if (!ok) return false;
  // With control points, the current and the reference points both start as the saved ones, and
  // the template is cut from them. Without any, the tracker gets empty images, and the hot spot
  // that was read is dropped for 0 0.
  if (points.pixels) {
    t.currentControlPoints = points;
    t.referenceControlPoints = points;
    cropTemplate(points, t.templateImage);
    t.hotSpot = hot;
  } else {
    t.currentControlPoints = FloatImage();
    t.referenceControlPoints = FloatImage();
    t.templateImage = FloatImage();
    t.hotSpot = ImagePoint{0, 0};
  }
  return true;
}

bool readImageTracker(const VtStr& body, ImageTracker& t, int* markerId) {
  Entries e(body);
  int id = 0;
  // What a missing entry stands for; the values are the ones a consumer uses for the project's own
  // tracking settings when those are null.
  float maxError = 0.01f;
  int preprocessing = 1, adaptive = 0;
  uint64_t extension = 10;
  ImageTracker templ;
  while (e.next()) {
    VtStr v = e.value;
    bool ok = true;
    if (e.tag == "MARKER_ID") {
      ok = v.parseInt(&id);
    } else if (e.tag == "MAX_ERROR") {
      ok = v.parseFloat(&maxError);
    } else if (e.tag == "PREPROCESSING") {
      // Failed until a name matches; the place in the table is the number stored, so "red_only"
      // gives 2.
      ok = false;
      for (int i = 0; i < 7; ++i)
        if (v == kPreprocessingNames[i]) {
          preprocessing = i;
          ok = true;
        }
    } else if (e.tag == "SEARCH_EXTENSION") {
      long n = 0;
      ok = v.parseLong(&n);
      if (ok && n < 0) {
        VtReportError("Value cannot be negative.");
        ok = false;
      }
      if (ok) extension = uint64_t(n);
    } else if (e.tag == "ADAPTIVE_PERCENT") {
      ok = v.parseInt(&adaptive);
    } else if (e.tag == "TEMPLATE") {
      ok = readTemplate(e.value, templ);
    }
    // A bad entry does not end the block. Its message goes on the chain, the later entries are
    // still read, and read refuses the file when it looks at the chain after the camera set.
    if (!ok) errorReading(e.tag.chars());
  }
  if (e.failed()) return false;
  if (id == 0) {
    VtReportError("No value specified for MARKER_ID.");
    return false;
  }
  // The caller's tracker is first touched here, so a block that fails leaves it as it was.
  t.maxError = maxError;
  t.preprocessing = preprocessing;
  t.adaptivePercent = adaptive;
  t.searchExtension = extension;
  t.currentControlPoints = templ.currentControlPoints;
  t.referenceControlPoints = templ.referenceControlPoints;
  t.templateImage = templ.templateImage;
  t.hotSpot = templ.hotSpot;
  t.hasTemplate = true;
  // Marks the settings as the tracker's own. writeCameraSet skips trackers on the defaults, so
  // without this a tracker read from a file would be missing from the next save.
  t.usesDefaultSettings = false;
  *markerId = id;
  return true;
}

bool readCameraSet(const VtStr& body, PendravineProject::CameraSet& d) {
  // These locals go into d only after the whole block has been read. Paths, documents, markers,
  // animations and sync-point frames go in as they come, so after a failure d holds those alone.
  VtStr pattern;
  int imageStart = -1, imageEnd = -1, frameOffset = 0, fieldDominance = 1, rotationCode = 0;
  double startTime = 0.0;
  float frameRate = 30.0f, yScale = 1.0f, gamma = 1.0f;
  float offset[2] = {0, 0};
  bool isMaster = false, deinterlace = false, linearize = false;
  VtPoint translation, rotation;
  VtDArray<ColorData> colors;
  VtDArray<PendravineProject::CameraSet::CameraParams> params;
  std::map<int, ImageTracker> trackers;
  Entries e(body);
  // A frame number that is no whole int would read as another frame.
  bool badInt = false;
  // The number is all it returns, so a failure is noted in badInt, and refusedInt has to be asked
  // right after each use.
  auto leadingInt = [&badInt](const VtStr& v) {
    int n = 0;
    if (!VtLeadingWholeInt(v, &n)) badInt = true;
    return n;
  };
  auto refusedInt = [&badInt](const VtStr& tag) {
    if (badInt) VtReportError("Invalid %s", tag.chars());
    return badInt;
  };
  auto leadingFloat = [](const VtStr& v) { return float(strtod(v.chars(), nullptr)); };
  while (e.next()) {
    const VtStr& t = e.tag;
    bool isFile = false;
    if (t == "TAKE") {
      d.take = expanded(e.value);
    } else if (t == "MOVIE") {
      d.movie = expanded(e.value);
    } else if (t == "IMAGE_DIR") {
      d.imageDir = expanded(e.value);
    } else if (t == "IMAGE_PATTERN") {
      pattern = expanded(e.value);
    } else if (t == "IMAGE_START") {
      imageStart = leadingInt(e.value);
      if (refusedInt(t)) return false;
    } else if (t == "IMAGE_END") {
      imageEnd = leadingInt(e.value);
      if (refusedInt(t)) return false;
    } else if (t == "IMAGE_FRAME_OFFSET") {
      frameOffset = leadingInt(e.value);
      if (refusedInt(t)) return false;
    } else if (t == "IS_MASTER" || t == "DEINTERLACE" || t == "LINEARIZE") {
      // Only YES counts, and nothing here turns a flag off again. That fits writeCameraSet, which
      // states these three flags only when they are set.
      if (e.value == "YES")
        (t == "IS_MASTER" ? isMaster : t == "DEINTERLACE" ? deinterlace : linearize) = true;
    } else if (t == "Y_SCALE") {
      yScale = leadingFloat(e.value);
    } else if (t == "GAMMA") {
      gamma = leadingFloat(e.value);
    } else if (t == "PLACEMENT_OFFSET") {
      VtStr v = e.value;
      if (!v.parseFloat(&offset[0]) || !v.parseFloat(&offset[1])) {
        VtReportError("Invalid PLACEMENT_OFFSET");
        return false;
      }
    } else if (t == "FIELD_DOMINANCE") {
      // EVEN is also the default, 1, so writeCameraSet has only ODD to state.
      if (e.value == "EVEN") {
        fieldDominance = 1;
      } else if (e.value == "ODD") {
        fieldDominance = 2;
      } else {
        VtReportError("Invalid value for FIELD_DOMINANCE.");
        return false;
      }
    } else if (t == "IMAGE_ROTATION") {
      // The place in the table is the code stored, so RIGHT90 gives 2. writeCameraSet has a table
      // of its own in the same order.
      const char* names[4] = {"NONE", "LEFT90", "RIGHT90", "180"};
      int code = -1;
      for (int i = 0; i < 4; ++i)
        if (e.value == names[i]) code = i;
      if (code < 0) {
        VtReportError("Invalid value for IMAGE_ROTATION.");
        return false;
      }
      rotationCode = code;
    } else if (FileSource* doc = t.compareN("RAW_DATA", 8) == 0       ? &d.rawData
                                 : t.compareN("GLOB_IDS", 8) == 0     ? &d.globIds
                                 : t.compareN("CALIBRATION", 11) == 0 ? &d.calibration
                                                                      : nullptr) {
      const char* base = doc == &d.rawData ? "RAW_DATA" : doc == &d.globIds ? "GLOB_IDS" : "CALIBRATION";
      // The test above compares only the beginning of the tag, so RAW_DATA_X gets this far as
      // well. Here the whole tag must be the base name or the base name with _FILE, or it is
      // unknown.
      isFile = t != base;
      if (isFile && t != (std::string(base) + "_FILE").c_str()) {
        unknownTag(t);
        return false;
      }
      // A value line holds a path even under the plain name; a block holds the document. The
      // calibration is taken as it stands, because writeDocument puts no marks on its lines.
      if (isFile || e.isValue)
        doc->path = expanded(e.value);
      else
        doc->contents = doc == &d.calibration ? e.value : unmarkDocumentLines(e.value);
    } else if (t == "SYNC_POINT_FRAMES") {
      VtStr v = e.value;
      // A handler of its own keeps the last, failed parse off the global chain: text behind the
      // frames ends the list quietly instead of making read refuse the project.
      VtExceptionHandler quiet;
      for (;;) {
        v.trimLeft();
        if (v.isEmpty()) break;
        int n = 0;
        if (!v.parseInt(&n, quiet)) break;
        d.syncPointFrames.append(n);
      }
    } else if (t == "START_TIME" || t == "FRAME_RATE") {
      float f = 0;
      if (!wholeFloat(e.value, &f)) {
        VtReportError("Invalid %s", t.chars());
        return false;
      }
      // The start time is read a second time as a double. Near 36000 a float moves in steps of
      // about 0.004 s, so 36000.0083 would be kept as 36000.0078.
      if (t == "FRAME_RATE")
        frameRate = f;
      else
        e.value.toDouble(&startTime);
    } else if (t == "TRANSLATION" || t == "ROTATION") {
      VtPoint p;
      if (!parsePoint(e.value, &p)) {
        VtReportError("Invalid %s", t.chars());
        return false;
      }
      (t == "TRANSLATION" ? translation : rotation) = p;
    } else if (t == "ANIMATION") {
      VaAnimData anim;
      VtISStream in(e.value.chars());
      anim.readEntries(in);
      // The outcome of readEntries is taken from the global chain, so an error left there by an
      // earlier entry would be blamed on the animation too. read empties the chain before the
      // first entry.
      if (VhHoldsError(VtGlobalExceptionHandler())) {
        VtReportError("Error in sub-animation.");
        return false;
      }
      d.animations.append(anim);
    } else if (t == "MARKER") {
      Marker m;
      if (!readMarker(e.value, m)) return false;
      d.markers.append(m);
    } else if (t == "COLOR_DATA") {
      if (!readColorDataBlock(e.value, colors)) return false;
    } else if (t == "CAMERA_PARAMS") {
      if (!readCameraParamsBlock(e.value, params)) return false;
    } else if (t == "IMAGE_TRACKER") {
      ImageTracker tracker;
      int id = 0;
      if (!readImageTracker(e.value, tracker, &id)) {
        VtReportError("Invalid IMAGE_TRACKER");
        return false;
      }
      // Asked before the assignment, which would replace the first tracker without a word.
      if (trackers.count(id)) {
        VtReportError("Multiple image trackers specified for marker %d\n", id);
        return false;
      }
      trackers[id] = tracker;
    } else {
      unknownTag(t);
      return false;
    }
  }
  if (e.failed()) return false;
  // The frame range belongs to the pattern: IMAGE_START or IMAGE_END without IMAGE_PATTERN is
  // dropped, and d keeps its -1.
  if (!pattern.isNull()) {
    d.imagePattern = pattern;
    d.imageStart = imageStart;
    d.imageEnd = imageEnd;
  }
  d.startTime = startTime;
  d.frameRate = frameRate;
  d.yScale = yScale;
  d.imageFrameOffset = frameOffset;
  d.gamma = gamma;
  d.isMaster = isMaster;
  d.deinterlace = deinterlace;
  d.linearize = linearize;
  d.fieldDominance = fieldDominance;
  d.imageRotation = rotationCode;
  d.translation = translation;
  d.rotation = rotation;
  d.placementOffset[0] = offset[0];
  d.placementOffset[1] = offset[1];
  d.colorData = colors;
  d.cameraParams = params;
  d.imageTrackers = trackers;
  return true;
}

// A NaN compares unequal to 0 and so counts as non-zero; it reaches finite and fails the save
// instead of being left out silently.
bool nonZero(const VtPoint& p) { return p.x != 0.0f || p.y != 0.0f || p.z != 0.0f; }

void writeImage(Writer& w, const FloatImage& image) {
  w.begin("PIXELS");
  // One line a pixel, row first and then column, both from 0, as readControlPoints takes them: 9
  // by 7 points give 63 lines.
  for (int r = 0; r < image.height; ++r)
    for (int c = 0; c < image.width; ++c) {
      const FloatPixel& p = image.at(c, r);
      w.out << w.indent << r << ' ' << c << ' ' << w.finite(p.r) << ' ' << w.finite(p.g) << ' '
            << w.finite(p.b) << ' ' << w.finite(p.a) << '\n';
    }
  w.end();
}

bool writeCameraSet(Writer& w, const PendravineProject::CameraSet& d) {
  // Gathers the failures of the paths, animations and colours. The block is still written to its
  // end, so each refused path in it is reported, not just the first.
  bool ok = true;
  w.begin("CAMERA_SET");
  if (d.isMaster) w.value("IS_MASTER", "YES");
  // Only one image source is written, the first that is set; a description with both a take and a
  // movie keeps the take. The order is that of cameraSetKindOf.
  if (!d.take.isNull()) {
    w.value("TAKE", pathText(d.take, &ok));
  } else if (!d.movie.isNull()) {
    w.value("MOVIE", pathText(d.movie, &ok));
  } else if (!d.imagePattern.isNull()) {
    w.value("IMAGE_PATTERN", pathText(d.imagePattern, &ok));
    // The range goes with a numbered pattern only; for one without '#' the reader is left with -1
    // at both ends.
    if (strchr(d.imagePattern.chars(), '#')) {
      w.value("IMAGE_START", std::to_string(d.imageStart));
      w.value("IMAGE_END", std::to_string(d.imageEnd));
    }
  } else if (!d.imageDir.isNull()) {
    w.value("IMAGE_DIR", pathText(d.imageDir, &ok));
  }
  if (d.deinterlace) {
    w.value("DEINTERLACE", "YES");
    if (d.fieldDominance != 1) w.value("FIELD_DOMINANCE", "ODD");
  }
  const char* rotations[4] = {"NONE", "LEFT90", "RIGHT90", "180"};
  // A code outside 1 to 3 is left out, which reads back as 0, and so never indexes past the table.
  if (d.imageRotation >= 1 && d.imageRotation <= 3) w.value("IMAGE_ROTATION", rotations[d.imageRotation]);
  // This scale and the gamma below go through number and not finite, because the reader takes them
  // with strtod, which also accepts the words for infinity and NaN.
  w.value("Y_SCALE", number(d.yScale));
  if (d.imageFrameOffset != 0) w.value("IMAGE_FRAME_OFFSET", std::to_string(d.imageFrameOffset));
  w.value("GAMMA", number(d.gamma));
  if (d.linearize) w.value("LINEARIZE", "YES");
  if (d.placementOffset[0] != 0.0f || d.placementOffset[1] != 0.0f)
    w.value("PLACEMENT_OFFSET", w.finite(d.placementOffset[0]) + " " + w.finite(d.placementOffset[1]));
  writeDocument(w, d.rawData, "RAW_DATA", &ok);
  writeDocument(w, d.globIds, "GLOB_IDS", &ok);
  writeDocument(w, d.calibration, "CALIBRATION", &ok);
  if (!d.syncPointFrames.isEmpty()) {
    std::string frames;
    // Each frame brings its own blank, so the key is written without one: frames 10 and 25 give
    // "SYNC_POINT_FRAMES: 10 25".
    for (int f : d.syncPointFrames) frames += " " + std::to_string(f);
    w.out << w.indent << "SYNC_POINT_FRAMES:" << frames << '\n';
  }
  w.value("START_TIME", w.finite(d.startTime));
  w.value("FRAME_RATE", w.finite(d.frameRate));
  if (nonZero(d.translation)) w.value("TRANSLATION", pointText(w, d.translation));
  if (nonZero(d.rotation)) w.value("ROTATION", pointText(w, d.rotation));
  for (const Marker& m : d.markers) {
    w.begin("MARKER");
    w.value("ID", std::to_string(m.id));
    if (nonZero(m.local)) w.value("LOCAL", pointText(w, m.local));
    w.end();
  }
  for (const VaAnimData& a : d.animations) {
    w.begin("ANIMATION");
    if (!a.writeEntries(w.out, w.level())) ok = false;
    w.end();
  }
  for (int i = 0; i < d.colorData.count(); ++i) {
    const ColorData& c = d.colorData[i];
    // Cameras without colours are passed over. The others keep their places, because each block
    // carries its camera's number.
    if (c.markerColors.isEmpty() && c.backgroundColors.isEmpty()) continue;
    w.begin("COLOR_DATA");
    w.value("CAMERA_ID", std::to_string(i + 1));
    if (!writeColorData(w.out, c, w.level())) ok = false;
    w.end();
  }
  for (int i = 0; i < d.cameraParams.count(); ++i) {
    w.begin("CAMERA_PARAMS");
    w.value("CAMERA_ID", std::to_string(i + 1));
    if (!d.cameraParams[i].filmBackHeight.isNull())
      w.value("FILM_BACK_HEIGHT", w.finite(d.cameraParams[i].filmBackHeight.value()));
    w.end();
  }
  for (const auto& entry : d.imageTrackers) {
    VtTracef("Getting next image tracker\n");
    const ImageTracker& t = entry.second;
    VtTracef("Done getting next image tracker\n");
    // A tracker that follows the default settings has nothing of its own to keep, so it gets no
    // block.
    if (t.usesDefaultSettings) continue;
    w.begin("IMAGE_TRACKER");
    w.value("MARKER_ID", std::to_string(entry.first));
    w.value("MAX_ERROR", w.finite(t.maxError));
    w.value("PREPROCESSING",
            t.preprocessing >= 0 && t.preprocessing <= 6 ? kPreprocessingNames[t.preprocessing] : "invalid");
    w.value("SEARCH_EXTENSION", std::to_string(t.searchExtension));
    w.value("ADAPTIVE_PERCENT", std::to_string(t.adaptivePercent));
    // Without control points there is no TEMPLATE block, and the settings alone are kept.
    if (t.currentControlPoints.pixels) {
      w.begin("TEMPLATE");
      w.value("SIZE", std::to_string(t.currentControlPoints.width - 4) + " " +
                          std::to_string(t.currentControlPoints.height - 4));
      w.value("HOT_SPOT", w.finite(t.hotSpot.x) + " " + w.finite(t.hotSpot.y));
      w.begin("CONTROL_POINTS");
      w.value("SIZE", std::to_string(t.referenceControlPoints.width) + " " +
                          std::to_string(t.referenceControlPoints.height));
      writeImage(w, t.referenceControlPoints);
      w.end();
      w.end();
    }
    w.end();
  }
  w.end();
  return ok;
}

}  // namespace

namespace {

// A stored path writes a '$' that is no reference as the byte 0x7f, so
// that byte of the path itself would read back as a '$'.
bool holdable(const VtStr& path) {
  // Two texts are judged: the stored form must fit on a value line, and the path itself must not
  // hold the byte that stands for a '$'. A null path is not searched.
  return representable(VtStrPathToStore(path, kDataVariable)) && (path.isNull() || !path.findChar('\x7f', nullptr));
}

bool refused(const VtStr& path) {
  // Always followed by false, so that the call can close an "or" after a test: it runs, and
  // reports, only when that test has failed.
  VtReportError("Cannot write the path '%s' to a project file.", VtStrPathToStore(path, kDataVariable).chars());
  return false;
}

}  // namespace

bool projectCanHoldPath(const VtStr& path) { return holdable(path) || refused(path); }

bool projectCanTakePath(const VtStr& path) {
  // The path "/a/ b" can be held as a whole, but its bare name " b" begins with a blank, which the
  // reader would trim. Both forms are judged, since the later save may store either.
  return (holdable(path) && (path.isNull() || holdable(VtBaseName(path)))) || refused(path);
}

// ---- PendravineProject --------------------------------------------------------

bool PendravineProject::read(std::istream& in) {
  // Success is judged at the end by whether the chain holds an error, so one left from before
  // would make a good file fail.
  VtGlobalExceptionHandler().clear();
  clear();
  std::string line;
  if (!std::getline(in, line)) {
    VtReportError("No file type found.");
    return false;
  }
  // readFile opens the file in binary, so a line that ends in CR LF still has its CR here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kMagic) {
    VtReportError("File is not a %s.", kMagic);
    return false;
  }
  // The version line has to be there, but its text is not looked at.
  if (!std::getline(in, line)) {
    VtReportError("No version found.");
    return false;
  }
  Entries e(in);
  while (e.next()) {
    const VtStr& t = e.tag;
    bool isFile = false;
    // At this level CALIBRATION is a path only; inside a camera set the same tag can hold the
    // document itself.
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
      // Read in place at the end of the list, so an animation that fails stays there as far as it
      // was read.
      animations.append(VaAnimData());
      VtISStream body(e.value.chars());
      animations.last().readEntries(body);
      if (VhHoldsError(VtGlobalExceptionHandler())) {
        VtReportError("Error reading ANIMATION");
        return false;
      }
    } else if (t == "SYNC_POINT_NAMES") {
      readSyncPointNames(e.value, syncPointNames);
    } else if (t == "MARKER_NAMES") {
      if (!readMarkerNames(e.value, markerNames)) return false;
    } else if (t == "KEY_FRAMES") {
      if (!readKeyFrames(e.value, keyFrames)) return false;
    } else if (t == "CAMERA_SET") {
      cameraSets.emplace_back();
      // The chain is asked besides the answer, because readImageTracker and readTemplate report
      // some bad entries and still answer true.
      if (!readCameraSet(e.value, cameraSets.back()) || VhHoldsError(VtGlobalExceptionHandler())) {
        VtReportError("Error reading CAMERA_SET");
        return false;
      }
    } else {
      bool matched = false;
      if (!readSetting(e, *this, &matched)) {
        if (!matched) unknownTag(t);
        return false;
      }
    }
  }
  // The loop also ends when next() fails, and e.failed() is not asked here: the chain decides.
  return !VhHoldsError(VtGlobalExceptionHandler());
}

namespace {

// Every path the project names, so that reading and writing treat them
// alike.
template <class Project, class F>
void forEachPath(Project& p, F f) {
  // The function gets each path by reference and may replace it: readFile joins the paths to the
  // project's folder, and writeFile names them relative to it. A path field missing from these
  // lists would skip both steps.
  for (VtStr* path :
       {&p.calibrationPath, &p.graphicModelPath, &p.graphicScalingPath, &p.motion.path,
        &p.problemDefinition.path, &p.bodyDefinition.path, &p.limits.path, &p.searchParameters.path})
    f(*path);
  for (auto& d : p.cameraSets)
    for (VtStr* path : {&d.take, &d.movie, &d.imageDir, &d.imagePattern, &d.rawData.path, &d.globIds.path,
                        &d.calibration.path})
      f(*path);
}

// Made absolute first, so that a bare file name has a folder too, the current one.
VtStr folderOf(const VtStr& file) { return VtDirName(VtAbsolutePath(file)); }

}  // namespace

bool PendravineProject::readFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  // What a save killed part-way left beside the project goes.
  VtRemoveStaleTemps(path);
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary))
    return false;
  if (!in) {
    VtReportError("Could not open '%s'.", path.chars());
    return false;
  }
  read(in);
  if (VhHoldsError(VtGlobalExceptionHandler())) {
    VtReportError("Error reading file '%s'.", path.chars());
    return false;
  }
  // A relative path names a file beside the project, wherever it was moved.
  const VtStr folder = folderOf(path);
  // Comes after the check for errors, so after a failed read the paths are still as the file has
  // them.
  forEachPath(*this, [&](VtStr& p) { p = VtPathFromFolder(p, folder); });
  return true;
}

bool PendravineProject::write(std::ostream& out) const {
  traceImageTrackers();
  Writer w(out);
  out << kMagic << "\nv1.00\n";
  if (!markedRange.isNull())
    w.value("MARKED_RANGE", w.finite(markedRange.value().first) + " " + w.finite(markedRange.value().second));
  if (!globSize.isNull()) w.value("GLOB_SIZE", std::to_string(globSize.value()));
  // A number without a name in the table is left out, so it reads back as null.
  if (!globCentroid.isNull() && globCentroid.value() >= 0 && globCentroid.value() <= 1)
    w.value("GLOB_CENTROID", kGlobCentroidNames[globCentroid.value()]);
  if (!undoHistoryMiB.isNull()) w.value("UNDO_HISTORY_MIB", std::to_string(undoHistoryMiB.value()));
  if (!markerSize.isNull()) w.value("MARKER_SIZE", w.finite(markerSize.value()));
  if (!templateSize.isNull()) w.value("TEMPLATE_SIZE", std::to_string(templateSize.value()));
  if (!trackingSearchExtension.isNull())
    w.value("TRACKING_SEARCH_EXTENSION", std::to_string(trackingSearchExtension.value()));
  if (!trackingMaxError.isNull()) w.value("TRACKING_MAX_ERROR", w.finite(trackingMaxError.value()));
  if (!labelTolerance.isNull()) w.value("LABEL_TOLERANCE", w.finite(labelTolerance.value()));
  if (!trackingAdaptivePercent.isNull())
    w.value("TRACKING_TEMPLATE_ADAPTIVE_PERCENT", std::to_string(trackingAdaptivePercent.value()));
  const std::pair<const char*, const std::vector<double>*> rig[] = {
      {"CALIBRATION_WAND", &calibrationWandMm},
      {"CALIBRATION_L_FRAME", &calibrationLFrameMm},
      {"CALIBRATION_FRAMES", &calibrationFrames},
      {"CALIBRATION_UNCERTAINTY_LIMIT", &calibrationUncertaintyLimit}};
  for (const auto& [key, values] : rig) {
    // An empty list is one not stated. A line without numbers would not do instead, as readSetting
    // takes no list of length 0.
    if (values->empty()) continue;
    std::string text;
    for (double v : *values) text += (text.empty() ? "" : " ") + w.finite(v);
    w.value(key, text);
  }
  if (!syncPointNames.isEmpty()) {
    w.begin("SYNC_POINT_NAMES");
    for (const VtStr& name : syncPointNames) out << w.indent << quoted(name) << '\n';
    w.end();
  }
  if (!markerNames.isEmpty()) {
    // A name holds no line break: the block has a name a line.
    for (const VtStr& name : markerNames)
      for (const char* c = name.chars(); *c; ++c)
        if (*c == '\n' || *c == '\r') {
          VtReportError("The marker name \"%s\" holds a line break, which the project cannot keep.", name.chars());
          return false;
        }
    w.begin("MARKER_NAMES");
    for (const VtStr& name : markerNames) out << w.indent << quoted(name) << '\n';
    w.end();
  }
  if (!keyFrames.isEmpty()) {
    w.begin("KEY_FRAMES");
    for (int f : keyFrames) out << w.indent << f << '\n';
    w.end();
  }
  writeThreeDView(w, threeDViewOptions);
  if (!markerPaths.isDefault()) {
    w.begin("MARKER_PATHS");
    if (markerPaths.fills()) w.value("FILL", markerFillText(markerPaths.fill));
    if (!markerPaths.fillMarkers.empty()) w.value("FILL_MARKERS", markerIdsText(markerPaths.fillMarkers));
    if (markerPaths.filters()) {
      // Ten digits, so that a cut-off typed with more than six reads back.
      char hz[32];
      // Called only for its check, so that an infinite cut-off fails the save; the text itself
      // comes from the next line.
      w.finite(markerPaths.filterHz);
      snprintf(hz, sizeof hz, "%.10g", markerPaths.filterHz);
      w.value("FILTER", hz);
    }
    if (!markerPaths.filterMarkers.empty())
      w.value("FILTER_MARKERS", markerIdsText(markerPaths.filterMarkers));
    w.end();
  }
  for (const OptionsWindow& o : kOptionsWindows) {
    const WindowState& window = this->*(o.member);
    if (!window.hasValue()) continue;
    w.begin(o.key);
    writeWindow(w, window);
    w.end();
  }
  for (int c = 0; c < cameraFrameTransforms.count(); ++c) {
    // A camera without transforms needs no block, since each block names its camera and the reader
    // puts it in its place by that number.
    if (cameraFrameTransforms[c].isEmpty()) continue;
    w.begin("CAMERA_FRAME_TRANSFORMS");
    w.value("CAMERA_ID", std::to_string(c + 1));
    for (const FrameTransform& ft : cameraFrameTransforms[c]) {
      w.begin("FRAME");
      w.value("FRAME_ID", std::to_string(ft.frameId));
      auto nonZero = [](const VtPoint& p) { return p.x != 0.0f || p.y != 0.0f || p.z != 0.0f; };
      if (nonZero(ft.translation)) w.value("TRANSLATION", pointText(w, ft.translation));
      if (nonZero(ft.rotation)) w.value("ROTATION", pointText(w, ft.rotation));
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
  // The documents and model paths are all tried before the save gives up, so one attempt reports
  // each path refused among them.
  if (!ok) return false;
  for (const VaAnimData& a : animations) {
    w.begin("ANIMATION");
    if (!a.writeEntries(out, w.level())) return false;
    w.end();
  }
  for (const CameraSet& d : cameraSets)
    if (!writeCameraSet(w, d)) return false;
  // A number that is not finite was only noted on the way; here, with everything written, it
  // becomes a failure.
  if (w.refused) return false;
  // A stream that has failed once stays failed, so this one look covers the insertions above, none
  // of which is checked by itself.
  return bool(out);
}

bool PendravineProject::writeFile(const VtStr& path) const {
  // Asked first, so that a target that cannot be written ends the save before temporaries are
  // removed or the project is copied.
  if (!VtCheckWritable(path, VtGlobalExceptionHandler())) return false;
  VtRemoveStaleTemps(path);
  // The files inside the project's folder are named relative to it.
  PendravineProject stored(*this);
  const VtStr folder = folderOf(path);
  // The paths are changed in the copy only; the project in memory goes on working with its own.
  forEachPath(stored, [&](VtStr& p) { p = VtPathInFolder(p, folder); });
  // The answer of write is passed on through the lambda, so a refused path or number counts as a
  // failed save and not as a finished file.
  return VtSaveDocument(path, std::ios::out, "Could not open '%s'.", "Error writing file '%s'.",
                        [&stored](std::ostream& out) { return stored.write(out); });
}
