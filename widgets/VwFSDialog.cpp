/*
 * Lets the user pick files by browsing folders, typing a path or filter, or choosing a folder from
 * the history. The current folder, the two name patterns and the selection are the shared state;
 * most callbacks change part of it and then refresh, which checks the folder, lists it and refills
 * both lists and the text fields. After a refresh the folder ends in a slash, so a name can be
 * appended directly; a null folder stands for the default one. Hiding an accepted dialog records
 * its folder in the history.
 */
#include "widgets/VwFSDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStrMatcher.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

// 1 sorts by name, 2 by modification time with the newest first. Each dialog copies the value when
// it is constructed, so a later change reaches only dialogs built afterwards.
int VwFSDialog::defaultSortMode = 1;

namespace {

bool endsWithSlash(const VtStr& s) { return !s.isEmpty() && s.chars()[s.length() - 1] == '/'; }
VtStr trimmed(VtStr s) {
  s.trimLeft();
  s.trimRight();
  return s;
}
// The user must be able both to enter the folder (X_OK) and to list it (R_OK); a folder with only
// one of the two is refused.
bool usableDirectory(const VtStr& d) {
  return VtIsDirectory(d.chars()) && access(d.chars(), X_OK) == 0 && access(d.chars(), R_OK) == 0;
}
void bell(Widget w) {
  if (w) XBell(XtDisplay(w), 100);
}
// The process-wide chain put aside while the library or the configuration
// runs: nothing they report stays pending.
struct ChainGuard {
  ChainGuard() : saved(VtGlobalExceptionHandler()) { VtGlobalExceptionHandler().clear(); }
  ~ChainGuard() { VtGlobalExceptionHandler() = saved; }
  VtExceptionHandler saved;
};

}  // namespace

VwFSDialog::VwFSDialog() : VwFSDialog(VtStr("Default")) {}

VwFSDialog::VwFSDialog(const VtStr& c) : VuFSDialog(c), sortMode(defaultSortMode) {
  VwDialogBase::setTitle("Select File");
  setButtons(2);
  setMargin(2);
  setResizable(true);
}

bool VwFSDialog::showHidden() const { return showHiddenToggle && XmToggleButtonGetState(showHiddenToggle); }

// While hidden files are shown, each file row starts with a two-character mark, "H " or two
// spaces, which is cut off here: "H notes.txt" gives "notes.txt". This relies on the rows having
// been built under the toggle's present state, which the toggle's callback ensures by refreshing.
VtStr VwFSDialog::itemName(const char* text) const {
  if (!text) return VtStr();
  if (showHidden() && strlen(text) >= 2) return VtStr(text + 2);
  return VtStr(text);
}

bool VwFSDialog::hasDirItem(const VtStr& name) { return dirList.keyedList()->itemExists(name.chars()); }
bool VwFSDialog::hasFileItem(const VtStr& name) { return fileList.keyedList()->itemExists(name.chars()); }

void VwFSDialog::selectDirItem(const VtStr& name) {
  dirList.keyedList()->selectItem(name.chars(), true);
  dirList.buttons.updateButtons();
  dirList.makeSelectionVisible();
}

void VwFSDialog::selectFileItem(const VtStr& name) {
  fileList.keyedList()->selectItem(name.chars(), true);
  fileList.buttons.updateButtons();
  fileList.makeSelectionVisible();
}

void VwFSDialog::clearHistoryItems() { historyBox.clear(); }
void VwFSDialog::addHistoryItem(const VtStr& text, int key) {
  historyBox.addItem(text.chars(), reinterpret_cast<void*>(intptr_t(key)));
}
void VwFSDialog::selectHistoryItem(const VtStr& text) { historyBox.selectText(text.chars(), false); }

// The inner block ends the guard before the history box is refreshed, so the pending chain is back
// in place by then. A hidden dialog needs no refresh, because show refills the box.
void VwFSDialog::recordDirectory(const VtStr& d) {
  {
    ChainGuard guard;
    VtDirHistLib::instance()->addEntry(context, d);
  }
  if (isShown()) refreshHistory();
}

// Brings the path to the slash-ended form: "/usr" becomes "/usr/" and an empty path "/". With
// force the folder is taken unchecked and is not recorded.
void VwFSDialog::assignDirectory(const VtStr& path, bool force, bool noRecord) {
  VtStr q = path.isEmpty() ? VtStr("/") : (endsWithSlash(path) ? path : path + "/");
  if (force) {
    directory_ = q;
    return;
  }
  const bool accepted = usableDirectory(q);
  // An unusable folder is replaced by the default, and the replacement is not recorded in the
  // history, since the user did not choose it.
  directory_ = accepted ? q : defaultDirectory();
  if (isCreated() && accepted && !noRecord) recordDirectory(directory_);
}

void VwFSDialog::setDirectory(const VtStr& path, bool force) { assignDirectory(path, force, false); }

