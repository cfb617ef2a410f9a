/*
 * Decodes uuencoded texts held as tables of lines and installs them as files. A small encoder
 * builds such tables at run time, so that any bytes and any target path can be tried, and each
 * test gets a fresh temporary folder to install into. The tests go from single lines through whole
 * texts and the built-in fonts to installation, where they check the returned flag, the files on
 * disk and the newest entry of the global exception handler. That handler is cleared around each
 * test, because the messages are compared exactly.
 */
#include "toolkit/VtBuiltinText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtProcess.h"

namespace {

// A built-in text made at run time: its lines and the pointer table.
class Text {
 public:
  // The table is filled only once all lines are in place: a later push_back could move the strings
  // and leave the pointers dangling. The null pointer marks the end of the table.
  Text(const std::string& name, const std::string& bytes) {
    lines_.push_back("begin 644 " + name);
    // 45 bytes make a full line: the count character 'M' (45 + 32 = 77) and 60 data characters.
    for (size_t i = 0; i < bytes.size(); i += 45) lines_.push_back(encode(bytes.substr(i, 45)));
    lines_.push_back("`");
    lines_.push_back("end");
    for (const std::string& l : lines_) table_.push_back(l.c_str());
    table_.push_back(nullptr);
  }
  const char* const* lines() const { return table_.data(); }

 private:
  // Zero becomes a backquote instead of a blank, so no line ends in blanks that could get
  // stripped.
  static char six(unsigned v) { return v ? char(v + 32) : '`'; }
  static std::string encode(const std::string& s) {
    // The first character holds the byte count, which tells the decoder how much of the last group
    // is padding.
    std::string line(1, six(unsigned(s.size())));
    for (size_t i = 0; i < s.size(); i += 3) {
      // The casts keep bytes from 0x80 up from being sign-extended into the neighbouring bits.
      // Missing bytes at the end count as 0. "Cat" (0x43, 0x61, 0x74) gives 16, 54, 5, 52 and so
      // "0V%T".
      unsigned b0 = (unsigned char)s[i], b1 = i + 1 < s.size() ? (unsigned char)s[i + 1] : 0,
               b2 = i + 2 < s.size() ? (unsigned char)s[i + 2] : 0;
      line += six(b0 >> 2);
      line += six(((b0 << 4) | (b1 >> 4)) & 63);
      line += six(((b1 << 2) | (b2 >> 6)) & 63);
      line += six(b2 & 63);
    }
    return line;
  }
  std::vector<std::string> lines_;
  // Points into the strings of lines_, so the table is valid only as long as they are unchanged.
  std::vector<const char*> table_;
};

std::string bytesOf(const VtByteBuffer& b) { return std::string(b.start, b.size()); }

// 131 is odd, so the sequence runs through all 256 byte values, zero included, before it repeats.
std::string someBytes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char((i * 131 + 7) & 0xff);
  return s;
}

class VtBuiltinTextTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  static std::string newestMessage() {
    VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry();
    return e ? e->message().chars() : "";
  }
  // access() follows symbolic links, so a dangling link counts as absent.
  static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  pvtest::TempDir tmp;
};

// Lines as the standard uuencoder writes them (with '`' or ' ' for zero).
TEST_F(VtBuiltinTextTest, DecodesLinesAsTheStandardDecoder) {
  struct {
    const char* line;
    std::string bytes;
  } cases[] = {
      {"#0V%T", "Cat"},
      {"!80``", "a"},
      {"!80", "a"},  // trailing zeros stripped
      {"\"86(`", "ab"},
      {"#````", std::string(3, '\0')},
      {"#    ", std::string(3, '\0')},
      {"$__[]_```", "\xff\xfe\xfd\xfc"},
      {"M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL", someBytes(0)},
      {"`", ""},
      {"", ""},
  };
  std::string ramp;
  for (int i = 0; i < 45; ++i) ramp += char(i);
  // Replaces the placeholder in the long "M" row with the bytes 0 to 44. The index is fixed, so a
  // row inserted above it must shift it.
  cases[7].bytes = ramp;
  for (const auto& c : cases) {
    char out[64];
    // The filler makes a write past the returned count visible.
    memset(out, 0x55, sizeof out);
    int n = VtUudecodeLine(c.line, out);
    EXPECT_EQ(std::string(out, size_t(n)), c.bytes) << c.line;
    EXPECT_EQ(out[n], 0x55) << c.line;  // nothing beyond the count
  }
  // The longest count a line can announce.
  char out[64];
  // '_' is 95, and 95 - 32 = 63. The data characters are all missing, yet the count is still the
  // announced one.
  EXPECT_EQ(VtUudecodeLine("_", out), 63);
}

