// The animation's render options (most of them optionally down the tree),
// the per-body display state in the body records, the palette tint of the
// override material, the shadow decision and the searches for bodies by
// what their body maps drive.
#include <cassert>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "model/VaMaterial.h"
#include "motion/VaGraphicMapping.h"

// Options of the animation are set by applyDown, which writes a field and, when asked, repeats it
// down the tree of children. State of single bodies sits in the records of bodyTable: setters skip
// an id for which findBodyData gives no record, and queries answer false for it. Methods that hide
// or unhide bodies change the records first and call updateAllBodiesHidden afterwards. Where a
// body is needed rather than its record, modelBodyAt fetches it from the model and may give null.
// The searches walk the model's body tree from body 0 and judge bodies by their map in
// graphicMapping.
bool VagBodyIdLess::operator()(const VagBody* a, const VagBody* b) const { return a->id() < b->id(); }

namespace {

// Sets a value of the animation and, when recursive, of every descendant.
template <class Setter>
void applyDown(VagAnim* anim, bool recursive, Setter set) {
  set(anim);
  // Parents are set before their children. The setter gets each child without a null check, so
  // children must hold no null entry.
  if (recursive)
    for (VagAnim* c : anim->children) applyDown(c, true, set);
}

}  // namespace

// ---- Render options ----

void VagAnim::setWireFrame(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) { a->drawOptions.wireFrame = on; });
}

void VagAnim::setFlexiblePolygons(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) {
    a->drawOptions.flexiblePolygons = on;
    // Only switching off touches the model: every body then has its effect vertices reset. Slots
    // of bodies can be null, hence the test.
    if (!on && a->model)
      for (int i = 0; i < a->model->bodies.count(); ++i)
        if (VagBody* b = a->model->bodies[i]) b->resetAllEffectVertices();
  });
}

void VagAnim::setFlexibleNormals(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) { a->drawOptions.flexibleNormals = on; });
}

void VagAnim::setBackfaceRemoval(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) { a->drawOptions.backfaceRemoval = on; });
}

void VagAnim::setBonesPickOnly(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) { a->drawOptions.bonesPickOnly = on; });
}

void VagAnim::setRenderStyle(int style, bool recursive) {
  applyDown(this, recursive, [style](VagAnim* a) { a->drawOptions.style = style; });
}

// The old material is read before it is overwritten, since it decides whether the bodies need
// clearing. Going from no material to one leaves the bodies alone and only tints the palette.
void VagAnim::setOverrideMaterial(VagMaterial* material, bool recursive) {
  applyDown(this, recursive, [material](VagAnim* a) {
    VagMaterial* old = a->drawOptions.overrideMaterial;
    a->drawOptions.overrideMaterial = material;
    // Without a model only the pointer is stored; neither bodies nor palette are touched.
    if (!a->model) return;
    if (old)
      for (int i = 0; i < a->model->bodies.count(); ++i)
        if (VagBody* b = a->model->bodies[i]) b->clearOverrideMaterial(false);
    // The tint strength is the overrideAlpha in force at this moment, so a caller changing both
    // sets the alpha first.
    if (material)
      a->tintPalette(overrideMaterialColour(material), a->drawOptions.overrideAlpha);
    else
      a->clearPaletteTint();
  });
}

// Copies the whole struct, override material pointer included. Unlike setOverrideMaterial it
// leaves the bodies and the palette tint as they are.
void VagAnim::setDrawOptions(const VagDrawOptions_t& options, bool recursive) {
  applyDown(this, recursive, [&options](VagAnim* a) { a->drawOptions = options; });
}

void VagAnim::setShowSkin(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) { a->showSkin = on; });
}

void VagAnim::setShowBones(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) { a->showBones = on; });
}

void VagAnim::setWireOverlayPass(bool on, bool recursive) {
  applyDown(this, recursive, [on](VagAnim* a) { a->wireOverlayPass = on; });
}

void VagAnim::setFlatShading(int value, bool recursive) {
  applyDown(this, recursive, [value](VagAnim* a) { a->flatShading = value; });
}

