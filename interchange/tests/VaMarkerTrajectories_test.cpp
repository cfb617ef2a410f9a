// The C3D and TRC marker writers, read back by the tests' own readers.
#include "interchange/VaMarkerTrajectories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "interchange/tests/MarkerFileReaders.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

VaTrajectorySample at(float x, float y, float z, float residual = 0.5f, uint8_t cameras = 0x3) {
  VaTrajectorySample s;
  s.valid = true;
  s.x = x;
  s.y = y;
  s.z = z;
  s.residual = residual;
  s.cameras = cameras;
  return s;
}

// Two markers over four frames from frame 11; marker2 has a gap at frame 13.
VaTrajectorySet smallSet() {
  VaTrajectorySet set;
  set.firstFrame = 11;
  set.frameRate = 60.0f;
  set.startTime = 10.0 / 60.0;
  VaTrajectory a{"marker1", "left heel", {}}, b{"marker2", "", {}};
  for (int f = 0; f < 4; ++f) {
    a.samples.push_back(at(100.25f + f, -2000.5f, 3.125f * f, 0.75f, 0x5));
    b.samples.push_back(f == 2 ? VaTrajectorySample() : at(-7.5f, 1500.0f + f, 0.001f, 2.0f, 0x2));
  }
  set.trajectories = {a, b};
  return set;
}

std::string c3dBytes(const VaTrajectorySet& set) {
  std::ostringstream out;
  EXPECT_TRUE(VaWriteC3D(out, set)) << pvtest::newestMessage();
  return out.str();
}

// Fatal on a refused file: the callers index what it read.
void readBack(const std::string& bytes, pvtest::C3DContents& c) {
  std::string why;
  ASSERT_TRUE(pvtest::readC3D(bytes, c, why)) << why;
}

class MarkerTrajectories : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  pvtest::TempDir dir;
};

// The header, the groups the pipeline's readers look for, positions bit
// for bit, the gap, and residuals and camera masks as the format packs them.
TEST_F(MarkerTrajectories, C3DHoldsThePathsWithTheirLayout) {
  const VaTrajectorySet set = smallSet();
  const std::string bytes = c3dBytes(set);
  ASSERT_EQ(bytes.size() % 512, 0u);
  pvtest::C3DContents c;
  ASSERT_NO_FATAL_FAILURE(readBack(bytes, c));
  EXPECT_EQ(c.processor, 84);
  EXPECT_EQ(c.points, 2);
  EXPECT_EQ(c.headerPoints, 2);
  EXPECT_EQ(c.frames, 4);
  EXPECT_EQ(c.firstFrame, 11);
  EXPECT_EQ(c.headerFirstFrame, 11);
  EXPECT_EQ(c.headerLastFrame, 14);
  EXPECT_FLOAT_EQ(c.rate, 60.0f);
  EXPECT_FLOAT_EQ(c.headerRate, 60.0f);
  EXPECT_LT(c.scale, 0.0f);
  EXPECT_FLOAT_EQ(c.headerScale, c.scale);
  // The scale follows the largest coordinate, as the guide asks.
  EXPECT_NEAR(-c.scale, 2000.5f / 32000.0f, 1e-7);
  double dataStart = 0;
  ASSERT_TRUE(pvtest::c3dread::number(c.find("POINT:DATA_START"), dataStart));
  EXPECT_EQ(int(dataStart), c.headerDataStart);
  EXPECT_EQ(c.units, "mm");
  EXPECT_EQ(c.labels, (std::vector<std::string>{"marker1", "marker2"}));
  EXPECT_EQ(c.descriptions, (std::vector<std::string>{"left heel", ""}));
  double analogUsed = -1;
  ASSERT_TRUE(pvtest::c3dread::number(c.find("ANALOG:USED"), analogUsed));
  EXPECT_EQ(analogUsed, 0);
  for (const char* axis : {"POINT:X_SCREEN", "POINT:Y_SCREEN"}) ASSERT_NE(c.find(axis), nullptr) << axis;
  const std::vector<uint8_t>& y = c.find("POINT:Y_SCREEN")->data;
  EXPECT_EQ(std::string(y.begin(), y.end()), "+Y");

  for (int f = 0; f < 4; ++f) {
    const pvtest::C3DPoint& p = c.data[size_t(f)][0];
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.x, 100.25f + f);
    EXPECT_EQ(p.y, -2000.5f);
    EXPECT_EQ(p.z, 3.125f * f);
    EXPECT_EQ(p.cameras, 0x5);
    EXPECT_NEAR(p.residual, 0.75f, -c.scale / 2);
  }
  const pvtest::C3DPoint& gap = c.data[2][1];
  EXPECT_FALSE(gap.valid);
  EXPECT_EQ(gap.x, 0.0f);
  EXPECT_EQ(gap.y, 0.0f);
  EXPECT_EQ(gap.z, 0.0f);
  EXPECT_TRUE(c.data[3][1].valid);
  EXPECT_EQ(c.data[3][1].cameras, 0x2);
  EXPECT_NEAR(c.data[3][1].residual, 2.0f, -c.scale / 2);
}

