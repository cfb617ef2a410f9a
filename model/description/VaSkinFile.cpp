// Skin files into a graphic model: OBJ groups matched to bodies through the
// name filter, left-overs on the stray body, and description skins.
#include "model/description/VaSkinFile.h"

#include <set>
#include <string>
#include <vector>

#include "capture/VhErrorScope.h"
#include "interchange/VaASFSkin.h"
#include "toolkit/VtExceptionHandler.h"

// Puts skin geometry on the bodies of a graphic model, one skin at a time. VaImportSkinFile reads
// the file header to choose a route: a description skin adds its materials and converts itself
// into the model, while an OBJ skin is attached inside a description of the model, from which the
// model is then rebuilt. In the OBJ route three flag arrays link the steps: converting the matched
// groups marks what they took, and the stray body receives the unmarked rest. Messages go to one
// global chain, where a skin's errors become warnings so that the import can go on.
const char* const VaStrayElementBodyName = "stray_element_body";

namespace {

// Compared by exact text; a group of this name turns its element into an ungrouped one and is left
// out of the names listed in the stray warning.
const char* const kUngrouped = "[ungrouped]";
const int kMaxListedGroups = 21;

// Expands a copy, so the caller's parameters keep their $NAME text; a null path stays null.
VtStr expandedPath(const VtStr& path) {
  VtStr p = path;
  if (!p.isNull()) p.expandEnv();
  return p;
}

// Every error the chain holds becomes a warning. Runs on a chain set aside
// for one skin, so only that skin's own messages are touched.
void downgradeErrors() {
  for (VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
    e->setWarning();
}

// Leaves no error on the chain, so a skin given up here still lets VaImportSkinFile return true.
void reportUnableToImport(const VtStr& path) {
  downgradeErrors();
  VtReportWarning("Unable to import skin file '%s' into model.", path.chars());
}

// The body name a group name g stands for: the prefix part, then the suffix.
std::string filteredName(const std::string& group, const VtStr& sourcePrefix, const VtStr& targetPrefix,
                         const VtStr& sourceSuffix, const VtStr& targetSuffix) {
  const std::string sp = sourcePrefix.chars(), tp = targetPrefix.chars();
  const std::string ss = sourceSuffix.chars(), ts = targetSuffix.chars();
  std::string g = group;
  // An empty source prefix matches every name, so the target always goes in front; a non-empty one
  // that does not match leaves the name alone. With "L_" to "left_", "L_arm_geo" becomes
  // "left_arm_geo" and "arm" stays "arm".
  if (sp.empty())
    g = tp + g;
  else if (g.compare(0, sp.size(), sp) == 0)
    g = tp + g.substr(sp.size());
  // Tests the name as the prefix step left it. The length check comes first because the size
  // subtraction would wrap for a name shorter than the suffix. With "_geo" to "", "left_arm_geo"
  // becomes "left_arm".
  if (ss.empty())
    g += ts;
  else if (g.size() >= ss.size() && g.compare(g.size() - ss.size(), ss.size(), ss) == 0)
    g = g.substr(0, g.size() - ss.size()) + ts;
  return g;
}

// The start body counts as depth 0. A body at VaMaxBodyDepth still gives its name, but its
// children are not visited, which bounds the recursion.
void collectSubtreeNames(const VaBody& body, std::set<VtStr>& names, int depth) {
  names.insert(body.name());
  if (depth >= VaMaxBodyDepth) return;
  for (int i = 0; i < body.numChildren(); ++i)
    if (const VaBody* c = body.child(i)) collectSubtreeNames(*c, names, depth + 1);
}

// The warning about a skin that brought no material of its own.
void reportNoMaterials() {
  const char* text = "Skin file does not specify any materials to be used.";
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // With a warning already held, the text joins it as a further line instead of raising a second
  // warning; the line about the default material follows in both cases.
  if (chain.hasWarning())
    chain.appendLine("%s", text);
  else
    VtReportWarning("%s", text);
  chain.appendLine("Default material 'default_material' created for use with all elements.");
}

// An empty library gives just the default material, without a warning. Otherwise each name the
// library knows is resolved from it, and the first unknown name brings in the default, which
// serves all later unknown ones too. The warning comes only when no name led to a newly created
// material.
void resolveSkinMaterials(VaGraphicModelData& model, VaModelDescription& description,
                          const VaWFObjectFile& file) {
  VaWFMaterialResolver resolver{&model, &description};
  if (file.library.materials.count() == 0) {
    resolver.defaultMaterialId(nullptr);
    return;
  }
  bool added = false, missing = false;
  for (const VtStr& name : file.object.materialNames) {
    bool created = false;
    if (file.library.materialByName(name.chars())) {
      resolver.materialId(file, name, &created);
    } else if (!missing) {
      missing = true;
      resolver.defaultMaterialId(&created);
    }
    added = added || created;
  }
  if (added) return;
  // If a name was missing, the loop has already resolved the default.
  if (!missing) resolver.defaultMaterialId(nullptr);
  reportNoMaterials();
}

// One marker group is enough, even beside named groups; null entries are passed over.
bool holdsUngrouped(const VaWFGroupList& groups) {
  for (const VaWFGroup* g : groups)
    if (g && g->name == kUngrouped) return true;
  return false;
}

// Counts of what went to the stray body, and the names of its groups.
struct StrayCounts {
  // Both counters count elements, not groups: an element in three named groups adds 1 to grouped
  // and up to three entries to names.
  int ungrouped = 0;
  int grouped = 0;
  std::vector<std::string> names;

  void count(const VaWFGroupList& groups) {
    if (holdsUngrouped(groups))
      ++ungrouped;
    else
      ++grouped;
    for (const VaWFGroup* g : groups) {
      if (!g || g->name == kUngrouped) continue;
      std::string n = g->name.chars();
      bool listed = false;
      // A linear search keeps the names in the order they were first met, which is the order of
      // the message.
      for (const std::string& m : names) listed = listed || m == n;
      if (!listed) names.push_back(n);
    }
  }
  std::string groupText() const {
    std::string text;
    // With 21 names all are listed and no mark follows; with 22 the first 21 are listed, then the
    // mark. No names give an empty text, which attachLeftOvers takes as nothing to report.
    for (size_t i = 0; i < names.size() && i < size_t(kMaxListedGroups); ++i) {
      if (i > 0) text += ", ";
      text += names[i];
    }
    if (names.size() > size_t(kMaxListedGroups)) text += " [TRUNCATED]";
    return text;
  }
};

// Only elements of kind 2 are asked for a mark. The faces array is indexed by element, so entries
// of other kinds may stay false without calling for a stray body.
bool allMarked(const VaWFObject& obj, const VtDArray<bool>& faces, const VtDArray<bool>& surfaces,
               const VtDArray<bool>& curves) {
  for (int i = 0; i < obj.elements.count(); ++i)
    if (obj.elements[i]->kind == 2 && !faces[i]) return false;
  for (int i = 0; i < surfaces.count(); ++i)
    if (!surfaces[i]) return false;
  for (int i = 0; i < curves.count(); ++i)
    if (!curves[i]) return false;
  return true;
}

// An existing stray body is reused, so several skins share one. A new one is also added to the
// description, because VaWFAttachSkinToModel rebuilds the model from there and would otherwise
// lose it.
VaBody* strayBody(VaGraphicModelData& model, VaModelDescription& description) {
  if (VaBody* b = model.bodyByName(VaStrayElementBodyName)) return b;
  VaBody* b = model.createBody(model.bodies.count(), 0, VaStrayElementBodyName, VtCoordSystem());
  if (b) description.addBodyOf(model, *b);
  return b;
}

void attachLeftOvers(VaGraphicModelData& model, VaModelDescription& description, const VaWFObjectFile& file,
                     float units, bool transform, bool removeDuplicates, bool verbose,
                     const VtDArray<bool>& faces, const VtDArray<bool>& surfaces,
                     const VtDArray<bool>& curves) {
  VaBody* body = strayBody(model, description);
  if (!body) return;  // no free body slot: the error is pending
  // With transform set, cs is the inverse of the body's world placement and so takes world
  // coordinates into the body's own; otherwise it keeps its default value.
  VtCoordSystem cs;
  if (transform) {
    VtCoordSystem world;
    VaBodyWorldCoordSystem(world, *body);
    cs.setAffineInverse(world);
  }
  VaMDGeometryBuilder builder(VtStr(VaStrayElementBodyName), description);
  // Holds the addresses of builder and cs, so both must outlive the conversions below.
  VaWFConversion conv{&builder, transform, units, &cs};
  const VaWFObject& obj = file.object;
  StrayCounts counts;
  for (int i = 0; i < obj.elements.count(); ++i) {
    const VaWFElement& e = *obj.elements[i];
    // The mark means that a matching group already took the face; converting it again would put it
    // on two bodies.
    if (e.kind != 2 || faces[i]) continue;
    VaWFConvertFace(model, conv, file, e, removeDuplicates, verbose);
    counts.count(e.groups);
  }
  for (int i = 0; i < obj.surfaces.count(); ++i) {
    if (surfaces[i]) continue;
    VaWFConvertSurface(model, conv, file, *obj.surfaces[i]);
    counts.count(obj.surfaces[i]->controlPoints.groups);
  }
  for (int i = 0; i < obj.bsplineCurves.count(); ++i) {
    if (curves[i]) continue;
    VaWFConvertCurve(model, conv, file, *obj.bsplineCurves[i]);
    counts.count(obj.bsplineCurves[i]->controlPoints.groups);
  }
  if (counts.ungrouped != 0)
    VtReportWarning("Added %d ungrouped elements to body '%s'.", counts.ungrouped, VaStrayElementBodyName);
  const std::string text = counts.groupText();
  if (!text.empty()) {
    // Built here: group names may exceed what a formatted message holds.
    std::string message = "Added " + std::to_string(counts.grouped) + " elements from group(s) " + text +
                          " to body '" + VaStrayElementBodyName + "'.";
    VtReportWarningStr(VtStr(message.c_str()));
  }
  // One flush, after all three loops have fed the builder.
  builder.flush();
}

// A description skin: its materials, then its geometry on the model's bodies.
void importDescriptionSkin(VaGraphicModelData& model, const VtStr& path, VtPath* libraryPath);

void importObjSkin(VaGraphicModelData& model, const VaSkinFileParams& skin, const VtStr& path,
                   VtPath* libraryPath, bool removeDuplicates, bool verbose, bool alwaysStray) {
  VaWFObjectFile file;
  // This read gives true on failure, the reverse of the readFile calls for descriptions and
  // libraries.
  if (file.read(path.chars(), false)) {
    reportUnableToImport(path);
    return;
  }
  // Here units stands between the two suffixes, while VaWFAttachSkin takes it before both. The
  // false is transform: coordinates stay as the file has them, and localising is left to the
  // callers of VaImportSkinFile.
  VaWFAttachSkinToModel(model, file, skin.link, skin.sourcePrefix, skin.targetPrefix, skin.sourceSuffix,
                        skin.units, skin.targetSuffix, false, removeDuplicates, verbose, alwaysStray);
  if (VhHoldsError(VtGlobalExceptionHandler())) {
    reportUnableToImport(path);
    return;
  }
  // Written only on success, so a failed skin leaves the caller's path as it was.
  if (libraryPath) *libraryPath = file.library.path;
}

// The external materials of a description skin, from the default library.
void addExternalMaterials(VaGraphicModelData& model, VaModelDescription& description, VtPath* libraryPath) {
  VaWFMaterialLib library;
  // Without a default library file the library stays empty, and every used name ends up renamed to
  // the default material.
  const VtStr libPath = VaWFDefaultMaterialLibPath();
  if (!libPath.isNull() && VtFileExists(libPath.chars())) {
    {
      // The library reader clears the chain it reports on.
      VhChainAside aside;
      // Whatever a failed read left in the library is dropped, so no half-read material is used.
      // Only the reader's own errors are downgraded, since the earlier messages are set aside.
      if (!library.readFile(libPath.chars())) {
        downgradeErrors();
        library.clear();
      }
    }
    if (libraryPath) *libraryPath = library.path;
  }
  VtList<VtStr> names;
  description.usedMaterialNames(names);
  bool replaced = false;
  for (int i = 0; i < names.count(); ++i) {
    const VtStr name = *names.at(i);
    if (const VaWFMaterial* source = library.materialByName(name.chars())) {
      VaMaterial material;
      // The id is worked out anew for each material: if the highest is 4, this one gets 5 and the
      // next 6.
      VaMaterialFromWF(material, *source, model.highestMaterialId() + 1, VtStr());
      model.addMaterial(material);
    } else {
      // The geometry refers to materials by name, so an unknown name is replaced before the
      // conversion needs it.
      description.renameMaterial(name.chars(), VaDefaultMaterialName().chars());
      replaced = true;
    }
  }
  // Needed only when a name was replaced and the model has no default yet; the library's own
  // record of that name goes before the built-in one.
  if (replaced && !model.materialByName(VaDefaultMaterialName().chars())) {
    const int id = model.highestMaterialId() + 1;
    if (const VaWFMaterial* source = library.materialByName(VaDefaultMaterialName().chars())) {
      VaMaterial material;
      VaMaterialFromWF(material, *source, id, VtStr());
      model.addMaterial(material);
    } else {
      model.addDefaultMaterial(id);
    }
  }
  library.clear();
}

void importDescriptionSkin(VaGraphicModelData& model, const VtStr& path, VtPath* libraryPath) {
  VaModelDescription description;
  // A read can succeed and still leave an error, so both are tested. The errors stay as warnings
  // without the summary line that a failed conversion adds.
  if (!description.readFile(path.chars(), true) || VhHoldsError(VtGlobalExceptionHandler())) {
    downgradeErrors();
    return;
  }
  if (!description.materialsExternal)
    description.addMaterialsTo(model, false, false);
  else
    addExternalMaterials(model, description, libraryPath);
  description.convertToGraphicModel(model, true);
  if (VhHoldsError(VtGlobalExceptionHandler())) reportUnableToImport(path);
}

}  // namespace

bool VaSkinFileParams::setFromASFSkin(const VaASFSkin& skin) {
  // The mark limits the test to errors raised by the conversion, so older ones on the chain do not
  // reject the skin. It runs before the first assignment, which keeps the parameters whole on
  // failure.
  VhErrorMark mark;
  const float inches = skin.units.fromFileLength(1.0f);
  if (mark.errorSince()) return false;
  path = skin.path.path;
  link = skin.link;
  // A null source drops its target too. Copying the target alone would leave the source empty, and
  // filteredName would then add the target to every group name.
  if (!skin.prefixSource.isNull()) {
    sourcePrefix = skin.prefixSource;
    targetPrefix = skin.prefixTarget;
  }
  if (!skin.suffixSource.isNull()) {
    sourceSuffix = skin.suffixSource;
    targetSuffix = skin.suffixTarget;
  }
  units = inches;
  return true;
}

bool VaIsDescriptionFile(const VaSkinFileParams& skin) {
  const VtStr path = expandedPath(skin.path);
  if (path.isNull()) return false;
  VtExceptionHandler privateChain;
  return VaModelDescription::readFileVersion(path.chars(), nullptr, privateChain);
}

bool VaImportSkinFile(VaGraphicModelData& model, const VaSkinFileParams& skin, VtPath* libraryPath,
                      bool removeDuplicates, bool verbose, bool alwaysStray) {
  const bool description = VaIsDescriptionFile(skin);
  const VtStr path = expandedPath(skin.path);
  // The readers clear the chain they start on; this skin's messages go on
  // top of what the chain held.
  VhChainAside aside;
  if (description)
    importDescriptionSkin(model, path, libraryPath);
  else
    importObjSkin(model, skin, path, libraryPath, removeDuplicates, verbose, alwaysStray);
  // Evaluated while aside is still alive, so an error the caller already had does not make this
  // skin fail.
  return !VhHoldsError(VtGlobalExceptionHandler());
}

bool VaImportSkin(VaGraphicModelData& model, const VtStr& path, const VtStr& link, const VtStr& sourcePrefix,
                  const VtStr& targetPrefix, const VtStr& sourceSuffix, float units,
                  const VtStr& targetSuffix, VtPath* libraryPath, bool removeDuplicates, bool verbose) {
  VaSkinFileParams skin;
  skin.path = path;
  skin.link = link;
  skin.sourcePrefix = sourcePrefix;
  skin.targetPrefix = targetPrefix;
  skin.sourceSuffix = sourceSuffix;
  skin.targetSuffix = targetSuffix;
  skin.units = units;
  if (!VaImportSkinFile(model, skin, libraryPath, removeDuplicates, verbose, true)) return false;
  // Description skins are already in body coordinates; localising them would move their vertices a
  // second time.
  if (!VaIsDescriptionFile(skin)) model.localizeVertices();
  return true;
}

bool VaImportSkinFiles(VaGraphicModelData& model, const VtDArray<VaSkinFileParams>& skins,
                       VtDArray<VtPath>* libraryPaths, bool removeDuplicates, bool verbose,
                       bool alwaysStray) {
  std::vector<bool> isDescription;
  // Sorted out before any import, so the two loops below split the list the same way.
  for (const VaSkinFileParams& skin : skins) isDescription.push_back(VaIsDescriptionFile(skin));
  auto libraryPathOf = [&](int i) -> VtPath* {
    return libraryPaths && i < libraryPaths->count() ? &(*libraryPaths)[i] : nullptr;
  };
  for (int i = 0; i < skins.count(); ++i)
    if (!isDescription[size_t(i)] &&
        !VaImportSkinFile(model, skins[i], libraryPathOf(i), removeDuplicates, verbose, alwaysStray))
      return false;
  // Must stand between the loops: earlier, the OBJ vertices would be missed; later, the
  // description skins would be shifted as well. If an OBJ skin returns false above, this is not
  // reached.
  model.localizeVertices();
  for (int i = 0; i < skins.count(); ++i)
    if (isDescription[size_t(i)] &&
        !VaImportSkinFile(model, skins[i], libraryPathOf(i), removeDuplicates, verbose, alwaysStray))
      return false;
  return true;
}

void VaWFAttachSkin(VaGraphicModelData& model, VaModelDescription& description, const VaWFObjectFile& file,
                    const VtStr& link, const VtStr& sourcePrefix, const VtStr& targetPrefix, float units,
                    const VtStr& sourceSuffix, const VtStr& targetSuffix, bool transform,
                    bool removeDuplicates, bool verbose, bool alwaysStray) {
  std::set<VtStr> candidates;
  if (link.isNull()) {
    model.collectBodyNames(candidates);
  } else {
    const VaBody* linked = model.bodyByName(link.chars());
    // Returns before any material or stray body is made, so an unknown link adds nothing to model
    // or description.
    if (!linked) {
      VtReportWarning("The skin specifies link \"%s\" that has no corresponding body name in the model.",
                      link.chars());
      return;
    }
    collectSubtreeNames(*linked, candidates, 0);
  }
  resolveSkinMaterials(model, description, file);

  const VaWFObject& obj = file.object;
  // One flag per element, surface and curve, all false at first. Each group's conversion gets the
  // same arrays, so at the end they show what no matched group took.
  VtDArray<bool> faces, surfaces, curves;
  faces.setCount(obj.elements.count(), false);
  surfaces.setCount(obj.surfaces.count(), false);
  curves.setCount(obj.bsplineCurves.count(), false);
  for (const VaWFGroup* group : obj.groups) {
    const std::string name =
        filteredName(group->name.chars(), sourcePrefix, targetPrefix, sourceSuffix, targetSuffix);
    const VtStr bodyName(name.c_str());
    // With a link, a body outside the linked subtree is refused even if the model has it: linked
    // to "left_arm", a group for "head" is passed over, and what no other group takes goes to the
    // stray body.
    if (!candidates.count(bodyName)) continue;
    const VaBody* body = model.bodyByName(name.c_str());
    if (!body) continue;
    VaMDGeometryBuilder builder(VaBodyNameById(model, body->id()), description);
    VaWFConvertObject(model, builder, file, body->id(), group, transform, units, &faces, &surfaces, &curves,
                      removeDuplicates, verbose);
    builder.flush();
  }
  // With alwaysStray the body is made even when nothing is left over.
  if (alwaysStray || !allMarked(obj, faces, surfaces, curves))
    attachLeftOvers(model, description, file, units, transform, removeDuplicates, verbose, faces, surfaces,
                    curves);
  file.library.reportMissingMaterials();
}

void VaWFAttachSkinToModel(VaGraphicModelData& model, const VaWFObjectFile& file, const VtStr& link,
                           const VtStr& sourcePrefix, const VtStr& targetPrefix, const VtStr& sourceSuffix,
                           float units, const VtStr& targetSuffix, bool transform, bool removeDuplicates,
                           bool verbose, bool alwaysStray) {
  VaModelDescription description;
  description.fromGraphicModel(model, true);
  VaWFAttachSkin(model, description, file, link, sourcePrefix, targetPrefix, units, sourceSuffix,
                 targetSuffix, transform, removeDuplicates, verbose, alwaysStray);
  // Emptied only now, since attaching looks up bodies in the old model. Pointers to its bodies or
  // materials do not survive this call.
  model = VaGraphicModelData();
  description.toGraphicModel(model);
}

void VaWFAttachSkinToDescription(VaModelDescription& description, const VaWFObjectFile& file,
                                 const VtStr& link, const VtStr& sourcePrefix, const VtStr& targetPrefix,
                                 const VtStr& sourceSuffix, float units, const VtStr& targetSuffix,
                                 bool transform, bool removeDuplicates, bool verbose, bool alwaysStray) {
  // A working model that supplies bodies and materials for the lookup and is then discarded; the
  // result stays in the description.
  VaGraphicModelData model;
  description.convertBodiesAndMaterials(model);
  VaWFAttachSkin(model, description, file, link, sourcePrefix, targetPrefix, units, sourceSuffix,
                 targetSuffix, transform, removeDuplicates, verbose, alwaysStray);
}
