/*
 * Keeps glob-id records in a list sorted by frame, then camera, beside an index of frame rows and
 * camera slots that points at the same records. Reading fills the list, and validate() then
 * rebuilds the index from it against the raw data. Editing goes through placeRecord(), which finds
 * or makes the list's record and enters it in the index. Cursors remembered per frame shorten the
 * search for a record's place. Index and cursors refer into the list, so they are dropped before
 * it is emptied or read anew. snapshot() packs the records into flat arrays that sameRecords() can
 * compare.
 */
#include "setup/GlobIdData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "toolkit/VtExceptionHandler.h"

namespace {

// Negative when the record sorts before the key, positive when after, zero on a match. The frame
// decides first: record (5, 2) gives -1 against key (5, 3) and 1 against key (4, 9).
int compareKey(const VhGIDFrameCam& r, int frame, int camera) {
  if (r.frame != frame) return r.frame < frame ? -1 : 1;
  if (r.camera != camera) return r.camera < camera ? -1 : 1;
  return 0;
}

void reportNotInRawData(int frame) {
  VtReportError("There are glob ids for frame %d, but that frame is not in the raw data.", frame);
}

}  // namespace

// ---- GIDFrame ---------------------------------------------------------------

GIDFrame::GIDFrame(const GlobIdData& data, int f) : frame(f) {
  if (f < 1 || f > data.count()) return;
  const VtDArray<VhGIDFrameCam*>& slots = data[f - 1];
  cameras.setCount(slots.count());
  // Null slots stay null, so a camera's position in the snapshot is its position in the index row.
  for (int c = 0; c < slots.count(); ++c) cameras[c] = slots[c] ? new GIDCamera(slots[c]->ids) : nullptr;
}

void GIDFrame::deleteCameras() {
  for (GIDCamera* c : cameras) delete c;
  // Emptying the array lets a second call find nothing left to delete.
  cameras.clear();
}

// ---- GlobIdData -------------------------------------------------------------

GlobIdData::GlobIdData(int frames, int cameras) { resizeIndex(frames, cameras); }

GlobIdData::~GlobIdData() {
  clearIndex();
  dropFingers();
  list.deleteAll();
}

// Leaves index, fingers and list empty together, so a rejected file cannot leave slots pointing at
// records that are gone.
void GlobIdData::fail() {
  clearIndex();
  dropFingers();
  list.deleteAll();
}

void GlobIdData::resizeIndex(int frames, int cameras) {
  if (frames < 1) frames = 1;
  if (cameras < 0) cameras = 0;
  setCount(frames);
  for (VtDArray<VhGIDFrameCam*>& f : *this) f.setCount(cameras, nullptr);
}

void GlobIdData::resizeToRawData(const VhRawData& raw) {
  const int slots = cameraSlots();
  const int frames = raw.lastFrameId();
  const int cameras = raw.cameraCount;
  if (slots != cameras)
    for (VtDArray<VhGIDFrameCam*>& f : *this) f.setCount(cameras, nullptr);
  if (count() != frames) {
    int old = count();
    setCount(frames);
    // Added rows are emptied before they are sized, so the null fill reaches each of their slots.
    for (int f = old; f < count(); ++f) {
      (*this)[f].clear();
      (*this)[f].setCount(cameras, nullptr);
    }
  }
}

VhGIDFrameCam* GlobIdData::record(int frame, int camera) const {
  return covers(frame, camera) ? (*this)[frame - 1][camera - 1] : nullptr;
}

VtDLListNode* GlobIdData::fingerNear(int frame) const {
  // The nearest frame with a live finger, a short way either side.
  const int n = int(fingers_.size());
  // Looks at most 63 frames to either side, which bounds the cost; the earlier frame wins a tie.
  // With fingers at 97 and 102, a search for 100 returns the one at 102, reached at d = 2. Null
  // sends the caller to an end of the list.
  for (int d = 0; d < 64; ++d)
    for (int f : {frame - d, frame + d}) {
      if (f < 1 || f > n || !fingers_[f - 1]) continue;
      const VtDLListCursor& c = *fingers_[f - 1];
      if (!c.atEnd() && !c.node()->deleted) return c.node();
    }
  return nullptr;
}

