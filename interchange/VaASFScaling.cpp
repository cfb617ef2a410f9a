/*
 * Turns the scale entries of a motion into body scalings. The skeleton is first built into a
 * temporary model, and each child of its first body is then walked together with its descendants.
 * On the way down, a pending item carries the offset and matrix that the parent worked out for the
 * child. Success is judged by whether the global exception handler gained an error since a mark
 * taken at the start.
 */
#include "interchange/VaASFScaling.h"

#include <vector>

#include "capture/VhErrorScope.h"
#include "interchange/VaASFModel.h"
#include "model/VaGraphicModelData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The first section with an entry of that name, and the entry.
const VaAMCASFScale::Entry* findEntry(const VtDArray<VaAMCASFScale>& sections, const VtStr& name,
                                      const VaAMCASFScale** section) {
  for (const VaAMCASFScale& s : sections)
    for (const VaAMCASFScale::Entry& e : s.entries)
      if (e.bone == name) {
        *section = &s;
        return &e;
      }
  *section = nullptr;
  return nullptr;
}

// Confined to one section, so a child's compensate code counts only if it stands in the section
// that scales its parent.
const VaAMCASFScale::Entry* entryIn(const VaAMCASFScale& section, const VtStr& name) {
  for (const VaAMCASFScale::Entry& e : section.entries)
    if (e.bone == name) return &e;
  return nullptr;
}

bool compensates(int code, int side) { return code == side || code == VaAMCASFScale::Both; }

}  // namespace

bool VaAddASFBodyScaling(VaGraphicScaling& scaling, const VaBody& body, const VtPoint& offset,
                         const VtDArray<VaAMCASFScale>& sections, const VtMatrix3& inherited) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  struct Pending {
    const VaBody* body;
    VtPoint offset;
    VtMatrix3 inherited;
  };
  std::vector<Pending> stack{{&body, offset, inherited}};
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    // A body without an entry adds nothing and passes the inherited matrix on unchanged.
    VtMatrix3 m = p.inherited;
    const VaAMCASFScale* section = nullptr;
    const VaAMCASFScale::Entry* entry = findEntry(sections, p.body->name(), &section);
    if (entry) entry->apply(m);
    VaBodyScaling s;
    s.bodyId = p.body->id();
    float rows[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rows[3 * i + j] = m[i][j];
    s.setFromMatrix(rows);
    s.otoCorrection = p.offset;
    scaling.addBodyScaling(s);
    // Last child pushed first: scalings are added depth first in child order.
    for (int i = p.body->numChildren() - 1; i >= 0; --i) {
      const VaBody* c = p.body->child(i);
      if (!c) continue;
      // The child's origin moves by this body's full matrix even when the child is compensated:
      // with a uniform scale of 2, (0, 2, 0) becomes (0, 4, 0).
      VtPoint t = c->coordSystem().getTranslation();
      t *= m;
      const VaAMCASFScale::Entry* own = section ? entryIn(*section, c->name()) : nullptr;
      // Compensation drops this body's own entry but not what came from further up. With 2
      // inherited and an own scale of 3, m is 6, and a compensated child starts from 2.
      const bool compensated = (own && compensates(own->compensate, VaAMCASFScale::Parent)) ||
                               (entry && compensates(entry->compensate, VaAMCASFScale::Child));
      stack.push_back(Pending{c, t, compensated ? p.inherited : m});
    }
  }
  return !VhErrorAddedSince(mark);
}

bool VaComputeASFScaling(VaGraphicScaling& scaling, const VtDArray<VaAMCASFScale>& sections,
                         const VaASFSkeleton& skeleton) {
  if (sections.count() == 0) {
    scaling = VaGraphicScaling();
    return true;
  }
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VaGraphicModelData model;
  if (!VaBuildASFModel(model, skeleton)) return false;
  // The first body gets no scaling itself; the walks start at its children.
  const VaBody* root = model.bodies[0];
  for (int i = 0; i < root->numChildren(); ++i) {
    const VaBody* c = root->child(i);
    // The result can be ignored because the mark taken above also covers errors added inside each
    // walk. One failing branch does not stop the others.
    if (c) VaAddASFBodyScaling(scaling, *c, c->coordSystem().getTranslation(), sections, VtMatrix3());
  }
  return !VhErrorAddedSince(mark);
}
