// Reading and writing the capture project's ".prj" file: the header, the
// entry loop, the line entries and the order of the written file. The
// section bodies are parsed and written in VhProjectSections.cpp.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "capture/VhProject.h"
#include "capture/VhProjectText.h"
#include "toolkit/VtColor.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtSStream.h"

using vhproject::errorMark;
using vhproject::errorSince;

namespace {

const char* const kMagic = "Vyr Project File";
const float kVersion = 3.0f;

// A run of decimal digits from position i; false when there is none. The
// value saturates, so an absurd number cannot overflow.
bool readNumber(const VtStr& s, int& i, long& value) {
  int start = i;
  value = 0;
  while (i < s.length() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (value < 1000000) value = value * 10 + (s[i] - '0');
    ++i;
  }
  return i > start;
}

void skipWhite(const VtStr& s, int& i) {
  while (i < s.length() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

const VhProject::EntryDef* findKeyword(const VtStr& identifier) {
  for (int i = 0; i < VhProject::entryCount; ++i) {
    const VhProject::EntryDef& e = VhProject::entryTable[i];
    if (identifier.compareNoCase(e.keyword) == 0) return &e;
    if (e.writtenKeyword && identifier.compareNoCase(e.writtenKeyword) == 0) return &e;
  }
  return nullptr;
}

// A path as the project stores it: collapsed, with any other '$' a read
// would expand kept from that.
VtStr collapsed(const VtStr& path) { return VtStrPathToStore(path, VtDataDirVariable()); }

// A text line of a section: a value of several lines goes on with a
// backslash at each line end, which the section's tag reader joins again.
void writeText(std::ostream& out, const char* indent, const char* key, const VtStr& value) {
  VtDataFileWriter(out, indent).writeWholeValue(key, value.chars());
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

bool VhProject::readFile(const VtStr& path) {
  VtSystemEnv env;
  return readFile(path, env);
}

bool VhProject::readFile(const VtStr& path, VtAbstractEnv& env) {
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler());
  if (!in.is_open() || in.fail()) {
    VtReportError("Unable to open file '%s'.", path.chars());
    return false;
  }
  if (!statFile(VtFindCompressedFile(path).chars())) return false;
  _fileName = VtAbsolutePath(path);
  if (!readHeader(in)) {
    VtReportErrorStr("Error reading " + path + ".");
    return false;
  }
  return readEntries(in, env, std::cerr);
}

bool VhProject::read(std::istream& in) {
  VtSystemEnv env;
  return read(in, env, std::cerr);
}

bool VhProject::read(std::istream& in, VtAbstractEnv& env, std::ostream& messages) {
  return readHeader(in) && readEntries(in, env, messages);
}

bool VhProject::readHeader(std::istream& in) {
  VtStr magic;
  magic.getLine(in);
  if (!magic.isNull()) magic.trimRight();
  if (magic.isNull() || magic != kMagic) {
    VtReportError("Not a project file.");
    return false;
  }
  VtStr version;
  version.getLine(in);
  int i = 1;
  long major = 0, minor = 0;
  bool wellFormed = !version.isNull() && version.length() > 0 && version[0] == 'v';
  if (wellFormed) {
    skipWhite(version, i);
    wellFormed = readNumber(version, i, major) && i < version.length() && version[i] == '.';
  }
  if (wellFormed) {
    ++i;
    skipWhite(version, i);
    wellFormed = readNumber(version, i, minor);
  }
  if (!wellFormed) {
    VtReportError("VyrProject file is corrupted.");
    return false;
  }
  if (major != 3 || minor > 0) {
    VtReportError("Incompatible project file.");
    return false;
  }
  return true;
}

bool VhProject::isProjectFile(const char* path) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler(), std::ios::in, VT_KIND_REASONS)) {
    VtReportError("Unable to open file '%s'.", path);
    return false;
  }
  return readHeader(in);
}

