#pragma once
// The kit's tree list: a tree of VwHListItems shown one row per item on the
// kit's tree grid, indented by depth with expand controls, with an optional
// title bar ("U" clears the selection, "S" selects by pattern), a row of
// item buttons and move arrows below, an optional child area, an ancestor
// highlight of the selection and, when the owner asks for it, reordering by
// dragging with the middle button. The tree list moves nothing by itself on
// a drop; its owner does.
#include <X11/Intrinsic.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtStrMatcher.h"
#include "widgets/VwArgList.h"
#include "widgets/VwArrowPair.h"
#include "widgets/VwButtonRow.h"
#include "widgets/VwHListItem.h"
#include "widgets/VwItemButton.h"
#include "widgets/VwPatternDialog.h"

class VwHList2;

// One button under the tree.
struct VwHList2Button : VwItemButton {
  typedef void (*ActivateHook)(VwHList2* list, void* userData);
  typedef bool (*EnableHook)(VwHList2* list, void* userData);

  VwHList2* owner = nullptr;
  ActivateHook activateHook = nullptr;
  EnableHook enableHook = nullptr;
};

class VwHList2 {
 public:
  // Direction 0 moves towards the first sibling, 1 towards the last.
  typedef void (*MoveHook)(VwHList2* list, void* data, int direction);
  typedef bool (*AllowMoveHook)(VwHList2* list, void* data, int direction);
  typedef int (*MoveStateHook)(VwHList2* list, void* data);
  typedef void (*ListHook)(VwHList2* list, void* data);
  typedef void (*ItemHook)(VwHList2* list, VwHListItem* item, void* data);
  typedef bool (*DragStartHook)(VwHList2* list, VwHListItem* item, void* data);
  typedef bool (*DropCheckHook)(VwHList2* list, VwHListItem* dragged, VwHListItem* parent, int index,
                                void* data);
  typedef void (*DropHook)(VwHList2* list, VwHListItem* dragged, VwHListItem* parent, int index, void* data);

  // The drop indicator: none, a line above a row, below it, a box round it.
  enum IndicatorKind { NoIndicator = 0, LineAbove = 1, LineBelow = 2, Box = 3 };

  VwHList2();
  ~VwHList2();
  VwHList2(const VwHList2&) = delete;
  VwHList2& operator=(const VwHList2&) = delete;

  // ---- Items and rows (each keeps items, rows and the grid in step) ----
  void addItem(VwHListItem* parent, VwHListItem* item);
  void addTopLevelItem(VwHListItem* item);
  void addTopLevelItems(const VtArray<VwHListItem*>& items);
  void addTopLevelItems(const VtList<VwHListItem*>& items);
  // All appended to parent with one grid insertion.
  void addItems(VwHListItem* parent, const VtList<VwHListItem*>& items);
  // Parent null means the root.
  void insertItem(VwHListItem* parent, int index, VwHListItem* item);
  void insertFirstItem(VwHListItem* parent, VwHListItem* item);
  void removeItem(VwHListItem* parent, VwHListItem* item);
  void removeTopLevelItem(VwHListItem* item);
  void removeTopLevelItems(const VtArray<VwHListItem*>& items);
  void removeTopLevelItems(const VtList<VwHListItem*>& items);
  void removeAllChildren(VwHListItem* parent);
  // Shows the item's children as the top-level rows.
  void setRoot(VwHListItem* item);
  void resetRoot();
  void refresh();
  // Brings one row's text, pixmap and expand state up to date.
  void updateRow(VwHListItem* item);
  // Expands the collapsed ancestors of the item.
  void ensureVisible(VwHListItem* item);
  void scrollToItem(VwHListItem* item, int offset);
  void scrollToRow(int row);
  bool checkParentLinks() const;

  // Content rows are 0-based.
  bool rowOf(const VwHListItem* item, int& row) const;
  int rowIndexOf(const VwHListItem* item) const;
  VwHListItem* itemAtRow(int row) const;
  bool hasItemAtRow(int row) const { return itemAtRow(row) != nullptr; }
  bool hasRow(const VwHListItem* item) const;
  int rowCount() const;
  int topRow() const;
  VwHListItem* topItem() const;
  int visibleRowCount() const;
  bool isItemVisible(const VwHListItem* item) const;
  VwHListItem* itemAtPoint(int x, int y) const;
  void freezeLayout();
  void thawLayout();
  void applyRowStyle();
  // Entry i is the item of content row i: the items below root in
  // depth-first pre-order, collapsed ones included.
  const std::vector<VwHListItem*>& rows() const { return rows_; }
  VwHListItem* ownRoot() const { return ownRoot_; }
  VwHListItem* root() const { return root_; }

