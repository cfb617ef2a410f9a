/*
 * Checks a sorted set of element pointers against std::set and against the red-black rules, walked
 * directly on its nodes. compareInts serves both the inserts and blackHeight, so the tree is
 * judged by the order it was built with. The set keeps the pointers it is given: the random test
 * hands over heap ints and gets them deleted through clear and deleteInt, while the other tests
 * insert the addresses of their own variables.
 */
#include "toolkit/VtSortedSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Compares rather than subtracts, because the difference of two ints can overflow and flip the
// sign.
int compareInts(const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The context is the caller's int counter, which lets a test check that clear handed over as many
// elements as were stored.
void deleteInt(void* element, void* context) {
  delete static_cast<int*>(element);
  ++*static_cast<int*>(context);
}

// Black height of a subtree, after checking the red-black rules, the order
// and the parent links; -1 when a rule is broken.
int blackHeight(const VtSortedSetNode* n, const VtSortedSetNode* parent) {
  // A missing child counts as one, so a lone black node yields 2 and -1 stays free for errors.
  if (!n) return 1;
  if (n->parent != parent) return -1;
  if (n->red && ((n->left && n->left->red) || (n->right && n->right->red))) return -1;
  if (n->left && compareInts(n->left->element, n->element) >= 0) return -1;
  // Equal elements pass on the right but not on the left. Only direct children are compared here;
  // the walk in the random test covers the order of the whole tree.
  if (n->right && compareInts(n->right->element, n->element) < 0) return -1;
  int l = blackHeight(n->left, n), r = blackHeight(n->right, n);
  if (l < 0 || r < 0 || l != r) return -1;
  return l + (n->red ? 0 : 1);
}

TEST(VtSortedSet, RandomInsertsWalkOutInAscendingOrder) {
  VtSortedSet set;
  std::set<int> reference;
  std::mt19937 random(7);
  for (int i = 0; i < 10000; ++i) {
    const int drawn = int(random() % 20000);
    int* v = new int(drawn);
    void* got = set.findOrInsert(v, compareInts);
    EXPECT_EQ(got != v, reference.count(drawn) == 1);  // the stored equal one comes back
    EXPECT_EQ(*static_cast<int*>(got), drawn);
    // The set kept an earlier equal element, so the new int still belongs to the test.
    if (got != v) delete v;
    reference.insert(drawn);
  }
  EXPECT_EQ(set.count(), int(reference.size()));
  ASSERT_NE(set.root(), nullptr);
  EXPECT_FALSE(set.root()->red);
  EXPECT_GT(blackHeight(set.root(), nullptr), 0);

  std::vector<int> walked;
  {
    VtSortedSetIterator it(set);
    EXPECT_EQ(set.liveIterators(), 1);
    while (it.more()) walked.push_back(*static_cast<int*>(it.next()));
    // The iterator gives up its count once the walk runs out, although it is still in scope.
    EXPECT_EQ(set.liveIterators(), 0);
  }
  EXPECT_EQ(walked, std::vector<int>(reference.begin(), reference.end()));

  int destroyed = 0;
  set.clear(deleteInt, &destroyed);
  EXPECT_EQ(destroyed, int(reference.size()));
  EXPECT_EQ(set.count(), 0);
  EXPECT_EQ(set.root(), nullptr);
}

TEST(VtSortedSet, AscendingInsertsStayBalanced) {
  VtSortedSet set;
  std::vector<int> values(1000);
  for (int i = 0; i < 1000; ++i) {
    values[i] = i;
    set.findOrInsert(&values[i], compareInts);
  }
  EXPECT_GT(blackHeight(set.root(), nullptr), 0);
  // A result of h needs at least 2^(h-1)-1 nodes, so 11 would take 1023 and a valid tree of 1000
  // stays below it.
  EXPECT_LE(blackHeight(set.root(), nullptr), 11);
}

TEST(VtSortedSet, FindEqualAndAbandonedWalks) {
  VtSortedSet set;
  int a = 5, b = 3, c = 5;
  EXPECT_EQ(set.findOrInsert(&a, compareInts), &a);
  EXPECT_EQ(set.findOrInsert(&b, compareInts), &b);
  EXPECT_EQ(set.findOrInsert(&c, compareInts), &a);
  EXPECT_EQ(set.count(), 2);
  EXPECT_EQ(set.findEqual(&c, compareInts)->element, &a);
  int missing = 4;
  EXPECT_EQ(set.findEqual(&missing, compareInts), nullptr);
  {
    VtSortedSetIterator it(set);
    EXPECT_EQ(it.next(), &b);
    // One of two elements is still to come, so the iterator remains counted until its scope ends.
    EXPECT_EQ(set.liveIterators(), 1);
  }
  EXPECT_EQ(set.liveIterators(), 0);

  VtSortedSet empty;
  VtSortedSetIterator none(empty);
  EXPECT_FALSE(none.more());
  EXPECT_EQ(none.next(), nullptr);
  EXPECT_EQ(empty.liveIterators(), 0);
}

}  // namespace
