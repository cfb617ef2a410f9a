#pragma once
// The transport block: six VCR buttons, a rate menu and a mode menu
// (VwPlayControls), the transport bound to them (VwPlayManager), and both in
// one object (VwPlayer).
#include <X11/Intrinsic.h>

#include "media/VtPlayManager.h"
#include "widgets/VwArgList.h"

class VwPlayControls;

// What the controls' callback receives.
struct VwPlayControlsCallData {
  void* clientData;
  int reason;  // 0 play, 1 reverse, 2 previous, 3 next, 4 last, 5 first, 6 mode, 7 rate
  int set;     // the toggle's new state, reasons 0 and 1
};
typedef void (*VwPlayControlsCallback)(VwPlayControls* controls, VwPlayControlsCallData* data);

class VwPlayControls {
 public:
  VwPlayControls();
  virtual ~VwPlayControls();
  VwPlayControls(const VwPlayControls&) = delete;
  VwPlayControls& operator=(const VwPlayControls&) = delete;

  Widget create(Widget parent, const char* name, const VwArgList& args = VwArgList());
  void manage();
  virtual Widget createOptionMenus(Widget parent, const char* name, const VwArgList& args);
  virtual Widget createVcrButtons(Widget parent, const char* name, const VwArgList& args);
  void setCallback(VwPlayControlsCallback callback, void* clientData);
  // Shows the rate once the widgets exist; no callback.
  void setRate(int rate);
  // 0 once, 1 cycle, 2 bounce (others abort); shows it and calls back with 6.
  void setPlayMode(int mode);
  void showPlayingForward();
  void showPlayingBackward();
  void showStopped();
  bool isCreated() const;
  void setCompact(bool on);
  Widget topWidget() const;
  Widget optionMenuForm() const;
  Widget playSpeedForm() const;
  Widget playStyleForm() const;
  Widget vcrButtonForm() const;

  int layout = 1;  // 0 stacks the option menus below the buttons
  int playMode = 0;
  int rate = 0;
  int playState = 0;  // 1 forward, -1 backward, 0 stopped

  struct Private;

 private:
  friend struct Private;
  Private* p_;
};

class VwPlayManager : public VtPlayManager {
 public:
  typedef void (*PlayHook)(VwPlayManager* manager, void* hookData);

  explicit VwPlayManager(VwPlayControls* controls);
  ~VwPlayManager() override = default;

  void setControls(VwPlayControls* controls);
  void playForward() override;
  void playBackward() override;
  void setRate(int rate) override;
  void stop();
  void stopped() override;
  static void controlsChanged(VwPlayControls* controls, VwPlayControlsCallData* data);

  PlayHook playHook;
  void* hookData;
  VwPlayControls* controls = nullptr;

 private:
  static void runWhenPlaying(VwPlayManager* manager, void* hookData);
};

class VwPlayer : public VwPlayControls, public VwPlayManager {
 public:
  typedef void (*PlayRequest)(VwPlayer* player, void* clientData);

  VwPlayer();
  ~VwPlayer() override = default;

  void setPlayHook(PlayRequest function, void* clientData);
  Widget controlsWidget() const { return topWidget(); }
  void setRate(int rate) override { VwPlayManager::setRate(rate); }
  void idle() override;

  PlayRequest playRequest = nullptr;
  void* playRequestData = nullptr;

 private:
  static void requested(VwPlayManager* manager, void* hookData);
};
