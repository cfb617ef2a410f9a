// The body definition file: a header, the camera count, counted positional
// sections of bodies and of the four marker kinds, and INCLUDE blocks in
// the tagged syntax. A body's extra lines (vector length, direction) depend
// on its body map's type, so the file is always read and written against a
// problem definition.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "problem/VhBodyDefData.h"
#include "problem/VhDocFile.h"
#include "problem/VhIncludeChain.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Reads n numbers; one beyond the float range that stores them is as
// unreadable as a word (the stream fails), so no infinity is kept.
bool readFloatValues(std::istream& in, double* v, int n) {
  // The numbers are read as doubles so that one like 1e39, which a double holds but a float does
  // not, can be caught before the caller narrows it. Since >> skips newlines, the n numbers may be
  // spread over several lines.
  for (int i = 0; i < n; ++i)
    if (!(in >> v[i]) || std::fabs(v[i]) > FLT_MAX) {
      // The extraction itself succeeded for an oversized number, so the stream is failed by hand;
      // whatever is read from it later then fails too.
      in.setstate(std::ios::failbit);
      return false;
    }
  return true;
}

const int kMaxSectionCount = kVhBodyDefMaxSectionCount;
const int kMaxCameraCount = kVhBodyDefMaxCameraCount;
const int kMaxPointNumber = kVhBodyDefMaxPointNumber;
// The text after the numbers of a line that the reader skips: 80
// characters and the newline.
const std::streamsize kRestOfLine = 81;
// Only the number of these lines matters to the reader: readMarker skips them whole and never
// looks at the numbers.
const char* const kCameraLine = "       1         30      15.0";
const char* const kOpenFailed = "Unable to open model file '%s'.";

VtExceptionHandler& errors() { return VtGlobalExceptionHandler(); }

// Reading with >> leaves the newline in the stream. This drops it along with any remark, so that
// after "5    ; # of bodies" the next getLine starts on the first body's name and not on the rest
// of the count line.
void skipRest(std::istream& in) { in.ignore(kRestOfLine, '\n'); }

// Reads a count that sizes a section; a negative or absurd one fails like
// an unreadable one.
bool readCount(std::istream& in, int* n, int max, const char* message, const char* what) {
  if (!(in >> *n)) {
    VtReportError("%s", message);
    return false;
  }
  // Both ends are allowed: with a limit of 100000, a count of 100000 passes and 100001 fails. The
  // range error is reported first, then the section's general message.
  if (*n < 0 || *n > max) {
    VtReportError("The number of %s (%d) is not between 0 and %d.", what, *n, max);
    VtReportError("%s", message);
    return false;
  }
  skipRest(in);
  return true;
}

// Body maps by exact name; of two with one name the later counts. The
// reader and the writer both use it, so a written file reads back.
typedef std::map<std::string, const VhPDDBodyMap*> BodyMapTable;

// The table borrows its pointers from the problem definition, so it must not outlive it or be used
// after its body maps change. Null slots are left out.
BodyMapTable bodyMapTable(const VhProbDefData& problem) {
  BodyMapTable table;
  for (const VhPDDBodyMap* b : problem.bodyMaps)
    if (b) table[b->name.chars()] = b;
  return table;
}

const VhPDDBodyMap* lookUp(const BodyMapTable& table, const VtStr& name) {
  BodyMapTable::const_iterator it = table.find(name.chars());
  return it == table.end() ? nullptr : it->second;
}

}  // namespace

// ---- Header ----

bool VhBodyDefData::readHeader(std::istream& in) {
  char line[80];
  // This takes at most 79 characters and leaves the newline for skipRest. An empty first line
  // stores nothing, which makes get fail, so it is reported as unreadable rather than as a wrong
  // id.
  in.get(line, sizeof line);
  if (in.fail()) {
    VtReportError("Unable to read Header Identification.");
    return false;
  }
  skipRest(in);
  // Only the length of the id is compared, so more text may follow it on the line.
  if (std::strncmp(line, VhBodyDefFileId, std::strlen(VhBodyDefFileId)) != 0) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  char v;
  double version;
  // One character stands before the number and is taken whatever it is: "V1.00" gives 1.0. A bare
  // "1.00" would lose its 1 to that character and leave .00, which the version test below refuses.
  if (!(in >> std::ws) || !in.get(v) || !(in >> version)) {
    VtReportError("Unable to read version number.");
    return false;
  }
  skipRest(in);
  // Only the whole part counts: 1.00 to 1.99 are accepted, 0.9 and 2.0 are not.
  if (std::floor(version) != 1.0) {
    VtReportError("Unsupported datafile version %.2f. Application uses version %.2f.", version, 1.0);
    return false;
  }
  return true;
}

