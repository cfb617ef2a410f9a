#pragma once
// The names of the takes a run is given: the names their exports get, the
// refusal of a project given twice, and the folder a path lies in.
#include <string>
#include <vector>

// The names the takes' exports get: each project's base name without its
// extension; names two projects share take as many of their folders' names
// in front ("_" between) as they need to differ over the whole list.
std::vector<std::string> batchTakeNames(const std::vector<std::string>& projects);
// Empty when no project is given twice (the same file by any path), else
// the reason.
std::string batchDuplicateProject(const std::vector<std::string>& projects);

namespace batch {
// The folder of the path, "." when it names none.
std::string folderOf(const std::string& path);
}  // namespace batch
