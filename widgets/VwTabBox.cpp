/*
 * Runs a row of tabs above a stack of work areas and shows one page's area at a time. The list of
 * Page records is the lasting state: pages may be added, chosen or hidden before create(), which
 * builds widgets for them, and the records outlast those widgets. Clicks and the space bar pass
 * through userSwitch(), where the owner can refuse; selection by the program goes straight to
 * show(). The tab outlines, the line below them and the frame are drawn by hand, on exposure and
 * after changes, and share one thickness.
 */
#include "widgets/VwTabBox.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Xm.h>

#include <cstdint>
#include <cstdio>

#include "toolkit/VtList.h"
#include "widgets/VwResource.h"
#include "widgets/VwWidget.h"

namespace {

const int32_t kPageMarker = 341816;

// Shared by every tab box; each create sets them anew.
Pixel gActiveBackground = 0;
Pixel gActiveForeground = 0;
Pixel gInactiveBackground = 0;
// Unlike the other three, not set by buildTabRow() itself: createTab() reads it from a label
// created on the inactive background.
Pixel gInactiveForeground = 0;

// One page's record. The widget pointers are null before create and again after the widgets are
// destroyed, so code using them has to check. Event handlers receive the record's address as
// client data, so it must stay at that address until removeHandlers() has run.
struct Page {
  VtStr name;
  void* key = nullptr;
  Widget labelForm = nullptr;
  Widget labelArea = nullptr;
  Widget label = nullptr;
  Widget workArea = nullptr;
  bool selected = false;
  bool hidden = false;
  int32_t marker = kPageMarker;
  VwTabBox::Impl* owner = nullptr;

  ~Page() { marker = 0; }
};

// 2 t + the text's width in the label's font + 16.
Dimension tabWidth(Widget label, const char* text, int t) {
  XmFontList fonts = nullptr;
  XtVaGetValues(label, XmNfontList, &fonts, nullptr);
  XmString s = VwCreateXmString(text);
  // Without a font list the text counts as 0 wide, which leaves 2 t + 16.
  const Dimension textWidth = fonts ? XmStringWidth(fonts, s) : 0;
  VwFreeXmString(s);
  // With t = 2 and a text 40 pixels wide: 4 + 40 + 16 = 60.
  return Dimension(2 * t + textWidth + 16);
}

// Switches mapping, not management, so an unmapped work area still takes part in its parent's
// layout. A null widget is ignored, which lets show() run before create.
void setMapped(Widget w, bool mapped) {
  if (w) XtVaSetValues(w, XmNmappedWhenManaged, mapped ? True : False, nullptr);
}

}  // namespace

struct VwTabBox::Impl {
  explicit Impl(VwTabBox* owner) : box(owner) {}

  VwTabBox* box;
  VtDoubleLinkedList pages;
  Widget tabParent = nullptr;
  Widget workAreaParent = nullptr;
  Widget childArea = nullptr;
  // The shadow thickness as it was at create; the layout offsets and the drawing both use this
  // copy.
  uint16_t thickness = 0;
  GC topThick = nullptr, top1 = nullptr, bottomThick = nullptr, bottom1 = nullptr;
  GC fill = nullptr;
  Page* current = nullptr;
  // Numbers the widget names. It only grows, so a number is not used again after a page is
  // removed, and number 0 marks the tab created in the active colours.
  uint32_t count = 0;

  void pageChanged() {
    if (box->pageChangedCallback) box->pageChangedCallback(box, box->pageChangedData);
  }
  // Without a query each change is allowed.
  bool mayChangeTo(Page* page) {
    return !box->changeQuery || box->changeQuery(box, page->name.chars(), box->changeQueryData);
  }

  // True as soon as create() has made tabParent, which is before the tabs themselves exist.
  bool built() const { return tabParent != nullptr; }

  template <class F>
  void forEach(F f) const {
    // Nodes marked deleted can still be linked and are passed over. The next pointer is read after
    // f returns, so f must leave its node in place.
    for (VtDLListNode* n = pages.head(); n; n = n->next)
      if (!n->deleted) f(static_cast<Page*>(n->data));
  }
  // With duplicate names the first in list order wins; a null name finds nothing.
  Page* find(const char* name) const {
    Page* found = nullptr;
    if (name)
      forEach([&](Page* p) {
        if (!found && p->name == name) found = p;
      });
    return found;
  }
  // The first match wins here too. A null key is compared like any other and finds the first page
  // that was added without a key.
  Page* find(void* key) const {
    Page* found = nullptr;
    forEach([&](Page* p) {
      if (!found && p->key == key) found = p;
    });
    return found;
  }
  VtDLListNode* nodeOf(Page* page) const {
    for (VtDLListNode* n = pages.head(); n; n = n->next)
      if (!n->deleted && n->data == page) return n;
    return nullptr;
  }
  // Hidden pages count as well.
  Page* lastPage() const {
    Page* last = nullptr;
    forEach([&](Page* p) { last = p; });
    return last;
  }
  Page* firstVisible() const {
    Page* first = nullptr;
    forEach([&](Page* p) {
      if (!first && !p->hidden) first = p;
    });
    return first;
  }

