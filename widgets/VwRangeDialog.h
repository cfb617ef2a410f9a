#pragma once
// Two small modal prompts: a first and a last value (a frame range), and
// one integer; both refuse OK while a value is invalid and say why.
#include <X11/Intrinsic.h>

#include <climits>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VwDialog.h"
#include "widgets/VwLayout.h"

class VwRangeDialogBase : public VwDialog<VwRangeDialogBase> {
 public:
  VwRangeDialogBase();
  ~VwRangeDialogBase() override = default;
  bool okAllowed() override = 0;
  void createContents(Widget area) override;

  bool firstValue(int* out, bool nameInMessage);
  bool lastValue(int* out, bool nameInMessage);
  bool firstValue(float* out, bool nameInMessage);
  bool lastValue(float* out, bool nameInMessage);
  void setFirst(int v);
  void setLast(int v);
  void setFirst(float v);
  void setLast(float v);
  void setRange(int first, int last);
  void setRange(float first, float last);

  Widget childAreaForm = nullptr;
  Widget infoLabel = nullptr;
  Widget firstText = nullptr, lastText = nullptr;
  VwSpringBox textBox;
  VtStr infoText;
  VtStr firstLabel = "First";
  VtStr lastLabel = "Last";
  bool hasChildArea = false;
  bool checkOrder = true;

 private:
  Widget row(Widget parent, const char* formName, const char* textName, const char* labelName,
             const VtStr& label, Widget* text);
};

template <class T>
class VwRangeDialog : public VwRangeDialogBase {
 public:
  bool okAllowed() override;
  VtNullable<T> minimum;
  VtNullable<T> maximum;
};

template <>
bool VwRangeDialog<int>::okAllowed();

// What the window logic uses of the integer prompt.
class VuIntDialog {
 public:
  virtual ~VuIntDialog() = default;
  virtual bool exists() const = 0;
  virtual void setMinimum(int v) = 0;
  virtual void setMaximum(int v) = 0;
  virtual void setValue(int v) = 0;
  virtual void clear() = 0;
  // INT_MIN when the field does not read (its error box was shown).
  virtual int value() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void* widget() const = 0;
};

class VwIntDialog : public VuIntDialog, public VwDialog<VwIntDialog> {
 public:
  VwIntDialog();
  ~VwIntDialog() override = default;
  bool exists() const override { return dialogWidget() != nullptr; }
  void setMinimum(int v) override { minimum = v; }
  void setMaximum(int v) override { maximum = v; }
  void setValue(int v) override;
  void clear() override;
  int value() override;
  // Selects the field's text, so that typing replaces it.
  void show() override;
  void hide() override { VwDialogBase::hide(); }
  void* widget() const override { return dialogWidget(); }
  bool applyAllowed() override;
  bool okAllowed() override { return applyAllowed(); }
  void createContents(Widget area) override;

  Widget infoLabel = nullptr, valueText = nullptr;
  VwSpringBox textBox;
  VtStr infoText = "";
  VtStr valueLabel = "Value";
  int columns = 5;
  VtNullable<int> minimum;
  VtNullable<int> maximum;

 private:
  void returnPressed();
};
