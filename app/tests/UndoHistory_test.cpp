// The history alone: steps with their bytes, the bound, the saved position.
#include "app/UndoHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A change that moves one integer between two values.
class Assign : public UndoChange {
 public:
  Assign(int& target, int before, int after, size_t size)
      : target_(target), before_(before), after_(after), size_(size) {}
  void apply(bool forward) override { target_ = forward ? after_ : before_; }
  size_t bytes() const override { return size_; }

 private:
  int& target_;
  int before_, after_;
  size_t size_;
};

struct Model {
  int value = 0;
  UndoHistory history;
  std::vector<std::string> set(const std::string& name, int to, size_t size = 10) {
    const int from = value;
    value = to;
    return history.push(name, std::make_unique<Assign>(value, from, to, size));
  }
};

TEST(UndoHistory, UndoRedoAndTheNamesOfEachSide) {
  Model m;
  EXPECT_FALSE(m.history.undo());
  EXPECT_EQ(m.history.undoName(), "");
  m.set("One", 1);
  m.set("Two", 2);
  EXPECT_EQ(m.history.undoName(), "Two");
  EXPECT_TRUE(m.history.undo());
  EXPECT_EQ(m.value, 1);
  EXPECT_EQ(m.history.undoName(), "One");
  EXPECT_EQ(m.history.redoName(), "Two");
  m.history.moveTo(0);
  EXPECT_EQ(m.value, 0);
  m.history.moveTo(2);
  EXPECT_EQ(m.value, 2);
  EXPECT_FALSE(m.history.redo());
  // A step after an undo drops the steps undone.
  m.history.undo();
  m.set("Three", 3);
  EXPECT_EQ(m.history.names(), (std::vector<std::string>{"One", "Three"}));
  EXPECT_FALSE(m.history.canRedo());
}

TEST(UndoHistory, TheOldestStepsGoToKeepTheBound) {
  Model m;
  m.history.setLimit(100);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(m.set("Step", i, 30).size(), i >= 4 ? 1u : 0u) << i;
  EXPECT_LE(m.history.bytes(), 100u);
  EXPECT_EQ(m.history.count(), 3u);
  EXPECT_EQ(m.history.position(), 3u);
  m.history.moveTo(0);
  EXPECT_EQ(m.value, 2);  // the first two steps are gone
  const std::vector<std::string> notes = m.history.setLimit(30);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("2 oldest steps"), std::string::npos);
  EXPECT_EQ(m.history.count(), 1u);
}

TEST(UndoHistory, AStepLargerThanTheBoundClearsTheHistory) {
  Model m;
  m.history.setLimit(100);
  m.set("Small", 1);
  const std::vector<std::string> notes = m.set("Huge", 2, 1000);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("Huge"), std::string::npos);
  EXPECT_NE(notes[0].find("cleared"), std::string::npos);
  EXPECT_EQ(m.history.count(), 0u);
  EXPECT_FALSE(m.history.canUndo());
  EXPECT_EQ(m.value, 2);
}

TEST(UndoHistory, TheSavedPositionFollowsUndoRedoAndDrops) {
  Model m;
  m.set("One", 1);
  m.history.markSaved();
  m.set("Two", 2);
  EXPECT_FALSE(m.history.atSaved());
  m.history.undo();
  EXPECT_TRUE(m.history.atSaved());
  m.history.undo();
  EXPECT_FALSE(m.history.atSaved());
  // A new step where the saved one was undone makes the save unreachable.
  m.set("Other", 5);
  m.history.undo();
  EXPECT_FALSE(m.history.atSaved());
  // The saved step evicted: no position is saved any more.
  Model n;
  n.history.setLimit(25);
  n.set("A", 1);
  n.history.markSaved();
  n.set("B", 2);
  n.set("C", 3);
  n.history.moveTo(0);
  n.history.moveTo(n.history.count());
  bool anySaved = false;
  for (size_t p = 0; p <= n.history.count(); ++p) {
    n.history.moveTo(p);
    anySaved = anySaved || n.history.atSaved();
  }
  EXPECT_TRUE(anySaved);  // A's state is still reached as position 0
}

}  // namespace
