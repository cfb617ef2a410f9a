#pragma once
// A graphic scaling: per scaled body three scaling axes (the rows of a
// rotation), a scale along each and the origin-to-origin correction vector,
// with the "Vyr Graphic Scaling File" that stores it and INCLUDEs other
// scaling files with an offset added to their body ids.
#include <iosfwd>
#include <string>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VaBodyScaling {
 public:
  VaBodyScaling();
  VaBodyScaling(int bodyId, int weightedBodyId);
  VaBodyScaling(const VaBodyScaling& other);
  VaBodyScaling& operator=(const VaBodyScaling& other);
  ~VaBodyScaling();

  // R⁻¹·S·R: along the scaling axes, scaled, and back into the body's frame.
  void transform(VtCoordSystem& out) const;
  // The rotation and scale of the symmetric stretch of the matrix (nine floats row by row).
  void setFromMatrix(const float m[9]);
  // The nine floats copied row by row into the rotation.
  void setRotation(const float m[9]);
  bool operator==(const VaBodyScaling& other) const;
  bool operator!=(const VaBodyScaling& other) const { return !(*this == other); }
  void print(std::ostream& out) const;

  int bodyId = 0;
  int weightedBodyId = 0;
  VtDArray<int>* childBodyIds;  // owned, never null
  VtMatrix3 rotation;
  VtPoint scale;
  VtPoint otoCorrection;
};

struct VaScalingInclude {
  VtStr fileName;
  int bodyIdOffset = 0;
  bool operator==(const VaScalingInclude& o) const {
    return fileName == o.fileName && bodyIdOffset == o.bodyIdOffset;
  }
};

template <>
struct VtBytewiseMovable<VaScalingInclude> : std::true_type {};

class VaGraphicScaling {
 public:
  VaGraphicScaling() = default;
  VaGraphicScaling(const VaGraphicScaling& other) { *this = other; }
  VaGraphicScaling& operator=(const VaGraphicScaling& other);
  ~VaGraphicScaling() { clear(); }

  bool hasBodyScaling(int id) const { return id >= 0 && id < scalings.count() && scalings[id]; }
  VaBodyScaling* bodyScaling(int id) const { return scalings[id]; }
  int maxBodyId() const;
  // A copy at its body id; refused (error) when the id holds one or is out of bounds.
  bool addBodyScaling(const VaBodyScaling& s);
  void moveBodyScaling(int oldId, int newId);
  void removeBodyScaling(int id);
  void clear();
  bool operator==(const VaGraphicScaling& other) const;
  bool operator!=(const VaGraphicScaling& other) const { return !(*this == other); }
  void addInclude(const VtStr& fileName, int offset);
  void clearIncludes() { includes.clear(); }
  bool combine(const VaGraphicScaling& first, const VaGraphicScaling& second, int offset);
  bool resolveIncludes();

  // Messages go to the process-wide chain; readFile clears it first.
  bool read(std::istream& in, bool resolve);
  bool readFile(const VtStr& path, bool resolve);
  bool readVersion(const VtStr& path, double* version);
  bool write(std::ostream& out) const;
  bool writeFile(const VtStr& path) const;

  VtDArray<VaBodyScaling*> scalings;  // by body id, owned; null where none
  int numScalings = 0;
  VtDArray<VaScalingInclude> includes;
  int bodyIdOffset = 0;

 private:
  bool readOnChain(std::istream& in, bool resolve, const std::vector<std::string>& chain);
  bool readFileOnChain(const VtStr& path, bool resolve, const std::vector<std::string>& chain);
  bool resolveOnChain(const std::vector<std::string>& chain);
  void growTo(int count);
};
