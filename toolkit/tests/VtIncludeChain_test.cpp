// The include chain that refuses a file including itself.
#include "toolkit/VtIncludeChain.h"

#include <gtest/gtest.h>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

namespace {

TEST(VtIncludeChain, RefusesAFileAlreadyOnTheChain) {
  VtGlobalExceptionHandler().clear();
  pvtest::TempDir dir;
  const std::string a = dir.write("a.vgm", "x");
  dir.write("b.vgm.gz", "x");
  std::string canonical;
  VtIncludeChain chain;
  EXPECT_TRUE(VtCheckNotOnChain(chain, a.c_str(), "File", &canonical));
  chain.push_back(canonical);
  // The same file by another spelling of its path.
  const std::string dotted = dir.path() + "/./a.vgm";
  EXPECT_FALSE(VtCheckNotOnChain(chain, dotted.c_str(), "File", &canonical));
  EXPECT_EQ(pvtest::newestMessage(), "File '" + dotted + "' includes itself.");
  // A compressed file is found under its plain name; a missing one is left to the open.
  EXPECT_FALSE(VtCanonicalPath(dir.file("b.vgm").c_str()).empty());
  EXPECT_TRUE(VtCheckNotOnChain(chain, dir.file("none.vgm").c_str(), "File", &canonical));
  EXPECT_TRUE(canonical.empty());
  VtGlobalExceptionHandler().clear();
}

}  // namespace
