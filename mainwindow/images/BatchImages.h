#pragma once
// What the batch image commands, the image export and colour picking decide
// without a display: the names of the files they write or propose, the
// runs painted into an image, and the colour lists a pick changes.
#include <cstdint>

#include "setup/ColorData.h"
#include "toolkit/VtStr.h"

struct GlobRun;

// "processed_" + base + ".jpg" beside the frame image; null for a null path.
VtStr batchProcessedPath(const VtStr& frameImagePath);
// "./linear_" + base + ".rgb" in the working directory.
VtStr batchLinearPath(const VtStr& frameImagePath);
// "comp." + frame + ".rgb" in the working directory.
VtStr batchCompositeName(int frame);

// Every run of the list (closed by row -1 or count) in the colour; runs
// outside the image are cut to it.
void paintRuns(uint32_t* pixels, int width, int height, const GlobRun* runs, int count, uint32_t color);

// The folder and name Export Image proposes for frame / camera (from 1):
// in the raw-data file's folder or the image directory, frame.camera.ext;
// otherwise under dataDir/capture, prefixed by the take name when there is
// one.
void exportImageProposal(const VtStr& rawDataPath, const VtStr& imageDir, const VtStr& dataDir,
                         const VtStr& takeName, int frame, int camera, const char* extension, VtStr& folder,
                         VtStr& name);

// A pick of colour c: mode 4 (marker) moves the first equal entry out of
// the background list and appends c to the marker list, mode 5 the mirror.
void pickColorInto(ColorData& colors, int mode, unsigned long c);

// The 3 x 3 neighbourhood of (x, y) as the pick trace writes it: RRGGBB
// values, three a line, 0 outside the image.
VtStr neighbourhoodText(const uint32_t* pixels, int width, int height, int x, int y);