void VwFSDialog::setFileName(const VtStr& pattern) {
  fileNamePattern = pattern;
  // Before creation there is no filter field to write to, so the pattern is only stored; the first
  // refresh puts it there. After creation only the field changes here, and the lists wait for the
  // next refresh.
  if (!isCreated()) return;
  if (directory_.isNull()) directory_ = defaultDirectory();
  XmTextFieldSetString(filterText, const_cast<char*>((directory_ + fileNamePattern).chars()));
}

// The text field wins over the stored selection, so a path typed by hand counts. Callers that
// allow several files need selectedPaths, because the field then holds "<multiple>".
const VtStr& VwFSDialog::selectedPath() {
  VtStr t;
  if (selectionText) VwGetTextFieldString(t, selectionText);
  selection = trimmed(t);
  return selection;
}

// True only when the user agreed and the folder was made. A refusal and a failure both give false,
// but only the failure is reported.
bool VwFSDialog::askCreateDirectory(Widget parent, const VtStr& d) {
  VtStr question;
  question.format("Directory \"%s\" does not exist, create it?", d.chars());
  if (VwAskYesNo(parent, question.chars()) != 1) return false;
  VtStr reason;
  if (!VtMakeDirectories(d, &reason)) {
    VtGlobalExceptionHandler().clear();
    if (!reason.isNull()) VtReportErrorStr(reason);
    // Reported after the reason, so this becomes the newest entry and the dialog's summary, with
    // the reason behind "Show Details". Clearing the chain first keeps unrelated entries out of
    // it.
    VtReportError("Unable to create \"%s\".", d.chars());
    VwReportPendingError(parent);
    return false;
  }
  return true;
}

void VwFSDialog::refresh() { refreshLists(true); }

// Brings directory_ into a listable form, then rebuilds the fields and both lists from it. Each
// test that rejects the folder sets it to null, and the default then takes its place.
// reportUnlisted says whether a folder that cannot be read is reported to the user.
void VwFSDialog::refreshLists(bool reportUnlisted) {
  if (!isCreated()) return;
  if (!directory_.isNull()) {
    if (directory_.isEmpty()) {
      bell(filterText);
      directory_ = VtStr();
    } else if (VtFileIsMissing(directory_.chars())) {
      // The question is put only while the dialog is shown; a hidden dialog silently goes to the
      // default folder.
      if (!(isShown() && askCreateDirectory(filterText, directory_))) directory_ = VtStr();
    } else if (!VtIsDirectory(directory_.chars())) {
      bell(filterText);
      directory_ = VtStr();
    } else if (directory_.chars()[0] != '/') {
      directory_ = VtAbsolutePath(directory_, nullptr);
    }
  }
  if (directory_.isNull()) directory_ = defaultDirectory();
  if (!endsWithSlash(directory_)) directory_ += "/";
  // This may move directory_ back to another folder, so the filter field, the selection field and
  // the folder's configuration must all be filled after it.
  VtDArray<VtStr> names = listDirectory(reportUnlisted);
  if (dirNamePattern.isNull()) dirNamePattern = "*";
  if (fileNamePattern.isNull() || strchr(fileNamePattern.chars(), '/')) fileNamePattern = "*";
  XmTextFieldSetString(filterText, const_cast<char*>((directory_ + fileNamePattern).chars()));
  {
    VtStr t;
    VwGetTextFieldString(t, selectionText);
    t = trimmed(t);
    // A single file name is carried over to the new folder: "/a/x.c" becomes "/b/x.c" after a
    // change to "/b/". With several files selected, or when the field is empty or names a folder,
    // only the folder is written.
    const bool severalSelected = fileList.selectedItemCount() >= 2;
    if (!severalSelected && !t.isEmpty() && !endsWithSlash(t) && !VtIsDirectory(t.chars()))
      XmTextFieldSetString(selectionText, const_cast<char*>((directory_ + VtBaseName(t)).chars()));
    else
      XmTextFieldSetString(selectionText, const_cast<char*>(directory_.chars()));
    // fileSelected locks the field while several files are selected; both lists are emptied below,
    // so it is unlocked again.
    VwSetTextFieldEditable(selectionText, true);
  }
  {
    ChainGuard guard;
    dirConfig.load(directory_);
  }
  VtStrMatcher dirMatcher, fileMatcher;
  dirMatcher.setPattern(dirNamePattern.chars(), true, false);
  fileMatcher.setPattern(fileNamePattern.chars(), true, false);
  VtDArray<VtStr> dirs, files;
  const bool hiddenShown = showHidden();
  const VtStr configName = VtDirConfig::fileName();
  // One look-up per name: a folder may hide a thousand names.
  std::unordered_set<std::string> hiddenNames;
  for (const VtStr& h : dirConfig.hidden) hiddenNames.insert(h.chars());
  for (int i = 0; i < names.count(); ++i) {
    const VtStr& name = names[i];
    const VtStr path = directory_ + name;
    // Skips names that cannot be reached, such as a symbolic link whose target is gone or a file
    // deleted since the listing.
    if (access(path.chars(), F_OK) != 0) continue;
    if (VtIsDirectory(path.chars())) {
      if (dirMatcher.matches(name.chars())) dirs.append(name);
    } else if (fileMatcher.matches(name.chars()) && !(name == configName)) {
      const bool hidden = hiddenNames.count(name.chars()) != 0;
      // Without "Show Hidden" a hidden file is left out and the others appear as plain names. With
      // it each name gets its mark, so "a.c" becomes "H a.c" when hidden and "  a.c" when not;
      // itemName undoes this.
      if (!hiddenShown) {
        if (!hidden) files.append(name);
      } else {
        files.append((hidden ? VtStr("H ") : VtStr("  ")) + name);
      }
    }
  }
  dirList.keyedList()->deleteAllItems();
  dirList.buttons.updateButtons();
  VtDArray<VtStr> dirItems;
  // The parent entry is added outside the pattern test, so the user can go up whatever the folder
  // pattern is. The root has no parent to offer.
  if (!(directory_ == "/")) dirItems.append("..");
  for (int i = 0; i < dirs.count(); ++i) dirItems.append(dirs[i]);
  VtDArray<void*> noKeys;
  noKeys.setCount(dirItems.count());
  dirList.appendItems(dirItems, noKeys);
  fileList.keyedList()->deleteAllItems();
  fileList.buttons.updateButtons();
  VtDArray<void*> fileKeys;
  fileKeys.setCount(files.count());
  fileList.appendItems(files, fileKeys);
}

