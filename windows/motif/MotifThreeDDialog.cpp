/*
 * Builds the 3-D view window with its menus, viewer and sub-dialogs, and turns menu commands and
 * viewer events into changes of the view, the selection or the project. MotifThreeDDialog is a
 * thin shell that forwards to ThreeDDialog_LocalData, which owns the state. Menu tables bind
 * widgets to its member functions, while the viewer, handles and sub-dialogs call static functions
 * that get the object back from a void pointer. The client supplies positions and hears of
 * selections and moved bodies; it may be null. The current mode decides which body handle is
 * attached, so a change of mode or selection has to run the handle updates.
 */
#include "windows/motif/MotifThreeDDialog.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>

#include <iostream>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "scene/VagFloor.h"
#include "widgets/VwAccelerator.h"
#include "widgets/VwArgList.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwWidget.h"

namespace {

// The tables and addItems stand outside the class, so a command has to be a public member without
// arguments. That is why navigate, which is private and takes a direction, is reached through four
// small wrappers.
typedef void (ThreeDDialog_LocalData::*Command)();

// A push button of the menus: label, widget name, command and an optional
// accelerator with its shown text.
struct Item {
  // Null makes the entry a separator; addItems then uses nothing but the name.
  const char* label;
  const char* name;
  Command command;
  // Only the text shown beside the label. The key itself is bound by the next field, so the two
  // have to be kept in step by hand.
  const char* acceleratorText;
  const char* accelerator;
};

const Item kViewItems[] = {
    {"Aim At Selected Body", "aimAtSelectedBodyBtn", &ThreeDDialog_LocalData::aimAtBody, "Ctrl+S",
     "Ctrl<Key>S"},
    {"Aim At Selected Camera", "aimAtSelectedBodyBtn", &ThreeDDialog_LocalData::aimAtCamera, nullptr,
     nullptr},
    {"Aim At Selected Marker", "aimAtSelectedMarkerBtn", &ThreeDDialog_LocalData::aimAtMarkers, nullptr,
     nullptr},
    {"Aim At Selected Point", "aimAtSelectedPointBtn", &ThreeDDialog_LocalData::aimAtPoints, nullptr,
     nullptr},
    {nullptr, "separator", nullptr, nullptr, nullptr},
    {"Generate Camera", "generateCamera", &ThreeDDialog_LocalData::generateCamera, nullptr, nullptr},
    {nullptr, "separator", nullptr, nullptr, nullptr},
    {"Look Through Selected Camera", "lookThroughSelectedCameraBtn",
     &ThreeDDialog_LocalData::lookThroughCamera, nullptr, nullptr},
};

// After the hide commands.
const Item kBodyItems[] = {
    {nullptr, "separator", nullptr, nullptr, nullptr},
    {"Select Parent", "selectParentBtn", &ThreeDDialog_LocalData::selectParent, "Up", "<Key>Up"},
    {"Select Child", "selectParentBtn", &ThreeDDialog_LocalData::selectChild, "Down", "<Key>Down"},
    {"Select Previous Sibling", "selectParentBtn", &ThreeDDialog_LocalData::selectPreviousSibling, "Left",
     "<Key>Left"},
    {"Select Next Sibling", "selectParentBtn", &ThreeDDialog_LocalData::selectNextSibling, "Right",
     "<Key>Right"},
};

const Item kOptionsItems[] = {
    {"Rendering...", "renderingBtn", &ThreeDDialog_LocalData::rendering, nullptr, nullptr},
    {"Floor...", "floorBtn", &ThreeDDialog_LocalData::floor, nullptr, nullptr},
    {"Background Color...", "floorBtn", &ThreeDDialog_LocalData::backgroundColour, nullptr, nullptr},
};

// Appended to the viewer's popup, after its view modes.
const Item kPopupItems[] = {
    {nullptr, "separator", nullptr, nullptr, nullptr},
    {"Select Marker", "selectMarkerBtn", &ThreeDDialog_LocalData::selectMarkerMode, nullptr, nullptr},
    {"Select Point", "selectPointBtn", &ThreeDDialog_LocalData::selectPointMode, nullptr, nullptr},
    {"Select Ray", "selectRayBtn", &ThreeDDialog_LocalData::selectRayMode, nullptr, nullptr},
    {"Rotate Body", "rotateBodyBtn", &ThreeDDialog_LocalData::rotateBodyMode, "r", "<Key>R"},
    {"Translate Body", "translateBodyBtn", &ThreeDDialog_LocalData::translateBodyMode, "t", "<Key>T"},
};

// Creates the menu before its cascade button, because the button takes the menu as its
// XmNsubMenuId. Only the button is managed here; Motif posts the pulldown when the button is used.
// The caller fills the returned menu.
Widget pulldown(Widget menuBar, const char* menuName, const char* title, const char* cascadeName) {
  Widget menu = XmCreatePulldownMenu(menuBar, const_cast<char*>(menuName), nullptr, 0);
  VwXmStr label(title);
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(label.xmString())).add(XmNsubMenuId, XtArgVal(menu));
  XtManageChild(XmCreateCascadeButton(menuBar, const_cast<char*>(cascadeName), a.args(), a.count()));
  return menu;
}

