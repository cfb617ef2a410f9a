// Default names of the problem set-up files (problem definition, body
// definitions, scale definition, limits, search parameters, graphics model,
// measured file, prediction, 3-D estimate, ".ppf") at problem, subject and
// capture level. Several rules consult the problem's specification file,
// which is read anew on every call.
#include <iostream>

#include "capture/VhErrorScope.h"
#include "capture/VhLayoutHelpers.h"
#include "capture/VhProbSpecData.h"
#include "capture/VhProject.h"
#include "capture/VhProjectLayout.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

using vhlayout::cat;
using vhlayout::exists;
using vhlayout::folderOf;
using vhlayout::found;

namespace {

const char kGraphicsModel[] = "Unable to determine a reasonable default graphics model file name.";
const char kSearchParams[] = "Unable to determine a reasonable default search params file name.";
const char kUnscaled[] = "Unable to determine a reasonable default unscaled file name.";
// This text goes with a missing name or an unknown level, the next one with a specification that
// cannot be read.
const char kScaledef[] = "Unable to determine a reasonable default scaledef file name.";
const char kScaleDef[] = "Unable to determine a reasonable default scale def file name.";
const char kProbDef[] = "Unable to determine a reasonable default probdef file name.";
const char kLimits[] = "Unable to determine a reasonable default limits file name.";
const char kEstimate[] = "Unable to determine a reasonable default 3d estimate file name.";
const char kPrediction[] = "Unable to determine a reasonable default sysvar prediction file name.";

VtStr D() { return VhDataRoot(); }

// D + "/probspec/" + p + "/" + p + ext.
VtStr inProblemFolder(const VtStr& p, const char* ext) { return cat({D(), "/probspec/", p, "/", p, ext}); }
// D + "/subject/" + name + "/" + name + ext.
VtStr inSubjectFolder(const VtStr& name, const char* ext) {
  return cat({D(), "/subject/", name, "/", name, ext});
}

// Returns null so that a rule can report and give up in one statement. The message is passed as an
// argument, not as the format, so a percent sign in it would be printed as it stands.
VtStr fail(const char* message) {
  VtReportError("%s", message);
  return VtStr();
}

// One look-up of the problem's specification. The read runs with the
// caller's entries set aside, so that only its own messages decide whether
// it failed; they are kept here for the rule to pass on or drop.
struct SpecLookup {
  // Missing means no specification file was found, Failed that the read left an error, Read that
  // it left none. Missing is the initial value, so the constructor's early return needs no
  // assignment.
  enum State { Missing, Failed, Read };

  SpecLookup(const VhProject& project, const VtStr& problem) {
    path = VhFindProblemSpecFile(project.problemSpecFile(), D(), problem);
    if (path.isNull()) return;
    {
      VhChainAside aside;
      spec.readFile(path.chars());
      // The messages have to be copied before drop() discards them, and the state is judged from
      // the copy, which holds nothing of the caller's.
      messages = VtGlobalExceptionHandler();
      state = VhHoldsError(messages) ? Failed : Read;
      aside.drop();
    }
  }

  // Puts the read's messages on the chain; on a failure with the two
  // messages of the rule on top, and gives null.
  VtStr report(const char* ruleMessage) const {
    // Rules also call this when the state is not Failed, to pass on messages of a successful read,
    // and then ignore the null result. With a missing specification there are no messages and the
    // call adds nothing.
    VhAppendEntries(VtGlobalExceptionHandler(), messages);
    if (state != Failed) return VtStr();
    VtReportError("Unable to read problem specification \"%s\".", path.chars());
    return fail(ruleMessage);
  }

  VtStr path;
  VhProbSpecData spec;
  VtExceptionHandler messages;
  State state = Missing;
};

// The folder of a rule's file, or the fixed folder when the rule gives no
// file; the rule's messages are then dropped and the caller's kept.
template <class Rule>
VtStr folderOrFallback(Rule rule, const VtStr& fallback) {
  VhChainAside aside;
  VtStr file = rule();
  // Only the name matters here: the folder is returned without a test that it or the file exists.
  if (!file.isNull()) return VtDirName(file);
  aside.drop();
  return fallback;
}

}  // namespace

// ---- Graphics model ------------------------------------------------------------------

