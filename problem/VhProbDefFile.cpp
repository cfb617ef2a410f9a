// The problem definition file: a header, six counted positional sections
// (system variables, bodies, real, fix, double and artificial markers) and
// INCLUDE blocks in the tagged syntax.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "problem/VhDocFile.h"
#include "problem/VhIncludeChain.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"

namespace {

const int kMaxSectionCount = kVhProbDefMaxSectionCount;

// Every reader and writer here reports through this one global handler, and success is mostly
// judged by its state. The public entry points that read, resolve or save clear it first; the
// private ones must not, or they would wipe errors reported further up an include chain.
VtExceptionHandler& errors() { return VtGlobalExceptionHandler(); }
bool failed() { return errors().hasError(); }

// Reads a section count; false with a message when it is missing, negative
// or too large to size an array from.
bool readCount(std::istream& in, int* n, const char* unreadable, const char* negative, const char* what) {
  if (!(in >> *n)) {
    VtReportError("%s", unreadable);
    return false;
  }
  if (*n < 0) {
    VtReportError("%s", negative);
    return false;
  }
  if (*n > kMaxSectionCount) {
    VtReportError("The number of %s (%d) exceeds the limit of %d.", what, *n, kMaxSectionCount);
    return false;
  }
  // Drops the rest of the count line, where the writers put a legend such as "# of bodies, ...".
  VhSkipLine(in);
  return true;
}

// Cuts an array that was sized to its count down to the records read.
template <class T>
void cutTo(VtDArray<T*>& array, int n) {
  // Slots past the last record read are still null from the sizing, and deleting null does
  // nothing.
  for (int i = n; i < array.count(); ++i) delete array[i];
  array.setCount(n);
}

// The number of records a section writes (null slots are left out).
template <class T>
int liveCount(const VtArray<T*>& array) {
  // The sections are positional, so the count written must equal the number of records that
  // follow; counting a null slot would make the reader take the next section's count line as a
  // record.
  int n = 0;
  for (const T* e : array)
    if (e) ++n;
  return n;
}

// A number beyond the float range that stores it counts as unreadable, as
// in the body definitions: its infinity would be written as a word that no
// reader takes.
bool fitsFloat(double v) { return std::fabs(v) <= FLT_MAX; }

// A weight of 1 comes out as "  1.000". The fixed format and precision stay set on the stream, so
// the callers hold a VhFormatGuard.
void writeWeight(std::ostream& out, float weight) {
  out << std::fixed << std::setprecision(3) << std::setw(7) << weight;
}

}  // namespace

// ---- Header ----

void VhProbDefData::writeHeader(std::ostream& out) { VtWriteDataFileHeader(out, VhProbDefFileId, 1.0f); }

// Returns nothing: a bad header shows only as a new entry in the error handler, which callers have
// to check.
void VhProbDefData::readHeader(std::istream& in) {
  VtReadDataFileHeader(in, VtStr(VhProbDefFileId), errors(), 1.0f);
}

// True when reading the header added no entry, or when the handler holds no error, so a mere
// warning still passes. The header is consumed from the stream and the handler is not cleared.
bool VhProbDefData::isProblemDefinitionFile(std::istream& in) {
  VtExceptionHandler::Entry* before = errors().newestEntry();
  readHeader(in);
  return errors().newestEntry() == before || !errors().hasError();
}

// ---- Name fields and mappings ----