// N is deduced from the table, so a new row needs no count elsewhere, but the argument must be a
// real array and not a pointer. Items appear in table order.
template <size_t N>
void addItems(Widget menu, const Item (&items)[N], VwCallbackHandler<ThreeDDialog_LocalData>& callbacks) {
  for (const Item& item : items) {
    // The separator branch leaves before the callback is added, as these rows have a null command.
    if (!item.label) {
      XtManageChild(XmCreateSeparator(menu, const_cast<char*>(item.name), nullptr, 0));
      continue;
    }
    VwXmStr label(item.label);
    // Built outside the test below so that the string is still alive when the button is created
    // from the argument list.
    VwXmStr acceleratorText(item.acceleratorText ? item.acceleratorText : "");
    VwArgList a;
    a.add(XmNlabelString, XtArgVal(label.xmString()));
    if (item.acceleratorText) a.add(XmNacceleratorText, XtArgVal(acceleratorText.xmString()));
    Widget w = XmCreatePushButton(menu, const_cast<char*>(item.name), a.args(), a.count());
    callbacks.addCallback(w, XmNactivateCallback, item.command);
    if (item.accelerator) VwSetAccelerator(w, item.accelerator);
    XtManageChild(w);
  }
}

}  // namespace

// ---- The dialog ----

MotifThreeDDialog::MotifThreeDDialog() : localData(new ThreeDDialog_LocalData(this)) {
  setModal(false);
  setTitle("3D View");
  // createContents hangs its menus on menuBar(), so the bar has to be asked for before the
  // contents are built.
  enableMenuBar();
}

// This runs before the base class destructor, so localData is already gone while the base is being
// torn down.
MotifThreeDDialog::~MotifThreeDDialog() { delete localData; }

void MotifThreeDDialog::createContents(Widget childArea) { localData->createContents(childArea); }

void MotifThreeDDialog::redrawIfRaysShown() {
  if (!hasNoWidget() && localData->isShown(ThreeDDialog_LocalData::kRays)) localData->viewer.requestRedraw();
}

// Calls the GL widget's redraw directly, where the other methods leave a request with the viewer.
// The widget is tested first because it does not exist until createContents has run.
void MotifThreeDDialog::redrawNow() {
  Widget w = localData->viewer.glWidget.widget();
  if (w && isShown()) localData->viewer.glWidget.normal.redraw();
}

void MotifThreeDDialog::requestRedrawIfShown() {
  if (localData->viewer.glWidget.widget() && isShown()) localData->viewer.requestRedraw();
}

