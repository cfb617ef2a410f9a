// The animation tree: children hung on the animation or on one of its
// bodies and shifted in time by their frame offsets, the drawable lists,
// frames carried down the tree, the tree-wide frame queries and the small
// queries over the tree and a body tree.
#include <algorithm>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagRangeFinder.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Unlinks the first holder of d; false when the list does not hold it.
template <class T>
bool removeFirst(VtList<T*>& list, const T* d) {
  for (VtDLListNode* n = list.head(); n; n = n->next) {
    if (n->deleted || *static_cast<T**>(n->data) != d) continue;
    delete static_cast<T**>(list.remove(n));
    return true;
  }
  return false;
}

}  // namespace

// ---- Children ----

bool VagAnim::isSelfOrAncestor(const VagAnim* anim) const {
  for (const VagAnim* a = this; a; a = a->parent)
    if (a == anim) return true;
  return false;
}

bool VagAnim::insertChild(VagAnim* child, int position, int bodyId) {
  if (!child) return false;
  // A cycle would make every walk over the tree recurse without end.
  if (isSelfOrAncestor(child)) {
    VtReportError("An animation cannot be put under itself or one of its ancestors.");
    return false;
  }
  VagAnimBodyData_t* record = nullptr;
  if (bodyId != -1) {
    record = findBodyData(bodyId);
    if (!record) return false;
  }
  if (position < 0 || position >= int(children.size()))
    children.push_back(child);
  else
    children.insert(children.begin() + position, child);
  child->parent = this;
  if (!record) {
    child->parentBody = nullptr;
    addDrawable(child);
  } else {
    VagBody* body = modelBodyAt(model, bodyId);
    child->parentBody = body;
    record->childAnims.append(child);
    record->drawables.append(child);
    child->attachTo(this, body);
  }
  child->setLabelAxes(labelAxes);
  child->setFrame(frame() - child->frameOffset);
  return true;
}

bool VagAnim::moveToParent(VagAnim* newParent, int bodyId, int position) {
  if (!newParent) return false;
  if (newParent->isSelfOrAncestor(this)) {
    VtReportError("An animation cannot be put under itself or one of its ancestors.");
    return false;
  }
  if (bodyId != -1 && !newParent->findBodyData(bodyId)) return false;
  leaveParent();
  return bodyId == -1 ? newParent->insertChildAt(this, position)
                      : newParent->insertChild(this, position, bodyId);
}

void VagAnim::leaveParent() {
  VagAnim* old = parent;
  if (!old) return;
  if (parentBody) {
    if (VagAnimBodyData_t* record = old->findBodyData(parentBody->id())) {
      if (removeFirst(record->drawables, static_cast<VagDrawable*>(this))) detach();
      removeFirst(record->childAnims, this);
    }
    parentBody = nullptr;
  } else {
    old->removeDrawable(this);
  }
  old->removeFromChildren(this);
}

void VagAnim::removeChild(VagAnim* child) {
  if (std::find(children.begin(), children.end(), child) == children.end()) return;
  removeDrawable(child);
  removeFromChildren(child);
  treeChanged(child);
}

void VagAnim::removeChildFromBody(int bodyId, VagAnim* child) {
  if (std::find(children.begin(), children.end(), child) == children.end()) return;
  if (VagAnimBodyData_t* record = findBodyData(bodyId)) {
    removeFirst(record->childAnims, child);
    if (removeFirst(record->drawables, static_cast<VagDrawable*>(child))) child->detach();
  }
  removeFromChildren(child);
  treeChanged(child);
}

void VagAnim::removeFromChildren(VagAnim* child) {
  if (!child) return;
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
  child->parent = nullptr;
  child->parentBody = nullptr;
}

void VagAnim::treeChanged(VagAnim* changed) {
  if (parent) parent->treeChanged(changed);
}

void VagAnim::setLabelAxes(bool on) {
  labelAxes = on;
  for (VagAnim* c : children) c->setLabelAxes(on);
}

// ---- Drawables ----

void VagAnim::addDrawable(VagDrawable* d) {
  drawables.append(d);
  d->attachTo(this, nullptr);
}