  void buildTabRow();
  void createTab(Page* page, Page* previous);
  void createWorkArea(Page* page, bool mapped, bool managed);
  void paint(Page* page, bool active);
  bool select(Page* page);
  void show(Page* page, bool focus, bool notify);
  void userSwitch(Page* page);
  bool focusOnTab() const;
  void add(const char* name, void* key);
  void setHidden(Page* page, bool hidden);
  void remove(Page* page);
  void rename(Page* page, const char* text);
  void relayout();
  void redrawTabs();
  void drawTab(Page* page);
  void drawBaseline();
  void drawFrame();
  void removeHandlers(Page* page);
  void releaseGCs(Widget w);
  void widgetsGone();

  static void exposeTab(Widget, XtPointer client, XEvent* event, Boolean*);
  static void exposeBaseline(Widget, XtPointer client, XEvent* event, Boolean*);
  static void exposeFrame(Widget, XtPointer client, XEvent* event, Boolean*);
  static void buttonReleased(Widget, XtPointer client, XEvent* event, Boolean*);
  static void keyPressed(Widget, XtPointer client, XEvent* event, Boolean*);
  static void formDestroyed(Widget, XtPointer client, XtPointer);
};

// ---------------------------------------------------------------- building

Widget VwTabBox::create(Widget parent, const char* name, const VwArgList& args) {
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  // The form can be destroyed from outside, together with its parent; this callback is how the box
  // learns that its widget pointers are dead.
  XtAddCallback(form, XmNdestroyCallback, Impl::formDestroyed, impl.get());
  const int t = VwShadowThickness;
  impl->tabParent =
      VwVaCreateWidget(XmCreateForm, form, "tabParent", XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                       XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, nullptr);
  // The margins of t keep the work areas off the border strip in which drawFrame() draws.
  impl->workAreaParent = VwVaCreateWidget(
      XmCreateForm, form, "workAreaParent", XmNmarginWidth, t, XmNmarginHeight, t, XmNleftAttachment,
      XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNtopAttachment,
      XmATTACH_WIDGET, XmNtopWidget, impl->tabParent, nullptr);
  impl->thickness = uint16_t(t);
  impl->buildTabRow();
  // Managed after the tabs and work areas exist, so they are laid out together. The outer form
  // stays unmanaged until manage() is called.
  XtManageChild(impl->tabParent);
  XtManageChild(impl->workAreaParent);
  return form;
}