// Unlike selectionChangedHandling, this does not call the client's selectionChanged, so the main
// window is not told of a selection it made itself. Without widgets there is no Body menu to
// update.
void MotifThreeDDialog::selectionSetByMainWindow() {
  if (hasNoWidget()) return;
  localData->hideOptions.updateSensitivity();
  localData->updateRotateHandle();
}

namespace {

// The toggle is null until createContents has run. The final False keeps Motif from calling
// showToggled, which would read back all the toggles while only some of them had been set.
void setToggleWidget(int index, bool state, void* data) {
  Widget w = static_cast<ThreeDDialog_LocalData*>(data)->showToggles[index].toggle;
  if (w) XmToggleButtonSetState(w, state, False);
}

}  // namespace

// Gathers the live values in a temporary ThreeDViewSettings. The argument capture() is the
// inherited method, not a recursive call; its result is handed on to settings.capture.
ThreeDViewOptions MotifThreeDDialog::captureOptions() const {
  ThreeDViewSettings settings;
  settings.floor = &localData->viewer.floor;
  settings.backgroundColour = uint32_t(localData->viewer.glWidget.normal.backgroundColor);
  for (int i = 0; i < kThreeDViewShowCount; ++i) settings.showStates[i] = localData->showToggles[i].state;
  settings.defaults = localData->defaultOptions;
  return settings.capture(capture());
}

// Starts from the live values, lets settings.apply work on them, then copies the results back. The
// floor needs no copying back, since settings holds a pointer to the viewer's own floor.
void MotifThreeDDialog::applyOptions(const ThreeDViewOptions& options) {
  ThreeDViewSettings settings;
  settings.floor = &localData->viewer.floor;
  settings.backgroundColour = uint32_t(localData->viewer.glWidget.normal.backgroundColor);
  for (int i = 0; i < kThreeDViewShowCount; ++i) settings.showStates[i] = localData->showToggles[i].state;
  restore(settings.apply(options, setToggleWidget, localData));
  localData->viewer.glWidget.normal.backgroundColor = int(settings.backgroundColour);
  // Stored apart from the widgets because setToggleWidget skips toggles that do not exist yet;
  // createContents later creates them from these states.
  for (int i = 0; i < kThreeDViewShowCount; ++i) localData->showToggles[i].state = settings.showStates[i];
}

// ---- Contents ----

ThreeDDialog_LocalData::ThreeDDialog_LocalData(MotifThreeDDialog* owner)
    : callbacks(this), dialog(owner), drawable(this), hideOptionsClient(this) {
  // The table, showToggles and the kSkin to kCameraPaths indexes share one order, so a new entry
  // has to take the same place in each.
  for (int i = 0; i < kThreeDViewShowCount; ++i) showToggles[i].state = kThreeDViewShowTable[i].initial;
  if (dialog) dialog->setResizable(true);
  viewer.addDrawable(&drawable);
  handleHandler.attach(&viewer.glWidget);
  // The handles keep a plain pointer to this object, which is one reason why it must not be
  // copied.
  rotateHandle.afterChange = bodyMovedByRotation;
  rotateHandle.clientData = this;
  translateHandle.positionChanged = bodyMovedByTranslation;
  translateHandle.clientData = this;
  // Taken before any saved options can be applied, so these are the viewer's built-in floor and
  // background, against which captureOptions later works.
  ThreeDViewOptions_captureFrom(defaultOptions.floor, viewer.floor);
  defaultOptions.backgroundColor = viewer.glWidget.normal.backgroundColor;
}

// Undoes the constructor's links while all members still exist. A handle is in the handler only
// while its mode has a suitable body, hence the tests; both are then taken off the animation
// before the handler lets go of the GL widget.
ThreeDDialog_LocalData::~ThreeDDialog_LocalData() {
  if (handleHandler.contains(&rotateHandle)) handleHandler.removeManipulator(&rotateHandle);
  if (handleHandler.contains(&translateHandle)) handleHandler.removeManipulator(&translateHandle);
  rotateHandle.removeFromAnimation();
  translateHandle.removeFromAnimation();
  handleHandler.detach();
  viewer.removeDrawable(&drawable);
}

