#pragma once
// A fresh temporary folder for one test, removed with everything in it.
#include <string>

namespace pvtest {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes the bytes to file(name) and returns that path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // The whole content of a file; empty when it cannot be read.
  static std::string read(const std::string& path);

private:
  std::string path_;
};

}  // namespace pvtest
