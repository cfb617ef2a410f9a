// The short-cut file: a magic line, "v1.00", then one SHORT_CUT block per
// entry of the table with its function, key and modifiers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "widgets/VwAccelerator.h"
#include "widgets/VwShortCut.h"

namespace {

const char* const kDefaultId = "Vyr Short Cut File";
const float kVersion = 1.0f;

// Null until VwSetShortCutFileId() is called, which makes idInUse() fall back on the default id.
VtStr& applicationId() {
  static VtStr id;
  return id;
}

VtStr idInUse() { return applicationId().isNull() ? VtStr(kDefaultId) : applicationId(); }

// Messages pile up here from the innermost cause outwards, each caller adding its own context.
VtExceptionHandler& chain() { return VtGlobalExceptionHandler(); }

// Reads exactly two lines, leaving the stream at the first block. Both ids are compared as
// prefixes, so text after the id on the first line does no harm.
bool checkHeader(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) {
    chain().addError(VtStr("Error reading file."));
    return false;
  }
  // Lets a file with CR LF line ends pass.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The id is judged on the first 80 characters only; a longer line is read
  // whole, so the version is read from the line after it.
  if (line.size() > 80) line.resize(80);
  const bool defaultId = line.compare(0, strlen(kDefaultId), kDefaultId) == 0;
  // The default id is accepted even when the application has set its own, so files written before
  // that still load.
  const bool ownId = !applicationId().isNull() &&
                     line.compare(0, size_t(applicationId().length()), applicationId().chars()) == 0;
  if (!defaultId && !ownId) {
    chain().addError(VtStr("Invalid datafile header id."));
    return false;
  }
  std::string versionLine;
  char* end = nullptr;
  double version = 0;
  // The first character is skipped unseen: "v1.00" is converted from "1.00". A missing line or one
  // of a single character leaves end null, and a line without a number leaves it at the start;
  // both are refused below.
  if (std::getline(in, versionLine) && versionLine.size() > 1)
    version = strtod(versionLine.c_str() + 1, &end);
  if (!end || end == versionLine.c_str() + 1) {
    chain().addError(VtStr("Unable to read datafile version number."));
    return false;
  }
  // Compared as whole numbers without a cast: a version beyond the int
  // range (or not a number) is simply another version.
  if (std::trunc(version) != std::trunc(double(kVersion))) {
    chain().addError("Unsupported datafile version %.2f.  Application uses version %.2f.", version,
                     double(kVersion));
    return false;
  }
  return true;
}

// Latin letter keysyms equal their ASCII codes, so the arithmetic holds; other keysyms pass
// through unchanged.
KeySym upper(KeySym k) { return (k >= 'a' && k <= 'z') ? k - 'a' + 'A' : k; }

// Case does not matter, and the bit is written only when the name is known. The values are those
// of the modifier mask in VwShortCutSetting.
bool modifierBit(const VtStr& name, int* bit) {
  if (name.compareNoCase("ALT") == 0)
    *bit = 8;
  else if (name.compareNoCase("CONTROL") == 0)
    *bit = 4;
  else if (name.compareNoCase("SHIFT") == 0)
    *bit = 1;
  else
    return false;
  return true;
}

bool quoted(const VtStr& value, VtStr* out) {
  VtStr v = value;
  v.trimLeft();
  // The parser reports a missing opening quote on the process-wide chain;
  // here it is only "Unable to read value for ...".
  if (v.chars()[0] != '"') return false;
  // Takes the parser's own messages and is then dropped; the callers report the failure in their
  // own words.
  VtExceptionHandler quiet;
  return v.parseQuotedString(*out, quiet);
}

