/*
 * Turns the screen's resource database and a widget's own resources into texts, numbers and
 * colours, and puts colours and style on Motif widgets. The typed getters share one path:
 * VwGetStrResource finds the text, VwGetStrResourceCopy trims it, and the result is converted.
 * Pixels are allocated and read back in the screen's default colormap, and the luminance functions
 * decide from the channels whether a colour must be tinted to stand off from a widget's
 * foreground. The field functions build on both halves: VwFieldBackground picks the colour for a
 * state, and the setters apply it with shadows derived from it.
 */
#include "widgets/VwResource.h"

#include <X11/IntrinsicP.h>
#include <Xm/SeparatoG.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "widgets/VwArgList.h"

namespace {

XrmDatabase database(Widget w) { return XtScreenDatabase(XtScreen(w)); }

// The database's text for the dotted name, looked up as name and class.
const char* lookup(Widget w, const VtStr& name) {
  char* type = nullptr;
  XrmValue value;
  // The same string serves as name and class, so an entry written under the application's class
  // matches only if that class equals the name. A loose entry such as "*fontSize" matches either
  // way. The address returned points into the database and is not a copy.
  if (!XrmGetResource(database(w), name.chars(), name.chars(), &type, &value) || !value.addr) return nullptr;
  return static_cast<const char*>(value.addr);
}

void warn(Widget w, const char* message) {
  XtAppWarning(XtWidgetToApplicationContext(w), const_cast<char*>(message));
}

// One conversion of a text through Xt; false when it fails.
bool convert(Widget w, const char* text, const char* toType, void* to, unsigned int size) {
  XrmValue from, result;
  from.addr = const_cast<char*>(text);
  // The size counts the terminating NUL, as Xt expects for a string source.
  from.size = unsigned(strlen(text) + 1);
  result.addr = static_cast<XPointer>(to);
  result.size = size;
  // Xt writes into the caller's variable and sets result.size to the size of the converted type.
  // Comparing the sizes catches a destination whose type does not match toType.
  return XtConvertAndStore(w, XtRString, &from, toType, &result) && result.size == size;
}

Colormap colormapOf(Widget w) { return DefaultColormapOfScreen(XtScreen(w)); }

bool queryColor(Widget w, Pixel pixel, XColor* c) {
  c->pixel = pixel;
  c->flags = DoRed | DoGreen | DoBlue;
  return XQueryColor(XtDisplay(w), colormapOf(w), c) != 0;
}

}  // namespace

VtStr VwResourceName(Widget w, const char* resource) {
  // The warning does not stop the call: the name is still built with the '*' in it.
  if (strchr(resource, '*')) fprintf(stderr, "WARNING: Invalid resource \"%s\" queried.\n", resource);
  String name = nullptr, cls = nullptr;
  XtGetApplicationNameAndClass(XtDisplay(w), &name, &cls);
  return VtStr(name) + "." + resource;
}

// The pointer belongs to the database, so callers that edit the text or keep it go through
// VwGetStrResourceCopy.
const char* VwGetStrResource(Widget w, const char* resource) {
  VtStr name = VwResourceName(w, resource);
  const char* text = lookup(w, name);
  if (!text) {
    fprintf(stderr, "VwGetStrResource: cannot retrieve \"%s\" from resource database.\n", name.chars());
    abort();
  }
  return text;
}

VtStr VwGetStrResourceCopy(Widget w, const char* resource) {
  VtStr s(VwGetStrResource(w, resource));
  // Xrm keeps blanks at the end of a value, and "True " would fail the Boolean conversion, so they
  // are cut before a converter sees the text.
  s.trimRight();
  return s;
}

bool VwHasResource(Widget w, const char* resource) {
  return lookup(w, VwResourceName(w, resource)) != nullptr;
}

Pixel VwGetPixelResource(Widget w, const char* resource) {
  // The temporary string lives until the end of the full expression, so chars() stays valid during
  // the call.
  return VwStringToPixel(w, VwGetStrResourceCopy(w, resource).chars());
}

XColor VwGetColorResource(Widget w, const char* resource) {
  XColor c;
  memset(&c, 0, sizeof c);
  Pixel pixel = VwGetPixelResource(w, resource);
  if (!queryColor(w, pixel, &c)) {
    warn(w, "VwGetColorResource: Pixel to Color conversion failed.");
    // queryColor stores the pixel and the flags before it asks the server, so the structure is
    // cleared again to give a colour that is zero throughout.
    memset(&c, 0, sizeof c);
  }
  return c;
}

