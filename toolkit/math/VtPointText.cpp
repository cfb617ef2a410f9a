// Points in data-file text: the parse and write members of the toolkit's
// string and data-file writer that take a VtPoint live here, beside the
// point type, so that the toolkit needs no header of the numeric library.
#include <cmath>

#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"

bool VtStr::parsePoint(VtPoint* p, VtExceptionHandler& handler) {
  static const char* const messages[3] = {"Invalid X component", "Invalid Y component",
                                          "Invalid Z component"};
  float c[3];
  for (int i = 0; i < 3; ++i) {
    bool read = parseFloat(&c[i], handler);
    // Beyond the float range a component would be kept as infinite (and a
    // rotation made of it as NaN), which is written back as no number.
    if (read && !std::isfinite(c[i])) {
      VtReportErrorTo(handler, "Invalid floating point value.");
      read = false;
    }
    if (!read) {
      VtReportError("%s", messages[i]);
      return false;
    }
  }
  *p = VtPoint(c[0], c[1], c[2]);
  return true;
}

bool VtStr::parsePoint(VtPoint* p) { return parsePoint(p, VtGlobalExceptionHandler()); }

bool VtStr::parsePoints(VtDoubleLinkedList& list) {
  for (;;) {
    // Trailing white space (the last line's newline) ends the list, it is no missing point.
    trimLeft(false);
    if (isEmpty()) return true;
    VtPoint p;
    if (!parsePoint(&p)) return false;
    list.append(new VtPoint(p));
  }
}

void VtDataFileWriter::writePoint(const VtStr& key, const VtPoint& p) {
  out << indent << key << ": " << p.x << " " << p.y << " " << p.z << '\n';
}
