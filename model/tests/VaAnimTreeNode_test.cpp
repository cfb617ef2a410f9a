// The animation tree: animation files and their sub-animations read into a
// tree of loaded documents.
#include "model/VaAnimTreeNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/VaCameraModel.h"
#include "model/VaBody.h"
#include "model/tests/ModelTestSupport.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using namespace pvtest;

// The fixture files sit in a directory fixed at build time, so the tests do not depend on the
// working directory.
const std::string kData = std::string(PV_TEST_DATA_DIR) + "/animtree";
const std::string kHeader = "Vyr Animation File\nv1.00\n";

class VaAnimTreeNodeTest : public ModelTest {
 protected:
  // Writes an animation file of the entries and returns its path.
  std::string animation(const std::string& entries, const std::string& name = "test.anim") {
    // Without another name the entries go to test.anim, so a later call in the same test replaces
    // the earlier file.
    return dir.write(name, kHeader + entries);
  }
  static std::string data(const char* file) { return kData + "/" + file; }
  // The native entries of the fixture model, mapping and motion.
  static std::string armEntries() {
    return "MODEL: " + data("arm.vgm") + "\nMAPPING: " + data("arm.map") + "\nMOTION: " + data("walk.sv") +
           "\n";
  }

  TempDir dir;
  // The variable is set for the life of the fixture object, so it is in place before a test body
  // loads anything.
  ScopedEnv env{"PV_ANIMTREE_DATA", kData.c_str()};
};

VaAnimTreeNode* childAt(const VaAnimTreeNode& node, int i) { return node.children.at(i); }

// Deletes the documents and the tree.
void destroy(VaAnimTreeNode* node) {
  if (!node) return;
  // Documents have to go first: deleting a node frees its children but not the model, mapping,
  // motion or scaling it points to, and after the delete nothing would lead to them.
  node->deleteDocuments();
  delete node;
}

// Collects the nodes in the order they are reported. It is shared by the whole program, so a test
// that compares it must clear it first.
std::vector<const VaAnimTreeNode*> built;
// Passed as the build callback; the untyped argument must point to an int, which counts the calls.
void recordBuilt(VaAnimTreeNode& node, const VaAnimData&, void* count) {
  built.push_back(&node);
  ++*static_cast<int*>(count);
}

TEST_F(VaAnimTreeNodeTest, BvhRootWithTwoNativeChildren) {
  built.clear();
  int calls = 0;
  VaAnimTreeNode* root =
      VaAnimTreeNode::createFromFile(data("family.anim").c_str(), true, recordBuilt, &calls);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(VaAnimTreeNode::kMarker, root->marker);
  // A root of a kind that cannot be loaded is still returned, with null documents, and its
  // children are built. Callers therefore cannot take a returned node to mean a loaded model.
  EXPECT_EQ(nullptr, root->model);
  EXPECT_EQ(nullptr, root->mapping);
  EXPECT_EQ(nullptr, root->motion);
  EXPECT_EQ(nullptr, root->scaling);
  // The root's own error stays, under nothing its children added.
  EXPECT_EQ((std::vector<std::string>{"E BVH type animations are not supported."}), chain());
  ASSERT_EQ(2, root->children.count());

  // Each node after its children.
  EXPECT_EQ(3, calls);
  // A node is reported only after its whole subtree, so a callback may rely on the children being
  // complete, and the root comes last.
  EXPECT_EQ((std::vector<const VaAnimTreeNode*>{childAt(*root, 0), childAt(*root, 1), root}), built);

  const VaAnimTreeNode& arm = *childAt(*root, 0);
  ASSERT_NE(nullptr, arm.model);
  ASSERT_NE(nullptr, arm.mapping);
  ASSERT_NE(nullptr, arm.motion);
  ASSERT_NE(nullptr, arm.scaling);
  EXPECT_NE(nullptr, arm.model->bodyByName("arm"));
  EXPECT_TRUE(arm.mapping->lockedVariables.active);
  EXPECT_EQ(2, arm.motion->frameCount());
  // The frame rate comes from the motion file. A node without a motion has -1, as the camera child
  // below shows.
  EXPECT_EQ(60.0f, arm.frameRate);
  EXPECT_EQ(nullptr, arm.parentBody);
  // Angles are held in radians: the values are a quarter turn about X and a half turn about Z.
  EXPECT_EQ(1.5707964f, arm.rotation.x);
  EXPECT_EQ(0.0f, arm.rotation.y);
  EXPECT_EQ(3.1415927f, arm.rotation.z);
  EXPECT_TRUE(arm.name.isNull());
  EXPECT_TRUE(arm.flag1 && arm.flag2);
  EXPECT_EQ(0, arm.int1 + arm.int2 + arm.int3);

  // "[camera]" reads no file: the synthesized model and the Z, Y, X mapping.
  const VaAnimTreeNode& camera = *childAt(*root, 1);
  ASSERT_NE(nullptr, camera.model);
  ASSERT_NE(nullptr, camera.mapping);
  EXPECT_TRUE(VaIsCameraModelStrict(camera.model));
  // The expected mapping is built separately and compared by value, since the node owns a
  // different object.
  VaGraphicMapping zyx;
  ASSERT_TRUE(VaBuildCameraMapping(zyx, 5));
  EXPECT_TRUE(*camera.mapping == zyx);
  EXPECT_TRUE(camera.mapping->lockedVariables.active);
  EXPECT_EQ(nullptr, camera.motion);
  EXPECT_EQ(-1.0f, camera.frameRate);
  EXPECT_EQ(2.0f, camera.translation.y);
  EXPECT_EQ(1.0f, camera.scale.z);
  destroy(root);
}

