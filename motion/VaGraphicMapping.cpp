/*
 * Holds copies of body maps, tells which system variables drive which bodies, and can renumber,
 * merge and compare such sets. The same map pointers sit in two lists: bodyMaps owns them in the
 * order of adding, and bodyMapsById finds one by its body id, so code that adds, removes or
 * renumbers a body has to change both. numSysVars is a stored figure; after direct edits to maps
 * or sliders it is out of date until updateNumSysVars runs. VaLoadedMapping adds queries that take
 * locked variables into account.
 */
#include "motion/VaGraphicMapping.h"

#include <algorithm>
#include <set>

#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

bool VaBlendEffectMap::operator==(const VaBlendEffectMap& o) const {
  if (sliderGroup != o.sliderGroup || sliders.count() != o.sliders.count()) return false;
  for (int i = 0; i < sliders.count(); ++i)
    if (!(sliders[i] == o.sliders[i])) return false;
  return true;
}

// ----------------------------------------------------------- construction

VaGraphicMapping::VaGraphicMapping(const VtArray<const VaUnlockedBodyMap*>& maps) {
  for (const VaUnlockedBodyMap* m : maps)
    if (m) addBodyMapCopy(*m);
  // The largest id, not the count of distinct ids: frames must reach every id read.
  int largest = 0;
  for (const VaUnlockedBodyMap* m : bodyMaps) {
    VtDArray<int> ids;
    m->sysVarIds(ids);
    for (int id : ids) largest = std::max(largest, id);
  }
  numSysVars = largest;
}

VaGraphicMapping::VaGraphicMapping(const VaGraphicMapping& other) { copyFrom(other); }

VaGraphicMapping& VaGraphicMapping::operator=(const VaGraphicMapping& other) {
  // Without this test clear() would delete the body maps that copyFrom is about to read.
  if (this == &other) return *this;
  clear();
  copyFrom(other);
  return *this;
}

VaGraphicMapping::~VaGraphicMapping() {
  clear();
  marker = 0;
}

// Expects this mapping to hold no body maps yet, since insertBodyMap refuses an id already
// present. The body maps are new objects; numSysVars is taken over as stored, not worked out
// again.
void VaGraphicMapping::copyFrom(const VaGraphicMapping& other) {
  for (const VaUnlockedBodyMap* m : other.bodyMaps) addBodyMapCopy(*m);
  numSysVars = other.numSysVars;
  blendEffectMaps = other.blendEffectMaps;
  materialTextureIndexMaps = other.materialTextureIndexMaps;
  includes = other.includes;
}

void VaGraphicMapping::destroyBodyMaps() {
  for (VaUnlockedBodyMap* m : bodyMaps) delete m;
  bodyMaps.clear();
  bodyMapsById.clear();
}

void VaGraphicMapping::clear() {
  destroyBodyMaps();
  numSysVars = 0;
  blendEffectMaps.clear();
  materialTextureIndexMaps.clear();
  includes.clear();
}

// -------------------------------------------------------------- body maps

bool VaGraphicMapping::insertBodyMap(VaUnlockedBodyMap* map) {
  // A null map is refused without a message. After the other refusals the map is gone, so the
  // caller must not touch its pointer again.
  if (!map) return false;
  const int id = map->bodyId;
  if (id < 1 || id > VaMaxBodyId) {
    VtReportError("Invalid body id %d for a body map.", id);
    delete map;
    return false;
  }
  if (bodyMap(id)) {
    VtReportError("There is already a body map for body id %d.", id);
    delete map;
    return false;
  }
  // The body id is the index itself: adding body 7 to an empty table makes 8 slots, with null in 0
  // to 6.
  if (id >= bodyMapsById.count()) bodyMapsById.setCount(id + 1, nullptr);
  bodyMapsById[id] = map;
  bodyMaps.append(map);
  return true;
}

VaUnlockedBodyMap* VaGraphicMapping::addBodyMapCopy(const VaUnlockedBodyMap& map) {
  VaUnlockedBodyMap* copy = new VaUnlockedBodyMap(map);
  // insertBodyMap has already deleted a refused copy, so there is nothing to free here. A returned
  // pointer still belongs to the mapping.
  return insertBodyMap(copy) ? copy : nullptr;
}

VaUnlockedBodyMap* VaGraphicMapping::addBodyMap(const VaUnlockedBodyMap& map) {
  VaUnlockedBodyMap* copy = addBodyMapCopy(map);
  updateNumSysVars();
  return copy;
}

void VaGraphicMapping::bodyIds(VtDArray<int>& out) const {
  out.setCount(0);
  for (const VaUnlockedBodyMap* m : bodyMaps) out.append(m->bodyId);
}

