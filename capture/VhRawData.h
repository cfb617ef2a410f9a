#pragma once
// Raw data of a camera set: for every frame of a take and every camera, the
// globs (marker blobs) the glob finder saw in that camera's image.
//
// The frame table is indexed by frame number - 1; a missing frame is a null
// slot. The table's size is the largest frame number present, so its last
// slot holds a frame unless the table is empty. Every frame has cameraCount
// cameras, camera c in slot c - 1. Glob k of a camera belongs to glob id k
// of the same frame and camera (see VhGlobId.h).
#include <cstddef>
#include <iosfwd>
#include <utility>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

// One glob: pixel count and image position in pixels. Copied bitwise.
struct VhRDGlob {
  int pixels;
  float x;
  float y;
};

// One allocation that holds the cameras of a frame and all their globs
// (VhRDFrame::makeCameras). Every camera and every glob array placed in it
// keeps it alive; the last one to go frees it. The count is a plain one:
// like the rest of the model, a frame belongs to one thread at a time.
class VhRDStore;

// The globs of one camera: the toolkit array's interface and behaviour for
// VhRDGlob. A camera built or copied whole with its frame has its globs in
// the frame's shared storage, which saves an allocation per camera on
// reading and on freeing; the first change that needs more room moves them
// into storage of their own.
class VhRDGlobArray {
 public:
  // Running out of memory is fatal here as in the toolkit's array, so
  // copying never throws.
  VhRDGlobArray() = default;
  VhRDGlobArray(const VhRDGlobArray& other) noexcept { assign(other.items_, other.count_); }
  VhRDGlobArray(VhRDGlobArray&& other) noexcept;
  VhRDGlobArray(const VtArray<VhRDGlob>& other) noexcept {  // NOLINT: implicit
    assign(other.items(), other.count());
  }
  ~VhRDGlobArray() { clear(); }
  VhRDGlobArray& operator=(const VhRDGlobArray& other);
  VhRDGlobArray& operator=(VhRDGlobArray&& other) noexcept;
  VhRDGlobArray& operator=(const VtArray<VhRDGlob>& other);
  // A copy in the toolkit's array, for code that takes one.
  operator VtDArray<VhRDGlob>() const;  // NOLINT: implicit

  int count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  VhRDGlob* items() { return items_; }
  const VhRDGlob* items() const { return items_; }
  VhRDGlob& operator[](int i) { return items_[i]; }
  const VhRDGlob& operator[](int i) const { return items_[i]; }
  VhRDGlob& last() { return items_[count_ - 1]; }
  const VhRDGlob& last() const { return items_[count_ - 1]; }
  VhRDGlob* begin() { return items_; }
  VhRDGlob* end() { return items_ + count_; }
  const VhRDGlob* begin() const { return items_; }
  const VhRDGlob* end() const { return items_ + count_; }

  // Frees the storage; the count becomes 0.
  void clear();
  // Changes the count; new globs are left unset for the caller to fill.
  void setCount(int n);
  void setCount(int n, const VhRDGlob& v);
  void resize(int n) { setCount(n); }
  void append(const VhRDGlob& v);
  // Inserts v before index i (0 <= i <= count).
  void insertAt(int i, const VhRDGlob& v);
  // Removes the glob at index i (0 <= i < count).
  void removeAt(int i);
  // The toolkit array's quicksort of the index range lo..hi inclusive;
  // order 0 ascending, 1 descending; compare(const VhRDGlob*, const
  // VhRDGlob*) returns <0, 0 or >0. Not stable.
  template <class Compare>
  void sort(Compare compare, int order, int lo, int hi) {
    VtQuickSort(items_, count_, compare, order, lo, hi);
  }
  template <class Compare>
  void sort(Compare compare, int order = 0) {
    sort(compare, order, 0, count_ - 1);
  }

 private:
  friend class VhRDFrame;
  void assign(const VhRDGlob* from, int n);
  // Moves the globs into own storage for capacity globs.
  void moveToOwn(int capacity);
  void share(VhRDStore* store, VhRDGlob* items, int n);

  VhRDGlob* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;            // of own storage; 0 while shared
  VhRDStore* store_ = nullptr;  // the shared storage holding items_, or null
};

// The globs of one camera in one frame, in finder (and glob id) order.
class VhRDCamera {
 public:
  explicit VhRDCamera(int number = 0) : number(number) {}
  VhRDCamera(const VhRDCamera& other) = default;
  VhRDCamera& operator=(const VhRDCamera& other) = default;

  // A camera made by new carries a word in front of it that tells delete
  // whether it lies in a frame's shared storage; delete is the same for
  // both kinds.
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  void clearGlobs() { globs.clear(); }
  // The globs become copies of the list's or array's, in order; number stays.
  void setGlobs(const VtList<VhRDGlob>& list);
  void setGlobs(const VtArray<VhRDGlob>& array);
  void sortGlobsByY();

