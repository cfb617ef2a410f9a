#pragma once
// The store protocol's requests, replies and notifications, the client's
// reply tests and parsers. Builders return the null text when their text
// would hold a string the dialect cannot carry ('"' or a zero byte); such a
// request is never sent.
#include "hosts/VhCameraCodec.h"
#include "hosts/VhStoreProtocol.h"
#include "hosts/VtJSon.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

namespace VhStoreProtocol {

// Requests (client side).
VtStr enableRealtimeMessagesRequest();
VtStr enableLiveFeatMessagesRequest();
VtStr checkRealtimeWantCamerasRequest();
VtStr wantCamerasRequest(const VtArray<VtStr>& names);
VtStr getThresholdsRequest();
VtStr getCameraSettingsRequest();
VtStr findAvailableCamerasRequest();
VtStr changeDefaultCamerasRequest(const VtArray<VtStr>& names);
VtStr changeSettingMessage(const VtStr& name, double value);
VtStr cameraMessage(int index, const VtStr& message);
VtStr addRectangularMaskMessage(const VhRectangularMask& mask);
VtStr deleteRectangularMaskMessage(const VhRectangularMask& mask);
// 1 timecode rate, 2 rectangular masks, 3 camera online states, any other
// kind the frame rate.
VtStr monitorRequest(int kind);
bool sendEnableLiveFeatMessagesRequest(VhSocketInterface& socket);
bool sendEnableRealtimeMessagesRequest(VhSocketInterface& socket);
bool sendMonitorRequest(VhSocketInterface& socket, int kind);

// Replies (host side).
struct Reply {
  enum Kind { Final = 0, Progress = 1 };
  int kind = Final;
  VtStr text;
};
VtStr okReply();
VtStr errorReply(const VtStr& message);
VtStr unknownCommandReply();
VtStr unsupportedReply();
VtStr badCommandReply();
// ["result",<list>] with the list's JSON text inserted.
VtStr resultReply(const VtStr& listText);
VtStr resultReply(const VtJSonValue& list);
VtStr searchingReply();
VtStr invalidCameraReply(const VtStr& name);

// Reply tests and parsers (client side); whole texts are compared.
bool isOkReply(const VtStr& reply);
bool isUnsupportedReply(const VtStr& reply);
bool isBadCommandReply(const VtStr& reply);
bool isUnknownCommandReply(const VtStr& reply);
VtStr errorReplyText(const VtStr& reply);
// A whole text as one value; parse errors are ignored.
bool parseJSonValue(const VtStr& text, VtJSonValue& value);
bool requestWantedCameras(HostClientConfigProtocolInterface& protocol, const VtArray<VtStr>& names,
                          VtExceptionHandler& handler);
bool checkRealtimeWantCameras(VtNullable<bool>& result, HostClientConfigProtocolInterface& protocol);
VtNullable<VtDArray<int>> parseThresholdsReply(const VtStr& reply);
bool parseCameraSettingsReply(const VtStr& reply, CameraArrayBuilder& builder);
bool requestCameraSettings(HostClientConfigProtocolInterface& protocol, CameraArrayBuilder& builder);

struct AvailableCameras {
  bool finished = false;
  VtDArray<VtStr> names;
};
VtNullable<AvailableCameras> parseFindAvailableCamerasReply(const VtStr& reply);
bool checkChangeDefaultCamerasReply(const VtStr& reply, VtExceptionHandler& handler);

// The text of a value, null when it holds an unwritable string.
VtStr jsonText(const VtJSonValue& value);

}  // namespace VhStoreProtocol