void VwGetRGBResource(Widget w, const char* resource, unsigned short* r, unsigned short* g,
                      unsigned short* b) {
  XColor c = VwGetColorResource(w, resource);
  *r = c.red;
  *g = c.green;
  *b = c.blue;
}

unsigned int VwGetPackedColorResource(Widget w, const char* resource) {
  XColor c = VwGetColorResource(w, resource);
  // Keeps the high byte of each 16-bit channel, with red lowest. Red 0xffff, green 0x8000 and blue
  // 0 give 0xff | 0x80 << 8 = 0x000080ff.
  return unsigned(c.red >> 8) | (unsigned(c.green >> 8) << 8) | (unsigned(c.blue >> 8) << 16);
}

bool VwGetBoolResource(Widget w, const char* resource) {
  VtStr text = VwGetStrResourceCopy(w, resource);
  // This must be Xt's Boolean and not a C++ bool, because the converter writes that type and
  // convert() compares the sizes.
  Boolean b = False;
  if (!convert(w, text.chars(), XtRBoolean, &b, sizeof b)) {
    warn(w, "String to Boolean conversion failed.");
    return false;
  }
  return b;
}

float VwGetFloatResource(Widget w, const char* resource) {
  VtStr text = VwGetStrResourceCopy(w, resource);
  float f = 0;
  if (!convert(w, text.chars(), XtRFloat, &f, sizeof f)) {
    // The Xt warning below names neither the resource nor its text, so both are printed first.
    fprintf(stderr, "\nConverting \"%s\" with a value of \"%s\" to a floating point value failed!\n\n",
            resource, text.chars());
    warn(w, "String to Float conversion failed.");
    return 0;
  }
  return f;
}

int VwGetIntResource(Widget w, const char* resource) {
  VtStr text = VwGetStrResourceCopy(w, resource);
  int i = 0;
  if (!convert(w, text.chars(), XtRInt, &i, sizeof i)) {
    warn(w, "String to Int conversion failed.");
    return 0;
  }
  return i;
}

bool VwHasWidget(Widget w, const char* name) {
  char search[81];
  // The leading '*' lets the name match at any depth below w. The buffer holds the '*', 79
  // characters of the name and the NUL; snprintf cuts a longer name there.
  snprintf(search, sizeof search, "*%s", name);
  return XtNameToWidget(w, search) != nullptr;
}

Widget VwWidgetByName(Widget w, const char* name) {
  char search[81];
  snprintf(search, sizeof search, "*%s", name);
  Widget found = XtNameToWidget(w, search);
  if (!found) {
    printf("VwWidgetByName(): unable to locate widget with name = '%s'\n", name);
    // abort() need not flush stdio buffers, so without this the message could be lost when stdout
    // is not a terminal.
    fflush(stdout);
    abort();
  }
  return found;
}

void VwPixelToRGB(Widget w, Pixel pixel, float* r, float* g, float* b) {
  XColor c;
  if (!queryColor(w, pixel, &c)) {
    warn(w, "VwGetColorResource: Pixel to Color conversion failed.");
    *r = *g = *b = 0;
    return;
  }
  *r = c.red / 65535.0f;
  *g = c.green / 65535.0f;
  *b = c.blue / 65535.0f;
}

Pixel VwStringToPixel(Widget w, const char* text) {
  XColor c;
  Display* dpy = XtDisplay(w);
  // The order matters: XParseColor fills the channels that XAllocColor then reads, and a null text
  // stops before either. XAllocColor replaces c with the closest colour the colormap can give, so
  // the pixel may differ slightly from the request.
  if (text && XParseColor(dpy, colormapOf(w), text, &c) && XAllocColor(dpy, colormapOf(w), &c))
    return c.pixel;
  warn(w, "String to Pixel conversion failed.");
  return BlackPixelOfScreen(DefaultScreenOfDisplay(dpy));
}

Pixel VwRGBToPixel(Widget w, int r, int g, int b) {
  char text[16];
  // The masks keep each channel at two digits, which the "#rrggbb" form needs. They wrap and do
  // not clamp: 300 becomes 0x2c, that is 44.
  snprintf(text, sizeof text, "#%02x%02x%02x", r & 0xff, g & 0xff, b & 0xff);
  return VwStringToPixel(w, text);
}

VtStr VwPixelToString(Widget w, Pixel pixel) {
  XColor c;
  if (!queryColor(w, pixel, &c)) {
    warn(w, "Pixel to String conversion failed.");
    return VtStr();
  }
  VtStr s;
  s.format("#%02x%02x%02x", c.red >> 8, c.green >> 8, c.blue >> 8);
  return s;
}

