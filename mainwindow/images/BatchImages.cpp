/*
 * Builds output file names, paints runs of pixels and updates the picked colour lists, using only
 * its arguments and keeping no state between calls. The naming functions put strings together and
 * touch no file. The pixel functions take row-major 32-bit words with the colour in the upper
 * three bytes.
 */
#include "mainwindow/images/BatchImages.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "mainwindow/images/GlobFinding.h"
#include "toolkit/VtPath.h"

namespace {

VtStr baseOf(const VtStr& path) {
  VtStr base;
  VtSplitPath(path, nullptr, &base, nullptr);
  // An empty string stands in for a null base, so the caller can append chars() without a test of
  // its own.
  return base.isNull() ? VtStr("") : base;
}

}  // namespace

VtStr batchProcessedPath(const VtStr& frameImagePath) {
  if (frameImagePath.isNull()) return VtStr();
  VtStr dir, base;
  VtSplitPath(frameImagePath, &dir, &base, nullptr);
  const std::string name = std::string("processed_") + (base.isNull() ? "" : base.chars()) + ".jpg";
  return dir.isNull() ? VtStr(name.c_str()) : VtStr((std::string(dir.chars()) + "/" + name).c_str());
}

VtStr batchLinearPath(const VtStr& frameImagePath) {
  if (frameImagePath.isNull()) return VtStr();
  return VtStr((std::string("./linear_") + baseOf(frameImagePath).chars() + ".rgb").c_str());
}

VtStr batchCompositeName(int frame) {
  char name[64];
  snprintf(name, sizeof name, "comp.%d.rgb", frame);
  return VtStr(name);
}

void paintRuns(uint32_t* pixels, int width, int height, const GlobRun* runs, int count, uint32_t color) {
  if (!pixels || !runs) return;
  // The first negative row ends the list even when count is larger.
  for (int k = 0; k < count && runs[k].row >= 0; ++k) {
    const GlobRun& r = runs[k];
    if (r.row >= height || r.start >= width || r.start < 0) continue;
    // With width 100, a run at 95 of length 10 paints columns 95 to 99.
    const int end = std::min(width, r.start + r.length);
    uint32_t* row = pixels + size_t(r.row) * size_t(width);
    for (int j = r.start; j < end; ++j) row[j] = color;
  }
}

void exportImageProposal(const VtStr& rawDataPath, const VtStr& imageDir, const VtStr& dataDir,
                         const VtStr& takeName, int frame, int camera, const char* extension, VtStr& folder,
                         VtStr& name) {
  char text[1024];
  // Cleared first because the null test at the end tells whether the take-name branch has set a
  // name.
  name = VtStr();
  if (!rawDataPath.isNull()) {
    const VtStr dir = VtDirName(rawDataPath);
    folder = dir.isNull() ? VtStr(".") : dir;
  } else if (!imageDir.isNull()) {
    folder = imageDir;
  } else {
    folder = VtJoinPath(dataDir.isNull() ? VtStr(".") : dataDir, "capture");
    if (!takeName.isNull() && takeName.length() > 0) {
      // Take "walk", frame 12, camera 3 and "tif" give "walk.12.3.tif"; without a take name the
      // result is "12.3.tif".
      snprintf(text, sizeof text, "%s.%d.%d.%s", takeName.chars(), frame, camera, extension);
      name = text;
    }
  }
  if (name.isNull()) {
    snprintf(text, sizeof text, "%d.%d.%s", frame, camera, extension);
    name = text;
  }
}

void pickColorInto(ColorData& colors, int mode, unsigned long c) {
  // Any mode other than 4 is handled as a background pick.
  VtDArray<unsigned long>& from = mode == 4 ? colors.backgroundColors : colors.markerColors;
  VtDArray<unsigned long>& to = mode == 4 ? colors.markerColors : colors.backgroundColors;
  for (int k = 0; k < from.count(); ++k)
    if (from[k] == c) {
      from.removeAt(k);
      // Only the first match goes; further duplicates stay in the list.
      break;
    }
  to.append(c);
}

VtStr neighbourhoodText(const uint32_t* pixels, int width, int height, int x, int y) {
  std::string out;
  char hex[8];
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int cx = x + dx, cy = y + dy;
      uint32_t p = 0;
      if (pixels && cx >= 0 && cy >= 0 && cx < width && cy < height)
        p = pixels[size_t(cy) * size_t(width) + size_t(cx)];
      // The shift drops the low byte: 0x11223344 is written as "112233".
      snprintf(hex, sizeof hex, "%06x", unsigned(p >> 8));
      out += hex;
      out += dx < 1 ? " " : "\n";
    }
  }
  return VtStr(out.c_str());
}
