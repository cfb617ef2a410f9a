#pragma once
// The readers clear the process-wide chain when they start. A step that
// reads a document runs under a KeptMessages: the messages of the earlier
// steps are taken aside, the step is judged by what it added alone, and the
// earlier messages go back under the new ones so the operator sees them all.
#include <vector>

#include "toolkit/VtExceptionHandler.h"

class KeptMessages {
 public:
  KeptMessages() : kept_(VtGlobalExceptionHandler()) { VtGlobalExceptionHandler().clear(); }
  ~KeptMessages() { restore(); }
  KeptMessages(const KeptMessages&) = delete;
  KeptMessages& operator=(const KeptMessages&) = delete;

  // An error among the messages the step added.
  bool stepFailed() const {
    for (const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
      if (e->isError()) return true;
    return false;
  }

  // The earlier messages under the step's; once.
  void restore() {
    if (restored_) return;
    restored_ = true;
    VtExceptionHandler& chain = VtGlobalExceptionHandler();
    std::vector<const VtExceptionHandler::Entry*> entries;
    VtExceptionHandler added(chain);
    collect(kept_, entries);
    collect(added, entries);
    chain.clear();
    for (const VtExceptionHandler::Entry* e : entries) {
      if (e->isWarning())
        chain.addWarning(e->message());
      else
        chain.addError(e->message());
    }
  }

 private:
  // Oldest first.
  static void collect(const VtExceptionHandler& handler, std::vector<const VtExceptionHandler::Entry*>& out) {
    std::vector<const VtExceptionHandler::Entry*> newestFirst;
    for (const VtExceptionHandler::Entry* e = handler.newestEntry(); e; e = e->next())
      newestFirst.push_back(e);
    out.insert(out.end(), newestFirst.rbegin(), newestFirst.rend());
  }

  VtExceptionHandler kept_;
  bool restored_ = false;
};
