#pragma once
// Files carried inside the program as uuencoded text: a table of line
// pointers holding "begin <mode> <file name>", the encoded lines, "`" and
// "end", closed by a null entry.
//
// The built-in fonts are TrueType files of a sans-serif and a monospaced
// family; the font renderer picks one with VtBuiltinFontText and decodes it
// into memory with VtDecodeBuiltinText (or VtUudecode).
#include "toolkit/VtStr.h"

class VtByteBuffer;

// Font styles of the built-in families.
enum {
  VT_FONT_REGULAR = 0,
  VT_FONT_BOLD = 1,
  VT_FONT_ITALIC = 2,
  VT_FONT_BOLD_ITALIC = 3,
};

// The built-in font of the style (any value other than 1 to 3 is regular)
// in the monospaced or the sans-serif family.
const char* const* VtBuiltinFontText(int style, bool monospaced);

// Decodes one uuencode line into out (room for 63 bytes); returns the byte
// count the line announces. Characters missing at the line's end count as 0.
int VtUudecodeLine(const char* line, char* out);
// Stores the file name of the begin line and appends the decoded bytes of
// every further line (the "end" lines skipped) to the buffer's end. True.
bool VtDecodeBuiltinText(const char* const* lines, VtByteBuffer& buffer, VtStr& name);
// Appends the decoded bytes up to the line "end" (or the table's end). True.
bool VtUudecode(const char* const* lines, VtByteBuffer& buffer);
// Writes the text out as its named file (without a ".gz" or ".Z" of the
// name) unless a file of that name exists already; a gzip-compressed text is
// decompressed when decompress is true. True when it wrote the file; the
// reasons of a failure are on the process-wide error chain.
bool VtInstallBuiltinFile(const char* const* lines, bool decompress);
