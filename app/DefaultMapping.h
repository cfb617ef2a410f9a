#pragma once
// The graphic mapping a model gets from a problem definition: the problem's
// body maps for the bodies the model has, and for every other body of the
// model six undriven transforms, so that body stays at its rest pose.
class VaLoadedMapping;
class VagGraphicModel;
class VhProbDefData;

// A new mapping, owned by the caller.
VaLoadedMapping* makeMappingFromProblemDefinition(const VagGraphicModel& model, const VhProbDefData& problem);
