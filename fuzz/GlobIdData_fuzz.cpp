// Glob ids from a project or a ".gid" file, validated against raw data:
// a read must fail cleanly (empty list and index) or give an index whose
// every record fits the raw data; a holder's inline text of the ids must
// load back to the same records.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "setup/FileObj.h"
#include "setup/GlobIdData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Frames 1..20 but 7 of 3 cameras; camera c has c globs, camera 2 of frame 5 none.
const VhRawData& rawData() {
  static VhRawData raw = [] {
    VhRawData r;
    for (int f = 1; f <= 20; ++f) {
      if (f == 7) continue;
      VhRDFrame frame;
      frame.number = f;
      frame.setCameraCount(3);
      for (int c = 0; c < 3; ++c) {
        if (f == 5 && c == 1) continue;
        frame.cameras[c] = new VhRDCamera(c + 1);
        frame.cameras[c]->globs.setCount(c + 1, VhRDGlob{1, 2.0f, 3.0f});
      }
      r.addFrame(frame);
    }
    r.cameraCount = 3;
    return r;
  }();
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const VhRawData& raw = rawData();
  VtGlobalExceptionHandler().clear();
  FileObj<GlobIdData> holder;
  FileSource source;
  source.contents = VtStr::fromBytes(reinterpret_cast<const char*>(data), int(size));
  if (!holder.load(source, raw)) {
    check(holder.data->list.count() == 0 && holder.isUnchangedSinceSaved());
    VtGlobalExceptionHandler().clear();
    return 0;
  }
  const GlobIdData& g = *holder.data;
  int indexed = 0;
  for (int f = 1; f <= g.count(); ++f)
    for (int c = 1; c <= g[f - 1].count(); ++c)
      if (const VhGIDFrameCam* r = g.record(f, c)) {
        const VhRDFrame* rf = raw.frame(f);
        check(rf && r->frame == f && r->camera == c);
        const VhRDCamera* cam = rf->cameras[c - 1];
        check(r->ids.count() == (cam ? cam->globs.count() : 0));
        ++indexed;
      }
  check(indexed == g.list.count());

  FileSource out;
  check(holder.toFileSource(out));
  FileObj<GlobIdData> back;
  check(back.load(out, raw));
  // Records without an identified glob are not written.
  GlobIdList identified;
  for (VtDLListReadRange r(g.list); r.begin() != r.end(); r.begin().next())
    if (GlobIdList::record(r.begin())->hasIdentified()) identified.addCopy(*GlobIdList::record(r.begin()));
  check(back.data->list == identified);
  identified.deleteAll();
  VtGlobalExceptionHandler().clear();
  return 0;
}