// A residual too small for the byte still marks a measured point (0 would
// say it was interpolated); one too large is capped; cameras past the
// seventh cannot be told, as the eighth bit is the sign.
TEST_F(MarkerTrajectories, C3DResidualWordsStayMeasuredAndPositive) {
  VaTrajectorySet set = smallSet();
  set.trajectories[0].samples[0].residual = 0;
  set.trajectories[0].samples[1].residual = 1e6f;
  set.trajectories[0].samples[2].cameras = 0xff;
  pvtest::C3DContents c;
  ASSERT_NO_FATAL_FAILURE(readBack(c3dBytes(set), c));
  EXPECT_TRUE(c.data[0][0].valid);
  EXPECT_NEAR(c.data[0][0].residual, -c.scale, 1e-9);
  EXPECT_NEAR(c.data[1][0].residual, 255 * -c.scale, 1e-4);
  EXPECT_TRUE(c.data[2][0].valid);
  EXPECT_EQ(c.data[2][0].cameras, 0x7f);
}

// A filled-in sample keeps its position with the residual word 0, the
// format's mark of an interpolated point; a gap beside it stays -1.
TEST_F(MarkerTrajectories, C3DMarksInterpolatedSamplesWithResidualZero) {
  VaTrajectorySet set = smallSet();
  set.trajectories[0].samples[1].interpolated = true;
  pvtest::C3DContents c;
  ASSERT_NO_FATAL_FAILURE(readBack(c3dBytes(set), c));
  EXPECT_TRUE(c.data[1][0].valid);
  EXPECT_EQ(c.data[1][0].residual, 0.0f);
  EXPECT_EQ(c.data[1][0].cameras, 0);
  EXPECT_EQ(c.data[1][0].x, set.trajectories[0].samples[1].x);
  EXPECT_GT(c.data[0][0].residual, 0.0f);
  for (size_t f = 0; f < set.trajectories[0].samples.size(); ++f)
    for (size_t m = 0; m < set.trajectories.size(); ++m)
      if (!set.trajectories[m].samples[f].valid) {
        EXPECT_FALSE(c.data[f][m].valid) << f << " " << m;
      }
}

