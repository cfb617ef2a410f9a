/*
 * Builds the tracking dialog and passes data between its widgets and a client. Edits travel
 * outward through static hooks and member callbacks, which call the client only if one is set.
 * Settings, images and error text travel inward through methods that do nothing until the widgets
 * they need exist. The three image views hold no picture of their own: each draw reads the image
 * and hot spot from the shared local data. The last shown number of each text field is kept, so
 * that an emptied field can be filled again.
 */
#include "windows/motif/TrackingDialog.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "graphics/VgDrawingArea.h"
#include "graphics/VgGL.h"
#include "graphics/VgRect.h"
#include "widgets/VwButtonRow.h"
#include "widgets/VwTextField.h"
#include "windows/motif/WidgetHelpers.h"

namespace {

// The value -1 marks settings that differ or are unknown. showSettings selects it for null, and
// preprocessingChanged keeps it from the client. The null entry ends the table.
const VwOptionMenu::Item kPreprocessingItems[] = {
    {"None", "noneBtn", 0},
    {"Increase Contrast", "increaseContrastBtn", 1},
    {"Red Only", "redOnlyBtn", 2},
    {"Green Only", "greenOnlyBtn", 3},
    {"Blue Only", "blueOnlyBtn", 4},
    {"Hue Only", "hueOnlyBtn", 5},
    {"Intensity Only", "intensityOnlyBtn", 6},
    {"(mixed)", "mixedBtn", -1},
    {nullptr, nullptr, 0},
};

// Half-diagonal of the hot-spot diamond, in window pixels.
const float kDiamond = 5.0f;

Widget label(Widget parent, const char* name, const char* text, VwArgList& args) {
  args.add(XmNlabelString, XtArgVal(args.addXmString(text)));
  return VwCreateManagedWidget(XmCreateLabelGadget, parent, name, args);
}

// Null shows as a blank field. Values are shown with three decimals, so 2.5 appears as 2.500.
void showFloat(Widget field, const VtNullable<float>& value) {
  if (value.isNull())
    VwSetTextFieldString(field, "");
  else
    VwSetTextFieldFloat(field, "%.3f", value.value());
}

void showInt(Widget field, const VtNullable<int>& value) {
  if (value.isNull())
    VwSetTextFieldString(field, "");
  else
    VwSetTextFieldInt(field, value.value());
}

// Set while a field's commit runs.
struct CommitGuard {
  // The destructor clears the flag on every way out of a handler. Guards must not nest, because
  // the inner one would clear the flag while the outer commit still runs; handlers therefore test
  // the flag before making one.
  explicit CommitGuard(bool& flag) : flag(flag) { flag = true; }
  ~CommitGuard() { flag = false; }
  bool& flag;
};

bool isEmptyField(Widget field) {
  VtStr text;
  return VwGetTextFieldString(text, field).isEmpty();
}

}  // namespace

// ---- RectWidget -------------------------------------------------------------------

RectWidget::RectWidget(TrackingDialog_LocalData* owner) : owner(owner) {}

RectWidget::~RectWidget() = default;

// The callbacks are static and get this object back as a void pointer. It must be stored as a
// RectWidget pointer, since draw casts it to exactly that type.
void RectWidget::create(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell) {
  gl.setClientData(this);
  gl.normal.setDrawCallback(draw);
  gl.normal.projectionCallback = setupProjection;
  gl.normal.projectionData = this;
  gl.create(parent, name, args, shareCell);
  gl.manage();
}