VtStr readBodyName(std::istream& in, bool* lineEnded) {
  // Reads one name field, either 20 raw characters or a longer name in double quotes. A null
  // result means failure; other results are untrimmed. lineEnded tells the caller that the line
  // break was already consumed, so that it does not skip the following line as well.
  if (lineEnded) *lineEnded = false;
  int c = in.get();
  // End of input gives null without a message here; the callers add their own.
  if (c == EOF) return VtStr();
  std::string name;
  if (c == '"') {
    for (;;) {
      c = in.get();
      if (c == EOF || c == '\n') {
        if (c == '\n' && lineEnded) *lineEnded = true;
        VtReportError("Name has an opening quote but no closing quote.");
        return VtStr();
      }
      if (c == '"') break;
      name += char(c);
    }
    // The single space after the closing quote belongs to the field and is consumed with it, so
    // the next field starts at the same place whichever form was used.
    c = in.get();
    if (c != ' ') {
      if (c == '\n' && lineEnded) *lineEnded = true;
      VtReportErrorStr("No space after closing quote around body name " + VtStr(name.c_str()) + ".\n");
      return VtStr();
    }
    return VtStr(name.c_str());
  }
  // The first character is already part of the name. A field that begins with a line break returns
  // that break as its name, which keeps it distinct from the null that marks a failure.
  name += char(c);
  if (c == '\n') {
    if (lineEnded) *lineEnded = true;
    return VtStr(name.c_str());
  }
  // "Hip" is read with its 17 padding blanks, leaving the stream exactly at the next field. A line
  // break or the end of input may cut the field short.
  while (name.size() < 20) {
    // Looking ahead before taking the character means that a name ending at the end of input sets
    // only the end-of-file state and not the failure state, so the name read so far is kept.
    c = in.peek();
    if (c == EOF) break;
    in.get();
    if (c == '\n') {
      if (lineEnded) *lineEnded = true;
      break;
    }
    name += char(c);
  }
  return VtStr(name.c_str());
}

// Whether the name field gives the name back as it is: the reader takes a
// leading double quote as the start of the quoted form, ends that form at
// the next quote or line break, and its callers trim the blanks at the ends.
bool nameReadsBack(const VtStr& name) {
  const std::string s = name.isNull() ? std::string() : std::string(name.chars());
  if (s.empty()) return true;
  // The casts matter because isspace is undefined for negative values, which a plain char above
  // 127 can have.
  if (s.find('\n') != std::string::npos || std::isspace(static_cast<unsigned char>(s.front())) ||
      std::isspace(static_cast<unsigned char>(s.back())))
    return false;
  // The length picks the form, as in writeBodyName. Up to 20 characters, a quote is harmless
  // except in first place: a"b passes and "ab does not. From 21 characters on, the quoted form is
  // used and a quote anywhere would end it early.
  return s.size() <= 20 ? s.front() != '"' : s.find('"') == std::string::npos;
}

void writeBodyName(std::ostream& out, const VtStr& name) {
  // A name that would read back as another, or not at all, fails the
  // stream, so that the save fails rather than leave a file that does not
  // read.
  if (!nameReadsBack(name)) {
    VtReportErrorStr("The body name \"" + name + "\" cannot be written: it would not read back as itself.");
    // Once the stream has failed, later output is dropped, write() returns false and writeFile()
    // discards its temporary file.
    out.setstate(std::ios::failbit);
    return;
  }
  // A name of exactly 20 characters fills the field with no blank after it, which works because
  // the reader counts characters. Right alignment is restored for the numbers that follow.
  if (name.length() <= 20)
    out << std::left << std::setw(20) << name.chars() << std::right;
  else
    out << '"' << name.chars() << "\" ";
}

// Reads one "id coefficient" pair and appends it to the mapping. Here the id must lie from 1 to
// sysVarCount; zero and negative values have a meaning only as the leading id of a mapping.
bool readCombinationTerm(std::istream& in, int sysVarCount, VhPDDMapping& mapping) {
  int id;
  if (!(in >> id)) {
    VtReportError("Unable to read system variable id for coefficient.");
    return false;
  }
  if (id < 1 || id > sysVarCount) {
    VtStr s;
    s.format("Invalid system variable (%d) in linear combination term.", id);
    if (id > sysVarCount) s.appendFormat("  The highest variable is %d.", sysVarCount);
    VtReportErrorStr(s);
    return false;
  }
  double coefficient;
  // Read as a double and checked before narrowing: 1e39 is a valid double but would become
  // infinity as a float.
  if (!(in >> coefficient) || !fitsFloat(coefficient)) {
    VtReportError("Unable to read coefficient.");
    return false;
  }
  mapping.appendTerm(id, float(coefficient));
  return true;
}

