#pragma once
// The files the camera sets of a project read their frames from: the local
// channel files of a take's cameras, a movie, the image files of an image
// sequence. A project may open while some are gone (an incomplete take);
// the operator is told once, when it opens, instead of by the first job
// that fails.
#include "setup/CameraSet.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// The text of the one warning that lists the sets' source files that are
// missing and those that cannot be read (a folder on the way or the file
// shuts the user out); null when all are there. Files read from acquisition
// hosts are not looked at.
VtStr missingSourceFilesWarning(const VtDArray<CameraSet*>& sets);
