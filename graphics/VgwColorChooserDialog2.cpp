/*
 * Builds and runs a Motif colour chooser in which the hexagon holds the HSV colour and the ramps,
 * text fields and swatches follow it. Input from the hexagon, a ramp or a field first reaches the
 * hexagon, then one of the ...Moved methods recolours the ramps that depend on the change and ends
 * in showCurrentColor, which refreshes swatch and fields. The client's changing or changed
 * callback comes after that, so it can already read the new colour. Two shared marks stop
 * feedback: writing_ names a field being written by the dialog, editing the field being typed in.
 * A colour may be set before create; build then picks it up from the current swatch.
 */
#include "graphics/VgwColorChooserDialog2.h"

#include <X11/Xatom.h>
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/VtColor.h"
#include "widgets/VwArgList.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"

namespace {

// All three inputs run from 0 to 1, hue included, so a sixth of the hue circle is 1/6 and not 60.
VtPoint hsvToRgb(float h, float s, float v) {
  const float hsv[3] = {h, s, v};
  float rgb[3];
  VtHSVToRGB(rgb, hsv);
  return VtPoint(rgb[0], rgb[1], rgb[2]);
}

// Red goes into the low byte: (1, 0, 0) packs to 0x0000FF. setColor and refreshRgbFields take the
// bytes apart in the same order.
unsigned pack(const VtPoint& rgb) { return unsigned(VtPackColor(rgb.x, rgb.y, rgb.z)); }

// Returned unmanaged, unlike label and field: the caller manages the form after its children are
// in, so the layout is worked out with all of them present.
Widget form(const char* name, Widget parent, const VwArgList& args) {
  return XmCreateForm(parent, const_cast<char*>(name), args.args(), args.count());
}

// args is taken by value because the label text is added to it here; the caller's list stays as it
// was.
Widget label(const char* name, Widget parent, const char* text, VwArgList args) {
  VwXmStr s(text);
  args.add(XmNlabelString, XtArgVal(s.xmString()));
  Widget w = XmCreateLabel(parent, const_cast<char*>(name), args.args(), args.count());
  XtManageChild(w);
  return w;
}

Widget field(const char* name, Widget parent, VwArgList args) {
  // Five columns hold the longest texts the dialog writes itself, such as "0.500" for a component
  // and "0xff" for a byte.
  args.add(XmNcolumns, 5)
      .add(XmNshadowThickness, VwShadowThickness)
      .add(XmNhighlightThickness, VwHighlightThickness);
  Widget w = XmCreateTextField(parent, const_cast<char*>(name), args.args(), args.count());
  XtVaSetValues(w, XmNeditable, True, nullptr);
  XtManageChild(w);
  return w;
}

}  // namespace

VgwColorChooserDialog2::VgwColorChooserDialog2() {
  // By default Cancel just hides the dialog. A client that puts its own callback here takes over
  // the hiding too, for the button, the window manager's close and an unmapping from outside.
  cancelCallback = [](VgwColorChooserDialog2* d, void*) {
    if (d->dialog) XtUnmanageChild(d->dialog);
  };
  // Between neighbouring sixths of the hue circle only one RGB channel changes, and it changes
  // linearly, so seven stops suffice for a ramp that blends between them. The colours are
  // placeholders until computeHueStops fills them in.
  for (float p : {0.0f, 1.0f / 6, 1.0f / 3, 0.5f, 2.0f / 3, 5.0f / 6, 1.0f})
    hueStops.append(VgwColorRamp::Stop(p, VtPoint()));
  saturationStops.append(VgwColorRamp::Stop(0.0f, VtPoint(1, 1, 1)));
  saturationStops.append(VgwColorRamp::Stop(1.0f, VtPoint(1, 0, 0)));
  valueStops.append(VgwColorRamp::Stop(0.0f, VtPoint(0, 0, 0)));
  valueStops.append(VgwColorRamp::Stop(1.0f, VtPoint(1, 1, 1)));
  computeHueStops(1, 1);
  hueRamp.setStops(hueStops);
  hueRamp.setValue(0);
  saturationRamp.setStops(saturationStops);
  saturationRamp.setValue(0);
  valueRamp.setStops(valueStops);
  valueRamp.setValue(1);
  // The starting colour is white, HSV (0, 0, 1), matching the ramp values set above; the ramps and
  // the hexagon must agree, since each ramp movement rebuilds the colour from all three ramps.
  hexagon.setHsv(0, 0, 1);
  currentSwatch.normal.backgroundColor = int(pack(hexagon.rgb()));
  storedSwatch.normal.backgroundColor = int(pack(hexagon.rgb()));
}

