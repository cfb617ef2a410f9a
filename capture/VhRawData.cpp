/*
 * Holds raw glob data in memory as a table of frames that own cameras, which in turn hold glob
 * arrays, and copies, grows, joins, compares and sorts them. A frame built whole goes through
 * VhRDFrame::makeCameras, which puts its cameras and globs into one reference-counted VhRDStore;
 * copying into a frame without cameras takes the same path. Each such camera holds one reference,
 * given back by operator delete, and each non-empty glob array holds another, given back when it
 * is cleared or moves out. Cameras from plain new and arrays that outgrew the store have blocks of
 * their own.
 */
#include "capture/VhRawData.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "toolkit/VtExceptionHandler.h"

// ---- Shared storage ---------------------------------------------------------

namespace {

// Keeps whatever follows a header as aligned as the allocator's own blocks.
constexpr size_t kHead = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;
// A camera in shared storage: the word that delete reads, then the camera.
constexpr size_t kCameraSlot = kHead + (sizeof(VhRDCamera) + kHead - 1) / kHead * kHead;

// The word in front of every camera made by new or placed in shared
// storage: the storage it lies in, or null for a camera of its own.
struct CameraHead {
  VhRDStore* store;
};

// Valid only for a camera that has a CameraHead kHead bytes before it, as operator new and
// makeCameras lay it out.
CameraHead* headOf(void* camera) { return reinterpret_cast<CameraHead*>(static_cast<char*>(camera) - kHead); }

}  // namespace

// The count starts at 0, so a new store must be retained by its first user before anything
// releases it. It lives at the start of its own malloc block, which is why release frees this.
class VhRDStore {
 public:
  // Room for payload bytes behind the header; fatal when memory runs out.
  static VhRDStore* create(uint64_t payload) {
    // The cap keeps the sum with kHead from wrapping round to a small block.
    void* p = payload <= kMaxPayload ? std::malloc(size_t(kHead + payload)) : nullptr;
    if (!p) VtArrayAllocationFailed(payload < uint64_t(INT_MAX) ? int(payload) : INT_MAX, 1);
    return new (p) VhRDStore;
  }
  void retain() { ++refs_; }
  void release() {
    if (--refs_ == 0) std::free(this);
  }
  char* payload() { return reinterpret_cast<char*>(this) + kHead; }

 private:
  static constexpr uint64_t kMaxPayload = uint64_t(1) << 44;
  long refs_ = 0;
};

// ---- VhRDGlobArray --------------------------------------------------------------

VhRDGlobArray::VhRDGlobArray(VhRDGlobArray&& other) noexcept
    : items_(other.items_), count_(other.count_), capacity_(other.capacity_), store_(other.store_) {
  // The reference to the store moves along with the pointer, so the count stays as it is; the
  // source must be emptied or its destructor would release the same storage again.
  other.items_ = nullptr;
  other.count_ = other.capacity_ = 0;
  other.store_ = nullptr;
}

VhRDGlobArray& VhRDGlobArray::operator=(const VhRDGlobArray& other) {
  if (this != &other) assign(other.items_, other.count_);
  return *this;
}

VhRDGlobArray& VhRDGlobArray::operator=(VhRDGlobArray&& other) noexcept {
  if (this == &other) return *this;
  // Clearing first means that the swaps leave the other array empty.
  clear();
  std::swap(items_, other.items_);
  std::swap(count_, other.count_);
  std::swap(capacity_, other.capacity_);
  std::swap(store_, other.store_);
  return *this;
}

VhRDGlobArray& VhRDGlobArray::operator=(const VtArray<VhRDGlob>& other) {
  assign(other.items(), other.count());
  return *this;
}

VhRDGlobArray::operator VtDArray<VhRDGlob>() const {
  VtDArray<VhRDGlob> copy;
  copy.setCount(count_);
  if (count_ > 0) std::memcpy(copy.items(), items_, size_t(count_) * sizeof(VhRDGlob));
  return copy;
}

// The source must not lie in this array, because setCount may free or move the storage before the
// copy. A negative n ends as count 0, hence the test of count_ rather than n.
void VhRDGlobArray::assign(const VhRDGlob* from, int n) {
  setCount(n);
  if (count_ > 0) std::memcpy(items_, from, size_t(count_) * sizeof(VhRDGlob));
}

void VhRDGlobArray::clear() {
  if (store_)
    store_->release();
  else if (items_)
    std::free(items_);
  items_ = nullptr;
  count_ = capacity_ = 0;
  store_ = nullptr;
}

