/*
 * Turns the GL widget's plain callbacks into virtual calls, and builds a colour swatch on the same
 * GL widget. The viewer base wires its callbacks on construction and creates the Motif form and GL
 * area later. The swatch keeps one packed colour, paints it as the background of its GL area, and
 * opens a colour dialog that is built on first use. A colour picked there comes back through
 * takeColor, which repaints the swatch and tells the owner.
 */
#include "graphics/VgwGLXWidget.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>

#include "graphics/VgDrawingArea.h"
#include "graphics/VgGL.h"

// ---- GLX widget ----

VgwGLXWidget::VgwGLXWidget() { wireCallbacks(); }

// A copy takes settings only and has no form or GL area until create is called on it. VgGLConfig
// is a virtual base, so when a derived class is copied, that class's constructor initialises it
// and the initialiser here is ignored.
VgwGLXWidget::VgwGLXWidget(const VgwGLXWidget& other) : VgGLConfig(other) {
  wireCallbacks();
  glWidget.normal.setBackfaceCulling(other.glWidget.normal.backfaceCulling());
  glWidget.normal.backgroundColor = other.glWidget.normal.backgroundColor;
  frameMargin = other.frameMargin;
}

VgwGLXWidget& VgwGLXWidget::operator=(const VgwGLXWidget& other) {
  if (this == &other) return *this;
  VgGLConfig::operator=(other);
  glWidget.normal.setBackfaceCulling(other.glWidget.normal.backfaceCulling());
  glWidget.normal.backgroundColor = other.glWidget.normal.backgroundColor;
  return *this;
}

VgwGLXWidget::~VgwGLXWidget() = default;

// The resize, input, enter and leave setters take no data pointer, yet their lambdas cast what
// they get to this class, so the client data must remain this object. Callbacks are only stored
// here, so no virtual operation runs during construction.
void VgwGLXWidget::wireCallbacks() {
  glWidget.setClientData(this);
  glWidget.normal.setDrawCallback([](VgwGLWidget*, void* d) { static_cast<VgwGLXWidget*>(d)->draw(); }, this);
  glWidget.normal.setResizeCallback([](VgwGLWidget*, void* d) { static_cast<VgwGLXWidget*>(d)->resized(); });
  glWidget.normal.setInitCallback([](VgwGLWidget*, void* d) { static_cast<VgwGLXWidget*>(d)->initGL(); }, this);
  glWidget.normal.projectionCallback = [](VgDrawingArea*, void* d) {
    static_cast<VgwGLXWidget*>(d)->setupProjection();
  };
  glWidget.normal.projectionData = this;
  glWidget.setInputCallback([](VgwGLWidget*, void* d, XEvent* e) { static_cast<VgwGLXWidget*>(d)->input(e); });
  glWidget.setEnterCallback(
      [](VgwGLWidget*, void* d, XEvent* e, Boolean*) { static_cast<VgwGLXWidget*>(d)->pointerEntered(e); });
  glWidget.setLeaveCallback(
      [](VgwGLWidget*, void* d, XEvent* e, Boolean*) { static_cast<VgwGLXWidget*>(d)->pointerLeft(e); });
}

void VgGLConfig::loadProjectionFor(const VgwGLWidget& widget) {
  loadProjection(widget.normal.width, widget.normal.height);
}

void VgwGLXWidget::setupProjection() { loadProjection(glWidget.normal.width, glWidget.normal.height); }

void VgwGLXWidget::create(Widget parent, const char* name, GLXContext* shareCell) {
  if (glWidget.wantOverlay) {
    glWidget.overlay.setInitCallback([](VgwGLWidget*, void* d) { static_cast<VgwGLXWidget*>(d)->initOverlay(); },
                                     this);
    glWidget.overlay.setDrawCallback([](VgwGLWidget*, void* d) { static_cast<VgwGLXWidget*>(d)->drawOverlay(); },
                                     this);
  }
  createInForm(parent, name, VwArgList(), shareCell);
}

