// Reading and writing problem specification files.
#include "capture/VhProbSpecData.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"

namespace {

// An array, not a pointer, because readMagic takes its length from sizeof: 31 bytes less the
// ending null gives the 30 characters compared, and the rest of the title line is ignored.
const char kMagic[] = "Vyr Problem Specification File";
const double kVersion = 1.0;
// The header lines are read into buffers of this size, as they always were.
const int kLineBuffer = 80;

struct PathKeyword {
  const char* key;
  VtPath VhProbSpecData::*field;
  const char* duplicate;  // the message for a second line
  bool tryCompressed;
};

// Two keys share one field, so a file with both UNSCALEDMODELS and UNSCALEDBODYDEF fails as a
// duplicate, and either is written back as UNSCALEDBODYDEF.
const PathKeyword kPathKeywords[] = {
    {"MODEL", &VhProbSpecData::model, "There can only be one MODEL.", true},
    {"PROBDEF", &VhProbSpecData::probDef, "There can only be one PROBDEF.", false},
    {"UNSCALEDBODYDEF", &VhProbSpecData::unscaledBodyDef, "There can only be one UNSCALEDBODYDEF.", false},
    {"UNSCALEDMODELS", &VhProbSpecData::unscaledBodyDef, "There can only be one UNSCALEDBODYDEF.", false},
    {"SCALEDEF", &VhProbSpecData::scaleDef, "There can only be one SCALEDEF.", false},
    {"LIMITS", &VhProbSpecData::limits, "There can only be one LIMITS.", false},
    {"SEARCHPARAMETERS", &VhProbSpecData::searchParams, "There can only be one SEARCHPARAMETERS.", false},
};

const PathKeyword* findPathKeyword(const VtStr& key) {
  for (const PathKeyword& k : kPathKeywords)
    if (key == k.key) return &k;
  return nullptr;
}

// Times count, so two records naming the same files differ when one was read before a file
// changed.
bool samePath(const VtPath& a, const VtPath& b) { return a.path == b.path && a.modTime == b.modTime; }

// The title line; false (with the message) when it is missing or wrong.
void readMagic(std::istream& in) {
  char line[kLineBuffer];
  // A line of 80 characters or more does not fit the buffer and makes getline fail, so it is
  // reported as unreadable, not as a wrong type.
  if (!in.getline(line, kLineBuffer)) {
    VtReportError("Unable to read from file.");
  } else if (strncmp(line, kMagic, sizeof kMagic - 1) != 0) {
    VtReportError("Invalid datafile type.");
  }
}

void readVersion(std::istream& in) {
  double version = 0;
  if (!VtReadVersionTag(in, version)) return;
  // Skips the rest of the version line, so that readEntries starts on a fresh line.
  if (!in.eof()) in.ignore(kLineBuffer, '\n');
  // The major numbers must agree and the version may not be newer: with kVersion at 1.0, 0.9 fails
  // for its major number and 1.1 for being newer.
  if (!(version <= kVersion && std::floor(version) == std::floor(kVersion)))
    VtReportError("Unsupported datafile version %.2f.  Application supports version %.2f.", version,
                  kVersion);
}

}  // namespace

bool VhProbSpecData::isEmpty() const {
  return model.path.isNull() && probDef.path.isNull() && unscaledBodyDef.path.isNull() &&
         scaleDef.path.isNull() && limits.path.isNull() && searchParams.path.isNull();
}

void VhProbSpecData::refreshTimes() {
  if (!model.path.isNull()) model.update(true);
  for (VtPath* p : {&probDef, &unscaledBodyDef, &scaleDef, &limits, &searchParams})
    if (!p->path.isNull()) p->update(false);
}

bool VhProbSpecData::operator==(const VhProbSpecData& o) const {
  return samePath(model, o.model) && samePath(probDef, o.probDef) &&
         samePath(unscaledBodyDef, o.unscaledBodyDef) && samePath(scaleDef, o.scaleDef) &&
         samePath(limits, o.limits) && samePath(searchParams, o.searchParams) && _matchKind == o._matchKind &&
         userValues == o.userValues;
}

// ---- Reading ------------------------------------------------------------------

void VhProbSpecData::read(std::istream& in) {
  // readEntries takes a path that is not null as already read, so the fields must be null before
  // it runs, or a reused record would fail at a path line it already holds.
  for (VtPath* p : {&model, &probDef, &unscaledBodyDef, &scaleDef, &limits, &searchParams}) *p = VtPath();

  // Entries the caller left on the chain are not this read's failure.
  VhErrorMark mark;
  readMagic(in);
  if (!mark.anySince()) readVersion(in);
  if (mark.anySince()) {
    VtReportError("File is not a valid problem specification file.");
    return;
  }
  readEntries(in);
}

