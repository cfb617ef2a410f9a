#pragma once
// Two ready-made dialogs: one that asks for a line of text, and one around a
// scrolled text with room for the owner's widgets below it.
#include <X11/Intrinsic.h>

#include <cstdint>

#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"
#include "widgets/VwDialog.h"
#include "widgets/VwWidget.h"

// The toolkit-independent side of the string dialog.
class VuStrDialog {
 public:
  // The OK action's result; the last argument is unused (null).
  typedef bool (*OkFunction)(VuStrDialog* dialog, void* clientData, void* argument);

  virtual bool isUncreated() const = 0;
  virtual void setTitle(const char* text) = 0;
  virtual VtStr value() const = 0;
  virtual bool isShown() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void* widget() const = 0;
  virtual void setValueLabel(const char* text) = 0;
  virtual void setValue(const char* text) = 0;

  // Shown above the field on the first build only.
  VtStr informationText;
  VtStr valueLabel = "Value";
  OkFunction okFunction = nullptr;
  void* okClientData = nullptr;

 protected:
  ~VuStrDialog() = default;
};

class VwStrDialog : public VwDialog<VwStrDialog>, public VuStrDialog {
 public:
  VwStrDialog();
  ~VwStrDialog() override;

  bool isUncreated() const override { return dialogWidget() == nullptr; }
  void setTitle(const char* text) override { VwDialogBase::setTitle(text); }
  VtStr value() const override;
  bool isShown() const override { return VwDialogBase::isShown(); }
  // Selects the field's text, so that typing replaces it.
  void show() override;
  void hide() override { VwDialogBase::hide(); }
  void* widget() const override { return dialogWidget(); }
  void setValueLabel(const char* text) override;
  void setValue(const char* text) override;
  bool okAction() override;
  void createContents(Widget area) override;

  Widget infoLabel = nullptr;
  Widget valueLabelWidget = nullptr;
  Widget valueText = nullptr;
  VtNullable<int16_t> columns;
  VtNullable<int> maxLength;

 private:
  void returnPressed();
};

class VwScrolledTextDialog : public VwDialog<VwScrolledTextDialog> {
 public:
  typedef void (*ActivateFunction)(VwScrolledTextDialog* dialog, void* clientData);

  VwScrolledTextDialog();
  ~VwScrolledTextDialog() override;

  void setText(const VtStr& text);
  void append(const VtStr& text);
  VtStr text() const;
  void setInsertionPosition(int position);
  void createContents(Widget area) override;

  Widget textWidget = nullptr;
  int columns = 20;
  int rows = 1;
  int editMode = 0;  // multi-line
  bool editable = true;
  bool cursorPositionVisible = true;
  Widget childAreaWidget = nullptr;
  bool childAreaWanted = false;
  VwWheelScroll* wheel = nullptr;
  ActivateFunction activateFunction = nullptr;
  void* activateClientData = nullptr;

 private:
  void activated();
  static void wheelStep(int value, void* client);
};
