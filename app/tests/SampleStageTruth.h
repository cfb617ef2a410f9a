/*
 * Turns the truth text into two tables that tests index directly. read() checks the title line,
 * sizes both tables from the header's counts, then files each record under the latest frame number
 * met. A frame record must therefore come before the records that belong to it.
 */
#pragma once
// A stage take's truth file, as the tests read it: per frame and camera
// the blobs it shows, markers' and ghosts'. Header-only.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/math/VtPoint.h"

namespace pvtest {

struct StageTruth {
  struct Blob {
    int marker;  // 0 for a ghost
    // Pixels, with py counted up from the bottom row.
    float px, py;
  };
  int cameras = 0, frames = 0, width = 0, height = 0, markers = 0;
  std::vector<std::vector<VtPoint>> world;            // [frame - 1][marker - 1]
  std::vector<std::vector<std::vector<Blob>>> blobs;  // [frame - 1][camera - 1]

  bool read(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line != "Pendravine sample truth") return false;
    std::string w[5];
    in >> w[0] >> cameras >> w[1] >> frames >> w[2] >> width >> w[3] >> height >> w[4] >> markers;
    if (!in || w[0] != "cameras" || w[4] != "markers") return false;
    world.assign(size_t(frames), std::vector<VtPoint>(size_t(markers)));
    blobs.assign(size_t(frames), std::vector<std::vector<Blob>>(size_t(cameras)));
    std::string word;
    int frame = 0;
    while (in >> word) {
      if (word == "frame") {
        in >> frame;
      } else if (word == "pose") {
        std::getline(in, line);
      } else if (word == "marker") {
        int m;
        VtPoint p;
        in >> m >> p.x >> p.y >> p.z;
        // Numbers run from 1: frame 2, marker 3 lands in world[1][2]. Before any frame record,
        // frame - 1 wraps to a huge size_t and at() throws instead of read() returning false.
        world.at(size_t(frame - 1)).at(size_t(m - 1)) = p;
      } else if (word == "projection") {
        int c, m;
        float x, y, px, py;
        in >> c >> m >> x >> y >> px >> py;
        blobs.at(size_t(frame - 1)).at(size_t(c - 1)).push_back(Blob{m, px, py});
      } else if (word == "ghost") {
        int c;
        float x, y, px, py;
        in >> c >> x >> y >> px >> py;
        blobs.at(size_t(frame - 1)).at(size_t(c - 1)).push_back(Blob{0, px, py});
      } else if (word == "hidden") {
        // Read only to step past it; a hidden marker shows by its absence from the camera's blobs.
        int c, m;
        in >> c >> m;
      } else {
        return false;
      }
      if (!in) return false;
    }
    return true;
  }
};

}  // namespace pvtest
