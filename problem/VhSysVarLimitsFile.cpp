// The limits files: the tagged format with VARIABLE and INCLUDE blocks, and
// the older column format of mode codes, ids and bounds.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "problem/VhDocFile.h"
#include "problem/VhIncludeChain.h"
#include "problem/VhSysVarLimits.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

// Reads, merges and writes the bounds set on system variables. VhLimitData::_read picks readTagged
// or readColumns by the first character of the input, and these fill one VhSysVarLimit per entry
// and add it to the set. On request _expandIncludes then loads the files named by INCLUDE blocks
// through _readFile, which resolves their own includes, and merges them in order. Errors go to one
// global message chain, which read, readFile and expandIncludes clear at the start and the nested
// calls leave alone. The write methods turn the set back into either format.
const int kMaxSysVarId = kVhMaxSysVarId;
const char* const kColumnsFirstLine = "            1               Field Number";

VtExceptionHandler& errors() { return VtGlobalExceptionHandler(); }

// Keywords of the limits files match in either case, so "Variable" opens the same block as
// "VARIABLE".
bool isKey(const VtStr& key, const char* word) { return key.compareNoCase(word) == 0; }

// A bound beyond the float range that stores it counts as unreadable, as in
// the tagged format: its infinity would be written as a word no reader takes.
bool fitsFloat(double v) { return std::fabs(v) <= FLT_MAX; }

// The stream's default notation with six significant digits.
void defaultNotation(std::ostream& out) {
  // Both settings stick to a stream, so every place that switches to fixed decimals calls this
  // before the next number.
  out.unsetf(std::ios::floatfield);
  out.precision(6);
}

}  // namespace

// ---- Blocks of the tagged format ----

bool VhSysVarLimit::readBoundBlock(const VtStr& text, const char* word, const VtNullable<int>& idSoFar,
                                   VtNullable<float>& value, VtNullable<float>& weight) {
  // The outputs start as null, so a key missing from the block stays null. It also means a second
  // LOWER or UPPER block replaces the first completely: one with only a WEIGHT discards the
  // earlier VALUE.
  value.setNull();
  weight.setNull();
  VtISStream in(text.chars());
  for (;;) {
    VtStr key, entry;
    bool isValue = false;
    if (!VtReadTag(in, key, entry, &isValue)) return false;
    // VtReadTag succeeding with a null key marks the end of the text; returning false is kept for
    // a failed read.
    if (key.isNull()) return true;
    const bool isValueKey = isKey(key, "VALUE");
    if (!isValueKey && !isKey(key, "WEIGHT")) {
      VhReportUnexpectedKey(key);
      return false;
    }
    VtStr number(entry);
    float f;
    if (!number.parseFloat(&f)) {
      VtStr s;
      s.format("Unable to read %s for the %s limit", isValueKey ? "value" : "weight", word);
      // The id can be named only when the ID line came before this block, since the keys of a
      // VARIABLE block may stand in any order.
      if (idSoFar.isNull())
        s += ".";
      else
        s.appendFormat(" of system variable %d.", idSoFar.value());
      VtReportErrorStr(s);
      return false;
    }
    (isValueKey ? value : weight) = f;
  }
}

