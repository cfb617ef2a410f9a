#pragma once
// Developer traces: lines that follow the program's inner workings (which
// frame a step tracks, which tracker it takes next). They go to standard
// error only when PENDRAVINE_TRACE is set to anything but "" or "0", so
// that the operator's messages and the analysis lines stay readable.
#include <ostream>

// Whether traces are on; the environment is read at each call, which tests
// rely on.
bool VtTraceEnabled();
// Standard error while traces are on, else a stream that drops its text.
std::ostream& VtTrace();
// printf to standard error while traces are on.
void VtTracef(const char* format, ...) __attribute__((format(printf, 1, 2)));
