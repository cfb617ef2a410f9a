#pragma once
// Take files ("Zentu Take File"): a take's frame range and its channels,
// grouped by the acquisition host that stores them.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// The channels one host (the host text exactly as the take file gives it)
// stores, in file order.
struct HostChannels {
  struct ChannelInfo {
    VtStr name;
    VtStr path;  // on the host; a local channel file when the host is null
  };

  VtStr host;
  VtDArray<ChannelInfo> channels;
};

class TakeData {
 public:
  // Read and write through the process-wide error chain; true when the
  // operation added no error. read() appends channels to the groups the
  // take already has and keeps what it read before an error. A take file
  // names the channel files inside its folder relative to it, and readFile
  // takes a relative one against the take's folder (read() leaves it).
  bool readFile(const VtStr& path);
  bool read(std::istream& in);
  // Saves through a temporary file beside the target, which is replaced
  // only when every byte was written; the old file stays otherwise. A null
  // name, host or path writes no line, so it reads back null.
  bool writeFile(const VtStr& path) const;
  bool write(std::ostream& out) const;

  // The group of that host (string equality, null only equal to null), or
  // a new one appended.
  HostChannels& groupOf(const VtStr& host);

  VtStr name;  // the file name without directory (and ".tak"); not in the file
  int firstFrame = 0;
  int lastFrame = 0;
  VtDArray<HostChannels> hosts;

 private:
  // Each channel path of a local file (no host), for a change.
  template <class F>
  void forEachLocalPath(F f);
  void readEntries(std::istream& in);
  bool readChannel(const VtStr& body);
};
