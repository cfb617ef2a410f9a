#pragma once
// Helpers shared by the capture project's reader and writer (not part of
// the project's interface).
#include <iosfwd>
#include <string>

#include "capture/VhErrorScope.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"

namespace vhproject {

// True when an error was added to the process-wide chain after the mark
// was taken, even under a newer warning; an error the caller left on the
// chain does not count.
inline bool errorSince(const VtExceptionHandler::Entry* mark) { return VhErrorAddedSince(mark); }
inline const VtExceptionHandler::Entry* errorMark() { return VtGlobalExceptionHandler().newestEntry(); }

// Whether a line opens a nested block: its last '{' is followed only by
// blanks or a '#' comment (a comment line opens nothing).
bool opensBlock(const VtStr& line);

// The text after the '{' of a section's keyword line that makes the body
// run to the next line beginning with "*END*", whatever braces it holds.
extern const char kEndMark[];

// The next line of the input as VtStr::getLine gives it (null at the end,
// one carriage return before the line end dropped), but with every byte:
// false, with an error naming where, when the line holds a zero byte, which
// the line reader would drop and the rest of the line with it. where is the
// entry ("The entry 'NOTES' holds ..."), null for a line of its own.
bool readLine(std::istream& in, VtStr& line, const VtStr& where);

// Reads the lines of a section body up to its closing line: a "}" line at
// nesting depth 0 or a line beginning with "*END*", or with untilEndMark
// only the latter. Every body line keeps its leading white space and gets a
// line feed. False, with an error naming the identifier, when the input
// ends first or a line holds a zero byte.
bool readSectionBody(std::istream& in, const VtStr& identifier, bool untilEndMark, VtStr& body);

// Writes "name {", the body (a line feed added when it lacks its last one)
// and "}". A body that would not read back whole that way (a bare "}" line,
// an unbalanced '{' line) is written as "name { *END*", the body and
// "*END*" instead.
void writeSection(std::ostream& out, const char* name, const std::string& body);

}  // namespace vhproject
