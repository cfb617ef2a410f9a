// The animation tree: frames carried down, the frame searches over the
// tree and the range finders, children and drawables going in and out, and
// the tree and body queries.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagRangeFinder.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"
#include "animation/VagLight.h"
#include "testsupport/ErrorChain.h"

namespace {

// Animations with motions of chosen frame ids; everything is freed with
// the fixture.
class Tree : public ::testing::Test {
 protected:
  // The error chain is global to the process, so it is emptied before each test; otherwise
  // newestMessage could return an error left by an earlier one.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  // Freed in creation order: a child may go before its parent or after it.
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // The fixture owns the animation and its motion, and the returned pointer is just borrowed. With
  // no ids the animation gets no motion at all, which is not the same as an empty motion.
  VagAnim* anim(std::vector<int> frameIds = {}) {
    anims.push_back(std::make_unique<VagAnim>());
    VagAnim* a = anims.back().get();
    if (!frameIds.empty()) {
      motions.push_back(std::make_unique<VaMotion>());
      for (int id : frameIds) motions.back()->appendFrame(VaFrame(id, 1));
      a->setMotion(motions.back().get());
    }
    return a;
  }
  // Both ends are included: range(1, 10) gives ten ids. A first above last gives an empty list,
  // and anim would then make an animation without a motion.
  static std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int f = first; f <= last; ++f) v.push_back(f);
    return v;
  }
  // Declared before anims on purpose: members are destroyed in reverse order, so the animations go
  // while the motions they point to still exist.
  std::vector<std::unique_ptr<VaMotion>> motions;
  std::vector<std::unique_ptr<VagAnim>> anims;
};

// Counts the change reports that reach this animation and keeps the latest subject. It passes the
// call on to the base class, so the normal handling still runs.
class Recording : public VagAnim {
 public:
  void treeChanged(VagAnim* changed) override {
    ++changes;
    last = changed;
    VagAnim::treeChanged(changed);
  }
  int changes = 0;
  VagAnim* last = nullptr;
};

// Counts attach and detach calls. Both overrides must call the base class, because the tests also
// read attachedAnim and attachedBodyId, which the base keeps.
class Counting : public VagDrawable {
 public:
  void draw(bool) override {}
  void attachTo(VagAnim* a, VagBody* b) override {
    ++attaches;
    VagDrawable::attachTo(a, b);
  }
  void detach() override {
    ++detaches;
    VagDrawable::detach();
  }
  int attaches = 0, detaches = 0;
};

// A child's frame is its parent's frame minus the child's frameOffset, and a result below 1
// becomes -1.
TEST_F(Tree, FramesCarriedDown) {
  VagAnim* root = anim();
  VagAnim* child = anim();
  child->frameOffset = 10;
  ASSERT_TRUE(root->addChild(child));
  // With offset 10, parent frame 11 gives 1, the lowest valid child frame. Parent frame 10 gives
  // 0, which is reported as -1, as are parent frames 0 and -1.
  const struct { int parent, child; } cases[] = {{15, 5}, {11, 1}, {10, -1}, {0, -1}, {-1, -1}};
  for (const auto& c : cases) {
    root->setFrame(c.parent);
    EXPECT_EQ(child->frame(), c.child) << c.parent;
  }
  root->setFrame(30);
  // The setter works out the child's frame at once, 30 - 12 = 18, with no new setFrame on the
  // root.
  child->setFrameOffset(12);
  EXPECT_EQ(child->frame(), 18);

  // Carried to a descendant, and not to an animation outside the tree.
  VagAnim* grandchild = anim();
  grandchild->frameOffset = 3;
  child->addChild(grandchild);
  // Offsets add up along the path: 30 - 12 - 3 = 15.
  EXPECT_EQ(root->frameForDescendant(grandchild, 30), 15);
  EXPECT_EQ(root->frameForDescendant(child, 30), 18);
  EXPECT_EQ(root->frameForDescendant(anim(), 30), -1);
  // The way back adds the same offsets, 15 + 3 + 12 = 30. The call below with a float keeps the
  // fraction: 30.5 - 15 = 15.5.
  EXPECT_EQ(VagAnim::frameInAncestor(root, grandchild, 15), 30);
  EXPECT_EQ(VagAnim::frameFromAncestor(root, grandchild, 30.5f), 15.5f);

  // Between two branches: the offset difference.
  VagAnim* other = anim();
  other->frameOffset = 4;
  root->addChild(other);
  // Up to the root and down the other branch: 20 + 12 - 4 = 28. In the other direction it is 20 +
  // 4 - 12 = 12.
  EXPECT_EQ(VagAnim::frameBetween(root, child, 20, other), 28);
  EXPECT_EQ(VagAnim::frameBetween(root, other, 20.0f, child), 12.0f);
}