// One row for a root and its sub-animations. Both per-child lists must have one entry for each
// child that gets built, not for each entry in the file.
struct ChildCase {
  const char* what;
  std::string entries;               // the root's, with its sub-animations
  std::vector<bool> childHasModel;   // per built child
  std::vector<std::string> chain;    // newest first; "W *" any warnings, at least one
  std::vector<const char*> parents;  // per built child: the name of its parent body, or null
};

// Replaces a matching chain by the pattern itself, so that a plain comparison succeeds. For the
// wanted "W *", two warnings return the pattern, but an error among them, or an empty chain,
// returns what was found and the failure prints it.
std::vector<std::string> chainWithWildcard(const std::vector<std::string>& got,
                                           const std::vector<std::string>& want) {
  if (want.size() != 1 || want[0] != "W *") return got;
  for (const std::string& e : got)
    if (e[0] != 'W') return got;
  return got.empty() ? got : want;
}

TEST_F(VaAnimTreeNodeTest, SubAnimationCases) {
  // Serves as the healthy sibling: placed after a troublesome child, it shows that building goes
  // on.
  const std::string arm = "ANIMATION {\n" + armEntries() + "}\n";
  const ChildCase cases[] = {
      {"a child whose motion is missing is left out, its sibling built",
       armEntries() + "ANIMATION {\n  MODEL: " + data("arm.vgm") + "\n  MOTION: " + dir.file("absent.sv") +
           "\n}\n" + arm,
       {true},
       {"W *"},
       {nullptr}},
      {"parent bodies: found, not found; an earlier sibling's warning survives later reads",
       armEntries() + "ANIMATION {\n  PARENT_BODY: hand\n" + armEntries() +
           "}\nANIMATION {\n  PARENT_BODY: arm\n" + armEntries() + "}\n",
       {true, true},
       {"W Animation is a child of body hand but the parent animation has no body with that name."},
       {nullptr, "arm"}},
      {"a parent without a model",
       "MOTION: " + data("walk.sv") + "\nANIMATION {\n  PARENT_BODY: arm\n" + armEntries() + "}\n",
       {true},
       {"W Animation is a child of body arm but the parent animation has no model."},
       {nullptr}},
      {"a child of a kind that cannot be loaded is kept, its error a warning",
       armEntries() + "ANIMATION {\n  HTR: x.htr\n}\n" + arm,
       {false, true},
       {"W HTR type animations are not supported."},
       {nullptr, nullptr}},
  };
  for (const ChildCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages of the previous case would otherwise remain in the chain that is compared below.
    VtGlobalExceptionHandler().clear();
    VaAnimTreeNode* root = VaAnimTreeNode::createFromFile(animation(c.entries).c_str(), true);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(c.chain, chainWithWildcard(chain(), c.chain));
    // This has to be fatal, because the loop uses the child number to index the expected lists.
    ASSERT_EQ(int(c.childHasModel.size()), root->children.count());
    for (int i = 0; i < root->children.count(); ++i) {
      const VaAnimTreeNode& child = *childAt(*root, i);
      EXPECT_EQ(c.childHasModel[i], child.model != nullptr) << i;
      if (c.parents[i]) {
        ASSERT_NE(nullptr, root->model);
        // The parent body is a pointer into the parent node's model, so it stays usable only while
        // that model exists. The null check below is needed as well: if the name were missing from
        // the model, both sides here would be null and agree.
        EXPECT_EQ(root->model->bodyByName(c.parents[i]), child.parentBody) << i;
        EXPECT_NE(nullptr, child.parentBody) << i;
      } else {
        EXPECT_EQ(nullptr, child.parentBody) << i;
      }
    }
    destroy(root);
  }
}