bool VhProject::readEntries(std::istream& in, VtAbstractEnv& env, std::ostream& messages) {
  const VtExceptionHandler::Entry* mark = errorMark();
  for (int i = 0; i < entryCount; ++i) unsetEntry(entryTable[i].code);
  _maxPointError = 0.4f;

  bool ok = true;
  for (;;) {
    VtStr line;
    if (!vhproject::readLine(in, line, VtStr())) {
      ok = false;
      break;
    }
    // The end of the input; a last line without a line end was handled in
    // the round before.
    if (line.isNull()) break;
    line.trimLeft();
    line.trimRight();
    if (line.isEmpty() || line[0] == '#') continue;

    int n = line.identifierLength();
    if (n == 0) {
      VtReportError("Invalid identifier.");
      ok = false;
      break;
    }
    VtStr identifier = line.left(n);
    VtStr rest = line.tail(n);
    rest.trimLeft();

    const EntryDef* entry = findKeyword(identifier);
    if (entry) {
      char opener = entry->block ? '{' : ':';
      if (rest.isEmpty() || rest[0] != opener) {
        if (entry->block)
          VtReportError("Open curly brace missing after entry '%s'.", identifier.chars());
        else
          VtReportError("Colon missing after entry '%s'.", identifier.chars());
        ok = false;
        break;
      }
      rest.remove(0, 1);
      rest.trimLeft();
      if (entry->block) {
        VtStr body;
        if (!vhproject::readSectionBody(in, entry->keyword, rest == vhproject::kEndMark, body)) {
          ok = false;
          break;
        }
        setEntry(entry->code, body.chars(), env, messages);
      } else {
        setEntry(entry->code, rest.chars(), env, messages);
      }
    } else if (!rest.isEmpty() && rest[0] == '{') {
      rest.remove(0, 1);
      rest.trimLeft();
      VtStr body;
      if (!vhproject::readSectionBody(in, identifier, rest == vhproject::kEndMark, body)) {
        ok = false;
        break;
      }
      addExtraEntry(identifier, body);
    } else if (!rest.isEmpty() && rest[0] == ':') {
      rest.remove(0, 1);
      rest.trimLeft();
      addExtraEntry(identifier, rest);
    } else {
      VtReportError("Missing ':' or '{' after tag.");
      ok = false;
      break;
    }
    if (errorSince(mark)) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    VtReportError("Unable to parse project entry.");
    return false;
  }
  _changes = VtStr();
  return true;
}

void VhProject::setEntry(int code, const char* text, VtAbstractEnv& env, std::ostream& messages) {
  VtStr value(text);
  switch (code) {
    case 9:
      setFirstFrameTimecode(value);
      return;
    case 1: {
      // The file may name the type after the definition file: the type's
      // side effect must not lose the definition read before.
      VtStr definition = _problemDefFile;
      setProblemType(VtStrExpandEnv(value));
      _problemDefFile = definition;
      return;
    }
    case 6: {
      VtDArray<short> thresholds;
      VtISStream in(text);
      short v;
      while (in >> v) thresholds.append(v);
      setThresholds(thresholds);
      return;
    }
    case 7:
    case 8: {
      int n = int(std::strtol(text, nullptr, 10));
      if (code == 7)
        setNumCameras(n);
      else
        setFramesPerSecond(n);
      return;
    }
    case 29:
    case 31: {
      float v = float(std::strtod(text, nullptr));
      if (code == 29)
        setMaxPointError(v);
      else
        setFloorY(v);
      return;
    }
    case 22:
      setNotes(value);
      return;
    case 27:
    case 28:
    case 30:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
      setSection(code, text, env, messages);
      return;
    default:
      break;
  }
  VtStr path = VtStrExpandEnv(value);
  switch (code) {
    case 0:
      setProblemSpecFile(path);
      break;
    case 2:
      setProblemDefFile(path);
      break;
    case 3:
      setMeasuredInstrumentFile(path);
      break;
    case 4:
      setCalibrationFile(path);
      break;
    case 5:
      setAcquisitionHost(path);
      break;
    case 23:
      setMeasuredFile(path);
      break;
    case 24:
      setScaleDefFile(path);
      break;
    case 25:
      setUnscaledBodyDefFile(path);
      break;
    case 10:
      setRawDataFile(path);
      break;
    case 11:
      setImagesDir(path);
      break;
    case 12:
      setGlobIdFile(path);
      break;
    case 13:
      set3DDataFile(path);
      break;
    case 14:
      setBodyDefFile(path);
      break;
    case 15:
      setLimitsFile(path);
      break;
    case 16:
      setSearchParamsFile(path);
      break;
    case 17:
      setEstimatedPosition(path);
      break;
    case 18:
      setGraphicsModelFile(path);
      break;
    case 19:
      setGraphicMappingFile(path);
      break;
    case 20:
      setGraphicScalingFile(path);
      break;
    case 32:
      setPatternFile(path);
      break;
    case 21:
      setMotionFile(path);
      break;
    case 26:
      setOcclusionMapFile(path);
      break;
    default:
      entryName(code);  // ends the process for a code outside the table
  }
}

// ---------------------------------------------------------------------------
// Writing

bool VhProject::save() {
  if (!writeFile(_fileName.chars())) return false;
  statFile(_fileName.chars());
  _changes = VtStr();
  return true;
}

