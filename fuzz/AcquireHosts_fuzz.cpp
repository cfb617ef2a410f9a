// Host list files may come from other machines through a shared
// configuration folder: reading must fail cleanly, and a file that reads
// must be written and read back to the same lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "hosts/VhAcquireHosts.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct NoEnv : VtAbstractEnv {
  char* get(const char*) override { return nullptr; }
  void set(const char*, const char*) override {}
};

struct Hosts : VhAbstractAcquireHosts {
  VtAbstractEnv& environment() override { return env; }
  VtStr machineName() override { return "fuzz"; }
  NoEnv env;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  VtGlobalExceptionHandler().clear();
  Hosts hosts;
  std::istringstream in(text);
  std::ostringstream warnings;
  if (!hosts.read(in, warnings)) return 0;
  // A name holding a brace (it would open or close a block), beginning
  // with '#' (a comment line) or ending with '\' (a continued line) cannot
  // be written back in this layout; such names are not machine names.
  auto braced = [](const VhAcquireHostList& l) {
    for (const VtStr& h : l.hosts)
      if (std::strpbrk(h.chars(), "{}") || h.chars()[0] == '#' ||
          (h.length() && h.chars()[h.length() - 1] == '\\'))
        return true;
    return false;
  };
  if (braced(hosts.defaultList)) return 0;
  for (const auto& m : hosts.machines)
    if (braced(m.second) || std::strpbrk(m.first.chars(), "{}")) return 0;
  std::ostringstream out;
  check(hosts.write(out));
  Hosts back;
  std::istringstream again(out.str());
  std::ostringstream w2;
  VtGlobalExceptionHandler().clear();
  check(back.read(again, w2));
  // The writer adds this machine's block when the file had none.
  std::map<VtStr, VhAcquireHostList> expected = hosts.machines;
  if (!expected.empty() && expected.find("fuzz") == expected.end()) expected["fuzz"] = hosts.defaultList;
  check(back.machines == expected);
  check(back.hostList() == hosts.hostList());
  return 0;
}
