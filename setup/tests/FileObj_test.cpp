/*
 * Checks the holder that keeps a document together with its path and a snapshot of its last saved
 * state, using raw data, glob ids, calibrations and motions as the documents. The tests fill a
 * holder directly or by load, edit the document in place, and then ask isUnchangedSinceSaved,
 * which compares it with the snapshot. A FileSource carries a path, inline contents or both; what
 * toFileSource puts in one is passed back to load to close the round trip. markSaved has to come
 * before an edit that is to be noticed, since it sets the baseline.
 */
#include "setup/FileObj.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>

#include "setup/tests/SetupFixtures.h"
#include "testsupport/TempDir.h"

namespace {

using setuptest::globIdText;
using setuptest::rawData;

class FileObjTest : public setuptest::Test {};

// Builds the string from the length, not from a terminating zero, so a zero byte inside inline
// contents survives and the search for '\0' in the motion test can find it.
std::string text(const VtStr& s) { return std::string(s.chars(), size_t(s.length())); }

// Either argument may be null, and null differs from an empty string: null contents send load to
// the file at the path, while "" is read as inline text of no length.
FileSource source(const char* path, const char* contents) {
  FileSource s;
  s.path = path;
  s.contents = contents;
  return s;
}

std::string rawText(const VhRawData& raw) {
  std::ostringstream out;
  EXPECT_TRUE(raw.writeText(out));
  return out.str();
}

VhCalibration twoCameras() {
  VhCalibrationData d;
  d.setCameraCount(2);
  // The last coefficient has no exact float. The nearest one prints as 0.123456791 with nine
  // significant digits, the text that the inline calibration test searches for.
  d.setCameraCoefficients(0, VtArray<float>{1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.123456789f});
  d.setCameraCoefficients(1, VtArray<float>{-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11});
  d.extraParameters(1).name = "left";
  return VhCalibration(d);
}

TEST_F(FileObjTest, NewAndEmptySourceHoldersAreUnchanged) {
  FileObj<VhRawData> raw;
  FileObj<GlobIdData> ids;
  FileObj<VhCalibration> calibration;
  EXPECT_TRUE(raw.isUnchangedSinceSaved());
  EXPECT_TRUE(ids.isUnchangedSinceSaved());
  EXPECT_TRUE(calibration.isUnchangedSinceSaved());
  EXPECT_TRUE(raw.path.isNull());
  EXPECT_EQ(raw.data->fileFormat, VhRawData::kTextFormat);

  // The frame and the path give the load of an empty source something to reset; otherwise the
  // checks below would pass on an untouched holder.
  raw.data->addFrame(*rawData(1, 1, 1, 1).frame(1));
  raw.path = "/somewhere.raw";
  ASSERT_TRUE(raw.load(FileSource()));
  EXPECT_TRUE(raw.isUnchangedSinceSaved());
  EXPECT_TRUE(raw.path.isNull());
  EXPECT_EQ(raw.data->frames.count(), 0);
  ASSERT_NE(raw.snapshot, nullptr);

  // An empty string is a document, not an absent one.
  ASSERT_TRUE(ids.load(source(nullptr, ""), VhRawData()));
  EXPECT_FALSE(ids.isUnchangedSinceSaved());

  raw.dropSnapshot();
  EXPECT_FALSE(raw.isUnchangedSinceSaved());
  raw.markSaved();
  EXPECT_TRUE(raw.isUnchangedSinceSaved());
}

TEST_F(FileObjTest, EditsInPlaceAreSeenAndUndone) {
  FileObj<VhRawData> holder;
  *holder.data = rawData(1, 3, 2, 3);
  holder.markSaved();
  ASSERT_TRUE(holder.isUnchangedSinceSaved());
  // The reference writes past the holder, which gets no notice of the edit and can find it only by
  // comparison. frame(2) goes by frame number, while cameras[1] and globs[1] count from 0.
  VhRDGlob& g = holder.data->frame(2)->cameras[1]->globs[1];
  // Kept so that the old value can be put back bit for bit; subtracting 0.5 again could leave a
  // rounding difference, which would count as a change.
  float x = g.x;
  g.x += 0.5f;
  EXPECT_FALSE(holder.isUnchangedSinceSaved());
  g.x = x;
  EXPECT_TRUE(holder.isUnchangedSinceSaved());
  // Only the frames count, not the file format.
  holder.data->fileFormat = VhRawData::kBinaryFormat;
  EXPECT_TRUE(holder.isUnchangedSinceSaved());
  g.x = std::nanf("");
  holder.markSaved();
  EXPECT_FALSE(holder.isUnchangedSinceSaved()) << "a NaN never equals itself";
}

TEST_F(FileObjTest, CalibrationIgnoresImageRegionAndName) {
  FileObj<VhCalibration> holder;
  *holder.data = twoCameras();
  holder.markSaved();
  VhCalibrationData d;
  holder.data->toCalibrationData(d);
  d.extraParameters(0).name = "renamed";
  d.extraParameters(1).imageRegion.left_edge_x = 12;
  ASSERT_TRUE(holder.data->assign(d));
  EXPECT_TRUE(holder.isUnchangedSinceSaved());
  // The two earlier edits are still in d, so the change of this one value is what turns the answer
  // to changed.
  d.extraParameters(1).radial1 = 0.25f;
  ASSERT_TRUE(holder.data->assign(d));
  EXPECT_FALSE(holder.isUnchangedSinceSaved());
}

TEST_F(FileObjTest, GlobIdsCompareTheirListsOnly) {
  const VhRawData raw = rawData(1, 10, 2, 2);
  FileObj<GlobIdData> holder;
  // The ids {1, 0} stand for the two globs that camera 1 has on frame 3 of the raw data; another
  // number of ids would make the load fail.
  ASSERT_TRUE(holder.load(source(nullptr, globIdText({{3, 1, {1, 0}}}).c_str()), raw));
  holder.markSaved();
  EXPECT_EQ(holder.snapshot->count(), 0) << "a snapshot needs no index";
  holder.data->clearIndex();
  EXPECT_TRUE(holder.isUnchangedSinceSaved());
  holder.data->list.findRecord(3, 1)->incomplete = true;
  EXPECT_TRUE(holder.isUnchangedSinceSaved());
  holder.data->list.findRecord(3, 1)->ids[1] = 2;
  EXPECT_FALSE(holder.isUnchangedSinceSaved());
}

TEST_F(FileObjTest, LoadFromFileInlineAndBoth) {
  pvtest::TempDir dir;
  const VhRawData raw = rawData(1, 4, 2, 2);
  const std::string file = dir.write("take.raw", rawText(raw));

  FileObj<VhRawData> holder;
  ASSERT_TRUE(holder.load(source(file.c_str(), nullptr)));
  EXPECT_TRUE(holder.isUnchangedSinceSaved());
  EXPECT_EQ(holder.path, file.c_str());
  EXPECT_TRUE(*holder.data == raw);

  // The same text inline still counts as changed.
  ASSERT_TRUE(holder.load(source(file.c_str(), rawText(raw).c_str())));
  EXPECT_FALSE(holder.isUnchangedSinceSaved());
  EXPECT_EQ(holder.snapshot, nullptr);
  EXPECT_EQ(holder.path, file.c_str());

  // With both, the text is read and the path kept.
  const VhRawData other = rawData(1, 2, 1, 1);
  // The text has two frames and the file four, so equality with other proves which of the two was
  // read.
  ASSERT_TRUE(holder.load(source(file.c_str(), rawText(other).c_str())));
  EXPECT_TRUE(*holder.data == other);
  EXPECT_EQ(holder.path, file.c_str());
  ASSERT_TRUE(holder.load(source(nullptr, rawText(other).c_str())));
  EXPECT_TRUE(holder.path.isNull());
}

TEST_F(FileObjTest, AFailedLoadChangesNothing) {
  pvtest::TempDir dir;
  const VhRawData raw = rawData(1, 4, 2, 2);
  FileObj<VhRawData> holder;
  ASSERT_TRUE(holder.load(source(dir.write("take.raw", rawText(raw)).c_str(), nullptr)));
  // Addresses are kept as well as contents: a failed load must leave the same objects in place, so
  // that pointers into the document stay valid.
  VhRawData* data = holder.data;
  VhRawData* snapshot = holder.snapshot;
  VtStr path = holder.path;
  EXPECT_FALSE(holder.load(source(dir.file("missing.raw").c_str(), nullptr)));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  EXPECT_EQ(holder.data, data);
  EXPECT_EQ(holder.snapshot, snapshot);
  EXPECT_EQ(holder.path, path);
  EXPECT_TRUE(*holder.data == raw);

  // Glob ids that do not fit the raw data fail to load.
  FileObj<GlobIdData> ids;
  ids.path = "/kept.gid";
  // Frame 7 lies past the raw data's last frame, 4, and three ids would not match its two globs
  // per camera either.
  std::string misfit = globIdText({{7, 2, {1, 2, 3}}});
  EXPECT_FALSE(ids.load(source(nullptr, misfit.c_str()), raw));
  EXPECT_EQ(ids.path, "/kept.gid");
  EXPECT_TRUE(ids.isUnchangedSinceSaved());
  std::string fits = globIdText({{3, 2, {1, 2}}});
  ASSERT_TRUE(ids.load(source(dir.write("take.gid", fits).c_str(), nullptr), raw));
  ASSERT_NE(ids.data->record(3, 2), nullptr);
  EXPECT_EQ(ids.data->record(3, 2)->ids[1], 2);
}

TEST_F(FileObjTest, ToFileSourceByReferenceOrInline) {
  pvtest::TempDir dir;
  const VhRawData raw = rawData(1, 4, 2, 2);
  const std::string file = dir.write("take.raw", rawText(raw));
  FileObj<VhRawData> holder;
  ASSERT_TRUE(holder.load(source(file.c_str(), nullptr)));

  // Old values in both fields show that toFileSource overwrites them: contents must come out null,
  // not left over.
  FileSource out = source("/old", "old text");
  ASSERT_TRUE(holder.toFileSource(out));
  EXPECT_EQ(out.path, file.c_str());
  EXPECT_TRUE(out.contents.isNull());

  holder.data->frame(1)->cameras[0]->globs[0].y = 77.0f;
  ASSERT_TRUE(holder.toFileSource(out));
  EXPECT_EQ(out.path, file.c_str());
  EXPECT_EQ(text(out.contents), rawText(*holder.data));
  FileObj<VhRawData> back;
  ASSERT_TRUE(back.load(out));
  EXPECT_TRUE(*back.data == *holder.data);
  // Read inline and saved without change: inline again.
  FileSource again;
  // back was loaded from contents, so it has no snapshot and still counts as changed; a bare path
  // would point at a file that lacks the edit.
  ASSERT_TRUE(back.toFileSource(again));
  EXPECT_FALSE(again.contents.isNull());

  // A holder without a path gives a null path.
  FileObj<VhRawData> unnamed;
  unnamed.data->addFrame(*raw.frame(2));
  ASSERT_TRUE(unnamed.toFileSource(out));
  EXPECT_TRUE(out.path.isNull());
  EXPECT_FALSE(out.contents.isNull());
}

TEST_F(FileObjTest, BinaryRawDataGoesInlineAsText) {
  pvtest::TempDir dir;
  VhRawData raw = rawData(1, 3, 2, 2);
  raw.fileFormat = VhRawData::kBinaryFormat;
  const std::string file = dir.file("take.rawb");
  ASSERT_TRUE(raw.writeFile(file.c_str()));
  FileObj<VhRawData> holder;
  ASSERT_TRUE(holder.load(source(file.c_str(), nullptr)));
  ASSERT_EQ(holder.data->fileFormat, VhRawData::kBinaryFormat);
  // Forces the inline branch without an edit; with its snapshot the holder would give the path
  // alone.
  holder.dropSnapshot();
  FileSource out;
  ASSERT_TRUE(holder.toFileSource(out));
  EXPECT_EQ(text(out.contents), rawText(*holder.data));
  EXPECT_EQ(holder.data->fileFormat, VhRawData::kBinaryFormat) << "its own file keeps its format";
  FileObj<VhRawData> back;
  ASSERT_TRUE(back.load(out));
  EXPECT_EQ(back.data->fileFormat, VhRawData::kTextFormat);
  // Holds although one format is text and the other binary: the comparison leaves fileFormat out.
  EXPECT_TRUE(*back.data == *holder.data);
}

TEST_F(FileObjTest, CalibrationAndGlobIdsInlineInTheirOwnText) {
  FileObj<VhCalibration> calibration;
  *calibration.data = twoCameras();
  FileSource out;
  ASSERT_TRUE(calibration.toFileSource(out));
  std::ostringstream own;
  ASSERT_TRUE(calibration.data->write(own));
  EXPECT_EQ(text(out.contents), own.str());
  EXPECT_NE(own.str().find("0.123456791"), std::string::npos) << own.str();
  FileObj<VhCalibration> back;
  ASSERT_TRUE(back.load(out));
  EXPECT_TRUE(*back.data == *calibration.data);

  const VhRawData raw = rawData(1, 5, 2, 2);
  FileObj<GlobIdData> ids;
  ids.data->resizeToRawData(raw);
  ids.data->newFrameCam(4, 2, 2)->ids[0] = 5;
  ASSERT_TRUE(ids.toFileSource(out));
  FileObj<GlobIdData> idsBack;
  ASSERT_TRUE(idsBack.load(out, raw));
  EXPECT_TRUE(idsBack.data->list == ids.data->list);
  EXPECT_EQ(idsBack.data->record(4, 2)->ids[0], 5);
}

TEST_F(FileObjTest, BinaryMotionGoesInlineAsText) {
  pvtest::TempDir dir;
  VaMotion motion(3, 4);
  // Value v of frame f is 10f + v + 0.25, so value 2 of frame 3 is 32.25. Quarters of this size
  // are exact in a float, which lets the checks below ask for equality.
  for (int f = 0; f < 4; ++f)
    for (int v = 0; v < 3; ++v) motion.frames[f]->values[v] = VaVar(float(f * 10 + v) + 0.25f);
  motion.kind = VA_MOTION_FILE_BINARY;
  const std::string file = dir.file("take.vmo");
  ASSERT_TRUE(motion.writeFile(file.c_str(), VtGlobalExceptionHandler()));

  FileObj<VaMotion> holder;
  ASSERT_TRUE(holder.load(source(file.c_str(), nullptr)));
  EXPECT_TRUE(holder.isUnchangedSinceSaved());
  ASSERT_EQ(holder.data->kind, VA_MOTION_FILE_BINARY);
  holder.data->frames[2]->values[1] = VaVar(-7.5f);
  EXPECT_FALSE(holder.isUnchangedSinceSaved());

  FileSource out;
  ASSERT_TRUE(holder.toFileSource(out));
  EXPECT_EQ(out.path, file.c_str());
  const std::string inline_ = text(out.contents);
  EXPECT_EQ(inline_.find('\0'), std::string::npos);
  EXPECT_EQ(inline_.find('\r'), std::string::npos);
  EXPECT_EQ(holder.data->kind, VA_MOTION_FILE_BINARY) << "its own file keeps its kind";
  FileObj<VaMotion> back;
  ASSERT_TRUE(back.load(out));
  EXPECT_EQ(back.data->kind, VA_MOTION_FILE_TEXT);
  EXPECT_EQ(float(back.data->frames[2]->values[1]), -7.5f);
  EXPECT_EQ(float(back.data->frames[3]->values[2]), 32.25f);
  // Contents that came inline have no file known to match them, so back has no saved state yet.
  EXPECT_FALSE(back.isUnchangedSinceSaved());

  // A missing motion file leaves the holder as it was.
  EXPECT_FALSE(holder.load(source(dir.file("gone.vmo").c_str(), nullptr)));
  EXPECT_EQ(float(holder.data->frames[2]->values[1]), -7.5f);
  EXPECT_EQ(holder.path, file.c_str());
}

// An exported capture project references an unchanged motion at its own
// file, writes a changed one, and empties the path when that write fails.
TEST_F(FileObjTest, MotionSaveForExport) {
  pvtest::TempDir dir;
  VaMotion motion(2, 3);
  const std::string file = dir.file("take.vmo");
  ASSERT_TRUE(motion.writeFile(file.c_str(), VtGlobalExceptionHandler()));
  FileObj<VaMotion> holder;
  ASSERT_TRUE(holder.load(source(file.c_str(), nullptr)));

  VtStr target = dir.file("out.vmo").c_str();
  // target goes in as the wished path and comes out as the path to reference. Here it becomes the
  // motion's own file, and nothing is written to out.vmo.
  EXPECT_TRUE(holder.saveForExport(target));
  EXPECT_STREQ(target.chars(), file.c_str());
  EXPECT_NE(access(dir.file("out.vmo").c_str(), F_OK), 0);

  holder.data->frames[1]->values[0] = VaVar(4.5f);
  // Set again because the call above replaced it with the path of take.vmo.
  target = dir.file("out.vmo").c_str();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(holder.saveForExport(target));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Saving " + dir.file("out.vmo") + "\n");
  EXPECT_STREQ(target.chars(), dir.file("out.vmo").c_str());
  VaMotion back;
  ASSERT_TRUE(back.readFile(target));
  EXPECT_EQ(float(back.frames[1]->values[0]), 4.5f);

  target = dir.file("missing/out.vmo").c_str();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(holder.saveForExport(target));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(target.isNull());
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

}  // namespace
