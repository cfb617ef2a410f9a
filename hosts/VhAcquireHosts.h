#pragma once
// The acquisition hosts this machine works with, and the current one, kept
// in "acquirehosts.dat" in the configuration folder. One file may serve
// several machines: a default list and one list per machine name.
#include <iosfwd>
#include <map>

#include "toolkit/VtArray.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

struct VhAcquireHostList {
  VtDArray<VtStr> hosts;
  int current = -1;

  bool operator==(const VhAcquireHostList& o) const;
};

class VhAbstractAcquireHosts {
 public:
  virtual VtAbstractEnv& environment() = 0;
  virtual VtStr machineName() = 0;

  // This machine's list: its map entry, else the default list.
  VhAcquireHostList& hostList();
  bool hasCurrentHost() { return hostList().current != -1; }
  int currentIndex() { return hostList().current; }
  int hostCount() { return hostList().hosts.count(); }
  const VtDArray<VtStr>& hosts() { return hostList().hosts; }
  VtStr currentHost();
  void setCurrentIndex(int index) { hostList().current = index; }
  void addHost(const VtStr& name) { hostList().hosts.append(name); }
  void setHosts(const VtArray<VtStr>& names) { hostList().hosts = names; }
  bool findHost(const VtStr& name, int* index);
  // The index of the name, or 0 when it is not in the list.
  void setCurrentHost(const VtStr& name);

  bool useNewFormat();
  bool load();
  // Through a temporary file renamed over the old one: a failed save keeps
  // the old file.
  bool save();
  bool read(std::istream& in, std::ostream& warnings);
  bool write(std::ostream& out);

  VhAcquireHostList defaultList;
  std::map<VtStr, VhAcquireHostList> machines;

 protected:
  ~VhAbstractAcquireHosts() = default;
};

class VhAcquireHosts : public VhAbstractAcquireHosts {
 public:
  VhAcquireHosts();
  VtAbstractEnv& environment() override { return env_; }
  VtStr machineName() override { return name_; }

 private:
  VtSystemEnv env_;
  VtStr name_;
};

VtStr VhAcquireHostsPath();
