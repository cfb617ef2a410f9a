#pragma once
// The progress window of long operations: a working dialog with a message,
// an optional blue progress bar and a Cancel (or "Stop") button that works
// while the operation dispatches events itself. Messages reach the label at
// the screen's pace, whoever gives them how often.
#include <X11/Intrinsic.h>

#include <chrono>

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
  // At most about 30 texts a second reach the label: one given sooner
  // after the last one shown waits, and the latest waiting one is shown
  // once the interval has passed (a timer, served by any event loop), by
  // the next call after it, or at once by show, hide and
  // showPendingMessage. A label given many hundreds of texts costs Motif
  // memory of its own, and nobody reads faster.
  void setMessage(const VtStr& text);
  // The waiting text on the label now, before work that serves no events.
  void showPendingMessage();
  bool hasPendingMessage() const { return pending_; }
  // Clamped to 0..100.
  void setProgress(float percent);
  void freezeMessageSize();
  // How many times the bar was drawn (a redraw costs a round trip).
  int barDrawings() const { return drawings_; }
  // How many texts the label was given since creation.
  int messageUpdates() const { return updates_; }

  static constexpr std::chrono::milliseconds kMessageInterval{33};
  typedef std::chrono::steady_clock::time_point (*Clock)();
  // What the pace is measured by; tests give their own.
  Clock clock = &std::chrono::steady_clock::now;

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
  void showMessage();
  void cancelPendingTimer();
  static void pendingDue(XtPointer, XtIntervalId*);
  static void ok(Widget, XtPointer, XtPointer);
  static void cancel(Widget, XtPointer, XtPointer);
  static void destroyed(Widget, XtPointer, XtPointer);
  static void firstVisible(Widget, XtPointer, XEvent*, Boolean*);
  static void windowClosed(Widget, XtPointer, XtPointer);
  int drawings_ = 0;
  int updates_ = 0;
  bool pending_ = false;
  bool everShown_ = false;
  std::chrono::steady_clock::time_point shownAt_;
  XtIntervalId timer_ = 0;
};
