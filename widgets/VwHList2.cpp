/*
 * Shows a tree of items as rows of a Motif grid and keeps the two in step through edits,
 * selection, expansion and dragging. The items hang below root_, and rows_ lists them in
 * pre-order, collapsed ones too, so that an item's place in rows_ is its row number in the grid.
 * An edit changes the item tree, the grid and rows_ together and then calls invalidateRowIndex,
 * since lookups from item to row go through a lazily rebuilt index. Grid callbacks travel the
 * other way, from row number to item, and end in the owner's hooks. Items and buttons may be added
 * before create(); buttons, title and drag hooks must be set by then to get their widgets and
 * handlers.
 */
#include "widgets/VwHList2.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTreeGrid.h"
#include "widgets/VwWidget.h"

// One flag shared by all lists. rowSelectionChanged sets it and selectRow reads it within the same
// call, to learn whether the grid has already reported the change to the owner.
bool VwHList2::selectionNotified = false;

namespace {

// Ends the program. It is called where an item has no row, or a row no item, because going on with
// a wrong row number would edit or select some other entry.
[[noreturn]] void fail(const char* message) {
  fprintf(stderr, "%s\n", message);
  fflush(stderr);
  abort();
}

// A node's data is a cell that holds the item pointer, not the item itself, hence the double
// indirection.
VwHListItem* itemOf(const VtDLListNode* node) { return *static_cast<VwHListItem**>(node->data); }

// Calls f for every live child in order.
template <class F>
void eachChild(const VwHListItem* item, F f) {
  // node->next is read after f returns, so f must not take the node out of the list. Nodes marked
  // deleted are still linked and have to be skipped.
  for (const VtDLListNode* node = item->children().head(); node; node = node->next)
    if (!node->deleted) f(itemOf(node));
}

// The same walk for a list passed in by a caller, with the same rule for f. removeTopLevelItems
// copies its list first for this reason.
template <class F>
void eachListed(const VtList<VwHListItem*>& list, F f) {
  for (const VtDLListNode* node = list.head(); node; node = node->next)
    if (!node->deleted) f(itemOf(node));
}

// The caller owns the result and must release it with XmStringFree.
XmString compound(const VtStr& text) {
  return XmStringCreate(const_cast<char*>(text.chars()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
}

}  // namespace

// The row definitions of one insertion and the items they show.
struct VwHList2::Definitions {
  // n must cover the whole insertion, the descendants as well as the items themselves:
  // fillDefinitions writes rows by index and does not grow the array.
  explicit Definitions(int n) : rows(n) { items.reserve(size_t(n)); }
  ~Definitions() {
    // Stops at next, not at the size of rows, because only that many definitions were filled and
    // have a string to free.
    for (int i = 0; i < next; ++i)
      if (rows[i].string) XmStringFree(rows[i].string);
  }
  VtArray<XmLTreeRowDefinition> rows;
  std::vector<VwHListItem*> items;
  int next = 0;
};

// The own root exists for the life of the list and gets no row itself. root_ points to it until
// setRoot puts another item in its place.
VwHList2::VwHList2() : ownRoot_(new VwHList2_RootItem), root_(ownRoot_) {}

VwHList2::~VwHList2() {
  // The work procedure holds a pointer to this object, so a pending one must go before anything
  // else is torn down.
  if (indicatorWorkId_) XtRemoveWorkProc(indicatorWorkId_);
  indicatorWorkId_ = 0;
  if (form) {
    // The widgets may outlive this object by a dispatch (destruction is
    // phased), so nothing of theirs may call back into it.
    XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
    for (VwHList2Button* b : buttons_)
      if (b && b->widget) {
        XtRemoveCallback(b->widget, XmNdestroyCallback, buttonDestroyed, b);
        XtRemoveCallback(b->widget, XmNactivateCallback, buttonActivated, b);
      }
    if (tree) {
      // XtRemoveAllCallbacks empties these lists whole, including callbacks that others have added
      // to the tree.
      const char* lists[] = {XmNrowSelectionChangedCallback,
                             XmNselectCallback,
                             XmNdeselectCallback,
                             XmNactivateCallback,
                             XmNcollapseCallback,
                             XmNexpandCallback};
      for (const char* l : lists) XtRemoveAllCallbacks(tree, const_cast<char*>(l));
      // create() installs these four handlers only when a drag hook is set. Xt ignores the removal
      // of a handler that was not installed, so no test is needed here.
      XtRemoveEventHandler(tree, PointerMotionMask, False, pointerMoved, this);
      XtRemoveEventHandler(tree, ButtonPressMask, False, buttonPressed, this);
      XtRemoveEventHandler(tree, ButtonReleaseMask, False, buttonReleased, this);
      XtRemoveEventHandler(tree, LeaveWindowMask, False, pointerLeft, this);
    }
    if (unselectBtn) XtRemoveCallback(unselectBtn, XmNactivateCallback, unselectPressed, this);
    if (patternBtn) XtRemoveCallback(patternBtn, XmNactivateCallback, patternPressed, this);
    moveButton.upHook = moveButton.downHook = nullptr;
    // releaseWidgets clears form, so the widget is kept in a local for the destroy call that
    // follows.
    Widget w = form;
    releaseWidgets();
    XtDestroyWidget(w);
  }
  // Deletes the items below the own root. Items below a root given to setRoot are not touched and
  // stay with whoever supplied them.
  ownRoot_->deleteChildren();
  delete ownRoot_;
  for (VwHList2Button* b : buttons_) delete b;
}

// Forgets the widgets without destroying them; the destructor and formDestroyed share it. The GC
// is freed first because that needs the display of form. The items and rows_ are kept, and the
// methods that test tree for null go on working on rows_ alone.
void VwHList2::releaseWidgets() {
  if (indicatorGC && form) XFreeGC(XtDisplay(form), indicatorGC);
  indicatorGC = nullptr;
  form = innerForm = titleForm = titleLabel = tree = childArea = selUnselForm = nullptr;
  unselectBtn = patternBtn = btnForm = nullptr;
  buttonLayouts.clear();
  shownKind = wantedKind = NoIndicator;
  shownRow = wantedRow = -1;
}

// Runs when the form is destroyed from outside, for instance with its parent, while this object
// lives on. The pending indicator work is cancelled along with the widgets it would draw on.
void VwHList2::formDestroyed(Widget, XtPointer client, XtPointer) {
  auto* l = static_cast<VwHList2*>(client);
  if (l->indicatorWorkId_) XtRemoveWorkProc(l->indicatorWorkId_);
  l->indicatorWorkId_ = 0;
  l->releaseWidgets();
}

// ---- Rows ---------------------------------------------------------------------

void VwHList2::invalidateRowIndex(int from) const {
  // Index entries below rowIndexValid_ are trusted, those from it on are not. Whoever changes
  // rows_ must pass the lowest row that changed, after the change. With 10 rows indexed, an
  // insertion at row 4 lowers the limit to 4 and leaves rows 0 to 3 usable.
  rowIndexValid_ = std::min(rowIndexValid_, from);
  // Entries of removed items pile up; start afresh now and then.
  if (rowIndex_.size() > 2 * rows_.size() + 1024) {
    rowIndex_.clear();
    rowIndexValid_ = 0;
  }
}

bool VwHList2::rowOf(const VwHListItem* item, int& row) const {
  // An entry counts only if it lies in the trusted prefix and rows_ still holds this item there.
  // The first test also keeps the index inside rows_, since the prefix is never longer than rows_;
  // the second catches entries left by items that were moved or removed.
  auto found = rowIndex_.find(item);
  if (found != rowIndex_.end()) {
    const int r = found->second;
    if (r < rowIndexValid_ && rows_[size_t(r)] == item) {
      row = r;
      return true;
    }
  }
  // Extend the trusted prefix only as far as the item, so that walks in row
  // order after an edit stay linear.
  const int n = int(rows_.size());
  // With the prefix cut back to 4, asking for the item at row 6 records rows 4, 5 and 6 and leaves
  // the limit at 7. An item without a row costs a walk to the end, after which the whole index is
  // valid.
  while (rowIndexValid_ < n) {
    const int r = rowIndexValid_++;
    VwHListItem* at = rows_[size_t(r)];
    rowIndex_[at] = r;
    if (at == item) {
      row = r;
      return true;
    }
  }
  return false;
}

// The mild form of the lookup: -1 stands for an item without a row, where requireRow ends the
// program.
int VwHList2::rowIndexOf(const VwHListItem* item) const {
  int row = -1;
  return rowOf(item, row) ? row : -1;
}

// For callers that cannot go on without a row. A null item and an item that is not in rows_ both
// end in fail with the given message.
int VwHList2::requireRow(const VwHListItem* item, const char* message) const {
  int row = -1;
  if (!item || !rowOf(item, row)) fail(message);
  return row;
}

// A row out of range gives null, so callers can pass on the -1 of firstSelectedRow or a row taken
// straight from a grid callback.
VwHListItem* VwHList2::itemAtRow(int row) const {
  return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

// Asks the grid while there is one and falls back on rows_ otherwise, so the count also works
// before create() and after the widgets are gone.
int VwHList2::rowCount() const {
  if (!tree) return int(rows_.size());
  int n = 0;
  XtVaGetValues(tree, XmNrows, &n, nullptr);
  return n;
}

// True when the item is in rows_ and the grid, if there is one, also reaches that far. removeItem
// relies on it to leave an item without a row alone instead of failing.
bool VwHList2::hasRow(const VwHListItem* item) const {
  int row = -1;
  return rowOf(item, row) && rowCount() > row;
}

int VwHList2::topRow() const {
  if (!tree) return 0;
  int row = 0;
  XtVaGetValues(tree, XmNscrollRow, &row, nullptr);
  return row;
}

VwHListItem* VwHList2::topItem() const { return itemAtRow(topRow()); }

int VwHList2::visibleRowCount() const {
  if (!tree) return visibleRows;
  int n = 0;
  XtVaGetValues(tree, XmNvisibleRows, &n, nullptr);
  return n;
}

bool VwHList2::isItemVisible(const VwHListItem* item) const {
  int row = -1;
  return tree && rowOf(item, row) && XmLGridRowIsVisible(tree, row);
}

VwHListItem* VwHList2::itemAtPoint(int x, int y) const {
  if (!tree) return nullptr;
  unsigned char rowType = 0, columnType = 0;
  int row = -1, column = -1;
  // Points on heading rows or outside the cells are turned down: a row number that is not of type
  // XmCONTENT does not count the same rows as rows_.
  if (XmLGridXYToRowColumn(tree, x, y, &rowType, &row, &columnType, &column) < 0 || rowType != XmCONTENT)
    return nullptr;
  return itemAtRow(row);
}

void VwHList2::freezeLayout() {
  if (tree) XtVaSetValues(tree, XmNlayoutFrozen, True, nullptr);
}

void VwHList2::thawLayout() {
  if (tree) XtVaSetValues(tree, XmNlayoutFrozen, False, nullptr);
}

// Takes the borders off the cells. Both places that add rows to the grid call it right afterwards,
// so that the new rows look like the old ones.
void VwHList2::applyRowStyle() {
  if (!tree) return;
  XtVaSetValues(tree, XmNrowType, XmALL_TYPES, XmNcellLeftBorderType, XmBORDER_NONE, XmNcellRightBorderType,
                XmBORDER_NONE, XmNcellTopBorderType, XmBORDER_NONE, XmNcellBottomBorderType, XmBORDER_NONE,
                nullptr);
}

// Writes the item first and then its children, which gives the pre-order that rows_ and the grid
// depend on. The definition and defs.items grow together, so entry i of both describes the same
// item. A non-leaf gets an expand control even while it has no children.
void VwHList2::fillDefinitions(VwHListItem* item, int level, Definitions& defs) {
  XmLTreeRowDefinition& d = defs.rows[defs.next++];
  d.level = level;
  d.expands = !item->isLeaf;
  d.isExpanded = item->isLeaf ? False : Boolean(item->expanded);
  d.pixmap = item->pixmap();
  d.pixmask = item->pixmapMask();
  d.string = compound(item->label());
  defs.items.push_back(item);
  eachChild(item, [&](VwHListItem* child) { fillDefinitions(child, level + 1, defs); });
}

void VwHList2::insertRows(Definitions& defs, int position) {
  // Clamped so that both the grid and rows_ accept it: with 8 rows a position of 12 becomes 8, an
  // append.
  position = std::max(0, std::min(position, int(rows_.size())));
  if (tree && defs.next > 0) {
    XmLTreeAddRows(tree, defs.rows.items(), defs.next, position);
    applyRowStyle();
  }
  rows_.insert(rows_.begin() + position, defs.items.begin(), defs.items.end());
  // Must follow the insertion and precede updateButtons, whose enable hooks receive this list and
  // may look rows up.
  invalidateRowIndex(position);
  updateButtons();
}

// Counts the steps up to root_, which is not counted itself: root_ gives 0, a top-level item 1,
// its child 2.
int VwHList2::depthOf(const VwHListItem* item) const {
  int depth = 0;
  for (const VwHListItem* p = item; p && p != root_; p = p->parent()) ++depth;
  return depth;
}

// Finds the row after the parent's last descendant by following last children down. If the parent
// is at row 3, its last child at row 6 and that one's last child at row 8, the answer is 9. It
// must run before the new item is attached, or the walk would end at that item, which has no row
// yet.
int VwHList2::appendPosition(VwHListItem* parent) const {
  const VwHListItem* anchor = parent;
  while (anchor->childCount() > 0) anchor = anchor->lastChild();
  if (anchor == root_) return 0;
  // Appending at the end is the common case; spare the lookup.
  if (!rows_.empty() && rows_.back() == anchor) return int(rows_.size());
  return requireRow(anchor, "cannot find closure") + 1;
}

// A null parent means the root. The item may bring a whole subtree along, and all of it gets rows
// in one insertion. A top-level item has level 0, or 1 when levelBase is set, as the parent's
// depth is then 0.
void VwHList2::addItem(VwHListItem* parent, VwHListItem* item) {
  if (!parent) parent = root_;
  const int level = depthOf(parent) + (levelBase ? 1 : 0);
  const int position = appendPosition(parent);
  parent->appendChild(item);
  Definitions defs(item->descendantCount() + 1);
  fillDefinitions(item, level, defs);
  insertRows(defs, position);
}

void VwHList2::addTopLevelItem(VwHListItem* item) { addItem(root_, item); }

// Makes one grid insertion per item; addItems puts a whole list in with a single one.
void VwHList2::addTopLevelItems(const VtArray<VwHListItem*>& items) {
  for (VwHListItem* item : items) addTopLevelItem(item);
}

void VwHList2::addTopLevelItems(const VtList<VwHListItem*>& items) {
  eachListed(items, [&](VwHListItem* item) { addTopLevelItem(item); });
}

void VwHList2::addItems(VwHListItem* parent, const VtList<VwHListItem*>& items) {
  if (!parent) parent = root_;
  const int level = depthOf(parent) + (levelBase ? 1 : 0);
  // One position serves the whole list: the items become neighbours at the end of the parent, so
  // their subtrees form one unbroken run of rows. It is taken before the first appendChild changes
  // what the last descendant is.
  const int position = appendPosition(parent);
  int count = 0;
  eachListed(items, [&](VwHListItem* item) {
    parent->appendChild(item);
    count += item->descendantCount() + 1;
  });
  // The count is complete only after the first pass, and the definitions need it up front, hence
  // the second pass over the list.
  Definitions defs(count);
  eachListed(items, [&](VwHListItem* item) { fillDefinitions(item, level, defs); });
  insertRows(defs, position);
}

// A negative index counts as 0, and one at or past the end turns into an append. In between, the
// new item takes over the row of the child now at that index.
void VwHList2::insertItem(VwHListItem* parent, int index, VwHListItem* item) {
  if (!parent) parent = root_;
  index = std::max(0, index);
  if (index >= parent->childCount()) {
    addItem(parent, item);
    return;
  }
  // Looked up before insertChild, which moves that child to index + 1.
  const int position = requireRow(parent->childAt(index), "cannot find closure");
  parent->insertChild(item, index);
  // The item is already attached, so its own depth is used, one more than the parent depth addItem
  // starts from. Both give the same level: for a top-level item 1 - 1 = 0, or 1 with levelBase.
  const int level = depthOf(item) - (levelBase ? 0 : 1);
  Definitions defs(item->descendantCount() + 1);
  fillDefinitions(item, level, defs);
  insertRows(defs, position);
}

void VwHList2::insertFirstItem(VwHListItem* parent, VwHListItem* item) { insertItem(parent, 0, item); }

// Deletes the rows of an item and its descendants. The item may already be detached from its
// parent, but its own children must still be attached, as they tell which rows belong to it.
void VwHList2::removeRowsOf(VwHListItem* item) {
  static const char* const kMessage = "HList getPosRange: unable to find closure";
  const int first = requireRow(item, kMessage);
  // In pre-order the subtree's rows follow the item's row; check that
  // rather than look every descendant up.
  int last = first;
  bool contiguous = true;
  std::vector<const VwHListItem*> stack;
  eachChild(item, [&](VwHListItem* c) { stack.push_back(c); });
  // Reversed so that the first child is on top of the stack and is met first. For an item at row 2
  // with children B and D, where B has a child C, the walk expects B at row 3, C at 4 and D at 5.
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty() && contiguous) {
    const VwHListItem* at = stack.back();
    stack.pop_back();
    ++last;
    contiguous = last < int(rows_.size()) && rows_[size_t(last)] == at;
    const size_t mark = stack.size();
    eachChild(at, [&](VwHListItem* c) { stack.push_back(c); });
    // Only the children just pushed are turned round; the siblings below the mark wait in their
    // order already.
    std::reverse(stack.begin() + long(mark), stack.end());
  }
  int lo = first, hi = last;
  if (!contiguous) {
    hi = first;
    std::vector<const VwHListItem*> all;
    eachChild(item, [&](VwHListItem* c) { all.push_back(c); });
    for (size_t i = 0; i < all.size(); ++i) {
      const int r = requireRow(all[i], kMessage);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
      eachChild(all[i], [&](VwHListItem* c) { all.push_back(c); });
    }
  }
  // lo and hi are both included, so the count is hi - lo + 1, and the erase on rows_ needs hi + 1
  // as its end.
  if (tree) XmLGridDeleteRows(tree, XmCONTENT, lo, hi - lo + 1);
  rows_.erase(rows_.begin() + lo, rows_.begin() + hi + 1);
  invalidateRowIndex(lo);
  updateButtons();
}

// Detaches the item without deleting it, so the caller still has it afterwards; exchange puts it
// straight back in. An item without a row is only detached.
void VwHList2::removeItem(VwHListItem* parent, VwHListItem* item) {
  if (!parent) parent = root_;
  parent->removeChild(item);
  if (hasRow(item)) removeRowsOf(item);
}

void VwHList2::removeTopLevelItem(VwHListItem* item) { removeItem(root_, item); }

void VwHList2::removeTopLevelItems(const VtArray<VwHListItem*>& items) {
  for (VwHListItem* item : items) removeTopLevelItem(item);
}

void VwHList2::removeTopLevelItems(const VtList<VwHListItem*>& items) {
  // Copy first: the list may be a child list that the removal edits.
  std::vector<VwHListItem*> copy;
  eachListed(items, [&](VwHListItem* item) { copy.push_back(item); });
  for (VwHListItem* item : copy) removeTopLevelItem(item);
}

void VwHList2::removeAllChildren(VwHListItem* parent) {
  if (!parent) parent = root_;
  // In pre-order everything below the parent follows its row: one deletion,
  // so that emptying one entry costs the same in a tree of any size.
  const int n = parent->descendantCount();
  // For the root the run starts at row 0, as the root has no row. A parent at row 4 with 3
  // descendants owns rows 5 to 7, so first becomes 5.
  int first = 0;
  bool contiguous = n > 0 && (parent == root_ || rowOf(parent, first));
  if (contiguous && parent != root_) ++first;
  contiguous = contiguous && first + n <= int(rows_.size());
  // Confirms that each row of the run lies below the parent by climbing the parent links. This has
  // to happen while the children are still attached.
  for (int r = first; contiguous && r < first + n; ++r) {
    const VwHListItem* up = rows_[size_t(r)]->parent();
    while (up && up != parent) up = up->parent();
    contiguous = up == parent;
  }
  // With nothing below the parent, without a row for it, or with a row in the run that belongs
  // elsewhere, the children go one by one, and removeItem finds the rows of each.
  if (!contiguous) {
    while (VwHListItem* child = parent->firstChild()) removeItem(parent, child);
    return;
  }
  while (VwHListItem* child = parent->firstChild()) parent->removeChild(child);
  if (tree) XmLGridDeleteRows(tree, XmCONTENT, first, n);
  rows_.erase(rows_.begin() + first, rows_.begin() + first + n);
  invalidateRowIndex(first);
  updateButtons();
}

void VwHList2::setRoot(VwHListItem* item) {
  root_ = item ? item : ownRoot_;
  // The own root lets go of its children without deleting them: what is freed is the cell that
  // held the pointer, not the item. This happens for a null argument too, so the list then starts
  // again from an empty own root.
  VtList<VwHListItem*>& own = ownRoot_->children_;
  while (own.count() > 0) delete static_cast<VwHListItem**>(own.remove(own.lastNode()));
  if (tree) refresh();
}

// Switches the pointer only. rows_ and the grid keep showing the former root's items until
// refresh() is called.
void VwHList2::resetRoot() { root_ = ownRoot_; }

// Rebuilds rows_ and the grid from the item tree. It is the way to catch up after items were
// changed without the methods here. The grid loses its rows and with them their selection.
void VwHList2::refresh() {
  if (tree) XmLGridDeleteAllRows(tree, XmCONTENT);
  rows_.clear();
  invalidateRowIndex(0);
  Definitions defs(root_->descendantCount());
  eachChild(root_, [&](VwHListItem* item) { fillDefinitions(item, levelBase ? 1 : 0, defs); });
  // Only the items are moved out. The definitions and their count stay behind for the grid call
  // below and for freeing the strings.
  rows_ = std::move(defs.items);
  if (tree && defs.next > 0) {
    XmLTreeAddRows(tree, defs.rows.items(), defs.next, 0);
    applyRowStyle();
  }
}

// Copies the item's label, pixmap and expansion to its row. The row is required even without a
// grid, so a foreign item ends the program at once.
void VwHList2::updateRow(VwHListItem* item) {
  const int row = requireRow(item, "cannot find closure.");
  if (!tree) return;
  XmString string = nullptr;
  Boolean expands = False, isExpanded = False;
  Pixmap pixmap = XmUNSPECIFIED_PIXMAP;
  XtVaGetValues(tree, XmNrowPtr, XmLGridGetRow(tree, XmCONTENT, row), XmNcolumnPtr,
                XmLGridGetColumn(tree, XmCONTENT, 0), XmNcellString, &string, XmNrowExpands, &expands,
                XmNrowIsExpanded, &isExpanded, XmNcellPixmap, &pixmap, nullptr);
  const VtStr label = item->label();
  // A cell without a string counts as empty text, which matches an empty label.
  const bool sameText = label == (string ? VwXmStringText(string) : "");
  if (string) XmStringFree(string);
  const bool sameExpands = bool(expands) == !item->isLeaf;
  // The expansion flag is compared only where the grid's row has an expand control. A change
  // between leaf and non-leaf is caught by sameExpands.
  const bool sameExpanded = !expands || bool(isExpanded) == item->expanded;
  if (sameText && sameExpands && sameExpanded && pixmap == item->pixmap()) return;
  XmString text = compound(label);
  XtVaSetValues(tree, XmNrow, row, XmNcolumn, 0, XmNcellString, text, XmNcellPixmap, item->pixmap(),
                XmNrowExpands, Boolean(!item->isLeaf), XmNrowIsExpanded, Boolean(item->expanded), nullptr);
  XmStringFree(text);
}

// Opens the closed ancestors, up to but not including root_, and passes each change to the grid
// through updateRow. Scrolling is left to scrollToItem.
void VwHList2::ensureVisible(VwHListItem* item) {
  if (isItemVisible(item)) return;
  for (VwHListItem* p = item->parent(); p && p != root_; p = p->parent())
    if (!p->expanded) {
      p->expanded = true;
      updateRow(p);
    }
}

void VwHList2::scrollToItem(VwHListItem* item, int offset) {
  ensureVisible(item);
  if (!tree) return;
  // The offset shifts both the top row and the focus: an item at row 12 with offset -2 puts row 10
  // at the top and gives row 10 the focus. The ancestors are opened first, as the row may be
  // hidden in a closed branch.
  const int row = requireRow(item, "cannot find closure.") + offset;
  XtVaSetValues(tree, XmNscrollRow, row, nullptr);
  XmLGridSetFocus(tree, row, 0);
}

void VwHList2::scrollToRow(int row) {
  VwHListItem* item = itemAtRow(row);
  if (!item) fail("cannot find item for position.");
  scrollToItem(item, 0);
}

// A consistency check for the upward links that depthOf, removeAllChildren and the highlighting
// climb. It visits the whole tree even after finding a mismatch and changes nothing.
bool VwHList2::checkParentLinks() const {
  std::vector<const VwHListItem*> todo{root_};
  bool ok = true;
  while (!todo.empty()) {
    const VwHListItem* at = todo.back();
    todo.pop_back();
    eachChild(at, [&](VwHListItem* c) {
      if (c->parent() != at) ok = false;
      todo.push_back(c);
    });
  }
  return ok;
}

// ---- Widgets and buttons ------------------------------------------------------

VwHList2Button* VwHList2::addButton(const char* label, VwHList2Button::ActivateHook activateHook,
                                    void* userData, int kind, bool isDefault) {
  // Creates the record only; the widget follows in createButtons. The list owns the record and
  // deletes it in its destructor. In updateButtons kind 1 follows the selection, kind 2 the enable
  // hook, and other kinds are left as they are.
  auto* b = new VwHList2Button;
  b->kind = kind;
  b->owner = this;
  b->label = label;
  b->activateHook = activateHook;
  b->userData = userData;
  b->isDefault = isDefault;
  buttons_.push_back(b);
  return b;
}

VwHList2Button* VwHList2::addButtonWithEnableHook(const char* label,
                                                  VwHList2Button::ActivateHook activateHook,
                                                  VwHList2Button::EnableHook enableHook, void* userData,
                                                  bool isDefault) {
  VwHList2Button* b = addButton(label, activateHook, userData, 2, isDefault);
  b->enableHook = enableHook;
  return b;
}

void VwHList2::addButtonSpacer() {
  VwHList2Button* b = addButton("X", nullptr, nullptr, 0, false);
  b->isSpacer = true;
}

// Stores the index the next button will get. Two buttons, a break and a third button store 2, so
// the third one opens a new row.
void VwHList2::addButtonBreak() { groupBreaks.append(int(buttons_.size())); }

void VwHList2::enableMoveButtons(const char* label, MoveHook afterMoveHook, void* afterMoveData,
                                 AllowMoveHook allowMoveHook, void* allowMoveData,
                                 MoveStateHook moveStateHook, void* moveStateData, MoveHook moveHook,
                                 void* moveData) {
  move.enabled = true;
  move.label = label;
  move.afterMoveHook = afterMoveHook;
  move.afterMoveData = afterMoveData;
  move.allowMoveHook = allowMoveHook;
  move.allowMoveData = allowMoveData;
  move.moveStateHook = moveStateHook;
  move.moveStateData = moveStateData;
  move.moveHook = moveHook;
  move.moveData = moveData;
  // The null entry keeps the place of the arrow pair among the buttons, so loops over buttons_
  // must test for null.
  buttons_.push_back(nullptr);
}

void VwHList2::buttonActivated(Widget, XtPointer client, XtPointer) {
  auto* b = static_cast<VwHList2Button*>(client);
  if (b->activateHook) b->activateHook(b->owner, b->userData);
}

// Disconnects the record from its widget and hooks but leaves it in buttons_. The null widget
// makes updateButtons and defaultAction pass over it.
void VwHList2::buttonDestroyed(Widget, XtPointer client, XtPointer) {
  auto* b = static_cast<VwHList2Button*>(client);
  b->widget = nullptr;
  b->owner = nullptr;
  b->label = VtStr();
  b->activateHook = nullptr;
  b->userData = nullptr;
  b->enableHook = nullptr;
  b->isDefault = false;
}

void VwHList2::arrowUp(VwArrowPair*, void* data) { static_cast<VwHList2*>(data)->moveSelected(0); }
void VwHList2::arrowDown(VwArrowPair*, void* data) { static_cast<VwHList2*>(data)->moveSelected(1); }

void VwHList2::unselectPressed(Widget, XtPointer client, XtPointer) {
  static_cast<VwHList2*>(client)->deselectAll(true);
}

void VwHList2::patternApplied(VwPatternDialog* dialog, void* data) {
  static_cast<VwHList2*>(data)->selectByPattern(dialog);
}

void VwHList2::patternPressed(Widget, XtPointer client, XtPointer) {
  auto* l = static_cast<VwHList2*>(client);
  // The dialog is created on first use and shown again later, so its hook and settings are made
  // once.
  if (!l->patternDialog.dialogWidget()) {
    l->patternDialog.setModal(0);
    l->patternDialog.applyHook = patternApplied;
    l->patternDialog.userData = l;
    l->patternDialog.create(l->selUnselForm, "patternDialog");
  }
  l->patternDialog.show();
}

void VwHList2::createButtons() {
  Widget anchor = nullptr, last = nullptr;
  int nextBreak = 0;
  buttonLayouts.clear();
  buttonLayouts.push_back(std::make_unique<VwButtonRowLayout>());
  // The first row of buttons hangs from the form, later rows below the last button of the row
  // before.
  auto topRule = [&](VwArgList& a) {
    if (anchor)
      a.attachWidgetOffset("T", anchor, buttonTopOffset);
    else
      a.attachForm("T");
  };
  auto arrows = [&]() {
    VwArgList a;
    topRule(a);
    moveButton.label = move.label;
    moveButton.upHook = arrowUp;
    moveButton.downHook = arrowDown;
    moveButton.hookData = this;
    Widget w = moveButton.create(btnForm, "moveButton", a);
    Dimension upWidth = 0, downWidth = 0, labelWidth = 0, labelHeight = 0;
    VwGetSize(moveButton.upButton, &upWidth, nullptr);
    VwGetSize(moveButton.downButton, &downWidth, nullptr);
    VwGetSize(moveButton.labelWidget, &labelWidth, &labelHeight);
    XtVaSetValues(w, XmNwidth, Dimension(upWidth + downWidth + labelWidth + 8), XmNheight,
                  Dimension(labelHeight + 12), nullptr);
    moveButton.manage();
    return w;
  };
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // At a break the most recent widget becomes the anchor for the new row. With a break stored at
    // 2, button 1 becomes the anchor when i reaches 2.
    if (nextBreak < groupBreaks.count() && int(i) == groupBreaks[nextBreak]) {
      ++nextBreak;
      anchor = last;
      buttonLayouts.push_back(std::make_unique<VwButtonRowLayout>());
    }
    VwHList2Button* b = buttons_[i];
    Widget w;
    if (!b) {
      w = arrows();
    } else {
      VwArgList a;
      a.add(XmNmarginWidth, buttonMarginWidth).add(XmNmarginHeight, buttonMarginHeight);
      a.add(XmNlabelString, XtArgVal(a.addXmString(b->label.chars())));
      a.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
      // A spacer is managed but not mapped: it takes up room in the row without being seen.
      if (b->isSpacer) a.add(XmNmappedWhenManaged, False);
      topRule(a);
      const std::string name = "button" + std::to_string(i);
      w = VwCreateWidgetArgs(XmCreatePushButton, btnForm, name.c_str(), a);
      b->widget = w;
      XtAddCallback(w, XmNdestroyCallback, buttonDestroyed, b);
      XtAddCallback(w, XmNactivateCallback, buttonActivated, b);
      XtManageChild(w);
    }
    buttonLayouts.back()->add(w);
    last = w;
  }
  // enableMoveButtons adds its own entry, so this covers move.enabled set directly with no buttons
  // at all.
  if (buttons_.empty() && move.enabled) buttonLayouts.back()->add(arrows());
  // Done last, when the rows have all their widgets.
  for (auto& layout : buttonLayouts) layout->relayout();
}

Widget VwHList2::create(Widget parent, const VtStr& name, const VwArgList& resources) {
  VwArgList outer(resources);
  if (formShadow && !outer.get(XmNshadowThickness)) outer.add(XmNshadowThickness, VwShadowThickness);
  form = VwCreateWidgetArgs(XmCreateForm, parent, name.chars(), outer);
  XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);

