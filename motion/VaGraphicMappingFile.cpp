// The graphic mapping file: header, counts, one positional record per body
// map, then MATERIAL_TEXTURE_INDEX_MAPS, BLEND_EFFECT_MAP and INCLUDE sections.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <set>

#include "capture/VhErrorScope.h"
#include "model/VaBody.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaTaggedValue.h"
#include "problem/VhIncludeChain.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

const char* const kMagic = "Vyr Graphic Mapping File";
const double kVersion = 1.0;

// magicChars says how much of the first line is kept and must fit the 82-byte buffer together with
// the closing zero. On success the stream stands just behind the version number.
bool readHeader(std::istream& in, int magicChars) {
  char line[82];
  if (!in.getline(line, magicChars + 1)) {
    // A longer first line is fine: only its start is looked at.
    if (in.gcount() == magicChars && !in.eof()) {
      // getline sets the fail bit when the line is longer than its limit. The bit has to go before
      // ignore can skip the rest, or the version would be looked for in the middle of line one.
      in.clear();
      in.ignore(1 << 20, '\n');
    } else {
      VtReportError("Error reading file.");
      return false;
    }
  }
  if (std::strncmp(line, kMagic, std::strlen(kMagic)) != 0) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  // Passes over the one character in front of the number, the v of "v1.0" as write puts it.
  in.get();
  double version = 0;
  if (!(in >> version)) {
    VtReportError("Unable to read datafile version number.");
    return false;
  }
  // The whole part decides: 1.0 and 1.7 are read, 0.9 and 2.0 are refused.
  if (std::floor(version) != 1.0) {
    VtReportError("Unsupported datafile version %.2f.  Application uses version %.2f.", version, kVersion);
    return false;
  }
  return true;
}

}  // namespace

bool VaCheckMappingHeader(std::istream& in) { return readHeader(in, 80); }

bool VaValidateMappingFile(const VtStr& path) {
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Unable to open file '%s'.", path.chars());
    return false;
  }
  // The header text has 24 characters, so 30 are enough to compare it. The body records are not
  // looked at, so true here does not mean that read will succeed.
  const bool ok = readHeader(in, 30);
  if (!ok) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Invalid datafile.");
  }
  in.clear();
  in.close();
  return ok;
}

// ------------------------------------------------------------ one record

