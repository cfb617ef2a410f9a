#pragma once
// Two labelled fields side by side in a titled frame, for a value pair such
// as a camera aperture or an image offset.
#include <X11/Intrinsic.h>

#include <string>

#include "toolkit/VtArray.h"
#include "windows/motif/LabelText.h"

class TwoValueFrame : public GUI<TwoValueFrame> {
 public:
  TwoValueFrame();
  virtual ~TwoValueFrame() = default;

  virtual void applyFirst() = 0;
  virtual void applySecond() = 0;
  virtual const char* firstLabel() const = 0;
  virtual const char* secondLabel() const = 0;
  virtual const char* title() const = 0;

  // An XmFrame holding "frameLabel" and a form with the fields "x" and "y".
  Widget create(Widget parent, const char* widgetName, const VwArgList& extra = VwArgList());
  // Both values divided by their factors; false at the first that fails.
  bool read(float& first, float& second);
  // An empty field makes its value null.
  bool readInto(VtNullable<float>& first, VtNullable<float>& second);

  // Named after the frame: the title, a blank and the field's label.
  class LabelText : public ::LabelText {
   public:
    explicit LabelText(TwoValueFrame* frame) : frame(frame) {}
    const char* name() const override;
    TwoValueFrame* frame;

   private:
    mutable std::string name_;
  };
  class XLabelText : public LabelText {
   public:
    using LabelText::LabelText;
    void apply() override { frame->applyFirst(); }
    const char* labelText() const override { return frame->firstLabel(); }
  };
  class YLabelText : public LabelText {
   public:
    using LabelText::LabelText;
    void apply() override { frame->applySecond(); }
    const char* labelText() const override { return frame->secondLabel(); }
  };

  XLabelText x;
  YLabelText y;
  Widget frame = nullptr;
};
