#include "road/LabelRange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "motion/VaMotion.h"
#include "problem/VhProbDefData.h"
#include "road/GlobRays.h"
#include "road/RayPoints.h"
#include "road/TakeStanding.h"
#include "solver/VpVector.h"
#include "toolkit/math/VtAuctionAssignment.h"

namespace road {

namespace {

double distance(const VtPoint& a, const VtPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The markers' places in the pose of a solved frame (or the motion's).
bool posePositions(RoadController& c, int frame, const std::vector<int>& ids, std::vector<VtPoint>& out) {
  const VaMotion* m = c.motion.data;
  const VaFrame* values = m ? m->frame(frame) : nullptr;
  const int n = c.analyzeManager.sysVarCount();
  if (!values || n <= 0) return false;
  VpVector v{unsigned(n)};
  v.assignFromFrame(*values);
  c.analyzeManager.evaluate(v);
  out.clear();
  for (int id : ids) {
    const VpPosVector* p = c.analyzeManager.predictedPosition(id);
    out.push_back(p ? VtPoint(float(p->x), float(p->y), float(p->z)) : VtPoint());
  }
  return true;
}

// A 3-D point's track from frame to frame: where it was and how it moved.
struct Trajectory {
  VtPoint position;
  VtPoint velocity;
  int frame = 0;
  int born = 0;  // its first frame
  int marker = 0;
  bool moving = false;  // its velocity is known: it was linked once
};

// Rows to columns at least total cost, pairs above the gate never.
std::vector<int> assign(const std::vector<std::vector<double>>& cost, int columns, double gate) {
  const int rows = int(cost.size());
  std::vector<int> out(size_t(rows), -1);
  if (rows == 0 || columns == 0) return out;
  VtDArray<VtDArray<float>> costs;
  VtDArray<VtDArray<int>> candidates;
  for (int r = 0; r < rows; ++r) {
    VtDArray<float> rc;
    VtDArray<int> cc;
    for (int k = 0; k < columns; ++k)
      if (cost[size_t(r)][size_t(k)] < gate) {
        // Only negative costs are worth taking: a pair within the gate
        // gains the more, the nearer it is.
        rc.append(float(cost[size_t(r)][size_t(k)] - gate));
        cc.append(k);
      }
    costs.append(rc);
    candidates.append(cc);
  }
  VtAuctionAssignment auction(rows, columns);
  VtDArray<int> result;
  auction.solve(result, costs, candidates);
  for (int r = 0; r < rows && r < result.count(); ++r) out[size_t(r)] = result[r];
  return out;
}

// Frames a prediction is carried on by the skeleton's motion, and the most
// its gate widens by after frames without a pose.
const int kCarryFrames = 6;

class Labeller {
 public:
  Labeller(RoadController& c, const LabelSettings& settings, LabelReport* report)
      : c_(c), set_(c.cameraSets.master ? c.cameraSets.master : c.cameraSets.current), report_(report) {
    if (const VhProbDefData* pd = c.problemSetup.probDef.data)
      for (const VhPDDRealMarker* m : pd->realMarkers) ids_.push_back(m->id);
    tolerance_ = settings.tolerance > 0 ? settings.tolerance : labelToleranceDefault(c);
    gate_ = settings.gate > 0 ? settings.gate : std::max(kLabelMinGate, kLabelGateTolerances * tolerance_);
    pixelGate_ = settings.pixelGate;
  }

  bool ready(std::string& why) const {
    if (!set_ || !set_->rawData.data)
      why = "The master camera set has no raw data.";
    else if (ids_.empty() || c_.analyzeManager.sysVarCount() <= 0)
      why = "The project has no problem set-up to label from.";
    else if (c_.cameraSets.combined.merged.cameraCount() == 0)
      why = "The project has no calibration.";
    return why.empty();
  }

  // The range's first frame: its labels as they are, its pose solved from
  // them, or the motion's where they place none.
  bool start(int frame, Result& result) {
    const double error = c_.analyzeFrameAt(frame);
    if (error >= 0) {
      ++result.solved;
      result.errorSum += error;
    }
    result.frameErrors.emplace_back(frame, error);
    if (!posePositions(c_, frame, ids_, last_)) return false;
    lastFrame_ = frame;
    havePrevious_ = false;
    // The first frame's labelled points start the trajectories.
    const std::vector<GlobRay> rays = frameRays(frame);
    for (const RayPoint& p : meetRays(rays, tolerance_)) {
      Trajectory t;
      t.position = p.position;
      t.frame = t.born = frame;
      t.marker = pointLabel(frame, rays, p);
      trajectories_.push_back(t);
      // Its unlabelled globs are the run's ghosts too.
      if (report_) report_->points[frame].push_back(LabelledPoint{p.position, t.marker, int(p.rays.size())});
    }
    if (report_) report_->points[frame];
    return true;
  }