// Reads one of a body's six mappings. An id of zero or more stands alone on its line. A negative
// id announces a linear combination: a constant and then -id - 1 terms, so -1 is a constant alone
// and -3 is a constant with two terms.
bool readVarMapping(std::istream& in, int sysVarCount, VhPDDMapping& mapping) {
  // Starts from an empty mapping, since terms are appended and would otherwise add to those
  // already there.
  mapping = VhPDDMapping();
  int id;
  if (!(in >> id)) {
    VtReportError("Unable to read system variable id for mapping.");
    return false;
  }
  if (id > sysVarCount) {
    VtReportError(
        "Invalid system variable (%d) specified for transformation.  The highest system variable is %d.", id,
        sysVarCount);
    return false;
  }
  mapping.varId = id;
  if (id < 0) {
    double constant;
    if (!(in >> constant) || !fitsFloat(constant)) {
      VtReportError("Unable to constant for mapping.");
      return false;
    }
    mapping.constant = float(constant);
    // Wide enough for -INT_MIN - 1; each term is read from the input, so a
    // large count only ends at the end of the input.
    const long long terms = -static_cast<long long>(id) - 1;
    for (long long i = 1; i <= terms; ++i) {
      if (!readCombinationTerm(in, sysVarCount, mapping)) {
        VtReportError("Unable to read linear combination term %lld.", i);
        return false;
      }
    }
  }
  // The >> operator crosses line breaks, so this drops the rest of whichever line was read last:
  // the id line, the constant's line or the last term's line.
  VhSkipLine(in);
  return true;
}

// Writes the id, then for a combination the constant and each term on lines of their own. Two
// terms give the id -3, whatever negative value varId holds. The last line is left open, and the
// caller ends it.
void writeVarMapping(std::ostream& out, const VhPDDMapping& mapping) {
  // A combination's id is written from its term list, so that the reader
  // finds as many terms as the id announces.
  const int id = mapping.varId < 0 ? -mapping.termCount() - 1 : mapping.varId;
  out << ' ' << std::setw(3) << id;
  if (id >= 0) return;
  out << "\n " << std::fixed << std::setprecision(6) << std::setw(3) << mapping.constant;
  mapping.forEachTerm([&out](const VhPDDMapping::Term& t) {
    out << "\n    " << t.sysVarId << "   " << std::fixed << std::setprecision(6) << t.coefficient;
  });
}

// ---- Reading ----

bool VhProbDefData::_readSysVars(std::istream& in) {
  int n;
  if (!readCount(in, &n, "Unable to read number of system variables.",
                 "The number of system variables must be specified by a positive integer.",
                 "system variables"))
    return false;
  // The slots start out null, so a read that stops early leaves nothing undefined for cutTo to
  // delete.
  sysVars.setCount(n, nullptr);
  int read = 0;
  bool goOn = true;
  // A failure breaks out before the increment, so the bad record is not counted. A cancel lets the
  // increment run first, so the record just stored is kept. After a failure on the third record
  // read is 2; after a cancel there it is 3.
  for (; read < n && goOn; ++read) {
    int id;
    if (!(in >> id)) {
      VtReportError("Unable to read system variable id.");
      goOn = false;
      break;
    }
    VtStr description;
    // Takes the rest of the line, so a description may contain blanks; the separating blanks it
    // also picks up are trimmed below.
    description.getLine(in);
    if (description.isNull()) {
      VtReportError("Unable to read system variable description.");
      goOn = false;
      break;
    }
    sysVars[read] = new VhPDDSysVar(id, VhTrimmed(description));
    goOn = !VhReadCanceled(read + 1);
  }
  cutTo(sysVars, read);
  return goOn;
}

