/*
 * Starts an Xt application with built-in resource defaults and runs its event loop. The built-in
 * lines and the extra ones are joined into one null-terminated list, which is used twice: as the
 * fallback list when the display is opened, and again when the lines are merged beneath the
 * display's resource database. Initialization must come first, since it sets the shell and the
 * context that the other two methods use. Widgets should be created after it, so that they find
 * the merged values.
 */
#include "mainwindow-motif/ApplicationShell.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xresource.h>

#include "toolkit/VtArray.h"

// Each entry is one resource line: a specifier, a colon and a value. A more specific entry beats a
// general one wherever it stands, so a list takes its background from "*XmList*background" and not
// from "*background". Xrm keeps values as plain text, so $VYR_DATA_DIR reaches whoever queries the
// resource unexpanded. The closing nullptr ends the loops that walk the table.
const char* const fallbackResources[] = {
    "*defaultProjectOpenDir:\t$VYR_DATA_DIR/charmap",
    "*defaultCharMapOpenDir:\t$VYR_DATA_DIR/charmap",
    "*XmList.fontList:\t-*-courier-medium-r-*-*-14-*-*-*-*-*-iso8859-1",
    "*XmRowColumn*XmMenuShell*XmRowColumn*tearOffModel:\tXmTEAR_OFF_ENABLED",
    "*playControls.playRates:\t60 30 20 15 6",
    "*displayFullPath:\ttrue",
    "*defaultBackgroundColor:\t#204fa4",
    "*displayFloorSurface:\ttrue",
    "*floorSurfaceArea:\t75",
    "*floorSurfaceColor:\t#005f00",
    "*displayFloorGrid:\ttrue",
    "*floorGridColor:\t#004900",
    "*floorGridSpacing:\t100",
    "*floorHeight:\t0",
    "*graphDialog.width:\t500",
    "*graphDialog.height:\t500",
    "*viewSize:\t600",
    "*fontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*mainWindow.dialogTitle:\tPendravine",
    "*flipBookSize:\t200",
    "*flipBookVerifyClose:\ttrue",
    "*selectColor:\tyellow",
    "*bodySelectionColor:\t#ffff00",
    "*renderMode:\tBoundingBox",
    "*backfaceCulling:\ton",
    "*paramsList*XmList.fontList:\t-sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*markerDialog.visibleItemCount:\t10",
    "*markerDialog*XmList.fontList:\t-sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*adjustDialog.width:\t600",
    "*adjustDialog.visibleItemCount:\t10",
    "*targetList*titleLabel.fontList:\t-sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*targetList*scrolledList.fontList:\t-sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*affectedList*scrolledList.fontList:\t-sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*affectedList*titleLabel.fontList:\t-sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
    "*XmBulletinBoard*buttonFontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmBulletinBoard*labelFontList:\t-*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmIconGadget*fontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmLabel*fontList:\t-*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmLabelGadget*fontList:\t-*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmList*background:\t#999999",
    "*XmList*fontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmList*listMarginWidth:\t3",
    "*XmMenuShell*XmCascadeButton*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmMenuShell*XmCascadeButtonGadget*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmMenuShell*XmLabelGadget*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmMenuShell*XmLabelGadget*marginHeight:\t4",
    "*XmMenuShell*XmPushButton*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmMenuShell*XmPushButtonGadget*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmMenuShell*XmToggleButton*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmMenuShell*XmToggleButtonGadget*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmMenuShell*XmToggleButtonGadget*marginHeight:\t0",
    "*XmMenuShell*XmToggleButtonGadget*spacing:\t2",
    "*XmMenuShell*marginLeft:\t3",
    "*XmMenuShell*marginRight:\t4",
    "*XmMenuShell*marginHeight:\t1",
    "*XmMessageBox*background:\t#c1c1c1",
    "*XmPushButton*background:\t#c1c1c1",
    "*XmPushButton*fontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmPushButtonGadget*fontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmPushButton*highlightColor:\tBlack",
    "*XmPushButton*marginHeight:\t4",
    "*XmPushButtonGadget*marginHeight:\t4",
    "*XmPushButton*marginWidth:\t7",
    "*XmPushButtonGadget*marginWidth:\t7",
    "*XmToggleButton*marginHeight:\t4",
    "*XmToggleButtonGadget*marginHeight:\t4",
    "*XmToggleButton*marginWidth:\t7",
    "*XmToggleButtonGadget*marginWidth:\t7",
    "*XmScale*fontList:\t-*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmScrollBar*height:\t18",
    "*XmScrollBar*width:\t18",
    "*XmScrolledWindow*spacing:\t0",
    "*XmSelectionBox*XmText*background:\t#c19797",
    "*XmSelectionBox*background:\t#c1c1c1",
    "*XmText*highlightColor:\tBlack",
    "*XmText*marginHeight:\t4",
    "*XmText.background:\t#c19797",
    "*XmText.fontList:\t-*-courier-medium-r-*-*-14-*-*-*-*-*-iso8859-1",
    "*XmTextField*highlightColor:\tBlack",
    "*XmTextField.background:\t#c19797",
    "*XmTextField.fontList:\t-*-courier-medium-r-*-*-14-*-*-*-*-*-iso8859-1",
    "*XmToggleButton*fontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmToggleButtonGadget*fontList:\t-*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
    "*XmToggleButton*spacing:\t4",
    "*XmToggleButtonGadget*spacing:\t4",
    "*background:\t#c1c1c1",
    "*fillOnSelect:\tTrue",
    "*foreground:\tBlack",
    "*menu_bar*fontList:\t-*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
    "*menu_bar*marginHeight:\t1",
    "*menu_bar*marginLeft:\t1",
    "*menu_bar.marginHeight:\t0",
    "*menu_bar.spacing:\t7",
    "*visibleWhenOff:\tTrue",
    nullptr,
};

