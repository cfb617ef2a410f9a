/*
 * Builds a Motif list inside two nested forms, with an optional title bar above it and an optional
 * child area and rows of buttons below, and turns its events into hook calls. The title bar, the
 * buttons and the bubble client each hold a pointer back to the list they serve. Options, title
 * and buttons are set first, create() reads them once to build the widgets, and manage() shows the
 * result. User selections arrive through selectionCallback(), which refreshes button sensitivity
 * before running the owner's hook; programmatic changes go through the core or its keyed list and
 * then refresh the buttons too. Item positions count from 1 throughout.
 */
#include "widgets/VwList.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <string>

#include "widgets/VwResource.h"

// ---- Item buttons -----------------------------------------------------------

void VwListBtns::activated(Widget, XtPointer client, XtPointer) {
  // The client data is the record itself, so the record must live as long as this callback can
  // fire. A button without a hook, such as a spacer, does nothing.
  auto* b = static_cast<VwListButton*>(client);
  if (b->activateHook) b->activateHook(b->client, b->userData, b);
}

// Runs when Xt destroys the button's widget. It only blanks the record, which stays in entries
// until clear() deletes it; the null widget tells updateButtons() and clear() that there is
// nothing left to touch.
void VwListBtns::destroyed(Widget, XtPointer client, XtPointer) {
  auto* b = static_cast<VwListButton*>(client);
  b->widget = nullptr;
  b->label = VtStr();
  b->activateHook = nullptr;
  b->enableHook = nullptr;
  b->isDefault = false;
}

void VwListBtns::arrowUp(VwArrowPair*, void* data) { static_cast<VwListBtns*>(data)->moveUp(); }
void VwListBtns::arrowDown(VwArrowPair*, void* data) { static_cast<VwListBtns*>(data)->moveDown(); }

