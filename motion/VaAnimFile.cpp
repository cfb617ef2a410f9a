// The animation file: "Vyr Animation File" v1.00 with one entry per line
// or block, its nested blocks, and the loading of sub-animation files.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "capture/VhErrorScope.h"
#include "interchange/VaASFUnit.h"
#include "motion/VaAnimData.h"
#include "motion/VaTaggedValue.h"
#include "problem/VhIncludeChain.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

// Whether notes must be written as one continued value (defined with the
// writer below).
bool notesNeedLineForm(const VtStr& notes);

// The stream's six-digit form where it reads back as the same float (so
// files keep the text they always had), else nine digits, which always do.
std::string floatText(float v) {
  std::ostringstream out;
  out << v;
  if (float(std::strtod(out.str().c_str(), nullptr)) == v) return out.str();
  out.str("");
  out << std::setprecision(9) << v;
  return out.str();
}

const char* const kMagic = "Vyr Animation File";
const double kVersion = 1.0;

bool errorSince(const VhErrorMark& mark) { return mark.errorSince(); }

VtStr expanded(const VtStr& text) {
  VtStr s = text;
  s.expandEnv();
  return s;
}

int64_t stampWithLookup(const VtStr& path) { return VtFileModTime(path, true); }
int64_t stampIfExists(const VtStr& path) {
  return VtPathExists(path, false) ? VtFileModTime(path, false) : 0;
}
int64_t stampIfAnyExists(const VtStr& path) {
  return VtPathExists(path, true) ? VtFileModTime(path, true) : 0;
}

bool checkHeader(std::istream& in) {
  char line[81];
  if (!in.getline(line, 80)) {
    VtReportError("Unable to read from file.");
    return false;
  }
  if (std::strncmp(line, kMagic, std::strlen(kMagic)) != 0) {
    VtReportError("Invalid datafile type.");
    return false;
  }
  double version = 0;
  if (!VtReadVersionTag(in, version)) return false;
  in.ignore(80, '\n');
  if (version > kVersion || std::trunc(version) != 1.0) {
    VtReportError("Unsupported datafile version %.2f. Application supports version %.2f.", version, kVersion);
    return false;
  }
  return true;
}

// Reads every entry of a block's text; visit answers false to stop.
template <class Visit>
void readBlockEntries(const VtStr& text, Visit visit) {
  VtISStream in(text.chars());
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return;
    if (tag.isNull()) return;
    if (!visit(tag, value.isNull() ? VtStr("") : value, isValue)) return;
    if (in.eof()) return;
  }
}

bool readSkinUnitsBlock(const VtStr& text, VaASFUnit& units) {
  VaASFUnit u(1.0f, true, 0);
  VhErrorMark mark;
  readBlockEntries(text, [&](const VtStr& key, const VtStr& value, bool) {
    if (key == "TYPE") {
      VtStr word = value;
      word.trimRight();
      const int code = VaASFLengthUnitCode(word.chars());
      if (code == 0) VtReportError("Invalid value for %s.", key.chars());
      u.code = code;
    } else if (key == "OPERATION") {
      VtStr word = value;
      word.trimRight();
      if (word == "MULTIPLY_BY")
        u.multiply = true;
      else if (word == "DIVIDE_BY")
        u.multiply = false;
      else
        VtReportError("Invalid value for %s.", key.chars());
    } else if (key == "FACTOR") {
      VtStr rest = value;
      float f = 0;
      if (!rest.parseFloat(&f))
        VtReportError("Unable to read value for %s.", key.chars());
      else if (f < 0.0001f)
        VtReportError("Invalid value for %s.", key.chars());
      else
        u.factor = f;
    }
    return !errorSince(mark);
  });
  if (errorSince(mark)) return false;
  units = u;
  return true;
}

bool readNameFilter(const VtStr& text, VaASFSkin& skin) {
  VtStr texts[4];
  static const char* const kKeys[4] = {"REPLACE_PREFIX", "WITH_PREFIX", "REPLACE_SUFFIX", "WITH_SUFFIX"};
  VhErrorMark mark;
  readBlockEntries(text, [&](const VtStr& key, const VtStr& value, bool) {
    for (int i = 0; i < 4; ++i) {
      if (key != kKeys[i]) continue;
      VtStr rest = value;
      VtStr out;
      if (!rest.parseQuotedString(out, VtGlobalExceptionHandler()))
        VtReportError("Unable to read value for %s.", key.chars());
      else
        texts[i] = out;
    }
    return !errorSince(mark);
  });
  if (errorSince(mark)) return false;
  skin.prefixSource = texts[0];
  skin.prefixTarget = texts[1];
  skin.suffixSource = texts[2];
  skin.suffixTarget = texts[3];
  return true;
}

