#pragma once
// A red-black tree of untyped elements ordered by a comparison function.
// Elements belong to the user; the set only holds the pointers.
#include <memory>

typedef int (*VtSortedSetCompare)(const void* a, const void* b);
typedef void (*VtSortedSetDestroy)(void* element, void* context);

struct VtSortedSetNode {
  VtSortedSetNode* right;  // elements that compare greater or equal
  VtSortedSetNode* left;   // elements that compare less
  VtSortedSetNode* parent;
  int red;
  void* element;
};

class VtSortedSet {
 public:
  VtSortedSet();
  ~VtSortedSet();
  VtSortedSet(const VtSortedSet&) = delete;
  VtSortedSet& operator=(const VtSortedSet&) = delete;

  int count() const { return count_; }
  VtSortedSetNode* root() const { return root_; }
  int liveIterators() const { return *liveIterators_; }

  // The stored element equal to the given one, or the given one after
  // inserting it. Compare the result with the argument to learn which.
  void* findOrInsert(void* element, VtSortedSetCompare compare);
  VtSortedSetNode* findEqual(const void* element, VtSortedSetCompare compare) const;

  // Frees the nodes, calling the callback (when given) on each element; the set is empty afterwards.
  void clear(VtSortedSetDestroy callback = nullptr, void* context = nullptr);
  static void _destroyNodes(VtSortedSetNode* subtree, VtSortedSetDestroy callback, void* context);

 private:
  friend class VtSortedSetIterator;
  void insertNode(VtSortedSetNode* node, VtSortedSetCompare compare);

  VtSortedSetNode* root_ = nullptr;
  int count_ = 0;
  std::unique_ptr<int> liveIterators_;
};

// Walks a set in ascending order:
//   for (VtSortedSetIterator it(set); it.more();) use(it.next());
class VtSortedSetIterator {
 public:
  explicit VtSortedSetIterator(const VtSortedSet& set);
  ~VtSortedSetIterator();
  VtSortedSetIterator(const VtSortedSetIterator&) = delete;
  VtSortedSetIterator& operator=(const VtSortedSetIterator&) = delete;

  bool more() const { return set_ != nullptr; }
  // The current element; then moves on to the next larger one. Null once the walk has ended.
  void* next();

 private:
  void finish();

  const VtSortedSet* set_;
  VtSortedSetNode* current_;
};