// Reads the inside of a MODIFIERS section. The bits are combined, so "Shift" and "Alt" give 1 | 8
// = 9 and a repeated name changes nothing. An empty section is valid and adds none.
bool readModifiers(const VtStr& body, int* modifiers) {
  VtISStream in(body.chars());
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (in.eof() && tag.isNull()) return true;
    if (tag.isNull()) return true;
    if (tag.compareNoCase("KEY") != 0) {
      chain().addError("Invalid keyword \"%s\".", tag.chars());
      return false;
    }
    VtStr name;
    if (!isValue || !quoted(value, &name)) {
      chain().addError(VtStr("Unable to read value for KEY."));
      return false;
    }
    int bit = 0;
    if (!modifierBit(name, &bit)) {
      chain().addError("Unknown modifier \"%s\".", name.chars());
      chain().addError(VtStr("Unable to read MODIFIER.\n"));
      return false;
    }
    *modifiers |= bit;
    // Stops once the body is used up instead of asking for another tag.
    if (in.eof()) return true;
  }
}

// Fills the setting only after the whole block has been read, so a failure leaves it untouched.
// The tags may come in any order; a repeated FUNCTION or KEY replaces the earlier one, while
// modifiers add up.
bool readBlock(const VtStr& body, VwShortCutSetting* s) {
  VtISStream in(body.chars());
  VtStr function;
  VtNullable<KeySym> key;
  int modifiers = 0;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    VtStr text;
    if (tag.compareNoCase("FUNCTION") == 0) {
      // A name across lines could not be written back as one line.
      if (!isValue || !quoted(value, &text) || strchr(text.chars(), '\n') || strchr(text.chars(), '\r')) {
        chain().addError(VtStr("Unable to read value for FUNCTION."));
        return false;
      }
      function = text;
    } else if (tag.compareNoCase("KEY") == 0) {
      if (!isValue || !quoted(value, &text)) {
        chain().addError(VtStr("Unable to read value for KEY."));
        return false;
      }
      KeySym k = 0;
      // A name without a known keysym fails the block, and with it the whole file.
      if (!VwKeyNameToKeysym(text.chars(), &k)) {
        chain().addError(VtStr("Invalid value for KEY in SHORT_CUT section."));
        return false;
      }
      // Letters as the writer shows them, upper case, so that a file read
      // and written again reads the same.
      key = KeySym(upper(k));
    } else if (tag.compareNoCase("MODIFIER") == 0) {
      if (!isValue || !quoted(value, &text)) {
        chain().addError(VtStr("Unable to read value for MODIFIER."));
        return false;
      }
      int bit = 0;
      if (!modifierBit(text, &bit)) {
        chain().addError("Unknown modifier \"%s\".", text.chars());
        chain().addError(VtStr("Unable to read MODIFIER."));
        return false;
      }
      modifiers |= bit;
    } else if (tag.compareNoCase("MODIFIERS") == 0 && !isValue) {
      if (!readModifiers(value, &modifiers)) {
        chain().addError(VtStr("Unable to read MODIFIERS section."));
        return false;
      }
    } else {
      chain().addError("Invalid keyword \"%s\".", tag.chars());
      return false;
    }
    if (in.eof()) break;
  }
  if (function.isNull()) {
    chain().addError(VtStr("No FUNCTION specified in SHORT_CUT section."));
    return false;
  }
  s->function = function;
  // Modifiers without a key are dropped, so a setting without a key has a mask of 0, like a
  // cleared entry in the table.
  if (!key.isNull()) {
    s->key = key;
    s->modifiers = modifiers;
  }
  return true;
}

