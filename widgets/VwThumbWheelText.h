#pragma once
// The thumb wheel with a text field on Motif: an optional label, an
// unlimited wheel and a text field in one row. Constructed in place; set the
// public fields before create.
#include <X11/Intrinsic.h>

#include "widgets/VuThumbWheelText.h"
#include "widgets/VwArgList.h"
#include "widgets/VwThumbWheel.h"

class VwThumbWheelText : public VuThumbWheelText {
 public:
  explicit VwThumbWheelText(const VuThumbWheelTextSettings& settings);
  ~VwThumbWheelText() override;
  VwThumbWheelText(const VwThumbWheelText&) = delete;
  VwThumbWheelText& operator=(const VwThumbWheelText&) = delete;

  bool isCreated() const override { return form != nullptr; }
  VuThumbWheel& wheel() override { return thumbWheel; }
  void setText(const VtStr& text) override;
  // Silent reads: a bad text is answered by showing the value again.
  bool readInt(int* out) override;
  bool readFloat(float* out) override;

  // The form, unmanaged.
  Widget create(Widget parent, const char* name, const VwArgList& args);
  Widget create(Widget parent, const char* name) { return create(parent, name, VwArgList()); }
  void manage();
  void unmanage();

  // Null until created and again once the form was destroyed.
  Widget form = nullptr;
  Widget labelWidget = nullptr;
  VwThumbWheel thumbWheel;
  Widget textField = nullptr;

 private:
  static void formDestroyed(Widget, XtPointer, XtPointer);
  static void entered(Widget, XtPointer, XtPointer);
  static void wheelPressedHook(VuThumbWheel*, void*, VwThumbWheelCallbackData*);
  static void wheelDraggedHook(VuThumbWheel*, void*, VwThumbWheelCallbackData*);
  static void wheelReleasedHook(VuThumbWheel*, void*, VwThumbWheelCallbackData*);
};
