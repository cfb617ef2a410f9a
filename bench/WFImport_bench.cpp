// Importing an OBJ mesh copies the whole model into a description and back;
// measured beside the parse of the same file, reported as a ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "model/description/VaWFObjectFile.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// A 708 x 708 vertex grid split into triangles: 1,000,000 faces.
const std::string& objPath() {
  // The static's initializer writes the grid on the first call alone; later calls share that file.
  static std::string path = [] {
    char dir[] = "/tmp/pvbench.XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    std::string p = std::string(dir) + "/grid.obj";
    // std::atexit takes a plain function, so the lambda captures nothing and reads the directory's
    // name from a static.
    static std::string made;
    made = dir;
    std::atexit([] {
      // rmdir takes only an empty directory, so the mesh goes first.
      std::remove((made + "/grid.obj").c_str());
      rmdir(made.c_str());
    });
    std::ofstream out(p);
    const int n = 708;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) out << "v " << i << ' ' << j << ' ' << ((i * j) % 7) << '\n';
    int faces = 0;
    for (int i = 0; i + 1 < n && faces < 1000000; ++i)
      for (int j = 0; j + 1 < n && faces < 1000000; ++j) {
        // OBJ indices start at 1 and run along j: the first cell has a = 1, b = 2, c = 709, d =
        // 710 and gives the triangles 1 2 710 and 1 710 709, which share the edge a-d.
        int a = i * n + j + 1, b = a + 1, c = a + n, d = c + 1;
        out << "f " << a << ' ' << b << ' ' << d << '\n';
        out << "f " << a << ' ' << d << ' ' << c << '\n';
        faces += 2;
      }
    return p;
  }();
  return path;
}

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_WFImport1MFaces(benchmark::State& state) {
  const std::string& path = objPath();
  double parse = 0, import = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    VaWFObject obj;
    obj.readFile(path.c_str(), true);
    parse += seconds(t0);

    // This second read and the model's setup fall between the two clocks: they count in the
    // benchmark's own time but in neither parse nor import.
    VaWFObjectFile file;
    file.read(path.c_str(), true);
    VaGraphicModelData model;
    model.addReferenceSystemZero();
    model.createBody(1, 0, "grid", VtCoordSystem());
    auto t1 = std::chrono::steady_clock::now();
    VaImportWFObject(model, 1, file, true, false, 1);
    import += seconds(t1);
    benchmark::DoNotOptimize(model.polygons.count());
    VtGlobalExceptionHandler().clear();
  }
  state.counters["parse_s"] = parse / double(state.iterations());
  state.counters["import_s"] = import / double(state.iterations());
  state.counters["import_over_parse"] = import / parse;
}
BENCHMARK(BM_WFImport1MFaces)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
