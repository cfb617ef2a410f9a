#pragma once
// The toolkit's file-system layer: path texts (never touching the disk),
// file queries, checks that explain a failure on the error chain, file and
// folder operations, and directory listings.
//
// Paths are written with '/'; VtBaseName and VtDirName also accept '\\'.
// Access tests use the real user's rights; type tests follow symbolic links.
#include <cstdint>
#include <cstdio>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VtExceptionHandler;

// A file reference that remembers the file's modification time when it was
// last read, so that a change on disk can be noticed.
class VtPath {
 public:
  VtPath() : modTime(0) {}
  VtPath(const VtStr& p) : path(p), modTime(0) {}  // NOLINT: implicit by design
  VtPath(const VtPath&) = default;
  VtPath& operator=(const VtPath&) = default;
  ~VtPath() {
    path = VtStr();
    modTime = 0;
  }

  // False for a null path; else whether the file's time differs from modTime.
  bool hasChanged(bool tryCompressed) const;
  // Stores the file's current modification time and returns it.
  int64_t update(bool tryCompressed);

  VtStr path;
  int64_t modTime;  // seconds since the epoch; 0 when none was read
};

template <>
struct VtBytewiseMovable<VtPath> : std::true_type {};

// What a listing knows of one entry while it filters and sorts.
struct FileStats {
  int64_t modTime;
  int32_t isDirectory;
};

// ---- Path texts -------------------------------------------------------------

// dir + name, with one '/' between them. An empty or null dir gives name.
VtStr VtJoinPath(const VtStr& dir, const VtStr& name);
VtStr VtJoinPathExt(const VtStr& dir, const VtStr& base, const VtStr& ext);
// The last component ('/usr/lib/' gives 'lib'); null for a null or empty path.
VtStr VtBaseName(const VtStr& path);
// Everything before the last separator ("/" for a leading one); null for a
// null or empty path, "/" itself and a path without separator.
VtStr VtDirName(const VtStr& path);
// 'dir/file.tar.gz' gives 'dir', 'file.tar' and 'gz'; any output may be null.
void VtSplitPath(const VtStr& path, VtStr* dir, VtStr* base, VtStr* ext);
// The absolute, normalised path against dir (the working directory when dir
// is null; a relative dir is taken against the working directory).
VtStr VtAbsolutePath(const VtStr& path, const VtStr& dir = VtStr());
bool VtIsAbsolutePath(const VtStr& path);
// The path as a file in the folder names it, so that the folder can move
// with what it holds: relative to the folder when the path lies inside it
// ('/d/take/cam1.chn' in '/d/take' gives 'cam1.chn'), else as it is (also
// a relative path, and any path for a null folder). Both are compared as
// normalised texts; nothing on the disk is read.
VtStr VtPathInFolder(const VtStr& path, const VtStr& folder);
// What a file in the folder means by the path: a relative path is taken
// against the folder (a null folder leaves it), others stay as they are.
VtStr VtPathFromFolder(const VtStr& path, const VtStr& folder);
// The name without a trailing ".gz" or ".Z"; the suffix found (or null) goes
// to suffix. Names shorter than three characters are left, suffix untouched.
VtStr VtStripCompressionSuffix(const VtStr& name, VtStr* suffix = nullptr);
// True when name ends in ".Z", ".gz" or ".jpeg" after at least one other
// character; ext receives "Z", "gz" or "jpeg".
bool VtCompressionExtension(const VtStr& name, VtStr* ext = nullptr);

// ---- Queries ----------------------------------------------------------------

bool VtFileExists(const char* path);
// The system says there is no such entry. A path the existence test cannot
// see because a folder on the way may not be searched is not missing: that
// is a matter of access.
bool VtFileIsMissing(const char* path);
bool VtFileIsReadable(const char* path);
bool VtFileIsWritable(const char* path);
bool VtFileIsExecutable(const char* path);
bool VtPathExists(const VtStr& path, bool tryCompressed = false);
bool VtPathIsReadable(const VtStr& path, bool tryCompressed = false);
bool VtPathIsWritable(const VtStr& path, bool tryCompressed = false);
// path when it exists, else path + ".gz", else path + ".Z" when that exists,
// else path.
VtStr VtFindCompressedFile(const VtStr& path);
bool VtIsDirectory(const char* path);
bool VtIsNamedPipe(const char* path);
// A regular file or a directory.
bool VtIsFileOrDirectory(const char* path);
int64_t VtFileSize(const char* path);  // 0 when the status cannot be read
// 0 when the file cannot be opened for reading or its status cannot be read.
int64_t VtFileModTime(const VtStr& path, bool tryCompressed = false);

// What tells one version of a file from another: its file (a save through a
// temporary makes a new one), its size and its modification time. Two reads
// compare equal while nobody wrote the file; a missing file has exists false.
struct VtFileIdentity {
  bool exists = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modifiedNs = 0;
  bool operator==(const VtFileIdentity& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modifiedNs == o.modifiedNs;
  }
  bool operator!=(const VtFileIdentity& o) const { return !(*this == o); }
};
// The identity of the file that path names, links followed.
VtFileIdentity VtIdentifyFile(const VtStr& path);

