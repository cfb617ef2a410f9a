/*
 * Exercises the in-memory side of an AMC motion: values, timecodes, constants, header sections and
 * sample lists, mostly built by hand rather than read from a whole file. Errors travel two ways:
 * some calls report to the process-wide handler, others to a handler passed in, and the tests read
 * the chains through pvtest. The fixture empties the global handler around each test, so an
 * expected message cannot come from an earlier one. The small builders below supply channel values
 * and two-bone motions, which the tests then alter, query and print.
 */
#include "interchange/VaAMCData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The global handler outlives a test, so it is emptied on both sides: before, to drop whatever ran
// earlier, and after, so that expected errors do not leak into other fixtures.
class VaAMCDataTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

using Messages = std::vector<std::string>;

// The number is a double whatever the kind, so a test can pair a kind with a number it cannot
// hold, such as an int with 2.5. Text stays unset; string values are built separately.
VaAMCChannelValue value(int kind, double number, const char* channel = nullptr) {
  VaAMCChannelValue v;
  v.kind = kind;
  v.number = number;
  v.name = channel;
  return v;
}

// Samples numbered as given, over bones a and b.
VaAMCData withSamples(const std::vector<int>& numbers) {
  // Tests rely on the resulting layout: in each sample groups[0] belongs to a and groups[1] to b,
  // both without values until a test appends some.
  VaAMCData d;
  d.setBoneNames(VtDArray<VtStr>{"a", "b"});
  for (int n : numbers) d.appendSample(n);
  return d;
}

// Sample numbers are labels, not positions, and may have gaps. Listing them in stored order lets a
// test check numbering and order in one comparison.
std::vector<int> numbers(const VaAMCData& d) {
  std::vector<int> out;
  for (const VaAMCSample& s : d.samples) out.push_back(s.number);
  return out;
}

TEST_F(VaAMCDataTest, DefaultsAndCopies) {
  VaAMCData d;
  EXPECT_FLOAT_EQ(d.header.version, 1.1f);
  EXPECT_EQ(d.header.samplesPerSecond, -1);
  EXPECT_TRUE(d.header.startUnknown && d.header.endUnknown);
  EXPECT_EQ(d.header.rangeRate, 0);
  EXPECT_EQ(d.header.dataFormat, 0);
  for (const VaASFUnit* u : {&d.header.mass, &d.header.length, &d.header.angle})
    EXPECT_EQ(*u, VaASFUnit(1, true, 0));

  // The source lives on the heap so it can be deleted before the copy is examined. Samples and
  // groups hold pointers into the bone index of their owner, and a plain member-wise copy would
  // leave them pointing at freed memory.
  VaAMCData* source = new VaAMCData(withSamples({1, 2}));
  // Two names that differ only in case: the lookup of "root" below ignores case and must settle on
  // the first of them, groups[0].
  source->setBoneNames(VtDArray<VtStr>{"Root", "ROOT"});
  source->header.effectiveUnits = new VaASFUnits();
  VaAMCData copy(*source);
  delete source;
  ASSERT_EQ(copy.samples.count(), 2);
  for (const VaAMCSample& s : copy.samples) {
    // The pointers must lead to the copy's own index and names. Equal contents would not be
    // enough, hence the comparison of addresses.
    EXPECT_EQ(s.index, &copy.boneIndex);
    EXPECT_EQ(s.groups[1].name, &copy.boneIndex.names[1]);
  }
  EXPECT_EQ(copy.samples[0].dofGroup("root"), &copy.samples[0].groups[0]);
  EXPECT_EQ(copy.samples[0].dofGroup("other"), nullptr);
  ASSERT_NE(copy.header.effectiveUnits, nullptr);
  VaAMCHeader none;
  // Assigning a header that has no effective units must clear the pointer the target held, not
  // leave the old units in place.
  copy.header = none;
  EXPECT_EQ(copy.header.effectiveUnits, nullptr);
}

