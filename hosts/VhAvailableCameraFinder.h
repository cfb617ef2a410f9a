#pragma once
// Asks every host of a host set which cameras it can offer, as a step
// machine: each step does what it can without waiting long and returns.
#include "hosts/VtClock.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

class VhAvailableCameraFinder {
 public:
  class HostSetInterface {
   public:
    virtual int hostCount() = 0;
    virtual bool isDisabled(int i) = 0;
    virtual bool connect(int i) = 0;
    virtual void close(int i) = 0;
    virtual bool canFindCameras(int i) = 0;
    virtual VtStr hostName(int i) = 0;
    virtual bool send(int i, const VtStr& message) = 0;
    // Empty when the host has gone.
    virtual VtStr readMessage(int i, float seconds) = 0;
    virtual bool noInput(int i) = 0;
    virtual VtNullable<VtDArray<VtStr>> retrieveCameraNames(int i) = 0;

   protected:
    ~HostSetInterface() = default;
  };

  class Finder {
   public:
    // 0 not contacted, 1 connected, 2 request sent, 3 not ready yet,
    // 4 abandoned, 5 to be asked directly, 6 names known.
    struct Host {
      int state = 0;
      VtNullable<VtDArray<VtStr>> names;
    };

    explicit Finder(HostSetInterface* set);
    void step(VtClockInterface& clock);
    bool active(int i) const;
    // Closes and abandons every active host.
    void abortAll();

    HostSetInterface* hostSet;
    int state = 0;  // 0 starting, 1 waiting for replies, 2 collecting, 3 done
    VtDArray<Host> hosts;
    VtStr errorMessage;
    VtNullable<VtClockTime> requestTime;

   private:
    bool sendRequests(VtClockInterface& clock);
    void pollHost(int i, VtClockInterface& clock);
    void collect();
    bool waiting(int i) const {
      return !hostSet->isDisabled(i) && (hosts[i].state == 2 || hosts[i].state == 3);
    }
  };

  explicit VhAvailableCameraFinder(HostSetInterface* set) : hostSet_(set) {}
  ~VhAvailableCameraFinder() { cancel(); }
  VhAvailableCameraFinder(const VhAvailableCameraFinder&) = delete;
  VhAvailableCameraFinder& operator=(const VhAvailableCameraFinder&) = delete;

  void start();
  // Nothing before start.
  void step(VtClockInterface& clock);
  bool isRunning() const;
  VtStr errorMessage() const;
  VtDArray<VtStr> availableCameras() const;
  // Ends a pending search, closing the connections it holds.
  void cancel();
  const Finder* finder() const { return finder_; }

 private:
  HostSetInterface* hostSet_;
  Finder* finder_ = nullptr;
};