bool VaUnlockedBodyMap::read(std::istream& in) {
  // A record is the body id, six codes in the order the transforms are listed, then one value for
  // each code from 1 to 6. Transforms are appended after the last value has been read, so a failed
  // read may leave bodyId set but adds no transform.
  int id;
  if (!(in >> id)) {
    VtReportError("Error reading body id\n");
    return false;
  }
  if (id < 1 || id > VaMaxBodyId) {
    VtReportError("Invalid body id %d in body map.", id);
    return false;
  }
  bodyId = id;
  int codes[6];
  bool seen[7] = {false, false, false, false, false, false, false};
  for (int& c : codes) {
    if (!(in >> c)) {
      VtReportError("Cannot read transformation type for body id %d.", id);
      return false;
    }
    if (c < 1 || c > 6) {
      VtReportError("Invalid transformation type (%d) for body id %d.", c, id);
      return false;
    }
    if (seen[c]) {
      // The same transform would be listed twice and a degree of freedom lost.
      VtReportError("Transformation type %d is given twice for body id %d.", c, id);
      return false;
    }
    seen[c] = true;
  }
  VaUnlockedTransform* byCode[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  auto release = [&] {
    for (VaUnlockedTransform* t : byCode) delete t;
  };
  // The values come by code, not in listed order: after the codes 4 5 6 1 2 3 the first value
  // still belongs to code 1.
  for (int k = 1; k <= 6; ++k) {
    int v;
    if (!(in >> v)) {
      VtReportError("Unable to read system variable id for transform #%d, body %d.", k, id);
      release();
      return false;
    }
    // Frames are sized by the highest id a mapping uses: no id beyond what a
    // motion can hold.
    if (v > VaMaxSysVars) {
      VtReportError("Invalid system variable id %d for transform #%d, body %d.", v, k, id);
      release();
      return false;
    }
    // A value from 0 up is the id of a single variable, where 0 is what writeBodyMap puts for a
    // missing transform. A negative one opens a linear combination.
    if (v >= 0) {
      byCode[k] = VaNewTransformForDof(k, v);
      continue;
    }
    double constant;
    // A value beyond the float range would be stored as infinity and written as "inf".
    if (!(in >> constant) || !std::isfinite(float(constant))) {
      VtReportError("Unable to read constant for linear combination for transform #%d, body %d.", k, id);
      release();
      return false;
    }
    // The count of terms is stored as its negative less 1: -3 means two terms, and -1 a constant
    // alone. "-3 0.5 12 1 15 -2" is the constant 0.5 with coefficient 1 for variable 12 and -2 for
    // variable 15. long long keeps the negation of the smallest int from overflowing.
    const long long n = -(long long)v - 1;
    if (n > VaMaxCombinationTerms) {
      VtReportError("Cannot read sysvar/coefficent pair for transform #%d, body id %d.", k, id);
      release();
      return false;
    }
    VtDArray<int> ids;
    VtDArray<float> coefficients;
    for (long long i = 0; i < n; ++i) {
      int sv;
      double c;
      if (!(in >> sv >> c) || !std::isfinite(float(c))) {
        VtReportError("Cannot read sysvar/coefficent pair for transform #%d, body id %d.", k, id);
        release();
        return false;
      }
      if (sv < 1 || sv > VaMaxSysVars) {
        VtReportError("Invalid system variable id in linear combination for transform #%d, body id %d.", k,
                      id);
        release();
        return false;
      }
      ids.append(sv);
      coefficients.append(float(c));
    }
    byCode[k] = VaNewCombTransformForDof(k, ids, coefficients, float(constant));
  }
  for (int c : codes) {
    append(byCode[c]);
    byCode[c] = nullptr;
  }
  normalizeOrder();
  return true;
}

VaUnlockedBodyMap* VaReadBodyMap(std::istream& in) {
  VaUnlockedBodyMap* m = new VaUnlockedBodyMap;
  if (!m->read(in)) {
    delete m;
    return nullptr;
  }
  return m;
}

// --------------------------------------------------------------- sections

namespace {

// The next white-space-delimited word of a block's text, or null at its end.
VtStr nextWord(std::istream& in) {
  std::string w;
  if (!(in >> w)) return VtStr();
  return VtStr(w.c_str());
}

// A missing word is not a number either, which is how an entry cut short is caught: with "5 7 9"
// the second pair lacks its variable id.
bool wholeInt(const VtStr& word, int* v) { return !word.isNull() && word.toInt(v); }

}  // namespace

bool VaGraphicMapping::readMaterialTextureIndexSection(std::istream& in) {
  for (;;) {
    const VtStr a = nextWord(in);
    if (a.isNull()) return true;
    const VtStr b = nextWord(in);
    int material, sysVar;
    if (!wholeInt(a, &material) || !wholeInt(b, &sysVar)) {
      VtReportError("Invalid material texture index entry '%s %s'.", a.chars(), b.isNull() ? "" : b.chars());
      return false;
    }
    if (material < 1) {
      VtReportError("Invalid material id '%d' specified.", material);
      return false;
    }
    if (sysVar < 1) {
      VtReportError("Invalid sysvar id '%d' specified.", sysVar);
      return false;
    }
    materialTextureIndexMaps.append(VaMaterialTextureIndexMap{material, sysVar});
  }
}

bool VaGraphicMapping::readBlendEffectSection(std::istream& in) {
  // Kept across the loop, so one SLIDER_GROUP line serves each SLIDERS block after it until the
  // next such line, and it must come before the first block.
  VtStr group;
  for (;;) {
    VtStr key, value;
    bool isLine = false;
    if (!VtReadTag(in, key, value, &isLine)) return false;
    if (key.isNull()) return true;
    if (key.compareNoCase("SLIDER_GROUP") == 0) {
      if (!isLine) {
        VtReportError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
        return false;
      }
      // A line break (from a continued line) would end the name early when written.
      if (std::strpbrk(value.chars(), " \t\n\r")) {
        VtReportError("Slider group names cannot contain spaces.");
        VtReportError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
        return false;
      }
      group = value;
    } else if (key.compareNoCase("SLIDERS") == 0) {
      VtISStream body(value.chars());
      VaBlendEffectMap map;
      std::set<VtStr> names;
      // Holds the first repeated name. It is reported after the block has been read through, so a
      // bad id further on is reported instead. Repeats are refused even with equal ids.
      VtStr twice;
      for (;;) {
        const VtStr name = nextWord(body);
        if (name.isNull()) break;
        const VtStr idText = nextWord(body);
        int id;
        if (idText.isNull() || !idText.toInt(&id)) {
          VtReportError("Unable to read sysvar id from SLIDERS section.");
          return false;
        }
        if (id < 1 || id > VaMaxSysVars) {
          VtReportError("Invalid sysvar id '%d' specified.", id);
          return false;
        }
        // Each slider is written first on its line, where a '#' would make
        // the line a comment and a '}' would end the block.
        if (name.chars()[0] == '#' || name.chars()[0] == '}') {
          VtReportError("Slider names cannot begin with '%c'.", name.chars()[0]);
          VtReportError("Invalid value for slider name in SLIDERS section.");
          return false;
        }
        if (!names.insert(name).second && twice.isNull()) twice = name;
        map.sliders.append(VaBlendEffectSlider{name, id});
      }
      if (!twice.isNull()) {
        VtReportError("Slider %s appears multiple times with different mappings.", twice.chars());
        return false;
      }
      if (group.isNull()) {
        VtReportError("No SLIDER_GROUP specified in BLEND_EFFECT_MAP section.");
        return false;
      }
      map.sliderGroup = group;
      blendEffectMaps.append(map);
    } else {
      VtReportError("Unrecognized key word \"%s\" in BLEND_EFFECT_MAP section.", key.chars());
      return false;
    }
    if (in.eof()) return true;
  }
}

bool VaGraphicMapping::readIncludeSection(std::istream& in) {
  // The offsets keep their defaults when the block leaves them out: 0 for bodies and -1 for
  // variables, which places them after those of the including mapping.
  VaMappingInclude inc;
  bool named = false;
  for (;;) {
    VtStr key, value;
    bool isLine = false;
    if (!VtReadTag(in, key, value, &isLine)) return false;
    if (key.isNull()) break;
    if (key.compareNoCase("FILE_NAME") == 0) {
      // A block's body is no file name: its line breaks would not read back.
      if (!isLine) {
        VtReportError("Invalid value for %s.", key.chars());
        return false;
      }
      inc.fileName = value;
      // Replaces environment variables in the stored name; write goes the other way with
      // VtStrPathToStore.
      inc.fileName.expandEnv();
      named = true;
    } else if (key.compareNoCase("BODY_ID_OFFSET") == 0 ||
               key.compareNoCase("SYSTEM_VARIABLE_ID_OFFSET") == 0) {
      VtStr rest = value;
      int v;
      if (!rest.parseInt(&v)) {
        VtReportError("Invalid value for %s.", key.chars());
        return false;
      }
      (key.compareNoCase("BODY_ID_OFFSET") == 0 ? inc.bodyIdOffset : inc.sysVarIdOffset) = v;
    } else {
      VtReportError("Unrecognized key word \"%s\".", key.chars());
      return false;
    }
    if (in.eof()) break;
  }
  if (!named) {
    VtReportError("No FILE_NAME specified.");
    return false;
  }
  includes.append(inc);
  return true;
}

// ---------------------------------------------------------------- reading

bool VaGraphicMapping::read(std::istream& in, bool resolve) { return readOnChain(in, resolve, {}); }

bool VaGraphicMapping::readOnChain(std::istream& in, bool resolve, const std::vector<std::string>& chain) {
  // Marks the present state of the error chain, so that messages from before this read do not
  // count against it while one from a helper below does.
  VhErrorMark mark;
  if (!in) {
    VtReportError("Unable to open file.");
    return false;
  }
  if (!readHeader(in, 80)) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Invalid datafile.");
    VtReportError("Unable to read file.");
    return false;
  }
  // Comes after the header check, so a file that is not a mapping leaves the present contents
  // untouched.
  clear();
  int vars, count;
  if (!(in >> vars)) {
    VtReportError("Error reading number of variables\n");
    VtReportError("Unable to read file.");
    return false;
  }
  numSysVars = vars;
  if (!(in >> count)) {
    VtReportError("Error reading number of bodies\n");
    VtReportError("Unable to read file.");
    return false;
  }
  int lastId = 0;
  for (int i = 0; i < count; ++i) {
    VaUnlockedBodyMap* m = VaReadBodyMap(in);
    if (!m) {
      clear();
      VtReportError("Unable to read Body Map.  Last successfully read body map was for body %d.", lastId);
      VtReportError("Unable to read file.");
      return false;
    }
    if (bodyMap(m->bodyId)) {
      VtReportError("The mapping for body %d is specified multiple times.", m->bodyId);
      delete m;
      VtReportError("Unable to read file.");
      return false;
    }
    lastId = m->bodyId;
    insertBodyMap(m);
  }
  in.clear(in.rdstate() & ~std::ios::failbit);
  bool sawInclude = false;
  // A section that fails just leaves this loop. Its message has gone to the chain by then, and the
  // errorSince test behind the loop turns it into a false result.
  for (;;) {
    VtStr tag, value;
    bool isLine = false;
    if (!VtReadTag(in, tag, value, &isLine)) break;
    if (tag.isNull()) break;
    VtISStream body(value.chars());
    if ((tag == "MATERIAL_TEXTURE_INDEX_MAPS" || tag == "BLEND_EFFECT_MAP") && sawInclude) {
      VtReportError("%s must be specified before IMPORT.", tag.chars());
      break;
    }
    if (tag == "MATERIAL_TEXTURE_INDEX_MAPS") {
      if (!readMaterialTextureIndexSection(body)) {
        VtReportError("Unable to read material texture index maps.");
        break;
      }
    } else if (tag == "BLEND_EFFECT_MAP") {
      if (!readBlendEffectSection(body)) {
        VtReportError("Unable to blend effect map.");
        break;
      }
    } else if (tag == "INCLUDE") {
      sawInclude = true;
      if (!readIncludeSection(body)) {
        VtReportError("Unable to read include.");
        break;
      }
    } else if (tag == "END") {
      break;
    } else {
      VtReportError("Invalid tag '%s' in mapping file.", tag.chars());
      break;
    }
    if (in.eof()) break;
  }
  if (mark.errorSince()) {
    VtReportError("Unable to read file.");
    return false;
  }
  const int declared = numSysVars;
  // Has to happen before the includes are resolved: an include with offset -1 starts after
  // numSysVars, so that must be the highest id used and not the declared number. A file that
  // declares 20 but uses ids up to 12 gets 12 and a warning, and such an include starts at 13.
  updateNumSysVars();
  if (numSysVars != declared)
    VtReportWarning("Mapping file specifies %d variables, but actually uses %d variables.", declared,
                    numSysVars);
  if (resolve && !resolveOnChain(chain)) return false;
  return !mark.errorSince();
}