bool VhProject::writeFile(const char* path) {
  if (!VtCheckWritable(path)) return false;
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  VtCompOFStream out;
  out.open(path, chain);
  if (!out.is_open() || out.fail()) {
    VtReportErrorStr("Unable to create " + VtStr(path) + ".");
    return false;
  }
  bool ok = write(out);
  // Closing puts the new file in place only when everything was written.
  ok = out.close() && ok;
  if (!ok) {
    VtReportErrorStr("Unable to save " + VtStr(path) + ".");
    return false;
  }
  return true;
}

bool VhProject::write(std::ostream& out) const {
  std::ostringstream text;
  writeEntries(text);
  const std::string bytes = text.str();
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.flush();
  if (out.fail()) {
    VtReportError("Error writing project file.");
    return false;
  }
  return true;
}

void VhProject::writeEntries(std::ostream& out) const {
  VtWriteDataFileHeader(out, kMagic, kVersion);
  auto line = [&out](int code, const VtStr& value) { out << entryKey(code) << value << '\n'; };
  auto path = [&line](int code, const VtStr& value) {
    if (!value.isNull()) line(code, collapsed(value));
  };

  path(0, _problemSpecFile);
  path(1, _problemType);
  path(2, _problemDefFile);
  path(3, _measuredInstrumentFile);
  path(4, _calibrationFile);
  path(5, _acquisitionHost);
  if (_thresholds.count() > 0) {
    out << entryKey(6);
    for (short t : _thresholds) out << t << ' ';
    out << '\n';
  }
  if (_numCameras != -1) out << entryKey(7) << _numCameras << '\n';
  if (_framesPerSecond != -1) out << entryKey(8) << _framesPerSecond << '\n';
  // The timecode is read as it stands, so only the collapse applies to it.
  if (!_firstFrameTimecode.isNull()) line(9, VtStrCollapseEnv(_firstFrameTimecode, VtDataDirVariable()));
  path(23, _measuredFile);
  path(24, _scaleDefFile);
  path(25, _unscaledBodyDefFile);
  path(10, _rawDataFile);
  path(11, _imagesDir);
  path(12, _globIdFile);
  path(13, _threeDDataFile);
  path(14, _bodyDefFile);
  path(15, _limitsFile);
  path(16, _searchParamsFile);
  path(17, _estimatedPosition);
  path(18, _graphicsModelFile);
  path(19, _graphicMappingFile);
  path(20, _graphicScalingFile);
  path(32, _patternFile);
  path(21, _motionFile);
  path(26, _occlusionMapFile);

  if (!_notes.isNull())
    vhproject::writeSection(out, "NOTES", std::string(_notes.chars(), size_t(_notes.length())));
  for (const PoseFrame& pose : _poseFrames) {
    std::ostringstream body;
    writeText(body, "  ", "NAME", pose.name);
    body << "  FRAME: " << pose.frame << '\n';
    vhproject::writeSection(out, "POSE", body.str());
  }
  if (!_backgroundMovie.movie.isNull()) {
    std::ostringstream body;
    writeText(body, "  ", "MOVIE", collapsed(_backgroundMovie.movie));
    BackgroundSettings::write(body, _backgroundMovie, "  ");
    vhproject::writeSection(out, "BACKGROUND_MOVIE", body.str());
  }
  if (!(_maxPointError == 0.4f) && !(_maxPointError == -1.0f)) out << entryKey(29) << _maxPointError << '\n';
  if (!(_floorY == 0.0f) && !(_floorY == -1.0f)) out << entryKey(31) << _floorY << '\n';

  writeGlobImageRegions(out, _globImageRegions);
  if (_colorOverrides.count() > 0) {
    std::ostringstream body;
    for (const IdPointColorOverride& o : _colorOverrides) {
      VtStr color = VtColorToStr(VtSwapRedBlue(o.color));
      if (o.rootName.isNull()) {
        body << "  SELECTED_BODY {\n    COLOR: " << color << "\n  }\n";
      } else {
        body << "  ROOT {\n";
        writeText(body, "    ", "NAME", o.rootName);
        body << "    COLOR: " << color << "\n  }\n";
      }
    }
    vhproject::writeSection(out, "IDENTIFIED_POINT_COLOR_OVERRIDES", body.str());
  }
  writeAdditionalCameras(out, _additionalCameras);
  writeFrameRanges(out, _frameRanges);
  writeMarkerLocalFCurves(out, "MARKER_LOCAL_FCURVE", _markerLocalFCurves);
  writeMarkerWeightFCurves(out, "MARKER_WEIGHT_FCURVE", _markerWeightFCurves);

  for (const VtKeyNode& entry : _extraEntries.children) {
    int newline;
    if (!entry.value.isNull() && entry.value.findChar('\n', &newline)) {
      vhproject::writeSection(out, entry.name.chars(),
                              std::string(entry.value.chars(), size_t(entry.value.length())));
    } else {
      entry.write(out, nullptr);
    }
  }
}
