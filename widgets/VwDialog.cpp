/*
 * Builds a dialog as a Form in a dialog shell or in a top-level shell of its own, with an optional
 * menu bar and button row around an area that createContents() fills, and runs it modally or not.
 * Most setters only store values that createWithArgs() reads, so they belong before create().
 * Button clicks, the window manager's close and an unmap from outside meet in pressButton(). There
 * the state decides: while runModal() waits, an allowed press is just recorded as its result; when
 * idle, the matching action runs at once.
 */
#include "widgets/VwDialog.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/Xmu/WinUtil.h>
#include <Xm/BulletinB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/MenuShell.h>
#include <Xm/MwmUtil.h>
#include <Xm/RowColumn.h>
#include <poll.h>

#include <chrono>
#include <cstdio>

#include "widgets/VwButtonRow.h"
#include "widgets/VwWidget.h"

// The settings gathered before creation, together with the button row and the state of a modal
// run.
struct VwDialogBase::Private {
  Widget shell = nullptr;  // own shell only
  VtStr title;
  VtStr iconName;
  VtStr okLabel, applyLabel, closeLabel, cancelLabel, helpLabel;
  // Owned here and deleted by the destructor; null when the dialog has neither a row type nor a
  // Help button.
  VwButtonRow* row = nullptr;
  bool help = false;
  // A negative value stands for the default chosen at creation; 0 is a real margin.
  int margin = -1;
  int modal = 1;
  // Idle outside a modal run, waiting during one, then the kind of button that ended it. Callbacks
  // change it while runModal() is still waiting on its address.
  volatile int state = VwDialogIdle;
  int rowType = 0;
  bool resizable = false;
  bool menuBarWanted = false;
  bool grow = false;
  bool ownShell = false;
  bool centre = false;
};

VwDialogBase::VwDialogBase() : p_(new Private) {}

VwDialogBase::~VwDialogBase() {
  if (dialog_) {
    // Xt may put off the real destruction until the current event is done, when this object no
    // longer exists, so the callback that points to it goes first.
    XtRemoveCallback(dialog_, XmNdestroyCallback, destroyed, this);
    XtDestroyWidget(dialog_);
    dialog_ = nullptr;
  }
  delete p_->row;
  delete p_;
  *static_cast<volatile unsigned long*>(&marker_) = 0;
}

// A dialog shell that already exists gets the new title at once. With an own shell the text is
// only stored for creation.
void VwDialogBase::setTitle(const char* text) {
  p_->title = text;
  if (dialog_ && !p_->ownShell) VwSetDialogTitle(dialog_, text ? text : "");
}
const char* VwDialogBase::title() const { return p_->title.isNull() ? "" : p_->title.chars(); }
void VwDialogBase::setButtons(int rowType) { p_->rowType = rowType; }
int VwDialogBase::buttons() const { return p_->rowType; }
void VwDialogBase::setHelpButton(bool on) { p_->help = on; }
void VwDialogBase::setOkLabel(const char* text) { p_->okLabel = text; }
void VwDialogBase::setApplyLabel(const char* text) { p_->applyLabel = text; }
void VwDialogBase::setCloseLabel(const char* text) { p_->closeLabel = text; }
void VwDialogBase::setCancelLabel(const char* text) { p_->cancelLabel = text; }
void VwDialogBase::setHelpLabel(const char* text) { p_->helpLabel = text; }
void VwDialogBase::setModal(int modal) { p_->modal = modal; }
void VwDialogBase::setResizable(bool on) { p_->resizable = on; }
void VwDialogBase::enableMenuBar() { p_->menuBarWanted = true; }
void VwDialogBase::setGrowResizePolicy() { p_->grow = true; }
void VwDialogBase::setMargin(int pixels) { p_->margin = pixels; }
void VwDialogBase::useOwnShell(const char* iconName, bool centre) {
  p_->ownShell = true;
  p_->iconName = iconName;
  p_->centre = centre;
}
int VwDialogBase::state() const { return p_->state; }

