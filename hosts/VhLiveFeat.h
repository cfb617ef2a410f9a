#pragma once
// The live-feature stream: one selected camera's image segments, with the
// frame's timecode and image and the store messages between them; and the
// older field-based acquisition exchange.
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "hosts/VhHostConfig.h"
#include "hosts/VhRealtimeMessages.h"
#include "hosts/VhSocket.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtNullable.h"

namespace VhStoreProtocol {

struct LiveFeatSegment {
  int16_t first = 0, second = 0, third = 0;
  bool operator==(const LiveFeatSegment& o) const {
    return first == o.first && second == o.second && third == o.third;
  }
};

struct LiveFeatImage {
  int width = 0, height = 0;
  const unsigned char* pixels = nullptr;  // width x height bytes
};

// Hours, minutes, seconds, frames, rate; negative hours: absent.
typedef int LiveFeatTimecode[5];

// The largest image a header may announce (width x height bytes).
constexpr uint64_t kMaxLiveFeatImage = 64u << 20;

class LiveFeatClientStateInterface {
 public:
  virtual void setRectangularMasksMonitor(bool on) = 0;
  virtual void clearCamera() = 0;
  virtual void selectCamera(int index) = 0;
  virtual bool hasCamera() = 0;
  virtual int& unacknowledgedImages() = 0;
  virtual void setSendImages(bool on) = 0;
  virtual bool sendImages() = 0;

 protected:
  ~LiveFeatClientStateInterface() = default;
};

class LiveFeatClientInputHandler {
 public:
  virtual void clearCamera() = 0;
  virtual void selectCamera(int index) = 0;
  virtual void setThreshold(int camera, int threshold) = 0;
  virtual void message(const VtStr& text) = 0;
  virtual void imageAcknowledged() = 0;
  virtual void setSendImages(bool on) = 0;

 protected:
  ~LiveFeatClientInputHandler() = default;
};

class LiveFeatImageSink {
 public:
  virtual void resize(int width, int height) = 0;
  virtual unsigned char* pixels() = 0;

 protected:
  ~LiveFeatImageSink() = default;
};

// Host side.
bool sendLiveFeatFrame(VhSocketInterface& socket, const VtArray<LiveFeatSegment>& segments,
                       const LiveFeatImage* image, int* timecode, AbstractConfig& config,
                       LiveFeatClientStateInterface& clientState, const VtArray<int>& cameraIndexes);
bool checkLiveFeatInputFromClient(VhSocketInterface& socket, const VtArray<int>& cameraIndexes,
                                  AbstractConfig& config, LiveFeatClientStateInterface& clientState,
                                  std::ostream& log);
bool readLiveFeatClientInput(VhSocketInterface& socket, LiveFeatClientInputHandler& handler);

// Client side: one item. The number of segments read, or null after a
// header or an error (errors on the handler). Reads run within the
// socket's read time-out (the host deadline when it has none).
VtNullable<int> readSegmentsOrHeader(VhSocketInterface& socket, std::vector<char>& rawBuffer,
                                     LiveFeatSegment* segments, int capacity, LiveFeatImageSink& imageSink,
                                     int* timecode, LiveFeatClientEventHandler& eventHandler,
                                     VtExceptionHandler& handler);

// Field acquisition, host side.
class AcquisitionRequestInterface {
 public:
  virtual void setStartFieldId(int id) = 0;
  virtual void setFieldCount(int count) = 0;
  virtual void setSendImages(bool on) = 0;
  virtual void setSendGlobs(bool on) = 0;
  virtual void setAcquisitionRate(int rate) = 0;
  virtual void setCameraParameter(int camera, int value) = 0;
  virtual void setSendGlobsForField(int field, bool on) = 0;
  virtual void setSendImagesForField(int field, bool on) = 0;

 protected:
  ~AcquisitionRequestInterface() = default;
};

class SetElementFunction {
 public:
  virtual void operator()(int index, bool value) = 0;

 protected:
  ~SetElementFunction() = default;
};
class SetSendGlobsForFrameFunction : public SetElementFunction {
 public:
  explicit SetSendGlobsForFrameFunction(AcquisitionRequestInterface& r) : r_(r) {}
  void operator()(int index, bool value) override { r_.setSendGlobsForField(index, value); }

 private:
  AcquisitionRequestInterface& r_;
};
class SetSendImagesForFrameFunction : public SetElementFunction {
 public:
  explicit SetSendImagesForFrameFunction(AcquisitionRequestInterface& r) : r_(r) {}
  void operator()(int index, bool value) override { r_.setSendImagesForField(index, value); }

 private:
  AcquisitionRequestInterface& r_;
};

struct FieldTimecode {
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
};

class FieldSourceInterface {
 public:
  virtual int fieldCount() = 0;
  virtual int cameraCount() = 0;
  virtual int firstFieldId() = 0;
  virtual VtNullable<FieldTimecode> timecode(int field) = 0;
  virtual VtNullable<int> imageFrame(int field) = 0;
  virtual LiveFeatImage image(int imageFrame, int camera) = 0;
  virtual VtNullable<int> globFrame(int field) = 0;
  // Three signed 16-bit values per glob.
  virtual const int16_t* globs(int globFrame, int camera, int* count) = 0;

 protected:
  ~FieldSourceInterface() = default;
};

// A request announcing more fields than this fails as a failed read.
constexpr int64_t kMaxRequestedFields = 1000000;

bool readAcquisitionRequest(VhSocketInterface& socket, AcquisitionRequestInterface& request, int cameraCount,
                            std::ostream& errorLog, std::ostream& infoLog);
bool sendFields(VhSocketInterface& socket, FieldSourceInterface& fields, std::ostream& infoLog);

}  // namespace VhStoreProtocol
