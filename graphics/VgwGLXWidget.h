/*
 * Both classes hold their GL area by value and follow one life cycle: choose options through the
 * public fields and setters, call create, then manage. The viewer base passes events on to the
 * virtual operations below, while the swatch handles its own input and reports through callbacks
 * that receive callbackData.
 */
#pragma once
// Two ready-made users of the GL widget: a widget whose callbacks are
// virtual operations and that carries a viewing configuration (the 3-D
// viewer derives from it), and a colour swatch that opens "Color" when
// clicked.
#include "graphics/VgGLConfig.h"
#include "graphics/VgwColorChooserDialog2.h"
#include "graphics/VgwGLWidget.h"
#include "toolkit/VtStr.h"
#include "widgets/VwArgList.h"

class VwArgList;

// The configuration is a virtual base, so a class that also inherits it virtually by another route
// shares a single copy.
class VgwGLXWidget : public virtual VgGLConfig {
 public:
  VgwGLXWidget();
  VgwGLXWidget(const VgwGLXWidget& other);
  VgwGLXWidget& operator=(const VgwGLXWidget& other);
  ~VgwGLXWidget() override;

  virtual void draw() = 0;
  virtual void resized() = 0;
  virtual void initGL() = 0;
  virtual void input(XEvent* event) = 0;
  virtual void initOverlay() {}
  virtual void drawOverlay() {}
  virtual void setupProjection();
  virtual void pointerEntered(XEvent*) {}
  virtual void pointerLeft(XEvent*) {}

  void create(Widget parent, const char* name, GLXContext* shareCell);
  void createInForm(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell);
  void manage();
  void unmanage();
  void destroyForm();
  void eyeTranslation(VtCoordSystem& out);
  void viewBounds(float* left, float* right, float* bottom, float* top) const;

  VgwGLWidget glWidget;
  // Null until createInForm and again after destroyForm; manage and unmanage do nothing meanwhile.
  Widget form = nullptr;
  int frameMargin = 4;

 private:
  void wireCallbacks();
};

class VgwColorSwatch {
 public:
  typedef void (*Callback)(VgwColorSwatch* swatch, void* data);

  VgwColorSwatch() = default;
  VgwColorSwatch(const VgwColorSwatch&) = delete;
  VgwColorSwatch& operator=(const VgwColorSwatch&) = delete;
  ~VgwColorSwatch();

  void create(Widget parent, const char* name, const VwArgList& args);
  void create(Widget parent, const char* name);
  void setColor(int packed);
  int color() const { return colour_; }
  void setButtonLabel(const char* text);
  void setLabel(const char* text);
  void setDialogTitle(const char* text);
  void openDialog();
  void takeColor();
  bool isDialogShown() const;
  void hideDialog();
  void manage();
  void unmanage();
  bool isManaged() const;
  void handleInput(XEvent* event);
  bool isPressed() const { return pressed; }

  Widget formWidget = nullptr;
  Widget labelWidget = nullptr;
  Widget frameWidget = nullptr;
  unsigned char dialogStyle = 2;
  bool showsColor = true;
  // Read when the dialog is first built: 1 gives OK without Apply, 3 applies changes live with a
  // Close button, and other values such as 0 give OK and Apply.
  int dialogButtons = 0;
  VtStr buttonText;
  VtStr labelText;
  VtStr dialogTitle = "Color";
  VgwGLWidget glWidget;
  // True while releasing button 1 would open the dialog.
  bool pressed = false;
  VgwColorChooserDialog2 colorDialog;
  int swatchWidth = 50;
  int labelOffset = 15;
  int frameShadow = VwShadowThickness;
  Callback colorChangedCallback = nullptr;
  Callback dialogShownCallback = nullptr;
  void* callbackData = nullptr;

 private:
  static void crossing(Widget w, XtPointer client, XEvent* event, Boolean* cont);
  void setShadow(unsigned char type);
  int colour_ = 0;
  bool crossingHandlers_ = false;
};