void ThreeDDialog_LocalData::createContents(Widget childArea) {
  Widget bar = dialog->menuBar();
  addItems(pulldown(bar, "viewMenu", "View", "viewCascade"), kViewItems, callbacks);

  Widget show = pulldown(bar, "showMenu", "Show", "showCascade");
  for (int i = 0; i < kThreeDViewShowCount; ++i) {
    VwXmStr label(kThreeDViewShowTable[i].label);
    VwArgList a;
    // The initial state comes from showToggles, so options applied before the first show appear in
    // the menu.
    a.add(XmNlabelString, XtArgVal(label.xmString())).add(XmNset, XtArgVal(showToggles[i].state));
    Widget w = XmCreateToggleButton(show, const_cast<char*>(kThreeDViewShowTable[i].widgetName), a.args(),
                                    a.count());
    // All toggles share one callback. showToggled does not ask which of them changed but reads
    // them all again.
    callbacks.addCallback(w, XmNvalueChangedCallback, &ThreeDDialog_LocalData::showToggled);
    XtManageChild(w);
    // Kept so that showToggled can read the widget and applyOptions can set it.
    showToggles[i].toggle = w;
  }

  Widget marker = pulldown(bar, "markerMenu", "Marker", "markerCascade");
  {
    VwXmStr label("Reposition");
    VwArgList a;
    a.add(XmNlabelString, XtArgVal(label.xmString())).add(XmNset, XtArgVal(False));
    XtManageChild(XmCreateToggleButton(marker, const_cast<char*>("repositionToggle"), a.args(), a.count()));
  }

  Widget body = pulldown(bar, "bodyMenu", "Body", "bodyCascade");
  hideOptions.setScene(&viewer);
  hideOptions.setClient(&hideOptionsClient);
  hideOptions.buildMenu(body);
  addItems(body, kBodyItems, callbacks);

  addItems(pulldown(bar, "optionsMenu", "Options", "optionsCascade"), kOptionsItems, callbacks);

  viewer.selectionChanged = selectionChanged;
  viewer.selectionChangedData = this;
  viewer.modeChanged = modeChanged;
  viewer.modeChangedData = this;
  viewer.markerPlaced = markerPlaced;
  viewer.markerPlacedData = this;
  viewer.glWidget.addInputHandler(viewerInput, this);
  // Camera rays reach far beyond the default far plane.
  viewer.farClip = 10000;
  VwArgList args;
  args.add(XmNheight, 400).add(XmNwidth, 400).attachForm("LRTB");
  // The shared context slot is read here, so setting it after the contents are built has no effect
  // on this viewer. The popup menu is looked at only after this call.
  viewer.create(childArea, "sceneManip", args, sharedContextSlot, true);
  viewer.buttonNavigation = true;
  if (viewer.popupMenu) addItems(viewer.popupMenu, kPopupItems, callbacks);
  viewer.manage();
}

// Parent for the sub-dialogs and message boxes. It falls back on the viewer's form, which is
// itself null until the viewer has been created.
Widget ThreeDDialog_LocalData::parentWidget() const {
  if (dialog && dialog->dialogWidget()) return dialog->dialogWidget();
  return viewer.form;
}

// ---- View menu ----

void ThreeDDialog_LocalData::aimAtBody() {
  VagAnim* anim = viewer.selectedAnim();
  VagBody* body = viewer.selectedBody();
  if (!viewer.hasSelection() || !anim || !body) {
    std::cerr << "No body is selected.\n";
    return;
  }
  if (!anim->graphicModel()) return;
  // A looping animation wraps its frame number.
  if (anim->mapping() && anim->hasMotion() && !anim->currentMotionFrame(false)) return;
  // focusOnBody reports through this flag. On failure the camera is not turned and no redraw is
  // asked for.
  bool success = false;
  viewer.focusOnBody(anim, body, success);
  if (!success) return;
  viewer.aimAtFocus();
  viewer.requestRedraw();
}

