/*
 * Exercises timecodes in their two forms: five ints for hour, minute, second, frame and rate, and
 * one packed integer. Tests convert between the forms, step and carry the fields, count frames
 * with and without drop-frame numbering, and format and parse text. Later ones map video frames to
 * fractional timecodes and recover such a mapping from noisy pairs. A rate of 0 means that none is
 * given. Parse failures are read back from the global exception handler, which is cleared before
 * each test.
 */
#include "toolkit/VtTimecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/VtExceptionHandler.h"

namespace {

class VtTimecodeTest : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }

  // Gives an empty string when nothing was reported, so a comparison fails normally instead of
  // reading through a null entry.
  static std::string newestMessage() {
    const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry();
    return e ? e->message().chars() : "";
  }
  static VtTimecode pack(int h, int m, int s, int f, int fps) {
    const int u[5] = {h, m, s, f, fps};
    VtTimecode tc;
    VtPackTimecode(u, &tc);
    return tc;
  }
  // Fields are not zero-padded, so expected strings read "1:0:59:29/30".
  static std::string fields(const int u[5]) {
    return std::to_string(u[0]) + ":" + std::to_string(u[1]) + ":" + std::to_string(u[2]) + ":" +
           std::to_string(u[3]) + "/" + std::to_string(u[4]);
  }
};

TEST_F(VtTimecodeTest, PackingRoundTrip) {
  const VtTimecode tc = pack(10, 20, 30, 15, 30);
  // The packed value is a mixed-radix number with the rate as its lowest digit. Frames take 157
  // values (0-156) and rates 158 (0-157), hence the two multipliers.
  EXPECT_EQ(tc, (((10 * 60 + 20) * 60 + 30) * 157 + 15) * 158 + 30);
  int u[5];
  VtUnpackTimecode(tc, u);
  EXPECT_EQ(fields(u), "10:20:30:15/30");
  EXPECT_EQ(VtTimecodeFps(tc), 30);
  VtTimecode changed = tc;
  // Only the lowest digit is replaced: frame 15 stays 15 and is not rescaled to the new rate.
  VtSetTimecodeFps(&changed, 25);
  VtUnpackTimecode(changed, u);
  EXPECT_EQ(fields(u), "10:20:30:15/25");
  // The largest fields still fit a signed 32-bit int: 86400 * 157 * 158 - 1 is 2143238399. A
  // larger radix for frames or rates could overflow it.
  EXPECT_LT(pack(23, 59, 59, 156, 157), 2147483647);
}

TEST_F(VtTimecodeTest, FieldsAndLimits) {
  EXPECT_STREQ(VtTimecodeFieldName(VT_TC_FRAMES), "frame");
  EXPECT_EQ(VtTimecodeFieldMax(VT_TC_FRAMES, 25), 24);
  // Without a rate the limit is the largest frame the packing can hold, not one derived from a
  // rate.
  EXPECT_EQ(VtTimecodeFieldMax(VT_TC_FRAMES, 0), 156);
  EXPECT_EQ(VtTimecodeFieldMax(5, 30), 0);
  EXPECT_EQ(VtTimecodeFieldCode(VtTimecodeFieldIndex(VT_TC_MINUTES)), VT_TC_MINUTES);
  int valid[5] = {23, 59, 59, 29, 30}, invalid[5] = {0, 0, 0, 30, 30};
  EXPECT_TRUE(VtTimecodeValid(valid));
  EXPECT_FALSE(VtTimecodeValid(invalid));
  // The death check runs the call in a child process, so the abort does not end the test run.
  EXPECT_DEATH(VtTimecodeFieldName(0), "Invalid timecode part.");
}

TEST_F(VtTimecodeTest, IncrementDecrementAndCarry) {
  int u[5] = {1, 1, 0, 0, 30};
  // The borrow runs from frames through seconds into minutes: 1:1:0:0 becomes 1:0:59:29.
  VtTimecodeDecrement(u, 30);
  EXPECT_EQ(fields(u), "1:0:59:29/30");
  VtTimecodeIncrement(u, 30);
  EXPECT_EQ(fields(u), "1:1:0:0/30");
  int zero[5] = {0, 0, 0, 0, 30};
  VtTimecodeDecrement(zero, 30);
  EXPECT_EQ(fields(zero), "23:59:59:29/30");
  VtTimecodeIncrement(zero, 30);
  EXPECT_EQ(fields(zero), "0:0:0:0/30");
  // Frame 30 is one past the last at this rate. The carry passes through every field and the hour
  // wraps from 24 to 0.
  int over[5] = {23, 59, 59, 30, 30};
  VtTimecodeCarry(over, 30);
  EXPECT_EQ(fields(over), "0:0:0:0/30");
}

