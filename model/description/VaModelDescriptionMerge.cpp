// Sub-model includes: reading each included file, renaming its bodies by
// suffix, shifting its ids by offset, and merging it in.
#include <climits>
#include <memory>

#include "capture/VhErrorScope.h"
#include "model/VaOwnedList.h"
#include "model/VaPolygon.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtIncludeChain.h"

// Merges the sub-models that a description includes into the description itself.
// resolveIncludesOnChain reads the included files first, then hands each result to mergeInclude,
// which works on a copy: it settles material names, renames bodies, shifts ids, checks for clashes
// and then adds the parts to this model. The renaming runs on one map of old to new names, and a
// name absent from the map stays as it is. Both stages are judged by the errors reported since a
// VhErrorMark, not by return values.
VtStr VaMDMapName(const std::map<VtStr, VtStr>& map, const VtStr& name) {
  auto it = map.find(name);
  return it == map.end() ? name : it->second;
}

void VaMDRenameByMap(VtStr& name, const std::map<VtStr, VtStr>& map) { name = VaMDMapName(map, name); }

void VaMDVertexEffects::renameFlexBodies(const std::map<VtStr, VtStr>& map) {
  VaForEach(flex, [&](VaMDFlexVEffects* f) {
    if (f) VaMDRenameByMap(f->bodyName, map);
  });
}

void VaMDVertices::renameBodies(const std::map<VtStr, VtStr>& map) {
  // The last nine characters are the "_vertices" of the convention. A
  // shorter name is taken whole as the body part; the unnamed set stays
  // unnamed, so that the geometries without VERTICES still find it.
  if (!name.isNull()) {
    const int n = name.length();
    // "arm_vertices" has 12 characters, so left(3) gives "arm"; if the map turns that into
    // "arm_L", the set is named again from "arm_L".
    const VtStr body = n >= 9 ? name.left(n - 9) : name;
    name = VaMDVerticesName(VaMDMapName(map, body));
  }
  effects.renameFlexBodies(map);
}

void VaModelDescription::renameBodies(const std::map<VtStr, VtStr>& map) {
  for (VaMDBody* b : bodies) {
    if (!b) continue;
    VaMDRenameByMap(b->name, map);
    VaMDRenameByMap(b->parentName, map);
  }
  for (VaMDGeometry* g : geometries) {
    if (!g) continue;
    VaMDRenameByMap(g->bodyName, map);
    // Built from the body name mapped just above, so the two lines must keep this order.
    if (!g->verticesName.isNull()) g->verticesName = VaMDVerticesName(g->bodyName);
  }
  for (VaMDVertices* v : vertices)
    if (v) v->renameBodies(map);
}

VtStr VaModelDescription::matchingMaterialName(const VaMDMaterial& material, bool compareTextures) const {
  VtList<VaMaterial*> converted;
  // Owns the converted materials while the list beside it merely points at them; both last until
  // the found name has been copied out.
  std::vector<std::unique_ptr<VaMaterial>> owned;
  for (const VaMDMaterial* m : materials) {
    if (!m) continue;
    owned.emplace_back(new VaMaterial(*m));
    converted.append(owned.back().get());
  }
  const VaMaterial wanted(material);
  VaMaterial* found = VaFindMatchingMaterial(converted, wanted, compareTextures);
  return found ? found->name : VtStr();
}

bool VaModelDescription::checkDuplicateBodyIds(const VaModelDescription& other) const {
  for (const VaMDBody* b : other.bodies) {
    if (b && !b->id.isNull() && findBodyById(b->id.value())) {
      VtReportError("Duplicate body id %d.", b->id.value());
      return false;
    }
  }
  return true;
}

bool VaModelDescription::checkDuplicateBodyNames(const VaModelDescription& other) const {
  for (const VaMDBody* b : other.bodies) {
    if (b && findBody(b->name)) {
      VtReportErrorStr("Duplicate body name " + b->name + ".");
      return false;
    }
  }
  return true;
}

