/*
 * Factorises small matrices and judges the result by what stays the same whichever signs the
 * vectors take: the singular values, the rank, and the product of the factors compared with the
 * input. One helper fills the inputs, a second multiplies the factors back, and a third reduces
 * two matrices to their largest element difference, which the tests hold against a tolerance.
 * Empty, rank-deficient and non-finite inputs have cases of their own. The last test covers the
 * random number functions, whose generator is shared state and is therefore seeded before
 * sequences are compared.
 */
#include "toolkit/math/VtSVD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtRandom.h"

namespace {

class VtSVDTest : public ::testing::Test {
 protected:
  // The handler is global to the process, so entries from an earlier test would otherwise still be
  // there.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Elements are filled in storage order, and the list must not hold more than rows × cols of them:
// the loop doesn't compare its length with the matrix.
VtFloatMatrix matrix(int rows, int cols, std::initializer_list<float> v) {
  VtFloatMatrix a(rows, cols);
  int i = 0;
  for (float x : v) a.values[i++] = x;
  return a;
}

// U·diag(s)·Vᵀ over the first min(nu, n) singular values.
VtFloatMatrix recompose(const VtSVD& d) {
  VtFloatMatrix a(d.m, d.n);
  // A 3x5 matrix has four values in s but only three columns in U; k = 3 keeps the column index
  // inside U.
  const int k = std::min(d.nu, d.n);
  for (int i = 0; i < d.m; ++i)
    for (int j = 0; j < d.n; ++j) {
      // Summed in double, so the product is rounded to float just once.
      double sum = 0;
      for (int l = 0; l < k; ++l) sum += double(d.U.at(i, l)) * d.s[l] * d.V.at(j, l);
      a.at(i, j) = float(sum);
    }
  return a;
}

float maxDifference(const VtFloatMatrix& a, const VtFloatMatrix& b) {
  float d = 0;
  for (int i = 0; i < a.values.count(); ++i) d = std::fmax(d, std::fabs(a.values[i] - b.values[i]));
  return d;
}

TEST_F(VtSVDTest, DiagonalGivesSortedValuesAndSignedPermutations) {
  const VtFloatMatrix a = matrix(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
  const VtSVD d(a, false, true, true);
  EXPECT_TRUE(d.converged());
  ASSERT_EQ(d.s.count(), 3);
  EXPECT_FLOAT_EQ(d.s[0], 3);
  EXPECT_FLOAT_EQ(d.s[1], 2);
  EXPECT_FLOAT_EQ(d.s[2], 1);
  // The sign of a vector is free, so only magnitudes are compared, and exactly: a diagonal input
  // needs no rotation that could round.
  for (const VtFloatMatrix* q : {&d.U, &d.V})
    for (int i = 0; i < 9; ++i) {
      const float x = std::fabs(q->values[i]);
      EXPECT_TRUE(x == 0.0f || x == 1.0f) << x;
    }
  EXPECT_LT(maxDifference(recompose(d), a), 1e-6f);
  EXPECT_EQ(d.rank(), 3);
}

TEST_F(VtSVDTest, RandomMatricesOfEveryShapeRecompose) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> uni(-2, 2);
  struct Shape {
    int m, n;
    bool thin;
  } shapes[] = {{3, 3, false}, {5, 3, false}, {5, 3, true}, {3, 5, false},
                {1, 4, false}, {4, 1, true},  {8, 8, false}};
  for (const Shape& sh : shapes) {
    VtFloatMatrix a(sh.m, sh.n);
    for (int i = 0; i < a.values.count(); ++i) a.values[i] = uni(rng);
    const VtSVD d(a, sh.thin, true, true);
    EXPECT_TRUE(d.converged());
    // For 3x5 this is min(4, 5) = 4 and for 1x4 it is 2: a wide matrix gets one value more than it
    // has rows.
    EXPECT_EQ(d.s.count(), std::min(sh.m + 1, sh.n));
    EXPECT_EQ(d.nu, sh.thin && sh.m >= sh.n ? sh.n : sh.m);
    // Only the first min(m, n) values are compared, which leaves out the extra one of a wide
    // matrix.
    for (int i = 0; i + 1 < std::min(sh.m, sh.n); ++i) EXPECT_GE(d.s[i], d.s[i + 1]);
    EXPECT_LT(maxDifference(recompose(d), a), 1e-5f) << sh.m << "x" << sh.n;
  }
}

TEST_F(VtSVDTest, WideMatrixHasTrailingZeroAndSquareV) {
  const VtSVD d(matrix(2, 3, {1, 2, 3, 4, 5, 6}), false, true, true);
  ASSERT_EQ(d.s.count(), 3);
  EXPECT_EQ(d.s[2], 0.0f);
  EXPECT_EQ(d.V.rows, 3u);
  EXPECT_EQ(d.V.cols, 3u);
  EXPECT_EQ(d.U.rows, 2u);
  EXPECT_EQ(d.U.cols, 2u);
  EXPECT_EQ(d.rank(), 2);
}

TEST_F(VtSVDTest, RankOfEqualRowsAndOfZero) {
  // The first two rows are equal and the third is independent of them, hence rank 2.
  EXPECT_EQ(VtSVD(matrix(3, 3, {1, 2, 3, 1, 2, 3, 0, 1, 5}), false, true, true).rank(), 2);
  EXPECT_EQ(VtSVD(VtFloatMatrix(3, 3), false, false, false).rank(), 0);
  EXPECT_EQ(VtSVD(VtFloatMatrix(0, 3), false, true, true).rank(), 0);
  EXPECT_EQ(VtSVD(VtFloatMatrix(3, 0), false, true, true).s.count(), 0);
}

TEST_F(VtSVDTest, PseudoInverse) {
  const VtFloatMatrix a = matrix(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
  const VtFloatMatrix x = VtSVD(a, false, true, true).pseudoInverse(true);
  const VtFloatMatrix inverse = matrix(3, 3, {0.75f, 0.5f, 0.25f, 0.5f, 1, 0.5f, 0.25f, 0.5f, 0.75f});
  EXPECT_LT(maxDifference(x, inverse), 1e-5f);

  const VtFloatMatrix zero = VtSVD(VtFloatMatrix(2, 3), false, true, true).pseudoInverse(false);
  EXPECT_EQ(zero.rows, 3u);
  EXPECT_EQ(zero.cols, 2u);
  for (int i = 0; i < zero.values.count(); ++i) EXPECT_EQ(zero.values[i], 0.0f);

  // A tall matrix: X·A is the identity.
  const VtFloatMatrix tall = matrix(3, 2, {1, 0, 0, 1, 1, 1});
  // The columns are independent, so X·A is the 2x2 identity; A·X is 3x3 of rank 2 and could not be
  // one.
  const VtFloatMatrix p = VtSVD(tall, true, true, true).pseudoInverse(true);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += p.at(i, k) * tall.at(k, j);
      EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-5);
    }

