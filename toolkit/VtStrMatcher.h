#pragma once
// Tests texts against a POSIX extended regular expression, or against a
// shell-style file pattern (glob) that is turned into such an expression.
#include "toolkit/VtStr.h"

struct re_pattern_buffer;

class VtStrMatcher {
 public:
  VtStrMatcher();
  virtual ~VtStrMatcher();
  VtStrMatcher(const VtStrMatcher&) = delete;
  VtStrMatcher& operator=(const VtStrMatcher&) = delete;

  // Stores and compiles the pattern (a glob is converted first). A pattern
  // that does not compile leaves no compiled expression, silently.
  void setPattern(const char* text, bool isGlob, bool ignoreCase);
  // A matcher without a compiled expression matches nothing.
  virtual bool matches(const char* text) const;

  // The expression text after any glob conversion.
  const VtStr& expression() const { return pattern; }
  bool isCompiled() const { return compiled != nullptr; }

  // The expression a glob stands for: '*.c|*.h' gives ^.*\.c$|^.*\.h$.
  static VtStr globToRegex(const VtStr& glob);

 private:
  void _globToRegex();
  void freeCompiled();

  VtStr pattern;
  re_pattern_buffer* compiled;
};

// A copy of the text with a backslash before every '.', '+', '$', '^', '*',
// '?', '(' and ')', so that it can be embedded literally in an expression.
VtStr VtEscapeRegex(const VtStr& text);
