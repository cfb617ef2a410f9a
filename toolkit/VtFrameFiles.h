#pragma once
// Numbered image sequences: the files of a folder whose names follow a
// pattern in which one '#' stands for the frame number ("#.rgb" for 1.rgb,
// 2.rgb, ..., "img#.jpg" for img0001.jpg, ...).
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// The names matching the pattern, in frame order, from frame first (-1: the
// smallest present) up to last (-1: no bound), every step'th frame. Fills
// names and frames (each when given) and returns the count. A pattern
// without exactly one '#' is told on standard error and gives 0; the arrays
// are left unchanged when nothing matches.
int VtFindFrameFiles(const char* folder, const char* pattern, int first, int last, int step,
                     VtDArray<VtStr>* names, VtDArray<int>* frames);

// Sorts keys[lo..hi] (order 0 ascending, 1 descending) with the array
// quicksort, moving the values at the same indexes with them.
void VtSortByIntKeys(VtArray<int>& keys, VtArray<VtStr>& values, int order, int lo, int hi);
