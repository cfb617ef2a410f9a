/*
 * Runs the cameras window: a tree of camera sets above a pane of fields for the selected camera
 * set or camera. The dialog class forwards its work to one CamerasDialog_LocalData, which holds
 * the widgets, the selection and the current set. A tree selection sets these, and showPanes then
 * maps the matching pane and fills it from the CameraSet or the client. Entered text travels the
 * other way: it is parsed, divided by the field's display factor where it has one, and handed to
 * motifClient. Sync points differ, as their names and frames are edited directly in the shared
 * camera set data. build must run before the fields can show anything, and several methods return
 * early until then.
 */
#include "windows/motif/MotifCamerasDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <iostream>
#include <string>

#include "widgets/VwExceptionDialog.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"
#include "windows/motif/CamerasDialogLocalData.h"
#include "windows/motif/WidgetHelpers.h"

// ---- MotifCamerasDialog ------------------------------------------------------------

MotifCamerasDialog::MotifCamerasDialog() : data_(new CamerasDialog_LocalData(this)) {
  setModal(0);
  setTitle("Cameras");
  setResizable(true);
  setButtons(0);
}

// Frees the object that impl() hands out, so that pointer must not outlive the dialog.
MotifCamerasDialog::~MotifCamerasDialog() { delete data_; }

// Either client may be null; the handlers in this file test for it before they call.
void MotifCamerasDialog::setMotifClient(CamerasWindow::Client* client, MotifClient* motifClient) {
  data_->windowClient = client;
  data_->motifClient = motifClient;
}

bool MotifCamerasDialog::hasNoWidget() { return VwDialogBase::dialogWidget() == nullptr; }

CamerasWindow::Impl* MotifCamerasDialog::impl() { return data_; }

void MotifCamerasDialog::createContents(Widget childArea) { data_->build(childArea); }

void MotifCamerasDialog::addCameraSet(CameraSet* set) { data_->addCameraSet(set); }

void MotifCamerasDialog::removeCameraSet(CameraSet* set) { data_->removeCameraSet(set); }

void MotifCamerasDialog::clearCameraSets() { data_->clearCameraSets(); }

void MotifCamerasDialog::refreshCameraSetList() { data_->refreshCameraSetList(); }

void MotifCamerasDialog::updateCameraSetFields() { data_->updateCameraSetFields(); }

// The rows under the set are rebuilt before the selection is made, so it lands among the new ones.
void MotifCamerasDialog::refreshCameraSet(CameraSet* set) {
  data_->fillCameraSetContents(set);
  data_->selectCameraSet(set);
}

// Skipped while another pane shows: showPanes fills the camera pane from the client each time it
// is mapped, so nothing is lost.
void MotifCamerasDialog::refreshCameraFields() {
  if (data_->selection == CamerasDialog_LocalData::CameraSelected) data_->showCameraFields();
}

void MotifCamerasDialog::refreshCameraSetFields() {
  if (data_->selection == CamerasDialog_LocalData::CameraSetSelected) data_->updateCameraSetFields();
}

void MotifCamerasDialog::restoreWindowState(const WindowState& state) { restore(state); }

WindowState MotifCamerasDialog::windowState() const { return capture(); }

// ---- CamerasDialog_LocalData: building ---------------------------------------------

const VwOptionMenu::Item CamerasDialog_LocalData::dominanceItems[] = {
    {"Even", "evenBtn", 1}, {"Odd", "oddBtn", 2}, {nullptr, nullptr, 0}};
// The entry with a null label ends the list. The numbers are the values exchanged with the camera
// set's imageRotation through the menu.
const VwOptionMenu::Item CamerasDialog_LocalData::rotationItems[] = {{"None", "noneBtn", 0},
                                                                     {"Left 90 Degrees", "leftBtn", 1},
                                                                     {"Right 90 Degrees", "rightBtn", 2},
                                                                     {"180 Degrees", "180Btn", 3},
                                                                     {nullptr, nullptr, 0}};
// Value n stands for a scale of 1 over 2 to the power n: 3 is 1/8 and 5 is 1/32.
const VwOptionMenu::Item CamerasDialog_LocalData::deresItems[] = {
    {"None", "noneBtn", 0},   {"1/2", "deres1Btn", 1},  {"1/4", "deres2Btn", 2}, {"1/8", "deres3Btn", 3},
    {"1/16", "deres4Btn", 4}, {"1/32", "deres5Btn", 5}, {nullptr, nullptr, 0}};

CamerasDialog_LocalData::CamerasDialog_LocalData(MotifCamerasDialog* dialog)
    : GUI<CamerasDialog_LocalData>(this),
      dialog(dialog),
      listClient(this),
      startTime(this),
      frameRate(this),
      rayWeight(this),
      focalLength(this),
      cameraAperture(this),
      placementOffset(this),
      cameraSetXFormListener(this),
      cameraXFormListener(this) {
  // Translation and rotation share one listener, so Enter in any of a transform's six fields
  // commits the whole transform.
  cameraSetXForm.translation.listener = &cameraSetXFormListener;
  cameraSetXForm.rotation.listener = &cameraSetXFormListener;
  cameraXForm.translation.listener = &cameraXFormListener;
  cameraXForm.rotation.listener = &cameraXFormListener;
  tree.client = &listClient;
}

CamerasDialog_LocalData::~CamerasDialog_LocalData() = default;

