// The sample project read back with the project's own readers, its
// pictures against the truth file, and what the generator refuses.
#include "app/sample/SampleProject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/tests/SampleTruth.h"
#include "capture/VhCalibration.h"
#include "capture/VhSearchData.h"
#include "model/description/VaModelDescription.h"
#include "motion/VaMotion.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "setup/ChannelFile.h"
#include "setup/PendravineProject.h"
#include "setup/TakeData.h"
#include "solver/VhpAnalyzeManager.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

SampleSettings smallSettings() {
  SampleSettings s;
  s.cameras = 2;
  s.frames = 8;
  s.width = 160;
  s.height = 120;
  return s;
}

// A blob of a decoded picture: its pixels' intensity-weighted centre, in
// image buffer coordinates (rows from the bottom), and whether it touches
// the picture's border.
struct Blob {
  double px, py;
  bool atBorder;
};

// The blobs of a colour frame (top row first): 8-connected pixels whose
// red stands above the background; the weight of a pixel is that excess.
std::vector<Blob> findBlobs(const std::string& rgb, int w, int h) {
  const int background = (kSampleBackgroundColor >> 24) & 0xFF;
  auto weight = [&](int i, int r) {
    return int((unsigned char)rgb[(size_t(r) * size_t(w) + size_t(i)) * 3]) - background;
  };
  std::vector<char> seen(size_t(w) * size_t(h), 0);
  std::vector<Blob> blobs;
  for (int r0 = 0; r0 < h; ++r0)
    for (int i0 = 0; i0 < w; ++i0) {
      if (seen[size_t(r0) * size_t(w) + size_t(i0)] || weight(i0, r0) <= 0) continue;
      double sw = 0, sx = 0, sy = 0;
      bool border = false;
      std::vector<std::pair<int, int>> stack{{i0, r0}};
      seen[size_t(r0) * size_t(w) + size_t(i0)] = 1;
      while (!stack.empty()) {
        auto [i, r] = stack.back();
        stack.pop_back();
        const int v = weight(i, r);
        sw += v;
        sx += v * (i + 0.5);
        sy += v * (h - r - 0.5);
        border |= i == 0 || r == 0 || i == w - 1 || r == h - 1;
        for (int dr = -1; dr <= 1; ++dr)
          for (int di = -1; di <= 1; ++di) {
            const int ni = i + di, nr = r + dr;
            if (ni < 0 || nr < 0 || ni >= w || nr >= h) continue;
            char& s = seen[size_t(nr) * size_t(w) + size_t(ni)];
            if (s || weight(ni, nr) <= 0) continue;
            s = 1;
            stack.push_back({ni, nr});
          }
      }
      blobs.push_back({sx / sw, sy / sw, border});
    }
  return blobs;
}

// One generated project shared by the tests of a suite: generating it is
// the slow part.
class SampleProjectTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new pvtest::TempDir;
    folder_ = dir_->file("sample");
    layout_ = new SampleLayout;
    generated_ = writeSampleProject(folder_.c_str(), smallSettings(), layout_);
    if (!generated_) VtPrintExceptions();
  }
  static void TearDownTestSuite() {
    delete layout_;
    delete dir_;
  }
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(generated_);
    ASSERT_TRUE(truth_.read(path(kSampleTruthFile)));
  }
  static std::string path(const char* name) { return folder_ + "/" + name; }

  static pvtest::TempDir* dir_;
  static std::string folder_;
  static SampleLayout* layout_;
  static bool generated_;
  SampleTruth truth_;
};
pvtest::TempDir* SampleProjectTest::dir_ = nullptr;
std::string SampleProjectTest::folder_;
SampleLayout* SampleProjectTest::layout_ = nullptr;
bool SampleProjectTest::generated_ = false;

