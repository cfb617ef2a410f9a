#include "hosts/VhRealtimeMessages.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "hosts/VhCameraCodec.h"
#include "hosts/VhStoreMessages.h"
#include "hosts/VhStoreProtocol.h"

namespace VhStoreProtocol {

namespace {

VtStr str(const std::string& s) { return VtStr::fromBytes(s.data(), int(s.size())); }

bool fitsInt(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

VtStr fromStd(const std::string& s) { return VtStr::fromBytes(s.data(), int(s.size())); }

}  // namespace

VtStr monitorValueMessage(int kind, const VtStr& valueText) {
  if (valueText.isNull()) return VtStr();
  const char* name = kind == 1   ? "timecode_rate"
                     : kind == 2 ? "rectangular_masks"
                     : kind == 3 ? "camera_status"
                                 : "frame_rate";
  return VtStr("[\"") + name + "\"," + valueText + "]";
}

VtStr monitorValueMessage(int kind, double value) {
  std::ostringstream out;
  VtJSonPrinter p(&out);
  p.writeNumber(value);
  return monitorValueMessage(kind, str(out.str()));
}

VtStr rectangularMasksMessage(const RectangularMaskLists& lists, const VtArray<int>& cameraIndexes) {
  std::string s = "[\"rectangular_masks\",[";
  for (int i = 0; i < cameraIndexes.count(); ++i) {
    if (i) s += ',';
    const int c = cameraIndexes[i];
    if (c < 0 || c >= lists.count() || lists[c].isNull())
      s += "null";
    else
      s += rectangularMaskListJSon(lists[c].value());
  }
  return str(s + "]]");
}

VtStr onlineStatesMessage(const OnlineStates& states, const VtArray<int>& cameraIndexes) {
  std::string s = "[\"online_states\",[";
  for (int i = 0; i < cameraIndexes.count(); ++i) {
    if (i) s += ',';
    const int c = cameraIndexes[i];
    if (c < 0 || c >= states.count() || states[c].isNull())
      s += "null";
    else
      s += states[c].value() ? "1" : "0";
  }
  return str(s + "]]");
}

VtStr settingChangedMessage(const VtStr& name, double value) {
  if (name.isNull() || !VtJSonWritable(name.chars(), size_t(name.length()))) return VtStr();
  std::ostringstream out;
  VtJSonPrinter p(&out);
  p.writeRaw("[\"setting_changed\",");
  p.writeString(name.chars(), size_t(name.length()));
  p.writeRaw(',');
  p.writeNumber(value);
  p.writeRaw(']');
  return str(out.str());
}

void sendToCameraPositions(int cameraIndex, const VtArray<int>* cameraIndexes, const VtStr& message,
                           MessageSink& sink) {
  if (!cameraIndexes) {
    sink.send(cameraMessage(cameraIndex, message));
    return;
  }
  for (int i = 0; i < cameraIndexes->count(); ++i)
    if ((*cameraIndexes)[i] == cameraIndex) sink.send(cameraMessage(i, message));
}

bool sendMonitorValue(VhSocketInterface& socket, int kind, const VtStr& valueText) {
  return sendMessage(socket, monitorValueMessage(kind, valueText));
}

bool parseSettingChanged(const VtJSonValue& value, CameraMessageFromServerHandler& handler) {
  if (value.count() < 3) return false;
  const VtJSonValue::ArrayType& a = value.array();
  if (!a[0].isString("setting_changed") || !a[1].isString() || !a[2].isNumber()) return false;
  if (a[1].isString("_threshold")) {
    double t = std::trunc(a[2].number());
    // Converting a number outside int range would be undefined.
    if (!fitsInt(t)) return false;
    handler.thresholdChanged(int(t));
  } else {
    handler.settingChanged(fromStd(a[1].string()), a[2].number());
  }
  return true;
}

void parseRealtimeMessageFromServer(const VtStr& text, RealtimeClientEventHandler& handler) {
  VtJSonValue v;
  VtJSonParser::IgnoreErrorHandler ignore;
  VtJSonParser parser(text.chars(), &ignore);
  bool understood = false;
  if (!text.isNull() && ::parseJSonValue(parser, v) && v.count() >= 1 && v.array()[0].isString()) {
    const std::string& name = v.array()[0].string();
    const VtJSonValue* second = v.count() >= 2 ? &v.array()[1] : nullptr;
    if (name == "frame_rate" && second && second->isNumber()) {
      handler.frameRateChanged(float(second->number()));
      understood = true;
    } else if (name == "timecode_rate" && second && second->isNumber()) {
      handler.timecodeRateChanged(float(second->number()));
      understood = true;
    } else if (name == "rectangular_masks" && second) {
      RectangularMaskLists lists;
      if (parseRectangularMaskLists(*second, lists)) {
        handler.rectangularMasksChanged(lists);
        understood = true;
      }
    } else if (name == "online_states" && second && second->isArray()) {
      OnlineStates states;
      for (const VtJSonValue& e : second->array()) {
        states.append(VtNullable<bool>());
        if (e.isNumber()) states.last() = e.number() != 0;
      }
      handler.onlineStatesChanged(states);
      understood = true;
    } else if (name == "camera" && second && second->isNumber() && v.count() >= 3) {
      const double c = second->number();
      if (c == std::floor(c + 0.5) && fitsInt(c)) {
        RealtimeCameraMessageFromServerHandler camera(int(c), handler);
        understood = parseSettingChanged(v.array()[2], camera);
      }
    }
  }
  if (!understood) handler.messageNotUnderstood(text);
}

namespace {

class LiveFeatElements : public VtJSonParser::ArrayReader {
 public:
  explicit LiveFeatElements(LiveFeatClientEventHandler& h) : h_(h) {}
  bool readElement(VtJSonParser& p) override {
    const int i = index_++;
    if (i == 0) return p.readString(&name_);
    if (i == 1) {
      if (name_ == "rectangular_masks") {
        VtJSonValue v;
        RectangularMaskLists lists;
        if (!parseJSonValue(p, v) || !parseRectangularMaskLists(v, lists)) return false;
        h_.rectangularMasksChanged(lists);
        return true;
      }
      if (name_ == "camera") {
        int c = 0;
        if (!p.readInt(&c)) return false;
        camera_ = c;
        return true;
      }
      return false;
    }
    if (camera_.isNull()) return p.skipValue();
    VtJSonValue v;
    if (!parseJSonValue(p, v)) return false;
    LiveFeatCameraMessageFromServerHandler camera(camera_.value(), h_);
    return parseSettingChanged(v, camera);
  }
  int count() const { return index_; }

