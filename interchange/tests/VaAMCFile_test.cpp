/*
 * Drives whole AMC documents through reading, checking against a skeleton, binding and writing.
 * Most tests feed text to the fixture's read, which fills the shared motion and returns the
 * messages, then inspect that motion or the chain. Many write the motion out and read it back,
 * since a save must not change what a later read sees. Others pin down refusals: which message
 * names the cause, whether samples are kept, and that an existing file survives a save that is
 * refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaAMCData.h"
#include "testsupport/EdgeValues.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The motion and the result flag are members so that a test can look at them after read returns;
// both describe the latest read only.
class VaAMCFileTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Both the handler and the motion are reset, so a test can read many documents in a row.
  // Messages may also be mere warnings, so the success of the read is kept apart in ok. Relative
  // paths in the text resolve against "/base".
  std::vector<std::string> read(const std::string& text, float skip = 0) {
    VtGlobalExceptionHandler().clear();
    amc.clear();
    std::istringstream in(text);
    ok = amc.readStream(in, "/base", skip, false);
    return pvtest::messages();
  }
  // For motions that are expected to save: a refusal fails the test and shows its messages, but
  // whatever text was produced is still returned.
  std::string written(const VaAMCData& d) {
    std::ostringstream out;
    VtExceptionHandler h;
    EXPECT_TRUE(d.write(out, h)) << h.toStr().chars();
    return out.str();
  }

  VaAMCData amc;
  bool ok = false;
};

using Messages = std::vector<std::string>;
// Without a :version line a document is read as 1.1, where the angle keyword is required.
const char* const k11 = ":fully-specified\n:degrees\n";
// A complete 2.1 header, which must end in :samples even if none follow.
const char* const k21 = ":version 2.1\n:fully-specified\n:samples\n";

// Whether the chain holds the message.
bool has(const Messages& m, const std::string& text) {
  return std::find(m.begin(), m.end(), text) != m.end();
}

std::vector<int> numbers(const VaAMCData& d) {
  std::vector<int> out;
  for (const VaAMCSample& s : d.samples) out.push_back(s.number);
  return out;
}

// Holds zero bytes in the middle, so it must be turned into a string with its explicit size, less
// the terminator; built from the pointer alone it would stop at the first zero.
const char kCutName[] = ":version 2.2\n:const-override\n\"\0\0\"\" speed\n:samples\n";

TEST_F(VaAMCFileTest, HeaderErrors) {
  // Several cases hinge on the version deciding which keywords exist. Until :version is seen the
  // reader works by 1.1, so :sample-offset ahead of it is unknown, and :degrees is unknown once
  // 2.1 is set.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"1\nroot 0 0 0\n", "Expecting :fully-specified."},
      {":fully-specified\n", "Expecting :degrees or :radians."},
      {":VERSION 2.0\n", "Unsupported AMC version (2.00)."},
      {":fully-specified\n:units\n", "Unrecognized key word \"units\"."},
      {":sample-offset 2\n:version 2.1\n", "Unrecognized key word \"sample-offset\"."},
      {":version 2.1\n:degrees\n", "Unrecognized key word \"degrees\"."},
      {":version 2.1\n:frame-range 10 5 30\n",
       "The end frame cannot be before the start frame for :frame-range."},
      {":version 2.1\n:frame-range unknown unknown 0\n", "Invalid value for fps of :frame-range."},
      {":version 2.1\n:asf-scale 2\n  begin\n    name a\n    scale-compensate child\n  end\n",
       "Expecting at least one factor or direction in begin/end pair of :asf-scale section."},
      {":version 2.1\n:timecode-specification\n  master df\n",
       "Invalid value specified for base rate of timecode (df)."},
      {":version 2.1\n:fully-specified\n", "Expecting :samples."},
      {":version 2.1\n:const\n  weight \"heavy\"\n  weight.type \"int\"\n:samples\n",
       "Expecting numeric value for constant \"weight\"."},
      // Zero bytes inside a quoted name are dropped and the name ends at its
      // quote: the quote after it opens a value that is never closed.
      {std::string(kCutName, sizeof kCutName - 1), "Expected ending double quote for string value."},
      {":version 2.2\n:const-override\n\"open speed\n:samples\n", "Invalid name for constant \"\"open speed\"."},
  };
  for (const Case& c : cases) {
    Messages m = read(c.text);
    EXPECT_FALSE(ok) << c.text;
    ASSERT_GE(m.size(), 2u) << c.text;
    // The outer message stands first and the cause further down the chain, so the cause is
    // searched for instead of being expected at a fixed place.
    EXPECT_EQ(m[0], "Unable to read AMC header.");
    EXPECT_NE(std::find(m.begin(), m.end(), c.message), m.end()) << c.text << "\n" << m[1];
  }
  ASSERT_EQ(
      read(":version 2.1\n:timecode-specification\n  a 29.97df\n  b 30--\n:fully-specified\n:samples\n"),
      Messages{});
  // The ending of the rate carries the drop frame state: "df" sets it, while "--" leaves it
  // unknown, which differs from saying there is none.
  EXPECT_TRUE(amc.header.timecodeSpecs[0].dropFrame);
  EXPECT_FLOAT_EQ(amc.header.timecodeSpecs[0].rate, 29.97f);
  EXPECT_TRUE(amc.header.timecodeSpecs[1].dropFrameUnknown);
  // A later comment line is skipped whole, however long.
  ASSERT_EQ(read(std::string(":fully-specified\n# ") + std::string(300, 'x') + " :radians\n# x\n:degrees\n"),
            Messages{});
  // Shows that :degrees was taken and that the :radians inside the long comment was not.
  EXPECT_EQ(amc.header.angle.code, 1);
}

TEST_F(VaAMCFileTest, EveryKeywordReadsWritesAndReadsBack) {
  // The counts and values below mirror the contents of this data file, so the two must be changed
  // together.
  ASSERT_TRUE(amc.read(PV_SOURCE_DIR "/interchange/tests/data/every.amc")) << pvtest::newestMessage();
  const VaAMCHeader& h = amc.header;
  EXPECT_STREQ(h.name.chars(), "walk");
  EXPECT_EQ(h.sampleOffset, 4);
  EXPECT_TRUE(h.endUnknown);
  EXPECT_EQ(h.length, VaASFUnit(2, true, 2));
  EXPECT_EQ(h.timecodeSpecs.count(), 2);
  EXPECT_EQ(h.scales.count(), 2);
  ASSERT_EQ(h.asfScales.count(), 1);
  EXPECT_EQ(h.asfScales[0].entries[0].operations.count(), 2);
  ASSERT_NE(h.referenceASF, nullptr);
  EXPECT_EQ(h.constants.count(), 3);
  ASSERT_EQ(amc.samples.count(), 2);
  EXPECT_FLOAT_EQ(amc.samples[1].timecodes[0].subframe, 0.5f);
  EXPECT_STREQ(amc.samples[0].attributes.get("take").chars(), "first");
  EXPECT_EQ(amc.samples[1].dofGroup("LFEMUR")->values[1].number, 3);

  // Two comparisons follow: the headers must not differ, and a second save must give the same
  // text. A field lost by both reader and writer would pass both, which is why the fields are
  // checked directly above.
  const std::string text = written(amc);
  VaAMCData back;
  std::istringstream in(text);
  ASSERT_TRUE(back.readStream(in, "/base", 0, false)) << pvtest::newestMessage() << "\n" << text;
  VtDArray<int> d;
  back.header.differences(amc.header, d);
  EXPECT_EQ(d.count(), 0) << (d.count() ? d[0] : -1) << "\n" << text;
  EXPECT_EQ(written(back), text);

  // A compressed file is found from its plain name.
  pvtest::TempDir dir;
  VtExceptionHandler h2;
  // Saved under the .gz name and then opened without it, so the reader has to try the compressed
  // name itself.
  ASSERT_TRUE(amc.write(dir.file("m.amc.gz").c_str(), h2)) << h2.toStr().chars();
  VaAMCData fromGz;
  EXPECT_TRUE(fromGz.read(dir.file("m.amc").c_str())) << pvtest::newestMessage();
  EXPECT_EQ(fromGz.samples.count(), 2);
}

// A comparison yields a list of codes for the parts that differ. Each call replaces the list, so
// it is not cleared between the steps here.
TEST_F(VaAMCFileTest, HeaderComparison) {
  VaAMCHeader a, b;
  a.version = b.version = 2.1f;
  VtDArray<int> d;
  // NaN is unequal to itself, so two headers with the same NaN rate are reported as differing.
  a.samplesPerSecond = b.samplesPerSecond = NAN;
  a.differences(b, d);
  EXPECT_EQ(std::vector<int>(d.begin(), d.end()), std::vector<int>{6});
  a.samplesPerSecond = b.samplesPerSecond = 30;
  // A zero offset in one header and none in the other mean the same motion. That gets its own
  // code, 17 rather than 16, so a caller can overlook it through differsOnlyByDefaults.
  VaAMCTranslateOffset zero;
  zero.bone = "a";
  b.translateOffsets.append(zero);
  a.differences(b, d);
  EXPECT_EQ(std::vector<int>(d.begin(), d.end()), std::vector<int>{17});
  EXPECT_TRUE(a.differsOnlyByDefaults(b));
  b.translateOffsets[0].z = 1;
  a.differences(b, d);
  EXPECT_EQ(std::vector<int>(d.begin(), d.end()), std::vector<int>{16});
  b.translateOffsets.clear();
  // Scales follow the same pattern: 1 against none is a difference by default only and gives 21,
  // while 2 against 1 is a real one and gives 20.
  b.scales.append(VaAMCScale{1, "a"});
  a.differences(b, d);
  EXPECT_EQ(std::vector<int>(d.begin(), d.end()), std::vector<int>{21});
  a.scales.append(VaAMCScale{2, "a"});
  a.differences(b, d);
  EXPECT_EQ(std::vector<int>(d.begin(), d.end()), std::vector<int>{20});
  a.scales.clear();
  b.scales.clear();
  // The orders differ, but only x is turned. With a single angle the order cannot change the
  // rotation, so the headers count as equal.
  VaAMCRotateOffset r1, r2;
  r1.bone = r2.bone = "a";
  r1.x = r2.x = 1;
  r2.order = VtIntArray{3, 2, 1};
  a.rotateOffsets.append(r1);
  b.rotateOffsets.append(r2);
  EXPECT_TRUE(a == b);
}

// A unit compares by its code and its effective factor, so that what the
// writer gives back ("m" for "m/1") reads as the same unit.
TEST_F(VaAMCFileTest, UnitsWriteAndReadBackAsTheSame) {
  // "m/1" is read as a division and written as plain "m", which reads back as a multiplication.
  // The flag therefore changes on the way, and only a comparison of the effective factor finds
  // both units equal.
  struct Case {
    const char* line;
    const char* written;  // the length line the writer gives
    bool multiply;
  } const cases[] = {
      {"length m/1", "length m\n", false},      {"length m*1", "length m\n", true},
      {"length m", "length m\n", true},         {"length m/2", "length m/2\n", false},
      {"length mm*10", "length mm*10\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    VtGlobalExceptionHandler().clear();
    std::istringstream in(std::string(":version 2.1\n:units\n") + c.line + "\n:samples\n");
    VaAMCData first;
    ASSERT_TRUE(first.readStream(in, "/base", 0, false)) << pvtest::newestMessage();
    EXPECT_EQ(first.header.length.multiply, c.multiply);  // read as given
    const std::string text = written(first);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    VaAMCData back;
    std::istringstream again(text);
    ASSERT_TRUE(back.readStream(again, "/base", 0, false)) << pvtest::newestMessage();
    VtDArray<int> d;
    back.header.differences(first.header, d);
    EXPECT_EQ(d.count(), 0) << (d.count() ? d[0] : -1) << "\n" << text;
    EXPECT_EQ(written(back), text);
  }

  // Different units still differ: another factor in effect, or another unit.
  VaAMCHeader a, b;
  a.samplesPerSecond = b.samplesPerSecond = 30;
  // Dividing by 2 is a factor of 0.5 and multiplying by 2 a factor of 2, so the units differ
  // although their numbers match. The last step keeps the factor and changes only the unit code.
  a.length = VaASFUnit(2, false, 3);
  b.length = VaASFUnit(2, true, 3);
  VtDArray<int> d;
  a.differences(b, d);
  EXPECT_EQ(std::vector<int>(d.begin(), d.end()), std::vector<int>{9});
  b.length = VaASFUnit(0.5f, true, 3);  // m/2 and m*0.5 are one unit
  a.differences(b, d);
  EXPECT_EQ(d.count(), 0);
  b.length = VaASFUnit(2, false, 2);
  a.differences(b, d);
  EXPECT_EQ(std::vector<int>(d.begin(), d.end()), std::vector<int>{9});
}

TEST_F(VaAMCFileTest, Samples) {
  const std::string h = k11;
  // A repeated number makes the whole read fail, and the samples read before it are dropped too,
  // so a caller does not end up with half a motion.
  EXPECT_TRUE(has(read(h + "1\nroot 1\n3\nroot 1\n3\nroot 2\n"), "Sample 3 specified more than once."));
  EXPECT_EQ(amc.samples.count(), 0);
  Messages zero = read(h + "0\nroot 1\n");
  EXPECT_TRUE(has(zero, "Unable to read sample."));
  EXPECT_TRUE(has(zero, "Invalid sample number \"0\". Sample numbers cannot be less than 1."));
  EXPECT_EQ(amc.samples.count(), 0);
  EXPECT_TRUE(has(read(h + "99999999999\nroot 1\n"), "Unable to read sample."));

  // The backslash joins the next line, giving root three values. Sample 2 leaves out root and
  // spells the bone in another case; its value must still land in group 1, with group 0 present
  // but empty.
  ASSERT_EQ(read(h + "1\nroot 1 2 \\\n3\nLFEMUR 4\n2\nlfemur 5\n"), Messages{});
  ASSERT_EQ(amc.samples.count(), 2);
  EXPECT_EQ(amc.samples[0].groups[0].values.count(), 3);
  EXPECT_EQ(amc.samples[1].groups[0].values.count(), 0) << "a bone left out stays empty";
  EXPECT_EQ(amc.samples[1].groups[1].values[0].number, 5);
  // The first sample fixes the set of names, so a name that turns up only in a later one is
  // refused.
  EXPECT_TRUE(
      has(read(h + "1\nroot 1\n2\nnewbone 1\n"), "Unexpected root/bone name \"newbone\" in sample 2."));

  EXPECT_TRUE(has(read(h + "1\nroot nan\n"), "Invalid floating point value (nan)."));
  // By position a nan is an invalid number and stops the read. By channel the same word is kept as
  // a word, and a quoted text as a string, so neither is an error here.
  ASSERT_EQ(read(":version 2.1\n:fully-specified-by-channel\n:samples\n1\nroot tx=nan ty=\"q\"\n"),
            Messages{});
  EXPECT_EQ(amc.samples[0].groups[0].values[0].kind, VaAMCWord);
  EXPECT_EQ(amc.samples[0].groups[0].values[1].kind, VaAMCString);

  std::istringstream firstOnly(h + "1\nroot 1\n2\nroot 2\n");
  VaAMCData first;
  // Only one sample is kept, yet the stream is at its end afterwards, so a caller cannot go on
  // reading samples from it.
  ASSERT_TRUE(first.readFirstSample(firstOnly, "/base"));
  EXPECT_EQ(numbers(first), std::vector<int>{1});
  EXPECT_TRUE(firstOnly.eof());

  std::string many = h;
  for (int i = 1; i <= 12; ++i) many += std::to_string(i) + "\nroot 1\n";
  // Skipping 0.75 keeps one sample in four: of twelve, numbers 1, 5 and 9. They keep their
  // original numbers.
  ASSERT_EQ(read(many, 0.75f), Messages{});
  EXPECT_EQ(numbers(amc), (std::vector<int>{1, 5, 9}));

  // A sample may carry no more timecodes than the header has specifications: one is declared and
  // two are given.
  EXPECT_TRUE(
      has(read(":version 2.1\n:timecode-specification\n  a 30\n:fully-specified\n:samples\n1 00:00:00:00 "
               "00:00:00:01\nroot 1\n"),
          "Too many timecode streams specified for sample 1."));
  ASSERT_EQ(read(std::string(k21)), Messages{});
  EXPECT_EQ(amc.samples.count(), 0) << "a header without samples";
}

// The first sample sets the roots and bones of every sample: as many as the
// bound read, one more is refused before it is indexed.
TEST_F(VaAMCFileTest, CountsAtTheirBoundsReadAndOnePastAreRefused) {
  // Builds a single sample with n distinct names, each with one value, so the count of names is
  // the only thing that varies.
  auto bones = [](int n) {
    std::string text = std::string(k11) + "1\n";
    for (int i = 0; i < n; ++i) text += "b" + std::to_string(i) + " 1\n";
    return text;
  };
  // The bound itself is still allowed. Together with the refusal of one more name below, this
  // catches a comparison that is off by one in either direction.
  EXPECT_EQ(read(bones(VaAMCMaxBoneNames)), Messages{});
  ASSERT_TRUE(ok);
  ASSERT_EQ(amc.samples.count(), 1);
  EXPECT_EQ(amc.samples[0].groups.count(), VaAMCMaxBoneNames);
  const Messages past = read(bones(VaAMCMaxBoneNames + 1));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(has(past, "Sample 1 names more than 10000 roots and bones.")) << past.front();
  // The names up to the bound were acceptable, but a refused read must not leave them behind as a
  // shortened sample.
  EXPECT_EQ(amc.samples.count(), 0);
}

// Blanks of any kind around a channel's '=' are passed over; a pair left
// without a value is refused rather than read as an empty word that would
// not read back.
TEST_F(VaAMCFileTest, ValuesByChannelPassOverEveryBlank) {
  const std::string h = ":version 2.1\n:fully-specified-by-channel\n:samples\n1\n";
  // Vertical tabs and form feeds count as blanks next to ordinary spaces. In the first case the
  // comment is removed before the value is looked for, so nothing is left for ty.
  struct Case {
    const char* line;
    const char* message;  // null: reads, with ty = 2
  } cases[] = {
      {"root tx=1 ty=\v\v\v# a comment\n", "No value given for \"ty\"."},
      {"root tx=1 ty=\f\n", "No value given for \"ty\"."},
      {"root tx=1 ty=\v2\n", nullptr},
      {"root tx=1 ty\v=\f2\n", nullptr},
      {"root tx=1 ty = 2\n", nullptr},
  };
  for (const Case& c : cases) {
    const Messages m = read(h + c.line);
    if (c.message) {
      EXPECT_TRUE(has(m, c.message)) << c.line;
      EXPECT_FALSE(ok) << c.line;
      continue;
    }
    ASSERT_EQ(m, Messages{}) << c.line;
    ASSERT_EQ(amc.samples[0].groups[0].values.count(), 2) << c.line;
    // The kind is checked as well as the number: if a stray blank character stuck to the 2, the
    // value would not be read as a number.
    EXPECT_EQ(amc.samples[0].groups[0].values[1].kind, VaAMCDouble) << c.line;
    EXPECT_EQ(amc.samples[0].groups[0].values[1].number, 2.0) << c.line;
    // Whatever the reader accepts must be readable again after a save, so each accepted line makes
    // the round trip.
    const std::string text = written(amc);
    VaAMCData back;
    std::istringstream in(text);
    EXPECT_TRUE(back.readStream(in, "/base", 0, false)) << text;
  }
}

// A last word that ends in a backslash gets a blank after it, or the
// written line would continue into the next.
TEST_F(VaAMCFileTest, AWordEndingInABackslashDoesNotContinueTheLine) {
  const std::string h = ":version 2.1\n:fully-specified-by-channel\n:samples\n";
  // In the input the blank after the backslash keeps it from joining the lines. Without such a
  // blank in the output, the line "2" would become part of the first sample and only one sample
  // would come back, which the count below detects.
  ASSERT_EQ(read(h + "1\nroot tx=1 ty=a\\ \n2\nroot tx=2 ty=b\n"), Messages{});
  const std::string text = written(amc);
  VaAMCData back;
  std::istringstream in(text);
  ASSERT_TRUE(back.readStream(in, "/base", 0, false)) << text;
  ASSERT_EQ(back.samples.count(), 2) << text;
  EXPECT_EQ(std::string(back.samples[0].groups[0].values[1].text.chars()), "a\\");
  EXPECT_EQ(back.samples[1].groups[0].values[0].number, 2.0);
}

// A path whose last part is blanks before a separator loses both, as its
// written line would lose the blanks.
TEST_F(VaAMCFileTest, AnASFPathEndingInBlanksAndASeparatorReadsBackTheSame) {
  // The reader drops the comment, the separator and the blanks before it, then places the rest
  // under the base folder. Keeping the blanks would give a path that changes with the next save
  // and read.
  ASSERT_EQ(read(":version 2.1\n:asf skel.asf  / # note\n:fully-specified\n:samples\n"), Messages{});
  EXPECT_EQ(std::string(amc.header.asfPath.chars()), "/base/skel.asf");
  VaAMCData back;
  std::istringstream in(written(amc));
  ASSERT_TRUE(back.readStream(in, "/base", 0, false));
  EXPECT_EQ(std::string(back.header.asfPath.chars()), "/base/skel.asf");
}

// A '$' in the :asf path that a read took as it is (written as the
// character 127) is saved so that it is not read back as a reference to a
// defined variable.
TEST_F(VaAMCFileTest, AnASFPathWithADollarReadsBackTheSame) {
  // The variable has to exist, or a wrongly saved '$' would go unnoticed; if it were expanded on
  // reading back, the path would lead to "/elsewhere". It is set for the span of this test.
  pvtest::ScopedEnv defined{"PV_AMC_TEST_FOLDER", "/elsewhere"};
  // The escape ends after 7f because P is not a hexadecimal digit, so the variable name follows
  // the character 127 intact.
  ASSERT_EQ(read(":version 2.1\n:asf \x7fPV_AMC_TEST_FOLDER/skel.asf\n:fully-specified\n:samples\n"),
            Messages{});
  EXPECT_EQ(std::string(amc.header.asfPath.chars()), "/base/$PV_AMC_TEST_FOLDER/skel.asf");
  VaAMCData back;
  std::istringstream in(written(amc));
  ASSERT_TRUE(back.readStream(in, "/base", 0, false));
  EXPECT_EQ(std::string(back.header.asfPath.chars()), "/base/$PV_AMC_TEST_FOLDER/skel.asf");
}

TEST_F(VaAMCFileTest, ReferenceCheck) {
  // Ends right after the sample number, so each case only adds its root line. The embedded
  // skeleton gives root the channels tx and ty, in that order.
  const std::string reference =
      ":version 2.1\n:asf-reference-begin\n:version 2.10\n:units\n  mass kg\n  length in\n  angle "
      "deg\n:root\n"
      "  axis xyz\n  order tx ty\n:hierarchy\n  begin\n    root\n  end\n:asf-reference-end\n"
      ":fully-specified-by-channel\n:samples\n1\n";
  // Each line breaks one rule: an unknown name, a missing channel, one channel too many, and the
  // right channels in the wrong order.
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {"other tx=1\n",
       "The amc specifies a root/node named \"other\" that doesn't have channels in the REFERENCE-ASF."},
      {"root tx=1\n",
       "The ASF-REFERENCE specifies more channels for \"root\" than exist in the amc for sample 1."},
      {"root tx=1 ty=2 tz=3\n",
       "The ASF-REFERENCE specifies fewer channels for \"root\" than exist in the amc for sample 1."},
      {"root ty=1 tx=2\n",
       "The ASF-REFERENCE channel order for \"root\" does not match sample 1 of the amc."},
  };
  for (const Case& c : cases) {
    // The embedded reference is binding, so a mismatch is an error here, unlike the check against
    // an external skeleton further down.
    EXPECT_TRUE(has(read(reference + c.line), c.message)) << c.line;
    EXPECT_EQ(amc.samples.count(), 1) << "strict failures keep the samples";
  }
  EXPECT_EQ(read(reference + "root tx=1 ty=2\n"), Messages{});

  // Against the :asf file the check only warns, once per kind of mismatch.
  pvtest::TempDir dir;
  dir.write("skel.asf",
            ":version 2.10\n:units\n  mass kg\n  length in\n  angle deg\n:root\n  axis xyz\n  order tx ty\n"
            ":hierarchy\n  begin\n    root\n  end\n");
  // The skeleton is named by a relative path, so both files must be in the same folder. The root
  // line has an extra channel and the wrong order, and x is not in the skeleton, so one document
  // triggers all three warnings.
  const std::string amcPath = dir.write(
      "m.amc",
      ":version 2.1\n:asf skel.asf\n:fully-specified-by-channel\n:samples\n1\nroot ty=1 tx=2 tz=3\nx a=1\n");
  VaAMCData lenient;
  EXPECT_TRUE(lenient.read(amcPath.c_str())) << pvtest::newestMessage();
  ASSERT_NE(lenient.header.asf, nullptr);
  // Taken after a read that succeeded: the mismatches are left in the global handler as warnings.
  // Bones of one kind share a message, such as "root x" for too many channels.
  const Messages warnings = pvtest::messages();
  EXPECT_TRUE(
      has(warnings,
          "The following bones are specified in the amc but don't have channels in the reference ASF: x"));
  EXPECT_TRUE(has(
      warnings,
      "The reference ASF specifies fewer channels for the following bones than exist in the AMC: root x"));
  EXPECT_TRUE(
      has(warnings, "The reference ASF channel order for the following bones do not match the AMC: root"));
}

TEST_F(VaAMCFileTest, WritingRefusesAndKeepsTheOldFile) {
  ASSERT_EQ(read(std::string(k11) + "1\nroot 1 2\n2\nroot 3 4\n"), Messages{});
  pvtest::TempDir dir;
  const std::string path = dir.write("m.amc", "old\n");
  // The bad value sits in the second sample, so a writer that wrote straight into the file would
  // already have replaced "old" when it met it.
  amc.samples[1].groups[0].values[0].number = NAN;
  VtExceptionHandler h;
  EXPECT_FALSE(amc.write(path.c_str(), h));
  ASSERT_FALSE(pvtest::messages(h).empty());
  EXPECT_EQ(pvtest::messages(h)[0],
            "The AMC data one or more invalid floating point values, save aborted.  The "
            "existing file \"" +
                path + "\" has not be overwritten.");
  EXPECT_EQ(pvtest::TempDir::read(path), "old\n");

  // The value is repaired first, so that the second refusal can only come from the differing
  // number of groups: two here against one in sample 1.
  amc.samples[1].groups[0].values[0].number = 3;
  amc.samples[1].setDOFGroupCount(2);
  VtExceptionHandler h2;
  EXPECT_FALSE(amc.write(path.c_str(), h2));
  EXPECT_TRUE(has(pvtest::messages(h2),
                  "The number of skeleton nodes in sample 2 differs from the number of skeleton nodes in "
                  "previous samples."));
  EXPECT_EQ(pvtest::TempDir::read(path), "old\n");

  // A 1.1 motion by channel is written by position, as its reader reads it.
  amc.samples[1].setDOFGroupCount(1);
  // The header keeps version 1.1, which has no form by channel. The writer must therefore go by
  // the version and leave out the name tx, giving "root 1 2".
  amc.header.dataFormat = 1;
  amc.samples[0].groups[0].values[0].name = "tx";
  const std::string text = written(amc);
  EXPECT_NE(text.find("root 1 2 \n"), std::string::npos) << text;
}

TEST_F(VaAMCFileTest, Binding) {
  // Bone a takes three values per sample: the degree of freedom rx, then the attributes n,
  // declared int, and flag, declared boolean. The sample lines below are laid out to match.
  VaASFSkeleton asf;
  std::istringstream skeleton(
      ":version 2.20\n:units\n  mass kg\n  length cm\n  angle deg\n:root\n  name hips\n  axis xyz\n  order "
      "tx\n"
      ":bonedata\n  begin\n    name a\n    direction 1 0 0\n    length 1\n    axis 0 0 0 xyz\n    dof rx\n"
      "    attr n flag\n    const n.type \"int\" flag.type \"boolean\"\n  end\n:hierarchy\n  begin\n    hips "
      "a\n"
      "  end\n");
  ASSERT_TRUE(asf.read(skeleton, "/base")) << pvtest::newestMessage();

  ASSERT_EQ(read(":version 2.1\n:asf-scale 2 other\n:fully-specified\n:samples\n1\nhips 1\n"), Messages{});
  // The names used by the header are checked too: a scale for a root that the skeleton lacks makes
  // the binding fail although the samples fit.
  EXPECT_FALSE(amc.bindASF(asf));
  EXPECT_EQ(pvtest::newestMessage(), "AMC :asf-scale refers to root \"other\" which is not in the ASF.");

  ASSERT_EQ(read(":version 2.1\n:units\n  angle rad\n:fully-specified\n:samples\n1\nhips 1\na \"q\" 2 yes\n"),
            Messages{});
  EXPECT_FALSE(amc.bindASF(asf));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid value of \"q\" for a dof.");
  // The effective units are set even though the binding failed on a value. They combine both
  // sources: the angle comes from the motion, which states it, and the length from the skeleton.
  ASSERT_NE(amc.header.effectiveUnits, nullptr);
  EXPECT_EQ(amc.header.effectiveUnits->angle.code, 2);
  EXPECT_EQ(amc.header.effectiveUnits->length.code, 2) << "length from the skeleton";

  // With bad dof values in several places, the one reported is the first in
  // the skeleton's node order, then in sample order.
  ASSERT_EQ(
      read(":version 2.1\n:fully-specified\n:samples\n1\nhips 1\na \"late\" 2 yes\n2\nhips \"early\"\na 1 2 "
           "yes\n3\nhips \"later\"\na 1 2 yes\n"),
      Messages{});
  EXPECT_FALSE(amc.bindASF(asf));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid value of \"early\" for hips dof.");

  // A bad attribute value is milder than a bad degree of freedom: "many" and "maybe" are converted
  // to the declared kinds, with a warning for each kind, and the binding succeeds.
  ASSERT_EQ(read(":version 2.1\n:fully-specified\n:samples\n1\nhips 1\na 1 many maybe\n"), Messages{});
  EXPECT_TRUE(amc.bindASF(asf));
  // The kinds show the effect of binding: the number for rx becomes a float, and a word that is no
  // boolean ends up as false.
  const VaAMCDOFGroup& g = amc.samples[0].groups[1];
  EXPECT_EQ(g.values[0].kind, VaAMCFloat);
  EXPECT_EQ(g.values[1].kind, VaAMCInt);
  EXPECT_EQ(g.values[2].kind, VaAMCBool);
  EXPECT_EQ(g.values[2].number, 0);
  Messages m = pvtest::messages();
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0], "Converted amc attr values to expected types.");
  EXPECT_EQ(m[1],
            "The following roots/bones do not specify expected int values for one or more attributes: a");
  EXPECT_EQ(m[2],
            "The following roots/bones do not specify expected bool values for one or more attributes: a");

  // A 1.1 motion names the root of a 2.x skeleton "root".
  ASSERT_EQ(read(std::string(k11) + "1\nroot \"q\"\n"), Messages{});
  EXPECT_FALSE(amc.bindASF(asf));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid value of \"q\" for root dof.");
}

}  // namespace

namespace {

using namespace std::string_literals;

// Edge values written into a real AMC motion, opened and saved: each comes
// back in its field as the format holds it (a value to the sixteen digits a
// save writes, a sample number whole, a name or string whole) or is
// refused with a message. The fuzz driver compares a first read with a
// re-read only, so it cannot see a value the first read already changed.
TEST_F(VaAMCFileTest, EdgeValuesComeBackOrAreRefused) {
  // The kind picks both the edge values that are tried and the way a value read is compared with
  // the one given.
  enum Kind { Double, Int, Text };
  // Each field is a whole document with one place for the value, and a getter that gives the value
  // read as text, so that all kinds can share one loop. A getter whose value is not where it
  // should be gives "none", which fails the comparison.
  struct Field {
    const char* name;
    Kind kind;
    std::string document;  // '@' is the value
    std::function<std::string(const VaAMCData&)> get;
  };
  // Seventeen significant digits tell any two doubles apart. The sign is put in front separately,
  // so that -0 and 0 do not pass as equal.
  const auto number = [](double v) {
    char s[64];
    std::snprintf(s, sizeof s, "%s%.17g", std::signbit(v) ? "s" : "", std::fabs(v));
    return std::string(s);
  };
  // Copies by length and not up to the first zero byte, so a string cut or altered at such a byte
  // would show.
  const auto bytes = [](const VtStr& s) { return std::string(s.chars(), size_t(s.length())); };
  // Insists on exactly one sample and one group, so that a value which breaks up the document and
  // shifts its structure is noticed and not read from the wrong place.
  const auto value = [](const VaAMCData& d, int k) -> const VaAMCChannelValue* {
    if (d.samples.count() != 1 || d.samples[0].groups.count() != 1) return nullptr;
    const auto& values = d.samples[0].groups[0].values;
    return values.count() > k ? &values[k] : nullptr;
  };
  const std::string head = ":version 2.1\n:name walk\n:fully-specified-by-channel\n:samples\n";
  const Field fields[] = {
      {"channel value", Double, head + "1\nroot tx=@ ty=2\n",
       [&](const VaAMCData& d) { return value(d, 0) ? number(value(d, 0)->number) : "none"s; }},
      {"sample number", Int, head + "@\nroot tx=1 ty=2\n",
       [&](const VaAMCData& d) {
         return d.samples.count() == 1 ? std::to_string(d.samples[0].number) : "none"s;
       }},
      {":name", Text, ":version 2.1\n:name @\n:fully-specified-by-channel\n:samples\n1\nroot tx=1\n",
       [&](const VaAMCData& d) { return bytes(d.header.name); }},
      {"string value", Text, head + "1\nroot tx=1 ty=\"@\"\n",
       [&](const VaAMCData& d) { return value(d, 1) ? bytes(value(d, 1)->text) : "none"s; }},
  };
  const std::vector<std::string> numbers = pvtest::edgeNumbers();
  const std::vector<std::string> texts = pvtest::edgeTexts("plain");
  pvtest::TempDir dir;
  for (const Field& f : fields) {
    for (const std::string& v : f.kind == Text ? texts : numbers) {
      // Both line endings are tried, since a carriage return left at the end of a line could
      // become part of a name or a value.
      for (bool crLf : {false, true}) {
        const std::string text = pvtest::edgeDocument(f.document, v, crLf);
        const std::string where = pvtest::edgeCase(f.name, v, crLf);
        VtGlobalExceptionHandler().clear();
        VaAMCData d;
        // An error in the handler counts as a refusal even when the read returns true. Refusing is
        // acceptable for an edge value, but it has to come with a message.
        if (!d.read(dir.write("probe.amc", text).c_str()) || VtHasError()) {
          EXPECT_TRUE(VtHasError()) << where << ": refused without a message";
          continue;
        }
        const std::string first = f.get(d);
        const double given = std::strtod(v.c_str(), nullptr);
        if (f.kind == Double) {
          EXPECT_EQ(first, number(given)) << where;
        } else if (f.kind == Int) {
          // A sample number has to be whole and fit an int. The range is tested before the
          // conversion below, because converting a double outside the range of int is undefined.
          // For 1.5 the floor is 1, so reading it at all is a failure.
          const bool whole = given == std::floor(given) && std::fabs(given) < 2147483648.0;
          EXPECT_TRUE(whole) << where << ": read as " << first << " instead of refused";
          if (whole) {
            EXPECT_EQ(first, std::to_string(int(given))) << where;
          }
        } else if (v.back() != '\\' || f.name != std::string("string value")) {
          // A backslash escapes inside a quoted string.
          EXPECT_EQ(first, v) << where;
        }
        const std::string saved = dir.file("saved.amc");
        // Emptied again so that the read of the saved file starts without messages from the first
        // one.
        VtGlobalExceptionHandler().clear();
        VtExceptionHandler h;
        if (!d.write(saved.c_str(), h) || h.hasError()) {
          EXPECT_TRUE(h.hasError()) << where << ": save refused without a message";
          continue;
        }
        VaAMCData back;
        // Once a save is accepted there is no excuse left: the file must read back, whatever the
        // value was.
        ASSERT_TRUE(back.read(saved.c_str())) << where << ": " << pvtest::newestMessage();
        if (f.kind == Double) {
          // Sixteen significant digits.
          char sixteen[64];
          // A save keeps sixteen digits, so the expected value is rounded the same way first. For
          // example 0.30000000000000004 is saved as 0.3 and must come back as exactly the double
          // for 0.3.
          std::snprintf(sixteen, sizeof sixteen, "%.16g", value(d, 0)->number);
          EXPECT_EQ(f.get(back), number(std::strtod(sixteen, nullptr))) << where;
        } else {
          EXPECT_EQ(f.get(back), first) << where;
        }
      }
    }
  }
}

}  // namespace
