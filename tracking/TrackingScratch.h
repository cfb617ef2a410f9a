#pragma once
// Working buffers that a tracker reuses from one frame to the next, so that
// tracking a marker allocates nothing once its buffers have their size. A
// copy starts empty: the buffers hold nothing a copy would need.
#include <memory>

template <class Buffers>
class TrackingScratch {
 public:
  TrackingScratch() = default;
  TrackingScratch(const TrackingScratch&) {}
  TrackingScratch& operator=(const TrackingScratch&) { return *this; }
  TrackingScratch(TrackingScratch&&) noexcept = default;
  TrackingScratch& operator=(TrackingScratch&&) noexcept = default;

  Buffers& get() {
    if (!buffers_) buffers_ = std::make_shared<Buffers>();
    return *buffers_;
  }

 private:
  // Shared only in form: no two owners ever hold one; a shared pointer
  // lets the holder name a type it only declares.
  std::shared_ptr<Buffers> buffers_;
};
