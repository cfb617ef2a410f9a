/*
 * Runs each timed event on an Xt time-out of its own. The set of live events decides who may
 * delete one: whichever of remove and expired erases it from the set first goes on to delete it.
 */
#include "widgets/VwTimedEvent.h"

VwTimedEvent::VwTimedEvent(unsigned long interval, VtTimedEventCallback callback, void* clientData)
    : VtTimedEvent(interval, callback, clientData) {
  marker = kMarker;
}

VtTimedEvent* VwTimedEventAllocator::add(unsigned long interval, VtTimedEventCallback callback,
                                         void* clientData) {
  auto* event = new VwTimedEvent(interval, callback, clientData);
  event->owner = this;
  live_.insert(event);
  event->id = XtAppAddTimeOut(app, interval, expired, event);
  return event;
}

bool VwTimedEventAllocator::isPending(const VtTimedEvent* event) const { return live_.count(event) != 0; }

void VwTimedEventAllocator::remove(VtTimedEvent* event) {
  // The lookup compares addresses without following them, so a pointer to an event already deleted
  // is turned away here. Membership also proves that add made the event, which the cast below
  // relies on.
  if (!event || !live_.erase(event)) return;
  auto* e = static_cast<VwTimedEvent*>(event);
  XtRemoveTimeOut(e->id);
  delete e;
}

void VwTimedEventAllocator::expired(XtPointer client, XtIntervalId*) {
  auto* event = static_cast<VwTimedEvent*>(client);
  // No longer pending while it fires: a remove from its own callback is
  // ignored and the event is deleted here, once.
  event->owner->live_.erase(event);
  event->fire();
  delete event;
}

namespace {
VwTimedEventAllocator* kitAllocator = nullptr;
}

VwTimedEventAllocator* VwKitTimedEventAllocator() { return kitAllocator; }

VtTimedEvent* VwAddTimedEvent(XtAppContext app, unsigned long interval, VtTimedEventCallback callback,
                              void* clientData) {
  // An allocator that is already installed stays in place, and app is then not used.
  if (!VtHasTimedEventAllocator()) {
    if (!kitAllocator) kitAllocator = new VwTimedEventAllocator(app);
    VtSetTimedEventAllocator(kitAllocator);
  }
  return VtAddTimedEvent(interval, callback, clientData);
}