// Changes the table but not the widgets; their accelerators follow at the next refresh. Only
// function, key and modifiers are used, so the entry's defaults and declared flag stay as they
// are.
void apply(const VwShortCutSetting& s) {
  const VtDArray<VwWidgetShortCut>& entries = VwShortCutEntries();
  auto indexOf = [&](const VtStr& name) {
    for (int i = 0; i < entries.count(); ++i)
      if (entries[i].function == name) return i;
    return -1;
  };
  int index = indexOf(s.function);
  // An entry of that very name comes first, and an alias is tried only without one. The entry
  // found through an alias keeps its new name.
  if (index < 0) {
    VtStr newName;
    if (VwShortCutAlias(s.function, &newName)) index = indexOf(newName);
  }
  if (index < 0) {
    // A function the program has not registered gets an undeclared entry, so its binding is kept
    // and written out again at the next save. It is appended, hence the last index.
    VwAddShortCutFunction(s.function);
    index = entries.count() - 1;
  }
  // Taken only after the possible append, which may move the array's elements.
  const VwWidgetShortCut& e = entries[index];
  const bool same = e.function == s.function && e.modifiers == s.modifiers &&
                    e.key.isNull() == s.key.isNull() && (e.key.isNull() || e.key.value() == s.key.value());
  if (same) return;
  // The combination moves: whoever held it gives it up.
  if (!s.key.isNull()) {
    // If Ctrl+S is read for one function while another holds it, the other ends up without a key.
    // Letter case is ignored. The entry itself can be among those cleared, when its key differs
    // only in case, but it is set again below.
    for (int i = 0; i < entries.count(); ++i) {
      const VwWidgetShortCut& other = entries[i];
      if (!other.key.isNull() && upper(other.key.value()) == upper(s.key.value()) &&
          other.modifiers == s.modifiers)
        VwSetShortCutEntryBinding(i, VtNullable<KeySym>(), 0);
    }
  }
  VwShortCutSetting taken = e;
  if (s.key.isNull()) {
    taken.key.setNull();
    taken.modifiers = 0;
  } else {
    taken.key = s.key;
    taken.modifiers = s.modifiers;
  }
  // Set the entry at its index, not by name, which the first match takes.
  VwSetShortCutEntryBinding(index, taken.key, taken.modifiers);
}

// The name as the reader's quoted-string parser undoes it.
std::string escaped(const VtStr& s) {
  std::string out;
  for (const char* p = s.chars(); *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out;
}

// Expects one of the bits 1, 4 or 8; anything but the first two comes out as Alt. modifierBit()
// reads these names back.
const char* modifierName(int bit) { return bit == 1 ? "Shift" : bit == 4 ? "Control" : "Alt"; }

}  // namespace

// A null id goes back to the default.
void VwSetShortCutFileId(const VtStr& id) { applicationId() = id; }

bool VwReadShortCuts(std::istream& in) {
  if (!checkHeader(in)) {
    chain().addError(VtStr("Unable to validate datafile header."));
    chain().addError(VtStr("Not a valid ") + idInUse() + ".");
    return false;
  }
  // The blocks are gathered first and applied only after the last one has been read, which is how
  // an error halfway leaves the table alone.
  std::list<VwShortCutSetting> blocks;
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    // SHORT_CUT must be a section in braces; one with a plain value is refused like an unknown
    // tag.
    if (tag.compareNoCase("SHORT_CUT") != 0 || isValue) {
      chain().addError("Invalid keyword \"%s\".", tag.chars());
      return false;
    }
    VwShortCutSetting s;
    if (!readBlock(value, &s)) {
      chain().addError(VtStr("Unable to read SHORT_CUT section."));
      return false;
    }
    blocks.push_back(s);
    if (in.eof()) break;
  }
  // Applied in file order, so when two blocks name the same combination the later one keeps it and
  // the earlier function loses its key.
  for (const VwShortCutSetting& s : blocks) apply(s);
  return true;
}