// ---- Checks that report -----------------------------------------------------
// True when the file can be used; otherwise the reasons are on the handler,
// newest first (the process-wide handler for the forms without one).

// Every reader of a path that a document or the user names goes through
// these: only a regular file passes. A named pipe, a socket, a device or a
// directory is refused with one message naming the path and what it is
// ("<path> is a named pipe."), before anything could wait on it.
bool VtCheckReadable(const VtStr& path, VtExceptionHandler& handler);
bool VtCheckReadable(const VtStr& path);
// The check and the open in one: a descriptor (close-on-exec) of the
// regular file the path names, or -1 with the check's reasons on the
// handler; its size goes to *size when given. The kind is judged on the
// opened file, so that nothing put in the file's place after a check is
// read, and the open never waits (the descriptor keeps O_NONBLOCK, which a
// regular file's reads ignore).
//
// A reader with words of its own for a missing or unreadable file asks
// for VT_KIND_REASONS: only the refusal of what is no regular file, or of
// a file the user may not read (whose cause its words would not give),
// then goes on the handler.
enum VtReadReasons { VT_ALL_REASONS, VT_KIND_REASONS };
int VtOpenReadableFile(const VtStr& path, VtExceptionHandler& handler, VtReadReasons reasons = VT_ALL_REASONS,
                       uint64_t* size = nullptr);
// What a file of that mode is, for messages: "directory", "named pipe",
// "socket", "device" or "special file"; null for a regular file.
const char* VtFileKindName(unsigned mode);
bool VtCheckWritable(const VtStr& path, VtExceptionHandler& handler);
bool VtCheckWritable(const VtStr& path);

// ---- File operations --------------------------------------------------------

// Sets the modification time to now, keeping the access time; 0 on success.
int VtTouchFile(const char* path);
FILE* VtOpenCFile(const char* path, const char* mode);
bool VtCopyFile(const VtStr& src, const VtStr& dst, VtExceptionHandler& handler);
bool VtRemoveFile(const char* path);
bool VtRemoveDirectory(const char* path);
bool VtChangeDirectory(const char* path);
// The working directory; ends the process when it cannot be read.
VtStr VtCurrentDirectory();
// Creates path and its missing parents; true when path is then a directory.
// One explanation goes to message on failure.
bool VtMakeDirectories(const VtStr& path, VtStr* message = nullptr);
// Removes a directory with everything in it. Symbolic links inside are
// removed as links; what they point to is left alone. False for a path that
// is not a directory (a link to one included).
bool VtRemoveTree(const VtStr& path);

// The file a save to path replaces: symbolic links followed to the end of
// their chain, a dangling one to where it points (a relative link is read
// against its own folder); the path itself when it is no link. Null when
// the chain does not end (a loop) or a link cannot be read.
VtStr VtFollowLinks(const VtStr& path);

// A new empty file to be written in place of path and renamed over the
// file it replaces, so that a failed save never destroys the old file and
// a link stays a link: the temporary lies beside the file the links finally
// name (VtFollowLinks), whose path goes to *replaced. It has the permission
// bits of that file, or those a new file gets. Its name is hidden, and ends
// in the file's own name when keepName is set (for writers that choose a
// format by extension). Null, with the reason on handler, when the chain
// of links does not end, the file there is no regular file, or no file can
// be made in its folder: the save must then fail, since nothing writes a
// user's file in place.
VtStr VtMakeTempBeside(const VtStr& path, VtStr* replaced, VtExceptionHandler& handler,
                       bool keepName = false);
VtStr VtMakeTempBeside(const VtStr& path, VtStr* replaced);  // the process-wide handler

// Removes the temporaries that VtMakeTempBeside made for path and that a
// save killed part-way left behind: those of the user's own that no running
// process holds (the process that makes one holds it locked while it runs
// and the temporary is there), so that no save under way loses its file.
// Returns how many went.
int VtRemoveStaleTemps(const VtStr& path);

// ---- Listings ---------------------------------------------------------------

enum {
  VT_LIST_FILES = 0,  // entries that are not directories
  VT_LIST_ALL = 1,
  VT_LIST_DIRECTORIES = 2,
};
enum {
  VT_SORT_NONE = 0,    // the order the directory gives
  VT_SORT_NAME = 1,    // the locale's collation order
  VT_SORT_NEWEST = 2,  // modification time, newest first
};

// Entry names (not paths) of dir, without "." and "..", filtered by type and
// by a case-sensitive glob (which may be null), and sorted. A folder that
// cannot be read gives an empty list; then, when a handler is given, the
// reason goes on it in the words of the read check ("Insufficient access to
// read file.  Check permissions.", "File does not exist.") or as the folder
// and the system's text, so that an empty folder and an unreadable one can be
// told apart.
VtDArray<VtStr> VtListDirectory(const VtStr& dir, int type, int sort, const char* pattern,
                                VtExceptionHandler* handler = nullptr);
// Full paths of every entry below dir whose name matches the glob (null
// matches all), at any depth; a folder's contents come before the folder.
// A link back into a folder that is being searched is not followed.
VtArray<VtStr> VtFindFiles(const VtStr& dir, const char* pattern, int type);
