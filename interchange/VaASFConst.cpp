/*
 * Writes attribute and constant lists as blank-separated text, skipping null entries; an empty
 * list still yields its keyword.
 */
#include "interchange/VaASFConst.h"

#include <ostream>

#include "interchange/VaASFSkeleton.h"

void VaASFWriteAttributes(std::ostream& out, const VtArray<VaASFAttr*>& attributes) {
  out << "attr";
  for (const VaASFAttr* a : attributes)
    if (a) out << ' ' << a->name.chars();
}

void VaASFWriteConstants(std::ostream& out, const VtArray<VaASFConst*>& constants) {
  out << "const";
  for (const VaASFConst* c : constants) {
    if (!c) continue;
    out << ' ' << c->name.chars() << ' ';
    // The kind test must come before the cast, since static_cast does not check the object's real
    // type.
    if (c->isString())
      out << '"' << static_cast<const VaASFStrConst*>(c)->value.chars() << '"';
    else if (c->isBoolean())
      out << '"' << (static_cast<const VaASFBooleanConst*>(c)->value ? "true" : "false") << '"';
    else if (c->isFloat())
      VaASFWriteFixed(out, 9, static_cast<const VaASFFloatConst*>(c)->value);
  }
}
