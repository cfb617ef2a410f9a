/*
 * Checks that listeners are added and removed only in a list installed for their kind, and that
 * adding an object twice keeps one entry.
 */
#include "toolkit/VtDataDirListeners.h"

#include <gtest/gtest.h>

TEST(VtDataDirListeners, NothingHappensWithoutAnInstalledList) {
  int object = 0;
  VtAddDataDirListener(VtFileDialogListeners, &object);
  VtRemoveDataDirListener(VtDirHistoryListeners, &object);
  EXPECT_EQ(VtDataDirListenerList(VtFileDialogListeners), nullptr);
  EXPECT_EQ(VtDataDirListenerList(VtDirHistoryListeners), nullptr);
}

TEST(VtDataDirListeners, AnInstalledListTakesEachObjectOnce) {
  std::vector<void*> list;
  int a = 0, b = 0;
  VtSetDataDirListenerList(VtDirHistoryListeners, &list);
  VtAddDataDirListener(VtDirHistoryListeners, &a);
  VtAddDataDirListener(VtDirHistoryListeners, &b);
  VtAddDataDirListener(VtDirHistoryListeners, &a);
  EXPECT_EQ(list, (std::vector<void*>{&a, &b}));
  VtRemoveDataDirListener(VtDirHistoryListeners, &a);
  EXPECT_EQ(list, (std::vector<void*>{&b}));
  // The list is a local variable, so it is uninstalled before it goes out of scope; otherwise the
  // pointer would dangle.
  VtSetDataDirListenerList(VtDirHistoryListeners, nullptr);
}
