/*
 * Keeps one malloc block between a start and an end pointer and moves whole files into and out of
 * such blocks. Storage comes from malloc and goes back through free, so a block filled elsewhere
 * can be handed over with adopt. Reading fills a separate block and adopts it only after full
 * success, while writing fills a temporary file that is then renamed over the target.
 */
#include "toolkit/VtByteBuffer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// Does not return, so the code after a failed malloc check can rely on a usable pointer.
[[noreturn]] void outOfMemory(size_t bytes) {
  std::cerr << "\nUnable to allocate memory!\nAttempted to allocate " << bytes << " bytes.\n\n";
  abort();
}

}  // namespace

VtByteBuffer::VtByteBuffer(const VtByteBuffer& other) { *this = other; }

VtByteBuffer& VtByteBuffer::operator=(const VtByteBuffer& other) {
  if (this == &other) return *this;
  clear();
  size_t n = other.size();
  if (n > 0) {
    char* p = static_cast<char*>(malloc(n));
    if (!p) outOfMemory(n);
    memcpy(p, other.start, n);
    adopt(p, n);
  }
  return *this;
}

void VtByteBuffer::clear() {
  free(start);
  start = end = nullptr;
}

// The old block is freed first, so storage must not be the block already held. A null storage
// leaves the buffer empty whatever bytes says.
void VtByteBuffer::adopt(char* storage, size_t bytes) {
  clear();
  start = storage;
  end = storage ? storage + bytes : nullptr;
}

// Only the bytes before writePos survive. With writePos at offset 10 and extra 5, the new block
// has 15 bytes and writePos is again at offset 10. Other pointers into the old block become
// invalid.
void VtByteBuffer::grow(char*& writePos, unsigned extra) {
  size_t used = start && writePos ? size_t(writePos - start) : 0;
  size_t n = used + extra;
  // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
  // requested.
  char* p = static_cast<char*>(malloc(n ? n : 1));
  if (!p) outOfMemory(n);
  if (used) memcpy(p, start, used);
  free(start);
  start = p;
  end = p + n;
  writePos = p + used;
}

bool VtReadFileBytes(VtByteBuffer& buffer, const char* path) {
  const int fd = VtOpenReadableFile(path, VtGlobalExceptionHandler());
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    VtReportError("Unable to open file.");
    return false;
  }
  bool ok = fseeko(f, 0, SEEK_END) == 0;
  off_t size = ok ? ftello(f) : -1;
  ok = ok && size >= 0 && fseeko(f, 0, SEEK_SET) == 0;
  char* p = nullptr;
  if (ok && size > 0) {
    p = static_cast<char*>(malloc(size_t(size)));
    if (!p) outOfMemory(size_t(size));
    ok = fread(p, 1, size_t(size), f) == size_t(size);
  }
  fclose(f);
  if (!ok) {
    free(p);
    VtReportError("Unable to read file.");
    return false;
  }
  // An empty file arrives here with p null and size 0, which empties the buffer and still counts
  // as success.
  buffer.adopt(p, size_t(size));
  return true;
}

bool VtWriteFileBytes(const VtByteBuffer& buffer, const char* path) {
  if (!VtCheckWritable(path)) return false;
  // Never in place: the bytes replace the file only once all are written.
  VtStr replaced;
  const VtStr temp = VtMakeTempBeside(path, &replaced);
  FILE* f = temp.isNull() ? nullptr : fopen(temp.chars(), "wb");
  if (!f) {
    if (!temp.isNull()) unlink(temp.chars());
    VtReportError("Unable to create file.");
    return false;
  }
  size_t n = buffer.size();
  bool ok = n == 0 || fwrite(buffer.start, 1, n, f) == n;
  // fclose stands first so that it runs even after a short write; it also flushes buffered bytes,
  // so a late write error shows up here.
  ok = (fclose(f) == 0) && ok;
  if (ok) ok = rename(temp.chars(), replaced.chars()) == 0;
  if (!ok) {
    unlink(temp.chars());
    // A full disk must not pass for a save; the old file is left whole.
    VtReportError("Unable to write file.");
  }
  return ok;
}
