#include "hosts/VhRealtimeProtocol.h"

#include <cstring>
#include <iostream>

#include "hosts/VhRealtimeMessages.h"
#include "hosts/VhStoreMessages.h"

namespace VhStoreProtocol {

namespace {

const char* kStateNames[] = {"initial",           "stage2",          "go_ahead",
                             "reading_threshold", "reading_message", "exited"};
enum { Initial, Stage2, GoAhead, ReadingThreshold, ReadingMessage, Exited };
constexpr int kMaxGlobs = 2000;

}  // namespace

class RealtimeProtocol::Impl {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    virtual bool handle() = 0;
  };
  class Stage1Handler : public Handler {
   public:
    explicit Stage1Handler(Impl& i) : impl(i) {}
    bool handle() override;
    Impl& impl;
    bool success = false;
  };
  class Stage2Handler : public Handler {
   public:
    explicit Stage2Handler(Impl& i) : impl(i) {}
    bool handle() override;
    Impl& impl;
    int state = 0;
    bool queried = false;
    bool answered = false;
    bool gotGo = false;
    bool success = false;
  };

  Impl(VhSocketInterface* s, AbstractConfig* c, VtDArray<int>* indexes, bool f, MessageHandler* unknown)
      : socket(s),
        config(c),
        stage1(*this),
        stage2(*this),
        cameraIndexes(indexes),
        framed(f),
        receiver(*s),
        unknownMessageHandler(unknown) {
    receiver.state = 2;
  }

  bool readByte(char* c) { return readAll(*socket, c, 1); }
  bool hasInput() { return socket->hasInput(); }
  void closeConnection() {
    state = Exited;
    if (socket->isOpen()) socket->close();
  }
  // True when the connection has ended; more asks for another step.
  bool step(bool& more);
  bool offerMonitor(int kind, const VtStr& text);
  VtArray<int> indexes() const { return cameraIndexes ? VtArray<int>(*cameraIndexes) : VtArray<int>(); }

  int compact = 0;
  int timecodes = 0;
  bool verbose = true;
  VhSocketInterface* socket;
  AbstractConfig* config;
  int timecodeQuery = 0;
  int rate = 0;
  int state = Initial;
  Stage1Handler stage1;
  Stage2Handler stage2;
  std::vector<unsigned char> thresholdBytes;
  VtDArray<int>* cameraIndexes;
  bool framed;
  JSonReceiver receiver;
  MessageHandler* unknownMessageHandler;
  bool monitors[4] = {false, false, false, false};
};

bool RealtimeProtocol::Impl::Stage1Handler::handle() {
  if (!impl.hasInput()) return false;
  char c = 0;
  if (!impl.readByte(&c)) return true;
  if (c == 'f') {
    impl.compact = 1;
    if (!impl.readByte(&c)) return true;
  }
  if (c == 't') {
    impl.timecodeQuery = 1;
    if (!impl.readByte(&c)) c = 0;
  }
  impl.rate = c == '1' ? 60 : 30;
  impl.socket->setSocketOption();
  success = true;
  return true;
}

bool RealtimeProtocol::Impl::Stage2Handler::handle() {
  char c = 0;
  switch (state) {
    case 0:
      if (impl.timecodeQuery == 0) {
        impl.state = GoAhead;
        success = true;
        return true;
      }
      state = 1;
      [[fallthrough]];
    case 1:
      // The query once, then its answer when it comes.
      if (!queried) {
        queried = true;
        if (!writeByte(*impl.socket, 't')) {
          state = 6;
          return true;
        }
      }
      if (!impl.hasInput()) return false;
      if (impl.readByte(&c)) {
        if (c == '1') impl.timecodes = 1;
        answered = true;
        state = 2;
        return false;
      }
      state = 6;
      return true;
    case 2:
    case 5:
      while (impl.hasInput()) {
        if (!impl.readByte(&c)) {
          state = 6;
          return true;
        }
      }
      return false;
    case 3:
      if (!impl.hasInput()) return false;
      if (!impl.readByte(&c)) {
        state = 5;
        return false;
      }
      if (c == 'g') {
        gotGo = true;
        impl.state = GoAhead;
        success = true;
        state = 6;
        return true;
      }
      if (impl.verbose) std::cerr << "Expecting 'g', got '" << c << "'\n";
      state = 5;
      return false;
    case 4:
      impl.state = GoAhead;
      success = true;
      state = 6;
      return true;
    default:
      return true;
  }
}

bool RealtimeProtocol::Impl::offerMonitor(int kind, const VtStr& text) {
  if (!(text == monitorRequest(kind))) return false;
  monitors[kind] = true;
  VtStr value;
  if (kind == 2) {
    value = rectangularMasksMessage(config->rectangularMasks(), indexes());
  } else if (kind == 3) {
    value = onlineStatesMessage(config->onlineStates(), indexes());
  } else {
    const VtNullable<float>& r = kind == 1 ? config->timecodeRate : config->frameRate;
    if (!r.isNull()) value = monitorValueMessage(kind, double(r.value()));
  }
  if (!value.isNull()) VhStoreProtocol::sendMessage(*socket, value);
  return true;
}

