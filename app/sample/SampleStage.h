#pragma once
// The sample take on a real stage: cameras evenly all around the figure
// (SampleScene places them), each marker hidden from a camera wherever one
// of the figure's own blocks stands between them, blobs drawn where they
// fall so that markers passing each other merge, ghost reflections of the
// markers' colour and picture noise.
#include <cstdint>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"

// A ghost blob of a camera: its reference position (512 x 440, y down) and
// its pixel position (rows from the bottom edge).
struct SampleGhost {
  float x = 0, y = 0, px = 0, py = 0;
};

// What one camera sees on one frame of a stage take.
struct SampleStageView {
  std::vector<char> seen;  // per marker: in front, in the picture, not hidden
  std::vector<SampleGhost> ghosts;
};

// The first `still` ghosts of a camera stay where they are, like a shiny
// fitting; the others are the floor's reflections of the lowest markers.
static constexpr int kSampleStillGhosts = 2;
// Cameras a stage take has unless told, and the counts it allows.
static constexpr int kSampleStageCameras = 8;
static constexpr int kSampleStageMinCameras = 6;
static constexpr int kSampleStageMaxCameras = 16;

// Whether one of the figure's blocks, posed by places, stands between the
// eye and the point.
bool sampleBlocksHide(const SampleScene& scene, const std::vector<SampleBodyPlace>& places,
                      const VtPoint& eye, const VtPoint& point);
// Camera c's view of the frame (from 1) whose markers stand at world.
SampleStageView sampleStageView(const SampleScene& scene, const std::vector<SampleBodyPlace>& places,
                                const std::vector<VtPoint>& world, int frame, int camera);
// Camera c's picture of the view: seen markers and ghosts, with noise.
std::string sampleStageFrame(const SampleScene& scene, const std::vector<VtPoint>& world,
                             const SampleStageView& view, int frame, int camera);

// False, with the reason on the process-wide chain, for stage settings
// the generator does not make (true without the stage).
bool checkSampleStageSettings(const SampleSettings& settings);

// The command line's stage options at argv[i] (--stage, --ghosts N,
// --noise SIGMA): the arguments taken, 0 when argv[i] is none of them, -1
// with the reason in error for a wrong value.
int parseSampleStageOption(int argc, const char* const* argv, int i, SampleSettings& settings,
                           std::string& error);
// After the command line: the stage's own defaults where nothing was given.
void finishSampleStageSettings(SampleSettings& settings, bool camerasGiven);
extern const char* const kSampleStageUsage;
