/*
 * Puts a text field and an arrow button in a form, with a keyed list in a popup shell of its own,
 * and keeps the field's text, the list's selection and selectedPosition in step. create() builds
 * the field first and the popup from it; after that the static handlers, which get the object as
 * client data, turn clicks and keys into popup(), popdown() or step(). Positions count from 1, and
 * 0 means nothing is chosen. While the list is up, the box holds a pointer grab, and shellInput()
 * decides whether a press or release chooses, dismisses or does nothing. The owner hears of a
 * choice through selectionCallback.
 */
#include "widgets/VwComboBox2.h"

#include <X11/Shell.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

VwComboBox2::VwComboBox2() { setColumns(1); }

// Takes handlers off but destroys no widget. A null form means that create() never ran or that
// formDestroyed() has already cleared the pointers, so nothing is left to detach.
VwComboBox2::~VwComboBox2() {
  if (!form) return;
  XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
  if (textField) XtRemoveEventHandler(textField, KeyPressMask, False, textKey, this);
  if (shell)
    XtRemoveEventHandler(shell, ButtonPressMask | ButtonReleaseMask | EnterWindowMask, True, shellInput,
                         this);
  if (list.widget()) XtRemoveEventHandler(list.widget(), KeyPressMask, True, listKey, this);
  if (scrollBar_) XtRemoveEventHandler(scrollBar_, ButtonReleaseMask, True, scrollBarReleased, this);
  if (topShell) XtRemoveEventHandler(topShell, StructureNotifyMask, True, topConfigured, this);
}

// The widgets can go before the object (a dialog destroyed with its
// parent): forget them then, and take the handler off the shell above, which
// may live on.
void VwComboBox2::formDestroyed(Widget, XtPointer client, XtPointer) {
  // The client data is the object itself, so this must not run once the object is gone; the
  // destructor removes the callback for that reason.
  auto* self = static_cast<VwComboBox2*>(client);
  if (self->topShell) XtRemoveEventHandler(self->topShell, StructureNotifyMask, True, topConfigured, self);
  self->form = self->labelWidget = self->innerForm = self->textField = self->arrowButton = nullptr;
  self->shell = self->topShell = self->scrollBar_ = nullptr;
}

// Returns the form without managing it; manage() does that. The arrow's frame is made before the
// text field because the field's right edge is attached to it.
Widget VwComboBox2::create(Widget parent, const char* name, const VwArgList& args) {
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);
  // The form gets a default button of its own, managed but never mapped and one pixel high, so it
  // can serve as XmNdefaultButton without being seen.
  VwArgList dummy;
  dummy.add(XmNmappedWhenManaged, False).add(XmNheight, 1).add(XmNshadowThickness, VwShadowThickness);
  Widget defaultBtn = VwCreateManagedWidgetArgs(XmCreatePushButton, form, "dummyDefaultBtn", dummy);
  XtVaSetValues(form, XmNdefaultButton, defaultBtn, nullptr);
  VwArgList inner;
  // The label widget exists only if a label was set before this point; otherwise the inner form
  // takes the whole width.
  if (label.isNull()) {
    inner.attachForm("LRTB");
  } else {
    VwArgList l;
    l.add(XmNlabelString, XtArgVal(l.addXmString(label.chars()))).add(XmNalignment, XmALIGNMENT_BEGINNING);
    l.attachForm("LTB");
    labelWidget = VwCreateManagedWidgetArgs(XmCreateLabel, form, "label", l);
    inner.attachWidgetOffset("L", labelWidget, labelOffset).attachForm("RTB");
  }
  innerForm = VwCreateWidgetArgs(XmCreateForm, form, "innerForm", inner);
  VwArgList f;
  f.attachForm("RTB").add(XmNnavigationType, XmNONE).add(XmNshadowType, XmSHADOW_IN);
  f.add(XmNshadowThickness, VwShadowThickness).add(XmNtraversalOn, False);
  Widget frame = VwCreateWidgetArgs(XmCreateFrame, innerForm, "arrowFrame", f);
  VwArgList a;
  a.add(XmNdetailShadowThickness, VwShadowThickness)
      .add(XmNarrowDirection, XmARROW_DOWN)
      .add(XmNborderWidth, 0);
  a.add(XmNhighlightThickness, 0).add(XmNmultiClick, XmMULTICLICK_DISCARD).add(XmNnavigationType, XmNONE);
  a.add(XmNshadowThickness, 0);
  arrowButton = VwCreateWidgetArgs(XmCreateArrowButton, frame, "arrowButton", a);
  XtManageChild(frame);
  XtAddCallback(arrowButton, XmNactivateCallback, arrowActivated, this);
  XtManageChild(arrowButton);
  VwArgList t;
  t.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  t.attachForm("LTB").attachWidget("R", frame).add(XmNcolumns, columns);
  // A box that only offers its list shows no insertion cursor, and a refused edit does not beep.
  t.add(XmNcursorPositionVisible, Boolean(editable));
  if (!editable) t.add(XmNmarginHeight, 1).add(XmNmarginWidth, 2).add(XmNverifyBell, False);
  if (hasBackground) t.add(XmNbackground, XtArgVal(background));
  textField = VwCreateWidgetArgs(XmCreateTextField, innerForm, "comboBoxText", t);
  VwSetTextFieldEditable(textField, editable);
  XtAddCallback(textField, XmNactivateCallback, textActivated, this);
  XtAddEventHandler(textField, KeyPressMask, False, textKey, this);
  XtManageChild(textField);
  // The field draws its highlight border outside its shadow, so the arrow's frame is inset by that
  // thickness: with a highlight of 2 it starts 2 pixels lower and ends 2 pixels higher, level with
  // the field's shadow. The colours are read back from the finished field so that frame and arrow
  // match what it really uses.
  Dimension highlight = 0;
  Pixel bg = 0, fg = 0;
  XtVaGetValues(textField, XmNhighlightThickness, &highlight, XmNbackground, &bg, XmNforeground, &fg,
                nullptr);
  XtVaSetValues(frame, XmNtopOffset, int(highlight), XmNbottomOffset, int(highlight), XmNbackground, bg,
                XmNforeground, fg, nullptr);
  XtVaSetValues(arrowButton, XmNbackground, bg, XmNforeground, fg, nullptr);
  XtManageChild(innerForm);
  // Comes last because the popup copies the field's colours and font.
  buildPopup();
  return form;
}

