/*
 * Turns a named list of curve keys into tagged text and back, and does the same for the tangent
 * block of a single key. Writing goes from save through write and writeBody to one block writer
 * shared by float and point tangents. Reading goes from load through read and readBody to readKey,
 * each nested block being parsed again from its own text. Two tangent readers exist side by side:
 * one fills a partial reading and reports to a given handler, the other fills a spec directly and
 * reports to the process-wide chain. Success is often judged by comparing the error chain with a
 * mark taken earlier, so the mark must be taken before the work it covers.
 */
#include "toolkit/math/VtFCurveFile.h"

#include <fstream>
#include <ostream>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"
#include "toolkit/math/VtFCurve.h"

namespace {

const char* const kTitle = "Zentu Studios FCurve File";
const float kVersion = 1.0f;

// The null result for code 0 and for unknown codes is part of the contract: writeTypeLine relies
// on it to write nothing.
const char* typeWord(int type) {
  switch (type) {
    case VtTangentSpline:
      return "spline";
    case VtTangentFixed:
      return "fixed";
    case VtTangentFlat:
      return "flat";
    case VtTangentLinear:
      return "linear";
    default:
      return nullptr;
  }
}

// 0 for a word that names no type.
int typeCode(const VtStr& word) {
  // The loop stays within the codes that have a word, so the comparison never meets the null
  // result of typeWord.
  for (int type = VtTangentSpline; type <= VtTangentLinear; ++type)
    if (word == typeWord(type)) return type;
  return 0;
}

// True when an error was added to the chain after the mark was taken, so
// that an error left by the caller does not count as ours.
bool errorSince(const VtExceptionHandler& handler, const VtExceptionHandler::Entry* mark) {
  // Entries added later become the newest one, so an unchanged newest entry means that nothing was
  // reported since the mark.
  return handler.hasError() && handler.newestEntry() != mark;
}

// The digits follow the precision set on the stream. With the stream default of 6 significant
// digits, 1234.567 comes out as 1234.57.
void writeNumber(std::ostream& out, float v) { out << double(v); }
void writeNumber(std::ostream& out, const VtPoint& p) {
  out << double(p.x) << ' ' << double(p.y) << ' ' << double(p.z);
}

template <class V>
void writeTypeLine(std::ostream& out, int type, const V* value, const VtStr& indent) {
  // The word is looked up before any output, so a code without one leaves no half-written line
  // behind.
  const char* word = typeWord(type);
  if (!word) return;
  out << indent << "TYPE: " << word << '\n';
  // The slope of a side that is not fixed is dropped here, so after a round trip such a side has
  // the reader's starting value instead.
  if (type == VtTangentFixed && value) {
    out << indent << "VALUE: ";
    writeNumber(out, *value);
    out << '\n';
  }
}

template <class Spec>
void writeTangentBlock(std::ostream& out, const Spec& spec, VtStr& indent) {
  out << indent << "TANGENTS {\n";
  indent += "  ";
  // The unified form writes the in side only, and the out fields of the spec are ignored. The
  // split form nests one block per side: in fixed with slope 0.5 and out flat gives "IN" with TYPE
  // fixed and VALUE 0.5, then "OUT" with TYPE flat alone.
  if (spec.unified) {
    writeTypeLine(out, spec.inType, &spec.inValue, indent);
  } else {
    out << indent << "IN {\n";
    indent += "  ";
    writeTypeLine(out, spec.inType, &spec.inValue, indent);
    // The indent is shared with the caller and edited in place, so each added pair of spaces has
    // to be taken off again before the closing brace is written.
    indent.resize(indent.length() - 2);
    out << indent << "}\n" << indent << "OUT {\n";
    indent += "  ";
    writeTypeLine(out, spec.outType, &spec.outValue, indent);
    indent.resize(indent.length() - 2);
    out << indent << "}\n";
  }
  indent.resize(indent.length() - 2);
  out << indent << "}\n";
}

// The two overloads let the tangent reader template pick float or point parsing from the type of
// its value field.
bool parseNumber(VtStr& text, float* v, VtExceptionHandler& handler) { return text.parseFloat(v, handler); }
bool parseNumber(VtStr& text, VtPoint* v, VtExceptionHandler& handler) { return text.parsePoint(v, handler); }

// Inside an "IN" (level 1) or "OUT" (level 2) block a field names one side
// only, so the two sides are no longer the same.
template <class V>
void setOneSide(int level, V& inSide, V& outSide, bool& unified, const V& v) {
  if (level == 1) {
    inSide = v;
    unified = false;
  } else if (level == 2) {
    outSide = v;
    unified = false;
  }
}

// The capture project's form: only the fields the text names are set.
template <class Reading>
bool readTangentLevel(std::istream& in, Reading* r, int level, VtExceptionHandler& handler) {
  // A null tag ends the level successfully, while a false result from VtReadTag ends it as a
  // failure. Tags that match no branch are skipped without a message.
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) return true;
    if (tag == "TYPE") {
      int code = typeCode(value);
      if (code == 0) {
        VtReportErrorTo(handler, "Unexpected value of %s for %s.", value.chars(), "TYPE");
        return false;
      }
      // At block level a TYPE also makes the reading unified again, so the order in the text
      // matters: a TYPE after an "IN" block wins over the split, one before it does not.
      if (level == 3) {
        r->type = code;
        r->unified = true;
      } else {
        setOneSide(level, r->inType, r->outType, r->unified, code);
      }
    } else if (tag == "VALUE") {
      // The number has the type of the reading's own value field, float or VtPoint.
      decltype(r->value) number;
      if (!parseNumber(value, &number, handler)) {
        VtReportErrorTo(handler, "Unable to read value for %s.", "VALUE");
        return false;
      }
      if (level == 3) {
        r->value = number;
      } else {
        setOneSide(level, r->inValue, r->outValue, r->unified, number);
      }
    } else if (level == 3 && !isValue && (tag == "IN" || tag == "OUT")) {
      // The block's content arrives as the tag's value and is read from a stream of its own. Only
      // level 3 gets here, so the recursion goes exactly one level deeper.
      VtISStream body(value.chars());
      if (!readTangentLevel(body, r, tag == "IN" ? 1 : 2, handler)) {
        VtReportErrorTo(handler, "Unable to read %s section.", tag.chars());
        return false;
      }
    }
  }
}

