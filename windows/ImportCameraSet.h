#pragma once
// Importing camera sets from another set-up project, split into a view, a
// model and a controller behind three small interfaces. The main window owns
// one object of each and wires them once.
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

namespace ImportCameraSet {

class Model;
class Controller;

// The base of the three interfaces; it declares nothing virtual.
class Common {};

class View : public Common {
 public:
  virtual void show() = 0;
  virtual void hide() = 0;
  // Lists the model's camera-set names, each with its index.
  virtual void listCameraSets(Model& model) = 0;
  // The indices of the selected camera sets, in list order.
  virtual VtDArray<int> selectedCameraSets() = 0;
  virtual ~View() = default;

  Controller* controller = nullptr;
};

// What the view relies on, and what an implementation must keep:
// - readProject reads into a temporary project and replaces its own only
//   on success, so that the names listed and the project the indices refer
//   to never come apart; a failure leaves its message on the process-wide
//   chain and the previous project in place.
// - importCameraSets refuses an index outside its project's count with an
//   error rather than using it.
class Model : public Common {
 public:
  virtual bool readProject(const VtStr& path) = 0;
  // In the project's order.
  virtual VtDArray<VtStr> cameraSetNames() = 0;
  virtual bool importCameraSets(const VtArray<int>& indices) = 0;
  virtual VtStr defaultDirectory() = 0;
  virtual ~Model() = default;
};

class Controller : public Common {
 public:
  // The model reads the project; on success the view lists it.
  virtual bool projectPathEntered(const VtStr& path) = 0;
  // The model imports the view's selection; the view hides whatever the
  // result.
  virtual void importPressed() = 0;
  virtual ~Controller() = default;
};

}  // namespace ImportCameraSet

// Connects a model and a view: a chosen project is read and listed, the
// chosen sets are imported and the view hidden.
class ImportCameraSetController : public ImportCameraSet::Controller {
 public:
  ImportCameraSetController(ImportCameraSet::Model* model, ImportCameraSet::View* view)
      : model(model), view(view) {}
  bool projectPathEntered(const VtStr& path) override;
  void importPressed() override;

  ImportCameraSet::Model* model;  // not owned
  ImportCameraSet::View* view;    // not owned
};
