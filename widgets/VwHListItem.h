#pragma once
// The node of the kit's tree list: its children in display order, its
// parent, the expansion state the tree list mirrors into its rows, and the
// row's text and pixmaps, which the subclass supplies.
#include <X11/X.h>

#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

class VwHList2;

class VwHListItem {
 public:
  static constexpr int kMarker = 9879876;
  // Motif's unspecified-pixmap value: no icon.
  static constexpr Pixmap kNoPixmap = 2;

  VwHListItem() = default;
  // Frees the child list's nodes only; the children stay alive.
  virtual ~VwHListItem();
  VwHListItem(const VwHListItem&) = delete;

  virtual VtStr label() const = 0;
  virtual Pixmap pixmap() const { return kNoPixmap; }
  virtual Pixmap pixmapMask() const { return kNoPixmap; }
  // A new item of this item's kind that copies the given one, or null.
  virtual VwHListItem* copyItem(const VwHListItem* item) const = 0;

  VwHListItem* parent() const { return parent_; }
  const VtList<VwHListItem*>& children() const { return children_; }
  int childCount() const { return children_.count(); }
  // The child at a 0-based index, null outside.
  VwHListItem* childAt(int index) const;
  VwHListItem* firstChild() const;
  VwHListItem* lastChild() const;

  bool isExpanded() const { return expanded; }
  // The flag only; the tree list updates the row.
  void setExpanded(bool on) { expanded = on; }

  void appendChild(VwHListItem* item);
  // An index equal to the child count appends; otherwise the item goes
  // before the child at the index.
  void insertChild(VwHListItem* item, int index);
  // Removes every occurrence; the item's parent is left as it was.
  bool removeChild(VwHListItem* item);
  // Deletes the whole tree below this item, deepest and last first.
  void deleteChildren();
  bool isAncestorOf(const VwHListItem* item) const;
  // Position among the parent's children; -1 when absent or without parent.
  int indexInParent() const;
  // Items below this one at every depth.
  int descendantCount() const;
  // Appends copies of the other's children (made by this item's copyItem;
  // null copies are left out, each copy names this item as its parent), then
  // takes the other's parent and flags.
  VwHListItem& operator=(const VwHListItem& other);

  bool expanded = false;
  bool isLeaf = false;
  int marker = kMarker;
  bool highlighted = false;

 private:
  friend class VwHList2;
  VtList<VwHListItem*> children_;
  VwHListItem* parent_ = nullptr;
};

// The invisible root above a tree list's top-level items.
class VwHList2_RootItem : public VwHListItem {
 public:
  VtStr label() const override { return "$$ ROOT HLIST ITEM $$"; }
  VwHListItem* copyItem(const VwHListItem*) const override { return nullptr; }
};