  VwArgList in;
  in.add(XmNresizePolicy, XmRESIZE_NONE);
  in.attachFormOffset("L", int(leftOffset)).attachFormOffset("R", int(rightOffset));
  in.attachFormOffset("T", int(topOffset)).attachFormOffset("B", int(bottomOffset));
  innerForm = VwCreateWidgetArgs(XmCreateForm, form, "innerForm", in);

  // The tree comes last among the parts, because its attachments name the title form, the child
  // area and the button form, which must exist by then.
  if (!title.isNull() || showSelectionButtons) {
    VwArgList t;
    t.attachForm("LRT");
    titleForm = VwCreateWidgetArgs(XmCreateForm, innerForm, "titleForm", t);
    if (showSelectionButtons) {
      VwArgList s;
      s.attachForm("RTB");
      selUnselForm = VwCreateWidgetArgs(XmCreateForm, titleForm, "selUnselForm", s);
      auto small = [](VwArgList& a, const char* label) {
        a.add(XmNlabelString, XtArgVal(a.addXmString(label))).add(XmNmarginWidth, 5).add(XmNmarginHeight, 0);
        a.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
      };
      if (showUnselectButton) {
        VwArgList a;
        small(a, "U");
        a.attachForm("RTB");
        unselectBtn = VwCreateManagedWidgetArgs(XmCreatePushButton, selUnselForm, "unselectBtn", a);
        XtAddCallback(unselectBtn, XmNactivateCallback, unselectPressed, this);
      }
      if (showPatternButton) {
        VwArgList a;
        small(a, "S");
        if (unselectBtn)
          a.attachWidget("R", unselectBtn).attachForm("T");
        else
          a.attachForm("R");
        a.attachForm("B");
        patternBtn = VwCreateManagedWidgetArgs(XmCreatePushButton, selUnselForm, "patternBtn", a);
        XtAddCallback(patternBtn, XmNactivateCallback, patternPressed, this);
      }
      XtManageChild(selUnselForm);
    }
    if (!title.isNull()) {
      VwArgList a;
      a.add(XmNlabelString, XtArgVal(a.addXmString(title.chars()))).add(XmNrecomputeSize, False);
      a.add(XmNalignment, XmALIGNMENT_BEGINNING).attachForm("LTB");
      if (selUnselForm)
        a.attachWidget("R", selUnselForm);
      else
        a.attachForm("R");
      titleLabel = VwCreateManagedWidgetArgs(XmCreateLabelGadget, titleForm, "titleLabel", a);
    }
    XtManageChild(titleForm);
  }