namespace {
void doNothing(Widget, XEvent*, String*, Cardinal*) {}
}  // namespace

// The shell is override-redirect, so the window manager neither frames nor places it; place() has
// to set its position and width.
void VwComboBox2::buildPopup() {
  // Parsed and registered once for the process and shared by later boxes. The override replaces
  // whatever the list does on a press of button 2 with an action that does nothing.
  static XtTranslations translations = nullptr;
  if (!translations) {
    translations = XtParseTranslationTable("#override <Btn2Down>: DoNothing()");
    XtActionsRec action = {const_cast<char*>("DoNothing"), doNothing};
    XtAppAddActions(XtWidgetToApplicationContext(form), &action, 1);
  }
  Pixel bg = 0, fg = 0;
  XmFontList fonts = nullptr;
  XtVaGetValues(textField, XmNbackground, &bg, XmNfontList, &fonts, XmNforeground, &fg, nullptr);
  Arg sa[4];
  XtSetArg(sa[0], XmNbackground, bg);
  XtSetArg(sa[1], XmNborderWidth, 0);
  XtSetArg(sa[2], XmNallowShellResize, True);
  XtSetArg(sa[3], XmNoverrideRedirect, True);
  shell = XtCreatePopupShell("comboBoxShell", vendorShellWidgetClass, form, sa, 4);
  // The True also asks for events that no mask selects, so shellInput() has to sort them by
  // event->type.
  XtAddEventHandler(shell, ButtonPressMask | ButtonReleaseMask | EnterWindowMask, True, shellInput, this);
  list.leftOffset = list.rightOffset = list.topOffset = list.bottomOffset = 2;
  list.visibleItems = visibleItems;
  VwArgList la;
  la.add(XmNbackground, XtArgVal(bg)).add(XmNfontList, XtArgVal(fonts)).add(XmNforeground, XtArgVal(fg));
  la.add(XmNscrollBarDisplayPolicy, XmAS_NEEDED).add(XmNtranslations, XtArgVal(translations));
  list.create(shell, "comboBoxList", la);
  list.manage();
  XtAddEventHandler(list.widget(), KeyPressMask, True, listKey, this);
  // The list may have no vertical scroll bar, hence the test here and in the destructor.
  scrollBar_ = list.verticalScrollBar();
  if (scrollBar_) XtAddEventHandler(scrollBar_, ButtonReleaseMask, True, scrollBarReleased, this);
  // Finds the nearest shell above the form. Its configure events tell topConfigured() that the
  // window has moved or changed size under an open list.
  for (Widget w = form; w; w = XtParent(w))
    if (XtIsShell(w)) {
      topShell = w;
      break;
    }
  if (topShell) XtAddEventHandler(topShell, StructureNotifyMask, True, topConfigured, this);
}

