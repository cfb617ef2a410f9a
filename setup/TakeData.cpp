#include "setup/TakeData.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

const char* const kMagic = "Zentu Take File";

// The next entry; a null tag at the end of the input.
bool nextEntry(std::istream& in, VtStr& tag, VtStr& value) {
  tag = VtStr();
  value = VtStr();
  bool isValue = false;
  return VtReadTag(in, tag, value, &isValue);
}

bool sameHost(const VtStr& a, const VtStr& b) { return a.isNull() ? b.isNull() : !b.isNull() && a == b; }

bool isSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether the value's bytes come back as they are from a "KEY: value"
// line: no NUL or CR, no line of it ending in '\' (which would join the
// next), and no white space at either end (the reader trims it; a value
// read from a block body can end in a line break).
bool representable(const VtStr& value) {
  const char* p = value.chars();
  const int n = value.length();
  if (n > 0 && (isSpaceByte(p[0]) || isSpaceByte(p[n - 1]))) return false;
  for (int i = 0; i < n; ++i) {
    if (p[i] == '\0' || p[i] == '\r') return false;
    if (p[i] == '\\' && (i + 1 == n || p[i + 1] == '\n')) return false;
  }
  return true;
}

// One "KEY: value" line; a value of several lines continues each with '\'.
bool writeValue(std::ostream& out, const char* key, const VtStr& value) {
  if (value.isNull()) return true;
  if (!representable(value)) {
    VtReportError("The %s of a channel cannot be written to a take file.", key);
    return false;
  }
  out << "  " << key << ": ";
  const char* p = value.chars();
  for (int i = 0; i < value.length(); ++i) {
    if (p[i] == '\n') out << '\\';
    out << p[i];
  }
  out << '\n';
  return true;
}

}  // namespace

HostChannels& TakeData::groupOf(const VtStr& host) {
  for (HostChannels& g : hosts)
    if (sameHost(g.host, host)) return g;
  HostChannels group;
  group.host = host;
  hosts.append(group);
  return hosts.last();
}

bool TakeData::read(std::istream& in) {
  VtGlobalExceptionHandler().clear();
  readEntries(in);
  return !VhHoldsError(VtGlobalExceptionHandler());
}

bool TakeData::readFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary,
                            VT_KIND_REASONS)) {
    VtReportError("Cannot open '%s'.", path.chars());
    return false;
  }
  readEntries(in);
  if (VhHoldsError(VtGlobalExceptionHandler())) {
    VtReportError("Error reading '%s'.", path.chars());
    return false;
  }
  // A relative channel file lies beside the take, wherever it was moved.
  const VtStr folder = VtDirName(VtAbsolutePath(path));
  forEachLocalPath([&](VtStr& p) { p = VtPathFromFolder(p, folder); });
  return true;
}

template <class F>
void TakeData::forEachLocalPath(F f) {
  // A host's paths are the host's own.
  for (HostChannels& g : hosts)
    if (g.host.isNull())
      for (HostChannels::ChannelInfo& c : g.channels) f(c.path);
}

void TakeData::readEntries(std::istream& in) {
  firstFrame = lastFrame = 0;
  std::string line;
  if (!std::getline(in, line)) {
    VtReportError("Cannot read header.");
    return;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kMagic) {
    VtReportError("File is not a %s", kMagic);
    return;
  }
  if (!std::getline(in, line)) {
    VtReportError("Cannot read version.");
    return;
  }
  VtStr tag, value;
  for (;;) {
    if (!nextEntry(in, tag, value)) return;  // the tag reader said why
    if (tag.isNull()) break;
    if (tag == "FRAME_RANGE") {
      // Text after the range is ignored, but not the rest of a number:
      // "1 1e38" or "1 2.5" is no range of 1 to 1 or 2.
      int first = 0, last = 0;
      VhErrorMark mark;
      if (!value.parseInt(&first) || mark.errorSince() || !VtLeadingWholeInt(value, &last)) {
        // A number that is no whole int says so; no number at all, as ever.
        long any = 0;
        if (!mark.errorSince() && value.parseLong(&any))
          VtReportError("The frame range must be two whole numbers up to %d.", INT_MAX);
        VtReportError("Cannot read FRAME_RANGE.");
        return;
      }
      if (last < first || first < 1) {
        VtReportError("Invalid frame range.");
        return;
      }
      firstFrame = first;
      lastFrame = last;
    } else if (tag == "CHANNEL") {
      if (!readChannel(value)) {
        VtReportError("Error in CHANNEL section.");
        return;
      }
    } else {
      VtReportError("Unknown keyword '%s'", tag.chars());
      return;
    }
  }
  if (firstFrame == 0) VtReportError("No frame range specified.");
}

bool TakeData::readChannel(const VtStr& body) {
  VhErrorMark mark;
  VtISStream in(body.chars());
  VtStr name, host, path;
  VtStr tag, value;
  for (;;) {
    if (!nextEntry(in, tag, value) || tag.isNull()) break;
    VtStr* slot = tag == "NAME" ? &name : tag == "HOST" ? &host : tag == "PATH" ? &path : nullptr;
    if (!slot) {
      VtReportError("Unknown keyword '%s'.", tag.chars());
      break;
    }
    if (!slot->isNull()) {
      VtReportError("%s specified multiple times.", tag.chars());
      break;
    }
    *slot = value;
  }
  if (mark.errorSince()) return false;
  HostChannels::ChannelInfo channel;
  channel.name = name;
  channel.path = path;
  groupOf(host).channels.append(channel);
  return true;
}

bool TakeData::write(std::ostream& out) const {
  out << kMagic << "\nv1.00\n"
      << "FRAME_RANGE: " << firstFrame << ' ' << lastFrame << '\n';
  for (const HostChannels& g : hosts)
    for (const HostChannels::ChannelInfo& c : g.channels) {
      out << "CHANNEL {\n";
      if (!writeValue(out, "NAME", c.name) || !writeValue(out, "HOST", g.host) ||
          !writeValue(out, "PATH", c.path))
        return false;
      out << "}\n";
    }
  return bool(out);
}

bool TakeData::writeFile(const VtStr& path) const {
  TakeData stored(*this);
  const VtStr folder = VtDirName(VtAbsolutePath(path));
  stored.forEachLocalPath([&](VtStr& p) { p = VtPathInFolder(p, folder); });
  return VtSaveDocument(path, std::ios::out, "Cannot create '%s'.", "Error writing file '%s'\n",
                        [&stored](std::ostream& out) { return stored.write(out); });
}
