#pragma once
// The Tovera marker file: the text form of a VtMDData (problem/VhMarkerDef.h)
// in the tagged data format, header "Tovera Marker File" and "v2.00". The
// reading and writing are members of the definition classes; this header
// holds what the format shares between them.
#include "problem/VhMarkerDef.h"
#include "toolkit/VtStr.h"

// First line of every marker file, and the version written.
extern const char* const kVtMDFileId;
constexpr float kVtMDFileVersion = 2.0f;

// Deepest nesting of ANIM blocks a file may have; a deeper one fails to
// read instead of exhausting the stack.
constexpr int kVtMDMaxAnimDepth = 100;

// The writer's current indentation, one for the whole process: each block
// adds two spaces after its opening line and takes them off again before
// its closing line, so it is empty between complete writes.
VtStr& VtMDIndentation();
