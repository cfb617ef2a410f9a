#pragma once
// The messages of the realtime and live-feature streams: the host's report
// texts, the client's parsers and event handlers, and the reader of the
// realtime stream's items up to the next frame.
#include "hosts/VhMasks.h"
#include "hosts/VhSocket.h"
#include "hosts/VtJSon.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

namespace VhStoreProtocol {

typedef VtDArray<VtNullable<VtDArray<VhRectangularMask>>> RectangularMaskLists;
typedef VtDArray<VtNullable<bool>> OnlineStates;

class LiveFeatClientEventHandler {
 public:
  virtual void rectangularMasksChanged(const RectangularMaskLists& lists) = 0;
  virtual void settingChanged(int camera, const VtStr& name, double value) = 0;
  virtual void thresholdChanged(int camera, int threshold) = 0;
  virtual void messageNotUnderstood(const VtStr& text) = 0;

 protected:
  ~LiveFeatClientEventHandler() = default;
};

class CameraMessageFromServerHandler {
 public:
  virtual void settingChanged(const VtStr& name, double value) = 0;
  virtual void thresholdChanged(int threshold) = 0;

 protected:
  ~CameraMessageFromServerHandler() = default;
};

class LiveFeatCameraMessageFromServerHandler : public CameraMessageFromServerHandler {
 public:
  LiveFeatCameraMessageFromServerHandler(int camera, LiveFeatClientEventHandler& h)
      : camera_(camera), h_(h) {}
  void settingChanged(const VtStr& name, double value) override { h_.settingChanged(camera_, name, value); }
  void thresholdChanged(int threshold) override { h_.thresholdChanged(camera_, threshold); }

 private:
  int camera_;
  LiveFeatClientEventHandler& h_;
};

// Sends one message text somewhere.
class MessageSink {
 public:
  virtual void send(const VtStr& text) = 0;

 protected:
  ~MessageSink() = default;
};

// Host-side builders; null when a string cannot be written.
// 1 "timecode_rate", 2 "rectangular_masks", 3 "camera_status", any other
// kind "frame_rate"; the value's JSON text is inserted.
VtStr monitorValueMessage(int kind, const VtStr& valueText);
VtStr monitorValueMessage(int kind, double value);
VtStr rectangularMasksMessage(const RectangularMaskLists& lists, const VtArray<int>& cameraIndexes);
VtStr onlineStatesMessage(const OnlineStates& states, const VtArray<int>& cameraIndexes);
VtStr settingChangedMessage(const VtStr& name, double value);
// With a list: the sink gets cameraMessage(i, message) for every position i
// whose entry is the camera index; without one, once with the index itself.
void sendToCameraPositions(int cameraIndex, const VtArray<int>* cameraIndexes, const VtStr& message,
                           MessageSink& sink);
bool sendMonitorValue(VhSocketInterface& socket, int kind, const VtStr& valueText);

// Client-side parsers.
bool parseSettingChanged(const VtJSonValue& value, CameraMessageFromServerHandler& handler);
void parseLiveFeatMessageFromServer(const VtStr& text, LiveFeatClientEventHandler& handler);

class AbstractRealtimeFramePrefixReader {
 public:
  virtual ~AbstractRealtimeFramePrefixReader() = default;
  virtual VtNullable<char> readPrefixByte() = 0;
  virtual VtStr readMessage() = 0;
  virtual VtNullable<int> readFrameLength() = 0;
  virtual void messageReceived(const VtStr& text) = 0;
  virtual void frameStarting() = 0;

  // 0 a frame follows, 1 continue, 2 stop.
  int readItem();
  bool readUntilFrame();
};

class MessageHandler {
 public:
  virtual void handle(const VtStr& text) = 0;

 protected:
  ~MessageHandler() = default;
};

class SocketFramePrefixReader : public AbstractRealtimeFramePrefixReader {
 public:
  SocketFramePrefixReader(VhSocketInterface& socket, MessageHandler& handler)
      : socket_(socket), handler_(handler) {}
  VtNullable<char> readPrefixByte() override;
  VtStr readMessage() override;
  VtNullable<int> readFrameLength() override;
  void messageReceived(const VtStr& text) override { handler_.handle(text); }
  void frameStarting() override {}

 private:
  VhSocketInterface& socket_;
  MessageHandler& handler_;
};

// The items up to the next frame, all within the socket's read time-out
// (the host deadline when it has none).
bool waitForFrame(VhSocketInterface& socket, MessageHandler& handler);

}  // namespace VhStoreProtocol

class RealtimeClientEventHandler {
 public:
  virtual void frameRateChanged(float rate) = 0;
  virtual void timecodeRateChanged(float rate) = 0;
  virtual void rectangularMasksChanged(const VhStoreProtocol::RectangularMaskLists& lists) = 0;
  virtual void onlineStatesChanged(const VhStoreProtocol::OnlineStates& states) = 0;
  virtual void settingChanged(int camera, const VtStr& name, double value) = 0;
  virtual void thresholdChanged(int camera, int threshold) = 0;
  virtual void messageNotUnderstood(const VtStr& text) = 0;

 protected:
  ~RealtimeClientEventHandler() = default;
};

class RealtimeCameraMessageFromServerHandler : public VhStoreProtocol::CameraMessageFromServerHandler {
 public:
  RealtimeCameraMessageFromServerHandler(int camera, RealtimeClientEventHandler& h)
      : camera_(camera), h_(h) {}
  void settingChanged(const VtStr& name, double value) override { h_.settingChanged(camera_, name, value); }
  void thresholdChanged(int threshold) override { h_.thresholdChanged(camera_, threshold); }

 private:
  int camera_;
  RealtimeClientEventHandler& h_;
};

namespace VhStoreProtocol {
void parseRealtimeMessageFromServer(const VtStr& text, RealtimeClientEventHandler& handler);
}
