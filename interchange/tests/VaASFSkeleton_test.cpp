/*
 * Feeds ASF text to VaASFSkeleton::read and checks the nodes built, the messages left behind and
 * the text that write gives back. Small helpers assemble documents from bone and hierarchy
 * fragments and compute the line number a message should carry. Messages are compared newest
 * first: the failure of a section comes before the line-numbered cause that was reported earlier.
 * Inside a skeleton angles are in radians and lengths in inches, so many checks cross a unit
 * conversion on the way in and back out. The later tests repeat reads and saves to show that
 * values stay put.
 */
#include "interchange/VaASFSkeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/VaBody.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/EdgeValues.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtEuler.h"

namespace {

class VaASFSkeletonTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Reads text into asf; the messages, newest first.
  std::vector<std::string> read(const std::string& text) {
    // Clears first, so the returned messages belong to this read alone. The same asf is read into
    // repeatedly, and the tests rely on each read replacing what it held.
    VtGlobalExceptionHandler().clear();
    std::istringstream in(text);
    // "/base" is the directory that relative skin paths are joined to. The result goes to a member
    // because the helper returns the messages.
    ok = asf.read(in, "/base");
    return pvtest::messages();
  }
  std::string written(const VaASFSkeleton& s) {
    std::ostringstream out;
    // A non-fatal check, so the text written so far is still returned for the caller's own
    // comparisons.
    EXPECT_TRUE(s.write(out)) << pvtest::newestMessage();
    return out.str();
  }

  VaASFSkeleton asf;
  bool ok = false;
};

using Messages = std::vector<std::string>;

const char* const kHeader210 = ":version 2.10\n:name test\n:units\n  mass kg\n  length in\n  angle deg\n";

// The 1-based number of the line holding the n-th occurrence of text.
int lineOf(const std::string& all, const std::string& text, int n = 1) {
  size_t at = std::string::npos;
  // Each search starts one character past the previous hit. The text has to occur at least n
  // times.
  for (size_t from = 0; n-- > 0; from = at + 1) at = all.find(text, from);
  return 1 + int(std::count(all.begin(), all.begin() + long(at), '\n'));
}

std::string prefixed(const std::string& all, const std::string& text, const std::string& message, int n = 1) {
  // Messages separate the line number from the text with a colon and two blanks.
  return "Line " + std::to_string(lineOf(all, text, n)) + ":  " + message;
}

std::string bone(const std::string& name, const std::string& extra = "", const std::string& first = "") {
  // The first fragment goes ahead of the name because an id is refused after other data; extra
  // lines such as dof and limits go after the axis.
  return "  begin\n" + first + "    name " + name +
         "\n    direction 0 1 0\n    length 2\n    axis 0 0 0 XYZ\n" + extra + "  end\n";
}

std::string skeleton210(const std::string& bones, const std::string& hierarchy,
                        const std::string& root =
                            ":root\n  axis XYZ\n  order TX TY TZ RX RY RZ\n"
                            "  position 0 0 0\n  orientation 0 0 0\n") {
  // The default root has neither id nor name; the reader then calls it "root", which is why the
  // hierarchies below begin with that word.
  return std::string(kHeader210) + root + ":bonedata\n" + bones + ":hierarchy\n  begin\n" + hierarchy +
         "  end\n";
}

TEST_F(VaASFSkeletonTest, ReadsHierarchyAndAssignsIds) {
  // The root takes 1, and b and c bring 2 and 5. The bones without an id then take the lowest free
  // numbers in order: a gets 3 and d gets 4.
  const std::string text =
      skeleton210(bone("a") + bone("b", "", "    id 2\n") + bone("c", "", "    id 5\n") + bone("d"),
                  "    root a b\n    a c\n    b d\n");
  ASSERT_EQ(read(text), Messages{});
  ASSERT_TRUE(ok);
  ASSERT_EQ(asf.bones.count(), 4);
  VaASFBone* a = asf.findBone("a");
  VaASFBone* b = asf.findBone("b");
  VaASFBone* c = asf.findBone("c");
  VaASFBone* d = asf.findBone("d");
  // parentRoot names the root at the top of the tree even for a bone whose direct parent is
  // another bone.
  EXPECT_EQ(c->parentRoot, asf.roots[0]);
  EXPECT_EQ(d->parentRoot, asf.roots[0]);
  EXPECT_EQ(c->parentBone, a);
  EXPECT_EQ(d->parentBone, b);
  EXPECT_EQ(a->firstChild, c);
  EXPECT_EQ(b->firstChild, d);
  EXPECT_EQ(asf.roots[0]->id, 1);
  EXPECT_EQ(a->id, 3);
  EXPECT_EQ(d->id, 4);
  // The first name is the descendant and the second the ancestor. Roots count as ancestors too.
  EXPECT_TRUE(asf.isAncestor("c", "a"));
  EXPECT_TRUE(asf.isAncestor("c", "root"));
  EXPECT_FALSE(asf.isAncestor("c", "b"));
  EXPECT_FLOAT_EQ(a->length, 2);
}

