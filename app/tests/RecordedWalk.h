#pragma once
// A recorded motion the tests write themselves: the BVH of a walk with a
// side turn and an arm swing, in a common naming scheme and in centimetres,
// its joints in any order of the figure's bodies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/FullBody.h"
#include "app/sample/SampleScene.h"

namespace pvtest {

// Column-form rotations: a row vector turned by the figure's codes in order
// is p Ra^T Rb^T ..., i.e. the column product Ra Rb ... of its turns.
struct M3 {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
inline M3 mul(const M3& a, const M3& b) {
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}
inline M3 about(int axis, double a) {
  M3 r;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  r.m[i][i] = std::cos(a);
  r.m[i][j] = -std::sin(a);
  r.m[j][i] = std::sin(a);
  r.m[j][j] = std::cos(a);
  return r;
}
// BVH's "Zrotation Xrotation Yrotation": L = Rz Rx Ry, in degrees.
inline void zxy(const M3& l, double out[3]) {
  out[1] = std::asin(std::max(-1.0, std::min(1.0, l.m[2][1])));
  out[0] = std::atan2(-l.m[0][1], l.m[1][1]);
  out[2] = std::atan2(-l.m[2][0], l.m[2][2]);
  for (int k = 0; k < 3; ++k) out[k] *= 180.0 / M_PI;
}

inline M3 transposed(const M3& a) {
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}
// 1 for a body of the left arm, -1 of the right, 0 for any other.
inline int armOf(const char* name) {
  const std::string n = name;
  const bool arm = n.find("Arm") != std::string::npos || n.find("Forearm") != std::string::npos ||
                   n.find("Hand") != std::string::npos;
  return !arm ? 0 : n.rfind("Left", 0) == 0 ? 1 : -1;
}

// The figure's own names in a scheme that BVH files commonly use.
inline const std::map<std::string, std::string> kCommonNames = {
    {"Pelvis", "Hips"},         {"Abdomen", "Spine"},          {"Thorax", "Spine1"},
    {"Head", "Head"},           {"LeftUpperArm", "LeftArm"},   {"LeftForearm", "LeftForeArm"},
    {"LeftHand", "LeftHand"},   {"RightUpperArm", "RightArm"}, {"RightForearm", "RightForeArm"},
    {"RightHand", "RightHand"}, {"LeftThigh", "LeftUpLeg"},    {"LeftShank", "LeftLeg"},
    {"LeftFoot", "LeftFoot"},   {"RightThigh", "RightUpLeg"},  {"RightShank", "RightLeg"},
    {"RightFoot", "RightFoot"}};

constexpr double kCm = 2.54;

// A walk straight ahead that turns a quarter to the left in its second
// second, the arms swinging against the legs: the built-in walk's joints
// on a path of the test's own.
inline std::vector<std::vector<float>> walkWithATurn(int frames, double rate) {
  std::vector<std::vector<float>> out;
  double x = 0, z = -30;
  for (int f = 0; f < frames; ++f) {
    const double t = f / rate;
    std::vector<float> pose = fullBodyWalkPose(t);
    const double u = std::min(1.0, std::max(0.0, t - 1.0));
    const double heading = 0.5 * M_PI * (3 * u * u - 2 * u * u * u);
    pose[0] = float(x);
    pose[2] = float(z);
    pose[3] = float(heading + 0.08 * std::sin(2 * M_PI * t));
    out.push_back(pose);
    x += 45.0 / rate * std::sin(heading);
    z += 45.0 / rate * std::cos(heading);
  }
  return out;
}

// The BVH of the poses: the figure's bones in centimetres under the common
// names, every joint with "Zrotation Xrotation Yrotation", its children in
// the given order of the figure's bodies.
// With `tpose` the arms stand out sideways at rest, as most BVH files have
// them: their bones and turns are the figure's seen from that rest.
inline std::string bvhOf(const std::vector<std::vector<float>>& poses, double rate,
                         const std::vector<int>& order,
                         const std::map<std::string, std::string>& names = kCommonNames, bool tpose = false) {
  const FullBodyFigure figure = fullBodyFigure();
  const std::vector<SampleBody>& bodies = figure.bodies;
  std::ostringstream out;
  std::vector<int> written;  // bodies in the order their channels come
  std::function<void(int, int)> joint = [&](int b, int depth) {
    const std::string pad(size_t(depth) * 2, ' ');
    const SampleBody& body = bodies[size_t(b)];
    out << pad << (body.parent < 0 ? "ROOT " : "JOINT ") << names.at(body.name) << "\n" << pad << "{\n";
    VtPoint o = body.parent < 0 ? VtPoint() : body.base;
    const int arm = armOf(body.name);
    if (tpose && arm != 0 && std::string(body.name).find("UpperArm") == std::string::npos)
      o = VtPoint(-arm * o.y, 0, 0);  // down the arm becomes out to its side
    out << pad << "  OFFSET " << o.x * kCm << " " << o.y * kCm << " " << o.z * kCm << "\n";
    out << pad << "  CHANNELS " << (body.parent < 0 ? "6 Xposition Yposition Zposition " : "3 ")
        << "Zrotation Xrotation Yrotation\n";
    written.push_back(b);
    bool leaf = true;
    for (int c : order)
      if (bodies[size_t(c)].parent == b) {
        joint(c, depth + 1);
        leaf = false;
      }
    if (leaf)
      out << pad << "  End Site\n"
          << pad << "  {\n"
          << pad << "    OFFSET " << body.tip.x * kCm << " " << body.tip.y * kCm << " " << body.tip.z * kCm
          << "\n"
          << pad << "  }\n";
    out << pad << "}\n";
  };
  out << "HIERARCHY\n";
  joint(0, 0);
  char line[64];
  snprintf(line, sizeof line, "%.10f", 1.0 / rate);
  out << "MOTION\nFrames: " << poses.size() << "\nFrame Time: " << line << "\n";
  for (const std::vector<float>& pose : poses) {
    for (int b : written) {
      const SampleBody& body = bodies[size_t(b)];
      M3 local;
      for (const SampleDof& d : body.dofs)
        if (d.code >= 4) local = mul(local, about(d.code - 4, pose[size_t(d.sysVar - 1)]));
      if (body.parent < 0)
        out << (body.base.x + pose[0]) * kCm << " " << (body.base.y + pose[1]) * kCm << " "
            << (body.base.z + pose[2]) * kCm << " ";
      // From the T: Qc turns the figure's hanging bone onto the file's.
      const int arm = tpose ? armOf(body.name) : 0;
      if (arm != 0) {
        const M3 q = about(2, arm * M_PI / 2), qt = transposed(q);
        const std::string n = body.name;
        if (n.find("UpperArm") != std::string::npos)
          local = mul(local, qt);
        else if (n.find("Forearm") != std::string::npos)
          local = mul(mul(q, local), qt);
        else
          local = mul(q, local);
      }
      double angles[3];
      zxy(local, angles);
      char text[128];
      snprintf(text, sizeof text, "%.9f %.9f %.9f ", angles[0], angles[1], angles[2]);
      out << text;
    }
    out << "\n";
  }
  return out.str();
}

inline std::vector<int> figureOrder() {
  std::vector<int> order;
  for (int b = 0; b < int(fullBodyFigure().bodies.size()); ++b) order.push_back(b);
  return order;
}

}  // namespace pvtest
