#pragma once
// One skin entry of a version-2 ASF skeleton: the skin file, the names that
// link it to the skeleton, its length unit and the rules that turn its body
// names into bone names. The animation file keeps these records too.
#include "interchange/VaASFUnit.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"

struct VaASFSkin {
  VtStr name;
  VtStr link;
  VaASFUnit units{1.0f, true, 2};  // centimetres unless the entry says otherwise
  VtStr prefixSource;
  VtStr prefixTarget;
  VtStr suffixSource;
  VtStr suffixTarget;
  VtPath path;  // absolute

  // Sets the path and refreshes its file stamp.
  void setPath(const VtStr& absolutePath) {
    path = VtPath(absolutePath);
    path.update(true);
  }
};