  void label(int frame, Result& result) {
    const std::vector<VtPoint> predicted = prediction(frame);
    const std::vector<GlobRay> rays = frameRays(frame);
    const std::vector<RayPoint> points = meetRays(rays, tolerance_);
    const std::vector<int> linked = link(frame, points);

    // Points and markers, one to one, nearest to the skeleton's prediction;
    // a point that stays on its trajectory's marker is preferred a little.
    std::vector<std::vector<double>> cost(ids_.size(), std::vector<double>(points.size()));
    for (size_t m = 0; m < ids_.size(); ++m)
      for (size_t p = 0; p < points.size(); ++p) {
        double d = distance(points[p].position, predicted[m]);
        // A point stays on its trajectory's marker, a little preferred; a
        // trajectory that has been a ghost for frames stays one, since a
        // reflection moves with its marker close below it.
        const int t = linked[p];
        if (t >= 0) {
          const Trajectory& tr = trajectories_[size_t(t)];
          if (tr.marker != 0 && tr.marker != ids_[m]) d += 0.1 * gate_;
          if (tr.marker == 0 && frame - tr.born >= 2) d += kLabelMaxGate;
        }
        cost[m][p] = d;
      }
    // The farther the last pose solved lies back, the less its prediction
    // holds: the gate widens with the frames since.
    const double gate =
        std::min(kLabelMaxGate, gate_ * std::min(double(kCarryFrames), double(frame - lastFrame_)));
    std::vector<int> match = assign(cost, int(points.size()), gate);
    keepTrajectoryMarkers(points, linked, match);

    // The frame's labels anew: every camera's globs cleared, then set.
    std::vector<std::vector<int>> labels(size_t(set_->cameraCount()));
    for (int cam = 0; cam < set_->cameraCount(); ++cam)
      if (const VhRDCamera* raw = c_._rawDataCameraAt(frame, cam + 1, set_))
        labels[size_t(cam)].assign(size_t(raw->globs.count()), 0);
    std::vector<int> pointMarker(points.size(), 0);
    std::vector<char> placed(ids_.size(), 0);
    std::vector<VtPoint> where = predicted;
    for (size_t m = 0; m < ids_.size(); ++m) {
      const int p = match[m];
      if (p < 0) continue;
      pointMarker[size_t(p)] = ids_[m];
      placed[m] = 1;
      where[m] = points[size_t(p)].position;
      for (int r : points[size_t(p)].rays)
        labels[size_t(rays[size_t(r)].camera)][size_t(rays[size_t(r)].glob)] = ids_[m];
    }
    // Globs of a camera the point's rays left out, and markers without a
    // point: the glob nearest to where the marker projects, within the
    // pixel gate, of those no point of a marker holds.
    for (int cam = 0; cam < set_->cameraCount(); ++cam) {
      labelByProjection(frame, cam, where, labels);
      dropMergedLabels(frame, cam, where, labels);
    }

    writeLabels(frame, labels, result);
    relink(frame, points, linked, pointMarker);
    if (report_) {
      std::vector<LabelledPoint>& out = report_->points[frame];
      for (size_t p = 0; p < points.size(); ++p) {
        std::vector<int> cams;
        for (int r : points[p].rays) cams.push_back(rays[size_t(r)].camera);
        out.push_back(LabelledPoint{points[p].position, pointMarker[p], int(cams.size())});
      }
    }

    int labelled = 0;
    std::vector<char> has(ids_.size(), 0);
    for (const std::vector<int>& cam : labels)
      for (int id : cam)
        for (size_t m = 0; m < ids_.size(); ++m)
          if (id == ids_[m]) has[m] = 1;
    for (char h : has) labelled += h;
    double error = -1;
    std::string why;
    if (labelled < kLabelMinMarkers) {
      char text[160];
      snprintf(text, sizeof text, "%d marker%s labelled, the pose needs %d", labelled,
               labelled == 1 ? "" : "s", kLabelMinMarkers);
      why = text;
    } else {
      error = c_._analyzeFrame(frame, lastFrame_);
      if (error < 0) why = "the solve found no pose";
    }
    result.frameErrors.emplace_back(frame, error);
    if (error < 0) {
      unplaced_.emplace_back(frame, why);
      return;
    }
    ++result.solved;
    result.errorSum += error;
    std::vector<VtPoint> now;
    if (!posePositions(c_, frame, ids_, now)) return;
    if (lastFrame_ == frame - 1) {
      previous_ = last_;
      havePrevious_ = true;
    } else {
      havePrevious_ = false;
    }
    last_ = now;
    lastFrame_ = frame;
  }

