// Every marker of generated takes tracked frame after frame from a template
// taken at its true position on the first frame, the template carried on as
// the controller carries it (adapted after each match), against the true
// projections the generator computes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "app/sample/SampleProject.h"
#include "app/sample/SampleScene.h"
#include "tracking/ImageTracker.h"

namespace {

// The camera's picture as the program holds it once read: bottom row first,
// red in the top byte, opaque.
std::vector<uint32_t> workingImage(const SampleScene& scene, const std::vector<VtPoint>& markers,
                                   int camera) {
  const int w = scene.settings().width, h = scene.settings().height;
  const std::string rgb = sampleCameraFrame(scene, markers, camera);
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int r = 0; r < h; ++r) {
    const unsigned char* row =
        reinterpret_cast<const unsigned char*>(rgb.data()) + size_t(h - 1 - r) * size_t(w) * 3;
    for (int x = 0; x < w; ++x, row += 3)
      out[size_t(r) * size_t(w) + size_t(x)] =
          uint32_t(row[0]) << 24 | uint32_t(row[1]) << 16 | uint32_t(row[2]) << 8 | 0xFFu;
  }
  return out;
}

struct TrackOff {
  int camera, marker, frame;  // from 1
  float offBy;                // pixels from the truth, FLT_MAX when lost
  float error;
  ImagePoint truth;
};

constexpr int kMode = 1;  // increase_contrast, the default
constexpr int kTemplateSize = 10;
constexpr float kMaxError = 0.01f;

// Which tracks to follow: every camera and marker, or one of each.
struct Only {
  int camera = 0, marker = 0;  // from 1; 0 for all
  // Up to the picture's edge: a track ends where the controller stops it,
  // its template placed at the match reaching the edge; else only while
  // the blob stays well inside.
  bool toTheEdge = false;
};

// Tracks every marker (whose blob stays well inside the picture, unless
// to the edge); the tracks more than `tolerance` pixels off the truth (or
// lost).
std::vector<TrackOff> tracksOff(const SampleSettings& settings, float tolerance, Only only = Only()) {
  const SampleScene scene(settings);
  const float extension = float(sampleSearchExtension(settings));
  const int markers = scene.markerCount();
  std::vector<std::vector<VtPoint>> world;
  for (int f = 1; f <= settings.frames; ++f) world.push_back(scene.markerPositions(scene.pose(f)));
  auto truth = [&](int frame, int camera, int m) {
    float px, py;
    scene.projectToPixel(world[size_t(frame - 1)][size_t(m)], camera, px, py);
    return ImagePoint{px, py};
  };
  const float inset = float(kTemplateSize) + SampleScene::kBlobRadius + SampleScene::kBlobEdge;
  auto wellInside = [&](ImagePoint p) {
    if (only.toTheEdge)
      return p.x > 0 && p.y > 0 && p.x < float(settings.width) && p.y < float(settings.height);
    return p.x > inset && p.y > inset && p.x < float(settings.width) - inset &&
           p.y < float(settings.height) - inset;
  };
  std::vector<TrackOff> off;
  for (int c = 0; c < settings.cameras; ++c) {
    if (only.camera && only.camera != c + 1) continue;
    const size_t n = size_t(markers);
    std::vector<ImageTracker> trackers(n);
    std::vector<ImagePoint> previous(n), before(n);
    std::vector<bool> live(n, false);
    std::vector<uint32_t> image = workingImage(scene, world[0], c);
    for (int m = 0; m < markers; ++m) {
      const ImagePoint p = truth(1, c, m);
      if ((only.marker && only.marker != m + 1) || !wellInside(p)) continue;
      trackers[size_t(m)].grabTemplate(kMode, kTemplateSize, settings.width, settings.height, image.data(),
                                       p);
      previous[size_t(m)] = before[size_t(m)] = p;
      live[size_t(m)] = !trackers[size_t(m)].reachesEdge(p, settings.width, settings.height);
    }
    for (int f = 2; f <= settings.frames; ++f) {
      image = workingImage(scene, world[size_t(f - 1)], c);
      for (int m = 0; m < markers; ++m) {
        if (!live[size_t(m)]) continue;
        const ImagePoint t = truth(f, c, m);
        if (!wellInside(t)) {
          live[size_t(m)] = false;
          continue;
        }
        const ImagePoint p = previous[size_t(m)], q = before[size_t(m)];
        SearchRequest request;
        request.x = p.x + (p.x - q.x);
        request.y = p.y + (p.y - q.y);
        request.radius = std::hypot(p.x - q.x, p.y - q.y) + extension;
        request.weight1 = 1.0f;
        request.weight2 = kMaxError;
        ImageTracker& tracker = trackers[size_t(m)];
        const SearchResult r = tracker.track(kMode, settings.width, settings.height, image.data(), request);
        const bool found = r.error < kMaxError;
        if (only.toTheEdge && tracker.reachesEdge(ImagePoint{r.x, r.y}, settings.width, settings.height)) {
          live[size_t(m)] = false;
          continue;
        }
        const float d = found ? std::hypot(r.x - t.x, r.y - t.y) : FLT_MAX;
        if (d > tolerance) off.push_back(TrackOff{c + 1, m + 1, f, d, r.error, t});
        if (!found) {
          live[size_t(m)] = false;
          continue;
        }
        tracker.adaptTemplate(kMode, kTemplateSize, 0.0f, settings.width, settings.height, image.data(),
                              ImagePoint{r.x, r.y});
        before[size_t(m)] = p;
        previous[size_t(m)] = ImagePoint{r.x, r.y};
      }
    }
  }
  return off;
}

