#include "model/description/VaModelDataCache.h"

#include <iostream>

#include "toolkit/VtPath.h"

namespace {

VaModelDataCache* currentCache = nullptr;

}  // namespace

VaModelDescription* VaModelDataCache::lookUp(const char* fileName) {
  auto it = entries.find(VtStr(fileName));
  if (it == entries.end()) return nullptr;
  const VtNullable<long> stamp = timeStamp(fileName);
  if (stamp.isNull() || stamp.value() != it->second.timeStamp) {
    entries.erase(it);
    return nullptr;
  }
  return &it->second.description;
}

void VaModelDataCache::store(const char* fileName, const VaModelDescription& description) {
  const VtNullable<long> stamp = timeStamp(fileName);
  if (stamp.isNull()) {
    std::cerr << "Model " << fileName << " is not on disk\n";
    return;
  }
  Entry& e = entries[VtStr(fileName)];
  e.description = description;
  e.timeStamp = stamp.value();
  entryStored(fileName);
}

VaModelDataCache* VaModelDataCache::current() { return currentCache; }

void VaModelDataCache::setCurrent(VaModelDataCache* cache) { currentCache = cache; }

void VaModelDataCache::storeInCurrent(const VtStr& fileName, const VaModelDescription& description) {
  if (currentCache) currentCache->store(fileName.chars(), description);
}

VtNullable<long> VaDefaultModelDataCache::timeStamp(const char* fileName) {
  const int64_t t = VtFileModTime(VtStr(fileName), false);
  if (t == 0) return VtNullable<long>();
  return VtNullable<long>(long(t));
}
