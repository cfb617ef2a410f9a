/*
 * Finds the numbered files of a folder by turning the '#' pattern into a regular expression and
 * reading the number out of each matching name. The names are then sorted by number, carrying both
 * arrays along together, and one pass picks the wanted frames. That pass relies on the ascending
 * order to stop early and to skip gaps.
 */
#include "toolkit/VtFrameFiles.h"

#include <cstdint>
#include <iostream>
#include <utility>

#include "toolkit/VtPath.h"
#include "toolkit/VtStrMatcher.h"

void VtSortByIntKeys(VtArray<int>& keys, VtArray<VtStr>& values, int order, int lo, int hi) {
  auto swapBoth = [&](int a, int b) {
    std::swap(keys[a], keys[b]);
    std::swap(values[a], values[b]);
  };
  // The bounds test also covers an empty array, where hi arrives as -1. Equal keys may change
  // their relative order.
  while (hi >= 0 && lo < keys.count() && lo < hi) {
    swapBoth(lo, (lo + hi) / 2);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i) {
      bool before = order == 0 ? keys[i] < keys[lo] : order == 1 && keys[i] > keys[lo];
      if (before) swapBoth(++last, i);
    }
    swapBoth(lo, last);
    // Recurse into the smaller side so the stack stays shallow.
    if (last - lo < hi - last) {
      VtSortByIntKeys(keys, values, order, lo, last - 1);
      lo = last + 1;
    } else {
      VtSortByIntKeys(keys, values, order, last + 1, hi);
      hi = last - 1;
    }
  }
}

namespace {

// The expression for the names of a pattern: every character but the '#'
// matches itself; the '#' matches one or more digits.
VtStr frameExpression(const char* pattern) {
  VtStr e(pattern);
  // Backslashes go first, or those added by the loop below would be doubled.
  e.replaceAll("\\", "\\\\");
  static const char* const kSpecial[] = {".", "+", "$", "^", "*", "?", "(", ")", "[", "]", "{", "}", "|"};
  for (const char* c : kSpecial) e.replaceAll(c, (VtStr("\\") + c).chars());
  // Comes after the escaping, which would otherwise escape these brackets and the star.
  e.replaceAll("#", "[0-9][0-9]*");
  return VtStr("^") + e + "$";
}

// The text before '#' matches itself, so the digits start at the same index as the '#' in the
// pattern: "img#.jpg" gives 3, and "img12.jpg" yields 12.
int frameNumber(const VtStr& name, int at) {
  int end = at;
  while (name[end] >= '0' && name[end] <= '9') ++end;
  int n = 0;
  name.sub(at, end - at).toInt(&n);
  return n;
}

}  // namespace

int VtFindFrameFiles(const char* folder, const char* pattern, int first, int last, int step,
                     VtDArray<VtStr>* names, VtDArray<int>* frames) {
  VtDArray<VtStr> listed = VtListDirectory(folder, VT_LIST_ALL, VT_SORT_NONE, nullptr);
  VtStr p(pattern);
  int hashes = p.count('#');
  if (hashes != 1) {
    std::cerr << (hashes > 1 ? "More than one '#' found in pattern.\n" : "No '#' found in pattern.\n");
    return 0;
  }
  int hashAt = 0;
  p.findChar('#', &hashAt);

  VtStrMatcher matcher;
  matcher.setPattern(frameExpression(pattern).chars(), false, false);
  VtArray<VtStr> matched;
  VtArray<int> numbers;
  for (const VtStr& name : listed) {
    if (!matcher.matches(name.chars())) continue;
    matched.append(name);
    numbers.append(frameNumber(name, hashAt));
  }
  if (matched.isEmpty()) return 0;
  VtSortByIntKeys(numbers, matched, 0, 0, numbers.count() - 1);

  // Keeps the division below away from zero and the wanted frame moving forward.
  if (step < 1) step = 1;
  VtDArray<VtStr> takenNames;
  VtDArray<int> takenFrames;
  // 64 bits, so adding step to a large frame number cannot overflow.
  int64_t wanted = first == -1 ? numbers[0] : first;
  for (int i = 0; i < numbers.count(); ++i) {
    int64_t n = numbers[i];
    if (last != -1 && n > last) break;
    // Steps past the wanted frame at once instead of one step at a time.
    if (n > wanted) wanted += (n - wanted + step - 1) / step * step;
    // With first 1, step 5 and files 1, 8, 11: after 1 the wanted frame is 6, 8 moves it to 11,
    // and 11 is taken. A second file with the same number is skipped, as the wanted frame has
    // already moved on.
    if (n != wanted) continue;
    takenNames.append(matched[i]);
    takenFrames.append(numbers[i]);
    wanted = n + step;
  }
  int taken = takenFrames.count();
  // When names match but none falls in the range, the arrays are replaced by empty ones.
  if (names) *names = std::move(takenNames);
  if (frames) *frames = std::move(takenFrames);
  return taken;
}
