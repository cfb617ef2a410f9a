/*
 * These tests drive a variable set through selection, copying, printing and bone links, then pass
 * such sets to the limit functions that correct a value vector. Calls and printed ids number
 * variables from 1, while the arrays and the selected list use indexes from 0, so select(4) shows
 * up as 3 in the list. The flags, the list and the positions describe the same selection, and
 * expectConsistent rebuilds the last two from the flags after a change. The limit tests set modes
 * and bounds directly in the arrays, then compare the vector or the resulting selection.
 */
#include "solver/VpVariableSet.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "solver/VpBone.h"
#include "solver/VpLimits.h"

namespace {

std::vector<unsigned> list(const VpVariableSet& s) {
  return std::vector<unsigned>(s.selectedList, s.selectedList + s.selectedCount);
}
std::vector<int> positions(const VpVariableSet& s) {
  return std::vector<int>(s.position, s.position + s.count);
}

// The list and the positions agree with the flags.
void expectConsistent(const VpVariableSet& s) {
  // Built in ascending order, so the set's list must be sorted whatever the order of the select
  // calls.
  std::vector<unsigned> want;
  for (unsigned i = 0; i < s.count; ++i)
    if (s.selected[i]) want.push_back(i);
  // A fatal failure returns from this helper alone; the calling test goes on.
  ASSERT_EQ(want, list(s));
  for (unsigned i = 0; i < s.count; ++i) {
    // A position is the place in the list counted from 1, and 0 marks an unselected variable.
    int pos = 0;
    for (size_t e = 0; e < want.size(); ++e)
      if (want[e] == i) pos = int(e) + 1;
    EXPECT_EQ(pos, s.position[i]) << "variable " << i + 1;
  }
}

TEST(VpVariableSet, IncrementalSelection) {
  VpVariableSet s(5);
  // 2 has to go in front of 4, which moves variable 4 from position 1 to 2.
  for (unsigned k : {4u, 2u, 5u}) {
    s.select(k);
    expectConsistent(s);
  }
  EXPECT_EQ((std::vector<unsigned>{1, 3, 4}), list(s));
  EXPECT_EQ((std::vector<int>{0, 1, 0, 2, 3}), positions(s));
  s.deselect(2);
  expectConsistent(s);
  EXPECT_EQ((std::vector<unsigned>{3, 4}), list(s));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 2}), positions(s));
  // Variable 2 is already out and 4 already in, so neither call may change the list or shift a
  // position.
  s.deselect(2);
  s.select(4);
  expectConsistent(s);
  s.select(1);
  s.select(3);
  expectConsistent(s);
  EXPECT_EQ((std::vector<int>{1, 0, 2, 3, 4}), positions(s));
}

TEST(VpVariableSet, BulkOperationsAndAdjustable) {
  VpVariableSet s(4);
  // Index 2 is variable 3. With the flag cleared, selecting it has no effect, though
  // selectWithWeight still stores the weight.
  s.adjustable[2] = 0;
  s.select(3);
  EXPECT_EQ(0, s.selected[2]);
  s.selectWithWeight(3, 0.25);
  EXPECT_EQ(0.25, s.weight[2]);
  EXPECT_EQ(0, s.selected[2]);

  // Inverting passes over variable 3, so an empty selection becomes 1, 2 and 4, and a second
  // inversion empties it again.
  s.invert();
  expectConsistent(s);
  EXPECT_EQ((std::vector<unsigned>{0, 1, 3}), list(s));
  s.invert();
  expectConsistent(s);
  EXPECT_EQ(0, s.selectedCount);
  s.invert();
  EXPECT_EQ(3, s.selectedCount);

  // This set has its own adjustable flags, so 3 can be selected here. The intersection of {1, 2,
  // 4} with {2, 3} leaves 2.
  VpVariableSet other(4);
  other.select(2);
  other.select(3);
  s.intersect(other);
  expectConsistent(s);
  EXPECT_EQ((std::vector<unsigned>{1}), list(s));
  s.deselectAll();
  s.selectFrom(other);  // 3 is not adjustable here
  expectConsistent(s);
  EXPECT_EQ((std::vector<unsigned>{1}), list(s));
  s.selectAllAdjustable();
  expectConsistent(s);
  EXPECT_EQ(3, s.selectedCount);

  // The id list counts from 1, unlike selectedList: indexes 0, 1, 3 come back as 1, 2, 4. The
  // caller owns it and deletes it.
  VtList<unsigned>* ids = s.selectedIdList();
  ASSERT_EQ(3, ids->count());
  EXPECT_EQ(1u, *ids->at(0));
  EXPECT_EQ(4u, *ids->at(2));
  delete ids;
}

