/*
 * Runs the 3-D side of the problem set-up window: it connects the viewer's callbacks, draws the
 * real markers as boxes, and turns mouse input and menu commands into marker changes. Marker ids
 * run from 1 to markerCount(), and 0 stands for no marker. Positions are stored in the coordinates
 * of the marker's body; markerGlobalPosition converts them to the scene for drawing, picking and
 * aiming, and toBodyCoordinates converts back when a marker is moved or bound. Moves and bindings
 * are not stored here but passed to the client inside a Transaction.
 */
#include "windows/motif/MotifSetupDialogLocalData.h"

#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>

#include <iostream>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "setup/ProblemSetupData.h"
#include "widgets/VwArgList.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwWidget.h"
#include "windows/motif/VagSceneHelpers.h"

namespace {

// The handler is a base part of the larger object and may lie at an offset inside it, so the
// static_cast is needed to get the right address.
MotifSetupDialog_LocalData* ownerOf(VwCallbackHandler<MotifSetupDialog_LocalData>* handler) {
  return static_cast<MotifSetupDialog_LocalData*>(handler);
}

const int kSelectedColour = 0x00FFFF;
const int kMarkerColour = 0x7F00FF;

}  // namespace

MotifSetupDialog_LocalData::MotifSetupDialog_LocalData(ProblemSetupData* setupData, MotifSetupDialog* owner)
    : ProblemSetupWindow::Impl(setupData),
      VwCallbackHandler<MotifSetupDialog_LocalData>(ownerOf),
      drawable(this),
      owner(owner),
      hideOptionsClient(this) {
  // Has to run in the body, once the viewer member exists. It replaces the member's initial value
  // 1, so the window opens ready for picking markers.
  setSelectMode(2);
}

// The viewer holds a pointer to the drawable member, so it is taken out before the members are
// destroyed.
MotifSetupDialog_LocalData::~MotifSetupDialog_LocalData() { viewer.removeDrawable(&drawable); }

void MotifSetupDialog_LocalData::buildViewer(Widget parent, const VwArgList& args) {
  // The form doubles as the sign that the viewer exists. Running the rest twice would add the
  // drawable and the input handler again.
  if (viewer.form) return;
  viewer.floor.hidden = true;
  viewer.addDrawable(&drawable);
  // This object travels as the data pointer, and the static callbacks at the end cast it back; the
  // two types must match exactly.
  viewer.modeChanged = modeChanged;
  viewer.modeChangedData = this;
  viewer.selectionChanged = selectionChanged;
  viewer.selectionChangedData = this;
  viewer.markerPlaced = markerPlaced;
  viewer.markerPlacedData = this;
  viewer.glWidget.addInputHandler(viewerInput, this);
  viewer.create(parent, "sceneManip", args, sharedContextSlot, true);
  viewer.buttonNavigation = true;
  if (viewer.popupMenu) {
    XtManageChild(XmCreateSeparator(viewer.popupMenu, const_cast<char*>("separator"), nullptr, 0));
    VwXmStr label("Select Marker");
    VwArgList a;
    a.add(XmNlabelString, XtArgVal(label.xmString()));
    Widget button =
        XmCreatePushButton(viewer.popupMenu, const_cast<char*>("selectMarkerBtn"), a.args(), a.count());
    addCallback(button, XmNactivateCallback, &MotifSetupDialog_LocalData::selectMarkerMode);
    XtManageChild(button);
  }
  hideOptions.setScene(&viewer);
  hideOptions.setClient(&hideOptionsClient);
  viewer.manage();
}

// ---- Hooks ----

void MotifSetupDialog_LocalData::redraw() {
  // Redraws can be asked for before the widget is created or realized. There is no X window to
  // draw into then, so the request is dropped.
  Widget w = viewer.glWidget.widget();
  if (w && XtIsRealized(w)) viewer.glWidget.normal.requestRedraw();
}

VagGraphicModel* MotifSetupDialog_LocalData::graphicModel() { return viewer.graphicModel(); }

void MotifSetupDialog_LocalData::clearBodySelection() { viewer.clearSelection(); }

void MotifSetupDialog_LocalData::setGraphicModel(VagGraphicModel* model) { viewer.setModel(model); }

void MotifSetupDialog_LocalData::updateHideOptions() { hideOptions.updateSensitivity(); }

VtPoint MotifSetupDialog_LocalData::toBodyCoordinates(const VtPoint& point, VaGenericBody* body) {
  // A null body, or one that is not a VagBody, gives the point back unchanged.
  auto* b = dynamic_cast<VagBody*>(body);
  if (!b) return point;
  VtCoordSystem m;
  viewer.bodyTransform(m, *b, viewer.frame());
  // The body's transform at the current frame leads from body to scene, so its inverse is applied.
  // With a body merely shifted by (10, 0, 0), the scene point (12, 0, 0) becomes (2, 0, 0).
  m.setAffineInverse(m);
  VtPoint out;
  VtTransformPoint(out, point, m);
  return out;
}

