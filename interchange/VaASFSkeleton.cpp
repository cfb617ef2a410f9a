/*
 * Implements the in-memory ASF skeleton: its dof lists, nodes, copying, lookups, unit conversion
 * and bone frames. The skeleton owns its roots, bones and skins, a node owns its constants and
 * attributes, and a dof list owns its entries, while parent, child and limits links are borrowed
 * pointers. Copying a skeleton therefore clones the owned objects first and then redirects the
 * node links to the clones. Lookups are linear scans that give null or -1 on a miss.
 */
#include "interchange/VaASFSkeleton.h"

#include <strings.h>

#include <cstring>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "toolkit/math/VtEuler.h"

// ---- Dof lists ------------------------------------------------------------------

const VaASFDof* VaASFDof::limits() const {
  if (!limitsSource) return this;
  // A source chain is followed at most as far as there are lists to pass.
  const VaASFDof* at = this;
  // Each hop looks for the same dof code in the next list. An rx entry whose source list has an rx
  // with limits of its own is resolved after one hop.
  for (int steps = 0; at && at->limitsSource && steps < 64; ++steps) {
    const VaASFDofList* source = at->limitsSource;
    const int i = source->indexOf(dof);
    at = i < 0 ? nullptr : source->entries[i];
  }
  // Null means that a list on the way lacks the dof, or that the hops ran out, as in a cycle of
  // sources.
  return at && !at->limitsSource ? at : nullptr;
}

VaASFDofList& VaASFDofList::operator=(const VaASFDofList& other) {
  if (this == &other) return *this;
  name = other.name;
  assignEntries(other);
  return *this;
}

// The list owns its entries, so pointers to them, including those returned by limits(), dangle
// after this.
void VaASFDofList::freeEntries() {
  for (VaASFDof* d : entries) delete d;
  entries.clear();
}

// Duplicates are not refused; indexOf then finds the first one.
void VaASFDofList::addDof(int code) {
  VaASFDof* d = new VaASFDof();
  d->dof = code;
  entries.append(d);
}

void VaASFDofList::addDofs(const VtArray<int>& codes) {
  for (int c : codes) addDof(c);
}

void VaASFDofList::setDofs(const VtArray<int>& codes) {
  freeEntries();
  addDofs(codes);
}

void VaASFDofList::clear() {
  freeEntries();
  name = VtStr();
}

int VaASFDofList::indexOf(int code) const {
  for (int i = 0; i < entries.count(); ++i)
    if (entries[i]->dof == code) return i;
  return -1;
}

// Maps codes 4 to 6 to axes 1 to 3 and keeps the order of the list: rz, rx gives 3, 1.
VtDArray<int> VaASFDofList::rotationAxes() const {
  VtDArray<int> axes;
  for (const VaASFDof* d : entries)
    if (d->dof >= 4 && d->dof <= 6) axes.append(d->dof - 3);
  return axes;
}

// Codes 8 to 10 are sx, sy and sz; the length dof, 7, is not counted.
int VaASFDofList::scaleDofCount() const {
  int n = 0;
  for (const VaASFDof* d : entries) n += d->dof >= 8 && d->dof <= 10;
  return n;
}

int VaASFDofList::ownLimitsCount() const {
  int n = 0;
  for (const VaASFDof* d : entries) n += d->limitsSource == nullptr;
  return n;
}

bool VaASFDofList::hasRotation() const {
  for (const VaASFDof* d : entries)
    if (d->dof >= 4 && d->dof <= 6) return true;
  return false;
}

bool VaASFDofList::hasTranslation() const {
  for (const VaASFDof* d : entries)
    if (d->dof >= 1 && d->dof <= 3) return true;
  return false;
}

bool VaASFDofList::hasSharedLimits() const {
  for (const VaASFDof* d : entries)
    if (d->limitsSource) return true;
  return false;
}

// A source without a name never matches, whatever name is asked for.
bool VaASFDofList::refersTo(const VtStr& n) const {
  for (const VaASFDof* d : entries)
    if (d->limitsSource && !d->limitsSource->name.isNull() && d->limitsSource->name == n) return true;
  return false;
}

