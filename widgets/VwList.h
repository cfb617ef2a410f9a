/*
 * Declares a list control put together from parts held by value: a core that works on the keyed
 * list, a title bar, a block of item buttons and a handler for item tool tips. VwList stands in
 * the middle: its queries go down to the core, while the title and the button block each keep a
 * client pointer back to a list. Owners steer it through plain function pointers that get the list
 * and a user data pointer. Item buttons are added before create() is called, and the widget
 * pointers start out null.
 */
#pragma once
// The kit's list control: a scrolled Motif list whose items carry keys,
// with an optional title bar ("U" clears the selection, "S" selects by
// pattern), rows of item buttons whose sensitivity follows the selection,
// move arrows, a child area, item tool tips and wheel scrolling.
#include <X11/Intrinsic.h>

#include <memory>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtStrMatcher.h"
#include "widgets/VwArgList.h"
#include "widgets/VwArrowPair.h"
#include "widgets/VwBubble.h"
#include "widgets/VwButtonRow.h"
#include "widgets/VwItemButton.h"
#include "widgets/VwListCore.h"
#include "widgets/VwPatternDialog.h"
#include "widgets/VwWidget.h"

// Declared ahead because the hook types below take a VwList pointer, while VwList itself holds a
// VwListBtns by value and so can only be defined after it.
class VwList;

// One item button.
struct VwListButton : VwItemButton {
  // Both hooks get the button as their last argument, so one function can serve several buttons
  // and still tell them apart.
  typedef void (*ActivateHook)(VwList* list, void* userData, VwListButton* button);
  typedef bool (*EnableHook)(VwList* list, void* userData, VwListButton* button);

  // The inherited widget pointer is the only sign of creation, so ask here before touching a
  // button's widget.
  bool isUncreated() const { return widget == nullptr; }

  VwList* client = nullptr;
  ActivateHook activateHook = nullptr;
  EnableHook enableHook = nullptr;
};

// The item buttons and move arrows under a list.
class VwListBtns {
 public:
  typedef void (*DefaultActionHook)(VwList* list, void* data, VwList* client);
  // Used for both moveHook and afterMoveHook; down tells the two directions apart, so one function
  // can handle both arrows.
  typedef void (*MoveHook)(VwList* list, void* data, bool down);
  typedef bool (*AllowMoveHook)(VwList* list, void* data, bool down);
  typedef int (*MoveStateHook)(VwList* list, void* data, VwList* client);

  // VwList declares its core before its buttons, and members are destroyed in reverse order, so
  // the core still exists while this clear() runs.
  ~VwListBtns() { clear(); }
  bool isUncreated() const { return form == nullptr; }
  Widget create(Widget parent, const VwArgList& args);
  void updateButtons();
  void updateMoveButtons();
  void moveDown();
  void moveUp();
  void clear();

  // A null entry is where the move arrows go.
  std::vector<VwListButton*> entries;
  Widget form = nullptr;
  VwList* client = nullptr;
  VtDArray<int> breaks;
  short topOffset = 5;
  short marginWidth = 10;
  short marginHeight = 2;
  std::vector<std::unique_ptr<VwButtonRowLayout>> layouts;
  VwArrowPair arrows;
  DefaultActionHook defaultActionHook = nullptr;
  void* defaultActionData = nullptr;
  bool hasMoveButtons = false;
  VtStr moveLabel;
  MoveHook afterMoveHook = nullptr;
  void* afterMoveData = nullptr;
  AllowMoveHook allowMoveHook = nullptr;
  void* allowMoveData = nullptr;
  MoveStateHook moveStateHook = nullptr;
  void* moveStateData = nullptr;
  MoveHook moveHook = nullptr;
  void* moveData = nullptr;

 private:
  // Static because Xt calls plain function pointers; the object has to come in through the client
  // data argument.
  static void activated(Widget, XtPointer, XtPointer);
  static void destroyed(Widget, XtPointer, XtPointer);
  static void arrowUp(VwArrowPair*, void*);
  static void arrowDown(VwArrowPair*, void*);
};

// The title bar above a list.
class VwListTitle {
 public:
  Widget create(Widget parent, const VwArgList& args);

  VwList* client = nullptr;
  Widget form = nullptr;
  Widget titleLabel = nullptr;
  Widget selUnselForm = nullptr;
  VtStr title;
  bool showSelectionButtons = false;
  bool showPatternButton = false;
  bool showUnselectButton = false;
  VwPatternDialog patternDialog;
  VtStrMatcher matcher;
  // Points into the same object by default. A copied VwListTitle would still point at the matcher
  // of its source, which is one reason why VwList cannot be copied.
  VtStrMatcher* matcherPointer = &matcher;

 private:
  static void unselect(Widget, XtPointer, XtPointer);
  static void showPattern(Widget, XtPointer, XtPointer);
  static void apply(VwPatternDialog*, void*);
};

// Selection type 0 single, 1 browse, 2 multiple, 3 extended.
class VwList : public VwPatternListClient {
 public:
  typedef void (*Hook)(VwList* list, void* userData);

  VwList();
  virtual ~VwList();
  // A copy would also share the keyed list that the core owns, and both cores would delete it.
  VwList(const VwList&) = delete;
  VwList& operator=(const VwList&) = delete;