// The root's own number is used while it is 1 or 4. At 0 the child decides: its first frame 1
// shifted by -3 gives -2, which is not raised to 1.
TEST_F(Tree, TreeFirstFrameNumber) {
  VagAnim* root = anim();
  VagAnim* child = anim({1, 2});
  child->frameOffset = -3;
  root->addChild(child);
  EXPECT_EQ(root->treeFirstFrameNumber(), 1);
  root->firstFrameNumber = 4;
  EXPECT_EQ(root->treeFirstFrameNumber(), 4);
  root->firstFrameNumber = 0;
  EXPECT_EQ(root->treeFirstFrameNumber(), -2);
}

// The root has no motion, so each answer comes from the child, whose frames 1 to 10 are the root's
// frames 101 to 110.
TEST_F(Tree, SearchesOverAChildShiftedBy100) {
  VagAnim* root = anim();
  VagAnim* child = anim(range(1, 10));
  child->frameOffset = 100;
  root->addChild(child);
  EXPECT_EQ(root->firstFrameWithData(), 101);
  EXPECT_EQ(root->lastFrameWithData(), 110);
  EXPECT_TRUE(root->hasFrameWithData());
  EXPECT_TRUE(root->hasFrameWithDataAt(105));
  EXPECT_FALSE(root->hasFrameWithDataAt(100));
  // The second argument is a number of steps. One step past the last frame gives -1, two steps
  // from the same frame come round to the first, 101, and three steps from 103 reach 106.
  EXPECT_EQ(root->stepFrame(110, 1), -1);
  EXPECT_EQ(root->stepFrame(110, 2), 101);
  EXPECT_EQ(root->stepFrame(103, 3), 106);
  EXPECT_EQ(root->stepFrame(105, 0), 105);  // the root has no motion of its own
  // Zero steps ask whether the frame itself has data: 105 came back unchanged, while 50 gives -1.
  EXPECT_EQ(root->stepFrame(50, 0), -1);
  EXPECT_EQ(root->stepFrame(-1, 1), -1);
  EXPECT_EQ(root->previousFrameWithData(101), -1);
  // A start beyond the data is allowed; the search falls back to the last frame that has some.
  EXPECT_EQ(root->previousFrameWithData(200), 110);
  // Count ranges include both ends, so 105 to 105 holds one frame. Frame 100 would be the child's
  // frame 0, which doesn't exist.
  EXPECT_EQ(root->countFramesWithData(105, 105), 1);
  EXPECT_EQ(root->countFramesWithData(100, 100), 0);
  EXPECT_EQ(root->countFramesWithData(1, 1000), 10);
  EXPECT_TRUE(root->hasFrameWithDataIn(108, 200));
  EXPECT_FALSE(root->hasFrameWithDataIn(111, 200));
  EXPECT_FALSE(anim()->hasFrameWithDataIn(1, 10));

  VagDefaultRangeFinder finder;
  // Each range is in its animation's own numbering, hence 1 to 10 for the child and 101 to 110 for
  // the root. An animation missing from the map would read as (0, 0) and fail the comparison.
  std::map<const VagAnim*, std::pair<int, int>> ranges;
  finder.frameRanges(ranges, root);
  EXPECT_EQ(ranges[child], std::make_pair(1, 10));
  EXPECT_EQ(ranges[root], std::make_pair(101, 110));
}

// Child frames 1 to 5 land on the root's -4 to 0 and drop out; child frame 6 lands on 1 and child
// frame 10 on 5.
TEST_F(Tree, ChildFramesBeforeTheParentsStartAreIgnored) {
  VagAnim* root = anim();
  VagAnim* child = anim(range(1, 10));
  child->frameOffset = -5;  // child frames 1..10 are parent frames -4..5
  root->addChild(child);
  EXPECT_EQ(root->firstFrameWithData(), 1);
  EXPECT_EQ(root->previousFrameWithData(3), 2);
  // The root's frame 0 matches child frame 5, which has data, yet the search stops at 1 and
  // returns -1.
  EXPECT_EQ(root->previousFrameWithData(1), -1);
  EXPECT_EQ(root->lastFrameWithData(), 5);
}

