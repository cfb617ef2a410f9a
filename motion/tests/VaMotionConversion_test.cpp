// Motion conversion between models and between mappings.
#include "motion/VaMotionConversion.h"

#include <cmath>

#include "model/VaGraphicModelData.h"
#include "motion/tests/MotionTestSupport.h"

namespace {

class VaMotionConversionTest : public pvtest::MotionTest {};

// The translation sits in the last row of the matrix; the rest keeps its default, so the result
// has no rotation.
VtCoordSystem translated(float x, float y, float z) {
  VtCoordSystem cs;
  cs.m[3][0] = x;
  cs.m[3][1] = y;
  cs.m[3][2] = z;
  return cs;
}

// world, hips at (0, 1, 0), arm (child of hips) at (1, 0, 0); optionally a leg.
void buildModel(VaGraphicModelData& m, bool withLeg) {
  m.createBody(0, -1, "world", VtCoordSystem());
  m.createBody(1, 0, "hips", translated(0, 1, 0));
  m.createBody(2, 1, "arm", translated(1, 0, 0));
  if (withLeg) m.createBody(3, 1, "leg", translated(0, -1, 0));
  // Bodies are created with parent ids, so the links are made once after the last body is in.
  m._linkParents();
}

// Hips: translations 1-3, rotations 4-6; arm: rotations 7-9 (and the leg 10-12 when given).
VaLoadedMapping mappingOf(bool withLeg) {
  VaLoadedMapping m;
  m.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 2, 3, 4, 5, 6}));
  // The zeros leave the arm's translations undriven: it stays at its rest offset from the hips and
  // can only turn.
  m.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 7, 8, 9}));
  if (withLeg)
    m.addBodyMap(VaUnlockedBodyMap(3, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 10, 11, 12}));
  return m;
}

VaMotion sourceMotion(int vars) {
  VaMotion m(vars, 3);
  // The sine keeps each value within ±1.2, so the angles stay clear of π/2, where a decomposition
  // could return different values for the same pose. That lets the tests compare variables
  // directly.
  for (VaFrame* f : m.frames)
    for (int k = 0; k < vars; ++k) f->values[k] = std::sin(float(f->id * 7 + k)) * 1.2f;
  // Just the middle frame gets a timecode and an attribute, so a conversion has to carry them over
  // to the matching frame.
  m.frames[1]->masterTimecode = pvtest::timecodeOf("01:00:00:00");
  m.frames[1]->attributes.set("note", "x");
  return m;
}

TEST_F(VaMotionConversionTest, PoseConversionOfIdenticalModels) {
  VaGraphicModelData a, b;
  buildModel(a, false);
  buildModel(b, false);
  const VaLoadedMapping ma = mappingOf(false), mb = mappingOf(false);
  const VaMotion source = sourceMotion(9);
  VaMotion target;
  // Source and target agree in model and mapping, so solving each pose again must give back the
  // variables it came from.
  VaConvertMotionByPose(target, a, ma, source, b, mb, 1, false, false, VaSetFrameOptions(), 0.1f, false);
  // The conversion reports through the global handler. This has to hold before the frames are
  // indexed, because a refused conversion leaves no frames.
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  ASSERT_EQ(target.frameCount(), 3);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(target.frames[i]->values[k].value, source.frames[i]->values[k].value, 1e-4);
  EXPECT_EQ(target.frames[1]->masterTimecode.value(), source.frames[1]->masterTimecode.value());
  EXPECT_EQ(target.frames[1]->attributes.get("note"), "x");
}