// Fits the image into the window with its proportions kept, centres it and marks the hot spot. A
// 200x100 image in a 400x400 window gets zoom 2, the smaller of 2 and 4, with x0=0 and y0=100.
void RectWidget::draw(VgwGLWidget*, void* data) {
  RectWidget* view = static_cast<RectWidget*>(data);
  const PackedImage& image = view->image();
  // Besides the missing picture, this rules out a division by zero in the zoom below.
  if (!image.pixels || image.width <= 0 || image.height <= 0) return;
  const VtPoint2D spot = view->hotSpot();
  const float windowWidth = float(view->gl.normal.width), windowHeight = float(view->gl.normal.height);
  const float w = float(image.width), h = float(image.height);
  float zoom = windowWidth / w;
  if (windowHeight / h < zoom) zoom = windowHeight / h;
  const float x0 = (windowWidth - w * zoom) * 0.5f;
  const float y0 = (windowHeight - h * zoom) * 0.5f;
  VgPixelZoom(zoom, zoom);
  // The origin is rounded to the nearest whole pixel, so 12.5 becomes 13, while the diamond keeps
  // the exact fraction.
  VgDrawPixels(image.pixels, int(std::floor(x0 + 0.5f)), int(std::floor(y0 + 0.5f)), image.width,
               image.height, FLT_MAX, 1.0f);
  // Pixel zoom is lasting GL state; left as it was, it would scale later pixel drawing in this
  // context.
  VgPixelZoom(1.0f, 1.0f);
  // The hot spot is in image pixels. With zoom 2 and origin 0,100, the spot 50,20 lands at
  // 100,140. Only the centre is zoomed, so the diamond stays ten pixels across at any zoom.
  const float cx = x0 + zoom * spot.x, cy = y0 + zoom * spot.y;
  VgSetColor(0xffff, 255);
  VgBeginLineLoop();
  VgVertex2f(cx - kDiamond, cy);
  VgVertex2f(cx, cy - kDiamond);
  VgVertex2f(cx + kDiamond, cy);
  VgVertex2f(cx, cy + kDiamond);
  VgEndLineLoop();
}

// One unit is one window pixel, which is what the arithmetic in draw relies on. It takes the
// area's current size, so it suits a resized window as well.
void RectWidget::setupProjection(VgDrawingArea* area, void*) {
  VgSetPixelProjection(0.0f, float(area->width), 0.0f, float(area->height));
}

const PackedImage& TrackingDialog_LocalData::TemplateGLWidget::image() { return owner->templateImage; }
VtPoint2D TrackingDialog_LocalData::TemplateGLWidget::hotSpot() { return owner->templateHotSpot; }
const PackedImage& TrackingDialog_LocalData::CurrentGLWidget::image() { return owner->currentImage; }
VtPoint2D TrackingDialog_LocalData::CurrentGLWidget::hotSpot() { return owner->currentHotSpot; }
const PackedImage& TrackingDialog_LocalData::MatchGLWidget::image() { return owner->matchImage; }
// The match view has its own image but shares the current view's hot spot, so a change of
// currentHotSpot concerns both views.
VtPoint2D TrackingDialog_LocalData::MatchGLWidget::hotSpot() { return owner->currentHotSpot; }

// ---- TrackingDialog ------------------------------------------------------------------

TrackingDialog::TrackingDialog() : local_(new TrackingDialog_LocalData(this)) {
  setTitle("Tracking");
  setModal(false);
  setResizable(true);
  setButtons(VwNoButtons);
}

TrackingDialog::~TrackingDialog() { delete local_; }

TrackingWindow::Impl* TrackingDialog::impl() { return local_; }

void TrackingDialog::createContents(Widget childArea) { local_->build(childArea); }

// ---- TrackingDialog_LocalData ----------------------------------------------------------

TrackingDialog_LocalData::TrackingDialog_LocalData(TrackingDialog* owner)
    : VwCallbackHandler<TrackingDialog_LocalData>(this),
      templateView(this),
      currentView(this),
      matchView(this),
      owner(owner) {}

TrackingDialog_LocalData::~TrackingDialog_LocalData() = default;

