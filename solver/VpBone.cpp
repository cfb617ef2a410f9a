/*
 * Keeps the bones of a skeleton in two structures at once: a search tree by name, joined in the
 * constructor and left in the destructor, and a depth-ordered list that relink() threads through
 * the active bones. The pose functions walk that list once and read each parent's finished world
 * frame, so relink() has to run after a change to the tree, the parent names or the active flags.
 * Transforms and markers hang on a bone twice, in an owning list and in a plain chain of next
 * pointers used for walking; both must be kept in step.
 */
#include "solver/VpBone.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "solver/VpMarker.h"

namespace {

constexpr const char* kReferenceName = "ReferenceSystemZero";

// Where a bone has no parent (a missing parent name) the world is its parent.
const VpFrame& parentWorld(const VpBone* b) {
  static const VpFrame kWorld;
  return b->parent ? b->parent->world : kWorld;
}

char* copyName(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  char* c = new char[n + 1];
  std::memcpy(c, s, n + 1);
  return c;
}

// Pre-order walk of the name tree (node, left, right) without recursion:
// an unbalanced tree of sorted names is as deep as it is long.
template <class F>
void preOrder(VpBone* root, F f) {
  std::vector<VpBone*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    VpBone* b = stack.back();
    stack.pop_back();
    f(b);
    // The right child is pushed first so that the left one is popped first.
    if (b->treeRight) stack.push_back(b->treeRight);
    if (b->treeLeft) stack.push_back(b->treeLeft);
  }
}

// Sets depth and order = 1 for a bone, resolving its parent chain first.
// A parent already on the path (order 2) is taken with the depth it has,
// so parent names that loop still end.
void resolveDepth(VpBone* b) {
  std::vector<VpBone*> path;
  VpBone* cur = b;
  // Climbs to the first ancestor whose depth can be set at once, marking the bones passed. For C
  // under B under A, with nothing resolved, path becomes C, B and cur ends at A, which gets depth
  // 0.
  while (cur->parent && cur->parent->order == 0) {
    cur->order = 2;
    path.push_back(cur);
    cur = cur->parent;
  }
  if (!cur->parent)
    cur->depth = 0;
  else
    cur->depth = cur->parent->depth + 1;
  cur->order = 1;
  // Unwinds from the top down, since each depth needs the parent's: in that example B gets 1, then
  // C gets 2.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    (*it)->depth = (*it)->parent->depth + 1;
    (*it)->order = 1;
  }
}

}  // namespace

// Any bone of the tree will do as treeNode, because the search starts at the root: smaller names
// go left, larger ones right. Without it the bone is the root of a new tree. A bone joining a tree
// needs a non-null name for the comparison. The ordered list does not know the bone until relink()
// runs.
VpBone::VpBone(const char* name_, const char* parentName_, const VpFrame& frame, VpBone* treeNode,
               int graphicsId_)
    : validity(kValid),
      graphicsId(graphicsId_),
      bodyType(0),
      twistVariable(0),
      stretchVariable(0),
      foreArmLength(0.0),
      stretchLength(0.0),
      bodyAxis(0.0, 0.0, 0.0),
      name(copyName(name_)),
      parentName(copyName(parentName_)),
      treeLeft(nullptr),
      treeRight(nullptr),
      treeUp(nullptr),
      parent(nullptr),
      savedParent(nullptr),
      prev(nullptr),
      next(nullptr),
      order(0),
      depth(0),
      base(frame),
      savedBase(frame),
      world(frame),
      forceSum(0.0, 0.0, 0.0),
      momentSum(0.0, 0.0, 0.0),
      curvatureWeight(0.0),
      predictedMeasuredDot(0.0),
      predictedSum(0.0, 0.0, 0.0),
      measuredSum(0.0, 0.0, 0.0),
      columnHead(nullptr),
      columnTail(nullptr),
      firstTransform(nullptr),
      firstMarker(nullptr),
      firstEnabledMarker(nullptr),
      active(1),
      neededCount(1),
      mass(0.0),
      massCenter(0.0, 0.0, 0.0),
      hasGraphicsOffset(0) {
  predictedMeasuredOuter.zero();
  inertia.zero();
  graphicsOffset.setIdentity();
  if (!treeNode) return;
  VpBone* node = treeNode->treeRoot();
  for (;;) {
    int c = std::strcmp(name, node->name);
    if (c == 0) {
      // Take the old bone's place, then free it with no further change to the tree.
      treeLeft = node->treeLeft;
      treeRight = node->treeRight;
      treeUp = node->treeUp;
      if (treeLeft) treeLeft->treeUp = this;
      if (treeRight) treeRight->treeUp = this;
      if (treeUp) {
        if (std::strcmp(name, treeUp->name) < 0)
          treeUp->treeLeft = this;
        else
          treeUp->treeRight = this;
      }
      // With null links, leaveTree() in the old bone's destructor finds nothing to rewire;
      // otherwise it would point the tree's links past the new bone.
      node->treeLeft = node->treeRight = node->treeUp = nullptr;
      delete node;
      return;
    }
    // A reference to the link itself, so that assigning child below hooks this bone into node.
    VpBone*& child = c < 0 ? node->treeLeft : node->treeRight;
    if (!child) {
      child = this;
      treeUp = node;
      return;
    }
    node = child;
  }
}

