/*
 * Exercises the camera parameters text format in both directions. Reading tests mostly feed
 * entries straight to read(), which expects the header to be consumed already, and compare the
 * stored values or the exact messages left in the process-wide error chain. Writing tests compare
 * the full text, read it back, or provoke a failure. Because the chain and the params object
 * outlive a single read, tests that loop over cases reset both before each one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "setup/CameraParams.h"
#include "setup/tests/SetupFixtures.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"

namespace {

// The two lines write() puts before the entries. Texts given to readText leave them out.
const char* kHeader = "Zentu Studios Camera Parameters File\nv1.00\n";

class CameraParamsFileTest : public setuptest::Test {
 protected:
  // Reads the entries after the header; the messages oldest first.
  bool readText(const std::string& entries) {
    std::istringstream in(entries);
    return params.read(in);
  }
  // Reads the shared chain without clearing it, so messages from an earlier call stay visible
  // until something clears them.
  std::vector<std::string> reported() { return pvtest::messagesOldestFirst(VtGlobalExceptionHandler()); }

  std::string writeFileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Google Test builds a new fixture object for each test, so this starts out empty every time;
  // within a test, a second read needs a fresh CameraParams.
  CameraParams params;
};

// Lengths are held in inches and angles in radians: 10 CM / 2.54 = 3.937, 25.4 MM = 1, and 90 DEG
// = 1.5708. FOV_X has no unit word here and is taken as degrees, so 45 becomes 0.7854.
TEST_F(CameraParamsFileTest, UnitWordsConvertIntoTheInternalUnit) {
  ASSERT_TRUE(
      readText("TRANSLATION: 10 20 30 CM\nFOV_X: 45\nFOCAL_LENGTH: 25.4 MM\nROTATION: 90 0 -180 DEG\n"));
  EXPECT_TRUE(reported().empty());
  ASSERT_FALSE(params.translation.isNull());
  EXPECT_NEAR(params.translation.value().x, 3.937008f, 1e-5);
  EXPECT_NEAR(params.translation.value().y, 7.874016f, 1e-5);
  EXPECT_NEAR(params.translation.value().z, 11.811024f, 1e-5);
  EXPECT_NEAR(params.fovX.value(), 0.7853982f, 1e-6);
  EXPECT_TRUE(params.fovY.isNull());
  EXPECT_NEAR(params.focalLength.value(), 1.0f, 1e-6);
  EXPECT_NEAR(params.rotation.value().x, 1.5707963f, 1e-6);
  EXPECT_NEAR(params.rotation.value().z, -3.1415927f, 1e-6);
}

// Unlike TRANSLATION, which must name its unit, POSITION takes none and fills the same translation
// field unconverted.
TEST_F(CameraParamsFileTest, PositionIsInchesWithoutUnitWord) {
  ASSERT_TRUE(readText("POSITION: 10 20 30\n"));
  EXPECT_EQ(params.translation.value().y, 20.0f);
}

TEST_F(CameraParamsFileTest, TopLevelErrors) {
  struct Case {
    const char* text;
    std::vector<std::string> messages;
  };
  // Messages are listed oldest first, so the cause precedes the summary. The count in the summary
  // is the number of values accepted before reading stopped: 1 for "1 1e60 3", whose second number
  // overflows a float, and 0 for a repeated TRANSLATION, which is refused before its numbers are
  // taken.
  const Case cases[] = {
      {"TRANSLATION: 10 20 30\n", {"Invalid units (NONE) specified for TRANSLATION."}},
      {"POSITION: 10 20 30 IN\n", {"Invalid units (IN) specified for POSITION."}},
      {"FOV_X: 1 IN\n", {"Invalid units (IN) specified for FOV_X."}},
      {"TRANSLATION: 1 2 CM\n",
       {"3 values should have been specified for TRANSLATION, but only 2 were actually specified."}},
      {"TRANSLATION: 1 2 3 4 CM\n",
       {"3 values should have been specified for TRANSLATION, but only 4 were actually specified."}},
      {"TRANSLATION: 1 2 3 CM\nTRANSLATION: 1 2 3 CM\n",
       {"Multiple values specified for TRANSLATION.",
        "3 values should have been specified for TRANSLATION, but only 0 were actually specified."}},
      {"TRANSLATION: 1 1e60 3 CM\n",
       {"Invalid floating point value.", "Invalid value specified for TRANSLATION.",
        "3 values should have been specified for TRANSLATION, but only 1 were actually specified."}},
      {"ROTATION_MATRIX {\n1 0 0\n0 1e60 0\n0 0 1\n}\n",
       {"Invalid floating point value.", "Invalid value specified for ROTATION_MATRIX."}},
      {"ROTATION_ORDER: ZY\n", {"Invalid value specified for ROTATION_ORDER"}},
      {"IMAGE_SIZE: 640\n", {"Wrong number of values specified for IMAGE_SIZE\n"}},
      {"IMAGE_SIZE: 640 x\n", {"Invalid integer value.", "Invalid value specified for IMAGE_SIZE."}},
      {"ROTATION_MATRIX {\n1 0 0\n0 1 0\n}\n", {"Could not read row 3\n"}},
      {"ROTATION_MATRIX {\n1 0 0\n0 q 0\n0 0 1\n}\n",
       {"Invalid floating point value.", "Invalid value specified for ROTATION_MATRIX."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    // Without a fresh object, a translation left by one case would make the next case fail as a
    // repeated value.
    params = CameraParams();
    EXPECT_FALSE(readText(c.text));
    EXPECT_EQ(reported(), c.messages);
  }
}

// A true result does not imply an empty chain: the stray word leaves a message, yet 90 is still
// stored, converted from degrees. Callers that need to know about such input must look at the
// chain too.
TEST_F(CameraParamsFileTest, WordAfterNumbersIsReportedButTheReadGoesOn) {
  EXPECT_TRUE(readText("FOV_Y: 90 DEGREES\n"));
  EXPECT_NEAR(params.fovY.value(), 1.5707963f, 1e-6);
  ASSERT_FALSE(reported().empty());
  EXPECT_EQ(reported().back(), "Invalid value specified for FOV_Y.");
}

TEST_F(CameraParamsFileTest, RotationOrderLetters) {
  ASSERT_TRUE(readText("ROTATION_ORDER: ZYX\n"));
  // Axes are numbered X = 1, Y = 2, Z = 3, in the order of the letters.
  EXPECT_EQ(std::vector<int>(params.rotationOrder.begin(), params.rotationOrder.end()),
            (std::vector<int>{3, 2, 1}));
  params = CameraParams();
  ASSERT_TRUE(readText("ROTATION_ORDER: xyz\n"));
  // Letters are case-sensitive. Lower case ones read as 0 for each place, with neither a failure
  // nor a message.
  EXPECT_EQ(std::vector<int>(params.rotationOrder.begin(), params.rotationOrder.end()),
            (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(reported().empty());
  params = CameraParams();
  ASSERT_TRUE(readText("IMAGE_SIZE: 640 480\n"));
  // Without a ROTATION_ORDER line, a successful read fills in the order X, Y, Z.
  EXPECT_EQ(std::vector<int>(params.rotationOrder.begin(), params.rotationOrder.end()),
            (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(params.imageSize.value().height, 480);
}

// A frame is stored once its whole block has been read without error, so a bad block leaves no
// partial frame behind. The closing message names the frame by its id relative to the base frame,
// not by the number in the file.
TEST_F(CameraParamsFileTest, FrameErrors) {
  struct Case {
    const char* text;
    std::vector<std::string> messages;
    int framesKept;
  };
  // Serves the check after the table, where one stored frame has to precede the failing one.
  const char* good = "FRAME {\n  FRAME_ID: 2\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 0 0 0 RAD\n}\n";
  // The named id is FRAME_ID - BASE_FRAME + 1: 3 - 5 + 1 = -1 in the second case. In the fourth,
  // 2147483647 + 2147483647 + 1 = 4294967295 does not fit a 32-bit int, so the expected message
  // holds only if the sum is formed in a wider type.
  const Case cases[] = {
      {"FRAME {\n  FRAME_ID: 5\n  ROTATION: 0 0 0 DEG\n}\n",
       {"No value specified for TRANSLATION.",
        "3 values should have been specified for TRANSLATION, but only 0 were actually specified.",
        "Error reading first frame."},
       0},
      {"BASE_FRAME: 5\nFRAME {\n  FRAME_ID: 3\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 0 0 0 DEG\n}\n",
       {"Invalid frame id.", "Error reading frame -1."},
       0},
      {"FRAME {\n  FRAME_ID: 1000001\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 0 0 0 DEG\n}\n",
       {"Invalid frame id.", "Error reading frame 1000001."},
       0},
      {"BASE_FRAME: -2147483647\nFRAME {\n  FRAME_ID: 2147483647\n  TRANSLATION: 1 2 3 IN\n"
       "  ROTATION: 0 0 0 DEG\n}\n",
       {"Invalid frame id.", "Error reading frame 4294967295."},
       0},
      {"FRAME {\n  FRAME_ID: 7\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 0 0 0 DEG\n  FOV_X: 1 CM\n}\n",
       {"Invalid units (CM) specified for FOV_X.", "Error reading frame 7."},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    params = CameraParams();
    EXPECT_FALSE(readText(c.text));
    EXPECT_EQ(reported(), c.messages);
    EXPECT_EQ(params.frames.count(), c.framesKept);
  }
  // A failure after a stored frame names it.
  VtGlobalExceptionHandler().clear();
  params = CameraParams();
  // The second block lacks its TRANSLATION, so the message refers to the last stored frame, 2,
  // instead of the failing block's own id. The frame read before the failure is kept.
  EXPECT_FALSE(readText(std::string(good) + "FRAME {\n  FRAME_ID: 3\n}\n"));
  EXPECT_EQ(reported().back(), "Error reading frame after frame 2.");
  EXPECT_EQ(params.frames.count(), 1);
}

// Frame ids count from the base frame: the first and the last id it allows
// read, one beyond either end is refused.
TEST_F(CameraParamsFileTest, FrameIdsAtTheirLimitsReadAndOnePastAreRefused) {
  auto frameText = [](int base, long long id) {
    return "BASE_FRAME: " + std::to_string(base) + "\nFRAME {\n  FRAME_ID: " + std::to_string(id) +
           "\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 0 0 0 RAD\n}\n";
  };
  const int max = kCameraParamsMaxFrameId;
  const std::string past = std::to_string(max + 1);
  // Worked through fileId - base + 1: base 0 with id max - 1 gives max and is accepted, while id
  // max gives max + 1 and is refused. Base -5 with id -5 gives 1, the lowest id; id -6 gives 0,
  // which is reported as the first frame and not by number.
  struct Case {
    int base;
    long long fileId;     // the id in the file
    int stored;           // 0: refused
    std::string refusal;  // the message that names the frame
  } cases[] = {
      {1, max, max, ""},
      {1, max + 1LL, 0, "Error reading frame " + past + "."},
      {0, max - 1LL, max, ""},
      {0, max, 0, "Error reading frame " + past + "."},
      {-5, -5, 1, ""},
      {-5, -6, 0, "Error reading first frame."},
      {1, -1, 0, "Error reading frame -1."},
  };
  for (const Case& c : cases) {
    const std::string text = frameText(c.base, c.fileId);
    SCOPED_TRACE(text);
    VtGlobalExceptionHandler().clear();
    params = CameraParams();
    // Stored ids start at 1, which leaves 0 free to mark a refused case.
    EXPECT_EQ(readText(text), c.stored != 0);
    if (c.stored) {
      EXPECT_TRUE(reported().empty());
      ASSERT_EQ(params.frames.count(), 1);
      EXPECT_EQ(params.frames[0]->frameId, c.stored);
    } else {
      EXPECT_EQ(reported(), (std::vector<std::string>{"Invalid frame id.", c.refusal}));
      EXPECT_EQ(params.frames.count(), 0);
    }
  }
}

// With base 0, file ids 0 and 4 are stored as 1 and 5. The text also carries an unknown top-level
// key and a POSITION inside a frame, whose value is not even a number; both must be skipped
// without a message.
TEST_F(CameraParamsFileTest, FramesAreStoredRelativeToTheBaseFrame) {
  ASSERT_TRUE(
      readText("BASE_FRAME: 0\nUNKNOWN_KEY: 9\nFRAME {\n  FRAME_ID: 0\n  TRANSLATION: 2.54 0 0 CM\n"
               "  ROTATION: 0 0 0 DEG\n  POSITION: what\n  FOV_Y: 30\n}\n"
               "FRAME {\n  FRAME_ID: 4\n  TRANSLATION: 0 0 0 IN\n  ROTATION: 1 2 3 RAD\n}\n"));
  EXPECT_TRUE(reported().empty());
  ASSERT_EQ(params.frames.count(), 2);
  EXPECT_EQ(params.frames[0]->frameId, 1);
  EXPECT_NEAR(params.frames[0]->translation.value().x, 1.0f, 1e-6);
  EXPECT_NEAR(params.frames[0]->fovY.value(), 0.5235988f, 1e-6);
  // Optional lens values a frame does not give stay null.
  EXPECT_TRUE(params.frames[0]->focalLength.isNull());
  EXPECT_EQ(params.frames[1]->frameId, 5);
  EXPECT_EQ(params.frames[1]->rotation.value().z, 3.0f);
}

TEST_F(CameraParamsFileTest, ReadFileChecksOpeningAndHeader) {
  pvtest::TempDir dir;
  const std::string missing = dir.path() + "/none.cam";
  EXPECT_FALSE(params.readFile(missing.c_str()));
  const auto afterMissing = reported();
  ASSERT_FALSE(afterMissing.empty());
  VtGlobalExceptionHandler().clear();
  // Opening errors must be exactly those of VtCheckReadable, so readFile may add no message of its
  // own for a missing file.
  EXPECT_FALSE(VtCheckReadable(missing.c_str()));
  EXPECT_EQ(afterMissing, reported());

  const std::string wrong = dir.path() + "/wrong.cam";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(wrong) << "Some Other File\nv1.00\nTRANSLATION: 1 2 3 CM\n";
  // The chain still holds the messages of the check above, so the exact comparison that follows
  // also requires readFile to clear it first.
  EXPECT_FALSE(params.readFile(wrong.c_str()));
  EXPECT_EQ(reported(), (std::vector<std::string>{"Invalid datafile header id.",
                                                  "File is not a Zentu Studios Camera Parameters File"}));
  // A wrong header stops the read before any entry is taken, even though the TRANSLATION line
  // below it is valid.
  EXPECT_TRUE(params.translation.isNull());
}

// Shared by the writing tests. It sets every kind of top-level entry except fovY, which stays null
// to show that an unset value writes no line; the two frames carry different lens values for the
// same reason. Changing a number here means changing the expected text too.
CameraParams sampleParams() {
  CameraParams p;
  p.cameraAperture = CameraParams::FloatPair{0.825f, 0.446f};
  p.translation = VtPoint(12.5f, -3.25f, 100.0f);
  p.rotation = VtPoint(0.1f, -1.2f, 3.0f);
  p.rotationOrder.append(3);
  p.rotationOrder.append(1);
  p.rotationOrder.append(2);
  p.imageSize = CameraParams::IntPair{720, 486};
  p.focalLength = 1.377953f;
  p.rotationMatrix = VtMatrix3(VtPoint(1, 0, 0), VtPoint(0, 0.5f, -0.8660254f), VtPoint(0, 0.8660254f, 0.5f));
  p.fovX = 0.5f;
  CameraParams::Frame* f = p.addFrame(3);
  f->translation = VtPoint(1, 2, 3);
  f->rotation = VtPoint(0, 0.25f, 0);
  f->fovY = 0.75f;
  f = p.addFrame(9);
  f->translation = VtPoint(-1, -2, -3);
  f->rotation = VtPoint(0.5f, 0, 0);
  f->focalLength = 2.0f;
  return p;
}

TEST_F(CameraParamsFileTest, WrittenFileMatchesTheLineOrder) {
  std::ostringstream out;
  ASSERT_TRUE(sampleParams().write(out));
  // Inches go out as CM or MM and radians as DEG: 12.5 * 2.54 = 31.75, 1.377953 * 25.4 = 35, 0.1
  // rad = 5.729578. Triples and matrix rows show up to eight significant digits, fields of view
  // six. BASE_FRAME is written as 1, so stored ids appear unchanged and read back the same: 3 - 1
  // + 1 = 3.
  EXPECT_EQ(out.str(), std::string(kHeader) +
                           "CAMERA_APERTURE: 0.825 0.446 IN\n"
                           "TRANSLATION: 31.75 -8.2550001 254 CM\n"
                           "ROTATION: 5.729578 -68.754936 171.88734 DEG\n"
                           "ROTATION_ORDER: ZXY\n"
                           "IMAGE_SIZE: 720 486\n"
                           "FOCAL_LENGTH: 35 MM\n"
                           "ROTATION_MATRIX {\n"
                           "  1 0 0\n"
                           "  0 0.5 -0.86602539\n"
                           "  0 0.86602539 0.5\n"
                           "}\n"
                           "FOV_X: 28.6479 DEG\n"
                           "BASE_FRAME: 1\n"
                           "FRAME {\n"
                           "  FRAME_ID: 3\n"
                           "  TRANSLATION: 2.54 5.0799999 7.6199999 CM\n"
                           "  ROTATION: 0 14.323945 0 DEG\n"
                           "  FOV_Y: 42.9718 DEG\n"
                           "}\n"
                           "FRAME {\n"
                           "  FRAME_ID: 9\n"
                           "  TRANSLATION: -2.54 -5.0799999 -7.6199999 CM\n"
                           "  ROTATION: 28.64789 0 0 DEG\n"
                           "  FOCAL_LENGTH: 50.8 MM\n"
                           "}\n");
}

TEST_F(CameraParamsFileTest, ShortRotationOrderWritesDashes) {
  CameraParams p;
  std::ostringstream out;
  ASSERT_TRUE(p.write(out));
  EXPECT_NE(out.str().find("ROTATION_ORDER: ---\n"), std::string::npos);
  p.rotationOrder.append(2);
  // 7 is no axis number and the third place is missing; both become a dash, after the Y for 2. The
  // write still succeeds.
  p.rotationOrder.append(7);
  std::ostringstream out2;
  ASSERT_TRUE(p.write(out2));
  EXPECT_NE(out2.str().find("ROTATION_ORDER: Y--\n"), std::string::npos);
}

// The tolerances allow for the unit conversion and the rounding to decimal text. The focal length,
// for example, is written as 35 MM and returns as 35 / 25.4 = 1.3779528, which is within 1e-5 of
// 1.377953.
TEST_F(CameraParamsFileTest, WriteAndReadBack) {
  pvtest::TempDir dir;
  const std::string path = dir.path() + "/cam.cam";
  const CameraParams p = sampleParams();
  ASSERT_TRUE(p.writeFile(path.c_str()));
  CameraParams q;
  ASSERT_TRUE(q.readFile(path.c_str())) << VtGlobalExceptionHandler().toStr().chars();
  EXPECT_TRUE(reported().empty());
  EXPECT_NEAR(q.cameraAperture.value().width, 0.825f, 1e-6);
  EXPECT_NEAR(q.translation.value().y, -3.25f, 1e-5);
  EXPECT_NEAR(q.rotation.value().y, -1.2f, 1e-6);
  EXPECT_NEAR(q.focalLength.value(), 1.377953f, 1e-5);
  EXPECT_NEAR(q.fovX.value(), 0.5f, 1e-5);
  EXPECT_TRUE(q.fovY.isNull());
  // The matrix has no unit to convert, so only the decimal rounding counts and the tolerance can
  // be tighter.
  EXPECT_NEAR(q.rotationMatrix.value()[1][2], -0.8660254f, 1e-7);
  EXPECT_EQ(q.imageSize.value().width, 720);
  EXPECT_EQ(std::vector<int>(q.rotationOrder.begin(), q.rotationOrder.end()), (std::vector<int>{3, 1, 2}));
  ASSERT_EQ(q.frames.count(), 2);
  EXPECT_EQ(q.frames[0]->frameId, 3);
  EXPECT_EQ(q.frames[1]->frameId, 9);
  EXPECT_NEAR(q.frames[0]->fovY.value(), 0.75f, 1e-5);
  EXPECT_NEAR(q.frames[1]->focalLength.value(), 2.0f, 1e-5);
  EXPECT_NEAR(q.frames[1]->translation.value().z, -3.0f, 1e-5);
}

TEST_F(CameraParamsFileTest, UnwritablePathsAreReported) {
  pvtest::TempDir dir;
  const std::string path = dir.path() + "/sub";
  // A folder in the file's place.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_FALSE(sampleParams().writeFile(path.c_str()));
  EXPECT_FALSE(reported().empty());
  // The second way to fail: the parent folders do not exist, and writeFile must report that
  // instead of creating them.
  const std::string missingDir = dir.path() + "/no/such/cam.cam";
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(sampleParams().writeFile(missingDir.c_str()));
  EXPECT_FALSE(reported().empty());
}

}  // namespace

namespace {

// Values are written in the file's units: one that overflows the float
// range there, or is infinite or NaN, fails the save instead of being
// written as a word the reader refuses.
TEST_F(CameraParamsFileTest, ValuesThatDoNotFitTheFileUnitsAreNotWritten) {
  // A float reaches about 3.4e38. 3e38 inches fit, but 3e38 * 2.54 = 7.6e38 cm does not; likewise
  // 2e37 * 25.4 = 5.1e38 mm. The check therefore has to look at the converted value, not the
  // stored one.
  struct Case {
    const char* what;
    void (*spoil)(CameraParams&);
  } cases[] = {
      {"translation in cm", [](CameraParams& p) { p.translation = VtPoint(0, 3e38f, 0); }},
      {"focal length in mm", [](CameraParams& p) { p.focalLength = 2e37f; }},
      {"field of view", [](CameraParams& p) { p.fovX = NAN; }},
      {"rotation matrix",
       [](CameraParams& p) {
         VtMatrix3 m;
         // Matrix elements are written without conversion, so an infinite one is set directly.
         m[1][2] = HUGE_VALF;
         p.rotationMatrix = m;
       }},
  };
  for (const Case& c : cases) {
    CameraParams p;
    c.spoil(p);
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    EXPECT_FALSE(p.write(out)) << c.what;
    // One message per failed save: the write stops at the bad value and adds no summary.
    EXPECT_EQ(reported(), std::vector<std::string>{"Invalid floating point value."}) << c.what;
  }
  // Near the limit, but within it in the file's unit.
  CameraParams p;
  // 1e38 inches become 2.54e38 cm, still below the float limit.
  p.translation = VtPoint(0, 1e38f, 0);
  VtGlobalExceptionHandler().clear();
  std::ostringstream out;
  ASSERT_TRUE(p.write(out));
  std::istringstream in(out.str());
  CameraParams back;
  // read() starts at the entries, so the two header lines that write() produced must be consumed
  // first.
  VtReadDataFileHeader(in, CameraParams::kFileMagic, VtGlobalExceptionHandler(), 1.0f);
  ASSERT_TRUE(back.read(in)) << out.str();
  // Dividing by 1e38 turns this into a relative comparison; an absolute tolerance would mean
  // nothing at this size.
  EXPECT_NEAR(back.translation.value().y / 1e38f, 1.0f, 1e-6f);
}

}  // namespace
