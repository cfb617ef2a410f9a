// Calibrations in the TOML layout of anipose: a read either fails with its
// reason or gives cameras that write and read back with the same fields,
// and whose conversion to the program's calibration either succeeds or
// reports why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "calibration/CalibrationToml.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvfuzz::check;

void same(const TomlCalibration& a, const TomlCalibration& b) {
  check(a.units == b.units && a.cameras.size() == b.cameras.size());
  for (size_t c = 0; c < a.cameras.size(); ++c) {
    const TomlCamera &x = a.cameras[c], &y = b.cameras[c];
    check(x.name == y.name && x.width == y.width && x.height == y.height && x.distortions == y.distortions);
    for (int i = 0; i < 3; ++i) {
      check(x.rotation[i] == y.rotation[i] && x.translation[i] == y.translation[i]);
      for (int j = 0; j < 3; ++j) check(x.matrix[i][j] == y.matrix[i][j]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TomlCalibration toml;
  std::string error;
  if (!parseCalibrationToml(text, toml, error)) {
    check(!error.empty());
    return 0;
  }
  const std::string written = formatCalibrationToml(toml);
  TomlCalibration back;
  check(parseCalibrationToml(written, back, error));
  same(toml, back);
  check(formatCalibrationToml(back) == written);
  VtGlobalExceptionHandler().clear();
  VhCalibration calibration;
  std::vector<std::string> notes;
  if (!tomlToCalibration(toml, calibration, notes)) check(VtGlobalExceptionHandler().hasError());
  return 0;
}