// With two children, the left subtree moves up and the right one is hung below the largest name of
// the left. Sorting holds because the names on the right are all greater. If M has F on the left,
// F has H on its right, and T is right of M, then F replaces M and T goes under H.
void VpBone::leaveTree() {
  VpBone* repl;
  if (treeLeft && treeRight) {
    repl = treeLeft;
    VpBone* last = treeLeft;
    while (last->treeRight) last = last->treeRight;
    last->treeRight = treeRight;
    treeRight->treeUp = last;
  } else {
    repl = treeLeft ? treeLeft : treeRight;
  }
  if (repl) repl->treeUp = treeUp;
  if (treeUp) {
    // Comparing names tells which side of the parent this bone hangs on, so name must still be
    // alive here.
    if (std::strcmp(name, treeUp->name) < 0)
      treeUp->treeLeft = repl;
    else
      treeUp->treeRight = repl;
  }
  treeLeft = treeRight = treeUp = nullptr;
}

VpBone::~VpBone() {
  // Has to come before the names are freed, as it compares them. Only the tree is repaired: list
  // links and parent pointers in other bones stay as they were until relink().
  leaveTree();
  clearTransforms();
  destroyMarkers();
  delete[] name;
  delete[] parentName;
  name = parentName = nullptr;
  graphicChildren.clear();
  validity = 0;
}

void VpDestroySkeleton(VpBone* root) {
  VpBone* cur = root ? root->treeRoot() : nullptr;
  while (cur) {
    // The left subtree takes a root's place when there is one.
    VpBone* nextRoot = cur->treeLeft ? cur->treeLeft : cur->treeRight;
    // The destructor moves nextRoot's subtree to the top, with a right subtree attached below it
    // if both exist, so each round removes one bone and loses none.
    delete cur;
    cur = nextRoot;
  }
}

VpBone* VpBone::treeRoot() const {
  const VpBone* b = this;
  while (b->treeUp) b = b->treeUp;
  return const_cast<VpBone*>(b);
}

// Searches the whole tree, whichever bone it is called on, and finds inactive bones too. A null
// name gives null.
VpBone* VpBone::findByName(const char* n) const {
  if (!n) return nullptr;
  VpBone* b = treeRoot();
  while (b) {
    int c = std::strcmp(n, b->name);
    if (c == 0) return b;
    b = c < 0 ? b->treeLeft : b->treeRight;
  }
  return nullptr;
}

// During the first passes order is only a mark: 0 untouched, 2 on the path being climbed, 1
// resolved. Inactive bones are left out of the list, and their own prev and next are not touched.
// An active bone whose parent name is not found gets a null parent and depth 0.
void VpBone::relink() {
  VpBone* root = treeRoot();
  preOrder(root, [&](VpBone* b) {
    if (std::strcmp(b->name, kReferenceName) == 0)
      b->parent = nullptr;
    else if (b->active)
      b->parent = root->findByName(b->parentName);
  });
  preOrder(root, [](VpBone* b) { b->order = 0; });
  preOrder(root, [](VpBone* b) {
    if (b->active && b->order != 1) resolveDepth(b);
  });
  preOrder(root, [](VpBone* b) { b->order = 0; });

  // Active bones in pre-order, then stably by depth.
  std::vector<VpBone*> list;
  int maxDepth = 0;
  preOrder(root, [&](VpBone* b) {
    if (!b->active) return;
    list.push_back(b);
    if (b->depth > maxDepth) maxDepth = b->depth;
  });
  // One bucket per depth keeps the pre-order within a level. Bones met with depths 1, 0, 2, 1 are
  // chained as the 0, both 1s in the order met, then the 2, so a parent one level up precedes its
  // children.
  VtArray<VtDArray<VpBone*>> byDepth(maxDepth + 1);
  for (VpBone* b : list) byDepth[b->depth].append(b);
  VpBone* last = nullptr;
  int pos = 0;
  for (int d = 0; d <= maxDepth; ++d)
    for (VpBone* b : byDepth[d]) {
      b->prev = last;
      b->next = nullptr;
      if (last) last->next = b;
      b->order = pos++;
      last = b;
    }
}

