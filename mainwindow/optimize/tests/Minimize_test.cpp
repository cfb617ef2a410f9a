// The line and direction-set minimisers on objectives written here, with
// their traces.
#include "mainwindow/optimize/Minimize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// An objective from a lambda, keeping every point it was asked about.
class Objective : public Function {
 public:
  explicit Objective(std::function<float(const VtArray<float>&)> f) : f_(std::move(f)) {}
  float evaluate(const VtArray<float>& p) override {
    std::vector<float> point;
    for (int i = 0; i < p.count(); ++i) point.push_back(p[i]);
    points.push_back(point);
    return f_(p);
  }
  std::vector<std::vector<float>> points;

 private:
  std::function<float(const VtArray<float>&)> f_;
};

VtArray<float> vec(std::vector<float> v) {
  VtArray<float> out;
  for (float x : v) out.append(x);
  return out;
}

size_t count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Runs the line search from the parameters' own error; the trace is kept.
struct Line {
  float error = 0;
  float step = 0;
  std::string trace;
  VtArray<float> parameters;
  Line(Objective& f, std::vector<float> start, std::vector<float> direction, float initialStep)
      : parameters(vec(start)) {
    error = f.evaluate(parameters);
    f.points.clear();
    testing::internal::CaptureStderr();
    step = lineMinimize(error, parameters, vec(direction), f, initialStep);
    trace = testing::internal::GetCapturedStderr();
  }
};

TEST(LineMinimize, FlatObjectiveGivesUpAboveAStepOf1000) {
  Objective flat([](const VtArray<float>&) { return 2.0f; });
  Line line(flat, {5.0f}, {1.0f}, 1.0f);
  ASSERT_EQ(flat.points.size(), 19u);
  float s = 1.0f;
  for (const std::vector<float>& p : flat.points) {
    EXPECT_FLOAT_EQ(p[0], 5.0f + s);
    s *= 1.5f;
  }
  EXPECT_NE(line.trace.find("No minimum found."), std::string::npos);
  EXPECT_EQ(line.step, 0.0f);
  EXPECT_EQ(line.parameters[0], 5.0f);
  EXPECT_EQ(line.error, 2.0f);
}

// Decreasing all the way out: lower errors are met, but no point is
// taken, so the error must stay the one the parameters have.
TEST(LineMinimize, GivingUpKeepsTheEntryError) {
  Objective down([](const VtArray<float>& p) { return -p[0]; });
  Line line(down, {0.0f}, {1.0f}, 1.0f);
  EXPECT_NE(line.trace.find("No minimum found."), std::string::npos);
  EXPECT_EQ(line.parameters[0], 0.0f);
  EXPECT_EQ(line.error, 0.0f);
}

TEST(LineMinimize, AWorseFirstTrialSearchesBackward) {
  Objective f([](const VtArray<float>& p) { return (p[0] + 2.0f) * (p[0] + 2.0f); });
  Line line(f, {0.0f}, {1.0f}, 1.0f);
  EXPECT_NEAR(line.step, -2.0f, 1e-4);
  EXPECT_NEAR(line.parameters[0], -2.0f, 1e-4);
  EXPECT_NEAR(line.error, 0.0f, 1e-6);
  EXPECT_EQ(f.points[1][0], -1.0f);  // backward from minus the initial step
}

TEST(LineMinimize, OneParabolicStepLandsOnAQuadraticsMinimum) {
  // Along the direction (2, 1) the minimum lies at step 1.5.
  Objective f([](const VtArray<float>& p) {
    return (p[0] - 3.0f) * (p[0] - 3.0f) + (p[1] - 1.5f) * (p[1] - 1.5f) + 1.0f;
  });
  Line line(f, {0.0f, 0.0f}, {2.0f, 1.0f}, 0.25f);
  EXPECT_EQ(count(line.trace, "current_step="), 1u) << line.trace;
  EXPECT_NEAR(line.step, 1.5f, 1e-4);
  EXPECT_NEAR(line.parameters[0], 3.0f, 1e-4);
  EXPECT_NEAR(line.parameters[1], 1.5f, 1e-4);
  EXPECT_NEAR(line.error, 1.0f, 1e-6);
  EXPECT_NE(line.trace.find("step2=0.84375, error2=3.15332\n"), std::string::npos) << line.trace;
}