  // Virtual so that a subclass can override them: one for each of the four selection types, and
  // one for the default action.
  virtual void browseSelected();
  virtual void multipleSelected();
  virtual void singleSelected();
  virtual void extendedSelected();
  virtual void defaultAction();

  Widget create(Widget parent, const char* name, const VwArgList& args = VwArgList());
  void manage();
  void setSelectionType(int type);
  void setSensitive(bool on);
  VtArray<VtStr> items() const;
  void itemList(VtList<VtStr>& out) const;
  // This and the next three forward straight to the core, which uses its keyed list without a null
  // test, so they need a list that already has one. Positions count from 1, as in Motif.
  VtDArray<int> selectedPositions() const { return core.selectedPositions(); }
  VtDArray<void*> selectedKeys() const { return core.selectedKeys(); }
  VtDArray<VtStr> selectedItems() const { return core.selectedItems(); }
  int selectedItemCount() const { return core.selectedItemCount(); }
  bool selectPositions(const VtDArray<int>& positions, bool notify) override;
  bool selectKeys(const VtDArray<void*>& keys, bool notify);
  void insertItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys, int position);
  void appendItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys);
  void setKeyText(void* key, const char* text, bool reselect);
  void makePositionVisible(int position);
  void makeKeyVisible(void* key);
  void makeSelectionVisible() override;
  Widget horizontalScrollBar() const;
  Widget verticalScrollBar() const;
  void setPopupMenu(Widget menu);
  Widget createPopupMenu();
  // Null until the core has a keyed list, so unlike the selection queries it can be called at any
  // time.
  Widget widget() const { return core.keyedList ? core.keyedList->widget() : nullptr; }
  VwKeyedList* keyedList() const { return core.keyedList; }

  // Item buttons, before create.
  VwListButton* addButton(const char* label, VwListButton::ActivateHook activate,
                          VwListButton::EnableHook enable, void* userData, bool isDefault);
  VwListButton* addButton(const char* label, VwListButton::ActivateHook activate, void* userData, int kind,
                          bool isDefault);
  void addButtonBreak();
  void addButtonSpacer();
  void addMoveButtons(const char* label, VwListBtns::MoveHook afterMove, void* afterMoveData,
                      VwListBtns::AllowMoveHook allowMove, void* allowMoveData,
                      VwListBtns::MoveStateHook moveState, void* moveStateData, VwListBtns::MoveHook move,
                      void* moveData);
  void clearButtons();

  // What the title bar, the buttons and the pattern selection use.
  bool isMultiSelect() override { return selectionType == 2 || selectionType == 3; }
  bool hasSelection() override { return core.keyedList && core.keyedList->hasSelection(); }
  // Has no null test, so call hasSelection() first: that is false both when there is no keyed list
  // and when nothing is selected.
  int firstSelectedPosition() override { return core.keyedList->firstSelectedPosition(); }
  void selectPosition(int position, bool notify) override;
  void deselectAll(bool notify) override;
  VtDArray<VtStr> itemTexts() override;
  // Calls the owner's hook of the selection type after a programmatic
  // change (none for single selection).
  void notifyOwner();

  VtStr listName = "scrolledList";
  // These are not Motif's own numbers, where XmMULTIPLE_SELECT is 1 and XmBROWSE_SELECT is 3. A
  // type has to be translated before it goes to core.setSelectionPolicy(), or type 1 would turn
  // browse into multiple selection.
  int selectionType = 1;
  bool hasChildArea = false;
  int widthChars = -1;
  int visibleItems = 0;
  bool addShadow = true;
  int leftOffset = 15, rightOffset = 15, topOffset = 10, bottomOffset = 15;
  short buttonGap, childAreaGap, titleGap;
  bool constantSize = true;
  bool itemToolTips = false;
  // Each hook goes with the data pointer of the same prefix below, so set the two together.
  Hook deselectHook = nullptr, singleHook = nullptr, browseHook = nullptr, multipleHook = nullptr,
       extendedHook = nullptr;
  void* deselectData = nullptr;
  void* singleData = nullptr;
  void* browseData = nullptr;
  void* multipleData = nullptr;
  void* extendedData = nullptr;

  VwListCore core;
  VwListTitle title;
  VwListBtns buttons;
  VwListItemBubbleHandler bubble;
  Widget outerForm = nullptr;
  Widget innerForm = nullptr;
  Widget titleForm = nullptr;
  Widget buttonForm = nullptr;
  Widget childArea = nullptr;
  Widget scrolledList = nullptr;
  VwWheelScroll* wheel = nullptr;
  Widget popupMenu = nullptr;

 private:
  class BubbleClient;
  // BubbleClient is only declared here, and unique_ptr needs the full class to delete it, so the
  // destructor of VwList has to be defined where BubbleClient is complete.
  std::unique_ptr<BubbleClient> bubbleClient_;
  static void formDestroyed(Widget, XtPointer, XtPointer);
  static void selectionCallback(Widget, XtPointer, XtPointer);
  static void wheelStep(int value, void* client);
  static void popupPress(Widget, XtPointer, XEvent*, Boolean*);
};
