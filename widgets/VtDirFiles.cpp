/*
 * Reads and writes two small text files: a history of directories grouped by context, and a list
 * of hidden names kept in the directory it applies to. Both formats are a checked header followed
 * by tagged blocks, and read and write put their messages on the process-wide chain. load and save
 * wrap them with the path checks; load takes the whole file into memory through a bounded read
 * before parsing. The history has one shared instance, which follows changes of the data
 * directory, while a configuration object works on whichever directory the caller passes.
 */
#include "widgets/VtDirFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataDirListeners.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {
const char* const kHistoryId = "Zentu Studios Directory History File";
const char* const kConfigId = "Zentu Studios Directory Configuration File";
const float kVersion = 1.0f;
// History files hold directories, configuration files names: a few MB at most.
const size_t kMaxFileBytes = 64u << 20;

VtExceptionHandler& chain() { return VtGlobalExceptionHandler(); }

void emptyList(VtList<VtStr>& out) {
  while (out.count() > 0) delete static_cast<VtStr*>(out.remove(out.lastNode()));
}
}  // namespace

bool VtCheckDirFileHeader(std::istream& in, const char* id, float version) {
  std::string line;
  if (!std::getline(in, line) || line.size() > 80) {
    chain().addError(VtStr("Error reading file."));
    return false;
  }
  if (line.compare(0, strlen(id), id) != 0) {
    chain().addError(VtStr("Invalid datafile header id."));
    return false;
  }
  std::string versionLine;
  double v = 0;
  char* end = nullptr;
  // The first character is skipped and strtod reads the rest. end stays null when the line is
  // missing or shorter than two characters, and equals the start when no number follows. The
  // finite test turns away "inf" and "nan", which strtod accepts.
  if (std::getline(in, versionLine) && versionLine.size() > 1) v = strtod(versionLine.c_str() + 1, &end);
  if (!end || end == versionLine.c_str() + 1 || !std::isfinite(v)) {
    chain().addError(VtStr("Unable to read datafile version number."));
    return false;
  }
  // Only the integer parts count: for version 1.0 a file of 1.9 passes and one of 2.0 does not.
  if (std::floor(v) != std::floor(double(version))) {
    chain().addError("Unsupported datafile version %.2f.  Application uses version %.2f.", v,
                     double(version));
    return false;
  }
  return true;
}

