/*
 * Turns HTR text into a body model, a mapping and a motion, and turns model data back into HTR,
 * checking both directions against numbers worked out by hand or against the original rows. The
 * forward path runs from text through the reader to VaHTRToAnimation; the backward path is
 * VaAnimationToHTR, given a header and a hierarchy by the caller. Both converters tell of failure
 * through the global exception handler, so the tests look there after a call. The fixture's
 * members are filled by a conversion, and a second conversion in the same test gets fresh ones.
 */
#include "interchange/VaHTRConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaLine.h"
#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

using Messages = std::vector<std::string>;

// The rows are chosen for what varies: Hips moves and turns on all axes, Chest changes only Rx and
// Rz, and Head only its scale, in two rows where NumFrames says 3. Frame numbers begin at 3, which
// keeps a frame's number apart from its index. The extra text lands at the end of [Header], so it
// must consist of header lines. Tests below cut and replace pieces of this text by exact match, so
// a word changed here may have to change there too.
std::string file(const std::string& order, const std::string& units = "mm", const std::string& extra = "") {
  return "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 3\nNumFrames 3\n"
         "DataFrameRate 120\nEulerRotationOrder " +
         order + "\nCalibrationUnits " + units +
         "\nRotationUnits Degrees\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 2.5\n" + extra +
         "[SegmentNames&Hierarchy]\nHips GLOBAL\nChest Hips\nHead Chest\n"
         "[BasePosition]\nHips 10 254 -5 10 20 30 100\nChest 0 50 0 -15 5 40 80\nHead 0 30 0 0 0 0 10\n"
         "[Hips]\n3 1 2 3 10 20 30 1\n4 -1 5 2 15 -25 35 1\n5 4 4 4 -40 10 70 1\n"
         "[Chest]\n3 0 0 0 5 0 -60 1\n4 0 0 0 0 0 0 1\n5 0 0 0 12 0 33 1\n"
         "[Head]\n3 0 0 0 0 0 0 1.5\n4 0 0 0 0 0 0 2\n";
}

class VaHTRConvertTest : public ::testing::Test {
 protected:
  // The handler is one global object, so messages left by an earlier test would otherwise show up
  // in this one's checks.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // True only if the text is read and the conversion reports no error; the converter's outcome is
  // taken from the handler. The 0 keeps all frames. Nothing but the handler is reset here, so a
  // test that loads twice replaces the four members first.
  bool load(const std::string& text) {
    std::istringstream in(text);
    VtGlobalExceptionHandler().clear();
    if (!htr.read(in, 0)) return false;
    VaHTRToAnimation(model, mapping, motion, htr);
    return !VtHasError();
  }

  VaHTRData htr;
  VaGraphicModelData model;
  VaGraphicMapping mapping;
  VaMotion motion;
};

TEST_F(VaHTRConvertTest, BuildsBodiesBonesMapsAndFrames) {
  ASSERT_TRUE(load(file("ZYX"))) << pvtest::messages()[0];
  const VaBody* hips = model.bodyByName("Hips");
  ASSERT_NE(hips, nullptr);
  // 254 mm up is 10 inches.
  EXPECT_NEAR(hips->coordSystem().getTranslation().y, 10.0f, 1e-4);
  // The bone lies along Y, its length in inches.
  bool found = false;
  for (const VaBone* b : model.bones)
    if (b->bodyId == hips->id()) {
      // 100 mm give 3.937 inches. The ScaleFactor 2.5 in the text takes no part in this length.
      EXPECT_NEAR(b->second.y, 100 * 0.03937008f, 1e-5);
      EXPECT_EQ(b->second.x, 0.0f);
      found = true;
    }
  EXPECT_TRUE(found);
  float rate = 0;
  ASSERT_TRUE(motion.getFrameRate(&rate));
  EXPECT_FLOAT_EQ(rate, 120.0f);
  ASSERT_EQ(motion.frameCount(), 3);
  // A frame keeps the number from its row: index 0 holds id 3.
  EXPECT_EQ(motion.frameAt(0)->id, 3);
  // Hips: three translations then rotations Z, Y, X; Chest: rotations about X and Z.
  EXPECT_EQ(motion.numSysVars(), 8);
  // Head only changes its scale: six undriven transforms, no variable.
  const VaUnlockedBodyMap* head = mapping.bodyMap(model.bodyByName("Head")->id());
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->count(), 6);
  EXPECT_FALSE(head->hasUnlockedTranslation());
  EXPECT_FALSE(head->hasUnlockedRotation());
  const VaUnlockedBodyMap* hipsMap = mapping.bodyMap(hips->id());
  // Variable ids count from 1 but values from 0. Hips has ids 1 to 3 for its translations and 4
  // for Z, so id 4 is values[3], which holds the first row's Rz of 30 degrees in radians.
  EXPECT_EQ(hipsMap->rotationZSysVarId(), 4);
  EXPECT_NEAR(motion.frameAt(0)->values[3].value, 30 * 0.017453292f, 1e-6);
}