namespace {

// One body record; null with the messages reported on failure.
VhPDDBodyMap* readBody(std::istream& in, int sysVarCount, const VhProbDefData& earlier, int earlierCount) {
  // The name fields are read by position and not by whitespace, so this blank has to be consumed
  // or it would shift both names by one column.
  in.get();  // the leading blank
  VtStr name = readBodyName(in);
  if (name.isNull()) {
    VtReportError("Unable to read body name.");
    return nullptr;
  }
  VtStr parent = readBodyName(in);
  if (parent.isNull()) {
    VtReportError("Unable to read parent name.");
    return nullptr;
  }
  // Owns the half-read body, so that each early return below frees it.
  std::unique_ptr<VhPDDBodyMap> body(new VhPDDBodyMap);
  if (!(in >> body->id >> body->type)) {
    VtReportErrorStr("Unable to read body id and type number for body " + name + "\n.");
    return nullptr;
  }
  VhSkipLine(in);
  // Six codes, each from 1 to 6, give the transformation order.
  for (int k = 0; k < 6; ++k) {
    int code;
    if (!(in >> code)) {
      VtReportError("Unable to read transformation order.");
      return nullptr;
    }
    if (code < 1 || code > 6) {
      VtReportError("Invalid transformation %d specified in transformation order.", code);
      VtReportErrorStr("Unable to read transformation order for body " + name + ".");
      return nullptr;
    }
    body->transformationOrder[k] = code;
  }
  VhSkipLine(in);
  // There are always six mappings, stored by their position in the file and not by the order codes
  // above. Messages number them from 1.
  for (int k = 0; k < 6; ++k) {
    if (!readVarMapping(in, sysVarCount, body->mappings[k])) {
      VtStr s;
      s.format("Unable to read transformation %d for body ", k + 1);
      VtReportErrorStr(s + name + ".");
      return nullptr;
    }
  }
  // The two low bits of the type decide which extra lines follow: type 3 has both, type 2 only the
  // second, type 4 neither. _writeBodies tests the same bits in the same order, and the two must
  // stay in step because the lines carry no tag.
  if (body->type & 1) {
    if (!(in >> body->typeOneVar)) {
      VtReportError("Unable to read type one variable");
      return nullptr;
    }
    VhSkipLine(in);
  }
  if (body->type & 2) {
    if (!(in >> body->typeTwoVar)) {
      VtReportError("Unable to read type two variable");
      return nullptr;
    }
    VhSkipLine(in);
  }
  // Trimmed before the comparison below, so names that differ only in their padding count as
  // duplicates.
  body->name = VhTrimmed(name);
  if (body->name.isEmpty()) {
    VtReportError("Body with ID %d has no name.", body->id);
    return nullptr;
  }
  // Compares with the bodies already stored in this read. The slots below earlierCount are filled,
  // so they need no null check.
  for (int i = 0; i < earlierCount; ++i) {
    if (earlier.bodyMaps[i]->name == body->name) {
      VtReportError("Multiple bodies are named \"%s\".", body->name.chars());
      return nullptr;
    }
  }
  body->parentName = VhTrimmed(parent);
  if (body->parentName.isEmpty()) {
    VtReportError("Body with ID %d has no parent name.", body->id);
    return nullptr;
  }
  // Ownership passes to the caller, which stores the body in bodyMaps.
  return body.release();
}

}  // namespace

bool VhProbDefData::_readBodies(std::istream& in) {
  int n;
  if (!readCount(in, &n, "Unable to read number of bodies.",
                 "The number of bodies must be specified by a positive integer.", "bodies"))
    return false;
  bodyMaps.setCount(n, nullptr);
  int read = 0;
  bool goOn = true;
  for (; read < n && goOn; ++read) {
    // Mapping ids are checked against the number of system variables, so _readSysVars must have
    // run first.
    VhPDDBodyMap* body = readBody(in, sysVars.count(), *this, read);
    if (!body) {
      goOn = false;
      break;
    }
    bodyMaps[read] = body;
    goOn = !VhReadCanceled(read + 1);
  }
  cutTo(bodyMaps, read);
  return goOn;
}

namespace {

// Reads a name field after skipping `skip` characters; null (with the
// section's message) on failure.
VtStr readMarkerName(std::istream& in, int skip, const char* message, bool* lineEnded = nullptr) {
  // The gap before a name is skipped by count, because the field itself is positional. The counts
  // passed in have to match the blanks the writers put there: two for Fix markers, four for the
  // others.
  in.ignore(skip);
  VtStr name = readBodyName(in, lineEnded);
  // The null is returned before any trimming, so that callers can tell a failed read by it.
  if (name.isNull()) {
    VtReportError("%s", message);
    return name;
  }
  return VhTrimmed(name);
}

// Reads a marker section: the count, then records through readOne, which
// returns a new marker or null after reporting. False when the read must
// stop (a failure or a cancel).
template <class T, class ReadOne>
bool readMarkerSection(std::istream& in, VtDArray<T*>& markers, const char* unreadable, const char* negative,
                       const char* what, ReadOne readOne) {
  int n;
  if (!readCount(in, &n, unreadable, negative, what)) return false;
  markers.setCount(n, nullptr);
  int read = 0;
  bool goOn = true;
  // Counts as in _readSysVars: a failed record is left out, and the one read just before a cancel
  // is kept.
  for (; read < n && goOn; ++read) {
    T* m = readOne();
    if (!m) {
      goOn = false;
      break;
    }
    markers[read] = m;
    goOn = !VhReadCanceled(read + 1);
  }
  cutTo(markers, read);
  return goOn;
}

}  // namespace

