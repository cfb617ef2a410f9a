// The drivers' shared checks: a check that fails while standard error is
// silenced still prints where it failed.
#include "fuzz/FuzzSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(QuietStderrDeathTest, AFailingCheckPrintsItsReportThroughTheSilence) {
  // Nothing the reader traced gets through; the failed check does, with
  // its place, even under nested silences.
  EXPECT_DEATH(
      {
        pvfuzz::QuietStderr quiet;
        std::fprintf(stderr, "traced by the reader\n");
        pvfuzz::QuietStderr inner;
        pvfuzz::check(false);
      },
      "^fuzz check failed at [^\n]*FuzzSupport_test\\.cpp:[0-9]+");
  EXPECT_DEATH(
      {
        pvfuzz::QuietStderr quiet;
        struct Doc {
          bool write(std::ostream& out) const { return bool(out << "text"); }
        } doc;
        pvfuzz::checkRewrite(doc, [](Doc&, std::istream&) { return false; });
      },
      "^written:\ntext\nfuzz check failed at [^\n]*FuzzSupport_test\\.cpp:[0-9]+");
}

TEST(QuietStderr, SilencesOnlyWhileItLives) {
  testing::internal::CaptureStderr();
  {
    pvfuzz::QuietStderr quiet;
    std::fprintf(stderr, "hidden\n");
    pvfuzz::check(true);
  }
  std::fprintf(stderr, "shown\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
}

}  // namespace