  if (!buttons_.empty() || move.enabled) {
    VwArgList b;
    b.add(XmNresizePolicy, XmRESIZE_NONE).attachForm("LRB");
    btnForm = VwCreateWidgetArgs(XmCreateForm, innerForm, "btnForm", b);
    createButtons();
    XtManageChild(btnForm);
  }

  if (hasChildArea) {
    VwArgList c;
    c.add(XmNresizePolicy, XmRESIZE_NONE).attachForm("LR");
    if (btnForm)
      c.attachWidgetOffset("B", btnForm, buttonAreaGap);
    else
      c.attachForm("B");
    childArea = VwCreateManagedWidgetArgs(XmCreateForm, innerForm, "childArea", c);
  }

  VwArgList g;
  if (columns != -1) g.add(XmNcolumns, columns).add(XmNvisibleColumns, columns);
  if (!headings.isNull()) g.add(XmNsimpleHeadings, XtArgVal(headings.chars())).add(XmNheadingRows, 1);
  if (variableListSize) g.add(XmNlistSizePolicy, 1);
  g.add(XmNresizePolicy, 0).add(XmNvisualPolicy, 1).add(XmNscrollingPolicy, 0);
  g.attachForm("LR");
  if (titleForm)
    g.attachWidgetOffset("T", titleForm, 5);
  else
    g.attachFormOffset("T", 0);
  if (childArea)
    g.attachWidgetOffset("B", childArea, childAreaGap);
  else if (btnForm)
    g.attachWidgetOffset("B", btnForm, buttonAreaGap);
  else
    g.attachForm("B");
  if (visibleRows != 0) g.add(XmNvisibleRows, visibleRows);
  unsigned char policy = XmSELECT_BROWSE_ROW;
  // 0 selects single rows, 2 and 3 multiple rows, and other values leave browse selection.
  // selectByPattern splits the values the same way.
  if (selectionPolicy == 0)
    policy = XmSELECT_SINGLE_ROW;
  else if (selectionPolicy == 2 || selectionPolicy == 3)
    policy = XmSELECT_MULTIPLE_ROW;
  g.add(XmNselectionPolicy, policy).add(XmNuseTextWidget, False).add(XmNautoSelect, False);
  g.add(XmNshadowThickness, VwShadowThickness);
  tree = VwCreateManagedWidgetArgs(XmLCreateTree, innerForm, name.chars(), g);

