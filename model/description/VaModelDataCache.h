#pragma once
// Parsed model descriptions kept by file name and reused while the file's
// time stamp is unchanged. One process-wide current cache, empty unless a
// host installs one.
#include <map>

#include "model/description/VaModelDescription.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VaModelDataCache {
 public:
  struct Entry {
    VaModelDescription description;
    long long timeStamp = 0;
  };

  virtual ~VaModelDataCache() = default;
  // The file's current time stamp; null when it is not available.
  virtual VtNullable<long> timeStamp(const char* fileName) = 0;
  virtual void entryStored(const char* fileName) = 0;

  // The cached description (owned by the cache), or null; a changed or
  // missing file drops its entry.
  VaModelDescription* lookUp(const char* fileName);
  void store(const char* fileName, const VaModelDescription& description);

  static VaModelDataCache* current();
  static void setCurrent(VaModelDataCache* cache);
  static void storeInCurrent(const VtStr& fileName, const VaModelDescription& description);

  std::map<VtStr, Entry> entries;
};

// Time stamps from the files' modification times.
class VaDefaultModelDataCache : public VaModelDataCache {
 public:
  VtNullable<long> timeStamp(const char* fileName) override;
  void entryStored(const char*) override {}
};