// Walks entries in order and makes one widget for each: a null entry stands for the pair of move
// arrows, a non-null one for a push button. Widgets are only attached at the top here; each row's
// layout object collects its own widgets and arranges them at the end. The form is returned
// unmanaged.
Widget VwListBtns::create(Widget parent, const VwArgList& args) {
  VwArgList formArgs(args);
  formArgs.add(XmNresizePolicy, XmRESIZE_NONE);
  form = VwCreateWidgetArgs(XmCreateForm, parent, "btnForm", formArgs);
  layouts.clear();
  // The first row exists before any entry is seen, so layouts.back() is valid even when there are
  // no entries.
  layouts.push_back(std::make_unique<VwButtonRowLayout>());
  Widget last = nullptr, anchor = nullptr;
  int nextBreak = 0;
  // Widgets of the first row hang from the form; those of later rows hang from the last widget of
  // the row before, topOffset below it.
  auto topRule = [&](VwArgList& a) {
    if (anchor)
      a.attachWidgetOffset("T", anchor, topOffset);
    else
      a.attachForm("T");
  };
  auto arrowsWidget = [&]() {
    VwArgList a;
    topRule(a);
    arrows.label = moveLabel.isNull() ? VtStr("moveButton") : moveLabel;
    // The hooks and their data are set before arrows.create(), with this object as the data that
    // arrowUp() and arrowDown() cast back.
    arrows.upHook = arrowUp;
    arrows.downHook = arrowDown;
    arrows.hookData = this;
    Widget w = arrows.create(form, "moveButton", a);
    // As wide as its three parts and a little taller than the label.
    WidgetList children = nullptr;
    Cardinal n = 0;
    Widget inner = XtNameToWidget(w, "*innerForm");
    XtVaGetValues(inner, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    // Starts from fixed margins and adds preferred sizes. With parts 20, 60 and 20 wide and a
    // third part 18 high, the pair becomes 108 wide and 30 high.
    int width = 8, height = 12;
    for (Cardinal i = 0; i < n; ++i) {
      XtWidgetGeometry g;
      XtQueryGeometry(children[i], nullptr, &g);
      width += g.width;
      // Only the third child counts toward the height; the widths of all children are summed.
      if (i == 2) height += g.height;
    }
    XtVaSetValues(w, XmNwidth, width, XmNheight, height, nullptr);
    arrows.manage();
    return w;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    // A break holds the index of the entry that opens a new row. With a break at 2, entries 0 and
    // 1 share the first row, and entry 2 starts the second, anchored below entry 1.
    if (nextBreak < breaks.count() && int(i) == breaks[nextBreak]) {
      ++nextBreak;
      anchor = last;
      layouts.push_back(std::make_unique<VwButtonRowLayout>());
    }
    VwListButton* b = entries[i];
    Widget w;
    if (!b) {
      w = arrowsWidget();
    } else {
      VwArgList a;
      a.add(XmNlabelString, XtArgVal(a.addXmString(b->label.chars()))).add(XmNmarginWidth, marginWidth);
      a.add(XmNmarginHeight, marginHeight).add(XmNshadowThickness, VwShadowThickness);
      a.add(XmNhighlightThickness, VwHighlightThickness);
      // An unmapped but managed widget keeps its place in the form, so a spacer leaves a gap as
      // wide as its label would need.
      if (b->isSpacer) a.add(XmNmappedWhenManaged, False);
      topRule(a);
      std::string name = "button" + std::to_string(i);
      w = VwCreateManagedWidgetArgs(XmCreatePushButton, form, name.c_str(), a);
      b->widget = w;
      // Clears the record if the widget goes first, for instance together with the whole form.
      XtAddCallback(w, XmNdestroyCallback, destroyed, b);
      XtAddCallback(w, XmNactivateCallback, activated, b);
    }
    layouts.back()->add(w);
    last = w;
  }
  // Covers a caller that sets hasMoveButtons directly. addMoveButtons() pushes a null entry, so
  // after it the loop above has already made the arrows.
  if (entries.empty() && hasMoveButtons) layouts.back()->add(arrowsWidget());
  // Rows are arranged only now, once every widget in them exists.
  for (auto& l : layouts) l->relayout();
  return form;
}

// Kind 1 follows the selection, and kind 2 follows its enable hook and is off without one. Any
// other kind, such as a spacer's 0, keeps the sensitivity it has. Call this after every change to
// the selection.
void VwListBtns::updateButtons() {
  for (VwListButton* b : entries) {
    if (!b || !b->widget) continue;
    bool on;
    if (b->kind == 1)
      on = client->hasSelection();
    else if (b->kind == 2)
      on = b->enableHook ? b->enableHook(client, b->userData, b) : false;
    else
      continue;
    if (bool(XtIsSensitive(b->widget)) != on) XtSetSensitive(b->widget, on);
  }
  if (hasMoveButtons) updateMoveButtons();
}

void VwListBtns::updateMoveButtons() {
  // Without created arrows there is nothing to set, so calls before create() end here.
  if (!arrows.form) return;
  // A state hook decides alone when there is one; otherwise both arrows follow whether anything is
  // selected.
  if (moveStateHook)
    arrows.followMoveState(moveStateHook(client, moveStateData, client));
  else
    arrows.setSensitivity(client->hasSelection(), true, true);
}

// Moves the last of the selected positions one down by swapping it with its neighbour. The item at
// the end of the list stays, and the allow hook can refuse. A move hook replaces the built-in
// swap, selection and scrolling, but the after-move hook runs in both cases. The hooks receive
// true for down and false for up.
void VwListBtns::moveDown() {
  VwKeyedList* k = client->keyedList();
  VtDArray<int> selected = client->selectedPositions();
  if (!selected.isEmpty()) {
    const int p = selected.last();
    if (p < k->count() && (!allowMoveHook || allowMoveHook(client, allowMoveData, true))) {
      if (moveHook) {
        moveHook(client, moveData, true);
      } else {
        k->swapPositions(p, p + 1);
        // The selection is set on the new position without notification, so the owner hears of the
        // move through the after-move hook and not as a new selection.
        k->selectPosition(p + 1, false);
        // Scrolls just far enough to show the moved item. With 10 as the bottom position and p at
        // 10, the item is now at 11, and 11 becomes the bottom.
        if (p + 1 < k->topItemPosition())
          k->setTopPosition(p + 1);
        else if (p >= k->bottomItemPosition())
          k->setBottomPosition(p + 1);
      }
      if (afterMoveHook) afterMoveHook(client, afterMoveData, true);
    }
  }
  // Refreshed even when nothing moved, so the arrows match the current selection either way.
  updateMoveButtons();
}

// The mirror of moveDown(), acting on the first selected position; position 1 cannot go higher.
void VwListBtns::moveUp() {
  VwKeyedList* k = client->keyedList();
  VtDArray<int> selected = client->selectedPositions();
  if (!selected.isEmpty()) {
    const int p = selected[0];
    if (p > 1 && (!allowMoveHook || allowMoveHook(client, allowMoveData, false))) {
      if (moveHook) {
        moveHook(client, moveData, false);
      } else {
        k->swapPositions(p, p - 1);
        k->selectPosition(p - 1, false);
        // With 5 as the top position and p at 5, the item is now at 4, just above the view, so 4
        // becomes the top.
        if (p <= k->topItemPosition())
          k->setTopPosition(p - 1);
        else if (p - 1 > k->bottomItemPosition())
          k->setBottomPosition(p - 1);
      }
      if (afterMoveHook) afterMoveHook(client, afterMoveData, false);
    }
  }
  updateMoveButtons();
}

// Deletes the button records and forgets rows, breaks and move hooks, so that a new set can be
// added. The form pointer is only dropped here; the form itself goes with its parent.
void VwListBtns::clear() {
  for (VwListButton* b : entries) {
    if (!b) continue;
    if (b->widget) {
      // Xt may put off the real destruction until the current event has been dispatched. The
      // callback has to go first, or it would then write into the record deleted below.
      XtRemoveCallback(b->widget, XmNdestroyCallback, destroyed, b);
      XtDestroyWidget(b->widget);
    }
    delete b;
  }
  entries.clear();
  breaks.clear();
  layouts.clear();
  form = nullptr;
  hasMoveButtons = false;
  moveLabel = VtStr();
  afterMoveHook = moveHook = nullptr;
  allowMoveHook = nullptr;
  moveStateHook = nullptr;
}

// ---- Title bar ----------------------------------------------------------------

void VwListTitle::unselect(Widget, XtPointer client, XtPointer) {
  auto* t = static_cast<VwListTitle*>(client);
  // Goes through deselectAll() with notification, so the owner's hooks run, but only when there
  // was a selection to drop.
  if (t->client->hasSelection()) t->client->deselectAll(true);
}

void VwListTitle::apply(VwPatternDialog* d, void* data) {
  auto* t = static_cast<VwListTitle*>(data);
  // matcherPointer is dereferenced here, so it must be set before the pattern dialog can be
  // applied.
  VwSelectByPattern(d, *t->matcherPointer, *t->client);
}

void VwListTitle::showPattern(Widget, XtPointer client, XtPointer) {
  auto* t = static_cast<VwListTitle*>(client);
  // The dialog is built on the first press and reused afterwards; it is built again if its widget
  // has gone. Title, flags and hook are set before create().
  if (!t->patternDialog.dialogWidget()) {
    t->patternDialog.setTitle("Select");
    t->patternDialog.hidePatternLabel = true;
    t->patternDialog.applyHook = apply;
    t->patternDialog.userData = t;
    t->patternDialog.create(t->selUnselForm, "patternDialog");
  }
  t->patternDialog.show();
}

// Built from right to left, because each part attaches to the one on its right: the unselect
// button to the edge, the pattern button to it, and the title label to the form that holds both.
// Either button may be missing, and its neighbour then attaches to the form.
Widget VwListTitle::create(Widget parent, const VwArgList& args) {
  form = VwCreateManagedWidgetArgs(XmCreateForm, parent, "listTitle", args);
  if (showSelectionButtons) {
    VwArgList s;
    s.attachForm("RTB");
    selUnselForm = VwCreateManagedWidgetArgs(XmCreateForm, form, "selUnselForm", s);
    auto small = [&](const char* label) {
      VwArgList a;
      a.add(XmNlabelString, XtArgVal(a.addXmString(label))).add(XmNmarginWidth, 5).add(XmNmarginHeight, 0);
      a.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
      return a;
    };
    Widget unselectBtn = nullptr;
    if (showUnselectButton) {
      VwArgList a = small("U");
      a.attachForm("RTB");
      unselectBtn = VwCreateManagedWidgetArgs(XmCreatePushButton, selUnselForm, "unselectBtn", a);
      XtAddCallback(unselectBtn, XmNactivateCallback, unselect, this);
    }
    if (showPatternButton) {
      VwArgList a = small("S");
      if (unselectBtn)
        a.attachWidget("R", unselectBtn);
      else
        a.attachForm("R");
      a.attachForm("B");
      Widget patternBtn = VwCreateManagedWidgetArgs(XmCreatePushButton, selUnselForm, "patternBtn", a);
      XtAddCallback(patternBtn, XmNactivateCallback, showPattern, this);
    }
  }
  if (!title.isNull()) {
    VwArgList a;
    a.add(XmNlabelString, XtArgVal(a.addXmString(title.chars()))).add(XmNalignment, XmALIGNMENT_BEGINNING);
    a.attachForm("LTB");
    // Without selection buttons the label has no right attachment here.
    if (selUnselForm) a.attachWidget("R", selUnselForm);
    titleLabel = VwCreateManagedWidgetArgs(XmCreateLabelGadget, form, "titleLabel", a);
  }
  return form;
}

// ---- The list -----------------------------------------------------------------

class VwList::BubbleClient : public VwListItemBubbleHandler::ListClient {
 public:
  explicit BubbleClient(VwList* list) : list_(list) {}
  // Maps a pointer height to a list row for the bubble help. The column is always 1, since a list
  // has just one.
  bool itemAt(int, int y, int* row, int* column) override {
    *row = XmListYToPos(list_->widget(), Position(y));
    *column = 1;
    // XmListYToPos gives 0 when no item lies at that height, which means no bubble.
    return *row > 0;
  }
  int rowCount() override { return list_->keyedList()->itemCount(); }
  VtStr itemText(int row, int) override {
    const char* t = list_->keyedList()->itemText(row);
    // A row without text yields an empty string rather than passing null on.
    return t ? VtStr(t) : VtStr("");
  }
  Widget widget() override { return list_->widget(); }

 private:
  VwList* list_;
};

VwList::VwList()
    : buttonGap(VwSlimScrollBars ? 5 : 10),
      childAreaGap(VwSlimScrollBars ? 5 : 10),
      titleGap(VwSlimScrollBars ? 2 : 5),
      bubbleClient_(new BubbleClient(this)) {
  // The parts keep the address of this object, so it must stay where it was constructed.
  title.client = this;
  buttons.client = this;
  buttons.topOffset = VwSlimScrollBars ? 2 : 5;
  bubble.client = bubbleClient_.get();
}

VwList::~VwList() {
  if (outerForm) {
    // Taken off before the destroy call, since the destruction may be carried out later, when this
    // object no longer exists.
    XtRemoveCallback(outerForm, XmNdestroyCallback, formDestroyed, this);
    if (wheel) VwRemoveWheelScroll(wheel);
    wheel = nullptr;
    XtDestroyWidget(outerForm);
  }
  // Comes after the widgets are destroyed and frees the button records, also for a list that was
  // never created.
  clearButtons();
}

// Runs when the form is destroyed from outside, for instance with its parent window. It resets the
// widget pointers, so the destructor finds no outerForm and does not destroy it a second time.
void VwList::formDestroyed(Widget, XtPointer client, XtPointer) {
  auto* l = static_cast<VwList*>(client);
  l->clearButtons();
  l->outerForm = l->innerForm = l->titleForm = l->buttonForm = l->childArea = l->scrolledList = nullptr;
  // The wheel record is ours to free; its scroll bar went first (children
  // hear of their destruction before their parent).
  VwRemoveWheelScroll(l->wheel);
  l->wheel = nullptr;
}

VwListButton* VwList::addButton(const char* label, VwListButton::ActivateHook activate,
                                VwListButton::EnableHook enable, void* userData, bool isDefault) {
  // Kind 2 makes updateButtons() ask the enable hook for the button's sensitivity.
  VwListButton* b = addButton(label, activate, userData, 2, isDefault);
  b->enableHook = enable;
  return b;
}

VwListButton* VwList::addButton(const char* label, VwListButton::ActivateHook activate, void* userData,
                                int kind, bool isDefault) {
  auto* b = new VwListButton;
  b->kind = kind;
  b->client = this;
  b->label = label;
  b->activateHook = activate;
  b->userData = userData;
  b->isDefault = isDefault;
  // The record now belongs to buttons, and clear() deletes it. The widget is made later by
  // create(), in the order of the calls.
  buttons.entries.push_back(b);
  return b;
}

// Stores the index the next entry will get: after two buttons the break is 2, and the third button
// opens a new row. A break with no entry after it has no effect.
void VwList::addButtonBreak() { buttons.breaks.append(int(buttons.entries.size())); }

void VwList::addButtonSpacer() {
  // The label sets the width of the gap; kind 0 keeps updateButtons() away from it.
  VwListButton* b = addButton("X", nullptr, nullptr, 0, false);
  b->isSpacer = true;
}

void VwList::addMoveButtons(const char* label, VwListBtns::MoveHook afterMove, void* afterMoveData,
                            VwListBtns::AllowMoveHook allowMove, void* allowMoveData,
                            VwListBtns::MoveStateHook moveState, void* moveStateData,
                            VwListBtns::MoveHook move, void* moveData) {
  buttons.hasMoveButtons = true;
  buttons.moveLabel = label;
  buttons.afterMoveHook = afterMove;
  buttons.afterMoveData = afterMoveData;
  buttons.allowMoveHook = allowMove;
  buttons.allowMoveData = allowMoveData;
  buttons.moveStateHook = moveState;
  buttons.moveStateData = moveStateData;
  buttons.moveHook = move;
  buttons.moveData = moveData;
  // The null entry marks where among the buttons the arrows go, so loops over entries must check
  // for null.
  buttons.entries.push_back(nullptr);
}

void VwList::clearButtons() { buttons.clear(); }

namespace {
// Maps the selection type to the Motif policy: 0 single, 2 multiple, 3 extended. Type 1 and any
// other value mean browse.
unsigned char policyOf(int type) {
  switch (type) {
    case 0:
      return XmSINGLE_SELECT;
    case 2:
      return XmMULTIPLE_SELECT;
    case 3:
      return XmEXTENDED_SELECT;
    default:
      return XmBROWSE_SELECT;
  }
}
}  // namespace

// Title, buttons and child area are made before the list, because the list takes the space between
// them and attaches to whichever exist. Call it after the options and buttons are set. The outer
// form is returned unmanaged; manage() shows it.
Widget VwList::create(Widget parent, const char* name, const VwArgList& args) {
  VwArgList outerArgs(args);
  // A shadow thickness passed by the caller wins over the default one.
  if (!outerArgs.get(XmNshadowThickness) && addShadow) outerArgs.add(XmNshadowThickness, VwShadowThickness);
  outerForm = VwCreateWidgetArgs(XmCreateForm, parent, name, outerArgs);
  XtAddCallback(outerForm, XmNdestroyCallback, formDestroyed, this);
  VwArgList innerArgs;
  innerArgs.add(XmNresizePolicy, XmRESIZE_NONE)
      .attachFormOffset("L", leftOffset)
      .attachFormOffset("R", rightOffset);
  innerArgs.attachFormOffset("T", topOffset).attachFormOffset("B", bottomOffset);
  innerForm = VwCreateWidgetArgs(XmCreateForm, outerForm, "innerForm", innerArgs);
  if (!title.title.isNull() || title.showSelectionButtons) {
    VwArgList t;
    t.attachForm("LRT");
    titleForm = title.create(innerForm, t);
  }
  if (!buttons.entries.empty() || buttons.hasMoveButtons) {
    VwArgList b;
    b.attachForm("LRB");
    buttonForm = buttons.create(innerForm, b);
    XtManageChild(buttonForm);
  }
  if (hasChildArea) {
    VwArgList c;
    c.add(XmNresizePolicy, XmRESIZE_NONE).attachForm("LR");
    if (buttonForm)
      c.attachWidgetOffset("B", buttonForm, buttonGap);
    else
      c.attachForm("B");
    childArea = VwCreateManagedWidgetArgs(XmCreateForm, innerForm, "childArea", c);
  }
  VwArgList l;
  XmString width[2] = {nullptr, nullptr};
  if (widthChars != -1) {
    std::string w;
    // Alternates wide and narrow letters for an average width: widthChars 5 gives WiWiW. The list
    // is created holding two such items, so its initial width fits them.
    for (int i = 0; i < widthChars; ++i) w += (i % 2) ? 'i' : 'W';
    width[0] = VwCreateXmString(w.c_str());
    width[1] = VwCreateXmString(w.c_str());
    l.add(XmNitems, XtArgVal(width)).add(XmNitemCount, 2);
  }
  if (constantSize) l.add(XmNlistSizePolicy, XmCONSTANT);
  l.add(XmNresizePolicy, XmRESIZE_NONE).add(XmNvisualPolicy, XmCONSTANT).add(XmNscrollingPolicy, XmAUTOMATIC);
  l.attachForm("LR");
  if (titleForm)
    l.attachWidgetOffset("T", titleForm, titleGap);
  else
    l.attachForm("T");
  if (childArea)
    l.attachWidgetOffset("B", childArea, childAreaGap);
  else if (buttonForm)
    l.attachWidgetOffset("B", buttonForm, buttonGap);
  else
    l.attachForm("B");
  if (visibleItems) l.add(XmNvisibleItemCount, visibleItems);
  l.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  l.add(XmNselectionPolicy, policyOf(selectionType));
  scrolledList =
      XmCreateScrolledList(innerForm, const_cast<char*>(listName.chars()), l.args(), Cardinal(l.count()));
  // The core takes over the new list widget before any item or selection call is made through it.
  core.adopt(scrolledList);
  core.selectionPolicy = policyOf(selectionType);
  XtManageChild(scrolledList);
  if (itemToolTips) bubble.attach();
  // Needs the scrolled list in place, since the scroll bar is looked up through its parent.
  if (Widget bar = verticalScrollBar()) wheel = VwAddWheelScroll(scrolledList, bar, wheelStep, this);
  if (width[0]) {
    // The list keeps its own copies of the items, so these strings can be freed. The sample items
    // go only after the list has been managed with them. Position 1 is deleted twice, because the
    // second item moves up after the first deletion.
    VwFreeXmString(width[0]);
    VwFreeXmString(width[1]);
    XmListDeletePos(scrolledList, 1);
    XmListDeletePos(scrolledList, 1);
  }
  // One handler serves all five callbacks and tells them apart by the reason.
  XtAddCallback(scrolledList, XmNbrowseSelectionCallback, selectionCallback, this);
  XtAddCallback(scrolledList, XmNmultipleSelectionCallback, selectionCallback, this);
  XtAddCallback(scrolledList, XmNsingleSelectionCallback, selectionCallback, this);
  XtAddCallback(scrolledList, XmNextendedSelectionCallback, selectionCallback, this);
  XtAddCallback(scrolledList, XmNdefaultActionCallback, selectionCallback, this);
  // Managed last, when all children and their attachments are in place.
  XtManageChild(innerForm);
  return outerForm;
}

// Translates a Motif selection event, or a programmatic notification with null call data, into one
// of the handlers below. A double click arrives as the default action.
void VwList::selectionCallback(Widget, XtPointer client, XtPointer call) {
  auto* l = static_cast<VwList*>(client);
  auto* cbs = static_cast<XmListCallbackStruct*>(call);
  // Programmatic notifications carry no call data: the policy tells.
  int reason = cbs ? cbs->reason : 0;
  if (!cbs) {
    switch (policyOf(l->selectionType)) {
      case XmSINGLE_SELECT:
        reason = XmCR_SINGLE_SELECT;
        break;
      case XmMULTIPLE_SELECT:
        reason = XmCR_MULTIPLE_SELECT;
        break;
      case XmEXTENDED_SELECT:
        reason = XmCR_EXTENDED_SELECT;
        break;
      default:
        reason = XmCR_BROWSE_SELECT;
    }
  }
  switch (reason) {
    case XmCR_BROWSE_SELECT:
      l->browseSelected();
      break;
    case XmCR_MULTIPLE_SELECT:
      l->multipleSelected();
      break;
    case XmCR_SINGLE_SELECT:
      l->singleSelected();
      break;
    case XmCR_EXTENDED_SELECT:
      l->extendedSelected();
      break;
    case XmCR_DEFAULT_ACTION:
      l->defaultAction();
      break;
    default:
      break;
  }
}

void VwList::browseSelected() {
  buttons.updateButtons();
  // Needs a selection, while the other three handlers also report an empty one. The buttons are
  // refreshed first, so the hook finds them up to date.
  if (browseHook && hasSelection()) browseHook(this, browseData);
}
void VwList::multipleSelected() {
  buttons.updateButtons();
  if (multipleHook) multipleHook(this, multipleData);
}
void VwList::singleSelected() {
  buttons.updateButtons();
  if (singleHook) singleHook(this, singleData);
}
void VwList::extendedSelected() {
  buttons.updateButtons();
  if (extendedHook) extendedHook(this, extendedData);
}

// Presses every default button that has a widget, is sensitive and has a hook, then runs the
// list's own default action hook. The loop walks a copy of the entries, so a hook that adds
// buttons does not disturb the iteration.
void VwList::defaultAction() {
  for (VwListButton* b : std::vector<VwListButton*>(buttons.entries))
    if (b && b->isDefault && b->widget && XtIsSensitive(b->widget) && b->activateHook)
      b->activateHook(this, b->userData, b);
  if (buttons.defaultActionHook) buttons.defaultActionHook(this, buttons.defaultActionData, this);
}

// Runs the owner's hook for selection types 1 to 3 directly. Unlike browseSelected(), it calls the
// browse hook even when nothing is selected, so that hook must cope with an empty selection.
void VwList::notifyOwner() {
  switch (selectionType) {
    case 1:
      if (browseHook) browseHook(this, browseData);
      break;
    case 2:
      if (multipleHook) multipleHook(this, multipleData);
      break;
    case 3:
      if (extendedHook) extendedHook(this, extendedData);
      break;
    default:
      break;
  }
}

void VwList::manage() {
  buttons.updateButtons();
  if (outerForm) XtManageChild(outerForm);
}

void VwList::setSelectionType(int type) {
  selectionType = type;
  // Before the core has its keyed list only the number is stored, and create() applies it.
  if (core.keyedList) core.setSelectionPolicy(policyOf(type));
}

void VwList::setSensitive(bool on) {
  if (outerForm) XtSetSensitive(outerForm, on);
  if (buttonForm && buttons.hasMoveButtons) buttons.updateMoveButtons();
}

VtArray<VtStr> VwList::items() const {
  VtArray<VtStr> out;
  XmStringTable t = nullptr;
  int n = 0;
  // The table belongs to the list widget: the texts are copied out and the table is not freed.
  XtVaGetValues(widget(), XmNitems, &t, XmNitemCount, &n, nullptr);
  for (int i = 0; i < n; ++i) out.append(VtStr(VwXmStringText(t[i])));
  return out;
}

VtDArray<VtStr> VwList::itemTexts() {
  VtArray<VtStr> a = items();
  VtDArray<VtStr> out;
  for (int i = 0; i < a.count(); ++i) out.append(a[i]);
  return out;
}

// Appends to out and leaves what it already holds.
void VwList::itemList(VtList<VtStr>& out) const {
  VtArray<VtStr> a = items();
  for (int i = 0; i < a.count(); ++i) out.append(a[i]);
}

bool VwList::selectPositions(const VtDArray<int>& positions, bool notify) {
  bool ok = core.selectPositions(positions, notify);
  // Sensitivity depends on the selection, so the buttons are refreshed after the core has changed
  // it, whether or not notify is set.
  buttons.updateButtons();
  return ok;
}

bool VwList::selectKeys(const VtDArray<void*>& keys, bool notify) {
  bool ok = core.selectKeys(keys, notify);
  buttons.updateButtons();
  return ok;
}

void VwList::insertItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys, int position) {
  core.insertItems(texts, keys, position);
  buttons.updateButtons();
}

