#pragma once
// The glob ids of a camera set: the records of the glob-id file in
// (frame, camera) order, and an index by frame and camera for direct
// access. The index means something only after validate() has checked the
// list against the raw data; it points at records of the list and owns
// nothing.
#include <iosfwd>
#include <memory>
#include <vector>

#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// A copy of one camera's ids in one frame.
class GIDCamera : public VtDArray<short> {
 public:
  using VtDArray<short>::VtDArray;
  GIDCamera() = default;
  GIDCamera(const VtArray<short>& ids) : VtDArray<short>(ids) {}  // NOLINT: a copy of the ids
};

class GlobIdData;

// A snapshot of one frame of glob ids: camera c in slot c - 1, null for a
// camera without a record. Its holder deletes the entries (deleteCameras)
// before the snapshot goes; the snapshot's own destruction frees only the
// pointer array.
class GIDFrame {
 public:
  GIDFrame() = default;
  // Copies of the records of index frame f; no cameras when the index does
  // not cover f.
  GIDFrame(const GlobIdData& data, int f);
  void deleteCameras();

  VtDArray<GIDCamera*> cameras;
  int frame = 0;
};

class GlobIdData : public VtDArray<VtDArray<VhGIDFrameCam*>> {
 public:
  GlobIdData() = default;
  GlobIdData(int frames, int cameras);
  ~GlobIdData() override;
  // The index points into the list: a copy would have to rebuild it.
  GlobIdData(const GlobIdData&) = delete;
  GlobIdData& operator=(const GlobIdData&) = delete;

  // Frames below 1 count as 1: exactly that many frame arrays, each with
  // exactly `cameras` slots (new slots null). Records are never deleted.
  void resizeIndex(int frames, int cameras);
  void clearIndex() { clear(); }
  // Sizes the index to the raw data's last frame and camera count.
  void resizeToRawData(const VhRawData& raw);

  // The record at (frame, camera), or null when the index does not cover it.
  VhGIDFrameCam* record(int frame, int camera) const;
  int cameraSlots() const { return count() > 0 ? (*this)[0].count() : 0; }

  // A record of n zero ids at (frame, camera), in list and index; the index
  // grows (frames and camera slots) to cover it. A record already at
  // (frame, camera) is replaced in both. Null for a frame or camera below 1.
  VhGIDFrameCam* newFrameCam(int frame, int camera, int n);
  // A record holding a copy of the ids at (frame, camera), replacing any
  // earlier one; null (nothing changed) when the index does not cover it.
  VhGIDFrameCam* addFrameCam(int frame, int camera, const VtArray<short>& ids);
  // Records for every camera of the snapshot that has one, with copies of
  // its ids; false (nothing changed) when the index does not cover them.
  bool setFrame(int frame, const GIDFrame& snapshot);
  // Every record of the frame leaves list and index (undoing a command that
  // made them). Frames done in ascending order cost about their own records
  // each, after the first.
  void removeFrameRecords(int frame);

  // Builds the index from the list, checking each record against the raw
  // data. On the first misfit the error is reported and both index and
  // list become empty.
  bool validate(const VhRawData& raw);

  // Glob-id files; readers validate against the raw data.
  bool readFile(const VtStr& path, const VhRawData& raw);
  bool read(std::istream& in, const VhRawData& raw);
  bool writeFile(const VtStr& path) const { return list.writeFile(path); }
  bool write(std::ostream& out) const { return list.write(out); }

  // The saved state of a document holder. A snapshot needs only to tell
  // whether the records changed, so it keeps them packed in two flat
  // arrays instead of a list: copying and comparing a long take then costs
  // little more than copying its bytes. Its list and index are empty.
  GlobIdData* snapshot() const;
  bool isSnapshot() const { return snapshot_; }
  // The same records (frame, camera and ids, in order) as the other's list
  // or snapshot; the index and the records' flag words are not compared.
  bool sameRecords(const GlobIdData& other) const;

  GlobIdList list;

 private:
  bool covers(int frame, int camera) const {
    return frame >= 1 && frame <= count() && camera >= 1 && camera <= (*this)[frame - 1].count();
  }
  // The list's record of (frame, camera), made in sorted position when
  // there is none; its ids are the caller's to set.
  VhGIDFrameCam* placeRecord(int frame, int camera);
  VhGIDFrameCam* findOrInsert(int frame, int camera);
  VtDLListNode* fingerNear(int frame) const;
  void setFinger(int frame, VtDLListNode* node);
  void dropFingers() { fingers_.clear(); }
  void fail();

  // Per frame a cursor on one of its records, where the search for a new
  // record's place starts: records made in any frame order cost O(cameras)
  // each. A cursor keeps its node alive when the list drops it, so a finger
  // is never dangling; a dropped node only stops counting as a finger.
  std::vector<std::unique_ptr<VtDLListCursor>> fingers_;
  // A snapshot's records: per record frame, camera and id count, then all ids.
  bool snapshot_ = false;
  VtDArray<int> packedKeys_;
  VtDArray<short> packedIds_;
};