namespace {

// The form of the methods that the widget callbacks below are bound to: no arguments, so a handler
// reads its input from the widgets.
typedef void (CamerasDialog_LocalData::*Handler)();

// Places a row 5 pixels under w, or 5 pixels under the form's top when w is null. sides names the
// form edges to attach as well: "LR" stretches the row across the page, while "L" leaves its right
// edge free.
VwArgList below(Widget w, const char* sides = "LR") {
  VwArgList a;
  a.attachForm(sides);
  if (w)
    a.attachWidgetOffset("T", w, 5);
  else
    a.attachFormOffset("T", 5);
  return a;
}

Widget labelGadget(Widget parent, const char* name, const char* text, const VwArgList& extra) {
  // Works on a copy, so the label is not added to the caller's list.
  VwArgList a(extra);
  a.add(XmNlabelString, XtArgVal(a.addXmString(text)));
  return VwCreateManagedWidget(XmCreateLabelGadget, parent, name, a);
}

}  // namespace

// Returns the button so that the caller can hang the next row below it.
static Widget pushButton(CamerasDialog_LocalData* d, Widget parent, const char* name, const char* label,
                         const VwArgList& args, Handler handler) {
  VwArgList a(args);
  a.add(XmNlabelString, XtArgVal(a.addXmString(label)));
  Widget b = VwCreateManagedWidget(XmCreatePushButton, parent, name, a);
  d->addCallback(b, XmNactivateCallback, handler);
  return b;
}

// Calls the handler after the state has changed, so the handler can read the new state from the
// toggle itself.
static Widget toggle(CamerasDialog_LocalData* d, Widget parent, const char* name, const char* label,
                     const VwArgList& args, Handler handler) {
  VwArgList a(args);
  a.add(XmNlabelString, XtArgVal(a.addXmString(label)));
  Widget t = VwCreateManagedWidget(XmCreateToggleButton, parent, name, a);
  d->addCallback(t, XmNvalueChangedCallback, handler);
  return t;
}

// Creates the field panes before the tree, because the tree's bottom edge is attached to
// attributeForm.
void CamerasDialog_LocalData::build(Widget childArea) {
  // The tree of camera sets fills the space above.
  VwArgList a;
  a.attachForm("LRB");
  attributeForm = VwCreateWidget(XmCreateForm, childArea, "attributeForm", a);
  VwArgList paneArgs;
  // Both panes fill the same form and are managed but not mapped. They keep their share in the
  // layout while invisible, so the form allows for both, and showPanes switches between them by
  // mapping alone.
  paneArgs.attachForm("LRTB").add(XmNmappedWhenManaged, False);
  cameraSetPane = VwCreateWidget(XmCreateForm, attributeForm, "cameraSetAttributeForm", paneArgs);
  cameraPane = VwCreateWidget(XmCreateForm, attributeForm, "createAttributeForm", paneArgs);
  buildCameraSetPane(cameraSetPane);
  buildCameraPane(cameraPane);
  // Managed after their children exist, so the layout is worked out with the rows in place.
  XtManageChild(cameraSetPane);
  XtManageChild(cameraPane);
  XtManageChild(attributeForm);
  // Matches the panes, which are both still unmapped.
  selection = NoSelection;
  buildTree(childArea);
}

namespace {

// This and the functions like it adapt the toolkit's callbacks, a function with a void pointer, to
// member calls. The pointer must be the CamerasDialog_LocalData that was given along with the
// function.
void makeMasterPressed(void* d) { static_cast<CamerasDialog_LocalData*>(d)->makeMaster(); }
void movePressed(VwHList2*, void* d, int direction) {
  static_cast<CamerasDialog_LocalData*>(d)->moveCameraSet(direction);
}

}  // namespace

// The title, the row count and the buttons are set before create builds the widgets from them.
void CamerasDialog_LocalData::buildTree(Widget childArea) {
  tree.list.title = "Camera Sets";
  tree.list.visibleRows = 10;
  tree.addButton("Make Master", makeMasterPressed, this);
  tree.list.enableMoveButtons("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, movePressed,
                              this);
  VwArgList a;
  a.attachForm("LRT").attachWidget("B", attributeForm);
  tree.create(childArea, "cameraSetList", a);
  tree.list.manage();
  buildPopupMenus();
  // Sets handed over before the widgets existed are listed now, since refreshCameraSetList does
  // nothing without the tree widget.
  if (cameraSets) refreshCameraSetList();
}

void CamerasDialog_LocalData::buildPopupMenus() {
  // A null label makes the entry a separator, whose handler is not used.
  struct Entry {
    const char* label;
    const char* name;
    Handler handler;
  };
  const Entry setEntries[] = {
      {"Open Model...", "openModelBtn", &CamerasDialog_LocalData::openModel},
      {"Open Calibration...", "openCalibBtn", &CamerasDialog_LocalData::openCalibration},
      {"Save Glob Ids As...", "exportGlobIdsBtn", &CamerasDialog_LocalData::saveGlobIds},
      {nullptr, "separator", nullptr},
      {"Remove", "removeBtn", &CamerasDialog_LocalData::removeSelectedCameraSet}};
  const Entry cameraEntries[] = {
      {"Import Camera Params...", "importCameraParamsBtn", &CamerasDialog_LocalData::importCameraParams},
      {"Export Camera Params...", "exportCameraParamsBtn", &CamerasDialog_LocalData::exportCameraParams},
      {"Export Baked Camera Params...", "exportCameraParamsBtn",
       &CamerasDialog_LocalData::exportBakedCameraParams},
      {"Export Image Features (2dt)...", "exportCameraParamsBtn",
       &CamerasDialog_LocalData::exportImageFeatures}};
  const Entry modelEntries[] = {{"Remove", "removeBtn", &CamerasDialog_LocalData::removeSelectedModel}};
  // Builds one menu under the tree widget and registers it with the tree; popupMenuForSelection
  // later picks among the three.
  auto build = [this](const Entry* entries, int n) {
    Widget menu = VwCreateWidget(XmCreatePopupMenu, tree.list.tree, "popupMenu", VwArgList());
    for (int i = 0; i < n; ++i) {
      if (!entries[i].label) {
        VwCreateManagedWidget(XmCreateSeparatorGadget, menu, entries[i].name, VwArgList());
        continue;
      }
      VwArgList a;
      a.add(XmNlabelString, XtArgVal(a.addXmString(entries[i].label)));
      Widget b = VwCreateManagedWidget(XmCreatePushButtonGadget, menu, entries[i].name, a);
      addCallback(b, XmNactivateCallback, entries[i].handler);
    }
    tree.registerPopupMenu(menu);
    return menu;
  };
  // The counts must match the arrays above, and the separator counts as one of the five.
  cameraSetMenu = build(setEntries, 5);
  cameraMenu = build(cameraEntries, 4);
  modelMenu = build(modelEntries, 1);
}