// Looks at the header and no further, so a true answer says nothing about the sections. A false
// one leaves its reports in the error chain, which is not cleared here first.
bool VhBodyDefData::isBodyDefinitionFile(const char* path) {
  VtCompIFStream in;
  if (!VhOpenDocFile(in, path, kOpenFailed)) return false;
  if (!readHeader(in)) {
    VtReportError("Error reading '%s'.", path);
    return false;
  }
  return true;
}

// ---- Reading ----

namespace {

// One body; null after reporting.
VhBDBody* readBody(std::istream& in, int number, const BodyMapTable& table, const VtStr& suffix) {
  // The name takes a whole line because it may contain blanks, so the stream must stand at the
  // start of a line here; the skipRest after each earlier value sees to that.
  VtStr line;
  line.getLine(in);
  if (line.isNull()) {
    VtReportError("Unable to read body name of body #%d.", number);
    return nullptr;
  }
  // Held by a unique_ptr so that every early return below frees the half-read body.
  std::unique_ptr<VhBDBody> body(new VhBDBody);
  body->name = VhTrimmed(line);
  const VtStr& name = body->name;
  // File rows 1-3 are the columns of the rotation block, row 4 the translation.
  for (int k = 0; k < 4; ++k) {
    double v[3];
    if (!readFloatValues(in, v, 3)) {
      VtStr s;
      s.format("Unable to read transformation row %d for '", k + 1);
      VtReportErrorStr(s + name + "'.");
      return nullptr;
    }
    skipRest(in);
    // For the first three rows the file is transposed against the matrix: the numbers of row 1 go
    // to m[0][0], m[1][0] and m[2][0]. Row 4 goes straight into m[3][0] to m[3][2]. write reverses
    // exactly this, so the two must change together.
    for (int r = 0; r < 3; ++r) {
      if (k < 3)
        body->baseMatrix.m[r][k] = float(v[r]);
      else
        body->baseMatrix.m[3][r] = float(v[r]);
    }
  }
  // The suffix is used for the lookup only; body->name stays as the file has it, and merge appends
  // the suffix later. Storing the suffixed name here would make an included body carry it twice.
  const VhPDDBodyMap* map = lookUp(table, name + suffix);
  if (!map) {
    // Reading cannot go on past an unknown body, because without its type nobody knows whether a
    // length or a direction line comes next.
    VtReportErrorStr("The base matrix for body '" + name + suffix +
                     "' is given, but there is no such body in the problem definition.");
    return nullptr;
  }
  // The two low type bits choose the extra lines: type 1 or 3 has a length and then a direction,
  // type 2 a direction only, and with neither bit set the next line is already the next body's
  // name.
  if (map->type & 1) {
    double length;
    if (!readFloatValues(in, &length, 1)) {
      VtReportErrorStr("Unable to read vector length for '" + map->name + "'.");
      return nullptr;
    }
    body->typeOneLength = float(length);
    // Tested after rounding: a length too small for a float is no length.
    if (body->typeOneLength == 0.0f) {
      VtReportErrorStr("Body '" + map->name + "' has a zero type one vector length.");
      return nullptr;
    }
    skipRest(in);
  }
  if (map->type & 3) {
    double d[3];
    if (!readFloatValues(in, d, 3)) {
      VtReportErrorStr("Unable to read vector direction for '" + map->name + "'.");
      return nullptr;
    }
    body->direction = VtPoint(float(d[0]), float(d[1]), float(d[2]));
    skipRest(in);
  }
  // Ownership passes to the caller, which appends the body to the definition at once.
  return body.release();
}

// The texts that set one marker section apart from another. what fills the range error of
// readCount, so for artificial markers it names pairs, the unit that section counts in.
struct MarkerMessages {
  const char* count;
  const char* number;
  const char* position;
  const char* what;
};

const MarkerMessages kReal = {"Unable to read number of real points.", "Unable to read real marker number.",
                              "Unable to read real position.", "real points"};
const MarkerMessages kFix = {"Unable to read number of fixed markers.", "Unable to read fixed marker number.",
                             "Unable to read fixed marker position.", "fixed markers"};
const MarkerMessages kDouble = {"Unable to read number of double markers.",
                                "Unable to read double marker number.",
                                "Unable to read double marker position.", "double markers"};
const MarkerMessages kArtificial = {"Unable to read number of artificial markers.",
                                    "Unable to read artificial marker number.",
                                    "Unable to read artificial marker position.", "artificial pairs"};

// One marker line (and, for real markers, its camera lines); null after reporting.
VhBDMarker* readMarker(std::istream& in, int cameraLines, const MarkerMessages& m) {
  VhBDMarker marker;
  if (!(in >> marker.id)) {
    VtReportError("%s", m.number);
    return nullptr;
  }
  // 0 passes here; for real markers checkRealMarkerIds is what reports it.
  if (marker.id < 0 || marker.id > kMaxPointNumber) {
    VtReportError("Marker number %d is not between 0 and %d.", marker.id, kMaxPointNumber);
    VtReportError("%s", m.number);
    return nullptr;
  }
  double p[3];
  if (!readFloatValues(in, p, 3)) {
    VtReportError("%s", m.position);
    return nullptr;
  }
  marker.x = float(p[0]);
  marker.y = float(p[1]);
  marker.z = float(p[2]);
  skipRest(in);
  // skipRest has finished the marker's own line, so these are whole lines. Their number must be
  // the camera count of the file's head: one too few and the next marker number would be taken
  // from a camera line.
  for (int i = 0; i < cameraLines; ++i) VhSkipLine(in);
  return new VhBDMarker(marker);
}

// A marker section: its count (pairs for artificial markers), then the
// lines. False when the read must stop (a failure or a cancel).
bool readMarkerSection(std::istream& in, VtDArray<VhBDMarker*>& markers, int pointsPerCount, int cameraLines,
                       const MarkerMessages& m) {
  int n;
  if (!readCount(in, &n, kMaxSectionCount, m.count, m.what)) return false;
  // Three artificial pairs make six lines. readCount has capped n at 100000, so the product cannot
  // overflow an int.
  const int lines = n * pointsPerCount;
  for (int read = 1; read <= lines; ++read) {
    VhBDMarker* marker = readMarker(in, cameraLines, m);
    if (!marker) return false;
    // Appended before the cancel test, so a cancelled read keeps the marker just read and the
    // array owns it.
    markers.append(marker);
    if (VhReadCanceled(read)) return false;
  }
  return true;
}

}  // namespace