// The f-curve file's form, straight into a spec; reports to the
// process-wide chain.
bool readFileTangents(std::istream& in, VtTangentSpec& spec, int level) {
  // Unlike the reader above, a TYPE at block level leaves the unified flag alone. The flag
  // therefore starts from what the caller put in the spec, and an "IN" or "OUT" field can only
  // clear it.
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) return true;
    if (tag == "TYPE") {
      int code = typeCode(value);
      if (code == 0) {
        VtReportError("Unexpected value of %s for %s.", value.chars(), "TYPE");
        return false;
      }
      if (level == 3) {
        // Both sides are filled although a unified spec uses just the in side, because comparing
        // specs looks at the out fields too.
        spec.inType = spec.outType = code;
      } else {
        setOneSide(level, spec.inType, spec.outType, spec.unified, code);
      }
    } else if (tag == "VALUE") {
      float number;
      if (!value.parseFloat(&number)) {
        VtReportError("Unable to read value for %s.", "VALUE");
        return false;
      }
      if (level == 3) {
        spec.inValue = spec.outValue = number;
      } else {
        setOneSide(level, spec.inValue, spec.outValue, spec.unified, number);
      }
    } else if (level == 3 && !isValue && (tag == "IN" || tag == "OUT")) {
      VtISStream body(value.chars());
      if (!readFileTangents(body, spec, tag == "IN" ? 1 : 2)) {
        VtReportError("Unable to read %s section.", tag.chars());
        return false;
      }
    }
  }
}

bool readKey(const VtStr& body, VtFCurveFileKey& key) {
  VtISStream in(body.chars());
  // Starts from the default tangents, so a key without a "TANGENTS" block is spline on both sides
  // with slopes of 0. A field given twice keeps its last value.
  key = VtFCurveFileKey{0.0f, 0.0f, VtTangentSpec()};
  bool haveTime = false;
  bool haveValue = false;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    if (tag == "TIME" || tag == "VALUE") {
      float number;
      if (!value.parseFloat(&number)) {
        VtReportError("Unable to read value for %s.", tag.chars());
        return false;
      }
      if (tag == "TIME") {
        key.time = number;
        haveTime = true;
      } else {
        key.value = number;
        haveValue = true;
      }
    } else if (tag == "TANGENTS" && !isValue) {
      VtISStream tangents(value.chars());
      if (!readFileTangents(tangents, key.tangents, 3)) {
        VtReportError("Unable to read %s section.", "TANGENTS");
        return false;
      }
    }
  }
  // Presence is tracked by flags because 0 is a valid time and a valid value, so the numbers
  // themselves cannot show that a field was left out.
  if (!haveTime) {
    VtReportError("No TIME specified.");
    return false;
  }
  if (!haveValue) {
    VtReportError("No VALUE specified.");
    return false;
  }
  return true;
}

