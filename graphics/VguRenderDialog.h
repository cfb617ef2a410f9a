#pragma once
// How the 3-D views draw the model, as the "Rendering" dialog edits it.
#include <X11/Intrinsic.h>

class VagAnim;
class VagMaterial;
class VgDrawingArea;

struct VgRenderSettings {
  // Puts the options onto the animation and every animation below it; the
  // override colour goes through overrideMaterial, compiled in the view's
  // context. Defined with the dialogs (windows/VagSceneHelpers.cpp), since
  // graphics cannot see the animation. X-ray and shadows are read by their
  // users from the record.
  void applyTo(VagAnim& animation, VagMaterial& overrideMaterial, VgDrawingArea& view) const;

  int reserved = 0;  // copied with the record; read by nothing
  int style = 0;     // 0 smooth shaded, 1 flat shaded, 2 bounding box
  bool reservedFlag = false;
  bool wireFraming = false;
  bool flexiblePolygons = true;
  bool flexibleNormals = false;
  bool backfaceRemoval = true;
  bool xRay = false;
  bool overrideColorOn = false;
  bool shadows = false;
  int overrideColor = 0xFFFFFF;
};

class VguRenderDialog {
 public:
  virtual ~VguRenderDialog() = default;
  virtual void setStyle(int style) = 0;
  virtual void setBackfaceRemoval(bool on) = 0;
  virtual void setWireFraming(bool on) = 0;
  virtual void setFlexiblePolygons(bool on) = 0;
  virtual void setFlexibleNormals(bool on) = 0;
  virtual void setXRay(bool on) = 0;
  virtual void setShadows(bool on) = 0;
  virtual void setOverrideColorOn(bool on) = 0;
  virtual void setOverrideColor(int packed) = 0;
  virtual int style() const = 0;
  virtual bool backfaceRemoval() const = 0;
  virtual bool wireFraming() const = 0;
  virtual bool flexiblePolygons() const = 0;
  virtual bool flexibleNormals() const = 0;
  virtual bool xRay() const = 0;
  virtual bool shadows() const = 0;
  virtual bool overrideColorOn() const = 0;
  virtual int overrideColor() const = 0;
  virtual Widget widget() const = 0;
};