// The vector grows to the highest frame given so far, and a frame's cursor is moved rather than
// made again. The frame must be at least 1.
void GlobIdData::setFinger(int frame, VtDLListNode* node) {
  if (int(fingers_.size()) < frame) fingers_.resize(size_t(frame));
  std::unique_ptr<VtDLListCursor>& c = fingers_[frame - 1];
  if (!c) c.reset(new VtDLListCursor(list));
  c->toNode(node);
}

// Returns the list's record of the key, making one in sorted position when there is none. In each
// case the frame's finger ends on the record returned, ready for the next camera of that frame.
VhGIDFrameCam* GlobIdData::findOrInsert(int frame, int camera) {
  // A node's data points at a record pointer, not at the record itself, hence the double
  // indirection.
  auto at = [](const VtDLListNode* n) { return *static_cast<VhGIDFrameCam**>(n->data); };
  VtDLListNode* first = list.firstNode();
  VtDLListNode* last = list.lastNode();
  // An empty list and a key past the last record both append, so records made in ascending order
  // need no search. The null test also covers first, which is not read before it.
  if (!last || compareKey(*at(last), frame, camera) < 0) {
    VhGIDFrameCam* rec = new VhGIDFrameCam(frame, camera, 0);
    setFinger(frame, list.append(rec));
    return rec;
  }
  if (compareKey(*at(first), frame, camera) > 0) {
    VhGIDFrameCam* rec = new VhGIDFrameCam(frame, camera, 0);
    setFinger(frame, list.prepend(rec));
    return rec;
  }
  // Start at whichever of the ends and the nearest finger lies closest in
  // frames; operators identify and track backwards as often as forwards.
  VtDLListNode* start = first;
  long best = long(frame) - at(first)->frame;
  if (long(at(last)->frame) - frame < best) {
    start = last;
    best = long(at(last)->frame) - frame;
  }
  if (VtDLListNode* finger = fingerNear(frame)) {
    long d = std::labs(long(at(finger)->frame) - frame);
    if (d < best) start = finger;
  }
  // The first record is not above the key and the last not below it, so
  // neither walk runs off the list.
  VtDLListCursor cursor(list);
  cursor.toNode(start);
  VtDLListNode* placed;
  VhGIDFrameCam* rec;
  // A record below the key means walking forward, otherwise backward; a start on the key itself
  // stops at once in the second branch. With records (1,1), (1,2), (5,1) and key (3,2), both ends
  // are 2 frames away, so the walk starts at the first, stops at (5,1) and inserts before it.
  if (compareKey(*at(start), frame, camera) < 0) {
    while (compareKey(*GlobIdList::record(cursor), frame, camera) < 0) cursor.next();
    rec = GlobIdList::record(cursor);
    if (compareKey(*rec, frame, camera) == 0) {
      placed = cursor.node();
    } else {
      rec = new VhGIDFrameCam(frame, camera, 0);
      // The cursor's insert takes the node data itself, so the record pointer is wrapped in the
      // allocated pointer that nodes hold.
      placed = cursor.insertBefore(new VhGIDFrameCam*(rec));
    }
  } else {
    while (compareKey(*GlobIdList::record(cursor), frame, camera) > 0) cursor.prev();
    rec = GlobIdList::record(cursor);
    if (compareKey(*rec, frame, camera) == 0) {
      placed = cursor.node();
    } else {
      rec = new VhGIDFrameCam(frame, camera, 0);
      placed = cursor.insertAfter(new VhGIDFrameCam*(rec));
    }
  }
  setFinger(frame, placed);
  return rec;
}

// The index must already cover the key, because the slot is written without a check. An empty slot
// does not prove that the list lacks the record, so the list is searched before one is made.
VhGIDFrameCam* GlobIdData::placeRecord(int frame, int camera) {
  // A record in the index is the list's record of that key: it is
  // reused, so the list never holds two records of one frame and camera.
  VhGIDFrameCam* rec = record(frame, camera);
  if (!rec) rec = findOrInsert(frame, camera);
  rec->incomplete = false;
  (*this)[frame - 1][camera - 1] = rec;
  return rec;
}