// Builds the bottom row from left to right, each widget attached to the one before it. The order
// of creation therefore matters, as an attachment needs a widget that already exists.
void TrackingDialog_LocalData::buildErrorForm(Widget parent, Widget& errorForm) {
  VwArgList formArgs;
  formArgs.attachForm("LRB");
  errorForm = VwCreateWidget(XmCreateForm, parent, "errorForm", formArgs);

  VwArgList a;
  a.attachForm("LTB");
  Widget previous = label(errorForm, "errorLabel", "Error:", a);
  VwArgList e;
  e.add(XmNeditable, False)
      .add(XmNshadowThickness, 0)
      .add(XmNcursorPositionVisible, False)
      .add(XmNcolumns, 7)
      .attachWidget("L", previous)
      .attachForm("B");
  errorValueText = VwCreateManagedWidget(XmCreateTextField, errorForm, "errorValueText", e);
  // setErrorText ignores text until the field exists, so the field is brought up to date here.
  updateErrorText();

  VwArgList m;
  m.attachWidgetOffset("L", errorValueText, 10).attachForm("TB");
  previous = label(errorForm, "maxErrorLabel", "Max Error:", m);
  VwArgList mt;
  mt.add(XmNcolumns, 5).attachWidget("L", previous).attachForm("TB");
  maxErrorText = VwCreateManagedWidget(XmCreateTextField, errorForm, "maxErrorText", mt);
  addCallback(maxErrorText, XmNactivateCallback, &TrackingDialog_LocalData::maxErrorEntered);
  // Enter and leaving the field share one handler. Pressing Enter and then leaving commits twice,
  // so the client must accept the same value again.
  addCallback(maxErrorText, XmNlosingFocusCallback, &TrackingDialog_LocalData::maxErrorEntered);

  VwArgList s;
  s.attachWidget("L", maxErrorText).attachForm("TB");
  previous = label(errorForm, "searchExtensionLabel", "Search Extension:", s);
  VwArgList st;
  st.add(XmNcolumns, 5).attachWidget("L", previous).attachForm("TB");
  searchExtensionText = VwCreateManagedWidget(XmCreateTextField, errorForm, "searchExtensionText", st);
  addCallback(searchExtensionText, XmNactivateCallback, &TrackingDialog_LocalData::searchExtensionEntered);
  addCallback(searchExtensionText, XmNlosingFocusCallback, &TrackingDialog_LocalData::searchExtensionEntered);

  templateSizeScale.title = "Template Size";
  templateSizeScale.columns = 3;
  templateSizeScale.setRange(1, 100, 1);
  templateSizeScale.changeHook = templateSizeChanged;
  // templateSizeChanged casts this pointer back to TrackingDialog_LocalData, so exactly that type
  // must be stored here.
  templateSizeScale.userData = this;
  VwArgList ts;
  ts.attachWidgetOffset("L", searchExtensionText, 10).attachForm("TBR");
  templateSizeScale.create(errorForm, "trackingAreaScale", ts);
  templateSizeScale.manage();
  updateTemplateSizeControl();
  XtManageChild(errorForm);
}

void TrackingDialog_LocalData::buildTemplateForm(Widget parent) {
  VwArgList formArgs;
  formArgs.attachForm("TL");
  setTemplateForm = VwCreateWidget(XmCreateForm, parent, "setTemplateForm", formArgs);
  VwArgList set;
  set.add(XmNlabelString, XtArgVal(set.addXmString("Set Template"))).attachForm("LTB");
  Widget setButton =
      VwCreateManagedWidget(XmCreatePushButtonGadget, setTemplateForm, "setTemplateButton", set);
  addCallback(setButton, XmNactivateCallback, &TrackingDialog_LocalData::setTemplatePressed);
  VwArgList clear;
  clear.add(XmNlabelString, XtArgVal(clear.addXmString("Clear Template")))
      .attachWidget("L", setButton)
      .attachForm("TB");
  Widget clearButton =
      VwCreateManagedWidget(XmCreatePushButtonGadget, setTemplateForm, "clearTemplateButton", clear);
  addCallback(clearButton, XmNactivateCallback, &TrackingDialog_LocalData::clearTemplatePressed);
  VwArgList l;
  l.attachWidgetOffset("L", clearButton, 10).attachForm("TB");
  Widget previous = label(setTemplateForm, "autoSetWhenSelectedLabel", "Automatically set when selected", l);
  const char* names[] = {"setTemplateWhenSelectedOnToggle", "setTemplateWhenSelectedOffToggle"};
  const char* texts[] = {"On", "Off"};
  Widget* toggles[] = {&onToggle, &offToggle};
  // The loop index is the toggle's number throughout: 0 is On and 1 is Off, here, in the callback
  // data and in autoSetToggleWidget.
  for (int i = 0; i < 2; ++i) {
    VwArgList t;
    t.add(XmNlabelString, XtArgVal(t.addXmString(texts[i])))
        .add(XmNindicatorOn, False)
        .add(XmNshadowThickness, 3)
        .attachWidget("L", previous)
        .attachForm("TB");
    *toggles[i] = VwCreateManagedWidget(XmCreateToggleButtonGadget, setTemplateForm, names[i], t);
    addCallback(*toggles[i], XmNvalueChangedCallback, &TrackingDialog_LocalData::toggleChanged,
                reinterpret_cast<XtPointer>(intptr_t(i)));
    previous = *toggles[i];
  }
  XtManageChild(setTemplateForm);
}