TEST(VpVariableSet, CopyLimitsNamesAndBones) {
  VpFrame f;
  VpBone* r = new VpBone("ReferenceSystemZero", "ReferenceSystemZero", f, nullptr, 0);
  VpVariableSet s(3);
  s.limitMode[0] = 1;
  s.upper[0] = 2.0;
  s.upperSoftness[0] = 0.5;
  // The copy takes the limit values that the mode uses, so this 7 is left behind and the copy
  // shows -1 there.
  s.lowerSoftness[0] = 7.0;  // not part of mode 1
  s.limitMode[1] = -1;
  s.lower[1] = -3.0;
  s.setName(2, "knee");
  s.select(2);
  s.addBone(2, r);
  // A null bone gets an entry of its own. New entries go to the front, so the list reads null,
  // then r.
  s.addBone(2, nullptr);
  VpVariableSet c(s);
  EXPECT_EQ(2.0, c.upper[0]);
  EXPECT_EQ(0.5, c.upperSoftness[0]);
  EXPECT_EQ(-1.0, c.lowerSoftness[0]);
  EXPECT_EQ(-3.0, c.lower[1]);
  EXPECT_STREQ("knee", c.names[1]);
  // The copy holds its own string, so the two sets don't share the name's memory.
  EXPECT_NE(s.names[1], c.names[1]);
  ASSERT_NE(nullptr, c.bones[1]);
  EXPECT_EQ(nullptr, c.bones[1]->bone);
  EXPECT_EQ(r, c.bones[1]->next->bone);
  expectConsistent(c);

  // removeBone returns the head of what remains: r's entry after the null one goes, then null for
  // an empty list.
  EXPECT_EQ(r, c.removeBone(2, nullptr)->bone);
  EXPECT_EQ(nullptr, c.removeBone(2, r));

  std::ostringstream out;
  s.print(out);
  // The first line has the count and the number selected. A variable's line ends with its mode,
  // the bound if it has one, and the name if set; the softness of 0.5 is not printed.
  EXPECT_EQ("3  1\n1  1  0  0  1  2\n2  1  1  1  -1  -3  knee\n3  1  0  0  0", out.str());
  std::ostringstream none;
  // Valid ids here are 1 to 3; outside them the call returns -1 and writes nothing.
  EXPECT_EQ(-1, s.printVariable(none, 0));
  EXPECT_EQ(-1, s.printVariable(none, 4));
  EXPECT_EQ("", none.str());

  s.resize(0);
  s.release();  // twice: nothing freed twice
  EXPECT_EQ(0u, s.count);
  VpDestroySkeleton(r);
}