void VagAnim::setAxesSize(float size) {
  applyDown(this, true, [size](VagAnim* a) { a->axesSize = size; });
}

void VagAnim::setAxesOnHiddenBodies(bool on) {
  applyDown(this, true, [on](VagAnim* a) { a->axesOnHiddenBodies = on; });
}

// The cast gives null both for a missing diffuse attribute and for one of another type; either way
// the colour is white. The material itself must not be null.
VtFColor VagAnim::overrideMaterialColour(const VagMaterial* material) {
  const auto* diffuse = dynamic_cast<const Va_MatRGBAttr*>(material->findAttribute(VA_DIFFUSE_SLOT));
  return diffuse ? VtFColor(diffuse->red, diffuse->green, diffuse->blue) : VtFColor(1, 1, 1);
}

// The results are gathered with |=, which does not short-circuit, so setTint runs on every
// non-null entry even after one has reported a change.
void VagAnim::tintPalette(const VtFColor& colour, float factor) {
  bool changed = false, unbuilt = false;
  for (int i = 0; i < palette.count(); ++i) {
    if (!palette[i]) continue;
    changed |= palette[i]->setTint(colour.red, colour.green, colour.blue, factor);
    unbuilt |= palette[i]->displayList() == 0;
  }
  // Assigned, not added to the old value: with three entries, one still at display list 0, the
  // flag is true even if no tint changed; with all three built and no tint changed it becomes
  // false.
  paletteDirty = changed || unbuilt;
}

// Runs the same path with factor 0, so an entry without a display list still marks the palette
// dirty.
void VagAnim::clearPaletteTint() { tintPalette(VtFColor(0, 0, 0), 0); }

bool VagAnim::paletteHasDisplayList() const {
  for (int i = 0; i < palette.count(); ++i)
    if (palette[i] && palette[i]->displayList() != 0) return true;
  return false;
}

// ---- Body display state ----

bool VagAnim::isBodyHidden(int bodyId) const {
  const VagAnimBodyData_t* r = findBodyData(bodyId);
  return r && r->hidden;
}

void VagAnim::hideBodyAndUpdate(int bodyId) {
  hideBody(bodyId);
  updateAllBodiesHidden();
}

void VagAnim::unhideBodyAndUpdate(int bodyId) {
  unhideBody(bodyId);
  updateAllBodiesHidden();
}

// The body left out is not unhidden: if it was hidden before, it stays so.
void VagAnim::hideAllBodiesBut(int bodyId) {
  for (int i = 0; i < bodyTable.count(); ++i)
    if (bodyTable[i].bodyId != bodyId) hideBody(bodyTable[i].bodyId);
  updateAllBodiesHidden();
}

void VagAnim::hideSelectedBodies() {
  for (int i = 0; i < bodyTable.count(); ++i)
    if (bodyTable[i].selected) hideBody(bodyTable[i].bodyId);
  updateAllBodiesHidden();
}

void VagAnim::hideUnselectedBodies() {
  for (int i = 0; i < bodyTable.count(); ++i)
    if (!bodyTable[i].selected) hideBody(bodyTable[i].bodyId);
  updateAllBodiesHidden();
}

// The children are done before this animation's own update, so that update runs when the whole
// subtree is already hidden.
void VagAnim::hideAllBodies(bool recursive) {
  for (int i = 0; i < bodyTable.count(); ++i) hideBody(bodyTable[i].bodyId);
  if (recursive)
    for (VagAnim* c : children) c->hideAllBodies(true);
  updateAllBodiesHidden();
}

int VagAnim::countHiddenOwnBodies() const {
  int n = 0;
  for (int i = 0; i < bodyTable.count(); ++i) n += bodyTable[i].hidden ? 1 : 0;
  return n;
}

// Sums the whole tree: 2 hidden here and 3 in a child give 5, where countHiddenOwnBodies gives 2.
int VagAnim::countHiddenBodies() const {
  int n = countHiddenOwnBodies();
  for (const VagAnim* c : children) n += c->countHiddenBodies();
  return n;
}

