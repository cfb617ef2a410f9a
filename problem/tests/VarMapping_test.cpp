/*
 * Checks how a variable mapping stores its terms, compares itself with another, removes terms and
 * survives copying. A mapping is either driven by one variable, whose id is in varId, or is a
 * combination of a constant and a list of terms, which varId marks with a negative number. The
 * tests build the first kind with plain() and the second with combination(), and read the
 * variables back through sysVarIds().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "problem/VhBasicVarMapping.h"
#include "problem/tests/ProbDefBuilders.h"

namespace {

using pvtest::combination;
using pvtest::toVector;
typedef VhBasicVarMapping<float> Mapping;

Mapping plain(int id, float constant = 0.0f) {
  Mapping m = Mapping::variable(id);
  m.constant = constant;
  return m;
}

TEST(VarMapping, DefaultIsUndriven) {
  Mapping m;
  EXPECT_EQ(0, m.varId);
  EXPECT_EQ(0.0f, m.constant);
  EXPECT_EQ(0, m.termCount());
  EXPECT_EQ(0, m.sysVarIds().count());
}

TEST(VarMapping, Equality) {
  struct Case {
    const char* what;
    Mapping a, b;
    bool equal;
  };
  const float nan = std::nanf("");
  // The constant counts for combinations but not for a mapping driven by one variable. Terms are
  // compared in order, so the same terms swapped are unequal, and a NaN constant makes a mapping
  // unequal even to its twin.
  std::vector<Case> cases = {
      {"constants alone, equal", combination(2.5f, {}), combination(2.5f, {}), true},
      {"constants alone, different", combination(2.5f, {}), combination(2.0f, {}), false},
      {"one variable, constants ignored", plain(3, 1.0f), plain(3, 2.0f), true},
      {"different variables", plain(3), plain(4), false},
      {"same terms", combination(1, {{2, 0.5f}, {3, 1}}), combination(1, {{2, 0.5f}, {3, 1}}), true},
      {"term coefficient", combination(1, {{2, 0.5f}}), combination(1, {{2, 0.25f}}), false},
      {"term variable", combination(1, {{2, 0.5f}}), combination(1, {{3, 0.5f}}), false},
      {"term order", combination(1, {{2, 1}, {3, 1}}), combination(1, {{3, 1}, {2, 1}}), false},
      {"NaN constant", combination(nan, {}), combination(nan, {}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.equal, c.a == c.b) << c.what;
    // Both operators must stay exact opposites, for NaN too.
    EXPECT_EQ(!c.equal, c.a != c.b) << c.what;
  }
  // Term counts that differ while the ids agree (a hand-built mapping).
  Mapping a = combination(1, {{2, 1}});
  Mapping b = a;
  b.appendTerm(3, 1.0f);
  EXPECT_FALSE(a == b);
}

// For a combination varId is -1 minus the number of terms: one term gives -2, none gives -1.
// Removal returns how many terms went and must bring varId up to date.
TEST(VarMapping, RemoveTermsOfRecordsTheRemainingCount) {
  Mapping one = combination(0.5f, {{5, 1.0f}});
  ASSERT_EQ(-2, one.varId);
  EXPECT_EQ(0, one.removeTermsOf({7}));
  EXPECT_EQ(-2, one.varId);
  EXPECT_EQ(1, one.removeTermsOf({5}));
  EXPECT_EQ(-1, one.varId);
  EXPECT_EQ(0, one.termCount());

  // Variable 2 occurs twice and both terms go, which leaves one term and so -2.
  Mapping three = combination(0, {{2, 1}, {3, 2}, {2, 3}});
  EXPECT_EQ(2, three.removeTermsOf({2}));
  EXPECT_EQ(-2, three.varId);
  EXPECT_EQ(std::vector<int>{3}, toVector(three.sysVarIds()));
}

TEST(VarMapping, SysVarIds) {
  EXPECT_EQ(std::vector<int>{7}, toVector(plain(7).sysVarIds()));
  // Ids come in the order of the terms, and repeated ones are kept.
  EXPECT_EQ((std::vector<int>{4, 2, 4}), toVector(combination(0, {{4, 1}, {2, 1}, {4, 2}}).sysVarIds()));
  EXPECT_TRUE(toVector(combination(3, {}).sysVarIds()).empty());
}

TEST(VarMapping, CopiesAreDeep) {
  Mapping original = combination(1.5f, {{1, 2.0f}, {2, 3.0f}});
  Mapping copy(original);
  // If the copy shared its terms with the original, clearing it would empty both.
  copy.clearTerms();
  EXPECT_EQ(2, original.termCount());
  Mapping assigned;
  assigned = original;
  assigned.appendTerm(9, 1.0f);
  EXPECT_EQ(2, original.termCount());
  EXPECT_EQ((std::vector<int>{1, 2}), toVector(original.sysVarIds()));
  const Mapping& self = assigned;
  assigned = self;  // self-assignment keeps the terms
  EXPECT_EQ(3, assigned.termCount());
  assigned.appendTerms(assigned.terms);  // appending its own list doubles it once
  EXPECT_EQ(6, assigned.termCount());
}

// Mappings live in arrays that move their storage as they grow; the terms
// must survive every move.
TEST(VarMapping, ArraysOfMappingsKeepTheirTermsThroughGrowth) {
  VtArray<Mapping> array(6);
  for (int i = 0; i < 6; ++i) array[i] = combination(float(i), {{i + 1, 1.0f}});
  for (int i = 0; i < 200; ++i) array.append(combination(0, {{i, 2.0f}, {i + 1, 3.0f}}));
  VtArray<Mapping> copy(array);
  // Shrinks the source after the copy is made; the copy must keep all 206 mappings, 6 from the
  // start and 200 appended, with terms of its own.
  array.setCount(3);
  EXPECT_EQ(206, copy.count());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::vector<int>{i + 1}, toVector(copy[i].sysVarIds()));
  EXPECT_EQ((std::vector<int>{199, 200}), toVector(copy.last().sysVarIds()));
  EXPECT_TRUE(array[2] == copy[2]);
}

}  // namespace
