#pragma once
// A labelled Motif option menu built from a table of (label, widget name,
// value) rows, set and read by value.
#include <X11/Intrinsic.h>

#include "toolkit/VtArray.h"
#include "widgets/VwArgList.h"

class VwOptionMenu {
 public:
  struct Item {
    const char* label;  // null ends a table
    const char* name;
    int value;
  };
  struct Entry {
    Widget button;
    int value;
  };
  typedef void (*ChangeCallback)(void* clientData, VwOptionMenu* menu);

  VwOptionMenu() = default;
  VwOptionMenu(const VwOptionMenu&) = delete;
  VwOptionMenu& operator=(const VwOptionMenu&) = delete;

  // The form stays unmanaged.
  Widget create(Widget parent, const char* name, const char* label, const Item* table,
                const VwArgList& extra = VwArgList());
  Widget createManaged(Widget parent, const char* name, const char* label, const Item* table,
                       const VwArgList& extra = VwArgList());
  // The first entry of that value; a value no entry has leaves the selection.
  // Calls no change callback.
  void setValue(int value);
  // 0 when no entry matches.
  int value() const;
  void setChangeCallback(ChangeCallback callback, void* clientData);

  Widget form = nullptr;
  Widget optionMenu = nullptr;
  VtDArray<Entry> entries;
  ChangeCallback changeCallback = nullptr;
  void* clientData = nullptr;

 private:
  static void activated(Widget, XtPointer, XtPointer);
};