void VgwGLXWidget::createInForm(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell) {
  form = XmCreateForm(parent, const_cast<char*>(name), args.args(), args.count());
  // Set after creation, so this shadow wins over one passed in args. The same margin gives the
  // offsets below, which keeps the GL area inside the sunken border: with 4, both are 4 pixels.
  XtVaSetValues(form, XmNshadowThickness, frameMargin, XmNshadowType, XmSHADOW_IN, nullptr);
  VwArgList a;
  a.add(XmNtraversalOn, True).attachForm("LRTB");
  a.add(XmNleftOffset, frameMargin).add(XmNrightOffset, frameMargin).add(XmNtopOffset, frameMargin);
  a.add(XmNbottomOffset, frameMargin);
  glWidget.create(form, "glWidget", a, shareCell);
  // Only the GL area is managed here; the form stays unmanaged until manage is called.
  glWidget.manage();
}

void VgwGLXWidget::manage() {
  if (form) XtManageChild(form);
}
void VgwGLXWidget::unmanage() {
  if (form) XtUnmanageChild(form);
}
void VgwGLXWidget::destroyForm() {
  if (!form) return;
  // The GL widgets go before their parent form. Clearing form then makes a second call, or a later
  // manage, do nothing.
  glWidget.destroyWidgets();
  XtDestroyWidget(form);
  form = nullptr;
}

// Gives the modelview matrix with its rotation cancelled. For a pure rotation the transpose is the
// inverse, so the product keeps just a translation; a scaled modelview would not cancel this way.
// The matrix is read between beginDrawing and endDrawing because OpenGL queries need a current
// context.
void VgwGLXWidget::eyeTranslation(VtCoordSystem& out) {
  glWidget.normal.beginDrawing();
  loadProjection(glWidget.normal.width, glWidget.normal.height);
  VgGetModelviewMatrix(out.data());
  glWidget.normal.endDrawing();
  VtCoordSystem r = out;
  r.setTranslation(VtPoint());
  r.transpose();
  VtCoordSystem product;
  VtCoordSystemMultiply(product, out, r);
  out = product;
}

void VgwGLXWidget::viewBounds(float* left, float* right, float* bottom, float* top) const {
  glWidget.normal.orthoBounds(*this, left, right, bottom, top);
}

// ---- Colour swatch ----

VgwColorSwatch::~VgwColorSwatch() {
  // The dialog and GL widget members are destroyed after this body, so the owner's callbacks are
  // dropped first and cannot be reached from that teardown.
  colorChangedCallback = dialogShownCallback = nullptr;
}

void VgwColorSwatch::create(Widget parent, const char* name) { create(parent, name, VwArgList()); }

