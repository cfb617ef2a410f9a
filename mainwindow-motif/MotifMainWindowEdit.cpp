// The Edit menu: Undo and Redo naming the command they take back or do
// again, greyed with nothing to do, and the history, a list of the steps
// that goes back or on several at a click. The keys are accelerators, so
// in a text field they edit the text as every hot key does.
#include <Xm/CascadeBG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include <algorithm>
#include <iostream>

#include "app/UndoRecorder.h"
#include "mainwindow-motif/MenuButtons.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "widgets/VwArgList.h"

typedef MotifMainWindow::Impl MW;

namespace {

// The list shows this many steps either side of the position.
constexpr int kHistoryShown = 20;

void setLabel(Widget w, const std::string& text) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
  XtVaSetValues(w, XmNlabelString, s, nullptr);
  XmStringFree(s);
}

}  // namespace

void MW::_buildEditMenu(Widget pane) {
  ButtonSpec<MW> undo("Undo", "undoButton", this);
  undo.command(&MW::undoCommand).keyText("Ctrl-Z").key("Ctrl<Key>z");
  undoButton = undo.create(pane);
  XtManageChild(undoButton);
  ButtonSpec<MW> redo("Redo", "redoButton", this);
  redo.command(&MW::redoCommand).keyText("Ctrl-Shift-Z").key("Ctrl Shift<Key>z");
  redoButton = redo.create(pane);
  XtManageChild(redoButton);
  XtManageChild(XmCreateSeparator(pane, const_cast<char*>("separator"), nullptr, 0));
  undoHistoryPane = XmCreatePulldownMenu(pane, const_cast<char*>("undoHistoryPulldown"), nullptr, 0);
  VwArgList args;
  args.add(XmNsubMenuId, XtArgVal(undoHistoryPane));
  args.add(XmNlabelString, XtArgVal(args.addXmString("History")));
  undoHistoryCascade = XmCreateCascadeButtonGadget(pane, const_cast<char*>("undoHistoryCascade"), args.args(),
                                                   Cardinal(args.count()));
  // Filled as it opens: the entries of a shown list are never destroyed
  // under the pointer.
  addCallback(undoHistoryCascade, XmNcascadingCallback, &MW::_fillUndoHistory);
  XtManageChild(undoHistoryCascade);
  undoHistoryChanged();
}

void MW::_buildEditKeys(Widget pane) {
  // Ctrl-Y, the other common key for Redo, without a second menu entry.
  ButtonSpec<MW> redo("Redo", "redoKeyButton", this);
  redo.command(&MW::redoCommand).key("Ctrl<Key>y");
  XtManageChild(redo.create(pane));
}

void MW::undoCommand() {
  if (!undoStep()) return;
  _updateGlobIdField();
}

void MW::redoCommand() {
  if (!redoStep()) return;
  _updateGlobIdField();
}

void MW::_menuCommandStarting() {
  // The command is named by its entry, without the dots of a dialog.
  XmString label = nullptr;
  XtVaGetValues(callbackWidget(), XmNlabelString, &label, nullptr);
  char* text = label ? static_cast<char*>(XmStringUnparse(label, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                          nullptr, 0, XmOUTPUT_ALL))
                     : nullptr;
  std::string name = text ? text : "";
  XtFree(text);
  XmStringFree(label);
  while (!name.empty() && name.back() == '.') name.pop_back();
  startUndoStep(name.c_str());
}

bool MW::undoHeld() { return trackStep != 0 || autoIdStep != 0 || frameLoops > 0 || workDialog.isShown(); }

void MW::undoHistoryChanged() {
  if (!undoButton) return;
  const UndoHistory* h = undoRecorder ? &undoRecorder->history : nullptr;
  const std::string undoName = h ? h->undoName() : std::string();
  const std::string redoName = h ? h->redoName() : std::string();
  setLabel(undoButton, undoName.empty() ? "Undo" : "Undo " + undoName);
  setLabel(redoButton, redoName.empty() ? "Redo" : "Redo " + redoName);
  XtSetSensitive(undoButton, !undoName.empty());
  XtSetSensitive(redoButton, !redoName.empty());
  XtSetSensitive(undoHistoryCascade, h && h->count() > 0);
}

void MW::showUndoNote(const std::string& note) {
  MainWindow::Impl::showUndoNote(note);
  // Only a command too large to be undone at all is told in a box: it is
  // rare, and the operator may want to save first next time. Steps dropped
  // for room and a history begun again go to standard error.
  if (note.find("cannot be undone") != std::string::npos && note.find("history starts") == std::string::npos)
    showError(VtStr(note.c_str()));
}

void MW::_fillUndoHistory() {
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(undoHistoryPane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  std::vector<Widget> old(children, children + count);
  for (Widget w : old) XtDestroyWidget(w);
  if (!undoRecorder) return;
  recordUndoStep();
  const UndoHistory& h = undoRecorder->history;
  const std::vector<std::string> names = h.names();
  const int at = int(h.position());
  auto add = [this](const std::string& label, int position) {
    ButtonSpec<MW> b(label.c_str(), "undoHistoryEntry", this);
    b.callback(&MW::_undoHistoryEntryChosen);
    b.resources.add(XmNuserData, XtArgVal(position));
    XtManageChild(b.create(undoHistoryPane));
  };
  // Newest first: the steps that are done, each undone with those after it;
  // then the steps undone, each redone with those before it.
  for (int i = int(names.size()); i > at; --i)
    if (i - at <= kHistoryShown) add("Redo to " + names[size_t(i) - 1], i);
  if (at < int(names.size()) && at > 0)
    XtManageChild(XmCreateSeparator(undoHistoryPane, const_cast<char*>("separator"), nullptr, 0));
  for (int i = at; i > 0 && at - i < kHistoryShown; --i) add("Undo to before " + names[size_t(i) - 1], i - 1);
}

void MW::_undoHistoryEntryChosen() {
  XtPointer position = nullptr;
  XtVaGetValues(callbackWidget(), XmNuserData, &position, nullptr);
  moveUndoHistoryTo(size_t(reinterpret_cast<intptr_t>(position)));
  _updateGlobIdField();
}

void MW::_undoHistorySizeChanged(VwScaleText* scale, void* data) {
  // The bound takes effect when the change is recorded, as any option's.
  static_cast<MW*>(data)->undoHistoryMiB = int(scale->scaleValue());
}

void MW::undoHistoryOptions() {
  if (!undoHistoryDialog.dialogWidget()) {
    undoHistoryDialog.setTitle("Undo History (MiB)");
    undoHistoryDialog.scale.changeHook = &MW::_undoHistorySizeChanged;
    undoHistoryDialog.scale.userData = this;
    _createOnce(undoHistoryDialog, mainForm, "undoHistoryDlg");
  }
  undoHistoryDialog.scale.setRange(16, 4096, std::min(std::max(undoHistoryMiB, 16), 4096));
  undoHistoryDialog.show();
}
