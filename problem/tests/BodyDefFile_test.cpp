// The body definition file: reading against a problem definition, writing,
// includes and their failures.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/tests/DocFileSupport.h"
#include "problem/tests/ProbDefBuilders.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

using namespace pvtest;

// Runs the body definition reader and writer over text built in memory, files in a temporary
// directory and the fixture bodies.bdf. Sections holds a valid file in pieces; a test replaces one
// piece, joins them with text() and reads the result against the problem definition loaded in
// SetUp(). That definition is needed because a body's type in it decides which lines follow the
// body's matrix. Results show in the return value, in the messages of the global exception handler
// and in what is left in the definition.
const std::string kData = PV_TEST_DATA_DIR;
const char* const kIdentity = "  1 0 0\n  0 1 0\n  0 0 1\n  0 0 0\n";
const char* const kUnbound = "No problem definition is bound to the body definition.";

// A body definition that fits bodies.pdf (Arm type 0, Hand type 1, Finger
// type 2; real 1-3, fix 4, artificial 5/6), section by section.
struct Sections {
  std::string header = "Vyr Model File\nv1.00\n";
  // No cameras, so no extra lines follow the real markers below; a case that raises this count
  // must supply them or drop the markers.
  std::string counts = "0    ; # of cameras\n3    ; # of bodies\n";
  std::string arm = std::string(" Arm\n") + kIdentity;
  // Type 1 in the problem definition: a length line and a direction line follow the matrix.
  // Finger, type 2, has the direction alone and Arm, type 0, neither.
  std::string hand = std::string(" Hand\n") + kIdentity + "  2.5\n  0 1 0\n";
  std::string finger = std::string(" Finger\n") + kIdentity + "  0 0 1\n";
  std::string real = "3    ; # of real points\n  1 0 0 0\n  2 0 0 0\n  3 0 0 0\n";
  std::string fix = "1\n  4 0 0 0\n";
  std::string dbl = "0\n";
  std::string artificial = "1\n  5 0 0 0\n  6 0 0 0\n";
  std::string includes;

  // The joining order is the file's order. Up to the artificial markers the reader knows a section
  // by its position alone, so a wrong count makes it take the next section's lines for its own;
  // the include blocks after that go by key word.
  std::string text() const {
    return header + counts + arm + hand + finger + real + fix + dbl + artificial + includes;
  }
};

class BodyDefFile : public ProbDefTest {
 protected:
  void SetUp() override {
    ProbDefTest::SetUp();
    // Makes $VYR_DATA_DIR stand for the temporary directory, so include names can be checked
    // against dir.path().
    dataDir_.reset(new DataDirScope(dir.path()));
    ASSERT_TRUE(problem.readFile((kData + "/bodies.pdf").c_str())) << newestMessage();
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override { dataDir_.reset(); }

  bool readText(VhBodyDefData& d, const std::string& text, bool expand = false) {
    // The stream form of the read, which also compares the body count with the problem definition;
    // readFile() does not.
    VtISStream in(text.c_str());
    return d.read(in, problem, expand);
  }
  std::string written(const VhBodyDefData& d, const VhProbDefData& p) {
    std::ostringstream out;
    EXPECT_TRUE(d.write(out, p));
    return out.str();
  }
  std::string written(const VhBodyDefData& d) { return written(d, problem); }

  TempDir dir;
  VhProbDefData problem;

 private:
  std::unique_ptr<DataDirScope> dataDir_;
};

TEST_F(BodyDefFile, FixtureReadsAndRoundTrips) {
  const std::string path = kData + "/bodies.bdf";
  VhBodyDefData d;
  ASSERT_TRUE(d.readFile(path.c_str(), problem, false)) << newestMessage();
  EXPECT_EQ(2, d.cameraCount);
  EXPECT_EQ((std::vector<std::string>{"Arm", "Hand", "Finger"}), names(d.bodies));
  const VhBDBody& hand = *d.bodies[1];
  // File rows 1-3 are columns of the rotation, row 4 the translation.
  EXPECT_EQ(0.0f, hand.baseMatrix.m[0][0]);
  // With the rows as columns, number c of file row r lands in m[c][r], counted from 0: this -1 is
  // the second number of the first row, the 1 below is the first number of the second row.
  EXPECT_EQ(-1.0f, hand.baseMatrix.m[1][0]);
  EXPECT_EQ(1.0f, hand.baseMatrix.m[0][1]);
  EXPECT_EQ(25.5f, hand.baseMatrix.m[3][1]);
  EXPECT_EQ(-0.125f, hand.baseMatrix.m[3][2]);
  // The file gives three numbers a row, so this corner does not come from it and has to be 1.
  EXPECT_EQ(0.0f, hand.baseMatrix.m[3][3] - 1.0f);
  EXPECT_EQ(12.25f, hand.typeOneLength);
  EXPECT_EQ(1.0f, hand.direction.y);
  EXPECT_EQ(0.0f, d.bodies[2]->typeOneLength);
  EXPECT_EQ(1.0f, d.bodies[2]->direction.z);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(d.realMarkers));
  EXPECT_EQ(100.125f, d.realMarkers[1]->x);
  EXPECT_EQ(-2.5e-05f, d.realMarkers[1]->y);
  EXPECT_EQ((std::vector<int>{5, 6}), ids(d.artificialMarkers));
  // Read without expansion, so the include is kept as an entry and not followed.
  ASSERT_EQ(1, d.includeCount());
  EXPECT_EQ(dir.path() + "/hands/left.bdf", d.includeEntries()[0]->fileName.chars());
  EXPECT_EQ(std::string("_L"), d.includeEntries()[0]->bodyNameSuffix.chars());