  // ---- Widgets and buttons ----
  VwHList2Button* addButton(const char* label, VwHList2Button::ActivateHook activateHook, void* userData,
                            int kind, bool isDefault);
  VwHList2Button* addButtonWithEnableHook(const char* label, VwHList2Button::ActivateHook activateHook,
                                          VwHList2Button::EnableHook enableHook, void* userData,
                                          bool isDefault);
  void addButtonSpacer();
  void addButtonBreak();
  void enableMoveButtons(const char* label, MoveHook afterMoveHook, void* afterMoveData,
                         AllowMoveHook allowMoveHook, void* allowMoveData, MoveStateHook moveStateHook,
                         void* moveStateData, MoveHook moveHook, void* moveData);
  // The outer form, unmanaged.
  Widget create(Widget parent, const VtStr& name, const VwArgList& resources = VwArgList());
  void manage();
  void unmanage();
  void setTitle(const VtStr& text);
  void setSelectionChangedCallback(ListHook hook, void* data);
  void updateButtons();
  void updateMoveButtons();
  void moveSelected(int direction);
  const std::vector<VwHList2Button*>& buttons() const { return buttons_; }

  // ---- Selection, expansion, pattern selection ----
  bool hasSelection() const;
  int selectedRowCount() const;
  bool isSelected(const VwHListItem* item) const;
  VtDArray<int> selectedRows() const;
  VtDArray<VwHListItem*> selectedItems() const;
  int firstSelectedRow() const;
  VwHListItem* selectedItem() const;
  void ensureSelectionVisible();
  // 0 single row, 1 browse row, 2 (or 3) multiple rows.
  void setSelectionPolicy(int policy);
  void selectRow(int row, bool notify);
  void deselectRow(int row, bool notify);
  bool selectItem(VwHListItem* item, bool notify);
  bool deselectItem(VwHListItem* item, bool notify);
  bool selectItems(const VtArray<VwHListItem*>& items, bool notify);
  bool selectItems(const VtList<VwHListItem*>& items, bool notify);
  void deselectAll(bool notify);
  void notifySelectionChanged();
  void updateAncestorHighlight();
  // The pattern dialog's apply: selects the items whose labels match.
  void selectByPattern(VwPatternDialog* dialog);

  // ---- Drag and drop ----
  bool hitTest(int x, int y, VwHListItem** parent, int* index);
  bool canDropAt(int x, int y) { return hitTest(x, y, nullptr, nullptr); }
  bool dropAfter(VwHListItem* item, VwHListItem** parent, int* index);

  // ---- Settings, read by create ----
  int selectionPolicy = 1;
  VtStr title;
  float leftOffset = 15, rightOffset = 15, topOffset = 10, bottomOffset = 15;
  bool formShadow = true;
  int columns = -1;
  VtStr headings;
  int visibleRows = 0;
  int childAreaGap = 10;
  bool showSelectionButtons = false;
  bool showPatternButton = false;
  bool showUnselectButton = false;
  bool highlightAncestors = false;
  bool variableListSize = false;
  bool hasChildArea = false;
  bool levelBase = true;
  short buttonTopOffset = 5, buttonAreaGap = 10, buttonMarginWidth = 10, buttonMarginHeight = 5;

  // ---- Widgets (null until create and after the parent is destroyed) ----
  Widget form = nullptr;
  Widget innerForm = nullptr;
  Widget titleForm = nullptr;
  Widget titleLabel = nullptr;
  Widget tree = nullptr;
  Widget childArea = nullptr;
  Widget selUnselForm = nullptr;
  Widget unselectBtn = nullptr;
  Widget patternBtn = nullptr;
  Widget btnForm = nullptr;
  VwArrowPair moveButton;
  GC indicatorGC = nullptr;

