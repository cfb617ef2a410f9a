#pragma once
// The text type of the whole system: a counted, copy-on-write character
// string. Copies share one block; the first change through any sharer copies
// the characters first. A string also carries an offset into its block, so
// taking the end of a string or cutting a prefix off it copies nothing.
// The null string (no block) is distinct from "": readers use null to mean
// "no value" or "end of input".
#include <cstdint>
#include <cstring>
#include <iosfwd>

class VtStr;
class VtChunkList;
class VtExceptionHandler;

// The shared character block. data[size - 1] is always zero; data holds
// size rounded up to a multiple of 4 bytes. A new block carries its text
// in the same allocation, right after the block; a text that shrinks there
// may grow again up to that room, and one that outgrows it moves to an
// allocation of exactly its rounded size.
struct VtStrRep {
  char* data;
  int64_t size;  // stored characters plus the terminator
  int32_t shareCount;
  uint32_t ownBytes;  // room for text that came in the block's own allocation

  // A new block holding a copy of the first n characters of text, shared once.
  static VtStrRep* make(const char* text, int64_t n);
  // A new block for n characters, shared once, terminated; the characters
  // are for the caller to fill.
  static VtStrRep* allocate(int64_t n);
  // A new block holding a copy of another block's text from offset on
  // (up to its first zero character).
  static VtStrRep* copyOf(const VtStrRep& other, int64_t offset);
  // Frees the data and the block.
  static void destroy(VtStrRep* rep);

  int64_t storedLength() const { return size - 1; }
  char* inlineData() { return reinterpret_cast<char*>(this + 1); }
  const char* inlineData() const { return reinterpret_cast<const char*>(this + 1); }
  bool hasInlineData() const { return data == inlineData(); }
  // Whether a stored size of s needs no new data: the same rounded size, or
  // a text that fits the block's own room and fills at least half of it
  // (any text, while the room is small), so that no block holds much more
  // than its text.
  bool fitsInPlace(int64_t s) const {
    const int64_t rounded = (s + 3) & ~int64_t(3);
    if (rounded == ((size + 3) & ~int64_t(3))) return true;
    return hasInlineData() && rounded <= int64_t(ownBytes) &&
           (ownBytes <= kSmallRoom || 2 * rounded >= ownBytes);
  }
  static constexpr int64_t kSmallRoom = 64;
  // assign for a text that fits in place (the text may lie in the block).
  void assignInPlace(const char* text, int64_t n) {
    copyBytes(data, text, size_t(n));
    data[n] = 0;
    size = n + 1;
  }
  // memmove, with the short lengths of names and values done inline.
  static void copyBytes(char* to, const char* from, size_t n) {
    if (n > 64) {
      std::memmove(to, from, n);
    } else if (n > 32) {
      uint64_t a[8];
      std::memcpy(a, from, 32);
      std::memcpy(a + 4, from + n - 32, 32);
      std::memcpy(to, a, 32);
      std::memcpy(to + n - 32, a + 4, 32);
    } else if (n > 16) {
      uint64_t a[4];
      std::memcpy(a, from, 16);
      std::memcpy(a + 2, from + n - 16, 16);
      std::memcpy(to, a, 16);
      std::memcpy(to + n - 16, a + 2, 16);
    } else if (n >= 8) {
      uint64_t a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
      const char a = from[0], b = from[n / 2], c = from[n - 1];
      to[0] = a;
      to[n / 2] = b;
      to[n - 1] = c;
    }
  }
  void addShare() { ++shareCount; }
  // Lowers the count; returns true when it reached zero.
  bool dropShare() { return --shareCount == 0; }
  // Replaces the text by a copy of the first n characters of text.
  void assign(const char* text, int64_t n);
  // Sets the stored size (characters + terminator) to s, keeping the data
  // in place when the rounded capacity does not change. The caller writes
  // the terminator.
  void setSize(int64_t s);
};

// Position type of the iterator-style edits.
struct VtStrIterator {
  VtStr* str;
  int index;
};

class VtAbstractEnv;

class VtStr {
 public:
  // Construction, assignment and release.
  VtStr() : rep(nullptr), offset(0) {}
  VtStr(const char* text);  // NOLINT: implicit by design, null gives null
  VtStr(const char* text, int n);
  // Exactly the n bytes at bytes (zero bytes included), in one allocation.
  static VtStr fromBytes(const char* bytes, int n);
  // Sets the string to exactly the n bytes at bytes (zero bytes included).
  // A block that no other string shares is reused when the text fits it.
  VtStr& assignBytes(const char* bytes, int n) {
    if (rep && rep->shareCount == 1 && n >= 0 && rep->fitsInPlace(int64_t(n) + 1)) {
      rep->assignInPlace(bytes, n);
      offset = 0;
      return *this;
    }
    return assignNewBlock(bytes, n);
  }
  VtStr(const VtStr& other);
  VtStr(VtStr&& other) noexcept;
  ~VtStr() { release(); }
  VtStr& operator=(const VtStr& other);
  VtStr& operator=(VtStr&& other) noexcept;
  VtStr& operator=(const char* text);

