#pragma once
// "Floor Preferences" on Motif: surface and grid, each with a "Display"
// toggle, a colour button and a size scale with a text field, and the
// floor's three offsets on thumb wheels. Every change is reported at once
// through the changed callback; the owner writes the values into its floor.
#include "graphics/VgwGLXWidget.h"
#include "widgets/VwDialog.h"
#include "widgets/VwLayout.h"
#include "widgets/VwThumbWheelText.h"
#include "windows/VaguFloorDialog.h"

class VagwFloorDialog : public VaguFloorDialog, public VwDialog<VagwFloorDialog> {
 public:
  typedef void (*ChangedCallback)(VagwFloorDialog* dialog, void* data);

  VagwFloorDialog();
  ~VagwFloorDialog() override;

  bool isCreated() const override { return dialogWidget() != nullptr; }
  void setFrom(const VagFloor& floor) override;
  void applyTo(VagFloor& floor) override;
  bool drawSurface() override;
  bool drawGrid() override;
  int surfaceSize() override;
  int gridSpacing() override;
  uint32_t surfaceColour() override;
  uint32_t gridColour() override;
  float rightOffset() override;
  float upOffset() override;
  float forwardOffset() override;
  // Writes the scales' values into their text fields, then shows.
  void show() override;
  // Also closes an open colour chooser.
  void hide() override;
  void createContents(Widget childArea) override;

  // After any toggle, colour, offset or scale change or accepted text.
  void onChange();

  Widget surfaceToggle = nullptr;
  Widget surfaceScaleForm = nullptr, surfaceText = nullptr, surfaceScale = nullptr;
  Widget gridToggle = nullptr;
  Widget gridScaleForm = nullptr, gridText = nullptr, gridScale = nullptr;
  VwSpringBox offsetBox;
  VwThumbWheelText rightOffsetControl;
  VwThumbWheelText upOffsetControl;
  VwThumbWheelText forwardOffsetControl;
  VgwColorSwatch surfaceColourButton;
  VgwColorSwatch gridColourButton;
  ChangedCallback changedCallback = nullptr;
  void* changedData = nullptr;

 private:
  Widget frame(Widget parent, const char* name, const char* titleName, const char* title, Widget above,
               int offset);
  Widget sizeRow(Widget parent, const char* prefix, const char* title, int maximum, int multiple,
                 Widget above, Widget* text, Widget* scale);
  void offsetControl(VwThumbWheelText& control, Widget parent, const char* name, Widget above);
  // A valid text sets the scale; otherwise the scale's value is written back.
  static bool validate(Widget text, Widget scale, int maximum);
  void textActivated();
  void scaleMoved();
  void toggled() { onChange(); }
};
