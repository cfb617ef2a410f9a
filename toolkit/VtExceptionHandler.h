#pragma once
// The error-message chain. A fallible operation pushes its message on a
// handler (one given by the caller or the process-wide one) and returns a
// failure value; the caller tests the newest entry, adds context, downgrades
// it to a warning, or prints the chain for the user.
#include <iosfwd>

#include "toolkit/VtCStr.h"
#include "toolkit/VtStr.h"

class VtExceptionHandler {
 public:
  class Entry {
   public:
    bool isWarning() const { return warning_; }
    bool isError() const { return !warning_; }
    void setWarning() { warning_ = true; }
    void setError() { warning_ = false; }
    VtStr message() const { return message_; }
    bool hasNext() const { return next_ != nullptr; }
    Entry* next() const { return next_; }

   private:
    friend class VtExceptionHandler;
    Entry(bool warning, const VtStr& message, Entry* next)
        : warning_(warning), message_(message), next_(next) {}
    bool warning_;
    VtStr message_;
    Entry* next_;
  };

  VtExceptionHandler() = default;
  VtExceptionHandler(const VtExceptionHandler& other);
  VtExceptionHandler& operator=(const VtExceptionHandler& other);
  ~VtExceptionHandler();

  void clear();

  // Formatted texts are cut to 1023 characters.
  void addError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void addError(const VtStr& text);
  void addWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void addWarning(const VtStr& text);

  // The newest entry only decides.
  bool hasError() const { return newest_ && newest_->isError(); }
  bool hasWarning() const { return newest_ && newest_->isWarning(); }
  bool newestIsWarning() const { return hasWarning(); }
  bool hasMessages() const { return newest_ != nullptr; }
  Entry* newestEntry() const { return newest_; }
  // Replaces the newest entry's message, keeping its kind (nothing on an
  // empty chain).
  void setNewestMessage(const VtStr& text) {
    if (newest_) newest_->message_ = text;
  }

  // Add a line after, or before, the newest entry's message (nothing on an
  // empty chain).
  void appendLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void prependLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Writes the chain; noWrap 1 leaves the messages unwrapped.
  void print(std::ostream& out, int noWrap = 0) const;
  // Prints wrapped and empties the chain; true when the newest entry was an
  // error. An empty chain prints nothing and gives false.
  bool printAndClear(std::ostream& out);
  bool printAndClear();
  // The same for the entries added after mark (the newest entry when the
  // mark was taken; null for all): they are printed and removed, older ones
  // stay. True when the newest of them was an error.
  bool printAndClearSince(const Entry* mark, std::ostream& out);
  // The entries added after mark, taken off this chain as a chain of their
  // own (in their order, with their kinds); older ones stay.
  VtExceptionHandler takeSince(const Entry* mark);
  // Turns every entry added after mark into a warning, older ones untouched:
  // an operation that may push several errors and is tolerated leaves none.
  void downgradeSince(const Entry* mark);
  // Exactly what print(out, 0) writes; "" for an empty chain.
  VtStr toStr() const;

 private:
  void push(bool warning, const VtStr& text);
  Entry* newest_ = nullptr;
};

// The process-wide chain, or the calling thread's own chain while one is set.
VtExceptionHandler& VtGlobalExceptionHandler();
// Gives the calling thread a chain of its own in place of the process-wide
// one (null goes back to it): worker threads report there without racing
// the other threads, and whoever runs them hands the reports over.
void VtSetThreadExceptionHandler(VtExceptionHandler* handler);
// The calling thread's own chain, null while it reports to the process-wide one.
VtExceptionHandler* VtThreadExceptionHandler();

// True when an error was added to the process-wide chain after mark (its
// newest entry when the mark was taken), even under a newer warning.
bool VtErrorAddedSince(const VtExceptionHandler::Entry* mark);
// The process-wide chain's downgradeSince.
void VtDowngradeErrorsSince(const VtExceptionHandler::Entry* mark);

void VtReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VtReportErrorTo(VtExceptionHandler& handler, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void VtReportErrorStr(const VtStr& text);
void VtReportErrorStrTo(VtExceptionHandler& handler, const VtStr& text);
void VtReportWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VtReportWarningTo(VtExceptionHandler& handler, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void VtReportWarningStr(const VtStr& text);
void VtReportWarningStrTo(VtExceptionHandler& handler, const VtStr& text);
bool VtHasError();
// Prints the global chain on standard error and empties it.
bool VtPrintExceptions();
// Prints on standard error, and removes, only the entries of the global
// chain added after mark, so that one step reports just its own messages.
bool VtPrintExceptionsSince(const VtExceptionHandler::Entry* mark);
// Adds the context as a new error when the newest entry is an error, then
// VtPrintExceptions.
bool VtReportContextAndPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When set, every error added to any handler ends the process (abort).
void VtSetAbortOnError(bool abortOnError);
bool VtAbortOnError();

// Cancel hook consulted by long operations.
typedef bool (*VtCancelHook)(void* word);
void VtSetCancelHook(VtCancelHook hook, void* word);
// Reports "Canceled." and returns true when the hook answers true.
bool VtCheckCanceled();

// Event pump used in place of the widget kit's own dispatch in modal waits:
// called with 1 it waits for and dispatches an event; with 0 it dispatches
// one pending event and returns non-zero, or returns 0 when none is pending.
typedef int (*VtEventPumpHook)(int wait);
void VtSetEventPump(VtEventPumpHook hook);
bool VtHasEventPump();
// Calls the installed pump; 0 when none is installed.
int VtRunEventPump(int wait);