VgwColorChooserDialog2::~VgwColorChooserDialog2() {
  if (dialog) {
    // XmCreateFormDialog puts the form into a dialog shell of its own, so the shell is destroyed
    // and takes the form with it. With dialog null, there was no build or the widgets are already
    // gone.
    Widget shell = XtParent(dialog);
    XtDestroyWidget(XtIsShell(shell) ? shell : dialog);
  }
}

void VgwColorChooserDialog2::dialogDestroyed(Widget, XtPointer client, XtPointer) {
  // isCreated, isShown, show and the destructor all go by this pointer, so clearing it turns them
  // into the "no dialog" case.
  static_cast<VgwColorChooserDialog2*>(client)->dialog = nullptr;
}

void VgwColorChooserDialog2::setClientData(void* data) {
  // One pointer serves all five client callbacks. The handlers read it when they fire, so it may
  // be set before or after create.
  okData = applyData = cancelData = changingData = changedData = data;
}

void VgwColorChooserDialog2::redrawIfShown(VgwGLWidget& w) {
  // Colours can change before build or while the dialog is hidden. The new state is then merely
  // kept, since without a realized widget there is no window to draw into.
  if (isShown() && w.widget() && XtIsRealized(w.widget())) w.normal.requestRedraw();
}

unsigned VgwColorChooserDialog2::color() const { return pack(hexagon.rgb()); }

void VgwColorChooserDialog2::colorBytes(int& r, int& g, int& b) const {
  const VtPoint c = hexagon.rgb();
  auto byte = [](float v) {
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    // Anything above 1 is held at 255.
    const int i = int(std::trunc(v * 255 + 0.5f));
    return i > 255 ? 255 : i;
  };
  r = byte(c.x);
  g = byte(c.y);
  b = byte(c.z);
}

void VgwColorChooserDialog2::setColor(unsigned packed) {
  // Example: 0x0080FF is red 255/255 = 1, green 128/255 = 0.502 and blue 0. Bits above the low 24
  // are ignored.
  hexagon.setRgb(
      VtPoint((packed & 0xff) / 255.0f, ((packed >> 8) & 0xff) / 255.0f, ((packed >> 16) & 0xff) / 255.0f));
  // hexagonMoved sets the hue and saturation ramps but not the value ramp, so that one is set
  // here, and first, because the value field is refreshed from it.
  valueRamp.setValue(hexagon.value);
  hexagonMoved();
}

void VgwColorChooserDialog2::setColorBytes(int r, int g, int b) {
  setColor(unsigned(r & 0xff) | unsigned(g & 0xff) << 8 | unsigned(b & 0xff) << 16);
}

bool VgwColorChooserDialog2::readRgbField(Widget f, int& value) const {
  char* text = XmTextFieldGetString(f);
  char* end = nullptr;
  // Base 0 accepts decimal, hex and octal: "128", "0x80" and "0200" all read as 128. Empty text,
  // trailing characters and numbers outside 0 to 255 fail and leave value untouched.
  const long v = std::strtol(text, &end, 0);
  const bool ok = end != text && *end == '\0' && v >= 0 && v <= 255;
  // Freed after the check above, because end points into text.
  XtFree(text);
  if (ok) value = int(v);
  return ok;
}

void VgwColorChooserDialog2::applyRgbFields() {
  int r, g, b;
  // All or nothing: if one of the three fields can't be read, the colour stays as it is.
  if (readRgbField(rText, r) && readRgbField(gText, g) && readRgbField(bText, b)) setColorBytes(r, g, b);
}

bool VgwColorChooserDialog2::readComponentField(Widget f, float& value, const char* name) const {
  return VwGetTextFieldFloat(f, name, &value, 0.0f, 1.0f);
}

void VgwColorChooserDialog2::computeHueStops(float s, float v) {
  // A stop's position is also its hue; just the colour is worked out anew for the given saturation
  // and value.
  for (VgwColorRamp::Stop& stop : hueStops) stop.second = hsvToRgb(stop.first, s, v);
}

