// Every reader of a path that a document or the user names meets a named
// pipe, a socket, a device and a directory at that path: each gives up at
// once with one message naming the path and what it is, instead of waiting
// for a writer that never comes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameLoad.h"
#include "capture/VhCalibrationData.h"
#include "capture/VhRawData.h"
#include "animation/VgTextureImage.h"
#include "media/VgImageFile.h"
#include "media/VgVideoFile.h"
#include "setup/ChannelFile.h"
#include "setup/PendravineProject.h"
#include "setup/TakeData.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtFCurveFile.h"

namespace {

struct Reader {
  const char* name;
  std::function<void(const VtStr&)> read;
};

std::vector<Reader> readers() {
  return {
      {"frame image",
       [](const VtStr& p) {
         int w, h;
         delete[] VgReadImage(p, w, h);
       }},
      {"image size (sequences, flip-book pages)",
       [](const VtStr& p) {
         int w, h;
         VgReadImageSize(p, w, h);
       }},
      {"background image",
       [](const VtStr& p) {
         FrameSourceImage image;
         if (readFrameSource(FrameLoadJob::imageFile(p.chars()), image) && image.owned) delete[] image.pixels;
       }},
      {"movie", [](const VtStr& p) { VgVideoFile movie(p.chars()); }},
      {"texture",
       [](const VtStr& p) {
         int w, h, c;
         delete[] VgReadTexturePixels(p, w, h, c, false);
       }},
      {"project", [](const VtStr& p) { PendravineProject().readFile(p); }},
      {"take", [](const VtStr& p) { TakeData().readFile(p); }},
      {"channel file",
       [](const VtStr& p) {
         ChannelFile file;
         file.path = p;
         file.open();
       }},
      {"document stream",
       [](const VtStr& p) {
         VtCompIFStream in;
         in.open(p, VtGlobalExceptionHandler());
       }},
      {"raw data", [](const VtStr& p) { VhRawData().readFile(p); }},
      {"calibration data", [](const VtStr& p) { VhCalibrationData().readFile(p.chars()); }},
      {"f-curve", [](const VtStr& p) { VtFCurveFile().load(p.chars()); }},
      {"binary bytes",
       [](const VtStr& p) {
         VtByteBuffer bytes;
         VtReadFileBytes(bytes, p.chars());
       }},
  };
}

// A socket bound at path, open while the object lives.
struct BoundSocket {
  int fd = -1;
  explicit BoundSocket(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~BoundSocket() {
    if (fd >= 0) close(fd);
  }
};

// Runs the read on a thread of its own; the messages it left, or null when
// it has not come back within the deadline (it then stays blocked, which
// the process's end takes care of).
std::unique_ptr<std::vector<std::string>> readWithin(const Reader& reader, const std::string& path) {
  auto done = std::make_shared<std::promise<std::vector<std::string>>>();
  std::future<std::vector<std::string>> result = done->get_future();
  std::thread([reader, path, done] {
    VtGlobalExceptionHandler().clear();
    reader.read(VtStr(path.c_str()));
    done->set_value(pvtest::messages());
  }).detach();
  if (result.wait_for(std::chrono::milliseconds(pvtest::waitMs())) != std::future_status::ready) return nullptr;
  return std::make_unique<std::vector<std::string>>(result.get());
}

TEST(NonRegularFiles, EveryReaderRefusesAtOnceWithOneMessageNamingTheKind) {
  pvtest::TempDir dir;
  const std::string fifo = dir.file("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.file("socket.png");
  BoundSocket bound(socketPath);
  ASSERT_GE(bound.fd, 0);
  const std::string folder = dir.file("folder.png");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // A link to a device, as a take unpacked from an archive might hold.
  const std::string device = dir.file("device.png");
  ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
  const struct {
    std::string path;
    const char* kind;
  } kinds[] = {{fifo, "named pipe"}, {socketPath, "socket"}, {device, "device"}, {folder, "directory"}};

  for (const Reader& reader : readers()) {
    for (const auto& k : kinds) {
      std::unique_ptr<std::vector<std::string>> m = readWithin(reader, k.path);
      ASSERT_TRUE(m) << reader.name << " waits on a " << k.kind;
      const std::string refusal = k.path + " is a " + k.kind + ".";
      int seen = 0;
      for (const std::string& line : *m) seen += line == refusal;
      EXPECT_EQ(seen, 1) << reader.name << ", " << k.kind << ": " << (m->empty() ? "" : m->front());
    }
  }
}

}  // namespace
