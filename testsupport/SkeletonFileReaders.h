#pragma once
// Readers of the skeleton-and-motion files the solved motion is exported as
// (BVH, Acclaim ASF/AMC, Motion Analysis HTR), each with forward kinematics
// of its own, written from the formats' published descriptions rather than
// from the program's loaders, so that a writer and a loader that misread a
// format alike do not agree here. Each gives where every joint lies on every
// frame, and how far the rounding of the file's printed numbers can move a
// joint. Header only, standard C++ only.
//
// Conventions taken (points are column vectors, p' = R p + t; every turn is
// right-handed):
// - BVH: a joint's place is its parent's transform applied to its OFFSET,
//   or to its position channels' values where it has them; its rotation
//   channels turn it in the order they are listed, each about the axes the
//   earlier ones turned (Zrotation Yrotation Xrotation: R = Rz Ry Rx).
// - ASF/AMC: every direction, axis and position is in the skeleton's rest
//   frame, the world's. A bone's "axis ax ay az xyz" is its local frame C:
//   turns about x, y and z by those angles, in the order the letters list
//   them, each about the fixed axes (xyz: C = Rz Ry Rx here, Rx Ry Rz in the
//   row vectors of Acclaim's description). The AMC gives each bone its dof
//   values in the order of its "dof" line (the root's in its "order"), and
//   its motion M turns about the bone's local axes in that order, each about
//   the fixed ones (rx ry rz: M = Rz Ry Rx). A bone's world turn is then W =
//   W(parent) C M C^-1, the root's C M C^-1 with its "orientation" and
//   "axis". A bone starts where its parent ends (the root's children where
//   the root is) and ends at its start plus W times length x direction. The
//   root lies at its "position" plus the AMC's translation. A bone's joint is
//   its start; the root's is named "root". The angle unit is the ASF's (an
//   AMC ":degrees" or ":radians" must agree); lengths are the skeleton's own:
//   a ":units length" other than 1 is refused, since readers differ on
//   whether it multiplies or divides.
// - HTR: "EulerRotationOrder ZYX" names the turns as BVH lists its
//   channels: about Z, then about the turned Y, then about the twice-turned
//   X (R = Rz Ry Rx). A segment's transform in its parent's is the
//   translation base + frame (the frame's translation is added to the base
//   position's, not turned by its rotation), then the base rotation, then
//   the frame's: T(Tb + Tf) R(base) R(frame). Lengths are converted from
//   CalibrationUnits to inches. A ScaleFactor other than 1 is refused (its
//   meaning is not settled between readers). A segment's bone is BoneLength
//   along BoneLengthAxis (a negative length down the axis), scaled by the
//   frame's SF; it places no joint.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pvtest {

// A rigid transform: p' = r p + t.
struct Rigid {
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double t[3] = {0, 0, 0};

  // This transform after b: (a * b)(p) = a(b(p)).
  Rigid operator*(const Rigid& b) const {
    Rigid c;
    for (int i = 0; i < 3; ++i) {
      c.t[i] = t[i];
      for (int j = 0; j < 3; ++j) {
        c.r[i][j] = 0;
        for (int k = 0; k < 3; ++k) c.r[i][j] += r[i][k] * b.r[k][j];
        c.t[i] += r[i][j] * b.t[j];
      }
    }
    return c;
  }
  std::array<double, 3> turned(const double v[3]) const {
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i) out[size_t(i)] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    return out;
  }
  Rigid inverse() const {
    Rigid i;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) i.r[a][b] = r[b][a];
    for (int a = 0; a < 3; ++a) i.t[a] = -(i.r[a][0] * t[0] + i.r[a][1] * t[1] + i.r[a][2] * t[2]);
    return i;
  }
  static Rigid translation(double x, double y, double z) {
    Rigid m;
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    return m;
  }
  // A turn about axis 0, 1 or 2 (x, y, z).
  static Rigid turn(int axis, double radians) {
    Rigid m;
    const double c = std::cos(radians), s = std::sin(radians);
    const int u = (axis + 1) % 3, w = (axis + 2) % 3;
    m.r[u][u] = c;
    m.r[u][w] = -s;
    m.r[w][u] = s;
    m.r[w][w] = c;
    return m;
  }
};

