/*
 * Checks how four search values are written as text, one per line, read back, and saved to a file.
 * Most tests provoke one failure and compare the whole message chain, where the specific message
 * lies on top of the general one. The fixture clears the global handler around each test, so
 * chain() shows only what that test reported. Several tests leave an entry there on purpose, to
 * show that success is not judged by an empty chain.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "capture/VhSearchData.h"
#include "capture/tests/DataDirFixture.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

using pvtest::chain;
using Messages = std::vector<std::string>;

VhSearchData make(float v1, float v2, float v3, float v4) {
  VhSearchData d;
  d.value1 = v1;
  d.value2 = v2;
  d.value3 = v3;
  d.value4 = v4;
  return d;
}

// Takes the first limit characters, then fails.
class LimitedBuf : public std::streambuf {
 public:
  explicit LimitedBuf(size_t limit) : limit_(limit) {}
  std::string text;

 protected:
  // No put area is set, so each character arrives here and the limit is exact. Returning eof makes
  // the stream go bad. An eof argument carries no character, so it is answered with success.
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (text.size() >= limit_) return traits_type::eof();
    text += char(c);
    return c;
  }

 private:
  size_t limit_;
};

class SearchDataTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  pvtest::TempDir dir_;
};

TEST_F(SearchDataTest, WritesSixDecimalsAndReadsBack) {
  VhSearchData d = make(0.5f, 1, 10, 0.3f);
  std::ostringstream out;
  d.write(out);
  // The two leading spaces are a fixed indent and not padding, so 10 makes its line one character
  // longer.
  EXPECT_EQ(out.str(), "  0.500000\n  1.000000\n  10.000000\n  0.300000\n");

  const std::string path = dir_.file("walk.sch");
  d.writeFile(path.c_str());
  EXPECT_EQ(pvtest::TempDir::read(path), out.str());
  VhSearchData back;
  back.readFile(path.c_str());
  EXPECT_EQ(chain(), Messages{});
  EXPECT_EQ(back.value1, 0.5f);
  EXPECT_EQ(back.value2, 1.0f);
  EXPECT_EQ(back.value3, 10.0f);
  EXPECT_EQ(back.value4, 0.3f);
}

TEST_F(SearchDataTest, Reading) {
  struct Case {
    std::string text;
    int failingEntry;  // 0: the read succeeds
    // Reading stops at the failing entry, and later values keep their initial 0. Only the first
    // number of a line counts, so "1 2 3 4" fails at entry 2 for want of a second line. 1e40 is
    // beyond the range of float and fails as well.
    std::vector<float> values;
  } cases[] = {
      {"1\n2\n3\n4", 0, {1, 2, 3, 4}},
      {"\n\n  1\n\n2 trailing text\n3\t# note\n4\n5\n", 0, {1, 2, 3, 4}},
      {"1e-3\n-2.5\n+3\n4E2\n", 0, {0.001f, -2.5f, 3, 400}},
      {"1 2 3 4\n", 2, {1, 0, 0, 0}},
      {"1\n2\nthree\n4\n", 3, {1, 2, 0, 0}},
      {"", 1, {0, 0, 0, 0}},
      {"1\n2\n3\n1e40\n", 4, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhSearchData d;
    VtISStream in(c.text.c_str());
    d.read(in);
    if (c.failingEntry == 0) {
      EXPECT_EQ(chain(), Messages{}) << c.text;
    } else {
      EXPECT_EQ(chain(), (Messages{"E Unable to read entry #" + std::to_string(c.failingEntry) + ".",
                                   "E Error reading file."}))
          << c.text;
    }
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(d.value(k), c.values[k - 1]) << c.text << " line " << k;
  }
}

TEST_F(SearchDataTest, ReadingFiles) {
  VhSearchData d;
  const std::string missing = dir_.file("missing.sch");
  d.readFile(missing.c_str());
  EXPECT_EQ(chain(), (Messages{"E Unable to open \"" + missing + "\".", "E File does not exist."}));

  VtGlobalExceptionHandler().clear();
  const std::string bad = dir_.write("bad.sch", "1\n2\n");
  d.readFile(bad.c_str());
  // The text ends after two lines, so entry 3 fails, and readFile puts the file name on top of the
  // messages from read.
  EXPECT_EQ(chain(), (Messages{"E Unable to read \"" + bad + "\".", "E Unable to read entry #3.",
                               "E Error reading file."}));

  // An error left on the chain by the caller is not this read's failure.
  VtGlobalExceptionHandler().clear();
  VtReportError("left over");
  d.readFile(dir_.write("good.sch", "1\n2\n3\n4\n").c_str());
  EXPECT_EQ(chain(), Messages{"E left over"});
}

TEST_F(SearchDataTest, WriteFailuresNameTheLineThatFailed) {
  VhSearchData d = make(1, 2, 3, 4);
  // A stream without a buffer is bad from the start, so even the first entry fails.
  std::ostream broken(nullptr);
  d.write(broken);
  EXPECT_EQ(chain(), (Messages{"E Unable to write entry #1.", "E Error while writing."}));

  // The second line does not fit.
  for (size_t limit : {size_t(15), size_t(35)}) {
    VtGlobalExceptionHandler().clear();
    LimitedBuf buf(limit);
    std::ostream out(&buf);
    d.write(out);
    const int entry = limit == 15 ? 2 : 4;
    EXPECT_EQ(chain(),
              (Messages{"E Unable to write entry #" + std::to_string(entry) + ".", "E Error while writing."}))
        << limit;
  }

  VtGlobalExceptionHandler().clear();
  VtReportError("left over");
  std::ostringstream fine;
  d.write(fine);
  EXPECT_EQ(chain(), Messages{"E left over"});
}

TEST_F(SearchDataTest, AFailedSaveKeepsTheOldFile) {
  const std::string path = dir_.write("walk.sch", "  9.000000\n  9.000000\n  9.000000\n  9.000000\n");
  VhSearchData d = make(1, 2, 3, 4);

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // The file needs 44 bytes, so a limit of 20 breaks the save midway. Only the soft limit is
  // lowered, which lets the process raise it again.
  small.rlim_cur = 20;
  // By default this signal ends the process. When it is ignored, the write fails with an error
  // that the code can report.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  d.writeFile(path.c_str());
  // The limit is lifted before the signal gets its default action back, so no write in between can
  // kill the test run.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);

  ASSERT_FALSE(chain().empty());
  EXPECT_EQ(chain().front(), "E Unable to save \"" + path + "\".");
  EXPECT_EQ(pvtest::TempDir::read(path), "  9.000000\n  9.000000\n  9.000000\n  9.000000\n");

  VtGlobalExceptionHandler().clear();
  // The parent folder does not exist, so the save fails at the start and gives a different message
  // from the one cut short.
  const std::string lost = dir_.file("no/such/walk.sch");
  d.writeFile(lost.c_str());
  ASSERT_FALSE(chain().empty());
  EXPECT_EQ(chain().front(), "E File \"" + lost + "\" is unwritable.");
}

}  // namespace
