#pragma once
// The sample's truth file, as the tests read it. Header-only.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/math/VtPoint.h"

struct SampleTruth {
  struct Projection {
    float x, y;    // reference
    float px, py;  // image buffer pixels, rows from the bottom
  };
  int cameras = 0, frames = 0, width = 0, height = 0, markers = 0;
  std::vector<std::vector<float>> poses;                     // [frame - 1][variable - 1]
  std::vector<std::vector<VtPoint>> world;                   // [frame - 1][marker - 1]
  std::vector<std::vector<std::vector<Projection>>> images;  // [frame - 1][camera - 1][marker - 1]
  std::vector<std::string> names;                            // [marker - 1]; the whole human's
  // A take with lenses: per camera k1 k2 k3 p1 p2 cx cy fx fy.
  std::vector<std::vector<double>> lenses;  // [camera - 1]

  // False for a file of another shape: an unknown record, a pose line of
  // another frame, or poses of different lengths.
  bool read(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line != "Pendravine sample truth") return false;
    std::string w[5];
    in >> w[0] >> cameras >> w[1] >> frames >> w[2] >> width >> w[3] >> height >> w[4] >> markers;
    if (!in || w[0] != "cameras" || w[4] != "markers") return false;
    poses.assign(size_t(frames), std::vector<float>());
    world.assign(size_t(frames), std::vector<VtPoint>(size_t(markers)));
    images.assign(size_t(frames), std::vector<std::vector<Projection>>(
                                      size_t(cameras), std::vector<Projection>(size_t(markers))));
    std::string word;
    int frame = 0;
    while (in >> word) {
      if (word == "frame") {
        in >> frame;
      } else if (word == "pose") {
        int f = 0;
        in >> f;
        std::getline(in, line);
        std::istringstream values(line);
        std::vector<float>& pose = poses.at(size_t(frame - 1));
        for (float v; values >> v;) pose.push_back(v);
        if (f != frame || !values.eof() || pose.empty() || pose.size() != poses[0].size()) return false;
      } else if (word == "marker") {
        int m;
        VtPoint p;
        in >> m >> p.x >> p.y >> p.z;
        world.at(size_t(frame - 1)).at(size_t(m - 1)) = p;
      } else if (word == "marker-name" && frame == 0) {
        int m;
        in >> m;
        names.resize(size_t(markers));
        in >> names.at(size_t(m - 1));
      } else if (word == "lens") {
        int c;
        in >> c;
        std::vector<double> l(9);
        for (double& v : l) in >> v;
        if (c != int(lenses.size()) + 1) return false;
        lenses.push_back(l);
      } else if (word == "projection") {
        int c, m;
        Projection p;
        in >> c >> m >> p.x >> p.y >> p.px >> p.py;
        images.at(size_t(frame - 1)).at(size_t(c - 1)).at(size_t(m - 1)) = p;
      } else {
        return false;
      }
      if (!in) return false;
    }
    return frame == frames;
  }
};
