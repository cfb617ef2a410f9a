// Opening a version-2 model of 50 bodies and 20,000 triangles, whose bodies
// meet at seams, into a drawable model, beside reading the same text into a
// model description alone; and the seam-normal pass on its own.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "animation/VagGraphicModel.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Each body is a 21 x 11 grid of vertices one unit high, split into 400
// triangles; bodies stand on each other, so each body's top row lies on
// the next body's bottom row.
const std::string& modelText() {
  static const std::string text = [] {
    std::ostringstream t;
    t << "Vyr Graphic Model File\nv2.00\nMATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0.5 0.5\n}\n";
    const int bodies = 50, columns = 20, rows = 10;
    for (int b = 1; b <= bodies; ++b) {
      t << "BODY {\n  NAME: b" << b << "\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 " << (b > 1 ? 1 : 0)
        << " 0\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: "
        << (b > 1 ? "b" + std::to_string(b - 1) : "GLOBAL") << "\n}\n";
    }
    for (int b = 1; b <= bodies; ++b) {
      t << "VERTICES {\n  NAME: v" << b << "\n  COORDINATES {\n";
      for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
          t << "    " << 0.1f * float(c) << " " << 0.1f * float(r) << " " << 0.05f * float((c * 7 + r) % 3)
            << "\n";
      t << "  }\n}\nGEOMETRY {\n  BODY: b" << b << "\n  VERTICES: v" << b
        << "\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n";
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
          const int a = r * (columns + 1) + c + 1, up = a + columns + 1;
          t << "      " << a << " " << a + 1 << " " << up + 1 << "\n      " << a << " " << up + 1 << " " << up
            << "\n";
        }
      t << "    }\n  }\n}\n";
    }
    return t.str();
  }();
  return text;
}

void BM_OpenIntoDrawableModel(benchmark::State& state) {
  for (auto _ : state) {
    std::istringstream in(modelText());
    VagGraphicModel model;
    model.read(in, VtStr("."), VtStr());
    if (VtGlobalExceptionHandler().hasError()) return state.SkipWithError("the model did not read");
    benchmark::DoNotOptimize(model.bodies.count());
  }
}
BENCHMARK(BM_OpenIntoDrawableModel)->Unit(benchmark::kMillisecond);

void BM_ReadDescriptionOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::istringstream in(modelText());
    VaModelDescription d;
    if (!d.readWithHeader(in, VtStr("."), true)) return state.SkipWithError("the description did not read");
    benchmark::DoNotOptimize(d.bodies.count());
  }
}
BENCHMARK(BM_ReadDescriptionOnly)->Unit(benchmark::kMillisecond);

void BM_CombineSeamNormals(benchmark::State& state) {
  std::istringstream in(modelText());
  VagGraphicModel model;
  model.read(in, VtStr("."), VtStr());
  for (auto _ : state) model.combineVertexNormals();
}
BENCHMARK(BM_CombineSeamNormals)->Unit(benchmark::kMillisecond);

}  // namespace
