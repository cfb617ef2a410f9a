/*
 * Keeps the marker ids of raw-data globs in records, held in a list sorted by frame, then camera.
 * New records go through one insertion routine that maintains this order, while copying and frame
 * selection walk a sorted list and simply append. Each cell is a separately allocated pointer to a
 * record, so several lists can refer to the same record, and deleteAll on one of them leaves the
 * others dangling. The free functions work on plain arrays of records and skip null entries.
 */
#include "capture/VhGlobId.h"

#include "toolkit/VtExceptionHandler.h"

namespace {

// Frame, then camera.
int compareRecords(const VhGIDFrameCam& a, const VhGIDFrameCam& b) {
  if (a.frame != b.frame) return a.frame < b.frame ? -1 : 1;
  if (a.camera != b.camera) return a.camera < b.camera ? -1 : 1;
  return 0;
}

}  // namespace

// ---- VhGIDFrameCam ------------------------------------------------------------

VhGIDFrameCam::VhGIDFrameCam(int frame, int camera, int idCount) : frame(frame), camera(camera) {
  // A negative count gives a record without ids.
  ids.setCount(idCount < 0 ? 0 : idCount, short(0));
}

bool VhGIDFrameCam::hasIdentified() const {
  for (short id : ids)
    if (id >= 1) return true;
  return false;
}

bool VhGIDFrameCam::findId(int id, int* position) const {
  for (int i = 0; i < ids.count(); ++i) {
    if (ids[i] == id) {
      if (position) *position = i;
      return true;
    }
  }
  return false;
}

int VhGIDFrameCam::maxId() const {
  // Starting at 0 keeps negative ids out of the result.
  int best = 0;
  for (short id : ids)
    if (id > best) best = id;
  return best;
}

void VhGIDFrameCam::setIds(const VtList<int>& list) {
  ids.setCount(list.count());
  int i = 0;
  for (VtDLListReadRange r(list); r.begin() != r.end() && i < ids.count(); r.begin().next())
    ids[i++] = short(*VtList<int>::item(r.begin()));
  ids.setCount(i);
}

int VhMaxGlobId(const VtArray<VhGIDFrameCam*>& records) {
  int best = 0;
  for (const VhGIDFrameCam* r : records) {
    if (!r) continue;
    int m = r->maxId();
    if (m > best) best = m;
  }
  return best;
}

bool VhCollectGlobIds(VtArray<VtDArray<int>>& globIndexes, VtArray<VtDArray<int>>& cameras,
                      VtArray<int>& counts, const VtArray<VhGIDFrameCam*>& records) {
  // The counters restart on each call, but the inner arrays are not cleared: entries at or beyond
  // a marker's counter are leftovers to be ignored.
  for (int& c : counts) c = 0;
  int markers = counts.count();
  // The smallest of the three outer sizes is the limit, so that m below stays in range for each
  // array.
  if (globIndexes.count() < markers) markers = globIndexes.count();
  if (cameras.count() < markers) markers = cameras.count();
  for (const VhGIDFrameCam* r : records) {
    if (!r) continue;
    for (int j = 0; j < r->ids.count(); ++j) {
      int id = r->ids[j];
      if (id == 0) continue;
      if (id < 0 || id > markers) {
        VtReportError("Glob id %d on frame %d, camera %d is outside 1 to %d.", id, r->frame, r->camera,
                      markers);
        return false;
      }
      // For example, id 3 at glob 5 of camera 2, seen once before, gives m = 2 and k = 1:
      // globIndexes[2][1] becomes 5, cameras[2][1] becomes 2 and counts[2] becomes 2.
      int m = id - 1;
      int k = counts[m];
      if (k >= globIndexes[m].count() || k >= cameras[m].count()) {
        VtReportError("Glob id %d occurs more than %d times on frame %d.", id, k, r->frame);
        return false;
      }
      globIndexes[m][k] = j;
      cameras[m][k] = r->camera;
      counts[m] = k + 1;
    }
  }
  return true;
}

// ---- GlobIdList ---------------------------------------------------------------

GlobIdList::GlobIdList(const GlobIdList& other) : VtList<VhGIDFrameCam*>() { *this = other; }

GlobIdList& GlobIdList::operator=(const GlobIdList& other) {
  // Without this test, self-assignment would delete the records it is about to copy.
  if (this == &other) return *this;
  deleteAll();
  // The other list is sorted already: appending keeps its order.
  for (VtDLListReadRange r(other); r.begin() != r.end(); r.begin().next()) {
    const VhGIDFrameCam* src = record(r.begin());
    VhGIDFrameCam* copy = new VhGIDFrameCam(*src);
    copy->incomplete = false;
    append(copy);
  }
  return *this;
}

void GlobIdList::deleteAll() {
  while (count() > 0) {
    // Two allocations belong to each entry: the record and the cell pointing to it. The record
    // must go first, as it is reached through the cell.
    VhGIDFrameCam** cell = static_cast<VhGIDFrameCam**>(remove(lastNode()));
    delete *cell;
    delete cell;
  }
}

