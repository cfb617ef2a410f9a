/*
 * Checks how a PendravineProject turns into tagged text and back. Most tests fill a project, turn
 * it into text with written, compare that with an expected string, read it into a second project
 * through readText and compare again; others go through writeFile and readFile in a temporary
 * folder. Refused input is checked through the messages that the reader and writer leave in the
 * global exception handler, which the tests share, so a test that looks at messages depends on
 * what was cleared or replaced before. Tables of cases drive the error checks, with the offending
 * entry printed on a mismatch.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "setup/PendravineProject.h"
#include "setup/tests/SetupFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

// Fixture that holds back stderr while a test runs. The order matters: the base class is set up
// before the capture begins, and the capture ends before the base class is torn down.
class PendravineProjectFileTest : public setuptest::Test {
 protected:
  void SetUp() override {
    setuptest::Test::SetUp();
    testing::internal::CaptureStderr();  // the tracker trace of the writer
  }
  void TearDown() override {
    // Ends the capture begun in SetUp and throws the text away. Google Test allows one stderr
    // capture at a time, so without this call the next test's SetUp would abort the program.
    testing::internal::GetCapturedStderr();
    setuptest::Test::TearDown();
  }
};

// The two lines a saved project starts with. A project with nothing set writes exactly this, so
// expected texts are built as this header plus the entries under test.
const std::string kHeader = "Vyr Pendravine Project File\nv1.00\n";

// Returns the saved text. The check inside is an EXPECT because an ASSERT returns without a value
// and can't be used in a function that returns a string; after a failed write the caller still
// gets whatever reached the stream.
std::string written(const PendravineProject& p) {
  std::ostringstream out;
  EXPECT_TRUE(p.write(out));
  return out.str();
}

// Reads a project from a string and hands back the reader's result, so callers can assert either
// success or refusal. Text read this way has no file and so no folder of its own; tests of
// relative paths use readFile instead.
bool readText(PendravineProject& p, const std::string& text) {
  std::istringstream in(text);
  return p.read(in);
}

// The file type line must match exactly apart from a trailing carriage return, which is dropped; a
// trailing blank is enough to refuse it. The version line must be there, but its number isn't
// compared, as v9.99 shows.
TEST_F(PendravineProjectFileTest, Header) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"any version", "Vyr Pendravine Project File\nv9.99\n", ""},
      {"trailing CR", "Vyr Pendravine Project File\r\nv1.00\n", ""},
      {"trailing blank", "Vyr Pendravine Project File \nv1.00\n",
       "File is not a Vyr Pendravine Project File."},
      {"empty", "", "No file type found."},
      {"one line", "Vyr Pendravine Project File\n", "No version found."},
      {"unknown tag", kHeader + "SIZE: 3\n", "Unknown tag SIZE."},
  };
  for (const Case& c : cases) {
    PendravineProject p;
    // A value set before the read, to show that reading replaces the project instead of merging
    // into it. It must be gone even where the header is refused, so a failed read doesn't leave
    // the former project in place.
    p.globSize = 5;
    EXPECT_EQ(readText(p, c.text), c.error.empty()) << c.what;
    EXPECT_EQ(pvtest::newestMessage(), c.error) << c.what;
    EXPECT_TRUE(p.globSize.isNull()) << c.what << ": the project is cleared first";
  }
  EXPECT_EQ(written(PendravineProject()), kHeader);

  // The file name holds a percent sign and an s on purpose: the path must come out in the message
  // as it is, not be taken as a format. Messages are listed newest first, so the line naming the
  // file precedes the cause.
  pvtest::TempDir dir;
  const std::string path = dir.write("bad %s.pvp", "Vyr Pendravine Project File\n");
  PendravineProject p;
  EXPECT_FALSE(p.readFile(path.c_str()));
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Error reading file '" + path + "'.", "No version found."}));
}

TEST_F(PendravineProjectFileTest, InlineDocumentsAndPaths) {
  pvtest::ScopedEnv env("VYR_DATA_DIR", "/data/x");
  PendravineProject p;
  // Lines chosen to look like syntax: leading blanks, a comment, a closing brace, the start of a
  // block and a line that already begins with the marker. Writing X before each line keeps them
  // apart from real syntax, so "}" is stored as "X}" and "X}" as "XX}".
  p.motion.contents = "  x\n#y\n}\nKEY {\nX}\nlast";
  p.motion.path = "/data/x/take.vmo";
  p.problemDefinition.path = "/elsewhere/def.pdf";
  p.graphicModelPath = "/data/x/model.gfx";
  // Motion has both text and a path, so it takes two entries, a MOTION block and a MOTION_FILE
  // line; the problem definition has a path alone and uses its plain tag. Paths under VYR_DATA_DIR
  // are written with the variable's name and expanded again on reading.
  const std::string text = written(p);
  EXPECT_EQ(text, kHeader +
                      "PROBLEM_DEF: /elsewhere/def.pdf\nMOTION {\nX  x\nX#y\nX}\nXKEY {\nXX}\nXlast\n}\n" +
                      "MOTION_FILE: $VYR_DATA_DIR/take.vmo\nGFX_MODEL: $VYR_DATA_DIR/model.gfx\n");
  PendravineProject back;
  ASSERT_TRUE(readText(back, text)) << pvtest::newestMessage();
  // The last line had no line break when written but comes back with one, since the reader ends
  // each marked line with a break.
  EXPECT_EQ(back.motion.contents, "  x\n#y\n}\nKEY {\nX}\nlast\n");
  EXPECT_EQ(back.motion.path, "/data/x/take.vmo");
  EXPECT_EQ(back.problemDefinition.path, "/elsewhere/def.pdf");
  EXPECT_TRUE(back.problemDefinition.contents.isNull());
  EXPECT_EQ(back.graphicModelPath, "/data/x/model.gfx");
  // The added final break must not turn into an extra empty marked line on the next save: "last"
  // and "last\n" both give the single line "Xlast", so the second save has the same text as the
  // first.
  EXPECT_EQ(written(back),
            text.substr(0, text.find("Xlast")) + "Xlast\n" + text.substr(text.find("}\nMOTION_FILE")));

  // CALIBRATION is read only.
  PendravineProject c;
  ASSERT_TRUE(readText(c, kHeader + "CALIBRATION: $VYR_DATA_DIR/all.cal\n"));
  EXPECT_EQ(c.calibrationPath, "/data/x/all.cal");
  EXPECT_EQ(written(c), kHeader);
}

// A path the reader would not give back as it is fails the save: a line
// break or a final backslash would change the lines after it, and white
// space at either end is trimmed away.
TEST_F(PendravineProjectFileTest, PathsThatDoNotReadBackAreNotWritten) {
  for (const char* path : {"/a/b\nc", "/a/b\rc", "/a/b\\", " /a/b", "/a/b\t", "/a/b ", "/a/b\f", "\v/a/b"}) {
    PendravineProject p;
    p.graphicScalingPath = path;
    // Drops the message of the previous path, so that the one compared below can only come from
    // this write.
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    EXPECT_FALSE(p.write(out)) << path;
    EXPECT_EQ(pvtest::newestMessage(),
              std::string("Cannot write the path '") + path + "' to a project file.");
  }
  // Blanks and backslashes inside a path are harmless, as neither is trimmed nor ends the line;
  // such a path is written unchanged.
  PendravineProject inner;
  inner.graphicScalingPath = "/a b/c\\d";
  EXPECT_NE(written(inner).find("GFX_SCALING: /a b/c\\d\n"), std::string::npos);
}

// A marked line ends at a carriage return, which the reader drops: inline
// documents are written without them, so their text reads back and writes
// again the same.
TEST_F(PendravineProjectFileTest, InlineDocumentsLoseTheirCarriageReturns) {
  PendravineProject p;
  // The second line has a backslash before a lone carriage return. Once the return is dropped, the
  // backslash stands before "line" and not at the end of the line, so "mid" and "line" stay joined
  // on one line with the backslash between them.
  p.motion.contents = "crlf\r\nmid\\\rline\n";
  const std::string text = written(p);
  EXPECT_EQ(text, kHeader + "MOTION {\nXcrlf\nXmid\\line\n}\n");
  PendravineProject back;
  ASSERT_TRUE(readText(back, text)) << pvtest::newestMessage();
  EXPECT_EQ(back.motion.contents, "crlf\nmid\\line\n");
  EXPECT_EQ(written(back), text);
}

TEST_F(PendravineProjectFileTest, SettingsAndOptions) {
  PendravineProject p;
  // Red sits in the low byte and green in the next, so 255 | 128 << 8 is written as #ff8000, with
  // red first in the text.
  p.threeDViewOptions.backgroundColor = 255 | 128 << 8;
  p.markedRange = std::make_pair(0.5, 12.25);
  // Six digits would give 1234.57, which reads back as a different float. Eight digits, 1234.5677,
  // are the fewest that land on the same float again, even though the literal here ends in 8.
  p.markerSize = 1234.5678f;
  // This setting is left out of the file, so it must be missing from the text below and null after
  // the read.
  p.trackingPreprocessing = 3;
  // Six digits where they read back as the value, more where they would not.
  EXPECT_EQ(written(p), kHeader + "MARKED_RANGE: 0.5 12.25\nMARKER_SIZE: 1234.5677\n" +
                            "THREE_D_VIEW_OPTIONS {\n  BACKGROUND_COLOR: #ff8000\n}\n");
  PendravineProject back;
  ASSERT_TRUE(readText(back, written(p)));
  EXPECT_EQ(back.threeDViewOptions.backgroundColor.value(), 255 | 128 << 8);
  EXPECT_TRUE(back.trackingPreprocessing.isNull());

  struct Case {
    const char* what;
    std::string entries;
    // Messages pile up from the innermost cause outwards, so newest first means the outermost
    // block comes first. For the window case that is MARKER_OPTIONS, WINDOW, IS_OPEN and then the
    // reason itself.
    std::vector<std::string> newestFirst;
  } cases[] = {
      {"unknown tag in options",
       "VAR_OPTIONS {\n  SIZE: 3\n}\n",
       {"Error reading VAR_OPTIONS\n", "Unknown tag SIZE."}},
      {"negative extension",
       "TRACKING_SEARCH_EXTENSION: -1\n",
       {"Error reading TRACKING_SEARCH_EXTENSION\n", "Value cannot be negative."}},
      {"bad boolean in a window",
       "MARKER_OPTIONS {\n  WINDOW {\n    IS_OPEN: yes\n  }\n}\n",
       {"Error reading MARKER_OPTIONS\n", "Error reading WINDOW\n", "Error reading IS_OPEN\n",
        "Invalid boolean value."}},
      {"colour without #",
       "THREE_D_VIEW_OPTIONS {\n  FLOOR {\n    GRID_COLOR: 102030\n  }\n}\n",
       {"Error reading THREE_D_VIEW_OPTIONS\n", "Error reading FLOOR\n", "Error reading GRID_COLOR\n",
        "Missing '#' before color."}},
      {"key frames", "KEY_FRAMES: 3 x\n", {"Invalid integer value."}},
      {"label tolerance of 0",
       "LABEL_TOLERANCE: 0\n",
       {"Error reading LABEL_TOLERANCE\n", "The label tolerance must be above 0."}},
  };
  for (const Case& c : cases) {
    PendravineProject q;
    EXPECT_FALSE(readText(q, kHeader + c.entries)) << c.what;
    std::vector<std::string> got = pvtest::messages();
    // Compares just as many of the newest messages as the case lists. Taking the smaller size
    // keeps resize from padding a short list with empty strings, so a mismatch prints what was
    // really reported.
    got.resize(std::min(got.size(), c.newestFirst.size()));
    EXPECT_EQ(got, c.newestFirst) << c.what;
  }
}

TEST_F(PendravineProjectFileTest, MarkerPathOptionsAreWrittenOnlyWhenSetAndReadBack) {
  PendravineProject p;
  EXPECT_EQ(written(p), kHeader);
  std::string why;
  ASSERT_TRUE(parseMarkerFill("rigid,spline:4", p.markerPaths.fill, why));
  p.markerPaths.fillMarkers = {3, 12};
  // More digits than a float can hold, and more than the usual six, so the comparison of the
  // options after the read fails if the frequency is shortened on the way.
  p.markerPaths.filterHz = 6.123456789;
  const std::string text = written(p);
  EXPECT_NE(
      text.find("MARKER_PATHS {\n  FILL: rigid,spline:4\n  FILL_MARKERS: 3 12\n  FILTER: 6.123456789\n}\n"),
      std::string::npos)
      << text;
  PendravineProject back;
  ASSERT_TRUE(readText(back, text)) << pvtest::newestMessage();
  EXPECT_TRUE(back.markerPaths == p.markerPaths);

  // One case each for an unknown fill method, a filter frequency of zero, a marker list with a
  // word in it and an unknown tag. All must end in the message that names the enclosing block,
  // whatever the inner cause was.
  struct Case {
    const char* entries;
    const char* newest;
  } cases[] = {
      {"MARKER_PATHS {\n  FILL: cubic\n}\n", "Error reading MARKER_PATHS\n"},
      {"MARKER_PATHS {\n  FILTER: 0\n}\n", "Error reading MARKER_PATHS\n"},
      {"MARKER_PATHS {\n  FILTER_MARKERS: 2 x\n}\n", "Error reading MARKER_PATHS\n"},
      {"MARKER_PATHS {\n  SMOOTH: YES\n}\n", "Error reading MARKER_PATHS\n"},
  };
  for (const Case& c : cases) {
    PendravineProject q;
    EXPECT_FALSE(readText(q, kHeader + c.entries)) << c.entries;
    EXPECT_EQ(pvtest::newestMessage(), c.newest) << c.entries;
  }
}

// Numbers come back from a save as they were read: a start time ten hours
// and one frame in at 120 frames a second is not rounded to the hour.
TEST_F(PendravineProjectFileTest, NumbersReadBackAfterASave) {
  struct Case {
    std::string entries;
    std::string written;  // the saved line, where it differs from the one read
  } cases[] = {
      {"CAMERA_SET {\n  START_TIME: 36000.0083\n  FRAME_RATE: 119.88\n}\n", "START_TIME: 36000.008"},
      {"CAMERA_SET {\n  START_TIME: 0.3\n}\n", "START_TIME: 0.3"},
      {"MARKED_RANGE: 0 36000.008333333331\n", "MARKED_RANGE: 0 36000.00833333333"},
      {"MARKER_SIZE: 1e-45\n", "MARKER_SIZE: 1.4013e-45"},
  };
  for (const Case& c : cases) {
    PendravineProject p;
    ASSERT_TRUE(readText(p, kHeader + c.entries)) << c.entries << pvtest::newestMessage();
    const std::string text = written(p);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    PendravineProject back;
    ASSERT_TRUE(readText(back, text)) << text << pvtest::newestMessage();
    // Saving what was just read must give the same text, so repeated open and save can't drift.
    // The values are then compared exactly, without a tolerance, because equal text alone wouldn't
    // show a loss made by the first save.
    EXPECT_EQ(written(back), text);
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(back.cameraSets.size(), p.cameraSets.size());
    for (size_t i = 0; i < p.cameraSets.size(); ++i) {
      EXPECT_EQ(back.cameraSets[i].startTime, p.cameraSets[i].startTime) << text;
      EXPECT_EQ(back.cameraSets[i].frameRate, p.cameraSets[i].frameRate) << text;
    }
    EXPECT_EQ(back.markedRange.isNull(), p.markedRange.isNull());
    // A null setting has no value to compare, so the null states are matched first and value() is
    // called just where one is set.
    if (!p.markedRange.isNull()) {
      EXPECT_EQ(back.markedRange.value(), p.markedRange.value()) << text;
    }
    if (!p.markerSize.isNull()) {
      EXPECT_EQ(back.markerSize.value(), p.markerSize.value()) << text;
    }
  }
}

// The camera calibration's wand and L-frame: written when set, read back,
// and refused with the wrong number of values.
TEST_F(PendravineProjectFileTest, CalibrationRigRoundTripsAndIsChecked) {
  PendravineProject p;
  p.calibrationWandMm = {0, 250.5, 600};
  p.calibrationLFrameMm = {0, 0, 0, 400, 0, 0, 800, 0, 0, 0, 0, 600};
  const std::string text = written(p);
  EXPECT_EQ(text, kHeader + "CALIBRATION_WAND: 0 250.5 600\nCALIBRATION_L_FRAME: 0 0 0 400 0 0 800 0 0 0 0 600\n");
  PendravineProject back;
  ASSERT_TRUE(readText(back, text)) << pvtest::newestMessage();
  EXPECT_EQ(back.calibrationWandMm, p.calibrationWandMm);
  EXPECT_EQ(back.calibrationLFrameMm, p.calibrationLFrameMm);
  // The wand takes exactly three values and the L-frame exactly twelve. The last entry has the
  // right twelve, so it is refused for its nan and not for its count.
  for (const char* entries : {"CALIBRATION_WAND: 500\n", "CALIBRATION_WAND: 0 1 2 3\n", "CALIBRATION_WAND: 0 5x\n",
                              "CALIBRATION_L_FRAME: 1 2 3\n", "CALIBRATION_L_FRAME: 0 0 0 1 0 0 2 0 0 0 0 nan\n"}) {
    PendravineProject q;
    EXPECT_FALSE(readText(q, kHeader + entries)) << entries;
    // Takes the text before the colon, so one expectation serves both tags: "CALIBRATION_WAND:
    // 500" must report an error for CALIBRATION_WAND.
    const std::string tag = std::string(entries).substr(0, std::string(entries).find(':'));
    EXPECT_EQ(pvtest::newestMessage(), "Error reading " + tag + "\n") << entries;
  }
}

TEST_F(PendravineProjectFileTest, SyncPointsAndKeyFrames) {
  PendravineProject p;
  p.syncPointNames = VtDArray<VtStr>{"start", "say \"hi\" \\ there"};
  p.keyFrames = VtDArray<int>{3, 7, 12};
  const std::string text = written(p);
  // Quotes and backslashes inside a name are escaped with a backslash; otherwise the quote in the
  // middle would end the name early on reading.
  EXPECT_NE(text.find("  \"say \\\"hi\\\" \\\\ there\"\n"), std::string::npos) << text;
  PendravineProject back;
  ASSERT_TRUE(readText(back, text));
  ASSERT_EQ(back.syncPointNames.count(), 2);
  EXPECT_EQ(back.syncPointNames[1], "say \"hi\" \\ there");
  ASSERT_EQ(back.keyFrames.count(), 3);
  EXPECT_EQ(back.keyFrames[2], 12);
  // Both forms of KEY_FRAMES add to one list, 1 2 from the line and 5 7 from the block, while the
  // comment line between them adds nothing. The count is 4 and not 7 because the three frames from
  // the read before are cleared first.
  ASSERT_TRUE(readText(back, kHeader + "KEY_FRAMES: 1 2\nKEY_FRAMES {\n  5\n  # six\n  7\n}\n"));
  EXPECT_EQ(back.keyFrames.count(), 4);
}

// The markers' own names, one quoted a line from marker 1, an empty one for
// a marker without; what the block cannot hold is refused where it comes in.
TEST_F(PendravineProjectFileTest, MarkerNames) {
  PendravineProject p;
  ASSERT_TRUE(readText(p, kHeader + "MARKER_NAMES {\n  \"LFHD\"\n  \"\"\n  \"a \\\"b\\\" c\"\n}\n"))
      << pvtest::newestMessage();
  ASSERT_EQ(p.markerNames.count(), 3);
  EXPECT_STREQ(p.markerNames[0].chars(), "LFHD");
  EXPECT_TRUE(p.markerNames[1].isEmpty());
  EXPECT_STREQ(p.markerNames[2].chars(), "a \"b\" c");
  PendravineProject back;
  ASSERT_TRUE(readText(back, written(p)));
  EXPECT_EQ(written(back), written(p));
  EXPECT_EQ(written(PendravineProject()).find("MARKER_NAMES"), std::string::npos);

  // A name without quotes, two names on one line and a quote that is never closed: each must be
  // refused, with a message that names the block.
  for (const char* body : {"  LFHD\n", "  \"LFHD\" \"RFHD\"\n", "  \"open\n"}) {
    PendravineProject q;
    EXPECT_FALSE(readText(q, kHeader + "MARKER_NAMES {\n" + body + "}\n")) << body;
    EXPECT_NE(pvtest::newestMessage().find("MARKER_NAMES"), std::string::npos) << body;
  }
  PendravineProject broken;
  // Appending to the list directly bypasses the reader, so the writer has to catch the line break
  // itself; written out, it would split the quoted name over two lines.
  broken.markerNames.append(VtStr("a\nb"));
  std::ostringstream out;
  EXPECT_FALSE(broken.write(out));
  EXPECT_NE(pvtest::newestMessage().find("holds a line break"), std::string::npos);
  VtGlobalExceptionHandler().clear();
}

TEST_F(PendravineProjectFileTest, CameraFrameTransforms) {
  PendravineProject p;
  ASSERT_TRUE(readText(
      p, kHeader + "CAMERA_FRAME_TRANSFORMS {\n  CAMERA_ID: 3\n  FRAME {\n    FRAME_ID: 1\n" +
             "    TRANSLATION: 1 2 3\n  }\n  FRAME {\n    FRAME_ID: 2\n    ROTATION: 0.5 0 0\n  }\n}\n"))
      << pvtest::newestMessage();
  // The list is indexed by camera id minus one and is filled up with empty entries to reach it:
  // camera 3 goes to index 2, and cameras 1 and 2 get lists without frames.
  ASSERT_EQ(p.cameraFrameTransforms.count(), 3);
  EXPECT_EQ(p.cameraFrameTransforms[0].count(), 0);
  EXPECT_EQ(p.cameraFrameTransforms[1].count(), 0);
  ASSERT_EQ(p.cameraFrameTransforms[2].count(), 2);
  EXPECT_EQ(p.cameraFrameTransforms[2][0].translation.z, 3.0f);
  EXPECT_EQ(p.cameraFrameTransforms[2][1].rotation.x, 0.5f);
  PendravineProject back;
  ASSERT_TRUE(readText(back, written(p)));
  EXPECT_EQ(written(back), written(p));

  // The largest camera id reads.
  PendravineProject last;
  ASSERT_TRUE(readText(last, kHeader + "CAMERA_FRAME_TRANSFORMS {\n  CAMERA_ID: " +
                                 std::to_string(PendravineProject::kMaxCameraId) +
                                 "\n  FRAME {\n    FRAME_ID: 1\n  }\n}\n"))
      << pvtest::newestMessage();
  // Because the list grows to the camera id, one small block can make it this long. The bound on
  // the id is what limits how much a file can make the reader allocate.
  EXPECT_EQ(last.cameraFrameTransforms.count(), PendravineProject::kMaxCameraId);

  // A block without frames holds nothing, and saves as nothing: it must not
  // make the camera list longer than a re-read of the save makes it.
  PendravineProject empty;
  ASSERT_TRUE(readText(empty, kHeader + "CAMERA_FRAME_TRANSFORMS {\n  CAMERA_ID: 6\n}\n"));
  EXPECT_EQ(empty.cameraFrameTransforms.count(), 0);

  struct Case {
    const char* what;
    std::string body;
    // The whole list is compared here, unlike in the settings test, so messages from an earlier
    // case must not linger. Oldest first reads from the cause outwards.
    std::vector<std::string> oldestFirst;
  } cases[] = {
      {"camera 0", "  CAMERA_ID: 0\n", {"Invalid value 0 for CAMERA_ID in CAMERA_FRAME_TRANSFORMS"}},
      {"camera beyond the bound",
       "  CAMERA_ID: 5000000\n",
       {"Invalid value 5000000 for CAMERA_ID in CAMERA_FRAME_TRANSFORMS"}},
      {"camera one past the bound",
       "  CAMERA_ID: " + std::to_string(PendravineProject::kMaxCameraId + 1) + "\n",
       {"Invalid value " + std::to_string(PendravineProject::kMaxCameraId + 1) +
        " for CAMERA_ID in CAMERA_FRAME_TRANSFORMS"}},
      {"short translation",
       "  CAMERA_ID: 3\n  FRAME {\n    FRAME_ID: 2\n    TRANSLATION: 1 2\n  }\n",
       {"No value given.", "Invalid Z component", "Invalid TRANSLATION for frame 2",
        "Error reading FRAME for camera 3."}},
      {"no frame id",
       "  FRAME {\n    ROTATION: 1 2 3\n  }\n  CAMERA_ID: 2\n",
       {"No value specified for FRAME_ID.", "Error reading FRAME for camera 0."}},
      {"no camera id", "  FRAME {\n    FRAME_ID: 1\n  }\n", {"No value specified for CAMERA_ID."}},
      {"unknown in frame",
       "  CAMERA_ID: 4\n  FRAME {\n    FRAME_ID: 6\n    SCALE: 1\n  }\n",
       {"Unknown tag SCALE.", "Error reading frame 6", "Error reading FRAME for camera 4."}},
  };
  for (const Case& c : cases) {
    PendravineProject q;
    EXPECT_FALSE(readText(q, kHeader + "CAMERA_FRAME_TRANSFORMS {\n" + c.body + "}\n")) << c.what;
    EXPECT_EQ(pvtest::messagesOldestFirst(VtGlobalExceptionHandler()), c.oldestFirst) << c.what;
    // The highest valid camera in these cases is 4. A longer list would mean that a refused id,
    // such as 5000000, had been used to grow it before it was checked.
    EXPECT_LE(q.cameraFrameTransforms.count(), 4) << c.what;
  }
}

// Pins the complete text and the order of the entries, so adding or moving a written setting will
// show up here. Settings that stay null leave no line, and blocks with nothing set don't appear.
TEST_F(PendravineProjectFileTest, GoldenProjectWritesInTableOrder) {
  PendravineProject p;
  p.markedRange = std::make_pair(1.0, 2.5);
  p.globSize = 4;
  p.markerSize = 0.3f;
  p.templateSize = 10;
  p.trackingSearchExtension = uint64_t(12);
  p.trackingMaxError = 0.01f;
  p.labelTolerance = 0.25f;
  p.trackingAdaptivePercent = 20;
  p.syncPointNames = VtDArray<VtStr>{"go"};
  p.keyFrames = VtDArray<int>{4};
  p.threeDViewOptions.floor.drawGrid = true;
  p.threeDViewOptions.floor.gridSpacing = 12.5f;
  p.threeDViewOptions.window.x = 10;
  // An explicit false is a setting and is written as NO; it isn't treated like a value that was
  // never set.
  p.threeDViewOptions.show.rays = false;
  p.camerasOptions.isOpen = true;
  p.colorCubeOptions.height = 300;
  // The first argument is the index in the list, counted from 0, whereas the file counts cameras
  // from 1, so this appears as CAMERA_ID: 1. The rotation is left at its default and gets no line.
  p.addCameraFrameTransform(0, FrameTransform{1, VtPoint(1, 0, 0), VtPoint()});
  p.problemDefinition.path = "/p/def.pdf";
  p.bodyDefinition.contents = "body\n";
  p.limits.path = "/p/l.lim";
  // Text and path together give a block plus a SEARCH_PARAMS_FILE line, as for motion above. The
  // text lacks a final line break, yet the second save at the end still matches.
  p.searchParameters.contents = "s";
  p.searchParameters.path = "/p/s.srch";
  p.motion.path = "/p/m.vmo";
  p.graphicModelPath = "/p/m.gfx";
  p.graphicScalingPath = "/p/m.scl";
  const std::string expected =
      kHeader +
      "MARKED_RANGE: 1 2.5\nGLOB_SIZE: 4\nMARKER_SIZE: 0.3\nTEMPLATE_SIZE: 10\n"
      "TRACKING_SEARCH_EXTENSION: 12\nTRACKING_MAX_ERROR: 0.01\nLABEL_TOLERANCE: 0.25\n"
      "TRACKING_TEMPLATE_ADAPTIVE_PERCENT: 20\nSYNC_POINT_NAMES {\n  \"go\"\n}\n"
      "KEY_FRAMES {\n  4\n}\nTHREE_D_VIEW_OPTIONS {\n  FLOOR {\n    DRAW_GRID: YES\n"
      "    GRID_SPACING: 12.5\n  }\n  WINDOW {\n    X: 10\n  }\n  SHOW {\n    RAYS: NO\n  }\n}\n"
      "CAMERAS_OPTIONS {\n  WINDOW {\n    IS_OPEN: YES\n  }\n}\n"
      "COLOR_CUBE_OPTIONS {\n  WINDOW {\n    HEIGHT: 300\n  }\n}\n"
      "CAMERA_FRAME_TRANSFORMS {\n  CAMERA_ID: 1\n  FRAME {\n    FRAME_ID: 1\n"
      "    TRANSLATION: 1 0 0\n  }\n}\n"
      "PROBLEM_DEF: /p/def.pdf\nBODY_DEF {\nXbody\n}\nLIMITS: /p/l.lim\n"
      "SEARCH_PARAMS {\nXs\n}\nSEARCH_PARAMS_FILE: /p/s.srch\nMOTION: /p/m.vmo\n"
      "GFX_MODEL: /p/m.gfx\nGFX_SCALING: /p/m.scl\n";
  EXPECT_EQ(written(p), expected);
  PendravineProject back;
  ASSERT_TRUE(readText(back, expected)) << pvtest::newestMessage();
  EXPECT_EQ(written(back), expected);
}

// Every floor, window and show entry, each in its own value form, in file
// order.
TEST_F(PendravineProjectFileTest, EveryViewEntryRoundTrips) {
  const std::string text =
      kHeader +
      "THREE_D_VIEW_OPTIONS {\n  FLOOR {\n    DRAW_SURFACE: YES\n    SURFACE_COLOR: #102030\n"
      "    DRAW_GRID: NO\n    GRID_COLOR: #405060\n    SURFACE_AREA: 100\n"
      "    GRID_SPACING: 2.5\n    RIGHT_OFFSET: -1\n    UP_OFFSET: 0.25\n"
      "    FORWARD_OFFSET: 3\n  }\n  WINDOW {\n    IS_OPEN: NO\n    X: 1\n    Y: -2\n    WIDTH: 300\n"
      "    HEIGHT: 200\n  }\n  SHOW {\n    SKIN: YES\n    BONES: NO\n"
      "    HIDDEN_BODIES: YES\n    MARKERS: NO\n    POINTS: YES\n    RAYS: NO\n"
      "    CAMERAS: YES\n    CAMERA_PATHS: NO\n    RAW_PATH: YES\n  }\n}\n";
  PendravineProject p;
  ASSERT_TRUE(readText(p, text)) << pvtest::newestMessage();
  const ThreeDViewOptions::Floor& f = p.threeDViewOptions.floor;
  // The bytes are reversed against the text: #102030 has red 0x10, which goes into the low byte,
  // giving 0x302010.
  EXPECT_EQ(f.surfaceColor.value(), 0x302010);
  EXPECT_EQ(f.gridColor.value(), 0x605040);
  EXPECT_EQ(f.upOffset.value(), 0.25f);
  EXPECT_EQ(p.threeDViewOptions.window.y.value(), -2);
  EXPECT_TRUE(p.threeDViewOptions.show.rawPath.value());
  EXPECT_EQ(written(p), text);
}

// A project whose name is as long as the folder allows saves, and a save or
// an open removes the temporaries a killed save left beside it.
TEST_F(PendravineProjectFileTest, LongNamesSaveAndLeftTemporariesGo) {
  pvtest::TempDir dir;
  // The limit on a file name's length depends on the file system, so it is asked for the folder
  // the test really uses.
  const long most = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  // The temporary adds eight characters to the name, a dot in front and seven behind. A name of
  // most - 7 is thus the shortest that must be cut: with a limit of 255, 248 + 8 is 256, one too
  // many. The other length is the limit itself.
  for (long length : {most - 7, most}) {
    const std::string name = std::string(size_t(length) - 4, 'p') + ".pvp";
    const std::string path = dir.file(name);
    PendravineProject p;
    p.globSize = 7;
    ASSERT_TRUE(p.writeFile(path.c_str())) << length << pvtest::newestMessage();
    // A temporary's name: the project's, cut to leave room for what it adds.
    const std::string left = dir.write("." + name.substr(0, size_t(most) - 8) + ".Ab12Cd", "killed save");
    // The file was made a moment ago, so its times are set back to 1000 seconds after the epoch.
    // It then stands for one left long ago and not for one that a running save is still using.
    const struct timeval longAgo[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimes(left.c_str(), longAgo), 0);
    PendravineProject back;
    ASSERT_TRUE(back.readFile(path.c_str())) << pvtest::newestMessage();
    EXPECT_EQ(back.globSize.value(), 7);
    // The temporary was put there after writeFile had returned, so its removal is the work of
    // readFile.
    EXPECT_NE(access(left.c_str(), F_OK), 0) << "left: " << left;
  }
}

TEST_F(PendravineProjectFileTest, WriteFileKeepsTheOldProjectOnFailure) {
  pvtest::TempDir dir;
  PendravineProject p;
  p.globSize = 7;
  const std::string path = dir.file("take.pvp");
  ASSERT_TRUE(p.writeFile(path.c_str()));
  PendravineProject back;
  ASSERT_TRUE(back.readFile(path.c_str()));
  EXPECT_EQ(back.globSize.value(), 7);

  // A path that a value line cannot carry fails the save; the old file stays.
  const std::string before = pvtest::TempDir::read(path);
  PendravineProject odd;
  odd.graphicModelPath = "/models/a\\";
  EXPECT_FALSE(odd.writeFile(path.c_str()));
  EXPECT_EQ(pvtest::messages().at(0), "Error writing file '" + path + "'.");
  EXPECT_EQ(pvtest::TempDir::read(path), before);
  // The project itself can be written, but its folder doesn't exist; that too must return false
  // and leave an error behind.
  EXPECT_FALSE(p.writeFile(dir.file("missing/x.pvp").c_str()));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

// Every path the project names that lies inside its folder is written
// relative to it and read back against the folder the project is read
// from; the others, and projects saved with absolute paths, are kept.
TEST_F(PendravineProjectFileTest, PathsInsideTheProjectsFolderMoveWithIt) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("day");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // Builds absolute paths inside the project's folder. None of the named files is created, so both
  // the save and the read have to work on the paths alone.
  const auto in = [&](const char* name) { return VtStr((folder + "/" + name).c_str()); };
  PendravineProject p;
  p.graphicModelPath = in("m.vgm");
  p.graphicScalingPath = "/lib/scaling.gsc";
  p.motion.path = in("sub/m.vmo");
  p.problemDefinition.path = in("p.pdf");
  p.bodyDefinition.path = in("p.bdf");
  p.limits.path = in("p.lim");
  p.searchParameters.path = in("p.sch");
  PendravineProject::CameraSet set;
  set.take = in("t.tak");
  set.rawData.path = in("t.raw");
  set.globIds.path = in("t.gid");
  set.calibration.path = in("t.cal");
  p.cameraSets.push_back(set);
  PendravineProject::CameraSet images;
  images.imagePattern = in("img/f.#.png");
  p.cameraSets.push_back(images);
  ASSERT_TRUE(p.writeFile((folder + "/p.pvp").c_str()));
  const std::string text = pvtest::TempDir::read(folder + "/p.pvp");
  for (const char* line :
       {"GFX_MODEL: m.vgm", "GFX_SCALING: /lib/scaling.gsc", "MOTION: sub/m.vmo", "PROBLEM_DEF: p.pdf",
        "BODY_DEF: p.bdf", "LIMITS: p.lim", "SEARCH_PARAMS: p.sch", "TAKE: t.tak", "RAW_DATA: t.raw",
        "GLOB_IDS: t.gid", "CALIBRATION: t.cal", "IMAGE_PATTERN: img/f.#.png"})
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
  // The folder must not appear anywhere in the text, which also catches an entry missing from the
  // list above that was still written as an absolute path.
  EXPECT_EQ(text.find(folder), std::string::npos) << text;

  const std::string moved = dir.file("moved");
  // Moves the folder together with the project file in it, so the old absolute paths no longer
  // exist. Reading must put the new folder before the relative paths and leave /lib/scaling.gsc,
  // which lay outside, as it was.
  ASSERT_EQ(rename(folder.c_str(), moved.c_str()), 0);
  PendravineProject r;
  ASSERT_TRUE(r.readFile((moved + "/p.pvp").c_str()));
  EXPECT_EQ(r.graphicModelPath, (moved + "/m.vgm").c_str());
  EXPECT_EQ(r.motion.path, (moved + "/sub/m.vmo").c_str());
  EXPECT_EQ(r.graphicScalingPath, "/lib/scaling.gsc");
  ASSERT_EQ(r.cameraSets.size(), 2u);
  EXPECT_EQ(r.cameraSets[0].take, (moved + "/t.tak").c_str());
  EXPECT_EQ(r.cameraSets[0].calibration.path, (moved + "/t.cal").c_str());
  EXPECT_EQ(r.cameraSets[1].imagePattern, (moved + "/img/f.#.png").c_str());

  // A project saved with absolute paths reads as it always did.
  const std::string old = dir.write("old.pvp", kHeader + "MOTION: /data/x.vmo\n");
  PendravineProject o;
  ASSERT_TRUE(o.readFile(old.c_str()));
  EXPECT_EQ(o.motion.path, "/data/x.vmo");
}

}  // namespace

namespace {

// The undo history's bound: written when set, read back, refused outside
// 1 to 65536 MiB (a size in MiB that overflows nothing when shifted).
TEST(PendravineProjectUndoHistory, TheBoundRoundTripsAndAnOutOfRangeOneIsRefused) {
  PendravineProject p;
  p.undoHistoryMiB = 512;
  std::ostringstream out;
  ASSERT_TRUE(p.write(out));
  EXPECT_NE(out.str().find("UNDO_HISTORY_MIB: 512\n"), std::string::npos);
  PendravineProject back;
  std::istringstream in(out.str());
  ASSERT_TRUE(back.read(in));
  ASSERT_FALSE(back.undoHistoryMiB.isNull());
  EXPECT_EQ(back.undoHistoryMiB.value(), 512);
  // 0 and 65537 lie just outside the two ends of the range. 99999999999 doesn't fit a 32-bit
  // integer and has to be refused, not wrapped round to a value that might pass.
  for (const char* bad : {"0", "-3", "65537", "99999999999"}) {
    VtGlobalExceptionHandler().clear();
    PendravineProject q;
    // Keeps the saved text up to the tag and adds a bad line in its place, so the header stays
    // valid and the bound is the one thing left to refuse.
    std::istringstream text(out.str().substr(0, out.str().find("UNDO_HISTORY_MIB")) +
                            "UNDO_HISTORY_MIB: " + bad + "\n");
    EXPECT_FALSE(q.read(text)) << bad;
    // A refused value must not be stored either, so the setting stays null.
    EXPECT_TRUE(q.undoHistoryMiB.isNull()) << bad;
  }
}

}  // namespace