void VgwColorChooserDialog2::updateHueStops(float s, float v) {
  computeHueStops(s, v);
  hueRamp.setStops(hueStops);
  redrawIfShown(hueRamp);
}

void VgwColorChooserDialog2::updateSaturationStops(float h, float v) {
  // With hue and value fixed, RGB is linear in saturation, so the two ends are enough. Hue 0 at
  // value 0.5 runs from grey (0.5, 0.5, 0.5) to dark red (0.5, 0, 0).
  saturationStops[0].second = hsvToRgb(h, 0, v);
  saturationStops[1].second = hsvToRgb(h, 1, v);
  saturationRamp.setStops(saturationStops);
  redrawIfShown(saturationRamp);
}

void VgwColorChooserDialog2::updateValueStops(float h, float s) {
  // The lower end is black whatever the hue and saturation; the upper end is the same colour at
  // full value.
  valueStops[0].second = hsvToRgb(h, s, 0);
  valueStops[1].second = hsvToRgb(h, s, 1);
  valueRamp.setStops(valueStops);
  redrawIfShown(valueRamp);
}

void VgwColorChooserDialog2::showCurrentColor(const VtPoint& rgb) {
  // The swatch takes rgb, but the byte fields read the hexagon and the component fields read the
  // ramps. Both must therefore be up to date before this is called.
  currentSwatch.normal.backgroundColor = int(pack(rgb));
  refreshRgbFields();
  refreshComponentFields();
  redrawIfShown(currentSwatch);
}

void VgwColorChooserDialog2::hexagonMoved() {
  // The hexagon leads here and the ramps follow. Their values are set before showCurrentColor, or
  // the component fields would show the old numbers.
  const float h = hexagon.hue, s = hexagon.saturation, v = hexagon.value;
  updateHueStops(s, v);
  hueRamp.setValue(h);
  updateSaturationStops(h, v);
  saturationRamp.setValue(s);
  updateValueStops(h, s);
  showCurrentColor(hexagon.rgb());
}

void VgwColorChooserDialog2::hueRampMoved() {
  // Here the ramps lead: the hexagon is rebuilt from all three. The hue ramp's own stops depend on
  // saturation and value alone, so they need no update; the other two ramps are recoloured.
  hexagon.setHsv(hueRamp.value, saturationRamp.value, valueRamp.value);
  updateSaturationStops(hexagon.hue, hexagon.value);
  updateValueStops(hexagon.hue, hexagon.saturation);
  showCurrentColor(hexagon.rgb());
}

void VgwColorChooserDialog2::saturationRampMoved() {
  // Same path as for hue, but the saturation ramp is the one left alone, since its colours depend
  // on hue and value.
  hexagon.setHsv(hueRamp.value, saturationRamp.value, valueRamp.value);
  updateHueStops(hexagon.saturation, hexagon.value);
  updateValueStops(hexagon.hue, hexagon.saturation);
  showCurrentColor(hexagon.rgb());
}

void VgwColorChooserDialog2::valueRampMoved() {
  // The value ramp's colours depend on hue and saturation, so just the other two are recoloured.
  hexagon.setHsv(hueRamp.value, saturationRamp.value, valueRamp.value);
  updateHueStops(hexagon.saturation, hexagon.value);
  updateSaturationStops(hexagon.hue, hexagon.value);
  showCurrentColor(hexagon.rgb());
}

void VgwColorChooserDialog2::refreshComponentFields() {
  const struct {
    Widget f;
    float v;
    int which;
  } rows[3] = {
      {hueText, hueRamp.value, 4}, {satText, saturationRamp.value, 5}, {valText, valueRamp.value, 6}};
  for (const auto& r : rows) {
    // The field being typed in is skipped, or its text would be reformatted and the cursor
    // disturbed at each keystroke. Before build the field pointers are null and are passed over.
    if (!r.f || editing == r.which) continue;
    // Writing a field can fire its change callback, which would come back as user input;
    // componentChanged ignores the field named here.
    writing_ = r.f;
    VwSetTextFieldFloat(r.f, "%-1.3f", r.v);
    writing_ = nullptr;
  }
}

