/*
 * Keeps a body's ids, links and element references consistent, reads and writes a body as a text
 * record, and links tables of bodies into a tree. Bodies refer to each other twice: by parent id,
 * which copies and records carry, and by pointer, which resolveHierarchy builds from the ids once
 * a table is filled. A table owns its bodies and uses the id as the slot, with slot 0 as the root
 * and null for gaps. Deleting a body deletes neither its relatives nor its elements.
 */
#include "model/VaBody.h"

#include <iostream>
#include <limits>

#include "toolkit/VtExceptionHandler.h"

namespace {

bool failed(const std::ios& s) { return s.fail() || s.bad(); }

// There is no length limit: the numeric maximum makes ignore run to the newline or the end of
// input.
void skipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

}  // namespace

// ---------------------------------------------------------------------------
// Body objects

VaBodyObj::VaBodyObj(const VaBodyObj& o)
    : VaGenericBody(),
      id_(o.id_),
      parentId_(o.parentId_),
      name_(o.name_),
      coordSystem_(o.coordSystem_),
      scale_(o.scale_) {}

// Links are left alone: the parent's child list and the children's parent pointers still hold this
// address afterwards, so unlink the body first unless the whole hierarchy goes.
VaBodyObj::~VaBodyObj() {
  id_ = -1;
  parentId_ = -1;
  coordSystem_ = VtCoordSystem();
  scale_ = 1.0f;
  marker = 0;
}

// The parent needs no update, since its child list holds pointers and not ids.
void VaBodyObj::setId(int id) {
  id_ = id;
  for (VaBodyObj* c : children_)
    if (c) c->setParentId(id);
}

// An unknown child is ignored, and a removed one keeps its parent pointer and parent id.
void VaBodyObj::removeChild(VaBodyObj* child) {
  for (int i = 0; i < children_.count(); ++i) {
    if (children_[i] == child) {
      children_.removeAt(i);
      return;
    }
  }
}

// Going through setId passes the new id on to this body's own children; scale and links are not
// taken from other.
void VaBodyObj::assignFrom(const VaGenericBody& other) {
  parentId_ = other.parentId();
  setId(other.id());
  name_ = other.name();
  other.coordSystem(coordSystem_);
}

bool VaBodyObj::isDescendantOf(const VaGenericBody& other) const {
  if (this == &other || id_ == 0) return false;
  // Every body except the root counts as below a body with id 0, without a walk, so this holds
  // even before parent links are set.
  if (other.id() == 0) return true;
  // Bounded, so that a hierarchy linked by hand with a cycle still ends.
  const VaGenericBody* b = this;
  for (int steps = 0; b && b->id() != 0 && steps <= VaMaxBodyId + 1; ++steps) {
    if (b == &other) return true;
    b = b->parent();
  }
  return false;
}

void VaBodyObj::print(std::ostream& out) const {
  out << "---\nName:\t" << (name_.isNull() ? "NULL" : name_.chars()) << "\n";
  out << "Id:\t" << id_ << "\n";
  out << "Parent Id:\t" << parentId_ << "\n";
  out << "Parent Name:\t";
  // The name comes from the pointer and the id above from the stored number, so a body not yet
  // linked shows a parent id but no parent name.
  if (!parent_)
    out << "[parent unassigned]\n";
  else
    out << (parent_->name().isNull() ? "NULL" : parent_->name().chars()) << "\n";
  out << "Num Children:\t" << children_.count() << "\n";
  for (int i = 0; i < children_.count(); ++i) {
    if (i) out << ",";
    const VtStr& n = children_[i]->name();
    out << (n.isNull() ? "NULL" : n.chars());
  }
  out << "\n" << coordSystem_ << "\n";
}

// ---------------------------------------------------------------------------
// Bodies

void VaBody::setId(int id) {
  VaBodyObj::setId(id);
  for (VaBone* b : bones) b->bodyId = id;
  for (VaPolygon* p : polygons) p->setBodyId(id);
  for (VaFlexiblePolygon* p : flexiblePolygons) p->bodyId = id;
  for (VaTexturedPolygon* p : texturedPolygons) p->setBodyId(id);
  for (VaTMesh* m : tMeshes) m->setBodyId(id);
  for (VaTexturedTMesh* m : texturedTMeshes) m->setBodyId(id);
  for (VaLine* l : lines) l->setBodyId(id);
}