using JointPlace = std::array<double, 3>;

// Where a file puts every joint on every frame, and where the bones of its
// joints end: the turns of a leaf move nothing else.
struct PosedJoints {
  std::vector<int> frameNumbers;                          // as the file numbers them
  std::vector<std::map<std::string, JointPlace>> frames;  // joint name to place
  // Joint name to where its bone ends: a BVH End Site, an ASF bone's end,
  // an HTR segment's bone (BoneLength times SF along BoneLengthAxis).
  std::vector<std::map<std::string, JointPlace>> ends;
  std::map<std::string, int> depth;  // links from the root, which is 0
  // Half a unit in the last place of the file's numbers, the most any of
  // them carries: of a link's translation (its length and direction
  // together), and of an angle (radians).
  double translationRounding = 0;
  double angleRounding = 0;

  // How far that rounding can move a joint `depth` links below the root of
  // a skeleton that reaches no farther than `reach` from its root's place:
  // each link's three translations, and its three angles turning all below
  // them (to first order).
  double printedBound(int jointDepth, double reach) const {
    return (jointDepth + 1) * (std::sqrt(3.0) * translationRounding + 3 * angleRounding * reach);
  }
};

namespace skeletonfiles {

// Half a unit in the last printed digit of a number written in fixed or
// exponent notation.
inline double lastPlace(const std::string& token) {
  const size_t e = token.find_first_of("eE");
  const std::string mantissa = token.substr(0, e);
  const size_t dot = mantissa.find('.');
  const int decimals = dot == std::string::npos ? 0 : int(mantissa.size() - dot - 1);
  const int exponent = e == std::string::npos ? 0 : std::atoi(token.c_str() + e + 1);
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// Half a unit in the p-th significant digit of v: the rounding of a number
// printed in shortest form (trailing zeros dropped) with p digits; 0 for 0,
// which that form prints exactly.
inline double significantPlace(double v, int p) {
  if (v == 0) return 0;
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(v))) - p + 1);
}

// The significant digits a number shows.
inline int significantDigits(const std::string& token) {
  int n = 0;
  bool leading = true;
  for (char ch : token) {
    if (ch == 'e' || ch == 'E') break;
    if (!std::isdigit(static_cast<unsigned char>(ch))) continue;
    if (leading && ch == '0') continue;
    leading = false;
    ++n;
  }
  return n;
}

inline bool number(const std::string& token, double& out) {
  if (token.empty()) return false;
  char* end = nullptr;
  out = std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size() && std::isfinite(out);
}

inline std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

inline std::string lower(std::string s) {
  for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

inline int axisOf(char letter) {
  const char l = char(std::tolower(static_cast<unsigned char>(letter)));
  return l == 'x' ? 0 : l == 'y' ? 1 : l == 'z' ? 2 : -1;
}

}  // namespace skeletonfiles

// ---- BVH ----

