/*
 * Answers the JSON commands a client sends to the host about its cameras. serveConfigCommands
 * reads one command after another, has handleConfigCommand work out the reply and sends it. What
 * the client has chosen stays in the ConfigConnectionState between commands: want_cameras stores
 * the camera indexes that get_thresholds, get_camera_settings and change_setting use, so it has to
 * come first. handleCameraMessage is a separate entry for messages about one camera and takes its
 * index list from the caller. The data itself is read and changed through AbstractConfig.
 */
#include "hosts/VhHostConfig.h"

#include <cmath>
#include <ostream>
#include <sstream>

namespace VhStoreProtocol {

namespace {

// A null text, such as one whose printing failed, becomes the bad-command reply, so the client
// still gets an answer.
Reply finalReply(const VtStr& text) {
  Reply r;
  r.text = text.isNull() ? badCommandReply() : text;
  return r;
}

VtStr fromStd(const std::string& s) { return VtStr::fromBytes(s.data(), int(s.size())); }

}  // namespace

// When several cameras bear the same name, the lowest index wins.
VtNullable<int> findCameraByName(const VtStr& name, AbstractConfig& config) {
  const int n = config.cameraCount();
  for (int i = 0; i < n; ++i)
    if (config.cameraName(i) == name) return i;
  return VtNullable<int>();
}

VtDArray<int> findCamerasByName(const VtArray<VtStr>& names, AbstractConfig& config) {
  VtDArray<int> out;
  for (const VtStr& n : names) {
    VtNullable<int> i = findCameraByName(n, config);
    out.append(i.isNull() ? -1 : i.value());
  }
  return out;
}

// Null means the value is no array; an empty array gives an empty list. Entries that are not
// strings are dropped, so ["A", 3, "B"] yields A and B.
VtNullable<VtDArray<VtStr>> parseNameList(const VtJSonValue& value) {
  if (!value.isArray()) return VtNullable<VtDArray<VtStr>>();
  VtDArray<VtStr> names;
  for (const VtJSonValue& e : value.array())
    if (e.isString()) names.append(fromStd(e.string()));
  return names;
}

// Looks each name up locally and asks the configuration about the unknown ones in a single call.
// The result has one index per name, in the order of the names.
VtNullable<VtDArray<int>> resolveCameraNames(const VtArray<VtStr>& names, AbstractConfig& config,
                                             VtStr& errorText) {
  // Duplicates are refused first, before the configuration is asked anything.
  for (int i = 0; i < names.count(); ++i)
    for (int j = i + 1; j < names.count(); ++j)
      if (names[i] == names[j]) {
        errorText = VtStr("Duplicate camera '") + names[i] + "'";
        return VtNullable<VtDArray<int>>();
      }
  VtDArray<VtNullable<int>> found;
  VtDArray<VtStr> unknown;
  for (const VtStr& n : names) {
    found.append(findCameraByName(n, config));
    if (found.last().isNull()) unknown.append(n);
  }
  VtDArray<int> answer;
  if (!unknown.isEmpty()) {
    VtNullable<VtDArray<int>> r = config.resolveCameraNames(unknown, errorText);
    // An answer with fewer indexes than unknown names resolves nothing.
    if (r.isNull() || r.value().count() < unknown.count()) return VtNullable<VtDArray<int>>();
    answer = r.value();
  }
  VtDArray<int> result;
  int next = 0;
  // The answers fill the gaps in order. For A, X, B, Y with A at 0, B at 1 and answers 5, 6 for X
  // and Y, the result is 0, 5, 1, 6.
  for (const VtNullable<int>& f : found) result.append(f.isNull() ? answer[next++] : f.value());
  return result;
}

// Checks the name and number before the first change, so false means no camera was touched. The
// command word in element 0 is left to the caller to check.
bool applyChangeSetting(const VtJSonValue& command, AbstractConfig& config,
                        const VtArray<int>& cameraIndexes) {
  if (command.count() < 3) return false;
  const VtJSonValue::ArrayType& a = command.array();
  if (!a[1].isString() || !a[2].isNumber()) return false;
  const VtStr name = fromStd(a[1].string());
  for (int index : cameraIndexes) config.changeSetting(index, name, a[2].number());
  return true;
}

// Expects ["camera", n, [command, ...]], where n is a position in cameraIndexes, not a camera
// index: with cameraIndexes 4, 7 and n 1, camera 7 is meant.
bool handleCameraMessage(const VtStr& text, AbstractConfig& config, const VtArray<int>& cameraIndexes) {
  VtJSonValue v;
  if (!parseJSonValue(text, v) || v.count() < 3) return false;
  const VtJSonValue::ArrayType& a = v.array();
  if (!a[0].isString("camera") || !a[1].isNumber() || a[2].count() < 2) return false;
  const double n = std::trunc(a[1].number());
  // The range is checked as a double because converting an oversized number to int is undefined.
  // Written with a negation, the test also refuses NaN. A position of 1.9 has been cut to 1.
  if (!(n >= 0 && n < double(cameraIndexes.count()))) return false;
  const int index = cameraIndexes[int(n)];
  const VtJSonValue& command = a[2];
  const VtJSonValue& first = command.array()[0];
  if (first.isString("add_rectangular_mask") || first.isString("delete_rectangular_mask")) {
    VhRectangularMask mask;
    if (!parseRectangularMask(command.array()[1], mask)) return false;
    if (first.isString("add_rectangular_mask"))
      config.addRectangularMask(index, mask);
    else
      config.deleteRectangularMask(index, mask);
    return true;
  }
  if (first.isString("change_setting")) return applyChangeSetting(command, config, VtArray<int>{index});
  return false;
}

// A command is either a bare string or an array that starts with its name. The bare strings only
// switch flags or answer at once; the array commands carry arguments or need the configuration.
Reply handleConfigCommand(const VtStr& text, AbstractConfig& config, ConfigConnectionState& state,
                          bool liveFeatSupported, const VtStr& peerName, int localPort) {
  if (text.isNull() || text.isEmpty()) return finalReply(badCommandReply());
  VtJSonParser::IgnoreErrorHandler ignore;
  VtJSonParser parser(text.chars(), &ignore);
  if (parser.atString()) {
    std::string request;
    if (!parser.readString(&request)) return finalReply(badCommandReply());
    if (request == "enable_realtime_messages") {
      state.realtimeEnabled = true;
      return finalReply(okReply());
    }
    if (request == "enable_livefeat_messages") {
      if (!liveFeatSupported) return finalReply(unsupportedReply());
      state.liveFeatEnabled = true;
      return finalReply(okReply());
    }
    if (request == "check_realtime_want_cameras") return finalReply(okReply());
    return finalReply(unknownCommandReply());
  }
  VtJSonValue v;
  if (!parseJSonValue(text, v) || v.count() < 1 || !v.array()[0].isString())
    return finalReply(badCommandReply());
  const VtJSonValue::ArrayType& a = v.array();
  const std::string& name = a[0].string();
  if (name == "want_cameras" && a.count() >= 2) {
    VtNullable<VtDArray<VtStr>> names = parseNameList(a[1]);
    if (names.isNull()) return finalReply(badCommandReply());
    VtStr error("");
    VtNullable<VtDArray<int>> resolved = resolveCameraNames(names.value(), config, error);
    if (resolved.isNull()) {
      // A failed choice also drops the earlier one, so get_thresholds then answers
      // no_wanted_cameras. A malformed list, refused above, leaves the earlier choice in place.
      state.wantedCameras.setNull();
      return finalReply(errorReply(error));
    }
    state.wantedCameras = resolved.value();
    return finalReply(okReply());
  }
  if (name == "get_thresholds" || name == "get_camera_settings") {
    if (state.wantedCameras.isNull()) return finalReply(errorReply("no_wanted_cameras"));
    std::ostringstream out;
    VtJSonPrinter p(&out);
    // The reply is printed directly: thresholds 10 and 20 give ["result",[10,20]].
    p.writeRaw("[\"result\",[");
    if (name == "get_thresholds") {
      bool first = true;
      for (int i : state.wantedCameras.value()) {
        if (!first) p.writeRaw(',');
        first = false;
        p.writeNumber(config.threshold(i));
      }
    } else {
      CameraArrayElementWriter w(p);
      for (int i : state.wantedCameras.value()) config.visitCamera(i, w);
    }
    p.writeRaw("]]");
    return finalReply(out.fail() ? VtStr() : fromStd(out.str()));
  }
  if (name == "find_available_cameras") {
    if (!config.canFindCameras()) return finalReply(unsupportedReply());
    AvailableCameras found = config.findCameras();
    // An unfinished search is answered with a progress reply and nothing more follows by itself;
    // the client has to send the command again to get the names.
    if (!found.finished) {
      Reply r;
      r.kind = Reply::Progress;
      r.text = searchingReply();
      return r;
    }
    VtJSonValue list;
    VtJSonValue::ArrayType& l = list.setArray();
    for (const VtStr& n : found.names) l.append(VtJSonValue(std::string(n.chars(), size_t(n.length()))));
    return finalReply(resultReply(list));
  }
  if (name == "change_default_cameras" && a.count() >= 2) {
    VtNullable<VtDArray<VtStr>> names = parseNameList(a[1]);
    if (names.isNull()) return finalReply(badCommandReply());
    VtStr error("");
    VtNullable<VtDArray<int>> resolved = resolveCameraNames(names.value(), config, error);
    if (resolved.isNull()) return finalReply(errorReply(error));
    ChangeDefaultCamerasResult r = config.changeDefaultCameras(resolved.value(), peerName, localPort);
    switch (r.code) {
      case 0:
        return finalReply(okReply());
      case 1:
        return finalReply(unsupportedReply());
      case 2:
        return finalReply(errorReply(r.message));
      default:
        return finalReply(errorReply("bad result"));
    }
  }
  // Without chosen cameras, or with malformed arguments, control falls through to the bad-command
  // reply. An empty choice answers ok and changes nothing.
  if (name == "change_setting" && a.count() >= 3 && !state.wantedCameras.isNull()) {
    if (applyChangeSetting(v, config, state.wantedCameras.value())) return finalReply(okReply());
  }
  return finalReply(badCommandReply());
}

int serveConfigCommands(VhSocketInterface& socket, AbstractConfig& config, ConfigConnectionState& state,
                        bool liveFeatSupported, std::ostream& log) {
  for (;;) {
    char c = 0;
    if (!readAll(socket, &c, 1)) {
      log << "unable to read command\n";
      return 0;
    }
    // The byte is already consumed, so the caller must act on the returned value. The cast keeps
    // high bytes positive: 0xFF returns 255, not -1.
    if (c != 'C') return static_cast<unsigned char>(c);
    VtStr text = receiveJSon(socket);
    if (text.isNull()) {
      // The connection failed inside the body: there is nothing to answer.
      log << "unable to read command\n";
      return 0;
    }
    Reply reply = handleConfigCommand(text, config, state, liveFeatSupported,
                                      VtStr(socket.peerName().c_str()), socket.localPort());
    if (!sendJSonBody(socket, reply.text)) {
      log << (reply.kind == Reply::Progress ? "unable to send config progress"
                                            : "unable to send config response")
          << "\n";
      return 0;
    }
  }
}

}  // namespace VhStoreProtocol
