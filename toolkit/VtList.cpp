/*
 * Links, unlinks and walks the nodes, with removal split in two: the element leaves the count at
 * once, while a node that a cursor holds stays in the chain, marked deleted. Cursor moves go
 * through moveTo, which acquires the new node and releases the old one; the release that brings a
 * deleted node's useCount to 0 calls the derived cursor's purge. Lookups by position therefore
 * skip deleted nodes, and the link functions leave count_ to their callers.
 */
#include "toolkit/VtList.h"

#include <cstdio>

// ---------------------------------------------------------------- list

VtDoubleLinkedList::~VtDoubleLinkedList() {
  VtDLListNode* node = head_;
  while (node) {
    VtDLListNode* next = node->next;
    delete node;
    node = next;
  }
  head_ = tail_ = nullptr;
}

VtDLListNode* VtDoubleLinkedList::newNode(void* data) {
  return new VtDLListNode{data, false, 0, nullptr, nullptr};
}

// A chain can hold deleted nodes that cursors still stand on while the count
// is 0; new nodes are linked to them all the same, so that every node stays
// reachable from the list and is freed by it at the latest.
void VtDoubleLinkedList::linkBefore(VtDLListNode* node, VtDLListNode* before) {
  if (!before) {
    // The node must come fresh from newNode: its next is already null and is not set here.
    node->prev = tail_;
    if (tail_)
      tail_->next = node;
    else
      head_ = node;
    tail_ = node;
    return;
  }
  node->next = before;
  node->prev = before->prev;
  if (before->prev)
    before->prev->next = node;
  else if (before == head_)
    head_ = node;
  before->prev = node;
}

void VtDoubleLinkedList::linkAfter(VtDLListNode* node, VtDLListNode* after) {
  if (!after) {
    node->next = head_;
    if (head_)
      head_->prev = node;
    else
      tail_ = node;
    head_ = node;
    return;
  }
  node->prev = after;
  node->next = after->next;
  if (after->next)
    after->next->prev = node;
  else if (after == tail_)
    tail_ = node;
  after->next = node;
}

// Does not touch count_: remove lowers it itself, and a node purged later was counted out when it
// was marked.
void VtDoubleLinkedList::unlink(VtDLListNode* node) {
  if (node->prev)
    node->prev->next = node->next;
  else if (node == head_)
    head_ = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else if (node == tail_)
    tail_ = node->prev;
  node->next = node->prev = nullptr;
}

VtDLListNode* VtDoubleLinkedList::append(void* data) {
  VtDLListNode* node = newNode(data);
  linkBefore(node, nullptr);
  ++count_;
  return node;
}

VtDLListNode* VtDoubleLinkedList::prepend(void* data) {
  VtDLListNode* node = newNode(data);
  linkAfter(node, nullptr);
  ++count_;
  return node;
}

void VtDoubleLinkedList::appendList(const VtDoubleLinkedList& other) {
  // Appending a list to itself would never end, since each new node lands behind the one being
  // read.
  if (&other == this) return;
  for (VtDLListNode* node = other.head_; node; node = node->next)
    if (!node->deleted) append(node->data);
}

void* VtDoubleLinkedList::remove(VtDLListNode* node) {
  if (!node || node->deleted) return nullptr;
  void* data = node->data;
  if (node->useCount > 0) {
    node->deleted = true;
  } else {
    unlink(node);
    delete node;
  }
  --count_;
  return data;
}

void* VtDoubleLinkedList::removeAt(int index) {
  // The temporary cursor holds the node, so removeCurrent just marks it; the cursor's destructor
  // then purges it unless another cursor still stands there. An index outside the list puts the
  // cursor at the end, and the result is null.
  VtDLListCursor cursor(*this);
  cursor.toIndex(index);
  return cursor.removeCurrent();
}

VtDLListNode* VtDoubleLinkedList::firstNode() const {
  VtDLListNode* node = head_;
  while (node && node->deleted) node = node->next;
  return node;
}

VtDLListNode* VtDoubleLinkedList::lastNode() const {
  VtDLListNode* node = tail_;
  while (node && node->deleted) node = node->prev;
  return node;
}

VtDLListNode* VtDoubleLinkedList::nodeAt(int index) const {
  if (index < 0) return nullptr;
  // Counts live nodes from the head. With A, a deleted B and C, index 1 drops to 0 at A, passes
  // over B and returns C.
  for (VtDLListNode* node = head_; node; node = node->next) {
    if (node->deleted) continue;
    if (index-- == 0) return node;
  }
  return nullptr;
}

void* VtDoubleLinkedList::operator[](int index) const {
  VtDLListNode* node = nodeAt(index);
  if (!node) {
    printf("VtDoubleLinkedList::operator [] (int) : element %d not found!\n", index);
    return nullptr;
  }
  return node->data;
}

void VtDoubleLinkedList::swap(Vt_DLListCursor& a, Vt_DLListCursor& b) {
  VtDLListNode* x = a.node();
  VtDLListNode* y = b.node();
  if (!x || !y || x == y) return;
  // Just the data change places; the nodes stay linked where they are, so another cursor on one of
  // them sees the exchanged data.
  void* data = x->data;
  x->data = y->data;
  y->data = data;
}