  const std::string text = written(d);
  // Equal to the last character, the include name too: held as a path in the temporary directory,
  // it must go out with the variable again.
  EXPECT_EQ(TempDir::read(path), text);
  VhBodyDefData back;
  ASSERT_TRUE(readText(back, text)) << newestMessage();
  EXPECT_TRUE(back == d);
}

// The identification line need only begin with the expected words, and the version may have blanks
// before it, a v of either case and text after it. 1.5 passes and 2.00 does not, so a higher minor
// version is no reason to refuse.
TEST_F(BodyDefFile, HeaderVariants) {
  struct Case {
    std::string header;
    std::vector<std::string> errors;  // newest first; empty: accepted
  } cases[] = {
      {"Vyr Model File\nv1.00\n", {}},
      {"Vyr Model File\nv1.5\n", {}},
      {"Vyr Model File\nV1\n", {}},
      {"Vyr Model File written by hand\n  v1.00 (old)\n", {}},
      {"Vyr Model File\nv2.00\n",
       {"Not a valid Vyr Model File.", "Unsupported datafile version 2.00. Application uses version 1.00."}},
      {"Vyr Problem Definition File\nv1.00\n",
       {"Not a valid Vyr Model File.", "Invalid datafile header id."}},
      {"Vyr Model File\nversion\n", {"Not a valid Vyr Model File.", "Unable to read version number."}},
      {"", {"Not a valid Vyr Model File.", "Unable to read Header Identification."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    Sections s;
    s.header = c.header;
    VhBodyDefData d;
    // A body from before shows that the read replaces the contents: 3 bodies after an accepted
    // header and not 4, 0 after a refused one.
    d.addBody(body("Old"));
    // For the missing header the whole text is empty; with the other sections kept, the camera
    // count would be taken for the identification.
    EXPECT_EQ(c.errors.empty(), readText(d, c.header.empty() ? "" : s.text())) << c.header;
    EXPECT_EQ(c.errors, messages()) << c.header;
    EXPECT_EQ(c.errors.empty() ? 3 : 0, d.bodies.count()) << c.header;
  }

  const std::string bad = dir.write("bad.bdf", "Vyr Model File\nv3\n");
  EXPECT_FALSE(VhBodyDefData::isBodyDefinitionFile(bad.c_str()));
  EXPECT_EQ("Error reading '" + bad + "'.", newestMessage());
  EXPECT_TRUE(VhBodyDefData::isBodyDefinitionFile((kData + "/bodies.bdf").c_str()));
}

// Every failure in the positional part leaves the definition empty.
TEST_F(BodyDefFile, SectionFailures) {
  struct Case {
    std::vector<std::string> errors;  // the newest first
    void (*change)(Sections&);
  } cases[] = {
      {{"Body 'Hand' has a zero type one vector length."},
       [](Sections& s) { s.hand = std::string(" Hand\n") + kIdentity + "  0.0\n  0 1 0\n"; }},
      {{"Unable to read vector length for 'Hand'."},
       [](Sections& s) { s.hand = std::string(" Hand\n") + kIdentity + "  long\n  0 1 0\n"; }},
      {{"Unable to read vector direction for 'Finger'."},
       [](Sections& s) { s.finger = std::string(" Finger\n") + kIdentity + "  0 zero 1\n"; }},
      {{"Unable to read transformation row 3 for 'Arm'."},
       [](Sections& s) { s.arm = " Arm\n  1 0 0\n  0 1 0\n  0 0\n"; }},
      // Numbers beyond the float range that holds them read as no number.
      {{"Unable to read transformation row 1 for 'Arm'."},
       [](Sections& s) { s.arm = " Arm\n  1 0 1e39\n  0 1 0\n  0 0 1\n  0 0 0\n"; }},
      {{"Unable to read vector length for 'Hand'."},
       [](Sections& s) { s.hand = std::string(" Hand\n") + kIdentity + "  -3.5e38\n  0 1 0\n"; }},
      {{"Unable to read vector direction for 'Finger'."},
       [](Sections& s) { s.finger = std::string(" Finger\n") + kIdentity + "  0 1e300 1\n"; }},
      {{"Unable to read fixed marker position."}, [](Sections& s) { s.fix = "1\n  4 0 0 4e38\n"; }},
      {{"The base matrix for body 'Leg' is given, but there is no such body in the problem definition."},
       [](Sections& s) { s.arm = std::string(" Leg \n") + kIdentity; }},
      {{"Unable to read body name of body #1."},
       [](Sections& s) {
         s.counts = "0\n1\n";
         s.arm = s.hand = s.finger = s.real = s.fix = s.dbl = s.artificial = "";
       }},
      {{"Unable to read number of bodies.", "The number of bodies (-1) is not between 0 and 100000."},
       [](Sections& s) { s.counts = "0\n-1\n"; }},
      {{"Unable to read number of bodies.", "The number of bodies (2000000000) is not between 0 and 100000."},
       [](Sections& s) { s.counts = "0\n2000000000\n"; }},
      {{"Unable to read number of bodies.", "The number of cameras (-2) is not between 0 and 10000."},
       [](Sections& s) { s.counts = "-2\n3\n"; }},
      {{"Unable to read number of bodies."}, [](Sections& s) { s.counts = "0\n"; }},
      {{"Unable to read number of real points.",
        "The number of real points (-1) is not between 0 and 100000."},
       [](Sections& s) { s.real = "-1\n"; }},
      {{"Unable to read number of fixed markers."}, [](Sections& s) { s.fix = "one\n"; }},
      {{"Unable to read number of double markers.",
        "The number of double markers (100001) is not between 0 and 100000."},
       [](Sections& s) { s.dbl = "100001\n"; }},
      {{"Unable to read number of artificial markers.",
        "The number of artificial pairs (-5) is not between 0 and 100000."},
       [](Sections& s) { s.artificial = "-5\n"; }},
      {{"Unable to read real marker number.", "Marker number -4 is not between 0 and 10000000."},
       [](Sections& s) { s.real = "3\n  1 0 0 0\n  -4 0 0 0\n  3 0 0 0\n"; }},
      {{"Unable to read real position."}, [](Sections& s) { s.real = "3\n  1 0 0 0\n  2 0 zero 0\n"; }},
      {{"Unable to read fixed marker position."}, [](Sections& s) { s.fix = "1\n  4 0 x 0\n"; }},
      {{"Unable to read double marker number."}, [](Sections& s) { s.dbl = "1\n  x 0 0 0\n"; }},
      {{"Unable to read artificial marker number."},
       [](Sections& s) { s.artificial = "2\n  5 0 0 0\n  6 0 0 0\n"; }},
      {{"Unable to read artificial marker position."},
       [](Sections& s) { s.artificial = "1\n  5 0 0 0\n  6\n"; }},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    Sections s;
    c.change(s);
    VhBodyDefData d;
    EXPECT_FALSE(readText(d, s.text())) << c.errors[0];
    std::vector<std::string> m = messages();
    // Keeps the newest entries and ignores older ones below them. If there are fewer than
    // expected, resize() fills up with empty strings and the comparison fails.
    m.resize(c.errors.size());
    EXPECT_EQ(c.errors, m);
    EXPECT_TRUE(d.isEmpty()) << c.errors[0];
  }

  // Through a file the path is named on top.
  Sections s;
  s.real = "-3\n";
  const std::string path = dir.write("neg.bdf", s.text());
  VhBodyDefData d;
  EXPECT_FALSE(d.readFile(path.c_str(), problem));
  EXPECT_EQ("Unable to read '" + path + "'.", newestMessage());
}

// Each count and the marker number at its limit is taken and one past it is
// refused before anything is sized. The bodies are cut short at their limit,
// so that read then fails for lack of data, not for the count.
TEST_F(BodyDefFile, CountsAtTheirLimitReadAndOnePastAreRefused) {
  // Builds a section from a count line and that many equal lines: for 100000 real points of 10
  // characters about 1 MB, hence the reserve(). The marker number repeats on each line, which the
  // read accepts; it does not refuse duplicates.
  auto lines = [](int count, const std::string& line) {
    std::string out = std::to_string(count) + "\n";
    out.reserve(out.size() + size_t(count) * line.size());
    for (int i = 0; i < count; ++i) out += line;
    return out;
  };
  auto between = [](const char* what, int n, int max) {
    return std::string("The number of ") + what + " (" + std::to_string(n) + ") is not between 0 and " +
           std::to_string(max) + ".";
  };
  struct Case {
    const char* what;
    int limit;
    std::function<void(Sections&, int)> change;
    std::vector<std::string> atLimit;  // newest first; empty when it reads
    std::vector<std::string> onePast;  // newest first
  };
  const int sections = kVhBodyDefMaxSectionCount;
  const std::vector<Case> cases = {
      {"cameras",
       kVhBodyDefMaxCameraCount,
       [](Sections& s, int n) {
         s.counts = std::to_string(n) + "\n3\n";
         // Each real marker is followed by one line per camera, so the three default markers would
         // need 30000 more lines at the limit of 10000 cameras. Without them the camera count is
         // tested alone.
         s.real = "0\n";
       },
       {},
       {"Unable to read number of bodies.",
        between("cameras", kVhBodyDefMaxCameraCount + 1, kVhBodyDefMaxCameraCount)}},
      {"bodies",
       sections,
       [](Sections& s, int n) {
         s.counts = "0\n" + std::to_string(n) + "\n";
         s.arm = s.hand = s.finger = s.real = s.fix = s.dbl = s.artificial = "";
       },
       {"Unable to read body name of body #1."},
       {"Unable to read number of bodies.", between("bodies", sections + 1, sections)}},
      {"real points",
       sections,
       [&](Sections& s, int n) { s.real = lines(n, "  1 0 0 0\n"); },
       {},
       {"Unable to read number of real points.", between("real points", sections + 1, sections)}},
      {"fixed markers",
       sections,
       [&](Sections& s, int n) { s.fix = lines(n, "  4 0 0 0\n"); },
       {},
       {"Unable to read number of fixed markers.", between("fixed markers", sections + 1, sections)}},
      {"double markers",
       sections,
       [&](Sections& s, int n) { s.dbl = lines(n, "  7 0 0 0\n"); },
       {},
       {"Unable to read number of double markers.", between("double markers", sections + 1, sections)}},
      {"artificial pairs",
       sections,
       [&](Sections& s, int n) { s.artificial = lines(n, "  5 0 0 0\n  6 0 0 0\n"); },
       {},
       {"Unable to read number of artificial markers.", between("artificial pairs", sections + 1, sections)}},
      {"marker number",
       kVhBodyDefMaxPointNumber,
       [](Sections& s, int n) { s.fix = "1\n  " + std::to_string(n) + " 0 0 0\n"; },
       {},
       {"Unable to read fixed marker number.",
        "Marker number " + std::to_string(kVhBodyDefMaxPointNumber + 1) + " is not between 0 and " +
            std::to_string(kVhBodyDefMaxPointNumber) + "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sections at;
    c.change(at, c.limit);
    VhBodyDefData d;
    EXPECT_EQ(c.atLimit.empty(), readText(d, at.text()));
    std::vector<std::string> m = messages();
    // When the read is to succeed, atLimit is empty: this cuts the list to nothing, and the return
    // value above is what decides.
    m.resize(c.atLimit.size());
    EXPECT_EQ(c.atLimit, m);

    VtGlobalExceptionHandler().clear();
    Sections past;
    c.change(past, c.limit + 1);
    VhBodyDefData refused;
    EXPECT_FALSE(readText(refused, past.text()));
    EXPECT_EQ(c.onePast, messages());
    EXPECT_TRUE(refused.isEmpty());
  }
}

TEST_F(BodyDefFile, AcceptedVariants) {
  // No bodies and no markers: an empty definition with its camera count.
  VhProbDefData none;
  VhBodyDefData d;
  // Five cameras, then zeros for bodies, real points, fixed, double and artificial markers.
  // isEmpty() below does not look at the camera count.
  VtISStream empty("Vyr Model File\nv1.00\n5\n0\n0\n0\n0\n0\n");
  ASSERT_TRUE(d.read(empty, none, true)) << newestMessage();
  EXPECT_TRUE(d.isEmpty());
  EXPECT_EQ(5, d.cameraCount);

  // Every real marker line is followed by one line per camera, skipped
  // whatever it holds.
  Sections s;
  s.counts = "2    ; # of cameras\n3    ; # of bodies\n";
  // Two lines are skipped after each marker line: "anything" and the blank one, then "9 9" and "7
  // 7 7 7 7", then "1" and "2". One line too few or too many would read a skipped line as a marker
  // or lose the count of fixed markers that comes next.
  s.real = "3\n  1 0 0 0\nanything\n\n  2 0 0 0   trailing words\n9 9\n7 7 7 7 7\n  3 1 2 3\n1\n2\n";
  ASSERT_TRUE(readText(d, s.text())) << newestMessage();
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(d.realMarkers));
  EXPECT_EQ(3.0f, d.realMarkers[2]->z);
  EXPECT_EQ(std::vector<int>{4}, ids(d.fixMarkers));

  // Names are trimmed; an included name is looked up with its suffix.
  s = Sections();
  // Blanks on both sides and the carriage return must go, or the name would not be found in the
  // problem definition.
  s.arm = std::string("   Arm  \r\n") + kIdentity;
  ASSERT_TRUE(readText(d, s.text())) << newestMessage();
  EXPECT_EQ(std::string("Arm"), d.bodies[0]->name.chars());
}

TEST_F(BodyDefFile, ReadingFromAStreamChecksTheBodyCount) {
  Sections s;
  // The count and the Finger section are changed together, so the text still reads section by
  // section and just the comparison with the problem's three bodies fails.
  s.counts = "0\n2\n";
  s.finger = "";
  VhBodyDefData d;
  EXPECT_FALSE(readText(d, s.text()));
  EXPECT_EQ((std::vector<std::string>{
                "The body def does not match the previously loaded problem def.",
                "The number of bodies in this body def (2) does not match the number of bodies in the given "
                "problem "
                "def (3).",
            }),
            messages());
  // The file form leaves that to the caller.
  const std::string path = dir.write("two.bdf", s.text());
  EXPECT_TRUE(d.readFile(path.c_str(), problem));
  EXPECT_EQ(2, d.bodies.count());
}

TEST_F(BodyDefFile, IncludesMergeWithTheirSuffix) {
  VhProbDefData p;
  p.addBody("Arm", VhReferenceSystemZero, 1);
  p.addBody("Hand", "Arm", 2)->type = 1;
  // There for the include: the included file says Arm, and the suffix _L makes it this body.
  p.addBody("Arm_L", VhReferenceSystemZero, 3);
  // One body and two real markers, x 7 and 8, numbered from 1 like those of the including file, so
  // the merge has to give them new numbers.
  const std::string sub = dir.write("sub.bdf", std::string("Vyr Model File\nv1.00\n0\n1\n Arm\n") +
                                                   kIdentity + "2\n 1 7 0 0\n 2 8 0 0\n0\n0\n0\n");
  // The two line ends after each real marker are its two camera lines. The block at the end has
  // key words in lower and mixed case, the suffix before the file name and a comment line above
  // it, and is still accepted.
  const std::string top = dir.write(
      "top.bdf", std::string("Vyr Model File\nv1.00\n2\n2\n Arm\n") + kIdentity + " Hand\n" + kIdentity +
                     " 4\n 0 0 1\n3\n 1 1 0 0\n" + std::string(2, '\n') + " 2 2 0 0\n\n\n 3 3 0 0\n\n\n" +
                     "1\n 4 4 0 0\n0\n0\n# the left side\ninclude {\n  body_name_suffix: _L\n  File_Name: " +
                     "$VYR_DATA_DIR/sub.bdf\n}\n");
  VhBodyDefData d;
  ASSERT_TRUE(d.readFile(top.c_str(), p, true)) << newestMessage();
  EXPECT_EQ((std::vector<std::string>{"Arm", "Hand", "Arm_L"}), names(d.bodies));
  // Included real markers go behind the file's own: 1 and 2 become 4 and 5, and the fixed marker 4
  // moves up to 6, as real markers are numbered before fixed ones. The x of 8 at index 4 shows
  // that the last one is the included marker 2.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), ids(d.realMarkers));
  EXPECT_EQ(8.0f, d.realMarkers[4]->x);
  EXPECT_EQ(std::vector<int>{6}, ids(d.fixMarkers));
  // The entry is used up by the merge; if it stayed, a written file would include the same body a
  // second time.
  EXPECT_EQ(0, d.includeCount());
  EXPECT_EQ(2, d.cameraCount);
  EXPECT_EQ(4.0f, d.bodies[1]->typeOneLength);

  // Without expansion the entry stays and is written back.
  ASSERT_TRUE(d.readFile(top.c_str(), p, false)) << newestMessage();
  ASSERT_EQ(1, d.includeCount());
  // The entry holds the resolved path; writing puts $VYR_DATA_DIR back, with the key words in
  // capitals and the file name first.
  EXPECT_EQ(sub, d.includeEntries()[0]->fileName.chars());
  EXPECT_NE(std::string::npos,
            written(d, p).find("INCLUDE {\n  FILE_NAME: $VYR_DATA_DIR/sub.bdf\n  BODY_NAME_SUFFIX: _L\n}\n"));

  // An included body must exist in the problem definition with the suffix.
  dir.write("sub.bdf", std::string("Vyr Model File\nv1.00\n0\n1\n Leg\n") + kIdentity + "0\n0\n0\n0\n");
  // "Leg" is looked up as "Leg_L". The messages then build outward from the body to the included
  // file to the include as a whole.
  EXPECT_FALSE(d.readFile(top.c_str(), p, true));
  std::vector<std::string> m = messages();
  ASSERT_EQ(3u, m.size());
  EXPECT_EQ("Unable to include sub-body def data.", m[0]);
  EXPECT_EQ("Unable to read '" + sub + "'.", m[1]);
  EXPECT_EQ("The base matrix for body 'Leg_L' is given, but there is no such body in the problem definition.",
            m[2]);
  // The definition stays as read, its include entry with it.
  EXPECT_EQ(2, d.bodies.count());
  EXPECT_EQ(1, d.includeCount());
}

TEST_F(BodyDefFile, IncludeCyclesAreRefused) {
  VhProbDefData none;
  const std::string empty = "Vyr Model File\nv1.00\n0\n0\n0\n0\n0\n0\n";
  const std::string a = dir.file("a.bdf"), b = dir.file("sub/b.bdf");
  // The directory must exist for the path sub/../a.bdf to lead anywhere.
  ASSERT_EQ(0, ::mkdir(dir.file("sub").c_str(), 0755));
  // The same file under another spelling. Just one include message is expected, so the cycle must
  // be seen at the first step; comparing the names as written would go round once more.
  dir.write("a.bdf", empty + "INCLUDE {\n  FILE_NAME: " + dir.path() + "/sub/../a.bdf\n}\n");
  VhBodyDefData d;
  EXPECT_FALSE(d.readFile(a.c_str(), none, true));
  EXPECT_EQ(
      (std::vector<std::string>{"Unable to include sub-body def data.",
                                "Body definition file '" + dir.path() + "/sub/../a.bdf' includes itself."}),
      messages());

  dir.write("a.bdf", empty + "INCLUDE {\n  FILE_NAME: " + b + "\n}\n");
  // Now a includes b and b includes a: each of the two levels adds its include message over the
  // one that names a.
  dir.write("sub/b.bdf", empty + "INCLUDE {\n  FILE_NAME: " + a + "\n  BODY_NAME_SUFFIX: _a\n}\n");
  EXPECT_FALSE(d.readFile(a.c_str(), none, true));
  EXPECT_EQ((std::vector<std::string>{"Unable to include sub-body def data.",
                                      "Unable to include sub-body def data.",
                                      "Body definition file '" + a + "' includes itself."}),
            messages());
  EXPECT_TRUE(d.readFile(b.c_str(), none, false));
}

TEST_F(BodyDefFile, IncludeBlockFailures) {
  struct Case {
    std::string includes;
    std::vector<std::string> errors;
  } cases[] = {
      {"FOO: bar\n", {"Unexpected key word \"FOO\"."}},
      {"INCLUDE {\n  FILE_NAME: x.bdf\n}\nVARIABLE {\n}\n", {"Unexpected key word \"VARIABLE\"."}},
      {"Include {\n  BODY_NAME_SUFFIX: _L\n}\n",
       {"Unable to read Include section.", "No FILE_NAME specified."}},
      {"INCLUDE {\n  FILE_NAME: x.bdf\n  OFFSET: 3\n}\n",
       {"Unable to read INCLUDE section.", "Unexpected key word \"OFFSET\"."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    Sections s;
    s.includes = c.includes;
    VhBodyDefData d;
    // Read without expansion, so x.bdf need not exist: the failures come from the text of the
    // blocks alone.
    EXPECT_FALSE(readText(d, s.text())) << c.includes;
    std::vector<std::string> m = messages();
    m.resize(c.errors.size());
    EXPECT_EQ(c.errors, m);
    // The positional part stays; no include entry is left.
    EXPECT_EQ(3, d.bodies.count());
    // Holds for the second case too, whose INCLUDE block was complete before the bad key word
    // came.
    EXPECT_EQ(0, d.includeCount());
  }
}

// The writer picks each body's extra lines from the body map the reader
// would use: the exact name, and of two with one name the later.
TEST_F(BodyDefFile, WrittenFilesReadBackWhereNamesDifferOnlyInCase) {
  VhProbDefData p;
  p.addBody("hand", VhReferenceSystemZero, 1);
  // Unlike "hand", this body has a length and a direction in the file. A match that ignored case
  // could give one the layout of the other.
  p.addBody("Hand", "hand", 2)->type = 1;
  p.addBody("Foot", VhReferenceSystemZero, 3);
  p.addBody("Foot", VhReferenceSystemZero, 4)->type = 2;
  VhBodyDefData d;
  for (const char* name : {"hand", "Hand", "Foot", "Foot"}) d.addBody(body(name));
  d.bodies[1]->typeOneLength = 3.5f;
  d.bodies[1]->direction = VtPoint(1, 0, 0);
  // Both Foot bodies take the later map, type 2, so this direction must be written too; by the
  // first map it would be lost and the comparison below would fail.
  d.bodies[2]->direction = VtPoint(0, 0, -1);
  d.bodies[3]->direction = VtPoint(0, 0.25f, 0);
  d.bodies[2]->baseMatrix.m[3][0] = 123.456789f;
  addMarkers(d.realMarkers, {1});
  d.realMarkers[0]->x = 1234567.0f;  // beyond six digits: only approximately kept
  // One camera line must follow the marker in the written text, as the reader skips one; without
  // it the count of fixed markers would be skipped instead.
  d.cameraCount = 1;

  const std::string text = written(d, p);
  VhBodyDefData back;
  VtISStream in(text.c_str());
  ASSERT_TRUE(back.read(in, p, false)) << newestMessage() << "\n" << text;
  EXPECT_TRUE(VhBodyDefData::bodiesEqual(back.bodies, d.bodies));
  EXPECT_EQ(1234570.0f, back.realMarkers[0]->x);
  EXPECT_EQ(1, back.cameraCount);
}

TEST_F(BodyDefFile, FormsWithoutAProblemDefinitionNeedOneBound) {
  VhBodyDefData d;
  const std::string text = Sections().text();
  VtISStream in(text.c_str());
  EXPECT_FALSE(d.read(in));
  EXPECT_EQ(std::vector<std::string>{kUnbound}, messages());
  EXPECT_FALSE(d.readFile((kData + "/bodies.bdf").c_str()));
  EXPECT_EQ(std::vector<std::string>{kUnbound}, messages());
  std::ostringstream out;
  EXPECT_FALSE(d.write(out));
  // The binding is looked at before any output: the stream stays empty and, below, the named file
  // gets no contents.
  EXPECT_TRUE(out.str().empty());
  const std::string path = dir.file("never.bdf");
  EXPECT_FALSE(d.writeFile(path.c_str()));
  EXPECT_EQ(std::vector<std::string>{kUnbound}, messages());
  EXPECT_TRUE(TempDir::read(path).empty());

  d.probDef = &problem;
  ASSERT_TRUE(d.readFile((kData + "/bodies.bdf").c_str(), false)) << newestMessage();
  ASSERT_TRUE(d.writeFile(path.c_str())) << newestMessage();
  EXPECT_EQ(TempDir::read(kData + "/bodies.bdf"), TempDir::read(path));
}

TEST_F(BodyDefFile, FailedWritesKeepTheOldFile) {
  const std::string path = dir.write("out.bdf", "old contents\n");
  VhBodyDefData d;
  for (int i = 1; i <= 300; ++i) d.addRealMarker(marker(i, 1.5f, 2.5f, 3.5f));
  d.cameraCount = 4;
  EXPECT_TRUE(saveFailsUnderSizeLimit(
      1000, [&] { return d.writeFile(path.c_str(), problem); },
      // The system's reason follows the message.
      [&] { return newestMessage() == "Couldn't write file \"" + path + "\". File too large."; }));
  EXPECT_EQ("old contents\n", TempDir::read(path));
  // A file under another name left behind by the failed write would be counted here.
  const int entries = entryCount(dir.path());
  EXPECT_EQ(1, entries);

  EXPECT_FALSE(d.writeFile(dir.file("missing/out.bdf").c_str(), problem));
  EXPECT_FALSE(messages().empty());
}

// Answers yes to the first question, so the reader stops as soon as it asks.
bool alwaysCancel(void*) { return true; }

TEST_F(BodyDefFile, CancelledReadKeepsWhatWasRead) {
  Sections s;
  s.real = "5\n";
  for (int i = 1; i <= 5; ++i) s.real += "  " + std::to_string(i) + " 0 0 0\n";
  s.includes = "INCLUDE {\n  FILE_NAME: x.bdf\n}\n";
  VtSetCancelHook(alwaysCancel, nullptr);
  VhBodyDefData d;
  const bool ok = readText(d, s.text());
  // Removed right after the read and before the first check, since a failing ASSERT returns early
  // and would leave the hook set for later tests.
  VtSetCancelHook(nullptr, nullptr);
  // A cancelled read counts as a success: it returns true with a warning and keeps its data,
  // unlike a failure in these sections, which empties the definition.
  EXPECT_TRUE(ok);
  ASSERT_NE(nullptr, VtGlobalExceptionHandler().newestEntry());
  EXPECT_TRUE(VtGlobalExceptionHandler().newestEntry()->isWarning());
  EXPECT_EQ("Read aborted.", newestMessage());
  EXPECT_EQ(3, d.bodies.count());
  // Four of the five: the reader has taken four markers before it first asks, so it does not ask
  // at each one. The sections behind, the include block among them, are not reached.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ids(d.realMarkers));
  EXPECT_TRUE(d.fixMarkers.isEmpty());
  EXPECT_TRUE(d.artificialMarkers.isEmpty());
  EXPECT_EQ(0, d.includeCount());
}

TEST_F(BodyDefFile, MissingFile) {
  VhBodyDefData d;
  EXPECT_FALSE(d.readFile(dir.file("none.bdf").c_str(), problem));
  std::vector<std::string> m = messages();
  ASSERT_FALSE(m.empty());
  // The newest message for a file that is not there differs from the one for a file that opens but
  // has bad contents.
  EXPECT_EQ(std::string::npos, m[0].find("Unable to read '")) << m[0];
}

}  // namespace