// Past the 16-bit count: POINT:FRAMES as a float and the TRIAL range give
// the count and the first frame; the header says 1 to 65535.
TEST_F(MarkerTrajectories, C3DTakeOf70000Frames) {
  VaTrajectorySet set;
  set.firstFrame = 3;
  set.frameRate = 120.0f;
  VaTrajectory t{"marker1", "", {}};
  for (int f = 0; f < 70000; ++f) t.samples.push_back(at(float(f % 1000), float(f / 1000), 1.0f));
  t.samples[69999] = VaTrajectorySample();
  set.trajectories = {t};
  pvtest::C3DContents c;
  ASSERT_NO_FATAL_FAILURE(readBack(c3dBytes(set), c));
  EXPECT_EQ(c.frames, 70000);
  EXPECT_EQ(c.firstFrame, 3);
  EXPECT_EQ(c.find("POINT:FRAMES")->type, 4);
  long long end = 0;
  ASSERT_TRUE(pvtest::c3dread::longWord(c.find("TRIAL:ACTUAL_END_FIELD"), end));
  EXPECT_EQ(end, 70002);
  EXPECT_EQ(c.headerFirstFrame, 1);
  EXPECT_EQ(c.headerLastFrame, 65535);
  ASSERT_EQ(c.data.size(), 70000u);
  EXPECT_EQ(c.data[68123][0].x, 123.0f);
  EXPECT_EQ(c.data[68123][0].y, 68.0f);
  EXPECT_FALSE(c.data[69999][0].valid);
}

// Past 255 labels the names go on in LABELS2 (a dimension is one byte).
TEST_F(MarkerTrajectories, C3DTakeOf300Markers) {
  VaTrajectorySet set;
  for (int m = 1; m <= 300; ++m)
    set.trajectories.push_back(VaTrajectory{"marker" + std::to_string(m), "", {at(float(m), 0, 0)}});
  pvtest::C3DContents c;
  ASSERT_NO_FATAL_FAILURE(readBack(c3dBytes(set), c));
  ASSERT_NE(c.find("POINT:LABELS2"), nullptr);
  EXPECT_EQ(c.find("POINT:LABELS")->dims[1], 255);
  EXPECT_EQ(c.find("POINT:LABELS2")->dims[1], 45);
  ASSERT_EQ(c.labels.size(), 300u);
  EXPECT_EQ(c.labels[255], "marker256");
  EXPECT_EQ(c.labels[299], "marker300");
  EXPECT_EQ(c.points, 300);
  EXPECT_EQ(c.data[0][299].x, 300.0f);
}

// OpenSim's layout: the header keys and values, labels over their three
// columns, the X1/Y1/Z1 row, frame numbers and times, empty fields for a gap.
TEST_F(MarkerTrajectories, TRCHoldsThePaths) {
  const VaTrajectorySet set = smallSet();
  std::ostringstream out;
  ASSERT_TRUE(VaWriteTRC(out, set, "walk.trc"));
  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, text.find('\n')), "PathFileType\t4\t(X/Y/Z)\twalk.trc");
  pvtest::TRCContents c;
  std::string why;
  ASSERT_TRUE(pvtest::readTRC(text, c, why)) << why;
  EXPECT_EQ(c.header["DataRate"], "60");
  EXPECT_EQ(c.header["CameraRate"], "60");
  EXPECT_EQ(c.header["NumFrames"], "4");
  EXPECT_EQ(c.header["NumMarkers"], "2");
  EXPECT_EQ(c.header["Units"], "mm");
  EXPECT_EQ(c.header["OrigDataRate"], "60");
  EXPECT_EQ(c.header["OrigDataStartFrame"], "11");
  EXPECT_EQ(c.header["OrigNumFrames"], "4");
  EXPECT_EQ(c.labels, (std::vector<std::string>{"marker1", "marker2"}));
  ASSERT_EQ(c.rows.size(), 4u);
  for (int f = 0; f < 4; ++f) {
    const pvtest::TRCContents::Row& r = c.rows[size_t(f)];
    EXPECT_EQ(r.frame, 11 + f);
    EXPECT_NEAR(r.time, (10.0 + f) / 60.0, 1e-9);
    EXPECT_EQ(r.x[0], 100.25f + f);
    EXPECT_EQ(r.z[0], 3.125f * f);
    EXPECT_EQ(r.valid[1], f != 2);
  }
  EXPECT_EQ(c.rows[3].y[1], 1503.0f);
  EXPECT_EQ(c.rows[0].z[1], 0.001f);
  // The last marker's gap keeps its three fields, tabs and all.
  EXPECT_NE(text.find("\n13\t0.2\t102.25\t-2000.5\t6.25\t\t\t\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n14\t0.216666667\t103.25\t-2000.5\t9.375\t-7.5\t1503\t0.00100000005\t\n"),
            std::string::npos)
      << text;
}