void VwTabBox::Impl::buildTabRow() {
  const int t = thickness;
  Pixel background = 0, topShadow = 0, bottomShadow = 0;
  XtVaGetValues(tabParent, XmNbackground, &background, XmNtopShadowColor, &topShadow, XmNbottomShadowColor,
                &bottomShadow, nullptr);
  auto lineGC = [&](Pixel foreground, int width) {
    XGCValues v;
    v.foreground = foreground;
    v.background = background;
    v.line_width = width;
    // Only the fields named in the mask are read, so the rest of v can stay unset. XtGetGC hands
    // out shared, read-only GCs: they must not be altered, and they go back through XtReleaseGC.
    return XtGetGC(tabParent, GCForeground | GCBackground | GCLineWidth, &v);
  };
  top1 = lineGC(topShadow, 1);
  topThick = lineGC(topShadow, t);
  bottom1 = lineGC(bottomShadow, 1);
  bottomThick = lineGC(bottomShadow, t);
  XtAddEventHandler(workAreaParent, ExposureMask, False, exposeFrame, this);

  // An invisible tab that gives the row its height even without pages.
  Widget dummyForm = VwVaCreateWidget(XmCreateForm, tabParent, "dummyLabelForm", XmNmappedWhenManaged, False,
                                      XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                      XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, t, nullptr);
  VwArgList labelArgs;
  labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString("X")))
      .add(XmNhighlightThickness, 1)
      .add(XmNtraversalOn, True)
      .add(XmNmarginHeight, 0)
      .add(XmNmarginWidth, 2)
      .attachFormOffset("LR", t + 3)
      .attachFormOffset("T", t + 1)
      .attachForm("B");
  Widget dummyLabel = VwCreateManagedWidgetArgs(XmCreateLabel, dummyForm, "dummyLabel", labelArgs);

  Colormap colormap = 0;
  // The dummy label has been given no colours of its own, so it shows the defaults, and these
  // become the active pair.
  XtVaGetValues(dummyLabel, XmNbackground, &gActiveBackground, XmNforeground, &gActiveForeground, XmNcolormap,
                &colormap, nullptr);
  XColor c;
  c.pixel = gActiveBackground;
  XQueryColor(XtDisplay(dummyLabel), colormap, &c);
  // The inactive background is the active one darkened to 85 percent. X colour channels have 16
  // bits, so each is first cut to 8: 65535 becomes 255, and 255 * 0.85 = 216.75 becomes 216.
  gInactiveBackground = VwRGBToPixel(dummyLabel, int((c.red >> 8) * 0.85), int((c.green >> 8) * 0.85),
                                     int((c.blue >> 8) * 0.85));
  XGCValues v;
  v.foreground = gInactiveBackground;
  fill = XtGetGC(tabParent, GCForeground, &v);
  XtManageChild(dummyForm);
  XtAddEventHandler(tabParent, ExposureMask, False, exposeBaseline, this);

  // The page the owner chose before create stays selected while it is
  // visible; otherwise the first visible page (or the first) is.
  Page* chosen = current && !current->hidden ? current : firstVisible();
  if (!chosen) chosen = static_cast<Page*>(pages.head() ? pages.head()->data : nullptr);
  current = nullptr;
  Page* previous = nullptr;
  forEach([&](Page* p) {
    createTab(p, previous);
    // Only the chosen page's area starts out mapped. Hidden pages get their widgets too, so that
    // showing them later needs no building.
    createWorkArea(p, p == chosen, true);
    ++count;
    previous = p;
  });
  childArea = VwVaCreateManagedWidget(XmCreateForm, tabParent, "childAreaWidget", XmNleftAttachment,
                                      XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                      XmATTACH_FORM, XmNbottomOffset, t, nullptr);
  relayout();
  // Set directly and not through show(), so create does not report the first page as a change. The
  // painting waits until the loop above is done, because the inactive foreground is known only
  // once a tab after the first exists. It is needed at all because the first tab was created in
  // the active colours, whichever page is chosen.
  if (chosen) {
    forEach([&](Page* p) {
      p->selected = false;
      if (p != chosen) paint(p, false);
    });
    current = chosen;
    chosen->selected = true;
    paint(chosen, true);
  }
}

// A tab is three widgets deep: labelForm carries the hand-drawn outline, labelArea is inset to
// leave room for it, and label holds the text and takes the input. The caller raises count after
// the work area is made too, so that both get the same number.
void VwTabBox::Impl::createTab(Page* page, Page* previous) {
  const int t = thickness;
  const unsigned n = count;
  char name[32];
  snprintf(name, sizeof name, "labelForm%u", n);
  VwArgList formArgs;
  if (previous && previous->labelForm)
    formArgs.attachWidgetOffset("L", previous->labelForm, 1);
  else
    formArgs.attachForm("L");
  // The bottom offset leaves t rows of the parent free below the tab, where drawBaseline() draws.
  formArgs.attachForm("T").attachFormOffset("B", t);
  page->labelForm = VwCreateWidgetArgs(XmCreateForm, tabParent, name, formArgs);
  XtAddEventHandler(page->labelForm, ExposureMask, False, exposeTab, page);

  snprintf(name, sizeof name, "label%u", n);
  VwArgList areaArgs;
  areaArgs.add(XmNmarginWidth, 0).add(XmNmarginHeight, 0).attachFormOffset("LR", t + 3);
  areaArgs.attachFormOffset("T", t + 1).attachForm("B");
  if (n > 0) areaArgs.add(XmNbackground, XtArgVal(gInactiveBackground));
  page->labelArea = VwCreateWidgetArgs(XmCreateForm, page->labelForm, name, areaArgs);

  VwArgList labelArgs;
  labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString(page->name.chars())))
      .add(XmNhighlightThickness, 1)
      .add(XmNtraversalOn, True)
      .add(XmNmarginHeight, 0)
      .add(XmNmarginWidth, 2)
      .attachForm("LRTB");
  if (n > 0) labelArgs.add(XmNbackground, XtArgVal(gInactiveBackground));
  page->label = VwCreateManagedWidgetArgs(XmCreateLabel, page->labelArea, name, labelArgs);
  // The label was given a background but no foreground, so what it came up with is the colour that
  // goes with inactive tabs.
  if (n > 0) XtVaGetValues(page->label, XmNforeground, &gInactiveForeground, nullptr);
  XtManageChild(page->labelArea);

  XtVaSetValues(page->labelForm, XmNwidth, tabWidth(page->label, page->name.chars(), t), nullptr);
  XtAddEventHandler(page->label, ButtonReleaseMask, False, buttonReleased, page);
  XtAddEventHandler(page->label, KeyPressMask, False, keyPressed, page);
  if (!page->hidden) XtManageChild(page->labelForm);
}

