/*
 * Keeps its caller waiting for a host fetch while running the Xt event loop itself, so the window
 * stays alive. wait() feeds that loop from a wake descriptor and a one-shot timer that brings up
 * the dialog, and tests for the end after each event.
 */
#include "mainwindow-motif/MotifHostWait.h"

#include <unistd.h>

#include "toolkit/VtExceptionHandler.h"

MotifHostWait::MotifHostWait(Widget parent, std::function<void()> hold, std::function<void()> release)
    : parent_(parent), hold_(std::move(hold)), release_(std::move(release)) {
  setHostFetchWaiter(this);
}

MotifHostWait::~MotifHostWait() {
  setHostFetchWaiter(nullptr);
  if (timer_) XtRemoveTimeOut(timer_);
}

void MotifHostWait::woke(XtPointer, int* fd, XtInputId*) {
  char bytes[16];
  // Takes the bytes out, since Xt calls back for as long as the descriptor is readable.
  if (read(*fd, bytes, sizeof bytes) < 0) {
    // Nothing to take: the wait asks its question again all the same.
  }
}

void MotifHostWait::late(XtPointer client, XtIntervalId*) {
  MotifHostWait* self = static_cast<MotifHostWait*>(client);
  // Xt has already dropped a timeout that fired; zero keeps wait() and the destructor from
  // removing its id again.
  self->timer_ = 0;
  if (!self->dialog.dialog) {
    self->dialog.title = "Acquisition Host";
    self->dialog.cancelLabel = "Stop";
    self->dialog.modal = 0;  // the window's menus stay usable
    self->dialog.clientData = self;
    self->dialog.cancelCallback = [](VwWorkingDialog*, void* c) { static_cast<MotifHostWait*>(c)->stop(); };
    self->dialog.create(self->parent_, "hostWaitDialog");
    self->dialog.hideOkButton();
    self->dialog.hideHelpButton();
  }
  self->dialog.setMessage("Waiting for the acquisition host...");
  self->dialog.show();
}

bool MotifHostWait::wait(int wake, const std::function<bool()>& finished) {
  if (waiting_) {
    VtReportError("Another channel frame is still being fetched.");
    return false;
  }
  waiting_ = true;
  stopped_ = false;
  XtAppContext app = XtWidgetToApplicationContext(parent_);
  const XtInputId input = XtAppAddInput(app, wake, XtPointer(XtInputReadMask), woke, this);
  timer_ = XtAppAddTimeOut(app, kDialogDelayMs, late, this);
  if (hold_) hold_();
  while (!stopped_ && !finished()) XtAppProcessEvent(app, XtIMAll);
  XtRemoveInput(input);
  if (timer_) XtRemoveTimeOut(timer_);
  timer_ = 0;
  if (dialog.dialog) dialog.hide();
  // Runs with waiting_ still set, so a wait started from the release would be refused.
  if (release_) release_();
  waiting_ = false;
  return !stopped_;
}
