/*
 * Owns the contents of a drawable model and answers questions about its bodies and materials.
 * Reading goes from open or read through readStream, which picks a reader by the file's version
 * and builds the model only if that reader added no error. A material's id is its table index plus
 * one and a body's id is its index, with body 0 as the reference body. Deleting a material leaves
 * a null slot so that the other ids stay good, which is why the loops here test for null.
 */
#include "animation/VagGraphicModel.h"

#include <ostream>

#include "animation/VagBody.h"
#include "animation/VagLight.h"
#include "animation/VagMaterial.h"
#include "animation/VagSliderGroup.h"
#include "animation/VgTexture.h"
#include "model/VaGraphicModelData.h"
#include "model/VaMaterial.h"
#include "model/VaPolygon.h"
#include "model/description/VaModelDescription.h"
#include "motion/VaGraphicScaling.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

VagGraphicModel::VagGraphicModel() = default;

VagGraphicModel::~VagGraphicModel() {
  clear();
  marker = 0;
}

// Can be called repeatedly, and the destructor relies on that. Bodies, which are matched to
// materials by pointer, go before the material tables.
void VagGraphicModel::clear() {
  muscles.deleteAll();
  lights.deleteAll();
  lightingModels.deleteAll();
  bodies.deleteAll();
  sliderGroups.deleteAll();
  isEmpty = true;
  delete bodyScaling;
  bodyScaling = nullptr;
  bodyCount = 0;
  primaryMaterials.deleteAll();
  materials.deleteAll();
}

// ---- Files ----

void VagGraphicModel::open(const VtStr& path) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Earlier messages are lost here, so a caller that needs them must set its chain aside first. A
  // file that cannot be opened leaves the model as it was.
  chain.clear();
  VtCompIFStream in;
  in.open(path, chain);
  if (chain.hasError()) return;
  if (!in.is_open()) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return;
  }
  VtStr directory = VtDirName(path);
  // A bare file name has no directory part, so its includes are looked up in the current
  // directory.
  if (directory.isNull() || directory.length() == 0) directory = VtStr(".");
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  readStream(in, directory, path);
  // A decompressor that fails late reports on the chain as the data ends.
  in.close();
  if (VtErrorAddedSince(mark)) {
    VtReportError("Unable to read \"%s\".", path.chars());
    clear();
  }
}

void VagGraphicModel::read(std::istream& in, const VtStr& directory, const VtStr& fileName) {
  VtGlobalExceptionHandler().clear();
  readStream(in, directory, fileName);
}

// Does not clear the chain; its callers have done so. Errors are judged from the mark on, after
// the header has been accepted.
void VagGraphicModel::readStream(std::istream& in, const VtStr& directory, const VtStr& fileName) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  float version = 0;
  if (!VaGraphicModelData::checkHeader(in, &version)) {
    VtReportError("File is not a valid %s.", "Vyr Graphic Model File");
    return;
  }
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  // The header has been consumed by now, so both readers go on behind it. A version 1.5 file is
  // read as plain model data, which has to be told the version, while 2.0 and later are read as a
  // description with includes.
  if (version < 2.0f) {
    VaGraphicModelData data;
    data.fileVersion = version;
    data.read(in);
    if (!VtErrorAddedSince(mark)) buildFromModelData(data);
  } else {
    VaModelDescription description;
    description.readContinuing(in, directory, true, fileName);
    if (!VtErrorAddedSince(mark)) buildFromDescription(description);
  }
}

// ---- Materials ----

VagMaterial* VagGraphicModel::material(int id) const {
  return id >= 1 && id <= materials.count() ? materials[id - 1] : nullptr;
}

// Takes the lowest free id and ignores the one in the given material. With slots 1 and 3 in use
// the new material gets 2; with 1 to 3 all in use the table grows and it gets 4.
int VagGraphicModel::addMaterial(const VaMaterial& m) {
  int id = 1;
  while (id <= materials.count() && materials[id - 1]) ++id;
  if (id > materials.count()) materials.setCount(id, nullptr);
  auto* made = new VagMaterial(m);
  made->id = id;
  materials[id - 1] = made;
  return id;
}