  Widget horizontal = nullptr, vertical = nullptr;
  XtVaGetValues(tree, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical, nullptr);
  if (horizontal) {
    XtVaSetValues(horizontal, XmNshadowThickness, VwShadowThickness, XmNhighlightThickness,
                  VwHighlightThickness, nullptr);
    if (VwSlimScrollBars) XtVaSetValues(horizontal, XmNheight, 15, nullptr);
  }
  if (vertical) {
    XtVaSetValues(vertical, XmNshadowThickness, VwShadowThickness, nullptr);
    if (VwSlimScrollBars) XtVaSetValues(vertical, XmNwidth, 15, nullptr);
  }

  XtAddCallback(tree, XmNrowSelectionChangedCallback, rowSelectionChanged, this);
  XtAddCallback(tree, XmNselectCallback, selectCallback, this);
  XtAddCallback(tree, XmNdeselectCallback, selectCallback, this);
  XtAddCallback(tree, XmNactivateCallback, activateCallback, this);
  XtAddCallback(tree, XmNcollapseCallback, collapseCallback, this);
  XtAddCallback(tree, XmNexpandCallback, expandCallback, this);
  // Without a drag hook the tree gets no pointer handlers, so hooks set after create() receive no
  // events.
  if (dragStartHook || dropCheckHook || dropHook) {
    XtAddEventHandler(tree, PointerMotionMask, False, pointerMoved, this);
    XtAddEventHandler(tree, ButtonPressMask, False, buttonPressed, this);
    XtAddEventHandler(tree, ButtonReleaseMask, False, buttonReleased, this);
    XtAddEventHandler(tree, LeaveWindowMask, False, pointerLeft, this);
  }

