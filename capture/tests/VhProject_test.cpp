/*
 * Checks that a project held in memory, its text form and the files it is saved to agree with one
 * another. The first tests drive setters and getters directly; the rest feed text to the reader,
 * look at the resulting fields and often write the project out and read it again, expecting the
 * second text to equal the first. Failures and warnings gather in one process-wide handler, which
 * chain() lists as strings, so the handler is emptied before each test and again by loops and
 * tests that look at several reads. Paths are expanded and shortened through environment variables
 * that the fixture points into a temporary folder.
 */
#include "capture/VhProject.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

using pvtest::chain;

// A null string and an empty one stay distinct here: null prints as <null>, so an expectation of
// "" fails on a null value. Several tests below rely on that to show that an empty value came back
// as empty.
std::string str(const VtStr& s) { return s.isNull() ? std::string("<null>") : std::string(s.chars()); }

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reports left by an earlier test would otherwise turn up in the lists that chain() returns,
    // since the handler outlives the fixture object.
    VtGlobalExceptionHandler().clear();
  }

  // Reads a project from text (with the header unless it is given).
  bool readText(VhProject& p, const std::string& text, std::ostream& messages = std::cerr) {
    // The text goes in as a C string and so ends at its first zero byte. Input that must hold such
    // a byte needs a std::istringstream, as in ZeroBytesAreRefused.
    VtISStream in(text.c_str());
    VtSystemEnv env;
    return p.read(in, env, messages);
  }
  bool readBody(VhProject& p, const std::string& body) {
    // The two header lines must come first, as read() checks them before any entry. A body that
    // has its own header goes through readText instead.
    return readText(p, "Vyr Project File\nv3.00\n" + body);
  }

  static std::string written(const VhProject& p) {
    std::ostringstream out;
    // EXPECT_TRUE rather than ASSERT_TRUE, because the ASSERT forms return without a value and so
    // do not compile in a function that returns a string. After a failed write the test is marked
    // failed and goes on with whatever text was produced.
    EXPECT_TRUE(p.write(out));
    return out.str();
  }

  // The order of these members matters: they are initialized from top to bottom, and data_ and
  // home_ take their paths from dir_, while the environment entries below take theirs from data_
  // and home_. The two paths are only names; the folders are not created, which SaveAndAFailedSave
  // needs when it lists the directory.
  pvtest::TempDir dir_;
  std::string data_ = dir_.path() + "/data";
  std::string home_ = dir_.path() + "/home";
  // A path below this folder is saved with the variable in place of the folder, as
  // TheThirteenLineExample shows with $ZENTU_DATA_DIR/probspec/walk/walk.psp.
  pvtest::ScopedEnv zentuData_{"ZENTU_DATA_DIR", data_.c_str()};
  pvtest::ScopedEnv vyrData_{"VYR_DATA_DIR", nullptr};
  pvtest::ScopedEnv toData_{"TO_DATA_DIR", nullptr};
  pvtest::ScopedEnv homeEnv_{"HOME", home_.c_str()};
};

// ---- Data model -----------------------------------------------------------------

TEST_F(ProjectTest, ANewProjectIsEmptyWithItsDefaults) {
  VhProject p;
  EXPECT_TRUE(p.isEmpty());
  EXPECT_EQ(p.maxPointError(), 0.4f);
  // For the frame rate and the camera count -1 means not set. Zero is a different state: the
  // reader yields 0 for a NUM_CAMERAS that is not a number.
  EXPECT_EQ(p.framesPerSecond(), -1);
  EXPECT_EQ(p.numCameras(), -1);
  EXPECT_EQ(p.backgroundMovie().timeScaleNumerator, 60.0f);
  EXPECT_EQ(p.backgroundMovie().timeScaleDenominator, 30.0f);
  EXPECT_TRUE(p.backgroundMovie().enabled);
  EXPECT_FALSE(p.backgroundMovie().cycle);
  EXPECT_TRUE(p.backgroundMovie().movie.isNull());
  EXPECT_TRUE(p.changes().isNull());
  // Notes alone do not count as content, so a project with nothing else still reports itself
  // empty. Setting a camera count is enough to change that.
  p.setNotes("only notes");
  EXPECT_TRUE(p.isEmpty());
  p.setNumCameras(4);
  EXPECT_FALSE(p.isEmpty());
}

TEST_F(ProjectTest, EntryNamesAndKeys) {
  EXPECT_EQ(VhProject::entryCount, 38);
  EXPECT_STREQ(VhProject::entryName(8).chars(), "FRAMES_PER_SEC");
  EXPECT_STREQ(VhProject::entryName(12).chars(), "GLOB_IDS");
  EXPECT_STREQ(VhProject::entryName(22).chars(), "NOTES");
  // A key is the entry name, a colon and blanks up to 35 columns, which lines up the values in the
  // file. PROBLEM_SPEC: has 13 characters and gets 22 blanks; IDENTIFIED_POINT_COLOR_OVERRIDES:
  // has 33 and gets 2.
  EXPECT_EQ(str(VhProject::entryKey(0)), "PROBLEM_SPEC:" + std::string(22, ' '));
  EXPECT_EQ(str(VhProject::entryKey(33)), "IDENTIFIED_POINT_COLOR_OVERRIDES:" + std::string(2, ' '));
}

TEST_F(ProjectTest, SettersRecordTheirLabelsOnce) {
  VhProject p;
  // The setter itself takes off the compression ending, so the getter and the saved file hold the
  // plain name. Setting a second name afterwards changes the value but adds no second "Raw Data
  // File" label.
  p.setRawDataFile("/c/take1.raw.gz");
  EXPECT_EQ(str(p.rawDataFile()), "/c/take1.raw");
  p.setRawDataFile("/c/take2.raw");
  p.setUnscaledBodyDefFile("/c/u.bdf");
  p.setBodyDefFile("/c/b.bdf");
  p.setNumCameras(8);
  p.setNumCameras(8);
  p.setMaxPointError(0.4f);  // unchanged: no label
  // Labels stand in the order in which the entries were first changed, not in file order: here the
  // raw data file comes before the number of cameras, while the written file has NUM_CAMERAS ahead
  // of RAW_DATA.
  EXPECT_EQ(str(p.changes()),
            "Raw Data File, Unscaled Body Definition File, Body Definition File, Number of Cameras");

  p.setProblemDefFile("/p/walk.pdf");
  // Setting the type drops the definition file, so a caller that wants both must set the type
  // first and the definition after it. The reader has to cope with either order, see
  // ProblemTypeAndDefinitionInEitherOrder.
  p.setProblemType("walk");
  EXPECT_TRUE(p.problemDefFile().isNull());
  p.setProblemDefFile("/p/walk.pdf");
  p.setProblemType("walk");  // the same type still clears the definition
  EXPECT_TRUE(p.problemDefFile().isNull());

  // Thresholds, pose frames and image regions change the project without adding a label, so an
  // unchanged list of labels does not prove that the project is unchanged.
  p.setThresholds(VtArray<short>{1, 2});
  p.addPoseFrame(VhProject::PoseFrame{"T", 3});
  p.setGlobImageRegion(2, VtGlobImageRegion(1, 2, 3, 4));
  EXPECT_EQ(str(p.changes()),
            "Raw Data File, Unscaled Body Definition File, Body Definition File, Number of Cameras, "
            "Problem Definition File, Problem Type");
}

