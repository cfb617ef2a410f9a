/*
 * Forwards each timer request to the one allocator held in a file-level pointer, so after a switch
 * even removals of older events go to the new allocator.
 */
#include "toolkit/VtTimedEvent.h"

namespace {
VtTimedEventAllocator* gAllocator = nullptr;
}

VtTimedEvent::~VtTimedEvent() { marker = 0; }

void VtTimedEvent::fire() {
  // A null callback makes firing a no-op, and the event is not deleted here.
  if (callback) callback(this, clientData);
}

VtTimedEventAllocator::~VtTimedEventAllocator() = default;

void VtSetTimedEventAllocator(VtTimedEventAllocator* allocator) { gAllocator = allocator; }

bool VtHasTimedEventAllocator() { return gAllocator != nullptr; }

VtTimedEvent* VtAddTimedEvent(unsigned long interval, VtTimedEventCallback callback, void* clientData) {
  return gAllocator ? gAllocator->add(interval, callback, clientData) : nullptr;
}

void VtRemoveTimedEvent(VtTimedEvent* event) {
  if (gAllocator && event) gAllocator->remove(event);
}