TEST_F(VaAMCDataTest, ValueText) {
  // Halves go towards positive infinity when an int is printed, as in floor(x + 0.5): 2.5 gives 3
  // while -2.5 gives -2. For a bool, whatever is not zero prints as true, NaN included.
  struct Case {
    VaAMCChannelValue v;
    const char* text;
  } cases[] = {
      {value(VaAMCFloat, 1.5), "1.5"},
      {value(VaAMCDouble, 0.1), "0.1"},
      {value(VaAMCInt, 2.5), "3"},
      {value(VaAMCInt, -2.5), "-2"},
      {value(VaAMCBool, std::nan("")), "true"},
      {value(VaAMCBool, 0), "false"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_TRUE(c.v.print(out));
    EXPECT_EQ(out.str(), c.text);
  }
  VaAMCChannelValue s;
  s.kind = VaAMCString;
  s.text = "a b";
  std::ostringstream quoted;
  s.print(quoted);
  EXPECT_EQ(quoted.str(), "\"a b\"");

  // One stream takes all three refused prints, so the empty string checked at the end shows that a
  // refused value puts out nothing, not even a part.
  std::ostringstream bad;
  EXPECT_FALSE(value(VaAMCFloat, std::nan("")).print(bad));
  EXPECT_EQ(pvtest::newestMessage(), "Single precision floating point value is not a number (nan).");
  EXPECT_FALSE(value(VaAMCFloat, INFINITY).print(bad));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid single precision floating point value (inf).");
  EXPECT_FALSE(value(VaAMCDouble, INFINITY).print(bad));
  EXPECT_EQ(bad.str(), "");
  // The test is made at the precision of the kind: 1e39 is finite as a double but exceeds the
  // float maximum of about 3.4e38. An int is not checked at all, so even an infinite number
  // passes.
  EXPECT_TRUE(VaAMCValueIsNonFinite(value(VaAMCFloat, 1e39)));
  EXPECT_FALSE(VaAMCValueIsNonFinite(value(VaAMCInt, INFINITY)));
}

TEST_F(VaAMCDataTest, RootAndBoneLines) {
  VaAMCData d = withSamples({1});
  // The reference points into the sample list and stays valid because no sample is added or
  // removed later in this test.
  VaAMCSample& s = d.samples[0];
  s.groups[0].values.append(value(VaAMCFloat, 1, "tx"));
  s.groups[0].values.append(value(VaAMCFloat, 2, "ty"));
  std::ostringstream byPosition;
  VtExceptionHandler handler;
  // By position each value is followed by a blank, which leaves one at the end of the line. By
  // channel the blank goes in front of each pair, so the line has none at the end.
  ASSERT_TRUE(s.groups[0].write(byPosition, d, handler));
  EXPECT_EQ(byPosition.str(), "a 1 2 ");
  d.header.dataFormat = 1;
  std::ostringstream byChannel;
  ASSERT_TRUE(s.groups[0].write(byChannel, d, handler));
  EXPECT_EQ(byChannel.str(), "a tx=1 ty=2");

  d.header.dataFormat = 0;
  // A failure in the middle of a line does not take back what was already put out: the name and
  // first value remain. Callers that need all or nothing must buffer or discard the output
  // themselves.
  s.groups[0].values[1].number = std::nan("");
  std::ostringstream partial;
  EXPECT_FALSE(s.groups[0].write(partial, d, handler));
  EXPECT_EQ(partial.str(), "a 1 ");
  EXPECT_EQ(pvtest::messages(handler)[0], "Unable to write value for \"a\".");

  d.header.version = 2.1f;
  // Timecodes pair with specifications by position, so one specification is added to the header
  // for the one timecode the sample gets.
  d.header.timecodeSpecs.append(VaAMCTimecodeSpec());
  VaAMCTimecodeValue tc;
  tc.unknown = true;
  s.timecodes.append(tc);
  s.groups[0].values[1].number = 2;
  s.attributes.set("take", "a \"b\"");
  std::ostringstream sample;
  // A fresh handler, since the first one still holds the error of the refused NaN.
  VtExceptionHandler h2;
  // The order of the parts is fixed: number and timecodes, then attributes as :meta lines with
  // inner quotes escaped, then one line per group. Group b has no values and still gets its line.
  ASSERT_TRUE(s.write(sample, d, h2));
  EXPECT_EQ(sample.str(), "1 --:--:--:--\n:meta take \"a \\\"b\\\"\"\na 1 2 \nb \n");
}

TEST_F(VaAMCDataTest, Timecodes) {
  VaAMCTimecodeSpec spec;
  spec.rateUnknown = false;
  spec.rate = 30;
  // At rate 30 frames run from 0 to 29, so frame 30 is pulled back to 29 and flagged as adjusted
  // instead of refused. A ';' before the frames marks drop frame, even in an unknown timecode, and
  // a subframe of -1 means none was given.
  struct Case {
    const char* word;
    bool ok, unknown, adjusted, drop;
    int frames;
    float subframe;
  } cases[] = {
      {"--:--:--:--", true, true, false, false, 0, -1},
      {"--:--:--;--", true, true, false, true, 0, -1},
      {"10:00:00:30", true, false, true, false, 29, -1},
      {"10:00:00;12.5", true, false, false, true, 12, 0.5f},
      {"--:--:--:--.5", false, false, false, false, 0, -1},
      {"10:00:x:00", false, false, false, false, 0, -1},
      {"25:00:00:00", false, false, false, false, 0, -1},
      {"10:00:00:00.5.5", false, false, false, false, 0, -1},
  };
  for (const Case& c : cases) {
    // Cleared for each word, so that the newest message belongs to the word just read.
    VtGlobalExceptionHandler().clear();
    VaAMCTimecodeValue v;
    bool adjusted = false;
    ASSERT_EQ(VaAMCReadTimecodeWord(v, c.word, spec, &adjusted), c.ok) << c.word;
    if (!c.ok) {
      EXPECT_EQ(pvtest::newestMessage(), std::string("Invalid value \"") + c.word + "\" for timecode.");
      continue;
    }
    EXPECT_EQ(v.unknown, c.unknown) << c.word;
    EXPECT_EQ(adjusted, c.adjusted) << c.word;
    EXPECT_EQ(v.dropFrame, c.drop) << c.word;
    EXPECT_FLOAT_EQ(v.subframe, c.subframe) << c.word;
    // An unknown timecode carries no usable time, so the frames are unpacked only for a known one;
    // they sit in slot 3 of the unpacked units.
    if (!c.unknown) {
      int u[5];
      VtUnpackTimecode(v.time, u);
      EXPECT_EQ(u[3], c.frames) << c.word;
    }
  }
  VaAMCTimecodeValue half;
  bool adjusted = false;
  ASSERT_TRUE(VaAMCReadTimecodeWord(half, "01:02:03:04.5", spec, &adjusted));
  // Subframes print with four decimals, and they are printed for an unknown timecode too, although
  // the reader above refuses that form.
  EXPECT_STREQ(half.text().chars(), "01:02:03:04.5000");
  half.unknown = true;
  half.dropFrame = true;
  EXPECT_STREQ(half.text().chars(), "--:--:--;--.5000");

  // The rate prints with three decimals, so 29.97 becomes 29.970, followed directly by the drop
  // frame mark and then the aliases.
  spec.rate = 29.97f;
  spec.dropFrameUnknown = false;
  spec.dropFrame = true;
  spec.name = "master";
  spec.aliases.append("tc");
  std::ostringstream out;
  spec.write(out);
  EXPECT_EQ(out.str(), "master 29.970df tc");
}

// Returns the messages of this read alone. The constants are handed over as raw pointers that the
// caller must release with freeAll, also after a read that failed.
Messages readConstants(const std::string& text, VaAMCConstants& constants, bool overrides) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  VaAMCReadConstants(in, constants, overrides);
  return pvtest::messages();
}

