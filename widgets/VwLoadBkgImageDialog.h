/*
 * Joins a dialog window with the interface VuLoadBkgImageDialog: questions about the input are
 * answered from the widgets, and user events are passed on to inherited handlers such as
 * singleToggled(). The widget code itself therefore decides little beyond what is shown.
 */
#pragma once
// The "Load Background Image" dialog: a file chosen with the file selector,
// then a single image or a numbered sequence with its frame range.
#include <X11/Intrinsic.h>

#include "widgets/VuLoadBkgImageDialog.h"
#include "widgets/VwDialog.h"
#include "widgets/VwPathSelector.h"

class VwLoadBkgImageDialog : public VwDialog<VwLoadBkgImageDialog>, public VuLoadBkgImageDialog {
 public:
  VwLoadBkgImageDialog();
  ~VwLoadBkgImageDialog() override = default;

  bool isUncreated() const override { return dialogWidget() == nullptr; }
  // The qualified name matters here and in the next two: without it the function would call itself
  // without end.
  void setTitle(const char* text) override { VwDialogBase::setTitle(text); }
  void show() override { VwDialogBase::show(); }
  void hide() override { VwDialogBase::hide(); }
  void showError(int field, const char* text) override;
  void showLowerForm(bool on) override;
  void showNumberedForm(bool on) override;
  bool isSingleSet() override;
  void setSingle(bool on, bool notify) override;
  bool isNumberedSet() override;
  void setNumbered(bool on) override;
  VtStr directory() override;
  void setDirectory(const VtStr& text) override;
  VtStr fileTemplate() override;
  void setFileTemplate(const VtStr& text) override;
  VtStr filePath() override { return fileSelector.path; }
  void setFilePath(const VtStr& text) override;
  void setBrowseDirectory(const VtStr& text) override;
  bool getStart(int* out, int min, bool named) override;
  void setStart(int v) override;
  bool getEnd(int* out, int min, bool named) override;
  void setEnd(int v) override;
  bool getStep(int* out, int min, bool named) override;
  void setStep(int v) override;
  void setTotal(int n) override;
  void clearTotal() override;
  // OK depends on the inherited validate().
  bool okAllowed() override { return validate(); }
  void createContents(Widget area) override;
  Widget fieldWidget(int field) const;

  VwDirSpecSelector fileSelector;
  // Null until createContents() fills them. The two toggles stay null for good when numberedOnly
  // is set.
  Widget lowerForm = nullptr, singleToggle = nullptr, numberedToggle = nullptr, numberedForm = nullptr,
         dirText = nullptr, templateText = nullptr, startText = nullptr, endText = nullptr,
         stepText = nullptr, totalLabel = nullptr;

 private:
  // These members are what addCallback() is given for the widgets; each hands the event to the
  // inherited handler.
  void singleChanged() { singleToggled(); }
  void numberedChanged() { numberedToggled(); }
  void templateReturn() { templateEntered(); }
  void rangeReturn() { rangeEntered(); }
};
