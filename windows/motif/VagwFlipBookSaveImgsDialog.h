#pragma once
// The flip book's "Save Flip Book Images As" dialog: where and under which
// names its images are written as files (a directory, a pattern with one
// '#' for the number, optionally renumbered from a start image).
#include <X11/Intrinsic.h>

#include "toolkit/VtStr.h"
#include "widgets/VwDialog.h"
#include "widgets/VwPathSelector.h"

class VagwFlipBookSaveImgsDialog : public VwDialog<VagwFlipBookSaveImgsDialog> {
 public:
  VagwFlipBookSaveImgsDialog();
  ~VagwFlipBookSaveImgsDialog() override = default;

  bool okAllowed() override;
  void createContents(Widget childArea) override;

  void setPattern(const VtStr& base, const VtStr& extension);
  // Replaces the pattern's extension (the text after its last '.', when
  // that is not its last character) or appends one.
  void setExtension(const VtStr& extension);
  VtStr directory() const;
  VtStr pattern() const;
  bool renumber() const;
  // False (with the kit's error box naming "Start Frame") when the field
  // holds no integer in [0, 2147483647].
  bool startImage(int* value) const;
  static bool checkPattern(VtStr& message, const VtStr& pattern, const VtStr& extension);

  VwOptionalPathSelector dirSelector;
  Widget patternField = nullptr;
  Widget renumberToggle = nullptr;
  Widget startField = nullptr;
  Widget renumberForm = nullptr;
  VtStr extension;
};
