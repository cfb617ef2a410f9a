#include "app/sample/SampleProject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleImages.h"
#include "app/sample/SampleStage.h"
#include "capture/VhSearchData.h"
#include "model/description/VaModelDescription.h"
#include "motion/VaMotion.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "setup/ChannelFile.h"
#include "setup/ColorData.h"
#include "setup/PendravineProject.h"
#include "setup/TakeData.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

const char* const kSampleProjectFile = "sample.pvp";
const char* const kSampleTakeFile = "sample.tak";
const char* const kSampleCalibrationFile = "sample.cal";
const char* const kSampleProblemFile = "sample.pdf";
const char* const kSampleBodyFile = "sample.bdf";
const char* const kSampleModelFile = "sample.vgm";
const char* const kSampleMotionFile = "sample.vmo";
const char* const kSampleSearchFile = "sample.sch";
const char* const kSampleTruthFile = "truth.txt";
const char* const kSampleLimitsFile = "sample.lim";

namespace {

// Every body map lists its six transformation codes in this order; the
// codes a body does not use stay unmapped.
const int kTransformationOrder[6] = {1, 2, 3, 6, 5, 4};

struct Limit {
  const char* what;
  int SampleSettings::*member;
  int low, high;
};
const Limit kLimits[] = {
    {"cameras", &SampleSettings::cameras, 1, 16},
    {"frames", &SampleSettings::frames, 1, 10000},
    {"picture width", &SampleSettings::width, 16, 4096},
    {"picture height", &SampleSettings::height, 16, 4096},
};

// Everything the documents are made from.
struct Sample {
  explicit Sample(const SampleSettings& s) : scene(s) {
    for (int f = 1; f <= s.frames; ++f)
      markers.push_back(s.calibrationTake ? sampleCalibrationMarkers(scene, f)
                                          : scene.markerPositions(scene.pose(f)));
  }
  VtStr path(const char* name) const { return VtJoinPath(folder, name); }
  VtStr channelPath(int camera) const {
    VtStr name;
    name.format("cam%d.chn", camera + 1);
    return path(name.chars());
  }

  SampleScene scene;
  std::vector<std::vector<VtPoint>> markers;  // per frame, from frame 1
  VtStr folder;
};

VtStr channelName(int camera) {
  VtStr name;
  name.format("cam%d", camera + 1);
  return name;
}

void buildProblem(const SampleScene& scene, VhProbDefData& pd, VhBodyDefData& bd) {
  for (size_t v = 0; v < scene.sysVarNames().size(); ++v)
    pd.sysVars.append(new VhPDDSysVar(int(v) + 1, scene.sysVarNames()[v]));
  const std::vector<SampleBody>& bodies = scene.bodies();
  for (size_t b = 0; b < bodies.size(); ++b) {
    const SampleBody& body = bodies[b];
    const char* parent = body.parent < 0 ? VhReferenceSystemZero : bodies[size_t(body.parent)].name;
    VhPDDBodyMap* map = pd.addBody(body.name, parent, int(b) + 1);
    const std::vector<int> order = scene.transformationOrder(int(b));
    for (int k = 0; k < 6; ++k)
      map->transformationOrder[k] = order.empty() ? kTransformationOrder[k] : order[size_t(k)];
    for (const SampleDof& d : body.dofs) map->setVariableMapping(d.code - 1, d.sysVar);
    auto* bdBody = new VhBDBody;
    bdBody->name = body.name;
    bdBody->baseMatrix.m[3][0] = body.base.x;
    bdBody->baseMatrix.m[3][1] = body.base.y;
    bdBody->baseMatrix.m[3][2] = body.base.z;
    bd.bodies.append(bdBody);
  }
  for (int m = 0; m < scene.markerCount(); ++m) {
    pd.realMarkers.append(new VhPDDRealMarker(m + 1, 0, 1.0f, bodies[size_t(scene.markerBody(m))].name));
    auto* marker = new VhBDMarker;
    marker->id = m + 1;
    marker->x = scene.markerLocal(m).x;
    marker->y = scene.markerLocal(m).y;
    marker->z = scene.markerLocal(m).z;
    bd.realMarkers.append(marker);
  }
  bd.cameraCount = scene.settings().cameras;
  bd.probDef = &pd;
}

// An axis-aligned box between two corners: eight corners and six faces
// turning counter-clockwise seen from outside.
void addBox(VaMDVertices& vertices, VaMDMaterialGroup& group, const VtPoint& low, const VtPoint& high) {
  const int first = vertices.coordinates.count() + 1;
  for (int k = 0; k < 8; ++k)
    vertices.coordinates.append(
        VtPoint(k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z));
  static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& face : kFaces) {
    int corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = first + face[i];
    group.polygons.addElement(corners, 4);
  }
}

