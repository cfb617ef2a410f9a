/*
 * Captures standard error around a streamed and a formatted trace, and compares the output with
 * what the environment variable's value calls for.
 */
#include "toolkit/VtTrace.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/ScopedEnv.h"

namespace {

// Traces reach standard error only when PENDRAVINE_TRACE asks for them.
TEST(VtTrace, GoToStandardErrorOnlyWhenAskedFor) {
  struct Case {
    const char* value;  // null: not set
    bool shown;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const Case& c : cases) {
    // Set anew for each row within one process, so an answer remembered from the first row would
    // fail at "1".
    pvtest::ScopedEnv env("PENDRAVINE_TRACE", c.value);
    testing::internal::CaptureStderr();
    VtTrace() << "stream " << 1 << "\n";
    VtTracef("printf %d\n", 2);
    const std::string got = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.shown ? "stream 1\nprintf 2\n" : "") << (c.value ? c.value : "(unset)");
    EXPECT_EQ(VtTraceEnabled(), c.shown);
  }
}

}  // namespace