bool readSkin(const VtStr& text, VaASFSkin& skin) {
  VhErrorMark mark;
  bool havePath = false, haveName = false, haveLink = false;
  readBlockEntries(text, [&](const VtStr& key, const VtStr& value, bool isLine) {
    // A name given as a block is its text trimmed, as a value is: it is
    // saved as a value, whose ends would not keep its line ends.
    VtStr text = value;
    if (!isLine) text.trimRight().trimLeft();
    if (key == "PATH") {
      skin.path = VtPath(expanded(value));
      havePath = true;
    } else if (key == "NAME") {
      skin.name = text;
      haveName = true;
    } else if (key == "LINK") {
      skin.link = text;
      haveLink = true;
    } else if (key == "UNITS") {
      if (!readSkinUnitsBlock(value, skin.units)) VtReportError("Unable to read UNITS section.");
    } else if (key == "NAME_FILTER") {
      if (!readNameFilter(value, skin)) VtReportError("Unable to read %s section.", key.chars());
    }
    return !errorSince(mark);
  });
  if (errorSince(mark)) return false;
  if (!havePath)
    VtReportError("No PATH specified.");
  else if (!haveName)
    VtReportError("No NAME specified.");
  else if (!haveLink)
    VtReportError("No LINK specified.");
  return !errorSince(mark);
}

bool readTimecodeStream(const VtStr& text, VtTimecodeStream& stream) {
  VhErrorMark mark;
  bool named = false;
  readBlockEntries(text, [&](const VtStr& key, const VtStr& value, bool isLine) {
    if (key == "NAME" && isLine) {
      VtStr name = value;
      name.removeWhiteSpace();
      stream.name = name;
      named = true;
    } else if (key == "BODIES") {
      stream.bodyNames.clear();
      VtStr rest = value;
      for (VtStr t = rest.takeToken(" \t\r\n"); !t.isNull(); t = rest.takeToken(" \t\r\n")) {
        if (t.isEmpty()) continue;
        // Each name is written on a line of its own in the block, where
        // these would close it, be a comment, open a block or continue it.
        const char first = t.chars()[0], last = t.chars()[t.length() - 1];
        if (first == '}' || first == '#' || t.count('{') || last == '\\') {
          VtReportError("Invalid body name \"%s\" in BODIES section.", t.chars());
          break;
        }
        stream.bodyNames.append(t);
      }
    } else if (key == "FRAMES_PER_SECOND") {
      float fps;
      if (value == "unknown")
        stream.framesPerSecond = 0;
      else if (value.toFloat(&fps, false))
        stream.framesPerSecond = fps;
      else
        VtReportError("Invalid value \"%s\" for FRAMES_PER_SECOND.", value.chars());
    } else if (key == "DROP_FRAME") {
      bool b;
      if (value == "unknown")
        stream.dropFrame = -1;
      else if (value.toBool(&b))
        stream.dropFrame = b ? 1 : 0;
      else
        VtReportError("Invalid value \"%s\" for DROP_FRAME.", value.chars());
    }
    return !errorSince(mark);
  });
  if (!errorSince(mark) && !named) VtReportError("No NAME specified.");
  return !errorSince(mark);
}

}  // namespace

int VaParseSkinUnits(const VtStr& value, const VtStr& keyword) {
  VtStr v = value;
  v.trimRight();
  if (v == "SkeletonUnits") return VA_SKIN_SKELETON_UNITS;
  if (v == "Inches") return VA_SKIN_INCHES;
  if (v == "Centimeters") return VA_SKIN_CENTIMETERS;
  VtReportError("Invalid value for %s.", keyword.chars());
  return 0;
}

void VaWriteSkinUnits(std::ostream& out, int code) {
  out << (code == VA_SKIN_SKELETON_UNITS ? "SkeletonUnits"
          : code == VA_SKIN_CENTIMETERS  ? "Centimeters"
                                         : "Inches");
}

void VaWriteIndent(std::ostream& out, int level) {
  for (int i = 0; i < level; ++i) out << "  ";
}

void VaWritePath(std::ostream& out, const VtStr& path) { out << VtStrPathToStore(path, VtDataDirVariable()); }

namespace {

// Keywords that take a single value; given as a block, the block's text is
// taken as that value, trimmed as a line's value is.
bool isLineKeyword(const VtStr& key) {
  static const char* const kWords[] = {"MODEL",
                                       "MAPPING",
                                       "MOTION",
                                       "SCALING",
                                       "FRAME_RATE",
                                       "EMGMAP",
                                       "EMGDATA",
                                       "ASF",
                                       "AMC",
                                       "HTR",
                                       "BVH",
                                       "SKIN",
                                       "PARENT_BODY",
                                       "SKIN_UNITS",
                                       "LINEAR_UNITS",
                                       "ENABLED_SKINS",
                                       "REPLACE_TRANSFORMS_WITH_AMC_VALUES",
                                       "REPLACE_FRAME_OFFSET_WITH_AMC_VALUE"};
  for (const char* w : kWords)
    if (key == w) return true;
  return false;
}

// Every keyword the reader gives a meaning of its own.
bool isEntryKeyword(const VtStr& key) {
  static const char* const kWords[] = {"NOTES", "AUDIO", "ANIMATION", "TIMECODE_STREAM", "ADDITIONAL_SKINS"};
  if (isLineKeyword(key)) return true;
  for (const char* w : kWords)
    if (key == w) return true;
  return false;
}

}  // namespace

// A dotted key path with the blanks around its components taken away, as
// the tag reader gives a written node name back.
VtStr normalizedKeyPath(const VtStr& key) {
  VtStr out = "";
  VtStr rest = key;
  bool first = true;
  for (;;) {
    int dot;
    const bool more = rest.findChar('.', &dot);
    VtStr part = more ? rest.left(dot) : rest;
    part.trimLeft(false).trimRight();
    if (!part.isEmpty()) {
      if (!first) out += ".";
      out += part;
      first = false;
    }
    if (!more) break;
    rest = rest.tail(dot + 1);
  }
  return out;
}