void VgwColorSwatch::create(Widget parent, const char* name, const VwArgList& args) {
  // With neither a button nor a colour area there would be nothing to click, so the colour area is
  // forced on.
  if (buttonText.isNull() && !showsColor) showsColor = true;
  VwArgList fa(args);
  if (buttonText.isNull() && labelText.isNull() && !fa.get(XmNheight)) fa.add(XmNheight, 20);
  formWidget = XmCreateForm(parent, const_cast<char*>(name), fa.args(), fa.count());
  const bool button = !buttonText.isNull();
  if (button || !labelText.isNull()) {
    VwXmStr text(button ? buttonText : labelText);
    VwArgList la;
    la.add(XmNlabelString, XtArgVal(text.xmString())).attachForm("LTB");
    if (!showsColor) la.attachForm("R");
    if (button) {
      la.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
      labelWidget = XmCreatePushButton(formWidget, const_cast<char*>("button"), la.args(), la.count());
      XtAddCallback(labelWidget, XmNactivateCallback, [](Widget, XtPointer c, XtPointer) {
        static_cast<VgwColorSwatch*>(c)->openDialog();
      }, this);
    } else {
      la.add(XmNtopOffset, 2).add(XmNbottomOffset, 2);
      labelWidget = XmCreateLabel(formWidget, const_cast<char*>("label"), la.args(), la.count());
    }
    XtManageChild(labelWidget);
  }
  // A swatch without a colour area stops here and its GL widget is not created, which is why other
  // methods test glWidget.widget().
  if (!showsColor) return;
  VwArgList ra;
  // Beside a button the frame is a sunken display; without one it starts raised, because the frame
  // itself then acts as the button.
  ra.add(XmNshadowThickness, frameShadow).add(XmNshadowType, button ? XmSHADOW_IN : XmSHADOW_OUT);
  ra.attachForm("RTB");
  if (labelWidget)
    ra.attachWidgetOffset("L", labelWidget, labelOffset);
  else
    ra.attachForm("L");
  frameWidget = XmCreateFrame(formWidget, const_cast<char*>("gLWidgetForm"), ra.args(), ra.count());
  glWidget.focusPolicy = 2;
  glWidget.normal.doubleBuffer = true;
  glWidget.normal.backgroundColor = colour_;
  if (!button)
    glWidget.addInputHandler([](VgwGLWidget*, void* d, XEvent* e) { static_cast<VgwColorSwatch*>(d)->handleInput(e); },
                             this);
  glWidget.create(frameWidget, "colorGLWidget", VwArgList().add(XmNwidth, swatchWidth).add(XmNheight, 5), nullptr);
  glWidget.manage();
  XtManageChild(frameWidget);
}

// Stores the colour even before create, which then uses it as the background. It does not call
// colorChangedCallback; takeColor does that.
void VgwColorSwatch::setColor(int packed) {
  colour_ = packed;
  if (!showsColor || !glWidget.widget()) return;
  glWidget.normal.backgroundColor = packed;
  if (isManaged() && XtIsRealized(glWidget.widget())) glWidget.normal.requestRedraw();
}

// Button text and label text exclude each other. They decide in create between push button and
// plain label; afterwards the wording changes but not the kind of widget.
void VgwColorSwatch::setButtonLabel(const char* text) {
  buttonText = text;
  labelText = VtStr();
  if (labelWidget) {
    VwXmStr s(text);
    XtVaSetValues(labelWidget, XmNlabelString, s.xmString(), nullptr);
  }
}

void VgwColorSwatch::setLabel(const char* text) {
  labelText = text;
  buttonText = VtStr();
  if (labelWidget) {
    VwXmStr s(text);
    XtVaSetValues(labelWidget, XmNlabelString, s.xmString(), nullptr);
  }
}

void VgwColorSwatch::setDialogTitle(const char* text) {
  dialogTitle = text;
  if (colorDialog.dialog) {
    VwXmStr s(text);
    XtVaSetValues(colorDialog.dialog, XmNdialogTitle, s.xmString(), nullptr);
  }
}

void VgwColorSwatch::setShadow(unsigned char type) {
  if (frameWidget) XtVaSetValues(frameWidget, XmNshadowType, type, nullptr);
}

void VgwColorSwatch::crossing(Widget, XtPointer client, XEvent* event, Boolean*) {
  static_cast<VgwColorSwatch*>(client)->handleInput(event);
}