VtStr VhProject::defaultGraphicsModelFile() const {
  // An explicit file wins, then the model named by the specification, then the file found by name,
  // which for problem "gait" is looked for as /model/gait.mdl below the data root. A specification
  // that fails to read gives null even if the file by name was found.
  if (!_graphicsModelFile.isNull()) return _graphicsModelFile;
  VtStr p = problemName();
  if (p.isNull()) return fail(kGraphicsModel);
  VtStr byName = found(cat({D(), "/model/", p, ".mdl"}));
  SpecLookup look(*this, p);
  if (look.state == SpecLookup::Missing) return byName;
  if (look.state == SpecLookup::Failed) return look.report(kGraphicsModel);
  look.report(kGraphicsModel);
  return look.spec.model.path.isNull() ? byName : look.spec.model.path;
}

VtStr VhProject::defaultGraphicsModelDir() const {
  return folderOrFallback([this] { return defaultGraphicsModelFile(); }, D() + "/model/");
}

// ---- Search parameters ----------------------------------------------------------------

VtStr VhProject::defaultSearchParamsFile() const {
  // A missing specification and one that names no search parameters end the same way: problem
  // "gait" gives /probspec/gait/gait.sch below the data root, whether or not that file exists.
  if (!_searchParamsFile.isNull()) return _searchParamsFile;
  VtStr p = problemName();
  if (p.isNull()) return fail(kSearchParams);
  SpecLookup look(*this, p);
  if (look.state == SpecLookup::Failed) return look.report(kSearchParams);
  look.report(kSearchParams);
  if (look.state == SpecLookup::Read && !look.spec.searchParams.path.isNull())
    return look.spec.searchParams.path;
  return inProblemFolder(p, ".sch");
}

VtStr VhProject::defaultSearchParamsFile(VhSetupLevel level) const {
  // The capture level goes straight to the capture's own file, past an explicitly set search
  // parameters file; the other levels share the rule above.
  if (level == VhSetupLevel::Capture) return captureFile(".sch");
  return defaultSearchParamsFile();
}

VtStr VhProject::defaultSearchParamsDir() const {
  return folderOrFallback([this] { return defaultSearchParamsFile(); }, D() + "/probspec/");
}

// ---- Unscaled body definition ------------------------------------------------------------

VtStr VhProject::defaultUnscaledBodyDefFile() const {
  if (!_unscaledBodyDefFile.isNull()) return _unscaledBodyDefFile;
  VtStr p = problemName();
  if (p.isNull()) return fail(kUnscaled);
  SpecLookup look(*this, p);
  // The two fallbacks differ. For problem "gait", no specification gives /probspec/gait/gait.bdf,
  // while a specification that names no unscaled body definition gives /probspec/gait.bdf, one
  // folder higher.
  if (look.state == SpecLookup::Missing) return inProblemFolder(p, ".bdf");
  if (look.state == SpecLookup::Failed) return look.report(kUnscaled);
  look.report(kUnscaled);
  if (look.spec.unscaledBodyDef.path.isNull()) return cat({D(), "/probspec/", p, ".bdf"});
  return look.spec.unscaledBodyDef.path;
}

VtStr VhProject::defaultUnscaledBodyDefDir() const {
  return folderOrFallback([this] { return defaultUnscaledBodyDefFile(); }, D() + "/probspec/");
}

// ---- Scale definition -------------------------------------------------------------------

VtStr VhProject::defaultScaleDefFile() const {
  if (!_scaleDefFile.isNull()) return _scaleDefFile;
  // The subject's file counts only if it exists, and then the problem name and the specification
  // are not consulted at all. The later candidates are returned untested.
  VtStr bySubject = inSubjectFolder(baseName(), ".sdf");
  if (exists(bySubject)) return bySubject;
  VtStr p = problemName();
  if (p.isNull()) return fail(kScaledef);
  SpecLookup look(*this, p);
  if (look.state == SpecLookup::Failed) return look.report(kScaleDef);
  look.report(kScaleDef);
  if (look.state == SpecLookup::Read) {
    if (look.spec.scaleDef.path.isNull()) return inProblemFolder(p, ".sdf");
    return look.spec.scaleDef.path;
  }
  // Reached only when there is no specification file; a specification that was read has already
  // decided the result above.
  if (_problemDefFile.isNull()) return inProblemFolder(p, ".sdf");
  // Beside the problem definition, with its base name.
  VtStr dir, base;
  // With the problem definition /a/jump.pdf the result is /a/jump.sdf. A path that lacks a folder
  // or a base name gives null without a message.
  VtSplitPath(_problemDefFile, &dir, &base, nullptr);
  if (dir.isNull() || base.isNull()) return VtStr();
  return VtJoinPathExt(dir, base, "sdf");
}

