/*
 * Builds small ASF skeletons in memory, runs VaBuildASFMapping over them and checks which system
 * variable number each degree of freedom and attribute receives. The helpers copy a node into the
 * skeleton and return the stored element, so later edits to links or dofs reach what the builder
 * walks. Numbers start at 1, a transform without a variable shows 0, and numSysVars equals the
 * last number given out. Order inside a body map is compared through describe; single ids are
 * queried directly. Error messages live in a global handler, which the fixture clears before and
 * after each test.
 */
#include "interchange/VaASFMapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The transforms of a body map as "tx1 ty2 ..." (code name and variable).
std::string describe(const VaUnlockedBodyMap& m) {
  // Indexed by dof code: slot 0 is filler, 1 to 3 are translations and 4 to 6 rotations.
  static const char* kNames[] = {"?", "tx", "ty", "tz", "rx", "ry", "rz"};
  std::string out;
  for (int i = 0; i < m.count(); ++i) {
    const int code = m.dofCodeAt(i);
    // The cast is unchecked, so m[i] must really be a VaPlainTransform for sysVarId to be
    // readable.
    const auto* plain = static_cast<const VaPlainTransform*>(m[i]);
    if (!out.empty()) out += ' ';
    out += (code >= 1 && code <= 6 ? kNames[code] : "?") + std::to_string(plain->sysVarId);
  }
  return out;
}

VaASFRoot* addRoot(VaASFSkeleton& s, int id, std::vector<int> dofs) {
  VaASFRoot r;
  r.id = id;
  r.name = ("root" + std::to_string(id)).c_str();
  for (int d : dofs) r.dofs.addDof(d);
  s.addRootCopy(r);
  // The local r ends with this call, so the caller gets the skeleton's own copy, which was
  // appended last.
  return s.roots[s.roots.count() - 1];
}

VaASFBone* addBone(VaASFSkeleton& s, int id, VaASFRoot* root, std::vector<int> dofs) {
  VaASFBone b;
  b.id = id;
  b.name = ("bone" + std::to_string(id)).c_str();
  // Has to point at a root stored in s, as addRoot returns. Null leaves the bone for the caller to
  // link through parentBone.
  b.parentRoot = root;
  for (int d : dofs) b.dofs.addDof(d);
  s.addBoneCopy(b);
  return s.bones[s.bones.count() - 1];
}

class VaASFMappingTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  VaASFSkeleton skeleton;
  VaGraphicMapping mapping;
};

// The translations take 1 to 3 as declared. The rotations are then walked backwards, so code 6
// takes 4, code 5 takes 5 and code 4 takes 6.
TEST_F(VaASFMappingTest, RootTranslationsInFileOrderAndRotationsReversed) {
  addRoot(skeleton, 1, {1, 2, 3, 4, 5, 6});
  VaBuildASFMapping(mapping, skeleton, true);
  ASSERT_NE(mapping.bodyMap(1), nullptr);
  EXPECT_EQ(describe(*mapping.bodyMap(1)), "tx1 ty2 tz3 rz4 ry5 rx6");
  EXPECT_EQ(mapping.numSysVars, 6);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VaASFMappingTest, BoneRotationsReversedAndCompleted) {
  VaASFRoot* root = addRoot(skeleton, 1, {});
  // Declared as rz, ry. The backward walk gives ry 1 and rz 2, and the four undeclared transforms
  // are filled in with variable 0, which makes six.
  addBone(skeleton, 2, root, {6, 5});
  VaBuildASFMapping(mapping, skeleton, true);
  ASSERT_NE(mapping.bodyMap(2), nullptr);
  const VaUnlockedBodyMap& m = *mapping.bodyMap(2);
  EXPECT_EQ(m.rotationYSysVarId(), 1);
  EXPECT_EQ(m.rotationZSysVarId(), 2);
  EXPECT_EQ(m.count(), 6);
  // Rotation Y before rotation Z in the list.
  std::string d = describe(m);
  EXPECT_LT(d.find("ry1"), d.find("rz2")) << d;
  EXPECT_NE(d.find("tx0"), std::string::npos) << d;
  EXPECT_NE(d.find("rx0"), std::string::npos) << d;
}

TEST_F(VaASFMappingTest, ReversedTranslationsOnBonesOnly) {
  // The flag leaves roots alone: the root's tx and ty still take 1 and 2, so the bone's numbers
  // begin at 3.
  skeleton.reverseTranslations = true;
  VaASFRoot* root = addRoot(skeleton, 1, {1, 2});
  addBone(skeleton, 2, root, {1, 4, 2});
  VaBuildASFMapping(mapping, skeleton, true);
  EXPECT_EQ(mapping.bodyMap(1)->translationXSysVarId(), 1);
  EXPECT_EQ(mapping.bodyMap(1)->translationYSysVarId(), 2);
  // The bone walks last to first: ty, rx, tx.
  const VaUnlockedBodyMap& b = *mapping.bodyMap(2);
  EXPECT_EQ(b.translationYSysVarId(), 3);
  EXPECT_EQ(b.rotationXSysVarId(), 4);
  EXPECT_EQ(b.translationXSysVarId(), 5);
}

