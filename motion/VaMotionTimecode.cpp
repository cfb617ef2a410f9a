// Motion-wide timecode operations: streams, sub-frame positions within a
// timecode frame, fitting master timecodes to a line, timecode ranges.
#include <cmath>

#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

void VaMotion::collectTimecodeStreams(VaStreamNameSet& streams) const {
  if (frames.count() == 0) return;
  // The master stream is listed for any motion with frames, even if none has a master timecode.
  // That is why hasTimecodeStream tests the master by looking at the frames.
  streams.insert(VtStr("master"));
  for (const VaFrame* f : frames)
    if (f->attributes.list()) f->collectTimecodeStreams(streams);
}

bool VaMotion::hasTimecodeStream(const VtStr& stream) const {
  if (stream == "master") {
    for (const VaFrame* f : frames)
      if (!f->masterTimecode.isNull()) return true;
    return false;
  }
  VaStreamNameSet streams;
  collectTimecodeStreams(streams);
  return streams.count(stream) != 0;
}

// Keeps the timecodes and rewrites only the positions within them. With four frames to each
// timecode the step is 0.25 and the positions run 0.125, 0.375, 0.625, 0.875; the next, 1.125,
// falls back to 0.125 as the timecode changes.
void VaMotion::restripeSubframes(const VtStr& stream) {
  const int n = frames.count();
  // The timecode of every frame in the stream, parsed once.
  const bool master = stream == "master";
  int withTimecode = 0;
  for (int i = 0; i < n && !withTimecode; ++i)
    withTimecode = master ? !frames[i]->masterTimecode.isNull() : frames[i]->attributes.list() != nullptr;
  if (!withTimecode) return;
  std::vector<VtTimecode> codes(size_t(n), 0);
  std::vector<char> has(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    float fraction;
    has[size_t(i)] = frames[i]->getTimecode(stream, &codes[size_t(i)], &fraction);
  }

  // 1. The mean length of the completed runs of equal timecodes.
  int runStart = -1;
  long long sum = 0;
  int runs = 0;
  bool firstRun = true;
  for (int i = 0; i < n; ++i) {
    if (has[size_t(i)]) {
      if (runStart < 0) {
        runStart = i;
      } else if (codes[size_t(i)] != codes[size_t(runStart)]) {
        // The first run may have begun before the motion did, so its length is left out when a new
        // timecode ends it. The run still open at the end isn't counted either. Runs of 2, 4, 4
        // and 1 frames thus give a sum of 8 over 2 runs.
        if (firstRun) {
          firstRun = false;
        } else {
          sum += i - runStart;
          ++runs;
        }
        runStart = i;
      }
    } else if (runStart >= 0) {
      sum += i - runStart;
      ++runs;
      runStart = -1;
    }
  }
  // Without a completed run there is no length to divide by, and the existing positions stay.
  if (runs == 0) return;

  // 2. Positions advance by the step and stay inside the timecode frame.
  float step = 1.0f / (float(sum) / float(runs));
  float position = step * 0.5f;
  bool first = true;
  VtTimecode previous = 0;
  for (int i = 0; i < n; ++i) {
    if (!has[size_t(i)]) continue;
    const VtTimecode tc = codes[size_t(i)];
    // A new timecode takes off exactly one timecode frame, however far the timecode jumped.
    if (!first && tc != previous) position = position - 1.0f;
    // A position that drifts out is put back just inside, and half the overshoot corrects the step
    // for the frames that follow. At 1.1 with a step of 0.25, the step becomes 0.2 and the
    // position 0.99.
    if (position <= 0.0f) {
      step = step - 0.5f * position;
      position = 0.01f;
    } else if (position >= 1.0f) {
      step = step - 0.5f * (position - 1.0f);
      position = 0.99f;
    }
    previous = tc;
    frames[i]->setTimecode(stream, tc, position);
    first = false;
    position = position + step;
  }
}

