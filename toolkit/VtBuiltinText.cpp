/*
 * Turns uuencoded text compiled into the program back into bytes, in a memory buffer or as a file
 * on disk. A text is an array of lines closed by a null pointer; entry 0 is the begin line, so
 * decoding starts at entry 1. Both paths decode line by line through VtUudecodeLine. Installing
 * runs in a fixed order: look for the target, prepare its folder, write the decoded file, then
 * gunzip it if asked.
 */
#include "toolkit/VtBuiltinText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtProcess.h"

// The tables are generated from the font files at build time.
extern const char* const VtBuiltinText_LiberationSans_Regular[];
extern const char* const VtBuiltinText_LiberationSans_Bold[];
extern const char* const VtBuiltinText_LiberationSans_Italic[];
extern const char* const VtBuiltinText_LiberationSans_BoldItalic[];
extern const char* const VtBuiltinText_LiberationMono_Regular[];
extern const char* const VtBuiltinText_LiberationMono_Bold[];
extern const char* const VtBuiltinText_LiberationMono_Italic[];
extern const char* const VtBuiltinText_LiberationMono_BoldItalic[];

// Style indexes both tables, so their order must stay regular, bold, italic, bold italic. A style
// outside 0..3 falls back to regular.
const char* const* VtBuiltinFontText(int style, bool monospaced) {
  static const char* const* const kSans[4] = {
      VtBuiltinText_LiberationSans_Regular, VtBuiltinText_LiberationSans_Bold,
      VtBuiltinText_LiberationSans_Italic, VtBuiltinText_LiberationSans_BoldItalic};
  static const char* const* const kMono[4] = {
      VtBuiltinText_LiberationMono_Regular, VtBuiltinText_LiberationMono_Bold,
      VtBuiltinText_LiberationMono_Italic, VtBuiltinText_LiberationMono_BoldItalic};
  if (style < 0 || style > 3) style = VT_FONT_REGULAR;
  return monospaced ? kMono[style] : kSans[style];
}