void VwTabBox::Impl::createWorkArea(Page* page, bool mapped, bool managed) {
  char name[32];
  snprintf(name, sizeof name, "workArea%u", count);
  // Attached on all four sides, so the work areas lie on top of each other and mapping alone
  // decides which one is seen.
  page->workArea =
      VwVaCreateWidget(XmCreateForm, workAreaParent, name, XmNmappedWhenManaged, mapped ? True : False,
                       XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                       XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  if (managed) XtManageChild(page->workArea);
}

// ---------------------------------------------------------------- selection

void VwTabBox::Impl::paint(Page* page, bool active) {
  // A page without widgets has nothing to colour; create paints it later.
  if (!page->label) return;
  const Pixel background = active ? gActiveBackground : gInactiveBackground;
  const Pixel foreground = active ? gActiveForeground : gInactiveForeground;
  XtVaSetValues(page->labelArea, XmNbackground, background, XmNforeground, foreground, XmNhighlightColor,
                foreground, nullptr);
  XtVaSetValues(page->label, XmNbackground, background, XmNforeground, foreground, XmNhighlightColor,
                foreground, nullptr);
}

// Moves the selection and the colours and reports whether anything changed. Mapping, redrawing and
// notifying are left to show().
bool VwTabBox::Impl::select(Page* page) {
  if (page == current) return false;
  if (current) paint(current, false);
  forEach([](Page* p) { p->selected = false; });
  current = page;
  page->selected = true;
  paint(page, true);
  return true;
}

// The owner hears of the change last, when the page is in place: a callback
// that switches again or removes pages then finds the box consistent.
void VwTabBox::Impl::show(Page* page, bool focus, bool notify) {
  // Unmap the others first, so that two pages are never mapped at once.
  forEach([&](Page* p) {
    if (p != page) setMapped(p->workArea, false);
  });
  // Has to precede the redrawing, since drawTab() and drawBaseline() go by the selected flags.
  // Before create it just records the choice, which buildTabRow() then takes up.
  const bool changed = select(page);
  setMapped(page->workArea, true);
  if (built() && XtIsRealized(tabParent)) {
    redrawTabs();
    drawBaseline();
  }
  if (focus && page->label) XmProcessTraversal(page->label, XmTRAVERSE_CURRENT);
  // Showing the current page again maps and redraws it but is not reported.
  if (changed && notify) pageChanged();
}

// The one place where the owner's query is asked; selectPage() and the switches caused by hiding
// or removing a page do not ask it.
void VwTabBox::Impl::userSwitch(Page* page) {
  if (!mayChangeTo(page)) return;
  show(page, true, true);
}

// selectPage() uses this to carry the focus along to the new tab only if a tab already had it, so
// a switch by the program does not take the focus from another widget.
bool VwTabBox::Impl::focusOnTab() const {
  if (!built()) return false;
  Widget focus = XmGetFocusWidget(tabParent);
  bool onTab = false;
  forEach([&](Page* p) {
    if (focus && p->label == focus) onTab = true;
  });
  return onTab;
}

void VwTabBox::Impl::buttonReleased(Widget, XtPointer client, XEvent* event, Boolean*) {
  Page* page = static_cast<Page*>(client);
  if (event->type != ButtonRelease || event->xbutton.button != Button1) return;
  // The state of a release event still contains the button's own bit, so the modifiers are tested
  // one by one and the state is not compared with 0.
  if (event->xbutton.state & (ShiftMask | ControlMask | Mod1Mask)) return;
  // The page must not be used after this call, because the owner's callback may have removed it.
  // The same holds in keyPressed().
  page->owner->userSwitch(page);
}

void VwTabBox::Impl::keyPressed(Widget, XtPointer client, XEvent* event, Boolean*) {
  Page* page = static_cast<Page*>(client);
  if (event->type != KeyPress) return;
  Modifiers consumed = 0;
  KeySym sym = NoSymbol;
  // Keycodes differ between keyboards, so the code is translated to a keysym before it is
  // compared.
  XtTranslateKeycode(event->xkey.display, KeyCode(event->xkey.keycode), event->xkey.state, &consumed, &sym);
  if (sym != XK_space) return;
  page->owner->userSwitch(page);
}

// ---------------------------------------------------------------- pages

void VwTabBox::Impl::add(const char* name, void* key) {
  Page* page = new Page;
  page->name = name;
  page->key = key;
  page->owner = this;
  // Taken before the append; afterwards the last page would be the new one itself.
  Page* previous = lastPage();
  pages.append(page);
  if (!built()) return;
  createTab(page, previous);
  createWorkArea(page, false, !page->hidden);
  ++count;
  relayout();
  // The first page added to an empty, built box becomes current and is reported. Later pages stay
  // in the background with their area unmapped.
  if (!current) {
    show(page, false, true);
    drawFrame();
  } else {
    drawBaseline();
  }
}

void VwTabBox::Impl::setHidden(Page* page, bool hidden) {
  if (page->hidden == hidden) return;
  // Set before the layout and before firstVisible(), as both go by this flag. Without widgets the
  // flag is all there is to change, and buildTabRow() respects it.
  page->hidden = hidden;
  if (!built()) return;
  if (hidden)
    XtUnmanageChild(page->labelForm);
  else
    XtManageChild(page->labelForm);
  relayout();
  drawBaseline();
  if (page == current) {
    // The current page can be hidden if no other was visible, so showing it again has to map its
    // area as well.
    setMapped(page->workArea, !hidden);
    if (hidden) {
      // With no other visible page the hidden one stays current.
      if (Page* visible = firstVisible()) show(visible, false, true);
    }
  }
}

void VwTabBox::Impl::remove(Page* page) {
  // Hiding first takes the tab out of the chain of attachments, so no sibling refers to it when it
  // is destroyed. In a built box it also moves the selection to the first visible page.
  setHidden(page, true);
  if (page->labelForm) {
    // Xt may put off the actual destruction until the current event has been dispatched, whereas
    // the record is deleted below; a handler left in place could then be called with a dead page.
    removeHandlers(page);
    XtDestroyWidget(page->labelForm);
  }
  if (page->workArea) XtDestroyWidget(page->workArea);
  // The page must be in the list, as the node is used without a check.
  VtDLListNode* node = nodeOf(page);
  Page* following = nullptr;
  Page* preceding = nullptr;
  for (VtDLListNode* n = node->next; n && !following; n = n->next)
    if (!n->deleted) following = static_cast<Page*>(n->data);
  for (VtDLListNode* n = node->prev; n && !preceding; n = n->prev)
    if (!n->deleted) preceding = static_cast<Page*>(n->data);
  pages.remove(node);
  // Still true if hiding found no visible page or there are no widgets yet. Take A, B and C, all
  // visible, with B current: in a built box hiding has already moved to A, while before create C
  // follows, or A if B was the last.
  const bool wasCurrent = current == page;
  delete page;
  if (wasCurrent) {
    // Cleared because the record is gone and select() would otherwise repaint it as the old page.
    current = nullptr;
    if (Page* next = following ? following : preceding) show(next, false, true);
  }
  if (built()) {
    relayout();
    drawBaseline();
  }
}

void VwTabBox::Impl::rename(Page* page, const char* text) {
  page->name = text;
  if (!page->label) return;
  // A null text gives an empty label.
  VwSetLabelString(page->label, text ? text : "");
  // The tab's width was set explicitly from the old text, so it has to be worked out again.
  XtVaSetValues(page->labelForm, XmNwidth, tabWidth(page->label, page->name.chars(), thickness), nullptr);
  if (XtIsRealized(tabParent)) {
    redrawTabs();
    drawBaseline();
    drawFrame();
  }
}

// Visible tabs chained left to right, the child area after the last; hidden
// tabs point at the form so that none refers to a destroyed sibling.
void VwTabBox::Impl::relayout() {
  // The last visible tab so far. With A and C visible and B hidden between them, A and B attach to
  // the form, C attaches to A with a gap of 1, and the child area follows C.
  Page* previous = nullptr;
  forEach([&](Page* p) {
    if (!p->labelForm) return;
    if (p->hidden || !previous) {
      XtVaSetValues(p->labelForm, XmNleftAttachment, XmATTACH_FORM, XmNleftWidget, nullptr, XmNleftOffset, 0,
                    nullptr);
    } else {
      XtVaSetValues(p->labelForm, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, previous->labelForm,
                    XmNleftOffset, 1, nullptr);
    }
    if (!p->hidden) previous = p;
  });
  if (!childArea) return;
  if (previous)
    XtVaSetValues(childArea, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, previous->labelForm, nullptr);
  else
    XtVaSetValues(childArea, XmNleftAttachment, XmATTACH_FORM, XmNleftWidget, nullptr, nullptr);
}

// ---------------------------------------------------------------- drawing

void VwTabBox::Impl::redrawTabs() {
  forEach([this](Page* p) { drawTab(p); });
}

void VwTabBox::Impl::drawTab(Page* page) {
  Widget w = page->labelForm;
  if (!w || !XtIsRealized(w)) return;
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  // XClearWindow causes no expose events, so drawing from an expose handler does not set off
  // another round.
  XClearWindow(d, win);
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
  const int W = width, H = height, t = thickness;
  const int right = Dimension(width - 1);
  // A wide X line is centred on its coordinates, so the thick strokes sit one pixel further in:
  // with t = 2 a line at x = 1 covers columns 0 and 1. At a thickness of 0 or 1 the selected tab
  // uses the thin outline too.
  if (page->selected && t > 1) {
    XDrawLine(d, win, topThick, 1, 6, 1, H);
    XDrawLine(d, win, bottomThick, right, 6, right, H);
    XDrawLine(d, win, topThick, 7, 1, W - 7, 1);
    // X measures angles in 64ths of a degree, counterclockwise from three o'clock. Both arcs start
    // at the top; +90 degrees runs to the left side and -90 to the right, which rounds the two
    // upper corners with a radius of 6.
    XDrawArc(d, win, topThick, 1, 0, 12, 12, 90 * 64, 90 * 64);
    XDrawArc(d, win, bottomThick, W - 13, 1, 12, 12, 90 * 64, -90 * 64);
  } else {
    XDrawLine(d, win, top1, 0, 6, 0, H);
    XDrawLine(d, win, bottom1, right, 4, right, H);
    XDrawLine(d, win, top1, 6, 0, W - 6, 0);
    XDrawArc(d, win, top1, 0, 0, 12, 12, 90 * 64, 90 * 64);
    XDrawArc(d, win, bottom1, W - 12, 0, 12, 12, 90 * 64, -90 * 64);
  }
  if (page->selected) return;
  // The strips between outline and label area, filled with the inactive colour; the start points
  // step in to follow the rounded corner. For W = 60 the right-hand columns are 55 to 58. The
  // selected tab skips this and keeps the window's own background.
  const XSegment segments[] = {
      {1, 4, 1, short(H)},
      {2, 3, 2, short(H)},
      {3, 2, 3, short(H)},
      {4, 1, 4, short(H)},
      {5, 1, 5, short(H)},
      {6, 1, short(W - 4), 1},
      {6, 2, short(W - 3), 2},
      {6, 3, short(W - 2), 3},
      {short(W - 2), 4, short(W - 2), short(H)},
      {short(W - 3), 4, short(W - 3), short(H)},
      {short(W - 4), 4, short(W - 4), short(H)},
      {short(W - 5), 4, short(W - 5), short(H)},
  };
  XDrawSegments(d, win, fill, const_cast<XSegment*>(segments), int(sizeof segments / sizeof segments[0]));
}

// Draws the line on which the tabs stand, in the rows left free below them. It is left open under
// the selected tab, so that this tab seems to run into its work area. Positions are read back from
// the widgets, so the layout has to be up to date.
void VwTabBox::Impl::drawBaseline() {
  if (!built() || !XtIsRealized(tabParent)) return;
  Display* d = XtDisplay(tabParent);
  Window win = XtWindow(tabParent);
  XClearWindow(d, win);
  // Without a current page the strip stays empty.
  if (!current) return;
  Dimension width = 0, height = 0;
  XtVaGetValues(tabParent, XmNwidth, &width, XmNheight, &height, nullptr);
  const int W = width, t = thickness;
  const int y = Dimension(height - 1);
  bool drawn = false, previousSelected = false;
  int x = 0, w = 0;
  bool any = false;
  forEach([&](Page* p) {
    if (p->hidden || !p->labelForm) return;
    Position px = 0;
    Dimension pw = 0;
    XtVaGetValues(p->labelForm, XmNx, &px, XmNwidth, &pw, nullptr);
    x = px;
    w = pw;
    any = true;
    if (p->selected) {
      // Only when the selected tab is the first visible one does its left edge have to be carried
      // down at the window's border.
      if (!drawn) {
        XDrawPoint(d, win, topThick, 0, y);
        XDrawPoint(d, win, topThick, 0, y - 1);
        if (t > 1) {
          XDrawPoint(d, win, topThick, 1, y);
          XDrawPoint(d, win, topThick, 1, y - 1);
        }
      }
      if (t > 1) {
        XDrawPoint(d, win, topThick, x, y - 1);
        XDrawPoint(d, win, topThick, x + 1, y - 1);
      }
      previousSelected = drawn = true;
      return;
    }
    if (t > 1) {
      XDrawPoint(d, win, topThick, x, y - 1);
      XDrawLine(d, win, fill, x + 1, y - 1, x + w - t, y - 1);
    }
    // From the second visible tab on, the line starts one pixel earlier to bridge the gap between
    // tabs. With t = 2, a selected tab at 0 with width 60 and the next at 61 with width 50, the
    // line runs from 61 + 1 - 1 - 2 = 59 to 61 + 50 + 1 + 2 = 114.
    const int dd = drawn ? 1 : 0;
    XDrawLine(d, win, top1, x + 1 - dd - t, y, x + w + 1 + t, y);
    if (t > 1) {
      // The right edge of the selected tab is carried down into the line. In the example above
      // these are columns 58 and 59, drawn after the line so that they stay on top of it.
      if (previousSelected) {
        XDrawPoint(d, win, bottom1, x - dd - t, y - 1);
        XDrawPoint(d, win, bottom1, x - dd - t, y);
        XDrawPoint(d, win, bottom1, x + 1 - t - dd, y - 1);
      }
      XDrawPoint(d, win, bottomThick, x + w - 1, y - 1);
    }
    previousSelected = false;
    drawn = true;
  });
  // With no visible tab (the current page hidden) the line runs from the
  // left edge.
  const int start = any ? x + w + 1 - t : 0;
  XDrawLine(d, win, topThick, start, y, W, y);
  // The same three points for a selected tab that has no visible tab after it: with x = 0, w = 60
  // and t = 2 they again fall on columns 58 and 59.
  if (any && previousSelected && t > 1) {
    XDrawPoint(d, win, bottom1, x + w - t, y - 1);
    XDrawPoint(d, win, bottom1, x + w - t, y);
    XDrawPoint(d, win, bottom1, x + w + 1 - t, y - 1);
  }
  XDrawPoint(d, win, bottom1, Dimension(width - 1), y);
}

// Draws the left, right and bottom edges of the work area; the top edge is the line drawn by
// drawBaseline().
void VwTabBox::Impl::drawFrame() {
  if (!built() || !XtIsRealized(workAreaParent)) return;
  Display* d = XtDisplay(workAreaParent);
  Window win = XtWindow(workAreaParent);
  XClearWindow(d, win);
  if (!current || thickness == 0) return;
  Dimension width = 0, height = 0;
  XtVaGetValues(workAreaParent, XmNwidth, &width, XmNheight, &height, nullptr);
  const int right = Dimension(width - 1), bottom = Dimension(height - 1);
  // One ring of single-pixel lines per step, each shorter than the one before, so that the corners
  // are mitred. At 100 by 50 with t = 2, the left edge is column 0 down to row 49, then column 1
  // down to row 48.
  for (int i = 0; i < thickness; ++i) {
    XDrawLine(d, win, top1, i, 0, i, bottom - i);
    XDrawLine(d, win, bottom1, right - i, 0, right - i, bottom - i);
    XDrawLine(d, win, bottom1, i + 1, bottom - i, right - i, bottom - i);
  }
}

void VwTabBox::Impl::exposeTab(Widget, XtPointer client, XEvent* event, Boolean*) {
  Page* page = static_cast<Page*>(client);
  // A count of 0 marks the last event of a series of exposures. The drawing covers the whole
  // window, so once per series is enough. The other two expose handlers do the same.
  if (event->type == Expose && event->xexpose.count == 0) page->owner->drawTab(page);
}

void VwTabBox::Impl::exposeBaseline(Widget, XtPointer client, XEvent* event, Boolean*) {
  if (event->type == Expose && event->xexpose.count == 0) static_cast<Impl*>(client)->drawBaseline();
}

void VwTabBox::Impl::exposeFrame(Widget, XtPointer client, XEvent* event, Boolean*) {
  if (event->type == Expose && event->xexpose.count == 0) static_cast<Impl*>(client)->drawFrame();
}

// ---------------------------------------------------------------- teardown

void VwTabBox::Impl::removeHandlers(Page* page) {
  if (page->labelForm) XtRemoveEventHandler(page->labelForm, ExposureMask, False, exposeTab, page);
  if (page->label) {
    XtRemoveEventHandler(page->label, ButtonReleaseMask, False, buttonReleased, page);
    XtRemoveEventHandler(page->label, KeyPressMask, False, keyPressed, page);
  }
}

void VwTabBox::Impl::releaseGCs(Widget w) {
  for (GC* gc : {&topThick, &top1, &bottomThick, &bottom1, &fill}) {
    // The pointer is cleared afterwards, so a second call releases nothing twice.
    if (*gc) XtReleaseGC(w, *gc);
    *gc = nullptr;
  }
}

// The owner's parent destroyed the widgets: from now on the box keeps only
// its records, as before create.
void VwTabBox::Impl::widgetsGone() {
  // Needs the form, which is still valid inside its destroy callback; the pointer is therefore
  // cleared only after this.
  releaseGCs(box->form);
  box->form = nullptr;
  tabParent = workAreaParent = childArea = nullptr;
  forEach([](Page* p) { p->labelForm = p->labelArea = p->label = p->workArea = nullptr; });
}

void VwTabBox::Impl::formDestroyed(Widget, XtPointer client, XtPointer) {
  static_cast<Impl*>(client)->widgetsGone();
}

// ---------------------------------------------------------------- VwTabBox

VwTabBox::VwTabBox() : impl(new Impl(this)) {}

// Does not destroy the widgets. While they exist, the callback and handlers that point to the box
// or its pages are removed before those are freed, and the GCs are given back.
VwTabBox::~VwTabBox() {
  if (form) {
    XtRemoveCallback(form, XmNdestroyCallback, Impl::formDestroyed, impl.get());
    XtRemoveEventHandler(impl->tabParent, ExposureMask, False, Impl::exposeBaseline, impl.get());
    XtRemoveEventHandler(impl->workAreaParent, ExposureMask, False, Impl::exposeFrame, impl.get());
    impl->forEach([this](Page* p) { impl->removeHandlers(p); });
    impl->releaseGCs(form);
  }
  while (impl->pages.head()) delete static_cast<Page*>(impl->pages.remove(impl->pages.head()));
}

void VwTabBox::manage() {
  if (form) XtManageChild(form);
}

void VwTabBox::unmanage() {
  if (form) XtUnmanageChild(form);
}

bool VwTabBox::isManaged() const { return form && XtIsManaged(form); }

Widget VwTabBox::childArea() const { return impl->childArea; }

void VwTabBox::addPage(const char* name, void* key) { impl->add(name, key); }

void VwTabBox::removePage(const char* name) {
  if (Page* p = impl->find(name)) impl->remove(p);
}
void VwTabBox::removePage(void* key) {
  if (Page* p = impl->find(key)) impl->remove(p);
}

Widget VwTabBox::workArea(const char* name) const {
  Page* p = impl->find(name);
  return p ? p->workArea : nullptr;
}
Widget VwTabBox::workArea(void* key) const {
  Page* p = impl->find(key);
  return p ? p->workArea : nullptr;
}

Widget VwTabBox::tabLabel(const char* name) const {
  Page* p = impl->find(name);
  return p ? p->label : nullptr;
}
Widget VwTabBox::tabLabel(void* key) const {
  Page* p = impl->find(key);
  return p ? p->label : nullptr;
}

bool VwTabBox::hasPage(const char* name) const { return impl->find(name) != nullptr; }
bool VwTabBox::hasPage(void* key) const { return impl->find(key) != nullptr; }

namespace {
// Sensitivity is kept in the widgets and not in the record, so for a page without widgets the call
// has no effect.
void setSensitive(Page* p, bool sensitive) {
  if (!p) return;
  for (Widget w : {p->labelForm, p->label, p->workArea})
    if (w) XtSetSensitive(w, sensitive ? True : False);
}
}  // namespace

void VwTabBox::setPageSensitive(const char* name, bool sensitive) {
  setSensitive(impl->find(name), sensitive);
}
void VwTabBox::setPageSensitive(void* key, bool sensitive) { setSensitive(impl->find(key), sensitive); }

void VwTabBox::setPageHidden(const char* name, bool hidden) {
  if (Page* p = impl->find(name)) impl->setHidden(p, hidden);
}
void VwTabBox::setPageHidden(void* key, bool hidden) {
  if (Page* p = impl->find(key)) impl->setHidden(p, hidden);
}

bool VwTabBox::isPageHidden(const char* name) const {
  Page* p = impl->find(name);
  return p && p->hidden;
}
bool VwTabBox::isPageHidden(void* key) const {
  Page* p = impl->find(key);
  return p && p->hidden;
}

VtStr VwTabBox::currentPageName() const { return impl->current ? impl->current->name : VtStr(); }

void* VwTabBox::currentPageKey() const { return impl->current ? impl->current->key : nullptr; }

// The owner's query is not asked, and the owner hears of the change only if notify is set. Before
// create the call picks the page to start with.
void VwTabBox::selectPage(const char* name, bool notify) {
  if (Page* p = impl->find(name)) impl->show(p, impl->focusOnTab(), notify);
}
void VwTabBox::selectPage(void* key, bool notify) {
  if (Page* p = impl->find(key)) impl->show(p, impl->focusOnTab(), notify);
}

// The label is also the page's name, so lookups by name have to use the new text from here on; the
// key stays the same.
void VwTabBox::setPageLabel(void* key, const char* text) {
  if (Page* p = impl->find(key)) impl->rename(p, text);
}

// Gives the keys in tab order, hidden pages included, and replaces whatever the array held.
// pageNames() does the same with the names.
void VwTabBox::pageKeys(VtArray<void*>& keys) const {
  keys.clear();
  impl->forEach([&](Page* p) { keys.append(p->key); });
}

void VwTabBox::pageNames(VtArray<VtStr>& names) const {
  names.clear();
  impl->forEach([&](Page* p) { names.append(p->name); });
}

// Zero until a tab box has been created, and afterwards those of the latest create.
Pixel VwTabBox::activeBackground() { return gActiveBackground; }
Pixel VwTabBox::activeForeground() { return gActiveForeground; }
Pixel VwTabBox::inactiveBackground() { return gInactiveBackground; }
Pixel VwTabBox::inactiveForeground() { return gInactiveForeground; }