TEST_F(VtTimecodeTest, DropFrameCounting) {
  // Drop-frame numbering skips frame numbers 0 and 1 at the start of each minute except every
  // tenth. The first frame of minute 1 is therefore numbered 2, and its count is 60 * 30 + 2 - 2 =
  // 1800.
  const int u[5] = {0, 1, 0, 2, 30};
  EXPECT_EQ(VtTimecodeToFrames(u, 30, true), 1800);
  int back[5];
  VtTimecodeFromFrames(back, 1800, 30, true);
  EXPECT_EQ(VtFormatTimecodeFields(back, true, false, -1), "00:01:00;02");
  // Ten minutes hold 10 * 1800 numbers less 2 for each of nine minutes: 18000 - 18 = 17982. Minute
  // 10 itself drops nothing, so it starts at frame 0.
  const int tenth[5] = {0, 10, 0, 0, 30};
  EXPECT_EQ(VtTimecodeToFrames(tenth, 30, true), 17982);
  VtTimecodeFromFrames(back, 17982, 30, true);
  EXPECT_EQ(fields(back), "0:10:0:0/30");
  // A negative count wraps back into the previous day.
  VtTimecodeFromFrames(back, -1, 30, false);
  EXPECT_EQ(fields(back), "23:59:59:29/30");
}

TEST_F(VtTimecodeTest, EveryStandardRateRoundTripsADayOfFrames) {
  for (int code = VT_TC_RATE_23_976; code <= VT_TC_RATE_60; ++code) {
    float value;
    bool drop;
    VtTimecodeRateInfo(&value, &drop, code);
    // Rounds to the nominal count used for numbering: 23.976 gives 24 and 29.97 gives 30.
    const int fps = int(value + 0.5f);
    // A drop-frame day has 2 x 9 frame numbers fewer in every ten minutes.
    const int day = drop ? 24 * 6 * 17982 : fps * 86400;
    int u[5];
    int failures = 0;
    // Stops after five failures, as a broken rate could otherwise report millions of frames.
    for (int n = 0; n < day && failures < 5; ++n) {
      VtTimecodeFromFrames(u, n, fps, drop);
      if (!VtTimecodeValid(u) || u[0] > 23 || VtTimecodeToFrames(u, fps, drop) != n) {
        ++failures;
        ADD_FAILURE() << VtTimecodeRateName(code) << ": frame " << n << " gave " << fields(u);
      }
    }
    // The last frame must land exactly on the end of the day, which also confirms the day length
    // computed above.
    VtTimecodeFromFrames(u, day - 1, fps, drop);
    EXPECT_EQ(fields(u), "23:59:59:" + std::to_string(fps - 1) + "/" + std::to_string(fps))
        << VtTimecodeRateName(code);
  }
}

TEST_F(VtTimecodeTest, SecondsComparisonAndDifference) {
  int u[5];
  // Half a second at 25 fps is 12.5 frames and the part frame is cut off. Converting back
  // therefore gives 61 + 12/25 = 61.48, not 61.5.
  VtTimecodeFromSeconds(u, 25, 61.5);
  EXPECT_EQ(fields(u), "0:1:1:12/25");
  EXPECT_NEAR(VtTimecodeToSeconds(u, 25), 61.48, 1e-12);
  // Comparison is by time, not by packed value: 1 s is later than 29/30 s, and equal times at
  // different rates compare as 0.
  EXPECT_EQ(VtCompareTimecodes(pack(0, 0, 1, 0, 25), pack(0, 0, 0, 29, 30)), 1);
  EXPECT_EQ(VtCompareTimecodes(pack(0, 0, 1, 0, 25), pack(0, 0, 1, 0, 30)), 0);
  // Differences take the short way across midnight: 1 s minus 86399 s is -86398 s, and adding a
  // day of 86400 s gives 2.
  EXPECT_DOUBLE_EQ(VtTimecodeDifference(pack(0, 0, 1, 0, 30), pack(23, 59, 59, 0, 30), 30), 2.0);
  EXPECT_DOUBLE_EQ(VtTimecodeDifference(pack(23, 59, 59, 0, 30), pack(0, 0, 1, 0, 30)), -2.0);
  EXPECT_EQ(VtAddTimecodeFrames(pack(0, 0, 59, 29, 30), 2), pack(0, 1, 0, 1, 30));
  EXPECT_EQ(VtAddTimecodeFrames(pack(0, 0, 0, 0, 30), -1), pack(23, 59, 59, 29, 30));
  EXPECT_EQ(VtAddTimecodeFrames(pack(0, 0, 1, 0, 0), 5), pack(0, 0, 1, 0, 0));  // no rate: unchanged
}