std::ostream& operator<<(std::ostream& out, const VtDoubleLinkedList& list) {
  out << "[" << '\n';
  if (list.count() == 0) {
    out << "Empty" << '\n';
  } else {
    // The data are untyped pointers, so addresses are printed, not contents.
    for (VtDLListNode* node = list.head(); node; node = node->next)
      if (!node->deleted) out << "   " << node->data << '\n';
  }
  out << "]";
  return out;
}

// ---------------------------------------------------------------- cursors

void Vt_DLListCursor::_release(VtDLListNode* node) {
  if (--node->useCount == 0 && node->deleted) purge(node);
}

void Vt_DLListCursor::moveTo(VtDLListNode* node) {
  // Acquire before release: if both are the same node, its useCount goes 1, 2, 1 and does not
  // touch 0 on the way.
  if (node) _acquire(node);
  VtDLListNode* old = current_;
  current_ = node;
  atEnd_ = node == nullptr;
  if (old) _release(old);
}

void Vt_DLListCursor::leave() { moveTo(nullptr); }

void Vt_DLListCursor::start() { moveTo(list()->firstNode()); }

void Vt_DLListCursor::next() {
  // Read before leave(), which may free the current node. From the end, the walk starts again at
  // the head.
  VtDLListNode* node = current_ ? current_->next : list()->head_;
  leave();
  // Hold each deleted node while stepping over it, so that one nobody else
  // stands on is purged on the way.
  while (node && node->deleted) {
    _acquire(node);
    // Fetched while the node is held, because _release may free it.
    VtDLListNode* following = node->next;
    _release(node);
    node = following;
  }
  moveTo(node);
}

// Unlike next(), this passes over deleted nodes without purging them. At the end it starts from
// the tail, so prev() from there reaches the last live element.
VtDLListNode* Vt_DLListCursor::_peekPrev() const {
  VtDLListNode* node = current_ ? current_->prev : list()->tail_;
  while (node && node->deleted) node = node->prev;
  return node;
}

void Vt_DLListCursor::prev() { moveTo(_peekPrev()); }

void Vt_DLListCursor::toFirst() { moveTo(list()->firstNode()); }

void Vt_DLListCursor::toLast() { moveTo(list()->lastNode()); }

void Vt_DLListCursor::toEnd() { leave(); }

void Vt_DLListCursor::toIndex(int index) {
  if (index == list()->count()) {
    leave();
    return;
  }
  moveTo(list()->nodeAt(index));
}

int Vt_DLListCursor::index() const {
  if (!current_) return list()->count();
  int n = 0;
  // Starts before the current node, so a deleted current node gets the index of the live element
  // after it: with A, a deleted B and C, both B and C give 1.
  for (VtDLListNode* node = current_->prev; node; node = node->prev)
    if (!node->deleted) ++n;
  return n;
}

void* Vt_DLListCursor::data() const {
  if (!current_) return nullptr;
  if (current_->deleted) {
    printf("Vt_DLListCursor::data(): retrieving data from deleted node.\n");
    return nullptr;
  }
  return current_->data;
}

void Vt_DLListCursor::setData(void* data) {
  if (current_) current_->data = data;
}

bool Vt_DLListCursor::operator==(const Vt_DLListCursor& other) const {
  // Two cursors at the end are equal whatever list they walk; otherwise they must stand on the
  // same node.
  if (atEnd_ || other.atEnd_) return atEnd_ && other.atEnd_;
  return current_ == other.current_;
}

// start() belongs here rather than in the base constructor, because it calls list(), which is pure
// virtual there and needs list_ to be set.
VtDLListReadCursor::VtDLListReadCursor(const VtDoubleLinkedList& list) : list_(&list) { start(); }

VtDLListReadCursor::~VtDLListReadCursor() { leave(); }

void VtDLListReadCursor::purge(VtDLListNode* node) {
  if (node == list_->head_ || node == list_->tail_) return;
  // An inner node has neighbours on both sides, so joining them needs no change to head_ or tail_.
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  delete node;
}

VtDLListCursor::VtDLListCursor(VtDoubleLinkedList& list) : list_(&list) { start(); }

VtDLListCursor::~VtDLListCursor() { leave(); }

void VtDLListCursor::purge(VtDLListNode* node) {
  list_->unlink(node);
  delete node;
}

void* VtDLListCursor::removeCurrent() {
  if (!current_ || current_->deleted) return nullptr;
  // The cursor itself holds the node, so it is marked and not freed here; next() and prev() can
  // still step on from it.
  current_->deleted = true;
  --list_->count_;
  return current_->data;
}

VtDLListNode* VtDLListCursor::insertBefore(void* data) {
  VtDLListNode* node = list_->newNode(data);
  // A deleted current node still marks the place. With the cursor on B in A, B, C, removeCurrent
  // followed by insertBefore(X) gives A, X, C for live elements, and B's node goes when its last
  // cursor leaves.
  list_->linkBefore(node, current_);
  ++list_->count_;
  return node;
}

VtDLListNode* VtDLListCursor::insertAfter(void* data) {
  VtDLListNode* node = list_->newNode(data);
  list_->linkAfter(node, current_);
  ++list_->count_;
  return node;
}
