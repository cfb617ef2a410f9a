/*
 * Builds the menu bar of the problem set-up dialog and carries out its File menu. The dialog
 * object mostly forwards to localData, which it creates and deletes; the menu items run member
 * functions of that object through Motif callbacks. An open command asks for a path, clears the
 * global error chain, reads into a temporary object and goes on only when no error is pending;
 * after that the shared set-up data or the client receives the result. A save command writes first
 * and records the new path and saved state only on success. Cancelling a file dialog gives a null
 * path and ends the command with nothing changed.
 */
#include "windows/motif/MotifSetupDialog.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include "capture/VhErrorScope.h"
#include "capture/VhProbSpecData.h"
#include "capture/VhProject.h"
#include "animation/VagBody.h"
#include "setup/ProblemSetupData.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwArgList.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwWidget.h"
#include "windows/motif/SelectFile.h"

namespace {

// A pointer to a member function, so the constant tables below can name commands without having an
// object; addCallback later ties the command to the object that registers it.
typedef void (MotifSetupDialog_LocalData::*Command)();

// One menu item: the label is the text the user reads, the name is the widget's name as the X
// toolkit knows it.
struct MenuEntry {
  const char* label;
  const char* name;
  Command command;  // null: no callback
};

// createContents walks this table from top to bottom, so the order of the rows is the order of the
// items in the menu.
const MenuEntry kFileEntries[] = {
    {"Open ProbSpec...", "importFromProjectBtn", &MotifSetupDialog_LocalData::openProbSpec},
    {"Import From Capture Project...", "importFromProjectBtn",
     &MotifSetupDialog_LocalData::importFromCaptureProject},
    {"Open Body Def...", "openBodyDefBtn", &MotifSetupDialog_LocalData::openBodyDef},
    {"Open Limits...", "openBodyDefBtn", &MotifSetupDialog_LocalData::openLimits},
    {"Open Search Params...", "openSearchParams", &MotifSetupDialog_LocalData::openSearchParams},
    {"Import Problem Def Mapping...", "importProbDefMapBtn",
     &MotifSetupDialog_LocalData::importProbDefMapping},
    {"Save Problem Def...", "saveProbDefBtn", &MotifSetupDialog_LocalData::saveProbDef},
    {"Save Body Def...", "saveBodyDefBtn", &MotifSetupDialog_LocalData::saveBodyDef},
};

const MenuEntry kMarkerEntries[] = {
    {"Bind To Body", "bindMarkerBtn", &MotifSetupDialog_LocalData::bindSelectedMarker},
    {"Delete", "deleteMarkerBtn", &MotifSetupDialog_LocalData::deleteSelectedMarker},
    {"Unselect", "unselectMarkerBtn", &MotifSetupDialog_LocalData::unselectMarker},
};

// The menu is created before its cascade button because the button needs the menu's widget as
// XmNsubMenuId. Only the button is managed here; Motif posts the menu itself when the button is
// pressed.
Widget pulldown(Widget menuBar, const char* menuName, const char* cascadeName, const char* title) {
  Widget menu = XmCreatePulldownMenu(menuBar, const_cast<char*>(menuName), nullptr, 0);
  VwXmStr label(title);
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(label.xmString())).add(XmNsubMenuId, XtArgVal(menu));
  XtManageChild(XmCreateCascadeButton(menuBar, const_cast<char*>(cascadeName), a.args(), a.count()));
  return menu;
}

// Appends the label to the caller's argument list, so a caller can put further resources, such as
// an accelerator, into the list first. The label entry stays in the list afterwards, which is why
// each item gets a list of its own.
Widget labelled(Widget menu, const char* name, const char* text, bool toggle, VwArgList& a) {
  VwXmStr label(text);
  a.add(XmNlabelString, XtArgVal(label.xmString()));
  Widget w = toggle ? XmCreateToggleButton(menu, const_cast<char*>(name), a.args(), a.count())
                    : XmCreatePushButton(menu, const_cast<char*>(name), a.args(), a.count());
  XtManageChild(w);
  return w;
}

VtStr probSpecDir() { return VtJoinPath(VtDataDir(), "probspec"); }