void VaGraphicMapping::changeBodyId(int oldId, int newId) {
  VaUnlockedBodyMap* m = bodyMap(oldId);
  // Each of these cases leaves the mapping as it is, without a message. Taking an id in use would
  // push that body's map out of bodyMapsById while bodyMaps still lists it.
  if (oldId == newId || !m || newId < 1 || newId > VaMaxBodyId || bodyMap(newId)) return;
  bodyMapsById[oldId] = nullptr;
  if (newId >= bodyMapsById.count()) bodyMapsById.setCount(newId + 1, nullptr);
  bodyMapsById[newId] = m;
  m->bodyId = newId;
}

void VaGraphicMapping::removeBodyMap(int id) {
  VaUnlockedBodyMap* m = bodyMap(id);
  if (!m) return;
  bodyMapsById[id] = nullptr;
  for (int i = 0; i < bodyMaps.count(); ++i)
    if (bodyMaps[i] == m) {
      bodyMaps.removeAt(i);
      break;
    }
  delete m;
}

void VaGraphicMapping::removeUndrivenBodyMaps() {
  // The ids are gathered first because removeBodyMap takes entries out of bodyMaps, which the
  // first loop walks.
  VtDArray<int> undriven;
  for (const VaUnlockedBodyMap* m : bodyMaps)
    if (!m->hasUnlockedTranslation() && !m->hasUnlockedRotation()) undriven.append(m->bodyId);
  for (int id : undriven) removeBodyMap(id);
}

// -------------------------------------------------------- system variables

void VaGraphicMapping::updateNumSysVars() {
  int largest = 0;
  for (const VaUnlockedBodyMap* m : bodyMaps) {
    VtDArray<int> ids;
    m->sysVarIds(ids);
    for (int id : ids) largest = std::max(largest, id);
    for (const VaBodyMapAttribute& a : m->attributes) largest = std::max(largest, int(a.sysVarId));
    largest = std::max({largest, int(m->scaleXSysVarId), int(m->scaleYSysVarId), int(m->scaleZSysVarId)});
  }
  for (const VaBlendEffectMap& b : blendEffectMaps)
    for (const VaBlendEffectSlider& s : b.sliders) largest = std::max(largest, int(s.sysVarId));
  numSysVars = largest;
}

void VaGraphicMapping::usedSysVarIds(VtDArray<int>& out) const {
  // The set drops repeats and sorts, so the ids come out ascending; compactSysVarIds relies on
  // this to keep the variables in their old order.
  std::set<int> used;
  for (const VaUnlockedBodyMap* m : bodyMaps) {
    VtDArray<int> ids;
    m->sysVarIds(ids);
    used.insert(ids.begin(), ids.end());
  }
  out.setCount(0);
  for (int id : used) out.append(id);
}

// Numbers the variables used by body maps from 1 without gaps. Used ids 2, 5 and 9 become 1, 2 and
// 3, and the returned list {2, 5, 9} gives the old id for each new one, the form that
// VaFrame::remapSysVars takes to bring frames along.
VtDArray<int> VaGraphicMapping::compactSysVarIds() {
  VtDArray<int> used;
  usedSysVarIds(used);
  int size = numSysVars;
  for (int id : used) size = std::max(size, id);
  VtDArray<int> table(size, 0);
  for (int k = 0; k < used.count(); ++k)
    if (used[k] >= 1) table[used[k] - 1] = k + 1;
  renumberSysVars(table);
  updateNumSysVars();
  return used;
}

// map runs from old to new: entry k - 1 holds the new id of variable k. That is the reverse of the
// list compactSysVarIds returns. Slider ids outside 1 to map.count() stay as they are.
void VaGraphicMapping::renumberSysVars(const VtArray<int>& map) {
  for (VaUnlockedBodyMap* m : bodyMaps) m->renumberSysVars(map);
  for (VaBlendEffectMap& b : blendEffectMaps)
    for (VaBlendEffectSlider& s : b.sliders)
      if (s.sysVarId >= 1 && s.sysVarId <= map.count()) s.sysVarId = map[s.sysVarId - 1];
}

void VaGraphicMapping::bodiesUsingSysVar(VtDArray<int>& out, int id) const {
  out.setCount(0);
  if (id == 0) return;
  for (const VaUnlockedBodyMap* m : bodyMaps)
    if (m->usesSysVar(id)) out.append(m->bodyId);
}

void VaGraphicMapping::transformsUsingSysVar(VaUnlockedTransformList& out, int id) const {
  for (const VaUnlockedBodyMap* m : bodyMaps) m->transformsUsingSysVar(id, out);
}

