// A zero byte inside a project or a take: refused with the file and the
// line named, never read as if the entry ended there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "setup/PendravineProject.h"
#include "setup/TakeData.h"
#include "setup/tests/SetupFixtures.h"
#include "testsupport/TempDir.h"

namespace {

using namespace std::string_literals;

// Keeps stderr captured for the whole test. As googletest allows a single capture, tests in this
// fixture must not start their own.
class DocumentZeroBytes : public setuptest::Test {
 protected:
  void SetUp() override {
    setuptest::Test::SetUp();
    testing::internal::CaptureStderr();  // the tracker trace of the project reader
  }
  void TearDown() override {
    // Ends the capture begun in SetUp; left running, it would make the next test's capture abort.
    testing::internal::GetCapturedStderr();
    setuptest::Test::TearDown();
  }
};

// '@' marks the place of the zero byte, since a zero in the literal itself would end the string
// there. If reading stopped at the zero, "GAMMA: 1" would pass as a valid entry, so the error
// would go unnoticed.
const std::string kProject =
    "Vyr Pendravine Project File\nv1.00\n"
    "MARKED_RANGE: 0 1.96667\n"
    "CAMERA_SET {\n"
    "  IS_MASTER: YES\n"
    "  TAKE: /d/sample.tak\n"
    "  GAMMA: 1@\n"  // line 7
    "  CALIBRATION: /d/sample.cal\n"
    "  START_TIME: 0\n"
    "  FRAME_RATE: 30\n"
    "  COLOR_DATA {\n"
    "    CAMERA_ID: 1\n"
    "  }\n"
    "}\n";

// Here a cut at the zero would leave the plausible path "/d/c". Adding lines above a marked one
// means changing the line number in the test's table as well.
const std::string kTake =
    "Zentu Take File\nv1.00\n"
    "FRAME_RANGE: 1 60\n"
    "CHANNEL {\n"
    "  NAME: cam1\n"
    "  PATH: /d/c@am1.chn\n"  // line 6
    "}\n";

TEST_F(DocumentZeroBytes, AreRefusedWithTheFileAndTheLine) {
  struct Case {
    const char* format;
    std::string text;  // '@' becomes the zero byte
    int line;
    std::function<bool(const std::string&)> read;
  } cases[] = {
      {"project", kProject, 7,
       [](const std::string& path) { return PendravineProject().readFile(path.c_str()); }},
      {"take", kTake, 6, [](const std::string& path) { return TakeData().readFile(path.c_str()); }},
  };
  pvtest::TempDir dir;
  for (Case& c : cases) {
    // The replacement happens in the std::string, which keeps its full length, so the bytes after
    // the zero are written to the file too.
    std::replace(c.text.begin(), c.text.end(), '@', '\0');
    const std::string path = dir.write(std::string("zero.") + c.format, c.text);
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(c.read(path)) << c.format;
    // The line and the path may be reported in separate messages, so the whole list is searched:
    // one entry must equal the line message exactly, and some entry must contain the path.
    const std::vector<std::string> got = pvtest::messagesOldestFirst(VtGlobalExceptionHandler());
    const std::string where =
        "Line " + std::to_string(c.line) + " holds a NUL byte, which a text file cannot hold.";
    EXPECT_NE(std::find(got.begin(), got.end(), where), got.end()) << c.format << testing::PrintToString(got);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                            [&](const std::string& m) { return m.find(path) != std::string::npos; }))
        << c.format << testing::PrintToString(got);
  }
}

}  // namespace