bool VhProbDefData::_readRealMarkers(std::istream& in) {
  return readMarkerSection(
      in, realMarkers, "Unable to read number of Real markers.",
      "The number of Real markers must be specified by a positive integer.", "Real markers",
      [&in]() -> VhPDDRealMarker* {
        int id, prediction;
        double weight;
        if (!(in >> id >> prediction >> weight) || !fitsFloat(weight)) {
          VtReportError("Unable to read Real marker point number, prediction type and weight.");
          return nullptr;
        }
        // Whatever line break remains after the name is skipped as whitespace by the next >>.
        VtStr body = readMarkerName(in, 4, "Unable to read Real marker body name.");
        if (body.isNull()) return nullptr;
        return new VhPDDRealMarker(id, prediction, float(weight), body);
      });
}

bool VhProbDefData::_readFixMarkers(std::istream& in) {
  return readMarkerSection(in, fixMarkers, "Unable to read number of Fix markers.",
                           "The number of Fix markers must be specified by a positive integer.",
                           "Fix markers", [&in]() -> VhPDDFixMarker* {
                             int id;
                             double weight;
                             if (!(in >> id >> weight) || !fitsFloat(weight)) {
                               VtReportError("Unable to read Fix marker point number and weight.");
                               return nullptr;
                             }
                             bool lineEnded;
                             VtStr body =
                                 readMarkerName(in, 2, "Unable to read Fix marker body name.", &lineEnded);
                             if (body.isNull()) return nullptr;
                             // A name shorter than its field ends at the line break and has
                             // consumed it. Skipping again would swallow the next marker's line,
                             // or the next section's count.
                             if (!lineEnded) VhSkipLine(in);
                             return new VhPDDFixMarker(id, float(weight), body);
                           });
}

bool VhProbDefData::_readDoubleMarkers(std::istream& in) {
  return readMarkerSection(
      in, doubleMarkers, "Unable to read number of Double markers.",
      "The number of Double markers must be specified by a positive integer.", "Double markers",
      [&in]() -> VhPDDDoubleMarker* {
        int id, doubleId;
        double weight;
        if (!(in >> id >> doubleId >> weight) || !fitsFloat(weight)) {
          VtReportError("Unable to read Double marker point number, double point number and weight.");
          return nullptr;
        }
        bool lineEnded;
        VtStr body = readMarkerName(in, 4, "Unable to read Double marker body name.", &lineEnded);
        if (body.isNull()) return nullptr;
        // Skipped only when the name field did not already take the line break, as for Fix
        // markers.
        if (!lineEnded) VhSkipLine(in);
        return new VhPDDDoubleMarker(id, doubleId, float(weight), body);
      });
}

bool VhProbDefData::_readArtificialMarkers(std::istream& in) {
  return readMarkerSection(
      in, artificialMarkers, "Unable to read number of artificial markers.",
      "The number of Artificial markers must be specified by a positive integer.", "Artificial markers",
      [&in]() -> VhPDDArtificialMarker* {
        int id, otherId;
        double weight;
        if (!(in >> id >> otherId >> weight) || !fitsFloat(weight)) {
          VtReportError("Unable to read Artificial marker point number, other point number and weight.");
          return nullptr;
        }
        VtStr body = readMarkerName(in, 4, "Unable to read Artificial marker body name.");
        if (body.isNull()) return nullptr;
        // The first name must fill its 20 columns or be quoted for this one to be found: after
        // either form the stream stands at the four separating blanks.
        VtStr other = readMarkerName(in, 4, "Unable to read Artificial marker other body name.");
        if (other.isNull()) return nullptr;
        return new VhPDDArtificialMarker(id, otherId, float(weight), body, other);
      });
}

// The sections carry no tags, so they are read strictly in the order _writeMarkers writes them.
// The && chain stops at the first one that fails or is cancelled.
bool VhProbDefData::_readMarkers(std::istream& in) {
  return _readRealMarkers(in) && _readFixMarkers(in) && _readDoubleMarkers(in) && _readArtificialMarkers(in);
}