// Each part of a user value's key is written as a block or entry name:
// blanks and control characters would split or end it, and braces, ':',
// '#' and '\\' would open, close, start a comment or continue the line.
bool writableKeyPath(const VtStr& path) {
  for (const char* c = path.chars(); *c; ++c)
    if (static_cast<unsigned char>(*c) <= ' ' || std::strchr("{}:#\\", *c)) return false;
  return true;
}

// A line break or carriage return in the sound file's path (a continued
// line can bring one) would break or be lost from the AUDIO block it is
// written in; no path holds one.
static bool writableAudioPath(const VtStr& path) {
  if (!std::strpbrk(path.chars(), "\r\n")) return true;
  VtReportError("Invalid value for FILENAME in AUDIO section.");
  return false;
}

class VaAnimFileReader {
 public:
  static void readAudio(VaAnimData& a, const VtStr& text) {
    VtStr rest = text;
    for (;;) {
      rest.trimLeft(false);
      if (rest.isNull() || rest.isEmpty()) return;
      VtStr line = rest.takeLine();
      line.trimRight();
      if (line.isEmpty()) continue;
      auto after = [&](const char* word) {
        VtStr v = line.tail(int(std::strlen(word)));
        v.trimLeft(false).trimRight();
        return v;
      };
      if (line.compareStart("FILENAME:") == 0) {
        const VtStr path = expanded(after("FILENAME:"));
        if (!writableAudioPath(path)) return;
        if (path != a.audioFile.path) {
          a.audioFile = VtPath(path);
          a.audioModified = true;
        }
      } else if (line.compareStart("OFFSET:") == 0) {
        int n;
        if (!after("OFFSET:").toInt(&n)) {
          VtReportError("Invalid value for OFFSET in AUDIO section.");
          return;
        }
        if (a.audioOffset.isNull() || a.audioOffset.value() != n) {
          a.audioOffset = n;
          a.audioModified = true;
        }
      } else if (line.compareStart("ENABLED:") == 0) {
        VtStr v = after("ENABLED:");
        bool b;
        if (!v.parseBool(&b)) {
          VtReportError("Invalid value for ENABLED in AUDIO section.");
          return;
        }
        if (b != a.audioEnabled) {
          a.audioEnabled = b;
          a.audioModified = true;
        }
      } else if (line.compareStart("TIMECODE_RATE:") == 0) {
        VtStr v = after("TIMECODE_RATE:");
        int code;
        if (!v.parseTimecodeRate(&code)) {
          VtReportError("Invalid value for TIMECODE_RATE in AUDIO section.");
          return;
        }
        if (code != a.audioTimecodeRate) {
          a.audioTimecodeRate = code;
          a.audioModified = true;
        }
      } else {
        int colon;
        const VtStr word = line.findChar(':', &colon) ? line.left(colon) : line;
        VtReportError("Invalid keyword \"%s\" in AUDIO section.", word.chars());
        return;
      }
    }
  }

  static void readUserData(VaAnimData& a, const VtStr& key, const VtStr& value, bool isLine) {
    if (isLine) {
      if (key.isEmpty()) {
        VtReportError("Expecting tag name before ':' character.");
        return;
      }
      if (key == "WAVEFRONT_OBJ" && !value.isEmpty()) {
        a.wavefrontObj = VtPath(expanded(value));
        a.wavefrontObj.modTime = stampIfExists(a.wavefrontObj.path);
        a.userData.setValue(key, VtStrPathToStore(a.wavefrontObj.path, VtDataDirVariable()));
        return;
      }
      const VtStr path = normalizedKeyPath(key);
      int dot;
      const VtStr head = path.findChar('.', &dot) ? path.left(dot) : path;
      VtStr name;
      int ordinal = 0;
      VtKeyNode::splitIndex(head, &name, &ordinal);
      // "SCALE3" would be written back as a third SCALE, which reads as the
      // placement value.
      const bool indexedPlacement =
          head != name && (name == "TRANSLATION" || name == "ROTATION" || name == "SCALE");
      if (path.isEmpty() || isEntryKeyword(head) || isEntryKeyword(name) || indexedPlacement ||
          !writableKeyPath(path)) {
        // It would be written back as that entry, or not as a key at all.
        VtReportError("Invalid key \"%s\" for a user value.", key.chars());
        return;
      }
      // User values are written inside blocks, whose reader drops carriage
      // returns (and would take those before a '{' for line ends): they are
      // dropped here too, so that the value reads back as it was read.
      std::string kept;
      for (const char* c = value.chars(); *c; ++c)
        if (*c != '\r') kept += *c;
      a.userData.setValue(path, VtStr(kept.c_str()));
      return;
    }
    // A block's key is a path too: empty parts or parts the writer cannot
    // give back as names are refused, as for a value.
    const VtStr path = normalizedKeyPath(key);
    int dot;
    const VtStr head = path.findChar('.', &dot) ? path.left(dot) : path;
    if (path != key || path.isEmpty() || isEntryKeyword(head) || !writableKeyPath(path)) {
      VtReportError("Invalid key \"%s\" for a user value.", key.chars());
      return;
    }
    VtKeyNode* node = a.userData.add(key);
    if (!node) return;
    VtISStream in(value.chars());
    node->read(in);
  }
};

