// The system-variable limits: single limits, editing, merging, equality and
// the check against a problem definition.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "problem/tests/ProbDefBuilders.h"

namespace {

using namespace pvtest;

class SysVarLimits : public ProbDefTest {};

// In entry order and with duplicates, which the tests on adding and merging depend on.
std::vector<int> limitIds(const VhLimitData& d) {
  std::vector<int> out;
  for (const VhSysVarLimit* l : d.limitEntries()) out.push_back(l->id);
  return out;
}

// Each limit has only an upper bound, equal to its id, so a copied bound still shows which id it
// had before a shift.
VhLimitData withLimits(std::vector<int> ids) {
  VhLimitData d;
  for (int id : ids) d.setUpper(id, float(id));
  return d;
}

// The mode adds 1 for an upper and 2 for a lower bound: switching the lower on turns 1 into 3,
// switching the upper off turns 3 into 2. Modes outside 0 to 3, here 5 and -1, are left alone.
TEST_F(SysVarLimits, ModeSwitches) {
  struct Case {
    int mode;
    bool lower, on;
    int after;
  } cases[] = {
      {0, true, true, 2},  {1, true, true, 3},   {3, true, false, 1},  {2, true, false, 0},
      {0, false, true, 1}, {2, false, true, 3},  {1, false, false, 0}, {3, false, false, 2},
      {3, true, true, 3},  {0, false, false, 0}, {5, true, true, 5},   {-1, false, false, -1},
  };
  for (const Case& c : cases) {
    VhSysVarLimit l(4);
    l.mode = c.mode;
    // The switches return the mode from before the change.
    EXPECT_EQ(c.mode, c.lower ? l.setHasLower(c.on) : l.setHasUpper(c.on));
    EXPECT_EQ(c.after, l.mode) << c.mode << (c.lower ? " lower " : " upper ") << c.on;
  }
  VhSysVarLimit l(9);
  l.mode = 3;
  l.lowerWeight = 2.0f;
  l.reset();
  EXPECT_EQ(0, l.id);
  EXPECT_EQ(0, l.mode);
  EXPECT_TRUE(l.lowerWeight.isNull());
}

TEST_F(SysVarLimits, LimitEquality) {
  VhSysVarLimit a(3);
  // Only the upper bound is in force, so the lower value set below must not count in comparisons.
  // Weights do count, even for a bound not in force.
  a.mode = 1;
  a.upper = 2.0f;
  a.lower = -1.0f;
  struct Case {
    const char* what;
    void (*change)(VhSysVarLimit&);
    bool equal;
  } cases[] = {
      {"lower out of force", [](VhSysVarLimit& l) { l.lower = 5.0f; }, true},
      {"upper", [](VhSysVarLimit& l) { l.upper = 2.5f; }, false},
      {"upper NaN", [](VhSysVarLimit& l) { l.upper = std::nanf(""); }, false},
      {"mode", [](VhSysVarLimit& l) { l.mode = 3; }, false},
      {"id", [](VhSysVarLimit& l) { l.id = 4; }, false},
      {"weight present on one side", [](VhSysVarLimit& l) { l.lowerWeight = 1.0f; }, false},
  };
  for (const Case& c : cases) {
    VhSysVarLimit b(a);
    c.change(b);
    EXPECT_EQ(c.equal, a == b) << c.what;
  }
  VhSysVarLimit w(a), v(a);
  w.upperWeight = 0.5f;
  v.upperWeight = 0.5f;
  EXPECT_TRUE(w == v);
  v.upperWeight = std::nanf("");
  // A plain copy, yet unequal, because a NaN weight does not equal itself.
  w = v;
  EXPECT_FALSE(w == v);
}

TEST_F(SysVarLimits, SetEquality) {
  VhLimitData a = withLimits({1, 2}), b = withLimits({1, 2});
  // Entries without a bound in force and includes are both ignored by equality, so neither
  // addition makes a difference.
  b.limitFor(5);  // no bound in force
  EXPECT_TRUE(a == b);
  b.addInclude("x.lim", 3);
  EXPECT_TRUE(a == b);
  b.findLimit(2)->lower = 9.0f;  // not in force for an upper-only limit
  EXPECT_TRUE(a == b);
  b.findLimit(2)->upper = 9.0f;
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == withLimits({1}));
  // The same limits in another order are not equal.
  EXPECT_FALSE(a == withLimits({2, 1}));
}

