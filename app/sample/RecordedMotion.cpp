#include "app/sample/RecordedMotion.h"

#include <cctype>
#include <string>

#include "toolkit/VtExceptionHandler.h"

bool isRecordedMotionPath(const char* word) {
  std::string w = word ? word : "";
  for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
  return w.size() > 4 && (w.compare(w.size() - 4, 4, ".bvh") == 0 || w.compare(w.size() - 4, 4, ".amc") == 0);
}

bool readRecordedMotion(const char* path, double, RecordedPoses*) {
  VtGlobalExceptionHandler().clear();
  VtReportError("Cannot read the motion '%s'.", path);
  return false;
}