bool VaASFDofList::dofRefersTo(const VtStr& n, int code) const {
  for (const VaASFDof* d : entries)
    if (d->dof == code && d->limitsSource && d->limitsSource->name == n) return true;
  return false;
}

// Null both when the list lacks the dof and when its chain of sources leads to no limits.
const VaASFDof* VaASFDofList::limitsOf(int code) const {
  const int i = indexOf(code);
  return i < 0 ? nullptr : entries[i]->limits();
}

void VaASFDofList::assignEntries(const VaASFDofList& other) {
  // Freeing the entries first would destroy the source of a self-assignment.
  if (this == &other) return;
  freeEntries();
  for (const VaASFDof* d : other.entries) entries.append(new VaASFDof(*d));
}

// ---- Nodes ------------------------------------------------------------------------

VaASFNode::VaASFNode(const VaASFNode& other) { *this = other; }

// The copy constructor runs through here as well, so the lists of a new node must start out empty
// for the deletes to be harmless.
VaASFNode& VaASFNode::operator=(const VaASFNode& other) {
  if (this == &other) return *this;
  id = other.id;
  name = other.name;
  rotOrder = other.rotOrder;
  dofs = other.dofs;
  bodyMass = other.bodyMass;
  cofMass = other.cofMass;
  copyConstants(other.constants);
  for (VaASFAttr* a : attributes) delete a;
  attributes.clear();
  // Null slots are kept so that positions match the source; an attribute is rebuilt from its name
  // alone.
  for (const VaASFAttr* a : other.attributes) attributes.append(a ? new VaASFAttr(a->name) : nullptr);
  return *this;
}

void VaASFNode::freeLists() {
  for (VaASFConst* c : constants) delete c;
  constants.clear();
  for (VaASFAttr* a : attributes) delete a;
  attributes.clear();
}

VaASFNode::~VaASFNode() {
  freeLists();
  validity = 0;
}

VaASFConst* VaASFNode::findConstant(const VtStr& n) const {
  for (VaASFConst* c : constants)
    if (c && c->name == n) return c;
  return nullptr;
}

VaASFAttr* VaASFNode::findAttribute(const VtStr& n) const {
  for (VaASFAttr* a : attributes)
    if (a && a->name == n) return a;
  return nullptr;
}

// Cloning keeps the concrete kind of each constant. A node's own list is refused because its
// elements would be deleted before they could be cloned.
void VaASFNode::copyConstants(const VtArray<VaASFConst*>& other) {
  if (&other == &constants) return;
  for (VaASFConst* c : constants) delete c;
  constants.clear();
  for (const VaASFConst* c : other) constants.append(c ? c->clone() : nullptr);
}

// The type of a constant is held in a second constant: for "width" it is the string constant
// "width.type", compared without regard to case. The isString test must come before the cast.
bool VaASFNode::isType(const VtStr& n, const char* word) const {
  const VaASFConst* c = findConstant(n + ".type");
  return c && c->isString() && strcasecmp(static_cast<const VaASFStrConst*>(c)->value.chars(), word) == 0;
}

bool VaASFNode::isOverridable(const VtStr& n) const {
  const VaASFConst* own = findConstant(n);
  int dot;
  // A name with a dot belongs to a helper constant such as "width.type", which cannot be
  // overridable itself.
  if (!own || own->name.findChar('.', &dot)) return false;
  // Without a boolean flag constant the answer is false, so overriding has to be allowed
  // explicitly.
  const VaASFConst* flag = findConstant(n + ".overridable");
  return flag && flag->isBoolean() && static_cast<const VaASFBooleanConst*>(flag)->value;
}

VaASFRoot::VaASFRoot() : orientation(3, 0.0f), axis(3, 0), scale(3, 1.0f) { name = "root"; }

void VaASFRoot::setOrientation(const VtPoint& p) {
  orientation[0] = p.x;
  orientation[1] = p.y;
  orientation[2] = p.z;
}

VaASFBone::VaASFBone() : axis(3, 0.0f), axisOrder(3, 0) {}

