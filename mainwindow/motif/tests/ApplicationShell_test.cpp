// The application shell's built-in fallback resources and how they are
// merged beneath a resource database.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "mainwindow/motif/ApplicationShell.h"

#include <string>

namespace {

TEST(ApplicationShell, FallbackTableHoldsItsNinetyFourLines) {
  int n = 0;
  while (fallbackResources[n]) ++n;
  EXPECT_EQ(n, 94);
  EXPECT_STREQ(fallbackResources[0], "*defaultProjectOpenDir:\t$VYR_DATA_DIR/charmap");
  EXPECT_STREQ(fallbackResources[18], "*mainWindow.dialogTitle:\tPendravine");
  EXPECT_STREQ(fallbackResources[93], "*visibleWhenOff:\tTrue");
}

std::string lookUp(XrmDatabase db, const char* name, const char* cls) {
  char* type = nullptr;
  XrmValue value;
  if (!XrmGetResource(db, name, cls, &type, &value)) return "<none>";
  return std::string(value.addr, value.size - 1);
}

TEST(ApplicationShell, FallbackLinesGoBeneathWhatTheDatabaseHolds) {
  XrmInitialize();
  XrmDatabase db = nullptr;
  XrmPutLineResource(&db, "*foreground: red");
  mergeFallbackResources(&db, fallbackResources);
  EXPECT_EQ(lookUp(db, "pendravine.mainWindow.dialogTitle", "Pendravine.XmForm.DialogTitle"), "Pendravine");
  EXPECT_EQ(lookUp(db, "pendravine.mainWindow.background", "Pendravine.XmForm.Background"), "#c1c1c1");
  EXPECT_EQ(lookUp(db, "pendravine.mainWindow.foreground", "Pendravine.XmForm.Foreground"), "red");
  EXPECT_EQ(lookUp(db, "pendravine.playControls.playRates", "Pendravine.Form.PlayRates"), "60 30 20 15 6");
  XrmDestroyDatabase(db);
}

}  // namespace
