/*
 * Applies rename rules to sample names and checks the results, including the names a rule must
 * leave as they are.
 */
#include "toolkit/VtRenameRule.h"

#include <gtest/gtest.h>

namespace {

TEST(VtRenameRule, PrefixesAndSuffixes) {
  struct Case {
    // The arguments are old prefix, new prefix, old suffix and new suffix: "_l" to "Left" turns
    // "arm_l" into "armLeft". A name without the old prefix, like "rfemur" for "l", stays
    // unchanged.
    VtRenameRule rule;
    const char* name;
    const char* renamed;
  } cases[] = {
      {VtRenameRule("", "L_", "", ""), "femur", "L_femur"},
      {VtRenameRule("l", "L_", "", ""), "lfemur", "L_femur"},
      {VtRenameRule("l", "L_", "", ""), "rfemur", "rfemur"},
      {VtRenameRule("", "", "_l", "Left"), "arm_l", "armLeft"},
      {VtRenameRule("", "", "", ".1"), "arm", "arm.1"},
      {VtRenameRule("arm", "", "", ""), "arm", "arm"},  // an empty result keeps the name
      {VtRenameRule("x", "x", "", ""), "xa", "xa"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.rule.apply(c.name).chars(), c.renamed) << c.name;
  VtRenameRule rule("", "p_", "", "");
  rule.leaveAlone("root");
  EXPECT_STREQ(rule.apply("root").chars(), "root");
  EXPECT_TRUE(rule.apply(VtStr()).isNull());
  EXPECT_FALSE(VtRenameRule().changesPrefix() || VtRenameRule().changesSuffix());
}

}  // namespace
