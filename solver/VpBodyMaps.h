#pragma once
// Body maps of the 3-D view's graphic mapping from the problem definition:
// the same transforms that drive the solver's bones drive the drawn bodies.
class VaExtBodyMap;
class VaGraphicMapping;
class VhPDDBodyMap;
class VhProbDefData;

// A new body map (the caller deletes it): the graphics number as body id,
// the slots in the body's order, then the mapping's canonical order.
VaExtBodyMap* makeExtBodyMap(const VhPDDBodyMap& bodyMap);
// One body map per problem-definition body; a map the mapping refuses keeps
// its message and the others are still added. True when all were added.
bool addProblemDefinitionBodyMaps(VaGraphicMapping& mapping, const VhProbDefData& problem);
