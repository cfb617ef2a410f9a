// Flip books on disk without a display: file names, the pattern rule, the
// output-folder check, writing pages and loading a folder of numbered SGI
// images back, bad files among them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "windows/motif/VaguFlipBookFrameStore.h"

namespace {

VtStr str(const std::string& s) { return VtStr(s.c_str()); }

class FlipBookFiles : public ::testing::Test {
 protected:
  // The handler outlives a single test, so it is emptied on both sides; otherwise newestMessage()
  // could return an error raised by an earlier test.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Writes a page of w x h numbered n with a pattern of its own into dir.
  void writePage(const std::string& dirPath, int n, int w, int h) {
    // A page takes its pixels from a store, so even a single page needs the full order: set the
    // render size, reserve memory for one image, make the page, then allocate its pixels.
    VaguFlipBookFrameStore writer;
    writer.renderWidth = w;
    writer.renderHeight = h;
    ASSERT_TRUE(writer.reserveFrameMemory(1, VtStr()));
    VagFramePage* p = writer.newPage();
    p->frame = n;
    // The bounds are inclusive: a width of 8 is passed as 0 to 7.
    ASSERT_TRUE(p->allocate(0, 0, w - 1, h - 1));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p->setPixel(x, y, pixelAt(n, x, y));
    // With an empty pattern the file is named after the page's own frame number, so n = 2 ends up
    // in 0002.rgb.
    ASSERT_TRUE(VaguFlipBookFrameStore::savePage(*p, str(dirPath), VtStr(), 0, VAG_OUTPUT_RGB, 90))
        << VtGlobalExceptionHandler().toStr().chars();
    // The page was never handed to addPage, so it still belongs to this function, and it goes
    // before the store whose memory it uses.
    delete p;
  }
  // Bytes A, B, G, R with an opaque alpha.
  static uint32_t pixelAt(int n, int x, int y) {
    // For n = 1, x = 2, y = 3 the blue byte is 61, green 120 and red 50, which gives 0x32783DFF.
    // Red needs no mask: for n = 10 the product 500 is shifted to the top of 32 bits and its
    // excess falls off, leaving 244.
    return 0xFFu | uint32_t((x * 30 + n) & 0xFF) << 8 | uint32_t((y * 40) & 0xFF) << 16 |
           uint32_t(n * 50) << 24;
  }
  pvtest::TempDir dir;
};

TEST(FlipBookNames, FilesAndPatterns) {
  EXPECT_STREQ(VaguFlipBookFrameStore::imageFileName(VtStr("/tmp/fb"), 1, VAG_OUTPUT_RGB).chars(),
               "/tmp/fb/0001.rgb");
  // A negative number keeps its four padded digits and carries the minus sign behind them. The
  // slash already at the end of the folder is not doubled.
  EXPECT_STREQ(VaguFlipBookFrameStore::imageFileName(VtStr("/tmp/fb/"), -3, VAG_OUTPUT_RGB).chars(),
               "/tmp/fb/0003-.rgb");
  // Four digits are a minimum width, so a longer number is written whole.
  EXPECT_STREQ(VaguFlipBookFrameStore::imageFileName(VtStr("d"), 12345, VAG_OUTPUT_JPEG).chars(),
               "d/12345.jpg");
  EXPECT_STREQ(VaguFlipBookFrameStore::imageFileName(VtStr("d"), 7, VAG_OUTPUT_PPM).chars(), "d/0007.ppm");
  EXPECT_STREQ(VaguFlipBookFrameStore::imageFileName(VtStr("d"), VtStr("take_#.jpg"), 1).chars(),
               "d/take_0001.jpg");
  EXPECT_STREQ(VaguFlipBookFrameStore::imageFileName(VtStr("d"), VtStr("take_#.rgb"), 12).chars(),
               "d/take_0012.rgb");
  // The pattern is text, never a format.
  EXPECT_STREQ(VaguFlipBookFrameStore::imageFileName(VtStr("d"), VtStr("%s%n_#.rgb"), -2).chars(),
               "d/%s%n_0002-.rgb");

  EXPECT_EQ(VaguFlipBookFrameStore::imageFormat(VAG_OUTPUT_RGB), VG_IMAGE_SGI);
  EXPECT_EQ(VaguFlipBookFrameStore::imageFormat(VAG_OUTPUT_JPEG), VG_IMAGE_JPEG);
  EXPECT_EQ(VaguFlipBookFrameStore::imageFormat(VAG_OUTPUT_PPM), VG_IMAGE_PPM);
  // The abort happens in a child process, so the test itself goes on.
  EXPECT_DEATH(VaguFlipBookFrameStore::imageFormat(VAG_OUTPUT_QUICKTIME), "Invalid image format\\.");
}

TEST(FlipBookNames, PatternRule) {
  // Each refused pattern breaks one rule only: "a/#.rgb", for instance, has its single '#' and the
  // right ending, which leaves the slash as the reason. The accepted ones show that the ending is
  // compared without regard to case and that an empty extension asks for no ending.
  const struct {
    const char* pattern;
    const char* extension;
    const char* message;  // null: accepted
  } cases[] = {
      {"##.rgb", "rgb", "There must be one '#' character in the file pattern."},
      {"shot.rgb", "rgb", "There must be one '#' character in the file pattern."},
      {"a/#.rgb", "rgb", "The file pattern cannot contain the '/' character."},
      {"#.tif", "rgb", "Expecting \".rgb\" at the end of the file pattern."},
      {"#.RGB", "rgb", nullptr},
      {"shot#.jpg", "jpg", nullptr},
      {"#", "", nullptr},
  };
  for (const auto& c : cases) {
    VtStr message;
    const bool ok = VaguFlipBookFrameStore::checkFilePattern(message, VtStr(c.pattern), VtStr(c.extension));
    EXPECT_EQ(ok, c.message == nullptr) << c.pattern;
    if (c.message) {
      EXPECT_STREQ(message.chars(), c.message) << c.pattern;
    }
  }
}

TEST_F(FlipBookFiles, SavedPagesLoadBackWithTheirPixels) {
  for (int n = 1; n <= 3; ++n) writePage(dir.path(), n, 8, 6);
  for (const char* name : {"0001.rgb", "0002.rgb", "0003.rgb"})
    EXPECT_EQ(access(dir.file(name).c_str(), F_OK), 0) << name;
  VaguFlipBookFrameStore store;
  VtDArray<int> failed;
  // Returns the number of pages loaded; frames that could not be loaded are listed in the last
  // argument.
  ASSERT_EQ(store.loadFlipBookFiles(str(dir.path()), 1, 3, failed), 3) << pvtest::newestMessage();
  EXPECT_EQ(failed.count(), 0);
  ASSERT_EQ(store.pages.count(), 3);
  for (int i = 0; i < 3; ++i) {
    // Pages come in order of frame number, so position i holds frame i + 1.
    const VagFramePage* p = store.pages[i];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->frame, i + 1);
    ASSERT_EQ(p->width(), 8);
    ASSERT_EQ(p->height(), 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(p->pixel(x, y), pixelAt(i + 1, x, y)) << i << " " << x << " " << y;
  }
  EXPECT_EQ(store.length, 3u * 8 * 6 * 4);
}

TEST_F(FlipBookFiles, GapsBadFilesAndOtherSizes) {
  // Frames 3, 8 and 9 have no file at all. They must not be reported as failures, unlike the files
  // below that exist but cannot be used.
  writePage(dir.path(), 1, 8, 6);
  writePage(dir.path(), 2, 8, 6);
  writePage(dir.path(), 10, 8, 6);
  // Damaged, of another size, and not a regular file.
  const std::string good = pvtest::TempDir::read(dir.file("0002.rgb"));
  // The name has no padding, yet the file is still taken for frame 4, as the failed list below
  // shows. Only the first third of a valid file is kept.
  dir.write("4.rgb", good.substr(0, good.size() / 3));
  // A sound file, but 4 x 4 among pages of 8 x 6, so it counts as failed.
  writePage(dir.path(), 5, 4, 4);
  ASSERT_EQ(mkdir(dir.file("0006.rgb").c_str(), 0700), 0);
  // Opening a FIFO for reading normally waits for a writer. A loader that did so without looking
  // at the file type first would hang here instead of failing.
  ASSERT_EQ(mkfifo(dir.file("0007.rgb").c_str(), 0600), 0);

  VaguFlipBookFrameStore store;
  VtDArray<int> failed;
  EXPECT_EQ(store.loadFlipBookFiles(str(dir.path()), 1, 10, failed), 3);
  EXPECT_EQ(std::vector<int>(failed.begin(), failed.end()), std::vector<int>({4, 5, 6, 7}));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to load/allocate the following frame(s):\n4 5 6 7 ");
  std::vector<int> numbers;
  // Failed frames may leave null entries in the page array, so these are skipped before a frame
  // number is read.
  for (int i = 0; i < store.pages.count(); ++i)
    if (store.pages[i]) numbers.push_back(store.pages[i]->frame);
  EXPECT_EQ(numbers, std::vector<int>({1, 2, 10}));
  // The index has one entry per frame number from the first page to the last, here 1 to 10, and
  // frame f sits at f - 1.
  ASSERT_EQ(store.frameIndex.count(), 10);
  // A number without a page of its own falls back to the nearest page before it, so 3 to 9 all
  // lead to frame 2.
  for (int f = 3; f <= 9; ++f) EXPECT_EQ(store.pages[store.frameIndex[f - 1]]->frame, 2) << f;
  EXPECT_EQ(store.pages[store.frameIndex[9]]->frame, 10);

  // A range without files, and a span beyond the index bound.
  VtGlobalExceptionHandler().clear();
  EXPECT_EQ(store.loadFlipBookFiles(str(dir.path()), 20, 30, failed), 0);
  EXPECT_EQ(store.loadFlipBookFiles(str(dir.path()), 1, 2000000000, failed), 0);
  EXPECT_EQ(pvtest::newestMessage(),
            "Frames 1 to 2000000000 are too many for one flip book (at most 10000000 frame numbers).");
  // The three pages loaded at the start had a mapping; after the two calls that load nothing, none
  // is left.
  EXPECT_EQ(store.base, nullptr);
}

TEST_F(FlipBookFiles, OversizedImagesAreRefusedBeforeMapping) {
  VaguFlipBookFrameStore store;
  VtDArray<int> failed;
  // An SGI header claiming 60000 x 60000 pixels of four channels: refused
  // with a message naming the file, before anything is mapped (by the
  // size read here, whose image library has its own bound; the loader's
  // own bound of 16384 a side stands behind it).
  std::string header(512, '\0');
  const unsigned char fields[] = {0x01, 0xDA, 0, 1, 0, 3, 0xEA, 0x60, 0xEA, 0x60, 0, 4};
  for (size_t i = 0; i < sizeof fields; ++i) header[i] = char(fields[i]);
  dir.write("0001.rgb", header);
  EXPECT_EQ(store.loadFlipBookFiles(str(dir.path()), 1, 1, failed), 0);
  const std::string message = pvtest::newestMessage();
  EXPECT_NE(message.find("0001.rgb"), std::string::npos) << message;
  // One such image would take 60000 x 60000 x 4 = 14.4 billion bytes, so the refusal has to come
  // before the reservation.
  EXPECT_EQ(store.base, nullptr);
  EXPECT_EQ(store.pages.count(), 0);
}

TEST_F(FlipBookFiles, OutputPathCheck) {
  int asked = 0;
  bool answer = false;
  std::string question;
  // Stands in for the user. It captures by reference, so changing answer later changes the reply,
  // and asked shows whether the question came up at all.
  auto ask = [&](const VtStr& q) {
    ++asked;
    question = q.chars();
    return answer;
  };
  VtStr message;
  EXPECT_FALSE(VaguFlipBookFrameStore::checkOutputPath(VtStr(""), VAG_OUTPUT_RGB, 1, 3, ask, message));
  EXPECT_STREQ(message.chars(), "Select/Enter a directory name.");
  // The QuickTime type is let through with an empty folder name, while the RGB type just above is
  // not.
  EXPECT_TRUE(VaguFlipBookFrameStore::checkOutputPath(VtStr(""), VAG_OUTPUT_QUICKTIME, 1, 3, ask, message));

  const std::string fresh = dir.file("new");
  // A missing folder is created by the check itself, but only its last level: a/b/c below fails
  // because its parents do not exist.
  EXPECT_TRUE(VaguFlipBookFrameStore::checkOutputPath(str(fresh), VAG_OUTPUT_RGB, 1, 3, ask, message));
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(
      VaguFlipBookFrameStore::checkOutputPath(str(dir.file("a/b/c")), VAG_OUTPUT_RGB, 1, 3, ask, message));
  EXPECT_STREQ(message.chars(), "Cannot create selected directory.  Check permissions.");

  const std::string plain = dir.write("plain", "x");
  EXPECT_FALSE(VaguFlipBookFrameStore::checkOutputPath(str(plain), VAG_OUTPUT_RGB, 1, 3, ask, message));
  EXPECT_STREQ(message.chars(),
               "Cannot create selected directory, because there is an existing file with that name.");

  dir.write("new/0002.rgb", "old");
  // One existing file within the range, here frame 2 of 1 to 3, is enough to bring up the
  // question, and a refusal makes the check fail.
  EXPECT_FALSE(VaguFlipBookFrameStore::checkOutputPath(str(fresh), VAG_OUTPUT_RGB, 1, 3, ask, message));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(question, "Overwrite frames 1 - 3 of the selected flip book?");
  answer = true;
  // The slash at the end does not hide the existing file: the question is asked a second time, and
  // a yes lets the check pass.
  EXPECT_TRUE(VaguFlipBookFrameStore::checkOutputPath(str(fresh + "/"), VAG_OUTPUT_RGB, 1, 3, ask, message));
  EXPECT_EQ(asked, 2);
  // Another type's files are not in the way.
  EXPECT_TRUE(VaguFlipBookFrameStore::checkOutputPath(str(fresh), VAG_OUTPUT_JPEG, 1, 3, ask, message));
  EXPECT_EQ(asked, 2);
}

TEST_F(FlipBookFiles, AFailedSaveSaysSo) {
  VaguFlipBookFrameStore store;
  store.renderWidth = 4;
  store.renderHeight = 4;
  ASSERT_TRUE(store.reserveFrameMemory(1, VtStr()));
  VagFramePage* p = store.newPage();
  p->frame = 3;
  ASSERT_TRUE(p->allocate(0, 0, 3, 3));
  // Saving does not create folders, so a missing one makes it fail.
  EXPECT_FALSE(
      VaguFlipBookFrameStore::savePage(*p, str(dir.file("missing/folder")), VtStr(), 0, VAG_OUTPUT_RGB, 90));
  EXPECT_EQ(pvtest::newestMessage(), "Could not save the flip book.");
  // The general message is the newest, and at least one more lies beneath it.
  EXPECT_GE(pvtest::messages().size(), 2u);
  // Renumbered through a pattern.
  VtGlobalExceptionHandler().clear();
  // With a pattern the number passed in wins over the page's own: frame 3 is written as
  // shot0001.rgb.
  EXPECT_TRUE(
      VaguFlipBookFrameStore::savePage(*p, str(dir.path()), VtStr("shot#.rgb"), 1, VAG_OUTPUT_RGB, 90));
  EXPECT_EQ(access(dir.file("shot0001.rgb").c_str(), F_OK), 0);
  delete p;
}

}  // namespace