// Null means that the caller found no position: a message is printed and the view stays as it was.
// Otherwise the focus point is set first, because aimAtFocus turns the camera towards it.
void ThreeDDialog_LocalData::aimAt(const VtPoint* point) {
  if (!point) {
    std::cerr << "No position.\n";
    return;
  }
  viewer.setFocusPoint(*point);
  viewer.aimAtFocus();
  viewer.requestRedraw();
}

void ThreeDDialog_LocalData::aimAtCamera() {
  const VtNullable<VtCoordSystem> transform =
      client ? client->currentCameraTransform() : VtNullable<VtCoordSystem>();
  if (transform.isNull()) {
    aimAt(nullptr);
    return;
  }
  // Only the camera's position is used, as a point to look at; lookThroughCamera takes over the
  // whole transform instead.
  const VtPoint at = transform.value().getTranslation();
  aimAt(&at);
}

// Averages the positions of those selected markers that have one; with markers 3, 7 and 9 selected
// and positions for 3 and 9 only, the sum is divided by 2. On false, centre is left untouched.
bool ThreeDDialog_LocalData::selectedMarkersCentre(bool raw, VtPoint& centre) {
  // A null client gives an empty selection and so returns below, which is why the client can be
  // used without a test further down.
  const VtDArray<int> selected = client ? client->selectedMarkers() : VtDArray<int>();
  if (selected.count() == 0) {
    std::cerr << "No selected marker.\n";
    return false;
  }
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  if (raw)
    client->rawPointPositions(points, ids);
  else
    client->predictedMarkerPositions(points, ids);
  VtPoint sum(0, 0, 0);
  int found = 0;
  // The shorter of the two arrays sets the limit, so unequal lengths cannot lead to a read past
  // the end.
  const int n = points.count() < ids.count() ? points.count() : ids.count();
  for (int id : selected) {
    for (int i = 0; i < n; ++i) {
      if (ids[i] != id) continue;
      sum = sum + points[i];
      ++found;
      // Stops at the first match, so an id listed twice among the positions is counted once.
      break;
    }
  }
  // Also keeps the division below from dividing by zero.
  if (found == 0) {
    std::cerr << "No positions.\n";
    return false;
  }
  centre = sum * (1.0f / float(found));
  return true;
}

// Uses the predicted positions, aimAtPoints the raw ones. A failure prints two messages: with
// nothing selected, "No selected marker." and then "No position." from aimAt.
void ThreeDDialog_LocalData::aimAtMarkers() {
  VtPoint centre;
  aimAt(selectedMarkersCentre(false, centre) ? &centre : nullptr);
}

void ThreeDDialog_LocalData::aimAtPoints() {
  VtPoint centre;
  aimAt(selectedMarkersCentre(true, centre) ? &centre : nullptr);
}

// Hands the client the viewer's present camera pose, so that the new camera can stand where the
// operator is looking from.
void ThreeDDialog_LocalData::generateCamera() {
  VtCoordSystem pose;
  viewer.cameraTransform(pose);
  if (client) client->generateCamera(pose);
}

void ThreeDDialog_LocalData::lookThroughCamera() {
  const VtNullable<VtCoordSystem> transform =
      client ? client->currentCameraTransform() : VtNullable<VtCoordSystem>();
  if (transform.isNull()) {
    std::cerr << "No current camera.\n";
    return;
  }
  viewer.setCameraTransform(transform.value());
  viewer.requestRedraw();
}

// ---- Show menu ----