bool RealtimeProtocol::Impl::step(bool& more) {
  more = false;
  switch (state) {
    case Initial:
      if (!stage1.handle()) return false;
      if (!stage1.success) {
        state = Exited;
        return true;
      }
      state = Stage2;
      more = true;
      return false;
    case Stage2:
      if (!stage2.handle()) return false;
      if (!stage2.success) {
        state = Exited;
        return true;
      }
      state = GoAhead;
      more = true;
      return false;
    case GoAhead: {
      if (!hasInput()) return false;
      char c = 0;
      if (!readByte(&c)) {
        closeConnection();
        return true;
      }
      if (c == 't') {
        state = ReadingThreshold;
        more = true;
      } else if (c == 'm') {
        state = ReadingMessage;
        more = true;
      } else {
        std::cerr << "Unexpected '" << c << "' from client\n";
      }
      return false;
    }
    case ReadingThreshold: {
      while (thresholdBytes.size() < 4 && hasInput()) {
        char c = 0;
        if (!readByte(&c)) {
          // The connection is gone: it ends here, not in this state.
          closeConnection();
          return true;
        }
        thresholdBytes.push_back(static_cast<unsigned char>(c));
      }
      if (thresholdBytes.size() < 4) return false;
      const int camera = thresholdBytes[0] << 8 | thresholdBytes[1];
      const int threshold = thresholdBytes[2] << 8 | thresholdBytes[3];
      thresholdBytes.clear();
      const int cameras = cameraIndexes ? cameraIndexes->count() : 0;
      if (camera < cameras) {
        if (threshold >= 256) {
          std::cerr << "Invalid threshold\n";
        } else {
          std::cerr << "changing camera " << camera + 1 << " threshold to " << threshold << "\n";
          config->setThreshold((*cameraIndexes)[camera], threshold);
        }
      } else {
        std::cerr << "Invalid camera number\n  Tried to change to camera " << camera + 1
                  << ", but there are only " << cameras << " cameras.\n";
      }
      state = GoAhead;
      more = true;
      return false;
    }
    case ReadingMessage: {
      if (!receiver.isRunning()) {
        receiver.restart(false);
        more = true;
        return false;
      }
      receiver.step();
      if (receiver.isRunning()) return false;
      if (receiver.text.isNull()) {
        closeConnection();
        return true;
      }
      state = GoAhead;
      const VtStr text = receiver.text;
      bool taken = false;
      for (int kind = 0; kind < 4 && !taken; ++kind) taken = offerMonitor(kind, text);
      if (!taken) taken = handleCameraMessage(text, *config, indexes());
      if (!taken && unknownMessageHandler) unknownMessageHandler->handle(text);
      more = true;
      return false;
    }
    default:
      return true;
  }
}

RealtimeProtocol::RealtimeProtocol(VhSocketInterface* socket, AbstractConfig* config,
                                   VtDArray<int>* cameraIndexes, bool framed,
                                   MessageHandler* unknownMessageHandler)
    : impl_(new Impl(socket, config, cameraIndexes, framed, unknownMessageHandler)) {}

RealtimeProtocol::~RealtimeProtocol() { delete impl_; }

void RealtimeProtocol::step() {
  for (;;) {
    bool more = false;
    if (impl_->step(more)) {
      impl_->state = Exited;
      return;
    }
    if (!more) return;
  }
}

bool RealtimeProtocol::isRunning() { return impl_->state != Exited; }

FixedPointGlob RealtimeProtocol::toFixedPoint(float x, float y) {
  FixedPointGlob g;
  g.x = int(x * 128.0f + 0.5f);
  g.y = int(y * 128.0f + 0.5f);
  g.valid = true;
  return g;
}

int RealtimeProtocol::toFixedPointGlobs(FixedPointGlob* entries, const AbstractGlobFrame::GlobList& globs,
                                        int capacity, const VtArray<VhCircularMask>& masks) {
  int n = 0;
  for (int i = 0; i < globs.count() && n < capacity; ++i) {
    float x, y;
    int size;
    globs.glob(i, &x, &y, &size);
    if (VhCircularMask::containsAny(masks, x, y)) continue;
    entries[n++] = toFixedPoint(x, y);
  }
  return n;
}

namespace {

// Writes one camera's glob list into the frame buffer.
class GlobListWriter : public AbstractGlobFrame::GlobListVisitor {
 public:
  GlobListWriter(std::vector<char>& out, bool compact, const VtArray<VhCircularMask>& masks)
      : out_(out), compact_(compact), masks_(masks) {}
  void visit(const AbstractGlobFrame::GlobList& list) override {
    const size_t countAt = out_.size();
    out_.resize(countAt + 2);
    int taken = 0;
    for (int i = 0; i < list.count() && taken < kMaxGlobs; ++i) {
      float x, y;
      int size;
      list.glob(i, &x, &y, &size);
      if (VhCircularMask::containsAny(masks_, x, y)) continue;
      ++taken;
      if (compact_) {
        FixedPointGlob g = RealtimeProtocol::toFixedPoint(x, y);
        // The low 16 bits, as peers expect (they wrap from x = 512 on).
        put16(uint32_t(g.x));
        put16(uint32_t(g.y));
      } else {
        putFloat(x);
        putFloat(y);
        put16(uint32_t(int16_t(size)) & 0xFFFF);
      }
    }
    out_[countAt] = char(taken >> 8);
    out_[countAt + 1] = char(taken & 0xFF);
  }

