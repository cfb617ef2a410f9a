// Glob id files from anywhere: the list reader, the one-frame reader and
// the counting pass must fail cleanly, and every list that reads must be
// written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "capture/VhGlobId.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"

using pvfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  {
    std::istringstream in(bytes);
    GlobIdList list;
    if (list.read(in)) {
      std::ostringstream out;
      check(list.write(out));
      // Records without an identified glob are not written.
      GlobIdList identified;
      for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
        if (GlobIdList::record(r.begin())->hasIdentified())
          identified.addCopy(*GlobIdList::record(r.begin()));
      std::istringstream again(out.str());
      GlobIdList back;
      check(back.read(again));
      check(back == identified);
      back.deleteAll();
      identified.deleteAll();
    } else {
      check(list.count() == 0);
    }
    list.deleteAll();
  }
  VtGlobalExceptionHandler().clear();
  for (int frame = 1; frame <= 3; ++frame) {
    std::istringstream in(bytes);
    VtDArray<VhGIDFrameCam*> cameras;
    VhReadGlobIdFrame(in, frame, cameras);
    for (VhGIDFrameCam* r : cameras) delete r;
  }
  {
    std::istringstream in(bytes);
    int frames, cameras, first, last;
    VhReadGlobIdCounts(in, &frames, &cameras, &first, &last);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
