// Frames a run cannot load, headless: the collector that tells each
// camera's trouble once, the run that installs it for the controller's
// frame loads, and the warning of a project whose source files are gone.
#include "app/FrameFailures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/SourceFiles.h"
#include "app/sample/SampleProject.h"
#include "app/tests/FakeMainWindow.h"
#include "setup/TakeData.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

VtExceptionHandler chainOf(const std::vector<std::string>& errorsOldestFirst) {
  VtExceptionHandler h;
  for (const std::string& m : errorsOldestFirst) h.addError(VtStr(m.c_str()));
  return h;
}

// Each entry as "E text" or "W text", oldest first.
std::vector<std::string> entriesOldestFirst(const VtExceptionHandler& h) {
  std::vector<std::string> out;
  for (const VtExceptionHandler::Entry* e = h.newestEntry(); e; e = e->next())
    out.insert(out.begin(), std::string(e->isError() ? "E " : "W ") + e->message().chars());
  return out;
}

TEST(FrameFailures, EachCameraIsToldOnceWithItsCount) {
  FrameFailures f;
  EXPECT_TRUE(f.empty());
  for (int frame = 1; frame <= 5; ++frame) {
    // Later failures say the same again (or anything): only the first counts.
    const VtExceptionHandler said = chainOf(
        {"File does not exist.", "Could not open channel file '/t/cam2.chn'. " + std::to_string(frame)});
    f.add("cam2", frame, said);
  }
  VtExceptionHandler warned;
  warned.addWarning("Odd header.");
  f.add("cam4", 2, warned);
  // A load that said nothing, twice on one frame (the closing reload of the
  // operator's frame is no new loss).
  f.add("1", 3, VtExceptionHandler());
  f.add("1", 3, VtExceptionHandler());
  EXPECT_FALSE(f.empty());
  EXPECT_EQ(f.failures("cam2"), 5);
  EXPECT_EQ(f.failures("1"), 1);
  EXPECT_EQ(f.failures("cam3"), 0);

  VtExceptionHandler chain;
  chain.addError("Earlier.");
  EXPECT_TRUE(f.report(chain));
  EXPECT_EQ(entriesOldestFirst(chain), (std::vector<std::string>{
                                           "E Earlier.",
                                           "E File does not exist.",
                                           "E Could not open channel file '/t/cam2.chn'. 1",
                                           "W Odd header.",
                                           // One closing message, newest, so that the box shows it.
                                           "E 5 frames of camera cam2 could not be loaded.\n"
                                           "1 frame of camera 1 could not be loaded.",
                                       }));
  EXPECT_TRUE(f.empty());
  EXPECT_FALSE(f.report(chain));
}

TEST(FrameFailures, TheOutermostRunCollectsAndReportsOnce) {
  VtGlobalExceptionHandler().clear();
  FrameFailures* slot = nullptr;
  {
    FrameFailureRun outer(slot);
    FrameFailures* collecting = slot;
    ASSERT_NE(collecting, nullptr);
    {
      FrameFailureRun inner(slot);
      EXPECT_EQ(slot, collecting);  // joined, not replaced
      slot->add("cam1", 7, chainOf({"Gone."}));
      EXPECT_FALSE(inner.finish());
      EXPECT_EQ(slot, collecting);
    }
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
    EXPECT_TRUE(outer.finish());
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(pvtest::messages(), (std::vector<std::string>{"Gone."}));
    EXPECT_FALSE(outer.finish());  // once
  }
  VtGlobalExceptionHandler().clear();
  {
    // Ended by its scope: a run left early (an exception) does not leave
    // the slot pointing at a dead collector.
    FrameFailureRun run(slot);
    slot->add("cam1", 1, VtExceptionHandler());
  }
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(pvtest::messages(), (std::vector<std::string>{"1 frame of camera cam1 could not be loaded."}));
  VtGlobalExceptionHandler().clear();
  {
    // Into a chain of the caller's, who decides what the messages mean.
    FrameFailureRun run(slot);
    slot->add("cam2", 1, chainOf({"Gone."}));
    VtExceptionHandler mine;
    EXPECT_TRUE(run.finish(mine));
    EXPECT_EQ(pvtest::messages(mine), (std::vector<std::string>{"Gone."}));
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  }
}