// Appends in table order without clearing, so ids already in the list stay in front.
void VagAnim::hiddenBodyIds(VtDArray<int>& out) const {
  for (int i = 0; i < bodyTable.count(); ++i)
    if (bodyTable[i].hidden) out.append(bodyTable[i].bodyId);
}

void VagAnim::setShowAxes(int bodyId, bool value) {
  if (VagAnimBodyData_t* r = findBodyData(bodyId)) r->showAxes = value;
}

bool VagAnim::showsAxes(int bodyId) const {
  const VagAnimBodyData_t* r = findBodyData(bodyId);
  return r && r->showAxes;
}

int VagAnim::countShowingAxes() const {
  int n = 0;
  for (int i = 0; i < bodyTable.count(); ++i) n += bodyTable[i].showAxes ? 1 : 0;
  return n;
}

// Always goes down the tree and passes over body 0, whose axes change only through setShowAxes.
void VagAnim::setShowAxesAll(bool value) {
  applyDown(this, true, [value](VagAnim* a) {
    for (int i = 0; i < a->bodyTable.count(); ++i)
      if (a->bodyTable[i].bodyId != 0) a->bodyTable[i].showAxes = value;
  });
}

// Selection goes through setBodySelected instead of writing the flag here, so both directions
// share one place.
void VagAnim::selectBody(int bodyId) {
  if (VagAnimBodyData_t* r = findBodyData(bodyId)) setBodySelected(*r, true);
}

void VagAnim::deselectBody(int bodyId) {
  if (VagAnimBodyData_t* r = findBodyData(bodyId)) setBodySelected(*r, false);
}

bool VagAnim::isBodySelected(int bodyId) const {
  const VagAnimBodyData_t* r = findBodyData(bodyId);
  return r && r->selected;
}

bool VagAnim::anyBodySelected() const { return countSelectedBodies() > 0; }

int VagAnim::countSelectedBodies() const {
  int n = 0;
  for (int i = 0; i < bodyTable.count(); ++i) n += bodyTable[i].selected ? 1 : 0;
  return n;
}

// Clearing first keeps at most one body current. An id without a record therefore leaves none
// current.
void VagAnim::setCurrentBody(int bodyId) {
  clearCurrentBody();
  if (VagAnimBodyData_t* r = findBodyData(bodyId)) r->current = true;
}

void VagAnim::clearCurrentBody() {
  for (int i = 0; i < bodyTable.count(); ++i) bodyTable[i].current = false;
}

bool VagAnim::isBodyCurrent(int bodyId) const {
  const VagAnimBodyData_t* r = findBodyData(bodyId);
  return r && r->current;
}

// Needs both flags on the same record; a current body that is not selected gives null.
VagBody* VagAnim::selectedCurrentBody() const {
  if (!model) return nullptr;
  for (int i = 0; i < bodyTable.count(); ++i)
    if (bodyTable[i].selected && bodyTable[i].current) return modelBodyAt(model, bodyTable[i].bodyId);
  return nullptr;
}

// Takes the selected record with the highest serial: for serials 5, 9 and 7 it is the second. On
// equal serials the earlier record wins, because the comparison is strict.
void VagAnim::lastSelectedBody(VagBody*& body, uint64_t& serial) const {
  body = nullptr;
  serial = 0;
  const VagAnimBodyData_t* latest = nullptr;
  // The whole 64-bit serials: their low halves stop ordering selections
  // after 2^31 of them.
  for (int i = 0; i < bodyTable.count(); ++i)
    if (bodyTable[i].selected && (!latest || bodyTable[i].selectionSerial > latest->selectionSerial))
      latest = &bodyTable[i];
  // With nothing selected the outputs keep the null and 0 set above. Past this point the body can
  // still be null beside a real serial, when the model has no such body.
  if (!latest) return;
  body = modelBodyAt(model, latest->bodyId);
  serial = latest->selectionSerial;
}

