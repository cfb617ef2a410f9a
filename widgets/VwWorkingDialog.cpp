/*
 * Runs a Motif working dialog whose message label is updated at a limited rate. Texts go through
 * setMessage, which either shows them through showMessage or leaves the latest one waiting for a
 * timer, show, hide or showPendingMessage. Settings kept in the fields can be made before
 * creation, and createWithArgs reads them. If Motif destroys the dialog first, destroyed() clears
 * the widget pointers, which the other methods test before using them.
 */
#include "widgets/VwWorkingDialog.h"

#include <X11/IntrinsicP.h>
#include <Xm/DrawingA.h>
#include <Xm/MessageB.h>

#include <algorithm>
#include <cstring>

#include "toolkit/VtTextLayout.h"
#include "widgets/VwResource.h"
#include "widgets/VwWidget.h"

VwWorkingDialog::~VwWorkingDialog() {
  // The timer carries this object's address, so it is cancelled even when the dialog is already
  // gone.
  cancelPendingTimer();
  if (!dialog) return;
  if (gc && progressBar) XtReleaseGC(progressBar, gc);
  // Xt may put the destruction off until the current dispatch ends, when this object no longer
  // exists, so its callback is removed first.
  XtRemoveCallback(dialog, XmNdestroyCallback, destroyed, this);
  XtDestroyWidget(dialog);
}

void VwWorkingDialog::ok(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<VwWorkingDialog*>(client);
  if (d->okCallback) d->okCallback(d, d->clientData);
}

void VwWorkingDialog::cancel(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<VwWorkingDialog*>(client);
  if (d->cancelCallback) d->cancelCallback(d, d->clientData);
}

// The pending text is dropped because there is no label left for it; message still holds it.
void VwWorkingDialog::destroyed(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<VwWorkingDialog*>(client);
  d->cancelPendingTimer();
  d->pending_ = false;
  d->dialog = nullptr;
  d->progressBar = nullptr;
  d->gc = nullptr;
}

// Closing the window counts as Cancel while that button is managed, otherwise as OK, so
// hideCancelButton also changes what a close does.
void VwWorkingDialog::windowClosed(Widget, XtPointer client, XtPointer) {
  auto* d = static_cast<VwWorkingDialog*>(client);
  if (!d->dialog) return;
  if (XtIsManaged(XmMessageBoxGetChild(d->dialog, XmDIALOG_CANCEL_BUTTON)))
    cancel(nullptr, d, nullptr);
  else
    ok(nullptr, d, nullptr);
}

// Works once: it removes itself, then hooks the close request on the dialog's parent, which is its
// shell.
void VwWorkingDialog::firstVisible(Widget w, XtPointer client, XEvent*, Boolean*) {
  XtRemoveEventHandler(w, VisibilityChangeMask, True, firstVisible, client);
  VwAddWMDeleteCallback(XtParent(w), windowClosed, client);
}

Widget VwWorkingDialog::createWithArgs(Widget parent, const char* name, const VwArgList& extra) {
  VwArgList a(extra);
  a.add(XmNdialogTitle, XtArgVal(a.addXmString(title.chars())));
  a.add(XmNmessageString, XtArgVal(a.addXmString(message.chars())));
  a.add(XmNdialogStyle, modal == 1 ? XmDIALOG_FULL_APPLICATION_MODAL : XmDIALOG_MODELESS)
      .add(XmNautoUnmanage, False);
  if (!cancelLabel.isNull()) a.add(XmNcancelLabelString, XtArgVal(a.addXmString(cancelLabel.chars())));
  if (VwCompactLayout) a.add(XmNmarginWidth, 5).add(XmNmarginHeight, 5);
  dialog = VwCreateWidgetArgs(XmCreateWorkingDialog, parent, name, a);
  XtAddCallback(dialog, XmNokCallback, ok, this);
  XtAddCallback(dialog, XmNcancelCallback, cancel, this);
  // The flag is read here only, so it has to be set before creation.
  if (progressBarWanted) {
    VwArgList b;
    b.add(XmNborderWidth, 1).add(XmNheight, 10);
    progressBar = VwCreateManagedWidgetArgs(XmCreateDrawingArea, dialog, "progressBar", b);
  }
  for (unsigned char which : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON}) {
    Widget b = XmMessageBoxGetChild(dialog, which);
    XtVaSetValues(b, XmNshadowThickness, VwShadowThickness, XmNhighlightThickness, VwHighlightThickness,
                  nullptr);
    if (VwCompactLayout)
      XtVaSetValues(b, XmNmarginWidth, 5, XmNmarginHeight, 0, XmNmarginTop, 4, XmNmarginBottom, 4,
                    XmNmarginLeft, 4, XmNmarginRight, 4, nullptr);
  }
  XtVaSetValues(XtParent(dialog), XmNmwmFunctions, -20, nullptr);
  XtAddCallback(dialog, XmNdestroyCallback, destroyed, this);
  XtAddEventHandler(dialog, VisibilityChangeMask, True, firstVisible, this);
  return dialog;
}

// VwManageAndWait dispatches events, so the button callbacks can run before this returns.
void VwWorkingDialog::show() {
  // Shown with the text it was last given, which also sizes it.
  showPendingMessage();
  if (dialog && !XtIsManaged(dialog)) VwManageAndWait(dialog);
}

