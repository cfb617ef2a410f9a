#pragma once
// The problem set-up window without its user interface: the controller holds
// a ProblemSetupWindow, the marker selection and the changes to the problem
// set-up live in ProblemSetupWindow::Impl, which reaches the viewer only
// through its pure hooks, and every change is reported through
// ProblemSetupWindow::Client inside a transaction, with one redraw event
// however many changes it holds.
//
// The hooks see the drawable bodies through their model-data interface
// (VaGenericBody): this half needs neither the viewer nor the drawing layer.
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"
#include "windows/Transaction.h"

class ProblemSetupData;
class VaGenericBody;
class VagGraphicModel;
class VhProject;
class VhProbSpecData;

class ProblemSetupWindow {
 public:
  class Impl;
  class Client;

  virtual ~ProblemSetupWindow();
  // The dialog's widgets exist.
  virtual bool isBuilt() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual Impl* impl() = 0;

  void setClient(Client* client);
  // The marker selection, as the controller reads it.
  const VtDArray<int>& selectedMarkers();
};

class ProblemSetupWindow::Client {
 public:
  // Not called by the window.
  virtual void redrawViews(Transaction& t) = 0;
  virtual void bodySelectionChanged() = 0;
  virtual void selectedMarkerChanged(Transaction& t) = 0;
  virtual void markerAdded(Transaction& t, int id) = 0;
  // Not called by the window.
  virtual void markerDeleted(Transaction& t, int id) = 0;
  virtual void markersDeleted(Transaction& t, const VtArray<int>& ids) = 0;
  // "Bind To Body": the marker's new body and its position in that body's frame.
  virtual void markerBound(Transaction& t, int id, const VtStr& bodyName, const VtPoint& local) = 0;
  // "Reposition": the position in the marker's body frame.
  virtual void markerMoved(Transaction& t, int id, const VtPoint& local) = 0;
  virtual void problemDefinitionMappingImported() = 0;
  virtual void bodyDefinitionLoaded() = 0;
  virtual void limitsLoaded() = 0;
  virtual void searchParamsLoaded() = 0;
  virtual void importFromCaptureProject(const VhProject& project) = 0;
  virtual void problemSpecOpened(const VhProbSpecData& spec) = 0;
  // Half the edge of a marker box.
  virtual float markerSize() = 0;

 protected:
  ~Client() = default;
};

class ProblemSetupWindow::Impl {
 public:
  // Redraws the window's viewer; posted directly, so several changes of
  // one transaction give one redraw.
  class RedrawEvent : public Event {
   public:
    explicit RedrawEvent(Impl* owner) : owner(owner) {}
    void handle(Transaction& t) override;
    const char* name() const override { return "SetupDialogRedraw"; }
    Impl* owner;
  };

  explicit Impl(ProblemSetupData* setupData);
  virtual ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // ---- User-interface hooks ----
  virtual void redraw() = 0;
  virtual VagGraphicModel* graphicModel() = 0;
  virtual void clearBodySelection() = 0;
  virtual void setGraphicModel(VagGraphicModel* model) = 0;
  virtual void updateHideOptions() = 0;
  // The point of the scene's frame in the body's frame at the current
  // frame; unchanged without a body.
  virtual VtPoint toBodyCoordinates(const VtPoint& point, VaGenericBody* body) = 0;
  virtual void showError(const VtStr& text) = 0;
  // The scene's last selected body, or null.
  virtual VaGenericBody* selectedBody() = 0;
  virtual void selectBody(int bodyId) = 0;

  // ---- Logic ----
  ProblemSetupData* setupData() const { return setupData_; }
  // The selection becomes [id], or empty for 0.
  void setSelectedMarker(int id);
  void setSelectedMarkers(const VtArray<int>& ids);
  // setSelectedMarker, then in a transaction of its own the redraw and
  // selectedMarkerChanged.
  void selectMarker(int id);
  void postRedraw(Transaction& t);
  void selectBodyById(int id);
  // The body whose body map has that name (its graphics number), if any.
  void selectBodyByName(const VtStr& name);
  // The controller's body selection: the same body here, or none.
  void bodySelected(VaGenericBody* body);
  void deleteMarkers(const VtArray<int>& ids);
  // A real marker on the selected body at the point of the scene's frame.
  void addMarkerAt(const VtPoint& point);
  void clear();

  Client* client = nullptr;
  VtDArray<int> selectedMarkers;
  RedrawEvent redrawEvent;

 private:
  // The body and, first, every ancestor that the problem definition lacks.
  void ensureBody(const VaGenericBody& body);

  ProblemSetupData* setupData_;
};

// -1, 0 or 1 as *a is below, equal to or above *b.
int compareInts(const int* a, const int* b);
