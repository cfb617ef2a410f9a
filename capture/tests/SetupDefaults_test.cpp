/*
 * Checks which file or folder a project proposes by default for each kind of set-up file, and
 * which messages it leaves when it has no proposal. SetUp writes a small tree of specifications,
 * subject files and captures, and fills a table of recipes that turn an empty project into a
 * particular case. The main test runs one rule per row on a fresh project and compares the path,
 * the message chain and finally the file tree. The other tests cover what the table cannot:
 * entries already pending on the chain, output to standard error, and specifications that change
 * between calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "capture/VhProject.h"
#include "capture/VhProjectLayout.h"
#include "capture/tests/DataDirFixture.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::chain;
using pvtest::str;
using Messages = std::vector<std::string>;

// The texts are compared letter for letter. The leading E is how chain() marks an error, as
// against W for a warning.
const char kGraphicsModel[] = "E Unable to determine a reasonable default graphics model file name.";
const char kSearchParams[] = "E Unable to determine a reasonable default search params file name.";
const char kUnscaled[] = "E Unable to determine a reasonable default unscaled file name.";
// This name and the next differ only in the case of one letter, and their texts in one space. The
// rows expect this one when the project gives nothing to go on, and the other when the
// specification cannot be read.
const char kScaledef[] = "E Unable to determine a reasonable default scaledef file name.";
const char kScaleDef[] = "E Unable to determine a reasonable default scale def file name.";
const char kProbDef[] = "E Unable to determine a reasonable default probdef file name.";
const char kLimits[] = "E Unable to determine a reasonable default limits file name.";
const char kEstimate[] = "E Unable to determine a reasonable default 3d estimate file name.";
const char kPrediction[] = "E Unable to determine a reasonable default sysvar prediction file name.";
const char kBroken[] = "broken";  // stands for the messages of the unreadable specification

// These two lines alone already make a readable specification without entries.
const std::string kHeader = "Vyr Problem Specification File\nv1.00\n";

// One fixture tree: a data folder with three problem specifications (full,
// bare and unreadable), subject files for some subjects, and captures.
class SetupDefaultsTest : public pvtest::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // The paths in this file mostly point to places that the fixture does not create, such as
    // /s/walk.sch. The rules are still expected to return them, so an entry of the specification
    // is taken at its word. The MODEL line also shows that the environment variable is replaced by
    // the data folder.
    put("data/probspec/walk.psp", kHeader +
                                      "MODEL: $ZENTU_DATA_DIR/model/walkmodel.mdl\n"
                                      "PROBDEF: /q/walk.pdf\n"
                                      "Match: BodyID\n"
                                      "UNSCALEDBODYDEF: /u/walk.bdf\n"
                                      "SCALEDEF: /sd/walk.sdf\n"
                                      "LIMITS: /l/walk.lmt\n"
                                      "SEARCHPARAMETERS: /s/walk.sch\n");
    // With no entries to follow, the rules build a name from the problem type, such as
    // probspec/bare/bare.sch. The unscaled body definition is different: it is expected directly
    // in probspec as bare.bdf, while a type without a specification file gets a folder of its own.
    put("data/probspec/bare.psp", kHeader);
    // A specification that exists but cannot be read is a failure for most file rules. One that
    // does not exist, as for the type zzpvnone, is no failure and leads to a constructed name
    // without messages.
    put("data/probspec/broken.psp", "not a specification\n");
    // Only the compressed model exists, so the rule has to find the .gz name. For zzpvnone neither
    // form exists, and the plain .mdl name is proposed.
    put("data/model/bare.mdl.gz");
    // The folder bears the full project name ann.run. The project has no problem type, so this
    // file is the only source for its scale definition.
    put("data/subject/ann.run/ann.run.sdf");
    // The project is sue.jump, but the folder is named after the part before the first dot. Its
    // type is walk, whose specification names /l/walk.lmt, so the expected result shows that a
    // limits file of the subject goes before the specification.
    put("data/subject/sue/sue.lmt");
    put("data/subject/sue/sue.mea");
    put("data/subject/kim.hop/kim.hop.vmo.gz");
    // Limits beside the capture also go before the /l/walk.lmt of the walk specification.
    put("cap/kim.hop/kim.hop.lmt");
    // This file has to exist, because the subject folder follows the body definition only when
    // that file is found. For the missing /nowhere/x.bdf the folder falls back to data/subject,
    // though the ppf name still becomes x.ppf.
    put("bodies/x.bdf");

    const std::string T = dir_.path();
    // The recipes run after SetUp has returned, so they hold the folder name by value. The file
    // name may stay a pointer because string literals are passed.
    auto named = [T](const char* file) {
      return [T, file](VhProject& p) { p.setFileName((T + "/cap/" + file).c_str()); };
    };
    auto typed = [named](const char* file, const char* type) {
      return [named, file, type](VhProject& p) {
        named(file)(p);
        p.setProblemType(type);
      };
    };
    // Recipes are stored and not finished projects, so no row can see what another row did to a
    // project. The key unnamed means a file name without a problem type, none a type without a
    // specification file, and empty a project with nothing set.
    projects_ = {
        {"walk", typed("joe.walk01.prj", "walk")},
        {"bare", typed("joe.walk01.prj", "bare")},
        {"broken", typed("joe.walk01.prj", "broken")},
        {"none", typed("joe.walk01.prj", "zzpvnone")},
        {"unnamed", named("joe.walk01.prj")},
        {"ann", named("ann.run.prj")},
        {"sue", typed("sue.jump.prj", "walk")},
        {"kim", typed("kim.hop.prj", "walk")},
        {"def", [named](VhProject& p) { named("joe.walk01.prj")(p), p.setProblemDefFile("/x/y/run.pdf"); }},
        {"brokendef",
         [named](VhProject& p) { named("joe.walk01.prj")(p), p.setProblemDefFile("/x/broken.pdf"); }},
        {"lostbody",
         [named](VhProject& p) { named("joe.walk01.prj")(p), p.setBodyDefFile("/nowhere/x.bdf"); }},
        {"cwalk", [](VhProject& p) { p.setFileName("/c/walk.prj"); }},
        {"empty", [](VhProject&) {}},
        {"entries",
         [T, named](VhProject& p) {
           named("joe.walk01.prj")(p);
           // The type stays walk, so these rows set the project's entry against the specification:
           // /e/s.sch must win over /s/walk.sch. The /e files do not exist, which shows that
           // entries are not checked on disk.
           p.setProblemType("walk");
           p.setGraphicsModelFile("/e/g.mdl");
           p.setSearchParamsFile("/e/s.sch");
           p.setUnscaledBodyDefFile("/e/u.bdf");
           p.setScaleDefFile("/e/sc.sdf");
           p.setProblemDefFile("/e/p.pdf");
           p.setLimitsFile("/e/l.lmt");
           p.setEstimatedPosition("/e/est.3d");
           p.setMeasuredFile("/e/m.mea");
           p.setBodyDefFile((T + "/bodies/x.bdf").c_str());
         }},
    };
  }

  // <D> is the data folder, <T> the temporary folder.
  std::string expand(std::string s) const {
    // The search starts again from the front after each replacement, and it ends because the
    // inserted folder names do not contain the marks. The text <null>, which stands for a null
    // string in the table, is not a mark and passes through.
    for (auto [from, to] : {std::pair<std::string, std::string>{"<D>", data_}, {"<T>", dir_.path()}})
      for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
  }
  Messages expected(const Messages& messages) const {
    Messages out;
    for (const std::string& m : messages) {
      // One marker becomes three entries, so a row with {kLimits, kBroken} is compared with a
      // chain of four messages.
      if (m == kBroken) {
        out.push_back(expand("E Unable to read problem specification \"<D>/probspec/broken.psp\"."));
        out.push_back("E File is not a valid problem specification file.");
        out.push_back("E Invalid datafile type.");
      } else {
        out.push_back(m);
      }
    }
    return out;
  }
  VhProject project(const std::string& key) {
    VhProject p;
    // at() throws for an unknown key, so a misspelt name in a table fails the test. The index
    // operator would add an empty recipe instead.
    projects_.at(key)(p);
    return p;
  }

  std::map<std::string, std::function<void(VhProject&)>> projects_;
};

// The argument is pasted behind "p.", so OP(defaultLimitsFile(Subject)) calls
// p.defaultLimitsFile(Subject). The project is const, so a rule that needs to change it would not
// compile here.
#define OP(expr) [](const VhProject& p) { return p.expr; }

const VhSetupLevel Problem = VhSetupLevel::Problem;
const VhSetupLevel Subject = VhSetupLevel::Subject;
const VhSetupLevel Capture = VhSetupLevel::Capture;
// A value outside the named levels must end in a null string and not in some other level's answer.
// The limits, scale and search rules also report their usual message for it.
const VhSetupLevel Level7 = static_cast<VhSetupLevel>(7);

// Without a level, a rule prefers the project's own entry, then files or specification entries it
// can find, then a constructed name. With a level the answer is tied to that place: the entries
// project has the limits entry /e/l.lmt, yet level Subject gives subject/joe/joe.lmt. The problem
// definition at level Capture is an exception and still returns the entry. Note the two body
// definitions for a capture, which share a folder but are called joe.bdf and joe.walk01.bdf.
TEST_F(SetupDefaultsTest, EveryRuleAtEveryLevel) {
  struct Case {
    const char* project;
    const char* op;
    std::function<VtStr(const VhProject&)> run;
    // Paths are compared as text, so a trailing slash matters. The model folder for walk is cut
    // from a file name and has none, while the fallback for unnamed is "<D>/model/" with one.
    std::string expected;
    Messages messages;  // newest first
  } cases[] = {
      // Graphics model.
      {"walk", "model", OP(defaultGraphicsModelFile()), "<D>/model/walkmodel.mdl", {}},
      {"bare", "model", OP(defaultGraphicsModelFile()), "<D>/model/bare.mdl.gz", {}},
      {"none", "model", OP(defaultGraphicsModelFile()), "<D>/model/zzpvnone.mdl", {}},
      {"broken", "model", OP(defaultGraphicsModelFile()), "<null>", {kGraphicsModel, kBroken}},
      {"unnamed", "model", OP(defaultGraphicsModelFile()), "<null>", {kGraphicsModel}},
      {"entries", "model", OP(defaultGraphicsModelFile()), "/e/g.mdl", {}},
      {"walk", "model dir", OP(defaultGraphicsModelDir()), "<D>/model", {}},
      {"unnamed", "model dir", OP(defaultGraphicsModelDir()), "<D>/model/", {}},
      {"broken", "model dir", OP(defaultGraphicsModelDir()), "<D>/model/", {}},
      // Search parameters.
      {"walk", "search", OP(defaultSearchParamsFile()), "/s/walk.sch", {}},
      {"bare", "search", OP(defaultSearchParamsFile()), "<D>/probspec/bare/bare.sch", {}},
      {"none", "search", OP(defaultSearchParamsFile()), "<D>/probspec/zzpvnone/zzpvnone.sch", {}},
      {"broken", "search", OP(defaultSearchParamsFile()), "<null>", {kSearchParams, kBroken}},
      {"entries", "search", OP(defaultSearchParamsFile()), "/e/s.sch", {}},
      {"walk", "search subject", OP(defaultSearchParamsFile(Subject)), "/s/walk.sch", {}},
      {"entries",
       "search capture",
       OP(defaultSearchParamsFile(Capture)),
       "<T>/cap/joe.walk01/joe.walk01.sch",
       {}},
      {"walk", "search dir", OP(defaultSearchParamsDir()), "/s", {}},
      {"broken", "search dir", OP(defaultSearchParamsDir()), "<D>/probspec/", {}},
      // Unscaled body definition.
      {"walk", "unscaled", OP(defaultUnscaledBodyDefFile()), "/u/walk.bdf", {}},
      {"bare", "unscaled", OP(defaultUnscaledBodyDefFile()), "<D>/probspec/bare.bdf", {}},
      {"none", "unscaled", OP(defaultUnscaledBodyDefFile()), "<D>/probspec/zzpvnone/zzpvnone.bdf", {}},
      {"broken", "unscaled", OP(defaultUnscaledBodyDefFile()), "<null>", {kUnscaled, kBroken}},
      {"unnamed", "unscaled", OP(defaultUnscaledBodyDefFile()), "<null>", {kUnscaled}},
      {"unnamed", "unscaled dir", OP(defaultUnscaledBodyDefDir()), "<D>/probspec/", {}},
      // Scale definition.
      {"walk", "scale", OP(defaultScaleDefFile()), "/sd/walk.sdf", {}},
      {"bare", "scale", OP(defaultScaleDefFile()), "<D>/probspec/bare/bare.sdf", {}},
      {"none", "scale", OP(defaultScaleDefFile()), "<D>/probspec/zzpvnone/zzpvnone.sdf", {}},
      {"def", "scale", OP(defaultScaleDefFile()), "/x/y/run.sdf", {}},
      {"broken", "scale", OP(defaultScaleDefFile()), "<null>", {kScaleDef, kBroken}},
      {"unnamed", "scale", OP(defaultScaleDefFile()), "<null>", {kScaledef}},
      {"ann", "scale", OP(defaultScaleDefFile()), "<D>/subject/ann.run/ann.run.sdf", {}},
      {"entries", "scale", OP(defaultScaleDefFile()), "/e/sc.sdf", {}},
      {"unnamed", "scale dir", OP(defaultScaleDefDir()), "<D>/probspec", {kScaledef}},
      // Problem definition.
      {"walk", "probdef", OP(defaultProbDefFile()), "/q/walk.pdf", {}},
      {"bare", "probdef", OP(defaultProbDefFile()), "<D>/probspec/bare/bare.pdf", {}},
      {"none", "probdef", OP(defaultProbDefFile()), "<D>/probspec/zzpvnone/zzpvnone.pdf", {}},
      {"broken", "probdef", OP(defaultProbDefFile()), "<null>", {}},  // printed, see below
      {"unnamed", "probdef", OP(defaultProbDefFile()), "<null>", {kProbDef}},
      {"entries", "probdef", OP(defaultProbDefFile()), "/e/p.pdf", {}},
      {"walk", "typed probdef", OP(typedProbDefFile()), "/q/walk.pdf", {}},
      {"unnamed", "typed probdef", OP(typedProbDefFile()), "<null>", {}},
      // Limits.
      {"walk", "limits", OP(defaultLimitsFile()), "/l/walk.lmt", {}},
      {"kim", "limits", OP(defaultLimitsFile()), "<T>/cap/kim.hop/kim.hop.lmt", {}},
      {"sue", "limits", OP(defaultLimitsFile()), "<D>/subject/sue/sue.lmt", {}},
      {"bare", "limits", OP(defaultLimitsFile()), "<D>/probspec/bare/bare.lmt", {}},
      {"broken", "limits", OP(defaultLimitsFile()), "<null>", {kLimits, kBroken}},
      {"unnamed", "limits", OP(defaultLimitsFile()), "<null>", {kLimits}},
      {"entries", "limits", OP(defaultLimitsFile()), "/e/l.lmt", {}},
      {"entries", "limits dir", OP(defaultLimitsDir()), "/e", {}},
      {"kim", "limits dir", OP(defaultLimitsDir()), "<T>/cap/kim.hop", {}},
      {"sue", "limits dir", OP(defaultLimitsDir()), "<D>/subject/sue", {}},
      {"walk", "limits dir", OP(defaultLimitsDir()), "/l", {}},
      {"bare", "limits dir", OP(defaultLimitsDir()), "<D>/probspec/", {}},
      {"broken", "limits dir", OP(defaultLimitsDir()), "<null>", {kLimits, kBroken}},
      {"unnamed", "limits dir", OP(defaultLimitsDir()), "<D>/probspec/", {}},
      {"walk", "problem limits dir", OP(problemLimitsDir()), "/q", {}},
      {"bare", "problem limits dir", OP(problemLimitsDir()), "<D>/probspec/bare/", {}},
      {"none", "problem limits dir", OP(problemLimitsDir()), "<D>/probspec/zzpvnone/", {}},
      {"unnamed", "problem limits dir", OP(problemLimitsDir()), "<D>/probspec/", {}},
      {"broken", "problem limits dir", OP(problemLimitsDir()), "<null>", {kLimits, kBroken}},
      // Estimate, prediction, measured file, subject folder.
      {"walk", "estimate", OP(defaultEstimateFile()), "<D>/probspec/walk/walk.3d", {}},
      {"unnamed", "estimate", OP(defaultEstimateFile()), "<null>", {kEstimate}},
      {"entries", "estimate", OP(defaultEstimateFile()), "/e/est.3d", {}},
      {"walk", "prediction", OP(defaultPredictionFile()), "<D>/probspec/joe.walk01/joe.walk01.vmo", {}},
      {"kim", "prediction", OP(defaultPredictionFile()), "<D>/subject/kim.hop/kim.hop.vmo.gz", {}},
      {"kim", "prediction dir", OP(defaultPredictionDir()), "<D>/subject/kim.hop", {}},
      {"unnamed", "prediction", OP(defaultPredictionFile()), "<null>", {kPrediction}},
      {"walk", "measured", OP(defaultMeasuredFile()), "<D>/subject/joe.mea", {}},
      {"sue", "measured", OP(defaultMeasuredFile()), "<D>/subject/sue/sue.mea", {}},
      {"entries", "measured", OP(defaultMeasuredFile()), "/e/m.mea", {}},
      {"walk", "measured dir", OP(defaultMeasuredDir()), "<D>/subject", {}},
      {"empty", "measured", OP(defaultMeasuredFile()), "<null>", {}},
      {"walk", "subject dir", OP(subjectDir()), "<D>/subject", {}},
      {"entries", "subject dir", OP(subjectDir()), "<T>/bodies", {}},
      {"lostbody", "subject dir", OP(subjectDir()), "<D>/subject", {}},
      {"walk", "ppf", OP(defaultPpfFile()), "<D>/subject/joe.ppf", {}},
      {"entries", "ppf", OP(defaultPpfFile()), "<T>/bodies/x.ppf", {}},
      {"lostbody", "ppf", OP(defaultPpfFile()), "<D>/subject/x.ppf", {}},
      {"empty", "ppf", OP(defaultPpfFile()), "<null>", {}},
      // Body definition by level.
      {"walk", "bodydef problem", OP(defaultBodyDefFile(Problem)), "<D>/probspec/walk/walk.bdf", {}},
      {"walk", "bodydef subject", OP(defaultBodyDefFile(Subject)), "<null>", {}},
      {"walk", "bodydef capture", OP(defaultBodyDefFile(Capture)), "<T>/cap/joe.walk01/joe.bdf", {}},
      {"unnamed", "bodydef problem", OP(defaultBodyDefFile(Problem)), "<null>", {}},
      {"entries", "bodydef subject", OP(defaultBodyDefFile(Subject)), "<T>/bodies/x.bdf", {}},
      {"walk", "bodydef dir subject", OP(defaultBodyDefDir(Subject)), "<D>/subject/", {}},
      {"walk", "bodydef dir capture", OP(defaultBodyDefDir(Capture)), "<T>/cap/joe.walk01", {}},
      // Problem definition by level (no problem specification file is consulted).
      {"walk", "probdef problem", OP(defaultProbDefFile(Problem)), "<D>/probspec/walk/walk.pdf", {}},
      {"walk", "probdef subject", OP(defaultProbDefFile(Subject)), "<D>/subject/joe/joe.pdf", {}},
      {"walk", "probdef capture", OP(defaultProbDefFile(Capture)), "<T>/cap/joe.walk01/joe.walk01.pdf", {}},
      {"unnamed", "probdef problem", OP(defaultProbDefFile(Problem)), "<null>", {}},
      {"entries", "probdef capture", OP(defaultProbDefFile(Capture)), "/e/p.pdf", {}},
      {"walk", "probdef dir subject", OP(defaultProbDefDir(Subject)), "<D>/subject/joe", {}},
      // Limits by level (the entry is not consulted).
      {"entries", "limits capture", OP(defaultLimitsFile(Capture)), "<T>/cap/joe.walk01/joe.walk01.lmt", {}},
      {"entries", "limits subject", OP(defaultLimitsFile(Subject)), "<D>/subject/joe/joe.lmt", {}},
      {"walk", "limits problem", OP(defaultLimitsFile(Problem)), "/l/walk.lmt", {}},
      {"def", "limits problem", OP(defaultLimitsFile(Problem)), "/x/y/run.lmt", {}},
      {"brokendef", "limits problem", OP(defaultLimitsFile(Problem)), "/x/broken.lmt", {}},
      {"bare", "limits problem", OP(defaultLimitsFile(Problem)), "<null>", {kLimits}},
      {"unnamed", "limits problem", OP(defaultLimitsFile(Problem)), "<null>", {kLimits}},
      {"walk", "limits dir problem", OP(defaultLimitsDir(Problem)), "/l", {}},
      // Scale definition by level.
      {"walk", "scale problem", OP(defaultScaleDefFile(Problem)), "/sd/walk.sdf", {}},
      {"bare", "scale problem", OP(defaultScaleDefFile(Problem)), "<D>/probspec/bare.sdf", {}},
      {"none", "scale problem", OP(defaultScaleDefFile(Problem)), "<D>/probspec/zzpvnone.sdf", {}},
      {"broken", "scale problem", OP(defaultScaleDefFile(Problem)), "<null>", {kScaleDef, kBroken}},
      {"unnamed", "scale problem", OP(defaultScaleDefFile(Problem)), "<null>", {kScaledef}},
      {"entries", "scale problem", OP(defaultScaleDefFile(Problem)), "/e/sc.sdf", {}},
      {"walk", "scale subject", OP(defaultScaleDefFile(Subject)), "<D>/subject/joe/joe.sdf", {}},
      {"walk", "scale capture", OP(defaultScaleDefFile(Capture)), "<T>/cap/joe.walk01/joe.walk01.sdf", {}},
      {"cwalk", "scale capture", OP(defaultScaleDefFile(Capture)), "/c/walk/walk.sdf", {}},
      {"empty", "scale capture", OP(defaultScaleDefFile(Capture)), "<null>", {kScaledef}},
      {"walk", "scale dir capture", OP(defaultScaleDefDir(Capture)), "<T>/cap/joe.walk01", {}},
      // Set-up folders.
      {"walk", "setup problem", OP(setupDir(Problem)), "<D>/probspec/walk", {}},
      {"entries", "setup problem", OP(setupDir(Problem)), "/e", {}},
      {"walk", "setup subject", OP(setupDir(Subject)), "<D>/subject/joe", {}},
      {"entries", "setup subject", OP(setupDir(Subject)), "<T>/bodies", {}},
      {"walk", "setup capture", OP(setupDir(Capture)), "<T>/cap/joe.walk01", {}},
      {"walk", "setup bodydef problem", OP(setupBodyDefFile(Problem)), "<D>/probspec/walk/walk.bdf", {}},
      {"walk", "setup bodydef subject", OP(setupBodyDefFile(Subject)), "<D>/subject/joe/joe.bdf", {}},
      {"walk",
       "setup bodydef capture",
       OP(setupBodyDefFile(Capture)),
       "<T>/cap/joe.walk01/joe.walk01.bdf",
       {}},
      // A level that does not exist.
      {"empty", "bodydef 7", OP(defaultBodyDefFile(Level7)), "<null>", {}},
      {"empty", "bodydef dir 7", OP(defaultBodyDefDir(Level7)), "<null>", {}},
      {"empty", "probdef 7", OP(defaultProbDefFile(Level7)), "<null>", {}},
      {"empty", "limits 7", OP(defaultLimitsFile(Level7)), "<null>", {kLimits}},
      {"empty", "scale 7", OP(defaultScaleDefFile(Level7)), "<null>", {kScaledef}},
      {"empty", "search 7", OP(defaultSearchParamsFile(Level7)), "<null>", {kSearchParams}},
      {"empty", "setup 7", OP(setupDir(Level7)), "<null>", {}},
      {"empty", "setup bodydef 7", OP(setupBodyDefFile(Level7)), "<null>", {}},
  };

  const std::vector<std::string> before = tree();
  // The broken problem definition row prints its messages to standard error, so the output is
  // caught here and dropped. The next test looks at its content.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    // Clearing before the project is built keeps the messages of one row out of the next.
    VtGlobalExceptionHandler().clear();
    VhProject p = project(c.project);
    const std::string what = std::string(c.project) + " / " + c.op;
    EXPECT_EQ(str(c.run(p)), expand(c.expected)) << what;
    EXPECT_EQ(chain(), expected(c.messages)) << what;
  }
  testing::internal::GetCapturedStderr();
  // No rule made a file or a folder.
  EXPECT_EQ(tree(), before);
}

// These rules end with an answer, so the chain must look as it did before the call. For the broken
// rows this means that a rule removes the messages of its own failed read and nothing older.
TEST_F(SetupDefaultsTest, ThePendingEntriesOfTheCallerSurvive) {
  struct Case {
    const char* project;
    const char* op;
    std::function<VtStr(const VhProject&)> run;
    std::string expected;
  } cases[] = {
      {"unnamed", "model dir", OP(defaultGraphicsModelDir()), "<D>/model/"},
      {"broken", "model dir", OP(defaultGraphicsModelDir()), "<D>/model/"},
      {"broken", "search dir", OP(defaultSearchParamsDir()), "<D>/probspec/"},
      {"broken", "unscaled dir", OP(defaultUnscaledBodyDefDir()), "<D>/probspec/"},
      {"brokendef", "limits problem", OP(defaultLimitsFile(Problem)), "/x/broken.lmt"},
      // A readable specification is not taken for a failed one.
      {"walk", "search", OP(defaultSearchParamsFile()), "/s/walk.sch"},
      {"walk", "limits problem", OP(defaultLimitsFile(Problem)), "/l/walk.lmt"},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtReportWarning("older");
    // The last two rows depend on this entry. A rule that took any entry on the chain as a sign of
    // a failed read would reject the readable walk specification.
    VtReportError("pending");
    VhProject p = project(c.project);
    const std::string what = std::string(c.project) + " / " + c.op;
    EXPECT_EQ(str(c.run(p)), expand(c.expected)) << what;
    EXPECT_EQ(chain(), (Messages{"E pending", "W older"})) << what;
  }

  // An unreadable specification of the problem definition rule is shown on
  // standard error at once; the caller's entry stays.
  VtGlobalExceptionHandler().clear();
  VtReportError("pending");
  testing::internal::CaptureStderr();
  EXPECT_EQ(str(project("broken").defaultProbDefFile()), "<null>");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Unable to determine a reasonable default probdef file name."), std::string::npos);
  EXPECT_NE(printed.find("Invalid datafile type."), std::string::npos);
  // Only the entries that the rule itself added are printed, and the caller's entry is left out.
  EXPECT_EQ(printed.find("pending"), std::string::npos);
  EXPECT_EQ(chain(), Messages{"E pending"});
}

TEST_F(SetupDefaultsTest, TheSpecificationIsReadOnEveryCall) {
  VhProject p = project("walk");
  EXPECT_EQ(str(p.defaultSearchParamsFile()), "/s/walk.sch");
  // The file is overwritten while the project object stays the same, so a remembered specification
  // would still give /s/walk.sch.
  put("data/probspec/walk.psp", kHeader + "SEARCHPARAMETERS: /t/walk.sch\n");
  EXPECT_EQ(str(p.defaultSearchParamsFile()), "/t/walk.sch");
  // The entry naming the problem specification file wins over the search.
  p.setProblemSpecFile(put("other/walk.psp", kHeader + "SEARCHPARAMETERS: /o/walk.sch\n").c_str());
  // The type is still walk and its file in probspec still says /t/walk.sch, so /o/walk.sch can
  // only come from the file named by the entry.
  EXPECT_EQ(str(p.defaultSearchParamsFile()), "/o/walk.sch");
}

}  // namespace