// Checks the count and the range 1 to 3 only, so 1, 1, 2 passes as well. The 0, 0, 0 of a new bone
// fails until an order is set.
bool VaASFBone::hasValidAxisOrder() const {
  if (axisOrder.count() < 3) return false;
  for (int i = 0; i < 3; ++i)
    if (axisOrder[i] < 1 || axisOrder[i] > 3) return false;
  return true;
}

// ---- Skeleton lifecycle --------------------------------------------------------------

VaASFSkeleton::VaASFSkeleton(const VaASFSkeleton& other) : VaASFHeader() { *this = other; }

VaASFSkeleton::~VaASFSkeleton() { clear(); }

// Deletes the nodes and skins, so pointers handed out by the lookups become invalid. Settings such
// as version and angleUnit are left as they are.
void VaASFSkeleton::clear() {
  skinPaths.clear();
  for (int i = skins.count() - 1; i >= 0; --i) delete skins[i];
  skins.clear();
  for (int i = bones.count() - 1; i >= 0; --i) delete bones[i];
  bones.clear();
  for (int i = roots.count() - 1; i >= 0; --i) delete roots[i];
  roots.clear();
  name = VtStr();
  documentation = VtStr();
}

VaASFSkeleton& VaASFSkeleton::operator=(const VaASFSkeleton& other) {
  if (this == &other) return *this;
  // Must come before any copying, since it deletes the nodes and blanks the name and
  // documentation.
  clear();
  static_cast<VaASFHeader&>(*this) = other;
  reverseTranslations = other.reverseTranslations;
  for (const VaASFRoot* r : other.roots) roots.append(new VaASFRoot(*r));
  // Until the loops below have run, the copied bones may still point into the other skeleton.
  for (const VaASFBone* b : other.bones) bones.append(new VaASFBone(*b));
  // Links into the other skeleton go to the copies of the same nodes, so
  // that nodes sharing a name keep their own links; a link to a node outside
  // it goes to this skeleton's node of that name.
  std::map<const VaASFBone*, VaASFBone*> boneCopies;
  // Pairing by index works because the copies were appended in the order of their originals.
  for (int i = 0; i < bones.count(); ++i) boneCopies[other.bones[i]] = bones[i];
  std::map<const VaASFRoot*, VaASFRoot*> rootCopies;
  for (int i = 0; i < roots.count(); ++i) rootCopies[other.roots[i]] = roots[i];
  std::map<std::string, VaASFBone*> byName;
  // With duplicate names the last bone wins, which agrees with the backward search in findBone.
  for (VaASFBone* b : bones) byName[std::string(b->name.chars())] = b;
  auto mapped = [&](const VaASFBone* old) -> VaASFBone* {
    auto copy = boneCopies.find(old);
    if (copy != boneCopies.end()) return copy->second;
    // A link outside the other skeleton is read for its name, so the node it points to must still
    // exist. An unnamed one cannot be matched and becomes null.
    if (!old || old->name.isNull()) return nullptr;
    auto it = byName.find(std::string(old->name.chars()));
    return it == byName.end() ? nullptr : it->second;
  };
  for (VaASFBone* b : bones) {
    if (b->parentBone) b->parentBone = mapped(b->parentBone);
    if (b->firstChild) b->firstChild = mapped(b->firstChild);
  }
  for (VaASFBone* b : bones) {
    if (!b->parentRoot) continue;
    auto copy = rootCopies.find(b->parentRoot);
    // Same rule as for bones: the copy if there is one, otherwise the last root of that name, or
    // null.
    b->parentRoot = copy != rootCopies.end()       ? copy->second
                    : b->parentRoot->name.isNull() ? nullptr
                                                   : findRoot(b->parentRoot->name);
  }
  skinPaths = other.skinPaths;
  for (const VaASFSkin* s : other.skins) skins.append(s ? new VaASFSkin(*s) : nullptr);
  return *this;
}

// Version 1 keeps its skins as bare paths, versions 2 and 3 as skin objects that hold a path. Any
// other version is reported as an error and nothing is updated.
bool VaASFSkeleton::refreshSkinStamps() {
  if (version == 1) {
    for (VtPath& p : skinPaths) p.update(true);
    return true;
  }
  if (version == 2 || version == 3) {
    for (VaASFSkin* s : skins)
      if (s) s->path.update(true);
    return true;
  }
  VtReportError("Invalid ASF version code %d.", version);
  return false;
}

