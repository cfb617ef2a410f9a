#pragma once
// Raw data of a camera set: for every frame of a take and every camera, the
// globs (marker blobs) the glob finder saw in that camera's image.
//
// The frame table is indexed by frame number - 1; a missing frame is a null
// slot. The table's size is the largest frame number present, so its last
// slot holds a frame unless the table is empty. Every frame has cameraCount
// cameras, camera c in slot c - 1. Glob k of a camera belongs to glob id k
// of the same frame and camera (see VhGlobId.h).
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

// One glob: pixel count and image position in pixels. Copied bitwise.
struct VhRDGlob {
  int pixels;
  float x;
  float y;
};

// The globs of one camera in one frame, in finder (and glob id) order.
class VhRDCamera {
 public:
  explicit VhRDCamera(int number = 0) : number(number) {}
  VhRDCamera(const VhRDCamera& other) = default;
  VhRDCamera& operator=(const VhRDCamera& other) = default;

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
  VtDArray<VhRDGlob> globs;
};

// One frame: its number, its optional packed timecode and its cameras.
class VhRDFrame {
 public:
  VhRDFrame() = default;
  VhRDFrame(const VhRDFrame& other) { *this = other; }
  VhRDFrame& operator=(const VhRDFrame& other);
  ~VhRDFrame() { deleteCameras(); }

  // Deletes the cameras in slots n and above; new slots are null until the
  // caller fills them.
  void setCameraCount(int n);
  void deleteCameras();
  int cameraCount() const { return cameras.count(); }
  int globCount() const;

  // Camera counts, timecodes (both null or the same packed value) and the
  // cameras pairwise; the frame numbers are not compared.
  bool operator==(const VhRDFrame& other) const;
  bool operator!=(const VhRDFrame& other) const { return !(*this == other); }

  int number = 0;  // from 1
  VtNullable<int> timecode;
  VtDArray<VhRDCamera*> cameras;  // owned; camera c in slot c - 1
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

// Whether the file at path is in the binary format (by its first character).
// Reports why when it cannot be opened.
bool VhIsBinaryRawDataFile(const VtStr& path);
