/*
 * Changes the prefix first and the suffix on that result, so the suffix test sees the already
 * altered text, while the exemption lookup uses the original name.
 */
#include "toolkit/VtRenameRule.h"

VtStr VtRenameRule::apply(const VtStr& name) const {
  if (name.isNull() || kept.count(text(name))) return name;
  std::string s = text(name);
  if (changesPrefix()) {
    const std::string from = text(prefixFrom);
    if (from.empty())
      s = text(prefixTo) + s;
    else if (s.compare(0, from.size(), from) == 0)
      s = text(prefixTo) + s.substr(from.size());
  }
  if (changesSuffix()) {
    const std::string from = text(suffixFrom);
    if (from.empty())
      s += text(suffixTo);
    else if (s.size() >= from.size() && s.compare(s.size() - from.size(), from.size(), from) == 0)
      s = s.substr(0, s.size() - from.size()) + text(suffixTo);
  }
  // Reached, for instance, when "tmp" loses the prefix "tmp" to an empty replacement.
  if (s.empty()) return name;
  return VtStr(s.c_str(), int(s.size()));
}