bool VhBodyDefData::_readBodies(std::istream& in, const VhProbDefData& problem, const VtStr& suffix) {
  int cameras, n;
  const char* const message = "Unable to read number of bodies.";
  if (!readCount(in, &cameras, kMaxCameraCount, message, "cameras") ||
      !readCount(in, &n, kMaxSectionCount, message, "bodies"))
    return false;
  // Must be set before _readMarkers runs, which skips this many lines after each real marker.
  // clear leaves it alone, so a failed read can end with the new count and no elements.
  cameraCount = cameras;
  const BodyMapTable table = bodyMapTable(problem);
  for (int i = 1; i <= n; ++i) {
    VhBDBody* body = readBody(in, i, table, suffix);
    if (!body) return false;
    bodies.append(body);
    if (VhReadCanceled(i)) return false;
  }
  return true;
}

bool VhBodyDefData::_readMarkers(std::istream& in) {
  // The order is that of the file, and && stops at the first section that fails or is cancelled.
  // Only real markers have camera lines, and only artificial ones come two to a count.
  return readMarkerSection(in, realMarkers, 1, cameraCount, kReal) &&
         readMarkerSection(in, fixMarkers, 1, 0, kFix) &&
         readMarkerSection(in, doubleMarkers, 1, 0, kDouble) &&
         readMarkerSection(in, artificialMarkers, 2, 0, kArtificial);
}

bool VhBodyDefData::readIncludes(std::istream& in) {
  clearIncludes();
  // The blocks are gathered by value first and become owned entries only when all have been read,
  // so a bad third block does not leave the first two behind.
  std::vector<VhBDInclude> entries;
  const bool ok = VhReadIncludeSections(in, [&entries](const VtStr& text) {
    VhBDInclude entry(VtStr(), VtStr(""));
    if (!VhReadIncludeBlock(text, entry.fileName,
                            {{"BODY_NAME_SUFFIX", [&entry](const VtStr&, const VtStr& value) {
                                entry.bodyNameSuffix = value;
                                return true;
                              }}}))
      return false;
    entries.push_back(entry);
    return true;
  });
  if (!ok) return false;
  for (const VhBDInclude& e : entries) includes.append(new VhBDInclude(e));
  return true;
}