namespace {

// Xt keeps the pointer it is given for the rest of the run.
VtDArray<String>& combinedFallbackList() {
  // Allocated once and never deleted, so the storage stays valid even while static objects are
  // destroyed at exit. The list must not be resized once Xt has it, as that could move the array
  // Xt points to.
  static VtDArray<String>* list = new VtDArray<String>;
  return *list;
}

// Counts up to the terminator and leaves it out, so the result is also the index at which the
// extra lines begin.
int builtInLineCount() {
  int n = 0;
  while (fallbackResources[n]) ++n;
  return n;
}

}  // namespace

// The target is passed by address because the combine may replace the handle: a null target simply
// becomes the fallback database. The caller has to use the handle it gets back.
void mergeFallbackResources(XrmDatabase* target, const char* const* lines) {
  // XrmPutLineResource creates the database on the first line when it is given null. With no lines
  // it stays null, and the target is left as it was.
  XrmDatabase fallback = nullptr;
  // Lines go in by list order and a repeated specifier replaces the earlier value, so an extra
  // line can override a built-in one.
  for (int i = 0; lines[i]; ++i) XrmPutLineResource(&fallback, lines[i]);
  // What the target already has wins over the fallback lines; the combine
  // consumes the fallback database.
  if (fallback) XrmCombineDatabase(fallback, target, False);
}

void ApplicationShell::initialize(int* argc, char** argv, const char* applicationClass) {
  VtDArray<String>& list = combinedFallbackList();
  const int builtIn = builtInLineCount();
  const int total = builtIn + extraFallbackLines.count();
  // One slot more than the lines, for the terminator. With 3 built-in and 2 extra lines the total
  // is 5 and the count 6: the extras sit at 3 and 4, the null at 5.
  list.setCount(total + 1);
  // Only pointers are copied, so the text of the extra lines must live as long as the list. The
  // cast is there to fit Xt's String type.
  for (int i = 0; i < builtIn; ++i) list[i] = const_cast<String>(fallbackResources[i]);
  for (int i = 0; i < extraFallbackLines.count(); ++i)
    list[builtIn + i] = const_cast<String>(extraFallbackLines[i]);
  // Both Xt and mergeFallbackResources find the end of the list by this null.
  list[total] = nullptr;
  // Xt ends the program with an error message if the display cannot be opened, so the shell is not
  // tested for null afterwards. The trailing nullptr closes the variable argument list.
  topLevelShell = XtVaAppInitialize(&applicationContext, applicationClass, nullptr, 0, argc, argv,
                                    list.items(), XtNallowShellResize, True, nullptr);
  Display* display = XtDisplay(topLevelShell);
  // The database belongs to the display, so it can be fetched only once the display is open.
  XrmDatabase database = XrmGetDatabase(display);
  // If Xt has already loaded the fallback list, the same entries are present and win, so merging
  // them again changes nothing.
  mergeFallbackResources(&database, list.items());
  // Hands the handle back, since the merge may have created the database if the display had none.
  XrmSetDatabase(display, database);
}

// Creates the windows of the shell and its managed children, so the widget tree should be built
// before this call.
void ApplicationShell::realize() { XtRealizeWidget(topLevelShell); }

// Dispatches events until the context's exit flag is set; without that it does not return.
void ApplicationShell::mainLoop() { XtAppMainLoop(applicationContext); }