inline bool readBvh(const std::string& text, PosedJoints& out, std::string& why) {
  using namespace skeletonfiles;
  struct Joint {
    std::string name;
    int parent = -1;
    double offset[3] = {0, 0, 0};
    std::vector<std::string> channels;
    size_t firstValue = 0;  // of its channels in a frame's row
    bool hasEnd = false;    // an End Site, at `end` in the joint's frame
    double end[3] = {0, 0, 0};
  };
  std::vector<Joint> joints;
  out = PosedJoints();
  std::istringstream in(text);
  std::string word;
  std::vector<int> open;  // the joints whose blocks are open; -1 for an End Site
  size_t values = 0;
  const auto translation = [&](const std::string& token, double& v) {
    if (!number(token, v)) return false;
    out.translationRounding = std::max(out.translationRounding, lastPlace(token));
    return true;
  };
  if (!(in >> word) || word != "HIERARCHY") return why = "no HIERARCHY", false;
  while (in >> word && word != "MOTION") {
    if (word == "ROOT" || word == "JOINT") {
      Joint j;
      in >> j.name;
      for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it >= 0) {
          j.parent = *it;
          break;
        }
      out.depth[j.name] = j.parent < 0 ? 0 : out.depth[joints[size_t(j.parent)].name] + 1;
      joints.push_back(j);
      open.push_back(int(joints.size()) - 1);
      if (!(in >> word) || word != "{") return why = "no { after " + j.name, false;
    } else if (word == "End") {
      in >> word;  // Site
      open.push_back(-1);
      if (!(in >> word) || word != "{") return why = "no { after End Site", false;
    } else if (word == "OFFSET") {
      double o[3];
      for (double& v : o)
        if (!(in >> word) || !translation(word, v)) return why = "a short OFFSET", false;
      if (!open.empty() && open.back() >= 0) {
        for (int a = 0; a < 3; ++a) joints[size_t(open.back())].offset[a] = o[a];
      } else if (open.size() >= 2 && open[open.size() - 2] >= 0) {
        Joint& j = joints[size_t(open[open.size() - 2])];
        j.hasEnd = true;
        for (int a = 0; a < 3; ++a) j.end[a] = o[a];
      }
    } else if (word == "CHANNELS") {
      int n = 0;
      if (!(in >> n) || n < 0 || n > 6 || open.empty() || open.back() < 0)
        return why = "CHANNELS outside a joint", false;
      Joint& j = joints[size_t(open.back())];
      j.firstValue = values;
      for (int i = 0; i < n && in >> word; ++i) {
        if (word.size() < 2 || axisOf(word[0]) < 0) return why = "unknown channel " + word, false;
        j.channels.push_back(word);
      }
      values += size_t(n);
    } else if (word == "}") {
      if (open.empty()) return why = "an unmatched }", false;
      open.pop_back();
    } else {
      return why = "unknown word " + word, false;
    }
  }
  int frames = 0;
  double frameTime = 0;
  if (!(in >> word) || word != "Frames:" || !(in >> frames) || frames < 0) return why = "no Frames:", false;
  if (!(in >> word >> word) || word != "Time:" || !(in >> frameTime)) return why = "no Frame Time:", false;
  std::vector<double> row(values);
  for (int f = 0; f < frames; ++f) {
    for (size_t j = 0; j < joints.size(); ++j)
      for (size_t c = 0; c < joints[j].channels.size(); ++c) {
        const bool position = joints[j].channels[c].find("position") != std::string::npos;
        double& v = row[joints[j].firstValue + c];
        if (!(in >> word) || !number(word, v))
          return why = "frame " + std::to_string(f + 1) + " is short", false;
        if (position)
          out.translationRounding = std::max(out.translationRounding, lastPlace(word));
        else
          out.angleRounding = std::max(out.angleRounding, lastPlace(word) * M_PI / 180);
      }
    std::vector<Rigid> world(joints.size());
    std::map<std::string, JointPlace> places, ends;
    for (size_t j = 0; j < joints.size(); ++j) {
      const Joint& joint = joints[j];
      Rigid local = Rigid::translation(joint.offset[0], joint.offset[1], joint.offset[2]);
      Rigid turn;
      for (size_t c = 0; c < joint.channels.size(); ++c) {
        const std::string& ch = joint.channels[c];
        const double v = row[joint.firstValue + c];
        if (ch.find("position") != std::string::npos)
          local.t[axisOf(ch[0])] = v;
        else
          turn = turn * Rigid::turn(axisOf(ch[0]), v * M_PI / 180);
      }
      local = local * turn;
      world[j] = joint.parent < 0 ? local : world[size_t(joint.parent)] * local;
      places[joint.name] = {world[j].t[0], world[j].t[1], world[j].t[2]};
      if (joint.hasEnd) {
        const Rigid end = world[j] * Rigid::translation(joint.end[0], joint.end[1], joint.end[2]);
        ends[joint.name] = {end.t[0], end.t[1], end.t[2]};
      }
    }
    out.frameNumbers.push_back(f + 1);
    out.frames.push_back(places);
    out.ends.push_back(ends);
  }
  return true;
}

// ---- Acclaim ASF/AMC ----