float VwLuminanceOf(float r, float g, float b) {
  // The weights add up to 1, so white gives 1 and a grey gives its own level. Pure red gives
  // sqrt(0.299), about 0.55, and counts as light at the 0.5 limit; pure blue gives about 0.34 and
  // counts as dark.
  return std::sqrt(0.299f * r * r + 0.587f * g * g + 0.114f * b * b);
}

void VwTintChannels(float* r, float* g, float* b, bool towardBlack) {
  const float base = towardBlack ? 0.0f : 1.0f;
  float* channels[3] = {r, g, b};
  for (float* c : channels) {
    // Moves the channel 40 percent of the way to the base: 0.5 becomes 0.3 toward black and 0.7
    // toward white. The clamp matters only for input outside [0, 1].
    float v = 0.4f * base + 0.6f * *c;
    *c = v < 0 ? 0 : v > 1 ? 1 : v;
  }
}

int VwContrastChoice(float foregroundLuminance, float colourLuminance) {
  // A luminance gap above 0.5 is enough contrast. Otherwise the colour moves away from the
  // foreground: a foreground of 0.9 and a colour of 0.6 differ by 0.3, and since the foreground is
  // light the answer is 1.
  if (std::fabs(colourLuminance - foregroundLuminance) > 0.5f) return 0;
  return foregroundLuminance >= 0.5f ? 1 : 2;
}

float VwLuminance(Widget w, Pixel pixel) {
  float r, g, b;
  VwPixelToRGB(w, pixel, &r, &g, &b);
  return VwLuminanceOf(r, g, b);
}

bool VwIsLight(Widget w, Pixel pixel) { return VwLuminance(w, pixel) >= 0.5f; }

bool VwForegroundIsLight(Widget w) {
  Pixel p = 0;
  XtVaGetValues(w, XmNforeground, &p, nullptr);
  return VwIsLight(w, p);
}

bool VwBackgroundIsLight(Widget w) {
  Pixel p = 0;
  XtVaGetValues(w, XmNbackground, &p, nullptr);
  return VwIsLight(w, p);
}

Pixel VwTintColor(Widget w, Pixel pixel, bool towardBlack) {
  float r, g, b;
  VwPixelToRGB(w, pixel, &r, &g, &b);
  VwTintChannels(&r, &g, &b, towardBlack);
  // The casts cut the fraction off, so 0.7 becomes 178 and not 179. VwTintChannels has clamped the
  // channels, so the masks in VwRGBToPixel change nothing here.
  return VwRGBToPixel(w, int(255 * r), int(255 * g), int(255 * b));
}

// Compares the pixel with the foreground of w, so w must be the widget that will show the colour.
// There is one tint step at most: under a foreground of 0.9, a grey of 0.6 drops to 0.36 and gains
// a gap of 0.54, but a grey of 0.8 drops to 0.48 and stays within 0.5.
Pixel VwContrastColor(Widget w, Pixel pixel) {
  Pixel foreground = 0;
  XtVaGetValues(w, XmNforeground, &foreground, nullptr);
  switch (VwContrastChoice(VwLuminance(w, foreground), VwLuminance(w, pixel))) {
    case 1:
      return VwTintColor(w, pixel, true);
    case 2:
      return VwTintColor(w, pixel, false);
    default:
      return pixel;
  }
}

void VwShadowColors(Widget w, Pixel background, Pixel* top, Pixel* bottom) {
  Pixel fg, select;
  // XmGetColors also computes a foreground and a select colour. Both are dropped, so the widget
  // keeps its own.
  XmGetColors(DefaultScreenOfDisplay(XtDisplay(w)), colormapOf(w), background, &fg, top, bottom, &select);
}

void VwSetBackground(Widget w, Pixel background) {
  Pixel top = 0, bottom = 0;
  VwShadowColors(w, background, &top, &bottom);
  // The shadows change together with the background; old ones would leave a bevel that does not
  // fit the new colour.
  XtVaSetValues(w, XmNbackground, background, XmNtopShadowColor, top, XmNbottomShadowColor, bottom, nullptr);
}

namespace {
// The widget's own resource as text (its full name path), or null.
const char* widgetResourceText(Widget w, const char* resource, const char* cls) {
  String text = nullptr;
  // A one-entry resource list: Xt stores the String at offset 0 of the base address, which is text
  // itself. The null default makes the result null when the user's settings hold no such entry.
  XtResource r = {const_cast<char*>(resource),
                  const_cast<char*>(cls),
                  const_cast<char*>(XtRString),
                  sizeof(String),
                  0,
                  const_cast<char*>(XtRString),
                  nullptr};
  XtGetApplicationResources(w, &text, &r, 1, nullptr, 0);
  return text;
}

bool allocNamed(Widget w, const char* text, Pixel* pixel) {
  XColor screen, exact;
  // XAllocNamedColor returns the colour the screen can show and the exact one from the colour
  // database; the allocated pixel is in the first. On failure *pixel is left as it was.
  if (!text || !XAllocNamedColor(XtDisplay(w), colormapOf(w), text, &screen, &exact)) return false;
  *pixel = screen.pixel;
  return true;
}
}  // namespace