TEST_F(SysVarLimits, Editing) {
  VhLimitData d;
  // Returns the entry's earlier mode: 0 for one just created, then 2 once the lower bound is
  // there.
  EXPECT_EQ(0, d.setLower(5, -1.0f));
  ASSERT_EQ(std::vector<int>{5}, limitIds(d));
  EXPECT_EQ(2, d.findLimit(5)->mode);
  EXPECT_EQ(2, d.setUpper(5, 1.0f));
  EXPECT_EQ(3, d.findLimit(5)->mode);
  EXPECT_EQ(1.0f, d.findLimit(5)->upper);
  // Setting a weight creates the entry but puts no bound in force.
  d.setLowerWeight(6, 2.0f);
  VhSysVarLimit* six = d.findLimit(6);
  ASSERT_NE(nullptr, six);
  EXPECT_EQ(0, six->mode);
  EXPECT_EQ(2.0f, six->lowerWeight.value());
  EXPECT_EQ(six, d.limitFor(6));
  d.setUpperWeight(5, 0.5f);
  EXPECT_EQ(3, d.findLimit(5)->mode);

  // Appends without looking for the id, so 5 is now there twice; removeLimit(5) then takes out
  // both.
  d.addLimit(VhSysVarLimit(5));
  d.addLimit(VhSysVarLimit(8));
  EXPECT_EQ((std::vector<int>{5, 6, 5, 8}), limitIds(d));
  EXPECT_EQ(8, d.maxSysVarId());
  d.removeLimit(5);
  EXPECT_EQ((std::vector<int>{6, 8}), limitIds(d));
  // Id 9 is not in the set and is passed over.
  d.removeLimits({8, 9});
  EXPECT_EQ(std::vector<int>{6}, limitIds(d));

  VhLimitData copy(d);
  EXPECT_TRUE(copy == d);
  // The copy has entries of its own, so changing one set leaves the other alone.
  EXPECT_NE(copy.findLimit(6), d.findLimit(6));
  d.clear();
  EXPECT_EQ(0, d.maxSysVarId());
}

// Renumbering follows the old-to-new table and never reads outside it.
TEST_F(SysVarLimits, RenumberingMapsThroughTheTable) {
  VhLimitData d;
  for (int id : {1, 3, 0, -4, 7, std::numeric_limits<int>::min()}) d.addLimit(VhSysVarLimit(id));
  // The table is indexed by id - 1: id 1 becomes 2 and id 3 becomes 1. Ids outside 1 to 3 become
  // 0. The smallest int is among them because subtracting 1 from it would overflow, so the range
  // must be checked first.
  d.renumberSysVars(VtArray<int>{2, 0, 1});
  EXPECT_EQ((std::vector<int>{2, 1, 0, 0, 0, 0}), limitIds(d));
}

TEST_F(SysVarLimits, MergeShiftsTheSecondSet) {
  const VhLimitData a = withLimits({1, 2, 3}), b = withLimits({1, 2});
  struct Case {
    int offset;
    std::vector<int> ids;
  } cases[] = {{-1, {1, 2, 3, 4, 5}}, {10, {1, 2, 3, 11, 12}}, {3, {1, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    VhLimitData m;
    EXPECT_TRUE(m.merge(a, b, c.offset));
    EXPECT_EQ(c.ids, limitIds(m)) << c.offset;
    // Copies keep their bounds.
    EXPECT_EQ(1.0f, m.limitEntries()[3]->upper) << c.offset;
  }
  EXPECT_TRUE(messages().empty());

  VhLimitData m = withLimits({9});
  m.addInclude("x.lim", -1);
  EXPECT_FALSE(m.merge(a, b, 1));
  EXPECT_EQ(std::vector<std::string>{"Sys var id 2 cannot have more than one set of limits."}, messages());
  // A failed merge empties the target, so its former limit 9 and its include are gone, while the
  // inputs stay whole.
  EXPECT_EQ(0, m.limitCount());
  EXPECT_EQ(0, m.includeCount());
  EXPECT_EQ(3, a.limitCount());

  // The result may replace one of the inputs.
  VhLimitData self = withLimits({1, 2});
  // The target is also both inputs, so they must be read before it is cleared. Ids 1 and 2 shifted
  // by 2 become 3 and 4.
  EXPECT_TRUE(self.merge(self, self, -1));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), limitIds(self));
}

TEST_F(SysVarLimits, CheckAgainstAProblemDefinition) {
  VhProbDefData p;
  for (int id = 1; id <= 7; ++id) addVar(p, id, ("v" + std::to_string(id)).c_str());
  const VhLimitData d = withLimits({1, 2, 7});
  EXPECT_TRUE(d.checkProblemDefinition(p));
  EXPECT_TRUE(p.checkLimits(d));
  EXPECT_TRUE(messages().empty());
  // The array holds pointers, so the variable is deleted before its slot is removed. Index 6 is
  // variable 7, which leaves 6 as the last one, below the highest limit.
  delete p.sysVars[6];
  p.sysVars.removeAt(6);
  EXPECT_FALSE(p.checkLimits(d));
  EXPECT_EQ(
      std::vector<std::string>{"There are limits for sysvar 7, but the last sysvar in the probdef is 6\n"},
      messages());
}

}  // namespace
