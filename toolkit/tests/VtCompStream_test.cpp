/*
 * Saves and reloads documents through VtCompOFStream, VtCompIFStream and VtSaveDocument on real
 * files, then checks the bytes on disk, the messages on the handler and what is left in the
 * folders. The fixture gives each test its own folder and points TMPDIR at a subfolder of it, so
 * that pipes left behind can be listed. Its write() and read() helpers open, use and close one
 * stream per call, and the result of close() counts as much as the data, since a failure of the
 * program at the other end may show only there. Tests that lower a process limit do so in a forked
 * child.
 */
#include "toolkit/VtCompStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ScopedCwd.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtCrashHandler.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtProcess.h"

namespace {

class VtCompStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler is shared by the whole process, so entries left by an earlier test would upset
    // the checks that expect none.
    VtGlobalExceptionHandler().clear();
    // The private pipe folders are made under VtTempDir, here our own folder.
    pipes_ = tmp.file("pipes");
    mkdir(pipes_.c_str(), 0700);
    tmpdir_.reset(new pvtest::ScopedEnv("TMPDIR", pipes_.c_str()));
  }
  void TearDown() override {
    tmpdir_.reset();
    VtGlobalExceptionHandler().clear();
  }

  // A document of n numbered lines.
  static std::string document(int n) {
    std::ostringstream out;
    out << "Vyr Project File\nv3.00\n";
    // document(2) ends with "FRAME0: 0 text with spaces" and "FRAME1: 0.5 text with spaces". The
    // number makes every line different, so a lost or swapped piece shows in a comparison.
    for (int i = 0; i < n; ++i) out << "FRAME" << i << ": " << i * 0.5 << " text with spaces\n";
    return out.str();
  }
  // Returns false when either the open or the close fails, with the reason on h. The result of
  // close() has to be passed on, because good() after the last insertion says nothing yet about
  // how the compressor ended.
  bool write(const std::string& path, const std::string& text, VtExceptionHandler& h) {
    VtCompOFStream out;
    out.open(path.c_str(), h);
    if (!out.good()) return false;
    out << text;
    return out.close();
  }
  // A short read sets the fail state but still delivers bytes, so the loop goes by gcount() as
  // well. 5000 bytes arrive as 4096, then 904 with the stream failed, and the next read delivers 0
  // and ends the loop.
  static std::string readAll(std::istream& in) {
    std::ostringstream ss;
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) ss.write(buf, in.gcount());
    return ss.str();
  }
  // A failed open gives "<failed>" and sets ok to false. After a good open, ok is the result of
  // close(), so text may come back together with a false ok: that is how a file cut in the middle
  // looks. Callers that pass no ok see only the text.
  std::string read(const std::string& path, VtExceptionHandler& h, bool* ok = nullptr) {
    VtCompIFStream in;
    in.open(path.c_str(), h);
    if (!in.good()) {
      if (ok) *ok = false;
      return "<failed>";
    }
    std::string text = readAll(in);
    bool closed = in.close();
    if (ok) *ok = closed;
    return text;
  }
  // What `prog -dc file` writes.
  std::string decompressWith(const char* prog, const std::string& path) {
    std::string out = tmp.file("decompressed");
    // The output goes to a file and not to a pipe, so the wait below cannot block on output that
    // nobody reads. O_TRUNC lets each call reuse the same name.
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = VtSpawnProgram({prog, "-dc", path.c_str()}, -1, fd);
    // The program has its own copy of the descriptor; the one here is closed whether or not the
    // start succeeded.
    close(fd);
    EXPECT_TRUE(pid > 0 && VtWaitProgram(pid));
    return pvtest::TempDir::read(out);
  }
  // Entries left in the pipe folder.
  std::vector<std::string> leftovers() {
    // Names that begin with a dot are skipped, which also drops "." and "..". A folder that cannot
    // be opened gives an empty list.
    std::vector<std::string> names;
    DIR* d = opendir(pipes_.c_str());
    while (struct dirent* e = d ? readdir(d) : nullptr)
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    if (d) closedir(d);
    return names;
  }
  static std::string newest(const VtExceptionHandler& h) {
    return h.newestEntry() ? h.newestEntry()->message().chars() : "<none>";
  }
  // An executable stand-in program in its own folder.
  std::string fakeProgram(const std::string& name, const std::string& body) {
    // Returns the folder and not the program, because callers put it into PATH. The execute bits
    // set below are what lets a PATH search run the script.
    std::string dir = tmp.file("fakebin");
    mkdir(dir.c_str(), 0755);
    std::string p = tmp.write("fakebin/" + name, "#!/bin/sh\n" + body);
    chmod(p.c_str(), 0755);
    return dir;
  }

  // Members are destroyed in reverse order, so the folder outlives the TMPDIR override that points
  // into it.
  pvtest::TempDir tmp;
  std::string pipes_;
  std::unique_ptr<pvtest::ScopedEnv> tmpdir_;
};

