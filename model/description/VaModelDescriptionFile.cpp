// The version-2 graphic model file: a keyword text form of the model
// description, read section by section with the tag reader.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <istream>

#include "capture/VhErrorScope.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDataCache.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtIncludeChain.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

const char* const kMagic = "Vyr Graphic Model File";

// Key words are matched without regard to case, so "body" and "BODY" open the same section.
bool is(const VtStr& key, const char* word) { return key.compareNoCase(word) == 0; }

bool hasBlank(const VtStr& s) { return std::strchr(s.chars(), ' ') || std::strchr(s.chars(), '\t'); }

void unrecognized(const VtStr& key, const char* where = nullptr) {
  VtStr m = "Unrecognized key word \"" + key + "\"";
  if (where) {
    m += " in ";
    m += where;
    m += " section";
  }
  m += ".";
  VtReportErrorStr(m);
}

// Calls f(key, value, isValue) for every entry of a block; false as soon as
// the tag reader or f fails.
template <class F>
bool forEachEntry(const VtStr& text, F f) {
  VtISStream in(text.chars());
  for (;;) {
    VtStr key, value;
    bool isValue = false;
    if (!VtReadTag(in, key, value, &isValue)) return false;
    // A null key after a successful read marks the end of the block. A nested section arrives as
    // one value, which its own reader passes to forEachEntry again, so the calls nest as the
    // blocks do in the file.
    if (key.isNull()) return true;
    if (!f(key, value, isValue)) return false;
  }
}

// The keys a section must have, each with whether it was read: the first
// missing one gives "No KEY specified in SECTION section." (without a
// section, "No KEY specified.").
struct RequiredKey {
  bool present;
  const char* key;
};
// The list order decides which key is named when several are missing, since the loop stops at the
// first absent one: a BODY section with neither entry reports NAME and not COORDINATE_SYSTEM.
bool hasRequiredKeys(std::initializer_list<RequiredKey> keys, const char* section = nullptr) {
  for (const RequiredKey& k : keys) {
    if (k.present) continue;
    if (section)
      VtReportError("No %s specified in %s section.", k.key, section);
    else
      VtReportError("No %s specified.", k.key);
    return false;
  }
  return true;
}

// A name value: simple and without blanks, else the two messages.
bool nameValue(const VtStr& value, bool isValue, const char* spacesMessage, const char* invalidMessage,
               VtStr& out) {
  if (!isValue) {
    VtReportError("%s", invalidMessage);
    return false;
  }
  if (hasBlank(value)) {
    VtReportError("%s", spacesMessage);
    VtReportError("%s", invalidMessage);
    return false;
  }
  // Written at the end of its line, a final backslash would continue the
  // line into the next entry; a line break (from a continued line) would
  // end it early.
  if ((value.length() > 0 && value.chars()[value.length() - 1] == '\\') || std::strchr(value.chars(), '\n') ||
      std::strchr(value.chars(), '\r')) {
    VtReportError("%s", invalidMessage);
    return false;
  }
  // The target is written after the checks have passed, so a refused value leaves the earlier name
  // in place. Callers rely on this when they test the name for null to choose an error message.
  out = value;
  return true;
}

// The end of a block: only white space left.
bool atEnd(std::istream& in) {
  in >> std::ws;
  // Skipping white space sets the end flag when the text runs out, so trailing blanks and line
  // breaks count as the end and an empty block is at its end from the start.
  return in.eof();
}

// A value beyond the float range is a read failure: written as "inf" it
// would not read back.
bool readReal(std::istream& in, float& v) {
  // Reading into a double first lets the range test see the value: 1e39 fits a double but not a
  // float and is refused. On failure v is left as it was.
  double d;
  if (!(in >> d) || !std::isfinite(float(d))) return false;
  v = float(d);
  return true;
}

// Three numbers from a block stream; false at the end before x without a message.
bool VaMDReadPoint(std::istream& in, VtPoint& p, bool& ended) {
  // The flag tells a proper end from a broken triple, since both return false. For "1 2 3 4 5" the
  // first call succeeds; the second fails on the missing Z with ended still false, so the caller
  // treats it as an error.
  ended = false;
  if (atEnd(in)) {
    ended = true;
    return false;
  }
  if (!readReal(in, p.x)) {
    VtReportError("Error reading X coordinate.");
    return false;
  }
  if (!readReal(in, p.y)) {
    VtReportError("Error reading Y coordinate.");
    return false;
  }
  if (!readReal(in, p.z)) {
    VtReportError("Error reading Z coordinate.");
    return false;
  }
  return true;
}

VtStr expandedPath(const VtStr& value, const VtStr& directory) {
  // Variables are expanded before the test for a leading slash, so a value such as "$DIR/a.rgb"
  // whose variable holds an absolute path is not joined to the directory. A relative "a.rgb" is.
  // Without a directory the expanded value is returned as it is.
  VtStr s = VtStrExpandEnv(value);
  if (!directory.isNull() && !directory.isEmpty() && s.chars()[0] != '/') s = VtJoinPath(directory, s);
  return s;
}