TEST_F(ProjectTest, ClearKeepsTheCollections) {
  VhProject p;
  p.setCalibrationFile("/c/a.cal");
  p.setAdditionalCameras(VtArray<VhProject::AdditionalCamera>(1));
  p.setFrameRanges(VtArray<VhProject::FrameRange>{{1, 2, "a"}});
  p.setGlobImageRegion(1, VtGlobImageRegion(1, 2, 3, 4));
  p.addExtraEntry("FRAME_RATE", "60");
  // clear() resets the single-value entry and the labels but leaves the cameras, ranges, regions
  // and extra entries in place. A cleared project is therefore not the same as a new one.
  p.clear();
  EXPECT_TRUE(p.calibrationFile().isNull());
  EXPECT_TRUE(p.changes().isNull());
  EXPECT_EQ(p.additionalCameras().count(), 1);
  EXPECT_EQ(p.frameRanges().count(), 1);
  EXPECT_EQ(p.globImageRegions().size(), 1u);
  EXPECT_STREQ(p.extraValue("FRAME_RATE").chars(), "60");

  VhProject q;
  // Unsetting an entry that holds nothing is no change, so no label is recorded.
  q.unsetEntry(35);
  EXPECT_TRUE(q.changes().isNull());
}

TEST_F(ProjectTest, EqualityLeavesOutWeightCurvesAndRanges) {
  VhProject a, b;
  VhProject::MarkerWeightFCurve w;
  w.markerId = 1;
  b.setMarkerWeightFCurves(VtArray<VhProject::MarkerWeightFCurve>{w});
  b.setFrameRanges(VtArray<VhProject::FrameRange>{{1, 5, "x"}});
  // The operator passes over weight curves and frame ranges, while a difference in local curves
  // does count. A test that needs the first two to match has to compare them separately, as
  // EverySectionKindSurvivesReadWriteRead does.
  EXPECT_TRUE(a == b);
  VhProject::MarkerLocalFCurve l;
  l.markerId = 1;
  b.setMarkerLocalFCurves(VtArray<VhProject::MarkerLocalFCurve>{l});
  EXPECT_FALSE(a == b);
}

TEST_F(ProjectTest, ExtraValuesNumberRepeatedNames) {
  VhProject p;
  p.addExtraEntry("A", "1");
  p.addExtraEntry("A2", "x");
  // A repeated name gets the first number that is free, counting from 2. The second A would become
  // A2, but that name is taken by an entry of its own, so the value 2 is found under A3.
  p.addExtraEntry("A", "2");
  p.addExtraEntry("B", "3");
  p.addExtraEntry("C", "");      // an empty value is not kept
  p.addExtraEntry("CAM2", "y");  // a name that ends in digits stays one entry
  std::map<VtStr, VtStr> v = p.extraValues();
  // The size is checked before the lookups because operator[] on a std::map adds a missing key.
  // Five remain of the six entries added: A, A2, A3, B and CAM2, with C left out for its empty
  // value.
  ASSERT_EQ(v.size(), 5u);
  EXPECT_STREQ(v["A"].chars(), "1");
  EXPECT_STREQ(v["A2"].chars(), "x");
  EXPECT_STREQ(v["A3"].chars(), "2");
  EXPECT_STREQ(v["CAM2"].chars(), "y");
  EXPECT_EQ(p.extraEntries().children.size(), 5u);

  float rate = 0;
  // The rate is kept as text and converted on request. frameRate() returns false both when there
  // is none and when the text is not a number, so the caller must look at the result before using
  // the value.
  EXPECT_FALSE(p.frameRate(rate));
  p.setFrameRate("abc");
  EXPECT_FALSE(p.frameRate(rate));
  p.setFrameRate("29.97");
  EXPECT_TRUE(p.frameRate(rate));
  EXPECT_FLOAT_EQ(rate, 29.97f);
  std::map<VtStr, VtStr> rates;
  p.rateValues(rates);
  // The second setFrameRate replaced the first instead of adding a numbered repeat, as
  // addExtraEntry would have done.
  EXPECT_EQ(rates.size(), 1u);
}

// ---- The file ---------------------------------------------------------------------

TEST_F(ProjectTest, TheThirteenLineExample) {
  VhProject p;
  p.setProblemSpecFile(VtStr((data_ + "/probspec/walk/walk.psp").c_str()));
  p.setCalibrationFile("/captures/day1/day1.cal");
  p.setNumCameras(8);
  p.setFramesPerSecond(60);
  p.setRawDataFile("/captures/day1/take1.raw");
  p.setFrameRanges(VtArray<VhProject::FrameRange>{{1, 120, "walk"}});
  p.addExtraEntry("FRAME_RATE", "60");
  // The thirteen lines are two of header, five padded line entries, five for the frame range and
  // one for the extra entry. Line entries start their value at the fixed column, while fields
  // within a section and extra entries have one blank after the colon. The name of a range is
  // quoted, and the reader insists on the quotes.
  EXPECT_EQ(written(p),
            "Vyr Project File\n"
            "v3.00\n"
            "PROBLEM_SPEC:" +
                std::string(22, ' ') +
                "$ZENTU_DATA_DIR/probspec/walk/walk.psp\n"
                "CALIBRATION:" +
                std::string(23, ' ') +
                "/captures/day1/day1.cal\n"
                "NUM_CAMERAS:" +
                std::string(23, ' ') +
                "8\n"
                "FRAMES_PER_SEC:" +
                std::string(20, ' ') +
                "60\n"
                "RAW_DATA:" +
                std::string(26, ' ') +
                "/captures/day1/take1.raw\n"
                "FRAME_RANGE {\n"
                "  START: 1\n"
                "  END: 120\n"
                "  NAME: \"walk\"\n"
                "}\n"
                "FRAME_RATE: 60\n");
}