TEST_F(VaASFSkeletonTest, HierarchyErrors) {
  const std::string bones = bone("a") + bone("b");
  struct Case {
    std::string hierarchy;
    std::string lineText;
    std::string message;
  } cases[] = {
      {"    root a b\n    a b\n", "    a b", "Bone \"b\" has been assigned multiple parents."},
      {"    root a\n    a b\n    b a\n", "    b a", "Bone \"a\" has been assigned multiple parents."},
      {"    root a\n    x b\n", "    x b", "Unable to find bone or root named \"x\"."},
      {"    root a\n    a q\n", "    a q", "Unable to find bone named \"q\"."},
  };
  for (const Case& c : cases) {
    const std::string text = skeleton210(bones, c.hierarchy);
    // The line-numbered cause is reported first and the section's failure after it, so newest
    // first turns them round.
    EXPECT_EQ(read(text),
              (Messages{"Unable to read :hierarchy section.", prefixed(text, c.lineText, c.message)}))
        << c.hierarchy;
    // A failed hierarchy leaves no bones behind, not even those that :bonedata had read.
    EXPECT_EQ(asf.bones.count(), 0);
  }
  // Bones left out of the hierarchy stay for the caller to see.
  EXPECT_EQ(read(skeleton210(bones, "    root a\n")),
            Messages{"The following bones are not specified in the :hierarchy section: b"});
  // Unplaced bones cause a message, but both bones remain in the skeleton.
  EXPECT_EQ(asf.bones.count(), 2);
  // So are bones of a later :bonedata section that no hierarchy placed.
  EXPECT_EQ(read(skeleton210(bones, "    root a\n    a b\n") + ":bonedata\n" + bone("c") + ":name x\n"),
            Messages{"The following bones are not specified in the :hierarchy section: c"});

  // A cycle among bones passes every other check.
  const std::string cycle = skeleton210(bones + bone("c"), "    root c\n    a b\n    b a\n");
  // The loop is reported where the section closes. Each of the three bones has an "  end" line of
  // its own, so the fourth one belongs to :hierarchy.
  EXPECT_EQ(
      read(cycle),
      (Messages{"Unable to read :hierarchy section.",
                prefixed(cycle, "  end\n", "Bone \"a\" is its own ancestor in the :hierarchy section.", 4)}));
  EXPECT_EQ(asf.bones.count(), 0);
}

TEST_F(VaASFSkeletonTest, ChainsAtTheBoundReadAndOneBoneDeeperIsRefused) {
  // Gives bones b0 to b(n-1), each one the child of the bone before it and b0 on the root.
  auto chain = [](int n) {
    std::string bones, hierarchy = "    root b0\n";
    for (int i = 0; i < n; ++i) bones += bone("b" + std::to_string(i));
    for (int i = 0; i + 1 < n; ++i)
      hierarchy += "    b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
    return skeleton210(bones, hierarchy);
  };
  EXPECT_EQ(read(chain(VaASFMaxHierarchyDepth)), Messages{});
  ASSERT_TRUE(ok);
  EXPECT_EQ(asf.bones.count(), VaASFMaxHierarchyDepth);
  // The bound is 1000, so b999 is the deepest bone accepted and b1000 is the first one too deep.
  Messages m = read(chain(VaASFMaxHierarchyDepth + 1));
  EXPECT_FALSE(ok);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], "Unable to read :hierarchy section.");
  const std::string deep = "Bone \"b1000\" lies more than 1000 bones deep in the :hierarchy section.";
  // Compares just the end of the message, since the line number is not worked out here. The min
  // keeps the start position from wrapping round when the message is shorter than the expected
  // tail.
  EXPECT_EQ(m[1].substr(m[1].size() - std::min(m[1].size(), deep.size())), deep) << m[1];
  EXPECT_EQ(m[1].rfind("Line ", 0), 0u) << m[1];
}

// A version-1 name longer than the old limit still reads, with a warning.
TEST_F(VaASFSkeletonTest, NamesAtTheOldLimitReadQuietlyAndLongerOnesWarn) {
  auto named = [](size_t length) { return ":version 1.10\n:name " + std::string(length, 'n') + "\n"; };
  EXPECT_EQ(read(named(50)), Messages{});
  EXPECT_TRUE(ok);
  EXPECT_EQ(asf.name.length(), 50);
  EXPECT_EQ(read(named(51)), Messages{"Line 2:  :name data exceeds limit of 50 characters."});
  EXPECT_TRUE(ok);
  EXPECT_EQ(asf.name.length(), 51);
}

