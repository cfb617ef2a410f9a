/*
 * Keeps the chosen drawing options in one settings record and declares the dialog through which a
 * user changes them. The setters and getters implement VguRenderDialog, and VwDialog supplies the
 * window into whose form createContents puts the controls. The getters answer from the record
 * rather than from the toggles. Derived dialogs extend the layout through the virtual build and
 * has methods, whose defaults here add nothing.
 */
#pragma once
// "Rendering": shading style, wire framing, flexible polygons, backface
// removal, an override colour, and on request flexible normals, X-ray and
// shadows, kept in a VgRenderSettings record.
#include "graphics/VguRenderDialog.h"
#include "graphics/VgwGLXWidget.h"
#include "toolkit/VtList.h"
#include "widgets/VwComboBox2.h"
#include "widgets/VwDialog.h"

class VgwRenderDialog : public VguRenderDialog, public VwDialog<VgwRenderDialog> {
 public:
  // The dialog passes itself along, so one function can serve several dialogs and read the new
  // values through the getters.
  typedef void (*Callback)(VgwRenderDialog* dialog, void* data);

  VgwRenderDialog();
  ~VgwRenderDialog() override;

  void setStyle(int style) override;
  void setBackfaceRemoval(bool on) override;
  void setWireFraming(bool on) override;
  void setFlexiblePolygons(bool on) override;
  void setFlexibleNormals(bool on) override;
  void setXRay(bool on) override;
  void setShadows(bool on) override;
  void setOverrideColorOn(bool on) override;
  void setOverrideColor(int packed) override;
  // Reads the record, as do the getters below it, so the answer does not depend on the toggle
  // widgets, which are null at first.
  int style() const override { return settings.style; }
  bool backfaceRemoval() const override { return settings.backfaceRemoval; }
  bool wireFraming() const override { return settings.wireFraming; }
  bool flexiblePolygons() const override { return settings.flexiblePolygons; }
  bool flexibleNormals() const override { return settings.flexibleNormals; }
  bool xRay() const override { return settings.xRay; }
  bool shadows() const override { return settings.shadows; }
  bool overrideColorOn() const override { return settings.overrideColorOn; }
  int overrideColor() const override { return settings.overrideColor; }
  Widget widget() const override { return dialogWidget(); }

  virtual Widget buildStyleTitle(Widget frame);
  virtual Widget buildOptionsTitle(Widget frame);
  virtual bool hasChildArea() { return false; }
  // Evaluated afresh at each call, so a change to hideOtherMenu shows in the next answer.
  virtual bool hasOtherMenu() { return !hideOtherMenu; }
  virtual void buildChildArea(Widget) {}
  bool closeAllowed() override;
  void createContents(Widget form) override;
  virtual void buildClientColorArea(Widget) {}
  virtual void buildClientOptions(Widget) {}

  void setSettings(const VgRenderSettings& s);
  void addContext(const char* name, void* data);
  void setMoveBoundingBox(bool on);
  void hideColorDialog();

  Widget otherPulldown = nullptr, moveToggle = nullptr, radioBox = nullptr;
  Widget smoothToggle = nullptr, flatToggle = nullptr, boxToggle = nullptr, optionsForm = nullptr;
  Widget wireToggle = nullptr, backfaceToggle = nullptr, flexiblePolygonsToggle = nullptr;
  Widget flexibleNormalsToggle = nullptr, xRayToggle = nullptr, shadowsToggle = nullptr, overrideToggle = nullptr;
  VgwColorSwatch overrideSwatch;
  VwComboBox2 contextBox;
  bool moveBoundingBox = false;
  // Each callback starts null and stays so unless someone sets it, so test it before calling.
  Callback smoothCallback = nullptr, flatCallback = nullptr, boxCallback = nullptr, wireCallback = nullptr;
  Callback backfaceCallback = nullptr, flexibleCallback = nullptr, xRayCallback = nullptr, shadowsCallback = nullptr;
  Callback overrideCallback = nullptr, changeCallback = nullptr, moveBoxCallback = nullptr;
  bool hideFlexiblePolygons = false;
  bool hideOtherMenu = false;
  bool showFlexibleNormals = false;
  bool showXRay = false;
  bool showShadows = false;
  VtDoubleLinkedList contexts;
  VgRenderSettings settings;

 private:
  // Pairs a name with a caller's pointer. The struct has no destructor that frees data, so what it
  // points to must be managed elsewhere.
  struct Context {
    VtStr name;
    void* data;
  };
  void refreshToggles();
  void changed(Callback own);
  void toggled(Widget w);
};