// Collects the whole block in locals before touching the object, because the keys come in any
// order and a missing ID shows only at the end. The members change from reset() on, so just the
// final check of lower against upper can fail with the object already altered; readTagged drops
// its limit in that case.
bool VhSysVarLimit::readVariableBlock(const VtStr& text) {
  VtNullable<int> givenId;
  VtNullable<float> lowerValue, lowerGivenWeight, upperValue, upperGivenWeight;
  VtISStream in(text.chars());
  for (;;) {
    VtStr key, entry;
    bool isValue = false;
    if (!VtReadTag(in, key, entry, &isValue)) return false;
    if (key.isNull()) break;
    if (isKey(key, "ID")) {
      // A repeated ID is an error, while a repeated LOWER or UPPER block replaces the earlier one.
      if (!givenId.isNull()) {
        VtReportError("Id specified more than once for system variable id %d.", givenId.value());
        return false;
      }
      VtStr number(entry);
      int n;
      if (!number.parseInt(&n)) {
        VtReportError("Unable to read value for id.");
        return false;
      }
      // parseInt takes the number off the front, so whatever is left after the blanks is foreign:
      // "12 " passes and "12 x" fails.
      number.trimLeft();
      if (!number.isEmpty()) {
        VtReportError("Unexpected data after the value of id.");
        return false;
      }
      // Both ends of the range are valid ids.
      if (n < 0 || n > kMaxSysVarId) {
        VtReportError("System variable id %d is not between 0 and %d.", n, kMaxSysVarId);
        VtReportError("Unable to read value for id.");
        return false;
      }
      givenId = n;
    } else if (isKey(key, "LOWER")) {
      if (!readBoundBlock(entry, "lower", givenId, lowerValue, lowerGivenWeight)) return false;
    } else if (isKey(key, "UPPER")) {
      if (!readBoundBlock(entry, "upper", givenId, upperValue, upperGivenWeight)) return false;
    } else {
      VhReportUnexpectedKey(key);
      return false;
    }
  }
  if (givenId.isNull()) {
    VtReportError("Id not specified for limits.");
    return false;
  }
  // The mode bits are only added below, so bounds from an earlier use must be cleared first.
  reset();
  id = givenId.value();
  // A weight without its value bounds nothing and is dropped.
  if (!lowerValue.isNull()) {
    mode |= kLower;
    lower = lowerValue.value();
    lowerWeight = lowerGivenWeight;
  }
  if (!upperValue.isNull()) {
    mode |= kUpper;
    upper = upperValue.value();
    upperWeight = upperGivenWeight;
  }
  // Compared only when both bounds are in force. Equal bounds are valid and pin the variable: 5
  // and 5 pass, 5 and 4 fail.
  if (mode == (kLower | kUpper) && lower > upper) {
    VtReportError("Lower limit is greater than upper limit for system variable %d", id);
    return false;
  }
  return true;
}

namespace {

// The body of one INCLUDE block; false after reporting.
bool readIncludeBlock(const VtStr& text, VhLimitInclude& entry) {
  // An offset of -1 is the state of a block that gives none. Writing leaves the line out for -1,
  // so an explicit -1 and a missing line end up the same.
  entry = VhLimitInclude(VtStr(), -1);
  // Handler for the one key beyond the file name; it stores the offset only after both the parse
  // and the range check passed.
  auto readOffset = [&entry](const VtStr& key, const VtStr& value) {
    VtStr number(value);
    int n;
    bool ok = number.parseInt(&n);
    // The parse result is tested first, as n holds nothing usable when parseInt failed.
    if (ok && (n < -1 || n > kMaxSysVarId)) {
      VtReportError("The offset %d is not between -1 and %d.", n, kMaxSysVarId);
      ok = false;
    }
    if (!ok) {
      VtReportErrorStr("Invalid value for " + key + ".");
      return false;
    }
    entry.sysVarIdOffset = n;
    return true;
  };
  return VhReadIncludeBlock(text, entry.fileName, {{"SYSTEM_VARIABLE_ID_OFFSET", readOffset}});
}

}  // namespace

// ---- The tagged format ----

bool VhLimitData::readHeader(std::istream& in, float* version) {
  // Room for 80 characters and the terminator. getline fails on a longer line, so such a first
  // line is reported as a read error.
  char line[81];
  if (!in.getline(line, sizeof line)) {
    VtReportError("Error reading file.");
    return false;
  }
  // Only the length of the id is compared, so further text on the same line is accepted.
  if (std::strncmp(line, VhLimitFileId, std::strlen(VhLimitFileId)) != 0) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  double v;
  // Takes off the one character in front of the number, which writeHeader puts there as "v"; its
  // value is not checked.
  if (in.get() == EOF || !(in >> v)) {
    VtReportError("Unable to read datafile version number.");
    return false;
  }
  // Only the whole part has to agree: 1.00 and 1.75 both floor to 1 and match, while 2.00 does not
  // match either.
  if (std::floor(v) != std::floor(double(VhLimitFileVersion))) {
    VtReportError("Unsupported datafile version %.2f.  Application uses version %.2f.", v,
                  double(VhLimitFileVersion));
    return false;
  }
  if (version) *version = float(v);
  return true;
}

