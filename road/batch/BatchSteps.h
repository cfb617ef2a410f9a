#pragma once
// The steps of the road a run is made of: their table, in the order --help
// lists them, and what each step is given to work on.
#include <string>
#include <vector>

#include "road/RoadSteps.h"

class HeadlessController;
struct BatchOptions;
struct BatchStepReport;

// One step of the table: its name on the command line, what it needs from
// the project (for --help), and what it does to the take.
struct BatchStepContext;
struct BatchStep {
  const char* name;
  const char* needs;
  // False when the step failed; its messages are in the context.
  bool (*run)(BatchStepContext& context);
  // It works on the calibration: on a take without one it is refused
  // before it starts, by the run and by --check alike (batchStepLacks).
  bool needsCalibration = false;
};
// Every step, in the order --help lists them.
const std::vector<BatchStep>& batchSteps();
const BatchStep* findBatchStep(const std::string& name);

struct BatchStepContext {
  HeadlessController& controller;
  const BatchOptions& options;
  std::string name;         // the take's name for its exports
  road::FrameRange frames;  // the range the steps work on
  road::Progress progress;
  BatchStepReport& report;
  // The export's path in --out DIR (or the project's own folder).
  std::string outputPath(const char* extension) const;
};

namespace batch {
// What a step says of a take without a calibration, and --check with it.
extern const char* const kNoCalibration;
}  // namespace batch

// What the take lacks for the step before it can start (kNoCalibration),
// or null: the run refuses the step with it, and --check says it.
const char* batchStepLacks(const BatchStep& step, const HeadlessController& controller);
// The step run, unless the take lacks what it needs.
bool runBatchStep(const BatchStep& step, BatchStepContext& context);
