#pragma once
// The small widget groups that carry the dialogs' numeric entry: a labelled
// text field committed on Enter or focus loss, three fields for a point, and
// a translation above a rotation. They hold no model data: owners read and
// show the values through them.
#include <X11/Intrinsic.h>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"
#include "widgets/VwArgList.h"
#include "widgets/VwCallbackHandler.h"

class LabelText : public GUI<LabelText> {
 public:
  LabelText() : GUI<LabelText>(this) {}
  virtual ~LabelText() = default;

  // Commits the field's text to the model.
  virtual void apply() = 0;
  // The field's name in error messages.
  virtual const char* name() const = 0;
  virtual const char* labelText() const = 0;

  // An XmForm under the parent holding "label" and "textField".
  void create(Widget parent, const char* widgetName, int columns, const VwArgList& extra = VwArgList());

  Widget form = nullptr;
  Widget label = nullptr;
  Widget textField = nullptr;
  // Owners show v as v * factor and store an entered n as n / factor.
  float factor = 1.0f;
  // True while the commit started by Enter runs.
  bool inActivate = false;
  bool applyOnFocusLoss = true;
  // The dialog logic the subclass's apply calls back into.
  void* owner = nullptr;

 private:
  void activated();
  void focusLost();
};

class XYZTextFields : public GUI<XYZTextFields> {
 public:
  class Listener {
   public:
    virtual void valuesEntered(XYZTextFields& fields) = 0;
  };

  XYZTextFields() : GUI<XYZTextFields>(this) {}

  void create(Widget parent, const char* widgetName, const VwArgList& extra = VwArgList());
  // Parses x, y and z, stopping at the first field that fails (its error box
  // names "X ", "Y " or "Z " and the name); the output is written only when
  // all three parse.
  bool read(VtPoint& out, const VtStr& name);
  bool hasText() const;
  // Empty fields leave the value as it was.
  bool readInto(VtNullable<VtPoint>& value, const VtStr& name);
  void show(const VtNullable<VtPoint>& value);
  void clear();

  // Shown left of the fields; no label widget when null.
  VtStr label;
  Widget form = nullptr;
  Widget xText = nullptr;
  Widget yText = nullptr;
  Widget zText = nullptr;
  Listener* listener = nullptr;

 private:
  void activated();
};

// A translation followed by a rotation.
struct TransRot {
  VtPoint translation;
  VtPoint rotation;
};

class TransRotTextFields {
 public:
  Widget create(Widget parent, const char* widgetName, const VwArgList& extra = VwArgList());
  // The six floats, translation first.
  bool read(float out[6]);
  // Empty groups make the value null.
  bool readInto(VtNullable<TransRot>& value);
  void show(const VtNullable<TransRot>& value);

  XYZTextFields translation;
  XYZTextFields rotation;
  Widget form = nullptr;
};
