/*
 * Computes per-body scalings for a three-body chain from sections of scale entries and compares
 * each body's factors and position correction as text. Every entry names a bone, holds its scale
 * operations and says whether it compensates for its parent, its children or both. Factors
 * multiply down the chain unless compensated, while a child's position follows the scaled length
 * of its parent either way. The skeleton is read afresh before each test.
 */
#include "interchange/VaASFScaling.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// hips (1) at (1, 2, 3); spine (2) on the root along Y, length 10; neck (3)
// on the spine, so at (0, 10, 0) in the spine's frame.
const char* const kChain =
    ":version 2.10\n:name t\n:units\n  mass kg\n  length in\n  angle deg\n"
    ":root\n  id 1\n  name hips\n  axis xyz\n  order tx ty tz rz ry rx\n  position (1, 2, 3)\n"
    "  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    id 2\n    name spine\n    direction 0 1 0\n    length 10\n    axis 0 0 0 xyz\n  end\n"
    "  begin\n    id 3\n    name neck\n    direction 1 0 0\n    length 4\n    axis 0 0 0 xyz\n  end\n"
    ":hierarchy\n  begin\n    hips spine\n    spine neck\n  end\n";

// The scale of a body's scaling along X, Y and Z, with its correction.
std::string describe(const VaGraphicScaling& s, int id) {
  // Keeps a body without an entry apart from one whose scaling is the identity.
  if (!s.hasBodyScaling(id)) return "none";
  VtCoordSystem m;
  s.bodyScaling(id)->transform(m);
  const VtPoint& t = s.bodyScaling(id)->otoCorrection;
  char out[160];
  // Prints just the diagonal, which is where factors along X, Y and Z appear.
  std::snprintf(out, sizeof out, "diag %.2f %.2f %.2f at %.2f %.2f %.2f", m[0][0], m[1][1], m[2][2], t.x, t.y,
                t.z);
  return out;
}

class VaASFScalingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(kChain);
    // A fatal failure in SetUp keeps the test body from running on a skeleton that was not read.
    ASSERT_TRUE(skeleton.read(in, "/")) << pvtest::newestMessage();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  void entry(VaAMCASFScale& section, const char* bone, float factor, int compensate) {
    VaAMCASFScale::Entry e;
    e.bone = bone;
    e.compensate = compensate;
    // Factor 1 adds no operation, so the entry starts empty and a test can append operations of
    // its own.
    if (factor != 1) e.operations.append(new VaAMCASFScale::UniformFactor(factor));
    section.entries.append(e);
  }
  VaASFSkeleton skeleton;
  VaGraphicScaling scaling;
};

TEST_F(VaASFScalingTest, NoSectionsEmptyTheScaling) {
  VaBodyScaling old;
  // An entry is put in beforehand, so that the comparison with an empty scaling shows it was
  // removed.
  old.bodyId = 2;
  scaling.addBodyScaling(old);
  EXPECT_TRUE(VaComputeASFScaling(scaling, VtDArray<VaAMCASFScale>(), skeleton));
  EXPECT_EQ(scaling, VaGraphicScaling());
}

TEST_F(VaASFScalingTest, FactorsPassDownUnlessCompensated) {
  using S = VaAMCASFScale;
  struct Entry {
    const char* bone;
    float factor;
    int compensate;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* hips;
    const char* spine;
    const char* neck;
  };
  // The neck lies 10 along Y from the spine, so a spine factor of 2 puts it at 20 in every row
  // that scales the spine, or in the first row inherits 2 from the hips. Compensation changes the
  // neck's own factor: 2 handed down becomes 1, and with its own 3 it stays 3 instead of 6.
  const Case cases[] = {
      {"root factor 2 passed on",
       {{"hips", 2, S::None}},
       "diag 2.00 2.00 2.00 at 1.00 2.00 3.00",
       "diag 2.00 2.00 2.00 at 0.00 0.00 0.00",
       "diag 2.00 2.00 2.00 at 0.00 20.00 0.00"},
      {"spine factor 2, children compensated",
       {{"spine", 2, S::Child}},
       "diag 1.00 1.00 1.00 at 1.00 2.00 3.00",
       "diag 2.00 2.00 2.00 at 0.00 0.00 0.00",
       "diag 1.00 1.00 1.00 at 0.00 20.00 0.00"},
      {"neck compensates its parent",
       {{"spine", 2, S::None}, {"neck", 3, S::Parent}},
       "diag 1.00 1.00 1.00 at 1.00 2.00 3.00",
       "diag 2.00 2.00 2.00 at 0.00 0.00 0.00",
       "diag 3.00 3.00 3.00 at 0.00 20.00 0.00"},
      {"both on the spine compensates its children",
       {{"spine", 2, S::Both}, {"neck", 3, S::None}},
       "diag 1.00 1.00 1.00 at 1.00 2.00 3.00",
       "diag 2.00 2.00 2.00 at 0.00 0.00 0.00",
       "diag 3.00 3.00 3.00 at 0.00 20.00 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtDArray<VaAMCASFScale> sections(1);
    // Entries go in by name, so their order here need not follow the hierarchy.
    for (const Entry& e : c.entries) entry(sections[0], e.bone, e.factor, e.compensate);
    VaGraphicScaling s;
    ASSERT_TRUE(VaComputeASFScaling(s, sections, skeleton)) << pvtest::newestMessage();
    EXPECT_EQ(describe(s, 1), c.hips);
    EXPECT_EQ(describe(s, 2), c.spine);
    EXPECT_EQ(describe(s, 3), c.neck);
  }
}

TEST_F(VaASFScalingTest, FirstSectionNamingABodyHoldsItsEntry) {
  VtDArray<VaAMCASFScale> sections(2);
  entry(sections[0], "spine", 2, VaAMCASFScale::None);
  entry(sections[1], "spine", 5, VaAMCASFScale::None);
  // Goes to the second section's spine entry. The first section already names the spine, so
  // neither the 5 nor the 7 has an effect and the spine stays at 2.
  sections[1].entries[0].operations.append(new VaAMCASFScale::NonUniformFactor(1, 1, 7));
  entry(sections[1], "neck", 1, VaAMCASFScale::None);
  // The neck is named in the second section alone, so this entry counts: (1, 3, 1) times the
  // spine's 2 gives (2, 6, 2).
  sections[1].entries[1].operations.append(new VaAMCASFScale::NonUniformFactor(1, 3, 1));
  ASSERT_TRUE(VaComputeASFScaling(scaling, sections, skeleton)) << pvtest::newestMessage();
  EXPECT_EQ(describe(scaling, 2), "diag 2.00 2.00 2.00 at 0.00 0.00 0.00");
  EXPECT_EQ(describe(scaling, 3), "diag 2.00 6.00 2.00 at 0.00 20.00 0.00");
}

}  // namespace
