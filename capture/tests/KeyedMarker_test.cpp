/*
 * Checks animation curves kept per marker: keys are set and removed in plain arrays, stored in a
 * project with toProject and rebuilt from it with fromProject. An array element appears with a
 * marker's first key and vanishes with its last. Stored keys carry a tangent description only
 * where a side is not a spline. The project lists a change only when the curves it receives differ
 * from those it holds, so loading and storing again must reproduce every key and tangent.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "capture/VhKeyedMarker.h"
#include "capture/VhProject.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

class KeyedMarker : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }

  // A project as read from a file: its change list is empty.
  void reread(VhProject& p) {
    std::ostringstream out;
    ASSERT_TRUE(p.write(out));
    // The named string keeps the characters alive while the stream reads them; a pointer taken
    // from out.str() directly would dangle after its statement.
    const std::string text = out.str();
    VtISStream in(text.c_str());
    VtSystemEnv env;
    std::ostringstream messages;
    ASSERT_TRUE(p.read(in, env, messages)) << messages.str();
    ASSERT_TRUE(p.changes().isNull());
  }

  // Must stay the first member: the variables below take their values from its path during
  // construction. Destruction runs in reverse, so the environment is restored before the folder
  // object goes.
  pvtest::TempDir dir_;
  // The folders the project reads, this test's own, given back afterwards.
  pvtest::ScopedEnv data_{"ZENTU_DATA_DIR", (dir_.path() + "/data").c_str()};
  // A null value leaves the variable undefined, so a setting from the caller's shell cannot lead
  // the project to other folders.
  pvtest::ScopedEnv vyrData_{"VYR_DATA_DIR", nullptr};
  pvtest::ScopedEnv toData_{"TO_DATA_DIR", nullptr};
  pvtest::ScopedEnv home_{"HOME", (dir_.path() + "/home").c_str()};
};

std::vector<int> framesOf(const VtDArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

TEST_F(KeyedMarker, KeysAddAndRemoveElements) {
  VhKeyedMarkerFloat::Array weights;
  // The result is the index of the key within its curve, not of the element in the array. Marker 3
  // becomes the second element and still gets 0. The key at 5 goes before the one at 10 and gets
  // 0, so setting frame 10 again returns 1 and replaces the value.
  EXPECT_EQ(VhKeyedMarkerFloat::setKey(weights, 7, 10, 0.5f), 0);
  ASSERT_EQ(weights.count(), 1);
  EXPECT_EQ(weights[0].markerId, 7);
  EXPECT_EQ(VhKeyedMarkerFloat::setKey(weights, 3, 4, 2.0f), 0);
  EXPECT_EQ(VhKeyedMarkerFloat::setKey(weights, 7, 5, 1.0f), 0);  // inserted in time order
  EXPECT_EQ(VhKeyedMarkerFloat::setKey(weights, 7, 10, 0.75f), 1);
  ASSERT_EQ(weights.count(), 2);
  EXPECT_EQ(framesOf(VhKeyedMarkerFloat::keyFrames(weights[0])), (std::vector<int>{5, 10}));
  EXPECT_EQ(VhKeyedMarkerFloat::valueAt(weights[0], 10), 0.75f);
  // The result points into the array itself, so it must not be kept across calls that add or
  // remove elements.
  EXPECT_EQ(VhKeyedMarkerFloat::entryFor(weights, 3), &weights[1]);
  EXPECT_EQ(VhKeyedMarkerFloat::entryFor(weights, 4), nullptr);

  VhKeyedMarkerFloat::removeKey(weights, 7, 6);  // no key there
  VhKeyedMarkerFloat::removeKey(weights, 9, 5);  // no element
  EXPECT_EQ(weights[0].curve.keyCount(), 2);
  VhKeyedMarkerFloat::removeKey(weights, 7, 5);
  ASSERT_EQ(weights.count(), 2);
  EXPECT_EQ(weights[0].curve.keyCount(), 1);
  VhKeyedMarkerFloat::removeKey(weights, 7, 10);
  ASSERT_EQ(weights.count(), 1);  // the later element moves down
  EXPECT_EQ(weights[0].markerId, 3);

  VhKeyedMarkerPoint::Array locals;
  VhKeyedMarkerPoint::setKey(locals, 2, 1, VtPoint(1, 2, 3));
  VhKeyedMarkerPoint::setKey(locals, 2, 3, VtPoint(3, 2, 1));
  // Frame 2 lies halfway between the keys: x runs from 1 to 3 and y is 2 at both ends, so both are
  // 2.
  const VtPoint mid = VhKeyedMarkerPoint::valueAt(locals[0], 2);
  EXPECT_NEAR(mid.x, 2.0f, 1e-5f);
  EXPECT_NEAR(mid.y, 2.0f, 1e-5f);
  VhKeyedMarkerPoint::removeKey(locals, 2, 1);
  VhKeyedMarkerPoint::removeKey(locals, 2, 3);
  EXPECT_EQ(locals.count(), 0);
}

TEST_F(KeyedMarker, KeyFramesRoundToTheNearestFrame) {
  VtFCurve curve;
  curve.addKey(VtTangentSpline, nullptr, 1.4f, 0.0f);
  curve.addKey(VtTangentSpline, nullptr, 2.6f, 1.0f);
  curve.addKey(VtTangentSpline, nullptr, -0.5f, 1.0f);
  // 1.4 gives 1 and 2.6 gives 3. The half at -0.5 goes up to 0, where rounding away from zero
  // would give -1. The frames come out in time order although the earliest key was added last.
  EXPECT_EQ(framesOf(VhKeyedMarkerFloat::keyFrames(curve)), (std::vector<int>{0, 1, 3}));
}

// Marker 4: spline keys at 1 and 9, a fixed key at 5; marker 2: a split key
// (flat in, linear out) at 3 and a unified linear key at 6.
VhKeyedMarkerFloat::Array tangentWeights() {
  VhKeyedMarkerFloat::Array w;
  VhKeyedMarkerFloat::setKey(w, 4, 1, 1.0f);
  VhKeyedMarkerFloat::setKey(w, 4, 9, 2.0f);
  // Lands between the keys at 1 and 9, so k is 1. The index holds only until another key is
  // inserted before it or removed.
  int k = VhKeyedMarkerFloat::setKey(w, 4, 5, 0.25f);
  VtFCurve& c4 = w[0].curve;
  c4.setTangentType(k, VtSideBoth, VtTangentFixed);
  c4.setSlope(k, VtSideBoth, 0.5f);
  VhKeyedMarkerFloat::setKey(w, 2, 3, 3.0f);
  k = VhKeyedMarkerFloat::setKey(w, 2, 6, 4.0f);
  VtFCurve& c2 = w[1].curve;
  c2.setTangentType(k, VtSideBoth, VtTangentLinear);
  // Marks the key as split, which lets its two sides have different types; toProject stores this
  // as unified = false.
  c2.setTangentFlag(0, false);
  c2.setTangentType(0, VtSideIn, VtTangentFlat);
  c2.setTangentType(0, VtSideOut, VtTangentLinear);
  return w;
}

TEST_F(KeyedMarker, StorageRoundTripKeepsNonSplineTangents) {
  VhProject project;
  const VhKeyedMarkerFloat::Array w = tangentWeights();
  VhKeyedMarkerFloat::toProject(w, project);
  const VtDArray<VhProject::MarkerWeightFCurve>& stored = project.markerWeightFCurves();
  ASSERT_EQ(stored.count(), 2);
  // Elements keep the order of the array: marker 4 was added first and stays ahead of marker 2.
  EXPECT_EQ(stored[0].markerId, 4);
  ASSERT_EQ(stored[0].keys.count(), 3);
  EXPECT_TRUE(stored[0].keys[0].tangents.isNull());  // spline on both sides
  EXPECT_TRUE(stored[0].keys[2].tangents.isNull());
  ASSERT_FALSE(stored[0].keys[1].tangents.isNull());
  const VtTangentSpec& fixed = stored[0].keys[1].tangents.value();
  EXPECT_TRUE(fixed.unified);
  EXPECT_EQ(fixed.inType, VtTangentFixed);
  EXPECT_EQ(fixed.inValue, 0.5f);
  EXPECT_EQ(stored[0].keys[1].frameId, 5);
  EXPECT_EQ(stored[0].keys[1].value, 0.25f);
  ASSERT_FALSE(stored[1].keys[0].tangents.isNull());
  const VtTangentSpec& split = stored[1].keys[0].tangents.value();
  EXPECT_FALSE(split.unified);
  EXPECT_EQ(split.inType, VtTangentFlat);
  EXPECT_EQ(split.outType, VtTangentLinear);

  VhKeyedMarkerFloat::Array back;
  VhKeyedMarkerFloat::setKey(back, 99, 1, 1.0f);  // replaced as a whole
  VhKeyedMarkerFloat::fromProject(back, project);
  ASSERT_EQ(back.count(), 2);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(back[m].markerId, w[m].markerId);
    ASSERT_EQ(back[m].curve.keyCount(), w[m].curve.keyCount());
    for (int k = 0; k < w[m].curve.keyCount(); ++k) {
      EXPECT_EQ(back[m].curve.keyTime(k), w[m].curve.keyTime(k));
      EXPECT_EQ(back[m].curve.keyValue(k), w[m].curve.keyValue(k));
      EXPECT_EQ(back[m].curve.tangentFlag(k), w[m].curve.tangentFlag(k)) << m << " " << k;
      for (int side : {VtSideIn, VtSideOut})
        EXPECT_EQ(back[m].curve.tangentType(k, side), w[m].curve.tangentType(k, side)) << m << " " << k;
    }
  }
  EXPECT_EQ(back[0].curve.slope(1, VtSideIn), 0.5f);
  // The samples also fall between the keys and outside the range 1 to 9, so a difference in shape
  // or extrapolation shows even where the keys themselves agree.
  for (float t : {0.0f, 2.5f, 5.0f, 7.25f, 11.0f})
    EXPECT_NEAR(VhKeyedMarkerFloat::valueAt(back[0], t), VhKeyedMarkerFloat::valueAt(w[0], t), 1e-5f) << t;
}

TEST_F(KeyedMarker, EndKeyUnderFixedEndModeStoresItsInnerSide) {
  VhKeyedMarkerFloat::Array w;
  VhKeyedMarkerFloat::setKey(w, 1, 1, 0.0f);
  VhKeyedMarkerFloat::setKey(w, 1, 4, 3.0f);
  VtFCurve& c = w[0].curve;
  ASSERT_TRUE(c.tangentFlag(0));
  c.setTangentType(0, VtSideBoth, VtTangentFixed);
  c.setSlope(0, VtSideBoth, 2.0f);
  c.setSlope(0, VtSideIn, -7.0f);  // the outer side, which the end mode governs
  c.setEndTangentType(VtTangentFixed);
  VhProject project;
  // Nothing precedes the first key, so its in side is left to the end mode and the out side speaks
  // for the whole key. The slope 2.0 is stored for both sides, -7.0 is dropped, and the key
  // remains unified.
  VhKeyedMarkerFloat::toProject(w, project);
  const VhProject::MarkerWeightFCurve& stored = project.markerWeightFCurves()[0];
  ASSERT_FALSE(stored.keys[0].tangents.isNull());
  const VtTangentSpec& spec = stored.keys[0].tangents.value();
  EXPECT_TRUE(spec.unified);
  EXPECT_EQ(spec.inType, VtTangentFixed);
  EXPECT_EQ(spec.outType, VtTangentFixed);
  EXPECT_EQ(spec.inValue, 2.0f);
  EXPECT_EQ(spec.outValue, 2.0f);
}

TEST_F(KeyedMarker, UnknownStoredTangentTypesStaySplines) {
  VhProject project;
  VhProject::MarkerWeightFCurve stored;
  stored.markerId = 5;
  VhProject::MarkerWeightFCurve::Key key;
  key.frameId = 2;
  key.value = 1.5f;
  VtTangentSpec spec;
  spec.unified = false;
  // Neither 0 nor 9 is taken over as a tangent type. Such a side keeps the spline that a new key
  // starts with, and the key retains its frame and value.
  spec.inType = 0;
  spec.outType = 9;
  key.tangents = spec;
  stored.keys.append(key);
  VtArray<VhProject::MarkerWeightFCurve> all;
  all.append(stored);
  project.setMarkerWeightFCurves(all);
  VhKeyedMarkerFloat::Array w;
  VhKeyedMarkerFloat::fromProject(w, project);
  ASSERT_EQ(w.count(), 1);
  EXPECT_EQ(w[0].curve.tangentType(0, VtSideIn), VtTangentSpline);
  EXPECT_EQ(w[0].curve.tangentType(0, VtSideOut), VtTangentSpline);
  EXPECT_EQ(VhKeyedMarkerFloat::valueAt(w[0], 2), 1.5f);
}

TEST_F(KeyedMarker, ProjectNotesOnlyRealChanges) {
  VhProject project;
  VhKeyedMarkerFloat::toProject(tangentWeights(), project);
  VhKeyedMarkerPoint::Array locals;
  VhKeyedMarkerPoint::setKey(locals, 3, 2, VtPoint(0.5f, 1, -2));
  VhKeyedMarkerPoint::setKey(locals, 3, 8, VtPoint(1, 1, 1));
  locals[0].curve.setTangentType(1, VtSideBoth, VtTangentFlat);
  VhKeyedMarkerPoint::toProject(locals, project);
  EXPECT_STREQ(project.changes().chars(), "Marker weight fcurves, Marker local fcurves");
  // Empties the change list, so the checks below measure against the project as read, not against
  // the first store.
  reread(project);

  VhKeyedMarkerFloat::Array w;
  VhKeyedMarkerPoint::Array p;
  VhKeyedMarkerFloat::fromProject(w, project);
  VhKeyedMarkerPoint::fromProject(p, project);
  // Storing what was just loaded must count as no change. A tangent lost on the way would mark the
  // project as changed without any edit.
  VhKeyedMarkerFloat::toProject(w, project);
  VhKeyedMarkerPoint::toProject(p, project);
  EXPECT_TRUE(project.changes().isNull()) << project.changes().chars();

  // Frame 5 already has a key with 0.25, so this changes a value and leaves the number of keys
  // alone.
  VhKeyedMarkerFloat::setKey(w, 4, 5, 0.3f);
  VhKeyedMarkerFloat::toProject(w, project);
  EXPECT_STREQ(project.changes().chars(), "Marker weight fcurves");
  // Setting a key again must also keep its flat tangent; a reset to spline would differ from the
  // stored curve and be listed.
  VhKeyedMarkerPoint::setKey(p, 3, 8, VtPoint(1, 1, 1));  // same value again
  VhKeyedMarkerPoint::toProject(p, project);
  EXPECT_STREQ(project.changes().chars(), "Marker weight fcurves");
  // The key at 8 keeps the element alive, so the difference is one missing key, not a missing
  // marker.
  VhKeyedMarkerPoint::removeKey(p, 3, 2);
  VhKeyedMarkerPoint::toProject(p, project);
  EXPECT_STREQ(project.changes().chars(), "Marker weight fcurves, Marker local fcurves");
}

}  // namespace
