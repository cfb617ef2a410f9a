#pragma once
// Deciding that two body hierarchies are the same skeleton (body for body,
// with the map from the names of one to those of the other), and carrying
// a motion of one model over to another as plain rotations and
// translations per moving body.
#include <map>

#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

class VaBodyObj;
class VaGraphicModelData;
class VaGraphicMapping;
class VaMotion;
class VaUnlockedBodyMap;

using VaBodyNameMap = std::map<VtStr, VtStr>;

// Rest-pose comparisons of the local coordinate systems, 0.001 per entry.
bool VaSameBodyRotation(const VaBodyObj& a, const VaBodyObj& b);
bool VaSameBodyTranslation(const VaBodyObj& a, const VaBodyObj& b);

// The attributes the two body maps declare agree by name and type, in
// order (a mapping declares attributes only through its body maps).
bool VaBodyMapsEquivalent(const VaGraphicMapping& mappingA, const VaGraphicMapping& mappingB,
                          const VaUnlockedBodyMap& a, const VaUnlockedBodyMap& b);

// Some descendant of the body (not the body itself) has a driven
// translation or rotation in the mapping.
bool VaHasDrivenDescendant(const VaBodyObj& body, const VaGraphicMapping& mapping);
// Appends the driven descendants nearest the body (no driven ancestor below it).
void VaCollectDrivenBodies(VtList<const VaBodyObj*>& out, const VaBodyObj& body,
                           const VaGraphicMapping& mapping);
// From body 0; nothing for a model without one.
void VaCollectDrivenBodiesFromRoot(VtList<const VaBodyObj*>& out, const VaGraphicModelData& model,
                                   const VaGraphicMapping& mapping);

// The subtrees below a and b match; their descendants' name pairs go to the map.
bool VaMatchChildBodies(const VaBodyObj& a, const VaBodyObj& b, const VaGraphicMapping& mappingA,
                        const VaGraphicMapping& mappingB, VaBodyNameMap& names,
                        bool allowDrivenTranslationOffsets);
// The hierarchies match from body 0; on success a given map is replaced by
// the pairs found, body 0 included. A model without body 0 matches nothing.
bool VaMatchBodyHierarchies(const VaGraphicModelData& modelA, const VaGraphicMapping& mappingA,
                            const VaGraphicModelData& modelB, const VaGraphicMapping& mappingB,
                            VaBodyNameMap* names, bool allowDrivenTranslationOffsets);

// The source motion as a motion of the target model under a new mapping
// (translations X, Y, Z where the source moves them, then rotations about
// Z, Y, X). False, with an error on the process-wide chain and the new
// mapping and motion empty, when the target lacks a body of the source.
bool VaRebaseMotion(VaGraphicMapping& newMapping, VaMotion& newMotion, const VaGraphicModelData& source,
                    const VaGraphicModelData& target, const VaGraphicMapping& sourceMapping,
                    const VaMotion& sourceMotion);