// In the dialog shell case the shell is simply the Form's parent. Null before creation and after
// the widgets are destroyed.
Widget VwDialogBase::shell() const {
  if (p_->ownShell) return p_->shell;
  return dialog_ ? XtParent(dialog_) : nullptr;
}

void VwDialogBase::create(Widget parent, const char* name) { createWithArgs(parent, name, VwArgList()); }

void VwDialogBase::createWithArgs(Widget parent, const char* name, const VwArgList& extra) {
  Private& p = *p_;
  if (p.ownShell) {
    // The extra arguments go to the shell here, but to the Form in the other branch.
    VwArgList args(extra);
    if (!p.title.isNull()) args.add(XmNtitle, XtArgVal(p.title.chars()));
    if (!p.iconName.isNull()) args.add(XmNiconName, XtArgVal(p.iconName.chars()));
    // Motif must not close the window by itself: windowManagerClose() asks the dialog first, and
    // it may refuse.
    args.add(XmNdeleteResponse, XmDO_NOTHING);
    VtStr shellName = VtStr(name) + "Shell";
    p.shell = XtCreatePopupShell(shellName.chars(), topLevelShellWidgetClass, parent, args.args(),
                                 Cardinal(args.count()));
    VwArgList formArgs;
    if (p.grow) formArgs.add(XmNresizePolicy, XmRESIZE_GROW);
    dialog_ = VwCreateWidgetArgs(XmCreateForm, p.shell, name, formArgs);
    XtAddEventHandler(dialog_, VisibilityChangeMask, False, firstVisible, this);
  } else {
    VwArgList args(extra);
    if (!p.title.isNull()) args.add(XmNdialogTitle, XtArgVal(args.addXmString(p.title.chars())));
    args.add(XmNdialogStyle, p.modal ? XmDIALOG_FULL_APPLICATION_MODAL : XmDIALOG_MODELESS);
    // Without this, Motif would unmanage the Form on a button press; here the dialog stays up
    // until hide() or its owner takes it down.
    args.add(XmNautoUnmanage, False).add(XmNdeleteResponse, XmDO_NOTHING);
    if (p.grow) args.add(XmNresizePolicy, XmRESIZE_GROW);
    dialog_ = VwCreateWidgetArgs(XmCreateFormDialog, parent, name, args);
    XtAddCallback(dialog_, XmNmapCallback, firstMapped, this);
  }
  XtAddCallback(dialog_, XmNdestroyCallback, destroyed, this);
  VwWatchOutsideUnmap(shell(), unmappedFromOutside, this);
  XtVaSetValues(shell(), XmNmwmFunctions, p.resizable ? -2 : -20, nullptr);

  // An explicit margin wins, even 0; otherwise it is 15 pixels, or 5 in the compact layout.
  const int margin = p.margin >= 0 ? p.margin : (VwCompactLayout ? 5 : 15);
  if (p.menuBarWanted) {
    VwArgList args;
    args.add(XmNshadowThickness, VwShadowThickness).attachForm("LRT");
    menuBar_ = VwCreateManagedWidgetArgs(XmCreateMenuBar, dialog_, "menuBar", args);
  }
  VwArgList innerArgs;
  if (menuBar_)
    innerArgs.attachWidgetOffset("T", menuBar_, margin).attachFormOffset("LRB", margin);
  else
    innerArgs.attachFormOffset("LRTB", margin);
  if (p.grow) innerArgs.add(XmNresizePolicy, XmRESIZE_GROW);
  Widget inner = VwCreateWidgetArgs(XmCreateForm, dialog_, "innerForm", innerArgs);

  // Help alone is enough for a row, even with row type 0. Labels are copied only where one was
  // set, so the row's own defaults stay for the others.
  if (p.rowType != 0 || p.help) {
    p.row = new VwButtonRow(p.rowType);
    p.row->help = p.help;
    p.row->grow = p.grow;
    if (!p.okLabel.isNull()) p.row->okLabel = p.okLabel;
    if (!p.applyLabel.isNull()) p.row->applyLabel = p.applyLabel;
    if (!p.closeLabel.isNull()) p.row->closeLabel = p.closeLabel;
    if (!p.cancelLabel.isNull()) p.row->cancelLabel = p.cancelLabel;
    if (!p.helpLabel.isNull()) p.row->helpLabel = p.helpLabel;
    p.row->create(inner, "btnForm");
    p.row->manage();
    // The callbacks follow the order of the buttons: for OK Apply Cancel they are pressOk,
    // pressApply and pressClose. Cancel and Close both report VwDialogClose.
    switch (p.rowType) {
      case VwOkButton:
        p.row->addCallbacks(pressOk, nullptr, nullptr, this);
        break;
      case VwOkCancelButtons:
        p.row->addCallbacks(pressOk, pressClose, nullptr, this);
        break;
      case VwCloseButton:
        p.row->addCallbacks(pressClose, nullptr, nullptr, this);
        break;
      case VwOkApplyCancelButtons:
        p.row->addCallbacks(pressOk, pressApply, pressClose, this);
        break;
      case VwApplyCancelButtons:
        p.row->addCallbacks(pressApply, pressClose, nullptr, this);
        break;
      default:
        break;
    }
    if (p.help) p.row->addHelpCallback(pressHelp, this);
  }

  // The area's bottom edge is attached to the button row, so the row has to exist by now.
  VwArgList childArgs;
  childArgs.attachFormOffset("LRT", 0);
  if (p.row)
    childArgs.attachWidgetOffset("B", p.row->form, VwCompactLayout ? 5 : 10);
  else
    childArgs.attachFormOffset("B", 0);
  childArea_ = VwCreateWidgetArgs(XmCreateForm, inner, "childArea", childArgs);
  // The contents are made before the area and the inner form are managed, so both are laid out
  // with their children in place. The dialog itself stays unmanaged until show(), except when it
  // is centred.
  createContents(childArea_);
  XtManageChild(childArea_);
  XtManageChild(inner);
  if (p.ownShell && p.centre) centreOverParent(parent);
}