TEST_F(VaMotionConversionTest, Validation) {
  VaGraphicModelData withLeg, without;
  buildModel(withLeg, true);
  buildModel(without, false);
  const VaLoadedMapping ml = mappingOf(true), m = mappingOf(false);
  VaMotion still = sourceMotion(12);
  // Variables 10 to 12 are values[9] to values[11]. With them at 0 the leg stays at rest, and
  // leaving it out of the target loses no motion.
  for (VaFrame* f : still.frames)
    for (int k = 9; k < 12; ++k) f->values[k] = 0;  // the leg does not move
  VaMotion target;
  // With the flag before the options set, the motionless leg is passed over without even a
  // warning.
  VaConvertMotionByPose(target, withLeg, ml, still, without, m, 1, false, true, VaSetFrameOptions(), 0.1f,
                        false);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_EQ(target.frameCount(), 3);

  const VaMotion moving = sourceMotion(12);
  VaMotion tolerated;
  // The last argument decides what a missing body that moves means: true gives a warning and a
  // converted motion, false in the call below gives an error and an empty one.
  VaConvertMotionByPose(tolerated, withLeg, ml, moving, without, m, 1, false, false, VaSetFrameOptions(),
                        0.1f, true);
  EXPECT_EQ(pvtest::chain(),
            (std::vector<std::string>{"W Body leg exists in the source but does not exist in the target."}));
  EXPECT_EQ(tolerated.frameCount(), 3);
  VtGlobalExceptionHandler().clear();
  VaMotion refused;
  VaConvertMotionByPose(refused, withLeg, ml, moving, without, m, 1, false, false, VaSetFrameOptions(), 0.1f,
                        false);
  EXPECT_EQ(pvtest::newestMessage(), "Body leg exists in the source but does not exist in the target.");
  EXPECT_TRUE(refused.isEmpty());

  VtGlobalExceptionHandler().clear();
  VaMotion unmapped;
  // Here both sides use the model with the leg and just the target mapping lacks it, which gets a
  // message of its own.
  VaConvertMotionByPose(unmapped, withLeg, ml, moving, withLeg, m, 1, false, false, VaSetFrameOptions(), 0.1f,
                        false);
  EXPECT_EQ(pvtest::newestMessage(), "Body leg is mapped in the source but is not mapped in the target.");
}

TEST_F(VaMotionConversionTest, MappingConversion) {
  VaLoadedMapping source, target;
  source.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 2, 0, 3, 0, 0}));
  source.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 4, 0, 0}));
  // One target variable may drive several degrees of freedom. Variable 1 drives the X and Y
  // translations, which hold 1 and 3 in the source, so it receives (1 + 3) / 2 = 2.
  target.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 1, 0, 2, 0, 0}));
  target.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 2, 0, 0}));
  target.lockedVariables.ids = {2};
  VaMotion src(4, 2);
  src.frames[0]->values[0] = 1;
  src.frames[0]->values[1] = 3;
  src.frames[0]->values[2] = 5;
  VaMotion out;
  VaConvertMotionByMapping(out, src, source, target);
  ASSERT_EQ(out.frameCount(), 2);
  EXPECT_EQ(out.frames[0]->values[0].value, 2.0f);  // the mean of 1 and 3
  EXPECT_EQ(out.frames[0]->values[1].value, 0.0f);  // locked: stays 0

  VaLoadedMapping extra(target);
  // Body 3 has no map in the source, so the mappings cannot be matched even though the variable it
  // uses is already known from body 1.
  extra.addBodyMap(VaUnlockedBodyMap(3, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 1, 0, 0}));
  // The target starts with a frame of its own to show that a refused conversion leaves it as it
  // was.
  VaMotion unchanged = pvtest::motionWithIds({5});
  VaConvertMotionByMapping(unchanged, src, source, extra);
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Unable to convert motion.", "Body mappings are incompatible.",
                                      "Could not find mapping for body id 3."}));
  EXPECT_EQ(pvtest::idsOf(unchanged), std::vector<int>{5});
}

TEST_F(VaMotionConversionTest, ForeignFormatHelpers) {
  EXPECT_EQ(VaDofName(9), "Y Scale");
  EXPECT_TRUE(VaDofName(7).isNull());
  VaMotion m(1, 12);
  for (VaFrame* f : m.frames) {
    // The integer division puts four motion frames on each timecode frame: ids 1 to 4 get offset
    // 0, ids 5 to 8 offset 1, ids 9 to 12 offset 2.
    const VtTimecode tc = VtAddTimecodeFrames(pvtest::timecodeOf("01:00:00:00/30"), (f->id - 1) / 4);
    f->setTimecode("a", tc, -1);
    f->setTimecode("b", tc, -1);
  }
  // Frame id 5 is the first of four on its timecode frame. Stream a, passed as true, keeps the
  // plain timecode; stream b gets the middle of the first quarter, 0.5 / 4 = 0.125.
  VaUpdateUnusedStreams(m, VtDArray<VtStr>{"a", "b"}, VtDArray<bool>{true, false});
  EXPECT_EQ(m.frames[4]->attributes.get("$$tc_a"), "01:00:00:01");
  EXPECT_EQ(m.frames[4]->attributes.get("$$tc_b"), "01:00:00:01.1250");
}

}  // namespace

