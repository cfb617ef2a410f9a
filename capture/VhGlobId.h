#pragma once
// Glob ids: which marker each raw-data glob is. One record per frame and
// camera holds one marker id per glob of that camera's raw data, in glob
// order; 0 means "not identified", an identified glob carries the marker's
// number (1 or more).
//
// The ".gid" file holds, per record with at least one identified glob, a
// line "  fff ccc" (frame and camera, right-aligned in 3 characters) and an
// ids line: each id right-aligned in 3 characters ("  1 54128" is 1, 54 and
// 128), or "!" and the ids separated by blanks when an id lies outside
// 0..999.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

// Ids are 16-bit; readers refuse ids outside this range.
constexpr int kVhGlobIdMin = -32768;
constexpr int kVhGlobIdMax = 32767;
// The longest ids line of the three-character column form the reader takes;
// the writer uses the "!" form for records that would need more.
constexpr int kVhGlobIdMaxColumnLine = 29999;

class VhGIDFrameCam {
 public:
  VhGIDFrameCam() = default;
  VhGIDFrameCam(int frame, int camera, int idCount);

  // Some id is 1 or more.
  bool hasIdentified() const;
  // The first position of id in *position (when given); false when absent.
  bool findId(int id, int* position = nullptr) const;
  // The largest id, 0 when none is above 0.
  int maxId() const;
  // The ids become the list's values, narrowed to 16 bits.
  void setIds(const VtList<int>& list);

  // Glob id file (VhGlobIdFile.cpp). read() expects frame to be set (the
  // frame number has been read) and reads the rest of the record.
  bool read(std::istream& in);
  bool write(std::ostream& out) const;

  int frame = -1;
  int camera = -1;          // from 1
  bool incomplete = false;  // set only while the record is being read
  int modified = 0;         // 1 once an id was changed in the program; not in the file
  VtDArray<short> ids;
};

// The largest id over the records (null entries passed over); 0 when empty.
int VhMaxGlobId(const VtArray<VhGIDFrameCam*>& records);

// For the records of one frame (one per camera, null entries passed over):
// for marker id m (entry m - 1 of each outer array), counts[m - 1]
// occurrences, the k-th at glob globIndexes[m - 1][k] of camera
// cameras[m - 1][k]. The caller sizes the arrays. An id outside
// 0..counts.count() or an occurrence beyond the room of its inner arrays
// is refused with an error (false); the counts then hold what was
// gathered before it.
bool VhCollectGlobIds(VtArray<VtDArray<int>>& globIndexes, VtArray<VtDArray<int>>& cameras,
                      VtArray<int>& counts, const VtArray<VhGIDFrameCam*>& records);

// Records in ascending order of frame, then camera. The list of a glob id
// document owns its records (deleteAll deletes them); destroying a list
// frees only its cells, so that lists made by selectFrame can share.
class GlobIdList : public VtList<VhGIDFrameCam*> {
 public:
  GlobIdList() = default;
  // Copies of the other's records (incomplete cleared).
  GlobIdList(const GlobIdList& other);
  GlobIdList& operator=(const GlobIdList& other);

  void deleteAll();
  // A new record of idCount zero ids in sorted position, after any record
  // of the same frame and camera; the list owns it.
  VhGIDFrameCam* newFrameCam(int frame, int camera, int idCount);
  VhGIDFrameCam* addCopy(const VhGIDFrameCam& record);
  void addCopies(const VtArray<VhGIDFrameCam*>& records);
  // Takes over a record in sorted position. A record of the same frame and
  // camera already in the list is reported and the record is not taken
  // (false; the caller still owns it).
  bool insertSorted(VhGIDFrameCam* record);
  // A new list sharing this list's records of one frame; delete it (its
  // cells only) when done.
  GlobIdList* selectFrame(int frame) const;

  int maxFrame() const;
  int maxCamera() const;
  int maxId() const;
  bool hasIdentified() const;
  bool hasFrame(int frame) const;
  void clearIncomplete();
  bool anyIncomplete() const;
  VhGIDFrameCam* findRecord(int frame, int camera);
  const VhGIDFrameCam* findRecord(int frame, int camera) const;

  // Same number of records with pairwise the same frame, camera and ids.
  bool operator==(const GlobIdList& other) const;
  bool operator!=(const GlobIdList& other) const { return !(*this == other); }

  // Glob id file (VhGlobIdFile.cpp). A failed read leaves the list empty;
  // a stream that simply ends keeps what was read. Messages go to the
  // process-wide error chain.
  bool read(std::istream& in);
  bool readFile(const VtStr& path);
  // Writes the records that have an identified glob; the file is replaced
  // only when everything was written.
  bool write(std::ostream& out) const;
  bool writeFile(const VtStr& path) const;

  // The record held by a cell of the list.
  static VhGIDFrameCam* record(const Vt_DLListCursor& cursor) { return *item(cursor); }

 private:
  bool insertRecord(VhGIDFrameCam* record, bool refuseDuplicate);
};

// Reads only the records of one frame of a file sorted by frame: the record
// of camera c goes to slot c - 1 (the array grows, new slots null). The
// caller owns the records put in the array, also after a failure.
bool VhReadGlobIdFrame(std::istream& in, int frame, VtDArray<VhGIDFrameCam*>& cameras);
bool VhReadGlobIdFrameFile(const VtStr& path, int frame, VtDArray<VhGIDFrameCam*>& cameras);
// A counting pass: distinct frames (of a sorted file), the largest camera,
// the first and the last frame number.
bool VhReadGlobIdCounts(std::istream& in, int* frames, int* maxCamera, int* firstFrame, int* lastFrame);
bool VhReadGlobIdFileCounts(const VtStr& path, int* frames, int* cameras);
