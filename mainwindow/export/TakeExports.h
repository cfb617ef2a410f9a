#pragma once
// The data side of the exports that hand a take to the rest of a
// motion-capture pipeline: the raw 3-D marker paths (the same paths File >
// Export Tovera Marker Paths writes) as C3D and TRC, and the solved model
// and motion as BVH, ASF/AMC and HTR. Toolkit-free: the main window's
// commands and the batch program call the same functions, each with the
// open project's controller, the output path and a progress callback.
//
// Every export fails (false, the reasons on the process-wide chain, any old
// file at the path kept) when there is nothing to write, when writing fails,
// or when the callback asks to stop.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/MainWindow.h"
#include "interchange/VaMarkerTrajectories.h"
#include "setup/MarkerPaths.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"

// Told how far a long export is (done of total steps); answering false
// stops it. A null callback never stops.
typedef std::function<bool(int done, int total)> ExportProgress;

// What an export says when its callback stopped it.
extern const char* const kExportStoppedMessage;

// The larger of the solver's marker count and the highest image-tracker id.
int markerPathCount(const MainWindow::Impl& mw);

// The paths of markers 1..count, gathered in one pass over the master's
// frames: each frame fed to the analysis, the solved pose set, and every
// marker with rays from two cameras or more measured at its triangulated
// position, each with its place in the solved pose where the frame has
// one; then filled and filtered as the project's marker-path options say
// (mw.markerPathOptions). The analysis frame of the scene is loaded again
// afterwards. False when progress stopped it or the options could not be
// applied (the reason on the chain).
bool gatherMarkerPaths(MainWindow::Impl& mw, int count, MarkerPaths& out, const ExportProgress& progress);
// The same with other options (the batch's --fill and --filter).
bool gatherMarkerPaths(MainWindow::Impl& mw, int count, MarkerPaths& out, const ExportProgress& progress,
                       const MarkerPathOptions& options);
// False, with "No marker has a path to export.", when no marker can have a
// path (no master camera set, no marker): said before a file is chosen.
bool mayHaveMarkerPaths(const MainWindow::Impl& mw);

// The paths of the markers that are placed on some frame, as trajectories
// in millimetres labelled "marker<id>" (the Tovera export's names), with the
// master's frame rate, first frame and start time; a filled sample is
// marked as interpolated (C3D's residual 0).
VaTrajectorySet markerTrajectories(const MainWindow::Impl& mw, const MarkerPaths& paths);

bool exportMarkerPathsC3D(MainWindow::Impl& mw, const VtStr& path, const ExportProgress& progress);
bool exportMarkerPathsTRC(MainWindow::Impl& mw, const VtStr& path, const ExportProgress& progress);

enum class MotionExportFormat { Bvh, AsfAmc, Htr };

// The file an ASF export writes its motion to: the path with ".amc" in place
// of its extension.
VtStr amcPathBeside(const VtStr& asfPath);

// The solved model (the main animation's model and mapping) with the motion,
// written through the foreign-format writers in the forms every reader
// takes alike: BVH with the joint offsets, in degrees and with a frame time
// that gives the take's rate back, every joint with all three rotation
// channels (readers such as Blender's need them), the root at OFFSET 0 on
// the axes of its absolute position channels, and an End Site on every
// leaf; an ASF skeleton at the path with its AMC motion beside it
// (amcPathBeside), the root at 0 0 0 with the six channels tx ty tz rx ry rz
// and absolute AMC values; HTR with a header built from the take
// (millimetres, degrees, ZYX, Y up) and the model's body tree. ASF and HTR
// draw each body with one bone: a leaf its longest, another body the one
// out to where its children start. What the converters had to change is
// one warning per export, naming the bodies; bridging bones that stand for
// bones the model draws say nothing.
bool exportSolvedMotion(MainWindow::Impl& mw, MotionExportFormat format, const VtStr& path,
                        const ExportProgress& progress);