namespace {

// The body of one INCLUDE block; false after reporting.
bool readIncludeBlock(const VtStr& text, VhPDDInclude& entry) {
  // Sets the values for keys that the block leaves out: an empty suffix, a body offset of 0 and a
  // system variable offset of -1.
  entry = VhPDDInclude(VtStr(), VtStr(""), 0, -1);
  // Builds a handler that parses an integer into the given field. It refers to the field inside
  // entry, so it may be used only while entry is alive, as it is during the call below.
  auto offset = [](int& field) {
    return [&field](const VtStr& key, const VtStr& value) {
      int n;
      VtStr number(value);
      if (!number.parseInt(&n)) {
        VtReportErrorStr("Invalid value for " + key + ".");
        return false;
      }
      // Assigned only after a successful parse, so a bad number does not touch the field.
      field = n;
      return true;
    };
  };
  return VhReadIncludeBlock(text, entry.fileName,
                            {{"BODY_NAME_SUFFIX",
                              [&entry](const VtStr&, const VtStr& value) {
                                entry.bodyNameSuffix = value;
                                return true;
                              }},
                             {"BODY_ID_OFFSET", offset(entry.bodyIdOffset)},
                             {"SYS_VAR_ID_OFFSET", offset(entry.sysVarIdOffset)}});
}

}  // namespace

// Collects all blocks before changing anything: if one is bad, the present include list stays as
// it was. On success the list is replaced, even when the input holds no block.
void VhProbDefData::readIncludes(std::istream& in) {
  std::vector<VhPDDInclude> entries;
  const bool ok = VhReadIncludeSections(in, [&entries](const VtStr& text) {
    VhPDDInclude entry;
    if (!readIncludeBlock(text, entry)) return false;
    entries.push_back(entry);
    return true;
  });
  if (!ok) return;
  clearIncludes();
  for (const VhPDDInclude& e : entries) includes.append(new VhPDDInclude(e));
}

void VhProbDefData::_read(std::istream& in, bool resolve, IncludeChain& chain) {
  // Each step needs the previous one to have completed; a cancelled section
  // ends the read with what was read so far (a warning, not an error).
  clear();
  readHeader(in);
  // Looks at the whole handler and not only at the header's entries, so an error left over from
  // earlier work would stop the read here. That is why the public entry points clear the handler
  // first.
  if (failed()) return;
  if (!_readSysVars(in) || !_readBodies(in) || !_readMarkers(in)) return;
  readIncludes(in);
  // Comes last because merging needs this object's own sections and its include list complete.
  if (!failed() && resolve) _resolveIncludes(chain);
}

// A stream has no path to put on the chain, so the chain starts empty and its first entry is the
// first included file.
bool VhProbDefData::read(std::istream& in, bool resolve) {
  errors().clear();
  IncludeChain chain;
  _read(in, resolve, chain);
  return !failed();
}

// Reads one file as part of an include chain. The chain holds the canonical paths of the files
// being read at the moment, outermost first, so that a file which includes itself directly or
// through others is refused and does not recurse without end.
bool VhProbDefData::_readFile(const char* path, bool resolve, IncludeChain& chain) {
  std::string canonical;
  if (!VhCheckNotOnChain(chain, path, "Problem definition file", &canonical)) return false;
  VtExceptionHandler::Entry* before = errors().newestEntry();
  VtCompIFStream in;
  in.open(path, errors(), std::ios::in);
  // Opening may already have reported the reason, and then no second message is added. The test of
  // the stream below covers a failure that reported nothing.
  if (errors().newestEntry() != before && failed()) return false;
  if (!in) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  // Pushed before the read, since _read resolves nested includes with this chain, and popped
  // whether or not it succeeds. Only nesting is refused: two files side by side may include the
  // same third one.
  chain.push_back(canonical);
  _read(in, resolve, chain);
  chain.pop_back();
  // Each level adds its own path, so a failure deep in the chain lists the files from the
  // innermost outwards.
  if (failed()) {
    VtReportError("Unable to read '%s'.", path);
    return false;
  }
  return true;
}

bool VhProbDefData::readFile(const char* path, bool resolve) {
  errors().clear();
  IncludeChain chain;
  return _readFile(path, resolve, chain);
}