void VwList::appendItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys) {
  // Positions start at 1, so the end is count plus one: 4 for a list of three items, 1 for an
  // empty one.
  insertItems(texts, keys, keyedList()->count() + 1);
}

void VwList::setKeyText(void* key, const char* text, bool reselect) { core.setKeyText(key, text, reselect); }

// Scrolls only when the position is out of view. An item above the view ends up at the top: with 5
// visible rows and position 3, the bottom becomes 7 and rows 3 to 7 show. An item below it becomes
// the bottom row.
void VwList::makePositionVisible(int position) {
  VwKeyedList* k = keyedList();
  if (position < k->topItemPosition())
    k->setBottomPosition(position + k->visibleItemCount() - 1);
  else if (position > k->bottomItemPosition())
    k->setBottomPosition(position);
}

void VwList::makeKeyVisible(void* key) {
  // A position of 0 means the key is not in the list, and nothing scrolls.
  if (int p = keyedList()->positionOfKey(reinterpret_cast<uint64_t>(key))) makePositionVisible(p);
}

void VwList::makeSelectionVisible() {
  VtDArray<int> s = selectedPositions();
  if (s.isEmpty()) return;
  // The last position goes first, so that the first one wins when both do not fit. With 5 visible
  // rows and a selection from 3 to 20, the view moves to 16 to 20 and then to 3 to 7.
  makePositionVisible(s.last());
  makePositionVisible(s[0]);
}