// Lists directory_, and on failure moves directory_ to the folder listed last, or to the default
// if there is none or it is the one that just failed. If "/b/" cannot be read after "/a/" was
// listed, the error is shown and "/a/" is listed again.
VtDArray<VtStr> VwFSDialog::listDirectory(bool report) {
  const int sort = sortMode == 2 ? VT_SORT_NEWEST : VT_SORT_NAME;
  // Failures are collected in a local handler, so they reach the user only when report is set and
  // do not stay pending in the process-wide chain.
  VtExceptionHandler why;
  VtDArray<VtStr> names = VtListDirectory(directory_, VT_LIST_ALL, sort, nullptr, &why);
  if (why.hasMessages()) {
    // An empty list would tell the user the folder is empty: it is said
    // instead, and the folder listed before stays.
    const VtStr unlisted = directory_;
    const bool back = !listedDirectory_.isNull() && !(listedDirectory_ == unlisted);
    // Set before the report, whose modal wait dispatches events: a callback that runs meanwhile
    // already finds the fallback folder.
    directory_ = withTrailingSlash(back ? listedDirectory_ : defaultDirectory());
    if (report && isShown()) VwReportHandlerErrors(why, filterText);
    // The fallback is the folder that just failed, so a second attempt would gain nothing.
    // listedDirectory_ is changed only after a successful listing.
    if (directory_ == unlisted) return names;
    why.clear();
    names = VtListDirectory(directory_, VT_LIST_ALL, sort, nullptr, &why);
    if (why.hasMessages()) return names;
  }
  listedDirectory_ = directory_;
  return names;
}

// Goes to the folder of path, selects the path in the lists and writes it to the selection field.
// With deferWhileHidden a hidden dialog only stores the selection and fills the field.
void VwFSDialog::selectPath(const VtStr& path, bool deferWhileHidden) {
  selection = path;
  if (!(deferWhileHidden && !isShown()) && isCreated()) {
    const bool isDir = VtIsDirectory(path.chars());
    const VtStr q = directoryOf(path, isDir);
    bool refreshed = false;
    if (VtFileExists(q.chars()) || (isDir && !(path == directory_))) {
      directory_ = q;
      refresh();
      refreshed = true;
    }
    if (path.isEmpty() || (!endsWithSlash(path) && !isDir)) {
      // For a file path, refreshed is still false here only when its folder does not exist. The
      // refresh then offers to create the folder if the dialog is shown, or else falls back to the
      // default.
      if (!hasFileItem(VtBaseName(path)) && !refreshed) {
        directory_ = q;
        fileNamePattern = "*";
        refresh();
      }
    }
    if (!path.isNull()) selectInLists(path);
    recordDirectory(q);
    if (historyBox.list.keyedList() && historyBox.list.keyedList()->itemExists(q.chars()))
      historyBox.selectText(q.chars(), false);
  }
  // Written last, because refresh puts its own text in this field.
  if (selectionText && !selection.isNull())
    XmTextFieldSetString(selectionText, const_cast<char*>(selection.chars()));
}