bool VwNamedColorResource(Widget w, const char* resource, Pixel* pixel) {
  return allocNamed(w, widgetResourceText(w, resource, "Background"), pixel);
}

bool VwFieldBackground(Widget w, bool editable, Pixel* pixel) {
  Pixel p = 0;
  // The special colour for the state comes first and is adjusted against the widget's foreground.
  // The plain background below is only the fallback and is taken as it stands.
  if (VwNamedColorResource(w, editable ? "textFieldBackground" : "readOnlyBackground", &p)) {
    *pixel = VwContrastColor(w, p);
    return true;
  }
  return allocNamed(w, widgetResourceText(w, XmNbackground, "Background"), pixel);
}

namespace {
// One parsed table for each state of a field; Xt can apply the same parsed table to many widgets.
struct Translations {
  XtTranslations editable = nullptr;
  XtTranslations readOnly = nullptr;
};

const Translations& fieldTranslations() {
  static Translations t;
  if (!t.editable) {
    t.editable = XtParseTranslationTable(":<Key>osfActivate: activate()\n~s ~m ~a <Key>Return: activate()");
    // Return is bound to an empty action list. The override then replaces the activate binding, so
    // Return in a read-only field does nothing.
    t.readOnly = XtParseTranslationTable(":<Key>osfActivate:\n~s ~m ~a <Key>Return:");
  }
  return t;
}

const Translations& textTranslations() {
  static Translations t;
  if (!t.editable) {
    // A multi-line text needs plain Return for a new line, so here Ctrl+Return activates; "c"
    // demands the Ctrl key while "~s" forbids Shift.
    t.editable = XtParseTranslationTable(":<Key>osfActivate: activate()\n~s c ~m ~a <Key>Return: activate()");
    t.readOnly = XtParseTranslationTable(":<Key>osfActivate:\n~s c ~m ~a <Key>Return:");
  }
  return t;
}

bool setEditable(Widget w, bool editable, const Translations& t) {
  Boolean previous = False;
  // Read before the change below: the old state is the return value and also decides whether the
  // translations need replacing.
  XtVaGetValues(w, XmNeditable, &previous, nullptr);
  Pixel background = 0;
  const bool haveBackground = VwFieldBackground(w, editable, &background);
  XtVaSetValues(w, XmNeditable, Boolean(editable), nullptr);
  // Overrides only on a real change of state, so repeated calls do not merge the same table again.
  if (bool(previous) != editable) XtOverrideTranslations(w, editable ? t.editable : t.readOnly);
  if (haveBackground) {
    VwSetBackground(w, background);
    Pixel foreground = 0;
    XtVaGetValues(w, XmNforeground, &foreground, nullptr);
    // The background was chosen with the foreground in view, so a focus frame in the foreground
    // colour stays visible on it.
    XtVaSetValues(w, XmNhighlightColor, foreground, nullptr);
  }
  return previous;
}
}  // namespace

bool VwSetTextFieldEditable(Widget field, bool editable) {
  return setEditable(field, editable, fieldTranslations());
}

void VwSetTextEditable(Widget text, bool editable) { setEditable(text, editable, textTranslations()); }

void VwSetScrolledTextEditable(Widget text, bool editable) {
  Pixel background = 0;
  if (!VwFieldBackground(text, editable, &background)) return;
  Pixel top = 0, bottom = 0, foreground = 0;
  VwShadowColors(text, background, &top, &bottom);
  XtVaGetValues(text, XmNforeground, &foreground, nullptr);
  XtVaSetValues(text, XmNbackground, background, XmNtopShadowColor, top, XmNbottomShadowColor, bottom,
                XmNeditable, Boolean(editable), XmNhighlightColor, foreground, nullptr);
  // A text made by XmCreateScrolledText has its scrolled window as parent, and the scroll bars are
  // found through that window. A bar that does not exist stays null and is skipped.
  Widget window = XtParent(text);
  Widget bars[2] = {nullptr, nullptr};
  XtVaGetValues(window, XmNhorizontalScrollBar, &bars[0], XmNverticalScrollBar, &bars[1], nullptr);
  for (Widget bar : bars)
    if (bar)
      XtVaSetValues(bar, XmNbackground, background, XmNtopShadowColor, top, XmNbottomShadowColor, bottom,
                    nullptr);
}