// Realizes the shell just to learn the dialog's final size, then unrealizes it so that the
// position takes effect when it is realized again. A parent at x = 100 and 800 wide with a dialog
// 300 wide gives 100 + 400 - 150 = 350.
void VwDialogBase::centreOverParent(Widget parent) {
  XtManageChild(dialog_);
  XtRealizeWidget(p_->shell);
  Position px = 0, py = 0;
  XtTranslateCoords(parent, 0, 0, &px, &py);
  Dimension pw = 0, ph = 0, fw = 0, fh = 0;
  VwGetSize(parent, &pw, &ph);
  VwGetSize(dialog_, &fw, &fh);
  XtUnrealizeWidget(p_->shell);
  // The shell reads its geometry when it is next realized, so the string has to outlast this call.
  // A negative coordinate comes out as "+-5", which X reads as 5 pixels beyond the left or top
  // edge.
  static char geometry[81];
  snprintf(geometry, sizeof geometry, "+%d+%d", px + pw / 2 - fw / 2, py + ph / 2 - fh / 2);
  XtVaSetValues(p_->shell, XmNgeometry, geometry, nullptr);
}

void VwDialogBase::destroyed(Widget, XtPointer client, XtPointer) {
  auto* self = static_cast<VwDialogBase*>(client);
  // Cleared pointers make the later calls that test dialog_ do nothing, and keep the destructor
  // from destroying the widgets twice.
  self->dialog_ = nullptr;
  self->childArea_ = nullptr;
  self->menuBar_ = nullptr;
  self->p_->shell = nullptr;
}