bool VaModelDescription::mergeInclude(const VaModelDescription& sub, int offset, const char* suffix) {
  VaModelDescription work(sub);
  const bool withSuffix = suffix && *suffix;
  for (const VaMDMaterial* m : sub.materials) {
    if (!m) continue;
    // An equal material of the same name is already here, so the sub-model's references to it hold
    // unchanged.
    if (matchingMaterialName(*m, true) == m->name) continue;
    VtStr k = m->name;
    if (withSuffix && findMaterial(k)) k += suffix;
    // A new name must also not be one the sub-model already uses, or two of its materials would
    // fall together. With "red" taken and suffix "_L" the tries are "red_L", "red_L_2", "red_L_3".
    if (findMaterial(k) || (k != m->name && work.findMaterial(k))) {
      const VtStr base = k;
      for (int n = 2;; ++n) {
        k.format("%s_%d", base.chars(), n);
        if (!findMaterial(k)) break;
      }
    }
    VaMDMaterial copy(*m);
    copy.name = k;
    addMaterial(copy);
    work.renameMaterial(m->name.chars(), k.chars());
  }
  std::map<VtStr, VtStr> names;
  // Just the sub-model's own bodies enter the map, so a parent name from outside it keeps its
  // spelling.
  for (const VaMDBody* b : sub.bodies)
    if (b) names[b->name] = suffix ? b->name + suffix : b->name;
  work.renameBodies(names);
  for (VaMDBody* b : work.bodies) {
    if (!b || b->id.isNull()) continue;
    // In 64 bits: an id near the int limit plus an offset must not wrap.
    const long long shifted = (long long)b->id.value() + offset;
    // Id 2147483000 with offset 1000 gives 2147484000, above INT_MAX, and is refused.
    if (shifted < INT_MIN || shifted > INT_MAX) {
      VtReportErrorStr("The id of body " + b->name + " does not fit an integer once the offset is added.");
      return false;
    }
    b->id = int(shifted);
  }
  // Runs on the renamed and shifted copy, before the first addBody, so a clash adds no bodies,
  // geometries, vertices or slider groups.
  if (!checkDuplicateBodyIds(work) || !checkDuplicateBodyNames(work)) return false;
  for (const VaMDBody* b : work.bodies)
    if (b) addBody(*b);
  for (const VaMDGeometry* g : work.geometries)
    if (g) addGeometry(*g);
  for (const VaMDVertices* v : work.vertices)
    if (v) addVertices(*v);
  for (const VaMDSliderGroup* g : work.sliderGroups)
    if (g) addSliderGroup(*g);
  return true;
}

bool VaModelDescription::resolveIncludes() {
  std::vector<std::string> chain;
  return resolveIncludesOnChain(chain);
}

bool VaModelDescription::resolveIncludesOnChain(std::vector<std::string>& chain) {
  if (includes.isEmpty()) return true;
  std::vector<std::unique_ptr<VaModelDescription>> subs;
  for (const VaMDInclude* inc : includes) {
    if (!inc) continue;
    std::string canonical;
    VhErrorMark mark;
    auto sub = std::make_unique<VaModelDescription>();
    if (VtCheckNotOnChain(chain, inc->fileName.chars(), "Graphic model file", &canonical))
      sub->readFileOnChain(inc->fileName.chars(), true, chain);
    if (mark.errorSince()) {
      VtReportError("Unable to include sub-model.");
      return false;
    }
    subs.push_back(std::move(sub));
  }
  std::vector<std::pair<int, VtStr>> how;
  std::vector<VtStr> files;
  // Skips null entries just as the reading loop did, which keeps how[i] and files[i] in step with
  // subs[i]. The values are copied because the list is cleared next.
  for (const VaMDInclude* inc : includes) {
    if (!inc) continue;
    how.emplace_back(inc->bodyIdOffset, inc->bodyNameSuffix);
    files.push_back(inc->fileName);
  }
  // Reached once all files have been read; a failed read returns earlier and leaves the include
  // list as it was.
  clearIncludes();
  bool ok = true;
  for (size_t i = 0; i < subs.size(); ++i) {
    VhErrorMark mark;
    // Merges run in list order, each checked against what earlier ones added, so including one
    // file with bodies twice needs a suffix to keep the names apart. A failure does not stop the
    // later merges.
    mergeInclude(*subs[i], how[i].first, how[i].second.isNull() ? nullptr : how[i].second.chars());
    // Only the merges that failed are named, judged by what each added.
    if (mark.errorSince()) {
      VtReportErrorStr("Unable to include file " + files[i] + ".");
      ok = false;
    }
  }
  return ok;
}