// Expects a capacity above 0 and leaves count_ to the caller. Shared globs lie in the middle of
// the store's block, so they are copied out with malloc; only storage of the array's own can go to
// realloc, which also serves an array that has none yet.
void VhRDGlobArray::moveToOwn(int capacity) {
  size_t bytes = size_t(capacity) * sizeof(VhRDGlob);
  VhRDGlob* p;
  if (store_) {
    p = static_cast<VhRDGlob*>(std::malloc(bytes));
    if (p && count_ > 0)
      std::memcpy(p, items_, size_t(count_ < capacity ? count_ : capacity) * sizeof(VhRDGlob));
  } else {
    p = static_cast<VhRDGlob*>(std::realloc(items_, bytes));
  }
  if (!p) VtArrayAllocationFailed(capacity, sizeof(VhRDGlob));
  // Released only after the copy, since this may be the last reference and free the old globs.
  if (store_) store_->release();
  store_ = nullptr;
  items_ = p;
  capacity_ = capacity;
}

// Own storage that starts with 3 globs has capacity 3; a fourth makes it 6 and a seventh 12, while
// a jump from 6 to 100 gives exactly 100. Shrinking gives memory back only below a quarter: at
// capacity 100, 25 globs stay in place and 24 move to a block of 24. Any call that changes the
// count may move the globs, so pointers into the array do not survive it.
void VhRDGlobArray::setCount(int n) {
  if (n == count_) return;
  if (n <= 0) {
    clear();
    return;
  }
  if (store_) {
    // Shared globs can shrink in place; growing needs storage of their own.
    if (n > count_) moveToOwn(n);
  } else if (n > capacity_) {
    // The toolkit array's rule: exact at first, then at least doubling, so
    // that repeated appends stay cheap.
    long long twice = 2LL * capacity_;
    moveToOwn(capacity_ > 0 && twice > n ? int(twice > INT_MAX ? INT_MAX : twice) : n);
  } else if (n < capacity_ / 4) {
    moveToOwn(n);
  }
  count_ = n;
}

void VhRDGlobArray::setCount(int n, const VhRDGlob& v) {
  const VhRDGlob copy = v;  // v may lie in the storage that moves
  int old = count_;
  setCount(n);
  // Runs only for globs added beyond the old count; shrinking fills nothing.
  for (int i = old; i < count_; ++i) items_[i] = copy;
}

void VhRDGlobArray::append(const VhRDGlob& v) {
  const VhRDGlob copy = v;
  setCount(count_ + 1);
  items_[count_ - 1] = copy;
}

void VhRDGlobArray::insertAt(int i, const VhRDGlob& v) {
  const VhRDGlob copy = v;
  setCount(count_ + 1);
  // The count has already grown by one, so count_ - 1 - i is the number of old globs from i on:
  // inserting at 1 into three globs moves two.
  std::memmove(items_ + i + 1, items_ + i, size_t(count_ - 1 - i) * sizeof(VhRDGlob));
  items_[i] = copy;
}

void VhRDGlobArray::removeAt(int i) {
  // The tail must close the gap before setCount, which may cut the storage down to the new count
  // or free it.
  std::memmove(items_ + i, items_ + i + 1, size_t(count_ - 1 - i) * sizeof(VhRDGlob));
  setCount(count_ - 1);
}

// The array takes its own reference besides that of its camera, so both must go before the store
// is freed. The range from items on must belong to this array alone, because later changes write
// into it in place.
void VhRDGlobArray::share(VhRDStore* store, VhRDGlob* items, int n) {
  if (items_) clear();
  store->retain();
  store_ = store;
  items_ = items;
  count_ = n;
}

// ---- VhRDCamera ---------------------------------------------------------------

void* VhRDCamera::operator new(std::size_t size) {
  void* p = std::malloc(kHead + size);
  if (!p) VtArrayAllocationFailed(1, kHead + size);
  // A null store tells operator delete that this block was allocated for the camera alone.
  static_cast<CameraHead*>(p)->store = nullptr;
  return static_cast<char*>(p) + kHead;
}

// The camera's destructor has already run and given back the reference of its globs. The camera's
// own reference still keeps a shared block alive here, so the word in front can be read.
void VhRDCamera::operator delete(void* p) noexcept {
  if (!p) return;
  CameraHead* head = headOf(p);
  if (head->store)
    head->store->release();
  else
    std::free(head);
}