void VwComboBox2::manage() {
  if (form) XtManageChild(form);
}
void VwComboBox2::unmanage() {
  if (form) XtUnmanageChild(form);
}
bool VwComboBox2::isManaged() const { return form && XtIsManaged(form); }

// Works before and after create(): the flag is kept for building the field and applied at once if
// the field exists. setColumns() does the same.
void VwComboBox2::setEditable(bool on) {
  editable = on;
  if (textField) VwSetTextFieldEditable(textField, on);
}

// After create() only the text of an existing label changes. The offset, and a label given to a
// box built without one, are read only while the widgets are being made.
void VwComboBox2::setLabel(const char* text, int offset) {
  label = text;
  labelOffset = offset;
  if (labelWidget) VwSetLabelString(labelWidget, text);
}

void VwComboBox2::setColumns(int n) {
  columns = n;
  if (textField) XtVaSetValues(textField, XmNcolumns, n, nullptr);
}

// Only the arrow is switched, but textKey() looks at the arrow's sensitivity, so Up and Down in
// the field stop working with it.
void VwComboBox2::setSensitive(bool on) {
  if (arrowButton) XtSetSensitive(arrowButton, on);
}

VtStr VwComboBox2::text() const {
  VtStr out;
  if (textField) VwGetTextFieldString(out, textField);
  return out;
}

// Changes the field alone, not the list's selection. Null shows as empty text; with cursorToEnd
// set, "abc" leaves the cursor at position 3.
void VwComboBox2::setText(const char* t) {
  if (!textField) return;
  XmTextFieldSetString(textField, const_cast<char*>(t ? t : ""));
  if (cursorToEnd) XmTextFieldSetInsertionPosition(textField, XmTextPosition(t ? strlen(t) : 0));
}

void VwComboBox2::updateButtons() { list.buttons.updateButtons(); }

void VwComboBox2::addItem(const char* t, void* key) {
  list.keyedList()->appendItem(t, reinterpret_cast<uint64_t>(key));
  updateButtons();
  // The first item of a box that cannot be typed in becomes the choice, so the field is not left
  // blank. Later items leave the choice alone.
  if (list.keyedList()->count() == 1 && !editable) selectText(t, false);
}

void VwComboBox2::addItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys) {
  list.appendItems(texts, keys);
  // The counts agree only if the list was empty before: 3 items added to none give 3 and 3, while
  // 3 added to 2 give 5 and 3 and keep the present choice.
  if (!texts.isEmpty() && list.keyedList()->count() == texts.count() && !editable)
    selectText(texts[0].chars(), false);
}

void VwComboBox2::setItemText(void* key, const char* t) {
  list.setKeyText(key, t, true);
  VwKeyedList* k = list.keyedList();
  // The field follows the new text only when the renamed item is the first selected one.
  if (k->hasSelection() && k->firstSelectedKey() == reinterpret_cast<uint64_t>(key))
    setText(k->firstSelectedText());
}

// notifyList is passed to the list; selectionCallback is not called from here. The outcome is read
// back from the list, so when nothing ends up selected selectedPosition becomes 0 and the field
// keeps its text.
void VwComboBox2::selectPosition(int position, bool notifyList) {
  VwKeyedList* k = list.keyedList();
  k->selectPosition(position, notifyList);
  updateButtons();
  if (k->hasSelection()) {
    setText(k->firstSelectedText());
    selectedPosition = k->firstSelectedPosition();
    list.makeSelectionVisible();
  } else {
    selectedPosition = 0;
  }
}

// Unlike selectPosition() and selectText(), this can also call selectionCallback. The old position
// is saved first because notify() compares it with the new one.
void VwComboBox2::selectKey(void* key, bool notifyOwner) {
  const int old = selectedPosition;
  VwKeyedList* k = list.keyedList();
  k->selectKey(reinterpret_cast<uint64_t>(key), notifyOwner);
  updateButtons();
  if (k->hasSelection()) {
    setText(k->firstSelectedText());
    list.makeSelectionVisible();
    selectedPosition = k->firstSelectedPosition();
  } else {
    selectedPosition = 0;
  }
  if (notifyOwner) notify(old);
}

