#pragma once
// The tracking window without its user interface: the controller holds a
// TrackingWindow, the images, flags and logic live in TrackingWindow::Impl,
// which reaches the widgets only through its pure hooks, and every edit goes
// back through TrackingWindow::Client, which applies it to the trackers of
// all selected markers.
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/PackedImage.h"

// The tracker settings of the selected markers: each value is their common
// one, null when they differ or none is selected. The adaptive percentage is
// their rounded mean, null (with number 0) only when none is selected.
struct TrackingSettingsView {
  VtNullable<float> maxError;
  VtNullable<int> preprocessing;
  VtNullable<int> adaptivePercent;
  VtNullable<int> searchExtension;
};

class TrackingWindow {
 public:
  class Impl;
  class Client;

  virtual ~TrackingWindow();
  virtual Impl* impl() = 0;

  void show();
  void hide();
  bool isShown();
  bool isCreated();
  void setClient(Client* client);
  void showSettings(const TrackingSettingsView& view);
  // The template-size scale, without notification.
  void setTemplateSize(int size);
  void setTemplateControlsMapped(bool mapped);
  // 1 presses "On", 0 presses "Off", anything else releases both.
  void showAutoSetMode(int mode);
  void setTemplate(const PackedImage& image, const VtPoint2D& hotSpot);
  void clearTemplate();
  void setCurrentImage(const PackedImage& image);
  void clearCurrentImage();
  void flushRedraws();
};

class TrackingWindow::Client {
 public:
  virtual void setMaxError(float maxError) = 0;
  virtual void setTemplateSize(int size) = 0;
  virtual int templateSize() = 0;
  virtual void setSearchExtension(int extension) = 0;
  virtual void setPreprocessing(int mode) = 0;
  virtual void setAdaptivePercent(int percent) = 0;
  // Takes the template from the current frame.
  virtual void setTemplate() = 0;
  virtual void clearTemplate() = 0;
  virtual void setAutoSetTemplate(bool on) = 0;

 protected:
  ~Client() = default;
};

class TrackingWindow::Impl {
 public:
  Impl() = default;
  virtual ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // ---- User-interface hooks ----
  virtual bool isCreated() = 0;
  virtual void redrawCurrentView() = 0;
  virtual void redrawMatchView() = 0;
  virtual void redrawTemplateView() = 0;
  virtual void showWindow() = 0;
  virtual void hideWindow() = 0;
  virtual bool isWindowShown() = 0;
  // which: 0 the "On" toggle, 1 the "Off" toggle; without notification.
  virtual void setAutoSetToggle(int which, bool on) = 0;
  virtual bool autoSetToggle(int which) = 0;
  virtual void setTemplateControlsMapped(bool mapped) = 0;
  virtual void setErrorText(const VtStr& text) = 0;
  virtual void setTemplateSizeSensitive(bool on) = 0;
  // Without notification.
  virtual void setTemplateSize(int size) = 0;
  virtual void showSettings(const TrackingSettingsView& view) = 0;

  // ---- Logic ----
  void setClient(Client* c);
  void updateTemplateSizeControl();
  void flushRedraws();
  void updateErrorText();
  void updateMatchImage();
  void setCurrentImage(const PackedImage& image);
  void clearCurrentImage();
  void setTemplate(const PackedImage& image, const VtPoint2D& hotSpot);
  void clearTemplate();
  void showAutoSetMode(int mode);
  // The toggle handler: the two toggles act as a radio pair.
  void autoSetToggleChanged(int which, bool on);

  bool templateDirty = false;
  bool currentDirty = false;
  bool matchDirty = false;
  Client* client = nullptr;
  PackedImage templateImage;
  VtPoint2D templateHotSpot;
  PackedImage currentImage;
  PackedImage matchImage;
  VtPoint2D currentHotSpot;
  // The maximum error last shown; scales the match image.
  VtNullable<float> maxError;
};
