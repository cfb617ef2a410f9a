#pragma once
// An ASF skeleton as a graphic model: body 0, one body per root (parent 0)
// and one per bone (parent the body of its parent bone, or of its root),
// body ids equal to the skeleton's ids so that the skeleton's mapping meets
// the bodies without a table, and one bone record per body drawn along the
// ASF bone. Lengths stay in the skeleton's own units. Bones are walked with
// an explicit stack, so a deep skeleton cannot exhaust the call stack.
#include <unordered_map>
#include <vector>

#include "interchange/VaASFSkeleton.h"
#include "interchange/VaASFSkin.h"
#include "model/VaGraphicModelData.h"
#include "model/description/VaSkinFile.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"

// What the bone walk needs: the model, the bone material and every bone's
// child bones in bone-array order.
struct VaASFModelContext {
  VaGraphicModelData* model = nullptr;
  int boneMaterialId = 0;
  int rootBodyId = 0;  // the body of the root being built
  std::unordered_map<const VaASFBone*, std::vector<const VaASFBone*>> children;
};

// Fills the model (cleared first) from the skeleton. A root's bones are the
// bones linked to that very root, so two roots of one name each keep their
// own. Stops at the first failure, which stays on the process-wide chain;
// true when none was added.
bool VaBuildASFModel(VaGraphicModelData& model, const VaASFSkeleton& skeleton);

// The root's rotation (its orientation in its axis order) and position.
void VaASFRootCoordSystem(VtCoordSystem& out, const VaASFRoot& root);

// The bodies of a bone and of every bone below it; parentInverse is the
// inverse of the parent's global axis system. False after the first failure.
bool VaASFBoneToBodies(VaASFModelContext& context, const VaASFBone& bone, const VtCoordSystem& parentInverse);

// The skins to import, entry i selected when there is no selection or its
// flag i is set. Version 1: the skeleton's skin files at the given scale, or
// skinFile alone (when the selection is absent or its first flag set).
// Versions 2 and 3: the skeleton's skin entries, then the extra entries
// (selected at the skeleton's skin count + j), each at its own length unit.
// An entry whose unit has no length in inches is left out with an error;
// false when one was.
bool VaCollectASFSkins(VtDArray<VaSkinFileParams>& out, const VaASFSkeleton& skeleton, const char* skinFile,
                       const VtDArray<VaASFSkin>* extraSkins, const VtDArray<bool>* selection, float scale);

// The model of the skeleton with its selected skins imported; importFlag
// asks for the stray body even when every skin element found its body.
// "Unable to build model." on top when the bodies could not be built.
bool VaBuildASFModelWithSkins(VaGraphicModelData& model, const VaASFSkeleton& skeleton, const char* skinFile,
                              bool collectPaths, const VtDArray<VaASFSkin>* extraSkins,
                              const VtDArray<bool>* selection, float scale, int importFlag);

// Reads the ASF file and builds its model with all of its skins.
bool VaReadASFModel(VaGraphicModelData& model, const char* path, int importFlag, float scale);
