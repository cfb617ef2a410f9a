/*
 * Keeps the child list of a tree list node and answers questions about the tree below it. The list
 * holds heap cells that each point to an item: removing a child frees the cell, and the item
 * itself is deleted only by deleteChildren. Walks from head skip nodes marked deleted, so counts
 * and indexes cover live children only.
 */
#include "widgets/VwHListItem.h"

namespace {

VwHListItem* itemOf(const VtDLListNode* node) { return *static_cast<VwHListItem**>(node->data); }

}  // namespace

VwHListItem::~VwHListItem() { marker = 0; }

VwHListItem* VwHListItem::childAt(int index) const {
  VtDLListNode* node = children_.nodeAt(index);
  return node ? itemOf(node) : nullptr;
}

VwHListItem* VwHListItem::firstChild() const {
  VtDLListNode* node = children_.firstNode();
  return node ? itemOf(node) : nullptr;
}

VwHListItem* VwHListItem::lastChild() const {
  VtDLListNode* node = children_.lastNode();
  return node ? itemOf(node) : nullptr;
}

void VwHListItem::appendChild(VwHListItem* item) {
  item->parent_ = this;
  children_.append(item);
}

void VwHListItem::insertChild(VwHListItem* item, int index) {
  // With three children, index 3 appends, while index 1 puts the item between the first and the
  // second.
  if (index == children_.count()) {
    appendChild(item);
    return;
  }
  item->parent_ = this;
  VtDLListCursor cursor(children_);
  cursor.toIndex(index);
  cursor.insertBefore(new VwHListItem*(item));
}

bool VwHListItem::removeChild(VwHListItem* item) {
  bool found = false;
  for (VtDLListNode* node = children_.head(); node;) {
    // Taken before the removal, after which the node can no longer be relied on.
    VtDLListNode* next = node->next;
    if (!node->deleted && itemOf(node) == item) {
      delete static_cast<VwHListItem**>(children_.remove(node));
      found = true;
    }
    node = next;
  }
  return found;
}

void VwHListItem::deleteChildren() {
  while (VtDLListNode* node = children_.lastNode()) {
    VwHListItem* child = itemOf(node);
    // A child may sit in the list more than once (the list is the caller's
    // to edit); delete it once.
    child->deleteChildren();
    // Must come before the delete, so that the list never holds a pointer to a freed item.
    removeChild(child);
    delete child;
  }
}

// Searches downwards through the child lists and ignores parent links. An item is not its own
// ancestor.
bool VwHListItem::isAncestorOf(const VwHListItem* item) const {
  for (const VtDLListNode* node = children_.head(); node; node = node->next) {
    if (node->deleted) continue;
    const VwHListItem* child = itemOf(node);
    if (child == item || child->isAncestorOf(item)) return true;
  }
  return false;
}

int VwHListItem::indexInParent() const {
  if (!parent_) return -1;
  int index = 0;
  for (const VtDLListNode* node = parent_->children_.head(); node; node = node->next) {
    if (node->deleted) continue;
    if (itemOf(node) == this) return index;
    ++index;
  }
  return -1;
}

int VwHListItem::descendantCount() const {
  int n = 0;
  // Two children, one of them with three leaves, give (1 + 3) + 1 = 5.
  for (const VtDLListNode* node = children_.head(); node; node = node->next)
    if (!node->deleted) n += 1 + itemOf(node)->descendantCount();
  return n;
}

VwHListItem& VwHListItem::operator=(const VwHListItem& other) {
  // Without this, the loop would append to the very list it is walking.
  if (&other == this) return *this;
  for (const VtDLListNode* node = other.children_.head(); node; node = node->next) {
    if (node->deleted) continue;
    // A null copy would crash every walk over the children; a copy has to
    // name its parent, or adding it to a tree list loses its depth.
    if (VwHListItem* copy = copyItem(itemOf(node))) appendChild(copy);
  }
  // Only the link is copied: the other's parent does not list this item, so indexInParent gives -1
  // until it is inserted there.
  parent_ = other.parent_;
  expanded = other.expanded;
  isLeaf = other.isLeaf;
  highlighted = other.highlighted;
  return *this;
}
