#pragma once
// Push buttons in a row along the bottom of a Form: all as wide as the
// widest, spread evenly whenever the Form changes size; and the standard
// button rows of dialogs.
#include <X11/Intrinsic.h>

#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// Where the row starts and the gap between neighbours, for n buttons of the
// common width in a Form: the free width is split into 3n - 1 equal gaps;
// too narrow a Form packs them from the left.
void VwButtonRowSpacing(int formWidth, int n, int width, int* start, int* gap);

class VwButtonRowLayout {
 public:
  VwButtonRowLayout() = default;
  ~VwButtonRowLayout();
  VwButtonRowLayout(const VwButtonRowLayout&) = delete;
  VwButtonRowLayout& operator=(const VwButtonRowLayout&) = delete;

  void add(Widget w);
  void remove(Widget w);
  // Forget the common width, after a label changed.
  void invalidate() { widthKnown = false; }
  void relayout();
  const std::vector<Widget>& widgets() const { return widgets_; }

 private:
  static void structureChanged(Widget, XtPointer, XEvent*, Boolean*);
  static void formDestroyed(Widget, XtPointer, XtPointer);
  void detach();

  std::vector<Widget> widgets_;
  Widget form_ = nullptr;
  bool widthKnown = false;
  bool heightKnown = false;
  unsigned short commonWidth = 0;
  unsigned short commonHeight = 0;
};

// Row types: 0 none, 1 OK, 2 OK Cancel, 3 Close, 4 OK Apply Cancel,
// 5 Apply Cancel.
enum VwButtonRowType {
  VwNoButtons = 0,
  VwOkButton = 1,
  VwOkCancelButtons = 2,
  VwCloseButton = 3,
  VwOkApplyCancelButtons = 4,
  VwApplyCancelButtons = 5
};

class VwButtonRow {
 public:
  explicit VwButtonRow(int type);
  VwButtonRow(const VwButtonRow&) = delete;
  VwButtonRow& operator=(const VwButtonRow&) = delete;

  // The Form, attached left, right and bottom (and below the top widget when
  // one is given), unmanaged; the buttons inside it managed.
  Widget create(Widget parent, const char* name, Widget topWidget = nullptr, int topOffset = 0);
  Widget okButton() const;
  Widget applyButton() const;
  Widget cancelButton() const;
  Widget helpButton() const;
  void addCallbacks(XtCallbackProc first, XtCallbackProc second, XtCallbackProc third, XtPointer client);
  void addHelpCallback(XtCallbackProc proc, XtPointer client);
  void setSensitive(bool on);
  void manage();
  void unmanage();

  Widget form = nullptr;
  VtStr okLabel = "OK";
  VtStr applyLabel = "Apply";
  VtStr closeLabel = "Close";
  VtStr cancelLabel = "Cancel";
  VtStr helpLabel = "Help...";
  bool help = false;
  VwButtonRowLayout layout;
  VtDArray<Widget> buttons;
  int type;
  bool grow = false;

 private:
  Widget createButton(const VtStr& label);
  Widget button(int i) const { return i >= 0 && i < buttons.count() ? buttons[i] : nullptr; }
};