  // Access and length. A null string reads as "".
  bool isNull() const { return rep == nullptr; }
  int length() const { return rep ? int(rep->size - 1 - offset) : 0; }
  int byteCount() const { return length() + 1; }
  const char* chars() const { return rep ? rep->data + offset : ""; }
  char& operator[](int i);  // copy-on-write first
  char operator[](int i) const { return chars()[i]; }
  bool isValidIndex(int i) const { return i >= 0 && i < length(); }
  char* dupChars() const;  // caller frees with delete[]
  bool isEmpty() const { return length() == 0; }

  // Block sharing, for callers that want to see it (and for tests).
  int shareCount() const { return rep ? rep->shareCount : 0; }
  bool sharesBlockWith(const VtStr& other) const { return rep && rep == other.rep; }

  // Comparison. Null equals only null (or a null pointer); "" equals only "".
  bool operator==(const char* text) const;
  bool operator==(const VtStr& other) const;
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator!=(const VtStr& other) const { return !(*this == other); }
  int compare(const char* text) const;
  int compareN(const char* text, int n) const;
  int compareStart(const char* text) const;
  int compareNoCase(const char* text, int n) const;
  int compareNoCase(const char* text) const;
  int compareStartNoCase(const char* text) const;
  bool endsWith(const VtStr& other) const;

  // Search; positions count from the string's first character.
  bool findChar(char c, int* pos) const;
  bool findLast(char c, int* pos) const;
  int lastIndexOf(char c) const;  // 2147483647 when absent
  bool findNth(char c, int n, int* pos) const;
  bool findText(const char* text, int* pos) const;
  int count(char c) const;
  int countTrailingSlashes() const;

  // Conversions of the whole string; true on success.
  bool toLong(long* v) const;
  bool toInt(int* v) const;
  bool toHexInt(int* v) const;
  bool toDouble(double* v, bool allowNonFinite = false) const;
  bool toFloat(float* v, bool allowNonFinite = false) const;
  bool toBool(bool* v) const;

  // New strings made from this one.
  VtStr right(int n) const;   // shares the block
  VtStr tail(int pos) const;  // shares the block
  VtStr left(int n) const;    // padded with spaces when n > length
  VtStr chop(int n) const;
  VtStr sub(int pos, int n) const;
  VtStr token(const char* delims) const;
  VtStr without(int pos, int n) const;

  // Editing in place (copy-on-write first); each returns *this.
  VtStr& toUpper();
  VtStr& toLower();
  VtStr& setAt(int i, char c);
  VtStr& insert(int pos, const char* text);
  VtStr& insert(int pos, const char* text, int n);
  VtStrIterator insert(VtStrIterator at, char c);
  VtStr& operator+=(const char* text);
  VtStr& operator+=(const VtStr& text);
  VtStr& operator+=(char c);
  VtStr& appendFill(int n, char c);
  VtStr& prependFill(int n, char c);
  VtStr& appendField(const char* text, int width);
  VtStr& resize(int n);
  VtStr& remove(int pos, int n);
  VtStrIterator erase(VtStrIterator at);
  VtStrIterator erase(VtStrIterator first, VtStrIterator last);
  VtStr& removeText(const char* text);
  VtStr& replace(int pos, int n, const char* text);
  VtStr& replaceFirst(const char* pattern, const char* text);
  VtStr& replaceAll(const char* pattern, const char* text);
  VtStr& removeWhiteSpace();
  VtStr& trimRight();
  VtStr& trimLeft(bool stopAtLineEnd = false);
  VtStr& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  VtStr& appendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  VtStr takeLine();
  // The first line, without its line end, taken off the string (a string
  // without a line end is returned whole and becomes null).
  VtStr popLine() { return takeLine(); }
  VtStr takeToken(const char* delims);

  // Streams.
  std::istream& getLine(std::istream& in);  // null at the end of input
  std::istream& readWord(std::istream& in);
  std::istream& read(std::istream& in, int n, char delim);
  std::ostream& print(std::ostream& out) const;  // null: bad state, nothing written

  // Text layout and numbered names (VtTextLayout.cpp).
  VtStr& removeIndent();
  // The leading white space that every non-empty line shares, removed.
  VtStr& removeCommonIndent() { return removeIndent(); }
  bool findDigit(int* pos) const;
  bool leadingNumber(int* value, int* digits) const;
  VtStr& splitTrailingNumber(int* number, const VtStr& src);