// The list holds plain pointers, so the constants are deleted before it is cleared; clearing first
// would lose the only way to reach them.
void freeAll(VaAMCConstants& c) {
  for (VaAMCConstant* k : c) delete k;
  c.clear();
}

TEST_F(VaAMCDataTest, ConstantSections) {
  VaAMCConstants c;
  // A constant line makes one constant per bone named: two for speed, plus one each for label and
  // empty, which gives four. The line starting with ':' ends the section without being taken as a
  // constant.
  EXPECT_EQ(readConstants("  speed 2.5 lfemur rfemur\n  label \"say \\\"hi\\\" \\\\\" lhand\n  empty \"\"\n"
                          ":next\n",
                          c, false),
            Messages{});
  ASSERT_EQ(c.count(), 4);
  EXPECT_TRUE(c[0]->isFloat());
  EXPECT_STREQ(c[1]->bone.chars(), "rfemur");
  EXPECT_STREQ(static_cast<VaAMCStrConstant*>(c[2])->value.chars(), "say \"hi\" \\");
  EXPECT_STREQ(static_cast<VaAMCStrConstant*>(c[3])->value.chars(), "");
  EXPECT_TRUE(c[3]->bone.isNull());
  freeAll(c);

  // The flag says whether the text is read as overrides, which brings stricter rules: a bone is
  // required, and a name with an attribute part such as "speed.type" is refused.
  struct Case {
    const char* text;
    bool overrides;
    const char* message;
  } cases[] = {
      {"  speed\n", false, "Expected value for constant \"speed\"."},
      {"  speed fast\n", false, "Unquoted value for :const \"speed\" must be numeric."},
      {"  speed.type \"int\" a\n", true,
       "Override \"speed.type\" is an attribute of a constant. Constant attribute values cannot be "
       "overridden."},
      {"  speed 2\n", true, "No bone name is specified for constant override \"speed\"."},
      {"  label \"open\n", false, "Expected ending double quote for string value."},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(readConstants(k.text, c, k.overrides)[0], k.message) << k.text;
    freeAll(c);
  }
  // Names are read into a buffer of 81 bytes: a longer one is cut, and its
  // rest is then read as the value.
  EXPECT_EQ(readConstants("  " + std::string(200, 'n') + " 1\n", c, false)[0],
            "Unquoted value for :const \"" + std::string(80, 'n') + "\" must be numeric.");

  VaAMCFloatConstant three("k", VtStr(), 3.0f), fraction("k", VtStr(), 3.25f);
  std::ostringstream out;
  // The bones written come from the list argument, not from the constant, whose own bone is null
  // here. A whole float loses its decimals, so 3.0 prints as 3.
  VaAMCWriteConstantLine(out, "k", three, VtDArray<VtStr>{"a", "b"});
  VaAMCWriteConstantLine(out, "k", fraction, VtDArray<VtStr>());
  VaAMCWriteConstantLine(out, "s", VaAMCStrConstant("s", VtStr(), "q\"\\"), VtDArray<VtStr>());
  EXPECT_EQ(out.str(), "  k 3 a b\n  k 3.25\n  s \"q\\\"\\\\\"\n");
}

