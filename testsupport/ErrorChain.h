#pragma once
// An error chain as strings, newest first unless named otherwise, for comparing in tests.
// Header-only: the support library itself does not link the toolkit.
#include <string>
#include <vector>

#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

// Each entry as "E text" (error) or "W text" (warning).
inline std::vector<std::string> chain() {
  std::vector<std::string> out;
  for (auto* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
    out.push_back(std::string(e->isError() ? "E " : "W ") + e->message().chars());
  return out;
}

// The messages alone, of the given chain or the process-wide one.
inline std::vector<std::string> messages(const VtExceptionHandler& handler) {
  std::vector<std::string> out;
  for (const VtExceptionHandler::Entry* e = handler.newestEntry(); e; e = e->next())
    out.push_back(e->message().chars());
  return out;
}
inline std::vector<std::string> messages() { return messages(VtGlobalExceptionHandler()); }

// The messages in the order they were reported.
inline std::vector<std::string> messagesOldestFirst(const VtExceptionHandler& handler) {
  std::vector<std::string> out = messages(handler);
  return std::vector<std::string>(out.rbegin(), out.rend());
}

// The newest message, or "" for an empty chain.
inline std::string newestMessage() {
  VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry();
  return e ? std::string(e->message().chars()) : std::string();
}

}  // namespace pvtest
