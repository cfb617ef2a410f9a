/*
 * Implements both ends of the live stream and the host end of field acquisition. On the live
 * stream a 16-bit word is either a segment count or FF FF, which announces a header with timecode,
 * image or message. sendLiveFeatFrame writes a frame and then handles waiting client commands
 * through readLiveFeatClientInput; readSegmentsOrHeader is the matching reader on the client. The
 * client state carries the count of unacknowledged images, which the sender raises and the
 * client's acknowledgements lower. For acquisition, readAcquisitionRequest fills in the request
 * and sendFields streams the fields.
 */
#include "hosts/VhLiveFeat.h"

#include <cstring>
#include <iostream>
#include <string>

#include "hosts/VhStoreMessages.h"
#include "hosts/VhStoreProtocol.h"

namespace VhStoreProtocol {

namespace {

// High byte first, keeping the low 16 bits: 0x1234 gives 12 34, and -2 gives FF FE.
void put16(std::string& s, int v) {
  s += char(v >> 8 & 0xFF);
  s += char(v & 0xFF);
}

bool write(VhSocketInterface& socket, const std::string& s) {
  return writeAll(socket, s.data(), int(s.size()));
}

// The input handler of checkLiveFeatInputFromClient.
struct LiveFeatInputParams {
  std::ostream* log;
  const VtArray<int>* cameraIndexes;
  AbstractConfig* config;
  VhSocketInterface* socket;
  LiveFeatClientStateInterface* clientState;
};

// Applies client commands to the configuration and the client state. Camera numbers from the
// client are positions in cameraIndexes, counted from 0; the log shows them from 1. An invalid one
// is logged and ignored, without ending the connection.
class HostLiveFeatInputHandler : public LiveFeatClientInputHandler, public LiveFeatInputParams {
 public:
  explicit HostLiveFeatInputHandler(const LiveFeatInputParams& p) : LiveFeatInputParams(p) {}
  bool valid(int n) {
    if (n >= 0 && n < cameraIndexes->count()) return true;
    *log << "Invalid camera '" << n + 1 << "'\n";
    return false;
  }
  void clearCamera() override { clientState->clearCamera(); }
  void selectCamera(int n) override {
    if (valid(n)) clientState->selectCamera(n);
  }
  void setThreshold(int camera, int threshold) override {
    // The configuration uses its own camera numbers, hence the mapping; selectCamera passes the
    // position on unmapped.
    if (valid(camera)) config->setThreshold((*cameraIndexes)[camera], threshold);
  }
  void message(const VtStr& text) override {
    // The quotes are part of the comparison, as the text is raw JSON and this message is a bare
    // JSON string.
    if (text == "\"enable_rectangular_masks_monitor\"") {
      sendStreamMessage(*socket, rectangularMasksMessage(config->rectangularMasks(), *cameraIndexes));
      clientState->setRectangularMasksMonitor(true);
      return;
    }
    if (!handleCameraMessage(text, *config, *cameraIndexes))
      *log << "unknown message: " << text.chars() << "\n";
  }
  void imageAcknowledged() override {
    int& n = clientState->unacknowledgedImages();
    // Keeps the count from going below zero, which would let extra images through in
    // sendLiveFeatFrame.
    if (n <= 0) {
      *log << "Acknowledgement for unsent image.\n";
      return;
    }
    --n;
  }
  void setSendImages(bool on) override {
    if (on) {
      clientState->setSendImages(true);
    } else if (clientState->sendImages()) {
      clientState->setSendImages(false);
      // Images still under way are forgotten, so acknowledgements for them that arrive later are
      // logged as unsent.
      clientState->unacknowledgedImages() = 0;
    }
  }
};

}  // namespace

// Returns false when a write or the client's input fails. A skipped frame returns true before any
// client input is read, so pending acknowledgements then have to be picked up by a separate call
// to checkLiveFeatInputFromClient.
bool sendLiveFeatFrame(VhSocketInterface& socket, const VtArray<LiveFeatSegment>& segments,
                       const LiveFeatImage* image, int* timecode, AbstractConfig& config,
                       LiveFeatClientStateInterface& clientState, const VtArray<int>& cameraIndexes) {
  if (!clientState.hasCamera()) return true;
  bool sendImage = false;
  if (clientState.sendImages()) {
    // With images on, a frame goes out with its image or not at all. At most two images are
    // unacknowledged: counts 0 and 1 still send, 2 skips the frame.
    if (!image || clientState.unacknowledgedImages() > 1) return true;
    sendImage = true;
  }
  const bool sendTimecode = timecode && timecode[0] >= 0;
  if (sendTimecode || sendImage) {
    std::string h;
    put16(h, 0xFFFF);
    // The length covers the tagged entries, 5 bytes each, but not the pixels: timecode plus image
    // gives 10, whatever the image size.
    h += char((sendTimecode ? 5 : 0) + (sendImage ? 5 : 0));
    if (sendTimecode) {
      h += 't';
      for (int i = 0; i < 4; ++i) h += char(timecode[i]);
    }
    if (sendImage) {
      h += 'i';
      put16(h, image->width);
      put16(h, image->height);
      h.append(reinterpret_cast<const char*>(image->pixels),
               size_t(uint64_t(image->width) * uint64_t(image->height)));
    }
    if (!write(socket, h)) return false;
  }
  std::string s;
  put16(s, segments.count());
  if (!write(socket, s)) {
    std::cerr << "Failed to send segment count\n";
    return false;
  }
  s.clear();
  for (const LiveFeatSegment& g : segments) {
    put16(s, uint16_t(g.first));
    put16(s, uint16_t(g.second));
    put16(s, uint16_t(g.third));
  }
  if (!s.empty() && !write(socket, s)) return false;
  // Marks the timecode as sent only after the whole frame is written, so it goes out once and
  // survives a failed write.
  if (sendTimecode) timecode[0] = -1;
  if (sendImage) ++clientState.unacknowledgedImages();
  return checkLiveFeatInputFromClient(socket, cameraIndexes, config, clientState, std::cerr);
}

// Handles commands until no input is waiting. Each starts with a letter that determines what
// follows, so an unknown letter ends the exchange: there is no length by which to skip it.
bool readLiveFeatClientInput(VhSocketInterface& socket, LiveFeatClientInputHandler& handler) {
  while (socket.hasInput()) {
    char c = 0;
    if (!readAll(socket, &c, 1)) return false;
    if (c == 'c') {
      int n = readUInt16(socket);
      if (n < 0) return false;
      if (n == 0xFFFF)
        handler.clearCamera();
      else
        handler.selectCamera(n);
    } else if (c == 't') {
      int camera = readUInt16(socket), threshold = readUInt16(socket);
      if (camera < 0 || threshold < 0) return false;
      handler.setThreshold(camera, threshold);
    } else if (c == 'i') {
      unsigned char b = 0;
      if (!readAll(socket, &b, 1)) return false;
      // 2 acknowledges an image, 1 turns images on, and any other value turns them off.
      if (b == 2)
        handler.imageAcknowledged();
      else
        handler.setSendImages(b == 1);
    } else if (c == 'm') {
      VtStr text = receiveJSon(socket);
      if (text.isNull()) return false;
      handler.message(text);
    } else {
      return false;
    }
  }
  return true;
}

bool checkLiveFeatInputFromClient(VhSocketInterface& socket, const VtArray<int>& cameraIndexes,
                                  AbstractConfig& config, LiveFeatClientStateInterface& clientState,
                                  std::ostream& log) {
  LiveFeatInputParams p{&log, &cameraIndexes, &config, &socket, &clientState};
  HostLiveFeatInputHandler handler(p);
  return readLiveFeatClientInput(socket, handler);
}

namespace {

VtNullable<int> readItem(VhSocketInterface& socket, std::vector<char>& raw, LiveFeatSegment* segments,
                         int capacity, LiveFeatImageSink& sink, int* timecode,
                         LiveFeatClientEventHandler& events, VtExceptionHandler& handler) {
  const VtNullable<int> none;
  const VtExceptionHandler::Entry* mark = handler.newestEntry();
  // Looks only at entries newer than the mark, so an error the caller already had does not fail
  // this item.
  auto pending = [&] {
    for (auto* e = handler.newestEntry(); e && e != mark; e = e->next())
      if (e->isError()) return true;
    return false;
  };
  const int n = readUInt16(socket);
  if (n < 0) {
    handler.addError(VtStr("Socket read error."));
    return none;
  }
  if (n == 0xFFFF) {
    // Also invalidates the timecode and empties the image, so that nothing from a half-read header
    // is taken for a frame.
    auto corrupt = [&](const char* text) {
      handler.addError(VtStr(text));
      timecode[0] = -1;
      sink.resize(0, 0);
      return none;
    };
    unsigned char length = 0;
    if (!readAll(socket, &length, 1)) return corrupt("Socket read error.");
    if (length == 0) return corrupt("Invalid frame header.");
    // The length is a single byte, at most 255, so any header fits.
    unsigned char h[256];
    if (!readAll(socket, h, length)) return corrupt("Socket read error.");
    int at = 0, width = 0, height = 0;
    if (h[at] == 't') {
      if (!(length > 4)) return corrupt("Corrupt frame header.");
      for (int i = 0; i < 4; ++i) timecode[i] = h[at + 1 + i];
      // The fifth value is not transmitted.
      timecode[4] = 0;
      at += 5;
    }
    // The whole entry must lie inside the header: after a timecode, at is 5, so a length of 10
    // passes (9 < 10) and 9 fails. The product is taken in 64 bits, and 8192 x 8192 is exactly the
    // largest size accepted.
    if (at < length && h[at] == 'i') {
      if (!(at + 4 < length)) return corrupt("Corrupt frame header.");
      width = h[at + 1] << 8 | h[at + 2];
      height = h[at + 3] << 8 | h[at + 4];
      at += 5;
      // Checked before the sink is sized.
      if (uint64_t(width) * uint64_t(height) > kMaxLiveFeatImage) return corrupt("Corrupt frame header.");
    }
    // Only noted here, because the pixels come before the message text on the socket.
    const bool message = at < length && h[at] == 'm';
    if (width > 0) {
      sink.resize(width, height);
      if (!readAll(socket, sink.pixels(), int(uint64_t(width) * uint64_t(height)))) {
        sink.resize(0, 0);
        handler.addError(VtStr("Socket read error."));
        return none;
      }
    }
    if (message) {
      VtStr text = receiveJSon(socket);
      if (text.isNull()) {
        handler.addError(VtStr("Socket read error."));
        return none;
      }
      parseLiveFeatMessageFromServer(text, events);
    }
    // A good header also returns null; the caller tells it from a failure by the errors on the
    // handler.
    return none;
  }
  if (capacity < 0) capacity = 0;
  if (raw.size() < size_t(capacity) * 6) raw.resize(size_t(capacity) * 6);
  // With 10 segments announced and room for 8, 48 bytes are read, 12 are skipped and 8 is
  // returned.
  const int count = n > capacity ? capacity : n;
  if (count > 0 && !readAll(socket, raw.data(), count * 6)) handler.addError(VtStr("Socket read error."));
  // The rest is read and dropped, so the next item reads cleanly.
  if (n > capacity && !pending()) skipBytes(socket, (n - capacity) * 6, handler);
  // Checked before decoding, so a failed read leaves the caller's segments untouched.
  if (pending()) return none;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(raw.data());
  for (int i = 0; i < count; ++i, b += 6) {
    // The cast restores the sign: FF FE is 65534 and becomes -2.
    segments[i].first = int16_t(b[0] << 8 | b[1]);
    segments[i].second = int16_t(b[2] << 8 | b[3]);
    segments[i].third = int16_t(b[4] << 8 | b[5]);
  }
  return count;
}

}  // namespace

VtNullable<int> readSegmentsOrHeader(VhSocketInterface& socket, std::vector<char>& rawBuffer,
                                     LiveFeatSegment* segments, int capacity, LiveFeatImageSink& imageSink,
                                     int* timecode, LiveFeatClientEventHandler& eventHandler,
                                     VtExceptionHandler& handler) {
  VhSystemSocket* system = dynamic_cast<VhSystemSocket*>(&socket);
  // A deadline the caller has set stays in force and is not cleared here. Otherwise one deadline
  // covers all reads of the item, rather than each read getting its own time-out.
  const bool bound = system && !system->hasReadDeadline();
  if (bound) {
    const double t = system->readTimeout() > 0.0f ? double(system->readTimeout()) : VhHostDeadlineSeconds();
    system->setReadDeadline(VtClockAfter(VtSystemClock().now(), t));
  }
  VtNullable<int> r =
      readItem(socket, rawBuffer, segments, capacity, imageSink, timecode, eventHandler, handler);
  if (bound) system->clearReadDeadline();
  return r;
}

namespace {

// Reads runs of u16 pairs until FF FF; false when they announce too many.
bool readRuns(VhSocketInterface& socket, SetElementFunction& set, int64_t* length) {
  // Each pair gives a number of elements to turn off, then a number to turn on: 2, 3 turns 0 and 1
  // off, 2 to 4 on, and makes the length 5. FF FF ends the list only in first place; in second
  // place it is a count of 65535.
  int64_t index = 0;
  for (;;) {
    const int a = readUInt16(socket);
    if (a < 0 || a == 0xFFFF) break;
    const int b = readUInt16(socket);
    if (b < 0) break;
    // Tested before the pair is applied, which also keeps the index within int.
    if (index + a + b > kMaxRequestedFields) return false;
    for (int i = 0; i < a; ++i) set(int(index++), false);
    for (int i = 0; i < b; ++i) set(int(index++), true);
  }
  *length = index;
  return true;
}

}  // namespace

bool readAcquisitionRequest(VhSocketInterface& socket, AcquisitionRequestInterface& request, int cameraCount,
                            std::ostream& errorLog, std::ostream& infoLog) {
  char mode = 0;
  if (!readAll(socket, &mode, 1)) return false;
  // '0' asks for globs, '2' for images and '1' for both. Any other mode is logged and goes on with
  // neither, so no runs are read.
  bool images = mode == '2' || mode == '1', globs = mode == '1' || mode == '0';
  if (!images && !globs) errorLog << "Error: invalid send images value\n";
  if (images) infoLog << "Acquiring images\n";
  SetSendGlobsForFrameFunction globRuns(request);
  SetSendImagesForFrameFunction imageRuns(request);
  if (globs) infoLog << "Acquiring globs\n";
  const int start = readUInt16(socket);
  if (start < 0) return false;
  infoLog << "start_field_id=" << start << "\n";
  int64_t globLength = 0, imageLength = 0;
  if (globs && !readRuns(socket, globRuns, &globLength)) return false;
  if (images && !readRuns(socket, imageRuns, &imageLength)) return false;
  int64_t count = images && !globs ? imageLength : globLength;
  // The shorter list is padded with off, so every field has both settings: with 5 glob and 8 image
  // entries, globs are turned off for fields 5 to 7.
  if (images && globs) {
    count = globLength > imageLength ? globLength : imageLength;
    for (int64_t i = globLength; i < count; ++i) globRuns(int(i), false);
    for (int64_t i = imageLength; i < count; ++i) imageRuns(int(i), false);
  }
  infoLog << count << " fields requested\n";
  request.setFieldCount(int(count));
  const int rate = readUInt16(socket);
  if (rate < 0) return false;
  infoLog << "acquisition_rate=" << rate << "\n";
  infoLog << "Sending num_cams (" << cameraCount << ")\n";
  request.setStartFieldId(start);
  request.setSendImages(images);
  request.setSendGlobs(globs);
  request.setAcquisitionRate(rate);
  infoLog << count << " real fields being acquired\n";
  // The client gets the camera count before its optional per-camera values are looked for.
  if (!writeUInt16(socket, cameraCount)) return false;
  if (socket.hasInput()) {
    for (int c = 0; c < cameraCount; ++c) {
      const int v = readUInt16(socket);
      if (v < 0) return false;
      request.setCameraParameter(c, v);
    }
    // One trailing byte is consumed, and the request succeeds whether or not it arrives.
    char ignored;
    readAll(socket, &ignored, 1);
  }
  return true;
}

// Each field is assembled in full and sent with one write. FF FF in place of a field id ends the
// stream.
bool sendFields(VhSocketInterface& socket, FieldSourceInterface& fields, std::ostream& infoLog) {
  const int cameras = fields.cameraCount();
  for (int i = 0; i < fields.fieldCount(); ++i) {
    std::string s;
    put16(s, fields.firstFieldId() + i);
    VtNullable<FieldTimecode> tc = fields.timecode(i);
    // An absent timecode leaves no gap: the reader finds '0' or '1' where the 't' would be.
    if (!tc.isNull()) {
      s += 't';
      s += char(tc.value().hours);
      s += char(tc.value().minutes);
      s += char(tc.value().seconds);
      s += char(tc.value().frames);
    }
    const VtNullable<int> imageFrame = fields.imageFrame(i), globFrame = fields.globFrame(i);
    s += imageFrame.isNull() ? '0' : '1';
    s += globFrame.isNull() ? '0' : '1';
    for (int c = 0; c < cameras; ++c) {
      if (!imageFrame.isNull()) {
        LiveFeatImage im = fields.image(imageFrame.value(), c);
        infoLog << "Sending image for camera " << c + 1 << "\n";
        put16(s, im.width);
        put16(s, im.height);
        s.append(reinterpret_cast<const char*>(im.pixels), size_t(uint64_t(im.width) * uint64_t(im.height)));
      }
      if (!globFrame.isNull()) {
        int n = 0;
        const int16_t* g = fields.globs(globFrame.value(), c, &n);
        infoLog << "Sending globs for camera " << c + 1 << "\n";
        put16(s, 0xFFFF);
        // The size counts the 2-byte glob count and 6 bytes per glob: 4 globs give 26.
        put16(s, 6 * n + 2);
        put16(s, n);
        for (int k = 0; k < 3 * n; ++k) put16(s, uint16_t(g[k]));
      }
    }
    if (!write(socket, s)) return false;
  }
  std::string end;
  put16(end, 0xFFFF);
  return write(socket, end);
}

}  // namespace VhStoreProtocol
