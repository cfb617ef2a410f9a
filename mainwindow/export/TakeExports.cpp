#include "mainwindow/export/TakeExports.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "animation/VagAnim.h"
#include "animation/VagForeignAnim.h"
#include "animation/VagGraphicModel.h"
#include "capture/VhErrorScope.h"
#include "interchange/VaASFSkeleton.h"
#include "interchange/VaBVHData.h"
#include "interchange/VaHTRData.h"
#include "interchange/VaModelToASF.h"
#include "interchange/VaModelToBVH.h"
#include "model/VaGraphicModelData.h"
#include "model/description/VaSkinFile.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "solver/VpMarker.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

const char* const kExportStoppedMessage = "The export was stopped.";

namespace {

const float kMillimetresPerInch = 25.4f;

bool carryOn(const ExportProgress& progress, int done, int total) {
  if (!progress || progress(done, total)) return true;
  VtReportError("%s", kExportStoppedMessage);
  return false;
}

// The mean distance of the point from the marker's rays.
float meanRayDistance(const VpMarker& marker, const VpPosVector& p) {
  double sum = 0;
  int n = 0;
  for (const VpInitWeightImage_t& ray : marker.rays) {
    const VpPosVector& o = ray.origin;
    const VpPosVector& d = ray.direction;
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0)) continue;
    const double vx = p.x - o.x, vy = p.y - o.y, vz = p.z - o.z;
    const double cx = vy * d.z - vz * d.y, cy = vz * d.x - vx * d.z, cz = vx * d.y - vy * d.x;
    sum += std::sqrt(cx * cx + cy * cy + cz * cz) / length;
    ++n;
  }
  return n ? float(sum / n) : 0.0f;
}

// The cameras (bit c for camera c + 1) whose identified globs of the frame
// give the marker a ray: those with a solver camera and a weight.
uint32_t rayCameras(MainWindow::Impl& mw, const VhRDFrame& frame, const VtDArray<GIDCamera*>& ids,
                    const VtDArray<VpCamera*>& cameras, int id) {
  uint32_t mask = 0;
  for (int c = 0; c < frame.cameraCount() && c < 32; ++c) {
    const GIDCamera* camIds = c < ids.count() ? ids[c] : nullptr;
    if (!camIds || c >= cameras.count() || !cameras[c] || !frame.cameras[c] || !(mw._cameraWeight(c + 1) > 0))
      continue;
    const int globs = std::min(frame.cameras[c]->globs.count(), camIds->count());
    for (int g = 0; g < globs; ++g)
      if ((*camIds)[g] == id) {
        mask |= uint32_t(1) << c;
        break;
      }
  }
  return mask;
}

// One master frame into the analysis, as the measured positions take it,
// keeping the combined frame to tell the cameras of each marker's rays.
// `far`: the distance beyond which a ray misses the solved skeleton.
void feedFrame(MainWindow::Impl& mw, int frame, const std::vector<int>& ids, double far, MarkerPaths& out) {
  VhRDFrame combined;
  VtDArray<GIDCamera*> globIds;
  mw._buildCombinedFrame(combined, globIds, mw.cameraSets.sets, frame, 1);
  const VtDArray<VpCamera*>& cameras = mw._solverCameras(frame);
  if (cameras.count() > 0) mw._setMeasuredGlobsOf(combined, globIds, cameras, mw.analyzeManager);
  const bool solved = mw.setAnalyzeManagerFromMotion(frame);
  // As Analyze left them out of the solve, so out of the paths: a ray that
  // misses the solved skeleton by far is a glob labelled with another marker.
  if (solved) mw.analyzeManager.dropRaysFarFromPrediction(far, 0.0);
  for (int id : ids) {
    MarkerPathSample& s = out.paths[size_t(id - 1)][size_t(frame - out.first)];
    if (solved)
      if (const VpPosVector* p = mw.analyzeManager.predictedPosition(id)) {
        s.solved = true;
        s.solvedPoint = VtPoint(float(p->x), float(p->y), float(p->z));
      }
    // One ray leaves the depth to the solve: no triangulated position.
    if (mw.analyzeManager.rayCount(id) < kMarkerPathMinRays) continue;
    const VpPosVector* p = mw.analyzeManager.measuredPosition(id);
    if (!p) continue;
    s.placed = true;
    s.state = MarkerSampleState::Measured;
    s.point = VtPoint(float(p->x), float(p->y), float(p->z));
    if (const VpMarker* m = mw.analyzeManager.marker(id)) s.residual = meanRayDistance(*m, *p);
    s.cameras = rayCameras(mw, combined, globIds, cameras, id);
  }
  for (GIDCamera* c : globIds) delete c;
}

