#pragma once
// One text file carrying a model description, its mapping, a motion and
// (when not empty) a graphic scaling, separated by lines "END:".
#include <iosfwd>

#include "toolkit/VtStr.h"

class VaModelDescription;
class VaGraphicMapping;
class VaMotion;
class VaGraphicScaling;

// Saves through a temporary file: on any failure the message is on the
// process-wide chain and an old file at the path stays as it was.
bool VaWriteCombinedModelFile(const VtStr& path, const VaModelDescription& description,
                              const VaGraphicMapping& mapping, const VaMotion& motion,
                              const VaGraphicScaling& scaling);
// The documents onto an open stream; false after the step's messages.
bool VaWriteCombinedModelStream(std::ostream& out, const VaModelDescription& description,
                                const VaGraphicMapping& mapping, const VaMotion& motion,
                                const VaGraphicScaling& scaling);