bool VpBone::parentExists() const { return findByName(parentName) != nullptr; }

// Looks the names up afresh instead of reading parent, so it does not depend on relink(). An
// active root bone that names no existing parent also makes the result false.
bool VpBone::checkParents() const {
  bool ok = true;
  preOrder(const_cast<VpBone*>(this), [&](VpBone* b) {
    if (!b->active) return;
    VpBone* p = b->findByName(b->parentName);
    if (!p || !p->active) ok = false;
  });
  return ok;
}

VpBone* VpBone::listHead() const {
  const VpBone* b = this;
  while (b->prev) b = b->prev;
  return const_cast<VpBone*>(b);
}

VpBone* VpBone::listTail() const {
  const VpBone* b = this;
  while (b->next) b = b->next;
  return const_cast<VpBone*>(b);
}

int VpBone::listLength() const {
  int n = 0;
  for (const VpBone* b = listHead(); b; b = b->next) ++n;
  return n;
}

// An i of 0 or less gives the head.
VpBone* VpBone::atPosition(int i) const {
  VpBone* b = listHead();
  for (int k = 0; k < i && b->next; ++k) b = b->next;
  return b;
}

// Walks the ordered list, not the tree, so bones outside the list are not found; with duplicate
// ids the one nearest the head wins.
VpBone* VpBone::findByGraphicsId(int id) const {
  for (VpBone* b = listHead(); b; b = b->next)
    if (b->graphicsId == id) return b;
  return nullptr;
}

bool VpBone::hasGraphicsId(int id) const { return findByGraphicsId(id) != nullptr; }

// A varRef of 0 or -1 counts as not variable. Other negative values do count, although
// VpSkeletonPose() gets their amount from value() and not directly from x.
bool VpBone::hasVariableTransform() const {
  for (const VpTransform* t = firstTransform; t; t = t->next)
    if (t->varRef != 0 && t->varRef != -1) return true;
  return false;
}

void VpBone::clearTransforms() {
  while (transforms.count() > 0) delete static_cast<VpTransform*>(transforms.remove(transforms.lastNode()));
  firstTransform = nullptr;
}

void VpBone::appendTransforms(const VtDoubleLinkedList& list) {
  VpTransform* last = firstTransform;
  while (last && last->next) last = last->next;
  for (VtDLListReadCursor c(list); !c.atEnd(); c.next()) {
    VpTransform* t = static_cast<VpTransform*>(c.data());
    transforms.append(t);
    // The transform may still point into its former chain; the next round links it again if
    // another follows.
    t->next = nullptr;
    if (last)
      last->next = t;
    else
      firstTransform = t;
    last = t;
  }
}

void VpBone::destroyMarkers() {
  while (markers.count() > 0) delete static_cast<VpMarker*>(markers.remove(markers.lastNode()));
  firstMarker = firstEnabledMarker = nullptr;
}

void VpBone::rebuildEnabledChain() {
  // tail is the address of the pointer to fill next, so an empty chain needs no special case. With
  // A and C enabled and B not, the chain becomes A, C, null. B's own nextEnabled keeps its old
  // value.
  VpMarker** tail = &firstEnabledMarker;
  for (VpMarker* m = firstMarker; m; m = m->nextOnBone)
    if (m->enabled) {
      *tail = m;
      tail = &m->nextEnabled;
    }
  *tail = nullptr;
}

void VpRemoveBone(VtDArray<VpBone*>& array, VpBone* bone) {
  for (int i = array.count() - 1; i >= 0; --i)
    if (array[i] == bone) {
      array.removeAt(i);
      return;
    }
}

void VpRemoveBoneAt(VtDArray<VpBone*>& array, int i) { array.removeAt(i); }