TEST(VpVariableSet, SelectForBoneTakesAncestors) {
  VpFrame f;
  VpBone* r = new VpBone("ReferenceSystemZero", "ReferenceSystemZero", f, nullptr, 0);
  VpBone* a = new VpBone("A", "ReferenceSystemZero", f, r, 1);
  VpBone* b = new VpBone("B", "A", f, r, 2);
  a->transforms.append(a->firstTransform = new VpTransform(1, 0, 2));
  const unsigned ids[] = {4, 1};
  const double coefs[] = {0, 1, 1};
  // The reference -3 announces three coefficients: a constant, then one for each of the two ids. B
  // thus depends on variables 4 and 1.
  b->transforms.append(b->firstTransform = new VpTransform(1, 1, -3, ids, coefs));
  b->bodyType = 3;
  b->twistVariable = 5;
  b->stretchVariable = 3;
  r->relink();
  VpVariableSet s(6);
  s.selectForBone(a);
  EXPECT_EQ((std::vector<unsigned>{1}), list(s));
  // The transform gives 4 and 1, the twist and stretch variables give 5 and 3, and 2 is in the set
  // from A. Variable 6 belongs to neither bone and stays out.
  s.selectForBone(b);
  expectConsistent(s);
  EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3, 4}), list(s));
  VpDestroySkeleton(r);
}

// Mode 1 uses the upper bound, -1 the lower, 2 both and 0 none. A softness of -1 makes a bound
// hard; with a positive one clamping lets the value pass. The field inside counts for modes 0 and
// 2, since the loop works out its own expectation for 1 and -1.
struct LimitCase {
  const char* what;
  int mode;
  double lower, lowerSoft, upper, upperSoft;
  double in;
  double clamped, inside;
};

TEST(VpLimits, ClampAndMoveInside) {
  const LimitCase cases[] = {
      {"hard upper", 1, 0, -1, 1.0, -1, 1.5, 1.0, 0.0},
      {"soft upper", 1, 0, -1, 1.0, 0.5, 1.5, 1.5, 0.0},
      {"hard lower", -1, -1, -1, 0, -1, -3, -1, 0.0},
      {"both, below", 2, 2.0, -1, 1.0, -1, 0.5, 2.0, 1.5},
      {"both, above", 2, 0.0, -1, 1.0, -1, 4.0, 1.0, 0.5},
      {"soft lower, hard upper", 2, 0.0, 0.1, 1.0, -1, -4.0, -4.0, 0.5},
      {"none", 0, 0, -1, 0, -1, 9.0, 9.0, 9.0},
  };
  for (const LimitCase& c : cases) {
    VpVariableSet s(1);
    s.limitMode[0] = c.mode;
    s.lower[0] = c.lower;
    s.lowerSoftness[0] = c.lowerSoft;
    s.upper[0] = c.upper;
    s.upperSoftness[0] = c.upperSoft;
    VpVector x(1);
    x[0] = c.in;
    VpClampToLimits(x, s);
    EXPECT_EQ(c.in, x[0]) << c.what << ": unselected";
    // This variant ignores the selection, whereas the call before had to leave the unselected
    // variable alone.
    VpClampAllToLimits(x, s);
    EXPECT_EQ(c.clamped, x[0]) << c.what;
    s.select(1);
    // The clamp above has changed x, so the input is restored before the next call.
    x[0] = c.in;
    VpClampToLimits(x, s);
    EXPECT_EQ(c.clamped, x[0]) << c.what;
    x[0] = c.in;
    VpMoveInsideLimits(x, s);
    double want = c.inside;
    // A one-sided bound moves a value beyond it to one unit inside, 1.5 over a bound of 1 becoming
    // 0, even if the bound is soft. With two bounds the target is the midpoint.
    if (c.mode == 1) want = c.in > c.upper ? c.upper - 1 : c.in;
    if (c.mode == -1) want = c.in < c.lower ? c.lower + 1 : c.in;
    EXPECT_EQ(want, x[0]) << c.what;
    VpZeroSelected(x, s);
    EXPECT_EQ(0.0, x[0]);
  }
}