void VagAnim::removeDrawable(VagDrawable* d) {
  if (removeFirst(drawables, d)) d->detach();
}

void VagAnim::addTransparentDrawable(VagDrawable* d) {
  transparentDrawables.append(d);
  d->attachTo(this, nullptr);
}

void VagAnim::removeTransparentDrawable(VagDrawable* d) {
  if (removeFirst(transparentDrawables, d)) d->detach();
}

void VagAnim::addOverlayDrawable(VagDrawable* d) {
  overlayDrawables.append(d);
  d->attachTo(this, nullptr);
}

void VagAnim::removeOverlayDrawable(VagDrawable* d) {
  if (removeFirst(overlayDrawables, d)) d->detach();
}

void VagAnim::addBodyDrawable(int bodyId, VagDrawable* d) {
  VagAnimBodyData_t* record = findBodyData(bodyId);
  if (!record) return;
  record->drawables.append(d);
  d->attachTo(this, modelBodyAt(model, bodyId));
}

void VagAnim::removeBodyDrawable(int bodyId, VagDrawable* d) {
  VagAnimBodyData_t* record = findBodyData(bodyId);
  if (record && removeFirst(record->drawables, d)) d->detach();
}

void VagAnim::addBodyOverlayDrawable(int bodyId, VagDrawable* d) {
  VagAnimBodyData_t* record = findBodyData(bodyId);
  if (!record) return;
  record->overlayDrawables.append(d);
  d->attachTo(this, modelBodyAt(model, bodyId));
}

void VagAnim::removeBodyOverlayDrawable(int bodyId, VagDrawable* d) {
  VagAnimBodyData_t* record = findBodyData(bodyId);
  if (record && removeFirst(record->overlayDrawables, d)) d->detach();
}

void VagAnim::removeBodyChildAnim(int bodyId, VagAnim* anim) {
  if (VagAnimBodyData_t* record = findBodyData(bodyId)) removeFirst(record->childAnims, anim);
}

// ---- Frames across the tree ----

void VagAnim::setFrame(int f) {
  *frameRef = f;
  for (VagAnim* c : children) c->syncFrameToParent();
}

void VagAnim::syncFrameToParent() {
  if (!parent) return;
  int f = parent->frame();
  if (f < 1) {
    f = -1;
  } else {
    f -= frameOffset;
    if (f < 1) f = -1;
  }
  setFrame(f);
}

void VagAnim::setFrameOffset(int offset) {
  frameOffset = offset;
  if (parent) syncFrameToParent();
}

namespace {

// The offsets from the animation up to, not including, the ancestor.
int offsetSum(const VagAnim* ancestor, const VagAnim* anim) {
  int sum = 0;
  for (const VagAnim* a = anim; a && a != ancestor; a = a->parent) sum += a->frameOffset;
  return sum;
}

}  // namespace

int VagAnim::frameInAncestor(const VagAnim* ancestor, const VagAnim* anim, int f) {
  return f + offsetSum(ancestor, anim);
}

float VagAnim::frameInAncestor(const VagAnim* ancestor, const VagAnim* anim, float f) {
  return f + float(offsetSum(ancestor, anim));
}

int VagAnim::frameFromAncestor(const VagAnim* ancestor, const VagAnim* anim, int f) {
  return f - offsetSum(ancestor, anim);
}

float VagAnim::frameFromAncestor(const VagAnim* ancestor, const VagAnim* anim, float f) {
  return f - float(offsetSum(ancestor, anim));
}

int VagAnim::frameBetween(const VagAnim* ancestor, const VagAnim* from, int f, const VagAnim* to) {
  return f + offsetSum(ancestor, from) - offsetSum(ancestor, to);
}

float VagAnim::frameBetween(const VagAnim* ancestor, const VagAnim* from, float f, const VagAnim* to) {
  return f + float(offsetSum(ancestor, from)) - float(offsetSum(ancestor, to));
}

int VagAnim::frameForDescendant(const VagAnim* descendant, int f) const {
  if (descendant == this) return f;
  // A child shows its parent's frame minus its own offset, as setFrame
  // carries it down.
  for (const VagAnim* c : children) {
    const int r = c->frameForDescendant(descendant, f - c->frameOffset);
    if (r != -1) return r;
  }
  return -1;
}