// The return value only says whether the version was valid; the answer itself is in changed. The
// first difference ends the search.
bool VaASFSkeleton::skinFilesChanged(bool* changed) const {
  *changed = false;
  auto differs = [](const VtPath& stored) {
    // The update is done on a copy, so asking does not alter the stored stamp; refreshSkinStamps
    // is what accepts the new state.
    VtPath fresh(stored);
    fresh.update(true);
    return fresh.path != stored.path || fresh.modTime != stored.modTime;
  };
  if (version == 1) {
    for (const VtPath& p : skinPaths)
      if (differs(p)) return *changed = true;
    return true;
  }
  if (version == 2 || version == 3) {
    for (const VaASFSkin* s : skins)
      if (s && differs(s->path)) return *changed = true;
    return true;
  }
  VtReportError("Invalid ASF version code %d.", version);
  return false;
}

// ---- Lookups ------------------------------------------------------------------------

VaASFRoot* VaASFSkeleton::findRoot(const VtStr& n) const {
  // Searches backward, so the last of several roots sharing a name is found.
  for (int i = roots.count() - 1; i >= 0; --i)
    if (roots[i]->name == n) return roots[i];
  return nullptr;
}

VaASFBone* VaASFSkeleton::findBone(const VtStr& n) const {
  for (int i = bones.count() - 1; i >= 0; --i)
    if (bones[i]->name == n) return bones[i];
  return nullptr;
}

// A root hides a bone of the same name.
VaASFNode* VaASFSkeleton::findNode(const VtStr& n) const {
  VaASFNode* r = findRoot(n);
  return r ? r : findBone(n);
}

VaASFBone* VaASFSkeleton::findBoneById(int i) const {
  // Ids of zero or less match nothing, so nodes that carry such an id cannot be found this way.
  if (i <= 0) return nullptr;
  for (VaASFBone* b : bones)
    if (b->id == i) return b;
  return nullptr;
}

VaASFRoot* VaASFSkeleton::findRootById(int i) const {
  if (i <= 0) return nullptr;
  for (VaASFRoot* r : roots)
    if (r->id == i) return r;
  return nullptr;
}

// Roots and bones may use the same id; the root is then returned.
VaASFNode* VaASFSkeleton::findNodeById(int i) const {
  VaASFNode* r = findRootById(i);
  return r ? r : findBoneById(i);
}

namespace {

// The nodes must not be null, since each is dereferenced for the test.
template <class Nodes, class Test>
int countIf(const Nodes& nodes, Test test) {
  int n = 0;
  for (const auto* node : nodes) n += test(*node) ? 1 : 0;
  return n;
}

}  // namespace

// Zero when there are no roots or none has a positive id. One more than the result is unused among
// roots, but a bone may hold it.
int VaASFSkeleton::maxRootId() const {
  int m = 0;
  for (const VaASFRoot* r : roots)
    if (r->id > m) m = r->id;
  return m;
}

int VaASFSkeleton::maxBoneId() const {
  int m = 0;
  for (const VaASFBone* b : bones)
    if (b->id > m) m = b->id;
  return m;
}

int VaASFSkeleton::countRootsWithDofs() const {
  return countIf(roots, [](const VaASFNode& n) { return n.dofs.count() > 0; });
}
int VaASFSkeleton::countBonesWithDofs() const {
  return countIf(bones, [](const VaASFNode& n) { return n.dofs.count() > 0; });
}
int VaASFSkeleton::rootsWithOwnLimits() const {
  return countIf(roots, [](const VaASFNode& n) { return n.dofs.hasOwnLimits(); });
}
int VaASFSkeleton::bonesWithOwnLimits() const {
  return countIf(bones, [](const VaASFNode& n) { return n.dofs.hasOwnLimits(); });
}
bool VaASFSkeleton::rootsShareLimits() const {
  return countIf(roots, [](const VaASFNode& n) { return n.dofs.hasSharedLimits(); }) > 0;
}
bool VaASFSkeleton::bonesShareLimits() const {
  return countIf(bones, [](const VaASFNode& n) { return n.dofs.hasSharedLimits(); }) > 0;
}
bool VaASFSkeleton::rootsReferTo(const VtStr& n) const {
  return countIf(roots, [&n](const VaASFNode& node) { return node.dofs.refersTo(n); }) > 0;
}
bool VaASFSkeleton::bonesReferTo(const VtStr& n) const {
  return countIf(bones, [&n](const VaASFNode& node) { return node.dofs.refersTo(n); }) > 0;
}

