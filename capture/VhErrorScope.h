#pragma once
// Helpers for operations that must judge, or drop, only the messages they
// add themselves: the process-wide chain may already hold the caller's
// pending entries, which must neither fail the operation nor be lost.
#include "toolkit/VtExceptionHandler.h"

// VtErrorAddedSince under the name the capture readers use.
bool VhErrorAddedSince(const VtExceptionHandler::Entry* mark);

// Remembers the newest entry of the process-wide chain when it is made.
class VhErrorMark {
 public:
  VhErrorMark() : mark_(VtGlobalExceptionHandler().newestEntry()) {}
  // An entry (error or warning) was added since the mark.
  bool anySince() const;
  // An error was added since the mark, even under a newer warning.
  bool errorSince() const;

 private:
  const VtExceptionHandler::Entry* mark_;
};

// Moves the caller's entries off the process-wide chain for the lifetime of
// the object, so that what runs meanwhile starts on an empty chain. On
// destruction the caller's entries come back with whatever was added since
// on top, unless drop() was called.
class VhChainAside {
 public:
  VhChainAside();
  ~VhChainAside();
  VhChainAside(const VhChainAside&) = delete;
  VhChainAside& operator=(const VhChainAside&) = delete;

  // The messages added since the set-aside are thrown away at the end.
  void drop() { keep_ = false; }

 private:
  VtExceptionHandler saved_;
  bool keep_ = true;
};

// Pushes the entries of from onto to, oldest first, so they keep their order.
void VhAppendEntries(VtExceptionHandler& to, const VtExceptionHandler& from);
// Any entry of the chain is an error.
bool VhHoldsError(const VtExceptionHandler& handler);