  // Without the vectors there is no pseudo-inverse to give.
  const VtFloatMatrix none = VtSVD(a, false, false, true).pseudoInverse(true);
  EXPECT_TRUE(std::isnan(none.values[0]));
}

TEST_F(VtSVDTest, NonFiniteInputEndsWithNonFiniteResult) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    const VtSVD d(matrix(3, 3, {1, 2, 3, 4, bad, 6, 7, 8, 10}), false, true, true);
    EXPECT_FALSE(d.converged());
    for (int i = 0; i < d.s.count(); ++i) EXPECT_TRUE(std::isnan(d.s[i]));
    EXPECT_TRUE(std::isnan(d.U.values[0]));
    EXPECT_EQ(d.rank(), 0);
    EXPECT_TRUE(std::isnan(d.pseudoInverse(true).values[4]));
  }
  // Finite elements whose squares overflow a float: the iteration is
  // bounded and ends all the same.
  const VtSVD huge(matrix(2, 2, {3e38f, 3e38f, -3e38f, 3e38f}), false, true, true);
  // Either outcome of converged() is accepted; the test is that the constructor returns.
  SUCCEED() << huge.converged();
}

TEST_F(VtSVDTest, VectorsNotWantedAreLeftAlone) {
  VtSVD d;
  d.U = matrix(1, 1, {42});
  // The flags are thin, U wanted, V wanted. U keeps its 1x1 content although the input is 2x2.
  d.compute(matrix(2, 2, {1, 2, 3, 4}), false, false, true);
  EXPECT_EQ(d.U.values[0], 42.0f);
  EXPECT_EQ(d.V.rows, 2u);
}

TEST_F(VtSVDTest, RandomDraws) {
  VtRandomSeed(11);
  float first[20];
  for (float& x : first) x = VtRandomUniform(-1, 1);
  VtRandomSeed(11);
  for (float x : first) EXPECT_EQ(VtRandomUniform(-1, 1), x);

  bool seen[6] = {};
  for (int i = 0; i < 2000; ++i) {
    const float u = VtRandomUniform(0, 1);
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    const int k = VtRandomInt(0, 6);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 6);
    seen[k] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  // Rounding up to b is drawn again.
  EXPECT_EQ(VtRandomInterpolate(2147483647, 0, 1), 1.0f);
  EXPECT_EQ(VtRandomInterpolate(0, 3, 5), 3.0f);
  // An empty range ends at once.
  EXPECT_EQ(VtRandomUniform(2, 2), 2.0f);
  // With a equal to b no value lies below b, so a itself is returned; an infinite b gives a as
  // well.
  EXPECT_EQ(VtRandomInt(4, 4), 4);
  EXPECT_EQ(VtRandomUniform(1, std::numeric_limits<float>::infinity()), 1.0f);

  double sum = 0, squares = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const double g = VtRandomGaussian();
    sum += g;
    squares += g * g;
  }
  // The mean of 20000 draws has a standard error of about 0.007 and the mean square one of 0.01,
  // so 0.05 leaves at least five of them.
  EXPECT_NEAR(sum / n, 0, 0.05);
  EXPECT_NEAR(squares / n, 1, 0.05);
}

}  // namespace
