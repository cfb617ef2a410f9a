#pragma once
// One-shot timed events on Xt time-outs: the toolkit's timer allocator for
// the widget kit.
#include <X11/Intrinsic.h>

#include <set>

#include "toolkit/VtTimedEvent.h"

class VwTimedEvent : public VtTimedEvent {
 public:
  static constexpr unsigned long kMarker = 0x98ab76cd;
  VwTimedEvent(unsigned long interval, VtTimedEventCallback callback, void* clientData);
  ~VwTimedEvent() override = default;

  XtIntervalId id = 0;
  class VwTimedEventAllocator* owner = nullptr;
};

// Owns every event from add until it fires or is removed, and deletes it
// then. remove of a null, fired or firing event does nothing.
class VwTimedEventAllocator : public VtTimedEventAllocator {
 public:
  explicit VwTimedEventAllocator(XtAppContext app) : app(app) {}
  ~VwTimedEventAllocator() override = default;
  VtTimedEvent* add(unsigned long interval, VtTimedEventCallback callback, void* clientData) override;
  void remove(VtTimedEvent* event) override;
  bool isPending(const VtTimedEvent* event) const;

  XtAppContext app;

 private:
  static void expired(XtPointer client, XtIntervalId* id);
  std::set<const VtTimedEvent*> live_;
};

// Installs the kit's allocator on the application context the first time
// (it stays for good, on that context), then adds the event.
VtTimedEvent* VwAddTimedEvent(XtAppContext app, unsigned long interval, VtTimedEventCallback callback,
                              void* clientData);
// The allocator VwAddTimedEvent installed; null before.
VwTimedEventAllocator* VwKitTimedEventAllocator();