// The bodies at rest, each drawn as bones from its origin to its
// children's origins (or, without children, to the end of its skin) and to
// its markers, over a skin of blocks.
void buildModel(const SampleScene& scene, VaModelDescription& model) {
  model.addDefaultMaterial();
  const std::vector<SampleBody>& bodies = scene.bodies();
  for (size_t b = 0; b < bodies.size(); ++b) {
    const SampleBody& body = bodies[b];
    VaMDBody md;
    md.name = body.name;
    md.id = int(b) + 1;
    md.coordSystem.translation = body.base;
    md.parentName = body.parent < 0 ? "GLOBAL" : bodies[size_t(body.parent)].name;
    model.addBody(md);

    VaMDMaterialGroup group;
    group.materialName = model.materials[0]->name;
    for (const SampleBody& child : bodies)
      if (child.parent == int(b)) group.bones.append(VaMDBone{VtPoint(), child.base});
    // A body without children is drawn along itself first, so that the
    // formats that give a body one bone (ASF, HTR, a BVH End Site) draw the
    // chest and the legs along their skin rather than out to a marker.
    if (body.tip.x != 0 || body.tip.y != 0 || body.tip.z != 0)
      group.bones.append(VaMDBone{VtPoint(), body.tip});
    for (const VtPoint& m : body.markers) group.bones.append(VaMDBone{VtPoint(), m});
    VaMDVertices vertices;
    vertices.name = VaMDVerticesName(md.name);
    for (const SampleSkinBlock& block : scene.skinBlocks())
      if (block.body == int(b)) addBox(vertices, group, block.low, block.high);
    VaMDGeometry geometry;
    geometry.bodyName = body.name;
    if (vertices.coordinates.count() > 0) {
      geometry.verticesName = vertices.name;
      model.addVertices(vertices);
    }
    geometry.addMaterialGroup(group);
    model.addGeometry(geometry);
  }
}

bool writeProblem(const Sample& s) {
  VhProbDefData pd;
  VhBodyDefData bd;
  buildProblem(s.scene, pd, bd);
  if (!pd.writeFile(s.path(kSampleProblemFile).chars()) || !bd.writeFile(s.path(kSampleBodyFile).chars(), pd))
    return false;
  // A body definition comes with its search parameters, or opening the
  // project warns of their absence. All zero would give the optimiser no
  // first step, and no frame could be analysed.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VhSearchData search;
  search.value1 = 1e-4f;  // gradient tolerance
  search.value2 = 0.0f;   // step tolerance
  search.value3 = 0.03f;  // first step
  search.value4 = 5e-5f;  // line-search tolerance
  search.writeFile(s.path(kSampleSearchFile).chars());
  return !VtErrorAddedSince(mark);
}

// The whole human's joints keep a person's ranges, as hard limits.
bool writeLimits(const Sample& s) {
  VhLimitData limits;
  for (const SampleLimit& l : s.scene.limits()) {
    limits.setLower(l.sysVar, l.low);
    limits.setUpper(l.sysVar, l.high);
  }
  return limits.writeFile(s.path(kSampleLimitsFile).chars());
}

bool writeModel(const Sample& s) {
  VaModelDescription model;
  buildModel(s.scene, model);
  return model.writeFile(s.path(kSampleModelFile).chars());
}

// The pose an operator has after solving the first frame.
bool writeMotion(const Sample& s) {
  const std::vector<float> pose = s.scene.pose(1);
  VtDArray<VaVar> values;
  for (float v : pose) values.append(VaVar(v));
  VaMotion motion;
  motion.setNumSysVars(int(pose.size()));
  motion.appendFrame(VaFrame(1, values));
  return motion.writeFile(s.path(kSampleMotionFile), VtGlobalExceptionHandler());
}

