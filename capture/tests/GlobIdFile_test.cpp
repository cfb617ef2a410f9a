/*
 * Checks the text form of glob id lists: writing, reading back, refusing bad input with exact
 * messages, and picking one frame or just the counts out of a file. A record is a line with frame
 * and camera followed by a line of ids, either in three-character columns or, after a "!", as a
 * list separated by blanks. The fixture's list is filled by add() or replaced by readText(), and
 * written() gives its text. Records are heap objects that have to be deleted, so tests release
 * copied lists and the arrays returned for single frames themselves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "capture/VhGlobId.h"
#include "capture/VhRawDataFile.h"
#include "capture/tests/RawDataFixtures.h"

namespace {

using rawtest::messages;
using rawtest::newest;

class GlobIdFile : public rawtest::Test {
 protected:
  // Runs even when a fatal assertion has ended the test early, so the records are released in that
  // case too.
  void TearDown() override {
    list.deleteAll();
    rawtest::Test::TearDown();
  }
  static std::string written(const GlobIdList& l) {
    std::ostringstream out;
    // EXPECT and not ASSERT, because fatal assertions work only in functions that return void.
    EXPECT_TRUE(l.write(out));
    return out.str();
  }
  bool readText(const std::string& text) {
    std::istringstream in(text);
    return list.read(in);
  }
  // The record must not be null. The results of findRecord are passed in directly, so a missing
  // record ends in a crash and not in a failed comparison.
  static std::vector<int> ids(const VhGIDFrameCam* r) {
    std::vector<int> out;
    for (short id : r->ids) out.push_back(id);
    return out;
  }
  // newFrameCam links the record into the list and sizes its id array. The returned pointer still
  // belongs to the list, so callers must not delete it.
  VhGIDFrameCam* add(int frame, int camera, std::vector<short> values) {
    VhGIDFrameCam* r = list.newFrameCam(frame, camera, int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) r->ids[int(i)] = values[i];
    return r;
  }
  GlobIdList list;
};

TEST_F(GlobIdFile, RecordLayout) {
  add(12, 3, {0, 7, 0});
  // A 0 stands for a glob without identity and is written like other ids, which keeps the ids in
  // their positions.
  EXPECT_EQ(written(list), "   12   3\n  0  7  0\n");
  list.deleteAll();
  add(1, 2, {1, 54, 128});
  add(1234, 1, {999, 1});
  // Three-digit ids fill their column, so 54 and 128 run together as " 54128". The frame number
  // has no such limit: 1234 simply widens its field.
  EXPECT_EQ(written(list), "    1   2\n  1 54128\n  1234   1\n999  1\n");
  list.deleteAll();
  add(4, 1, {5, 1000});
  // One id above 999 switches the whole line to the "!" form, so the 5 loses its padding as well.
  EXPECT_EQ(written(list), "    4   1\n!5 1000\n");
  // A record with no identified glob is not written at all.
  add(5, 1, {0, 0, 0});
  add(6, 1, {0, -4});
  EXPECT_EQ(written(list), "    4   1\n!5 1000\n");
  // Leaving out records without ids is up to the list. A record written on its own is put out even
  // when it is empty, with a blank id line.
  VhGIDFrameCam empty(2, 3, 0);
  std::ostringstream out;
  EXPECT_TRUE(empty.write(out));
  EXPECT_EQ(out.str(), "    2   3\n\n");
}

// The record lines are formatted by hand; they must stay printf's forms
// ("  %3d %3d", "%3d" per id, or "!%d" and " %d") at every width and sign.
TEST_F(GlobIdFile, RecordTextIsPrintfForms) {
  // Some of these frames and cameras, such as -5 and 0, would be refused on reading; here only the
  // formatting counts.
  struct Case {
    int frame, camera;
    std::vector<short> ids;
  } cases[] = {
      {1, 1, {0, 9, 10, 99, 100, 999}},       {999, 1000, {1}}, {1000000, 65535, {1, 1000}}, {-5, 0, {-1, 1}},
      {INT_MIN, INT_MAX, {-32768, 32767, 0}}, {7, 2, {}},
  };
  for (const Case& c : cases) {
    VhGIDFrameCam rec(c.frame, c.camera, int(c.ids.size()));
    for (size_t i = 0; i < c.ids.size(); ++i) rec.ids[int(i)] = c.ids[i];
    char field[64];
    std::snprintf(field, sizeof field, "  %3d %3d\n", c.frame, c.camera);
    std::string expected = field;
    // Starts as true, so a record without ids counts as columns and gets an empty line without a
    // "!".
    bool columns = true;
    for (short id : c.ids) columns = columns && id >= 0 && id <= 999;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      // Thus {0, 9, 10} gives "  0  9 10", while {1, 1000} gives "!1 1000": the mark goes before
      // the first id and a blank before the later ones.
      std::snprintf(field, sizeof field, columns ? "%3d" : i == 0 ? "!%d" : " %d", int(c.ids[i]));
      expected += field;
    }
    expected += '\n';
    std::ostringstream one;
    EXPECT_TRUE(rec.write(one));
    EXPECT_EQ(one.str(), expected);
  }
  // A list longer than the writer's buffer comes out whole and in order.
  std::string expected;
  for (int f = 1; f <= 5000; ++f) {
    // f % 1000 is 0 for frames 1000, 2000 and so on. The second id keeps those records from being
    // left out as unidentified.
    add(f, 1, {short(f % 1000), 1});
    char field[64];
    std::snprintf(field, sizeof field, "  %3d   1\n%3d  1\n", f, f % 1000);
    expected += field;
  }
  EXPECT_EQ(written(list), expected);
}

TEST_F(GlobIdFile, EveryWrittenIdReadsBack) {
  add(1, 1, {5, 1000});
  add(1, 2, {0, 3, 0, 12});
  add(2, 1, {-7, 4, 32767, -32768});  // outside 0..999: the "!" form
  // In columns these ids would take 36000 characters, more than the reader accepts, so the writer
  // has to fall back on the "!" form.
  std::vector<short> many(12000, 1);  // too long for one fixed-column line
  // The last id differs from the others, so a list that is cut off or shifted does not compare
  // equal.
  many[11999] = 2;
  add(3, 1, many);
  // readText replaces the contents of list, so the expected records have to be copied first.
  GlobIdList before(list);
  std::string text = written(list);
  ASSERT_TRUE(readText(text)) << newest();
  EXPECT_TRUE(list == before);
  EXPECT_EQ(ids(list.findRecord(1, 1)), (std::vector<int>{5, 1000}));
  EXPECT_EQ(ids(list.findRecord(2, 1)), (std::vector<int>{-7, 4, 32767, -32768}));
  EXPECT_FALSE(list.anyIncomplete());
  before.deleteAll();
}

TEST_F(GlobIdFile, ListedIdsAreReadFromTheirOwnLineOnly) {
  // Trailing blanks or a carriage return must not carry the read into the
  // next record.
  for (const char* end : {"\n", " \n", "\r\n", "\t \r\n", ""}) {
    VtGlobalExceptionHandler().clear();
    // If the read went past the line end, the "2" and "1" of the next header would be taken as
    // further ids of frame 1.
    std::string text = std::string("    1   1\n!5 1000") + end;
    // The empty ending stands for input that stops right after the last id, so no second record
    // may follow it.
    if (*end) text += "    2   1\n  3\n";
    ASSERT_TRUE(readText(text)) << newest();
    EXPECT_EQ(ids(list.findRecord(1, 1)), (std::vector<int>{5, 1000}));
    EXPECT_EQ(list.count(), *end ? 2 : 1);
    if (*end) {
      EXPECT_EQ(ids(list.findRecord(2, 1)), std::vector<int>{3});
    }
  }
}

TEST_F(GlobIdFile, ReadingSortsAndAcceptsAMissingLastLineEnd) {
  ASSERT_TRUE(readText("    3   1\n  1\n    1   2\n  2\n    1   1\n  3  4"));
  ASSERT_EQ(list.count(), 3);
  // The records arrive as 3/1, 1/2, 1/1. Sorting by frame and then camera puts 1/1 first, which is
  // where a new cursor stands.
  EXPECT_EQ(list.findRecord(1, 1), GlobIdList::record(VtDLListReadCursor(list)));
  EXPECT_EQ(ids(list.findRecord(1, 1)), (std::vector<int>{3, 4}));
  // Columns from a system with CRLF line ends.
  ASSERT_TRUE(readText("    1   1\r\n  1  2\r\n"));
  // The carriage return must not count as part of the columns: "  1  2" has 6 characters, and a
  // seventh would make the length indivisible by three.
  EXPECT_EQ(ids(list.findRecord(1, 1)), (std::vector<int>{1, 2}));
  // The read ends quietly where no frame number follows.
  ASSERT_TRUE(readText("    1   1\n  1\nend of file\n"));
  EXPECT_EQ(list.count(), 1);
  EXPECT_FALSE(rawtest::hasError());
}

TEST_F(GlobIdFile, BadFilesLeaveAnEmptyList) {
  struct Case {
    const char* text;
    // The newest message is the outermost one, so "Unable to read frame." comes before the detail
    // that caused it.
    std::vector<std::string> newestFirst;
  } cases[] = {
      {"    4   1\n  1\n    4   1\n  2\n", {"Frame 4, camera 1 is duplicated."}},
      {"    1   1\n  1  2  \n    2   1\n 1  2\n",
       {"Unable to read frame.", "Frame 2, Camera 1: Invalid data file formatting.",
        "This line must contain sets of three characters that indicate glob ids.  For example '  1 54128' "
        "means "
        "glob 1,54, and 128.  The number of characters in this line is not divisible by three, which "
        "indicates "
        "that possibly a glob id greater than 999 has been saved in the glob id data file which is "
        "invalid."}},
      {"    1   1\n  1 x2  3\n", {"Unable to read frame.", "Invalid glob id."}},
      {"    1   1\n 1   2\n", {"Unable to read frame.", "Invalid glob id."}},
      {"    1   x\n  1\n", {"Unable to read frame.", "Frame 1:  Error reading camera ID."}},
      {"    1   0\n  1\n", {"Unable to read frame.", "Frame 1:  Invalid camera ID."}},
      {"    1   70000\n  1\n", {"Unable to read frame.", "Frame 1:  Invalid camera ID."}},
      {"    1   1", {"Unable to read frame.", "Read Error."}},
      {"    1   1\n", {"Unable to read frame.", "Frame 1, Camera 1:  Error reading glob ids."}},
      {"    0   1\n  1\n", {"Unable to read frame.", "Frame 0:  Invalid frame number."}},
      {"    2000000   1\n  1\n", {"Unable to read frame.", "Frame 2000000:  Invalid frame number."}},
      {"    1   1\n!5 32768\n",
       {"Unable to read frame.", "Frame 1, Camera 1: a glob id is outside -32768 to 32767."}},
      {"    1   1\n!5 99999999999999999999\n",
       {"Unable to read frame.", "Frame 1, Camera 1: a glob id is outside -32768 to 32767."}},
      {"    1   1\n!5 7x\n", {"Unable to read frame.", "Frame 1, Camera 1:  Error reading glob ids."}},
      {"    1   1\n!5 -\n", {"Unable to read frame.", "Frame 1, Camera 1:  Error reading glob ids."}},
  };
  // In the case of the odd line length, the first id line has 8 characters and still passes,
  // because trailing blanks are ignored. The complaint is about frame 2, whose " 1  2" has 5.
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    // Puts a record into the list beforehand, so that the count of 0 shows a failed read discards
    // old contents as well as partly read ones.
    list.newFrameCam(9, 9, 1);
    EXPECT_FALSE(readText(c.text)) << c.text;
    EXPECT_EQ(list.count(), 0) << c.text;
    std::vector<std::string> m = messages();
    // The chain may hold more messages than the case names. This check is fatal because the loop
    // below indexes m up to the expected size.
    ASSERT_GE(m.size(), c.newestFirst.size()) << c.text;
    for (size_t i = 0; i < c.newestFirst.size(); ++i) EXPECT_EQ(m[i], c.newestFirst[i]) << c.text;
  }
}

// Frame numbers, camera ids, glob ids, the listed id count and the column
// line length at their limits read; one past each is refused.
TEST_F(GlobIdFile, CountsAtTheirLimitReadAndOnePastAreRefused) {
  // The header is written without padding to a fixed width; the reader goes by the blanks between
  // the numbers.
  auto record = [](int frame, int camera, const std::string& ids) {
    return "  " + std::to_string(frame) + " " + std::to_string(camera) + "\n" + ids + "\n";
  };
  // Builds n ids in the list form, for example "!7 7 7" for 3.
  auto listed = [](int n) {
    std::string s = "!";
    s.reserve(size_t(n) * 2 + 1);
    for (int i = 0; i < n; ++i) s += i ? " 7" : "7";
    return s;
  };
  // Builds n columns holding 7, then the given number of blanks, so the line is 3 * n + trailing
  // characters long.
  auto columns = [](int n, int trailing) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "  7";
    return s + std::string(size_t(trailing), ' ');
  };
  // Splits the longest permitted line into whole columns and a rest of blanks. With a limit of 10,
  // for example, that would be 3 ids and 1 blank; a single further blank then exceeds the limit
  // without adding an id.
  const int columnIds = kVhGlobIdMaxColumnLine / 3;
  const int columnBlanks = kVhGlobIdMaxColumnLine % 3;
  const std::string unread = "Unable to read frame.";
  const std::string cam = "Frame 1, Camera 1:";
  const std::string outside = cam + " a glob id is outside " + std::to_string(kVhGlobIdMin) + " to " +
                              std::to_string(kVhGlobIdMax) + ".";
  auto frame = [](const VhGIDFrameCam& r) { return r.frame; };
  auto camera = [](const VhGIDFrameCam& r) { return r.camera; };
  auto firstId = [](const VhGIDFrameCam& r) { return int(r.ids[0]); };
  auto idCount = [](const VhGIDFrameCam& r) { return r.ids.count(); };
  // Holds one text at the limit and one just past it. counted extracts the limited quantity from
  // the record read, so one loop can serve frame numbers, ids and counts alike.
  struct Case {
    const char* what;
    std::string at, past;
    std::function<int(const VhGIDFrameCam&)> counted;
    int limit;
    std::vector<std::string> refused;  // newest first
  };
  const std::vector<Case> cases = {
      {"frame number",
       record(kVhRawMaxFrameNumber, 1, "  1"),
       record(kVhRawMaxFrameNumber + 1, 1, "  1"),
       frame,
       kVhRawMaxFrameNumber,
       {unread, "Frame " + std::to_string(kVhRawMaxFrameNumber + 1) + ":  Invalid frame number."}},
      {"camera id",
       record(1, kVhRawMaxCameras, "  1"),
       record(1, kVhRawMaxCameras + 1, "  1"),
       camera,
       kVhRawMaxCameras,
       {unread, "Frame 1:  Invalid camera ID."}},
      {"largest glob id",
       record(1, 1, "!" + std::to_string(kVhGlobIdMax)),
       record(1, 1, "!" + std::to_string(kVhGlobIdMax + 1)),
       firstId,
       kVhGlobIdMax,
       {unread, outside}},
      {"smallest glob id",
       record(1, 1, "!" + std::to_string(kVhGlobIdMin)),
       record(1, 1, "!" + std::to_string(kVhGlobIdMin - 1)),
       firstId,
       kVhGlobIdMin,
       {unread, outside}},
      {"listed ids",
       record(1, 1, listed(kVhRawMaxTextGlobs)),
       record(1, 1, listed(kVhRawMaxTextGlobs + 1)),
       idCount,
       kVhRawMaxTextGlobs,
       {unread, cam + " more than " + std::to_string(kVhRawMaxTextGlobs) + " glob ids."}},
      // The longest column line: whole columns and the blanks that fill it.
      {"column line",
       record(1, 1, columns(columnIds, columnBlanks)),
       record(1, 1, columns(columnIds, columnBlanks + 1)),
       idCount,
       columnIds,
       {unread, cam + "  Error reading glob ids."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(readText(c.at)) << newest();
    ASSERT_EQ(list.count(), 1);
    VtDLListReadRange only(list);
    // Checking the value itself, and not just that the read succeeded, catches a number that was
    // clipped or wrapped on its way into the record.
    EXPECT_EQ(c.counted(*GlobIdList::record(only.begin())), c.limit);

    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(readText(c.past));
    EXPECT_EQ(list.count(), 0);
    std::vector<std::string> m = messages();
    // Cuts off the older messages. Had there been fewer than expected, resize would add empty
    // strings and the comparison below would fail.
    m.resize(c.refused.size());
    EXPECT_EQ(m, c.refused);
  }
}

TEST_F(GlobIdFile, CancellingEmptiesTheList) {
  struct Hook {
    static bool cancel(void*) { return true; }
  };
  std::string text;
  // The records are valid, so the cancel hook is the only reason for this read to fail.
  for (int frame = 1; frame <= 60; ++frame) text += "  " + std::to_string(frame) + "   1\n  1\n";
  VtSetCancelHook(&Hook::cancel, nullptr);
  bool ok = readText(text);
  // The hook is global, so it is removed before the results are checked; otherwise it would cancel
  // reads in later tests.
  VtSetCancelHook(nullptr, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(newest(), "Canceled.");
  EXPECT_EQ(list.count(), 0);
}

TEST_F(GlobIdFile, LongColumnLinesAreRefused) {
  // The 30003 characters are divisible by three and end in a valid id, so the length is the only
  // thing to object to.
  std::string text = "    1   1\n" + std::string(30000, ' ') + "  1\n";
  EXPECT_FALSE(readText(text));
  // Index 1 is the detail; index 0 holds the general message that the frame could not be read.
  EXPECT_EQ(messages()[1], "Frame 1, Camera 1:  Error reading glob ids.");
}

TEST_F(GlobIdFile, OneFrameOfAFile) {
  // Frame 1's "!" line is far longer than any buffer; it is skipped whole.
  std::string longIds = "!";
  for (int i = 0; i < 5000; ++i) longIds += " 1000";
  std::string text = "    1   1\n" + longIds + "\n    2   3\n  4\n    2   1\n  5  6\n    3   1\n  7\n";
  std::istringstream in(text);
  VtDArray<VhGIDFrameCam*> cameras;
  ASSERT_TRUE(VhReadGlobIdFrame(in, 2, cameras)) << newest();
  // The array is indexed by camera id minus 1 and reaches up to the highest camera found. Frame 2
  // has cameras 3 and 1, in that order in the text, so slot 1 stays null.
  ASSERT_EQ(cameras.count(), 3);
  EXPECT_EQ(ids(cameras[0]), (std::vector<int>{5, 6}));
  EXPECT_EQ(cameras[1], nullptr);
  EXPECT_EQ(ids(cameras[2]), std::vector<int>{4});
  EXPECT_EQ(cameras[2]->frame, 2);
  // The records now belong to the caller. Deleting the null slot does nothing, so the loop needs
  // no check.
  for (VhGIDFrameCam* r : cameras) delete r;

  std::istringstream dup("    2   1\n  1\n    2   1\n  2\n");
  VtDArray<VhGIDFrameCam*> two;
  EXPECT_FALSE(VhReadGlobIdFrame(dup, 2, two));
  EXPECT_EQ(newest(), "Duplicate data for camera 1, frame 2.");
  // Even after a failure the array can hold records already read, here the first one for camera 1,
  // and the caller must still delete them.
  ASSERT_EQ(two.count(), 1);
  delete two[0];

  // Frame 1 is not the one asked for, but its id line is missing, and skipping a record needs that
  // line as well.
  std::istringstream cut("    1   1\n");
  VtDArray<VhGIDFrameCam*> none;
  EXPECT_FALSE(VhReadGlobIdFrame(cut, 2, none));
  EXPECT_EQ(newest(), "Unable to read frame/camera data.");

  std::string path = dir.write("a.gid", text);
  VtDArray<VhGIDFrameCam*> fromFile;
  ASSERT_TRUE(VhReadGlobIdFrameFile(path.c_str(), 3, fromFile));
  ASSERT_EQ(fromFile.count(), 1);
  EXPECT_EQ(ids(fromFile[0]), std::vector<int>{7});
  delete fromFile[0];
}

TEST_F(GlobIdFile, Counts) {
  std::istringstream in("    1   1\n  1\n    1   2\n!1000\n    2   1\n  1\n    5   3\n  2");
  // Starting from -1 shows that the call has set the values, since no valid count or frame number
  // is negative.
  int frames = -1, cameras = -1, first = -1, last = -1;
  ASSERT_TRUE(VhReadGlobIdCounts(in, &frames, &cameras, &first, &last));
  // Frame 1 has two records but counts once, so frames 1, 2 and 5 make 3.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(cameras, 3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 5);

  std::string path = dir.write("c.gid", "    4   7\n  1\n    6   2\n  1\n");
  ASSERT_TRUE(VhReadGlobIdFileCounts(path.c_str(), &frames, &cameras));
  EXPECT_EQ(frames, 2);
  // The camera result is the highest id and not the number of cameras: the file has just cameras 7
  // and 2, and the answer is 7.
  EXPECT_EQ(cameras, 7);
  EXPECT_FALSE(VhReadGlobIdFileCounts(dir.file("none.gid").c_str(), &frames, &cameras));
}

// Accepts nothing: every write fails.
class FullBuf : public std::streambuf {
 protected:
  // Both ways into the buffer have to refuse: single characters arrive through overflow, blocks
  // through xsputn. The ostream then sets its error state, which the writer has to notice.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(GlobIdFile, AFailedStreamIsReported) {
  // The id must be above 0; a record without an identified glob is left out, and then nothing
  // would reach the failing stream.
  add(1, 1, {1});
  FullBuf buf;
  std::ostream out(&buf);
  EXPECT_FALSE(list.write(out));
}

TEST_F(GlobIdFile, FilesPlainAndCompressed) {
  add(1, 1, {1, 2});
  // The 1500 forces the "!" form while the first record uses columns, so both forms pass through
  // both kinds of file.
  add(3, 2, {0, 1500});
  // The copy holds records of its own, so it needs a deleteAll of its own at the end.
  GlobIdList before(list);
  for (const char* name : {"take.gid", "z.gid.gz"}) {
    std::string path = dir.file(name);
    ASSERT_TRUE(list.writeFile(path.c_str())) << newest();
    GlobIdList back;
    ASSERT_TRUE(back.readFile(path.c_str())) << newest();
    EXPECT_TRUE(back == before);
    back.deleteAll();
  }
  // Found under its compressed name.
  GlobIdList back;
  // There is no z.gid in the folder; the reader has to try the name with ".gz" added.
  ASSERT_TRUE(back.readFile(dir.file("z.gid").c_str())) << newest();
  EXPECT_TRUE(back == before);
  back.deleteAll();
  before.deleteAll();

  std::string bad = dir.write("bad.gid", "    1   1\n  x\n");
  EXPECT_FALSE(back.readFile(bad.c_str()));
  // The newest message names the file, on top of the messages about its contents.
  EXPECT_EQ(newest(), "Unable to read \"" + bad + "\".");
  VtGlobalExceptionHandler().clear();
  // Writing does not create missing folders, so this must fail and leave an error in the chain.
  EXPECT_FALSE(list.writeFile(dir.file("no/such/dir.gid").c_str()));
  EXPECT_TRUE(rawtest::hasError());
}

}  // namespace