VtStr VhProject::defaultScaleDefDir() const {
  // Does not go through folderOrFallback, so messages of the file rule stay on the chain even when
  // the fixed folder is returned.
  VtStr file = defaultScaleDefFile();
  return file.isNull() ? D() + "/probspec" : VtDirName(file);
}

// ---- Problem definition ------------------------------------------------------------------

VtStr VhProject::defaultProbDefFile() const {
  if (!_problemDefFile.isNull()) return _problemDefFile;
  VtStr p = problemName();
  if (p.isNull()) return fail(kProbDef);
  SpecLookup look(*this, p);
  // This case does not call report(), so nothing reaches the process-wide chain: a caller learns
  // of the failure from the null result, not from a pending error.
  if (look.state == SpecLookup::Failed) {
    // Shown to the user at once; only this look-up's messages are printed,
    // the caller's pending entries stay on the chain.
    VtExceptionHandler shown(look.messages);
    shown.addError("Unable to read problem specification \"%s\".", look.path.chars());
    shown.addError("%s", kProbDef);
    shown.printAndClear(std::cerr);
    return VtStr();
  }
  look.report(kProbDef);
  if (look.state == SpecLookup::Read && !look.spec.probDef.path.isNull()) return look.spec.probDef.path;
  return inProblemFolder(p, ".pdf");
}

VtStr VhProject::typedProbDefFile() const {
  // With neither field set the answer is null without a message, and problemName() is not tried.
  if (_problemDefFile.isNull() && _problemType.isNull()) return VtStr();
  return defaultProbDefFile();
}

// ---- Limits -------------------------------------------------------------------------

VtStr VhProject::defaultLimitsFile() const {
  // Goes from the most specific place to the most general: explicit file, capture, subject,
  // specification, problem folder. The capture and subject files must exist to be chosen; the last
  // two are returned untested. The specification is read only when the earlier places gave
  // nothing.
  if (!_limitsFile.isNull()) return _limitsFile;
  VtStr inCapture = captureFile(".lmt");
  if (exists(inCapture)) return inCapture;
  VtStr inSubject = inSubjectFolder(subjectName(), ".lmt");
  if (exists(inSubject)) return inSubject;
  VtStr p = problemName();
  if (p.isNull()) return fail(kLimits);
  SpecLookup look(*this, p);
  if (look.state == SpecLookup::Failed) return look.report(kLimits);
  look.report(kLimits);
  if (look.state == SpecLookup::Read && !look.spec.limits.path.isNull()) return look.spec.limits.path;
  return inProblemFolder(p, ".lmt");
}

// Walks the same order as defaultLimitsFile() and has to be kept in step with it, but ends
// differently: without a problem name, or without limits in the specification, it gives the
// general /probspec/ folder and reports no missing name. A specification that fails to read still
// gives null with errors.
VtStr VhProject::defaultLimitsDir() const {
  if (!_limitsFile.isNull()) return VtDirName(_limitsFile);
  VtStr inCapture = captureFile(".lmt");
  if (exists(inCapture)) return VtDirName(inCapture);
  VtStr inSubject = inSubjectFolder(subjectName(), ".lmt");
  if (exists(inSubject)) return VtDirName(inSubject);
  VtStr p = problemName();
  if (!p.isNull()) {
    SpecLookup look(*this, p);
    if (look.state == SpecLookup::Failed) return look.report(kLimits);
    look.report(kLimits);
    if (look.state == SpecLookup::Read && !look.spec.limits.path.isNull())
      return VtDirName(look.spec.limits.path);
  }
  return D() + "/probspec/";
}

// Follows the specification's problem definition, not its limits entry, and disregards an
// explicitly set limits or problem definition file. Without such an entry it falls back to the
// problem's own folder, or to /probspec/ when there is no problem name.
VtStr VhProject::problemLimitsDir() const {
  VtStr p = problemName();
  if (p.isNull()) return D() + "/probspec/";
  VtStr problemFolder = cat({D(), "/probspec/", p, "/"});
  SpecLookup look(*this, p);
  if (look.state == SpecLookup::Failed) return look.report(kLimits);
  look.report(kLimits);
  if (look.state == SpecLookup::Read && !look.spec.probDef.path.isNull())
    return VtDirName(look.spec.probDef.path);
  return problemFolder;
}

// ---- Estimate, prediction, measured file, subject --------------------------------