// The tangents a reading names, for float and point values alike.
template <class Spec, class Reading>
Spec specOf(const Reading& r) {
  // A reading holds the shared type and value apart from those of each side, and the unified flag
  // decides which set is used. In a split reading a side the text did not name therefore gets what
  // the caller initialised it with, not the shared type.
  Spec spec;
  spec.unified = r.unified;
  if (r.unified) {
    spec.inType = spec.outType = VtFCurve::toSpecType(r.type);
    spec.inValue = spec.outValue = r.value;
  } else {
    spec.inType = VtFCurve::toSpecType(r.inType);
    spec.outType = VtFCurve::toSpecType(r.outType);
    spec.inValue = r.inValue;
    spec.outValue = r.outValue;
  }
  return spec;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tangent text form

VtTangentSpec VtTangentReading::toSpec() const { return specOf<VtTangentSpec>(*this); }

VtPointTangentSpec VtPointTangentReading::toSpec() const { return specOf<VtPointTangentSpec>(*this); }

void VtWriteTangents(std::ostream& out, const VtTangentSpec& spec, VtStr& indent) {
  writeTangentBlock(out, spec, indent);
}

void VtWritePointTangents(std::ostream& out, const VtPointTangentSpec& spec, VtStr& indent) {
  writeTangentBlock(out, spec, indent);
}

void VtWriteTangentType(std::ostream& out, int type, const float* value, const VtStr& indent) {
  writeTypeLine(out, type, value, indent);
}

void VtWritePointTangentType(std::ostream& out, int type, const VtPoint* value, const VtStr& indent) {
  writeTypeLine(out, type, value, indent);
}

bool VtReadTangents(std::istream& in, VtTangentReading* reading, int level, VtExceptionHandler& handler) {
  return readTangentLevel(in, reading, level, handler);
}

bool VtReadPointTangents(std::istream& in, VtPointTangentReading* reading, int level,
                         VtExceptionHandler& handler) {
  return readTangentLevel(in, reading, level, handler);
}

// ---------------------------------------------------------------------------
// VtFCurveFile

struct VtFCurveFile::Data {
  VtStr name;
  std::vector<VtFCurveFileKey> keys;
};

VtFCurveFile::VtFCurveFile() : data_(new Data) {}

// Each object owns its own Data, so the copy gets a new one and later edits to either object do
// not reach the other.
VtFCurveFile::VtFCurveFile(const VtFCurveFile& other) : data_(new Data(*other.data_)) {}

VtFCurveFile& VtFCurveFile::operator=(const VtFCurveFile& other) {
  // The contents are assigned and the Data object stays in place, so a reference returned earlier
  // by keys() still refers to this object's vector.
  if (this != &other) *data_ = *other.data_;
  return *this;
}

VtFCurveFile::~VtFCurveFile() { delete data_; }

const VtStr& VtFCurveFile::name() const { return data_->name; }
void VtFCurveFile::setName(const VtStr& name) { data_->name = name; }
const std::vector<VtFCurveFileKey>& VtFCurveFile::keys() const { return data_->keys; }
// Gives direct access to the stored vector. The keys stay in whatever order the caller leaves
// them, since nothing here sorts them.
std::vector<VtFCurveFileKey>& VtFCurveFile::keys() { return data_->keys; }
void VtFCurveFile::setKeys(const std::vector<VtFCurveFileKey>& keys) { data_->keys = keys; }
void VtFCurveFile::clearKeys() { data_->keys.clear(); }

bool VtFCurveFile::operator==(const VtFCurveFile& other) const {
  const std::vector<VtFCurveFileKey>& a = data_->keys;
  const std::vector<VtFCurveFileKey>& b = other.data_->keys;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].time != b[i].time || a[i].value != b[i].value || a[i].tangents != b[i].tangents) return false;
  return true;
}

