#include "hosts/VhStoreMessages.h"

#include <cmath>
#include <sstream>

namespace VhStoreProtocol {

namespace {

VtStr str(const std::string& s) { return VtStr::fromBytes(s.data(), int(s.size())); }

bool writable(const VtStr& s) { return !s.isNull() && VtJSonWritable(s.chars(), size_t(s.length())); }

VtStr stringArrayRequest(const char* command, const VtArray<VtStr>& names) {
  std::ostringstream out;
  VtJSonPrinter p(&out);
  p.writeRaw("[\"");
  p.writeRaw(command);
  p.writeRaw("\",[");
  for (int i = 0; i < names.count(); ++i) {
    if (i) p.writeRaw(',');
    p.writeString(names[i].chars(), size_t(names[i].length()));
  }
  p.writeRaw("]]");
  return out.fail() ? VtStr() : str(out.str());
}

}  // namespace

VtStr jsonText(const VtJSonValue& value) {
  bool ok = false;
  std::string s = VtJSonText(value, &ok);
  return ok ? str(s) : VtStr();
}

VtStr enableRealtimeMessagesRequest() { return "\"enable_realtime_messages\""; }
VtStr enableLiveFeatMessagesRequest() { return "\"enable_livefeat_messages\""; }
VtStr checkRealtimeWantCamerasRequest() { return "\"check_realtime_want_cameras\""; }
VtStr wantCamerasRequest(const VtArray<VtStr>& names) { return stringArrayRequest("want_cameras", names); }
VtStr getThresholdsRequest() { return "[\"get_thresholds\"]"; }
VtStr getCameraSettingsRequest() { return "[\"get_camera_settings\"]"; }
VtStr findAvailableCamerasRequest() {
  VtJSonValue v;
  v.setArray().append(VtJSonValue("find_available_cameras"));
  return jsonText(v);
}

VtStr changeDefaultCamerasRequest(const VtArray<VtStr>& names) {
  VtJSonValue v;
  VtJSonValue::ArrayType& a = v.setArray();
  a.append(VtJSonValue("change_default_cameras"));
  a.append(VtJSonValue());
  VtJSonValue::ArrayType& list = a.last().setArray();
  for (const VtStr& n : names) list.append(VtJSonValue(std::string(n.chars(), size_t(n.length()))));
  return jsonText(v);
}

VtStr changeSettingMessage(const VtStr& name, double value) {
  if (!writable(name)) return VtStr();
  std::ostringstream out;
  VtJSonPrinter p(&out);
  p.writeRaw("[\"change_setting\",");
  p.writeString(name.chars(), size_t(name.length()));
  p.writeRaw(',');
  p.writeNumber(value);
  p.writeRaw(']');
  return str(out.str());
}

VtStr cameraMessage(int index, const VtStr& message) {
  if (message.isNull()) return VtStr();
  VtStr s;
  s.format("[\"camera\",%d,", index);
  s += message;
  s += "]";
  return s;
}

VtStr addRectangularMaskMessage(const VhRectangularMask& mask) {
  return str("[\"add_rectangular_mask\"," + rectangularMaskJSon(mask) + "]");
}

VtStr deleteRectangularMaskMessage(const VhRectangularMask& mask) {
  return str("[\"delete_rectangular_mask\"," + rectangularMaskJSon(mask) + "]");
}

VtStr monitorRequest(int kind) {
  switch (kind) {
    case 1:
      return "\"enable_timecode_rate_monitor\"";
    case 2:
      return "\"enable_rectangular_masks_monitor\"";
    case 3:
      return "\"enable_camera_online_states_monitor\"";
    default:
      return "\"enable_frame_rate_monitor\"";
  }
}

bool sendEnableLiveFeatMessagesRequest(VhSocketInterface& socket) {
  return sendConfigRequest(socket, enableLiveFeatMessagesRequest());
}

bool sendEnableRealtimeMessagesRequest(VhSocketInterface& socket) {
  return sendConfigRequest(socket, enableRealtimeMessagesRequest());
}

bool sendMonitorRequest(VhSocketInterface& socket, int kind) {
  return sendMessage(socket, monitorRequest(kind));
}

VtStr okReply() { return "\"ok\""; }

VtStr errorReply(const VtStr& message) {
  if (!writable(message)) return VtStr();
  return VtStr("[\"error\",\"") + message + "\"]";
}

VtStr unknownCommandReply() { return "[\"error\",\"unknown_command\"]"; }
VtStr unsupportedReply() { return "[\"error\",\"unsupported\"]"; }
VtStr badCommandReply() { return "[\"error\",\"bad_command\"]"; }

VtStr resultReply(const VtStr& listText) {
  if (listText.isNull()) return VtStr();
  return VtStr("[\"result\",") + listText + "]";
}

VtStr resultReply(const VtJSonValue& list) { return resultReply(jsonText(list)); }

VtStr searchingReply() { return "[\"status\",\"searching\"]"; }

VtStr invalidCameraReply(const VtStr& name) {
  if (!writable(name)) return VtStr();
  return VtStr("[\"error\",\"Invalid camera '") + name + "'\"]";
}

bool isOkReply(const VtStr& reply) { return reply == "\"ok\""; }
bool isUnsupportedReply(const VtStr& reply) { return reply == unsupportedReply(); }
bool isBadCommandReply(const VtStr& reply) { return reply == badCommandReply(); }
bool isUnknownCommandReply(const VtStr& reply) { return reply == unknownCommandReply(); }

bool parseJSonValue(const VtStr& text, VtJSonValue& value) {
  if (text.isNull()) return false;
  VtJSonParser::IgnoreErrorHandler ignore;
  VtJSonParser parser(text.chars(), &ignore);
  if (!::parseJSonValue(parser, value)) return false;
  parser.skipWhiteSpace();
  return *parser.position == 0;
}

VtStr errorReplyText(const VtStr& reply) {
  VtJSonValue v;
  if (!parseJSonValue(reply, v) || v.count() < 2) return VtStr();
  if (!v.array()[0].isString("error") || !v.array()[1].isString()) return VtStr();
  const std::string& s = v.array()[1].string();
  return VtStr::fromBytes(s.data(), int(s.size()));
}

bool requestWantedCameras(HostClientConfigProtocolInterface& protocol, const VtArray<VtStr>& names,
                          VtExceptionHandler& handler) {
  VtStr reply = requestReply(protocol, wantCamerasRequest(names));
  if (reply.isNull()) return false;
  if (isOkReply(reply)) return true;
  VtStr error = errorReplyText(reply);
  if (!error.isNull()) handler.addError(error);
  return false;
}

bool checkRealtimeWantCameras(VtNullable<bool>& result, HostClientConfigProtocolInterface& protocol) {
  VtStr reply = requestReply(protocol, checkRealtimeWantCamerasRequest());
  if (reply.isNull()) return false;
  result = isOkReply(reply);
  return true;
}

VtNullable<VtDArray<int>> parseThresholdsReply(const VtStr& reply) {
  VtJSonValue v;
  if (!parseJSonValue(reply, v) || v.count() < 2 || !v.array()[0].isString("result") ||
      !v.array()[1].isArray())
    return VtNullable<VtDArray<int>>();
  VtDArray<int> out;
  for (const VtJSonValue& e : v.array()[1].array()) {
    if (!e.isNumber()) continue;
    double t = std::trunc(e.number());
    // Outside int range truncating is undefined: skipped like a non-number.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) continue;
    out.append(int(t));
  }
  return out;
}

bool parseCameraSettingsReply(const VtStr& reply, CameraArrayBuilder& builder) {
  VtJSonValue v;
  if (!parseJSonValue(reply, v) || v.count() < 2 || !v.array()[0].isString("result")) return false;
  VtStr text = jsonText(v.array()[1]);
  if (text.isNull()) return false;
  FlagErrorHandler flag;
  const char* cursor = text.chars();
  return parseCameraArray(cursor, builder, flag) && !flag.failed;
}

bool requestCameraSettings(HostClientConfigProtocolInterface& protocol, CameraArrayBuilder& builder) {
  VtStr reply = requestReply(protocol, getCameraSettingsRequest());
  if (reply.isNull()) return false;
  return parseCameraSettingsReply(reply, builder);
}

VtNullable<AvailableCameras> parseFindAvailableCamerasReply(const VtStr& reply) {
  VtJSonValue v;
  if (!parseJSonValue(reply, v) || v.count() < 1) return VtNullable<AvailableCameras>();
  const VtJSonValue& first = v.array()[0];
  AvailableCameras out;
  if (first.isString("status")) return out;
  if (!first.isString("result")) return VtNullable<AvailableCameras>();
  out.finished = true;
  if (v.count() >= 2 && v.array()[1].isArray())
    for (const VtJSonValue& e : v.array()[1].array())
      if (e.isString()) out.names.append(VtStr::fromBytes(e.string().data(), int(e.string().size())));
  return out;
}

bool checkChangeDefaultCamerasReply(const VtStr& reply, VtExceptionHandler& handler) {
  if (reply.isNull()) {
    handler.addError(VtStr("No response"));
    return false;
  }
  if (isOkReply(reply)) return true;
  if (isUnsupportedReply(reply) || isBadCommandReply(reply) || isUnknownCommandReply(reply)) {
    handler.addError(VtStr("Not supported."));
    return false;
  }
  VtStr error = errorReplyText(reply);
  handler.addError(error.isNull() ? VtStr("Unknown response") : error);
  return false;
}

}  // namespace VhStoreProtocol
