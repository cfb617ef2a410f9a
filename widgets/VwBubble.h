#pragma once
// Tool tips: a short text in a borderless window near a widget once the
// pointer has rested on it for 900 ms, hidden when it leaves.
#include <X11/Intrinsic.h>

#include "toolkit/VtStr.h"
#include "toolkit/VtTimedEvent.h"

class VwBubble {
 public:
  static constexpr unsigned long kMarker = 128629742;
  static constexpr unsigned long kDelay = 900;
  typedef bool (*Condition)(VwBubble* bubble, void* clientData);

  VwBubble() = default;
  virtual ~VwBubble();
  VwBubble(const VwBubble&) = delete;
  VwBubble& operator=(const VwBubble&) = delete;

  void create(Widget target, const char* name);
  void setText(const char* text, bool alignBeginning);
  void show();
  void hide();
  void position();
  // Where the shell goes for the anchor's root origin (rx, ry) and size, and
  // the label's size: never negative.
  static void centredPosition(int rx, int ry, int anchorWidth, int anchorHeight, int textWidth,
                              int textHeight, int marginWidth, int marginHeight, bool below, int* x, int* y);

  unsigned long marker = kMarker;
  Widget target = nullptr;
  Widget anchor = nullptr;
  Widget shell = nullptr;
  Widget label = nullptr;
  VtTimedEvent* timer = nullptr;
  bool customColour = false;
  unsigned short red = 0, green = 0, blue = 0;
  VtStr text = " ";
  bool shown = false;
  bool centred = true;
  bool below = true;
  int xOffset = 0, yOffset = 0;
  Condition condition = nullptr;
  void* conditionData = nullptr;

 private:
  static void entered(Widget, XtPointer, XEvent*, Boolean*);
  static void left(Widget, XtPointer, XEvent*, Boolean*);
  static void destroyed(Widget, XtPointer, XtPointer);
  static void expired(VtTimedEvent*, void*);
  void cancelTimer();
};

// Process-wide: bubbles show at once while the pointer moves between
// targets within 900 ms.
extern bool VwBubbleFastMode;

// The tool tip of a list: the text of the item under the pointer.
class VwListItemBubbleHandler : public VwBubble {
 public:
  class ListClient {
   public:
    virtual ~ListClient() = default;
    virtual bool itemAt(int x, int y, int* row, int* column) = 0;
    virtual int rowCount() = 0;
    virtual int columnCount() { return 1; }
    virtual bool enabled() { return true; }
    virtual VtStr itemText(int row, int column) = 0;
    virtual Widget widget() = 0;
  };
  typedef void (*TextHook)(VwListItemBubbleHandler* handler, VtStr& text, int row, void* hookData);

  void attach();
  // "" outside the rows and columns; the hook's text when one is set.
  VtStr itemText(int row, int column);

  ListClient* client = nullptr;
  TextHook textHook = nullptr;
  void* hookData = nullptr;

 private:
  static void moved(Widget, XtPointer, XEvent*, Boolean*);
};
