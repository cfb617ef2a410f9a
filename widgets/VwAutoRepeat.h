#pragma once
// Push buttons that repeat their activation while held (after 350 ms, then
// every repeat interval), and built-in XPM pictures whose symbolic colours
// are bound to the colours of the widget that shows them.
#include <X11/Intrinsic.h>
#include <X11/xpm.h>

#include "toolkit/VtStr.h"
#include "toolkit/VtTimedEvent.h"
#include "widgets/VwWidget.h"

class VwAutoRepeat {
 public:
  VwAutoRepeat() = default;
  // A pending repeat is cancelled: it must not fire into a freed record.
  ~VwAutoRepeat();
  VwAutoRepeat(const VwAutoRepeat&) = delete;
  VwAutoRepeat& operator=(const VwAutoRepeat&) = delete;

  // Register before the owner's own activate callback.
  static void attach(VwAutoRepeat* record, Widget button, int repeatInterval);

  Widget widget = nullptr;
  VtTimedEvent* timer = nullptr;  // the pending repeat, null when none
  int repeatInterval = 0;
  bool stopped = true;
  bool repeating = false;
  int count = 0;

 private:
  static void armed(Widget, XtPointer, XtPointer);
  static void disarmed(Widget, XtPointer, XtPointer);
  static void activated(Widget, XtPointer, XtPointer);
  static void focusChanged(Widget, XtPointer, XEvent*, Boolean*);
  static void destroyed(Widget, XtPointer, XtPointer);
  static void fired(VtTimedEvent* event, void* client);
  void cancelTimer();
};

// Messages on standard error for a failed conversion; 0 when it failed.
Pixmap VwCreatePixmapFromXpm(Display* display, Drawable drawable, const char* const* data,
                             const char* imageName, XpmAttributes* attributes, Pixmap* shapeMask);

class VwLabelPixmaps {
 public:
  VwLabelPixmaps(const char* const* label, const char* labelName, const char* const* insensitive,
                 const char* insensitiveName);
  VwLabelPixmaps(const char* const* label, const char* labelName, const char* const* insensitive,
                 const char* insensitiveName, const char* const* select, const char* selectName,
                 const char* const* selectInsensitive, const char* selectInsensitiveName);

  // Once: the colours are those of the first widget.
  void makePixmaps(Widget w, bool arm);
  void makePixmapsFor(Widget w);
  void apply(Widget w);

  const char* const* labelImage;
  const char* const* insensitiveImage;
  VtStr labelImageName, insensitiveImageName;
  const char* const* selectImage = nullptr;
  const char* const* selectInsensitiveImage = nullptr;
  VtStr selectImageName, selectInsensitiveImageName;
  Pixmap label = 0, arm = 0, insensitive = 0, select = 0, selectInsensitive = 0;
};

// The built-in set of a "pixmapName": "beginning", "previous", "reverse",
// "play", "next", "end"; null for another name.
VwLabelPixmaps* VwPixmapSet(const char* name);
// Creates without the "pixmapName" argument and applies its set.
Widget VwCreateWithPixmapName(VwCreateFunc create, Widget parent, const char* name, const Arg* args,
                              int count);
Widget VwCreatePixmapButton(Widget parent, const char* name, const Arg* args, int count);
Widget VwCreatePixmapToggle(Widget parent, const char* name, const Arg* args, int count);
