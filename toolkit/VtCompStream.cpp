#include "toolkit/VtCompStream.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtProcess.h"

namespace {

const size_t kPipeBufferSize = 1 << 17;
const int kPipeCapacity = 1 << 20;

// The two process-wide sequence counters of the pipe names.
int gOutputSequence = 0;
int gInputSequence = 0;

struct Program {
  const char* name;
  std::vector<const char*> options;
  int warningStatus;  // gzip and compress exit with 2 for warnings (compress: "no gain")
};

bool programFor(const VtStr& kind, bool writing, Program* p) {
  if (kind == "Z") {
    *p = writing ? Program{"compress", {}, 2} : Program{"uncompress", {"-c"}, 2};
  } else if (kind == "gz") {
    *p = writing ? Program{"gzip", {"-9"}, 2} : Program{"gunzip", {"-c"}, 2};
  } else if (kind == "jpeg") {
    // The JPEG tools read and write PNM images.
    *p = writing ? Program{"cjpeg", {}, 0} : Program{"djpeg", {"-pnm"}, 0};
  } else {
    return false;
  }
  return true;
}

void reportErrno(VtExceptionHandler& handler, int e) {
  char* text = VtErrorText(e);
  handler.addError("%s", text);
  free(text);
}

// A private folder under the temporary folder holding one named pipe.
bool makePipe(const char* prefix, int sequence, VtStr* folder, VtStr* pipe, VtExceptionHandler& handler) {
  VtStr tmpl = VtTempDir() + "/compstream.XXXXXX";
  std::vector<char> buf(tmpl.chars(), tmpl.chars() + tmpl.length() + 1);
  bool madeFolder = mkdtemp(buf.data()) != nullptr;
  int e = errno;
  VtStr name;
  name.format("%s/%s%d.%d", buf.data(), prefix, sequence, int(getpid()));
  if (madeFolder && mkfifo(name.chars(), 0600) == 0) {
    *folder = buf.data();
    *pipe = name;
    return true;
  }
  if (madeFolder) {
    e = errno;
    rmdir(buf.data());
  }
  reportErrno(handler, e);
  handler.addError("Unable to create named pipe \"%s\".", name.chars());
  return false;
}

void removePipe(VtStr& folder, const VtStr& pipe) {
  if (folder.isNull()) return;
  unlink(pipe.chars());
  rmdir(folder.chars());
  folder = VtStr();
}

// A name that a program could take for an option is passed as "./name".
VtStr fileArgument(const VtStr& path) { return path.chars()[0] == '-' ? "./" + path : path; }

// The file to write in place of the target until close, fresh beside the
// file the target's links name (which goes to *replaced); null, with the
// reason on the handler, when none can be made. Appending or updating
// writes the file itself.
bool makeTempBeside(const VtStr& target, std::ios_base::openmode mode, VtStr* temp, VtStr* replaced,
                    VtExceptionHandler& handler) {
  if (mode & (std::ios_base::app | std::ios_base::ate | std::ios_base::in)) {
    *temp = VtStr();
    *replaced = target;
    return true;
  }
  *temp = VtMakeTempBeside(target, replaced, handler);
  return !temp->isNull();
}

void clearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Both ends of the named pipe, opened without waiting: the read end first
// (non-blocking), then the write end, which then finds its reader.
bool openPipeEnds(const VtStr& pipe, int* readEnd, int* writeEnd) {
  *readEnd = open(pipe.chars(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (*readEnd < 0) return false;
  *writeEnd = open(pipe.chars(), O_WRONLY | O_CLOEXEC);
  if (*writeEnd < 0) {
    int e = errno;
    close(*readEnd);
    errno = e;
    return false;
  }
  clearNonBlocking(*readEnd);
  // A larger pipe lets the program run ahead instead of waking the stream
  // every few kilobytes; the system may refuse, which costs only speed.
  fcntl(*readEnd, F_SETPIPE_SZ, kPipeCapacity);
  return true;
}

std::vector<VtStr> commandLine(const VtStr& programPath, const Program& p) {
  std::vector<VtStr> argv{programPath};
  for (const char* o : p.options) argv.push_back(o);
  return argv;
}

}  // namespace

// ---- VtPipeBuf ----------------------------------------------------------------

VtPipeBuf::~VtPipeBuf() { close(); }

void VtPipeBuf::attach(int fd, pid_t program, bool writing, int warningStatus) {
  fd_ = fd;
  pid_ = program;
  writing_ = writing;
  warningStatus_ = warningStatus;
  ioError_ = atEnd_ = reaped_ = false;
  status_ = 0;
  buf_.resize(kPipeBufferSize);
  if (writing) {
    setp(buf_.data(), buf_.data() + buf_.size());
    setg(nullptr, nullptr, nullptr);
  } else {
    setp(nullptr, nullptr);
    setg(buf_.data(), buf_.data(), buf_.data());
  }
}

bool VtPipeBuf::statusOk() const {
  if (pid_ < 0) return true;
  if (!WIFEXITED(status_)) return false;
  int code = WEXITSTATUS(status_);
  return code == 0 || (warningStatus_ != 0 && code == warningStatus_);
}

void VtPipeBuf::reap() {
  if (reaped_ || pid_ < 0) return;
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &st, 0);
  } while (r < 0 && errno == EINTR);
  status_ = r == pid_ ? st : -1;
  reaped_ = true;
}