void VwDialogBase::installWindowManagerClose() { VwAddWMDeleteCallback(shell(), windowManagerClose, this); }

void VwDialogBase::firstMapped(Widget w, XtPointer client, XtPointer) {
  // Removes itself, so the close handler is installed once and not at each mapping. firstVisible()
  // does the same for a dialog with its own shell.
  XtRemoveCallback(w, XmNmapCallback, firstMapped, client);
  static_cast<VwDialogBase*>(client)->installWindowManagerClose();
}

void VwDialogBase::firstVisible(Widget w, XtPointer client, XEvent*, Boolean*) {
  XtRemoveEventHandler(w, VisibilityChangeMask, False, firstVisible, client);
  static_cast<VwDialogBase*>(client)->installWindowManagerClose();
}

void VwDialogBase::windowManagerClose(Widget, XtPointer client, XtPointer) {
  auto* self = static_cast<VwDialogBase*>(client);
  // While a modal dialog is open over this one, the close is ignored.
  if (!self->hasModalChild()) self->pressButton(VwDialogClose);
}

// Taken off the screen by someone else while shown: closed as by the
// window manager's close. When the close is refused (a modal dialog open
// over this one, a dialog that will not close now), it comes back, since a
// modal dialog nobody can see would hold the program's input.
void VwDialogBase::unmappedFromOutside(Widget shell, void* dialog) {
  auto* self = static_cast<VwDialogBase*>(dialog);
  // Read before pressButton(), which may change it. An accepted close in a modal run shows only as
  // a changed state, since the dialog is hidden later; outside one, the dialog must really have
  // gone from view.
  const bool waiting = self->p_->state == VwDialogWaiting;
  if (!self->hasModalChild()) self->pressButton(VwDialogClose);
  const bool closed = waiting ? self->p_->state != VwDialogWaiting : !self->isShown();
  if (!closed && XtIsRealized(shell)) XMapRaised(XtDisplay(shell), XtWindow(shell));
}

namespace {

// Whether the window manager still holds the window as one it manages
// (WM_STATE Normal or Iconic).
bool heldByTheWindowManager(Display* dpy, Window w) {
  const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing or odd property leaves this value, so such a window counts as released.
  long state = WithdrawnState;
  // Xlib hands back 32-bit properties as an array of long, even where long has 64 bits, hence the
  // cast below.
  if (XGetWindowProperty(dpy, w, wmState, 0, 1, False, wmState, &type, &format, &count, &after, &data) ==
          Success &&
      type == wmState && format == 32 && count == 1 && data)
    state = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  return state == NormalState || state == IconicState;
}

// A window hidden a moment ago is mapped again only once the window
// manager has finished taking it off, as the ICCCM asks (WM_STATE gone or
// Withdrawn): twm, given the window back while it still unframes it,
// destroys it with its frame. A window manager that never says so holds
// the dialog back for a second at most.
void waitForWithdrawal(Widget shell) {
  // A shell without a window was never given to the window manager, so there is nothing to wait
  // for.
  if (!shell || !XtIsRealized(shell)) return;
  Display* dpy = XtDisplay(shell);
  const Window w = XtWindow(shell);
  XtAppContext app = XtWidgetToApplicationContext(shell);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Makes sure the server has handled the earlier unmap request before the property is read.
  XSync(dpy, False);
  while (heldByTheWindowManager(dpy, w) && std::chrono::steady_clock::now() < deadline) {
    // Only X events are served, not timers or other input. Their handlers can still destroy the
    // dialog, so the caller must test it again.
    if (XtAppPending(app) & XtIMXEvent) {
      XtAppProcessEvent(app, XtIMXEvent);
      continue;
    }
    // Sleeps until the connection has data, for 10 ms at most, then reads the property again.
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, 10);
  }
}

}  // namespace