// Works from the edges inward: the error row at the bottom, the menu and the adaptive scale above
// it, the template row at the top, and the views in the space left between. The views come last
// because their form attaches to both the template row and the menu.
void TrackingDialog_LocalData::build(Widget parent) {
  Widget errorForm = nullptr;
  buildErrorForm(parent, errorForm);

  VwArgList p;
  p.attachWidget("B", errorForm).attachForm("L");
  preprocessingMenu.createManaged(parent, "preprocessingOptMenu", "Preprocessing", kPreprocessingItems, p);
  preprocessingMenu.setChangeCallback(preprocessingChanged, this);

  adaptiveScale.title = "Adaptive %";
  adaptiveScale.columns = 3;
  adaptiveScale.setRange(0, 100, 0);
  adaptiveScale.changeHook = adaptiveChanged;
  adaptiveScale.userData = this;
  VwArgList a;
  a.attachWidget("B", errorForm).attachForm("R");
  adaptiveScale.create(parent, "updateTemplate", a);
  adaptiveScale.manage();

  buildTemplateForm(parent);

  VwArgList g;
  g.attachWidget("T", setTemplateForm).attachWidget("B", preprocessingMenu.form).attachForm("LR");
  Widget glForm = VwCreateWidget(XmCreateForm, parent, "glForm", g);
  RectWidget* views[] = {&templateView, &currentView, &matchView};
  const char* names[] = {"templateGLWidget", "currentGLWidget", "matchGLWidget"};
  // Four edges serve three views, view i lying between entries i and i+1; the middle one spans 33
  // to 67.
  const int positions[] = {0, 33, 67, 100};
  for (int i = 0; i < 3; ++i) {
    VwArgList v;
    v.add(XmNwidth, 400).add(XmNheight, 400).attachForm("TB");
    v.attachPosition("L", positions[i]).attachPosition("R", positions[i + 1]);
    // All three views receive the address of the same context cell, which therefore has to live as
    // long as this object's views.
    views[i]->create(glForm, names[i], v, &shareCell);
  }
  XtManageChild(glForm);
}

// ---- Hooks: nothing until the widgets exist --------------------------------------------------

bool TrackingDialog_LocalData::isCreated() { return owner->dialogWidget() != nullptr; }

// Only asks for a redraw. The picture is fetched when draw runs, so new image data must be in
// place before the redraw happens.
void TrackingDialog_LocalData::redrawCurrentView() {
  if (isCreated()) currentView.gl.normal.requestRedraw();
}

void TrackingDialog_LocalData::redrawMatchView() {
  if (isCreated()) matchView.gl.normal.requestRedraw();
}

void TrackingDialog_LocalData::redrawTemplateView() {
  if (isCreated()) templateView.gl.normal.requestRedraw();
}

void TrackingDialog_LocalData::showWindow() {
  if (isCreated()) owner->show();
}

void TrackingDialog_LocalData::hideWindow() {
  if (isCreated()) owner->hide();
}

bool TrackingDialog_LocalData::isWindowShown() { return isCreated() && owner->isShown(); }

// Any number other than 1 gives the On toggle, so callers check the range first.
Widget TrackingDialog_LocalData::autoSetToggleWidget(int which) const {
  return which == 1 ? offToggle : onToggle;
}

void TrackingDialog_LocalData::setAutoSetToggle(int which, bool on) {
  // Without the range test, a call with 2 would switch the On toggle.
  if (isCreated() && (which == 0 || which == 1)) VwSetToggle(autoSetToggleWidget(which), on);
}

// Answers false both for an unset toggle and when there is no toggle to ask.
bool TrackingDialog_LocalData::autoSetToggle(int which) {
  return isCreated() && (which == 0 || which == 1) && VwToggleIsSet(autoSetToggleWidget(which));
}

// The form stays managed and is only unmapped, so it keeps its space and the views below do not
// move.
void TrackingDialog_LocalData::setTemplateControlsMapped(bool mapped) {
  if (isCreated()) VwSetMappedWhenManaged(setTemplateForm, mapped);
}

// Tests the field itself and not isCreated(), so it works as soon as buildErrorForm has made the
// field.
void TrackingDialog_LocalData::setErrorText(const VtStr& text) {
  if (errorValueText) VwSetTextFieldString(errorValueText, text.chars());
}

