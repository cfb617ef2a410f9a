/*
 * Keeps messages on a singly linked chain, newest first, and each handler owns its entries.
 * Additions go through push, which links the entry at the head; the head alone then decides
 * whether the chain counts as an error and which prefix is printed. A mark is simply the address
 * of an entry that was newest at some moment, and the functions taking one walk from the head
 * until they meet it. The free functions find their chain through VtGlobalExceptionHandler at each
 * call, so a chain set for the thread redirects them at once. The abort flag and the cancel and
 * pump hooks are shared by the whole process.
 */
#include "toolkit/VtExceptionHandler.h"

#include <cstdarg>
#include <cstdlib>
#include <iostream>

#include "toolkit/VtSStream.h"
#include "toolkit/VtTextLayout.h"

namespace {

// Process-wide state; the system uses it from one thread.
bool gAbortOnError = false;
VtCancelHook gCancelHook = nullptr;
void* gCancelWord = nullptr;
VtEventPumpHook gEventPump = nullptr;

// Formatted messages are cut to 1023 characters.
VtStr formatMessage(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
VtStr formatMessage(const char* format, va_list args) {
  char buffer[1024];
  // A failed format gives an empty message, so the report is still added with its kind.
  if (VtVsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = 0;
  return VtStr(buffer);
}

// Wraps (unless noWrap is 1) and indents the continuation lines.
void writeMessage(std::ostream& out, const VtStr& message, int noWrap, const char* indent) {
  // Only the exact value 1 turns wrapping off; other non-zero values still wrap.
  VtStr text = noWrap == 1 ? message : VtStrWordWrap(message, 70, 8);
  VtStr continuation("\n");
  continuation += indent;
  // Runs after the wrapping, so line breaks made by the wrap and those already in the message are
  // both indented.
  text.replaceAll("\n", continuation.chars());
  out << text.chars();
}

}  // namespace

// newest_ starts null by its default initializer, so the clear() inside the assignment has nothing
// to delete.
VtExceptionHandler::VtExceptionHandler(const VtExceptionHandler& other) { *this = other; }

VtExceptionHandler& VtExceptionHandler::operator=(const VtExceptionHandler& other) {
  // Without this test clear() would delete the very entries about to be copied.
  if (this == &other) return *this;
  clear();
  // tail points at the link to fill next, first the head and then each new entry's next_, so the
  // copy keeps the newest-first order. Entries are built directly and not through push, so copying
  // an error never aborts.
  Entry** tail = &newest_;
  for (Entry* e = other.newest_; e; e = e->next_) {
    *tail = new Entry(e->warning_, e->message_, nullptr);
    tail = &(*tail)->next_;
  }
  return *this;
}

VtExceptionHandler::~VtExceptionHandler() { clear(); }

void VtExceptionHandler::clear() {
  while (newest_) {
    // The link is read before the delete because it lives inside the entry being freed.
    Entry* next = newest_->next_;
    delete newest_;
    newest_ = next;
  }
}

void VtExceptionHandler::push(bool warning, const VtStr& text) {
  newest_ = new Entry(warning, text, newest_);
  // The entry is already linked when the process ends; warnings never abort.
  if (!warning && gAbortOnError) std::abort();
}

void VtExceptionHandler::addError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VtStr text = formatMessage(format, args);
  va_end(args);
  push(false, text);
}

void VtExceptionHandler::addError(const VtStr& text) { push(false, text); }

void VtExceptionHandler::addWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VtStr text = formatMessage(format, args);
  va_end(args);
  push(true, text);
}

void VtExceptionHandler::addWarning(const VtStr& text) { push(true, text); }

void VtExceptionHandler::appendLine(const char* format, ...) {
  // Leaves before va_start, so no va_end is owed on this path.
  if (!newest_) return;
  va_list args;
  va_start(args, format);
  VtStr line = formatMessage(format, args);
  va_end(args);
  newest_->message_ += "\n";
  newest_->message_ += line;
}

void VtExceptionHandler::prependLine(const char* format, ...) {
  if (!newest_) return;
  va_list args;
  va_start(args, format);
  VtStr line = formatMessage(format, args);
  va_end(args);
  // The new text is built in line, and the old message is read before it is replaced.
  line += "\n";
  line += newest_->message_;
  newest_->message_ = line;
}

// The newest entry alone picks the prefix; older ones are printed below it with blanks in its
// place, whatever their own kind. The indent is as wide as the prefix, 9 columns for a warning and
// 7 for an error, so the texts line up.
void VtExceptionHandler::print(std::ostream& out, int noWrap) const {
  if (!newest_) return;
  bool warning = newest_->isWarning();
  const char* prefix = warning ? "WARNING: " : "ERROR: ";
  const char* indent = warning ? "         " : "       ";
  out << "\n" << std::flush;
  out << "\n" << std::flush;
  out << prefix;
  writeMessage(out, newest_->message_, noWrap, indent);
  out << "\n" << std::flush;
  for (Entry* e = newest_->next_; e; e = e->next_) {
    out << indent;
    writeMessage(out, e->message_, noWrap, indent);
    out << "\n" << std::flush;
  }
  out << "\n" << std::flush;
}

bool VtExceptionHandler::printAndClear(std::ostream& out) {
  if (!newest_) return false;
  // The kind must be read before clear() frees the entry.
  bool error = newest_->isError();
  print(out, 0);
  clear();
  return error;
}

bool VtExceptionHandler::printAndClear() { return printAndClear(std::cerr); }