bool VaGraphicMapping::readFile(const VtStr& path, bool resolve) {
  // The chain is cleared here and not in readFileOnChain, which also runs for sub-mappings and
  // would wipe the messages of the files around them.
  VtGlobalExceptionHandler().clear();
  return readFileOnChain(path, resolve, {});
}

bool VaGraphicMapping::readFileOnChain(const VtStr& path, bool resolve,
                                       const std::vector<std::string>& outer) {
  VhErrorMark mark;
  // Each file extends its own copy of the chain, which so holds this file and those enclosing it.
  // Two includes side by side may name the same file; one that names an enclosing file is caught
  // by VhCheckNotOnChain.
  std::vector<std::string> chain(outer);
  const std::string canonical = VhCanonicalPath(path.chars());
  if (!canonical.empty()) chain.push_back(canonical);
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (mark.errorSince()) return false;
  if (!in) {
    VtReportError("Unable to open file '%s'.", path.chars());
    return false;
  }
  const bool ok = readOnChain(in, resolve, chain) && !mark.errorSince();
  in.clear();
  in.close();
  if (!ok) VtReportError("Unable to read file '%s'.", path.chars());
  return ok;
}

bool VaGraphicMapping::resolveIncludes() { return resolveOnChain({}); }

bool VaGraphicMapping::resolveOnChain(const std::vector<std::string>& chain) {
  if (includes.count() == 0) return true;
  // The first pass loads all sub-mappings, the second merges them. A file that cannot be loaded
  // therefore leaves this mapping's body maps and includes as they were.
  std::vector<VaGraphicMapping*> loaded;
  auto release = [&] {
    for (VaGraphicMapping* m : loaded) delete m;
  };
  for (const VaMappingInclude& inc : includes) {
    std::string canonical;
    VaGraphicMapping* sub = new VaGraphicMapping;
    loaded.push_back(sub);
    VhErrorMark mark;
    // The true makes the sub-mapping resolve its own includes, so it arrives complete and merge
    // sees its final variable count.
    if (!VhCheckNotOnChain(chain, inc.fileName.chars(), "Mapping file", &canonical) ||
        !sub->readFileOnChain(inc.fileName, true, chain) || mark.errorSince()) {
      VtReportError("Unable to include sub-mapping.");
      release();
      return false;
    }
  }
  for (size_t i = 0; i < loaded.size(); ++i) {
    // List order matters: merge updates numSysVars each time, and offset -1 builds on it. With 10
    // variables here, sub-mappings of 4 and 3 variables get 11 to 14 and 15 to 17.
    if (!merge(*loaded[i], includes[int(i)].bodyIdOffset, includes[int(i)].sysVarIdOffset)) {
      VtReportError("Unable to include sub-mapping.");
      release();
      return false;
    }
  }
  release();
  // Their body maps are now part of this mapping; if the entries stayed, a second resolve would
  // try to merge them again and write would store both.
  clearIncludes();
  updateNumSysVars();
  return true;
}