void VwFSDialog::show() {
  if (firstShow) {
    firstShow = false;
    startDirectory = directory_;
  }
  if (sortByNameToggle) {
    // The last argument suppresses the callback, so bringing the toggles in line with sortMode
    // does not start sortChanged.
    XmToggleButtonSetState(sortByNameToggle, sortMode == 1, False);
    XmToggleButtonSetState(sortByModTimeToggle, sortMode == 2, False);
  }
  // Rebuilt at each show, so folders that have vanished or become unreadable since the last time
  // are no longer offered.
  historyBox.clear();
  {
    VtList<VtStr> entries;
    VtDirHistLib::instance()->entries(context, entries);
    for (int i = 0; i < entries.count(); ++i)
      if (usableDirectory(*entries.at(i))) historyBox.addItem(entries.at(i)->chars(), nullptr);
    if (!directory_.isNull() && historyBox.list.keyedList()->itemExists(directory_.chars()))
      historyBox.selectText(directory_.chars(), false);
  }
  // The dialog must be up before the steps below: the question about a missing folder is asked
  // over it, and refreshLists asks and reports only while it is shown.
  VwDialogBase::show();
  // A folder behind one the user may not enter is there: it is not offered
  // for creation.
  if (directory_.isNull() || !VtFileIsMissing(directory_.chars()) ||
      askCreateDirectory(filterText, directory_)) {
    if (selection.isNull()) {
      if (directory_.isNull()) directory_ = defaultDirectory();
      selection = directory_;
    }
    XmTextFieldSetString(selectionText, const_cast<char*>(selection.chars()));
    selectPath(selection, false);
  } else {
    // When the default is the very folder just declined, listing it must
    // not ask the same question a second time.
    const VtStr declined = withTrailingSlash(directory_);
    directory_ = defaultDirectory();
    // A null folder skips the missing-folder test in refreshLists, which then takes the default
    // without a question.
    if (directory_ == declined) directory_ = VtStr();
    // Nor tell the user it is missing.
    refreshLists(!directory_.isNull());
  }
  XmProcessTraversal(selectionText, XmTRAVERSE_CURRENT);
}

void VwFSDialog::hide() {
  // Only an accepted dialog records its folder; changeDirectory does not, so folders merely passed
  // through while browsing stay out of the history.
  if (accepted && !directory_.isNull()) recordDirectory(directory_);
  if (historyBox.popupUp) historyBox.popdown(false);
  VwDialogBase::hide();
}

// Rereads the field, so a path typed without pressing Enter is the one checked. If its folder is
// missing and is not created, OK is refused before the hook is asked.
bool VwFSDialog::okAllowed() {
  selectedPath();
  const VtStr dir = VtDirName(selection);
  if (!dir.isNull() && VtFileIsMissing(dir.chars()) && !askCreateDirectory(selectionForm, dir)) return false;
  // The qualified name selects the data meant for the dialog's hooks, not the client data of the
  // widget callback.
  return okCheckHook ? okCheckHook(this, VwDialog<VwFSDialog>::clientData) : true;
}

namespace {
Widget textField(Widget parent, const char* name, VwArgList& a) {
  a.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  Widget w = VwCreateManagedWidgetArgs(XmCreateTextField, parent, name, a);
  VwSetTextFieldEditable(w, true);
  return w;
}
Widget label(Widget parent, const char* name, const char* text) {
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(a.addXmString(text))).attachForm("LT");
  return VwCreateManagedWidgetArgs(XmCreateLabel, parent, name, a);
}
// With no indicator drawn, the fill colour is what shows that the toggle is set.
Widget flatToggle(Widget parent, const char* name, const char* text, bool set) {
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(a.addXmString(text))).add(XmNset, Boolean(set)).add(XmNindicatorOn, False);
  a.add(XmNfillOnSelect, True)
      .add(XmNshadowThickness, 1)
      .add(XmNhighlightThickness, 1)
      .add(XmNmarginHeight, 0);
  return VwCreateManagedWidgetArgs(XmCreateToggleButton, parent, name, a);
}
}  // namespace