// Moves the entries by relinking, without copying their texts. With C, B, A on the chain (C
// newest) and mark A, last stops at B: the result gets C and B, and this chain keeps A. A mark
// that is not on the chain is never met, so the whole chain is taken, just as for null.
VtExceptionHandler VtExceptionHandler::takeSince(const Entry* mark) {
  VtExceptionHandler newer;
  Entry* last = nullptr;
  for (Entry* e = newest_; e && e != mark; e = e->next_) last = e;
  if (!last) return newer;
  newer.newest_ = newest_;
  newest_ = last->next_;
  // Cuts the taken part off; otherwise both handlers would own, and delete, the older entries.
  last->next_ = nullptr;
  return newer;
}

void VtExceptionHandler::downgradeSince(const Entry* mark) {
  for (Entry* e = newest_; e && e != mark; e = e->next_) e->warning_ = true;
}

bool VtExceptionHandler::printAndClearSince(const Entry* mark, std::ostream& out) {
  // The newer entries leave this chain before printing, so the clear() in printAndClear cannot
  // touch the older ones.
  VtExceptionHandler newer = takeSince(mark);
  return newer.hasMessages() && newer.printAndClear(out);
}

VtStr VtExceptionHandler::toStr() const {
  VtOSStream out;
  print(out, 0);
  return VtStr(out.str());
}

namespace {
// Not owned: whoever sets a handler must keep it alive until the thread's pointer is changed or
// set to null. Each thread starts with null.
thread_local VtExceptionHandler* tThreadChain = nullptr;
}  // namespace

VtExceptionHandler& VtGlobalExceptionHandler() {
  if (tThreadChain) return *tThreadChain;
  // Made on first use, so reports from other static constructors are safe.
  static VtExceptionHandler handler;
  return handler;
}

void VtSetThreadExceptionHandler(VtExceptionHandler* handler) { tThreadChain = handler; }

VtExceptionHandler* VtThreadExceptionHandler() { return tThreadChain; }

// The mark has to come from the chain the calling thread uses now; one from another chain is never
// met, and the whole chain would be downgraded.
void VtDowngradeErrorsSince(const VtExceptionHandler::Entry* mark) {
  VtGlobalExceptionHandler().downgradeSince(mark);
}

// Looks past the head, unlike hasError: an error followed by a warning gives true here but false
// there.
bool VtErrorAddedSince(const VtExceptionHandler::Entry* mark) {
  for (const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e && e != mark;
       e = e->next())
    if (e->isError()) return true;
  return false;
}

void VtReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatted here because a va_list cannot be handed on to a function taking "...". The VtStr
  // overload of addError then stores the text as it is, so a '%' in an argument is not read as a
  // format again.
  VtStr text = formatMessage(format, args);
  va_end(args);
  VtGlobalExceptionHandler().addError(text);
}

void VtReportErrorTo(VtExceptionHandler& handler, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VtStr text = formatMessage(format, args);
  va_end(args);
  handler.addError(text);
}

void VtReportErrorStr(const VtStr& text) { VtGlobalExceptionHandler().addError(text); }

void VtReportErrorStrTo(VtExceptionHandler& handler, const VtStr& text) { handler.addError(text); }

void VtReportWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VtStr text = formatMessage(format, args);
  va_end(args);
  VtGlobalExceptionHandler().addWarning(text);
}

void VtReportWarningTo(VtExceptionHandler& handler, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VtStr text = formatMessage(format, args);
  va_end(args);
  handler.addWarning(text);
}

void VtReportWarningStr(const VtStr& text) { VtGlobalExceptionHandler().addWarning(text); }

void VtReportWarningStrTo(VtExceptionHandler& handler, const VtStr& text) { handler.addWarning(text); }

bool VtHasError() { return VtGlobalExceptionHandler().hasError(); }

bool VtPrintExceptions() { return VtGlobalExceptionHandler().printAndClear(std::cerr); }

bool VtPrintExceptionsSince(const VtExceptionHandler::Entry* mark) {
  return VtGlobalExceptionHandler().printAndClearSince(mark, std::cerr);
}

// The context becomes the newest entry, so it is printed first, after "ERROR: ", with the causes
// below it. When the newest entry is a warning the context is dropped, the chain is still printed
// and emptied, and the result is false.
bool VtReportContextAndPrint(const char* format, ...) {
  if (VtGlobalExceptionHandler().hasError()) {
    va_list args;
    va_start(args, format);
    VtStr text = formatMessage(format, args);
    va_end(args);
    VtGlobalExceptionHandler().addError(text);
  }
  return VtPrintExceptions();
}

void VtSetAbortOnError(bool abortOnError) { gAbortOnError = abortOnError; }

bool VtAbortOnError() { return gAbortOnError; }

// The word is handed back unchanged at each check, so what it points to must outlive the hook. A
// null hook turns the check off.
void VtSetCancelHook(VtCancelHook hook, void* word) {
  gCancelHook = hook;
  gCancelWord = word;
}

// Each call the hook answers with true adds another "Canceled." error, and with the abort flag set
// that report ends the process.
bool VtCheckCanceled() {
  if (!gCancelHook || !gCancelHook(gCancelWord)) return false;
  VtReportError("Canceled.");
  return true;
}

void VtSetEventPump(VtEventPumpHook hook) { gEventPump = hook; }

bool VtHasEventPump() { return gEventPump != nullptr; }

// The 0 given without a pump looks the same as "no event pending"; VtHasEventPump tells the two
// apart.
int VtRunEventPump(int wait) { return gEventPump ? gEventPump(wait) : 0; }