// A base-10 int from the front of a text; false at the end of the text.
bool nextInt(const char*& p, long& v, bool& none) {
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  // Separates the end of the line from text that is no number: on "4 x" the first call gives 4 and
  // the second returns false with none false. Carriage returns count as blanks above, so lines
  // ending in CR LF read the same. Callers check the range of v before narrowing it to int.
  none = *p == 0;
  if (none) return false;
  char* end;
  errno = 0;
  v = std::strtol(p, &end, 10);
  if (end == p) return false;
  p = end;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Section readers

void VaMDBody::reportError(const char* text) const {
  // The name is known only once the NAME entry has been read, so a failure in an entry placed
  // before NAME gives the message without a body.
  if (name.isNull())
    VtReportErrorStr(VtStr(text) + ".");
  else
    VtReportErrorStr(VtStr(text) + " for body \"" + name + "\".");
}

bool VaMDCoordSystem::read(const VtStr& text) {
  // The -1 values replace whatever the object held before, so an earlier reading cannot show
  // through. Both entries are required, so a successful read overwrites them.
  translation = VtPoint(-1, -1, -1);
  rotation = VtPoint(-1, -1, -1);
  rotationOrder = VtDArray<int>{-1, -1, -1};
  bool haveTranslation = false, haveRotation = false;
  const bool ok = forEachEntry(text, [&](const VtStr& key, VtStr value, bool) {
    if (is(key, "TRANSLATION")) {
      VtPoint p;
      if (!value.parsePoint(&p)) {
        VtReportError("Unable to read value for TRANSLATION.");
        return false;
      }
      translation = p;
      haveTranslation = true;
      return true;
    }
    if (is(key, "ROTATION")) {
      VtPoint p;
      if (!value.parsePoint(&p)) {
        VtReportError("Unable to read value for ROTATION.");
        return false;
      }
      rotation = p;
      rotationOrder = VtDArray<int>{-1, -1, -1};
      for (int i = 0; i < 3; ++i) {
        // The axis letters are taken from the same value after its three numbers, as in "10 20 30
        // Z X Y", which gives the order {3, 1, 2}. The lambda takes the value by copy because the
        // parse calls work on it directly.
        VtStr axis = value.parseIdentifier();
        if (axis.isNull()) return false;
        int code = -1;
        if (axis.compareNoCase("X") == 0) code = 1;
        if (axis.compareNoCase("Y") == 0) code = 2;
        if (axis.compareNoCase("Z") == 0) code = 3;
        // A letter other than X, Y or Z keeps the code -1 and skips the duplicate test; the loop
        // below then reports the order as incomplete. "X Y X" fails here instead, at i = 2 against
        // j = 0.
        if (code > 0) {
          for (int j = 0; j < i; ++j) {
            if (rotationOrder[j] == code) {
              VtReportError(
                  "The \"%c\" component of the rotation order is specified more than once in the "
                  "COORDINATE_SYSTEM section.",
                  "XYZ"[code - 1]);
              return false;
            }
          }
        }
        rotationOrder[i] = code;
      }
      for (int i = 0; i < 3; ++i) {
        if (rotationOrder[i] < 0) {
          VtReportError("The rotation order has not been fully specified.");
          return false;
        }
      }
      haveRotation = true;
      return true;
    }
    unrecognized(key, "COORDINATE_SYSTEM");
    return false;
  });
  return ok &&
         hasRequiredKeys({{haveTranslation, "TRANSLATION"}, {haveRotation, "ROTATION"}}, "COORDINATE_SYSTEM");
}

// Reads one BODY block. NAME and COORDINATE_SYSTEM are required here, while a missing PARENT_NAME
// is left for VaModelDescription::parse, which also checks that the parent exists and that name
// and id are unique.
bool VaMDBody::read(const VtStr& text) {
  bool haveCoordinates = false, failed = false;
  const bool ok = forEachEntry(text, [&](const VtStr& key, VtStr value, bool isValue) {
    if (is(key, "NAME")) {
      if (!isValue) {
        VtReportError("Invalid value for NAME in BODY section.");
        return false;
      }
      for (const char* c = value.chars(); *c; ++c) {
        // The character tests are defined for unsigned char values, and a plain char above 127 may
        // be negative, hence the cast. Letters, digits and punctuation pass; blanks and control
        // characters do not.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (!std::isalnum(u) && !std::ispunct(u)) {
          VtReportErrorStr("Body name \"" + value + "\" has invalid characters.");
          return false;
        }
      }
      name = value;
      return true;
    }
    if (is(key, "ID")) {
      int v;
      if (!value.parseInt(&v)) {
        reportError("Unable to read ID");
        return false;
      }
      id = v;
      return true;
    }
    if (is(key, "COORDINATE_SYSTEM")) {
      if (!coordSystem.read(value)) {
        reportError("Unable to read COORDINATE_SYSTEM section");
        return false;
      }
      haveCoordinates = true;
      return true;
    }
    if (is(key, "PARENT_NAME")) {
      if (!isValue) {
        reportError("Invalid value for PARENT_NAME");
        return false;
      }
      parentName = value;
      if (hasBlank(value)) {
        VtReportError("Body names cannot contain spaces.");
        reportError("Invalid value for PARENT_NAME");
        // A parent name with blanks is reported, but reading goes on so that later entries of the
        // block can report their errors too. The flag makes the section fail at the end.
        failed = true;
      }
      return true;
    }
    reportError(("Unrecognized key word \"" + key + "\" in BODY section").chars());
    return false;
  });
  return ok && !failed &&
         hasRequiredKeys({{!name.isNull(), "NAME"}, {haveCoordinates, "COORDINATE_SYSTEM"}}, "BODY");
}

// Each entry is a number followed by a unit word, such as "LENGTH 0.0254 METERS". The pair is
// stored after both parts have been accepted, and the unit keeps the spelling of the file, so
// later comparisons must allow for case. Either entry may be absent, which leaves its earlier
// values.
bool VaModelDescription::readUnits(const VtStr& text) {
  return forEachEntry(text, [&](const VtStr& key, VtStr value, bool) {
    const bool length = is(key, "LENGTH");
    if (!length && !is(key, "ANGLE")) {
      unrecognized(key);
      return false;
    }
    const char* word = length ? "LENGTH" : "ANGLE";
    float scale;
    // A number beyond the float range reads as an infinite scale, which
    // would be written as "inf" and not read again.
    if (!value.parseFloat(&scale) || !std::isfinite(scale)) {
      VtReportError("Unable to read %s scale factor.", word);
      return false;
    }
    VtStr unit = value.parseIdentifier();
    if (unit.isNull()) {
      VtReportError("Unable to read %s units.", word);
      return false;
    }
    const bool known = length ? (unit.compareNoCase("INCHES") == 0 || unit.compareNoCase("METERS") == 0)
                              : (unit.compareNoCase("DEGREES") == 0 || unit.compareNoCase("RADIANS") == 0);
    if (!known) {
      VtReportErrorStr(VtStr("Unsupported ") + word + " units \"" + unit + "\".");
      return false;
    }
    if (length) {
      lengthScale = scale;
      lengthUnits = unit;
    } else {
      angleScale = scale;
      angleUnits = unit;
    }
    return true;
  });
}