void VwComboBox2::selectText(const char* t, bool notifyList) {
  VwKeyedList* k = list.keyedList();
  k->selectItem(t, notifyList);
  updateButtons();
  if (k->hasSelection()) {
    setText(k->firstSelectedText());
    selectedPosition = k->firstSelectedPosition();
    list.makeSelectionVisible();
  } else {
    selectedPosition = 0;
  }
}

// A position outside 1 to count is ignored. With item 5 chosen, removing 2 makes the choice 4,
// removing 5 empties the field and leaves no choice, and removing 7 changes nothing.
void VwComboBox2::removePosition(int p) {
  VwKeyedList* k = list.keyedList();
  if (p < 1 || p > k->count()) return;
  if (p == selectedPosition) {
    setText("");
    selectedPosition = 0;
  } else if (p < selectedPosition) {
    --selectedPosition;
  }
  k->deletePosition(p);
  updateButtons();
  // Taking out the last item narrows the box to one column. Adding items does not widen it again;
  // setColumns() does. removeItems() and clear() leave the width as it is.
  if (k->count() == 0) {
    XtVaSetValues(textField, XmNcolumns, 1, nullptr);
    // An editable box keeps its "maxLength": 1 would cap typing at one
    // character.
    if (!editable) XtVaSetValues(textField, XmNmaxLength, 1, nullptr);
    setColumns(1);
    selectedPosition = 0;
  }
}

void VwComboBox2::removeKey(void* key) {
  // Position 0 means the key is not in the list.
  if (int p = positionOfKey(key)) removePosition(p);
}

void VwComboBox2::removeItems(void* firstKey, int n) {
  VwKeyedList* k = list.keyedList();
  const int start = k->positionOfKey(reinterpret_cast<uint64_t>(firstKey));
  if (!start) return;
  // The keys are copied first because positions shift with each deletion. With keys A B C D, a
  // first key of B and n = 2, start is 2, so entries 1 and 2 of the copy, B and C, are removed. An
  // n that reaches past the end stops at the last key.
  std::vector<uint64_t> all;
  for (int p = 1; p <= k->count(); ++p) all.push_back(k->keyAt(p));
  for (int i = 0; i < n && start - 1 + i < int(all.size()); ++i) {
    const uint64_t key = all[size_t(start - 1 + i)];
    const int p = k->positionOfKey(key);
    // The key is looked up afresh on each turn, and one that is no longer in the list is skipped.
    if (!p) continue;
    if (selectedPosition > 0 && p == selectedPosition) {
      setText("");
      selectedPosition = 0;
    } else if (p < selectedPosition) {
      // The chosen item moves up with each removal above it.
      --selectedPosition;
    }
    k->deleteKey(key);
  }
  updateButtons();
}

void VwComboBox2::clear() {
  list.keyedList()->deleteAllItems();
  updateButtons();
  selectedPosition = 0;
  setText("");
}

void* VwComboBox2::keyAt(int position) const {
  return reinterpret_cast<void*>(list.keyedList()->keyAt(position));
}
int VwComboBox2::positionOfKey(void* key) const {
  return list.keyedList()->positionOfKey(reinterpret_cast<uint64_t>(key));
}
void VwComboBox2::swapKeys(void* a, void* b) {
  list.keyedList()->swapKeys(reinterpret_cast<uint64_t>(a), reinterpret_cast<uint64_t>(b));
}
void VwComboBox2::swapPositions(int a, int b) { list.keyedList()->swapPositions(a, b); }
void VwComboBox2::replaceKey(void* a, void* b) {
  list.keyedList()->replaceKey(reinterpret_cast<uint64_t>(a), reinterpret_cast<uint64_t>(b));
}

// For a field 30 high at root position 2, 900 on a screen 1000 high, with a shell 200 high and an
// inner form 150 wide: 930 + 200 passes 1000, so y becomes 900 - 200 = 700; x is held at 0 and the
// width is 154.
void VwComboBox2::placement(int screenHeight, int rootX, int rootY, int textHeight, int innerWidth,
                            int shellHeight, int* x, int* y, int* width) {
  *y = rootY + textHeight;
  // A shell that ends exactly at the screen's edge still counts as fitting.
  if (screenHeight < *y + shellHeight) *y = rootY - shellHeight;
  *x = rootX - 4 < 0 ? 0 : rootX - 4;
  *width = innerWidth + 4;
}

