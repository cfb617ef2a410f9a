/*
 * Holds a solver set-up as four documents and carries out the edits that must reach more than one
 * of them. Loads and resets end by pointing the body definition at the current problem definition.
 * Marker and body edits go to the working data of the holders, by id or by name, and adding or
 * deleting markers touches the problem definition first and the body definition second. The
 * lookups answer an unknown id or name with a neutral value instead of an error.
 */
#include "setup/ProblemSetupData.h"

#include <unordered_map>

#include "model/VaBody.h"
#include "motion/VaFrame.h"

const char* const ProblemSetupRootBodyName = "ReferenceSystemZero";

namespace {

// A null name matches nothing, so it is never taken for the root body.
bool sameName(const VtStr& a, const char* b) { return !a.isNull() && a == VtStr(b); }

}  // namespace

ProblemSetupData::ProblemSetupData() {
  bindBodyDef();
  setDefaultSearchParams();
}

// The problem definition goes first because the body definition is read against it.
void ProblemSetupData::clear() {
  probDef.load(FileSource());
  bodyDef.load(FileSource(), *probDef.data);
  limits.load(FileSource());
  searchParams.load(FileSource());
  bindBodyDef();
  setDefaultSearchParams();
}

void ProblemSetupData::setDefaultSearchParams() {
  VhSearchData& s = *searchParams.data;
  s.value(1) = 0.05f;
  s.value(2) = 0.0f;
  s.value(3) = 0.001f;
  s.value(4) = 0.000001f;
}

// The saved copy, when there is one, is bound to the working problem definition too, not to that
// document's own saved copy.
void ProblemSetupData::bindBodyDef() {
  bodyDef.data->probDef = probDef.data;
  if (bodyDef.snapshot) bodyDef.snapshot->probDef = probDef.data;
}

bool ProblemSetupData::loadProbDef(const FileSource& source) {
  const bool ok = probDef.load(source);
  // A new problem definition replaces the one the body definition points at.
  bindBodyDef();
  return ok;
}

bool ProblemSetupData::loadBodyDef(const FileSource& source) {
  const bool ok = bodyDef.load(source, *probDef.data);
  // Runs even after a failed load, so the pointer is set whatever state the load left behind.
  bindBodyDef();
  return ok;
}

int ProblemSetupData::realMarkerCount() const { return probDef.data->realMarkers.count(); }

VhPDDRealMarker* ProblemSetupData::realMarker(int id) const { return probDef.data->findRealMarker(id); }

// Zero can mean either a weight of zero or an unknown id; realMarker tells the two apart.
float ProblemSetupData::realMarkerWeight(int id) const {
  const VhPDDRealMarker* m = realMarker(id);
  return m ? m->weight : 0.0f;
}

void ProblemSetupData::setRealMarkerWeight(int id, float weight) {
  if (VhPDDRealMarker* m = realMarker(id)) m->weight = weight;
}

VtStr ProblemSetupData::realMarkerBodyName(int id) const {
  const VhPDDRealMarker* m = realMarker(id);
  return m ? m->bodyName : VtStr();
}

void ProblemSetupData::setRealMarkerBodyName(int id, const VtStr& name) {
  if (VhPDDRealMarker* m = realMarker(id)) m->bodyName = name;
}

int ProblemSetupData::addRealMarker(const VtStr& bodyName, const VtPoint& position) {
  // The new marker goes right after the existing real ones: with 12 of them it gets id 13. This
  // relies on real markers being numbered from 1 without gaps.
  const int id = realMarkerCount() + 1;
  probDef.data->insertRealMarker(VhPDDRealMarker(id, 0, 2.0f, bodyName));
  VhBDMarker marker;
  marker.id = id;
  marker.x = float(position.x);
  marker.y = float(position.y);
  marker.z = float(position.z);
  bodyDef.data->insertRealMarker(marker);
  return id;
}