void VagGraphicModel::deleteMaterial(int id) {
  for (VagMaterial*& m : materials) {
    if (!m || m->id != id) continue;
    delete m;
    // The slot stays in the table, since removing it would shift the ids of the materials behind
    // it. addMaterial may use it again.
    m = nullptr;
    return;
  }
}

// Differs from numMaterials when there are gaps: ids 1 and 4 give 4 here and 2 there. An empty
// table gives 0.
int VagGraphicModel::maxMaterialId() const {
  int top = 0;
  for (const VagMaterial* m : materials)
    if (m && m->id > top) top = m->id;
  return top;
}

int VagGraphicModel::numMaterials() const {
  int n = 0;
  for (const VagMaterial* m : materials) n += m != nullptr;
  return n;
}

void VagGraphicModel::materialsNamed(const VtStr& name, VtList<VagMaterial*>& out) const {
  for (VagMaterial* m : materials)
    if (m && m->name == name) out.append(m);
}

void VagGraphicModel::materialList(VtList<VagMaterial*>& out) const {
  for (VagMaterial* m : materials)
    if (m) out.append(m);
}

bool VagGraphicModel::bodyUsesMaterial(int id, int bodyIndex) const {
  const VagBody* b = body(bodyIndex);
  if (!b) return false;
  // An id outside the table asks for elements without a material.
  return b->usesMaterial(id >= 1 && id <= materials.count() ? materials[id - 1] : nullptr);
}

bool VagGraphicModel::isMaterialUsed(int id) const {
  // Needed because bodyUsesMaterial passes null on for an unknown id or an empty slot, and would
  // then answer for elements that have no material.
  if (!material(id)) return false;
  for (int i = 0; i < bodies.count(); ++i)
    if (bodyUsesMaterial(id, i)) return true;
  return false;
}

void VagGraphicModel::purgeMaterials() {
  for (int i = 0; i < materials.count(); ++i) {
    if (!materials[i] || isMaterialUsed(i + 1)) continue;
    delete materials[i];
    materials[i] = nullptr;
  }
}

// The comparison works on model materials, so temporary copies are made of the drawable ones.
// Returns 0 when nothing matches, which is not a valid id.
int VagGraphicModel::matchingMaterialId(const VaMaterial& wanted, bool compareTextures) const {
  VtList<VaMaterial*> converted;
  for (const VagMaterial* m : materials) {
    if (!m) continue;
    auto* c = new VaMaterial;
    m->toModelMaterial(*c);
    converted.append(c);
  }
  const VaMaterial* found = VaFindMatchingMaterial(converted, wanted, compareTextures);
  // The id is read before the cleanup, because found points to one of the copies deleted below.
  const int id = found ? found->id : 0;
  while (converted.count() > 0) {
    // The list holds its own allocated copy of each pointer, so both the material and that copy
    // have to be deleted.
    auto** p = static_cast<VaMaterial**>(converted.remove(converted.lastNode()));
    delete *p;
    delete p;
  }
  return id;
}

bool VagGraphicModel::materialsValid() const {
  for (const VtDArray<VagMaterial*>* table : {&primaryMaterials, &materials})
    for (const VagMaterial* m : *table)
      if (m && m->marker != VagMaterial::kMarker) return false;
  return true;
}

bool VagGraphicModel::texturesModified() const {
  for (const VagMaterial* m : materials)
    if (m)
      for (const VgTexture* t : m->textures())
        if (t && t->isModified()) return true;
  return false;
}

void VagGraphicModel::updateTextureStamps() {
  for (VagMaterial* m : materials)
    if (m)
      for (VgTexture* t : m->textures())
        if (t) t->updateStamp();
}

// ---- GL preparation ----

int VagGraphicModel::numLightsOn() const {
  int n = 0;
  for (const VagLight* l : lights) n += l && l->on;
  return n;
}

// ---- Alpha overrides ----

bool VagGraphicModel::setAlphaOverride(float alpha) {
  bool changed = false;
  // The change is combined with |= so that the call is made on the remaining materials too; a
  // short-circuit test would stop at the first one changed. Materials with a display list are left
  // alone.
  for (VagMaterial* m : materials)
    if (m && m->displayList() == 0) changed |= m->setAlphaOverride(alpha);
  return changed;
}