TEST_F(VtBuiltinTextTest, DecodesWholeTexts) {
  // The sizes lie around the 45-byte line: 0 has no data line, 45 fills one exactly, and 46 puts a
  // single byte on a second.
  for (size_t size : {size_t(0), size_t(1), size_t(44), size_t(45), size_t(46), size_t(1000)}) {
    std::string bytes = someBytes(size);
    Text text("dir/data.bin", bytes);
    VtByteBuffer buffer;
    VtStr name;
    EXPECT_TRUE(VtDecodeBuiltinText(text.lines(), buffer, name));
    EXPECT_EQ(name, "dir/data.bin");
    EXPECT_EQ(bytesOf(buffer), bytes) << size;
  }
  // Bytes go after what the buffer holds already.
  Text text("x", "tail");
  VtByteBuffer buffer;
  char* pos = buffer.end;
  buffer.grow(pos, 4);
  memcpy(pos, "head", 4);
  VtStr name;
  VtDecodeBuiltinText(text.lines(), buffer, name);
  EXPECT_EQ(bytesOf(buffer), "headtail");
  // This call takes the same table, begin line included, and also appends.
  VtUudecode(text.lines(), buffer);
  EXPECT_EQ(bytesOf(buffer), "headtailtail");
}

// Every built-in font decodes to exactly the file it was made from.
TEST_F(VtBuiltinTextTest, FontsDecodeToTheirFiles) {
  const char* const styles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
  for (bool mono : {false, true}) {
    for (int style = 0; style < 4; ++style) {
      std::string file = std::string("Liberation") + (mono ? "Mono-" : "Sans-") + styles[style] + ".ttf";
      std::string original = pvtest::TempDir::read(std::string(PV_BUILTIN_FONT_DIR) + "/" + file);
      ASSERT_GT(original.size(), 10000u) << file;
      VtByteBuffer buffer;
      VtStr name;
      VtDecodeBuiltinText(VtBuiltinFontText(style, mono), buffer, name);
      EXPECT_EQ(name, file.c_str());
      // A plain truth check keeps the font's bytes out of the failure output.
      EXPECT_TRUE(bytesOf(buffer) == original) << file;
    }
  }
  // Style numbers out of range fall back to the regular font; the table addresses are compared,
  // not the contents.
  EXPECT_EQ(VtBuiltinFontText(7, true), VtBuiltinFontText(VT_FONT_REGULAR, true));
  EXPECT_EQ(VtBuiltinFontText(-1, false), VtBuiltinFontText(VT_FONT_REGULAR, false));
}

TEST_F(VtBuiltinTextTest, InstallsOnceAndNeverOverwrites) {
  std::string target = tmp.file("fonts/deeper/data.bin");
  Text text(target, someBytes(500));
  EXPECT_TRUE(VtInstallBuiltinFile(text.lines(), true));
  EXPECT_EQ(pvtest::TempDir::read(target), someBytes(500));

  tmp.write("fonts/deeper/data.bin", "changed by the user");
  // False means that nothing was installed, which need not be an error: a file already there is
  // left as it is.
  EXPECT_FALSE(VtInstallBuiltinFile(text.lines(), true));
  EXPECT_EQ(pvtest::TempDir::read(target), "changed by the user");
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());  // readable: nothing to say
}

TEST_F(VtBuiltinTextTest, NameWithoutFolderGoesToTheWorkingDirectory) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  Text text("plain.txt", "hello\n");
  bool ok = VtInstallBuiltinFile(text.lines(), false);
  // The working directory belongs to the whole process, so it is restored before the results are
  // checked.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(pvtest::TempDir::read(tmp.file("plain.txt")), "hello\n");
}

