/*
 * Reports fatal X and Xt errors on standard error and ends the process with abort, so no handler
 * returns to the library that called it. VwInstallXErrorHandlers hooks up three handlers: one for
 * failed requests, one for a lost connection and one for Xt's own errors. The request handler
 * turns the major opcode into a name through VwXRequestName, which guards the lookup in the name
 * table. Each handler flushes its text before aborting, because abort need not flush stdio
 * buffers.
 */
#include "widgets/VwXError.h"

#include <cstdio>
#include <cstdlib>

// The position in the table is the major opcode, so entries must stay in order and unassigned
// codes need their "Unknown" filler. Dropping one of the fillers for 120 to 126 would move
// X_NoOperation from 127 to 126 and leave a null pointer at the end.
const char* const VwXRequestNames[128] = {
    "Unknown",  // 0
    "Unknown",  // 1
    "X_ChangeWindowAttributes",
    "X_GetWindowAttributes",
    "X_DestroyWindow",
    "X_DestroySubwindows",
    "X_ChangeSaveSet",
    "X_ReparentWindow",
    "X_MapWindow",
    "X_MapSubwindows",
    "X_UnmapWindow",
    "X_UnmapSubwindows",
    "X_ConfigureWindow",
    "X_CirculateWindow",
    "X_GetGeometry",
    "X_QueryTree",
    "X_InternAtom",
    "X_GetAtomName",
    "X_ChangeProperty",
    "X_DeleteProperty",
    "X_GetProperty",
    "X_ListProperties",
    "X_SetSelectionOwner",
    "X_GetSelectionOwner",
    "X_ConvertSelection",
    "X_SendEvent",
    "X_GrabPointer",
    "X_UngrabPointer",
    "X_GrabButton",
    "X_UngrabButton",
    "X_ChangeActivePointerGrab",
    "X_GrabKeyboard",
    "X_UngrabKeyboard",
    "X_GrabKey",
    "X_UngrabKey",
    "X_AllowEvents",
    "X_GrabServer",
    "X_UngrabServer",
    "X_QueryPointer",
    "X_GetMotionEvents",
    "X_TranslateCoords",
    "X_WarpPointer",
    "X_SetInputFocus",
    "X_GetInputFocus",
    "X_QueryKeymap",
    "X_OpenFont",
    "X_CloseFont",
    "X_QueryFont",
    "X_QueryTextExtents",
    "X_ListFonts",
    "X_ListFontsWithInfo",
    "X_SetFontPath",
    "X_GetFontPath",
    "X_CreatePixmap",
    "X_FreePixmap",
    "X_CreateGC",
    "X_ChangeGC",
    "X_CopyGC",
    "X_SetDashes",
    "X_SetClipRectangles",
    "X_FreeGC",
    "X_ClearArea",
    "X_CopyArea",
    "X_CopyPlane",
    "X_PolyPoint",
    "X_PolyLine",
    "X_PolySegment",
    "X_PolyRectangle",
    "X_PolyArc",
    "X_FillPoly",
    "X_PolyFillRectangle",
    "X_PolyFillArc",
    "X_PutImage",
    "X_GetImage",
    "X_PolyText8",
    "X_PolyText16",
    "X_ImageText8",
    "X_ImageText16",
    "X_CreateColormap",
    "X_FreeColormap",
    "X_CopyColormapAndFree",
    "X_InstallColormap",
    "X_UninstallColormap",
    "X_ListInstalledColormaps",
    "X_AllocColor",
    "X_AllocNamedColor",
    "X_AllocColorCells",
    "X_AllocColorPlanes",
    "X_FreeColors",
    "X_StoreColors",
    "X_StoreNamedColor",
    "X_QueryColors",
    "X_LookupColor",
    "X_CreateCursor",
    "X_CreateGlyphCursor",
    "X_FreeCursor",
    "X_RecolorCursor",
    "X_QueryBestSize",
    "X_QueryExtension",
    "X_ListExtensions",
    "X_ChangeKeyboardMapping",
    "X_GetKeyboardMapping",
    "X_ChangeKeyboardControl",
    "X_GetKeyboardControl",
    "X_Bell",
    "X_ChangePointerControl",
    "X_GetPointerControl",
    "X_SetScreenSaver",
    "X_GetScreenSaver",
    "X_ChangeHosts",
    "X_ListHosts",
    "X_SetAccessControl",
    "X_SetCloseDownMode",
    "X_KillClient",
    "X_RotateProperties",
    "X_ForceScreenSaver",
    "X_SetPointerMapping",
    "X_GetPointerMapping",
    "X_SetModifierMapping",
    "X_GetModifierMapping",
    "Unknown",  // 120
    "Unknown",  // 121
    "Unknown",  // 122
    "Unknown",  // 123
    "Unknown",  // 124
    "Unknown",  // 125
    "Unknown",  // 126
    "X_NoOperation",
};

// The range test comes before the indexing: a negative opcode, or 128 and above as extensions use,
// would read outside the 128 entries.
const char* VwXRequestName(int opcode) {
  if (opcode < 2 || opcode > 127) return "Unknown";
  return VwXRequestNames[opcode];
}

void VwXtErrorHandler(String message) {
  // A null message prints as an empty line, since passing null to %s is undefined.
  fprintf(stderr, "\nXtError\n%s\n", message ? message : "");
  fflush(stderr);
  abort();
}

int VwXIOErrorHandler(Display*) {
  fputs("\nX IO-Error\n", stderr);
  fflush(stderr);
  // Xlib ends the process itself if an I/O error handler returns, so the abort has to happen in
  // here.
  abort();
}

int VwXErrorHandler(Display* display, XErrorEvent* error) {
  // Starts as an empty string, so the report below has something terminated to print whatever the
  // lookup yields.
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  fprintf(stderr, "\nX Error of failed request:   %s\n", text);
  fprintf(stderr, "  Major opcode of failed request:   %d (%s)\n", int(error->request_code),
          VwXRequestName(error->request_code));
  fprintf(stderr, "  Serial number of failed request:   %lu\n", error->serial);
  fflush(stderr);
  abort();
}

void VwInstallXErrorHandlers(XtAppContext app) {
  // The two Xlib handlers apply to the whole process and every display, while the Xt handler is
  // set on the given application context. The previous handlers are not kept, so there is no way
  // back to them from here.
  XSetErrorHandler(VwXErrorHandler);
  XSetIOErrorHandler(VwXIOErrorHandler);
  XtAppSetErrorHandler(app, VwXtErrorHandler);
}