// The list's count only sets the room. The loop stops at whichever ends first, the links or the
// room, and the final setCount trims the array to the globs really copied.
void VhRDCamera::setGlobs(const VtList<VhRDGlob>& list) {
  globs.setCount(list.count());
  int i = 0;
  for (VtDLListReadRange r(list); r.begin() != r.end() && i < globs.count(); r.begin().next())
    globs[i++] = *VtList<VhRDGlob>::item(r.begin());
  globs.setCount(i);
}

void VhRDCamera::setGlobs(const VtArray<VhRDGlob>& array) { globs = array; }

// Sorts ascending and in place, so a glob's index may change. An empty array passes -1 as the last
// index, which the sort accepts.
void VhRDCamera::sortGlobsByY() { VhSortGlobsByY(globs, 0, 0, globs.count() - 1); }

bool VhRDCamera::operator==(const VhRDCamera& other) const {
  if (globs.count() != other.globs.count()) return false;
  for (int i = 0; i < globs.count(); ++i) {
    const VhRDGlob& a = globs[i];
    const VhRDGlob& b = other.globs[i];
    // Compared by value and not by bytes: 0.0 equals -0.0, and writing !(a == b) makes a NaN count
    // as different.
    if (a.pixels != b.pixels || !(a.x == b.x) || !(a.y == b.y)) return false;
  }
  return true;
}

// ---- VhRDFrame ----------------------------------------------------------------

VhRDFrame::VhRDFrame(const VhRDFrame& other) : number(other.number), timecode(other.timecode) {
  copyCameras(other);
}

// A frame without cameras gets them in one block through copyCameras. Otherwise the cameras are
// assigned slot by slot, so a camera present on both sides keeps its address and, where its room
// suffices, its glob storage.
VhRDFrame& VhRDFrame::operator=(const VhRDFrame& other) {
  if (this == &other) return *this;
  number = other.number;
  timecode = other.timecode;
  if (cameras.count() == 0) {
    copyCameras(other);
    return *this;
  }
  setCameraCount(other.cameras.count());
  for (int i = 0; i < cameras.count(); ++i) {
    const VhRDCamera* src = other.cameras[i];
    if (!src) {
      delete cameras[i];
      cameras[i] = nullptr;
    } else if (cameras[i]) {
      *cameras[i] = *src;
    } else {
      cameras[i] = new VhRDCamera(*src);
    }
  }
  return *this;
}

// Sizes everything first, with -1 standing for an empty slot, then lets makeCameras build the
// block and fills in the globs. Up to 64 cameras need no allocation for the counts.
void VhRDFrame::copyCameras(const VhRDFrame& other) {
  const int n = other.cameras.count();
  if (n == 0) return;
  int local[64] = {};
  std::vector<int> more;
  int* counts = local;
  if (n > 64) {
    more.resize(size_t(n));
    counts = more.data();
  }
  for (int i = 0; i < n; ++i) counts[i] = other.cameras[i] ? other.cameras[i]->globs.count() : -1;
  makeCameras(n, counts);
  for (int i = 0; i < n; ++i) {
    const VhRDCamera* src = other.cameras[i];
    if (!src) continue;
    // makeCameras numbers cameras by slot, and the source's number may differ.
    cameras[i]->number = src->number;
    if (counts[i] > 0)
      std::memcpy(cameras[i]->globs.items(), src->globs.items(), size_t(counts[i]) * sizeof(VhRDGlob));
  }
}

// The block holds the camera slots first and the globs after them. With counts 2, -1 and 0 there
// are two camera slots and room for two globs; slot 1 of the frame becomes null, and the store
// ends with three references: two cameras and one glob array. Slots from n on are left alone.
VhRDGlob* VhRDFrame::makeCameras(int n, const int* globCounts) {
  if (n <= 0) return nullptr;
  if (cameras.count() < n) setCameraCount(n);
  // Summed in 64 bits, as the total of many int counts may not fit an int.
  uint64_t globs = 0;
  uint64_t present = 0;
  for (int i = 0; i < n; ++i) {
    if (globCounts[i] < 0) continue;
    ++present;
    globs += uint64_t(globCounts[i]);
  }
  // No store is made when every count is negative: without a camera to hold a reference, nothing
  // would ever free it.
  VhRDStore* store =
      present > 0 ? VhRDStore::create(present * kCameraSlot + globs * sizeof(VhRDGlob)) : nullptr;
  char* slot = store ? store->payload() : nullptr;
  // kCameraSlot is a multiple of kHead, so the globs start as well aligned as the payload itself.
  VhRDGlob* first = globs > 0 ? reinterpret_cast<VhRDGlob*>(slot + present * kCameraSlot) : nullptr;
  VhRDGlob* next = first;
  for (int i = 0; i < n; ++i) {
    VhRDCamera* camera = nullptr;
    if (globCounts[i] >= 0) {
      new (slot) CameraHead{store};
      store->retain();
      camera = ::new (slot + kHead) VhRDCamera(i + 1);
      slot += kCameraSlot;
      if (globCounts[i] > 0) {
        camera->globs.share(store, next, globCounts[i]);
        next += globCounts[i];
      }
    }
    // The old camera may be the last one in an earlier store, which is then freed here. Deleting a
    // null slot does nothing.
    delete cameras[i];
    cameras[i] = camera;
  }
  return first;
}