TEST(VpLimits, MoveOffAndNearLimits) {
  // Variables: 1 upper 3, 2 range [0, 10], 3 lower −2, 4 none.
  VpVariableSet s(4);
  s.limitMode[0] = 1;
  s.upper[0] = 3;
  s.limitMode[1] = 2;
  s.lower[1] = 0;
  s.upper[1] = 10;
  s.limitMode[2] = -1;
  s.lower[2] = -2;
  VpVariableSet which(4);
  which.selectAllAdjustable();
  struct Case {
    int kind;
    double in2;
    double out[4];
  };
  // Kind 0 sets limited variables to 0, kind 1 goes one unit inside a single bound or to the
  // middle of a range, kind 2 goes two units inside or near an end of the range, and kind 3
  // changes nothing. Under kind 2, 9.9 in [0, 10] lands at 0.5 and 5 at 9.5. Variable 4 has no
  // limit and keeps its 7.
  const Case off[] = {
      {0, 9.9, {0, 0, 0, 7}},   {1, 9.9, {2, 5, -1, 7}},     {2, 9.9, {1, 0.5, 0, 7}},
      {2, 5.0, {1, 9.5, 0, 7}}, {3, 5.0, {3.5, 5, -2.5, 7}},
  };
  for (const Case& c : off) {
    VpVector x(4);
    double in[4] = {3.5, c.in2, -2.5, 7};
    x.assignFrom(in);
    VpMoveOffLimits(x, s, which, c.kind, 0.1);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(c.out[i], x[i]) << "kind " << c.kind << " var " << i + 1;
  }
  VpVariableSet only2(4);
  only2.select(2);
  VpVector x(4);
  double in[4] = {3.5, 9.9, -2.5, 7};
  x.assignFrom(in);
  // Variable 1 is over its bound but not in only2, so it keeps 3.5.
  VpMoveOffLimits(x, s, only2, 1, 0.1);
  EXPECT_EQ(3.5, x[0]);
  EXPECT_EQ(5.0, x[1]);

  // Here a value moves if it lies within 0.1 of a bound. Kind 2 sends 9.95 across the range to 0.1
  // and 0.05 to 9.9, but leaves 5 in place.
  const Case near[] = {
      {1, 9.95, {2, 5, -1, 7}},
      {2, 9.95, {1, 0.1, 0, 7}},
      {2, 0.05, {1, 9.9, 0, 7}},
      {2, 5.0, {1, 5.0, 0, 7}},
  };
  for (const Case& c : near) {
    double vals[4] = {2.95, c.in2, -1.95, 7};
    x.assignFrom(vals);
    VpMoveNearLimits(x, s, c.kind, 0.1);
    for (int i = 0; i < 4; ++i)
      EXPECT_DOUBLE_EQ(c.out[i], x[i]) << "near kind " << c.kind << " var " << i + 1;
  }
}

TEST(VpLimits, FindLimitedNeedsBonesAndSelection) {
  VpFrame f;
  VpBone* r = new VpBone("ReferenceSystemZero", "ReferenceSystemZero", f, nullptr, 0);
  VpVariableSet s(4);
  for (int i = 0; i < 4; ++i) {
    s.limitMode[i] = 2;
    s.lower[i] = -1;
    s.upper[i] = 1;
  }
  s.selectAllAdjustable();
  s.addBone(1, r);
  s.addBone(2, r);
  s.addBone(4, r);
  VpVector x(4);
  // With bounds of ±1 and a tolerance of 1e-4, 0.9999 counts as limited and 0.9997 does not.
  double in[4] = {0.9999, 0.9997, 1.0, -1.0};  // var 3 moves no bone
  x.assignFrom(in);
  VpVariableSet out(4);
  VpFindLimitedVariables(x, s, out, 1e-4);
  EXPECT_EQ((std::vector<unsigned>{0, 3}), list(out));
  s.deselect(4);
  // The same output set is used again, so the call must also drop variable 4 from the earlier
  // result.
  VpFindLimitedVariables(x, s, out, 1e-4);
  EXPECT_EQ((std::vector<unsigned>{0}), list(out));
  VpDestroySkeleton(r);
}

}  // namespace