// Clears accepted in every case. A dialog already up is only raised; a hidden one is first waited
// for and then mapped.
void VwDialogBase::show() {
  accepted = false;
  if (!dialog_) return;
  if (isShown()) {
    if (p_->ownShell) {
      XtPopup(p_->shell, XtGrabNone);
      if (XtIsRealized(p_->shell))
        XMapRaised(XtDisplay(p_->shell), XmuClientWindow(XtDisplay(p_->shell), XtWindow(p_->shell)));
    } else if (XtIsRealized(shell())) {
      XMapRaised(XtDisplay(dialog_), XtWindow(shell()));
    }
  } else {
    waitForWithdrawal(p_->ownShell ? p_->shell : shell());
    if (!dialog_) return;  // destroyed while the events were served
    // Managing the Form is enough to pop up a dialog shell. An own shell needs XtPopup() as well,
    // with no grab, so other windows keep their input.
    XtManageChild(dialog_);
    if (p_->ownShell) {
      XtPopup(p_->shell, XtGrabNone);
      XMapRaised(XtDisplay(p_->shell), XmuClientWindow(XtDisplay(p_->shell), XtWindow(p_->shell)));
    }
  }
  shownOnce = true;
}

bool VwDialogBase::isShown() const {
  // Xt's private record tells whether the shell is popped up; it stays true while the window is
  // iconified.
  if (p_->ownShell) return p_->shell && reinterpret_cast<ShellWidget>(p_->shell)->shell.popped_up;
  return dialog_ && XtIsManaged(dialog_);
}

void VwDialogBase::hide() {
  if (!dialog_) return;
  XtUnmanageChild(dialog_);
  if (p_->ownShell && p_->shell) XtPopdown(p_->shell);
}

// Returns the kind of button that ended the wait and leaves the dialog on the screen;
// runModalAndHide() also takes it down. Without a widget nothing is waited for and the result is
// VwDialogWaiting.
int VwDialogBase::runModal() {
  if (!isShown()) show();
  accepted = false;
  // Set only after show(), because from here on a press is recorded as the result and its action
  // is not run.
  p_->state = VwDialogWaiting;
  if (dialog_) VwWaitFor(dialog_, &p_->state);
  int result = p_->state;
  p_->state = VwDialogIdle;
  accepted = result == VwDialogOk;
  return result;
}

int VwDialogBase::runModalAndHide() {
  int result = runModal();
  hide();
  // Tested again, as the dialog may have been destroyed during the run.
  if (dialog_) VwSyncAndProcess(dialog_);
  return result;
}

void VwDialogBase::pressButton(int kind) {
  if (!isShown()) return;
  if (p_->state == VwDialogWaiting) {
    // A refused press leaves the state at waiting, so the modal run goes on.
    bool allowed = kind == VwDialogOk ? okAllowed() : kind == VwDialogClose ? closeAllowed() : applyAllowed();
    if (allowed) p_->state = kind;
  } else if (p_->state == VwDialogIdle) {
    if (kind == VwDialogOk)
      okPressed();
    else if (kind == VwDialogClose)
      closePressed();
    else
      applyPressed();
  } else {
    // An answer is already recorded but runModal() has not collected it yet; the first one stands.
    fputs("Ignoring second click\n", stderr);
  }
}

// Returns okAction()'s result when idle. False means either that OK was refused or that a modal
// run has received the answer. accepted is set before the action, so the action can already see
// it.
bool VwDialogBase::okPressed() {
  if (!okAllowed()) return false;
  if (p_->state == VwDialogIdle) {
    accepted = true;
    return okAction();
  }
  p_->state = VwDialogOk;
  return false;
}

bool VwDialogBase::applyPressed() {
  if (!applyAllowed()) return false;
  if (p_->state == VwDialogIdle) return applyAction();
  p_->state = VwDialogApply;
  return false;
}

void VwDialogBase::closePressed() {
  if (!closeAllowed()) return;
  if (p_->state == VwDialogIdle)
    closeAction();
  else
    p_->state = VwDialogClose;
}

