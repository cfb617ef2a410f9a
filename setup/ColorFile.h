#pragma once
// The text form of a camera's colour lists: a MARKER_COLORS and a
// BACKGROUND_COLORS block of one "rrggbb" line per colour, in a colour file
// of its own ("pendravine.pvf") or inside a project's COLOR_DATA block.
#include <iosfwd>

#include "setup/ColorData.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// The two blocks at the given level (two spaces per level); true when the
// stream is still good.
bool writeColorData(std::ostream& out, const ColorData& colors, int level);
// Entries up to the end of the input; on success both lists are replaced,
// on failure (a syntax error, an unknown block) colors is unchanged. An
// invalid colour line is reported and left out without failing the read.
bool readColorData(std::istream& in, ColorData& colors);
// Appends the colours of a block's text, 0xRRGGBBff each.
void readColorList(const VtStr& text, VtArray<unsigned long>& colors);
// The three components of a packed colour, "%02x%02x%02x".
void writeColorHex(std::ostream& out, unsigned long color);