TEST_F(VaHTRConvertTest, ThroughModelAndBackGivesTheFrames) {
  for (const char* order : {"ZYX", "XYZ", "yxz"}) {
    for (const char* units : {"mm", "in"}) {
      VaHTRData original;
      std::istringstream in(file(order, units));
      ASSERT_TRUE(original.read(in, 0));
      // The members still hold the previous order and units, and load() itself does not empty
      // them.
      htr = VaHTRData();
      model.clear();
      mapping = VaGraphicMapping();
      motion = VaMotion();
      ASSERT_TRUE(load(file(order, units))) << order << " " << pvtest::messages()[0];
      VaHTRData back;
      VaHTRHeader header = original.header;
      VaAnimationToHTR(back, header, original.hierarchy, model, mapping, motion);
      ASSERT_FALSE(VtHasError()) << pvtest::messages()[0];
      EXPECT_FLOAT_EQ(back.header.DataFrameRate, 120.0f);
      ASSERT_EQ(back.basePositions.count(), 3);
      // Base angles come back out of the body's coordinate system, so they can match the text only
      // while the middle angle of the order (Ry for ZYX and XYZ, Rx for yxz) stays inside ±90
      // degrees. Beyond that the same rotation has a second set of angles: a row with Ry 100 could
      // return as Ry 80 with the other two changed by 180.
      for (int i = 0; i < 3; ++i) {
        const VaHTRBasePosition& a = original.basePositions[i];
        const VaHTRBasePosition& b = back.basePositions[i];
        const float ta[] = {a.Tx, a.Ty, a.Tz, a.Rx, a.Ry, a.Rz, a.BoneLength};
        const float tb[] = {b.Tx, b.Ty, b.Tz, b.Rx, b.Ry, b.Rz, b.BoneLength};
        for (int k = 0; k < 7; ++k)
          EXPECT_NEAR(ta[k], tb[k], 2e-3) << order << units << " base " << i << " " << k;
      }
      // Head is left out: its rows differ only in scale, for which the motion holds no variable,
      // and the scale written back is 1.
      for (int s = 0; s < 2; ++s) {
        const VaHTRSegMotion* a = &original.segMotions[s];
        const VaHTRSegMotion* b = back.findSegmentMotion(a->segmentName.chars());
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->frames.count(), a->frames.count());
        for (int f = 0; f < a->frames.count(); ++f) {
          const VaHTRFrame& x = a->frames[f];
          const VaHTRFrame& y = b->frames[f];
          EXPECT_EQ(x.frameNumber, y.frameNumber);
          const float va[] = {x.Tx, x.Ty, x.Tz, x.Rx, x.Ry, x.Rz};
          const float vb[] = {y.Tx, y.Ty, y.Tz, y.Rx, y.Ry, y.Rz};
          for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(va[k], vb[k], 2e-3)
                << order << units << " " << a->segmentName.chars() << " frame " << f << " value " << k;
          EXPECT_EQ(y.SF, 1.0f);
        }
      }
    }
  }
}