bool VtReadRegularFile(const VtStr& path, std::string* content, size_t maxBytes) {
  // Non-blocking open, then the type of what was opened: a FIFO planted in
  // the folder must not hang the dialog.
  int fd = open(path.chars(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The tests use the open descriptor, so they hold for the very file that is read, even if the
  // path is renamed meanwhile. Up to here a failure leaves content untouched.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > maxBytes) {
    close(fd);
    return false;
  }
  content->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    content->append(buffer, size_t(n));
    // The size from fstat is not enough, as the file can grow during the read. This bounds the
    // text to maxBytes plus one buffer; after a failure here content holds a partial text.
    if (content->size() > maxBytes) {
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// ---- Directory history ------------------------------------------------------

VtDirHistLib* VtDirHistLib::instance() {
  static VtDirHistLib* lib = new VtDirHistLib;
  return lib;
}

VtDirHistLib::VtDirHistLib() { VtAddDataDirListener(VtDirHistoryListeners, this); }

VtDirHistLib::~VtDirHistLib() { VtRemoveDataDirListener(VtDirHistoryListeners, this); }

// The pointer goes into the contexts vector, so adding a context, clear or read can invalidate it.
// The same holds for the overload below.
const VtDirHistLib::Context* VtDirHistLib::findContext(const VtStr& name) const {
  for (const Context& c : contexts)
    if (c.name == name) return &c;
  return nullptr;
}

VtDirHistLib::Context* VtDirHistLib::findContext(const VtStr& name) {
  for (Context& c : contexts)
    if (c.name == name) return &c;
  return nullptr;
}

void VtDirHistLib::addEntry(const VtStr& name, const VtStr& d) {
  Context* c = findContext(name);
  if (!c) {
    contexts.push_back(Context{name, {}});
    c = &contexts.back();
  }
  // The other spelling of the directory: "/a/b/" gives "/a/b" and "/a/b" gives "/a/b/". Entries
  // equal to either one, as passed or with environment variables expanded, are removed, so the
  // directory moves to the front instead of appearing twice.
  VtStr other = (d.length() > 0 && d.chars()[d.length() - 1] == '/') ? d.chop(1) : d + "/";
  const VtStr forms[4] = {other, d, VtStrExpandEnv(other), VtStrExpandEnv(d)};
  auto& e = c->entries;
  e.erase(std::remove_if(e.begin(), e.end(),
                         [&](const VtStr& s) { return std::find(forms, forms + 4, s) != forms + 4; }),
          e.end());
  e.insert(e.begin(), d);
  // Adding an entry writes the file at once when a path is set; setEntries changes only memory.
  if (!filePath.isNull()) save();
}

void VtDirHistLib::entries(const VtStr& name, VtList<VtStr>& out) const {
  emptyList(out);
  if (const Context* c = findContext(name))
    for (const VtStr& s : c->entries) out.append(s);
}

void VtDirHistLib::setEntries(const VtStr& name, const VtList<VtStr>& list) {
  Context* c = findContext(name);
  if (!c) {
    contexts.push_back(Context{name, {}});
    c = &contexts.back();
  }
  c->entries.clear();
  for (int i = 0; i < list.count(); ++i) c->entries.push_back(*list.at(i));
}

// Compares the exact text: "/a" and "/a/" differ here, unlike in addEntry.
bool VtDirHistLib::hasEntry(const VtStr& name, const VtStr& text) const {
  const Context* c = findContext(name);
  return c && std::find(c->entries.begin(), c->entries.end(), text) != c->entries.end();
}

void VtDirHistLib::clear() { contexts.clear(); }

bool VtDirHistLib::write(std::ostream& out) const {
  VtWriteDataFileHeader(out, kHistoryId, kVersion);
  if (!out) {
    chain().addError(VtStr("Unable to write data file id."));
    return false;
  }
  VtDataFileWriter w(out);
  for (const Context& c : contexts) {
    out << "CONTEXT {\n";
    // A context read without a NAME line has none to write.
    if (!c.name.isNull()) {
      out << "  NAME: ";
      // Escaped as the reader's quoted-string parser undoes it.
      w.writeQuoted(c.name.chars());
      out << "\n";
    }
    out << "  ENTRIES {\n";
    // Entries are newest first, so the file gets the 20 latest: of 25, the five oldest are left
    // out while memory keeps them.
    const size_t n = std::min<size_t>(c.entries.size(), 20);
    for (size_t i = 0; i < n; ++i) {
      // A copy, because collapseEnv changes the string and the entry in memory must stay as it is.
      // readContext expands the variable again.
      VtStr e = c.entries[i];
      if (!envVarName.isNull()) e.collapseEnv(envVarName);
      out << "    " << e.chars() << "\n";
    }
    out << "  }\n}\n";
  }
  return bool(out);
}

namespace {
// One CONTEXT block; false after an error (on the chain).
bool readContext(const VtStr& body, VtDirHistLib::Context* c, bool* entriesCut) {
  VtISStream in(body.chars());
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) return true;
    if (tag == "NAME") {
      VtStr v = value, name;
      v.trimLeft();
      VtExceptionHandler quiet;
      if (v.chars()[0] != '"' || !v.parseQuotedString(name, quiet)) {
        chain().addError(VtStr("Unable to read value for NAME."));
        return false;
      }
      c->name = name;
    } else if (tag == "ENTRIES" && !isValue) {
      std::istringstream lines(value.chars());
      std::string line;
      while (std::getline(lines, line)) {
        VtStr e(line.c_str());
        e.trimLeft();
        e.trimRight();
        // Expanded before the tests, so that emptiness and PATH_MAX are judged on the resulting
        // path. Lines that fail are skipped in silence and do not count towards the limit.
        e.expandEnv();
        if (e.isEmpty() || e.length() > PATH_MAX) continue;
        if (int(c->entries.size()) >= VtDirHistLib::kMaxEntries) {
          *entriesCut = true;
          break;
        }
        c->entries.push_back(e);
      }
    }
    if (in.eof()) return true;
  }
}
}  // namespace

bool VtDirHistLib::read(std::istream& in) {
  if (!VtCheckDirFileHeader(in, kHistoryId, kVersion)) return false;
  // Cleared only after the header is accepted, so a wrong header leaves the contexts alone in a
  // direct call. An error further down can leave some of them filled in, which is why load clears
  // them after a failure.
  contexts.clear();
  bool entriesCut = false, contextsCut = false;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    if (tag == "CONTEXT" && !isValue) {
      Context c;
      if (!readContext(value, &c, &entriesCut)) {
        chain().addError(VtStr("Unable to read entry from CONTEXT section."));
        return false;
      }
      if (int(contexts.size()) >= kMaxContexts)
        contextsCut = true;
      else
        contexts.push_back(c);
    }
    if (in.eof()) break;
  }
  if (contextsCut)
    chain().addWarning("Only the first %d contexts of the directory history are kept.", kMaxContexts);
  if (entriesCut)
    chain().addWarning("Only the first %d directories of each history context are kept.", kMaxEntries);
  return true;
}