  XtManageChild(innerForm);
  Pixel foreground = 0;
  XtVaGetValues(form, XmNbackground, &background, XmNforeground, &foreground, nullptr);
  XGCValues v;
  v.function = GXxor;
  v.plane_mask = AllPlanes;
  // With GXxor this value turns a background pixel into the foreground colour, and drawing the
  // same shape again turns it back. eraseIndicator depends on that.
  v.foreground = background ^ foreground;
  v.background = background;
  v.line_width = 1;
  v.subwindow_mode = IncludeInferiors;
  v.graphics_exposures = False;
  indicatorGC = XCreateGC(XtDisplay(form), RootWindowOfScreen(XtScreen(form)),
                          GCFunction | GCPlaneMask | GCForeground | GCBackground | GCLineWidth |
                              GCSubwindowMode | GCGraphicsExposures,
                          &v);
  // Items added before the widgets existed get their rows now, so that the
  // grid and rows agree from the start.
  if (!rows_.empty()) refresh();
  return form;
}

void VwHList2::manage() {
  updateButtons();
  if (form) XtManageChild(form);
}

void VwHList2::unmanage() {
  if (form) XtUnmanageChild(form);
}

void VwHList2::setTitle(const VtStr& text) {
  title = text;
  // The label exists only if there was a title at create(); otherwise just the field changes.
  if (titleLabel) VwSetLabelString(titleLabel, text.chars());
}

