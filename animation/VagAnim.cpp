/*
 * Builds, copies and tears down animations and keeps one display record per model body in step
 * with the graphic model. Two arrays carry this: bodyTable holds the records packed together, and
 * bodyTableIndex turns a body id into a position in it, so both must change together. A rebuild
 * starts from blank records, while a refresh, used after adding, removing or renumbering a body,
 * carries old records over by id. Visibility, selection and drawable queries reach a record
 * through findBodyData. Lists here own only the small holders around their pointers, so emptying
 * one frees holders and leaves the drawables and animations alone.
 */
#include "animation/VagAnim.h"

#include <cassert>

#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "model/VaMaterial.h"

uint64_t VagAnim::selectionCounter = 1;

namespace {

// Empties the target before reading the source, so the two must be different lists. Each entry
// gets a holder of its own, because two lists sharing one would both delete it.
void copyList(VtList<VagDrawable*>& to, const VtList<VagDrawable*>& from) {
  while (to.count() > 0) delete static_cast<VagDrawable**>(to.remove(to.lastNode()));
  for (VtDLListReadCursor c(from); !c.atEnd(); c.next()) to.append(*VtList<VagDrawable*>::item(c));
}

void copyList(VtList<VagAnim*>& to, const VtList<VagAnim*>& from) {
  while (to.count() > 0) delete static_cast<VagAnim**>(to.remove(to.lastNode()));
  for (VtDLListReadCursor c(from); !c.atEnd(); c.next()) to.append(*VtList<VagAnim*>::item(c));
}

bool listHas(const VtList<VagDrawable*>& list, const VagDrawable* d) {
  for (VtDLListReadCursor c(list); !c.atEnd(); c.next())
    if (*VtList<VagDrawable*>::item(c) == d) return true;
  return false;
}

// The palette colours as (red, green, blue) bytes.
const unsigned char kPalette[8][3] = {
    {0, 66, 159},   {86, 108, 127},  {172, 190, 74}, {206, 121, 73},
    {112, 71, 190}, {143, 114, 160}, {79, 230, 250}, {74, 178, 98},
};

}  // namespace

// ---- Body records ----

VagAnimBodyData_t::VagAnimBodyData_t(const VagAnimBodyData_t& other) { *this = other; }

VagAnimBodyData_t& VagAnimBodyData_t::operator=(const VagAnimBodyData_t& other) {
  // Without this check copyList would empty the very lists it is about to read.
  if (this == &other) return *this;
  bodyId = other.bodyId;
  copyList(childAnims, other.childAnims);
  copyList(drawables, other.drawables);
  copyList(overlayDrawables, other.overlayDrawables);
  current = other.current;
  hidden = other.hidden;
  showAxes = other.showAxes;
  drawOptions = other.drawOptions;
  selected = other.selected;
  selectionSerial = other.selectionSerial;
  return *this;
}

// ---- Construction ----

void VagAnim::initDefaults() {
  name = VtStr("Animation");
  drawOptions.style = 0;
  drawOptions.wireFrame = false;
  // Differs from the struct's own default of true, which the per-body records keep.
  drawOptions.backfaceRemoval = false;
  // Points into this object, so it is set afresh for each animation and never copied from another.
  // It has no initialiser in the class, so every constructor must run initDefaults before the
  // frame is read.
  frameRef = &currentFrame;
}

VagAnim::VagAnim() { initDefaults(); }

VagAnim::VagAnim(VagGraphicModel* m, VaGraphicMapping* mapping, VaMotion* motion,
                 VaGraphicScaling* scalings) {
  initDefaults();
  model = m;
  playedMotion = motion;
  bodyScalingTable = scalings;
  // A virtual call made here would not reach a derived class, whose part does not exist yet; the
  // plain function makes that explicit.
  setMappingNow(mapping);
  if (model) rebuildBodyTableNow();
}

// The base part is default constructed, so an inherited member reaches the copy only if it is
// assigned below. Body records are rebuilt rather than copied, so hidden and selected bodies do
// not carry over.
VagAnim::VagAnim(const VagAnim& other) : VagDrawable() {
  initDefaults();
  hidden = other.hidden;
  name = other.name;
  referenceBody = other.referenceBody;
  attachMode = other.attachMode;
  parent = other.parent;
  parentBody = other.parentBody;
  model = other.model;
  playedMotion = other.playedMotion;
  bodyScalingTable = other.bodyScalingTable;
  pickable = other.pickable;
  transform = other.transform;
  missingFrameMode = other.missingFrameMode;
  forcedAlphaLevel = other.forcedAlphaLevel;
  setMappingNow(other.graphicMapping);
  if (model) rebuildBodyTableNow();
}

