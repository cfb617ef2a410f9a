#pragma once
// Runs an action when an event of the main window's graph fires (its
// current frame id changing, say), as the graph tells its own followers;
// unhooked when it goes. A test acts this way in the middle of a loop over
// frames, whatever the loop dispatches between them. Header-only.
#include <functional>
#include <utility>

#include "windows/Transaction.h"

namespace pvtest {

class OnFrameChange : public Event {
 public:
  OnFrameChange(Event& source, std::function<void()> action) : source_(source), action_(std::move(action)) {
    source_.addDependent(*this);
  }
  ~OnFrameChange() override {
    source_.dependents.erase(this);
    prerequisites.erase(&source_);
  }
  void handle(Transaction&) override { action_(); }
  const char* name() const override { return "onFrameChange"; }

 private:
  Event& source_;
  std::function<void()> action_;
};

}  // namespace pvtest
