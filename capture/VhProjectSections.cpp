// The section entries of the capture project file: how each body is parsed
// into the project and how the writer produces it.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "capture/VhProject.h"
#include "capture/VhProjectText.h"
#include "capture/VhScanner.h"
#include "toolkit/VtColor.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"
#include "toolkit/math/VtEuler.h"
#include "toolkit/math/VtFCurve.h"

using vhproject::errorMark;
using vhproject::errorSince;

namespace {

// A CAMERAS range "first-last" is refused once last - first reaches this limit. The type is long
// long so that the subtraction it is compared with is done in 64 bits and cannot overflow an int.
const long long kMaxCameraRange = kVhMaxCameraRange;

// One entry of a body read with VtReadTag; false at the end or on an error
// (the reader's message is then on the chain and failed is set).
struct TagReader {
  // Only a reference to the stream is kept, so the stream has to outlive the reader. Nested blocks
  // therefore declare their stream first and the reader on it second.
  explicit TagReader(std::istream& in) : in(in) {}
  bool next() {
    // Cleared before each read, so that a tag which is still null after a successful read can
    // stand for the end of the body.
    tag = VtStr();
    value = VtStr();
    isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) {
      failed = true;
      return false;
    }
    // At the end this is false while failed stays false too. Callers that must tell the end from
    // an error look at failed, as the POSE and BACKGROUND_MOVIE cases do before they complain
    // about a missing entry.
    return !tag.isNull();
  }
  std::istream& in;
  VtStr tag;
  VtStr value;
  bool isValue = false;
  bool failed = false;
};

// A path as the project stores it: collapsed, with any other '$' a read
// would expand kept from that.
VtStr collapsed(const VtStr& path) { return VtStrPathToStore(path, VtDataDirVariable()); }

// A text line of a section: a value of several lines goes on with a
// backslash at each line end, which the section's tag reader joins again
// (a null text writes as the empty one).
void writeText(std::ostream& out, const char* indent, const char* key, const VtStr& value) {
  VtDataFileWriter(out, indent).writeWholeValue(key, value.chars());
}

// A path or name given as a block loses the white space at its ends, the
// line break before its '}' among it, as a value on a line does: a save
// writes it on a line, and the next read would drop them there. A block of
// several lines is refused: its lines lose their indentation, and a save's
// continued line beginning with "*END*" or '}' would end the section.
VtStr pathOf(const VtStr& value, bool isValue, const VtStr& tag) {
  if (isValue || value.isNull()) return value;
  VtStr trimmed(value);
  trimmed.trimRight().trimLeft();
  // The search comes after the trim, so the line break before the '}' does not count: "\n
  // a.mov\n" passes as "a.mov", while "a\nb" is refused. The text is returned in both cases, so
  // callers learn of the refusal only from the error chain.
  if (trimmed.findChar('\n', nullptr)) VtReportErrorStr("Invalid value for " + tag + ".");
  return trimmed;
}

// "Invalid Value for <tag>." as the background settings word it.
void invalidSetting(const VtStr& tag) { VtReportErrorStr("Invalid Value for " + tag + "."); }

// A frame or marker id: exactly one single value holding a number above 0.
bool readId(VhScanner& scanner, const char* name, const char* kind, int& out) {
  // When openValue fails, nothing is open and the function leaves at once. After it has succeeded,
  // every path runs through the one closeValue at the end. out is assigned only for an accepted
  // id: "0" gives "Invalid frame ID." followed by the path, and out keeps its old value.
  if (!scanner.openValue(name)) return false;
  bool ok = scanner.readValue();
  if (ok) {
    int v = 0;
    if (!scanner.valueText().parseInt(&v)) {
      VtReportErrorStr("Error reading " + VtStr(name) + ".");
      ok = false;
    } else if (v <= 0) {
      VtReportError("Invalid %s ID.", kind);
      VtReportErrorStr("Error reading " + scanner.path() + ".");
      ok = false;
    } else {
      scanner.checkNoExtra();
      out = v;
    }
  }
  scanner.closeValue();
  return ok;
}

// The two parseValue overloads let readCurveKey stay one template: the type of the key's value
// picks the single number or the three coordinates.
bool parseValue(VhScanner& scanner, float& out) {
  if (scanner.valueText().parseFloat(&out)) return true;
  VtReportErrorStr("Error reading " + scanner.path() + ".");
  return false;
}