void MotifSetupDialog_LocalData::showError(const VtStr& text) {
  // A message box needs a parent widget; before the viewer is built the text goes to standard
  // error.
  if (viewer.form)
    VwShowError(viewer.form, text.chars());
  else
    std::cerr << text.chars() << "\n";
}

VaGenericBody* MotifSetupDialog_LocalData::selectedBody() {
  return viewer.hasSelection() ? viewer.selectedBody() : nullptr;
}

void MotifSetupDialog_LocalData::selectBody(int bodyId) { viewer.selectBody(&viewer, bodyId, 0); }

// ---- Markers in the scene ----

int MotifSetupDialog_LocalData::markerCount() const { return setupData()->realMarkerCount(); }

Ray MotifSetupDialog_LocalData::pixelToRay(int x, int y) { return VagPixelToRay(viewer, x, y); }

VagBody* MotifSetupDialog_LocalData::markerBody(int id) {
  VagGraphicModel* model = viewer.graphicModel();
  // Looked up by name at each call and not cached, so a new model or a changed body name takes
  // effect at the next draw or click.
  return model ? model->findBody(setupData()->realMarkerBodyName(id)) : nullptr;
}

VtPoint MotifSetupDialog_LocalData::markerGlobalPosition(int id, bool verbose) {
  VagBody* body = markerBody(id);
  const VtPoint local = setupData()->bodyDefMarkerPosition(id);
  if (!body) return local;
  // The matrix is fetched for the trace alone; the result comes from transformBodyPoint below, at
  // the same frame. Drawing and picking pass false, otherwise each redraw would print a block per
  // marker.
  if (verbose) {
    VtCoordSystem m;
    viewer.bodyTransform(m, *body, viewer.frame());
    std::cerr << "_markerGlobalPos:\n"
              << "  body name: " << body->name().chars() << "\n"
              << "  local: " << local << "\n"
              << "  body transform: " << m << "\n";
  }
  VtPoint global;
  viewer.transformBodyPoint(global, *body, local, viewer.frame());
  if (verbose) std::cerr << "  global: " << global << "\n";
  return global;
}

void MotifSetupDialog_LocalData::reportNoBody(int id) {
  std::cerr << "Marker " << id << ": its body \"" << setupData()->realMarkerBodyName(id).chars()
            << "\" is not in the model.\n";
}

void MotifSetupDialog_LocalData::Drawable::draw(bool) {
  const float size = owner->client ? owner->client->markerSize() : 1.0f;
  const int n = owner->markerCount();
  for (int id = 1; id <= n; ++id) {
    if (!owner->markerBody(id)) continue;
    const VtPoint p = owner->markerGlobalPosition(id, false);
    bool selected = false;
    // Compares against the whole selection, so with several markers selected each of them is
    // highlighted.
    for (int s : owner->selectedMarkers) selected = selected || s == id;
    VgPlainColor(selected ? kSelectedColour : kMarkerColour, 255);
    VgDrawBox(p, size);
  }
  VagMaterial::endCurrent();
}

void MotifSetupDialog_LocalData::handleViewerInput(XEvent* event) {
  // The event's state holds the modifiers and buttons already down before this press. Shift,
  // Control, Alt or another held button therefore leaves the click to the viewer, while Caps Lock,
  // which is not in the mask, does not block picking.
  const unsigned blocking = ShiftMask | ControlMask | Mod1Mask | Button2Mask | Button3Mask;
  if (selectMode != 2 || event->type != ButtonPress || event->xbutton.button != Button1 ||
      (event->xbutton.state & blocking))
    return;
  const Ray ray = pixelToRay(event->xbutton.x, event->xbutton.y);
  // Markers without a body are left out; the others keep their ids.
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  const int n = markerCount();
  for (int id = 1; id <= n; ++id) {
    if (!markerBody(id)) continue;
    points.append(markerGlobalPosition(id, false));
    ids.append(id);
  }
  const int k = nearestPointToRay(points, ray);
  // points and ids grow in step, so k indexes both. With three markers of which the second has no
  // body, ids is {1, 3} and k = 1 picks marker 3. A negative k means no hit and selects 0, no
  // marker.
  selectMarker(k < 0 ? 0 : ids[k]);
}

void MotifSetupDialog_LocalData::markerCreated(const VtPoint& point) {
  // The toggle is null until the menus are built; a placed point then makes a new marker.
  if (!repositionToggle || !XmToggleButtonGetState(repositionToggle)) {
    addMarkerAt(point);
    return;
  }
  if (!hasOneSelectedMarker()) {
    showError("No marker is selected");
    return;
  }
  const int id = selectedMarkers[0];
  // If the marker's body is not in the model, the scene point is passed on as it is, matching
  // markerGlobalPosition, which returns the stored position unchanged in that case.
  const VtPoint local = toBodyCoordinates(point, markerBody(id));
  {
    Transaction t;
    if (client) client->markerMoved(t, id, local);
  }
  // Repositioning works once: the next placed point creates a marker again. The error return above
  // leaves the toggle on, so the user can select a marker and retry.
  XmToggleButtonSetState(repositionToggle, False, True);
}