  std::string unplacedWarning() const {
    if (unplaced_.empty()) return "";
    std::vector<int> frames;
    for (const auto& u : unplaced_) frames.push_back(u.first);
    std::string out = "Label Range could not place the pose on frame" +
                      std::string(frames.size() > 1 ? "s " : " ") + frameRuns(frames) + " (";
    for (size_t k = 0; k < unplaced_.size() && k < 6; ++k)
      out += (k ? "; " : "") + std::to_string(unplaced_[k].first) + ": " + unplaced_[k].second;
    if (unplaced_.size() > 6) out += "; ...";
    out += "); the frames after each were labelled from the last pose solved.\n";
    return out;
  }
  const std::vector<std::pair<int, std::string>>& unplaced() const { return unplaced_; }

 private:
  std::vector<GlobRay> frameRays(int frame) const { return frameGlobRays(c_, set_, frame); }

  // The label most of a point's globs carry on the frame.
  int pointLabel(int frame, const std::vector<GlobRay>& rays, const RayPoint& p) const {
    std::map<int, int> votes;
    for (int r : p.rays) {
      const VhGIDFrameCam* record = c_._globIdRecord(frame, rays[size_t(r)].camera + 1, set_);
      const int g = rays[size_t(r)].glob;
      if (record && g < record->ids.count() && record->ids[g] != 0) ++votes[record->ids[g]];
    }
    int best = 0, most = 0;
    for (const auto& v : votes)
      if (v.second > most) {
        most = v.second;
        best = v.first;
      }
    return best;
  }

  std::vector<VtPoint> prediction(int frame) const {
    std::vector<VtPoint> out = last_;
    // The skeleton's own motion carried on; over a long gap of unsolved
    // frames the last pose stands.
    const float k = float(frame - lastFrame_);
    if (havePrevious_ && k <= kCarryFrames)
      for (size_t m = 0; m < out.size(); ++m)
        out[m] = VtPoint(last_[m].x + k * (last_[m].x - previous_[m].x),
                         last_[m].y + k * (last_[m].y - previous_[m].y),
                         last_[m].z + k * (last_[m].z - previous_[m].z));
    return out;
  }