VtStr VhProject::defaultEstimateFile() const {
  if (!_estimatedPosition.isNull()) return _estimatedPosition;
  VtStr p = problemName();
  if (p.isNull()) return fail(kEstimate);
  // Built from the name alone; the specification is not read for an estimate.
  return inProblemFolder(p, ".3d");
}

VtStr VhProject::defaultPredictionFile() const {
  // The problem name is only a precondition here: both candidates below are built from baseName(),
  // the subject folder first.
  if (problemName().isNull()) return fail(kPrediction);
  VtStr n = baseName();
  VtStr bySubject = found(inSubjectFolder(n, ".vmo"));
  if (exists(bySubject)) return bySubject;
  return found(inProblemFolder(n, ".vmo"));
}

VtStr VhProject::defaultPredictionDir() const { return folderOf(defaultPredictionFile()); }

VtStr VhProject::defaultMeasuredFile() const {
  if (!_measuredFile.isNull()) return _measuredFile;
  VtStr s = subjectName();
  VtStr inFolder = inSubjectFolder(s, ".mea");
  // For subject "s01" this is /subject/s01/s01.mea if it exists, otherwise /subject/s01.mea, which
  // is returned untested.
  if (exists(inFolder)) return inFolder;
  return cat({D(), "/subject/", s, ".mea"});
}

VtStr VhProject::defaultMeasuredDir() const { return folderOf(defaultMeasuredFile()); }

VtStr VhProject::subjectDir() const {
  if (!_bodyDefFile.isNull()) {
    VtStr dir = VtDirName(_bodyDefFile);
    // A body definition may name a folder that is not there; the general subject folder is used
    // then.
    if (exists(dir)) return dir;
  }
  return VhSubjectRoot();
}

VtStr VhProject::defaultPpfFile() const {
  VtStr base;
  // Name and folder are chosen separately. With the body definition /s/walk.bdf the name is
  // walk.ppf in /s, or walk.ppf in the general subject folder when /s does not exist. The subject
  // name serves only when no base name can be had.
  if (!_bodyDefFile.isNull()) VtSplitPath(_bodyDefFile, nullptr, &base, nullptr);
  if (base.isNull()) base = subjectName();
  return cat({subjectDir(), "/", base, ".ppf"});
}

// ---- By level ----------------------------------------------------------------------

VtStr VhProject::defaultBodyDefFile(VhSetupLevel level) const {
  // An explicit file answers for every level. Without one the subject level has no default and
  // gives null without a message.
  if (!_bodyDefFile.isNull()) return _bodyDefFile;
  switch (level) {
    case VhSetupLevel::Problem:
      return inProblemFolder(problemName(), ".bdf");
    case VhSetupLevel::Capture:
      return cat({captureDir(), "/", subjectName(), ".bdf"});
    default:
      return VtStr();
  }
}

VtStr VhProject::defaultBodyDefDir(VhSetupLevel level) const {
  // Decided before the file rule is asked, so at subject level an explicitly set body definition
  // does not change the folder.
  if (level == VhSetupLevel::Subject) return D() + "/subject/";
  return folderOf(defaultBodyDefFile(level));
}

VtStr VhProject::defaultProbDefFile(VhSetupLevel level) const {
  // Unlike the form without a level, this one reads no specification and builds the names without
  // testing that the files exist.
  if (!_problemDefFile.isNull()) return _problemDefFile;
  switch (level) {
    case VhSetupLevel::Problem:
      return inProblemFolder(problemName(), ".pdf");
    case VhSetupLevel::Subject:
      return inSubjectFolder(subjectName(), ".pdf");
    case VhSetupLevel::Capture:
      return captureFile(".pdf");
    default:
      return VtStr();
  }
}

VtStr VhProject::defaultProbDefDir(VhSetupLevel level) const { return folderOf(defaultProbDefFile(level)); }