 private:
  LiveFeatClientEventHandler& h_;
  int index_ = 0;
  std::string name_;
  VtNullable<int> camera_;
};

}  // namespace

void parseLiveFeatMessageFromServer(const VtStr& text, LiveFeatClientEventHandler& handler) {
  VtJSonParser::IgnoreErrorHandler ignore;
  VtJSonParser parser(text.chars(), &ignore);
  LiveFeatElements elements(handler);
  // A message needs its name and its second element.
  if (text.isNull() || !parser.readArray(elements) || elements.count() < 2)
    handler.messageNotUnderstood(text);
}

int AbstractRealtimeFramePrefixReader::readItem() {
  VtNullable<char> b = readPrefixByte();
  if (b.isNull()) return 2;
  if (b.value() == 'm') {
    VtStr text = readMessage();
    if (text.isNull()) return 2;
    messageReceived(text);
    return 1;
  }
  if (b.value() == 'f') {
    frameStarting();
    return readFrameLength().isNull() ? 2 : 0;
  }
  std::cerr << "Reading frame prefix: unknown character '" << b.value() << "'\n";
  return 1;
}

bool AbstractRealtimeFramePrefixReader::readUntilFrame() {
  for (;;) {
    int r = readItem();
    if (r == 0) return true;
    if (r == 2) return false;
  }
}

VtNullable<char> SocketFramePrefixReader::readPrefixByte() {
  char c;
  if (!readAll(socket_, &c, 1)) return VtNullable<char>();
  return c;
}

VtStr SocketFramePrefixReader::readMessage() { return receiveJSon(socket_); }

VtNullable<int> SocketFramePrefixReader::readFrameLength() {
  int64_t n = readUInt32(socket_);
  if (n < 0 || n > 0x7fffffff) return VtNullable<int>();
  return int(n);
}

bool waitForFrame(VhSocketInterface& socket, MessageHandler& handler) {
  VhSystemSocket* system = dynamic_cast<VhSystemSocket*>(&socket);
  const bool bound = system && !system->hasReadDeadline();
  if (bound) {
    const double t = system->readTimeout() > 0.0f ? double(system->readTimeout()) : VhHostDeadlineSeconds();
    system->setReadDeadline(VtClockAfter(VtSystemClock().now(), t));
  }
  SocketFramePrefixReader reader(socket, handler);
  bool ok = reader.readUntilFrame();
  if (bound) system->clearReadDeadline();
  return ok;
}

}  // namespace VhStoreProtocol