TEST_F(ProjectTest, EverySectionKindSurvivesReadWriteRead) {
  VhProject first;
  ASSERT_TRUE(first.readFile(PV_TEST_DATA_DIR "/full.prj")) << testing::PrintToString(chain());
  EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
  // Reading fills the project without leaving change labels, so a freshly opened project does not
  // look edited.
  EXPECT_TRUE(first.changes().isNull());

  // A few values, to know the fixture was understood.
  EXPECT_EQ(str(first.problemType()), "walk");
  EXPECT_EQ(str(first.problemDefFile()), "/captures/walk/walk.pdf");
  EXPECT_EQ(first.framesPerSecond(), 60);
  EXPECT_EQ(str(first.rawDataFile()), "/captures/day1/take1.raw");
  EXPECT_EQ(str(first.globIdFile()), "/captures/day1/take1.gid");
  EXPECT_EQ(first.thresholds().count(), 3);
  EXPECT_EQ(str(first.notes()), "First line of the notes.\n  An indented line.\n");
  ASSERT_EQ(first.poseFrames().count(), 2);
  EXPECT_EQ(str(first.poseFrames()[1].name), "second {pose}");
  EXPECT_EQ(first.backgroundMovie().rotation, 1);
  EXPECT_FALSE(first.backgroundMovie().enabled);
  EXPECT_EQ(first.backgroundMovie().timeScaleDenominator, 25.0f);
  ASSERT_EQ(first.globImageRegions().size(), 5u);
  EXPECT_EQ(first.globImageRegions().at(3).right_edge_x, 500.0f);
  ASSERT_EQ(first.colorOverrides().count(), 2);
  EXPECT_EQ(first.colorOverrides()[0].color, 0x0000ff);  // red in the low byte
  EXPECT_TRUE(first.colorOverrides()[0].rootName.isNull());
  ASSERT_EQ(first.additionalCameras().count(), 2);
  EXPECT_EQ(first.additionalCameras()[0].poseRotOrder.value(), 2);
  EXPECT_EQ(first.additionalCameras()[0].interpMode, 1);
  EXPECT_FALSE(first.additionalCameras()[1].images.single);
  EXPECT_EQ(first.additionalCameras()[1].images.step, 2);
  ASSERT_EQ(first.frameRanges().count(), 1);
  EXPECT_EQ(str(first.frameRanges()[0].name), "walk \"cycle\" {1}");
  ASSERT_EQ(first.markerLocalFCurves().count(), 1);
  ASSERT_EQ(first.markerLocalFCurves()[0].keys.count(), 2);
  const auto& key = first.markerLocalFCurves()[0].keys[1];
  // Tangents are optional for a key, so their presence must be asserted before value() is used on
  // them.
  ASSERT_FALSE(key.tangents.isNull());
  EXPECT_FALSE(key.tangents.value().unified);
  EXPECT_EQ(key.tangents.value().inValue.z, -1.0f);
  EXPECT_EQ(key.tangents.value().outType, 4);
  ASSERT_EQ(first.markerWeightFCurves().count(), 1);
  EXPECT_EQ(first.markerWeightFCurves()[0].keys[0].tangents.value().inType, 3);
  EXPECT_STREQ(first.extraValue("FRAME_RATE").chars(), "60");
  EXPECT_STREQ(first.extraValue("SESSION").chars(), "  DAY: 1\n");

  // The first text is written from a project read from the fixture, the second from a project read
  // from that first text. Equal texts show that saving settles after one pass, so that opening and
  // saving again alters nothing.
  std::string once = written(first);
  VhProject second;
  ASSERT_TRUE(readText(second, once)) << testing::PrintToString(chain());
  // The second project was read from a stream and got no file name from it, so it takes the name
  // of the first before the two are compared.
  second.setFileName(first.fileName());
  EXPECT_TRUE(first == second);
  // Weight curves and frame ranges need checks of their own, since the equality above does not
  // look at them.
  EXPECT_TRUE(second.markerWeightFCurves()[0] == first.markerWeightFCurves()[0]);
  EXPECT_TRUE(second.frameRanges()[0] == first.frameRanges()[0]);
  EXPECT_TRUE(second.extraEntries() == first.extraEntries());
  EXPECT_EQ(written(second), once);
  EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
}

