// The X error handlers: each reports in full and aborts (death tests, each
// on a connection of its own to the test display).
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwXError.h"

#include <X11/Xproto.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "testsupport/XtTestApp.h"

// Compares the name table with the protocol header's own constants, so an entry that is misspelled
// or shifted by one place fails under its opcode.
TEST(VwXRequestNames, MatchTheProtocolOpcodes) {
// The plain use of the argument expands to the header's number, while # takes it as written:
// X_MapWindow gives { 8, "X_MapWindow" }. Passing the name through another macro first would turn
// the string into the number.
#define PV_REQUEST(name) \
  { name, #name }
  struct Request {
    int opcode;
    const char* name;
  } requests[] = {
      PV_REQUEST(X_ChangeWindowAttributes),
      PV_REQUEST(X_GetWindowAttributes),
      PV_REQUEST(X_DestroyWindow),
      PV_REQUEST(X_DestroySubwindows),
      PV_REQUEST(X_ChangeSaveSet),
      PV_REQUEST(X_ReparentWindow),
      PV_REQUEST(X_MapWindow),
      PV_REQUEST(X_MapSubwindows),
      PV_REQUEST(X_UnmapWindow),
      PV_REQUEST(X_UnmapSubwindows),
      PV_REQUEST(X_ConfigureWindow),
      PV_REQUEST(X_CirculateWindow),
      PV_REQUEST(X_GetGeometry),
      PV_REQUEST(X_QueryTree),
      PV_REQUEST(X_InternAtom),
      PV_REQUEST(X_GetAtomName),
      PV_REQUEST(X_ChangeProperty),
      PV_REQUEST(X_DeleteProperty),
      PV_REQUEST(X_GetProperty),
      PV_REQUEST(X_ListProperties),
      PV_REQUEST(X_SetSelectionOwner),
      PV_REQUEST(X_GetSelectionOwner),
      PV_REQUEST(X_ConvertSelection),
      PV_REQUEST(X_SendEvent),
      PV_REQUEST(X_GrabPointer),
      PV_REQUEST(X_UngrabPointer),
      PV_REQUEST(X_GrabButton),
      PV_REQUEST(X_UngrabButton),
      PV_REQUEST(X_ChangeActivePointerGrab),
      PV_REQUEST(X_GrabKeyboard),
      PV_REQUEST(X_UngrabKeyboard),
      PV_REQUEST(X_GrabKey),
      PV_REQUEST(X_UngrabKey),
      PV_REQUEST(X_AllowEvents),
      PV_REQUEST(X_GrabServer),
      PV_REQUEST(X_UngrabServer),
      PV_REQUEST(X_QueryPointer),
      PV_REQUEST(X_GetMotionEvents),
      PV_REQUEST(X_TranslateCoords),
      PV_REQUEST(X_WarpPointer),
      PV_REQUEST(X_SetInputFocus),
      PV_REQUEST(X_GetInputFocus),
      PV_REQUEST(X_QueryKeymap),
      PV_REQUEST(X_OpenFont),
      PV_REQUEST(X_CloseFont),
      PV_REQUEST(X_QueryFont),
      PV_REQUEST(X_QueryTextExtents),
      PV_REQUEST(X_ListFonts),
      PV_REQUEST(X_ListFontsWithInfo),
      PV_REQUEST(X_SetFontPath),
      PV_REQUEST(X_GetFontPath),
      PV_REQUEST(X_CreatePixmap),
      PV_REQUEST(X_FreePixmap),
      PV_REQUEST(X_CreateGC),
      PV_REQUEST(X_ChangeGC),
      PV_REQUEST(X_CopyGC),
      PV_REQUEST(X_SetDashes),
      PV_REQUEST(X_SetClipRectangles),
      PV_REQUEST(X_FreeGC),
      PV_REQUEST(X_ClearArea),
      PV_REQUEST(X_CopyArea),
      PV_REQUEST(X_CopyPlane),
      PV_REQUEST(X_PolyPoint),
      PV_REQUEST(X_PolyLine),
      PV_REQUEST(X_PolySegment),
      PV_REQUEST(X_PolyRectangle),
      PV_REQUEST(X_PolyArc),
      PV_REQUEST(X_FillPoly),
      PV_REQUEST(X_PolyFillRectangle),
      PV_REQUEST(X_PolyFillArc),
      PV_REQUEST(X_PutImage),
      PV_REQUEST(X_GetImage),
      PV_REQUEST(X_PolyText8),
      PV_REQUEST(X_PolyText16),
      PV_REQUEST(X_ImageText8),
      PV_REQUEST(X_ImageText16),
      PV_REQUEST(X_CreateColormap),
      PV_REQUEST(X_FreeColormap),
      PV_REQUEST(X_CopyColormapAndFree),
      PV_REQUEST(X_InstallColormap),
      PV_REQUEST(X_UninstallColormap),
      PV_REQUEST(X_ListInstalledColormaps),
      PV_REQUEST(X_AllocColor),
      PV_REQUEST(X_AllocNamedColor),
      PV_REQUEST(X_AllocColorCells),
      PV_REQUEST(X_AllocColorPlanes),
      PV_REQUEST(X_FreeColors),
      PV_REQUEST(X_StoreColors),
      PV_REQUEST(X_StoreNamedColor),
      PV_REQUEST(X_QueryColors),
      PV_REQUEST(X_LookupColor),
      PV_REQUEST(X_CreateCursor),
      PV_REQUEST(X_CreateGlyphCursor),
      PV_REQUEST(X_FreeCursor),
      PV_REQUEST(X_RecolorCursor),
      PV_REQUEST(X_QueryBestSize),
      PV_REQUEST(X_QueryExtension),
      PV_REQUEST(X_ListExtensions),
      PV_REQUEST(X_ChangeKeyboardMapping),
      PV_REQUEST(X_GetKeyboardMapping),
      PV_REQUEST(X_ChangeKeyboardControl),
      PV_REQUEST(X_GetKeyboardControl),
      PV_REQUEST(X_Bell),
      PV_REQUEST(X_ChangePointerControl),
      PV_REQUEST(X_GetPointerControl),
      PV_REQUEST(X_SetScreenSaver),
      PV_REQUEST(X_GetScreenSaver),
      PV_REQUEST(X_ChangeHosts),
      PV_REQUEST(X_ListHosts),
      PV_REQUEST(X_SetAccessControl),
      PV_REQUEST(X_SetCloseDownMode),
      PV_REQUEST(X_KillClient),
      PV_REQUEST(X_RotateProperties),
      PV_REQUEST(X_ForceScreenSaver),
      PV_REQUEST(X_SetPointerMapping),
      PV_REQUEST(X_GetPointerMapping),
      PV_REQUEST(X_SetModifierMapping),
      PV_REQUEST(X_GetModifierMapping),
      PV_REQUEST(X_NoOperation),
  };
#undef PV_REQUEST
  // The array is indexed by the opcode itself, so it is read here only with opcodes from the list,
  // which run from 2 to 127.
  for (const Request& r : requests) EXPECT_STREQ(VwXRequestNames[r.opcode], r.name) << r.opcode;
  // These go through the function, which also takes opcodes past the core range. The core protocol
  // assigns nothing from 120 to 126, so 120 and 126 are the ends of that gap, and 140 lies in the
  // range from 128 up that extensions use. Opcode 1 is absent from the list above and is expected
  // as Unknown too.
  for (int opcode : {1, 120, 126, 140}) EXPECT_STREQ(VwXRequestName(opcode), "Unknown") << opcode;
}

// gtest runs suites whose names end in DeathTest ahead of the others, so renaming the suite would
// change when it runs.
class VwXErrorDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // Reached only with an open display, since the failed assertion above returns from SetUp. The
    // shared connection serves just to learn the name by which the death tests open their own.
    name = DisplayString(pvtest::XtTestApp::get().display);
  }
  std::string name;
};