  // Each point's trajectory (or -1): one to one, nearest to where the
  // trajectory's motion carries it.
  std::vector<int> link(int frame, const std::vector<RayPoint>& points) {
    std::vector<std::vector<double>> cost(points.size(), std::vector<double>(trajectories_.size()));
    for (size_t p = 0; p < points.size(); ++p)
      for (size_t t = 0; t < trajectories_.size(); ++t) {
        const Trajectory& tr = trajectories_[t];
        const float k = float(frame - tr.frame);
        const VtPoint at(tr.position.x + k * tr.velocity.x, tr.position.y + k * tr.velocity.y,
                         tr.position.z + k * tr.velocity.z);
        cost[p][t] = distance(points[p].position, at);
      }
    std::vector<int> linked = assign(cost, int(trajectories_.size()), gate_);
    // A trajectory whose motion is not known yet (the range's first frame's,
    // or one just born) may have moved inches since: a swinging foot or hand
    // does. What is left of both is linked again within the widest gate.
    std::vector<char> taken(trajectories_.size(), 0);
    for (int t : linked)
      if (t >= 0) taken[size_t(t)] = 1;
    std::vector<size_t> rows, columns;
    for (size_t p = 0; p < points.size(); ++p)
      if (linked[p] < 0) rows.push_back(p);
    for (size_t t = 0; t < trajectories_.size(); ++t)
      if (!taken[t] && !trajectories_[t].moving) columns.push_back(t);
    if (rows.empty() || columns.empty()) return linked;
    std::vector<std::vector<double>> wide(rows.size(), std::vector<double>(columns.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t k = 0; k < columns.size(); ++k) wide[r][k] = cost[rows[r]][columns[k]];
    const std::vector<int> more = assign(wide, int(columns.size()), kLabelMaxGate);
    for (size_t r = 0; r < rows.size(); ++r)
      if (more[r] >= 0) linked[rows[r]] = int(columns[size_t(more[r])]);
    return linked;
  }

  // A marker the prediction found no point for keeps the point its
  // trajectory carried there, when no other marker took that point.
  void keepTrajectoryMarkers(const std::vector<RayPoint>& points, const std::vector<int>& linked,
                             std::vector<int>& match) const {
    std::vector<char> held(points.size(), 0);
    for (int p : match)
      if (p >= 0) held[size_t(p)] = 1;
    for (size_t p = 0; p < points.size(); ++p) {
      if (held[p] || linked[p] < 0) continue;
      const int marker = trajectories_[size_t(linked[p])].marker;
      for (size_t m = 0; m < ids_.size(); ++m)
        if (ids_[m] == marker && match[m] < 0) {
          match[m] = int(p);
          held[p] = 1;
        }
    }
  }

  void relink(int frame, const std::vector<RayPoint>& points, const std::vector<int>& linked,
              const std::vector<int>& pointMarker) {
    std::vector<Trajectory> next;
    std::vector<char> kept(trajectories_.size(), 0);
    for (size_t p = 0; p < points.size(); ++p) {
      Trajectory t;
      t.position = points[p].position;
      t.frame = t.born = frame;
      t.marker = pointMarker[p];
      if (linked[p] >= 0) {
        const Trajectory& old = trajectories_[size_t(linked[p])];
        t.born = old.born;
        kept[size_t(linked[p])] = 1;
        const float k = 1.0f / float(std::max(1, frame - old.frame));
        t.velocity = VtPoint((t.position.x - old.position.x) * k, (t.position.y - old.position.y) * k,
                             (t.position.z - old.position.z) * k);
        t.moving = true;
      }
      next.push_back(t);
    }
    // A trajectory missed for a few frames may come back.
    const int kKeepFrames = 5;
    for (size_t t = 0; t < trajectories_.size(); ++t)
      if (!kept[t] && frame - trajectories_[t].frame < kKeepFrames) next.push_back(trajectories_[t]);
    trajectories_ = next;
  }

  void labelByProjection(int frame, int cam, const std::vector<VtPoint>& where,
                         std::vector<std::vector<int>>& labels) const {
    const VhRDCamera* raw = c_._rawDataCameraAt(frame, cam + 1, set_);
    const VhCalibration& cal = c_.cameraSets.combined.merged;
    const int slot = c_._globalCameraNumber(set_, cam) - 1;
    if (!raw || slot < 0 || slot >= cal.cameraCount() || !c_.cameraSets.combined.isCameraValid(slot)) return;
    std::vector<int>& camLabels = labels[size_t(cam)];
    // Globs a labelled point holds are taken; a ghost point's are free.
    std::vector<char> taken(camLabels.size(), 0);
    for (size_t g = 0; g < camLabels.size(); ++g) taken[g] = camLabels[g] != 0;
    // Reference units to pixels.
    const double sx = set_->pictureWidth() / 512.0, sy = set_->pictureHeight() / 440.0;
    std::vector<std::vector<double>> cost(ids_.size(), std::vector<double>(camLabels.size(), 1e30));
    bool any = false;
    for (size_t m = 0; m < ids_.size(); ++m) {
      bool here = false;
      for (int id : camLabels) here |= id == ids_[m];
      if (here) continue;
      float x, y;
      cal.projectPoint(where[m], slot, x, y);
      for (size_t g = 0; g < camLabels.size(); ++g) {
        if (taken[g]) continue;
        const double dx = (raw->globs[int(g)].x - x) * sx, dy = (raw->globs[int(g)].y - y) * sy;
        cost[m][g] = std::sqrt(dx * dx + dy * dy);
        any = true;
      }
    }
    if (!any) return;
    const std::vector<int> match = assign(cost, int(camLabels.size()), pixelGate_);
    for (size_t m = 0; m < ids_.size(); ++m)
      if (match[m] >= 0) camLabels[size_t(match[m])] = ids_[m];
  }

  // Where two markers' blobs meet in a camera, its glob's centre is neither
  // marker's: that camera labels neither, and the others place them. Blobs
  // meet when their markers project closer than two of the camera's typical
  // blob radii (from its median glob) and a pixel of soft edge each.
  void dropMergedLabels(int frame, int cam, const std::vector<VtPoint>& where,
                        std::vector<std::vector<int>>& labels) const {
    const VhRDCamera* raw = c_._rawDataCameraAt(frame, cam + 1, set_);
    const VhCalibration& cal = c_.cameraSets.combined.merged;
    const int slot = c_._globalCameraNumber(set_, cam) - 1;
    if (!raw || raw->globs.count() == 0 || slot < 0 || slot >= cal.cameraCount() ||
        !c_.cameraSets.combined.isCameraValid(slot))
      return;
    std::vector<int> sizes;
    for (int g = 0; g < raw->globs.count(); ++g) sizes.push_back(raw->globs[g].pixels);
    std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() / 2), sizes.end());
    const double radius = std::sqrt(std::max(1, sizes[sizes.size() / 2]) / M_PI);
    const double apart = 2.0 * radius + 2.0;
    const double sx = set_->pictureWidth() / 512.0, sy = set_->pictureHeight() / 440.0;
    std::vector<double> px(ids_.size()), py(ids_.size());
    for (size_t m = 0; m < ids_.size(); ++m) {
      float x, y;
      cal.projectPoint(where[m], slot, x, y);
      px[m] = x * sx;
      py[m] = y * sy;
    }
    std::vector<int>& camLabels = labels[size_t(cam)];
    for (int& id : camLabels) {
      if (id == 0) continue;
      size_t m = 0;
      while (m < ids_.size() && ids_[m] != id) ++m;
      if (m == ids_.size()) continue;
      for (size_t o = 0; o < ids_.size(); ++o)
        if (o != m && std::hypot(px[o] - px[m], py[o] - py[m]) < apart) {
          id = 0;
          break;
        }
    }
  }

