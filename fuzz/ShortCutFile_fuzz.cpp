// Short-cut files from anywhere: the reader must fail cleanly, and every
// file that reads must be written and read back to the same settings.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "toolkit/VtExceptionHandler.h"
#include "widgets/VwShortCut.h"

namespace {

// Traps rather than returning, so a broken expectation ends the process and the fuzzer keeps the
// input; unlike assert, it also works under NDEBUG.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Compares by position, so the same settings in another order count as different.
bool sameSettings(const VtDArray<VwShortCutSetting>& a, const VtDArray<VwShortCutSetting>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    if (a[i].function != b[i].function || a[i].modifiers != b[i].modifiers) return false;
    // Once both keys are known to be null or both set, testing one side is enough before value()
    // is taken from each.
    if (a[i].key.isNull() != b[i].key.isNull()) return false;
    if (!a[i].key.isNull() && a[i].key.value() != b[i].key.value()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VwClearShortCutTable();
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (VwReadShortCuts(in)) {
    VtDArray<VwShortCutSetting> first;
    VwGetShortCuts(first);
    std::ostringstream out;
    check(VwWriteShortCuts(out));
    // Without this clear, settings left from the first read could hide entries that the written
    // text lost.
    VwClearShortCutTable();
    std::istringstream again(out.str());
    check(VwReadShortCuts(again));
    VtDArray<VwShortCutSetting> second;
    VwGetShortCuts(second);
    check(sameSettings(first, second));
  }
  VwClearShortCutTable();
  VtGlobalExceptionHandler().clear();
  return 0;
}