// A rate a float cannot hold exactly is written with the digits it was
// given with, and the times follow from that rate.
TEST_F(MarkerTrajectories, TRCWritesTheRateWithItsOwnDigits) {
  for (const float rate : {29.97f, 59.94f, 23.976f, 120.0f}) {
    VaTrajectorySet set = smallSet();
    set.frameRate = rate;
    set.startTime = 0;
    std::ostringstream out;
    ASSERT_TRUE(VaWriteTRC(out, set, "walk.trc"));
    pvtest::TRCContents c;
    std::string why;
    ASSERT_TRUE(pvtest::readTRC(out.str(), c, why)) << why;
    char digits[32];
    snprintf(digits, sizeof digits, "%g", double(rate));
    EXPECT_EQ(c.header["DataRate"], digits);
    EXPECT_EQ(c.header["CameraRate"], digits);
    EXPECT_EQ(c.header["OrigDataRate"], digits);
    ASSERT_EQ(c.rows.size(), 4u);
    // Nine digits of the time the decimal rate gives.
    char time[32];
    snprintf(time, sizeof time, "%.9g", 3 / std::strtod(digits, nullptr));
    EXPECT_EQ(c.rows[3].time, std::strtod(time, nullptr)) << rate;
  }
}

// What a file cannot hold is refused with the reason, in both formats, and
// a refused save leaves the old file as it was.
TEST_F(MarkerTrajectories, SetsThatCannotBeWrittenAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(VaTrajectorySet&);
  };
  const Case cases[] = {
      {"frame counts differ", [](VaTrajectorySet& s) { s.trajectories[1].samples.pop_back(); }},
      {"empty label", [](VaTrajectorySet& s) { s.trajectories[0].label = ""; }},
      {"tab in a label", [](VaTrajectorySet& s) { s.trajectories[0].label = "a\tb"; }},
      {"blank at a label's end", [](VaTrajectorySet& s) { s.trajectories[0].label = "heel "; }},
      {"label of 128 characters",
       [](VaTrajectorySet& s) { s.trajectories[0].label = std::string(128, 'm'); }},
      {"NaN position",
       [](VaTrajectorySet& s) { s.trajectories[0].samples[1].y = std::numeric_limits<float>::quiet_NaN(); }},
      {"zero frame rate", [](VaTrajectorySet& s) { s.frameRate = 0; }},
      {"negative first frame", [](VaTrajectorySet& s) { s.firstFrame = -1; }},
  };
  const std::string old = dir.write("old.c3d", "old bytes");
  const std::string oldTrc = dir.write("old.trc", "old text");
  for (const Case& k : cases) {
    VaTrajectorySet set = smallSet();
    k.spoil(set);
    VtGlobalExceptionHandler().clear();
    std::ostringstream c3d, trc;
    EXPECT_FALSE(VaWriteC3D(c3d, set)) << k.what;
    EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << k.what;
    EXPECT_FALSE(VaWriteTRC(trc, set, "x.trc")) << k.what;
    EXPECT_FALSE(VaSaveC3DFile(VtStr(old.c_str()), set)) << k.what;
    EXPECT_FALSE(VaSaveTRCFile(VtStr(oldTrc.c_str()), set)) << k.what;
    EXPECT_EQ(pvtest::TempDir::read(old), "old bytes") << k.what;
    EXPECT_EQ(pvtest::TempDir::read(oldTrc), "old text") << k.what;
  }
}