// The history is attached to the top, the filter below it and the selection to the bottom; the two
// lists take the space between. A form must exist before another can be attached to it, which is
// why the selection form and the optional child area are created before the paned lists.
void VwFSDialog::createContents(Widget area) {
  VwArgList hf;
  hf.attachForm("LRT");
  Widget histForm = VwCreateWidgetArgs(XmCreateForm, area, "dirHistForm", hf);
  Widget histLabel = label(histForm, "dirHistLabel", "Dir History");
  Pixel bg = 0;
  XtVaGetValues(histForm, XmNbackground, &bg, nullptr);
  historyBox.hasBackground = 1;
  historyBox.background = bg;
  historyBox.cursorToEnd = 1;
  historyBox.selectionCallback = historySelected;
  historyBox.clientData = this;
  historyBox.alwaysNotify = 1;
  historyBox.editable = 1;
  VwArgList cb;
  cb.attachForm("LR").attachWidget("T", histLabel);
  historyBox.create(histForm, "dirHistComboBox", cb);
  {
    VtList<VtStr> entries;
    VtDirHistLib::instance()->entries(context, entries);
    for (int i = 0; i < entries.count(); ++i)
      if (!historyBox.list.keyedList()->itemExists(entries.at(i)->chars()))
        historyBox.addItem(entries.at(i)->chars(), nullptr);
  }
  // A folder set before creation was not recorded by assignDirectory, so that is made up for here.
  if (!directory_.isNull()) recordDirectory(directory_);
  historyBox.manage();
  // Managed only after its children exist, so the form is laid out once instead of after each
  // addition.
  XtManageChild(histForm);

  VwArgList ff;
  ff.add(XmNwidth, 700).attachForm("LR").attachWidget("T", histForm);
  filterForm = VwCreateWidgetArgs(XmCreateForm, area, "filterForm", ff);
  Widget filterLabel = label(filterForm, "filterLabel", "Filter");
  VwArgList ft;
  ft.attachForm("LR").attachWidget("T", filterLabel);
  filterText = textField(filterForm, "filterText", ft);
  addCallback(filterText, XmNactivateCallback, &VwFSDialog::filterActivated);
  XtManageChild(filterForm);

  VwArgList sf;
  sf.attachForm("LRB");
  selectionForm = VwCreateWidgetArgs(XmCreateForm, area, "selectionForm", sf);
  Widget selectionLabel = label(selectionForm, "selectionLabel", "Selection");
  VwArgList st;
  st.attachForm("LR").attachWidget("T", selectionLabel);
  selectionText = textField(selectionForm, "selectionText", st);
  addCallback(selectionText, XmNactivateCallback, &VwFSDialog::selectionActivated);
  XtManageChild(selectionForm);

  if (hasExtraArea) {
    VwArgList ca;
    ca.attachForm("LR").attachWidget("B", selectionForm);
    childAreaWidget = VwCreateManagedWidgetArgs(XmCreateForm, area, "childArea", ca);
  }
  VwArgList pw;
  pw.attachForm("LR")
      .attachWidget("T", filterForm)
      .attachWidget("B", childAreaWidget ? childAreaWidget : selectionForm);
  sashForm.create(area, "panedWindow", pw);

  dirList.title.title = "Dirs";
  dirList.visibleItems = 25;
  dirList.leftOffset = dirList.rightOffset = dirList.topOffset = dirList.bottomOffset = 0;
  // Selecting a folder only previews it in the filter field; the default action, set below, is
  // what changes to it.
  dirList.browseHook = dirSelected;
  dirList.browseData = this;
  dirList.buttons.defaultActionHook = dirActivated;
  dirList.buttons.defaultActionData = this;
  VwArgList dl;
  dl.attachForm("LRTB");
  dirList.create(sashForm.leftForm, "dirList", dl);
  {
    Widget titleForm = dirList.title.form;
    VwArgList nb;
    nb.add(XmNlabelString, XtArgVal(nb.addXmString("New"))).add(XmNmarginHeight, 0).attachForm("RTB");
    nb.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
    Widget newBtn = VwCreateManagedWidgetArgs(XmCreatePushButton, titleForm, "newDirBtn", nb);
    addCallback(newBtn, XmNactivateCallback, &VwFSDialog::newDirectory);
    VwArgList dt;
    dt.add(XmNcolumns, 4).add(XmNmarginHeight, 0).attachWidgetOffset("L", dirList.title.titleLabel, 5);
    dt.attachWidgetOffset("R", newBtn, 5).attachForm("T");
    dirsText = textField(titleForm, "dirsText", dt);
    XmTextFieldSetString(dirsText, const_cast<char*>("*"));
    addCallback(dirsText, XmNactivateCallback, &VwFSDialog::dirPatternActivated);
    // The title label no longer reaches to the right edge, which leaves room for the pattern field
    // and the New button.
    if (dirList.title.titleLabel)
      XtVaSetValues(dirList.title.titleLabel, XmNrightAttachment, XmATTACH_NONE, nullptr);
  }
  dirList.manage();

  fileList.title.title = "Files";
  fileList.visibleItems = 25;
  fileList.leftOffset = fileList.rightOffset = fileList.topOffset = fileList.bottomOffset = 0;
  // Read while the list is built, so multipleSelection must be set before create. Each selection
  // type has its own hook, but both lead to fileSelected.
  if (multipleSelection) {
    fileList.selectionType = 3;
    fileList.extendedHook = fileSelected;
    fileList.extendedData = this;
  } else {
    fileList.selectionType = 1;
    fileList.browseHook = fileSelected;
    fileList.browseData = this;
  }
  fileList.buttons.defaultActionHook = fileActivated;
  fileList.buttons.defaultActionData = this;
  VwArgList fl;
  fl.attachForm("LRTB");
  fileList.create(sashForm.rightForm, "fileList", fl);
  XtAddEventHandler(fileList.widget(), ButtonPressMask, False, fileListButtonPressed, this);
  {
    Widget titleForm = fileList.title.form;
    VwArgList rb;
    rb.add(XmNorientation, XmHORIZONTAL)
        .add(XmNpacking, XmPACK_COLUMN)
        .add(XmNmarginHeight, 0)
        .attachForm("TR");
    Widget radio = VwCreateWidgetArgs(XmCreateRadioBox, titleForm, "sortByRadioBox", rb);
    sortByNameToggle = flatToggle(radio, "sortByNameToggle", "Name", sortMode == 1);
    sortByModTimeToggle = flatToggle(radio, "sortByModTimeToggle", "Time", sortMode == 2);
    VwStyleToggle(sortByNameToggle, true);
    VwStyleToggle(sortByModTimeToggle, true);
    // In a radio box, choosing either toggle also changes this one, so a single callback covers
    // both directions.
    addCallback(sortByNameToggle, XmNvalueChangedCallback, &VwFSDialog::sortChanged);
    XtManageChild(radio);
    VwArgList sl;
    sl.add(XmNlabelString, XtArgVal(sl.addXmString("Sort By:"))).attachWidget("R", radio).attachForm("TB");
    Widget sortLabel = VwCreateManagedWidgetArgs(XmCreateLabel, titleForm, "sortByLabel", sl);
    VwArgList sh;
    sh.attachWidgetOffset("R", sortLabel, 10).attachForm("TB");
    sh.add(XmNlabelString, XtArgVal(sh.addXmString("Show Hidden")))
        .add(XmNset, False)
        .add(XmNindicatorOn, False);
    sh.add(XmNfillOnSelect, True)
        .add(XmNshadowThickness, 1)
        .add(XmNhighlightThickness, 1)
        .add(XmNmarginHeight, 0);
    showHiddenToggle = VwCreateManagedWidgetArgs(XmCreateToggleButton, titleForm, "showHiddenToggle", sh);
    addCallback(showHiddenToggle, XmNvalueChangedCallback, &VwFSDialog::refreshCallback);
    if (fileList.title.titleLabel)
      XtVaSetValues(fileList.title.titleLabel, XmNrightAttachment, XmATTACH_NONE, nullptr);
  }
  fileList.manage();
  sashForm.manage();
}