namespace {

// f scales the rest offsets alone, so models built with 1 and 0.5 differ by a uniform factor of
// two.
void buildScaled(VaGraphicModelData& m, float f) {
  m.createBody(0, -1, "world", VtCoordSystem());
  m.createBody(1, 0, "hips", translated(0, 2 * f, 0));
  m.createBody(2, 1, "arm", translated(2 * f, 0, 0));
  m._linkParents();
}

TEST_F(VaMotionConversionTest, ScaleAlignmentAndInaccuracy) {
  VaGraphicModelData big, half;
  buildScaled(big, 1);
  buildScaled(half, 0.5f);
  const VaLoadedMapping m = mappingOf(false);
  VaMotion source(9, 1);
  source.frames[0]->values[0] = 4;  // hips X translation
  source.frames[0]->values[1] = -2;
  VaMotion target;
  // The scale of 0.5 brings big's hips from height 2 to 1, where half has them, so the rest check
  // passes. The translations 4 and -2 shrink by the same factor.
  VaConvertMotionByPose(target, big, m, source, half, m, 0.5f, true, false, VaSetFrameOptions(), 0.01f,
                        false);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  EXPECT_NEAR(target.frames[0]->values[0].value, 2.0f, 1e-5);
  EXPECT_NEAR(target.frames[0]->values[1].value, -1.0f, 1e-5);

  VaMotion refused;
  // With the same model on both sides the scaled hips rest at height 1 and the target's at 2. That
  // is beyond the tolerance of 0.01, so no frame is converted.
  VaConvertMotionByPose(refused, big, m, source, big, m, 0.5f, true, false, VaSetFrameOptions(), 0.01f,
                        false);
  const auto chain = pvtest::messages();
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], "The origin of body hips is not in the same position in the source and target models.");
  EXPECT_EQ(chain[1].rfind("The source body has a global position of ", 0), 0u);
  EXPECT_TRUE(refused.isEmpty());

  // The arm turns about X in the source; the target drives only its Z rotation.
  VtGlobalExceptionHandler().clear();
  VaLoadedMapping zOnly;
  zOnly.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 2, 3, 4, 5, 6}));
  zOnly.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 9}));
  VaMotion turning(9, 2);
  // Variable 7 is the arm's X rotation, which zOnly cannot reproduce: each frame ends up one
  // radian off.
  for (VaFrame* f : turning.frames) f->values[6] = 1.0f;
  VaSetFrameOptions verify;
  verify.verify = true;
  VaMotion stopped;
  // Stopping on inaccuracy is in force unless switched off, so the first bad frame ends the
  // conversion and the target stays empty.
  VaConvertMotionByPose(stopped, big, m, turning, big, zOnly, 1, false, false, verify, 0.1f, false);
  EXPECT_EQ(pvtest::newestMessage(), "Could not convert frame 1");
  EXPECT_TRUE(stopped.isEmpty());
  VtGlobalExceptionHandler().clear();
  // Now the same mismatch is just a warning and both frames are kept.
  verify.stopOnInaccuracy = false;
  VaMotion warned;
  VaConvertMotionByPose(warned, big, m, turning, big, zOnly, 1, false, false, verify, 0.1f, false);
  EXPECT_EQ(warned.frameCount(), 2);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
  // The details under each tolerated inaccuracy are warnings too.
  EXPECT_FALSE(VtErrorAddedSince(nullptr)) << VtGlobalExceptionHandler().toStr().chars();
}

}  // namespace

namespace {

TEST_F(VaMotionConversionTest, AlignedRestOrientations) {
  VaGraphicModelData turned, straight;
  VtCoordSystem base;
  base.rotateZ(0.3f);
  // Set after the rotation so that the offset itself is not turned: both hips have their origin at
  // (0, 1, 0) and differ in orientation alone.
  base.m[3][1] = 1;
  turned.createBody(0, -1, "world", VtCoordSystem());
  turned.createBody(1, 0, "hips", base);
  turned._linkParents();
  straight.createBody(0, -1, "world", VtCoordSystem());
  straight.createBody(1, 0, "hips", translated(0, 1, 0));
  straight._linkParents();
  VaLoadedMapping m;
  m.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 1, 2, 3}));
  VaMotion source(3, 1);
  // Globally the hips stand at 0.3 + 0.2 = 0.5 about Z. Copying that orientation to the straight
  // model would store 0.5.
  source.frames[0]->values[2] = 0.2f;
  VaMotion target;
  VaConvertMotionByPose(target, turned, m, source, straight, m, 1, true, false, VaSetFrameOptions(), 0.01f,
                        false);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  // The source's turn relative to its own rest orientation, not its global one.
  EXPECT_NEAR(target.frames[0]->values[2].value, 0.2f, 1e-5);
  EXPECT_NEAR(target.frames[0]->values[0].value, 0.0f, 1e-5);
}

}  // namespace
