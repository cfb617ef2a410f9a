/*
 * Checks number arrays that can be built from a count, a first value and a step, and that support
 * arithmetic and comparison element by element. Operands may differ in length, and then the left
 * one decides how many elements count.
 */
#include "toolkit/VtIntArray.h"

#include <gtest/gtest.h>

#include <limits>

#include "toolkit/VtExceptionHandler.h"

namespace {

class VtIntArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

template <class A>
void expectElements(const A& a,
                    std::initializer_list<typename std::remove_reference<decltype(a[0])>::type> v) {
  // A failed check leaves this helper at once, so the loop below never reads past the end of a
  // shorter array.
  ASSERT_EQ(a.count(), int(v.size()));
  int i = 0;
  for (auto x : v) EXPECT_EQ(a[i++], x) << "index " << i - 1;
}

TEST_F(VtIntArrayTest, RangeConstructors) {
  // Count 4, first 10, step -3: 10, 7, 4, 1. A count of zero or less gives an empty array.
  expectElements(VtIntArray(4, 10, -3), {10, 7, 4, 1});
  expectElements(VtFloatArray(3, 1.0f, 0.5f), {1.0f, 1.5f, 2.0f});
  EXPECT_EQ(VtIntArray(0, 1, 1).count(), 0);
  EXPECT_EQ(VtIntArray(-2, 1, 1).count(), 0);
  // The float steps are summed, not multiplied.
  const VtFloatArray f(11, 0.0f, 0.1f);
  float s = 0;
  for (int i = 0; i < 10; ++i) s += 0.1f;
  EXPECT_EQ(f[10], 0.0f + s);
}

TEST_F(VtIntArrayTest, ArithmeticWithNumbersAndArrays) {
  // Integer division drops the remainder: 1/2, 2/2 and 3/2 give 0, 1 and 1.
  expectElements(VtIntArray(3, 1, 1) / 2, {0, 1, 1});
  expectElements(VtIntArray(3, 1, 1) * VtIntArray(3, 2, 0), {2, 4, 6});
  expectElements(VtIntArray(3, 1, 1) + 10, {11, 12, 13});
  expectElements(VtIntArray(3, 1, 1) - VtIntArray(3, 1, 1), {0, 0, 0});
  VtFloatArray f(2, 1.0f, 1.0f);
  f *= 3.0f;
  f -= 1.0f;
  f /= VtFloatArray(2, 2.0f, 0.0f);
  expectElements(f, {1.0f, 2.5f});
  // The left operand keeps its own value where the right one has none.
  VtIntArray longer(3, 1, 1);
  longer += VtIntArray(2, 10, 0);
  expectElements(longer, {11, 12, 3});
}

TEST_F(VtIntArrayTest, EqualityOverThisArraysCount) {
  // Only the left array's elements are compared, so swapping the operands can change the answer:
  // 1, 2 equals 1, 2, 3 but not the reverse, and an empty left side equals anything.
  EXPECT_TRUE(VtIntArray(2, 1, 1) == VtIntArray(3, 1, 1));
  EXPECT_FALSE(VtIntArray(3, 1, 1) == (VtIntArray(3, 1, 1) + VtIntArray{0, 0, 1}));
  EXPECT_FALSE(VtIntArray(3, 1, 1) == VtIntArray(2, 1, 1));
  EXPECT_TRUE(VtIntArray() == VtIntArray(2, 1, 1));
  EXPECT_TRUE(VtIntArray().allEqual(5));
  EXPECT_TRUE(VtIntArray(3, 5, 0).allEqual(5));
  EXPECT_FALSE(VtIntArray(3, 5, 1).allEqual(5));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is unequal even to itself, so an array holding it never passes.
  EXPECT_FALSE(VtFloatArray(1, nan, 0.0f).allEqual(nan));
}

TEST_F(VtIntArrayTest, IsAPlainArray) {
  VtIntArray a(2, 7, 1);
  VtArray<int>& base = a;
  base.append(9);
  expectElements(a, {7, 8, 9});
  const VtIntArray copy = base;
  expectElements(copy, {7, 8, 9});
}

}  // namespace