void VhBodyDefData::_read(std::istream& in, const VhProbDefData& problem, const VtStr& suffix) {
  // Created before anything is read, so that it can tell below whether a section stopped on an
  // error or on a cancel; both return false.
  VhErrorWatch watch;
  clear();
  if (!readHeader(in)) {
    VtReportErrorStr(VtStr("Not a valid ") + VhBodyDefFileId + ".");
    clear();
    return;
  }
  // A failed section empties the definition; a cancelled one ends the read
  // with what was read so far (a warning, not an error).
  if (!_readBodies(in, problem, suffix) || !_readMarkers(in)) {
    if (watch.failed()) clear();
    return;
  }
  // Comes last because the INCLUDE blocks run to the end of the stream. The entries are only
  // listed here; loading their files is left to _expandIncludes.
  readIncludes(in);
}

bool VhBodyDefData::read(std::istream& in, const VhProbDefData& problem, bool expand) {
  errors().clear();
  _read(in, problem, VtStr(""));
  if (errors().hasError()) return false;
  // A stream has no path, so the chain starts empty and the files it includes are the first to be
  // entered.
  IncludeChain chain;
  if (expand && !_expandIncludes(problem, chain)) return false;
  // Checked after the expansion so that bodies from included files count too. Without expansion
  // only the stream's own bodies are compared with the problem definition.
  checkBodyCount(problem);
  return !errors().hasError();
}

bool VhBodyDefData::read(std::istream& in, bool expand) {
  errors().clear();
  if (!haveProbDef()) return false;
  return read(in, *probDef, expand);
}

// The step shared by the top file and every included one. It does not clear the error chain, as
// the public forms do, because a nested read would then wipe out what was reported before it.
bool VhBodyDefData::_readFile(const char* path, const VhProbDefData& problem, const VtStr& suffix,
                              bool expand, IncludeChain& chain) {
  std::string canonical;
  if (!VhCheckNotOnChain(chain, path, "Body definition file", &canonical)) return false;
  VtCompIFStream in;
  if (!VhOpenDocFile(in, path, kOpenFailed)) return false;
  VhErrorWatch watch;
  _read(in, problem, suffix);
  if (watch.failed()) {
    VtReportError("Unable to read '%s'.", path);
    return false;
  }
  // The file is on the chain only while its own includes are being expanded. Including itself,
  // directly or through another file, is therefore refused, while two entries side by side may
  // name the same file.
  chain.push_back(canonical);
  const bool ok = !expand || _expandIncludes(problem, chain);
  chain.pop_back();
  return ok;
}

bool VhBodyDefData::readFile(const char* path, const VhProbDefData& problem, const VtStr& suffix,
                             bool expand) {
  errors().clear();
  IncludeChain chain;
  return _readFile(path, problem, suffix, expand, chain);
}

bool VhBodyDefData::readFile(const char* path, const VhProbDefData& problem, bool expand) {
  return readFile(path, problem, VtStr(""), expand);
}

bool VhBodyDefData::readFile(const char* path, bool expand) {
  errors().clear();
  if (!haveProbDef()) return false;
  return readFile(path, *probDef, VtStr(""), expand);
}

// Loads every included file before merging any, so when one fails this definition still has its
// own bodies, markers and include entries. Together with _readFile it recurses: each file arrives
// here with its own includes already merged in.
bool VhBodyDefData::_expandIncludes(const VhProbDefData& problem, IncludeChain& chain) {
  if (includes.count() == 0) return true;
  // These pointers still belong to this definition. They are good until the assignment at the end
  // replaces its contents, so the suffixes must be used before that.
  VtArray<VhBDInclude*> entries = includeEntries();
  std::vector<std::unique_ptr<VhBodyDefData>> loaded;
  for (const VhBDInclude* entry : entries) {
    std::unique_ptr<VhBodyDefData> sub(new VhBodyDefData);
    sub->probDef = probDef;
    // Each included file is read against the same problem definition, its
    // own includes first.
    if (!entry || !sub->_readFile(entry->fileName.chars(), problem, entry->bodyNameSuffix, true, chain)) {
      VtReportError("Unable to include sub-body def data.");
      return false;
    }
    loaded.push_back(std::move(sub));
  }
  VhBodyDefData merged(*this);
  // The entries are about to be replaced by what they stand for; left in, they would be written
  // out or expanded a second time.
  merged.clearIncludes();
  // Merging in entry order keeps the including file's elements ahead within each kind and shifts
  // the point numbers of each file behind those already merged. Its own names get no suffix, the
  // included ones get their entry's.
  for (size_t i = 0; i < loaded.size(); ++i)
    merge(merged, merged, *loaded[i], VtStr(""), entries[int(i)]->bodyNameSuffix);
  // The including file's camera count is kept: the merge has none of its own.
  const int cameras = cameraCount;
  *this = merged;
  cameraCount = cameras;
  return true;
}