// Appending grows storage by a fixed step, so 130 polygons at step 100 occupy 200 slots; trimming
// cuts that to 130. Later appends grow from there.
void VaBody::trimLists() {
  polygons.trim();
  flexiblePolygons.trim();
  texturedPolygons.trim();
  tMeshes.trim();
  texturedTMeshes.trim();
  lines.trim();
  bones.trim();
}

bool VaBody::hasGeometry() const {
  return !polygons.isEmpty() || !flexiblePolygons.isEmpty() || !texturedPolygons.isEmpty() ||
         !tMeshes.isEmpty() || !texturedTMeshes.isEmpty() || !lines.isEmpty();
}

void VaBody::renameFlex2Body(int oldId, int newId) {
  for (VaPolygon* p : polygons) p->renameFlex2Body(oldId, newId);
  for (VaTexturedPolygon* p : texturedPolygons) p->renameFlex2Body(oldId, newId);
  for (VaTMesh* m : tMeshes) m->renameFlex2Body(oldId, newId);
  for (VaTexturedTMesh* m : texturedTMeshes) m->renameFlex2Body(oldId, newId);
}

// Adds to ids without clearing it, so one list can gather several bodies.
void VaBody::collectFlex2Bodies(VtList<int>& ids) const {
  for (VaPolygon* p : polygons)
    for (const VaVertex& v : p->vertices) v.collectFlex2Bodies(ids);
  for (VaTexturedPolygon* p : texturedPolygons)
    for (const VaVertex& v : p->vertices) v.collectFlex2Bodies(ids);
  for (VaTMesh* m : tMeshes)
    for (const VaVertex& v : m->vertices) v.collectFlex2Bodies(ids);
  for (VaTexturedTMesh* m : texturedTMeshes)
    for (const VaVertex& v : m->vertices) v.collectFlex2Bodies(ids);
}

// The pointers lead into the elements' own vertex arrays and hold only until an array is resized
// or its element deleted.
void VaBody::collectVertices(VtDArray<VaVertex*>& out) const {
  for (VaPolygon* p : polygons)
    for (VaVertex& v : p->vertices) out.append(&v);
  for (VaTexturedPolygon* p : texturedPolygons)
    for (VaVertex& v : p->vertices) out.append(&v);
  for (VaTMesh* m : tMeshes)
    for (VaVertex& v : m->vertices) out.append(&v);
  for (VaTexturedTMesh* m : texturedTMeshes)
    for (VaVertex& v : m->vertices) out.append(&v);
}

// The result is gathered with |= so that every call runs; a short-circuiting || would stop
// removing after the first hit.
bool VaBody::removeFlex2EffectsOutside(const std::set<int>& bodyIds) {
  bool removed = false;
  for (VaPolygon* p : polygons) removed |= VaRemoveFlex2EffectsOutside(p->vertices, bodyIds);
  for (VaTexturedPolygon* p : texturedPolygons) removed |= VaRemoveFlex2EffectsOutside(p->vertices, bodyIds);
  for (VaTMesh* m : tMeshes) removed |= VaRemoveFlex2EffectsOutside(m->vertices, bodyIds);
  for (VaTexturedTMesh* m : texturedTMeshes) removed |= VaRemoveFlex2EffectsOutside(m->vertices, bodyIds);
  for (int i = 0; i < numChildren(); ++i)
    if (VaBody* c = child(i)) removed |= c->removeFlex2EffectsOutside(bodyIds);
  return removed;
}

// Each failure reports and returns with the fields read so far already changed. Only the parent id
// is stored; the parent pointer is not set here.
void VaBody::read(std::istream& in) {
  VtStr line;
  line.getLine(in);
  if (line.isNull()) {
    VtReportError("Unable to read name.");
    return;
  }
  line.trimLeft();
  line.trimRight();
  name_ = line;
  if (!(in >> id_)) {
    VtReportError("Unable to read id.");
    return;
  }
  // The rest of the id's line and the parent's name, each skipped whole: a
  // long parent name must not be read as the parent id.
  skipLine(in);
  skipLine(in);
  if (!(in >> parentId_)) {
    VtReportError("Unable to read parent id.");
    return;
  }
  // The record holds three numbers per row, so the reset supplies whatever else the matrix has.
  // Row 3 is the translation.
  coordSystem_ = VtCoordSystem();
  for (int row = 0; row < 4; ++row) {
    float v[3];
    if (!VaReadRealTriple(in, v[0], v[1], v[2])) {
      VtReportError("Unable to read matrix.");
      return;
    }
    for (int c = 0; c < 3; ++c) coordSystem_.m[row][c] = v[c];
  }
}

