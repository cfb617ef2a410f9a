/*
 * Checks VpBone, whose objects sit in two structures at once: a binary search tree ordered by
 * name, and a list sorted by depth in the skeleton. The constructor hooks a new bone into the name
 * tree of the bone passed as fourth argument, which is why many results of new are not kept. List
 * order, depth and parent pointers are read after relink(), which has to run again when bones are
 * added or switched off. The pose tests build on that linked state, and each test frees its bones
 * through VpDestroySkeleton().
 */
#include "solver/VpBone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "solver/VpRotation.h"

namespace {

// Parent name given by the topmost bones. Where a bone with this name is created, it names itself
// as parent and gets depth 0.
const char* kRef = "ReferenceSystemZero";

// Any bone will do as the argument, since the walk starts from listHead(). Each name is followed
// by a space, hence the trailing space in the expected strings.
std::string listNames(VpBone* any) {
  std::string s;
  for (VpBone* b = any->listHead(); b; b = b->next) s += std::string(b->name) + " ";
  return s;
}

TEST(VpBone, NameTreeShapeAndLookup) {
  VpFrame f;
  VpBone* neck = new VpBone("Neck", kRef, f, nullptr, 1);
  VpBone* arm = new VpBone("Arm", "Neck", f, neck, 2);
  // Back sorts before Neck and after Arm, so it becomes Arm's right child. Any bone of the tree
  // can be passed for the insertion, not just the root.
  VpBone* back = new VpBone("Back", "Neck", f, arm, 3);
  EXPECT_EQ(neck, back->treeRoot());
  EXPECT_EQ(arm, neck->treeLeft);
  EXPECT_EQ(back, arm->treeRight);
  EXPECT_EQ(back, neck->findByName("Back"));
  EXPECT_EQ(nullptr, back->findByName("Nope"));
  EXPECT_EQ(nullptr, back->findByName(nullptr));
  neck->relink();
  EXPECT_EQ("Neck Arm Back ", listNames(back));
  std::ostringstream tree;
  VpPrintNameTree(neck, tree);
  // The name tree prints in alphabetical order, while the list above puts Neck first because it is
  // the shallowest.
  EXPECT_EQ("Arm   Neck\nBack   Neck\nNeck   ReferenceSystemZero\n", tree.str());
  VpDestroySkeleton(neck);
}

TEST(VpBone, ReplacingAndDestroyingKeepTheTree) {
  VpFrame f;
  VpBone* root = new VpBone("M", kRef, f, nullptr, 0);
  // The insertion order fixes the shape: F and T under M, B and H under F, G and K under H, R and
  // Z under T. The checks below rely on H and F each having two subtrees.
  for (const char* n : {"F", "T", "B", "H", "G", "K", "R", "Z"}) new VpBone(n, "M", f, root, 0);
  // Replace an inner node that has both subtrees; its transforms go with it.
  VpBone* oldH = root->findByName("H");
  oldH->transforms.append(new VpTransform(1, 0, 1));
  // Creating a bone under a name already in the tree puts it in the old one's place. The links
  // from F above and from G and K below must all move to the new object.
  VpBone* h = new VpBone("H", "M", f, root, 7);
  EXPECT_EQ(h, root->findByName("H"));
  EXPECT_EQ(7, h->graphicsId);
  EXPECT_EQ(h, root->findByName("G")->treeUp);
  EXPECT_EQ(h, root->findByName("K")->treeUp);
  EXPECT_EQ(h, root->findByName("F")->treeRight);

  // Destroy a node with both subtrees: every other name is still found.
  delete root->findByName("F");
  for (const char* n : {"M", "T", "B", "H", "G", "K", "R", "Z"}) EXPECT_NE(nullptr, root->findByName(n)) << n;
  EXPECT_EQ(nullptr, root->findByName("F"));
  std::ostringstream tree;
  VpPrintNameTree(root, tree);
  // A result of 0 from find() means the output starts with this text, so F is gone and the
  // remaining names are still in order.
  EXPECT_EQ(0u,
            tree.str().find("B   M\nG   M\nH   M\nK   M\nM   ReferenceSystemZero\nR   M\nT   M\nZ   M\n"));

  // Replacing the tree root itself.
  VpBone* newRoot = new VpBone("M", kRef, f, h, 0);
  EXPECT_EQ(newRoot, h->treeRoot());
  VpDestroySkeleton(newRoot);
}

TEST(VpBone, RelinkSortsByDepthInPreOrder) {
  VpFrame f;
  // Pre-order of this tree: R(0) D(2) B(1) Q(2) X(1).
  VpBone* r = new VpBone(kRef, kRef, f, nullptr, 0);
  // Parents are given by name, so D can be created before its parent B.
  new VpBone("D", "B", f, r, 0);
  new VpBone("B", kRef, f, r, 0);
  new VpBone("X", kRef, f, r, 0);
  new VpBone("Q", "X", f, r, 0);
  r->relink();
  // Depth groups are R, then B and X, then D and Q. Within a group the pre-order of the name tree
  // is kept.
  EXPECT_EQ("ReferenceSystemZero B X D Q ", listNames(r));
  int pos = 0;
  for (VpBone* b = r; b; b = b->next) EXPECT_EQ(pos++, b->order);
  EXPECT_EQ(5, r->listLength());
  // A position past the end gives the last bone, not null.
  EXPECT_EQ(r->listTail(), r->atPosition(99));
  EXPECT_EQ(r->findByName("X"), r->atPosition(2));
  EXPECT_EQ(2, r->findByName("Q")->depth);
  EXPECT_EQ(r->findByName("X"), r->findByName("Q")->parent);
  EXPECT_TRUE(r->checkParents());
  std::ostringstream out;
  VpPrintBoneList(r, out);
  // The count comes first, then name, parent name, list position and depth for each bone, with no
  // newline at the end.
  EXPECT_EQ(
      "5\nReferenceSystemZero  ReferenceSystemZero  0  0\nB  ReferenceSystemZero  1  1\n"
      "X  ReferenceSystemZero  2  1\nD  B  3  2\nQ  X  4  2",
      out.str());

  // An inactive bone leaves the list, and a child naming it fails the check.
  r->findByName("B")->active = 0;
  r->relink();
  // D keeps depth 2 although B is switched off. With depth 1 it would come before X, which follows
  // it in pre-order.
  EXPECT_EQ("ReferenceSystemZero X D Q ", listNames(r));
  EXPECT_FALSE(r->checkParents());
  VpDestroySkeleton(r);
}

TEST(VpBone, MissingParentsAndLoopsEnd) {
  VpFrame f;
  VpBone* r = new VpBone(kRef, kRef, f, nullptr, 0);
  VpBone* lost = new VpBone("Lost", "Nobody", f, r, 4);
  VpBone* a = new VpBone("A", "B", f, r, 0);
  VpBone* b = new VpBone("B", "A", f, r, 0);
  // A and B are each other's parent, so counting depth by following parents needs a stop. All four
  // bones must still be listed afterwards.
  r->relink();
  EXPECT_EQ(0, lost->depth);
  EXPECT_EQ(nullptr, lost->parent);
  EXPECT_FALSE(lost->parentExists());
  EXPECT_FALSE(r->checkParents());
  EXPECT_EQ(4, r->listLength());
  EXPECT_EQ(b, a->parent);
  EXPECT_EQ(a, b->parent);
  EXPECT_EQ(lost, r->findByGraphicsId(4));
  EXPECT_FALSE(r->hasGraphicsId(9));
  VpDestroySkeleton(r);
}

TEST(VpBone, PoseAppliesBaseThenTransforms) {
  VpFrame f;
  VpBone* r = new VpBone(kRef, kRef, f, nullptr, 0);
  VpBone* a = new VpBone("A", kRef, f, r, 1);
  VtDoubleLinkedList list;
  // Rotation about Z by variable 1. Variable ids start at 1 and the vector at 0, so x[0] drives
  // it.
  list.append(new VpTransform(1, 2, 1));
  a->appendTransforms(list);
  EXPECT_TRUE(a->hasVariableTransform());
  r->relink();
  VpVector x(1);
  x[0] = std::acos(-1.0) / 2;
  VpSkeletonPose(r, x);
  const VpMatrix3& w = a->world.rotation;
  // Vectors are rows multiplied from the left, so row 0 is where the bone's X axis points: a
  // quarter turn about Z sends it to (0, 1, 0).
  const double want[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(want[i][j], w.m[i][j], 1e-15);
  EXPECT_NEAR(1.0, a->firstTransform->axisVector.z, 0);
  EXPECT_EQ(1, a->world.hasRotation);

  // A child: base translation in the parent's turned frame, then a slide along its own X.
  VpBone* c = new VpBone("C", "A", VpFrame(VpAxisRotation(0, 0.3), 2, 0, 0), r, 2);
  const unsigned ids[] = {1};
  const double coefs[] = {0.5, 2.0};
  VtDoubleLinkedList slide;
  // The negative third argument selects a linear form: coefs[0] plus coefs[1] times the variable
  // in ids, here 0.5 + 2·x[0].
  slide.append(new VpTransform(0, 0, -2, ids, coefs));
  c->appendTransforms(slide);
  r->relink();
  VpSkeletonPose(r, x);
  // Base: (2, 0, 0)·R_A = (0, 2, 0). Slide 0.5 + π along X of R = R_b·R_A.
  double amount = 0.5 + 2.0 * x[0];
  VpPosVector rowX = c->world.rotation.row(0);
  EXPECT_NEAR(0.0 + amount * rowX.x, c->world.translation.x, 1e-14);
  EXPECT_NEAR(2.0 + amount * rowX.y, c->world.translation.y, 1e-14);
  EXPECT_NEAR(0.0, rowX.x, 1e-15);
  EXPECT_NEAR(1.0, rowX.y, 1e-15);

  VpSkeletonRestPose(r);
  // The rest pose leaves the transforms out altogether. Merely setting the variables to zero would
  // keep the constant 0.5 and give 2.5.
  EXPECT_NEAR(2.0, c->world.translation.x, 0);
  EXPECT_NEAR(0.0, a->world.rotation.m[0][1], 0);

  a->clearTransforms();
  EXPECT_EQ(nullptr, a->firstTransform);
  EXPECT_FALSE(a->hasVariableTransform());
  VpDestroySkeleton(r);
}

TEST(VpBone, RemoveFromArrays) {
  VpFrame f;
  VpBone* r = new VpBone(kRef, kRef, f, nullptr, 0);
  VpBone* a = new VpBone("A", kRef, f, r, 0);
  VtDArray<VpBone*> arr;
  for (VpBone* b : {a, r, a, r}) arr.append(b);
  // Only one entry goes, and it is the last match: {a, r, a, r} becomes {a, r, r}. Removing the
  // first match would put r in front.
  VpRemoveBone(arr, a);
  ASSERT_EQ(3, arr.count());
  EXPECT_EQ(a, arr[0]);
  EXPECT_EQ(r, arr[2]);
  // Null matches no entry, so the array stays as it is.
  VpRemoveBone(arr, nullptr);
  EXPECT_EQ(3, arr.count());
  VpRemoveBoneAt(arr, 0);
  EXPECT_EQ(r, arr[0]);
  EXPECT_EQ(2, arr.count());
  VpDestroySkeleton(r);
}

TEST(VpBone, PrintTable) {
  VpFrame f;
  VpBone* r = new VpBone(kRef, kRef, f, nullptr, 0);
  VpBone* a = new VpBone("Arm", kRef, VpFrame(0, 1, 0), r, 3);
  const unsigned ids[] = {3};
  const double coefs[] = {0.5, 2};
  a->transforms.append(a->firstTransform = new VpTransform(1, 1, -2, ids, coefs));
  a->graphicChildren.append(r);
  // Type 3 has no word of its own, so the type line starts blank and both the fore arm and the
  // stretch sections are printed. Types 1 and 2 print just their own section, type 0 neither.
  a->bodyType = 3;
  a->twistVariable = 4;
  a->stretchVariable = 5;
  a->foreArmLength = 2.5;
  a->stretchLength = 1.5;
  // One axis serves both sections, so it appears as the fore arm direction and as the stretch
  // direction.
  a->bodyAxis.set(1, 0, 0);
  std::ostringstream out;
  a->printTable(out);
  EXPECT_EQ(
      "Arm     Body Name\n"
      "ReferenceSystemZero     Parent Name\n"
      "3    Graphics ID Number\n"
      "1  0  0\n0  1  0\n0  0  1\n0  1  0    Base 4 x 4 rel to Parent\n"
      " : Body Type\n"
      "4   Axial Rotation Driving Variable\n"
      "2.5   Fore Arm Length\n"
      "1  0  0   Fore Arm Direction\n"
      "5   Axial Stretch Driving Variable\n"
      "1.5   Stretch Length\n"
      "1  0  0   Stretch Direction\n"
      "0  Mass\n"
      "0  0  0  Local Mass Center\n"
      "0  0  0\n0  0  0\n0  0  0 Local Inertia Tensor\n"
      "Transformations\n"
      "Rotate     YAxis  -2\n0.5\n3  2\n"
      "\n"
      "Markers Attached\n"
      " Body has 1 graphic children\n"
      "   ReferenceSystemZero\n",
      out.str());
  for (int type : {0, 1, 2}) {
    a->bodyType = type;
    std::ostringstream t;
    a->printTable(t);
    const char* word[] = {"Rigid    : Body Type", "ForeArm  : Body Type", "Stretch  : Body Type"};
    EXPECT_NE(std::string::npos, t.str().find(word[type])) << type;
    EXPECT_EQ(type == 1, t.str().find("Fore Arm Length") != std::string::npos);
    EXPECT_EQ(type == 2, t.str().find("Stretch Length") != std::string::npos);
  }
  // The graphic child is r, a bone the skeleton already holds, so the entry is taken out before
  // the bones are freed.
  a->graphicChildren.clear();
  VpDestroySkeleton(r);
}

}  // namespace