// ---- Tree ------------------------------------------------------------------------------

void CamerasDialog_LocalData::addCameraSet(CameraSet* set) {
  // Without cameraSets there is nothing to compare with, so the set is added as not the master.
  if (set) tree.addCameraSet(set, cameraSets && set == cameraSets->master);
}

// The panes must not keep editing a set that is gone.
void CamerasDialog_LocalData::removeCameraSet(CameraSet* set) {
  if (set && set == cameraSet) {
    // Cleared first, because rebuildSyncRows and showPanes both read it: the rows end up empty and
    // no field shows the removed set.
    cameraSet = nullptr;
    rebuildSyncRows();
    showPanes(NoSelection);
  }
  tree.removeCameraSet(set);
}

// With no set left, the sync rows are emptied and both panes hidden.
void CamerasDialog_LocalData::clearCameraSets() {
  tree.clear();
  cameraSet = nullptr;
  rebuildSyncRows();
  showPanes(NoSelection);
}

// Works out the set, the kind of row and the camera index, tells the client if the set or the
// camera changed, then refreshes the rows and panes. An empty selection hides the panes but leaves
// cameraSet as it was.
void CamerasDialog_LocalData::treeSelectionChanged() {
  typedef MotifCameraSetHList List;
  List::Item* item = tree.selectedItem();
  CameraSet* set = List::cameraSetOf(item);
  Selection kind = NoSelection;
  // A row for a set or a model keeps the set's current camera; a camera row alone brings its own
  // index.
  int index = set ? set->currentCamera : 0;
  if (dynamic_cast<List::CameraSetItem*>(item)) {
    kind = CameraSetSelected;
  } else if (auto* camera = dynamic_cast<List::CameraItem*>(item)) {
    kind = CameraSelected;
    index = camera->index;
  } else if (dynamic_cast<List::ModelItem*>(item)) {
    kind = ModelSelected;
  }
  // Picking camera 2 of a set whose current camera is already 2 does not reach the client. This
  // also stops a selection made by the program from announcing a state that already holds.
  if (set && (set != cameraSet || index != set->currentCamera)) {
    cameraSet = set;
    if (windowClient) windowClient->cameraSetChanged(set, index);
  }
  // Done even when the client was not told, since moving from a set's row to its current camera's
  // row changes the pane but neither the set nor the index.
  rebuildSyncRows();
  showPanes(set ? kind : NoSelection);
}

// A dynamic_cast of a null item gives null, so with nothing selected the tests fall through and
// there is no menu.
Widget CamerasDialog_LocalData::popupMenuForSelection() {
  typedef MotifCameraSetHList List;
  List::Item* item = tree.selectedItem();
  if (dynamic_cast<List::CameraItem*>(item)) return cameraMenu;
  if (dynamic_cast<List::CameraSetItem*>(item)) return cameraSetMenu;
  if (dynamic_cast<List::ModelItem*>(item)) return modelMenu;
  return nullptr;
}

void CamerasDialog_LocalData::makeMaster() {
  if (motifClient) motifClient->makeMaster();
}

void CamerasDialog_LocalData::moveCameraSet(int direction) {
  // Any direction other than 1 is passed on as -1.
  if (motifClient) motifClient->moveCameraSet(direction == 1 ? 1 : -1);
}

void CamerasDialog_LocalData::removeSelectedCameraSet() {
  // The null test comes first because masterCameraSet() may be null too, and two nulls would
  // compare equal.
  if (cameraSet && cameraSet == masterCameraSet()) {
    showErrorText("The master camera set cannot be removed.");
    return;
  }
  if (cameraSet && motifClient) motifClient->removeCameraSet(cameraSet);
}

void CamerasDialog_LocalData::removeSelectedModel() {
  // The set is taken from the selected row itself and not from cameraSet.
  if (motifClient) motifClient->removeModel(MotifCameraSetHList::cameraSetOf(tree.selectedItem()));
}

void CamerasDialog_LocalData::buildCameraSetPane(Widget pane) {
  VwArgList a;
  a.attachForm("LRT");
  tabBox.create(pane, "tabBox", a);
  // The addresses serve as the page keys, one for each page. They are static so that they stay
  // valid after this method returns.
  static int keys[3];
  const char* pages[] = {"Sync", "Transform", "Image"};
  for (int i = 0; i < 3; ++i) tabBox.addPage(pages[i], &keys[i]);
  // The pages are looked up by title, so these strings must match the ones in the array.
  buildSyncPage(tabBox.workArea("Sync"));
  buildTransformPage(tabBox.workArea("Transform"));
  buildImagePage(tabBox.workArea("Image"));
  tabBox.manage();
}