TEST_F(VaAnimTreeNodeTest, DocumentsWithoutOthers) {
  // No motion: no frame rate. A scaling without a model is read and applied
  // to nothing.
  VaAnimTreeNode node;
  VaAnimData a;
  a.scaling = VtPath(data("arm.scl").c_str());
  // Building succeeds with a scaling alone, and no message is left although there is no model to
  // scale.
  ASSERT_TRUE(node.build(a, true));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  EXPECT_EQ(-1.0f, node.frameRate);
  EXPECT_EQ(nullptr, node.model);
  ASSERT_NE(nullptr, node.scaling);
  EXPECT_EQ(2, node.scaling->maxBodyId());
  // The node is a local, but its destructor does not free documents, so they are released by hand.
  node.deleteDocuments();

  // With a model the scaling is applied at once.
  VaAnimTreeNode scaled;
  // The same description still holds the scaling path, so this build loads both model and scaling.
  a.model = VtPath(data("arm.vgm").c_str());
  ASSERT_TRUE(scaled.build(a, true));
  // An unscaled copy of the same model gives the reference: the arm's offset along y must differ
  // once the scaling has been applied.
  VaGraphicModelData plain;
  ASSERT_TRUE(plain.readFile(data("arm.vgm").c_str()));
  VtCoordSystem before, after;
  plain.bodyByName("arm")->coordSystem(before);
  scaled.model->bodyByName("arm")->coordSystem(after);
  EXPECT_NE(before.m[3][1], after.m[3][1]);
  scaled.deleteDocuments();
}

TEST_F(VaAnimTreeNodeTest, FailedBuildLeavesTheNodeUnchanged) {
  VaAnimTreeNode node;
  // A recognisable value, so that a build which copied the placement before failing would be
  // noticed.
  node.translation = VtPoint(7, 7, 7);
  VaAnimData a;
  a.model = VtPath(data("arm.vgm").c_str());
  a.mapping = VtPath(data("arm.map").c_str());
  // Model and mapping can be loaded and only the motion is missing, so the failure comes with
  // other documents at hand. None of them may show up in the node.
  a.motion = VtPath(dir.file("absent.sv").c_str());
  a.addSubAnimation()->model = VtPath(data("arm.vgm").c_str());
  int calls = 0;
  // A message that was there before the call must survive it. The chain lists the newest first, so
  // the check below looks for it at the back.
  VtGlobalExceptionHandler().addWarning("the caller's");
  EXPECT_FALSE(node.build(a, true, recordBuilt, &calls));
  EXPECT_EQ(nullptr, node.model);
  EXPECT_EQ(nullptr, node.mapping);
  EXPECT_EQ(nullptr, node.motion);
  EXPECT_EQ(7.0f, node.translation.x);
  EXPECT_EQ(0, node.children.count());
  // No calls means that the sub-animation was not reported either, although its model exists.
  EXPECT_EQ(0, calls);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  EXPECT_EQ("W the caller's", chain().back());

  // Where build returns false, the creating functions return null and leave the error in the
  // handler.
  EXPECT_EQ(nullptr, VaAnimTreeNode::create(a, true));
  EXPECT_EQ(nullptr, VaAnimTreeNode::createFromFile(dir.file("absent.anim").c_str(), true));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());

  // An unsupported root keeps its error and builds.
  VaAnimData asf;
  asf.kind = VA_ANIM_ASF;
  VtGlobalExceptionHandler().clear();
  // Here build returns true while the handler holds an error, so success has to be read from the
  // return value and not from hasError.
  EXPECT_TRUE(node.build(asf, true));
  EXPECT_EQ((std::vector<std::string>{"E ASF type animations are not supported."}), chain());
}

TEST_F(VaAnimTreeNodeTest, SubAnimationFileLoopIsNotFollowed) {
  // The two files name each other. Reading starts at a.anim, goes on to b.anim and stops where
  // that names a.anim again, which gives the single warning expected below.
  animation("MODEL: " + data("arm.vgm") + "\nANIMATION: " + dir.file("b.anim") + "\n", "a.anim");
  animation("MODEL: " + data("arm.vgm") + "\nANIMATION: " + dir.file("a.anim") + "\n", "b.anim");
  VaAnimTreeNode* root = VaAnimTreeNode::createFromFile(dir.file("a.anim").c_str(), true);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ((std::vector<std::string>{"W Cannot add animation " + dir.file("a.anim") +
                                      " as a sub-animation of itself."}),
            chain());
  ASSERT_EQ(1, root->children.count());
  const VaAnimTreeNode& b = *childAt(*root, 0);
  EXPECT_NE(nullptr, b.model);
  // The looped entry stays unread: a node without documents.
  ASSERT_EQ(1, b.children.count());
  EXPECT_EQ(nullptr, childAt(b, 0)->model);
  EXPECT_EQ(0, childAt(b, 0)->children.count());
  destroy(root);
}

