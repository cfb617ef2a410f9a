// Unsaved work: the question before the project goes (Exit, the window
// manager's close, New, Open Project), File > Save Project, and the title's
// mark, looked at again shortly after each of the operator's inputs.
#include <X11/Xatom.h>
#include <Xm/Protocols.h>

#include <set>

#include "mainwindow-motif/MotifMainWindow.h"
#include "widgets/VwMessageBox.h"

namespace {

// The main windows alive; the dispatcher below is shared by the process.
std::set<MotifMainWindow::Impl*>& watchedWindows() {
  static std::set<MotifMainWindow::Impl*> windows;
  return windows;
}

constexpr int kWatchedTypes[] = {KeyPress, KeyRelease, ButtonPress, ButtonRelease, ClientMessage};
XtEventDispatchProc previousDispatchers[LASTEvent] = {};

// Every input goes on to its widget as before; afterwards, each window
// looks at its changes again once the input has settled.
Boolean dispatchAndWatch(XEvent* event) {
  XtEventDispatchProc previous = previousDispatchers[event->type];
  const Boolean handled = previous ? previous(event) : False;
  for (MotifMainWindow::Impl* w : watchedWindows()) w->scheduleUnsavedMarkCheck();
  return handled;
}

// Long enough for a burst of keys to cost one look, short enough to seem
// immediate.
constexpr unsigned long kMarkCheckDelayMs = 150;

}  // namespace

void MotifMainWindow::Impl::_watchInput(Widget shell) {
  if (!shell) {
    if (watchedShell) XtRemoveCallback(watchedShell, XmNdestroyCallback, _watchedShellDestroyed, this);
    watchedShell = nullptr;
    watchedWindows().erase(this);
    if (unsavedMarkTimer) XtRemoveTimeOut(unsavedMarkTimer);
    unsavedMarkTimer = 0;
    return;
  }
  Display* display = XtDisplay(shell);
  for (int type : kWatchedTypes) {
    if (previousDispatchers[type] && previousDispatchers[type] != dispatchAndWatch) continue;
    XtEventDispatchProc old = XtSetEventDispatcher(display, type, dispatchAndWatch);
    if (old != dispatchAndWatch) previousDispatchers[type] = old;
  }
  watchedWindows().insert(this);
  // A shell destroyed before the window's end takes its pending look with
  // it: the look would set the title of a widget that is gone.
  watchedShell = shell;
  XtAddCallback(shell, XmNdestroyCallback, _watchedShellDestroyed, this);
  // The window manager's close asks as Exit does instead of destroying the
  // shell at once.
  XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
  Atom deleteWindow = XmInternAtom(display, const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(shell, deleteWindow, _windowManagerClose, this);
}

void MotifMainWindow::Impl::_watchedShellDestroyed(Widget, XtPointer client, XtPointer) {
  Impl* w = static_cast<Impl*>(client);
  w->watchedShell = nullptr;
  w->_watchInput(nullptr);
}

void MotifMainWindow::Impl::scheduleUnsavedMarkCheck() {
  if (unsavedMarkTimer || !mainForm) return;
  unsavedMarkTimer =
      XtAppAddTimeOut(XtWidgetToApplicationContext(mainForm), kMarkCheckDelayMs, _unsavedMarkCheck, this);
}

void MotifMainWindow::Impl::_unsavedMarkCheck(XtPointer client, XtIntervalId*) {
  Impl* w = static_cast<Impl*>(client);
  w->unsavedMarkTimer = 0;
  // A command still at work is looked at again until it ends, so that its
  // step comes whole; then the input's changes become a step of the history.
  if (w->undoHeld()) {
    w->scheduleUnsavedMarkCheck();
    return;
  }
  w->recordUndoStep();
  w->refreshUnsavedMark();
}

void MotifMainWindow::Impl::_windowManagerClose(Widget, XtPointer client, XtPointer) {
  static_cast<Impl*>(client)->exitCommand();
}

MainWindow::Impl::SaveChangesAnswer MotifMainWindow::Impl::askSaveChanges(const VtStr& question) {
  // Closing the box is Cancel: nothing goes that was not let go.
  switch (VwAskQuestion(mainForm, question.chars(), "Save", "Don't Save", "Cancel", 50)) {
    case 1:
      return kSaveChanges;
    case 0:
      return kDropChanges;
    default:
      return kKeepChanges;
  }
}

bool MotifMainWindow::Impl::saveProjectToItsPath() {
  if (projectPath.isNull()) return _saveProjectAsking();
  return saveProjectAs(projectPath);
}

void MotifMainWindow::Impl::saveProjectCommand() { saveProjectToItsPath(); }

void MotifMainWindow::Impl::exitCommand() {
  if (mayDropProject("exiting")) endProcess(0);
}