void ThreeDDialog_LocalData::showToggled() {
  // Toggles not created yet keep their stored state. Skin, bones and hidden bodies are passed on
  // to the viewer below; the other states are only stored and are read through isShown.
  for (ShowToggle& t : showToggles)
    if (t.toggle) t.state = XmToggleButtonGetState(t.toggle);
  viewer.setShowSkin(showToggles[kSkin].state, true);
  viewer.setShowBones(showToggles[kBones].state, true);
  viewer.showHiddenBodies = showToggles[kHiddenBodies].state;
  viewer.requestRedraw();
}

void ThreeDDialog_LocalData::HideOptionsClient::hiddenChanged() { owner->viewer.requestRedraw(); }

// ---- Body navigation ----

namespace {
enum { kParent, kChild, kPrevious, kNext };
}

void ThreeDDialog_LocalData::selectParent() { navigate(kParent); }
void ThreeDDialog_LocalData::selectChild() { navigate(kChild); }
void ThreeDDialog_LocalData::selectPreviousSibling() { navigate(kPrevious); }
void ThreeDDialog_LocalData::selectNextSibling() { navigate(kNext); }

// Finds the target from the body's place in the tree, selects it in the same animation and then
// runs the usual selection handling. When there is nowhere to go, it prints a message and leaves
// the selection alone.
void ThreeDDialog_LocalData::navigate(int which) {
  VagAnim* anim = viewer.selectedAnim();
  VagBody* body = viewer.selectedBody();
  if (!viewer.hasSelection() || !anim || !body) {
    std::cerr << "No body is selected.\n";
    return;
  }
  // A body without a parent is refused for all four directions, even when it has children.
  VagBody* parent = body->parentBody;
  if (!parent) {
    std::cerr << "RSZ is selected.\n";
    return;
  }
  VagBody* target = nullptr;
  if (which == kParent) {
    // Body 0 cannot be reached by going up, so its direct children count as having no parent.
    if (parent->bodyId == 0) {
      std::cerr << "No parent\n";
      return;
    }
    target = parent;
  } else if (which == kChild) {
    if (body->children.count() == 0) {
      std::cerr << "No children\n";
      return;
    }
    target = body->children[0];
  } else {
    // With three siblings, previous from index 0 gives (0 + 3 - 1) % 3 = 2, and next from index 2
    // gives 3 % 3 = 0. An only child gets itself. The remainder needs n to be at least 1, which
    // holds as long as the parent lists this body among its children.
    const int n = parent->children.count();
    int i = -1;
    for (int k = 0; k < n; ++k)
      if (parent->children[k] == body) i = k;
    // Both wrap around; i + n - 1 is -1 only for n = 1, where 0 is meant.
    const int j = which == kPrevious ? (i + n - 1) % n : (i + 1) % n;
    target = parent->children[j < 0 ? 0 : j];
  }
  viewer.selectBody(anim, target->bodyId, 0);
  selectionChangedHandling();
  viewer.requestRedraw();
}

// Shared by the viewer's selection callback and navigate. The handles are updated last and follow
// the viewer's selection as it stands after the client has been told.
void ThreeDDialog_LocalData::selectionChangedHandling() {
  if (client) client->selectionChanged();
  hideOptions.updateSensitivity();
  updateRotateHandle();
  updateTranslateHandle();
}

// ---- Modes and handles ----

void ThreeDDialog_LocalData::setMode(int newMode) {
  // The 6 is the viewer's own mouse mode and is the same for each newMode. The fields are assigned
  // after this call so that they hold even if it reports a mode change, since viewModeChosen would
  // set mode back to 1.
  viewer.setMouseMode(6, false);
  mode = newMode;
  viewer.modeActionsEnabled = false;
  // Both updates have to follow the assignment of mode: each removes its handle and attaches it
  // again only in its own mode, so switching from 5 to 6 takes the rotate handle away and brings
  // in the other.
  updateRotateHandle();
  updateTranslateHandle();
}

