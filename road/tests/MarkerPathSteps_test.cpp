// The batch's fill-gaps and filter steps on an occluded take: the C3D they
// lead to is byte for byte the one the Marker Paths window's Fill Gaps and
// Filter lead to, filled samples carry residual 0 and gaps left -1, the
// summary counts the gaps, and a save keeps the settings.
#include <gtest/gtest.h>

#include "capture/VhRawData.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "mainwindow/export/MarkerPathCommands.h"
#include "road/HeadlessController.h"
#include "road/tests/BatchRun.h"
#include "road/tests/OccludedTake.h"
#include "setup/CameraSet.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class MarkerPathSteps : public testing::Test {
 protected:
  // One solved occluded take for every case, saved as a project.
  static void SetUpTestSuite() {
    VtGlobalExceptionHandler().clear();
    dir = new pvtest::TempDir;
    const SampleScene scene(pvtest::occludedSampleSettings());
    ASSERT_TRUE(writeSampleProject(dir->file("take").c_str(), scene.settings())) << pvtest::newestMessage();
    testing::internal::CaptureStderr();
    HeadlessController c;
    const bool ready = c.openProject(project().c_str()) && pvtest::solveOccludedTake(c, scene) &&
                       road::saveProject(c, project().c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ready) << pvtest::newestMessage();
  }
  static void TearDownTestSuite() { delete dir; }
  static std::string project() { return dir->file("take/sample.pvp"); }

  static pvtest::TempDir* dir;
};
pvtest::TempDir* MarkerPathSteps::dir = nullptr;

TEST_F(MarkerPathSteps, TheBatchWritesTheC3DTheWindowsCommandsWrite) {
  struct Case {
    const char* fill;
    const char* filter;
    int left;  // gaps no method fills
  };
  const Case cases[] = {{"spline:10,rigid,solve", "6", 0}, {"spline:10", "4.5", 11}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.fill) + " " + k.filter);
    const std::string out = dir->file(std::string("out-") + k.filter);
    std::string output;
    ASSERT_EQ(pvtest::runBatch({"--steps", "fill-gaps,filter,export-c3d", "--fill", k.fill, "--filter",
                                k.filter, "--jobs", "1", "--out", out, "--summary", out + ".json", project()},
                               *dir, output),
              0)
        << output;

    // The window's Fill Gaps... and Filter... on the same project.
    HeadlessController c;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(project().c_str()));
    std::vector<MarkerFillStep> methods;
    std::string why;
    ASSERT_TRUE(parseMarkerFill(k.fill, methods, why));
    MarkerPaths paths;
    ASSERT_TRUE(setMarkerFill(c, methods, {}, paths, ExportProgress()));
    const MarkerFillCounts counts = paths.counts;
    ASSERT_TRUE(setMarkerFilter(c, std::stod(k.filter), {}, paths, ExportProgress()));
    const std::string menu = dir->file(std::string("menu-") + k.filter + ".c3d");
    ASSERT_TRUE(exportMarkerPathsC3D(c, menu.c_str(), ExportProgress())) << pvtest::newestMessage();
    testing::internal::GetCapturedStderr();
    const std::string bytes = pvtest::TempDir::read(menu);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == pvtest::TempDir::read(out + "/sample.c3d"));

    EXPECT_EQ(counts.left, k.left);
    const std::string summary = pvtest::TempDir::read(out + ".json");
    const std::string gaps =
        "\"gaps\":{\"found\":" + std::to_string(counts.gaps) +
        ",\"spline\":" + std::to_string(counts.spline) + ",\"rigid\":" + std::to_string(counts.rigid) +
        ",\"solve\":" + std::to_string(counts.solve) + ",\"left\":" + std::to_string(counts.left) + "}";
    EXPECT_NE(summary.find(gaps), std::string::npos) << summary;
    EXPECT_NE(output.find("sample: fill-gaps: " + markerFillSummary(counts)), std::string::npos) << output;

    // Residual 0 where a method filled, -1 where the gap stays, and a
    // measured sample's own residual elsewhere (marker ids are the
    // columns: every marker has a path).
    pvtest::C3DContents file;
    ASSERT_TRUE(pvtest::readC3D(bytes, file, why)) << why;
    ASSERT_EQ(file.points, int(paths.paths.size()));
    for (const MarkerGap& g : paths.gaps)
      for (int f = g.first; f <= g.last; ++f) {
        const pvtest::C3DPoint& p = file.data[size_t(f - paths.first)][size_t(g.marker - 1)];
        EXPECT_EQ(p.valid, g.filledBy != MarkerSampleState::Gap) << g.marker << " frame " << f;
        if (p.valid) {
          EXPECT_EQ(p.residual, 0.0f) << g.marker << " frame " << f;
        }
      }
    EXPECT_GT(file.data[0][0].residual, 0.0f);
  }
}

