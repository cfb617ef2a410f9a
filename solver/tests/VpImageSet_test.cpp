/*
 * Checks how an image set is filled from raw frames and glob-id records, how globs are then tied
 * to markers, and how a glob's ray follows its position and camera. Frames, cameras, globs and
 * markers are numbered from 1 in the calls, while globIndex is indexed from 0, so camera 2 is
 * globIndex[1]. A marker id or glob number of 0 means none. Two links must agree after each
 * change: the marker id held by a glob and the glob number held for the marker in that camera,
 * which is why both are read back.
 */
#include "solver/VpImageSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "solver/VpCamera.h"
#include "solver/tests/PinholeCamera.h"

namespace {

// A raw frame of cameraCount slots; cameras listed in globs get those globs.
VhRDFrame rawFrame(int cameraCount, std::initializer_list<std::pair<int, int>> camerasAndGlobCounts) {
  VhRDFrame f;
  f.number = 1;
  f.setCameraCount(cameraCount);
  // Cameras that are not listed must be null, which stands for a camera absent from the frame; the
  // loop below fills just the listed slots.
  for (int j = 0; j < cameraCount; ++j) f.cameras[j] = nullptr;
  for (auto [c, n] : camerasAndGlobCounts) {
    auto* cam = new VhRDCamera(c);
    // The values rise with k so that a mixed-up glob shows: glob 1 has 10 pixels at (100.5, 200),
    // glob 3 has 12 pixels at (102.5, 204).
    for (int k = 0; k < n; ++k) cam->globs.append(VhRDGlob{10 + k, float(100.5 + k), float(200 + 2 * k)});
    f.cameras[c - 1] = cam;
  }
  return f;
}

VhGIDFrameCam* record(int camera, std::initializer_list<short> ids) {
  auto* r = new VhGIDFrameCam(1, camera, int(ids.size()));
  int i = 0;
  for (short v : ids) r->ids[i++] = v;
  return r;
}

TEST(VpImageSetBuild, GlobIdsAssignRealMarkers) {
  VhRDFrame f = rawFrame(3, {{2, 3}});
  // The null entry is a camera without a record. Of the ids for camera 2, 0 is an unassigned glob,
  // 5 lies within the 6 real markers, and 9 lies between those 6 and the marker count of 10.
  VtDArray<VhGIDFrameCam*> recs{nullptr, record(2, {0, 5, 9})};
  VpImageSet* set = makeImageSet(f, recs, 10, 6);
  ASSERT_EQ(1u, set->frameCount);
  EXPECT_EQ(3u, set->cameraCount(1));
  EXPECT_EQ(10u, set->markerCount(1));
  EXPECT_EQ(3u, set->globCount(1, 2));
  const VpGlobImage_t& g1 = set->globImage(1, 2, 1);
  EXPECT_EQ(0, g1.markerId);
  EXPECT_EQ(10, g1.numPixels);
  EXPECT_EQ(100.5, g1.x);
  EXPECT_EQ(5, set->globImage(1, 2, 2).markerId);
  const VpGlobImage_t& g3 = set->globImage(1, 2, 3);  // id 9 above realMarkerCount: default
  EXPECT_EQ(0, g3.numPixels);
  EXPECT_EQ(0.0, g3.x);
  VpMarkerImages_t m5 = set->markerImages(1, 5);
  EXPECT_EQ(1u, m5.cameraCount);
  EXPECT_EQ(2u, m5.globIndex[1]);
  EXPECT_EQ(0u, set->globCount(1, 1));
  delete set;
  recs.deleteAll();
}

TEST(VpImageSetBuild, MismatchedRecordsAreHarmless) {
  VhRDFrame f = rawFrame(4, {{1, 2}, {3, 4}});
  GlobIdList list;
  list.addCopy(*std::unique_ptr<VhGIDFrameCam>(record(7, {1, 2})));   // no camera 7
  list.addCopy(*std::unique_ptr<VhGIDFrameCam>(record(2, {1})));      // camera 2 is absent
  list.addCopy(*std::unique_ptr<VhGIDFrameCam>(record(3, {4, 2})));   // fewer ids than globs
  list.addCopy(*std::unique_ptr<VhGIDFrameCam>(record(1, {3, 30})));  // 30 beyond the marker count
  // With 4 markers but a real marker limit of 40, the marker count is the tighter bound, so id 30
  // becomes 0 although it is below 40.
  VpImageSet* set = makeImageSet(f, list, 4, 40);
  EXPECT_EQ(0u, set->globCount(1, 2));
  EXPECT_EQ(4u, set->globCount(1, 3));
  EXPECT_EQ(4, set->globImage(1, 3, 1).markerId);
  EXPECT_EQ(2, set->globImage(1, 3, 2).markerId);
  EXPECT_EQ(0, set->globImage(1, 3, 3).markerId);  // a missing id counts as 0
  EXPECT_EQ(12, set->globImage(1, 3, 3).numPixels);
  EXPECT_EQ(3, set->globImage(1, 1, 1).markerId);
  EXPECT_EQ(0, set->globImage(1, 1, 2).markerId);
  delete set;
  list.deleteAll();
}

TEST(VpImageSetAssign, OneGlobPerMarkerAndCamera) {
  VpImageSet s;
  s.setFrameCount(1);
  s.setCameraCount(2);
  s.setMarkerCount(6);
  s.setGlobCount(1, 2, 3);
  s.assignGlob(1, 2, 2, 5);
  // Marker 5 already has glob 2 in this camera, so the new assignment must also release glob 2, or
  // two globs would claim one marker.
  s.assignGlob(1, 2, 1, 5);
  EXPECT_EQ(0, s.globImage(1, 2, 2).markerId);
  EXPECT_EQ(5, s.globImage(1, 2, 1).markerId);
  EXPECT_EQ(1u, s.markerImages(1, 5).cameraCount);
  EXPECT_EQ(1u, s.markerImages(1, 5).globIndex[1]);
  s.assignGlob(1, 2, 1, 0);
  EXPECT_EQ(0u, s.markerImages(1, 5).cameraCount);
  EXPECT_EQ(0, s.globImage(1, 2, 1).markerId);

  // setMarkerGlob: takes a glob from another marker and reports it.
  s.assignGlob(1, 2, 3, 4);
  // The meaning of the result depends on the case: the marker that lost the glob (4) when the glob
  // is taken over, otherwise the glob the marker had before, which is 0 when it had none.
  EXPECT_EQ(4u, s.setMarkerGlob(1, 2, 3, 5));
  EXPECT_EQ(0u, s.markerImages(1, 4).cameraCount);
  EXPECT_EQ(1u, s.markerImages(1, 5).cameraCount);
  EXPECT_EQ(3u, s.setMarkerGlob(1, 2, 3, 5));  // unchanged
  EXPECT_EQ(3u, s.setMarkerGlob(1, 2, 0, 5));  // removed: the previous glob
  EXPECT_EQ(0u, s.markerImages(1, 5).cameraCount);
  EXPECT_EQ(0, s.globImage(1, 2, 3).markerId);
  EXPECT_EQ(0u, s.setMarkerGlob(1, 2, 0, 5));

  // Growing the camera count keeps the assignments and adds empty slots.
  s.assignGlob(1, 2, 2, 1);
  s.setCameraCount(3);
  EXPECT_EQ(2u, s.markerImages(1, 1).globIndex[1]);
  EXPECT_EQ(0u, s.markerImages(1, 1).globIndex[2]);
  // The camera count set above applied to the frames that existed then, so the added frame 2
  // starts with 0 cameras.
  s.resizeFrames(2);
  EXPECT_EQ(0u, s.cameraCount(2));
}

TEST(VpImageSetAssign, Coverage) {
  VpImageSet s;
  s.setFrameCount(3);
  s.setCameraCount(2);
  s.setMarkerCount(2);
  s.setRealMarkerCount(2);
  for (unsigned i = 1; i <= 3; ++i)
    for (unsigned j = 1; j <= 2; ++j) s.setGlobCount(i, j, 2);
  for (unsigned j = 1; j <= 2; ++j) {
    s.assignGlob(2, j, 1, 1);
    s.assignGlob(2, j, 2, 2);
  }
  // A frame has 2 cameras times 2 real markers, so 4 possible sightings: frame 1 has 1 of 4, which
  // gives 0.25, and frame 2 has 4 of 4.
  s.assignGlob(1, 1, 1, 2);
  s.assignGlob(3, 2, 1, 1);
  s.globImage(3, 2, 1).measured = 0;  // filled in, not seen
  double out[3];
  EXPECT_EQ(1.0, s.coverage(1, 3, out));
  EXPECT_EQ(0.25, out[0]);
  EXPECT_EQ(1.0, out[1]);
  EXPECT_EQ(0.0, out[2]);
  EXPECT_EQ(0.0, s.coverage(3, 1, out));
}

TEST(VpGlobImage, RaysPositionsAndPrint) {
  pvtest::Pinhole pin = pvtest::lookAt(VpPosVector(0, -6, 0), VpPosVector(0, 0, 0), 600);
  double l[11];
  pin.dlt(l);
  VpCamera* cam = VpCamera::create(l, VtLensDistortion());
  VpGlobImage_t g;
  g.set(12, 100.5, 200);
  g.ray.weight = 3.0;
  g.updateRay(nullptr);
  EXPECT_EQ(3.0, g.ray.weight);
  EXPECT_FALSE(g.ray.isUsable());  // no camera: no ray
  std::ostringstream out;
  g.print(out);
  std::ostringstream ptr;
  // The text a stream prints for a null pointer varies between standard libraries, so the expected
  // string is built with the same operator.
  ptr << static_cast<const void*>(nullptr);
  EXPECT_EQ("id: 0  x: 100.5  y: 200  num pixels: 12  camera ptr: " + ptr.str() + "\n", out.str());

  g.setCamera(cam);
  EXPECT_TRUE(g.ray.isUsable());
  EXPECT_EQ(3.0, g.ray.weight);
  VpImage_t first = g.ray;
  g.setPosition(10, 20);
  EXPECT_EQ(10.0, g.x);
  EXPECT_NE(first.direction.x, g.ray.direction.x);
  g.restorePosition();
  EXPECT_EQ(100.5, g.x);
  EXPECT_EQ(first.direction.x, g.ray.direction.x);

  VpGlobImage_t at(VpPosVector(0.5, 0, 0.25), cam);
  EXPECT_LT(at.ray.pointDistance2(VpPosVector(0.5, 0, 0.25)), 1e-18);
  VpGlobImage_t filled(cam, 4, 300, 250, 0.5, true);
  EXPECT_EQ(0, filled.measured);
  EXPECT_EQ(0.5, filled.ray.weight);
  EXPECT_EQ(200.0 * 200 + 50.0 * 50, VpGlobImage_t::imageDistance2(filled, VpGlobImage_t(100, 200)));

  // A set's rays: a camera beyond the array counts as null.
  VpImageSet s;
  s.setFrameCount(1);
  s.setCameraCount(2);
  s.setGlobCount(1, 1, 1);
  s.setGlobCount(1, 2, 1);
  s.globImage(1, 1, 1).set(1, 256, 256);
  s.globImage(1, 2, 1).set(1, 256, 256);
  VtDArray<VpCamera*> one{cam};
  s.computeRays(one);
  EXPECT_TRUE(s.globImage(1, 1, 1).ray.isUsable());
  EXPECT_FALSE(s.globImage(1, 2, 1).ray.isUsable());
  delete cam;
}

TEST(VpAllocate, OverflowingSizeEndsTheProgram) {
  void* p = VpAllocateArray(3, 8);
  EXPECT_EQ(0, static_cast<char*>(p)[23]);
  std::free(p);
  // 2^62 * 16 is 2^66, which wraps to 0 in a 64-bit size_t; without an overflow check the call
  // would ask for an empty block. EXPECT_EXIT runs the call in a child process, so its exit does
  // not end the test run.
  EXPECT_EXIT(VpAllocateArray(size_t(1) << 62, 16), testing::ExitedWithCode(1), "Out of memory");
}

}  // namespace
