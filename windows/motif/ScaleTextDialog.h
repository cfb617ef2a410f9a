#pragma once
// A dialog holding one scale with a text field; its owner sets the title
// and configures the scale (range, value, decimals, hooks) through the
// scale's own members before building the widgets.
#include "widgets/VwDialog.h"
#include "widgets/VwScaleText.h"

class ScaleTextDialog : public VwDialog<ScaleTextDialog> {
 public:
  // "scaleText", filling the child area.
  void createContents(Widget childArea) override;

  VwScaleText scale;
};