void TrackingDialog_LocalData::setTemplateSizeSensitive(bool on) {
  if (templateSizeScale.form) XtSetSensitive(templateSizeScale.form, on);
}

void TrackingDialog_LocalData::setTemplateSize(int size) {
  if (templateSizeScale.form) templateSizeScale.setRawValue(size, false);
}

// Settings given before the widgets exist are dropped, not stored, so they have to be shown again
// after creation.
void TrackingDialog_LocalData::showSettings(const TrackingSettingsView& view) {
  if (!isCreated()) return;
  adaptiveScale.setRawValue(view.adaptivePercent.value(), false);  // null holds 0
  preprocessingMenu.setValue(view.preprocessing.isNull() ? -1 : view.preprocessing.value());
  // Remembered even when null: clearing the field later then leaves it blank and does not bring
  // back an older number.
  shownMaxError = view.maxError;
  showFloat(maxErrorText, shownMaxError);
  shownSearchExtension = view.searchExtension;
  showInt(searchExtensionText, shownSearchExtension);
}

// ---- Handlers ---------------------------------------------------------------------------

void TrackingDialog_LocalData::maxErrorEntered() {
  // The error box of a refused number takes the focus from the field; that
  // focus loss must not commit (and refuse) the same text again.
  if (committing_) return;
  // One flag covers both number fields, so a focus loss in either is ignored while the other
  // commits.
  CommitGuard guard(committing_);
  // An emptied field counts as a cancelled edit: the last shown value returns and the client is
  // not called.
  if (isEmptyField(maxErrorText)) {
    showFloat(maxErrorText, shownMaxError);
    return;
  }
  float value = 0.0f;
  // Accepts zero and up. A refused number returns here with the remembered value and the client
  // untouched.
  if (!VwGetTextFieldFloat(maxErrorText, "Max Error", &value, 0.0f, FLT_MAX)) return;
  // Stored before the client is told, so if the client answers through showSettings, its newer
  // value is not overwritten.
  shownMaxError = value;
  if (client) client->setMaxError(value);
}

void TrackingDialog_LocalData::searchExtensionEntered() {
  // The same guard as for the maximum error, which keeps a refused number from being reported
  // twice.
  if (committing_) return;
  CommitGuard guard(committing_);
  if (isEmptyField(searchExtensionText)) {
    showInt(searchExtensionText, shownSearchExtension);
    return;
  }
  int value = 0;
  // Whole numbers from 0 up; zero is a valid extension and reaches the client.
  if (!VwGetTextFieldInt(searchExtensionText, "Search Extension", &value, 0, INT_MAX)) return;
  shownSearchExtension = value;
  if (client) client->setSearchExtension(value);
}

void TrackingDialog_LocalData::setTemplatePressed() {
  if (client) client->setTemplate();
}

void TrackingDialog_LocalData::clearTemplatePressed() {
  if (client) client->clearTemplate();
}

void TrackingDialog_LocalData::toggleChanged() {
  // Undoes the cast made in buildTemplateForm, giving 0 for On and 1 for Off.
  const int which = int(reinterpret_cast<intptr_t>(clientData()));
  // The state is read from the toggle that fired, so switching off is passed on as well as
  // switching on.
  autoSetToggleChanged(which, VwToggleIsSet(callbackWidget()));
}

void TrackingDialog_LocalData::preprocessingChanged(void* data, VwOptionMenu* menu) {
  auto* d = static_cast<TrackingDialog_LocalData*>(data);
  const int mode = menu->value();
  // Choosing the mixed entry changes nothing at the client, since -1 is not a mode to apply.
  if (mode != -1 && d->client) d->client->setPreprocessing(mode);
}

// Passes the scale's raw value on as it is, within the 0 to 100 set in build.
void TrackingDialog_LocalData::adaptiveChanged(VwScaleText* scale, void* data) {
  auto* d = static_cast<TrackingDialog_LocalData*>(data);
  if (d->client) d->client->setAdaptivePercent(scale->rawValue());
}

// Same path as the adaptive scale, but the range set in buildErrorForm starts at 1.
void TrackingDialog_LocalData::templateSizeChanged(VwScaleText* scale, void* data) {
  auto* d = static_cast<TrackingDialog_LocalData*>(data);
  if (d->client) d->client->setTemplateSize(scale->rawValue());
}