bool writeCalibration(const Sample& s) {
  return s.scene.calibration().writeFile(s.path(kSampleCalibrationFile).chars());
}

bool writeTake(const Sample& s) {
  TakeData take;
  take.firstFrame = 1;
  take.lastFrame = s.scene.settings().frames;
  HostChannels& local = take.groupOf(VtStr());
  for (int c = 0; c < s.scene.settings().cameras; ++c)
    local.channels.append(HostChannels::ChannelInfo{channelName(c), s.channelPath(c)});
  return take.writeFile(s.path(kSampleTakeFile));
}

bool writeChannels(const Sample& s) {
  const SampleSettings& settings = s.scene.settings();
  for (int c = 0; c < settings.cameras; ++c) {
    VtArray<ChannelFile::ChannelInfo> infos{
        ChannelFile::ChannelInfo::cameraImage(c + 1, 'c', settings.width, settings.height)};
    const std::vector<SampleOcclusion> hidden = sampleOcclusions(settings);
    auto frameOf = [&](int frame, int, std::string& bytes) {
      if (settings.stage) {
        const std::vector<VtPoint>& world = s.markers[size_t(frame)];
        const SampleStageView view =
            sampleStageView(s.scene, s.scene.bodyPlaces(s.scene.pose(frame + 1)), world, frame + 1, c);
        bytes = sampleStageFrame(s.scene, world, view, frame + 1, c);
        return true;
      }
      if (hidden.empty()) {
        const bool noisy = settings.calibrationTake && settings.noiseGiven;
        bytes = sampleCameraFrame(s.scene, s.markers[size_t(frame)], c, noisy ? settings.noise : 0.0f,
                                  uint32_t(frame + 1) * 131u + uint32_t(c));
        return true;
      }
      // Frame numbers from 1; the channel's frames from 0.
      std::vector<VtPoint> seen;
      for (size_t m = 0; m < s.markers[size_t(frame)].size(); ++m)
        if (sampleMarkerSeen(hidden, int(m), frame + 1, c)) seen.push_back(s.markers[size_t(frame)][m]);
      bytes = sampleCameraFrame(s.scene, seen, c);
      return true;
    };
    if (!ChannelFile::writeFile(s.channelPath(c), infos, settings.frames, frameOf)) return false;
  }
  return true;
}

// A stage take's projections of frame f: a projection line for each marker
// a camera sees, "hidden <camera> <m>" for each it does not, and
// "ghost <camera> <reference x> <reference y> <pixel x> <pixel y>" for each
// ghost blob; cameras and markers from 1.
void writeStageTruth(const Sample& s, int f, std::ostream& out) {
  const std::vector<VtPoint>& world = s.markers[size_t(f - 1)];
  const std::vector<SampleBodyPlace> places = s.scene.bodyPlaces(s.scene.pose(f));
  char line[256];
  for (int c = 0; c < s.scene.settings().cameras; ++c) {
    const SampleStageView view = sampleStageView(s.scene, places, world, f, c);
    for (size_t m = 0; m < world.size(); ++m) {
      if (!view.seen[m]) {
        snprintf(line, sizeof line, "hidden %d %d\n", c + 1, int(m) + 1);
        out << line;
        continue;
      }
      float x, y, px, py;
      s.scene.project(world[m], c, x, y);
      s.scene.projectToPixel(world[m], c, px, py);
      snprintf(line, sizeof line, "projection %d %d %.9g %.9g %.9g %.9g\n", c + 1, int(m) + 1, double(x),
               double(y), double(px), double(py));
      out << line;
    }
    for (const SampleGhost& g : view.ghosts) {
      snprintf(line, sizeof line, "ghost %d %.9g %.9g %.9g %.9g\n", c + 1, double(g.x), double(g.y),
               double(g.px), double(g.py));
      out << line;
    }
  }
}

// With lenses, both truths give each camera's lens in the lens record's
// own units:
//   lens <camera> <k1> <k2> <k3> <p1> <p2> <cx> <cy> <fx> <fy>
bool writeLensTruth(std::ostream& out, const SampleScene& scene) {
  if (!scene.settings().lens) return bool(out);
  char line[512];
  for (int c = 0; c < scene.settings().cameras; ++c) {
    const VtLensDistortion l = scene.calibration().lens(c);
    snprintf(line, sizeof line, "lens %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", c + 1, double(l.k1),
             double(l.k2), double(l.k3), double(l.p1), double(l.p2), double(l.cx), double(l.cy), double(l.fx),
             double(l.fy));
    out << line;
  }
  return bool(out);
}

