#pragma once
// A private X server for one GUI test: Xvfb on a display number it picks
// itself, ended when the object goes away.
#include <string>
#include <sys/types.h>

namespace pvtest {

class XvfbDisplay {
public:
  // The screen as Xvfb's -screen takes it: width x height x depth.
  explicit XvfbDisplay(const char* screen = "1280x1024x24");
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool ok() const { return pid_ > 0 && !name_.empty(); }
  // ":N"
  const std::string& name() const { return name_; }

private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace pvtest
