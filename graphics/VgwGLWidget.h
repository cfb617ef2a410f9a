#pragma once
// The Motif home of every OpenGL view: a GLw drawing area with a GLX
// context whose window is a drawing area, an optional second area in the
// overlay planes, client callbacks for initialisation, drawing, resizing and
// input, and overlay drawables. Redraw requests are deferred to one timed
// event 1 ms ahead, so any number of requests while one X event is handled
// give one redraw.
#include <X11/Intrinsic.h>

#include <cstdint>

#include "graphics/VgRect.h"
#include "graphics/VgxContext.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"

class VgDrawable;
class VtTimedEvent;
class VwArgList;

class VgwGLWidget {
 public:
  typedef void (*InputCallback)(VgwGLWidget* owner, void* data, XEvent* event);
  typedef void (*CrossingCallback)(VgwGLWidget* owner, void* data, XEvent* event,
                                   Boolean* continueToDispatch);
  typedef void (*WindowCallback)(VgwGLWidget* owner, void* data);

  class Window : public VgxDrawingArea {
   public:
    static const uint64_t kMarker = 0x456123;
    explicit Window(VgwGLWidget* owner);
    ~Window() override;

    bool isReady() override { return glInitialised; }
    GLXDrawable drawable() override { return xWindow_; }
    VgxContext* contextCell() override { return &context_; }

    void setDrawCallback(WindowCallback f) { drawCallback_ = f; }
    void setDrawCallback(WindowCallback f, void* data) {
      drawCallback_ = f;
      drawData_ = data;
    }
    void setInitCallback(WindowCallback f) { initCallback_ = f; }
    void setInitCallback(WindowCallback f, void* data) {
      initCallback_ = f;
      initData_ = data;
    }
    void setResizeCallback(WindowCallback f) { resizeCallback_ = f; }
    void setDirectRendering(bool flag) { direct_ = flag; }
    void setBackfaceCulling(bool flag);
    bool backfaceCulling() const { return backfaceCulling_; }
    void setFlatShading(bool flag);
    // From a GLw callback record.
    void setSize(const void* callbackRecord);

    void requestRedraw();
    void redraw();
    void redrawNow();
    void swapBuffers();
    bool readPixels(VgLRect& out);

    void addOverlayDrawable(VgDrawable* d);
    VgDrawable* removeOverlayDrawable(VgDrawable* d);
    bool hasOverlayDrawable(VgDrawable* d) const;
    const VtDoubleLinkedList& overlayDrawables() const { return overlay_; }

    void unmanage();

    // Colour-index windows.
    XVisualInfo* visualInfo() const;
    Colormap colormap() const;
    void setColormap(Colormap c);
    int depth() const;
    int storeColor(int cell, float red, float green, float blue);
    int allocColorCell(float red, float green, float blue);
    void freeColorCell(int cell);
    // False, with the reason on the error chain, when the cells cannot be had.
    bool installPrivateColormap();

    // The window's own colormap when its visual is not its parent's: a
    // colormap shared by all windows of one visual (GLw's default) puts
    // windows of several shells into one colormap class, and screen dumps
    // read a class through one of its windows, so a view opened over another
    // one read black there. A window of its parent's visual takes its
    // parent's colormap.
    void giveOwnColormap();

    void createContext();
    void destroyContext();
    void destroyWidget();
    void widgetDestroyed();

    bool isValid() const { return marker_ == kMarker; }
    Widget widget() const { return widget_; }
    VgwGLWidget* owner() const { return owner_; }

    int redrawState = 0;  // 0 idle, 1 scheduled, 2 scheduled but drawn directly
    bool doubleBuffer = true;
    bool wantStencil = false;
    bool glInitialised = false;
    bool clearEnabled = true;
    bool sizeChanged = false;

   private:
    friend class VgwGLWidget;
    static void timedRedraw(VtTimedEvent* event, void* data);
    static void ginit(Widget w, XtPointer client, XtPointer call);
    static void expose(Widget w, XtPointer client, XtPointer call);
    static void resize(Widget w, XtPointer client, XtPointer call);
    static void input(Widget w, XtPointer client, XtPointer call);
    static void destroyed(Widget w, XtPointer client, XtPointer call);
    void initGL(const void* callbackRecord);
    void addCallbacks(Widget w);
    void freeOwnColormap();

    uint64_t marker_ = kMarker;
    Widget widget_ = nullptr;
    VgwGLWidget* owner_;
    ::Window xWindow_ = 0;
    VgxContext context_;
    GLXContext* shareCell_ = nullptr;
    VtDArray<int> colourCells_;
    Colormap ownColormap_ = 0;
    Display* ownColormapDisplay_ = nullptr;
    VtTimedEvent* pending_ = nullptr;
    WindowCallback initCallback_ = nullptr;
    void* initData_ = nullptr;
    WindowCallback resizeCallback_ = nullptr;
    WindowCallback drawCallback_ = nullptr;
    void* drawData_ = nullptr;
    bool backfaceCulling_ = false;
    int flatShading_ = 0;
    bool direct_ = true;
    VtDoubleLinkedList overlay_;
  };

  VgwGLWidget();
  ~VgwGLWidget();
  VgwGLWidget(const VgwGLWidget&) = delete;
  VgwGLWidget& operator=(const VgwGLWidget&) = delete;

  void create(Widget parent, const char* name, const VwArgList& args, GLXContext* shareCell);
  Widget widget() const { return normal.widget_; }
  void manage();
  void unmanage();
  bool isManaged() const;

  void setClientData(void* data) { clientData_ = data; }
  void* clientData() const { return clientData_; }
  void setInputCallback(InputCallback f) { inputCallback_ = f; }
  void setEnterCallback(CrossingCallback f) { enterCallback_ = f; }
  void setLeaveCallback(CrossingCallback f) { leaveCallback_ = f; }
  void addInputHandler(InputCallback f, void* data);

  bool hasStencil();
  static bool hasOverlayVisual(Widget w);
  bool grabImage(VgLRect& out, int width, int height);
  void releaseContexts();
  void destroyWidgets();

  bool pointerInside = false;
  int focusPolicy = 1;
  Window normal;
  Window overlay;
  bool wantOverlay = false;

 private:
  struct Handler {
    InputCallback callback;
    void* data;
  };
  static void enterHandler(Widget w, XtPointer client, XEvent* event, Boolean* cont);
  static void leaveHandler(Widget w, XtPointer client, XEvent* event, Boolean* cont);
  static void motionHandler(Widget w, XtPointer client, XEvent* event, Boolean* cont);
  void handleInput(Widget w, XEvent* event);
  void addCrossingHandlers();

  VtDoubleLinkedList handlers_;
  void* clientData_ = nullptr;
  InputCallback inputCallback_ = nullptr;
  CrossingCallback enterCallback_ = nullptr;
  CrossingCallback leaveCallback_ = nullptr;
  bool crossingHandlersAdded_ = false;
};

// Input codes for the viewers' handlers.
int VgwModifierKeyCode(KeySym keysym);
int VgwButtonCode(const XButtonEvent* event);
int VgwEventStateFlags(unsigned state);