TEST_F(VaAnimTreeNodeTest, CopiesShareDocumentsAndOwnChildren) {
  VaAnimTreeNode* root = VaAnimTreeNode::createFromFile(
      animation(armEntries() + "ANIMATION {\n" + armEntries() + "}\n").c_str(), true);
  ASSERT_NE(nullptr, root);
  // Set before the copy is made, so the checks below can tell copied members from defaults.
  root->int2 = 4;
  root->name = "walker";
  {
    VaAnimTreeNode copy(*root);
    EXPECT_EQ(root->model, copy.model);
    EXPECT_EQ(root->motion, copy.motion);
    EXPECT_EQ(4, copy.int2);
    EXPECT_STREQ("walker", copy.name.chars());
    ASSERT_EQ(1, copy.children.count());
    // Child nodes are duplicated, so each tree can delete its own, while the documents inside them
    // are the same objects. Only one of the trees may delete those.
    EXPECT_NE(childAt(*root, 0), childAt(copy, 0));
    EXPECT_EQ(childAt(*root, 0)->model, childAt(copy, 0)->model);
    VtList<VaAnimTreeNode> list;
    // Appending stores another copy of the node, with children of its own, so the list and the
    // local copy can both be destroyed at the end of the block.
    list.append(copy);
    EXPECT_EQ(root->model, list.at(0)->model);
    EXPECT_NE(childAt(copy, 0), childAt(*list.at(0), 0));
  }
  // Destroying the copies left the documents alone.
  EXPECT_EQ(2, root->motion->frameCount());
  destroy(root);
}

TEST_F(VaAnimTreeNodeTest, MotionAccessorsAndRetiming) {
  VaAnimTreeNode* node = VaAnimTreeNode::createFromFile(animation(armEntries()).c_str(), true);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(1, node->firstFrameId());
  EXPECT_EQ(2, node->lastFrameId());
  EXPECT_EQ(2, node->nextFrameId(1));
  // -1 means there is no further frame. It is also the answer of the frame queries on a node
  // without a motion.
  EXPECT_EQ(-1, node->nextFrameId(2));
  // A wrong rate is planted, and the update has to restore the 60 of the motion.
  node->frameRate = 5;
  node->updateFrameRate();
  EXPECT_EQ(60.0f, node->frameRate);

  VaMotion retimed;
  ASSERT_TRUE(node->retimeSpan(1, 2, 3, retimed, nullptr, nullptr, nullptr));
  ASSERT_EQ(3, retimed.frameCount());
  // The middle of the three new frames is interpolated: 0.75 lies halfway between 0.5 and 1, the
  // root's x at frames 1 and 2.
  EXPECT_FLOAT_EQ(0.75f, retimed.frame(2)->values[0].value);
  VaMotion bySpeeds;
  ASSERT_TRUE(node->retimeSpanBySpeeds(1, 2, 1, 1, bySpeeds, nullptr, nullptr));
  EXPECT_EQ(2, bySpeeds.frameCount());
  VaMotion byCount;
  ASSERT_TRUE(node->retimeSpanByCount(1, 2, byCount, nullptr, nullptr, 3, nullptr));
  EXPECT_EQ(3, byCount.frameCount());

  VaAnimTreeNode empty;
  // The mapping is borrowed from node and shows that a mapping without a motion is not enough for
  // the queries below. It is taken out again before node is destroyed, as node's documents go with
  // it.
  empty.setMapping(node->mapping);
  EXPECT_EQ(-1, empty.firstFrameId());
  EXPECT_EQ(-1, empty.lastFrameId());
  EXPECT_EQ(-1, empty.nextFrameId(1));
  empty.frameRate = 5;
  empty.updateFrameRate();
  // Without a motion the update does not keep the old rate but sets -1.
  EXPECT_EQ(-1.0f, empty.frameRate);
  VaMotion none;
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(empty.retimeSpan(1, 2, 3, none, nullptr, nullptr, nullptr));
  EXPECT_EQ("The animation has no motion to retime.", newestMessage());
  // A refused retiming leaves the output motion empty.
  EXPECT_EQ(0, none.frameCount());
  empty.setMapping(nullptr);
  destroy(node);
}

