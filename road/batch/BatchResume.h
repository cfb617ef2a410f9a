#pragma once
// The record of a completed run that --resume reads: what it holds (the
// steps, range, options, files and the version, the project and exports as
// the run left them), where it lies, and the exports a run writes.
#include <string>
#include <vector>

struct BatchOptions;

// The record a completed run leaves beside the project, and whether it
// says that the project as it now is, and the exports as they now are,
// were written by a run of this version with these steps, range, options
// and calibration file.
std::string batchRecordPath(const std::string& project);
bool batchRunRecorded(const std::string& project, const std::string& name, const BatchOptions& options);
bool writeBatchRecord(const std::string& project, const std::string& name, const BatchOptions& options);
// The exports the steps write for the take named name.
std::vector<std::string> batchExportPaths(const std::string& project, const std::string& name,
                                          const BatchOptions& options);
