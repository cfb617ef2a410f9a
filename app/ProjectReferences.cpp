// The files a project names that its open could not read. A save keeps
// naming them as long as nothing took their place, so that a missing file
// is not dropped from the project by the first save after it went missing.
#include <sys/stat.h>

#include <algorithm>

#include "app/MainWindow.h"

namespace {

struct Document {
  const char* key;
  FileSource PendravineProject::*source;
};
const Document kDocuments[] = {{"PROBLEM_DEF", &PendravineProject::problemDefinition},
                               {"BODY_DEF", &PendravineProject::bodyDefinition},
                               {"LIMITS", &PendravineProject::limits},
                               {"SEARCH_PARAMS", &PendravineProject::searchParameters},
                               {"MOTION", &PendravineProject::motion}};

bool named(const FileSource& s) { return !s.path.isNull() && s.contents.isNull(); }

}  // namespace

FileObjBase* MainWindow::Impl::_referenceHolder(const UnloadedReference& r) {
  const std::string& key = r.key;
  if (r.set >= 0) {
    if (r.set >= cameraSets.sets.count()) return nullptr;
    CameraSet* set = cameraSets.sets[r.set];
    return key == "GLOB_IDS" ? static_cast<FileObjBase*>(&set->globIds) : &set->calibration;
  }
  if (key == "PROBLEM_DEF") return &problemSetup.probDef;
  if (key == "BODY_DEF") return &problemSetup.bodyDef;
  if (key == "LIMITS") return &problemSetup.limits;
  if (key == "SEARCH_PARAMS") return &problemSetup.searchParams;
  if (key == "MOTION") return &motion;
  return nullptr;
}

VtStr* MainWindow::Impl::_referencePath(const UnloadedReference& r) {
  const std::string& key = r.key;
  if (r.set >= 0) return nullptr;
  if (key == "GFX_MODEL") return &graphicModelPath;
  if (key == "GFX_SCALING") return &graphicScalingPath;
  if (key == "CALIBRATION") return &calibrationPath;
  return nullptr;
}

void MainWindow::Impl::_noteUnloadedReferences(const PendravineProject& project) {
  unloadedReferences.clear();
  const auto note = [&](const char* key, const VtStr& path, int set, const VtStr& model = VtStr(),
                        const VtStr& contents = VtStr()) {
    UnloadedReference r;
    r.key = key;
    r.path = path;
    r.set = set;
    r.model = model;
    r.contents = contents;
    if (FileObjBase* holder = _referenceHolder(r)) {
      if (contents.isNull() && holder->path == path) return;
      r.asOpened = holder->copy();
    } else if (VtStr* held = _referencePath(r)) {
      if (*held == path) return;
    }
    unloadedReferences.push_back(std::move(r));
  };
  for (const Document& d : kDocuments)
    if (named(project.*(d.source))) note(d.key, (project.*(d.source)).path, -1);
  if (!project.graphicModelPath.isNull()) note("GFX_MODEL", project.graphicModelPath, -1);
  // The scaling is read only with its model, and belongs to it read or not.
  if (!project.graphicScalingPath.isNull())
    note("GFX_SCALING", project.graphicScalingPath, -1, project.graphicModelPath);
  if (!project.calibrationPath.isNull()) note("CALIBRATION", project.calibrationPath, -1);
  for (size_t i = 0; i < project.cameraSets.size() && int(i) < cameraSets.sets.count(); ++i) {
    // A set's glob ids that cannot be read are a warning, and the set opens
    // without them.
    if (named(project.cameraSets[i].globIds)) note("GLOB_IDS", project.cameraSets[i].globIds.path, int(i));
    const FileSource& calibration = project.cameraSets[i].calibration;
    if (named(calibration)) note("CALIBRATION", calibration.path, int(i));
    // An inline calibration that did not read is kept as it was written.
    if (!calibration.contents.isNull() && cameraSets.sets[int(i)]->calibrationUnread)
      note("CALIBRATION", calibration.path, int(i), VtStr(), calibration.contents);
  }
}

void MainWindow::Impl::_keepUnloadedReferences(PendravineProject& project) {
  for (const UnloadedReference& r : unloadedReferences) {
    FileSource* source = nullptr;
    if (r.set >= 0) {
      if (size_t(r.set) < project.cameraSets.size()) {
        PendravineProject::CameraSet& d = project.cameraSets[size_t(r.set)];
        source = r.key == "GLOB_IDS" ? &d.globIds : &d.calibration;
      }
    } else {
      for (const Document& d : kDocuments)
        if (r.key == d.key) source = &(project.*(d.source));
    }
    if (source) {
      // Only while the document is as the open left it: what the operator
      // made in its place since is saved instead.
      const FileObjBase* holder = _referenceHolder(r);
      if (holder && r.asOpened && r.asOpened->sameAs(*holder)) *source = FileSource{r.path, r.contents};
      continue;
    }
    VtStr* held = nullptr;
    if (r.key == "GFX_MODEL") held = &project.graphicModelPath;
    // Not beside a model the operator chose since.
    if (r.key == "GFX_SCALING" && project.graphicModelPath == r.model) held = &project.graphicScalingPath;
    if (r.key == "CALIBRATION") held = &project.calibrationPath;
    if (held && held->isNull()) *held = r.path;
  }
}

std::vector<std::string> MainWindow::Impl::unloadedReferenceMessages() const {
  std::vector<std::string> out;
  for (const UnloadedReference& r : unloadedReferences) {
    if (!r.contents.isNull()) {
      out.push_back("The " + r.key + " of camera set " + std::to_string(r.set + 1) +
                    " written in the project was not read.");
      continue;
    }
    struct stat st;
    const bool exists = stat(r.path.chars(), &st) == 0;
    const std::string what = r.set >= 0 ? r.key + " of camera set " + std::to_string(r.set + 1) : r.key;
    const std::string text = "The file \"" + std::string(r.path.chars()) + "\" (" + what + ") ";
    out.push_back(text + (exists ? "was not read." : "does not exist."));
  }
  return out;
}

void MainWindow::Impl::_addProjectAnimations(AnimSet& parent, const VtDArray<VaAnimData>& descriptions) {
  const int before = parent.children.count();
  addSecondaryAnimations(parent, descriptions);
  // The hook builds them in order and leaves out those it cannot build.
  int next = before;
  for (int i = 0; i < descriptions.count(); ++i) {
    const VaAnimData& d = descriptions[i];
    if (next < parent.children.count() &&
        parent.children[next]->animData.equals(d, true, true, true, false, false)) {
      ++next;
      continue;
    }
    UnbuiltAnimation u;
    u.parent = &parent;
    u.index = i;
    u.description = d;
    unbuiltAnimations.push_back(std::move(u));
  }
}

void MainWindow::Impl::_projectAnimations(const AnimSet& parent, VtDArray<VaAnimData>& out) const {
  std::vector<VaAnimData> list;
  for (const AnimSet* child : parent.children) list.push_back(child->animData);
  // Noted in list order, so each goes back where the project had it.
  for (const UnbuiltAnimation& u : unbuiltAnimations)
    if (u.parent == &parent)
      list.insert(list.begin() + std::min(size_t(u.index), list.size()), u.description);
  for (const VaAnimData& d : list) out.append(d);
}