inline bool readAsfAmc(const std::string& asfText, const std::string& amcText, PosedJoints& out,
                       std::string& why) {
  using namespace skeletonfiles;
  struct Bone {
    std::string name;
    double direction[3] = {0, 0, 0};
    double length = 0;
    double axis[3] = {0, 0, 0};
    std::string axisOrder = "xyz";
    std::vector<std::string> dofs;
    int parent = -1;  // -1 for the root
    double lengthRounding = 0, directionRounding = 0;
  };
  out = PosedJoints();
  std::vector<Bone> bones;  // bones[0] is the root
  bones.emplace_back();
  bones[0].name = "root";
  bones[0].axisOrder = "xyz";
  double position[3] = {0, 0, 0};
  double angleFactor = M_PI / 180;  // Acclaim's default unit is the degree
  bool degrees = true;
  double asfAngleRounding = 0;
  std::map<std::string, int> byName{{"root", 0}};

  std::istringstream asf(asfText);
  std::string section;
  Bone* current = nullptr;
  // Numbers from w[from], each rounding taken into *rounding when given.
  const auto numbers = [&](const std::vector<std::string>& w, size_t from, double* v, int n,
                           double* rounding) {
    if (w.size() < from + size_t(n)) return false;
    for (int i = 0; i < n; ++i) {
      if (!number(w[from + size_t(i)], v[i])) return false;
      if (rounding) *rounding = std::max(*rounding, lastPlace(w[from + size_t(i)]));
    }
    return true;
  };
  for (std::string line; std::getline(asf, line);) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0][0] == ':') {
      section = w[0];
      continue;
    }
    if (section == ":units") {
      for (size_t i = 0; i + 1 < w.size(); i += 2) {
        if (w[i] == "angle") {
          degrees = lower(w[i + 1]) == "deg";
          if (!degrees && lower(w[i + 1]) != "rad") return why = "unknown angle unit " + w[i + 1], false;
          angleFactor = degrees ? M_PI / 180 : 1;
        } else if (w[i] == "length") {
          double l = 0;
          if (!number(w[i + 1], l) || l != 1) return why = "a length unit other than 1: " + w[i + 1], false;
        }
      }
    } else if (section == ":root") {
      if (w[0] == "order") {
        bones[0].dofs.assign(w.begin() + 1, w.end());
      } else if (w[0] == "axis") {
        if (w.size() != 2) return why = "a root axis without one order", false;
        bones[0].axisOrder = lower(w[1]);
      } else if (w[0] == "position") {
        if (!numbers(w, 1, position, 3, &out.translationRounding))
          return why = "a short root position", false;
      } else if (w[0] == "orientation") {
        if (!numbers(w, 1, bones[0].axis, 3, &asfAngleRounding))
          return why = "a short root orientation", false;
      }
    } else if (section == ":bonedata") {
      if (w[0] == "begin") {
        bones.emplace_back();
        current = &bones.back();
      } else if (w[0] == "end") {
        if (!current || current->name.empty()) return why = "a bone without a name", false;
        byName[current->name] = int(bones.size()) - 1;
        current = nullptr;
      } else if (!current) {
        return why = "bone data outside begin and end: " + line, false;
      } else if (w[0] == "name" && w.size() == 2) {
        current->name = w[1];
      } else if (w[0] == "direction") {
        if (!numbers(w, 1, current->direction, 3, &current->directionRounding))
          return why = "a short direction", false;
      } else if (w[0] == "length") {
        if (!numbers(w, 1, &current->length, 1, &current->lengthRounding)) return why = "no length", false;
      } else if (w[0] == "axis") {
        if (w.size() != 5 || !numbers(w, 1, current->axis, 3, &asfAngleRounding))
          return why = "a short axis", false;
        current->axisOrder = lower(w[4]);
      } else if (w[0] == "dof") {
        current->dofs.assign(w.begin() + 1, w.end());
      }
    } else if (section == ":hierarchy") {
      if (w[0] == "begin" || w[0] == "end") continue;
      const auto parent = byName.find(w[0]);
      if (parent == byName.end()) return why = "an unknown parent " + w[0], false;
      for (size_t i = 1; i < w.size(); ++i) {
        const auto child = byName.find(w[i]);
        if (child == byName.end() || child->second == 0) return why = "an unknown child " + w[i], false;
        bones[size_t(child->second)].parent = parent->second;
      }
    }
  }
  // Parents before children, and every bone's depth.
  std::vector<int> order{0};
  for (size_t k = 0; k < order.size(); ++k)
    for (size_t b = 1; b < bones.size(); ++b)
      if (bones[b].parent == order[k]) order.push_back(int(b));
  if (order.size() != bones.size()) return why = "a bone outside the hierarchy", false;
  for (int b : order)
    out.depth[bones[size_t(b)].name] =
        bones[size_t(b)].parent < 0 ? 0 : out.depth[bones[size_t(bones[size_t(b)].parent)].name] + 1;
  for (const Bone& b : bones) {
    for (const std::string& d : b.dofs)
      if (d.size() != 2 || (d[0] != 'r' && d[0] != 't') || axisOf(d[1]) < 0 ||
          (d[0] == 't' && &b != &bones[0]))
        return why = "a dof this reader does not take: " + d, false;
    if (b.axisOrder.size() != 3) return why = "an axis order of other than three letters", false;
  }
  // A rest frame from three angles in the letters' order, each about the
  // fixed axes: the later turns go on the left.
  const auto frameOf = [&](const double angles[3], const std::string& letters) {
    Rigid c;
    for (char l : letters) c = Rigid::turn(axisOf(l), angles[axisOf(l)] * angleFactor) * c;
    return c;
  };
  std::vector<Rigid> rest(bones.size()), restInverse(bones.size());
  for (size_t b = 0; b < bones.size(); ++b) {
    rest[b] = frameOf(bones[b].axis, bones[b].axisOrder);
    restInverse[b] = rest[b].inverse();
  }
  // A bone's length and direction round together: each of its link's
  // components by the length's rounding and the length times the
  // direction's.
  for (const Bone& b : bones)
    out.translationRounding =
        std::max(out.translationRounding, b.lengthRounding + b.length * b.directionRounding);

  // The AMC: frame numbers, then a line per bone of its dof values.
  std::istringstream amc(amcText);
  int amcDigits = 0;
  struct Values {
    std::vector<double> v;
  };
  std::vector<std::map<int, Values>> frames;  // bone index to values
  for (std::string line; std::getline(amc, line);) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0][0] == ':') {
      const std::string k = lower(w[0]);
      if ((k == ":degrees" && !degrees) || (k == ":radians" && degrees))
        return why = "the AMC's angle unit is not the ASF's", false;
      continue;
    }
    if (w.size() == 1 && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
      out.frameNumbers.push_back(std::atoi(w[0].c_str()));
      frames.emplace_back();
      continue;
    }
    if (frames.empty()) return why = "values before the first frame number", false;
    const auto bone = byName.find(w[0]);
    if (bone == byName.end()) return why = "values for an unknown bone " + w[0], false;
    const Bone& b = bones[size_t(bone->second)];
    if (w.size() != b.dofs.size() + 1) return why = "bone " + b.name + " has other than its dof count", false;
    Values& vals = frames.back()[bone->second];
    for (size_t i = 1; i < w.size(); ++i) {
      double v = 0;
      if (!number(w[i], v)) return why = "a value that is no number: " + w[i], false;
      vals.v.push_back(v);
      amcDigits = std::max(amcDigits, significantDigits(w[i]));
    }
  }
  // The AMC prints its numbers in shortest form: each rounds to half a unit
  // in the digit its longest numbers show.
  out.angleRounding = asfAngleRounding * angleFactor;
  for (const auto& frame : frames)
    for (const auto& [bone, vals] : frame)
      for (size_t i = 0; i < vals.v.size(); ++i) {
        const double r = significantPlace(vals.v[i], amcDigits);
        if (bones[size_t(bone)].dofs[i][0] == 't')
          out.translationRounding = std::max(out.translationRounding, r);
        else
          out.angleRounding = std::max(out.angleRounding, r * angleFactor);
      }

  for (const auto& frame : frames) {
    std::vector<Rigid> world(bones.size());
    std::vector<std::array<double, 3>> start(bones.size()), end(bones.size());
    std::map<std::string, JointPlace> places, ends;
    for (int b : order) {
      const Bone& bone = bones[size_t(b)];
      Rigid motion;
      double shift[3] = {0, 0, 0};
      const auto it = frame.find(b);
      if (it != frame.end())
        for (size_t i = 0; i < bone.dofs.size(); ++i) {
          const int a = axisOf(bone.dofs[i][1]);
          if (bone.dofs[i][0] == 't')
            shift[a] = it->second.v[i];
          else
            motion = Rigid::turn(a, it->second.v[i] * angleFactor) * motion;
        }
      const Rigid turn = rest[size_t(b)] * motion * restInverse[size_t(b)];
      if (bone.parent < 0) {
        world[size_t(b)] = turn;
        for (int a = 0; a < 3; ++a)
          start[size_t(b)][size_t(a)] = end[size_t(b)][size_t(a)] = position[a] + shift[a];
      } else {
        world[size_t(b)] = world[size_t(bone.parent)] * turn;
        start[size_t(b)] = end[size_t(bone.parent)];
        const double link[3] = {bone.length * bone.direction[0], bone.length * bone.direction[1],
                                bone.length * bone.direction[2]};
        const std::array<double, 3> d = world[size_t(b)].turned(link);
        for (int a = 0; a < 3; ++a) end[size_t(b)][size_t(a)] = start[size_t(b)][size_t(a)] + d[size_t(a)];
      }
      places[bone.name] = start[size_t(b)];
      if (bone.parent >= 0) ends[bone.name] = end[size_t(b)];
    }
    out.frames.push_back(places);
    out.ends.push_back(ends);
  }
  return true;
}