void VwFSDialog::refreshCallback() { refresh(); }

void VwFSDialog::selectionActivated() { okPressed(); }

void VwFSDialog::historySelected(VwComboBox2* box, void* client) {
  static_cast<VwFSDialog*>(client)->changeDirectory(box->text());
}

// Refreshes only if the folder really changed, so choosing the current one again costs nothing. An
// unusable target leads to the default folder, and the old selection is looked up again in the new
// lists.
void VwFSDialog::changeDirectory(const VtStr& target) {
  const VtStr before = directory_;
  assignDirectory(target, false, true);
  if (!(directory_ == before)) {
    refresh();
    if (!selection.isNull()) selectInLists(selection);
  }
}

namespace {
// Works out the folder that a row stands for, ending in a slash. From "/usr/lib/", "bin" gives
// "/usr/lib/bin/"; for ".." the last slash is cut first, so that the parent of "/usr/lib" is
// taken, giving "/usr/". No item gives the folder itself.
VtStr targetOf(const VtStr& directory, const char* item) {
  if (!item) return directory;
  if (strcmp(item, "..") == 0) {
    VtStr parent = VtDirName(directory.chop(1));
    if (parent.isNull()) parent = "/";
    return endsWithSlash(parent) ? parent : parent + "/";
  }
  VtStr t = directory + item;
  return endsWithSlash(t) ? t : t + "/";
}
}  // namespace

void VwFSDialog::dirSelected(VwList* list, void* client) {
  auto* d = static_cast<VwFSDialog*>(client);
  const VtStr target = targetOf(d->directory_, list->keyedList()->firstSelectedText());
  XmTextFieldSetString(d->filterText, const_cast<char*>((target + d->fileNamePattern).chars()));
  d->dirSelectionChanged();
}

void VwFSDialog::dirActivated(VwList* list, void* client, VwList*) {
  auto* d = static_cast<VwFSDialog*>(client);
  if (!list->hasSelection()) return;
  d->changeDirectory(targetOf(d->directory_, list->keyedList()->firstSelectedText()));
}

