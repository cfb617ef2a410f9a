#pragma once
// What File > Import Animation... loads beside the solve: the animation
// description a file gives, by its extension.
#include "motion/VaAnimData.h"
#include "toolkit/VtStr.h"

// ".bvh" and ".htr" as themselves; ".asf" with the ".amc" of the same name
// when there is one; ".amc" with the ".asf" of the same name when there is
// one (else the skeleton the motion names); ".anm" read as the animation
// description it is. Case does not matter. False, with the reason on the
// process-wide chain, for a file that is not readable, another extension or
// a description that does not read.
bool animationDescriptionForFile(const VtStr& path, VaAnimData& out);

// Whether the description is an AMC motion that has no skeleton to be read
// with: no ".asf" of its name beside it, and a header that names no ASF
// file and holds none (public motion libraries ship one skeleton for many
// motions, under another name). File > Import Animation... then asks for
// the skeleton, in the AMC's folder among its ".asf" files.
bool animationNeedsSkeleton(const VaAnimData& description);
