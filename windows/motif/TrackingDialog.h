#pragma once
// The "Tracking" dialog: the Motif view of the tracking window. The
// selected marker's template, the current frame's patch around it and their
// match image side by side, the match error, and the tracker settings of
// the selected markers, each edit going to the controller.
#include <GL/glx.h>

#include "graphics/VgwGLWidget.h"
#include "toolkit/VtNullable.h"
#include "widgets/VwCallbackHandler.h"
#include "widgets/VwOptionMenu.h"
#include "widgets/VwScaleText.h"
#include "windows/TrackingWindow.h"
#include "windows/motif/PVDialog.h"

class TrackingDialog_LocalData;
class VgDrawingArea;

// One image view: the image fitted into the window with its aspect kept,
// and a yellow diamond on the point to mark.
class RectWidget {
 public:
  explicit RectWidget(TrackingDialog_LocalData* owner);
  virtual ~RectWidget();
  RectWidget(const RectWidget&) = delete;
  RectWidget& operator=(const RectWidget&) = delete;

  virtual const PackedImage& image() = 0;
  virtual VtPoint2D hotSpot() = 0;

  void create(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell);
  // The draw callback: the window has been cleared already.
  static void draw(VgwGLWidget* widget, void* view);
  // 0 to the window's width and height, in place of the pixel-exact default.
  static void setupProjection(VgDrawingArea* area, void* view);

  TrackingDialog_LocalData* owner;
  VgwGLWidget gl;
};

class TrackingDialog : public PVDialog<TrackingDialog>, public TrackingWindow {
 public:
  TrackingDialog();
  ~TrackingDialog() override;

  TrackingWindow::Impl* impl() override;
  void createContents(Widget childArea) override;

  // Both bases offer these; the dialog's own are the ones meant.
  void show() override { PVDialog<TrackingDialog>::show(); }
  void hide() override { PVDialog<TrackingDialog>::hide(); }
  bool isShown() const { return VwDialogBase::isShown(); }

  TrackingDialog_LocalData* localData() const { return local_; }

 private:
  TrackingDialog_LocalData* local_;
};

class TrackingDialog_LocalData : public TrackingWindow::Impl,
                                 public VwCallbackHandler<TrackingDialog_LocalData> {
 public:
  explicit TrackingDialog_LocalData(TrackingDialog* owner);
  ~TrackingDialog_LocalData() override;

  class TemplateGLWidget : public RectWidget {
   public:
    using RectWidget::RectWidget;
    const PackedImage& image() override;
    VtPoint2D hotSpot() override;
  };
  class CurrentGLWidget : public RectWidget {
   public:
    using RectWidget::RectWidget;
    const PackedImage& image() override;
    VtPoint2D hotSpot() override;
  };
  class MatchGLWidget : public RectWidget {
   public:
    using RectWidget::RectWidget;
    const PackedImage& image() override;
    VtPoint2D hotSpot() override;
  };

  void build(Widget parent);

  bool isCreated() override;
  void redrawCurrentView() override;
  void redrawMatchView() override;
  void redrawTemplateView() override;
  void showWindow() override;
  void hideWindow() override;
  bool isWindowShown() override;
  void setAutoSetToggle(int which, bool on) override;
  bool autoSetToggle(int which) override;
  void setTemplateControlsMapped(bool mapped) override;
  void setErrorText(const VtStr& text) override;
  void setTemplateSizeSensitive(bool on) override;
  void setTemplateSize(int size) override;
  void showSettings(const TrackingSettingsView& view) override;

  // The Off toggle for 1, the On toggle for any other value.
  Widget autoSetToggleWidget(int which) const;

  TemplateGLWidget templateView;
  CurrentGLWidget currentView;
  MatchGLWidget matchView;
  TrackingDialog* owner;
  Widget setTemplateForm = nullptr;
  Widget onToggle = nullptr;
  Widget offToggle = nullptr;
  Widget errorValueText = nullptr;
  Widget maxErrorText = nullptr;
  Widget searchExtensionText = nullptr;
  VwOptionMenu preprocessingMenu;
  VwScaleText adaptiveScale;
  VwScaleText templateSizeScale;
  // The values last shown, put back when the user empties a field. (The
  // Impl's maxError is the one that scales the match image.)
  VtNullable<float> shownMaxError;
  VtNullable<int> shownSearchExtension;
  // The context the three views share.
  GLXContext shareCell = nullptr;

 private:
  void maxErrorEntered();
  void searchExtensionEntered();
  void setTemplatePressed();
  void clearTemplatePressed();
  void toggleChanged();
  static void preprocessingChanged(void* data, VwOptionMenu* menu);
  static void adaptiveChanged(VwScaleText* scale, void* data);
  static void templateSizeChanged(VwScaleText* scale, void* data);
  void buildErrorForm(Widget parent, Widget& errorForm);
  void buildTemplateForm(Widget parent);

  bool committing_ = false;
};