// ------------------------------------------------------------------ reading

void VaAnimData::readFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  readFileOnChain(path);
}

void VaAnimData::readFileOnChain(const VtStr& path) {
  if (!VtCheckReadable(path)) return;
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Unable to open '%s'.", path.chars());
    return;
  }
  VhErrorMark mark;
  read(in);
  in.clear();
  in.close();
  if (mark.errorSince()) VtReportError("Error reading '%s'.", path.chars());
  setModified(false);
}

void VaAnimData::read(std::istream& in) {
  clear();
  if (!checkHeader(in)) {
    VtReportError("File is not a valid animation file.");
    return;
  }
  readEntries(in);
}

void VaAnimData::readEntries(std::istream& in) { readEntriesAtDepth(in, 0); }

void VaAnimData::readEntriesAtDepth(std::istream& in, int depth) {
  kind = VA_ANIM_UNKNOWN;
  VhErrorMark mark;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return;
    if (tag.isNull()) break;
    parseAtDepth(tag, value.isNull() ? VtStr("") : value, isValue, depth);
    if (errorSince(mark)) break;
    if (in.eof()) break;
  }
  if (kind == VA_ANIM_UNKNOWN) kind = VA_ANIM_ZENTU;
  VtPoint p;
  if (!getTranslation(p) || !getRotation(p) || !getScale(p)) return;
  if (errorSince(mark)) return;
  if (!audioOffset.isNull()) setFrameOffset(audioOffset.value());
}

void VaAnimData::parse(const VtStr& keyword, const VtStr& value, bool isLine) {
  parseAtDepth(keyword, value, isLine, 0);
}