// ---------------------------------------------------------------- writing

void VaGraphicMapping::writeBodyMap(std::ostream& out, const VaUnlockedBodyMap& map) {
  out << map.bodyId << '\n';
  for (int i = 0; i < map.count(); ++i) out << (i ? " " : "") << map[i]->dofCode();
  out << '\n';
  char number[64];
  for (int code = 1; code <= 6; ++code) {
    const VaUnlockedTransform* t = map.findTransformForDof(code);
    if (!t) {
      out << "0 \n";
      continue;
    }
    if (const VaSysVarComb* c = VaCombinationOf(*t)) {
      // The opposite of the reader's count: two terms are written as -3, a constant alone as -1.
      out << -(c->numTerms() + 1) << ' ';
      // %g keeps six significant digits, so a constant of 0.1234567 goes out as 0.123457.
      std::snprintf(number, sizeof number, "%g", double(c->constant));
      out << number << ' ';
      for (int k = 0; k < c->numTerms(); ++k) {
        std::snprintf(number, sizeof number, "%g", double(c->coefficients[k]));
        out << c->sysVarIds[k] << ' ' << number << ' ';
      }
      out << '\n';
    } else {
      // The cast rests on VaCombinationOf having given null, which leaves the plain kind. A
      // further kind of transform would need its own branch before this one.
      out << static_cast<const VaPlainTransform*>(t)->sysVarId << " \n";
    }
  }
}

