#include "app/sample/RecordedMotion.h"

#include <cctype>
#include <cmath>
#include <string>

#include "app/sample/FullBody.h"
#include "app/sample/SampleScene.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "interchange/VaBVHData.h"
#include "motion/VaAnimData.h"
#include "motion/VaMotion.h"
#include "animation/VagAnimFromDescription.h"
#include "animation/VagForeignAnim.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtCoordSystem.h"

namespace {

const double kPi = 3.14159265358979323846;
// An AMC file does not give its rate; Acclaim's systems sampled at 120.
const double kAmcFrameRate = 120.0;
// More frames than any take holds: a resampled motion stops here, not at
// the memory's end.
const int kMaxFrames = 1000000;

// Row-vector rotations (p · R), as the figure and the program's transforms
// have them.
struct Mat {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
Mat times(const Mat& a, const Mat& b) {
  Mat r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}
Mat transposed(const Mat& a) {
  Mat r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}
struct Vec {
  double x = 0, y = 0, z = 0;
};
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec minus(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double length(const Vec& a) { return std::sqrt(dot(a, a)); }

// The turn of a body's transform, orthonormalised (bodies may carry scale),
// and its origin.
Mat rotationOf(const VtCoordSystem& c) {
  Vec rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = {c.m[i][0], c.m[i][1], c.m[i][2]};
  Mat r;
  const double n0 = length(rows[0]);
  Vec x{rows[0].x / n0, rows[0].y / n0, rows[0].z / n0};
  Vec z = cross(x, rows[1]);
  const double nz = length(z);
  z = {z.x / nz, z.y / nz, z.z / nz};
  const Vec y = cross(z, x);
  const Vec out[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = out[i].x;
    r.m[i][1] = out[i].y;
    r.m[i][2] = out[i].z;
  }
  return r;
}
Vec originOf(const VtCoordSystem& c) { return {c.m[3][0], c.m[3][1], c.m[3][2]}; }

// The row rotation that turns direction a onto direction b by the shortest way.
Mat swing(const Vec& a, const Vec& b) {
  const double na = length(a), nb = length(b);
  Mat r;
  if (na < 1e-9 || nb < 1e-9) return r;
  const Vec u{a.x / na, a.y / na, a.z / na}, v{b.x / nb, b.y / nb, b.z / nb};
  const Vec k = cross(u, v);
  const double s = length(k), c = dot(u, v);
  if (s < 1e-9) return r;  // parallel; opposite directions do not occur at rest
  const Vec n{k.x / s, k.y / s, k.z / s};
  // Column form R = c I + s [n]x + (1 - c) n nT; the row form is its transpose.
  const double t = 1 - c, nv[3] = {n.x, n.y, n.z};
  Mat col;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) col.m[i][j] = t * nv[i] * nv[j] + (i == j ? c : 0.0);
  col.m[0][1] -= s * n.z;
  col.m[0][2] += s * n.y;
  col.m[1][0] += s * n.z;
  col.m[1][2] -= s * n.x;
  col.m[2][0] -= s * n.y;
  col.m[2][1] += s * n.x;
  return transposed(col);
}

// The angles about axes i, j, k (0 x, 1 y, 2 z, all different) whose turns,
// applied in that order from the parent outwards, give the rotation: in
// column form L = Ri(a) Rj(b) Rk(c).
void tait(const Mat& row, int i, int j, int k, double out[3]) {
  const Mat l = transposed(row);
  const double e = (j == (i + 1) % 3) ? 1.0 : -1.0;  // cyclic orders
  double sb = e * l.m[i][k];
  sb = std::fmax(-1.0, std::fmin(1.0, sb));
  out[1] = std::asin(sb);
  out[0] = std::atan2(-e * l.m[j][k], l.m[k][k]);
  out[2] = std::atan2(-e * l.m[i][j], l.m[i][i]);
}

// A body's local turn in the figure's own axes: its rotation codes (4..6)
// in the order applied; codes the figure lacks are dropped.
std::vector<double> anglesFor(const Mat& local, const std::vector<int>& codes) {
  int axes[3], n = 0;
  for (int c : codes)
    if (c >= 4) axes[n++] = c - 4;
  // The axes the body lacks complete the order, innermost, and are dropped.
  for (int a = 0; a < 3 && n < 3; ++a) {
    bool have = false;
    for (int k = 0; k < n; ++k) have |= axes[k] == a;
    if (!have) axes[n++] = a;
  }
  double angles[3];
  tait(local, axes[0], axes[1], axes[2], angles);
  return {angles[0], angles[1], angles[2]};
}

// ---- Joint names ----

std::string normalised(const char* name) {
  std::string s = name;
  // A namespace before a colon ("mixamorig:LeftArm") says nothing of the joint.
  const size_t colon = s.rfind(':');
  if (colon != std::string::npos) s = s.substr(colon + 1);
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// What each of the figure's segments is called in the usual schemes, most
// telling first: the first name a file has wins.
struct Segment {
  const char* figure;
  bool sided;
  bool required;
  std::vector<std::string> names;
};
const std::vector<Segment>& segments() {
  static const std::vector<Segment> kSegments = {
      {"Pelvis", false, true, {"pelvis", "hips", "hip", "root"}},
      {"Abdomen", false, false, {"abdomen", "lowerback", "lowerspine", "spine", "spine01", "back"}},
      {"Thorax",
       false,
       false,
       {"thorax", "chest", "upperchest", "spine03", "spine2", "spine02", "spine1", "upperback"}},
      {"Head", false, true, {"head"}},
      {"UpperArm", true, true, {"upperarm", "humerus", "arm", "shoulder"}},
      {"Forearm", true, true, {"forearm", "lowerarm", "radius", "elbow"}},
      {"Hand", true, false, {"hand", "wrist"}},
      {"Thigh", true, true, {"upleg", "upperleg", "thigh", "femur", "hip"}},
      {"Shank", true, true, {"shank", "leg", "lowerleg", "shin", "tibia", "knee", "calf"}},
      {"Foot", true, true, {"foot", "ankle"}},
  };
  return kSegments;
}

bool isPartName(const std::string& s) {
  for (const Segment& g : segments())
    for (const std::string& n : g.names)
      if (n == s) return true;
  return s == "collar" || s == "clavicle" || s == "neck" || s == "toe" || s == "toes" || s == "toebase";
}

// The side ('L', 'R', or 0) and the part of a normalised joint name.
void splitSide(const std::string& n, char& side, std::string& part) {
  side = 0;
  part = n;
  const struct {
    const char* word;
    char side;
  } kWords[] = {{"left", 'L'}, {"right", 'R'}};
  for (const auto& w : kWords) {
    const std::string word = w.word;
    if (n.size() > word.size() && n.compare(0, word.size(), word) == 0) {
      side = w.side;
      part = n.substr(word.size());
      return;
    }
    if (n.size() > word.size() && n.compare(n.size() - word.size(), word.size(), word) == 0) {
      side = w.side;
      part = n.substr(0, n.size() - word.size());
      return;
    }
  }
  // One letter before or after a part's name: "lfemur", "RHand", "upperarm_l".
  if (n.size() > 1 && (n[0] == 'l' || n[0] == 'r') && isPartName(n.substr(1))) {
    side = n[0] == 'l' ? 'L' : 'R';
    part = n.substr(1);
  } else if (n.size() > 1 && (n.back() == 'l' || n.back() == 'r') && isPartName(n.substr(0, n.size() - 1))) {
    side = n.back() == 'l' ? 'L' : 'R';
    part = n.substr(0, n.size() - 1);
  }
}

// The file's joint for each of the figure's bodies (in the figure's order).
bool matchJoints(const VagGraphicModel& model, const std::vector<SampleBody>& bodies, const char* path,
                 std::vector<const VagBody*>& out) {
  out.assign(bodies.size(), nullptr);
  std::string missing;
  for (size_t b = 0; b < bodies.size(); ++b) {
    const std::string name = bodies[b].name;
    const char side = name.rfind("Left", 0) == 0 ? 'L' : name.rfind("Right", 0) == 0 ? 'R' : 0;
    const std::string part = side == 'L' ? name.substr(4) : side == 'R' ? name.substr(5) : name;
    const Segment* seg = nullptr;
    for (const Segment& g : segments())
      if (part == g.figure) seg = &g;
    if (!seg) continue;
    for (const std::string& want : seg->names) {
      for (int id = 1; id < model.bodies.count() && !out[b]; ++id) {
        const VagBody* j = model.bodies[id];
        if (!j) continue;
        char s;
        std::string p;
        splitSide(normalised(j->name().chars()), s, p);
        if (p == want && s == side) out[b] = j;
      }
      if (out[b]) break;
    }
    if (!out[b] && seg->required) {
      std::string also;
      for (size_t k = 0; k < seg->names.size(); ++k)
        also += (k == 0 ? "" : k + 1 == seg->names.size() ? " or " : ", ") + seg->names[k];
      missing += (missing.empty() ? "" : "; ") + name + " (" + also + ")";
    }
  }
  // The spine needs one joint at least: a single one turns the thorax.
  if (!out[1] && !out[2])
    missing += std::string(missing.empty() ? "" : "; ") + "Thorax (thorax, chest or spine)";
  if (!missing.empty()) {
    VtReportError("The motion '%s' has no joint for %s.", path, missing.c_str());
    return false;
  }
  return true;
}

// The figure's rest frame is the world's for every body: its joints carry
// no turn of their own at rest.
Vec figureRestOrigin(const std::vector<SampleBody>& bodies, size_t b) {
  Vec p;
  for (int k = int(b); k >= 0; k = bodies[size_t(k)].parent) {
    p.x += bodies[size_t(k)].base.x;
    p.y += bodies[size_t(k)].base.y;
    p.z += bodies[size_t(k)].base.z;
  }
  return p;
}

bool isLimb(const char* name) {
  const std::string n = name;
  return n.rfind("Left", 0) == 0 || n.rfind("Right", 0) == 0;
}

// Each sided limb's next segment: the bone that tells its direction.
int nextOf(const std::vector<SampleBody>& bodies, size_t b) {
  for (size_t c = 0; c < bodies.size(); ++c)
    if (bodies[c].parent == int(b)) return int(c);
  return -1;
}

bool loadAnim(const char* path, bool bvh, VagAnim& anim, double& rate) {
  VaAnimData description;
  if (bvh) {
    description.kind = VA_ANIM_BVH;
    description.bvh.path = VtStr(path);
  } else {
    std::string asf = path;
    asf = asf.substr(0, asf.size() - 4) + (asf.compare(asf.size() - 4, 4, ".AMC") == 0 ? ".ASF" : ".asf");
    description.kind = VA_ANIM_ASF;
    description.asf.path = VtStr(asf.c_str());
    description.amc.path = VtStr(path);
  }
  VagAnimLoadInfo info;
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  if (!VagLoadForeignAnim(anim, description, info) || VtErrorAddedSince(mark) || !anim.graphicModel() ||
      !anim.motion() || anim.motion()->frameCount() == 0) {
    VtReportError("Cannot read the motion '%s'.", path);
    return false;
  }
  rate = anim.frameRate > 0 ? anim.frameRate : kAmcFrameRate;
  if (bvh) {
    VaBVHData data;
    data.read(VtStr(path));
    if (VtGlobalExceptionHandler().hasError() || !(data.motion.frameTime > 0)) {
      VtReportError("Cannot read the frame time of the motion '%s'.", path);
      return false;
    }
    rate = 1.0 / data.motion.frameTime;
  }
  return true;
}

// The poses at the file's frames, each rotation unwrapped against the
// frame before, so that a turn past half a circle stays continuous.
std::vector<std::vector<double>> retarget(const VagAnim& anim, const std::vector<const VagBody*>& joints,
                                          const FullBodyFigure& figure) {
  const std::vector<SampleBody>& bodies = figure.bodies;
  const size_t n = bodies.size();
  // The rest alignment: a limb whose file bone points elsewhere at rest (arms
  // out in a T) is turned onto the figure's first.
  std::vector<Mat> fix(n);
  std::vector<Mat> restInverse(n);
  for (size_t b = 0; b < n; ++b) {
    if (!joints[b]) continue;
    VtCoordSystem rest;
    VagAnim::restBodyTransform(rest, *joints[b]);
    restInverse[b] = transposed(rotationOf(rest));
    const int next = nextOf(bodies, b);
    if (!isLimb(bodies[b].name) || next < 0 || !joints[size_t(next)]) continue;
    VtCoordSystem restNext;
    VagAnim::restBodyTransform(restNext, *joints[size_t(next)]);
    const Vec fileBone = minus(originOf(restNext), originOf(rest));
    const Vec figureBone = minus(figureRestOrigin(bodies, size_t(next)), figureRestOrigin(bodies, b));
    fix[b] = swing(figureBone, fileBone);
  }
  // The leg's length in the file, thigh and shank at rest, against the figure's.
  auto restLength = [&](size_t a, size_t b) {
    VtCoordSystem ra, rb;
    VagAnim::restBodyTransform(ra, *joints[a]);
    VagAnim::restBodyTransform(rb, *joints[b]);
    return length(minus(originOf(rb), originOf(ra)));
  };
  size_t thigh = 0;
  while (std::string(bodies[thigh].name) != "LeftThigh") ++thigh;
  const size_t shank = thigh + 1, foot = thigh + 2;
  const double fileLeg = restLength(thigh, shank) + restLength(shank, foot);
  const double figureLeg = length({bodies[shank].base.x, bodies[shank].base.y, bodies[shank].base.z}) +
                           length({bodies[foot].base.x, bodies[foot].base.y, bodies[foot].base.z});
  const double scale = fileLeg > 1e-9 ? figureLeg / fileLeg : 1.0;

  std::vector<std::vector<double>> out;
  const VaMotion& motion = *anim.motion();
  for (int k = 0; k < motion.frameCount(); ++k) {
    const int frame = motion.frameAt(k)->id;
    std::vector<Mat> world(n);
    std::vector<double> values;
    for (size_t b = 0; b < n; ++b) {
      const Mat parent = bodies[b].parent >= 0 ? world[size_t(bodies[b].parent)] : Mat();
      if (joints[b]) {
        VtCoordSystem placed;
        anim.bodyTransform(placed, *joints[b], frame);
        world[b] = times(times(fix[b], restInverse[b]), rotationOf(placed));
      } else {
        world[b] = parent;  // no joint of its own: it turns with its parent
      }
      const Mat local = times(world[b], transposed(parent));
      std::vector<int> codes;
      for (const SampleDof& d : bodies[b].dofs) codes.push_back(d.code);
      const std::vector<double> angles = anglesFor(local, codes);
      size_t r = 0;
      for (const SampleDof& d : bodies[b].dofs) {
        if (d.code <= 3) {
          VtCoordSystem placed;
          anim.bodyTransform(placed, *joints[b], frame);
          const Vec at = originOf(placed);
          const double v[3] = {at.x, at.y, at.z},
                       base[3] = {bodies[b].base.x, bodies[b].base.y, bodies[b].base.z};
          values.push_back(scale * v[d.code - 1] - base[d.code - 1]);
        } else {
          values.push_back(angles[r++]);
        }
      }
    }
    if (!out.empty())
      for (size_t v = 0; v < values.size(); ++v) {
        bool rotation = false;
        for (const SampleBody& body : bodies)
          for (const SampleDof& d : body.dofs) rotation |= d.sysVar == int(v) + 1 && d.code >= 4;
        if (!rotation) continue;
        const double previous = out.back()[v];
        values[v] -= 2.0 * kPi * std::round((values[v] - previous) / (2.0 * kPi));
      }
    out.push_back(values);
  }
  return out;
}

}  // namespace

bool isRecordedMotionPath(const char* word) {
  std::string w = word ? word : "";
  for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
  return w.size() > 4 && (w.compare(w.size() - 4, 4, ".bvh") == 0 || w.compare(w.size() - 4, 4, ".amc") == 0);
}

bool readRecordedMotion(const char* path, double rate, RecordedPoses* out) {
  VtGlobalExceptionHandler().clear();
  std::string lower = path;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  VagAnim anim;
  double fileRate = 0;
  if (!loadAnim(path, lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bvh") == 0, anim, fileRate)) {
    VagClearAnim(anim);
    return false;
  }
  const FullBodyFigure figure = fullBodyFigure();
  std::vector<const VagBody*> joints;
  if (!matchJoints(*anim.graphicModel(), figure.bodies, path, joints)) {
    VagClearAnim(anim);
    return false;
  }
  const std::vector<std::vector<double>> poses = retarget(anim, joints, figure);
  VagClearAnim(anim);
  // A file whose bones collapse (a joint on its child, a scale of zero)
  // gives turns of no number: refused rather than drawn.
  for (size_t f = 0; f < poses.size(); ++f)
    for (double v : poses[f])
      if (!std::isfinite(v)) {
        VtReportError("The motion '%s' gives the figure no pose on frame %d.", path, int(f) + 1);
        return false;
      }
  // Resampled linearly between the file's frames where a rate is given.
  const double target = rate > 0 ? rate : fileRate;
  const double duration = double(poses.size() - 1) / fileRate;
  const double count = std::floor(duration * target + 1e-9) + 1;
  if (!(count <= kMaxFrames)) {
    VtReportError("The motion '%s' at %g frames a second would have more than %d frames.", path, target,
                  kMaxFrames);
    return false;
  }
  const int frames = int(count);
  out->poses.clear();
  out->frameRate = float(target);
  for (int f = 0; f < frames; ++f) {
    const double at = double(f) * fileRate / target;
    const size_t i = std::min(poses.size() - 1, size_t(at));
    const size_t j = std::min(poses.size() - 1, i + 1);
    const double w = at - double(i);
    std::vector<float> pose;
    for (size_t v = 0; v < poses[i].size(); ++v)
      pose.push_back(float(poses[i][v] * (1 - w) + poses[j][v] * w) + 0.0f);
    out->poses.push_back(pose);
  }
  return true;
}
