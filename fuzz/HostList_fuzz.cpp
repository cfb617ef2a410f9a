// Host-list texts come from take files: every text must make a table, and
// every token must parse without touching memory it does not own; messages
// carry the token as plain text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "hosts/VhIPHost.h"

using pvfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  VhIPHost ip;
  ip.setHosts(text.c_str(), 4000);
  for (const VhIPHost::Host& h : ip.hosts()) {
    check(h.name.length() > 0);
    check(h.descriptor == -1);
    VtExceptionHandler eh;
    VhIPHost::HostSpec spec = VhIPHost::parseHostSpec(h.name, eh);
    check(spec.name.length() <= h.name.length());
    for (auto* e = eh.newestEntry(); e; e = e->next()) {
      // The whole token is quoted in the message, never formatted.
      check(std::string(e->message().chars()).find(h.name.chars()) != std::string::npos);
    }
  }
  // The table never holds two names that differ only in case.
  for (int i = 0; i < ip.hosts().count(); ++i)
    for (int j = i + 1; j < ip.hosts().count(); ++j)
      check(ip.hosts()[i].name.compareNoCase(ip.hosts()[j].name.chars()) != 0);
  int local = 0;
  VhIPHost::Host* host = nullptr;
  ip.hostForCamera(1, &host, &local);
  return 0;
}