 private:
  void put16(uint32_t v) {
    out_.push_back(char(v >> 8 & 0xFF));
    out_.push_back(char(v & 0xFF));
  }
  void putFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int s = 24; s >= 0; s -= 8) out_.push_back(char(bits >> s & 0xFF));
  }
  std::vector<char>& out_;
  bool compact_;
  const VtArray<VhCircularMask>& masks_;
};

}  // namespace

bool RealtimeProtocol::sendFrame(const AbstractGlobFrame& frame, const int* timecode,
                                 AbstractMaskSource& maskSource) {
  Impl& m = *impl_;
  const int cameras = frame.cameraCount();
  std::vector<char> out;
  // Sized in 64 bits: a large camera count must not wrap the product.
  out.reserve(size_t(uint64_t(m.compact ? 8002 : 20002) * uint64_t(cameras < 0 ? 0 : cameras) + 10));
  if (m.framed) out.resize(5);
  if (m.timecodes && timecode) {
    out.push_back('t');
    for (int i = 0; i < 4; ++i) out.push_back(char(timecode[i]));
  }
  for (int c = 0; c < cameras; ++c) {
    if (maskSource.sendEmpty(c)) {
      out.push_back(0);
      out.push_back(0);
      continue;
    }
    GlobListWriter w(out, m.compact != 0, maskSource.masks(c));
    frame.visitCamera(c, w);
  }
  if (m.framed) {
    const uint32_t n = uint32_t(out.size() - 5);
    out[0] = 'f';
    out[1] = char(n >> 24);
    out[2] = char(n >> 16 & 0xFF);
    out[3] = char(n >> 8 & 0xFF);
    out[4] = char(n & 0xFF);
  }
  if (!writeAll(*m.socket, out.data(), int(out.size()))) {
    m.closeConnection();
    return false;
  }
  return true;
}

bool RealtimeProtocol::sendMessage(const VtStr& text) {
  return VhStoreProtocol::sendMessage(*impl_->socket, text);
}

bool RealtimeProtocol::sendReady() {
  bool ok = writeByte(*impl_->socket, 'r');
  impl_->stage2.state = 3;
  return ok;
}

bool RealtimeProtocol::abort() {
  bool ok = writeByte(*impl_->socket, 'a');
  impl_->state = Exited;
  return ok;
}

void RealtimeProtocol::goAhead() { impl_->state = GoAhead; }

void RealtimeProtocol::startWithOptions(const RealtimeOptions& o) {
  impl_->compact = o.compact;
  impl_->timecodes = o.timecodes;
  impl_->verbose = o.verbose;
  impl_->state = GoAhead;
}

RealtimeOptions RealtimeProtocol::options() const {
  RealtimeOptions o;
  o.compact = impl_->compact;
  o.timecodes = impl_->timecodes;
  o.verbose = impl_->verbose;
  return o;
}

void RealtimeProtocol::setVerbose(bool v) { impl_->verbose = v; }
bool RealtimeProtocol::isFramed() const { return impl_->framed; }
VhSocketInterface* RealtimeProtocol::socket() const { return impl_->socket; }
const char* RealtimeProtocol::stateName() const {
  return impl_->state >= 0 && impl_->state <= 5 ? kStateNames[impl_->state] : nullptr;
}
bool RealtimeProtocol::isMonitorEnabled(int kind) const {
  return impl_->monitors[kind >= 1 && kind <= 3 ? kind : 0];
}
bool RealtimeProtocol::timecodeQueryRequested() const { return impl_->timecodeQuery != 0; }
int RealtimeProtocol::rate() const { return impl_->rate; }
bool RealtimeProtocol::isActive() const { return impl_->state != Exited; }
bool RealtimeProtocol::hasExited() const { return impl_->state == Exited; }
bool RealtimeProtocol::isInStage2() const { return impl_->state == Stage2; }
bool RealtimeProtocol::isWaitingForReady() const {
  return impl_->state == Stage2 && impl_->stage2.state == 2;
}
bool RealtimeProtocol::isWaitingForGo() const { return impl_->state == Stage2 && impl_->stage2.state == 3; }
bool RealtimeProtocol::isHandshakingOrReading() const {
  return impl_->state != Exited && impl_->state != GoAhead;
}
bool RealtimeProtocol::isGoAheadOrReadingThreshold() const {
  return impl_->state == GoAhead || impl_->state == ReadingThreshold;
}

}  // namespace VhStoreProtocol