// Loads every included file first, then merges them into a copy and assigns the copy at the end. A
// failure at any point leaves this object with its own data and its include list. The entries
// point into that list, which therefore has to stay unchanged until the final assignment.
void VhProbDefData::_resolveIncludes(IncludeChain& chain) {
  if (includes.count() == 0) return;
  VtArray<VhPDDInclude*> entries = includeEntries();
  std::vector<std::unique_ptr<VhProbDefData>> loaded;
  for (const VhPDDInclude* entry : entries) {
    std::unique_ptr<VhProbDefData> sub(new VhProbDefData);
    // Passing true resolves the sub-file's own includes, so what is merged below is already
    // complete.
    if (!sub->_readFile(entry->fileName.chars(), true, chain)) {
      VtReportError("Unable to include sub-problem definition data.");
      return;
    }
    loaded.push_back(std::move(sub));
  }
  VhProbDefData merged(*this);
  // The copy must not carry the include list, as its files are being merged in; otherwise a later
  // resolve could add them again.
  merged.clearIncludes();
  for (size_t i = 0; i < loaded.size(); ++i) {
    // The result goes into a fresh object because the merge reads from merged. Includes are added
    // in list order, each onto the result of the ones before it.
    VhProbDefData next;
    next.merge(merged, *loaded[i], VtStr(""), entries[int(i)]->bodyNameSuffix, entries[int(i)]->bodyIdOffset,
               entries[int(i)]->sysVarIdOffset);
    if (failed()) {
      VtReportError("Unable to include sub-problem definition data.");
      return;
    }
    merged = next;
  }
  *this = merged;
}

// For data read earlier without resolving. The path it came from is not known here, so the chain
// starts empty.
bool VhProbDefData::resolveIncludes() {
  errors().clear();
  IncludeChain chain;
  _resolveIncludes(chain);
  return !failed();
}

// ---- Writing ----

void VhProbDefData::_writeSysVars(std::ostream& out) const {
  VhFormatGuard guard(out);
  out << "  " << liveCount(sysVars) << "    # of variables -- var num, description\n";
  for (const VhPDDSysVar* v : sysVars) {
    // Null slots are skipped, matching the count from liveCount.
    if (!v) continue;
    out << "  " << std::setw(3) << v->id << "    " << v->description.chars() << '\n';
  }
}

void VhProbDefData::_writeBodies(std::ostream& out) const {
  VhFormatGuard guard(out);
  out << "  " << liveCount(bodyMaps) << "    # of bodies, body names, parent names, graphics #, type\n";
  for (const VhPDDBodyMap* b : bodyMaps) {
    if (!b) continue;
    out << ' ';
    writeBodyName(out, b->name);
    writeBodyName(out, b->parentName);
    out << std::setw(8) << b->id;
    // Keep the two numbers apart when the type fills its columns.
    if (b->type >= 1000 || b->type <= -100) out << ' ';
    out << std::setw(4) << b->type << '\n';
    out << "    ";
    for (int k = 0; k < b->transformationOrder.count(); ++k)
      out << (k ? "   " : "") << b->transformationOrder[k];
    out << '\n';
    for (const VhPDDMapping& m : b->mappings) {
      // Limits the fixed format and precision set for a combination to this one mapping.
      VhFormatGuard mappingGuard(out);
      writeVarMapping(out, m);
      out << '\n';
    }
    if (b->type & 1) out << ' ' << std::setw(3) << b->typeOneVar << '\n';
    if (b->type & 2) out << ' ' << std::setw(3) << b->typeTwoVar << '\n';
  }
}

void VhProbDefData::_writeRealMarkers(std::ostream& out) const {
  VhFormatGuard guard(out);
  out << "  " << liveCount(realMarkers) << "    # real points, point#, pred type #, weight, body name\n";
  for (const VhPDDRealMarker* m : realMarkers) {
    if (!m) continue;
    out << "  " << std::setw(3) << m->id << "   " << m->predictionType << ' ';
    writeWeight(out, m->weight);
    // These four blanks are part of the layout: _readRealMarkers skips exactly four characters
    // before the name.
    out << "    ";
    writeBodyName(out, m->bodyName);
    out << '\n';
  }
}

void VhProbDefData::_writeFixMarkers(std::ostream& out) const {
  VhFormatGuard guard(out);
  out << "  " << liveCount(fixMarkers) << "    # fix points, point#, weight, body name\n";
  for (const VhPDDFixMarker* m : fixMarkers) {
    if (!m) continue;
    out << "  " << std::setw(3) << m->id << ' ';
    writeWeight(out, m->weight);
    // Two blanks here, matching the two that _readFixMarkers skips.
    out << "  ";
    writeBodyName(out, m->bodyName);
    out << '\n';
  }
}