TEST_F(VaAMCDataTest, ConstantTypesAndMerging) {
  VaAMCHeader h;
  h.constants.append(new VaAMCStrConstant("weight", VtStr(), "heavy"));
  h.constants.append(new VaAMCStrConstant("weight.type", VtStr(), "int"));
  // The result is true when a mismatch is found, not when the types agree: "heavy" cannot be an
  // int, so the check reports it.
  EXPECT_TRUE(h.checkConstantTypes());
  EXPECT_EQ(pvtest::newestMessage(), "Expecting numeric value for constant \"weight\".");
  EXPECT_STREQ(h.constantType("weight", VtStr()), "int");

  VaAMCSetConstant(h.constants, "weight.type", "boolean", VtStr(), 0);
  // The spelling of a boolean counts: "Yes" is reported as a mismatch and "yes" passes, with
  // nothing else changed between the two checks.
  VaAMCSetConstant(h.constants, "weight", "Yes", VtStr(), 0);
  EXPECT_TRUE(h.checkConstantTypes());
  VaAMCSetConstant(h.constants, "weight", "yes", VtStr(), 0);
  EXPECT_FALSE(h.checkConstantTypes());
  // With null text the number is taken. The string constant has to be replaced by a float one, and
  // it keeps index 1 so that the order of constants survives the change of kind.
  VaAMCSetConstant(h.constants, "weight.type", VtStr(), VtStr(), 1);  // now a number, same place
  EXPECT_TRUE(h.constants[1]->isFloat());
  EXPECT_TRUE(h.checkConstantTypes());
  EXPECT_EQ(pvtest::newestMessage(), "Value for \"weight.type\" must be a double quoted string.");

  VaAMCHeader m;
  m.constants.append(new VaAMCStrConstant("label", VtStr(), "a"));
  VaAMCConstants other{new VaAMCStrConstant("label", VtStr(), "b"), new VaAMCFloatConstant("n", "x", 1)};
  // Strings under the same name and bone are joined with '|', and a repeated text is not filtered
  // out: "a" merged twice with "b" gives "a|b|b". The float is added by the first merge only, so
  // the count stays at 2.
  m.mergeConstants(other, false);
  m.mergeConstants(other, false);
  EXPECT_STREQ(static_cast<VaAMCStrConstant*>(m.findConstant("label", VtStr()))->value.chars(), "a|b|b");
  EXPECT_EQ(m.constants.count(), 2);
  freeAll(other);

  // Removing a constant takes its attributes along: both "weight" and "weight.type" go, and the
  // list ends up empty.
  VaAMCRemoveConstantAndAttribute(h.constants, "weight", VtStr());
  EXPECT_EQ(h.constants.count(), 0);
}

