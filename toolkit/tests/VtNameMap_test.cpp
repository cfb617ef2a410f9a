/*
 * Checks how a VtNameMap rewrites names: its rules are plain fields set one by one, isActive()
 * tells whether they ask for a change, and map() returns the new name. Every table row starts from
 * a fresh map, so no rule carries over.
 */
#include "toolkit/VtNameMap.h"

#include <gtest/gtest.h>

namespace {

TEST(VtNameMapTest, PrefixAndSuffixRules) {
  struct Case {
    const char* prefixFrom;
    const char* prefixTo;
    const char* suffixFrom;
    const char* suffixTo;
    const char* name;
    const char* mapped;
  } cases[] = {
      {"L_", "R_", "", "", "L_arm", "R_arm"},
      {"L_", "R_", "", "", "xL_arm", "xL_arm"},
      {"", "new_", "", "", "arm", "new_arm"},
      {"", "", "_l", "_r", "arm_l", "arm_r"},
      {"", "", "_l", "_r", "_l", "_r"},
      {"", "", "", "_2", "arm", "arm_2"},
      {"L_", "R_", "_l", "_r", "L_arm_l", "R_arm_r"},
      {"arm", "", "", "", "arm", "arm"},  // would become empty: unchanged
      {"a", "b", "", "", "a", "b"},
  };
  for (const Case& c : cases) {
    VtNameMap m;
    m.prefixFrom = c.prefixFrom;
    m.prefixTo = c.prefixTo;
    m.suffixFrom = c.suffixFrom;
    m.suffixTo = c.suffixTo;
    EXPECT_TRUE(m.isActive());
    EXPECT_EQ(m.map(c.name), c.mapped) << c.name;
  }
}

TEST(VtNameMapTest, KeptNamesAndInactiveRules) {
  VtNameMap m;
  EXPECT_FALSE(m.isActive());
  EXPECT_EQ(m.map("L_arm"), "L_arm");
  m.prefixFrom = "L_";
  m.prefixTo = "R_";
  // Keeping a name twice stores it once, and a kept name wins over the prefix rule, which would
  // otherwise make R_root of it.
  m.keepName("L_root");
  m.keepName("L_root");
  EXPECT_EQ(m.keep.count(), 1);
  EXPECT_EQ(m.map("L_root"), "L_root");
  EXPECT_EQ(m.map("L_leg"), "R_leg");
  EXPECT_TRUE(m.map(VtStr()).isNull());
}

}  // namespace