  // Environment references and collation (VtEnv.cpp, VtStrMatcher.cpp).
  VtStr& expandEnv();
  VtStr& expandEnv(VtAbstractEnv& env);
  VtStr& expandEnvKeepSlash();
  VtStr& expandEnvKeepSlash(VtAbstractEnv& env);
  bool collapseEnv(const VtStr& name);
  bool collapseEnv(const VtStr& name, VtAbstractEnv& env);
  int collate(const char* text) const;
  VtStr& escapeRegex();

  // Value parsing (VtStrParse.cpp). Each parse function first removes the
  // leading white space (newlines included), then cuts its item off the
  // front and leaves the rest; on failure only the white space is gone.
  // Forms without a handler report to the process-wide chain.
  bool parseToken(const char* delims, VtStr& out, VtExceptionHandler& handler);
  bool parseDouble(double* v, bool report, VtExceptionHandler& handler);
  bool parseDouble(double* v, bool report);
  bool parseFloat(float* v, VtExceptionHandler& handler);
  bool parseFloat(float* v);
  // Three floats; "Invalid X component" (Y, Z) follows the number's own message.
  // The point members are defined beside VtPoint, in toolkit/math/.
  bool parsePoint(struct VtPoint* p, VtExceptionHandler& handler);
  bool parsePoint(struct VtPoint* p);
  // Points until only white space is left, each appended as a new VtPoint
  // that the list's owner frees.
  bool parsePoints(class VtDoubleLinkedList& list);
  bool parseInt(int* v, VtExceptionHandler& handler);
  bool parseInt(int* v);
  bool parseLong(long* v, VtExceptionHandler& handler);
  bool parseLong(long* v);
  // Base from the prefix: "0x" hexadecimal, a leading 0 octal.
  bool parseUnsigned(unsigned long* v);
  bool parseUnsigned(int* v);
  bool parseBool(bool* v);
  VtStr parseIdentifier(VtExceptionHandler& handler);  // null on failure
  VtStr parseIdentifier();
  bool parseColor(int* v);
  bool parseTimecodeRate(int* code, VtExceptionHandler& handler);
  bool parseTimecodeRate(int* code);
  bool expect(const char* text, VtExceptionHandler& handler);
  bool expect(const char* text);
  // Text between two quote characters, with \<quote> and \\ undone.
  bool parseQuoted(char quote, VtStr& out, VtExceptionHandler& handler);
  bool parseQuotedString(VtStr& out, VtExceptionHandler& handler);
  bool parseQuoted(VtStr& out);  // single quotes, global chain
  // The text before the first c (no white space removal); c stays.
  bool parseUntil(char c, VtStr& out);
  void skipLine();
  void skipBlanks(bool skipComments, bool stopAtLineEnd);
  void skipBlanks(bool skipComments);
  int identifierLength() const;
  // Begins with '-' and is not as a whole a number: "-v" and "-", not "-5".
  bool isOption() const;
  // Inserts every byte written to the list before position pos.
  VtStr& insertChunks(int pos, VtChunkList& list);

 private:
  VtStr& assignNewBlock(const char* bytes, int n);
  // Gives up a shared block for a private copy of the visible characters.
  void makeUnique();
  // Sets the visible length to n (block must be unshared); writes the terminator.
  void setLength(int64_t n);
  // Releases the block; the string becomes null.
  void release();
  // Ensures a private block exists (a null string becomes "").
  void makeWritable();
  // Removes n characters at the front following the offset rule.
  void removeFront(int n);

  VtStrRep* rep;
  int64_t offset;
};

bool operator==(const char* text, const VtStr& s);
bool operator!=(const char* text, const VtStr& s);
bool operator<(const VtStr& a, const VtStr& b);
bool operator<(const VtStr& a, const char* b);
bool operator<(const char* a, const VtStr& b);
bool operator>(const VtStr& a, const VtStr& b);
bool operator>(const VtStr& a, const char* b);
bool operator>(const char* a, const VtStr& b);
bool operator<=(const VtStr& a, const VtStr& b);
bool operator<=(const VtStr& a, const char* b);
bool operator<=(const char* a, const VtStr& b);
bool operator>=(const VtStr& a, const VtStr& b);
bool operator>=(const VtStr& a, const char* b);
bool operator>=(const char* a, const VtStr& b);

VtStr operator+(const VtStr& a, const VtStr& b);
VtStr operator+(const VtStr& a, const char* b);
VtStr operator+(const char* a, const VtStr& b);

// The base-10 int at the front of text (after white space), when it is a
// whole word: it ends at white space or the end of the text, so that "1e38"
// or "2.5" is no 1 or 2, and it lies within the int range. Nothing is
// reported; what follows the word is left to the caller.
bool VtLeadingWholeInt(const VtStr& text, int* v);

std::istream& operator>>(std::istream& in, VtStr& s);
std::ostream& operator<<(std::ostream& out, const VtStr& s);
