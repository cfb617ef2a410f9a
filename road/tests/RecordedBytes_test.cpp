// The sample and what the default road makes of it, byte for byte: a change
// meant to move code around must leave every file the user gets as it was.
// A change that means to alter a file records its new hash here, with the
// reason in its commit.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/sample/SampleProject.h"
#include "road/tests/BatchRun.h"
#include "testsupport/TempDir.h"

namespace {

using pvtest::TempDir;

// FNV-1a over the bytes, with the size: enough to tell two files apart.
std::string fileDigest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t h = 1469598103934665603ull, size = 0;
  char c;
  while (in.get(c)) {
    h = (h ^ uint64_t(static_cast<unsigned char>(c))) * 1099511628211ull;
    ++size;
  }
  std::ostringstream out;
  out << size << ":" << std::hex << h;
  return out.str();
}

// Every regular file under folder, by its path below it.
void digestsBelow(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      digestsBelow(path, prefix + name + "/", out);
    else if (S_ISREG(st.st_mode))
      out[prefix + name] = fileDigest(path);
  }
  closedir(d);
}

std::string table(const std::map<std::string, std::string>& digests) {
  std::string text;
  for (const auto& [name, digest] : digests) text += "      {\"" + name + "\", \"" + digest + "\"},\n";
  return text;
}

// The sample as `pendravine-sample DIR` writes it.
const std::map<std::string, std::string> kSample = {
      {"cam1.chn", "13824512:db18c5b58f8e75fb"},
      {"cam2.chn", "13824512:775b14d49f5a23ea"},
      {"cam3.chn", "13824512:6dc4eb66ecff275a"},
      {"cam4.chn", "13824512:570ebb8cd5f4c214"},
      {"sample.bdf", "2493:efef0c0cc5736bbe"},
      {"sample.cal", "850:8e4e7e15618eef90"},
      {"sample.pdf", "1513:df63f150a62c24ad"},
      {"sample.pvp", "811:deb083a8029dbba0"},
      {"sample.sch", "44:22c6d2599eabe2"},
      {"sample.tak", "208:79b781d07233b1ef"},
      {"sample.vgm", "3043:d530f0d307f1d9bb"},
      {"sample.vmo", "220:f36150c0c93fc28e"},
      {"truth.txt", "206382:e4f922f1f2d0fcd0"},
};

// What the default road, with every export, writes for it.
const std::map<std::string, std::string> kRoad = {
      {"out/sample.amc", "7138:57b1b2c6edfb6d23"},
      {"out/sample.asf", "1474:c94c8a18add914de"},
      {"out/sample.bvh", "9127:4731d7fefc4b27ce"},
      {"out/sample.c3d", "13312:ff816fa930f273fc"},
      {"out/sample.cal", "798:aef0318216dc37fe"},
      {"out/sample.htr", "17419:2c88b35661401534"},
      {"out/sample.markers", "28370:7fe0a903236f5d31"},
      {"out/sample.trc", "25424:b5b5cefc061f0e24"},
      {"take/sample.pvp", "199834:e6343484d8d15d79"},
};

TEST(RecordedBytes, TheSampleAndEveryExportOfTheDefaultRoadAreAsRecorded) {
  TempDir dir;
  const std::string take = dir.file("take");
  ASSERT_TRUE(writeSampleProject(take.c_str(), SampleSettings()));
  std::map<std::string, std::string> sample;
  digestsBelow(take, "", sample);
  EXPECT_EQ(sample, kSample) << "the sample now:\n" << table(sample);

  const std::string out = dir.file("out");
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps",
                              "generate,id-from-motion,auto-id,track,analyze,export-markers,export-calibration,"
                              "export-c3d,export-trc,export-bvh,export-asf,export-htr,save",
                              "--out", out, take + "/" + kSampleProjectFile},
                             dir, output),
            0)
      << output;
  std::map<std::string, std::string> road;
  digestsBelow(out, "out/", road);
  // The saved project beside the sample's own files, which the road leaves
  // as they were; the resume record is left out, since it holds the run's
  // own paths.
  std::map<std::string, std::string> saved;
  digestsBelow(take, "", saved);
  for (const auto& [name, digest] : saved)
    if (sample.count(name) == 0 || sample.at(name) != digest)
      if (name.find(".batch-done") == std::string::npos) road["take/" + name] = digest;
  EXPECT_EQ(road, kRoad) << "the road's files now:\n" << table(road);
}

}  // namespace
