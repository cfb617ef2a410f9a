#pragma once
// Callbacks after a delay, without knowing the user-interface toolkit that
// delivers them: the toolkit installs an allocator, code asks it for events.

class VtTimedEvent;
typedef void (*VtTimedEventCallback)(VtTimedEvent* event, void* clientData);

// The base of the toolkit timers; an allocator's own class adds its handle.
class VtTimedEvent {
 public:
  VtTimedEvent(unsigned long interval, VtTimedEventCallback callback, void* clientData)
      : marker(0), interval(interval), callback(callback), clientData(clientData) {}
  virtual ~VtTimedEvent();
  VtTimedEvent(const VtTimedEvent&) = delete;
  VtTimedEvent& operator=(const VtTimedEvent&) = delete;

  // Calls the callback with the event and its client data.
  void fire();

  // Set by the implementing class's constructor, cleared on destruction,
  // so a stale event can be told from a live one.
  unsigned long marker;
  unsigned long interval;  // milliseconds
  VtTimedEventCallback callback;
  void* clientData;
};

class VtTimedEventAllocator {
 public:
  virtual ~VtTimedEventAllocator();
  // Arms a one-shot timer; when it expires the event fires and is deleted.
  virtual VtTimedEvent* add(unsigned long interval, VtTimedEventCallback callback, void* clientData) = 0;
  // Cancels and deletes a pending event.
  virtual void remove(VtTimedEvent* event) = 0;
};

// The allocator is not owned; null uninstalls it.
void VtSetTimedEventAllocator(VtTimedEventAllocator* allocator);
bool VtHasTimedEventAllocator();
// Null when no allocator is installed.
VtTimedEvent* VtAddTimedEvent(unsigned long interval, VtTimedEventCallback callback, void* clientData);
// Does nothing for a null event or when no allocator is installed.
void VtRemoveTimedEvent(VtTimedEvent* event);
