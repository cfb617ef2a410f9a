#pragma once
// The Body menu that hides and unhides bodies of a 3-D scene through its
// body selection: "Hide", "Hide With Descendants", "Hide Root With
// Descendants", "Hide To Root", "Hide All Others", "Unhide" and "Unhide
// All". The owner hears of every command through the client, to redraw.
#include <X11/Intrinsic.h>

class VagScene;

class HideOptions {
 public:
  class Client {
   public:
    virtual ~Client() = default;
    virtual void hiddenChanged() = 0;
  };
  class LocalData;

  HideOptions();
  HideOptions(const HideOptions&) = delete;
  HideOptions& operator=(const HideOptions&) = delete;
  ~HideOptions();

  // Both before buildMenu; neither is owned.
  void setScene(VagScene* scene);
  void setClient(Client* client);
  // The seven entries in the pulldown, then the sensitivity.
  void buildMenu(Widget pulldown);
  // The six selection commands are sensitive only while the scene has a
  // selected body; "Unhide All" always is.
  void updateSensitivity();

  // The commands the entries run.
  void hide();
  void hideWithDescendants();
  void hideRootWithDescendants();
  void hideToRoot();
  void hideAllOthers();
  void unhide();
  void unhideAll();

  LocalData* localData() const { return data_; }

 private:
  LocalData* data_;
};