bool VaMDSliderGroup::read(const VtStr& text) {
  return forEachEntry(text, [&](const VtStr& key, const VtStr& value, bool isValue) {
    if (is(key, "NAME"))
      return nameValue(value, isValue, "Slider group names cannot contain spaces.",
                       "Invalid value for NAME in SLIDER_GROUP section.", name);
    if (is(key, "SLIDERS")) {
      VtArray<VtStr> names;
      VtISStream in(value.chars());
      for (;;) {
        VtStr line;
        line.getLine(in);
        // A null line means the end of the text, while an empty one is just a blank line and is
        // skipped. The two must stay apart, or the list would end at its first blank line.
        if (line.isNull()) break;
        line.trimLeft();
        line.trimRight();
        if (line.isEmpty()) continue;
        if (hasBlank(line)) {
          VtReportError("Slider names cannot contain spaces.");
          VtReportError("Invalid value for slider name in SLIDERS section.");
          return false;
        }
        // A brace on a line of its own would open or close a block when
        // the file is read again.
        if (std::strchr(line.chars(), '{') || std::strchr(line.chars(), '}')) {
          VtReportError("Slider names cannot contain braces.");
          VtReportError("Invalid value for slider name in SLIDERS section.");
          return false;
        }
        // Written first on its line, a '#' would make the line a comment;
        // a backslash at its end would continue it into the next.
        if (line.chars()[0] == '#') {
          VtReportError("Slider names cannot begin with '#'.");
          VtReportError("Invalid value for slider name in SLIDERS section.");
          return false;
        }
        if (line.chars()[line.length() - 1] == '\\') {
          VtReportError("Slider names cannot end with '\\'.");
          VtReportError("Invalid value for slider name in SLIDERS section.");
          return false;
        }
        names.append(line);
      }
      // Sorting brings equal names together, which the loop below needs because it compares a name
      // with just the last one kept. The lines "smile", "blink", "smile" become "blink", "smile";
      // the order in the file is not preserved.
      std::sort(names.begin(), names.end(),
                [](const VtStr& a, const VtStr& b) { return std::strcmp(a.chars(), b.chars()) < 0; });
      VtArray<VtStr> unique;
      for (const VtStr& n : names)
        if (unique.isEmpty() || unique.last() != n) unique.append(n);
      setSliders(unique);
      return true;
    }
    unrecognized(key, "SLIDER_GROUP");
    return false;
  });
}

bool VaMDTexture::read(const VtStr& text, const VtStr& directory) {
  bool failed = false;
  const bool ok = forEachEntry(text, [&](const VtStr& key, VtStr value, bool isValue) {
    if (is(key, "NAME")) {
      VtStr n;
      if (!nameValue(value, isValue, "TEXTURE names cannot contain spaces.",
                     "Invalid value for NAME in TEXTURE section.", n))
        return false;
      // The test for blanks applies to the text in the file; the directory and the expanded
      // variables are added afterwards and may contain blanks.
      name = expandedPath(n, directory);
      return true;
    }
    if (is(key, "ALPHA_OVERRIDE_IMAGE")) {
      if (!isValue) {
        VtReportError("Invalid value for ALPHA_OVERRIDE_IMAGE in TEXTURE section.");
        return false;
      }
      alphaOverrideImage = expandedPath(value, directory);
      return true;
    }
    if (is(key, "TYPE")) {
      if (isValue && value.compareNoCase("2D_DECAL") == 0) {
        type = 0;
      } else if (isValue && value.compareNoCase("2D_ENV") == 0) {
        type = 1;
      } else if (isValue && value.compareNoCase("CUBE_ENV") == 0) {
        type = 2;
      } else {
        VtReportError("Invalid value for TYPE in TEXTURE section.");
        if (!isValue) return false;
        // An unknown word is reported and the rest of the section is still read, so further errors
        // come out in the same run. A TYPE that is not a simple value stops the section at once.
        failed = true;
      }
      return true;
    }
    if (is(key, "UNIT")) {
      if (!isValue) {
        VtReportError("Invalid value for UNIT in TEXTURE section.");
        return false;
      }
      int u;
      if (!value.parseInt(&u)) {
        VtReportError("Unable to read value for UNIT in TEXTURE section.");
        return false;
      }
      unit = u;
      return true;
    }
    if (is(key, "S_ATTRIBUTES") || is(key, "T_ATTRIBUTES")) {
      // The content of these entries is not examined; their presence alone selects the same type
      // as 2D_ENV. Entries act in file order, so a TYPE after this one replaces the choice.
      type = 1;
      return true;
    }
    unrecognized(key);
    return false;
  });
  return ok && !failed && hasRequiredKeys({{!name.isNull(), "NAME"}}, "TEXTURE");
}

bool VaMDMaterial::read(const VtStr& text, const VtStr& directory) {
  const bool ok = forEachEntry(text, [&](const VtStr& key, VtStr value, bool isValue) {
    if (is(key, "NAME"))
      return nameValue(value, isValue, "Material names cannot contain spaces.",
                       "Invalid value for NAME in MATERIAL section.", name);
    static const char* const colours[4] = {"EMISSION", "AMBIENT", "DIFFUSE", "SPECULAR"};
    // The targets run parallel to the colours array: index i must name the same colour in both, so
    // a new colour has to be added at the same position in each and the loop bound raised.
    VtNullable<VtPoint>* targets[4] = {&emission, &ambient, &diffuse, &specular};
    for (int i = 0; i < 4; ++i) {
      if (!is(key, colours[i])) continue;
      VtPoint p;
      if (!value.parsePoint(&p)) {
        VtReportError("Unable to read value for %s.", colours[i]);
        return false;
      }
      *targets[i] = p;
      return true;
    }
    if (is(key, "SHININESS") || is(key, "ALPHA")) {
      const bool shine = is(key, "SHININESS");
      float v;
      bool read = value.parseFloat(&v);
      // As for the colours: beyond the float range the value would be kept
      // as infinite and written back as no number.
      if (read && !std::isfinite(v)) {
        VtReportError("Invalid floating point value.");
        read = false;
      }
      if (!read) {
        VtReportError("Unable to read value for %s.", shine ? "SHININESS" : "ALPHA");
        return false;
      }
      (shine ? shininess : alpha) = v;
      return true;
    }
    if (is(key, "TEXTURE")) {
      // The texture is read into a local object and appended when complete, so a failing TEXTURE
      // section adds nothing. A material may hold several, kept in file order.
      VaMDTexture t;
      if (!t.read(value, directory)) {
        VtReportError("Unable to read TEXTURE section.");
        return false;
      }
      textures.append(t);
      return true;
    }
    // Shader entries are accepted and their content is dropped, so a file that carries them still
    // loads, but the description does not hold them.
    if (is(key, "VERTEX_SHADER") || is(key, "FRAGMENT_SHADER")) return true;
    unrecognized(key);
    return false;
  });
  if (!ok) return false;
  if (name.isNull()) {
    VtReportError("No NAME specified in MATERIAL section.");
    return false;
  }
  return true;
}

bool VaMDVertices::readCoordinates(const VtStr& text) {
  VtISStream in(text.chars());
  coordinates.clear();
  for (;;) {
    VtPoint p;
    bool ended;
    // Running out of text before an X is the normal end and gives true; stopping within a triple
    // gives false. An empty block therefore yields no coordinates and succeeds.
    if (!VaMDReadPoint(in, p, ended)) return ended;
    coordinates.append(p);
  }
}

