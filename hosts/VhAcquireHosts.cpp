/*
 * Parses and writes the host list text and picks the list that applies to the running machine.
 * load() opens the configuration file and hands it to read(), where readList() fills the default
 * list and, by calling itself on each ACQUIRE_HOSTS block, the machines map. The accessors go
 * through hostList(), so they act on the machine's own entry if it has one and on the default list
 * otherwise. save() goes the other way through write() and writeList(). Failures show both as
 * false results and as reports, which is why VhErrorMark is checked beside the return values.
 */
#include "hosts/VhAcquireHosts.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtProcess.h"
#include "toolkit/VtReadTag.h"

namespace {

const char* kMagic = "Zentu Studios Acquire Hosts File";
constexpr float kVersion = 2.0f;

bool sameNoCase(const VtStr& tag, const char* word) { return tag.compareNoCase(word) == 0; }

// Reads one list's entries; top is true at the file's top level.
bool readList(std::istream& in, VhAcquireHostList& list, VtStr* hostname,
              std::map<VtStr, VhAcquireHostList>* machines, std::ostream& warnings) {
  // The caller's list is emptied at once but filled only at a successful end, from collected, so a
  // failed read leaves it empty rather than half filled.
  list.hosts.clear();
  list.current = -1;
  VhAcquireHostList collected;
  // The nested call passes no map, so an ACQUIRE_HOSTS tag inside a block counts as unknown and
  // blocks cannot nest.
  const bool top = machines != nullptr;
  VtStr tag, value;
  for (;;) {
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    // The end of input is the only successful exit, and a nested block must meet the same two
    // demands as the top level: at least one host and a current one.
    if (in.eof()) {
      if (collected.hosts.isEmpty()) {
        VtReportError("No HOSTS is specified.");
        return false;
      }
      if (collected.current == -1) {
        VtReportError("No CURRENT host is specified.");
        return false;
      }
      list = collected;
      return true;
    }
    if (sameNoCase(tag, "HOSTS")) {
      VtStr rest = value;
      for (VtStr w = rest.takeToken(" \t\n\r"); !w.isNull(); w = rest.takeToken(" \t\n\r"))
        collected.hosts.append(w);
    } else if (tag == "HOSTNAME") {
      // The top level passes no hostname, so a HOSTNAME there is accepted and dropped. Unlike
      // HOSTS, this tag must match in case.
      if (hostname) *hostname = value;
    } else if ((top && sameNoCase(tag, "CURRENT")) || (!top && sameNoCase(tag, "CURRENT_HOST"))) {
      // Only hosts collected so far are searched, so HOSTS must come before the current host. With
      // HOSTS { a b } and CURRENT: b, at becomes 1; among duplicates the first wins.
      int at = -1;
      for (int i = 0; i < collected.hosts.count() && at < 0; ++i)
        if (collected.hosts[i] == value) at = i;
      if (at < 0) {
        VtReportErrorStr(VtStr(top ? "The CURRENT host (" : "The CURRENT_HOST (") + value +
                         ") does not exist in the HOSTS section.");
        return false;
      }
      collected.current = at;
    } else if (top && tag == "ACQUIRE_HOSTS") {
      // The block's text is parsed as a stream of its own, so its end plays the part of the end of
      // the file.
      std::istringstream block(value.chars());
      VhErrorMark mark;
      VhAcquireHostList entry;
      VtStr name;
      bool ok = readList(block, entry, &name, nullptr, warnings);
      if (!ok || mark.errorSince()) {
        VtReportError("Error reading ACQUIRE_HOSTS section.");
        return false;
      }
      if (name.isNull()) {
        VtReportError("No HOSTNAME specified in ACQUIRE_HOSTS section.");
        return false;
      }
      // A continued value can bring a line break into the name, which no
      // machine has and which could not be written back on its line.
      if (std::strpbrk(name.chars(), "\n\r")) {
        VtReportError("Invalid HOSTNAME in ACQUIRE_HOSTS section.");
        return false;
      }
      (*machines)[name] = entry;
    } else {
      warnings << "Unknown tag in acquirehosts file: " << tag.chars() << "\n";
    }
  }
}

// readList() splits HOSTS at blanks, so a host name must hold no whitespace to come back as one
// entry.
void writeList(std::ostream& out, const VhAcquireHostList& list, const char* indent, const char* currentTag) {
  out << indent << "HOSTS {\n";
  for (const VtStr& h : list.hosts) out << indent << "  " << h.chars() << "\n";
  out << indent << "}\n";
  // A list without a current host has nothing to name.
  if (list.current >= 0 && list.current < list.hosts.count())
    out << indent << currentTag << ": " << list.hosts[list.current].chars() << "\n";
}

}  // namespace

