#include "app/sample/FullBody.h"

#include <cmath>
#include <string>

#include "app/sample/SampleScene.h"

namespace {

const double kPi = 3.14159265358979323846;

enum Body {
  kPelvis,
  kAbdomen,
  kThorax,
  kHead,
  kLeftUpperArm,
  kLeftForearm,
  kLeftHand,
  kRightUpperArm,
  kRightForearm,
  kRightHand,
  kLeftThigh,
  kLeftShank,
  kLeftFoot,
  kRightThigh,
  kRightShank,
  kRightFoot,
  kBodyCount
};

// Transformation codes: 1..3 translations, 4..6 rotations about x, y, z.
enum { kTx = 1, kTy, kTz, kRx, kRy, kRz };

struct Joint {
  const char* name;
  int parent;
  VtPoint base;
  std::vector<int> codes;  // in the order they are applied
  VtPoint tip;
};

const std::vector<int> kBall = {kRz, kRy, kRx};
const std::vector<int> kTwoAxes = {kRz, kRx};
// The ankle turns the toes in and out, then bends: the heel and toe
// markers lie along the foot and could not tell its roll.
const std::vector<int> kAnkle = {kRy, kRx};

// Segment lengths of an adult of 69 inches (1.75 m): hip joints 36.5 above
// the floor, thigh and shank 16.9 each, ankles 2.7 above the floor,
// shoulder joints at 56.5, upper arm 12.8, forearm 10.1, hand 7.4, the top
// of the head at 69.
const double kThigh = 16.9, kShank = 16.9, kAnkleHeight = 2.7;

std::vector<Joint> joints() {
  std::vector<Joint> j(kBodyCount);
  j[kPelvis] = {"Pelvis", -1, VtPoint(0, 36.5f, 0), {kTx, kTy, kTz, kRy, kRz, kRx}, VtPoint()};
  j[kAbdomen] = {"Abdomen", kPelvis, VtPoint(0, 4.5f, -0.5f), kBall, VtPoint()};
  j[kThorax] = {"Thorax", kAbdomen, VtPoint(0, 9, -0.5f), kBall, VtPoint()};
  j[kHead] = {"Head", kThorax, VtPoint(0, 9.5f, 0), kBall, VtPoint(0, 9.5f, 0)};
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? 1.0f : -1.0f;  // the left side lies towards +x
    const char* arm[3] = {side == 0 ? "LeftUpperArm" : "RightUpperArm",
                          side == 0 ? "LeftForearm" : "RightForearm", side == 0 ? "LeftHand" : "RightHand"};
    const char* leg[3] = {side == 0 ? "LeftThigh" : "RightThigh", side == 0 ? "LeftShank" : "RightShank",
                          side == 0 ? "LeftFoot" : "RightFoot"};
    const int a = side == 0 ? kLeftUpperArm : kRightUpperArm;
    const int l = side == 0 ? kLeftThigh : kRightThigh;
    j[size_t(a)] = {arm[0], kThorax, VtPoint(8.5f * s, 6.5f, -0.5f), kBall, VtPoint()};
    // The elbow bends first, then the forearm twists about its own length.
    j[size_t(a + 1)] = {arm[1], a, VtPoint(0, -12.8f, 0), {kRx, kRy}, VtPoint()};
    j[size_t(a + 2)] = {arm[2], a + 1, VtPoint(0, -10.1f, 0), kTwoAxes, VtPoint(0, -7.4f, 0)};
    j[size_t(l)] = {leg[0], kPelvis, VtPoint(3.5f * s, 0, 0), kBall, VtPoint()};
    j[size_t(l + 1)] = {leg[1], l, VtPoint(0, float(-kThigh), 0), {kRx}, VtPoint()};
    j[size_t(l + 2)] = {leg[2], l + 1, VtPoint(0, float(-kShank), 0), kAnkle, VtPoint(0, -1.6f, 8.2f)};
  }
  return j;
}

