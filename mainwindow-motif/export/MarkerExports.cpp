// File > Export Tovera Marker Paths... and the cameras window's 2-D
// feature-track export: marker trajectories handed to other tools.
#include <algorithm>
#include <iostream>

#include "mainwindow/export/FeatureTracks.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "problem/VhMarkerDef.h"
#include "road/RoadSteps.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "windows/motif/SelectFile.h"

// Hands marker data to other tools in two separate ways. The marker path command picks a file
// through a dialog and passes it to the shared exporter, while the feature export collects one
// camera's 2-D positions per marker and streams them to a file. Both read the window's own state,
// the first the project path and the second the current camera set. Errors of the marker path
// command gather in the global handler, which is cleared before the export and reported after it.
typedef MotifMainWindow::Impl MW;

// ---- Marker paths ----

int MW::_markerPathCount() const { return markerPathCount(*this); }

VtDArray<MW::RawPath> MW::_calcRawPaths(int count) {
  VtDArray<RawPath> paths;
  paths.setCount(count);
  MarkerPaths gathered;
  gatherMarkerPaths(*this, count, gathered, ExportProgress());
  for (int i = 0; i < count; ++i) {
    const std::vector<MarkerPathSample>& samples = gathered.paths[size_t(i)];
    // A marker without samples keeps its default entry, so index i still means the same marker for
    // the caller.
    if (samples.empty()) continue;
    RawPath& path = paths[i];
    path.first = gathered.first;
    path.last = gathered.last;
    path.points.resize(int(samples.size()));
    // A sample that was not placed leaves its point as resize made it but keeps its slot, so later
    // points do not shift.
    for (size_t k = 0; k < samples.size(); ++k)
      if (samples[k].placed) path.points[int(k)] = samples[k].point;
  }
  return paths;
}

// The road:: qualifier is needed: inside this class the plain name would find the member itself.
bool MW::exportMarkerPaths(const VtStr& path) { return road::exportMarkerPaths(*this, path); }

void MW::exportToveraMarkerPathsCommand() {
  const VtStr folder = _dialogStartFolder(VtMarkerDir());
  // The folder and filter are set only when the dialog is created; later calls change just the
  // proposed path.
  if (exportMarkerPathsDlg.isUncreated()) {
    exportMarkerPathsDlg.create(mainForm, "exportMarkerPathsDlg");
    exportMarkerPathsDlg.setDirectory(folder, false);
    exportMarkerPathsDlg.setFileName("*.markers");
  }
  VtStr proposed;
  // With a project named walk, the proposal is walk.markers in the start folder; without a project
  // it stays null.
  if (!projectPath.isNull()) {
    VtStr dir, base, ext;
    VtSplitPath(projectPath, &dir, &base, &ext);
    proposed = VtJoinPath(folder, base + ".markers");
  }
  const VtStr path = SelectFile(exportMarkerPathsDlg, proposed, "Export Tovera Marker Paths", SelectFileSave);
  if (path.isNull()) return;
  VtGlobalExceptionHandler().clear();
  exportMarkerPaths(path);
  reportPendingError();
}

// ---- 2-D feature tracks ----

int MW::_largestMarkerIdOfSet(const CameraSet* set) const {
  // Ids count from 1, so 0 means no markers and gives the caller an empty track list.
  int largest = 0;
  const GlobIdData* ids = set ? set->globIds.data : nullptr;
  if (!ids) return 0;
  for (VtDLListReadRange r(ids->list); r.begin() != r.end(); r.begin().next())
    for (short id : GlobIdList::record(r.begin())->ids) largest = std::max(largest, int(id));
  return largest;
}

// Track i - 1 belongs to marker id i: if the largest id is 7 there are seven tracks, and ids never
// seen keep empty ones.
VtDArray<VtDArray<FrameFeature>> MW::_featureTracks() const {
  VtDArray<VtDArray<FrameFeature>> tracks;
  const CameraSet* set = cameraSets.current;
  if (!set) return tracks;
  // Every marker the set's glob ids know, not only those of the current
  // frame: a higher id seen elsewhere must not be left out.
  tracks.setCount(_largestMarkerIdOfSet(set));
  const VhRawData* raw = set->rawData.data;
  if (!raw || raw->frameCount == 0) return tracks;
  // The glob lookup takes the camera counted from 1, while the arrays and _referenceToImage count
  // from 0: currentCamera 2 is looked up as 3 and read at cameras[2].
  const int camera = set->currentCamera + 1;
  for (int i = 1; i <= tracks.count(); ++i)
    for (int f = raw->firstFrameId(); f <= raw->lastFrameId(); ++f) {
      const VhRDFrame* frame = raw->frame(f);
      // Frames without data for this camera add nothing, so a track can have gaps and each feature
      // carries its own frame number f.
      if (!frame || camera > frame->cameras.count() || !frame->cameras[camera - 1]) continue;
      const int glob = _globIndexWithId(i, f, camera, set);
      // The index comes from the id lookup, not from this glob list, so both ends are checked
      // before it is used.
      if (glob < 0 || glob >= frame->cameras[camera - 1]->globs.count()) continue;
      const VhRDGlob& g = frame->cameras[camera - 1]->globs[glob];
      const VtPoint2D p = _referenceToImage(VtPoint2D(g.x, g.y), set, camera - 1);
      tracks[i - 1].append(FrameFeature{f, p.x, p.y});
    }
  return tracks;
}

bool MW::exportFeatureTracks(const VtStr& path) {
  // Tested first, so that a path that fails returns before the walk over every marker and frame.
  if (!VtCheckWritable(path)) return false;
  const VtDArray<VtDArray<FrameFeature>> tracks = _featureTracks();
  return VtSaveDocument(path, std::ios::out, "Could not create %s.", "Could not create %s.",
                        [&tracks](std::ostream& out) { return writeFeatureTracks(out, tracks); });
}