void VtDirHistLib::load() {
  if (filePath.isNull()) return;
  if (access(filePath.chars(), R_OK) != 0) {
    contexts.clear();
    return;
  }
  std::string content;
  if (!VtReadRegularFile(filePath, &content, kMaxFileBytes)) {
    chain().addError("Unable to open \"%s\".", filePath.chars());
    contexts.clear();
    return;
  }
  VtISStream in(content.c_str());
  if (!read(in) || chain().hasError()) {
    chain().addError("Unable to read \"%s\".", filePath.chars());
    contexts.clear();
  }
}

void VtDirHistLib::save() {
  if (filePath.isNull()) return;
  // Below the data directory, missing subdirectories are made, but the data directory itself is
  // not: if it is gone, nothing is saved. For paths elsewhere no directories are made.
  if (VtDataDirIsSet() && filePath.compareStart(VtDataDir().chars()) == 0) {
    if (!VtIsDirectory(VtDataDir().chars())) return;
    VtStr dir, base, ext;
    VtSplitPath(filePath, &dir, &base, &ext);
    if (!dir.isNull() && !VtIsDirectory(dir.chars())) VtMakeDirectories(dir);
  }
  if (VtFileExists(filePath.chars()) && access(filePath.chars(), W_OK) != 0) return;
  VtExceptionHandler reasons;
  VtCompOFStream out;
  out.open(filePath, reasons);
  // Output can be held back until the stream is closed, so the result of close counts as much as
  // that of write.
  if (!out.good() || !write(out) || !out.close()) {
    VtReportWarning("Unable to save file \"%s\".", filePath.chars());
    VtPrintExceptions();
  }
}

void VtDirHistLib::dataDirectoryChanged(const VtStr& old) {
  if (filePath.isNull() || old.isNull() || filePath.compareStart(old.chars()) != 0) return;
  // Keeps the part below the data directory: with "/d1" changed to "/d2", "/d1/h/x" becomes
  // "/d2/h/x". load then replaces the contexts in memory with those found at the new place.
  filePath = VtDataDir() + filePath.tail(old.length());
  load();
}

// ---- Per-directory configuration ----------------------------------------------

VtStr VtDirConfig::fileName() { return ".zentu_dir_config"; }

VtStr VtDirConfig::filePath(const VtStr& directory) {
  VtStr p = directory;
  if (p.isEmpty() || p.chars()[p.length() - 1] != '/') p += "/";
  return p + fileName();
}

bool VtDirConfig::isHidden(const VtStr& name) const {
  return std::find(hidden.begin(), hidden.end(), name) != hidden.end();
}

void VtDirConfig::setHidden(const VtStr& name, bool on) {
  if (on) {
    if (!isHidden(name)) hidden.push_back(VtBaseName(name));
  } else {
    hidden.erase(std::remove(hidden.begin(), hidden.end(), name), hidden.end());
  }
}

void VtDirConfig::clear() { hidden.clear(); }