// The blocks, as the left side has them; the right side's are mirrored.
void addSkin(std::vector<SampleSkinBlock>& out) {
  out.push_back({kPelvis, VtPoint(-5.5f, -2.5f, -4.3f), VtPoint(5.5f, 5.0f, 2.6f)});
  out.push_back({kAbdomen, VtPoint(-5.5f, 0, -4.5f), VtPoint(5.5f, 9.0f, 3.5f)});
  out.push_back({kThorax, VtPoint(-7.0f, 0, -4.5f), VtPoint(7.0f, 8.5f, 4.0f)});
  out.push_back({kHead, VtPoint(-3.2f, 0, -3.8f), VtPoint(3.2f, 9.5f, 4.0f)});
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? 1.0f : -1.0f;
    auto block = [&](int body, float x0, float y0, float z0, float x1, float y1, float z1) {
      const float a = s * x0, b = s * x1;
      out.push_back({body, VtPoint(std::fmin(a, b), y0, z0), VtPoint(std::fmax(a, b), y1, z1)});
    };
    const int a = side == 0 ? kLeftUpperArm : kRightUpperArm;
    const int l = side == 0 ? kLeftThigh : kRightThigh;
    block(a, -1.6f, -12.8f, -1.6f, 1.6f, 0, 1.6f);
    block(a + 1, -1.4f, -10.1f, -1.8f, 1.4f, 0, 1.8f);
    block(a + 2, -0.6f, -7.4f, -1.7f, 0.6f, 0, 1.7f);
    block(l, -2.6f, -16.9f, -2.6f, 2.6f, -1.0f, 2.6f);
    block(l + 1, -2.2f, -16.9f, -2.2f, 2.2f, -0.8f, 2.2f);
    block(l + 2, -1.8f, -2.6f, -2.2f, 1.8f, 0.5f, 8.2f);
  }
}

// Each marker lies on a face of its body's block. The two sides differ a
// little (the upper arm's and thigh's markers at other heights, the back
// offset on the right only), as the set is worn, so that the figure is not
// its own mirror image.
std::vector<SampleMarker> markers() {
  std::vector<SampleMarker> m = {
      {"LFHD", kHead, VtPoint(2.2f, 6.5f, 4.0f)},     {"RFHD", kHead, VtPoint(-2.2f, 6.5f, 4.0f)},
      {"LBHD", kHead, VtPoint(2.2f, 6.0f, -3.8f)},    {"RBHD", kHead, VtPoint(-2.2f, 6.0f, -3.8f)},
      {"C7", kThorax, VtPoint(0, 8.2f, -4.5f)},       {"T10", kAbdomen, VtPoint(0, 8.0f, -4.5f)},
      {"CLAV", kThorax, VtPoint(0, 7.5f, 4.0f)},      {"STRN", kAbdomen, VtPoint(0, 7.5f, 3.5f)},
      {"RBAK", kThorax, VtPoint(-3.5f, 4.0f, -4.5f)},
  };
  struct Side {
    const char* names[7];
    int upperArm;
    float s, upaHeight;
  };
  const Side arms[2] = {
      {{"LSHO", "LUPA", "LELB", "LFRM", "LWRA", "LWRB", "LFIN"}, kLeftUpperArm, 1.0f, -6.5f},
      {{"RSHO", "RUPA", "RELB", "RFRM", "RWRA", "RWRB", "RFIN"}, kRightUpperArm, -1.0f, -8.0f}};
  for (const Side& a : arms) {
    const float s = a.s;
    m.push_back({a.names[0], kThorax, VtPoint(6.8f * s, 8.5f, -0.5f)});
    m.push_back({a.names[1], a.upperArm, VtPoint(1.6f * s, a.upaHeight, 0.8f)});
    m.push_back({a.names[2], a.upperArm, VtPoint(1.6f * s, -12.4f, -0.2f)});
    m.push_back({a.names[3], a.upperArm + 1, VtPoint(1.4f * s, -4.5f, 0.4f)});
    // The wrist bar: thumb side forwards, little-finger side backwards.
    m.push_back({a.names[4], a.upperArm + 1, VtPoint(0.2f * s, -9.6f, 1.8f)});
    m.push_back({a.names[5], a.upperArm + 1, VtPoint(-0.2f * s, -9.6f, -1.8f)});
    m.push_back({a.names[6], a.upperArm + 2, VtPoint(0.6f * s, -6.0f, 0.3f)});
  }
  m.push_back({"LASI", kPelvis, VtPoint(4.7f, 3.5f, 2.6f)});
  m.push_back({"RASI", kPelvis, VtPoint(-4.7f, 3.5f, 2.6f)});
  m.push_back({"LPSI", kPelvis, VtPoint(1.8f, 4.3f, -4.3f)});
  m.push_back({"RPSI", kPelvis, VtPoint(-1.8f, 4.3f, -4.3f)});
  const Side legs[2] = {{{"LTHI", "LKNE", "LTIB", "LANK", "LHEE", "LTOE", ""}, kLeftThigh, 1.0f, -8.0f},
                        {{"RTHI", "RKNE", "RTIB", "RANK", "RHEE", "RTOE", ""}, kRightThigh, -1.0f, -6.0f}};
  for (const Side& l : legs) {
    const float s = l.s;
    m.push_back({l.names[0], l.upperArm, VtPoint(2.6f * s, l.upaHeight, 1.2f)});
    m.push_back({l.names[1], l.upperArm, VtPoint(2.6f * s, -16.2f, 0)});
    m.push_back({l.names[2], l.upperArm + 1, VtPoint(2.2f * s, l.upaHeight, 1.0f)});
    m.push_back({l.names[3], l.upperArm + 1, VtPoint(2.2f * s, -16.4f, -0.3f)});
    m.push_back({l.names[4], l.upperArm + 2, VtPoint(0, -1.6f, -2.2f)});
    m.push_back({l.names[5], l.upperArm + 2, VtPoint(0.3f * s, 0.5f, 6.0f)});
  }
  return m;
}