// A document read cleanly takes the old one's place, counted as saved at
// its path.
template <class T>
void adopt(FileObj<T>& holder, T* fresh, const VtStr& path) {
  // The holder takes ownership of fresh, which must come from new. The old document is deleted
  // here, so a pointer to it kept elsewhere is dead before the client hears of the change.
  delete holder.data;
  holder.data = fresh;
  holder.markSaved();
  holder.path = path;
}

}  // namespace

// ---- The dialog ----

MotifSetupDialog::MotifSetupDialog(ProblemSetupData* setupData)
    : localData(new MotifSetupDialog_LocalData(setupData, this)) {
  setTitle("Problem Setup");
  setModal(false);
  setResizable(true);
  // createContents hangs its menus on menuBar(), so the bar has to be asked for here, before the
  // contents are built.
  enableMenuBar();
  setButtons(0);
}

// impl() hands out this same pointer, so it must not be used once the dialog is gone.
MotifSetupDialog::~MotifSetupDialog() { delete localData; }

void MotifSetupDialog::createContents(Widget childArea) { localData->createContents(childArea); }

void MotifSetupDialog::selectBody(VagBody* body) { localData->bodySelected(body); }

// Null has two meanings here: nothing is selected, or the selected body is not a VagBody.
VagBody* MotifSetupDialog::selectedBody() { return dynamic_cast<VagBody*>(localData->selectedBody()); }

// Writes to the set-up data only and requests no redraw itself; postRedraw is the separate call
// for that.
void MotifSetupDialog::setRealMarkerBodyName(int id, const VtStr& name) {
  localData->setupData()->setRealMarkerBodyName(id, name);
}

void MotifSetupDialog::setBodyDefMarkerPosition(int id, const VtPoint& position) {
  localData->setupData()->setBodyDefMarkerPosition(id, position);
}

VtStr MotifSetupDialog::problemDefinitionPath() const { return localData->setupData()->probDef.path; }
VtStr MotifSetupDialog::bodyDefinitionPath() const { return localData->setupData()->bodyDef.path; }
VtStr MotifSetupDialog::limitsPath() const { return localData->setupData()->limits.path; }

// ---- Building ----

void MotifSetupDialog_LocalData::createContents(Widget childArea) {
  Widget bar = owner->menuBar();
  Widget file = pulldown(bar, "fileMenu", "fileCascade", "File");
  for (const MenuEntry& e : kFileEntries) {
    VwArgList a;
    addCallback(labelled(file, e.name, e.label, false, a), XmNactivateCallback, e.command);
  }
  Widget view = pulldown(bar, "viewMenu", "viewCascade", "View");
  {
    VwXmStr text("Ctrl-S");
    VwArgList a;
    // XmNaccelerator is the key binding that works, XmNacceleratorText merely the text shown
    // beside the label. Change both together, or the menu will advertise the wrong key.
    a.add(XmNaccelerator, XtArgVal("Ctrl<Key>S")).add(XmNacceleratorText, XtArgVal(text.xmString()));
    addCallback(labelled(view, "aimAtBodyBtn", "Aim at Selected Body", false, a), XmNactivateCallback,
                &MotifSetupDialog_LocalData::aimAtSelectedBody);
    VwArgList b;
    addCallback(labelled(view, "aimAtMarkerBtn", "Aim at Selected Marker", false, b), XmNactivateCallback,
                &MotifSetupDialog_LocalData::aimAtSelectedMarker);
  }
  Widget marker = pulldown(bar, "markerMenu", "markerCascade", "Marker");
  {
    VwArgList a;
    // Kept in a member and given no callback: markerCreated reads the toggle's state at the moment
    // a marker is placed.
    repositionToggle = labelled(marker, "repositionMarkerToggle", "Reposition", true, a);
    for (const MenuEntry& e : kMarkerEntries) {
      VwArgList b;
      addCallback(labelled(marker, e.name, e.label, false, b), XmNactivateCallback, e.command);
    }
  }
  Widget show = pulldown(bar, "showMenu", "showCascade", "Show");
  {
    VwArgList a;
    Widget skin = labelled(show, "skinToggle", "Skin", true, a);
    // The last argument, False, sets the toggle without running its callbacks, so the viewer is
    // not told. The starting states, skin on and bones off, therefore have to agree with what the
    // viewer shows by itself.
    XmToggleButtonSetState(skin, True, False);
    addCallback(skin, XmNvalueChangedCallback, &MotifSetupDialog_LocalData::skinToggled);
    VwArgList b;
    Widget bones = labelled(show, "bonesToggle", "Bones", true, b);
    XmToggleButtonSetState(bones, False, False);
    addCallback(bones, XmNvalueChangedCallback, &MotifSetupDialog_LocalData::bonesToggled);
  }
  Widget body = pulldown(bar, "bodyMenu", "bodyCascade", "Body");
  VwArgList args;
  args.add(XmNheight, 400).add(XmNwidth, 400).attachForm("LRTB");
  buildViewer(childArea, args);
  // Comes after buildViewer, which gives hideOptions its scene and client; the Body menu is filled
  // from there.
  hideOptions.buildMenu(body);
}