void VwHList2::setSelectionChangedCallback(ListHook hook, void* data) {
  selectionChangedHook = hook;
  selectionChangedData = data;
}

void VwHList2::updateButtons() {
  if (!tree) return;
  // The selection is asked for at most once, and not at all if no button depends on it.
  bool selected = false, selectedKnown = false;
  for (VwHList2Button* b : buttons_) {
    if (!b || !b->widget) continue;
    bool on;
    if (b->kind == 1) {
      if (!selectedKnown) selected = hasSelection();
      selectedKnown = true;
      on = selected;
    } else if (b->kind == 2) {
      on = b->enableHook ? b->enableHook(this, b->userData) : false;
    } else {
      continue;
    }
    // Buttons already in the right state are left alone, so frequent calls cause no redrawing.
    if (bool(XtIsSensitive(b->widget)) != on) {
      XtSetSensitive(b->widget, on);
      VwRedrawNow(b->widget);
    }
  }
}

void VwHList2::updateMoveButtons() {
  if (!moveButton.form) return;
  if (move.moveStateHook)
    moveButton.followMoveState(move.moveStateHook(this, move.moveStateData));
  else
    moveButton.setSensitivity(hasSelection(), true, true);
}

void VwHList2::moveSelected(int direction) {
  // Nothing selected: nothing to move, but the arrows still follow.
  if (hasSelection()) {
    VwHListItem* p = selectedItem();
    VwHListItem* q = p->parent();
    const int i = p->indexInParent();
    // Direction 1 moves down, other values up. The last of three children has i = 2 and cannot go
    // down, as 3 < 3 fails; the first has i = 0 and cannot go up. With several rows selected the
    // first one is moved.
    const bool possible = q && i >= 0 && (direction == 1 ? i + 1 < q->childCount() : i > 0);
    if (possible && (!move.allowMoveHook || move.allowMoveHook(this, move.allowMoveData, direction))) {
      // A move hook replaces the exchange and has to reorder the items itself.
      if (move.moveHook)
        move.moveHook(this, move.moveData, direction);
      else
        exchange(q, p, q->childAt(direction == 1 ? i + 1 : i - 1));
      if (move.afterMoveHook) move.afterMoveHook(this, move.afterMoveData, direction);
    }
  }
  updateMoveButtons();
}

void VwHList2::exchange(VwHListItem* parent, VwHListItem* a, VwHListItem* b) {
  // Saved first, because removing the rows takes their selection away. It is put back silently at
  // the end.
  const VtDArray<VwHListItem*> selected = selectedItems();
  const int ia = a->indexInParent(), ib = b->indexInParent();
  removeItem(parent, a);
  removeItem(parent, b);
  // The lower index must be filled first, or the higher one would be off by one. For children a,
  // m, b only m remains; b goes in at 0, then a at 2, which gives b, m, a.
  if (ia < ib) {
    insertItem(parent, ia, b);
    insertItem(parent, ib, a);
  } else {
    insertItem(parent, ib, a);
    insertItem(parent, ia, b);
  }
  selectItems(selected, false);
}

// Runs for the grid's activate callback: first the sensitive default buttons, then the leaf hook,
// which needs exactly one selected row.
void VwHList2::defaultAction() {
  for (VwHList2Button* b : buttons_)
    if (b && b->isDefault && b->widget && XtIsSensitive(b->widget) && b->activateHook)
      b->activateHook(b->owner, b->userData);
  if (leafActivatedHook && selectedRowCount() == 1 && selectedItem()->isLeaf)
    leafActivatedHook(this, leafActivatedData);
}

void VwHList2::activateCallback(Widget, XtPointer client, XtPointer) {
  static_cast<VwHList2*>(client)->defaultAction();
}

// ---- Selection ------------------------------------------------------------------

bool VwHList2::hasSelection() const { return selectedRowCount() > 0; }

int VwHList2::selectedRowCount() const { return tree ? XmLGridGetSelectedRowCount(tree) : 0; }

bool VwHList2::isSelected(const VwHListItem* item) const {
  const int row = requireRow(item, "cannot find closure.");
  return tree && XmLGridRowIsSelected(tree, row);
}

VtDArray<int> VwHList2::selectedRows() const {
  VtDArray<int> out;
  const int n = selectedRowCount();
  if (n <= 0) return out;
  out.setCount(n);
  // A negative result means the grid did not fill the array, so it is emptied rather than handed
  // out.
  if (XmLGridGetSelectedRows(tree, out.items(), n) < 0) out.clear();
  return out;
}

VtDArray<VwHListItem*> VwHList2::selectedItems() const {
  VtDArray<VwHListItem*> out;
  for (int row : selectedRows())
    if (VwHListItem* item = itemAtRow(row)) out.append(item);
  return out;
}

int VwHList2::firstSelectedRow() const {
  const VtDArray<int> rows = selectedRows();
  return rows.isEmpty() ? -1 : rows[0];
}

// The first selected item. Callers check hasSelection first, since an empty selection ends the
// program here.
VwHListItem* VwHList2::selectedItem() const {
  VwHListItem* item = itemAtRow(firstSelectedRow());
  if (!item) fail("HList selectedItem: unable to find closure.");
  return item;
}

void VwHList2::ensureSelectionVisible() {
  if (hasSelection()) ensureVisible(selectedItem());
}

void VwHList2::setSelectionPolicy(int policy) {
  // Only 0 to 2 are accepted. The grid takes its policy from this field in create(), so the call
  // belongs before that.
  if (policy < 0 || policy > 2) fail("Invalid selection policy.");
  selectionPolicy = policy;
}

void VwHList2::selectRow(int row, bool notify) {
  if (!tree) return;
  selectionNotified = false;
  XmLGridSelectRow(tree, row, notify);
  // If the grid's own callbacks did not reach the owner, the owner is told here; if they did, a
  // second call is avoided.
  if (notify && !selectionNotified) notifySelectionChanged();
  selectionNotified = false;
  XmLGridSetFocus(tree, row, 0);
}

void VwHList2::deselectRow(int row, bool notify) {
  if (!tree) return;
  XmLGridDeselectRow(tree, row, notify);
  XmLGridSetFocus(tree, row, 0);
}

bool VwHList2::selectItem(VwHListItem* item, bool notify) {
  selectRow(requireRow(item, "cannot find closure."), notify);
  updateAncestorHighlight();
  return true;
}

bool VwHList2::deselectItem(VwHListItem* item, bool notify) {
  deselectRow(requireRow(item, "cannot find closure."), notify);
  return true;
}