namespace {

// The vertex index that ends a weight or vector record: a whole number from 1.
bool readVertexIndex(VtISStream& in, const char* section, int& index) {
  if (!(in >> index)) {
    VtReportError("Unable to read vertex index in %s section.", section);
    return false;
  }
  // Indices count from 1. The upper limit cannot be tested yet, because COORDINATES may follow
  // EFFECTS in the section; checkVertexEffects does it once the whole file has been read.
  if (index < 1) {
    VtReportError("Invalid vertex index (%d) in %s section.", index, section);
    return false;
  }
  return true;
}

}  // namespace

bool VaMDFlexVEffects::read(const VtStr& text) {
  return forEachEntry(text, [&](const VtStr& key, const VtStr& value, bool isValue) {
    if (is(key, "BODY"))
      return nameValue(value, isValue, "Body names cannot contain spaces.",
                       "Invalid value for BODY in FLEX section.", bodyName);
    if (is(key, "WEIGHTS")) {
      VtISStream in(value.chars());
      // A second WEIGHTS entry replaces the first instead of adding to it.
      weights.clear();
      // The text is a run of pairs, weight then vertex: "0.5 3 0.25 7" gives vertex 3 the weight
      // 0.5 and vertex 7 the weight 0.25. Line breaks have no meaning here, and a weight without
      // its index is an error.
      while (!atEnd(in)) {
        Weight w;
        if (!readReal(in, w.weight)) {
          VtReportError("Unable to read weighting in WEIGHTS section.");
          return false;
        }
        if (!readVertexIndex(in, "WEIGHTS", w.vertexIndex)) return false;
        weights.append(w);
      }
      return true;
    }
    unrecognized(key);
    return false;
  });
}

bool VaMDBlendVEffects::read(const VtStr& text) {
  const bool ok = forEachEntry(text, [&](const VtStr& key, const VtStr& value, bool isValue) {
    if (is(key, "SLIDER_GROUP"))
      return nameValue(value, isValue, "Slider group names cannot contain spaces.",
                       "Invalid value for SLIDER_GROUP in BLEND section.", sliderGroupName);
    if (is(key, "SLIDER_NAME"))
      return nameValue(value, isValue, "Slider names cannot contain spaces.",
                       "Invalid value for SLIDER_NAME in BLEND section.", sliderName);
    if (is(key, "VECTORS")) {
      VtISStream in(value.chars());
      vectors.clear();
      // A record is four numbers, the vector and then its vertex: "0 0.1 0 12" moves along Y for
      // vertex 12. The end is accepted between records, not inside one.
      while (!atEnd(in)) {
        Vector v;
        if (!readReal(in, v.x) || !readReal(in, v.y) || !readReal(in, v.z)) {
          VtReportError("Unable to read vector in VECTORS section.");
          return false;
        }
        if (!readVertexIndex(in, "VECTORS", v.vertexIndex)) return false;
        vectors.append(v);
      }
      return true;
    }
    unrecognized(key);
    return false;
  });
  // Both names must be present, but whether that group and slider exist is left to
  // checkBlendSliders, since the SLIDER_GROUP section may come later in the file.
  return ok &&
         hasRequiredKeys({{!sliderGroupName.isNull(), "SLIDER_GROUP"}, {!sliderName.isNull(), "SLIDER_NAME"}},
                         "BLEND");
}

bool VaMDVertexEffects::read(const VtStr& text) {
  return forEachEntry(text, [&](const VtStr& key, const VtStr& value, bool) {
    if (is(key, "FLEX")) {
      // Effects are read into a local object and added when complete. FLEX and BLEND entries may
      // be repeated and mixed, and each one adds a further effect.
      VaMDFlexVEffects f;
      if (!f.read(value)) {
        VtReportError("Unable to read FLEX effect.");
        return false;
      }
      addFlex(f);
      return true;
    }
    if (is(key, "BLEND")) {
      VaMDBlendVEffects b;
      if (!b.read(value)) {
        VtReportError("Unable to read BLEND effect.");
        return false;
      }
      addBlend(b);
      return true;
    }
    unrecognized(key);
    return false;
  });
}

bool VaMDVertices::read(const VtStr& text) {
  return forEachEntry(text, [&](const VtStr& key, const VtStr& value, bool isValue) {
    if (is(key, "NAME"))
      return nameValue(value, isValue, "Vertex group names cannot contain spaces.",
                       "Invalid value for NAME in VERTICES section.", name);
    if (is(key, "COORDINATES")) {
      if (!readCoordinates(value)) {
        VtReportError("Unable to read values for COORDINATES.");
        return false;
      }
      return true;
    }
    if (is(key, "EFFECTS")) {
      // Reading into a fresh object makes a repeated EFFECTS section replace the earlier effects
      // as a whole, and a failing one leave them as they were.
      VaMDVertexEffects fresh;
      if (!fresh.read(value)) {
        VtReportError("Unable to read EFFECTS section.");
        return false;
      }
      effects = fresh;
      return true;
    }
    unrecognized(key);
    return false;
  });
}

// Reads one element per line and adds it to the set. With closed set, "1 2 2 3 1" first loses the
// repeated 2 and then the closing 1, leaving 1 2 3. Repeats and elements that are too short give
// warnings and reading goes on; text that is no number and indices below 1 give errors and end it.
// Elements from earlier lines are then already in the set, so the caller must discard the group.
bool VaMDReadIndexLines(const VtStr& text, VaMDIndexSet& set, bool closed, bool twoSuffice,
                        const char* element) {
  VtISStream in(text.chars());
  std::vector<int> entries;
  for (;;) {
    VtStr line;
    line.getLine(in);
    if (line.isNull()) return true;
    entries.clear();
    const char* p = line.chars();
    for (;;) {
      long v;
      bool none;
      if (!nextInt(p, v, none)) {
        if (none) break;
        VtReportError("Unable to read vertex index.");
        return false;
      }
      // The test comes before the cast to int, so a number too large for int is refused instead of
      // being cut down to some other vertex.
      if (v < 1 || v > INT_MAX) {
        VtReportError("Indices must be greater than zero.");
        return false;
      }
      // Only neighbouring repeats are dropped. A vertex that returns later in the line, as in "1 2
      // 3 2 4", stays.
      if (!entries.empty() && entries.back() == int(v)) {
        VtReportWarning("Duplicate vertex in %s removed.", element);
        continue;
      }
      entries.push_back(int(v));
    }
    if (entries.empty()) continue;
    // A single entry has no closing vertex of its own to drop.
    if (closed && entries.size() > 1 && entries.front() == entries.back()) {
      VtReportWarning("Duplicate vertex in %s removed.", element);
      entries.pop_back();
    }
    // The length is tested after the repeats are gone: the polygon "1 2 1" shrinks to two entries
    // and is dropped with a warning, whereas a line element may keep those two.
    if (int(entries.size()) < (twoSuffice ? 2 : 3)) {
      VtReportWarning("Degenerate %s removed.", element);
      continue;
    }
    set.addElement(entries.data(), int(entries.size()));
  }
}

