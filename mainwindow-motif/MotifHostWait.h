#pragma once
// The main window's wait for an acquisition host (app/FrameLoad.h): while
// the fetch runs on its own thread the window keeps handling its events,
// so it redraws and its menus open, and after half a second a work dialog
// offers Stop, which ends the wait at once. The window's idle work (play,
// tracking and frame steps) is held meanwhile, so that the next frame
// waits for this one instead of starting a wait inside it.
#include <X11/Intrinsic.h>

#include <functional>

#include "app/FrameLoad.h"
#include "widgets/VwWorkingDialog.h"

class MotifHostWait : public HostFetchWaiter {
 public:
  // The dialog shows over parent; hold and release pause and resume the
  // window's idle work.
  MotifHostWait(Widget parent, std::function<void()> hold, std::function<void()> release);
  // Installs itself as the waiter of the calling thread, and removes itself.
  ~MotifHostWait() override;
  MotifHostWait(const MotifHostWait&) = delete;
  MotifHostWait& operator=(const MotifHostWait&) = delete;

  // A wait inside a wait is refused, with a message.
  bool wait(int wake, const std::function<bool()>& finished) override;
  bool waiting() const { return waiting_; }
  // What the dialog's Stop does.
  void stop() { stopped_ = true; }

  static const int kDialogDelayMs = 500;
  VwWorkingDialog dialog;

 private:
  static void woke(XtPointer client, int* fd, XtInputId*);
  static void late(XtPointer client, XtIntervalId*);

  Widget parent_;
  std::function<void()> hold_, release_;
  bool waiting_ = false;
  bool stopped_ = false;
  XtIntervalId timer_ = 0;
};