// setMode asks for no redraw itself, so this is done here to show the handle at once.
void ThreeDDialog_LocalData::rotateBodyMode() {
  setMode(5);
  viewer.requestRedraw();
}

void ThreeDDialog_LocalData::translateBodyMode() {
  setMode(6);
  viewer.requestRedraw();
}

// The way out of the select and handle modes. With mode at 1, the two updates only remove their
// handles.
void ThreeDDialog_LocalData::viewModeChosen() {
  mode = 1;
  viewer.modeActionsEnabled = true;
  updateRotateHandle();
  updateTranslateHandle();
}

void ThreeDDialog_LocalData::updateRotateHandle() {
  // Removes first and then decides afresh, so the method can be called after any change and never
  // adds the handle twice or leaves it on the former body.
  if (handleHandler.contains(&rotateHandle)) {
    handleHandler.removeManipulator(&rotateHandle);
    rotateHandle.removeFromAnimation();
  }
  if (mode != 5) return;
  VagAnim* anim = viewer.selectedAnim();
  VagBody* body = viewer.selectedBody();
  // Handles write the pose of an existing motion frame only.
  if (!anim || anim != masterAnimation || !body || !anim->motionFrame(anim->frame())) return;
  // The handle is given its animation and body before the handler gets it.
  rotateHandle.attach(anim, body, true);
  rotateHandle.setReferenceBody(body);
  handleHandler.addManipulator(&rotateHandle);
}

// Follows the same steps as updateRotateHandle, for mode 6. The check against masterAnimation
// means that a selection in another animation gets no handle.
void ThreeDDialog_LocalData::updateTranslateHandle() {
  if (handleHandler.contains(&translateHandle)) {
    handleHandler.removeManipulator(&translateHandle);
    translateHandle.removeFromAnimation();
  }
  if (mode != 6) return;
  VagAnim* anim = viewer.selectedAnim();
  VagBody* body = viewer.selectedBody();
  if (!anim || anim != masterAnimation || !body || !anim->motionFrame(anim->frame())) return;
  translateHandle.attach(masterAnimation, body);
  translateHandle.driveBody = true;
  handleHandler.addManipulator(&translateHandle);
}

// The handle passes back the clientData set in the constructor, which must be this object. The
// same holds for the translation callback below.
void ThreeDDialog_LocalData::bodyMovedByRotation(VagRotHandle*, void* data) {
  auto* self = static_cast<ThreeDDialog_LocalData*>(data);
  if (self->client) self->client->bodyMoved();
}

void ThreeDDialog_LocalData::bodyMovedByTranslation(VagTransHandle*, void* data) {
  auto* self = static_cast<ThreeDDialog_LocalData*>(data);
  if (self->client) self->client->bodyMoved();
}

// ---- Marker point ----

void ThreeDDialog_LocalData::markerPointPlaced(const VtPoint& point) {
  if (!viewer.hasSelection()) {
    VwShowError(viewer.form ? viewer.form : parentWidget(), "No body is selected.");
    return;
  }
  if (!client) return;
  // Stays false when the selected marker has no position; the question is then skipped and a new
  // marker is placed.
  bool useSelected = false;
  if (client->selectedMarkerHasPosition()) {
    // 1 the first button, 0 the second, 2 the third or a closed box.
    const int answer = VwAskQuestion(parentWidget(), "Use current id?", "New", "Current", "Cancel", 50);
    if (answer != 0 && answer != 1) return;
    // "New" answers 1 and leaves this false, so a new marker is placed; "Current" answers 0 and
    // moves the selected one. Answer 2 has already returned with nothing placed.
    useSelected = answer == 0;
  }
  client->placeMarker(point, useSelected);
}

// ---- Options menu ----