void VaGraphicMapping::bodiesSharingSysVars(const VaUnlockedTransform& t, VtDArray<int>& out) const {
  std::set<int> bodies;
  const VtDArray<int> ids = VaTransformSysVarIds(t);
  for (const VaUnlockedBodyMap* m : bodyMaps)
    for (const VaUnlockedTransform* other : *m) {
      // t is recognised by address, so it has to be the mapping's own transform; a copy would be
      // compared with its original. Other transforms of the same body are compared too, so t's own
      // body can be in the result.
      if (other == &t) continue;
      for (int id : ids)
        if (other->usesSysVar(id)) bodies.insert(m->bodyId);
    }
  out.setCount(0);
  for (int b : bodies) out.append(b);
}

bool VaGraphicMapping::sharesSysVars(const VaUnlockedTransform& t) const {
  VtDArray<int> bodies;
  bodiesSharingSysVars(t, bodies);
  return bodies.count() > 0;
}

// ----------------------------------------------------- blends and includes

int VaGraphicMapping::sliderSysVarId(const VtStr& slider, const VtStr& group) const {
  // Several maps may carry the same group: the search goes on through later ones until the slider
  // turns up. 0 means it was not found.
  for (const VaBlendEffectMap& b : blendEffectMaps) {
    if (b.sliderGroup != group) continue;
    for (const VaBlendEffectSlider& s : b.sliders)
      if (s.name == slider) return s.sysVarId;
  }
  return 0;
}

VaBlendEffectMap* VaGraphicMapping::findBlendEffectMap(const VtStr& group) {
  for (VaBlendEffectMap& b : blendEffectMaps)
    if (b.sliderGroup == group) return &b;
  return nullptr;
}

void VaGraphicMapping::removeBlendEffectMaps(const VtStr& group) {
  for (int i = blendEffectMaps.count() - 1; i >= 0; --i)
    if (blendEffectMaps[i].sliderGroup == group) blendEffectMaps.removeAt(i);
}

void VaGraphicMapping::addInclude(const VtStr& fileName, int bodyIdOffset, int sysVarIdOffset) {
  VaMappingInclude inc;
  inc.fileName = fileName;
  inc.bodyIdOffset = bodyIdOffset;
  inc.sysVarIdOffset = sysVarIdOffset;
  includes.append(inc);
}

// ------------------------------------------------- comparison and merging

bool VaGraphicMapping::operator==(const VaGraphicMapping& other) const {
  // Body maps are matched by body id, so the order of adding makes no difference, while the other
  // three lists must agree position by position. numSysVars takes no part.
  if (bodyMaps.count() != other.bodyMaps.count()) return false;
  for (const VaUnlockedBodyMap* m : bodyMaps) {
    const VaUnlockedBodyMap* o = other.bodyMap(m->bodyId);
    if (!o || !(*m == *o)) return false;
  }
  for (const VaUnlockedBodyMap* o : other.bodyMaps)
    if (!bodyMap(o->bodyId)) return false;
  if (blendEffectMaps.count() != other.blendEffectMaps.count() ||
      materialTextureIndexMaps.count() != other.materialTextureIndexMaps.count() ||
      includes.count() != other.includes.count())
    return false;
  for (int i = 0; i < blendEffectMaps.count(); ++i)
    if (!(blendEffectMaps[i] == other.blendEffectMaps[i])) return false;
  for (int i = 0; i < materialTextureIndexMaps.count(); ++i)
    if (!(materialTextureIndexMaps[i] == other.materialTextureIndexMaps[i])) return false;
  for (int i = 0; i < includes.count(); ++i)
    if (!(includes[i] == other.includes[i])) return false;
  return true;
}

