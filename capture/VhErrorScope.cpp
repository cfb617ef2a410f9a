/*
 * Lets code judge or discard only the messages it adds to the process-wide chain, by comparing the
 * newest entry with a remembered one or by emptying the chain and rebuilding it on destruction.
 */
#include "capture/VhErrorScope.h"

#include <vector>

bool VhErrorMark::anySince() const { return VtGlobalExceptionHandler().newestEntry() != mark_; }

bool VhErrorAddedSince(const VtExceptionHandler::Entry* mark) { return VtErrorAddedSince(mark); }

bool VhErrorMark::errorSince() const { return VhErrorAddedSince(mark_); }

VhChainAside::VhChainAside() : saved_(VtGlobalExceptionHandler()) { VtGlobalExceptionHandler().clear(); }

VhChainAside::~VhChainAside() {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  VtExceptionHandler added;
  // Copied out before the next assignment overwrites the chain; after drop() this stays empty and
  // nothing is appended.
  if (keep_) added = chain;
  chain = saved_;
  VhAppendEntries(chain, added);
}

void VhAppendEntries(VtExceptionHandler& to, const VtExceptionHandler& from) {
  // The chain is walked from newest to oldest, hence the reversed replay.
  std::vector<const VtExceptionHandler::Entry*> entries;
  for (const VtExceptionHandler::Entry* e = from.newestEntry(); e; e = e->next()) entries.push_back(e);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if ((*it)->isWarning()) {
      to.addWarning((*it)->message());
    } else {
      to.addError((*it)->message());
    }
  }
}

bool VhHoldsError(const VtExceptionHandler& handler) {
  for (const VtExceptionHandler::Entry* e = handler.newestEntry(); e; e = e->next())
    if (e->isError()) return true;
  return false;
}