void VaBody::write(std::ostream& out) const {
  out << "   X\n";
  out << " ";
  name_.print(out);
  out << "\n " << id_ << "\n";
  if (failed(out)) {
    VtReportError("Unable to write name and id.");
    return;
  }
  if (parent_) {
    out << " ";
    parent_->name().print(out);
    out << "\n";
    if (failed(out)) {
      VtReportError("Unable to write parent name.");
      return;
    }
    out << " " << parent_->id() << "\n";
    if (failed(out)) {
      VtReportError("Unable to write parent id.");
      return;
    }
  } else {
    // The placeholder keeps the line count: read skips this line whatever it holds and takes the
    // parent id from the next one.
    out << " <NOT_YET_ASSIGNED>\n " << parentId_ << "\n";
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  const std::streamsize precision = out.precision(6);
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 3; ++c) out << "  " << coordSystem_.m[row][c];
    out << "\n";
    if (failed(out)) {
      VtReportError("Unable to write transformation row %d.", row + 1);
      // Leaves the loop, not the method, so the stream's precision is still restored below.
      break;
    }
  }
  out.precision(precision);
}

// ---------------------------------------------------------------------------
// Tables

void VaBodyObjTable::assign(const VaBodyObjTable& other) {
  // The old bodies go first, so other must be a different table; operator= checks for that.
  deleteAll();
  bodies.setCount(other.bodies.count());
  // Gaps stay gaps, so slots keep matching ids. The copies are plain VaBodyObj without links,
  // which is why the hierarchy is resolved again.
  for (int i = 0; i < other.bodies.count(); ++i)
    bodies[i] = other.bodies[i] ? new VaBodyObj(*other.bodies[i]) : nullptr;
  // Counted before linking, because a failed resolveHierarchy empties the table and sets the count
  // back to 0.
  countBodies();
  resolveHierarchy();
}

// Expects bodies without links: addChild only appends, so a second run on the same table would
// list each child twice. On failure every body is deleted, and pointers taken from the table
// dangle.
bool VaBodyObjTable::resolveHierarchy() {
  const int n = bodies.count();
  // Slot 0 is the root and gets no parent, whatever its parent id says.
  for (int i = 1; i < n; ++i) {
    VaBodyObj* b = bodies[i];
    if (!b) continue;
    const int p = b->parentId();
    if (p < 0) {
      VtReportError("Body %d has an invalid parent id.", b->id());
      deleteAll();
      return false;
    }
    if (p < n && bodies[p]) {
      b->setParent(bodies[p]);
      bodies[p]->addChild(b);
    } else {
      VtReportError("Could not find parent body %d for child body %d.", p, b->id());
      deleteAll();
      return false;
    }
  }
  // Every upward walk must end at the root: refuse parent ids that loop.
  // 0 unvisited, 1 on the current walk, 2 known to reach the root.
  VtDArray<unsigned char> state(n, 0);
  if (n > 0) state[0] = 2;
  for (int i = 1; i < n; ++i) {
    if (!bodies[i] || state[i]) continue;
    int j = i;
    // If 1 has parent 0 and 3 has parent 1, the walk from 1 stops at 0 and the walk from 3 stops
    // at 1, already known good. If 1 and 2 are each other's parent, the walk from 1 returns to 1
    // while it is still marked as current: a cycle. The first loop has already ensured that each
    // parent slot exists.
    while (j > 0 && state[j] == 0) {
      state[j] = 1;
      j = bodies[j]->parentId();
    }
    if (j > 0 && state[j] == 1) {
      VtReportError("Body %d is its own ancestor: the parent ids form a cycle.", bodies[j]->id());
      deleteAll();
      return false;
    }
    // Retraces the finished walk so that later walks can stop at these bodies, which keeps the
    // whole check linear.
    for (j = i; j > 0 && state[j] == 1; j = bodies[j]->parentId()) state[j] = 2;
  }
  return true;
}

// Order does not matter, since a body's destructor does not follow its links.
void VaBodyObjTable::deleteAll() {
  for (VaBodyObj* b : bodies) delete b;
  bodies.clear();
  numBodies = 0;
}

// Counts filled slots, not the table size: slots 0, 1 and 3 filled out of 4 give 3. Needed again
// after bodies is changed directly.
void VaBodyObjTable::countBodies() {
  numBodies = 0;
  for (VaBodyObj* b : bodies)
    if (b) ++numBodies;
}

void VaBodyObjTable::print(std::ostream& out) const {
  for (VaBodyObj* b : bodies)
    if (b) b->print(out);
}
