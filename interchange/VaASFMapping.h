#pragma once
// The mapping of an ASF skeleton: one body map per moving node, its
// transforms, scales and numeric attributes driven by system variables
// numbered in one fixed order, so that AMC values written into a motion
// and read back out of it meet the same variables.
#include "interchange/VaASFSkeleton.h"
#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// The variables of one shared dof group met during one build, by the
// position of a code in the group; -1 where none is assigned yet.
struct DOFGroupSV {
  const VaASFDofList* group = nullptr;  // the key, compared by identity
  VtDArray<int> ids;
  void setId(int position, int id);
};

template <>
struct VtBytewiseMovable<DOFGroupSV> : std::true_type {};

// Fills an empty mapping from the skeleton; failures go on the process-wide
// chain, which the caller tests afterwards.
void VaBuildASFMapping(VaGraphicMapping& mapping, const VaASFSkeleton& skeleton, bool withAttributes);

void VaBuildASFBodyMap(VaUnlockedBodyMap& bodyMap, int bodyId, int& nextId, VtDArray<DOFGroupSV>& groups,
                       const VaASFNode& node, bool reverseTranslations, bool withAttributes);

// The variable of one dof entry: a fresh one, or the one its group holds
// for the code.
void VaDOFGroupSysVarId(int& id, int& nextId, const VaASFDof& dofEntry, VtDArray<DOFGroupSV>& groups);

// The declared type of a node attribute: the text of its ".type" constant
// when that is a text other than "float" (any case), else "float".
VtStr VaAttributeTypeName(const VaASFNode& node, const VtStr& attributeName);

// The body-map attribute type code of a declared type, and whether such an
// attribute is carried in a system variable.
int VaASFAttributeTypeCode(const VtStr& typeName, bool* numeric);