  void writeLabels(int frame, const std::vector<std::vector<int>>& labels, Result& result) {
    for (int cam = 0; cam < set_->cameraCount(); ++cam) {
      const std::vector<int>& l = labels[size_t(cam)];
      if (l.empty()) continue;
      c_._growGlobIds(frame, cam + 1, int(l.size()), set_);
      VhGIDFrameCam* record = c_._globIdRecord(frame, cam + 1, set_);
      if (record)
        for (short& id : record->ids)
          if (id != 0) {
            id = 0;
            record->modified = 1;
          }
      for (size_t g = 0; g < l.size(); ++g) {
        if (l[g] != 0) {
          c_._setGlobId(int(g), l[g], set_, cam, frame);
          ++result.ids;
        } else if (report_) {
          ++report_->ghostGlobs;
        }
      }
    }
  }

  RoadController& c_;
  CameraSet* set_;
  LabelReport* report_;
  std::vector<int> ids_;
  double tolerance_ = 0, gate_ = 0, pixelGate_ = 3;
  std::vector<VtPoint> last_, previous_;
  int lastFrame_ = 0;
  bool havePrevious_ = false;
  std::vector<Trajectory> trajectories_;
  std::vector<std::pair<int, std::string>> unplaced_;
};

}  // namespace

double labelToleranceDefault(const RoadController& c) { return c.defaultRayTolerance(); }

LabelSettings projectLabelSettings(const RoadController& c) {
  LabelSettings s;
  s.tolerance = c.labelTolerance > 0 ? c.labelTolerance : 0.0;
  return s;
}

Result labelRange(RoadController& c, FrameRange frames, const LabelSettings& settings,
                  const Progress& progress, LabelReport* report) {
  Result result;
  Labeller labeller(c, settings, report);
  std::string why;
  if (frames.first > frames.second) return result;
  if (!labeller.ready(why)) {
    result.warning = why + "\n";
    return result;
  }
  const int total = frames.second - frames.first + 1;
  if (!labeller.start(frames.first, result)) {
    result.warning = "Label Range needs a pose on frame " + std::to_string(frames.first) +
                     ": labels there (Id From Motion) or a motion frame.\n";
    return result;
  }
  ++result.frames;
  if (progress) {
    Tick t;
    t.frame = frames.first;
    t.done = 1;
    t.total = total;
    result.stopped = !progress(t);
  }
  for (int f = frames.first + 1; f <= frames.second && !result.stopped; ++f) {
    labeller.label(f, result);
    ++result.frames;
    if (progress) {
      Tick t;
      t.frame = f;
      t.done = f - frames.first + 1;
      t.total = total;
      result.stopped = !progress(t);
    }
  }
  c._updateMeasuredPositions();
  c._reloadAnalysisFrame();
  result.warning = labeller.unplacedWarning();
  if (report) report->unplaced = labeller.unplaced();
  return result;
}

}  // namespace road