// callbackWidget() is the toggle that fired, so this method and bonesToggled make sense only when
// run from a callback. Motif has already changed the state by then, so the value read is the new
// one.
void MotifSetupDialog_LocalData::skinToggled() { setShowSkin(XmToggleButtonGetState(callbackWidget())); }

void MotifSetupDialog_LocalData::bonesToggled() { setShowBones(XmToggleButtonGetState(callbackWidget())); }

// ---- File dialogs ----

Widget MotifSetupDialog_LocalData::dialogWidget() const {
  // Without an owning dialog the viewer's form serves as parent for the file dialogs and error
  // boxes.
  return owner ? owner->dialogWidget() : viewer.form;
}

void MotifSetupDialog_LocalData::prepareFileDialog(VwFSDialog& dialog, const char* name,
                                                   const VtStr& directory, const char* pattern) {
  // A dialog that exists is left alone, so the folder and file name the user last worked with are
  // not reset by the next command.
  if (dialog.isCreated()) return;
  dialog.create(dialogWidget(), name);
  dialog.setDirectory(directory, false);
  if (!pattern) return;
  dialog.selectPath(VtJoinPath(directory, ""));
  dialog.setFileName(pattern);
}

// Serves the commands whose dialogs start in probSpecDir. The default path, title and mode are
// passed on at each call, but name and pattern count only when the dialog is first created. Import
// Probdef Mapping and Save Problem Def share probDefFileDialog, so whichever runs first creates it
// for both.
VtStr MotifSetupDialog_LocalData::choosePath(VwFSDialog& dialog, const char* name, const char* pattern,
                                             const VtStr& defaultPath, const char* title, int mode) {
  prepareFileDialog(dialog, name, probSpecDir(), pattern);
  return SelectFile(dialog, defaultPath, title, mode);
}

// Every read and write starts from an empty chain, so that each error check
// judges only its own command.

void MotifSetupDialog_LocalData::openProbSpec() {
  prepareFileDialog(openProbSpecDialog, "openProbSpecDialog", probSpecDir(), "*.psp");
  const VtStr path = SelectFile(openProbSpecDialog, lastProbSpecPath, "Open ProbSpec", SelectFileOpen);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  // A local that dies with this command, so the client must not keep a pointer to it.
  VhProbSpecData spec;
  spec.readFile(path.chars());
  if (VwReportPendingError(dialogWidget())) return;
  if (client) client->problemSpecOpened(spec);
  // The client's work can fail too, hence a second check. The path is remembered only after
  // success: if a.psp worked and b.psp then fails, the next dialog still proposes a.psp.
  if (!VwReportPendingError(dialogWidget())) lastProbSpecPath = path;
}

void MotifSetupDialog_LocalData::importFromCaptureProject() {
  // Starts in the capture folder instead of probSpecDir, so it cannot go through choosePath.
  prepareFileDialog(openProjectDialog, "openProjectDialog", VtCaptureDir(), "*.prj");
  const VtStr path =
      SelectFile(openProjectDialog, lastProjectPath, "Import Setup From Project", SelectFileOpen);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  VhProject project;
  project.readFile(path);
  if (VwReportPendingError(dialogWidget())) return;
  if (client) client->importFromCaptureProject(project);
  if (!VwReportPendingError(dialogWidget())) lastProjectPath = path;
}

