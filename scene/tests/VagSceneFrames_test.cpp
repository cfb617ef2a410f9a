// The scene's steps through the frames with data of its tree, and frames of
// a descendant carried up to the scene.
#include <gtest/gtest.h>

#include <string>

#include "motion/VaFrame.h"
#include "motion/VaMotion.h"
#include "scene/VagScene.h"

namespace {

// Steps a scene through the frames where animations below it have motion data, and converts a
// descendant's frame into the scene's. The scene subclass draws nothing, so the tests open no
// drawing context. Setting the scene's frame also moves the child, and frame offsets add up on the
// way to the root. Tests that link in local animations unlink them before returning.
class FramesScene : public VagScene {
 public:
  void renderScene(VgGLConfig&, VagSceneDrawCallback, void*) override {}
};

class SceneFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id : {10, 20, 30}) motion.appendFrame(VaFrame(id, VtFloatArray{0.0f}));
    child.setMotion(&motion);
    scene.addChild(&child);
  }
  // Members are destroyed in reverse order, scene first and motion last; unlinking first leaves
  // none pointing at one already gone.
  void TearDown() override {
    scene.children.clear();
    child.parent = nullptr;
    child.setMotion(nullptr);
  }
  VaMotion motion;
  VagAnim child;
  FramesScene scene;
};

TEST_F(SceneFrames, StepsOverFramesWithData) {
  // With nowhere to go the query gives -1, but the goTo call leaves the scene where it was: 30
  // stays 30 going on, 5 stays 5 going back.
  struct Case {
    int at;
    int next, previous;
    int afterNext, afterPrevious;  // the scene's frame after goToNext/PreviousFrame
  } cases[] = {
      {20, 30, 10, 30, 10}, {30, -1, 20, 30, 20}, {10, 20, -1, 20, 10},
      {15, 20, 10, 20, 10}, {5, 10, -1, 10, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.at);
    scene.setFrame(k.at);
    EXPECT_EQ(scene.nextFrame(), k.next);
    EXPECT_EQ(scene.previousFrame(), k.previous);
    EXPECT_EQ(scene.nextFrame(k.at), k.next);
    scene.goToNextFrame();
    EXPECT_EQ(scene.frame(), k.afterNext);
    scene.setFrame(k.at);
    scene.goToPreviousFrame();
    EXPECT_EQ(scene.frame(), k.afterPrevious);
  }
  EXPECT_EQ(scene.firstFrame(), 10);
  EXPECT_EQ(scene.lastFrame(), 30);
  scene.goToLastFrame();
  EXPECT_EQ(scene.frame(), 30);
  EXPECT_TRUE(scene.isAtLastFrame());
  scene.goToFirstFrame();
  EXPECT_TRUE(scene.isAtFirstFrame());
  EXPECT_EQ(child.frame(), 10);

  // Frame by frame: one number on from the current frame, data or not.
  scene.skipFramesWithoutData = false;
  scene.setFrame(7);
  scene.goToNextFrame();
  EXPECT_EQ(scene.frame(), 8);
  scene.goToPreviousFrame();
  EXPECT_EQ(scene.frame(), 7);
}

TEST_F(SceneFrames, TreeWithoutData) {
  child.setMotion(nullptr);
  child.setFrame(4);
  for (bool skip : {true, false}) {
    scene.skipFramesWithoutData = skip;
    scene.setFrame(3);
    EXPECT_EQ(scene.nextFrame(), -1);
    EXPECT_EQ(scene.previousFrame(), -1);
  }
  // The loop moved the child along with the scene; a fresh 4 makes the change to -1 below visible.
  child.setFrame(4);
  scene.goToFirstFrame();
  EXPECT_EQ(scene.frame(), -1);
  // The animation's frame setter gives children of a frame below 1 no
  // frame (-1) rather than leaving them.
  EXPECT_EQ(child.frame(), -1);
}

TEST_F(SceneFrames, SceneAnswersAsAPlainRootAnimation) {
  VagAnim grandchild;
  VaMotion other;
  for (int id : {3, 44}) other.appendFrame(VaFrame(id, VtFloatArray{0.0f}));
  grandchild.setMotion(&other);
  // Offset -2 puts the data at 3 and 44 on scene frames 1 and 42, outside the child's 10 to 30 at
  // both ends.
  grandchild.setFrameOffset(-2);
  child.addChild(&grandchild);
  VagAnim root;
  root.children = scene.children;
  EXPECT_EQ(scene.firstFrame(), root.firstFrameWithData());
  EXPECT_EQ(scene.lastFrame(), root.lastFrameWithData());
  EXPECT_EQ(scene.lastFrame(), 42);
  for (int f : {0, 1, 10, 15, 30, 41}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(scene.stepFrame(f, 1), root.stepFrame(f, 1));
    EXPECT_EQ(scene.previousFrameWithData(f), root.previousFrameWithData(f));
    EXPECT_EQ(scene.hasFrameWithDataAt(f), root.hasFrameWithDataAt(f));
  }
  root.children.clear();
  child.children.clear();
  grandchild.parent = nullptr;
  // The motion is declared after the grandchild and so destroyed before it; it must be let go
  // first.
  grandchild.setMotion(nullptr);
}

TEST_F(SceneFrames, DescendantFramesCarriedUp) {
  VagAnim grandchild;
  child.setFrameOffset(100);
  grandchild.setFrameOffset(20);
  child.addChild(&grandchild);
  // Each step up adds the offset of the animation it leaves: 5 + 20 = 25, then 25 + 100 = 125.
  scene.showAnimationFrame(&grandchild, 5);
  EXPECT_EQ(scene.frame(), 125);
  EXPECT_EQ(child.frame(), 25);
  EXPECT_EQ(grandchild.frame(), 5);
  // A frame below 1 is before the start, judged at the ancestors and not at the animation itself:
  // -30 + 20 = -10 fails at the child, though the scene would get 90. For the child, -99 lands on
  // 1 and -100 on 0.
  EXPECT_TRUE(scene.frameBeforeStart(&grandchild, -30));
  EXPECT_FALSE(scene.frameBeforeStart(&grandchild, -10));
  EXPECT_FALSE(scene.frameBeforeStart(&child, -99));
  EXPECT_TRUE(scene.frameBeforeStart(&child, -100));
  child.children.clear();
  grandchild.parent = nullptr;
}

}  // namespace