namespace {

void syncAdd(VwList*, void* d, VwListButton*) { static_cast<CamerasDialog_LocalData*>(d)->addSyncPoint(); }
void syncRemove(VwList*, void* d, VwListButton*) {
  static_cast<CamerasDialog_LocalData*>(d)->removeSyncPoint();
}
void syncSet(VwList*, void* d, VwListButton*) {
  static_cast<CamerasDialog_LocalData*>(d)->setSyncFrame(true);
}
void syncUnset(VwList*, void* d, VwListButton*) {
  static_cast<CamerasDialog_LocalData*>(d)->setSyncFrame(false);
}
void syncGoTo(VwList*, void* d, VwListButton*) { static_cast<CamerasDialog_LocalData*>(d)->goToSyncFrame(); }
// Set and Unset need a camera set as well as a row.
bool setAllowed(VwList* list, void* d, VwListButton*) {
  return static_cast<CamerasDialog_LocalData*>(d)->cameraSet && list->hasSelection();
}
bool goToAllowed(VwList*, void* d, VwListButton*) {
  return static_cast<CamerasDialog_LocalData*>(d)->goToAllowed();
}

// One callback serves the three menus and tells them apart by address. A further menu needs its
// own branch here, or its changes are dropped.
void menuChanged(void* d, VwOptionMenu* menu) {
  auto* data = static_cast<CamerasDialog_LocalData*>(d);
  if (!data->motifClient) return;
  if (menu == &data->dominanceMenu)
    data->motifClient->setFieldDominance(menu->value());
  else if (menu == &data->rotationMenu)
    data->motifClient->setImageRotation(menu->value());
  else if (menu == &data->deresMenu)
    data->motifClient->setDeres(menu->value());
}

void gammaChanged(VwScaleText* s, void* d) {
  auto* data = static_cast<CamerasDialog_LocalData*>(d);
  if (data->motifClient) data->motifClient->setGamma(s->value());
}

}  // namespace

// Start time sits at the left and the frame rate begins halfway across, both in one form; the
// buttons and the list follow underneath.
void CamerasDialog_LocalData::buildSyncPage(Widget page) {
  VwArgList formArgs;
  formArgs.attachFormOffset("T", 5).attachForm("LR");
  Widget syncForm = VwCreateWidget(XmCreateForm, page, "syncForm", formArgs);
  VwArgList st;
  st.attachForm("LTB");
  startTime.create(syncForm, "startTimeForm", 7, st);
  VwArgList fr;
  fr.attachPosition("L", 50).attachForm("TB");
  frameRate.create(syncForm, "frameRateform", 6, fr);
  XtManageChild(syncForm);
  Widget b1 = pushButton(this, page, "optimizeSTBtn", "Optimize Start Time", below(syncForm),
                         &CamerasDialog_LocalData::optimizeStartTime);
  Widget b2 = pushButton(this, page, "optimizeSTAndFRBtn", "Optimize Start Time and Frame Rate", below(b1),
                         &CamerasDialog_LocalData::optimizeStartTimeAndFrameRate);
  syncList.title.title = "Sync Points";
  syncList.visibleItems = 5;
  syncList.addButton("Add", syncAdd, this, 0, false);
  syncList.addButton("Remove", syncRemove, this, 1, false);
  // Each of these three buttons brings a test that decides whether it can be pressed. The tests
  // depend on the selection and the stored frames, which is why updateButtons is called after
  // either is changed below.
  syncList.addButton("Set", syncSet, ::setAllowed, this, false);
  syncList.addButton("Unset", syncUnset, ::setAllowed, this, false);
  // The :: is needed: inside this class the plain name would find the member goToAllowed, which
  // has a different signature.
  syncList.addButton("Go To", syncGoTo, ::goToAllowed, this, false);
  // Attached at the bottom too, so the list takes the height left on the page.
  VwArgList listArgs = below(b2, "LRB");
  syncList.create(page, "syncList", listArgs);
  syncList.manage();
}

// The two optimize buttons act through the client, and so does the last one; the six fields above
// them commit through their listener.
void CamerasDialog_LocalData::buildTransformPage(Widget page) {
  VwArgList a;
  a.attachFormOffset("T", 5).attachForm("LR");
  cameraSetXForm.create(page, "xFormForm", a);
  Widget b1 = pushButton(this, page, "optimizeTransformBtn", "Optimize Transform For Range",
                         below(cameraSetXForm.form), &CamerasDialog_LocalData::optimizeTransformForRange);
  Widget b2 = pushButton(this, page, "optimizeTransformForFrameBtn", "Optimize Transform For Frame",
                         below(b1), &CamerasDialog_LocalData::optimizeTransformForFrame);
  pushButton(this, page, "applyToSceneBtn", "Apply To Scene", below(b2),
             &CamerasDialog_LocalData::applyToScene);
}