// A bone is not its own ancestor unless a parent shares its name, and an unknown bone has none.
// For a hand under an arm under a root, the first step compares the arm, the second the root.
bool VaASFSkeleton::isAncestor(const VtStr& boneName, const VtStr& ancestorName) const {
  const VaASFBone* current = findBone(boneName);
  // The reader refuses cycles; the step bound keeps a skeleton built
  // otherwise from looping.
  for (int steps = 0; current && steps <= bones.count(); ++steps) {
    if (current->parentBone) {
      if (current->parentBone->name == ancestorName) return true;
      // The parent is looked up again by name, so among bones sharing that name the walk continues
      // from the last one.
      current = findBone(current->parentBone->name);
    } else {
      return current->parentRoot && current->parentRoot->name == ancestorName;
    }
  }
  return false;
}

// A bone that has a parent bone is left out even if it also has a root link. Results are appended;
// the list is not emptied first.
void VaASFSkeleton::childBonesOfRoot(const VtStr& rootName, VtDArray<VaASFBone*>& list) const {
  for (VaASFBone* b : bones)
    if (!b->parentBone && b->parentRoot && b->parentRoot->name == rootName) list.append(b);
}

// Gives direct children only, and those of all bones that share the name.
void VaASFSkeleton::childBonesOf(const VtStr& boneName, VtDArray<VaASFBone*>& list) const {
  for (VaASFBone* b : bones)
    if (b->parentBone && b->parentBone->name == boneName) list.append(b);
}

void VaASFSkeleton::childBonesOfId(int i, VtDArray<VaASFBone*>& list) const {
  if (i <= 0) return;
  for (VaASFBone* b : bones)
    if (b->parentBone && b->parentBone->id == i) list.append(b);
}

// Roots come before bones, each in stored order.
void VaASFSkeleton::allNodes(VtDArray<VaASFNode*>& list) const {
  for (VaASFRoot* r : roots) list.append(r);
  for (VaASFBone* b : bones) list.append(b);
}

void VaASFSkeleton::nodesWithAttributes(VtDArray<VaASFNode*>& list) const {
  for (VaASFRoot* r : roots)
    if (r->attributes.count()) list.append(r);
  for (VaASFBone* b : bones)
    if (b->attributes.count()) list.append(b);
}

VaASFSkin* VaASFSkeleton::findSkin(const VtStr& n) const {
  for (VaASFSkin* s : skins)
    if (s && s->name == n) return s;
  return nullptr;
}

void VaASFSkeleton::setSkinPaths(const VtArray<VtStr>& paths) {
  skinPaths.clear();
  for (const VtStr& p : paths) {
    VtPath path(p);
    // Stamping the path now gives skinFilesChanged a state to compare with later.
    path.update(true);
    skinPaths.append(path);
  }
}

// With unit code 1 the file holds degrees and the result is in radians: 90 with a factor of 1
// gives about 1.5708. Other codes are only multiplied by the factor.
float VaASFSkeleton::angleFromFile(float v) const {
  const float f = angleUnit.effectiveFactor();
  return angleUnit.code == 1 ? v * f * 0.0174532924f : v * f;
}

// Undoes angleFromFile up to rounding; the effective factor must not be zero.
float VaASFSkeleton::angleToFile(float x) const {
  const float f = angleUnit.effectiveFactor();
  return angleUnit.code == 1 ? (x / f) * 57.2957764f : x / f;
}

// ---- Free functions ---------------------------------------------------------------------