// The counterpart of VaMDReadIndexLines for entries that pair a vertex with a texture coordinate,
// such as "1/4 2/5 3/6". The same rules apply, except that an element needs three vertices in
// every case.
bool VaMDReadTexturedIndexLines(const VtStr& text, VaMDVertexIndexSet& set, bool closed,
                                const char* element) {
  VtISStream in(text.chars());
  std::vector<VaMDTVertexIndex> entries;
  for (;;) {
    VtStr line;
    line.getLine(in);
    if (line.isNull()) return true;
    entries.clear();
    const char* p = line.chars();
    for (;;) {
      long v, t;
      bool none;
      if (!nextInt(p, v, none)) {
        if (none) break;
        VtReportError("Unable to read vertex index.");
        return false;
      }
      if (v < 1 || v > INT_MAX) {
        VtReportError("Indices must be greater than zero.");
        return false;
      }
      // The text ended right after a vertex index, so its texture index is missing.
      if (*p == 0) {
        VtReportError("Unable to read delimiter.");
        return false;
      }
      // Whichever single character follows the vertex index is taken as the delimiter, so "1/4",
      // "1,4" and "1 4" read alike.
      ++p;
      // Here the texture index need only fit an int. Whether it lies within the coordinates is
      // tested at the end of VaMDGeometry::read, because TEXTURE_COORDINATES may come after the
      // groups.
      if (!nextInt(p, t, none) || t < INT_MIN || t > INT_MAX) {
        VtReportError("Unable to read texture coordinate index.");
        return false;
      }
      // Repeats are judged by the vertex alone and the first entry wins: "1/4 1/5" keeps 1/4 and
      // loses texture index 5. The closing vertex below is treated the same way.
      if (!entries.empty() && entries.back().vertexIndex == int(v)) {
        VtReportWarning("Duplicate vertex in %s removed.", element);
        continue;
      }
      entries.push_back({int(v), int(t)});
    }
    if (entries.empty()) continue;
    if (closed && entries.size() > 1 && entries.front().vertexIndex == entries.back().vertexIndex) {
      VtReportWarning("Duplicate vertex in %s removed.", element);
      entries.pop_back();
    }
    if (entries.size() < 3) {
      VtReportWarning("Degenerate %s removed.", element);
      continue;
    }
    set.addElement(entries.data(), int(entries.size()));
  }
}

bool VaMDMaterialGroup::read(const VtStr& text, const VtDArray<VaMDMaterial*>* materials) {
  return forEachEntry(text, [&](const VtStr& key, const VtStr& value, bool isValue) {
    if (is(key, "MATERIAL")) {
      if (!nameValue(value, isValue, "Material names cannot contain spaces.",
                     "Invalid value for MATERIAL in MATERIAL_GROUP section.", materialName))
        return false;
      // A null list means that the materials are external and the name cannot be checked.
      // Otherwise the material must already be known, so MATERIAL sections have to stand before
      // the GEOMETRY that uses them.
      if (materials) {
        bool found = false;
        for (VaMDMaterial* m : *materials) found |= m && m->name == materialName;
        if (!found) {
          VtReportErrorStr("Non-existant material '" + materialName +
                           "' specified in MATERIAL_GROUP section.");
          return false;
        }
      }
      return true;
    }
    if (is(key, "BONES")) {
      VtISStream in(value.chars());
      for (;;) {
        VaMDBone b;
        bool ended;
        if (!VaMDReadPoint(in, b.first, ended)) {
          // A bone is two points, and the text may end only before the first of them. Six numbers
          // make one bone; with nine, the second bone lacks its end point and the section fails.
          if (ended) return true;
          VtReportError("Unable to read BONE coordinates.");
          return false;
        }
        if (!VaMDReadPoint(in, b.second, ended)) {
          VtReportError("Unable to read BONE coordinates.");
          return false;
        }
        bones.append(b);
      }
    }
    struct Plain {
      const char* key;
      VaMDIndexSet* set;
      bool closed, two;
      const char* element;
      const char* failure;
    };
    // The two flags are closed and two. Polygons and lines lose a last vertex equal to the first,
    // while a strip may return to its start. Lines are content with two vertices; the others need
    // three.
    const Plain plain[] = {
        {"POLYGONS", &polygons, true, false, "polygon", "Unable to read vertex indices for POLYGON section."},
        {"TRIANGLE_STRIPS", &triangleStrips, false, false, "triangle strip",
         "Unable to read vertex indices for TRIANGLE_STRIPS section."},
        {"LINES", &lines, true, true, "line", "Unable to read vertex indices for LINES section."},
    };
    for (const Plain& k : plain) {
      if (!is(key, k.key)) continue;
      if (!VaMDReadIndexLines(value, *k.set, k.closed, k.two, k.element)) {
        VtReportError("%s", k.failure);
        return false;
      }
      return true;
    }
    if (is(key, "TEXTURED_POLYGONS") || is(key, "TEXTURED_TRIANGLE_STRIPS")) {
      const bool poly = is(key, "TEXTURED_POLYGONS");
      if (!VaMDReadTexturedIndexLines(value, poly ? texturedPolygons : texturedTriangleStrips, poly,
                                      poly ? "textured polygon" : "textured triangle strip")) {
        VtReportError("Unable to read vertex indices for %s section.",
                      poly ? "TEXTURED_POLYGONS" : "TEXTURED_TRIANGLE_STRIPS");
        return false;
      }
      return true;
    }
    if (key == "LINE_WIDTH") {
      VtStr v(value);
      int w;
      if (!v.parseInt(&w)) {
        VtReportError("Unable to read LINE_WIDTH.");
        return false;
      }
      // Widths below 1 are raised to 1 without a message, so 0 and -3 both give 1.
      lineWidth = w < 1 ? 1 : w;
      return true;
    }
    unrecognized(key);
    return false;
  });
}

