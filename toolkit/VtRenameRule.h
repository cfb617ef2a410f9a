#pragma once
// A rule that renames bones and channels: names it leaves alone, a prefix
// pair and a suffix pair.
#include <set>
#include <string>

#include "toolkit/VtStr.h"

class VtRenameRule {
 public:
  VtRenameRule() = default;
  VtRenameRule(const VtStr& prefixFrom, const VtStr& prefixTo, const VtStr& suffixFrom, const VtStr& suffixTo)
      : prefixFrom(prefixFrom), prefixTo(prefixTo), suffixFrom(suffixFrom), suffixTo(suffixTo) {}

  // Whether the rule changes anything (a pair whose two texts differ).
  bool changesPrefix() const { return !(text(prefixFrom) == text(prefixTo)); }
  bool changesSuffix() const { return !(text(suffixFrom) == text(suffixTo)); }

  // A null name or one left alone comes back unchanged. A changing prefix
  // pair with an empty "from" prepends "to"; otherwise a name beginning
  // with "from" has it replaced by "to". Then the same for the suffix at
  // the end. An empty result gives the name unchanged.
  VtStr apply(const VtStr& name) const;

  void leaveAlone(const VtStr& name) { kept.insert(std::string(name.chars())); }

  std::set<std::string> kept;
  VtStr prefixFrom, prefixTo, suffixFrom, suffixTo;

 private:
  static std::string text(const VtStr& s) { return std::string(s.chars(), size_t(s.length())); }
};
