#pragma once
// The tab box on Motif: a row of folder tabs, drawn by the box itself in the
// shadow colours, above a framed work area in which only the selected page's
// form is mapped. The user switches pages with a button-1 release (no Shift,
// Control or Mod1) or space on a tab; changeQuery may refuse a switch and
// pageChangedCallback hears of every one.
//
// Pages can be added, hidden and removed before or after create; before
// create only the records change. The tab colours are process-wide: building
// a box sets them for every box.
#include <X11/Intrinsic.h>

#include <memory>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VuTabBox.h"
#include "widgets/VwArgList.h"

class VwTabBox : public VuTabBox {
 public:
  typedef void (*PageChangedCallback)(VwTabBox* box, void* data);
  // False refuses the switch to the named page.
  typedef bool (*ChangeQuery)(VwTabBox* box, const char* pageName, void* data);

  VwTabBox();
  // Deletes the page records; the widgets stay with their parent, but lose
  // the box's handlers so that nothing reaches the deleted box.
  ~VwTabBox() override;
  VwTabBox(const VwTabBox&) = delete;
  VwTabBox& operator=(const VwTabBox&) = delete;

  Widget create(Widget parent, const char* name) { return create(parent, name, VwArgList()); }
  Widget create(Widget parent, const char* name, const VwArgList& args);
  void manage();
  void unmanage();
  bool isManaged() const;
  Widget widget() const override { return form; }
  // The form right of the last visible tab, for the owner's widgets.
  Widget childArea() const;

  void addPage(const char* name, void* key);
  void removePage(const char* name);
  void removePage(void* key);
  // Null before create, and for a name or key that no page has.
  Widget workArea(const char* name) const;
  Widget workArea(void* key) const;
  Widget tabLabel(const char* name) const;
  Widget tabLabel(void* key) const;
  bool hasPage(const char* name) const;
  bool hasPage(void* key) const;
  void setPageSensitive(const char* name, bool sensitive);
  void setPageSensitive(void* key, bool sensitive);

  void setPageHidden(const char* name, bool hidden) override;
  void setPageHidden(void* key, bool hidden) override;
  bool isPageHidden(const char* name) const override;
  bool isPageHidden(void* key) const override;
  VtStr currentPageName() const override;
  void* currentPageKey() const override;
  // The keyboard focus follows to the new tab only when it was on a tab.
  void selectPage(const char* name, bool notify) override;
  void selectPage(void* key, bool notify) override;
  void setPageLabel(void* key, const char* text) override;

  // In page order.
  void pageKeys(VtArray<void*>& keys) const;
  void pageNames(VtArray<VtStr>& names) const;

  // The colours every tab box draws with, as last set by a create.
  static Pixel activeBackground();
  static Pixel activeForeground();
  static Pixel inactiveBackground();
  static Pixel inactiveForeground();

  PageChangedCallback pageChangedCallback = nullptr;
  void* pageChangedData = nullptr;
  ChangeQuery changeQuery = nullptr;
  void* changeQueryData = nullptr;
  Widget form = nullptr;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
};