TEST_F(SampleProjectTest, ProjectHoldsOneMasterTakeWithColoursAndTheMarkedRange) {
  PendravineProject project;
  ASSERT_TRUE(project.readFile(path(kSampleProjectFile).c_str())) << pvtest::newestMessage();
  ASSERT_EQ(project.cameraSets.size(), 1u);
  const PendravineProject::CameraSet& set = project.cameraSets[0];
  EXPECT_TRUE(set.isMaster);
  EXPECT_EQ(cameraSetKindOf(set), kCameraSetTake);
  EXPECT_EQ(std::string(set.take.chars()), path(kSampleTakeFile));
  EXPECT_EQ(std::string(set.calibration.path.chars()), path(kSampleCalibrationFile));
  EXPECT_TRUE(set.calibration.contents.isNull());
  EXPECT_EQ(set.frameRate, 30.0f);
  ASSERT_EQ(set.colorData.count(), 2);
  for (const ColorData& c : set.colorData) {
    ASSERT_EQ(c.markerColors.count(), 1);
    ASSERT_EQ(c.backgroundColors.count(), 1);
    EXPECT_EQ(c.markerColors[0], kSampleMarkerColor);
    EXPECT_EQ(c.backgroundColors[0], kSampleBackgroundColor);
  }
  ASSERT_FALSE(project.markedRange.isNull());
  EXPECT_DOUBLE_EQ(project.markedRange.value().first, 0.0);
  EXPECT_NEAR(project.markedRange.value().second, 7.0 / 30.0, 1e-5);
  EXPECT_EQ(std::string(project.problemDefinition.path.chars()), path(kSampleProblemFile));
  EXPECT_EQ(std::string(project.bodyDefinition.path.chars()), path(kSampleBodyFile));
  EXPECT_EQ(std::string(project.graphicModelPath.chars()), path(kSampleModelFile));
  EXPECT_EQ(std::string(project.motion.path.chars()), path(kSampleMotionFile));
}