// Sizing and filling use the same test on the same table, so the index ends exactly at the count.
// Entries are null for bodies the model lacks.
void VagAnim::selectedBodies(VtArray<VagBody*>& out) const {
  out.setCount(countSelectedBodies(), nullptr);
  int k = 0;
  for (int i = 0; i < bodyTable.count(); ++i)
    if (bodyTable[i].selected) out[k++] = modelBodyAt(model, bodyTable[i].bodyId);
}

// Walks the model's body tree but writes records. A body without a record ends its branch, so the
// bodies below it keep their options.
void VagAnim::setBodyDrawOptions(int bodyId, const VagDrawOptions_t& options, bool recursive) {
  VagAnimBodyData_t* r = findBodyData(bodyId);
  if (!r) return;
  r->drawOptions = options;
  if (!recursive) return;
  if (const VagBody* body = modelBodyAt(model, bodyId))
    for (int i = 0; i < body->children.count(); ++i)
      if (body->children[i]) setBodyDrawOptions(body->children[i]->id(), options, true);
}

// Only the markers and the override colour are dropped; the other fields keep their values, unused
// by castsShadow once flagsSet is false.
void VagAnim::clearBodyDrawOptions(bool recursive) {
  applyDown(this, recursive, [](VagAnim* a) {
    for (int i = 0; i < a->bodyTable.count(); ++i) {
      VagDrawOptions_t& o = a->bodyTable[i].drawOptions;
      o.styleSet = false;
      o.flagsSet = false;
      o.overrideColour.setNull();
    }
  });
}

bool VagAnim::castsShadow(int bodyId) const {
  if (depthOnly) return false;
  const VagAnimBodyData_t* r = findBodyData(bodyId);
  if (!r || r->hidden) return false;
  // One set of options is taken whole, never mixed: if the animation casts shadows but the body
  // has its own flags with wireFrame on, the body casts none.
  const VagDrawOptions_t& o = r->drawOptions.flagsSet ? r->drawOptions : drawOptions;
  return o.castShadows && !o.wireFrame;
}

VagDrawOptions_t* VagAnim::bodyDrawOptions(int bodyId) {
  VagAnimBodyData_t* r = findBodyData(bodyId);
  return r ? &r->drawOptions : nullptr;
}

// Returns a reference, so the empty result has to be a static that outlives the call.
const VtWrapperPtr<VaWritableBodyMapWrapper>& VagAnim::writableBodyMap(int bodyId) const {
  static const VtWrapperPtr<VaWritableBodyMapWrapper> kNone;
  return bodyId >= 0 && bodyId < writableBodyMaps.count() ? writableBodyMaps[bodyId] : kNone;
}

// Drops the pointer from the body records, the animation and the model's bodies, matching by
// address only. The palette tint is not changed.
void VagAnim::forgetMaterial(const VagMaterial* material, bool recursive) {
  applyDown(this, recursive, [material](VagAnim* a) {
    for (int i = 0; i < a->bodyTable.count(); ++i)
      if (a->bodyTable[i].drawOptions.overrideMaterial == material)
        a->bodyTable[i].drawOptions.overrideMaterial = nullptr;
    if (a->drawOptions.overrideMaterial == material) a->drawOptions.overrideMaterial = nullptr;
    if (a->model)
      for (int i = 0; i < a->model->bodies.count(); ++i)
        if (VagBody* b = a->model->bodies[i])
          if (b->overrideMaterial == material) b->clearOverrideMaterial(false);
  });
}

// ---- Searches by body map ----

bool VagAnim::recordHidden(const VagBody* body) const {
  const VagAnimBodyData_t* r = findBodyData(body->id());
  return r && r->hidden;
}

// One unlocked translation or rotation is enough; without a mapping or a map for the body the
// answer is false.
bool VagAnim::isBodyDriven(const VagBody* body) const {
  if (!graphicMapping || !body) return false;
  const VaUnlockedBodyMap* map = graphicMapping->bodyMap(body->id());
  return map && (map->hasUnlockedTranslation() || map->hasUnlockedRotation());
}