void VaMotion::restripeAllSubframes() {
  VaStreamNameSet streams;
  collectTimecodeStreams(streams);
  for (const VtStr& s : streams) restripeSubframes(s);
}

namespace {

// Counts of timecode frames, hours to frames, without drop-frame correction.
long long timecodeFrames(VtTimecode tc, int rate) {
  int u[5];
  VtUnpackTimecode(tc, u);
  return VtTimecodeToFrames(u, rate, false);
}

}  // namespace

bool VaMotion::restripeTimecode(int closeness, VtExceptionHandler& handler, float timecodeRate,
                                float frameRate) {
  // A frame rate of 0 asks for the motion's own attribute. The timecode rate has no such fallback.
  if (frameRate == 0.0f && !getFrameRate(&frameRate)) {
    VtReportErrorTo(handler, "Unable to determine the frame rate of the motion.");
    return false;
  }
  VtArray<VtTimecodeFrame> samples;
  for (const VaFrame* f : frames) {
    if (f->masterTimecode.isNull()) continue;
    VtTimecodeFrame s;
    s.timecode = f->masterTimecode.value();
    s.frame = f->id;
    samples.append(s);
  }
  if (samples.count() == 0) {
    VtReportErrorTo(handler, "At least one frame of the motion must have timecode.");
    return false;
  }
  // Timecodes are counted at a whole rate, so 29.97 becomes 30, while the fit uses the exact rate.
  const int rounded = int(std::floor(double(timecodeRate) + 0.5));
  VtFractionalTimecode anchor = VtFitTimecode(samples, timecodeRate, frameRate);
  VtSetTimecodeFps(&anchor.timecode, rounded);
  const VtTimecodeMapping map(anchor, 1, timecodeRate, frameRate);

  // A negative closeness skips this check, and frames without timecode then receive one too. The
  // check finishes before anything is written, so a failure leaves the motion unchanged. With
  // closeness 1, a frame counted at 100 that the fitted line puts at 102 fails.
  if (closeness >= 0) {
    for (const VaFrame* f : frames) {
      if (f->masterTimecode.isNull()) {
        VtReportErrorTo(handler, "Frame %d must already have timecode.", f->id);
        VtReportErrorTo(handler, "Restripe timecode failed closeness requirement of %d timecode frame(s).",
                        closeness);
        return false;
      }
      VtTimecode own = f->masterTimecode.value();
      VtSetTimecodeFps(&own, rounded);
      const long long a = timecodeFrames(own, rounded);
      const long long b = timecodeFrames(map.timecodeAt(f->id).timecode, rounded);
      if (std::llabs(a - b) > closeness) {
        VtReportErrorTo(handler, "Restripe timecode failed closeness requirement of %d timecode frame(s).",
                        closeness);
        return false;
      }
    }
  }
  for (VaFrame* f : frames) f->masterTimecode = map.timecodeAt(f->id).timecode;
  // Must follow the loop above, since the positions are derived from runs of the new timecodes.
  restripeSubframes(VtStr("master"));
  return true;
}

VtNullable<std::pair<int, int>> VaMotion::frameRangeForTimecodes(VtTimecode start, VtTimecode end) const {
  int first = -1, last = -1;
  bool haveFirst = false, haveLast = false;
  for (const VaFrame* f : frames) {
    if (f->masterTimecode.isNull()) continue;
    const VtTimecode tc = f->masterTimecode.value();
    if (!haveFirst && VtCompareTimecodes(tc, start) >= 0) {
      first = f->id;
      haveFirst = true;
    }
    // Later matches overwrite the last id, while the first id is kept once found. If frames 1 to 4
    // carry four successive timecodes, asking for the second to the third gives (2, 3).
    if (VtCompareTimecodes(tc, end) <= 0) {
      last = f->id;
      haveLast = true;
    }
  }
  if (!haveFirst || !haveLast) return VtNullable<std::pair<int, int>>();
  return VtNullable<std::pair<int, int>>(std::make_pair(first, last));
}
