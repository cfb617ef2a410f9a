/*
 * Turns globs into POSIX extended expressions, compiles expressions and tests texts against them.
 * setPattern must run before matches can succeed. The compiled form belongs to the matcher, which
 * frees it on the next setPattern or on destruction.
 */
#include "toolkit/VtStrMatcher.h"

#include <regex.h>

VtStrMatcher::VtStrMatcher() : compiled(nullptr) {}

VtStrMatcher::~VtStrMatcher() { freeCompiled(); }

void VtStrMatcher::freeCompiled() {
  if (!compiled) return;
  regfree(compiled);
  delete compiled;
  compiled = nullptr;
}

VtStr VtStrMatcher::globToRegex(const VtStr& glob) {
  VtStr r(glob.chars());
  // Each step leaves what it inserted alone, so the order matters: '*'
  // becomes ".*" only after '.' has been escaped.
  r.replaceAll(".", "\\.");
  r.replaceAll("+", "\\+");
  r.replaceAll("$", "\\$");
  r.replaceAll("^", "\\^");
  r.replaceAll("*", ".*");
  r.replaceAll("?", ".");
  r.replaceAll("(", "\\(");
  r.replaceAll(")", "\\)");
  // Alternation binds loosest in an expression, so each alternative needs its own anchors. This
  // runs after '$' and '^' were escaped, which keeps the inserted ones active.
  r.replaceAll("|", "$|^");
  r.insert(0, "^");
  r += "$";
  return r;
}

void VtStrMatcher::_globToRegex() { pattern = globToRegex(pattern); }

void VtStrMatcher::setPattern(const char* text, bool isGlob, bool ignoreCase) {
  pattern = text;
  if (isGlob) _globToRegex();
  // Freed before compiling, so a pattern that fails leaves no older expression to match with.
  freeCompiled();
  regex_t* re = new regex_t;
  int flags = REG_EXTENDED | REG_NOSUB | (ignoreCase ? REG_ICASE : 0);
  if (regcomp(re, pattern.chars(), flags) != 0) {
    delete re;  // regcomp frees its own work on failure
    return;
  }
  compiled = re;
}

bool VtStrMatcher::matches(const char* text) const {
  if (!compiled || !text) return false;
  return regexec(compiled, text, 0, nullptr, 0) != REG_NOMATCH;
}

VtStr VtEscapeRegex(const VtStr& text) {
  VtStr r(text);
  static const char* const kSpecial[] = {".", "+", "$", "^", "*", "?", "(", ")"};
  static const char* const kEscaped[] = {"\\.", "\\+", "\\$", "\\^", "\\*", "\\?", "\\(", "\\)"};
  // No inserted backslash is itself in the list, so later passes leave it alone: "a.b*" becomes
  // "a\.b\*".
  for (int i = 0; i < 8; ++i) r.replaceAll(kSpecial[i], kEscaped[i]);
  return r;
}

VtStr& VtStr::escapeRegex() {
  *this = VtEscapeRegex(*this);
  return *this;
}