TEST_F(ProjectTest, HeaderChecks) {
  // Three outcomes are told apart. A wrong first line is not a project file, where blanks at its
  // end are allowed but leading blanks or other letter case are not. A version line without the v
  // or without decimals is corrupted. A well-formed version of another value is incompatible: 3.0,
  // 3.00 and 3.000 are all the same number and pass, 3.01 and 2.00 do not.
  struct Case {
    const char* header;
    const char* message;  // null: accepted
  } cases[] = {
      {"Vyr Project File   \nv3.00\n", nullptr},
      {"Vyr Project File\nv3.0\n", nullptr},
      {"Vyr Project File\nv3.000\n", nullptr},
      {"Vyr Project File\nv 3.00\n", nullptr},
      {" Vyr Project File\nv3.00\n", "Not a project file."},
      {"vyr project file\nv3.00\n", "Not a project file."},
      {"", "Not a project file."},
      {"Vyr Project File\nv3.01\n", "Incompatible project file."},
      {"Vyr Project File\nv2.00\n", "Incompatible project file."},
      {"Vyr Project File\nv3\n", "VyrProject file is corrupted."},
      {"Vyr Project File\n3.00\n", "VyrProject file is corrupted."},
      {"Vyr Project File\n", "VyrProject file is corrupted."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtISStream in(c.header);
    EXPECT_EQ(VhProject::readHeader(in), c.message == nullptr) << c.header;
    std::vector<std::string> expected;
    // Each string from chain() starts with its severity, E for an error and W for a warning.
    if (c.message) expected.push_back(std::string("E ") + c.message);
    EXPECT_EQ(chain(), expected) << c.header;
  }

  VtGlobalExceptionHandler().clear();
  std::string path = dir_.write("old.prj", "Vyr Project File\nv3.01\n");
  VhProject p;
  EXPECT_FALSE(p.readFile(path.c_str()));
  // The list runs from the outermost report to the cause: the file that could not be read comes
  // first, then the reason found in its header.
  EXPECT_EQ(chain(),
            (std::vector<std::string>{"E Error reading " + path + ".", "E Incompatible project file."}));
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(VhProject::isProjectFile(dir_.file("none.prj").c_str()));
  EXPECT_EQ(chain().front(), "E Unable to open file '" + dir_.file("none.prj") + "'.");
}

TEST_F(ProjectTest, CameraLists) {
  VhProject p;
  // A list mixes ranges and single numbers separated by blanks, and the one region is stored for
  // every camera named: 1-3 5 gives entries for 1, 2, 3 and 5. Edges that are not given do not
  // make the section fail.
  ASSERT_TRUE(readBody(p, "ACQUIRED_IMAGE_GLOB_COORDS {\n  CAMERAS: 1-3 5\n  LEFT_EDGE_X: 4\n}\n"));
  std::vector<int> cameras;
  for (const auto& entry : p.globImageRegions()) cameras.push_back(entry.first);
  EXPECT_EQ(cameras, (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(p.globImageRegions().at(5).left_edge_x, 4.0f);

  // A range must run upwards and stay within the limit, or it is a bad range. Blanks separate the
  // items of the list, so 1 - 3 is no range and fails as an integer instead.
  struct Case {
    const char* list;
    std::vector<std::string> messages;
  } failing[] = {
      {"3-1", {"E Bad range."}},
      {"1-100000", {"E Bad range."}},
      {"1 - 3", {"E Invalid integer value."}},
      {"x", {"E Invalid integer value."}},
  };
  for (const Case& c : failing) {
    VtGlobalExceptionHandler().clear();
    VhProject q;
    EXPECT_FALSE(readBody(q, std::string("ACQUIRED_IMAGE_GLOB_COORDS {\n  CAMERAS: ") + c.list + "\n}\n"));
    std::vector<std::string> expected = {"E Unable to parse project entry.",
                                         "E Unable to read ACQUIRED_IMAGE_GLOB_COORDS section."};
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(chain(), expected) << c.list;
    // A failed section leaves no region behind, not even for cameras that could have been read.
    EXPECT_TRUE(q.globImageRegions().empty());
  }

  // A range spans at most kVhMaxCameraRange cameras, wherever it starts.
  for (int first : {1, 500}) {
    // Both ends belong to the range, hence the minus one: starting at 500, the last camera allowed
    // is 499 plus the limit. One camera more must fail, which shows that the width counts and not
    // the camera number.
    const int last = first + kVhMaxCameraRange - 1;
    VtGlobalExceptionHandler().clear();
    VhProject at;
    const std::string list = std::to_string(first) + "-" + std::to_string(last);
    ASSERT_TRUE(readBody(at, "ACQUIRED_IMAGE_GLOB_COORDS {\n  CAMERAS: " + list + "\n}\n")) << list;
    EXPECT_EQ(at.globImageRegions().size(), size_t(kVhMaxCameraRange));
    EXPECT_EQ(at.globImageRegions().rbegin()->first, last);

    VtGlobalExceptionHandler().clear();
    VhProject past;
    const std::string longer = std::to_string(first) + "-" + std::to_string(last + 1);
    EXPECT_FALSE(readBody(past, "ACQUIRED_IMAGE_GLOB_COORDS {\n  CAMERAS: " + longer + "\n}\n"));
    EXPECT_EQ(chain(), (std::vector<std::string>{"E Unable to parse project entry.",
                                                 "E Unable to read ACQUIRED_IMAGE_GLOB_COORDS section.",
                                                 "E Bad range."}))
        << longer;
    EXPECT_TRUE(past.globImageRegions().empty());
  }

  // Equal regions share one section, the smaller region first.
  VhProject w;
  // Cameras 1 to 4 have the same region and are folded into a single section with the list 1-4.
  // Camera 7 comes first although its number is higher, so the region decides the order; its
  // values start with 0 against 5, and that outweighs its larger second and fourth values.
  for (int c : {1, 2, 3, 4}) w.setGlobImageRegion(c, VtGlobImageRegion(5, 500, 5, 430));
  w.setGlobImageRegion(7, VtGlobImageRegion(0, 512, 0, 440));
  std::string text = written(w);
  size_t small = text.find("  CAMERAS: 7\n");
  size_t large = text.find("  CAMERAS: 1-4\n");
  ASSERT_NE(small, std::string::npos) << text;
  ASSERT_NE(large, std::string::npos) << text;
  EXPECT_LT(small, large);
}

TEST_F(ProjectTest, LineEntriesAsTheReaderTakesThem) {
  VhProject p;
  // These lines show how lenient line entries are: letter case and blanks around the tag and colon
  // do not matter, comments and blank lines are skipped, and an unknown tag is kept as an extra
  // entry. Values that are not numbers do not fail the read either, and no report is left.
  ASSERT_TRUE(readBody(p,
                       "  problem_spec :  /a/b.psp\n"
                       "FIELDS_PER_SEC: 50\n"
                       "NUM_CAMERAS: abc\n"
                       "THRESHOLDS: 10 20 x 30\n"
                       "RAW_DATA: $HOME/take.raw.gz\n"
                       "FLOOR_Y: -1\n"
                       "UNKNOWN_THING: 1\n"
                       "EMPTY_THING:\n"
                       "# a comment\n"
                       "\n"));
  EXPECT_EQ(str(p.problemSpecFile()), "/a/b.psp");
  // FIELDS_PER_SEC is accepted as another name for the frame rate but is saved as FRAMES_PER_SEC,
  // so the older tag disappears with the next save.
  EXPECT_EQ(p.framesPerSecond(), 50);
  EXPECT_EQ(p.numCameras(), 0);
  // Reading the list stops at the first item that is not a number: of 10 20 x 30 only 10 and 20
  // are taken, and the 30 behind the x is lost.
  ASSERT_EQ(p.thresholds().count(), 2);
  EXPECT_EQ(p.thresholds()[1], 20);
  // The variable is expanded and the compression ending removed while reading, so the project
  // holds the full plain path.
  EXPECT_EQ(str(p.rawDataFile()), dir_.path() + "/home/take.raw");
  EXPECT_EQ(p.floorY(), -1.0f);
  EXPECT_TRUE(chain().empty());

  std::string text = written(p);
  EXPECT_NE(text.find("FRAMES_PER_SEC:"), std::string::npos);
  // A floor height of -1 is read but not written, so it leaves no line in the saved file. The same
  // goes for an unknown entry with an empty value.
  EXPECT_EQ(text.find("FLOOR_Y"), std::string::npos);
  EXPECT_EQ(text.find("EMPTY_THING"), std::string::npos);
  // Extra entries close the file. The 17 characters are the whole of that last line with its line
  // end.
  EXPECT_EQ(text.substr(text.size() - 17), "UNKNOWN_THING: 1\n");
}

TEST_F(ProjectTest, ReaderErrors) {
  // Each level that gives up adds its own report, so the messages go from the entry to the
  // section, then the field, then the cause. Which mark is missing depends on the tag: POSE must
  // open a block, raw_data must have a colon, and an unknown tag such as OTHER may have either.
  // Messages quote the tag as it was spelled in the text.
  struct Case {
    const char* body;
    std::vector<std::string> messages;
  } cases[] = {
      {"1ABC: x\n", {"E Unable to parse project entry.", "E Invalid identifier."}},
      {"POSE: x\n", {"E Unable to parse project entry.", "E Open curly brace missing after entry 'POSE'."}},
      {"raw_data /x\n", {"E Unable to parse project entry.", "E Colon missing after entry 'raw_data'."}},
      {"OTHER x\n", {"E Unable to parse project entry.", "E Missing ':' or '{' after tag."}},
      {"NOTES {\nnever closed\n",
       {"E Unable to parse project entry.",
        "E Unexpected end of file encountered while reading value for identifier 'NOTES'."}},
      {"POSE {\n  NAME: a\n  FRAME: 0\n}\n",
       {"E Unable to parse project entry.", "E Unable to read POSE section.", "E Invalid FRAME"}},
      {"POSE {\n  FRAME: 3\n}\n",
       {"E Unable to parse project entry.", "E Unable to read POSE section.", "E No NAME specified."}},
      {"BACKGROUND_MOVIE {\n  CYCLE: yes\n}\n",
       {"E Unable to parse project entry.", "E Unable to read BACKGROUND_MOVIE section.",
        "E No MOVIE specified."}},
      {"BACKGROUND_MOVIE {\n  MOVIE: /m\n  TIME_SCALING: /25\n}\n",
       {"E Unable to parse project entry.", "E Unable to read BACKGROUND_MOVIE section.",
        "E Invalid value for TIME_SCALING."}},
      {"FRAME_RANGE {\n  START: 1\n  END: 2\n  NAME: walk\n}\n",
       {"E Unable to parse project entry.", "E Unable to read FRAME_RANGE section.", "E Error reading NAME.",
        "E '\"' expected."}},
      {"FRAME_RANGE {\n  START: 0\n  END: 2\n  NAME: \"w\"\n}\n",
       {"E Unable to parse project entry.", "E Unable to read FRAME_RANGE section.", "E Error reading START.",
        "E Invalid frame ID."}},
      {"MARKER_WEIGHT_FCURVE {\n  MARKER_ID: 1\n  KEY {\n    FRAME_ID: 1\n    VALUE: x\n  }\n}\n",
       {"E Unable to parse project entry.", "E Unable to read MARKER_WEIGHT_FCURVE section.",
        "E Error reading KEY.VALUE.", "E Invalid floating point value."}},
      {"IDENTIFIED_POINT_COLOR_OVERRIDES {\n  ROOT {\n    COLOR: #ff0000\n  }\n}\n",
       {"E Unable to parse project entry.", "E Unable to read IDENTIFIED_POINT_COLOR_OVERRIDES section.",
        "E Unable to read ROOT section.", "E No NAME specified."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhProject p;
    EXPECT_FALSE(readBody(p, c.body)) << c.body;
    EXPECT_EQ(chain(), c.messages) << c.body;
  }
}

// A zero byte is refused, in a section body and in a line alike: the
// entries were read from the text up to it, so the rest of the section went
// unread and the save held another project.
TEST_F(ProjectTest, ZeroBytesAreRefused) {
  using namespace std::string_literals;
  struct Case {
    std::string body;
    std::vector<std::string> messages;
  } cases[] = {
      {"ADDITIONAL_CAMERA {\n  BACKGROUND_IMAGES {\n    TEMPLATE: a\n    \0\n    DIR: /i\n  }\n}\n"s,
       {"E Unable to parse project entry.",
        "E The entry 'ADDITIONAL_CAMERA' holds a NUL byte, which a text file cannot hold."}},
      {"NOTES {\nx\0y\n}\n"s,
       {"E Unable to parse project entry.",
        "E The entry 'NOTES' holds a NUL byte, which a text file cannot hold."}},
      {"MAX_POINT_ERROR: 0.5\0 1\n"s,
       {"E Unable to parse project entry.", "E A line holds a NUL byte, which a text file cannot hold."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    // readText would cut the text at the zero byte before the reader saw it, so the stream is
    // built here from the whole string.
    std::istringstream in("Vyr Project File\nv3.00\n" + c.body);
    VtSystemEnv env;
    VhProject p;
    EXPECT_FALSE(p.read(in, env, std::cerr)) << testing::PrintToString(c.body);
    EXPECT_EQ(chain(), c.messages) << testing::PrintToString(c.body);
  }
}

TEST_F(ProjectTest, SectionDetails) {
  VhProject p;
  std::ostringstream messages;
  // Every oddity in this text is tolerated and the read succeeds. Unknown tags are reported in two
  // places: the one in the color overrides goes to the messages stream, the one in a curve key to
  // the global handler as a warning.
  ASSERT_TRUE(readText(p,
                       "Vyr Project File\nv3.00\n"
                       "POSE {\n  NAME: a\n  FRAME: 2.5\n}\n"
                       "BACKGROUND_MOVIE {\n  MOVIE: /m.mov\n  ROTATION: 45\n  TIME_SCALING: 24/25\n}\n"
                       "IDENTIFIED_POINT_COLOR_OVERRIDES {\n  SELECTED_BODY {\n    COLOR: #ff0000\n"
                       "    NAME: ignored\n  }\n}\n"
                       "ADDITIONAL_CAMERA {\n  QERO_CAM {\n    QCAM: /q\n    INTERP_MODE: Smooth\n  }\n}\n"
                       "ADDITIONAL_CAMERA {\n  BACKGROUND_IMAGES {\n    DIR: /d\n    TEMPLATE: t\n  }\n}\n"
                       "ADDITIONAL_CAMERA {\n  FRAME_OFFSET: 3\n}\n"
                       "MARKER_WEIGHT_FCURVE {\n  MARKER_ID: 1\n  KEY {\n    FRAME_ID: 1\n    VALUE: 2\n"
                       "    COLOUR: red\n  }\n}\n",
                       messages));
  EXPECT_EQ(p.poseFrames().count(), 0);  // a frame that is not whole adds nothing
  // A rotation of 45 is not taken over: the field stays 0 and nothing is reported, neither in the
  // stream nor in the handler.
  EXPECT_EQ(p.backgroundMovie().rotation, 0);
  EXPECT_EQ(p.backgroundMovie().timeScaleNumerator, 24.0f);
  EXPECT_EQ(messages.str(), "Unknown tag NAME.\n");
  // Colors are packed with red lowest, so the text #ff0000 becomes 0x0000ff. The writer has to
  // turn the order round again, which the search for COLOR: #ff0000 below confirms.
  EXPECT_EQ(p.colorOverrides()[0].color, 0xff);
  ASSERT_EQ(p.additionalCameras().count(), 3);
  // The mode Smooth with a capital is unknown and draws a warning, yet the field ends up as 2,
  // which is saved as smooth. The next read of the saved file therefore meets a spelling the
  // writer uses itself.
  EXPECT_EQ(p.additionalCameras()[0].interpMode, 2);
  EXPECT_EQ(p.additionalCameras()[1].images.step, 1);
  EXPECT_EQ(p.markerWeightFCurves()[0].keys[0].value, 2.0f);
  // The latest report stands first: the curve section comes after the camera section in the text,
  // so its warning precedes the one about INTERP_MODE.
  EXPECT_EQ(chain(), (std::vector<std::string>{"W Unknown value: KEY.COLOUR.", "W Unknown INTERP_MODE"}));

  std::string text = written(p);
  EXPECT_NE(text.find("    COLOR: #ff0000\n"), std::string::npos);
  EXPECT_NE(text.find("ADDITIONAL_CAMERA {\n  FRAME_OFFSET: 3\n}\n"), std::string::npos);
  // A step of 1 is the default and is left out of the file, while START and END are written even
  // when both are 0.
  EXPECT_EQ(text.find("STEP"), std::string::npos);
  EXPECT_NE(text.find("  BACKGROUND_IMAGES {\n    DIR: /d\n    TEMPLATE: t\n    START: 0\n    END: 0\n"),
            std::string::npos);
  EXPECT_NE(text.find("ADDITIONAL_CAMERA {\n  QERO_CAM {\n    QCAM: /q\n    INTERP_MODE: smooth\n  }\n}\n"),
            std::string::npos);
}

// ---- Mended faults -------------------------------------------------------------------

TEST_F(ProjectTest, BracesInNamesAndNotesSurvive) {
  const char* notes[] = {
      "Plain notes.\n",
      "A line that is just a brace follows.\n}\nAnd the notes go on.\n",
      "An opening line {\nwithout its close.\n",
      "  }  \n{\n",
      "",
  };
  const char* names[] = {"x {", "}", "{", "a { # b", "{x}"};
  // The two arrays are used in pairs and both have five items, so a new case needs one in each and
  // a higher bound here. The empty notes must come back as an empty string, since a null one would
  // print as <null>.
  for (int i = 0; i < 5; ++i) {
    VtGlobalExceptionHandler().clear();
    VhProject p;
    p.setNotes(notes[i]);
    p.addPoseFrame(VhProject::PoseFrame{names[i], i + 1});
    p.setFrameRanges(VtArray<VhProject::FrameRange>{{1, 2, names[i]}});
    p.setNumCameras(3);
    std::string text = written(p);
    VhProject back;
    ASSERT_TRUE(readText(back, text)) << text << testing::PrintToString(chain());
    EXPECT_EQ(str(back.notes()), notes[i]) << text;
    ASSERT_EQ(back.poseFrames().count(), 1) << text;
    EXPECT_EQ(str(back.poseFrames()[0].name), names[i]) << text;
    ASSERT_EQ(back.frameRanges().count(), 1) << text;
    EXPECT_EQ(str(back.frameRanges()[0].name), names[i]) << text;
    EXPECT_EQ(back.numCameras(), 3) << text;
  }

  // Notes that need no other closing line are written as before.
  VhProject plain;
  plain.setNotes("Plain notes.\n");
  EXPECT_NE(written(plain).find("NOTES {\nPlain notes.\n}\n"), std::string::npos);
}

TEST_F(ProjectTest, AnImageSequenceWithoutTemplateOrFolderIsWrittenWhole) {
  // Each section lacks one of the two; the camera after it and the entry
  // after the sections must still read back.
  for (const char* images : {"    DIR: /d\n    TEMPLATOR: t\n", "    TEMPLATE: t\n"}) {
    VhProject p;
    ASSERT_TRUE(readBody(p, std::string("ADDITIONAL_CAMERA {\n  BACKGROUND_IMAGES {\n") + images +
                                "    END: 30\n  }\n}\nADDITIONAL_CAMERA {\n  FRAME_OFFSET: 4\n}\n"
                                "NUM_CAMERAS: 6\n"))
        << images;
    std::string text = written(p);
    VhProject back;
    ASSERT_TRUE(readText(back, text)) << text << testing::PrintToString(chain());
    ASSERT_EQ(back.additionalCameras().count(), 2) << text;
    EXPECT_EQ(back.additionalCameras()[0].images.end, 30) << text;
    EXPECT_EQ(back.additionalCameras()[1].frameOffset, 4) << text;
    EXPECT_EQ(back.numCameras(), 6) << text;
    EXPECT_EQ(written(back), text);
  }
}

// Section values continued onto further lines, or ending in a backslash,
// are written so that they read back as they were read.
TEST_F(ProjectTest, ContinuedSectionValuesReadBack) {
  VhProject p;
  ASSERT_TRUE(readBody(p,
                       "ADDITIONAL_CAMERA {\n  BACKGROUND_IMAGES {\n    DIR: /images/a\\\n# not a comment\n"
                       "    TEMPLATE: t\\ \n  }\n}\nPOSE {\n  NAME: two\\\nlines\n  FRAME: 3\n}\n"
                       "BACKGROUND_MOVIE {\n  MOVIE: /m\\\n}x\n}\n"));
  ASSERT_EQ(p.additionalCameras().count(), 1);
  EXPECT_EQ(str(p.additionalCameras()[0].images.dir), "/images/a\n# not a comment");
  EXPECT_EQ(str(p.additionalCameras()[0].images.fileTemplate), "t\\");
  ASSERT_EQ(p.poseFrames().count(), 1);
  EXPECT_EQ(str(p.poseFrames()[0].name), "two\nlines");
  EXPECT_EQ(str(p.backgroundMovie().movie), "/m\n}x");
  const std::string text = written(p);
  VhProject back;
  ASSERT_TRUE(readText(back, text)) << text;
  EXPECT_TRUE(back == p) << text;
  EXPECT_EQ(written(back), text);
}

// A MOVIE given as a block is the path without the line break before its
// '}': one save and open later it is the same.
TEST_F(ProjectTest, AMovieGivenAsABlockReadsWithoutItsLastLineBreak) {
  VhProject p;
  ASSERT_TRUE(
      readBody(p,
               "BACKGROUND_MOVIE {\n  MOVIE {\n/m/take.mov\n  }\n}\n"
               "ADDITIONAL_CAMERA {\n  BACKGROUND_MOVIE {\n    MOVIE {\n/m/two.mov\n    }\n  }\n}\n"));
  EXPECT_EQ(str(p.backgroundMovie().movie), "/m/take.mov");
  ASSERT_EQ(p.additionalCameras().count(), 1);
  EXPECT_EQ(str(p.additionalCameras()[0].movie), "/m/two.mov");
  const std::string text = written(p);
  VhProject back;
  ASSERT_TRUE(readText(back, text)) << text;
  EXPECT_TRUE(back == p) << text;
  EXPECT_EQ(written(back), text);
}

// The same for the other paths and names of an additional camera, with
// blank lines and blanks at the ends of the block: kept, they went to the
// next save as a continued line, which read back as another value.
TEST_F(ProjectTest, AnAdditionalCamerasBlockValuesReadWithoutTheirLastLineBreak) {
  using Camera = VhProject::AdditionalCamera;
  // Each case names a subsection and a tag, the block given as its value, and a function that
  // picks the field the value lands in, so that one loop can serve fields of different names.
  struct Case {
    const char* section;
    const char* tag;
    const char* block;
    std::function<VtStr(const Camera&)> field;
    const char* value;
  } cases[] = {
      {"QERO_CAM", "QCAM", "/q/cam.cam\n", [](const Camera& c) { return c.cameraFile; }, "/q/cam.cam"},
      {"QERO_CAM", "QCAM", "\n", [](const Camera& c) { return c.cameraFile; }, ""},
      {"QERO_CAM", "QCAM", "\n  \n", [](const Camera& c) { return c.cameraFile; }, ""},
      {"BACKGROUND_MOVIE", "MOVIE", "\n\n/m/a b.mov \n\n", [](const Camera& c) { return c.movie; },
       "/m/a b.mov"},
      {"BACKGROUND_IMAGE", "IMAGE", "/i/one.png\n", [](const Camera& c) { return c.images.image; },
       "/i/one.png"},
      {"BACKGROUND_IMAGES", "DIR", "/i\n", [](const Camera& c) { return c.images.dir; }, "/i"},
      {"BACKGROUND_IMAGES", "DIR", "\n\n", [](const Camera& c) { return c.images.dir; }, ""},
      {"BACKGROUND_IMAGES", "TEMPLATE", "f.#.png\n", [](const Camera& c) { return c.images.fileTemplate; },
       "f.#.png"},
  };
  for (const Case& c : cases) {
    VhProject p;
    ASSERT_TRUE(readBody(p, std::string("ADDITIONAL_CAMERA {\n  ") + c.section + " {\n    " + c.tag + " {\n" +
                                c.block + "    }\n  }\n}\n"))
        << c.tag;
    ASSERT_EQ(p.additionalCameras().count(), 1) << c.tag;
    // Only the ends of the block are trimmed: the blank inside /m/a b.mov stays, while the empty
    // lines around it and the blank behind it go. A block of nothing but blanks and line breaks
    // gives an empty string, not a null one, and must still do so after a save.
    EXPECT_EQ(str(c.field(p.additionalCameras()[0])), c.value) << c.tag;
    const std::string text = written(p);
    VhProject back;
    ASSERT_TRUE(readText(back, text)) << text;
    ASSERT_EQ(back.additionalCameras().count(), 1) << text;
    EXPECT_EQ(str(c.field(back.additionalCameras()[0])), c.value) << text;
    EXPECT_EQ(written(back), text);
  }
  // A block of several lines is refused: saved, its second line would be
  // read as the end of the section.
  VtGlobalExceptionHandler().clear();
  VhProject p;
  EXPECT_FALSE(
      readBody(p, "ADDITIONAL_CAMERA {\n  BACKGROUND_IMAGES {\n    DIR {\nF\n *END*\n    }\n  }\n}\n"));
  EXPECT_EQ(chain(), (std::vector<std::string>{"E Unable to parse project entry.",
                                               "E Unable to read ADDITIONAL_CAMERA section.",
                                               "E Invalid value for DIR."}));
}

// Carriage returns at the line ends of a section go on the first read: kept,
// one of them would go with each later save and read.
TEST_F(ProjectTest, CarriageReturnsEndingSectionLinesAreDropped) {
  VhProject p;
  ASSERT_TRUE(readBody(p, "NOTES {\nfirst\r\r\r\nsecond\r\n}\nUNKNOWN_SECTION {\n  A: 1\r\r\n}\n"));
  EXPECT_EQ(str(p.notes()), "first\nsecond\n");
  const std::string text = written(p);
  // The unknown section is not looked at field by field; searching the whole saved text covers it
  // together with the notes.
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  VhProject back;
  ASSERT_TRUE(readText(back, text)) << text;
  EXPECT_EQ(written(back), text);
}

// A name with more than one compression ending keeps none of them, nor the
// blanks before one, so that the saved name is the one that reads back.
TEST_F(ProjectTest, NamesWithSeveralCompressionEndingsReadBackAsSaved) {
  VhProject p;
  // Endings are removed one after another until none is left. /c/take1..gz.gz loses .gz twice and
  // keeps the dot that remains, giving /c/take1. with its dot. In the motion name .gz goes, then
  // the blank, then .Z, then the blank and tab before it. Removing just one ending would save a
  // name that the next read shortens again.
  ASSERT_TRUE(readBody(p,
                       "RAW_DATA: /c/take1..gz.gz\nGLOB_IDS: /c/a.gid.Z.gz\nMOTION: /c/m.vmo \t.Z .gz\n"
                       "GFX_MODEL: /m/w.mdl.gz\n"));
  EXPECT_EQ(str(p.rawDataFile()), "/c/take1.");
  EXPECT_EQ(str(p.globIdFile()), "/c/a.gid");
  EXPECT_EQ(str(p.motionFile()), "/c/m.vmo");  // the blanks before an ending go too
  EXPECT_EQ(str(p.graphicsModelFile()), "/m/w.mdl");
  const std::string text = written(p);
  VhProject back;
  ASSERT_TRUE(readText(back, text)) << text;
  EXPECT_TRUE(back == p) << text;
  EXPECT_EQ(written(back), text);
}

TEST_F(ProjectTest, ABraceInsideALineDoesNotNest) {
  VhProject p;
  // If the brace in the name opened a level, the closing line would end only that level and
  // NUM_CAMERAS would be swallowed by the section. The camera count after it shows that the reader
  // carried on at the right place.
  ASSERT_TRUE(readBody(p, "POSE {\n  NAME: a {b\n  FRAME: 2\n}\nNUM_CAMERAS: 4\n"));
  ASSERT_EQ(p.poseFrames().count(), 1);
  EXPECT_EQ(str(p.poseFrames()[0].name), "a {b");
  EXPECT_EQ(p.numCameras(), 4);
  // A line that starts with *END* ends any section.
  VhProject q;
  // The text behind *END* on the same line is ignored, and the open brace at the end of the notes
  // line does not ask for a closing one.
  ASSERT_TRUE(readBody(q, "NOTES {\nsome {\n*END* of notes\nNUM_CAMERAS: 5\n"));
  EXPECT_EQ(str(q.notes()), "some {\n");
  EXPECT_EQ(q.numCameras(), 5);
}

TEST_F(ProjectTest, ALastLineWithoutLineEndIsRead) {
  VhProject p;
  ASSERT_TRUE(readBody(p, "NUM_CAMERAS: 4\nRAW_DATA: /x.raw"));
  EXPECT_EQ(str(p.rawDataFile()), "/x.raw");
  VhProject q;
  // Here the closing brace itself is the last character of the input, so the end of a section must
  // be recognized without a line break after it.
  ASSERT_TRUE(readBody(q, "POSE {\n  NAME: a\n  FRAME: 2\n}"));
  EXPECT_EQ(q.poseFrames().count(), 1);
}

TEST_F(ProjectTest, ProblemTypeAndDefinitionInEitherOrder) {
  // setProblemType clears the definition file, so a reader that merely called the setters in file
  // order would lose the definition in the first of these texts.
  for (const char* body :
       {"PROBLEM_DEF: /p/walk.pdf\nPROBLEM_TYPE: walk\n", "PROBLEM_TYPE: walk\nPROBLEM_DEF: /p/walk.pdf\n"}) {
    VhProject p;
    ASSERT_TRUE(readBody(p, body));
    EXPECT_EQ(str(p.problemType()), "walk") << body;
    EXPECT_EQ(str(p.problemDefFile()), "/p/walk.pdf") << body;
  }
}

TEST_F(ProjectTest, ABadFrameRateWarnsAndKeepsPendingErrors) {
  // This report is pending before the read starts, and readBody does not clear the handler. The
  // read must neither fail because of it nor remove it.
  VtReportError("An earlier failure.");
  VhProject p;
  ASSERT_TRUE(readBody(p,
                       "ADDITIONAL_CAMERA {\n  QERO_CAM {\n    QCAM: /q\n    FPS: fast\n    BASE_FPS: 25\n"
                       "  }\n}\nNUM_CAMERAS: 2\n"));
  ASSERT_EQ(p.additionalCameras().count(), 1);
  // The bad value leaves the rate at 0 with a warning, and the fields after it in the same section
  // are still read.
  EXPECT_EQ(p.additionalCameras()[0].fps, 0.0f);
  EXPECT_EQ(p.additionalCameras()[0].baseFps, 25.0f);
  EXPECT_EQ(p.numCameras(), 2);
  EXPECT_EQ(chain(), (std::vector<std::string>{"W Invalid value for FPS.", "E An earlier failure."}));
}

TEST_F(ProjectTest, SaveAndAFailedSave) {
  std::string path = dir_.file("take1.prj");
  VhProject p;
  p.setFileName(path.c_str());
  p.setNotes((std::string(200, 'n') + "\n").c_str());
  p.setNumCameras(8);
  // save() writes to the name given by setFileName. On success it drops the change labels and
  // records the file's modification time, which isModifiedOnDisk later relies on having.
  ASSERT_TRUE(p.save()) << testing::PrintToString(chain());
  EXPECT_TRUE(p.changes().isNull());
  EXPECT_NE(p.modTime(), 0);
  std::string saved = pvtest::TempDir::read(path);
  EXPECT_EQ(saved, written(p));

  VhProject back;
  ASSERT_TRUE(back.readFile(path.c_str()));
  EXPECT_TRUE(back == p);
  EXPECT_FALSE(back.isModifiedOnDisk());

  // A full disk: writes past a few hundred bytes fail.
  p.setNotes((std::string(5000, 'm') + "\n").c_str());
  // Only the soft limit is lowered, so the old value can be set again without special rights. The
  // first save fits within 1024 bytes, while notes of 5000 characters cannot.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 1024;
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored the write call returns an error instead, which is what save() has to handle.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool ok = p.save();
  // The limit is lifted before any expectation runs, because an early return in between would
  // leave the whole test process unable to write larger files.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(ok);
  EXPECT_EQ(chain().front(), "E Unable to save " + path + ".");
  // After the failure the label is still there, so the project goes on counting as changed and can
  // be saved again. The file on disk keeps the contents of the earlier save.
  EXPECT_EQ(str(p.changes()), "Notes");
  EXPECT_EQ(pvtest::TempDir::read(path), saved);
  // Nothing but the project is left in the folder.
  std::vector<std::string> names;
  DIR* d = opendir(dir_.path().c_str());
  for (dirent* e = readdir(d); e; e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  closedir(d);
  EXPECT_EQ(names, std::vector<std::string>{"take1.prj"});
}

TEST_F(ProjectTest, WritingToAFailedStreamIsReported) {
  VhProject p;
  p.setNumCameras(2);
  // A stream without a buffer is in a failed state from the start, so whatever is written to it is
  // lost and write() must notice that from the stream's state.
  std::ostream broken(nullptr);
  EXPECT_FALSE(p.write(broken));
  EXPECT_EQ(chain(), std::vector<std::string>{"E Error writing project file."});

  VtGlobalExceptionHandler().clear();
  VhProject q;
  // The folder in this path does not exist and is not created by writeFile, so the call fails with
  // at least one report.
  EXPECT_FALSE(q.writeFile((dir_.path() + "/missing/x.prj").c_str()));
  EXPECT_FALSE(chain().empty());
}

}  // namespace
