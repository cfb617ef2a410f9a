/*
 * Wraps VtMakeTempBeside for std::string callers, changing target only after a temporary was made;
 * failure returns an empty string.
 */
#include "media/VgTempFile.h"

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

std::string VgMakeTempBeside(std::string& target) {
  VtStr replaced;
  const VtStr temp = VtMakeTempBeside(VtStr(target.c_str()), &replaced, VtGlobalExceptionHandler(), true);
  if (temp.isNull()) return std::string();
  target = replaced.chars();
  return std::string(temp.chars());
}