void ProblemSetupData::deleteMarkers(const VtArray<int>& ids) {
  // All removals come before the renumbering, since the ids are the old ones. Deleting 2 and 3
  // from 1 to 5 leaves 1, 4 and 5, which then become 1, 2 and 3; renumbering in between would make
  // 3 name the old marker 4.
  for (int id : ids) {
    probDef.data->removeRealMarker(id);
    bodyDef.data->removeRealMarker(id);
  }
  // The body definition follows the table from the problem definition rather than counting for
  // itself, which keeps ids matched across both.
  const VtDArray<int> table = probDef.data->renumberMarkers();
  bodyDef.data->renumberMarkers(table);
}

void ProblemSetupData::deleteMarker(int id) {
  VtArray<int> ids;
  ids.append(id);
  deleteMarkers(ids);
}

VtPoint ProblemSetupData::bodyDefMarkerPosition(int id) const {
  const VhBDMarker* m = bodyDef.data->findMarker(id);
  return m ? m->position() : VtPoint();
}

void ProblemSetupData::setBodyDefMarkerPosition(int id, const VtPoint& position) {
  VhBDMarker* m = bodyDef.data->findMarker(id);
  if (!m) return;
  m->x = float(position.x);
  m->y = float(position.y);
  m->z = float(position.z);
}

VhPDDBodyMap* ProblemSetupData::findBody(const VtStr& name) const {
  if (name.isNull()) return nullptr;
  return probDef.data->findBody(name.chars());
}

// True does not promise that findBody returns a body map, because the root name is accepted
// without a lookup.
bool ProblemSetupData::hasBody(const VtStr& name) const {
  return sameName(name, ProblemSetupRootBodyName) || findBody(name) != nullptr;
}

int ProblemSetupData::bodyGraphicsNumber(const VtStr& name) const {
  const VhPDDBodyMap* body = findBody(name);
  return body ? body->id : -1;
}

VhPDDBodyMap* ProblemSetupData::addBodyMap(const VtStr& name, const VtStr& parentName, int graphicsNumber) {
  return probDef.data->addBody(name, parentName, graphicsNumber);
}

void ProblemSetupData::addBodyDefBody(const VtStr& name, const VtCoordSystem& baseMatrix) {
  VhBDBody body;
  body.name = name;
  body.baseMatrix = baseMatrix;
  bodyDef.data->addBody(body);
}

void ProblemSetupData::addBody(const VaGenericBody& body) {
  VtCoordSystem cs;
  body.coordSystem(cs);
  // A body without a parent hangs from the reference system, as a root
  // body map does in a problem definition.
  const VaGenericBody* parent = body.parent();
  const VtStr parentName = parent ? parent->name() : VtStr(ProblemSetupRootBodyName);
  addBodyMap(body.name(), parentName, body.id());
  addBodyDefBody(body.name(), cs);
}

// The body definition is not touched, so its bodies stay as they were even when the new body maps
// name others.
void ProblemSetupData::importMapping(const VhProbDefData& other) {
  probDef.data->setSysVars(other.sysVars);
  probDef.data->setBodyMaps(other.bodyMaps);
}

VtDArray<VarInfo> ProblemSetupData::sysVarInfos(const VaFrame* frame, const VtArray<int>& ids) const {
  // Indexes the variables once for all requested ids. Should two share an id, emplace keeps the
  // first.
  std::unordered_map<int, const VhPDDSysVar*> byId;
  for (const VhPDDSysVar* v : probDef.data->sysVars)
    if (v) byId.emplace(v->id, v);
  VtDArray<VarInfo> result;
  result.setCount(ids.count());
  for (int i = 0; i < ids.count(); ++i) {
    VarInfo& info = result[i];
    info.id = ids[i];
    auto found = byId.find(info.id);
    if (found != byId.end()) info.name = found->second->description;
    // Ids count from 1 and frame values from 0, so id 3 reads values[2]. With 10 values, ids 0 and
    // 11 fail the check and keep a null value.
    if (frame && info.id >= 1 && info.id <= frame->values.count())
      info.value = frame->values[info.id - 1].value;
  }
  return result;
}