// ---- Motion Analysis HTR ----

inline bool readHtr(const std::string& text, PosedJoints& out, std::string& why) {
  using namespace skeletonfiles;
  struct Segment {
    std::string name;
    int parent = -1;  // -1 for GLOBAL
    double base[6] = {0, 0, 0, 0, 0, 0};
    double boneLength = 0;
    bool placed = false;
    std::vector<std::array<double, 7>> frames;  // Tx Ty Tz Rx Ry Rz SF
    std::vector<int> numbers;
  };
  out = PosedJoints();
  std::map<std::string, std::string> header;  // keys in lower case
  std::vector<Segment> segments;
  std::map<std::string, int> byName;
  std::istringstream in(text);
  std::string section;
  Segment* moving = nullptr;
  double translationPlace = 0, anglePlace = 0;  // in the file's units
  const auto values = [&](const std::vector<std::string>& w, double* v) {
    if (w.size() < 7) return false;
    for (int i = 0; i < 6; ++i) {
      if (!number(w[size_t(i) + 1], v[i])) return false;
      (i < 3 ? translationPlace : anglePlace) =
          std::max(i < 3 ? translationPlace : anglePlace, lastPlace(w[size_t(i) + 1]));
    }
    return true;
  };
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0][0] == '[') {
      const size_t close = w[0].find(']');
      if (close == std::string::npos) return why = "a section without ]: " + w[0], false;
      section = w[0].substr(1, close - 1);
      moving = nullptr;
      const std::string s = lower(section);
      if (s == "endoffile") break;
      if (s != "header" && s != "segmentnames&hierarchy" && s != "baseposition") {
        const auto it = byName.find(section);
        if (it == byName.end()) return why = "motion for an unknown segment " + section, false;
        moving = &segments[size_t(it->second)];
        if (!moving->frames.empty()) return why = "motion for " + section + " twice", false;
      }
      continue;
    }
    const std::string s = lower(section);
    if (s == "header") {
      if (w.size() < 2) return why = "a header entry without a value: " + w[0], false;
      header[lower(w[0])] = w[1];
    } else if (s == "segmentnames&hierarchy") {
      if (w.size() != 2) return why = "a hierarchy line of other than two names", false;
      Segment seg;
      seg.name = w[0];
      if (lower(w[1]) != "global") {
        const auto p = byName.find(w[1]);
        if (p == byName.end()) return why = "an unknown parent " + w[1], false;
        seg.parent = p->second;
      }
      out.depth[seg.name] = seg.parent < 0 ? 0 : out.depth[segments[size_t(seg.parent)].name] + 1;
      byName[seg.name] = int(segments.size());
      segments.push_back(seg);
    } else if (s == "baseposition") {
      const auto it = byName.find(w[0]);
      if (it == byName.end()) return why = "a base position of an unknown segment " + w[0], false;
      Segment& seg = segments[size_t(it->second)];
      if (w.size() != 8 || !values(w, seg.base) || !number(w[7], seg.boneLength))
        return why = "a short base position of " + w[0], false;
      translationPlace = std::max(translationPlace, lastPlace(w[7]));
      seg.placed = true;
    } else if (moving) {
      std::array<double, 7> v{};
      if (w.size() != 8 || !values(w, v.data()) || !number(w[7], v[6]))
        return why = "a short frame of " + moving->name, false;
      // SF rounds the bone's length with it.
      translationPlace = std::max(translationPlace, lastPlace(w[7]) * moving->boneLength);
      moving->numbers.push_back(std::atoi(w[0].c_str()));
      moving->frames.push_back(v);
    } else {
      return why = "a line outside every section: " + line, false;
    }
  }
  const std::string order = header["eulerrotationorder"];
  if (order.size() != 3 || axisOf(order[0]) < 0 || axisOf(order[1]) < 0 || axisOf(order[2]) < 0)
    return why = "no EulerRotationOrder of three axes", false;
  const std::string units = lower(header["calibrationunits"]);
  const double inches = units == "mm"   ? 1 / 25.4
                        : units == "cm" ? 1 / 2.54
                        : units == "m"  ? 1 / 0.0254
                        : units == "in" ? 1
                                        : 0;
  if (inches == 0) return why = "unknown CalibrationUnits " + units, false;
  const std::string rotation = lower(header["rotationunits"]);
  const double radians = rotation == "degrees" ? M_PI / 180 : rotation == "radians" ? 1 : 0;
  if (radians == 0) return why = "unknown RotationUnits " + rotation, false;
  const std::string boneAxis = header["bonelengthaxis"];
  if (boneAxis.size() != 1 || axisOf(boneAxis[0]) < 0) return why = "no BoneLengthAxis", false;
  double scale = 0;
  if (!number(header["scalefactor"], scale) || scale != 1) return why = "a ScaleFactor other than 1", false;
  const int frames = std::atoi(header["numframes"].c_str());
  if (std::atoi(header["numsegments"].c_str()) != int(segments.size()))
    return why = "NumSegments is not the hierarchy's count", false;
  for (const Segment& seg : segments) {
    if (!seg.placed) return why = "no base position of " + seg.name, false;
    if (int(seg.frames.size()) != frames) return why = seg.name + " has other than NumFrames frames", false;
    if (seg.numbers != segments[0].numbers) return why = seg.name + " numbers its frames apart", false;
  }
  out.translationRounding = translationPlace * inches;
  out.angleRounding = anglePlace * radians;
  const auto turned = [&](const double* angles) {
    Rigid r;
    for (char l : order) r = r * Rigid::turn(axisOf(l), angles[axisOf(l)] * radians);
    return r;
  };
  for (int f = 0; f < frames; ++f) {
    std::vector<Rigid> world(segments.size());
    std::map<std::string, JointPlace> places, ends;
    for (size_t k = 0; k < segments.size(); ++k) {
      const Segment& seg = segments[k];
      const std::array<double, 7>& v = seg.frames[size_t(f)];
      const Rigid local = Rigid::translation((seg.base[0] + v[0]) * inches, (seg.base[1] + v[1]) * inches,
                                             (seg.base[2] + v[2]) * inches) *
                          turned(seg.base + 3) * turned(v.data() + 3);
      world[k] = seg.parent < 0 ? local : world[size_t(seg.parent)] * local;
      places[seg.name] = {world[k].t[0], world[k].t[1], world[k].t[2]};
      double bone[3] = {0, 0, 0};
      bone[axisOf(boneAxis[0])] = seg.boneLength * v[6] * inches;
      const Rigid end = world[k] * Rigid::translation(bone[0], bone[1], bone[2]);
      ends[seg.name] = {end.t[0], end.t[1], end.t[2]};
    }
    out.frameNumbers.push_back(segments.empty() ? f + 1 : segments[0].numbers[size_t(f)]);
    out.frames.push_back(places);
    out.ends.push_back(ends);
  }
  return true;
}

}  // namespace pvtest