void VwDialogBase::helpPressed() {
  if (!helpAllowed()) return;
  // During a modal run Help also ends the wait: helpAction() runs here, and runModal() then
  // returns VwDialogHelp.
  if (p_->state != VwDialogIdle) p_->state = VwDialogHelp;
  helpAction();
}

void VwDialogBase::pressOk(Widget, XtPointer client, XtPointer) {
  static_cast<VwDialogBase*>(client)->pressButton(VwDialogOk);
}
void VwDialogBase::pressClose(Widget, XtPointer client, XtPointer) {
  static_cast<VwDialogBase*>(client)->pressButton(VwDialogClose);
}
void VwDialogBase::pressApply(Widget, XtPointer client, XtPointer) {
  static_cast<VwDialogBase*>(client)->pressButton(VwDialogApply);
}
void VwDialogBase::pressHelp(Widget, XtPointer client, XtPointer) {
  static_cast<VwDialogBase*>(client)->helpPressed();
}
// Goes straight to okPressed(), so unlike pressOk() it tests neither whether the dialog is shown
// nor whether an answer is already recorded.
void VwDialogBase::okCallback(Widget, XtPointer client, XtPointer) {
  static_cast<VwDialogBase*>(client)->okPressed();
}

Widget VwDialogBase::buttonForm() const { return p_->row ? p_->row->form : nullptr; }
Widget VwDialogBase::okButton() const { return p_->row ? p_->row->okButton() : nullptr; }
Widget VwDialogBase::applyButton() const { return p_->row ? p_->row->applyButton() : nullptr; }
Widget VwDialogBase::cancelButton() const { return p_->row ? p_->row->cancelButton() : nullptr; }
Widget VwDialogBase::helpButton() const { return p_->row ? p_->row->helpButton() : nullptr; }
void VwDialogBase::setButtonsSensitive(bool on) {
  if (p_->row) p_->row->setSensitive(on);
}

bool VwDialogBase::geometry(VwFrameGeometry* out) const {
  // On false, *out is left untouched, so a caller can keep its earlier value.
  if (!shownOnce || !dialog_ || !XtIsRealized(dialog_)) return false;
  *out = VwGetFrameGeometry(dialog_);
  return true;
}

namespace {
// A popup shell of the widget holds a managed dialog; with modalOnly, one of
// the modal dialog styles.
bool openChildIn(Widget w, bool modalOnly) {
  for (Cardinal i = 0; i < w->core.num_popups; ++i) {
    Widget popup = w->core.popup_list[i];
    if (!XtIsComposite(popup)) continue;
    CompositeWidget shell = reinterpret_cast<CompositeWidget>(popup);
    // A dialog shell holds exactly one child. Popup menus drop out at the next test, since their
    // child is no BulletinBoard.
    if (shell->composite.num_children != 1) continue;
    Widget child = shell->composite.children[0];
    if (!XmIsBulletinBoard(child) || !XtIsManaged(child)) continue;
    unsigned char style = 0;
    XtVaGetValues(child, XmNdialogStyle, &style, nullptr);
    // Style 0 is XmDIALOG_MODELESS; 1 to 3 are the modal ones.
    if (!modalOnly || (style >= 1 && style <= 3)) return true;
  }
  // Popups can hang from any widget, so the search goes down through the managed composite
  // children. It does not go on into the dialogs it meets.
  if (XtIsComposite(w)) {
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i) {
      Widget child = c->composite.children[i];
      if (XtIsManaged(child) && XtIsComposite(child) && openChildIn(child, modalOnly)) return true;
    }
  }
  return false;
}
}  // namespace

bool VwDialogBase::hasModalChild() const { return dialog_ && openChildIn(dialog_, true); }
bool VwDialogBase::hasOpenChild() const { return dialog_ && openChildIn(dialog_, false); }