// Stops at the first error, leaving the fields read so far in place, so a caller must test for
// errors before using the record.
void VhProbSpecData::readEntries(std::istream& in) {
  bool sawMatch = false;
  for (;;) {
    VtStr key, value;
    bool isValue = false;
    // A false result ends the read without the check at the end; a null key is the normal end of
    // the entries and goes on to it.
    if (!VtReadTag(in, key, value, &isValue)) return;
    if (key.isNull()) break;
    if (!isValue) {
      VtReportError("Multi-line user values are not supported.");
      return;
    }
    if (const PathKeyword* k = findPathKeyword(key)) {
      VtPath& field = this->*(k->field);
      if (!field.path.isNull()) {
        VtReportError("%s", k->duplicate);
        return;
      }
      field.path = value;
      field.path.expandEnv();
      // A missing file is no error: its path is kept with time 0, and refreshTimes can fill the
      // time in later.
      field.modTime = 0;
      if (VtPathExists(field.path, k->tryCompressed)) field.update(k->tryCompressed);
    } else if (key == "Match") {
      if (sawMatch) {
        VtReportError("Match: identifier found twice.");
        return;
      }
      if (value.compareStart("BodyID") == 0) {
        _matchKind = MatchBodyId;
      } else if (value.compareStart("BodyName") == 0) {
        _matchKind = MatchBodyName;
      } else {
        VtReportError("Invalid identifier after Match: encountered.");
        return;
      }
      sawMatch = true;
    } else {
      // A repeated key keeps its last value, whereas a repeated path key is an error.
      userValues[key] = value;
    }
  }
  // Checked after the loop because PROBDEF and Match may come in either order.
  if (probDef.path.isNull() && sawMatch)
    VtReportError("There MUST be a problem definition in order for there to be a Match: identifier.");
  else if (!probDef.path.isNull() && !sawMatch)
    VtReportError("There MUST ba a Match: identifier if there is a problem definition.");
}

// The record is cleared only in read, so a file that cannot be opened leaves it unchanged.
void VhProbSpecData::readFile(const char* path) {
  if (!VtCheckReadable(path)) return;
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler());
  if (!in.is_open() || in.fail()) {
    VtReportError("Unable to open '%s'.", path);
    return;
  }
  read(in);
  in.close();
}

// ---- Writing ------------------------------------------------------------------

void VhProbSpecData::write(std::ostream& out) const {
  VtWriteDataFileHeader(out, kMagic, float(kVersion));
  VtDataFileWriter writer(out);
  const VtStr variable = VtDataDirVariable();
  auto writePath = [&](const char* key, const VtPath& p) {
    writer.writeWholeValue(key, VtStrPathToStore(p.path, variable).chars());
    out.flush();
  };
  // A record that names no model has no model line: the empty value would
  // read back as a named, empty path.
  if (!model.path.isNull()) writePath("MODEL", model);
  if (!probDef.path.isNull()) writePath("PROBDEF", probDef);
  if (!unscaledBodyDef.path.isNull()) writePath("UNSCALEDBODYDEF", unscaledBodyDef);
  if (!scaleDef.path.isNull()) writePath("SCALEDEF", scaleDef);
  if (!limits.path.isNull()) writePath("LIMITS", limits);
  if (!searchParams.path.isNull()) writePath("SEARCHPARAMETERS", searchParams);
  // Written only beside PROBDEF, since readEntries rejects either one without the other.
  if (!probDef.path.isNull()) {
    // Any kind but "by name" is written as the default, so the file always
    // reads back.
    writer.writeValue("Match", _matchKind == MatchBodyName ? "BodyName" : "BodyID");
    out.flush();
  }
  // User values go out in the map's key order, and empty ones are dropped.
  for (const auto& kv : userValues)
    if (!kv.second.isEmpty()) writer.writeWholeValue(kv.first, kv.second.chars());
  out.flush();
}

// The stream is opened with the same error chain the reports go to, and close decides whether the
// save took effect.
void VhProbSpecData::writeFile(const char* path) const {
  if (!VtCheckWritable(path)) return;
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  VtCompOFStream out;
  out.open(path, chain);
  if (!out.is_open() || out.fail()) {
    VtReportError("Unable to open '%s'.", path);
    return;
  }
  write(out);
  // The new file replaces the old one only when everything was written.
  if (!out.close()) VtReportError("Unable to save '%s'.", path);
}