// Returns whether the body matches and, through descend, whether its children are worth testing. A
// failed map test normally lets the search go deeper; stopAtTested ends the branch at the first
// body tested, matching or not. Body 0 never matches but is searched below.
bool VagAnim::bodyMatches(const VagBody* body, const VagBodyFilter& filter, bool& descend) const {
  descend = true;
  if (body->id() == 0) return false;
  if (filter.stopAtTested) descend = false;
  if (filter.drivenOnly || filter.allTranslations || filter.allRotations) {
    const VaUnlockedBodyMap* map = graphicMapping ? graphicMapping->bodyMap(body->id()) : nullptr;
    if (!map) return false;
    if (filter.drivenOnly && !(map->hasUnlockedTranslation() || map->hasUnlockedRotation())) return false;
    // All three axes are required: a body with only X and Y unlocked passes drivenOnly but fails
    // here.
    if (filter.allTranslations &&
        !(map->hasUnlockedTranslationX() && map->hasUnlockedTranslationY() && map->hasUnlockedTranslationZ()))
      return false;
    if (filter.allRotations &&
        !(map->hasUnlockedRotationX() && map->hasUnlockedRotationY() && map->hasUnlockedRotationZ()))
      return false;
  }
  // Once the map tests pass, the branch ends here even if the body is then refused as hidden, so
  // nothing below a hidden match is found.
  descend = false;
  return !(filter.visibleOnly && recordHidden(body));
}

// Tests the children, never the given body. The collector gains an entry for this animation only
// on a match.
void VagAnim::collectMatchingBodies(VagBody* body, const VagBodyFilter& filter, VagBodyCollector& collector) {
  for (int i = 0; i < body->children.count(); ++i) {
    VagBody* child = body->children[i];
    if (!child) continue;
    bool descend = true;
    if (bodyMatches(child, filter, descend)) collector[this].insert(child);
    if (descend) collectMatchingBodies(child, filter, collector);
  }
}

// Each animation searches its own model with its own mapping; one without a model still passes the
// search on to its children.
void VagAnim::findBodies(VagBodyCollector& collector, const VagBodyFilter& filter, bool recursive) {
  if (model)
    if (VagBody* root = modelBodyAt(model, 0)) collectMatchingBodies(root, filter, collector);
  if (recursive)
    for (VagAnim* c : children) c->findBodies(collector, filter, true);
}

VtDArray<VagBody*> VagAnim::drivenBodies(bool skipHidden) const {
  VtDArray<VagBody*> out;
  if (const VagBody* root = modelBodyAt(model, 0)) collectDrivenBodies(root, out, skipHidden);
  return out;
}

// Lists the topmost bodies that stand for the motion. If undriven A has driven children B and C,
// the list gets B and C; if nothing below A is driven, it gets A.
void VagAnim::collectDrivenBodies(const VagBody* body, VtDArray<VagBody*>& list, bool skipHidden) const {
  for (int i = 0; i < body->children.count(); ++i) {
    VagBody* child = body->children[i];
    if (!child) continue;
    // A hidden body is left out, but its children are judged as if they hung in its place.
    if (skipHidden && recordHidden(child)) {
      collectDrivenBodies(child, list, true);
      continue;
    }
    // Driven descendants stand in for an undriven body.
    if (graphicMapping && !isBodyDriven(child) && collectDrivenBelow(child, list, skipHidden)) continue;
    // Driven bodies below a driven one are not listed, since the walk stops here. Without a
    // mapping every visible child of the root lands here.
    list.append(child);
  }
}

// Goes through undriven and skipped hidden bodies and stops each branch at its first driven one.
// The result tells the caller whether anything was appended, and so whether the undriven body
// above must be listed itself.
bool VagAnim::collectDrivenBelow(const VagBody* body, VtDArray<VagBody*>& list, bool skipHidden) const {
  bool added = false;
  for (int i = 0; i < body->children.count(); ++i) {
    VagBody* child = body->children[i];
    if (!child) continue;
    if ((skipHidden && recordHidden(child)) || !isBodyDriven(child)) {
      added |= collectDrivenBelow(child, list, skipHidden);
    } else {
      list.append(child);
      added = true;
    }
  }
  return added;
}
