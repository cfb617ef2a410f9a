// The summary's JSON: a take's report, its steps, outliers and gaps, and
// the run's document that holds them.
#include "road/batch/BatchSummary.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <ios>
#include <ostream>

#include "road/batch/BatchCommandLine.h"
#include "road/batch/BatchTake.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"

namespace batch {

// Puts the quotes on as well, so callers append the result as a finished JSON value. It escapes no
// newline as a raw one, which keeps a message of several lines on one line of the summary.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  // Unsigned, because with a signed char the bytes from 0x80 up would be negative, pass the test
  // below 0x20 and be escaped. As it is, UTF-8 text goes through byte for byte.
  for (unsigned char ch : s) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (ch < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += char(ch);
        }
    }
  }
  return out + "\"";
}

std::string jsonNumber(double v) {
  char buf[32];
  // The longest result, with sign, point and a three-digit exponent, is 24 characters, so buf
  // holds it.
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace batch

namespace {

using batch::jsonNumber;
using batch::jsonString;

std::string jsonMessages(const std::vector<std::string>& messages) {
  std::string out = "[";
  for (size_t i = 0; i < messages.size(); ++i) out += (i ? "," : "") + jsonString(messages[i]);
  return out + "]";
}

// A frame whose analysis failed keeps its -1: the pair (12, -1) gives {"frame":12,"error":-1}.
std::string jsonOutliers(const std::vector<std::pair<int, double>>& outliers) {
  std::string out = "[";
  for (size_t i = 0; i < outliers.size(); ++i)
    out += std::string(i ? "," : "") + "{\"frame\":" + std::to_string(outliers[i].first) +
           ",\"error\":" + jsonNumber(outliers[i].second) + "}";
  return out + "]";
}

// fill-gaps and filter: "gaps":{"found":n,"spline":n,"rigid":n,"solve":n,"left":n}.
std::string gapsJson(const BatchStepReport& s) {
  // No member at all, rather than zeros, for a step that does not report gaps. The text otherwise
  // starts with its own comma, so batchTakeJson can append it either way.
  if (!s.reportsGaps) return "";
  const MarkerFillCounts& g = s.gaps;
  return ",\"gaps\":{\"found\":" + std::to_string(g.gaps) + ",\"spline\":" + std::to_string(g.spline) +
         ",\"rigid\":" + std::to_string(g.rigid) + ",\"solve\":" + std::to_string(g.solve) +
         ",\"left\":" + std::to_string(g.left) + "}";
}

// Local time in whole seconds, with the offset from UTC as %z writes it, such as +0100.
std::string isoTime(std::chrono::system_clock::time_point t) {
  const time_t seconds = std::chrono::system_clock::to_time_t(t);
  tm local;
  localtime_r(&seconds, &local);
  char buf[64];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
  return buf;
}

std::string hostName() {
  char buf[256] = {0};
  // A name cut to fit may come without its null. The last byte is held back from the call and
  // stays zero, so buf ends in any case. On failure the summary's host is an empty string.
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

}  // namespace

static std::string standingJson(const BatchTakeReport& r) {
  // The figures hold only once a solving step ran and the take ended well; until then their
  // members are left out, as in gapsJson.
  if (!r.solvedRange) return "";
  return std::string(",\"partial\":") + (r.partial ? "true" : "false") +
         ",\"framesSolved\":" + std::to_string(r.framesSolved) +
         ",\"rangeFrames\":" + std::to_string(r.rangeFrames) + ",\"labels\":" + std::to_string(r.labels) +
         ",\"ghosts\":" + std::to_string(r.ghosts);
}

// The object holds no raw line break, so runSummaryJson can give each take a line of its own.
// "skipped" appears only when true, while "ok" and "stopped" are written for every take, side by
// side.
std::string batchTakeJson(const BatchTakeReport& r) {
  std::string out = "{\"project\":" + jsonString(r.project) + ",\"name\":" + jsonString(r.name) +
                    ",\"ok\":" + (r.ok ? "true" : "false") +
                    ",\"stopped\":" + (r.stopped ? "true" : "false") +
                    (r.skipped ? ",\"skipped\":true" : "") + ",\"seconds\":" + jsonNumber(r.seconds) +
                    ",\"peakKiB\":" + std::to_string(r.peakKiB) +
                    ",\"trackingWorkers\":" + std::to_string(r.trackingWorkers) + standingJson(r) +
                    ",\"messages\":" + jsonMessages(r.messages) + ",\"steps\":[";
  for (size_t i = 0; i < r.steps.size(); ++i) {
    const BatchStepReport& s = r.steps[i];
    out += std::string(i ? "," : "") + "{\"step\":" + jsonString(s.step) +
           ",\"ok\":" + (s.ok ? "true" : "false") + ",\"frames\":" + std::to_string(s.result.frames) +
           ",\"seconds\":" + jsonNumber(s.seconds) + ",\"globs\":" + std::to_string(s.result.globs) +
           ",\"ids\":" + std::to_string(s.result.ids) + ",\"solved\":" + std::to_string(s.result.solved) +
           ",\"meanError\":" + jsonNumber(s.result.meanError()) + gapsJson(s) +
           ",\"outliers\":" + jsonOutliers(s.outliers) + ",\"messages\":" + jsonMessages(s.messages) + "}";
  }
  return out + "]}";
}

namespace batch {

std::string runSummaryJson(int argc, const char* const* argv, std::chrono::system_clock::time_point startedAt,
                           const std::vector<std::string>& takeJsons, const RunFigures& f) {
  std::string json =
      "{\"program\":\"pendravine-batch\",\"version\":" + jsonString(batchVersion()) + ",\"commandLine\":[";
  for (int i = 0; i < argc; ++i) json += std::string(i ? "," : "") + jsonString(argv[i]);
  // "ended" is the moment of this call, so the document is to be built after the last take.
  json += "],\"host\":" + jsonString(hostName()) + ",\"started\":" + jsonString(isoTime(startedAt)) +
          ",\"ended\":" + jsonString(isoTime(std::chrono::system_clock::now())) + ",\n\"takes\":[";
  // The index cannot decide the comma: with takes "", A, B it would put one before A, and the
  // array would not parse.
  bool first = true;
  for (const std::string& take : takeJsons) {
    if (take.empty()) continue;
    json += (first ? "" : ",\n") + take;
    first = false;
  }
  // The figures are written as given, not counted from the array, which may hold fewer takes than
  // they cover.
  json += "],\n\"done\":" + std::to_string(f.done) + ",\"failed\":" + std::to_string(f.failed) +
          ",\"doneInPart\":" + std::to_string(f.partial) + ",\"stopped\":" + std::to_string(f.stopped) +
          ",\"skipped\":" + std::to_string(f.skipped) + ",\"jobs\":" + std::to_string(f.jobs) +
          ",\"seconds\":" + jsonNumber(f.seconds) + "}\n";
  return json;
}

bool writeSummary(const std::string& path, const std::string& json, std::string& why) {
  VtExceptionHandler handler;
  const bool ok =
      VtSaveDocument(VtStr(path.c_str()), handler, std::ios::out, "Could not open '%s'.",
                     "Error writing file '%s'.", [&](std::ostream& out) { return bool(out << json); });
  // A std::string cannot be built from a null pointer, hence the test on chars(). On success, why
  // is left as it was.
  if (!ok) why = oneLine(handler.toStr().chars() ? handler.toStr().chars() : "");
  return ok;
}

}  // namespace batch