// Order counts because current is an index: { a b } with 0 differs from { b a } with 1, though
// both name a.
bool VhAcquireHostList::operator==(const VhAcquireHostList& o) const {
  if (current != o.current || hosts.count() != o.hosts.count()) return false;
  for (int i = 0; i < hosts.count(); ++i)
    if (!(hosts[i] == o.hosts[i])) return false;
  return true;
}

// The reference is live: without an entry of its own, a machine edits the default list itself.
VhAcquireHostList& VhAbstractAcquireHosts::hostList() {
  auto it = machines.find(machineName());
  return it == machines.end() ? defaultList : it->second;
}

// The index is checked here because setCurrentIndex() stores whatever it is given; one outside the
// list yields a default VtStr.
VtStr VhAbstractAcquireHosts::currentHost() {
  VhAcquireHostList& l = hostList();
  return l.current >= 0 && l.current < l.hosts.count() ? l.hosts[l.current] : VtStr();
}

// Gives the first match; index may be null, and it stays untouched when nothing is found.
bool VhAbstractAcquireHosts::findHost(const VtStr& name, int* index) {
  const VtDArray<VtStr>& h = hostList().hosts;
  for (int i = 0; i < h.count(); ++i) {
    if (h[i] == name) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

void VhAbstractAcquireHosts::setCurrentHost(const VtStr& name) {
  int i = 0;
  // On an empty list this still stores 0, so hasCurrentHost() is true while currentHost() has no
  // name to give.
  hostList().current = findHost(name, &i) ? i : 0;
}

bool VhAbstractAcquireHosts::useNewFormat() {
  char* v = environment().get("ZENTU_ACQUIRE_HOSTS_NEW_FORMAT");
  // Only the first three characters are compared, in exact case: "yesterday" counts, "YES" does
  // not.
  bool yes = v && std::strncmp(v, "yes", 3) == 0;
  std::free(v);
  return yes;
}

VtStr VhAcquireHostsPath() { return VtConfigDir() + "acquirehosts.dat"; }

bool VhAbstractAcquireHosts::read(std::istream& in, std::ostream& warnings) {
  VhErrorMark mark;
  // Peeking consumes nothing, so a file without the header still reaches readList() from its first
  // character.
  if (in.peek() == kMagic[0]) {
    VtReadDataFileHeader(in, kMagic, VtGlobalExceptionHandler(), kVersion);
    if (mark.errorSince()) return false;
  }
  return readList(in, defaultList, nullptr, &machines, warnings) && !mark.errorSince();
}

bool VhAbstractAcquireHosts::write(std::ostream& out) {
  // The plain form has room for one list only, so a single map entry is enough to force the header
  // and blocks.
  const bool tagged = !machines.empty() || useNewFormat();
  if (tagged) VtWriteDataFileHeader(out, kMagic, kVersion);
  writeList(out, hostList(), "", "CURRENT");
  if (!tagged) return bool(out);
  auto block = [&](const VtStr& name, const VhAcquireHostList& list) {
    out << "ACQUIRE_HOSTS {\n  HOSTNAME: " << name.chars() << "\n";
    writeList(out, list, "  ", "CURRENT_HOST");
    out << "}\n";
  };
  for (const auto& m : machines) block(m.first, m.second);
  // A machine that was using the default list gets a block under its own name, and finds it in the
  // map after the next read.
  if (machines.find(machineName()) == machines.end()) block(machineName(), defaultList);
  return bool(out);
}

bool VhAbstractAcquireHosts::load() {
  VtGlobalExceptionHandler().clear();
  const VtStr path = VhAcquireHostsPath();
  VtStr dir = VtDirName(path);
  // The result is not needed here: if the folder cannot be made, opening the file below fails.
  if (!dir.isNull() && !VtIsDirectory(dir.chars())) VtMakeDirectories(dir);
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler())) return false;
  if (!in) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return false;
  }
  VhErrorMark mark;
  bool ok = read(in, std::cerr);
  // This adds the path to whatever detail the parser has already reported.
  if (!ok || mark.errorSince()) {
    VtReportError("Unable to read \"%s\".", path.chars());
    return false;
  }
  return true;
}

bool VhAbstractAcquireHosts::save() {
  VtGlobalExceptionHandler().clear();
  const VtStr path = VhAcquireHostsPath();
  if (!VtCheckWritable(path, VtGlobalExceptionHandler())) return false;
  // Taken after the writability check, so it covers only errors reported while the document is
  // being written.
  VhErrorMark mark;
  return VtSaveDocument(path, std::ios::out, "Unable to open \"%s\".", "Unable to write \"%s\".",
                        [this, &mark](std::ostream& out) { return write(out) && !mark.errorSince(); });
}

VhAcquireHosts::VhAcquireHosts() : name_(VtHostName()) {}