VhGIDFrameCam* GlobIdData::newFrameCam(int frame, int camera, int n) {
  if (frame < 1 || camera < 1) return nullptr;
  int slots = cameraSlots();
  if (camera > slots) {
    // Existing rows are widened before rows are added, since cameraSlots() reads the width of the
    // first row for all. From 10 frames of 2 cameras, a record at (12, 3) widens rows 1 to 10 to 3
    // slots and adds rows 11 and 12 with 3 null slots.
    for (VtDArray<VhGIDFrameCam*>& f : *this) f.setCount(camera, nullptr);
    slots = camera;
  }
  if (count() < frame) {
    int old = count();
    setCount(frame);
    for (int f = old; f < frame; ++f) {
      (*this)[f].clear();
      (*this)[f].setCount(slots, nullptr);
    }
  }
  VhGIDFrameCam* rec = placeRecord(frame, camera);
  // Emptied first, so that a reused record gets zeros throughout and not just in the ids added.
  rec->ids.clear();
  rec->ids.setCount(n < 0 ? 0 : n, short(0));
  return rec;
}

VhGIDFrameCam* GlobIdData::addFrameCam(int frame, int camera, const VtArray<short>& ids) {
  if (!covers(frame, camera)) return nullptr;
  VhGIDFrameCam* rec = placeRecord(frame, camera);
  rec->ids = ids;
  return rec;
}

void GlobIdData::removeFrameRecords(int frame) {
  // The slots are cleared first because the records they point at are deleted below.
  if (frame >= 1 && frame <= count())
    for (VhGIDFrameCam*& slot : (*this)[frame - 1]) slot = nullptr;
  VtDLListCursor cursor(list);
  VtDLListNode* start = fingerNear(frame);
  if (start)
    cursor.toNode(start);
  else
    cursor.toFirst();
  // Back before the frame's first record, then on through the frame.
  while (!cursor.atEnd() && GlobIdList::record(cursor)->frame >= frame) {
    VtDLListNode* here = cursor.node();
    cursor.prev();
    // Stepping back off the front means the frame's records may start the list, so the cursor
    // returns to the first one.
    if (cursor.atEnd()) {
      cursor.toNode(here);
      break;
    }
  }
  while (!cursor.atEnd() && GlobIdList::record(cursor)->frame < frame) cursor.next();
  while (!cursor.atEnd() && GlobIdList::record(cursor)->frame == frame) {
    delete GlobIdList::record(cursor);
    // The cursor keeps the erased node alive, so next() can still step on from it.
    list.erase(cursor);
    cursor.next();
  }
}

bool GlobIdData::setFrame(int frame, const GIDFrame& snapshot) {
  // Coverage of all cameras is checked before any record is touched, which is what makes a refusal
  // leave everything unchanged. Cameras that are null in the snapshot keep whatever record they
  // have.
  for (int c = 0; c < snapshot.cameras.count(); ++c)
    if (snapshot.cameras[c] && !covers(frame, c + 1)) return false;
  for (int c = 0; c < snapshot.cameras.count(); ++c)
    if (snapshot.cameras[c]) placeRecord(frame, c + 1)->ids = *snapshot.cameras[c];
  return true;
}

bool GlobIdData::validate(const VhRawData& raw) {
  clearIndex();
  const int frames = raw.lastFrameId();
  const int cameras = raw.cameraCount;
  // Raw data without frames has nothing for the index to cover.
  if (frames > 0) resizeIndex(frames, cameras);
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next()) {
    VhGIDFrameCam* g = GlobIdList::record(r.begin());
    const VhRDFrame* f = raw.frame(g->frame);
    if (g->frame < 1 || g->camera < 1 || g->frame > frames || g->camera > cameras || !f) {
      reportNotInRawData(g->frame);
      fail();
      return false;
    }
    // A camera the raw frame lacks counts as having no globs, so a record with no ids passes for
    // it. The check runs from list to raw data: a raw camera without a record is no misfit, and
    // its slot stays null.
    const VhRDCamera* cam = g->camera <= f->cameras.count() ? f->cameras[g->camera - 1] : nullptr;
    const int m = cam ? cam->globs.count() : 0;
    const int k = g->ids.count();
    if (k != m) {
      VtReportError("On frame %d, camera %d has %d globs in the raw data, but %d globs in the glob ids.",
                    g->frame, g->camera, m, k);
      fail();
      return false;
    }
    (*this)[g->frame - 1][g->camera - 1] = g;
  }
  return true;
}

bool GlobIdData::readFile(const VtStr& path, const VhRawData& raw) {
  // Both refer to the old list, so they go before the read replaces it. If the read fails,
  // validate() is not run and the index stays empty.
  clearIndex();
  dropFingers();
  return list.readFile(path) && validate(raw);
}

