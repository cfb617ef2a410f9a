#pragma once
// The marker window without its user interface: the controller holds a
// MarkerWindow, the logic lives in MarkerWindow::Impl, which reaches the
// list and fields only through its pure hooks, and the window reports to
// the controller through MarkerWindow::Client. Ids are marker ids (1 and
// up); ids above the problem's marker count are camera-set control points.
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"

class MarkerWindow {
 public:
  class Impl;
  class Client;

  virtual ~MarkerWindow();
  virtual bool isShown() = 0;
  // The widgets exist.
  virtual bool isCreated() = 0;
  virtual Impl* impl() = 0;

  void setClient(Client* client);
  // The selection follows the controller's; nothing before the widgets exist.
  void update();
  // The list is rebuilt, then the selection follows the controller's.
  void rebuild();
  // The weight and local position of the single selected marker again;
  // only while shown.
  void refreshDetails();
};

class MarkerWindow::Client {
 public:
  // The problem's markers, then every camera set's control points, each
  // with its position.
  virtual void positionedMarkers(VtArray<VtPoint>& points, VtArray<int>& ids) = 0;
  // Not used by the window.
  virtual void allMarkerPositions(VtArray<VtPoint>& points, VtArray<int>& ids) = 0;
  // 1 up to the highest marker id of the glob identifications.
  virtual void markerIds(VtArray<int>& ids) = 0;
  virtual void selectMarkers(const VtArray<int>& ids) = 0;
  virtual void selectBodyOfMarker(int id) = 0;
  virtual void setMarkerWeight(int id, float weight) = 0;
  virtual void setMarkerLocal(int id, const VtPoint& local) = 0;
  virtual VtNullable<VtPoint> markerLocal(int id) = 0;
  virtual VtNullable<float> markerWeight(int id) = 0;
  // Not used by the window.
  virtual void deleteMarker(int id) = 0;
  virtual void removeMarkers(const VtArray<int>& ids) = 0;
  virtual VtDArray<int> selectedMarkers() = 0;
  // The null string when the marker has no name.
  virtual VtStr markerName(int id) = 0;

 protected:
  ~Client() = default;
};

class MarkerWindow::Impl {
 public:
  virtual ~Impl();

  // ---- User-interface hooks ----
  virtual bool hasSelection() = 0;
  // Without telling the controller.
  virtual void deselectAll() = 0;
  // Scrolls each id's item into view and selects them, without telling
  // the controller.
  virtual void selectMarkers(const VtArray<int>& ids) = 0;
  virtual bool containsMarker(int id) = 0;
  virtual void showLocal(const VtNullable<VtPoint>& local) = 0;
  virtual void showWeight(const VtNullable<float>& weight) = 0;
  // The ids of the selected items, in list order.
  virtual VtDArray<int> selectedMarkers() = 0;
  virtual void clearList() = 0;
  virtual void addMarkerItem(const VtStr& text, int id) = 0;

  // ---- Logic ----
  // The only selected marker's id; 0 with none or several selected.
  int selectedMarkerId();
  void showDetails();
  // The user changed the list's selection: the controller takes it, and the
  // fields show the newly selected marker (empty unless one is), so an
  // entry never applies one marker's values to another.
  void userSelectionChanged();
  void rebuildList();
  void refreshSelection();

  Client* client = nullptr;
};