void VhRDFrame::setCameraCount(int n) {
  if (n < 0) n = 0;
  int old = cameras.count();
  if (n == old) return;
  // The cameras must go before the table shrinks, or their pointers would be lost.
  for (int i = n; i < old; ++i) delete cameras[i];
  cameras.setCount(n);
  for (int i = old; i < n; ++i) cameras[i] = nullptr;
}

void VhRDFrame::deleteCameras() {
  for (int i = 0; i < cameras.count(); ++i) delete cameras[i];
  cameras.clear();
}

int VhRDFrame::globCount() const {
  int n = 0;
  for (int i = 0; i < cameras.count(); ++i)
    if (cameras[i]) n += cameras[i]->globs.count();
  return n;
}

bool VhRDFrame::operator==(const VhRDFrame& other) const {
  if (cameras.count() != other.cameras.count()) return false;
  if (timecode.isNull() != other.timecode.isNull()) return false;
  // The values are read only when neither timecode is null; the line above has settled the mixed
  // case.
  if (!timecode.isNull() && timecode.value() != other.timecode.value()) return false;
  for (int i = 0; i < cameras.count(); ++i) {
    const VhRDCamera* a = cameras[i];
    const VhRDCamera* b = other.cameras[i];
    if (!a || !b) {
      if (a != b) return false;
    } else if (!(*a == *b)) {
      return false;
    }
  }
  return true;
}

// ---- VhRawData ----------------------------------------------------------------

VhRawData::VhRawData(const VhRawData& other)
    : frameCount(other.frameCount), cameraCount(other.cameraCount), fileFormat(other.fileFormat) {
  copyFramesFrom(other);
}

VhRawData& VhRawData::operator=(const VhRawData& other) {
  if (this == &other) return *this;
  // Must come before the counts are copied, because clear sets them to 0.
  clear();
  frameCount = other.frameCount;
  cameraCount = other.cameraCount;
  fileFormat = other.fileFormat;
  copyFramesFrom(other);
  return *this;
}

// Overwrites the slots without deleting what they held, so the table must be empty on entry.
void VhRawData::copyFramesFrom(const VhRawData& other) {
  frames.setCount(other.frames.count());
  for (int i = 0; i < frames.count(); ++i)
    frames[i] = other.frames[i] ? new VhRDFrame(*other.frames[i]) : nullptr;
}

void VhRawData::clear() {
  for (int i = 0; i < frames.count(); ++i) delete frames[i];
  frames.clear();
  frameCount = 0;
  cameraCount = 0;
}

// Adding frame 5 to an empty table makes five slots, the first four null, and a frameCount of 1. A
// number below 1 is ignored without a message.
void VhRawData::addFrame(const VhRDFrame& frame) {
  int n = frame.number;
  if (n < 1) return;
  if (n <= frames.count() && frames[n - 1]) {
    replaceFrame(frame);
    return;
  }
  if (n > frames.count()) {
    int old = frames.count();
    frames.setCount(n);
    for (int i = old; i < n; ++i) frames[i] = nullptr;
  }
  // The first frame stored sets cameraCount; later ones are expected to have as many cameras.
  if (frameCount == 0) cameraCount = frame.cameras.count();
  frames[n - 1] = new VhRDFrame(frame);
  ++frameCount;
}

// Does nothing when the number is not present. The stored frame object is assigned to, not
// exchanged, so pointers to it stay valid.
void VhRawData::replaceFrame(const VhRDFrame& frame) {
  VhRDFrame* present = this->frame(frame.number);
  if (present) *present = frame;
}

