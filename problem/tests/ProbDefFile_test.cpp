// The problem definition file: reading, writing, includes and their
// failures.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "problem/VhProbDefData.h"
#include "problem/tests/DocFileSupport.h"
#include "problem/tests/ProbDefBuilders.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

using namespace pvtest;

const std::string kData = PV_TEST_DATA_DIR;
const char* const kHeader = "Vyr Problem Definition File\nv1.00\n";

// Fixture for tests on real files. It adds a temporary directory to the empty error chain, and
// include paths given relative to the data directory come out under that directory.
class ProbDefFile : public ProbDefTest {
 protected:
  void SetUp() override {
    ProbDefTest::SetUp();
    dataDir_.reset(new DataDirScope(dir.path()));
  }
  // The scope refers to the temporary directory, so it ends here, before dir is destroyed.
  void TearDown() override { dataDir_.reset(); }

  // Reads a definition from text without resolving includes.
  bool readText(VhProbDefData& d, const std::string& text) {
    VtISStream in(text.c_str());
    return d.read(in, false);
  }
  // A failed write is recorded as a test failure but does not stop the test, so a caller then
  // works with whatever text came out.
  static std::string written(const VhProbDefData& d) {
    std::ostringstream out;
    EXPECT_TRUE(d.write(out));
    return out.str();
  }

  TempDir dir;
  std::unique_ptr<DataDirScope> dataDir_;
};

// Sections as text, for fixtures that change one of them.
struct Sections {
  std::string header = kHeader;
  // The default document holds variable 1, body A and real marker 1 on A, with the other marker
  // sections empty. A case that replaces one section leaves those before it readable, so the read
  // gets as far as the changed part.
  std::string vars = "  1    # of variables -- var num, description\n    1    x\n";
  std::string bodies =
      "  1    # of bodies, body names, parent names, graphics #, type\n"
      " A                   ReferenceSystemZero        5   0\n"
      "    1   2   3   6   5   4\n"
      "   1\n   0\n   0\n   0\n   0\n   0\n";
  std::string real = "  1    # real points, point#, pred type #, weight, body name\n    1   0   1.000    A\n";
  std::string fix = "  0    # fix points, point#, weight, body name\n";
  std::string dbl = "  0    # double points, point #, double #, weight, body name\n";
  std::string art = "  0    # artificial pairs, pt1#, pt2#, weight, body1 name, body2 name\n";
  std::string includes;
  // The format has no section names before the includes, so the reader tells the sections apart by
  // their order, and this order must match it.
  std::string text() const { return header + vars + bodies + real + fix + dbl + art + includes; }
};

// Wraps one body with id 5 around mapping lines that are passed through unchecked, so a test can
// hand in broken ones. With a type other than 0, the caller has to add the type variable lines
// after the mappings.
std::string bodyWithMappings(const char* name, const std::string& mappings, int type = 0) {
  char head[128];
  // Names are padded to 20 columns, and a longer one would widen the line instead of being cut.
  // With names of up to 20 characters the line is 54 characters long and fits the buffer easily.
  std::snprintf(head, sizeof head, " %-20s%-20s%8d%4d\n", name, "ReferenceSystemZero", 5, type);
  return std::string("  1    # of bodies, body names, parent names, graphics #, type\n") + head +
         "    1   2   3   6   5   4\n" + mappings;
}

TEST_F(ProbDefFile, GoldenFileRoundTripsByteForByte) {
  const std::string golden = TempDir::read(kData + "/golden.pdf");
  ASSERT_FALSE(golden.empty());
  VhProbDefData d;
  // Includes stay unresolved here, because resolving them would merge their content and the text
  // written back could not match.
  ASSERT_TRUE(d.readFile((kData + "/golden.pdf").c_str(), false)) << newestMessage();
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  EXPECT_EQ(
      (std::vector<std::string>{"Pelvis", "LeftUpperLegSegment1", "LeftLowerLegSegment12", "Left Foot"}),
      bodyNames(d));
  EXPECT_EQ("LeftLowerLegSegment12", std::string(d.bodyMaps[3]->parentName.chars()));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), (std::vector<int>{d.bodyMaps[0]->type, d.bodyMaps[1]->type,
                                                              d.bodyMaps[2]->type, d.bodyMaps[3]->type}));
  EXPECT_EQ(2, d.bodyMaps[2]->typeOneVar);
  EXPECT_EQ(3, d.bodyMaps[2]->typeTwoVar);
  const VhPDDBodyMap* pelvis = d.bodyMaps[0];
  EXPECT_EQ(1, pelvis->mappings[0].varId);
  // A varId of -1 is a constant without terms, here 2.5, and the -3 of the next mapping is a
  // combination of two terms.
  EXPECT_EQ(-1, pelvis->mappings[2].varId);
  EXPECT_EQ(2.5f, pelvis->mappings[2].constant);
  EXPECT_EQ(-3, pelvis->mappings[3].varId);
  EXPECT_EQ((std::vector<int>{2, 3}), toVector(pelvis->mappings[3].sysVarIds()));
  EXPECT_EQ(0, d.fixMarkers.count());
  EXPECT_EQ(1, d.doubleMarkers[0]->doubleId);
  EXPECT_EQ("Left Foot", std::string(d.artificialMarkers[0]->otherBodyName.chars()));
  VtArray<VhPDDInclude*> entries = d.includeEntries();
  ASSERT_EQ(2, entries.count());
  // The entry holds the full path below this test's data directory.
  EXPECT_EQ(dir.path() + "/problems/arm.pdf", std::string(entries[0]->fileName.chars()));
  EXPECT_EQ(3, entries[0]->sysVarIdOffset);
  // The second include has no variable offset of its own; -1 stands for numbering after the
  // variables already there.
  EXPECT_EQ(-1, entries[1]->sysVarIdOffset);
  EXPECT_EQ(200, entries[1]->bodyIdOffset);

  // This compares the text from the stream, and the copy below checks the same bytes through
  // writeFile.
  EXPECT_EQ(golden, written(d));
  const std::string copy = dir.file("copy.pdf");
  ASSERT_TRUE(d.writeFile(copy.c_str())) << newestMessage();
  EXPECT_EQ(golden, TempDir::read(copy));
  VhProbDefData again;
  ASSERT_TRUE(again.readFile(copy.c_str(), false));
  EXPECT_TRUE(again == d);
}