void VwWorkingDialog::hide() {
  // It goes down with the last text it was given on its label.
  showPendingMessage();
  if (dialog) XtUnmanageChild(dialog);
}

bool VwWorkingDialog::isShown() const { return dialog && XtIsManaged(dialog); }

void VwWorkingDialog::hideOkButton() {
  if (dialog) XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
}
void VwWorkingDialog::hideCancelButton() {
  if (dialog) XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
}
void VwWorkingDialog::hideHelpButton() {
  if (dialog) XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
}

void VwWorkingDialog::setTitle(const VtStr& text) {
  title = text;
  if (dialog) VwSetDialogTitle(dialog, text.chars());
}

void VwWorkingDialog::setModal(int m) {
  modal = m;
  if (dialog)
    XtVaSetValues(dialog, XmNdialogStyle, m == 1 ? XmDIALOG_FULL_APPLICATION_MODAL : XmDIALOG_MODELESS,
                  nullptr);
}

// With the last text shown at 0 ms, one at 10 ms starts a 23 ms timer; another at 20 ms replaces
// the message and keeps that timer, so the later text appears at about 33 ms. Without a dialog the
// text is just stored for creation.
void VwWorkingDialog::setMessage(const VtStr& text) {
  if (text == message) return;
  message = text;
  if (!dialog) return;
  const std::chrono::steady_clock::time_point now = clock();
  if (!everShown_ || now - shownAt_ >= kMessageInterval) {
    showMessage();
    return;
  }
  pending_ = true;
  if (timer_) return;
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kMessageInterval - (now - shownAt_));
  // The cast cuts fractions, so 0.5 ms left becomes 0 and is raised to 1; the upper limit holds if
  // the clock steps back.
  const unsigned long ms = static_cast<unsigned long>(std::min(std::max(wait, std::chrono::milliseconds(1)), kMessageInterval).count());
  timer_ = XtAppAddTimeOut(XtWidgetToApplicationContext(dialog), ms, pendingDue, this);
}

void VwWorkingDialog::showPendingMessage() {
  if (pending_) showMessage();
}

void VwWorkingDialog::pendingDue(XtPointer client, XtIntervalId*) {
  auto* d = static_cast<VwWorkingDialog*>(client);
  // Xt timeouts fire once, so the id is spent and must not reach XtRemoveTimeOut through
  // showMessage.
  d->timer_ = 0;
  d->showPendingMessage();
}

void VwWorkingDialog::cancelPendingTimer() {
  if (timer_) XtRemoveTimeOut(timer_);
  timer_ = 0;
}

void VwWorkingDialog::showMessage() {
  cancelPendingTimer();
  pending_ = false;
  if (!dialog) return;
  everShown_ = true;
  shownAt_ = clock();
  ++updates_;
  // The wrapped text is a separate copy: message keeps the text as given, so setMessage can
  // recognise a repeat.
  VtStr wrapped = VtStrWordWrap(message, 50, 8);
  XmString s = VwCreateXmString(wrapped.chars());
  XtVaSetValues(dialog, XmNmessageString, s, nullptr);
  VwFreeXmString(s);
  if (isShown()) {
    // Drawn at once, since a long operation may not serve Expose events soon.
    VwRedrawNow(XmMessageBoxGetChild(dialog, XmDIALOG_MESSAGE_LABEL));
    drawBar();
  }
}

void VwWorkingDialog::setProgress(float p) {
  percent = p < 0 ? 0 : p > 100 ? 100 : p;
  if (isShown()) drawBar();
}

// With XmNrecomputeSize off, the label keeps its present size when later texts are longer or
// shorter.
void VwWorkingDialog::freezeMessageSize() {
  if (!dialog) return;
  if (Widget m = XtNameToWidget(dialog, "*Message")) XtVaSetValues(m, XmNrecomputeSize, False, nullptr);
}

void VwWorkingDialog::drawBar() {
  if (!progressBar || !XtIsRealized(progressBar)) return;
  ++drawings_;
  Dimension w = 0, h = 0;
  XtVaGetValues(progressBar, XmNwidth, &w, XmNheight, &h, nullptr);
  Display* dpy = XtDisplay(progressBar);
  // Cleared first so that a smaller percentage leaves nothing of the longer bar.
  XClearArea(dpy, XtWindow(progressBar), 0, 0, w, h, False);
  // Written this way round to stop at NaN too, which passes both limits in setProgress.
  if (!(percent > 0)) return;
  // Made at the first drawing that needs it and kept; XtGetGC may share it with other widgets, so
  // it must not be modified.
  if (!gc) {
    XGCValues v;
    v.foreground = VwStringToPixel(progressBar, "blue");
    Pixel bg = 0;
    XtVaGetValues(progressBar, XmNbackground, &bg, nullptr);
    v.background = bg;
    gc = XtGetGC(progressBar, GCForeground | GCBackground, &v);
  }
  // The width is cut to whole pixels: 201 wide at 50 percent gives 100.
  XFillRectangle(dpy, XtWindow(progressBar), gc, 0, 0, unsigned(int(w * percent / 100)), h);
}