// Each parse takes its number off the front of the same text, so "1 2 3" fills X, Y and Z in turn.
// With "1 2" the Z read fails after X and Y have been stored; out is then half filled and the
// caller has to discard it.
bool parseValue(VhScanner& scanner, VtPoint& out) {
  const char* axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    if (!scanner.valueText().parseFloat(&out[i])) {
      VtReportError("Unable to read %s value.", axes[i]);
      VtReportErrorStr("Error reading " + scanner.path() + ".");
      return false;
    }
  }
  return true;
}

// Missing types read as spline, so that no stored tangent carries type 0.
void startReading(VtTangentReading& r) { r = VtTangentReading{false, 1, 1, 1, 0.0f, 0.0f, 0.0f}; }
void startReading(VtPointTangentReading& r) {
  r = VtPointTangentReading{false, 1, 1, 1, VtPoint(), VtPoint(), VtPoint()};
}
bool readTangents(std::istream& in, VtTangentReading& r) {
  return VtReadTangents(in, &r, 3, VtGlobalExceptionHandler());
}
bool readTangents(std::istream& in, VtPointTangentReading& r) {
  return VtReadPointTangents(in, &r, 3, VtGlobalExceptionHandler());
}

// Maps the value type of a curve to the reading structure of its tangents. Through it readCurveKey
// declares the right structure, and the overloads of startReading and readTangents follow from
// that type.
template <class T>
struct ReadingFor;
template <>
struct ReadingFor<float> {
  typedef VtTangentReading Type;
};
template <>
struct ReadingFor<VtPoint> {
  typedef VtPointTangentReading Type;
};

// Reads one KEY block that the caller has opened and will close, whatever the result. FRAME_ID and
// VALUE are required, TANGENTS is optional. On false the key may be partly filled and must not be
// used.
template <class T>
bool readCurveKey(VhScanner& scanner, typename VhProject::MarkerPropertyFCurve<T>::Key& key) {
  if (!scanner.expectSection()) return false;
  if (!readId(scanner, "FRAME_ID", "frame", key.frameId)) return false;
  if (!scanner.openValue("VALUE")) return false;
  bool ok = scanner.readValue() && parseValue(scanner, key.value);
  if (ok) scanner.checkNoExtra();
  scanner.closeValue();
  if (!ok) return false;
  // Without a TANGENTS block key.tangents stays null, and writeCurves then writes no block either,
  // so the difference between absent and default tangents survives a save.
  if (scanner.has("TANGENTS")) {
    if (!scanner.openValue("TANGENTS")) return false;
    typename ReadingFor<T>::Type reading;
    // The defaults have to be in place before the read, because an entry the block leaves out
    // keeps what is set here.
    startReading(reading);
    ok = scanner.expectSection() && readTangents(scanner.top()->stream(), reading);
    scanner.closeValue();
    if (!ok) return false;
    key.tangents = reading.toSpec();
  }
  scanner.warnUnknown();
  return true;
}

// Reads a whole curve or none: a bad MARKER_ID or a single bad key returns the null result, and
// the keys read before it are lost with the local curve. A curve without KEY blocks is valid and
// comes back with an empty key list.
template <class T>
VtNullable<VhProject::MarkerPropertyFCurve<T>> readCurve(std::istream& in) {
  typedef VhProject::MarkerPropertyFCurve<T> Curve;
  VtNullable<Curve> result;
  VhScanner scanner(in);
  Curve curve;
  if (!readId(scanner, "MARKER_ID", "marker", curve.markerId)) return result;
  int keys = scanner.count("KEY");
  for (int i = 0; i < keys; ++i) {
    scanner.openValueAt("KEY", i);
    typename Curve::Key key;
    bool ok = readCurveKey<T>(scanner, key);
    // Closed before ok is tested, so that the scanner is back at the level of the curve on the
    // failing path as well.
    scanner.closeValue();
    if (!ok) return result;
    curve.keys.append(key);
  }
  result = curve;
  return result;
}

void writeValue(std::ostream& out, float v) { out << v; }
// The order and the blanks between the numbers are what the VtPoint overload of parseValue
// expects.
void writeValue(std::ostream& out, const VtPoint& p) { out << p.x << ' ' << p.y << ' ' << p.z; }
void writeTangents(std::ostream& out, const VtTangentSpec& spec, VtStr& indent) {
  VtWriteTangents(out, spec, indent);
}
void writeTangents(std::ostream& out, const VtPointTangentSpec& spec, VtStr& indent) {
  VtWritePointTangents(out, spec, indent);
}