// Tests the two header lines and reads no limits. A file in the column format has no id line, so
// it gives false, with the reasons left on the message chain.
bool VhLimitData::isLimitsFile(const char* path, float* version) {
  VtCompIFStream in;
  if (!VhOpenDocFile(in, path, "Unable to open limit data file '%s'.")) return false;
  return readHeader(in, version);
}

// Needs the stream at the very start of the file, since the header is read first. Any failure
// leaves the set as it was.
bool VhLimitData::readTagged(std::istream& in) {
  if (!readHeader(in)) {
    VtReportError("Unable to validate datafile header.");
    VtReportErrorStr(VtStr("Not a valid ") + VhLimitFileId + ".");
    return false;
  }
  // Read aside: the set changes only when the whole input was read.
  VhLimitData read;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    if (isKey(tag, "VARIABLE")) {
      // Variables must all come before the first include, which is also the order write()
      // produces.
      if (read.includes.count() > 0) {
        VtReportErrorStr(tag + " cannot be after a INCLUDE section.");
        return false;
      }
      VhSysVarLimit limit;
      if (!limit.readVariableBlock(value)) {
        VtReportError("Unable to read limits for variable.");
        return false;
      }
      read.addLimit(limit);
    } else if (isKey(tag, "INCLUDE")) {
      VhLimitInclude entry;
      if (!readIncludeBlock(value, entry)) {
        VtReportError("Unable to read INCLUDE section.");
        return false;
      }
      read.addInclude(entry.fileName, entry.sysVarIdOffset);
    } else {
      VhReportUnexpectedKey(tag);
      return false;
    }
  }
  *this = read;
  return true;
}

// ---- The column format ----

bool VhSysVarLimit::readColumnEntry(std::istream& in, bool* ended) {
  *ended = false;
  // Skipping blanks first tells a clean end from a broken entry: trailing newlines after the last
  // bound reach the end here and set ended, while input that stops inside an entry fails in one of
  // the reads below.
  if ((in >> std::ws).eof()) {
    *ended = true;
    return false;
  }
  reset();
  int code;
  if (!(in >> code)) {
    VtReportError("Unable to read mode for limit.");
    return false;
  }
  // The code fixes how many bounds follow the id: none for 0, one for 1 or -1, two for 2. For
  // example "-1 12 3.5" is a lower bound of 3.5 on variable 12.
  switch (code) {
    case 0:
      mode = 0;
      break;
    case 1:
      mode = kUpper;
      break;
    case -1:
      mode = kLower;
      break;
    case 2:
      mode = kLower | kUpper;
      break;
    default:
      VtReportError("Invalid limit mode of %d.", code);
      return false;
  }
  if (!(in >> id)) {
    VtReportError("Unable to read var id for limit.");
    return false;
  }
  if (id < 0 || id > kMaxSysVarId) {
    VtReportError("System variable id %d is not between 0 and %d.", id, kMaxSysVarId);
    VtReportError("Unable to read var id for limit.");
    return false;
  }
  double bound;
  // When both bounds are present the lower one comes first, as writeColumns puts them.
  if (mode & kLower) {
    // Read as a double so that a number such as 1e39 is seen and refused here, before the
    // conversion to float.
    if (!(in >> bound) || !fitsFloat(bound)) {
      VtReportError("Unable to read lower bound for limit.");
      return false;
    }
    lower = float(bound);
  }
  if (mode & kUpper) {
    if (!(in >> bound) || !fitsFloat(bound)) {
      VtReportError("Unable to read upper bound for limit.");
      return false;
    }
    upper = float(bound);
    // Both sides are compared as the stored floats, and equal bounds pass.
    if ((mode & kLower) && upper < lower) {
      VtReportError("The lower limit for var id %d is greater than the upper limit.", id);
      return false;
    }
  }
  return true;
}