// Unlike the copy constructor, this goes through the virtual setMapping and rebuildBodyTable, so
// derived classes take part. The frame number is written directly instead of through setFrame, so
// the children do not follow it. With a model, the rebuild discards this animation's per-body
// state.
void VagAnim::copyFrom(const VagAnim& other) {
  if (this == &other) return;
  hidden = other.hidden;
  name = other.name;
  model = other.model;
  playedMotion = other.playedMotion;
  setMapping(other.graphicMapping);
  transform = other.transform;
  drawOptions = other.drawOptions;
  *frameRef = *other.frameRef;
  labelAxes = other.labelAxes;
  axesOnHiddenBodies = other.axesOnHiddenBodies;
  depthOffset = other.depthOffset;
  depthOnly = other.depthOnly;
  wireOverlayPass = other.wireOverlayPass;
  missingFrameMode = other.missingFrameMode;
  attachedAnim = nullptr;
  attachedBodyId = -1;
  if (model) rebuildBodyTable();
}

// Children are unhidden and unlinked while the list still names them, and only then is it cleared.
// A child whose parent is no longer this animation keeps its links.
VagAnim::~VagAnim() {
  leaveParent();
  unhideAllBodies(true);
  for (VagAnim* child : children)
    if (child && child->parent == this) {
      child->parent = nullptr;
      child->parentBody = nullptr;
    }
  while (transparentDrawables.count() > 0)
    delete static_cast<VagDrawable**>(transparentDrawables.remove(transparentDrawables.lastNode()));
  while (drawables.count() > 0) delete static_cast<VagDrawable**>(drawables.remove(drawables.lastNode()));
  children.clear();
  for (int i = 0; i < palette.count(); ++i) delete palette[i];
  palette.clear();
  children.shrink_to_fit();
  magic = 0;
}

// Drawing comes with the drawing passes.

// ---- Model and body table ----

void VagAnim::setModel(VagGraphicModel* m) {
  model = m;
  rebuildBodyTableNow();
  // Only the first model creates the palette; makePalette allocates eight new materials on every
  // call, so later models reuse the existing ones.
  if (model && palette.count() == 0) {
    makePalette();
    paletteDirty = true;
  }
  setupSliders();
}

void VagAnim::rebuildBodyTable() { rebuildBodyTableNow(); }

// The non-virtual body of rebuildBodyTable, which the constructors can call. Both tables are
// cleared before the model is tested, so a null model leaves them empty instead of describing the
// previous one.
void VagAnim::rebuildBodyTableNow() {
  bodyTable.clear();
  bodyTableIndex.clear();
  if (!model) return;
  VtDArray<int> slots;
  modelSlotIds(model, slots);
  if (slots.count() == 0) return;
  // The count from the model leaves out body 0, hence the extra record.
  buildBodyTable(slots, modelBodyCount(model) + 1, bodyTable, bodyTableIndex);
}

// Without a model the tables stay as they are, whereas a rebuild would clear them.
void VagAnim::refreshBodyTable() {
  if (!model) return;
  VtDArray<int> slots;
  modelSlotIds(model, slots);
  refreshBodyTable(slots, modelBodyCount(model) + 1, bodyTable, bodyTableIndex);
}

VagBody* VagAnim::addModelBody(VagBody* parent, int newId) {
  if (!model) return nullptr;
  VagBody* body = model->addBody(parent, newId);
  if (body) refreshBodyTable();
  return body;
}

bool VagAnim::removeModelBody(int bodyId) {
  if (!model || !model->removeBody(bodyId)) return false;
  refreshBodyTable();
  return true;
}

bool VagAnim::renumberModelBody(int oldId, int newId) {
  if (!model || !model->renumberBody(oldId, newId)) return false;
  // Records must carry the new id before the refresh, which matches by id. Renumbering 3 to 7
  // without this loop would find no record 7 and lose the body's drawables, visibility and
  // selection.
  for (int i = 0; i < bodyTable.count(); ++i) {
    VagAnimBodyData_t& r = bodyTable[i];
    for (VtList<VagDrawable*>* list : {&r.drawables, &r.overlayDrawables})
      for (VtDLListReadCursor c(*list); !c.atEnd(); c.next()) {
        VagDrawable* d = *VtList<VagDrawable*>::item(c);
        if (d->attachedBodyId == oldId) d->attachedBodyId = newId;
      }
    if (r.bodyId == oldId) r.bodyId = newId;
  }
  refreshBodyTable();
  return true;
}

// Packs the occupied slots. Slots {0, -1, 2} with two records give records for ids 0 and 2 and the
// index {0, -1, 1}.
void VagAnim::buildBodyTable(const VtArray<int>& slotIds, int recordCount, VtDArray<VagAnimBodyData_t>& table,
                             VtDArray<int>& index) {
  table.clear();
  index.clear();
  table.resize(recordCount > 0 ? recordCount : 0);
  index.setCount(slotIds.count(), -1);
  int j = 0;
  for (int k = 0; k < slotIds.count(); ++k) {
    if (slotIds[k] < 0) continue;
    // A model whose count falls short of its bodies still gets a record
    // for each of them.
    if (j >= table.count()) table.resize(j + 1);
    table[j].bodyId = slotIds[k];
    index[k] = j++;
  }
}