void VgwColorChooserDialog2::refreshRgbFields() {
  const unsigned c = color();
  const struct {
    Widget f;
    unsigned v;
    int which;
  } rows[3] = {{rText, c & 0xff, 1}, {gText, (c >> 8) & 0xff, 2}, {bText, (c >> 16) & 0xff, 3}};
  char text[8];
  for (const auto& r : rows) {
    if (!r.f || editing == r.which) continue;
    // The longest result, "0xff", takes five bytes with its terminator.
    std::snprintf(text, sizeof text, "0x%02x", r.v);
    // Keeps both rgbChanged and verifyRgbEdit from treating the dialog's own text as typed.
    writing_ = r.f;
    VwSetTextFieldString(r.f, text);
    writing_ = nullptr;
  }
}

void VgwColorChooserDialog2::storeCurrentColor() {
  // The swatch's background is the store itself; restoreStoredColor reads the colour back from
  // there.
  storedSwatch.normal.backgroundColor = int(color());
  redrawIfShown(storedSwatch);
}

void VgwColorChooserDialog2::restoreStoredColor() {
  // Going through setColor moves the hexagon, ramps and fields along with the swatch. The client
  // is told afterwards, as setColor itself calls no client callback.
  setColor(unsigned(storedSwatch.normal.backgroundColor));
  if (changedCallback) changedCallback(this, changedData);
}

void VgwColorChooserDialog2::componentChanged(Widget f, VgwColorRamp& ramp, int which) {
  if (writing_ == f) return;
  float v;
  // Unreadable text leaves the colour alone. So does an unchanged number: with the ramp at 0.5,
  // going from "0.5" to "0.50" does nothing and the client isn't told.
  if (!readComponentField(f, v) || v == ramp.value) return;
  // Set around the whole update, so that refreshComponentFields rewrites the other fields but not
  // this one. It must return to 0, or this field would stop following the colour.
  editing = which;
  ramp.setValue(v);
  if (&ramp == &hueRamp)
    hueRampMoved();
  else if (&ramp == &saturationRamp)
    saturationRampMoved();
  else
    valueRampMoved();
  if (changedCallback) changedCallback(this, changedData);
  editing = 0;
}

void VgwColorChooserDialog2::rgbChanged(Widget f, int which) {
  // Changes in a hidden dialog are not taken as input.
  if (writing_ == f || !isShown()) return;
  int v = 0;
  // Half-typed text such as "0x" counts as 0, unlike in the component fields, where unreadable
  // text changes nothing.
  if (!readRgbField(f, v)) v = 0;
  unsigned c = color();
  // Fields 1, 2 and 3 map to shifts 0, 8 and 16. Typing 0x80 as green (field 2) into 0x0000FF
  // clears bits 8 to 15 and gives 0x0080FF.
  const int shift = 8 * (which - 1);
  c = (c & ~(0xffu << shift)) | (unsigned(v) << shift);
  editing = which;
  setColor(c);
  if (changedCallback) changedCallback(this, changedData);
  editing = 0;
}

// Runs before an edit takes effect: it builds the text the field would have and refuses the edit
// if that is no byte. Adding "6" to "25" gives 256 and is refused; adding "0" to "0x8" gives 128
// and passes.
void VgwColorChooserDialog2::verifyRgbEdit(Widget w, XtPointer client, XtPointer call) {
  auto* self = static_cast<VgwColorChooserDialog2*>(client);
  if (self->writing_ == w) return;
  auto* cb = static_cast<XmTextVerifyCallbackStruct*>(call);
  char* old = XmTextFieldGetString(w);
  std::string text = old;
  XtFree(old);
  // Both positions are held within the text, since substr throws when its start lies past the end.
  const size_t start = std::min(size_t(cb->startPos), text.size());
  const size_t end = std::min(size_t(cb->endPos), text.size());
  const std::string inserted =
      cb->text && cb->text->ptr ? std::string(cb->text->ptr, size_t(cb->text->length)) : "";
  text = text.substr(0, start) + inserted + text.substr(end);
  char* stop = nullptr;
  const long v = std::strtol(text.c_str(), &stop, 0);
  const bool integer = !text.empty() && stop && *stop == '\0';
  // A bare "0x" isn't a number yet but must pass, or no hex value could be typed. Other
  // non-numbers are refused, among them empty text and "08", which base 0 reads as octal.
  if (integer ? v > 255 || v < 0 : (text != "0x" && text != "0X")) cb->doit = False;
}