bool VaMDGeometry::read(const VtStr& text, const VtDArray<VaMDMaterial*>* materials) {
  const bool ok = forEachEntry(text, [&](const VtStr& key, const VtStr& value, bool isValue) {
    if (is(key, "BODY"))
      return nameValue(value, isValue, "Body names cannot contain spaces.", "Invalid value for BODY.",
                       bodyName);
    if (is(key, "VERTICES"))
      return nameValue(value, isValue, "Vertex group names cannot contain spaces.",
                       "Invalid value for VERTICES.", verticesName);
    if (is(key, "TEXTURE_COORDINATES")) {
      VtISStream in(value.chars());
      textureCoords.clear();
      while (!atEnd(in)) {
        VaTextureCoords c;
        if (!readReal(in, c.s) || !readReal(in, c.t)) {
          VtReportError("Error reading texture coordinate.");
          return false;
        }
        textureCoords.append(c);
      }
      return true;
    }
    if (is(key, "MATERIAL_GROUP")) {
      VaMDMaterialGroup g;
      if (!g.read(value, materials)) {
        // The group's name is known here only if its MATERIAL entry was read before the failure,
        // so the message with the name depends on the order of the entries.
        if (g.materialName.isNull())
          VtReportError("Unable to read MATERIAL_GROUP section.");
        else
          VtReportErrorStr("Unable to read MATERIAL_GROUP section \"" + g.materialName + "\".");
        return false;
      }
      addMaterialGroup(g);
      return true;
    }
    unrecognized(key);
    return false;
  });
  if (!ok) return false;
  // This test waits for the end of the block because the groups may come before the coordinates.
  // Texture indices count from 1: with four coordinates 1 to 4 are valid, and 0 or 5 fails.
  // Without coordinates n is 0 and one textured element is enough to fail.
  const int n = textureCoords.count();
  bool inRange = true;
  VaForEach(materialGroups, [&](VaMDMaterialGroup* g) {
    for (const VaMDTVertexIndex& i : g->texturedPolygons.indices)
      inRange &= i.textureIndex >= 1 && i.textureIndex <= n;
    for (const VaMDTVertexIndex& i : g->texturedTriangleStrips.indices)
      inRange &= i.textureIndex >= 1 && i.textureIndex <= n;
  });
  if (!inRange) {
    VtReportError("Invalid texture coordinate index.");
    return false;
  }
  return true;
}

// Records what to include and how to adjust its bodies, without opening the file. FILE_NAME is
// required; the offset and the suffix are optional.
bool VaMDInclude::read(const VtStr& text) {
  const bool ok = forEachEntry(text, [&](const VtStr& key, VtStr value, bool) {
    if (is(key, "FILE_NAME")) {
      fileName = VtStrExpandEnv(value);
      return true;
    }
    if (is(key, "BODY_ID_OFFSET")) {
      int v;
      if (!value.parseInt(&v)) {
        VtReportErrorStr("Invalid value for " + key + ".");
        return false;
      }
      bodyIdOffset = v;
      return true;
    }
    if (is(key, "BODY_NAME_SUFFIX")) {
      bodyNameSuffix = value;
      return true;
    }
    unrecognized(key);
    return false;
  });
  return ok && hasRequiredKeys({{!fileName.isNull(), "FILE_NAME"}});
}

// ---------------------------------------------------------------------------
// Checks after parsing

bool VaMDMaterialGroup::checkVertexIndices(int n) const {
  struct Plain {
    const VaMDIndexSet* set;
    const char* word;
  };
  // Testing against the upper limit is enough, because the index readers have already refused
  // values below 1. Index n itself is valid, as vertices count from 1.
  auto plainOver = [n](const VaMDIndexSet& s, const char* word) {
    for (int i : s.indices)
      if (i > n) {
        VtReportError("A %s references a vertex (%d) that does not exist.", word, i);
        return false;
      }
    return true;
  };
  auto texturedOver = [n](const VaMDVertexIndexSet& s, const char* word) {
    for (const VaMDTVertexIndex& i : s.indices)
      if (i.vertexIndex > n) {
        VtReportError("A %s references a vertex (%d) that does not exist.", word, i.vertexIndex);
        return false;
      }
    return true;
  };
  // The chain stops at the first set with a bad index, so one message is reported per group.
  return plainOver(polygons, "POLYGON") && texturedOver(texturedPolygons, "TEXTURED_POLYGON") &&
         plainOver(triangleStrips, "TRIANGLE_STRIP") &&
         texturedOver(texturedTriangleStrips, "TEXTURED_TRIANGLE_STRIP") && plainOver(lines, "LINE");
}

bool VaModelDescription::checkGeometries() const {
  for (const VaMDGeometry* g : geometries) {
    if (!g) continue;
    // With external bodies the names cannot be looked up here, so the test is skipped.
    if (!bodiesExternal && !findBody(g->bodyName)) {
      VtReportError("A GEOMETRY section specifies an undefined body name (%s).", g->bodyName.chars());
      return false;
    }
    const VaMDVertices* set = nullptr;
    for (const VaMDVertices* v : vertices) {
      // A geometry without a VERTICES name takes the first unnamed set, and one with a name takes
      // the first set of that name. A named set that is not found is an error, but a missing
      // unnamed set matters only if the geometry has elements.
      if (v && (g->verticesName.isNull() ? v->name.isNull() : v->name == g->verticesName)) {
        set = v;
        break;
      }
    }
    if (!g->verticesName.isNull() && !set) {
      VtReportErrorStr("GEOMETRY for body \"" + g->bodyName + "\" specifies a VERTICES set (" +
                       g->verticesName + ") that does not exist.");
      return false;
    }
    if (!set) {
      // Elements index a vertex set; without one they could not be built.
      if (g->hasElements()) {
        VtReportErrorStr("GEOMETRY for body \"" + g->bodyName + "\" has elements but no VERTICES set.");
        return false;
      }
      continue;
    }
    bool ok = true;
    VaForEach(g->materialGroups, [&](VaMDMaterialGroup* grp) {
      // The loop over the groups runs on after a failure, so ok is tested first to keep later
      // groups from adding messages.
      if (ok && grp && !grp->checkVertexIndices(set->coordinates.count())) {
        VtReportErrorStr("Invlalid vertex in GEOMETRY for body " + g->bodyName + ".");
        ok = false;
      }
    });
    if (!ok) return false;
  }
  return true;
}

bool VaModelDescription::checkVertexEffects() const {
  for (const VaMDVertices* v : vertices) {
    if (!v) continue;
    const int n = v->coordinates.count();
    const VtStr name = v->name.isNull() ? VtStr("unnamed") : v->name;
    // Zero serves as "nothing found", which works because stored indices start at 1. The first bad
    // index is kept, with flex effects looked at before blend effects.
    int bad = 0;
    VaForEach(v->effects.flex, [&](VaMDFlexVEffects* f) {
      for (const auto& w : f->weights)
        if (!bad && w.vertexIndex > n) bad = w.vertexIndex;
    });
    VaForEach(v->effects.blend, [&](VaMDBlendVEffects* b) {
      for (const auto& x : b->vectors)
        if (!bad && x.vertexIndex > n) bad = x.vertexIndex;
    });
    if (bad) {
      VtStr m;
      m.format("A vertex effect of the VERTICES set (%s) references a vertex (%d) that does not exist.",
               name.chars(), bad);
      VtReportErrorStr(m);
      return false;
    }
  }
  return true;
}