bool VhRawData::append(const VhRawData& other) {
  // Empty data can be appended whatever its camera count.
  if (other.frameCount == 0) return true;
  if (frames.count() > 0 && cameraCount != other.cameraCount) {
    VtReportError("Cannot append raw data with differing number of cameras.");
    return false;
  }
  // Without frames here the whole object is taken over, fileFormat included.
  if (frameCount == 0) {
    *this = other;
    return true;
  }
  if (&other == this) {
    VhRawData copy(other);
    return append(copy);
  }
  // The offset is the table size and not frameCount, so gaps survive: after a table of 10, frames
  // 1 and 3 of the other become 11 and 13, and slot 11 stays null.
  int offset = frames.count();
  int added = other.frames.count();
  frames.setCount(offset + added);
  for (int i = 0; i < added; ++i) {
    const VhRDFrame* src = other.frames[i];
    VhRDFrame* copy = src ? new VhRDFrame(*src) : nullptr;
    // Keeps the rule that frame n lies in slot n - 1.
    if (copy) copy->number += offset;
    frames[offset + i] = copy;
  }
  frameCount += other.frameCount;
  return true;
}

// Missing frames are skipped, but cameraCount grows even when there are no frames at all.
void VhRawData::addCameras(int n) {
  if (n < 1) return;
  for (int i = 0; i < frames.count(); ++i) {
    VhRDFrame* f = frames[i];
    if (!f) continue;
    int old = f->cameras.count();
    f->setCameraCount(old + n);
    for (int c = old; c < old + n; ++c) f->cameras[c] = new VhRDCamera(c + 1);
  }
  cameraCount += n;
}

int VhRawData::firstFrameId() const {
  for (int i = 0; i < frames.count(); ++i)
    if (frames[i]) return i + 1;
  return 0;
}

// With frames 2 and 5 present, 5 gives 2, 2 gives 0, and 9 is beyond the table and gives 5.
int VhRawData::previousFrameId(int f) const {
  int i = f - 2;  // slot of frame f - 1
  if (i >= frames.count()) i = frames.count() - 1;
  for (; i >= 0; --i)
    if (frames[i]) return i + 1;
  return 0;
}

// With frames 2 and 5 present, 2 gives 5 and 5 gives 0; 0 or less gives the first frame.
int VhRawData::nextFrameId(int f) const {
  for (int i = f < 0 ? 0 : f; i < frames.count(); ++i)  // slot f holds frame f + 1
    if (frames[i]) return i + 1;
  return 0;
}

bool VhRawData::operator==(const VhRawData& other) const {
  if (frames.count() != other.frames.count()) return false;
  for (int i = 0; i < frames.count(); ++i) {
    const VhRDFrame* a = frames[i];
    const VhRDFrame* b = other.frames[i];
    if (!a || !b) {
      // Two empty slots match; an empty one never matches a frame.
      if (a != b) return false;
    } else if (!(*a == *b)) {
      return false;
    }
  }
  return true;
}

// ---- Sorting ------------------------------------------------------------------

namespace {

// Each pass moves the middle glob to the front as pivot and gathers the globs that belong before
// it in first + 1 to p. For y values 5 1 3 4 2 the pivot is 3; the pass leaves 3 1 2 4 5 with p =
// 2, and the last swap gives 2 1 3 4 5. The range is clamped to the array first, so an empty one
// ends at once.
void sortByY(VhRDGlob* globs, int count, int mode, int first, int last) {
  if (last >= count) last = count - 1;
  if (first < 0) first = 0;
  while (last >= 0 && first < count && first < last) {
    std::swap(globs[first], globs[(first + last) / 2]);
    const float pivot = globs[first].y;
    int p = first;
    for (int k = first + 1; k <= last; ++k) {
      float y = globs[k].y;
      // A NaN compares false either way and so stays behind the pivot; the loop still ends,
      // because each pass takes at least the pivot out of the range.
      bool before = (mode == 0 && y < pivot) || (mode == 1 && y > pivot);
      if (before) std::swap(globs[++p], globs[k]);
    }
    std::swap(globs[first], globs[p]);
    // The two sides are independent; recursing into the smaller one keeps
    // the stack shallow on any input.
    if (p - first < last - p) {
      sortByY(globs, count, mode, first, p - 1);
      first = p + 1;
    } else {
      sortByY(globs, count, mode, p + 1, last);
      last = p - 1;
    }
  }
}

}  // namespace

void VhSortGlobsByY(VtArray<VhRDGlob>& globs, int mode, int first, int last) {
  sortByY(globs.items(), globs.count(), mode, first, last);
}

void VhSortGlobsByY(VhRDGlobArray& globs, int mode, int first, int last) {
  sortByY(globs.items(), globs.count(), mode, first, last);
}