// Writes one section per curve, the counterpart of readCurve. Each body is collected in a string
// first, because writeSection has to look at the whole of it before it can choose the closing
// line.
template <class T>
void writeCurves(std::ostream& out, const VtStr& keyword,
                 const VtArray<VhProject::MarkerPropertyFCurve<T>>& curves) {
  for (const auto& curve : curves) {
    std::ostringstream body;
    VtStr indent("  ");
    body << indent << "MARKER_ID: " << curve.markerId << '\n';
    for (const auto& key : curve.keys) {
      body << indent << "KEY {\n";
      indent += "  ";
      body << indent << "FRAME_ID: " << key.frameId << '\n';
      body << indent << "VALUE: ";
      writeValue(body, key.value);
      body << '\n';
      if (!key.tangents.isNull()) writeTangents(body, key.tangents.value(), indent);
      // Takes back the two blanks added after "KEY {". writeTangents gets indent by reference, so
      // this is right only if it hands the string back at the length it received.
      indent.resize(indent.length() - 2);
      body << indent << "}\n";
    }
    vhproject::writeSection(out, keyword.chars(), body.str());
  }
}

// A total order on regions (a NaN edge sorts last), so that grouping and
// sorting stay well defined whatever the edges hold.
int compareEdge(float a, float b) {
  // NaN compares false with everything, itself included, and would break the ordering that sorting
  // needs. Here NaN against 1 gives 1, 1 against NaN gives -1, and two NaN edges count as equal.
  bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compareRegions(const VtGlobImageRegion& a, const VtGlobImageRegion& b) {
  // Left, right, top, bottom: a later edge matters only when the ones before it are equal. A
  // result of 0 means that all four agree, which is how writeGlobImageRegions decides that cameras
  // share a section.
  int c = compareEdge(a.left_edge_x, b.left_edge_x);
  if (c == 0) c = compareEdge(a.right_edge_x, b.right_edge_x);
  if (c == 0) c = compareEdge(a.top_edge_y, b.top_edge_y);
  if (c == 0) c = compareEdge(a.bottom_edge_y, b.bottom_edge_y);
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared pieces

bool VhProject::readTagFloat(const VtStr& tag, const VtStr& value, const char* name, float& out) {
  // The result tells whether the tag was the named one, not whether its value was good. A bad
  // number still returns true and leaves an error on the chain, so a row of these calls stops at
  // the matching name and the caller tests the chain afterwards.
  if (tag != name) return false;
  if (!value.toFloat(&out)) VtReportErrorStr("Invalid value for " + tag + ".");
  return true;
}

// Only a warning, which errorSince does not count: the entry is passed over and the section around
// it is still taken into the project.
void VhProject::warnInvalidValue(const VtStr& tag) { VtReportWarningStr("Invalid value for " + tag + "."); }

void VhProject::reportSectionError(int code) {
  VtReportErrorStr("Unable to read " + entryName(code) + " section.");
}

// handled tells whether the tag is a background setting, and it stays true for a setting with a
// bad value. Callers must check the error chain for the latter. Unknown tags leave the settings
// alone and are the caller's to deal with.
void VhProject::BackgroundSettings::readTag(const VtStr& tag, const VtStr& value, bool& handled) {
  handled = true;
  if (tag == "FRAME_OFFSET") {
    if (!value.toInt(&frameOffset)) invalidSetting(tag);
  } else if (tag == "ZOOM_FACTOR") {
    // Parsed into a local first, because zoomFactor is nullable: it becomes set only by a good
    // value, and write leaves out a null one.
    float v;
    if (value.toFloat(&v))
      zoomFactor = v;
    else
      invalidSetting(tag);
  } else if (tag == "TIME_SCALING") {
    int slash = 0;
    // Both sides of the slash need at least one character. "24/1" has its slash at 2 and splits
    // into "24" and "1"; "/1" fails on slash == 0, and "24/" on 3 >= 3.
    if (!value.findChar('/', &slash) || slash == 0 || slash + 1 >= value.length()) {
      VtReportErrorStr("Invalid value for " + tag + ".");
    } else if (!value.left(slash).toFloat(&timeScaleNumerator) ||
               !value.tail(slash + 1).toFloat(&timeScaleDenominator)) {
      invalidSetting(tag);
    }
  } else if (tag == "X_OFFSET" || tag == "Y_OFFSET") {
    int v;
    if (!value.toInt(&v))
      invalidSetting(tag);
    else if (tag == "X_OFFSET")
      xOffset = v;
    else
      yOffset = v;
  } else if (tag == "ROTATION") {
    // The angle is stored as a code: -90 becomes 1, 90 becomes 2, 180 becomes 3 and any other
    // number 0. The table in write is indexed by the same codes, so the two must be changed
    // together.
    int v;
    if (!value.toInt(&v))
      invalidSetting(tag);
    else
      rotation = v == 90 ? 2 : v == 180 ? 3 : v == -90 ? 1 : 0;
  } else if (tag == "CYCLE" || tag == "ENABLED") {
    if (!value.toBool(tag == "CYCLE" ? &cycle : &enabled)) invalidSetting(tag);
  } else {
    handled = false;
  }
}

void VhProject::BackgroundSettings::write(std::ostream& out, const BackgroundSettings& s,
                                          const VtStr& indent) {
  // Entries at their default are left out, and TIME_SCALING and CYCLE are written in every case.
  // The offsets and the zoom are nullable, so an explicit 0 is still written, while a FRAME_OFFSET
  // of 0 is not.
  if (s.frameOffset != 0) out << indent << "FRAME_OFFSET: " << s.frameOffset << '\n';
  if (!s.zoomFactor.isNull()) out << indent << "ZOOM_FACTOR: " << s.zoomFactor.value() << '\n';
  out << indent << "TIME_SCALING: " << s.timeScaleNumerator << '/' << s.timeScaleDenominator << '\n';
  if (!s.xOffset.isNull()) out << indent << "X_OFFSET: " << s.xOffset.value() << '\n';
  if (!s.yOffset.isNull()) out << indent << "Y_OFFSET: " << s.yOffset.value() << '\n';
  // Indexed by the rotation code that readTag stores. Entry 0 is a null pointer and is never
  // reached, because the test below lets only 1 to 3 through.
  static const char* const rotations[] = {nullptr, "-90", "90", "180"};
  if (s.rotation >= 1 && s.rotation <= 3) out << indent << "ROTATION: " << rotations[s.rotation] << '\n';
  out << indent << "CYCLE: " << (s.cycle ? "yes" : "no") << '\n';
  if (!s.enabled) out << indent << "ENABLED: no\n";
}

// ---------------------------------------------------------------------------
// Reading a section body into the project

void VhProject::setSection(int code, const char* text, VtAbstractEnv& env, std::ostream& messages) {
  // The mark is taken before anything is parsed, so that errors already on the chain do not spoil
  // this section. Each case fills a local object and stores it only when no error came after the
  // mark. Leaving the switch with break leads to the section error at the bottom; return skips it.
  const VtExceptionHandler::Entry* mark = errorMark();
  VtISStream in(text);
  switch (code) {
    case 27: {  // POSE
      PoseFrame pose;
      // Set only when the body ended properly with both entries present. The error chain alone
      // would not do, since a FRAME that is no number leaves the loop without a message; the pose
      // is then dropped and the section not reported.
      bool complete = false;
      TagReader r(in);
      for (;;) {
        if (!r.next()) {
          if (r.failed) break;
          // Frames below 1 are refused further down, so 0 can stand for a body that gave no FRAME.
          if (pose.frame == 0)
            VtReportError("No FRAME specified.");
          else if (pose.name.isNull())
            VtReportError("No NAME specified.");
          else
            complete = true;
          break;
        }
        if (r.tag == "NAME") {
          pose.name = r.value;
        } else if (r.tag == "FRAME") {
          int frame;
          if (!r.value.toInt(&frame)) break;  // no frame, and no message
          if (frame < 1) {
            VtReportError("Invalid FRAME");
            break;
          }
          pose.frame = frame;
        }
      }
      if (errorSince(mark)) break;
      if (complete) addPoseFrame(pose);
      return;
    }
    case 28: {  // BACKGROUND_MOVIE
      BackgroundMovie movie;
      TagReader r(in);
      for (;;) {
        if (!r.next()) {
          // After a failed read the reader's own message is on the chain already, and a complaint
          // about a missing MOVIE would only hide the cause.
          if (!r.failed && movie.movie.isNull()) VtReportError("No MOVIE specified.");
          break;
        }
        if (r.tag == "MOVIE") {
          movie.movie = VtStrExpandEnv(pathOf(r.value, r.isValue, r.tag));
        } else {
          bool handled;
          movie.readTag(r.tag, r.value, handled);
          // A bad setting ends the loop here. An error from the MOVIE path does not, and is caught
          // by the test after the loop.
          if (handled && errorSince(mark)) break;
        }
      }
      if (errorSince(mark)) break;
      setBackgroundMovie(movie);
      return;
    }
    case 30: {  // ACQUIRED_IMAGE_GLOB_COORDS
      VtGlobImageRegion region;
      std::vector<int> cameras;
      TagReader r(in);
      while (r.next()) {
        if (r.tag == "CAMERAS") {
          // A second CAMERAS line replaces the first instead of adding to it.
          cameras.clear();
          VtStr list = r.value;
          for (;;) {
            list.skipBlanks(true);
            if (list.isEmpty()) break;
            int first, last;
            if (!list.parseInt(&first)) break;
            // No '-' directly after the number means a single camera. For "1 3-5" the first pass
            // reads 1, sees the blank and stores 1; the second reads 3, removes the '-', reads 5
            // and stores 3, 4 and 5.
            if (list.length() == 0 || list[0] != '-') {
              cameras.push_back(first);
              continue;
            }
            list.remove(0, 1);
            if (!list.parseInt(&last)) break;
            // "5-3" is refused as descending, while "4-4" is accepted and gives the one camera 4.
            // The width is tested before the loop below, so a mistyped number cannot fill the
            // memory with cameras.
            if (last < first || (long long)last - first >= kMaxCameraRange) {
              VtReportError("Bad range.");
              break;
            }
            // Counted in long long: with last at the largest int, an int counter would overflow
            // before c <= last could become false.
            for (long long c = first; c <= last; ++c) cameras.push_back(int(c));
          }
          if (errorSince(mark)) break;
        } else if (!readTagFloat(r.tag, r.value, "LEFT_EDGE_X", region.left_edge_x) &&
                   !readTagFloat(r.tag, r.value, "RIGHT_EDGE_X", region.right_edge_x) &&
                   !readTagFloat(r.tag, r.value, "TOP_EDGE_Y", region.top_edge_y) &&
                   !readTagFloat(r.tag, r.value, "BOTTOM_EDGE_Y", region.bottom_edge_y)) {
          VtReportWarningStr("Unknown tag " + r.tag + ".");
        }
      }
      if (errorSince(mark)) break;
      // Done after the whole body has been read, so the CAMERAS line may stand before, between or
      // after the edges.
      for (int camera : cameras) setGlobImageRegion(camera, region);
      return;
    }
    case 33: {  // IDENTIFIED_POINT_COLOR_OVERRIDES
      VtDArray<IdPointColorOverride> overrides;
      // The list is built aside and handed over whole, so a section with an error leaves the
      // overrides of the project as they were.
      readColorOverrides(overrides, in, messages);
      if (errorSince(mark)) break;
      setColorOverrides(overrides);
      return;
    }
    case 34: {  // ADDITIONAL_CAMERA
      AdditionalCamera camera;
      readAdditionalCamera(camera, in, env);
      if (errorSince(mark)) break;
      _additionalCameras.append(camera);
      return;
    }
    case 35: {  // FRAME_RANGE
      VhScanner scanner(in);
      FrameRange range;
      // The chain stops at the first entry that cannot be read, so one bad START does not bring
      // messages about END and NAME as well.
      if (readId(scanner, "START", "frame", range.start) && readId(scanner, "END", "frame", range.end) &&
          scanner.openValue("NAME")) {
        if (scanner.readValue()) {
          if (scanner.valueText().parseQuotedString(range.name, VtGlobalExceptionHandler()))
            scanner.checkNoExtra();
          else
            VtReportError("Error reading NAME.");
        }
        scanner.closeValue();
      }
      if (errorSince(mark)) break;
      _frameRanges.append(range);
      return;
    }
    case 36: {  // MARKER_LOCAL_FCURVE
      VtNullable<MarkerLocalFCurve> curve = readMarkerLocalFCurve(in);
      // Null means that the reader gave up. The chain is tested too, so that a curve which did
      // come back is still dropped when an error was reported on the way.
      if (curve.isNull() || errorSince(mark)) break;
      _markerLocalFCurves.append(curve.value());
      return;
    }
    case 37: {  // MARKER_WEIGHT_FCURVE
      VtNullable<MarkerWeightFCurve> curve = readMarkerWeightFCurve(in);
      if (curve.isNull() || errorSince(mark)) break;
      _markerWeightFCurves.append(curve.value());
      return;
    }
    default:
      entryName(code);
      return;
  }
  reportSectionError(code);
}

void VhProject::readColorOverrides(VtArray<IdPointColorOverride>& overrides, std::istream& in,
                                   std::ostream& messages) {
  // A mark of its own, since this function stops at the first error of its own reading and must
  // not take an older one for it.
  const VtExceptionHandler::Entry* mark = errorMark();
  overrides.clear();
  TagReader r(in);
  while (r.next()) {
    bool root = r.tag == "ROOT";
    if (!root && r.tag != "SELECTED_BODY") continue;
    IdPointColorOverride entry;
    bool haveColor = false;
    VtISStream body(r.value.chars());
    TagReader inner(body);
    while (inner.next()) {
      if (root && inner.tag == "NAME") {
        entry.rootName = inner.value;
      } else if (inner.tag == "COLOR") {
        VtStr text = inner.value;
        int color;
        if (text.parseColor(&color)) {
          // The stored colour has red and blue exchanged against what parseColor delivers, so code
          // that turns it back into text has to exchange them again.
          entry.color = VtSwapRedBlue(color);
          haveColor = true;
        } else {
          VtReportError("Unable to read value for COLOR.");
        }
      } else if (!root) {
        messages << "Unknown tag " << inner.tag << ".\n";
      }
      if (errorSince(mark)) break;
    }
    // Missing entries are looked for only when the block was read without an error; otherwise a
    // bad COLOR would also be reported as a missing one.
    if (!errorSince(mark)) {
      if (root && entry.rootName.isNull())
        VtReportError("No NAME specified.");
      else if (!haveColor)
        VtReportError("No COLOR specified.");
    }
    if (errorSince(mark)) {
      VtReportError(root ? "Unable to read ROOT section." : "Unable to read SELECTED_BODY section.");
      // Entries from the blocks before this one stay in overrides, so a caller must test the error
      // chain before it uses the list, as setSection does.
      return;
    }
    // An entry from SELECTED_BODY has a null rootName, because NAME is read for ROOT only. That
    // null is what tells the two kinds apart in the list.
    overrides.append(entry);
  }
}

void VhProject::readAdditionalCamera(AdditionalCamera& camera, std::istream& in, VtAbstractEnv& env) {
  // Starts from a default camera, so nothing the caller left in it survives. Errors are not
  // returned: the function may stop early with a partly filled camera, and setSection drops it
  // after looking at the chain.
  camera = AdditionalCamera();
  TagReader r(in);
  while (r.next()) {
    if (r.tag == "QERO_CAM") {
      VtISStream body(r.value.chars());
      TagReader q(body);
      while (q.next()) {
        if (q.tag == "QCAM") {
          camera.cameraFile = VtStrExpandEnv(pathOf(q.value, q.isValue, q.tag));
        } else if (q.tag == "FPS" || q.tag == "BASE_FPS") {
          float v;
          if (q.value.toFloat(&v))
            (q.tag == "FPS" ? camera.fps : camera.baseFps) = v;
          else
            warnInvalidValue(q.tag);
        } else if (q.tag == "POSE_ROT_ORDER") {
          int order;
          if (VtParseRotationOrder(order, q.value))
            camera.poseRotOrder = order;
          else
            VtReportWarning("Unknown POSE_ROT_ORDER.");
        } else if (q.tag == "INTERP_MODE") {
          // 1 is constant and 2 is smooth, the codes writeAdditionalCameras turns back into words.
          // An unknown word such as "linear" brings a warning and is taken as smooth, so the next
          // save writes "smooth".
          if (q.value == "constant") {
            camera.interpMode = 1;
          } else {
            if (q.value != "smooth") VtReportWarning("Unknown INTERP_MODE");
            camera.interpMode = 2;
          }
        }
      }
      if (q.failed) return;
    } else if (r.tag == "BACKGROUND_MOVIE" && !r.isValue) {
      VtISStream body(r.value.chars());
      TagReader m(body);
      while (m.next()) {
        if (m.tag == "MOVIE") {
          camera.movie = VtStrExpandEnv(pathOf(m.value, m.isValue, m.tag), env);
        } else {
          bool handled;
          // One background object serves the movie, the image and the image sequence of a camera.
          // When several of these blocks are present, a setting in a later one overwrites the same
          // setting from an earlier one.
          camera.background.readTag(m.tag, m.value, handled);
        }
      }
      if (m.failed) return;
    } else if (r.tag == "BACKGROUND_IMAGES") {
      VtISStream body(r.value.chars());
      readBackgroundImages(camera.images, camera.background, body);
    } else if (r.tag == "BACKGROUND_IMAGE") {
      VtISStream body(r.value.chars());
      readBackgroundImage(camera.images, camera.background, body);
    } else if (r.tag == "FRAME_OFFSET") {
      if (!r.value.toInt(&camera.frameOffset)) VtReportWarning("Invalid value for FRAME_OFFSET.");
    } else {
      std::cerr << "tag: " << r.tag << '\n';
    }
  }
}

namespace {

// The tags of a background image or image sequence section; single picks
// which of the two.
void readImages(VhProject::BackgroundImages& images, VhProject::BackgroundSettings& settings,
                std::istream& in, bool single) {
  const VtExceptionHandler::Entry* mark = errorMark();
  images.single = single;
  // Remembers whether the sequence had a STEP line. Without one the step is set to 1 after the
  // loop, and the writer in turn omits a step of 1.
  bool stepGiven = false;
  TagReader r(in);
  while (r.next()) {
    if (single && r.tag == "IMAGE") {
      images.image = VtStrExpandEnv(pathOf(r.value, r.isValue, r.tag));
    } else if (!single && r.tag == "DIR") {
      images.dir = VtStrExpandEnv(pathOf(r.value, r.isValue, r.tag));
    } else if (!single && r.tag == "TEMPLATE") {
      // The template is kept as typed, without expanding variables, and the writer accordingly
      // stores it without collapsing it as it does DIR.
      images.fileTemplate = pathOf(r.value, r.isValue, r.tag);
    } else if (!single && (r.tag == "START" || r.tag == "END" || r.tag == "STEP")) {
      int* field = r.tag == "START" ? &images.start : r.tag == "END" ? &images.end : &images.step;
      if (!r.value.toInt(field)) VhProject::warnInvalidValue(r.tag);
      if (r.tag == "STEP") stepGiven = true;
    } else {
      bool handled;
      settings.readTag(r.tag, r.value, handled);
      if (!handled)
        std::cerr << "tag: " << r.tag << '\n';
      else if (errorSince(mark))
        break;
    }
  }
  if (!single && !stepGiven) images.step = 1;
}

}  // namespace

void VhProject::readBackgroundImage(BackgroundImages& images, BackgroundSettings& settings,
                                    std::istream& in) {
  readImages(images, settings, in, true);
}

void VhProject::readBackgroundImages(BackgroundImages& images, BackgroundSettings& settings,
                                     std::istream& in) {
  readImages(images, settings, in, false);
}

// Marker positions are curves of points and marker weights curves of single floats; apart from the
// value type both go through the same readCurve.
VtNullable<VhProject::MarkerLocalFCurve> VhProject::readMarkerLocalFCurve(std::istream& in) {
  return readCurve<VtPoint>(in);
}

VtNullable<VhProject::MarkerWeightFCurve> VhProject::readMarkerWeightFCurve(std::istream& in) {
  return readCurve<float>(in);
}

// ---------------------------------------------------------------------------
// Writing the sections

void VhProject::writeGlobImageRegions(std::ostream& out, const std::map<int, VtGlobImageRegion>& regions) {
  // Turns the map from camera to region round, so that cameras with equal regions share a section.
  // With 1, 2 and 5 on region A and 3 on region B, two sections result: "CAMERAS: 1-2 5" and
  // "CAMERAS: 3".
  struct Group {
    VtGlobImageRegion region;
    std::vector<int> cameras;  // ascending, as the map gives them
  };
  std::vector<Group> groups;
  for (const auto& entry : regions) {
    auto same = std::find_if(groups.begin(), groups.end(),
                             [&](const Group& g) { return compareRegions(g.region, entry.second) == 0; });
    if (same == groups.end()) {
      groups.push_back(Group{entry.second, {}});
      // push_back may move the groups and leave the old iterator invalid, so same is set anew to
      // the group just added.
      same = groups.end() - 1;
    }
    same->cameras.push_back(entry.first);
  }
  // Sorted by region, so the order of the sections depends on the edges and not on which camera
  // happened to come first in the map.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return compareRegions(a.region, b.region) < 0; });
  for (const Group& g : groups) {
    std::ostringstream body;
    body << "  CAMERAS:";
    for (size_t i = 0; i < g.cameras.size();) {
      // i is the start of a run of consecutive ids and j its last member. For 1 2 5 the first pass
      // stops at j = 1 and writes "1-2", the second writes "5" alone. The comparison is made in
      // long long so that adding 1 to the largest int cannot overflow.
      size_t j = i;
      while (j + 1 < g.cameras.size() && (long long)g.cameras[j + 1] == (long long)g.cameras[j] + 1) ++j;
      body << ' ' << g.cameras[i];
      if (j > i) body << '-' << g.cameras[j];
      i = j + 1;
    }
    body << "\n  LEFT_EDGE_X: " << g.region.left_edge_x << "\n  RIGHT_EDGE_X: " << g.region.right_edge_x
         << "\n  TOP_EDGE_Y: " << g.region.top_edge_y << "\n  BOTTOM_EDGE_Y: " << g.region.bottom_edge_y
         << '\n';
    vhproject::writeSection(out, "ACQUIRED_IMAGE_GLOB_COORDS", body.str());
  }
}

void VhProject::writeAdditionalCameras(std::ostream& out, const VtArray<AdditionalCamera>& cameras) {
  for (const AdditionalCamera& c : cameras) {
    std::ostringstream body;
    if (c.frameOffset != 0) body << "  FRAME_OFFSET: " << c.frameOffset << '\n';
    if (!c.cameraFile.isNull()) {
      body << "  QERO_CAM {\n";
      writeText(body, "    ", "QCAM", collapsed(c.cameraFile));
      // 0 stands for a rate that was not given, so it is left out here and in the next line.
      if (c.fps != 0.0f) body << "    FPS: " << c.fps << '\n';
      if (c.baseFps != 0.0f) body << "    BASE_FPS: " << c.baseFps << '\n';
      if (!c.poseRotOrder.isNull()) {
        VtStr order = VtRotationOrderName(c.poseRotOrder.value());
        if (!order.isNull()) body << "    POSE_ROT_ORDER: " << order << '\n';
      }
      if (c.interpMode == 1) body << "    INTERP_MODE: constant\n";
      if (c.interpMode == 2) body << "    INTERP_MODE: smooth\n";
      body << "  }\n";
    }
    if (!c.movie.isNull()) {
      body << "  BACKGROUND_MOVIE {\n";
      writeText(body, "    ", "MOVIE", collapsed(c.movie));
      // The shared settings are repeated in each background block that is written. On reading, all
      // the copies go back into the one background object.
      BackgroundSettings::write(body, c.background, "    ");
      body << "  }\n";
    }
    if (c.images.single && !c.images.image.isNull()) {
      body << "  BACKGROUND_IMAGE {\n";
      writeText(body, "    ", "IMAGE", collapsed(c.images.image));
      BackgroundSettings::write(body, c.background, "    ");
      body << "  }\n";
    } else if (!c.images.single) {
      // A section without DIR or TEMPLATE still writes the line, empty.
      body << "  BACKGROUND_IMAGES {\n";
      writeText(body, "    ", "DIR", collapsed(c.images.dir));
      writeText(body, "    ", "TEMPLATE", c.images.fileTemplate);
      body << "    START: " << c.images.start << "\n    END: " << c.images.end << '\n';
      if (c.images.step != 1) body << "    STEP: " << c.images.step << '\n';
      BackgroundSettings::write(body, c.background, "    ");
      body << "  }\n";
    }
    vhproject::writeSection(out, "ADDITIONAL_CAMERA", body.str());
  }
}

void VhProject::writeFrameRanges(std::ostream& out, const VtArray<FrameRange>& ranges) {
  for (const FrameRange& range : ranges) {
    std::ostringstream body;
    body << "  START: " << range.start << "\n  END: " << range.end << "\n  NAME: ";
    VtDataFileWriter writer(body, "");
    // Quoted, because the FRAME_RANGE case reads NAME with parseQuotedString and would report a
    // bare word as an error.
    writer.writeQuoted(range.name.chars());
    body << '\n';
    vhproject::writeSection(out, "FRAME_RANGE", body.str());
  }
}

void VhProject::writeMarkerLocalFCurves(std::ostream& out, const VtStr& keyword,
                                        const VtArray<MarkerLocalFCurve>& curves) {
  writeCurves(out, keyword, curves);
}

void VhProject::writeMarkerWeightFCurves(std::ostream& out, const VtStr& keyword,
                                         const VtArray<MarkerWeightFCurve>& curves) {
  writeCurves(out, keyword, curves);
}
