#include "problem/VhIncludeChain.h"

#include <istream>
#include <ostream>

#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

void VhReportUnexpectedKey(const VtStr& key) { VtReportErrorStr("Unexpected key word \"" + key + "\"."); }

bool VhReadIncludeBlock(const VtStr& text, VtStr& fileName, std::initializer_list<VhIncludeKey> keys) {
  bool haveFile = false;
  VtISStream in(text.chars());
  for (;;) {
    VtStr key, value;
    bool isValue = false;
    if (!VtReadTag(in, key, value, &isValue)) return false;
    if (key.isNull()) break;
    if (key.compareNoCase("FILE_NAME") == 0) {
      fileName = VtStrExpandEnv(value);
      haveFile = true;
      continue;
    }
    const VhIncludeKey* known = nullptr;
    for (const VhIncludeKey& k : keys)
      if (key.compareNoCase(k.word) == 0) known = &k;
    if (!known) {
      VhReportUnexpectedKey(key);
      return false;
    }
    if (!known->read(key, value)) return false;
  }
  if (!haveFile) {
    VtReportError("No FILE_NAME specified.");
    return false;
  }
  return true;
}

bool VhReadIncludeSections(std::istream& in, const std::function<bool(const VtStr& text)>& readBlock) {
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    // A fresh tag stays null when the input ended before an entry; an entry
    // whose closing brace ends the input is still used.
    if (tag.isNull()) return true;
    if (tag.compareNoCase("INCLUDE") != 0) {
      VhReportUnexpectedKey(tag);
      return false;
    }
    if (!readBlock(value)) {
      VtReportErrorStr("Unable to read " + tag + " section.");
      return false;
    }
  }
}

void VhWriteIncludeBlock(std::ostream& out, const VtStr& fileName, const VtStr& variable,
                         const std::function<void(std::ostream&)>& more) {
  out << "INCLUDE {\n";
  // As a value, so that a name of several lines or one ending in a
  // backslash reads back as it is.
  VtDataFileWriter(out, "  ").writeWholeValue("FILE_NAME", VtStrPathToStore(fileName, variable).chars());
  more(out);
  out << "}\n";
}