namespace {
// The order is that of the dof codes, with code 1 first. The three scale names must stay last
// because VaASFDofFromWord cuts them off for older versions.
const char* const kDofNames[] = {"tx", "ty", "tz", "rx", "ry", "rz", "l", "sx", "sy", "sz"};
}

// Codes count from 1: 4 gives "rx", while 0 and 11 give null.
const char* VaASFDofName(int code) { return code >= 1 && code <= 10 ? kDofNames[code - 1] : nullptr; }

void VaASFWriteDofName(std::ostream& out, int code) {
  const char* n = VaASFDofName(code);
  if (n) out << n;
}

// A dof that shares limits is written as the name of the list it takes them from, not as its own
// dof name.
void VaASFWriteDof(std::ostream& out, const VaASFDof& dof) {
  if (dof.limitsSource)
    out << dof.limitsSource->name.chars();
  else
    VaASFWriteDofName(out, dof.dof);
}

int VaASFDofFromWord(const char* word, float version) {
  // Scale words count from version 2.2 on: "sx" gives 8 there and -1 in version 2.0. The
  // comparison needs the float constant, since a float 2.2 can differ from a double one.
  const int last = version >= 2.2f ? 10 : 7;
  for (int i = 0; i < last; ++i)
    if (strcasecmp(word, kDofNames[i]) == 0) return i + 1;
  return -1;
}

void VaASFAxisToMatrix(VtMatrix3& out, const VtArray<float>& angles, const VtArray<int>& axisOrder) {
  const float a[3] = {angles.count() > 0 ? angles[0] : 0.0f, angles.count() > 1 ? angles[1] : 0.0f,
                      angles.count() > 2 ? angles[2] : 0.0f};
  // Only the order is turned round, not the angles: 1, 2, 3 is passed as 3, 2, 1 while a keeps its
  // sequence. Missing entries become 0.
  const int reversed[3] = {axisOrder.count() > 2 ? axisOrder[2] : 0, axisOrder.count() > 1 ? axisOrder[1] : 0,
                           axisOrder.count() > 0 ? axisOrder[0] : 0};
  VtEulerToMatrix(out, a, reversed);
}

void VaASFComputeBoneFrames(VtCoordSystem& localOut, VtCoordSystem& frameOut, const VaASFBone& bone,
                            const VtCoordSystem& parentFrame) {
  VtMatrix3 r;
  VaASFAxisToMatrix(r, bone.axis, bone.axisOrder);
  VtCoordSystem local;
  local.setRotation(r);
  VtCoordSystem frame = local;
  // Combines the bone's own rotation with that of its parent; the translation this leaves is
  // replaced below.
  frame *= parentFrame;
  VtPoint v;
  // A bone starts where its parent bone ends, so the offset uses the parent's direction and
  // length, not its own. A parent with direction (0, 1, 0) and length 2 gives (0, 2, 0) before
  // rotation.
  if (bone.parentBone) {
    const VaASFBone& p = *bone.parentBone;
    v = VtPoint(p.direction[0] * p.length, p.direction[1] * p.length, p.direction[2] * p.length);
  }
  v *= parentFrame.getRotation();
  // The origin is the offset from the parent turned into the parent's axes; the parent's own
  // origin is not added.
  frame[3][0] = v.x;
  frame[3][1] = v.y;
  frame[3][2] = v.z;
  // The outputs are written last, so frameOut may be the same object as parentFrame.
  localOut = local;
  frameOut = frame;
}

void VaASFWriteFixed(std::ostream& out, int decimals, float value) {
  // The cast selects the double overload; without it this function would call itself forever.
  VaASFWriteFixed(out, decimals, double(value));
}

void VaASFWriteFixed(std::ostream& out, int decimals, double value) {
  // A separate stream keeps the fixed notation and precision from sticking to the caller's stream.
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  std::string s = text.str();
  // A value that rounds to zero is written as zero: "-0.000000000" reads
  // back as a negative zero, which the next save writes without its sign.
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  // With three decimals, -0.0004 comes out as 0.000, while -0.001 keeps its sign.
  out << s;
}