TEST_F(ProbDefFile, ResolvesIncludesUnderTheDataDirectory) {
  // The golden file's includes point to problems/arm.pdf below the data directory, so the file has
  // to be put there before the read.
  ASSERT_EQ(0, ::mkdir(dir.file("problems").c_str(), 0755));
  dir.write("problems/arm.pdf", TempDir::read(kData + "/arm.pdf"));
  VhProbDefData d;
  ASSERT_TRUE(d.readFile((kData + "/golden.pdf").c_str(), true)) << newestMessage();
  // Once merged, an include is no longer listed; its bodies, variables and markers are part of the
  // definition.
  EXPECT_EQ(0, d.includeCount());
  EXPECT_EQ((std::vector<std::string>{"Pelvis", "LeftUpperLegSegment1", "LeftLowerLegSegment12", "Left Foot",
                                      "Arm_R", "Hand_R", "Arm_L", "Hand_L"}),
            bodyNames(d));
  const VhPDDBodyMap* handR = d.findBody("Hand_R");
  const VhPDDBodyMap* handL = d.findBody("Hand_L");
  ASSERT_TRUE(handR && handL);
  EXPECT_EQ("Arm_R", std::string(handR->parentName.chars()));
  // Both includes read the same file, and the suffix and the body offset keep the results apart.
  // Hand has id 2 there, so the second include with offset 200 gives 202.
  EXPECT_EQ(102, handR->id);
  EXPECT_EQ(202, handL->id);
  // The first include adds its offset of 3, so variable 2 of the arm file becomes 5. The second
  // follows the highest id so far, 5, and turns the same variable into 7.
  EXPECT_EQ(5, handR->mappings[3].varId);
  EXPECT_EQ(4, handR->typeOneVar);
  EXPECT_EQ(7, handL->mappings[3].varId);
  EXPECT_EQ(6, handL->typeOneVar);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7}), sysVarIdsOf(d));
  EXPECT_EQ("Arm rotation X_R", std::string(d.sysVars[3]->description.chars()));
  EXPECT_EQ((std::vector<std::string>{"Pelvis", "LeftLowerLegSegment12", "Hand_R", "Hand_L"}),
            bodiesOf(d.realMarkers));
  // The real markers take 1 to 4, so the fix markers of the two included files get 5 and 6. After
  // them come the golden file's double marker and its pair.
  EXPECT_EQ((std::vector<int>{5, 6}), idsOf(d.fixMarkers));
  EXPECT_EQ(std::vector<int>{7}, idsOf(d.doubleMarkers));
  EXPECT_EQ(1, d.doubleMarkers[0]->doubleId);
  EXPECT_EQ(8, d.artificialMarkers[0]->id);
  EXPECT_EQ(9, d.artificialMarkers[0]->otherId);
  // The merged result has to pass full validation, so ids have no gaps and the suffixed names are
  // unique.
  d.validate();
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << newestMessage();
}

TEST_F(ProbDefFile, FailedIncludeKeepsTheDefinition) {
  Sections s;
  s.includes = "INCLUDE {\n  FILE_NAME: " + dir.file("missing.pdf") + "\n}\n";
  const std::string path = dir.write("top.pdf", s.text());
  VhProbDefData d;
  EXPECT_FALSE(d.readFile(path.c_str(), true));
  std::vector<std::string> m = messages();
  ASSERT_GE(m.size(), 2u);
  // Messages come newest first, so the list runs from the outermost step to the cause: the file
  // being read, then the include step, then the details.
  EXPECT_EQ("Unable to read '" + path + "'.", m[0]);
  EXPECT_EQ("Unable to include sub-problem definition data.", m[1]);
  // A failed include stays listed, and what the file itself defined is kept.
  EXPECT_EQ(1, d.includeCount());
  EXPECT_EQ(std::vector<std::string>{"A"}, bodyNames(d));
}

