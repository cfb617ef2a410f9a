/*
 * Checks how the CAMERA_SET blocks of a project are read, held in memory and written back. Most
 * tests pass the body of a block as text to readSet, look at the fields of cameraSets[0] and
 * search or compare what written and writtenBody return. Round trips compare written text with
 * written text, so a field that the writer leaves out goes unnoticed by them. Refused input is
 * checked through the global exception handler, whose messages are listed newest first: the
 * outermost context stands in front and the cause behind it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "setup/PendravineProject.h"
#include "setup/tests/SetupFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

// The base class empties the global exception handler before and after each test, which the
// message checks rely on. Stderr is captured for the length of the test. gtest allows one such
// capture at a time, so a test of this fixture must not start a second one.
class ProjectCameraSetsTest : public setuptest::Test {
 protected:
  void SetUp() override {
    setuptest::Test::SetUp();
    testing::internal::CaptureStderr();  // tracker traces
  }
  void TearDown() override {
    // Ends the capture and drops its text. Without this call the next test would start a capture
    // while this one is still active, and gtest aborts on that.
    testing::internal::GetCapturedStderr();
    setuptest::Test::TearDown();
  }
};

const std::string kHeader = "Vyr Pendravine Project File\nv1.00\n";

// A failed write is recorded but does not stop the test: the text produced so far is returned and
// the caller's comparison still runs.
std::string written(const PendravineProject& p) {
  std::ostringstream out;
  EXPECT_TRUE(p.write(out));
  return out.str();
}

// The last line of the body must end in a line break, or the closing brace would land behind the
// last entry. Reading into a project that already holds a set replaces that set, so a test can
// read several bodies into one project and look at cameraSets[0] each time.
bool readSet(PendravineProject& p, const std::string& body) {
  std::istringstream in(kHeader + "CAMERA_SET {\n" + body + "}\n");
  return p.read(in);
}

// The CAMERA_SET body as written, without the fixed entries.
std::string writtenBody(const PendravineProject& p) {
  std::string s = written(p);
  // 13 is the length of the marker: 10 for the word, 2 for the space and brace, 1 for the line
  // break. The result runs to the end of the file text, so a search in it also covers what follows
  // the set. The project must hold at least one set.
  s = s.substr(s.find("CAMERA_SET {\n") + 13);
  return s;
}

TEST_F(ProjectCameraSetsTest, SourcesAndKinds) {
  PendravineProject p;
  ASSERT_TRUE(readSet(p, "TAKE: /t/a.tak\nMOVIE: /t/a.mov\n"));
  // Both sources are given and the take wins over the movie.
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetTake);
  // The 21 characters are the 17 of the TAKE line with its line break and 4 of the next line. That
  // the next line starts with "Y_" shows that no MOVIE line was written in between, although a
  // movie was read.
  EXPECT_EQ(writtenBody(p).substr(0, 21), "  TAKE: /t/a.tak\n  Y_");

  ASSERT_TRUE(readSet(p, "IMAGE_PATTERN: frames/img.####.jpg\nIMAGE_START: 1\nIMAGE_END: 100\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetImageSequence);
  EXPECT_NE(writtenBody(p).find("IMAGE_PATTERN: frames/img.####.jpg\n  IMAGE_START: 1\n  IMAGE_END: 100\n"),
            std::string::npos);
  // Without a '#' in the pattern there is no frame number to fill in, so the start frame is left
  // out on writing.
  ASSERT_TRUE(readSet(p, "IMAGE_PATTERN: frames/img.jpg\nIMAGE_START: 1\n"));
  EXPECT_EQ(writtenBody(p).find("IMAGE_START"), std::string::npos);
  ASSERT_TRUE(readSet(p, "IMAGE_START: 4\n"));
  EXPECT_EQ(p.cameraSets[0].imageStart, -1) << "no pattern: dropped";

  // Raw data given as a block is stored as text with the leading X of each line removed. Such text
  // does not count as a source, so the set stays blank; the form with a colon stores a path, and
  // that makes it a raw-data set.
  ASSERT_TRUE(readSet(p, "RAW_DATA {\nX1\n}\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetBlank);
  EXPECT_EQ(p.cameraSets[0].rawData.contents, "1\n");
  ASSERT_TRUE(readSet(p, "RAW_DATA: /r/a.raw\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetRawData);
  ASSERT_TRUE(readSet(p, "MOVIE: /m.mov\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetMovie);
}

// The names offered for importing: the first given of take, movie and image
// pattern, then the raw-data file, then "blank"; file names only.
TEST_F(ProjectCameraSetsTest, CameraSetNames) {
  // A null pointer and an empty string are both tried because a field may be unset or set to
  // nothing; either must let the next source be used.
  struct Case {
    const char *take, *movie, *pattern, *raw, *name;
  };
  const Case cases[] = {
      {"/t/a.tak", "/m/b.mov", "/i/c.#.jpeg", "/r/d.raw", "a.tak"},
      {"", "/m/b.mov", "/i/c.#.jpeg", "/r/d.raw", "b.mov"},
      {nullptr, nullptr, "frames/c.#.jpeg", "/r/d.raw", "c.#.jpeg"},
      {nullptr, "", nullptr, "/r/d.raw", "d.raw"},
      {nullptr, nullptr, nullptr, nullptr, "blank"},
      {"", "", "", "", "blank"},
  };
  PendravineProject p;
  for (const Case& c : cases) {
    p.cameraSets.emplace_back();
    // This reference holds until the next emplace_back, which may move the sets, so it is taken
    // anew for each case.
    PendravineProject::CameraSet& d = p.cameraSets.back();
    d.take = c.take;
    d.movie = c.movie;
    d.imagePattern = c.pattern;
    d.rawData.path = c.raw;
  }
  const VtDArray<VtStr> names = cameraSetNames(p);
  // Must stop the test on a mismatch, because the loop below indexes names and cases with the same
  // i.
  ASSERT_EQ(names.count(), int(sizeof cases / sizeof cases[0]));
  for (int i = 0; i < names.count(); ++i) EXPECT_STREQ(names[i].chars(), cases[i].name) << i;
  EXPECT_EQ(cameraSetNames(PendravineProject()).count(), 0);
}

TEST_F(ProjectCameraSetsTest, Values) {
  PendravineProject p;
  // Three kinds of leniency in one body: the list of sync frames ends at the "x", giving 5 and 10
  // without the 15, and the gamma takes the leading 1.5 and ignores the "s". START_TIME with the
  // same "1.5s" is refused further down.
  ASSERT_TRUE(
      readSet(p, "DEINTERLACE: YES\nFIELD_DOMINANCE: EVEN\nSYNC_POINT_FRAMES: 5 10 x 15\nGAMMA: 1.5s\n"));
  const PendravineProject::CameraSet& d = p.cameraSets[0];
  EXPECT_EQ(d.syncPointFrames.count(), 2);
  EXPECT_EQ(d.syncPointFrames[1], 10);
  EXPECT_EQ(d.gamma, 1.5f);
  // An EVEN dominance is read without complaint but gets no line on writing, while ODD does. A
  // search for the tag therefore tells the two apart.
  EXPECT_EQ(writtenBody(p).find("FIELD_DOMINANCE"), std::string::npos);
  ASSERT_TRUE(readSet(p, "DEINTERLACE: YES\nFIELD_DOMINANCE: ODD\n"));
  EXPECT_NE(writtenBody(p).find("FIELD_DOMINANCE: ODD\n"), std::string::npos);

  // Each chain runs from the failing camera set inwards to the cause. Texts ending in a line break
  // are part of what is compared, so the break must stay in the expected string.
  struct Case {
    std::string body;
    std::vector<std::string> newestFirst;
  } cases[] = {
      {"FIELD_DOMINANCE: odd\n", {"Error reading CAMERA_SET", "Invalid value for FIELD_DOMINANCE."}},
      {"START_TIME: 1.5s\n", {"Error reading CAMERA_SET", "Invalid START_TIME"}},
      {"IMAGE_ROTATION: UP\n", {"Error reading CAMERA_SET", "Invalid value for IMAGE_ROTATION."}},
      {"FILM: 1\n", {"Error reading CAMERA_SET", "Unknown tag FILM."}},
      {"CAMERA_PARAMS {\n  CAMERA_ID: 1\n  FILM_BACK_HEIGHT: 0\n}\n",
       {"Error reading CAMERA_SET", "Invalid CAMERA_PARAMS", "Error reading FILM_BACK_HEIGHT\n",
        "Invalid value."}},
      // Beyond the float range: an infinite height would be written as "inf".
      {"CAMERA_PARAMS {\n  CAMERA_ID: 1\n  FILM_BACK_HEIGHT: 1e60\n}\n",
       {"Error reading CAMERA_SET", "Invalid CAMERA_PARAMS", "Error reading FILM_BACK_HEIGHT\n",
        "Invalid floating point value."}},
      {"MARKER {\n  LOCAL: 1 2 3\n}\n",
       {"Error reading CAMERA_SET", "Invalid MARKER", "No value specified for ID."}},
      {"MARKER {\n  ID: 3\n  LOCAL: 1 x\n}\n",
       {"Error reading CAMERA_SET", "Invalid MARKER", "Invalid LOCAL for marker 3."}},
      {"COLOR_DATA {\n  CAMERA_ID: 5000\n}\n",
       {"Error reading CAMERA_SET", "Invalid COLOR_DATA", "Invalid CAMERA_ID."}},
      {"COLOR_DATA {\n  MARKER_COLORS {\n  }\n}\n",
       {"Error reading CAMERA_SET", "Invalid COLOR_DATA", "Expecting CAMERA_ID."}},
      {"IMAGE_TRACKER {\n  MAX_ERROR: 0.5\n}\n",
       {"Error reading CAMERA_SET", "Invalid IMAGE_TRACKER", "No value specified for MARKER_ID."}},
      {"IMAGE_TRACKER {\n  MARKER_ID: 7\n}\nIMAGE_TRACKER {\n  MARKER_ID: 7\n}\n",
       {"Error reading CAMERA_SET", "Multiple image trackers specified for marker 7\n"}},
  };
  for (const Case& c : cases) {
    PendravineProject q;
    EXPECT_FALSE(readSet(q, c.body)) << c.body;
    std::vector<std::string> got = pvtest::messages();
    // Cuts the list to the length of the expected chain, so that older messages behind it do not
    // matter. A list that is too short is left as it is and fails the comparison.
    got.resize(std::min(got.size(), c.newestFirst.size()));
    EXPECT_EQ(got, c.newestFirst) << c.body;
  }
}

TEST_F(ProjectCameraSetsTest, ColoursParamsAndMarkers) {
  PendravineProject p;
  ASSERT_TRUE(
      readSet(p,
              "COLOR_DATA {\n  CAMERA_ID: 3\n  MARKER_COLORS {\n    ff0000\n  }\n  BACKGROUND_COLORS {\n"
              "  }\n}\nCAMERA_PARAMS {\n  CAMERA_ID: 2\n  FILM_BACK_HEIGHT: 0.5\n}\n"
              "CAMERA_PARAMS {\n  CAMERA_ID: 2\n  FILM_BACK_HEIGHT: 0.75\n}\n"
              "MARKER {\n  ID: 4\n  LOCAL: 1 2 3\n}\n"))
      << pvtest::newestMessage();
  const PendravineProject::CameraSet& d = p.cameraSets[0];
  // Entries are stored at camera id minus one, so a single block for camera 3 gives three entries,
  // of which 0 and 1 are fillers without colours.
  ASSERT_EQ(d.colorData.count(), 3);
  EXPECT_TRUE(d.colorData[0].markerColors.isEmpty());
  // The six hex digits fill the upper three bytes and the lowest byte is set to ff, so ff0000
  // becomes 0xff0000ff.
  EXPECT_EQ(d.colorData[2].markerColors[0], 0xff0000ffUL);
  ASSERT_EQ(d.cameraParams.count(), 2);
  // Camera 2 is given twice and the later height, 0.75, replaces 0.5. Camera 1 was not given at
  // all: its filler has a null height, which is distinct from a height of 0.
  EXPECT_TRUE(d.cameraParams[0].filmBackHeight.isNull());
  EXPECT_EQ(d.cameraParams[1].filmBackHeight.value(), 0.75f);
  ASSERT_EQ(d.markers.count(), 1);
  // The block has no weight entry, so this is the value a marker gets by default.
  EXPECT_EQ(d.markers[0].weight, 1.0f);
  const std::string body = writtenBody(p);
  EXPECT_EQ(body.find("CAMERA_ID: 1\n  MARKER"), std::string::npos);
  EXPECT_NE(body.find("  COLOR_DATA {\n    CAMERA_ID: 3\n    MARKER_COLORS {\n      ff0000\n    }\n"),
            std::string::npos)
      << body;
  PendravineProject back;
  std::istringstream in(written(p));
  ASSERT_TRUE(back.read(in)) << pvtest::newestMessage();
  // Comparing the two texts checks all written entries at once, without needing a comparison of
  // projects.
  EXPECT_EQ(written(back), written(p));
}

TEST_F(ProjectCameraSetsTest, ImageTrackers) {
  PendravineProject p;
  ASSERT_TRUE(readSet(p, "IMAGE_TRACKER {\n  MARKER_ID: 7\n}\n"));
  // The map is keyed by marker id, not by position. This reference points into p, so it must not
  // be used once p is read again below.
  const ImageTracker& t = p.cameraSets[0].imageTrackers.at(7);
  EXPECT_FALSE(t.usesDefaultSettings);
  EXPECT_EQ(t.templateImage.pixels, nullptr);
  EXPECT_EQ(writtenBody(p).find("TEMPLATE"), std::string::npos);

  // A 16 x 16 control-point image: a 12 x 12 template.
  std::string pixels;
  // The first value of each pixel is row * 16 + column, which makes it unique in the image.
  // Reading one value back thus tells which control point it came from.
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      pixels += "        " + std::to_string(r) + " " + std::to_string(c) + " " + std::to_string(r * 16 + c) +
                " 1 2 3\n";
  const std::string tracker =
      "IMAGE_TRACKER {\n  MARKER_ID: 9\n  PREPROCESSING: hue_only\n  TEMPLATE {\n    SIZE: 12 12\n"
      "    HOT_SPOT: 6 6.5\n    CONTROL_POINTS {\n      SIZE: 16 16\n      PIXELS {\n" +
      pixels + "      }\n    }\n  }\n}\n";
  ASSERT_TRUE(readSet(p, tracker)) << pvtest::newestMessage();
  const ImageTracker& u = p.cameraSets[0].imageTrackers.at(9);
  ASSERT_EQ(u.templateImage.width, 12);
  // The template is the control-point image without a border of two points on each side, hence 16
  // - 4 = 12. Its first pixel is control point (2, 2) with value 34, and its last one, (11, 11),
  // is control point (13, 13) with value 221.
  EXPECT_EQ(u.templateImage.at(0, 0).r, float(2 * 16 + 2));
  EXPECT_EQ(u.templateImage.at(11, 11).r, float(13 * 16 + 13));
  EXPECT_EQ(u.preprocessing, 5);
  EXPECT_EQ(u.hotSpot.y, 6.5f);
  EXPECT_NE(writtenBody(p).find("TEMPLATE {\n      SIZE: 12 12\n      HOT_SPOT: 6 6.5\n"), std::string::npos);
  PendravineProject back;
  std::istringstream in(written(p));
  ASSERT_TRUE(back.read(in)) << pvtest::newestMessage();
  EXPECT_EQ(written(back), written(p));

  PendravineProject bad;
  std::string wrong = tracker;
  // The 12 characters are eight spaces of indentation and "3 4 ". The column becomes 20, outside
  // the 16 columns, while the rest of the line stays valid.
  wrong.replace(wrong.find("        3 4 "), 12, "        3 20 ");
  EXPECT_FALSE(readSet(bad, wrong));
  const std::vector<std::string> messages = pvtest::messages();
  // The spelling "colunn" is that of the message itself and has to match it letter for letter. The
  // whole list is searched, so the place of the message in the chain is left open.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Invalid colunn."), messages.end());

  // A size below the smallest template is refused.
  PendravineProject small;
  EXPECT_FALSE(
      readSet(small,
              "IMAGE_TRACKER {\n  MARKER_ID: 2\n  TEMPLATE {\n    HOT_SPOT: 1 1\n"
              "    CONTROL_POINTS {\n      SIZE: 3 3\n      PIXELS {\n        0x1 010 1 1 1 1\n      }\n"
              "    }\n  }\n}\n"));

  // Default settings are not written, template or not.
  PendravineProject d;
  d.cameraSets.emplace_back();
  // The index operator creates the tracker with its default settings. It gets control points too,
  // so that a template exists and the missing block can be put down to the settings alone.
  d.cameraSets[0].imageTrackers[3].currentControlPoints.resize(8, 8);
  EXPECT_EQ(written(d).find("IMAGE_TRACKER"), std::string::npos);
}

// Camera ids and control-point sizes at each end of their range read; one
// beyond either end is refused.
TEST_F(ProjectCameraSetsTest, IdsAndSizesAtTheirLimitsReadAndOnePastAreRefused) {
  // The limits are taken from the class, so the cases move along when a limit is changed.
  const int maxId = PendravineProject::kMaxCameraId;
  const int minSide = PendravineProject::kMinControlPoints, maxSide = PendravineProject::kMaxControlPoints;
  auto colors = [](int id) { return "COLOR_DATA {\n  CAMERA_ID: " + std::to_string(id) + "\n}\n"; };
  auto params = [](int id) {
    return "CAMERA_PARAMS {\n  CAMERA_ID: " + std::to_string(id) + "\n  FILM_BACK_HEIGHT: 0.5\n}\n";
  };
  // One pixel line is enough for an image of any accepted size, since points that are not listed
  // stay at 0. The single point at 0 0 lies inside even the smallest image.
  auto points = [](int w, int h) {
    return "IMAGE_TRACKER {\n  MARKER_ID: 2\n  TEMPLATE {\n    HOT_SPOT: 1 1\n    CONTROL_POINTS {\n      "
           "SIZE: " +
           std::to_string(w) + " " + std::to_string(h) +
           "\n      PIXELS {\n        0 0 1 1 1 1\n      }\n    }\n  }\n}\n";
  };
  // An id out of range is reported differently by the two blocks: COLOR_DATA names the bad id
  // directly, while CAMERA_PARAMS reports the failed entry and then the bad value.
  const std::vector<std::string> badColors = {"Error reading CAMERA_SET", "Invalid COLOR_DATA",
                                              "Invalid CAMERA_ID."};
  const std::vector<std::string> badParams = {"Error reading CAMERA_SET", "Invalid CAMERA_PARAMS",
                                              "Error reading CAMERA_ID\n", "Invalid value."};
  const std::vector<std::string> badSize = {"Error reading CAMERA_SET", "Error reading TEMPLATE\n",
                                            "Error reading CONTROL_POINTS\n", "Error reading SIZE\n"};
  // Width and height are pushed over their limits one at a time, with the other side at its
  // minimum, so a check missing for one side would show.
  struct Case {
    std::string body;
    std::vector<std::string> newestFirst;  // empty: it reads
  } cases[] = {
      {colors(maxId), {}},
      {colors(maxId + 1), badColors},
      {colors(1), {}},
      {colors(0), badColors},
      {params(maxId), {}},
      {params(maxId + 1), badParams},
      {params(1), {}},
      {params(0), badParams},
      {points(minSide, minSide), {}},
      {points(minSide - 1, minSide), badSize},
      {points(minSide, minSide - 1), badSize},
      {points(maxSide, minSide), {}},
      {points(maxSide + 1, minSide), badSize},
      {points(minSide, maxSide), {}},
      {points(minSide, maxSide + 1), badSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    VtGlobalExceptionHandler().clear();
    PendravineProject p;
    // An empty chain stands for a body that reads. In that case the list of messages is cut to
    // nothing below, so the return value is the actual check.
    EXPECT_EQ(readSet(p, c.body), c.newestFirst.empty());
    std::vector<std::string> got = pvtest::messages();
    got.resize(std::min(got.size(), c.newestFirst.size()));
    EXPECT_EQ(got, c.newestFirst);
  }
}

// Rows and columns read as C integers; a hot spot of -1 -1 is none.
TEST_F(ProjectCameraSetsTest, TemplateRowsAndHotSpot) {
  // The size of 17 makes 16 the last valid index, so 0x10 is accepted and 0x11 is one too many.
  auto tracker = [](const std::string& hotSpot, const std::string& lines) {
    return "IMAGE_TRACKER {\n  MARKER_ID: 4\n  TEMPLATE {\n    HOT_SPOT: " + hotSpot +
           "\n    CONTROL_POINTS {\n      SIZE: 17 17\n      PIXELS {\n" + lines + "      }\n    }\n  }\n}\n";
  };
  PendravineProject p;
  // 0x10 is 16 and 010 is octal, so 8. The two lines swap the numbers and carry different values,
  // which would reveal a mix-up of rows and columns or a decimal reading of 010.
  ASSERT_TRUE(readSet(p, tracker("-1 0", "        0x10 010 7 7 7 7\n        010 0x10 8 8 8 8\n")))
      << pvtest::newestMessage();
  const ImageTracker& t = p.cameraSets[0].imageTrackers.at(4);
  // The accessor takes the column first and the row second, the reverse of the order in the file.
  EXPECT_EQ(t.referenceControlPoints.at(8, 16).r, 7.0f) << "row 0x10, column 010";
  EXPECT_EQ(t.referenceControlPoints.at(16, 8).r, 8.0f) << "row 010, column 0x10";
  EXPECT_EQ(t.referenceControlPoints.at(0, 0).r, 0.0f);
  EXPECT_EQ(t.hotSpot.x, -1.0f) << "only -1 -1 counts as none";

  // The last two cases give 17 once in hex as a row and once in octal as a column; both are one
  // past the last index.
  struct Case {
    std::string hotSpot, lines;
    std::vector<std::string> newestFirst;
  } cases[] = {
      {"-1 -1",
       "        0 0 1 1 1 1\n",
       {"Error reading CAMERA_SET", "Error reading TEMPLATE\n", "No value specified for HOT_SPOT."}},
      {"2 2",
       "        0x11 0 1 1 1 1\n",
       {"Error reading CAMERA_SET", "Error reading TEMPLATE\n", "Error reading CONTROL_POINTS\n",
        "Invalid row."}},
      {"2 2",
       "        0 021 1 1 1 1\n",
       {"Error reading CAMERA_SET", "Error reading TEMPLATE\n", "Error reading CONTROL_POINTS\n",
        "Invalid colunn."}},
  };
  for (const Case& c : cases) {
    PendravineProject q;
    EXPECT_FALSE(readSet(q, tracker(c.hotSpot, c.lines))) << c.hotSpot << " " << c.lines;
    // The list is compared uncut here, so nothing left over from an earlier case may stand behind
    // the chain.
    EXPECT_EQ(pvtest::messages(), c.newestFirst) << c.hotSpot << " " << c.lines;
    // The tracker itself is accepted, without a template.
    ASSERT_EQ(q.cameraSets[0].imageTrackers.count(4), 1u) << c.lines;
    EXPECT_EQ(q.cameraSets[0].imageTrackers.at(4).currentControlPoints.pixels, nullptr);
  }
}

// A checked-in project of two camera sets with every entry a camera set
// can write reads and writes back to its own bytes.
TEST_F(ProjectCameraSetsTest, GoldenProject) {
  // Keeps the result independent of the value VYR_DATA_DIR has on the machine running the test.
  pvtest::ScopedEnv noDataDir("VYR_DATA_DIR", nullptr);
  // Joined by the compiler, so PV_TEST_DATA_DIR must be defined as a string literal.
  const std::string path = PV_TEST_DATA_DIR "/camera_sets.pvp";
  const std::string bytes = pvtest::TempDir::read(path);
  PendravineProject p;
  ASSERT_TRUE(p.readFile(path.c_str())) << pvtest::newestMessage();
  ASSERT_EQ(p.cameraSets.size(), 2u);
  const PendravineProject::CameraSet& a = p.cameraSets[0];
  const PendravineProject::CameraSet& b = p.cameraSets[1];
  EXPECT_EQ(cameraSetKindOf(a), kCameraSetTake);
  EXPECT_EQ(cameraSetKindOf(b), kCameraSetImageSequence);
  EXPECT_EQ(b.imageEnd, 100);
  EXPECT_EQ(a.fieldDominance, 2);
  EXPECT_EQ(a.imageRotation, 1);
  EXPECT_EQ(b.imageRotation, 3);
  EXPECT_EQ(a.imageFrameOffset, -3);
  EXPECT_EQ(a.frameRate, 59.94f);
  // Marked lines come back unmarked, "X}" as "}" and "XX}" as "X}".
  const std::string raw = a.rawData.contents.chars();
  EXPECT_NE(raw.find("\nKEY {\nX}\n}\n  # not a comment\n\n\n"), std::string::npos) << raw;
  EXPECT_EQ(a.rawData.path, "/capture/day1/walk.raw");
  EXPECT_NE(std::string(a.globIds.contents.chars()).find("! 1 2 -1\nKEY {\nX}\n"), std::string::npos);
  EXPECT_EQ(b.calibration.path, "/capture/day1/cam2.cal");
  // Just a path was given, and reading the project does not load the file behind it into the
  // contents.
  EXPECT_TRUE(b.calibration.contents.isNull());
  // The calibration text is kept as read and is a calibration of two cameras.
  VhCalibration calibration;
  std::istringstream calibrationText(a.calibration.contents.chars());
  ASSERT_TRUE(calibration.read(calibrationText)) << pvtest::newestMessage();
  EXPECT_EQ(calibration.cameraCount(), 2);
  ASSERT_EQ(a.markers.count(), 2);
  EXPECT_EQ(a.markers[1].local.x, 0.0f);
  ASSERT_EQ(a.animations.count(), 1);
  EXPECT_EQ(a.animations[0].name(), "walk");
  ASSERT_EQ(a.colorData.count(), 2);
  EXPECT_TRUE(a.colorData[0].markerColors.isEmpty());
  EXPECT_EQ(a.colorData[1].backgroundColors.count(), 1);
  ASSERT_EQ(a.cameraParams.count(), 2);
  EXPECT_TRUE(a.cameraParams[1].filmBackHeight.isNull());
  const ImageTracker& t = a.imageTrackers.at(1);
  // With the border of two points on each side, a template of 1 x 2 comes from control points 5
  // wide and 6 high. Template pixel (0, 1) is then column 2, row 3 of the control points.
  ASSERT_EQ(t.templateImage.width, 1);
  ASSERT_EQ(t.templateImage.height, 2);
  EXPECT_EQ(t.templateImage.at(0, 1).g, 0.666667f) << "control point (3, 2)";
  EXPECT_EQ(t.referenceControlPoints.at(3, 5).r, 123457.0f);
  EXPECT_EQ(a.imageTrackers.at(2).templateImage.pixels, nullptr);
  EXPECT_EQ(b.imageTrackers.at(3).searchExtension, 0u);

  // The checked-in file fixes the format down to the byte. A change to the order, indentation or
  // number format of the writer makes this fail until the file is changed with it.
  EXPECT_EQ(written(p), bytes);
  pvtest::TempDir dir;
  ASSERT_TRUE(p.writeFile(dir.file("again.pvp").c_str())) << pvtest::newestMessage();
  EXPECT_EQ(pvtest::TempDir::read(dir.file("again.pvp")), bytes);
}

TEST_F(ProjectCameraSetsTest, DocumentsInline) {
  VhCalibrationData data;
  data.setCameraCount(2);
  // Each camera takes 11 coefficients. The last one has more digits than a short decimal form
  // keeps, so the equality check further down also tests the precision of the written numbers.
  data.setCameraCoefficients(0, VtArray<float>{1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.123456789f});
  data.setCameraCoefficients(1, VtArray<float>{-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11});
  VhCalibration calibration(data);
  std::ostringstream text;
  ASSERT_TRUE(calibration.write(text));

  PendravineProject p;
  p.cameraSets.emplace_back();
  PendravineProject::CameraSet& d = p.cameraSets[0];
  d.calibration.contents = text.str().c_str();
  // Each line is written with an X in front. "X}" therefore becomes "XX}" and is not mistaken for
  // the end of the block, and the two leading spaces of the last line survive.
  d.rawData.contents = "KEY {\nX}\n  indented\n";
  d.rawData.path = "/r/take.raw";
  // Unmarked, the first line would close the block and the second would be dropped as a comment.
  d.globIds.contents = "}\n#not a comment\n";
  const std::string file = written(p);
  EXPECT_NE(file.find("  RAW_DATA {\nXKEY {\nXX}\nX  indented\n  }\n  RAW_DATA_FILE: /r/take.raw\n"),
            std::string::npos)
      << file;
  PendravineProject back;
  std::istringstream in(file);
  ASSERT_TRUE(back.read(in)) << pvtest::newestMessage();
  const PendravineProject::CameraSet& b = back.cameraSets[0];
  EXPECT_EQ(b.rawData.contents, d.rawData.contents);
  EXPECT_EQ(b.rawData.path, "/r/take.raw");
  EXPECT_EQ(b.globIds.contents, d.globIds.contents);
  // The calibration is not marked: it comes back as the tag reader gives
  // it (without indentation) and reads to the same calibration.
  VhCalibration read;
  std::istringstream calibrationText(b.calibration.contents.chars());
  ASSERT_TRUE(read.read(calibrationText)) << pvtest::newestMessage();
  EXPECT_TRUE(read == calibration);
  // From then on the project gives its own bytes.
  const std::string again = written(back);
  PendravineProject third;
  std::istringstream in2(again);
  ASSERT_TRUE(third.read(in2));
  EXPECT_EQ(written(third), again);
}

}  // namespace

namespace {

// Numbers beyond the float or int range are refused as a word would be,
// and no infinite or NaN value is written where the reader refuses it.
TEST_F(ProjectCameraSetsTest, ValuesBeyondTheirRangeAreRefusedAndNeverWritten) {
  // 3.5e38 lies just above the largest float, about 3.403e38. 4294967297 is 2^32 + 1, which would
  // become the valid camera id 1 if it were cut to 32 bits.
  const char* const refused[] = {
      "START_TIME: 3.5e38\n",
      "FRAME_RATE: -3.5e38\n",
      "PLACEMENT_OFFSET: 1 3.5e38\n",
      "TRANSLATION: 1 2 -1e39\n",
      "MARKER {\n  ID: 3\n  LOCAL: 3.5e38 0 0\n}\n",
      "CAMERA_PARAMS {\n  CAMERA_ID: 4294967297\n}\n",
  };
  for (const char* body : refused) {
    PendravineProject p;
    EXPECT_FALSE(readSet(p, body)) << body;
  }
  // The list of sync frames ends at the first entry that is not an int.
  PendravineProject sync;
  // The oversized entry does not fail the read, but it ends the list, so the valid 7 behind it is
  // lost as well.
  ASSERT_TRUE(readSet(sync, "SYNC_POINT_FRAMES: 5 4294967297 7\n"));
  ASSERT_EQ(sync.cameraSets[0].syncPointFrames.count(), 1);
  EXPECT_EQ(sync.cameraSets[0].syncPointFrames[0], 5);

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each one spoils a
    // single field.
    void (*spoil)(PendravineProject::CameraSet&, float);
  } cases[] = {
      {"start time", [](PendravineProject::CameraSet& s, float v) { s.startTime = v; }},
      {"placement offset", [](PendravineProject::CameraSet& s, float v) { s.placementOffset[1] = v; }},
      {"translation", [](PendravineProject::CameraSet& s, float v) { s.translation.z = v; }},
  };
  for (const Case& c : cases) {
    for (float bad : {HUGE_VALF, -HUGE_VALF, NAN}) {
      PendravineProject p;
      // A fresh, valid set for each value makes the spoiled field the one reason for the write to
      // fail.
      ASSERT_TRUE(readSet(p, "TAKE: /t/a.tak\n"));
      c.spoil(p.cameraSets[0], bad);
      VtGlobalExceptionHandler().clear();
      std::ostringstream out;
      EXPECT_FALSE(p.write(out)) << c.what << " " << bad;
      EXPECT_EQ(pvtest::messages(), std::vector<std::string>{"Invalid floating point value."}) << c.what;
    }
  }
  // The reader takes any leading number for the gamma, infinite ones too.
  PendravineProject gamma;
  // The gamma is the exception to the rule above: infinity is read and also written, so such a
  // project can still be saved.
  ASSERT_TRUE(readSet(gamma, "TAKE: /t/a.tak\nGAMMA: inf\n"));
  EXPECT_NE(written(gamma).find("GAMMA: inf\n"), std::string::npos);
}

}  // namespace
