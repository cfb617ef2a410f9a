/*
 * Converts timecode stream descriptions between an AMC header and stream descriptors, and puts a
 * sample's timecode values onto a frame. As samples are read, setTimecodesFromAMC raises a flag
 * for each stream with a positive sub-frame; estimateMissingSubframes passes those flags on, so it
 * belongs after the samples. Flags, specifications and sample values share one index, so their
 * order must agree. An unknown rate travels as 0 and an unknown drop-frame state as -1, in both
 * directions.
 */
#include "interchange/VaAMCTimecodes.h"

#include <cmath>

#include "motion/VaMotionConversion.h"
#include "toolkit/VtExceptionHandler.h"

void VaGetAMCTimecodeStreams(VtDArray<VtTimecodeStream>& streams, const VaAMCData& amc) {
  for (const VaAMCTimecodeSpec& spec : amc.header.timecodeSpecs) {
    VtTimecodeStream stream;
    stream.name = spec.name;
    stream.bodyNames = spec.aliases;
    if (spec.rateUnknown) {
      stream.framesPerSecond = 0;
      stream.dropFrame = -1;
    } else {
      const float supported = VtStandardTimecodeRate(spec.dropFrame, spec.rate);
      // Differences up to 0.0001 pass without a warning, but the supported rate is stored either
      // way.
      if (std::fabs(spec.rate - supported) > 0.0001f) {
        const char* suffix = spec.dropFrame ? "df" : "";
        VtGlobalExceptionHandler().addWarning(
            "An unsupported timecode rate of %.3f%s was specified for \"%s\", using a timecode rate of "
            "%.3f%s "
            "instead.",
            spec.rate, suffix, spec.name.chars(), supported, suffix);
      }
      stream.framesPerSecond = supported;
      stream.dropFrame = spec.dropFrameUnknown ? -1 : (spec.dropFrame ? 1 : 0);
    }
    streams.append(stream);
  }
  VtDArray<VtStr> withSubframes;
  amc.subframeStreams(withSubframes);
  for (const VtStr& name : withSubframes) {
    for (VtTimecodeStream& s : streams) {
      if (s.name != name) continue;
      s.spareFlag = true;
      break;
    }
  }
}

void VaFrame::setTimecodesFromAMC(VtDArray<bool>& subframeFlags, const VtArray<VaAMCTimecodeSpec>& specs,
                                  const VaAMCSample& sample) {
  while (subframeFlags.count() < specs.count()) subframeFlags.append(false);
  // The shorter list bounds the loop: with 3 values and 2 specifications, the third value is
  // ignored.
  const int n = std::min(sample.timecodes.count(), specs.count());
  for (int i = 0; i < n; ++i) {
    const VaAMCTimecodeValue& v = sample.timecodes[i];
    if (v.unknown) continue;
    if (specs[i].name == "master") {
      masterTimecode = v.time;
      // A zero fraction leaves the frame's own subframe as it was. Flags are raised here but not
      // lowered, so one sample with a fraction marks the stream for later calls on the same array.
      if (v.subframe > 0) {
        subframe = v.subframe;
        subframeFlags[i] = true;
      }
      continue;
    }
    float fraction = 0;
    if (v.subframe > 0) {
      subframeFlags[i] = true;
      fraction = v.subframe;
    }
    setTimecode(specs[i].name, v.time, fraction);
  }
}

void VaMotion::estimateMissingSubframes(const VaAMCData& amc, const VtDArray<bool>& subframeFlags) {
  VtDArray<VtStr> names;
  VtDArray<bool> used;
  const VtDArray<VaAMCTimecodeSpec>& specs = amc.header.timecodeSpecs;
  for (int i = 0; i < specs.count(); ++i) {
    names.append(specs[i].name);
    // Flags may be fewer than specifications; a missing one counts as false, so a single true flag
    // with 3 specifications gives true, false, false.
    used.append(i < subframeFlags.count() && subframeFlags[i]);
  }
  VaUpdateUnusedStreams(*this, names, used);
}

namespace {

void describeStream(VaAMCTimecodeSpec& spec, const VtTimecodeStream& s) {
  spec.aliases = s.bodyNames;
  if (s.framesPerSecond != 0) {
    spec.rateUnknown = false;
    spec.rate = s.framesPerSecond;
  } else {
    spec.rateUnknown = true;  // the old rate stays beside the flag
  }
  spec.dropFrameUnknown = s.dropFrame == -1;
  if (!spec.dropFrameUnknown) spec.dropFrame = s.dropFrame == 1;
}

}  // namespace

void VaPutAMCTimecodeStreams(VaAMCHeader& header, const VtDArray<VtTimecodeStream>& streams,
                             const VaMotion& motion) {
  VaStreamNameSet carried;
  motion.collectTimecodeStreams(carried);
  const bool hasMaster = motion.hasTimecodeStream("master");
  VtDArray<VtTimecodeStream> kept;
  for (const VtTimecodeStream& s : streams) {
    if (!carried.count(s.name)) continue;
    if (s.name == "master" && !hasMaster) continue;
    kept.append(s);
  }
  for (const VtTimecodeStream& s : kept) {
    // A known name is rewritten in place and keeps its index; a new one goes to the end.
    if (VaAMCTimecodeSpec* spec = header.findTimecodeSpec(s.name)) {
      describeStream(*spec, s);
      continue;
    }
    VaAMCTimecodeSpec spec;
    spec.name = s.name;
    // describeStream leaves the rate alone when the stream's is 0, so a new entry needs a defined
    // value first.
    spec.rate = 0;
    describeStream(spec, s);
    header.timecodeSpecs.append(spec);
  }
  // Names are gathered first because removing entries inside the loop would disturb the array
  // being walked.
  VtDArray<VtStr> stale;
  for (const VaAMCTimecodeSpec& spec : header.timecodeSpecs) {
    bool found = false;
    for (const VtTimecodeStream& s : kept) found = found || s.name == spec.name;
    if (!found) stale.append(spec.name);
  }
  for (const VtStr& name : stale) header.removeTimecodeSpec(name);
}