TEST_F(ProbDefFile, IncludeCyclesAreRefused) {
  Sections s;
  const std::string a = dir.file("a.pdf"), b = dir.file("sub/b.pdf");
  ASSERT_EQ(0, ::mkdir(dir.file("sub").c_str(), 0755));
  // a includes itself through a different spelling of its path.
  s.includes = "INCLUDE {\n  FILE_NAME: " + dir.path() + "/sub/../a.pdf\n}\n";
  dir.write("a.pdf", s.text());
  VhProbDefData d;
  // The include spells the path as sub/../a.pdf. Comparing the names as text would not match
  // a.pdf, so the cycle has to be found on the resolved path.
  EXPECT_FALSE(d.readFile(a.c_str(), true));
  std::vector<std::string> m = messages();
  ASSERT_EQ(3u, m.size());
  EXPECT_EQ("Unable to read '" + a + "'.", m[0]);
  EXPECT_EQ("Unable to include sub-problem definition data.", m[1]);
  // The message quotes the path as the include wrote it, not the resolved one.
  EXPECT_EQ("Problem definition file '" + dir.path() + "/sub/../a.pdf' includes itself.", m[2]);

  // a -> b -> a.
  s.includes = "INCLUDE {\n  FILE_NAME: " + b + "\n  BODY_NAME_SUFFIX: _b\n}\n";
  dir.write("a.pdf", s.text());
  s.includes = "INCLUDE {\n  FILE_NAME: " + a + "\n  BODY_NAME_SUFFIX: _a\n}\n";
  dir.write("sub/b.pdf", s.text());
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(d.readFile(a.c_str(), true));
  m = messages();
  // Two levels of reading fail here, and each contributes its "Unable to read" line and its
  // include line ahead of the actual cause.
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ("Unable to read '" + a + "'.", m[0]);
  EXPECT_EQ("Unable to include sub-problem definition data.", m[1]);
  EXPECT_EQ("Unable to read '" + b + "'.", m[2]);

  // Reading b alone: b -> a -> b is refused in the same way, and without
  // resolution the cycle does not matter.
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(d.readFile(b.c_str(), true));
  // Without resolution the include is merely recorded, so file a is not opened.
  EXPECT_TRUE(d.readFile(b.c_str(), false));
}

TEST_F(ProbDefFile, InvalidTransformationCode) {
  Sections s;
  s.bodies =
      "  1    # of bodies, body names, parent names, graphics #, type\n"
      " A                   ReferenceSystemZero        5   0\n"
      "    1   2   7   6   5   4\n"
      "   1\n   0\n   0\n   0\n   0\n   0\n";
  VhProbDefData d;
  EXPECT_FALSE(readText(d, s.text()));
  std::vector<std::string> m = messages();
  ASSERT_EQ(2u, m.size());
  // The body name is quoted as read from its fixed-width field, with the padding blanks still in
  // it.
  EXPECT_EQ("Unable to read transformation order for body A                   .", m[0]);
  EXPECT_EQ("Invalid transformation 7 specified in transformation order.", m[1]);
  // A body whose order line is invalid is not added, although its name, id and type had been read.
  EXPECT_EQ(0, d.bodyMaps.count());
}