// Per frame the pose, the markers' world positions and per camera their
// reference and pixel positions, one record a line:
//   frame <f>
//   pose <f> <v1> ... <vn>
//   marker <m> <x> <y> <z>
//   projection <camera> <m> <reference x> <reference y> <pixel x> <pixel y>
// the pose's values in the order of the system variables (inches and
// radians, as the System Variables window lists them), cameras and markers
// from 1, pixel positions in buffer coordinates (rows from the bottom edge).
bool writeTruth(const Sample& s) {
  const SampleSettings& settings = s.scene.settings();
  return VtSaveDocument(s.path(kSampleTruthFile), std::ios::out, "Could not open '%s'.",
                        "Error writing file '%s'.", [&](std::ostream& out) {
                          char line[256];
                          snprintf(line, sizeof line, "cameras %d frames %d width %d height %d markers %d\n",
                                   settings.cameras, settings.frames, settings.width, settings.height,
                                   s.scene.markerCount());
                          out << "Pendravine sample truth\n" << line;
                          for (int m = 0; m < s.scene.markerCount(); ++m)
                            if (*s.scene.markerName(m))
                              out << "marker-name " << m + 1 << ' ' << s.scene.markerName(m) << '\n';
                          writeLensTruth(out, s.scene);
                          for (int f = 1; f <= settings.frames && out; ++f) {
                            const std::vector<VtPoint>& world = s.markers[size_t(f - 1)];
                            out << "frame " << f << '\n' << "pose " << f;
                            for (float v : s.scene.pose(f)) {
                              snprintf(line, sizeof line, " %.9g", double(v));
                              out << line;
                            }
                            out << '\n';
                            for (size_t m = 0; m < world.size(); ++m) {
                              snprintf(line, sizeof line, "marker %d %.9g %.9g %.9g\n", int(m) + 1,
                                       double(world[m].x), double(world[m].y), double(world[m].z));
                              out << line;
                            }
                            if (settings.stage) {
                              writeStageTruth(s, f, out);
                              continue;
                            }
                            for (int c = 0; c < settings.cameras; ++c)
                              for (size_t m = 0; m < world.size(); ++m) {
                                float x, y, px, py;
                                s.scene.project(world[m], c, x, y);
                                s.scene.projectToPixel(world[m], c, px, py);
                                snprintf(line, sizeof line, "projection %d %d %.9g %.9g %.9g %.9g\n", c + 1,
                                         int(m) + 1, double(x), double(y), double(px), double(py));
                                out << line;
                              }
                          }
                          return bool(out);
                        });
}

