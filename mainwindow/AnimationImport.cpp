#include "mainwindow/AnimationImport.h"

#include <strings.h>

#include "capture/VhErrorScope.h"
#include "interchange/VaAMCData.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

bool hasExtension(const VtStr& ext, const char* wanted) {
  return !ext.isNull() && strcasecmp(ext.chars(), wanted) == 0;
}

// The file of the same name with the other extension, when it is there.
VtStr beside(const VtStr& path, const char* extension) {
  VtStr dir, base, ext;
  VtSplitPath(path, &dir, &base, &ext);
  const VtStr name = base + "." + extension;
  const VtStr other = dir.isEmpty() ? name : VtJoinPath(dir, name);
  return VtIsFileOrDirectory(other.chars()) && !VtIsDirectory(other.chars()) ? other : VtStr();
}

}  // namespace

bool animationDescriptionForFile(const VtStr& path, VaAnimData& out) {
  out = VaAnimData();
  if (!VtCheckReadable(path)) return false;
  VtStr ext;
  VtSplitPath(path, nullptr, nullptr, &ext);
  if (hasExtension(ext, "bvh")) {
    out.kind = VA_ANIM_BVH;
    out.bvh.path = path;
  } else if (hasExtension(ext, "htr")) {
    out.kind = VA_ANIM_HTR;
    out.htr.path = path;
  } else if (hasExtension(ext, "asf")) {
    out.kind = VA_ANIM_ASF;
    out.asf.path = path;
    out.amc.path = beside(path, "amc");
  } else if (hasExtension(ext, "amc")) {
    out.kind = VA_ANIM_ASF;
    out.amc.path = path;
    out.asf.path = beside(path, "asf");
  } else if (hasExtension(ext, "anm")) {
    // The reader clears the chain it reports on.
    out.readFile(path);
    if (VtGlobalExceptionHandler().hasError()) return false;
  } else {
    VtReportError("\"%s\" is not an animation this program imports (.bvh, .asf, .amc, .htr or .anm).",
                  path.chars());
    return false;
  }
  return true;
}

bool animationNeedsSkeleton(const VaAnimData& description) {
  if (description.kind != VA_ANIM_ASF || !description.asf.path.isEmpty() || description.amc.path.isEmpty())
    return false;
  // The header alone, as the loader will read it; a header that does not
  // read is the loader's to report.
  VhChainAside aside;
  aside.drop();
  VtCompIFStream in;
  in.open(description.amc.path, VtGlobalExceptionHandler());
  if (in.fail()) return false;
  VaAMCHeader header;
  const bool read = header.read(in, VtDirName(description.amc.path), true);
  in.close();
  return read && header.asfPath.isEmpty() && header.referenceText.isEmpty();
}