// The loaders say why they failed, as the main window's do.
class SayingLoaders : public pvtest::FakeMainWindow {
 public:
  bool loadChannelImage(const VtStr& channel, int frameIndex, const FrameImageTransform& t) override {
    FakeMainWindow::loadChannelImage(channel, frameIndex, t);
    VtReportError("Could not open channel file '/t/%s.chn'.", channel.chars());
    return false;
  }
  int loadImageFile(const char* path, const FrameImageTransform& t) override {
    FakeMainWindow::loadImageFile(path, t);
    VtReportError("Unable to open \"%s\".", path);
    return 0;
  }
};

class FrameLoadsInARun : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  CameraSet* add(CameraSetKind kind) {
    CameraSet* s = c._createCameraSet(kind, "set");
    s->imageWidth = 8;
    s->imageHeight = 6;
    c.cameraSets.current = s;
    return s;
  }
  SayingLoaders c;
  pvtest::TempDir dir;
};

TEST_F(FrameLoadsInARun, FailedLoadsAreCollectedPerCameraAndFramesWithoutImageAreNot) {
  CameraSet* take = add(kCameraSetTake);
  take->channelNames.append(VtStr("cam1"));
  take->channelNames.append(VtStr("cam2"));
  take->imageStart = 1;
  take->imageEnd = 4;
  CameraSet* images = add(kCameraSetImageSequence);
  images->imageDir = VtStr(dir.path().c_str());
  images->imageFiles.append(VtStr("f1.rgb"));  // listed, but not on disk
  images->imageFrames.append(1);
  CameraSet* blank = add(kCameraSetBlank);

  FrameFailureRun run(c.frameFailures);
  testing::internal::CaptureStderr();
  for (int f = 1; f <= 4; ++f) {
    c.cameraSets.current = take;
    for (int camera = 0; camera < 2; ++camera) EXPECT_EQ(c._loadFrameImage(f, false, take, camera), 0);
    c.cameraSets.current = images;
    c._loadFrameImage(f, false, images, 0);  // only frame 1 has a file
    c.cameraSets.current = blank;
    c._loadFrameImage(f, false, blank, 0);
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  // Nothing of the loads stays on the chain or goes to the trace: the run
  // holds it. Frames 2 to 4 of the sequence have no file to try.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << pvtest::newestMessage();
  EXPECT_EQ(printed.find("Unable to open"), std::string::npos) << printed;
  EXPECT_EQ(c.callCount("loadImageFile"), 1);
  EXPECT_EQ(c.frameFailures->failures("cam1"), 4);
  EXPECT_EQ(c.frameFailures->failures("cam2"), 4);
  EXPECT_EQ(c.frameFailures->failures("1"), 1);
  ASSERT_TRUE(run.finish());
  const std::string file = dir.file("f1.rgb");
  EXPECT_EQ(pvtest::messagesOldestFirst(VtGlobalExceptionHandler()),
            (std::vector<std::string>{"Could not open channel file '/t/cam1.chn'.",
                                      "Could not open channel file '/t/cam2.chn'.",
                                      "Unable to open \"" + file + "\".",
                                      "4 frames of camera cam1 could not be loaded.\n"
                                      "4 frames of camera cam2 could not be loaded."}));
}

TEST_F(FrameLoadsInARun, WithoutARunTheLoadersReportAsBefore) {
  CameraSet* images = add(kCameraSetImageSequence);
  images->imageDir = VtStr(dir.path().c_str());
  images->imageFiles.append(VtStr("f1.rgb"));
  images->imageFrames.append(1);
  testing::internal::CaptureStderr();
  c._loadFrameImage(1, false, images, 0);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Unable to open"), std::string::npos) << printed;
  EXPECT_EQ(c.frameFailures, nullptr);
}

// ---- The warning of a project whose source files are gone ----

class SourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.cameras = 4;
    s.frames = 2;
    s.width = 160;
    s.height = 120;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s)) << pvtest::newestMessage();
  }
  void TearDown() override {
    for (CameraSet* s : sets) delete s;
    VtGlobalExceptionHandler().clear();
  }
  CameraSet* takeSet() {
    CameraSet* s = new CameraSet(kCameraSetTake, "take");
    s->take.readFile(VtStr(dir.file(kSampleTakeFile).c_str()));
    testing::internal::CaptureStderr();
    s->collectTakeCameras();
    testing::internal::GetCapturedStderr();
    sets.append(s);
    return s;
  }
  std::string warning() {
    const VtStr w = missingSourceFilesWarning(sets);
    return w.isNull() ? "(none)" : w.chars();
  }
  pvtest::TempDir dir;
  VtDArray<CameraSet*> sets;
};