TEST_F(VtTimecodeTest, Formatting) {
  // A fraction of 0 or more is appended as four decimals; a negative one leaves it out. Drop-frame
  // is shown by the semicolon before the frames.
  EXPECT_EQ(VtFormatTimecode(pack(1, 2, 3, 4, 30), true, true, 0.25f), "01:02:03;04.2500/30");
  EXPECT_EQ(VtFormatTimecode(pack(1, 2, 3, 4, 30), true, false, -1.0f), "01:02:03;04");
  EXPECT_EQ(VtTimecodeToStr(pack(1, 2, 3, 4, 30), true), "01:02:03:04/30");
  // The rate was asked for, but a rate of 0 is not printed.
  EXPECT_EQ(VtTimecodeToStr(pack(1, 2, 3, 4, 0), true), "01:02:03:04");
}

// A missing rate is returned as 0 and a missing fraction as -1, which keeps it distinct from a
// written fraction of 0. Frame 156 is accepted in the last row because no rate narrows the limit.
TEST_F(VtTimecodeTest, ParsingGoodTexts) {
  struct Case {
    const char* text;
    const char* fields;
    float fraction;
    bool drop;
  } cases[] = {
      {"01:02:03:04", "1:2:3:4/0", -1.0f, false},
      {"10:00:00;00/30", "10:0:0:0/30", -1.0f, true},
      {"00:00:01:15.5/25", "0:0:1:15/25", 0.5f, false},
      {"00:00:00:156", "0:0:0:156/0", -1.0f, false},
  };
  for (const Case& c : cases) {
    int u[5];
    float fraction;
    bool drop;
    ASSERT_TRUE(VtParseTimecodeFields(c.text, u, &fraction, &drop, true))
        << c.text << ": " << newestMessage();
    EXPECT_EQ(fields(u), c.fields);
    EXPECT_FLOAT_EQ(fraction, c.fraction) << c.text;
    EXPECT_EQ(drop, c.drop) << c.text;
  }
}

// The largest rate parses with the largest frame it allows; one more is
// refused with the limit named.
TEST_F(VtTimecodeTest, FrameRatesAtTheLimitParseAndOnePastAreRefused) {
  const std::string max = std::to_string(kVtTimecodeMaxFps);
  int fields[5] = {};
  float fraction = 0;
  bool drop = false;
  ASSERT_TRUE(VtParseTimecodeFields(("23:59:59:" + std::to_string(kVtTimecodeMaxFps - 1) + "/" + max).c_str(),
                                    fields, &fraction, &drop, true))
      << newestMessage();
  EXPECT_EQ(fields[3], kVtTimecodeMaxFps - 1);
  EXPECT_EQ(fields[4], kVtTimecodeMaxFps);
  VtTimecode tc = 0;
  // Parses into the packed form as well, since the top rate must also survive as the lowest digit
  // of the packed integer.
  ASSERT_TRUE(VtParseTimecode(("00:00:00:00/" + max).c_str(), &tc, true));
  int back[5] = {};
  VtUnpackTimecode(tc, back);
  EXPECT_EQ(back[4], kVtTimecodeMaxFps);

  // Ensures that the message read below comes from the refused parse.
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(VtParseTimecode(("00:00:00:00/" + std::to_string(kVtTimecodeMaxFps + 1)).c_str(), &tc, true));
  EXPECT_EQ(newestMessage(), "The timecode frame rate cannot be greater than " + max + ".");
}