// head must be the first bone of the ordered list, so that each parent's world frame is ready
// before its children read it. The head's own transforms are not applied.
void VpSkeletonPose(VpBone* head, const VpVector& x) {
  if (!head) return;
  head->world = head->base;
  for (VpBone* b = head->next; b; b = b->next) {
    const VpFrame& pw = parentWorld(b);
    VpPosVector t = pw.translation;
    pw.rotation.transposeTimesAdd(b->base.translation, t);
    VpMatrix3 r;
    int hasRot = pw.hasRotation;
    // An unrotated base saves the matrix product; the flag is then inherited from the parent.
    if (b->base.hasRotation) {
      VpMultiply(r, b->base.rotation, pw.rotation);
      hasRot = 1;
    } else {
      r = pw.rotation;
    }
    for (VpTransform* tr = b->firstTransform; tr; tr = tr->next) {
      // Variable references are 1-based: varRef 3 reads x.items[2].
      double a = tr->varRef >= 1 ? x.items[tr->varRef - 1] : tr->value(x);
      int k = tr->axis;
      if (tr->kind == 1) {
        // R = R_k(a)·R: only the two rows other than k change.
        double c = std::cos(a), s = std::sin(a);
        // Taking the other two axes in cyclic order keeps the same sense of rotation for each k; k
        // = 2 gives i = 0, j = 1. At 90 degrees, row i becomes the old row j, and row j the
        // negated old row i.
        int i = (k + 1) % 3, j = (k + 2) % 3;
        for (int col = 0; col < 3; ++col) {
          // Both old values are read first, because row j's update still needs the old row i.
          double ri = r.m[i][col], rj = r.m[j][col];
          r.m[i][col] = c * ri + s * rj;
          r.m[j][col] = -s * ri + c * rj;
        }
        tr->axisVector = r.row(k);
        // Records the pivot before later translations move t; work1 is then the moment of the axis
        // about the world origin.
        tr->work2 = t;
        tr->work1 = VpCross(t, tr->axisVector);
        hasRot = 1;
      } else {
        tr->axisVector = r.row(k);
        // Slides along the axis as turned by the transforms so far, so swapping a rotation and a
        // translation gives another position.
        t = t + tr->axisVector * a;
      }
    }
    b->world.rotation = r;
    b->world.translation = t;
    b->world.hasRotation = hasRot;
  }
}

// The same walk as VpSkeletonPose() without the transforms, whose stored axes and work vectors
// keep their last values.
void VpSkeletonRestPose(VpBone* head) {
  if (!head) return;
  head->world = head->base;
  for (VpBone* b = head->next; b; b = b->next) {
    const VpFrame& pw = parentWorld(b);
    VpPosVector t = pw.translation;
    pw.rotation.transposeTimesAdd(b->base.translation, t);
    b->world.translation = t;
    if (b->base.hasRotation) {
      VpMultiply(b->world.rotation, b->base.rotation, pw.rotation);
      b->world.hasRotation = 1;
    } else {
      b->world.rotation = pw.rotation;
      b->world.hasRotation = pw.hasRotation;
    }
  }
}

void VpBone::printTable(std::ostream& out) const {
  out << name << "     Body Name" << std::endl;
  out << parentName << "     Parent Name" << std::endl;
  out << graphicsId << "    Graphics ID Number" << std::endl;
  base.print(out);
  out << "    Base 4 x 4 rel to Parent" << std::endl;
  if (bodyType == 1)
    out << "ForeArm ";
  else if (bodyType == 2)
    out << "Stretch ";
  else if (bodyType == 0)
    out << "Rigid   ";
  out << " : Body Type" << std::endl;
  // The bits are tested one by one, so a bodyType of 3 prints both blocks.
  if (bodyType & 1) {
    out << twistVariable << "   Axial Rotation Driving Variable" << std::endl;
    out << foreArmLength << "   Fore Arm Length" << std::endl;
    bodyAxis.print(out);
    out << "   Fore Arm Direction" << std::endl;
  }
  if (bodyType & 2) {
    out << stretchVariable << "   Axial Stretch Driving Variable" << std::endl;
    out << stretchLength << "   Stretch Length" << std::endl;
    bodyAxis.print(out);
    out << "   Stretch Direction" << std::endl;
  }
  out << mass << "  Mass" << std::endl;
  massCenter.print(out);
  out << "  Local Mass Center" << std::endl;
  inertia.print(out);
  out << " Local Inertia Tensor" << std::endl;
  out << "Transformations" << std::endl;
  for (const VpTransform* t = firstTransform; t; t = t->next) {
    t->print(out);
    out << std::endl;
  }
  out << std::endl;
  out << "Markers Attached" << std::endl;
  for (const VpMarker* m = firstMarker; m; m = m->nextOnBone) m->dump(out);
  out << " Body has " << graphicChildren.count() << " graphic children\n";
  for (VpBone* c : graphicChildren) out << "   " << c->name << std::endl;
}

void VpPrintBoneList(const VpBone* head, std::ostream& out) {
  // The count covers the whole list, while the rows start at the bone passed in, which must not be
  // null.
  out << head->listLength() << std::endl;
  for (const VpBone* b = head; b; b = b->next) {
    out << b->name << "  " << b->parentName << "  " << b->order << "  " << b->depth;
    if (b->next) out << std::endl;
  }
}

// In-order recursion, so the names come out in strcmp order.
void VpPrintNameTree(const VpBone* bone, std::ostream& out) {
  if (!bone) return;
  VpPrintNameTree(bone->treeLeft, out);
  out << bone->name << "   " << bone->parentName << std::endl;
  VpPrintNameTree(bone->treeRight, out);
}
