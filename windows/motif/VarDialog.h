#pragma once
// The "System Variables" dialog: the solver's system variables with their
// values at the current frame (all of them, or those that drive the
// selected body), a typed value for one variable, "Zero" for the selected
// ones and "Analyze" for the current frame. Values live in the controller;
// the dialog reads and writes them through its client.
#include "setup/ProblemSetupData.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "widgets/VwList.h"
#include "widgets/VwOptionMenu.h"
#include "windows/motif/LabelText.h"
#include "windows/motif/PVDialog.h"

// One value to store.
struct VarValue {
  int id = 0;
  float value = 0.0f;
};

class VarDialog : public PVDialog<VarDialog> {
 public:
  class Client;
  class LocalData;

  VarDialog();
  ~VarDialog() override;

  void setClient(Client* client);
  void rebuildIfShown();
  void refreshIfShown();
  // The values are refreshed first.
  void show() override;
  void createContents(Widget childArea) override;

  LocalData* localData() const { return local_; }

 private:
  LocalData* local_;
};

class VarDialog::Client {
 public:
  // Filter 1: all system variables; 2: those of the selected body, by id,
  // none without a selected body.
  virtual VtDArray<VarInfo> variables(int filter) = 0;
  // Into the current frame, posting the change.
  virtual void setValues(const VtArray<VarValue>& values) = 0;
  virtual void analyzeFrame() = 0;

 protected:
  ~Client() = default;
};

class VarDialog::LocalData : public GUI<VarDialog::LocalData> {
 public:
  explicit LocalData(VarDialog* owner);

  class ValueLabelText : public LabelText {
   public:
    void apply() override;
    const char* name() const override { return "Value"; }
    const char* labelText() const override { return "Value"; }
  };

  // One list item: the variable id and its text.
  struct Item {
    int id = 0;
    VtStr text;
  };

  void build(Widget parent);
  void fetch();
  // The name padded to 60 (not cut), then the value as "%8.3f", or 8
  // blanks without one.
  static VtStr itemText(const VarInfo& info);
  void setItems(const VtDArray<Item>& items);
  void rebuild();
  // Texts replaced in place while the list shows the same ids in the same
  // order (selection and scroll position stay); otherwise setItems.
  void refresh();
  void showSelectedValue();
  void _updateItem(int id);
  void storeValues(const VtArray<VarValue>& values);
  void zeroSelected();
  // The first row with the id, else the first row.
  VarInfo& varInfo(int id);
  // Enter in the value field.
  void _updateValue();

  VwList list;
  VwOptionMenu filterMenu;
  ValueLabelText valueField;
  VtDArray<VarInfo> variables;
  Client* client = nullptr;
  VarDialog* owner;

 private:
  VtDArray<Item> items() const;
  // The ids the list shows, in order, equal those of variables.
  bool listShowsSameIds() const;
  // The single selected item's id; 0 with none or several.
  int singleSelectedId() const;
  const VarInfo* findVariable(int id) const;
  static void analyzePressed(Widget, XtPointer data, XtPointer);
  static void filterChanged(void* data, VwOptionMenu* menu);
  static void selectionChanged(VwList* list, void* data);
  static void zeroPressed(VwList* list, void* data, VwListButton* button);

  VarInfo noVariable_;
};