// Cases that used to loop for ever end, leaving the parameters finite.
TEST(LineMinimize, DegenerateSearchesEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float step : {0.0f, nan, inf, -inf}) {
    Objective f([](const VtArray<float>& p) { return p[0] * p[0]; });
    Line line(f, {1.0f}, {1.0f}, step);
    EXPECT_TRUE(f.points.empty()) << step;
    EXPECT_EQ(line.step, 0.0f);
    EXPECT_EQ(line.parameters[0], 1.0f);
  }
  {
    // A negative step expands the other way and still ends.
    Objective flat([](const VtArray<float>&) { return 1.0f; });
    Line line(flat, {0.0f}, {1.0f}, -1.0f);
    EXPECT_EQ(line.step, 0.0f);
  }
  {
    // Not a number everywhere, the start too: no trial is better.
    Objective f([nan](const VtArray<float>&) { return nan; });
    Line line(f, {0.0f}, {1.0f}, 1.0f);
    EXPECT_NE(line.trace.find("No minimum found."), std::string::npos);
    EXPECT_EQ(line.parameters[0], 0.0f);
  }
  {
    // Not a number beyond 0.5: such trials count as worse, so the bracket
    // closes on the finite side instead of expanding to the bound.
    Objective f([nan](const VtArray<float>& p) { return p[0] > 0.5f ? nan : (p[0] - 0.3f) * (p[0] - 0.3f); });
    Line line(f, {0.0f}, {1.0f}, 1.0f);
    EXPECT_EQ(line.trace.find("No minimum found."), std::string::npos) << line.trace;
    EXPECT_GT(line.parameters[0], 0.0f);
    EXPECT_LE(line.parameters[0], 0.5f);
    EXPECT_LT(line.error, 0.09f);
  }
}

void minimizes(Objective& f, std::vector<float> start, const std::vector<float>& minimum) {
  VtArray<float> p = vec(start);
  VtArray<float> steps(int(start.size()), 1.0f);
  testing::internal::CaptureStderr();
  directionSetMinimize(p, steps, f);
  const std::string trace = testing::internal::GetCapturedStderr();
  for (size_t i = 0; i < minimum.size(); ++i) EXPECT_NEAR(p[int(i)], minimum[i], 1e-3) << i;
  EXPECT_NE(trace.find("Starting error = "), std::string::npos);
  EXPECT_NE(trace.find("Final travel = "), std::string::npos);
}

TEST(DirectionSetMinimize, ReachesTheMinimumOfCoupledQuadratics) {
  Objective two([](const VtArray<float>& p) {
    const float x = p[0] - 1.0f, y = p[1] + 2.0f;
    return 3.0f * x * x + 2.0f * x * y + y * y;
  });
  minimizes(two, {0.0f, 0.0f}, {1.0f, -2.0f});

  const std::vector<float> centre = {0.5f, -1.0f, 2.0f, 0.0f, 3.0f, -0.25f};
  Objective six([&centre](const VtArray<float>& p) {
    float e = 0.0f;
    for (int i = 0; i < 6; ++i) {
      const float d = p[i] - centre[size_t(i)];
      const float next = p[(i + 1) % 6] - centre[size_t((i + 1) % 6)];
      e += float(i + 1) * d * d + 0.5f * d * next;
    }
    return e;
  });
  minimizes(six, std::vector<float>(6, 0.0f), centre);
}

TEST(DirectionSetMinimize, NoParametersEndAfterTheFirstPass) {
  Objective f([](const VtArray<float>&) { return 4.0f; });
  VtArray<float> p, steps;
  testing::internal::CaptureStderr();
  directionSetMinimize(p, steps, f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Starting error = 4\nmax travel = 0\n");
}

TEST(DirectionSetMinimize, StopBeforeTheFirstPassOnlyEvaluatesTheStart) {
  Objective f([](const VtArray<float>& p) { return (p[0] - 1.0f) * (p[0] - 1.0f); });
  VtArray<float> p = vec({0.0f}), steps = vec({1.0f});
  int checks = 0;
  testing::internal::CaptureStderr();
  directionSetMinimize(p, steps, f, [&checks] {
    ++checks;
    return true;
  });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Starting error = 1\n");
  EXPECT_EQ(f.points.size(), 1u);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(p[0], 0.0f);
}

// Stopping after some passes keeps what they reached. On coupled quadratics
// (minimum at 1, -2) the first pass from 0, 0 minimises along x with y = 0
// (6(x - 1) + 4 = 0: x = 1/3), then along y (2(x - 1) + 2(y + 2) = 0:
// y = -4/3), then along the pass's travel (1/3, -4/3) · t from there, where
// 9 f = 11 t² - 8 t + 8 is least at t = 4/11: (5/11, -20/11). Told to stop,
// it stops there, short of the minimum.
TEST(DirectionSetMinimize, StopKeepsWhatWasReached) {
  Objective f([](const VtArray<float>& p) {
    const float x = p[0] - 1.0f, y = p[1] + 2.0f;
    return 3.0f * x * x + 2.0f * x * y + y * y;
  });
  VtArray<float> p = vec({0.0f, 0.0f}), steps = vec({0.5f, 0.5f});
  int passes = 0;
  testing::internal::CaptureStderr();
  directionSetMinimize(p, steps, f, [&passes] { return ++passes > 1; });
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(passes, 2);
  size_t ends = 0;
  for (size_t at = trace.find("max travel = "); at != std::string::npos;
       at = trace.find("max travel = ", at + 1))
    ++ends;
  EXPECT_EQ(ends, 1u) << trace;
  EXPECT_NEAR(p[0], 5.0f / 11.0f, 1e-3);
  EXPECT_NEAR(p[1], -20.0f / 11.0f, 1e-3);
}

}  // namespace
