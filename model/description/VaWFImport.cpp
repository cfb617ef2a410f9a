// OBJ faces, free-form surfaces and curves into a body's geometry, by way of
// the model description.
#include <cmath>
#include <cstdint>
#include <string>

#include "capture/VhErrorScope.h"
#include "model/description/VaWFObjectFile.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"
#include "toolkit/math/VtNurbs.h"

namespace {

// Names that faces, surfaces or curves asked for and the library lacked. The list outlives a
// single import: VaWFMaterialResolver::materialId adds to it, and only a warning that is really
// issued empties it, so names held back by an early return turn up in a later report.
VtList<VtStr> gMissingNames;
bool gSuppressReport = false;

// Intervals per parameter direction, so there is one more sample than this. A curve becomes 21
// points and 20 line segments, a surface 21 x 21 = 441 samples and 20 x 20 x 2 = 800 triangles.
const int kSampleCount = 20;

}  // namespace

VtList<VtStr>& VaWFMissingMaterialNames() { return gMissingNames; }
void VaWFSuppressMissingMaterialReport(bool suppress) { gSuppressReport = suppress; }
bool VaWFMissingMaterialReportSuppressed() { return gSuppressReport; }

// ---- The file --------------------------------------------------------------

VaWFObjectFile& VaWFObjectFile::operator=(const VaWFObjectFile& other) {
  if (this != &other) {
    object = other.object;
    library = other.library;
  }
  return *this;
}

// Returns true on failure, the reverse of VaWFMaterialLib::readFile. The object must be read
// first, because its materialLibrary field decides which library is looked for.
bool VaWFObjectFile::read(const char* path, bool skipNormals) {
  VtExceptionHandler& handler = VtGlobalExceptionHandler();
  // The object reader starts on an empty chain: all it holds after is this read's.
  object.readFile(path, skipNormals);
  if (VtErrorAddedSince(nullptr)) return true;
  // A library that cannot be read is only a warning.
  readMaterialLibrary(path, handler);
  return false;
}

void VaWFObjectFile::readMaterialLibrary(const char* objPath, VtExceptionHandler& handler) {
  VtStr dir = VtDirName(VtStr(objPath));
  if (dir.isNull()) dir = ".";
  readMaterialLibraryFrom(dir, handler);
}

