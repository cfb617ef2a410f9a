#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtAuctionAssignment.h"

namespace {

class AuctionTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

struct Problem {
  int rows, columns;
  VtArray<VtDArray<int>> candidates;
  VtArray<VtDArray<float>> costs;

  Problem(int r, int c) : rows(r), columns(c), candidates(r), costs(r) {}
  // Candidate lists are ended by -1 as the callers build them.
  void add(int row, int column, float cost) {
    VtDArray<int>& cand = candidates[row];
    if (cand.count() > 0 && cand.last() == -1) cand.setCount(cand.count() - 1);
    cand.append(column);
    cand.append(-1);
    costs[row].append(cost);
  }
};

float solve(const Problem& p, VtDArray<int>& assignment) {
  VtAuctionAssignment auction(p.rows, p.columns);
  assignment.setCount(p.rows);
  return auction.solve(assignment, p.costs, p.candidates);
}

// The assignment is a matching over candidates whose costs sum to the total.
void expectConsistent(const Problem& p, const VtDArray<int>& assignment, float total) {
  std::vector<int> owner(p.columns, -1);
  double sum = 0;
  for (int r = 0; r < p.rows; ++r) {
    const int c = assignment[r];
    if (c < 0) continue;
    ASSERT_LT(c, p.columns);
    EXPECT_EQ(owner[c], -1) << "column " << c << " given twice";
    owner[c] = r;
    bool found = false;
    for (int i = 0; i < p.costs[r].count(); ++i)
      if (p.candidates[r][i] == c) {
        sum += p.costs[r][i];
        found = true;
        break;
      }
    EXPECT_TRUE(found) << "row " << r << " took a column it did not bid for";
  }
  EXPECT_NEAR(sum, total, 1e-3 * std::max(1.0, std::fabs(sum)));
}

// Least total over all partial matchings, by dynamic programming over rows
// and the set of columns used.
double bruteForce(const Problem& p) {
  const int full = 1 << p.columns;
  std::vector<double> best(full, 0.0), next(full);
  for (int r = p.rows - 1; r >= 0; --r) {
    for (int used = 0; used < full; ++used) {
      double b = best[used];
      for (int i = 0; i < p.costs[r].count(); ++i) {
        const int c = p.candidates[r][i];
        if (used & (1 << c)) continue;
        b = std::min(b, p.costs[r][i] + best[used | (1 << c)]);
      }
      next[used] = b;
    }
    best.swap(next);
  }
  return best[0];
}

TEST_F(AuctionTest, SmallCases) {
  VtDArray<int> a;
  {
    Problem p(1, 2);
    p.add(0, 0, -5);
    p.add(0, 1, -3);
    EXPECT_FLOAT_EQ(solve(p, a), -5);
    EXPECT_EQ(a[0], 0);
  }
  {
    // Row 0 takes the column first and is outbid by row 1.
    Problem p(2, 1);
    p.add(0, 0, -5);
    p.add(1, 0, -9);
    EXPECT_FLOAT_EQ(solve(p, a), -9);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], 0);
  }
  {
    // A displaced row bids again and takes its second choice.
    Problem p(2, 2);
    p.add(0, 0, -5);
    p.add(0, 1, -4);
    p.add(1, 0, -9);
    EXPECT_FLOAT_EQ(solve(p, a), -13);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 0);
  }
  {
    // Costs that are not negative are never taken; a row without
    // candidates stays unassigned.
    Problem p(3, 2);
    p.add(0, 0, 0);
    p.add(0, 1, 2);
    p.add(2, 1, -1);
    EXPECT_FLOAT_EQ(solve(p, a), -1);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], -1);
    EXPECT_EQ(a[2], 1);
  }
  {
    // The list ends at its first negative entry; columns out of range are
    // passed over; a missing row list counts as empty.
    Problem p(2, 2);
    p.candidates[0] = VtArray<int>{7, -1, 0};
    p.costs[0] = VtArray<float>{-8, -8, -8};
    p.candidates.setCount(1);
    VtAuctionAssignment auction(2, 2);
    a.setCount(2);
    EXPECT_FLOAT_EQ(auction.solve(a, p.costs, p.candidates), 0);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], -1);
  }
}

TEST_F(AuctionTest, MatchesBruteForceWithinRowsTimesEpsilon) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 400; ++trial) {
    const int rows = 1 + int(rng() % 8), columns = 1 + int(rng() % 8);
    Problem p(rows, columns);
    std::uniform_real_distribution<float> cost(-10.0f, 1.0f);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if (rng() % 3 != 0) p.add(r, c, trial % 4 == 0 ? -float(1 + rng() % 3) : cost(rng));  // ties too
    VtDArray<int> a;
    const float total = solve(p, a);
    expectConsistent(p, a, total);
    const double optimum = bruteForce(p);
    const double slack = rows * (0.01 / rows) + 1e-4;
    EXPECT_GE(total, optimum - 1e-4) << "trial " << trial;
    EXPECT_LE(total, optimum + slack) << "trial " << trial << ": " << total << " vs " << optimum;
  }
}

TEST_F(AuctionTest, EndsWhenLargeTiedPricesSwallowEpsilon) {
  // Row 0 lifts the first column's price to about 1e6, where eps (0.005)
  // is far below the float step; both rows then tie on it and would trade
  // it for ever if the price could not rise.
  Problem p(2, 2);
  p.add(0, 0, -2e6f);
  p.add(0, 1, -1e6f);
  p.add(1, 0, -2e6f);
  p.add(1, 1, -1e6f);
  VtDArray<int> a;
  VtAuctionAssignment auction(2, 2);
  a.setCount(2);
  const float total = auction.solve(a, p.costs, p.candidates);
  EXPECT_FLOAT_EQ(total, -3e6f);
  EXPECT_NE(a[0], a[1]);
  EXPECT_LT(auction.bids(), 1000);
  // The same object solves again from scratch.
  EXPECT_FLOAT_EQ(auction.solve(a, p.costs, p.candidates), -3e6f);
}

TEST_F(AuctionTest, SquaredPixelDistancesOverAWideRadius) {
  // Globs and predicted markers with costs d² - R² for R = 300: prices in
  // the tens of thousands, many near-ties.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 512);
  const int globs = 40, markers = 30;
  const float R2 = 300.0f * 300.0f;
  std::vector<float> gx(globs), gy(globs), mx(markers), my(markers);
  for (int i = 0; i < globs; ++i) gx[i] = pos(rng), gy[i] = pos(rng);
  for (int j = 0; j < markers; ++j) mx[j] = float(int(pos(rng))), my[j] = float(int(pos(rng)));
  Problem p(globs, markers);
  for (int i = 0; i < globs; ++i)
    for (int j = 0; j < markers; ++j) {
      const float d2 = (gx[i] - mx[j]) * (gx[i] - mx[j]) + (gy[i] - my[j]) * (gy[i] - my[j]);
      if (d2 < R2) p.add(i, j, d2 - R2);
    }
  VtDArray<int> a;
  const float total = solve(p, a);
  expectConsistent(p, a, total);
}

}  // namespace