bool VaModelDescription::checkBlendSliders() const {
  for (const VaMDVertices* v : vertices) {
    if (!v) continue;
    const VaMDBlendVEffects* failed = nullptr;
    bool missingGroup = false;
    VaForEach(v->effects.blend, [&](VaMDBlendVEffects* b) {
      // As the loop cannot be left early, this keeps the first failing effect; missingGroup then
      // tells whether its group or its slider was at fault.
      if (failed) return;
      const VaMDSliderGroup* group = nullptr;
      for (const VaMDSliderGroup* g : sliderGroups)
        if (!group && g && g->name == b->sliderGroupName) group = g;
      if (!group) {
        failed = b;
        missingGroup = true;
      } else if (group->sliderIndex(b->sliderName) == -1) {
        failed = b;
      }
    });
    if (!failed) continue;
    if (missingGroup)
      VtReportErrorStr("Undefined slider group '" + failed->sliderGroupName + "' used in the blend effects.");
    else
      VtReportErrorStr("Invalid slider name '" + failed->sliderName + "' used in the blend effects.");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The file

bool VaModelDescription::checkHeader(std::istream& in, float* version) {
  VtStr line;
  line.read(in, 80, '\n');
  if (in.fail()) {
    VtReportError("Unable to read from file.");
    return false;
  }
  in.ignore(1);  // the line break
  if (line.compareStart(kMagic) != 0) {
    VtReportError("Invalid datafile type.");
    return false;
  }
  double v = 0;
  if (!VtReadVersionTag(in, v)) return false;
  // Together the two tests let just 2.0 through: 2.1 exceeds the limit, 1.9 truncates to 1, and a
  // value that is not a number fails the second comparison.
  if (v > 2.0 || std::trunc(v) != 2.0) {  // no cast: v may lie beyond the int range
    VtReportError("Unsupported datafile version %.2f. Application supports version %.2f.", v, 2.0);
    return false;
  }
  // The caller's version is written on success alone, so after a failed check it still holds its
  // old value.
  if (version) *version = float(v);
  return true;
}

// Reads sections until END or the end of the stream and adds what they hold to this description.
// Bodies must follow their parents and geometries their materials, as those are looked up at once.
// Other references are checked after the loop. A failure leaves the sections read so far in place,
// so the object should not be used after a false result.
bool VaModelDescription::parse(std::istream& in, const VtStr& directory) {
  int count = 0;
  bool afterInclude = false;
  for (;;) {
    VtStr key, value;
    bool isValue = false;
    if (!VtReadTag(in, key, value, &isValue)) return false;
    if (key.isNull()) break;
    // Text after END is not read by this function, so it can hold anything.
    if (is(key, "END")) break;
    if (is(key, "COMMENT")) {
    } else if (is(key, "BODIES") || is(key, "MATERIALS")) {
      const bool bodiesKey = is(key, "BODIES");
      if (!isValue || value != "EXTERNAL") {
        VtReportError("Invalid value for %s section.", bodiesKey ? "BODIES" : "MATERIALS");
        return false;
      }
      (bodiesKey ? bodiesExternal : materialsExternal) = true;
    } else if (is(key, "COMBINE_VERTEX_NORMALS")) {
      VtStr v(value);
      bool b;
      if (!isValue || !v.parseBool(&b)) {
        VtReportError("Invalid value for COMBINE_VERTEX_NORMALS.");
        return false;
      }
      combineVertexNormals = b;
    } else if (is(key, "UNITS")) {
      if (!readUnits(value)) {
        VtReportError("Unable to read UNITS section.");
        return false;
      }
    } else if (is(key, "BODY")) {
      VaMDBody b;
      if (!b.read(value)) {
        VtReportError("Unable to read BODY section.");
        return false;
      }
      if (b.parentName.isNull()) {
        VtReportErrorStr("No parent specified for body " + b.name + ".");
        return false;
      }
      // GLOBAL stands for the root and needs no BODY section. Other parents must have been read
      // already, which also rules out loops, since a body cannot name itself or a later one.
      if (b.parentName.compareNoCase("GLOBAL") != 0 && !findBody(b.parentName)) {
        VtReportErrorStr("Body \"" + b.name + "\" specifies an undefined parent body \"" + b.parentName +
                         "\".");
        return false;
      }
      if (findBody(b.name)) {
        VtReportErrorStr("Multiple bodies have name \"" + b.name + "\".");
        return false;
      }
      // The id is optional, and bodies without one are not compared.
      if (!b.id.isNull() && findBodyById(b.id.value())) {
        VtReportError("Multiple bodies have id %d.", b.id.value());
        return false;
      }
      addBody(b);
    } else if (is(key, "SLIDER_GROUP")) {
      VaMDSliderGroup g;
      if (!g.read(value)) {
        VtReportError("Unable to read SLIDER_GROUP section.");
        return false;
      }
      addSliderGroup(g);
    } else if (is(key, "MATERIAL")) {
      VaMDMaterial m;
      if (!m.read(value, directory)) {
        VtReportError("Unable to read MATERIAL section.");
        return false;
      }
      if (findMaterial(m.name)) {
        VtReportErrorStr("Multiple materials have name \"" + m.name + "\".");
        return false;
      }
      addMaterial(m);
    } else if (is(key, "VERTICES")) {
      VaMDVertices v;
      if (!v.read(value)) {
        if (v.name.isNull())
          VtReportError("Unable to read VERTICES section.");
        else
          VtReportErrorStr("Unable to read \"" + v.name + "\" VERTICES section.");
        return false;
      }
      addVertices(v);
    } else if (is(key, "GEOMETRY")) {
      VaMDGeometry g;
      // The materials read so far are handed down for checking the group names; with external
      // materials null is passed and the check is left out. MATERIALS EXTERNAL must therefore come
      // before the first geometry that needs it.
      if (!g.read(value, materialsExternal ? nullptr : &materials)) {
        if (g.bodyName.isNull())
          VtReportError("Unable to read GEOMETRY section.");
        else
          VtReportErrorStr("Unable to read GEOMETRY section \"" + g.bodyName + "\".");
        return false;
      }
      addGeometry(g);
    } else if (is(key, "INCLUDE")) {
      VaMDInclude inc;
      if (!inc.read(value)) {
        VtReportErrorStr("Unable to read " + key + " section.");
        return false;
      }
      addInclude(inc);
      afterInclude = true;
    } else {
      unrecognized(key);
      return false;
    }
    // Cancelling is polled after the 40th, 80th and so on entry, comments included, which keeps
    // its cost low in long files. A cancelled read returns false like a failed one.
    if (++count % 40 == 0 && VtCheckCanceled()) return false;
    // The test runs after the entry has been handled. An INCLUDE sets the flag and passes itself;
    // after it, further includes and comments are accepted, and END has already left the loop.
    if (afterInclude && !is(key, "COMMENT") && !is(key, "INCLUDE")) {
      VtReportErrorStr(key + " cannot occur after an INCLUDE section.");
      return false;
    }
  }
  // These checks wait until everything is read, because a GEOMETRY may stand before its BODY or
  // VERTICES section, and a blend effect before its slider group. The first that fails ends the
  // reading.
  return checkGeometries() && checkVertexEffects() && checkBlendSliders();
}

bool VaModelDescription::read(std::istream& in, const VtStr& directory, bool resolve, const VtStr& cacheKey) {
  // A top-level read starts with an empty error list and an empty chain. Code that must keep
  // earlier messages has to use readContinuing, which does not clear them.
  VtGlobalExceptionHandler().clear();
  std::vector<std::string> chain;
  return readOnChain(in, directory, resolve, cacheKey, chain);
}

bool VaModelDescription::readContinuing(std::istream& in, const VtStr& directory, bool resolve,
                                        const VtStr& cacheKey) {
  std::vector<std::string> chain;
  if (!cacheKey.isNull()) {
    // The chain starts with the file being read itself, so the resolving of includes knows of it
    // even though the stream was opened elsewhere. A path with no canonical form is left out.
    const std::string canonical = VtCanonicalPath(cacheKey.chars());
    if (!canonical.empty()) chain.push_back(canonical);
  }
  return readOnChain(in, directory, resolve, cacheKey, chain);
}

bool VaModelDescription::read(std::istream& in, const VtStr& directory, bool resolve) {
  return read(in, directory, resolve, VtStr());
}

// The common end of the read functions: it takes the description from the cache or parses it, then
// resolves the includes if asked. The header must have been consumed by then, as parse starts at
// the first section.
bool VaModelDescription::readOnChain(std::istream& in, const VtStr& directory, bool resolve,
                                     const VtStr& cacheKey, std::vector<std::string>& chain) {
  VhErrorMark mark;
  VaModelDataCache* cache = VaModelDataCache::current();
  // A hit in the cache means that the stream is not read at all. Without a key or a current cache
  // the text is parsed.
  VaModelDescription* cached = !cacheKey.isNull() && cache ? cache->lookUp(cacheKey.chars()) : nullptr;
  if (cached) {
    *this = *cached;
  } else {
    // The mark is asked as well as the result, so an error that was reported while parse still
    // returned true also fails the read and keeps the description out of the cache.
    if (!parse(in, directory) || mark.errorSince()) return false;
    // Stored before the includes are resolved, so the cached copy holds this file's own content
    // and serves reads with and without resolve. Moving this below the resolving would mix
    // included parts into it.
    if (!cacheKey.isNull()) VaModelDataCache::storeInCurrent(cacheKey, *this);
  }
  if (resolve && !resolveIncludesOnChain(chain)) return false;
  return !mark.errorSince();
}

bool VaModelDescription::readWithHeader(std::istream& in, const VtStr& directory, bool resolve,
                                        const VtStr& cacheKey) {
  // Cleared before the header check, so that the messages of a bad header survive; calling read()
  // after the check would clear the list a second time.
  VtGlobalExceptionHandler().clear();
  if (!checkHeader(in)) {
    VtReportError("File is not a valid %s.", kMagic);
    return false;
  }
  std::vector<std::string> chain;
  return readOnChain(in, directory, resolve, cacheKey, chain);
}

bool VaModelDescription::readWithHeader(std::istream& in, const VtStr& directory, bool resolve) {
  return readWithHeader(in, directory, resolve, VtStr());
}

bool VaModelDescription::readFile(const char* path, bool resolve) {
  VtGlobalExceptionHandler().clear();
  std::vector<std::string> chain;
  return readFileOnChain(path, resolve, chain);
}

bool VaModelDescription::readFileOnChain(const char* path, bool resolve, std::vector<std::string>& chain) {
  VhErrorMark mark;
  VtCompIFStream in;
  in.open(VtStr(path), VtGlobalExceptionHandler());
  // Opening reports its errors to the global handler, and the mark finds them. The stream test
  // below covers a failed open that left no message.
  if (mark.errorSince()) return false;
  if (!in.good()) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  VtStr directory = VtDirName(VtStr(path));
  // A bare file name has no directory part, and "." makes its relative texture names refer to the
  // current directory.
  if (directory.isNull()) directory = ".";
  const std::string canonical = VtCanonicalPath(path);
  // The path stays on the chain while this file and its includes are read. No return may be added
  // between here and the pop, or the caller would get its chain back with one entry too many.
  chain.push_back(canonical);
  bool ok = checkHeader(in);
  if (!ok) VtReportError("File is not a valid %s.", kMagic);
  if (ok) ok = readOnChain(in, directory, resolve, VtStr(path), chain);
  chain.pop_back();
  in.close();
  // Asked after the close, so an error reported while closing also fails the read. For nested
  // files each level adds its own message, which shows the path from the innermost file outwards.
  if (!ok || mark.errorSince()) {
    VtReportError("Unable to read '%s'.", path);
    return false;
  }
  return true;
}

bool VaModelDescription::readFileVersion(const char* fileName, float* version, VtExceptionHandler& handler) {
  VtCompIFStream in;
  in.open(VtStr(fileName), handler);
  if (!in.good()) return false;
  // The header check reports on the process-wide chain; its messages are
  // moved to the caller's handler.
  VhChainAside aside;
  const bool ok = checkHeader(in, version);
  // The messages are copied to the caller while the global handler still holds them, so this has
  // to stay ahead of the drop.
  VhAppendEntries(handler, VtGlobalExceptionHandler());
  aside.drop();
  // A decompressing program must be read to its end before it can finish.
  char buffer[1024];
  // The count is tested too because the last short block makes read fail although it delivered
  // data. With 1500 bytes left, the first pass takes 1024, the second fails with 476, and the
  // third gets 0 and ends the loop.
  if (!in.pipePath().isNull())
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    }
  in.close();
  return ok;
}
