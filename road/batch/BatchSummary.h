#pragma once
// The summary --summary writes: each take's report as one JSON object, and
// the run's document around them, written by hand so that its members keep
// their order, its booleans and its escapes.
#include <chrono>
#include <string>
#include <vector>

struct BatchTakeReport;

// The report as one JSON object.
std::string batchTakeJson(const BatchTakeReport& report);

namespace batch {

std::string jsonString(const std::string& s);
// Seventeen significant digits: the number reads back the same.
std::string jsonNumber(double v);

// What the run's summary counts.
struct RunFigures {
  int done = 0, failed = 0, partial = 0;
  size_t stopped = 0;
  int skipped = 0, jobs = 0;
  double seconds = 0;
};
// The run's summary: the program, its command line, host and times, the
// takes' objects (those not empty) and the figures.
std::string runSummaryJson(int argc, const char* const* argv, std::chrono::system_clock::time_point startedAt,
                           const std::vector<std::string>& takeJsons, const RunFigures& figures);
// Saves the summary through a temporary beside it; false with the reason.
bool writeSummary(const std::string& path, const std::string& json, std::string& why);

}  // namespace batch
