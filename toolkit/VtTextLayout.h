#pragma once
// Text layout on VtStr: word wrap and line splitting, and names with
// numbers (natural order, next numbered name). The string members
// removeIndent, findDigit, leadingNumber and splitTrailingNumber are
// declared in VtStr.h.
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// Lines of at most width columns, broken at spaces, tabs and newlines; a
// word longer than the width runs past it. No trailing newline.
VtStr VtStrWordWrap(const VtStr& text, int width, int tabSize);
// The pieces between newline characters ("" gives one "").
VtDArray<VtStr> VtStrSplitLines(const VtStr& text);
// Order with embedded numbers compared by value: "take2" before "take10".
int VtStrNaturalCompare(const VtStr& a, const VtStr& b);
// The name with its trailing number increased: "Camera" gives "Camera2".
VtStr VtStrNextNumbered(const VtStr& s);
// The path with a '/' at its end.
VtStr VtStrWithSlash(const VtStr& path);