TEST_F(VaAMCDataTest, ASFScales) {
  // A uniform 2 and a non-uniform 2, 2, 2 scale alike but count as different, because the kind of
  // an operation takes part in the comparison.
  VaAMCASFScale::UniformFactor two(2), alsoTwo(2);
  VaAMCASFScale::NonUniformFactor three(2, 2, 2);
  EXPECT_FALSE(two.differs(alsoTwo));
  EXPECT_TRUE(two.differs(three));

  VtMatrix3 m;
  // The length of the direction is the stretch along it: (0, 0, 2) doubles z and leaves x and y at
  // 1.
  VaAMCASFScale::Direction(0, 0, 2).apply(m);
  EXPECT_FLOAT_EQ(m.row[2].z, 2);
  EXPECT_FLOAT_EQ(m.row[0].x, 1);
  EXPECT_FLOAT_EQ(m.row[1].y, 1);
  VtMatrix3 zero;
  VaAMCASFScale::Direction(0, 0, 0).apply(zero);  // no direction: no stretch, never NaN
  EXPECT_TRUE(zero.almostEqual(VtMatrix3()));

  // A factor of 1 changes nothing by itself, so with child compensation the entry has no effect.
  // Parent compensation counts as an effect even then.
  VaAMCASFScale::Entry child;
  child.compensate = VaAMCASFScale::Child;
  child.operations.append(new VaAMCASFScale::UniformFactor(1));
  EXPECT_FALSE(child.hasEffect());
  child.compensate = VaAMCASFScale::Parent;
  EXPECT_TRUE(child.hasEffect());

  VaAMCHeader h;
  VaAMCASFScale section;
  section.root = "hips";
  section.factor = 2;
  child.bone = "spine";
  section.entries.append(child);
  h.asfScales.append(section);
  // Dropping the factor clears the section's root but keeps the section, because its entry for
  // spine still matters. A second call finds no factor for hips and returns false.
  EXPECT_TRUE(h.removeASFScaleFactor("hips"));
  ASSERT_EQ(h.asfScales.count(), 1);
  EXPECT_TRUE(h.asfScales[0].root.isNull());
  ASSERT_EQ(h.asfScales[0].entries.count(), 1);
  EXPECT_STREQ(h.asfScales[0].entries[0].bone.chars(), "spine");
  EXPECT_EQ(h.asfScales[0].entries[0].operations.count(), 1);
  EXPECT_FALSE(h.removeASFScaleFactor("hips"));
}

