#pragma once
// The key-frame numbers of a project, kept ascending without repeats: the
// steps through which the key-frames dialog edits the array in place, and
// the list shows exactly its numbers in its order.
#include "toolkit/VtArray.h"

// Sorts ascending and drops repeats in place (a hand-edited project may
// hold any order).
void KeyFramesNormalize(VtDArray<int>& frames);
// The first index whose value is not less than the frame (the count when
// there is none), by binary search.
int KeyFramesLowerBound(const VtDArray<int>& frames, int frame);
// Inserts the frame at its place and returns that index; -1, and nothing
// changes, when the frame is there already.
int KeyFramesInsert(VtDArray<int>& frames, int frame);
// Removes the frame and returns whether it was there; an array left empty
// is released.
bool KeyFramesRemove(VtDArray<int>& frames, int frame);