void VgwColorChooserDialog2::installCloseHandler(Widget w, XtPointer client, XEvent* event, Boolean*) {
  // Waits for the first mapping, adds the close callback to the shell once and then removes
  // itself; otherwise each later showing would add another callback.
  if (event->type != MapNotify) return;
  auto* self = static_cast<VgwColorChooserDialog2*>(client);
  Widget shell = XtParent(self->dialog);
  Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(
      shell, deleteWindow,
      [](Widget, XtPointer c, XtPointer) {
        auto* d = static_cast<VgwColorChooserDialog2*>(c);
        // Looked up at the time of closing, so a cancelCallback replaced after create is honoured.
        if (d->cancelCallback) d->cancelCallback(d, d->cancelData);
      },
      self);
  // Xt finds the handler by its function and client data, so these must match the registration in
  // build.
  XtRemoveEventHandler(w, StructureNotifyMask, False, installCloseHandler, client);
}

// Taken off the screen from outside: closed as by the window manager's
// close; a client that keeps it open gets it back on the screen, where a
// modal chooser must be.
void VgwColorChooserDialog2::unmappedFromOutside(Widget shell, void* client) {
  auto* self = static_cast<VgwColorChooserDialog2*>(client);
  if (self->cancelCallback) self->cancelCallback(self, self->cancelData);
  // isShown goes by managed state, which an unmapping from outside leaves set. The default
  // cancelCallback unmanages the dialog, so nothing is raised again in that case.
  if (self->isShown() && XtIsRealized(shell)) XMapRaised(XtDisplay(shell), XtWindow(shell));
}

void VgwColorChooserDialog2::create(Widget parent, const char* name) { build(parent, name); }

void VgwColorChooserDialog2::hideOkButton() {
  // Works after create only; before that there is no button and the call has no effect. The button
  // must also leave buttonRow, which keeps its own list. The widget itself lives on, unmanaged.
  if (!okButton) return;
  XtUnmanageChild(okButton);
  buttonRow.remove(okButton);
  relayoutButtons();
}

void VgwColorChooserDialog2::hideApplyButton() {
  if (!applyButton) return;
  XtUnmanageChild(applyButton);
  buttonRow.remove(applyButton);
  relayoutButtons();
}

void VgwColorChooserDialog2::hideCancelButton() {
  if (!cancelButton) return;
  XtUnmanageChild(cancelButton);
  buttonRow.remove(cancelButton);
  relayoutButtons();
}

void VgwColorChooserDialog2::relayoutButtons() {
  buttonRow.invalidate();
  buttonRow.relayout();
}

void VgwColorChooserDialog2::show() {
  if (!dialog) return;
  // Puts the byte fields back to the current colour in standard form, replacing whatever was left
  // typed in them.
  refreshRgbFields();
  XtManageChild(dialog);
}

bool VgwColorChooserDialog2::isShown() const { return dialog && XtIsManaged(dialog); }