void VwSetFieldSensitive(Widget field, bool sensitive) {
  XtSetSensitive(field, sensitive);
  Pixel background = 0;
  // An insensitive field takes the read-only background, so both states look alike to the user.
  if (VwFieldBackground(field, sensitive, &background)) VwSetBackground(field, background);
}

void VwSetSensitive(Widget w, bool sensitive) {
  if (bool(XtIsSensitive(w)) == sensitive) return;
  XtSetSensitive(w, sensitive);
  // Shows the new state at once, without waiting for the event loop to deliver an expose event.
  VwRedrawNow(w);
}

void VwRedrawNow(Widget w) {
  // Before realization there is no window to draw in, and a gadget has no window or core part of
  // its own, so the fields read below would not exist.
  if (!XtIsRealized(w) || !XtIsWidget(w)) return;
  XtExposeProc expose = XtClass(w)->core_class.expose;
  if (!expose) return;
  XEvent e;
  memset(&e, 0, sizeof e);
  // A made-up expose event for the whole widget: the cleared structure leaves x, y and count at 0,
  // and the size comes from the core part.
  e.xexpose.type = Expose;
  e.xexpose.display = XtDisplay(w);
  e.xexpose.window = XtWindow(w);
  e.xexpose.width = w->core.width;
  e.xexpose.height = w->core.height;
  // Calls the class's own expose method directly, past the event queue; the null region means no
  // clip information.
  expose(w, &e, nullptr);
}

void VwStyleScrolledWindow(Widget sw) {
  XtVaSetValues(sw, XmNshadowThickness, VwShadowThickness, nullptr);
  if (VwSlimScrollBars) XtVaSetValues(sw, XmNspacing, 1, nullptr);
  Widget h = nullptr, v = nullptr;
  XtVaGetValues(sw, XmNhorizontalScrollBar, &h, XmNverticalScrollBar, &v, nullptr);
  if (h) {
    XtVaSetValues(h, XmNshadowThickness, VwShadowThickness, XmNhighlightThickness, VwHighlightThickness,
                  nullptr);
    // The thickness of a horizontal bar is its height; for the vertical bar below it is the width.
    if (VwSlimScrollBars) XtVaSetValues(h, XmNheight, 15, nullptr);
  }
  if (v) {
    XtVaSetValues(v, XmNshadowThickness, VwShadowThickness, XmNhighlightThickness, VwHighlightThickness,
                  nullptr);
    if (VwSlimScrollBars) XtVaSetValues(v, XmNwidth, 15, nullptr);
  }
}

void VwStyleOptionMenu(Widget optionMenu) {
  // Motif gives the button inside an option menu this fixed name. VwWidgetByName aborts without
  // it, so the argument must be a real option menu.
  Widget button = VwWidgetByName(optionMenu, "OptionButton");
  XtVaSetValues(button, XmNshadowThickness, VwShadowThickness, XmNhighlightThickness, VwHighlightThickness,
                nullptr);
  Widget pulldown = nullptr;
  XtVaGetValues(optionMenu, XmNsubMenuId, &pulldown, nullptr);
  if (!pulldown) return;
  XtVaSetValues(pulldown, XmNshadowThickness, VwShadowThickness, nullptr);
  WidgetList children = nullptr;
  Cardinal n = 0;
  // XmNchildren hands out the menu's own array, which must not be freed.
  XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
  for (Cardinal i = 0; i < n; ++i)
    if (!XmIsSeparator(children[i]) && !XmIsSeparatorGadget(children[i]))
      XtVaSetValues(children[i], XmNshadowThickness, VwShadowThickness, nullptr);
}

void VwStyleToggle(Widget toggle, bool withShadow) {
  if (withShadow) XtVaSetValues(toggle, XmNshadowThickness, VwShadowThickness, nullptr);
  XtVaSetValues(toggle, XmNhighlightThickness, VwHighlightThickness, nullptr);
  Boolean indicatorOn = True, fillOnSelect = False;
  XtVaGetValues(toggle, XmNindicatorOn, &indicatorOn, XmNfillOnSelect, &fillOnSelect, nullptr);
  // Without an indicator, such a toggle shows its "on" state by filling itself with the select
  // colour behind the label, so that colour must contrast with the foreground.
  if (!indicatorOn && fillOnSelect) {
    Pixel select = 0;
    XtVaGetValues(toggle, XmNselectColor, &select, nullptr);
    XtVaSetValues(toggle, XmNselectColor, VwContrastColor(toggle, select), nullptr);
  }
}