// For example "a{ #b" is refused, since only a blank parts the two signs, but "a{b#" is accepted,
// as the scan stops at the b.
bool VtDirConfig::canStore(const VtStr& name) {
  if (name.length() > kMaxNameBytes) return false;
  const char* p = name.chars();
  const int n = name.length();
  for (int i = 0; i < n; ++i) {
    if (p[i] == '\n' || p[i] == '\r') return false;
    if (p[i] != '{') continue;
    int j = i + 1;
    while (j < n && (p[j] == ' ' || p[j] == '\t')) ++j;
    if (j < n && p[j] == '#') return false;
  }
  return true;
}

bool VtDirConfig::write(std::ostream& out) const {
  VtWriteDataFileHeader(out, kConfigId, kVersion);
  if (!out) {
    chain().addError(VtStr("Unable to write data file id."));
    return false;
  }
  VtDataFileWriter w(out);
  out << "HIDDEN_FILES {\n";
  for (const VtStr& name : hidden) {
    // A name that cannot be stored costs only itself: the rest is written and the result can still
    // be true.
    if (!canStore(name)) {
      chain().addWarning("The hidden name \"%s\" cannot be stored and is left out.", name.chars());
      continue;
    }
    out << "  ";
    // Escaped as the reader undoes it: a quote in a name must not end the block.
    w.writeQuoted(name.chars());
    out << "\n";
  }
  out << "}\n";
  return bool(out);
}

bool VtDirConfig::read(std::istream& in) {
  hidden.clear();
  if (!VtCheckDirFileHeader(in, kConfigId, kVersion)) {
    chain().addError(VtStr("Unable to validate datafile header."));
    chain().addError(VtStr("Not a valid ") + kConfigId + ".");
    return false;
  }
  bool cut = false;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    if (tag == "HIDDEN_FILES" && !isValue) {
      // A later block replaces an earlier one, so with two blocks the last one counts.
      hidden.clear();
      VtStr text = value;
      text.trimLeft();
      bool broken = false;
      while (!text.isEmpty()) {
        VtStr name;
        VtExceptionHandler quiet;
        // parseQuotedString takes the string off the front of text, which lets the loop end even
        // through the continue paths below. Text that does not parse stops the whole read, with
        // the names so far kept and true returned.
        if (text.chars()[0] != '"' || !text.parseQuotedString(name, quiet)) {
          broken = true;
          break;
        }
        text.trimLeft();
        if (!canStore(name)) {
          chain().addWarning("The hidden name \"%s\" cannot be stored and is left out.", name.chars());
          continue;
        }
        if (int(hidden.size()) >= kMaxNames) {
          cut = true;
          continue;
        }
        hidden.push_back(name);
      }
      if (broken) break;
    }
    if (in.eof()) break;
  }
  if (cut) chain().addWarning("Only the first %d hidden names of a folder are kept.", kMaxNames);
  return true;
}

void VtDirConfig::load(const VtStr& directory) {
  // Cleared before reading, so that a directory without a file does not inherit the names of the
  // one loaded before.
  hidden.clear();
  const VtStr path = filePath(directory);
  std::string content;
  // No file, or no regular one: the normal case, silent.
  if (!VtReadRegularFile(path, &content, kMaxFileBytes)) return;
  VtISStream in(content.c_str());
  // The result is not needed: the messages are on the chain and get printed next, and names read
  // before an error stay in use.
  read(in);
  VtPrintExceptions();
}

void VtDirConfig::save(const VtStr& directory) {
  const VtStr path = filePath(directory);
  // Never through a link, never over anything but a regular file: a link
  // planted in a shared folder must not redirect the write.
  struct stat st;
  // lstat fails for a file that does not exist yet, and the save then goes on to create it.
  if (lstat(path.chars(), &st) == 0 && !S_ISREG(st.st_mode)) {
    VtReportError("Unable to save file \"%s\".", path.chars());
    VtPrintExceptions();
    return;
  }
  if (!VtCheckWritable(path, chain())) {
    VtPrintExceptions();
    return;
  }
  VtCompOFStream out;
  out.open(path, chain());
  if (!out.good()) {
    VtReportError("Unable to save file \"%s\".", path.chars());
  } else if (!write(out) || !out.close()) {
    VtReportError("Unable to save file \"%s\".", path.chars());
  }
  // Reached after a successful save as well, so warnings about names that write left out are shown
  // too.
  VtPrintExceptions();
}