TEST_F(MarkerPathSteps, TheProjectsSettingsServeWithoutTheOptionsAndASaveKeepsThem) {
  pvtest::TempDir own;
  const std::string copy = own.file("sample.pvp");
  {
    HeadlessController c;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(project().c_str()));
    std::string why;
    ASSERT_TRUE(parseMarkerFill("solve", c.markerPathOptions.fill, why));
    c.markerPathOptions.filterHz = 3;
    ASSERT_TRUE(road::saveProject(c, copy.c_str())) << pvtest::newestMessage();
    testing::internal::GetCapturedStderr();
  }
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "fill-gaps,filter,save", "--jobs", "1", copy}, own, output), 0)
      << output;
  EXPECT_NE(output.find(" 0 by spline, 0 by rigid body, "), std::string::npos) << output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "fill-gaps,filter,save", "--fill", "spline:7,rigid", "--filter", "8",
                              "--jobs", "1", copy},
                             own, output),
            0)
      << output;
  PendravineProject saved;
  ASSERT_TRUE(saved.readFile(copy.c_str()));
  EXPECT_EQ(markerFillText(saved.markerPaths.fill), "spline:7,rigid");
  EXPECT_EQ(saved.markerPaths.filterHz, 8);
  // A cut-off the frame rate cannot carry fails the step with its reason.
  EXPECT_EQ(pvtest::runBatch({"--steps", "filter", "--filter", "20", "--jobs", "1", copy}, own, output), 1);
  EXPECT_NE(output.find("The filter's cut-off, 20 Hz, must be below half the frame rate (15 Hz)."),
            std::string::npos)
      << output;
}

// A run works on its range without saving it over the operator's marks,
// and --fill and --filter override the methods and the cut-off for the run
// while the markers they apply to stay as the project had them.
TEST_F(MarkerPathSteps, TheBatchKeepsTheMarksAndTheMarkersTheOperatorSet) {
  pvtest::TempDir own;
  const std::string copy = own.file("sample.pvp");
  {
    HeadlessController c;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.openProject(project().c_str()));
    std::string why;
    ASSERT_TRUE(parseMarkerFill("solve", c.markerPathOptions.fill, why));
    c.markerPathOptions.fillMarkers = {1, 2};
    c.markerPathOptions.filterHz = 3;
    c.markerPathOptions.filterMarkers = {3};
    c._setMarkTimes(0.1, 0.2);
    ASSERT_TRUE(road::saveProject(c, copy.c_str())) << pvtest::newestMessage();
    testing::internal::GetCapturedStderr();
  }
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "fill-gaps,filter,save", "--fill", "spline:7", "--filter", "8",
                              "--jobs", "1", copy},
                             own, output),
            0)
      << output;
  PendravineProject saved;
  ASSERT_TRUE(saved.readFile(copy.c_str()));
  ASSERT_FALSE(saved.markedRange.isNull());
  EXPECT_EQ(saved.markedRange.value(), std::make_pair(0.1, 0.2));
  EXPECT_EQ(markerFillText(saved.markerPaths.fill), "spline:7");
  EXPECT_EQ(saved.markerPaths.fillMarkers, std::vector<int>({1, 2}));
  EXPECT_EQ(saved.markerPaths.filterHz, 8);
  EXPECT_EQ(saved.markerPaths.filterMarkers, std::vector<int>({3}));
}

// A take whose frames start past frame 1 (its pictures shifted by four
// frames, its globs from frame 5): the TRC's rows are its frames, each at
// its own time from the take's start, (frame - 1) / rate.
TEST_F(MarkerPathSteps, TheExportsOfATakeStartingPastFrameOneStartAtItsFirstFramesTime) {
  HeadlessController c;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(c.openProject(project().c_str()));
  CameraSet* master = c.cameraSets.master;
  ASSERT_TRUE(master && master->rawData.data);
  VhRawData& raw = *master->rawData.data;
  const int last = raw.lastFrameId();
  for (int f = 1; f <= 4; ++f)
    if (raw.frames[f - 1]) {
      delete raw.frames[f - 1];
      raw.frames[f - 1] = nullptr;
      --raw.frameCount;
    }
  master->imageFrameOffset = 4;
  ASSERT_EQ(master->frameRange().first, 5);
  const std::string path = dir->file("shifted.trc");
  const bool written = exportMarkerPathsTRC(c, path.c_str(), ExportProgress());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(written) << pvtest::newestMessage();
  pvtest::TRCContents trc;
  std::string why;
  ASSERT_TRUE(pvtest::readTRC(pvtest::TempDir::read(path), trc, why)) << why;
  ASSERT_FALSE(trc.rows.empty());
  const double rate = std::stod(trc.header["DataRate"]);
  ASSERT_GT(rate, 0);
  EXPECT_EQ(trc.rows.front().frame, 5);
  EXPECT_EQ(trc.rows.back().frame, master->frameRange().second);
  EXPECT_GE(master->frameRange().second, last);
  EXPECT_NEAR(trc.rows.front().time, 4 / rate + master->startTime, 1e-4);
  EXPECT_NEAR(trc.rows.back().time, (trc.rows.back().frame - 1) / rate + master->startTime, 1e-4);
}

// The summary's frame count of fill-gaps and filter is the frames the
// marker paths span, as the C3D they lead to holds them.
TEST_F(MarkerPathSteps, TheSummaryCountsTheFramesOfThePaths) {
  const std::string out = dir->file("counted");
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "fill-gaps,filter,export-c3d", "--fill", "spline:10", "--filter",
                              "6", "--jobs", "1", "--out", out, "--summary", out + ".json", project()},
                             *dir, output),
            0)
      << output;
  pvtest::C3DContents file;
  std::string why;
  ASSERT_TRUE(pvtest::readC3D(pvtest::TempDir::read(out + "/sample.c3d"), file, why)) << why;
  const int frames = file.headerLastFrame - file.headerFirstFrame + 1;
  EXPECT_EQ(frames, pvtest::occludedSampleSettings().frames);
  const std::string summary = pvtest::TempDir::read(out + ".json");
  for (const char* step : {"fill-gaps", "filter"})
    EXPECT_NE(summary.find("\"step\":\"" + std::string(step) +
                           "\",\"ok\":true,\"frames\":" + std::to_string(frames) + ","),
              std::string::npos)
        << step << "\n"
        << summary;
}

}  // namespace
