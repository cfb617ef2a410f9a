// Timed events on Xt time-outs: fire once on a later pass, never after a
// removal, and the first use installs the kit's allocator for good.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwTimedEvent.h"

#include "testsupport/XtTestApp.h"

namespace {

struct Fired {
  int count = 0;
  VtTimedEvent* self = nullptr;
  bool removeSelf = false;
  static void callback(VtTimedEvent* event, void* client) {
    auto* f = static_cast<Fired*>(client);
    ++f->count;
    f->self = event;
    // A remove from its own callback is ignored; the event is deleted once.
    if (f->removeSelf) VtRemoveTimedEvent(event);
  }
};

}  // namespace

class VwTimedEventGui : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
};

TEST_F(VwTimedEventGui, FirstAddInstallsTheAllocatorOnItsContextForGood) {
  XtAppContext app = pvtest::XtTestApp::get().app;
  Fired f;
  VtTimedEvent* e = VwAddTimedEvent(app, 100000, Fired::callback, &f);
  ASSERT_NE(e, nullptr);
  VwTimedEventAllocator* first = VwKitTimedEventAllocator();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(VtHasTimedEventAllocator());
  EXPECT_EQ(first->app, app);
  EXPECT_EQ(e->marker, VwTimedEvent::kMarker);
  VtRemoveTimedEvent(e);

  XtAppContext other = XtCreateApplicationContext();
  VtTimedEvent* e2 = VwAddTimedEvent(other, 100000, Fired::callback, &f);
  EXPECT_EQ(VwKitTimedEventAllocator(), first);
  EXPECT_EQ(first->app, app);
  VtRemoveTimedEvent(e2);
  XtDestroyApplicationContext(other);
  EXPECT_EQ(f.count, 0);
}

TEST_F(VwTimedEventGui, ZeroIntervalFiresOnceOnTheNextPass) {
  Fired f;
  VtTimedEvent* e = VwAddTimedEvent(pvtest::XtTestApp::get().app, 0, Fired::callback, &f);
  EXPECT_EQ(f.count, 0);
  EXPECT_TRUE(VwKitTimedEventAllocator()->isPending(e));
  pvtest::pumpUntil([&]() { return f.count > 0; });
  EXPECT_EQ(f.self, e);
  EXPECT_FALSE(VwKitTimedEventAllocator()->isPending(e));
  pvtest::drain();
  EXPECT_EQ(f.count, 1);
  // A fired event is no longer live: removing it does nothing.
  VtRemoveTimedEvent(e);
  VtRemoveTimedEvent(nullptr);
}

TEST_F(VwTimedEventGui, RemovedEventsNeverFireAndSelfRemovalIsHarmless) {
  XtAppContext app = pvtest::XtTestApp::get().app;
  Fired removed, self, later;
  VtTimedEvent* e = VwAddTimedEvent(app, 0, Fired::callback, &removed);
  VtRemoveTimedEvent(e);
  self.removeSelf = true;
  VwAddTimedEvent(app, 0, Fired::callback, &self);
  VwAddTimedEvent(app, 20, Fired::callback, &later);
  pvtest::pumpUntil([&]() { return later.count > 0; });
  EXPECT_EQ(removed.count, 0);
  EXPECT_EQ(self.count, 1);
  EXPECT_EQ(later.count, 1);
}
