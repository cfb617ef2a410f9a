/*
 * Writes a model description, its mapping, a motion and, when it holds something, a scaling as
 * consecutive documents on one stream. Every document passes through the same step, which decides
 * whether it succeeded, and the first failure ends the sequence. The path version wraps the stream
 * version: it checks the path, opens the output and closes it for good only after all documents
 * went through.
 */
#include "model/VaCombinedModelFile.h"

#include <ostream>

#include "model/description/VaModelDescription.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// One document; judged by the errors it added and by the stream.
template <class Write>
bool writeStep(std::ostream& out, bool separator, const char* failure, Write write) {
  // The chain may already hold older errors, so the newest entry is remembered and only later ones
  // count against this step.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  if (separator) out << "END:\n";
  const bool ok = write();
  // A writer that returns true has still failed if it logged an error or left the stream bad.
  if (ok && !VtErrorAddedSince(mark) && out) return true;
  VtReportError("%s", failure);
  return false;
}

}  // namespace

bool VaWriteCombinedModelStream(std::ostream& out, const VaModelDescription& description,
                                const VaGraphicMapping& mapping, const VaMotion& motion,
                                const VaGraphicScaling& scaling) {
  if (!writeStep(out, false, "Unable to write model.", [&] { return description.write(out); })) return false;
  if (!writeStep(out, true, "Unable to write mapping.", [&] { return mapping.write(out); })) return false;
  if (!writeStep(out, true, "Unable to write motion.",
                 [&] { return motion.write(out, VtGlobalExceptionHandler()); }))
    return false;
  // One entry in includes is enough; otherwise the loop stops at the first id with a body scaling.
  // With neither, the output ends after the motion, without a trailing separator.
  bool hasScalings = scaling.includes.count() > 0;
  for (int id = 0; id < scaling.scalings.count() && !hasScalings; ++id)
    hasScalings = scaling.hasBodyScaling(id);
  if (hasScalings)
    return writeStep(out, true, "Unable to write scaling.", [&] { return scaling.write(out); });
  return true;
}

bool VaWriteCombinedModelFile(const VtStr& path, const VaModelDescription& description,
                              const VaGraphicMapping& mapping, const VaMotion& motion,
                              const VaGraphicScaling& scaling) {
  if (!VtCheckWritable(path)) return false;
  VtCompOFStream out;
  out.open(path, VtGlobalExceptionHandler());
  if (!out) {
    VtReportError("Unable to create \"%s\".", path.chars());
    return false;
  }
  if (!VaWriteCombinedModelStream(out, description, mapping, motion, scaling)) {
    // A failed stream is discarded, not committed, by its destructor.
    out.setstate(std::ios::failbit);
    return false;
  }
  // The reason of a failed close is on the chain already.
  return out.close();
}