void ThreeDDialog_LocalData::rendering() {
  // Created on first use and then kept, so the hooks are bound only once.
  if (!renderDialog.dialogWidget()) {
    renderDialog.applyHook = [](VgwRenderDialog* d, void* data) {
      renderApplied(d, data);
      return true;
    };
    // The dialog has no button row: each change applies at once.
    renderDialog.changeCallback = renderApplied;
    renderDialog.clientData = this;
    renderDialog.create(parentWidget(), "renderDlg");
  }
  renderDialog.show();
}

void ThreeDDialog_LocalData::renderApplied(VgwRenderDialog* d, void* data) {
  auto* self = static_cast<ThreeDDialog_LocalData*>(data);
  // The settings go to three targets: the viewer, the override material and the GL widget's normal
  // layer. The last also holds the background colour that backgroundColour edits.
  d->settings.applyTo(self->viewer, self->overrideMaterial, self->viewer.glWidget.normal);
  self->viewer.requestRedraw();
}

void ThreeDDialog_LocalData::floor() {
  if (!floorDialog.isCreated()) {
    floorDialog.create(parentWidget(), "floorDlg");
    floorDialog.changedCallback = floorChanged;
    floorDialog.changedData = this;
  }
  // Done at each opening, because applyOptions may have changed the floor since the dialog was
  // last shown.
  floorDialog.setFrom(viewer.floor);
  floorDialog.show();
}

void ThreeDDialog_LocalData::floorChanged(VagwFloorDialog* d, void* data) {
  auto* self = static_cast<ThreeDDialog_LocalData*>(data);
  d->applyTo(self->viewer.floor);
  self->viewer.requestRedraw();
}

void ThreeDDialog_LocalData::backgroundColour() {
  if (!backgroundChooser.isCreated()) {
    // Colours reach the viewer through the hooks as they are chosen, so OK and Apply are hidden
    // and the cancel button only closes the dialog. The buttons are laid out again once the two
    // are hidden.
    backgroundChooser.setCancelLabel("Close");
    backgroundChooser.create(parentWidget(), "backgroundColorDlg");
    backgroundChooser.hideOkButton();
    backgroundChooser.hideApplyButton();
    backgroundChooser.relayoutButtons();
  }
  // Bound after the colour is set, so that showing reports no change.
  backgroundChooser.changingCallback = backgroundChooser.changedCallback = nullptr;
  backgroundChooser.setColor(unsigned(viewer.glWidget.normal.backgroundColor));
  backgroundChooser.changingCallback = backgroundChooser.changedCallback = backgroundChanged;
  backgroundChooser.changingData = backgroundChooser.changedData = this;
  backgroundChooser.show();
}

// Serves both the changing and the changed hook. The colour is stored as int in the viewer and
// handled as unsigned in the chooser, hence the casts here and in backgroundColour.
void ThreeDDialog_LocalData::backgroundChanged(VgwColorChooserDialog2* chooser, void* data) {
  auto* self = static_cast<ThreeDDialog_LocalData*>(data);
  self->viewer.glWidget.normal.backgroundColor = int(chooser->color());
  self->viewer.requestRedraw();
}

// ---- Viewer callbacks ----

void ThreeDDialog_LocalData::selectionChanged(VagSceneManip*, void* data) {
  static_cast<ThreeDDialog_LocalData*>(data)->selectionChangedHandling();
}

// Choosing a view mode in the viewer ends a select or handle mode through viewModeChosen.
void ThreeDDialog_LocalData::modeChanged(VagSceneManip*, void* data, bool) {
  static_cast<ThreeDDialog_LocalData*>(data)->viewModeChosen();
}

void ThreeDDialog_LocalData::markerPlaced(VagSceneManip*, void* data, const VtPoint& point, bool) {
  static_cast<ThreeDDialog_LocalData*>(data)->markerPointPlaced(point);
}

// Passes events on unfiltered; pick has to decide which of them count in the current mode.
void ThreeDDialog_LocalData::viewerInput(VgwGLWidget*, void* data, XEvent* event) {
  static_cast<ThreeDDialog_LocalData*>(data)->pick(event);
}