// The rows are chained: each is attached below the widget created before it, so the order of
// creation is the order on the page. A row put in between means changing the below() of the one
// after it.
void CamerasDialog_LocalData::buildImagePage(Widget page) {
  Widget deinterlaceForm = VwCreateWidget(XmCreateForm, page, "deinterlaceForm", below(nullptr));
  VwArgList t;
  t.attachForm("LTB");
  deinterlaceToggle = toggle(this, deinterlaceForm, "deinterlaceToggle", "Deinterlace", t,
                             &CamerasDialog_LocalData::deinterlaceChanged);
  VwArgList d;
  d.attachForm("RTB").attachPosition("L", 50);
  dominanceMenu.createManaged(deinterlaceForm, "dominanceOptionMenu", "Field Dominance", dominanceItems, d);
  dominanceMenu.setChangeCallback(menuChanged, this);
  XtManageChild(deinterlaceForm);

  Widget yScaleForm = VwCreateWidget(XmCreateForm, page, "yScaleForm", below(deinterlaceForm));
  Widget yLabel = labelGadget(yScaleForm, "yScaleLabel", "Y Scale", VwArgList().attachForm("LTB"));
  VwArgList y;
  y.attachWidget("L", yLabel).attachForm("TB").add(XmNcolumns, 4);
  yScaleText = VwCreateManagedWidget(XmCreateTextField, yScaleForm, "yScaleText", y);
  // Bound to Enter alone, as is the frame offset: leaving either field without Enter sends
  // nothing.
  addCallback(yScaleText, XmNactivateCallback, &CamerasDialog_LocalData::yScaleEntered);
  XtManageChild(yScaleForm);

  Widget offsetForm = VwCreateWidget(XmCreateForm, page, "frameOffsetForm", below(yScaleForm));
  Widget oLabel = labelGadget(offsetForm, "frameOffsetLabel", "Frame Offset", VwArgList().attachForm("LTB"));
  VwArgList o;
  o.attachWidget("L", oLabel).attachForm("TB").add(XmNcolumns, 6);
  frameOffsetText = VwCreateManagedWidget(XmCreateTextField, offsetForm, "frameOffsetText", o);
  addCallback(frameOffsetText, XmNactivateCallback, &CamerasDialog_LocalData::frameOffsetEntered);
  XtManageChild(offsetForm);

  // create returns the outer frame, which the next row is attached to.
  Widget placement = placementOffset.create(page, "placementOffsetFrame", below(offsetForm));

  Widget rotationForm = VwCreateWidget(XmCreateForm, page, "rotationForm", below(placement));
  rotationMenu.createManaged(rotationForm, "rotationOptionMenu", "Rotation", rotationItems,
                             VwArgList().attachForm("LTB"));
  rotationMenu.setChangeCallback(menuChanged, this);
  XtManageChild(rotationForm);

  deresMenu.createManaged(page, "deresOptionMenu", "Deres", deresItems, below(rotationForm, "L"));
  deresMenu.setChangeCallback(menuChanged, this);

  // The title, range and hook are in place before create builds the widgets. The hook receives
  // this object through userData.
  gamma.title = "Gamma";
  gamma.decimals = 2;
  gamma.columns = 5;
  gamma.setFloatRange(0.0f, 5.0f, 1.0f);
  gamma.changeHook = gammaChanged;
  gamma.userData = this;
  gamma.create(page, "gammaScaleText", below(deresMenu.form));
  gamma.manage();

  linearizeToggle = toggle(this, page, "linearizeToggle", "Linearize", below(gamma.form, "L"),
                           &CamerasDialog_LocalData::linearizeChanged);
}

void CamerasDialog_LocalData::buildCameraPane(Widget pane) {
  rayWeight.create(pane, "rayWeightForm", 7, below(nullptr, "L"));
  // The field shows the stored value times this and divides what is entered by it: a stored 2
  // appears as 50.80, and entering 50.8 stores 2.
  focalLength.factor = 25.4f;
  focalLength.create(pane, "focalLengthForm", 7, below(rayWeight.form, "L"));
  Widget aperture = cameraAperture.create(pane, "cameraApertureFrame", below(focalLength.form));
  Widget frame = VwCreateWidget(XmCreateFrame, pane, "frameOffsetFrame", below(aperture));
  // The title child type makes this label the heading in the frame's border and not its content.
  labelGadget(frame, "frameLabel", "Frame Offset", VwArgList().add(XmNframeChildType, XmFRAME_TITLE_CHILD));
  cameraXForm.create(frame, "xForm");
  XtManageChild(frame);
  Widget b1 = pushButton(this, pane, "optimizeMotionBtn", "Optimize Camera Motion", below(frame),
                         &CamerasDialog_LocalData::optimizeCameraMotion);
  pushButton(this, pane, "optimizeMotionBtn", "Reset Camera Motion", below(b1),
             &CamerasDialog_LocalData::resetCameraMotion);
}

// ---- Panes and fields ------------------------------------------------------------------

void CamerasDialog_LocalData::showPanes(Selection kind) {
  // Recorded even when the panes do not exist yet, because other methods decide by it what to
  // refresh or commit.
  selection = kind;
  if (!cameraSetPane) return;
  // A model row or an empty selection matches neither test and leaves both panes hidden.
  VwSetMappedWhenManaged(cameraSetPane, kind == CameraSetSelected);
  VwSetMappedWhenManaged(cameraPane, kind == CameraSelected);
  // The newly shown pane is filled at once, as its fields are not kept up to date while it is
  // hidden.
  if (kind == CameraSetSelected)
    updateCameraSetFields();
  else if (kind == CameraSelected)
    showCameraFields();
}

// Gives -1 when no camera set is current.
int CamerasDialog_LocalData::currentCamera() const { return cameraSet ? cameraSet->currentCamera : -1; }