TEST_F(VaAMCDataTest, HeaderOperations) {
  VaAMCHeader h;
  EXPECT_FALSE(h.setGlobalScale(2));  // 1.1
  h.version = 2.1f;
  // These setters return whether something changed. A scale of 1 equals having none, 2.00001 is
  // within tolerance of the stored 2, and 1.00005 counts as 1 and so removes the entry.
  EXPECT_FALSE(h.setGlobalScale(1));
  EXPECT_TRUE(h.setGlobalScale(2));
  EXPECT_FALSE(h.setGlobalScale(2.00001f));
  EXPECT_TRUE(h.setGlobalScale(1.00005f));
  EXPECT_EQ(h.scales.count(), 0);

  // Offsets need the values' units.
  EXPECT_FALSE(h.setDefaultTranslateOffset(VtPoint(1, 0, 0)));
  EXPECT_FALSE(h.setDefaultRotateOffset(VtPoint(1, 0, 0), VtIntArray{1, 2, 3}));
  h.effectiveUnits = new VaASFUnits();
  EXPECT_FALSE(h.setDefaultTranslateOffset(VtPoint(1, 0, 0))) << "length code 0 is no unit";
  h.effectiveUnits->length = VaASFUnit(1, true, 2);
  h.effectiveUnits->angle = VaASFUnit(1, true, 1);
  // Offsets are converted into the units of the values: a length of 1 is kept as 2.54, and a
  // quarter turn of pi/2 as 90. That is why they are refused until usable units are known, and a
  // zero offset removes the entry.
  EXPECT_TRUE(h.setDefaultTranslateOffset(VtPoint(1, 0, 0)));
  EXPECT_FLOAT_EQ(h.findTranslateOffset(VtStr())->x, 2.54f);
  EXPECT_TRUE(h.setDefaultTranslateOffset(VtPoint()));
  EXPECT_EQ(h.translateOffsets.count(), 0);
  EXPECT_TRUE(h.setDefaultRotateOffset(VtPoint(float(M_PI / 2), 0, 0), VtIntArray{1, 2, 3}));
  EXPECT_NEAR(h.findRotateOffset(VtStr())->x, 90, 1e-3);
  EXPECT_FALSE(h.setDefaultRotateOffset(VtPoint(float(M_PI / 2), 0, 0), VtIntArray{1, 2, 3}));

  VaAMCFrameRange r;
  r.rate = 30;
  // A range with both ends unknown is not stored, so its rate of 30 is dropped. One known end is
  // enough to keep it.
  h.setFrameRange(r);
  EXPECT_EQ(h.rangeRate, 0);
  r.startUnknown = false;
  r.start = 10;
  h.setFrameRange(r);
  VaAMCFrameRange back;
  h.frameRange(back);
  EXPECT_EQ(back.start, 10);
  EXPECT_TRUE(back.endUnknown);
  EXPECT_EQ(back.rate, 30);
}

