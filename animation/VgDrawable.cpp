/*
 * Clears a drawable's marker at destruction and prints its name for diagnostics.
 */
#include "animation/VgDrawable.h"

VgDrawable::~VgDrawable() {
  name = VtStr();
  marker_ = 0;
}

std::ostream& VgDrawable::print(std::ostream& out) const {
  out << "drawable name = [";
  if (name.isNull())
    out << "NULL";
  else
    out << name.chars();
  out << "]";
  return out;
}