// Numbering follows the tree and not the bone array: root 1 takes 1, its bone 4 takes 2,
// grandchild 5 takes 3, and then root 2 takes 4 and its bone 3 takes 5.
TEST_F(VaASFMappingTest, SecondRootsBonesNumberedAfterAllOfTheFirst) {
  VaASFRoot* first = addRoot(skeleton, 1, {1});
  VaASFRoot* second = addRoot(skeleton, 2, {1});
  addBone(skeleton, 3, second, {4});  // first in the bone array
  VaASFBone* parent = addBone(skeleton, 4, first, {4});
  VaASFBone* child = addBone(skeleton, 5, nullptr, {5});
  // Linked through the stored pointers after both copies exist. parentRoot stays null, so this is
  // the one link the test gives the child to its tree.
  child->parentBone = parent;       // a grandchild of the first root
  addBone(skeleton, 6, first, {});  // neither dofs nor attributes: no body map
  VaBuildASFMapping(mapping, skeleton, true);
  EXPECT_EQ(mapping.bodyMap(1)->translationXSysVarId(), 1);
  EXPECT_EQ(mapping.bodyMap(4)->rotationXSysVarId(), 2);
  EXPECT_EQ(mapping.bodyMap(5)->rotationYSysVarId(), 3);
  EXPECT_EQ(mapping.bodyMap(2)->translationXSysVarId(), 4);
  EXPECT_EQ(mapping.bodyMap(3)->rotationXSysVarId(), 5);
  EXPECT_EQ(mapping.bodyMap(6), nullptr);
  EXPECT_EQ(mapping.numSysVars, 5);
}

TEST_F(VaASFMappingTest, SharedDofGroupSharesVariablesByCode) {
  // The dof entries keep just the address of this list, so it has to outlive the build.
  VaASFDofList group;
  group.name = "arm";
  group.addDofs(VtDArray<int>({4, 5, 6}));
  VaASFRoot* root = addRoot(skeleton, 1, {});
  VaASFBone* a = addBone(skeleton, 2, root, {4, 6});
  VaASFBone* b = addBone(skeleton, 3, root, {6, 5});
  VaASFBone* c = addBone(skeleton, 4, root, {1});  // code outside the group: its own variable
  // A shared limitsSource makes equal codes share a variable. Bone 2 walks rz, rx and takes 1 and
  // 2; bone 3 walks ry, rz, takes 3 for ry and reuses 1 for rz.
  for (VaASFBone* bone : {a, b, c})
    for (VaASFDof* e : bone->dofs.entries) e->limitsSource = &group;
  VaBuildASFMapping(mapping, skeleton, true);
  EXPECT_EQ(mapping.bodyMap(2)->rotationZSysVarId(), 1);
  EXPECT_EQ(mapping.bodyMap(2)->rotationXSysVarId(), 2);
  EXPECT_EQ(mapping.bodyMap(3)->rotationYSysVarId(), 3);
  EXPECT_EQ(mapping.bodyMap(3)->rotationZSysVarId(), 1);
  EXPECT_EQ(mapping.bodyMap(4)->translationXSysVarId(), 4);
  EXPECT_EQ(mapping.numSysVars, 4);
}

TEST(DOFGroupSV, SetIdGrowsWithUnassignedEntries) {
  DOFGroupSV g;
  // Writing at index 2 of an empty list grows it to three entries, with -1 in the skipped ones. A
  // later write inside the list keeps its size.
  g.setId(2, 7);
  ASSERT_EQ(g.ids.count(), 3);
  EXPECT_EQ(g.ids[0], -1);
  EXPECT_EQ(g.ids[1], -1);
  EXPECT_EQ(g.ids[2], 7);
  g.setId(0, 9);
  EXPECT_EQ(g.ids.count(), 3);
  EXPECT_EQ(g.ids[0], 9);
}

TEST_F(VaASFMappingTest, ScalesFollowRotations) {
  // The rotations go backwards (rz 1, ry 2, rx 3), while the scales 8, 9, 10 keep their order and
  // take 4, 5, 6.
  addRoot(skeleton, 1, {4, 5, 6, 8, 9, 10});
  VaBuildASFMapping(mapping, skeleton, true);
  const VaUnlockedBodyMap& m = *mapping.bodyMap(1);
  EXPECT_EQ(describe(m).substr(0, 11), "tx0 ty0 tz0");
  EXPECT_EQ(m.rotationZSysVarId(), 1);
  EXPECT_EQ(m.rotationXSysVarId(), 3);
  EXPECT_EQ(m.scaleXSysVarId, 4);
  EXPECT_EQ(m.scaleYSysVarId, 5);
  EXPECT_EQ(m.scaleZSysVarId, 6);
  EXPECT_EQ(mapping.numSysVars, 6);
}