TEST_F(VaASFSkeletonTest, VersionsAndUnits) {
  EXPECT_EQ(read(":version 2.0\n:name x\n"), Messages{"ASF version 2.00 is not supported."});
  // A refused version leaves the field at 0 and not at the number read.
  EXPECT_EQ(asf.version, 0);
  EXPECT_EQ(read(":name x\n"),
            (Messages{"Does not contain ASF data.", "Does not contain the ':version' keyword."}));
  EXPECT_EQ(read(":version 1.10 x\n:name x\n"), Messages{"Unexpected value for :version section."});

  // Keywords and unit names are matched without regard to case, as :VERSION and RAD show.
  ASSERT_EQ(
      read(":VERSION 1.10\n:units\n  mass 2\n  length 0.45\n  angle RAD\n:root\n  axis xyz\n  order tx\n"
           "  position 0.45 0 0\n  orientation 1 0 0\n:hierarchy\n  begin\n    root\n  end\n"),
      Messages{});
  EXPECT_EQ(asf.version, 1);
  // A version 1 length unit is a plain number whose inverse becomes the factor: the position 0.45
  // times 1 / 0.45 gives 1.
  EXPECT_FLOAT_EQ(asf.lengthUnit.factor, 1 / 0.45f);
  EXPECT_EQ(asf.lengthUnit.code, 4);
  EXPECT_EQ(asf.angleUnit.code, 2);
  EXPECT_FLOAT_EQ(asf.roots[0]->position[0], 1);
  // Radians are the internal unit, so the value passes through unchanged.
  EXPECT_FLOAT_EQ(asf.roots[0]->orientation[0], 1);
  const std::string text = written(asf);
  // Version 1 writes the angle first, then mass and length, and turns the factor back into the
  // 0.45 of the file.
  EXPECT_NE(text.find(":units\n  angle rad\n  mass 2.00000\n  length 0.45000\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("  name "), std::string::npos) << "1.10 roots have no name line";

  // Neither root has a name, so both become "root" and clash. Version 1.10 refuses a second root
  // whatever its name, hence the different message below.
  EXPECT_EQ(read(std::string(kHeader210) +
                 ":root\n  axis xyz\n  order tx\n:root\n  axis xyz\n  order tx\n:name x\n"),
            Messages{"Duplicate root name \"root\"."});
  EXPECT_EQ(asf.roots.count(), 0);
  EXPECT_EQ(read(":version 1.10\n:name x\n:root\n  axis xyz\n  order tx\n:root\n  axis xyz\n  order tx\n"),
            Messages{"Multiple roots are specified."});
  EXPECT_EQ(asf.roots.count(), 0);
  EXPECT_EQ(read(":version 2.10\n:units\n  mass kg\n  angle deg\n:name x\n"),
            (Messages{"Unable to read :units section.", "Line 5:  No length units specified."}));
  EXPECT_EQ(read(":version 1.10\n:asf-reference-end\n"),
            Messages{"Line 2:  Unknown keyword ':asf-reference-end' encountered."});
}

TEST_F(VaASFSkeletonTest, DofsLimitsAndRotationOrder) {
  ASSERT_EQ(
      read(skeleton210(bone("a", "    dof rx ry rz\n    limits (-160 20) (-70.0, 70.0)\n  (-inf inf)\n"),
                       "    root a\n")),
      Messages{});
  const VaASFDofList& dofs = asf.bones[0]->dofs;
  ASSERT_EQ(dofs.count(), 3);
  // Limits of rotations are read in the file's degrees and held in radians.
  EXPECT_NEAR(dofs.entries[0]->lower, -160 * M_PI / 180, 1e-5);
  EXPECT_NEAR(dofs.entries[1]->upper, 70 * M_PI / 180, 1e-5);
  // An infinite limit is held as the largest finite float with the matching sign.
  EXPECT_EQ(dofs.entries[2]->lower, -FLT_MAX);
  EXPECT_EQ(dofs.entries[2]->upper, FLT_MAX);
  // Written back in degrees, one group after one blank and the others after eleven.
  const std::string text = written(asf);
  EXPECT_NE(text.find("    dof rx ry rz\n    limits (-1"), std::string::npos) << text;
  EXPECT_NE(text.find("\n           (-70.000000000 70.000000000)"), std::string::npos) << text;
  EXPECT_NE(text.find("\n           (-inf inf)\n"), std::string::npos) << text;
  // A copy is needed because the next read replaces the content of asf.
  VaASFSkeleton first(asf);
  ASSERT_EQ(read(text), Messages{});
  EXPECT_NEAR(asf.bones[0]->dofs.entries[0]->lower, first.bones[0]->dofs.entries[0]->lower, 1e-6);

  // Each extra fragment breaks one rule: no more limit groups than dofs, dofs in the order given
  // by rotorder, no repeated dof, lower not above upper, known dof names, and the id ahead of
  // other data.
  struct Case {
    std::string extra;
    std::string lineText;
    std::string message;
  } cases[] = {
      {"    dof rx ry rz\n    limits (-1 1) (-1 1) (-1 1) (-1 1)\n", "limits",
       "Too many limits specified in :bonedata section."},
      {"    rotorder XYZ\n    dof rz rx\n", "dof",
       "The \"dof\" order conflicts with \"rotorder\" in :bonedata section."},
      {"    dof rx rx\n", "dof", "Unable to read dof in :bonedata section."},
      {"    dof rx\n    limits (2 1)\n", "limits",
       "Lower limit greater than upper limit in :bonedata section."},
      {"    dof sx\n", "dof", "Unexpected 'sx' encountered in :bonedata section."},
      {"    id 7\n", "id 7", "The id must come before all other data except name in :bonedata section."},
  };
  for (const Case& c : cases) {
    const std::string text = skeleton210(bone("a", c.extra), "    root a\n");
    Messages m = read(text);
    // Fatal, because the next two checks index the first two messages. Older ones, if there are
    // more, are not compared.
    ASSERT_GE(m.size(), 2u) << c.extra;
    EXPECT_EQ(m[0], "Unable to read :bonedata section.");
    EXPECT_EQ(m[1], prefixed(text, c.lineText, c.message)) << c.extra;
  }
  // The dofs may leave out an axis of the rotation order: rx, rz still agrees with XYZ although ry
  // is absent.
  EXPECT_EQ(read(skeleton210(bone("a", "    rotorder XYZ\n    dof rx rz\n"), "    root a\n")), Messages{});

  // Translation limits are lengths, kept in inches and written back in the file's unit.
  std::string mm = skeleton210(bone("a", "    dof tx\n    limits (-25.4 50.8)\n"), "    root a\n");
  // Replaces the nine characters of "length in" in the header, which come before the bone's own
  // length line.
  mm.replace(mm.find("length in"), 9, "length mm");
  ASSERT_EQ(read(mm), Messages{});
  // -25.4 mm is -1 inch, and saving multiplies it back to -25.4.
  EXPECT_FLOAT_EQ(asf.bones[0]->dofs.entries[0]->lower, -1);
  EXPECT_NE(written(asf).find("limits (-25.400000000 50.800000000)"), std::string::npos) << written(asf);
}

TEST_F(VaASFSkeletonTest, IdsAreBoundedByTheBodyIds) {
  // The smallest id above the allowed range.
  const std::string big = std::to_string(VaMaxBodyId + 1);
  const std::string inBone = skeleton210("  begin\n    id " + big + "\n    name a\n  end\n", "");
  EXPECT_EQ(read(inBone)[1], prefixed(inBone, big, "Invalid value for 'id' in :bonedata section."));
  // The text stops right after the id. The value is refused as it is read, so the rest of the root
  // section does not matter.
  const std::string inRoot = std::string(kHeader210) + ":root\n  id " + big + "\n";
  EXPECT_EQ(read(inRoot), (Messages{"Unable to read :root section.",
                                    prefixed(inRoot, big, "Invalid value for \"id\" in :root section.")}));
}

TEST_F(VaASFSkeletonTest, ConstantsAndAttributes) {
  // "speed" is given twice with the same type: the second value replaces the first in its place,
  // so three constants remain and 3 is the one kept.
  ASSERT_EQ(read(skeleton210(bone("a",
                                  "    const speed 2.5 label \"a \\\"b\\\"\" label.type \"string\"\n"
                                  "    attr weight height\n    const speed 3\n"),
                             "    root a\n")),
            Messages{});
  const VaASFBone& a = *asf.bones[0];
  ASSERT_EQ(a.constants.count(), 3);
  EXPECT_FLOAT_EQ(static_cast<VaASFFloatConst*>(a.findConstant("speed"))->value, 3);
  // Escaped quotes are stored with their backslashes, exactly as in the file, which lets the
  // writer put them back unchanged.
  EXPECT_STREQ(static_cast<VaASFStrConst*>(a.findConstant("label"))->value.chars(), "a \\\"b\\\"");
  // Decided by the "label.type" constant, whose text is "string".
  EXPECT_TRUE(a.isTypeString("label"));
  EXPECT_EQ(a.attributes.count(), 2);
  const std::string text = written(asf);
  EXPECT_NE(text.find("    attr weight height\n    const speed 3.000000000 label \"a \\\"b\\\"\" label.type "
                      "\"string\"\n"),
            std::string::npos)
      << text;

  // Repeating a constant is accepted while the type stays the same; changing from a number to text
  // is refused.
  const std::string twoTypes =
      skeleton210(bone("a", "    const c 2\n    const c \"text\"\n"), "    root a\n");
  EXPECT_EQ(read(twoTypes)[1],
            prefixed(twoTypes, "const c \"", "Constant \"c\" is given two different types of values."));
  const std::string twice = skeleton210(bone("a", "    attr w w\n"), "    root a\n");
  EXPECT_EQ(read(twice)[1], prefixed(twice, "attr", "Duplicate attribute name \"w\"."));
}

TEST_F(VaASFSkeletonTest, CopiesLinkToTheirOwnNodes) {
  ASSERT_EQ(read(skeleton210(bone("a") + bone("b"), "    root a\n    a b\n")), Messages{});
  VaASFSkeleton copy(asf);
  // Clearing the source first makes the checks below meaningful: a link in the copy that still led
  // into asf would now point at a node that is gone.
  asf.clear();
  ASSERT_EQ(copy.bones.count(), 2);
  EXPECT_EQ(copy.bones[1]->parentBone, copy.bones[0]);
  EXPECT_EQ(copy.bones[0]->parentRoot, copy.roots[0]);
  EXPECT_EQ(copy.bones[0]->firstChild, copy.bones[1]);
  // Nodes are dropped by clear, but header fields such as the version stay.
  EXPECT_EQ(asf.version, 2) << "clear keeps the header";
}

TEST_F(VaASFSkeletonTest, AxisToMatrixReversesTheOrder) {
  VtDArray<float> angles{0.1f, 0.2f, 0.3f};
  VtMatrix3 m, expected;
  // Just the order list differs from the call below; the angles are passed unchanged to both.
  VaASFAxisToMatrix(m, angles, VtDArray<int>{1, 2, 3});
  VtEulerToMatrix(expected, angles, VtDArray<int>{3, 2, 1});
  for (int r = 0; r < 3; ++r) {
    EXPECT_FLOAT_EQ(m.row[r].x, expected.row[r].x);
    EXPECT_FLOAT_EQ(m.row[r].y, expected.row[r].y);
    EXPECT_FLOAT_EQ(m.row[r].z, expected.row[r].z);
  }
}

TEST_F(VaASFSkeletonTest, WriterLayout) {
  VaASFSkeleton s;
  s.version = 3;
  VaASFRoot root;
  root.axis = VtDArray<int>{1, 2, 3};
  root.dofs.addDofs(VtDArray<int>{1, 2, 3});
  // A scale this close to 1 counts as no scale and is not written: 1.00005 is left out, while
  // 1.0002 further down is written.
  root.scale = VtDArray<float>{1, 1, 1.00005f};
  s.addRootCopy(root);
  std::string text = written(s);
  EXPECT_EQ(text.find("scale"), std::string::npos);
  EXPECT_NE(text.find(":units\n  mass kg\n  length in\n  angle deg\n"), std::string::npos) << text;
  s.roots[0]->scale[2] = 1.0002f;
  text = written(s);
  // The third number is 1.0002 as the nearest float, printed with nine decimals, and so ends in
  // 0033.
  EXPECT_NE(text.find("  scale 1.000000000 1.000000000 1.000200033\n"), std::string::npos) << text;

  // Dofs taking their limits from a named list.
  VaASFDofList shared;
  shared.name = "arm";
  shared.addDofs(VtDArray<int>{4, 5, 6});
  VaASFBone b;
  b.name = "a";
  b.axisOrder = VtDArray<int>{1, 2, 3};
  b.dofs.addDofs(VtDArray<int>{4, 5, 1});
  // Two dofs share the list "arm" and the third has none. The list covers rx, ry and rz, so using
  // part of it is written as arm<rx ry>, and just tx gets a limits group of its own.
  b.dofs.entries[0]->limitsSource = &shared;
  b.dofs.entries[1]->limitsSource = &shared;
  std::ostringstream out;
  ASSERT_TRUE(VaASFWriteBone(b, out, s));
  EXPECT_NE(out.str().find("    dof arm<rx ry> tx\n    limits (-inf inf)\n"), std::string::npos) << out.str();
  // Adds a fourth entry and then trades the codes of the last two, so the list becomes rx, ry, rz,
  // tx. Now "arm" is used whole and in one run, and its name alone is enough.
  b.dofs.addDof(6);
  b.dofs.entries[2]->dof = 6;
  b.dofs.entries[2]->limitsSource = &shared;
  b.dofs.entries[3]->dof = 1;
  std::ostringstream whole;
  VaASFWriteDofList(whole, b.dofs);
  EXPECT_EQ(whole.str(), " arm tx");
}

TEST_F(VaASFSkeletonTest, DofListBlocksAndBoneDump) {
  VaASFSkeleton s;
  s.version = 2;
  VaASFDofList list;
  list.name = "arm";
  // Dofs start without bounds, so each one is written as (-inf inf). The second group is indented
  // to stand under the first.
  list.addDofs(VtDArray<int>{4, 1});
  std::ostringstream block;
  VaASFWriteDofListBlock(list, block, s);
  EXPECT_EQ(block.str(),
            "  begin\n    name arm\n    dof rx tx\n    limits (-inf inf)\n           (-inf inf)\n  end\n");

  ASSERT_EQ(read(skeleton210(bone("a", "", "    id 4\n") + bone("b"), "    root a\n    a b\n")), Messages{});
  std::ostringstream dump;
  VaASFDumpBones(asf, dump);
  const std::string text = dump.str();
  // The dump prints the parent's address, which differs between runs, so the text is checked
  // before and after it but not as a whole.
  EXPECT_EQ(text.find("*** bone list ***\n  Bone: a\n    id: 4\n    parent: ptr = "), 0u) << text;
  EXPECT_NE(text.find(" name = a id = 4\n*** end ***\n"), std::string::npos) << text;
}

TEST_F(VaASFSkeletonTest, WriteFailuresReportInsteadOfEnding) {
  VaASFSkeleton s;
  // The writer does not know this version, so the root fails and write returns false with a
  // message.
  s.version = 7;
  s.addRootCopy(VaASFRoot());
  std::ostringstream out;
  EXPECT_FALSE(s.write(out));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to write root.");
  s.version = 2;
  // With the version valid again, the failure comes from the unit code.
  s.massUnit.code = 0;
  EXPECT_FALSE(s.write(out));
  // Index 1 is the cause; the more general message reported after it stands at 0.
  EXPECT_EQ(pvtest::messages()[1], "Invalid mass unit code 0.");
}

TEST_F(VaASFSkeletonTest, FilesRoundTripAndFailedSavesKeepTheOldFile) {
  ASSERT_EQ(read(skeleton210(bone("a", "    dof rx\n    limits (-10 10)\n"), "    root a\n")), Messages{});
  pvtest::TempDir dir;
  const std::string gz = dir.file("x.asf.gz");
  // The ".gz" ending is part of the target name, and the read below asks for the plain name: it
  // has to find the compressed file when "x.asf" itself does not exist.
  ASSERT_TRUE(asf.write(gz.c_str())) << pvtest::newestMessage();
  VaASFSkeleton back;
  ASSERT_TRUE(back.read(dir.file("x.asf").c_str())) << pvtest::newestMessage();
  ASSERT_EQ(back.bones.count(), 1);
  EXPECT_STREQ(back.bones[0]->name.chars(), "a");
  // Compared with a root of back itself, since links have to stay inside the skeleton that owns
  // the nodes.
  EXPECT_EQ(back.bones[0]->parentRoot, back.roots[0]);
  EXPECT_NEAR(back.bones[0]->dofs.entries[0]->upper, asf.bones[0]->dofs.entries[0]->upper, 1e-6);

  // A device is no file to replace: the save is refused before writing.
  EXPECT_FALSE(asf.write("/dev/full"));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to open '/dev/full'.");
  EXPECT_FALSE(back.read(dir.file("missing.asf").c_str()));
  // The skeleton held one bone from the successful read, and a failed read empties it.
  EXPECT_EQ(back.bones.count(), 0);
}

TEST_F(VaASFSkeletonTest, SignatureDependsOnTheWholeText) {
  ASSERT_EQ(read(skeleton210(bone("a"), "    root a\n")), Messages{});
  const VtStr first = asf.signature();
  EXPECT_EQ(first.length(), 16);
  // One changed number in one bone has to be enough to change the signature.
  asf.bones[0]->length = 3;
  EXPECT_NE(asf.signature(), first);
}

TEST_F(VaASFSkeletonTest, SkinPathsOfVersion110) {
  // In version 1.10 a :skin line holds several paths, and quotes allow blanks in them. Relative
  // paths are joined to the base directory while reading.
  ASSERT_EQ(read(":version 1.10\n:skin a.obj \"my skin.obj\"\n"), Messages{});
  ASSERT_EQ(asf.skinPaths.count(), 2);
  EXPECT_STREQ(asf.skinPaths[1].path.chars(), "/base/my skin.obj");
  const std::string text = written(asf);
  // Each path is written on a :skin line of its own, and quotes return just where the path
  // contains a blank.
  EXPECT_NE(text.find(":skin /base/a.obj\n:skin \"/base/my skin.obj\"\n"), std::string::npos) << text;
}

TEST_F(VaASFSkeletonTest, SkinEntries) {
  // An entry may stand on a single line, because its words are read one after another whatever the
  // line breaks.
  const std::string text = std::string(kHeader210) +
                           ":skin\n  begin name s path \"my skin.obj\" units mm*2 prefix \"a\" \"b\" end\n";
  ASSERT_EQ(read(text), Messages{});
  ASSERT_EQ(asf.skins.count(), 1);
  EXPECT_STREQ(asf.skins[0]->path.path.chars(), "/base/my skin.obj");
  // "mm*2" becomes the factor 2 with the code for mm.
  EXPECT_EQ(asf.skins[0]->units, VaASFUnit(2, true, 1));
  // The second text of a prefix pair is the target.
  EXPECT_STREQ(asf.skins[0]->prefixTarget.chars(), "b");
  EXPECT_EQ(
      read(std::string(kHeader210) +
           ":skin\n  begin\n  name s\n  prefix \"a\" \"b\"\n  prefix \"c\" \"d\"\n"),
      (Messages{"Unable to read :skin section.", "Line 11:  Multiple prefixes specified in :skin section."}));
  // A quote in the middle of an unquoted path is refused.
  EXPECT_EQ(read(std::string(kHeader210) + ":skin\n  begin\n  name s\n  path a\"b\n  end\n"),
            (Messages{"Unable to read :skin section.", "Line 10:  Invalid path 'a\"b' in :skin section."}));
  // The text ends inside the entry, so the message carries no line number.
  EXPECT_EQ(read(std::string(kHeader210) + ":skin\n  begin\n  name s\n"),
            (Messages{"Unable to read :skin section.", "Missing \"end\" of skin definition."}));
}

}  // namespace

namespace {

class VaASFSkeletonFiles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// Each version's fixture reads, writes and reads back to the same skeleton.
TEST_P(VaASFSkeletonFiles, ReadWriteReadBack) {
  // PV_SOURCE_DIR has to be a string literal, since it is joined to the rest of the path by
  // literal concatenation.
  const std::string path = std::string(PV_SOURCE_DIR "/interchange/tests/data/") + GetParam();
  VaASFSkeleton asf;
  ASSERT_TRUE(asf.read(path.c_str())) << pvtest::newestMessage();
  EXPECT_GT(asf.bones.count(), 0);
  std::ostringstream out;
  ASSERT_TRUE(asf.write(out)) << pvtest::newestMessage();
  VaASFSkeleton back;
  std::istringstream in(out.str());
  // Uses the fixture's own directory as the base, so relative skin paths resolve as they did in
  // the first read.
  ASSERT_TRUE(back.read(in, VtDirName(path.c_str()))) << pvtest::newestMessage() << "\n" << out.str();
  ASSERT_EQ(back.bones.count(), asf.bones.count());
  for (int i = 0; i < asf.bones.count(); ++i) {
    EXPECT_EQ(back.bones[i]->name, asf.bones[i]->name);
    EXPECT_EQ(back.bones[i]->id, asf.bones[i]->id);
    // The tolerance is relative to the length, because long bones lose more in absolute terms when
    // written as text.
    EXPECT_NEAR(back.bones[i]->length, asf.bones[i]->length, 1e-4f * std::fabs(asf.bones[i]->length));
  }
  EXPECT_EQ(back.skins.count(), asf.skins.count());
  EXPECT_EQ(back.skinPaths.count(), asf.skinPaths.count());
}

INSTANTIATE_TEST_SUITE_P(Versions, VaASFSkeletonFiles, ::testing::Values("v110.asf", "v210.asf", "v220.asf"));

}  // namespace

namespace {

// The numbers of a written skeleton that the writer converts (angles,
// lengths and limits), in text order.
std::vector<std::string> convertedNumbers(const std::string& text) {
  std::vector<std::string> out;
  // Starts at the root section and so skips the version and the numbers among the units.
  std::istringstream in(text.substr(text.find(":root")));
  std::string line;
  while (std::getline(in, line)) {
    // Parentheses become blanks, so that "(-160" is read as a plain number.
    for (char& ch : line)
      if (ch == '(' || ch == ')') ch = ' ';
    std::istringstream words(line);
    std::string key, word;
    words >> key;
    // A later limits group has a line of its own.
    const bool limitsGroup = key.find_first_not_of("0123456789.-inf") == std::string::npos;
    // On such a line the first word is itself a limit and not a keyword, so it has to be kept.
    if (limitsGroup) out.push_back(key);
    // Lines such as "direction" or "id" hold numbers that no unit applies to and are passed over.
    if (!limitsGroup && key != "orientation" && key != "axis" && key != "length" && key != "position" &&
        key != "limits")
      continue;
    // Words that are not plain numbers, such as the XYZ after an axis, are dropped.
    while (words >> word)
      if (word.find_first_not_of("0123456789.-") == std::string::npos) out.push_back(word);
  }
  return out;
}

// An ASF opened and saved without change keeps every number it held, in
// every unit: the conversions to and from the file's unit are not exact
// inverses in single precision, and each save used to move the angles by a
// unit in their last place (20 became 19.999998, then 19.999996 ...).
TEST(VaASFSkeletonSaves, FiveSavesKeepEveryNumber) {
  struct Case {
    const char* units;
    const char* version;
  };
  // The rows cover units with and without a conversion, a multiplied and a divided unit, and the
  // version 1 form with bare numbers.
  const Case cases[] = {
      {"  mass kg\n  length in\n  angle deg\n", "2.10"},
      {"  mass kg\n  length mm\n  angle deg\n", "2.10"},
      {"  mass kg\n  length cm*2.5\n  angle deg/3\n", "2.10"},
      {"  mass kg\n  length m\n  angle rad\n", "2.10"},
      {"  angle deg\n  mass 1.0\n  length 1.0\n", "1.10"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(":version ") + c.version + "\n:name t\n:units\n" + c.units +
                             ":root\n  axis XYZ\n  order TX TY TZ RX RY RZ\n  position 1.3 30 -7.1\n"
                             "  orientation 20 -33.3 179.9\n:bonedata\n  begin\n    name a\n"
                             "    direction 0 1 0\n    length 17.7\n    axis 20 45.5 -0.1 XYZ\n"
                             "    dof rx ry\n    limits (-160 20) (-12.345 99.9)\n  end\n"
                             ":hierarchy\n  begin\n    root a\n  end\n";
    VtGlobalExceptionHandler().clear();
    VaASFSkeleton s;
    std::istringstream in(text);
    ASSERT_TRUE(s.read(in, "/base")) << c.units << pvtest::newestMessage();
    std::vector<std::string> first;
    for (int save = 1; save <= 5; ++save) {
      std::ostringstream out;
      ASSERT_TRUE(s.write(out));
      const std::vector<std::string> numbers = convertedNumbers(out.str());
      // Three numbers each for position and orientation, one length, three for the bone's axis and
      // four limits make 14.
      ASSERT_EQ(numbers.size(), 14u) << out.str();
      if (save == 1) {
        first = numbers;
        // In the order of the written text: the root's position and orientation, then the bone's
        // length, axis and limits.
        const double held[] = {1.3, 30,   -7.1, 20,   -33.3, 179.9,   17.7,
                               20,  45.5, -0.1, -160, 20,    -12.345, 99.9};
        // Compared exactly and without a tolerance: 20 has to return as 20, not as 19.999998.
        for (size_t k = 0; k < numbers.size(); ++k)
          EXPECT_EQ(std::stod(numbers[k]), held[k]) << c.units << " number " << k << ": " << numbers[k];
      }
      EXPECT_EQ(numbers, first) << c.units << " save " << save;
      VaASFSkeleton again;
      std::istringstream back(out.str());
      ASSERT_TRUE(again.read(back, "/base")) << pvtest::newestMessage();
      // The next save starts from what this one read back, so a drift of one step per save would
      // add up over the five rounds.
      s = again;
    }
  }
}

// A value so near zero that nine decimals show none, on either side of it:
// the first save writes it as the second does, without a sign.
TEST(VaASFSkeletonSaves, ValuesRoundingToZeroAreWrittenWithoutASign) {
  const std::string text =
      ":version 1.10\n:name t\n:units\n  mass 1.0\n  length 1.0\n  angle deg\n:root\n  axis XYZ\n"
      "  order TX TY TZ RX RY RZ\n  position -7.6e-16 0 -4e-10\n  orientation 0 -1e-12 0\n:bonedata\n"
      "  begin\n    name a\n    direction -7.6e-16 1 0\n    length 17.7\n    axis -3e-11 0 0 XYZ\n"
      "  end\n:hierarchy\n  begin\n    root a\n  end\n";
  VtGlobalExceptionHandler().clear();
  VaASFSkeleton s;
  std::istringstream in(text);
  ASSERT_TRUE(s.read(in, "/base")) << pvtest::newestMessage();
  std::ostringstream first;
  ASSERT_TRUE(s.write(first));
  // No value in this document is a real number between -0.1 and 0, so finding "-0.0" can just mean
  // a zero with a sign.
  EXPECT_EQ(first.str().find("-0.0"), std::string::npos) << first.str();
  VaASFSkeleton again;
  std::istringstream back(first.str());
  ASSERT_TRUE(again.read(back, "/base")) << pvtest::newestMessage();
  std::ostringstream second;
  ASSERT_TRUE(again.write(second));
  // The first save has already rounded the tiny values to zero, so a second save has nothing left
  // to change.
  EXPECT_EQ(second.str(), first.str());
}

}  // namespace

namespace {

using namespace std::string_literals;

// Edge values written into a real ASF skeleton, opened and saved: each
// comes back in its field as the format holds it (a length as its float,
// kept to nine decimals by a save; a name whole) or is refused with a
// message. The fuzz driver compares a first read with a re-read only, so
// it cannot see a value the first read already changed.
TEST_F(VaASFSkeletonTest, EdgeValuesComeBackOrAreRefused) {
  struct Field {
    const char* name;
    bool text;
    std::string document;  // '@' is the value
    std::function<std::string(const VaASFSkeleton&)> get;
  };
  const auto number = [](double v) {
    char s[64];
    // Nine significant digits tell any two floats apart. The sign is written as "s" from the sign
    // bit, so -0 and 0 give different text.
    std::snprintf(s, sizeof s, "%s%.9g", std::signbit(v) ? "s" : "", std::fabs(v));
    return std::string(s);
  };
  // Takes the length from the string itself, so a zero byte inside a name does not cut the
  // comparison short.
  const auto bytes = [](const VtStr& s) { return std::string(s.chars(), size_t(s.length())); };
  const std::string root =
      ":root\n  axis XYZ\n  order TX TY TZ RX RY RZ\n  position @ 0 0\n  orientation 0 0 0\n";
  const Field fields[] = {
      {"root position", false, skeleton210(bone("a"), "    root a\n", root),
       [&](const VaASFSkeleton& s) { return s.roots.count() ? number(s.roots[0]->position[0]) : "none"s; }},
      {":name", true,
       ":version 2.10\n:name @\n:units\n  mass kg\n  length in\n  angle deg\n:root\n  axis XYZ\n"
       "  order TX TY TZ RX RY RZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n" +
           bone("a") + ":hierarchy\n  begin\n    root a\n  end\n",
       [&](const VaASFSkeleton& s) { return bytes(s.name); }},
      {"bone name", true, skeleton210(bone("@"), "    root @\n"),
       [&](const VaASFSkeleton& s) { return s.bones.count() ? bytes(s.bones[0]->name) : "none"s; }},
  };
  const std::vector<std::string> numbers = pvtest::edgeNumbers();
  const std::vector<std::string> texts = pvtest::edgeTexts("plain");
  pvtest::TempDir dir;
  for (const Field& f : fields) {
    for (const std::string& v : f.text ? texts : numbers) {
      // Each value is tried with both kinds of line ends, since a carriage return could otherwise
      // stick to the last word of a line.
      for (bool crLf : {false, true}) {
        const std::string text = pvtest::edgeDocument(f.document, v, crLf);
        const std::string where = pvtest::edgeCase(f.name, v, crLf);
        VtGlobalExceptionHandler().clear();
        VaASFSkeleton s;
        // A read that returns true but leaves an error counts as a refusal too. Either way a
        // message has to be present.
        if (!s.read(dir.write("probe.asf", text).c_str()) || VtHasError()) {
          EXPECT_TRUE(VtHasError()) << where << ": refused without a message";
          continue;
        }
        const std::string first = f.get(s);
        const double given = std::strtod(v.c_str(), nullptr);
        if (f.text) {
          EXPECT_EQ(first, v) << where;
        } else {
          // The field holds a float, so the expected value goes through the same narrowing: 0.1 is
          // compared as the float nearest to 0.1.
          EXPECT_EQ(first, number(double(float(given)))) << where;
        }
        const std::string saved = dir.file("saved.asf");
        VtGlobalExceptionHandler().clear();
        // Refusing to save is as acceptable as refusing to read, provided that a message says so.
        if (!s.write(saved.c_str()) || VtHasError()) {
          EXPECT_TRUE(VtHasError()) << where << ": save refused without a message";
          continue;
        }
        VaASFSkeleton back;
        // Once a save has succeeded no refusal is accepted any more: the file has to read back.
        ASSERT_TRUE(back.read(saved.c_str())) << where << ": " << pvtest::newestMessage();
        if (f.text) {
          EXPECT_EQ(f.get(back), first) << where;
        } else {
          // Nine decimals: what they cannot hold of a tiny length is lost,
          // and a zero is written without its sign.
          char nine[400];
          std::snprintf(nine, sizeof nine, "%.9f", double(s.roots[0]->position[0]));
          const std::string rounded = number(double(std::strtof(nine, nullptr)));
          const bool zero = first == "s0" && f.get(back) == "0";
          // Accepts the value itself, its rounding to nine decimals, or a plain zero where the
          // first read held a negative one.
          EXPECT_TRUE(f.get(back) == first || f.get(back) == rounded || zero)
              << where << ": saved as " << f.get(back);
        }
      }
    }
  }
}

}  // namespace