  // ---- Buttons and hooks ----
  VtDArray<int> groupBreaks;
  std::vector<std::unique_ptr<VwButtonRowLayout>> buttonLayouts;
  struct MoveDefinition {
    bool enabled = false;
    VtStr label;
    MoveHook afterMoveHook = nullptr;
    void* afterMoveData = nullptr;
    AllowMoveHook allowMoveHook = nullptr;
    void* allowMoveData = nullptr;
    MoveStateHook moveStateHook = nullptr;
    void* moveStateData = nullptr;
    MoveHook moveHook = nullptr;
    void* moveData = nullptr;
  } move;
  ListHook leafActivatedHook = nullptr;
  void* leafActivatedData = nullptr;
  ListHook selectionChangedHook = nullptr;
  void* selectionChangedData = nullptr;
  ItemHook expandHook = nullptr;
  void* expandData = nullptr;
  ItemHook collapseHook = nullptr;
  void* collapseData = nullptr;
  VwPatternDialog patternDialog;
  VtStrMatcher matcher;

  // ---- Selection state ----
  bool selectionEvent = false;
  Pixel background = 0;
  // Shared by every tree list: set while a grid callback has already told
  // the owner of the selection change that selectRow caused.
  static bool selectionNotified;

  // ---- Drag state ----
  int dragButton = -1;
  int lastX = 0, lastY = 0;
  VwHListItem* draggedItem = nullptr;
  DragStartHook dragStartHook = nullptr;
  void* dragStartData = nullptr;
  DropCheckHook dropCheckHook = nullptr;
  void* dropCheckData = nullptr;
  DropHook dropHook = nullptr;
  void* dropData = nullptr;
  int shownKind = NoIndicator, shownRow = -1;
  int wantedKind = NoIndicator, wantedRow = -1;

 private:
  struct Definitions;
  void fillDefinitions(VwHListItem* item, int level, Definitions& defs);
  void insertRows(Definitions& defs, int position);
  int appendPosition(VwHListItem* parent) const;
  int depthOf(const VwHListItem* item) const;
  void removeRowsOf(VwHListItem* item);
  void invalidateRowIndex(int from) const;
  int requireRow(const VwHListItem* item, const char* message) const;
  void exchange(VwHListItem* parent, VwHListItem* a, VwHListItem* b);
  bool selectItemList(const std::vector<VwHListItem*>& items, bool notify);
  void setSubtreeExpanded(VwHListItem* item, bool expand);
  void defaultAction();
  void createButtons();
  void drawIndicator(int kind, int row);
  void requestIndicator(int kind, int row);
  void eraseIndicator();
  void startDrag(int x, int y);
  void drop(int x, int y);
  void releaseWidgets();

  static void formDestroyed(Widget, XtPointer, XtPointer);
  static void buttonActivated(Widget, XtPointer, XtPointer);
  static void buttonDestroyed(Widget, XtPointer, XtPointer);
  static void arrowUp(VwArrowPair*, void*);
  static void arrowDown(VwArrowPair*, void*);
  static void unselectPressed(Widget, XtPointer, XtPointer);
  static void patternPressed(Widget, XtPointer, XtPointer);
  static void patternApplied(VwPatternDialog*, void*);
  static void selectCallback(Widget, XtPointer, XtPointer);
  static void rowSelectionChanged(Widget, XtPointer, XtPointer);
  static void activateCallback(Widget, XtPointer, XtPointer);
  static void expandCallback(Widget, XtPointer, XtPointer);
  static void collapseCallback(Widget, XtPointer, XtPointer);
  static void pointerMoved(Widget, XtPointer, XEvent*, Boolean*);
  static void buttonPressed(Widget, XtPointer, XEvent*, Boolean*);
  static void buttonReleased(Widget, XtPointer, XEvent*, Boolean*);
  static void pointerLeft(Widget, XtPointer, XEvent*, Boolean*);
  static Boolean indicatorWork(XtPointer);

  VwHList2_RootItem* ownRoot_;
  VwHListItem* root_;
  std::vector<VwHListItem*> rows_;
  std::vector<VwHList2Button*> buttons_;  // a null entry is where the move arrows go
  XtWorkProcId indicatorWorkId_ = 0;
  // Item to row, trusted for rows below rowIndexValid_ (each entry checked
  // against rows_ before use), so that lookups in loops stay constant time
  // while insertions and removals only cut the valid prefix.
  mutable std::unordered_map<const VwHListItem*, int> rowIndex_;
  mutable int rowIndexValid_ = 0;
};
