#pragma once
// Small helpers on NUL-terminated character strings. The copying helpers
// never write past the stated destination size: a text that does not fit
// is cut and still terminated.
#include <cstdarg>
#include <cstddef>

// Formats into buffer (at most size - 1 characters and a terminator);
// returns the length the full text would have.
int VtVsnprintf(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int VtSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Copies source with its terminator into a destination of size bytes.
char* VtStrcpy(char* destination, size_t size, const char* source);
// Appends source to the text in a destination of size bytes.
char* VtStrcat(char* destination, size_t size, const char* source);
// At most n characters (and never more than size); a shorter source is
// followed by zero bytes up to n, a source of n characters or more gets no
// terminator.
char* VtStrncpy(char* destination, size_t size, const char* source, size_t n);
// A malloc copy of text (free() it); null when memory runs out.
char* VtStrdup(const char* text);
// Grows the malloc block text to hold more as well and appends it; returns
// the (possibly moved) block. When memory runs out the old block is freed
// and null is returned.
char* VtStrcatRealloc(char* text, const char* more);

// Case-insensitive comparison whose sign is the reverse of strcmp's: at the
// first difference, second's character minus first's.
int VtStrcasecmp(const char* first, const char* second);
int VtStrncasecmp(const char* first, const char* second, int count);
// The last occurrence of c (never the terminator), or null.
const char* VtStrrchr(const char* text, int c);
char* VtStrrchr(char* text, int c);

// In-place trimming of isspace() characters; each returns text.
char* VtTrimRight(char* text);
char* VtTrimLeft(char* text);
char* VtTrim(char* text);