TEST_F(SampleProjectTest, TakeNamesOneLocalChannelFilePerCamera) {
  TakeData take;
  ASSERT_TRUE(take.readFile(path(kSampleTakeFile).c_str())) << pvtest::newestMessage();
  EXPECT_EQ(take.firstFrame, 1);
  EXPECT_EQ(take.lastFrame, 8);
  ASSERT_EQ(take.hosts.count(), 1);
  EXPECT_TRUE(take.hosts[0].host.isNull());
  ASSERT_EQ(take.hosts[0].channels.count(), 2);
  for (int c = 0; c < 2; ++c) {
    const std::string name = "cam" + std::to_string(c + 1);
    EXPECT_EQ(std::string(take.hosts[0].channels[c].name.chars()), name);
    EXPECT_EQ(std::string(take.hosts[0].channels[c].path.chars()), path((name + ".chn").c_str()));

    ChannelFile file;
    file.path = take.hosts[0].channels[c].path;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(file.open()) << testing::internal::GetCapturedStderr();
    ASSERT_EQ(file.channelInfos.count(), 1);
    EXPECT_EQ(std::string(file.channelInfos[0].name.chars()), name);
    EXPECT_EQ(file.channelInfos[0].size, 160 * 120 * 3);
    const VtByteBuffer& d = file.channelInfos[0].description;
    EXPECT_EQ(std::string(d.start, d.size()), std::string("ic\x00\xA0\x00\x78", 6));
    VtByteBuffer frame;
    for (int f = 0; f < 8; ++f) EXPECT_TRUE(file.readFrame(0, f, frame)) << f;
    EXPECT_EQ(frame.size(), size_t(160 * 120 * 3));
    EXPECT_FALSE(file.readFrame(0, 8, frame));
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(SampleProjectTest, CalibrationHasEveryCameraAndProjectsTheTruth) {
  VhCalibration cal;
  ASSERT_TRUE(cal.readFile(path(kSampleCalibrationFile).c_str())) << pvtest::newestMessage();
  ASSERT_EQ(cal.cameraCount(), 2);
  for (int c = 0; c < 2; ++c) {
    ASSERT_TRUE(cal.isCameraValid(c));
    EXPECT_TRUE(cal.lens(c).k1 == 0.0f && cal.extraParameters(c).k == 0.0f);
    for (int f = 0; f < truth_.frames; ++f)
      for (int m = 0; m < truth_.markers; ++m) {
        float x, y;
        cal.projectPoint(truth_.world[size_t(f)][size_t(m)], c, x, y);
        const SampleTruth::Projection& p = truth_.images[size_t(f)][size_t(c)][size_t(m)];
        EXPECT_NEAR(x, p.x, 1e-3f);
        EXPECT_NEAR(y, p.y, 1e-3f);
      }
  }
}

// The definitions and the model name the same bodies and markers, and the
// solver, given the motion's pose, puts the markers where the truth has
// them on the first frame.
TEST_F(SampleProjectTest, DefinitionsModelAndMotionAgreeWithTheTruth) {
  VhProbDefData pd;
  ASSERT_TRUE(pd.readFile(path(kSampleProblemFile).c_str())) << pvtest::newestMessage();
  VhBodyDefData bd;
  ASSERT_TRUE(bd.readFile(path(kSampleBodyFile).c_str(), pd)) << pvtest::newestMessage();
  VaModelDescription model;
  ASSERT_TRUE(model.readFile(path(kSampleModelFile).c_str(), true)) << pvtest::newestMessage();
  VaMotion motion;
  ASSERT_TRUE(motion.readFile(path(kSampleMotionFile).c_str())) << pvtest::newestMessage();

  pd.validate();
  EXPECT_TRUE(pvtest::messages().empty()) << pvtest::newestMessage();
  EXPECT_TRUE(pd.checkBodyDefinition(bd)) << pvtest::newestMessage();
  ASSERT_EQ(pd.bodyMaps.count(), 4);
  ASSERT_EQ(bd.bodies.count(), 4);
  ASSERT_EQ(model.bodies.count(), 4);
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(pd.bodyMaps[b]->name, bd.bodies[b]->name);
    const VaMDBody* body = model.findBodyById(pd.bodyMaps[b]->id);
    ASSERT_NE(body, nullptr) << b;
    EXPECT_EQ(body->name, pd.bodyMaps[b]->name);
  }
  ASSERT_EQ(pd.realMarkers.count(), truth_.markers);
  ASSERT_EQ(bd.realMarkers.count(), truth_.markers);
  for (int m = 0; m < truth_.markers; ++m) {
    EXPECT_EQ(pd.realMarkers[m]->id, m + 1);
    EXPECT_EQ(bd.realMarkers[m]->id, m + 1);
    EXPECT_TRUE(pd.hasBody(pd.realMarkers[m]->bodyName.chars()));
  }

  ASSERT_EQ(motion.frameCount(), 1);
  EXPECT_EQ(motion.frameAt(0)->id, 1);
  ASSERT_EQ(motion.numSysVars(), pd.maxSysVarId());

  VhpAnalyzeManager solver;
  VhLimitData limits;
  VhSearchData search;
  ASSERT_TRUE(solver.configure(pd, bd, limits, search, VtGlobalExceptionHandler()))
      << pvtest::newestMessage();
  // The first frame's pose from the motion, the others from the truth's
  // pose lines, whose values come in the order of the variables' ids.
  ASSERT_EQ(truth_.poses[0].size(), size_t(solver.sysVarCount()));
  for (int f = 1; f <= truth_.frames; ++f) {
    VpVector values(unsigned(solver.sysVarCount()));
    const std::vector<float>& pose = truth_.poses[size_t(f - 1)];
    for (unsigned k = 0; k < values.count; ++k) {
      if (f == 1) {
        EXPECT_EQ(float(motion.frameAt(0)->values[int(k)]), pose[k]) << k;
      }
      values[k] = f == 1 ? float(motion.frameAt(0)->values[int(k)]) : pose[k];
    }
    solver.evaluate(values);
    for (int m = 0; m < truth_.markers; ++m) {
      const VpPosVector* p = solver.predictedPosition(m + 1);
      ASSERT_NE(p, nullptr);
      const VtPoint& t = truth_.world[size_t(f - 1)][size_t(m)];
      EXPECT_NEAR(p->x, t.x, 1e-3) << "frame " << f << " marker " << m + 1;
      EXPECT_NEAR(p->y, t.y, 1e-3) << "frame " << f << " marker " << m + 1;
      EXPECT_NEAR(p->z, t.z, 1e-3) << "frame " << f << " marker " << m + 1;
    }
  }
}

// Every blob of every decoded picture lies on a projection: within 0.2
// pixels of it when the blob is whole, and every projection inside the
// picture has its blob.
TEST_F(SampleProjectTest, BlobsLieOnTheTruthProjections) {
  EXPECT_GE(layout_->closest, SampleScene::kMinBlobDistance);
  for (int c = 0; c < truth_.cameras; ++c) {
    ChannelFile file;
    file.path = path(("cam" + std::to_string(c + 1) + ".chn").c_str()).c_str();
    ASSERT_TRUE(file.open());
    for (int f = 0; f < truth_.frames; ++f) {
      VtByteBuffer frame;
      ASSERT_TRUE(file.readFrame(0, f, frame));
      const std::vector<Blob> blobs =
          findBlobs(std::string(frame.start, frame.size()), truth_.width, truth_.height);
      std::vector<int> found(size_t(truth_.markers), 0);
      for (const Blob& b : blobs) {
        int nearest = -1;
        double best = 1e9;
        for (int m = 0; m < truth_.markers; ++m) {
          const SampleTruth::Projection& p = truth_.images[size_t(f)][size_t(c)][size_t(m)];
          const double d = std::hypot(b.px - p.px, b.py - p.py);
          if (d < best) best = d, nearest = m;
        }
        ASSERT_GE(nearest, 0);
        ++found[size_t(nearest)];
        EXPECT_LT(best, b.atBorder ? SampleScene::kBlobRadius + SampleScene::kBlobEdge : 0.2)
            << "camera " << c + 1 << " frame " << f + 1 << " marker " << nearest + 1;
      }
      for (int m = 0; m < truth_.markers; ++m) {
        const SampleTruth::Projection& p = truth_.images[size_t(f)][size_t(c)][size_t(m)];
        const bool inside = p.px >= 0 && p.px < truth_.width && p.py >= 0 && p.py < truth_.height;
        if (inside) {
          EXPECT_EQ(found[size_t(m)], 1) << "camera " << c + 1 << " frame " << f + 1 << " marker " << m + 1;
        }
      }
    }
  }
}

// A take with lenses: each camera's own lens, from a fixed seed, in the
// calibration file's DISTORTION block and the truth's lens lines alike, its
// centre the principal point, and the pictures drawn through it.
TEST(SampleProject, LensesBendThePicturesAsTheCalibrationSays) {
  pvtest::TempDir dir;
  SampleSettings settings = smallSettings();
  settings.cameras = 4;
  settings.width = 320;
  settings.height = 240;
  settings.lens = true;
  ASSERT_TRUE(writeSampleProject(dir.file("a").c_str(), settings, nullptr)) << pvtest::newestMessage();
  ASSERT_TRUE(writeSampleProject(dir.file("b").c_str(), settings, nullptr)) << pvtest::newestMessage();
  EXPECT_EQ(pvtest::TempDir::read(dir.file("a/sample.cal")), pvtest::TempDir::read(dir.file("b/sample.cal")));
  EXPECT_NE(pvtest::TempDir::read(dir.file("a/sample.cal")).find("DISTORTION {"), std::string::npos);
  SampleTruth truth;
  ASSERT_TRUE(truth.read(dir.file("a/truth.txt")));
  ASSERT_EQ(truth.lenses.size(), 4u);
  VhCalibration cal;
  ASSERT_TRUE(cal.readFile(dir.file("a/sample.cal").c_str())) << pvtest::newestMessage();
  double bent = 0;
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(testing::Message() << "camera " << c + 1);
    const VtLensDistortion l = cal.lens(c);
    const std::vector<double>& t = truth.lenses[size_t(c)];
    const float fields[9] = {l.k1, l.k2, l.k3, l.p1, l.p2, l.cx, l.cy, l.fx, l.fy};
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(fields[k], float(t[size_t(k)])) << k;
    EXPECT_TRUE(l.k1 >= -0.3f && l.k1 <= 0.1f && std::fabs(l.p1) <= 0.002f && std::fabs(l.p2) <= 0.002f);
    EXPECT_LE(std::fabs(l.cx - 256.0f), 0.03f * 512.0f);
    EXPECT_LE(std::fabs(l.cy - 220.0f), 0.03f * 440.0f);
    // The lens's centre is where the optical axis, the DLT's third row,
    // meets the picture.
    VtPoint origin, ray;
    cal.imagePointRay(origin, ray, c, l.cx, l.cy);
    const VtPoint axis(cal.coefficient(c, 8), cal.coefficient(c, 9), cal.coefficient(c, 10));
    const double cx = double(ray.y) * axis.z - double(ray.z) * axis.y,
                 cy = double(ray.z) * axis.x - double(ray.x) * axis.z,
                 cz = double(ray.x) * axis.y - double(ray.y) * axis.x;
    const double sine = std::sqrt((cx * cx + cy * cy + cz * cz) /
                                  (double(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z) *
                                   double(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z)));
    EXPECT_LT(sine, 1e-4);
    for (int f = 0; f < truth.frames; ++f)
      for (int m = 0; m < truth.markers; ++m) {
        float x, y, ix, iy;
        cal.projectPoint(truth.world[size_t(f)][size_t(m)], c, x, y);
        cal.projectIdeal(truth.world[size_t(f)][size_t(m)], c, ix, iy);
        const SampleTruth::Projection& p = truth.images[size_t(f)][size_t(c)][size_t(m)];
        EXPECT_NEAR(x, p.x, 1e-3f);
        EXPECT_NEAR(y, p.y, 1e-3f);
        bent = std::max(bent, std::hypot(double(x - ix) * 320 / 512, double(y - iy) * 240 / 440));
      }
    // The blobs sit where the lens puts the markers.
    ChannelFile file;
    file.path = dir.file("a/cam" + std::to_string(c + 1) + ".chn").c_str();
    ASSERT_TRUE(file.open());
    VtByteBuffer frame;
    ASSERT_TRUE(file.readFrame(0, 0, frame));
    for (const Blob& b : findBlobs(std::string(frame.start, frame.size()), 320, 240)) {
      double best = 1e9;
      for (const SampleTruth::Projection& p : truth.images[0][size_t(c)])
        best = std::min(best, std::hypot(b.px - p.px, b.py - p.py));
      if (!b.atBorder) {
        EXPECT_LT(best, 0.2);
      }
    }
  }
  // Some marker is moved by more than a pixel, though the markers keep to
  // the picture's middle: the lens is not a token one.
  EXPECT_GT(bent, 1.0);
}