const char* const kAxis = "XYZ";

// Each rotation's range, as a person has it, by body and code. Flexion of
// the hip, shoulder and elbow is a negative turn about x (the limb goes
// forwards), of the knee a positive one: the knee never bends forwards.
// Abduction of a left limb is a positive turn about z, of a right one a
// negative one.
void rangeOf(int body, int code, float& low, float& high) {
  const bool right = (body >= kRightUpperArm && body <= kRightHand) || body >= kRightThigh;
  const int b = right ? body - 3 : body;  // the left limb's segment
  struct Range {
    int body, code;
    float low, high;
  };
  static const Range kRanges[] = {
      {kPelvis, kRz, -0.6f, 0.6f},       {kPelvis, kRx, -0.6f, 0.6f},       {kAbdomen, kRz, -0.6f, 0.6f},
      {kAbdomen, kRy, -0.7f, 0.7f},      {kAbdomen, kRx, -0.5f, 1.2f},      {kThorax, kRz, -0.4f, 0.4f},
      {kThorax, kRy, -0.5f, 0.5f},       {kThorax, kRx, -0.4f, 0.6f},       {kHead, kRz, -0.7f, 0.7f},
      {kHead, kRy, -1.3f, 1.3f},         {kHead, kRx, -1.0f, 1.0f},         {kLeftUpperArm, kRz, -0.6f, 2.8f},
      {kLeftUpperArm, kRy, -1.5f, 1.5f}, {kLeftUpperArm, kRx, -3.0f, 1.0f}, {kLeftForearm, kRx, -2.6f, 0.0f},
      {kLeftForearm, kRy, -1.4f, 1.4f},  {kLeftHand, kRz, -0.6f, 0.6f},     {kLeftHand, kRx, -1.2f, 1.2f},
      {kLeftThigh, kRz, -0.5f, 0.8f},    {kLeftThigh, kRy, -0.8f, 0.8f},    {kLeftThigh, kRx, -2.1f, 0.5f},
      {kLeftShank, kRx, 0.0f, 2.5f},     {kLeftFoot, kRy, -0.6f, 0.6f},     {kLeftFoot, kRx, -0.6f, 0.9f},
  };
  low = -HUGE_VALF;
  high = HUGE_VALF;
  for (const Range& r : kRanges)
    if (r.body == b && r.code == code) {
      low = r.low;
      high = r.high;
    }
  // A right limb's abduction and axial turn are the left's mirrored.
  if (right && (code == kRz || code == kRy)) {
    const float l = low;
    low = -high;
    high = -l;
  }
}

// Empty where the codes keep the default order (translations, z, y, x);
// else all six codes, translations first, then the rotations as applied,
// then those the body lacks.
std::vector<int> orderOf(const std::vector<int>& codes) {
  static const int kDefault[6] = {kTx, kTy, kTz, kRz, kRy, kRx};
  size_t k = 0;
  for (int d : kDefault)
    if (k < codes.size() && codes[k] == d) ++k;
  if (k == codes.size()) return {};
  std::vector<int> order = {kTx, kTy, kTz};
  for (int c : codes)
    if (c > kTz) order.push_back(c);
  for (int d : kDefault) {
    bool have = false;
    for (int c : order) have |= c == d;
    if (!have) order.push_back(d);
  }
  return order;
}