// Copies the current set into the widgets and sends nothing to the client. It also serves to put
// back the stored values after an entry that was not accepted.
void CamerasDialog_LocalData::updateCameraSetFields() {
  if (!cameraSetPane) return;
  const CameraSet* s = cameraSet;
  // With no set, the listed text fields go blank, the toggles go off, gamma shows 1 and deres
  // shows its entry 0.
  if (!s) {
    for (Widget w : {startTime.textField, frameRate.textField, yScaleText, frameOffsetText,
                     placementOffset.x.textField, placementOffset.y.textField})
      VwSetTextFieldString(w, "");
    VwSetToggle(deinterlaceToggle, false);
    VwSetToggle(linearizeToggle, false);
    gamma.setValue(1.0f);
    deresMenu.setValue(0);
    return;
  }
  // Multiplied by the factor here and divided by it in readStartTime, so a value that is shown and
  // read back keeps its unit.
  VwSetTextFieldFloat(startTime.textField, "%1.4f", s->startTime * startTime.factor);
  VwSetTextFieldFloat(frameRate.textField, "%1.2f", s->frameRate * frameRate.factor);
  VwSetToggle(deinterlaceToggle, s->deinterlace);
  dominanceMenu.setValue(s->fieldDominance);
  // The first three placement values are the translation and the last three the rotation, the
  // order in which readPlacement returns them.
  cameraSetXForm.show(TransRot{VtPoint(s->placement[0], s->placement[1], s->placement[2]),
                               VtPoint(s->placement[3], s->placement[4], s->placement[5])});
  VwSetTextFieldFloat(yScaleText, "%1.2f", s->yScale);
  VwSetTextFieldInt(frameOffsetText, s->imageFrameOffset);
  VwSetTextFieldFloat(placementOffset.x.textField, "%1.3f", s->placementOffset[0]);
  VwSetTextFieldFloat(placementOffset.y.textField, "%1.3f", s->placementOffset[1]);
  rotationMenu.setValue(s->imageRotation);
  deresMenu.setValue(s->deres);
  gamma.setValue(s->gamma);
  VwSetToggle(linearizeToggle, s->linearize);
}

namespace {

// A null value shows as an empty field, so it cannot be mistaken for a 0.
void showNullable(Widget field, const char* format, const VtNullable<float>& v, float factor) {
  if (v.isNull())
    VwSetTextFieldString(field, "");
  else
    VwSetTextFieldFloat(field, format, v.value() * factor);
}

}  // namespace

// Reads everything back from the client, so after a commit the fields show what it holds and not
// what was typed.
void CamerasDialog_LocalData::showCameraFields() {
  if (!cameraPane || !motifClient) return;
  VwSetTextFieldFloat(rayWeight.textField, "%.2f", motifClient->rayWeight());
  MotifCamerasDialog::CameraParams p;
  // Without a camera set p keeps its default contents.
  if (cameraSet) p = motifClient->cameraParams();
  showNullable(focalLength.textField, "%5.2f", p.focalLength, focalLength.factor);
  showNullable(cameraAperture.x.textField, "%1.3f", p.apertureWidth, 1.0f);
  showNullable(cameraAperture.y.textField, "%1.3f", p.apertureHeight, 1.0f);
  cameraXForm.show(motifClient->cameraTransform());
}

// value is written on success alone, so a caller can keep its old number when the text does not
// parse. The limits admit every finite float, negative ones included.
bool CamerasDialog_LocalData::readStartTime(float& value) {
  float v = 0.0f;
  if (!VwGetTextFieldFloat(startTime.textField, startTime.name(), &v, -FLT_MAX, FLT_MAX)) return false;
  value = v / startTime.factor;
  return true;
}

// A rate of 0 or below would put every frame at one time.
bool CamerasDialog_LocalData::readFrameRate(float& value) {
  float v = 0.0f;
  // FLT_MIN is the smallest positive normal float and not the most negative one, so as a lower
  // limit it shuts out 0 and everything below.
  if (!VwGetTextFieldFloat(frameRate.textField, frameRate.name(), &v, FLT_MIN, FLT_MAX)) return false;
  value = v / frameRate.factor;
  return true;
}

// Fails as a whole if any of the six fields does not parse.
bool CamerasDialog_LocalData::readPlacement(float placement[6]) { return cameraSetXForm.read(placement); }

// Needs both the data and the tree widget, so it may be called in either order with build, which
// calls it again at its end.
void CamerasDialog_LocalData::refreshCameraSetList() {
  if (cameraSets && tree.list.tree) tree.refresh(*cameraSets);
}

void CamerasDialog_LocalData::selectCameraSet(CameraSet* set) {
  if (tree.list.tree) tree.selectCameraSet(set);
}

int CamerasDialog_LocalData::fillCameraSetContents(CameraSet* set) {
  return tree.list.tree ? tree.fillCameraSetContents(set) : 0;
}

// ---- Handlers ------------------------------------------------------------------------

void CamerasDialog_LocalData::showErrorText(const VtStr& text) {
  // The client's calls return a null text when they succeed, so their results can be passed
  // straight in and show nothing in that case.
  if (!text.isNull() && dialog->dialogWidget()) VwShowError(dialog->dialogWidget(), text.chars());
}

void CamerasDialog_LocalData::reportPending() {
  if (dialog->dialogWidget()) VwReportPendingError(dialog->dialogWidget());
}

// False means that a field did not parse. Empty fields make the value null and count as success
// without a call to the client; an error the client returns is shown, and the result is still
// true.
bool CamerasDialog_LocalData::commitCameraTransform() {
  VtNullable<TransRot> value;
  if (!cameraXForm.readInto(value)) return false;
  if (!value.isNull() && motifClient) showErrorText(motifClient->setCameraTransform(value.value()));
  return true;
}