// Every camera count the generator offers, at every picture size from
// 160 x 120 to 1920 x 1080, keeps each camera's blobs apart over the
// motion's whole cycle (60 frames), so takes of any length can be made.
TEST(SampleProject, EveryCameraCountKeepsBlobsApartAtEverySize) {
  const int sizes[][2] = {{160, 120}, {320, 240}, {640, 480}, {1280, 720}, {1920, 1080}};
  for (const auto& size : sizes)
    for (int cameras = 1; cameras <= 16; ++cameras) {
      SampleSettings s;
      s.cameras = cameras;
      s.frames = 60;
      s.width = size[0];
      s.height = size[1];
      const SampleLayout layout = SampleScene(s).layout();
      EXPECT_GE(layout.closest, SampleScene::kMinBlobDistance)
          << cameras << " cameras at " << size[0] << " x " << size[1] << ": markers "
          << layout.closestMarkers[0] + 1 << " and " << layout.closestMarkers[1] + 1 << " in camera "
          << layout.closestCamera + 1 << " on frame " << layout.closestFrame;
      EXPECT_EQ(layout.blobsOutside, 0) << cameras << " cameras at " << size[0] << " x " << size[1];
    }
}

// The eleven DLT coefficients of each camera of a calibration file, read
// as its description gives them ("DLT {" and eleven numbers).
std::vector<std::array<double, 11>> dltOf(const std::string& text) {
  std::vector<std::array<double, 11>> out;
  for (size_t at = text.find("DLT {"); at != std::string::npos; at = text.find("DLT {", at + 1)) {
    std::istringstream in(text.substr(at + 5));
    std::array<double, 11> l{};
    for (double& v : l) in >> v;
    if (in) out.push_back(l);
  }
  return out;
}