VtStr VhProject::defaultLimitsFile(VhSetupLevel level) const {
  // An explicitly set limits file is not consulted here. Capture and subject level are settled by
  // name alone; only the problem level goes on to the specification below.
  switch (level) {
    case VhSetupLevel::Capture:
      return captureFile(".lmt");
    case VhSetupLevel::Subject:
      return inSubjectFolder(subjectName(), ".lmt");
    case VhSetupLevel::Problem:
      break;
    default:
      return fail(kLimits);
  }
  VtStr p = problemName();
  if (p.isNull()) return fail(kLimits);
  SpecLookup look(*this, p);
  // A specification that cannot be read is passed over without a word: its
  // messages are dropped, the caller's entries stay.
  if (look.state == SpecLookup::Read) {
    // Passes on what a successful read left, such as warnings; the rule's message is not used in
    // this state.
    look.report(kLimits);
    if (!look.spec.limits.path.isNull()) return look.spec.limits.path;
  }
  if (!_problemDefFile.isNull()) {
    VtStr dir = VtDirName(_problemDefFile);
    // The folder comes from the problem definition but the name from the problem: /d/x.pdf with
    // problem "gait" gives /d/gait.lmt.
    return dir.isNull() ? VtStr() : VtJoinPath(dir, p + ".lmt");
  }
  return fail(kLimits);
}

VtStr VhProject::defaultLimitsDir(VhSetupLevel level) const { return folderOf(defaultLimitsFile(level)); }

VtStr VhProject::defaultScaleDefFile(VhSetupLevel level) const {
  if (!_scaleDefFile.isNull()) return _scaleDefFile;
  switch (level) {
    case VhSetupLevel::Problem: {
      VtStr p = problemName();
      if (p.isNull()) return fail(kScaledef);
      SpecLookup look(*this, p);
      if (look.state == SpecLookup::Failed) return look.report(kScaleDef);
      look.report(kScaleDef);
      if (look.state == SpecLookup::Read && !look.spec.scaleDef.path.isNull()) return look.spec.scaleDef.path;
      // Lies directly in /probspec/, not in the problem's own folder as in the form without a
      // level.
      return cat({D(), "/probspec/", p, ".sdf"});
    }
    case VhSetupLevel::Subject: {
      VtStr m;
      VtSplitPath(VtBaseName(_fileName), nullptr, &m, nullptr);
      int dot;
      // Cuts what is left after the extension at a dot, so that numbered files share one scale
      // definition: "walk.01.prj" becomes "walk.01", then "walk". If nothing remains the result is
      // null without a message.
      if (m.findChar('.', &dot)) m = m.left(dot);
      if (m.isEmpty()) return VtStr();
      return inSubjectFolder(m, ".sdf");
    }
    case VhSetupLevel::Capture: {
      VtStr cf = captureDir();
      VtStr n = baseName();
      // Both parts are needed for the path, so a missing one is reported instead of joined.
      if (cf.isNull() || n.isNull()) return fail(kScaledef);
      return VtJoinPath(cf, n + ".sdf");
    }
    default:
      return fail(kScaledef);
  }
}

VtStr VhProject::defaultScaleDefDir(VhSetupLevel level) const { return folderOf(defaultScaleDefFile(level)); }

// ---- Set-up folders -----------------------------------------------------------------------

VtStr VhProject::setupDir(VhSetupLevel level, VtAbstractEnv& env, std::ostream& errors) const {
  // The environment and the error stream are used only at subject level without a body definition.
  // A folder taken from an explicit file is returned without a test that it exists, in contrast to
  // subjectDir().
  switch (level) {
    case VhSetupLevel::Problem:
      if (!_problemDefFile.isNull()) return VtDirName(_problemDefFile);
      return cat({D(), "/probspec/", problemName()});
    case VhSetupLevel::Subject:
      if (!_bodyDefFile.isNull()) return VtDirName(_bodyDefFile);
      return VhScalingPath(*this, VhSubjectRoot(), subjectName(), env, errors);
    case VhSetupLevel::Capture:
      return captureDir();
    default:
      return VtStr();
  }
}

VtStr VhProject::setupDir(VhSetupLevel level) const {
  // Supplies the system environment and the standard error stream for callers that do not choose
  // their own.
  VtSystemEnv env;
  return setupDir(level, env, std::cerr);
}

VtStr VhProject::setupBodyDefFile(VhSetupLevel level) const {
  // The name follows the level and the folder comes from setupDir(), so an explicit body
  // definition can set the folder but not the name: at subject level /s/old.bdf with subject "s01"
  // gives /s/s01.bdf.
  VtStr name;
  switch (level) {
    case VhSetupLevel::Problem:
      name = problemName();
      break;
    case VhSetupLevel::Subject:
      name = subjectName();
      break;
    case VhSetupLevel::Capture:
      name = baseName();
      break;
    default:
      return VtStr();
  }
  VtStr dir = setupDir(level);
  // A missing folder or name gives null, and this method adds no message of its own.
  if (dir.isNull() || name.isNull()) return VtStr();
  return VtJoinPath(dir, name + ".bdf");
}