bool VagGraphicModel::clearAlphaOverrides() {
  bool changed = false;
  // Reaches further than setAlphaOverride: the bodies' override materials are cleared as well,
  // whether or not they have a display list.
  for (VagBody* b : bodies)
    if (b && b->overrideMaterial) changed |= b->overrideMaterial->clearAlphaOverride();
  for (VagMaterial* m : materials)
    if (m && m->displayList() == 0) changed |= m->clearAlphaOverride();
  return changed;
}

bool VagGraphicModel::hasAlphaOverride() const {
  for (const VagBody* b : bodies)
    if (b && b->overrideMaterial && !b->overrideMaterial->alphaOverride().isNull()) return true;
  for (const VagMaterial* m : materials)
    if (m && m->displayList() == 0 && !m->alphaOverride().isNull()) return true;
  return false;
}

// ---- Bodies ----

VagBody* VagGraphicModel::findBody(const VtStr& name) const {
  for (VagBody* b : bodies)
    if (b && b->bodyName == name) return b;
  return nullptr;
}

// Starts at 1 because 0 belongs to the reference body. With bodies 0, 1 and 3 the answer is 2;
// without a gap it is the count, one past the last id.
int VagGraphicModel::firstFreeBodyId() const {
  for (int i = 1; i < bodies.count(); ++i)
    if (!bodies[i]) return i;
  return bodies.count();
}

void VagGraphicModel::topBodies(VtArray<VagBody*>& out) const {
  for (VagBody* b : bodies)
    if (b && b->parentId() == 0) out.append(b);
}

// The reference body is left out. Names shared by several bodies appear several times here, but
// once in the set of collectBodyNames.
void VagGraphicModel::bodyNames(VtList<VtStr>& out) const {
  for (const VagBody* b : bodies)
    if (b && b->id() != 0) out.append(b->bodyName);
}

void VagGraphicModel::collectBodyNames(std::set<VtStr>& out) const {
  for (const VagBody* b : bodies)
    if (b && b->id() != 0) out.insert(b->bodyName);
}

bool VagGraphicModel::hasElements() const {
  for (const VagBody* b : bodies)
    if (b && !b->elements.isEmpty()) return true;
  return false;
}

bool VagGraphicModel::hasBones() const {
  for (const VagBody* b : bodies)
    if (b && !b->bones.isEmpty()) return true;
  return false;
}

// Reads a flag on the reference body and does not search the others, so it is only as current as
// that flag.
bool VagGraphicModel::hasTransparentParts() const { return body(0) && body(0)->hasTransparentParts; }

bool VagGraphicModel::bodiesValid() const {
  for (const VagBody* b : bodies)
    if (b && b->magic != VagBody::kMagic) return false;
  return true;
}

// A model without a reference body counts as valid; otherwise the answer is left to body 0.
bool VagGraphicModel::isValid() const { return !body(0) || body(0)->isValid(); }

void VagGraphicModel::printBounds(std::ostream& out) const {
  for (VagBody* b : bodies)
    if (b) b->print(out);
}

// ---- Bulk operations ----

void VagGraphicModel::clearElements() {
  for (VagBody* b : bodies)
    if (b) b->clearElements();
}

// Unlike clearElements this takes the bones too. The bodies themselves, and so their ids and
// names, remain.
void VagGraphicModel::clearGeometry() {
  for (VagBody* b : bodies)
    if (b) {
      b->clearElements();
      b->clearBones();
    }
}

void VagGraphicModel::updateBones() {
  for (VagBody* b : bodies)
    if (b) b->updateBones();
}

void VagGraphicModel::setBoneSides(int sides) {
  for (VagBody* b : bodies)
    if (b) b->setBoneSides(sides);
}

void VagGraphicModel::clearOverrideMaterials() {
  for (VagBody* b : bodies)
    if (b) b->clearOverrideMaterial(false);
}

// Only the reference body is called from here; without it the visitor sees nothing.
void VagGraphicModel::visitVertices(VagVertexVisitor& visitor) {
  if (VagBody* root = body(0)) root->visitVertices(visitor);
}