TEST_F(VaHTRConvertTest, ModelToHTRUnitsAndRotation) {
  model.addReferenceSystemZero();
  VtMatrix3 r;
  // The angles are indexed by axis and not by their place in the order: the 0.5 rad at index 2 is
  // expected back as Rz, 28.6479 degrees, although Z comes first in ZYX.
  const float angles[3] = {0, 0, 0.5f};
  const int zyx[3] = {3, 2, 1};
  VtEulerToMatrix(r, angles, zyx);
  model.createBody(1, 0, "Hips", VtCoordSystem(r, VtPoint(0, 10, 0)));
  VaHTRHeader h;
  h.CalibrationUnits = "MM";
  h.RotationUnits = "Degrees";
  h.EulerRotationOrder = "ZYX";
  h.DataFrameRate = 60;
  VtDArray<VaHTRHierarchyEntry> hierarchy;
  hierarchy.append(VaHTRHierarchyEntry{"Hips", "GLOBAL"});
  // No variables but two frames: the segment still gets a row for each frame, numbered from 1.
  VaMotion none(0, 2);
  VaAnimationToHTR(htr, h, hierarchy, model, mapping, none);
  ASSERT_FALSE(VtHasError());
  EXPECT_NEAR(htr.basePositions[0].Ty, 254.0f, 1e-3);
  EXPECT_NEAR(htr.basePositions[0].Rz, 28.6479f, 1e-3);
  EXPECT_FLOAT_EQ(htr.header.DataFrameRate, 60.0f);  // no FRAME_RATE: kept
  ASSERT_EQ(htr.segMotions[0].frames.count(), 2);
  EXPECT_EQ(htr.segMotions[0].frames[1].frameNumber, 2);
  EXPECT_EQ(htr.segMotions[0].frames[1].SF, 1.0f);

  struct {
    const char* units;
    const char* rotation;
    const char* message;
  } bad[] = {{"furlong", "Degrees", "Unsupported CalibrationUnits \"furlong\"."},
             {"mm", "Grads", "Unsupported RotationUnits \"Grads\"."}};
  // Each row has one wrong word, so the message is known exactly. The empty base positions show
  // that the refusal comes before any segment is written.
  for (const auto& b : bad) {
    VtGlobalExceptionHandler().clear();
    VaHTRHeader hb = h;
    hb.CalibrationUnits = b.units;
    hb.RotationUnits = b.rotation;
    VaHTRData untouched;
    VaAnimationToHTR(untouched, hb, hierarchy, model, mapping, none);
    EXPECT_EQ(pvtest::messages(), Messages{b.message});
    EXPECT_EQ(untouched.basePositions.count(), 0);
  }
}

// A bone that lies down the BoneLengthAxis (a leg hanging down Y) is
// written with a negative BoneLength, since readers draw BoneLength along
// the axis; it reads back as that bone, and a bone up the axis keeps its
// positive length.
TEST_F(VaHTRConvertTest, ABoneDownTheBoneAxisHasANegativeLength) {
  model.addReferenceSystemZero();
  model.addBoneMaterial(1);
  model.createBody(1, 0, "Hips", VtCoordSystem(VtMatrix3::identity, VtPoint(0, 30, 0)));
  model.createBody(2, 1, "Leg", VtCoordSystem(VtMatrix3::identity, VtPoint(-5, -1.5f, 0)));
  // In inches: 7.5 becomes 190.5 mm and -28 becomes -711.2 mm, the sign coming from the direction
  // along Y.
  ASSERT_TRUE(model.addBone(VaBone(1, 1, VtPoint(), VtPoint(0, 7.5f, 0))));
  ASSERT_TRUE(model.addBone(VaBone(2, 1, VtPoint(), VtPoint(0, -28, 0))));
  VaHTRHeader h;
  h.CalibrationUnits = "mm";
  h.RotationUnits = "Degrees";
  h.EulerRotationOrder = "ZYX";
  h.BoneLengthAxis = 'Y';
  h.ScaleFactor = 1;
  VtDArray<VaHTRHierarchyEntry> hierarchy;
  hierarchy.append(VaHTRHierarchyEntry{"Hips", "GLOBAL"});
  hierarchy.append(VaHTRHierarchyEntry{"Leg", "Hips"});
  // The reader refuses more motion segments or frames than the header counts, and this data is
  // written and read again below.
  h.NumSegments = 2;
  h.NumFrames = 1;
  VaMotion none(0, 1);
  VaAnimationToHTR(htr, h, hierarchy, model, mapping, none);
  ASSERT_FALSE(VtHasError()) << pvtest::messages()[0];
  EXPECT_NEAR(htr.basePositions[0].BoneLength, 190.5f, 1e-3);
  EXPECT_NEAR(htr.basePositions[1].BoneLength, -711.2f, 1e-3);

  std::stringstream text;
  ASSERT_TRUE(htr.write(text));
  VaHTRData back;
  ASSERT_TRUE(back.read(text, 0)) << pvtest::messages()[0];
  VaGraphicModelData read;
  VaGraphicMapping readMapping;
  VaMotion readMotion;
  VaHTRToAnimation(read, readMapping, readMotion, back);
  ASSERT_FALSE(VtHasError()) << pvtest::messages()[0];
  const VaBody* leg = read.bodyByName("Leg");
  ASSERT_NE(leg, nullptr);
  ASSERT_EQ(leg->bones.count(), 1);
  EXPECT_NEAR(leg->bones[0]->second.y, -28.0f, 1e-4);
  EXPECT_NEAR(read.bodyByName("Hips")->bones[0]->second.y, 7.5f, 1e-4);
}