void VagAnim::refreshBodyTable(const VtArray<int>& slotIds, int recordCount,
                               VtDArray<VagAnimBodyData_t>& table, VtDArray<int>& index) {
  // The new table is filled apart from the old one, since any old record may still be needed for a
  // later slot. Records whose id no longer appears are dropped with the old table.
  VtDArray<VagAnimBodyData_t> fresh;
  fresh.resize(recordCount > 0 ? recordCount : 0);
  VtDArray<int> freshIndex;
  freshIndex.setCount(slotIds.count(), -1);
  int i = 0;
  for (int k = 0; k < slotIds.count(); ++k) {
    const int id = slotIds[k];
    if (id < 0) continue;
    if (i >= fresh.count()) fresh.resize(i + 1);
    int old = 0;
    while (old < table.count() && table[old].bodyId != id) ++old;
    if (old < table.count())
      fresh[i] = table[old];
    else
      fresh[i].bodyId = k;
    freshIndex[k] = i++;
  }
  table = fresh;
  index = freshIndex;
}

// With the index {0, -1, 1}, id 2 gives record 1, while ids 1 and 3 give null. The pointer leads
// into bodyTable, so look it up again after a rebuild or refresh.
VagAnimBodyData_t* VagAnim::findBodyData(int bodyId) {
  if (bodyId < 0 || bodyId >= bodyTableIndex.count()) return nullptr;
  const int i = bodyTableIndex[bodyId];
  return i >= 0 && i < bodyTable.count() ? &bodyTable[i] : nullptr;
}

const VagAnimBodyData_t* VagAnim::findBodyData(int bodyId) const {
  return const_cast<VagAnim*>(this)->findBodyData(bodyId);
}

VagAnimBodyData_t& VagAnim::bodyData(int bodyId) {
  VagAnimBodyData_t* record = findBodyData(bodyId);
  // Builds with NDEBUG drop this check, so the caller must already know that the id has a record.
  assert(record && "no body record for that id");
  return *record;
}

const VagAnimBodyData_t& VagAnim::bodyData(int bodyId) const {
  return const_cast<VagAnim*>(this)->bodyData(bodyId);
}

void VagAnim::setBodySelected(VagAnimBodyData_t& record, bool selected) {
  record.selected = selected;
  // A later selection has a higher serial, even across animations, and selecting a body again
  // renews it. Zero marks an unselected body, which works because the counter starts at 1.
  record.selectionSerial = selected ? selectionCounter++ : 0;
}

// ---- Drawables ----

bool VagAnim::hasDrawable(const VagDrawable* d) const { return listHas(drawables, d); }

bool VagAnim::hasTransparentDrawable(const VagDrawable* d) const { return listHas(transparentDrawables, d); }

// Looks at the body's ordinary drawables only, not its overlay ones; an id without a record gives
// false.
bool VagAnim::bodyHasDrawable(int bodyId, const VagDrawable* d) const {
  const VagAnimBodyData_t* record = findBodyData(bodyId);
  return record && listHas(record->drawables, d);
}

void VagAnim::printDrawables(std::ostream& out) const {
  if (drawables.count() == 0) {
    out << "  There are no drawables on this animation.\n";
    return;
  }
  out << "  The list of drawables on this animation are:\n";
  for (VtDLListReadCursor c(drawables); !c.atEnd(); c.next()) {
    const VagDrawable* d = *VtList<VagDrawable*>::item(c);
    out << "    " << (d->name.isNull() ? "" : d->name.chars()) << "\n";
  }
}

// ---- Visibility ----

void VagAnim::hideBody(int bodyId) {
  // Leaves allBodiesHidden alone; updateAllBodiesHidden has to run for the flag to follow.
  if (VagAnimBodyData_t* record = findBodyData(bodyId)) record->hidden = true;
}

void VagAnim::unhideBody(int bodyId) {
  if (VagAnimBodyData_t* record = findBodyData(bodyId)) record->hidden = false;
}

void VagAnim::unhideAllBodies(bool recursive) {
  // Goes through the virtual unhideBody, so an override sees every body. Records still at id -1
  // are passed over by the lookup.
  for (int i = 0; i < bodyTable.count(); ++i) unhideBody(bodyTable[i].bodyId);
  if (recursive)
    for (VagAnim* child : children)
      if (child) child->unhideAllBodies(true);
  updateAllBodiesHidden();
}

// An empty table counts as all hidden.
void VagAnim::updateAllBodiesHidden() {
  bool all = true;
  for (int i = 0; i < bodyTable.count() && all; ++i) all = bodyTable[i].hidden;
  allBodiesHidden = all;
}

// ---- Palette ----

void VagAnim::makePalette() {
  if (palette.count() < 8) palette.setCount(8, nullptr);
  for (int i = 0; i < 8; ++i) {
    VagMaterial* m = new VagMaterial;
    Va_MatRGBAttr* diffuse = m->addDiffuse();
    // Scales a byte to the range 0 to 1: 66 becomes about 0.259.
    diffuse->red = float(kPalette[i][0]) / 255.0f;
    diffuse->green = float(kPalette[i][1]) / 255.0f;
    diffuse->blue = float(kPalette[i][2]) / 255.0f;
    palette[i] = m;
  }
}
