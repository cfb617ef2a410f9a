#pragma once
// The "Markers" dialog: the Motif view of the marker window. A list of the
// project's markers by id and name, kept in step with the controller's
// selection, and the weight and local position of a single selected marker.
#include "widgets/VwList.h"
#include "windows/MarkerWindow.h"
#include "windows/motif/LabelText.h"
#include "windows/motif/PVDialog.h"

class MotifMarkerDialog : public MarkerWindow, public PVDialog<MotifMarkerDialog> {
 public:
  class LocalData;

  MotifMarkerDialog();
  ~MotifMarkerDialog() override;

  // Set by the first show; hiding does not clear it.
  bool isShown() override;
  bool isCreated() override;
  Impl* impl() override;
  void createContents(Widget childArea) override;

  // The main window's shown-only variants.
  void rebuildIfShown();
  void showDetailsIfShown();

  LocalData* localData() const { return local_; }

 private:
  LocalData* local_;
};

class MotifMarkerDialog::LocalData : public MarkerWindow::Impl, public GUI<MotifMarkerDialog::LocalData> {
 public:
  explicit LocalData(MotifMarkerDialog* owner);

  class WeightLabelText : public LabelText {
   public:
    void apply() override;
    const char* name() const override { return "Weight"; }
    const char* labelText() const override { return "Weight"; }
  };

  class LocalListener : public XYZTextFields::Listener {
   public:
    void valuesEntered(XYZTextFields& fields) override;
    LocalData* data = nullptr;
  };

  void build(Widget parent);

  bool hasSelection() override;
  void deselectAll() override;
  void selectMarkers(const VtArray<int>& ids) override;
  bool containsMarker(int id) override;
  void showLocal(const VtNullable<VtPoint>& local) override;
  void showWeight(const VtNullable<float>& weight) override;
  VtDArray<int> selectedMarkers() override;
  void clearList() override;
  void addMarkerItem(const VtStr& text, int id) override;

  // Enter or focus loss in the weight field; Enter in a local field.
  void weightEntered();
  void localEntered();

  VwList list;
  WeightLabelText weightField;
  XYZTextFields localFields;
  LocalListener listener;
  MotifMarkerDialog* owner;

 private:
  static void selectionChanged(VwList* list, void* data);
  static void removePressed(VwList* list, void* data, VwListButton* button);
  static void selectBodyPressed(VwList* list, void* data, VwListButton* button);
  static bool oneSelected(VwList* list, void* data, VwListButton* button);
};
