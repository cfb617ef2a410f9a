#pragma once
// Small wrappers around the operating system: the temporary folder, the
// program's own path, finding and starting programs, user and host names,
// process and processor queries, error texts and a short sleep.
//
// Programs are always started from an argument vector (never through a
// shell), so no character of a file name can become a command.
#include <sys/types.h>

#include <vector>

#include "toolkit/VtStr.h"

// The folder of the log file, the crash reports and the compression pipes:
// $TMPDIR when it names an absolute folder, else "/var/tmp". No trailing '/'.
VtStr VtTempDir();
// The path of the running program file; null when it cannot be read.
VtStr VtExecutablePath();
// The status can be read, it is a regular file and its owner may execute it.
bool VtIsExecutableFile(const char* path);
// The first PATH entry under which name is an executable regular file; null
// when PATH is unset or nothing is found.
VtStr VtFindInPath(const char* name);
// The first PATH entry under which name exists and may be executed (a
// searchable folder of that name counts too); the full path goes to fullPath.
bool VtFindProgram(const char* name, VtStr* fullPath = nullptr);
// Runs a shell command in a new konsole or rxvt window in the background; the
// window stays open until the user presses Enter. Title and name may be null.
void VtRunInTerminal(const char* command, const char* title, const char* name);

VtStr VtHostName();  // at most 80 characters
// The effective user's login name and full name (the account's comment field).
bool VtUserInfo(VtStr* name, VtStr* fullName);
// The real user's login name, when it fits with its terminator into size bytes.
bool VtGetUserName(char* buffer, int size);
bool VtProcessExists(int pid);
// One line (at most size - 2 characters) of the kernel's boot id; its length
// with the newline, or 0.
int VtReadBootId(char* buffer, int size);
// A malloc'd copy of the system's text for the error number; free() it.
char* VtErrorText(int errorNumber);
int VtProcessorCount();
int VtTicksPerSecond();
void VtSleepTicks(int count);
int VtWordBits();

// ---- Starting programs from an argument vector ----------------------------

// Starts argv[0] (a path, or a name looked up in PATH when it holds no '/')
// with the arguments. stdinFd and stdoutFd, when not -1, become the child's
// standard input and output; every other descriptor above 2 is closed in the
// child, and SIGPIPE has its default action there. Returns the child's
// process id, or -1 with errno set when the program could not be started.
pid_t VtSpawnProgram(const std::vector<VtStr>& argv, int stdinFd = -1, int stdoutFd = -1);
// Waits for a child started by VtSpawnProgram. True when it exited with
// status 0; *status (when given) receives the raw wait status.
bool VtWaitProgram(pid_t pid, int* status = nullptr);
// Starts a program and waits for it: its exit status, or -1 when it could not
// be started or did not exit normally.
int VtRunProgram(const std::vector<VtStr>& argv);
// Starts a program in the background, detached, so that nothing has to wait
// for it (it is never left as a zombie). Its standard input is /dev/null.
// False with errno set when the program could not be started.
bool VtStartDetached(const std::vector<VtStr>& argv);
