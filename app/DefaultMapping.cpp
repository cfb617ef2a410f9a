/*
 * Gathers body maps in one working list, first the problem's that fit the model, then a filler for
 * each model body still unmapped, and builds the returned mapping from that list before deleting
 * its entries.
 */
#include "app/DefaultMapping.h"

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "problem/VhProbDefData.h"
#include "solver/VpBodyMaps.h"

namespace {

// Id 0 matches nothing, even if a model body carries it, so a problem map for body 0 is dropped
// below.
bool modelHasBody(const VagGraphicModel& model, int id) {
  if (id == 0) return false;
  for (int i = 0; i < model.bodies.count(); ++i)
    if (const VagBody* body = model.bodies[i])
      if (body->id() == id) return true;
  return false;
}

}  // namespace

VaLoadedMapping* makeMappingFromProblemDefinition(const VagGraphicModel& model,
                                                  const VhProbDefData& problem) {
  VtDArray<VaUnlockedBodyMap*> maps;
  for (const VhPDDBodyMap* b : problem.bodyMaps) {
    if (!b) continue;
    VaExtBodyMap* map = makeExtBodyMap(*b);
    if (modelHasBody(model, map->bodyId))
      maps.append(map);
    else
      delete map;
  }
  VtIntArray codes;
  for (int code : {1, 2, 3, 6, 5, 4}) codes.append(code);
  VtIntArray undriven;
  for (int k = 0; k < 6; ++k) undriven.append(0);
  for (int i = 0; i < model.bodies.count(); ++i) {
    const VagBody* body = model.bodies[i];
    if (!body || body->id() == 0) continue;
    bool mapped = false;
    // The list grows during this loop, so of two model bodies with the same unmapped id only the
    // first gets a filler.
    for (const VaUnlockedBodyMap* map : maps) mapped |= map->bodyId == body->id();
    if (!mapped) maps.append(new VaUnlockedBodyMap(body->id(), codes, undriven));
  }
  VtDArray<const VaUnlockedBodyMap*> constMaps;
  for (const VaUnlockedBodyMap* map : maps) constMaps.append(map);
  VaGraphicMapping built(constMaps);
  VaLoadedMapping* mapping = new VaLoadedMapping(built);
  mapping->numSysVars = problem.maxSysVarId();
  for (VaUnlockedBodyMap* map : maps) delete map;
  return mapping;
}
