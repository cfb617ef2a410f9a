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
