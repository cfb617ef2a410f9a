/*
 * Builds a Motif dialog for render settings and keeps its toggles, its colour swatch and the
 * settings structure in step. Setters called by the program store the value and update the widget
 * if it exists, without running a callback, so they work before and after the dialog is built.
 * User actions take the other path: toggled() or the swatch's callback stores the new value, then
 * changed() tells the client. createContents() reads the stored settings for the initial state of
 * the widgets, and virtual-style hooks let extra options, colours and a child area be added.
 */
#include "graphics/VgwRenderDialog.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include "widgets/VwAccelerator.h"
#include "widgets/VwArgList.h"

namespace {

// A null widget is skipped, which covers both a dialog that is not built yet and an option that
// was left out of it. Passing False keeps Motif from running the value-changed callback, so a
// change made by the program does not reach toggled() and is not reported to the client as a user
// action.
void setToggle(Widget w, bool on) {
  if (w) XmToggleButtonSetState(w, on, False);
}

// Toggles stack downwards: each hangs 5 pixels below the widget given as above, and a null above
// puts it at the top of the form. The local string may go when the function returns because the
// Motif toggle keeps its own copy of the label.
Widget toggle(Widget parent, const char* name, const char* text, bool set, Widget above) {
  VwXmStr s(text);
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(s.xmString())).add(XmNset, set).add(XmNhighlightThickness, VwHighlightThickness);
  a.attachForm("L");
  if (above)
    a.attachWidgetOffset("T", above, 5);
  else
    a.attachForm("T");
  Widget w = XmCreateToggleButton(parent, const_cast<char*>(name), a.args(), a.count());
  XtManageChild(w);
  return w;
}

}  // namespace

VgwRenderDialog::VgwRenderDialog() {
  setTitle("Rendering");
  enableMenuBar();
  setModal(0);
  overrideSwatch.setColor(settings.overrideColor);
}

// The dialog owns the Context records made by addContext() and deletes them here. The data pointer
// inside each one is left alone and stays the caller's.
VgwRenderDialog::~VgwRenderDialog() {
  while (contexts.count() > 0) delete static_cast<Context*>(contexts.removeAt(0));
}

// Styles are 0 for smooth, 1 for flat and 2 for bounding box. All three toggles are written
// because Motif's radio box does not switch the others off when a toggle is set without
// notification. Any other number is stored and leaves all three off.
void VgwRenderDialog::setStyle(int s) {
  settings.style = s;
  setToggle(smoothToggle, s == 0);
  setToggle(flatToggle, s == 1);
  setToggle(boxToggle, s == 2);
}

// This setter and the five after it follow one pattern: the setting is stored even when its toggle
// does not exist, so an option hidden from the user can still be controlled by the program.
void VgwRenderDialog::setBackfaceRemoval(bool on) {
  settings.backfaceRemoval = on;
  setToggle(backfaceToggle, on);
}
void VgwRenderDialog::setWireFraming(bool on) {
  settings.wireFraming = on;
  setToggle(wireToggle, on);
}
void VgwRenderDialog::setFlexiblePolygons(bool on) {
  settings.flexiblePolygons = on;
  setToggle(flexiblePolygonsToggle, on);
}
void VgwRenderDialog::setFlexibleNormals(bool on) {
  settings.flexibleNormals = on;
  setToggle(flexibleNormalsToggle, on);
}
void VgwRenderDialog::setXRay(bool on) {
  settings.xRay = on;
  setToggle(xRayToggle, on);
}
void VgwRenderDialog::setShadows(bool on) {
  settings.shadows = on;
  setToggle(shadowsToggle, on);
}
// The swatch can be used only while the override is on. Its form widget is null until the swatch
// has been created, hence the test.
void VgwRenderDialog::setOverrideColorOn(bool on) {
  settings.overrideColorOn = on;
  setToggle(overrideToggle, on);
  if (overrideSwatch.formWidget) XtSetSensitive(overrideSwatch.formWidget, on);
}
// Changes the colour alone; whether the override applies is a separate setting.
void VgwRenderDialog::setOverrideColor(int packed) {
  settings.overrideColor = packed;
  overrideSwatch.setColor(packed);
}

