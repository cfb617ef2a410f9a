#pragma once
// The folder layout of captures inside the data folder: the folders from
// which the default file names of a capture project are built, the search
// for a problem specification, the choice of the scaling folder and the
// completion of a project name. The names are computed on every call and
// never create a folder or a file; the null string means that no name can
// be formed.
#include <iosfwd>

#include "capture/VhSetupLevel.h"
#include "toolkit/VtStr.h"

class VhProject;
class VtAbstractEnv;

// The data folder without its trailing '/'.
VtStr VhDataRoot();
VtStr VhCaptureTmpDir();  // with a trailing '/'
VtStr VhSubjectRoot();    // without one
VtStr VhMarkerDir();
// folder + relativePath (which starts with '/') for the first of the folder
// and its ancestors where that exists; null when none does.
VtStr VhFindInAncestors(const VtStr& folder, const VtStr& relativePath);
// The entry when set; else "/probspec/<problem>.psp" below the folder or
// one of its ancestors.
VtStr VhFindProblemSpecFile(const VtStr& entry, const VtStr& folder, const VtStr& problemName);
// The project path for a name the user typed: a name starting with '.' or
// '/' as it is; else with ".prj", absolute when it exists in the working
// folder, otherwise in the capture data folder.
VtStr VhResolveProjectPath(const VtStr& name);
// The folder and the file name joined after ZENTU_SCALING_PATH_STYLE:
// "flat" (or unset) directly, "match_capture" in the sub-folders below the
// folder that the capture's raw data has below the capture data folder. An
// unknown value is reported on errors and the flat form used.
VtStr VhScalingPath(const VhProject& project, const VtStr& folder, const VtStr& fileName, VtAbstractEnv& env,
                    std::ostream& errors);