// Empties the set first and adds entries as they are read, so after a failure the limits before
// the bad entry remain. Empty input gives an empty set and true.
bool VhLimitData::readColumns(std::istream& in) {
  clear();
  // The first line holds a field number that nothing uses; it is skipped
  // whatever it holds.
  int fieldNumber;
  in >> fieldNumber;
  // If the first line holds no number the failed extraction would make ignore() and every later
  // read do nothing, so the state is cleared. At the end of input it is kept, and readColumnEntry
  // then reports the end at once.
  if (!in.eof()) in.clear();
  in.ignore(257, '\n');
  int appended = 0, lastId = 0;
  for (;;) {
    // Only the messages of this entry count, not older ones on the chain.
    VtExceptionHandler::Entry* before = errors().newestEntry();
    VhSysVarLimit limit;
    bool ended = false;
    const bool ok = limit.readColumnEntry(in, &ended);
    // The end is tested before ok, because readColumnEntry returns false for it as well.
    if (ended) return true;
    if (!ok || errors().newestEntry() != before) {
      if (appended > 0)
        VtReportError("Unable to read var limits.  Last read was var id %d.", lastId);
      else
        VtReportError("Unable to read first var limit.");
      return false;
    }
    addLimit(limit);
    lastId = limit.id;
    ++appended;
    // Polls for a cancel after entries 6, 11, 16 and so on. A cancelled read keeps the limits so
    // far and returns true with a warning.
    if (appended >= 6 && (appended - 6) % 5 == 0 && VtCheckCanceled()) {
      VtReportWarning("Read aborted.");
      return true;
    }
  }
}

// ---- Reading files and includes ----

bool VhLimitData::_read(std::istream& in, bool expand, IncludeChain& chain) {
  // The outcome is taken from the messages added since this point, not from the return values of
  // the readers.
  VhErrorWatch watch;
  // peek() leaves the character in the stream, so readHeader still sees the whole id line. The
  // column format written here starts with blanks.
  if (in.peek() == 'V')
    readTagged(in);
  else
    readColumns(in);
  if (!watch.failed() && expand) _expandIncludes(chain);
  return !watch.failed();
}

// Clears the chain once for the whole nested read; _read must not do so, or an included file would
// wipe the messages of the files around it.
bool VhLimitData::read(std::istream& in, bool expand) {
  errors().clear();
  IncludeChain chain;
  return _read(in, expand, chain);
}

// The include chain holds the files being read right now. A file that includes itself, directly or
// through others, is therefore refused, while two includes of the same file side by side are fine.
bool VhLimitData::_readFile(const char* path, bool expand, IncludeChain& chain) {
  std::string canonical;
  if (!VhCheckNotOnChain(chain, path, "Limit data file", &canonical)) return false;
  VtCompIFStream in;
  if (!VhOpenDocFile(in, path, "Unable to open limit data file \"%s\".")) return false;
  chain.push_back(canonical);
  const bool ok = _read(in, expand, chain);
  // Popped before ok is looked at, so a failed file does not stay on the chain either.
  chain.pop_back();
  if (!ok) VtReportError("Unable to read limit data file \"%s\".", path);
  return ok;
}

bool VhLimitData::readFile(const char* path, bool expand) {
  errors().clear();
  IncludeChain chain;
  return _readFile(path, expand, chain);
}

// Loads all included files before merging any, and works on a copy, so a failure at any point
// leaves this set and its includes unchanged.
bool VhLimitData::_expandIncludes(IncludeChain& chain) {
  if (includes.count() == 0) return true;
  VtArray<VhLimitInclude*> entries = includeEntries();
  std::vector<std::unique_ptr<VhLimitData>> loaded;
  for (const VhLimitInclude* entry : entries) {
    // Relative names are taken from the working directory; each included
    // file's own includes are resolved first.
    std::unique_ptr<VhLimitData> sub(new VhLimitData);
    if (!entry || !sub->_readFile(entry->fileName.chars(), true, chain)) {
      VtReportError("Unable to include sub-limits.");
      return false;
    }
    loaded.push_back(std::move(sub));
  }
  // The includes are cleared in the copy only; entries still points at those of this set, and the
  // offsets are read from there in the loop below.
  VhLimitData merged(*this);
  merged.clearIncludes();
  for (size_t i = 0; i < loaded.size(); ++i) {
    VhLimitData next;
    // The merge result goes into a fresh set because merged is itself one of the inputs. Each
    // round adds one file with its own id offset.
    if (!next.merge(merged, *loaded[i], entries[int(i)]->sysVarIdOffset)) {
      VtReportError("Unable to include sub-limits.");
      return false;
    }
    merged = next;
  }
  *this = merged;
  return true;
}

