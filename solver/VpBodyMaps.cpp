/*
 * Rebuilds each body of a problem definition as a graphic body map by copying its transforms slot
 * by slot, hands the map to the mapping, and refreshes the mapping's variable count once all are
 * in.
 */
#include "solver/VpBodyMaps.h"

#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "problem/VhProbDefData.h"

VaExtBodyMap* makeExtBodyMap(const VhPDDBodyMap& b) {
  auto* map = new VaExtBodyMap;
  map->bodyId = b.id;
  for (int k = 0; k < b.transformationOrder.count() && k < 6; ++k) {
    int code = b.transformationOrder[k];
    // Codes are 1-based: code 3 reads mappings[2]. A code outside 1 to 6 or past the mappings is
    // skipped, and later slots are still read.
    if (code < 1 || code > 6 || code > b.mappings.count()) continue;
    const VhPDDMapping& slot = b.mappings[code - 1];
    if (slot.varId >= 0) {
      map->appendTransform(code, slot.varId);
    } else {
      VtDArray<int> ids;
      VtDArray<float> weights;
      slot.forEachTerm([&](const VhPDDMapping::Term& t) {
        ids.append(t.sysVarId);
        weights.append(t.coefficient);
      });
      map->appendCombTransform(code, ids, weights, slot.constant);
    }
  }
  map->normalizeOrder();
  return map;
}

bool addProblemDefinitionBodyMaps(VaGraphicMapping& mapping, const VhProbDefData& problem) {
  bool all = true;
  for (const VhPDDBodyMap* b : problem.bodyMaps) {
    if (!b) continue;
    VaExtBodyMap* map = makeExtBodyMap(*b);
    if (!mapping.addBodyMapCopy(*map)) all = false;
    delete map;
  }
  mapping.updateNumSysVars();
  return all;
}
