/*
 * Exports a motion by pointing target at its unchanged file or writing it to target, and detects
 * failure by new entries on the error chain.
 */
#include "setup/FileObj.h"

#include <iostream>

template <>
bool FileObj<VaMotion>::saveForExport(VtStr& target) {
  if (isUnchangedSinceSaved()) {
    target = path;
    return true;
  }
  std::cerr << "Saving " << (target.isNull() ? "" : target.chars()) << "\n";
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  data->writeFile(target, VtGlobalExceptionHandler());
  if (VtErrorAddedSince(mark)) {
    target = VtStr();
    return false;
  }
  return true;
}