void VhProbDefData::_writeDoubleMarkers(std::ostream& out) const {
  VhFormatGuard guard(out);
  out << "  " << liveCount(doubleMarkers) << "    # double points, point #, double #, weight, body name\n";
  for (const VhPDDDoubleMarker* m : doubleMarkers) {
    if (!m) continue;
    out << "  " << std::setw(3) << m->id << ' ' << std::setw(3) << m->doubleId << ' ';
    writeWeight(out, m->weight);
    out << "    ";
    writeBodyName(out, m->bodyName);
    out << '\n';
  }
}

void VhProbDefData::_writeArtificialMarkers(std::ostream& out) const {
  VhFormatGuard guard(out);
  out << "  " << liveCount(artificialMarkers)
      << "    # artificial pairs, pt1#, pt2#, weight, body1 name, body2 name\n";
  for (const VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) continue;
    out << "  " << std::setw(3) << m->id << ' ' << std::setw(3) << m->otherId << ' ';
    writeWeight(out, m->weight);
    out << "    ";
    writeBodyName(out, m->bodyName);
    // The second name has its own gap of four blanks, which the reader skips by count as well.
    out << "    ";
    writeBodyName(out, m->otherBodyName);
    out << '\n';
  }
}

// The order is part of the file format and must match _readMarkers.
void VhProbDefData::_writeMarkers(std::ostream& out) const {
  _writeRealMarkers(out);
  _writeFixMarkers(out);
  _writeDoubleMarkers(out);
  _writeArtificialMarkers(out);
}

void VhProbDefData::_writeIncludes(std::ostream& out) const {
  const VtStr variable = VtDataDirVariable();
  for (const VhPDDInclude* e : includeEntries()) {
    VhWriteIncludeBlock(out, e->fileName, variable, [e](std::ostream& block) {
      // A null suffix writes no line at all.
      if (!e->bodyNameSuffix.isNull())
        VtDataFileWriter(block, "  ").writeWholeValue("BODY_NAME_SUFFIX", e->bodyNameSuffix.chars());
      block << "  BODY_ID_OFFSET: " << e->bodyIdOffset << '\n';
      // -1 is what the reader assumes when the key is absent, so leaving it out reads back as the
      // same value.
      if (e->sysVarIdOffset != -1) block << "  SYS_VAR_ID_OFFSET: " << e->sysVarIdOffset << '\n';
    });
  }
}

// The sections follow the order in which _read takes them. The result is the stream's final state,
// so a name that could not be written anywhere in the file makes it false.
bool VhProbDefData::write(std::ostream& out) const {
  writeHeader(out);
  _writeSysVars(out);
  _writeBodies(out);
  _writeMarkers(out);
  _writeIncludes(out);
  return bool(out);
}

namespace {

// Writes all bytes to the descriptor; false on any failure.
bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from where the last one stopped.
  // An interrupted call is repeated; a result of zero counts as failure, which keeps the loop from
  // spinning.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool VhProbDefData::writeFile(const char* path) const {
  errors().clear();
  if (!VtCheckWritable(VtStr(path))) return false;

  std::ostringstream text;
  // The text is built in memory before any file is touched. The result is not tested here, because
  // the state of the stream is checked before the bytes are written.
  write(text);

  // Written beside the real file (the one a link names, so that the link
  // stays) and renamed over it only when every byte reached the disk, so a
  // failed save leaves the old file whole.
  VtStr replaced;
  const VtStr temp = VtMakeTempBeside(VtStr(path), &replaced);
  const std::string temporary = temp.isNull() ? std::string() : temp.chars();
  const std::string target = replaced.isNull() ? std::string(path) : replaced.chars();
  // Opened without O_CREAT, so the temporary file has to exist already. O_CLOEXEC keeps the
  // descriptor out of programs started meanwhile.
  int fd = temp.isNull() ? -1 : ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    if (!temp.isNull()) ::unlink(temporary.c_str());
    VtReportError("Couldn't create file \"%s\".", path);
    return false;
  }
  bool ok = text.good() && writeAll(fd, text.str());
  // The close stands first so that it runs even after a failed write. It can itself report a
  // delayed write error, and then the rename must not happen.
  ok = (::close(fd) == 0) && ok;
  // Renaming within one directory replaces the target in a single step, so other processes see
  // either the old file or the new one.
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temporary.c_str());
    VtReportError("Unable to write problem definition file \"%s\".", path);
    return false;
  }
  return true;
}
