/*
 * Works out which markers and ghost blobs a camera of the stage sees on a frame, and draws that as
 * a picture with noise. sampleStageView projects the markers, tests them against the figure's
 * posed blocks and adds the ghosts; sampleStageFrame turns this view into blobs, so it needs the
 * same world positions and camera that the view was made from. The rest handles the settings:
 * parseSampleStageOption is called per argument, finishSampleStageSettings once after them, and
 * checkSampleStageSettings last, because it judges the camera count that the finish step may still
 * replace.
 */
#include "app/sample/SampleStage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/sample/SampleImages.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"

const char* const kSampleStageUsage =
    "  --stage      cameras all around at two heights (6 to 16, 8 unless given), markers hidden\n"
    "               by the figure's blocks, merging blobs, ghosts and noise\n"
    "  --ghosts N   ghost reflections per camera with --stage (3 unless given)\n"
    "  --noise S    picture noise in grey levels with --stage (2 unless given), or with\n"
    "               --calibration-take (none unless given)\n";

namespace {

// The markers whose floor reflections the moving ghosts are: the feet,
// then the shins and the knees.
const int kReflected[] = {8, 11, 7, 10, 6, 9};

// A segment against an axis-aligned box (slabs); the segment's far end,
// the marker, lies outside every block.
bool segmentHitsBox(const double a[3], const double b[3], const VtPoint& low, const VtPoint& high) {
  // t runs from 0 at the eye to 1 at the marker. Starting with this range leaves out blocks behind
  // the eye or beyond the marker.
  double t0 = 0.0, t1 = 1.0;
  const double lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
  for (int k = 0; k < 3; ++k) {
    const double d = b[k] - a[k];
    // A segment parallel to this pair of faces is either between them all along or misses the box;
    // dividing by d would blow up here.
    if (std::fabs(d) < 1e-12) {
      if (a[k] < lo[k] || a[k] > hi[k]) return false;
      continue;
    }
    // For example, from 0 to 10 against faces at 4 and 6 gives u = 0.4 and v = 0.6. Going the
    // other way they come out reversed, hence the swap.
    double u = (lo[k] - a[k]) / d, v = (hi[k] - a[k]) / d;
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    // The segment hits when the three ranges share a point. Equal ends pass, so grazing an edge
    // counts as hidden.
    if (t0 > t1) return false;
  }
  return true;
}

// World to body coordinates: local = (world - origin) · rotationᵀ.
void toLocal(const SampleBodyPlace& place, const VtPoint& p, double out[3]) {
  // The rows of rotation serve as the body's axes, so three dot products undo the pose without
  // inverting a matrix. This holds for a pure rotation, not for one with scale.
  const double d[3] = {p.x - place.origin[0], p.y - place.origin[1], p.z - place.origin[2]};
  for (int j = 0; j < 3; ++j)
    out[j] = d[0] * place.rotation[j][0] + d[1] * place.rotation[j][1] + d[2] * place.rotation[j][2];
}

// A still ghost's reference position: the same on every frame, somewhere
// in the middle of the picture.
void stillGhost(int camera, int k, float& x, float& y) {
  // The + 1 keeps camera 0 and ghost 0 from dropping out of the mix as zero factors. The shifts
  // and xors below could never leave a state of zero.
  uint32_t h = uint32_t(camera + 1) * 2654435761u ^ uint32_t(k + 1) * 40503u;
  auto next = [&h] {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return double(h % 10000u) / 10000.0;
  };
  // x falls from 64 to below 448 and y from 64 to below 376, which leaves a margin of 64 on all
  // sides of the 512 x 440 reference picture. The first draw goes to x, so swapping these lines
  // would move the ghosts.
  x = float(64.0 + 384.0 * next());
  y = float(64.0 + 312.0 * next());
}

bool parseWholeNumber(const char* text, int& out) {
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  // Refuses text without digits, trailing characters and overflow of long; the limit of a million
  // keeps the cast to int exact. out is left alone on failure.
  if (errno != 0 || end == text || *end != '\0' || v < -1000000 || v > 1000000) return false;
  out = int(v);
  return true;
}

}  // namespace

bool sampleBlocksHide(const SampleScene& scene, const std::vector<SampleBodyPlace>& places,
                      const VtPoint& eye, const VtPoint& point) {
  const std::vector<SampleBody>& bodies = scene.bodies();
  for (const SampleSkinBlock& block : scene.skinBlocks()) {
    // A negative body number would become a huge size_t, so the one comparison below skips it too.
    const size_t b = size_t(block.body);
    if (b >= bodies.size() || b >= places.size()) continue;
    double a[3], z[3];
    // Blocks are axis-aligned in their body's own coordinates, so the eye and the point are
    // brought there instead of turning the block.
    toLocal(places[b], eye, a);
    toLocal(places[b], point, z);
    if (segmentHitsBox(a, z, block.low, block.high)) return true;
  }
  return false;
}

