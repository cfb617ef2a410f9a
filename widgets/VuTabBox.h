#pragma once
// The page operations of a tab box that the windows use, without Motif: a
// row of folder tabs over one work area, pages found by their name (the tab
// text) or by an owner's key. Every operation accepts a name or key that no
// page has and then does nothing (or gives false, null).
#include "toolkit/VtStr.h"

// Xt's own declaration of the widget handle, repeated so that this header
// needs no toolkit header.
typedef struct _WidgetRec* Widget;

class VuTabBox {
 public:
  virtual ~VuTabBox();

  virtual void setPageHidden(const char* name, bool hidden) = 0;
  virtual void setPageHidden(void* key, bool hidden) = 0;
  virtual bool isPageHidden(const char* name) const = 0;
  virtual bool isPageHidden(void* key) const = 0;
  // The null string when no page is selected.
  virtual VtStr currentPageName() const = 0;
  // Null when no page is selected.
  virtual void* currentPageKey() const = 0;
  virtual void selectPage(const char* name, bool notify) = 0;
  virtual void selectPage(void* key, bool notify) = 0;
  // The page's name and tab text both become the text.
  virtual void setPageLabel(void* key, const char* text) = 0;
  virtual Widget widget() const = 0;
};