TEST_F(VaAMCDataTest, DeletingCroppingAndFinding) {
  VaAMCData d = withSamples({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // With the flag set the remaining samples are renumbered to close the gap; without it they keep
  // their numbers.
  EXPECT_EQ(d.deleteSamples(VtDArray<int>{3, 4}, true), 2);
  EXPECT_EQ(numbers(d), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  d = withSamples({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  d.deleteSamples(VtDArray<int>{3, 4}, false);
  EXPECT_EQ(numbers(d), (std::vector<int>{1, 2, 5, 6, 7, 8, 9, 10}));
  d = withSamples({1, 2, 5, 6});
  // None of the samples is numbered 3 or 4, yet the deletion returns 2: the numbers themselves are
  // taken out, and 5 and 6 move down to fill them.
  EXPECT_EQ(d.deleteSamples(VtDArray<int>{3, 4}, true), 2);
  EXPECT_EQ(numbers(d), (std::vector<int>{1, 2, 3, 4}));
  d = withSamples({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // The bounds may come in either order: 8 and 3 keep samples 3 to 8, six in all, renumbered from
  // 1.
  d.cropSamples(8, 3, true);
  EXPECT_EQ(numbers(d), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(d.samples[0].groups.count(), 2);
  EXPECT_EQ(d.samples[0].index, &d.boneIndex);

  VaAMCData n = withSamples({4, 6});
  // The second argument only breaks ties: 4 and 6 are equally far from 5, so it picks 6 or 4. In
  // {2, 6} sample 6 is nearer and wins regardless.
  EXPECT_EQ(n.nearestSample(5, 0), 6);
  EXPECT_EQ(n.nearestSample(5, 1), 4);
  EXPECT_EQ(withSamples({2, 6}).nearestSample(5, 1), 6);
  VaAMCData ten = withSamples({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // Running off the end gives -1. A step of 0 gives the number back unchanged, even where no
  // sample has it, as with 3 in {1, 5}.
  EXPECT_EQ(ten.nextSample(10, 1), -1);
  EXPECT_EQ(ten.nextSample(3, 2), 5);
  EXPECT_EQ(ten.previousSample(3, 2), 1);
  EXPECT_EQ(withSamples({1, 5}).nextSample(3, 0), 3);
  EXPECT_EQ(ten.sampleIndex(7), 6);
  EXPECT_EQ(ten.sample(11), nullptr);
}

TEST_F(VaAMCDataTest, ValueChecksAndSubframes) {
  VaAMCData d = withSamples({1});
  d.samples[0].groups[0].values.append(value(VaAMCDouble, INFINITY, "tx"));
  d.samples[0].groups[0].values.append(value(VaAMCDouble, -INFINITY, "ty"));
  VtExceptionHandler byPosition;
  // The detail goes to the handler passed in and the sample number to the global one. By position
  // a bone is named once however many values are bad; by channel each bad channel gets its own
  // message.
  EXPECT_FALSE(d.checkValues(byPosition));
  EXPECT_EQ(pvtest::messages(byPosition), Messages{"Bone \"a\" has an invalid floating point value."});
  EXPECT_EQ(pvtest::newestMessage(), "Invalid floating point value in sample 1.");
  d.header.dataFormat = 1;
  VtExceptionHandler byChannel;
  EXPECT_FALSE(d.checkValues(byChannel));
  EXPECT_EQ(pvtest::messages(byChannel),
            (Messages{"Channel \"ty\" of \"a\" has an invalid floating point value.",
                      "Channel \"tx\" of \"a\" has an invalid floating point value."}));

  VaAMCData t = withSamples({1, 2});
  VaAMCTimecodeSpec first, second;
  first.name = "master";
  second.name = "aux";
  t.header.timecodeSpecs.append(first);
  t.header.timecodeSpecs.append(second);
  for (VaAMCSample& s : t.samples) s.timecodes.setCount(2, VaAMCTimecodeValue());
  // One subframe in one sample is enough for a stream to be listed, and it is listed under the
  // name of the specification at the same position, here the second.
  t.samples[1].timecodes[1].subframe = 0.5f;
  VtDArray<VtStr> streams;
  t.subframeStreams(streams);
  ASSERT_EQ(streams.count(), 1);
  EXPECT_STREQ(streams[0].chars(), "aux");
  t.keepSubframes(VtDArray<VtStr>{"master"});
  // The array still holds "aux" from the call above, so a count of 0 also shows that the call
  // replaces its contents rather than adding to them.
  t.subframeStreams(streams);
  EXPECT_EQ(streams.count(), 0);
}

TEST_F(VaAMCDataTest, RenameRules) {
  VaAMCData d = withSamples({1});
  d.setBoneNames(VtDArray<VtStr>{"hips", "spine"});
  VaAMCTimecodeSpec spec;
  spec.aliases.append("spine");
  d.header.timecodeSpecs.append(spec);
  d.header.scales.append(VaAMCScale{2, "spine"});
  VaAMCScale global;
  d.header.scales.append(global);
  VaAMCTranslateOffset t;
  t.bone = "spine";
  d.header.translateOffsets.append(t);
  VaAMCASFScale section;
  section.root = "hips";
  section.entries.append(VaAMCASFScale::Entry());
  section.entries[0].bone = "spine";
  d.header.asfScales.append(section);
  d.header.constants.append(new VaAMCFloatConstant("c", "spine", 1));

  // The prefix must reach each place that refers to a bone, or the references would no longer
  // match the renamed index. The global scale has no bone and must stay that way instead of
  // turning into "L_".
  d.rename(VtRenameRule("", "L_", "", ""));
  EXPECT_STREQ(d.boneIndex.names[1].chars(), "L_spine");
  EXPECT_EQ(d.samples[0].dofGroup("l_spine"), &d.samples[0].groups[1]);
  EXPECT_STREQ(d.header.timecodeSpecs[0].aliases[0].chars(), "L_spine");
  EXPECT_STREQ(d.header.scales[0].bone.chars(), "L_spine");
  EXPECT_TRUE(d.header.scales[1].bone.isNull());
  EXPECT_STREQ(d.header.translateOffsets[0].bone.chars(), "L_spine");
  EXPECT_STREQ(d.header.asfScales[0].root.chars(), "L_hips");
  EXPECT_STREQ(d.header.asfScales[0].entries[0].bone.chars(), "L_spine");
  EXPECT_STREQ(d.header.constants[0]->bone.chars(), "spine") << "constants keep their bones";
}

TEST_F(VaAMCDataTest, SmallParsers) {
  // An error already pending must not disturb the parsers, whose first call below is expected to
  // succeed.
  VtReportError("Stale error.");
  EXPECT_FLOAT_EQ(VaAMCParseFactor("2.5x", "factor", "asf-scale"), 2.5f);
  // The result 0 doubles as the sign of failure, so a caller tells a bad factor by it; text after
  // a leading number, as in "2.5x", is ignored.
  EXPECT_EQ(VaAMCParseFactor("x", "factor", "asf-scale"), 0);
  EXPECT_EQ(pvtest::newestMessage(), "Invalid value 'x' for factor in :asf-scale section.");

  float f = 0;
  VtStr bone;
  EXPECT_TRUE(VaAMCParseScaleLine(&f, bone, "2 lfemur", "scale"));
  EXPECT_STREQ(bone.chars(), "lfemur");
  EXPECT_FALSE(VaAMCParseScaleLine(&f, bone, "0", "scale"));
  EXPECT_EQ(pvtest::newestMessage(), "Invalid factor for :scale.");
  EXPECT_FALSE(VaAMCParseScaleLine(&f, bone, "2 a b", "scale"));
  EXPECT_EQ(pvtest::newestMessage(), "Unexpected \"b\" encountered.");

  float x, y, z;
  VtStr text("1 2");
  EXPECT_FALSE(VaAMCParseXYZ(text, &x, &y, &z));
  EXPECT_EQ(pvtest::newestMessage(), "Expecting value for z.");
  int v;
  EXPECT_TRUE(VaAMCIsInteger("-12", &v));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(VaAMCIsInteger("-"));
  // Eleven digits do not fit a 32-bit int, so the word is no integer here. A sign without digits
  // is none either.
  EXPECT_FALSE(VaAMCIsInteger("99999999999"));
  std::istringstream samples("1 10:00:00:00\nroot 1 2 3\n# note\nlfemur 4\n2\nroot 5\n");
  int next = 0;
  // Skipping passes over bone and comment lines up to the next line that starts with a sample
  // number, and hands that number back, since its line has been consumed in finding it.
  EXPECT_TRUE(VaAMCSkipSample(samples, INT_MIN, &next));
  EXPECT_EQ(next, 2);

  VtStr rest(" ab\"c");
  VtStr word;
  // A quote inside an unquoted word is refused, and the output word is left null rather than
  // holding the part before the quote.
  EXPECT_FALSE(VaAMCTakeWord(rest, word));
  EXPECT_TRUE(word.isNull());
}

}  // namespace
