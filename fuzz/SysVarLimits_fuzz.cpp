// System-variable limits files from anywhere, in either format: the reader
// must fail cleanly (includes left unexpanded: no other file is opened),
// and a set that reads must write in the tagged format and read back to the
// same limits in force and includes, the bounds as six significant digits
// and the weights as four decimals give them, and write the same text
// again; written in the column format it must read back to the same ids,
// modes and bounds at four decimals (that format holds no weights and no
// includes).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "problem/VhSysVarLimits.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool printed(const char* format, float read, float back) {
  return pvfuzz::readsAsPrinted(format, read, back);
}

bool sameWeight(const VtNullable<float>& read, const VtNullable<float>& back) {
  if (read.isNull() || back.isNull()) return read.isNull() == back.isNull();
  return printed("%.4f", read.value(), back.value());
}

// The bounds in force as the format writes them; weights only when the
// format has them.
bool sameLimit(const VhSysVarLimit& a, const VhSysVarLimit& b, const char* boundFormat, bool weights) {
  if (a.id != b.id || a.mode != b.mode) return false;
  if ((a.mode & VhSysVarLimit::kLower) && !printed(boundFormat, a.lower, b.lower)) return false;
  if ((a.mode & VhSysVarLimit::kUpper) && !printed(boundFormat, a.upper, b.upper)) return false;
  if (!weights) return b.lowerWeight.isNull() && b.upperWeight.isNull();
  return sameWeight(a.lowerWeight, b.lowerWeight) && sameWeight(a.upperWeight, b.upperWeight);
}

// The tagged format leaves out limits without a bound in force.
bool sameAsTagged(const VhLimitData& a, const VhLimitData& b) {
  VtArray<VhSysVarLimit*> x = a.limitEntries(), y = b.limitEntries();
  int j = 0;
  for (const VhSysVarLimit* l : x) {
    if (!l || l->mode == 0) continue;
    if (j == y.count() || !y[j] || !sameLimit(*l, *y[j++], "%g", true)) return false;
  }
  if (j != y.count()) return false;
  VtArray<VhLimitInclude*> p = a.includeEntries(), q = b.includeEntries();
  if (p.count() != q.count()) return false;
  for (int i = 0; i < p.count(); ++i)
    if (!p[i] || !q[i] || p[i]->fileName != q[i]->fileName || p[i]->sysVarIdOffset != q[i]->sysVarIdOffset)
      return false;
  return true;
}

bool sameAsColumns(const VhLimitData& a, const VhLimitData& b) {
  VtArray<VhSysVarLimit*> x = a.limitEntries(), y = b.limitEntries();
  if (x.count() != y.count() || b.includeCount() != 0) return false;
  for (int i = 0; i < x.count(); ++i)
    if (!x[i] || !y[i] || !sameLimit(*x[i], *y[i], "%.4f", false)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto read = [](VhLimitData& s, std::istream& in) { return s.read(in, false); };
  VhLimitData s;
  if (read(s, in)) {
    pvfuzz::checkRewrite(
        s, read, [](const VhLimitData& doc, const VhLimitData& back) { return sameAsTagged(doc, back); });

    std::ostringstream columns;
    pvfuzz::check(s.writeColumns(columns));
    std::istringstream columnText(columns.str());
    VhLimitData fromColumns;
    pvfuzz::check(read(fromColumns, columnText));
    pvfuzz::check(sameAsColumns(s, fromColumns));
    std::ostringstream columnsAgain;
    pvfuzz::check(fromColumns.writeColumns(columnsAgain) && columnsAgain.str() == columns.str());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