bool VtFCurveFile::readHeader(std::istream& in, VtExceptionHandler& handler) {
  // The result of reading the header is taken from the error chain, so the mark has to be taken
  // before the call.
  const VtExceptionHandler::Entry* mark = handler.newestEntry();
  VtReadDataFileHeader(in, kTitle, handler, kVersion);
  return !errorSince(handler, mark);
}

void VtFCurveFile::writeHeader(std::ostream& out) { VtWriteDataFileHeader(out, kTitle, kVersion); }

void VtFCurveFile::writeBody(std::ostream& out, unsigned short indentLevel) const {
  VtStr indent("");
  // Two spaces per level: level 2 starts its lines with four.
  indent.appendFill(2 * int(indentLevel), ' ');
  // A null name leaves out the NAME line, and readBody then keeps the name its target already had.
  if (!data_->name.isNull()) {
    VtDataFileWriter writer(out, indent);
    writer.writeValue("NAME", data_->name.chars());
    // There is no return value, so a failure is left in the stream state, which write checks
    // afterwards.
    if (out.fail()) return;
  }
  // One string serves all keys, because the tangent writer puts it back to this length before it
  // returns.
  VtStr inner = indent + "  ";
  for (const VtFCurveFileKey& key : data_->keys) {
    out << indent << "KEY {\n";
    out << inner << "TIME: " << double(key.time) << '\n';
    out << inner << "VALUE: " << double(key.value) << '\n';
    writeTangentBlock(out, key.tangents, inner);
    out << indent << "}\n";
    if (out.fail()) return;
  }
}

bool VtFCurveFile::write(std::ostream& out) const {
  writeHeader(out);
  if (out.fail()) {
    VtReportError("Unable to write header.");
    return false;
  }
  writeBody(out, 0);
  // Flushing first brings buffered output to its destination, so a failure there already shows in
  // the test below.
  out.flush();
  if (out.fail()) {
    VtReportError("Unable to write fcurve data.");
    return false;
  }
  return true;
}

bool VtFCurveFile::readBody(std::istream& in) {
  // Reading works on local copies that replace the members only after the last tag, so a failure
  // midway leaves this object as it was. The name starts from the current one because NAME is
  // optional.
  VtStr name = data_->name;
  std::vector<VtFCurveFileKey> keys;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    if (tag == "NAME" && isValue) {
      name = value;
    } else if (tag == "KEY" && !isValue) {
      VtFCurveFileKey key;
      if (!readKey(value, key)) {
        VtReportError("Unable to read KEY section.");
        return false;
      }
      // Keys are kept in file order, neither sorted nor checked for equal times. A body without a
      // "KEY" section reads successfully as an empty list.
      keys.push_back(key);
    }
  }
  data_->name = name;
  data_->keys.swap(keys);
  return true;
}

bool VtFCurveFile::read(std::istream& in) {
  // The header reports to the process-wide chain because readBody does so as well, which lets load
  // judge both with one mark.
  if (!readHeader(in, VtGlobalExceptionHandler())) return false;
  return readBody(in);
}

bool VtFCurveFile::load(const char* path) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler())) return false;
  if (!in) {
    VtReportError("Unable to open \"%s\".", path);
    return false;
  }
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Taken after opening, so only entries added by the reading itself count. An error reported
  // during a read that returned true still makes the load fail.
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  bool ok = read(in);
  if (!ok || errorSince(chain, mark)) {
    VtReportError("Unable to read \"%s\".", path);
    return false;
  }
  return true;
}

bool VtFCurveFile::save(const char* path) const {
  if (!VtCheckWritable(path)) return false;
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // The stream writes beside the target and puts the file in place at
  // close only when everything was written.
  VtCompOFStream out;
  out.open(path, chain);
  if (!out.is_open() || out.fail()) {
    VtReportError("Unable to create \"%s\".", path);
    return false;
  }
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  bool ok = write(out);
  // The close comes first in the expression so that it runs even after a failed write. With the
  // operands swapped, a false ok would skip it.
  ok = out.close() && ok;
  if (!ok || errorSince(chain, mark)) {
    VtReportError("Unable to save \"%s\".", path);
    return false;
  }
  return true;
}

bool VtIsFCurveFile(const VtStr& path, VtExceptionHandler& handler) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, handler, std::ios::in, VT_KIND_REASONS)) return false;
  // Only the header is examined, so true does not promise that the body can be read.
  return VtFCurveFile::readHeader(in, handler);
}