// A world point in a camera's reference window, worked by hand from the
// format's description: the DLT is centred on (256, 256) of a 512 x 440
// window with y downwards, and L4 and L8 enter ten times.
void dltProject(const std::array<double, 11>& l, const VtPoint& p, double& x, double& y) {
  const double d = l[8] * p.x + l[9] * p.y + l[10] * p.z + 1;
  x = 256 + (l[0] * p.x + l[1] * p.y + l[2] * p.z + 10 * l[3]) / d;
  y = 256 - (l[4] * p.x + l[5] * p.y + l[6] * p.z + 10 * l[7]) / d;
}

// Each camera count writes a take whose calibration and pictures agree
// with its truth file: every camera sees every marker as one blob where
// the calibration file's coefficients project the truth's world point
// (projected here by hand; the blobs found here too), and the program's
// calibration projects it there too.
TEST(SampleProject, EveryCameraCountWritesPicturesOfItsTruth) {
  for (int cameras = 1; cameras <= 16; ++cameras) {
    pvtest::TempDir dir;
    SampleSettings s = smallSettings();
    s.cameras = cameras;
    s.frames = 2;
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s)) << pvtest::newestMessage();
    SampleTruth truth;
    ASSERT_TRUE(truth.read(dir.file(kSampleTruthFile)));
    ASSERT_EQ(truth.cameras, cameras);
    const std::vector<std::array<double, 11>> dlt = dltOf(pvtest::TempDir::read(dir.file(kSampleCalibrationFile)));
    ASSERT_EQ(int(dlt.size()), cameras);
    VhCalibration cal;
    ASSERT_TRUE(cal.readFile(dir.file(kSampleCalibrationFile).c_str())) << pvtest::newestMessage();
    ASSERT_EQ(cal.cameraCount(), cameras);
    for (int c = 0; c < cameras; ++c) {
      ChannelFile file;
      file.path = dir.file(("cam" + std::to_string(c + 1) + ".chn").c_str()).c_str();
      ASSERT_TRUE(file.open()) << cameras << " cameras, camera " << c + 1;
      for (int f = 0; f < s.frames; ++f) {
        VtByteBuffer frame;
        ASSERT_TRUE(file.readFrame(0, f, frame));
        const std::vector<Blob> blobs = findBlobs(std::string(frame.start, frame.size()), s.width, s.height);
        EXPECT_EQ(blobs.size(), size_t(truth.markers)) << cameras << " cameras, camera " << c + 1;
        for (int m = 0; m < truth.markers; ++m) {
          const VtPoint& world = truth.world[size_t(f)][size_t(m)];
          double x, y;
          dltProject(dlt[size_t(c)], world, x, y);
          float cx, cy;
          cal.projectPoint(world, c, cx, cy);
          EXPECT_NEAR(cx, x, 1e-3);
          EXPECT_NEAR(cy, y, 1e-3);
          // The window scaled to the picture, pixel centres half a pixel
          // in; the blobs' rows count from the bottom.
          const double px = x * s.width / 512.0 + 0.5, py = s.height - (y * s.height / 440.0 + 0.5);
          double best = 1e9;
          for (const Blob& b : blobs) best = std::min(best, std::hypot(b.px - px, b.py - py));
          EXPECT_LT(best, 0.2) << cameras << " cameras, camera " << c + 1 << " frame " << f + 1 << " marker "
                               << m + 1;
        }
      }
    }
  }
}

