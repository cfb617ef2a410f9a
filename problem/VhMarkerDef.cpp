// Marker definition objects: construction, copies, lookups and counts.
#include "problem/VhMarkerDef.h"

namespace {

// Unlinks from the tail until the list is empty, deleting what remove hands back as a T. For a
// list of pointers this would free the slots and leak the objects, which is why
// deleteComputedMarkers exists.
template <class T>
void deleteAll(VtList<T>& list) {
  while (list.count() > 0) delete static_cast<T*>(list.remove(list.lastNode()));
}

template <class T>
void appendCopies(VtList<T>& to, const VtList<T>& from) {
  // The element is passed by value of T, so T's copy constructor decides how deep the copy goes;
  // for anims that is the whole subtree.
  for (VtDLListReadCursor c(from); !c.atEnd(); c.next()) to.append(*VtList<T>::item(c));
}

// Moves every element of one list to the end of another, without copying.
template <class T>
void moveAll(VtList<T>& to, VtList<T>& from) {
  while (from.count() > 0) to.VtDoubleLinkedList::append(from.remove(from.firstNode()));
}

// Returns the list's own element, not a copy, and not const even though the list is; the caller
// can change it but must not delete it.
template <class T, class Test>
VtMDObj* findIn(const VtList<T>& list, Test test) {
  for (VtDLListReadCursor c(list); !c.atEnd(); c.next()) {
    T* obj = VtList<T>::item(c);
    if (test(*obj)) return obj;
  }
  return nullptr;
}

// Separate from findIn because the elements here are pointers, so an item needs one more
// dereference to reach the marker.
template <class Test>
VtMDObj* findInComputed(const VtList<VtMDComputed*>& list, Test test) {
  for (VtDLListReadCursor c(list); !c.atEnd(); c.next()) {
    VtMDComputed* obj = *VtList<VtMDComputed*>::item(c);
    if (test(*obj)) return obj;
  }
  return nullptr;
}

// An object held directly by this anim wins over one with the same text in a child. Anims are not
// VtMDObj, so an anim's own id or name is never matched.
template <class Test>
VtMDObj* findInAnim(const VtMDAnim& anim, Test test) {
  if (VtMDObj* found = findIn(anim.boundMarkers, test)) return found;
  if (VtMDObj* found = findIn(anim.boundPaths, test)) return found;
  if (VtMDObj* found = findIn(anim.computedMarkers, test)) return found;
  for (VtDLListReadCursor c(anim.children); !c.atEnd(); c.next())
    if (VtMDObj* found = findInAnim(*VtList<VtMDAnim>::item(c), test)) return found;
  return nullptr;
}

// The root anim comes last, so a free marker with id "7" hides a bound marker that also has id
// "7".
template <class Test>
VtMDObj* findInData(const VtMDData& data, Test test) {
  if (VtMDObj* found = findIn(data.unboundMarkers, test)) return found;
  if (VtMDObj* found = findIn(data.unboundPaths, test)) return found;
  if (VtMDObj* found = findInComputed(data.computedMarkers, test)) return found;
  return findInAnim(data.rootAnim, test);
}

// Refers to the caller's text instead of copying it, so the test must not outlive the search call
// it is built for.
struct IdIs {
  const VtStr& text;
  bool operator()(const VtMDObj& obj) const { return obj.id == text; }
};

struct NameIs {
  const VtStr& text;
  bool operator()(const VtMDObj& obj) const { return obj.name == text; }
};

}  // namespace

// ---- plane -------------------------------------------------------------------

bool VtMDPlane::isDefault() const {
  // Comparing with a fresh plane keeps the default values in one place, the struct's initialisers.
  // The comparison is exact: a width of 12.5 instead of 12 already makes the plane non-default.
  const VtMDPlane d;
  return normal.x == d.normal.x && normal.y == d.normal.y && normal.z == d.normal.z &&
         perpendicular.x == d.perpendicular.x && perpendicular.y == d.perpendicular.y &&
         perpendicular.z == d.perpendicular.z && width == d.width && length == d.length &&
         enabled == d.enabled;
}

// ---- objects -----------------------------------------------------------------

VtMDObj::VtMDObj() : markerWord_(kMarkerWord) {}

// The marker word is set afresh instead of taken from the source; assignment likewise leaves it
// alone, as it belongs to the object's lifetime and not to its contents.
VtMDObj::VtMDObj(const VtMDObj& other) : markerWord_(kMarkerWord), id(other.id), name(other.name) {}

VtMDObj& VtMDObj::operator=(const VtMDObj& other) {
  id = other.id;
  name = other.name;
  return *this;
}

VtMDObj::~VtMDObj() { markerWord_ = 0; }

bool VtMDMarker::readTag(const VtStr&, const VtStr&) { return false; }

bool VtMDPath::readTag(const VtStr&, const VtStr&) { return false; }

// The frame, flag and colour members have no initialisers in the class, so reset gives them their
// first values.
VtMDUnboundPath::VtMDUnboundPath() { reset(); }

VtMDUnboundPath::VtMDUnboundPath(const VtMDUnboundPath& other)
    : VtMDPath(other),
      firstFrame(other.firstFrame),
      lastFrame(other.lastFrame),
      showMarkers(other.showMarkers),
      showLines(other.showLines),
      lineColor(other.lineColor) {
  appendCopies(positions, other.positions);
}