TEST_F(VaAnimTreeNodeTest, PlacementTransform) {
  VaAnimTreeNode node;
  node.translation = VtPoint(1, 2, 3);
  node.rotation = VtPoint(0, 0, float(M_PI / 2));
  node.scale = VtPoint(2, 2, 2);
  VtPoint p(1, 0, 0);
  // Scaling gives (2, 0, 0), the quarter turn about Z makes it (0, 2, 0), and the translation,
  // applied last, leads to (1, 4, 3).
  p *= node.transform();
  EXPECT_NEAR(1.0f, p.x, 1e-6);
  EXPECT_NEAR(4.0f, p.y, 1e-6);
  EXPECT_NEAR(3.0f, p.z, 1e-6);

  // Scale first, then X, then Y: (0, 1, 0) scaled by 3 along y, turned a
  // quarter about X onto z, then a quarter about Y onto x.
  node.translation = VtPoint();
  node.rotation = VtPoint(float(M_PI / 2), float(M_PI / 2), 0);
  node.scale = VtPoint(1, 3, 1);
  VtPoint q(0, 1, 0);
  q *= node.transform();
  // The angles are chosen so that the order shows: with Y before X, the turn about Y would leave
  // (0, 3, 0) in place and the point would end on z instead of x.
  EXPECT_NEAR(3.0f, q.x, 1e-5);
  EXPECT_NEAR(0.0f, q.y, 1e-5);
  EXPECT_NEAR(0.0f, q.z, 1e-5);
}

TEST_F(VaAnimTreeNodeTest, BodyGlobalPoses) {
  VaAnimTreeNode* node = VaAnimTreeNode::createFromFile(animation(armEntries()).c_str(), true);
  ASSERT_NE(nullptr, node);
  const int armIndex = node->model->bodyByName("arm")->id();
  VtCoordSystem out;

  // The expected translation is global, so it joins the root's motion to the arm's offset: 0.5
  // along x and 2 up at frame 1. A bad index or frame is expected to give no translation rather
  // than a failure.
  struct Case {
    const char* what;
    int index;
    int frame;
    bool withMotion;
    VtPoint translation;
  };
  // Frame 1 moves the root 0.5 along x; the arm sits 2 up from the root.
  const Case cases[] = {
      {"posed at frame 1", armIndex, 1, true, VtPoint(0.5f, 2, 0)},
      {"posed at frame 2", armIndex, 2, true, VtPoint(1, 2, 0)},
      {"a frame the motion lacks", armIndex, 9, true, VtPoint()},
      {"without a motion: the rest pose", armIndex, 1, false, VtPoint(0, 2, 0)},
      {"an index beyond the model", 99, 1, true, VtPoint()},
      {"a negative index", -1, 1, true, VtPoint()},
  };
  // Kept aside because the loop takes the motion out of the node for the rest pose case. It has to
  // be put back before destroy, which frees only what the node points to.
  VaMotion* motion = node->motion;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    node->motion = c.withMotion ? motion : nullptr;
    // Spoils the output beforehand, so the cases that expect zero prove that the call resets the
    // matrix instead of returning early with the old content.
    out.m[3][0] = 42;
    node->bodyGlobalCoordSystem(out, c.index, c.frame);
    EXPECT_NEAR(c.translation.x, out.m[3][0], 1e-6);
    EXPECT_NEAR(c.translation.y, out.m[3][1], 1e-6);
    EXPECT_NEAR(c.translation.z, out.m[3][2], 1e-6);
    EXPECT_EQ(1.0f, out.m[0][0]);
  }
  node->motion = motion;
  VaAnimTreeNode modelless;
  modelless.bodyGlobalCoordSystem(out, 0, 1);
  EXPECT_EQ(0.0f, out.m[3][0]);
  destroy(node);
}

TEST(VaDofIndex, BothWays) {
  // The two groups of three are swapped between the numberings: indices 0 to 2 stand for codes 4
  // to 6, and indices 3 to 5 for codes 1 to 3.
  const int codes[] = {4, 5, 6, 1, 2, 3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(codes[i], VaDofFromIndex(i)) << i;
    EXPECT_EQ(i, VaIndexFromDof(codes[i])) << i;
  }
  // An index outside 0 to 5 gives -1. The opposite direction has no such value: the codes 7 and 0
  // give 3, the same as code 1, so a caller cannot recognise an unknown code from the result.
  EXPECT_EQ(-1, VaDofFromIndex(6));
  EXPECT_EQ(-1, VaDofFromIndex(-1));
  EXPECT_EQ(3, VaIndexFromDof(7));
  EXPECT_EQ(3, VaIndexFromDof(0));
}

}  // namespace