  // Glob counts and every pixel count and coordinate equal (a NaN
  // coordinate is never equal); the camera numbers are not compared.
  bool operator==(const VhRDCamera& other) const;
  bool operator!=(const VhRDCamera& other) const { return !(*this == other); }

  int number;  // from 1
  VhRDGlobArray globs;
};

// One frame: its number, its optional packed timecode and its cameras.
class VhRDFrame {
 public:
  VhRDFrame() = default;
  VhRDFrame(const VhRDFrame& other);
  VhRDFrame& operator=(const VhRDFrame& other);
  ~VhRDFrame() { deleteCameras(); }

  // Deletes the cameras in slots n and above; new slots are null until the
  // caller fills them.
  void setCameraCount(int n);
  void deleteCameras();
  // Puts new cameras 1 .. n in slots 0 .. n - 1 (growing the frame to n
  // slots when it is smaller), camera i + 1 with globCounts[i] globs left
  // unset for the caller to fill; a count below 0 leaves slot i empty. The
  // cameras they replace are deleted. All of them and their globs share one
  // allocation, in which the globs of the new cameras follow each other in
  // camera order from the returned one on, at an address aligned to 16
  // bytes (null when there are no globs).
  VhRDGlob* makeCameras(int n, const int* globCounts);
  int cameraCount() const { return cameras.count(); }
  int globCount() const;

  // Camera counts, timecodes (both null or the same packed value) and the
  // cameras pairwise; the frame numbers are not compared.
  bool operator==(const VhRDFrame& other) const;
  bool operator!=(const VhRDFrame& other) const { return !(*this == other); }

  int number = 0;  // from 1
  VtNullable<int> timecode;
  VtDArray<VhRDCamera*> cameras;  // owned; camera c in slot c - 1

 private:
  // Copies of the other's cameras into this frame, which has none.
  void copyCameras(const VhRDFrame& other);
};

class VhRawData {
 public:
  enum { kTextFormat = 1, kBinaryFormat = 2 };

  VhRawData() = default;
  VhRawData(const VhRawData& other);
  VhRawData& operator=(const VhRawData& other);
  ~VhRawData() { clear(); }

  // Deletes every frame; both counts become 0, fileFormat stays.
  void clear();
  // Stores a copy of the frame in the slot of its number (at least 1),
  // growing the table. A number already present is replaced.
  void addFrame(const VhRDFrame& frame);
  // Assigns the frame to the present frame of the same number.
  void replaceFrame(const VhRDFrame& frame);
  // Puts the other's frames after this one's last frame, renumbered.
  // Reports an error and changes nothing when the camera counts differ.
  bool append(const VhRawData& other);
  // Gives every frame n more cameras without globs (nothing for n < 1).
  void addCameras(int n);

  // Navigation; every one needs at least one frame. 0 means "none".
  int firstFrameId() const;
  int lastFrameId() const { return frames.count(); }
  int previousFrameId(int f) const;
  int nextFrameId(int f) const;
  // Frame n, or null when n is outside the table or the frame is missing.
  VhRDFrame* frame(int n) const { return n >= 1 && n <= frames.count() ? frames[n - 1] : nullptr; }

  // Same table size, the same empty slots and equal frames elsewhere; the
  // counts and the format are not compared.
  bool operator==(const VhRawData& other) const;
  bool operator!=(const VhRawData& other) const { return !(*this == other); }

  // Files (VhRawDataFile.cpp). Readers clear the data first and leave it
  // empty on any failure; messages go to the process-wide error chain.
  // Each answers true on success.
  bool readFile(const VtStr& path);
  // Detects the format by the first character and sets fileFormat.
  bool read(std::istream& in);
  // Reads format 2 as binary, anything else as text; fileFormat stays.
  bool readFormat(std::istream& in, int format);
  bool readText(std::istream& in);
  bool readBinary(std::istream& in);
  // Writes in fileFormat, through a temporary file in the same folder that
  // replaces the target only when everything was written.
  bool writeFile(const VtStr& path) const;
  bool write(std::ostream& out) const;
  bool writeText(std::ostream& out) const;
  bool writeBinary(std::ostream& out) const;

  VtDArray<VhRDFrame*> frames;  // owned; frame n in slot n - 1
  int frameCount = 0;           // present frames
  int cameraCount = 0;
  int fileFormat = kTextFormat;

 private:
  void copyFramesFrom(const VhRawData& other);
};

// Quicksort (not stable) of globs[first..last] by y: mode 0 ascending,
// mode 1 descending; with any other mode no glob moves ahead of the pivot.
void VhSortGlobsByY(VtArray<VhRDGlob>& globs, int mode, int first, int last);
void VhSortGlobsByY(VhRDGlobArray& globs, int mode, int first, int last);

// Whether the file at path is in the binary format (by its first character).
// Reports why when it cannot be opened.
bool VhIsBinaryRawDataFile(const VtStr& path);
