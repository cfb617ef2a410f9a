// File > Export Tovera Marker Paths... and the 2-D feature-track export of
// the cameras window, on the sample project with globs on the truth.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <cmath>
#include <sstream>
#include <string>

#include "app/sample/SampleScene.h"
#include "mainwindow/export/FeatureTracks.h"
#include "mainwindow-motif/tests/SampleWindow.h"
#include "mainwindow-motif/tests/TruthGlobs.h"
#include "problem/VhMarkerDef.h"

namespace {

class MarkerExports : public pvtest::SampleWindow {
 protected:
  // Globs on the truth projections of every frame in both cameras, each
  // identified with its marker.
  void truthGlobs() {
    SampleScene scene(settings);
    pvtest::placeTruthGlobs(*mw, scene);
    markers = scene.markerCount();
  }
  int markers = 0;
};

// Each marker's path: one position per frame, within 1e-3 of the truth; the
// one pass over the frames gives what one path at a time gives.
TEST_F(MarkerExports, MarkerPathsFollowTheTruth) {
  truthGlobs();
  const std::string file = dir.file("sample.markers");
  ASSERT_TRUE(mw->exportMarkerPaths(VtStr(file.c_str())));
  VtMDData back;
  ASSERT_TRUE(back.load(VtStr(file.c_str())));
  ASSERT_EQ(back.unboundPaths.count(), markers);
  SampleScene scene(settings);
  const VtMDUnboundPath* seven = nullptr;
  for (int i = 0; i < back.unboundPaths.count(); ++i) {
    const VtMDUnboundPath* p = back.unboundPaths.at(i);
    if (p->name == "marker7") seven = p;
  }
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->firstFrame, 1);
  EXPECT_EQ(seven->lastFrame, settings.frames);
  EXPECT_TRUE(seven->showMarkers && seven->showLines);
  EXPECT_EQ(seven->lineColor, 0xffffffu);
  ASSERT_EQ(seven->positions.count(), settings.frames);
  for (int k = 0; k < seven->positions.count(); ++k) {
    const VtMDPosition& p = *seven->positions.at(k);
    EXPECT_EQ(p.frame, k + 1);
    const VtPoint truth = scene.markerPositions(scene.pose(p.frame))[6];
    EXPECT_NEAR(p.x, truth.x, 1e-3) << p.frame;
    EXPECT_NEAR(p.y, truth.y, 1e-3) << p.frame;
    EXPECT_NEAR(p.z, truth.z, 1e-3) << p.frame;
  }

  const VtDArray<MotifMainWindow::Impl::RawPath> all = mw->_calcRawPaths(markers);
  for (int id : {1, 7, markers}) {
    const MotifMainWindow::Impl::RawPath one = mw->_calcRawPath(id);
    const MotifMainWindow::Impl::RawPath& gathered = all[id - 1];
    ASSERT_EQ(gathered.points.count(), one.points.count()) << id;
    for (int k = 0; k < one.points.count(); ++k) {
      ASSERT_EQ(gathered.points[k].isNull(), one.points[k].isNull());
      if (!one.points[k].isNull()) {
        EXPECT_EQ(gathered.points[k].value().x, one.points[k].value().x);
      }
    }
  }
}