// Measures from the text field but takes the width of innerForm, which covers field and arrow and
// leaves out the label.
void VwComboBox2::place() {
  Dimension textHeight = 0, innerWidth = 0, shellHeight = 0;
  XtVaGetValues(textField, XmNheight, &textHeight, nullptr);
  XtVaGetValues(innerForm, XmNwidth, &innerWidth, nullptr);
  XtVaGetValues(shell, XmNheight, &shellHeight, nullptr);
  Position rx = 0, ry = 0;
  XtTranslateCoords(textField, 0, 0, &rx, &ry);
  int x, y, width;
  placement(HeightOfScreen(XtScreen(form)), rx, ry, textHeight, innerWidth, shellHeight, &x, &y, &width);
  XtVaSetValues(shell, XmNx, Position(x), XmNy, Position(y), XmNwidth, Dimension(width), nullptr);
}

void VwComboBox2::popup() {
  // An open list is first taken down without accepting, so the grabs below are not stacked a
  // second time.
  if (popupUp) popdown(false);
  if (selectedPosition > 0) list.makeSelectionVisible();
  // The shell needs its real height before place() can tell whether it fits under the field.
  if (!XtIsRealized(shell)) XtRealizeWidget(shell);
  place();
  XtVaSetValues(arrowButton, XmNarrowDirection, XmARROW_UP, nullptr);
  XtPopupSpringLoaded(shell);
  Display* dpy = XtDisplay(shell);
  Cursor c = XCreateFontCursor(dpy, XC_right_ptr);
  // Must follow the popup, since the X server refuses a grab on a window that is not viewable.
  // With owner events on, the program's own windows still get their events, and those elsewhere go
  // to the list's outer form.
  XGrabPointer(dpy, XtWindow(list.outerForm), True, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
               GrabModeAsync, None, c, XtLastTimestampProcessed(dpy));
  // The server keeps the cursor for as long as the grab uses it, so it can be freed at once.
  XFreeCursor(dpy, c);
  // The spring-loaded popup shuts out other widgets; adding the arrow to the grab list lets a
  // second click on it close the list.
  XtAddGrab(arrowButton, False, False);
  // The window manager gives no focus to an override-redirect window, so keys would not reach the
  // list without this.
  XSetInputFocus(dpy, XtWindow(shell), RevertToParent, CurrentTime);
  popupUp = true;
}

// With accept, the list's selection becomes the field's text and the choice; without it, both stay
// as they were.
void VwComboBox2::popdown(bool accept) {
  pressedInList = false;
  if (XtIsRealized(shell)) VwResetCursor(shell);
  if (XtIsRealized(textField)) VwResetCursor(textField);
  VwKeyedList* k = list.keyedList();
  if (accept && k->hasSelection()) setText(k->firstSelectedText());
  XtVaSetValues(arrowButton, XmNarrowDirection, XmARROW_DOWN, nullptr);
  // Undoes the pointer grab, the arrow's grab and the popup made in popup(), and only if the list
  // is really up.
  if (popupUp) {
    XUngrabPointer(XtDisplay(shell), XtLastTimestampProcessed(XtDisplay(shell)));
    XtRemoveGrab(arrowButton);
    XtPopdown(shell);
  }
  if (accept) {
    // The callback comes after the shell is down, but popupUp is still true while it runs.
    const int old = selectedPosition;
    selectedPosition = k->hasSelection() ? k->firstSelectedPosition() : 0;
    notify(old);
  }
  popupUp = false;
}

// Compares positions, not texts: accepting the same position again is silent unless alwaysNotify
// is set.
void VwComboBox2::notify(int old) {
  if (selectionCallback && (alwaysNotify || selectedPosition != old)) selectionCallback(this, clientData);
}