// Frame 4 is two away from both 2 and 6. The tie goes to the later frame unless the second
// argument is true. Frame 3 is no tie: 2 is one away and 6 is three away.
TEST_F(Tree, NearestFrames) {
  VagAnim* a = anim({2, 6});
  EXPECT_EQ(a->nearestOwnFrame(4), 6);
  EXPECT_EQ(a->nearestOwnFrame(4, true), 2);
  EXPECT_EQ(a->nearestOwnFrame(3), 2);
  EXPECT_EQ(a->nearestOwnFrame(6), 6);
  VagAnim* root = anim();
  root->addChild(a);
  EXPECT_EQ(root->nearestFrameWithData(4), 6);
  EXPECT_EQ(root->nearestFrameWithData(4, true), 2);
  EXPECT_EQ(root->nearestFrameWithData(9), 6);
  EXPECT_EQ(anim()->nearestFrameWithData(4), -1);
}

// 2 is not a valid direction. The death test runs the call in a child process, so the abort
// doesn't end the test run, and matches the message against its error output.
TEST_F(Tree, InvalidSearchDirectionAborts) {
  VagAnim* a = anim({2, 6});
  VagDefaultRangeFinder finder;
  EXPECT_DEATH(finder.nearestOwn(a, 4, 2), "Invalid search direction\\.");
}

TEST_F(Tree, RangeFinders) {
  VagDefaultRangeFinder finder;
  VagAnim* none = anim();
  EXPECT_FALSE(finder.hasData(none));
  EXPECT_EQ(finder.nextFrame(none, 3), -1);
  EXPECT_EQ(finder.previousFrame(none, 3), -1);
  EXPECT_EQ(finder._lastFrame(none), -1);
  // The gaps matter: first and last must come from the frame ids, not from the number of frames,
  // which is 3 here.
  VagAnim* some = anim({5, 9, 40});
  EXPECT_TRUE(finder.hasData(some));
  EXPECT_EQ(finder.lastFrame(some), 40);
  EXPECT_EQ(finder.firstFrame(some), 5);
  EXPECT_EQ(some->firstFrame(), 5);
  EXPECT_EQ(some->lastFrame(), 40);
}

TEST_F(Tree, ChildrenInAndOut) {
  auto* root = new Recording;
  // The helper makes plain animations, so the Recording is created by hand and given to the
  // fixture, which then frees it like the others.
  anims.emplace_back(root);
  VagAnim* a = anim();
  VagAnim* b = anim();
  VagAnim* c = anim();
  root->addChild(a);
  // An index of -1 puts the child at the end, after a. Index 0 in the next call puts c in front,
  // which gives c, a, b.
  root->insertChild(b, -1, -1);
  root->insertChildAt(c, 0);
  EXPECT_EQ(root->children, (std::vector<VagAnim*>{c, a, b}));
  EXPECT_EQ(a->parent, root);
  // A child is also a drawable of its parent: adding it sets parent and attachedAnim and enters it
  // in the drawable list as well as in children.
  EXPECT_EQ(a->attachedAnim, root);
  EXPECT_TRUE(root->hasDrawable(a));
  EXPECT_EQ(b->childIndex(), 2);

  // Cycles are refused.
  EXPECT_FALSE(root->addChild(root));
  EXPECT_EQ(pvtest::newestMessage(), "An animation cannot be put under itself or one of its ancestors.");
  // The root is already above a, so this would close a loop and a walk over the tree would not
  // end. The refused calls leave the three children as they were.
  EXPECT_FALSE(a->addChild(root));
  EXPECT_FALSE(a->moveToParent(a, -1, -1));
  EXPECT_EQ(root->children.size(), 3u);

  // Moving sends no treeChanged; removing sends one.
  VagAnim* d = anim();
  a->addChild(d);
  EXPECT_TRUE(d->moveToParent(b, -1, -1));
  EXPECT_EQ(d->parent, b);
  EXPECT_TRUE(a->children.empty());
  EXPECT_FALSE(a->hasDrawable(d));
  EXPECT_TRUE(b->hasDrawable(d));
  // Still zero after the adds, inserts and move above, so none of those reports a change either.
  EXPECT_EQ(root->changes, 0);
  root->removeChild(a);
  EXPECT_EQ(root->changes, 1);
  // The report names the animation that was removed, not the parent it was removed from.
  EXPECT_EQ(root->last, a);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(a->attachedAnim, nullptr);
  root->removeChild(a);  // not there: nothing
  EXPECT_EQ(root->changes, 1);
  // A change deep in the tree reaches the root.
  b->removeChild(d);
  EXPECT_EQ(root->changes, 2);
  EXPECT_EQ(root->last, d);

  // b and c are left directly under the root. The deep count adds the new child of c, making 3.
  EXPECT_EQ(root->countChildren(false), 2);
  c->addChild(anim());
  EXPECT_EQ(root->countChildren(true), 3);
  VtDArray<VagAnim*> all;
  root->allDescendants(all);
  EXPECT_EQ(all.count(), 3);
  EXPECT_EQ(all[0], c);
}

