/*
 * Checks that copying or assigning a VaMotionGroupRef duplicates the whole tree of children and
 * their motions, so that edits to one tree leave the other as it was. Each test tree is built with
 * setMotion and children().setCount, then compared by motion pointers and frame counts.
 */
#include "motion/VaMotionGroupRef.h"

#include "motion/VaMotion.h"
#include "motion/tests/MotionTestSupport.h"

namespace {

class VaMotionGroupRefTest : public pvtest::MotionTest {};

TEST_F(VaMotionGroupRefTest, DeepCopies) {
  VaMotionGroupRef root;
  root.setMotion(pvtest::motionWithIds({1}));
  root.setMotion(pvtest::motionWithIds({1, 2}));  // the old copy is freed (leak-checked under ASan)
  root.children().setCount(1);
  root.children()[0].children().setCount(1);
  root.children()[0].children()[0].setMotion(pvtest::motionWithIds({7}));

  VaMotionGroupRef copy(root);
  copy.children()[0].children()[0].motion()->deleteFrame(7, false);
  copy.setMotion(VaMotion());
  EXPECT_EQ(root.motion()->frameCount(), 2);
  EXPECT_EQ(root.children()[0].children()[0].motion()->frameCount(), 1);

  VaMotionGroupRef two, five;
  two.children().setCount(2);
  two.children()[1].setMotion(pvtest::motionWithIds({3}));
  five.children().setCount(5);
  // The target has more children than the source, so the assignment must shrink the list from 5 to
  // 2 as well as copy.
  five = two;
  ASSERT_EQ(five.children().count(), 2);
  EXPECT_NE(five.children()[1].motion(), two.children()[1].motion());
  EXPECT_EQ(five.children()[1].motion()->frameCount(), 1);
  const VaMotionGroupRef& self = five;  // through a reference: a self-assignment on purpose
  five = self;
  EXPECT_EQ(five.children().count(), 2);
  five.clear();
  EXPECT_EQ(five.motion(), nullptr);
  EXPECT_EQ(five.children().count(), 0);
}

}  // namespace