bool GlobIdData::read(std::istream& in, const VhRawData& raw) {
  clearIndex();
  dropFingers();
  return list.read(in) && validate(raw);
}

// ---- Snapshots --------------------------------------------------------------

namespace {

const VhGIDFrameCam* recordOf(const VtDLListNode* n) { return *static_cast<VhGIDFrameCam* const*>(n->data); }

// The list against packed keys and ids.
bool sameAsPacked(const GlobIdList& list, const VtDArray<int>& keys, const VtDArray<short>& ids) {
  // Each record takes three keys: record (2, 1) with ids 4 and 7 is packed as keys 2, 1, 2 and ids
  // 4, 7.
  if (list.count() * 3 != keys.count()) return false;
  const int* key = keys.items();
  const short* id = ids.items();
  const short* idsEnd = id + ids.count();
  for (const VtDLListNode* n = list.head(); n; n = n->next) {
    if (n->deleted) continue;
    const VhGIDFrameCam* r = recordOf(n);
    const int k = r->ids.count();
    // The test of the ids left comes before the comparison below, which would otherwise read past
    // the packed array.
    if (r->frame != key[0] || r->camera != key[1] || k != key[2] || idsEnd - id < k) return false;
    if (k && memcmp(r->ids.items(), id, size_t(k) * sizeof(short)) != 0) return false;
    key += 3;
    id += k;
  }
  return id == idsEnd;
}

}  // namespace

// The caller owns the result. A snapshot of a snapshot copies the packed arrays, as its list is
// empty.
GlobIdData* GlobIdData::snapshot() const {
  GlobIdData* s = new GlobIdData;
  s->snapshot_ = true;
  if (snapshot_) {
    s->packedKeys_ = packedKeys_;
    s->packedIds_ = packedIds_;
    return s;
  }
  // One walk: the ids array is sized from the first record and grows
  // geometrically when the records hold more.
  const VtDLListNode* head = list.firstNode();
  // Worked out in 64 bits and capped, as the product can exceed an int. With 1000 records and 40
  // ids in the first, there is room for 40000 ids, and the first record to pass that doubles it to
  // 80000.
  int64_t room = head ? int64_t(list.count()) * recordOf(head)->ids.count() : 0;
  s->packedKeys_.setCount(list.count() * 3);
  s->packedIds_.setCount(int(room < 0x40000000 ? room : 0x40000000));
  int* key = s->packedKeys_.items();
  int64_t used = 0;
  for (const VtDLListNode* n = head; n; n = n->next) {
    if (n->deleted) continue;
    const VhGIDFrameCam* r = recordOf(n);
    const int k = r->ids.count();
    *key++ = r->frame;
    *key++ = r->camera;
    *key++ = k;
    if (used + k > s->packedIds_.count()) {
      int64_t grown = std::max<int64_t>(used + k, int64_t(s->packedIds_.count()) * 2);
      // Where doubling would exceed an int, the array grows to just what is needed.
      if (grown > 0x7fffffff) grown = used + k;
      if (grown > 0x7fffffff) abort();  // more ids than an array holds
      s->packedIds_.setCount(int(grown));
    }
    if (k) memcpy(s->packedIds_.items() + used, r->ids.items(), size_t(k) * sizeof(short));
    used += k;
  }
  // Cut to the ids really stored, because sameRecords() compares the counts.
  s->packedIds_.setCount(int(used));
  return s;
}

// The keys must match as well as the ids: ids 1, 2 and 3 split as two and one, or as one and two,
// pack to the same id array and differ in the key counts.
bool GlobIdData::sameRecords(const GlobIdData& other) const {
  if (snapshot_ && other.snapshot_) {
    const int n = packedKeys_.count(), m = packedIds_.count();
    return n == other.packedKeys_.count() && m == other.packedIds_.count() &&
           (n == 0 || memcmp(packedKeys_.items(), other.packedKeys_.items(), size_t(n) * sizeof(int)) == 0) &&
           (m == 0 || memcmp(packedIds_.items(), other.packedIds_.items(), size_t(m) * sizeof(short)) == 0);
  }
  if (other.snapshot_) return sameAsPacked(list, other.packedKeys_, other.packedIds_);
  if (snapshot_) return sameAsPacked(other.list, packedKeys_, packedIds_);
  return list == other.list;
}
