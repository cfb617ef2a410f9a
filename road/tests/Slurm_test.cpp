// The Slurm array script on a one-node cluster that the test starts on this
// machine: one take per task, the same projects and figures as one run of
// pendravine-batch with eight jobs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "road/tests/BatchRun.h"
#include "testsupport/Loopback.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::TempDir;

// Runs a shell line; its status and its output (both streams).
int shell(const std::string& line, std::string& output) {
  output.clear();
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  // A shell that could not be started gives -1, a value no exit status has, so the callers' checks
  // against 0 fail.
  if (!p) return -1;
  char buf[4096];
  // Reading to the end of the pipe before pclose keeps a line with much output from blocking on a
  // full pipe.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = pclose(p);
  // A line ended by a signal has no exit status and counts as -1 too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps spaces and dollar signs in a path from the shell; s itself must hold no single quote,
// which would end the quoting early.
std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Each step's figures of each take, in order, from a summary.
std::vector<std::string> figures(const std::string& summary) {
  std::vector<std::string> out;
  // The seconds are matched but not captured, since they differ from run to run; the counts and
  // the mean error must not. A step "track" with ok true and 10 frames gives a text that begins:
  // track true 10 "globs":
  const std::regex step(
      R"re("step":"([a-z-]+)","ok":(true|false),"frames":(\d+),"seconds":[^,]+,("globs":\d+,"ids":\d+,"solved":\d+,"meanError":[^,]+))re");
  for (std::sregex_iterator i(summary.begin(), summary.end(), step), end; i != end; ++i)
    out.push_back((*i)[1].str() + " " + (*i)[2].str() + " " + (*i)[3].str() + " " + (*i)[4].str());
  return out;
}

class SlurmArray : public testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    clusterDir = cluster.file("cluster");
    std::string output;
    const int status = shell(script("local-cluster") + " start " + shellQuoted(clusterDir) + " " +
                                 std::to_string(pvtest::unusedLoopbackPort()) + " " +
                                 std::to_string(pvtest::unusedLoopbackPort()),
                             output);
    // Whatever of it did start is stopped again at the end.
    started = true;
    // A skip here passes over the test's body, but TearDown still runs, and started is already
    // true by then.
    if (status != 0)
      GTEST_SKIP() << "no one-node Slurm cluster could be started here (status " << status << "): " << output;
    slurmConf = clusterDir + "/slurm.conf";
  }
  void TearDown() override {
    if (!started) return;
    std::string output;
    shell(script("local-cluster") + " stop " + shellQuoted(clusterDir), output);
  }
  static std::string script(const char* name) {
    return std::string(PV_SOURCE_DIR) + "/scripts/slurm/" + name;
  }

  TempDir cluster;
  std::string clusterDir;
  std::string slurmConf;
  bool started = false;
};

TEST_F(SlurmArray, OneTakePerTaskGivesWhatEightJobsGive) {
  TempDir dir;
  std::vector<std::string> projects, pristine;
  std::string list;
  for (size_t i = 0; i < pvtest::tenSampleTakes().size(); ++i) {
    projects.push_back(pvtest::writeSampleTake(dir.path(), i));
    ASSERT_FALSE(projects.back().empty());
    // Read before any run, because a run saves into the project file itself.
    pristine.push_back(TempDir::read(projects.back()));
    list += projects.back() + "\n";
  }
  const std::string listPath = dir.write("takes.txt", list);
  std::string output;
  // With --wait, sbatch returns only when the whole array has ended, and its status is nonzero if
  // a task failed; timeout bounds a queue that never moves. The indices 0 to 9 match the ten lines
  // of the list.
  const int status =
      shell("SLURM_CONF=" + shellQuoted(slurmConf) + " PENDRAVINE_BATCH=" + shellQuoted(PV_BATCH_EXE) +
                " timeout 300 sbatch --wait --array=0-9 --output=" + shellQuoted(dir.file("task-%a.out")) +
                " " + script("pendravine-batch.sbatch") + " " + shellQuoted(listPath) + " --summary " +
                shellQuoted(dir.file("summary-%a.json")),
            output);
  ASSERT_EQ(status, 0) << output << TempDir::read(dir.file("task-0.out"));
  std::vector<std::string> bySlurm;
  std::vector<std::string> slurmFigures;
  for (size_t i = 0; i < projects.size(); ++i) {
    bySlurm.push_back(TempDir::read(projects[i]));
    // Without this, two runs that both saved nothing would compare equal below.
    EXPECT_NE(bySlurm.back(), pristine[i]) << projects[i] << " was not saved";
    const std::vector<std::string> f =
        figures(TempDir::read(dir.file("summary-" + std::to_string(i) + ".json")));
    // Six steps of one take; a task that ran two takes would give twelve.
    EXPECT_EQ(f.size(), 6u) << i;
    slurmFigures.insert(slurmFigures.end(), f.begin(), f.end());
    // Puts the project back so that the second run starts from the same bytes; the temporary
    // stream closes at the end of the statement, before that run reads the file.
    std::ofstream(projects[i], std::ios::binary | std::ios::trunc) << pristine[i];
  }
  // The projects go in the list's order, because the last comparison sets the ten task summaries,
  // joined by index, against this one summary, entry by entry.
  std::vector<std::string> args = {"--jobs", "8", "--summary", dir.file("eight.json")};
  args.insert(args.end(), projects.begin(), projects.end());
  ASSERT_EQ(pvtest::runBatch(args, dir, output), 0) << output;
  for (size_t i = 0; i < projects.size(); ++i)
    EXPECT_EQ(TempDir::read(projects[i]), bySlurm[i]) << projects[i];
  EXPECT_EQ(figures(TempDir::read(dir.file("eight.json"))), slurmFigures);
}

}  // namespace