// Creates the widgets from the bottom up: buttons, then the ramps, then swatches and hexagon,
// because a form attachment needs the sibling it refers to. Title and Cancel label are read here,
// so they must be set before create. Xt is handed this and pointers into hooks_, so the object
// must stay at its address while the widgets live.
void VgwColorChooserDialog2::build(Widget parent, const char* name) {
  VwArgList dargs;
  VwXmStr titleText(title);
  dargs.add(XmNdialogTitle, XtArgVal(titleText.xmString()));
  dialog = XmCreateFormDialog(parent, const_cast<char*>(name), dargs.args(), dargs.count());
  // A parent destroyed first takes the dialog with it; forget it then.
  XtAddCallback(dialog, XmNdestroyCallback, &VgwColorChooserDialog2::dialogDestroyed, this);
  VwArgList a;
  a.add(XmNresizePolicy, 1).attachForm("LRTB");
  a.add(XmNleftOffset, 10).add(XmNrightOffset, 10).add(XmNtopOffset, 10).add(XmNbottomOffset, 10);
  Widget inner = form("innerForm", dialog, a);

  Widget buttons = form("btnForm", inner, VwArgList().attachForm("LRB"));
  const struct {
    const char* name;
    const char* text;
    Widget* out;
    Callback* cb;
    void** data;
  } defs[3] = {{"OK", "OK", &okButton, &okCallback, &okData},
               {"Apply", "Apply", &applyButton, &applyCallback, &applyData},
               {"Cancel", cancelLabel.chars(), &cancelButton, &cancelCallback, &cancelData}};
  for (const auto& d : defs) {
    VwXmStr s(d.text);
    Widget b = XtVaCreateManagedWidget(d.name, xmPushButtonWidgetClass, buttons, XmNlabelString, s.xmString(),
                                       XmNshadowThickness, VwShadowThickness, XmNhighlightThickness,
                                       VwHighlightThickness, XmNmarginWidth, 10, XmNmarginHeight, 2, nullptr);
    *d.out = b;
    buttonRow.add(b);
  }
  // The three button handlers read callback and data when pressed, so clients can set them after
  // create. A null callback makes the press do nothing.
  XtAddCallback(
      okButton, XmNactivateCallback,
      [](Widget, XtPointer c, XtPointer) {
        auto* d = static_cast<VgwColorChooserDialog2*>(c);
        if (d->okCallback) d->okCallback(d, d->okData);
      },
      this);
  XtAddCallback(
      applyButton, XmNactivateCallback,
      [](Widget, XtPointer c, XtPointer) {
        auto* d = static_cast<VgwColorChooserDialog2*>(c);
        if (d->applyCallback) d->applyCallback(d, d->applyData);
      },
      this);
  XtAddCallback(
      cancelButton, XmNactivateCallback,
      [](Widget, XtPointer c, XtPointer) {
        auto* d = static_cast<VgwColorChooserDialog2*>(c);
        if (d->cancelCallback) d->cancelCallback(d, d->cancelData);
      },
      this);
  XtManageChild(buttons);

  VwArgList ba;
  ba.attachForm("LR").attachWidgetOffset("B", buttons, 10);
  Widget bottom = form("bottomForm", inner, ba);
  const struct {
    const char *form, *label, *text, *field, *ramp;
    Widget* fieldOut;
    VgwColorRamp* r;
  } rows[3] = {{"hueForm", "hueLabel", "Hue:", "hueText", "hueScale", &hueText, &hueRamp},
               {"satForm", "satLabel", "Saturation:", "satText", "satScale", &satText, &saturationRamp},
               {"valForm", "valLabel", "Value:", "valText", "valScale", &valText, &valueRamp}};
  Widget previous = nullptr;
  Widget labels[3];
  for (int i = 0; i < 3; ++i) {
    VwArgList fa;
    fa.attachForm("LR");
    if (previous)
      fa.attachWidget("T", previous);
    else
      fa.attachForm("T");
    Widget row = form(rows[i].form, bottom, fa);
    labels[i] = label(rows[i].label, row, rows[i].text, VwArgList().add(XmNalignment, 0).attachForm("LTB"));
    *rows[i].fieldOut =
        field(rows[i].field, row, VwArgList().attachWidgetOffset("L", labels[i], 5).attachForm("TB"));
    VwArgList ra;
    ra.attachWidgetOffset("L", *rows[i].fieldOut, 5).attachForm("RTB");
    ra.add(XmNrightOffset, 4).add(XmNtopOffset, 4).add(XmNbottomOffset, 4).add(XmNheight, 20);
    VgwColorRamp* ramp = rows[i].r;
    ramp->create(row, rows[i].ramp, ra, &shareCell);
    ramp->manage();
    XtManageChild(row);
    previous = row;
  }
  Dimension satWidth = 0;
  // Row 1, "Saturation:", has the longest text. The other two labels take its width so that fields
  // and ramps line up; with recomputeSize off they don't shrink back to their own text.
  XtVaGetValues(labels[1], XmNwidth, &satWidth, nullptr);
  for (int i : {0, 2}) XtVaSetValues(labels[i], XmNwidth, satWidth, XmNrecomputeSize, False, nullptr);
  XtManageChild(bottom);

  // Changing and changed events move the colour in the same way and differ in which client
  // callback follows. The dialog updates itself first, so the client sees the new colour.
  hueRamp.changingCallback = [](VgwColorRamp*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->hueRampMoved();
    if (self->changingCallback) self->changingCallback(self, self->changingData);
  };
  saturationRamp.changingCallback = [](VgwColorRamp*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->saturationRampMoved();
    if (self->changingCallback) self->changingCallback(self, self->changingData);
  };
  valueRamp.changingCallback = [](VgwColorRamp*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->valueRampMoved();
    if (self->changingCallback) self->changingCallback(self, self->changingData);
  };
  hueRamp.changedCallback = [](VgwColorRamp*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->hueRampMoved();
    if (self->changedCallback) self->changedCallback(self, self->changedData);
  };
  saturationRamp.changedCallback = [](VgwColorRamp*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->saturationRampMoved();
    if (self->changedCallback) self->changedCallback(self, self->changedData);
  };
  valueRamp.changedCallback = [](VgwColorRamp*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->valueRampMoved();
    if (self->changedCallback) self->changedCallback(self, self->changedData);
  };
  // The handlers above capture nothing and find the dialog through this data.
  for (VgwColorRamp* r : {&hueRamp, &saturationRamp, &valueRamp}) r->changingData = r->changedData = this;
  hexagon.changingCallback = [](VgwHueHexagon*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->hexagonMoved();
    if (self->changingCallback) self->changingCallback(self, self->changingData);
  };
  hexagon.changedCallback = [](VgwHueHexagon*, void* d) {
    auto* self = static_cast<VgwColorChooserDialog2*>(d);
    self->hexagonMoved();
    if (self->changedCallback) self->changedCallback(self, self->changedData);
  };
  hexagon.changingData = hexagon.changedData = this;

  VwArgList ta;
  ta.attachForm("LRT").attachWidgetOffset("B", bottom, 10);
  Widget top = form("topForm", inner, ta);
  Widget colour = form("colorForm", top, VwArgList().attachForm("LTB"));
  // Puts a GL widget into a frame and returns the frame, which the neighbours attach to. There is
  // no draw callback; the swatch's colour is its normal.backgroundColor.
  auto swatch = [&](const char* frameName, const char* glName, VgwGLWidget& gl, VwArgList fa) {
    fa.add(XmNmarginWidth, 0).add(XmNmarginHeight, 0);
    Widget frame = XmCreateFrame(colour, const_cast<char*>(frameName), fa.args(), fa.count());
    gl.setClientData(this);
    gl.normal.setDrawCallback(nullptr);
    gl.create(frame, glName, VwArgList().add(XmNwidth, 50).add(XmNheight, 35), &shareCell);
    gl.manage();
    XtManageChild(frame);
    return frame;
  };
  Widget storedFrame =
      swatch("storedColorFrame", "storedColorGLWidget", storedSwatch, VwArgList().attachForm("RT"));
  // Top and bottom are tied to the frame's own edges, so the label spans the frame's height beside
  // it.
  label("storedColorLabel", colour, "Stored\nColor:",
        VwArgList()
            .attachForm("L")
            .attachWidget("R", storedFrame)
            .add(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET)
            .add(XmNtopWidget, XtArgVal(storedFrame))
            .add(XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET)
            .add(XmNbottomWidget, XtArgVal(storedFrame)));
  // The stored swatch sits above the current one: this arrow copies the current colour up into it,
  // and the next one brings the stored colour back down.
  Widget up = XtVaCreateManagedWidget(
      "fromCurrentArrowBtn", xmArrowButtonWidgetClass, colour, XmNarrowDirection, 0, XmNdetailShadowThickness,
      VwShadowThickness, XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, storedFrame,
      XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, storedFrame, XmNtopOffset, 4, nullptr);
  Widget down = XtVaCreateManagedWidget(
      "toCurrentArrowBtn", xmArrowButtonWidgetClass, colour, XmNarrowDirection, 1, XmNdetailShadowThickness,
      VwShadowThickness, XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, storedFrame,
      XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, storedFrame, XmNtopOffset, 4, nullptr);
  XtAddCallback(
      up, XmNactivateCallback,
      [](Widget, XtPointer c, XtPointer) { static_cast<VgwColorChooserDialog2*>(c)->storeCurrentColor(); },
      this);
  XtAddCallback(
      down, XmNactivateCallback,
      [](Widget, XtPointer c, XtPointer) { static_cast<VgwColorChooserDialog2*>(c)->restoreStoredColor(); },
      this);
  Widget currentFrame = swatch("currentColorFrame", "currentColorGLWidget", currentSwatch,
                               VwArgList().attachForm("R").attachWidgetOffset("T", up, 10));
  label("currentColorLabel", colour, "Current\nColor:",
        VwArgList()
            .attachForm("L")
            .attachWidget("R", currentFrame)
            .add(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET)
            .add(XmNtopWidget, XtArgVal(currentFrame))
            .add(XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET)
            .add(XmNbottomWidget, XtArgVal(currentFrame)));
  const struct {
    const char *form, *field, *label, *text;
    Widget* out;
    int which;
  } rgbRows[3] = {{"rForm", "rText", "rLabel", "Red:", &rText, 1},
                  {"gForm", "gText", "gLabel", "Green:", &gText, 2},
                  {"bForm", "bText", "bLabel", "Blue:", &bText, 3}};
  // The first row hangs 16 below the current swatch; the others follow their predecessor without a
  // gap.
  previous = currentFrame;
  for (const auto& r : rgbRows) {
    Widget row = form(
        r.form, colour,
        VwArgList().attachForm("LR").attachWidgetOffset("T", previous, previous == currentFrame ? 16 : 0));
    *r.out = field(r.field, row, VwArgList().attachForm("RTB"));
    label(r.label, row, r.text, VwArgList().attachForm("LTB"));
    // Bytes are checked before the edit goes in; the component fields have no such check and are
    // read after the change.
    XtAddCallback(*r.out, XmNmodifyVerifyCallback, verifyRgbEdit, this);
    XtManageChild(row);
    previous = row;
  }
  XtManageChild(colour);

  VwArgList ha;
  ha.attachWidgetOffset("L", colour, 7).attachForm("RTB");
  ha.add(XmNrightOffset, 3)
      .add(XmNtopOffset, 3)
      .add(XmNbottomOffset, 3)
      .add(XmNwidth, 250)
      .add(XmNheight, 250);
  hexagon.create(top, "cubeDrawingArea", ha, &shareCell);
  // Takes over the ramps' values, which a setColor made before create has already moved.
  hexagon.setHsv(hueRamp.value, saturationRamp.value, valueRamp.value);
  XtManageChild(top);
  XtManageChild(inner);

  // Typed components and bytes.
  for (int which = 1; which <= 6; ++which) {
    Widget f = which == 1   ? rText
               : which == 2 ? gText
               : which == 3 ? bText
               : which == 4 ? hueText
               : which == 5 ? satText
                            : valText;
    // Xt keeps the bare pointer, so the hook lives in the dialog and not on this stack frame.
    // Numbers 1 to 3 are the bytes and 4 to 6 the components, the same numbers the refresh methods
    // compare with editing.
    Hook* h = &hooks_[which - 1];
    *h = Hook{this, which};
    XtAddCallback(
        f, XmNvalueChangedCallback,
        [](Widget w, XtPointer c, XtPointer) {
          Hook* k = static_cast<Hook*>(c);
          if (k->which <= 3)
            k->self->rgbChanged(w, k->which);
          else
            k->self->componentChanged(w,
                                      k->which == 4   ? k->self->hueRamp
                                      : k->which == 5 ? k->self->saturationRamp
                                                      : k->self->valueRamp,
                                      k->which);
        },
        h);
    // On Enter editing is 0 again, so the field just typed in is rewritten too: "128" becomes
    // "0x80". The client gets a changed callback even if the colour is the same.
    XtAddCallback(
        f, XmNactivateCallback,
        [](Widget, XtPointer c, XtPointer) {
          Hook* k = static_cast<Hook*>(c);
          if (k->which <= 3)
            k->self->refreshRgbFields();
          else
            k->self->refreshComponentFields();
          if (k->self->changedCallback) k->self->changedCallback(k->self, k->self->changedData);
        },
        h);
    // Leaving a byte field also tidies its text, so an unfinished "0x" turns into "0x00"; no
    // client callback is made.
    if (which <= 3)
      XtAddCallback(
          f, XmNlosingFocusCallback,
          [](Widget, XtPointer c, XtPointer) { static_cast<Hook*>(c)->self->refreshRgbFields(); }, h);
  }
  // The swatch's background carries the colour set before create, or the initial white. Running it
  // through setColor now fills the new fields and brings ramps and hexagon into line.
  setColor(unsigned(currentSwatch.normal.backgroundColor));
  XtAddEventHandler(dialog, StructureNotifyMask, False, installCloseHandler, this);
  VwWatchOutsideUnmap(XtParent(dialog), unmappedFromOutside, this);
}
