#pragma once
// A test fixture with a fresh data folder: the process's data folder and
// the data-folder variables point into a new temporary folder for the test
// and are put back afterwards, and the error chain starts empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"
#include "testsupport/ScopedEnv.h"

namespace pvtest {

inline std::string str(const VtStr& s) { return s.isNull() ? std::string("<null>") : std::string(s.chars()); }

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    data_ = dir_.path() + "/data";
    std::filesystem::create_directories(data_);
    previous_ = VtDataDir();
    VtSetDataDir(data_.c_str());
  }
  void TearDown() override {
    VtStoreDataDir(previous_);
    VtGlobalExceptionHandler().clear();
  }

  // Writes a file below the temporary folder, making its folders.
  std::string put(const std::string& relative, const std::string& bytes = "x\n") const {
    std::string path = dir_.file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string mkdir(const std::string& relative) const {
    std::string path = dir_.file(relative);
    std::filesystem::create_directories(path);
    return path;
  }
  // Every path below the temporary folder, sorted.
  std::vector<std::string> tree() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_.path()))
      out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  ScopedEnv zentuData_{"ZENTU_DATA_DIR", nullptr};
  ScopedEnv vyrData_{"VYR_DATA_DIR", nullptr};
  ScopedEnv toData_{"TO_DATA_DIR", nullptr};
  ScopedEnv style_{"ZENTU_SCALING_PATH_STYLE", nullptr};
  TempDir dir_;
  std::string data_;  // the data folder, without a trailing '/'
  VtStr previous_;
};

}  // namespace pvtest
