#pragma once
// The process-wide diagnostic log: every entry is one time-stamped line
// appended to "<temporary folder>/default.log". A log grown beyond the size
// limit is moved aside to "default.last_log" before the next line, so at
// most two files exist. The log's own problems are told on standard error
// and never stop the caller.
//
// The files are opened without following symbolic links (and created with
// mode 0600), so a link planted in a shared temporary folder cannot send
// the log elsewhere.
#include <cstdint>

#include "toolkit/VtStr.h"

// Formats the text (at most 1023 characters) and appends it as a log line,
// rotating the log first when it is too big. Log a ready text that may hold
// '%' as VtLog("%s", text).
void VtLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// When set, "<prefix>: " begins every log line and every message of the log
// on standard error; a null prefix removes it.
void VtSetLogPrefix(const VtStr& prefix);
void VtSetLogPath(const VtStr& path);
VtStr VtLogPath();
void VtSetLastLogPath(const VtStr& path);
VtStr VtLastLogPath();
// Rotation happens when the log is strictly bigger than this (100000 bytes
// at start).
void VtSetLogMaxSize(int64_t bytes);
// Removes the previous log, then the log.
void VtRemoveLogs();
// Creates or empties the log file; true when it exists afterwards.
bool VtCreateLogFile();
// Appends one line "(<date and time>) <text>" to the log file.
void VtAppendLogEntry(const char* text);