void VaAnimData::parseAtDepth(const VtStr& key, const VtStr& rawValue, bool isLine, int depth) {
  // Text ends at a zero byte, as everywhere else it is written or re-read.
  VtStr value(rawValue.chars());
  if (!isLine && isLineKeyword(key)) value.trimLeft(false).trimRight();
  VhErrorMark mark;
  int entryKind = -1;
  // A value ends at a zero byte, so its suffix is looked for there; blanks
  // or a second suffix left at the end once the suffix is gone would be
  // taken away when the written line is read again, so they go now.
  auto withoutSuffixes = [&]() {
    VtStr plain(value.chars());
    for (VtStr before; before != plain;) {
      before = plain;
      plain = VtStripCompressionSuffix(plain);
      plain.trimRight();
    }
    return expanded(plain);
  };
  // A value that is nothing but suffixes (".gz"), or a reference to an empty
  // variable, names no file: it would be written as an empty entry, which
  // reads as none, so it is taken as one.
  auto namesNoFile = [&](bool compressed) {
    return value.isEmpty() || (compressed ? withoutSuffixes() : expanded(value)).isEmpty();
  };
  auto storeCompressed = [&](VtPath& p) {
    p = VtPath(withoutSuffixes());
    p.modTime = stampWithLookup(p.path);
  };
  auto storePlain = [&](VtPath& p) {
    p = VtPath(expanded(value));
    p.modTime = stampIfExists(p.path);
  };
  if (key == "MODEL" || key == "MOTION" || key == "AMC") {
    if (namesNoFile(true)) return;
    entryKind = key == "AMC" ? VA_ANIM_ASF : VA_ANIM_ZENTU;
    if (checkMixing(entryKind)) return;
    storeCompressed(key == "MODEL" ? model : key == "MOTION" ? motion : amc);
  } else if (key == "MAPPING" || key == "ASF") {
    if (namesNoFile(false)) return;
    entryKind = key == "ASF" ? VA_ANIM_ASF : VA_ANIM_ZENTU;
    if (checkMixing(entryKind)) return;
    storePlain(key == "ASF" ? asf : mapping);
  } else if (key == "SCALING") {
    if (namesNoFile(false)) return;
    entryKind = VA_ANIM_ZENTU;
    scaling = VtPath(value);
    if (checkMixing(entryKind)) return;
    storePlain(scaling);
  } else if (key == "HTR" || key == "BVH") {
    if (namesNoFile(false)) return;
    entryKind = key == "HTR" ? VA_ANIM_HTR : VA_ANIM_BVH;
    VtPath& p = key == "HTR" ? htr : bvh;
    p = VtPath(expanded(value));
    p.modTime = stampIfAnyExists(p.path);
  } else if (key == "SKIN") {
    if (namesNoFile(true)) return;
    storeCompressed(skin);
  } else if (key == "EMGMAP" || key == "EMGDATA") {
    if (checkMixing(VA_ANIM_ZENTU)) return;
    storePlain(key == "EMGMAP" ? emgMap : emgData);
  } else if (key == "FRAME_RATE") {
    double d;
    if (!value.toDouble(&d, false) || !std::isfinite(float(d))) {
      VtReportError("Invalid value \"%s\" for FRAME_RATE.", value.chars());
      return;
    }
    frameRate = float(d);
  } else if (key == "NOTES") {
    if (!checkMixing(VA_ANIM_ZENTU)) {
      notes = value;
      // Notes of several lines come as one continued value when their lines
      // would disturb a block; the reader trims the last line end away.
      if (isLine && value.count('\n')) notes += "\n";
      // Notes read from a continued line, or block notes that only that form
      // can write back, lose what it cannot give back: leading blanks and
      // empty lines, and blanks and carriage returns at the ends of lines.
      if (isLine || notesNeedLineForm(notes)) {
        notes.trimLeft(false);
        std::string kept;
        for (const char* c = notes.chars(); *c; ++c) {
          if (*c == '\r' || *c == ' ' || *c == '\t') {
            const char* d = c;
            while (*d == '\r' || *d == ' ' || *d == '\t') ++d;
            if (*d == '\n' || *d == 0) {
              c = d - 1;
              continue;
            }
          }
          kept += *c;
        }
        notes = VtStr(kept.c_str());
      }
      kind = VA_ANIM_ZENTU;
    }
    return;
  } else if (key == "PARENT_BODY") {
    parentBody = value;
  } else if (key == "AUDIO") {
    if (isLine) {
      const VtStr path = expanded(value);
      if (!writableAudioPath(path)) return;
      if (path != audioFile.path) {
        audioFile = VtPath(path);
        audioModified = true;
      }
    } else {
      VaAnimFileReader::readAudio(*this, value);
    }
  } else if (key == "ANIMATION") {
    VaAnimData* sub = new VaAnimData;
    if (isLine) {
      sub->fileName = expanded(value);
    } else {
      if (depth + 1 > VaMaxInlineAnimDepth) {
        VtReportError("Inline sub-animations are nested more than %d deep.", VaMaxInlineAnimDepth);
        delete sub;
        return;
      }
      VtISStream in(value.chars());
      sub->readEntriesAtDepth(in, depth + 1);
      if (errorSince(mark)) {
        VtReportError("Unable to read inlined sub animation.");
        delete sub;
        return;
      }
    }
    subAnimations.append(sub);
  } else if (key == "SKIN_UNITS") {
    const int code = VaParseSkinUnits(value, key);
    if (errorSince(mark)) return;
    skinUnits = code;
  } else if (key == "LINEAR_UNITS") {
    const int code = VaParseSkinUnits(value, key);
    if (errorSince(mark)) return;
    if (code == VA_SKIN_SKELETON_UNITS) {
      VtReportError("Invalid value for LINEAR_UNITS.");
      return;
    }
    linearUnits = code;
  } else if (key == "ENABLED_SKINS") {
    enabledSkins.clear();
    VtStr rest = value;
    for (VtStr t = rest.takeToken(" \t\r\n"); !t.isNull(); t = rest.takeToken(" \t\r\n")) {
      int n;
      if (t.toInt(&n) && n >= 0) enabledSkins.append(n);
    }
    enabledSkinsSet = true;
  } else if (key == "REPLACE_TRANSFORMS_WITH_AMC_VALUES" || key == "REPLACE_FRAME_OFFSET_WITH_AMC_VALUE") {
    VtStr rest = value;
    bool b;
    if (!rest.parseBool(&b)) {
      VtReportError("Invalid value for %s.", key.chars());
      return;
    }
    (key == "REPLACE_TRANSFORMS_WITH_AMC_VALUES" ? replaceTransformsWithAmcValues
                                                 : replaceFrameOffsetWithAmcValue) = b;
  } else if (key == "TIMECODE_STREAM") {
    VtTimecodeStream s;
    if (!readTimecodeStream(value, s)) {
      VtReportError("Unable to read TIMECODE_STREAM section.");
      return;
    }
    if (VtTimecodeStream* old = findTimecodeStream(s.name)) {
      old->name = s.name;
      old->bodyNames = s.bodyNames;
      old->framesPerSecond = s.framesPerSecond;
      old->dropFrame = s.dropFrame;
      old->spareFloat = s.spareFloat;
      old->spareInt = s.spareInt;
      old->spareFlag = s.spareFlag;
    } else {
      setModified(true);
      timecodeStreams.append(s);
    }
  } else if (key == "ADDITIONAL_SKINS") {
    VtDArray<VaASFSkin> skins;
    readBlockEntries(value, [&](const VtStr& k, const VtStr& v, bool) {
      if (k != "SKIN") return true;
      VaASFSkin skinRecord;
      if (!readSkin(v, skinRecord)) {
        VtReportError("Unable to read SKIN section.");
        return false;
      }
      skins.append(skinRecord);
      return true;
    });
    if (errorSince(mark)) {
      VtReportError("Unable to read %s section.", key.chars());
      return;
    }
    additionalSkins = skins;
  } else {
    VaAnimFileReader::readUserData(*this, key, value, isLine);
    if (errorSince(mark)) {
      VtReportError("Unable to read user defined data.");
      return;
    }
  }
  if (kind == VA_ANIM_UNKNOWN && entryKind >= 0) kind = entryKind;
  if (kind == VA_ANIM_BVH && !skinUnits.isNull() && skinUnits.value() == VA_SKIN_SKELETON_UNITS) {
    // Not kept: a save would write a value no reader takes.
    skinUnits.setNull();
    VtReportError("BVH animations can not have SKIN_UNITS set to SkeletonUnits.");
  }
}

// ------------------------------------------------------------ sub-animations

void VaAnimData::loadSubAnimations() {
  std::vector<std::string> chain;
  if (!fileName.isNull()) {
    const std::string canonical = VhCanonicalPath(fileName.chars());
    if (!canonical.empty()) chain.push_back(canonical);
  }
  loadSubAnimationsOnChain(chain);
}

