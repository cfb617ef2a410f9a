// Saving a document file: what a writer that gives up leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "problem/VhDocFile.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"

namespace {

using namespace pvtest;

// Saves through writer callbacks that fail or succeed, checking the result and what is on disk
// afterwards.
TEST(VhSaveDocFileTest, AWriterThatGivesUpKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.write("doc.txt", "old contents\n");
  auto partial = [](std::ostream& out) {
    // Output is produced before the failure, so the surviving old text shows that partial output
    // does not replace the file.
    out << "half a document\n";
    return false;
  };
  EXPECT_FALSE(VhSaveDocFile(path.c_str(), partial));
  EXPECT_EQ(newestMessage(), "Couldn't write file \"" + path + "\".");
  EXPECT_EQ(TempDir::read(path), "old contents\n");

  EXPECT_TRUE(VhSaveDocFile(path.c_str(), [](std::ostream& out) { return bool(out << "new\n"); }));
  EXPECT_EQ(TempDir::read(path), "new\n");

  const std::string missing = dir.file("no/such/folder/doc.txt");
  // This writer reports success, so the failure comes from the absent folder.
  EXPECT_FALSE(VhSaveDocFile(missing.c_str(), [](std::ostream&) { return true; }));
  EXPECT_FALSE(messages().empty());
}

}  // namespace
