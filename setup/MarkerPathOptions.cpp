/*
 * Turns the marker fill and filter settings into text and back. The parsers check names, ranges
 * and repeats and return false on the first bad item; the writers produce text that the parsers
 * accept. One table of method names serves both directions, so a method is read and written with
 * the same spelling.
 */
#include "setup/MarkerPathOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

const struct {
  const char* name;
  MarkerFillMethod method;
} kMethods[] = {{"spline", MarkerFillMethod::Spline},
                {"rigid", MarkerFillMethod::Rigid},
                {"solve", MarkerFillMethod::Solve}};

// Digits alone are accepted, because strtol would also take leading blanks and a sign. errno is
// cleared first since strtol sets it on overflow but does not reset it.
bool wholeNumber(const std::string& text, long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  out = strtol(text.c_str(), nullptr, 10);
  return errno == 0;
}

}  // namespace

// An empty list selects every marker.
bool MarkerPathOptions::applies(const std::vector<int>& ids, int id) {
  return ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<MarkerFillStep> defaultMarkerFill() {
  return {{MarkerFillMethod::Spline, 10}, {MarkerFillMethod::Rigid, 0}, {MarkerFillMethod::Solve, 0}};
}

const char* markerFillMethodName(MarkerFillMethod method) {
  for (const auto& m : kMethods)
    if (m.method == method) return m.name;
  return "";
}

// On false, out may still hold the steps before the bad one, so it counts only on true. Blanks are
// not trimmed, and an empty item between two commas is an unknown method.
bool parseMarkerFill(const std::string& text, std::vector<MarkerFillStep>& out, std::string& error) {
  out.clear();
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    const size_t colon = item.find(':');
    const std::string name = item.substr(0, colon);
    MarkerFillStep step;
    bool known = false;
    for (const auto& m : kMethods)
      if (name == m.name) {
        step.method = m.method;
        known = true;
      }
    if (!known) {
      error = "Unknown fill method '" + name + "': spline[:FRAMES], rigid or solve.";
      return false;
    }
    step.maxFrames = step.method == MarkerFillMethod::Spline ? 10 : 0;
    if (colon != std::string::npos) {
      long frames = 0;
      // Frames after a colon belong to spline alone, so "rigid:5" is refused here, as is "spline:"
      // with nothing after the colon.
      if (step.method != MarkerFillMethod::Spline || !wholeNumber(item.substr(colon + 1), frames) ||
          frames < 1 || frames > 100000) {
        error = "A spline's longest gap is 1 to 100000 frames, as in spline:10; '" + item + "' is not.";
        return false;
      }
      step.maxFrames = int(frames);
    }
    // Compared by method only: "spline:5,spline:20" is refused although the lengths differ.
    for (const MarkerFillStep& s : out)
      if (s.method == step.method) {
        error = "The fill method '" + name + "' is named twice.";
        return false;
      }
    out.push_back(step);
  }
  if (out.empty()) {
    error = "The fill needs at least one method: spline[:FRAMES], rigid or solve.";
    return false;
  }
  return true;
}

std::string markerFillText(const std::vector<MarkerFillStep>& steps) {
  std::string text;
  for (const MarkerFillStep& s : steps) {
    if (!text.empty()) text += ",";
    text += markerFillMethodName(s.method);
    if (s.method == MarkerFillMethod::Spline) text += ":" + std::to_string(s.maxFrames);
  }
  return text;
}

bool parseMarkerFilter(const std::string& text, double& hz, std::string& error) {
  char* end = nullptr;
  errno = 0;
  const double v = text.empty() ? 0 : strtod(text.c_str(), &end);
  // The empty test comes first because end is still null then. "6Hz" stops at the H and is
  // refused, and "inf" parses but is not finite; hz keeps its value on failure.
  if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || !(v > 0)) {
    error = "The filter's cut-off is a number of Hz above 0, as in 6; '" + text + "' is not.";
    return false;
  }
  hz = v;
  return true;
}

// Blank text succeeds with an empty list, which applies() reads as every marker. Order and repeats
// are kept.
bool parseMarkerIds(const std::string& text, std::vector<int>& out) {
  out.clear();
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    long id = 0;
    if (!wholeNumber(word, id) || id < 1 || id > 1000000) return false;
    out.push_back(int(id));
  }
  return true;
}

std::string markerIdsText(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
  return text;
}