// The root has no model here; the hand-built body table alone is enough to hang children on body
// ids.
TEST_F(Tree, ChildrenOnBodies) {
  VagAnim* root = anim();
  VtDArray<int> slots;
  for (int id : {0, 1, 2}) slots.append(id);
  VagAnim::buildBodyTable(slots, 3, root->bodyTable, root->bodyTableIndex);
  VagAnim* child = anim();
  ASSERT_TRUE(root->addChildToBody(1, child));
  // A child on a body goes into that body's record, both as a child and as a drawable, and stays
  // out of the animation's own drawable list. It is still in root->children.
  EXPECT_EQ(root->bodyData(1).childAnims.count(), 1);
  EXPECT_EQ(root->bodyData(1).drawables.count(), 1);
  EXPECT_FALSE(root->hasDrawable(child));
  EXPECT_EQ(root->bodyChildAnims(1).count(), 1);
  EXPECT_EQ(root->countBodyChildAnims(), 1);
  EXPECT_TRUE(root->hasBodyChildAnims());
  EXPECT_TRUE(root->hasBodyDrawables());
  VtDArray<VagAnim*> bodyAnims;
  VtDArray<int> bodyIds;
  // The two arrays run in parallel: entry i of the ids is the body that carries entry i of the
  // animations.
  root->bodyChildAnimations(bodyAnims, bodyIds);
  ASSERT_EQ(bodyAnims.count(), 1);
  EXPECT_EQ(bodyAnims[0], child);
  EXPECT_EQ(bodyIds[0], 1);
  // An id without a body changes nothing.
  VagAnim* stray = anim();
  EXPECT_FALSE(root->addChildToBody(7, stray));
  EXPECT_EQ(stray->parent, nullptr);
  EXPECT_EQ(root->children.size(), 1u);
  root->removeChildFromBody(1, child);
  EXPECT_EQ(root->bodyData(1).childAnims.count(), 0);
  EXPECT_EQ(root->bodyData(1).drawables.count(), 0);
  EXPECT_TRUE(root->children.empty());
}

// With a model set, hanging a child on a body id also sets parentBody to the model's body. The
// models are local to the test while the fixture's animations live on, so both animations drop
// their models before the end.
TEST_F(Tree, ChildrenAndDrawablesOnModelBodies) {
  VagGraphicModel model;
  for (int id = 0; id < 3; ++id) {
    auto* b = new VagBody;
    b->bodyId = id;
    model.bodies.append(b);
  }
  VagAnim* root = anim();
  root->setModel(&model);
  VagAnim* child = anim();
  ASSERT_TRUE(root->addChildToBody(2, child));
  EXPECT_EQ(child->parentBody, model.body(2));
  EXPECT_EQ(child->attachedBodyId, 2);
  EXPECT_EQ(child->attachedBody(), model.body(2));
  EXPECT_TRUE(root->ownsBody(model.body(1)));
  VagBody stranger;
  stranger.bodyId = 1;
  // Ownership goes by pointer, not by id: the stranger has id 1 like a body of the model and is
  // still refused.
  EXPECT_FALSE(root->ownsBody(&stranger));
  VagGraphicModel childModel;
  childModel.bodies.append(new VagBody);
  childModel.bodies[0]->bodyId = 0;
  child->setModel(&childModel);
  // The question also covers the models of child animations.
  EXPECT_TRUE(root->ownsBody(childModel.body(0)));
  child->setModel(nullptr);
  Counting d;
  root->addBodyDrawable(1, &d);
  EXPECT_EQ(d.attachedBodyId, 1);
  EXPECT_EQ(d.attachedBody(), model.body(1));
  // Moved to the root as a whole: out of the body's lists.
  ASSERT_TRUE(child->moveToParent(root, -1, -1));
  EXPECT_EQ(child->parentBody, nullptr);
  EXPECT_EQ(root->bodyData(2).childAnims.count(), 0);
  EXPECT_EQ(root->bodyData(2).drawables.count(), 0);
  EXPECT_TRUE(root->hasDrawable(child));
  root->removeChild(child);
  // d is a local, so it must leave the body's list before it goes out of scope, or the root would
  // keep a pointer to a dead object.
  root->removeBodyDrawable(1, &d);
  EXPECT_EQ(d.attachedBody(), nullptr);
  root->setModel(nullptr);
}