int VagAnim::firstFrameWithData() const {
  VagDefaultRangeFinder finder;
  return finder.firstInTree(this);
}

int VagAnim::lastFrameWithData() const {
  VagDefaultRangeFinder finder;
  return finder.lastInTree(this);
}

bool VagAnim::hasFrameWithData() const { return firstFrameWithData() != -1; }

int VagAnim::treeFirstFrameNumber() const {
  if (firstFrameNumber >= 1) return firstFrameNumber;
  int m = 1;
  for (const VagAnim* c : children)
    if (c->hasFrameWithData()) m = std::min(m, c->treeFirstFrameNumber() + c->frameOffset);
  return m;
}

bool VagAnim::hasFrameWithDataAt(int f) const {
  VagDefaultRangeFinder finder;
  return finder.hasDataInTree(this, f);
}

int VagAnim::stepFrame(int f, int count) const {
  VagDefaultRangeFinder finder;
  return finder.stepInTree(this, f, count);
}

int VagAnim::previousFrameWithData(int f) const {
  VagDefaultRangeFinder finder;
  return finder.previousInTree(this, f);
}

int VagAnim::nearestOwnFrame(int f, bool preferEarlier) const {
  VagDefaultRangeFinder finder;
  return finder.nearestOwn(this, f, preferEarlier ? 1 : 0);
}

int VagAnim::nearestFrameWithData(int f, bool preferEarlier) const {
  VagDefaultRangeFinder finder;
  return finder.nearestInTree(this, f, preferEarlier ? 1 : 0);
}

bool VagAnim::hasFrameWithDataIn(int first, int last) const {
  if (!hasFrameWithData()) return false;
  VagDefaultRangeFinder finder;
  const int n = finder.nextInTree(this, std::max(first, firstFrameNumber) - 1);
  return n != -1 && n <= last;
}

int VagAnim::countFramesWithData(int first, int last) const {
  if (!hasFrameWithData()) return 0;
  int d = std::max(first, firstFrameNumber) - 1;
  if (d >= last) return 0;
  VagDefaultRangeFinder finder;
  int count = 0;
  for (;;) {
    d = finder.nextInTree(this, d);
    if (d == -1 || d > last) return count;
    ++count;
  }
}

// ---- Tree and body queries ----

void VagAnim::allDescendants(VtDArray<VagAnim*>& out) const {
  for (VagAnim* c : children) {
    out.append(c);
    c->allDescendants(out);
  }
}

int VagAnim::childIndex() const {
  if (!parent) return -1;
  const auto it = std::find(parent->children.begin(), parent->children.end(), this);
  return it == parent->children.end() ? -1 : int(it - parent->children.begin());
}

int VagAnim::countChildren(bool recursive) const {
  if (!recursive) return int(children.size());
  int n = 0;
  for (const VagAnim* c : children) n += 1 + c->countChildren(true);
  return n;
}

bool VagAnim::hasBodyAttachedChild() const {
  for (const VagAnim* c : children)
    if (c->parentBody) return true;
  return false;
}

bool VagAnim::isEmptyTree() const {
  if (model || graphicMapping || playedMotion || bodyScalingTable) return false;
  for (const VagAnim* c : children)
    if (!c->isEmptyTree()) return false;
  return true;
}

bool VagAnim::ownsBody(const VagBody* body) const {
  if (!body) return false;
  for (const VagAnim* c : children)
    if (c->ownsBody(body)) return true;
  return modelBodyAt(model, body->id()) == body;
}

bool VagAnim::hasElementsTree() const {
  if (model && model->hasElements()) return true;
  for (const VagAnim* c : children)
    if (c->hasElementsTree()) return true;
  return false;
}

bool VagAnim::hasBonesTree() const {
  if (model && model->hasBones()) return true;
  for (const VagAnim* c : children)
    if (c->hasBonesTree()) return true;
  return false;
}

bool VagAnim::hasLightsOnTree() const {
  if (model && model->numLightsOn() > 0) return true;
  for (const VagAnim* c : children)
    if (c->hasLightsOnTree()) return true;
  return false;
}

