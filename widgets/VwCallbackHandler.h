#pragma once
// Xt callbacks delivered to member functions of T. While a member runs it
// reads the widget, client data and call data of the callback.
#include <X11/Intrinsic.h>

#include <memory>
#include <vector>

template <class T>
class VwCallbackHandler {
 public:
  typedef void (T::*Member)();

  explicit VwCallbackHandler(T* owner) : owner_(owner) {}
  // For a handler that is a base of T: the owner is found when a callback
  // arrives, after T is constructed (a downcast during construction would
  // name an object that does not exist yet).
  typedef T* (*OwnerOf)(VwCallbackHandler* handler);
  explicit VwCallbackHandler(OwnerOf ownerOf) : owner_(nullptr), ownerOf_(ownerOf) {}
  VwCallbackHandler(const VwCallbackHandler&) = delete;
  VwCallbackHandler& operator=(const VwCallbackHandler&) = delete;
  // Frees the closures; the widgets are expected to go first or together.
  ~VwCallbackHandler() = default;

  void addCallback(Widget w, const char* callbackName, Member member, XtPointer client = nullptr) {
    closures_.push_back(std::make_unique<Closure>(Closure{this, client, member}));
    XtAddCallback(w, callbackName, trampoline, closures_.back().get());
  }
  void addCallbacks(Widget w, const char* callbackName, const Member* members, int n) {
    for (int i = 0; i < n; ++i) addCallback(w, callbackName, members[i]);
  }

  Widget callbackWidget() const { return widget_; }
  XtPointer clientData() const { return client_; }
  XtPointer callData() const { return call_; }
  // Frees every closure at once (the dialog template's destructor).
  void destroyClosures() { closures_.clear(); }

 private:
  struct Closure {
    VwCallbackHandler* handler;
    XtPointer client;
    Member member;
  };

  static void trampoline(Widget w, XtPointer closure, XtPointer call) {
    Closure* c = static_cast<Closure*>(closure);
    VwCallbackHandler* h = c->handler;
    Widget savedWidget = h->widget_;
    XtPointer savedClient = h->client_, savedCall = h->call_;
    h->widget_ = w;
    h->client_ = c->client;
    h->call_ = call;
    T* owner = h->ownerOf_ ? h->ownerOf_(h) : h->owner_;
    (owner->*(c->member))();
    h->widget_ = savedWidget;
    h->client_ = savedClient;
    h->call_ = savedCall;
  }

  Widget widget_ = nullptr;
  XtPointer client_ = nullptr;
  XtPointer call_ = nullptr;
  T* owner_;
  OwnerOf ownerOf_ = nullptr;
  std::vector<std::unique_ptr<Closure>> closures_;
};

// The short name the application's widget groups derive from.
template <class T>
using GUI = VwCallbackHandler<T>;