// Markers move as many more pixels between frames as the picture has more
// rows: the project gives the tracker a search extension to match, and
// none (the default, 10) up to 240 rows.
TEST(SampleProject, SearchExtensionFollowsThePictureHeight) {
  const struct {
    int width, height;
    int extension;  // 0: not written
  } cases[] = {{160, 120, 0}, {320, 240, 0}, {640, 480, 20}, {1280, 720, 30}, {1920, 1080, 45}};
  for (const auto& k : cases) {
    pvtest::TempDir dir;
    SampleSettings s;
    s.cameras = 1;
    s.frames = 1;
    s.width = k.width;
    s.height = k.height;
    ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s)) << pvtest::newestMessage();
    PendravineProject project;
    ASSERT_TRUE(project.readFile(dir.file(kSampleProjectFile).c_str())) << pvtest::newestMessage();
    if (k.extension == 0) {
      EXPECT_TRUE(project.trackingSearchExtension.isNull()) << k.height;
    } else {
      ASSERT_FALSE(project.trackingSearchExtension.isNull()) << k.height;
      EXPECT_EQ(project.trackingSearchExtension.value(), uint64_t(k.extension)) << k.height;
    }
  }
}

// The default take, four cameras of 60 frames at 320 x 240, is the one
// every other test's truth was made from: its files keep their bytes, but
// for the folder the project and the take name.
TEST(SampleProject, DefaultTakeKeepsItsBytes) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("sample");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), SampleSettings())) << pvtest::newestMessage();
  struct File {
    const char* name;
    uint64_t hash;  // FNV-1a of the bytes, the folder replaced by "@"
  } files[] = {
      {"cam1.chn", 0xf8db9466b325dd55u},   {"cam2.chn", 0xd1c377f805396364u},
      {"cam3.chn", 0x5d67c02da66b4d90u},   {"cam4.chn", 0x2cefe13039c5e4dau},
      {"sample.bdf", 0x088c48d24d1b1770u}, {"sample.cal", 0x08e9cecc0be5f2cau},
      {"sample.pdf", 0x96b849b70cb91c03u}, {"sample.pvp", 0xfaec018f347fcbaeu},
      {"sample.sch", 0x673dd27616ba3d68u}, {"sample.tak", 0x7d5083ed74fadc35u},
      {"sample.vgm", 0xf195904ee44874adu}, {"sample.vmo", 0xbb683ad4855354e8u},
      {"truth.txt", 0xd31505d6ea78c7c6u},
  };
  for (const File& file : files) {
    std::string bytes = pvtest::TempDir::read(folder + "/" + file.name);
    for (size_t at; (at = bytes.find(folder)) != std::string::npos;) bytes.replace(at, folder.size(), "@");
    uint64_t hash = 0xcbf29ce484222325u;
    for (char c : bytes) hash = (hash ^ (unsigned char)c) * 0x100000001b3u;
    EXPECT_EQ(hash, file.hash) << file.name;
  }
}