// The saves put whole files in place, read back by the readers written
// from the formats' descriptions with the set's own values, and fail with a
// message naming the file where the folder is missing.
TEST_F(MarkerTrajectories, SavesWriteTheFilesOrReportWhyNot) {
  const VaTrajectorySet set = smallSet();
  const std::string c3dPath = dir.file("walk.c3d"), trcPath = dir.file("walk.trc");
  ASSERT_TRUE(VaSaveC3DFile(VtStr(c3dPath.c_str()), set)) << pvtest::newestMessage();
  ASSERT_TRUE(VaSaveTRCFile(VtStr(trcPath.c_str()), set)) << pvtest::newestMessage();
  pvtest::C3DContents c3d;
  pvtest::TRCContents trc;
  std::string why;
  ASSERT_TRUE(pvtest::readC3D(pvtest::TempDir::read(c3dPath), c3d, why)) << why;
  ASSERT_TRUE(pvtest::readTRC(pvtest::TempDir::read(trcPath), trc, why)) << why;
  EXPECT_EQ(c3d.labels, (std::vector<std::string>{"marker1", "marker2"}));
  EXPECT_EQ(trc.labels, c3d.labels);
  EXPECT_EQ(c3d.firstFrame, 11);
  EXPECT_EQ(c3d.frames, 4);
  EXPECT_FLOAT_EQ(c3d.rate, 60.0f);
  ASSERT_EQ(c3d.data.size(), 4u);
  ASSERT_EQ(trc.rows.size(), 4u);
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    // marker1: (100.25 + f, -2000.5, 3.125 f); marker2: (-7.5, 1500 + f, 0.001) but on the third frame.
    const pvtest::C3DPoint &a = c3d.data[size_t(f)][0], &b = c3d.data[size_t(f)][1];
    ASSERT_TRUE(a.valid);
    EXPECT_NEAR(a.x, 100.25 + f, 1e-3);
    EXPECT_NEAR(a.y, -2000.5, 1e-3);
    EXPECT_NEAR(a.z, 3.125 * f, 1e-3);
    EXPECT_EQ(a.cameras, 0x5);
    EXPECT_EQ(b.valid, f != 2);
    if (b.valid) {
      EXPECT_NEAR(b.x, -7.5, 1e-3);
      EXPECT_NEAR(b.y, 1500.0 + f, 1e-3);
      EXPECT_EQ(b.cameras, 0x2);
    }
    const pvtest::TRCContents::Row& row = trc.rows[size_t(f)];
    EXPECT_EQ(row.frame, 11 + f);
    EXPECT_NEAR(row.time, (10.0 + f) / 60.0, 1e-5);
    ASSERT_EQ(row.valid.size(), 2u);
    EXPECT_TRUE(row.valid[0]);
    EXPECT_NEAR(row.x[0], 100.25 + f, 1e-3);
    EXPECT_NEAR(row.y[0], -2000.5, 1e-3);
    EXPECT_NEAR(row.z[0], 3.125 * f, 1e-3);
    EXPECT_EQ(bool(row.valid[1]), f != 2);
    if (row.valid[1]) {
      EXPECT_NEAR(row.y[1], 1500.0 + f, 1e-3);
    }
  }
  for (const char* name : {"no/walk.c3d", "no/walk.trc"}) {
    const std::string missing = dir.file(name);
    VtGlobalExceptionHandler().clear();
    const bool saved = std::string(name).find(".c3d") != std::string::npos
                           ? VaSaveC3DFile(VtStr(missing.c_str()), set)
                           : VaSaveTRCFile(VtStr(missing.c_str()), set);
    EXPECT_FALSE(saved) << name;
    EXPECT_NE(pvtest::newestMessage().find(missing), std::string::npos) << name << ": " << pvtest::newestMessage();
  }
}

}  // namespace