bool VaAnimData::loadSubAnimationsOnChain(const std::vector<std::string>& outer) {
  std::vector<std::string> chain(outer);
  if (!fileName.isNull()) {
    const std::string canonical = VhCanonicalPath(fileName.chars());
    if (!canonical.empty() && std::find(chain.begin(), chain.end(), canonical) == chain.end())
      chain.push_back(canonical);
  }
  VhErrorMark mark;
  for (VaAnimData* sub : subAnimations) {
    if (!sub->fileName.isNull()) {
      const std::string canonical = VhCanonicalPath(sub->fileName.chars());
      if (!canonical.empty() && std::find(chain.begin(), chain.end(), canonical) != chain.end()) {
        VtReportWarningStr(VtStr("Cannot add animation ") + sub->fileName + " as a sub-animation of itself.");
        continue;
      }
      const VtStr name = sub->fileName;
      sub->readFileOnChain(name);
      sub->fileName = name;
      if (errorSince(mark)) return false;
    }
    if (!sub->loadSubAnimationsOnChain(chain) || errorSince(mark)) return false;
  }
  setModified(false);
  return true;
}

// ------------------------------------------------------------------ writing

namespace {

// How notes are written: as a block when the block reader gives them back,
// else as one value with its line ends continued by backslashes. Whether
// the notes must be written as one continued line: in a block, a
// line that begins with '}' would close it, one that begins with '#' would
// be dropped as a comment, a '{' at the end or before a comment would open
// a nested block, a backslash at the very end would take the closing
// brace into the notes, and a carriage return inside a line would be lost.
bool notesNeedLineForm(const VtStr& notes) {
  const char* s = notes.chars();
  size_t n = std::strlen(s);
  if (n > 0 && s[n - 1] == '\n') --n;  // the line end of the last line
  while (n > 0 && s[n - 1] == '\r') --n;
  if (n > 0 && s[n - 1] == '\\') return true;
  while (*s) {
    const char* line = s;
    while (*line == ' ' || *line == '\t') ++line;
    const char* end = std::strchr(s, '\n');
    if (!end) end = s + std::strlen(s);
    const char* last = end;
    while (last > line && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r')) --last;
    if (*line == '}' || *line == '#' || (last > line && last[-1] == '{')) return true;
    // The block reader drops carriage returns; the continued line keeps
    // those inside a line.
    if (std::memchr(line, '\r', size_t(last - line))) return true;
    // In a block, a line ending in a backslash would go on into the next,
    // and an indented one would lose its indentation.
    if (last > line && last[-1] == '\\') return true;
    if (line > s && line < last) return true;
    for (const char* p = line; p < last; ++p) {
      if (*p != '{') continue;
      const char* q = p + 1;
      while (q < last && (*q == ' ' || *q == '\t')) ++q;
      if (q < last && *q == '#') return true;
    }
    s = *end ? end + 1 : end;
  }
  return false;
}

class EntryWriter {
 public:
  EntryWriter(std::ostream& out, int level) : out(out), level(level) {}
  void line(const char* key, const VtStr& value) {
    VaWriteIndent(out, level);
    out << key << ": ";
    continued(value);
    out << '\n';
  }
  void path(const char* key, const VtStr& value) {
    VaWriteIndent(out, level);
    out << key << ": ";
    continued(VtStrPathToStore(value, VtDataDirVariable()));
    out << '\n';
  }
  void continued(const VtStr& value) { VaWriteTaggedValue(out, value); }
  // False after reporting when the stream failed.
  bool check(const char* message) {
    if (out) return true;
    VtReportError("%s", message);
    return false;
  }
  std::ostream& out;
  int level;
};

bool writeSkin(std::ostream& out, const VaASFSkin& skin, int level) {
  if (!VtWritableFloats({skin.units.factor})) {
    VtReportError("Unable to write value for FACTOR.");
    return false;
  }
  VaWriteIndent(out, level);
  out << "SKIN {\n";
  EntryWriter w(out, level + 1);
  w.path("PATH", skin.path.path);
  w.line("NAME", skin.name);
  w.line("LINK", skin.link);
  VaWriteIndent(out, level + 1);
  out << "UNITS {\n";
  // A skin without a length unit is written without TYPE, which reads back as no unit.
  if (const char* word = VaASFLengthUnitWord(skin.units)) {
    VaWriteIndent(out, level + 2);
    out << "TYPE: " << word << '\n';
  }
  VaWriteIndent(out, level + 2);
  out << "OPERATION: " << (skin.units.multiply ? "MULTIPLY_BY" : "DIVIDE_BY") << '\n';
  VaWriteIndent(out, level + 2);
  out << "FACTOR: " << skin.units.factor << '\n';
  VaWriteIndent(out, level + 1);
  out << "}\n";
  // Each text that was given is written, and only those: a filter applies
  // when its source text is given, so writing the missing half of a pair
  // (or dropping a given empty text) would change what it does.
  const VtStr* const texts[4] = {&skin.prefixSource, &skin.prefixTarget, &skin.suffixSource,
                                 &skin.suffixTarget};
  static const char* const kKeys[4] = {"REPLACE_PREFIX", "WITH_PREFIX", "REPLACE_SUFFIX", "WITH_SUFFIX"};
  bool anyGiven = false;
  for (const VtStr* t : texts) anyGiven = anyGiven || !t->isNull();
  if (anyGiven) {
    VaWriteIndent(out, level + 1);
    out << "NAME_FILTER {\n";
    VtStr indent = "";
    indent.appendFill(2 * (level + 2), ' ');
    VtDataFileWriter quoted(out, indent);
    for (int i = 0; i < 4; ++i)
      if (!texts[i]->isNull()) quoted.writeQuotedValue(kKeys[i], texts[i]->chars());
    VaWriteIndent(out, level + 1);
    out << "}\n";
  }
  VaWriteIndent(out, level);
  out << "}\n";
  return true;
}

}  // namespace

bool VaAnimData::writeEntries(std::ostream& out, int level) const {
  const std::ios::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  out.flags(std::ios::dec | std::ios::skipws);
  out.precision(6);
  EntryWriter w(out, level);
  bool ok = true;
  auto kindEntries = [&]() -> bool {
    // Every entry that is set is written: the kind's own first, then the
    // others that the reader takes after them (by the mixing rule).
    bool zentuSoFar = false, asfSoFar = false;
    auto acceptsZentu = [&] { return kind != VA_ANIM_ASF && !asfSoFar; };
    auto acceptsAsf = [&] { return kind != VA_ANIM_ZENTU && !zentuSoFar; };
    auto zentuPath = [&](const char* key, const VtPath& p, const char* message) {
      if (p.path.isNull() || !acceptsZentu()) return true;
      w.path(key, p.path);
      zentuSoFar = true;
      return !message || w.check(message);
    };
    auto zentuEntries = [&]() {
      if (!zentuPath("MODEL", model, "Unable to write model.") ||
          !zentuPath("MAPPING", mapping, "Unable to write mapping.") ||
          !zentuPath("MOTION", motion, "Unable to write motion.") ||
          !zentuPath("SCALING", scaling, "Unable to write scaling."))
        return false;
      if (!frameRate.isNull()) {
        if (!VtWritableFloats({frameRate.value()})) {
          VtReportError("Unable to write value for FRAME_RATE.");
          return false;
        }
        VaWriteIndent(out, level);
        out << "FRAME_RATE: " << floatText(frameRate.value()) << '\n';
      }
      zentuPath("EMGMAP", emgMap, nullptr);
      zentuPath("EMGDATA", emgData, nullptr);
      return true;
    };
    auto notesEntry = [&]() {
      if (notes.isNull() || kind != VA_ANIM_ZENTU) return;
      // Notes of one line without a line end are a value: as a block they
      // would come back with the line end the block gives its last line.
      if (notesNeedLineForm(notes) || !std::strchr(notes.chars(), '\n')) {
        VaWriteIndent(out, level);
        out << "NOTES: ";
        // The last line end is not continued: the reader gives it back to
        // notes of several lines, and a continued one would take the next
        // entry into the notes.
        // Carriage returns before a line end are dropped, as the reader
        // drops them; kept, they would hide a backslash before them.
        const char* s = notes.chars();
        size_t n = std::strlen(s);
        if (n > 0 && s[n - 1] == '\n') --n;
        while (n > 0 && s[n - 1] == '\r') --n;
        for (size_t i = 0; i < n; ++i) {
          if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') continue;
          if (s[i] == '\n') out << '\\';
          out << s[i];
        }
        // Nor may a backslash at the end continue it; the reader trims the
        // blank after it away.
        if (n > 0 && s[n - 1] == '\\') out << ' ';
        out << '\n';
        return;
      }
      VaWriteIndent(out, level);
      out << "NOTES {\n" << notes;
      if (notes.isEmpty() || notes.chars()[notes.length() - 1] != '\n') out << '\n';
      out << "}\n";
    };
    auto asfEntries = [&]() {
      if (!acceptsAsf()) return true;
      if (!asf.path.isNull()) {
        w.path("ASF", asf.path);
        asfSoFar = true;
        if (!w.check("Unable to write ASF entry.")) return false;
      }
      if (!amc.path.isNull()) {
        w.path("AMC", amc.path);
        asfSoFar = true;
        if (!w.check("Unable to write AMC entry.")) return false;
      }
      return true;
    };
    auto skinUnitsEntry = [&]() {
      if (skinUnits.isNull()) return true;
      VaWriteIndent(out, level);
      out << "SKIN_UNITS: ";
      VaWriteSkinUnits(out, skinUnits.value());
      out << '\n';
      return w.check("Unable to write SKIN_UNITS entry.");
    };
    auto skinsEntries = [&]() {
      if (additionalSkins.count()) {
        VaWriteIndent(out, level);
        out << "ADDITIONAL_SKINS {\n";
        for (const VaASFSkin& s : additionalSkins)
          if (!writeSkin(out, s, level + 1)) return false;
        VaWriteIndent(out, level);
        out << "}\n";
      }
      if (enabledSkinsSet) {
        VaWriteIndent(out, level);
        out << "ENABLED_SKINS: ";
        for (int i = 0; i < enabledSkins.count(); ++i) out << (i ? " " : "") << enabledSkins[i];
        out << '\n';
        return w.check("Unable to write ENABLED_SKINS entry.");
      }
      return true;
    };
    auto htrEntry = [&]() {
      if (htr.path.isNull()) return true;
      w.path("HTR", htr.path);
      return w.check("Unable to write HTR entry.");
    };
    auto skinEntry = [&]() {
      if (skin.path.isNull()) return true;
      w.path("SKIN", skin.path);
      return w.check("Unable to write SKIN entry.");
    };
    auto bvhEntry = [&](bool alwaysUnits) {
      if (!bvh.path.isNull()) {
        w.path("BVH", bvh.path);
        if (!w.check("Unable to write BVH entry.")) return false;
      }
      if ((!bvh.path.isNull() && alwaysUnits) || linearUnits != VA_SKIN_INCHES) {
        VaWriteIndent(out, level);
        out << "LINEAR_UNITS: ";
        VaWriteSkinUnits(out, linearUnits);
        out << '\n';
        return w.check("Unable to write LINEAR_UNITS entry.");
      }
      return true;
    };
    switch (kind) {
      case VA_ANIM_ZENTU:
        if (!zentuEntries()) return false;
        notesEntry();
        return asfEntries() && htrEntry() && bvhEntry(false) && skinEntry() && skinUnitsEntry() &&
               skinsEntries();
      case VA_ANIM_ASF:
        if (!asfEntries() || !skinUnitsEntry() || !skinsEntries()) return false;
        return zentuEntries() && htrEntry() && bvhEntry(false) && skinEntry();
      case VA_ANIM_HTR:
        if (!htrEntry() || !skinEntry() || !skinUnitsEntry()) return false;
        return zentuEntries() && asfEntries() && bvhEntry(false) && skinsEntries();
      case VA_ANIM_BVH:
        if (!bvhEntry(true) || !skinEntry() || !skinUnitsEntry()) return false;
        return zentuEntries() && asfEntries() && htrEntry() && skinsEntries();
      default:
        return true;
    }
  };

  if (!parentBody.isNull()) w.line("PARENT_BODY", parentBody);
  ok = kindEntries();
  if (ok && !audioFile.path.isNull()) {
    VaWriteIndent(out, level);
    out << "AUDIO {\n";
    EntryWriter a(out, level + 1);
    a.path("FILENAME", audioFile.path);
    a.line("ENABLED", audioEnabled ? "true" : "false");
    if (audioTimecodeRate != VT_TC_RATE_29_97 && VtTimecodeRateName(audioTimecodeRate))
      a.line("TIMECODE_RATE", VtTimecodeRateName(audioTimecodeRate));
    VaWriteIndent(out, level);
    out << "}\n";
  }
  const VtTimecodeStream byDefault = defaultMasterStream();
  for (int i = 0; ok && i < timecodeStreams.count(); ++i) {
    const VtTimecodeStream& s = timecodeStreams[i];
    if (s.name == "master" && s.bodyNames.count() == 0 && s.framesPerSecond == 30.0f && s.dropFrame == 0)
      continue;
    VaWriteIndent(out, level);
    out << "TIMECODE_STREAM {\n";
    EntryWriter t(out, level + 1);
    t.line("NAME", s.name);
    if (s.bodyNames.count()) {
      VaWriteIndent(out, level + 1);
      out << "BODIES {\n";
      for (const VtStr& b : s.bodyNames) {
        VaWriteIndent(out, level + 2);
        out << b << '\n';
      }
      VaWriteIndent(out, level + 1);
      out << "}\n";
    }
    VaWriteIndent(out, level + 1);
    out << "FRAMES_PER_SECOND: ";
    if (s.framesPerSecond == 0)
      out << "unknown";
    else
      out << floatText(s.framesPerSecond);
    out << '\n';
    t.line("DROP_FRAME", s.dropFrame == -1 ? "unknown" : s.dropFrame == 1 ? "true" : "false");
    VaWriteIndent(out, level);
    out << "}\n";
  }
  (void)byDefault;
  for (int i = 0; ok && i < subAnimations.count(); ++i) {
    const VaAnimData* sub = subAnimations[i];
    if (!sub->fileName.isNull()) {
      w.path("ANIMATION", sub->fileName);
      continue;
    }
    VaWriteIndent(out, level);
    out << "ANIMATION {\n";
    ok = sub->writeEntries(out, level + 1);
    VaWriteIndent(out, level);
    out << "}\n";
  }
  if (ok) {
    VtStr indent = "";
    indent.appendFill(2 * level, ' ');
    VtDataFileWriter writer(out, indent);
    for (const VtKeyNode& child : userData.children) child.write(writer);
  }
  out.flags(flags);
  out.precision(precision);
  return ok && bool(out);
}

bool VaAnimData::write(std::ostream& out) const {
  VtWriteDataFileHeader(out, kMagic, float(kVersion));
  if (!out) {
    VtReportError("Unable to write header version.");
    return false;
  }
  return writeEntries(out, 0);
}

bool VaAnimData::writeTo(const VtStr& path, const char* failure) {
  VhErrorMark mark;
  if (!VtSaveDocument(path, std::ios::out | std::ios::binary, failure, failure,
                      [this, &mark](std::ostream& out) { return write(out) && !errorSince(mark); }))
    return false;
  setModified(false);
  return true;
}

bool VaAnimData::writeFile(const VtStr& path) { return writeTo(path, "Unable to create '%s'."); }

bool VaAnimData::save() { return writeTo(fileName, "Unable to create \"%s\"."); }