// Every section count at the limit is taken; one more is refused before the
// section is sized. Sections whose records are cheap are read whole at the
// limit; the others are cut short, so the read then fails for lack of data.
TEST_F(ProbDefFile, SectionCountsAtTheirLimitReadAndOnePastAreRefused) {
  // The messages expected in ReadFailures show this limit as 100000.
  const int n = kVhProbDefMaxSectionCount;
  auto repeat = [](int count, const std::string& line) {
    std::string out;
    out.reserve(size_t(count) * line.size());
    for (int i = 0; i < count; ++i) out += line;
    return out;
  };
  auto vars = [&](int count) {
    std::string out = "  " + std::to_string(count) + "    # of variables\n";
    for (int i = 1; i <= count; ++i) out += "  " + std::to_string(i) + " v\n";
    return out;
  };
  struct Case {
    const char* what;
    std::function<void(Sections&, int)> change;
    std::vector<std::string> atLimit;  // newest first; empty when it reads
    std::string onePast;
  };
  const std::vector<Case> cases = {
      {"system variables", [&](Sections& s, int c) { s.vars = vars(c); }, {}, "system variables"},
      {"bodies",
       [](Sections& s, int c) {
         // Just the count is written, and the later sections are emptied, or their lines would be
         // read as body records and change the error. The read gets past the count and stops at
         // the first name.
         s.bodies = "  " + std::to_string(c) + "    # of bodies\n";
         s.real = s.fix = s.dbl = s.art = "";
       },
       {"Unable to read body name."},
       "bodies"},
      {"real markers",
       [&](Sections& s, int c) {
         // The same record with id 1 is repeated. The reader does not ask for unique ids; that is
         // left to validate().
         s.real = "  " + std::to_string(c) + "\n" + repeat(c, "    1   0   1.000    A                   \n");
       },
       {},
       "Real markers"},
      {"fix markers",
       [&](Sections& s, int c) {
         s.fix = "  " + std::to_string(c) + "\n" + repeat(c, "    1   1.000    A                   \n");
       },
       {},
       "Fix markers"},
      {"double markers",
       [&](Sections& s, int c) {
         s.dbl = "  " + std::to_string(c) + "\n" + repeat(c, "    1   2   1.000    A                   \n");
       },
       {},
       "Double markers"},
      {"artificial markers",
       [&](Sections& s, int c) {
         s.art = "  " + std::to_string(c) + "\n" +
                 repeat(c, "    1   2   1.000    A                       A                   \n");
       },
       {},
       "Artificial markers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sections at;
    c.change(at, n);
    VhProbDefData d;
    EXPECT_EQ(c.atLimit.empty(), readText(d, at.text()));
    std::vector<std::string> m = messages();
    // Cuts the list to the expected length. If there are fewer messages, the padding with empty
    // strings makes the comparison fail; when the read succeeds, the list becomes empty and the
    // check above decides.
    m.resize(c.atLimit.size());
    EXPECT_EQ(c.atLimit, m);

    Sections past;
    c.change(past, n + 1);
    VhProbDefData refused;
    EXPECT_FALSE(readText(refused, past.text()));
    // The whole chain is compared although nothing in this loop clears it, so a read has to drop
    // the messages of the reads before it. With n at 100000 the refused count is 100001.
    EXPECT_EQ(std::vector<std::string>{"The number of " + c.onePast + " (" + std::to_string(n + 1) +
                                       ") exceeds the limit of " + std::to_string(n) + "."},
              messages());
  }
}

TEST_F(ProbDefFile, ReadFailures) {
  struct Case {
    const char* what;
    std::function<void(Sections&)> change;
    std::vector<std::string> newest;  // newest first
  };
  // Each case breaks one section and lists the messages from the outermost step down to the cause.
  std::vector<Case> cases = {
      {"header",
       [](Sections& s) { s.header = "Vyr Problem Definition Fil\nv1.00\n"; },
       {"File is not a Vyr Problem Definition File", "Invalid datafile header id."}},
      {"variable count",
       [](Sections& s) { s.vars = "  x\n"; },
       {"Unable to read number of system variables."}},
      {"negative variable count",
       [](Sections& s) { s.vars = "  -2    # of variables\n"; },
       {"The number of system variables must be specified by a positive integer."}},
      {"variable id",
       [](Sections& s) { s.vars = "  1    # of variables\n  abc\n"; },
       {"Unable to read system variable id."}},
      {"body count", [](Sections& s) { s.bodies = "  many\n"; }, {"Unable to read number of bodies."}},
      {"huge body count",
       [](Sections& s) { s.bodies = "  2000000000    # of bodies\n"; },
       {"The number of bodies (2000000000) exceeds the limit of 100000."}},
      {"body id and type",
       [](Sections& s) { s.bodies = "  1\n A                   ReferenceSystemZero   x\n"; },
       {"Unable to read body id and type number for body A                   \n."}},
      {"unnamed body",
       [](Sections& s) { s.bodies = bodyWithMappings("", "   0\n   0\n   0\n   0\n   0\n   0\n"); },
       {"Body with ID 5 has no name."}},
      {"mapping beyond the variables",
       [](Sections& s) { s.bodies = bodyWithMappings("A", "   2\n   0\n   0\n   0\n   0\n   0\n"); },
       {"Unable to read transformation 1 for body A                   .",
        "Invalid system variable (2) specified for transformation.  The highest system variable is 1."}},
      {"term variable 0",
       [](Sections& s) { s.bodies = bodyWithMappings("A", "   0\n  -2\n 0.0\n    0   1.0\n"); },
       {"Unable to read transformation 2 for body A                   .",
        "Unable to read linear combination term 1.",
        "Invalid system variable (0) in linear combination term."}},
      {"term variable too high",
       [](Sections& s) { s.bodies = bodyWithMappings("A", "  -2\n 0.0\n    4   1.0\n"); },
       {"Unable to read transformation 1 for body A                   .",
        "Unable to read linear combination term 1.",
        "Invalid system variable (4) in linear combination term.  The highest variable is 1."}},
      {"constant",
       [](Sections& s) { s.bodies = bodyWithMappings("A", "  -1\n x\n"); },
       {"Unable to read transformation 1 for body A                   .", "Unable to constant for mapping."}},
      // Numbers beyond the float range would be kept as infinities, which
      // the writer cannot write so that they read.
      {"constant beyond float",
       [](Sections& s) { s.bodies = bodyWithMappings("A", "  -1\n 1e39\n"); },
       {"Unable to read transformation 1 for body A                   .", "Unable to constant for mapping."}},
      {"coefficient beyond float",
       [](Sections& s) { s.bodies = bodyWithMappings("A", "  -2\n 0.0\n    1   -3.5e38\n"); },
       {"Unable to read transformation 1 for body A                   .",
        "Unable to read linear combination term 1.", "Unable to read coefficient."}},
      {"type one variable",
       [](Sections& s) {
         // Type 1 needs one variable after the six mappings, and that is where the "x" stands.
         s.bodies = bodyWithMappings("A", "   0\n   0\n   0\n   0\n   0\n   0\n", 1) + " x\n";
       },
       {"Unable to read type one variable"}},
      {"truncated order",
       [](Sections& s) {
         // The order line has three codes instead of six. The later sections are emptied because
         // the reader would otherwise take their leading numbers for the missing codes.
         s.bodies = "  1\n A                   ReferenceSystemZero        5   0\n    1   2   3\n";
         s.real = s.fix = s.dbl = s.art = "";
       },
       {"Unable to read transformation order."}},
      {"negative fix count",
       [](Sections& s) { s.fix = "  -1    # fix points\n"; },
       {"The number of Fix markers must be specified by a positive integer."}},
      {"huge real count",
       [](Sections& s) { s.real = "  999999999\n"; },
       {"The number of Real markers (999999999) exceeds the limit of 100000."}},
      {"real numbers",
       [](Sections& s) { s.real = "  1\n    1   x\n"; },
       {"Unable to read Real marker point number, prediction type and weight."}},
      {"real weight beyond float",
       [](Sections& s) { s.real = "  1\n    1   0   1e39    A\n"; },
       {"Unable to read Real marker point number, prediction type and weight."}},
      {"fix weight beyond float",
       [](Sections& s) { s.fix = "  1\n    1   -1e39    A\n"; },
       {"Unable to read Fix marker point number and weight."}},
      {"double weight beyond float",
       [](Sections& s) { s.dbl = "  1\n    1   2   1e39    A\n"; },
       {"Unable to read Double marker point number, double point number and weight."}},
      {"artificial weight beyond float",
       [](Sections& s) { s.art = "  1\n    1   2   1e39    A    A\n"; },
       {"Unable to read Artificial marker point number, other point number and weight."}},
      {"unclosed quote",
       [](Sections& s) { s.fix = "  1\n    1   1.000  \"A\n"; },
       {"Unable to read Fix marker body name.", "Name has an opening quote but no closing quote."}},
      {"no blank after quote",
       [](Sections& s) { s.dbl = "  1\n    1   0   1.000    \"A\"x\n"; },
       {"Unable to read Double marker body name.", "No space after closing quote around body name A.\n"}},
      {"artificial other name",
       [](Sections& s) {
         // The "A" is padded to its 20 columns and followed by 4 blanks, so the unclosed quote
         // falls at the start of the second name. A narrower line would put the error into the
         // first one.
         s.art = "  1\n    2   3   1.000    " + std::string("A").append(19 + 4, ' ') + "\"B\n";
       },
       {"Unable to read Artificial marker other body name.",
        "Name has an opening quote but no closing quote."}},
      {"negative artificial count",
       [](Sections& s) { s.art = "  -3\n"; },
       {"The number of Artificial markers must be specified by a positive integer."}},
      {"unexpected key word", [](Sections& s) { s.includes = "FOO: 1\n"; }, {"Unexpected key word \"FOO\"."}},
      {"no file name",
       [](Sections& s) { s.includes = "include {\n  BODY_ID_OFFSET: 1\n}\n"; },
       {"Unable to read include section.", "No FILE_NAME specified."}},
      {"bad offset",
       [](Sections& s) { s.includes = "INCLUDE {\n  FILE_NAME: a\n  Body_Id_Offset: x\n}\n"; },
       {"Unable to read INCLUDE section.", "Invalid value for Body_Id_Offset.", "Invalid integer value."}},
      {"unknown include key",
       [](Sections& s) { s.includes = "INCLUDE {\n  FILE_NAME: a\n  COLOR: red\n}\n"; },
       {"Unable to read INCLUDE section.", "Unexpected key word \"COLOR\"."}},
  };
  for (const Case& c : cases) {
    // A message left over from the case before could otherwise pass for one of this case.
    VtGlobalExceptionHandler().clear();
    Sections s;
    c.change(s);
    VhProbDefData d;
    EXPECT_FALSE(readText(d, s.text())) << c.what;
    std::vector<std::string> m = messages();
    // Older messages beyond the expected ones are ignored. Taking the smaller size avoids padding,
    // and a chain that is too short still differs from the expected list.
    m.resize(std::min(m.size(), c.newest.size()));
    EXPECT_EQ(c.newest, m) << c.what;
    // A broken include block is not added, not even when its FILE_NAME had already been read.
    EXPECT_EQ(0, d.includeCount()) << c.what;
  }
}

TEST_F(ProbDefFile, FailedSectionsKeepTheCompleteRecords) {
  Sections s;
  s.real =
      "  3    # real points\n"
      "    1   0   1.000    A                   \n"
      "    2   0   1.000    A                   \n"
      "    3   0   x\n";
  VhProbDefData d;
  EXPECT_FALSE(readText(d, s.text()));
  // Three markers are announced and the third is broken. The first two stay, along with the
  // variable and body sections read before them.
  EXPECT_EQ((std::vector<int>{1, 2}), idsOf(d.realMarkers));
  EXPECT_EQ(1, d.sysVars.count());
  EXPECT_EQ(1, d.bodyMaps.count());
}

TEST_F(ProbDefFile, AcceptedInputs) {
  struct Case {
    const char* what;
    std::function<void(Sections&)> change;
    std::function<void(const VhProbDefData&)> check;
  };
  // With 120 characters the description is longer than an ordinary line of the file, and it must
  // come back uncut and without the trailing blanks.
  const std::string longText(120, 'd');
  std::vector<Case> cases = {
      {"mapping on the highest variable",
       [](Sections& s) { s.bodies = bodyWithMappings("A", "   1\n   0\n   0\n   0\n   0\n   0\n"); },
       [](const VhProbDefData& d) { EXPECT_EQ(1, d.bodyMaps[0]->mappings[0].varId); }},
      {"long description",
       [&](Sections& s) { s.vars = "  1    # of variables\n    1    " + longText + "  \n"; },
       [&](const VhProbDefData& d) { EXPECT_EQ(longText, std::string(d.sysVars[0]->description.chars())); }},
      {"hand-edited short name lines",
       [](Sections& s) {
         s.real = "  0\n";
         // The names are not padded to their field width. Reading a fixed 20 characters would run
         // into the next line and swallow the second record.
         s.fix = "  2\n    1   1.000  A\n    2   0.500  A\n";
       },
       [](const VhProbDefData& d) {
         EXPECT_EQ((std::vector<int>{1, 2}), idsOf(d.fixMarkers));
       }},
      {"include defaults and key rules",
       [](Sections& s) {
         // Several rules in one text: a comment line, keys in any letter case, a repeated key
         // whose last value counts, and a closing brace that is the last character of the input.
         s.includes =
             "# a comment\nInclude {\n  file_name: first\n  FILE_NAME: a.pdf\n}\n"
             "INCLUDE {\n  SYS_VAR_ID_OFFSET: 4\n  FILE_NAME: b.pdf\n  BODY_NAME_SUFFIX: _x\n}";
       },
       [](const VhProbDefData& d) {
         VtArray<VhPDDInclude*> e = d.includeEntries();
         ASSERT_EQ(2, e.count());
         EXPECT_EQ("a.pdf", std::string(e[0]->fileName.chars()));
         EXPECT_TRUE(e[0]->bodyNameSuffix == "");
         EXPECT_EQ(0, e[0]->bodyIdOffset);
         // An include without SYS_VAR_ID_OFFSET gets -1 and not 0, so its variables are numbered
         // after the existing ones.
         EXPECT_EQ(-1, e[0]->sysVarIdOffset);
         EXPECT_EQ("_x", std::string(e[1]->bodyNameSuffix.chars()));  // last block ends the input
         EXPECT_EQ(4, e[1]->sysVarIdOffset);
       }},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    Sections s;
    c.change(s);
    VhProbDefData d;
    // The newest message is printed on failure because the expected result is a read without
    // errors.
    EXPECT_TRUE(readText(d, s.text())) << c.what << ": " << newestMessage();
    c.check(d);
  }
}

TEST_F(ProbDefFile, TruncatedLastMappingEndsTheRead) {
  Sections s;
  // The sixth mapping ends the input with no newline after it. It is still accepted, so the body
  // is complete and kept, and the read fails one step later at the real-marker count.
  s.bodies = bodyWithMappings("A", "   0\n   0\n   0\n   0\n   0\n   1");
  s.real = s.fix = s.dbl = s.art = "";
  VhProbDefData d;
  EXPECT_FALSE(readText(d, s.text()));
  EXPECT_EQ("Unable to read number of Real markers.", newestMessage());
  EXPECT_EQ(1, d.bodyMaps.count());
}

TEST_F(ProbDefFile, IncludeDefaultsAreWrittenAsTheWriterKnowsThem) {
  Sections s;
  s.includes = "INCLUDE {\n  FILE_NAME: " + dir.path() + "/x/a.pdf\n}\n";
  VhProbDefData d;
  ASSERT_TRUE(readText(d, s.text()));
  // The data directory is replaced by its variable, and a missing suffix is written as an empty
  // value. The default variable offset of -1 gets no line at all, so reading has to supply it
  // again.
  const std::string out = written(d);
  EXPECT_NE(
      std::string::npos,
      out.find(
          "INCLUDE {\n  FILE_NAME: $VYR_DATA_DIR/x/a.pdf\n  BODY_NAME_SUFFIX: \n  BODY_ID_OFFSET: 0\n}\n"))
      << out;
  VhProbDefData again;
  ASSERT_TRUE(readText(again, out));
  EXPECT_TRUE(again == d);
}

// An include value of several lines, or one that ends in a backslash (which
// would continue onto the next key), or a name with a '$' before a defined
// variable, reads back as written.
TEST_F(ProbDefFile, IncludeNamesThatLookLikeContinuationsReadBack) {
  // The variable has to be defined, or a name holding it could read back unchanged even if the
  // writer did not protect the dollar sign.
  ScopedEnv defined("PV_INCLUDE_VAR", "/elsewhere");
  // After C++ escaping, the first name ends in one backslash and the second in four. The third has
  // a real line break in both values.
  const struct {
    const char* fileName;
    const char* suffix;
  } cases[] = {
      {"/x/a\\", "_l"},
      {"/x/pr\\\\\\\\", "_r\\"},
      {"/x/first\nsecond", "_one\ntwo"},
      {"/x/$PV_INCLUDE_VAR/a.pdf", "$PV_INCLUDE_VAR"},
  };
  for (const auto& c : cases) {
    VhProbDefData d;
    d.addInclude(c.fileName, c.suffix, 3, -1);
    const std::string out = written(d);
    VhProbDefData back;
    ASSERT_TRUE(readText(back, out)) << out << newestMessage();
    ASSERT_EQ(back.includeCount(), 1) << out;
    EXPECT_EQ(std::string(back.includeEntries()[0]->fileName.chars()), c.fileName) << out;
    EXPECT_EQ(std::string(back.includeEntries()[0]->bodyNameSuffix.chars()), c.suffix) << out;
    // The offset is the line after the suffix. If a backslash at the end of the suffix joined the
    // two lines, this value would be lost.
    EXPECT_EQ(back.includeEntries()[0]->bodyIdOffset, 3) << out;
    // Writing the reread definition must give the same text, so the protection of special
    // characters does not grow with every save.
    EXPECT_EQ(written(back), out);
  }
}

// Everything the writer can write reads back equal.
TEST_F(ProbDefFile, WrittenDefinitionsReadBackEqual) {
  VhProbDefData a;
  addVar(a, 1, "Description of exactly seventy-nine characters, written out to the 79th column!");
  addVar(a, 2, "");
  // The name fills its 20-column field completely, which leaves no padding blank to separate it
  // from what follows.
  VhPDDBodyMap* root = a.addBody("Twenty characters 20", VhReferenceSystemZero, -1);
  root->setVariableMapping(0, 1);
  // A combination without terms is a bare constant, stored as varId -1.
  root->setMapping(1, combination(-1.5f, {}));
  // Variable 1 occurs twice and both terms must survive unmerged. The coefficients run from a
  // millionth to a million, so a fixed small number of decimals would not be enough to bring them
  // back.
  root->setMapping(2, combination(0.125f, {{1, 2.0f}, {2, -0.000001f}, {1, 1e6f}}));
  root->type = 3;
  root->typeOneVar = 1;
  root->typeTwoVar = 2;
  VhPDDBodyMap* child = a.addBody("A long name with inner blanks", "Twenty characters 20", 123456789);
  child->type = 1002;  // more bits than the solver looks at, and four digits wide
  child->transformationOrder[0] = 6;
  child->transformationOrder[5] = 1;
  addReal(a, 1, "A long name with inner blanks", 0.125f, 3);
  addDouble(a, 2, 1, "Twenty characters 20", 12.5f);
  // A negative id and a jump to 1000 are written and read as they are; numbering rules belong to
  // validate(), not to the file format.
  addArtificial(a, -3, 1000, "A long name with inner blanks", "Twenty characters 20", -1.0f);

  // Merging lengthens descriptions and names by the suffix.
  VhProbDefData merged;
  // Merging the definition with itself turns variables 1 and 2 of the second half into 3 and 4.
  // With the suffix "_left" a name of 20 characters grows to 25 and no longer fits its column.
  merged.merge(a, a, "_left", "_right", 1000, -1);
  for (const VhProbDefData* d : {&a, &merged}) {
    VtGlobalExceptionHandler().clear();
    VhProbDefData back;
    ASSERT_TRUE(readText(back, written(*d))) << newestMessage();
    EXPECT_TRUE(back == *d) << written(*d) << "\n----\n" << written(back);
  }
}

// A name the name field would not give back (a short one starting with a
// double quote, as the field form reads one from a file; a long one holding
// one; blanks at an end, which the reader trims) fails the write instead of
// leaving a file that reads as another definition or not at all.
TEST_F(ProbDefFile, NamesThatWouldNotReadBackFailTheWrite) {
  // A double quote inside a short name is accepted, but at its start it would be taken for the
  // opening quote of a quoted name.
  const struct {
    const char* name;
    bool written;
  } cases[] = {
      {"Arm", true},
      {"Twenty characters 20", true},
      {"in\"side", true},
      {"A long name with inner blanks", true},
      {"\"LeftLowerLe", false},
      {"A long name with a \" inside it", false},
      {" Arm", false},
      {"Arm ", false},
      {"two\nlines", false},
  };
  for (const auto& c : cases) {
    VhProbDefData a;
    a.addBody(c.name, VhReferenceSystemZero, -1);
    std::ostringstream out;
    EXPECT_EQ(a.write(out), c.written) << c.name;
    // A refused name has no complete text to read back, so the check ends with the return value.
    if (!c.written) continue;
    VhProbDefData back;
    ASSERT_TRUE(readText(back, out.str())) << newestMessage();
    EXPECT_TRUE(back == a) << out.str();
  }
}

TEST_F(ProbDefFile, WriteFileReplacesAndKeepsTheMode) {
  const std::string path = dir.write("out.pdf", "old contents\n");
  // The mode is set explicitly, so keeping it is a matter of writeFile and not of the process's
  // file creation mask.
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  VhProbDefData d;
  addVar(d, 1, "x");
  ASSERT_TRUE(d.writeFile(path.c_str())) << newestMessage();
  EXPECT_EQ(written(d), TempDir::read(path));
  struct stat st;
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777u);
  // The directory is listed to see that saving leaves no helper file beside the target. Names
  // starting with a dot, which include the directory's own entries, are passed over.
  std::vector<std::string> names;
  DIR* folder = ::opendir(dir.path().c_str());
  while (dirent* e = ::readdir(folder))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  ::closedir(folder);
  EXPECT_EQ(std::vector<std::string>{"out.pdf"}, names);

  // The folder does not exist, and writeFile does not create it but fails with an error.
  EXPECT_FALSE(d.writeFile(dir.file("missing/out.pdf").c_str()));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

// A save that runs out of room fails and leaves the old file whole.
TEST_F(ProbDefFile, FailedWriteKeepsTheOldFile) {
  const std::string path = dir.write("out.pdf", "old contents\n");
  VhProbDefData d;
  // The descriptions alone take 200 times 37 characters, 7400 bytes, so the output is well above
  // the limit of 1000 used below.
  for (int i = 1; i <= 200; ++i) addVar(d, i, "a variable with a longish description");
  // The first function does the save and the second checks that the failure is reported with the
  // path of the target.
  EXPECT_TRUE(saveFailsUnderSizeLimit(
      1000, [&] { return d.writeFile(path.c_str()); },
      [&] { return newestMessage() == "Unable to write problem definition file \"" + path + "\"."; }));
  EXPECT_EQ("old contents\n", TempDir::read(path));
  // One entry means that the old file is all there is and the partly written data was cleaned up.
  const int entries = entryCount(dir.path(), true);
  EXPECT_EQ(1, entries);
}

TEST_F(ProbDefFile, ReadsCompressedFiles) {
  Sections s;
  {
    VtCompOFStream out;
    out.open(dir.file("c.pdf.gz").c_str(), VtGlobalExceptionHandler());
    ASSERT_TRUE(bool(out)) << newestMessage();
    out << s.text();
    // Closing is checked separately because buffered data may be written out only then, and an
    // error at that point would leave an incomplete file.
    ASSERT_TRUE(out.close()) << newestMessage();
  }
  VhProbDefData d;
  // The name is given without .gz, and the read has to find the compressed file by itself.
  ASSERT_TRUE(d.readFile(dir.file("c.pdf").c_str(), false)) << newestMessage();
  EXPECT_EQ(std::vector<std::string>{"A"}, bodyNames(d));
}

TEST_F(ProbDefFile, MissingFile) {
  VhProbDefData d;
  addVar(d, 1, "x");
  EXPECT_FALSE(d.readFile(dir.file("none.pdf").c_str()));
  std::vector<std::string> m = messages();
  ASSERT_FALSE(m.empty());
  // "Unable to read" with the path is the message for a file that was opened and then failed in
  // its content. A file that is not there must be reported in another way.
  EXPECT_EQ(std::string::npos, m[0].find("Unable to read '")) << m[0];
}

TEST_F(ProbDefFile, RecognisesTheHeader) {
  VtISStream good(kHeader);
  EXPECT_TRUE(VhProbDefData::isProblemDefinitionFile(good));
  VtISStream bad("Vyr Model File\nv1.00\n");
  EXPECT_FALSE(VhProbDefData::isProblemDefinitionFile(bad));
  // The first line matches and the version does not, so both lines of the header decide.
  VtISStream newer("Vyr Problem Definition File\nv2.00\n");
  EXPECT_FALSE(VhProbDefData::isProblemDefinitionFile(newer));
}

// Asks to cancel whenever it is called, so the read is interrupted at the first point where it
// looks.
bool alwaysCancel(void*) { return true; }

TEST_F(ProbDefFile, CancelledSectionsKeepWhatWasRead) {
  Sections s;
  s.real = "  5\n";
  for (int i = 1; i <= 5; ++i) s.real += "    " + std::to_string(i) + "   0   1.000    A\n";
  // The hook applies to the whole process, so it is removed right after the read and before the
  // checks; otherwise it would also cancel reads in later tests.
  VtSetCancelHook(alwaysCancel, nullptr);
  VhProbDefData d;
  bool ok = readText(d, s.text());
  VtSetCancelHook(nullptr, nullptr);
  // A cancelled section does not fail the read. The result is true, and the interruption shows up
  // as a warning.
  EXPECT_TRUE(ok);
  // Four of the five markers are kept, so the definition holds complete records but fewer than the
  // file announces. A caller has to look at the warning to notice.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), idsOf(d.realMarkers));
  EXPECT_EQ("Read aborted.", newestMessage());
  EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
}

}  // namespace
