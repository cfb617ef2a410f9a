#include "tracking/Bfgs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tracking/BfgsSelfTest.h"
#include "tracking/tests/TrackingTestImages.h"

namespace {

using pvtrack::TrackingTest;

class BfgsTest : public TrackingTest {};

// Captures what is written to std::cerr while alive.
class CerrCapture {
 public:
  CerrCapture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(old_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* old_;
};

// An objective given by a callback on the parameters, recording each
// point at which it was evaluated.
class Recorded : public BFGS::Function {
 public:
  using Eval = std::function<float(const VtArray<float>& x, VtArray<float>& g)>;
  Recorded(int n, Eval eval) : n_(n), eval_(std::move(eval)) {}
  int dimension() const override { return n_; }
  float value(const VtArray<float>& x) override {
    VtArray<float> g(n_, 0.0f);
    return eval_(x, g);
  }
  float gradient(VtArray<float>& g, const VtArray<float>& x) override {
    std::vector<float> p(x.begin(), x.end());
    points.push_back(p);
    return eval_(x, g);
  }
  std::vector<std::vector<float>> points;

 private:
  int n_;
  Eval eval_;
};

// (x0 - 1)^2 + 10 (x1 + 2)^2 + 0.5 (x0 - x1)^2.
float quadratic(const VtArray<float>& x, VtArray<float>& g) {
  const float a = x[0] - 1.0f, b = x[1] + 2.0f, c = x[0] - x[1];
  g[0] = 2.0f * a + c;
  g[1] = 20.0f * b - c;
  return a * a + 10.0f * b * b + 0.5f * c * c;
}

TEST_F(BfgsTest, MinimisesAQuadraticAndCountsOnlyGradientCalls) {
  VtArray<float> x(2, 0.0f);
  BFGS bfgs(x);
  Recorded f(2, quadratic);
  const float e = bfgs.minimize(f);
  // The minimum from the normal equations 3 x0 - x1 = 2, -x0 + 21 x1 = -40.
  const double a00 = 2 + 1, a01 = -1, a11 = 20 + 1, b0 = 2, b1 = -40;
  const double det = a00 * a11 - a01 * a01;
  const double x0 = (b0 * a11 - a01 * b1) / det, x1 = (a00 * b1 - a01 * b0) / det;
  EXPECT_NEAR(x[0], x0, 1e-3);
  EXPECT_NEAR(x[1], x1, 1e-3);
  VtArray<float> g(2, 0.0f);
  EXPECT_NEAR(e, quadratic(x, g), 1e-6);
  EXPECT_EQ(bfgs.nEvals(), 0);
  EXPECT_EQ(bfgs.nDerivs(), int(f.points.size()));
  EXPECT_GT(bfgs.iterations(), 1);
}

TEST_F(BfgsTest, ZeroGradientStartAndZeroDimensionFinishAtOnce) {
  {
    VtArray<float> x{1.0f, -2.0f};
    BFGS bfgs(x);
    Recorded f(2, [](const VtArray<float>&, VtArray<float>& g) {
      g[0] = g[1] = 0.0f;
      return 3.0f;
    });
    EXPECT_EQ(bfgs.minimize(f), 3.0f);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[1], -2.0f);
    EXPECT_EQ(bfgs.iterations(), 1);
    EXPECT_EQ(bfgs.nDerivs(), 1);
  }
  {
    VtArray<float> x;
    BFGS bfgs(x);
    Recorded f(0, [](const VtArray<float>&, VtArray<float>&) { return 7.0f; });
    EXPECT_EQ(bfgs.minimize(f), 7.0f);
    EXPECT_EQ(bfgs.nDerivs(), 1);
  }
}

TEST_F(BfgsTest, InvalidFullStepIsHalvedUntilFinite) {
  VtArray<float> x(1, 0.0f);
  BFGS bfgs(x);
  // (x - 1)^2, but FLT_MAX beyond x = 0.3: the first direction is +2, so the
  // trial steps 1, 0.5, 0.25, 0.125 reach 2, 1, 0.5, 0.25.
  Recorded f(1, [](const VtArray<float>& x, VtArray<float>& g) {
    if (x[0] > 0.3f) return FLT_MAX;
    g[0] = 2.0f * (x[0] - 1.0f);
    return (x[0] - 1.0f) * (x[0] - 1.0f);
  });
  bfgs.minimize(f);
  ASSERT_GE(f.points.size(), 5u);
  const float expected[] = {0.0f, 2.0f, 1.0f, 0.5f, 0.25f};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(f.points[k][0], expected[k]) << k;
  EXPECT_LE(x[0], 0.3f);
}

TEST_F(BfgsTest, AnObjectiveThatIsAlwaysInvalidStopsAfterTheHalvingCap) {
  VtArray<float> x(1, 0.0f);
  BFGS bfgs(x);
  Recorded f(1, [](const VtArray<float>& x, VtArray<float>& g) {
    g[0] = -1.0f;
    return x[0] == 0.0f ? 1.0f : FLT_MAX;
  });
  EXPECT_EQ(bfgs.minimize(f), 1.0f);
  EXPECT_EQ(x[0], 0.0f);
  EXPECT_EQ(bfgs.nDerivs(), 1 + BFGS::kMaxHalvings + 1);
}

// (x - 0.3)^2 up to x = 0.5, and beyond it a wall whose value is `height`
// and whose slope is still `slope`: the first trial (x = 0.6) lands on the
// wall. The cubic step back from such a trial rounds to 0 (or to a step
// far too short to show a decrease), which must not end the search.
TEST_F(BfgsTest, AStepBackFromATrialOnAWallStillReachesTheMinimum) {
  const struct { float height, slope; } walls[] = {{1e7f, -1e10f}, {1e5f, -1e8f}};
  for (const auto& wall : walls) {
    SCOPED_TRACE(testing::Message() << "wall " << wall.height << " slope " << wall.slope);
    VtArray<float> x(1, 0.0f);
    BFGS bfgs(x);
    Recorded f(1, [&](const VtArray<float>& p, VtArray<float>& g) {
      if (p[0] > 0.5f) {
        g[0] = wall.slope;
        return wall.height;
      }
      g[0] = 2.0f * (p[0] - 0.3f);
      return (p[0] - 0.3f) * (p[0] - 0.3f);
    });
    const float e = bfgs.minimize(f);
    EXPECT_NEAR(x[0], 0.3f, 1e-3f);
    EXPECT_LT(e, 1e-6f);
  }
}

// Every objective here would, without the limits, keep the single thread
// busy for ever; each minimisation runs in a child process with an alarm.
struct EndlessCase {
  const char* name;
  float (*eval)(const VtArray<float>& x, VtArray<float>& g);
  int maxCalls;  // gradient calls allowed
};

float nanAfterStart(const VtArray<float>& x, VtArray<float>& g) {
  g[0] = 2.0f * (x[0] - 1.0f);
  return x[0] == 0.0f ? 1.0f : std::numeric_limits<float>::quiet_NaN();
}
float infiniteAfterStart(const VtArray<float>& x, VtArray<float>& g) {
  g[0] = 2.0f * (x[0] - 1.0f);
  return x[0] == 0.0f ? 1.0f : std::numeric_limits<float>::infinity();
}
float nanEverywhere(const VtArray<float>&, VtArray<float>& g) {
  g[0] = std::numeric_limits<float>::quiet_NaN();
  return std::numeric_limits<float>::quiet_NaN();
}
float nanSlope(const VtArray<float>& x, VtArray<float>& g) {
  g[0] = x[0] == 0.0f ? -1.0f : std::numeric_limits<float>::quiet_NaN();
  return 1.0f - 0.1f * x[0];
}
// Keeps falling, but never enough for the steepness its slope claims: the
// step doubles until it has to stop somewhere.
float bottomless(const VtArray<float>& x, VtArray<float>& g) {
  g[0] = -1.0f;
  return -1e-6f * x[0];
}

TEST_F(BfgsTest, NonFiniteObjectivesEndTheMinimisation) {
  const EndlessCase cases[] = {{"NaN after start", nanAfterStart, 2},
                               {"infinite after start", infiniteAfterStart, 2},
                               {"NaN everywhere", nanEverywhere, 1},
                               {"NaN slope", nanSlope, 2},
                               {"bottomless", bottomless, 1 + BFGS::kMaxDoublings + 1}};
  for (const EndlessCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(20);
          VtArray<float> x(1, 0.0f);
          BFGS bfgs(x);
          Recorded f(1, c.eval);
          bfgs.minimize(f);
          const bool ok = bfgs.nDerivs() <= c.maxCalls && std::isfinite(x[0]);
          std::_Exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(BfgsTest, NanAfterStartKeepsTheStartPoint) {
  VtArray<float> x(1, 0.0f);
  BFGS bfgs(x);
  Recorded f(1, nanAfterStart);
  EXPECT_EQ(bfgs.minimize(f), 1.0f);
  EXPECT_EQ(x[0], 0.0f);
}

TEST_F(BfgsTest, SecondRunStartsAfreshWhereTheFirstEnded) {
  VtArray<float> x(2, 0.0f);
  BFGS bfgs(x);
  Recorded f(2, quadratic);
  const float first = bfgs.minimize(f);
  const float x0 = x[0], x1 = x[1];
  f.points.clear();
  const float second = bfgs.minimize(f);
  ASSERT_FALSE(f.points.empty());
  EXPECT_EQ(f.points[0][0], x0);
  EXPECT_EQ(f.points[0][1], x1);
  EXPECT_LE(second, first);
  EXPECT_EQ(bfgs.nDerivs(), int(f.points.size()));
}

TEST_F(BfgsTest, TraceAtVerbosityOneShowsIterationsAndCounters) {
  VtArray<float> x(2, 0.0f);
  BFGS bfgs(x);
  bfgs.setVerbosity(1);
  Recorded f(2, quadratic);
  std::string text;
  {
    CerrCapture capture;
    bfgs.minimize(f);
    text = capture.text();
  }
  EXPECT_EQ(text.rfind("current_error: 41\nIteration 0: error=41, deriv=", 0), 0u) << text;
  EXPECT_NE(text.find("Iteration 1: error="), std::string::npos);
  std::ostringstream tail;
  tail << "n_evals: 0\nn_derivs: " << bfgs.nDerivs() << "\n";
  EXPECT_EQ(text.substr(text.size() - tail.str().size()), tail.str());
}

// Reads "key" followed by a number out of the text at or after pos.
double numberAfter(const std::string& text, const std::string& key, size_t& pos) {
  pos = text.find(key, pos);
  if (pos == std::string::npos) return NAN;
  pos += key.size();
  return std::strtod(text.c_str() + pos, nullptr);
}

TEST_F(BfgsTest, SelfTestReachesTheKnownMinimum) {
  std::string text;
  {
    CerrCapture capture;
    bfgsSelfTest();
    text = capture.text();
  }
  size_t pos = 0;
  for (int j = 0; j < 20; ++j) {
    const double d = numberAfter(text, ": d=", pos);
    const double fd = numberAfter(text, ", fd=", pos);
    EXPECT_NEAR(d, fd, 2e-3 * std::max(1.0, std::fabs(d))) << "gradient " << j;
  }
  EXPECT_NE(text.find("Iteration 0: error="), std::string::npos);
  EXPECT_NE(text.find("H:\n"), std::string::npos);
  pos = 0;
  const double error = numberAfter(text, "\nerror=", pos);
  const double offset = numberAfter(text, "\ncoef_1=", pos);
  ASSERT_TRUE(std::isfinite(error) && std::isfinite(offset)) << text.substr(text.size() - 200);
  EXPECT_NEAR(error, offset, 1e-4 * std::max(1.0, std::fabs(offset)));
  EXPECT_NE(text.find(" iterations\n", pos), std::string::npos);
  // The same standard library gives the same run again.
  std::string again;
  {
    CerrCapture capture;
    bfgsSelfTest();
    again = capture.text();
  }
  EXPECT_EQ(text, again);
}

}  // namespace
