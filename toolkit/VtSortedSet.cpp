#include "toolkit/VtSortedSet.h"

namespace {

// Top-down insertion with a black header node above the root, so that the
// root needs no special case. Descending, every node with two red children is
// split; a red parent is then repaired with one or two rotations.
class Inserter {
 public:
  Inserter(VtSortedSetNode* root, void* element, VtSortedSetCompare compare)
      : v_(element), compare_(compare), header_{root, nullptr, nullptr, 0, nullptr} {
    if (root) root->parent = &header_;
  }

  VtSortedSetNode* run(VtSortedSetNode* node) {
    x_ = p_ = g_ = gg_ = &header_;
    while (x_) {
      gg_ = g_;
      g_ = p_;
      p_ = x_;
      x_ = less(x_) ? x_->left : x_->right;
      if (x_ && isRed(x_->left) && isRed(x_->right)) split();
    }
    node->left = node->right = nullptr;
    node->parent = p_;
    node->red = 1;
    if (less(p_))
      p_->left = node;
    else
      p_->right = node;
    x_ = node;
    split();
    VtSortedSetNode* root = header_.right;
    root->parent = nullptr;
    root->red = 0;
    return root;
  }

 private:
  static bool isRed(const VtSortedSetNode* n) { return n && n->red; }

  // Whether the new element sorts before the node's (never before the header).
  bool less(const VtSortedSetNode* n) const { return n != &header_ && compare_(v_, n->element) < 0; }

  void split() {
    x_->red = 1;
    if (x_->left) x_->left->red = 0;
    if (x_->right) x_->right->red = 0;
    if (p_->red) {
      g_->red = 1;
      if (less(g_) != less(p_)) p_ = rotate(g_);
      x_ = rotate(gg_);
      x_->red = 0;
    }
  }

  // Rotates the child of y that lies on the new element's side; returns the
  // node that takes that child's place.
  VtSortedSetNode* rotate(VtSortedSetNode* y) {
    bool leftOfY = less(y);
    VtSortedSetNode* c = leftOfY ? y->left : y->right;
    VtSortedSetNode* gc;
    if (less(c)) {
      gc = c->left;
      c->left = gc->right;
      if (gc->right) gc->right->parent = c;
      gc->right = c;
    } else {
      gc = c->right;
      c->right = gc->left;
      if (gc->left) gc->left->parent = c;
      gc->left = c;
    }
    c->parent = gc;
    if (leftOfY)
      y->left = gc;
    else
      y->right = gc;
    gc->parent = y;
    return gc;
  }

  void* v_;
  VtSortedSetCompare compare_;
  VtSortedSetNode header_;
  VtSortedSetNode* x_ = nullptr;
  VtSortedSetNode* p_ = nullptr;
  VtSortedSetNode* g_ = nullptr;
  VtSortedSetNode* gg_ = nullptr;
};

VtSortedSetNode* leftmost(VtSortedSetNode* n) {
  while (n && n->left) n = n->left;
  return n;
}

}  // namespace

VtSortedSet::VtSortedSet() : liveIterators_(new int(0)) {}

VtSortedSet::~VtSortedSet() { clear(); }

VtSortedSetNode* VtSortedSet::findEqual(const void* element, VtSortedSetCompare compare) const {
  VtSortedSetNode* n = root_;
  while (n) {
    int c = compare(element, n->element);
    if (c == 0) return n;
    n = c < 0 ? n->left : n->right;
  }
  return nullptr;
}

void* VtSortedSet::findOrInsert(void* element, VtSortedSetCompare compare) {
  if (VtSortedSetNode* found = findEqual(element, compare)) return found->element;
  VtSortedSetNode* node = new VtSortedSetNode{nullptr, nullptr, nullptr, 1, element};
  insertNode(node, compare);
  ++count_;
  return element;
}

void VtSortedSet::insertNode(VtSortedSetNode* node, VtSortedSetCompare compare) {
  Inserter inserter(root_, node->element, compare);
  root_ = inserter.run(node);
}

void VtSortedSet::_destroyNodes(VtSortedSetNode* subtree, VtSortedSetDestroy callback, void* context) {
  // Iterative post-order walk: a degenerate input must not exhaust the stack.
  VtSortedSetNode* n = subtree;
  while (n) {
    if (n->left) {
      n = n->left;
    } else if (n->right) {
      n = n->right;
    } else {
      VtSortedSetNode* parent = n == subtree ? nullptr : n->parent;
      if (parent) (parent->left == n ? parent->left : parent->right) = nullptr;
      if (callback) callback(n->element, context);
      delete n;
      n = parent;
    }
  }
}

void VtSortedSet::clear(VtSortedSetDestroy callback, void* context) {
  _destroyNodes(root_, callback, context);
  root_ = nullptr;
  count_ = 0;
}

VtSortedSetIterator::VtSortedSetIterator(const VtSortedSet& set) : set_(&set), current_(leftmost(set.root_)) {
  if (current_)
    ++*set.liveIterators_;
  else
    set_ = nullptr;
}

VtSortedSetIterator::~VtSortedSetIterator() { finish(); }

void VtSortedSetIterator::finish() {
  if (set_) --*set_->liveIterators_;
  set_ = nullptr;
  current_ = nullptr;
}

void* VtSortedSetIterator::next() {
  if (!set_) return nullptr;
  VtSortedSetNode* n = current_;
  void* element = n->element;
  if (n->right) {
    current_ = leftmost(n->right);
  } else {
    VtSortedSetNode* up = n->parent;
    while (up && up->right == n) {
      n = up;
      up = up->parent;
    }
    current_ = up;
  }
  if (!current_) finish();
  return element;
}