// Frames are checked against the rate that follows them in the text: "00:00:00:30/30" is refused
// with the range 0-29. The final argument of the parser controls reporting only, so each text is
// tried twice and must be refused both times, the second time without a message.
TEST_F(VtTimecodeTest, ParsingMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"00:00:00:30/30", "Invalid value (30) for frame.  Valid range of value is 0-29."},
      {"1:2", "No value given for second."},
      {"", "No value given for hour."},
      {"24:00:00:00", "Invalid value (24) for hour.  Valid range of value is 0-23."},
      {" 1:00:00:00", "Invalid character ' ' in timecode."},
      {"aa:00:00:00", "Invalid value (aa) for hour."},
      {"01:xx", "Invalid value (xx) for minute."},
      {"01-02:03:04", "Expecting separator character '-' after hour."},
      {"01:02:03:04/158", "The timecode frame rate cannot be greater than 157."},
      {"01:02:03:04/0", "Invalid value \"0\" given for timecode frame rate."},
      {"01:02:03:04/x", "Invalid value \"x\" given for timecode frame rate."},
      {"00:00:00:00/", "No value given for timecode frame rate."},
      {"00:00:00:00.5x", "Invalid value \".5x\" for timecode fraction."},
      {"00:00:00:00 extra", "Unexpected extra characters \" extra\" in timecode."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtTimecode tc;
    EXPECT_FALSE(VtParseTimecode(c.text, &tc, true)) << c.text;
    EXPECT_EQ(newestMessage(), c.message) << c.text;
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(VtParseTimecode(c.text, &tc, false)) << c.text;
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << c.text;
  }
}

TEST_F(VtTimecodeTest, Rates) {
  EXPECT_FLOAT_EQ(VtTimecodeRateValue(VT_TC_RATE_29_97), 29.970027923583984f);
  EXPECT_EQ(VtTimecodeRateValue(VT_TC_RATE_23_976), 24.0f / 1.001f);
  EXPECT_EQ(VtTimecodeRateName(VT_TC_RATE_NONE), nullptr);
  EXPECT_EQ(VtTimecodeRateValue(12), 0.0f);
  EXPECT_EQ(VtTimecodeRateFromName("29.97df"), VT_TC_RATE_29_97_DF);
  // Names are matched as text, so an equal number written with another digit is not found.
  EXPECT_EQ(VtTimecodeRateFromName("29.970"), VT_TC_RATE_NONE);
  // The second argument asks for a match instead of the nearest rate. It allows a small tolerance,
  // as 29.97 is not exactly 30/1.001, but 26 matches nothing and only resolves to 25 when the
  // nearest is wanted.
  EXPECT_EQ(VtFindTimecodeRate(false, true, 29.97f), VT_TC_RATE_29_97);
  EXPECT_EQ(VtFindTimecodeRate(true, true, 29.97f), VT_TC_RATE_29_97_DF);
  EXPECT_EQ(VtFindTimecodeRate(false, false, 26.0f), VT_TC_RATE_25);
  EXPECT_EQ(VtFindTimecodeRate(false, true, 26.0f), VT_TC_RATE_NONE);
  // This lookup rounds up to the next standard rate, unlike the nearest match above: 26 goes to
  // 29.97 and not to 25. Values above the top rate get 60, and asking for drop-frame with 25 leads
  // to 29.97.
  EXPECT_FLOAT_EQ(VtStandardTimecodeRate(false, 26.0f), 30.0f / 1.001f);
  EXPECT_FLOAT_EQ(VtStandardTimecodeRate(false, 29.98f), 30.0f);
  EXPECT_FLOAT_EQ(VtStandardTimecodeRate(false, 12.0f), 24.0f / 1.001f);
  EXPECT_FLOAT_EQ(VtStandardTimecodeRate(false, 75.0f), 60.0f);
  EXPECT_FLOAT_EQ(VtStandardTimecodeRate(false, 25.0f), 25.0f);
  EXPECT_FLOAT_EQ(VtStandardTimecodeRate(true, 25.0f), 30.0f / 1.001f);
  EXPECT_DEATH(VtTimecodeRateValue(10), "");
}