VtMDUnboundPath& VtMDUnboundPath::operator=(const VtMDUnboundPath& other) {
  // Without this test, assigning a path to itself would delete the positions before they were
  // copied.
  if (this == &other) return *this;
  VtMDPath::operator=(other);
  firstFrame = other.firstFrame;
  lastFrame = other.lastFrame;
  showMarkers = other.showMarkers;
  showLines = other.showLines;
  lineColor = other.lineColor;
  deleteAll(positions);
  appendCopies(positions, other.positions);
  return *this;
}

void VtMDUnboundPath::reset() {
  name = VtStr();
  firstFrame = -1;
  lastFrame = -1;
  showMarkers = false;
  showLines = false;
  lineColor = 0;
  deleteAll(positions);
}

void VtMDUnboundPath::addPosition(int frame, float x, float y, float z) {
  VtMDPosition p;
  p.frame = frame;
  p.x = x;
  p.y = y;
  p.z = z;
  positions.append(p);
}

// Both arrays grow together, so markers[i] always pairs with weights[i]. The weight is stored
// untested and must already be zero or more.
void VtMDAverageMarker::addMarker(const VtStr& markerId, float weight) {
  markers.append(markerId);
  weights.append(weight);
}

// ---- anim --------------------------------------------------------------------

VtMDAnim::VtMDAnim(const VtMDAnim& other) : name(other.name), id(other.id) { appendCopiesOf(other); }

VtMDAnim& VtMDAnim::operator=(const VtMDAnim& other) {
  if (this == &other) return *this;
  // Copied first: the source may be one of this anim's own descendants.
  VtMDAnim copy(other);
  // If other is a descendant, this call deletes it, so from here on only copy may be read. The
  // name must be set afterwards, because clear drops it.
  clear();
  id = copy.id;
  name = copy.name;
  moveAll(children, copy.children);
  moveAll(boundMarkers, copy.boundMarkers);
  moveAll(boundPaths, copy.boundPaths);
  moveAll(computedMarkers, copy.computedMarkers);
  return *this;
}

// Copying a child runs the anim copy constructor, which calls back here, so nested anims are
// copied at every depth. It only appends, so the lists must be empty beforehand.
void VtMDAnim::appendCopiesOf(const VtMDAnim& other) {
  appendCopies(children, other.children);
  appendCopies(boundMarkers, other.boundMarkers);
  appendCopies(boundPaths, other.boundPaths);
  appendCopies(computedMarkers, other.computedMarkers);
}

void VtMDAnim::clear() {
  deleteAll(children);
  deleteAll(boundMarkers);
  deleteAll(boundPaths);
  deleteAll(computedMarkers);
  name = VtStr();
}

// Anims themselves do not count: two bound markers and a path here, plus a child holding one
// centre of mass marker, give 4.
int VtMDAnim::objectCount() const {
  int n = boundMarkers.count() + boundPaths.count() + computedMarkers.count();
  for (VtDLListReadCursor c(children); !c.atEnd(); c.next()) n += VtList<VtMDAnim>::item(c)->objectCount();
  return n;
}

// Looks at the ids of this anim and its descendants, not at those of the markers and paths they
// hold.
bool VtMDAnim::hasAnyId() const {
  if (!id.isNull()) return true;
  for (VtDLListReadCursor c(children); !c.atEnd(); c.next())
    if (VtList<VtMDAnim>::item(c)->hasAnyId()) return true;
  return false;
}

VtMDObj* VtMDAnim::findById(const VtStr& text) const { return findInAnim(*this, IdIs{text}); }

VtMDObj* VtMDAnim::findByName(const VtStr& text) const { return findInAnim(*this, NameIs{text}); }

// ---- definition --------------------------------------------------------------

VtMDData::~VtMDData() {
  // The computed markers need their own routine because deleteAll would free just the pointers to
  // them.
  deleteComputedMarkers();
  deleteAll(unboundPaths);
  deleteAll(unboundMarkers);
}

void VtMDData::deleteComputedMarkers() {
  while (computedMarkers.count() > 0) {
    // There are two allocations per entry, the list's slot and the marker it points to. The marker
    // goes first, since its address is read from the slot; the virtual destructor of VtMDObj lets
    // any kind be deleted this way.
    VtMDComputed** slot = static_cast<VtMDComputed**>(computedMarkers.remove(computedMarkers.lastNode()));
    delete *slot;
    delete slot;
  }
}

int VtMDData::objectCount() const {
  return unboundMarkers.count() + unboundPaths.count() + computedMarkers.count() + rootAnim.objectCount();
}

VtMDObj* VtMDData::findById(const VtStr& text) const { return findInData(*this, IdIs{text}); }

VtMDObj* VtMDData::findByName(const VtStr& text) const { return findInData(*this, NameIs{text}); }

// Stores the pointer itself. It must not be null, as lookups dereference it, and must not be added
// twice, as the destructor would then delete it twice.
void VtMDData::addComputedMarker(VtMDComputed* marker) { computedMarkers.append(marker); }

void VtMDData::copyComputedMarkers(const VtMDData& other) {
  // Deleting first would leave nothing to clone when both are the same definition.
  if (&other == this) return;
  deleteComputedMarkers();
  for (VtDLListReadCursor c(other.computedMarkers); !c.atEnd(); c.next())
    computedMarkers.append((*VtList<VtMDComputed*>::item(c))->clone());
}
