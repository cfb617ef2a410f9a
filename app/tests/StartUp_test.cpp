/*
 * Runs the command-line parser on made-up argument lists and compares its exit status, the options
 * it fills in and the text it prints. The parsing tests go through run, which turns a list of
 * strings into an argv array and hands the parser two in-memory streams in place of standard
 * output and error. A status of -1 means that the program goes on to start, while 0 and 1 end it
 * after printing. The expected texts are exact, blank lines included.
 */
#include "app/StartUp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status;
  StartOptions options;
  std::string out;
  std::string err;
};

// A stream into memory: nothing is written to disk.
struct MemoryStream {
  MemoryStream() : file(open_memstream(&buffer, &size)) {}
  ~MemoryStream() { free(buffer); }
  // Closing the stream brings buffer and size up to date, so the text is read only afterwards.
  // Call it once per stream: the destructor frees the buffer but leaves the closing to this
  // method.
  std::string take() {
    fclose(file);
    return std::string(buffer, size);
  }
  // Declared before file because members are initialised in this order: open_memstream is given
  // the addresses of both, and resetting them after it had run could lose what it stored.
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file;
};

// args is a copy, so the parser gets writable strings that live until it returns. The closing null
// is not counted in argc, so an empty list gives argc 0 and a null argv[0].
Outcome run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  Outcome r;
  MemoryStream out, err;
  r.status = parseCommandLine(int(args.size()), argv.data(), r.options, out.file, err.file);
  r.out = out.take();
  r.err = err.take();
  return r;
}

TEST(StartUp, VersionTextNamesTheVersionAndWordSize) {
  EXPECT_STREQ(versionText().chars(),
               sizeof(void*) == 8 ? "version 0.2.8 (64-bit)" : "version 0.2.8 (32-bit)");
}

TEST(StartUp, StartsWithOrWithoutAProjectPath) {
  struct Case {
    std::vector<std::string> args;
    bool alternative;
    const char* path;  // null: none
  };
  const Case cases[] = {
      {{"pendravine"}, false, nullptr},          {{"pendravine", "-mirvo"}, true, nullptr},
      {{"pendravine", "a.pvp"}, false, "a.pvp"}, {{"pendravine", "-mirvo", "a.pvp"}, true, "a.pvp"},
      {{"pendravine", "-V"}, false, "-V"},       {{"pendravine", "--help"}, false, "--help"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.options.alternativeHotKeys, c.alternative);
    if (c.path)
      EXPECT_STREQ(r.options.projectPath.chars(), c.path);
    else
      EXPECT_TRUE(r.options.projectPath.isNull());
    EXPECT_EQ(r.out + r.err, "");
  }
}

TEST(StartUp, OptionsPrintAndEnd) {
  const std::string version = "pendravine version 0.2.8 (64-bit)\n\n\n";
  const std::string usage =
      "\nUsage: pendravine -v\nUsage: pendravine -?\nUsage: pendravine -h\nUsage: pendravine -changes\n"
      "Usage: pendravine [<project path>]\n\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"pendravine", "-v"}, 0, version, ""},
      {{"pendravine", "-v", "extra"}, 0, version, ""},
      {{"pendravine", "-mirvo", "-v"}, 0, version, ""},
      {{"pendravine", "-h"}, 0, usage, ""},
      {{"pendravine", "-?"}, 0, usage, ""},
      {{"pendravine", "a", "b"}, 1, "", "Extra arguments given:\n"},
      {{"pendravine", "-mirvo", "a", "b"}, 1, "", "Extra arguments given:\n"},
      {{"pendravine", "-display", ":0"}, 1, "", "Extra arguments given:\n"},
      {{}, 1, "", "Extra arguments given:\n"},
  };
  if (sizeof(void*) != 8) GTEST_SKIP() << "the texts are those of a 64-bit build";
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(StartUp, ChangesListTheReleasesNewestFirst) {
  Outcome r = run({"pendravine", "-changes"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("\n2020/12/01 0.2.8     Added support for newer lens distortion.\n", 0), 0u);
  EXPECT_NE(r.out.find("\n                     popup menu.\n"), std::string::npos);
  EXPECT_EQ(r.out.compare(r.out.size() - 38, 38, "2015/02/25 0.2.0     64-bit release\n\n\n"), 0);
  // Every continuation line is indented by 21 blanks.
  size_t at = 0;
  int continuations = 0;
  while ((at = r.out.find("\n ", at)) != std::string::npos) {
    // The 22 characters are 21 blanks and the first character of the text, compared with itself;
    // the next check makes sure that this one is not a blank too.
    EXPECT_EQ(r.out.compare(at + 1, 22, std::string(21, ' ') + std::string(1, r.out[at + 22])), 0);
    EXPECT_NE(r.out[at + 22], ' ');
    ++continuations;
    ++at;
  }
  EXPECT_EQ(continuations, 6);
}

}  // namespace
