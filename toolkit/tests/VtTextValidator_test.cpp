/*
 * Checks how user-typed text becomes an int or a float within bounds, and how a float is shown as
 * text and compared with that text. The table tests run each row through a fresh recording
 * validator, so its message list holds just that row's failure. A refused text must leave the
 * caller's value alone and give one message; an accepted one gives none. Further tests cover
 * validators that stay silent and values that differ only in digits the format does not show.
 */
#include "toolkit/VtTextValidator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "toolkit/VtExceptionHandler.h"

namespace {

// Keeps every message it is handed.
class RecordingValidator : public VtTextValidator {
 public:
  explicit RecordingValidator(const char* name) : VtTextValidator(name) {}
  // The text is copied into a std::string, so it can be compared after the VtStr argument is gone.
  void report(VtStr message) override { messages.push_back(message.chars()); }
  std::vector<std::string> messages;
};

class VtTextValidatorTest : public ::testing::Test {
 protected:
  // The handler is global to the process; a message left by an earlier test would break the
  // hasMessages() check on the silent validator.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// INT_MIN and INT_MAX stand for an open side: with one of them the message names just the other
// bound, with two real bounds it gives the range. 4294967301 is 2^32 + 5, so a parse that wrapped
// to 32 bits would read 5 and accept it within 0 - 10.
TEST_F(VtTextValidatorTest, IntegersAndTheirMessages) {
  struct Case {
    const char* text;
    int minimum, maximum;
    bool ok;
    int value;
    const char* message;
  } cases[] = {
      {"5", 0, 10, true, 5, ""},
      {" 7", 0, 10, true, 7, ""},
      {"12", 0, 10, false, 0, "The valid range for Count is 0 - 10."},
      {"-1", 0, INT_MAX, false, 0, "The value of Count must be greater than or equal to 0."},
      {"2000000000", 0, INT_MAX, true, 2000000000, ""},
      {"11", INT_MIN, 10, false, 0, "The value of Count must be less than or equal to 10."},
      {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN, ""},
      // Beyond the int range: out of bounds, not wrapped into them.
      {"99999999999", INT_MIN, INT_MAX, false, 0,
       "The value of Count must be less than or equal to 2147483647."},
      {"4294967301", 0, 10, false, 0, "The valid range for Count is 0 - 10."},
      {"12abc", 0, 10, false, 0, "Invalid input for Count."},
      {"1.5", 0, 10, false, 0, "Invalid input for Count."},
      {"", 0, 10, false, 0, "No value entered for Count."},
  };
  for (const Case& c : cases) {
    RecordingValidator v("Count");
    // A sentinel that no row expects, so a write on failure shows up.
    int value = -77;
    EXPECT_EQ(v.validateInt(c.text, &value, c.minimum, c.maximum), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_TRUE(v.messages.empty()) << c.text;
    } else {
      EXPECT_EQ(value, -77) << c.text;  // untouched on failure
      // Has to be an ASSERT: the next line indexes the first message, which must exist.
      ASSERT_EQ(v.messages.size(), 1u) << c.text;
      EXPECT_EQ(v.messages[0], c.message) << c.text;
    }
  }
}

// Here -FLT_MAX and FLT_MAX mark the open sides, and limits are printed with three decimals, so
// 2.5 appears as 2.500. The accepted values 0.25 and -1000 are exact in binary, which is why plain
// equality is enough.
TEST_F(VtTextValidatorTest, FloatsAndTheirMessages) {
  struct Case {
    const char* text;
    float minimum, maximum;
    bool ok;
    float value;
    const char* message;
  } cases[] = {
      {"0.25", 0, 1, true, 0.25f, ""},
      {"1.5", 2, FLT_MAX, false, 0, "The value of Gain must be greater than or equal to 2.000."},
      {"5", -FLT_MAX, 2.5f, false, 0, "The value of Gain must be less than or equal to 2.500."},
      {"5", 0, 1, false, 0, "The valid range for Gain is 0.000 - 1.000."},
      {"inf", 0, 1, false, 0, "Invalid input for Gain."},
      {"-1e3", -FLT_MAX, FLT_MAX, true, -1000, ""},
      {"abc", 0, 1, false, 0, "Invalid input for Gain."},
      {"", 0, 1, false, 0, "No value entered for Gain."},
  };
  for (const Case& c : cases) {
    RecordingValidator v("Gain");
    float value = -77;
    EXPECT_EQ(v.validateFloat(c.text, &value, c.minimum, c.maximum), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_TRUE(v.messages.empty()) << c.text;
    } else {
      EXPECT_EQ(value, -77) << c.text;
      ASSERT_EQ(v.messages.size(), 1u) << c.text;
      EXPECT_EQ(v.messages[0], c.message) << c.text;
    }
  }

  // Non-finite texts would pass the bound test (NaN compares false both
  // ways): they are refused as input.
  for (const char* text : {"nan", "NaN", "inf", "-inf", "infinity"}) {
    RecordingValidator v("Gain");
    // 5 lies outside the bounds 0 to 1, so neither an accepted nor a clamped result could be
    // mistaken for the untouched value.
    float value = 5;
    EXPECT_FALSE(v.validateFloat(text, &value, 0, 1)) << text;
    EXPECT_EQ(value, 5) << text;
    ASSERT_EQ(v.messages.size(), 1u) << text;
    EXPECT_EQ(v.messages[0], "Invalid input for Gain.") << text;
  }
}

TEST_F(VtTextValidatorTest, WithoutANameFailuresAreSilent) {
  // A null name turns off the messages but not the checks: empty, unreadable and out-of-range
  // texts still return false, and a good text is still stored.
  RecordingValidator v(nullptr);
  int i = 0;
  float f = 0;
  EXPECT_FALSE(v.validateInt("", &i, 0, 10));
  EXPECT_FALSE(v.validateInt("x", &i, 0, 10));
  EXPECT_FALSE(v.validateInt("11", &i, 0, 10));
  EXPECT_FALSE(v.validateFloat("", &f, 0, 1));
  EXPECT_FALSE(v.validateFloat("2", &f, 0, 1));
  EXPECT_TRUE(v.messages.empty());
  EXPECT_TRUE(v.validateInt("3", &i, 0, 10));
  EXPECT_EQ(i, 3);
  // The plain validator reports nowhere, not even on the error chain.
  TextValidator quiet("Count");
  EXPECT_FALSE(quiet.validateInt("12", &i, 0, 10));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VtTextValidatorTest, ShownFloats) {
  // Plain printf rounding would give "-0.000" here; the sign is dropped once no nonzero digit is
  // left, while -1.5 below keeps its own.
  EXPECT_EQ(VtFloatToText("%.3f", -0.0001f), "0.000");
  EXPECT_EQ(VtFloatToText("%.3f", -0.0f), "0.000");
  EXPECT_EQ(VtFloatToText(nullptr, 0.1f), "0.1");
  EXPECT_EQ(VtFloatToText("%.2f", -1.5f), "-1.50");

  EXPECT_FALSE(VtTextDiffersFromFloat("0.500", "%.3f", 0.5f));
  EXPECT_TRUE(VtTextDiffersFromFloat("0.501", "%.3f", 0.5f));
  // A value that shows as the text is not a change.
  EXPECT_FALSE(VtTextDiffersFromFloat("0.0", "%.1f", 0.04f));
  // An unreadable text reads as 0.
  EXPECT_FALSE(VtTextDiffersFromFloat("abc", "%.3f", 0.0f));
  EXPECT_TRUE(VtTextDiffersFromFloat("abc", "%.3f", 1.0f));

  // The last argument is rounded through the format and the other is compared with the result as
  // it is. 0.5004 shows as 0.500, so 0.5 does not differ from it, yet 0.5004 itself does.
  EXPECT_FALSE(VtFloatDiffersFromShown("%.3f", 0.5f, 0.5004f));
  EXPECT_TRUE(VtFloatDiffersFromShown("%.3f", 0.5004f, 0.5004f));
}

}  // namespace