bool VwHList2::selectItems(const VtArray<VwHListItem*>& items, bool notify) {
  std::vector<VwHListItem*> all(items.begin(), items.end());
  return selectItemList(all, notify);
}

bool VwHList2::selectItems(const VtList<VwHListItem*>& items, bool notify) {
  std::vector<VwHListItem*> all;
  eachListed(items, [&](VwHListItem* item) { all.push_back(item); });
  return selectItemList(all, notify);
}

bool VwHList2::selectItemList(const std::vector<VwHListItem*>& items, bool notify) {
  // Every row is selected quietly and the owner hears of it once, rather
  // than once per item.
  bool every = true;
  int last = -1;
  for (VwHListItem* item : items) {
    int row = -1;
    if (!rowOf(item, row)) {
      every = false;
      continue;
    }
    if (tree) XmLGridSelectRow(tree, row, False);
    last = row;
  }
  if (tree && last >= 0) XmLGridSetFocus(tree, last, 0);
  if (notify && tree) notifySelectionChanged();
  updateAncestorHighlight();
  return every;
}

// notify is handed to the grid. Callers that want one certain report pass false and call
// notifySelectionChanged themselves, as selectByPattern does.
void VwHList2::deselectAll(bool notify) {
  if (tree) XmLGridDeselectAllRows(tree, notify);
  updateAncestorHighlight();
}

void VwHList2::notifySelectionChanged() {
  updateButtons();
  if (selectionChangedHook) selectionChangedHook(this, selectionChangedData);
}

void VwHList2::selectCallback(Widget, XtPointer client, XtPointer) {
  // Marks that a select or deselect took place. rowSelectionChanged ignores changes that come
  // without this mark and clears it when done.
  static_cast<VwHList2*>(client)->selectionEvent = true;
}

void VwHList2::rowSelectionChanged(Widget, XtPointer client, XtPointer) {
  auto* l = static_cast<VwHList2*>(client);
  if (!l->selectionEvent) return;
  selectionNotified = true;
  l->updateAncestorHighlight();
  l->notifySelectionChanged();
  l->selectionEvent = false;
}

void VwHList2::updateAncestorHighlight() {
  if (!highlightAncestors || !tree) return;
  // Every item below root has a row, so the rows are the walk over them.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->highlighted) {
      XtVaSetValues(tree, XmNrow, int(i), XmNcolumn, 0, XmNcellBackground, background, nullptr);
      rows_[i]->highlighted = false;
    }
  const Pixel dark = VwStringToPixel(tree, "dark gray");
  // Selected rows come in pre-order, where an ancestor always precedes its
  // descendants; walking up stops at the first item already marked, so every
  // item is painted at most once.
  for (int row : selectedRows()) {
    // With rows 5 and 6 selected below a parent at row 4, the first walk paints 5, 4 and the
    // ancestors above; the second paints 6 and stops at 4.
    for (VwHListItem* p = itemAtRow(row); p && p != root_; p = p->parent()) {
      if (p->highlighted) break;
      int r = -1;
      if (!rowOf(p, r)) continue;
      XtVaSetValues(tree, XmNrow, r, XmNcolumn, 0, XmNcellBackground, dark, nullptr);
      p->highlighted = true;
    }
  }
}

// ---- Expansion ------------------------------------------------------------------

void VwHList2::setSubtreeExpanded(VwHListItem* item, bool expand) {
  eachChild(item, [&](VwHListItem* child) {
    // A child already in the wanted state ends the descent there, and its own children keep their
    // state.
    if (child->expanded == expand) return;
    child->expanded = expand;
    // A leaf's row has no expand control to mirror the flag in.
    if (!child->isLeaf) {
      int row = -1;
      if (rowOf(child, row))
        XtVaSetValues(tree, XmNrow, row, XmNcolumn, 0, XmNrowIsExpanded, Boolean(expand), nullptr);
    }
    setSubtreeExpanded(child, expand);
  });
}

namespace {

// The item of a callback that came from a press on an expand control; null
// for any other callback.
bool fromButtonPress(XtPointer call, int reason) {
  auto* cb = static_cast<XmLGridCallbackStruct*>(call);
  // Changes made from the program or by keyboard do not pass, so the hooks answer to mouse presses
  // alone.
  return cb && cb->reason == reason && cb->event && cb->event->type == ButtonPress;
}

}  // namespace

void VwHList2::expandCallback(Widget, XtPointer client, XtPointer call) {
  auto* l = static_cast<VwHList2*>(client);
  if (!fromButtonPress(call, XmCR_EXPAND_ROW)) return;
  auto* cb = static_cast<XmLGridCallbackStruct*>(call);
  VwHListItem* item = l->itemAtRow(cb->row);
  if (!item) fail("HList expand: unable to find closure.");
  // The grid has changed the row, and the item follows before the hook runs, which thus sees the
  // new state. With Control held the branch below follows too.
  item->expanded = true;
  if (cb->event->xbutton.state & ControlMask) l->setSubtreeExpanded(item, true);
  if (l->expandHook) l->expandHook(l, item, l->expandData);
}

void VwHList2::collapseCallback(Widget, XtPointer client, XtPointer call) {
  auto* l = static_cast<VwHList2*>(client);
  if (!fromButtonPress(call, XmCR_COLLAPSE_ROW)) return;
  auto* cb = static_cast<XmLGridCallbackStruct*>(call);
  VwHListItem* item = l->itemAtRow(cb->row);
  if (!item) fail("HList collapse: unable to find closure.");
  item->expanded = false;
  if (cb->event->xbutton.state & ControlMask) l->setSubtreeExpanded(item, false);
  if (l->collapseHook) l->collapseHook(l, item, l->collapseData);
}

// ---- Pattern selection ------------------------------------------------------------

void VwHList2::selectByPattern(VwPatternDialog* dialog) {
  VtStr pattern = dialog->pattern();
  // Compiled as typed first, so that a bad pattern is reported before the selection is touched.
  // The upper-cased pattern is then matched against upper-cased labels.
  matcher.setPattern(pattern.chars(), true, false);
  if (!matcher.isCompiled()) {
    VwShowError(dialog->dialogWidget(), "Invalid pattern.");
    return;
  }
  pattern.toUpper();
  matcher.setPattern(pattern.chars(), true, false);
  // The rows are every item below root in pre-order, collapsed ones too.
  std::vector<VwHListItem*> matches;
  for (VwHListItem* item : rows_) {
    VtStr label = item->label();
    label.toUpper();
    if (matcher.matches(label.chars())) matches.push_back(item);
  }
  if (matches.empty()) {
    // No match clears the selection, except under single selection, and the owner is told once.
    if (hasSelection() && selectionPolicy != 0) {
      deselectAll(false);
      notifySelectionChanged();
    }
    if (tree) XBell(XtDisplay(tree), 100);
    return;
  }
  if (selectionPolicy == 2 || selectionPolicy == 3) {
    // The old selection is cleared silently; selectItemList then reports the new one in a single
    // call.
    if (hasSelection()) deselectAll(false);
    selectItemList(matches, true);
    ensureSelectionVisible();
    scrollToItem(matches.front(), 0);
    return;
  }
  VwHListItem* target = matches.front();
  // Repeating a search steps through the matches. With matches at rows 2, 5 and 9 and row 5
  // selected the target is row 9; with row 9 selected it is row 2 again.
  if (hasSelection()) {
    auto at = std::find(matches.begin(), matches.end(), selectedItem());
    if (at != matches.end() && at + 1 != matches.end()) target = *(at + 1);
  }
  selectItem(target, true);
  ensureSelectionVisible();
  scrollToItem(target, 0);
}

// ---- Drag and drop ------------------------------------------------------------------

