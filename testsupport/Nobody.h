#pragma once
// Root passes every access test, so a check of what a user without rights
// meets runs, under root, in a child process that has become nobody.
// Header-only.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace pvtest {

// In a child process only, which keeps nobody's rights to its end: takes
// nobody's group and user; false when that fails.
inline bool becomeNobody() { return setgid(65534) == 0 && setuid(65534) == 0; }

// Runs the check in a forked child without root's rights: nobody's when the
// test runs as root, its own user's otherwise. Returns what the check
// returned (say, the messages of a refusal), or what went wrong with the
// child. The files the check must reach need modes that let nobody reach
// them. Not for a process that holds a display connection or threads.
inline std::string unprivileged(const std::function<std::string()>& check) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe to the child)";
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "(no child)";
  }
  if (pid == 0) {
    close(fds[0]);
    // _exit: the child must not run the parent's exit handlers or flush
    // its streams a second time.
    if (geteuid() == 0 && !becomeNobody()) _exit(2);
    const std::string said = check();
    for (size_t done = 0; done < said.size();) {
      const ssize_t n = write(fds[1], said.data() + done, said.size() - done);
      if (n <= 0) _exit(3);
      done += size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n > 0) said.append(buf, size_t(n));
    else if (errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "(the child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  if (WEXITSTATUS(status) == 2) return "(the child could not become nobody)";
  if (WEXITSTATUS(status) != 0) return "(the child ended with " + std::to_string(WEXITSTATUS(status)) + ")";
  return said;
}

}  // namespace pvtest