bool VagAnim::hasDepthOnlyTree() const {
  if (depthOnly) return true;
  for (const VagAnim* c : children)
    if (c->hasDepthOnlyTree()) return true;
  return false;
}

bool VagAnim::hasCompleteAnimTree() const {
  if (model && graphicMapping && playedMotion) return true;
  for (const VagAnim* c : children)
    if (c->hasCompleteAnimTree()) return true;
  return false;
}

bool VagAnim::chainReady(const VagAnim* ancestor, const VagAnim* anim) {
  for (const VagAnim* a = anim; a && a != ancestor; a = a->parent) {
    if (!a->model) return false;
    if (a->graphicMapping && a->hasMotion() && !a->currentMotionFrame(false)) return false;
  }
  return true;
}

VtDArray<VagAnim*> VagAnim::bodyChildAnims(int bodyId) const {
  VtDArray<VagAnim*> out;
  if (const VagAnimBodyData_t* record = findBodyData(bodyId))
    for (VtDLListReadCursor c(record->childAnims); !c.atEnd(); c.next())
      out.append(*VtList<VagAnim*>::item(c));
  return out;
}

void VagAnim::bodyChildAnimations(VtArray<VagAnim*>& anims, VtArray<int>& bodyIds) const {
  const int n = countBodyChildAnims();
  anims.setCount(n, nullptr);
  bodyIds.setCount(n, 0);
  for (int i = 0; i < n; ++i) {
    anims[i] = nullptr;
    bodyIds[i] = 0;
  }
  int k = 0;
  for (int i = 0; i < bodyTable.count(); ++i)
    for (VtDLListReadCursor c(bodyTable[i].childAnims); !c.atEnd() && k < n; c.next()) {
      anims[k] = *VtList<VagAnim*>::item(c);
      bodyIds[k++] = bodyTable[i].bodyId;
    }
}

int VagAnim::countBodyChildAnims() const {
  int n = 0;
  for (int i = 0; i < bodyTable.count(); ++i) n += bodyTable[i].childAnims.count();
  return n;
}

bool VagAnim::hasBodyChildAnims() const { return countBodyChildAnims() > 0; }

bool VagAnim::hasBodyDrawables() const {
  for (int i = 0; i < bodyTable.count(); ++i)
    if (bodyTable[i].drawables.count() > 0) return true;
  return false;
}

void VagAnim::appendBodyAncestors(VtDArray<VagBody*>& list, VagBody* body) {
  for (VagBody* b = body; b && b->id() != 0; b = b->parentBody) list.append(b);
}

VtDArray<VagBody*> VagAnim::bodyAncestors(VagBody* body) {
  VtDArray<VagBody*> out;
  appendBodyAncestors(out, body);
  return out;
}

void VagAnim::appendBodySubtree(VtDArray<VagBody*>& list, VagBody* body) {
  if (!body) return;
  list.append(body);
  for (int i = 0; i < body->children.count(); ++i) appendBodySubtree(list, body->children[i]);
}

VtDArray<VagBody*> VagAnim::bodyDescendants(VagBody* body) {
  VtDArray<VagBody*> out;
  if (body)
    for (int i = 0; i < body->children.count(); ++i) appendBodySubtree(out, body->children[i]);
  return out;
}

void VagAnim::attachmentPath(VtDArray<VagAnimBody_t>& out, VagAnim* anim) {
  out.clear();
  VagAnimBody_t last;
  last.anim = anim;
  out.append(last);
  for (VagAnim* p = anim; p; p = p->parent) {
    VagAnimBody_t step;
    step.anim = p->parent;
    step.body = p->parentBody;
    out.insertAt(0, step);
  }
}

void VagAnim::commonAncestor(VagAnimBody_t& out, VagAnim* a, VagAnim* b) {
  VtDArray<VagAnimBody_t> pa, pb;
  attachmentPath(pa, a);
  attachmentPath(pb, b);
  out = VagAnimBody_t();
  for (int i = 0; i < pa.count() && i < pb.count() && pa[i].anim == pb[i].anim; ++i) {
    out.anim = pa[i].anim;
    if (pa[i].body != pb[i].body) {
      out.body = nullptr;
      break;
    }
    out.body = pa[i].body;
  }
}