TEST_F(Tree, ModelQueriesOverTheTree) {
  VagAnim* root = anim();
  VagAnim* child = anim();
  root->addChild(child);
  VagGraphicModel model;
  child->setModel(&model);
  EXPECT_FALSE(root->hasElementsTree());
  EXPECT_FALSE(root->hasBonesTree());
  EXPECT_FALSE(root->hasLightsOnTree());
  // The pointer is kept after the model gets the light, so that the light can be switched later.
  // The next query must see the change, with no new setModel.
  auto* light = new VagLight;
  light->on = false;
  model.lights.append(light);
  EXPECT_FALSE(root->hasLightsOnTree());
  light->on = true;
  EXPECT_TRUE(root->hasLightsOnTree());
  EXPECT_FALSE(anim()->hasLightsOnTree());
  child->setModel(nullptr);
}

TEST_F(Tree, DrawablesAttachAndDetachOnce) {
  VagAnim* a = anim();
  VtDArray<int> slots;
  for (int id : {0, 1}) slots.append(id);
  VagAnim::buildBodyTable(slots, 2, a->bodyTable, a->bodyTableIndex);
  Counting d;
  // Pointers to member functions let one loop put the three animation-level lists through the same
  // steps.
  struct Pair {
    void (VagAnim::*add)(VagDrawable*);
    void (VagAnim::*remove)(VagDrawable*);
  };
  const Pair lists[] = {{&VagAnim::addDrawable, &VagAnim::removeDrawable},
                        {&VagAnim::addTransparentDrawable, &VagAnim::removeTransparentDrawable},
                        {&VagAnim::addOverlayDrawable, &VagAnim::removeOverlayDrawable}};
  for (const Pair& p : lists) {
    (a->*p.add)(&d);
    EXPECT_EQ(d.attachedAnim, a);
    (a->*p.remove)(&d);
    (a->*p.remove)(&d);  // not there any more: nothing
    EXPECT_EQ(d.attachedAnim, nullptr);
  }
  a->addBodyDrawable(1, &d);
  EXPECT_TRUE(a->bodyHasDrawable(1, &d));
  a->removeBodyDrawable(1, &d);
  a->addBodyOverlayDrawable(1, &d);
  a->removeBodyOverlayDrawable(1, &d);
  a->addBodyDrawable(5, &d);  // no such body
  // Five attaches: three animation lists, the body list and the body overlay list. The add to body
  // 5 and the repeated removals count for nothing.
  EXPECT_EQ(d.attaches, 5);
  EXPECT_EQ(d.detaches, 5);
}

TEST_F(Tree, PathsAndCommonAncestors) {
  VagAnim* root = anim();
  VagAnim* a = anim();
  VagAnim* b = anim();
  root->addChild(a);
  root->addChild(b);
  VagBody arm, leg;
  a->parentBody = &arm;
  b->parentBody = &arm;
  VtDArray<VagAnimBody_t> path;
  // The path runs from the top down. Each entry pairs an animation with the body that the next one
  // hangs on, so it starts with an empty pair above the root and ends with a itself.
  VagAnim::attachmentPath(path, a);
  ASSERT_EQ(path.count(), 3);
  EXPECT_EQ(path[0].anim, nullptr);
  EXPECT_EQ(path[0].body, nullptr);
  EXPECT_EQ(path[1].anim, root);
  EXPECT_EQ(path[1].body, &arm);
  EXPECT_EQ(path[2].anim, a);
  VagAnimBody_t common;
  VagAnim::commonAncestor(common, a, b);
  EXPECT_EQ(common.anim, root);
  EXPECT_EQ(common.body, &arm);
  // On different bodies the two still share the root, but no body, so the body comes back null.
  b->parentBody = &leg;
  VagAnim::commonAncestor(common, a, b);
  EXPECT_EQ(common.anim, root);
  EXPECT_EQ(common.body, nullptr);
  // The bodies are locals and die before the fixture's animations, so the links to them are cut
  // first.
  a->parentBody = b->parentBody = nullptr;
}