// An occluded take hides runs of 1 to 100 frames from all cameras but one,
// within its frames, apart on each marker; the chest gets a fourth marker,
// after the others so that their ids stay, and the blobs stay apart.
TEST(SampleProject, OcclusionHidesRunsWithinTheTake) {
  SampleSettings s;
  s.frames = 300;
  EXPECT_TRUE(sampleOcclusions(s).empty());
  EXPECT_EQ(SampleScene(s).markerCount(), 12);
  s.occlusion = true;
  const SampleScene scene(s);
  ASSERT_EQ(scene.markerCount(), 13);
  EXPECT_EQ(scene.markerBody(12), 1);
  EXPECT_EQ(scene.markerBody(11), 3);
  EXPECT_GE(scene.layout().closest, SampleScene::kMinBlobDistance);
  const std::vector<SampleOcclusion> runs = sampleOcclusions(s);
  int shortest = 1000, longest = 0;
  for (const SampleOcclusion& a : runs) {
    shortest = std::min(shortest, a.last - a.first + 1);
    longest = std::max(longest, a.last - a.first + 1);
    EXPECT_GE(a.first, 2);
    EXPECT_LE(a.last, s.frames - 1);
    for (const SampleOcclusion& b : runs)
      if (&a != &b && a.marker == b.marker) {
        EXPECT_TRUE(a.last + 3 < b.first || b.last + 3 < a.first)
            << a.marker << " " << a.first << " " << b.first;
      }
    for (int c = 0; c < s.cameras; ++c)
      EXPECT_EQ(sampleMarkerSeen(runs, a.marker, a.first, c), c == a.seenBy);
    EXPECT_TRUE(sampleMarkerSeen(runs, a.marker, a.last + 1, 0));
  }
  EXPECT_EQ(shortest, 1);
  EXPECT_EQ(longest, 100);
  // A shorter take keeps the runs that begin in it, cut at its end; one
  // camera has nothing to hide from.
  s.frames = 100;
  for (const SampleOcclusion& a : sampleOcclusions(s)) EXPECT_LE(a.last, 100);
  s.cameras = 1;
  EXPECT_TRUE(sampleOcclusions(s).empty());
}

