#pragma once
// The sample's whole human: an adult of about 1.75 m (69 inches) in sixteen
// segments, with the conventional 39-marker full-body set, joints that turn
// as a person's do, within a person's limits, and skin blocks that carry
// the markers on their faces. The figure faces +z with its left side
// towards +x and stands on y = 0, as the small figure does; lengths are
// inches and angles radians. SampleScene.h, which defines the bodies,
// includes this header: include that one.
//
// Joints: a ball (three rotations) at the hips, the lower and upper spine,
// the neck and the shoulders; a hinge at the knees; a hinge with the
// forearm's twist at the elbows; two axes at the wrists (deviation,
// flexion) and ankles (toes in and out, flexion). The pelvis, the root, moves along the world's axes and
// turns first about y (its heading, which goes all the way round on a
// circle), then about z and x, so that no heading locks its other axes.
#include <string>
#include <vector>

#include "toolkit/math/VtPoint.h"

struct SampleBody;

// A person's range of one rotation, radians.
struct SampleLimit {
  int sysVar;  // from 1
  float low, high;
};

// A marker of the figure: its conventional name, its body and its place.
struct SampleMarker {
  const char* name;
  int body;
  VtPoint local;
};

// A block of skin in a body's coordinates, between two corners.
struct SampleSkinBlock {
  int body;
  VtPoint low, high;
};

struct FullBodyFigure {
  std::vector<SampleBody> bodies;
  std::vector<const char*> sysVarNames;  // stable for the program's life
  std::vector<SampleMarker> markers;     // in the set's conventional order
  std::vector<SampleSkinBlock> skin;
  std::vector<SampleLimit> limits;
  // The bodies' transformation order (codes 1..6) where it is not the
  // default translations, z, y, x: the pelvis's heading comes first.
  std::vector<std::vector<int>> orders;
};

// The figure, made anew on each call (cheap) from fixed tables.
FullBodyFigure fullBodyFigure();

// The built-in walk: four seconds around a circle of 24 inches' radius,
// four strides of one second each, arms swinging against the legs; one
// value per variable, in the figure's order, at t seconds (periodic).
std::vector<float> fullBodyWalkPose(double seconds);
constexpr double kFullBodyWalkSeconds = 4.0;
constexpr double kFullBodyWalkRadius = 24.0;

// The figure's leg length, hip joint to the floor under the ankle, inches.
double fullBodyLegLength();