TEST_F(VtCompStreamTest, GzipRoundTrip) {
  std::string doc = document(5000);
  std::string path = tmp.file("a.gz");
  VtExceptionHandler h;
  {
    VtCompOFStream out;
    // The temporary stream is the next one made, so its number must be exactly one higher. Pipe
    // names are built from this number, which keeps two streams of one process apart.
    EXPECT_EQ(out.sequenceNumber() + 1, VtCompOFStream().sequenceNumber());
    out.open(path.c_str(), h);
    ASSERT_TRUE(out.good()) << h.toStr().chars();
    // The pipe is named after the stream's number and the process, inside
    // a private folder of the temporary folder.
    VtStr expectedName;
    expectedName.format("/compofstream%d.%d", out.sequenceNumber(), int(getpid()));
    EXPECT_TRUE(out.pipePath().endsWith(expectedName)) << out.pipePath().chars();
    // compareStart() gives 0 when the text begins with the argument.
    EXPECT_EQ(out.pipePath().compareStart((pipes_ + "/compstream.").c_str()), 0);
    out << doc;
    ASSERT_TRUE(out.close()) << h.toStr().chars();
  }
  EXPECT_FALSE(h.hasMessages());
  // The gzip program itself unpacks the file first, so an error made alike by our writer and
  // reader cannot cancel out. The two bytes checked next are the signature that starts every gzip
  // file.
  EXPECT_EQ(decompressWith("gzip", path), doc);
  EXPECT_EQ(pvtest::TempDir::read(path).substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(read(path, h), doc);
  EXPECT_TRUE(leftovers().empty());
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VtCompStreamTest, OtherKindsAndPlainFiles) {
  VtExceptionHandler h;
  std::string doc = document(100);
  // compress reports "no gain" with status 2 on tiny input; that is fine.
  for (const char* name : {"b.Z", "tiny.Z", "plain.txt", "image.jpg"}) {
    // Only tiny.Z gets the single byte "x", too little for compress to shorten; the other names
    // get the full document.
    std::string text = std::string(name) == "tiny.Z" ? "x" : doc;
    std::string path = tmp.file(name);
    ASSERT_TRUE(write(path, text, h)) << name << h.toStr().chars();
    EXPECT_EQ(read(path, h), text) << name;
  }
  // A .jpg name is an ordinary file, not a JPEG conversion.
  EXPECT_EQ(pvtest::TempDir::read(tmp.file("image.jpg")), doc);
  // gzip also unpacks the format of compress, so it can check the .Z file too.
  EXPECT_EQ(decompressWith("gzip", tmp.file("b.Z")), doc);
  EXPECT_FALSE(h.hasMessages()) << h.toStr().chars();
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(VtCompStreamTest, JpegThroughTheImageTools) {
  // A 16x8 grey ramp as a binary PGM.
  std::string pgm = "P5\n16 8\n255\n";
  // The samples run from 0 to 254 in steps of 2. With the header's 3 + 5 + 4 = 12 characters the
  // image has 140 bytes.
  for (int i = 0; i < 16 * 8; ++i) pgm += char(i * 2);
  std::string path = tmp.file("ramp.jpeg");
  VtExceptionHandler h;
  ASSERT_TRUE(write(path, pgm, h)) << h.toStr().chars();
  EXPECT_EQ(pvtest::TempDir::read(path).substr(0, 2), "\xff\xd8");
  // JPEG loses detail, so the samples may differ after the round trip. Only the header and the
  // total size are compared.
  std::string back = read(path, h);
  EXPECT_EQ(back.substr(0, 12), "P5\n16 8\n255\n");
  EXPECT_EQ(back.size(), pgm.size());
}

TEST_F(VtCompStreamTest, ReaderCompletesTheName) {
  VtExceptionHandler h;
  std::string doc = document(10);
  ASSERT_TRUE(write(tmp.file("x.gz"), doc, h));
  // The file on disk is x.gz; the reader is given "x" and has to find the suffix itself, as it
  // does for y.Z below. isReadable() must follow the same rule.
  EXPECT_EQ(read(tmp.file("x"), h), doc);
  ASSERT_TRUE(write(tmp.file("y.Z"), doc, h));
  EXPECT_EQ(read(tmp.file("y"), h), doc);
  EXPECT_TRUE(VtCompIFStream::isReadable(tmp.file("x").c_str(), h));
  EXPECT_FALSE(h.hasMessages());

  bool ok = true;
  std::string missing = tmp.file("missing");
  EXPECT_EQ(read(missing, h, &ok), "<failed>");
  EXPECT_FALSE(ok);
  ASSERT_TRUE(h.hasError());
  // The chain runs from the newest entry to older ones: the general message was added last and
  // comes first, and next() leads to the cause.
  EXPECT_EQ(newest(h), "Unable to open \"" + missing + "\".");
  EXPECT_EQ(std::string(h.newestEntry()->next()->message().chars()), "File does not exist.");
}

TEST_F(VtCompStreamTest, HostileNamesRunNothing) {
  // The names are relative, so the test works inside its own folder. A command hidden in a name
  // would create "pwned" here, which is where the check after the loop looks for it.
  pvtest::ScopedCwd inTmp(tmp.path());
  ASSERT_TRUE(inTmp.entered());
  VtExceptionHandler h;
  std::string doc = document(20);
  for (const char* name : {"a;touch pwned;.gz", "it's \"quoted\" $(touch pwned).gz",
                           "line\nbreak `touch pwned`.gz", "-n.gz", "sp ace.Z"}) {
    ASSERT_TRUE(write(name, doc, h)) << name << h.toStr().chars();
    EXPECT_EQ(read(name, h), doc) << name;
    // The "./" keeps the test's own gzip call from taking "-n.gz" as an option. The streams above
    // get the bare name and must cope with it themselves.
    EXPECT_EQ(decompressWith("gzip", std::string("./") + name), doc) << name;
  }
  EXPECT_NE(0, access(tmp.file("pwned").c_str(), F_OK));
  EXPECT_FALSE(h.hasMessages()) << h.toStr().chars();
}

TEST_F(VtCompStreamTest, CorruptInputFailsInsteadOfWaiting) {
  VtExceptionHandler h;
  std::string garbage = tmp.write("garbage.gz", "this is not gzip data at all");
  bool ok = true;
  // Here the open itself must fail: the decompressor ends without any output, and a reader that
  // waited for data would hang.
  EXPECT_EQ(read(garbage, h, &ok), "<failed>");
  EXPECT_FALSE(ok);
  EXPECT_EQ(newest(h), "Unable to decompress file.");
  EXPECT_TRUE(leftovers().empty());

  // Cut off after some data: what arrives is read, then the end reports.
  h.clear();
  std::string doc = document(20000);
  std::string good = tmp.file("good.gz");
  ASSERT_TRUE(write(good, doc, h));
  std::string bytes = pvtest::TempDir::read(good);
  std::string cut = tmp.write("cut.gz", bytes.substr(0, bytes.size() / 2));
  // The open succeeds this time because some data does arrive. The text must be a true beginning
  // of the document, and only close() reports that the rest is missing.
  std::string partial = read(cut, h, &ok);
  EXPECT_FALSE(ok);
  EXPECT_LT(partial.size(), doc.size());
  EXPECT_EQ(partial, doc.substr(0, partial.size()));
  EXPECT_EQ(newest(h), "Unable to decompress file.");

  // An empty compressed document is no failure.
  h.clear();
  ASSERT_TRUE(write(tmp.file("empty.gz"), "", h));
  // Like the garbage file this one yields no data, but its program ends well. That exit result is
  // what tells the two apart. ok still holds false from the cut file, so the true below is set by
  // this call.
  EXPECT_EQ(read(tmp.file("empty.gz"), h, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VtCompStreamTest, ReaderMayStopEarly) {
  VtExceptionHandler h;
  // About 2 MB of text, far more than a pipe holds, so the decompressor is still busy writing when
  // the stream is closed after one line.
  std::string doc = document(60000);
  std::string path = tmp.file("big.gz");
  ASSERT_TRUE(write(path, doc, h));
  VtCompIFStream in;
  in.open(path.c_str(), h);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "Vyr Project File");
  EXPECT_TRUE(in.close());  // the program still writing is stopped, no failure
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VtCompStreamTest, MissingCompressor) {
  std::string empty = tmp.file("emptybin");
  mkdir(empty.c_str(), 0755);
  // With an empty folder as the whole PATH neither gzip nor gunzip can be found. The override
  // lasts to the end of the test and so covers the reader as well.
  pvtest::ScopedEnv path("PATH", empty.c_str());
  VtExceptionHandler h;
  std::string target = tmp.write("keep.gz", "old");
  VtCompOFStream out;
  out.open(target.c_str(), h);
  EXPECT_TRUE(out.fail());
  EXPECT_EQ(newest(h), "Cannot find command 'gzip' to compress\n'" + target +
                           "'.\nThis command needs to be in your path.");
  // The missing command is noticed during the open, before the existing file is touched.
  EXPECT_EQ(pvtest::TempDir::read(target), "old");

  h.clear();
  VtCompIFStream in;
  in.open(target.c_str(), h);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(newest(h), "Cannot find command 'gunzip' to uncompress\n'" + target +
                           "'.\nThis command needs to be in your path.");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(VtCompStreamTest, FailedSaveKeepsTheOldFile) {
  VtExceptionHandler h;
  std::string target = tmp.file("doc.gz");
  ASSERT_TRUE(write(target, "old document\n", h));
  std::string before = pvtest::TempDir::read(target);

  // A compressor that reads a little and dies, as on a full disk.
  std::string bin = fakeProgram("gzip", "head -c 10 >/dev/null; exit 1\n");
  std::string path = bin + ":/bin:/usr/bin";
  {
    pvtest::ScopedEnv p("PATH", path.c_str());
    VtCompOFStream out;
    out.open(target.c_str(), h);
    // The program starts normally, so the open has nothing to report. Its failure can show only
    // while writing or in close().
    ASSERT_TRUE(out.good());
    // Some 600 KB in total, more than a pipe can buffer, so the writer does run into the dead
    // compressor. The loop stops as soon as the stream reports it.
    for (int i = 0; i < 20000 && out.good(); ++i) out << "line " << i << " of the new document\n";
    EXPECT_FALSE(out.close());
  }
  EXPECT_EQ(newest(h), "Error writing to " + target + ".");
  EXPECT_EQ(pvtest::TempDir::read(target), before);
  std::vector<std::string> names;
  // The search is for hidden names that begin with ".d", as a temporary file beside doc.gz would.
  // The second character also rules out "." and "..".
  DIR* d = opendir(tmp.path().c_str());
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] == '.' && e->d_name[1] == 'd') names.push_back(e->d_name);
  closedir(d);
  // The message is evaluated only when the check fails, so names[0] is not read from an empty
  // list.
  EXPECT_TRUE(names.empty()) << "temporary file left: " << names[0];

  // A plain file whose stream went bad is not put in place either.
  h.clear();
  std::string plain = tmp.write("plain.txt", "old");
  {
    VtCompOFStream out;
    out.open(plain.c_str(), h);
    // The three letters are written without trouble. The old content survives because close()
    // looks at the state of the stream, not because the disk refused anything.
    out << "new";
    out << VtStr();  // a null string puts the stream in its bad state
    EXPECT_FALSE(out.close());
  }
  EXPECT_EQ(pvtest::TempDir::read(plain), "old");
  EXPECT_EQ(newest(h), "Error writing to " + plain + ".");
}

// Past a file-size limit a save fails with the system's reason and keeps
// the old file, and the process lives on: SIGXFSZ would end it with every
// unsaved change. Run in a child, whose limit and signals are its own.
TEST_F(VtCompStreamTest, SaveBeyondTheFileSizeLimitFailsWithItsReason) {
  const std::string target = tmp.write("doc.pvp", "old document\n");
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Each side closes the pipe end it does not use. If the parent kept its write end, its read
    // loop would never see the end of the report.
    close(report[0]);
    VtInstallSignalHandlers();
    // The soft and hard limits are both 4096 bytes, while the 2000 lines below come to nearly 60
    // KB. The limit concerns files, so the report still passes through the pipe.
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved =
        VtSaveDocument(target.c_str(), std::ios::out, "open '%s'", "write '%s'", [](std::ostream& out) {
          for (int i = 0; i < 2000 && out; ++i) out << "line " << i << " of the new document\n";
          return bool(out);
        });
    std::string text = saved ? "saved" : "";
    // Entries are joined from newest to oldest, each followed by "|". A save that wrongly succeeds
    // would put "saved" in front and fail the comparison in the parent.
    for (const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
      text += std::string(e->message().chars()) + "|";
    // The leading :: is needed because the fixture's own write() hides the system call. _exit()
    // leaves without running the destructors and exit handlers that the child copied from the test
    // program.
    if (::write(report[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  close(report[1]);
  std::string got;
  char part[512];
  // The pipe is read to its end before waitpid(), so a child with a long report cannot block on a
  // full pipe while the parent waits for it.
  for (ssize_t n; (n = ::read(report[0], part, sizeof part)) > 0;) got.append(part, size_t(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Three reports in a row: VtSaveDocument's own format with the path and the reason filled in,
  // then the stream's message, then the bare system text as the oldest.
  EXPECT_EQ(got, "write '" + target + "' File too large.|Error writing to " + target + ".|File too large|");
  EXPECT_EQ(pvtest::TempDir::read(target), "old document\n");
  DIR* d = opendir(tmp.path().c_str());
  while (struct dirent* e = readdir(d))
    EXPECT_NE(std::string(e->d_name).rfind(".doc.pvp.", 0), 0u) << e->d_name;
  closedir(d);
}

// A write the system refuses (here a file-size limit; a full disk takes the
// same road) says the system's reason, and the old file stays whole.
TEST_F(VtCompStreamTest, RefusedWriteSaysTheSystemsReason) {
  const std::string target = tmp.write("doc.txt", "old");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // With the signal ignored, a write past the limit returns EFBIG instead of ending the child,
    // and the save can handle it like any other failed write.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
    VtExceptionHandler h;
    const bool saved = VtSaveDocument(target.c_str(), h, std::ios::out, "open '%s'", "write '%s'",
                                      [](std::ostream& out) { return bool(out << document(20000)); });
    // The first line is the verdict and the rest the whole chain. The parent looks for single
    // pieces in it, so this test does not depend on how toStr() lays out its text.
    const std::string text = std::string(saved ? "saved" : "failed") + "\n" + h.toStr().chars();
    const ssize_t n = ::write(fds[1], text.data(), text.size());
    _exit(n == ssize_t(text.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said.compare(0, 7, "failed\n"), 0) << said;
  EXPECT_NE(said.find(strerror(EFBIG)), std::string::npos) << said;
  EXPECT_NE(said.find("write '" + target + "'"), std::string::npos) << said;
  EXPECT_EQ(pvtest::TempDir::read(target), "old");
  std::vector<std::string> left;
  DIR* d = opendir(tmp.path().c_str());
  while (struct dirent* e = readdir(d))
    if (strncmp(e->d_name, ".doc.txt.", 9) == 0) left.push_back(e->d_name);
  closedir(d);
  EXPECT_TRUE(left.empty()) << left[0];
}

// The writers' save: the file is replaced only by a write that succeeded,
// and each failing step reports its own message for the path.
TEST_F(VtCompStreamTest, SaveDocument) {
  const std::string target = tmp.write("doc.txt", "old");
  // The callback writes without error in every case. Its return value alone decides whether
  // VtSaveDocument treats the content as complete.
  auto save = [](const std::string& path, bool result) {
    return VtSaveDocument(path.c_str(), std::ios::out, "open '%s'", "write '%s'",
                          [result](std::ostream& out) {
                            out << "new";
                            return result;
                          });
  };
  EXPECT_FALSE(save(target, false));
  EXPECT_EQ(newest(VtGlobalExceptionHandler()), "write '" + target + "'");
  EXPECT_EQ(pvtest::TempDir::read(target), "old");

  VtGlobalExceptionHandler().clear();
  // The folder does not exist, so the open fails and the callback's true cannot rescue the save.
  const std::string missing = tmp.file("no/such/folder/doc.txt");
  EXPECT_FALSE(save(missing, true));
  EXPECT_EQ(newest(VtGlobalExceptionHandler()), "open '" + missing + "'");

  VtGlobalExceptionHandler().clear();
  EXPECT_TRUE(save(target, true));
  EXPECT_EQ(newest(VtGlobalExceptionHandler()), "<none>");
  EXPECT_EQ(pvtest::TempDir::read(target), "new");
}

// A writer with a handler of its own gets every report there, none on the
// process-wide chain.
TEST_F(VtCompStreamTest, SaveDocumentReportsToTheGivenHandler) {
  const std::string target = tmp.write("doc.txt", "old");
  const std::string missing = tmp.file("no/such/folder/doc.txt");
  struct Case {
    // A reference, not a copy: target and missing are declared before the table and outlive it.
    const std::string& path;
    bool result;
    std::string message;
  } cases[] = {{target, false, "write '" + target + "'"}, {missing, true, "open '" + missing + "'"}};
  for (const Case& c : cases) {
    VtExceptionHandler own;
    EXPECT_FALSE(VtSaveDocument(c.path.c_str(), own, std::ios::out, "open '%s'", "write '%s'",
                                [&c](std::ostream& out) {
                                  out << "new";
                                  return c.result;
                                }));
    EXPECT_EQ(newest(own), c.message);
    // SetUp() cleared the process-wide handler, so any entry here would have come from one of
    // these saves.
    EXPECT_EQ(newest(VtGlobalExceptionHandler()), "<none>");
  }
  EXPECT_EQ(pvtest::TempDir::read(target), "old");
}

TEST_F(VtCompStreamTest, ReplacedFileKeepsItsMode) {
  VtExceptionHandler h;
  std::string target = tmp.write("mode.gz", "x");
  ASSERT_EQ(0, chmod(target.c_str(), 0640));
  // The save puts a new file in the old one's place, so the permission bits have to be carried
  // over.
  ASSERT_TRUE(write(target, "new", h));
  struct stat st;
  ASSERT_EQ(0, stat(target.c_str(), &st));
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A write through a link goes to the file it names; the link stays.
  std::string real = tmp.write("real.txt", "old");
  std::string link = tmp.file("link.txt");
  ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
  ASSERT_TRUE(write(link, "through the link", h));
  EXPECT_EQ(pvtest::TempDir::read(real), "through the link");
  // lstat() looks at the link itself, where stat() would follow it and report a regular file even
  // if the link were intact.
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(VtCompStreamTest, DestructorFinishesTheFile) {
  VtExceptionHandler h;
  std::string doc = document(50);
  {
    VtCompOFStream out;
    out.open(tmp.file("d.gz").c_str(), h);
    out << doc;
  }
  {
    VtCompOFStream out;
    out.open(tmp.file("d.txt").c_str(), h);
    out << doc;
  }
  EXPECT_EQ(read(tmp.file("d.gz"), h), doc);
  EXPECT_EQ(read(tmp.file("d.txt"), h), doc);
  EXPECT_FALSE(h.hasMessages());
}

TEST_F(VtCompStreamTest, StreamsOpenTogether) {
  // Each program must hold only its own pipe: with another stream's write
  // end inherited, that stream's compressor would never see its end.
  VtExceptionHandler h;
  std::string a = document(3000), b = document(4000);
  VtCompOFStream outA, outB;
  VtCompIFStream in;
  ASSERT_TRUE(write(tmp.file("r.gz"), a, h));
  in.open(tmp.file("r.gz").c_str(), h);
  outA.open(tmp.file("a.gz").c_str(), h);
  outB.open(tmp.file("b.gz").c_str(), h);
  outA << a;
  outB << b;
  // outA is closed while outB is still open. The program of outB started after outA's pipe
  // existed, so it is the one that could have inherited that write end and kept this close()
  // waiting.
  EXPECT_TRUE(outA.close());
  EXPECT_EQ(readAll(in), a);
  EXPECT_TRUE(in.close());
  EXPECT_TRUE(outB.close());
  EXPECT_EQ(decompressWith("gzip", tmp.file("a.gz")), a);
  EXPECT_EQ(decompressWith("gzip", tmp.file("b.gz")), b);
}

TEST_F(VtCompStreamTest, OpenReportsEarlierErrorsOnTheHandler) {
  // An error already newest on the handler fails the open, as before.
  VtExceptionHandler h;
  h.addError("earlier failure");
  VtCompOFStream out;
  // Nothing is wrong with the path itself. A caller that reuses a handler has to clear it first,
  // as other tests do between their steps.
  out.open(tmp.file("e.gz").c_str(), h);
  EXPECT_TRUE(out.fail());
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