VtStr replaceExtension(const VtStr& path, const char* extension) {
  VtStr dir, base, ext;
  VtSplitPath(path, &dir, &base, &ext);
  const VtStr name = base + extension;
  return dir.isEmpty() ? name : VtJoinPath(dir, name);
}

// ---- The solved animation ----

struct Solved {
  VagAnim* anim = nullptr;
  VaMotion* motion = nullptr;
  float frameRate = 30.0f;
};

bool solvedAnimation(MainWindow::Impl& mw, Solved& s) {
  s.anim = mw.modelAnims.anims[0];
  s.motion = mw.motion.data;
  if (!s.anim || !s.anim->graphicModel()) {
    VtReportError("There is no graphic model to export.");
    return false;
  }
  if (!s.anim->mapping()) {
    VtReportError("The graphic model has no mapping: open a problem definition first.");
    return false;
  }
  if (!s.motion || s.motion->frameCount() == 0) {
    VtReportError("There is no solved motion to export.");
    return false;
  }
  if (mw.cameraSets.master) s.frameRate = mw.cameraSets.master->frameRate;
  return true;
}

bool hasRotatedBase(const VaGraphicModelData& model) {
  for (const VaBody* b : model.bodies) {
    if (!b || b->id() == 0) continue;
    const VtCoordSystem& m = b->coordSystem();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (std::fabs(m.m[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-6f) return true;
  }
  return false;
}

// A BVH root's position channels are absolute and its OFFSET is 0 on their
// axes: readers that take the channels as the position (Blender, bvhio)
// and readers that add the two (three.js) then put it in one place.
void zeroRootOffsets(VaBVHData& bvh) {
  for (VaBVHJoint& root : bvh.roots)
    for (VaBVHJoint::Channel c : root.channels) {
      if (c == VaBVHJoint::Xposition) root.offset.x = 0;
      if (c == VaBVHJoint::Yposition) root.offset.y = 0;
      if (c == VaBVHJoint::Zposition) root.offset.z = 0;
    }
}

bool writeBvh(const Solved& s, const VtStr& path) {
  VaGraphicModelData model;
  s.anim->graphicModel()->toModelData(model);
  const VaGraphicMapping* mapping = s.anim->mapping();
  const VaMotion* motion = s.motion;
  // A BVH joint has an offset and no rotation: rotated bases are baked into
  // the channels first.
  VaGraphicMapping baked;
  VaMotion bakedMotion;
  if (hasRotatedBase(model)) {
    VaBakeBaseRotations(baked, bakedMotion, model, *mapping, *motion);
    for (VaBody* b : model.bodies) {
      if (!b || b->id() == 0) continue;
      VtCoordSystem m = b->coordSystem();
      const VtPoint t(m.m[3][0], m.m[3][1], m.m[3][2]);
      m = VtCoordSystem();
      m.setTranslation(t);
      b->setCoordSystem(m);
    }
    mapping = &baked;
    motion = &bakedMotion;
  }
  VaBVHData bvh;
  if (!VaAnimationToBVH(bvh, model, *mapping, *motion, true, false, VaBVHFrameTimeOfRate(s.frameRate), 1.0f,
                        true))
    return false;
  zeroRootOffsets(bvh);
  VaAddBVHEndSites(bvh, model, 1.0f);
  // The writer clears the chain it reports on: the caller's entries wait aside.
  VhChainAside aside;
  bvh.write(path);
  return !VhHoldsError(VtGlobalExceptionHandler());
}

// ---- The formats that give a body one bone (ASF, HTR) ----

const float kSamePlace = 0.0001f;

bool samePlace(const VtPoint& a, const VtPoint& b) { return (a - b).length() < kSamePlace; }

// The solved model, mapping and motion in the form the skeleton formats
// take, with the bones each body had (to tell which of the ASF's bridging
// bones the model draws itself).
struct SkeletonForm {
  VaGraphicModelData model;
  VaGraphicMapping mapping;
  VaMotion motion;
  std::map<int, std::vector<VtPoint>> boneEnds;  // by body id
};

// Each body keeps one bone, the one the formats draw it with: a leaf its
// longest bone; a body with children the first bone from its origin that
// ends where all of them start, or else its first bone from its origin.
// The others (a model's bones out to its markers, say) are no part of a
// skeleton.
void keepOneBonePerBody(SkeletonForm& form) {
  std::vector<VaBone> kept;
  for (VaBody* b : form.model.bodies) {
    if (!b) continue;
    if (b->id() == 0 || b->bones.count() < 2) {
      for (const VaBone* bone : b->bones)
        if (bone) kept.push_back(*bone);
      continue;
    }
    const VaBone* keep = nullptr;
    if (b->numChildren() == 0) {
      float longest = -1;
      for (const VaBone* bone : b->bones) {
        if (!bone) continue;
        const float l = (bone->second - bone->first).length();
        if (l > longest) longest = l, keep = bone;
      }
    } else {
      bool oneOrigin = true;
      const VtPoint origin = b->child(0)->coordSystem().getTranslation();
      for (int i = 1; i < b->numChildren(); ++i)
        oneOrigin = oneOrigin && samePlace(b->child(i)->coordSystem().getTranslation(), origin);
      for (const VaBone* bone : b->bones) {
        if (!bone || !samePlace(bone->first, VtPoint())) continue;
        const bool toChildren = oneOrigin && samePlace(bone->second, origin);
        if (!keep || (toChildren && !(oneOrigin && samePlace(keep->second, origin)))) keep = bone;
      }
    }
    std::vector<VtPoint>& ends = form.boneEnds[b->id()];
    for (const VaBone* bone : b->bones)
      if (bone) ends.push_back(bone->second);
    if (keep) kept.push_back(*keep);
  }
  form.model.deleteAllBones();
  for (const VaBone& bone : kept) form.model.addBone(bone);
}

bool skeletonForm(const Solved& s, SkeletonForm& form) {
  s.anim->graphicModel()->toModelData(form.model);
  form.mapping = *s.anim->mapping();
  form.motion = *s.motion;
  // An ASF root at 0 0 0 with absolute AMC translations, as published
  // files have it: readers that add the two and readers that take the AMC's
  // alone then agree.
  VaAbsoluteRoots(form.model, form.mapping, form.motion);
  keepOneBonePerBody(form);
  return true;
}

// The name a converter warning gives its dummy bone in double quotes after
// the opening words, or "".
std::string dummyBoneName(const std::string& warning) {
  static const std::string kOpening = "The dummy bone \"";
  if (warning.compare(0, kOpening.size(), kOpening) != 0) return "";
  const size_t end = warning.find('"', kOpening.size());
  return end == std::string::npos ? "" : warning.substr(kOpening.size(), end - kOpening.size());
}

// Whether the dummy bone bridges to a child that its parent body draws a
// bone out to: then the skeleton holds what the model shows.
bool dummyStandsForABone(const SkeletonForm& form, const VaASFSkeleton& skeleton, const std::string& name) {
  const VaASFBone* dummy = skeleton.findBone(VtStr(name.c_str()));
  if (!dummy) return false;
  for (const VaASFBone* b : skeleton.bones) {
    if (b->parentBone != dummy) continue;
    const VaBody* child = form.model.bodyByName(b->name.chars());
    if (!child || !child->parent()) return false;
    const VtPoint origin = child->coordSystem().getTranslation();
    const auto ends = form.boneEnds.find(child->parent()->id());
    bool drawn = false;
    if (ends != form.boneEnds.end())
      for (const VtPoint& e : ends->second) drawn = drawn || samePlace(e, origin);
    for (const VaBone* bone : child->parent()->bones) drawn = drawn || samePlace(bone->second, origin);
    if (!drawn) return false;
  }
  return true;
}

// The converters' warnings of this export as one warning that names the
// file, each body and what was done; the dummy bones that stand for bones
// of the model say nothing.
void foldWarnings(const VtExceptionHandler::Entry* mark, const SkeletonForm& form,
                  const VaASFSkeleton* skeleton, const VtStr& path) {
  VtExceptionHandler taken = VtGlobalExceptionHandler().takeSince(mark);
  std::vector<const VtExceptionHandler::Entry*> entries;  // oldest first
  for (const VtExceptionHandler::Entry* e = taken.newestEntry(); e; e = e->next())
    entries.insert(entries.begin(), e);
  std::vector<std::string> said;
  for (const VtExceptionHandler::Entry* e : entries) {
    if (!e->isWarning()) {
      VtGlobalExceptionHandler().addError(e->message());
      continue;
    }
    const std::string text = e->message().chars();
    const std::string dummy = dummyBoneName(text);
    if (skeleton && !dummy.empty() && dummyStandsForABone(form, *skeleton, dummy)) continue;
    said.push_back(text);
  }
  if (said.empty()) return;
  std::string all;
  for (const std::string& w : said) all += " " + w;
  VtGlobalExceptionHandler().addWarning("%s: the skeleton differs from the model's:%s", path.chars(),
                                        all.c_str());
}

bool writeAsfAmc(const Solved& s, const VtStr& path) {
  SkeletonForm form;
  skeletonForm(s, form);
  const VtStr amcPath = amcPathBeside(path);
  VtStr base;
  VtSplitPath(path, nullptr, &base, nullptr);
  int roots = 0;
  if (form.model.bodies.count() > 0 && form.model.bodies[0]) roots = form.model.bodies[0]->numChildren();
  // Acclaim's 1.10 where one root allows it, the form most readers take.
  const int version = roots == 1 ? 1 : 2;
  VtDArray<VaASFSkeleton> skeletons;
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const bool built =
      VaModelToASFSkeletons(form.model, form.mapping, base, VtStr(), version, skeletons, nullptr) &&
      skeletons.count() > 0;
  foldWarnings(mark, form, skeletons.count() > 0 ? &skeletons[0] : nullptr, path);
  if (!built) return false;
  mark = VtGlobalExceptionHandler().newestEntry();
  if (!skeletons[0].write(path.chars()) || VtErrorAddedSince(mark)) return false;
  VagSaveAMCMotion(form.motion, amcPath, skeletons[0], nullptr, VtDArray<VtTimecodeStream>(), form.mapping,
                   path, VagAmcWriteOptions());
  return !VtErrorAddedSince(mark);
}

// The header the take gives an HTR file, and the hierarchy of the model's
// bodies below body 0, parents first.
void htrHeader(const Solved& s, const VaGraphicModelData& model, VagAnimLoadInfo& info) {
  VaHTRHeader& h = info.htr.header;
  h.FileType = "htr";
  h.DataType = "HTRS";
  h.FileVersion = 1;
  h.DataFrameRate = s.frameRate;
  h.EulerRotationOrder = "ZYX";
  h.CalibrationUnits = "mm";
  h.RotationUnits = "Degrees";
  h.GlobalAxisofGravity = 'Y';
  h.BoneLengthAxis = 'Y';
  h.ScaleFactor = 1;
  info.htrHierarchy.clear();
  if (model.bodies.count() == 0 || !model.bodies[0]) return;
  std::vector<const VaBody*> stack{model.bodies[0]};
  while (!stack.empty()) {
    const VaBody* b = stack.back();
    stack.pop_back();
    if (b->id() != 0 && b->name() != VaStrayElementBodyName) {
      const VaBody* parent = b->parent();
      VaHTRHierarchyEntry e;
      e.childName = b->name();
      e.parentName = !parent || parent->id() == 0 ? VtStr("GLOBAL") : parent->name();
      info.htrHierarchy.append(e);
    }
    for (int i = b->numChildren() - 1; i >= 0; --i) stack.push_back(b->child(i));
  }
  h.NumSegments = info.htrHierarchy.count();
}

bool writeHtr(const Solved& s, const VtStr& path) {
  // The segments' lengths are their bodies' bones as the ASF has them; the
  // root keeps its place in the model's form, as HTR segments are placed.
  SkeletonForm form;
  s.anim->graphicModel()->toModelData(form.model);
  keepOneBonePerBody(form);
  VagAnimLoadInfo info;
  htrHeader(s, form.model, info);
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VagSaveHTRMotion(*s.motion, path, form.model, *s.anim->mapping(), info, VtStr());
  return !VtErrorAddedSince(mark);
}

}  // namespace

int markerPathCount(const MainWindow::Impl& mw) {
  int count = mw.analyzeManager.realMarkerCount();
  for (const CameraSet* set : mw.cameraSets.sets)
    if (!set->imageTrackers.empty()) count = std::max(count, set->imageTrackers.rbegin()->first);
  return count;
}

bool mayHaveMarkerPaths(const MainWindow::Impl& mw) {
  if (mw.cameraSets.master && markerPathCount(mw) > 0) return true;
  VtReportError("No marker has a path to export.");
  return false;
}

bool gatherMarkerPaths(MainWindow::Impl& mw, int count, MarkerPaths& out, const ExportProgress& progress) {
  return gatherMarkerPaths(mw, count, out, progress, mw.markerPathOptions);
}

bool gatherMarkerPaths(MainWindow::Impl& mw, int count, MarkerPaths& out, const ExportProgress& progress,
                       const MarkerPathOptions& options) {
  out = MarkerPaths();
  out.paths.resize(size_t(std::max(0, count)));
  out.bodies.assign(size_t(std::max(0, count)), -1);
  out.names.resize(size_t(std::max(0, count)));
  for (int id = 1; id <= count; ++id) out.names[size_t(id - 1)] = mw._markerLabel(id);
  if (!mw.cameraSets.master) return true;
  out.frameRate = mw.cameraSets.master->frameRate;
  const MainWindow::Impl::FrameRange range = mw.cameraSetFrameRange(mw.cameraSets.master);
  if (range.second < range.first) return true;
  out.first = range.first;
  out.last = range.second;
  std::vector<int> ids;
  for (int id = 1; id <= count; ++id) {
    if (!mw.hasMarker(id) || !mw._isSolverMarker(id)) continue;
    out.paths[size_t(id - 1)].resize(size_t(range.second - range.first + 1));
    ids.push_back(id);
    // Bodies by name: markers of one bone move as one.
    const VtStr body = mw._markerBodyName(id);
    if (body.isEmpty()) continue;
    for (int other : ids)
      if (other != id && mw._markerBodyName(other) == body) {
        out.bodies[size_t(id - 1)] = out.bodies[size_t(other - 1)];
        break;
      }
    if (out.bodies[size_t(id - 1)] < 0) out.bodies[size_t(id - 1)] = id;
  }
  if (ids.empty()) return true;
  const int total = range.second - range.first + 1;
  bool stopped = false;
  const double far = mw.outlyingRayDistance();
  // One pass over the frames for all markers: each frame is fed once.
  for (int k = range.first; k <= range.second; ++k) {
    if (!carryOn(progress, k - range.first, total)) {
      stopped = true;
      break;
    }
    feedFrame(mw, k, ids, far, out);
  }
  mw._updateMeasuredPositions();
  mw._reloadAnalysisFrame();
  if (stopped || !applyMarkerPathOptions(out, options)) return false;
  return carryOn(progress, total, total);
}

VaTrajectorySet markerTrajectories(const MainWindow::Impl& mw, const MarkerPaths& paths) {
  VaTrajectorySet set;
  set.firstFrame = paths.first;
  if (const CameraSet* master = mw.cameraSets.master) {
    set.frameRate = master->frameRate;
    set.startTime = double(master->frameToTime(paths.first));
  }
  for (size_t i = 0; i < paths.paths.size(); ++i) {
    const std::vector<MarkerPathSample>& path = paths.paths[i];
    if (std::none_of(path.begin(), path.end(), [](const MarkerPathSample& s) { return s.placed; })) continue;
    VaTrajectory t;
    t.label = mw._markerLabel(int(i + 1));
    const VtStr body = mw._markerBodyName(int(i + 1));
    if (!body.isEmpty()) t.description = std::string("on ") + body.chars();
    t.samples.reserve(path.size());
    for (const MarkerPathSample& s : path) {
      VaTrajectorySample out;
      out.valid = s.placed;
      if (s.placed) {
        out.x = s.point.x * kMillimetresPerInch;
        out.y = s.point.y * kMillimetresPerInch;
        out.z = s.point.z * kMillimetresPerInch;
        out.residual = s.residual * kMillimetresPerInch;
        out.cameras = uint8_t(s.cameras & 0x7f);
        out.interpolated = isFilled(s.state);
      }
      t.samples.push_back(out);
    }
    set.trajectories.push_back(std::move(t));
  }
  return set;
}

namespace {

bool exportTrajectories(MainWindow::Impl& mw, const VtStr& path, const ExportProgress& progress,
                        bool (*save)(const VtStr&, const VaTrajectorySet&)) {
  if (!mayHaveMarkerPaths(mw) || !VtCheckWritable(path)) return false;
  MarkerPaths paths;
  if (!gatherMarkerPaths(mw, markerPathCount(mw), paths, progress)) return false;
  const VaTrajectorySet set = markerTrajectories(mw, paths);
  if (set.trajectories.empty()) {
    VtReportError("No marker has a path to export.");
    return false;
  }
  return save(path, set);
}

}  // namespace

bool exportMarkerPathsC3D(MainWindow::Impl& mw, const VtStr& path, const ExportProgress& progress) {
  return exportTrajectories(mw, path, progress, &VaSaveC3DFile);
}

bool exportMarkerPathsTRC(MainWindow::Impl& mw, const VtStr& path, const ExportProgress& progress) {
  return exportTrajectories(mw, path, progress, &VaSaveTRCFile);
}

VtStr amcPathBeside(const VtStr& asfPath) { return replaceExtension(asfPath, ".amc"); }

bool exportSolvedMotion(MainWindow::Impl& mw, MotionExportFormat format, const VtStr& path,
                        const ExportProgress& progress) {
  Solved s;
  if (!solvedAnimation(mw, s)) return false;
  // Every frame of the motion is written: the progress ends on their count.
  const int frames = s.motion->frameCount();
  if (!carryOn(progress, 0, frames)) return false;
  bool written = false;
  switch (format) {
    case MotionExportFormat::Bvh:
      written = writeBvh(s, path);
      break;
    case MotionExportFormat::AsfAmc:
      written = writeAsfAmc(s, path);
      break;
    case MotionExportFormat::Htr:
      written = writeHtr(s, path);
      break;
  }
  return written && carryOn(progress, frames, frames);
}
