#pragma once
// The user's X resources, widgets by name, colours that stay readable, the
// kit's style on widgets made elsewhere, and editable or read-only fields.
//
// A resource value that does not convert is reported on standard error
// (XtAppWarning) and gives the documented fall-back; the program goes on.
// A missing resource and a missing widget by name are programming errors:
// message and abort.
#include <Xm/Xm.h>

#include "toolkit/VtStr.h"

// "<application name>.<resource>"; a name holding '*' is warned about.
VtStr VwResourceName(Widget w, const char* resource);
// The database's text (not to be freed); aborts when absent.
const char* VwGetStrResource(Widget w, const char* resource);
// A copy without trailing white space.
VtStr VwGetStrResourceCopy(Widget w, const char* resource);
Pixel VwGetPixelResource(Widget w, const char* resource);
// Pixel and 16-bit channels; a zero colour when the conversion fails.
XColor VwGetColorResource(Widget w, const char* resource);
void VwGetRGBResource(Widget w, const char* resource, unsigned short* r, unsigned short* g,
                      unsigned short* b);
// 0x00BBGGRR.
unsigned int VwGetPackedColorResource(Widget w, const char* resource);
bool VwGetBoolResource(Widget w, const char* resource);
float VwGetFloatResource(Widget w, const char* resource);
int VwGetIntResource(Widget w, const char* resource);
bool VwHasResource(Widget w, const char* resource);

bool VwHasWidget(Widget w, const char* name);
// Aborts when there is none.
Widget VwWidgetByName(Widget w, const char* name);

// Channels in [0, 1].
void VwPixelToRGB(Widget w, Pixel pixel, float* r, float* g, float* b);
// The black pixel when the text is no colour.
Pixel VwStringToPixel(Widget w, const char* text);
Pixel VwRGBToPixel(Widget w, int r, int g, int b);
// "#rrggbb"; null when the pixel cannot be read.
VtStr VwPixelToString(Widget w, Pixel pixel);
float VwLuminance(Widget w, Pixel pixel);
bool VwIsLight(Widget w, Pixel pixel);
bool VwForegroundIsLight(Widget w);
bool VwBackgroundIsLight(Widget w);
Pixel VwTintColor(Widget w, Pixel pixel, bool towardBlack);
Pixel VwContrastColor(Widget w, Pixel pixel);
void VwShadowColors(Widget w, Pixel background, Pixel* top, Pixel* bottom);
void VwSetBackground(Widget w, Pixel background);
bool VwNamedColorResource(Widget w, const char* resource, Pixel* pixel);

// The colour arithmetic on channels in [0, 1], without a display.
float VwLuminanceOf(float r, float g, float b);
void VwTintChannels(float* r, float* g, float* b, bool towardBlack);
// 0 keep the colour, 1 tint toward black, 2 toward white.
int VwContrastChoice(float foregroundLuminance, float colourLuminance);

// The background a field shows in that state; false when none is set.
bool VwFieldBackground(Widget w, bool editable, Pixel* pixel);
// Returns the previous "editable".
bool VwSetTextFieldEditable(Widget field, bool editable);
void VwSetTextEditable(Widget text, bool editable);
void VwSetScrolledTextEditable(Widget text, bool editable);
void VwSetFieldSensitive(Widget field, bool sensitive);
void VwSetSensitive(Widget w, bool sensitive);
void VwRedrawNow(Widget w);

void VwStyleScrolledWindow(Widget scrolledWindow);
void VwStyleOptionMenu(Widget optionMenu);
void VwStyleToggle(Widget toggle, bool withShadow);
