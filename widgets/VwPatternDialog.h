#pragma once
// "Select By Pattern": a pattern field and an Apply button; applying selects
// the list items that match, case-insensitively, and repeated applies on a
// single-selection list step through the matches.
#include <X11/Intrinsic.h>

#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtStrMatcher.h"
#include "widgets/VwDialog.h"
#include "widgets/VwLayout.h"

class VwPatternDialog : public VwDialog<VwPatternDialog> {
 public:
  typedef void (*ApplyHook)(VwPatternDialog* dialog, void* userData);

  VwPatternDialog();
  ~VwPatternDialog() override = default;
  void show() override;
  void createContents(Widget area) override;
  // "*" for an empty field; "*text*" while partial matches are on.
  VtStr pattern() const;

  Widget patternText = nullptr;
  Widget partialToggle = nullptr;
  Widget childAreaWidget = nullptr;
  VwSpringBox applyBox;
  bool hidePatternLabel = false;
  bool hasChildArea = false;
  ApplyHook applyHook = nullptr;
  void* userData = nullptr;

 private:
  static void applied(Widget, XtPointer, XtPointer);
};

// What the pattern selection needs of a list.
class VwPatternListClient {
 public:
  virtual ~VwPatternListClient() = default;
  virtual bool isMultiSelect() = 0;
  virtual bool hasSelection() = 0;
  virtual int firstSelectedPosition() = 0;
  virtual void selectPosition(int position, bool notify) = 0;
  virtual bool selectPositions(const VtDArray<int>& positions, bool notify) = 0;
  virtual void deselectAll(bool notify) = 0;
  virtual void makeSelectionVisible() = 0;
  virtual VtDArray<VtStr> itemTexts() = 0;
};

// The 1-based positions of the texts the glob pattern matches, letter case
// ignored; false when the pattern does not compile.
bool VwPatternMatches(VtStrMatcher& matcher, const VtStr& pattern, const VtDArray<VtStr>& texts,
                      std::vector<int>* positions);
// Applies the dialog's pattern to the list; "Invalid pattern." on the dialog
// when it does not compile.
void VwSelectByPattern(VwPatternDialog* dialog, VtStrMatcher& matcher, VwPatternListClient& list);
