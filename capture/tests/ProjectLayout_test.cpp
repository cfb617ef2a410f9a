/*
 * Checks the names, folders and file paths that a VhProject derives from its file name, its
 * entries, the data folder and the environment, and then the deletion of a capture's files. The
 * layout tests are mostly tables: a row sets up a project, asks for a path and compares it through
 * str(), which shows a null string as "<null>" and so tells it from an empty one. Files put in the
 * temporary folder beforehand decide whether a compressed name is found. The removal tests share a
 * project, a capture folder path and a file outside it whose contents reveal a deletion that
 * strayed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhProject.h"
#include "capture/VhProjectLayout.h"
#include "capture/tests/DataDirFixture.h"
#include "toolkit/VtCStr.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"

namespace {

using pvtest::str;
namespace fs = std::filesystem;

// An environment held in a map, so that a test can choose a variable's value without touching the
// process environment that other code reads.
class MapEnv : public VtAbstractEnv {
 public:
  explicit MapEnv(std::map<std::string, std::string> values = {}) : values(std::move(values)) {}
  // An unset name gives null, which keeps it apart from a variable set to the empty string. A set
  // one is handed out as a duplicate, not as a pointer into the map.
  char* get(const char* name) override {
    auto it = values.find(name);
    return it == values.end() ? nullptr : VtStrdup(it->second.c_str());
  }
  // The value goes into a std::string, so it must not be null; a variable is unset by leaving its
  // name out of the map.
  void set(const char* name, const char* value) override { values[name] = value; }
  std::map<std::string, std::string> values;
};

class LayoutTest : public pvtest::DataDirTest {};

// The base name loses the folder and a final ".prj", and the subject is what stands before its
// first dot: "a.b.c" splits into "a" and "b.c". A leading dot leaves nothing before it, so
// ".hidden" has neither subject nor remainder, and ".prj" by itself counts as a name, not as an
// extension.
TEST_F(LayoutTest, NamesFromTheProjectFile) {
  struct Case {
    const char* file;
    const char* base;
    const char* subject;
    const char* afterSubject;
    const char* projectDir;
    const char* captureDir;
  } cases[] = {
      {"/cap/s1/joe.walk01.prj", "joe.walk01", "joe", "walk01", "/cap/s1", "/cap/s1/joe.walk01"},
      {"/cap/a.b.c.prj", "a.b.c", "a", "b.c", "/cap", "/cap/a.b.c"},
      {"/cap/a.prj", "a", "a", "<null>", "/cap", "/cap/a"},
      {"/cap/.prj", ".prj", "<null>", "<null>", "/cap", "/cap/.prj"},
      {"/cap/.hidden.prj", ".hidden", "<null>", "<null>", "/cap", "/cap/.hidden"},
      {"/cap/take", "take", "take", "<null>", "/cap", "/cap/take"},
      {nullptr, "<null>", "<null>", "<null>", "<null>", "<null>"},
  };
  for (const Case& c : cases) {
    VhProject p;
    // The row without a file leaves the project as constructed, which must give null for all five
    // names and not a folder made from an empty string.
    if (c.file) p.setFileName(c.file);
    const std::string f = c.file ? c.file : "(none)";
    EXPECT_EQ(str(p.baseName()), c.base) << f;
    EXPECT_EQ(str(p.subjectName()), c.subject) << f;
    EXPECT_EQ(str(p.nameAfterSubject()), c.afterSubject) << f;
    EXPECT_EQ(str(p.projectDir()), c.projectDir) << f;
    EXPECT_EQ(str(p.captureDir()), c.captureDir) << f;
  }

  // The raw data's folder is the capture folder once it is named.
  VhProject p;
  p.setFileName("/cap/s1/joe.walk01.prj");
  p.setRawDataFile("/data/capture/x/take.raw.gz");
  EXPECT_EQ(str(p.captureDir()), "/data/capture/x");
  // A bare file name has no folder part, so the capture folder becomes the current one and does
  // not fall back to the folder named after the project.
  p.setRawDataFile("take.raw");
  EXPECT_EQ(str(p.captureDir()), ".");
}

// The specification file wins over the definition file, and that over the problem type. The rows
// agree with cutting four characters off the file name whatever they are: "walk.psp" gives "walk",
// "walk" gives the empty string, and "abc" is too short and gives null, even though a type is set.
TEST_F(LayoutTest, ProblemName) {
  struct Case {
    const char* spec;
    const char* def;
    const char* type;
    const char* problem;
  } cases[] = {
      {"/d/probspec/walk.psp", "/d/probspec/run/run.pdf", "jump", "walk"},
      {nullptr, "/d/probspec/run/run.pdf", "jump", "run"},
      {nullptr, nullptr, "jump", "jump"},
      {"/d/walk", nullptr, nullptr, ""},
      {"/d/abc", nullptr, "jump", "<null>"},
      {nullptr, nullptr, nullptr, "<null>"},
  };
  for (const Case& c : cases) {
    VhProject p;
    if (c.type) p.setProblemType(c.type);  // first: it clears the definition
    if (c.spec) p.setProblemSpecFile(c.spec);
    if (c.def) p.setProblemDefFile(c.def);
    EXPECT_EQ(str(p.problemName()), c.problem) << (c.spec ? c.spec : "") << " " << (c.def ? c.def : "");
  }
}

TEST_F(LayoutTest, TheCapturesOwnFiles) {
  const std::string cap = dir_.file("cap/s1");
  const std::string cf = cap + "/joe.walk01";
  // These files must exist before the table below is built, because the default names depend on
  // what is on disk. Raw data is found as ".raw.gz" and refined motion as ".vmo.Z", while the 3D
  // name stays plain ".3d" although a ".3d.gz" lies there.
  put("cap/s1/joe.walk01/joe.walk01.raw.gz");
  put("cap/s1/joe.walk01/joe.walk01.refine.vmo.Z");
  put("cap/s1/joe.walk01/joe.walk01.3d.gz");
  VhProject p;
  p.setFileName((cap + "/joe.walk01.prj").c_str());
  const std::string D = data_;

  struct Case {
    const char* what;
    // Filled in when the table is built, so the answers date from before the entries that are set
    // further down. Moving those setters above the table would change what the rows hold.
    VtStr got;
    // Trailing slashes count: the marker, probspec, calib, volume and tmp folders end in one,
    // while the subject and data roots and the folders taken from a file's path do not.
    std::string expected;
  } cases[] = {
      {"raw", p.defaultRawDataFile(), cf + "/joe.walk01.raw.gz"},
      {"raw dir", p.defaultRawDataDir(), cf},
      {"glob ids", p.defaultGlobIdFile(), cf + "/joe.walk01.gid"},
      {"motion", p.defaultMotionFile(), cf + "/joe.walk01.vmo"},
      {"motion dir", p.defaultMotionDir(), cf},
      {"refined", p.defaultRefinedMotionFile(), cf + "/joe.walk01.refine.vmo.Z"},
      {"3d", p.defaultThreeDDataFile(), cf + "/joe.walk01.3d"},
      {"capture file", p.captureFile(".x"), cf + "/joe.walk01.x"},
      {"raw or capture", p.rawDataDirOrCaptureDir(), cf},
      {"3d dir", p.threeDDataDir(), cf},
      {"estimate dir", p.estimatedPositionDir(), cf},
      {"images", p.defaultImagesDir(), cf + "/images"},
      {"marker", p.markerFile(), D + "/marker/joe.walk01.mkr"},
      {"probspec dir", p.problemSpecDir(), D + "/probspec/"},
      {"calib dir", p.calibrationDir(), D + "/calib/"},
      {"calib or volume", p.calibrationOrVolume(), D + "/volume/"},
      {"sub path", p.captureSubPath(), ""},
      {"tmp", VhCaptureTmpDir(), D + "/capture/tmp/"},
      {"subject root", VhSubjectRoot(), D + "/subject"},
      {"marker dir", VhMarkerDir(), D + "/marker/"},
      {"data root", VhDataRoot(), D},
  };
  for (const Case& c : cases) EXPECT_EQ(str(c.got), c.expected) << c.what;

  // Entries win, and are looked for compressed where the rule says so.
  put("elsewhere/take.gid.gz");
  // The entry names the plain file and just the ".gz" is on disk, so the lookup must add the
  // suffix. The other entries point at paths that the test does not create and are returned as
  // they were set.
  p.setGlobIdFile(dir_.file("elsewhere/take.gid").c_str());
  p.set3DDataFile("/e/take.3d");
  p.setEstimatedPosition("/e/est.3d");
  p.setCalibrationFile("/c/day1.cal");
  p.setProblemSpecFile("/s/walk.psp");
  EXPECT_EQ(str(p.defaultGlobIdFile()), dir_.file("elsewhere/take.gid.gz"));
  EXPECT_EQ(str(p.globIdDirOrCaptureDir()), dir_.file("elsewhere"));
  EXPECT_EQ(str(p.defaultThreeDDataFile()), "/e/take.3d");
  EXPECT_EQ(str(p.threeDDataDir()), "/e");
  EXPECT_EQ(str(p.estimatedPositionDir()), "/e");
  EXPECT_EQ(str(p.calibrationDir()), "/c");
  EXPECT_EQ(str(p.calibrationOrVolume()), "/c/day1.cal");
  EXPECT_EQ(str(p.problemSpecDir()), "/s");

  // Without a file name only the data-folder names can be formed.
  VhProject unnamed;
  // These names are built from the project's own name, so without one they are null and not a path
  // with a hole in it. The images folder has a fallback under the data folder's capture directory.
  EXPECT_EQ(str(unnamed.defaultRawDataFile()), "<null>");
  EXPECT_EQ(str(unnamed.defaultGlobIdFile()), "<null>");
  EXPECT_EQ(str(unnamed.defaultMotionFile()), "<null>");
  EXPECT_EQ(str(unnamed.defaultRawDataDir()), "<null>");
  EXPECT_EQ(str(unnamed.markerFile()), "<null>");
  EXPECT_EQ(str(unnamed.captureFile(".raw")), "<null>");
  EXPECT_EQ(str(unnamed.defaultImagesDir()), D + "/capture/images");
}

// The style variable decides whether the folders between the data folder's "capture" and the
// capture itself are repeated under "scaling" and "subject". The file is named after the project's
// subject, "joe", not after the raw data.
TEST_F(LayoutTest, ScalingPathStyle) {
  VhProject p;
  p.setFileName("/cap/s1/joe.walk01.prj");
  // The sub-path is what remains without the leading capture folder, the file and the file's own
  // folder: "2009/jan/walk01/walk01.raw" leaves "2009/jan".
  p.setRawDataFile((data_ + "/capture/2009/jan/walk01/walk01.raw").c_str());
  EXPECT_EQ(str(p.captureSubPath()), "2009/jan");
  const std::string flat = data_ + "/scaling/joe.scl";
  struct Case {
    const char* style;  // null: unset
    // The value is compared with its case: "Flat" is unknown, is reported on the stream, and still
    // yields the flat path, so a bad setting does not leave the caller without a name.
    std::string expected;
    std::string errors;
  } cases[] = {
      {nullptr, flat, ""},
      {"flat", flat, ""},
      {"match_capture", data_ + "/scaling/2009/jan/joe.scl", ""},
      {"Flat", flat, "Unknown value for ZENTU_SCALING_PATH_STYLE: Flat\n"},
  };
  for (const Case& c : cases) {
    MapEnv env;
    if (c.style) env.values["ZENTU_SCALING_PATH_STYLE"] = c.style;
    // A new stream for each row keeps the message about "Flat" from being counted against another
    // row.
    std::ostringstream errors;
    EXPECT_EQ(str(p.defaultScalingFile(env, errors)), c.expected) << (c.style ? c.style : "unset");
    EXPECT_EQ(errors.str(), c.errors);
  }

  // The process environment is what the short forms read.
  {
    // The variable is set for this block alone; the check after the closing brace relies on its
    // being gone and expects the flat folder again.
    pvtest::ScopedEnv style("ZENTU_SCALING_PATH_STYLE", "match_capture");
    EXPECT_EQ(str(p.defaultScalingFile()), data_ + "/scaling/2009/jan/joe.scl");
    EXPECT_EQ(str(p.defaultScalingDir()), data_ + "/scaling/2009/jan");
    EXPECT_EQ(str(p.setupDir(VhSetupLevel::Subject)), data_ + "/subject/2009/jan/joe");
  }
  EXPECT_EQ(str(p.setupDir(VhSetupLevel::Subject)), data_ + "/subject/joe");

  // Raw data directly in a capture folder: its parent lacks the trailing
  // '/', so there is no sub-path.
  p.setRawDataFile((data_ + "/capture/walk01/walk01.raw").c_str());
  EXPECT_EQ(str(p.captureSubPath()), "");
  MapEnv match;
  match.values["ZENTU_SCALING_PATH_STYLE"] = "match_capture";
  std::ostringstream none;
  // With an empty sub-path the matching style has nothing to insert, so it gives the same path as
  // the flat style.
  EXPECT_EQ(str(p.defaultScalingFile(match, none)), flat);
  p.setGraphicScalingFile("/g/joe.scl");
  // A scaling file entered in the project is returned before the style is considered.
  EXPECT_EQ(str(p.defaultScalingFile(match, none)), "/g/joe.scl");
}

// The order of the steps matters, as each one adds a nearer candidate. First nothing is found,
// then a file beside the root's parent, then one under the root itself, which wins. A file given
// explicitly skips the search, and a null name or start folder ends it with null.
TEST_F(LayoutTest, FindingTheProblemSpecification) {
  const std::string root = dir_.file("u/data");
  mkdir("u/data");
  EXPECT_EQ(str(VhFindProblemSpecFile(VtStr(), root.c_str(), "walk")), "<null>");
  put("u/probspec/walk.psp");
  EXPECT_EQ(str(VhFindProblemSpecFile(VtStr(), root.c_str(), "walk")), dir_.file("u/probspec/walk.psp"));
  put("u/data/probspec/walk.psp");
  EXPECT_EQ(str(VhFindProblemSpecFile(VtStr(), root.c_str(), "walk")), root + "/probspec/walk.psp");
  EXPECT_EQ(str(VhFindProblemSpecFile("/given.psp", root.c_str(), "walk")), "/given.psp");
  EXPECT_EQ(str(VhFindProblemSpecFile(VtStr(), root.c_str(), VtStr())), "<null>");
  EXPECT_EQ(str(VhFindInAncestors(VtStr(), "/probspec/walk.psp")), "<null>");
}

TEST_F(LayoutTest, ResolvingAProjectName) {
  // The working directory belongs to the whole process, so it is saved here before the test moves
  // into the temporary folder.
  const VtStr cwd = VtCurrentDirectory();
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  put("walk.prj");
  struct Case {
    const char* name;
    // A bare name gains ".prj" if it lacks it, and is taken from the working directory if the file
    // is there. Otherwise it is placed in the data folder's capture directory, whether or not it
    // exists: "run" does not. A name with a slash is left exactly as typed, without the extension.
    std::string expected;
  } cases[] = {
      {"walk", dir_.file("walk.prj")},
      {"walk.prj", dir_.file("walk.prj")},
      {"run", data_ + "/capture/run.prj"},
      {"a.prj", data_ + "/capture/a.prj"},
      {"./walk", "./walk"},
      {"/p/walk", "/p/walk"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(VhResolveProjectPath(c.name)), c.expected) << c.name;
  EXPECT_EQ(str(VhResolveProjectPath(VtStr())), "<null>");
  // The checks since the first chdir are EXPECTs, which do not leave the test when they fail, so
  // this restoring step is still reached for the tests that follow.
  ASSERT_EQ(chdir(cwd.chars()), 0);
}

// ---- Removing a capture's files ---------------------------------------------------------

class RemoveTest : public pvtest::DataDirTest {
 protected:
  // The capture folder cf_ is just a path at this point; each test creates it, or leaves it
  // missing, as its case needs.
  void SetUp() override {
    DataDirTest::SetUp();
    project_ = put("cap/joe.prj");
    cf_ = dir_.file("cap/joe");
    precious_ = put("outside/precious.txt", "keep me\n");
    p_.setFileName(project_.c_str());
  }
  // Looks at the entry itself and not at what a link points to, so a link whose target is gone
  // still counts as existing.
  bool exists(const std::string& path) const { return fs::exists(fs::symlink_status(path)); }

  std::string project_, cf_, precious_;
  VhProject p_;
};

// Covers a file in the capture folder, one in the data folder, and a motion entry whose plain name
// stands for a ".gz" on disk. The link inside the images folder has to go without the deletion
// walking through it to the file outside.
TEST_F(RemoveTest, RemovesTheCapturesFilesAndClearsTheProject) {
  const std::string raw = put("cap/joe/joe.raw");
  const std::string gid = put("data/capture/joe/joe.gid");
  const std::string motion = put("cap/joe/joe.vmo.gz");
  put("cap/joe/images/frame1.jpg");
  fs::create_directory_symlink(dir_.file("outside"), cf_ + "/images/link");
  p_.setRawDataFile(raw.c_str());
  p_.setGlobIdFile(gid.c_str());
  p_.setMotionFile((cf_ + "/joe.vmo").c_str());
  p_.setImagesDir((cf_ + "/images").c_str());
  p_.setNumCameras(8);

  // Given a text beforehand to show that success leaves the caller's message as it was.
  VtStr message = "untouched";
  EXPECT_TRUE(p_.removeCaptureFiles(message));
  EXPECT_EQ(str(message), "untouched");
  for (const std::string& gone : {raw, gid, motion, cf_ + "/images", project_})
    EXPECT_FALSE(exists(gone)) << gone;
  EXPECT_EQ(pvtest::TempDir::read(precious_), "keep me\n");
  EXPECT_TRUE(p_.isEmpty());
}

// Raw data, glob ids and motion may lie in the capture folder or the data folder, images just in
// the capture folder and not be that folder itself. The path with ".." begins with the capture
// folder's name but leads to "outside", so comparing the text alone would let it through. The
// linked folder does the same by way of a link.
TEST_F(RemoveTest, RefusesWhatLiesOutsideTheCapture) {
  mkdir("outside/images");
  mkdir("cap/joe");
  fs::create_directory_symlink(dir_.file("outside"), cf_ + "/images");
  fs::create_directory_symlink(dir_.file("outside"), cf_ + "/linked");
  const std::string raw = put("cap/joe/joe.raw");
  struct Case {
    const char* what;
    void (VhProject::*setter)(const VtStr&);
    std::string path;
    const char* where;
  } cases[] = {
      {"raw data elsewhere", &VhProject::setRawDataFile, precious_, "the capture folder and the data folder"},
      {"glob ids elsewhere", &VhProject::setGlobIdFile, precious_, "the capture folder and the data folder"},
      {"motion by '..'", &VhProject::setMotionFile, cf_ + "/../../outside/precious.txt",
       "the capture folder and the data folder"},
      {"images elsewhere", &VhProject::setImagesDir, dir_.file("outside/images"), "the capture folder"},
      {"images through a linked folder", &VhProject::setImagesDir, cf_ + "/linked/images",
       "the capture folder"},
      {"images are the capture folder", &VhProject::setImagesDir, cf_, "the capture folder"},
      {"images are the data folder", &VhProject::setImagesDir, data_, "the capture folder"},
  };
  for (const Case& c : cases) {
    VhProject p;
    p.setFileName(project_.c_str());
    // An entry that may be removed stands beside the refused one, so its survival shows that the
    // entries are checked before anything is deleted. In the raw data row the setter below
    // replaces it.
    p.setRawDataFile(raw.c_str());
    (p.*c.setter)(c.path.c_str());
    VtStr message;
    EXPECT_FALSE(p.removeCaptureFiles(message)) << c.what;
    EXPECT_EQ(str(message), "Unable to remove " + c.path + ": it is outside " + c.where + ".") << c.what;
    // Nothing at all was removed.
    EXPECT_TRUE(exists(raw)) << c.what;
    EXPECT_TRUE(exists(project_)) << c.what;
    EXPECT_EQ(pvtest::TempDir::read(precious_), "keep me\n") << c.what;
    EXPECT_TRUE(exists(dir_.file("outside/images"))) << c.what;
  }

  // An images folder that is itself a link is not followed.
  p_.setImagesDir((cf_ + "/images").c_str());
  VtStr message;
  EXPECT_FALSE(p_.removeCaptureFiles(message));
  // The link's own path lies inside the capture folder, so the message gives no "outside" reason.
  // The project file is still there afterwards, which leaves the project usable after the failure.
  EXPECT_EQ(str(message), "Unable to remove " + cf_ + "/images.");
  EXPECT_TRUE(exists(dir_.file("outside/images")));
  EXPECT_TRUE(exists(project_));
}

TEST_F(RemoveTest, FailuresAndMissingFiles) {
  // The entries that name nothing on disk are emptied; the missing project
  // file fails the removal.
  fs::remove(project_);
  p_.setImagesDir((cf_ + "/images").c_str());
  p_.setRawDataFile((cf_ + "/joe.raw").c_str());
  VtStr message;
  EXPECT_FALSE(p_.removeCaptureFiles(message));
  EXPECT_EQ(str(message), "Unable to remove " + project_ + ".");
  EXPECT_TRUE(p_.imagesDir().isNull());
  EXPECT_TRUE(p_.rawDataFile().isNull());
  // An entry emptied by the removal stays in the list of changes, next to the file name that SetUp
  // gave.
  EXPECT_EQ(str(p_.changes()), "File Name, Images Directory, Raw Data File");

  VhProject unnamed;
  EXPECT_FALSE(unnamed.removeCaptureFiles(message));
  // The message still holds the text of the failure above, so this also shows that it is replaced.
  EXPECT_EQ(str(message), "Unable to remove the capture's files: the project has no file name.");
}

}  // namespace