TEST_F(VtBuiltinTextTest, FolderInTheWay) {
  tmp.write("plain", "a file, not a folder");
  Text text(tmp.file("plain/data.bin"), "x");
  EXPECT_FALSE(VtInstallBuiltinFile(text.lines(), true));
  EXPECT_EQ(newestMessage(), "File " + tmp.file("plain") + " is in the way.");
  EXPECT_EQ(pvtest::TempDir::read(tmp.file("plain")), "a file, not a folder");
}

TEST_F(VtBuiltinTextTest, FolderThatCannotBeMade) {
  tmp.write("plain", "");
  Text text(tmp.file("plain/sub/data.bin"), "x");
  EXPECT_FALSE(VtInstallBuiltinFile(text.lines(), true));
  EXPECT_EQ(newestMessage(), "Unable to create " + tmp.file("plain/sub") + ".");
}

TEST_F(VtBuiltinTextTest, FolderThatCannotBeSearched) {
  std::string dir = tmp.file("locked");
  // Mode 0600 lacks the search permission, without which nothing inside the folder can be reached.
  ASSERT_EQ(mkdir(dir.c_str(), 0600), 0);
  Text text(dir + "/data.bin", "x");
  std::string expected = "Insufficient privileges to write to " + dir + ".";
  // Root may search any folder, so the check runs as an ordinary user.
  ASSERT_EQ(chmod(tmp.path().c_str(), 0711), 0);
  // The identity is given up in a child, as the test process could not take it back.
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, since after setuid the process may no longer change it. Exit code 2
    // means the switch failed, 1 a wrong result and 0 the expected refusal.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    bool ok = VtInstallBuiltinFile(text.lines(), true);
    _exit(!ok && newestMessage() == expected ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(exists(dir + "/data.bin"));
}

// A dangling link at the file's place is not written through.
TEST_F(VtBuiltinTextTest, LinkAtTheTargetIsNotFollowed) {
  std::string elsewhere = tmp.file("elsewhere");
  std::string target = tmp.file("data.bin");
  ASSERT_EQ(symlink(elsewhere.c_str(), target.c_str()), 0);
  Text text(target, "x");
  EXPECT_FALSE(VtInstallBuiltinFile(text.lines(), true));
  EXPECT_EQ(newestMessage(), "Couldn't create " + target);
  EXPECT_FALSE(exists(elsewhere));
}

TEST_F(VtBuiltinTextTest, CompressedTexts) {
  // A gzip file made on the spot.
  std::string source = tmp.write("source.txt", "compressed content\n" + someBytes(300));
  // gzip replaces source.txt with source.txt.gz; -n leaves the name and time out of its header.
  ASSERT_EQ(VtRunProgram({VtStr("gzip"), VtStr("-n"), VtStr(source.c_str())}), 0);
  std::string gz = pvtest::TempDir::read(source + ".gz");
  ASSERT_FALSE(gz.empty());

  // Under this mask new files get no permissions for group and others, so the read bits checked
  // below must have been set by the install itself.
  mode_t oldMask = umask(077);
  std::string target = tmp.file("out/data.txt");
  Text text(target + ".gz", gz);
  bool ok = VtInstallBuiltinFile(text.lines(), true);
  umask(oldMask);
  EXPECT_TRUE(ok) << newestMessage();
  EXPECT_EQ(pvtest::TempDir::read(target), "compressed content\n" + someBytes(300));
  EXPECT_FALSE(exists(target + ".gz"));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0444, 0444u);  // readable by all users

  // The decompressed file counts as present.
  EXPECT_FALSE(VtInstallBuiltinFile(text.lines(), true));

  // Kept compressed when asked.
  std::string kept = tmp.file("kept/data.txt");
  // The second argument of the install asks for decompression; with false the .gz file stays as it
  // is.
  Text keptText(kept + ".gz", gz);
  EXPECT_TRUE(VtInstallBuiltinFile(keptText.lines(), false));
  EXPECT_EQ(pvtest::TempDir::read(kept + ".gz"), gz);
  EXPECT_FALSE(exists(kept));

  // Bytes that gunzip refuses are a failed install.
  std::string bad = tmp.file("bad/data.txt");
  Text badText(bad + ".gz", "not gzip at all");
  EXPECT_FALSE(VtInstallBuiltinFile(badText.lines(), true));
  EXPECT_EQ(newestMessage(), "Unable to decompress " + bad + ".gz.");
}

}  // namespace
