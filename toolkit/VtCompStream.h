#pragma once
// File streams through which every document may be stored compressed. A
// name ending in ".gz", ".Z" or ".jpeg" is written and read through an
// external program (gzip, compress or the JPEG tools) that runs beside the
// stream and talks to it through a named pipe; other names are plain files.
// A reader given a name that does not exist also tries ".gz" and ".Z".
//
// The program is started from an argument vector, never through a shell.
// Its pipe lives in a private folder (mode 0700) under VtTempDir(), which is
// removed as soon as both ends are open.
//
// A writer writes to a temporary file beside the target (beside the file a
// link names, so that the link stays a link) and only replaces the target
// at close() when everything went well: the stream, the program's exit
// status and the rename. A failed save leaves the old file as it was; where
// no temporary can be made, the open fails before the old file is touched.
#include <sys/types.h>

#include <fstream>
#include <functional>
#include <streambuf>
#include <vector>

#include "toolkit/VtPath.h"
#include "toolkit/VtSStream.h"
#include "toolkit/VtStr.h"

class VtExceptionHandler;

// A stream buffer over one end of a pipe to a child program, which it owns:
// closing the buffer waits for the program. Writes never raise SIGPIPE; a
// program that went away makes them fail instead.
class VtPipeBuf : public std::streambuf {
 public:
  VtPipeBuf() = default;
  ~VtPipeBuf() override;
  VtPipeBuf(const VtPipeBuf&) = delete;
  VtPipeBuf& operator=(const VtPipeBuf&) = delete;

  // Takes over the descriptor and the program. Exit status 0 is success, and
  // so is warningStatus when not 0 (the compressors use 2 for warnings).
  void attach(int fd, pid_t program, bool writing, int warningStatus);
  bool isOpen() const { return fd_ >= 0; }
  // Flushes (writer), closes the pipe and waits for the program. True when
  // no transfer failed and the program succeeded; a reader that stops
  // before the end of the data only counts transfer errors.
  bool close();
  // Known once the program has ended: it ended with a failing status.
  bool programFailed() const { return reaped_ && !statusOk(); }
  bool transferFailed() const { return ioError_; }
  bool reachedEnd() const { return atEnd_; }
  // Reader: waits until data is available or the program has closed its end;
  // false when it closed it without data and failed.
  bool waitForData();
  // The program's raw wait status (after it ended).
  int waitStatus() const { return status_; }
  // Reader: where "Unable to decompress file." goes when the program turns
  // out to have failed at the end of its data.
  void setEndReport(VtExceptionHandler* handler) { endReport_ = handler; }

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool flushOut();
  bool writeAll(const char* p, size_t n);
  void reap();
  bool statusOk() const;

  int fd_ = -1;
  pid_t pid_ = -1;
  bool writing_ = false;
  bool ioError_ = false;
  bool atEnd_ = false;
  bool reaped_ = false;
  int status_ = 0;
  int warningStatus_ = 0;
  VtExceptionHandler* endReport_ = nullptr;
  std::vector<char> buf_;
};

class VtCompOFStream : public VtOFStream {
 public:
  VtCompOFStream();
  ~VtCompOFStream() override;

  // Opens for writing, through the compressor when the name has a
  // compression ending. The stream is good on success, failed otherwise;
  // the reasons go to the handler, which must outlive the stream.
  void open(const VtStr& path, VtExceptionHandler& handler,
            std::ios_base::openmode mode = std::ios_base::out);
  // Finishes the file: flushes, waits for the compressor and puts the file
  // in place. False (stream failed, reason on the handler) when any step
  // failed; the old file is then left untouched. The destructor does the
  // same for a stream that was not closed, committing only a good stream.
  bool close();
  bool is_open() const;

  int sequenceNumber() const { return sequence; }
  // The system's error number of the write that failed the last close, when
  // it is one the operator can act on (EFBIG, ENOSPC, EDQUOT, EIO, EROFS);
  // else 0.
  int writeError() const { return writeError_; }
  // The named pipe's path while the stream is open through a program.
  const VtStr& pipePath() const { return pipe; }

 private:
  bool failSave(const char* why = nullptr);
  bool finish(bool report);
  void discardTemp();

  int sequence;
  int writeError_ = 0;
  VtStr pipe;
  VtStr target_;
  VtStr temp_;      // written in place of the target until close
  VtStr replaced_;  // the file the target's links name, which temp_ replaces
  bool viaProgram_ = false;
  VtExceptionHandler* handler_ = nullptr;
  VtPipeBuf pipeBuf_;
};

class VtCompIFStream : public std::ifstream {
 public:
  VtCompIFStream();
  ~VtCompIFStream() override;

  // Opens for reading, through the decompressor when the (possibly
  // completed) name has a compression ending. A program that fails before
  // it delivers any data fails the open; one that fails later reports
  // "Unable to decompress file." to the handler when the data ends.
  void open(const VtStr& path, VtExceptionHandler& handler, std::ios_base::openmode mode = std::ios_base::in);
  // Closes and waits for the program; false when it failed.
  bool close();
  bool is_open() const;
  // VtCheckReadable of VtFindCompressedFile(path).
  static bool isReadable(const VtStr& path, VtExceptionHandler& handler);

  int sequenceNumber() const { return sequence; }
  // The system's error number of the write that failed the last close, when
  // it is one the operator can act on (EFBIG, ENOSPC, EDQUOT, EIO, EROFS);
  // else 0.
  int writeError() const { return writeError_; }
  const VtStr& pipePath() const { return pipe; }

 private:
  int sequence;
  int writeError_ = 0;
  VtStr pipe;
  bool viaProgram_ = false;
  VtExceptionHandler* handler_ = nullptr;
  VtPipeBuf pipeBuf_;
};

// Opens a plain (uncompressed) file for reading only when it is a regular
// file (VtOpenReadableFile), never waiting on a named pipe: false with the
// reasons on the handler otherwise. For readers that take a std::ifstream.
bool VtOpenReadableStream(std::ifstream& in, const VtStr& path, VtExceptionHandler& handler,
                          std::ios_base::openmode mode = std::ios_base::in,
                          VtReadReasons reasons = VT_ALL_REASONS);

// The save of a document writer: opens path with the mode (reasons on the
// process-wide chain), lets write fill the stream, and puts the file in
// place only when write returned true and the stream was good after the
// last write and at close, so a failed save keeps the old file. On failure
// reports openFailure or writeFailure, printf formats given the path, for
// the step that failed.
bool VtSaveDocument(const VtStr& path, std::ios_base::openmode mode, const char* openFailure,
                    const char* writeFailure, const std::function<bool(std::ostream&)>& write);
// The same save for a writer that reports to a handler of its own: the
// open's reasons and the failure messages go to handler.
bool VtSaveDocument(const VtStr& path, VtExceptionHandler& handler, std::ios_base::openmode mode,
                    const char* openFailure, const char* writeFailure,
                    const std::function<bool(std::ostream&)>& write);