// With no library named, the default one is tried and its absence is passed over in silence.
// Otherwise the name is tried against the directory, then as it stands. For "x.mtl" and "/a/b"
// that is /a/b/x.mtl, then x.mtl from the working directory. If neither exists the first is kept,
// so that the read fails and the warning shows that path.
void VaWFObjectFile::readMaterialLibraryFrom(const VtStr& directory, VtExceptionHandler& handler) {
  VtStr candidate;
  if (object.materialLibrary.isNull()) {
    candidate = VaWFDefaultMaterialLibPath();
    if (!VtFileExists(candidate.chars())) return;
  } else {
    VtStr resolved = VtAbsolutePath(object.materialLibrary, VtAbsolutePath(directory));
    if (VtFileExists(resolved.chars()))
      candidate = resolved;
    else if (VtFileExists(object.materialLibrary.chars()))
      candidate = object.materialLibrary;
    else
      candidate = resolved;
  }
  // The library reader clears the process-wide chain it reports on: it runs
  // on a chain set aside, so the object's messages stay beneath its own.
  bool failed = false;
  {
    VhChainAside aside;
    library.readFile(candidate.chars());
    // The result has to be taken before the loop below turns the entries into warnings, and while
    // the reader's own chain is still in place. After either, the failure could no longer be told
    // from a mere warning.
    failed = VhHoldsError(VtGlobalExceptionHandler());
    // Turned into warnings, with the context below: the import goes on
    // without materials.
    if (failed)
      for (VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
        e->setWarning();
  }
  if (failed) {
    handler.addWarning("Unable to read material library '%s'.", candidate.chars());
    // A failed parse leaves the materials it had read up to the error. Dropping them means the
    // import uses the whole library or nothing of it.
    library.clear();
    return;
  }
  // This is the base for relative image names when materialId converts a material. It is the
  // directory passed in, which need not be the one where the library was found.
  library.directory = VtAbsolutePath(directory);
}

// ---- Small helpers ---------------------------------------------------------

VtStr VaBodyNameById(const VaGraphicModelData& model, int id) {
  // An id out of range and an empty slot both give a null name. checkBody relies on this to tell
  // whether the body exists, so a body whose own name is null counts as absent too.
  if (id < 0 || id >= model.bodies.count() || !model.bodies[id]) return VtStr();
  return model.bodies[id]->name();
}

VtStr VaMaterialNameById(const VaGraphicModelData& model, int id) {
  const VaMaterial* m = model.materialById(id);
  return m ? m->name : VtStr();
}

// Starts from the body's own system and multiplies in each ancestor, nearest first. The depth
// limit ends the walk even if the parent links form a loop.
void VaBodyWorldCoordSystem(VtCoordSystem& out, const VaBody& body) {
  out = body.coordSystem();
  int depth = 0;
  for (const VaBody* p = body.parent(); p && depth < VaMaxBodyDepth; p = p->parent(), ++depth)
    out *= p->coordSystem();
}

// Compares addresses, not names, so the group must come from the same object as the element. The
// position is left untouched when nothing matches.
bool VaWFGroupListIndex(const VaWFGroupList& list, const VaWFGroup* group, int* position) {
  for (int i = 0; i < list.count(); ++i) {
    if (list[i] == group) {
      if (position) *position = i;
      return true;
    }
  }
  return false;
}

void VaBodyOrigin(VtPoint& out, const VaBody& body) { body.coordSystem().getTranslation(out); }

// Variables are expanded before the test for a leading slash. With TEX set to /t, "$TEX/a.png"
// becomes /t/a.png and is left alone, while "a.png" is placed under the directory.
VtStr VaWFResolveMapPath(const VtStr& name, const VtStr& directory) {
  VtStr result = VtStrExpandEnv(name);
  if (!directory.isNull() && result.chars()[0] != '/') {
    std::string dir = directory.chars();
    if (dir.empty() || dir.back() != '/') dir += '/';
    result = VtAbsolutePath(result, VtStr(dir.c_str()));
  }
  return result;
}

// ---- Builder ---------------------------------------------------------------

VaMDGeometry* VaMDNewGeometry(const VtStr& bodyName, VaModelDescription& description) {
  VaMDGeometry g;
  g.bodyName = bodyName;
  return description.addGeometry(g);
}

// Picks up the body's first geometry, if it has one, so that an import adds to what is there
// instead of replacing it. With none, geometry stays unset until materialGroup or flush needs it.
// The existing points are not entered in vertexIndexMap, which is keyed by OBJ index, so imported
// faces never share points with older ones.
VaMDGeometryBuilder::VaMDGeometryBuilder(const VtStr& name, VaModelDescription& desc)
    : bodyName(name), description(&desc) {
  VtDArray<VaMDGeometry*> found;
  desc.geometriesForBody(found, name);
  if (found.count() == 0) return;
  geometry = found[0];
  for (VaMDVertices* v : desc.vertices) {
    // A geometry without a vertices name pairs with the first set that has no name either.
    if (geometry->verticesName.isNull() ? v->name.isNull() : v->name == geometry->verticesName) {
      points = v->coordinates;
      break;
    }
  }
  for (VtDLListReadRange r(geometry->materialGroups); r.begin() != r.end(); r.begin().next()) {
    VaMDMaterialGroup* g = *VtList<VaMDMaterialGroup*>::item(r.begin());
    materialGroups[g->materialName] = g;
  }
  textureCoords = geometry->textureCoords;
  // Texture indices count from one. When a coordinate occurs twice the later index wins, which is
  // harmless since both entries hold the same values.
  for (int i = 0; i < textureCoords.count(); ++i)
    textureIndexMap[{textureCoords[i].s, textureCoords[i].t}] = i + 1;
}

// Finds the group for a name or adds it, creating the geometry on first use. A new body whose
// faces are all rejected therefore gets no geometry. The map keeps the pointer that
// addMaterialGroup returned, because the local group ends with this call.
VaMDMaterialGroup* VaMDGeometryBuilder::materialGroup(const VtStr& materialName) {
  if (!geometry) geometry = VaMDNewGeometry(bodyName, *description);
  auto it = materialGroups.find(materialName);
  if (it != materialGroups.end()) return it->second;
  VaMDMaterialGroup group;
  group.clear();
  group.materialName = materialName;
  VaMDMaterialGroup* stored = geometry->addMaterialGroup(group);
  materialGroups[materialName] = stored;
  return stored;
}

// Polygons and lines go straight into the geometry, but points and texture coordinates are
// gathered here and stored only now. Without this call, the indices of the new elements would
// refer to points the description does not have. The set is stored under the name derived from the
// body, and the geometry is pointed at it even if its points were loaded from a set with another
// name.
void VaMDGeometryBuilder::flush() {
  if (points.isEmpty() && textureCoords.isEmpty()) return;
  VtStr name = VaMDVerticesName(bodyName);
  VaMDVertices* set = description->findVertices(name);
  if (!set) {
    VaMDVertices empty;
    empty.name = name;
    set = description->addVertices(empty);
  }
  set->coordinates = points;
  if (!geometry) geometry = VaMDNewGeometry(bodyName, *description);
  geometry->textureCoords = textureCoords;
  geometry->verticesName = name;
}

// ---- Materials -------------------------------------------------------------

int VaWFMaterialResolver::defaultMaterialId(bool* created) {
  // The default material is added on first need, to the model and to the description alike, so
  // that a name found through one also exists in the other. When it is already there, created is
  // not touched; materialId has set it to false beforehand.
  if (VaMaterial* m = model->materialByName(VaDefaultMaterialName().chars())) return m->id;
  VaMaterial material;
  material.setDefaultMaterial(model->firstFreeMaterialId());
  model->addMaterial(material);
  VaMDMaterial md;
  md.setFrom(material);
  description->addMaterial(md);
  if (created) *created = true;
  return material.id;
}

// A material the model already has wins over one of the same name in the library, so an import
// does not alter existing materials. A null name or an empty library leads to the default with
// nothing recorded. Only a name that a filled library lacks is put on the missing list before the
// default is returned.
int VaWFMaterialResolver::materialId(const VaWFObjectFile& file, const VtStr& name, bool* created) {
  if (created) *created = false;
  if (name.isNull()) return defaultMaterialId(created);
  if (VaMaterial* m = model->materialByName(name.chars())) return m->id;
  if (file.library.materials.count() == 0) return defaultMaterialId(created);
  if (const VaWFMaterial* source = file.library.materialByName(name.chars())) {
    VaMaterial material;
    // The free id is asked for again for each material, since adding one uses it up.
    VaMaterialFromWF(material, *source, model->firstFreeMaterialId(), file.library.directory);
    model->addMaterial(material);
    VaMDMaterial md;
    md.setFrom(material);
    description->addMaterial(md);
    if (created) *created = true;
    return material.id;
  }
  bool listed = false;
  // Each face asks for its material anew, so without this search a name missing for 100 faces
  // would stand 100 times in the warning.
  for (VtDLListReadRange r(gMissingNames); r.begin() != r.end(); r.begin().next())
    if (*VtList<VtStr>::item(r.begin()) == name) listed = true;
  if (!listed) gMissingNames.append(name);
  return defaultMaterialId(created);
}

// Attributes the source lacks are not set, so they keep whatever a new VaMaterial starts with. At
// most one texture results: type 0 from the texture map, or type 1 from the reflection map when
// there is no texture map. The dissolve map is used only along with a texture map.
void VaMaterialFromWF(VaMaterial& material, const VaWFMaterial& source, int id, const VtStr& directory) {
  material.id = id;
  material.name = source.name;
  if (!source.diffuse.isNull()) material.setAttribute(VaMatDiffuseAttr(source.diffuse.value()));
  if (!source.specular.isNull()) material.setAttribute(VaMatSpecularAttr(source.specular.value()));
  if (!source.ambient.isNull()) material.setAttribute(VaMatAmbientAttr(source.ambient.value()));
  if (!source.alpha.isNull()) material.setAttribute(VaMatAlphaAttr(source.alpha.value()));
  if (!source.shininess.isNull()) material.setAttribute(VaMatShininessAttr(source.shininess.value()));
  if (!source.texture.isNull()) {
    if (!source.reflection.isNull())
      VtReportWarning(
          "Material '%s' contains both a texture map and a reflection map.  The reflection map "
          "will be ignored.",
          source.name.chars());
    VaTexture t;
    t.imageKind = 0;
    t.textureType = 0;
    t.unit = -1;
    t.imageFile = VaWFResolveMapPath(source.texture, directory);
    if (!source.dissolveMap.isNull()) t.alphaImageFile = VaWFResolveMapPath(source.dissolveMap, directory);
    material.textures.append(t);
  } else if (!source.reflection.isNull()) {
    VaTexture t;
    t.imageKind = 0;
    t.textureType = 1;
    t.unit = -1;
    t.imageFile = VaWFResolveMapPath(source.reflection, directory);
    material.textures.append(t);
  }
}

void VaWFMaterialLib::reportMissingMaterials() const { VaWFReportMissingMaterials(*this); }

// Issues one warning for all names gathered so far and then empties the list, deleting the strings
// that removeAt hands back. If the report is suppressed, or the library has no materials or no
// path, the names are kept.
void VaWFReportMissingMaterials(const VaWFMaterialLib& library) {
  if (gSuppressReport || library.materials.count() == 0 || library.path.path.isNull() ||
      gMissingNames.count() == 0)
    return;
  std::string text = "Material library \"";
  text += library.path.path.chars();
  text += "\" does not contain the ";
  if (gMissingNames.count() == 1) {
    text += "material named \"";
    text += gMissingNames.at(0)->chars();
    text += "\".";
  } else {
    text += "following materials: ";
    for (int i = 0; i < gMissingNames.count(); ++i) {
      if (i > 0) text += ", ";
      text += gMissingNames.at(i)->chars();
    }
    text += ".";
  }
  text += "\nUsing material \"default_material\" (gray).";
  VtReportWarningStr(VtStr(text.c_str()));
  while (gMissingNames.count() > 0) delete static_cast<VtStr*>(gMissingNames.removeAt(0));
}

// ---- Faces -----------------------------------------------------------------

namespace {

// Scaling has to come before the transform, because the coordinate system works in the scaled
// units. With x = 1, scale 0.01 and a body moved to x = 0.5, the result is 0.01 - 0.5 = -0.49; the
// other order would give 0.01 x (1 - 0.5) = 0.005.
VtPoint objPosition(const VaWFConversion& conv, const VaWFVertex& v) {
  VtPoint p(v.x * conv.scale, v.y * conv.scale, v.z * conv.scale);
  if (conv.transform) {
    VtPoint out;
    VtTransformPoint(out, p, *conv.coordSystem);
    p = out;
  }
  return p;
}

// Exact comparison without tolerance: positions that differ in the last bit count as different
// corners.
bool samePosition(const VtPoint& a, const VtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

// Nothing reaches the builder until the corners are checked and thinned out, so a rejected face
// leaves no stray points. Positions A A B C A show the thinning: the second A is dropped in the
// loop, the last A by the closing test, and A B C remain with places 0, 2 and 3. The places are
// needed later to find the matching vertex and texture indices in the face.
void VaWFConvertFace(VaGraphicModelData& model, const VaWFConversion& conv, const VaWFObjectFile& file,
                     const VaWFElement& face, bool removeDuplicates, bool verbose) {
  const VaWFObject& obj = file.object;
  const int n = face.vertexCount;
  VtDArray<VtPoint> positions;
  VtDArray<int> places;  // face place of each kept position
  positions.setCount(n);
  places.setCount(n);
  int kept = 0;
  int firstDropped = -1;
  for (int i = 0; i < n; ++i) {
    int index = face.vertexIndices[i];
    if (index < 1 || index > obj.vertices.count()) return;  // the reader guarantees this
    VtPoint p = objPosition(conv, obj.vertices[index - 1]);
    // Compared with the last corner kept, not with the one just before, so a run of any length
    // shrinks to its first corner.
    if (removeDuplicates && kept > 0 && samePosition(p, positions[kept - 1])) {
      if (firstDropped < 0) firstDropped = i;
      continue;
    }
    positions[kept] = p;
    places[kept] = i;
    ++kept;
  }
  // One test is enough here. Neighbours already differ, so once a last corner equal to the first
  // is gone, the new last corner cannot equal the first as well.
  if (removeDuplicates && kept > 1 && samePosition(positions[kept - 1], positions[0])) {
    if (firstDropped < 0 || places[kept - 1] < firstDropped) firstDropped = places[kept - 1];
    --kept;
  }
  if (firstDropped >= 0 && verbose) {
    const VaWFVertex& v = obj.vertices[face.vertexIndices[firstDropped] - 1];
    std::string indices;
    for (int i = 0; i < n; ++i) indices += std::to_string(face.vertexIndices[i]) + " ";
    VtReportWarning(
        "Duplicate vertex position of %g,%g,%g removed from polygon.  Offending OBJ (f)ace element "
        "has these vertex indices: %s\n",
        double(v.x), double(v.y), double(v.z), indices.c_str());
  }
  // This must come before the material is resolved, or a dropped face could still add a material
  // or a missing name.
  if (kept < 3) {
    if (verbose) VtReportWarning("Degenerate polygon removed.");
    return;
  }
  VaMDGeometryBuilder& b = *conv.builder;
  VaWFMaterialResolver resolver{&model, b.description};
  int materialId = resolver.materialId(file, face.materialName, nullptr);
  VtStr groupName = VaMaterialNameById(model, materialId);

  // Texturing is all or nothing: one index out of range, or fewer indices than corners, and the
  // whole face is stored untextured. The count is held against n, not kept, because places refers
  // to the corners before thinning.
  bool textured = face.textureIndices.count() > 0;
  for (int i = 0; textured && i < face.textureIndices.count(); ++i) {
    int t = face.textureIndices[i];
    if (t < 1 || t > obj.textureVertices.count()) textured = false;
  }
  if (textured && face.textureIndices.count() < n) textured = false;

  VtDArray<int> vertexIndices;
  vertexIndices.setCount(kept);
  for (int k = 0; k < kept; ++k) {
    int objIndex = face.vertexIndices[places[k]];
    // Keyed by OBJ index, so faces that share a vertex share the point. The point is appended
    // before the count is taken, which gives an index from one: with 8 points present, the next
    // new vertex gets 9.
    auto it = b.vertexIndexMap.find(objIndex);
    if (it == b.vertexIndexMap.end()) {
      b.points.append(positions[k]);
      it = b.vertexIndexMap.emplace(objIndex, b.points.count()).first;
    }
    vertexIndices[k] = it->second;
  }
  VaMDMaterialGroup* group = b.materialGroup(groupName);
  if (!textured) {
    group->polygons.addElement(vertexIndices.items(), kept);
    return;
  }
  VtDArray<VaMDTVertexIndex> pairs;
  pairs.setCount(kept);
  for (int k = 0; k < kept; ++k) {
    const VaWFVertex& tv = obj.textureVertices[face.textureIndices[places[k]] - 1];
    // Texture coordinates are shared by value, not by OBJ index. Two equal entries in the file, or
    // one the geometry already had, end up as a single coordinate.
    std::pair<float, float> key(tv.x, tv.y);
    auto it = b.textureIndexMap.find(key);
    if (it == b.textureIndexMap.end()) {
      VaTextureCoords c;
      c.s = tv.x;
      c.t = tv.y;
      b.textureCoords.append(c);
      it = b.textureIndexMap.emplace(key, b.textureCoords.count()).first;
    }
    pairs[k].vertexIndex = vertexIndices[k];
    pairs[k].textureIndex = it->second;
  }
  group->texturedPolygons.addElement(pairs.items(), kept);
}

// ---- Surfaces and curves ---------------------------------------------------

namespace {

// Why a control net cannot be sampled, or null.
const char* checkSpline(long order, long count, const VtDArray<float>& knots, const VaWFElement& cps,
                        int64_t needed, int vertexCount) {
  if (order < 1 || order > kVtNurbsMaxOrder) return "its degree is outside 0 to 19";
  if (count <= 0) return "it has too few parameter values";
  // This test has to precede the loop, which reads the first needed indices without a bound of its
  // own. A caller passes 0 to leave the control points unchecked.
  if (int64_t(cps.vertexIndices.count()) < needed) return "it has too few control points";
  for (int64_t i = 0; i < needed; ++i) {
    int index = cps.vertexIndices[int(i)];
    if (index < 1 || index > vertexCount) return "a control point index is out of range";
  }
  // Written as a negated comparison so that a value that is not a number is refused too; a plain
  // "less than" test would let it through. Equal neighbours are allowed, as repeated knots are
  // normal in splines.
  for (int i = 1; i < knots.count(); ++i)
    if (!(knots[i] >= knots[i - 1])) return "its parameter values decrease";
  return nullptr;
}

// The target must have room for every value. The callers derive the point count as values minus
// order, so order plus count gives exactly this number.
void fillKnots(double* out, const VtDArray<float>& values) {
  for (int i = 0; i < values.count(); ++i) out[i] = double(values[i]);
}

// The weight is fixed at 1. The index is not tested here, so checkSpline must have passed first.
Point4 controlPoint(const VaWFObject& obj, int index, float scale) {
  const VaWFVertex& v = obj.vertices[index - 1];
  return Point4{double(v.x * scale), double(v.y * scale), double(v.z * scale), 1.0};
}

// Only the transform is applied, since controlPoint has already scaled the net from which the
// sample was computed.
VtPoint samplePoint(const VaWFConversion& conv, const VtSurfSample& s) {
  VtPoint p(float(s.point.x), float(s.point.y), float(s.point.z));
  if (conv.transform) {
    VtPoint out;
    VtTransformPoint(out, p, *conv.coordSystem);
    p = out;
  }
  return p;
}

// Shared by all triangles of one surface. An entry of vertexOfSample is -1 until its sample is
// first used, and from then on the builder's index for it, counted from one.
struct SurfaceTriangleContext {
  VaMDGeometryBuilder* builder;
  VtStr materialName;
  VtDArray<int> vertexOfSample;
};

int sampleVertex(SurfaceTriangleContext& ctx, int sample, const VtDArray<VtPoint>& points) {
  int& entry = ctx.vertexOfSample[sample];
  if (entry == -1) {
    ctx.builder->points.append(points[sample]);
    entry = ctx.builder->points.count();
  }
  return entry;
}

}  // namespace

// The braces guarantee that the three lookups run from left to right, so new points are appended
// in the order a, b, c.
void VaWFAddSurfaceTriangle(int a, int b, int c, const VtDArray<VtPoint>& points,
                            SurfaceTriangleContext& ctx) {
  int indices[3] = {sampleVertex(ctx, a, points), sampleVertex(ctx, b, points), sampleVertex(ctx, c, points)};
  ctx.builder->materialGroup(ctx.materialName)->polygons.addElement(indices, 3);
}

bool VaWFConvertSurface(VaGraphicModelData& model, const VaWFConversion& conv, const VaWFObjectFile& file,
                        const VaWFSurface& surface) {
  const VaWFObject& obj = file.object;
  const long orderU = long(surface.degreeU) + 1, orderV = long(surface.degreeV) + 1;
  const long nu = long(surface.parameterValuesU.count()) - orderU;
  const long nv = long(surface.parameterValuesV.count()) - orderV;
  // U is checked with no control points needed, because nu x nv means nothing until nu is known to
  // be positive: two negative counts would give a positive product. The second call checks V and
  // then the full net. Degree 3 with 8 values both ways gives order 4, nu = nv = 4 and 16 control
  // points.
  const char* why =
      checkSpline(orderU, nu, surface.parameterValuesU, surface.controlPoints, 0, obj.vertices.count());
  if (!why)
    why = checkSpline(orderV, nv, surface.parameterValuesV, surface.controlPoints, int64_t(nu) * int64_t(nv),
                      obj.vertices.count());
  if (why) {
    VtReportWarning("OBJ surface skipped: %s.", why);
    return false;
  }
  VtNurbsSurface s;
  s.numU = nu;
  s.numV = nv;
  s.orderU = orderU;
  s.orderV = orderV;
  s.allocate();
  fillKnots(s.knotsU, surface.parameterValuesU);
  fillKnots(s.knotsV, surface.parameterValuesV);
  // The net is listed with U running fastest. With nu = 4, the point at k = 1, j = 2 is index 2 +
  // 1 x 4 = 6.
  for (long k = 0; k < nv; ++k)
    for (long j = 0; j < nu; ++j)
      s.points[int(k)][int(j)] =
          controlPoint(obj, surface.controlPoints.vertexIndices[int(j + k * nu)], conv.scale);

  VaWFMaterialResolver resolver{&model, conv.builder->description};
  int materialId = resolver.materialId(file, surface.controlPoints.materialName, nullptr);
  SurfaceTriangleContext ctx{conv.builder, VaMaterialNameById(model, materialId), VtDArray<int>()};

  VtSurfSampleGrid grid(s, kSampleCount);
  s.freeKnots();
  const int side = kSampleCount + 1;
  VtDArray<VtPoint> points;
  points.setCount(grid.samples.count());
  for (int i = 0; i < grid.samples.count(); ++i) points[i] = samplePoint(conv, grid.samples[i]);
  ctx.vertexOfSample.setCount(points.count(), -1);
  // The loops below address all 441 samples without checking, so a shorter grid ends here before
  // any point is added.
  if (points.count() < side * side) return false;
  for (int i = 0; i < kSampleCount; ++i) {
    for (int j = 0; j < kSampleCount; ++j) {
      // Each cell is split along the diagonal from t to u + 1, and both halves wind the same way.
      // The first cell has t = 0 and u = 21, giving triangles 0, 22, 21 and 0, 1, 22.
      int t = j + side * i, u = j + side * (i + 1);
      VaWFAddSurfaceTriangle(t, u + 1, u, points, ctx);
      VaWFAddSurfaceTriangle(t, t + 1, u + 1, points, ctx);
    }
  }
  return true;
}

bool VaWFConvertCurve(VaGraphicModelData& model, const VaWFConversion& conv, const VaWFObjectFile& file,
                      const VaWFCurve& curve) {
  const VaWFObject& obj = file.object;
  if (curve.twoDimensional) {
    VtReportWarning("OBJ curve skipped: two-dimensional curves are not converted.");
    return false;
  }
  const long order = long(curve.degree) + 1;
  const long n = long(curve.parameterValues.count()) - order;
  // The count of control points follows from the values and the degree: 8 values of degree 3 leave
  // 8 - 4 = 4. Control points beyond that number are not used.
  if (const char* why =
          checkSpline(order, n, curve.parameterValues, curve.controlPoints, n, obj.vertices.count())) {
    VtReportWarning("OBJ curve skipped: %s.", why);
    return false;
  }
  VtNurbsCurve c;
  c.order = order;
  c.count = n;
  c.allocate();
  fillKnots(c.knots, curve.parameterValues);
  for (long i = 0; i < n; ++i)
    c.points[int(i)] = controlPoint(obj, curve.controlPoints.vertexIndices[int(i)], conv.scale);

  VaWFMaterialResolver resolver{&model, conv.builder->description};
  int materialId = resolver.materialId(file, curve.controlPoints.materialName, nullptr);
  VtStr groupName = VaMaterialNameById(model, materialId);

  VtSampledCurve sampled(c, kSampleCount);
  c.freeKnots();
  if (sampled.grid.isNull() || sampled.grid.value().samples.count() < kSampleCount + 1) return false;
  const VtDArray<VtSurfSample>& samples = sampled.grid.value().samples;
  VaMDGeometryBuilder& b = *conv.builder;
  int vertexOf[kSampleCount + 1];
  for (int j = 0; j <= kSampleCount; ++j) vertexOf[j] = -1;
  // Asked for only once the samples are known to be there, so a failed curve leaves no empty group
  // behind.
  VaMDMaterialGroup* group = b.materialGroup(groupName);
  for (int j = 0; j < kSampleCount; ++j) {
    int ends[2];
    // Neighbouring segments share a point. The first adds samples 0 and 1, the second finds 1
    // already stored and adds only 2.
    for (int e = 0; e < 2; ++e) {
      int k = j + e;
      if (vertexOf[k] == -1) {
        b.points.append(samplePoint(conv, samples[k]));
        vertexOf[k] = b.points.count();
      }
      ends[e] = vertexOf[k];
    }
    group->lines.addElement(ends, 2);
  }
  return true;
}

// ---- Object and imports ----------------------------------------------------

int VaWFConvertObject(VaGraphicModelData& model, VaMDGeometryBuilder& builder, const VaWFObjectFile& file,
                      int bodyId, const VaWFGroup* group, bool transform, float scale,
                      VtDArray<bool>* faceMarks, VtDArray<bool>* surfaceMarks, VtDArray<bool>* curveMarks,
                      bool removeDuplicates, bool verbose) {
  // The conversion record keeps pointers to this local and to the builder, so it must not be used
  // after the function returns.
  VtCoordSystem cs;
  if (transform && bodyId >= 0 && bodyId < model.bodies.count() && model.bodies[bodyId]) {
    VtCoordSystem world;
    VaBodyWorldCoordSystem(world, *model.bodies[bodyId]);
    // The inverse takes world positions into the body's own space, so the imported shape keeps its
    // place in the world however the body is positioned.
    cs.setAffineInverse(world);
  }
  VaWFConversion conv{&builder, transform, scale, &cs};
  const VaWFObject& obj = file.object;
  // Counts the faces handed on, including those VaWFConvertFace then drops. Surfaces and curves
  // are not counted. The marks work alike: they show what was selected for conversion, not what
  // succeeded.
  int converted = 0;
  for (int i = 0; i < obj.elements.count(); ++i) {
    const VaWFElement& e = *obj.elements[i];
    // Elements of another kind are skipped but still take up an index, so faceMarks has to be
    // sized by all elements, not by faces.
    if (e.kind != 2) continue;
    if (group && !VaWFGroupListIndex(e.groups, group, nullptr)) continue;
    VaWFConvertFace(model, conv, file, e, removeDuplicates, verbose);
    ++converted;
    if (faceMarks && i < faceMarks->count()) (*faceMarks)[i] = true;
  }
  for (int i = 0; i < obj.surfaces.count(); ++i) {
    const VaWFSurface& s = *obj.surfaces[i];
    if (group && !VaWFGroupListIndex(s.controlPoints.groups, group, nullptr)) continue;
    VaWFConvertSurface(model, conv, file, s);
    if (surfaceMarks && i < surfaceMarks->count()) (*surfaceMarks)[i] = true;
  }
  for (int i = 0; i < obj.bsplineCurves.count(); ++i) {
    const VaWFCurve& c = *obj.bsplineCurves[i];
    if (group && !VaWFGroupListIndex(c.controlPoints.groups, group, nullptr)) continue;
    VaWFConvertCurve(model, conv, file, c);
    if (curveMarks && i < curveMarks->count()) (*curveMarks)[i] = true;
  }
  return converted;
}

// The model and the description must describe the same bodies and materials: the body's name is
// looked up in the model and its geometry by that name in the description. Missing materials are
// reported once after everything is converted, so that one warning covers the whole import.
int VaWFAddGroupToDescription(VaGraphicModelData& model, VaModelDescription& description,
                              const VaWFObjectFile& file, int bodyId, const VaWFGroup* group, float scale,
                              bool transform, bool removeDuplicates, bool verbose) {
  VaMDGeometryBuilder builder(VaBodyNameById(model, bodyId), description);
  int n = VaWFConvertObject(model, builder, file, bodyId, group, transform, scale, nullptr, nullptr, nullptr,
                            removeDuplicates, verbose);
  builder.flush();
  file.library.reportMissingMaterials();
  return n;
}

int VaWFAddObjectToDescription(VaGraphicModelData& model, VaModelDescription& description, int bodyId,
                               const VaWFObjectFile& file, bool removeDuplicates, float scale, bool verbose) {
  return VaWFAddGroupToDescription(model, description, file, bodyId, nullptr, scale, false, removeDuplicates,
                                   verbose);
}

namespace {

bool checkBody(const VaGraphicModelData& model, int bodyId) {
  if (VaBodyNameById(model, bodyId).isNull()) {
    VtReportError("Cannot import an OBJ file into body %d: the model has no such body.", bodyId);
    return false;
  }
  return true;
}

}  // namespace

// The body is checked before anything else, so a bad id returns 0 and leaves the model as it was.
int VaImportWFGroup(VaGraphicModelData& model, const VaWFObjectFile& file, int bodyId, const VaWFGroup* group,
                    bool transform, float scale, bool removeDuplicates, bool verbose) {
  if (!checkBody(model, bodyId)) return 0;
  VaModelDescription description;
  description.fromGraphicModel(model, true);
  int n = VaWFAddGroupToDescription(model, description, file, bodyId, group, scale, transform,
                                    removeDuplicates, verbose);
  // The model is emptied and rebuilt from the description alone, so only what the description
  // carries comes back. The group pointer belongs to the file and is not affected.
  model = VaGraphicModelData();
  description.toGraphicModel(model);
  return n;
}

void VaImportWFObject(VaGraphicModelData& model, int bodyId, const VaWFObjectFile& file,
                      bool removeDuplicates, bool verbose, float scale) {
  VaImportWFGroup(model, file, bodyId, nullptr, false, scale, removeDuplicates, verbose);
}

// The temporary model serves only to look up names, positions and material ids, and is then
// discarded. Nothing is lost by that, because the resolver adds each new material to the
// description as well. The body id is an index into this converted model.
int VaImportWFGroupIntoDescription(VaModelDescription& description, const VaWFObjectFile& file, int bodyId,
                                   const VaWFGroup* group, bool transform, float scale, bool removeDuplicates,
                                   bool verbose) {
  VaGraphicModelData model;
  description.convertBodiesAndMaterials(model);
  if (!checkBody(model, bodyId)) return 0;
  return VaWFAddGroupToDescription(model, description, file, bodyId, group, scale, transform,
                                   removeDuplicates, verbose);
}

void VaImportWFObjectIntoDescription(VaModelDescription& description, int bodyId, const VaWFObjectFile& file,
                                     bool removeDuplicates, bool verbose, float scale) {
  VaImportWFGroupIntoDescription(description, file, bodyId, nullptr, false, scale, removeDuplicates, verbose);
}