// Takes root coordinates, which are also what the shell's own x and y are. Both edges count: x =
// 100 and w = 50 accept 100 to 150.
bool VwComboBox2::insideShell(int X, int Y) const {
  Position x = 0, y = 0;
  Dimension w = 0, h = 0;
  XtVaGetValues(shell, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
  return x <= X && X <= x + w && y <= Y && Y <= y + h;
}

bool VwComboBox2::insideList(int X, int Y) const {
  Widget l = list.widget();
  Position x = 0, y = 0;
  Dimension w = 0, h = 0;
  // The list lies deep inside the shell, so its origin has to be translated to root coordinates
  // first.
  XtTranslateCoords(l, 0, 0, &x, &y);
  XtVaGetValues(l, XmNwidth, &w, XmNheight, &h, nullptr);
  return x <= X && X <= x + w && y <= Y && Y <= y + h;
}

void VwComboBox2::arrowActivated(Widget, XtPointer client, XtPointer) {
  auto* b = static_cast<VwComboBox2*>(client);
  // The button release belonging to this click must not count as a choice in the list;
  // shellInput() drops one release while the flag is set.
  b->ignoreNextRelease = true;
  if (b->popupUp)
    b->popdown(true);
  else
    b->popup();
}

void VwComboBox2::textActivated(Widget, XtPointer client, XtPointer) {
  static_cast<VwComboBox2*>(client)->popup();
}

void VwComboBox2::step(bool next) {
  VwKeyedList* k = list.keyedList();
  // Starts from the list's selection, not from selectedPosition. With 5 items, Down from 4 goes to
  // 5 and Down from 5 rings the bell.
  const int p = k->firstSelectedPosition();
  const int n = k->count();
  int target;
  if (p == 0) {
    // Nothing chosen: Down takes the first item, Up rings the bell.
    if (!next || n == 0) {
      XBell(XtDisplay(textField), 100);
      return;
    }
    target = 1;
  } else if (next ? p == n : p == 1) {
    XBell(XtDisplay(textField), 100);
    return;
  } else {
    target = next ? p + 1 : p - 1;
  }
  selectPosition(target, false);
  selectedPosition = target;
  // No notify() here: the position has always changed by now, so the owner is told directly.
  if (selectionCallback) selectionCallback(this, clientData);
}

void VwComboBox2::textKey(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* b = static_cast<VwComboBox2*>(client);
  if (event->type != KeyPress || !XtIsSensitive(b->arrowButton)) return;
  // Index 0 gives the key without its modifiers, so Shift with Up counts as Up.
  KeySym k = XLookupKeysym(&event->xkey, 0);
  if (k == XK_Up || k == XK_KP_Up)
    b->step(false);
  else if (k == XK_Down || k == XK_KP_Down)
    b->step(true);
}

void VwComboBox2::listKey(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* b = static_cast<VwComboBox2*>(client);
  if (event->type != KeyPress) return;
  KeySym k = XLookupKeysym(&event->xkey, 0);
  if (k == XK_Return || k == XK_KP_Enter) {
    b->popdown(true);
    b->pressedInList = false;
  } else if (k == XK_Escape) {
    b->pressedInList = false;
  }
}

void VwComboBox2::shellInput(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* b = static_cast<VwComboBox2*>(client);
  if (!b->popupUp) return;
  // A click on the arrow is left to arrowActivated(); handling it here too would act on the list
  // twice.
  const bool onArrow =
      b->arrowButton && XtIsRealized(b->arrowButton) && event->xany.window == XtWindow(b->arrowButton);
  switch (event->type) {
    case ButtonRelease: {
      if (b->ignoreNextRelease) {
        b->ignoreNextRelease = false;
        return;
      }
      const XButtonEvent& e = event->xbutton;
      // A press that began in the list counts even if the button is let go outside it. Buttons 4
      // and 5 are the wheel, which scrolls and must not choose.
      if ((b->pressedInList || b->insideList(e.x_root, e.y_root)) && !onArrow && e.button != 4 &&
          e.button != 5)
        b->popdown(true);
      break;
    }
    case EnterNotify:
      XSetInputFocus(XtDisplay(b->shell), XtWindow(b->shell), RevertToParent, CurrentTime);
      break;
    case ButtonPress: {
      const XButtonEvent& e = event->xbutton;
      // A press outside both shell and arrow dismisses the list and keeps the old choice. One
      // inside the shell but off the list, as on the scroll bar, does nothing here.
      if (!b->insideShell(e.x_root, e.y_root) && !onArrow) {
        b->popdown(false);
        return;
      }
      if (b->insideList(e.x_root, e.y_root) && e.button != 4 && e.button != 5) b->pressedInList = true;
      break;
    }
    default:
      break;
  }
}

void VwComboBox2::scrollBarReleased(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* b = static_cast<VwComboBox2*>(client);
  // A scroll bar drag can end over the list, where the release would look like a choice; the flag
  // makes shellInput() drop it.
  if (b->insideList(event->xbutton.x_root, event->xbutton.y_root)) b->ignoreNextRelease = true;
}

void VwComboBox2::topConfigured(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* b = static_cast<VwComboBox2*>(client);
  // Keeps the open list beside its field when the window moves.
  if (event->type == ConfigureNotify && b->popupUp) b->place();
}
