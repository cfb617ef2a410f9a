#pragma once
// Makes a folder the working folder for one test and goes back to the old
// one afterwards, also when an assertion ends the test early: a later test
// must not run inside a removed temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace pvtest {

class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& folder) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old_ = buf;
    EXPECT_FALSE(old_.empty()) << "no working folder to go back to";
    entered_ = chdir(folder.c_str()) == 0;
    EXPECT_TRUE(entered_) << "cannot enter " << folder;
  }
  ~ScopedCwd() {
    if (!old_.empty()) {
      EXPECT_EQ(chdir(old_.c_str()), 0) << "cannot go back to " << old_;
    }
  }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

  // Whether the folder became the working folder.
  bool entered() const { return entered_; }

 private:
  std::string old_;
  bool entered_ = false;
};

}  // namespace pvtest
