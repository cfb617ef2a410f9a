#pragma once
// The progress window of long operations: a working dialog with a message,
// an optional blue progress bar and a Cancel (or "Stop") button that works
// while the operation dispatches events itself.
#include <X11/Intrinsic.h>

#include "toolkit/VtStr.h"
#include "widgets/VwArgList.h"

class VwWorkingDialog {
 public:
  typedef void (*Callback)(VwWorkingDialog* dialog, void* clientData);

  VwWorkingDialog() = default;
  ~VwWorkingDialog();
  VwWorkingDialog(const VwWorkingDialog&) = delete;
  VwWorkingDialog& operator=(const VwWorkingDialog&) = delete;

  Widget create(Widget parent, const char* name) { return createWithArgs(parent, name, VwArgList()); }
  Widget createWithArgs(Widget parent, const char* name, const VwArgList& args);
  void show();
  void hide();
  bool isShown() const;
  void hideOkButton();
  void hideCancelButton();
  void hideHelpButton();
  void setTitle(const VtStr& text);
  void setModal(int m);
  void setMessage(const VtStr& text);
  // Clamped to 0..100.
  void setProgress(float percent);
  void freezeMessageSize();
  // How many times the bar was drawn (a redraw costs a round trip).
  int barDrawings() const { return drawings_; }

  Widget dialog = nullptr;
  Widget progressBar = nullptr;
  VtStr title = "Working";
  VtStr message = "Working...";
  VtStr cancelLabel;
  GC gc = nullptr;
  bool progressBarWanted = false;
  float percent = 0;
  int modal = 1;
  Callback okCallback = nullptr;
  Callback cancelCallback = nullptr;
  void* clientData = nullptr;

 private:
  void drawBar();
  static void ok(Widget, XtPointer, XtPointer);
  static void cancel(Widget, XtPointer, XtPointer);
  static void destroyed(Widget, XtPointer, XtPointer);
  static void firstVisible(Widget, XtPointer, XEvent*, Boolean*);
  static void windowClosed(Widget, XtPointer, XtPointer);
  int drawings_ = 0;
};