// ---- Commands ----

void MotifSetupDialog_LocalData::unselectMarker() {
  // The selection is cleared before the client is told, so a client that looks at it finds the new
  // state.
  setSelectedMarker(0);
  Transaction t;
  postRedraw(t);
  if (client) client->selectedMarkerChanged(t);
}

void MotifSetupDialog_LocalData::deleteSelectedMarker() {
  if (hasOneSelectedMarker()) deleteMarker(selectedMarkers[0]);
}

void MotifSetupDialog_LocalData::deleteMarker(int id) {
  VtDArray<int> ids;
  ids.append(id);
  deleteMarkers(ids);
}

void MotifSetupDialog_LocalData::bindSelectedMarker() {
  if (!hasOneSelectedMarker()) {
    showError("No marker is selected");
    return;
  }
  VagBody* body = viewer.hasSelection() ? viewer.selectedBody() : nullptr;
  if (!body) {
    showError("No body is selected.");
    return;
  }
  const int id = selectedMarkers[0];
  // Without its present body the marker has no scene position, and converting the fallback value
  // to the new body would give it a meaningless place.
  if (!markerBody(id)) {
    reportNoBody(id);
    return;
  }
  // Taken before the binding changes, so the marker stays where it is in the scene. At local (1,
  // 0, 0) on a body shifted by 10 along x it lies at x = 11; bound to a body shifted by 8, its
  // local x becomes 3.
  const VtPoint current = markerGlobalPosition(id, true);
  std::cerr << "_bindMarkerPressed:\n  current global=" << current << "\n";
  const VtPoint local = toBodyCoordinates(current, body);
  {
    Transaction t;
    if (client) client->markerBound(t, id, body->name(), local);
  }
  // Computed afresh once the transaction's block has ended, so the trace shows the effect of the
  // binding and can be compared with the position printed before it.
  std::cerr << "  new global=" << markerGlobalPosition(id, true) << "\n";
}

void MotifSetupDialog_LocalData::aimAtSelectedBody() {
  if (!viewer.hasSelection()) {
    std::cerr << "No body selected.\n";
    return;
  }
  bool success = false;
  viewer.focusOnBody(viewer.selectedAnim(), viewer.selectedBody(), success);
  // When no focus could be set on the body, the view stays as it was.
  if (!success) return;
  viewer.aimAtFocus();
  viewer.requestRedraw();
}

void MotifSetupDialog_LocalData::aimAtSelectedMarker() {
  if (!hasOneSelectedMarker()) {
    std::cerr << "No marker selected.\n";
    return;
  }
  const int id = selectedMarkers[0];
  // Checked because markerGlobalPosition would otherwise return body coordinates, and the view
  // would aim at an unrelated point.
  if (!markerBody(id)) {
    reportNoBody(id);
    return;
  }
  viewer.setFocusPoint(markerGlobalPosition(id, true));
  viewer.aimAtFocus();
  viewer.requestRedraw();
}

void MotifSetupDialog_LocalData::setSelectMode(int mode) {
  if (mode == 1) {
    viewer.modeActionsEnabled = true;
  } else {
    viewer.setMouseMode(6, false);
    viewer.modeActionsEnabled = false;
  }
  // Written last: should setMouseMode come back through modeChanged, which sets mode 1, the
  // assignments after it still leave the requested mode in force.
  selectMode = mode;
}

void MotifSetupDialog_LocalData::setShowSkin(bool on) {
  viewer.setShowSkin(on, true);
  viewer.requestRedraw();
}

void MotifSetupDialog_LocalData::setShowBones(bool on) {
  viewer.setShowBones(on, true);
  viewer.requestRedraw();
}

void MotifSetupDialog_LocalData::HideOptionsClient::hiddenChanged() {
  Transaction t;
  owner->postRedraw(t);
}

// ---- Viewer callbacks ----

void MotifSetupDialog_LocalData::modeChanged(VagSceneManip*, void* data, bool) {
  // Choosing a mode in the viewer ends marker picking; "Select Marker" in the popup turns it on
  // again.
  static_cast<MotifSetupDialog_LocalData*>(data)->setSelectMode(1);
}

void MotifSetupDialog_LocalData::selectionChanged(VagSceneManip*, void* data) {
  auto* self = static_cast<MotifSetupDialog_LocalData*>(data);
  if (self->client) self->client->bodySelectionChanged();
  self->updateHideOptions();
}

void MotifSetupDialog_LocalData::markerPlaced(VagSceneManip*, void* data, const VtPoint& point, bool) {
  std::cerr << "_markerCreateCallback:\n";
  static_cast<MotifSetupDialog_LocalData*>(data)->markerCreated(point);
}

// Passes events on unfiltered; handleViewerInput drops those that are not a plain left press in
// mode 2.
void MotifSetupDialog_LocalData::viewerInput(VgwGLWidget*, void* data, XEvent* event) {
  static_cast<MotifSetupDialog_LocalData*>(data)->handleViewerInput(event);
}