// Makes the colour area act as a push button. A press arms it, leaving disarms it, coming back
// with button 1 held arms it again, and release opens the dialog only if still armed. So press,
// leave, release does nothing, while press, leave, enter, release opens it.
void VgwColorSwatch::handleInput(XEvent* e) {
  Widget area = glWidget.widget();
  switch (e->type) {
    case ButtonPress:
      if (e->xbutton.button != Button1) return;
      setShadow(XmSHADOW_IN);
      pressed = true;
      // The grab begun by the press gets a mask that includes crossings, so leaving and
      // re-entering are reported while the button is down.
      if (area && e->xbutton.display)
        XChangeActivePointerGrab(XtDisplay(area), ButtonReleaseMask | EnterWindowMask | LeaveWindowMask, None,
                                 e->xbutton.time);
      if (area && !crossingHandlers_) {
        XtAddEventHandler(area, EnterWindowMask | LeaveWindowMask, False, crossing, this);
        crossingHandlers_ = true;
      }
      return;
    case ButtonRelease:
      if (e->xbutton.button != Button1) return;
      setShadow(XmSHADOW_OUT);
      if (area && crossingHandlers_) {
        XtRemoveEventHandler(area, EnterWindowMask | LeaveWindowMask, False, crossing, this);
        crossingHandlers_ = false;
      }
      if (pressed) {
        pressed = false;
        openDialog();
      }
      return;
    case LeaveNotify:
      setShadow(XmSHADOW_OUT);
      pressed = false;
      return;
    case EnterNotify:
      if (e->xcrossing.state & Button1Mask) {
        setShadow(XmSHADOW_IN);
        pressed = true;
      } else {
        setShadow(XmSHADOW_OUT);
        pressed = false;
      }
      return;
    default:
      return;
  }
}

// The dialog is built once and reused, so dialogButtons and dialogStyle count only if set before
// the first opening. Each opening reloads the current colour and calls dialogShownCallback, even
// when the dialog is already up.
void VgwColorSwatch::openDialog() {
  if (!colorDialog.dialog) {
    Widget parent = labelWidget && !buttonText.isNull() ? XtParent(labelWidget) : XtParent(glWidget.widget());
    colorDialog.title = dialogTitle;
    colorDialog.setClientData(this);
    if (dialogButtons == 3) colorDialog.setCancelLabel("Close");
    colorDialog.create(parent, "colorDialog");
    XtVaSetValues(colorDialog.dialog, XmNdialogStyle, dialogStyle, nullptr);
    auto take = [](VgwColorChooserDialog2*, void* d) { static_cast<VgwColorSwatch*>(d)->takeColor(); };
    auto takeAndHide = [](VgwColorChooserDialog2* dialog, void* d) {
      static_cast<VgwColorSwatch*>(d)->takeColor();
      if (dialog->dialog) XtUnmanageChild(dialog->dialog);
    };
    if (dialogButtons == 1) {
      colorDialog.okCallback = takeAndHide;
      colorDialog.hideApplyButton();
    } else if (dialogButtons == 3) {
      // Changes are taken at once in this mode, so there is nothing to confirm: OK and Apply are
      // hidden and Cancel reads Close.
      colorDialog.changingCallback = take;
      colorDialog.changedCallback = take;
      colorDialog.hideOkButton();
      colorDialog.hideApplyButton();
    } else {
      colorDialog.okCallback = takeAndHide;
      colorDialog.applyCallback = take;
    }
  }
  colorDialog.setColor(unsigned(colour_));
  colorDialog.show();
  if (dialogShownCallback) dialogShownCallback(this, callbackData);
}

void VgwColorSwatch::takeColor() {
  colour_ = int(colorDialog.color());
  if (showsColor && glWidget.widget()) {
    glWidget.normal.backgroundColor = colour_;
    glWidget.normal.requestRedraw();
  }
  if (colorChangedCallback) colorChangedCallback(this, callbackData);
}

bool VgwColorSwatch::isDialogShown() const { return formWidget && colorDialog.isShown(); }

void VgwColorSwatch::hideDialog() {
  if (colorDialog.isShown()) XtUnmanageChild(colorDialog.dialog);
}

void VgwColorSwatch::manage() {
  if (formWidget) XtManageChild(formWidget);
}
void VgwColorSwatch::unmanage() {
  if (formWidget) XtUnmanageChild(formWidget);
}
bool VgwColorSwatch::isManaged() const { return formWidget && XtIsManaged(formWidget); }
