/*
 * Splits a character stream into tokens by peeking at a character before taking it, so unread text
 * stays in the stream buffer. readToken lets skipSpace pass blanks, comments and line ends, then
 * yields a newline token, an end-of-section token, an operator, a quoted string or a word from
 * readWord. Two flags carry state between calls: atLineStart merges line ends and shows where a
 * ':' opens a section, and sectionPending tells that a section is open. readRestOfLine bypasses
 * the tokens for free text but updates atLineStart, so both kinds of call can be mixed.
 */
#include "interchange/VaASFTokenizer.h"

#include <istream>
#include <streambuf>

#include "toolkit/VtExceptionHandler.h"

const char* const VaASFNewlineToken = "\n";
const char* const VaASFEndOfSectionToken = "\x01";

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

// A zero byte is no text: it separates tokens like a blank, so that no
// token holds one (they are handled as C strings). Vertical tab and form
// feed are white space like the blank.
bool isSeparator(int c) {
  // Brackets and commas count as blanks, so "(rx,ry)" reads as the two words rx and ry.
  return c == ' ' || c == '\t' || c == '\r' || c == '(' || c == ')' || c == ',' || c == 0 || c == '\v' ||
         c == '\f';
}

void putToken(char* buffer, int size, const char* text) {
  if (size <= 0) return;
  int i = 0;
  for (; text[i] && i < size - 1; ++i) buffer[i] = text[i];
  buffer[i] = 0;
}

}  // namespace

VaASFTokenizer::VaASFTokenizer(std::istream* s) : stream(s) {}

int VaASFTokenizer::peekChar() {
  std::streambuf* buf = stream->rdbuf();
  int c = buf ? buf->sgetc() : kEnd;
  // Reading the buffer directly leaves the stream's state bits alone, so end of file is set by
  // hand for atEnd to see it.
  if (c == kEnd) stream->setstate(std::ios_base::eofbit);
  return c;
}

int VaASFTokenizer::takeChar() {
  std::streambuf* buf = stream->rdbuf();
  int c = buf ? buf->sbumpc() : kEnd;
  if (c == kEnd) stream->setstate(std::ios_base::eofbit);
  return c;
}

bool VaASFTokenizer::atEnd() const { return stream->eof(); }

bool VaASFTokenizer::isWordEnd(int c) const {
  if (c == kEnd || isSeparator(c)) return true;
  switch (c) {
    case '\n':
    case '\v':
    case '\f':
    case '#':
    case '<':
    case '>':
      return true;
    case '/':
    case '*':
      return operatorTokens;
    default:
      return false;
  }
}

// Rewrites a message already on the chain, so the error must be reported first; otherwise an older
// entry would get the line number.
void VaASFTokenizer::addLinePrefix(int offset) {
  if (noLinePrefix) return;
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  VtExceptionHandler::Entry* newest = chain.newestEntry();
  if (!newest) return;
  VtStr text;
  text.format("Line %d:  ", lineNumber + offset);
  text += newest->message();
  chain.setNewestMessage(text);
}

bool VaASFTokenizer::skipSpace(bool stopAtNewline) {
  bool passed = false;
  for (;;) {
    int c = peekChar();
    if (c == kEnd) return passed;
    if (isSeparator(c)) {
      takeChar();
      continue;
    }
    if (c == '#') {
      // The comment takes its line end with it and so counts as one line, like a bare newline.
      do c = takeChar();
      while (c != kEnd && c != '\n');
    } else if (c == '\n') {
      takeChar();
    } else {
      return passed;
    }
    ++lineNumber;
    passed = true;
    if (stopAtNewline) return true;
  }
}

void VaASFTokenizer::readWord(char* buffer, int size) {
  if (size <= 0) return;
  buffer[0] = 0;
  if (size == 1) return;
  // The first character is taken untested, so a call makes progress even on one that would end a
  // word. "a<b" gives a, < and b.
  int c = takeChar();
  if (c == kEnd) return;
  int n = 0;
  buffer[n++] = char(c);
  if (c != '<' && c != '>') {
    while (n < size - 1) {
      c = peekChar();
      if (isWordEnd(c)) break;
      buffer[n++] = char(takeChar());
    }
  }
  buffer[n] = 0;
}

void VaASFTokenizer::readToken(char* buffer, int size) {
  if (size <= 0) return;
  buffer[0] = 0;
  if (skipSpace(false)) {
    // Line ends met while atLineStart is already set are passed silently, so blank lines at the
    // top of the input yield no newline token.
    const bool wasAtLineStart = atLineStart;
    atLineStart = true;
    if (!wasAtLineStart) {
      putToken(buffer, size, VaASFNewlineToken);
      return;
    }
  }
  int c = peekChar();
  if (c == kEnd) return;
  if (atLineStart && c == ':') {
    // The ':' is not taken here: the next call meets it again with sectionPending clear and
    // returns the keyword. Lines ":a" and ":b" give :a, newline, 0x01, :b.
    if (sectionPending) {
      sectionPending = false;
      putToken(buffer, size, VaASFEndOfSectionToken);
      return;
    }
    sectionPending = true;
  }
  if (operatorTokens && (c == '/' || c == '*')) {
    takeChar();
    atLineStart = false;
    putToken(buffer, size, c == '/' ? "/" : "*");
    return;
  }
  if (c == '"') {
    // The token keeps its quotes. A quote after a backslash does not close it, and an unclosed
    // string stops before the line end.
    int n = 0;
    int previous = 0;
    while (n < size - 1) {
      c = peekChar();
      if (c == kEnd || c == '\n') break;
      // A zero byte cannot stand in a C-string token: it is dropped, and the
      // text goes on to its closing quote.
      if (c == 0) {
        takeChar();
        continue;
      }
      buffer[n++] = char(takeChar());
      if (c == '"' && n > 1 && previous != '\\') break;
      previous = c;
    }
    buffer[n] = 0;
    return;
  }
  readWord(buffer, size);
  atLineStart = false;
}

void VaASFTokenizer::readTokenSkippingNewlines(char* buffer, int size) {
  // With size 0 nothing is written to the buffer, so it must not be examined.
  do readToken(buffer, size);
  while (size > 1 && VaASFIsNewline(buffer));
}

bool VaASFTokenizer::readRestOfLine(VtStr& result, bool countLine) {
  int c = peekChar();
  if (c == kEnd || c == ':') return false;
  std::string line;
  atLineStart = false;
  for (;;) {
    c = peekChar();
    if (c == kEnd) break;
    if (c == '\n') {
      if (countLine) {
        takeChar();
        ++lineNumber;
        atLineStart = true;
      }
      break;
    }
    c = takeChar();
    if (c != 0) line.push_back(char(c));
  }
  // Every carriage return before the line end goes, so that a line reads the
  // same after it was written with its own line end.
  while (!line.empty() && line.back() == '\r') line.pop_back();
  // Blanks before a comment go with it; on a line without a comment, trailing blanks stay.
  const size_t hash = line.find('#');
  if (hash != std::string::npos) {
    line.resize(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.pop_back();
  }
  result = VtStr(line.c_str(), int(line.size()));
  return true;
}

VtDArray<VtStr> VaASFReadLineTokens(VaASFTokenizer& tokenizer) {
  VtDArray<VtStr> tokens;
  char token[VaASFTokenSize];
  for (;;) {
    tokenizer.readToken(token, sizeof token);
    // An empty quoted string arrives as its two quotes, so it is not mistaken for the end of
    // input.
    if (!token[0] || VaASFIsNewline(token)) break;
    tokens.append(VtStr(token));
  }
  return tokens;
}
