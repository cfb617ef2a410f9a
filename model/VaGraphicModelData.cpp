/*
 * Builds, copies, searches and edits the in-memory model. A body's id is also its slot in the
 * bodies array, and that rule ties the rest together: parents, elements and copies all find their
 * body by number. An element is owned by the model-wide array of its kind, while the body's list
 * holds a second pointer to it, so adding and removing must update both. Bodies therefore have to
 * exist before their elements are added.
 */
#include "model/VaGraphicModelData.h"

#include <vector>

#include "model/VaOwnedList.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Null entries are fine, as delete ignores them. The array is emptied afterwards so that no
// dangling pointers stay in it.
template <class T>
void deleteArray(VtDArray<T*>& a) {
  for (T* e : a) delete e;
  a.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, copy and destruction

VaGraphicModelData::VaGraphicModelData(const VaGraphicModelData& o)
    : combineVertexNormals(o.combineVertexNormals),
      lengthUnit(o.lengthUnit),
      lengthScale(o.lengthScale),
      angleUnit(o.angleUnit),
      angleScale(o.angleScale) {
  *this = o;
}

VaGraphicModelData::~VaGraphicModelData() {
  clear();
  marker = 0;
}

// Elements are deleted through the model's arrays and not through the body lists, so an element
// referred to from both places is freed once.
void VaGraphicModelData::clear() {
  deleteArray(bodies);
  deleteArray(bones);
  VaDeleteAll(lightingModels);
  VaDeleteAll(lights);
  VaDeleteAll(materials);
  deleteArray(tMeshes);
  deleteArray(texturedTMeshes);
  deleteArray(polygons);
  deleteArray(texturedPolygons);
  deleteArray(flexiblePolygons);
  deleteArray(lines);
  deleteArray(muscles);
  VaDeleteAll(sliderGroups);
}

namespace {

// Copies every element of one kind and hands each to the body its body id
// names (when that body exists).
template <class T, class Add>
void copyElements(VtDArray<T*>& to, const VtDArray<T*>& from, VtDArray<VaBody*>& bodies, Add add) {
  to.reallocate(from.count());
  for (int i = 0; i < from.count(); ++i) {
    // Null slots are copied as null, so an element keeps the position it had in the source array.
    T* e = from[i] ? new T(*from[i]) : nullptr;
    to[i] = e;
    // An element whose body id names no body is still copied into the model's array; it just
    // appears in no body's list.
    if (e && e->bodyId >= 0 && e->bodyId < bodies.count() && bodies[e->bodyId]) add(bodies[e->bodyId], e);
  }
}

}  // namespace

VaGraphicModelData& VaGraphicModelData::operator=(const VaGraphicModelData& o) {
  // Without this test a self-assignment would delete its own source in clear().
  if (this == &o) return *this;
  clear();
  fileVersion = o.fileVersion;
  combineVertexNormals = o.combineVertexNormals;
  const int n = o.bodies.count();
  bodies.setCount(n);
  for (int i = 0; i < n; ++i) {
    bodies[i] = nullptr;
    // The body is built field by field because the source's parent, child and element pointers
    // refer to objects of the other model. The links and lists are filled below from the copies.
    if (const VaBody* s = o.bodies[i]) {
      auto* b = new VaBody;
      b->setId(s->id());
      b->setName(s->name());
      b->setCoordSystem(s->coordSystem());
      // The drawing applies the scale; a copy must keep it.
      b->setScale(s->scale());
      bodies[i] = b;
    }
  }
  // Linking needs a second pass, since a parent may have a higher id than its child: body 2 under
  // body 5 can be linked only once slot 5 is filled. Body 0 is the root and is left without a
  // parent.
  for (int i = 1; i < n; ++i) {
    VaBody* b = bodies[i];
    if (!b) continue;
    const int p = o.bodies[i]->parentId();
    b->setParentId(p);
    // The parent id is kept even when its slot is empty or out of range; only the pointers are
    // left unset.
    if (p >= 0 && p < n && bodies[p]) {
      b->setParent(bodies[p]);
      bodies[p]->addChild(b);
    }
  }
  VaAppendCopies(lightingModels, o.lightingModels);
  VaAppendCopies(lights, o.lights);
  VaAppendCopies(materials, o.materials);
  VaAppendCopies(sliderGroups, o.sliderGroups);
  // From here on each copy is attached to the new body in the slot of its body id, so all bodies
  // must be in place by now.
  copyElements(polygons, o.polygons, bodies, [](VaBody* b, VaPolygon* e) { b->addPolygon(e); });
  copyElements(bones, o.bones, bodies, [](VaBody* b, VaBone* e) { b->addBone(e); });
  copyElements(texturedPolygons, o.texturedPolygons, bodies,
               [](VaBody* b, VaTexturedPolygon* e) { b->addTexturedPolygon(e); });
  copyElements(flexiblePolygons, o.flexiblePolygons, bodies,
               [](VaBody* b, VaFlexiblePolygon* e) { b->addFlexiblePolygon(e); });
  copyElements(tMeshes, o.tMeshes, bodies, [](VaBody* b, VaTMesh* e) { b->addTMesh(e); });
  copyElements(texturedTMeshes, o.texturedTMeshes, bodies,
               [](VaBody* b, VaTexturedTMesh* e) { b->addTexturedTMesh(e); });
  copyElements(lines, o.lines, bodies, [](VaBody* b, VaLine* e) { b->addLine(e); });
  // Muscles are held by the model alone and are attached to no body.
  muscles.reallocate(o.muscles.count());
  for (int i = 0; i < o.muscles.count(); ++i)
    muscles[i] = o.muscles[i] ? new VaMuscle(*o.muscles[i]) : nullptr;
  // Trimming waits until all lists are complete, so it is done once per body and not once per
  // element.
  for (VaBody* b : bodies)
    if (b) b->trimLists();
  return *this;
}

// ---------------------------------------------------------------------------
// Adding

VaBody* VaGraphicModelData::addBody(const VaBody& body) {
  const int id = body.id();
  if (id < 0 || id > VaMaxBodyId) {
    VtReportError("Body id %d is outside the range 0 to %d.", id, VaMaxBodyId);
    return nullptr;
  }
  if (id < bodies.count() && bodies[id]) {
    VtReportError("The model already holds a body with id %d.", id);
    return nullptr;
  }
  // The model stores its own copy; the caller keeps the body it passed in.
  auto* copy = new VaBody(body);
  if (id != 0) {
    // The link is made only if the parent is already in its slot, so parents should be added
    // before their children. The new body is not stored yet, so one that names itself as parent
    // finds no body there and stays unlinked.
    const int p = copy->parentId();
    if (p >= 0 && p < bodies.count() && bodies[p]) {
      copy->setParent(bodies[p]);
      bodies[p]->addChild(copy);
    }
  }
  // Skipped slots are filled with null: adding id 5 to an array of 2 makes the count 6 and leaves
  // slots 2 to 4 empty.
  if (id >= bodies.count()) bodies.setCount(id + 1, nullptr);
  bodies[id] = copy;
  return copy;
}

// The local body is only a template. addBody checks the id, links the parent and stores a copy, so
// its refusals come back from here as null.
VaBody* VaGraphicModelData::createBody(int id, int parentId, const char* name, const VtCoordSystem& cs) {
  VaBody b;
  b.setId(id);
  b.setParentId(parentId);
  b.setName(name);
  b.setCoordSystem(cs);
  return addBody(b);
}

// Fills slot 0 with a root that has no parent and a default coordinate system. Null, with an
// error, when slot 0 is already taken.
VaBody* VaGraphicModelData::addReferenceSystemZero() {
  return createBody(0, -1, "ReferenceSystemZero", VtCoordSystem());
}

// The id is taken as given, with no check against the materials already held. The returned pointer
// stays owned by the model.
VaMaterial* VaGraphicModelData::addMaterial(const VaMaterial& material) {
  auto* m = new VaMaterial(material);
  materials.append(m);
  return m;
}

void VaGraphicModelData::addLightingModel(const VaLightingModel& model) {
  lightingModels.append(new VaLightingModel(model));
}

void VaGraphicModelData::addLight(const VaLight& light) { lights.append(new VaLight(light)); }

VaBody* VaGraphicModelData::bodyForElement(int slot) const {
  if (slot >= 0 && slot < bodies.count() && bodies[slot]) return bodies[slot];
  // An element without its body would break copies and writers.
  VtReportError("The model holds no body %d for the element.", slot);
  return nullptr;
}

bool VaGraphicModelData::addBone(const VaBone& bone) {
  VaBody* b = bodyForElement(bone.bodyId);
  if (!b) return false;
  auto* e = new VaBone(bone);
  bones.append(e);
  b->addBone(e);
  b->trimLists();
  return true;
}

namespace {

// A null body means bodyForElement has already reported the error, so nothing is added here. The
// slot chooses the body list, but nothing here writes the element's bodyId; since operator= and
// _extractElements go by bodyId, the caller must make the two agree.
template <class T, class Add>
T* addElement(VaBody* body, VtDArray<T*>& list, const T& element, Add add) {
  if (!body) return nullptr;
  T* e = new T(element);
  list.append(e);
  add(body, e);
  body->trimLists();
  return e;
}

}  // namespace

VaPolygon* VaGraphicModelData::addPolygon(int slot, const VaPolygon& p) {
  return addElement(bodyForElement(slot), polygons, p, [](VaBody* b, VaPolygon* e) { b->addPolygon(e); });
}

VaTexturedPolygon* VaGraphicModelData::addTexturedPolygon(int slot, const VaTexturedPolygon& p) {
  return addElement(bodyForElement(slot), texturedPolygons, p,
                    [](VaBody* b, VaTexturedPolygon* e) { b->addTexturedPolygon(e); });
}

VaTMesh* VaGraphicModelData::addTMesh(int slot, const VaTMesh& m) {
  return addElement(bodyForElement(slot), tMeshes, m, [](VaBody* b, VaTMesh* e) { b->addTMesh(e); });
}

VaTexturedTMesh* VaGraphicModelData::addTexturedTMesh(int slot, const VaTexturedTMesh& m) {
  return addElement(bodyForElement(slot), texturedTMeshes, m,
                    [](VaBody* b, VaTexturedTMesh* e) { b->addTexturedTMesh(e); });
}

VaLine* VaGraphicModelData::addLine(int slot, const VaLine& l) {
  return addElement(bodyForElement(slot), lines, l, [](VaBody* b, VaLine* e) { b->addLine(e); });
}

// The old groups are deleted before the new ones are copied, so the list passed in must not be the
// model's own or share its groups.
void VaGraphicModelData::setSliderGroups(const VtList<VaMDSliderGroup*>& groups) {
  VaDeleteAll(sliderGroups);
  appendSliderGroups(groups);
}

void VaGraphicModelData::setSliderGroups(const VtDArray<VaMDSliderGroup*>& groups) {
  VaDeleteAll(sliderGroups);
  for (VaMDSliderGroup* g : groups) sliderGroups.append(g ? new VaMDSliderGroup(*g) : nullptr);
}

void VaGraphicModelData::appendSliderGroups(const VtList<VaMDSliderGroup*>& groups) {
  VaAppendCopies(sliderGroups, groups);
}

// ---------------------------------------------------------------------------
// Look-ups

VaBody* VaGraphicModelData::bodyByName(const char* name) const {
  // The scan runs in id order, so of several bodies with the same name the one with the lowest id
  // is returned.
  for (VaBody* b : bodies)
    if (b && b->name() == name) return b;
  return nullptr;
}

VaMaterial* VaGraphicModelData::materialById(int id) const {
  return VaFindFirst(materials, [id](VaMaterial* m) { return m->id == id; });
}

VaMaterial* VaGraphicModelData::materialByName(const char* name) const {
  return VaFindFirst(materials, [name](VaMaterial* m) { return m->name == name; });
}

// Returns 0 for no match, a value firstFreeMaterialId never hands out.
int VaGraphicModelData::findEqualMaterialId(const VaMaterial& material, bool compareTextures) const {
  VaMaterial* m = VaFindMatchingMaterial(materials, material, compareTextures);
  return m ? m->id : 0;
}

// Starts at 0, so a model without materials, or with negative ids only, gives 0.
int VaGraphicModelData::highestMaterialId() const {
  int highest = 0;
  VaForEach(materials, [&](VaMaterial* m) {
    if (m && m->id > highest) highest = m->id;
  });
  return highest;
}

// The set yields the used ids in ascending order, and the first one that differs from the running
// count marks a gap. With 1, 2 and 4 in use the count reaches 3, meets 4 and 3 is returned;
// without a gap the result is one past the highest. Ids of 0 or below are left out because they
// would end the comparison at once.
int VaGraphicModelData::firstFreeMaterialId() const {
  std::set<int> used;
  VaForEach(materials, [&](VaMaterial* m) {
    if (m && m->id > 0) used.insert(m->id);
  });
  int id = 1;
  for (int u : used) {
    if (u != id) break;
    ++id;
  }
  return id;
}

namespace {

// The start body's own name is not inserted, so called on body 0 this leaves out the root. Equal
// names collapse to one entry in the set.
void collectNames(const VaBody* body, std::set<VtStr>& names) {
  for (int i = 0; i < body->numChildren(); ++i) {
    const VaBody* c = body->child(i);
    if (!c) continue;
    names.insert(c->name());
    collectNames(c, names);
  }
}

}  // namespace

void VaGraphicModelData::collectBodyNames(std::set<VtStr>& names) const {
  if (bodies.count() == 0 || !bodies[0]) return;
  collectNames(bodies[0], names);
}

// Appends one name per texture, so an image shared by several materials is listed several times.
void VaGraphicModelData::collectTextureFileNames(VtList<VtStr>& names) const {
  VaForEach(materials, [&](VaMaterial* m) {
    if (m)
      for (const VaTexture& t : m->textures) names.append(t.imageFile);
  });
}

void VaGraphicModelData::copyBodyObjects(VaBodyObjTable& table) const {
  VaBodyObjTable plain;
  plain.bodies.setCount(bodies.count());
  for (int i = 0; i < bodies.count(); ++i) plain.bodies[i] = bodies[i] ? new VaBodyObj(*bodies[i]) : nullptr;
  // The scale is reset on the plain copies before they are handed to the table, so the model's own
  // bodies keep theirs.
  for (VaBodyObj* b : plain.bodies)
    if (b) b->setScale(1.0f);
  table.assign(plain);
}

// ---------------------------------------------------------------------------
// Model-wide operations

void VaGraphicModelData::_linkParents() {
  // Derives the parent pointers from the stored parent ids; a missing parent gives null. Child
  // lists are not touched, and neither is body 0.
  const int n = bodies.count();
  for (int i = 1; i < n; ++i) {
    VaBody* b = bodies[i];
    if (!b) continue;
    const int p = b->parentId();
    b->setParent(p >= 0 && p < n ? bodies[p] : nullptr);
  }
}

int VaGraphicModelData::numBodies() const {
  int n = 0;
  for (int i = 1; i < bodies.count(); ++i)
    if (bodies[i]) ++n;
  return n;
}

// Depth first in child order, with a stack of its own so that a chain of
// any length is walked.
void VaCollectLeafBodies(VaBody* body, VtList<VaBody*>& leaves) {
  // The start body must not be null. Without children it is itself the one leaf.
  std::vector<VaBody*> stack{body};
  while (!stack.empty()) {
    VaBody* b = stack.back();
    stack.pop_back();
    if (b->numChildren() == 0) {
      leaves.append(b);
      continue;
    }
    // Children are pushed last to first because the stack reverses them: for children A and B, B
    // goes on first and A is popped and walked first.
    for (int i = b->numChildren() - 1; i >= 0; --i)
      if (VaBody* c = b->child(i)) stack.push_back(c);
  }
}

void VaGraphicModelData::collectLeafBodies(VtList<VaBody*>& leaves) const {
  if (bodies.count() == 0 || !bodies[0]) return;
  VaCollectLeafBodies(bodies[0], leaves);
}

// Moves the pointers and with them the ownership; parent and child links stay as they are. Both
// arrays must already reach to the highest id in the subtree, and whatever the target held in
// those slots is overwritten.
void VaMoveBodySubtree(VtDArray<VaBody*>& from, VtDArray<VaBody*>& to, VaBody* body) {
  from[body->id()] = nullptr;
  to[body->id()] = body;
  for (int i = 0; i < body->numChildren(); ++i)
    if (VaBody* c = body->child(i)) VaMoveBodySubtree(from, to, c);
}

// Both slots must hold a body. The ids and the slots change together, which keeps each body in the
// slot of its id.
void VaGraphicModelData::swapBodyIds(int a, int b) {
  VaBody* p = bodies[a];
  VaBody* q = bodies[b];
  p->setId(b);
  q->setId(a);
  bodies[b] = p;
  bodies[a] = q;
}

// Each ancestor is multiplied on the right: for body 3 under body 2 under body 0 the result is m ·
// cs3 · cs2. A null body or body 0 leaves m unchanged. The step limit allows at least as many
// steps as there are ids above 0, so it does not cut short a proper chain.
void VaMultiplyToRoot(VtCoordSystem& m, const VaBody* body) {
  // Bounded, so that a hand-linked cycle cannot hang the walk.
  for (int steps = 0; body && body->id() != 0 && steps <= VaMaxBodyId; ++steps) {
    m *= body->coordSystem();
    body = body->parent();
  }
}

// Counts polygons, textured polygons, both kinds of mesh, and lines. collectVertexPointers sizes
// its output by this number, so the two must cover the same kinds.
int VaGraphicModelData::numVertices() const {
  long long n = 0;
  for (VaPolygon* p : polygons)
    if (p) n += p->vertices.count();
  for (VaTexturedPolygon* p : texturedPolygons)
    if (p) n += p->vertices.count();
  for (VaTMesh* m : tMeshes)
    if (m) n += m->vertices.count();
  for (VaTexturedTMesh* m : texturedTMeshes)
    if (m) n += m->vertices.count();
  for (VaLine* l : lines)
    if (l) n += l->vertices.count();
  return int(n);
}

// The pointers lead into the elements' own vertex arrays, so they hold only until an element is
// deleted or its array is reallocated. They follow the order of the loops below, kind by kind.
void VaGraphicModelData::collectVertexPointers(VtDArray<VaVertex*>& out) const {
  out.setCount(numVertices());
  int k = 0;
  auto take = [&](VtDArray<VaVertex>& v) {
    for (VaVertex& x : v) out[k++] = &x;
  };
  for (VaPolygon* p : polygons)
    if (p) take(p->vertices);
  for (VaTexturedPolygon* p : texturedPolygons)
    if (p) take(p->vertices);
  for (VaTMesh* m : tMeshes)
    if (m) take(m->vertices);
  for (VaTexturedTMesh* m : texturedTMeshes)
    if (m) take(m->vertices);
  for (VaLine* l : lines)
    if (l) take(l->vertices);
}

// Each id is looked up once by its old value, so a map may exchange ids: with 1 to 2 and 2 to 1,
// an element with 1 ends at 2 and is not mapped back. Ids missing from the map stay as they are.
void VaRemapMaterialIds(VaBody* body, const std::map<int, int>& map) {
  auto remap = [&map](int32_t& id) {
    auto it = map.find(id);
    if (it != map.end()) id = it->second;
  };
  for (VaPolygon* p : body->polygons) remap(p->materialId);
  for (VaBone* b : body->bones) remap(b->materialId);
  for (VaTexturedPolygon* p : body->texturedPolygons) remap(p->materialId);
  for (VaTMesh* m : body->tMeshes) remap(m->materialId);
  for (VaTexturedTMesh* m : body->texturedTMeshes) remap(m->materialId);
  for (int i = 0; i < body->numChildren(); ++i)
    if (VaBody* c = body->child(i)) VaRemapMaterialIds(c, map);
}

// Both indexes must be valid. The model's last polygon moves into the gap, so positions change:
// removing position 1 of 5 puts the former number 4 there.
void VaGraphicModelData::removeBodyPolygon(int bodyIndex, int polygonIndex,
                                           VaElementIndexer<VaPolygon>* indexer) {
  VaBody* body = bodies[bodyIndex];
  VaPolygon* e = body->polygons[polygonIndex];
  body->removePolygon(polygonIndex);
  // Without an indexer the model's array is scanned for each removal. One passed in must describe
  // the current array; it is updated along with the removal, so it can serve for the next.
  VaElementSearchIndexer<VaPolygon> search(polygons);
  VaRemoveIndexedElement(polygons, e, indexer ? *indexer : search);
  // Deleted last, since the body's list and the indexer are still working with the pointer until
  // here.
  delete e;
}

// Follows the same order as removeBodyPolygon: out of the body's list, out of the model's array,
// then deleted.
void VaGraphicModelData::removeBodyTexturedPolygon(int bodyIndex, int polygonIndex,
                                                   VaElementIndexer<VaTexturedPolygon>* indexer) {
  VaBody* body = bodies[bodyIndex];
  VaTexturedPolygon* e = body->texturedPolygons[polygonIndex];
  body->removeTexturedPolygon(polygonIndex);
  VaElementSearchIndexer<VaTexturedPolygon> search(texturedPolygons);
  VaRemoveIndexedElement(texturedPolygons, e, indexer ? *indexer : search);
  delete e;
}

// These three delete what the caller's array points to and empty that array alone. Elements still
// listed in a model or body must be taken out there first.
void VaDeletePolygons(VtDArray<VaPolygon*>& polygons) { deleteArray(polygons); }
void VaDeleteTexturedPolygons(VtDArray<VaTexturedPolygon*>& polygons) { deleteArray(polygons); }
void VaDeleteBones(VtDArray<VaBone*>& bones) { deleteArray(bones); }

VaMDSliderGroup* VaGraphicModelData::findSliderGroup(const VtStr& name) const {
  return VaFindFirst(sliderGroups, [&](VaMDSliderGroup* g) { return g->name == name; });
}

void VaGraphicModelData::removeSliderGroup(const VtStr& name) {
  for (VtDLListCursor c(sliderGroups); !c.atEnd(); c.next()) {
    VaMDSliderGroup* g = *VtList<VaMDSliderGroup*>::item(c);
    if (g && g->name == name) {
      // Only the first group of that name goes. The return follows the erase directly, so the loop
      // never steps on from an item that has been removed.
      delete g;
      sliderGroups.erase(c);
      return;
    }
  }
}