// Keeps selection and its field in step with the list: no file gives the folder, one file its full
// path, and several a null selection with a locked "<multiple>" that cannot be edited into a path.
void VwFSDialog::fileSelected(VwList* list, void* client) {
  auto* d = static_cast<VwFSDialog*>(client);
  const int n = list->selectedItemCount();
  if (n == 0) {
    d->selection = d->directory_;
    XmTextFieldSetString(d->selectionText, const_cast<char*>(d->directory_.chars()));
    VwSetTextFieldEditable(d->selectionText, true);
  } else if (n == 1) {
    d->selection = d->directory_ + d->itemName(list->keyedList()->firstSelectedText());
    XmTextFieldSetString(d->selectionText, const_cast<char*>(d->selection.chars()));
    VwSetTextFieldEditable(d->selectionText, true);
  } else {
    d->selection = VtStr();
    XmTextFieldSetString(d->selectionText, const_cast<char*>("<multiple>"));
    VwSetTextFieldEditable(d->selectionText, false);
  }
  d->fileSelectionChanged();
}

void VwFSDialog::fileActivated(VwList*, void* client, VwList*) {
  static_cast<VwFSDialog*>(client)->okPressed();
}

VtDArray<VtStr> VwFSDialog::selectedPaths() {
  VtDArray<VtStr> out;
  VtDArray<VtStr> items = fileList.selectedItems();
  // With fewer than two rows selected the text field decides, so a name typed by hand is returned
  // even if no row matches it.
  if (items.count() < 2) {
    out.append(selectedPath());
    return out;
  }
  for (int i = 0; i < items.count(); ++i) out.append(VtJoinPath(directory_, itemName(items[i].chars())));
  return out;
}

VtStr VwFSDialog::resolveDirectory(const VtStr& candidate, bool* failed) {
  *failed = false;
  // The result of the question is not needed, because the next test looks at the disk: a folder
  // just created passes, a declined one fails and the current folder is kept.
  if (!candidate.isNull() && VtFileIsMissing(candidate.chars())) askCreateDirectory(filterForm, candidate);
  if (!candidate.isNull() && VtIsDirectory(candidate.chars())) return candidate;
  *failed = true;
  return directory_.isNull() ? defaultDirectory() : directory_;
}

void VwFSDialog::filterActivated() {
  VtStr t;
  VwGetTextFieldString(t, filterText);
  t = trimmed(t);
  bool failed = false;
  if (t.isEmpty()) {
    directory_ = VtStr();
    fileNamePattern = VtStr();
    failed = true;
  } else if (endsWithSlash(t)) {
    directory_ = resolveDirectory(t, &failed);
    // The text names only a folder, so a wildcard pattern is kept, while a plain file name from
    // the old folder gives way to "*".
    if (!strchr(fileNamePattern.chars(), '*') && !strchr(fileNamePattern.chars(), '?')) fileNamePattern = "*";
  } else {
    VtStr dir = VtDirName(t);
    if (!dir.isNull() && !endsWithSlash(dir)) dir += "/";
    directory_ = resolveDirectory(dir, &failed);
    fileNamePattern = VtBaseName(t);
  }
  if (failed) bell(filterText);
  refresh();
}

void VwFSDialog::dirPatternActivated() {
  VtStr t;
  VwGetTextFieldString(t, dirsText);
  t = trimmed(t);
  if (t.isEmpty()) {
    t = "*";
    XmTextFieldSetString(dirsText, const_cast<char*>("*"));
  }
  dirNamePattern = t;
  refresh();
}

void VwFSDialog::sortChanged() {
  const int mode = XmToggleButtonGetState(sortByNameToggle) ? 1 : 2;
  if (mode == sortMode) return;
  sortMode = mode;
  // Taken before selectPath, whose refresh empties the list. The refresh also brings the new
  // order; several selected files are not restored, only the folder.
  VtDArray<VtStr> paths = selectedPaths();
  selectPath(paths.count() == 1 ? paths[0] : directory_, true);
}

void VwFSDialog::newDirectory() {
  // Built on the first use and kept, so later calls only clear the old name and show it again.
  if (newDirDialog.isUncreated()) {
    newDirDialog.setTitle("New Directory");
    newDirDialog.valueLabel = "Name:";
    newDirDialog.columns = int16_t(30);
    newDirDialog.okFunction = createNewDirectory;
    newDirDialog.okClientData = this;
    newDirDialog.create(XtParent(callbackWidget()), "newDirDialog");
  }
  newDirDialog.setValue("");
  newDirDialog.show();
}

