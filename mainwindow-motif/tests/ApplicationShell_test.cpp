// The application shell's built-in fallback resources and how they are
// merged beneath a resource database.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "mainwindow-motif/ApplicationShell.h"

#include <string>

namespace {

// The resource each fallback line sets, in the table's order, as the
// program's resource list documents them.
TEST(ApplicationShell, FallbackTableSetsTheDocumentedResourcesInOrder) {
  const char* const documented[] = {
      "*defaultProjectOpenDir",
      "*defaultCharMapOpenDir",
      "*XmList.fontList",
      "*XmRowColumn*XmMenuShell*XmRowColumn*tearOffModel",
      "*playControls.playRates",
      "*displayFullPath",
      "*defaultBackgroundColor",
      "*displayFloorSurface",
      "*floorSurfaceArea",
      "*floorSurfaceColor",
      "*displayFloorGrid",
      "*floorGridColor",
      "*floorGridSpacing",
      "*floorHeight",
      "*graphDialog.width",
      "*graphDialog.height",
      "*viewSize",
      "*fontList",
      "*mainWindow.dialogTitle",
      "*flipBookSize",
      "*flipBookVerifyClose",
      "*selectColor",
      "*bodySelectionColor",
      "*renderMode",
      "*backfaceCulling",
      "*paramsList*XmList.fontList",
      "*markerDialog.visibleItemCount",
      "*markerDialog*XmList.fontList",
      "*adjustDialog.width",
      "*adjustDialog.visibleItemCount",
      "*targetList*titleLabel.fontList",
      "*targetList*scrolledList.fontList",
      "*affectedList*scrolledList.fontList",
      "*affectedList*titleLabel.fontList",
      "*XmBulletinBoard*buttonFontList",
      "*XmBulletinBoard*labelFontList",
      "*XmIconGadget*fontList",
      "*XmLabel*fontList",
      "*XmLabelGadget*fontList",
      "*XmList*background",
      "*XmList*fontList",
      "*XmList*listMarginWidth",
      "*XmMenuShell*XmCascadeButton*fontList",
      "*XmMenuShell*XmCascadeButtonGadget*fontList",
      "*XmMenuShell*XmLabelGadget*fontList",
      "*XmMenuShell*XmLabelGadget*marginHeight",
      "*XmMenuShell*XmPushButton*fontList",
      "*XmMenuShell*XmPushButtonGadget*fontList",
      "*XmMenuShell*XmToggleButton*fontList",
      "*XmMenuShell*XmToggleButtonGadget*fontList",
      "*XmMenuShell*XmToggleButtonGadget*marginHeight",
      "*XmMenuShell*XmToggleButtonGadget*spacing",
      "*XmMenuShell*marginLeft",
      "*XmMenuShell*marginRight",
      "*XmMenuShell*marginHeight",
      "*XmMessageBox*background",
      "*XmPushButton*background",
      "*XmPushButton*fontList",
      "*XmPushButtonGadget*fontList",
      "*XmPushButton*highlightColor",
      "*XmPushButton*marginHeight",
      "*XmPushButtonGadget*marginHeight",
      "*XmPushButton*marginWidth",
      "*XmPushButtonGadget*marginWidth",
      "*XmToggleButton*marginHeight",
      "*XmToggleButtonGadget*marginHeight",
      "*XmToggleButton*marginWidth",
      "*XmToggleButtonGadget*marginWidth",
      "*XmScale*fontList",
      "*XmScrollBar*height",
      "*XmScrollBar*width",
      "*XmScrolledWindow*spacing",
      "*XmSelectionBox*XmText*background",
      "*XmSelectionBox*background",
      "*XmText*highlightColor",
      "*XmText*marginHeight",
      "*XmText.background",
      "*XmText.fontList",
      "*XmTextField*highlightColor",
      "*XmTextField.background",
      "*XmTextField.fontList",
      "*XmToggleButton*fontList",
      "*XmToggleButtonGadget*fontList",
      "*XmToggleButton*spacing",
      "*XmToggleButtonGadget*spacing",
      "*background",
      "*fillOnSelect",
      "*foreground",
      "*menu_bar*fontList",
      "*menu_bar*marginHeight",
      "*menu_bar*marginLeft",
      "*menu_bar.marginHeight",
      "*menu_bar.spacing",
      "*visibleWhenOff",
  };
  // The table carries no length, so its end is found by walking to the null pointer that closes
  // it. Without that terminator the loop would read on past the array.
  int n = 0;
  while (fallbackResources[n]) ++n;
  // An assertion rather than an expectation, because the loop below uses n to index both arrays: a
  // longer table would read past the end of the documented names.
  ASSERT_EQ(n, int(sizeof documented / sizeof documented[0]));
  for (int i = 0; i < n; ++i) {
    // Cuts the line at the colon and tab that part name from value, so the first line yields
    // "*defaultProjectOpenDir". A line with another separator is kept whole, as find gives npos,
    // and then fails the comparison.
    const std::string line = fallbackResources[i];
    EXPECT_EQ(line.substr(0, line.find(":\t")), documented[i]) << "line " << i;
  }
  // Values are spot-checked at the first, nineteenth and last of the 94 entries. The environment
  // variable is expected as literal text: the table itself holds it unexpanded.
  EXPECT_STREQ(fallbackResources[0], "*defaultProjectOpenDir:\t$VYR_DATA_DIR/charmap");
  EXPECT_STREQ(fallbackResources[18], "*mainWindow.dialogTitle:\tPendravine");
  EXPECT_STREQ(fallbackResources[93], "*visibleWhenOff:\tTrue");
}

std::string lookUp(XrmDatabase db, const char* name, const char* cls) {
  char* type = nullptr;
  XrmValue value;
  if (!XrmGetResource(db, name, cls, &type, &value)) return "<none>";
  // The size of a string resource counts its closing NUL, so "red" is stored with size 4 and gives
  // back three characters.
  return std::string(value.addr, value.size - 1);
}

TEST(ApplicationShell, FallbackLinesGoBeneathWhatTheDatabaseHolds) {
  XrmInitialize();
  XrmDatabase db = nullptr;
  // Starting from a null database, this call creates one. The line clashes on purpose with the
  // table's own "*foreground".
  XrmPutLineResource(&db, "*foreground: red");
  mergeFallbackResources(&db, fallbackResources);
  // The leading asterisk takes up the application name, while the dot demands that dialogTitle
  // follow mainWindow directly.
  EXPECT_EQ(lookUp(db, "pendravine.mainWindow.dialogTitle", "Pendravine.XmForm.DialogTitle"), "Pendravine");
  // No line names this widget's background, so the general "*background" supplies it. Entries such
  // as "*XmText.background" don't match the class XmForm.
  EXPECT_EQ(lookUp(db, "pendravine.mainWindow.background", "Pendravine.XmForm.Background"), "#c1c1c1");
  // Both sides set the same specifier, and the value present before the merge has to win. A merge
  // that overrode existing entries would lose the user's setting here.
  EXPECT_EQ(lookUp(db, "pendravine.mainWindow.foreground", "Pendravine.XmForm.Foreground"), "red");
  EXPECT_EQ(lookUp(db, "pendravine.playControls.playRates", "Pendravine.Form.PlayRates"), "60 30 20 15 6");
  XrmDestroyDatabase(db);
}

}  // namespace