// The calibration take's truth, one record a line:
//   Pendravine calibration take truth
//   cameras <n> frames <f> width <w> height <h>
//   lframe <first frame> <last frame> <marker count>
//   wand <first frame> <last frame> <marker count> <length, inches> <length, mm>
//   lframe-marker <m> <x> <y> <z>                    (inches)
//   calibration <camera> <L1> ... <L11>
// then per frame "frame <f>", its "marker <m> <x> <y> <z>" lines and its
// "projection" lines as the sample's truth has them, for the markers in
// front of each camera only.
bool writeCalibrationTruth(const Sample& s) {
  const SampleSettings& settings = s.scene.settings();
  const int lframe = SampleCalibrationRig::kLFrameFrames;
  return VtSaveDocument(
      s.path(kSampleTruthFile), std::ios::out, "Could not open '%s'.", "Error writing file '%s'.",
      [&](std::ostream& out) {
        char line[512];
        out << "Pendravine calibration take truth\n";
        snprintf(line, sizeof line, "cameras %d frames %d width %d height %d\nlframe 1 %d %d\n",
                 settings.cameras, settings.frames, settings.width, settings.height, lframe,
                 SampleCalibrationRig::kLFrameMarkers);
        out << line;
        snprintf(line, sizeof line, "wand %d %d %d %.9g %.9g\n", lframe + 1, settings.frames,
                 SampleCalibrationRig::kWandMarkers,
                 SampleCalibrationRig::kWandLengthMm / SampleCalibrationRig::kMillimetresPerInch,
                 SampleCalibrationRig::kWandLengthMm);
        out << line;
        for (int m = 0; m < SampleCalibrationRig::kLFrameMarkers; ++m) {
          const VtPoint p = sampleLFrameMarker(m);
          snprintf(line, sizeof line, "lframe-marker %d %.9g %.9g %.9g\n", m + 1, double(p.x), double(p.y),
                   double(p.z));
          out << line;
        }
        const VhCalibration& cal = s.scene.calibration();
        for (int c = 0; c < settings.cameras; ++c) {
          out << "calibration " << c + 1;
          for (int k = 0; k < VhCalibration::kCoefficientCount; ++k) {
            snprintf(line, sizeof line, " %.9g", double(cal.coefficient(c, k)));
            out << line;
          }
          out << '\n';
        }
        writeLensTruth(out, s.scene);
        for (int f = 1; f <= settings.frames && out; ++f) {
          const std::vector<VtPoint>& world = s.markers[size_t(f - 1)];
          out << "frame " << f << '\n';
          for (size_t m = 0; m < world.size(); ++m) {
            snprintf(line, sizeof line, "marker %d %.9g %.9g %.9g\n", int(m) + 1, double(world[m].x),
                     double(world[m].y), double(world[m].z));
            out << line;
          }
          for (int c = 0; c < settings.cameras; ++c)
            for (size_t m = 0; m < world.size(); ++m) {
              if (!s.scene.inFront(world[m], c)) continue;
              float x, y, px, py;
              s.scene.project(world[m], c, x, y);
              s.scene.projectToPixel(world[m], c, px, py);
              snprintf(line, sizeof line, "projection %d %d %.9g %.9g %.9g %.9g\n", c + 1, int(m) + 1, double(x),
                       double(y), double(px), double(py));
              out << line;
            }
        }
        return bool(out);
      });
}

bool writeProject(const Sample& s) {
  const SampleSettings& settings = s.scene.settings();
  PendravineProject project;
  PendravineProject::CameraSet set;
  set.take = s.path(kSampleTakeFile);
  // A calibration take comes without a calibration: it is there to make one.
  if (!settings.calibrationTake) set.calibration.path = s.path(kSampleCalibrationFile);
  set.isMaster = true;
  set.frameRate = settings.frameRate();
  for (int c = 0; c < settings.cameras; ++c) {
    ColorData colors;
    colors.markerColors.append(kSampleMarkerColor);
    colors.backgroundColors.append(kSampleBackgroundColor);
    set.colorData.append(colors);
  }
  project.cameraSets.push_back(set);
  // Seconds on the master's time line: frame f lies at (f - 1) / rate.
  project.markedRange = std::make_pair(0.0, double(settings.frames - 1) / double(settings.frameRate()));
  // The blobs' soft edges place them to a hundredth of a pixel by their grey
  // levels; the binary centroid is locked to the pixel grid. On a stage,
  // where blobs touch and reflections lie beside the feet, a neighbour's
  // soft edge would pull the weighted centre: it keeps the binary one.
  if (!settings.stage) project.globCentroid = 1;
  if (settings.calibrationTake) return project.writeFile(s.path(kSampleProjectFile));
  project.problemDefinition.path = s.path(kSampleProblemFile);
  project.bodyDefinition.path = s.path(kSampleBodyFile);
  project.searchParameters.path = s.path(kSampleSearchFile);
  project.graphicModelPath = s.path(kSampleModelFile);
  project.motion.path = s.path(kSampleMotionFile);
  if (s.scene.fullBody()) {
    project.limits.path = s.path(kSampleLimitsFile);
    // The conventional marker set's names, which the marker paths' exports
    // carry; the small figure's markers keep their numbers.
    for (int m = 0; m < s.scene.markerCount(); ++m) project.markerNames.append(VtStr(s.scene.markerName(m)));
  }
  // The tracker's search reaches this many pixels beyond where a marker is
  // expected; the default, 10, fits 240 rows. Markers move as many more
  // pixels between frames as the picture has more rows, and the first
  // tracked frame is expected where the marker was.
  const uint64_t extension = sampleSearchExtension(settings);
  if (extension != 10) project.trackingSearchExtension = extension;
  return project.writeFile(s.path(kSampleProjectFile));
}