bool VaGraphicMapping::merge(const VaGraphicMapping& other, int bodyIdOffset, int sysVarIdOffset) {
  if (&other == this) return false;
  if (sysVarIdOffset < 0) sysVarIdOffset = numSysVars;
  // With 10 variables here, offset 9 would put the other's variable 1 on id 10, which is taken;
  // offset 10 starts at 11. A larger offset passes this test and leaves a gap. The sum is long
  // long so that a huge offset cannot overflow.
  if (other.numSysVars >= 1 && (long long)sysVarIdOffset + 1 <= numSysVars) {
    VtReportError("The resulting mapping would have overlapping system variable ids.");
    return false;
  }
  // The ids the other mapping's variables take here stay within a motion's reach.
  const long long highest = (long long)sysVarIdOffset + (other.numSysVars > 0 ? other.numSysVars : 0);
  if (highest > VaMaxSysVars) {
    VtReportError("The resulting system variable id %lld would be invalid.", highest);
    return false;
  }
  VtDArray<int> table(other.numSysVars > 0 ? other.numSysVars : 0, 0);
  for (int k = 1; k <= other.numSysVars; ++k) table[k - 1] = sysVarIdOffset + k;
  for (const VaUnlockedBodyMap* m : other.bodyMaps) {
    const long long id = (long long)bodyIdOffset + m->bodyId;
    if (id < 1 || id > VaMaxBodyId) {
      VtReportError("The resulting body id %lld would be invalid.", id);
      return false;
    }
    if (bodyMap(int(id))) {
      VtReportError("The resulting mapping would contain two mappings for body id %d.", int(id));
      return false;
    }
    // The ids are changed in a copy because other must stay as it is; bodyId has to be set before
    // the insertion, which files the map under it.
    VaExtBodyMap copy(*m);
    copy.bodyId = int(id);
    copy.renumberSysVars(table);
    addBodyMapCopy(copy);
  }
  updateNumSysVars();
  return true;
}

bool VaGraphicMapping::assignAndMerge(const VaGraphicMapping& first, const VaGraphicMapping& second,
                                      int bodyIdOffset, int sysVarIdOffset) {
  if (&second == this) {
    // The assignment below would overwrite second before merge reads it. first may be this
    // mapping, as operator= then returns at once.
    const VaGraphicMapping copy(second);
    return assignAndMerge(first, copy, bodyIdOffset, sysVarIdOffset);
  }
  *this = first;
  clearIncludes();
  return merge(second, bodyIdOffset, sysVarIdOffset);
}

namespace {

const char* bodyName(const VaGraphicModelData* model, int id) {
  if (!model || id < 0 || id >= model->bodies.count() || !model->bodies[id]) return nullptr;
  return model->bodies[id]->name().chars();
}

}  // namespace

bool VaGraphicMapping::sameTransforms(const VaGraphicMapping& other, const VaGraphicModelData* model) const {
  // The test is one-sided: a body that other lacks is passed over, but a body that only other has
  // is an error. With equal maps, bodies {1, 2} against {1} pass, while {1} against {1, 2} fail.
  std::set<int> matched;
  for (const VaUnlockedBodyMap* m : bodyMaps) {
    const VaUnlockedBodyMap* o = other.bodyMap(m->bodyId);
    if (!o) continue;
    if (!(*m == *o)) {
      if (const char* name = bodyName(model, m->bodyId))
        VtReportError("The transformations do not match for body \"%s\".", name);
      else
        VtReportError("The transformations do not match for body with id of %d.", m->bodyId);
      return false;
    }
    matched.insert(m->bodyId);
  }
  for (const VaUnlockedBodyMap* o : other.bodyMaps) {
    if (matched.count(o->bodyId)) continue;
    if (const char* name = bodyName(model, o->bodyId))
      VtReportError("The source model has extra transformations for body \"%s\".", name);
    else
      VtReportError("The source model has extra transformations for body with id of %d.", o->bodyId);
    return false;
  }
  return true;
}

// ------------------------------------------------------------ with locks

VtDArray<int> VaLoadedMapping::lockedDofCodes(int bodyId) const {
  VtDArray<int> out;
  const VaUnlockedBodyMap* m = bodyMap(bodyId);
  if (!m || !lockedVariables.active) return out;
  for (const VaUnlockedTransform* t : *m) {
    const VtDArray<int> ids = VaTransformSysVarIds(*t);
    if (ids.count() == 0) continue;
    // A combination counts as locked when all its variables are: one of variables 4 and 7 with
    // only 4 locked is not listed. Transforms without variables were skipped above, or they would
    // pass as locked.
    bool all = true;
    for (int id : ids)
      if (!lockedVariables.isLocked(id)) all = false;
    if (all) out.append(t->dofCode());
  }
  return out;
}

VtDArray<int> VaLoadedMapping::lockedSysVarIdsOfBody(int bodyId) const {
  VtDArray<int> out;
  const VaUnlockedBodyMap* m = bodyMap(bodyId);
  if (!m) return out;
  VtDArray<int> ids;
  m->sysVarIds(ids);
  for (int id : ids)
    if (lockedVariables.isLocked(id)) out.append(id);
  return out;
}

void VaLoadedMapping::bodiesUsingFreeSysVar(VtDArray<int>& out, int id) const {
  out.setCount(0);
  if (lockedVariables.isLocked(id)) return;
  bodiesUsingSysVar(out, id);
}
