#pragma once
// A drop-down chooser: an optional label, a one-line text field, an arrow
// button and a keyed list that pops up under (or over) the field.
#include <X11/Intrinsic.h>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VwArgList.h"
#include "widgets/VwList.h"

class VwComboBox2 {
 public:
  typedef void (*SelectionCallback)(VwComboBox2* box, void* clientData);

  VwComboBox2();
  virtual ~VwComboBox2();
  VwComboBox2(const VwComboBox2&) = delete;
  VwComboBox2& operator=(const VwComboBox2&) = delete;

  virtual Widget create(Widget parent, const char* name) { return create(parent, name, VwArgList()); }
  virtual Widget create(Widget parent, const char* name, const VwArgList& args);
  void manage();
  void unmanage();
  bool isManaged() const;
  void setEditable(bool on);
  void setLabel(const char* text, int offset);
  void setColumns(int n);
  void setVisibleItems(int n) { visibleItems = n; }
  void setSensitive(bool on);
  VtStr text() const;
  void setText(const char* text);
  void addItem(const char* text, void* key);
  void addItems(const VtDArray<VtStr>& texts, const VtDArray<void*>& keys);
  void setItemText(void* key, const char* text);
  void selectPosition(int position, bool notify);
  void selectKey(void* key, bool notify);
  void selectText(const char* text, bool notify);
  void removePosition(int position);
  void removeKey(void* key);
  void removeItems(void* firstKey, int n);
  void clear();
  void keys(VtArray<void*>& out) const { out = list.core.keys(); }
  void* keyAt(int position) const;
  int positionOfKey(void* key) const;
  void swapKeys(void* a, void* b);
  void swapPositions(int a, int b);
  void replaceKey(void* oldKey, void* newKey);
  void popup();
  void popdown(bool accept);
  // Where the popup goes: under the field, or above it when the screen ends
  // first; 4 pixels left of it (never left of the screen) and 4 wider.
  static void placement(int screenHeight, int rootX, int rootY, int textHeight, int innerWidth,
                        int shellHeight, int* x, int* y, int* width);
  // Up and Down from the field: the previous or next item, a bell at the
  // ends (and when nothing is chosen, the first item for Down, the bell for
  // Up).
  void step(bool next);

  VtStr label;
  int labelOffset = 3;
  int editable = 0;
  int hasBackground = 0;
  Pixel background = 0;
  int cursorToEnd = 0;
  SelectionCallback selectionCallback = nullptr;
  void* clientData = nullptr;
  int alwaysNotify = 0;
  int columns = 1;
  int visibleItems = 10;

  int selectedPosition = 0;
  bool popupUp = false;
  bool ignoreNextRelease = false;
  bool pressedInList = false;

  Widget form = nullptr;
  Widget labelWidget = nullptr;
  Widget innerForm = nullptr;
  Widget textField = nullptr;
  Widget arrowButton = nullptr;
  Widget shell = nullptr;
  Widget topShell = nullptr;
  VwList list;

 private:
  void buildPopup();
  void place();
  void notify(int old);
  void updateButtons();
  bool insideList(int rootX, int rootY) const;
  bool insideShell(int rootX, int rootY) const;
  static void arrowActivated(Widget, XtPointer, XtPointer);
  static void textActivated(Widget, XtPointer, XtPointer);
  static void textKey(Widget, XtPointer, XEvent*, Boolean*);
  static void shellInput(Widget, XtPointer, XEvent*, Boolean*);
  static void listKey(Widget, XtPointer, XEvent*, Boolean*);
  static void scrollBarReleased(Widget, XtPointer, XEvent*, Boolean*);
  static void topConfigured(Widget, XtPointer, XEvent*, Boolean*);
  static void formDestroyed(Widget, XtPointer, XtPointer);
  Widget scrollBar_ = nullptr;
};
