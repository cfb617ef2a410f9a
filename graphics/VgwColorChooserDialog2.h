#pragma once
// "Choose a Color": a hue/saturation hexagon, three HSV ramps, typed HSV
// components and red, green and blue bytes, a current and a stored swatch.
// The colour lives in the hexagon; the ramps mirror it.
#include <X11/Intrinsic.h>

#include "graphics/VguColorChooserDialog2.h"
#include "graphics/VgwColorRamp.h"
#include "graphics/VgwGLWidget.h"
#include "toolkit/VtStr.h"
#include "widgets/VwButtonRow.h"

class VgwColorChooserDialog2 : public VguColorChooserDialog2 {
 public:
  typedef void (*Callback)(VgwColorChooserDialog2* dialog, void* data);

  VgwColorChooserDialog2();
  ~VgwColorChooserDialog2() override;

  bool isCreated() const override { return dialog != nullptr; }
  void setColor(unsigned packed) override;
  unsigned color() const override;
  void showSlot() override { show(); }

  void setClientData(void* data);
  void setCancelLabel(const char* text) { cancelLabel = text; }
  void create(Widget parent, const char* name);
  void hideOkButton();
  void hideApplyButton();
  void hideCancelButton();
  void relayoutButtons();
  void show();
  bool isShown() const;
  void colorBytes(int& r, int& g, int& b) const;
  void setColorBytes(int r, int g, int b);
  void applyRgbFields();
  bool readRgbField(Widget field, int& value) const;
  bool readComponentField(Widget field, float& value, const char* name = nullptr) const;

  // Propagation steps; the client callbacks are left to their callers.
  void computeHueStops(float s, float v);
  void updateHueStops(float s, float v);
  void updateSaturationStops(float h, float v);
  void updateValueStops(float h, float s);
  void showCurrentColor(const VtPoint& rgb);
  void hexagonMoved();
  void hueRampMoved();
  void saturationRampMoved();
  void valueRampMoved();
  void refreshComponentFields();
  void refreshRgbFields();
  void storeCurrentColor();
  void restoreStoredColor();

  Widget dialog = nullptr;
  Widget applyButton = nullptr;
  Widget okButton = nullptr;
  Widget cancelButton = nullptr;
  Widget rText = nullptr, gText = nullptr, bText = nullptr;
  Widget hueText = nullptr, satText = nullptr, valText = nullptr;
  VtStr cancelLabel = "Cancel";
  int editing = 0;
  GLXContext shareCell = nullptr;
  VgwGLWidget currentSwatch;
  VgwGLWidget storedSwatch;
  VgwHueHexagon hexagon;
  VgwColorRamp hueRamp, saturationRamp, valueRamp;
  VtDArray<VgwColorRamp::Stop> hueStops, saturationStops, valueStops;
  VwButtonRowLayout buttonRow;
  VtStr title = "Choose a Color";
  Callback okCallback = nullptr;
  void* okData = nullptr;
  Callback applyCallback = nullptr;
  void* applyData = nullptr;
  Callback cancelCallback;
  void* cancelData = nullptr;
  Callback changingCallback = nullptr;
  void* changingData = nullptr;
  Callback changedCallback = nullptr;
  void* changedData = nullptr;

 private:
  void build(Widget parent, const char* name);
  void componentChanged(Widget field, VgwColorRamp& ramp, int which);
  void rgbChanged(Widget field, int which);
  static void dialogDestroyed(Widget w, XtPointer client, XtPointer call);
  static void verifyRgbEdit(Widget w, XtPointer client, XtPointer call);
  static void installCloseHandler(Widget w, XtPointer client, XEvent* event, Boolean* cont);
  static void unmappedFromOutside(Widget shell, void* client);
  void redrawIfShown(VgwGLWidget& w);
  Widget writing_ = nullptr;  // the field the dialog itself is writing

 public:
  // Client data of the six fields' callbacks: the dialog and the field.
  struct Hook {
    VgwColorChooserDialog2* self;
    int which;
  };

 private:
  Hook hooks_[6] = {};
};
