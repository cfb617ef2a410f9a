#pragma once
// The take's exports read back, for the tests that export from a window and
// from the headless controller alike: the marker paths as C3D and TRC, and
// the solved motion's BVH as Blender imports it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/MainWindow.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "mainwindow/export/TakeExports.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/math/VtCoordSystem.h"

namespace pvtest {

// The marker paths of the project open in `mw` exported as C3D and TRC to
// c3dPath and trcPath, each without an error, and read back; fatal
// failures through gtest.
inline void exportMarkerPathsAndReadBack(MainWindow::Impl& mw, const std::string& c3dPath,
                                         const std::string& trcPath, C3DContents& c3d, TRCContents& trc) {
  ASSERT_TRUE(exportMarkerPathsC3D(mw, VtStr(c3dPath.c_str()), ExportProgress())) << newestMessage();
  ASSERT_TRUE(exportMarkerPathsTRC(mw, VtStr(trcPath.c_str()), ExportProgress())) << newestMessage();
  std::string why;
  ASSERT_TRUE(readC3D(TempDir::read(c3dPath), c3d, why)) << why;
  ASSERT_TRUE(readTRC(TempDir::read(trcPath), trc, why)) << why;
}

// Blender (scripts/install-deps --interop) where it is installed; the tests
// that run it exist only there, since the whole runs fail on a skipped test
// and CI goes without it.
inline const char* const kBlender = "/usr/bin/blender";
inline bool blenderInstalled() { return access(kBlender, X_OK) == 0; }

// Blender imports the BVH with its own importer and finds every joint of the
// solved skeleton where the solve has it on frames 1, 30 and 60, within
// 1e-3 in; the places it expects and its log are written into `dir`.
inline void expectBlenderFindsTheSolve(const VagAnim& solved, const TempDir& dir, const std::string& bvh) {
  std::ostringstream out;
  out << "tolerance 0.001\n";
  const VagGraphicModel& model = *solved.graphicModel();
  for (int f : {1, 30, 60})
    for (int id = 1; id < model.bodies.count(); ++id)
      if (const VagBody* body = model.body(id)) {
        VtCoordSystem m;
        solved.bodyTransform(m, *body, f);
        char line[200];
        std::snprintf(line, sizeof line, "%d %s %.9g %.9g %.9g\n", f, body->name().chars(), m.m[3][0],
                      m.m[3][1], m.m[3][2]);
        out << line;
      }
  const std::string expected = dir.write("expected.txt", out.str()), log = dir.file("blender.log");
  const std::string script = PV_SOURCE_DIR "/mainwindow-motif/tests/data/blender_bvh_check.py";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execl(kBlender, kBlender, "-b", "--factory-startup", "--python", script.c_str(), "--", bvh.c_str(),
          expected.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << TempDir::read(log);
  EXPECT_EQ(WEXITSTATUS(status), 0) << TempDir::read(log);
}

}  // namespace pvtest
