#pragma once
// The batch program's work, one concern a file in road/batch/: its command
// line, the steps of the road it runs on each take (a project) with a
// window-less controller, the takes' names, the jobs that run the takes side
// by side in processes of their own, their cost, their progress, the record
// --resume reads and the summary and its JSON. Toolkit-free;
// programs/pendravine-batch.cpp is its main.
#include "road/batch/BatchCommandLine.h"
#include "road/batch/BatchCost.h"
#include "road/batch/BatchJobs.h"
#include "road/batch/BatchNames.h"
#include "road/batch/BatchProgress.h"
#include "road/batch/BatchResume.h"
#include "road/batch/BatchSteps.h"
#include "road/batch/BatchSummary.h"
#include "road/batch/BatchTake.h"

// The whole program: 0 every take succeeded, 1 some failed, 2 a wrong
// command line or an output that cannot be written, 130 stopped by SIGINT,
// SIGTERM or SIGHUP.
int runBatch(int argc, const char* const* argv);