// Brings each settings toggle in line with the stored values after they were replaced as a whole.
// The bounding box move toggle is not touched, since its state is kept outside the settings.
void VgwRenderDialog::refreshToggles() {
  setStyle(settings.style);
  setToggle(backfaceToggle, settings.backfaceRemoval);
  setToggle(wireToggle, settings.wireFraming);
  setToggle(flexiblePolygonsToggle, settings.flexiblePolygons);
  setToggle(flexibleNormalsToggle, settings.flexibleNormals);
  setToggle(xRayToggle, settings.xRay);
  setToggle(shadowsToggle, settings.shadows);
  setToggle(overrideToggle, settings.overrideColorOn);
  if (overrideSwatch.formWidget) XtSetSensitive(overrideSwatch.formWidget, settings.overrideColorOn);
}

// Before the dialog is built it is enough to store the values, because createContents() starts the
// toggles from them. The swatch is updated in both cases.
void VgwRenderDialog::setSettings(const VgRenderSettings& s) {
  settings = s;
  setOverrideColor(s.overrideColor);
  if (dialogWidget()) refreshToggles();
}

// Contexts must be added before createContents() runs, since that is where the list is copied into
// the combo box, and where an empty list means no combo box at all.
void VgwRenderDialog::addContext(const char* name, void* data) { contexts.append(new Context{VtStr(name), data}); }

void VgwRenderDialog::setMoveBoundingBox(bool on) {
  moveBoundingBox = on;
  setToggle(moveToggle, on);
}

void VgwRenderDialog::hideColorDialog() { overrideSwatch.hideDialog(); }

// Closing is never refused; the hook is used to take the colour dialog down together with this
// one.
bool VgwRenderDialog::closeAllowed() {
  hideColorDialog();
  return true;
}

// The title child type places the label in the frame's border, which leaves the frame's work area
// free for the radio box.
Widget VgwRenderDialog::buildStyleTitle(Widget frame) {
  VwXmStr s("Style");
  Widget w = XtVaCreateManagedWidget("styleTitle", xmLabelWidgetClass, frame, XmNlabelString, s.xmString(),
                                     XmNchildType, XmFRAME_TITLE_CHILD, nullptr);
  return w;
}

Widget VgwRenderDialog::buildOptionsTitle(Widget frame) {
  VwXmStr s("Options");
  return XtVaCreateManagedWidget("optionsTitle", xmLabelWidgetClass, frame, XmNlabelString, s.xmString(),
                                 XmNchildType, XmFRAME_TITLE_CHILD, nullptr);
}

// The specific callback runs before the general one, and either may be null. Callers store the new
// setting first, because both callbacks receive only the dialog and the client data and have to
// read the value from it.
void VgwRenderDialog::changed(Callback own) {
  if (own) own(this, clientData);
  if (changeCallback) changeCallback(this, clientData);
}

void VgwRenderDialog::toggled(Widget w) {
  const bool on = XmToggleButtonGetState(w);
  if (w == smoothToggle || w == flatToggle || w == boxToggle) {
    // Picking another style changes two toggles. Going from smooth to flat reports smooth going
    // off, which is dropped here, and flat going on, which sets style 1, so the client hears of
    // one change.
    if (!on) return;
    settings.style = w == smoothToggle ? 0 : (w == flatToggle ? 1 : 2);
    changed(w == smoothToggle ? smoothCallback : (w == flatToggle ? flatCallback : boxCallback));
  } else if (w == wireToggle) {
    settings.wireFraming = on;
    changed(wireCallback);
  } else if (w == backfaceToggle) {
    settings.backfaceRemoval = on;
    changed(backfaceCallback);
  } else if (w == flexiblePolygonsToggle) {
    // Both flexible options report through the same callback, so the client has to look at the
    // settings to tell which one changed.
    settings.flexiblePolygons = on;
    changed(flexibleCallback);
  } else if (w == flexibleNormalsToggle) {
    settings.flexibleNormals = on;
    changed(flexibleCallback);
  } else if (w == xRayToggle) {
    settings.xRay = on;
    changed(xRayCallback);
  } else if (w == shadowsToggle) {
    settings.shadows = on;
    changed(shadowsCallback);
  } else if (w == overrideToggle) {
    settings.overrideColorOn = on;
    if (overrideSwatch.formWidget) XtSetSensitive(overrideSwatch.formWidget, on);
    changed(overrideCallback);
  } else if (w == moveToggle) {
    // This flag is not a render setting, so only its own callback runs and the general change
    // callback does not.
    moveBoundingBox = on;
    if (moveBoxCallback) moveBoxCallback(this, clientData);
  }
}