FullBodyFigure makeFigure() {
  FullBodyFigure f;
  const std::vector<Joint> js = joints();
  static std::vector<std::string> names;  // the variables' names live as long as the program
  const bool first = names.empty();
  int sysVar = 0;
  for (size_t b = 0; b < js.size(); ++b) {
    const Joint& j = js[b];
    SampleBody body{j.name, j.parent, j.base, {}, {}, j.tip};
    for (int code : j.codes) {
      body.dofs.push_back(SampleDof{code, ++sysVar});
      if (first)
        names.push_back(std::string(j.name) + (code <= 3 ? " translate " : " rotate ") +
                        kAxis[(code - 1) % 3]);
      if (code >= kRx) {
        float low, high;
        rangeOf(int(b), code, low, high);
        if (std::isfinite(low)) f.limits.push_back(SampleLimit{sysVar, low, high});
      }
    }
    f.orders.push_back(orderOf(j.codes));
    f.bodies.push_back(body);
  }
  for (const std::string& n : names) f.sysVarNames.push_back(n.c_str());
  f.markers = markers();
  for (const SampleMarker& m : f.markers) f.bodies[size_t(m.body)].markers.push_back(m.local);
  addSkin(f.skin);
  return f;
}

}  // namespace

FullBodyFigure fullBodyFigure() {
  static const FullBodyFigure figure = makeFigure();
  return figure;
}

double fullBodyLegLength() { return kThigh + kShank + kAnkleHeight; }

std::vector<float> fullBodyWalkPose(double seconds) {
  // One stride a second; the heading goes round once in four.
  const double p = 2.0 * kPi * seconds;
  const double heading = 2.0 * kPi * seconds / kFullBodyWalkSeconds;
  const double radius = kFullBodyWalkRadius;
  const double sp = std::sin(p), s2 = std::sin(2.0 * p), c2 = std::cos(2.0 * p);
  auto knee = [](double phase) {
    const double u = 0.5 + 0.5 * std::sin(phase);
    return 0.12 + 0.55 * u * u;
  };
  std::vector<double> v = {// Pelvis: on the circle, bobbing twice a stride; heading, list, tilt.
                           -radius * std::cos(heading), -0.4 + 0.6 * c2, radius * std::sin(heading),
                           heading + 0.08 * sp, 0.06 * sp, 0.05 + 0.03 * s2,
                           // Abdomen, thorax (z, y, x): counter-turning the pelvis, leaning a little.
                           0.03 * sp, -0.06 * sp, 0.05 + 0.03 * s2, -0.03 * sp, -0.05 * sp, 0.04,
                           // Head: steady, looking a little into the turn.
                           0.02, 0.12 + 0.08 * sp, -0.1 + 0.03 * s2,
                           // Left arm: abducted enough to clear the hip, swinging against the left leg.
                           0.14 + 0.03 * sp, 0.1, 0.35 * sp, -(0.35 + 0.15 * (1.0 + std::sin(p + 0.5))),
                           0.3 + 0.1 * sp, 0.05, 0.1 * std::sin(p + 0.3),
                           // Right arm, mirrored, half a stride later.
                           -(0.14 - 0.03 * sp), -0.1, -0.35 * sp, -(0.35 + 0.15 * (1.0 - std::sin(p + 0.5))),
                           -(0.3 - 0.1 * sp), -0.05, -0.1 * std::sin(p + 0.3),
                           // Left leg: hip (z, y, x), knee, ankle (y, x).
                           0.05 * sp, 0.08 * std::sin(p + 0.7), -(0.15 + 0.42 * sp), knee(p + 2.2), 0.05 * sp,
                           0.15 * std::sin(p + 1.0),
                           // Right leg.
                           0.05 * sp, -0.08 * std::sin(p + 0.7), -(0.15 - 0.42 * sp), knee(p + 2.2 + kPi),
                           0.05 * sp, -0.15 * std::sin(p + 1.0)};
  std::vector<float> out;
  out.reserve(v.size());
  for (double x : v) out.push_back(float(x) + 0.0f);
  return out;
}