TEST_F(SourceFiles, OneWarningListsWhatIsMissing) {
  takeSet();
  EXPECT_EQ(warning(), "(none)");
  ASSERT_EQ(remove(dir.file("cam2.chn").c_str()), 0);
  ASSERT_EQ(remove(dir.file("cam4.chn").c_str()), 0);
  EXPECT_EQ(warning(), "These files of the project are missing:\n  " + dir.file("cam2.chn") + "\n  " +
                           dir.file("cam4.chn"));

  // A movie, and an image sequence whose folder is gone (named once, not
  // file by file), beside it.
  CameraSet* movie = new CameraSet(kCameraSetMovie, "movie");
  movie->moviePath = VtStr(dir.file("take.mov").c_str());
  sets.append(movie);
  CameraSet* images = new CameraSet(kCameraSetImageSequence, "frames");
  images->imageDir = VtStr(dir.file("frames").c_str());
  for (int f = 1; f <= 3; ++f) images->imageFiles.append(VtStr(("f" + std::to_string(f) + ".rgb").c_str()));
  sets.append(images);
  EXPECT_EQ(warning(), "These files of the project are missing:\n  " + dir.file("cam2.chn") + "\n  " +
                           dir.file("cam4.chn") + "\n  " + dir.file("take.mov") + "\n  " +
                           dir.file("frames"));
}

TEST_F(SourceFiles, LongListsAreCut) {
  CameraSet* images = new CameraSet(kCameraSetImageSequence, "frames");
  images->imageDir = VtStr(dir.path().c_str());
  for (int f = 1; f <= 25; ++f) images->imageFiles.append(VtStr(("f" + std::to_string(f) + ".rgb").c_str()));
  sets.append(images);
  const std::string w = warning();
  EXPECT_NE(w.find("\n  " + dir.file("f20.rgb") + "\n  and 5 more"), std::string::npos) << w;
  EXPECT_EQ(w.find("f21.rgb"), std::string::npos) << w;
}

// A channel file behind a folder the user may not enter is not missing:
// it cannot be read. Root enters every folder, so an ordinary user looks.
TEST_F(SourceFiles, AFileBehindALockedFolderCannotBeRead) {
  const std::string locked = dir.file("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  ASSERT_EQ(rename(dir.file("cam3.chn").c_str(), (locked + "/cam3.chn").c_str()), 0);
  CameraSet* s = takeSet();
  for (HostChannels& group : s->take.hosts)
    for (HostChannels::ChannelInfo& channel : group.channels)
      if (channel.name == "cam3") channel.path = VtStr((locked + "/cam3.chn").c_str());
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const std::string expected = "These files of the project cannot be read:\n  " + locked + "/cam3.chn";
  if (geteuid() != 0) {
    EXPECT_EQ(warning(), expected);
  } else {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EXIT(
        {
          if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
          _exit(warning() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  chmod(locked.c_str(), 0755);
}

}  // namespace