TEST_F(Tree, TreeFlagsAndBodyTrees) {
  VagAnim* root = anim();
  VagAnim* child = anim({1});
  root->addChild(child);
  EXPECT_FALSE(root->isEmptyTree());
  EXPECT_TRUE(anim()->isEmptyTree());
  EXPECT_FALSE(root->hasDepthOnlyTree());
  child->depthOnly = true;
  EXPECT_TRUE(root->hasDepthOnlyTree());
  EXPECT_FALSE(root->hasCompleteAnimTree());
  EXPECT_FALSE(VagAnim::chainReady(root, child));  // no model
  // From an animation to itself there is no link to check, so a missing model doesn't matter.
  EXPECT_TRUE(VagAnim::chainReady(root, root));
  root->labelAxes = false;
  VagAnim* late = anim();
  child->addChild(late);
  // late sits two levels down, so the setter has to go through the whole subtree.
  root->setLabelAxes(true);
  EXPECT_TRUE(late->labelAxes);

  VagBody b0, b1, b2, b3;
  b0.bodyId = 0;
  b1.bodyId = 1;
  b2.bodyId = 2;
  b3.bodyId = 3;
  b1.parentBody = &b0;
  b2.parentBody = &b1;
  b3.parentBody = &b1;
  b0.children.append(&b1);
  b1.children.append(&b2);
  b1.children.append(&b3);
  // The list starts with the body itself and leaves out the root body: b2 and b1, without b0.
  const VtDArray<VagBody*> up = VagAnim::bodyAncestors(&b2);
  ASSERT_EQ(up.count(), 2);
  EXPECT_EQ(up[0], &b2);
  EXPECT_EQ(up[1], &b1);
  VtDArray<VagBody*> subtree;
  VagAnim::appendBodySubtree(subtree, &b1);
  ASSERT_EQ(subtree.count(), 3);
  EXPECT_EQ(subtree[2], &b3);
  // appendBodySubtree includes the body it starts from and gives 3; bodyDescendants leaves it out
  // and gives 2.
  EXPECT_EQ(VagAnim::bodyDescendants(&b1).count(), 2);
  // The bodies are locals linked to each other, so the links are cut while all four still exist.
  b0.children.clear();
  b1.children.clear();
  b1.parentBody = b2.parentBody = b3.parentBody = nullptr;
}

}  // namespace

// Whichever animation of a tree is freed first, nothing keeps a pointer to it.
TEST(TreeLifetime, FreeingInEitherOrderLeavesNoDanglingLinks) {
  {
    auto parent = std::make_unique<VagAnim>();
    auto child = std::make_unique<VagAnim>();
    auto grandchild = std::make_unique<VagAnim>();
    ASSERT_TRUE(parent->addChild(child.get()));
    ASSERT_TRUE(child->addChild(grandchild.get()));
    // The middle of the chain goes first: it has to leave its parent's children and drawables and
    // clear the grandchild's parent pointer.
    child.reset();
    EXPECT_TRUE(parent->children.empty());
    // A null entry in place of the freed child would be found here; the entry itself must be gone.
    EXPECT_FALSE(parent->hasDrawable(nullptr));
    EXPECT_EQ(grandchild->parent, nullptr);
    parent->unhideAllBodies(true);
  }
  {
    auto child = std::make_unique<VagAnim>();
    auto parent = std::make_unique<VagAnim>();
    ASSERT_TRUE(parent->addChild(child.get()));
    // The other order: the parent goes first and must clear the parent pointer of a child it
    // doesn't own.
    parent.reset();
    EXPECT_EQ(child->parent, nullptr);
    child->unhideAllBodies(true);
  }
}
