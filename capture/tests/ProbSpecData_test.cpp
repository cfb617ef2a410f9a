/*
 * Checks how a problem specification is read from text, written back and saved to disk. Reading
 * and writing return no status: errors go to the global exception handler, whose chain the tests
 * compare with the newest entry first. That chain is shared, so tests clear it before provoking
 * another error. After the header, known keywords fill paths, with environment variables expanded,
 * and other names become user values. Writing puts the data folder's variable back and has to
 * produce text that reads as the same record.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>
#include <string>
#include <vector>

#include "capture/VhProbSpecData.h"
#include "capture/tests/DataDirFixture.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtSStream.h"

namespace {

using pvtest::chain;
using pvtest::str;
using Messages = std::vector<std::string>;

// The writer produces exactly these two lines, so the constant serves as input and as the start of
// expected output.
const std::string kHeader = "Vyr Problem Specification File\nv1.00\n";
// The first letter is the severity as chain() shows it, E for an error and W for a warning. A
// rejected header adds this message after the specific cause, so it comes first in the chain.
const char kNotValid[] = "E File is not a valid problem specification file.";

class ProbSpecTest : public pvtest::DataDirTest {
 protected:
  static void readText(VhProbSpecData& spec, const std::string& text) {
    VtISStream in(text.c_str());
    spec.read(in);
  }
  static std::string written(const VhProbSpecData& spec) {
    std::ostringstream out;
    spec.write(out);
    return out.str();
  }
};

TEST_F(ProbSpecTest, Header) {
  // The title is case-sensitive, but text may follow it. The version is compared as a number, so
  // v1, v1.0 and "v 1.000" all pass as 1.00, while both lower and higher numbers are refused.
  // First lines are limited in length: the title has 30 characters, and with 50 blanks after it
  // the line of 80 is refused, while the one ending in ", edited" is accepted.
  struct Case {
    std::string text;
    Messages messages;  // newest first
  } cases[] = {
      {kHeader, {}},
      {"Vyr Problem Specification File, edited\nv1.0\n", {}},
      {"Vyr Problem Specification File\nv1\n", {}},
      {"Vyr Problem Specification File\nv 1.000\n", {}},
      {"Vyr Problem Specification File", {kNotValid, "E Unable to read version identifier."}},
      {"Vyr problem specification file\nv1.00\n", {kNotValid, "E Invalid datafile type."}},
      {"", {kNotValid, "E Unable to read from file."}},
      {"Vyr Problem Specification File" + std::string(50, ' ') + "\nv1.00\n",
       {kNotValid, "E Unable to read from file."}},
      {"Vyr Problem Specification File\n1.00\n", {kNotValid, "E Version identifier not found."}},
      {"Vyr Problem Specification File\nvx\n", {kNotValid, "E Unable to read datafile version number."}},
      {"Vyr Problem Specification File\nv1.5\n",
       {kNotValid, "E Unsupported datafile version 1.50.  Application supports version 1.00."}},
      {"Vyr Problem Specification File\nv0.9\n",
       {kNotValid, "E Unsupported datafile version 0.90.  Application supports version 1.00."}},
      {"Vyr Problem Specification File\nv2.0\n",
       {kNotValid, "E Unsupported datafile version 2.00.  Application supports version 1.00."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhProbSpecData spec;
    readText(spec, c.text);
    EXPECT_EQ(chain(), c.messages) << c.text;
    // Holds for the accepted headers too, since no entry follows them.
    EXPECT_TRUE(spec.isEmpty()) << c.text;
  }
}

TEST_F(ProbSpecTest, EntriesOnTheChainBeforeTheReadDoNotRejectIt) {
  // The read has to tell its own errors from entries already on the chain. If it only asked
  // whether the chain held anything, it would reject this good file.
  for (bool warning : {true, false}) {
    VtGlobalExceptionHandler().clear();
    if (warning) {
      VtReportWarning("left over");
    } else {
      VtReportError("left over");
    }
    VhProbSpecData spec;
    readText(spec, kHeader + "PROBDEF: /p/walk.pdf\nMatch: BodyName\n");
    // The old entry is still there and alone: a good read neither clears the chain nor adds to it.
    EXPECT_EQ(chain(), Messages{std::string(warning ? "W" : "E") + " left over"});
    EXPECT_EQ(str(spec.probDef.path), "/p/walk.pdf");
    EXPECT_EQ(spec.matchKind(), 1);
  }
}

TEST_F(ProbSpecTest, Entries) {
  // A keyword counts as given even with nothing after it, so the second MODEL is refused.
  // UNSCALEDMODELS and UNSCALEDBODYDEF fill the same entry and clash with each other. PROBDEF and
  // Match must come together, and Match accepts BodyIDs as well as BodyID. Keywords are
  // case-sensitive, so "model" in the last case is a user value.
  struct Case {
    std::string body;
    std::string newest;  // "" for none
  } cases[] = {
      {"MODEL:\nMODEL: x\n", "E There can only be one MODEL."},
      {"PROBDEF: a\nPROBDEF: b\nMatch: BodyID\n", "E There can only be one PROBDEF."},
      {"UNSCALEDMODELS: a\nUNSCALEDBODYDEF: b\n", "E There can only be one UNSCALEDBODYDEF."},
      {"SCALEDEF: a\nSCALEDEF: b\n", "E There can only be one SCALEDEF."},
      {"LIMITS: a\nLIMITS: b\n", "E There can only be one LIMITS."},
      {"SEARCHPARAMETERS: a\nSEARCHPARAMETERS: b\n", "E There can only be one SEARCHPARAMETERS."},
      {"PROBDEF: a\nMatch: BodyID\nMatch: BodyName\n", "E Match: identifier found twice."},
      {"PROBDEF: a\nMatch: bodyname\n", "E Invalid identifier after Match: encountered."},
      {"Match: BodyID\n",
       "E There MUST be a problem definition in order for there to be a Match: identifier."},
      {"PROBDEF: a\nLIMITS: b\n", "E There MUST ba a Match: identifier if there is a problem definition."},
      {"NOTES {\n  a: 1\n}\n", "E Multi-line user values are not supported."},
      {"# a comment\n\nPROBDEF: a\nMatch: BodyIDs\nmodel: kept\n", ""},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhProbSpecData spec;
    readText(spec, kHeader + c.body);
    Messages got = chain();
    EXPECT_EQ(got.empty() ? "" : got.front(), c.newest) << c.body;
  }

  // What was read before a stop stays in the record.
  VtGlobalExceptionHandler().clear();
  VhProbSpecData spec;
  readText(spec, kHeader + "MODEL:\nPROBDEF: /p/walk.pdf\nLIMITS: /p/walk.lmt\nmodel: user\nMODEL: again\n");
  EXPECT_EQ(str(spec.model.path), "");
  EXPECT_EQ(str(spec.probDef.path), "/p/walk.pdf");
  EXPECT_EQ(str(spec.limits.path), "/p/walk.lmt");
  // An entry the text does not name keeps a null path, and the writer leaves such entries out.
  EXPECT_TRUE(spec.scaleDef.path.isNull());
  EXPECT_EQ(str(spec.userValues["model"]), "user");
  EXPECT_FALSE(spec.isEmpty());
}

TEST_F(ProbSpecTest, MatchKindsAndUserValues) {
  VhProbSpecData spec;
  // A repeated user name is no error, unlike a repeated keyword: the last value wins, so alpha is
  // 3 and two values remain.
  readText(spec, kHeader + "PROBDEF: a\nMatch: BodyName\nzeta: 1\nalpha: 2\nalpha: 3\nUNSCALEDMODELS: u\n");
  EXPECT_EQ(chain(), Messages{});
  EXPECT_EQ(spec.matchKind(), 1);
  EXPECT_EQ(str(spec.unscaledBodyDef.path), "u");
  ASSERT_EQ(spec.userValues.size(), 2u);
  EXPECT_EQ(str(spec.userValues["alpha"]), "3");
  // The record is reused, so the kind must go from 1 back to 0 and not keep the value of the
  // previous read.
  readText(spec, kHeader + "PROBDEF: a\nMatch: BodyIDs\n");
  EXPECT_EQ(spec.matchKind(), 0);
}

TEST_F(ProbSpecTest, PathsAreExpandedAndTimed) {
  put("data/probspec/walk/walk.pdf");
  // Only the compressed file exists, so a time for walk.mdl can come only from a search that also
  // tries walk.mdl.gz. The stored path keeps the name without the ending.
  put("data/model/walk.mdl.gz");
  VhProbSpecData spec;
  readText(spec, kHeader +
                     "PROBDEF: $ZENTU_DATA_DIR/probspec/walk/walk.pdf\nMatch: BodyID\n"
                     "MODEL: $ZENTU_DATA_DIR/model/walk.mdl\nLIMITS: /nowhere/walk.lmt\n"
                     "SCALEDEF: $ZENTU_DATA_DIR/model/walk.mdl\n");
  EXPECT_EQ(chain(), Messages{});
  EXPECT_EQ(str(spec.probDef.path), data_ + "/probspec/walk/walk.pdf");
  EXPECT_NE(spec.probDef.modTime, 0);
  // Only the model is looked for in its compressed forms.
  EXPECT_EQ(str(spec.model.path), data_ + "/model/walk.mdl");
  EXPECT_NE(spec.model.modTime, 0);
  // The same path under SCALEDEF is looked for only as written. A file that is not found leaves
  // the time at 0 and reports nothing.
  EXPECT_EQ(spec.scaleDef.modTime, 0);
  EXPECT_EQ(spec.limits.modTime, 0);
}

TEST_F(ProbSpecTest, WritesItsFormAndReadsBackEqual) {
  VhProbSpecData spec;
  // Lies under the data folder, so the variable is written in place of the folder. Paths
  // elsewhere, such as /p/walk.pdf, are written unchanged.
  spec.model.path = (data_ + "/model/walk.mdl").c_str();
  spec.probDef.path = "/p/walk.pdf";
  spec.unscaledBodyDef.path = "/p/walk.bdf";
  spec.scaleDef.path = "/p/walk.sdf";
  spec.limits.path = "/p/walk.lmt";
  spec.searchParams.path = (data_ + "/probspec/walk/walk.sch").c_str();
  spec.setMatchKind(1);
  spec.userValues["b"] = "two";
  // Names that differ only in case are separate values. The output is sorted with upper case
  // first, so B comes before b.
  spec.userValues["B"] = "upper";
  spec.userValues["empty"] = "";
  // The line break is written as a backslash followed by a newline, which the reader joins into
  // one value again.
  spec.userValues["lines"] = "first\nsecond";
  EXPECT_EQ(written(spec), kHeader +
                               "MODEL: $ZENTU_DATA_DIR/model/walk.mdl\n"
                               "PROBDEF: /p/walk.pdf\n"
                               "UNSCALEDBODYDEF: /p/walk.bdf\n"
                               "SCALEDEF: /p/walk.sdf\n"
                               "LIMITS: /p/walk.lmt\n"
                               "SEARCHPARAMETERS: $ZENTU_DATA_DIR/probspec/walk/walk.sch\n"
                               "Match: BodyName\n"
                               "B: upper\n"
                               "b: two\n"
                               "lines: first\\\nsecond\n");

  const std::string path = dir_.file("walk.psp");
  spec.writeFile(path.c_str());
  ASSERT_EQ(chain(), Messages{});
  VhProbSpecData back;
  back.readFile(path.c_str());
  ASSERT_EQ(chain(), Messages{});
  spec.userValues.erase("empty");  // not written
  EXPECT_TRUE(back == spec);
  EXPECT_FALSE(back != spec);
  back.userValues["lines"] = "changed";
  EXPECT_TRUE(back != spec);
}

// A path reads back as it was read: a '$' that the read kept (an undefined
// name, or the old marker for one) but that stands before a defined name
// does not come back expanded, and the empty lines of a continued path stay.
TEST_F(ProbSpecTest, PathsReadBackAsTheyWereRead) {
  pvtest::ScopedEnv defined("PV_SPEC_VAR", "/elsewhere");
  pvtest::ScopedEnv undefined("PV_SPEC_UNSET", nullptr);
  // Each case pairs a line with the path it must give. A name after the byte 0x7f becomes a plain
  // '$' name and is not expanded, even though it is defined. In the second case the undefined name
  // stays and the defined one after it is expanded, giving "$PV_SPEC_UNSET/elsewhere/b.mdl".
  const struct {
    const char* line;
    const char* path;
  } cases[] = {
      {"MODEL: /m/\x7fPV_SPEC_VAR/a.mdl", "/m/$PV_SPEC_VAR/a.mdl"},
      {"MODEL: $PV_SPEC_UNSET$PV_SPEC_VAR/b.mdl", "$PV_SPEC_UNSET/elsewhere/b.mdl"},
      {"MODEL: $ZENTU_DATA_DIR/\x7fPV_SPEC_VAR", "<data>/$PV_SPEC_VAR"},
      {"MODEL: /m/$PV_SPEC_UNSET/c.mdl", "/m/$PV_SPEC_UNSET/c.mdl"},
      {"MODEL: /m/a\\\n\\\nb.mdl", "/m/a\n\nb.mdl"},
  };
  for (const auto& c : cases) {
    VhProbSpecData spec;
    readText(spec, kHeader + c.line + "\n");
    ASSERT_EQ(chain(), Messages{}) << c.line;
    std::string path = c.path;
    // The data folder is known only at run time, so the table marks it with "<data>", six
    // characters that are replaced here.
    if (path.compare(0, 6, "<data>") == 0) path = data_ + path.substr(6);
    EXPECT_EQ(str(spec.model.path), path) << c.line;
    const std::string text = written(spec);
    VhProbSpecData back;
    readText(back, text);
    EXPECT_EQ(str(back.model.path), path) << text;
    // Writing the record that was read back must give the same text, so repeated saves cannot
    // alter a path step by step.
    EXPECT_EQ(written(back), text);
  }
}

TEST_F(ProbSpecTest, OnlyWhatTheRecordNamesIsWritten) {
  VhProbSpecData spec;
  spec.setMatchKind(1);
  spec.limits.path = "/p/walk.lmt";
  // No problem definition: no "Match:" line, so the kind reads back as 0.
  EXPECT_EQ(written(spec), kHeader + "LIMITS: /p/walk.lmt\n");
  VhProbSpecData back;
  readText(back, written(spec));
  EXPECT_EQ(back.matchKind(), 0);

  // An empty model is named and empty; a kind other than the two is written
  // as the default so that the file still reads.
  spec.model.path = "";
  spec.probDef.path = "/p/walk.pdf";
  spec.setMatchKind(7);
  EXPECT_EQ(written(spec), kHeader + "MODEL: \nPROBDEF: /p/walk.pdf\nLIMITS: /p/walk.lmt\nMatch: BodyID\n");
  readText(back, written(spec));
  EXPECT_EQ(chain(), Messages{});
  EXPECT_EQ(str(back.model.path), "");
}

TEST_F(ProbSpecTest, CopiesKeepEverything) {
  VhProbSpecData spec;
  spec.probDef.path = "/p/walk.pdf";
  spec.probDef.modTime = 12;
  spec.setMatchKind(1);
  spec.userValues["note"] = "kept";
  VhProbSpecData copy(spec);
  EXPECT_TRUE(copy == spec);
  EXPECT_EQ(str(copy.userValues["note"]), "kept");
}

TEST_F(ProbSpecTest, Files) {
  // A missing file: the check's messages stand.
  VhProbSpecData spec;
  spec.readFile(dir_.file("missing.psp").c_str());
  EXPECT_EQ(chain(),
            (Messages{"E Unable to open \"" + dir_.file("missing.psp") + "\".", "E File does not exist."}));

  // A compressed file is read through its decompressor.
  VtGlobalExceptionHandler().clear();
  spec.probDef.path = "/p/walk.pdf";
  const std::string gz = dir_.file("walk.psp.gz");
  spec.writeFile(gz.c_str());
  ASSERT_EQ(chain(), Messages{});
  // Plain text would start with the title, so other first bytes show that the name's .gz ending
  // made the writer compress.
  EXPECT_NE(pvtest::TempDir::read(gz).substr(0, 2), "Vy");
  VhProbSpecData back;
  back.readFile(gz.c_str());
  EXPECT_EQ(chain(), Messages{});
  EXPECT_TRUE(back == spec);

  // A folder that does not exist.
  VtGlobalExceptionHandler().clear();
  const std::string lost = dir_.file("no/such/walk.psp");
  spec.writeFile(lost.c_str());
  // front() on an empty vector is undefined, so the test has to stop here if nothing was reported.
  ASSERT_FALSE(chain().empty());
  EXPECT_EQ(chain().front(), "E File \"" + lost + "\" is unwritable.");
}

TEST_F(ProbSpecTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
  const std::string path = put("walk.psp", kHeader + "LIMITS: /old.lmt\n");
  VhProbSpecData spec;
  spec.limits.path = "/new.lmt";
  // Takes the text well past the 1024 bytes allowed below, so the save cannot complete.
  spec.userValues["big"] = std::string(5000, 'b').c_str();

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Lowers only the soft limit. With the hard limit unchanged, the process may raise it again
  // without privileges.
  small.rlim_cur = 1024;
  // Writing past the limit raises SIGXFSZ, which ends the process by default. While it is ignored,
  // the write fails with an error that writeFile can report.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  spec.writeFile(path.c_str());
  // Limit and signal handling apply to the whole process, so both are restored before the
  // assertions: a failing ASSERT returns at once and would leave them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);

  ASSERT_FALSE(chain().empty());
  EXPECT_EQ(chain().front(), "E Unable to save '" + path + "'.");
  // The old text survives whole, so a save must not truncate the existing file before the new
  // content is complete.
  EXPECT_EQ(pvtest::TempDir::read(path), kHeader + "LIMITS: /old.lmt\n");
  // No temporary file is left beside it.
  EXPECT_EQ(tree(), (std::vector<std::string>{data_, path}));
}

}  // namespace
