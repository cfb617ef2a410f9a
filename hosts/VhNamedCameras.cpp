/*
 * Works out which camera names to request from each host. requestNamedCameras splits the wanted
 * names into one run per host, and requestNamedCamerasFromHost compares a run with what the host
 * reports. An entry is filled in only when the host has to change its cameras; success without one
 * means nothing is requested.
 */
#include "hosts/VhNamedCameras.h"

namespace {

const char* kNotConfigured = "The camera hosts are not configured for the requested cameras.";

bool hasName(const VtStr& s) { return !s.isNull() && !s.isEmpty(); }

}  // namespace

bool requestNamedCamerasFromHost(NamedCameraHostSet& hosts, const VtArray<VtStr>& names,
                                 VhNamedCameraRequests& result, int host, VtExceptionHandler& handler) {
  const int n = names.count();
  const int c = hosts.hostCameraCount(host);
  bool unnamed = false;
  for (const VtStr& s : names) unnamed = unnamed || !hasName(s);
  // Unnamed cameras are acceptable only when the host has exactly as many cameras as are wanted.
  if (n != c && unnamed) {
    VtStr text;
    text.format(" because the host has %d configured cameras, we need %d cameras from that host, ", c, n);
    handler.addError(VtStr("Unable to request specific cameras from ") + hosts.hostName(host) + text +
                     "and some cameras have no name.");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!hasName(names[i])) continue;
    for (int j = i + 1; j < n; ++j) {
      if (!hasName(names[j]) || !(names[i] == names[j])) continue;
      if (n != c) {
        handler.addError(VtStr("Duplicate camera names."));
        return false;
      }
      // Duplicates cannot be requested by name, but with matching counts the host's cameras are
      // used as they are.
      return true;
    }
  }
  const VtExceptionHandler::Entry* mark = handler.newestEntry();
  VtDArray<VtStr> have = hosts.cameraNames(host, handler);
  for (auto* e = handler.newestEntry(); e && e != mark; e = e->next())
    if (e->isError()) return false;
  if (have.count() == n) {
    bool same = true;
    // A null name on either side matches anything; an empty one does not.
    for (int i = 0; i < n && same; ++i) same = have[i].isNull() || names[i].isNull() || have[i] == names[i];
    if (same) return true;
  }
  if (!hosts.acceptsCameraRequests(host) || !hosts.acceptsCameraNames(host)) {
    handler.addError(VtStr(kNotConfigured));
    return false;
  }
  // Names the host reports that nobody asked for; they fill the null places.
  VtDArray<VtStr> spare;
  for (const VtStr& h : have) {
    bool wanted = false;
    for (const VtStr& w : names) wanted = wanted || (!w.isNull() && w == h);
    if (!wanted) spare.append(h);
  }
  int nulls = 0;
  for (const VtStr& w : names) nulls += w.isNull() ? 1 : 0;
  VtDArray<VtStr> entry;
  // Each null needs exactly one spare name, which also keeps the index into spare in range.
  if (nulls > 0 && nulls != spare.count()) {
    handler.addError(VtStr(kNotConfigured));
    return false;
  }
  int next = 0;
  // Wanted B, null against reported A, B leaves A spare and requests B, A.
  for (const VtStr& w : names) entry.append(w.isNull() ? spare[next++] : w);
  result[host] = entry;
  return true;
}

VtNullable<VhNamedCameraRequests> requestNamedCameras(NamedCameraHostSet& hosts, const VtArray<VtStr>& names,
                                                      VtExceptionHandler& handler) {
  const int count = hosts.hostCount();
  VhNamedCameraRequests result(count);
  bool ok = true;
  if (count == 1) {
    ok = requestNamedCamerasFromHost(hosts, names, result, 0, handler);
  } else if (count > 1) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += hosts.hostCameraCount(i);
    // Matching totals keep every run inside names: hosts with 2 and 3 cameras take names 0 to 1
    // and 2 to 4. A single host skips this test and may be asked for a different number.
    if (total != names.count()) {
      handler.addError(VtStr(kNotConfigured));
      ok = false;
    }
    for (int i = 0, at = 0; ok && i < count; ++i) {
      const int c = hosts.hostCameraCount(i);
      VtDArray<VtStr> run;
      for (int k = 0; k < c; ++k) run.append(names[at + k]);
      at += c;
      ok = requestNamedCamerasFromHost(hosts, run, result, i, handler);
    }
  }
  if (!ok) return VtNullable<VhNamedCameraRequests>();
  return result;
}