// The name dialog is hidden only after success, so the user can correct the name after an error.
// Existing folders and files are told apart to give each its own message.
bool VwFSDialog::createNewDirectory(VuStrDialog* dialog, void* client, void*) {
  auto* d = static_cast<VwFSDialog*>(client);
  Widget w = static_cast<Widget>(dialog->widget());
  const VtStr name = trimmed(dialog->value());
  if (name.isEmpty()) {
    VwShowError(w, "Enter a directory name.");
    return false;
  }
  const VtStr path = d->directory_ + name;
  if (VtIsDirectory(path.chars())) {
    VwShowError(w, "Directory already exists.");
    return false;
  }
  if (VtFileExists(path.chars())) {
    VwShowError(w, "A file with that name already exists.");
    return false;
  }
  VtStr reason;
  if (!VtMakeDirectories(path, &reason)) {
    // Shown with its reason: otherwise nothing would be pending to show.
    VtGlobalExceptionHandler().clear();
    if (!reason.isNull()) VtReportErrorStr(reason);
    VtReportError("Unable to create \"%s\".", path.chars());
    VwReportPendingError(w);
    return false;
  }
  dialog->hide();
  d->refresh();
  return true;
}

void VwFSDialog::fileListButtonPressed(Widget w, XtPointer client, XEvent* event, Boolean*) {
  auto* d = static_cast<VwFSDialog*>(client);
  const XButtonEvent& b = event->xbutton;
  // Only a plain right click opens the menu. Caps Lock and similar lock states are not in the
  // mask, so they do not prevent it.
  if (b.button != 3 || (b.state & (ShiftMask | ControlMask | Mod1Mask | Button1Mask | Button2Mask))) return;
  VwKeyedList* k = d->fileList.keyedList();
  // The item whose bounds hold the pointer (XmListYToPos of this Motif
  // counts the list's margins differently from its drawing).
  int p = 0;
  // Only the rows in view are tried, and the search stops at the first one that begins below the
  // pointer. p stays 0 for a click on empty space.
  for (int i = k->topItemPosition(); i >= 1 && i <= k->count() && i <= k->bottomItemPosition(); ++i) {
    Position ix = 0, iy = 0;
    Dimension iw = 0, ih = 0;
    // Neighbouring bounds overlap by the highlight: the later item wins.
    if (XmListPosToBounds(w, i, &ix, &iy, &iw, &ih) && b.y >= iy && b.y < iy + Position(ih)) p = i;
    if (iy > b.y) break;
  }
  if (p < 1 || p > k->count()) return;
  // hiddenToggled works on the first selected row, so the clicked row must be selected before the
  // menu opens.
  k->selectPosition(p, true);
  d->fileList.buttons.updateButtons();
  if (!d->popupMenu) {
    d->popupMenu = XmCreatePopupMenu(w, const_cast<char*>("popupMenu"), nullptr, 0);
    VwArgList t;
    t.add(XmNlabelString, XtArgVal(t.addXmString("Hidden"))).add(XmNvisibleWhenOff, True);
    t.add(XmNindicatorSize, 15).add(XmNset, False);
    d->fileHiddenToggle =
        VwCreateManagedWidgetArgs(XmCreateToggleButton, d->popupMenu, "fileHiddenToggle", t);
    d->addCallback(d->fileHiddenToggle, XmNvalueChangedCallback, &VwFSDialog::hiddenToggled);
  }
  const VtStr name = d->itemName(k->itemText(p));
  // Set without notifying; otherwise opening the menu could run hiddenToggled and write the
  // configuration.
  XmToggleButtonSetState(d->fileHiddenToggle, d->dirConfig.isHidden(name), False);
  bool writable;
  if (VtIsDirectory(d->directory_.chars())) {
    // The toggle saves the configuration of this folder, so it can be used only where the folder
    // is writable, or its parent if the folder no longer exists.
    writable = access(d->directory_.chars(), W_OK) == 0;
  } else {
    const VtStr parent = VtDirName(d->directory_.chop(1));
    writable = !parent.isNull() && VtIsDirectory(parent.chars()) && access(parent.chars(), W_OK) == 0;
  }
  XtSetSensitive(d->fileHiddenToggle, writable);
  // The position is taken from the button event and must be set before the menu is managed, since
  // managing pops it up.
  XmMenuPosition(d->popupMenu, const_cast<XButtonEvent*>(&b));
  XtManageChild(d->popupMenu);
}

// Saves the change at once and adjusts the one row instead of listing the folder again, which
// keeps the scroll position and the other rows. With hidden files shown, only the mark changes,
// from "  a.c" to "H a.c".
void VwFSDialog::hiddenToggled() {
  VwKeyedList* k = fileList.keyedList();
  const int p = k->firstSelectedPosition();
  if (!p) return;
  const VtStr name = itemName(k->itemText(p));
  const bool hidden = XmToggleButtonGetState(fileHiddenToggle);
  dirConfig.setHidden(name, hidden);
  dirConfig.save(directory_);
  if (showHidden()) {
    k->setItemText(p, ((hidden ? VtStr("H ") : VtStr("  ")) + name).chars());
  } else if (hidden) {
    k->deletePosition(p);
    fileList.buttons.updateButtons();
    // The row is gone, so the field must not go on naming the file just hidden.
    XmTextFieldSetString(selectionText, const_cast<char*>(directory_.chars()));
  }
}