bool VhBodyDefData::expandIncludes(const VhProbDefData& problem) {
  errors().clear();
  IncludeChain chain;
  return _expandIncludes(problem, chain);
}

// ---- Writing ----

bool VhBodyDefData::write(std::ostream& out, const VhProbDefData& problem) const {
  VhFormatGuard guard(out);
  VtWriteDataFileHeader(out, VhBodyDefFileId, 1.0f);
  // Markers are written in general notation with six significant digits, so 1234.5678 goes out as
  // 1234.57. Bodies switch to six decimals for their own lines and back again.
  out.unsetf(std::ios::floatfield);
  out.precision(6);

  // Null slots are skipped when the bodies are written, and the reader expects exactly as many
  // bodies as the count says, so they must not be counted.
  int liveBodies = 0;
  for (const VhBDBody* b : bodies)
    if (b) ++liveBodies;
  // The reader refuses a negative count. The same number is used for the placeholder lines below,
  // so the count and the lines agree.
  const int cameras = cameraCount > 0 ? cameraCount : 0;
  out << cameras << "    ; # of cameras\n";
  out << liveBodies << "    ; # of bodies\n";

  const BodyMapTable table = bodyMapTable(problem);
  for (const VhBDBody* b : bodies) {
    if (!b) continue;
    out << ' ' << b->name.chars() << '\n';
    out << std::fixed << std::setprecision(6);
    const VtCoordSystem& m = b->baseMatrix;
    for (int k = 0; k < 3; ++k)
      out << "  " << m.m[0][k] << "    " << m.m[1][k] << "    " << m.m[2][k] << '\n';
    out << "  " << m.m[3][0] << "    " << m.m[3][1] << "    " << m.m[3][2] << '\n';
    // The type bits tested here must match those in readBody, or the reader would take a length
    // line for a direction or for the next name.
    if (const VhPDDBodyMap* map = lookUp(table, b->name)) {
      if (map->type & 1) out << "  " << b->typeOneLength << '\n';
      if (map->type & 3)
        out << "  " << b->direction.x << "  " << b->direction.y << "  " << b->direction.z << '\n';
    }
    out.unsetf(std::ios::floatfield);
  }

  auto writeMarkers = [&out](const VtArray<VhBDMarker*>& markers, int cameraLines) {
    for (const VhBDMarker* m : markers) {
      if (!m) continue;
      out << "  " << m->id << "   " << m->x << "   " << m->y << "   " << m->z << '\n';
      for (int i = 0; i < cameraLines; ++i) out << kCameraLine << '\n';
    }
  };
  out << realMarkers.count() << "    ; # of real points\n";
  writeMarkers(realMarkers, cameras);
  out << fixMarkers.count() << "    ; # of fixed points \n";
  writeMarkers(fixMarkers, 0);
  out << doubleMarkers.count() << "    ; # of double points\n";
  writeMarkers(doubleMarkers, 0);
  // The array holds two markers per pair and the file counts pairs: six markers are written as 3,
  // which the reader doubles again.
  out << artificialMarkers.count() / 2 << "    ; # of artificial pairs\n";
  writeMarkers(artificialMarkers, 0);

  const VtStr variable = VtDataDirVariable();
  for (const VhBDInclude* e : includeEntries()) {
    if (!e) continue;
    VhWriteIncludeBlock(out, e->fileName, variable, [e](std::ostream& block) {
      if (!e->bodyNameSuffix.isNull())
        VtDataFileWriter(block, "  ").writeWholeValue("BODY_NAME_SUFFIX", e->bodyNameSuffix.chars());
    });
  }
  // A stream stays failed once a write has failed, so one test at the end covers everything
  // written above.
  return bool(out);
}

bool VhBodyDefData::write(std::ostream& out) const {
  if (!haveProbDef()) return false;
  return write(out, *probDef);
}

bool VhBodyDefData::writeFile(const char* path, const VhProbDefData& problem) const {
  return VhSaveDocFile(path, [this, &problem](std::ostream& out) { return write(out, problem); });
}

bool VhBodyDefData::writeFile(const char* path) const {
  // Cleared before the test, so that a missing problem definition is the only thing reported, and
  // found before any file is written.
  errors().clear();
  if (!haveProbDef()) return false;
  return writeFile(path, *probDef);
}