// Relies on the list being sorted. A record above the last one is appended without a scan, which
// makes loading in ascending order cheap. An equal key fails that strict test and reaches the
// scan, where a duplicate is refused or passed over. With (1,1), (1,2), (3,1) in the list, a
// second (1,2) is refused, or else lands just before (3,1).
bool GlobIdList::insertRecord(VhGIDFrameCam* rec, bool refuseDuplicate) {
  VtDLListNode* lastCell = lastNode();
  if (!lastCell || compareRecords(*rec, **static_cast<VhGIDFrameCam**>(lastCell->data)) > 0) {
    append(rec);
    return true;
  }
  VtDLListCursor cursor(*this);
  for (; !cursor.atEnd(); cursor.next()) {
    int order = compareRecords(*record(cursor), *rec);
    if (order == 0 && refuseDuplicate) {
      VtReportError("Frame %d, camera %d is duplicated.", rec->frame, rec->camera);
      return false;
    }
    if (order > 0) {
      cursor.insertBefore(new VhGIDFrameCam*(rec));
      return true;
    }
  }
  // Reached when duplicates are allowed and the record equals the last one, so nothing greater was
  // found.
  append(rec);
  return true;
}

VhGIDFrameCam* GlobIdList::newFrameCam(int frame, int camera, int idCount) {
  VhGIDFrameCam* rec = new VhGIDFrameCam(frame, camera, idCount);
  // With duplicates allowed the insertion cannot be refused, so the result needs no check and the
  // list owns the record.
  insertRecord(rec, false);
  return rec;
}

VhGIDFrameCam* GlobIdList::addCopy(const VhGIDFrameCam& src) {
  // Just frame, camera and ids are carried over; incomplete and modified keep their defaults,
  // unlike in assignment, which copies modified too.
  VhGIDFrameCam* rec = newFrameCam(src.frame, src.camera, src.ids.count());
  rec->ids = src.ids;
  return rec;
}

void GlobIdList::addCopies(const VtArray<VhGIDFrameCam*>& records) {
  for (const VhGIDFrameCam* r : records)
    if (r) addCopy(*r);
}

bool GlobIdList::insertSorted(VhGIDFrameCam* rec) { return insertRecord(rec, true); }

GlobIdList* GlobIdList::selectFrame(int frame) const {
  // The new list has its own cells but the same records, so calling deleteAll on it would destroy
  // records this list still holds.
  GlobIdList* list = new GlobIdList;
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next()) {
    VhGIDFrameCam* rec = record(r.begin());
    if (rec->frame == frame) list->append(rec);
  }
  return list;
}

int GlobIdList::maxFrame() const {
  int best = 0;
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next())
    if (record(r.begin())->frame > best) best = record(r.begin())->frame;
  return best;
}

int GlobIdList::maxCamera() const {
  int best = 0;
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next())
    if (record(r.begin())->camera > best) best = record(r.begin())->camera;
  return best;
}

int GlobIdList::maxId() const {
  int best = 0;
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next()) {
    int m = record(r.begin())->maxId();
    if (m > best) best = m;
  }
  return best;
}

bool GlobIdList::hasIdentified() const {
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next())
    if (record(r.begin())->hasIdentified()) return true;
  return false;
}

bool GlobIdList::hasFrame(int frame) const {
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next())
    if (record(r.begin())->frame == frame) return true;
  return false;
}

void GlobIdList::clearIncomplete() {
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next())
    record(r.begin())->incomplete = false;
}

bool GlobIdList::anyIncomplete() const {
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next())
    if (record(r.begin())->incomplete) return true;
  return false;
}

// Among duplicates the one inserted first is found, since later ones are placed behind it. The
// record remains the list's.
VhGIDFrameCam* GlobIdList::findRecord(int frame, int camera) {
  for (VtDLListReadRange r(*this); r.begin() != r.end(); r.begin().next()) {
    VhGIDFrameCam* rec = record(r.begin());
    if (rec->frame == frame && rec->camera == camera) return rec;
  }
  return nullptr;
}

const VhGIDFrameCam* GlobIdList::findRecord(int frame, int camera) const {
  // Casting const away is harmless here because the other overload only reads the list.
  return const_cast<GlobIdList*>(this)->findRecord(frame, camera);
}

// Compares position by position and stops at the first difference; incomplete and modified play no
// part.
bool GlobIdList::operator==(const GlobIdList& other) const {
  if (count() != other.count()) return false;
  VtDLListReadRange a(*this), b(other);
  for (; a.begin() != a.end() && b.begin() != b.end(); a.begin().next(), b.begin().next()) {
    const VhGIDFrameCam* x = record(a.begin());
    const VhGIDFrameCam* y = record(b.begin());
    if (x->frame != y->frame || x->camera != y->camera || x->ids.count() != y->ids.count()) return false;
    for (int i = 0; i < x->ids.count(); ++i)
      if (x->ids[i] != y->ids[i]) return false;
  }
  return true;
}
