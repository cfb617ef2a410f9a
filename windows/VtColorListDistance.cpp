/*
 * Scans the list for the smallest squared distance: from (10, 0, 0), packed 0x0D040000 gives 3*3 +
 * 4*4 + 0 = 25.
 */
#include "windows/VtColorListDistance.h"

int VtColorListDistance(int red, int green, int blue, const VtArray<unsigned long>& colors) {
  int best = 65025;
  for (const unsigned long c : colors) {
    const int dr = int((c >> 24) & 0xff) - red;
    const int dg = int((c >> 16) & 0xff) - green;
    const int db = int((c >> 8) & 0xff) - blue;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best) best = d;
  }
  return best;
}