SampleSettings take(int cameras, int frames, int width, int height) {
  SampleSettings s;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  return s;
}

std::string describe(const std::vector<TrackOff>& off) {
  std::string out;
  char line[160];
  for (const TrackOff& t : off) {
    snprintf(line, sizeof line, "camera %d marker %d frame %d at %.1f, %.1f: %.3f px off (error %.3g)\n",
             t.camera, t.marker, t.frame, double(t.truth.x), double(t.truth.y), double(t.offBy),
             double(t.error));
    out += line;
  }
  return out;
}

// Tracks whose refinement once stopped 0.14 to 0.25 px short: its line
// search met a trial far off the blob, and the cubic step back from there
// came out as 0, or as a step too short to show a decrease.
TEST(SampleTrackingAccuracy, TracksWhoseRefinementStoppedShortReachTheTruth) {
  struct Case {
    SampleSettings take;
    int camera, marker, lastFrame;
  } cases[] = {
      {take(4, 17, 320, 240), 1, 10, 17},  // the step back rounded to 0
      {take(4, 23, 320, 240), 1, 11, 23}, {take(8, 23, 640, 480), 1, 2, 23},
      {take(4, 27, 320, 240), 1, 2, 27},  // a step back of 3.6e-7 of the trial
      {take(8, 7, 640, 480), 2, 8, 7},
  };
  for (const Case& c : cases) {
    const std::vector<TrackOff> off = tracksOff(c.take, 0.1f, Only{c.camera, c.marker});
    EXPECT_TRUE(off.empty()) << c.take.width << " x " << c.take.height << ":\n" << describe(off);
  }
}

// Markers up to the picture's edge: a track whose template reaches the
// edge stops there (the controller names the edge), and every match before
// is as exact as inside.
TEST(SampleTrackingAccuracy, TracksUpToTheEdgeStayExactOrStop) {
  for (const SampleSettings& s : {take(4, 60, 320, 240), take(8, 60, 640, 480), take(4, 30, 1920, 1080)}) {
    Only all;
    all.toTheEdge = true;
    const std::vector<TrackOff> off = tracksOff(s, 0.06f, all);
    EXPECT_TRUE(off.empty()) << s.width << " x " << s.height << ":\n" << describe(off);
  }
}

TEST(SampleTrackingAccuracy, EveryTrackOfThreeTakesStaysWithinATenthOfAPixel) {
  for (const SampleSettings& s : {take(4, 60, 320, 240), take(8, 60, 640, 480), take(4, 30, 1920, 1080)}) {
    const std::vector<TrackOff> off = tracksOff(s, 0.1f);
    EXPECT_TRUE(off.empty()) << s.width << " x " << s.height << ":\n" << describe(off);
  }
}

}  // namespace