// Failures on the two header lines are put on the chain; a failure among the entries shows only in
// the result, so the caller has to report it.
bool VwWriteShortCuts(std::ostream& out) {
  out << idInUse().chars() << "\n";
  if (!out) {
    chain().addError(VtStr("Unable to write data file id."));
    return false;
  }
  char version[32];
  snprintf(version, sizeof version, "v%.2f\n", double(kVersion));
  out << version;
  // Flushed so that a stream that cannot be written shows it here, before the entries.
  out.flush();
  if (!out) {
    chain().addError(VtStr("Unable to write data file version."));
    return false;
  }
  const VtDArray<VwWidgetShortCut>& entries = VwShortCutEntries();
  for (int i = 0; i < entries.count(); ++i) {
    const VwWidgetShortCut& e = entries[i];
    out << "SHORT_CUT {\n";
    out << "  FUNCTION: \"" << escaped(e.function) << "\"\n";
    // An entry without a key is still written, with its function alone. Reading it back clears the
    // binding, so a default key the user has removed stays removed.
    if (!e.key.isNull()) {
      out << "  KEY: \"" << escaped(VtStr(VwKeysymText(e.key.value(), true))) << "\"\n";
      const int bits[3] = {1, 4, 8};
      int count = 0;
      for (int b : bits) count += (e.modifiers & b) ? 1 : 0;
      // A single modifier gets a MODIFIER line, several a MODIFIERS section. A mask of 5 counts
      // two and writes KEY lines for Shift and Control; a mask of 0 writes nothing.
      if (count == 1) {
        for (int b : bits)
          if (e.modifiers & b) out << "  MODIFIER: \"" << modifierName(b) << "\"\n";
      } else if (count > 1) {
        out << "  MODIFIERS {\n";
        for (int b : bits)
          if (e.modifiers & b) out << "    KEY: \"" << modifierName(b) << "\"\n";
        out << "  }\n";
      }
    }
    out << "}\n";
  }
  return bool(out);
}

bool VwLoadShortCuts(const VtStr& path) {
  // Old messages must go first, because the check at the end takes whatever is on the chain as a
  // failure of this load.
  chain().clear();
  bool ok = VtCheckReadable(path, chain());
  if (ok) {
    VtCompIFStream in;
    in.open(path, chain());
    if (!in.good()) {
      chain().addError("Unable to open \"%s\".", path.chars());
      ok = false;
    } else {
      ok = VwReadShortCuts(in);
    }
  }
  // A message counts as failure even where the reader returned true.
  if (chain().hasMessages()) {
    chain().addError("Unable to read \"%s\".", path.chars());
    return false;
  }
  // Still false if reading failed without leaving a message.
  return ok;
}

bool VwSaveShortCuts(const VtStr& path) {
  chain().clear();
  VtStr dir = VtDirName(path);
  // A path without a directory part needs nothing created.
  if (!dir.isNull() && !VtMakeDirectories(dir)) {
    chain().addError("Unable to create parent directory for file \"%s\".", path.chars());
    return false;
  }
  if (!VtCheckWritable(path, chain())) return false;
  {
    VtCompOFStream out;
    out.open(path, chain());
    if (!out.good()) {
      chain().addError("Unable to create \"%s\".", path.chars());
    } else {
      // Written to a temporary file first: a failed save keeps the old one.
      if (VwWriteShortCuts(out) && !out.good()) chain().addError(VtStr("Unable to write data file."));
      // The result of closing counts as well, since buffered data may fail only then. Its message
      // is added only when there is none yet, so one failure is not reported twice.
      if (!out.close() && !chain().hasMessages()) chain().addError(VtStr("Unable to write data file."));
    }
  }
  // Tested after the stream's scope has ended; the chain, not a flag, carries the outcome of the
  // steps above.
  if (chain().hasMessages()) {
    chain().addError("Unable to save \"%s\".", path.chars());
    return false;
  }
  return true;
}

// Judges the two header lines only, so a file that passes may still fail to load. An unreadable
// path gives false without a message, whereas a wrong header leaves its messages on the
// process-wide chain, which is not cleared here.
bool VwIsShortCutFile(const VtStr& path) {
  VtExceptionHandler quiet;
  if (!VtCheckReadable(path, quiet)) return false;
  VtCompIFStream in;
  in.open(path, quiet);
  if (!in.good()) {
    chain().addError("Unable to open \"%s\".", path.chars());
    return false;
  }
  if (!checkHeader(in)) {
    chain().addError(VtStr("Unable to validate datafile header."));
    return false;
  }
  return true;
}