namespace {

// One camera field of a commit: its trace line, and its value when it is the
// committed one and holds a number.
bool enteredValue(::LabelText& field, Widget committed, VtNullable<float>& out) {
  const bool isCommitted = field.textField == committed;
  std::cerr << field.labelText() << (isCommitted ? " changed." : " didn't change.") << '\n';
  // The trace line is printed for each field that is asked about, but the value is read from the
  // committed one alone.
  if (!isCommitted) return false;
  VtStr text;
  // Tested before the number is parsed, so an emptied field raises no error box and changes
  // nothing.
  if (VwGetTextFieldString(text, field.textField).isEmpty()) return false;
  float v = 0.0f;
  if (!VwGetTextFieldFloat(field.textField, field.name(), &v, -FLT_MAX, FLT_MAX)) return false;
  // Back from the shown to the stored scale: with a factor of 25.4, "50.8" gives 2.
  out = v / field.factor;
  return true;
}

}  // namespace

// Handles Enter or focus loss in a labelled field; committed is the text widget it came from. The
// visible pane decides what is sent: the timing for a camera set, and the transform, the ray
// weight or one lens value for a camera. With neither selected nothing happens.
void CamerasDialog_LocalData::commitField(Widget committed) {
  if (selection == CameraSetSelected) {
    commitTiming(committed == frameRate.textField);
    return;
  }
  if (selection != CameraSelected || !motifClient) return;
  // Text typed into the six transform fields is committed along with any camera field, so the
  // refresh at the end does not discard it.
  commitCameraTransform();
  VtNullable<float> weight;
  if (enteredValue(rayWeight, committed, weight)) motifClient->setRayWeight(weight.value());
  ::LabelText* params[] = {&focalLength, &cameraAperture.x, &cameraAperture.y};
  VtNullable<float> values[3];
  for (int i = 0; i < 3; ++i) {
    if (enteredValue(*params[i], committed, values[i])) {
      // The order of params must match these arguments. One field at most is the committed one, so
      // the other two values go out null: for a new aperture width the call receives null, the
      // width, null.
      motifClient->setCameraParams(values[0], values[1], values[2]);
      break;
    }
  }
  reportPending();
  // Runs after the errors are reported and replaces text that was not accepted by the client's
  // values.
  showCameraFields();
}

void CamerasDialog_LocalData::commitPlacementOffset() {
  float x = 0.0f, y = 0.0f;
  // Both fields must parse before either is sent.
  if (placementOffset.read(x, y) && motifClient) motifClient->setPlacementOffset(x, y);
}

// Stores the entered values first, shows the set as it now stands, and tells the client last, so
// that it works from the new placement.
void CamerasDialog_LocalData::cameraSetPlacementEntered() {
  applyTimingAndPlacement();
  updateCameraSetFields();
  if (motifClient) motifClient->cameraGeometryChanged();
}

// The result of the commit is not needed: after a failed parse the refresh restores the old
// transform.
void CamerasDialog_LocalData::cameraTransformEntered() {
  commitCameraTransform();
  showCameraFields();
  if (motifClient) motifClient->cameraGeometryChanged();
}

void CamerasDialog_LocalData::deinterlaceChanged() {
  if (!motifClient) return;
  const VtStr error = motifClient->setDeinterlace(VwToggleIsSet(deinterlaceToggle));
  if (error.isNull()) return;
  // The toggle has already flipped when this runs, so a refusal sets it back to the stored state
  // before the error appears.
  if (cameraSet) VwSetToggle(deinterlaceToggle, cameraSet->deinterlace);
  showErrorText(error);
}

void CamerasDialog_LocalData::linearizeChanged() {
  if (motifClient) motifClient->setLinearize(VwToggleIsSet(linearizeToggle));
}

void CamerasDialog_LocalData::yScaleEntered() {
  float v = 0.0f;
  // The lower limit of 0.01 keeps out zero and negative scales.
  if (VwGetTextFieldFloat(yScaleText, "Y Scale", &v, 0.01f, FLT_MAX) && motifClient)
    motifClient->setYScale(v);
}

void CamerasDialog_LocalData::frameOffsetEntered() {
  int v = 0;
  // Any int is accepted, so the offset may be negative.
  if (VwGetTextFieldInt(frameOffsetText, "Frame Offset", &v, INT_MIN, INT_MAX) && motifClient)
    motifClient->setFrameOffset(v);
}

void CamerasDialog_LocalData::optimizeStartTime() { optimizeSync(false); }
void CamerasDialog_LocalData::optimizeStartTimeAndFrameRate() { optimizeSync(true); }

// Both sync buttons come here. The master set is refused with a message before the client is
// asked; an error from the client is shown in the same way.
void CamerasDialog_LocalData::optimizeSync(bool withFrameRate) {
  if (isMasterSelected()) {
    showErrorText("Master camera set sync cannot be optimized.");
    return;
  }
  if (motifClient) showErrorText(motifClient->optimizeSync(withFrameRate));
}

void CamerasDialog_LocalData::optimizeTransformForRange() {
  if (motifClient) showErrorText(motifClient->optimizeTransformForRange());
}

void CamerasDialog_LocalData::optimizeTransformForFrame() {
  if (motifClient) showErrorText(motifClient->optimizeTransformForFrame());
}

void CamerasDialog_LocalData::applyToScene() {
  if (motifClient) motifClient->applyToScene();
}

void CamerasDialog_LocalData::resetCameraMotion() {
  if (!motifClient) return;
  motifClient->resetCameraMotion();
  // The client now holds a different transform, so the fields are read again.
  showCameraFields();
}

// ---- Sync points -------------------------------------------------------------------

