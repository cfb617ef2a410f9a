#pragma once
// The graphic mapping: how the system variables of a motion drive a model.
// One body map per moving body, the number of system variables, the
// variables of the blend-effect sliders and of material texture indexes,
// and the sub-mappings it includes (until they are resolved).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "motion/VaBodyMap.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VaGraphicModelData;

struct VaBlendEffectSlider {
  VtStr name;
  int32_t sysVarId = 0;
  bool operator==(const VaBlendEffectSlider& o) const { return name == o.name && sysVarId == o.sysVarId; }
};

struct VaBlendEffectMap {
  VtStr sliderGroup;
  VtDArray<VaBlendEffectSlider> sliders;
  bool operator==(const VaBlendEffectMap& o) const;
};

struct VaMaterialTextureIndexMap {
  int32_t materialId = 0;
  int32_t sysVarId = 0;
  bool operator==(const VaMaterialTextureIndexMap& o) const {
    return materialId == o.materialId && sysVarId == o.sysVarId;
  }
};

struct VaMappingInclude {
  VtStr fileName;
  int32_t bodyIdOffset = 0;
  int32_t sysVarIdOffset = -1;  // -1: after the including mapping's variables
  bool operator==(const VaMappingInclude& o) const {
    return fileName == o.fileName && bodyIdOffset == o.bodyIdOffset && sysVarIdOffset == o.sysVarIdOffset;
  }
};

template <>
struct VtBytewiseMovable<VaBlendEffectSlider> : std::true_type {};
template <>
struct VtBytewiseMovable<VaBlendEffectMap> : std::true_type {};
template <>
struct VtBytewiseMovable<VaMappingInclude> : std::true_type {};

class VaGraphicMapping {
 public:
  static constexpr int64_t kMarker = 0x971823A;

  VaGraphicMapping() = default;
  // Copies of the body maps; numSysVars becomes the largest id they refer to.
  explicit VaGraphicMapping(const VtArray<const VaUnlockedBodyMap*>& maps);
  VaGraphicMapping(const VaGraphicMapping& other);
  VaGraphicMapping& operator=(const VaGraphicMapping& other);
  virtual ~VaGraphicMapping();

  void clear();
  void clearIncludes() { includes.clear(); }

  // Body maps. insertBodyMap takes the map over; it refuses (error on the
  // process-wide chain, the map destroyed, false) a body id below 1, above
  // the model's body-id bound or already present.
  bool insertBodyMap(VaUnlockedBodyMap* map);
  VaUnlockedBodyMap* addBodyMapCopy(const VaUnlockedBodyMap& map);
  VaUnlockedBodyMap* addBodyMap(const VaUnlockedBodyMap& map);
  // The body map of a body, or null.
  VaUnlockedBodyMap* bodyMap(int bodyId) const {
    return bodyId >= 0 && bodyId < bodyMapsById.count() ? bodyMapsById[bodyId] : nullptr;
  }
  void bodyIds(VtDArray<int>& out) const;
  void changeBodyId(int oldId, int newId);
  void removeBodyMap(int id);
  void removeUndrivenBodyMaps();

  // System variables.
  void updateNumSysVars();
  void usedSysVarIds(VtDArray<int>& out) const;
  VtDArray<int> compactSysVarIds();
  void renumberSysVars(const VtArray<int>& map);
  void bodiesUsingSysVar(VtDArray<int>& out, int id) const;
  void transformsUsingSysVar(VaUnlockedTransformList& out, int id) const;
  void bodiesSharingSysVars(const VaUnlockedTransform& t, VtDArray<int>& out) const;
  bool sharesSysVars(const VaUnlockedTransform& t) const;

  // Blend effects and includes.
  int sliderSysVarId(const VtStr& slider, const VtStr& group) const;
  VaBlendEffectMap* findBlendEffectMap(const VtStr& group);
  void removeBlendEffectMaps(const VtStr& group);
  void addInclude(const VtStr& fileName, int bodyIdOffset, int sysVarIdOffset);

  bool operator==(const VaGraphicMapping& other) const;
  bool operator!=(const VaGraphicMapping& other) const { return !(*this == other); }
  // The other's body maps with ids moved by the offsets (a negative variable
  // offset: after this mapping's variables); false, with the error, for ids
  // that would overlap or leave 1 to VaMaxBodyId or 1 to VaMaxSysVars.
  bool merge(const VaGraphicMapping& other, int bodyIdOffset, int sysVarIdOffset);
  bool assignAndMerge(const VaGraphicMapping& first, const VaGraphicMapping& second, int bodyIdOffset,
                      int sysVarIdOffset);
  bool sameTransforms(const VaGraphicMapping& other, const VaGraphicModelData* model = nullptr) const;

  // The mapping file ("Vyr Graphic Mapping File"). Messages go to the
  // process-wide chain; readFile clears it first.
  bool read(std::istream& in, bool resolveIncludes);
  bool readFile(const VtStr& path, bool resolveIncludes);
  bool write(std::ostream& out) const;
  bool writeFile(const VtStr& path) const;
  static void writeBodyMap(std::ostream& out, const VaUnlockedBodyMap& map);
  bool resolveIncludes();
  bool readIncludeSection(std::istream& in);
  bool readBlendEffectSection(std::istream& in);
  bool readMaterialTextureIndexSection(std::istream& in);

  int64_t marker = kMarker;
  VtDArray<VaUnlockedBodyMap*> bodyMaps;      // owned, in the order they were added
  VtDArray<VaUnlockedBodyMap*> bodyMapsById;  // the same maps by body id; null where none
  int32_t numSysVars = 0;
  VtDArray<VaBlendEffectMap> blendEffectMaps;
  VtDArray<VaMaterialTextureIndexMap> materialTextureIndexMaps;
  VtDArray<VaMappingInclude> includes;

 private:
  bool readOnChain(std::istream& in, bool resolveIncludes, const std::vector<std::string>& chain);
  bool readFileOnChain(const VtStr& path, bool resolveIncludes, const std::vector<std::string>& chain);
  bool resolveOnChain(const std::vector<std::string>& chain);
  void copyFrom(const VaGraphicMapping& other);
  void destroyBodyMaps();
};

// A mapping with its lock set, as the loaders make it (active and empty).
class VaLoadedMapping : public VaGraphicMapping {
 public:
  VaLoadedMapping() { lockedVariables.active = true; }
  explicit VaLoadedMapping(const VaGraphicMapping& m) : VaGraphicMapping(m) { lockedVariables.active = true; }

  VtDArray<int> lockedDofCodes(int bodyId) const;
  VtDArray<int> lockedSysVarIdsOfBody(int bodyId) const;
  void bodiesUsingFreeSysVar(VtDArray<int>& out, int id) const;

  VaLockedVariables lockedVariables;
};

bool VaCheckMappingHeader(std::istream& in);
bool VaValidateMappingFile(const VtStr& path);
// A new body map read from one record, or null after the messages.
VaUnlockedBodyMap* VaReadBodyMap(std::istream& in);
std::ostream& operator<<(std::ostream& out, const VaGraphicMapping& mapping);