bool VhLimitData::expandIncludes() {
  errors().clear();
  IncludeChain chain;
  return _expandIncludes(chain);
}

// ---- Writing ----

bool VhLimitData::writeHeader(std::ostream& out) {
  out << VhLimitFileId << '\n';
  if (!out) {
    VtReportError("Unable to write data file id.");
    return false;
  }
  // Two fixed decimals for the version only; the notation is put back because bounds are written
  // in the default one.
  out << 'v' << std::fixed << std::setprecision(2) << double(VhLimitFileVersion) << '\n';
  defaultNotation(out);
  if (!out) {
    VtReportError("Unable to write data file version.");
    return false;
  }
  return true;
}

namespace {

// Expects the default notation on entry and leaves it on return. A value keeps six significant
// digits and a weight four decimals, so a weight of 0.33333 is written as 0.3333.
void writeBound(std::ostream& out, const char* name, float value, const VtNullable<float>& weight) {
  out << "  " << name << " {\n";
  out << "    VALUE: " << value << '\n';
  if (!weight.isNull()) {
    out << "    WEIGHT: " << std::fixed << std::setprecision(4) << weight.value() << '\n';
    defaultNotation(out);
  }
  out << "  }\n";
}

// The column format's code for a mode.
int columnCode(int mode) {
  // The inverse of the switch in readColumnEntry. The table fits kUpper as 1 and kLower as 2: a
  // lower bound alone is index 2 and gives -1. The mask keeps the index inside the table.
  static const int kCodes[4] = {0, 1, -1, 2};
  return kCodes[mode & 3];
}

}  // namespace

bool VhLimitData::write(std::ostream& out) const {
  VhFormatGuard guard(out);
  if (!writeHeader(out)) {
    VtReportError("Unable to write header info.");
    return false;
  }
  // A limit without a bound in force is not written.
  for (const VhSysVarLimit* l : limitEntries()) {
    if (!l || l->mode == 0) continue;
    out << "VARIABLE {\n";
    out << "  ID: " << l->id << '\n';
    if (l->mode & VhSysVarLimit::kLower) writeBound(out, "LOWER", l->lower, l->lowerWeight);
    if (l->mode & VhSysVarLimit::kUpper) writeBound(out, "UPPER", l->upper, l->upperWeight);
    out << "}\n";
  }
  const VtStr variable = VtDataDirVariable();
  for (const VhLimitInclude* e : includeEntries()) {
    if (!e) continue;
    VhWriteIncludeBlock(out, e->fileName, variable, [e](std::ostream& block) {
      // Left out for -1, the value readIncludeBlock starts from.
      if (e->sysVarIdOffset != -1) block << "  SYSTEM_VARIABLE_ID_OFFSET: " << e->sysVarIdOffset << '\n';
    });
  }
  // A stream that failed earlier stays failed, so one test at the end covers all the output above.
  return bool(out);
}

// The column format carries only mode, id and bounds; weights and includes are not written.
bool VhLimitData::writeColumns(std::ostream& out) const {
  VhFormatGuard guard(out);
  out << kColumnsFirstLine << '\n';
  // Unlike write(), this keeps a limit without bounds, as code 0 and its id with no bound lines
  // after it.
  for (const VhSysVarLimit* l : limitEntries()) {
    if (!l) continue;
    out << std::string(13, ' ') << columnCode(l->mode) << std::string(10, ' ') << std::setw(3) << l->id
        << '\n';
    // Four decimals, right-aligned in nine places: 1.23456 becomes "1.2346" with three blanks of
    // padding.
    out << std::fixed << std::setprecision(4);
    if (l->mode & VhSysVarLimit::kLower) out << "   " << std::setw(9) << l->lower << '\n';
    if (l->mode & VhSysVarLimit::kUpper) out << "   " << std::setw(9) << l->upper << '\n';
    defaultNotation(out);
  }
  return bool(out);
}

bool VhLimitData::writeFile(const char* path) const {
  return VhSaveDocFile(path, [this](std::ostream& out) { return write(out); });
}