bool VwHList2::dropAfter(VwHListItem* item, VwHListItem** parent, int* index) {
  // An open item with children takes drops as its first child instead, from
  // the middle band of its row.
  if (!item->isLeaf && item->expanded && item->childCount() > 0) return false;
  // The drop place is a parent and an index among its children: after the child at index 2 means
  // index 3. The outputs are written only once the check hook has agreed, and either pointer may
  // be null.
  VwHListItem* p = item->parent();
  const int i = item->indexInParent() + 1;
  if (dropCheckHook && !dropCheckHook(this, draggedItem, p, i, dropCheckData)) return false;
  if (parent) *parent = p;
  if (index) *index = i;
  return true;
}

bool VwHList2::hitTest(int x, int y, VwHListItem** parent, int* index) {
  if (parent) *parent = nullptr;
  if (index) *index = -1;
  // The old mark goes before any early return, so a pointer off the rows leaves nothing drawn.
  eraseIndicator();
  // A request still waiting for the idle turn is void now too, so that
  // leaving the rows draws nothing.
  wantedKind = NoIndicator;
  wantedRow = -1;
  if (!draggedItem || !tree) return false;
  unsigned char rowType = 0, columnType = 0;
  int row = -1, column = -1;
  if (XmLGridXYToRowColumn(tree, x, y, &rowType, &row, &columnType, &column) < 0 || rowType != XmCONTENT)
    return false;
  VwHListItem* item = itemAtRow(row);
  XRectangle rect;
  if (!item || XmLGridRowColumnToXY(tree, rowType, row, columnType, column, False, &rect) < 0) return false;
  const int top = rect.y, h = rect.height;
  // A row is split into three bands. With top 40 and height 18, y 40 to 41 means above the row, 56
  // to 58 below it, and 42 to 55 into it.
  if (y >= top && y <= top + 1) {
    if (row <= 1) return false;
    const int i = item->indexInParent();
    // Above a row is treated as after whatever is shown just before it: the previous sibling or,
    // if that is open, its last descendant in view. A first child has no previous sibling and
    // refuses this band.
    VwHListItem* s = i > 0 ? item->parent()->childAt(i - 1) : nullptr;
    if (!s) return false;
    while (!s->isLeaf && s->expanded && s->childCount() > 0) s = s->lastChild();
    if (!dropAfter(s, parent, index)) return false;
    requestIndicator(LineAbove, row);
    return true;
  }
  if (y >= top + h - 2 && y <= top + h) {
    if (!dropAfter(item, parent, index)) return false;
    requestIndicator(LineBelow, row);
    return true;
  }
  // The middle band makes the dragged item the first child, which a leaf cannot have.
  if (item->isLeaf) return false;
  if (dropCheckHook && !dropCheckHook(this, draggedItem, item, 0, dropCheckData)) return false;
  if (parent) *parent = item;
  if (index) *index = 0;
  requestIndicator(Box, row);
  return true;
}

void VwHList2::drawIndicator(int kind, int row) {
  // Draws in XOR, so the same call made twice restores the picture. That holds while the row keeps
  // its place and size between the two calls.
  if (kind == NoIndicator || row < 0 || !tree || !indicatorGC || !XtIsRealized(tree)) return;
  XRectangle rect;
  if (XmLGridRowColumnToXY(tree, XmCONTENT, row, XmCONTENT, 0, False, &rect) < 0) return;
  Dimension width = 0, shadow = 0;
  XtVaGetValues(tree, XmNwidth, &width, XmNshadowThickness, &shadow, nullptr);
  const int W = width, s = shadow, top = rect.y, h = rect.height;
  Display* dpy = XtDisplay(tree);
  Window win = XtWindow(tree);
  if (kind == Box) {
    XDrawRectangle(dpy, win, indicatorGC, s + 1, top, unsigned(std::max(0, W - 3 * s - 1)),
                   unsigned(std::max(0, h - 1)));
    return;
  }
  // For a width of 200, a shadow of 2 and a row height of 18, the line runs from x 4 to 195, with
  // end ticks at x 3 and 195 reaching 9 pixels up and down.
  const int y = kind == LineBelow ? top + h : top;
  XDrawLine(dpy, win, indicatorGC, s + 2, y, W - 2 * s - 1, y);
  XDrawLine(dpy, win, indicatorGC, s + 1, y + h / 2, s + 1, y - h / 2);
  XDrawLine(dpy, win, indicatorGC, W - 2 * s - 1, y + h / 2, W - 2 * s - 1, y - h / 2);
}

void VwHList2::eraseIndicator() {
  // Erasing is drawing once more, so shownKind and shownRow must describe exactly what is on the
  // screen.
  drawIndicator(shownKind, shownRow);
  shownKind = NoIndicator;
  shownRow = -1;
}

void VwHList2::requestIndicator(int kind, int row) {
  // The request is stored and drawn when the application is idle. Several motion events before
  // that overwrite one another, and one work procedure serves them all.
  wantedKind = kind;
  wantedRow = row;
  if (!indicatorWorkId_ && tree)
    indicatorWorkId_ = XtAppAddWorkProc(XtWidgetToApplicationContext(tree), indicatorWork, this);
}

Boolean VwHList2::indicatorWork(XtPointer client) {
  auto* l = static_cast<VwHList2*>(client);
  l->indicatorWorkId_ = 0;
  if (l->wantedKind != l->shownKind || l->wantedRow != l->shownRow) {
    l->eraseIndicator();
    l->drawIndicator(l->wantedKind, l->wantedRow);
    l->shownKind = l->wantedKind;
    l->shownRow = l->wantedRow;
  }
  // True tells Xt to drop the work procedure. Its id was cleared at the start, so the next request
  // registers a new one.
  return True;
}

void VwHList2::startDrag(int x, int y) {
  VwHListItem* item = itemAtPoint(x, y);
  if (!item) return;
  XmProcessTraversal(tree, XmTRAVERSE_CURRENT);
  // An item that is already selected is left as it is, which keeps a multiple selection together
  // for the drag.
  if (!isSelected(item)) selectItem(item, true);
  // Set before the start hook runs so that the hook can read it; a false answer calls the drag
  // off.
  draggedItem = item;
  if (dragStartHook && !dragStartHook(this, item, dragStartData)) draggedItem = nullptr;
}

void VwHList2::drop(int x, int y) {
  VwHListItem* parent = nullptr;
  int index = -1;
  // The place is worked out afresh from the release point, and hitTest fails if no drag is under
  // way.
  if (hitTest(x, y, &parent, &index) && dropHook) dropHook(this, draggedItem, parent, index, dropData);
  eraseIndicator();
  // hitTest may just have queued a new mark. Clearing the request as well leaves the pending work
  // nothing to draw.
  shownKind = wantedKind = NoIndicator;
  shownRow = wantedRow = -1;
  draggedItem = nullptr;
}

namespace {
const unsigned int kDragModifiers = ShiftMask | ControlMask | Mod1Mask;
}

void VwHList2::buttonPressed(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* l = static_cast<VwHList2*>(client);
  const XButtonEvent& e = event->xbutton;
  // A drag starts with the plain middle button; Shift, Control or Mod1 held down leaves the press
  // alone.
  if (e.button != Button2 || (e.state & kDragModifiers)) return;
  l->dragButton = 2;
  l->startDrag(e.x, e.y);
  l->lastX = e.x;
  l->lastY = e.y;
}

void VwHList2::pointerMoved(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* l = static_cast<VwHList2*>(client);
  const XMotionEvent& e = event->xmotion;
  // Both the remembered press and the button state of the event must agree, so motion without a
  // drag costs no hit test. The outputs are not needed here, just the mark that hitTest requests.
  if (l->dragButton != 2 || !(e.state & Button2Mask)) return;
  l->hitTest(e.x, e.y, nullptr, nullptr);
  l->lastX = e.x;
  l->lastY = e.y;
}

void VwHList2::buttonReleased(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* l = static_cast<VwHList2*>(client);
  const XButtonEvent& e = event->xbutton;
  if (e.button != Button2) return;
  l->drop(e.x, e.y);
  l->dragButton = -1;
  l->lastX = l->lastY = -1;
}

void VwHList2::pointerLeft(Widget, XtPointer, XEvent*, Boolean*) {}