bool checkLayout(const SampleSettings& settings, const SampleLayout& layout) {
  // A take whose markers are mostly out of sight has nothing to track. A
  // calibration take's wand leaves the pictures by design, and a blind
  // camera sees none of it.
  if (!settings.calibrationTake && 2 * layout.blobsOutside > layout.blobs) {
    VtReportError("At %d x %d pixels %d of %d blobs leave the picture; most blobs must stay inside.",
                  settings.width, settings.height, layout.blobsOutside, layout.blobs);
    return false;
  }
  // On a stage blobs fall where they fall, and merge; a person's hands pass
  // the hips and each other, so the whole human's blobs merge at times too,
  // as a real take's do, and the road has to cope.
  if (settings.stage || settings.figure == SampleFigure::Full ||
      layout.closest >= SampleScene::kMinBlobDistance)
    return true;
  VtReportError(
      "Markers %d and %d come %.1f pixels close in camera %d on frame %d; blobs must stay %.0f apart.",
      layout.closestMarkers[0] + 1, layout.closestMarkers[1] + 1, double(layout.closest),
      layout.closestCamera + 1, layout.closestFrame, double(SampleScene::kMinBlobDistance));
  return false;
}

}  // namespace

uint64_t sampleSearchExtension(const SampleSettings& settings) {
  return uint64_t(std::max(10L, std::lround(10.0 * settings.height / 240.0)));
}

bool checkSampleSettings(const SampleSettings& settings) {
  for (const Limit& l : kLimits) {
    const int v = settings.*l.member;
    if (v < l.low || v > l.high) {
      VtReportError("The sample's %s must be %d to %d, not %d.", l.what, l.low, l.high, v);
      return false;
    }
  }
  if (!checkSampleStageSettings(settings)) return false;
  if (!settings.calibrationTake && settings.blindCamera != 0) {
    VtReportError("Only a calibration take has a blind camera.");
    return false;
  }
  if (settings.calibrationTake && settings.figure != SampleFigure::Small) {
    VtReportError("--body full is for the sample's take, not a calibration take.");
    return false;
  }
  if (settings.calibrationTake) {
    if (settings.frames < SampleCalibrationRig::kMinFrames) {
      VtReportError("A calibration take needs at least %d frames, not %d.", SampleCalibrationRig::kMinFrames,
                    settings.frames);
      return false;
    }
    if (settings.blindCamera < 0 || settings.blindCamera > settings.cameras) {
      VtReportError("The blind camera must be one of the %d cameras, not %d.", settings.cameras,
                    settings.blindCamera);
      return false;
    }
  }
  return true;
}

bool writeSampleProject(const VtStr& folder, const SampleSettings& settings, SampleLayout* layout) {
  VtGlobalExceptionHandler().clear();
  if (!checkSampleSettings(settings)) return false;
  Sample s(settings);
  const SampleLayout found = s.scene.layoutOf(s.markers);
  if (layout) *layout = found;
  if (!checkLayout(settings, found)) return false;

  s.folder = VtAbsolutePath(folder);
  VtStr why;
  if (!VtMakeDirectories(s.folder, &why)) {
    VtReportError("Cannot make the folder '%s': %s", s.folder.chars(), why.isNull() ? "" : why.chars());
    return false;
  }
  // Several writers clear the process-wide chain as they start: each step
  // is judged by its own result, and the project file comes last so that
  // a folder without it is known to be incomplete.
  std::vector<std::function<bool(const Sample&)>> steps = {writeChannels, writeTake,   writeCalibration,
                                                           writeProblem,  writeModel,  writeMotion,
                                                           writeTruth,    writeProject};
  if (settings.calibrationTake) steps = {writeChannels, writeTake, writeCalibrationTruth, writeProject};
  if (s.scene.fullBody()) steps.insert(steps.end() - 1, writeLimits);
  for (const auto& step : steps)
    if (!step(s)) {
      VtReportError("The sample project in '%s' could not be written.", s.folder.chars());
      return false;
    }
  return true;
}