// A second run into a fresh folder of the same name writes the same bytes.
TEST(SampleProject, RunsAreDeterministic) {
  pvtest::TempDir dir;
  const std::string folder = dir.file("again");
  const char* names[] = {kSampleProjectFile, kSampleTakeFile,  kSampleCalibrationFile, kSampleProblemFile,
                         kSampleBodyFile,    kSampleModelFile, kSampleMotionFile,      kSampleTruthFile,
                         "cam1.chn",         "cam2.chn"};
  ASSERT_TRUE(writeSampleProject(folder.c_str(), smallSettings()));
  std::map<std::string, std::string> first;
  for (const char* n : names) first[n] = pvtest::TempDir::read(folder + "/" + n);
  ASSERT_TRUE(VtRemoveTree(folder.c_str()));
  ASSERT_TRUE(writeSampleProject(folder.c_str(), smallSettings()));
  for (const char* n : names) {
    EXPECT_FALSE(first[n].empty()) << n;
    EXPECT_TRUE(first[n] == pvtest::TempDir::read(folder + "/" + n)) << n;
  }
}

// A picture narrower than the skeleton's image: blobs leave it on either
// side, partly cut blobs stay in it, and every projection inside has its
// blob.
TEST(SampleProject, ReportsBlobsThatLeaveThePicture) {
  pvtest::TempDir dir;
  SampleSettings s = smallSettings();
  s.width = 24;
  s.frames = 2;
  SampleLayout layout;
  ASSERT_TRUE(writeSampleProject(dir.path().c_str(), s, &layout)) << pvtest::newestMessage();
  SampleTruth truth;
  ASSERT_TRUE(truth.read(dir.file(kSampleTruthFile)));
  int outside = 0;
  for (const auto& frame : truth.images)
    for (const auto& camera : frame)
      for (const SampleTruth::Projection& p : camera)
        outside += p.px < 0 || p.px >= s.width || p.py < 0 || p.py >= s.height;
  EXPECT_GT(outside, 0);
  EXPECT_EQ(layout.blobsOutside, outside);
  EXPECT_EQ(layout.blobs, 2 * 2 * truth.markers);

  SampleScene scene(s);
  for (int c = 0; c < s.cameras; ++c) {
    const std::string rgb = sampleCameraFrame(scene, truth.world[0], c);
    const int background = (kSampleBackgroundColor >> 24) & 0xFF;
    for (const SampleTruth::Projection& p : truth.images[0][size_t(c)]) {
      if (p.px < 0 || p.px >= s.width || p.py < 0 || p.py >= s.height) continue;
      const int i = int(p.px), r = s.height - 1 - int(p.py);
      EXPECT_GT(int((unsigned char)rgb[(size_t(r) * size_t(s.width) + size_t(i)) * 3]), background + 100);
    }
  }
}

// Settings out of range and crowded pictures are refused before anything
// is written.
TEST(SampleProject, RefusesWhatItCannotMake) {
  struct Case {
    int SampleSettings::*member;
    int value;
    const char* message;
  } cases[] = {
      {&SampleSettings::cameras, 0, "The sample's cameras must be 1 to 16, not 0."},
      {&SampleSettings::cameras, 17, "The sample's cameras must be 1 to 16, not 17."},
      {&SampleSettings::frames, 0, "The sample's frames must be 1 to 10000, not 0."},
      {&SampleSettings::width, 15, "The sample's picture width must be 16 to 4096, not 15."},
      {&SampleSettings::height, 4097, "The sample's picture height must be 16 to 4096, not 4097."},
      {&SampleSettings::height, 60, nullptr},  // blobs come too close
  };
  for (const Case& c : cases) {
    pvtest::TempDir dir;
    SampleSettings s = smallSettings();
    s.*c.member = c.value;
    const std::string folder = dir.file("out");
    EXPECT_FALSE(writeSampleProject(folder.c_str(), s)) << c.value;
    EXPECT_FALSE(VtIsDirectory(folder.c_str())) << c.value;
    const std::string expected = c.message ? c.message : "pixels close in camera";
    EXPECT_NE(pvtest::newestMessage().find(expected), std::string::npos) << pvtest::newestMessage();
  }
}

TEST(SampleProject, ReportsAFolderItCannotMake) {
  pvtest::TempDir dir;
  const std::string file = dir.write("plain", "x");
  EXPECT_FALSE(writeSampleProject((file + "/sample").c_str(), smallSettings()));
  EXPECT_EQ(pvtest::newestMessage().rfind("Cannot make the folder '" + file + "/sample'", 0), 0u)
      << pvtest::newestMessage();
}

}  // namespace
