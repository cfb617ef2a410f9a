/*
 * Checks that timed events are created, removed and fired through whichever allocator is installed
 * globally, and that nothing is scheduled without one. A queue stands in for a real timer: it owns
 * the pending events and fires them only on request, so no test waits for time to pass.
 */
#include "toolkit/VtTimedEvent.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/VtExceptionHandler.h"

namespace {

// Lets the callback confirm that it received an event built by the queue.
const unsigned long kMarker = 0x54494d45;

class QueueEvent : public VtTimedEvent {
 public:
  QueueEvent(unsigned long interval, VtTimedEventCallback cb, void* data) : VtTimedEvent(interval, cb, data) {
    marker = kMarker;
  }
};

// Fires its events when told to, as a toolkit's timer would.
class QueueAllocator : public VtTimedEventAllocator {
 public:
  ~QueueAllocator() override {
    for (VtTimedEvent* e : pending) delete e;
  }
  VtTimedEvent* add(unsigned long interval, VtTimedEventCallback cb, void* data) override {
    pending.push_back(new QueueEvent(interval, cb, data));
    return pending.back();
  }
  // A pointer that is not pending is ignored, so an event already taken out for firing is not
  // deleted twice.
  void remove(VtTimedEvent* event) override {
    for (auto it = pending.begin(); it != pending.end(); ++it)
      if (*it == event) {
        pending.erase(it);
        delete event;
        return;
      }
  }
  void expireAll() {
    std::vector<VtTimedEvent*> due;
    // Emptying the queue first lets a callback add events without disturbing the loop; those wait
    // for the next call.
    due.swap(pending);
    for (VtTimedEvent* e : due) {
      e->fire();
      delete e;
    }
  }
  std::vector<VtTimedEvent*> pending;
};

class VtTimedEventTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  // The queue is local to a test body, so the global pointer to it must not remain for the next
  // test.
  void TearDown() override { VtSetTimedEventAllocator(nullptr); }
};

void count(VtTimedEvent* event, void* data) {
  EXPECT_EQ(event->marker, kMarker);
  ++*static_cast<int*>(data);
}

TEST_F(VtTimedEventTest, EventsGoThroughTheInstalledAllocator) {
  QueueAllocator queue;
  VtSetTimedEventAllocator(&queue);
  EXPECT_TRUE(VtHasTimedEventAllocator());
  int fired = 0;
  VtTimedEvent* kept = VtAddTimedEvent(1, count, &fired);
  VtTimedEvent* dropped = VtAddTimedEvent(5, count, &fired);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->interval, 1u);
  EXPECT_EQ(kept->clientData, &fired);
  VtRemoveTimedEvent(dropped);
  // Deletes the kept event after firing it, so its pointer is dead from here on.
  queue.expireAll();
  EXPECT_EQ(fired, 1);
}

TEST_F(VtTimedEventTest, WithoutAllocatorNothingIsScheduled) {
  VtSetTimedEventAllocator(nullptr);
  EXPECT_FALSE(VtHasTimedEventAllocator());
  int fired = 0;
  EXPECT_EQ(VtAddTimedEvent(1, count, &fired), nullptr);
  VtRemoveTimedEvent(nullptr);
  EXPECT_EQ(fired, 0);
}

}  // namespace