bool VtPipeBuf::writeAll(const char* p, size_t n) {
  if (ioError_ || fd_ < 0) return false;
  // A program that went away must fail the write, not kill the process:
  // SIGPIPE is held back around the write, and one it raised is taken.
  sigset_t pipeSet, old, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE);
  int e = 0;
  while (n > 0) {
    ssize_t w = write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      e = errno;
      break;
    }
    p += w;
    n -= size_t(w);
  }
  if (e == EPIPE && !wasPending) {
    struct timespec zero = {0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (e) ioError_ = true;
  return e == 0;
}

bool VtPipeBuf::flushOut() {
  if (!writing_ || !pbase()) return true;
  bool ok = writeAll(pbase(), size_t(pptr() - pbase()));
  setp(buf_.data(), buf_.data() + buf_.size());
  return ok;
}

VtPipeBuf::int_type VtPipeBuf::overflow(int_type c) {
  if (!writing_ || fd_ < 0 || !flushOut()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize VtPipeBuf::xsputn(const char* s, std::streamsize n) {
  if (n < std::streamsize(buf_.size()) / 2) return std::streambuf::xsputn(s, n);
  // Large blocks go straight to the pipe.
  if (!flushOut() || !writeAll(s, size_t(n))) return 0;
  return n;
}

int VtPipeBuf::sync() { return writing_ && !flushOut() ? -1 : 0; }

VtPipeBuf::int_type VtPipeBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (writing_ || fd_ < 0 || atEnd_ || ioError_) return traits_type::eof();
  for (;;) {
    ssize_t n = read(fd_, buf_.data(), buf_.size());
    if (n > 0) {
      setg(buf_.data(), buf_.data(), buf_.data() + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ioError_ = true;
      return traits_type::eof();
    }
    // The program closed its end: it is finishing, and its status tells
    // whether the data was whole.
    atEnd_ = true;
    reap();
    if (!statusOk() && endReport_) endReport_->addError("Unable to decompress file.");
    return traits_type::eof();
  }
}

bool VtPipeBuf::waitForData() {
  if (writing_ || fd_ < 0) return false;
  struct pollfd p = {fd_, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, -1);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return false;
  if (p.revents & POLLIN) return true;
  atEnd_ = true;
  reap();
  return statusOk();
}

bool VtPipeBuf::close() {
  if (fd_ < 0) return !ioError_ && (!reaped_ || statusOk() || (!writing_ && !atEnd_));
  if (writing_) flushOut();
  if (::close(fd_) != 0 && writing_) ioError_ = true;
  fd_ = -1;
  setp(nullptr, nullptr);
  setg(nullptr, nullptr, nullptr);
  // A reader that stops early closes the pipe under a program still writing,
  // which then ends on the broken pipe.
  reap();
  if (ioError_) return false;
  return writing_ || atEnd_ ? statusOk() : true;
}

// ---- VtCompOFStream -------------------------------------------------------------

VtCompOFStream::VtCompOFStream() : sequence(gOutputSequence++) {}

VtCompOFStream::~VtCompOFStream() { finish(true); }

bool VtCompOFStream::is_open() const { return viaProgram_ || std::ofstream::is_open(); }

bool VtCompOFStream::failSave(const char* why) {
  if (why && handler_) handler_->addError("%s", why);
  discardTemp();
  setstate(std::ios_base::failbit);
  return false;
}

void VtCompOFStream::discardTemp() {
  if (temp_.isNull()) return;
  unlink(temp_.chars());
  temp_ = VtStr();
}

void VtCompOFStream::open(const VtStr& path, VtExceptionHandler& handler, std::ios_base::openmode mode) {
  if (is_open()) {
    setstate(std::ios_base::failbit);
    return;
  }
  handler_ = &handler;
  target_ = path;
  mode |= std::ios_base::out;
  VtStr kind;
  if (!VtCompressionExtension(path, &kind)) {
    if (!VtCheckWritable(path, handler)) {
      failSave();
      return;
    }
    if (!makeTempBeside(path, mode, &temp_, &replaced_, handler)) {
      failSave();
      return;
    }
    std::ofstream::open(temp_.isNull() ? path.chars() : temp_.chars(), mode);
    if (std::ofstream::is_open()) {
      clear();
    } else {
      failSave();
    }
    return;
  }

  if (!VtCheckWritable(path, handler)) {
    failSave();
    return;
  }
  VtStr folder;
  if (!makePipe("compofstream", sequence, &folder, &pipe, handler) || handler.hasError()) {
    removePipe(folder, pipe);
    failSave();
    return;
  }
  Program prog;
  VtStr programPath;
  if (!programFor(kind, true, &prog)) {
    handler.addError("Unknown compression extension '%s'.", kind.chars());
  } else if (!VtFindProgram(prog.name, &programPath)) {
    handler.addError("Cannot find command '%s' to compress\n'%s'.\nThis command needs to be in your path.",
                     prog.name, path.chars());
  }
  if (programPath.isNull()) {
    removePipe(folder, pipe);
    failSave();
    return;
  }

  if (!makeTempBeside(path, mode, &temp_, &replaced_, handler)) {
    removePipe(folder, pipe);
    failSave();
    return;
  }
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ((mode & std::ios_base::app) ? O_APPEND : O_TRUNC);
  int out = ::open(temp_.isNull() ? path.chars() : temp_.chars(), flags, 0666);
  int readEnd = -1, writeEnd = -1;
  pid_t pid = -1;
  int e = 0;
  if (out >= 0 && openPipeEnds(pipe, &readEnd, &writeEnd)) {
    pid = VtSpawnProgram(commandLine(programPath, prog), readEnd, out);
    e = errno;
    ::close(readEnd);
  } else {
    e = errno;
  }
  if (out >= 0) ::close(out);
  removePipe(folder, pipe);
  if (pid < 0) {
    if (writeEnd >= 0) ::close(writeEnd);
    reportErrno(handler, e);
    failSave();
    return;
  }
  pipeBuf_.attach(writeEnd, pid, true, prog.warningStatus);
  std::basic_ios<char>::rdbuf(&pipeBuf_);
  viaProgram_ = true;
  clear();
}

namespace {

// The errors of a write that the operator can act on: said in the save's
// messages, as the system words them ("File too large").
bool isWriteError(int e) { return e == EFBIG || e == ENOSPC || e == EDQUOT || e == EIO || e == EROFS; }

}  // namespace

bool VtCompOFStream::finish(bool report) {
  if (!is_open()) return !std::ios::fail();
  bool ok = !std::ios::fail();
  int writeError = 0;  // the failed write's reason
  bool programFailed = false;
  if (viaProgram_) {
    std::ios_base::iostate st = rdstate();
    bool pipeOk = pipeBuf_.close();
    programFailed = pipeBuf_.programFailed();
    std::basic_ios<char>::rdbuf(std::ofstream::rdbuf());
    setstate(st);
    viaProgram_ = false;
    pipe = VtStr();
    ok = ok && pipeOk;
  } else {
    // The system's reason for a failed write (a full disk, a quota, a size
    // limit) is the one the user can act on; errno still holds it when the
    // stream went bad on an earlier write, and the close retries what is
    // left in the buffer.
    int e = bad() ? errno : 0;
    errno = 0;
    std::ofstream::close();
    if (errno != 0) e = errno;
    ok = ok && !std::ios::fail();
    if (!ok) writeError = e;
  }
  if (ok && !temp_.isNull()) {
    if (rename(temp_.chars(), replaced_.chars()) == 0) {
      temp_ = VtStr();
    } else {
      ok = false;
      if (report && handler_) reportErrno(*handler_, errno);
    }
  }
  if (ok) return true;
  if (report && handler_) {
    if (programFailed) handler_->addError("Unable to compress file.");
    if (isWriteError(writeError)) reportErrno(*handler_, writeError);
    writeError_ = isWriteError(writeError) ? writeError : 0;
    handler_->addError("Error writing to %s.", target_.chars());
  }
  return failSave();
}

bool VtCompOFStream::close() { return finish(true); }

// ---- VtCompIFStream -------------------------------------------------------------

VtCompIFStream::VtCompIFStream() : sequence(gInputSequence++) {}

VtCompIFStream::~VtCompIFStream() { close(); }

bool VtCompIFStream::is_open() const { return viaProgram_ || std::ifstream::is_open(); }

bool VtCompIFStream::isReadable(const VtStr& path, VtExceptionHandler& handler) {
  return VtCheckReadable(VtFindCompressedFile(path), handler);
}

void VtCompIFStream::open(const VtStr& path, VtExceptionHandler& handler, std::ios_base::openmode mode) {
  if (is_open()) {
    setstate(std::ios_base::failbit);
    return;
  }
  handler_ = &handler;
  mode |= std::ios_base::in;
  VtStr name = VtCompressionExtension(path) ? path : VtFindCompressedFile(path);
  VtStr kind;
  if (!VtCompressionExtension(name, &kind) || !VtFileExists(name.chars())) {
    if (VtOpenReadableStream(*this, name, handler, mode)) {
      clear();
    } else {
      setstate(std::ios_base::failbit);
    }
    return;
  }

  VtStr folder;
  if (!VtCheckReadable(name, handler) || !makePipe("compifstream", sequence, &folder, &pipe, handler) ||
      handler.hasError()) {
    removePipe(folder, pipe);
    setstate(std::ios_base::failbit);
    return;
  }
  Program prog;
  VtStr programPath;
  if (!programFor(kind, false, &prog)) {
    handler.addError("Unknown compression extension '%s'.", kind.chars());
  } else if (!VtFindProgram(prog.name, &programPath)) {
    handler.addError("Cannot find command '%s' to uncompress\n'%s'.\nThis command needs to be in your path.",
                     prog.name, name.chars());
  }
  if (programPath.isNull()) {
    removePipe(folder, pipe);
    setstate(std::ios_base::failbit);
    return;
  }

  std::vector<VtStr> argv = commandLine(programPath, prog);
  argv.push_back(fileArgument(name));
  int readEnd = -1, writeEnd = -1;
  pid_t pid = -1;
  int e = 0;
  int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (openPipeEnds(pipe, &readEnd, &writeEnd)) {
    pid = VtSpawnProgram(argv, devNull, writeEnd);
    e = errno;
    // From here on only the program holds the write end, so its exit ends
    // the data.
    ::close(writeEnd);
  } else {
    e = errno;
  }
  if (devNull >= 0) ::close(devNull);
  removePipe(folder, pipe);
  if (pid < 0) {
    if (readEnd >= 0) ::close(readEnd);
    if (e) reportErrno(handler, e);
    handler.addError("Unable to decompress file.");
    pipe = VtStr();
    setstate(std::ios_base::failbit);
    return;
  }
  pipeBuf_.attach(readEnd, pid, false, prog.warningStatus);
  std::basic_ios<char>::rdbuf(&pipeBuf_);
  viaProgram_ = true;
  if (!pipeBuf_.waitForData()) {
    int st = pipeBuf_.waitStatus();
    if (WIFEXITED(st)) {
      handler.addError("%s ended with status %d.", prog.name, WEXITSTATUS(st));
    } else if (WIFSIGNALED(st)) {
      handler.addError("%s ended by signal %d.", prog.name, WTERMSIG(st));
    }
    handler.addError("Unable to decompress file.");
    close();
    setstate(std::ios_base::failbit);
    return;
  }
  pipeBuf_.setEndReport(&handler);
  clear();
}

bool VtCompIFStream::close() {
  if (!viaProgram_) {
    if (std::ifstream::is_open()) std::ifstream::close();
    return !std::ios::fail() || std::ios::eof();
  }
  std::ios_base::iostate st = rdstate();
  bool ok = pipeBuf_.close();
  std::basic_ios<char>::rdbuf(std::ifstream::rdbuf());
  setstate(st);
  viaProgram_ = false;
  pipe = VtStr();
  if (!ok) setstate(std::ios_base::failbit);
  return ok;
}

bool VtOpenReadableStream(std::ifstream& in, const VtStr& path, VtExceptionHandler& handler,
                          std::ios_base::openmode mode, VtReadReasons reasons) {
  const int fd = VtOpenReadableFile(path, handler, reasons);
  if (fd < 0) return false;
  // The stream opens the file already opened and judged, through its
  // descriptor's name, so that no pipe put at the path meanwhile is opened.
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  in.open(self, mode | std::ios_base::in);
  // Without /proc the path itself, which was a regular file a moment ago.
  if (!in.is_open()) in.open(path.chars(), mode | std::ios_base::in);
  close(fd);
  if (!in.is_open()) {
    if (reasons == VT_ALL_REASONS) handler.addError("Unable to open \"%s\".", path.chars());
    return false;
  }
  return true;
}

bool VtSaveDocument(const VtStr& path, VtExceptionHandler& handler, std::ios_base::openmode mode,
                    const char* openFailure, const char* writeFailure,
                    const std::function<bool(std::ostream&)>& write) {
  VtCompOFStream out;
  out.open(path, handler, mode);
  if (!out) {
    VtReportErrorTo(handler, openFailure, path.chars());
    return false;
  }
  bool ok = write(out);
  if (!ok) out.setstate(std::ios::failbit);  // keeps the old file
  if (!out.close()) ok = false;
  if (!ok && out.writeError()) {
    // The reason goes in the message the operator reads first.
    char* reason = VtErrorText(out.writeError());
    VtStr message;
    message.format(writeFailure, path.chars());
    VtReportErrorStrTo(handler, message + " " + reason + ".");
    free(reason);
  } else if (!ok) {
    VtReportErrorTo(handler, writeFailure, path.chars());
  }
  return ok;
}

bool VtSaveDocument(const VtStr& path, std::ios_base::openmode mode, const char* openFailure,
                    const char* writeFailure, const std::function<bool(std::ostream&)>& write) {
  return VtSaveDocument(path, VtGlobalExceptionHandler(), mode, openFailure, writeFailure, write);
}