bool VaGraphicMapping::write(std::ostream& out) const {
  // The reader refuses an infinite or NaN constant or coefficient: none is written.
  for (const VaUnlockedBodyMap* m : bodyMaps)
    for (int code = 1; code <= 6; ++code) {
      // All constants and coefficients are checked before the first byte goes out, so a refusal
      // leaves the stream as it was.
      const VaUnlockedTransform* t = m->findTransformForDof(code);
      const VaSysVarComb* c = t ? VaCombinationOf(*t) : nullptr;
      if (!c) continue;
      bool finite = VtWritableFloats({c->constant});
      for (int k = 0; finite && k < c->numTerms(); ++k) finite = VtWritableFloats({c->coefficients[k]});
      if (!finite) return false;
    }
  char version[16];
  std::snprintf(version, sizeof version, "v%.1f", kVersion);
  out << kMagic << '\n' << version << '\n' << numSysVars << '\n' << bodyMaps.count() << '\n';
  for (const VaUnlockedBodyMap* m : bodyMaps) writeBodyMap(out, *m);
  // This section and the blend effects go before the includes, as the reader refuses them after an
  // INCLUDE.
  if (materialTextureIndexMaps.count()) {
    out << "MATERIAL_TEXTURE_INDEX_MAPS {\n";
    for (const VaMaterialTextureIndexMap& m : materialTextureIndexMaps)
      out << "  " << m.materialId << ' ' << m.sysVarId << '\n';
    out << "}\n";
  }
  for (const VaBlendEffectMap& b : blendEffectMaps) {
    out << "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: " << b.sliderGroup << "\n  SLIDERS {\n";
    for (const VaBlendEffectSlider& s : b.sliders) out << "    " << s.name << ' ' << s.sysVarId << '\n';
    out << "  }\n}\n";
  }
  for (const VaMappingInclude& inc : includes) {
    out << "INCLUDE {\n  FILE_NAME: ";
    VaWriteTaggedValue(out, VtStrPathToStore(inc.fileName, VtDataDirVariable()));
    out << "\n  BODY_ID_OFFSET: " << inc.bodyIdOffset << '\n';
    // -1 is what the reader assumes when the line is missing.
    if (inc.sysVarIdOffset != -1) out << "  SYSTEM_VARIABLE_ID_OFFSET: " << inc.sysVarIdOffset << '\n';
    out << "}\n";
  }
  // Buffered output may fail only when it is pushed out, so the stream is asked after the flush.
  out.flush();
  return bool(out);
}

std::ostream& operator<<(std::ostream& out, const VaGraphicMapping& mapping) {
  mapping.write(out);
  return out;
}

bool VaGraphicMapping::writeFile(const VtStr& path) const {
  if (!VtCheckWritable(path)) return false;
  // write goes in as a callback, so its false for a non-finite number reaches VtSaveDocument in
  // the same way as a failed stream.
  return VtSaveDocument(path, std::ios::out | std::ios::binary, "Unable to open '%s'.",
                        "Unable to write '%s'.", [this](std::ostream& out) { return write(out); });
}