// Builds from top to bottom, as most parts are attached to a sibling that must already exist. The
// larger forms are created unmanaged and managed once filled, so that Motif lays out their
// children together instead of after each addition.
void VgwRenderDialog::createContents(Widget form) {
  // The lambda captures nothing, so it converts to a plain Xt callback; the dialog travels as the
  // client data.
  auto onToggle = [](Widget w, XtPointer c, XtPointer) { static_cast<VgwRenderDialog*>(c)->toggled(w); };
  // Menu bar.
  if (Widget bar = menuBar()) {
    Arg a[1];
    XtSetArg(a[0], XmNshadowThickness, VwShadowThickness);
    Widget file = XmCreatePulldownMenu(bar, const_cast<char*>("filePulldown"), a, 1);
    VwXmStr fileText("File"), closeText("Close"), ctrlC("Ctrl+C");
    XtVaCreateManagedWidget("fileCascadeRender", xmCascadeButtonWidgetClass, bar, XmNlabelString,
                            fileText.xmString(), XmNmnemonic, 'F', XmNsubMenuId, file, nullptr);
    Widget close = XtVaCreateManagedWidget("closeBtn", xmPushButtonWidgetClass, file, XmNlabelString,
                                           closeText.xmString(), XmNmnemonic, 'C', XmNacceleratorText,
                                           ctrlC.xmString(), nullptr);
    // The accelerator text on the button is only displayed. This call is what ties the key to it.
    VwSetAccelerator(close, "Ctrl<Key>C");
    XtAddCallback(close, XmNactivateCallback, [](Widget, XtPointer c, XtPointer) {
      static_cast<VgwRenderDialog*>(c)->closePressed();
    }, this);
    // Without this menu moveToggle stays null, and setMoveBoundingBox() then only records the
    // flag.
    if (hasOtherMenu()) {
      otherPulldown = XmCreatePulldownMenu(bar, const_cast<char*>("otherPulldown"), a, 1);
      VwXmStr otherText("Other"), moveText("Move Bounding Box");
      XtVaCreateManagedWidget("otherCascade", xmCascadeButtonWidgetClass, bar, XmNlabelString,
                              otherText.xmString(), XmNmnemonic, 'O', XmNsubMenuId, otherPulldown, nullptr);
      moveToggle = XtVaCreateManagedWidget("moveBtn", xmToggleButtonWidgetClass, otherPulldown, XmNlabelString,
                                           moveText.xmString(), XmNmnemonic, 'M', XmNset, moveBoundingBox,
                                           nullptr);
      XtAddCallback(moveToggle, XmNvalueChangedCallback, onToggle, this);
    }
  }
  Widget renderForm = XtVaCreateWidget("renderForm", xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                       XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, nullptr);
  // Created even when there are no contexts, because the style frame below hangs from it.
  Widget contextForm = XtVaCreateManagedWidget("contextForm", xmFormWidgetClass, renderForm, XmNtopAttachment,
                                               XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                               XmNrightAttachment, XmATTACH_FORM, nullptr);
  if (contexts.count() > 0) {
    contextBox.setEditable(false);
    contextBox.setLabel("Context:", 5);
    contextBox.create(contextForm, "contextComboBox", VwArgList().attachForm("LRT"));
    for (VtDLListReadCursor c(contexts); !c.atEnd(); c.next()) {
      Context* ctx = static_cast<Context*>(c.data());
      contextBox.addItem(ctx->name.chars(), ctx->data);
    }
    contextBox.manage();
  }
  // The two frames share the width: this one ends 3 pixels before the 50 percent position and the
  // options frame starts 3 pixels after it, leaving a gap of 6.
  Widget styleFrame = XtVaCreateManagedWidget(
      "styleFrame", xmFrameWidgetClass, renderForm, XmNmarginWidth, 5, XmNmarginHeight, 5, XmNleftAttachment,
      XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, contextForm, XmNrightAttachment,
      XmATTACH_POSITION, XmNrightPosition, 50, XmNrightOffset, 3, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  buildStyleTitle(styleFrame);
  radioBox = XmCreateRadioBox(styleFrame, const_cast<char*>("radioBox"), nullptr, 0);
  // Each row ties a toggle to the member that receives it and to its style number. The numbers
  // must agree with those used in setStyle() and toggled().
  const struct {
    const char *name, *text;
    Widget* out;
    int style;
  } styles[3] = {{"smooth_toggle", "Smooth Shaded", &smoothToggle, 0},
                 {"flat_toggle", "Flat Shaded", &flatToggle, 1},
                 {"box_toggle", "Bounding Box", &boxToggle, 2}};
  for (const auto& s : styles) {
    VwXmStr t(s.text);
    *s.out = XtVaCreateManagedWidget(s.name, xmToggleButtonWidgetClass, radioBox, XmNlabelString, t.xmString(),
                                     XmNhighlightThickness, VwHighlightThickness, XmNset, settings.style == s.style,
                                     nullptr);
    XtAddCallback(*s.out, XmNvalueChangedCallback, onToggle, this);
  }
  XtManageChild(radioBox);
  // The opposite-widget attachment lines up this frame's top with the top of the style frame, so
  // both sit at the same height below the context area.
  Widget optionsFrame = XtVaCreateManagedWidget(
      "optionsFrame", xmFrameWidgetClass, renderForm, XmNmarginWidth, 5, XmNmarginHeight, 5, XmNleftAttachment,
      XmATTACH_POSITION, XmNleftPosition, 50, XmNleftOffset, 3, XmNrightAttachment, XmATTACH_FORM,
      XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, styleFrame, XmNbottomAttachment, XmATTACH_FORM,
      nullptr);
  buildOptionsTitle(optionsFrame);
  optionsForm = XtVaCreateWidget("optionsForm", xmFormWidgetClass, optionsFrame, nullptr);
  // The variable last holds the lowest toggle so far, so an option left out makes no gap. With
  // flexible polygons hidden and flexible normals not shown, backface removal hangs directly below
  // wire framing.
  Widget last = wireToggle = toggle(optionsForm, "boundingWireToggle", "Wire Framing", settings.wireFraming, nullptr);
  if (!hideFlexiblePolygons)
    last = flexiblePolygonsToggle =
        toggle(optionsForm, "flexibleToggle", "Flexible Polygons", settings.flexiblePolygons, last);
  if (showFlexibleNormals)
    last = flexibleNormalsToggle =
        toggle(optionsForm, "flexibleToggle", "Use Flexible Normals", settings.flexibleNormals, last);
  last = backfaceToggle = toggle(optionsForm, "backfaceToggle", "Backface Removal", settings.backfaceRemoval, last);
  if (showXRay) last = xRayToggle = toggle(optionsForm, "xRayToggle", "X-Ray", settings.xRay, last);
  if (showShadows) last = shadowsToggle = toggle(optionsForm, "shadowsToggle", "Shadows", settings.shadows, last);
  // Options that were not created are still null here and get no callback.
  for (Widget t : {wireToggle, flexiblePolygonsToggle, flexibleNormalsToggle, backfaceToggle, xRayToggle,
                   shadowsToggle})
    if (t) XtAddCallback(t, XmNvalueChangedCallback, onToggle, this);
  Widget clientOptions = XtVaCreateWidget("clientOptionsForm", xmFormWidgetClass, optionsForm, XmNmarginWidth, 0,
                                          XmNmarginHeight, 0, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                          XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, last,
                                          XmNtopOffset, 5, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  buildClientOptions(clientOptions);
  WidgetList children = nullptr;
  Cardinal n = 0;
  // The client's form is managed only if buildClientOptions() put something in it, so an empty one
  // takes no room. The child list belongs to the widget and must not be freed.
  XtVaGetValues(clientOptions, XmNchildren, &children, XmNnumChildren, &n, nullptr);
  if (n > 0) XtManageChild(clientOptions);
  XtManageChild(optionsForm);
  XtManageChild(renderForm);

  Widget bottom = XtVaCreateWidget("bottomForm", xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                   XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                   renderForm, nullptr);
  Widget colorFrame = XtVaCreateManagedWidget("colorFrame", xmFrameWidgetClass, bottom, XmNmarginWidth, 5,
                                              XmNmarginHeight, 5, XmNleftAttachment, XmATTACH_FORM,
                                              XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                              nullptr);
  // With no child area below it, the colour frame is the last part and is tied to the bottom edge.
  // Otherwise its bottom stays free and the child area is attached beneath it.
  if (!hasChildArea()) XtVaSetValues(colorFrame, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  VwXmStr colorText("Color"), overrideText("Override:");
  XtVaCreateManagedWidget("colorTitle", xmLabelWidgetClass, colorFrame, XmNlabelString, colorText.xmString(),
                          XmNchildType, XmFRAME_TITLE_CHILD, nullptr);
  Widget colorForm = XtVaCreateManagedWidget("colorForm", xmFormWidgetClass, colorFrame, nullptr);
  Widget overrideForm = XtVaCreateManagedWidget("overrideForm", xmFormWidgetClass, colorForm, XmNleftAttachment,
                                                XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, nullptr);
  overrideToggle = XtVaCreateManagedWidget("overrideToggle", xmToggleButtonWidgetClass, overrideForm,
                                           XmNlabelString, overrideText.xmString(), XmNset, settings.overrideColorOn,
                                           XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                           XmNbottomAttachment, XmATTACH_FORM, nullptr);
  XtAddCallback(overrideToggle, XmNvalueChangedCallback, onToggle, this);
  overrideSwatch.dialogButtons = 2;
  overrideSwatch.dialogTitle = "Override Color";
  overrideSwatch.dialogStyle = 2;
  overrideSwatch.callbackData = this;
  // A new colour is reported through the same callback as the override toggle, after it has been
  // stored in the settings.
  overrideSwatch.colorChangedCallback = [](VgwColorSwatch* s, void* d) {
    VgwRenderDialog* self = static_cast<VgwRenderDialog*>(d);
    self->settings.overrideColor = s->color();
    self->changed(self->overrideCallback);
  };
  overrideSwatch.setColor(settings.overrideColor);
  overrideSwatch.create(overrideForm, "colorBtn",
                        VwArgList().attachWidget("L", overrideToggle).attachForm("TB").add(XmNwidth, 60));
  overrideSwatch.manage();
  // This has to follow create(), which supplies the form widget. From here on toggled() and the
  // setters keep the sensitivity in step with the override.
  XtSetSensitive(overrideSwatch.formWidget, settings.overrideColorOn);
  Widget clientColor = XtVaCreateManagedWidget("clientColorForm", xmFormWidgetClass, colorForm, XmNleftAttachment,
                                               XmATTACH_WIDGET, XmNleftWidget, overrideForm, XmNtopAttachment,
                                               XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  buildClientColorArea(clientColor);
  // The child area and its hook are used only when hasChildArea() says so, the same test that
  // decided the colour frame's bottom edge.
  if (hasChildArea()) {
    Widget child = XtVaCreateManagedWidget("childArea", xmFormWidgetClass, bottom, XmNleftAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, colorFrame, nullptr);
    buildChildArea(child);
  }
  XtManageChild(bottom);
}