SampleStageView sampleStageView(const SampleScene& scene, const std::vector<SampleBodyPlace>& places,
                                const std::vector<VtPoint>& world, int frame, int camera) {
  const SampleSettings& settings = scene.settings();
  SampleStageView view;
  const VtPoint eye = scene.cameraPosition(camera);
  const std::vector<SampleOcclusion> scripted = sampleOcclusions(settings);
  for (size_t m = 0; m < world.size(); ++m) {
    float px, py;
    scene.projectToPixel(world[m], camera, px, py);
    // The pixel position is looked at only once the marker is known to be in front. The block test
    // comes last, as it loops over the blocks. A value is stored for hidden markers too, so that
    // seen keeps the markers' indices.
    const bool seen = scene.inFront(world[m], camera) && scene.reachesPicture(px, py) &&
                      sampleMarkerSeen(scripted, int(m), frame, camera) &&
                      !sampleBlocksHide(scene, places, eye, world[m]);
    view.seen.push_back(seen);
  }
  for (int k = 0; k < settings.ghosts; ++k) {
    SampleGhost g;
    if (k < kSampleStillGhosts) {
      stillGhost(camera, k, g.x, g.y);
      VtReferenceToImage(g.x, g.y, settings.width, settings.height, 0.0f, g.px, g.py);
    } else {
      // With two still ghosts, ghost 2 reflects marker 8, ghost 3 marker 11 and ghost 7 marker 9;
      // ghost 8 wraps round to marker 8 again.
      const int m = kReflected[size_t(k - kSampleStillGhosts) % (sizeof kReflected / sizeof kReflected[0])];
      if (size_t(m) >= world.size()) continue;
      // The floor is the plane y = 0: a reflection seen in it lies as far
      // below it as its marker stands above.
      const VtPoint mirror(world[size_t(m)].x, -world[size_t(m)].y, world[size_t(m)].z);
      if (!scene.inFront(mirror, camera)) continue;
      scene.project(mirror, camera, g.x, g.y);
      scene.projectToPixel(mirror, camera, g.px, g.py);
    }
    // Ghosts outside the picture are dropped, so a view can hold fewer than settings.ghosts.
    if (scene.reachesPicture(g.px, g.py)) view.ghosts.push_back(g);
  }
  return view;
}

std::string sampleStageFrame(const SampleScene& scene, const std::vector<VtPoint>& world,
                             const SampleStageView& view, int frame, int camera) {
  std::vector<SampleBlob> blobs;
  for (size_t m = 0; m < world.size() && m < view.seen.size(); ++m) {
    if (!view.seen[m]) continue;
    SampleBlob b;
    scene.projectToPixel(world[m], camera, b.px, b.py);
    blobs.push_back(b);
  }
  for (const SampleGhost& g : view.ghosts) blobs.push_back(SampleBlob{g.px, g.py});
  // The last argument differs for each frame and camera as long as camera numbers stay below 131:
  // frame 1 gives 131 for camera 0 and 138 for camera 7, frame 2 starts at 262.
  return sampleBlobFrame(scene, blobs, scene.settings().noise, uint32_t(frame) * 131u + uint32_t(camera));
}

bool checkSampleStageSettings(const SampleSettings& s) {
  if (!s.stage) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (s.calibrationTake && s.noiseGiven && !(s.noise >= 0.0f && s.noise <= 64.0f)) {
      VtReportError("The calibration take's noise must be 0 to 64 grey levels, not %g.", double(s.noise));
      return false;
    }
    return true;
  }
  if (s.calibrationTake) {
    VtReportError("A calibration take has no stage: --stage is for the sample's take.");
    return false;
  }
  if (s.cameras < kSampleStageMinCameras || s.cameras > kSampleStageMaxCameras) {
    VtReportError("A stage has %d to %d cameras, not %d.", kSampleStageMinCameras, kSampleStageMaxCameras,
                  s.cameras);
    return false;
  }
  if (s.ghosts < 0 || s.ghosts > 16) {
    VtReportError("A stage has 0 to 16 ghosts per camera, not %d.", s.ghosts);
    return false;
  }
  if (!(s.noise >= 0.0f && s.noise <= 64.0f)) {
    VtReportError("The stage's noise must be 0 to 64 grey levels, not %g.", double(s.noise));
    return false;
  }
  return true;
}

int parseSampleStageOption(int argc, const char* const* argv, int i, SampleSettings& settings,
                           std::string& error) {
  const char* arg = argv[i];
  // The return value tells the caller how far to advance: 1 for the bare flag, 2 for an option
  // with its value.
  if (strcmp(arg, "--stage") == 0) {
    settings.stage = true;
    return 1;
  }
  const bool ghosts = strcmp(arg, "--ghosts") == 0, noise = strcmp(arg, "--noise") == 0;
  if (!ghosts && !noise) return 0;
  if (i + 1 >= argc) {
    error = std::string(arg) + (ghosts ? " needs a whole number." : " needs a number.");
    return -1;
  }
  if (ghosts && !parseWholeNumber(argv[i + 1], settings.ghosts)) {
    error = "--ghosts needs a whole number.";
    return -1;
  }
  if (noise) {
    errno = 0;
    char* end = nullptr;
    const double v = strtod(argv[i + 1], &end);
    // strtod also reads "inf" and "nan", which isfinite turns away. Whether the number lies within
    // 0 to 64 is left to checkSampleStageSettings.
    if (errno != 0 || end == argv[i + 1] || *end != '\0' || !std::isfinite(v)) {
      error = "--noise needs a number.";
      return -1;
    }
    settings.noise = float(v);
    settings.noiseGiven = true;
  }
  return 2;
}

void finishSampleStageSettings(SampleSettings& settings, bool camerasGiven) {
  // A count the user gave is kept even when it is out of range, so that the check can report it.
  if (settings.stage && !camerasGiven) settings.cameras = kSampleStageCameras;
}