namespace {

// The mask makes a backquote (96 - 32 = 64) count as 0, just like a space.
unsigned sixBits(char c) { return unsigned(static_cast<unsigned char>(c) - 32) & 63; }

// The first character gives the line's byte count, 0 to 63: 'M' is 77 - 32 = 45. A null or empty
// line gives 0.
int announcedCount(const char* line) { return line && *line ? int(sixBits(line[0])) : 0; }

// The file name: the third word of the begin line.
VtStr beginName(const char* const* lines) {
  char name[4096] = "";
  if (lines && lines[0] && sscanf(lines[0], "%*s %*s %4095s", name) != 1) name[0] = 0;
  return VtStr(name);
}

// Without this test "end" would pass for data, its 'e' announcing 5 bytes.
bool isEndLine(const char* line) { return strcmp(line, "end") == 0; }

// Decodes lines[1] up to the null entry (or the first "end" when
// stopAtEnd) onto the buffer's end, growing it once for all of them.
void decodeInto(const char* const* lines, VtByteBuffer& buffer, bool stopAtEnd) {
  if (!lines || !lines[0]) return;
  // Summed in 64 bits, so that a total too large for grow's unsigned argument is noticed; the
  // buffer then grows line by line.
  uint64_t total = 0;
  for (const char* const* l = lines + 1; *l; ++l) {
    if (isEndLine(*l)) {
      if (stopAtEnd) break;
      continue;
    }
    total += uint64_t(announcedCount(*l));
  }
  if (total == 0) return;
  bool growOnce = total <= UINT_MAX;
  char* writePos = buffer.end;
  if (growOnce) buffer.grow(writePos, unsigned(total));
  // Large enough for any line, as a count never exceeds 63.
  char bytes[64];
  for (const char* const* l = lines + 1; *l; ++l) {
    if (isEndLine(*l)) {
      if (stopAtEnd) break;
      continue;
    }
    int n = VtUudecodeLine(*l, bytes);
    if (!growOnce) buffer.grow(writePos, unsigned(n));
    memcpy(writePos, bytes, size_t(n));
    writePos += n;
  }
}

// write may take only part of the data, so it is repeated from where it stopped.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// The folder the file goes into must exist (it is made when missing) and
// be searchable.
bool prepareFolder(const VtStr& target) {
  VtStr dir;
  VtSplitPath(target, &dir, nullptr, nullptr);
  if (dir.isNull() || dir.isEmpty()) return true;
  if (!VtFileExists(dir.chars())) {
    if (VtMakeDirectories(dir)) return true;
    VtReportError("Unable to create %s.", dir.chars());
    return false;
  }
  if (!VtIsDirectory(dir.chars())) {
    VtReportError("File %s is in the way.", dir.chars());
    return false;
  }
  if (access(dir.chars(), X_OK) != 0) {
    VtReportError("Insufficient privileges to write to %s.", dir.chars());
    return false;
  }
  return true;
}

// Writes the decoded lines to name. A file that could not be written whole
// is removed, so that a later install tries again.
bool writeDecoded(const char* const* lines, const VtStr& name) {
  // O_NOFOLLOW makes the open fail when the name itself is a symbolic link, so the link's target
  // is not truncated.
  int fd = open(name.chars(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    VtReportErrorStr(VtStr("Couldn't create ") + name);
    return false;
  }
  bool ok = true;
  char bytes[64];
  for (const char* const* l = lines + 1; *l && ok; ++l) {
    if (isEndLine(*l)) continue;
    ok = writeAll(fd, bytes, size_t(VtUudecodeLine(*l, bytes)));
  }
  VtCheckReadable(name);
  // A delayed write error may show only at close, so its result counts too.
  if (close(fd) != 0) ok = false;
  if (!ok) {
    remove(name.chars());
    VtReportErrorStr(VtStr("Couldn't create ") + name);
  }
  return ok;
}

// gunzip replaces name by the target; then everyone may read the target.
bool decompressInstalled(const VtStr& name, const VtStr& target) {
  // After "--" a name starting with '-' is still taken as a file.
  std::vector<VtStr> argv = {VtStr("gunzip"), VtStr("--"), name};
  if (VtRunProgram(argv) != 0) {
    VtReportError("Unable to decompress %s.", name.chars());
    return false;
  }
  struct stat st;
  // Read bits are added to the existing mode: 0640 becomes 0644. Failure here only warns, as the
  // file is already in place.
  if (stat(target.chars(), &st) != 0 || chmod(target.chars(), (st.st_mode & 07777) | 0444) != 0)
    VtReportWarning("Unable to change file permissions.");
  return true;
}

}  // namespace

// Four characters give three bytes: "#0V%T" announces 3, its values 16, 54, 5, 52 form 24 bits,
// and out receives "Cat". A line cut short still yields its announced count, padded with zero
// bits, which keeps decodeInto's total exact.
int VtUudecodeLine(const char* line, char* out) {
  int n = announcedCount(line);
  if (n == 0) return 0;
  const char* p = line + 1;
  bool ended = false;
  // Past the line's end every character counts as 0.
  auto next = [&]() -> unsigned {
    if (ended || *p == 0) {
      ended = true;
      return 0;
    }
    return sixBits(*p++);
  };
  for (int i = 0; i < n; i += 3) {
    unsigned a = next(), b = next(), c = next(), d = next();
    unsigned group = a << 18 | b << 12 | c << 6 | d;
    out[i] = char(group >> 16);
    if (i + 1 < n) out[i + 1] = char(group >> 8);
    if (i + 2 < n) out[i + 2] = char(group);
  }
  return n;
}

// Unlike VtUudecode, skips "end" lines and decodes on to the null entry.
bool VtDecodeBuiltinText(const char* const* lines, VtByteBuffer& buffer, VtStr& name) {
  name = beginName(lines);
  decodeInto(lines, buffer, false);
  return true;
}

bool VtUudecode(const char* const* lines, VtByteBuffer& buffer) {
  decodeInto(lines, buffer, true);
  return true;
}

// True only when this call installed the file; an existing target is left as it is and gives
// false.
bool VtInstallBuiltinFile(const char* const* lines, bool decompress) {
  VtStr name = beginName(lines);
  VtStr target = VtStripCompressionSuffix(name);
  bool compressed = name.length() > 3 && name.endsWith(".gz");
  if (VtFileExists(target.chars())) {
    VtCheckReadable(target);
    return false;
  }
  if (!prepareFolder(target)) return false;
  if (!VtCheckWritable(name)) return false;
  if (!writeDecoded(lines, name)) return false;
  if (compressed && decompress) return decompressInstalled(name, target);
  return true;
}