TEST_F(VaHTRConvertTest, MappingAloneAndUnmovedSegments) {
  // Head has no section: body and bone, no body map; no rate without DataFrameRate.
  std::string text = file("ZYX");
  // The brackets matter: "Head" also stands in the hierarchy and the base positions, and those
  // lines have to stay for the body to exist.
  text = text.substr(0, text.find("[Head]\n"));
  text.replace(text.find("DataFrameRate 120"), 17, "DataFrameRate 0");
  ASSERT_TRUE(load(text)) << pvtest::messages()[0];
  const VaBody* head = model.bodyByName("Head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(mapping.bodyMap(head->id()), nullptr);
  float rate = 0;
  EXPECT_FALSE(motion.getFrameRate(&rate));

  VaGraphicMapping alone;
  // Built without a model, the mapping must still equal the one load() made, so body and variable
  // ids have to be given out the same way on both paths.
  VaHTRToMapping(alone, htr);
  EXPECT_FALSE(VtHasError());
  EXPECT_TRUE(alone == mapping);
}

TEST_F(VaHTRConvertTest, ConversionErrorsStop) {
  std::string missingParent = file("ZYX");
  missingParent.replace(missingParent.find("Hips GLOBAL"), 11, "Hips Pelvis");
  std::istringstream in(missingParent);
  EXPECT_FALSE(htr.read(in, 0));  // the reader already refuses it
  // Since the reader stops such text, the data is put together by hand to reach the converter's
  // own parent check.
  htr = VaHTRData();
  htr.header.CalibrationUnits = "mm";
  htr.header.RotationUnits = "Degrees";
  htr.hierarchy.append(VaHTRHierarchyEntry{"Hips", "Pelvis"});
  VtGlobalExceptionHandler().clear();
  VaHTRToAnimation(model, mapping, motion, htr);
  EXPECT_EQ(pvtest::messages(), Messages{"Parent \"Pelvis\" does not exist for \"Hips\"."});

  VaGraphicModelData m2;
  VaGraphicMapping map2;
  VaMotion mo2;
  // The parent is mended so that the unit is the one thing wrong, and the fresh targets let the
  // body count show that nothing was built.
  htr.hierarchy[0].parentName = "GLOBAL";
  htr.header.CalibrationUnits = "parsec";
  VtGlobalExceptionHandler().clear();
  VaHTRToAnimation(m2, map2, mo2, htr);
  EXPECT_EQ(pvtest::messages(), Messages{"Unsupported CalibrationUnits \"parsec\"."});
  EXPECT_EQ(m2.bodyCount(), 0);
}

}  // namespace