// A marker unidentified on some frames has no position there, in the path
// of one marker, in the gathered paths and in the written file.
TEST_F(MarkerExports, FramesWithoutRaysHaveNoPosition) {
  truthGlobs();
  CameraSet* set = mw->cameraSets.master;
  const int id = 3;
  for (int f : {2, 3})
    for (int c = 0; c < settings.cameras; ++c) mw->_setGlobId(id - 1, 0, set, c, f);
  const MotifMainWindow::Impl::RawPath one = mw->_calcRawPath(id);
  const VtDArray<MotifMainWindow::Impl::RawPath> all = mw->_calcRawPaths(markers);
  for (const MotifMainWindow::Impl::RawPath* path : {&one, &all[id - 1]}) {
    ASSERT_EQ(path->points.count(), settings.frames);
    for (int k = 0; k < settings.frames; ++k) EXPECT_EQ(path->points[k].isNull(), k == 1 || k == 2) << k + 1;
  }
  const std::string file = dir.file("sample.markers");
  ASSERT_TRUE(mw->exportMarkerPaths(VtStr(file.c_str())));
  VtMDData back;
  ASSERT_TRUE(back.load(VtStr(file.c_str())));
  for (int i = 0; i < back.unboundPaths.count(); ++i) {
    const VtMDUnboundPath* p = back.unboundPaths.at(i);
    if (p->name != "marker3") continue;
    ASSERT_EQ(p->positions.count(), settings.frames - 2);
    for (int k = 0; k < p->positions.count(); ++k) EXPECT_NE(p->positions.at(k)->frame, 2);
    for (int k = 0; k < p->positions.count(); ++k) EXPECT_NE(p->positions.at(k)->frame, 3);
  }
}

// Markers without any position (here the ids up to an image tracker's,
// which the solver does not place) are left out; ids are never renumbered.
TEST_F(MarkerExports, MarkersWithoutPositionsAreLeftOut) {
  truthGlobs();
  mw->cameraSets.master->imageTrackers[40];
  ASSERT_EQ(mw->_markerPathCount(), 40);
  const std::string file = dir.file("sample.markers");
  ASSERT_TRUE(mw->exportMarkerPaths(VtStr(file.c_str())));
  VtMDData back;
  ASSERT_TRUE(back.load(VtStr(file.c_str())));
  std::string names;
  for (int i = 0; i < back.unboundPaths.count(); ++i)
    names += std::string(back.unboundPaths.at(i)->name.chars()) + " ";
  ASSERT_EQ(back.unboundPaths.count(), markers) << names;
  EXPECT_EQ(names.find("marker40"), std::string::npos) << names;
  EXPECT_NE(names.find("marker1 marker2 "), std::string::npos) << names;
}

// Every marker id of the set's glob ids gets a track, also one identified
// on other frames only; its samples are the globs' image positions.
TEST_F(MarkerExports, FeatureTracksOfTheCurrentCamera) {
  truthGlobs();
  CameraSet* set = mw->cameraSets.master;
  // A higher id than any other, on frame 5 only.
  mw->_setGlobId(0, 40, set, 1, 5);
  set->currentCamera = 1;
  const VtDArray<VtDArray<FrameFeature>> tracks = mw->_featureTracks();
  ASSERT_EQ(tracks.count(), 40);
  ASSERT_EQ(tracks[39].count(), 1);
  EXPECT_EQ(tracks[39][0].frame, 5);
  EXPECT_EQ(tracks[markers].count(), 0);
  const VtDArray<FrameFeature>& two = tracks[1];
  ASSERT_EQ(two.count(), settings.frames);
  const VhRDGlob& g = set->rawData.data->frame(3)->cameras[1]->globs[1];
  const VtPoint2D p = mw->_referenceToImage(VtPoint2D(g.x, g.y), set, 1);
  EXPECT_EQ(two[2].frame, 3);
  EXPECT_FLOAT_EQ(two[2].x, p.x);
  EXPECT_FLOAT_EQ(two[2].y, p.y);

  // A camera beyond the frames' camera lists gives no samples.
  set->currentCamera = settings.cameras;
  EXPECT_EQ(mw->_featureTracks()[1].count(), 0);
  set->currentCamera = 1;

  const std::string file = dir.file("features.2dt");
  ASSERT_TRUE(mw->exportFeatureTracks(VtStr(file.c_str())));
  std::ostringstream expected;
  writeFeatureTracks(expected, tracks);
  EXPECT_EQ(pvtest::TempDir::read(file), expected.str());

  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(mw->exportFeatureTracks(VtStr(dir.file("missing/features.2dt").c_str())));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

}  // namespace