// XGetWindowAttributes waits for a reply, so the error arrives inside the call and the handler
// runs there without an XSync.
TEST_F(VwXErrorDeathTest, AFailedRequestIsReportedInFull) {
  const std::string n = name;
  // The statement runs in a child process and the pattern is matched against its error output, so
  // the handlers installed there do not reach this process. The parentheses are escaped because
  // the pattern is a regular expression, and the serial number is left open as digits. Xlib keeps
  // its error handlers per process, so a context without a display is enough for the install call.
  EXPECT_DEATH(
      {
        Display* d = XOpenDisplay(n.c_str());
        VwInstallXErrorHandlers(XtCreateApplicationContext());
        XWindowAttributes a;
        XGetWindowAttributes(d, 0x3ffffff, &a);
      },
      "X Error of failed request:   BadWindow \\(invalid Window parameter\\)\n"
      "  Major opcode of failed request:   3 \\(X_GetWindowAttributes\\)\n"
      "  Serial number of failed request:   [0-9]+\n");
}

TEST_F(VwXErrorDeathTest, ExtensionAndUnassignedOpcodesAreUnknown) {
  const std::string n = name;
  // The handler is called directly with an event made by hand, so no request has to fail. 140 is
  // in the extension range and 121 in the unassigned gap. One pattern serves both, so the opcode
  // is matched as digits, while the serial 77 must come out as given.
  for (int opcode : {140, 121}) {
    // EXPECT_DEATH also fails when the statement returns, so a handler that printed the report and
    // carried on would not pass.
    EXPECT_DEATH(
        {
          Display* d = XOpenDisplay(n.c_str());
          XErrorEvent e;
          memset(&e, 0, sizeof e);
          e.type = 0;
          e.error_code = BadValue;
          e.request_code = static_cast<unsigned char>(opcode);
          e.serial = 77;
          VwXErrorHandler(d, &e);
        },
        "Major opcode of failed request:   [0-9]+ \\(Unknown\\)\n  Serial number of failed request:   77");
  }
}

TEST_F(VwXErrorDeathTest, XtErrorsAndLostConnections) {
  const std::string n = name;
  // XtAppError goes to the error handler of Xt, not of Xlib, and needs no display, so this child
  // opens none.
  EXPECT_DEATH(
      {
        XtAppContext app = XtCreateApplicationContext();
        VwInstallXErrorHandlers(app);
        XtAppError(app, const_cast<char*>("the converter broke"));
      },
      "\nXtError\nthe converter broke\n");
  // The socket is closed behind Xlib's back. XSync then has to write to it and read a reply, which
  // fails and brings in the I/O error handler; without the XSync nothing would touch the
  // connection. The handlers have to be installed before that point, or Xlib's default one would
  // answer.
  EXPECT_DEATH(
      {
        Display* d = XOpenDisplay(n.c_str());
        VwInstallXErrorHandlers(XtCreateApplicationContext());
        close(ConnectionNumber(d));
        XSync(d, False);
      },
      "\nX IO-Error\n");
}