void MotifSetupDialog_LocalData::openBodyDef() {
  ProblemSetupData& data = *setupData();
  const VtStr path = choosePath(bodyDefFileDialog, "bodyDefFileDialog", "*.bdf", data.bodyDef.path,
                                "Open BodyDef", SelectFileOpen);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  // Read and checked apart first: the holder's document changes only when
  // both passed, and then through the set-up data, which keeps it bound to
  // the problem definition.
  VhBodyDefData fresh;
  // Reading a body definition needs the problem definition, so probDef.data must not be null. The
  // consistency check is skipped after a failed read, since it would judge a half-filled document.
  if (fresh.readFile(path.chars(), *data.probDef.data) && !VtGlobalExceptionHandler().hasError())
    data.probDef.data->checkBodyDefinition(fresh);
  if (VwReportPendingError(dialogWidget())) return;
  FileSource source;
  source.path = path;
  // Reads the file a second time, now into the shared data; fresh was only a trial. This load can
  // still fail, for instance if the file changed in between, and then the client is not notified.
  if (!data.loadBodyDef(source)) {
    VwReportPendingError(dialogWidget());
    return;
  }
  if (client) client->bodyDefinitionLoaded();
}

void MotifSetupDialog_LocalData::openLimits() {
  ProblemSetupData& data = *setupData();
  const VtStr path =
      choosePath(limitsDialog, "limitsDialog", "*.lmt", data.limits.path, "Open Limits", SelectFileOpen);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  // A reader may report an error and still answer true: both must pass.
  auto* fresh = new VhLimitData;
  const bool ok = fresh->readFile(path.chars());
  // The pending error is tested first so that it is shown even when ok is false; with the operands
  // swapped, a failed read would end without a message. Until adopt takes it, fresh belongs to
  // this method and has to be deleted on failure.
  if (VwReportPendingError(dialogWidget()) || !ok) {
    delete fresh;
    return;
  }
  adopt(data.limits, fresh, path);
  if (client) client->limitsLoaded();
}

void MotifSetupDialog_LocalData::openSearchParams() {
  ProblemSetupData& data = *setupData();
  const VtStr path = choosePath(searchParamsDialog, "searchParamsDialog", "*.sch", data.searchParams.path,
                                "Open Search Params", SelectFileOpen);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  auto* fresh = new VhSearchData;
  // The return value is not used: a pending error alone decides whether the parameters are
  // adopted.
  fresh->readFile(path.chars());
  if (VwReportPendingError(dialogWidget())) {
    delete fresh;
    return;
  }
  adopt(data.searchParams, fresh, path);
  if (client) client->searchParamsLoaded();
}

void MotifSetupDialog_LocalData::importProbDefMapping() {
  const VtStr path = choosePath(probDefFileDialog, "probDefFileDialog", nullptr, VtStr(),
                                "Import Probdef Mapping", SelectFileOpen);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  // A throwaway document that serves only as the source of the mapping. The set-up's own problem
  // definition is not replaced here, and its path is left as it was, so a later save does not
  // propose the imported file.
  VhProbDefData read;
  const bool ok = read.readFile(path.chars());
  if (VwReportPendingError(dialogWidget()) || !ok) return;
  setupData()->importMapping(read);
  if (client) client->problemDefinitionMappingImported();
}

void MotifSetupDialog_LocalData::saveProbDef() {
  ProblemSetupData& data = *setupData();
  const VtStr path = choosePath(probDefFileDialog, "probDefFileDialog", nullptr, data.probDef.path,
                                "Save Problem Def", SelectFileSave);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  // On failure the path and the saved mark stay untouched. For example, if a document from /p/a is
  // saved to /p/b and the write fails, its path is still /p/a and that is proposed next time.
  if (!data.probDef.data->writeFile(path.chars())) {
    VwReportPendingError(dialogWidget());
    return;
  }
  data.probDef.markSaved();
  data.probDef.path = path;
}

void MotifSetupDialog_LocalData::saveBodyDef() {
  ProblemSetupData& data = *setupData();
  const VtStr path = choosePath(bodyDefFileDialog, "bodyDefFileDialog", "*.bdf", data.bodyDef.path,
                                "Save Body Def", SelectFileSave);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  // The writer takes the problem definition just as the reader does, so the two documents must
  // belong together when the file is written.
  if (!data.bodyDef.data->writeFile(path.chars(), *data.probDef.data)) {
    VwReportPendingError(dialogWidget());
    return;
  }
  data.bodyDef.markSaved();
  data.bodyDef.path = path;
}