VtStr CamerasDialog_LocalData::syncRowText(int index) const {
  // A frame above 0 is shown as a number, and anything else as dashes for a sync point not set in
  // this camera set.
  const int frame = syncFrame(cameraSet, index);
  char frameText[16] = "-----";
  if (frame > 0) snprintf(frameText, sizeof frameText, "%d", frame);
  // The caller has to make sure that cameraSets exists and that index is within its names.
  const VtStr& name = cameraSets->syncPointNames[index];
  char row[64];
  // The name is padded or cut to 20 characters and the frame is right-aligned in 5, so the columns
  // line up. Even a ten digit frame makes a row of 32 characters, well within the buffer.
  snprintf(row, sizeof row, "%-20.20s  %5s", name.isNull() ? "" : name.chars(), frameText);
  return VtStr(row);
}

namespace {
// One is added so that row 0 does not get a null key; selectedSyncIndex takes it off again. The
// key is a position, so the rows must be rebuilt whenever a removal shifts them.
void* rowKey(int index) { return reinterpret_cast<void*>(intptr_t(index) + 1); }
}  // namespace

// Makes one row for each name in cameraSets, with the frames of the current set. The names are
// shared by the camera sets, while each set has its own frames.
void CamerasDialog_LocalData::rebuildSyncRows() {
  if (!syncList.widget()) return;
  syncList.keyedList()->deleteAllItems();
  // Updated before the early return as well, so that buttons needing a selected row are tested
  // again once the rows are gone.
  syncList.buttons.updateButtons();
  if (!cameraSet || !cameraSets) return;
  for (int i = 0; i < cameraSets->syncPointNames.count(); ++i) {
    VtDArray<VtStr> texts;
    texts.append(syncRowText(i));
    VtDArray<void*> keys;
    keys.append(rowKey(i));
    syncList.appendItems(texts, keys);
    syncList.buttons.updateButtons();
  }
}

int CamerasDialog_LocalData::selectedSyncIndex() const {
  const VtDArray<void*> keys = syncList.selectedKeys();
  // -1 stands for no selection. With several keys the first one counts.
  if (keys.count() == 0) return -1;
  return int(reinterpret_cast<intptr_t>(keys[0]) - 1);
}

void CamerasDialog_LocalData::addSyncPoint() {
  if (!cameraSets) return;
  VtDArray<VtStr>& names = cameraSets->syncPointNames;
  VtStr name;
  // Takes the lowest free number: with "Sync Point 1" and "Sync Point 3" present, the new one
  // becomes "Sync Point 2". It still goes to the end of the names, so existing indices do not
  // move.
  for (int n = 1;; ++n) {
    name = VtStr("Sync Point ") + VtStr(std::to_string(n).c_str());
    bool taken = false;
    for (const VtStr& existing : names) taken = taken || existing == name;
    if (!taken) break;
  }
  names.append(name);
  if (cameraSet) {
    // A set's frame list may be shorter than the names, so it is padded with 0, meaning not set,
    // up to the new index. With one frame stored and index 3, three zeros are added and the last
    // becomes the current frame. The other sets are left as they are.
    const int index = names.count() - 1;
    while (cameraSet->syncPointFrames.count() <= index) cameraSet->syncPointFrames.append(0);
    cameraSet->syncPointFrames[index] = cameraSet->currentFrame;
  }
  rebuildSyncRows();
}

// Removes the point for all camera sets and not just the current one.
void CamerasDialog_LocalData::removeSyncPoint() {
  const int index = selectedSyncIndex();
  if (!cameraSets || index < 0 || index >= cameraSets->syncPointNames.count()) return;
  cameraSets->syncPointNames.removeAt(index);
  // The same position goes from each set's frames, so the later frames stay with their names. A
  // set whose list ends before the index has nothing to remove.
  for (CameraSet* s : cameraSets->sets)
    if (s && index < s->syncPointFrames.count()) s->syncPointFrames.removeAt(index);
  rebuildSyncRows();
}

// Set stores the set's current frame for the selected point, Unset clears it. Without a set, a
// selected row or a valid index nothing changes.
void CamerasDialog_LocalData::setSyncFrame(bool set) {
  const int index = selectedSyncIndex();
  if (!cameraSet || !cameraSets || index < 0 || index >= cameraSets->syncPointNames.count()) return;
  VtDArray<int>& frames = cameraSet->syncPointFrames;
  if (set) {
    while (frames.count() <= index) frames.append(0);
    frames[index] = cameraSet->currentFrame;
  } else if (index < frames.count()) {
    // Zeroed and not removed, since removal would shift the frames of the points after it. An
    // index past the end already counts as not set.
    frames[index] = 0;
  }
  syncTiming(false);
  // No row was added or removed, so the keys still hold and rewriting this one text is enough.
  syncList.setKeyText(rowKey(index), syncRowText(index).chars(), true);
  // Go To depends on the frame that was just set or cleared.
  syncList.buttons.updateButtons();
}

bool CamerasDialog_LocalData::goToAllowed() const {
  const int index = selectedSyncIndex();
  // A point without a frame in this set gives 0, which leaves nowhere to go.
  return cameraSet && index >= 0 && syncFrame(cameraSet, index) > 0;
}

void CamerasDialog_LocalData::goToSyncFrame() {
  if (!goToAllowed()) return;
  // The frame is stored in the set before the client is called, because the call passes the set
  // and no frame number.
  cameraSet->currentFrame = syncFrame(cameraSet, selectedSyncIndex());
  if (motifClient) motifClient->goToCameraSetFrame(cameraSet);
}
