// What a user without the rights meets when opening a project or a
// calibration, or saving a project into a folder he may not write: each
// refusal names its cause in the system's words. Root passes every access
// test, so each check runs in a child without root's rights.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "capture/VhCalibration.h"
#include "setup/FileObj.h"
#include "setup/PendravineProject.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Nobody.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// "refused" or "done", then the chain's messages, oldest first.
std::string outcome(bool done) {
  std::string said = done ? "done" : "refused";
  for (const std::string& m : pvtest::messagesOldestFirst(VtGlobalExceptionHandler())) said += "\n" + m;
  return said;
}

class PermissionDenied : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    // nobody may enter the test's folder; the cases lock what they test.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    PendravineProject p;
    p.cameraSets.emplace_back();
    p.cameraSets[0].isMaster = true;
    ASSERT_TRUE(p.writeFile(VtStr(project.c_str())));
    VhCalibration c;
    c.setCameraCount(1);
    ASSERT_TRUE(c.writeFile(calibration.c_str()));
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    ASSERT_TRUE(p.writeFile(VtStr(inLocked.c_str())));
  }
  void TearDown() override {
    chmod(locked.c_str(), 0700);
    chmod(dir.path().c_str(), 0700);
    VtGlobalExceptionHandler().clear();
  }

  pvtest::TempDir dir;
  const std::string project = dir.file("p.pvp");
  const std::string calibration = dir.file("c.cal");
  const std::string locked = dir.file("locked");
  const std::string inLocked = locked + "/p.pvp";
};

TEST_F(PermissionDenied, OpeningAProjectOrACalibrationNamesTheCause) {
  ASSERT_EQ(chmod(project.c_str(), 0), 0);
  ASSERT_EQ(chmod(calibration.c_str(), 0), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const auto openProject = [](const std::string& path) {
    return [path] {
      PendravineProject p;
      return outcome(p.readFile(VtStr(path.c_str())));
    };
  };
  for (const std::string& path : {project, inLocked}) {
    const std::string said = pvtest::unprivileged(openProject(path));
    EXPECT_EQ(said.rfind("refused\n", 0), 0u) << said;
    EXPECT_NE(said.find("Permission denied"), std::string::npos) << said;
    EXPECT_NE(said.find(path), std::string::npos) << said;
  }
  const std::string said = pvtest::unprivileged([this] {
    FileObj<VhCalibration> held;
    FileSource source;
    source.path = VtStr(calibration.c_str());
    return outcome(held.load(source));
  });
  EXPECT_EQ(said.rfind("refused\n", 0), 0u) << said;
  EXPECT_NE(said.find("Permission denied"), std::string::npos) << said;
}

TEST_F(PermissionDenied, SavingIntoAFolderThatCannotBeWrittenNamesTheCause) {
  ASSERT_EQ(chmod(project.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const std::string before = pvtest::TempDir::read(project);
  const std::string said = pvtest::unprivileged([this] {
    PendravineProject p;
    return outcome(p.readFile(VtStr(project.c_str())) && p.writeFile(VtStr(project.c_str())));
  });
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(said.rfind("refused\n", 0), 0u) << said;
  EXPECT_NE(said.find("Permission denied"), std::string::npos) << said;
  EXPECT_EQ(pvtest::TempDir::read(project), before);
}

}  // namespace