TEST_F(VtTimecodeTest, FractionalTimecodes) {
  VtTimecode tc;
  float f;
  // The ends are frames 1.5 and 2.5; three quarters of the way is 2.25, split into frame 2 and
  // fraction 0.25.
  VtInterpolateTimecode(&tc, &f, pack(0, 0, 0, 1, 30), pack(0, 0, 0, 2, 30), 0.5f, 0.5f, 0.75f);
  EXPECT_EQ(tc, pack(0, 0, 0, 2, 30));
  EXPECT_FLOAT_EQ(f, 0.25f);

  // Video frame 1 is tied to timecode 0, and each 60 fps frame advances a 30 fps timecode by half
  // a frame. Frame 4 lies three steps on, at 1.5.
  const VtTimecodeMapping mapping(VtFractionalTimecode(pack(0, 0, 0, 0, 30), 0.0f), 1, 30.0f, 60.0f);
  VtFractionalTimecode at = mapping.timecodeAt(4);
  EXPECT_EQ(at.timecode, pack(0, 0, 0, 1, 30));
  EXPECT_FLOAT_EQ(at.fraction, 0.5f);
  at = mapping.timecodeAt(0);  // before the reference: rounds toward minus infinity
  EXPECT_EQ(at.timecode, pack(23, 59, 59, 29, 30));
  EXPECT_FLOAT_EQ(at.fraction, 0.5f);

  EXPECT_EQ(VtTimecodeAtFrame("00:00:01:00", false, 10, 13, &f, 30.0f, 30.0f), pack(0, 0, 1, 3, 30));
  EXPECT_FLOAT_EQ(f, 0.0f);
}

TEST_F(VtTimecodeTest, FittingATimecodeLine) {
  // Frames at 60 per second against 30 fps timecode; one frame carries a wrong code.
  VtArray<VtTimecodeFrame> pairs;
  const VtTimecodeMapping truth(VtFractionalTimecode(pack(1, 0, 0, 10, 30), 0.5f), 1, 30.0f, 60.0f);
  for (int frame = 1; frame <= 20; ++frame) {
    VtTimecodeFrame pair;
    pair.frame = frame;
    pair.timecode = truth.timecodeAt(frame).timecode;
    // The rate is stripped from the pairs, so the fit has to work from the rates passed to it.
    VtSetTimecodeFps(&pair.timecode, 0);
    pairs.append(pair);
  }
  // Index 7 is frame 8, as the frames start at 1. This one outlier must be outvoted by the other
  // 19 pairs.
  pairs[7].timecode = pack(2, 0, 0, 0, 0);
  const VtDArray<VtFractionalTimecode> candidates = VtTimecodeCandidates(pairs, 30.0f, 60.0f);
  ASSERT_GE(candidates.count(), 2);
  // Candidates come in strictly rising order, hence without duplicates.
  for (int i = 1; i < candidates.count(); ++i) EXPECT_TRUE(candidates[i - 1] < candidates[i]);
  const VtFractionalTimecode fit = VtFitTimecode(pairs, 30.0f, 60.0f);
  EXPECT_EQ(VtTimecodeMapping(fit, 1, 30.0f, 60.0f).countMismatches(pairs), 1);
  EXPECT_EQ(fit.timecode, pack(1, 0, 0, 10, 30));
  // The pairs hold whole codes only, so the fraction comes from where the code steps. It changes
  // between frames 1 and 2, which any start fraction from 0.5 up to 1 would explain; the fit gives
  // the lowest.
  EXPECT_FLOAT_EQ(fit.fraction, 0.5f);
}

TEST_F(VtTimecodeTest, TimecodeStreams) {
  VtTimecodeStream s;
  EXPECT_EQ(s.validMarker, VtTimecodeStream::kValidMarker);
  EXPECT_EQ(s.rateCode(), VT_TC_RATE_NONE);
  s.name = "master";
  s.bodyNames.append(VtStr("hips"));
  s.setRateCode(VT_TC_RATE_29_97_DF);
  EXPECT_EQ(s.dropFrame, 1);
  EXPECT_EQ(s.rateCode(), VT_TC_RATE_29_97_DF);
  VtTimecodeStream copy(s);
  EXPECT_TRUE(copy == s);
  // Shows two things at once: the copy has its own body names, and equality looks inside that
  // list.
  copy.bodyNames[0] = "head";
  EXPECT_FALSE(copy == s);
  // Choosing a rate without drop-frame must also clear the flag left by the previous choice.
  s.setRateCode(VT_TC_RATE_25);
  EXPECT_EQ(s.dropFrame, 0);
  EXPECT_EQ(s.rateCode(), VT_TC_RATE_25);
}

}  // namespace