TEST_F(VaASFMappingTest, AttributesTakeVariablesByDeclaredType) {
  struct Case {
    const char* declared;  // null: no ".type" constant
    int type;
    bool numeric;
  };
  const Case cases[] = {
      {nullptr, VaBodyMapAttribute::FLOAT, true},
      {"FlOaT", VaBodyMapAttribute::FLOAT, true},
      {"int", VaBodyMapAttribute::INT, true},
      {"Boolean", VaBodyMapAttribute::BOOL, true},
      {"double", VaBodyMapAttribute::DOUBLE, false},
      {"string", VaBodyMapAttribute::STRING, false},
      {"timecode", VaBodyMapAttribute::TIMECODE, false},
      {"colour", VaBodyMapAttribute::USER_DEFINED, false},
  };
  VaASFRoot r;
  r.id = 1;
  r.name = "hips";
  r.dofs.addDof(1);
  int n = 0;
  for (const Case& c : cases) {
    const VtStr name = ("a" + std::to_string(n++)).c_str();
    r.addAttribute(VaASFAttr(name));
    // An attribute's type is declared by a text constant with the attribute's name plus ".type".
    if (c.declared) r.addConstant(VaASFStrConst(name + ".type", c.declared));
  }
  skeleton.addRootCopy(r);
  VaBuildASFMapping(mapping, skeleton, true);
  const VaUnlockedBodyMap& m = *mapping.bodyMap(1);
  ASSERT_EQ(m.attributes.count(), n);
  // The root's tx holds 1, so the four numeric attributes take 2 to 5.
  int nextId = 2;
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].declared ? cases[i].declared : "(none)");
    EXPECT_EQ(m.attributes[i].name, VtStr(("a" + std::to_string(i)).c_str()));
    EXPECT_EQ(m.attributes[i].type, cases[i].type);
    // nextId moves on in the numeric cases alone: a non-numeric attribute keeps 0 and uses up no
    // number.
    EXPECT_EQ(m.attributes[i].sysVarId, cases[i].numeric ? nextId++ : 0);
  }
  EXPECT_EQ(mapping.numSysVars, 5);

  VaGraphicMapping without;
  VaBuildASFMapping(without, skeleton, false);
  EXPECT_EQ(without.bodyMap(1)->attributes.count(), 0);
  EXPECT_EQ(without.numSysVars, 1);
}

TEST_F(VaASFMappingTest, AttributeTypeNameOfNonTextConstantIsFloat) {
  VaASFRoot r;
  r.addAttribute(VaASFAttr("gain"));
  // A ".type" constant that is not text counts as no declaration, so "gain" falls back to float. A
  // text one is returned with its case unchanged.
  r.addConstant(VaASFFloatConst("gain.type", 2.0f));
  r.addAttribute(VaASFAttr("label"));
  r.addConstant(VaASFStrConst("label.type", "String"));
  EXPECT_EQ(VaAttributeTypeName(r, "gain"), VtStr("float"));
  EXPECT_EQ(VaAttributeTypeName(r, "label"), VtStr("String"));
  EXPECT_EQ(VaAttributeTypeName(r, "missing"), VtStr("float"));
}

TEST_F(VaASFMappingTest, LengthDofIsReportedAndTheMapStillBuilt) {
  VaASFRoot* root = addRoot(skeleton, 1, {});
  // Code 7 is the length dof. It takes no number, so the backward walk gives ry 1 and rx 2, and
  // each bone that has it adds one message.
  addBone(skeleton, 2, root, {4, 7, 5});
  addBone(skeleton, 3, root, {7});
  VaBuildASFMapping(mapping, skeleton, true);
  const std::string text =
      "A bone in the asf file contains the 'l' degree\nof freedom which is currently not supported.";
  EXPECT_EQ(pvtest::chain(), (std::vector<std::string>{"E " + text, "E " + text}));
  ASSERT_NE(mapping.bodyMap(2), nullptr);
  EXPECT_EQ(mapping.bodyMap(2)->rotationYSysVarId(), 1);
  EXPECT_EQ(mapping.bodyMap(2)->rotationXSysVarId(), 2);
  // The length dof alone is enough for a map, whereas a bone with no dofs and no attributes gets
  // none.
  EXPECT_NE(mapping.bodyMap(3), nullptr);
}

TEST_F(VaASFMappingTest, RootsOnlyGiveOneMapEach) {
  // A root without dofs still gets a body map, with its six transforms at variable 0.
  addRoot(skeleton, 1, {});
  addRoot(skeleton, 2, {6});
  VaBuildASFMapping(mapping, skeleton, true);
  VtDArray<int> ids;
  mapping.bodyIds(ids);
  ASSERT_EQ(ids.count(), 2);
  EXPECT_EQ(describe(*mapping.bodyMap(1)), "tx0 ty0 tz0 rz0 ry0 rx0");
  EXPECT_EQ(mapping.bodyMap(2)->rotationZSysVarId(), 1);
}

}  // namespace
