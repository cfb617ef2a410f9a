#pragma once
// The acquisition host's side of the realtime stream for one client
// connection: the option handshake, frame items of every camera's globs,
// and the client's threshold commands, store messages and monitor requests.
#include <vector>

#include "hosts/VhHostConfig.h"
#include "hosts/VhMasks.h"
#include "hosts/VhStoreProtocol.h"
#include "toolkit/VtArray.h"

namespace VhStoreProtocol {

class AbstractGlobFrame {
 public:
  class GlobList {
   public:
    virtual ~GlobList() = default;
    virtual int count() const = 0;
    virtual void glob(int i, float* x, float* y, int* size) const = 0;
  };
  class GlobListVisitor {
   public:
    virtual void visit(const GlobList& list) = 0;

   protected:
    ~GlobListVisitor() = default;
  };
  virtual int cameraCount() const = 0;
  virtual void visitCamera(int camera, GlobListVisitor& visitor) const = 0;

 protected:
  ~AbstractGlobFrame() = default;
};

class AbstractMaskSource {
 public:
  virtual const VtArray<VhCircularMask>& masks(int camera) = 0;
  // The camera's list is sent empty.
  virtual bool sendEmpty(int camera) = 0;

 protected:
  ~AbstractMaskSource() = default;
};

struct RealtimeOptions {
  int compact = 0;
  int timecodes = 0;
  bool verbose = true;
};

struct FixedPointGlob {
  int x = 0, y = 0;
  bool valid = false;
};

class RealtimeProtocol : public VhStoreTask {
 public:
  RealtimeProtocol(VhSocketInterface* socket, AbstractConfig* config, VtDArray<int>* cameraIndexes,
                   bool framed, MessageHandler* unknownMessageHandler);
  ~RealtimeProtocol() override;
  RealtimeProtocol(const RealtimeProtocol&) = delete;
  RealtimeProtocol& operator=(const RealtimeProtocol&) = delete;

  void step() override;
  bool isRunning() override;

  // timecode: hours, minutes, seconds, frames (null: none).
  bool sendFrame(const AbstractGlobFrame& frame, const int* timecode, AbstractMaskSource& maskSource);
  bool sendMessage(const VtStr& text);
  bool sendReady();
  bool abort();
  void goAhead();
  void startWithOptions(const RealtimeOptions& options);
  RealtimeOptions options() const;
  void setVerbose(bool v);
  bool isFramed() const;
  VhSocketInterface* socket() const;
  const char* stateName() const;
  bool isMonitorEnabled(int kind) const;
  bool timecodeQueryRequested() const;
  int rate() const;

  bool isActive() const;
  bool hasExited() const;
  bool isInStage2() const;
  bool isWaitingForReady() const;
  bool isWaitingForGo() const;
  bool isHandshakingOrReading() const;
  bool isGoAheadOrReadingThreshold() const;

  static int toFixedPointGlobs(FixedPointGlob* entries, const AbstractGlobFrame::GlobList& globs,
                               int capacity, const VtArray<VhCircularMask>& masks);
  static FixedPointGlob toFixedPoint(float x, float y);

  class Impl;

 private:
  Impl* impl_;
};

}  // namespace VhStoreProtocol
