#pragma once
// The token reader shared by the ASF skeleton and AMC motion readers: plain
// words, quoted strings, one newline token per run of line ends and an
// end-of-section token before every section keyword (a ':' word at the
// start of a line) but the first. It counts lines so that readers can put
// the line number in front of their messages, and it reads the stream one
// character at a time without seeking.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// The newline token and the end-of-section token (the single byte 0x01);
// readers compare tokens with them by strcmp.
extern const char* const VaASFNewlineToken;
extern const char* const VaASFEndOfSectionToken;

// Buffer sizes the readers use for names and for general tokens.
constexpr int VaASFNameTokenSize = 81;
constexpr int VaASFTokenSize = 1025;

class VaASFTokenizer {
 public:
  explicit VaASFTokenizer(std::istream* stream);
  ~VaASFTokenizer() {}

  // Unless noLinePrefix, puts "Line %d:  " (lineNumber + offset) in front of
  // the newest message of the process-wide chain.
  void addLinePrefix(int offset);

  // The next token into buffer (size bytes, terminator included; a longer
  // token is cut). The empty token marks the end of the input, where the
  // stream's end-of-file state is set.
  void readToken(char* buffer, int size);
  void readTokenSkippingNewlines(char* buffer, int size);

  // The rest of the current line without its comment; false (result left
  // alone) before a ':' line or at the end of the input. Without countLine
  // the line end stays for the next readToken to report and count.
  bool readRestOfLine(VtStr& result, bool countLine);

  // The two steps of readToken, also used alone.
  void readWord(char* buffer, int size);
  bool skipSpace(bool stopAtNewline);

  bool atEnd() const;

  std::istream* stream;
  int lineNumber = 1;
  bool atLineStart = true;
  bool sectionPending = false;
  bool operatorTokens = false;
  bool noLinePrefix = false;
  float version = 1.1f;

 private:
  int peekChar();
  int takeChar();
  bool isWordEnd(int c) const;
};

// Every token up to the next newline token (not included) or the end of the
// input.
VtDArray<VtStr> VaASFReadLineTokens(VaASFTokenizer& tokenizer);

inline bool VaASFIsNewline(const char* token) { return token[0] == '\n' && token[1] == 0; }
inline bool VaASFIsEndOfSection(const char* token) { return token[0] == 1 && token[1] == 0; }