Widget VwList::horizontalScrollBar() const {
  Widget w = nullptr;
  // The list's parent is the scrolled window Motif puts around it, and that window holds the
  // scroll bar resources. Null comes back before create().
  if (scrolledList) XtVaGetValues(XtParent(scrolledList), XmNhorizontalScrollBar, &w, nullptr);
  return w;
}

Widget VwList::verticalScrollBar() const {
  Widget w = nullptr;
  if (scrolledList) XtVaGetValues(XtParent(scrolledList), XmNverticalScrollBar, &w, nullptr);
  return w;
}

void VwList::wheelStep(int value, void* client) {
  auto* l = static_cast<VwList*>(client);
  // Scroll bar values start at 0 and list positions at 1, so value 0 puts item 1 at the top.
  if (l->scrolledList) XmListSetPos(l->scrolledList, value + 1);
}

void VwList::popupPress(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* l = static_cast<VwList*>(client);
  if (event->xbutton.button != 3 || !l->popupMenu) return;
  // The menu must be positioned before it is managed, because managing a popup menu posts it.
  XmMenuPosition(l->popupMenu, &event->xbutton);
  XtManageChild(l->popupMenu);
}

// Replaces the menu shown by mouse button 3; null turns it off. The old handler is removed first,
// which does nothing if there was none. Before create() the call has no effect and the menu is not
// kept.
void VwList::setPopupMenu(Widget menu) {
  if (!scrolledList) return;
  XtRemoveEventHandler(scrolledList, ButtonPressMask, False, popupPress, this);
  popupMenu = menu;
  if (menu) XtAddEventHandler(scrolledList, ButtonPressMask, False, popupPress, this);
}

// The menu is a child of the list widget, so create() must have run.
Widget VwList::createPopupMenu() {
  VwArgList a;
  a.add(XmNshadowThickness, VwShadowThickness);
  Widget menu = VwCreateWidgetArgs(XmCreatePopupMenu, scrolledList, "popupMenu", a);
  setPopupMenu(menu);
  return menu;
}

void VwList::selectPosition(int position, bool notify) {
  keyedList()->selectPosition(position, notify);
  buttons.updateButtons();
}

void VwList::deselectAll(bool notify) {
  keyedList()->deselectAll();
  buttons.updateButtons();
  // The deselect hook runs whatever notify says; notify adds the hook of the current selection
  // type.
  if (deselectHook) deselectHook(this, deselectData);
  if (notify) notifyOwner();
}
